// Page 2 of the budget system window: the subject rows of the chosen system.
#include "plan/BudgetSystemWindow.h"

#include "core/ActingUser.h"
#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/SubjectPickerWindow.h"
#include "plan/BudgetSystemLayout.h"
#include "plan/cmdlYSTX.h"
#include "platform/db/DbError.h"
#include "platform/script/RowReferences.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QRegularExpressionValidator>
#include <QTextCursor>

using namespace plan::budgetsystem;
using namespace plan::layout;

namespace {

// Command12's caption also holds the editor's mode. While it reads 新增, 确定 changes the row held in
// editedRow_; while it reads 取消新增, 确定 adds a new row. The handlers compare the caption with these
// constants, so a new wording belongs here and not at the button.
const QString kAdd = QStringLiteral("新增");
const QString kCancelAdd = QStringLiteral("取消新增");
const QString kInsert = QStringLiteral("插入一行");
const QString kCancelInsert = QStringLiteral("取消插入");
// 有 is both the text of the formula column and the choice that rowEditorInput compares with, so
// list and editor have to share this constant.
const QString kHasFormula = QStringLiteral("有");
const QString kNoFormula = QStringLiteral("无");
const QString kCarries = QStringLiteral("要");
// The headings stand in the order in which paintRow fills its cells. The last one is blank and
// belongs to the row's ID.
const QString kRowListFormat = QStringLiteral(
    "<序  |<科目代码                             |<科目名称                                              |^公式 "
    "|<预算类型     |<备注                           |<公式           |提取对应行|年度结转|");

// Page 2's questions and refusals: no icon, the program's title.
int ask(const QString &text, int buttons = dlg::vbOKOnly) { return dlg::MsgBox(text, buttons); }

// Names of long codes stand indented by the code's length beyond four.
QString indented(const QString &code, const QString &name) {
    // A code of 7 characters puts 3 blanks before the name, one of 4 or fewer none. The blanks are
    // for display, so code that takes a name back out of the grid trims it.
    return QString(std::max<qsizetype>(0, code.size() - 4), QLatin1Char(' ')) + name;
}


}  // namespace

