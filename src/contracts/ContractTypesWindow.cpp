/*
 * Edits contract types and the ordered department-and-post steps of each type's countersign path.
 * Records travel from the database into types_ and steps_, from there into the two grids, and on
 * selection into editedType_ or editedStep_, whose image goes along with the next update for
 * comparison with what is stored. Selecting a type loads its path, and a successful step write
 * hands back the new path to be painted. The captions of Command2 and Command6 hold the entry
 * state, so setting a caption also decides between insert and update. A write refused as a
 * conflict leads to showTypesAsStored or showPathAsStored, which read again and reselect by ID.
 */
#include "contracts/ContractTypesWindow.h"

#include "core/ActingUser.h"

#include "contracts/ContractsWindows.h"
#include "core/ErrorMessages.h"
#include "core/SubjectPickerWindow.h"
#include "core/FixedFrame.h"
#include "core/FormKit.h"
#include "core/WindowHelpers.h"
#include "masterdata/DepartmentTree.h"
#include "platform/db/DbError.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/dialogs/Dialogs.h"

namespace ct = contracts::types;
namespace cc = contracts::circulation;

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

// These captions double as state: enteringType() and enteringStep() compare the button text with
// kCancelNew and kCancel. Set the buttons from these constants, or the window takes an entry in
// progress for an edit.
const QString kNew = u("新增");
const QString kCancelNew = u("取消新增");
const QString kCancel = u("取消");

// Cuts the code from a "code name" text at the first space: "0102 Sales" gives "0102". Text
// without a space comes back whole, and empty text stays empty.
QString codeOf(const QString &cell) { return cell.section(QLatin1Char(' '), 0, 0); }

// A Qt widget hands its font down to its children, so the caption's size and weight would also
// reach the controls inside. Those controls are therefore passed through plainFont after they are
// made.
QGroupBox *frame(QWidget *parent, const QString &caption, double points, bool bold) {
    auto *f = new QGroupBox(caption, parent);
    QFont font(u("宋体"));
    font.setPointSizeF(points);
    font.setBold(bold);
    f->setFont(font);
    f->setStyleSheet(QStringLiteral("QGroupBox { color: #ff8000; }"));
    return f;
}

// Controls inside an orange frame keep the window's normal look.
void plainFont(QWidget *w, const QWidget *window) {
    w->setFont(window->font());
    w->setStyleSheet(QStringLiteral("color: black;"));
}

}  // namespace

