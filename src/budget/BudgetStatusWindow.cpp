/*
 * Shows how far an approved budget plan has been executed: a grid of plan lines above, a bar chart
 * of the clicked line below. Department and year fill the plan list; opening a plan keeps its
 * lines in rows_, from which the grid fills its rows on demand. Two header rows come first, so
 * grid row r stands for rows_[r - 2], while expanded_ and marked_ use grid row numbers directly;
 * the three must therefore change together with the grid's row count. A click on a line recolours
 * the grid, shows or hides the lines its formula names, and hands its figures to the chart.
 */
#include "budget/BudgetStatusWindow.h"

#include "budget/BudgetStatusData.h"
#include "budget/ExecutionTableData.h"
#include "core/Connection.h"
#include "core/ErrorMessages.h"
#include "core/ExportWindow.h"
#include "core/FixedFrame.h"
#include "core/FormKit.h"
#include "core/GridSnapshot.h"
#include "core/LogonContext.h"
#include "core/UserStatusBar.h"
#include "masterdata/DepartmentTree.h"
#include "platform/db/DbError.h"
#include "platform/script/FormulaRows.h"
#include "platform/ui/controls/WidestText.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QMdiSubWindow>
#include <QPainter>
#include <QVBoxLayout>

using dlg::MsgBox;
using namespace budget;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }
void tell(const QString &text) { MsgBox(text, dlg::vbInformation, u("系统提示")); }

const OleColorValue kFormulaFore = RGB(0, 0, 255);
const OleColorValue kFormulaBack = RGB(100, 255, 255);
const OleColorValue kClickedBack = RGB(150, 150, 255);
const OleColorValue kReferencedBack = RGB(255, 234, 175);
const OleColorValue kWhite = RGB(255, 255, 255);
const QColor kPlanBar(0, 225, 225);
const QColor kExecutedBar(255, 50, 0);
// In twips, the unit of the grid's row heights and column widths.
constexpr int kShownRowHeight = 300;

const char *const kMonths[] = {"一月", "二月", "三月", "四月", "五月", "六月",
                               "七月", "八月", "九月", "十月", "十一月", "十二月"};

// Each bar starts a new column, with < for left and > for right alignment, and the blanks pad the
// captions to widen the columns. The parts must add up to kCols: 4 leading columns, 3 for the
// year, 12 times 3 for the months and 3 at the end make 46. Form_Load later reads the captions
// back from header row 0.
QString formatString() {
    QString f = u("  |<序  |<科目代码              |<科目名称                           |>年度预算|>年度预算|>年度预算");
    for (const char *m : kMonths) {
        const QString w = u(m);
        f += u("|>") + w + u("  |>") + w + u("  |>") + w + u("    ");
    }
    return f + u("|    |    |公式");
}

// The plus and minus signs of a formula line, a 14-pixel square outline.
// Small enough for the narrow sign column: a larger picture is scaled down
// to the cell, which drops its one-pixel strokes and leaves an empty box.
QPixmap signPicture(bool plus) {
    // An outline drawn with width and height 8 covers pixels 0 to 8, so it just fits the 9 by 9
    // picture, and both strokes cross at its centre, pixel 4.
    QPixmap p(9, 9);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setPen(Qt::black);
    g.drawRect(0, 0, 8, 8);
    g.drawLine(2, 4, 6, 4);
    if (plus)
        g.drawLine(4, 2, 4, 6);
    return p;
}

// One pixel is 15 twips; the integer division drops the rest, so 250 twips give 16 pixels.
constexpr int px(int twips) { return twips / 15; }

// The canvas is 3915 twips high by design; it grows to hold the rate row
// under the axis (at 3750) whole, so that no caption is cut.
constexpr int kChartHeight = std::max(3915, 3750 + BudgetStatusChart::kTextHeight);

}  // namespace

// ---- chart -----------------------------------------------------------------

BudgetStatusChart::BudgetStatusChart(QWidget *parent) : QWidget(parent) {
    // paintEvent draws no background of its own: the automatic fill with this white wipes the
    // former picture before each repaint.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setMinimumSize(px(10230), px(kChartHeight));
}

// Keeps copies, so the chart does not depend on the caller's row afterwards. The painting itself
// follows when Qt handles the update() request.
void BudgetStatusChart::showChart(const QString &title, const std::array<ChartColumn, 13> &columns) {
    title_ = title;
    columns_ = columns;
    shown_ = true;
    update();
}

// Title and columns are emptied along with the flag, so that the accessors do not hand out figures
// of a line no longer charted.
void BudgetStatusChart::clear() {
    shown_ = false;
    title_.clear();
    columns_ = {};
    update();
}

