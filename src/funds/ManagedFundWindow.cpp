/*
 * Lists the managed funds and opens one in a panel with its header and three pages: plan lines,
 * members and approvers. What the user types or picks lands in the rows held here (plan_,
 * members_, approvers_), and a write from the panel passes funds::managed the images read earlier,
 * so that a change from another workstation is noticed. A write that succeeds hands back what it
 * stored, and the rows take that over; one that did not happen goes through conflict, which may
 * show the whole fund afresh. mode_ tells a closed panel from a new fund and a stored one, and the
 * pages open for use once the header is stored. Grid rows count from 1 and vector elements from 0;
 * a row not yet stored has no image and stands last.
 */
#include "funds/ManagedFundWindow.h"

#include "core/FormKit.h"
#include "core/KeyFilters.h"
#include "core/ShownRecord.h"
#include "core/LogonContext.h"
#include "core/UserStatusBar.h"
#include "funds/DepartmentPosts.h"
#include "funds/FundListFrame.h"
#include "funds/FundTables.h"
#include "masterdata/DepartmentTree.h"
#include "plan/AnnualPlanData.h"
#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

#include <QStyle>

namespace mg = funds::managed;
using dlg::MsgBox;

namespace {

// Positions and sizes in this window are in twips. The page width follows from the header: a page
// starts at 240 and ends at 240 + 11835 = 12075, where the name box ends too (5500 + 6575). Its
// bottom edge, 2370 + 5700 = 8070, leaves room for the buttons at 8250.
constexpr int kPanelWidth = 12315;
constexpr int kPanelHeight = 8835;
constexpr int kAreaWidth = 11835;
constexpr int kAreaHeight = 5700;
// OLE colours hold blue, green and red from the high byte down, so 0x0080FF80 is a light green and
// 0x00FFFF80 a light cyan.
constexpr OleColorValue kChosenTab = 0x0080FF80;
constexpr OleColorValue kOtherTab = 0x00FFFF80;
const QString kLeaderMark = QStringLiteral("★");
const QString kNoLeaderMark = QStringLiteral("☆");

bool ask(const QString &question) { return MsgBox(question, dlg::vbYesNo) == dlg::vbYes; }

// The colour goes into the palette's Window role, which a label paints only with
// autoFillBackground on; buildPanel turns that on for the three page labels.
void paintLabel(QLabel *l, OleColorValue colour) {
    QPalette p = l->palette();
    p.setColor(QPalette::Window, OleColor(colour));
    l->setPalette(p);
}

// Made hidden at 0,0: funds::placeCellButton gives it a place when a cell is clicked.
QPushButton *dropButton(QWidget *parent) {
    QPushButton *b = kit::button(parent, QStringLiteral("▼"), 0, 0, 255, 255);
    b->hide();
    return b;
}

// The editor has no frame, so that laid over a grid cell it looks like the cell itself, and a pale
// yellow ground to tell it from the cells around it.
QLineEdit *cellEditor(QWidget *parent) {
    auto *e = new QLineEdit(parent);
    e->setFrame(false);
    e->setStyleSheet(QStringLiteral("background: rgb(255, 255, 192);"));
    e->hide();
    return e;
}

}  // namespace

// The build steps depend on their order: the three areas are children of the Picture4 pages that
// buildPanel makes, and connectEvents and declareHeader take widgets that must exist by then. The
// base window receives the delete and start functions of funds::managed, which it calls for this
// kind of fund.
frm代管经费信息::frm代管经费信息()
    : FundListWindow({QStringLiteral("代管经费"), &mg::deleteFund, &mg::startFund, true}) {
    setCaption(QStringLiteral("代管经费信息"));
    buildList();
    buildPanel();
    buildPlanArea();
    buildMemberArea();
    buildApproverArea();
    connectEvents();
    declareHeader();
    resize(tw(15000), tw(10500));
}

// ---------------------------------------------------------------- building

void frm代管经费信息::buildList() {
    Label1[0] = buildListFrame(
        QStringLiteral("代管经费列表"),
        QStringLiteral("<序 |<经费编号         |<经费名称                      |经费来源           |>金额              "
                       "|<协作单位                                                      |<开始日期          "
                       "|<终止日期         |"),
        colId, colUnit);
}

void frm代管经费信息::buildPanel() {
    Picture2 = new PictureBox(this);
    Picture2->setBorderStyle(1);
    Picture2->setBackColor(vbButtonFace);
    placeTw(Picture2, 0, 0, kPanelWidth, kPanelHeight);
    Label1[1] = funds::heading(Picture2, QStringLiteral("代管经费详细信息"), 240, 120, 3000, 330);

    kit::label(Picture2, QStringLiteral("代管经费编号"), 240, 630, 1200, 300);
    Text1 = kit::textBox(Picture2, 1500, 600, 2600, 330);
    // The number is never typed: a new fund shows kNewNumber until insertFund has given it one.
    Text1->setReadOnly(true);
    kit::label(Picture2, QStringLiteral("代管经费名称"), 4300, 630, 1200, 300);
    Text2 = kit::textBox(Picture2, 5500, 600, 6575, 330);
    kit::label(Picture2, QStringLiteral("代管经费来源"), 240, 1080, 1200, 300);
    Text3 = kit::textBox(Picture2, 1500, 1050, 2600, 330);
    kit::label(Picture2, QStringLiteral("开始日期"), 4300, 1080, 1200, 300);
    Text4 = kit::textBox(Picture2, 5500, 1050, 1600, 330);
    Command18[0] = kit::button(Picture2, QStringLiteral("…"), 7130, 1087, 255, 255);
    kit::label(Picture2, QStringLiteral("结束日期"), 7600, 1080, 900, 300);
    Text5 = kit::textBox(Picture2, 8560, 1050, 1600, 330);
    Command18[1] = kit::button(Picture2, QStringLiteral("…"), 10190, 1087, 255, 255);
    kit::label(Picture2, QStringLiteral("协作单位"), 240, 1530, 1200, 300);
    Text6 = kit::textBox(Picture2, 1500, 1500, 5600, 330);
    Text6->setMaxLength(funds::kNotesMaxChars);  // the unit is kept in 说明
    kit::limitToColumn(Text2, QStringLiteral("DG代管经费信息"), QStringLiteral("代管名称"), QStringLiteral("代管经费名称"));
    kit::limitToColumn(Text3, QStringLiteral("DG代管经费信息"), QStringLiteral("经费来源"), QStringLiteral("代管经费来源"));
    kit::label(Picture2, QStringLiteral("经费额度"), 7600, 1530, 900, 300);
    Text7 = kit::textBox(Picture2, 8560, 1500, 2400, 330);
    Text7->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    kit::label(Picture2, QStringLiteral("元"), 11020, 1530, 300, 300);

    const char *tabs[] = {"经费计划", "组员信息", "审批环节"};
    // Each page label takes 1440 of a 1500 step, which leaves a gap of 60: they start at 240, 1740
    // and 3240. The three pages lie on the same spot, and selectSection shows one of them.
    for (int i = 0; i < 3; ++i) {
        Label2[i] = kit::label(Picture2, QString::fromUtf8(tabs[i]), 240 + i * 1500, 2010, 1440, 330);
        Label2[i]->setAlignment(Qt::AlignCenter);
        Label2[i]->setFrameShape(QFrame::Box);
        Label2[i]->setAutoFillBackground(true);
        Picture4[i] = new PictureBox(Picture2);
        Picture4[i]->setBorderStyle(1);
        Picture4[i]->setBackColor(vbWindowBackground);
        placeTw(Picture4[i], 240, 2370, kAreaWidth, kAreaHeight);
    }
    Label1[2] = kit::label(Picture2, QStringLiteral("执行之中"), 240, 8280, 1500, 330);
    QFont rf = Label1[2]->font();
    rf.setPointSize(12);
    Label1[2]->setFont(rf);
    Label1[2]->setStyleSheet(QStringLiteral("color: red;"));
    Label1[2]->hide();
    Command6 = kit::button(Picture2, QStringLiteral("确定"), 9660, 8250, 1125, 375);
    Command7 = kit::button(Picture2, QStringLiteral("取消"), 10905, 8250, 1125, 375);
    MonthView1 = new MonthView(Picture2);
    placeTw(MonthView1, 4000, 1380, 3900, 2700);
    MonthView1->hide();
    for (QPushButton *b : Command18)
        b->hide();
    Picture2->hide();
}