frm合同类型设置::frm合同类型设置() {
    setCaption(u("合同类型设置"));
    core::UseFixedDialogFrame(this, 12915, 8445);

    MSFlexGrid1 = new FlexGrid(this);
    // The eighth column has no heading and carries the record's ID, which rowId() reads back. A
    // new visible column must go before it, and the width setting in Form_Load must move along.
    MSFlexGrid1->setCols(8);
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setFixedRows(1);
    MSFlexGrid1->setFixedCols(1);
    MSFlexGrid1->setFormatString(u("^序|<合同类型编号|<合同类型 |<合同类别 |<字 |<对应科目                      |单级|"));
    MSFlexGrid1->setSelectionMode(flexSelectionByRow);
    placeTw(MSFlexGrid1, 120, 120, 6300, 4100);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });

    Frame1 = frame(this, u("合同类型设置"), 10.5, true);
    placeTw(Frame1, 120, 4300, 6300, 3000);
    // The box starts 1150 to the right of its label: a left of 150 puts it at 1300, in line with
    // Combo1 placed directly below.
    const auto field = [this](const char *label, int left, int top, int width) {
        QLabel *l = kit::label(Frame1, u(label), left, top + 30, 1100, 300);
        plainFont(l, this);
        QLineEdit *box = kit::textBox(Frame1, left + 1150, top, width, 300);
        plainFont(box, this);
        return box;
    };
    Text1 = field("合同类型编号", 150, 350, 1800);
    Text2 = field("合同类型", 3150, 350, 1850);
    kit::limitToColumn(Text1, u("合同类型"), u("合同类型编号"), u("合同类型编号"));
    kit::limitToColumn(Text2, u("合同类型"), u("合同类型"), u("合同类型"));
    plainFont(kit::label(Frame1, u("合同类别"), 150, 830, 1100, 300), this);
    Combo1 = new ComboBox(Frame1);
    Combo1->setStyle(vbComboDropdownList);
    Combo1->AddItem(u("收款合同"));
    Combo1->AddItem(u("付款合同"));
    placeTw(Combo1, 1300, 800, 1800, 300);
    plainFont(Combo1, this);
    Text4 = field("合同编号字", 3150, 800, 1850);
    kit::limitToColumn(Text4, u("合同类型"), u("字"), u("合同编号字"));
    Text3 = field("对应科目", 150, 1250, 4300);
    // The text comes from the record or from the picker behind Command5, both in the form "code
    // name". Command1_Click relies on that form when it cuts the code out with codeOf().
    Text3->setReadOnly(true);
    Command5 = kit::button(Frame1, u("…"), 5650, 1250, 400, 300);
    Check1 = new CheckBox(u("合同会签采用单级会签方式"), Frame1);
    placeTw(Check1, 150, 1750, 4000, 300);
    plainFont(Check1, this);
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });

    Command2 = kit::button(this, kNew, 1200, 7450, 1300, 400);
    Command1 = kit::button(this, u("确定"), 2650, 7450, 1300, 400);
    Command3 = kit::button(this, u("删除"), 4100, 7450, 1300, 400);
    Command4 = kit::button(this, u("关闭"), 11450, 7450, 1300, 400);
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });

    Frame2 = frame(this, u("合同流转路径设置"), 15, false);
    placeTw(Frame2, 6550, 120, 6200, 7180);
    plainFont(kit::label(Frame2, u("部门"), 150, 630, 500, 300), this);
    Text13 = kit::textBox(Frame2, 700, 600, 4600, 300);
    Text13->setReadOnly(true);
    plainFont(Text13, this);
    // Qt emits textChanged for changes made by code as well as by typing, so filling or clearing
    // the department also reloads the posts in Combo5.
    connect(Text13, &QLineEdit::textChanged, this, [this] { Text13_Change(); });
    Command10 = kit::button(Frame2, u("▼"), 5300, 600, 350, 300);
    connect(Command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    plainFont(kit::label(Frame2, u("岗位"), 150, 1080, 500, 300), this);
    Combo5 = new ComboBox(Frame2);
    placeTw(Combo5, 700, 1050, 4950, 300);
    plainFont(Combo5, this);
    plainFont(kit::label(Frame2, u("环节序号"), 150, 1530, 900, 300), this);
    Text14 = kit::textBox(Frame2, 1050, 1500, 800, 300);
    // The number is for display: Command9_Click does not send it. A step's place is changed
    // through Command32_Click.
    Text14->setEnabled(false);
    plainFont(Text14, this);
    Check2 = new CheckBox(u("具有决策权"), Frame2);
    placeTw(Check2, 2200, 1500, 1600, 300);
    plainFont(Check2, this);

    MSFlexGrid2 = new FlexGrid(Frame2);
    MSFlexGrid2->setCols(6);
    MSFlexGrid2->setRows(1);
    MSFlexGrid2->setFixedRows(1);
    MSFlexGrid2->setFixedCols(1);
    MSFlexGrid2->setFormatString(u("^序|<部门              |<岗位                      |<决策权|环节|"));
    MSFlexGrid2->setSelectionMode(flexSelectionByRow);
    placeTw(MSFlexGrid2, 150, 1950, 5350, 4450);
    plainFont(MSFlexGrid2, this);
    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { MSFlexGrid2_Click(); });
    // The array index is the direction: Command32_Click turns 0 into a move of -1 and 1 into +1.
    Command32[0] = kit::button(Frame2, u("↑"), 5600, 3300, 450, 450);
    Command32[1] = kit::button(Frame2, u("↓"), 5600, 3900, 450, 450);
    for (int i = 0; i < 2; ++i)
        connect(Command32[i], &QPushButton::clicked, this, [this, i] { Command32_Click(i); });
    Command6 = kit::button(Frame2, kNew, 1200, 6550, 1200, 400);
    Command9 = kit::button(Frame2, u("保存"), 2550, 6550, 1200, 400);
    Command8 = kit::button(Frame2, u("删除"), 3900, 6550, 1200, 400);
    for (QPushButton *b : {Command6, Command9, Command8, Command10, Command32[0], Command32[1]})
        plainFont(b, this);
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });

    // The tree lies over the path grid like an opened drop-down list, so it starts hidden.
    // Command10_Click shows it and TreeView1_DblClick puts it away.
    TreeView1 = new TreeView(Frame2);
    placeTw(TreeView1, 700, 900, 4950, 4500);
    plainFont(TreeView1, this);
    TreeView1->hide();
    connect(TreeView1, &ItemTreeWidget::DblClick, this, [this] { TreeView1_DblClick(); });

    StatusBar1 = new StatusBar(this);
    StatusBar1->AddPanel(QString(), sbrDate, 1200);
    StatusBar1->AddPanel(QString(), sbrTime, 800);
    // The bindings take the control pointers, so this has to follow the creation of the boxes.
    declareTypeBoxes();
}