// Creates page 2's controls at their design positions. It has to run before connectPage2 and
// placePage2, which use these pointers without a check. The Qt parent given to each control owns
// it.
void Frm预算计划体系设置::buildPage2() {
    Frame3 = new QGroupBox(Picture2);
    placeTw(Frame3, 60, 30, 14880, 660);
    const struct { int index; const char *caption; int left; } header[] = {
        {0, "体系编号", 120}, {1, "体系名称", 3720}, {2, "部门类别", 8520}, {3, "体系类型", 11760}};
    for (const auto &h : header) {
        kit::label(Frame3, QString::fromUtf8(h.caption), h.left, 255, 900, 300);
        Text2[h.index] = headerBox(Frame3, h.left + 960, 210, h.index == 1 ? 3720 : 2160);
    }
    Frame4 = new QGroupBox(QStringLiteral("预算体系明细科目列表"), Picture2);
    placeTw(Frame4, 60, 750, 14880, 4560);
    MSFlexGrid2 = new FlexGrid(Frame4);
    placeTw(MSFlexGrid2, 120, 300, 14640, 3600);
    MSFlexGrid2->setFormatString(kRowListFormat);
    MSFlexGrid2->setCols(rowCols);
    MSFlexGrid2->setSelectionMode(flexSelectionByRow);
    Command26 = kit::button(Frame4, kInsert, 120, 4020, 1215, 420);
    Command27[0] = kit::button(Frame4, QStringLiteral("↑"), 1455, 4020, 600, 420);
    Command27[1] = kit::button(Frame4, QStringLiteral("↓"), 2115, 4020, 600, 420);
    Command28 = kit::button(Frame4, QStringLiteral("保存序号"), 2835, 4020, 1215, 420);
    Command11 = kit::button(Frame4, QStringLiteral("显示公式关系"), 4170, 4020, 1500, 420);
    Command44 = kit::button(Frame4, QStringLiteral("显示提取关系"), 5790, 4020, 1500, 420);
    Command11->setEnabled(false);
    Command44->setEnabled(false);

    Frame5 = new QGroupBox(QStringLiteral("预算科目"), Picture2);
    placeTw(Frame5, 60, 5370, 14880, 2970);
    kit::label(Frame5, QStringLiteral("科目代码"), 240, 375, 900, 300);
    Text3[0] = kit::textBox(Frame5, 1200, 330, 2400, 315);
    Command41 = kit::button(Frame5, QStringLiteral("…"), 3600, 330, 330, 315);
    kit::label(Frame5, QStringLiteral("科目名称"), 4200, 375, 900, 300);
    Text3[1] = kit::textBox(Frame5, 5160, 330, 3600, 315);
    kit::label(Frame5, QStringLiteral("有公式"), 9120, 375, 900, 300);
    Combo5 = new ComboBox(Frame5);
    Combo5->setStyle(vbComboDropdownList);
    placeTw(Combo5, 10080, 330, 1200, 315);
    // The order counts here: item 0 is 无 and item 1 is 有. DataToText3 selects by these positions,
    // and MSFlexGrid2_Click takes position 0 to mean that there is no formula to show.
    Combo5->AddItem(kNoFormula);
    Combo5->setItemData(0, 0);
    Combo5->AddItem(kHasFormula);
    Combo5->setItemData(1, -1);
    kit::label(Frame5, QStringLiteral("预算类型"), 240, 825, 900, 300);
    Combo6 = new ComboBox(Frame5);
    Combo6->setStyle(vbComboDropdownList);
    placeTw(Combo6, 1200, 780, 2730, 315);
    // Same order as the list DataToText3 hands to SetComboValue, because the position found there
    // is applied to this box.
    for (const QString &source : {kExpense, kIncome, kOnBehalf})
        Combo6->AddItem(source);
    kit::label(Frame5, QStringLiteral("提取对应行"), 4200, 825, 960, 300);
    Combo3 = new ComboBox(Frame5);
    Combo3->setStyle(vbComboDropdownList);
    placeTw(Combo3, 5160, 780, 3000, 315);
    // A shortcut to the list on its left: a row number typed here selects that row in Combo3,
    // through Text12_Change.
    Text12 = kit::textBox(Frame5, 8220, 780, 540, 315);
    Text12->setAlignment(Qt::AlignCenter);
    // Digits only: any other key is dropped without a word.
    Text12->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Text12));
    Check3 = new CheckBox(QStringLiteral("年度结转"), Frame5);
    placeTw(Check3, 9120, 810, 1500, 300);
    kit::label(Frame5, QStringLiteral("备注"), 240, 1275, 900, 300);
    Text3[2] = kit::textBox(Frame5, 1200, 1230, 10080, 315);
    Command12 = kit::button(Frame5, kAdd, 1200, 1860, 1215, 420);
    Command10 = kit::button(Frame5, QStringLiteral("确定"), 2535, 1860, 1215, 420);
    {
        QPalette p = Command10->palette();
        p.setColor(QPalette::Button, Qt::white);
        Command10->setPalette(p);
    }
    Command8 = kit::button(Frame5, QStringLiteral("删除项目"), 3870, 1860, 1215, 420);
    Command8->setEnabled(false);
    Command39 = kit::button(Frame5, QStringLiteral("上一步"), 11880, 1860, 1215, 420);
    Command7 = kit::button(Frame5, QStringLiteral("下一步"), 13215, 1860, 1215, 420);
}

// To be run once, after buildPage2. A second run would connect the handlers again, and one click
// on an arrow would then move a row twice.
void Frm预算计划体系设置::connectPage2() {
    onClick(Command12, &Frm预算计划体系设置::Command12_Click);
    onClick(Command10, &Frm预算计划体系设置::Command10_Click);
    onClick(Command26, &Frm预算计划体系设置::Command26_Click);
    onClick(Command28, &Frm预算计划体系设置::Command28_Click);
    onClick(Command8, &Frm预算计划体系设置::Command8_Click);
    onClick(Command11, &Frm预算计划体系设置::Command11_Click);
    onClick(Command44, &Frm预算计划体系设置::Command44_Click);
    onClick(Command41, &Frm预算计划体系设置::Command41_Click);
    connect(Command27[0], &QPushButton::clicked, this, [this] { Command27_Click(0); });
    connect(Command27[1], &QPushButton::clicked, this, [this] { Command27_Click(1); });
    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { MSFlexGrid2_Click(); });
    connect(Text12, &QLineEdit::textChanged, this, [this] { Text12_Change(); });
}

