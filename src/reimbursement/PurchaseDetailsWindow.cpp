/*
 * Lists the purchase lines paid by one reimbursement form and, on request, covers part of the list
 * with the payment plan of one of them. Each activation reloads the list, a click on a row sets
 * highlighted_, and Command2_Click uses that number to find the line whose plan it loads. Below
 * the heading, grid row r shows payments_[r - 1], so grid and vector have to be filled together
 * and in the same order. The form ID must be set before the window is activated, because that is
 * when it is read.
 */
#include "reimbursement/PurchaseDetailsWindow.h"

#include "core/ErrorMessages.h"
#include "core/FormKit.h"

#include <algorithm>

namespace rt = reimbursement;

namespace {

// A missing amount becomes an empty cell, so it can be told from an amount of zero.
QString plain(const std::optional<Money> &m) { return m ? m->toPlain() : QString(); }

constexpr OleColorValue kHighlight = RGB(190, 222, 228);

}  // namespace

Frm物资采购报销详细信息::Frm物资采购报销详细信息() {
    setWindowFlag(Qt::FramelessWindowHint, true);  // no caption, no control box
    setMdiChild(false);
    Label1 = kit::label(this, QStringLiteral("物资采购报销/支付详细信息"), 120, 90);
    kit::styleLabel(Label1, vbWindowText, 15, true);

    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setFormatString(QStringLiteral(
        "^序  |<采购单编号      |<物品                    |<单位  |>单价        |>数量    |>金额          "
        "|>计划金额      |>报支金额      |<报支日期    |<发票编号      |<供应商                |||"));
    MSFlexGrid1->setRows(1);
    placeTw(MSFlexGrid1, 60, 600, 13000, 5000);

    Command2 = kit::button(this, QStringLiteral("查看支付计划"), 0, 0, 1800, 375);
    QFont bold = Command2->font();
    bold.setBold(true);
    Command2->setFont(bold);
    Command2->setEnabled(false);
    Command1 = kit::button(this, QStringLiteral("关闭"), 0, 0, 1200, 375);

    Picture1 = new PictureBox(this);
    Picture1->setBackColor(vbWhite);
    placeTw(Picture1, 60, 600, 10500, 4000);
    Label2[0] = kit::label(Picture1, QStringLiteral("付款计划"), 120, 90);
    kit::styleLabel(Label2[0], vbWindowText, 15, true);
    MSFlexGrid2 = new FlexGrid(Picture1);
    MSFlexGrid2->setFormatString(QStringLiteral(
        "^序  |<计划付款日期  |>计划金额      |<付款日期      |>已付金额      |<报销单编号                  |>余额          "));
    MSFlexGrid2->setRows(1);
    // Neighbouring rows with the same plan date, amount or balance can be drawn as one cell, so a
    // plan entry paid in several parts reads as one entry. The payment columns stay unmerged
    // because each row is a payment of its own.
    MSFlexGrid2->setMergeCells(flexMergeRestrictColumns);
    for (int c : {planDate, planAmount, planBalance})
        MSFlexGrid2->setMergeCol(c, true);
    placeTw(MSFlexGrid2, 120, 600, 10200, 2800);
    Label2[1] = kit::label(Picture1, QString(), 120, 3540, 6000, 300);
    kit::styleLabel(Label2[1], RGB(0, 0, 255), 0, false);
    Command3 = kit::button(Picture1, QStringLiteral("关闭"), 9120, 3480, 1200, 375);
    Picture1->hide();

    QObject::connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    QObject::connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    QObject::connect(Command1, &QPushButton::clicked, this, [this] { Unload(); });
    QObject::connect(Command3, &QPushButton::clicked, this, [this] { Picture1->hide(); });
    resize(tw(13200), tw(6600));
}

void Frm物资采购报销详细信息::Form_Activate() { fillPayments(); }