// The types are listed first, which also selects one and loads its path. If the department tree
// cannot be read, the error is told and the window still opens.
void frm合同类型设置::Form_Load() {
    setFixedSize(designSize());
    CenterInMdi(this);
    FillTypeGrid();
    try {
        masterdata::FillDepartmentTree(TreeView1, masterdata::DepartmentOrder::DisplayPosition);
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
    }
    // The ID columns get zero width but stay readable through TextMatrix. The calls to
    // WidenGridColumnsToText leave these columns out of their lists for the same reason.
    MSFlexGrid1->setColWidth(7, 0);
    MSFlexGrid2->setColWidth(5, 0);
}

bool frm合同类型设置::enteringType() const { return Command2->text() == kCancelNew; }
bool frm合同类型设置::enteringStep() const { return Command6->text() == kCancel; }

// Reads the ID from the last column, whichever grid is given. The heading row, a row outside the
// grid and a cell that is not a number all give 0, which byId() and selectStep() treat as no
// record. With 4 rows in the grid, rows 1 to 3 can give an ID and row 4 gives 0.
qint64 frm合同类型设置::rowId(FlexGrid *g, int row) const {
    bool ok = false;
    const qint64 id = row >= 1 && row < g->Rows() ? g->TextMatrix(row, g->Cols() - 1).toLongLong(&ok) : 0;
    return ok ? id : 0;
}

// Ties each input of the left panel to a member of TypeRow, so that editedType_ can fill the whole
// panel from one record. The subject is joined as "code name"; the trim turns the lone space of a
// type without a subject into an empty box.
void frm合同类型设置::declareTypeBoxes() {
    editedType_.text(Text1, &ct::TypeRow::code);
    editedType_.text(Text2, &ct::TypeRow::name);
    editedType_.choice(Combo1, &ct::TypeRow::category);
    editedType_.text(Text4, &ct::TypeRow::prefix);
    editedType_.text(Text3, [](const ct::TypeRow &t) { return (t.subject + QLatin1Char(' ') + t.subjectName).trimmed(); });
    editedType_.check(Check1, &ct::TypeRow::single);
}

// A new type starts from empty: never with the 字 or the single-level choice
// of the type shown before.
void frm合同类型设置::ClearTypeFields() { editedType_.showNone(); }

// The row must already exist, so callers raise the row count first. The cells follow the order of
// the headings, with the ID last where rowId() expects it.
void frm合同类型设置::writeTypeRow(int row, const ct::TypeRow &t) {
    const QStringList cells{QString::number(row), t.code, t.name, t.category, t.prefix,
                            t.subject + QLatin1Char(' ') + t.subjectName, t.single ? u("是") : u("否"),
                            QString::number(t.id)};
    for (int c = 0; c < cells.size(); ++c)
        MSFlexGrid1->setTextMatrix(row, c, cells[c]);
    WidenGridColumnsToText(MSFlexGrid1, {0, 1, 2, 3, 4, 5, 6});
}

