/*
 * Runs the window where special funds are listed, opened, edited and saved: a list grid, and over
 * it a panel with header boxes and three tab pages for plan lines, handler posts and approval
 * steps. Edits stay in memory (plan_, removedPlan_ and the two post grids) until Command8_Click
 * validates them, gathers them into one FundEdit and hands it to saveFund. Opening a fund,
 * starting a new one and finishing a save all end by storing panelInput() in shownInput_, against
 * which unsaved input is later detected. The header and route images read with a fund go back with
 * its save, so a conflict with another workstation is noticed and the fund is shown again as it
 * now stands. A started fund is shown with viewOnly_ set, which closes the ways of editing.
 */
#include "funds/SpecialFundWindow.h"

#include "funds/FundListFrame.h"
#include "funds/FundTables.h"
#include "core/ChineseCapitals.h"
#include "core/FormKit.h"
#include "core/ShownRecord.h"
#include "core/KeyFilters.h"
#include "core/LogonContext.h"
#include "core/UserStatusBar.h"
#include "masterdata/DepartmentTree.h"
#include "plan/AnnualPlanData.h"
#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

#include <QStyle>
#include <algorithm>

namespace sp = funds::special;
using dlg::MsgBox;

namespace {

constexpr int kPanelWidth = 12900;
constexpr int kPanelHeight = 8700;
// Upper limits for a tab page: Form_Resize takes the smaller of these and the tab strip's client
// area.
constexpr int kPageWidth = 12345;
constexpr int kPageHeight = 4500;

// Texts of the form "code name" are split at the first blank: "0102 Main Office" gives "0102" here
// and "Main Office" in nameOf, which keeps later blanks. This relies on codes holding no blank. A
// text without a blank is all code, with an empty name.
QString codeOf(const QString &codeAndName) { return codeAndName.section(QLatin1Char(' '), 0, 0); }
QString nameOf(const QString &codeAndName) { return codeAndName.section(QLatin1Char(' '), 1); }

// Read-only stops the user's typing but not setText, so department, post, holder and plan total
// change through the pickers and the code alone.
QLineEdit *lockedBox(QWidget *parent, int left, int top, int width, int height) {
    QLineEdit *b = kit::textBox(parent, left, top, width, height);
    b->setReadOnly(true);
    return b;
}

QPushButton *dotsButton(QWidget *parent, int left, int top) {
    return kit::button(parent, QStringLiteral("…"), left, top, 255, 255);
}

bool ask(const QString &question) { return MsgBox(question, dlg::vbYesNo) == dlg::vbYes; }

}  // namespace

// The order of the calls matters: the plan and post pages are children of the tab strip that
// buildPanel creates, and connectEvents and declareHeader bind to controls that must exist by
// then. The base window receives deleteFund and startFund as functions, as neither is called
// directly here.
frm专项计划信息::frm专项计划信息()
    : FundListWindow({QStringLiteral("专项经费"), &sp::deleteFund, &sp::startFund, true}) {
    setCaption(QStringLiteral("专项计划信息"));
    buildList();
    buildPanel();
    buildPlanPage();
    buildPostPages();
    connectEvents();
    declareHeader();
    resize(tw(15000), tw(10200));
}

// ---------------------------------------------------------------- building

void frm专项计划信息::buildList() {
    // The columns must stay in the order in which paintListRow fills its cells. The last one has
    // no caption and takes the fund's id.
    Label1[0] = buildListFrame(
        QStringLiteral("专项计划列表"),
        QStringLiteral("序  |<计划编号          |<计划名称                    |<经费来源            |>金额              |<说明"
                       "|<开始日期      |<终止日期      |<负责部门              |<负责岗位              |<负责人    |"),
        colId, colRemark);
    // The legend of started funds.
    Label1[1] = kit::label(this, QString(), 6600, 170, 360, 200);
    Label1[1]->setFrameShape(QFrame::Box);
    Label1[1]->setAutoFillBackground(true);
    QPalette p = Label1[1]->palette();
    // The same constant colours the rows in paintListRow, so the legend and the list change
    // together.
    p.setColor(QPalette::Window, OleColor(kStartedColour));
    Label1[1]->setPalette(p);
    Label1[2] = kit::label(this, QStringLiteral("表示已经开始执行"), 7020, 120, 2000, 300);
}

