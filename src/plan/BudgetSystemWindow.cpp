/*
 * Builds the five-page budget system window and runs its first page, which holds the list of
 * systems, the header editor and the copy panel. CurrentSystemID, where 0 means none, names the
 * chosen system, and listed_ keeps the last summary read for each listed id. A click in the list
 * goes through chooseSystem, which fills the boxes and the other pages. A change or deletion sends
 * the stored image from listed_ with it; after a change the summary it hands back is shown, and
 * after a conflict everything is read again. The constructor must have built the widgets before
 * Form_Load fills them.
 */
#include "plan/BudgetSystemWindow.h"

#include "core/ActingUser.h"
#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/UserStatusBar.h"
#include "core/WindowHelpers.h"
#include "masterdata/DepartmentTree.h"
#include "plan/BudgetSystemLayout.h"
#include "plan/cmdlYSTX.h"
#include "platform/db/DbError.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

#include <set>

using namespace plan::budgetsystem;
using namespace plan::layout;

namespace {

const QString kTitle = QStringLiteral("系统提示");
// These two captions also serve as state: Command3_Click adds a system only while Command1 shows
// kCancelAdd, so both must stay distinct.
const QString kAdd = QStringLiteral("新增");
const QString kCancelAdd = QStringLiteral("取消新增");
// Ten titled columns and four untitled ones make fourteen, one for each cell that paintSystemRow
// writes. Form_Load sets the untitled ones to width 0.
const QString kSystemListFormat = QStringLiteral(
    "<序  |<体系编号      |<体系名称                |<预算计划字|<部门类别        |<预算类别    |预算控制    |<启用日期    "
    "|<终止日期    |<备注                  ||||");

void info(const QString &text, const QString &title = kTitle) { dlg::MsgBox(text, dlg::vbInformation, title); }



// The texts come out in list order, so a position found in the result can be used as a ListIndex.
QStringList entries(const ComboBox *c) {
    QStringList out;
    for (int i = 0; i < c->ListCount(); ++i)
        out << c->List(i);
    return out;
}


}  // namespace

Frm预算计划体系设置::Frm预算计划体系设置() {
    setCaption(QStringLiteral("预算计划体系设置"));
    resize(tw(15360), tw(9900));
    TabStrip1 = new TabStrip(this);
    placeTw(TabStrip1, 60, 60, 15180, 9000);
    for (const char *caption : {"预算体系设置", "预算体系明细科目设置", "编辑公式", "计划审批路径设置", "预算调整审批路径设置"})
        TabStrip1->AddTab(QString::fromUtf8(caption));
    // The array holds the addresses of the members, so the loop sets the members themselves. The
    // pages start hidden until TabStrip1_Click shows one.
    for (PictureBox **p : {&Picture1, &Picture2, &Picture3, &Picture4, &Picture5}) {
        *p = new PictureBox(this);
        placeTw(*p, 120, 480, 15000, 8400);
        (*p)->hide();
    }
    StatusBar1 = core::addUserStatusBar(this);
    StatusBar1->Panels(5)->setText(QStringLiteral("预算体系"));
    // The build calls need the picture boxes as parents, and the connect calls below need the
    // finished widgets as senders, so this order must stay.
    buildPage1();
    buildCopyPanel();
    buildPage2();
    buildPage3();
    buildPage4();
    buildPage5();
    connectPage1();
    connectPage2();
    connectPage3();
    connectPage4();
    connectPage5();
    connect(TabStrip1, &TabStrip::Click, this, [this] { TabStrip1_Click(); });
    connect(Picture1, &PictureBox::Resize, this, [this] { placePage1(); });
    connect(Picture2, &PictureBox::Resize, this, [this] { placePage2(); });
    connect(Picture3, &PictureBox::Resize, this, [this] { placePage3(); });
    connect(Picture4, &PictureBox::Resize, this, [this] { placePage4(); });
    connect(Picture5, &PictureBox::Resize, this, [this] { placePage5(); });
    // The table copies the button pointers as they are now, so it has to come after the build
    // calls. The tab numbers start at 1: Command6 leads on to tab 2 and Command39 back to tab 1.
    const struct { QPushButton *button; int tab; } wizard[] = {
        {Command6, 2}, {Command39, 1}, {Command7, 3}, {Command38, 2}, {Command37, 4}, {Command40, 3},
        {Command23, 5}, {Command24, 4}};
    for (const auto &w : wizard)
        connect(w.button, &QPushButton::clicked, this, [this, tab = w.tab] { selectTab(tab); });
}

