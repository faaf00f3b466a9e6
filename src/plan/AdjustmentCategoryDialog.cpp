/*
 * Runs the modal window that lists budget adjustment categories and lets the user add, change and
 * delete them. rows_ holds the list in grid order, and edited_ the category the two boxes were
 * filled from, which is what a change is compared against. Add mode has no variable of its own:
 * the caption of Command1 carries it. Each save or delete ends by redrawing the grid, unless a
 * save is refused or the database fails, and then brings edited_ and the boxes into line with the
 * new rows.
 */
#include "plan/AdjustmentCategoryDialog.h"

#include "core/ActingUser.h"
#include "core/ErrorMessages.h"
#include "core/FixedFrame.h"
#include "core/FormKit.h"
#include "core/WindowHelpers.h"
#include "platform/db/DbError.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QPointer>

using namespace plan::budgetsystem;

namespace {

// These captions double as the mode: the handlers compare Command1's text with them, so it must be
// set through setAddMode alone once the window is running.
const QString kAdd = QStringLiteral("新增");
const QString kCancel = QStringLiteral("取消");
enum : int { colNo = 0, colName, colRemark, colId };

}  // namespace

frm预算调整科目类别设置::frm预算调整科目类别设置() {
    setCaption(QStringLiteral("预算调整科目类别设置"));
    core::UseFixedDialogFrame(this, 5055, 3780);
    MSFlexGrid1 = new FlexGrid(this);
    placeTw(MSFlexGrid1, 30, 30, 4965, 1935);
    // The closing bar makes a fourth column without a heading, colId, which Form_Load narrows to
    // zero width.
    MSFlexGrid1->setFormatString(QStringLiteral("序|科目类型   |说明                            |"));
    MSFlexGrid1->setSelectionMode(flexSelectionByRow);
    Label1[0] = kit::label(this, QStringLiteral("科目类型"), 60, 2130, 780, 255);
    Text1[0] = kit::textBox(this, 840, 2070, 2295, 300);
    kit::limitToColumn(Text1[0], QStringLiteral("预算调整科目类别"), QStringLiteral("科目类别"), QStringLiteral("科目类型"));
    Label1[1] = kit::label(this, QStringLiteral("说明"), 60, 2460, 780, 255);
    Text1[1] = kit::textBox(this, 840, 2400, 4125, 300);
    kit::limitToColumn(Text1[1], QStringLiteral("预算调整科目类别"), QStringLiteral("说明"), QStringLiteral("说明"));
    Command4 = kit::button(this, QStringLiteral("删除"), 450, 3180, 945, 345);
    Command1 = kit::button(this, kAdd, 1920, 3180, 945, 345);
    Command2 = kit::button(this, QStringLiteral("确定"), 2910, 3180, 945, 345);
    Command3 = kit::button(this, QStringLiteral("退出"), 3900, 3180, 945, 345);
    Command4->setEnabled(false);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Unload(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
}

void frm预算调整科目类别设置::showModal(Form *caller) {
    auto *dialog = new frm预算调整科目类别设置();
    // QWidget::setParent without flags would turn the dialog into a plain child widget inside the
    // caller; passing them with Qt::Dialog keeps it a window.
    if (caller)
        dialog->setParent(caller, dialog->windowFlags() | Qt::Dialog);
    dialog->setMdiChild(false);
    dialog->Show(vbModal);
}

void frm预算调整科目类别设置::Form_Load() {
    CenterInMdi(this);
    MSFlexGrid1->setColWidth(colId, 0);
    try {
        FillGrid();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

void frm预算调整科目类别设置::FillGrid() { showRows(loadAdjustmentCategories(db::Db::shared())); }

void frm预算调整科目类别设置::showRows(std::vector<AdjustmentCategory> rows) {
    rows_ = std::move(rows);
    // One row more than the categories, for the heading. Grid row r therefore shows rows_[r - 1],
    // a mapping the click and delete handlers rely on.
    MSFlexGrid1->setRows(int(rows_.size()) + 1);
    for (int r = 1; r <= int(rows_.size()); ++r) {
        const AdjustmentCategory &c = rows_[std::size_t(r) - 1];
        MSFlexGrid1->setTextMatrix(r, colNo, QString::number(r));
        MSFlexGrid1->setTextMatrix(r, colName, c.name);
        MSFlexGrid1->setTextMatrix(r, colRemark, c.remark);
        MSFlexGrid1->setTextMatrix(r, colId, QString::number(c.id));
    }
    WidenGridColumnsToText(MSFlexGrid1, {colNo, colName, colRemark});
    // With nothing to select, the window goes straight to add mode. Otherwise the last row becomes
    // current, but edited_ and the boxes are not filled from it here.
    if (rows_.empty())
        setAddMode(true);
    else
        MSFlexGrid1->setRow(int(rows_.size()));
}

void frm预算调整科目类别设置::setAddMode(bool on) {
    Command1->setText(on ? kCancel : kAdd);
    Command4->setEnabled(!on && !rows_.empty());
}

// Moves the grid to the category with this ID and highlights the row across all columns. An ID no
// longer in rows_ leaves the selection as it was.
void frm预算调整科目类别设置::selectRowOf(qint64 id) {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id) {
            MSFlexGrid1->setRow(int(i) + 1);
            MSFlexGrid1->setCol(0);
            MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1);
        }
}

void frm预算调整科目类别设置::showEdited() {
    Text1[0]->setText(edited_.holds() ? edited_.row().name : QString());
    Text1[1]->setText(edited_.holds() ? edited_.row().remark : QString());
}

// Needs rows_ freshly loaded. The boxes are rewritten only when takeStoredFrom returns true;
// otherwise the text typed stays.
void frm预算调整科目类别设置::showEditedAsStored() {
    if (edited_.takeStoredFrom(rows_))
        showEdited();
    if (edited_.holds())
        selectRowOf(edited_.row().id);
}

void frm预算调整科目类别设置::MSFlexGrid1_Click() {
    const int r = MSFlexGrid1->Row();
    // Row 0 is the heading, and an empty list has no other row.
    if (r < 1 || std::size_t(r) > rows_.size())
        return;
    edited_.fill(rows_[std::size_t(r) - 1]);
    showEdited();
    setAddMode(false);
    Command4->setEnabled(true);
    MSFlexGrid1->setCol(0);
    MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1);
}

