/*
 * Builds and runs the window that lists one year's fund records and edits one of them in a panel
 * above the list; the template parameter picks the family, and an allocation family adds budget
 * columns and pickers. Loaded rows go into list_, details_, funds_ and budgetRows_, from which the
 * grids and trees are drawn. A save runs from Command8_Click through confirmInput to saveNew or
 * saveChange, and told turns the write's result into a message or a reload. Grid row n shows
 * element n - 1 of its vector, and details_ and shareEntered_ must keep the same length.
 */
#include "funds/FundRecordsForm.h"

#include "core/ChineseCapitals.h"
#include "core/Connection.h"
#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/ShownRecord.h"
#include "core/KeyFilters.h"
#include "core/LogonContext.h"
#include "core/UserStatusBar.h"
#include "core/WindowHelpers.h"
#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

#include <QFrame>
#include <QMdiSubWindow>
#include <algorithm>

using namespace funds;

namespace {

// Sizes are in twips, 1440 to the inch, and tw() turns them into the units of the widgets. At 96
// dots per inch 15 twips make a pixel, so the bar height of 615 is 41 pixels.
constexpr int kBarHeightTw = 615;
constexpr int kPanelWidthTw = 9255;
constexpr int kPanelHeightTw = 6315;
constexpr int kBudgetRowsTw = 900;  // the allocation panel's budget source rows

const OleColorValue kOrange = RGB(255, 128, 0);
const OleColorValue kEditorBack = RGB(253, 231, 179);

// These boxes take no typing: their text comes from a picker, a stored record or a sum. An empty
// Text8 or Text9 therefore means that nothing was picked yet, which is how confirmInput tests
// them.
QLineEdit *lockedBox(QWidget *parent, int left, int top, int width, int height, bool right = false) {
    QLineEdit *t = kit::textBox(parent, left, top, width, height);
    t->setReadOnly(true);
    if (right)
        t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return t;
}

// Works on the columns the grid has at the time, so it must follow setFormatString, which makes
// them. Only the header cells are centred; the cells below keep the alignment given by < and > in
// the format string.
void centreHeaders(FlexGrid *g) {
    for (int c = 0; c < g->Cols(); ++c)
        g->setFixedAlignment(c, flexAlignCenterCenter);
}

void say(const QString &text) { dlg::MsgBox(text); }

// The amount in an amount box, 0 when it holds none.
Money amountIn(const QLineEdit *box) { return Money::parse(box->text().trimmed()).value_or(Money()); }

}  // namespace

// The order of the build steps matters. connectEvents and declareRecord take the controls by
// pointer, so the list, the button bar and the panel have to stand before them. Nothing is read
// from the database here; that waits for Form_Load.
template <class F>
FundRecordsForm<F>::FundRecordsForm(const RecordsWindowTexts &texts) : family_(F::family()), texts_(texts) {
    setCaption(texts_.caption);
    resize(tw(15360), tw(9000));
    buildList();
    buildButtonBar();
    StatusBar1 = core::addUserStatusBar(this);
    buildPanel();
    connectEvents();
    declareRecord();
}

// The record's boxes: on opening a record, after its own save (from what the
// save wrote), emptied for a new one.
template <class F>
void FundRecordsForm<F>::declareRecord() {
    editing_.text(Text4, &Row::number);
    editing_.text(Text3, [](const Row &r) { return r.fund.text(); });
    editing_.text(Text1, [](const Row &r) { return dates::show(r.date); });
    editing_.text(Text2, [](const Row &r) { return r.amount.toPlain(); });
    if (family_.allocation) {
        // Category and item are the record's own and never change.
        editing_.text(Text8, [](const Row &r) { return r.categoryCode + QLatin1Char(' ') + r.categoryName; });
        editing_.text(Text9, [](const Row &r) { return r.itemCode + QLatin1Char(' ') + r.itemName; });
    }
    // The fund is kept as a FundRef beside its text in Text3, because code and text are needed
    // apart. Without a record fund_ becomes empty, which confirmInput then reports as no fund
    // chosen.
    editing_.other([this](const Row *r) { fund_ = r ? r->fund : FundRef{}; });
}

// Maps a logical column to its place in the grid of this family. Receipts have no plan, category
// and item columns, so these give -1 and whatever follows them moves three to the left: the date
// stands in column 6 for allocations and in column 3 for receipts. A caller that may pass one of
// the three must test for -1, as fillListRow does.
template <class F>
int FundRecordsForm<F>::listColumn(ListCol c) const {
    const int i = int(c);
    if (family_.allocation)
        return i;
    switch (c) {
    case ListCol::Plan:
    case ListCol::Category:
    case ListCol::Item:
        return -1;
    case ListCol::No:
    case ListCol::Number:
    case ListCol::Fund:
        return i;
    default:
        return i - 3;
    }
}

template <class F>
void FundRecordsForm<F>::buildList() {
    Label1[0] = kit::label(this, texts_.caption, 120, 60, 6000, 360);
    kit::styleLabel(Label1[0], kOrange, 12, false);
    MSFlexGrid1 = new FlexGrid(this);
    placeTw(MSFlexGrid1, 30, 480, 15000, 6000);
    const QString fund = QStringLiteral("<") + texts_.listFundHeader;
    // The number and order of the columns in these two strings must agree with listColumn. The two
    // nameless ones at the end are the record's key, hidden by Form_Load, and the filler that
    // Form_Resize stretches.
    if (family_.allocation)
        MSFlexGrid1->setFormatString(QStringLiteral("序  |<记录单编号       |") + fund +
                                     QStringLiteral("                              |<经费预算计划  |<预算经费类别          "
                                                    "|<预算经费项目            |<划拨日期      |>划拨金额        | |"));
    else
        MSFlexGrid1->setFormatString(QStringLiteral("<序  |<记录单编号       |") + fund +
                                     QStringLiteral("                                          |<到款日期              "
                                                    "|>到款金额          | |"));
}