void frm专项计划信息::buildPanel() {
    Picture2 = new PictureBox(this);
    Picture2->setBorderStyle(1);
    Picture2->setBackColor(vbButtonFace);
    placeTw(Picture2, 0, 0, kPanelWidth, kPanelHeight);
    funds::heading(Picture2, QStringLiteral("专项计划信息"), 240, 120, 2400, 330);
    Label1[13] = kit::label(Picture2, kNewNumber, 2760, 150, 3000, 300);

    kit::label(Picture2, QStringLiteral("专项计划名称"), 240, 630, 1200, 300);
    Text4 = kit::textBox(Picture2, 1500, 600, 4800, 330);
    kit::label(Picture2, QStringLiteral("经费来源"), 6600, 630, 900, 300);
    Text7 = kit::textBox(Picture2, 7560, 600, 5100, 330);

    kit::label(Picture2, QStringLiteral("开始日期"), 240, 1080, 1200, 300);
    Text5 = kit::textBox(Picture2, 1500, 1050, 1700, 330);
    Command13 = dotsButton(Picture2, 3230, 1087);
    kit::label(Picture2, QStringLiteral("终止日期"), 3720, 1080, 900, 300);
    Text6 = kit::textBox(Picture2, 4620, 1050, 1700, 330);
    Command14 = dotsButton(Picture2, 6350, 1087);
    kit::label(Picture2, QStringLiteral("专项额度"), 6780, 1080, 900, 300);
    Text2 = kit::textBox(Picture2, 7700, 1050, 2400, 330);
    Text2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    kit::label(Picture2, QStringLiteral("元"), 10160, 1080, 300, 300);

    kit::label(Picture2, QStringLiteral("经费审核部门"), 240, 1530, 1200, 300);
    Text1[0] = lockedBox(Picture2, 1500, 1500, 3500, 330);
    Command6 = dotsButton(Picture2, 5030, 1537);
    kit::label(Picture2, QStringLiteral("审核岗位"), 5460, 1530, 900, 300);
    Text1[1] = lockedBox(Picture2, 6360, 1500, 3500, 330);
    Command7 = dotsButton(Picture2, 9890, 1537);
    Text1[2] = lockedBox(Picture2, 10320, 1500, 2340, 330);

    kit::label(Picture2, QStringLiteral("说明"), 240, 1980, 1200, 300);
    Text3 = kit::notesBox(Picture2, 1500, 1950, 11160, 600, funds::kNotesMaxChars);
    kit::limitToColumn(Text4, QStringLiteral("ZX专项信息"), QStringLiteral("专项名称"), QStringLiteral("专项计划名称"));
    kit::limitToColumn(Text7, QStringLiteral("ZX专项信息"), QStringLiteral("经费来源"), QStringLiteral("经费来源"));

    TabStrip1 = new TabStrip(Picture2);
    TabStrip1->AddTab(QStringLiteral("专项经费计划"));
    TabStrip1->AddTab(QStringLiteral("经办人员设置"));
    TabStrip1->AddTab(QStringLiteral("审批环节设置"));
    placeTw(TabStrip1, 240, 2700, 12420, 4950);

    kit::label(Picture2, QStringLiteral("专项经费大写"), 240, 7890, 1200, 300);
    Label1[9] = kit::label(Picture2, QString(), 1500, 7890, 7500, 300);
    QFont cf(QStringLiteral("宋体"));
    cf.setPointSizeF(10.5);
    cf.setBold(true);
    Label1[9]->setFont(cf);
    Label1[9]->setStyleSheet(QStringLiteral("color: red;"));
    Command8 = kit::button(Picture2, QStringLiteral("确定"), 10200, 7830, 1125, 375);
    Command9 = kit::button(Picture2, QStringLiteral("取消"), 11460, 7830, 1125, 375);

    TreeView1 = new TreeView(Picture2);
    TreeView1->setImages({style()->standardIcon(QStyle::SP_DirIcon)});
    placeTw(TreeView1, 1500, 1830, 3800, 3000);
    List2 = new ListBox(Picture2);
    placeTw(List2, 6360, 1830, 4300, 2800);
    MonthView1 = new MonthView(Picture2);
    placeTw(MonthView1, 1500, 1380, 3900, 2700);
    // Qt shows child widgets together with their parent unless they were hidden explicitly.
    // Without this the pickers would open along with the panel when showPanel shows Picture2.
    for (QWidget *w : {static_cast<QWidget *>(TreeView1), static_cast<QWidget *>(List2),
                       static_cast<QWidget *>(MonthView1), static_cast<QWidget *>(Picture2)})
        w->hide();
}

void frm专项计划信息::buildPlanPage() {
    Picture3 = new PictureBox(TabStrip1);
    Picture3->setBorderStyle(0);
    MSFlexGrid2 = new FlexGrid(Picture3);
    MSFlexGrid2->setFormatString(QStringLiteral(
        "序  |<经费代号             |<经费名称                     |>金额                 |"));
    for (int c = planNo; c <= planId; ++c)
        MSFlexGrid2->setFixedAlignment(c, flexAlignCenterCenter);
    // The id column exists but takes no room on screen; paintPlan fills it for stored lines and
    // leaves it empty for lines not yet saved.
    MSFlexGrid2->setColWidth(planId, 0);
    // One row is the heading alone, so grid row 1 is the place of plan_[0].
    MSFlexGrid2->setRows(1);
    placeTw(MSFlexGrid2, 120, 120, 8400, 4260);
    Command10 = dotsButton(Picture3, 0, 0);
    Command11 = kit::button(Picture3, QStringLiteral("删除"), 8760, 120, 1125, 375);
    kit::label(Picture3, QStringLiteral("合计金额"), 8760, 3630, 1200, 300);
    Text9 = lockedBox(Picture3, 8760, 3990, 2700, 330);
    Text9->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // An editor without a frame, which MSFlexGrid2_Click lays over the amount cell of the current
    // row.
    Text8 = new QLineEdit(Picture3);
    Text8->setFrame(false);
    Text8->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Text8->setStyleSheet(QStringLiteral("background: rgb(253, 231, 179);"));
    List1 = new ListBox(Picture3);
    placeTw(List1, 2000, 500, 3600, 2700);
    for (QWidget *w : {static_cast<QWidget *>(Command10), static_cast<QWidget *>(Text8),
                       static_cast<QWidget *>(List1)})
        w->hide();
    Command11->setEnabled(false);
}

void frm专项计划信息::buildPostPages() {
    // The widgets are returned through reference parameters, so the members are set before the
    // Controls structures below take them. Both pages share this layout and differ in the buttons
    // added afterwards.
    const auto page = [this](PictureBox *&pic, FlexGrid *&grid, QPushButton *&deptButton, QPushButton *&postButton,
                             TreeView *&tree, ListBox *&list) {
        pic = new PictureBox(TabStrip1);
        pic->setBorderStyle(0);
        grid = new FlexGrid(pic);
        placeTw(grid, 120, 120, 8400, 4260);
        deptButton = dotsButton(pic, 0, 0);
        postButton = dotsButton(pic, 300, 0);
        tree = new TreeView(pic);
        tree->setImages({style()->standardIcon(QStyle::SP_DirIcon)});
        placeTw(tree, 0, 0, 3525, 2910);
        list = new ListBox(pic);
        placeTw(list, 0, 0, 3800, 2910);
        pic->hide();
    };
    // The handlers use Picture5 and the route Picture4, the reverse of their numbers' order.
    // TabStrip1_Click lists the pages the same way: plan, handlers, route.
    page(Picture5, MSFlexGrid4, Command20, Command21, TreeView2, List4);
    Command22 = kit::button(Picture5, QStringLiteral("终止"), 8760, 120, 1125, 375);
    Command12 = kit::button(Picture5, QStringLiteral("删除"), 8760, 600, 1125, 375);
    page(Picture4, MSFlexGrid3, Command15, Command16, TreeView3, List3);
    Command17 = kit::button(Picture4, QStringLiteral("删除"), 8760, 120, 1125, 375);
    Command18 = kit::button(Picture4, QStringLiteral("向上"), 8760, 600, 1125, 375);
    Command19 = kit::button(Picture4, QStringLiteral("向下"), 8760, 1080, 1125, 375);

    const db::Db db = db::Db::shared();
    // Their post pickers list a department's posts by code.
    funds::DepartmentPostGridStyle style;
    style.postOrder = funds::PostOrder::Code;
    style.beforeHolder = QStringLiteral(" [");
    handlers_ = std::make_unique<funds::DepartmentPostGrid<sp::Handler>>(
        db, funds::DepartmentPostGridBase::Controls{Picture5, MSFlexGrid4, Command20, Command21, TreeView2, List4},
        QStringLiteral("经办人"), style);
    route_ = std::make_unique<funds::DepartmentPostGrid<sp::RouteStep>>(
        db, funds::DepartmentPostGridBase::Controls{Picture4, MSFlexGrid3, Command15, Command16, TreeView3, List3},
        QStringLiteral("审批人"), style);
    // The post grids are objects of their own and know nothing of the header's pickers, so a click
    // in them closes those through this callback.
    handlers_->onClick = [this] { hideHeaderPickers(); };
    route_->onClick = [this] { hideHeaderPickers(); };
    // Ending is offered for a stored handler that has not ended yet. One just added has no stored
    // row to end and can simply be removed, so the delete button needs no more than a current
    // item.
    handlers_->onRowButtons = [this](bool itemRow) {
        const sp::Handler *r = handlers_->currentItemRow();
        Command22->setEnabled(itemRow && r && r->isStored() && !r->ended);
        Command12->setEnabled(itemRow);
    };
    route_->onRowButtons = [this](bool itemRow) {
        for (QPushButton *b : {Command17, Command18, Command19})
            b->setEnabled(itemRow);
    };
    for (QPushButton *b : {Command22, Command12, Command17, Command18, Command19})
        b->setEnabled(false);
}

