/*
 * Runs two payment lists with one set of methods, each told its tab by a Tab value that indexes
 * the per-tab arrays. rows_ is the master copy: loadList fills it from the database, paintList and
 * fillRows draw it into the grid, gridClick flips its flags, and totals, payment and voucher
 * printing read it rather than the grid. Grid row r stands for rows_[t][r - 1], so a change in the
 * number or order of rows needs a repaint. When a payment or return finds its forms already
 * handled elsewhere, the list is read again.
 */
#include "reimbursement/PaymentWindow.h"

#include "core/ErrorMessages.h"
#include "core/ExportWindow.h"
#include "core/FormKit.h"
#include "core/GridSnapshot.h"
#include "core/ShownRecord.h"
#include "core/UserStatusBar.h"
#include "core/WindowHelpers.h"
#include "funds/PictureButtons.h"
#include "masterdata/DepartmentTree.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "reimbursement/PaymentSheetsWindow.h"
#include "reimbursement/VoucherData.h"
#include "reimbursement/VoucherWindow.h"

#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QTreeWidget>
#include <algorithm>
#include <optional>

using namespace reimbursement;

namespace {

// Each bar starts a column, < or > sets its alignment, and the padded heading gives its starting
// width. This string makes 15 columns: 0 to 11 are visible, and the three empty ones at the end,
// 12 to 14, get width 0 in Form_Load. The order must match the column enum.
const QString kCashFormat = QStringLiteral(
    "序  |选择|打印|<凭证编号     |<报销日期    |<批准日期   |<报销部门                       |<报销人  "
    "|<摘要                       |>金额         |<开户银行                      |<银行卡帐号                 |||");
// One column more than the cash string: 对方单位名称 takes index 12 and the hidden three move to 13 to
// 15. That shift is why the code reaches the hidden columns from Cols() - 3 and the last visible
// one as Cols() - 4.
const QString kBankFormat = QStringLiteral(
    "序  |选择|打印|<凭证编号      |<报销日期    |<批准日期    |<报销部门                |<报销人  "
    "|<摘要                  |>金额          |<开户银行                 |<银行帐号             "
    "|<对方单位名称                      |||");
const QString kUnpaid = QStringLiteral("合计未支付金额：");
const QString kNotNumbered = QStringLiteral("凭证未打印，不能做支付处理");
const OleColorValue kTint = RGB(208, 248, 255);
// In twips, like the other layout numbers here; tw() turns them into pixels where a widget is
// placed.
constexpr int kFrameHeightTw = 1100;

// The pictures of the marks: an empty blue square, the square with a red
// tick, nothing, and a small grey stamp.
QPixmap drawMark(bool select, bool on) {
    QPixmap p(13, 12);
    // The background stays transparent so that a tinted row shows through. The picture of an
    // unmarked 打印 is this blank canvas with nothing drawn on it.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    if (select) {
        g.setPen(QPen(QColor(0, 0, 192), 1));
        g.drawRect(1, 1, 10, 9);
        if (on) {
            g.setPen(QPen(Qt::red, 2));
            g.drawPolyline(QPolygonF({QPointF(3, 6), QPointF(5.5, 9), QPointF(11, 2)}));
        }
    } else if (on) {
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(128, 128, 128));
        g.drawEllipse(QRectF(2, 1, 9, 9));
        g.setBrush(QColor(220, 220, 220));
        g.drawEllipse(QRectF(4.5, 3.5, 4, 4));
    }
    return p;
}

// Drawn once and shared by every row, however many rows a list has.
const QPixmap &markPicture(bool select, bool on) {
    // The first index is select, the second on: marks[0][1] is the stamp and marks[1][0] the empty
    // square. As a function-local static the table is built at the first call, when the
    // application object that QPixmap needs exists; at namespace scope it would be built before
    // main.
    static const QPixmap marks[2][2] = {{drawMark(false, false), drawMark(false, true)},
                                        {drawMark(true, false), drawMark(true, true)}};
    return marks[select][on];
}

void setPicture(FlexGrid *g, int row, int col, const QPixmap &pic) {
    g->setCellPictureAt(row, col, pic, flexAlignCenterCenter);
}

PaymentMethod methodOf(frm报销支付确认::Tab t) {
    return t == frm报销支付确认::CashTab ? PaymentMethod::Cash : PaymentMethod::OnlineBank;
}

}  // namespace