void BudgetStatusChart::paintEvent(QPaintEvent *) {
    QPainter g(this);
    // The axis lies at 3210 twips, pixel 214. Since y grows downwards, heights are subtracted from
    // it.
    const int base = px(3210);
    const QColor axis(128, 64, 0);
    g.setPen(axis);
    g.drawLine(px(900), px(600), px(900), base);
    g.drawLine(px(900), base, px(8800), base);
    g.drawText(px(700), px(700), u("%"));
    for (int tick : {50, 100}) {
        // kChartFullHeight is the height of 100 percent, so the tick 50 stands halfway up.
        const int y = base - px(kChartFullHeight * tick / 100);
        g.drawLine(px(840), y, px(900), y);
        g.drawText(px(450), y + 5, QString::number(tick));
    }
    // Thirteen categories, 585 twips apart: the year starts at 1025 and December at 1025 + 585 *
    // 12 = 8045, ending at 8545, before the axis ends at 8800. The bars and the labels in texts()
    // use the same spacing and must move with it.
    for (int k = 0; k <= 12; ++k) {
        const QString caption = k == 0 ? u("全年") : QString::number(k) + u("月");
        g.drawText(QRect(px(1025 + 585 * k), base + 2, px(500), px(240)), Qt::AlignHCenter | Qt::AlignTop, caption);
    }
    // Legend.
    g.fillRect(px(8130), px(450), px(975), px(195), kPlanBar);
    g.fillRect(px(8130), px(720), px(975), px(195), kExecutedBar);
    g.setPen(Qt::black);
    g.drawText(QRect(px(8130), px(180), px(975), px(195)), Qt::AlignCenter, u("图例"));
    g.drawText(QRect(px(8130), px(450), px(975), px(195)), Qt::AlignCenter, u("计划数"));
    g.drawText(QRect(px(8130), px(720), px(975), px(195)), Qt::AlignCenter, u("执行数"));
    // The smaller font applies to the texts drawn from here on; axis and legend captions above
    // keep the widget's normal size.
    QFont small = g.font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    g.setFont(small);
    // Labels stand with their top-left corner at their place, as label
    // controls do.
    for (const ChartText &t : texts()) {
        g.setPen(t.colour);
        g.drawText(QRect(px(t.left), px(t.top), px(t.width), px(kTextHeight)), Qt::AlignLeft | Qt::AlignTop, t.text);
    }
    // Axes, legend and fixed captions appear without a chart too; only the bars need one. The loop
    // above already left out the chart's own labels, because texts() tests the same flag.
    if (!shown_)
        return;
    for (int k = 0; k <= 12; ++k) {
        const ChartColumn &c = columns_[size_t(k)];
        const int left = 1025 + 585 * k;
        // The first corner lies on the axis, so a positive height gives an upside-down rectangle
        // that normalized() turns round, while a negative one reaches below the axis. A height of
        // 0 still paints one row of pixels, as both corners belong to the rectangle. The execution
        // bar follows directly to the right of the plan bar, each 250 twips wide.
        g.fillRect(QRect(QPoint(px(left), base), QPoint(px(left + 250), base - px(c.planHeight))).normalized(), kPlanBar);
        g.fillRect(QRect(QPoint(px(left + 250), base), QPoint(px(left + 500), base - px(c.executedHeight))).normalized(),
                   kExecutedBar);
    }
}

// The one source of label positions: paintEvent draws exactly this list. Entries that give no
// width or colour take the defaults of ChartText, 1200 twips and black.
std::vector<BudgetStatusChart::ChartText> BudgetStatusChart::texts() const {
    std::vector<ChartText> out{{u("计划数单位：(万)"), 8130, 1080, 1800, QColor(0x80, 0x80, 0xFF)},
                               {u("执行数(万)"), 9030, 3510},
                               {u("执行率(%)"), 9030, 3750}};
    if (!shown_)
        return out;
    out.push_back({title_ + u("科目的预算执行率"), 4650, 60, 3400});
    for (int k = 0; k <= 12; ++k) {
        // With a planHeight of 1500 the amount's top is 3210 - 1500 - 240 - 20 = 1450. A negative
        // height counts as 0, which keeps the amount above the axis instead of letting it slide
        // into the captions.
        const ChartColumn &c = columns_[size_t(k)];
        // The plan amount stands 20 twips above its bar's far end.
        out.push_back({c.planLabel, 1025 + 585 * k, 3210 - std::max(c.planHeight, 0) - kTextHeight - 20});
        out.push_back({c.executedLabel, 1095 + 585 * k, 3510});
        out.push_back({c.rate, 1095 + 585 * k, 3750});
    }
    return out;
}