void frm代管经费信息::buildPlanArea() {
    QWidget *area = Picture4[0];
    MSFlexGrid2 = new FlexGrid(area);
    MSFlexGrid2->setFormatString(QStringLiteral("序  |<财务科目                                  |>金额               |"));
    placeTw(MSFlexGrid2, 120, 120, 8000, 5400);
    // One editor serves both plan columns: read-only over the subject, which is picked from List1,
    // and open for typing over the amount. planEdit_ tells which of the two it stands for.
    Text8 = cellEditor(area);
    Command20 = dropButton(area);
    List1 = new ListBox(area);
    placeTw(List1, 120, 0, 5000, 2800);
    List1->hide();
    Command8 = kit::button(area, QStringLiteral("新增"), 8400, 120, 1125, 375);
    Command9 = kit::button(area, QStringLiteral("保存"), 8400, 600, 1125, 375);
    Command10 = kit::button(area, QStringLiteral("删除"), 8400, 1080, 1125, 375);
    Label1[11] = kit::label(area, QStringLiteral("合计:0.00元"), 8400, 5100, 3300, 300);
}

void frm代管经费信息::buildMemberArea() {
    QWidget *area = Picture4[1];
    MSFlexGrid3 = new FlexGrid(area);
    MSFlexGrid3->setFormatString(QStringLiteral(
        "序 |<工号       |<姓名                |^组长|<职务                              |<主要任务                    "
        "                             |"));
    placeTw(MSFlexGrid3, 120, 120, 10000, 5400);
    Text9 = cellEditor(area);
    Command19 = dropButton(area);
    TreeView1 = new TreeView(area);
    // The order matters: loadEmployees asks for picture 2, the file icon, for an employee.
    TreeView1->setImages({style()->standardIcon(QStyle::SP_DirIcon), style()->standardIcon(QStyle::SP_FileIcon)});
    placeTw(TreeView1, 120, 0, 3800, 3200);
    TreeView1->hide();
    Command13 = kit::button(area, QStringLiteral("新增"), 10350, 120, 1125, 375);
    Command12 = kit::button(area, QStringLiteral("保存"), 10350, 600, 1125, 375);
    Command11 = kit::button(area, QStringLiteral("删除"), 10350, 1080, 1125, 375);
}

void frm代管经费信息::buildApproverArea() {
    QWidget *area = Picture4[2];
    MSFlexGrid4 = new FlexGrid(area);
    MSFlexGrid4->setFormatString(QStringLiteral(
        "序 |<工号                                          |<姓名                                |"));
    placeTw(MSFlexGrid4, 120, 120, 7200, 5400);
    Command21 = dropButton(area);
    List2 = new ListBox(area);
    placeTw(List2, 120, 0, 3500, 2800);
    List2->hide();
    Command14 = kit::button(area, QStringLiteral("新增"), 7560, 120, 1125, 375);
    Command15 = kit::button(area, QStringLiteral("保存"), 7560, 600, 1125, 375);
    Command16 = kit::button(area, QStringLiteral("删除"), 7560, 1080, 1125, 375);
    Command17[0] = kit::button(area, QStringLiteral("↑"), 7560, 1560, 1125, 375);
    Command17[1] = kit::button(area, QStringLiteral("↓"), 7560, 2040, 1125, 375);
}

// Handlers that may reach the database or change the rows run inside funds::guarded. A new handler
// belongs in it too, since an exception must not pass through Qt's signal delivery.
void frm代管经费信息::connectEvents() {
    const auto on = [this](QPushButton *b, auto handler) { QObject::connect(b, &QPushButton::clicked, this, handler); };
    on(Command1, [this] { funds::guarded([&] { Command1_Click(); }); });
    on(Command2, [this] { funds::guarded([&] { Command2_Click(); }); });
    on(Command6, [this] { funds::guarded([&] { Command6_Click(); }); });
    on(Command7, [this] { funds::guarded([&] { Command7_Click(); }); });
    on(Command8, [this] { funds::guarded([&] { Command8_Click(); }); });
    on(Command9, [this] { funds::guarded([&] { Command9_Click(); }); });
    on(Command10, [this] { funds::guarded([&] { Command10_Click(); }); });
    on(Command11, [this] { funds::guarded([&] { Command11_Click(); }); });
    on(Command12, [this] { funds::guarded([&] { Command12_Click(); }); });
    on(Command13, [this] { funds::guarded([&] { Command13_Click(); }); });
    on(Command14, [this] { funds::guarded([&] { Command14_Click(); }); });
    on(Command15, [this] { funds::guarded([&] { Command15_Click(); }); });
    on(Command16, [this] { funds::guarded([&] { Command16_Click(); }); });
    on(Command19, [this] { funds::guarded([&] { Command19_Click(); }); });
    on(Command20, [this] { funds::guarded([&] { Command20_Click(); }); });
    on(Command21, [this] { funds::guarded([&] { Command21_Click(); }); });
    for (int i = 0; i < 2; ++i) {
        on(Command17[i], [this, i] { funds::guarded([&] { Command17_Click(i); }); });
        on(Command18[i], [this, i] { funds::guarded([&] { Command18_Click(i); }); });
    }
    for (int i = 0; i < 3; ++i)
        events::onClick(Label2[i], [this, i] { funds::guarded([&] { Label2_Click(i); }); });
    QObject::connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { funds::guarded([&] { MSFlexGrid2_Click(); }); });
    QObject::connect(MSFlexGrid3, &FlexGrid::Click, this, [this] { funds::guarded([&] { MSFlexGrid3_Click(); }); });
    QObject::connect(MSFlexGrid4, &FlexGrid::Click, this, [this] { funds::guarded([&] { MSFlexGrid4_Click(); }); });
    QObject::connect(List1, &ListBox::Click, this, [this] { funds::guarded([&] { List1_Click(); }); });
    QObject::connect(List2, &ListBox::Click, this, [this] { funds::guarded([&] { List2_Click(); }); });
    QObject::connect(TreeView1, &TreeView::NodeClick, this, [this](Node *n) { funds::guarded([&] { TreeView1_NodeClick(n); }); });
    QObject::connect(MonthView1, &MonthView::DateClick, this, [this](const QDate &d) { funds::guarded([&] { MonthView1_DateClick(d); }); });
    core::installDecimalKeyFilter(Text7);
    // Text7 holds nothing but an amount and gets a standing decimal filter. Text8 also stands over
    // the subject column, so its filter sits in Text8_KeyPress, where the column is known.
    events::onKeyPress(Text8, [this](int &k) { funds::guarded([&] { Text8_KeyPress(k); }); });
    core::typePastes(Text8);
    events::onKeyPress(Text9, [this](int &k) { funds::guarded([&] { Text9_KeyPress(k); }); });
    // What is typed over a cell goes into the row at once.
    // What is typed over a cell goes into the row the editor was filled
    // from, whatever the grid's current row has become.
    QObject::connect(Text8, &QLineEdit::textEdited, this, [this](const QString &t) {
        // textEdited comes from the user's typing and not from setText, so filling the editor when
        // a cell is opened writes nothing back into a row. The amount is kept as text here and is
        // parsed only when the row is saved.
        const int r = planEdit_.row;
        if (planEdit_.col == planAmount && r >= 1 && r <= int(plan_.size())) {
            plan_[size_t(r - 1)].amountText = t;
            MSFlexGrid2->setTextMatrix(r, planAmount, t);
        }
    });
    QObject::connect(Text9, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int r = memberEdit_.row;
        if (r < 1 || r > int(members_.size()))
            return;
        // Text9 is opened over the duty and the task only, so a column other than duty means the
        // task.
        mg::Member &m = members_[size_t(r - 1)];
        (memberEdit_.col == memDuty ? m.duty : m.task) = t;
        MSFlexGrid3->setTextMatrix(r, memberEdit_.col, t);
    });
    // The grid's current row moves on a press released outside it and on
    // the arrow keys, with no click: an editor open over the row it leaves
    // closes, so that nothing typed or picked next reaches another row.
    kit::onRowMove(MSFlexGrid2, this, [this](int from, int) {
        funds::guarded([&] { planRowLeft(from); });
    });
    kit::onRowMove(MSFlexGrid3, this, [this](int from, int) {
        funds::guarded([&] { memberRowLeft(from); });
    });
    kit::onRowMove(MSFlexGrid4, this, [this](int from, int) {
        if (from == approverEdit_.row) {
            List2->hide();
            Command21->hide();
            approverEdit_ = {};
        }
    });
    // A date button shows while its box has the focus.
    const auto focusShows = [this](QLineEdit *box, int button) {
        // The calendar closes whenever a header box gets the focus, because it writes into the box
        // it was opened for and would otherwise stay open beside another one. A button number of
        // -1 matches neither date button and hides both; a started fund shows neither, its header
        // being frozen.
        events::onGotFocus(box, [this, button] {
            MonthView1->hide();
            for (int i = 0; i < 2; ++i)
                Command18[i]->setVisible(i == button && !started_);
        });
    };
    focusShows(Text4, 0);
    focusShows(Text5, 1);
    for (QLineEdit *box : {Text1, Text2, Text3, Text6, Text7})
        focusShows(box, -1);
}