void Frm物资采购报销详细信息::fillPayments() {
    // Everything is emptied before the query, so form ID 0 or a failed load leaves an empty list
    // instead of the rows of an earlier form. Resetting highlighted_ keeps an old row number from
    // pointing into the new payments.
    MSFlexGrid1->setRows(1);
    payments_.clear();
    highlighted_ = 0;
    if (formId_ == 0)
        return;
    try {
        payments_ = rt::loadPurchasePayments(db::Db::shared(), formId_);
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
        return;
    }
    MSFlexGrid1->setRedraw(false);
    int n = 0;
    for (const rt::PurchasePayment &p : payments_) {
        // The tab-separated texts fill the columns from left to right and must follow the order of
        // the enum, including the empty text that stands in for colFiller before the line ID.
        MSFlexGrid1->AddItem(QStringList{QString::number(++n), p.orderNumber, p.itemCode + QLatin1Char(' ') + p.itemName,
                                         p.unit, plain(p.unitPrice), p.quantity, plain(p.lineAmount),
                                         plain(p.planAmount), plain(p.paid), p.paidOn, p.invoice, p.supplier,
                                         QString(), QString::number(p.lineId)}
                                 .join(QLatin1Char('\t')));
    }
    MSFlexGrid1->setRedraw(true);
}

void Frm物资采购报销详细信息::MSFlexGrid1_Click() {
    const int row = MSFlexGrid1->Row();
    if (payments_.empty() || row < 1)
        return;
    Command2->setEnabled(true);
    MSFlexGrid1->setRedraw(false);
    const int last = MSFlexGrid1->Cols() - 1;
    // The old row is restored before the new one is painted. In the reverse order, a second click
    // on the same row would wipe out its own highlight.
    if (highlighted_ >= 1 && highlighted_ < MSFlexGrid1->Rows())
        kit::paintRange(MSFlexGrid1, highlighted_, 1, highlighted_, last, MSFlexGrid1->BackColor(), vbWindowText);
    kit::paintRange(MSFlexGrid1, row, 1, row, last, kHighlight, vbWindowText);
    highlighted_ = row;
    MSFlexGrid1->setRedraw(true);
}

void Frm物资采购报销详细信息::Command2_Click() {
    // Needed although the button starts disabled: a reload sets highlighted_ back to 0 and leaves
    // the button enabled.
    if (highlighted_ < 1 || highlighted_ > int(payments_.size()))
        return;
    try {
        // Row 1 is the first payment, so highlighted row 3 reads payments_[2]. If the load throws,
        // plan_ and the panel stay as they were.
        plan_ = rt::loadPlanPayments(db::Db::shared(), payments_[size_t(highlighted_ - 1)].lineId);
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
        return;
    }
    MSFlexGrid2->setRedraw(false);
    MSFlexGrid2->setRows(1);
    int n = 0;
    for (const rt::PlanPayment &p : plan_) {
        MSFlexGrid2->AddItem(QStringList{QString::number(++n), p.plannedOn, plain(p.planned), p.paidOn,
                                         plain(p.payment), p.formNumber, plain(p.balance())}
                                 .join(QLatin1Char('\t')));
    }
    MSFlexGrid2->setRedraw(true);
    Label2[1]->setText(QStringLiteral("余额合计：") + rt::planBalanceTotal(plan_).toPlain());
    Picture1->show();
    // The panel overlaps the purchase grid, its sibling, and has to be on top to be seen.
    Picture1->raise();
}

void Frm物资采购报销详细信息::Form_Resize() {
    const int w = ScaleWidthTw(), h = ScaleHeightTw();
    placeTw(MSFlexGrid1, 60, 600, std::max(0, w - 60 - 60), std::max(0, h - 600 - 550));
    int fixed = 0;
    for (int c = 0; c < colFiller; ++c)
        fixed += MSFlexGrid1->ColWidth(c);
    // The filler column takes the width the columns before it leave over: with a grid of 13000
    // twips and 11000 used, it gets 1955. If they already need more than the grid has, it shrinks
    // to 0.
    MSFlexGrid1->setColWidth(colFiller, std::max(0, toTwips(MSFlexGrid1->width()) - fixed - 45));
    MSFlexGrid1->setColWidth(colLineId, 0);
    placeTw(Command1, w - 120 - 1200, h - 420, 1200, 375);
    placeTw(Command2, w - 120 - 1200 - 120 - 1800, h - 420, 1800, 375);
    // A resize closes an open plan. The panel keeps its size and moves so that its lower edge is
    // 450 twips above the window's: at height 6600 a panel of 4000 starts at 2150.
    Picture1->hide();
    placeTw(Picture1, 60, std::max(0, h - 420 - 30 - toTwips(Picture1->height())), toTwips(Picture1->width()),
            toTwips(Picture1->height()));
}