// Works from the bottom up, each step measuring what the one before has placed: the editor frame,
// the list frame above it, the buttons inside that, then the grid. With a page 8400 twips high and
// the design sizes, Frame5 starts at 8400 - 45 - 2970 = 5385, Frame4 becomes 5385 - 60 - 750 =
// 4575 high, the buttons go to 4575 - 90 - 420 = 4065 and the grid gets 4065 - 90 - 300 = 3675,
// apart from rounding to pixels.
void Frm预算计划体系设置::placePage2() {
    const int pageW = widthTw(Picture2), pageH = heightTw(Picture2);
    bottomAboveTw(Frame5, pageH, 45);
    const int width = pageW - leftTw(Frame5) - 60;
    sizeTw(Frame5, width, heightTw(Frame5));
    sizeTw(Frame3, width, heightTw(Frame3));
    sizeTw(Frame4, width, topTw(Frame5) - 60 - topTw(Frame4));
    const int buttonsTop = heightTw(Frame4) - 90 - heightTw(Command26);
    for (QWidget *b : {static_cast<QWidget *>(Command26), static_cast<QWidget *>(Command27[0]),
                       static_cast<QWidget *>(Command27[1]), static_cast<QWidget *>(Command28),
                       static_cast<QWidget *>(Command11), static_cast<QWidget *>(Command44)})
        moveTopTw(b, buttonsTop);
    sizeTw(MSFlexGrid2, widthTw(Frame4) - leftTw(MSFlexGrid2) - 60, buttonsTop - 90 - topTw(MSFlexGrid2));
    // The formula column takes the width the eight columns listed here leave over, less 120, but
    // at least 2700. A grid 14640 wide with 11000 in use gives it 3520.
    int used = 0;
    for (int c : {0, 1, 2, 3, 4, 5, 7, 8})
        used += MSFlexGrid2->ColWidth(c);
    MSFlexGrid2->setColWidth(rowFormula, std::max(2700, widthTw(MSFlexGrid2) - used - 120));
}

// ------------------------------------------------------------------ the list

void Frm预算计划体系设置::paintRow(int r) {
    // Grid row r shows rows_[r - 1], because grid row 0 is the heading. The caller must pass a row
    // from 1 to rows_.size(); nothing is checked here.
    const ListedRow &l = rows_[std::size_t(r) - 1];
    const SystemRow &row = l.row;
    // The first cell is the number as last stored, not the present place. After the rows numbered
    // 3 and 4 change places, the column reads 4, 3 until the order is saved.
    const QString cells[] = {l.oldNumber > 0 ? QString::number(l.oldNumber) : QString(), row.subject,
                             row.id == 0 && row.subject.isEmpty() ? QString() : indented(row.subject, row.name),
                             row.hasFormula ? kHasFormula : QString(), row.source, row.remark, row.formula,
                             row.extraction, row.carryOver ? kCarries : QString(),
                             row.id ? QString::number(row.id) : QString()};
    for (int c = 0; c < rowCols; ++c)
        MSFlexGrid2->setTextMatrix(r, c, cells[c]);
}

// The 提取对应行 list: "无", then every row by its number as last numbered.
void Frm预算计划体系设置::fillExtractionList() {
    // An item's position is the number of its row as last numbered, with 0 for none. Moving or
    // inserting a row does not rebuild the list, so position 3 goes on meaning the row last
    // numbered 3, which is what a stored reference means too. The extra item for a stray reference
    // goes with the clearing, so its text must be dropped as well.
    Combo3->Clear();
    strayExtraction_.clear();
    Combo3->AddItem(kNoFormula);
    for (const ListedRow &l : rows_)
        Combo3->AddItem(l.row.subject + QLatin1Char(' ') + indented(l.row.subject, l.row.name));
}

void Frm预算计划体系设置::FillGrid2(qint64 systemId) {
    kit::Hourglass busy;
    // The list is cut down to its heading before the read, so that a read that throws does not
    // leave the former system's rows in view.
    MSFlexGrid2->setRows(1);
    showRows(loadRowList(db::Db::shared(), systemId));
}