void frm专项计划信息::connectEvents() {
    // The connected lambda copies `handler`, because this function has returned long before a
    // button is clicked. The inner lambda may capture by reference, as it is run during that same
    // click.
    auto onClick = [this](QPushButton *b, void (frm专项计划信息::*handler)()) {
        QObject::connect(b, &QPushButton::clicked, this, [this, handler] { funds::guarded([&] { (this->*handler)(); }); });
    };
    onClick(Command1, &frm专项计划信息::Command1_Click);
    onClick(Command2, &frm专项计划信息::Command2_Click);
    onClick(Command8, &frm专项计划信息::Command8_Click);
    onClick(Command9, &frm专项计划信息::Command9_Click);
    onClick(Command10, &frm专项计划信息::Command10_Click);
    onClick(Command11, &frm专项计划信息::Command11_Click);
    onClick(Command12, &frm专项计划信息::Command12_Click);
    onClick(Command17, &frm专项计划信息::Command17_Click);
    onClick(Command22, &frm专项计划信息::Command22_Click);
    QObject::connect(Command18, &QPushButton::clicked, this, [this] { funds::guarded([&] { route_->moveUp(); }); });
    QObject::connect(Command19, &QPushButton::clicked, this, [this] { funds::guarded([&] { route_->moveDown(); }); });
    // The picker toggles: a second click on the button closes the tree again. The other drop-downs
    // are closed first because they share the panel's space, and raise() brings the tree above the
    // boxes it covers.
    QObject::connect(Command6, &QPushButton::clicked, this, [this] {
        MonthView1->hide();
        List1->hide();
        List2->hide();
        TreeView1->setVisible(!TreeView1->isVisible());
        TreeView1->raise();
    });
    QObject::connect(Command7, &QPushButton::clicked, this, [this] {
        MonthView1->hide();
        TreeView1->hide();
        // With no department chosen there are no posts to offer, so the list stays closed.
        if (Text1[0]->text().isEmpty())
            return;
        List2->setVisible(!List2->isVisible());
        List2->raise();
    });
    // The numbers 5 and 6 are kept as the calendar's tag and tell MonthView1_DateClick which of
    // the two date boxes receives the day.
    QObject::connect(Command13, &QPushButton::clicked, this, [this] { funds::guarded([&] { openCalendar(Text5, Command13, 5); }); });
    QObject::connect(Command14, &QPushButton::clicked, this, [this] { funds::guarded([&] { openCalendar(Text6, Command14, 6); }); });
    QObject::connect(MonthView1, &MonthView::DateClick, this, [this](const QDate &d) { funds::guarded([&] { MonthView1_DateClick(d); }); });
    QObject::connect(TreeView1, &TreeView::NodeClick, this, [this](Node *n) { funds::guarded([&] { TreeView1_NodeClick(n); }); });
    QObject::connect(List2, &ListBox::Click, this, [this] { funds::guarded([&] { List2_Click(); }); });
    QObject::connect(List1, &ListBox::Click, this, [this] { funds::guarded([&] { List1_Click(); }); });
    QObject::connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { funds::guarded([&] { MSFlexGrid2_Click(); }); });
    // The grid's current row moves on a press released outside it and on
    // the arrow keys, with no click: the editors over the row it leaves
    // close, so that nothing typed or picked next reaches another row.
    kit::onRowMove(MSFlexGrid2, this, [this](int, int) {
        List1->hide();
        Text8->hide();
        Command10->hide();
    });
    // Text8 is placed over a cell at the moment of the click. Once the grid scrolls, another cell
    // may lie beneath it, so it is closed.
    QObject::connect(MSFlexGrid2, &FlexGrid::Scroll, this, [this] {
        List1->hide();
        MonthView1->hide();
        TreeView1->hide();
        Text8->hide();
    });
    QObject::connect(TabStrip1, &TabStrip::Click, this, [this] { TabStrip1_Click(); });
    // textChanged fires for setText as well as for typing, so the amount in capitals also follows
    // when a fund is opened or the header is emptied.
    QObject::connect(Text2, &QLineEdit::textChanged, this,
                     [this](const QString &t) { Label1[9]->setText(core::AmountToChineseCapitals(t)); });
    core::installDecimalKeyFilter(Text2);
    events::onKeyPress(Text8, [this](int &k) { funds::guarded([&] { Text8_KeyPress(k); }); });
    core::typePastes(Text8);
}

// ---------------------------------------------------------------- window

void frm专项计划信息::Form_Load() {
    core::showLogonInStatusBar(StatusBar1);
    masterdata::FillDepartmentTree(TreeView1, masterdata::DepartmentOrder::Code);
    // The route and handler pickers list the same departments without nesting.
    for (const masterdata::DepartmentNode &n : masterdata::LoadDepartmentTree(db::Db::shared(), masterdata::DepartmentOrder::Code)) {
        TreeView2->Nodes().Add(n.key, n.text);
        TreeView3->Nodes().Add(n.key, n.text);
    }
    // Nodes are counted from 1, and the check on the count covers an organisation without
    // departments.
    for (TreeView *t : {TreeView1, TreeView2, TreeView3})
        if (t->Nodes().Count() > 0)
            t->Nodes().Item(1)->setExpanded(true);
    // List1 is filled in the order of subjects_, and List1_Click uses the list index directly as
    // an index into it. Adding to, sorting or filtering one without the other would put the wrong
    // subject on a plan line.
    subjects_ = masterdata::subjectList(db::Db::shared(), QDate::currentDate(), masterdata::EndedSubjects::Left);
    for (const masterdata::SubjectEntry &s : subjects_)
        List1->AddItem(s.text());
    Form_Resize();
    获取专项计划();
}