// Holds references to the window's own pointer members, so that buildTab sets the named controls
// of whichever tab it is given. It is needed only while the constructor runs.
struct frm报销支付确认::TabControls {
    PictureBox *&page;
    QLabel *&unpaid;
    FlexGrid *&grid;
    PictureBox *&frame;
    QLineEdit *&total;
    DTPicker *&payDay;
    QPushButton *&voucher, *&confirm, *&browser, *&listFile, *&giveBack, *&excel;
};

frm报销支付确认::frm报销支付确认() {
    setCaption(QStringLiteral("报销支付确认"));
    setFont(QFont(QStringLiteral("微软雅黑"), 9));
    resize(tw(15000), tw(9000));
    // The build order matters. Later siblings lie above earlier ones in Qt, so the return panel
    // covers the tab pages, while the department tree, made first, has to be raised. connectEvents
    // comes after the build methods because it uses the controls and the per-tab arrays they fill.
    buildTopRow();
    TabStrip1 = new TabStrip(this);
    TabStrip1->AddTab(QStringLiteral("现金报销"));
    TabStrip1->AddTab(QStringLiteral("非现金报销"));
    // The entries follow the member order of TabControls. The six buttons share one type, so two
    // of them swapped would still compile and would only show up as wrong captions and actions.
    TabControls cash{Picture2, Label2, MSFlexGrid1, Frame1, Text1, DTPicker1,
                     Command7, Command2, Command9, Command1, Command14, Command20};
    TabControls bank{Picture3, Label3, MSFlexGrid3, Frame3, Text3, DTPicker3,
                     Command8, Command6, Command10, Command5, Command16, Command22};
    buildTab(CashTab, cash);
    buildTab(BankTab, bank);
    MSFlexGrid1->setFormatString(kCashFormat);
    MSFlexGrid3->setFormatString(kBankFormat);
    Command1->setText(QStringLiteral("生成支付清单"));
    Command5->setText(QStringLiteral("打印转帐清单"));
    Picture3->hide();
    buildReturnPanel();
    StatusBar1 = core::addUserStatusBar(this);
    TreeView1->raise();
    connectEvents();
}

void frm报销支付确认::buildTopRow() {
    Label1[6] = kit::label(this, QStringLiteral("部门选择"), 120, 165, 840, 255);
    Text10 = kit::textBox(this, 960, 120, 3300, 330);
    Text10->setReadOnly(true);
    Command11 = kit::button(this, QStringLiteral("▼"), 4260, 120, 330, 330);
    TreeView1 = new TreeView(this);
    placeTw(TreeView1, 960, 450, 3630, 4500);
    TreeView1->hide();
    Check1 = new CheckBox(QStringLiteral("全部部门"), this);
    placeTw(Check1, 4800, 150, 1200, 300);
    Label1[7] = kit::label(this, QStringLiteral("截止日期"), 6200, 165, 840, 255);
    DTPicker4 = new DTPicker(this);
    placeTw(DTPicker4, 7050, 120, 1700, 330);
    Command12 = kit::button(this, QStringLiteral("刷新"), 9000, 90, 1100, 390);
    Command13 = kit::button(this, QStringLiteral("退出"), 10250, 90, 1100, 390);
}

void frm报销支付确认::buildTab(Tab t, TabControls &c) {
    c.page = new PictureBox(this);
    c.page->setBorderStyle(0);
    c.unpaid = kit::label(c.page, kUnpaid, 60, 30, 6000, 270);
    kit::styleLabel(c.unpaid, vbRed, 0, true);
    c.grid = new FlexGrid(c.page);
    c.grid->setSelectionMode(flexSelectionFree);
    c.grid->setAllowUserResizing(flexResizeColumns);
    c.frame = new PictureBox(c.page);
    kit::label(c.frame, QStringLiteral("所选凭证金额合计"), 60, 60, 1800, 255);
    c.total = kit::textBox(c.frame, 60, 360, 1800, 330);
    c.total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    c.total->setReadOnly(true);
    c.total->setText(QStringLiteral("0.00"));
    kit::label(c.frame, QStringLiteral("支付日期"), 2000, 60, 1500, 255);
    c.payDay = new DTPicker(c.frame);
    placeTw(c.payDay, 2000, 360, 1600, 330);
    // The running left edge in twips: next places a button there and moves the edge by its width
    // and a gap of 90. The first button sits at 3800, so 支付确认 starts at 3800 + 1400 + 90 = 5290.
    int left = 3800;
    const auto next = [&](const QString &caption, int width) {
        QPushButton *b = kit::button(c.frame, caption, left, 300, width, 450);
        left += width + 90;
        return b;
    };
    c.voucher = next(QStringLiteral("财务凭证打印"), 1400);
    c.confirm = next(QStringLiteral("支付确认"), 1200);
    // Takes the gap back so that the small button touches 支付确认: the edge goes from 6580 to 6490,
    // which is 5290 + 1200.
    left -= 90;
    c.browser = next(QStringLiteral("▼"), 330);
    c.browser->setToolTip(QStringLiteral("支付确认单"));
    c.listFile = next(QString(), 1400);
    c.giveBack = next(QStringLiteral("出纳退单"), 1200);
    c.excel = next(QStringLiteral("输出EXCEL"), 1200);
    // Both start with nothing to act on. confirmPayment enables the first once there is a sheet
    // number, and gridClick enables the second at a click in a grid that has rows.
    c.listFile->setEnabled(false);
    c.giveBack->setEnabled(false);
    // The same pointers filed by tab, so that the shared methods need no branch for each control.
    totalBox_[t] = c.total;
    unpaidLabel_[t] = c.unpaid;
    payDay_[t] = c.payDay;
    listFileButton_[t] = c.listFile;
    returnButton_[t] = c.giveBack;
    page_[t] = c.page;
    frame_[t] = c.frame;
}

