/*
 * Shows the stored circulation path of one contract and changes it a step at a time. FillPathGrid
 * reads the contract and its path, and showPath stores both in contract_ and path_ as it paints
 * them, so grid row r stands for path_.steps[r - 1]. The add, delete and move handlers hand the
 * images kept there to the circulation service, which can then tell whether the data changed since
 * it was read. Their result goes through afterStepWrite, which tells the user and repaints. The
 * department box drives the post list through its text change signal.
 */
#include "contracts/CirculationPathEditWindow.h"

#include "contracts/CirculationDepartmentTree.h"
#include "contracts/CirculationPathGrid.h"
#include "core/ErrorMessages.h"
#include "core/LogonContext.h"
#include "core/FixedFrame.h"
#include "core/FormKit.h"
#include "core/WindowHelpers.h"
#include "platform/db/DbError.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QStyle>

namespace cc = contracts::circulation;

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

const QString kParallel = u("单级流转");
const QString kSequential = u("多级流转");

// Grid columns.
enum : int { kNo = 0, kNumber, kDepartment, kPost, kRight, kStep, kMode, kId };

const OleColorValue kCirculatedColour = RGB(200, 190, 250);

// The leading code of a "code name" text: "0102 Sales" gives "0102". Trimming comes first because
// a leading blank would otherwise make the first section empty.
QString codeOf(const QString &text) { return text.trimmed().section(QLatin1Char(' '), 0, 0); }

}  // namespace

frm合同流转路径修改::frm合同流转路径修改() {
    setCaption(u("合同流转路径修改"));
    core::UseFixedDialogFrame(this, 9800, 6150);

    Label21 = kit::label(this, u("部门"), 120, 150, 500, 300);
    Text13 = kit::textBox(this, 600, 120, 4100, 300);
    Command3 = kit::button(this, u("▼"), 4700, 120, 300, 300);
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    // Tied to the text and not to the tree, so the post list follows a department that is typed,
    // picked or cleared alike.
    connect(Text13, &QLineEdit::textChanged, this, [this] { Text13_Change(); });
    Label22 = kit::label(this, u("岗位"), 5200, 150, 500, 300);
    Combo5 = new ComboBox(this);
    placeTw(Combo5, 5700, 120, 3870, 300);

    Check1 = new CheckBox(kParallel, this);
    placeTw(Check1, 600, 540, 1300, 300);
    // Shows the mode of the path as read; it is not an input here.
    Check1->setEnabled(false);
    Label23 = kit::label(this, u("环节序号"), 2200, 570, 900, 300);
    Text14 = kit::textBox(this, 3100, 540, 800, 300);
    Text14->setEnabled(false);
    Check2 = new CheckBox(u("决策权"), this);
    placeTw(Check2, 4300, 540, 1100, 300);

    MSFlexGrid1 = new FlexGrid(this);
    cc::formatPathGrid(MSFlexGrid1);
    placeTw(MSFlexGrid1, 120, 960, 8800, 4300);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });

    Command32[0] = kit::button(this, u("↑"), 9050, 2300, 550, 450);
    Command32[1] = kit::button(this, u("↓"), 9050, 2900, 550, 450);
    for (int i = 0; i < 2; ++i)
        connect(Command32[i], &QPushButton::clicked, this, [this, i] { Command32_Click(i); });
    Command6 = kit::button(this, u("添加"), 6300, 5450, 1200, 420);
    Command8 = kit::button(this, u("删除"), 7700, 5450, 1200, 420);
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });

    // Drops down below the department box, over the grid.
    TreeView1 = new TreeView(this);
    TreeView1->setImages({style()->standardIcon(QStyle::SP_DirIcon)});
    placeTw(TreeView1, 600, 420, 4400, 3800);
    TreeView1->hide();
    connect(TreeView1, &ItemTreeWidget::DblClick, this, [this] { TreeView1_DblClick(); });
}

void frm合同流转路径修改::Form_Load() { CenterInMdi(this); }

void frm合同流转路径修改::setContract(const QString &number) {
    // The department, post and decision right chosen for one contract's
    // step are not another's: 添加 would put them on its path.
    if (number != Tag)
        clearStepBoxes();
    // Set after the comparison above, which needs the previous number, and before the reads below,
    // which take the contract number from the Tag.
    Tag = number;
    setCaption(u("合同流转路径修改") + u(" - ") + number);
    if (isVisible())
        Form_Activate();
}