namespace {

// The row of that ID, as read (nullptr for none).
template <class Row>
const Row *byId(const std::vector<Row> &rows, qint64 id) {
    // ID 0 is skipped because rowId() uses it for no row. The pointer returned aims into the
    // vector and is good only until types_ or steps_ is filled again or grows.
    for (const Row &r : rows)
        if (id != 0 && r.id == id)
            return &r;
    return nullptr;
}

}  // namespace

// The lookup goes by the ID in the grid, not by the row's position.
const ct::TypeRow *frm合同类型设置::typeAt(int row) const { return byId(types_, rowId(MSFlexGrid1, row)); }

// This is the type the panel was filled from, which can differ from the grid's current row. Step
// writes use it, since the path shown belongs to this type.
const ct::TypeRow *frm合同类型设置::shownType() const {
    return editedType_.holds() ? &editedType_.row() : nullptr;
}

const ct::TypeStep *frm合同类型设置::stepAt(int row) const { return byId(steps_, rowId(MSFlexGrid2, row)); }

// True tells the caller to go on. After a conflict types_ has been read again by the time this
// returns, so pointers obtained from typeAt() before the call must not be used any more.
bool frm合同类型设置::tellTypeWrite(const db::WriteResult &r, const QString &what) {
    if (kit::tellResult(r, what, dlg::vbInformation, core::programName()))
        return true;
    if (kit::isConflict(r))
        showTypesAsStored();
    return false;
}

// As with types, a conflict refills steps_ before this returns, which ends the life of pointers
// from stepAt().
bool frm合同类型设置::tellStepWrite(const db::WriteResult &r) {
    if (kit::tellResult(r, u("会签环节"), dlg::vbInformation, core::programName()))
        return true;
    if (kit::isConflict(r))
        showPathAsStored();
    return false;
}

// Used on loading and after a delete: the last type in the list ends up selected. An empty list
// leads straight into entering a new type.
void frm合同类型设置::FillTypeGrid() {
    paintTypeGrid();
    if (types_.empty()) {
        // Command2_Click is a toggle, so the caption is put back to kNew first. With kCancelNew
        // still on the button the call would cancel the entry instead of starting it.
        Command2->setText(kNew);
        Command2_Click();
        return;
    }
    MSFlexGrid1->setRow(MSFlexGrid1->Rows() - 1);
    MSFlexGrid1_Click();
}

void frm合同类型设置::showTypesAsStored() {
    paintTypeGrid();
    const int listed = editedType_.indexIn(types_);
    editedType_.showStoredFrom(types_);
    if (listed < 0) {
        // The type is gone: nothing of it stays to be written.
        MSFlexGrid2->setRows(1);
        steps_.clear();
        path_.reset();
        clearStepPanel();
        // Without a type there is nothing for steps to belong to, so the path side is locked.
        // MSFlexGrid1_Click unlocks it when a listed type is selected.
        Frame2->setEnabled(false);
        return;
    }
    // Index 0 of types_ is grid row 1, because row 0 is the heading. MSFlexGrid1_Click is not
    // called here, as it would fill the panel from the record again, over what the user has typed.
    MSFlexGrid1->setRow(listed + 1);
    MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1);
    showPathAsStored();
}

// types_ is emptied before the read, so a failed read leaves the grid with its heading alone
// instead of rows from an earlier read. Grid row i + 1 shows types_[i], an order Command1_Click
// relies on when it replaces a row.
void frm合同类型设置::paintTypeGrid() {
    types_.clear();
    try {
        types_ = ct::listTypes(db::Db::shared());
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
    }
    const std::vector<ct::TypeRow> &types = types_;
    MSFlexGrid1->setRows(1 + int(types.size()));
    for (int i = 0; i < int(types.size()); ++i)
        writeTypeRow(i + 1, types[size_t(i)]);
}