template <class F>
void FundRecordsForm<F>::buildButtonBar() {
    Picture1 = new PictureBox(this);
    Label1[17] = kit::label(Picture1, QStringLiteral("年度"), 120, 165, 480, 300);
    Text10 = kit::yearBox(Picture1, QDate::currentDate().year(), 600, 120, 900, 330);
    Text10->setAlignment(Qt::AlignCenter);
    Command4 = kit::button(Picture1, QStringLiteral("刷新"), 1620, 105, 1095, 405);
    Command1 = kit::button(Picture1, QStringLiteral("新增"), 2835, 105, 1095, 405);
    Command2 = kit::button(Picture1, QStringLiteral("修改"), 4050, 105, 1095, 405);
    Command3 = kit::button(Picture1, QStringLiteral("删除"), 5265, 105, 1095, 405);
    Command5 = kit::button(Picture1, QStringLiteral("退出"), 6480, 105, 1095, 405);
    // Changing and deleting need a chosen row, so both buttons start disabled. MSFlexGrid1_Click
    // enables them, and a reload, a deletion or a conflict disables them again.
    Command2->setEnabled(false);
    Command3->setEnabled(false);
}

template <class F>
void FundRecordsForm<F>::buildPanel() {
    // The budget rows push down everything below the fund box. For an allocation the number box
    // stands at 1050 + 900 = 1950 twips and the panel is 6315 + 900 = 7215 high; for the receipts
    // the offset is 0.
    const int off = family_.allocation ? kBudgetRowsTw : 0;
    const QString word = family_.recordWord;
    Picture2 = new PictureBox(this);
    Picture2->setBorderStyle(1);
    Picture2->resize(tw(kPanelWidthTw), tw(kPanelHeightTw + off));

    Label1[1] = kit::label(Picture2, texts_.panelTitle, 240, 120, 6000, 360);
    kit::styleLabel(Label1[1], kOrange, 12, false);
    // The labels before the boxes at 1440 twips take the room up to them, so
    // that the longest ("到款记录单编号") shows whole.
    Label1[2] = kit::label(Picture2, texts_.fundLabel, 120, 630, 1320, 270);
    Text3 = lockedBox(Picture2, 1440, 600, 4605, 300);
    Command7 = kit::button(Picture2, QStringLiteral("…"), 6045, 600, 300, 300);
    if (family_.allocation)
        buildBudgetSource(1050);

    Label1[5] = kit::label(Picture2, word + QStringLiteral("记录单编号"), 120, 1080 + off, 1320, 270);
    Text4 = lockedBox(Picture2, 1440, 1050 + off, 2400, 300);
    Label1[3] = kit::label(Picture2, word + QStringLiteral("日期"), 4200, 1080 + off, 900, 270);
    Text1 = lockedBox(Picture2, 5160, 1050 + off, 1965, 300);
    Command6 = kit::button(Picture2, QStringLiteral("…"), 7125, 1050 + off, 300, 300);

    Label1[4] = kit::label(Picture2, word + QStringLiteral("金额"), 120, 1530 + off, 1320, 270);
    Text2 = kit::textBox(Picture2, 1440, 1500 + off, 2400, 300);
    Text2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Text2->setText(QStringLiteral("0.00"));
    core::installDecimalKeyFilter(Text2);
    Label1[6] = kit::label(Picture2, QStringLiteral("到款金额大写："), 4200, 1530 + off, 1400, 270);
    // Set by hand to match the 0.00 above, because the handler that follows the typing in Text2 is
    // connected only later, in connectEvents.
    Label1[7] = kit::label(Picture2, QStringLiteral("零元"), 5600, 1530 + off, 3500, 270);
    kit::styleLabel(Label1[7], vbRed, 9, true);

    auto *frame = new QFrame(Picture2);
    frame->setFrameShape(QFrame::Box);
    placeTw(frame, 120, 1920 + off, 9015, 780);
    Label1[9] = kit::label(Picture2, texts_.summaryHeading, 240, 1980 + off, 4000, 270);
    kit::styleLabel(Label1[9], vbBlue, 9, false);
    // The three label and box pairs repeat every 2940 twips: labels at 240, 3180 and 6120, boxes
    // at 1140, 4080 and 7020. The last box ends at 8820, inside the frame, which ends at 9135.
    for (int i = 0; i < 3; ++i) {
        Label1[10 + i] = kit::label(Picture2, texts_.summaryLabels[i], 240 + i * 2940, 2340 + off, 900, 270);
        Text6[i] = lockedBox(Picture2, 1140 + i * 2940, 2310 + off, 1800, 300, true);
    }

    Label1[8] = kit::label(Picture2, QStringLiteral("经费详细"), 120, 2790 + off, 1200, 270);
    MSFlexGrid2 = new FlexGrid(Picture2);
    placeTw(MSFlexGrid2, 120, 3090 + off, 9015, 2100);
    MSFlexGrid2->setFormatString(QStringLiteral("序  |<经费科目                          |>计划金额         "
                                                "|>到款金额         |>本次到位金额     |"));
    Label1[13] = kit::label(Picture2, QStringLiteral("经费详细合计"), 120, 5310 + off, 1500, 270);
    Text6[3] = lockedBox(Picture2, 1680, 5280 + off, 1800, 300, true);
    Text6[4] = lockedBox(Picture2, 3540, 5280 + off, 1800, 300, true);
    Command8 = kit::button(Picture2, QStringLiteral("确定"), 6180, 5760 + off, 1215, 405);
    Command9 = kit::button(Picture2, QStringLiteral("取消"), 7560, 5760 + off, 1215, 405);

    // The share editor is a sibling of the grid and not its child, so openEditor has to add the
    // grid's own position to that of the cell.
    Text5 = new QLineEdit(MSFlexGrid2->parentWidget());
    Text5->setFrame(false);
    QPalette p = Text5->palette();
    p.setColor(QPalette::Base, OleColor(kEditorBack));
    Text5->setPalette(p);
    Text5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Text5->hide();

    TreeView1 = new TreeView(Picture2);
    placeTw(TreeView1, 120, 930, 4500, 4200);
    TreeView1->hide();
    MonthView1 = new MonthView(Picture2);
    MonthView1->resize(tw(2775), tw(2910));
    MonthView1->hide();
    Picture2->hide();
}

// Called for an allocation family only, so the controls made here may be used only behind a test
// of family_.allocation or from handlers connected behind it. With top at 1050 the boxes end at
// 1050 + 450 + 300 = 1800, within the 900 twips that buildPanel leaves free.
template <class F>
void FundRecordsForm<F>::buildBudgetSource(int top) {
    Label1[14] = kit::label(Picture2, QString(), 240, top, 8000, 300);
    kit::styleLabel(Label1[14], vbWindowText, 9, true);
    Label1[15] = kit::label(Picture2, QStringLiteral("经费类别"), 120, top + 480, 1320, 270);
    Text8 = lockedBox(Picture2, 1440, top + 450, 2900, 300);
    Command10 = kit::button(Picture2, QStringLiteral("…"), 4340, top + 450, 300, 300);
    Label1[16] = kit::label(Picture2, QStringLiteral("预算经费"), 4800, top + 480, 900, 270);
    Text9 = lockedBox(Picture2, 5700, top + 450, 2950, 300);
    Command11 = kit::button(Picture2, QStringLiteral("…"), 8650, top + 450, 300, 300);
    TreeView2 = new TreeView(Picture2);
    placeTw(TreeView2, 1440, top + 750, 3200, 3000);
    TreeView3 = new TreeView(Picture2);
    placeTw(TreeView3, 5700, top + 750, 3250, 3000);
    TreeView2->hide();
    TreeView3->hide();
}