void Frm预算计划体系设置::buildPage1() {
    Label2 = kit::label(Picture1, QStringLiteral("预算体系列表"), 120, 90, 2400, 360);
    kit::styleLabel(Label2, RGB(0, 0, 128), 14, true);
    Check1 = new CheckBox(QStringLiteral("显示所有体系"), Picture1);
    placeTw(Check1, 12000, 120, 1800, 300);
    MSFlexGrid1 = new FlexGrid(Picture1);
    placeTw(MSFlexGrid1, 60, 510, 14880, 5000);
    MSFlexGrid1->setFormatString(kSystemListFormat);
    MSFlexGrid1->setCols(sysCols);
    MSFlexGrid1->setSelectionMode(flexSelectionByRow);

    Frame1 = frame(Picture1, QStringLiteral("预算体系信息"), 60, 5640, 14880, 2700);
    // The index is the box's slot in Text1, not its place on the screen. Slots 6 to 9 belong to
    // the copy panel. Each box starts 1140 to the right of its label, so 体系编号 runs from 1380 to
    // 3780.
    const struct { int index; const char *caption; int left, top, width; } boxes[] = {
        {0, "体系编号", 240, 360, 2400}, {1, "体系名称", 4440, 360, 3600}, {2, "启用日期", 4440, 810, 1800},
        {4, "预算计划字", 240, 1260, 2400}, {10, "终止日期", 4440, 1260, 1800}, {3, "备注", 9960, 1260, 4680}};
    for (const auto &b : boxes) {
        kit::label(Frame1, QString::fromUtf8(b.caption), b.left, b.top + 45, 1080, 300);
        Text1[b.index] = kit::textBox(Frame1, b.left + 1140, b.top, b.width, 315);
    }
    // The table holds references to the members, so assigning c.combo below sets Combo1, Combo2
    // and Combo12. The narrower width in the left column makes Combo2 end at 240 + 1260 + 2280 =
    // 3780, flush with the text boxes above and below it.
    const struct { ComboBox *&combo; const char *caption; int left, top; } combos[] = {
        {Combo1, "部门类别", 9960, 360}, {Combo2, "预算类别", 240, 810}, {Combo12, "预算控制类型", 9960, 810}};
    for (const auto &c : combos) {
        kit::label(Frame1, QString::fromUtf8(c.caption), c.left, c.top + 45, 1200, 300);
        c.combo = new ComboBox(Frame1);
        placeTw(c.combo, c.left + 1260, c.top, c.left == 240 ? 2280 : 3420, 315);
    }
    // The choices for type and control are fixed here, while Combo1 gets its list from the
    // database in DataToCombo1.
    Combo2->AddItem(kMainTable);
    Combo2->AddItem(kAnnexTable);
    Combo12->AddItem(QStringLiteral("月度控制"));
    Combo12->AddItem(QStringLiteral("年度控制"));
    const struct { QPushButton *&button; const char *caption; } buttons[] = {
        {Command1, "新增"}, {Command2, "修改"}, {Command3, "确定"}, {Command4, "终止体系"},
        {Command5, "删除体系"}, {Command16, "复制体系"}, {Command6, "下一步"}};
    // A step of 1335 for a width of 1215 leaves a gap of 120, so the second button starts at 1575.
    int left = 240;
    for (const auto &b : buttons) {
        b.button = kit::button(Frame1, QString::fromUtf8(b.caption), left, 1920, 1215, 420);
        left += 1335;
    }
}

void Frm预算计划体系设置::buildCopyPanel() {
    Frame10 = frame(Picture1, QStringLiteral("目标体系"), 60, 4300, 14880, 1320);
    Frame10->setAutoFillBackground(true);  // it lies over the list
    // The copy's number is in slot 7 and its name in slot 6, the reverse of slots 0 and 1 in the
    // editor. copyInput and focusProblem rely on this.
    const struct { int index; const char *caption; int left, top, width; } boxes[] = {
        {7, "体系编号", 240, 330, 2400}, {6, "体系名称", 4440, 330, 3600}, {8, "预算计划字", 240, 780, 2400},
        {9, "启用日期", 4440, 780, 1800}};
    for (const auto &b : boxes) {
        kit::label(Frame10, QString::fromUtf8(b.caption), b.left, b.top + 45, 1080, 300);
        Text1[b.index] = kit::textBox(Frame10, b.left + 1140, b.top, b.width, 315);
    }
    kit::label(Frame10, QStringLiteral("部门类别"), 9960, 375, 1200, 300);
    Combo13 = new ComboBox(Frame10);
    placeTw(Combo13, 11220, 330, 3420, 315);
    Command17 = kit::button(Frame10, QStringLiteral("确定"), 11220, 750, 1215, 420);
    Command18 = kit::button(Frame10, QStringLiteral("取消"), 12555, 750, 1215, 420);
    Frame10->hide();
}

// The handlers take no argument, so Qt drops the checked flag that clicked carries.
void Frm预算计划体系设置::onClick(QPushButton *button, void (Frm预算计划体系设置::*handler)()) {
    connect(button, &QPushButton::clicked, this, handler);
}