// ---------------------------------------------------------------- window

void frm代管经费信息::Form_Load() {
    core::showLogonInStatusBar(StatusBar1);
    // The loops stop before the last column, which holds the row's ID: a width of 0 hides that one
    // from the user.
    for (int c = 0; c < planId; ++c)
        MSFlexGrid2->setFixedAlignment(c, flexAlignCenterCenter);
    MSFlexGrid2->setColWidth(planId, 0);
    for (int c = 0; c < memId; ++c)
        MSFlexGrid3->setFixedAlignment(c, flexAlignCenterCenter);
    MSFlexGrid3->setColWidth(memId, 0);
    for (int c = 0; c < appId; ++c)
        MSFlexGrid4->setFixedAlignment(c, flexAlignCenterCenter);
    MSFlexGrid4->setColWidth(appId, 0);
    for (FlexGrid *g : {MSFlexGrid2, MSFlexGrid3, MSFlexGrid4})
        g->setRows(1);
    // false leaves out the funds that ended before today; reopenCurrent later passes the state of
    // Check1 instead.
    代管经费列表(false);
    // Ended subjects are listed as well and refused on the pick. List1 gets one entry for each
    // element of subjects_, in the same order, because List1_Click uses the list index as the
    // index into subjects_.
    subjects_ = masterdata::subjectList(db::Db::shared(), QDate::currentDate(), masterdata::EndedSubjects::Listed);
    for (const masterdata::SubjectEntry &s : subjects_)
        List1->AddItem(s.text());
    masterdata::FillDepartmentTree(TreeView1, masterdata::DepartmentOrder::Code);
    if (TreeView1->Nodes().Count() > 0)
        TreeView1->Nodes().Item(1)->setExpanded(true);
    Form_Resize();
}

void frm代管经费信息::Form_Resize() {
    funds::layoutListFrame(this, StatusBar1, Picture1, MSFlexGrid1, colUnit, colId, Picture2, 30);
}

// ---------------------------------------------------------------- list

void frm代管经费信息::代管经费列表(bool all) {
    // funds_ and the grid are filled together, row r showing funds_[r - 1]. The images read here
    // are the ones a fund is later opened with, so its first write is compared with the state of
    // this reading. The buttons go off because no fund is chosen after a refill.
    funds_ = mg::listFunds(db::Db::shared(), QDate::currentDate(), all);
    paintList();
    listButtonsOff();
}

// The cells stand in the order of the grid's columns, the hidden ID last, and there must be
// listColumns of them. The row data is 1 for a started fund and 0 otherwise. A started fund is
// grey on odd and even rows alike; the others alternate, row 2 taking kEvenRowColour and row 3 the
// plain ground.
void frm代管经费信息::paintListRow(int row) {
    const mg::Fund &f = funds_[size_t(row - 1)];
    const QStringList cells{QString::number(row), f.number, f.name, f.source, f.amount.toPlain(), f.unit,
                            dates::show(f.start), dates::show(f.end), QString::number(f.id())};
    for (int c = 0; c < listColumns; ++c)
        MSFlexGrid1->setTextMatrix(row, c, cells[c]);
    MSFlexGrid1->setRowData(row, f.started ? 1 : 0);
    const OleColorValue back = f.started ? OleColorValue(vbButtonFace)
                                         : (row % 2 == 0 ? kEvenRowColour : OleColorValue(vbWindowBackground));
    kit::paintRow(MSFlexGrid1, row, colNumber, back, vbWindowText);
}

// The fund goes into funds_ first, because paintListRow reads it from there; the new size is then
// also its grid row.
void frm代管经费信息::appendListRow(const mg::Fund &f) {
    funds_.push_back(f);
    MSFlexGrid1->AddItem(QString());
    paintListRow(int(funds_.size()));
}

// Another fund is chosen only after the open one has passed the data check; when it is refused,
// the panel stays open as it was. A new fund not yet stored is refused here as well, so 取消 is the
// way out of it.
void frm代管经费信息::MSFlexGrid1_Click() {
    if (Picture2->isVisible() && !数据核对())
        return;
    listButtonsOff();
    Picture2->hide();
    mode_ = Mode::Closed;
    if (MSFlexGrid1->Rows() <= 1)
        return;
    setListButtons(true);
}

void frm代管经费信息::showRemoved(int row) {
    removeListRow(row);
    listButtonsOff();
}

// Returns the grid row, counted from 1, so that 0 can mean the fund is not in the list: the fund
// at index 0 gives 1. Callers test for 0 before they use it.
int frm代管经费信息::listRowOf(const QString &number) const {
    for (size_t i = 0; i < funds_.size(); ++i)
        if (funds_[i].number == number)
            return int(i) + 1;
    return 0;
}

// ---------------------------------------------------------------- panel

void frm代管经费信息::selectSection(int index) {
    // section_ is kept so that reopenCurrent can return to the same page. This switches without a
    // check; a click on a label goes through Label2_Click, which guards the approver page.
    section_ = index;
    for (int i = 0; i < 3; ++i) {
        paintLabel(Label2[i], i == index ? kChosenTab : kOtherTab);
        Picture4[i]->setVisible(i == index);
    }
    Picture4[index]->raise();
}

// Closes the editors, lists and drop-down buttons of all three pages and turns off their buttons
// for saving, deleting and moving, since no row is chosen. The three 新增 buttons stay on, because
// they need no row.
void frm代管经费信息::hideAreaEditors() {
    for (QWidget *w : {static_cast<QWidget *>(Text8), static_cast<QWidget *>(Command20),
                       static_cast<QWidget *>(List1), static_cast<QWidget *>(Text9),
                       static_cast<QWidget *>(Command19), static_cast<QWidget *>(TreeView1),
                       static_cast<QWidget *>(Command21), static_cast<QWidget *>(List2)})
        w->hide();
    for (QPushButton *b : {Command9, Command10, Command12, Command11, Command15, Command16, Command17[0], Command17[1]})
        b->setEnabled(false);
}

// The images go together with the rows: saving a member, moving a stored leader's mark and writing
// the approvers all stop without groupImage_ or routeImage_, so nothing read for the former fund
// can reach the next one.
void frm代管经费信息::resetAreas() {
    plan_.clear();
    members_.clear();
    approvers_.clear();
    groupImage_.reset();
    routeImage_.reset();
    approverMember_.clear();
    planTotal_ = Money();
    paintPlan();
    showPlanTotal();
    paintMembers();
    paintApprovers();
}

// 新增 and 修改 leave a stored fund open in the panel: only as a list click
// or 取消 would, after the data check.
bool frm代管经费信息::mayLeaveOpenFund() { return mode_ != Mode::Edit || !Picture2->isVisible() || 数据核对(); }

// Lies over the list. Command3 and Command4 are turned off while the panel is open and come back
// when the list buttons are set again.
void frm代管经费信息::showPanel() {
    Picture2->show();
    Picture2->raise();
    Command3->setEnabled(false);
    Command4->setEnabled(false);
}

// Opens an empty panel for a new fund. The pages are switched off until Command6_Click has stored
// the header, because plan lines, members and approvers are rows under a stored fund.
void frm代管经费信息::Command1_Click() {
    if (!mayLeaveOpenFund())
        return;
    selectSection(0);
    shown_.showNone();
    // Must follow showNone, which deals with every box declared in declareHeader: the placeholder
    // number and the starting amount are put in after it.
    Text1->setText(kNewNumber);
    Text7->setText(QStringLiteral("0"));
    for (QPushButton *b : Command18)
        b->hide();
    MonthView1->hide();
    for (PictureBox *a : Picture4)
        a->setEnabled(false);
    hideAreaEditors();
    resetAreas();
    Label1[11]->setText(QStringLiteral("合计:0.00元"));
    mode_ = Mode::Add;
    showPanel();
    Text2->setFocus();
}