void frm专项计划信息::Form_Resize() {
    funds::layoutListFrame(this, StatusBar1, Picture1, MSFlexGrid1, colRemark, colId, Picture2);
    // The pages are children of the tab strip, so they are placed by its client area, which has to
    // be read after layoutListFrame has arranged the window.
    const int left = TabStrip1->ClientLeft(), top = TabStrip1->ClientTop();
    for (PictureBox *page : {Picture3, Picture4, Picture5})
        placeTw(page, left, top, std::min(kPageWidth, TabStrip1->ClientWidth()),
                std::min(kPageHeight, TabStrip1->ClientHeight()));
}

// ---------------------------------------------------------------- list

void frm专项计划信息::获取专项计划() {
    // Grid row n stands for funds_[n - 1], so the list must be painted again as soon as funds_ is
    // replaced. Row numbers taken before this call no longer point to the same fund.
    funds_ = sp::listFunds(db::Db::shared(), QDate::currentDate(), Check1->isChecked());
    paintList();
    listButtonsOff();
}

// `row` counts from 1, below the heading: row 3 shows funds_[2]. The caller must see to it that
// both the grid row and the element exist, as nothing is checked here.
void frm专项计划信息::paintListRow(int row) {
    const sp::Fund &f = funds_[size_t(row - 1)];
    const QStringList cells{QString::number(row), f.number, f.name, f.source, f.amount.toGrouped(), f.remark,
                            dates::show(f.start), dates::show(f.end),
                            f.departmentCode + QLatin1Char(' ') + f.departmentName,
                            f.postCode + QLatin1Char(' ') + f.postName, f.holderName, QString::number(f.id())};
    // `cells` must hold at least listColumns entries in the grid's column order; a new column has
    // to be added here and in the format string of buildList.
    for (int c = 0; c < listColumns; ++c)
        MSFlexGrid1->setTextMatrix(row, c, cells[c]);
    // The row data carries the started state as 1 or 0 beside the colour, so it can be read
    // without interpreting the colour.
    MSFlexGrid1->setRowData(row, f.isStarted() ? 1 : 0);
    kit::paintRow(MSFlexGrid1, row, colNumber, f.isStarted() ? kStartedColour : vbWindowBackground, vbWindowText);
}

void frm专项计划信息::MSFlexGrid1_Click() {
    // A single row is the heading: the list is empty and there is nothing to choose.
    if (MSFlexGrid1->Rows() <= 1)
        return;
    // Choosing a row closes the panel, unless it holds input the user keeps.
    if (mayLeavePanel()) {
        Picture2->hide();
        StatusBar1->Panels(5)->setText(QString());
    }
    // Spanning the selection from the first to the last column highlights the whole row instead of
    // the one cell clicked.
    MSFlexGrid1->setCol(colNo);
    MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1);
    setListButtons(true);
}

void frm专项计划信息::showRemoved(int) {
    paintList();
    listButtonsOff();
}

// ---------------------------------------------------------------- panel

void frm专项计划信息::hideHeaderPickers() {
    TreeView1->hide();
    List2->hide();
    MonthView1->hide();
}

// The department and post boxes are read-only anyway, so hiding their picker buttons is what locks
// them. The plan grid is not switched here: MSFlexGrid2_Click and Command11_Click ask viewOnly_
// themselves.
void frm专项计划信息::setViewOnly(bool on) {
    viewOnly_ = on;
    for (QWidget *w : {static_cast<QWidget *>(Command6), static_cast<QWidget *>(Command7),
                       static_cast<QWidget *>(Command13), static_cast<QWidget *>(Command14),
                       static_cast<QWidget *>(Command8)})
        w->setVisible(!on);
    for (QLineEdit *b : {Text2, Text4, Text5, Text6, Text7})
        b->setReadOnly(on);
    Text3->setReadOnly(on);
    route_->setReadOnly(on);
    handlers_->setReadOnly(on);
}

void frm专项计划信息::showPanel() {
    // TabStrip1_Click is called directly so that the visible page agrees with the index whether or
    // not setting it raises a click.
    TabStrip1->setSelectedIndex(1);
    TabStrip1_Click();
    hideHeaderPickers();
    for (QWidget *w : {static_cast<QWidget *>(Text8), static_cast<QWidget *>(List1),
                       static_cast<QWidget *>(Command10)})
        w->hide();
    // These buttons act on a current row, so they stay off until their grid reports one.
    for (QPushButton *b : {Command11, Command12, Command17, Command18, Command19, Command22})
        b->setEnabled(false);
    Picture2->show();
    Picture2->raise();
    // This holds while a new fund is being entered. For a listed fund, openRow and afterSave call
    // setListButtons(true) after the panel has been shown.
    Command3->setEnabled(false);
    Command4->setEnabled(false);
}

void frm专项计划信息::Command1_Click() {
    if (!mayLeavePanel())
        return;
    StatusBar1->Panels(5)->setText(QStringLiteral("新增"));
    // Empties the header through the actions set in declareHeader. It has to come before today's
    // date goes into Text5, which it would otherwise blank.
    shown_.showNone();
    Text5->setText(dates::show(QDate::currentDate()));
    Text9->setText(QStringLiteral("0.00"));
    Command2->setText(QStringLiteral("修改"));
    Command2->setEnabled(false);
    MonthView1->setValue(QDate::currentDate());
    // An empty tag reads as 0 in MonthView1_DateClick, so it selects neither date box until
    // openCalendar sets one.
    MonthView1->setProperty("Tag", QString());
    setViewOnly(false);
    plan_.clear();
    removedPlan_.clear();
    entryLine_ = sp::PlanLine();
    route_->clear();
    // The image belongs to the fund shown before; a new fund has no stored route to compare with.
    routeImage_.reset();
    handlers_->clear();
    Label1[13]->setText(kNewNumber);
    showPanel();
    // The grid must be painted before goToPlanEntry, since the entry row it moves to is created
    // there.
    paintPlan();
    goToPlanEntry();
    Text4->setFocus();
    // Taken last, after today's date has been filled in, so that a new panel nobody has touched
    // does not count as unsaved input.
    shownInput_ = panelInput();
}