// ---- window ----------------------------------------------------------------

BudgetStatusWindow::BudgetStatusWindow(bool paidOnly) : paidOnly_(paidOnly) {
    setCaption(paidOnly ? u("预算实际执行情况") : u("预算执行情况"));
    if (paidOnly)
        core::UseFrameWithoutMinimizeButton(this);
    resize(tw(paidOnly ? 15585 : 18495), tw(paidOnly ? 10170 : 10185));

    Label1[3] = new QLabel(paidOnly ? u("预算执行情况(财务已支付)") : u("预算执行情况"), this);
    QFont banner(u("宋体"));
    banner.setPointSizeF(15.75);
    banner.setBold(true);
    Label1[3]->setFont(banner);
    Label1[3]->setStyleSheet(u("color: #FF8000"));
    placeTw(Label1[3], 240, paidOnly ? 0 : 120, paidOnly ? 3990 : 1980, 315);

    Image1 = new QSplitter(Qt::Vertical, this);
    MSFlexGrid1 = new FlexGrid(Image1);
    MSFlexGrid1->setCols(kCols);
    MSFlexGrid1->setRows(3);
    MSFlexGrid1->setFixedRows(2);
    MSFlexGrid1->setFixedCols(0);
    MSFlexGrid1->setFormatString(formatString());
    MSFlexGrid1->setBackColorBkg(kWhite);
    Picture2 = new QWidget(Image1);
    Label1[1] = new QLabel(u("进度完成："), Picture2);
    placeTw(Label1[1], 30, 60, 900, 200);
    ProgressBar1 = new QProgressBar(Picture2);
    ProgressBar1->setTextVisible(false);
    placeTw(ProgressBar1, 960, paidOnly ? 90 : 60, paidOnly ? 9165 : 9105, paidOnly ? 135 : 165);
    Picture1 = new BudgetStatusChart(Picture2);
    placeTw(Picture1, 0, 300, 10230, kChartHeight);
    // Extra height goes to the grid when the window grows, and neither half can be collapsed with
    // the splitter handle.
    Image1->setStretchFactor(0, 1);
    Image1->setChildrenCollapsible(false);

    Picture3 = new QWidget(this);
    Label1[0] = new QLabel(u("部门"), Picture3);
    placeTw(Label1[0], 300, 157, 450, 240);
    Text2 = kit::textBox(Picture3, 750, 97, 3675, 300);
    Command2 = kit::button(Picture3, u("▼"), paidOnly ? 4110 : 4140, 120, paidOnly ? 285 : 255, 255);
    Command4 = kit::button(Picture3, u("计划列表"), 4470, 90, 1125, 315);
    Option1[0] = new OptionButton(u("默认"), Picture3);
    placeTw(Option1[0], 5730, 157, 780, 240);
    Option1[1] = new OptionButton(u("指定年份"), Picture3);
    placeTw(Option1[1], 6510, 157, 1050, 240);
    for (OptionButton *o : Option1)
        o->setToolTip(u("当年预算"));
    Option1[0]->setValue(true);
    Text1 = kit::yearBox(Picture3, QDate::currentDate().year(), 7560, 97, 1035, 300);
    Command1 = kit::button(Picture3, u("刷新列表"), 8610, 90, 1125, 315);
    Command3 = kit::button(Picture3, u("输出EXCEL"), 10170, 90, 1125, 315);
    Command7 = kit::button(Picture3, u("退出"), 13530, 90, 1125, 315);

    // The department picker and the plan list below are child widgets laid over the grid, not
    // dialogs. They start hidden, and their buttons switch them on and off.
    Picture5 = new QWidget(this);
    Picture5->setAutoFillBackground(true);
    placeTw(Picture5, 45, paidOnly ? 330 : 420, 7125, 8985);
    Label1[4] = new QLabel(u("部门列表"), Picture5);
    Label1[4]->setFont(banner);
    Label1[4]->setStyleSheet(u("color: #FF8000"));
    placeTw(Label1[4], 180, 120, 1980, 315);
    TreeView1 = new TreeView(Picture5);
    // A double click in the tree runs the same toggle as the ▼ button and so closes the open
    // picker; it must not unfold the node as well.
    TreeView1->setExpandsOnDoubleClick(false);
    placeTw(TreeView1, 90, 570, 6915, 7755);
    Command8 = kit::button(Picture5, u("关闭"), 5790, 8460, 1035, 315);
    Picture5->hide();

    Picture4 = new QWidget(this);
    Picture4->setAutoFillBackground(true);
    placeTw(Picture4, 45, paidOnly ? 3015 : 3135, 4965, 6285);
    Label1[2] = new QLabel(u("计划列表"), Picture4);
    Label1[2]->setFont(banner);
    Label1[2]->setStyleSheet(u("color: #FF8000"));
    placeTw(Label1[2], 180, 120, 1980, 315);
    List1 = new ListBox(Picture4);
    placeTw(List1, 90, 570, 4755, 5070);
    Command5 = kit::button(Picture4, u("确定"), 2460, 5760, 1035, 315);
    Command6 = kit::button(Picture4, u("关闭"), 3660, 5760, 1035, 315);
    Picture4->hide();

    StatusBar2 = core::addUserStatusBar(this);

    connect(TreeView1, &TreeView::NodeClick, this, [this](Node *n) { TreeView1_NodeClick(n); });
    connect(TreeView1, &TreeView::DblClick, this, [this] { Command2_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command8, &QPushButton::clicked, Picture5, &QWidget::hide);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Option1[0], &OptionButton::Click, this, [this] { Option1_Click(0); });
    connect(Option1[1], &OptionButton::Click, this, [this] { Option1_Click(1); });
    connect(List1, &ListBox::DblClick, this, [this] { List1_DblClick(); });
    // 确定 does just what a double click on a plan does, including nothing when no plan is selected.
    connect(Command5, &QPushButton::clicked, this, [this] { List1_DblClick(); });
    connect(Command6, &QPushButton::clicked, Picture4, &QWidget::hide);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Unload(); });
}