// The row is tested against funds_ because row 0 is the heading, and mayLeaveOpenFund comes last
// in the condition, so that its question to the database is put only when there is a fund to open.
void frm代管经费信息::Command2_Click() {
    const int row = MSFlexGrid1->Row();
    if (row < 1 || row > int(funds_.size()) || !mayLeaveOpenFund())
        return;
    openFund(funds_[size_t(row - 1)], false);
}

// Fills the panel from a stored fund, with its rows read anew. `f` is an element of funds_ itself,
// so nothing called from here may refill or cut that list. keepTyping is true only from
// reopenCurrent, where the user was in the middle of an edit.
void frm代管经费信息::openFund(const mg::Fund &f, bool keepTyping) {
    selectSection(0);
    for (QPushButton *b : Command18)
        b->hide();
    MonthView1->hide();
    hideAreaEditors();
    if (keepTyping)
        shown_.showStored(&f);
    else
        shown_.show(f);
    mode_ = Mode::Edit;
    for (PictureBox *a : Picture4)
        a->setEnabled(true);
    经费计划列表(f.number);
    小组成员列表(f.number);
    审批环节列表(f.number);
    // The approvers are marked against memberList_, so that list has to belong to this fund before
    // markApprovers runs.
    refreshMemberList();
    markApprovers(false);
    showPanel();
}

// Every box of the header from the fund: on opening it, after its own save
// (from what the save wrote) and after a refusal (from what is stored).
void frm代管经费信息::declareHeader() {
    shown_.text(Text1, &mg::Fund::number);
    shown_.text(Text2, &mg::Fund::name);
    shown_.text(Text3, &mg::Fund::source);
    shown_.text(Text4, [](const mg::Fund &f) { return dates::show(f.start); });
    shown_.text(Text5, [](const mg::Fund &f) { return dates::show(f.end); });
    shown_.text(Text6, &mg::Fund::unit);
    shown_.text(Text7, [](const mg::Fund &f) { return f.amount.toPlain(); });
    // Called without a fund as well, for an empty panel: started_ is then false and 确定 can be
    // used. A started fund shows the red label and loses 确定; started_ also closes the plan page
    // and the date buttons.
    shown_.other([this](const mg::Fund *f) {
        started_ = f && f->started;
        Label1[2]->setVisible(started_);
        Command6->setVisible(!started_);
    });
}

// Fills `f` only when every box has passed, so a refused header leaves it untouched. The number is
// not taken from the boxes; Update sets it itself. The end date may stay empty and becomes a null
// date, while the start date must be there.
bool frm代管经费信息::readHeader(mg::Fund &f) {
    const auto refuse = [](const char *message) {
        MsgBox(QString::fromUtf8(message));
        return false;
    };
    if (Text2->text().trimmed().isEmpty())
        return refuse("请输入代管经费名称");
    const std::optional<QDate> start = dates::parse(Text4->text());
    if (!start)
        return refuse("开始日期非法");
    const std::optional<QDate> end = dates::parse(Text5->text());
    if (!Text5->text().isEmpty() && !end)
        return refuse("结束日期非法");
    const std::optional<Money> amount = Money::parseTyped(Text7->text());
    // Empty text and zero are asked for again before the parse result is judged, so an empty box
    // is told to enter an amount and not that its number is invalid. \"0\" gets this message too;
    // text that cannot be read as money gets the next one.
    if (Text7->text().trimmed().isEmpty() || (amount && amount->isZero()))
        return refuse("请输入经费金额");
    if (!amount)
        return refuse("经费额度非法，请输入数字，最多两位小数");
    f.name = Text2->text();
    f.source = Text3->text();
    f.start = *start;
    f.end = end.value_or(QDate());
    f.unit = Text6->text();
    f.amount = *amount;
    return true;
}

// Once the insert has succeeded the mode turns to Edit, so pressing 确定 again updates the same fund
// and does not store a second one. After a refusal the mode stays Add and the pages stay closed.
void frm代管经费信息::Command6_Click() {
    if (mode_ == Mode::Add) {
        if (AddNew()) {
            for (PictureBox *a : Picture4)
                a->setEnabled(true);
            mode_ = Mode::Edit;
        }
    } else if (mode_ == Mode::Edit) {
        Update();
    }
}

// Stores the header and takes over what the insert wrote, its images included, so the next write
// can follow without another reading. The optionals are filled by a successful insert and are
// looked at only after tellResult.
bool frm代管经费信息::AddNew() {
    mg::Fund f;
    if (!readHeader(f))
        return false;
    mg::Fund saved;
    std::optional<mg::Group> members;
    std::optional<mg::Route> route;
    const db::WriteResult r = mg::insertFund(db::Db::shared(), core::actingUser(), f, &saved, &members, &route);
    if (!kit::tellResult(r, QStringLiteral("新代管经费")))
        return false;
    shown_.showSaved(saved);
    // The new fund's members and approvers with their images, as the insert
    // left them: a member another workstation adds right after it is never
    // taken for one this window read.
    showMemberList(members->members);
    // The group is moved out here, so the call that copies its members has to stand before it; the
    // other way round it would copy what the move left behind.
    showGroup(std::move(*members));
    showApprovers(std::move(*route));
    appendListRow(saved);
    MSFlexGrid1->setRow(int(funds_.size()));
    return true;
}

// Writes the header over the image the panel holds. A refusal that is not a conflict leaves the
// boxes as typed, so the user can correct them.
void frm代管经费信息::Update() {
    mg::Fund f;
    if (!readHeader(f))
        return;
    f.number = openNumber();
    if (!shown_.holds())
        return;
    mg::Fund saved;
    const db::WriteResult r = mg::updateFund(db::Db::shared(), core::actingUser(), shown_.image(), f, &saved);
    if (conflict(r, QStringLiteral("代管经费“%1”").arg(f.number)))
        return;
    shown_.showSaved(saved);
    // The list may have been filled anew or cut since the fund was opened:
    // its row is found by its number.
    if (const int row = listRowOf(saved.number)) {
        // The element is replaced as a whole, image included. With the old image left in the list,
        // opening the fund again would make its next write look like one over another
        // workstation's change.
        funds_[size_t(row - 1)] = saved;
        paintListRow(row);
    }
}

// Tells the user when a write did not happen; after another workstation's
// change the fund is shown afresh. True when the write did not happen.
bool frm代管经费信息::conflict(const db::WriteResult &r, const QString &what) {
    // After a conflict the rows and images have been read anew, so a caller that gets true must
    // return at once and use no reference into plan_, members_ or approvers_ that it took before
    // the call. Other refusals leave the rows alone.
    if (kit::tellResult(r, what))
        return false;
    if (kit::isConflict(r))
        reopenCurrent();
    return true;
}

// The fund shown afresh on the page the user was on.
void frm代管经费信息::reopenCurrent() {
    // Number and page are taken first, because openFund goes back to the first page and changes
    // section_. The return to the former page runs through Label2_Click, so the approver page
    // opens again only if the fund still has members.
    const QString number = openNumber();
    const int section = section_;
    Picture2->hide();
    mode_ = Mode::Closed;
    代管经费列表(Check1->isChecked());
    for (size_t i = 0; i < funds_.size(); ++i) {
        if (funds_[i].number == number) {
            MSFlexGrid1->setRow(int(i) + 1);
            setListButtons(true);
            openFund(funds_[i], true);
            if (section != section_)
                Label2_Click(section);
            return;
        }
    }
    shown_.showNone();  // gone: nothing of it is held for a write
}