void frm专项计划信息::Command2_Click() {
    const int row = MSFlexGrid1->Row();
    // The row is checked first, so the user is not asked about unsaved input when there is no fund
    // to open.
    if (row < 1 || row > int(funds_.size()) || !mayLeavePanel())
        return;
    openRow(row, false);
}

void frm专项计划信息::openRow(int row, bool keepTyping) {
    // A copy, not a reference: both the refresh below and the assignment to the list element
    // replace the fund it comes from.
    const QString number = funds_[size_t(row - 1)].number;
    // The list may be older than the store, so the fund is read again here. The images a later
    // save compares with come from this reading and not from the list.
    const std::optional<sp::FundAsStored> f = sp::readFundAsStored(db::Db::shared(), number);
    if (!f) {
        kit::tellChangedMeanwhile(QStringLiteral("专项经费“%1”").arg(number));
        获取专项计划();
        return;
    }
    funds_[size_t(row - 1)] = f->fund;  // it may have started meanwhile
    paintListRow(row);
    showFund(*f, keepTyping);
    setListButtons(true);
}

// The header's boxes, the first review's posts offered and whether the fund
// may be changed: on opening a fund, after its own save and after a
// refusal; emptied for a new one.
void frm专项计划信息::declareHeader() {
    shown_.label(Label1[13], &sp::Fund::number);
    shown_.text(Text4, &sp::Fund::name);
    shown_.text(Text7, &sp::Fund::source);
    shown_.text(Text5, [](const sp::Fund &f) { return dates::show(f.start); });
    shown_.text(Text6, [](const sp::Fund &f) { return dates::show(f.end); });
    shown_.text(Text3, &sp::Fund::remark);
    shown_.text(Text2, [](const sp::Fund &f) { return f.amount.toPlain(); });
    // The empty case avoids a lone blank, which the isEmpty test behind the post button would take
    // for a chosen department. The format is the one that codeOf and nameOf split again in
    // collectEdit.
    shown_.text(Text1[0], [](const sp::Fund &f) {
        return f.departmentCode.isEmpty() ? QString() : f.departmentCode + QLatin1Char(' ') + f.departmentName;
    });
    shown_.text(Text1[1], [](const sp::Fund &f) {
        return f.postCode.isEmpty() ? QString() : f.postCode + QLatin1Char(' ') + f.postName;
    });
    shown_.text(Text1[2], &sp::Fund::holderName);
    // `f` is null when the header is emptied for a new fund or after the fund has gone. The panel
    // is then editable and offers no posts until a department is picked.
    shown_.other([this](const sp::Fund *f) {
        const bool started = f && f->isStarted();
        setViewOnly(started);
        Command2->setText(started ? QStringLiteral("查看详细") : QStringLiteral("修改"));
        if (f) {
            fillHeaderPosts(f->departmentCode);
        } else {
            headerPosts_.clear();
            List2->Clear();
        }
    });
}

void frm专项计划信息::showFund(const sp::FundAsStored &stored, bool keepTyping) {
    const sp::Fund &f = stored.fund;
    // A fund started meanwhile is for viewing only: nothing typed can go with it.
    if (keepTyping && !f.isStarted())
        shown_.showStored(&f);
    else
        shown_.show(f);
    // Keeping what was typed concerns the header boxes; plan, route and handlers are replaced by
    // the stored rows in both cases.
    showFundRows(stored);
}

// The plan, route and handlers of the fund the header shows, from the same
// reading as the header.
void frm专项计划信息::showFundRows(const sp::FundAsStored &stored) {
    route_->setRows(stored.route.steps);
    // The image must come from the same reading as the steps set above. Taken from a later one, it
    // would hide a change made in between from the check in saveFund.
    routeImage_ = stored.route.asRead;
    handlers_->setRows(stored.handlers);
    // showPanel hides the plan editors and must therefore run before the plan is listed: listing
    // ends in goToPlanEntry, which puts the subject button on the entry row. In the reverse order
    // that button would be hidden again.
    showPanel();
    专项计划列表(stored.plan);
    shownInput_ = panelInput();
}

QString frm专项计划信息::panelInput() const {
    // The whole editable state becomes one string, so a plain comparison finds a change. The parts
    // are joined with a control character so that neighbouring boxes stay distinct: "ab" and "c"
    // must not look like "a" and "bc".
    QStringList parts{Text4->text(), Text7->text(), Text5->text(), Text6->text(), Text1[0]->text(),
                      Text1[1]->text(), Text2->text().trimmed(), Text3->toPlainText()};
    for (const sp::PlanLine &l : plan_)
        parts << l.subjectCode + QLatin1Char('=') + l.amount.toDbText();
    for (const funds::DepartmentPostGridBase *grid :
         std::initializer_list<const funds::DepartmentPostGridBase *>{route_.get(), handlers_.get()}) {
        // The mark separates the lists; without it, a post taken off the end of the route and put
        // first among the handlers could leave the string unchanged.
        parts << QStringLiteral("|");
        for (int i = 0; i < grid->size(); ++i) {
            const funds::PostPlace &r = grid->at(i);
            parts << r.departmentCode + QLatin1Char('/') + r.postCode + (r.ended ? QStringLiteral("/ended") : QString());
        }
    }
    // The removed ids count as input too. Removing a stored plan line and entering the same
    // subject and amount again makes the visible rows look as before, yet the edit now carries a
    // removal.
    for (const std::vector<qint64> &removed : {removedPlanIds(), route_->removedIds(), handlers_->removedIds()}) {
        parts << QStringLiteral("|");
        for (qint64 id : removed)
            parts << QString::number(id);
    }
    return parts.join(QChar(0x1f));
}

std::vector<qint64> frm专项计划信息::removedPlanIds() const {
    std::vector<qint64> ids;
    for (const sp::PlanLine &l : removedPlan_)
        ids.push_back(l.id());
    return ids;
}

QString frm专项计划信息::panelName() const {
    // The text kNewNumber in the number label is what marks a fund not yet stored, here as well as
    // in collectEdit.
    return Label1[13]->text() == kNewNumber ? QStringLiteral("新专项经费")
                                            : QStringLiteral("专项经费“%1”").arg(Label1[13]->text());
}