void frm报销支付确认::buildReturnPanel() {
    Picture1 = new PictureBox(this);
    Picture1->setBorderStyle(1);
    Picture1->setBackColor(vbButtonFace);
    Picture1->resize(tw(6000), tw(3300));
    QLabel *bar = kit::label(Picture1, QStringLiteral(" 请输入退回原因"), 0, 0, 6000, 330);
    // A label does not fill its background by itself; without this the dark title colour below
    // would not show.
    bar->setAutoFillBackground(true);
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 128));
    p.setColor(QPalette::WindowText, Qt::white);
    bar->setPalette(p);
    Label4 = kit::label(Picture1, QString(), 120, 420, 5760, 270);
    Text4 = new QPlainTextEdit(Picture1);
    placeTw(Text4, 120, 720, 5760, 1800);
    Text4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Command18 = kit::button(Picture1, QStringLiteral("确定"), 3360, 2700, 1200, 420);
    Command19 = kit::button(Picture1, QStringLiteral("关闭"), 4680, 2700, 1200, 420);
    Picture1->hide();
}

void frm报销支付确认::connectEvents() {
    connect(Command11, &QPushButton::clicked, this, [this] {
        TreeView1->setVisible(!TreeView1->isVisible());
        if (TreeView1->isVisible())
            TreeView1->raise();
    });
    connect(TreeView1, &TreeView::NodeClick, this, [this](Node *n) { chooseDepartment(n); });
    // A double click chooses the department, refreshes both lists and closes the tree. The single
    // click above only chooses and leaves the lists as they are until 刷新.
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        chooseDepartment(TreeView::nodeOf(item));
        Command12_Click();
        TreeView1->hide();
    });
    // While 全部部门 is ticked the tree cannot be opened, but departmentCode_ is kept, so unticking
    // goes back to the earlier department.
    connect(Check1, &CheckBox::Click, this, [this] {
        Command11->setEnabled(Check1->Value() != vbChecked);
        TreeView1->hide();
    });
    connect(Command12, &QPushButton::clicked, this, [this] { Command12_Click(); });
    connect(Command13, &QPushButton::clicked, this, [this] { Unload(); });
    connect(TabStrip1, &TabStrip::Click, this, [this] {
        // Tabs count from 1, so 1 is cash and 2 is bank. The return panel is raised last, since
        // raising a page would otherwise cover it.
        const bool cash = TabStrip1->SelectedIndex() <= 1;
        Picture2->setVisible(cash);
        Picture3->setVisible(!cash);
        (cash ? Picture2 : Picture3)->raise();
        Picture1->raise();
    });
    // Each lambda captures t by value and so keeps its own tab after the loop has ended; a
    // reference would dangle.
    for (Tab t : {CashTab, BankTab}) {
        const bool cash = t == CashTab;
        connect(grid(t), &FlexGrid::Click, this, [this, t] { gridClick(t); });
        kit::onRowMove(grid(t), this, [this, t](int, int) { returnRowMoved(t); });
        connect(cash ? Command2 : Command6, &QPushButton::clicked, this, [this, t] { confirmPayment(t); });
        connect(listFileButton_[t], &QPushButton::clicked, this, [this, t] { writeBankList(t); });
        connect(returnButton_[t], &QPushButton::clicked, this, [this, t] { openReturnPanel(t); });
        connect(cash ? Command7 : Command8, &QPushButton::clicked, this, [this, t] { printVouchers(t); });
        connect(cash ? Command20 : Command22, &QPushButton::clicked, this, [this, t] { exportList(t); });
        connect(cash ? Command9 : Command10, &QPushButton::clicked, this, [this, t] { openSheetsBrowser(t); });
        connect(page_[t], &PictureBox::Resize, this, [this, t] { layoutTab(t); });
    }
    connect(Command18, &QPushButton::clicked, this, [this] { Command18_Click(); });
    connect(Command19, &QPushButton::clicked, this, [this] { Picture1->hide(); });
}

