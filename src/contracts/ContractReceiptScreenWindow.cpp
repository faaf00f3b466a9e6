/*
 * Books one receipt of a contract together with the issue of one bill. Choosing a contract fills
 * the grid with its open plan rows, and ticking rows moves their open amounts into the total;
 * choosing a bill type offers its books, and a book offers its free bills. The lists are backed by
 * vectors whose index is the list index, or the grid row less one, so a list and its vector have
 * to be refilled and cut together. Saving hands the contract and the bill as they were read to
 * saveScreenReceipt, then either reloads after a conflict or drops the used bill and reads the
 * plan again.
 */
#include "contracts/ContractReceiptScreenWindow.h"

#include "contracts/BillControls.h"
#include "core/ErrorMessages.h"
#include "core/FixedFrame.h"
#include "core/FormKit.h"
#include "core/LogonContext.h"
#include "core/UserStatusBar.h"
#include "core/WindowHelpers.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

namespace {

// Positions in the grid's format string, counted from 0. They have to move with that string;
// kColId is its last column, the one without a heading.
constexpr int kColTick = 1;
constexpr int kColOpen = 4;
constexpr int kColId = 6;
const OleColorValue kTickedBack = RGB(187, 204, 250);

const QString kBadTotal = QStringLiteral("合计金额必须是大于0的金额（最多两位小数）");

// The number in the total box; what is no amount counts nothing.
Money totalIn(const QLineEdit *box) { return Money::parseTyped(box->text()).value_or(Money()); }

}  // namespace

frm合同收款::frm合同收款() {
    setCaption(QStringLiteral("合同收款"));
    core::UseFixedDialogFrame(this, 8145, 4980);

    kit::label(this, QStringLiteral("合同编号"), 120, 180);
    Combo1 = new ComboBox(this);
    // The user may type here, so the text can differ from the chosen item; chosenContract compares
    // the two for that reason.
    Combo1->setEditable(true);
    placeTw(Combo1, 900, 120, 3600, 315);
    MSFlexGrid1 = new FlexGrid(this);
    placeTw(MSFlexGrid1, 120, 540, 4380, 3240);
    MSFlexGrid1->setCols(7);
    MSFlexGrid1->setFixedCols(1);
    MSFlexGrid1->setFormatString(QStringLiteral("^序|^选择  |<合同编号|<收款日期|>收款金额|<收款条件|"));
    MSFlexGrid1->setRows(1);

    Frame4 = new QGroupBox(QStringLiteral("收费处理"), this);
    placeTw(Frame4, 4620, 60, 3405, 3720);
    kit::label(Frame4, QStringLiteral("合计金额"), 120, 330);
    Text1[0] = kit::textBox(Frame4, 1000, 270, 2250, 315);
    Text1[0]->setAlignment(Qt::AlignRight);
    Text1[0]->setText(QStringLiteral("0.00"));
    kit::label(Frame4, QStringLiteral("票据类型"), 120, 750);
    Combo3 = new ComboBox(Frame4);
    placeTw(Combo3, 1000, 690, 2250, 315);
    Combo3->AddItem(QStringLiteral("发票"));
    Combo3->AddItem(QStringLiteral("收据"));
    Combo3->setListIndex(-1);
    kit::label(Frame4, QStringLiteral("票据簿"), 120, 1170);
    Combo5 = new ComboBox(Frame4);
    placeTw(Combo5, 1000, 1110, 2250, 315);
    kit::label(Frame4, QStringLiteral("票据"), 120, 1530);
    List1 = new ListBox(Frame4);
    placeTw(List1, 1000, 1530, 2250, 900);
    kit::label(Frame4, QStringLiteral("收款日期"), 120, 2550);
    DTPicker1 = new DTPicker(Frame4);
    placeTw(DTPicker1, 1000, 2490, 2250, 315);
    DTPicker1->setMinDate(contracts::firstBillDate());
    DTPicker1->setMaxDate(contracts::lastBillDate());
    kit::label(Frame4, QStringLiteral("收款方式"), 120, 2970);
    Combo2 = new ComboBox(Frame4);
    placeTw(Combo2, 1000, 2910, 2250, 315);
    Check2 = new CheckBox(Frame4);
    Check2->setText(QStringLiteral("预开"));
    placeTw(Check2, 120, 3330, 800, 300);
    Command7 = kit::button(Frame4, QStringLiteral("合同收款数据保存"), 1000, 3300, 2250, 345);
    for (ComboBox *c : {Combo3, Combo5, Combo2})
        c->setEditable(false);

    kit::label(this, QStringLiteral("付款人"), 120, 3960);
    Text2 = kit::textBox(this, 900, 3900, 3600, 315);
    Text2->setReadOnly(true);
    Command3 = kit::button(this, QStringLiteral("已开票据查询"), 4620, 3870, 1500, 375);
    Command3->setEnabled(false);  // nothing is bound to it yet
    Command4 = kit::button(this, QStringLiteral("关闭"), 6525, 3870, 1500, 375);
    StatusBar1 = core::addUserStatusBar(this);

    connect(Combo1, &ComboBox::Click, this, [this] { Combo1_Click(); });
    connect(Combo3, &ComboBox::Click, this, [this] { Combo3_Click(); });
    connect(Combo5, &ComboBox::Click, this, [this] { Combo5_Click(); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Unload(); });
}