void BudgetStatusWindow::Form_Load() {
    // Both header rows of these columns say the same, so that they merge.
    const QString captions[] = {u("序"), u("科目代码"), u("科目名称")};
    for (int c = 1; c <= 3; ++c)
        for (int r : {0, 1})
            MSFlexGrid1->setTextMatrix(r, c, captions[c - 1]);
    // Columns 4 to 42 are 13 groups of three: column 4 is 计划, 5 执行, 6 累计余额, and column 7 begins
    // January with 计划 again.
    const QString triple[] = {u("计划"), u("执行"), u("累计余额")};
    for (int c = kFirstValueCol; c < kExtractionCol; ++c)
        MSFlexGrid1->setTextMatrix(1, c, triple[(c - kFirstValueCol) % 3]);
    // The three columns of the year and of each month share one caption.
    for (int c = kFirstValueCol; c < kExtractionCol; ++c)
        MSFlexGrid1->setTextMatrix(0, c, MSFlexGrid1->TextMatrix(0, c).trimmed());
    // Free merging joins neighbouring cells only where their texts are equal. The month captions
    // are padded with different numbers of blanks in the format string, hence the trimming above.
    MSFlexGrid1->setMergeCells(flexMergeFree);
    MSFlexGrid1->setMergeRow(0, true);
    for (int c = 0; c <= 3; ++c)
        MSFlexGrid1->setMergeCol(c, true);
    for (int c = 1; c < kCols; ++c)
        MSFlexGrid1->setFixedAlignment(c, flexAlignCenterCenter);
    // A caption is never cut: columns narrower than their second header row
    // ("累计余额" under a month) take its width before any run.
    const QFontMetrics metrics(MSFlexGrid1->font());
    for (int c = 1; c < kExtractionCol; ++c)
        fitColumn(c, metrics.horizontalAdvance(MSFlexGrid1->TextMatrix(1, c)));
    Label1[1]->hide();
    ProgressBar1->hide();
    core::showLogonInStatusBar(StatusBar2);
}

// Each call starts the choice over: it reloads the tree, takes the server's year, selects the
// viewer's own department and lists its plans. Grid rows from an earlier run are left as they are.
void BudgetStatusWindow::Form_Activate() {
    setWindowState(windowState() | Qt::WindowMaximized);
    if (QMdiSubWindow *sub = subWindow())
        sub->showMaximized();
    const core::LogonContext &me = core::logon();
    try {
        LoadDepartmentTree();
        Text1->setText(QString::number(core::serverDate(db::Db::shared()).year()));
        Text2->clear();
        SelectedDeptCode.clear();
        // Tree keys are "$" followed by the department code. Without a node for the viewer's
        // department, SelectedDeptCode stays empty and no department is shown as chosen.
        if (Node *n = TreeView1->Nodes().Item(u("$") + me.LogonDeptCode)) {
            n->setSelected(true);
            // Called directly to take over name and code, which LoadPlanList below needs to be set
            // already.
            TreeView1_NodeClick(n);
        }
        // Viewers limited to their own department cannot open the picker. This only guides the
        // user; statusPlans and readStatus check the right themselves.
        Command2->setEnabled(mayViewEveryOffice(db::Db::shared(), me.LogonDeptCode));
        LoadPlanList();
    } catch (const db::DbError &e) {
        tell(core::errorDescription(e));
    }
}