template <class F>
void FundRecordsForm<F>::connectEvents() {
    const auto click = [this](QPushButton *b, void (FundRecordsForm::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    click(Command1, &FundRecordsForm::Command1_Click);
    click(Command2, &FundRecordsForm::Command2_Click);
    click(Command3, &FundRecordsForm::Command3_Click);
    click(Command4, &FundRecordsForm::Command4_Click);
    click(Command6, &FundRecordsForm::Command6_Click);
    click(Command7, &FundRecordsForm::Command7_Click);
    click(Command8, &FundRecordsForm::Command8_Click);
    connect(Command5, &QPushButton::clicked, this, [this] { Unload(); });
    // Cancel only hides the panel and asks nothing. A hidden panel counts as holding no unsaved
    // input, and Command1_Click and Command2_Click reset it before it shows again.
    connect(Command9, &QPushButton::clicked, this, [this] { Picture2->hide(); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { MSFlexGrid2_Click(); });
    // The editor lies over one cell and does not move with the grid's contents, so after a scroll
    // it would cover another subject's cell.
    connect(MSFlexGrid2, &FlexGrid::Scroll, this, [this] { Text5->hide(); });
    // The share box closes when the grid's current row leaves its row (a
    // press released outside, the arrow keys): a share typed next reaches no
    // other subject. Its own Enter moves on and opens it again.
    kit::onRowMove(MSFlexGrid2, this, [this](int, int) {
        Text5->hide();
        shareRow_ = 0;
    });
    connect(TreeView1, &TreeView::NodeClick, this, [this](Node *n) { takeFund(n); });
    connect(MonthView1, &MonthView::DateClick, this, [this](const QDate &d) {
        Text1->setText(dates::show(d));
        MonthView1->hide();
    });
    connect(Text2, &QLineEdit::textChanged, this,
            [this](const QString &t) { Label1[7]->setText(core::typedAmountCapitals(t)); });
    events::onKeyPress(Text5, [this](int &k) { Text5_KeyPress(k); });
    core::typePastes(Text5);
    if (family_.allocation) {
        click(Command10, &FundRecordsForm::Command10_Click);
        click(Command11, &FundRecordsForm::Command11_Click);
        connect(TreeView2, &TreeView::NodeClick, this, [this](Node *n) { takeCategory(n); });
        connect(TreeView3, &TreeView::NodeClick, this, [this](Node *n) {
            // The row is looked up by category and item together, since budgetRows_ holds the
            // whole plan and the same item code could stand under another category. The J is the
            // prefix takeCategory puts before the item code in the node's key.
            const auto it = std::find_if(budgetRows_.begin(), budgetRows_.end(), [&](const plan::AnnualPlanRow &r) {
                return r.categoryCode == source_.categoryCode && QStringLiteral("J") + r.itemCode == n->Key();
            });
            if (it != budgetRows_.end()) {
                source_.itemCode = it->itemCode;
                source_.itemName = it->itemName;
                Text9->setText(n->Text());
            }
            TreeView3->hide();
        });
    }
}

// ------------------------------------------------------------------ opening

template <class F>
void FundRecordsForm<F>::Form_Load() {
    const QDate today = core::GetServerDate();
    if (!today.isValid())
        return;
    currentYear_ = budgetYear_ = today.year();
    Text10->setText(QString::number(currentYear_));
    // The key columns stay in the grids with no width, so the keys are there but not seen.
    MSFlexGrid1->setColWidth(listColumn(ListCol::Id), 0);
    MSFlexGrid2->setColWidth(dId, 0);
    centreHeaders(MSFlexGrid1);
    centreHeaders(MSFlexGrid2);
    core::showLogonInStatusBar(StatusBar1);
    // One handler covers the three loads, so a failure in one skips those after it, and the error
    // is shown once.
    try {
        获取年度到款记录(currentYear_);
        if (family_.allocation)
            获取年度预算计划经费类别(budgetYear_);
        获取未终止课题();
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
}

template <class F>
void FundRecordsForm<F>::Form_Activate() {
    if (QMdiSubWindow *sub = subWindow())
        sub->showMaximized();
    else
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Lays out from the bottom up: the status bar, then the button bar above it, then the list in what
// is left. The list takes its height from Picture1->y(), so the bar must be placed first.
// fitListColumns calls this too, because wider columns leave less for the filler.
template <class F>
void FundRecordsForm<F>::Form_Resize() {
    const int sb = StatusBar1->sizeHint().height();
    StatusBar1->setGeometry(0, height() - sb, width(), sb);
    Picture1->setGeometry(0, height() - sb - tw(kBarHeightTw), width(), tw(kBarHeightTw));
    // The exit button keeps to the right edge, but in a narrow window it stops 120 twips after the
    // delete button instead of sliding over it.
    Command5->move(std::max(Command3->x() + Command3->width() + tw(120), width() - Command5->width() - tw(240)),
                   Command5->y());
    const int listWidth = std::max(0, width() - MSFlexGrid1->x() - tw(60));
    MSFlexGrid1->resize(listWidth, std::max(0, Picture1->y() - MSFlexGrid1->y()));
    // The filler gets what the columns before it leave, less 360 twips. With a list 15000 wide and
    // 12000 used it becomes 2640; when the columns need more than the list has, it becomes 0 and
    // not negative.
    const int rest = listColumn(ListCol::Rest);
    int used = 0;
    for (int c = 0; c < rest; ++c)
        used += MSFlexGrid1->ColWidth(c);
    MSFlexGrid1->setColWidth(rest, std::max(0, toTwips(listWidth) - used - 360));
    Picture2->move(std::max(0, (width() - Picture2->width()) / 2), std::max(0, (height() - Picture2->height()) / 2));
}

template <class F>
void FundRecordsForm<F>::获取年度到款记录(int year) {
    // When the load throws, the assignment does not happen, so list_ and the grid both keep the
    // former rows and still agree.
    list_ = loadRecordsOfYear<F>(db::Db::shared(), year);
    showList();
}

template <class F>
void FundRecordsForm<F>::showList() {
    MSFlexGrid1->setRedraw(false);
    // One row is the header; the records are added below it in the order of list_, which is what
    // lets a grid row be turned into an index by subtracting 1.
    MSFlexGrid1->setRows(1);
    for (const Row &r : list_) {
        MSFlexGrid1->AddItem(QString());
        fillListRow(MSFlexGrid1->Rows() - 1, r);
    }
    fitListColumns();
    MSFlexGrid1->setRedraw(true);
}

// Adds to list_ and to the grid in one step so that both stay in the same order. The new row goes
// to the end whatever its date; reading the year again sorts it in.
template <class F>
void FundRecordsForm<F>::appendListRow(const Row &r) {
    list_.push_back(r);
    MSFlexGrid1->AddItem(QString());
    fillListRow(MSFlexGrid1->Rows() - 1, r);
    fitListColumns();
}

// The row numbers, the fund and the budget source show whole; the last
// column takes the rest.
template <class F>
void FundRecordsForm<F>::fitListColumns() {
    if (family_.allocation)
        WidenGridColumnsToText(MSFlexGrid1, {0, listColumn(ListCol::Fund), listColumn(ListCol::Category),
                                             listColumn(ListCol::Item)});
    else
        WidenGridColumnsToText(MSFlexGrid1, {0, listColumn(ListCol::Fund)});
    Form_Resize();
}

// Gives the grid row of a record by its key, or 0 when the list does not show it. Row 0 is the
// header, so callers can use the result directly as a condition.
template <class F>
int FundRecordsForm<F>::listRowOf(qint64 id) const {
    for (size_t i = 0; i < list_.size(); ++i) {
        if (list_[i].id() == id)
            return int(i) + 1;
    }
    return 0;
}

template <class F>
void FundRecordsForm<F>::fillListRow(int row, const Row &r) {
    const auto set = [&](ListCol c, const QString &text) {
        const int col = listColumn(c);
        if (col >= 0)
            MSFlexGrid1->setTextMatrix(row, col, text);
    };
    set(ListCol::No, QString::number(row));
    set(ListCol::Number, r.number);
    set(ListCol::Fund, r.fund.text());
    set(ListCol::Plan, r.planNumber);
    set(ListCol::Category, r.categoryCode + QLatin1Char(' ') + r.categoryName);
    set(ListCol::Item, r.itemCode + QLatin1Char(' ') + r.itemName);
    set(ListCol::Date, dates::show(r.date));
    set(ListCol::Amount, r.amount.toGrouped());
    set(ListCol::Id, QString::number(r.id()));
}

template <class F>
void FundRecordsForm<F>::获取未终止课题() {
    TreeView1->Nodes().Clear();
    funds_ = loadUnendedFunds(db::Db::shared(), family_, currentYear_);
    for (const FundNode &n : funds_) {
        QString parent;
        // Funds are grouped under a node for their start year, made when the first fund of that
        // year comes; a fund without a start date stands at the top level. The prefixes keep the
        // keys apart: a fund coded 2020 gets Z2020 and the year node N2020. takeFund relies on the
        // Z to tell a fund from a year.
        if (n.startYear > 0) {
            parent = QStringLiteral("N") + QString::number(n.startYear);
            if (!TreeView1->Nodes().Exists(parent))
                TreeView1->Nodes().Add(QString(), tvwLast, parent, QString::number(n.startYear), 2);
        }
        Node *node = TreeView1->Nodes().Add(parent, parent.isEmpty() ? tvwLast : tvwChild,
                                            QStringLiteral("Z") + n.fund.code, n.fund.text(), 1);
        if (node)
            node->Tag = n.fund.code;
    }
}

// The categories of the budget year's started annual plan; the plan is
// found by its number, so a department plan of the same year is never taken.
template <class F>
void FundRecordsForm<F>::获取年度预算计划经费类别(int year) {
    // Everything of the former plan is emptied before the new one is looked up. When the year has
    // no plan, or one not started, the tree stays empty and no category can be picked.
    TreeView2->Nodes().Clear();
    budgetPlan_.clear();
    budgetRows_.clear();
    const std::optional<plan::AnnualPlanHeader> header = plan::loadAnnualPlan(db::Db::shared(), year);
    if (!header || !header->isStarted())
        return;
    budgetPlan_ = header->number;
    budgetRows_ = plan::loadAnnualPlanRows(db::Db::shared(), budgetPlan_);
    for (const plan::AnnualPlanRow &r : budgetRows_) {
        const QString key = QStringLiteral("L") + r.categoryCode;
        // The plan has a row per item, so a category can come up several times; only its first row
        // makes a node.
        if (!TreeView2->Nodes().Exists(key))
            TreeView2->Nodes().Add(QString(), tvwLast, key, r.categoryCode + QLatin1Char(' ') + r.categoryName, 1);
    }
}

// --------------------------------------------------------------- the list

template <class F>
void FundRecordsForm<F>::Command4_Click() {
    const std::optional<int> year = kit::yearIn(Text10);
    if (!year) {
        say(QStringLiteral("请输入四位数字的年度"));
        return;
    }
    try {
        获取年度到款记录(*year);
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
    // A reload builds the rows anew and no click has chosen one of them, so changing and deleting
    // wait for the next click. This also happens when the load failed.
    Command2->setEnabled(false);
    Command3->setEnabled(false);
}

template <class F>
void FundRecordsForm<F>::MSFlexGrid1_Click() {
    if (MSFlexGrid1->Rows() <= 1 || MSFlexGrid1->Row() < 1)
        return;
    Command2->setEnabled(true);
    Command3->setEnabled(true);
    // Column 0 as the current one and the last column as the end of the selection mark the whole
    // row.
    MSFlexGrid1->setCol(0);
    MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1);
}

template <class F>
void FundRecordsForm<F>::Command3_Click() {
    const int row = MSFlexGrid1->Row();
    if (row < 1 || row > int(list_.size()))
        return;
    // A copy, not a reference: told may replace list_ through afterConflict, and the erase below
    // removes the element, while r is still needed to compare with the panel's record.
    const Row r = list_[row - 1];
    // The question about unsaved input comes only when the panel holds the very record to be
    // deleted. Input on another record is not touched by a successful deletion.
    if (!r.image || (editing_.isOf(r) && !mayLeavePanel()))
        return;
    const QString what = family_.allocation ? r.planNumber : dates::show(r.date);
    if (dlg::MsgBox(QStringLiteral("确认要删除 %1 %2 %3的%4记录?").arg(what, r.fund.text(), texts_.fundWord, family_.recordWord),
                    dlg::vbYesNo) != dlg::vbYes)
        return;
    try {
        const db::WriteResult result = deleteRecord<F>(db::Db::shared(), core::actingUser(), *r.image);
        if (!told(result, family_.recordWord + QStringLiteral("记录") + r.number))
            return;
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
        return;
    }
    list_.erase(list_.begin() + (row - 1));
    // Two rows are the header and a single record, so cutting the grid to one row empties the
    // list.
    if (MSFlexGrid1->Rows() == 2)
        MSFlexGrid1->setRows(1);
    else
        MSFlexGrid1->RemoveItem(row);
    // The first column holds running numbers as text. After row 2 of 4 records goes, the rows
    // numbered 3 and 4 must become 2 and 3.
    for (int i = 1; i < MSFlexGrid1->Rows(); ++i)
        MSFlexGrid1->setTextMatrix(i, 0, QString::number(i));
    // The panel keeps another record; the record it held is gone.
    if (editing_.isOf(r)) {
        Picture2->hide();
        editing_.showNone();
    }
    Command2->setEnabled(false);
    Command3->setEnabled(false);
}

// Tells the user why a write did not happen: a rule's refusal as it stands,
// another workstation's change with the list read again. True when it was
// done.
template <class F>
bool FundRecordsForm<F>::told(const db::WriteResult &result, const QString &what) {
    // A refusal leaves the panel and the list as they are, so the user can correct the input and
    // save again. Any other result that is not done goes to afterConflict, which may replace list_
    // and the panel's record; a caller must return at once on false.
    if (result.kind == db::WriteResult::Kind::Refused) {
        say(result.reason);
        return false;
    }
    if (!result.isDone()) {
        kit::tellChangedMeanwhile(what);
        afterConflict();
        return false;
    }
    return true;
}

// After another workstation changed what the window showed: the list is read
// again, and an open panel on a saved record shows that record as stored
// now, still selected by its key, with only what the user typed on it since
// it was filled kept; it closes when the record is gone. A new record's
// panel closes as before: nothing stored stands behind it.
template <class F>
void FundRecordsForm<F>::afterConflict() {
    Command2->setEnabled(false);
    Command3->setEnabled(false);
    // Taken before the list is read, since it decides both what to show again and, if that fails,
    // what to let go.
    const bool keepsRecord = Picture2->isVisible() && editing_.holds();
    try {
        // The year box may hold something that is no year at this moment; the year the window
        // opened in is used then.
        获取年度到款记录(kit::yearIn(Text10).value_or(currentYear_));
        if (keepsRecord && showStoredRecord())
            return;
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
    // Reached when the panel was on a new record or hidden, when its record is gone, and when a
    // read failed. In each case the panel closes instead of showing values that may be out of
    // date.
    Picture2->hide();
    if (keepsRecord)
        editing_.showNone();
}

// The panel's record as stored now; false when it is gone.
template <class F>
bool FundRecordsForm<F>::showStoredRecord() {
    const std::optional<Row> stored = loadRecord<F>(db::Db::shared(), editing_.row().id());
    if (!stored)
        return false;
    if (const int row = listRowOf(stored->id()))
        MSFlexGrid1->setRow(row);
    editing_.showStored(&*stored);
    showStoredDetails(loadRecordDetails<F>(db::Db::shared(), stored->number));
    // A record with a later one of its fund is only shown.
    const bool viewOnly = hasLaterRecord(db::Db::shared(), family_, stored->fund.code, stored->date);
    // The tag does more than hide the button: it also keeps MSFlexGrid2_Click from opening the
    // share editor and makes holdsUnsavedInput answer false. It is set both ways here, because the
    // later record may have come or gone since the panel was filled.
    panelTag = viewOnly ? kViewOnly : QString();
    Command8->setVisible(!viewOnly);
    // What is kept of the typing is still unsaved input.
    shownInput_ = editing_.typed() || sharesTyped() ? QString() : panelInput();
    return true;
}

// The record's details as stored now, a share the user typed since the fill
// kept where the stored share of that detail is still the one filled.
template <class F>
void FundRecordsForm<F>::showStoredDetails(std::vector<Detail> stored) {
    // Both copies must be taken before showRecordDetails, which overwrites details_ and
    // sharesFilled_. They are what the user sees and what the panel was last filled with, the two
    // sides needed to tell typing from a stored change.
    const std::vector<Detail> shown = details_;
    const std::vector<Money> filled = sharesFilled_;
    showRecordDetails(stored);
    for (size_t i = 0; i < shown.size() && i < filled.size(); ++i) {
        // A share equal to the one filled was not typed on. If 100 was filled and 150 typed, the
        // 150 is kept while the stored share is still 100; if it is now 120, the 120 is shown and
        // the typing dropped.
        if (!shown[i].image || shown[i].share == filled[i])
            continue;
        for (Detail &d : details_)
            if (d.detailId() == shown[i].detailId() && d.share == filled[i])
                d.share = shown[i].share;
    }
    // Drawn a second time, because showRecordDetails drew the stored shares before the typed ones
    // were put back.
    showDetails();
    showSummary();
}

template <class F>
bool FundRecordsForm<F>::sharesTyped() const {
    for (size_t i = 0; i < details_.size(); ++i)
        if (i >= sharesFilled_.size() || details_[i].share != sharesFilled_[i])
            return true;
    return false;
}

// --------------------------------------------------------------- the panel

template <class F>
void FundRecordsForm<F>::resetPanel() {
    details_.clear();
    shareEntered_.clear();
    showDetails();
    source_ = {};
    editing_.showNone();
    detailsStored_ = false;
    const QDate today = core::GetServerDate();
    Text1->setText(dates::show(today.isValid() ? today : QDate::currentDate()));
    Text2->setText(QStringLiteral("0.00"));
    // This text marks the panel as a new record: Command8_Click compares it to choose between
    // insert and change. It must come after showNone, which works on the same box.
    Text4->setText(kUnsaved);
    for (int i = 0; i < 3; ++i)
        Text6[i]->clear();
    Text6[3]->setText(QStringLiteral("0.00"));
    Text6[4]->setText(QStringLiteral("0.00"));
    Text5->hide();
    TreeView1->hide();
    MonthView1->hide();
    Command7->show();
    Command8->show();
    panelTag.clear();
    if (family_.allocation) {
        Command10->setEnabled(true);
        Command11->setEnabled(true);
        Label1[14]->setText(QStringLiteral("课题经费从%1年度经费预算中划出").arg(budgetYear_));
    }
}

template <class F>
void FundRecordsForm<F>::showPanel(QWidget *focus) {
    Picture2->show();
    Picture2->raise();
    focus->setFocus();
    // Remembers the input as the panel opens, so the boxes and details must be filled before
    // showPanel is called; anything filled later would count as typed by the user.
    shownInput_ = panelInput();
}

// One text for all the user can enter, compared as a whole with shownInput_. The separator keeps
// neighbouring parts distinct, so 1 and 23 do not read like 12 and 3. A share not entered gives an
// empty part, so entering 0 counts as a change.
template <class F>
QString FundRecordsForm<F>::panelInput() const {
    QStringList parts{Text1->text(), Text2->text().trimmed(), fund_.code, source_.categoryCode, source_.itemCode};
    for (size_t i = 0; i < details_.size(); ++i)
        parts << (shareEntered_[i] ? details_[i].share.toDbText() : QString());
    return parts.join(QChar(0x1f));
}

template <class F>
QString FundRecordsForm<F>::panelName() const {
    return editing_.holds() ? family_.recordWord + QStringLiteral("记录") + editing_.row().number
                    : QStringLiteral("新") + family_.recordWord + QStringLiteral("记录");
}

template <class F>
bool FundRecordsForm<F>::holdsUnsavedInput() const {
    return Picture2->isVisible() && panelTag.isEmpty() && panelInput() != shownInput_;
}

template <class F>
bool FundRecordsForm<F>::mayLeavePanel() const { return !holdsUnsavedInput() || kit::mayDiscardInput(panelName()); }

template <class F>
void FundRecordsForm<F>::setStatus(const QString &text) { StatusBar1->Panels(5)->setText(text); }

template <class F>
void FundRecordsForm<F>::Command1_Click() {
    // The budget year is the year the window opened in; once the year has
    // turned the window would draw on an old plan. The refusal leaves the
    // panel as it was.
    if (family_.allocation) {
        const QDate today = core::GetServerDate();
        if (!today.isValid())
            return;
        if (today.year() != budgetYear_) {
            say(QStringLiteral("目前列表是非本年度的划拨记录，不能新增"));
            return;
        }
    }
    if (!mayLeavePanel())
        return;
    // Only after mayLeavePanel, since the reset overwrites what the user typed.
    resetPanel();
    showPanel(Text3);
    setStatus(QStringLiteral("新增记录单"));
}

template <class F>
void FundRecordsForm<F>::Command2_Click() {
    const int row = MSFlexGrid1->Row();
    if (row < 1 || row > int(list_.size()) || !mayLeavePanel())
        return;
    const Row r = list_[row - 1];
    resetPanel();
    editing_.show(r);
    try {
        // Asked here so that the panel opens for viewing only, without an OK button. updateRecord
        // checks the same rule again when it writes, as a later record may be stored while the
        // panel is open.
        if (hasLaterRecord(db::Db::shared(), family_, r.fund.code, r.date)) {
            panelTag = kViewOnly;
            Command8->hide();
        }
        // A saved record keeps its fund and its budget source: RecordChange carries only date,
        // amount and shares, so the pickers for the others are taken away.
        Command7->hide();
        if (family_.allocation) {
            Command10->setEnabled(false);
            Command11->setEnabled(false);
        }
        到位记录列表(r.number);
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
        return;
    }
    showPanel(Text2);
    setStatus(QStringLiteral("修改记录单"));
}

template <class F>
void FundRecordsForm<F>::Command6_Click() {
    TreeView1->hide();
    if (texts_.calendarAtDateBox)
        MonthView1->move(Text1->x() + Text1->width() - MonthView1->width(), Command6->y() + Command6->height());
    else
        MonthView1->move(MSFlexGrid2->x(), Command6->y() + Command6->height());
    // The calendar opens on the date in the box, or on today when the text there is no date. A
    // second click on the button closes it again.
    const std::optional<QDate> d = dates::parse(Text1->text());
    MonthView1->setValue(d ? *d : QDate::currentDate());
    MonthView1->setVisible(!MonthView1->isVisible());
    MonthView1->raise();
}

template <class F>
void FundRecordsForm<F>::Command7_Click() {
    if (texts_.treeUnderFundBox)
        TreeView1->move(Text3->x(), Text3->y() + Text3->height() + tw(15));
    else if (family_.allocation)
        TreeView1->move(Command7->x() + Command7->width() - TreeView1->width(), Command7->y() + Command7->height() + tw(15));
    TreeView1->setVisible(!TreeView1->isVisible());
    TreeView1->raise();
}

template <class F>
void FundRecordsForm<F>::Command10_Click() {
    TreeView2->setVisible(!TreeView2->isVisible());
    TreeView2->raise();
}

template <class F>
void FundRecordsForm<F>::Command11_Click() {
    // The item tree is filled by takeCategory, so without a category there is nothing to show.
    if (Text8->text().isEmpty())
        return;
    TreeView3->setVisible(!TreeView3->isVisible());
    TreeView3->raise();
}

template <class F>
void FundRecordsForm<F>::takeFund(Node *node) {
    TreeView1->hide();
    // The former fund's subjects and shares go first, whatever node was clicked. A click on a year
    // node thus leaves the year's text in Text3 but no fund, and confirmInput still asks for one.
    details_.clear();
    shareEntered_.clear();
    detailsStored_ = false;
    fund_ = {};
    Text3->setText(node->Text());
    if (node->Key().startsWith(QLatin1Char('Z'))) {
        const auto it = std::find_if(funds_.begin(), funds_.end(),
                                     [&](const FundNode &n) { return n.fund.code == node->Tag; });
        if (it != funds_.end())
            fund_ = it->fund;
        try {
            for (const SubjectShare &s : loadFundSubjects(db::Db::shared(), family_, fund_.code)) {
                Detail d;
                // Only the subject part is copied. The detail has no image, as nothing is stored
                // for it yet, and its key column stays blank.
                static_cast<SubjectShare &>(d) = s;
                details_.push_back(std::move(d));
            }
        } catch (const db::DbError &e) {
            core::showNumberedError(e);
        }
        // Placed after the handler so that the flags match the number of subjects even when the
        // load failed.
        shareEntered_.assign(details_.size(), false);
    }
    showDetails();
    showSummary();
}

// A new category empties the item: an item belongs to its category.
template <class F>
void FundRecordsForm<F>::takeCategory(Node *node) {
    TreeView2->hide();
    const QString code = node->Key().mid(1);
    // Picking the same category again keeps the item already chosen.
    if (code == source_.categoryCode)
        return;
    // The source is started afresh with the year and the plan number that belong to budgetRows_,
    // so category, item and plan always come from one plan. The item stays empty until a node of
    // TreeView3 is clicked.
    source_ = {};
    source_.year = budgetYear_;
    source_.planNumber = budgetPlan_;
    TreeView3->Nodes().Clear();
    for (const plan::AnnualPlanRow &r : budgetRows_) {
        if (r.categoryCode != code)
            continue;
        source_.categoryCode = r.categoryCode;
        source_.categoryName = r.categoryName;
        const QString key = QStringLiteral("J") + r.itemCode;
        if (!TreeView3->Nodes().Exists(key))
            TreeView3->Nodes().Add(QString(), tvwLast, key, r.itemCode + QLatin1Char(' ') + r.itemName, 1);
    }
    Text8->setText(node->Text());
    Text9->clear();
}

template <class F>
void FundRecordsForm<F>::到位记录列表(const QString &number) {
    showRecordDetails(loadRecordDetails<F>(db::Db::shared(), number));
}

template <class F>
void FundRecordsForm<F>::showRecordDetails(std::vector<funds::RecordDetail<F>> details) {
    details_ = std::move(details);
    sharesFilled_.clear();
    // The shares as filled are kept beside the editable ones; sharesTyped and showStoredDetails
    // compare against them after a conflict.
    for (const Detail &d : details_)
        sharesFilled_.push_back(d.share);
    // A stored share counts as entered even when it is 0, so it shows as an amount, whereas a new
    // record's subjects start blank.
    shareEntered_.assign(details_.size(), true);
    detailsStored_ = true;
    showDetails();
    showSummary();
}

template <class F>
void FundRecordsForm<F>::showDetails() {
    MSFlexGrid2->setRedraw(false);
    MSFlexGrid2->setRows(1);
    for (size_t i = 0; i < details_.size(); ++i) {
        const Detail &s = details_[i];
        MSFlexGrid2->AddItem(QString());
        const int row = MSFlexGrid2->Rows() - 1;
        MSFlexGrid2->setTextMatrix(row, dNo, QString::number(row));
        MSFlexGrid2->setTextMatrix(row, dSubject, s.code + QLatin1Char(' ') + s.name);
        // A fund's plan shows its amounts as they are stored, a saved record's as amounts.
        MSFlexGrid2->setTextMatrix(row, dPlan, detailsStored_ ? s.plan.toGrouped() : s.plan.toShortText());
        MSFlexGrid2->setTextMatrix(row, dBefore, s.before.toGrouped());
        MSFlexGrid2->setTextMatrix(row, dShare, shareEntered_[i] ? s.share.toGrouped() : QString());
        MSFlexGrid2->setTextMatrix(row, dId, s.image ? QString::number(s.detailId()) : QString());
    }
    MSFlexGrid2->setRedraw(true);
}

// The third box is the plan less what earlier records gave, without this record's shares: a plan
// of 1000 with 400 given before shows 600, whatever is being typed now.
template <class F>
void FundRecordsForm<F>::showSummary() {
    Money plan, before;
    for (const SubjectShare &s : details_) {
        plan += s.plan;
        before += s.before;
    }
    Text6[0]->setText(plan.toGrouped());
    Text6[1]->setText(before.toGrouped());
    Text6[2]->setText((plan - before).toGrouped());
    showDetailTotals();
}

template <class F>
void FundRecordsForm<F>::showDetailTotals() {
    Text6[3]->setText(合计().toGrouped());
    // What is still to be split between the subjects. It has to reach 0 before confirmInput lets
    // the record through, and it turns negative when the shares exceed the amount.
    Text6[4]->setText((amountIn(Text2) - 合计()).toPlain());
}

template <class F>
Money FundRecordsForm<F>::合计() const {
    Money sum;
    for (const SubjectShare &s : details_)
        sum += s.share;
    return sum;
}

// ------------------------------------------------------------ cell editor

template <class F>
void FundRecordsForm<F>::MSFlexGrid2_Click() {
    TreeView1->hide();
    MonthView1->hide();
    Text5->hide();
    // A panel with a tag is for viewing only, and row 0 is the header; neither opens the editor.
    if (MSFlexGrid2->Rows() <= 1 || MSFlexGrid2->Row() < 1 || !panelTag.isEmpty())
        return;
    openEditor(true);
}

template <class F>
void FundRecordsForm<F>::openEditor(bool useDefault) {
    // The column is set first, because the cell's position and size read below are those of the
    // grid's current cell. The current row must be a detail row: it is remembered in shareRow_,
    // and the index taken from it is not tested here.
    MSFlexGrid2->setCol(dShare);
    shareRow_ = MSFlexGrid2->Row();
    const size_t i = size_t(shareRow_ - 1);
    Text5->setGeometry(MSFlexGrid2->x() + tw(MSFlexGrid2->CellLeft()), MSFlexGrid2->y() + tw(MSFlexGrid2->CellTop()),
                       tw(MSFlexGrid2->CellWidth()), tw(MSFlexGrid2->CellHeight()));
    if (shareEntered_[i] || !useDefault) {
        Text5->setText(shareEntered_[i] ? details_[i].share.toPlain() : QString());
    } else {
        // The part of the amount not split yet, as a plain number.
        Text5->setText((amountIn(Text2) - 合计()).toShortText());
    }
    Text5->show();
    Text5->raise();
    Text5->setFocus();
    Text5->selectAll();
}

// Enter is the one way a typed share gets into details_; closing the editor by a scroll, a click
// or a row change drops the text. Other keys only pass the decimal filter.
template <class F>
void FundRecordsForm<F>::Text5_KeyPress(int &keyAscii) {
    if (keyAscii != vbKeyReturn) {
        core::FilterDecimalKey(keyAscii, Text5);
        return;
    }
    keyAscii = 0;
    // The row the box was opened over, whatever the grid's current row is.
    const int row = shareRow_;
    const size_t i = size_t(row - 1);
    if (row < 1 || i >= details_.size())
        return;
    const QString text = Text5->text().trimmed();
    if (text.isEmpty()) {
        // An emptied box takes the share back: it counts as 0 in the sum, shows blank and is
        // offered the unsplit rest when it is opened again.
        details_[i].share = Money();
        shareEntered_[i] = false;
    } else {
        const std::optional<Money> m = Money::parseTyped(text);
        if (!m) {
            say(QStringLiteral("本次到位金额只能是数字，最多两位小数"));
            // The editor stays open with its text, and neither the share nor the totals change.
            return;
        }
        details_[i].share = *m;
        shareEntered_[i] = true;
    }
    MSFlexGrid2->setTextMatrix(row, dShare, shareEntered_[i] ? details_[i].share.toGrouped() : QString());
    showDetailTotals();
    if (row < MSFlexGrid2->Rows() - 1) {
        // The row must move before openEditor, which takes the grid's current row. Moving it hides
        // the editor, and openEditor shows it again over the next subject, so Enter walks down the
        // list to the last row.
        MSFlexGrid2->setRow(row + 1);
        openEditor(true);
    } else {
        Text5->hide();
    }
}

// ------------------------------------------------------------------ saving

template <class F>
bool FundRecordsForm<F>::confirmInput(QDate &date, Money &amount) {
    const QString word = family_.recordWord;
    if (fund_.code.isEmpty()) {
        say(QStringLiteral("请选择") + texts_.fundWord);
        return false;
    }
    const std::optional<QDate> d = dates::parse(Text1->text());
    if (!d) {
        say(word + QStringLiteral("日期非法"));
        return false;
    }
    const std::optional<Money> m = Money::parse(Text2->text().trimmed());
    if (!m || m->isZero()) {
        // Text that is no amount but still gives capitals gets the message about digits and
        // decimals; an empty result from the capitals falls to the message that the amount may not
        // be 0.
        if (!m && !core::AmountToChineseCapitals(Text2->text()).isEmpty()) {
            say(word + QStringLiteral("金额只能是数字，最多两位小数"));
            return false;
        }
        say(word + QStringLiteral("金额不能为0"));
        return false;
    }
    if (!Money::parseTyped(Text2->text())) {
        say(word + QStringLiteral("金额最多只能有两位小数"));
        return false;
    }
    if (family_.allocation && Text8->text().isEmpty()) {
        say(QStringLiteral("请选择预算经费类别"));
        return false;
    }
    if (family_.allocation && Text9->text().isEmpty()) {
        say(QStringLiteral("请选择预算经费项目"));
        return false;
    }
    // The comparison is exact: an amount of 1000.00 with shares of 600.00 and 399.99 is turned
    // back. insertRecord holds the same rule for whatever reaches it.
    if (合计() != *m) {
        say(sharesMismatchMessage(family_));
        return false;
    }
    date = *d;
    amount = *m;
    return true;
}

template <class F>
void FundRecordsForm<F>::Command8_Click() {
    // A share still in the editor without Enter is not taken; the record is saved with the shares
    // shown in the grid.
    Text5->hide();
    QDate date;
    Money amount;
    if (!confirmInput(date, amount))
        return;
    try {
        // After a successful insert showSaved replaces this mark by the stored number, so a second
        // click on OK changes that record and does not insert another.
        if (Text4->text() == kUnsaved)
            saveNew(date, amount);
        else
            saveChange(date, amount);
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
}

template <class F>
void FundRecordsForm<F>::saveNew(const QDate &date, Money amount) {
    NewRecord r;
    r.fundCode = fund_.code;
    r.date = date;
    r.amount = amount;
    // Every subject goes along, those left blank with 0, so the stored record has a share for each
    // one shown.
    for (const SubjectShare &s : details_)
        r.shares.emplace_back(s.code, s.share);
    r.source = source_;
    SavedRecord<F> saved;
    const db::WriteResult result = insertRecord<F>(db::Db::shared(), core::actingUser(), r, &saved);
    // The message names the fund and not the record, because an insert has no record yet and finds
    // its fund gone when it is not refused but still not done.
    if (!told(result, texts_.fundWord + fund_.code) || !saved.record)
        return;
    // The record as its insert left it: what a further change compares.
    const Row &row = *saved.record;
    appendListRow(row);
    MSFlexGrid1->setRow(MSFlexGrid1->Rows() - 1);
    showSaved(saved);
    setStatus(QStringLiteral("修改记录"));
    shownInput_ = panelInput();
    // The panel stays open on the record just stored, now as a change, so the pickers for fund and
    // budget source go as they do in Command2_Click.
    Command7->hide();
    if (family_.allocation) {
        Command10->setEnabled(false);
        Command11->setEnabled(false);
    }
}

// Saves the record the panel holds, by its key: the list may show another
// year or have lost the row meanwhile.
template <class F>
void FundRecordsForm<F>::saveChange(const QDate &date, Money amount) {
    if (!editing_.holds())
        return;
    const Row &asRead = editing_.row();
    RecordChange<F> c;
    c.date = date;
    c.amount = amount;
    // The details carry the images they were read with, and updateRecord wants every detail of the
    // record exactly once. details_ is the full set from the last fill, so it must not be filtered
    // here.
    c.shares = details_;
    SavedRecord<F> saved;
    const db::WriteResult result = updateRecord<F>(db::Db::shared(), core::actingUser(), editing_.image(), c, &saved);
    if (!told(result, family_.recordWord + QStringLiteral("记录") + asRead.number) || !saved.record)
        return;
    // The record as its change left it: what the list shows and a further
    // change compares.
    const Row &record = *saved.record;
    // The list is touched only when it shows the record; the save itself does not depend on it.
    if (const int row = listRowOf(record.id())) {
        list_[size_t(row - 1)] = record;
        fillListRow(row, record);
    }
    showSaved(saved);
}

// The panel after its own save: every box and the details from what the
// save wrote, read inside its transaction.
template <class F>
void FundRecordsForm<F>::showSaved(const SavedRecord<F> &saved) {
    // The new image replaces the one read before. Without it the next save would compare with the
    // state before this one and take the user's own change for another workstation's.
    editing_.showSaved(*saved.record);
    showRecordDetails(saved.details);
    shownInput_ = panelInput();
}

// The member functions are defined in this source file, so other units can link only the families
// instantiated here. A further family needs its own line.
template class FundRecordsForm<families::ResearchReceipts>;
template class FundRecordsForm<families::SpecialReceipts>;
template class FundRecordsForm<families::ManagedReceipts>;
template class FundRecordsForm<families::ResearchAllocations>;
