/*
 * Lists paid reimbursement forms on two tabs, cash and online bank, and prints or exports either
 * grid. Most helpers take a tab number, 0 for cash and 1 for bank, which picks the controls and
 * the entry of listed_. A refresh button checks the selections, list reads the rows into listed_
 * and paint rebuilds the grid from them. Printing and export take a snapshot of the painted grid
 * and do not query again. Layout follows the Resize signals of the panels, which Form_Resize
 * places.
 */
#include "reimbursement/PaidFormsWindow.h"

#include "core/ErrorMessages.h"
#include "core/ExportWindow.h"
#include "core/FormKit.h"
#include "core/GridSnapshot.h"
#include "core/PrintGrid.h"
#include "core/UserStatusBar.h"
#include "core/WindowHelpers.h"
#include "funds/PictureButtons.h"
#include "masterdata/DepartmentTree.h"
#include "platform/db/DbError.h"
#include "platform/print/PrinterSurface.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

using reimbursement::PaidFormRow;
using reimbursement::PaidMethod;

namespace {

// The layout measures are in twips and are converted to pixels only when controls are placed.
constexpr int kTreeWidthTw = 3000;
constexpr int kListHeightTw = 2400;
constexpr int kBarHeightTw = 480;
constexpr int kScaleTwips = 1;

// Bars separate the columns and the sign before a heading gives its alignment. The closing bar
// makes a tenth, untitled column, which the constructor hides. The column order must stay in step
// with cells and with the column numbers used in paint.
const char *const kCashFormat =
    "序 |<凭证编号         |<摘要              |>金额            |<报销人    |<报销日期       |<财务支付日期|"
    "<开户银行                         |<卡号                            |";
const char *const kBankFormat =
    "<序 |<凭证编号         |<摘要      |>金额             |<对方单位名称                                            "
    "|<制单人     |<合同编号          |<财务支付日期     ";

QString title(int tab) { return tab == 0 ? QStringLiteral("现金报销清单") : QStringLiteral("银行报销清单"); }

void tellUser(const QString &text) { dlg::MsgBox(text, dlg::vbInformation, core::programName()); }

// The cells of one listed form, as the tab's grid shows them.
QStringList cells(int tab, int n, const PaidFormRow &r) {
    // One entry for each column of the tab's format: ten for cash, the last one blank for the
    // hidden column, and eight for bank. The 凭证编号 column takes the form's number on the cash tab
    // and its voucher number on the bank tab.
    if (tab == 0)
        return {QString::number(n), r.number, r.summary, r.amount.toGrouped(), r.reimburserName,
                dates::show(r.formDate), dates::show(r.paidAt.date()), r.cardBank, r.cardNumber, QString()};
    return {QString::number(n), r.voucherNumber, r.summary, r.amount.toGrouped(), r.payee, r.reimburserName,
            r.contractNumber, dates::showRegional(r.paidAt)};
}

FlexGrid *makeGrid(QWidget *parent, const char *format) {
    auto *g = new FlexGrid(parent);
    g->setFormatString(QString::fromUtf8(format));
    // One heading row and one blank row, the same shape that paint gives an empty list.
    g->setRows(2);
    g->setFixedRows(1);
    g->setFixedCols(1);
    // Centres the headings only; the cells below keep the alignment of the format string.
    for (int c = 0; c < g->Cols(); ++c)
        g->setFixedAlignment(c, flexAlignCenterCenter);
    return g;
}

// The date range bar of a panel: label, two pickers and four buttons.
struct Bar {
    PictureBox *box;
    QLabel *label;
    DTPicker *from, *to;
    QPushButton *refresh, *print, *exportButton, *close;
};

Bar makeBar(QWidget *panel) {
    Bar b;
    b.box = new PictureBox(panel);
    b.box->setBorderStyle(0);
    b.label = kit::label(b.box, QStringLiteral("日期范围"), 120, 120);
    b.from = new DTPicker(b.box);
    placeTw(b.from, 1000, 75, 1500, 315);
    b.to = new DTPicker(b.box);
    placeTw(b.to, 2580, 75, 1500, 315);
    b.refresh = kit::button(b.box, QStringLiteral("刷新"), 4300, 60, 1000, 345);
    b.print = kit::button(b.box, QStringLiteral("打印"), 5380, 60, 1000, 345);
    b.exportButton = kit::button(b.box, QStringLiteral("导出EXCEL"), 6460, 60, 1200, 345);
    b.close = kit::button(b.box, QStringLiteral("退出"), 7740, 60, 1000, 345);
    return b;
}

// The summary column takes what the other shown columns leave, less 360
// twips, but at least 2000.
void fitSummaryColumn(FlexGrid *g) {
    // With a grid 12000 twips wide and the other columns taking 7500, the summary gets 12000 -
    // 7500 - 360 = 4140. At a width of 9000 the result would be 1140, so it gets 2000 instead.
    int others = 0;
    for (int c = 0; c < g->Cols(); ++c)
        if (c != 2)
            others += g->ColWidth(c);
    g->setColWidth(2, std::max(2000, toTwips(g->width()) - others - 360));
}

}  // namespace