void frm报销支付确认::Form_Load() {
    kit::Hourglass hourglass;
    masterdata::FillDepartmentTree(TreeView1, masterdata::DepartmentOrder::DisplayPosition);
    // Nodes are numbered from 1, and an empty tree has no first node to open.
    if (TreeView1->Nodes().Count() > 0)
        TreeView1->Nodes().Item(1)->setExpanded(true);
    const QDate today = QDate::currentDate();
    for (DTPicker *d : {DTPicker1, DTPicker3, DTPicker4})
        d->setValue(today);
    for (Tab t : {CashTab, BankTab}) {
        FlexGrid *g = grid(t);
        // Hides the last three columns, 12 to 14 in the cash grid and 13 to 15 in the bank grid.
        // They keep their texts and can still be read.
        for (int c = g->Cols() - 3; c < g->Cols(); ++c)
            g->setColWidth(c, 0);
        for (int c = 0; c < g->Cols() - 3; ++c)
            g->setFixedAlignment(c, flexAlignCenterCenter);
        // One blank row below the headings until the first load. It has no entry in rows_, so a
        // grid row must be checked against the size of rows_ before it is used as an index.
        g->setRows(2);
    }
}

// Maximised without a control box: the window closes through 退出 only.
void frm报销支付确认::Form_Activate() {
    funds::frameAsMaximizedChild(this);
    core::showLogonInStatusBar(StatusBar1);
}

void frm报销支付确认::Form_Resize() {
    const int w = width(), h = height() - StatusBar1->height();
    TabStrip1->setGeometry(tw(60), tw(540), std::max(0, w - tw(120)), std::max(0, h - tw(550)));
    // The strip reports its client area in twips and relative to itself, while the pages are
    // children of the form. Hence the conversion to pixels and the shift by the strip's position.
    // The contents of a page are placed by layoutTab, through the page's Resize signal.
    const QRect client(TabStrip1->x() + tw(TabStrip1->ClientLeft()), TabStrip1->y() + tw(TabStrip1->ClientTop()),
                       tw(TabStrip1->ClientWidth()), tw(TabStrip1->ClientHeight()));
    Picture2->setGeometry(client);
    Picture3->setGeometry(client);
    Picture1->move(TabStrip1->x() + (TabStrip1->width() - Picture1->width()) / 2,
                   TabStrip1->y() + (TabStrip1->height() - Picture1->height()) / 2);
}

// The frame of buttons along the bottom, the grid above it; 摘要 takes the
// width the other columns leave, never less than 2000 twips.
void frm报销支付确认::layoutTab(Tab t) {
    PictureBox *page = page_[t];
    const int w = page->width(), h = page->height();
    frame_[t]->setGeometry(0, h - tw(kFrameHeightTw), w, tw(kFrameHeightTw));
    FlexGrid *g = grid(t);
    // The grid starts 330 twips down, below the unpaid sum, and gives up 360 in all, which leaves
    // 30 above the frame. In a page 6000 high the frame starts at 4900 and the grid runs from 330
    // to 4870.
    g->setGeometry(tw(30), tw(330), std::max(0, w - tw(60)), std::max(0, h - tw(kFrameHeightTw) - tw(360)));
    fitSummaryColumn(t);
}

void frm报销支付确认::fitSummaryColumn(Tab t) {
    FlexGrid *g = grid(t);
    int others = 0;
    for (int c = 0; c < g->Cols() - 3; ++c) {
        if (c != colSummary)
            others += g->ColWidth(c);
    }
    // With a grid 14000 wide and 9000 taken by the other visible columns, 摘要 gets 14000 - 9000 -
    // 360 = 4640. With 12000 taken, 1640 would be left and the minimum applies.
    g->setColWidth(colSummary, std::max(2000, toTwips(g->width()) - others - 360));
}

// ---- lists

void frm报销支付确认::现金() { loadList(CashTab); }
void frm报销支付确认::转账() { loadList(BankTab); }