bool frm专项计划信息::mayLeavePanel() const {
    // A hidden panel and a fund for viewing raise no question, whatever the boxes hold. The user
    // is asked only when input would be lost, and the answer decides whether the caller may go on.
    const bool unsaved = Picture2->isVisible() && !viewOnly_ && panelInput() != shownInput_;
    return !unsaved || kit::mayDiscardInput(panelName());
}

void frm专项计划信息::Command9_Click() {
    // Cancelling asks nothing and writes nothing. The edited rows stay in memory, but the hidden
    // panel no longer counts as unsaved and the next opening replaces them.
    Picture2->hide();
    StatusBar1->Panels(5)->setText(QString());
    setListButtons(true);
}

void frm专项计划信息::TabStrip1_Click() {
    hideHeaderPickers();
    // Tabs count from 1 and the array from 0: the second tab shows pages[1], the handlers in
    // Picture5. An index outside 1 to 3 hides all three pages.
    PictureBox *pages[] = {Picture3, Picture5, Picture4};
    const int i = TabStrip1->SelectedIndex();
    for (int k = 0; k < 3; ++k)
        pages[k]->setVisible(k + 1 == i);
    if (i >= 1 && i <= 3)
        pages[i - 1]->raise();
}

void frm专项计划信息::openCalendar(QLineEdit *box, QPushButton *button, int tag) {
    List1->hide();
    TreeView1->hide();
    List2->hide();
    funds::placeCalendar(MonthView1, box, button);
    MonthView1->setProperty("Tag", tag);
    MonthView1->setVisible(!MonthView1->isVisible());
    MonthView1->raise();
}

void frm专项计划信息::MonthView1_DateClick(const QDate &date) {
    const int tag = MonthView1->property("Tag").toInt();
    if (tag == 5)
        Text5->setText(dates::show(date));
    else if (tag == 6)
        Text6->setText(dates::show(date));
    MonthView1->hide();
}

void frm专项计划信息::TreeView1_NodeClick(Node *node) {
    if (!node)
        return;
    // The node's text goes into the box whole, and collectEdit later takes the department code
    // from its first word, so the tree must keep the "code name" form. The posts are looked up by
    // the node's key instead.
    Text1[0]->setText(node->Text());
    fillHeaderPosts(masterdata::departmentCodeFromKey(node->Key()));
    TreeView1->hide();
}

// The first-review posts of a department that have a holder, shorter codes
// first, as "code name [holder]".
void frm专项计划信息::fillHeaderPosts(const QString &departmentCode) {
    // headerPosts_ and List2 are filled together in one order, because List2_Click turns the list
    // index straight into an index of headerPosts_.
    headerPosts_ = funds::loadDepartmentPosts(db::Db::shared(), departmentCode, funds::PostsOffered::Live,
                                              funds::PostOrder::LengthThenCode, funds::PostHolders::HeldOnly);
    List2->Clear();
    for (const funds::DepartmentPost &p : headerPosts_)
        List2->AddItem(p.text());
}

void frm专项计划信息::List2_Click() {
    const int i = List2->ListIndex();
    if (i < 0 || i >= int(headerPosts_.size()))
        return;
    Text1[1]->setText(headerPosts_[size_t(i)].post.text());
    Text1[2]->setText(headerPosts_[size_t(i)].holderName);
    List2->hide();
}

// ---------------------------------------------------------------- plan

void frm专项计划信息::专项计划列表(const std::vector<sp::PlanLine> &plan) {
    plan_ = plan;
    // The lines come from a fresh reading, so removals noted against the earlier one no longer
    // apply; kept, they would be sent again with the next save.
    removedPlan_.clear();
    entryLine_ = sp::PlanLine();
    paintPlan();
    showTotal();
    goToPlanEntry();
}

// Rebuilds the grid as the heading, one row per plan line, and a last row for the line being
// entered. With three lines, rows 1 to 3 are plan_[0] to plan_[2] and row 4 is the entry row. The
// rebuild drops the rows the grid stood on, so callers read Row() beforehand and set the position
// again afterwards.
void frm专项计划信息::paintPlan() {
    FlexGrid *g = MSFlexGrid2;
    g->setRedraw(false);
    g->setRows(1);
    for (size_t i = 0; i < plan_.size(); ++i) {
        const sp::PlanLine &l = plan_[i];
        g->AddItem(QString::number(i + 1) + QLatin1Char('\t') + l.subjectCode + QLatin1Char('\t') + l.subjectName +
                   QLatin1Char('\t') + l.amount.toPlain() + QLatin1Char('\t') + (l.isStored() ? QString::number(l.id()) : QString()));
    }
    // The entry row has no number and no amount: confirming an amount is what turns it into a plan
    // line.
    g->AddItem(QLatin1Char('\t') + entryLine_.subjectCode + QLatin1Char('\t') + entryLine_.subjectName);
    g->setRedraw(true);
}

Money frm专项计划信息::planTotal() const {
    // The entry line is left out until its amount is confirmed with Enter. validate compares this
    // sum with the header amount.
    Money total;
    for (const sp::PlanLine &l : plan_)
        total += l.amount;
    return total;
}

void frm专项计划信息::showTotal() { Text9->setText(planTotal().toGrouped()); }

void frm专项计划信息::goToPlanEntry() {
    MSFlexGrid2->setRow(planEntryRow());
    MSFlexGrid2->setCol(planName);
    // Called directly because moving the row merely closes the editors; the click handler is what
    // opens the right one for the new cell.
    MSFlexGrid2_Click();
}

void frm专项计划信息::MSFlexGrid2_Click() {
    // Every drop-down and cell editor is closed before one is opened, and also when the fund is
    // for viewing, where the function ends right after.
    for (QWidget *w : {static_cast<QWidget *>(List1), static_cast<QWidget *>(List2),
                       static_cast<QWidget *>(TreeView1), static_cast<QWidget *>(MonthView1),
                       static_cast<QWidget *>(Text8), static_cast<QWidget *>(Command10)})
        w->hide();
    Command11->setEnabled(false);
    if (viewOnly_ || MSFlexGrid2->Rows() <= 1)
        return;
    FlexGrid *g = MSFlexGrid2;
    // A click on the number or the code counts as a click on the name, the column that carries the
    // subject button.
    if (g->Col() <= planName) {
        g->setCol(planName);
        funds::placeCellButton(g, Command10);
    } else if (g->Col() == planAmount) {
        funds::layOverCell(g, Text8);
        Text8->setText(g->Text());
        Text8->setFocus();
        Text8->selectAll();
    }
    // The entry row is not a plan line yet, so there is nothing in it to delete.
    if (g->Row() < planEntryRow())
        Command11->setEnabled(true);
}