void Frm预算计划体系设置::showRows(SystemRows read) {
    MSFlexGrid2->setRows(1);
    const std::vector<SystemRow> &loaded = read.rows;
    // The image has to be replaced together with the rows: addRow, updateRow, saveOrder and
    // deleteRow are all given it as the state this page last read. Moving it out leaves read.rows
    // intact, which `loaded` still refers to.
    rowsImage_ = std::move(read.image);
    rows_.clear();
    rows_.reserve(loaded.size());
    for (std::size_t i = 0; i < loaded.size(); ++i)
        rows_.push_back({loaded[i], int(i) + 1});
    MSFlexGrid2->setRedraw(false);
    MSFlexGrid2->setRows(int(rows_.size()) + 1);
    for (int r = 1; r < MSFlexGrid2->Rows(); ++r)
        paintRow(r);
    MSFlexGrid2->setRedraw(true);
    fillExtractionList();
    Command11->setEnabled(false);
    Command44->setEnabled(false);
    if (rows_.empty()) {
        // With no row to click, the page goes straight into adding, with 确定 open.
        Command12->setText(kCancelAdd);
        Command8->setEnabled(false);
        Command10->setEnabled(true);
    } else {
        // The editor is empty until a row is clicked: the list highlights
        // none meanwhile (also after a reload that another workstation's
        // change brought), so that no row looks like the one it shows.
        clearRowEditor();
        Command12->setText(kAdd);
        Command10->setEnabled(false);
        Command8->setEnabled(false);
        // No row is marked while the editor is empty: a marked row would look
        // like the one 确定, 删除 or the arrows act on.
        MSFlexGrid2->setRow(0);
    }
}

void Frm预算计划体系设置::clearRowEditor() {
    // The held row goes together with the texts. If it stayed, a later 确定 could write to a row the
    // editor no longer shows.
    editedRow_.clear();
    for (QLineEdit *t : Text3)
        t->clear();
    clearCombo(Combo5);
    clearCombo(Combo6);
}