// Another workstation may have answered or edited meanwhile: each
// activation reads the tree and the path again.
void frm合同流转路径修改::Form_Activate() {
    try {
        DataToTreeView();
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
        return;
    }
    // Taken before the path is read again, while the grid row and path_ still match. The step's ID
    // is carried over instead of its row, since the step may stand elsewhere in the new path; 0
    // stands for no step.
    const int row = selectedRow();
    FillPathGrid(row > 0 ? path_.steps[size_t(row - 1)].id : 0);
}

void frm合同流转路径修改::clearStepBoxes() {
    TreeView1->hide();
    Text13->clear();  // empties the post list with it
    Combo5->Clear();
    Check2->setValue(0);
}

void frm合同流转路径修改::DataToTreeView() { cc::FillCirculationDepartmentTree(TreeView1); }

// Both reads go into a local first. When either fails, the grid, path_ and contract_ stay as they
// were and still belong together.
void frm合同流转路径修改::FillPathGrid(qint64 selectId) {
    cc::PathAsSaved read;
    try {
        read.head = cc::contractHead(db::Db::shared(), contractNumber());
        read.path = cc::pathForEditing(db::Db::shared(), contractNumber());
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
        return;
    }
    showPath(std::move(read), selectId);
}

// The result is told before the grid changes, so the user reads the message with the old path
// still in view.
void frm合同流转路径修改::afterStepWrite(const db::WriteResult &r, cc::PathAsSaved saved, qint64 selectId) {
    tell(r);
    // What the window's own write left, read inside it; anything else (a
    // refusal, a move that had nothing to swap) reads the path again.
    if (r.isDone() && saved.head)
        showPath(std::move(saved), selectId);
    else
        FillPathGrid(selectId);
}

void frm合同流转路径修改::showPath(cc::PathAsSaved shown, qint64 selectId) {
    // Replaced together with path_, because the next write is checked against both. Without a
    // contract it becomes empty, and the step buttons then report the contract as gone.
    contract_ = shown.head ? shown.head->image : std::nullopt;
    path_ = std::move(shown.path);
    // Cut back to the header before growing, so the rows of the former path are dropped. Three
    // steps then give four rows, the steps being in rows 1 to 3.
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setRows(int(path_.steps.size()) + 1);
    int select = 0;
    for (int r = 1; r <= int(path_.steps.size()); ++r) {
        const cc::EditedStep &s = path_.steps[size_t(r - 1)];
        MSFlexGrid1->setTextMatrix(r, kNo, QString::number(r));
        MSFlexGrid1->setTextMatrix(r, kNumber, contractNumber());
        MSFlexGrid1->setTextMatrix(r, kDepartment, s.departmentText);
        MSFlexGrid1->setTextMatrix(r, kPost, s.postText);
        MSFlexGrid1->setTextMatrix(r, kRight, s.what.decisionRight ? u("有") : u("无"));
        MSFlexGrid1->setTextMatrix(r, kStep, QString::number(s.step));
        MSFlexGrid1->setTextMatrix(r, kMode, s.parallel ? kParallel : kSequential);
        MSFlexGrid1->setTextMatrix(r, kId, QString::number(s.id));
        // The colour stops at the mode column; the ID column after it has width 0.
        if (s.circulated)
            MSFlexGrid1->setRangeBackColor(r, kNo, r, kMode, kCirculatedColour);
        if (s.id == selectId)
            select = r;
    }
    // The ID column is left out of the list so that it keeps its width of 0.
    WidenGridColumnsToText(MSFlexGrid1, {kNo, kNumber, kDepartment, kPost, kRight, kStep, kMode});
    Check1->setValue(path_.parallel ? 1 : 0);
    Command32[0]->setEnabled(!path_.parallel);
    Command32[1]->setEnabled(!path_.parallel);
    selectRow(select);
}

// The current grid row if it holds a step, otherwise 0. The header row and an empty path both give
// 0, so callers can index path_.steps with row - 1 once they have ruled out 0.
int frm合同流转路径修改::selectedRow() const {
    const int r = MSFlexGrid1->Row();
    return r >= 1 && r <= int(path_.steps.size()) ? r : 0;
}

