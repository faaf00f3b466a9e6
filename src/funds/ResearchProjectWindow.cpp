/*
 * Lists the running research projects in a grid and edits one of them in a panel laid over it,
 * with header boxes and three grids for plan lines, route steps and members. Typing stays in boxes
 * and cells until a save button gathers it and passes it to the data access, together with the
 * images kept from the last read. What a write hands back refreshes cells and images, so the next
 * write compares with current data. The panel is in mode ADD until the header is first stored and
 * in EDIT after that; the three sections open only in EDIT, and only while the project is not
 * locked.
 */
#include "funds/ResearchProjectWindow.h"

#include "core/ShownRecord.h"

#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/KeyFilters.h"
#include "core/LogonContext.h"
#include "core/ShownRecord.h"
#include "core/UserStatusBar.h"
#include "core/WindowHelpers.h"
#include "masterdata/DepartmentTree.h"
#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

#include <algorithm>

namespace rp = funds::research;
using dlg::MsgBox;

namespace {

// Lengths are twips, converted by placeTw and tw. kListTop is measured in Picture1 and is also the
// top of the panel Picture6; kMemberGridTop is measured inside Picture6, so Form_Resize takes it
// off the panel's height and not off the window's.
constexpr int kPageWidth = 14145;
constexpr int kListTop = 570;
constexpr int kMemberGridTop = 7050;
const OleColorValue kTeal = RGB(0, 128, 128);

QString u(const char *s) { return QString::fromUtf8(s); }
// The text a member row shows for the first reviewer. 初审唯一性 compares with it exactly, while the
// other places only ask whether the cell is empty, so an unmarked row must hold an empty text and
// no other word.
const QString kYes = QStringLiteral("是");

db::Db shared() { return db::Db::shared(); }
const core::ActingUser &user() { return core::actingUser(); }

// The image kept for a stored row of a grid, by its key; none for a row not
// stored.
template <class K>
std::optional<db::Image<K>> keptImage(const std::map<qint64, db::Image<K>> &kept, qint64 id) {
    // An empty ID cell reads as 0 through toLongLong, finds nothing here, and so turns a save into
    // an insert. The image goes out as a copy, which stays usable when the map is cleared by the
    // section being shown again.
    const auto it = kept.find(id);
    if (it == kept.end())
        return std::nullopt;
    return it->second;
}

// The colour is set on the grid's current cell, so the loop has to move that cell along row 0. The
// row and column it found are put back at the end, or the grid would be left standing on its
// heading.
void headingInTeal(FlexGrid *g, int lastCol) {
    const int r = g->Row(), c = g->Col();
    for (int col = 0; col <= lastCol; ++col) {
        g->setFixedAlignment(col, flexAlignCenterCenter);
        g->setRow(0);
        g->setCol(col);
        g->setCellForeColor(kTeal);
    }
    g->setRow(r);
    g->setCol(c);
}

// Columns from hiddenFrom on get width 0 but keep their texts: they carry the codes and IDs that
// the saves and deletes read back from a row. A headingHeight of 0 or less leaves the heading at
// the grid's own height.
FlexGrid *makeGrid(QWidget *parent, const char *format, int hiddenFrom, int headingHeight = -1) {
    auto *g = new FlexGrid(parent);
    g->setFormatString(u(format));
    for (int c = hiddenFrom; c < g->Cols(); ++c)
        g->setColWidth(c, 0);
    if (headingHeight > 0)
        g->setRowHeight(0, headingHeight);
    headingInTeal(g, hiddenFrom - 1);
    return g;
}

// Position and size given here are placeholders, since placeCellButton lays the button into a cell
// before it is shown.
QToolButton *cellButton(QWidget *parent, const QString &text) {
    auto *b = new QToolButton(parent);
    b->setText(text);
    placeTw(b, 0, 0, 255, 255);
    b->hide();
    return b;
}

QLineEdit *cellEditor(QWidget *parent, bool rightAligned) {
    auto *e = new QLineEdit(parent);
    e->setFrame(false);
    if (rightAligned)
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setStyleSheet(QStringLiteral("background: rgb(235, 253, 149);"));  // &H0095FDEB&
    e->hide();
    return e;
}

QLabel *sectionTitle(QWidget *parent, const char *text, int left, int top, int width = 2700) {
    auto *l = new QLabel(u(text), parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: rgb(0, 0, 160); background: transparent;"));
    placeTw(l, left, top, width, 300);
    return l;
}

// The three section grids end in an entry row that stands for the next new record, so even an
// empty section has two rows with its heading. Loops running to Rows() - 1 leave it out. Once it
// is filled (plan line) or saved (step, member), another row must be added below, or the last real
// record would be taken for the entry row.
bool isEntryRow(const FlexGrid *g, int row) { return row == g->Rows() - 1; }

}  // namespace

// ---------------------------------------------------------------- building

frm课题设置::frm课题设置() {
    // The order matters: buildPage makes Picture1, buildHeader makes Picture6 inside it, and the
    // areas and pickers after that take these as parents. connectEvents and declareHeader use the
    // finished widgets, so they come last.
    setCaption(u("课题信息"));
    buildPage();
    buildHeader();
    buildPlanArea();
    buildRouteArea();
    buildMemberArea();
    buildSubjectPicker();
    Picture3 = new PostPickerPanel(Picture6);
    connectEvents();
    declareHeader();
    resize(tw(kPageWidth + 120), tw(11000));
}

void frm课题设置::buildPage() {
    Picture1 = new PictureBox(this);
    Picture1->setBorderStyle(0);
    Picture1->setBackColor(vbWindowBackground);
    placeTw(Picture1, 0, 0, kPageWidth, 9000);
    Label1_0 = funds::makeTitleBand(Picture1, u("课题信息"), kPageWidth);
    const char *captions[6] = {"添加", "保存", "删除", "返回", "锁定", "退出"};
    const int lefts[6] = {3570, 5040, 6510, 7980, 9450, 12450};
    for (int i = 0; i < 6; ++i) {
        Picture2[i] = funds::makePictureButton(Picture1, u(captions[i]), lefts[i], 60);
        mainBar_.push_back(Picture2[i]);
    }
    // These four act on an open project, so they start switched off; 添加, 返回 and 退出 do their work
    // without looking at that state.
    for (int i : {btnSave, btnDelete, btnBack, btnLock})
        Picture2[i].setOn(false);

    Shape2 = new Shape(Picture1);
    placeTw(Shape2, 0, kListTop, kPageWidth, 8000);
    MSFlexGrid1 = makeGrid(Picture1,
                           "序 |<课题编号      |<名称                                             |<类别             "
                           "|<级别             |<来源                               |<主要负责人  |<立项日期        "
                           "|<周期       |^锁定  ||",
                           listCreator, 450);
    placeTw(MSFlexGrid1, 15, kListTop + 15, kPageWidth - 30, 7900);
    MSFlexGrid1->setSelectionMode(flexSelectionByRow);
    // Unlike the other cell buttons this one is a child of the grid's viewport, so
    // MSFlexGrid1_Click places it with the cell's own coordinates and does not add the grid's
    // position.
    Command6 = new QToolButton(MSFlexGrid1->viewport());
    Command6->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    Command6->setToolTip(u("打开课题"));
    Command6->hide();

    StatusBar1 = core::addUserStatusBar(this);
}

// The place of a field in this table is its index everywhere else: 0 number, 1 name, 2 category, 3
// level, 4 source, 5 description, 6 leader, 7 amount, 8 start date, 9 period, 10 completion. A
// field moved here must also be moved in projectFromFields, declareHeader, Text1_GotFocus and the
// picker handlers.
void frm课题设置::buildHeader() {
    Picture6 = new PictureBox(Picture1);
    Picture6->setBorderStyle(0);
    Picture6->setBackColor(RGB(245, 245, 245));
    placeTw(Picture6, 0, kListTop, kPageWidth, 8400);
    struct Field { const char *label; int left, top, width; };
    // Two columns of boxes, the description at the right.
    const Field fields[11] = {
        {"课题编号", 150, 150, 2700},     {"课题名称", 150, 750, 2700},  {"课题类别", 150, 1350, 2700},
        {"课题级别", 150, 1950, 2700},    {"课题来源", 150, 2550, 2700}, {"课题简介", 9150, 150, 4800},
        {"负 责 人", 4650, 150, 2700},    {"课题经费", 4650, 750, 2400}, {"立项日期", 4650, 1350, 2700},
        {"课题周期", 4650, 1950, 2700},   {"课题完成形式", 4650, 2550, 2700},
    };
    for (int i = 0; i < 11; ++i) {
        const Field &f = fields[i];
        // The description is the one box of several lines. It lives in Text1_5 and Text1[5] stays
        // null, so a loop over Text1 has to treat index 5 apart before it uses the pointer.
        if (i == 5) {
            Label1[i] = kit::label(Picture6, u(f.label), f.left, f.top + 30, 1300, 300);
            Text1_5 = new QPlainTextEdit(Picture6);
            Text1_5->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            placeTw(Text1_5, f.left, f.top + 390, f.width, 2490);
            Text1[i] = nullptr;
            continue;
        }
        Label1[i] = kit::label(Picture6, u(f.label), f.left, f.top + 30, 1300, 300);
        Text1[i] = kit::textBox(Picture6, f.left + 1350, f.top, f.width, 330);
    }
    // The boxes that are typed into take what their columns hold.
    const struct { int box; const char *column; } columns[] = {
        {0, "课题编号"}, {1, "课题名称"}, {2, "类别"}, {3, "级别"}, {4, "来源"},
        {6, "负责人"},   {9, "周期"},     {10, "课题完成形式"},
    };
    for (const auto &c : columns)
        kit::limitToColumn(Text1[c.box], u("KT课题信息"), u(c.column), u(fields[c.box].label));
    Text1[7]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    core::installDecimalKeyFilter(Text1[7]);
    // The amount box starts at 4650 + 1350 = 6000 and is 2400 wide, so it ends at 8400 and the
    // unit stands 60 further right. The box is 300 narrower than its neighbours to leave that
    // room.
    Label1_yuan = kit::label(Picture6, u("元"), 4650 + 1350 + 2400 + 60, 780, 300, 300);
    Command3 = cellButton(Picture6, u("▼"));
    Command4 = cellButton(Picture6, u("▼"));
    Command5 = cellButton(Picture6, u("▼"));
    // The three buttons stand 15 to the right of their boxes; for the category this is 150 + 1350
    // + 2700 = 4200, so 4215. The lists and the calendar open right under the same boxes: top 1350
    // plus height 330 gives 1680, and 1950 + 330 gives 2280 for the level.
    placeTw(Command3, 150 + 1350 + 2700 + 15, 1350 + 30, 285, 270);
    placeTw(Command4, 150 + 1350 + 2700 + 15, 1950 + 30, 285, 270);
    placeTw(Command5, 4650 + 1350 + 2700 + 15, 1350 + 30, 285, 270);
    List1 = new ListBox(Picture6);
    placeTw(List1, 1500, 1680, 2700, 1700);
    List1->hide();
    List2 = new ListBox(Picture6);
    placeTw(List2, 1500, 2280, 2700, 1100);
    List2->hide();
    MonthView1 = new MonthView(Picture6);
    placeTw(MonthView1, 6000, 1680, 3300, 2700);
    MonthView1->hide();
    Picture6->hide();
}

void frm课题设置::buildPlanArea() {
    Picture8 = new PictureBox(Picture6);
    Picture8->setBorderStyle(1);
    Picture8->setBackColor(RGB(245, 245, 245));
    placeTw(Picture8, 60, 3450, 6975, 3105);
    sectionTitle(Picture8, "课题经费分配计划", 120, 90);
    Label1_23 = kit::label(Picture8, u("金额不等"), 2850, 90, 1200, 300);
    Label1_23->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    Label1_23->hide();
    Picture10[0] = funds::makePictureButton(Picture8, u("保存"), 4410, 30, 1200, 330, 10);
    Picture10[1] = funds::makePictureButton(Picture8, u("删除"), 5700, 30, 1200, 330, 10);
    planBar_ = {Picture10[0], Picture10[1]};
    MSFlexGrid3 = makeGrid(Picture8,
                           "序  |<财务科目                                                               "
                           "|>金额                |",
                           planId);
    placeTw(MSFlexGrid3, 15, 420, 6915, 2640);
    Command1 = cellButton(Picture8, u("…"));
    Text4 = cellEditor(Picture8, true);
}

void frm课题设置::buildRouteArea() {
    Picture9 = new PictureBox(Picture6);
    Picture9->setBorderStyle(1);
    Picture9->setBackColor(RGB(245, 245, 245));
    placeTw(Picture9, 7110, 3450, 6975, 3105);
    sectionTitle(Picture9, "课题经费报销审批环节", 120, 90);
    const char *captions[3] = {"保存", "删除", "插入"};
    // Steps of 1290 hold a button of 1200 and a gap of 90: the three stand at 3120, 4410 and 5700,
    // and the last ends at 6900, inside the area's 6975.
    for (int i = 0; i < 3; ++i) {
        Picture11[i] = funds::makePictureButton(Picture9, u(captions[i]), 3120 + 1290 * i, 30, 1200, 330, 10);
        routeBar_.push_back(Picture11[i]);
    }
    MSFlexGrid4 = makeGrid(Picture9,
                           "序  |部门岗位                                                                     "
                           "|审批人       |||",
                           routeDepartment);
    placeTw(MSFlexGrid4, 15, 420, 6915, 2640);
    Command2 = cellButton(Picture9, u("…"));
}

void frm课题设置::buildMemberArea() {
    sectionTitle(Picture6, "课题小组成员", 300, 6690, 2000);
    Picture12[0] = funds::makePictureButton(Picture6, u("保存"), 2400, 6630, 1200, 330, 10);
    Picture12[1] = funds::makePictureButton(Picture6, u("删除"), 3690, 6630, 1200, 330, 10);
    memberBar_ = {Picture12[0], Picture12[1]};
    MSFlexGrid2 = makeGrid(Picture6,
                           "序 |<职务        |<姓名        |<单位                                   |<职称       "
                           "|<主要任务                                                        |<报销初审|<加入日期       "
                           "|<结束日期       ||",
                           memberEmployee, 450);
    placeTw(MSFlexGrid2, 15, kMemberGridTop, 14100, 1300);
    // Editor and button are children of Picture6 like the member grid itself, because layOverCell
    // and placeCellButton reckon their place from the grid's position in its parent.
    Text2 = cellEditor(Picture6, false);
    Command7 = cellButton(Picture6, u("…"));
}

void frm课题设置::buildSubjectPicker() {
    Picture4 = new PictureBox(Picture6);
    Picture4->setBorderStyle(1);
    Picture4->setBackColor(vbButtonFace);
    placeTw(Picture4, 0, 0, 5175, 4695);
    Label1_4 = kit::label(Picture4, u("经费科目选择选择"), 120, 60, 4800, 300);
    TreeView2 = new TreeView(Picture4);
    placeTw(TreeView2, 60, 390, 5025, 2880);
    const char *labels[2] = {"代码", "名称"};
    for (int i = 0; i < 2; ++i) {
        kit::label(Picture4, u(labels[i]), 120, 3390 + 390 * i, 1050, 300);
        Text5[i] = kit::textBox(Picture4, 1200, 3360 + 390 * i, 3885, 330);
        Text5[i]->setReadOnly(true);
    }
    Command10 = kit::button(Picture4, u("选择"), 2640, 4200, 1125, 375);
    Command9 = kit::button(Picture4, u("取消"), 3900, 4200, 1125, 375);
    // 选择 stays off until a node of a known subject is picked, so Command10_Click is not reached
    // with empty code and name boxes.
    Command10->setEnabled(false);
    Picture4->hide();
}

void frm课题设置::connectEvents() {
    funds::wireToolbar(mainBar_, Picture1, [this](int i) { Picture2_Click(i); });
    funds::wireToolbar(planBar_, Picture8, [this](int i) { Picture10_Click(i); });
    funds::wireToolbar(routeBar_, Picture9, [this](int i) { Picture11_Click(i); });
    funds::wireToolbar(memberBar_, Picture6, [this](int i) { Picture12_Click(i); });
    connect(Picture8, &PictureBox::Click, this, [this] { funds::clearFrames(planBar_); });

    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(MSFlexGrid3, &FlexGrid::Click, this, [this] { MSFlexGrid3_Click(); });
    connect(MSFlexGrid4, &FlexGrid::Click, this, [this] { MSFlexGrid4_Click(); });
    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { MSFlexGrid2_Click(); });
    connect(Command6, &QToolButton::clicked, this, [this] { Command6_Click(); });
    connect(Command1, &QToolButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QToolButton::clicked, this, [this] { Command2_Click(); });
    connect(Command7, &QToolButton::clicked, this, [this] { Command7_Click(); });
    connect(Command3, &QToolButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QToolButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QToolButton::clicked, this, [this] { Command5_Click(); });
    connect(Command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    connect(Command9, &QPushButton::clicked, this, [this] { Picture4->hide(); });
    connect(TreeView2, &TreeView::NodeClick, this, [this](Node *n) { TreeView2_NodeClick(n); });
    connect(List1, &ListBox::Click, this, [this] {
        if (List1->ListIndex() < 0)
            return;
        // The box takes the text of the entry and not a key, so a project keeps its category as
        // plain text. The box stays open for typing as well.
        Text1[2]->setText(List1->List(List1->ListIndex()));
        List1->hide();
    });
    connect(List2, &ListBox::Click, this, [this] {
        if (List2->ListIndex() < 0)
            return;
        Text1[3]->setText(List2->List(List2->ListIndex()));
        List2->hide();
    });
    connect(MonthView1, &MonthView::DateClick, this, [this](const QDate &) {
        Text1[8]->setText(dates::show(MonthView1->Value()));
        MonthView1->hide();
    });
    for (int i = 0; i < 11; ++i)
        events::onGotFocus(i == 5 ? static_cast<QWidget *>(Text1_5) : Text1[i], [this, i] { Text1_GotFocus(i); });

    // What is typed goes at once into the cell below, so the save reads the grid alone.
    // textChanged also fires on setText, and the click handler fills the editor while it is
    // hidden; the visibility test keeps that filling from being written to the grid.
    connect(Text4, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (Text4->isVisible())
            MSFlexGrid3->setTextMatrix(MSFlexGrid3->Row(), MSFlexGrid3->Col(), t);
    });
    events::onKeyPress(Text4, [this](int &k) { Text4_KeyPress(k); });
    core::typePastes(Text4);
    connect(Text2, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (Text2->isVisible())
            MSFlexGrid2->setTextMatrix(MSFlexGrid2->Row(), MSFlexGrid2->Col(), t);
    });
    // A name typed by hand makes the member one without 工号.
    connect(Text2, &QLineEdit::textEdited, this, [this](const QString &) {
        // textEdited fires for typing but not for setText, so merely opening the editor on a name
        // leaves the 工号 in its hidden column. Clearing it on textChanged would cut a chosen member
        // off from his employee record as soon as his cell is clicked.
        if (MSFlexGrid2->Col() == memberName)
            MSFlexGrid2->setTextMatrix(MSFlexGrid2->Row(), memberEmployee, QString());
    });
    events::onKeyPress(Text2, [this](int &k) { Text2_KeyPress(k); });
    Picture3->onChosen = [this](const PostPickerPanel::Choice &c) { takePost(c); };
    // The grid's current row moves on a press released outside it and on
    // the arrow keys, with no click: the editors and pickers opened over the
    // row it leaves close, so that nothing typed or picked next reaches
    // another row. What was typed stays in its own row for its 保存.
    kit::onRowMove(MSFlexGrid3, this, [this](int, int) {
        Text4->hide();
        Command1->hide();
        Picture4->hide();
    });
    kit::onRowMove(MSFlexGrid2, this, [this](int, int) {
        Text2->hide();
        Command7->hide();
        // The post picker is shared by members and route, and its Tag names the button it was
        // opened from. It closes here only when it serves this grid; a row move in the member grid
        // must not shut a choice being made for a route step.
        if (Picture3->Tag == QStringLiteral("Command7"))
            Picture3->hide();
    });
    kit::onRowMove(MSFlexGrid4, this, [this](int, int) {
        Command2->hide();
        if (Picture3->Tag == QStringLiteral("Command2"))
            Picture3->hide();
    });
}