void frm专项计划信息::Command10_Click() { funds::toggleDropDown(List1, Command10, Picture3, List1->x()); }

void frm专项计划信息::List1_Click() {
    const int i = List1->ListIndex();
    if (i < 0 || i >= int(subjects_.size()))
        return;
    const masterdata::SubjectEntry &s = subjects_[size_t(i)];
    List1->hide();
    const int row = MSFlexGrid2->Row();
    const int current = row - 1;  // the line's index, or plan_.size() for the entry row
    // The current line is skipped, so picking its own subject again is allowed. A subject already
    // on another line is refused here at once; saveFund would refuse the repetition as well.
    for (size_t k = 0; k < plan_.size(); ++k) {
        if (int(k) != current && plan_[k].subjectCode == s.code) {
            MsgBox(s.text() + QStringLiteral("这个科目已经存在，请核对"));
            return;
        }
    }
    // Changing a line in place keeps its amount and its link to the stored row. The reference
    // stays valid because plan_ does not change size in this function.
    sp::PlanLine &line = current < int(plan_.size()) ? plan_[size_t(current)] : entryLine_;
    line.subjectCode = s.code;
    line.subjectName = s.name;
    paintPlan();
    // `row` was read before the repaint and still fits, as the number of lines is unchanged. After
    // correcting an existing line the cursor returns to the entry row; on the entry row it goes on
    // to the amount cell.
    if (row < planEntryRow()) {
        goToPlanEntry();
    } else {
        MSFlexGrid2->setRow(row);
        MSFlexGrid2->setCol(planAmount);
        MSFlexGrid2_Click();
    }
}

void frm专项计划信息::Text8_KeyPress(int &keyAscii) {
    if (keyAscii != vbKeyReturn) {
        core::FilterDecimalKey(keyAscii, Text8);
        return;
    }
    // Enter is consumed here; `keyAscii` is passed by reference, so the zero reaches the caller.
    keyAscii = 0;
    const int row = MSFlexGrid2->Row();
    const bool entry = row >= planEntryRow();
    // `line` is either the entry line or an element of plan_. The list grows only in the entry
    // case, where the reference does not point into it.
    sp::PlanLine &line = entry ? entryLine_ : plan_[size_t(row - 1)];
    if (line.subjectCode.isEmpty()) {
        MsgBox(QStringLiteral("请确定科目"));
        return;
    }
    const std::optional<Money> amount = Money::parseTyped(Text8->text());
    if (!amount) {
        MsgBox(QStringLiteral("金额非法，请输入数字，最多两位小数"));
        return;
    }
    line.amount = *amount;
    // The amount is already in entryLine_ through `line` when it is copied. With two lines
    // present, Enter on row 3 makes it the third line, and paintPlan then adds an empty entry row
    // 4.
    if (entry) {
        plan_.push_back(entryLine_);
        entryLine_ = sp::PlanLine();
    }
    Text8->hide();
    paintPlan();
    showTotal();
    goToPlanEntry();
}

void frm专项计划信息::Command11_Click() {
    const int row = MSFlexGrid2->Row();
    if (viewOnly_ || row < 1 || row >= planEntryRow())
        return;
    const sp::PlanLine &l = plan_[size_t(row - 1)];
    if (!ask(QStringLiteral("是否要移除") + l.subjectCode + QLatin1Char(' ') + l.subjectName + QLatin1Char('?')))
        return;
    // Removed from the store only when the fund is saved.
    if (l.isStored())
        removedPlan_.push_back(l);
    // `l` refers to the element erased here, so its copy into removedPlan_ has to be made first. A
    // line that was never stored just disappears.
    plan_.erase(plan_.begin() + (row - 1));
    paintPlan();
    showTotal();
    goToPlanEntry();
}

// ---------------------------------------------------------------- handlers and route

void frm专项计划信息::Command12_Click() {
    if (viewOnly_ || handlers_->currentItem() < 0)
        return;
    const funds::PostPlace *r = handlers_->currentRow();
    if (!ask(QStringLiteral("确认要删除") + r->postCode + QLatin1Char(' ') + r->postName + QLatin1Char(' ') +
             r->holderName + QStringLiteral(" 这个经办人?")))
        return;
    // The row leaves the panel now; if it was stored, collectEdit passes it on through
    // removedRows() at the next save.
    handlers_->removeCurrent();
}

void frm专项计划信息::Command22_Click() {
    if (viewOnly_ || handlers_->currentItem() < 0)
        return;
    const sp::Handler *r = handlers_->currentItemRow();
    // The conditions that enable the button are tested again, so that the action does not depend
    // on the button's state being current.
    if (!r || !r->isStored() || r->ended)
        return;
    if (!ask(QStringLiteral("确认终止") + r->postCode + QLatin1Char(' ') + r->postName + QLatin1Char(' ') +
             r->holderName + QStringLiteral(" 的经办权限?")))
        return;
    // This marks the row in the panel; the change is written with the next 确定. Until then
    // panelInput() shows it as "/ended", so leaving the panel asks first.
    handlers_->setCurrentEnded(true);
}

void frm专项计划信息::Command17_Click() {
    if (viewOnly_ || route_->currentItem() < 0)
        return;
    const funds::PostPlace *r = route_->currentRow();
    if (!ask(QStringLiteral("确认要删除") + r->postCode + QLatin1Char(' ') + r->postName + QLatin1Char(' ') +
             r->holderName + QStringLiteral(" 这个审批环节?")))
        return;
    route_->removeCurrent();
}

// ---------------------------------------------------------------- 确定