void BudgetStatusWindow::Form_Resize() {
    // Laid out from the bottom up: the button bar is placed on the status bar, and the splitter
    // takes what is left between the banner and the button bar.
    StatusBar2->setGeometry(0, height() - StatusBar2->height(), width(), StatusBar2->height());
    const int barHeight = tw(525);
    Picture3->setGeometry(0, StatusBar2->y() - barHeight, width(), barHeight);
    const int top = tw(paidOnly_ ? 390 : 510);
    // A very small window would give negative sizes here, so both are held at 0 or more.
    Image1->setGeometry(tw(45), top, std::max(0, width() - tw(85)), std::max(0, Picture3->y() - top - tw(45)));
    // The default split applies only while the chart panel has no height. Later resizes thus keep
    // the position to which the user dragged the handle.
    if (Image1->sizes().value(1) == 0 || Image1->sizes().size() < 2)
        Image1->setSizes({std::max(0, Image1->height() - tw(4485)), tw(4485)});
}

// Falls back to the bare code when the tree has no such node; the export then uses the code as the
// name too.
QString BudgetStatusWindow::deptTextOf(const QString &code) const {
    if (Node *n = TreeView1->Nodes().Item(u("$") + code))
        return n->Text();
    return code;
}

void BudgetStatusWindow::LoadDepartmentTree() {
    masterdata::FillDepartmentTree(TreeView1, masterdata::DepartmentOrder::DisplayPosition);
}

void BudgetStatusWindow::TreeView1_NodeClick(Node *node) {
    if (!node)
        return;
    Text2->setText(node->Text());
    // Drops the "$" in front: the key "$0102" gives the code "0102".
    SelectedDeptCode = node->Key().mid(1);
}

void BudgetStatusWindow::Command2_Click() {
    Picture5->setVisible(!Picture5->isVisible());
    Picture5->raise();
    TreeView1->show();
}

void BudgetStatusWindow::Command4_Click() {
    // Placed anew on each click, because the bottom bar moves with the window size. The panel ends
    // where the bar begins, but never starts above the window's top edge.
    Picture4->move(Picture4->x(), std::max(0, Picture3->y() - Picture4->height()));
    Picture4->setVisible(!Picture4->isVisible());
    Picture4->raise();
}

void BudgetStatusWindow::LoadPlanList() {
    // Emptied before anything can fail, so a rejected year or a failed query does not leave plans
    // of an earlier choice in the list.
    List1->Clear();
    int year = 0;
    // 默认 takes the server's current year and ignores the year box; the box is read only for 指定年份.
    if (Option1[0]->Value()) {
        year = core::serverDate(db::Db::shared()).year();
    } else {
        if (Text1->text().trimmed().isEmpty()) {
            tell(u("请输入指定年份！"));
            Text1->setFocus();
            return;
        }
        // Four digits only: anything else never reaches the database.
        const std::optional<int> typed = kit::yearIn(Text1);
        if (!typed) {
            tell(u("请输入正确格式！\r\n如：2008"));
            Text1->setFocus();
            return;
        }
        year = *typed;
    }
    try {
        // statusPlans returns the whole list or throws, so a database error adds no partial list.
        for (const QString &plan : statusPlans(db::Db::shared(), core::logon().LogonDeptCode, SelectedDeptCode, year))
            List1->AddItem(plan);
    } catch (const db::DbError &e) {
        tell(core::errorDescription(e));
    }
    ResetDisplay();
}

void BudgetStatusWindow::Command1_Click() {
    if (Text2->text().isEmpty()) {
        tell(u("请选择部门！"));
        return;
    }
    // LoadPlanList resets the display as well, but not when it stops at a bad year. Doing it here
    // first clears the old chart in that case too.
    ResetDisplay();
    LoadPlanList();
}

// Choosing 指定年份 only empties the list, since the year may still have to be typed; 刷新列表 then loads
// it. 默认 needs no input and loads at once.
void BudgetStatusWindow::Option1_Click(int index) {
    List1->Clear();
    if (index == 0)
        LoadPlanList();
}

// Clears the progress display and the chart only. The grid and rows_ stay, so an earlier plan can
// still be clicked and exported.
void BudgetStatusWindow::ResetDisplay() {
    ProgressBar1->hide();
    Label1[1]->hide();
    Picture1->clear();
}