void frm报销支付确认::Command12_Click() {
    // loadList makes the same test, but it runs once for each tab; testing here first gives one
    // message instead of two.
    if (Check1->Value() != vbChecked && departmentCode_.isEmpty()) {
        dlg::MsgBox(QStringLiteral("请选择部门"), dlg::vbExclamation);
        return;
    }
    现金();
    转账();
    for (QLineEdit *box : totalBox_)
        box->setText(QStringLiteral("0.00"));
}

void frm报销支付确认::loadList(Tab t) {
    kit::Hourglass hourglass;
    if (Check1->Value() != vbChecked && departmentCode_.isEmpty()) {
        hourglass.restore();
        dlg::MsgBox(QStringLiteral("请选择部门"), dlg::vbExclamation);
        return;
    }
    PendingFilter f;
    f.method = methodOf(t);
    f.cutOff = DTPicker4->Value();
    // With 全部部门 ticked the filter's code stays at its default, even if departmentCode_ still holds
    // an earlier choice.
    if (Check1->Value() != vbChecked)
        f.departmentCode = departmentCode_;
    try {
        // The query fills a local vector first: if it throws, rows_ and the grid still hold the
        // former list together. After a successful read both marks of each row are off, so a
        // reload drops the user's ticks.
        std::vector<PendingForm> forms = pendingForms(db::Db::shared(), f);
        rows_[t].clear();
        rows_[t].reserve(forms.size());
        for (PendingForm &p : forms)
            rows_[t].push_back({std::move(p), false, false});
    } catch (const db::DbError &e) {
        hourglass.restore();
        dlg::MsgBox(core::errorDescription(e));
        return;
    }
    paintList(t);
}

// A row's texts are made when the row is first painted or read (an export
// reads every row), from the forms kept.
void frm报销支付确认::paintList(Tab t) {
    // Raised for the whole repaint, because returnRowMoved would take the row changes below for
    // the user's. The scope guard lowers it on every way out, exceptions included.
    ++painting_;
    const auto painted = qScopeGuard([this] { --painting_; });
    FlexGrid *g = grid(t);
    const std::vector<Row> &rows = rows_[t];
    g->setRedraw(false);
    // Going down to the heading row first discards the old rows with their contents. Then 40 forms
    // give 41 grid rows.
    g->setRows(1);
    g->setRows(int(rows.size()) + 1);
    g->fillRowsOnDemand(1, int(rows.size()), [this, t](int first, int last) { fillRows(t, first, last); });
    // Summed from rows_, since the grid rows may have no texts yet.
    Money unpaid;
    for (const Row &r : rows)
        unpaid += r.form.amount;
    if (!rows.empty()) {
        // The last row becomes the current one, and so the one the return panel would name until
        // the user moves.
        g->setRow(int(rows.size()));
        g->setCol(colPrint);
    }
    layoutTab(t);
    g->setRedraw(true);
    // Both tabs show their sums as their grids show amounts.
    unpaidLabel_[t]->setText(kUnpaid + unpaid.toGrouped());
}

void frm报销支付确认::fillRows(Tab t, int first, int last) {
    FlexGrid *g = grid(t);
    const std::vector<Row> &rows = rows_[t];
    // Keeps the range inside rows_, because grid row r is read from rows[r - 1] below.
    last = std::min(last, int(rows.size()));
    // Row numbers past 99, form numbers, dates, large amounts and card
    // numbers are wider than the columns were made: the columns widen to
    // the rows shown.
    std::optional<GridTextWidths> widths;
    // Index 12 is the payee only in the bank grid; in the cash grid it is a hidden column, which
    // must not be widened.
    if (t == BankTab)
        widths.emplace(g, std::initializer_list<int>{colNo, colNumber, colDate, colDecided, colReimburser, colAmount,
                                                     colBank, colAccount, colPayee});
    else
        widths.emplace(g, std::initializer_list<int>{colNo, colNumber, colDate, colDecided, colReimburser, colAmount,
                                                     colBank, colAccount});
    const int cols = g->Cols();
    // Writes a cell and hands its text to the width measure in one step. The hidden columns are
    // written without it, as they have to stay at width 0.
    const auto put = [&](int r, int c, const QString &text) {
        g->setTextMatrix(r, c, text);
        widths->add(c, text);
    };
    for (int r = first; r <= last; ++r) {
        const PendingForm &f = rows[size_t(r - 1)].form;
        put(r, colNo, QString::number(r));
        put(r, colNumber, f.number);
        put(r, colDate, f.date.isValid() ? f.date.toString(QStringLiteral("yyyy-MM-dd")) : QString());
        put(r, colDecided, f.decidedAt.isValid() ? f.decidedAt.toString(QStringLiteral("yyyy-MM-dd")) : QString());
        put(r, colDept, f.departmentName);
        put(r, colReimburser, f.reimburser);
        put(r, colSummary, f.summary);
        put(r, colAmount, f.amount.toGrouped());
        put(r, colBank, f.bank);
        put(r, colAccount, f.account);
        if (t == BankTab)
            put(r, colPayee, f.payee);
        g->setTextMatrix(r, cols - 3, f.source);
        g->setTextMatrix(r, cols - 2, f.kind);
        g->setTextMatrix(r, cols - 1, QString::number(f.id));
        paintMarks(t, r);
        // Tints rows 1, 3, 5 and so on, from 凭证编号 to the last visible column: 3 to 11 for cash, 3
        // to 12 for bank.
        if (r % 2 == 1)
            kit::paintRange(g, r, colNumber, r, cols - 4, kTint, g->ForeColor());
    }
    // 摘要 lives on what the other columns leave, so it is fitted again once one of them has grown.
    if (widths->widen())
        fitSummaryColumn(t);
}