void frm预算调整科目类别设置::Command1_Click() {
    if (Command1->text() == kAdd) {
        setAddMode(true);
        edited_.clear();  // what is typed now is a new category
        Text1[1]->clear();  // a remark shown was the other category's, not the new one's
        // The old name stays but is selected, so typing replaces it.
        Text1[0]->setFocus();
        Text1[0]->selectAll();
        return;
    }
    // The mode is reset first because the click handler returns early when there is no row. It
    // then refills the boxes from the current row, dropping what was typed.
    setAddMode(false);
    MSFlexGrid1_Click();
}

// A change goes to the category the boxes were filled from, compared as it
// was read then.
void frm预算调整科目类别设置::Command2_Click() {
    const bool adding = Command1->text() == kCancel;
    if (!adding && !edited_.holds())
        return;  // no row to change
    try {
        std::vector<AdjustmentCategory> saved;
        const db::WriteResult result =
            adding ? addAdjustmentCategory(db::Db::shared(), Text1[0]->text(), Text1[1]->text(), core::actingUser(),
                                           &saved)
                   : updateAdjustmentCategory(db::Db::shared(), edited_.image(), Text1[0]->text(), Text1[1]->text(),
                                              core::actingUser(), &saved);
        // A refusal leaves text and mode as they are, so the user can correct the entry and press
        // 确定 again.
        if (result.kind == db::WriteResult::Kind::Refused) {
            dlg::MsgBox(result.reason);
            return;
        }
        if (!result.isDone()) {
            kit::tellChangedMeanwhile(QStringLiteral("科目类别“%1”").arg(edited_.holds() ? edited_.row().name
                                                                                        : Text1[0]->text()));
            FillGrid();
            setAddMode(false);
            showEditedAsStored();
            return;
        }
        // An insert returns the new row's ID as its value; a change keeps the ID it had.
        const qint64 id = adding ? result.value.toLongLong() : edited_.row().id;
        // Rows before mode: setAddMode looks at rows_, and after the very first category is added
        // 删除 would stay disabled in the other order.
        showRows(std::move(saved));
        setAddMode(false);
        // The category as this write left it, read inside it: what a further
        // 确定 changes, and what the boxes show.
        for (const AdjustmentCategory &c : rows_)
            if (c.id == id)
                edited_.fill(c);
        showEdited();
        selectRowOf(id);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// 删除 acts on the grid's current row, the category its question names.
void frm预算调整科目类别设置::Command4_Click() {
    const int r = MSFlexGrid1->Row();
    if (r < 1 || std::size_t(r) > rows_.size())
        return;
    // A copy, because FillGrid replaces rows_ below while the name and the comparison with edited_
    // are still needed.
    const AdjustmentCategory c = rows_[std::size_t(r) - 1];
    if (dlg::MsgBox(QStringLiteral("确认删除“%1”科目类别?").arg(c.name), dlg::vbYesNo) != dlg::vbYes)
        return;
    try {
        const db::WriteResult result = deleteAdjustmentCategory(db::Db::shared(), *c.image, core::actingUser());
        if (result.kind == db::WriteResult::Kind::Refused)
            dlg::MsgBox(result.reason);
        else if (!result.isDone())
            kit::tellChangedMeanwhile(QStringLiteral("科目类别“%1”").arg(c.name));
        FillGrid();
        // Keeps the position where possible: deleting row 3 of 3 moves to row 2, deleting row 2 of
        // 3 stays on 2, now the next category.
        if (!rows_.empty())
            MSFlexGrid1->setRow(std::min(r, int(rows_.size())));
        // The current row may differ from the category in the boxes, since a redraw moves the row
        // without filling them; only a match clears them.
        if (result.isDone() && edited_.isOf(c)) {
            edited_.clear();  // the boxes showed the category deleted
            showEdited();
        } else if (kit::isConflict(result)) {
            showEditedAsStored();
        }
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}