// Drops the lines and their grid rows together. Clicks find no line afterwards, and isExpanded
// answers false for every row.
void BudgetStatusWindow::showHeaderRowsOnly() {
    rows_.clear();
    expanded_.clear();
    marked_.clear();
    MSFlexGrid1->setRows(2);
}

// Opens the selected plan: reads it, turns its lines into rows and shows them. On refusal,
// database error and success alike, the cursor is restored and running_ cleared before a message
// appears, so the box does not come up under an hourglass and another plan can be opened
// afterwards.
void BudgetStatusWindow::List1_DblClick() {
    // The run lets only paint events through, so no second run can start
    // inside it.
    if (running_ || List1->ListIndex() < 0)
        return;
    running_ = true;
    QElapsedTimer clock;
    clock.start();
    kit::Hourglass wait;
    ResetDisplay();
    const QString plan = List1->Text();
    try {
        const std::optional<StatusRead> read =
            readStatus(db::Db::shared(), core::logon().LogonDeptCode, plan, paidOnly_);
        if (!read) {
            showHeaderRowsOnly();
            wait.restore();
            running_ = false;
            tell(u("您没有查看该计划的权限，或该计划已不是审核通过的计划！"));
            return;
        }
        const int count = int(read->lines.size());
        // showRows advances the bar by two steps per row, and the last step is taken at the end.
        // The extra 1 also keeps the maximum above zero for a plan without lines: showRows divides
        // by it, and Qt shows a range of 0 to 0 as a busy indicator.
        ProgressBar1->setRange(0, 2 * count + 1);
        ProgressBar1->setValue(0);
        ProgressBar1->show();
        Label1[1]->show();
        // Lets the bar and its label be painted before the work below holds up the event loop.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        rows_ = statusRows(read->lines);
        shownDeptText_ = deptTextOf(read->plan.dept);
        showRows();
        ProgressBar1->setValue(ProgressBar1->maximum());
        // Hidden only after success; after a refusal or an error the list stays open for another
        // choice.
        Picture4->hide();
        // Seconds with two decimals, then the bar's value and maximum, which are equal by now:
        // 耗时：0.84 81 81 for a plan of 40 lines.
        StatusBar2->Panels(5)->setText(u("耗时：%1 %2 %3")
                                           .arg(QString::number(double(clock.elapsed()) / 1000.0, 'f', 2))
                                           .arg(ProgressBar1->value())
                                           .arg(ProgressBar1->maximum()));
        wait.restore();
        running_ = false;
        tellFormulaErrors();
    } catch (const db::DbError &e) {
        // Another plan's figures must not stay beside this plan's name.
        showHeaderRowsOnly();
        wait.restore();
        running_ = false;
        tell(core::errorDescription(e));
    }
}

// Gathers the failed formulas into a single message instead of one box per line, each named by its
// sequence number, such as R12E. Says nothing when all could be calculated.
void BudgetStatusWindow::tellFormulaErrors() {
    QStringList lines;
    for (const StatusRow &r : rows_)
        if (!r.error.isEmpty())
            lines << u("R%1E：%2").arg(r.seq).arg(r.error);
    if (!lines.isEmpty())
        tell(u("以下行的公式无法计算，显示为“") + script::kFormulaErrorMark + u("”：\r\n") + lines.join(u("\r\n")));
}

// The plan's lines into blank rows; a row's texts, sign and colours are
// made when it is first painted or read (the export reads every row), from
// the lines kept. Row heights are set here for every line: ordinary lines
// hidden, extraction lines shown.
void BudgetStatusWindow::showRows() {
    FlexGrid::RedrawOff quiet(MSFlexGrid1);
    // Every run starts from blank rows: a formula line's colours, bold and
    // sign must not stay on the row that now holds an ordinary line.
    MSFlexGrid1->setRows(2);
    MSFlexGrid1->setRows(2 + int(rows_.size()));
    // Sized with the header rows included, so a grid row indexes it without subtracting 2, unlike
    // rows_.
    expanded_.assign(size_t(MSFlexGrid1->Rows()), false);
    marked_.clear();
    // A formula line matches neither branch and keeps the height of a new row. An ordinary line
    // has height 0 until a formula naming it is expanded.
    for (size_t i = 0; i < rows_.size(); ++i) {
        const StatusRow &r = rows_[i];
        if (r.isExtractionLine())
            MSFlexGrid1->setRowHeight(2 + int(i), kShownRowHeight);
        else if (!r.isFormulaLine())
            MSFlexGrid1->setRowHeight(2 + int(i), 0);
    }
    // The lines are in: about half the run, in words too.
    const int count = int(rows_.size());
    // With 40 rows from 40 lines the maximum is 81, so the panel reads 49.38% and the bar moves to
    // 80. The std::min below covers more rows than lines read.
    StatusBar2->Panels(5)->setText(
        u("已完成 ") + QString::number(100.0 * double(count) / ProgressBar1->maximum(), 'f', 2) + u("%"));
    ProgressBar1->setValue(std::min(ProgressBar1->maximum(), ProgressBar1->value() + 2 * count));
    // The callback can run after this method has returned and reads rows_ at that moment. Whoever
    // replaces rows_ must rebuild the grid too, or rows would be filled from another plan's lines.
    MSFlexGrid1->fillRowsOnDemand(2, MSFlexGrid1->Rows() - 1, [this](int first, int last) { fillRows(first, last); });
    // The run leaves the grid at its first line and column.
    MSFlexGrid1->setRow(MSFlexGrid1->Rows() > 2 ? 2 : 1);
    MSFlexGrid1->setCol(0);
    MSFlexGrid1->setTopRow(2);
    MSFlexGrid1->setLeftCol(0);
}