// A stored fund is checked as it is stored, never by what the areas show
// unsaved. A new fund has nothing stored: its plan total is 0 and it has no
// leader, so it is held until 取消.
bool frm代管经费信息::数据核对() {
    QString refusal;
    if (mode_ == Mode::Edit) {
        refusal = mg::storedFundRefusal(db::Db::shared(), openNumber());
    } else {
        // With an amount of zero the empty plan already matches it, so the missing leader is what
        // holds the fund back. Any other amount differs from the plan's 0.00 and is quoted as
        // typed, text that is no number included.
        const std::optional<Money> amount = Money::parseTyped(Text7->text());
        refusal = amount && amount->isZero()
                      ? QStringLiteral("未确定经费的主要负责人(组长)，请核对")
                      : QStringLiteral("经费计划合计0.00不等于") + Text7->text() + QStringLiteral(",请核对");
    }
    if (refusal.isEmpty())
        return true;
    MsgBox(refusal);
    return false;
}

// A new fund is dropped without the check, as nothing of it is stored. A stored one must pass it,
// or the panel stays open.
void frm代管经费信息::Command7_Click() {
    if (mode_ != Mode::Add && !数据核对())
        return;
    Picture2->hide();
    mode_ = Mode::Closed;
    setListButtons(true);
}

// The approver page is entered only when the fund has stored members to choose from; otherwise the
// present page stays.
void frm代管经费信息::Label2_Click(int index) {
    if (index == 2 && !enterApproverArea())
        return;
    selectSection(index);
}

// One calendar serves both dates. Its Tag, 4 for Text4 and 5 for Text5, tells MonthView1_DateClick
// which box to fill, since the focus may have moved by then. It is raised because selectSection
// puts the open page on top.
void frm代管经费信息::Command18_Click(int index) {
    QLineEdit *box = index == 0 ? Text4 : Text5;
    funds::placeCalendar(MonthView1, box, box);
    MonthView1->setProperty("Tag", index == 0 ? 4 : 5);
    MonthView1->show();
    MonthView1->raise();
}

void frm代管经费信息::MonthView1_DateClick(const QDate &date) {
    (MonthView1->property("Tag").toInt() == 4 ? Text4 : Text5)->setText(dates::show(date));
    MonthView1->hide();
}

// ---------------------------------------------------------------- plan area

void frm代管经费信息::经费计划列表(const QString &number) { showPlan(mg::loadPlan(db::Db::shared(), number)); }

// Each row gets its amount twice: as text, which typing changes, and as the stored value, which
// only a reading or a save changes. The total is added up from the stored ones.
void frm代管经费信息::showPlan(const std::vector<mg::PlanLine> &lines) {
    plan_.clear();
    planTotal_ = Money();
    for (const mg::PlanLine &l : lines) {
        plan_.push_back({l.subjectCode, l.subjectName, l.amount.toPlain(), l.amount, l.image});
        planTotal_ += l.amount;
    }
    paintPlan();
    showPlanTotal();
}

// Repaints the whole grid from plan_, typed amounts included. A line not yet stored shows neither
// number nor ID. Cutting the grid down to its heading loses the current row, so it is noted first
// and set again if it still exists.
void frm代管经费信息::paintPlan() {
    FlexGrid *g = MSFlexGrid2;
    const int row = g->Row();
    g->setRedraw(false);
    g->setRows(1);
    for (size_t i = 0; i < plan_.size(); ++i) {
        const PlanRow &r = plan_[i];
        g->AddItem((r.image ? QString::number(i + 1) : QString()) + QLatin1Char('\t') +
                   (r.subjectCode.isEmpty() ? QString() : r.subjectCode + QLatin1Char(' ') + r.subjectName) +
                   QLatin1Char('\t') + r.amountText + QLatin1Char('\t') + (r.image ? QString::number(r.id()) : QString()));
    }
    if (row >= 1 && row < g->Rows())
        g->setRow(row);
    g->setRedraw(true);
}

void frm代管经费信息::showPlanTotal() {
    Label1[11]->setText(QStringLiteral("合计：") + planTotal_.toPlain() + QStringLiteral("元"));
}

// Also called from code, after setCol, to open the editor on a cell. It first closes what was open
// and forgets planEdit_, so a click on the heading or in a started fund leaves no editor behind. A
// click left of the subject counts as one on the subject.
void frm代管经费信息::MSFlexGrid2_Click() {
    List1->hide();
    Text8->hide();
    Command20->hide();
    planEdit_ = {};
    const int row = MSFlexGrid2->Row();
    if (row < 1 || row > int(plan_.size()) || started_)
        return;
    Command9->setEnabled(true);
    Command10->setEnabled(plan_[size_t(row - 1)].image.has_value());
    if (MSFlexGrid2->Col() <= planSubject)
        MSFlexGrid2->setCol(planSubject);
    // Taken after the column has been put right, since the editor's signals and Text8_KeyPress go
    // by this cell and not by the grid's current one.
    planEdit_ = {row, MSFlexGrid2->Col()};
    if (MSFlexGrid2->Col() == planSubject) {
        funds::placeCellButton(MSFlexGrid2, Command20);
        funds::layOverCell(MSFlexGrid2, Text8);
        Text8->setText(MSFlexGrid2->Text());
        Text8->setReadOnly(true);
        // The editor was laid over the same cell after the button and would cover it.
        Command20->raise();
    } else {
        funds::layOverCell(MSFlexGrid2, Text8);
        Text8->setText(MSFlexGrid2->Text());
        Text8->setReadOnly(false);
        Text8->setFocus();
        Text8->selectAll();
    }
}

void frm代管经费信息::Command20_Click() { funds::toggleDropDown(List1, Command20, Picture4[0], tw(120), 30); }

// The subject goes into the row that planEdit_ names and stays unsaved until the row is saved. The
// focus then moves to the read-only editor, so that Enter leads on to the amount.
void frm代管经费信息::List1_Click() {
    const int i = List1->ListIndex();
    const int row = planEdit_.row;
    if (i < 0 || i >= int(subjects_.size()) || row < 1 || row > int(plan_.size()))
        return;
    const masterdata::SubjectEntry &s = subjects_[size_t(i)];
    if (s.ended) {
        MsgBox(QStringLiteral("不能选择已经终止的科目"));
        return;
    }
    PlanRow &r = plan_[size_t(row - 1)];
    r.subjectCode = s.code;
    r.subjectName = s.name;
    MSFlexGrid2->setTextMatrix(row, planSubject, s.code + QLatin1Char(' ') + s.name);
    Text8->setText(MSFlexGrid2->Text());
    List1->hide();
    Text8->setFocus();
}

// Enter moves from the subject to the amount, and from the amount into the save. The key is set to
// 0 so that it goes no further.
void frm代管经费信息::Text8_KeyPress(int &keyAscii) {
    if (keyAscii == vbKeyReturn) {
        keyAscii = 0;
        if (planEdit_.col == planSubject) {
            MSFlexGrid2->setCol(planAmount);
            MSFlexGrid2_Click();
        } else {
            Text8->hide();
            savePlanRow(planEdit_.row);
        }
        return;
    }
    if (planEdit_.col == planAmount)
        core::FilterDecimalKey(keyAscii, Text8);
}

// At most one unsaved line exists, and it is the last: a second press goes back to it and adds no
// other. Opening the subject cell by the click handler puts the drop-down button in place.
void frm代管经费信息::Command8_Click() {
    Command20->hide();
    List1->hide();
    Text8->hide();
    if (plan_.empty() || plan_.back().image) {
        plan_.push_back(PlanRow());
        paintPlan();
    }
    MSFlexGrid2->setRow(int(plan_.size()));
    MSFlexGrid2->setCol(planSubject);
    MSFlexGrid2_Click();
}

void frm代管经费信息::Command9_Click() { savePlanRow(MSFlexGrid2->Row()); }

// The grid's current row left while an editor is open over it: the editor
// closes, as a click elsewhere closes it; what it held stays in its own row,
// unsaved, for 保存 on that row.
void frm代管经费信息::planRowLeft(int from) {
    if (from != planEdit_.row)
        return;
    List1->hide();
    Text8->hide();
    Command20->hide();
    planEdit_ = {};
}