bool frm专项计划信息::validate(Money &amount) {
    // Returns false in each case, so a check can show its message and leave in one statement.
    // `amount` is set after the last check and stays untouched on a refusal.
    const auto refuse = [](const QString &message) {
        MsgBox(message);
        return false;
    };
    if (Text4->text().trimmed().isEmpty())
        return refuse(QStringLiteral("请输入专项经费名称"));
    if (Text7->text().trimmed().isEmpty())
        return refuse(QStringLiteral("请输入经费来源"));
    if (!dates::parse(Text5->text()))
        return refuse(QStringLiteral("开始日期非法"));
    if (!Text6->text().isEmpty() && !dates::parse(Text6->text()))
        return refuse(QStringLiteral("终止日期非法"));
    if (Text1[0]->text().trimmed().isEmpty())
        return refuse(QStringLiteral("请输入经费报销审批部门"));
    if (Text1[1]->text().trimmed().isEmpty())
        return refuse(QStringLiteral("请输入经费审批岗位及审批人"));
    // An empty box counts as zero, which lets a fund without plan lines pass the comparison below
    // without an amount being typed.
    const std::optional<Money> typed =
        Text2->text().trimmed().isEmpty() ? std::optional<Money>(Money()) : Money::parseTyped(Text2->text());
    if (!typed)
        return refuse(QStringLiteral("专项额度非法，请输入数字，最多两位小数"));
    // The amounts must agree exactly: plan lines of 100.00, 250.50 and 49.50 require 400.00 in the
    // header.
    if (*typed != planTotal())
        return refuse(QStringLiteral("经费计划合计与专项经费金额不符，请核对"));
    // The route may not be empty, whereas an empty plan or handler list passes and leads to a
    // reminder after the save.
    if (route_->rows().empty())
        return refuse(QStringLiteral("没有设置报销审批环节，请核对"));
    if (route_->hasIncompleteRow())
        return refuse(QStringLiteral("审批环节数据不完整，请修改后再按[确定]按钮"));
    if (handlers_->hasIncompleteRow())
        return refuse(QStringLiteral("经办人数据不完整，经办人信息没有保存，请修改后再按保存按钮"));
    amount = *typed;
    return true;
}

sp::FundEdit frm专项计划信息::collectEdit(Money amount) const {
    sp::FundEdit e;
    sp::Fund &h = e.header;
    // An empty number tells the rest of the edit that the fund is new; the header image and the
    // route image are left out for the same reason.
    h.number = Label1[13]->text() == kNewNumber ? QString() : Label1[13]->text();
    h.name = Text4->text();
    h.source = Text7->text();
    h.amount = amount;
    h.remark = Text3->toPlainText();
    // The parsed dates are dereferenced without a check, so this function may run only after
    // validate has accepted the same boxes.
    h.start = *dates::parse(Text5->text());
    h.end = Text6->text().isEmpty() ? QDate() : *dates::parse(Text6->text());
    h.departmentCode = codeOf(Text1[0]->text());
    h.departmentName = nameOf(Text1[0]->text());
    h.postCode = codeOf(Text1[1]->text());
    h.postName = nameOf(Text1[1]->text());
    h.holderName = Text1[2]->text();
    if (!h.number.isEmpty() && shown_.holds())
        h.image = shown_.image();
    e.plan = plan_;
    e.removedPlanLines = removedPlan_;
    // Rows present and rows removed travel separately, because a removed row is no longer in the
    // list and could not be told from one that never existed.
    e.route = route_->rows();
    e.removedSteps = route_->removedRows();
    if (!h.number.isEmpty())
        e.routeAsRead = routeImage_;
    e.handlers = handlers_->rows();
    e.removedHandlers = handlers_->removedRows();
    return e;
}

void frm专项计划信息::Command8_Click() {
    if (viewOnly_)
        return;
    hideHeaderPickers();
    Money amount;
    if (!validate(amount))
        return;
    const sp::FundEdit edit = collectEdit(amount);
    const QString what = edit.header.number.isEmpty() ? QStringLiteral("新专项经费")
                                                       : QStringLiteral("专项经费“%1”").arg(edit.header.number);
    db::WriteResult r;
    std::optional<sp::FundAsStored> saved;
    {
        // The block ends the hourglass as soon as the write returns, before tellResult or the
        // reminders open a message box.
        kit::Hourglass hourglass;
        r = sp::saveFund(db::Db::shared(), core::actingUser(), edit, &saved);
    }
    // After a conflict the fund is loaded again, as its images are out of date and would be
    // refused once more. Any other refusal leaves the panel as it is, so the user can correct the
    // input and press 确定 again.
    if (!kit::tellResult(r, what)) {
        if (kit::isConflict(r))
            reopen(edit.header.number);
        return;
    }
    // This replaces plan_ and the handler rows with the saved ones, so the two reminders below
    // judge what was stored.
    if (saved)
        afterSave(*saved);
    // A fund without plan lines or handler posts is valid; the user is
    // reminded after it has been saved.
    if (plan_.empty())
        MsgBox(QStringLiteral("请设置专项经费计划"));
    if (handlers_->rows().empty())
        MsgBox(QStringLiteral("请设置专项经费的经办人"));
}

// The panel stays open on the fund as its own save left it (read inside
// that write); the list shows it: its row found by number (the list may have
// been filled anew meanwhile), or a new row appended.
void frm专项计划信息::afterSave(const sp::FundAsStored &saved) {
    const sp::Fund &f = saved.fund;
    const int tab = TabStrip1->SelectedIndex();
    const auto listed = std::find_if(funds_.begin(), funds_.end(), [&](const sp::Fund &x) { return x.number == f.number; });
    // Computed before push_back, which may invalidate `listed`. It fits both cases: the second of
    // four funds gives row 2, while a number not found gives 4 + 1 = 5, the row appended below.
    const int row = int(listed - funds_.begin()) + 1;
    if (listed != funds_.end()) {
        *listed = f;
    } else {
        funds_.push_back(f);
        // An empty row is enough, as paintListRow fills all of its cells next.
        MSFlexGrid1->AddItem(QString());
    }
    paintListRow(row);
    MSFlexGrid1->setRow(row);
    StatusBar1->Panels(5)->setText(QString());
    shown_.showSaved(f);
    showFundRows(saved);
    // showFundRows returns to the first tab through showPanel, so the tab the user was working on
    // is selected again afterwards.
    TabStrip1->setSelectedIndex(tab);
    setListButtons(true);
}

// Another workstation changed the fund: show what it holds now.
void frm专项计划信息::reopen(const QString &number) {
    // The list is read anew before the search, so the row number found belongs to the list now on
    // screen.
    获取专项计划();
    for (size_t i = 0; i < funds_.size(); ++i) {
        if (funds_[i].number == number) {
            MSFlexGrid1->setRow(int(i) + 1);
            openRow(int(i) + 1, true);
            // The loop must end here: openRow may fill funds_ anew if the fund has vanished in the
            // meantime.
            return;
        }
    }
    Picture2->hide();
    shown_.showNone();  // gone: nothing of it is held for a write
}