void Frm预算计划体系设置::MSFlexGrid2_Click() {
    // Also called from code, after an arrow or a saved order, to fill the editor from the marked
    // row. During an insert it does nothing, since the editor then holds the input for the blank
    // row. Row 0 means that no row is marked.
    const int r = MSFlexGrid2->Row();
    if (MSFlexGrid2->Rows() < 2 || insertMode_ || r < 1)
        return;
    try {
        DataToText3();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
    showOnFormulaPage(r);
    MSFlexGrid2->setCol(0);
    MSFlexGrid2->setColSel(rowCols - 1);
    // Position 0 means none in both lists, so a row without a formula or without an extraction
    // closes the button that would show it.
    Command11->setEnabled(Combo5->ListIndex() != 0);
    Command44->setEnabled(Combo3->ListIndex() != 0);
    // Clicking a row ends adding: from here on 确定 changes the row just clicked.
    Command12->setText(kAdd);
    Command10->setEnabled(true);
    Command8->setEnabled(true);
}

// Page 3 takes the row: its code, name, formula and number, and the keypad
// as far as the row carries a formula. The formula page saves to this row.
void Frm预算计划体系设置::showOnFormulaPage(int r) {
    // The row may be past the list or the heading itself; the formula page then holds no row and
    // its keypad is closed.
    const bool listed = r >= 1 && std::size_t(r) <= rows_.size();
    if (listed)
        formulaRow_.fill(rows_[std::size_t(r) - 1].row);  // a row not yet stored: none
    else
        formulaRow_.clear();
    Text2[8]->setText(MSFlexGrid2->TextMatrix(r, rowSubject));
    Text2[9]->setText(MSFlexGrid2->TextMatrix(r, rowName).trimmed());
    Text4->setPlainText(MSFlexGrid2->TextMatrix(r, rowFormula));
    // The caret waits at the end, so that a key or a clicked row goes after
    // the formula, not in front of it.
    QTextCursor end = Text4->textCursor();
    end.movePosition(QTextCursor::End);
    Text4->setTextCursor(end);
    Text9->setText(QString::number(r));
    EnableKeypad(listed && rows_[std::size_t(r) - 1].row.hasFormula);
}

void Frm预算计划体系设置::DataToText3() {
    const int r = MSFlexGrid2->Row();
    if (r < 1 || r >= MSFlexGrid2->Rows())
        return;
    // Has to come before the fill, because it also lets go of the held row.
    clearRowEditor();
    editedRow_.fill(rows_[std::size_t(r) - 1].row);
    const SystemRow &row = rows_[std::size_t(r) - 1].row;
    Text3[0]->setText(row.subject);
    Text3[1]->setText(row.name.trimmed());
    Text3[2]->setText(row.remark);
    Combo5->setListIndex(row.hasFormula ? 1 : 0);
    // A reference beyond the listed rows shows as stored, as an item of its
    // own, and is kept until another row is chosen.
    if (!strayExtraction_.isEmpty()) {
        // The stray item is the last one and must go before the count is used below. With five
        // rows the list has positions 0 to 5; a stray left at position 6 would let a reference to
        // row 6 pass as a listed row.
        Combo3->RemoveItem(Combo3->ListCount() - 1);
        strayExtraction_.clear();
    }
    // With five listed rows, a 3 selects position 3, while a 9, or a text that gives no positive
    // number, is added as an item of its own at position 6 and selected there.
    const int n = script::extractionRow(row.extraction);
    if (row.extraction.isEmpty()) {
        Combo3->setListIndex(0);
    } else if (n > 0 && n < Combo3->ListCount()) {
        Combo3->setListIndex(n);
    } else {
        strayExtraction_ = row.extraction;
        Combo3->AddItem(row.extraction);
        Combo3->setListIndex(Combo3->ListCount() - 1);
    }
    Check3->setValue(row.carryOver ? vbChecked : vbUnchecked);
    Combo6->setListIndex(cmdlYSTX::SetComboValue({kExpense, kIncome, kOnBehalf}, row.source));
}

void Frm预算计划体系设置::Text12_Change() {
    // An empty box, or digits too large for an int, convert to 0 and select 无. A number beyond the
    // list leaves the choice as it was.
    const int v = Text12->text().toInt();
    if (v < Combo3->ListCount())
        Combo3->setListIndex(v);
}

QString Frm预算计划体系设置::chosenExtraction() const {
    // The reverse of the selection in DataToText3: position 4 becomes "R4E", while 0 or no choice
    // becomes an empty text. The stray item must be tested first, or with five rows it would be
    // written as "R6E" instead of the text it was read with.
    const int i = Combo3->ListIndex();
    if (!strayExtraction_.isEmpty() && i == Combo3->ListCount() - 1)
        return strayExtraction_;
    return i > 0 ? QStringLiteral("R%1E").arg(i) : QString();
}

RowInput Frm预算计划体系设置::rowEditorInput() const {
    RowInput in;
    in.subject = Text3[0]->text();
    in.name = Text3[1]->text();
    in.remark = Text3[2]->text().trimmed();
    in.hasFormula = Combo5->Text() == kHasFormula;
    in.source = Combo6->ListIndex() >= 0 ? Combo6->Text() : QString();
    in.extraction = chosenExtraction();
    in.carryOver = Check3->Value() == vbChecked;
    return in;
}

// ---------------------------------------------------------------- the editor

void Frm预算计划体系设置::Command12_Click() {
    if (CurrentSystemID == 0)
        return;
    // Both directions start from an empty editor. After a cancel no row is held, so 确定 stays
    // closed until a row is clicked.
    clearRowEditor();
    if (Command12->text() == kAdd) {
        Command12->setText(kCancelAdd);
        Command8->setEnabled(false);
        Command10->setEnabled(true);
    } else {
        Command12->setText(kAdd);
        Command10->setEnabled(false);
    }
}

bool Frm预算计划体系设置::CheckInput_KeMu() {
    // Stops at the first check that fails and writes nothing. Callers must not save when it
    // returns false.
    const RowInput in = rowEditorInput();
    if (in.subject.trimmed().isEmpty() || in.name.trimmed().isEmpty()) {
        dlg::MsgBox(kChooseSubjectMessage, dlg::vbInformation, QStringLiteral("系统提示"));
        // The picker opens at once, but the check still fails: the user looks at the picked
        // subject and presses 确定 again.
        Command41_Click();
        return false;
    }
    if (in.source.isEmpty()) {
        ask(kChooseSourceMessage);
        return false;
    }
    // Only a change of a held row can lose a formula, so adding skips the question. The formula
    // tested is the one read with the row, not the text on page 3.
    const bool changing = Command12->text() == kAdd && editedRow_.holds();
    if (!in.hasFormula && changing && !editedRow_.row().formula.isEmpty() &&
        ask(QStringLiteral("你正在修改的行改成了没有公式的行，但已经设置了公式，是否清除公式？"), dlg::vbYesNo) != dlg::vbYes)
        return false;
    if (const QString why = checkRowRules(in); !why.isEmpty()) {
        ask(why);
        return false;
    }
    return true;
}

bool Frm预算计划体系设置::tellRowResult(const db::WriteResult &r) {
    // True means the write was done and the caller may go on. A refusal leaves list and editor
    // alone, so that the input can be corrected. Any other result reloads rows and system with no
    // row marked, which reads the database and can throw; the callers therefore stay inside their
    // try blocks.
    if (r.isDone())
        return true;
    if (r.kind == db::WriteResult::Kind::Refused) {
        ask(r.reason);
        return false;
    }
    kit::tellChangedMeanwhile(QStringLiteral("预算体系“") + Text2[0]->text() + QStringLiteral("”的科目"));
    reloadRows(0);
    return false;
}

void Frm预算计划体系设置::Command10_Click() {
    try {
        if (!CheckInput_KeMu())
            return;
        // The caption decides: 新增 showing means a change to the held row, otherwise the code below
        // adds one.
        if (Command12->text() == kAdd) {
            SaveEdit_KeMu();
            return;
        }
        const SystemImage *system = chosenSystem();
        if (!system || !rowsImage_)
            return;
        // An inserted row already has its place in the list, as the blank entry with ID 0. A plain
        // add has none, so it is put at the end: rows 7 and 8 give {7,1}, {8,2}, {0,0}.
        std::vector<OrderEntry> order = listOrder();
        if (!insertMode_)
            order.push_back({0, 0});
        SavedNumbering saved;
        const db::WriteResult r =
            addRow(db::Db::shared(), *system, *rowsImage_, rowEditorInput(), order, core::actingUser(), &saved);
        if (!tellRowResult(r))
            return;
        setInsertMode(false);
        takeRowsAndSystem(std::move(saved), r.value.toLongLong());
        clearRowEditor();
        // A further 确定 changes the row just added, as this add left it.
        for (const ListedRow &l : rows_)
            if (l.row.id == r.value.toLongLong())
                editedRow_.fill(l.row);
        Command12->setText(kAdd);
        Command10->setEnabled(true);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// The editor's values go to the row it was filled from, compared as it was
// read then.
void Frm预算计划体系设置::SaveEdit_KeMu() {
    // The row is looked up by what the editor holds, not by the grid's mark, so it is found after
    // a move too. Adding 1 turns the list index into a grid row; below 1 there is nothing to save.
    const int r = editedRow_.indexIn(rows_, &ListedRow::row) + 1;
    const SystemImage *system = chosenSystem();
    if (r < 1 || !system || !rowsImage_)
        return;
    SavedRow saved;
    const db::WriteResult result = updateRow(db::Db::shared(), *system, *rowsImage_, editedRow_.image(),
                                             rowEditorInput(), listOrder(), core::actingUser(), &saved);
    if (!tellRowResult(result))
        return;
    // The row as the save wrote it, with its image and every row's: a change
    // another workstation makes from now on meets the next save.
    SystemRow &row = rows_[std::size_t(r) - 1].row;
    // Assigns through the reference into rows_, so the entry keeps its place and its old number;
    // just the row's data is replaced.
    row = std::move(saved.row);
    rowsImage_ = std::move(saved.rows);
    editedRow_.fill(row);
    paintRow(r);
    // A row that lost its formula leaves nothing to save on page 3; one that
    // gained the mark gets the keypad.
    if (formulaRow_.isOf(row))
        showOnFormulaPage(r);
}

// ------------------------------------------------------- insert, move, number

void Frm预算计划体系设置::setInsertMode(bool on) {
    // Command10_Click switches the mode off after a plain add as well; this return keeps that call
    // from touching the buttons.
    if (insertMode_ == on)
        return;
    insertMode_ = on;
    Command26->setText(on ? kCancelInsert : kInsert);
    // While the blank row stands in the list, the grid, the arrows and 保存序号 are locked, so that it
    // keeps its place and does not go into a saved order.
    for (QWidget *w : {static_cast<QWidget *>(Command27[0]), static_cast<QWidget *>(Command27[1]),
                       static_cast<QWidget *>(Command28), static_cast<QWidget *>(MSFlexGrid2)})
        w->setEnabled(!on);
    Command12->setEnabled(!on);
    Command8->setEnabled(false);
    Command10->setEnabled(on);
}

void Frm预算计划体系设置::Command26_Click() {
    if (!insertMode_ && rows_.size() < 2)
        return;
    const int r = MSFlexGrid2->Row();
    if (insertMode_) {
        // The blank row goes again; nothing was written.
        const auto blank = std::find_if(rows_.begin(), rows_.end(), [](const ListedRow &l) { return l.row.id == 0; });
        if (blank != rows_.end()) {
            // The position is taken before the erase, which makes the iterator invalid. List and
            // grid must lose the same row, or paintRow would show the wrong entries.
            const int at = int(blank - rows_.begin()) + 1;
            rows_.erase(blank);
            MSFlexGrid2->RemoveItem(at);
        }
        setInsertMode(false);
        return;
    }
    if (r < 1 || r >= MSFlexGrid2->Rows())
        return;
    // The blank goes above the marked row: with row 3 marked it becomes row 3 and the old one row
    // 4. It exists in memory alone until 确定 stores it.
    rows_.insert(rows_.begin() + (r - 1), ListedRow{});
    MSFlexGrid2->AddItem(QString(), r);
    MSFlexGrid2->setRow(r);
    MSFlexGrid2->setCol(0);
    MSFlexGrid2->setColSel(rowCols - 1);
    clearRowEditor();
    // Without this 确定 would take the path for changing a row instead of adding one.
    if (Command12->text() == kAdd)
        Command12->setText(kCancelAdd);
    setInsertMode(true);
}

void Frm预算计划体系设置::Command27_Click(int index) {
    const int r = MSFlexGrid2->Row();
    const int other = index == 0 ? r - 1 : r + 1;
    if (r >= 1 && other >= 1 && other < MSFlexGrid2->Rows()) {
        // Nothing is stored by a move. Each entry carries its ID and old number along, and the new
        // order reaches the database with 保存序号 or with the next row saved, added or deleted.
        std::swap(rows_[std::size_t(r) - 1], rows_[std::size_t(other) - 1]);
        paintRow(r);
        paintRow(other);
        MSFlexGrid2->setRow(other);
        // A row moved out of view is scrolled back: upwards it becomes the top row, downwards the
        // top goes 17 rows above it. Row 30 gives top row 13, row 10 gives 1.
        if (!MSFlexGrid2->RowIsVisible(other))
            MSFlexGrid2->setTopRow(index == 0 ? other : std::max(1, other - 17));
    }
    MSFlexGrid2_Click();
}

std::vector<OrderEntry> Frm预算计划体系设置::listOrder() const {
    // The place in the result is the new order, and each pair names a row by ID with its number as
    // last stored. Rows 7, 8, 9 with the last moved up one place give {7,1}, {9,3}, {8,2}, so both
    // the old and the new number of a row can be told.
    std::vector<OrderEntry> order;
    order.reserve(rows_.size());
    for (const ListedRow &l : rows_)
        order.push_back({l.row.id, l.oldNumber});
    return order;
}

void Frm预算计划体系设置::reloadRows(qint64 currentId) {
    kit::Hourglass busy;
    const db::Db &db = db::Db::shared();
    takeRowsAndSystem({systemById(db, CurrentSystemID), loadRowList(db, CurrentSystemID)}, currentId);
}

void Frm预算计划体系设置::takeRowsAndSystem(SavedNumbering read, qint64 currentId) {
    if (!read.rows) {
        reloadChosenSystem();
        return;
    }
    // showRows marks no row and closes 确定 and 删除, so the marking below has to come after it.
    showRows(std::move(*read.rows));
    followFormulaRow();
    // A numbering renumbers the stored profit formula too, and a write that
    // met another workstation's change may have met it in the header: the
    // system as read with the rows, on every page.
    if (!takeWrittenSystem(read.system))
        return;
    // The wanted row is found by its ID, since its place may have changed. This marks it and opens
    // the buttons but does not fill the editor; a caller that wants that calls MSFlexGrid2_Click
    // afterwards.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].row.id == currentId) {
            MSFlexGrid2->setRow(int(i) + 1);
            MSFlexGrid2->setCol(0);
            MSFlexGrid2->setColSel(rowCols - 1);
            if (!MSFlexGrid2->RowIsVisible(int(i) + 1))
                MSFlexGrid2->setTopRow(int(i) + 1);
            Command10->setEnabled(true);
            Command8->setEnabled(true);
        }
    }
}

// `saved` must stay a reference: Command28_Click passes it in the same call whose other argument
// fills it, and C++ does not fix which argument is evaluated first.
void Frm预算计划体系设置::afterNumbering(const db::WriteResult &r, SavedNumbering &saved, qint64 currentId) {
    if (tellRowResult(r))
        takeRowsAndSystem(std::move(saved), currentId);
}

void Frm预算计划体系设置::Command28_Click() {
    const SystemImage *system = chosenSystem();
    if (CurrentSystemID == 0 || !system || rows_.empty() || !rowsImage_)
        return;
    const int r = MSFlexGrid2->Row();
    // Kept as an ID because saving rebuilds the list.
    const qint64 current = r >= 1 && r < MSFlexGrid2->Rows() ? rows_[std::size_t(r) - 1].row.id : 0;
    try {
        SavedNumbering saved;
        afterNumbering(saveOrder(db::Db::shared(), *system, *rowsImage_, listOrder(), core::actingUser(), &saved), saved,
                       current);
        // Fills the editor again from the row marked by its ID. If the save met another change,
        // the reload marked no row and the click does nothing.
        if (current && MSFlexGrid2->Rows() > 1)
            MSFlexGrid2_Click();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

void Frm预算计划体系设置::Command8_Click() {
    // Deletes the grid's marked row, the one the question names, whatever the editor holds. A row
    // without an image has not been read from the database and cannot be deleted here.
    const int r = MSFlexGrid2->Row();
    const SystemImage *system = chosenSystem();
    if (rows_.empty() || !system || !rowsImage_ || r < 1 || r >= MSFlexGrid2->Rows() ||
        !rows_[std::size_t(r) - 1].row.image)
        return;
    if (ask(QStringLiteral("确认要删除第%1行预算科目?").arg(r), dlg::vbYesNo) != dlg::vbYes)
        return;
    const RowImage asRead = *rows_[std::size_t(r) - 1].row.image;
    std::vector<OrderEntry> order = listOrder();
    // The order sent holds the rows that remain, with their old numbers: deleting the second of
    // rows 7, 8, 9 leaves {7,1}, {9,3}.
    order.erase(order.begin() + (r - 1));
    try {
        SavedNumbering saved;
        if (!tellRowResult(deleteRow(db::Db::shared(), *system, *rowsImage_, asRead, order, core::actingUser(), &saved)))
            return;
        takeRowsAndSystem(std::move(saved), 0);
        clearRowEditor();
        clearFormulaPage();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// ----------------------------------------------------------- relation displays

// Columns 1 and 2 back to the list's colour, the current row marked, and
// the named rows coloured from column 1 to `namedLastCol`.
void Frm预算计划体系设置::paintRelations(const std::vector<int> &named, OleColorValue namedColour, int namedLastCol) {
    // The order of painting matters: first the old marks are wiped, then the named rows are
    // coloured, and the current row comes last, so that it keeps its own colour when it names
    // itself. Numbers outside the list are passed over.
    const int last = MSFlexGrid2->Rows() - 1;
    const int c = MSFlexGrid2->Row();
    if (last < 1 || c < 1)
        return;
    MSFlexGrid2->setRedraw(false);
    kit::paintRange(MSFlexGrid2, 1, rowSubject, last, rowName, MSFlexGrid2->BackColor(), MSFlexGrid2->ForeColor());
    for (int n : named)
        if (n >= 1 && n <= last)
            kit::paintRange(MSFlexGrid2, n, rowSubject, n, namedLastCol, namedColour, MSFlexGrid2->ForeColor());
    kit::paintRange(MSFlexGrid2, c, rowSubject, c, rowName, kCurrentColour, MSFlexGrid2->ForeColor());
    MSFlexGrid2->setRedraw(true);
}

void Frm预算计划体系设置::Command11_Click() {
    const int c = MSFlexGrid2->Row();
    if (c < 1 || c >= MSFlexGrid2->Rows())
        return;
    // Rows named by the formula are coloured in the code column alone, while an extraction colours
    // code and name.
    paintRelations(script::referencedRows(MSFlexGrid2->TextMatrix(c, rowFormula)), kNamedColour, rowSubject);
}

void Frm预算计划体系设置::Command44_Click() {
    const int c = MSFlexGrid2->Row();
    if (c < 1 || c >= MSFlexGrid2->Rows())
        return;
    const int n = script::extractionRow(MSFlexGrid2->TextMatrix(c, rowExtraction));
    // Without a valid number the empty list still goes through the painting, which removes the
    // marks of an earlier display.
    paintRelations(n > 0 ? std::vector<int>{n} : std::vector<int>{}, kNamedColour, rowName);
}

// Run by its button and by CheckInput_KeMu when code or name is blank. If nothing is picked, both
// boxes stay as they are; a pick changes the boxes but stores nothing.
void Frm预算计划体系设置::Command41_Click() {
    // The subject picked is handed back into the code and name boxes.
    if (const auto subject = frm会计科目浏览::pick(this, QStringLiteral("预算体系"))) {
        Text3[0]->setText(subject->code);
        Text3[1]->setText(subject->name);
    }
}