// Runs on a user's click and is also called by code after it moves the current row. The panel has
// to be filled before FillTypePathGrid(), which takes the type's code from Text1.
void frm合同类型设置::MSFlexGrid1_Click() {
    const ct::TypeRow *listed = typeAt(MSFlexGrid1->Row());
    if (!listed) {
        ClearTypeFields();
        return;
    }
    editedType_.show(*listed);
    MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1);
    // The code can be typed only while a new type is entered; Command2_Click opens the box for
    // that.
    Text1->setEnabled(false);
    if (Text2->isVisible())
        Text2->setFocus();
    Command2->setText(kNew);
    FillTypePathGrid();
    Frame2->setEnabled(true);
}

// Switches between starting and cancelling a new type. Starting opens the code box and locks the
// path side, since the type is not stored yet. Cancelling refills the panel from the grid's
// current row, which the entry did not move.
void frm合同类型设置::Command2_Click() {
    ClearTypeFields();
    if (!enteringType()) {
        Text1->setEnabled(true);
        Text1->setFocus();
        Frame2->setEnabled(false);
        Command2->setText(kCancelNew);
        return;
    }
    MSFlexGrid1_Click();
    // MSFlexGrid1_Click returns early when the row has no record, for instance in an empty list,
    // so the caption is set here too.
    Command2->setText(kNew);
}

// Checks the boxes, inserts or updates the type, then corrects the one grid row from the record
// the write returned, without reading the list again.
void frm合同类型设置::Command1_Click() {
    const struct {
        QWidget *box;
        QString text, message;
    } required[] = {{Text1, Text1->text().trimmed(), u("合同类型编号不能为空！")},
                    {Text2, Text2->text().trimmed(), u("合同类型不能为空！")},
                    {Combo1, Combo1->Text().trimmed(), u("合同类别不能为空！")}};
    // The boxes are checked in the order listed, and the first empty one gets the message and the
    // focus. Text of spaces counts as empty because it was trimmed.
    for (const auto &r : required)
        if (r.text.isEmpty()) {
            core::showProgramNamed(r.message);
            r.box->setFocus();
            return;
        }
    // The subject is optional, but leaving it out takes an explicit Yes. The question comes up
    // only for an empty box, as the second operand is not evaluated otherwise.
    if (Text3->text().trimmed().isEmpty() &&
        dlg::MsgBox(u("你未设置对应科目，确认不设置对应科目？"), dlg::vbYesNo) != dlg::vbYes) {
        Text3->setFocus();
        return;
    }
    // The values go in by position, with the subject from Text3 before the 字 from Text4. Of "6601
    // Travel" only "6601" is passed on.
    const ct::TypeEdit e{Text1->text().trimmed(), Text2->text().trimmed(), Combo1->Text().trimmed(),
                         codeOf(Text3->text().trimmed()), Text4->text().trimmed(), Check1->Value() == 1};
    try {
        const db::Db db = db::Db::shared();
        // The mode is read once and kept, because the caption it comes from is changed further
        // down.
        const bool adding = enteringType();
        // A change goes to the type the panel was filled from, as read then.
        if (!adding && !editedType_.holds())
            return;
        // The row as the write left it, with the subject's name, read inside
        // the write: the image of the next one.
        ct::TypeRow saved;
        const db::WriteResult r = adding ? ct::insertType(db, core::actingUser(), e, &saved)
                                         : ct::updateType(db, core::actingUser(), editedType_.image(), e, &saved);
        if (!tellTypeWrite(r, u("合同类型“") + e.code + u("”")))
            return;
        if (saved.image) {
            // Keeps types_ and the grid in step. With 3 types the grid has 4 rows: a new type
            // becomes row 4 and types_[3], while a change to types_[1] rewrites row 2. A changed
            // type no longer found in the list is appended like a new one.
            const int listed = adding ? -1 : editedType_.indexIn(types_);
            const int row = listed >= 0 ? listed + 1 : MSFlexGrid1->Rows();
            if (listed < 0) {
                MSFlexGrid1->setRows(row + 1);
                types_.push_back(saved);
            } else {
                types_[size_t(listed)] = saved;
            }
            writeTypeRow(row, saved);
            MSFlexGrid1->setRow(row);
            editedType_.showSaved(saved);
        }
        if (adding) {
            Text1->setEnabled(false);
            Text2->setFocus();
            Command2->setText(kNew);
        } else {
            FillTypePathGrid();
        }
    } catch (const db::DbError &err) {
        core::showProgramNamedDescription(err);
    }
}