// Grid rows first..last from the lines kept; the columns widen to their
// texts (formula lines bold).
void BudgetStatusWindow::fillRows(int first, int last) {
    QFont boldFont = MSFlexGrid1->font();
    boldFont.setBold(true);
    // One measurer per column and font, with column c at index c - 1. Sign column 0 and the
    // columns from kExtractionCol on are not measured and keep their widths.
    std::vector<WidestText> regular, bold;
    for (int c = 1; c < kExtractionCol; ++c) {
        regular.emplace_back(MSFlexGrid1->font());
        bold.emplace_back(boldFont);
    }
    // The last line's grid row is 1 + rows_.size(): 10 lines fill rows 2 to 11. A larger request
    // would read past rows_.
    last = std::min(last, 1 + int(rows_.size()));
    for (int row = first; row <= last; ++row) {
        const StatusRow &r = rows_[size_t(row - 2)];
        MSFlexGrid1->setTextMatrix(row, 1, r.seq > 0 ? QString::number(r.seq) : QString());
        MSFlexGrid1->setTextMatrix(row, 2, r.subject);
        MSFlexGrid1->setTextMatrix(row, 3, r.name);
        // The 39 cells are the 13 groups of three in column order: cell 0 goes to column 4, cell
        // 38 to column 42.
        for (int k = 0; k < 39; ++k)
            MSFlexGrid1->setTextMatrix(row, kFirstValueCol + k, r.cells[size_t(k)].text());
        MSFlexGrid1->setTextMatrix(row, kExtractionCol, r.extraction);
        MSFlexGrid1->setTextMatrix(row, kShareCol, r.share.toShortText());
        MSFlexGrid1->setTextMatrix(row, kFormulaCol, r.formula);
        if (r.isFormulaLine()) {
            // A plus means that a click will expand the line, so the sign is the opposite of the
            // row's state.
            MSFlexGrid1->setCellPictureAt(row, 0, signPicture(!isExpanded(row)), flexAlignCenterCenter);
            highlightFormulaLine(row);
        }
        for (int c = 1; c < kExtractionCol; ++c)
            (r.isFormulaLine() ? bold : regular)[size_t(c - 1)].add(MSFlexGrid1->TextMatrix(row, c));
    }
    for (int c = 1; c < kExtractionCol; ++c)
        fitColumn(c, std::max(regular[size_t(c - 1)].px(), bold[size_t(c - 1)].px()));
}

void BudgetStatusWindow::fitColumn(int col, int textPx) {
    // Columns grow to their texts and never narrow, within a run and across.
    const int needed = textPx * 15 + 150;
    if (needed > MSFlexGrid1->ColWidth(col))
        MSFlexGrid1->setColWidth(col, needed);
}

void BudgetStatusWindow::highlightFormulaLine(int row) {
    // Sign and sequence number keep the normal colours; only the subject code and name, columns 2
    // and 3, turn bold.
    MSFlexGrid1->setRangeForeColor(row, 2, row, kFormulaCol, kFormulaFore);
    MSFlexGrid1->setRangeBackColor(row, 2, row, kFormulaCol, kFormulaBack);
    MSFlexGrid1->setRangeFontBold(row, 2, row, 3, true);
}

// Rows outside the current grid count as collapsed, so callers need not check the range first.
bool BudgetStatusWindow::isExpanded(int gridRow) const {
    return gridRow >= 0 && size_t(gridRow) < expanded_.size() && expanded_[size_t(gridRow)];
}