void frm合同收款::Form_Load() {
    CenterInMdi(this);
    core::showLogonInStatusBar(StatusBar1);
    fillContracts();
    DTPicker1->setValue(QDate::currentDate());
    // Width 0 keeps the plan row's id in the grid without showing it.
    MSFlexGrid1->setColWidth(kColId, 0);
}

void frm合同收款::fillContracts() {
    Combo1->Clear();
    // Combo and vector are emptied before the read, so a failed read leaves both empty and no
    // index points at an old contract.
    contracts_.clear();
    try {
        const core::ActingUser &who = core::actingUser();
        contracts_ = contracts::readReceiptContracts(db::Db::shared(), who.employeeId(), who.dept(), who.post());
        for (const contracts::ReceiptContract &c : contracts_)
            Combo1->AddItem(c.item());
        // No contract is chosen until the user picks one, or until the save handler picks it again
        // after a conflict.
        Combo1->setListIndex(-1);
        contracts::fillReceiptMethods(Combo2);
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
    }
}

// The contract chosen from the list; a typed text that is no item is none.
const contracts::ReceiptContract *frm合同收款::chosenContract() const {
    const int i = Combo1->ListIndex();
    if (i < 0 || i >= int(contracts_.size()) || Combo1->Text() != contracts_[size_t(i)].item())
        return nullptr;
    // The pointer leads into contracts_ and goes stale as soon as fillContracts runs.
    return &contracts_[size_t(i)];
}

// Shows what is still to come on the chosen contract. The save handler also calls it after a
// receipt, to show the plan less the money just booked.
void frm合同收款::Combo1_Click() {
    const contracts::ReceiptContract *c = chosenContract();
    if (!c)
        return;
    kit::Hourglass hourglass;
    try {
        rows_ = contracts::readOpenPlanRows(db::Db::shared(), c->number);
    } catch (const db::DbError &e) {
        hourglass.restore();
        core::showProgramNamedDescription(e);
        return;
    }
    // ticked_ runs parallel to rows_; the grid's click handler checks its index against rows_
    // alone, so both must have the same length.
    ticked_.assign(rows_.size(), false);
    FlexGrid::RedrawOff off(MSFlexGrid1);
    // Row 0 is the heading, so plan row i stands in grid row i + 1: three open rows make four grid
    // rows.
    MSFlexGrid1->setRows(1 + int(rows_.size()));
    for (int i = 0; i < int(rows_.size()); ++i) {
        const contracts::OpenPlanRow &row = rows_[size_t(i)];
        const int r = i + 1;
        MSFlexGrid1->setTextMatrix(r, 0, QString::number(r));
        MSFlexGrid1->setTextMatrix(r, kColTick, QString());
        MSFlexGrid1->setTextMatrix(r, 2, row.plan.contractNumber);
        MSFlexGrid1->setTextMatrix(r, 3, dates::show(row.plan.date));
        MSFlexGrid1->setTextMatrix(r, kColOpen, row.open.toHashDot());
        MSFlexGrid1->setTextMatrix(r, 5, row.plan.condition);
        MSFlexGrid1->setTextMatrix(r, kColId, QString::number(row.plan.id));
        // Grid rows are used again from one contract to the next, so the colour of an earlier tick
        // is painted over here.
        kit::paintRange(MSFlexGrid1, r, kColTick, r, kColTick, MSFlexGrid1->BackColor(), vbWindowText);
    }
    WidenGridColumnsToText(MSFlexGrid1, {0, 1, 2, 3, 4, 5});
    Text2->setText(c->payer);
    // The total is this contract's: nothing ticked of it yet. A total left
    // from the contract shown before would be booked on this one.
    Text1[0]->setText(Money().toPlain());
}

// A change of bill type offers that type's books; a bill of another type's
// book is no longer offered.
void frm合同收款::Combo3_Click() {
    // Books and bills are both emptied before the read, since the free bills shown belong to a
    // book of the type chosen before. If the read fails, nothing is left to save with.
    Combo5->Clear();
    books_.clear();
    List1->Clear();
    bills_.clear();
    const core::LogonContext &who = core::logon();
    try {
        books_ = contracts::ListBillBooks(db::Db::shared(), who.LogonDeptCode, who.LogonDeptCode, Combo3->Text(), true);
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
        return;
    }
    for (const contracts::BillBook &b : books_)
        Combo5->AddItem(b.item());
    Combo5->setListIndex(-1);
}