frm报销清单::frm报销清单() {
    setCaption(QStringLiteral("报销清单"));
    resize(tw(15000), tw(9000));

    TabStrip1 = new TabStrip(this);
    TabStrip1->AddTab(QStringLiteral("现金报销"));
    TabStrip1->AddTab(QStringLiteral("非现金报销"));
    placeTw(TabStrip1, 60, 60, 14880, 8400);

    Picture1 = new PictureBox(this);
    Picture1->setBorderStyle(0);
    TreeView1 = new TreeView(Picture1);
    List1 = new ListBox(Picture1);
    MSFlexGrid1 = makeGrid(Picture1, kCashFormat);
    MSFlexGrid1->setColWidth(9, 0);
    const Bar cash = makeBar(Picture1);
    Picture3 = cash.box;
    Label1 = cash.label;
    DTPicker1 = cash.from;
    DTPicker2 = cash.to;
    Command1 = cash.refresh;
    Command2 = cash.print;
    Command7 = cash.exportButton;
    Command5 = cash.close;

    Picture2 = new PictureBox(this);
    Picture2->setBorderStyle(0);
    // Starts hidden because the cash tab is shown first; TabStrip1_Click swaps the two panels.
    Picture2->hide();
    TreeView2 = new TreeView(Picture2);
    MSFlexGrid2 = makeGrid(Picture2, kBankFormat);
    const Bar bank = makeBar(Picture2);
    Picture4 = bank.box;
    Label2 = bank.label;
    DTPicker3 = bank.from;
    DTPicker4 = bank.to;
    Command4 = bank.refresh;
    Command3 = bank.print;
    Command8 = bank.exportButton;
    Command6 = bank.close;

    // The bar keeps its design texts: this window writes nothing into it.
    StatusBar1 = core::addUserStatusBar(this);
    StatusBar1->Panels(2)->setText(QStringLiteral("部门"));
    StatusBar1->Panels(4)->setText(QStringLiteral("岗位"));

    // Connected once all the controls exist, since the handlers use them without checking the
    // pointers.
    connect(TabStrip1, &TabStrip::Click, this, [this] { TabStrip1_Click(); });
    connect(TreeView1, &TreeView::NodeClick, this, [this](Node *n) { TreeView1_NodeClick(n); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Unload(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Unload(); });
    connect(Picture1, &PictureBox::Resize, this, [this] { layoutPanel(0); });
    connect(Picture2, &PictureBox::Resize, this, [this] { layoutPanel(1); });
    // Keeps the exit button 345 twips from the right edge of the bar, overriding the fixed
    // position given in makeBar. The other buttons stay where they are.
    connect(Picture3, &PictureBox::Resize, this, [this] { Command5->move(Picture3->width() - tw(345) - Command5->width(), Command5->y()); });
    connect(Picture4, &PictureBox::Resize, this, [this] { Command6->move(Picture4->width() - tw(345) - Command6->width(), Command6->y()); });
}

void frm报销清单::Form_Load() {
    const QDate today = QDate::currentDate();
    for (DTPicker *p : {DTPicker1, DTPicker2, DTPicker3, DTPicker4})
        p->setValue(today);
    LoadDepartmentTree();
    Form_Resize();
}

void frm报销清单::Form_Activate() { funds::frameAsMaximizedChild(this); }

// Both trees hold the current departments in display order; a department
// whose parent is not in the tree is left out with everything under it.
void frm报销清单::LoadDepartmentTree() {
    try {
        masterdata::FillDepartmentTree(TreeView1, masterdata::DepartmentOrder::DisplayPosition);
        masterdata::FillDepartmentTree(TreeView2, masterdata::DepartmentOrder::DisplayPosition);
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
        return;
    }
    // Reached only when both trees were filled. Node items count from 1, so this opens the first
    // node; clearing the selection means the user must pick a department before a refresh goes
    // through.
    for (TreeView *t : {TreeView1, TreeView2}) {
        if (t->Nodes().Count() > 0)
            t->Nodes().Item(1)->setExpanded(true);
        t->setSelectedItem(nullptr);
    }
}

void frm报销清单::TreeView1_NodeClick(Node *node) {
    List1->hide();
    List1->Clear();
    // Emptied together with List1, because a list position is used as an index into this vector.
    // If the read fails, both stay empty.
    reimbursers_.clear();
    try {
        reimbursers_ = masterdata::获取岗位信息(db::Db::shared(), masterdata::departmentCodeFromKey(node->Key()));
    } catch (const db::DbError &e) {
        List1->show();
        core::showNumberedError(e);
        return;
    }
    // Items are added in the order of reimbursers_, which keeps the list position equal to the
    // vector index that list uses.
    for (const masterdata::PostListItem &p : reimbursers_)
        List1->AddItem(p.holderId + QLatin1Char(' ') + p.holderName);
    List1->show();
}

void frm报销清单::Command1_Click() {
    // Both checks guard list, which uses the selected node and the list position without testing
    // them.
    if (!TreeView1->SelectedItem()) {
        tellUser(QStringLiteral("请选择部门！"));
        return;
    }
    if (List1->ListIndex() < 0) {
        tellUser(QStringLiteral("请选择报销人！"));
        return;
    }
    list(0);
}

void frm报销清单::Command4_Click() {
    // The bank list is by department alone, so no reimburser is asked for.
    if (!TreeView2->SelectedItem()) {
        tellUser(QStringLiteral("请选择部门！"));
        return;
    }
    list(1);
}

// Expects the calling button handler to have checked the selections. Fills listed_ for the tab and
// repaints its grid, whether or not the read succeeds.
void frm报销清单::list(int tab) {
    reimbursement::PaidFormsFilter f;
    f.method = tab == 0 ? PaidMethod::Cash : PaidMethod::OnlineBank;
    f.department = masterdata::departmentCodeFromKey((tab == 0 ? TreeView1 : TreeView2)->SelectedItem()->Key());
    if (tab == 0)
        f.reimburser = reimbursers_[size_t(List1->ListIndex())].holderId;
    f.first = (tab == 0 ? DTPicker1 : DTPicker3)->Value();
    f.last = (tab == 0 ? DTPicker2 : DTPicker4)->Value();
    kit::Hourglass busy;
    Listed &l = listed_[tab];
    // Cleared before the read, so a failure leaves no rows and invalid days rather than the
    // previous result under new criteria.
    l = Listed{};
    try {
        l.rows = reimbursement::readPaidForms(db::Db::shared(), f);
        // The days are stored only after a successful read, also when it found no forms; the print
        // subtitle then names them even if the pickers are moved later.
        l.first = f.first;
        l.last = f.last;
    } catch (const db::DbError &e) {
        // The emptied grid is painted and the hourglass taken down before the message, which waits
        // for the user.
        paint(tab);
        busy.restore();
        tellUser(core::errorDescription(e));
        return;
    }
    paint(tab);
}

// The listed forms, then the total row when there is one.
void frm报销清单::paint(int tab) {
    FlexGrid *g = grid(tab);
    const auto &rows = listed_[tab].rows;
    g->setRedraw(false);
    // Cutting back to the heading row first drops the old contents, including the former total
    // row.
    g->setRows(1);
    // Three forms give five rows: the heading, the three forms and the total. An empty list gives
    // two, the heading and a blank row without a total.
    g->setRows(rows.empty() ? 2 : int(rows.size()) + 2);
    Money total;
    for (int i = 0; i < int(rows.size()); ++i) {
        const QStringList c = cells(tab, i + 1, rows[size_t(i)]);
        for (int col = 0; col < c.size(); ++col)
            g->setTextMatrix(i + 1, col, c[col]);
        total += rows[size_t(i)].amount;
    }
    if (!rows.empty()) {
        const int last = g->Rows() - 1;
        g->setTextMatrix(last, 2, QStringLiteral("总计"));
        // The alignment applies to the current cell, so the total's label cell is made current
        // first; afterwards the current cell goes back to the first form.
        g->setRow(last);
        g->setCol(2);
        g->setCellAlignment(flexAlignRightCenter);
        g->setTextMatrix(last, 3, total.toGrouped());
        g->setRow(1);
        g->setCol(1);
    }
    // The row numbers, codes, names, dates and card numbers show whole; the
    // summary then takes what is left.
    if (tab == 0)
        WidenGridColumnsToText(g, {0, 1, 3, 4, 5, 6, 7, 8});
    else
        WidenGridColumnsToText(g, {0, 1, 3, 4, 5, 6, 7});
    // Must follow the widening, because it works from the final widths of the other columns.
    fitSummaryColumn(g);
    g->setRedraw(true);
}

void frm报销清单::Command2_Click() { printList(0); }
void frm报销清单::Command3_Click() { printList(1); }

// The subtitle names the days the list was made with (the pickers' days
// while nothing was listed).
void frm报销清单::printList(int tab) {
    const Listed &l = listed_[tab];
    const QDate first = l.first.isValid() ? l.first : (tab == 0 ? DTPicker1 : DTPicker3)->Value();
    const QDate last = l.last.isValid() ? l.last : (tab == 0 ? DTPicker2 : DTPicker4)->Value();
    const QString subtitle =
        QStringLiteral("日期范围：") + dates::showRegionalDate(first) + QLatin1Char('-') + dates::showRegionalDate(last);
    // Taken from the grid as painted, so the total row is printed too, and changes to the pickers
    // or the tree since the last refresh have no effect.
    const print::GridContent content = core::snapshotOf(*grid(tab));
    if (Printer) {
        core::PrintGrid(*Printer, content, kScaleTwips, title(tab), subtitle, true, 0);
        return;
    }
    // Used only when no surface was set in Printer; it lives until this function returns.
    print::PrinterSurface printer;
    core::PrintGrid(printer, content, kScaleTwips, title(tab), subtitle, true, 0);
}

void frm报销清单::Command7_Click() { exportList(0); }
void frm报销清单::Command8_Click() { exportList(1); }

void frm报销清单::exportList(int tab) {
    try {
        frmToExcel *dialog = form<frmToExcel>();
        // The title fills both text boxes and is also passed to Config with the grid's snapshot,
        // all before the modal Show.
        dialog->Text1[1]->setText(title(tab));
        dialog->Text1[2]->setText(title(tab));
        dialog->Config(core::snapshotOf(*grid(tab)), title(tab), title(tab));
        dialog->Show(vbModal);
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
    }
}

void frm报销清单::TabStrip1_Click() {
    // The strip counts its tabs from 1, unlike the tab numbers 0 and 1 used by the other methods.
    const bool cash = TabStrip1->SelectedIndex() == 1;
    PictureBox *shown = cash ? Picture1 : Picture2;
    (cash ? Picture2 : Picture1)->hide();
    shown->show();
    shown->raise();
}

// Works in twips from the window's width and the top of the status bar, with each size kept from
// going below zero. With the status bar at 8500, the strip is 8500 - 30 - 60 = 8410 high and ends
// 30 above it.
void frm报销清单::Form_Resize() {
    const int inner = toTwips(width());
    const int bottom = toTwips(StatusBar1->y());
    TabStrip1->setGeometry(tw(60), tw(60), std::max(0, tw(inner - 60 - 60)), std::max(0, tw(bottom - 30 - 60)));
    // The strip's client origin is relative to the strip, which itself sits at 60, so 60 is added
    // to get window coordinates for the panels.
    const int left = 60 + TabStrip1->ClientLeft();
    const int top = 60 + TabStrip1->ClientTop();
    const int w = std::max(0, TabStrip1->ClientWidth());
    const int h = std::max(0, bottom - 75 - top);
    // Both panels get the same rectangle, the hidden one too, so switching tabs needs no new
    // layout. Their Resize signals then run layoutPanel.
    placeTw(Picture1, left, top, w, h);
    placeTw(Picture2, left, top, w, h);
    Picture1->raise();
    Picture2->raise();
    (TabStrip1->SelectedIndex() == 2 ? Picture2 : Picture1)->raise();
}

// Tree (over the reimburser list on the cash panel) on the left, the list
// on the right above the button bar.
void frm报销清单::layoutPanel(int tab) {
    PictureBox *panel = tab == 0 ? Picture1 : Picture2;
    PictureBox *bar = tab == 0 ? Picture3 : Picture4;
    TreeView *tree = tab == 0 ? TreeView1 : TreeView2;
    const int w = panel->ScaleWidth();
    const int h = panel->ScaleHeight();
    // In a cash panel 8000 twips high, the reimburser list starts at 5600 and the tree above it is
    // 8000 - 2400 - 45 = 5555 high. The bank panel has no such list, so its tree takes the full
    // height.
    if (tab == 0) {
        placeTw(List1, 0, std::max(0, h - kListHeightTw), kTreeWidthTw, kListHeightTw);
        placeTw(tree, 0, 0, kTreeWidthTw, std::max(0, h - kListHeightTw - 45));
    } else {
        placeTw(tree, 0, 0, kTreeWidthTw, h);
    }
    const int gridLeft = kTreeWidthTw + 45;
    placeTw(bar, gridLeft, std::max(0, h - kBarHeightTw), std::max(0, w - gridLeft), kBarHeightTw);
    placeTw(grid(tab), gridLeft, 0, std::max(0, w - gridLeft), std::max(0, h - kBarHeightTw));
    // The grid's width has just changed, so the summary column is fitted again; the other columns
    // keep the widths from the last paint.
    fitSummaryColumn(grid(tab));
}