// Saves one line: checks it here first, so the user is led to the cell in question, then writes it
// with its image, or without one as a new line. `r` refers into plan_, which a conflict refills,
// so it is not used after the write.
void frm代管经费信息::savePlanRow(int row) {
    if (started_ || row < 1 || row > int(plan_.size()))
        return;
    const PlanRow &r = plan_[size_t(row - 1)];
    for (size_t k = 0; k < plan_.size(); ++k) {
        // Rows without a subject are left out of the comparison, so an empty row is asked for its
        // subject and not told of a duplicate.
        if (int(k) != row - 1 && !r.subjectCode.isEmpty() && plan_[k].subjectCode == r.subjectCode) {
            MsgBox(QStringLiteral("财务科目重复，请核对！"));
            return;
        }
    }
    // The editor opens again on the row refused, while it is the current
    // one; a row left keeps what was typed into it, told why.
    const auto refuseAt = [this, row](const char *message, int col) {
        MsgBox(QString::fromUtf8(message));
        if (MSFlexGrid2->Row() != row)
            return;
        MSFlexGrid2->setCol(col);
        MSFlexGrid2_Click();
    };
    if (r.subjectCode.isEmpty())
        return refuseAt("请选择财务科目", planSubject);
    const std::optional<Money> amount = Money::parseTyped(r.amountText.trimmed());
    if (r.amountText.trimmed().isEmpty() || (amount && amount->isZero()))
        return refuseAt("请输入金额", planAmount);
    if (!amount)
        return refuseAt("金额非法，请输入数字，最多两位小数", planAmount);
    if (!shown_.holds())
        return;
    mg::PlanLine saved;
    const db::WriteResult w = mg::savePlanLine(db::Db::shared(), core::actingUser(), shown_.image(),
                                               {r.subjectCode, r.subjectName, *amount, r.image}, &saved);
    if (conflict(w, QStringLiteral("代管经费“%1”").arg(openNumber())))
        return;
    List1->hide();
    Text8->hide();
    Command20->hide();
    // The line as its save left it (a new one included), what its next
    // write compares.
    plan_[size_t(row - 1)] = {saved.subjectCode, saved.subjectName, saved.amount.toPlain(), saved.amount, saved.image};
    // The total is what is stored: amounts typed on other rows count once saved.
    planTotal_ = Money();
    // With rows stored at 100 and 200, typing 500 over the second and saving the first as 150
    // gives 150 + 200 = 350.
    for (const PlanRow &p : plan_)
        planTotal_ += p.storedAmount;
    paintPlan();
    showPlanTotal();
}

void frm代管经费信息::Command10_Click() {
    const int row = MSFlexGrid2->Row();
    if (started_ || row < 1 || row > int(plan_.size()))
        return;
    // A copy, because plan_ is refilled below while the image is still needed for the delete.
    // Either branch fills the grid from stored lines, so a line not yet saved does not stay in it.
    const PlanRow r = plan_[size_t(row - 1)];
    if (!ask(QStringLiteral("确定要删除 ") + MSFlexGrid2->TextMatrix(row, planSubject) + QStringLiteral(" ？")))
        return;
    if (!r.image || !shown_.holds()) {  // a line never stored only leaves the grid
        经费计划列表(openNumber());
    } else {
        std::vector<mg::PlanLine> left;
        if (conflict(mg::deletePlanLine(db::Db::shared(), core::actingUser(), shown_.image(), *r.image, &left),
                     QStringLiteral("代管经费“%1”").arg(openNumber())))
            return;
        showPlan(left);  // as the delete left it, read inside it
    }
    List1->hide();
    Command20->hide();
    Text8->hide();
    Command9->setEnabled(false);
    Command10->setEnabled(false);
}

// ---------------------------------------------------------------- member area

void frm代管经费信息::小组成员列表(const QString &number) { showGroup(mg::readGroup(db::Db::shared(), number)); }

// Rows and list image come from one reading and are replaced together; the image is what a move of
// the leader's mark is later compared with.
void frm代管经费信息::showGroup(mg::Group group) {
    members_ = std::move(group.members);
    groupImage_ = std::move(group.asRead);
    paintMembers();
}

// Moves the grid's current cell, as the alignment is set on that cell, and does not put it back. A
// caller that wants the user's row kept has to note it before and set it after.
void frm代管经费信息::paintMembers() {
    FlexGrid *g = MSFlexGrid3;
    g->setRedraw(false);
    g->setRows(1);
    for (size_t i = 0; i < members_.size(); ++i) {
        const mg::Member &m = members_[i];
        g->AddItem((m.image ? QString::number(i + 1) : QString()) + QLatin1Char('\t') + m.employeeId + QLatin1Char('\t') +
                   m.name + QLatin1Char('\t') + (showsLeader(i) ? kLeaderMark : kNoLeaderMark) + QLatin1Char('\t') + m.duty +
                   QLatin1Char('\t') + m.task + QLatin1Char('\t') + (m.image ? QString::number(m.id()) : QString()));
        g->setRow(g->Rows() - 1);
        g->setCol(memLeader);
        g->setCellAlignment(flexAlignCenterCenter);
    }
    g->setRedraw(true);
}

// Opens the editor that suits the column; a click on 组长 acts at once and opens none. There is no
// test of started_, since members stay writable after the start. Code that calls this to open a
// cell must choose another column than memLeader, or it would turn the mark.
void frm代管经费信息::MSFlexGrid3_Click() {
    Text9->hide();
    Command19->hide();
    TreeView1->hide();
    memberEdit_ = {};
    Command11->setEnabled(false);
    Command12->setEnabled(false);
    const int row = MSFlexGrid3->Row();
    if (row < 1 || row > int(members_.size()))
        return;
    if (MSFlexGrid3->Col() <= memName)
        MSFlexGrid3->setCol(memName);
    const int col = MSFlexGrid3->Col();
    memberEdit_ = {row, col};
    if (col == memName) {
        funds::placeCellButton(MSFlexGrid3, Command19);
    } else if (col == memLeader) {
        toggleLeader(row - 1);
    } else if (col == memDuty || col == memTask) {
        funds::layOverCell(MSFlexGrid3, Text9);
        Text9->setText(MSFlexGrid3->Text());
        Text9->setFocus();
        Text9->selectAll();
    }
    Command12->setEnabled(true);
    Command11->setEnabled(members_[size_t(row - 1)].image.has_value());
}

// A row not yet stored that is marked as the leader shows the mark in place
// of the stored leader, who keeps it in the table until that row is stored.
bool frm代管经费信息::showsLeader(size_t index) const {
    const mg::Member &m = members_[index];
    if (!m.leader)
        return false;
    return !m.image || std::none_of(members_.begin(), members_.end(),
                                    [](const mg::Member &x) { return !x.image && x.leader; });
}

// At most one member shows the mark; a click on it takes it away. A stored
// member's mark is written at once; a row not yet stored carries its mark
// into its insert, which takes it from the stored leader then.
void frm代管经费信息::toggleLeader(int index) {
    mg::Member &m = members_[size_t(index)];
    if (!m.image) {
        m.leader = !m.leader;
    } else {
        // Goes by the mark shown, not the one stored. If A leads in the table while a new row B
        // carries the mark, A shows ☆; a click on A gives lead = true, and A is written as the
        // leader again.
        const bool lead = !showsLeader(size_t(index));
        if (!shown_.holds() || !groupImage_)
            return;
        // Taken before the write, as takeOwnMemberSave overwrites the element `m` refers to.
        const qint64 id = m.id();
        std::optional<mg::Group> saved;
        if (conflict(mg::setLeader(db::Db::shared(), core::actingUser(), shown_.image(), *groupImage_, *m.image, lead,
                                   &saved),
                     QStringLiteral("代管经费“%1”的组员").arg(openNumber())))
            return;
        // A new row gives up its mark when a stored member takes it; otherwise its later insert
        // would take the mark back.
        for (mg::Member &x : members_)
            if (!x.image && lead)
                x.leader = false;
        takeOwnMemberSave(id, std::move(*saved));
    }
    const int row = MSFlexGrid3->Row(), col = MSFlexGrid3->Col();
    paintMembers();
    MSFlexGrid3->setRow(row);
    MSFlexGrid3->setCol(col);
}

void frm代管经费信息::Command19_Click() { funds::toggleDropDown(TreeView1, Command19, Picture4[1], tw(120), 30); }

// An employee's key is \"G\", the department's key, \"-\" and the 工号, so it never starts with the
// \"$\" by which TreeView1_NodeClick knows a department. The Tag marks the node as read: a
// department without employees still has no children and would otherwise be queried on every
// click.
void frm代管经费信息::loadEmployees(Node *node) {
    const QString code = masterdata::departmentCodeFromKey(node->Key());
    for (const funds::Employee &e : funds::departmentEmployees(db::Db::shared(), code))
        TreeView1->Nodes().Add(node, tvwChild, QStringLiteral("G") + node->Key() + QLatin1Char('-') + e.id,
                               e.id + QLatin1Char(' ') + e.name, 2);
    node->setExpanded(true);
    node->Tag = QStringLiteral("OK");
}