// The rows a click coloured take their own colours back: the rows not
// marked have them still, and are left as they are (made or not).
void BudgetStatusWindow::recolour() {
    // First the whole row turns white, then a formula line gets its own background back from
    // column 2 on. A row marked twice just goes through this twice. The index is valid because
    // showRows and showHeaderRowsOnly empty marked_ whenever the rows change.
    for (const int row : marked_) {
        MSFlexGrid1->setRangeBackColor(row, 1, row, kFormulaCol, kWhite);
        if (rows_[size_t(row - 2)].isFormulaLine())
            MSFlexGrid1->setRangeBackColor(row, 2, row, kFormulaCol, kFormulaBack);
    }
    marked_.clear();
}

// The former colour is not stored: recolour works it out from the kind of line, and finds the row
// through marked_.
void BudgetStatusWindow::markRow(int row, OleColorValue back) {
    MSFlexGrid1->setRangeBackColor(row, 2, row, kFormulaCol, back);
    marked_.push_back(row);
}

// The rows the formula of `row` names, taken from the parser so that
// numbers and operators around references never count as lines.
void BudgetStatusWindow::setReferencedRows(int row, bool show, bool mark) {
    // A formula that does not compile names no rows, and the grid is left as it is.
    const auto compiled = script::compileFormula(rows_[size_t(row - 2)].formula);
    if (!std::holds_alternative<script::CompiledFormula>(compiled))
        return;
    for (int seq : std::get<script::CompiledFormula>(compiled).rows) {
        // Looked up by sequence number, not by position, since some rows carry no number.
        // References to a line the plan does not have are skipped.
        const auto it = std::find_if(rows_.begin(), rows_.end(), [seq](const StatusRow &r) { return r.seq == seq; });
        if (it == rows_.end())
            continue;
        // A line at index 4 of rows_ sits in grid row 6, below the two header rows.
        const int target = 2 + int(it - rows_.begin());
        // Three uses: `mark` alone colours the named rows without changing their height, `show`
        // unhides and colours them, and with both false the ordinary ones are hidden again.
        if (mark || show) {
            if (show)
                MSFlexGrid1->setRowHeight(target, kShownRowHeight);
            markRow(target, kReferencedBack);
        } else if (it->isOrdinary()) {
            // Formula and extraction lines stay visible.
            MSFlexGrid1->setRowHeight(target, 0);
        }
    }
}

void BudgetStatusWindow::MSFlexGrid1_Click() {
    // Read first and set again at the end, so the clicked cell is the current one whatever the
    // grid calls in between do to it.
    const int r = MSFlexGrid1->Row(), c = MSFlexGrid1->Col();
    // Clicks on the headers or in a grid without lines have no entry in rows_ and are ignored.
    if (MSFlexGrid1->Rows() < 3 || r < 2 || size_t(r - 2) >= rows_.size())
        return;
    const StatusRow &line = rows_[size_t(r - 2)];
    {
        FlexGrid::RedrawOff quiet(MSFlexGrid1);
        // Must come before markRow: it empties marked_ and would wipe the new marks along with the
        // old.
        recolour();
        markRow(r, kClickedBack);
        if (line.isFormulaLine()) {
            // Beside the sign column, a click only colours the named lines. On the sign it toggles
            // them: expanding shows and colours, collapsing hides the ordinary ones.
            if (c != 0) {
                setReferencedRows(r, false, true);
            } else {
                const bool expand = !expanded_[size_t(r)];
                setReferencedRows(r, expand, false);
                expanded_[size_t(r)] = expand;
                MSFlexGrid1->setCellPictureAt(r, 0, signPicture(!expand), flexAlignCenterCenter);
            }
        }
        MSFlexGrid1->setRow(r);
        MSFlexGrid1->setCol(c);
    }
    // Any kind of line gets a chart, with its subject code as the title. The grid's RedrawOff
    // object has ended with the block above.
    Picture1->showChart(line.subject, chartColumns(line.cells));
}

void BudgetStatusWindow::Command3_Click() {
    // The department of the plan shown, not what the tree shows since.
    const QString text = shownDeptText_.isEmpty() ? Text2->text() : shownDeptText_;
    // Splits "code name" at the first blank: "0102 财务科" gives "0102" and "财务科", and further blanks
    // stay in the name. Without a blank both parts are the whole text.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const QString code = blank < 0 ? text : text.left(blank);
    const QString name = blank < 0 ? text : text.mid(blank + 1);
    frmToExcel *dialog = form<frmToExcel>();
    dialog->Config(core::snapshotOf(*MSFlexGrid1), code + u(" 预算执行情况表"), name + u(" 预算执行情况表"));
    // Only the paid-only window passes its banner text on, and does so before the dialog is shown.
    if (paidOnly_)
        dialog->Tag = Label1[3]->text();
    dialog->Show();
}