// Row 0 means nothing to select and leaves the grid's selection alone.
void frm合同流转路径修改::selectRow(int row) {
    if (row < 1)
        return;
    MSFlexGrid1->setRow(row);
    MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1);
}

bool frm合同流转路径修改::tell(const db::WriteResult &r) {
    return kit::tellResult(r, u("合同") + contractNumber(), dlg::vbInformation, core::programName());
}

void frm合同流转路径修改::Command3_Click() {
    if (TreeView1->isVisible()) {
        TreeView1->hide();
        return;
    }
    TreeView1->show();
    TreeView1->raise();
}

// Setting the text is enough to refill the post list, through Text13_Change.
void frm合同流转路径修改::TreeView1_DblClick() {
    Node *node = TreeView1->SelectedItem();
    if (!node)
        return;
    Text13->setText(node->Text());
    TreeView1->hide();
}

// The list is emptied before anything else, so a post of the former department cannot be added
// under the new one, even when the text is blank or the read fails.
void frm合同流转路径修改::Text13_Change() {
    Combo5->Clear();
    if (Text13->text().trimmed().isEmpty())
        return;
    try {
        for (const cc::PostChoice &p : cc::departmentPosts(db::Db::shared(), codeOf(Text13->text())))
            Combo5->AddItem(p.codeAndName);
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
    }
}

void frm合同流转路径修改::MSFlexGrid1_Click() { selectRow(selectedRow()); }

void frm合同流转路径修改::Command6_Click() {
    if (Text13->text().trimmed().isEmpty()) {
        core::showProgramNamed(u("请选择部门！"));
        return;
    }
    if (Combo5->Text().trimmed().isEmpty()) {
        core::showProgramNamed(u("请选择岗位！"));
        return;
    }
    // Stays "gone" when the grid was read without a contract, so that case is told like any other
    // result.
    db::WriteResult r = db::WriteResult::gone();
    cc::PathAsSaved saved;
    try {
        if (contract_)
            r = cc::addPathStep(db::Db::shared(), core::actingUser(), *contract_,
                                {codeOf(Text13->text()), codeOf(Combo5->Text()), Check2->Value() == 1}, &saved);
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
        return;
    }
    // A finished add returns the ID of the new step, which is selected; after a refusal no step
    // is.
    afterStepWrite(r, std::move(saved), r.isDone() ? r.value.toLongLong() : 0);
}

void frm合同流转路径修改::Command8_Click() {
    const int row = selectedRow();
    if (row == 0)
        return;
    db::WriteResult r = db::WriteResult::gone();
    cc::PathAsSaved saved;
    try {
        if (contract_ && path_.image)
            r = cc::deletePathStep(db::Db::shared(), core::actingUser(), *contract_, *path_.image,
                                   *path_.steps[size_t(row - 1)].image, &saved);
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
        return;
    }
    // A deleted step has no row left to select. One that was refused is selected again, by its ID.
    const qint64 keep = r.isDone() ? 0 : path_.steps[size_t(row - 1)].id;
    afterStepWrite(r, std::move(saved), keep);
}

void frm合同流转路径修改::Command32_Click(int index) {
    const int row = selectedRow();
    if (row == 0)
        return;
    // A copy, because path_ is replaced when the grid is shown again after the write.
    const cc::EditedStep step = path_.steps[size_t(row - 1)];
    // Index 0 is the up button: row 3 swaps with row 2 there and with row 4 on the down button.
    // Row 1 moved up gives 0, which the check below stops.
    const int other = row + (index == 0 ? -1 : +1);
    if (other < 1 || other > int(path_.steps.size())) {
        // At the first or last place there is no neighbour to swap with.
        if (path_.parallel || step.circulated)
            tell(db::WriteResult::refused(cc::kStepMoveCirculated));
        return;
    }
    db::WriteResult r = db::WriteResult::gone();
    cc::PathAsSaved saved;
    try {
        if (contract_)
            r = cc::movePathStep(db::Db::shared(), core::actingUser(), *contract_, *step.image,
                                 *path_.steps[size_t(other - 1)].image, &saved);
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
        return;
    }
    // Selected by ID and not by row, so the same step stays current wherever it now stands and can
    // be moved on with another click.
    afterStepWrite(r, std::move(saved), step.id);
}