// A click on a department fills it, if it has no child nodes and was not read before; a click on
// an employee puts him into the row being edited, unsaved. An employee already in another row is
// refused.
void frm代管经费信息::TreeView1_NodeClick(Node *node) {
    if (!node)
        return;
    if (node->Key().startsWith(QLatin1Char('$'))) {
        if (node->Children() == 0 && node->Tag.isEmpty())
            loadEmployees(node);
        return;
    }
    const int row = memberEdit_.row;
    if (row < 1 || row > int(members_.size()))
        return;
    const QString text = node->Text();
    // The text is split at its first blank: \"1001 A B\" gives the 工号 \"1001\" and, further down,
    // the name \"A B\".
    const QString id = text.section(QLatin1Char(' '), 0, 0);
    for (size_t k = 0; k < members_.size(); ++k) {
        if (int(k) != row - 1 && members_[k].employeeId == id) {
            MsgBox(text + QStringLiteral(" 已经在组成员内了"));
            return;
        }
    }
    mg::Member &m = members_[size_t(row - 1)];
    m.employeeId = id;
    m.name = text.section(QLatin1Char(' '), 1);
    // The mark on a new row was meant for the person picked before, so another pick drops it. A
    // stored row keeps its mark, which is in the table.
    if (!m.image)
        m.leader = false;
    paintMembers();
    MSFlexGrid3->setRow(row);
    MSFlexGrid3->setCol(memName);
    TreeView1->hide();
}

// Enter leads from the duty to the task and from the task into the save, past the mark column,
// where a click would turn the mark.
void frm代管经费信息::Text9_KeyPress(int &keyAscii) {
    if (keyAscii != vbKeyReturn)
        return;
    keyAscii = 0;
    if (memberEdit_.col == memDuty) {
        MSFlexGrid3->setCol(memTask);
        MSFlexGrid3_Click();
    } else {
        saveMemberRow(memberEdit_.row);
        Text9->hide();
    }
}

// As for plan lines, one unsaved row at most, at the end; a second press returns to it.
void frm代管经费信息::Command13_Click() {
    Command19->hide();
    TreeView1->hide();
    Text9->hide();
    if (members_.empty() || members_.back().image) {
        members_.push_back(mg::Member());
        paintMembers();
    }
    MSFlexGrid3->setRow(int(members_.size()));
    MSFlexGrid3->setCol(memName);
    MSFlexGrid3_Click();
    Command11->setEnabled(false);
}

void frm代管经费信息::Command12_Click() { saveMemberRow(MSFlexGrid3->Row()); }

// As planRowLeft, for the member grid's editors.
void frm代管经费信息::memberRowLeft(int from) {
    if (from != memberEdit_.row)
        return;
    TreeView1->hide();
    Text9->hide();
    Command19->hide();
    memberEdit_ = {};
}

void frm代管经费信息::saveMemberRow(int row) {
    if (row < 1 || row > int(members_.size()))
        return;
    // A copy, because a conflict refills members_ and the successful save overwrites this element,
    // while `m` is still asked below whether it was new.
    const mg::Member m = members_[size_t(row - 1)];
    if (m.employeeId.isEmpty()) {
        MsgBox(QStringLiteral("请选择组员"));
        if (MSFlexGrid3->Row() == row) {
            MSFlexGrid3->setCol(memName);
            MSFlexGrid3_Click();
        }
        return;
    }
    if (!shown_.holds() || !groupImage_)
        return;
    std::optional<mg::Group> saved;
    // The grid row is passed as the position a new member is inserted at. The group image goes
    // along because saving a leader takes the mark from the others.
    const db::WriteResult r =
        mg::saveMember(db::Db::shared(), core::actingUser(), shown_.image(), *groupImage_, m, row, &saved);
    if (conflict(r, QStringLiteral("代管经费“%1”的组员").arg(openNumber())))
        return;
    TreeView1->hide();
    Text9->hide();
    Command19->hide();
    memberEdit_ = {};
    // A new member's ID is known only from the result's value. His row must be replaced by the
    // stored one before takeOwnMemberSave, which skips rows without an image.
    const qint64 id = m.image ? m.id() : r.value.toLongLong();
    if (!m.image)  // the new row becomes the member its insert stored
        for (const mg::Member &stored : saved->members)
            if (stored.id() == id)
                members_[size_t(row - 1)] = stored;
    // paintMembers leaves the current row on the last member, so the user's row is noted before
    // and set after.
    const int current = MSFlexGrid3->Row();
    takeOwnMemberSave(id, std::move(*saved));
    paintMembers();
    MSFlexGrid3->setRow(current);
}

// After this window's own write of a stored member: that member as stored
// (his name is the archive's), and the stored members whose leader's mark
// that write moved, and nothing else, as read now (their typed, unsaved
// duty and task kept). The members' list is taken as read now only when
// nothing but that write changed it; otherwise the next write that moves the
// mark meets "changed meanwhile".
void frm代管经费信息::takeOwnMemberSave(qint64 saved, mg::Group now) {
    // groupImage_ must be set; both callers return earlier without it. Only asRead is moved out
    // here, so the members of `now` can still be read below.
    if (funds::onlyOwnWriteBetween(*groupImage_, now.asRead, saved, QStringLiteral("负责人")))
        groupImage_ = std::move(now.asRead);
    for (const mg::Member &stored : now.members)
        for (mg::Member &m : members_) {
            if (!m.image || m.id() != stored.id())
                continue;
            if (m.id() == saved) {
                m = stored;  // every field as the save wrote it
            } else if (funds::changedOnlyIn(*m.image, *stored.image, QStringLiteral("负责人"))) {
                // The new image has to come along with the mark. With the old one, the next save
                // of this member would be taken for a write over someone else's change, though
                // this window moved the mark. A member changed in more than the mark keeps his old
                // image, so that his next save does meet the conflict.
                m.image = stored.image;
                m.leader = stored.leader;
            }
        }
}

// Deletes a stored member after asking; `left` is filled only when a delete ran, and it decides
// where the grid is filled from.
void frm代管经费信息::Command11_Click() {
    const int row = MSFlexGrid3->Row();
    if (row < 1 || row > int(members_.size()))
        return;
    const mg::Member m = members_[size_t(row - 1)];
    if (!ask(QStringLiteral("确定要删除 ") + m.name + QStringLiteral(" ？")))
        return;
    std::optional<mg::Group> left;
    if (m.image && shown_.holds() &&
        conflict(mg::deleteMember(db::Db::shared(), core::actingUser(), shown_.image(), *m.image, &left),
                 QStringLiteral("代管经费“%1”的组员").arg(openNumber())))
        return;
    Command11->setEnabled(false);
    Command12->setEnabled(false);
    TreeView1->hide();
    Text9->hide();
    Command19->hide();
    if (left) {  // as the delete left it, read inside it
        showMemberList(left->members);
        showGroup(std::move(*left));
    } else {  // a member never stored only leaves the grid
        小组成员列表(openNumber());
        refreshMemberList();
    }
    // Comes last, when memberList_ is up to date in both branches: an approver who was the deleted
    // member is coloured from now on.
    markApprovers(false);
}

// ---------------------------------------------------------------- approver area

void frm代管经费信息::审批环节列表(const QString &number) { showApprovers(mg::readRoute(db::Db::shared(), number)); }

// Approvers count as members until markApprovers has compared them, so callers that have a member
// list to compare with call it afterwards. approverMember_ runs parallel to approvers_ and must
// keep its length and order.
void frm代管经费信息::showApprovers(mg::Route route) {
    approvers_ = std::move(route.approvers);
    routeImage_ = std::move(route.asRead);
    approverMember_.assign(approvers_.size(), true);
    paintApprovers();
}