// ---------------------------------------------------------------- load and layout

void frm课题设置::Form_Load() {
    core::showLogonInStatusBar(StatusBar1);
    for (FlexGrid *g : {MSFlexGrid3, MSFlexGrid4, MSFlexGrid2})
        emptySection(g);
    // The sections already have their entry rows by now, so a failed read still leaves grids with
    // the shape their handlers expect. The first DbError ends the sequence, and the lists after it
    // stay unfilled.
    try {
        Picture3->fillDepartments();
        fillSubjectTree();
        类别列表();
        级别列表();
        课题列表();
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
}

void frm课题设置::Form_Activate() { funds::frameAsMaximizedChild(this); }

void frm课题设置::Form_Resize() {
    // The page has a fixed width and is centred: with 16145 twips inside the window, left is
    // (16145 - 14145) / 2 = 1000, and in a narrower window it stays at 0. The height never falls
    // below kListTop + 600.
    const int innerW = ScaleWidthTw();
    const int innerH = ScaleHeightTw() - toTwips(StatusBar1->height());
    const int left = std::max(0, (innerW - kPageWidth) / 2);
    placeTw(Picture1, left, 0, kPageWidth, std::max(innerH, kListTop + 600));
    const int listH = Picture1->ScaleHeight() - kListTop - 45;
    if (listH <= 0)
        return;
    placeTw(Shape2, 0, kListTop, kPageWidth, listH);
    placeTw(MSFlexGrid1, 15, kListTop + 15, kPageWidth - 30, listH - 30);
    placeTw(Picture6, 0, kListTop, kPageWidth, listH);
    // The member grid takes what is left at the bottom of the panel: a listH of 8000 gives 8000 -
    // 7050 - 15 = 935. At 300 or less the grid keeps its former place and size, so it never gets a
    // negative height.
    const int memberH = listH - kMemberGridTop - 15;
    if (memberH > 300)
        placeTw(MSFlexGrid2, 15, kMemberGridTop, 14100, memberH);
}

// ---------------------------------------------------------------- lists

void frm课题设置::课题列表() {
    // The read comes before the grid is touched, so when it throws, the old list stays as it was
    // and drawing is not left switched off.
    const auto projects = rp::listRunningProjects(shared());
    FlexGrid *g = MSFlexGrid1;
    g->setRedraw(false);
    g->setRows(1);
    for (const rp::Project &p : projects) {
        g->AddItem(QString());
        fillListRow(g->Rows() - 1, p);
    }
    WidenGridColumnsToText(g, {0, 1});  // row numbers of thousands of projects, project numbers
    g->setRedraw(true);
}

// The texts stand in the order of the visible columns, since the loop uses the column number as
// the index. The hidden creator is what Command6_Click checks before it opens the project.
void frm课题设置::fillListRow(int row, const rp::Project &p) {
    FlexGrid *g = MSFlexGrid1;
    const QString texts[] = {QString::number(row), p.number, p.name, p.category, p.level, p.source, p.leader,
                             dates::show(p.start), p.period};
    for (int c = listNo; c <= listPeriod; ++c)
        g->setTextMatrix(row, c, texts[c]);
    g->setTextMatrix(row, listCreator, p.creator);
    g->setTextMatrix(row, listId, QString::number(p.id));
    // The picture is the list's only record of the lock, and MSFlexGrid1_Click reads it back to
    // choose the look of the lock button. An empty pixmap therefore has to replace an old symbol
    // when the row is filled again.
    g->setCellPictureAt(row, listLock, p.locked ? funds::lockSymbol() : QPixmap());
}

// Row 0 is the heading, so a hit is 1 or more and callers test for greater than 0. A miss gives
// -1, as when the project has left the running ones since the list was read.
int frm课题设置::rowOfNumber(const QString &number) const {
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        if (MSFlexGrid1->TextMatrix(r, listNumber) == number)
            return r;
    return -1;
}

void frm课题设置::类别列表() {
    List1->Clear();
    for (const auto &e : rp::listCodeEntries<rp::CodeList::Category>(shared()))
        List1->AddItem(e.text);
    // This entry is put after the stored ones, so the box can be filled from the list even when
    // the table has no entries; 级别列表 does the same with its own last entry.
    List1->AddItem(u("其他"));
}

void frm课题设置::级别列表() {
    List2->Clear();
    for (const auto &e : rp::listCodeEntries<rp::CodeList::Level>(shared()))
        List2->AddItem(e.text);
    List2->AddItem(u("无"));
}

// Empties only what the grid shows. The images kept for route and members stay until showRoute and
// showGroup replace them, which is why 新增 calls both once the new project is stored.
void frm课题设置::emptySection(FlexGrid *grid) {
    grid->setRows(1);
    grid->AddItem(QString());
}

void frm课题设置::经费计划列表(const QString &number) { showPlanLines(rp::listPlanLines(shared(), number)); }

// Takes lines as they were read: each must carry an image, which is dereferenced unchecked. The
// whole grid is rebuilt, so rows not yet saved vanish from it, and the images of the earlier
// reading are dropped with them.
void frm课题设置::showPlanLines(const std::vector<rp::PlanLine> &lines) {
    FlexGrid *g = MSFlexGrid3;
    g->setRedraw(false);
    g->setRows(1);
    planAsRead_.clear();
    for (const rp::PlanLine &l : lines) {
        planAsRead_.insert_or_assign(l.id(), *l.image);
        g->AddItem(QString());
        const int r = g->Rows() - 1;
        g->setTextMatrix(r, planNo, QString::number(r));
        // Code and name share one cell with a blank between them, and Command10_Click and 经费计划保存
        // take the code back as the part before the first blank: "A B C" gives code "A". Any other
        // text written to this column has to keep that form.
        g->setTextMatrix(r, planSubject, l.subjectCode + QLatin1Char(' ') + l.subjectName);
        g->setTextMatrix(r, planAmount, l.amount.toPlain());
        g->setTextMatrix(r, planId, QString::number(l.id()));
    }
    g->AddItem(QString());
    g->setRedraw(true);
    showPlanIndicator(rp::planTotal(lines));
}

// Compares the amount in the box with the total of the stored lines, not with the cells. With
// 100.00 in the box and lines of 60.00 and 20.00 stored, the red mark shows; it also shows when
// the box holds no valid amount.
void frm课题设置::showPlanIndicator(Money storedTotal) {
    const std::optional<Money> amount = Money::parseTyped(Text1[7]->text());
    Label1_23->setVisible(!amount || *amount != storedTotal);
}

void frm课题设置::审批环节列表(const QString &number) { showRoute(rp::readRoute(shared(), number)); }

// List image, step images and rows must come from the same read. The writes of a step compare the
// whole route with routeImage_, so a newer list image beside older rows would let a change pass
// that the user never saw.
void frm课题设置::showRoute(const rp::Route &route) {
    FlexGrid *g = MSFlexGrid4;
    g->setRedraw(false);
    g->setRows(1);
    routeAsRead_.clear();
    routeImage_ = route.asRead;
    for (const rp::RouteStep &s : route.steps) {
        routeAsRead_.insert_or_assign(s.id(), *s.image);
        g->AddItem(QString());
        showRouteRow(g->Rows() - 1, s);
    }
    g->AddItem(QString());
    g->setRedraw(true);
}

// Every cell of a route row from the step.
void frm课题设置::showRouteRow(int r, const rp::RouteStep &s) {
    FlexGrid *g = MSFlexGrid4;
    QString post = (s.departmentName.isEmpty() ? s.departmentCode : s.departmentName) + QLatin1Char(' ') +
                   (s.postName.isEmpty() ? s.postCode : s.postName);
    if (s.isOrphan())  // listed so that it can be deleted
        post += u(" (部门或岗位已不存在)");
    // The texts follow the column order, as the loop uses the column number as the index. The
    // first one is the row's place in the grid and not the stored 序.
    const QString texts[] = {QString::number(r), post, s.approver, s.departmentCode, s.postCode,
                             QString::number(s.id())};
    for (int c = 0; c < routeCols; ++c)
        g->setTextMatrix(r, c, texts[c]);
    // The colours are set for sound rows too, so that a row which was red before returns to the
    // ordinary text colour when it is written again.
    kit::paintRow(g, r, routePost, vbWindowBackground, s.isOrphan() ? RGB(255, 0, 0) : OleColorValue(vbWindowText));
}

void frm课题设置::小组成员列表(const QString &number) { showGroup(rp::readGroup(shared(), number)); }

// Same rule as showRoute: the rows, their images and the list image come from one read and are
// replaced together. Member rows not yet saved are lost by it, so a save of one member refreshes
// through takeOwnMemberSave instead.
void frm课题设置::showGroup(const rp::Group &group) {
    FlexGrid *g = MSFlexGrid2;
    g->setRedraw(false);
    g->setRows(1);
    memberAsRead_.clear();
    groupImage_ = group.asRead;
    for (const rp::Member &m : group.members) {
        memberAsRead_.insert_or_assign(m.id(), *m.image);
        g->AddItem(QString());
        showMemberRow(g->Rows() - 1, m);
    }
    g->AddItem(QString());
    g->setRedraw(true);
}

// The row of a step just saved, from the step as the save wrote it; the
// post's text as the picker gave it while it names the stored post.
void frm课题设置::showSavedRouteRow(int r, const rp::RouteStep &s) {
    FlexGrid *g = MSFlexGrid4;
    if (g->TextMatrix(r, routeDepartment) != s.departmentCode || g->TextMatrix(r, routePostCode) != s.postCode) {
        showRouteRow(r, s);
        return;
    }
    // The number cell is left alone here, because 审批人保存 numbers the stored rows right after. The
    // ID must be written before that, as the numbering goes by it.
    g->setTextMatrix(r, routeApprover, s.approver);
    g->setTextMatrix(r, routeId, QString::number(s.id()));
}

// Every cell of a member row from the member.
void frm课题设置::showMemberRow(int r, const rp::Member &m) {
    const QString texts[] = {QString::number(r), m.role, m.name, m.unit, m.title, m.task,
                             m.firstReviewer ? kYes : QString(), dates::show(m.joined), dates::show(m.left),
                             m.employeeId, QString::number(m.id())};
    for (int c = 0; c < memberCols; ++c)
        MSFlexGrid2->setTextMatrix(r, c, texts[c]);
}

// ---------------------------------------------------------------- states

void frm课题设置::setSectionsOn(bool on) {
    for (const auto *bar : {&planBar_, &routeBar_, &memberBar_})
        for (const funds::PictureButton &b : *bar)
            b.setOn(on);
}

// Changes caption and face only. Whether the button acts depends on setOn, which the callers set
// separately.
void frm课题设置::setLockLook(bool locked) {
    Picture2[btnLock].setCaption(locked ? u("已锁定") : u("锁定"));
    Picture2[btnLock].setFace(locked ? funds::lockedFace() : funds::ordinaryFace());
}

// The number can be typed for a new project alone, because it is the key under which lines, steps
// and members are stored. openProject therefore passes false for numberToo, whatever the lock
// says.
void frm课题设置::setHeaderEditable(bool numberToo, bool rest) {
    Text1[0]->setReadOnly(!numberToo);
    for (int i = 1; i < 11; ++i)
        if (i == 5)
            Text1_5->setReadOnly(!rest);
        else
            Text1[i]->setReadOnly(!rest);
}

void frm课题设置::hideSectionEditors() {
    for (QWidget *w : std::initializer_list<QWidget *>{Command1, Command2, Command7, Text2, Text4, Picture3, Picture4})
        w->hide();
}

void frm课题设置::hidePickers() {
    for (QWidget *w : std::initializer_list<QWidget *>{Command3, Command4, Command5, List1, List2, MonthView1})
        w->hide();
}

// Leaves boxes, grids and mode_ as they are. That does no harm to the next project, since both
// ways back into the panel, 添加处理 and openProject, set them anew.
void frm课题设置::showListView() {
    Picture6->hide();
    for (int i : {btnSave, btnDelete, btnBack, btnLock})
        Picture2[i].setOn(false);
}

QString frm课题设置::field(int i) const { return i == 5 ? Text1_5->toPlainText() : Text1[i]->text(); }

void frm课题设置::setField(int i, const QString &text) {
    if (i == 5)
        Text1_5->setPlainText(text);
    else
        Text1[i]->setText(text);
}

// ---------------------------------------------------------------- list and toolbar

void frm课题设置::MSFlexGrid1_Click() {
    showListView();
    setLockLook(false);
    Command6->hide();
    FlexGrid *g = MSFlexGrid1;
    if (g->Rows() <= 1 || g->Row() < 1)
        return;
    const int r = g->Row();
    const int c = g->Col();
    // Cell position and cell picture are those of the current cell, so the column moves to listNo
    // to place the button, then to listLock to read the lock, and then back to the one clicked.
    g->setCol(listNo);
    Command6->setGeometry(tw(g->CellLeft()), tw(g->CellTop()), tw(g->CellWidth()), tw(g->CellHeight()));
    g->setCol(listLock);
    const bool locked = !g->CellPicture().isNull();
    g->setCol(c);
    g->setRow(r);
    Command6->show();
    Command6->raise();
    if (locked)
        setLockLook(true);
}

// Save, delete and lock test their button's state themselves, because a click arrives here even
// for a button that is switched off. The other three work in any state.
void frm课题设置::Picture2_Click(int index) {
    switch (index) {
    case btnAdd:
        添加处理();
        break;
    case btnSave:
        if (Picture2[btnSave].isOn())
            保存处理();
        break;
    case btnDelete:
        if (Picture2[btnDelete].isOn())
            删除处理();
        break;
    case btnBack:
        返回处理();
        break;
    case btnLock:
        if (Picture2[btnLock].isOn())
            锁定处理();
        break;
    case btnExit:
        Unload();
        break;
    default:
        break;
    }
}

void frm课题设置::添加处理() {
    Picture2[btnSave].setOn(true);
    Picture2[btnBack].setOn(true);
    Picture2[btnDelete].setOn(false);
    Picture2[btnLock].setOn(false);
    // Lines, steps and members need a stored project to belong to, so their sections stay shut
    // until 新增 has inserted the header.
    setSectionsOn(false);
    for (FlexGrid *g : {MSFlexGrid3, MSFlexGrid4, MSFlexGrid2})
        emptySection(g);
    hideSectionEditors();
    hidePickers();
    mode_ = QStringLiteral("ADD");
    setLockLook(false);
    // The boxes are emptied first and the defaults written after it; the other way round they
    // would be wiped. The amount starts at 0.00, which projectFromFields turns down, so the user
    // has to type a real one.
    header_.showNone();
    setHeaderEditable(true, true);
    Text1[7]->setText(QStringLiteral("0.00"));
    Text1[8]->setText(dates::show(QDate::currentDate()));
    Text1[10]->setText(u("发表论文"));
    MonthView1->setValue(QDate::currentDate());
    Label1_23->hide();
    Picture6->show();
    Picture6->raise();
    Text1[0]->setFocus();
}

void frm课题设置::Command6_Click() {
    const int r = MSFlexGrid1->Row();
    if (r < 1)
        return;
    // Stops the user early, going by the creator column of the list. It stands before the read, so
    // another user's project is not even opened for viewing.
    if (!core::isOwnMark(MSFlexGrid1->TextMatrix(r, listCreator), user())) {
        MsgBox(MSFlexGrid1->TextMatrix(r, listName) + u(" 课题信息非您输入，您无法修改课题信息"));
        return;
    }
    const QString number = MSFlexGrid1->TextMatrix(r, listNumber);
    try {
        openProject(number);
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
}

// Shows the project from a fresh read, not from its list row, which may be old by now. Only
// afterConflict sets keepTyping; it spares the header boxes, while the three grids are rebuilt and
// lose rows that were not saved.
void frm课题设置::openProject(const QString &number, bool keepTyping) {
    const std::optional<rp::Project> p = rp::loadProject(shared(), number);
    if (!p) {
        MsgBox(rp::numberMissingMessage(number));
        课题列表();
        return;
    }
    // A project locked meanwhile is for viewing only: nothing typed can go with it.
    if (keepTyping && !p->locked)
        header_.showStored(&*p);
    else
        header_.show(*p);
    mode_ = QStringLiteral("EDIT");
    Picture2[btnBack].setOn(true);
    const bool open = !p->locked;
    for (int i : {btnSave, btnDelete, btnLock})
        Picture2[i].setOn(open);
    setSectionsOn(open);
    setHeaderEditable(false, open);
    setLockLook(p->locked);
    hideSectionEditors();
    hidePickers();
    // The header has to be shown before this call, because showPlanIndicator compares the stored
    // total with the amount box and would otherwise judge it by the project shown before.
    经费计划列表(number);
    审批环节列表(number);
    小组成员列表(number);
    Picture6->show();
    Picture6->raise();
}

// The header's boxes: on opening a project, after its own save (from what
// the save wrote), after a refusal (from what is stored); emptied for a new
// one.
void frm课题设置::declareHeader() {
    header_.text(Text1[0], &rp::Project::number);
    header_.text(Text1[1], &rp::Project::name);
    header_.text(Text1[2], &rp::Project::category);
    header_.text(Text1[3], &rp::Project::level);
    header_.text(Text1[4], &rp::Project::source);
    header_.text(Text1_5, &rp::Project::description);
    header_.text(Text1[6], &rp::Project::leader);
    // Amount and date are shown as text by these functions, and projectFromFields reads them back
    // with Money::parseTyped and dates::parse. A change of the shown form has to remain readable
    // there.
    header_.text(Text1[7], [](const rp::Project &p) { return p.amount.toPlain(); });
    header_.text(Text1[8], [](const rp::Project &p) { return dates::show(p.start); });
    header_.text(Text1[9], &rp::Project::period);
    header_.text(Text1[10], &rp::Project::completion);
}

// Throws a DbError instead of returning nothing, so that it surfaces like a failed read. For this
// the call has to stand inside the try: the writes ask for it within the lambda given to
// applyWrite, and 修改 runs under the catch of 保存处理.
const db::Image<rp::ResearchProject> &frm课题设置::openProjectImage() const {
    if (!header_.hasImage())
        throw db::DbError(-1, u("没有打开的课题"));
    return header_.image();
}

// takeOwnRouteSave asks for this outside a try. It can, because the save before it has already
// needed the same image and would have failed without one.
const db::ListImage<rp::ProjectRouteStep> &frm课题设置::openRouteImage() const {
    if (!routeImage_)
        throw db::DbError(-1, u("没有打开的课题"));
    return *routeImage_;
}

const db::ListImage<rp::ProjectMember> &frm课题设置::openGroupImage() const {
    if (!groupImage_)
        throw db::DbError(-1, u("没有打开的课题"));
    return *groupImage_;
}

void frm课题设置::返回处理() { showListView(); }

void frm课题设置::Text1_GotFocus(int index) {
    // Any box that gets the focus closes the lists and the calendar, so none stays open over a
    // field the user has moved on to. The buttons come back only for category, level and date, and
    // only while saving is possible.
    hidePickers();
    if (!Picture2[btnSave].isOn())
        return;
    if (index == 2)
        Command3->show();
    else if (index == 3)
        Command4->show();
    else if (index == 8)
        Command5->show();
}

// A second click closes the list again. The other two pickers are closed first, as they cover
// parts of the same area.
void frm课题设置::Command3_Click() {
    List2->hide();
    MonthView1->hide();
    List1->setVisible(!List1->isVisible());
    List1->raise();
}

void frm课题设置::Command4_Click() {
    List1->hide();
    MonthView1->hide();
    List2->setVisible(!List2->isVisible());
    List2->raise();
}

void frm课题设置::Command5_Click() {
    List1->hide();
    List2->hide();
    MonthView1->setVisible(!MonthView1->isVisible());
    MonthView1->raise();
    // A box without a valid date opens the calendar on today.
    MonthView1->setValue(dates::parse(Text1[8]->text()).value_or(QDate::currentDate()));
}

// ---------------------------------------------------------------- header writes

std::optional<rp::Project> frm课题设置::projectFromFields() {
    // Stops at the first failing check, tells the user and returns nothing, so 保存处理 goes on only
    // with a complete project. In EDIT the number is taken as it stands, since its box is
    // read-only then.
    rp::Project p;
    if (mode_ == QStringLiteral("ADD")) {
        const rp::NumberCheck check = rp::checkProjectNumber(Text1[0]->text());
        if (!check.reason.isEmpty()) {
            MsgBox(check.reason);
            return std::nullopt;
        }
        p.number = check.number;
    } else {
        p.number = Text1[0]->text();
    }
    if (Text1[1]->text().isEmpty()) {
        MsgBox(u("请输入课题名称"));
        return std::nullopt;
    }
    if (Text1[6]->text().isEmpty()) {
        MsgBox(u("请输入负责人"));
        return std::nullopt;
    }
    const QString amountText = Text1[7]->text().trimmed();
    const std::optional<Money> amount = Money::parseTyped(amountText);
    // An empty box and a zero amount get the same request to enter one; only text that cannot be
    // read as money falls through to the next message, which quotes it. The value is used below
    // only after both tests, so *amount is set there.
    if (amountText.isEmpty() || (amount && amount->isZero())) {
        MsgBox(u("请输入课题经费金额"));
        return std::nullopt;
    }
    if (!amount) {
        MsgBox(u("课题经费金额“%1”不是有效的金额，最多两位小数，请核对").arg(amountText));
        return std::nullopt;
    }
    const QString startText = Text1[8]->text().trimmed();
    const std::optional<QDate> start = dates::parse(startText);
    if (!start) {
        MsgBox(startText.isEmpty() ? u("请输入立项日期")
                                   : u("立项日期“%1”无效，请按“YYYY-MM-DD”输入").arg(startText));
        return std::nullopt;
    }
    p.name = Text1[1]->text();
    p.category = Text1[2]->text();
    p.level = Text1[3]->text();
    p.source = Text1[4]->text();
    p.description = Text1_5->toPlainText();
    p.leader = Text1[6]->text();
    p.amount = *amount;
    p.start = *start;
    p.period = Text1[9]->text();
    p.completion = Text1[10]->text();
    p.creator = user().employeeId();
    return p;
}

void frm课题设置::保存处理() {
    const std::optional<rp::Project> p = projectFromFields();
    if (!p)
        return;
    // Refusals and conflicts are told inside 新增 and 修改; only database errors arrive at this catch.
    try {
        if (mode_ == QStringLiteral("ADD"))
            新增(*p);
        else
            修改(*p);
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
}

void frm课题设置::新增(const rp::Project &p) {
    rp::Project saved;
    std::optional<rp::Route> route;
    std::optional<rp::Group> group;
    const db::WriteResult r = rp::insertProject(shared(), user(), p, &saved, &route, &group);
    // On a refusal nothing on the screen has changed: the mode is still ADD and the typed boxes
    // stay, so the user can correct the number and save again.
    if (!r) {
        MsgBox(r.reason);
        return;
    }
    header_.showSaved(saved);
    // Its route and members as the insert left them: their first writes hold
    // this project's lists, never those of the project shown before.
    showRoute(*route);
    showGroup(*group);
    MSFlexGrid1->AddItem(QString());
    const int row = MSFlexGrid1->Rows() - 1;
    fillListRow(row, saved);
    MSFlexGrid1->setRow(row);
    // From here the project is a stored one and the panel goes on in EDIT without being opened
    // again. The number is fixed, the sections open, and the next save updates. Were mode_ left at
    // ADD, that save would try to insert the same number a second time.
    Text1[0]->setReadOnly(true);
    setSectionsOn(true);
    mode_ = QStringLiteral("EDIT");
    Picture2[btnDelete].setOn(true);
    Picture2[btnLock].setOn(true);
    // A new project has no stored lines, so its total is zero. As projectFromFields let no zero
    // amount through, the red mark appears until a plan is saved.
    showPlanIndicator(Money());
}

void frm课题设置::修改(const rp::Project &p) {
    rp::Project saved;
    const db::WriteResult r = rp::updateProject(shared(), user(), openProjectImage(), p, &saved);
    // A project that is gone gets its own message and the panel stays as it is, with the typing
    // still to be read; the other failures go through afterConflict.
    if (r.kind == db::WriteResult::Kind::Gone) {
        MsgBox(rp::numberMissingMessage(p.number));
        return;
    }
    if (!r) {
        afterConflict(r);
        return;
    }
    header_.showSaved(saved);
    if (const int row = rowOfNumber(p.number); row > 0)
        fillListRow(row, saved);
    // The total is read from the database because the grid may hold amounts typed but not saved,
    // and the mark speaks of the stored plan.
    showPlanIndicator(rp::planTotal(rp::listPlanLines(shared(), p.number)));
}

// Another workstation changed, locked or deleted the project meanwhile: say
// so, read the list again and show the project as it is stored now (a locked
// one as locked); only a project no longer listed leaves the panel.
void frm课题设置::afterConflict(const db::WriteResult &r) {
    // A refusal, say for a subject that occurs twice, means the stored data has not moved away
    // from the images, so reloading is not needed and would only cost the user his rows.
    if (r.kind == db::WriteResult::Kind::Refused) {
        MsgBox(r.reason);
        return;
    }
    const QString no = number();
    kit::tellChangedMeanwhile(u("课题“%1”").arg(no));
    Command6->hide();
    try {
        课题列表();
        // The list holds running projects only, so one that was deleted or has got an end date is
        // not found and the panel closes. The same happens when one of the reads fails.
        if (rowOfNumber(no) > 0) {
            openProject(no, true);
            return;
        }
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
    showListView();
}

// Runs a write and reports whatever went wrong, so a caller that gets false just returns. The
// write comes as a function so that errors thrown while its arguments are put together are caught
// here too. `made` is set on success alone.
bool frm课题设置::applyWrite(const std::function<db::WriteResult()> &write, QVariant *made) {
    db::WriteResult r;
    try {
        r = write();
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
        return false;
    }
    if (!r) {
        afterConflict(r);
        return false;
    }
    if (made)
        *made = r.value;
    return true;
}

void frm课题设置::删除处理() {
    const QString no = number();
    if (MsgBox(u("确认要删除编号 ") + no + u(" ") + Text1[1]->text() + u(" 的课题信息"), dlg::vbYesNo) != dlg::vbYes)
        return;
    if (!applyWrite([&] { return rp::deleteProject(shared(), user(), openProjectImage()); }))
        return;
    const int row = rowOfNumber(no);
    if (row > 0) {
        // With Rows() at 2 the project is the only one, and the grid is cut back to its heading.
        // Otherwise the rows below move up and are numbered again: after row 3 goes, the former
        // row 4 stands at 3 and shows 3.
        if (MSFlexGrid1->Rows() > 2) {
            MSFlexGrid1->RemoveItem(row);
            for (int i = row; i < MSFlexGrid1->Rows(); ++i)
                MSFlexGrid1->setTextMatrix(i, listNo, QString::number(i));
        } else {
            MSFlexGrid1->setRows(1);
        }
    }
    showListView();
    setLockLook(false);
    Command6->hide();
}

void frm课题设置::锁定处理() {
    const QString no = number();
    // The checks read what is stored, not the boxes; the lock repeats them.
    if (!applyWrite([&] {
            // The check is dressed as a write result so that applyWrite reports a refusal or a
            // database error as it does for real writes. It runs before the question, so nobody is
            // asked to confirm a lock that cannot be made.
            const QString refusal = rp::lockRefusal(shared(), no);
            return refusal.isEmpty() ? db::WriteResult::done() : db::WriteResult::refused(refusal);
        }))
        return;
    if (MsgBox(u("请确认要锁定课题信息？\r\n\r\n【提醒】一旦锁定，课题的任何信息都不能再修改了"), dlg::vbYesNo) != dlg::vbYes)
        return;
    rp::Project locked;
    if (!applyWrite([&] { return rp::lockProject(shared(), user(), openProjectImage(), &locked); }))
        return;
    header_.showSaved(locked);
    if (const int row = rowOfNumber(no); row > 0)
        fillListRow(row, locked);
    setLockLook(true);
    // The open panel becomes view-only in the same way as openProject shows a locked project:
    // buttons and sections off, editors and pickers gone.
    for (int i : {btnSave, btnDelete, btnLock})
        Picture2[i].setOn(false);
    setSectionsOn(false);
    hideSectionEditors();
    hidePickers();
}

// ---------------------------------------------------------------- cell editors

void frm课题设置::clickCell(FlexGrid *grid, int row, int col) {
    // Moves the current cell and then runs the grid's click handler as if the user had clicked
    // there. Moving first matters, because the handlers read row and column from the grid. The
    // last branch serves the member grid.
    grid->setRow(row);
    grid->setCol(col);
    if (grid == MSFlexGrid1)
        MSFlexGrid1_Click();
    else if (grid == MSFlexGrid3)
        MSFlexGrid3_Click();
    else if (grid == MSFlexGrid4)
        MSFlexGrid4_Click();
    else
        MSFlexGrid2_Click();
}

void frm课题设置::layOverCell(FlexGrid *grid, QWidget *editor) {
    // The row is scrolled into view before the cell is measured, since its position changes with
    // the scrolling. Adding the grid's own x and y gives coordinates of the parent, so editor and
    // grid must have the same parent.
    if (!grid->RowIsVisible(grid->Row()))
        grid->setTopRow(grid->Row());
    editor->setGeometry(grid->x() + tw(grid->CellLeft()), grid->y() + tw(grid->CellTop()), tw(grid->CellWidth()),
                        tw(grid->CellHeight()));
    editor->show();
    editor->raise();
}

void frm课题设置::placeCellButton(FlexGrid *grid, int row, int col, QWidget *button) {
    const int r = grid->Row(), c = grid->Col();
    grid->setRow(row);
    grid->setCol(col);
    if (!grid->RowIsVisible(row))
        grid->setTopRow(row);
    // The button is a square at the right end of the cell, centred in height and never larger than
    // 255 twips. In pixels, for a cell at left 40, 200 wide and 20 high with tw(255) = 17, it
    // stands at 40 + 200 - 17 - 1 = 222, one pixel below the cell's top.
    const int h = std::min(tw(grid->CellHeight()), tw(255));
    button->setGeometry(grid->x() + tw(grid->CellLeft() + grid->CellWidth()) - h - 1,
                        grid->y() + tw(grid->CellTop()) + (tw(grid->CellHeight()) - h) / 2, h, h);
    // The current cell goes back to where it was. In the member grid the button sits in the unit
    // column while Text2 may lie over the name, and Text2 writes its text to the current column.
    grid->setRow(r);
    grid->setCol(c);
    button->show();
    button->raise();
}

// For a row that was never stored; callers keep the entry row away from it. The rows above the
// entry row are numbered by place. With rows 1 to 3 and the entry row at 4, removing row 3 leaves
// the entry row at 3, and the selection lands on it.
void frm课题设置::removeUnsavedRow(FlexGrid *grid, int row) {
    grid->RemoveItem(row);
    for (int r = 1; r < grid->Rows() - 1; ++r)
        grid->setTextMatrix(r, 0, QString::number(r));
    grid->setRow(std::min(row, grid->Rows() - 1));
}

// ---------------------------------------------------------------- plan lines

void frm课题设置::MSFlexGrid3_Click() {
    Command1->hide();
    Text4->hide();
    if (!sectionOn(Picture10[0]))
        return;
    FlexGrid *g = MSFlexGrid3;
    if (g->Row() < 1)
        return;
    if (g->Col() == planSubject) {
        placeCellButton(g, g->Row(), planSubject, Command1);
    } else if (g->Col() == planAmount) {
        Text4->setText(g->TextMatrix(g->Row(), planAmount));
        layOverCell(g, Text4);
        Text4->setFocus();
        Text4->selectAll();
    }
}

void frm课题设置::Command1_Click() {
    Picture4->move(0, 0);
    Picture4->show();
    Picture4->raise();
    const QString cell = MSFlexGrid3->TextMatrix(MSFlexGrid3->Row(), planSubject);
    if (cell.isEmpty()) {
        TreeView2->setSelectedItem(nullptr);
        Text5[0]->clear();
        Text5[1]->clear();
        Command10->setEnabled(false);
        return;
    }
    // A subject added since the tree was read is read with the tree again;
    // one that is no finance subject leaves the picker empty, never on the
    // subject of the line shown before.
    if (!pickSubjectNode(cell)) {
        fillSubjectTree();
        if (!pickSubjectNode(cell)) {
            TreeView2->setSelectedItem(nullptr);
            Text5[0]->clear();
            Text5[1]->clear();
            Command10->setEnabled(false);
        }
    }
}

// Looks for the node whose whole text equals the cell, code and name together, so a subject
// renamed since the line was shown is not found by its code. Nodes count from 1. The click handler
// is called directly to fill the two boxes.
bool frm课题设置::pickSubjectNode(const QString &cell) {
    for (int i = 1; i <= TreeView2->Nodes().Count(); ++i) {
        Node *n = TreeView2->Nodes().Item(i);
        if (n->Text() == cell) {
            TreeView2->setSelectedItem(n);
            TreeView2_NodeClick(n);
            return true;
        }
    }
    return false;
}

void frm课题设置::fillSubjectTree() {
    // subjects_ and the nodes are filled from the same read, because TreeView2_NodeClick finds
    // code and name in subjects_ by the node's key. The key is the code behind a "$", which that
    // handler cuts off with mid(1): "$12" stands for code 12.
    subjects_ = masterdata::subjectList(shared(), QDate::currentDate(), masterdata::EndedSubjects::Listed);
    TreeView2->Nodes().Clear();
    for (const masterdata::SubjectEntry &s : subjects_)
        TreeView2->Nodes().Add(QStringLiteral("$") + s.code, s.text());
}

void frm课题设置::TreeView2_NodeClick(Node *node) {
    if (!node)
        return;
    const QString code = node->Key().mid(1);
    for (const masterdata::SubjectEntry &s : subjects_) {
        if (s.code == code) {
            Text5[0]->setText(s.code);
            Text5[1]->setText(s.name);
            Command10->setEnabled(true);
            return;
        }
    }
}

void frm课题设置::Command10_Click() {
    FlexGrid *g = MSFlexGrid3;
    const QString candidate = Text5[0]->text() + QLatin1Char(' ') + Text5[1]->text();
    const int row = g->Row();
    for (int r = 1; r < g->Rows(); ++r) {
        // Compares codes only and skips the row being edited, so choosing the same subject again
        // for its own line is allowed. A plan has each subject once, and savePlanLines is told the
        // same lines later.
        if (r != row && g->TextMatrix(r, planSubject).section(QLatin1Char(' '), 0, 0) == Text5[0]->text()) {
            MsgBox(candidate + u("这个科目已经存在，请核对"));
            return;
        }
    }
    g->setTextMatrix(row, planSubject, candidate);
    // A choice in the entry row turns it into a new line: it gets its number and a fresh entry row
    // below. The amount editor opens next, so the user can type on.
    if (isEntryRow(g, row)) {
        g->AddItem(QString());
        g->setTextMatrix(row, planNo, QString::number(row));
    }
    Picture4->hide();
    clickCell(g, row, planAmount);
}

void frm课题设置::Text4_KeyPress(int &keyAscii) {
    // Enter finishes the amount and goes to the subject cell of the entry row, ready for another
    // line. The key is set to 0 so that nothing further is done with it; other keys pass the
    // decimal filter.
    if (keyAscii == vbKeyReturn) {
        keyAscii = 0;
        clickCell(MSFlexGrid3, MSFlexGrid3->Rows() - 1, planSubject);
        return;
    }
    core::FilterDecimalKey(keyAscii, Text4);
}

void frm课题设置::Picture10_Click(int index) {
    if (!sectionOn(Picture10[0]))
        return;
    if (index == 0)
        经费计划保存();
    else
        经费计划删除();
}

void frm课题设置::经费计划保存() {
    FlexGrid *g = MSFlexGrid3;
    std::vector<rp::PlanLine> lines;
    // Collects the rows above the entry row, changed or not, and sends them together. An empty
    // amount counts as zero, while one that cannot be read stops the save and opens the editor on
    // its cell.
    for (int r = 1; r < g->Rows() - 1; ++r) {
        if (g->TextMatrix(r, planSubject).isEmpty()) {
            MsgBox(u("请确定科目"));
            return;
        }
        const QString amountText = g->TextMatrix(r, planAmount).trimmed();
        const std::optional<Money> amount = amountText.isEmpty() ? Money() : Money::parseTyped(amountText);
        if (!amount) {
            MsgBox(u("第%1行的金额“%2”不是有效的金额，最多两位小数，请核对").arg(r).arg(amountText));
            clickCell(g, r, planAmount);
            return;
        }
        // A row picked but never saved has an empty ID cell, so it gets no image and is inserted;
        // the others are updated over the image of their last reading.
        const qint64 id = g->TextMatrix(r, planId).toLongLong();
        lines.push_back({g->TextMatrix(r, planSubject).section(QLatin1Char(' '), 0, 0), {}, *amount,
                         keptImage(planAsRead_, id)});
    }
    // With no lines to write the plan is only read again, which brings back what is stored.
    if (lines.empty()) {
        经费计划列表(number());
    } else {
        // The lines as the save left them, read inside it.
        std::vector<rp::PlanLine> saved;
        if (!applyWrite([&] { return rp::savePlanLines(shared(), user(), openProjectImage(), lines, &saved); }))
            return;
        showPlanLines(saved);
    }
    Command1->hide();
    Text4->hide();
}

void frm课题设置::经费计划删除() {
    FlexGrid *g = MSFlexGrid3;
    const int row = g->Row();
    if (row < 1 || isEntryRow(g, row))
        return;
    const qint64 id = g->TextMatrix(row, planId).toLongLong();
    Command1->hide();
    Text4->hide();
    if (id == 0) {  // never stored: it only leaves the grid
        removeUnsavedRow(g, row);
        return;
    }
    const std::optional<db::Image<rp::ProjectPlanLine>> line = keptImage(planAsRead_, id);
    std::vector<rp::PlanLine> left;
    if (line && applyWrite([&] { return rp::deletePlanLine(shared(), user(), openProjectImage(), *line, &left); }))
        showPlanLines(left);  // as the delete left them, read inside it
}

// ---------------------------------------------------------------- route

void frm课题设置::MSFlexGrid4_Click() {
    Command2->hide();
    if (!sectionOn(Picture11[0]) || MSFlexGrid4->Row() < 1)
        return;
    // The post is the one cell of a step that can be edited, wherever in the row the click fell.
    // The approver comes with the chosen post and is not typed.
    MSFlexGrid4->setCol(routePost);
    placeCellButton(MSFlexGrid4, MSFlexGrid4->Row(), routePost, Command2);
}

void frm课题设置::Command2_Click() {
    // The picker lies in Picture6 and the button in Picture9, so Picture9's x is added before the
    // right edges are lined up. A button ending at 791 and a picker 500 wide put the picker at
    // 291; a picker wider than 791 starts at 0.
    const int right = Picture9->x() + Command2->x() + Command2->width();
    Picture3->move(std::max(0, right - Picture3->width()), 0);
    Picture3->toggleFor(QStringLiteral("Command2"), u("报销审批人选择"));
}

void frm课题设置::takePost(const PostPickerPanel::Choice &c) {
    // One picker serves two grids and its Tag tells which row gets the choice. The cells are
    // written directly and not through Text2, so the rule that a typed name clears the 工号 does not
    // touch the one just set.
    if (Picture3->Tag == QStringLiteral("Command7")) {
        FlexGrid *g = MSFlexGrid2;
        const int r = g->Row();
        g->setTextMatrix(r, memberUnit, c.departmentName);
        g->setTextMatrix(r, memberEmployee, c.holderId);
        g->setTextMatrix(r, memberName, c.holderName);
        clickCell(g, r, memberTitle);
        return;
    }
    FlexGrid *g = MSFlexGrid4;
    const int r = g->Row();
    g->setTextMatrix(r, routePost, c.departmentName + QLatin1Char(' ') + c.postName + QLatin1Char(' '));
    g->setTextMatrix(r, routeApprover, c.holderName);
    // The two codes in the hidden columns are what 审批人保存 stores; the text of the post is for the
    // reader only. Nothing is written to the database until then.
    g->setTextMatrix(r, routeDepartment, c.departmentCode);
    g->setTextMatrix(r, routePostCode, c.postCode);
    // Takes away the red of a step whose department or post was gone, now that another post has
    // been picked for it.
    kit::paintRow(g, r, routePost, vbWindowBackground, vbWindowText);
}

void frm课题设置::Picture11_Click(int index) {
    FlexGrid *g = MSFlexGrid4;
    if (!sectionOn(Picture11[0]) || g->Row() < 1)
        return;
    // All three buttons need a row with a post. For 插入 this also means that no second blank row
    // can be put in while the one just inserted is still empty.
    if (g->TextMatrix(g->Row(), routePostCode).isEmpty()) {
        MsgBox(u("请确定审批人"));
        return;
    }
    if (index == 0) {
        审批人保存();
    } else if (index == 1) {
        删除审批人();
    } else if (!isEntryRow(g, g->Row())) {
        // The blank row goes in above the current one and takes over its place, so the new step
        // will stand before it. On the entry row there is nothing to do, as that row already adds
        // at the end.
        const int row = g->Row();
        g->AddItem(QString(), row);
        g->setRow(row);
        MSFlexGrid4_Click();
    }
}

void frm课题设置::审批人保存() {
    FlexGrid *g = MSFlexGrid4;
    const int row = g->Row();
    rp::RouteStep step;
    const qint64 stepId = g->TextMatrix(row, routeId).toLongLong();
    step.departmentCode = g->TextMatrix(row, routeDepartment);
    step.postCode = g->TextMatrix(row, routePostCode);
    step.approver = g->TextMatrix(row, routeApprover);
    step.image = keptImage(routeAsRead_, stepId);
    // The stored steps in the order shown, the one saved where it stands.
    std::vector<qint64> order;
    // With stored steps 11 and 12 and a new row between them, this gives 11, 0, 12, the 0 standing
    // for the step being saved. Other rows not yet stored have no ID and are passed over, as the
    // database knows nothing of them.
    for (int r = 1; r < g->Rows(); ++r) {
        const qint64 id = g->TextMatrix(r, routeId).toLongLong();
        if (r == row)
            order.push_back(stepId);
        else if (id != 0)
            order.push_back(id);
    }
    QVariant id;
    std::optional<rp::Route> saved;
    if (!applyWrite(
            [&] { return rp::saveRouteStep(shared(), user(), openProjectImage(), openRouteImage(), step, order, &saved); },
            &id))
        return;
    takeOwnRouteSave(id.toLongLong(), row, std::move(*saved));
    // The numbers as stored: the saved steps 1..n in the order shown.
    int seq = 0;
    // Runs after takeOwnRouteSave, which has written the new step's ID into its row; before it the
    // step would be skipped and the numbers would be one short. Rows still to be saved keep
    // whatever number cell they have.
    for (int r = 1; r < g->Rows(); ++r)
        if (!g->TextMatrix(r, routeId).isEmpty())
            g->setTextMatrix(r, routeNo, QString::number(++seq));
    if (isEntryRow(g, row))
        g->AddItem(QString());
    Command2->hide();
}

void frm课题设置::删除审批人() {
    FlexGrid *g = MSFlexGrid4;
    const int row = g->Row();
    if (isEntryRow(g, row))
        return;
    const qint64 id = g->TextMatrix(row, routeId).toLongLong();
    Command2->hide();
    if (id == 0) {
        removeUnsavedRow(g, row);
        return;
    }
    if (MsgBox(u("确认要删除") + g->TextMatrix(row, routePost) + u("这个审批人?"), dlg::vbYesNo) != dlg::vbYes)
        return;
    // The image must be the one of the last reading, since the delete compares with it. Showing
    // the route again afterwards brings the new numbers and drops rows not yet saved.
    const std::optional<db::Image<rp::ProjectRouteStep>> step = keptImage(routeAsRead_, id);
    std::optional<rp::Route> left;
    if (step && applyWrite([&] {
            return rp::deleteRouteStep(shared(), user(), openProjectImage(), openRouteImage(), *step, &left);
        }))
        showRoute(*left);  // as the delete left it, read inside it
}

// After this window's own save of a step, which numbered the whole route:
// the saved step as stored (its approver is the post's holder as the tables
// name him), and the other steps as read now, images and places together,
// when nothing but that save changed them; otherwise they keep their old
// reading, and the next write of the route meets "changed meanwhile". A
// post picked into another row and not yet saved stays as picked.
void frm课题设置::takeOwnRouteSave(qint64 saved, int row, const rp::Route &now) {
    // Judged before routeImage_ is replaced, because it compares the old reading with the new. An
    // own save changes 序 in other steps too: one put between 1 and 2 makes the former 2 a 3, and
    // without fresh images the next write of that step would be taken for a conflict with another
    // workstation.
    const bool onlyOurs = funds::onlyOwnWriteBetween(openRouteImage(), now.asRead, saved, u("序"));
    if (onlyOurs)
        routeImage_ = now.asRead;
    for (const rp::RouteStep &stored : now.steps) {
        if (stored.id() == saved)
            showSavedRouteRow(row, stored);
        else if (!onlyOurs)
            continue;
        routeAsRead_.insert_or_assign(stored.id(), *stored.image);
    }
}

// ---------------------------------------------------------------- members

void frm课题设置::MSFlexGrid2_Click() {
    Text2->hide();
    Command7->hide();
    FlexGrid *g = MSFlexGrid2;
    if (!sectionOn(Picture12[0]) || g->Row() < 1)
        return;
    const int r = g->Row();
    if (g->Col() == memberReviewer) {
        // Only a member with a 工号 can carry the mark. A click takes an existing mark off or, after
        // 初审唯一性 has cleared the way, sets it; the cell has no editor, so the click moves on to the
        // joining date. Nothing is stored until the row is saved.
        if (!g->TextMatrix(r, memberEmployee).isEmpty()) {
            if (!g->TextMatrix(r, memberReviewer).isEmpty())
                g->setTextMatrix(r, memberReviewer, QString());
            else if (初审唯一性())
                g->setTextMatrix(r, memberReviewer, kYes);
        }
        clickCell(g, r, memberJoined);
        return;
    }
    if (g->Col() < memberRole || g->Col() > memberLeft)
        return;
    // Text2 is hidden at this point, so loading the cell's text is not written back to the grid.
    // The picker button appears for name and unit alike, because a choice from the posts fills
    // both.
    Text2->setText(g->TextMatrix(r, g->Col()));
    layOverCell(g, Text2);
    if (g->Col() == memberName || g->Col() == memberUnit)
        placeCellButton(g, r, memberUnit, Command7);
    Text2->setFocus();
}

// Answers whether the caller may set the mark. The first row found with it is offered for
// replacement: on yes it loses the mark in the grid only, on no everything stays. The stored mark
// moves when the new reviewer's own row is saved.
bool frm课题设置::初审唯一性() {
    FlexGrid *g = MSFlexGrid2;
    for (int r = 1; r < g->Rows(); ++r) {
        if (g->TextMatrix(r, memberReviewer) != kYes)
            continue;
        if (MsgBox(u("已经设置") + g->TextMatrix(r, memberName) + u("为报销初审人，是否要修改报销初审人？"),
                   dlg::vbYesNo) != dlg::vbYes)
            return false;
        g->setTextMatrix(r, memberReviewer, QString());
        return true;
    }
    return true;
}

void frm课题设置::Text2_KeyPress(int &keyAscii) {
    if (keyAscii != vbKeyReturn)
        return;
    keyAscii = 0;
    FlexGrid *g = MSFlexGrid2;
    if (g->Col() == memberLeft) {
        // The text is in the grid already, so hiding the editor loses nothing. Leaving the last
        // editable column with Enter saves the row as the 保存 button would, checks included.
        Text2->hide();
        Picture12_Click(0);
        return;
    }
    clickCell(g, g->Row(), g->Col() + 1);
}

void frm课题设置::Command7_Click() {
    // The picker opens above the button with a gap of 15 twips, as the member grid is at the foot
    // of the panel. If it is too tall for that, it starts at the top edge.
    Picture3->move(0, std::max(0, Command7->y() - tw(15) - Picture3->height()));
    Picture3->toggleFor(QStringLiteral("Command7"), u("小组成员选择"));
}

void frm课题设置::Picture12_Click(int index) {
    if (!sectionOn(Picture12[0]))
        return;
    if (index == 1) {
        组员删除();
        return;
    }
    FlexGrid *g = MSFlexGrid2;
    const int r = g->Row();
    if (r < 1)
        return;
    struct Check { int col; const char *message; };
    for (const Check &c : {Check{memberRole, "请输入该成员在课题组中的职务"}, Check{memberName, "请输入姓名"},
                           Check{memberUnit, "请输入单位"}}) {
        if (g->TextMatrix(r, c.col).isEmpty()) {
            MsgBox(u(c.message));
            return;
        }
    }
    // 组员保存 dereferences the parsed joining date without a test of its own, so it must not be
    // reached except through this check.
    if (!dates::parse(g->TextMatrix(r, memberJoined).trimmed())) {
        MsgBox(u("加入日期非法"));
        return;
    }
    const QString left = g->TextMatrix(r, memberLeft).trimmed();
    if (!left.isEmpty() && !dates::parse(left)) {
        MsgBox(u("结束日期非法"));
        return;
    }
    组员保存();
}

void frm课题设置::组员保存() {
    FlexGrid *g = MSFlexGrid2;
    const int r = g->Row();
    rp::Member m;
    const qint64 memberKey = g->TextMatrix(r, memberId).toLongLong();
    m.employeeId = g->TextMatrix(r, memberEmployee);
    m.role = g->TextMatrix(r, memberRole);
    m.name = g->TextMatrix(r, memberName);
    m.unit = g->TextMatrix(r, memberUnit);
    m.title = g->TextMatrix(r, memberTitle);
    m.task = g->TextMatrix(r, memberTask);
    m.firstReviewer = !g->TextMatrix(r, memberReviewer).isEmpty();
    m.joined = *dates::parse(g->TextMatrix(r, memberJoined).trimmed());
    // An empty leaving date becomes a null date, which means the person is still a member. Text
    // that is no date cannot get here, as Picture12_Click has turned it down.
    m.left = dates::parse(g->TextMatrix(r, memberLeft).trimmed()).value_or(QDate());
    m.image = keptImage(memberAsRead_, memberKey);
    QVariant id;
    std::optional<rp::Group> saved;
    if (!applyWrite([&] { return rp::saveMember(shared(), user(), openProjectImage(), openGroupImage(), m, &saved); },
                    &id))
        return;
    // The ID and the cleared marks have to be in the grid before takeOwnMemberSave runs. It finds
    // rows by ID and compares their marks with the stored ones; an old mark still showing would
    // look like a change made elsewhere.
    g->setTextMatrix(r, memberId, QString::number(id.toLongLong()));
    if (m.firstReviewer)  // the table keeps one first reviewer; so does the grid
        for (int row = 1; row < g->Rows(); ++row)
            if (row != r)
                g->setTextMatrix(row, memberReviewer, QString());
    takeOwnMemberSave(id.toLongLong(), r, *saved);
    if (isEntryRow(g, r))
        g->AddItem(QString());
    Text2->hide();
    Picture3->hide();
    Command7->hide();
}

// After this window's own save of a member: the member as stored (one
// chosen from the posts has the archive's name), and a stored member whose
// first reviewer's mark that save took, and nothing else, as read now (what
// is typed in its row is kept). A member's new reading is taken only where
// its mark is the one its row shows: a mark another workstation moved
// meanwhile leaves the row on its old reading, which its next save compares.
// The members' list is taken as read now only when nothing but that save
// changed it; otherwise the next write that moves the mark meets "changed
// meanwhile".
void frm课题设置::takeOwnMemberSave(qint64 saved, int row, const rp::Group &now) {
    FlexGrid *g = MSFlexGrid2;
    // Tells whether the grid shows the mark as it is stored: both set or both unset. The
    // comparison is between "cell not empty" and the stored flag.
    const auto markShown = [g](const rp::Member &stored) {
        for (int r = 1; r < g->Rows(); ++r)
            if (g->TextMatrix(r, memberId).toLongLong() == stored.id())
                return !g->TextMatrix(r, memberReviewer).isEmpty() == stored.firstReviewer;
        return true;  // not in the grid: nothing shown of it
    };
    if (funds::onlyOwnWriteBetween(openGroupImage(), now.asRead, saved, u("报销")) &&
        std::all_of(now.members.begin(), now.members.end(), markShown))
        groupImage_ = now.asRead;
    for (const rp::Member &stored : now.members) {
        const auto read = memberAsRead_.find(stored.id());
        if (stored.id() == saved) {
            memberAsRead_.insert_or_assign(saved, *stored.image);
            // The saved member is shown from the database in full, while for the others only the
            // image is renewed. Say A had the mark and B is saved with it: A's image differs only
            // in 报销 and his row shows none, so he gets the new image and can be saved next without
            // a false conflict.
            showMemberRow(row, stored);
        } else if (read != memberAsRead_.end() && funds::changedOnlyIn(read->second, *stored.image, u("报销")) &&
                   markShown(stored)) {
            read->second = *stored.image;
        }
    }
}

void frm课题设置::组员删除() {
    FlexGrid *g = MSFlexGrid2;
    const int row = g->Row();
    if (row < 1 || isEntryRow(g, row))
        return;
    const qint64 id = g->TextMatrix(row, memberId).toLongLong();
    // The editor closes before the row goes, or it would stay open over whichever row moves up
    // into its place.
    Text2->hide();
    Command7->hide();
    if (id == 0) {
        removeUnsavedRow(g, row);
        return;
    }
    if (MsgBox(u("确认要删除") + g->TextMatrix(row, memberName) + u("这个小组成员?"), dlg::vbYesNo) != dlg::vbYes)
        return;
    // Without an image nothing is deleted, since there would be nothing to compare. The group
    // image goes along because the remaining members are numbered again, and the grid is then
    // rebuilt from what the delete left.
    const std::optional<db::Image<rp::ProjectMember>> m = keptImage(memberAsRead_, id);
    std::optional<rp::Group> left;
    if (m && applyWrite([&] { return rp::deleteMember(shared(), user(), openProjectImage(), openGroupImage(), *m, &left); }))
        showGroup(*left);  // as the delete left it, read inside it
}