void frm报销支付确认::paintMarks(Tab t, int row) {
    // The row must lie between 1 and the size of rows_; callers check this, the method does not.
    const Row &r = rows_[t][row - 1];
    setPicture(grid(t), row, colSelect, markPicture(true, r.selected));
    setPicture(grid(t), row, colPrint, markPicture(false, r.print));
}

Money frm报销支付确认::selectedTotal(Tab t) const {
    Money sum;
    // Adds up the flags afresh at each call, so the sum also covers rows that were never painted
    // and cannot drift as ticks come and go.
    for (const Row &r : rows_[t]) {
        if (r.selected)
            sum += r.form.amount;
    }
    return sum;
}

// Two decimals always, without grouping: the payment takes the box's text.
void frm报销支付确认::showSelectedTotal(Tab t) { totalBox_[t]->setText(selectedTotal(t).toPlain()); }

std::vector<qint64> frm报销支付确认::markedForms(Tab t) const {
    std::vector<qint64> out;
    for (const Row &r : rows_[t]) {
        if (r.print)
            out.push_back(r.form.id);
    }
    return out;
}

void frm报销支付确认::chooseDepartment(Node *node) {
    // Without a node the earlier choice stands.
    if (!node)
        return;
    Text10->setText(node->Text());
    // The name in the box is for show; loads filter by this code. Both are set together so that
    // they name the same department.
    departmentCode_ = masterdata::departmentCodeFromKey(node->Key());
}

// A click ticks or unticks 选择, marks or unmarks 打印, and makes the row the
// current one (the row 出纳退单 acts on).
void frm报销支付确认::gridClick(Tab t) {
    FlexGrid *g = grid(t);
    if (g->Rows() <= 1)
        return;
    returnButton_[t]->setEnabled(true);
    // Row and column are copied now because the selection set at the end moves the grid's current
    // column.
    const int row = g->Row();
    const int col = g->Col();
    const bool listed = row >= 1 && row <= int(rows_[t].size());
    if (col == colSelect) {
        // The range test comes first and guards the index. A listed row whose number is empty
        // cannot be ticked, and so never reaches confirmPayment.
        if (!listed || rows_[t][row - 1].form.number.isEmpty()) {
            dlg::MsgBox(kNotNumbered);
            return;
        }
        rows_[t][row - 1].selected = !rows_[t][row - 1].selected;
        showSelectedTotal(t);
    } else if (col == colPrint && listed) {
        rows_[t][row - 1].print = !rows_[t][row - 1].print;
    }
    if (listed)
        paintMarks(t, row);
    // Spreads the selection from 打印 to the last visible column, so the row looks chosen as a whole
    // whichever cell was clicked.
    g->setRow(row);
    g->setCol(colPrint);
    g->setColSel(g->Cols() - 4);
}

// The return panel follows the current row while it holds no reason; a
// reason typed for one form is never sent with another: the user lets it go
// first, or the panel stays on its form.
void frm报销支付确认::returnRowMoved(Tab t) {
    // Skips row changes made by a repaint, those made while the panel is closed, and those in the
    // tab the panel was not opened from.
    if (painting_ > 0 || !Picture1->isVisible() || returnTab_ != t)
        return;
    if (!Text4->toPlainText().trimmed().isEmpty()) {
        const QString what = returnForm_ ? QStringLiteral("退回报销单") + returnForm_->number : QStringLiteral("退单原因");
        if (!kit::mayDiscardInput(what))
            return;
        Text4->clear();
    }
    showReturnTarget();
}