// Reads the free bills of the chosen book and preselects the first. The save handler calls it too
// after a conflict, so that a bill taken meanwhile leaves the list.
void frm合同收款::Combo5_Click() {
    const int i = Combo5->ListIndex();
    if (i < 0 || i >= int(books_.size()))
        return;
    kit::Hourglass hourglass;
    List1->Clear();
    bills_.clear();
    try {
        bills_ = contracts::ListUnissuedBills(db::Db::shared(), books_[size_t(i)].number);
    } catch (const db::DbError &e) {
        hourglass.restore();
        dlg::MsgBox(core::errorDescription(e), dlg::vbOKOnly, core::programName());
        return;
    }
    contracts::addFreeBills(List1, bills_);
    if (!bills_.empty())
        List1->setListIndex(0);
}

void frm合同收款::MSFlexGrid1_Click() {
    const int r = MSFlexGrid1->MouseRow();
    // A click on the heading gives row 0 and is ignored, as is one below the last plan row.
    if (rows_.empty() || r < 1 || r > int(rows_.size()))
        return;
    const size_t i = size_t(r - 1);
    // A typed total that is no amount is refused, never replaced by the rows'.
    const QString typed = Text1[0]->text().trimmed();
    if (!typed.isEmpty() && !Money::parseTyped(typed)) {
        dlg::MsgBox(kBadTotal, dlg::vbInformation);
        Text1[0]->setFocus();
        return;
    }
    ticked_[i] = !ticked_[i];
    // The tick changes the total in the box instead of summing the ticked rows, so an amount typed
    // by hand is kept. With 100.00 typed, ticking a row with 250.00 open gives 350.00, and
    // unticking it gives 100.00 again. An empty box counts as zero. The total can fall below zero
    // when it was lowered by hand before unticking; the save handler refuses such a total.
    const Money total = ticked_[i] ? totalIn(Text1[0]) + rows_[i].open : totalIn(Text1[0]) - rows_[i].open;
    MSFlexGrid1->setTextMatrix(r, kColTick, ticked_[i] ? QStringLiteral("√") : QString());
    kit::paintRange(MSFlexGrid1, r, kColTick, r, kColTick, ticked_[i] ? kTickedBack : MSFlexGrid1->BackColor(), vbWindowText);
    Text1[0]->setText(total.toPlain());
    MSFlexGrid1->setCol(kColTick);
}

// Checks method, bill with book, contract and amount in that order, and stops at the first that
// fails, with nothing written.
void frm合同收款::Command7_Click() {
    if (Combo2->ListIndex() < 0) {
        dlg::MsgBox(QStringLiteral("请选择收款方式!"), dlg::vbInformation);
        return;
    }
    const int billIndex = List1->ListIndex();
    const int bookIndex = Combo5->ListIndex();
    if (billIndex < 0 || billIndex >= int(bills_.size()) || bookIndex < 0 || bookIndex >= int(books_.size())) {
        dlg::MsgBox(QStringLiteral("请选择票据"), dlg::vbInformation);
        return;
    }
    const contracts::ReceiptContract *c = chosenContract();
    if (!c) {
        dlg::MsgBox(QStringLiteral("请选择合同"), dlg::vbInformation);
        return;
    }
    // The box is parsed afresh because its text may have been typed and need not be the sum of the
    // ticked rows.
    const std::optional<Money> amount = Money::parseTyped(Text1[0]->text());
    if (!amount || *amount <= Money()) {
        dlg::MsgBox(kBadTotal, dlg::vbInformation);
        Text1[0]->setFocus();
        return;
    }
    const contracts::FreeBill bill = bills_[size_t(billIndex)];
    // Bill and contract go along as their lists read them, which is what lets the save notice a
    // change made since.
    const contracts::ScreenReceipt receipt{*bill.image, Combo3->Text(), Combo2->Text(), DTPicker1->Value(), *amount,
                                           Check2->Value() == 1};
    db::WriteResult result;
    try {
        result = contracts::saveScreenReceipt(db::Db::shared(), core::actingUser(), *c->image, receipt);
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
        return;
    }
    if (!kit::tellResult(result, QStringLiteral("票据") + bill.number, dlg::vbInformation)) {
        // Other refusals leave the screen as it is, so the user can correct the input and save
        // again.
        if (kit::isConflict(result)) {
            // The contract as stored now, still chosen, and the bills still
            // free in the book.
            const QString number = c->number;
            // Refilling contracts_ invalidates c, so the contract is found again by the number
            // copied above. If it is no longer in the list, none is chosen.
            fillContracts();
            for (int i = 0; i < int(contracts_.size()); ++i)
                if (contracts_[size_t(i)].number == number)
                    Combo1->setListIndex(i);
            Combo5_Click();
        }
        return;
    }
    // The list and bills_ lose the same index, so the entries after it still match.
    List1->RemoveItem(billIndex);
    bills_.erase(bills_.begin() + billIndex);
    // No next bill is preselected: another save needs a bill chosen anew.
    List1->setListIndex(-1);
    // Set before the plan is read again, so the total is back at zero even if that read fails.
    Text1[0]->setText(QStringLiteral("0.00"));
    Combo1_Click();
}