// Deletes the type in the grid's current row, passing its image as read. The type pointer aims
// into types_, so it is not used after the write. On success the list is read again and its last
// type is selected.
void frm合同类型设置::Command3_Click() {
    const ct::TypeRow *type = typeAt(MSFlexGrid1->Row());
    if (!type)
        return;
    if (dlg::MsgBox(u("确定要删除吗？"), dlg::vbYesNo | dlg::vbExclamation) != dlg::vbYes)
        return;
    try {
        if (!tellTypeWrite(ct::deleteType(db::Db::shared(), core::actingUser(), *type->image), u("合同类型")))
            return;  // a conflict has read the list again
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
        return;
    }
    FillTypeGrid();
}

void frm合同类型设置::Command4_Click() { Unload(); }

// The finance subject picker hands the chosen subject back into the box.
void frm合同类型设置::Command5_Click() {
    // If the picker returns nothing, the box keeps its text. A chosen subject is joined with one
    // space, the same form declareTypeBoxes() builds.
    if (const auto subject = frm会计科目浏览::pick(this, u("合同类型设置")))
        Text3->setText(subject->code + QLatin1Char(' ') + subject->name);
}

void frm合同类型设置::Command10_Click() {
    TreeView1->setVisible(!TreeView1->isVisible());
    // The tree and the path grid share a parent and overlap, so the tree has to be brought to the
    // front to be usable.
    TreeView1->raise();
}

void frm合同类型设置::TreeView1_DblClick() {
    if (Node *n = TreeView1->SelectedItem()) {
        // Setting the text loads the department's posts through Text13_Change, which expects the
        // node's text to begin with the code followed by a space. Without a selected node the tree
        // stays open.
        Text13->setText(n->Text());
        TreeView1->hide();
    }
}

// The posts belong to one department, so the old ones go before the new ones are read. An empty
// department stops there, leaving no post to choose.
void frm合同类型设置::Text13_Change() {
    Combo5->Clear();
    Combo5->setText(QString());
    const QString dept = codeOf(Text13->text().trimmed());
    if (dept.isEmpty())
        return;
    try {
        for (const cc::PostChoice &p : cc::departmentPosts(db::Db::shared(), dept))
            Combo5->AddItem(p.text);
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
    }
}

// Reads the path by the code in Text1. After an error the empty path is shown all the same, so the
// steps of the type shown before do not stay in the grid.
void frm合同类型设置::FillTypePathGrid() {
    const QString code = Text1->text().trimmed();
    if (code.isEmpty())
        return;
    ct::TypePath path;
    try {
        path = ct::typePath(db::Db::shared(), code);
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
    }
    showTypePath(std::move(path));
}