// ---- payment

void frm报销支付确认::confirmPayment(Tab t) {
    Confirmation c;
    c.method = methodOf(t);
    c.paymentDay = payDay_[t]->Value();
    // The payment works on the handles read with the list, not on row numbers; a ticked row
    // without a handle is passed over.
    for (const Row &r : rows_[t]) {
        if (r.selected && r.form.handle)
            c.forms.push_back(*r.form.handle);
    }
    ConfirmationResult done;
    {
        kit::Hourglass hourglass;
        try {
            // The namespace has to be written out: inside the class the plain name finds the
            // member function and hides this one.
            done = reimbursement::confirmPayment(db::Db::shared(), core::actingUser(), c);
        } catch (const db::DbError &e) {
            hourglass.restore();
            dlg::MsgBox(core::errorDescription(e));
            return;
        }
    }
    // A refusal leaves the list and its ticks alone, so the user can correct the cause and try
    // again. A result neither refused nor done means the forms changed meanwhile, and the list is
    // read again.
    if (done.result.kind == db::WriteResult::Kind::Refused) {
        dlg::MsgBox(done.result.reason, dlg::vbExclamation);
        return;
    }
    if (!done.result.isDone()) {
        dlg::MsgBox(QStringLiteral("所选报销单已在其他工作站支付或退回，没有写入支付确认单。"), dlg::vbExclamation);
        loadList(t);
        // Computed from rows_, so the box agrees with the ticks whether the reload replaced the
        // rows or failed and kept them.
        showSelectedTotal(t);
        return;
    }
    // One number is remembered for each tab. A later payment replaces it and 刷新 keeps it, so the
    // list file button writes the latest sheet confirmed in this tab.
    lastSheet_[t] = done.sheetNumber;
    listFileButton_[t]->setEnabled(true);
    loadList(t);
    totalBox_[t]->setText(QStringLiteral("0.00"));
    // A payment may succeed for part of the ticked forms; those left out are named one to a line.
    if (!done.leftOut.isEmpty())
        dlg::MsgBox(QStringLiteral("以下报销单已在其他工作站支付或退回，未列入支付确认单%1：\n%2")
                        .arg(done.sheetNumber, done.leftOut.join(QLatin1Char('\n'))),
                    dlg::vbInformation);
}

void frm报销支付确认::writeBankList(Tab t) {
    if (!lastSheet_[t].isEmpty())
        writeAndOpenBankList(lastSheet_[t]);
}

// ---- cashier return

void frm报销支付确认::openReturnPanel(Tab t) {
    // The second test covers the time before the first load, when the grid has its blank row but
    // rows_ is empty.
    if (grid(t)->Rows() <= 1 || rows_[t].empty())
        return;
    // Must be set before showReturnTarget, which reads the current row of this tab's grid.
    returnTab_ = t;
    showReturnTarget();
    Text4->clear();
    Picture1->show();
    Picture1->raise();
    Text4->setFocus();
}

// The panel holds the form of the current row by its key and number: a
// 刷新 that drops the row from the list leaves the panel on that form.
void frm报销支付确认::showReturnTarget() {
    const int row = grid(returnTab_)->Row();
    const std::vector<Row> &rows = rows_[returnTab_];
    const bool listed = row >= 1 && row <= int(rows.size());
    returnForm_.reset();
    // A copy, not a pointer into rows_: a reload replaces the rows while the panel may still be
    // open.
    if (listed)
        returnForm_ = rows[row - 1].form;
    Label4->setText(listed ? QStringLiteral("退回报销单：") + returnForm_->number : QString());
}