// Restores the current row as paintPlan does. The colour covers only the columns from 工号 to the
// name.
void frm代管经费信息::paintApprovers() {
    FlexGrid *g = MSFlexGrid4;
    const int row = g->Row();
    g->setRedraw(false);
    g->setRows(1);
    approverMember_.resize(approvers_.size(), true);
    for (size_t i = 0; i < approvers_.size(); ++i) {
        const mg::Approver &a = approvers_[i];
        g->AddItem((a.image ? QString::number(i + 1) : QString()) + QLatin1Char('\t') + a.employeeId + QLatin1Char('\t') +
                   a.name + QLatin1Char('\t') + (a.image ? QString::number(a.id()) : QString()));
        kit::paintRange(g, g->Rows() - 1, appEmployee, g->Rows() - 1, appName,
                        approverMember_[i] ? OleColorValue(vbWindowBackground) : kNotMemberColour, vbWindowText);
    }
    if (row >= 1 && row < g->Rows())
        g->setRow(row);
    g->setRedraw(true);
}

// Approvers are taken from the stored members only, and marked against
// them: a row of the member grid counts once it is stored.
void frm代管经费信息::refreshMemberList() { showMemberList(mg::loadMembers(db::Db::shared(), openNumber())); }

// List2, memberList_ and storedMembers_ are filled in the same order: List2_Click uses the list
// index for storedMembers_, and markApprovers looks for the \"工号 name\" text in memberList_.
void frm代管经费信息::showMemberList(std::vector<mg::Member> stored) {
    storedMembers_ = std::move(stored);
    memberList_.clear();
    List2->Clear();
    for (const mg::Member &m : storedMembers_) {
        memberList_ << m.employeeId + QLatin1Char(' ') + m.name;
        List2->AddItem(memberList_.back());
    }
}

// An approver who is not among the members is marked; rows without a 工号
// keep their mark when `skipBlank`.
void frm代管经费信息::markApprovers(bool skipBlank) {
    approverMember_.resize(approvers_.size(), true);
    for (size_t i = 0; i < approvers_.size(); ++i) {
        const mg::Approver &a = approvers_[i];
        if (skipBlank && a.employeeId.isEmpty())
            continue;
        // Compares 工号 and name together, so an approver stored under another name than the member
        // with the same 工号 is marked too. An empty row would be looked up as a single blank and
        // not be found, which skipBlank avoids on entering the page.
        approverMember_[i] = memberList_.contains(a.employeeId + QLatin1Char(' ') + a.name);
    }
    paintApprovers();
}

// Members saved on the other page do not refresh List2, so the list is read here, on each entry.
// Without a stored member there is nobody to pick, and the page stays closed.
bool frm代管经费信息::enterApproverArea() {
    refreshMemberList();
    if (storedMembers_.empty()) {
        MsgBox(QStringLiteral("请先设置小组成员信息"));
        return false;
    }
    markApprovers(true);
    return true;
}

// Whatever column was clicked, the drop-down goes to the name, as a person is the only thing to
// choose here. A row not yet stored cannot be moved, which keeps it at the end.
void frm代管经费信息::MSFlexGrid4_Click() {
    List2->hide();
    Command16->setEnabled(false);
    const int row = MSFlexGrid4->Row();
    if (row < 1 || row > int(approvers_.size()))
        return;
    MSFlexGrid4->setCol(appName);
    approverEdit_ = {row, appName};
    funds::placeCellButton(MSFlexGrid4, Command21);
    const bool stored = approvers_[size_t(row - 1)].image.has_value();
    if (stored) {
        for (QPushButton *b : {Command15, Command16, Command17[0], Command17[1]})
            b->setEnabled(true);
    } else {
        Command17[0]->setEnabled(false);
        Command17[1]->setEnabled(false);
    }
    MSFlexGrid4->setCol(appNo);
    MSFlexGrid4->setColSel(appId);
    MSFlexGrid4->setCol(appName);
}

void frm代管经费信息::Command21_Click() { funds::toggleDropDown(List2, Command21, Picture4[2], tw(120), 30); }

// Unlike a subject or a member, a picked approver is written at once, together with every other
// row and the order they stand in.
void frm代管经费信息::List2_Click() {
    const int i = List2->ListIndex();
    const int row = approverEdit_.row;
    if (i < 0 || i >= int(storedMembers_.size()) || row < 1 || row > int(approvers_.size()))
        return;
    mg::Approver &a = approvers_[size_t(row - 1)];
    a.employeeId = storedMembers_[size_t(i)].employeeId;
    a.name = storedMembers_[size_t(i)].name;
    List2->hide();
    writeApprovers({});
}

// Writes every approver row (a trailing row without 工号 left out), then
// shows the stored route and enters the area again.
void frm代管经费信息::writeApprovers(const std::vector<mg::Approver> &removed) {
    // A copy, so the empty row left out of the write stays in the grid if the write stops. The
    // order of these rows is the order stored, numbered from 1; testing the last row is enough,
    // because an unsaved row can stand nowhere else.
    std::vector<mg::Approver> rows = approvers_;
    if (!rows.empty() && rows.back().employeeId.isEmpty())
        rows.pop_back();
    Command21->hide();
    if (!shown_.holds() || !routeImage_)
        return;
    std::optional<mg::Route> saved;
    const db::WriteResult r =
        mg::saveApprovers(db::Db::shared(), core::actingUser(), shown_.image(), *routeImage_, rows, removed, &saved);
    if (conflict(r, QStringLiteral("代管经费“%1”的审批环节").arg(openNumber()))) {
        // A refusal puts the stored route back, the pick or the removal undone
        // (after a conflict the whole fund was shown afresh).
        if (!kit::isConflict(r)) {
            审批环节列表(openNumber());
            markApprovers(false);
        }
        return;
    }
    showApprovers(std::move(*saved));  // as the save left them, read inside it
    Label2_Click(2);
}

// Adds an empty row unless one is there already. Its entry in approverMember_ is true, so it is
// not coloured as a non-member before anyone has been picked.
void frm代管经费信息::Command14_Click() {
    Command21->hide();
    List2->hide();
    Command15->setEnabled(true);
    for (QPushButton *b : {Command16, Command17[0], Command17[1]})
        b->setEnabled(false);
    if (approvers_.empty() || approvers_.back().image) {
        approvers_.push_back(mg::Approver());
        approverMember_.push_back(true);
        paintApprovers();
    }
    MSFlexGrid4->setRow(int(approvers_.size()));
    MSFlexGrid4_Click();
}

void frm代管经费信息::Command15_Click() {
    if (approvers_.empty())
        return;
    writeApprovers({});
}

void frm代管经费信息::Command16_Click() {
    const int row = MSFlexGrid4->Row();
    if (row < 1 || row > int(approvers_.size()))
        return;
    // Copied before the row is erased: the write needs the image of the approver to delete. His
    // mark is erased at the same index, or the marks below would belong to the wrong rows.
    const mg::Approver a = approvers_[size_t(row - 1)];
    if (!ask(QStringLiteral("确定要删除 ") + a.name + QStringLiteral(" 这个审批环节？")))
        return;
    approvers_.erase(approvers_.begin() + (row - 1));
    approverMember_.erase(approverMember_.begin() + (row - 1));
    for (QPushButton *b : {Command16, Command17[0], Command17[1]})
        b->setEnabled(false);
    List2->hide();
    Command21->hide();
    writeApprovers(a.image ? std::vector<mg::Approver>{a} : std::vector<mg::Approver>{});
}

// Swaps the row with its neighbour, index 0 upwards and 1 downwards. The new order is held only in
// the window until 保存, a pick or a removal writes the whole route.
void frm代管经费信息::Command17_Click(int index) {
    Command21->hide();
    const int row = MSFlexGrid4->Row();
    const int n = int(approvers_.size());
    if (row < 1 || row > n)
        return;
    const bool lastUnsaved = !approvers_.back().image;
    const int other = index == 0 ? row - 1 : row + 1;
    // Nothing moves below the unsaved row: with three rows, the third unsaved, row 2 cannot go
    // down. Command14_Click and writeApprovers look for that row only at the end.
    if (other < 1 || other > n || (index == 1 && lastUnsaved && other == n))
        return;
    std::swap(approvers_[size_t(row - 1)], approvers_[size_t(other - 1)]);
    const bool member = approverMember_[size_t(row - 1)];
    approverMember_[size_t(row - 1)] = approverMember_[size_t(other - 1)];
    approverMember_[size_t(other - 1)] = member;
    // Set before painting because paintApprovers returns to the row it finds, so the selection
    // follows the approver who was moved.
    MSFlexGrid4->setRow(other);
    paintApprovers();
    MSFlexGrid4->setRow(other);
    MSFlexGrid4->setCol(appNo);
    MSFlexGrid4->setColSel(appId);
}