// Replaces steps_ and path_ together, since deletes and moves send an image of both the step and
// the path. Pointers from stepAt() end here. The last step gets selected, so a caller wanting
// another one calls selectStep() afterwards; an empty path opens the entry of a first step.
void frm合同类型设置::showTypePath(ct::TypePath path) {
    steps_ = std::move(path.steps);
    path_ = std::move(path.image);
    const std::vector<ct::TypeStep> &steps = steps_;
    FlexGrid::RedrawOff quiet(MSFlexGrid2);
    MSFlexGrid2->setRows(1 + int(steps.size()));
    for (int i = 0; i < int(steps.size()); ++i) {
        const ct::TypeStep &st = steps[size_t(i)];
        // The first cell counts the rows, while the fifth shows the order stored with the step.
        const QStringList cells{QString::number(i + 1), st.departmentText, st.postText,
                                st.decisionRight ? u("有") : u("无"), QString::number(st.order), QString::number(st.id)};
        for (int c = 0; c < cells.size(); ++c)
            MSFlexGrid2->setTextMatrix(i + 1, c, cells[c]);
    }
    WidenGridColumnsToText(MSFlexGrid2, {0, 1, 2, 3, 4});
    if (steps.empty()) {
        Command6->setText(kNew);
        Command6_Click();
        return;
    }
    MSFlexGrid2->setRow(MSFlexGrid2->Rows() - 1);
    MSFlexGrid2_Click();
}

// Text13 has to be set before Combo5: changing the department empties and refills the posts, which
// would wipe a post set earlier.
void frm合同类型设置::showStepFields(int row) {
    if (const ct::TypeStep *listed = stepAt(row))
        editedStep_.fill(*listed);
    Text13->setText(MSFlexGrid2->TextMatrix(row, 1));
    Combo5->setText(MSFlexGrid2->TextMatrix(row, 2));
    Combo5->setListIndex(Combo5->findText(MSFlexGrid2->TextMatrix(row, 2)));
    // The decision right is read back from the grid's word, so this must match the word
    // showTypePath() writes.
    Check2->setValue(MSFlexGrid2->TextMatrix(row, 3) == u("有") ? 1 : 0);
    Text14->setText(MSFlexGrid2->TextMatrix(row, 4));
    MSFlexGrid2->setRow(row);
    MSFlexGrid2->setColSel(MSFlexGrid2->Cols() - 1);
}

// Clearing Text13 first matters even when the next step has the same department: Qt reports only
// real changes of text, and the clearing makes the posts load again. Choosing a listed step also
// ends an entry in progress.
void frm合同类型设置::MSFlexGrid2_Click() {
    editedStep_.clear();
    Text13->clear();
    Text14->clear();
    Check2->setValue(0);
    if (MSFlexGrid2->Rows() < 2 || MSFlexGrid2->Row() < 1)
        return;
    showStepFields(MSFlexGrid2->Row());
    Command6->setText(kNew);
}

// Switches between starting and cancelling a new step. A new step is numbered after the last one:
// 3 steps propose 4, and an empty path proposes 1.
void frm合同类型设置::Command6_Click() {
    editedStep_.clear();
    Text13->clear();
    Text14->setText(QStringLiteral("1"));
    Check2->setValue(0);
    const int steps = MSFlexGrid2->Rows() - 1;
    if (!enteringStep()) {
        Command6->setText(kCancel);
        if (steps > 0)
            Text14->setText(QString::number(steps + 1));
        return;
    }
    // With no steps there is nothing to go back to, so cancelling leaves the panel cleared and the
    // entry open.
    if (steps == 0)
        return;
    // The count of steps is also the number of the last row, as row 0 is the heading.
    showStepFields(steps);
    Command6->setText(kNew);
}

// Adds or changes one step of the type shown. Department and post are required, and only their
// codes are passed on, cut from the texts in the boxes.
void frm合同类型设置::Command9_Click() {
    if (Text13->text().trimmed().isEmpty()) {
        core::showProgramNamed(u("请选择部门！"));
        return;
    }
    if (Combo5->Text().isEmpty()) {
        core::showProgramNamed(u("请选择岗位！"));
        return;
    }
    const cc::Step step{codeOf(Text13->text().trimmed()), codeOf(Combo5->Text()), Check2->Value() == 1};
    try {
        const db::Db db = db::Db::shared();
        const ct::TypeRow *type = shownType();
        // A change goes to the step the panel was filled from, as read then.
        if (!type || (!enteringStep() && !editedStep_.holds()))
            return;
        // Copied before the write, because showTypePath() selects the last step and so replaces
        // what editedStep_ holds.
        const qint64 shownId = enteringStep() ? 0 : editedStep_.row().id;
        ct::TypePath saved;
        const db::WriteResult r =
            enteringStep() ? ct::addTypeStep(db, core::actingUser(), *type->image, step, &saved)
                           : ct::updateTypeStep(db, core::actingUser(), *type->image, editedStep_.image(), step, &saved);
        if (!tellStepWrite(r)) {
            // A type changed or deleted meanwhile is read again with the list.
            if (kit::isConflict(r) && enteringStep())
                showTypesAsStored();
            return;
        }
        // The ID has to be settled before the caption changes, since enteringStep() reads that
        // caption. A new step's ID comes back as the value of the write.
        const qint64 id = enteringStep() ? r.value.toLongLong() : shownId;
        Command6->setText(kNew);
        showTypePath(std::move(saved));
        selectStep(id);
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
    }
}