// Returns the panel's form, whether or not a 刷新 kept it in the list; a
// form paid or returned meanwhile (elsewhere, or by this window) is refused
// in the statement, told, and the panel closes on the list read again.
void frm报销支付确认::Command18_Click() {
    if (Text4->toPlainText().trimmed().isEmpty()) {
        dlg::MsgBox(kReasonRequiredMessage);
        return;
    }
    if (!returnForm_ || !returnForm_->handle) {
        dlg::MsgBox(QStringLiteral("请在列表中选择要退回的报销单"), dlg::vbExclamation);
        return;
    }
    const Tab t = returnTab_;
    db::WriteResult r;
    {
        kit::Hourglass hourglass;
        try {
            // Trimming serves only the emptiness test above; the reason is passed on as typed.
            r = returnToSubmitter(db::Db::shared(), core::actingUser(), {*returnForm_->handle, Text4->toPlainText()});
        } catch (const db::DbError &e) {
            hourglass.restore();
            dlg::MsgBox(core::errorDescription(e));
            return;
        }
    }
    // The panel stays open with its text, so the reason need not be typed again after a refusal.
    if (r.kind == db::WriteResult::Kind::Refused) {
        dlg::MsgBox(r.reason, dlg::vbExclamation);
        return;
    }
    // Closed before the list is repainted, so that returnRowMoved ignores the row changes that
    // follow.
    Picture1->hide();
    if (!r.isDone()) {
        dlg::MsgBox(QStringLiteral("报销单“%1”已被支付或退回（或已不存在），不能退单。").arg(returnForm_->number),
                    dlg::vbInformation);
        loadList(t);
        showSelectedTotal(t);
        return;
    }
    // The returned form leaves the list, wherever a 刷新 has put its row.
    auto &rows = rows_[t];
    const qint64 returned = returnForm_->id;
    // Looked up by id, as the row may have moved since the panel was opened. Erasing this one
    // entry, without a new read, lets the other rows keep their marks. If row 3 of 5 goes, the old
    // row 4 is painted as row 3.
    const auto it = std::find_if(rows.begin(), rows.end(), [returned](const Row &row) { return row.form.id == returned; });
    if (it != rows.end()) {
        rows.erase(it);
        paintList(t);
        showSelectedTotal(t);
    }
}

// ---- vouchers, export, browser

void frm报销支付确认::printVouchers(Tab t) {
    // Only online-bank forms are numbered here; cash goes straight to the voucher window.
    if (t == BankTab) {
        try {
            const db::Db db = db::Db::shared();
            const std::vector<qint64> unnumbered = formsWithoutVoucherNumber(db, markedForms(t));
            if (!unnumbered.empty()) {
                if (dlg::MsgBox(QStringLiteral("打印凭证之前必须先获得凭证编号\n是否要生成凭证编号？\n\n*如果选择否，则退出打印*"),
                                dlg::vbYesNo | dlg::vbExclamation) != dlg::vbYes)
                    return;
                // Numbering takes handles, so the ids without a number are matched back to the
                // rows they came from, in list order.
                std::vector<db::ListHandle<reimbursement::FormRecord>> forms;
                for (const Row &r : rows_[t])
                    if (r.form.handle && std::find(unnumbered.begin(), unnumbered.end(), r.form.id) != unnumbered.end())
                        forms.push_back(*r.form.handle);
                const VoucherNumbering n = numberVouchers(db, core::actingUser(), forms);
                // Without numbers the voucher window is not opened; the marks stay, so the user
                // can simply try again.
                if (!n.result.isDone()) {
                    dlg::MsgBox(n.result.reason.isEmpty() ? QStringLiteral("凭证编号未能生成，请重试。") : n.result.reason,
                                dlg::vbExclamation);
                    return;
                }
                // Carries the new numbers into the rows held here, matched by form id, which
                // spares a reload that would drop the marks.
                for (Row &r : rows_[t]) {
                    if (const auto it = n.given.find(r.form.id); it != n.given.end())
                        r.form.voucherNumber = it->second;
                }
            }
        } catch (const db::DbError &e) {
            dlg::MsgBox(core::errorDescription(e));
            return;
        }
    }
    // The voucher window calls back for the marked ids instead of getting a fixed list. For the
    // bank tab it is modeless and may outlive this window; the QPointer is then null and the
    // callback gives an empty list.
    QPointer<frm报销支付确认> self(this);
    frm财务凭证打印::showMarked([self, t] { return self ? self->markedForms(t) : std::vector<qint64>{}; },
                               t == CashTab ? vbModal : vbModeless);
}

void frm报销支付确认::exportList(Tab t) {
    const QString name = t == CashTab ? QStringLiteral("现金支付明细列表") : QStringLiteral("网上银行支付明细列表");
    frmToExcel *dialog = form<frmToExcel>();
    QPointer<frm报销支付确认> self(this);
    // The grid is read when the dialog calls this, not now. The dialog is modeless, so the
    // callback also has to cope with this window being gone and then gives empty content.
    dialog->Config(
        [self, t] {
            return self ? core::snapshotOf(*self->grid(t)) : print::GridContent();
        },
        name, name);
    dialog->Show(vbModeless);
}

void frm报销支付确认::openSheetsBrowser(Tab t) {
    // Only the payment method is passed, not the number in lastSheet_.
    frm报销支付确认单::openFor(t == CashTab ? QStringLiteral("现金") : QStringLiteral("转账"));
}