void Frm预算计划体系设置::connectPage1() {
    onClick(Command1, &Frm预算计划体系设置::Command1_Click);
    onClick(Command2, &Frm预算计划体系设置::Command2_Click);
    onClick(Command3, &Frm预算计划体系设置::Command3_Click);
    onClick(Command4, &Frm预算计划体系设置::Command4_Click);
    onClick(Command5, &Frm预算计划体系设置::Command5_Click);
    onClick(Command16, &Frm预算计划体系设置::Command16_Click);
    onClick(Command17, &Frm预算计划体系设置::Command17_Click);
    // Cancelling only hides the panel, so the texts stay in its boxes for the next time it opens.
    connect(Command18, &QPushButton::clicked, Frame10, &QWidget::hide);
    connect(Check1, &CheckBox::Click, this, [this] { Check1_Click(); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
}

// The reads share one try block: the first that fails is reported and skips the rest of the setup,
// but page 1 is still shown.
void Frm预算计划体系设置::Form_Load() {
    try {
        FillGrid1(false);
        DataToCombo1();
        CurrentSystemID = 0;
        core::showLogonInStatusBar(StatusBar1);
        // These columns are hidden but not spare. listRowOf and chooseSystem read the system's id
        // from the sysId column.
        for (int c = sysProfitFormula; c < sysCols; ++c)
            MSFlexGrid1->setColWidth(c, 0);
        MSFlexGrid2->setColWidth(rowId, 0);
        MSFlexGrid3->setColWidth(MSFlexGrid3->Cols() - 1, 0);
        for (int c = 5; c < MSFlexGrid4->Cols(); ++c)
            MSFlexGrid4->setColWidth(c, 0);
        for (int c = 3; c < MSFlexGrid5->Cols(); ++c)
            MSFlexGrid5->setColWidth(c, 0);
        MSFlexGrid6->setColWidth(MSFlexGrid6->Cols() - 1, 0);
        // One row means the header alone, so these grids start without data.
        for (FlexGrid *g : {MSFlexGrid2, MSFlexGrid3, MSFlexGrid4, MSFlexGrid5, MSFlexGrid6})
            g->setRows(1);
        Text4->setReadOnly(true);
        Text5->setReadOnly(true);
        masterdata::FillDepartmentTree(TreeView1, masterdata::DepartmentOrder::Code);
        masterdata::FillDepartmentTree(TreeView2, masterdata::DepartmentOrder::Code);
        DataToCombo15();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
    TabStrip1->setSelectedIndex(1);
    // The direct call shows page 1 whether or not setting the index raises Click.
    TabStrip1_Click();
}

// Adding the flag to the present state keeps the window's other state flags.
void Frm预算计划体系设置::Form_Activate() { setWindowState(windowState() | Qt::WindowMaximized); }

// Sizes the tab strip and all five pages from the window. Each page then arranges its own contents
// in its placePage method, reached through its Resize signal.
void Frm预算计划体系设置::Form_Resize() {
    const int innerW = toTwips(width()), innerH = toTwips(height());
    const int bar = heightTw(StatusBar1);
    sizeTw(TabStrip1, innerW - leftTw(TabStrip1) - 60, innerH - bar - topTw(TabStrip1));
    const int pageW = innerW - leftTw(Picture1) - 150, pageH = innerH - bar - topTw(Picture1) - 150;
    for (PictureBox *p : {Picture1, Picture2, Picture3, Picture4, Picture5})
        sizeTw(p, pageW, pageH);
}

void Frm预算计划体系设置::placePage1() {
    const int pageW = widthTw(Picture1), pageH = heightTw(Picture1);
    // Frame1 is placed first because the height of the list and the position of the copy panel are
    // both worked out from its top edge.
    bottomAboveTw(Frame1, pageH, 45);
    sizeTw(Frame1, pageW - leftTw(Frame1) - 60, heightTw(Frame1));
    moveLeftTw(Check1, pageW - 480 - widthTw(Check1));
    sizeTw(MSFlexGrid1, widthTw(Frame1), topTw(Frame1) - 60 - topTw(MSFlexGrid1));
    // The copy panel sits right on top of the editor.
    sizeTw(Frame10, widthTw(Frame1), heightTw(Frame10));
    moveTopTw(Frame10, topTw(Frame1) - heightTw(Frame10));
    int used = 0;
    for (int c = 0; c < sysRemark; ++c)
        used += MSFlexGrid1->ColWidth(c);
    // The remark column takes the width the columns before it leave, but at least 1800. In a list
    // 14880 wide, 11000 used leaves 14880 - 11000 - 120 = 3760, while 13500 used would leave 1260
    // and so gives 1800.
    MSFlexGrid1->setColWidth(sysRemark, std::max(1800, widthTw(MSFlexGrid1) - used - 120));
}

void Frm预算计划体系设置::selectTab(int index) {
    try {
        TabStrip1->setSelectedIndex(index);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// Hides every page before showing one, so two are never visible together. The index starts at 1
// and the array at 0, and an index outside 1 to 5 leaves all pages hidden.
void Frm预算计划体系设置::TabStrip1_Click() {
    PictureBox *pages[] = {Picture1, Picture2, Picture3, Picture4, Picture5};
    for (PictureBox *p : pages)
        p->hide();
    const int index = TabStrip1->SelectedIndex();
    if (index < 1 || index > 5)
        return;
    if (index == 3) {
        // The formula page lists the rows as page 2 shows them now.
        MSFlexGrid3->setRedraw(false);
        // Both grids get the same number of rows, so row r here is row r of MSFlexGrid2. Row 0 is
        // the header and is not copied.
        MSFlexGrid3->setRows(MSFlexGrid2->Rows());
        for (int r = 1; r < MSFlexGrid2->Rows(); ++r) {
            MSFlexGrid3->setTextMatrix(r, 0, QString::number(r));
            MSFlexGrid3->setTextMatrix(r, 1, MSFlexGrid2->TextMatrix(r, rowSubject));
            MSFlexGrid3->setTextMatrix(r, 2, MSFlexGrid2->TextMatrix(r, rowName));
        }
        MSFlexGrid3->setRedraw(true);
        显示公式行();
    }
    pages[index - 1]->show();
    pages[index - 1]->raise();
}

// ------------------------------------------------------------------ the list

void Frm预算计划体系设置::paintSystemRow(int r, const SystemSummary &s) {
    // The order must match the column constants, and the loop reads one cell for each of the
    // sysCols columns. A new column therefore needs a cell at the same position here.
    const QString cells[] = {QString::number(r), s.number, s.name, s.planWord, s.categoryName, s.budgetType,
                             s.control, dates::show(s.start), dates::show(s.end), s.remark, s.profitFormula,
                             s.profitSubject, s.parallel ? QStringLiteral("1") : QStringLiteral("0"),
                             QString::number(s.id)};
    for (int c = 0; c < sysCols; ++c)
        MSFlexGrid1->setTextMatrix(r, c, cells[c]);
}

// Takes one freshly read summary into the list, listed_ and, if it is the chosen system, the
// pages. Row 0 means the system has no row, and then only the painting is left out.
void Frm预算计划体系设置::takeSystem(int r, const SystemSummary &read) {
    // This is a copy, not a pointer into the map, because insert_or_assign below overwrites the
    // entry while fillPages still needs the old values for comparison.
    std::optional<SystemSummary> before;
    if (const auto it = listed_.find(read.id); it != listed_.end())
        before = it->second;
    if (r > 0)
        paintSystemRow(r, read);
    listed_.insert_or_assign(read.id, read);
    // The test for 0 keeps a summary without an id from matching the state in which no system is
    // chosen.
    if (read.id != 0 && read.id == CurrentSystemID)
        fillPages(read, before ? &*before : nullptr);
}

// Gives null when no system is chosen, when its entry is gone or when the entry carries no image.
// The pointer leads into listed_, so it must not be used after a reload or after the entry is
// replaced; handlers fetch it anew for each action.
const SystemImage *Frm预算计划体系设置::chosenSystem() const {
    const auto it = listed_.find(CurrentSystemID);
    return it == listed_.end() || !it->second.image ? nullptr : &*it->second.image;
}

// Reads the chosen system again from the database and tells whether the pages now show that
// reading. False also covers the case that none is chosen.
bool Frm预算计划体系设置::takeStoredSystem() {
    if (CurrentSystemID == 0)
        return false;
    return takeWrittenSystem(systemById(db::Db::shared(), CurrentSystemID));
}

// Goes through takeSystem, so header texts the user has typed but not saved can survive. If the
// summary is absent or belongs to another system, everything is reloaded instead and the caller
// gets false.
bool Frm预算计划体系设置::takeWrittenSystem(const std::optional<SystemSummary> &read) {
    if (!read || read->id != CurrentSystemID) {
        reloadChosenSystem();
        return false;
    }
    takeSystem(listRowOf(read->id), *read);
    widenSystemColumns(sysRemark);
    return true;
}

// Used after the header itself was written. Unlike takeWrittenSystem it keeps no typing.
void Frm预算计划体系设置::takeSavedSystem(const std::optional<SystemSummary> &saved) {
    if (!saved || saved->id != CurrentSystemID) {
        reloadChosenSystem();
        return;
    }
    const auto before = listed_.find(saved->id);
    // This must be worked out before listed_ is overwritten. fillPages gets no earlier summary
    // here and so cannot notice a changed number itself.
    const bool renumbered = before != listed_.end() && before->second.number != saved->number;
    if (const int r = listRowOf(saved->id))
        paintSystemRow(r, *saved);
    listed_.insert_or_assign(saved->id, *saved);
    // The boxes show what was written: nothing in them is typing any more.
    fillPages(*saved, nullptr);
    if (renumbered)
        FillGrid6();  // the adjustment paths name their system by its number
    widenSystemColumns(sysRemark);
}

void Frm预算计划体系设置::widenSystemColumns(int lastCol) {
    // An initializer_list only refers to its array. As named locals the two arrays live until the
    // function returns, so the one picked below is still valid during the call. They differ only
    // in column 9, the remark.
    std::initializer_list<int> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::initializer_list<int> noRemark{0, 1, 2, 3, 4, 5, 6, 7, 8};
    WidenGridColumnsToText(MSFlexGrid1, lastCol == sysRemark ? all : noRemark);
}

void Frm预算计划体系设置::FillGrid1(bool showAll) {
    kit::Hourglass busy;
    MSFlexGrid1->setRows(1);
    // The read finishes before redrawing is switched off, so a failure here cannot leave the grid
    // frozen. The list has been cut to its header by then, but listed_ is untouched.
    const std::vector<SystemSummary> systems = listSystems(db::Db::shared(), showAll);
    MSFlexGrid1->setRedraw(false);
    MSFlexGrid1->setRows(int(systems.size()) + 1);
    std::set<qint64> read;
    for (std::size_t i = 0; i < systems.size(); ++i) {
        takeSystem(int(i) + 1, systems[i]);
        read.insert(systems[i].id);
    }
    // Entries not in this reading go only after the loop, because takeSystem compares with the
    // earlier ones. A chosen system that drops out has no image any more, so chosenSystem gives
    // null for it.
    std::erase_if(listed_, [&read](const auto &entry) { return !read.contains(entry.first); });
    MSFlexGrid1->setRedraw(true);
    widenSystemColumns(sysRemark);
    showChosenSystemRow();
}

// The list highlights the chosen system's row, and none while no system is
// chosen: a highlighted row is the one that 修改, 终止体系, 删除体系 and
// 复制体系 act on.
void Frm预算计划体系设置::showChosenSystemRow() {
    // Row 0, the header, stands for no choice.
    const int r = CurrentSystemID != 0 ? listRowOf(CurrentSystemID) : 0;
    MSFlexGrid1->setRow(r);
    if (r > 0) {
        MSFlexGrid1->setCol(0);
        MSFlexGrid1->setColSel(sysCols - 1);
    }
}

// One read serves both lists, so the editor and the copy panel offer the same categories.
void Frm预算计划体系设置::DataToCombo1() {
    const QStringList names = cmdlYSTX(db::Db::shared())
                                  .FillComboBoxFromSQL(QStringLiteral("职能部门类别"), QStringLiteral("部门类别名称"),
                                                       QStringLiteral("ID"), QString());
    for (ComboBox *c : {Combo1, Combo13}) {
        c->Clear();
        for (const QString &n : names)
            c->AddItem(n);
    }
}

// Returns 0 when the id has no row. That is the header's number, so callers can test the result as
// a condition. An empty id cell reads as 0 too, which is why callers first rule out a
// CurrentSystemID of 0.
int Frm预算计划体系设置::listRowOf(qint64 id) const {
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        if (MSFlexGrid1->TextMatrix(r, sysId).toLongLong() == id)
            return r;
    return 0;
}

void Frm预算计划体系设置::Check1_Click() {
    try {
        FillGrid1(Check1->Value() == vbChecked);
    } catch (const db::DbError &) {
        // Returning here also skips the test below. After a failed read the list holds only its
        // header, so listRowOf would give 0 and the choice would be lost for no reason.
        return;  // the list stays as it came; a reload tries again
    }
    // The chosen system stays chosen where the list still shows it.
    if (CurrentSystemID != 0 && listRowOf(CurrentSystemID) == 0)
        endChoice();
}

// After another workstation's change met a write: the list, and the chosen
// system on every page, as stored now.
void Frm预算计划体系设置::reloadChosenSystem() {
    // If the system is gone from the list, this call ends the choice and sets CurrentSystemID to
    // 0, so nothing is chosen below. Otherwise chooseSystem fills every page again and unsaved
    // header texts are replaced.
    Check1_Click();
    if (const int row = CurrentSystemID != 0 ? listRowOf(CurrentSystemID) : 0)
        chooseSystem(row);
}

// ------------------------------------------------------------ choosing a system

Frm预算计划体系设置::HeaderBoxes Frm预算计划体系设置::boxesOf(const SystemSummary &s) {
    // Puts the stored values into the form the boxes show, dates included, so that fillPages can
    // compare stored and typed values as plain text.
    HeaderBoxes b;
    b.header.number = s.number;
    b.header.name = s.name;
    b.header.startText = dates::show(s.start);
    b.header.remark = s.remark;
    b.header.planWord = s.planWord;
    b.header.categoryName = s.categoryName;
    b.header.budgetType = s.budgetType;
    b.header.control = s.control;
    b.end = dates::show(s.end);
    b.profitSubject = s.profitSubject;
    return b;
}

Frm预算计划体系设置::HeaderBoxes Frm预算计划体系设置::shownBoxes() const {
    return {editorInput(), Text1[10]->text().trimmed(), Text10->text()};
}

void Frm预算计划体系设置::showBoxes(const HeaderBoxes &b) {
    Text1[0]->setText(b.header.number);
    Text1[1]->setText(b.header.name);
    Text1[2]->setText(b.header.startText);
    Text1[3]->setText(b.header.remark);
    Text1[4]->setText(b.header.planWord);
    Text1[10]->setText(b.end);
    const struct { ComboBox *combo; const QString &text; } combos[] = {
        {Combo1, b.header.categoryName}, {Combo2, b.header.budgetType}, {Combo12, b.header.control}};
    for (const auto &c : combos) {
        // indexOf gives -1 for a text that is not in the list, which leaves nothing selected. An
        // editable combo then shows the text itself, so a stored value missing from the list stays
        // visible and is sent again with the next write.
        c.combo->setListIndex(int(entries(c.combo).indexOf(c.text)));
        if (c.combo->ListIndex() < 0 && c.combo->isEditable())
            c.combo->setEditText(c.text);
    }
    Text10->setText(b.profitSubject);
}

// Without shownBefore each box takes the stored value. With it, texts typed since that earlier
// summary are weighed against the new one. Callers passing null must refresh the adjustment paths
// themselves.
void Frm预算计划体系设置::fillPages(const SystemSummary &read, const SystemSummary *shownBefore) {
    HeaderBoxes show = boxesOf(read);
    if (shownBefore) {
        // What the user typed stays while nobody stored another value in
        // that box meanwhile; every other box shows the stored value, so
        // that the next write sends no value older than its image.
        const HeaderBoxes before = boxesOf(*shownBefore), typed = shownBoxes();
        // Example: the name was stored as A and the user typed B. If the new reading still says A,
        // B stays; if it says C, the box shows C.
        const auto keepTyped = [](QString &shown, const QString &was, const QString &typedText) {
            shown = kit::keptTyping(shown, was, typedText);
        };
        // Pointers to members let one loop treat the eight header fields alike. A new field in
        // HeaderInput must be added here, or typing in it is lost at each reread.
        for (QString HeaderInput::*field : {&HeaderInput::number, &HeaderInput::name, &HeaderInput::startText,
                                            &HeaderInput::remark, &HeaderInput::planWord, &HeaderInput::categoryName,
                                            &HeaderInput::budgetType, &HeaderInput::control})
            keepTyped(show.header.*field, before.header.*field, typed.header.*field);
        keepTyped(show.end, before.end, typed.end);
        keepTyped(show.profitSubject, before.profitSubject, typed.profitSubject);
    }
    showBoxes(show);
    // The headers of the other pages show the stored values, not what is being typed on page 1.
    fillHeaders(read);
    // The formula is kept in the box's Tag property, while the box itself shows the profit
    // subject.
    Text10->setProperty("Tag", read.profitFormula);
    Check2->setValue(read.parallel ? vbChecked : vbUnchecked);
    // The adjustment paths name their system by its number.
    if (shownBefore && shownBefore->number != read.number)
        FillGrid6();
}

void Frm预算计划体系设置::fillHeaders(const SystemSummary &s) {
    const QString values[] = {s.number, s.name, s.categoryName, s.budgetType};
    // Each line is one page's set of slots in Text2, in the order of values. In the second line
    // Text2[7] gets the number and Text2[4] the budget type.
    const int boxes[4][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {13, 12, 11, 10}, {14, 15, 16, 17}};
    for (const auto &page : boxes)
        for (int i = 0; i < 4; ++i)
            Text2[page[i]]->setText(values[i]);
}

void Frm预算计划体系设置::MSFlexGrid1_Click() {
    const int r = MSFlexGrid1->Row();
    // Clicks on an empty list, on the header or on a row without a number change nothing.
    if (MSFlexGrid1->Rows() < 2 || r < 1 || MSFlexGrid1->TextMatrix(r, sysNumber).isEmpty())
        return;
    try {
        chooseSystem(r);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// Makes the system in row r the chosen one and resets every page to it. An id missing from listed_
// leaves the present choice as it is.
void Frm预算计划体系设置::chooseSystem(int r) {
    const auto chosen = listed_.find(MSFlexGrid1->TextMatrix(r, sysId).toLongLong());
    if (chosen == listed_.end())
        return;
    CurrentSystemID = chosen->first;
    clearEditor();
    // Null is passed because whatever the boxes held belongs to the earlier choice and must not be
    // kept as typing for this system.
    fillPages(chosen->second, nullptr);
    MSFlexGrid1->setRow(r);
    MSFlexGrid1->setCol(0);
    MSFlexGrid1->setColSel(sysCols - 1);
    clearFormulaPage();
    clearStepEditor();
    setNewStepMode(false);
    editedStep_.clear();
    FillGrid4();
    FillGrid6();
    setInsertMode(false);
    // The row editor starts empty: a row of the system chosen before must
    // not be one 确定 away from the new system.
    clearRowEditor();
    FillGrid2(CurrentSystemID);
    // Choosing a system ends the add mode.
    Command1->setText(kAdd);
    // An open copy panel would otherwise act on the newly chosen system, since Command17_Click
    // copies whichever one is chosen.
    Frame10->hide();
}

// No system is chosen any more: the editor and pages 2 to 5 show nothing,
// as the list highlights nothing.
void Frm预算计划体系设置::endChoice() {
    // The id is cleared first, so the refills below already run with no system chosen and the last
    // call finds no row to highlight.
    CurrentSystemID = 0;
    clearEditor();
    fillHeaders({});
    setInsertMode(false);
    rows_.clear();
    MSFlexGrid2->setRows(1);
    Combo3->Clear();
    clearRowEditor();
    clearFormulaPage();
    Check2->setValue(vbUnchecked);
    Text10->clear();
    Text10->setProperty("Tag", QString());
    steps_.clear();
    MSFlexGrid4->setRows(1);
    clearStepEditor();
    editedStep_.clear();
    FillGrid6();
    Frame10->hide();
    showChosenSystemRow();
}

// ------------------------------------------------------------- the editor

void Frm预算计划体系设置::clearEditor() {
    // Slots 0 to 4 are the editor's own boxes. The copy panel's boxes keep their texts.
    for (int i = 0; i <= 4; ++i)
        Text1[i]->clear();
    for (ComboBox *c : {Combo1, Combo2, Combo12})
        clearCombo(c);
}

HeaderInput Frm预算计划体系设置::editorInput() const {
    HeaderInput in;
    in.number = Text1[0]->text().trimmed();
    in.name = Text1[1]->text().trimmed();
    in.startText = Text1[2]->text().trimmed();
    in.remark = Text1[3]->text().trimmed();
    in.planWord = Text1[4]->text().trimmed();
    in.categoryName = Combo1->currentText();
    in.budgetType = Combo2->currentText();
    in.control = Combo12->currentText();
    return in;
}

// Starts from what the editor holds at the moment, so unsaved changes to type, control or remark
// go into the copy's header as well.
HeaderInput Frm预算计划体系设置::copyInput() const {
    HeaderInput in = editorInput();  // type, control and remark as the editor shows them
    in.number = Text1[7]->text().trimmed();
    in.name = Text1[6]->text().trimmed();
    in.planWord = Text1[8]->text().trimmed();
    in.startText = Text1[9]->text();
    in.categoryName = Combo13->currentText().trimmed();
    in.budgetType = in.budgetType.trimmed();
    in.control = in.control.trimmed();
    return in;
}

// Puts the cursor where the user can correct the field. Type and control have boxes only in the
// editor, so copyPanel makes no difference to them.
void Frm预算计划体系设置::focusProblem(HeaderField field, bool copyPanel) {
    QWidget *target = nullptr;
    switch (field) {
    case HeaderField::Number: target = copyPanel ? Text1[7] : Text1[0]; break;
    case HeaderField::Name: target = copyPanel ? Text1[6] : Text1[1]; break;
    case HeaderField::PlanWord: target = Text1[8]; break;
    case HeaderField::Category: target = copyPanel ? Combo13 : Combo1; break;
    case HeaderField::BudgetType: target = Combo2; break;  // the copy takes the editor's
    case HeaderField::Control: target = Combo12; break;
    case HeaderField::Date: target = copyPanel ? Text1[9] : Text1[2]; break;
    }
    target->setFocus();
}

// An id of 0 means the input is checked as a new system, any other id as a change to that system.
// The focus moves after the message is closed, so it ends up in the box.
bool Frm预算计划体系设置::CheckInput() {
    const HeaderUse use = CurrentSystemID == 0 ? HeaderUse::Add : HeaderUse::Modify;
    const auto problem = checkHeader(db::Db::shared(), editorInput(), CurrentSystemID, use);
    if (!problem)
        return true;
    info(problem->message);
    focusProblem(problem->field, false);
    return false;
}

// Works as a switch between starting and cancelling an addition. Both directions drop the choice
// and empty the editor; only the caption tells them apart.
void Frm预算计划体系设置::Command1_Click() {
    CurrentSystemID = 0;
    showChosenSystemRow();
    clearEditor();
    Command1->setText(Command1->text() == kAdd ? kCancelAdd : kAdd);
    Text1[0]->setFocus();
}

void Frm预算计划体系设置::Command3_Click() {
    if (Command1->text() != kCancelAdd || CurrentSystemID != 0)
        return;
    try {
        if (!CheckInput())
            return;
        // The new system as its own write left it: another workstation's
        // change landing after the commit is not listed as this one's.
        std::optional<SystemSummary> saved;
        const db::WriteResult r = addSystem(db::Db::shared(), editorInput(), core::actingUser(), &saved);
        if (!kit::tellResult(r, QStringLiteral("预算体系"), dlg::vbInformation, kTitle))
            return;
        if (saved) {
            // Rows counts the header, so the old count is the index of the new row. With three
            // systems listed Rows is 4, and the new system becomes row 4 with the number 4.
            const int row = MSFlexGrid1->Rows();
            MSFlexGrid1->setRows(row + 1);
            takeSystem(row, *saved);
            // Listed, not chosen: a click on it chooses it.
            if (!MSFlexGrid1->RowIsVisible(row))
                MSFlexGrid1->setTopRow(row);
            widenSystemColumns(sysRemark);
        }
        clearEditor();
        // Leaving the add mode keeps a second click on 确定 from adding again.
        Command1->setText(kAdd);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

void Frm预算计划体系设置::Command2_Click() {
    const SystemImage *system = chosenSystem();
    if (CurrentSystemID < 1 || !system)
        return;
    try {
        if (!CheckInput())
            return;
        std::optional<SystemSummary> saved;
        const db::WriteResult r = modifySystem(db::Db::shared(), *system, editorInput(), core::actingUser(), &saved);
        if (!kit::tellResult(r, QStringLiteral("预算体系“") + Text1[0]->text().trimmed() + QStringLiteral("”"),
                             dlg::vbInformation, kTitle)) {
            // Only a conflict reloads, which replaces the typed texts by the stored ones. After
            // another refusal they stay, so the user can correct them.
            if (kit::isConflict(r))
                reloadChosenSystem();
            return;
        }
        // The input for 修改 has no end date. One that was typed but not sent with 终止体系 is replaced
        // here by the stored date.
        takeSavedSystem(saved);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

void Frm预算计划体系设置::Command4_Click() {
    const SystemImage *system = chosenSystem();
    if (CurrentSystemID < 1 || !system)
        return;
    const QString text = Text1[10]->text().trimmed();
    // An empty box is valid and gives a null date, while text that cannot be parsed gives no value
    // at all and is refused below.
    const std::optional<QDate> end = text.isEmpty() ? std::optional<QDate>(QDate()) : dates::parse(text);
    if (!end) {
        info(QStringLiteral("请输入合法终止日期"));
        Text1[10]->setFocus();
        Text1[10]->selectAll();
        return;
    }
    try {
        std::optional<SystemSummary> saved;
        const db::WriteResult r = endSystem(db::Db::shared(), *system, *end, core::actingUser(), &saved);
        if (!kit::tellResult(r, QStringLiteral("预算体系“") + Text1[0]->text() + QStringLiteral("”"),
                             dlg::vbInformation, kTitle)) {
            // Each unsuccessful result reloads here, not just a conflict, so the end date box
            // shows the stored date again.
            reloadChosenSystem();
            return;
        }
        takeSavedSystem(saved);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

void Frm预算计划体系设置::Command5_Click() {
    const SystemImage *system = chosenSystem();
    if (CurrentSystemID < 1 || !system)
        return;
    const int row = listRowOf(CurrentSystemID);
    // The number comes from the list because the editor's box may hold an unsaved one, and the
    // question must name the system that will be deleted.
    const QString number = row ? MSFlexGrid1->TextMatrix(row, sysNumber) : Text1[0]->text();
    if (dlg::MsgBox(QStringLiteral("确认要删除体系") + number + QStringLiteral("？"), dlg::vbYesNo | dlg::vbQuestion,
                    kTitle) != dlg::vbYes)
        return;
    try {
        const db::WriteResult r = deleteSystem(db::Db::shared(), *system, core::actingUser());
        if (!kit::tellResult(r, QStringLiteral("预算体系“") + number + QStringLiteral("”"), dlg::vbInformation, kTitle)) {
            if (kit::isConflict(r))
                reloadChosenSystem();
            return;
        }
        if (row) {
            MSFlexGrid1->RemoveItem(row);
            // The rows below the removed one have moved up. After deleting row 2 of 4, the old
            // rows 3 and 4 are numbered 2 and 3.
            for (int i = 1; i < MSFlexGrid1->Rows(); ++i)
                MSFlexGrid1->setTextMatrix(i, sysNo, QString::number(i));
            MSFlexGrid1->setCol(0);
        }
        endChoice();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// ----------------------------------------------------------------- the copy

void Frm预算计划体系设置::Command16_Click() {
    if (CurrentSystemID <= 0)
        return;
    Frame10->show();
    Frame10->raise();
    Text1[7]->setFocus();
}

void Frm预算计划体系设置::Command17_Click() {
    const SystemImage *system = chosenSystem();
    if (CurrentSystemID <= 0 || !system)
        return;
    // Declared outside the try block so that the catch can reach it too. The normal cursor is
    // restored before each message, since the user has to answer it.
    kit::Hourglass busy;
    const db::Db db = db::Db::shared();
    try {
        const HeaderInput in = copyInput();
        // The id is 0, as for an addition, because the copy has no row of its own yet.
        if (const auto problem = checkHeader(db, in, 0, HeaderUse::Copy)) {
            busy.restore();
            // The title depends on the wording of the message, so changing that phrase in
            // checkHeader also changes the title shown here.
            const bool taken = problem->message.contains(QStringLiteral("已存在"));
            info(problem->message, taken ? kTitle : core::programName());
            focusProblem(problem->field, true);
            return;
        }
        Frame10->hide();
        std::optional<SystemSummary> saved;
        const db::WriteResult r = copySystem(db, *system, in, core::actingUser(), &saved);
        busy.restore();
        if (!kit::tellResult(r, QStringLiteral("预算体系"), dlg::vbInformation, core::programName())) {
            if (kit::isConflict(r))
                reloadChosenSystem();
            return;
        }
        // The copy is listed and chosen, so that every page shows and writes
        // it; its header as its own write left it, whatever the list read
        // after the commit.
        FillGrid1(Check1->Value() == vbChecked);
        // The result's value carries the id of the copy. If the list does not show it, row is 0
        // and the earlier choice stays.
        if (const int row = listRowOf(r.value.toLongLong())) {
            if (saved)
                takeSystem(row, *saved);
            MSFlexGrid1->setRow(row);
            chooseSystem(row);
        }
    } catch (const db::DbError &e) {
        busy.restore();
        dlg::MsgBox(core::errorDescription(e), dlg::vbInformation, core::programName());
    }
}