// Deletes the step in the grid's current row. The path's image has to be present as well as the
// step's, so nothing happens while path_ is empty. After a database error the path is read again.
void frm合同类型设置::Command8_Click() {
    const ct::TypeStep *step = stepAt(MSFlexGrid2->Row());
    const ct::TypeRow *type = shownType();
    if (!step || !type || !path_)
        return;
    try {
        ct::TypePath saved;
        if (!tellStepWrite(
                ct::deleteTypeStep(db::Db::shared(), core::actingUser(), *type->image, *path_, *step->image, &saved)))
            return;
        showTypePath(std::move(saved));
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
        FillTypePathGrid();
    }
}

void frm合同类型设置::Command32_Click(int index) {
    const ct::TypeStep *step = stepAt(MSFlexGrid2->Row());
    const ct::TypeRow *type = shownType();
    if (!step || !type || !path_)
        return;
    // Copied because step aims into steps_, which showTypePath() replaces.
    const qint64 id = step->id;
    try {
        ct::TypePath saved;
        if (!tellStepWrite(ct::moveTypeStep(db::Db::shared(), core::actingUser(), *type->image, *path_, *step->image,
                                            index == 0 ? -1 : +1, &saved)))
            return;
        showTypePath(std::move(saved));
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
        FillTypePathGrid();
    }
    // Selection follows the step by its ID: one moved up from row 3 is selected again in row 2.
    // This also runs after a database error, once the path has been read again.
    selectStep(id);
}

// The search starts at row 1 to pass over the heading. ID 0 finds nothing, as rowId() gives 0 for
// rows without a readable ID.
bool frm合同类型设置::selectStep(qint64 id) {
    for (int row = 1; id != 0 && row < MSFlexGrid2->Rows(); ++row)
        if (rowId(MSFlexGrid2, row) == id) {
            MSFlexGrid2->setRow(row);
            MSFlexGrid2_Click();
            return true;
        }
    return false;
}

void frm合同类型设置::clearStepPanel() {
    editedStep_.clear();
    // Clearing a filled department also empties Combo5 through Text13_Change.
    Text13->clear();
    Text14->clear();
    Check2->setValue(0);
}

void frm合同类型设置::showPathAsStored() {
    // Taken before the path is read again, because that fills the panel from another step.
    const qint64 shown = editedStep_.holds() ? editedStep_.row().id : 0;
    if (enteringStep()) {
        // A step being entered stays as typed, numbered after the path as
        // stored now.
        const QString department = Text13->text(), post = Combo5->Text();
        const int right = Check2->Value();
        FillTypePathGrid();
        // Reading a path with steps selects the last one and so ends the entry; it is started
        // again here to get the new number. An empty path has already opened the entry by itself.
        if (!enteringStep()) {
            Command6->setText(kNew);
            Command6_Click();
        }
        // The department goes in first so that its posts are loaded before the typed post is
        // looked up among them.
        Text13->setText(department);
        Combo5->setListIndex(Combo5->findText(post));
        Check2->setValue(right);
        return;
    }
    FillTypePathGrid();
    if (selectStep(shown))
        return;
    // The step shown is gone: the panel shows none, not the last one.
    clearStepPanel();
    Command6->setText(kNew);
}
