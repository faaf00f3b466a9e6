/*
 * Lets the user pay plan rows of one contract: lists the rows, collects a choice and an amount for
 * each, and hands the result to contracts::payContract in one call. openContractPayment fills in
 * the contract number before showing the window, because the first activation loads everything by
 * that number. plan_ and choice_ are parallel vectors: index i in both stands for grid row i + 1,
 * and listPlan replaces them together. Edits go into choice_ first, and then the grid, the payment
 * total and the budget lines are redrawn from it. Posting reads choice_ rather than the grid, and
 * afterwards the plan is read again from the database.
 */
#include "contracts/ContractPaymentWindow.h"

#include "contracts/ContractFilingData.h"
#include "core/ChineseCapitals.h"
#include "core/Connection.h"
#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/GridSnapshot.h"
#include "core/KeyFilters.h"
#include "core/LogonContext.h"
#include "core/PrintGrid.h"
#include "core/WindowHelpers.h"
#include "ledger/BudgetAvailability.h"
#include "platform/print/PrinterSurface.h"
#include "platform/ui/controls/FocusHelpers.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <map>

using contracts::PaymentChoice;

namespace {

// Plan grid columns.
constexpr int colChosen = 1, colDate = 2, colPlanned = 3, colPaid = 4, colBalance = 5, colAmount = 6,
              colSubject = 7, colRecord = 8, colPlanId = 9;
constexpr int kScaleTwips = 1;
// An OLE colour keeps red in its lowest byte, so 255 is pure red.
const OleColorValue kRed = 255;

void tell(const QString &text) { dlg::MsgBox(text); }

using core::attempt;

// The tick of a chosen row, 8 × 14 pixels.
const QPixmap &tickPicture() {
    // Built on the first call and kept, since a QPixmap may be made only once the application
    // object exists; a namespace-level constant would be built too early.
    static const QPixmap tick = [] {
        QPixmap p(8, 14);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(1, 7, 3, 10);
        painter.drawLine(3, 10, 7, 3);
        return p;
    }();
    return tick;
}
// A transparent picture of the tick's size. Painting it over a cell is how an earlier tick is
// removed when a row is unchosen.
const QPixmap &emptyPicture() {
    static const QPixmap empty = [] {
        QPixmap p(8, 14);
        p.fill(Qt::transparent);
        return p;
    }();
    return empty;
}

QString plain(const Money &m) { return m.toPlain(); }

}  // namespace

// The builders run before wire(), which connects the controls they create. The history panel is
// built last, so among sibling widgets it is stacked above the plan and payment areas it covers.
// When the server date can't be read, today_ stays an invalid date and only the calendar falls
// back to this computer's date.
frm合同付款处理::frm合同付款处理() {
    setCaption(QStringLiteral("合同付款处理"));
    setMdiChild(false);
    setFont(QFont(QStringLiteral("微软雅黑"), 9));
    buildPlanArea();
    buildPaymentBoxes();
    buildHistoryPanel();
    wire();
    resize(tw(9705), tw(7800));
    std::optional<QDate> today;
    attempt([&] { today = core::serverDate(db::Db::shared()); });
    today_ = today.value_or(QDate());
    Text8->setText(dates::show(today_));
    MonthView1->setValue(today_.isValid() ? today_ : QDate::currentDate());
}

// Positions and sizes are in twips. The first two boxes hold number and name, with a 900 wide
// caption and no frame; the other three hold amounts, right-aligned after a 1300 wide caption. For
// the third box, 120 + 1300 puts it at 1420, and 1800 - 300 makes it 1500 wide, so it ends at
// 2920, before the next caption at 3300.
void frm合同付款处理::buildPlanArea() {
    const char *captions[] = {"合同编号", "合同名称", "合同总金额", "合同已付金额", "合同应付余额"};
    const int lefts[] = {120, 4200, 120, 3300, 6480};
    const int tops[] = {120, 120, 480, 480, 480};
    const int widths[] = {2800, 4200, 1800, 1800, 1800};
    for (int i = 0; i < 5; ++i) {
        const int captionWidth = i < 2 ? 900 : 1300;
        kit::label(this, QString::fromUtf8(captions[i]), lefts[i], tops[i] + 30, captionWidth, 300);
        Text3[i] = kit::textBox(this, lefts[i] + captionWidth, tops[i], widths[i] - (i < 2 ? 0 : 300), 330);
        Text3[i]->setReadOnly(true);
        if (i >= 2)
            Text3[i]->setAlignment(Qt::AlignRight);
        else
            Text3[i]->setFrame(false);
    }
    MSFlexGrid1 = new FlexGrid(this);
    placeTw(MSFlexGrid1, 120, 900, 9465, 2520);
    MSFlexGrid1->setCols(10);
    MSFlexGrid1->setFixedCols(1);
    // The captions between the bars follow the col… constants in order, so a column moved here
    // must be moved there too. The last two have no caption.
    MSFlexGrid1->setFormatString(QStringLiteral("序 |选择|<计划付款日期  |>计划付款金额  |>已付金额        |>余额              "
                                                "|>本次付款金额 |<科目代号                  ||"));
    // Zero width hides a column while its cells can still hold text: paintPlanRow puts the plan
    // row's ID in colPlanId.
    MSFlexGrid1->setColWidth(colRecord, 0);
    MSFlexGrid1->setColWidth(colPlanId, 0);
    for (int c = 0; c < 10; ++c)
        MSFlexGrid1->setFixedAlignment(c, flexAlignCenterCenter);
    // One editor serves all amount cells. It is a child of the window, not of the grid, so
    // openEditor has to add the grid's own position to the cell's.
    Text2 = kit::textBox(this, 0, 0, 1000, 300);
    Text2->setFrame(false);
    Text2->setStyleSheet(QStringLiteral("background-color: #F7FFFF;"));
    Text2->hide();
    core::installDecimalKeyFilter(Text2);

    // The budget lines by subject. Columns 5 to 8 take the four figures that showBudgetFigures
    // writes in a fixed order.
    MSFlexGrid3 = new FlexGrid(this);
    placeTw(MSFlexGrid3, 120, 3480, 9465, 1140);
    MSFlexGrid3->setCols(9);
    MSFlexGrid3->setFixedCols(1);
    MSFlexGrid3->setFormatString(QStringLiteral("序 |<科目代号    |<科目名称          |>行数 |>本次付款金额 |>可用预算      "
                                                "|>已用预算      |>含本次已用    |>付款后余额    "));
    for (int c = 0; c < 9; ++c)
        MSFlexGrid3->setFixedAlignment(c, flexAlignCenterCenter);
}

void frm合同付款处理::buildPaymentBoxes() {
    kit::label(this, QStringLiteral("付款金额"), 120, 4770, 900, 300);
    Text1 = kit::textBox(this, 1020, 4740, 1800, 330);
    Text1->setAlignment(Qt::AlignRight);
    core::installDecimalKeyFilter(Text1);
    installEnterAsTab(Text1);
    Command4 = kit::button(this, QStringLiteral("分摊"), 2880, 4740, 700, 330);
    Command4->setToolTip(QStringLiteral("把付款金额分摊到付款计划"));
    Label1[5] = kit::label(this, QStringLiteral("大写：零圆整"), 3700, 4770, 5800, 300);
    kit::styleLabel(Label1[5], 0xFF0000, 0, false);

    kit::label(this, QStringLiteral("付款方式"), 120, 5220, 900, 300);
    Combo1 = new ComboBox(this);
    placeTw(Combo1, 1020, 5190, 1800, 330);
    // The chosen text itself is passed on as the payment method, and payContract refuses any but
    // these two, so the wording here must stay the same as there.
    Combo1->AddItem(QStringLiteral("现金"));
    Combo1->AddItem(QStringLiteral("银行-网上银行"));
    Combo1->setCurrentIndex(1);
    kit::label(this, QStringLiteral("付款日期"), 3000, 5220, 900, 300);
    Text8 = kit::textBox(this, 3900, 5190, 1500, 330);
    Command8 = kit::button(this, QStringLiteral("…"), 5420, 5190, 330, 330);
    MonthView1 = new MonthView(this);
    placeTw(MonthView1, 0, 0, 4200, 2910);
    MonthView1->hide();
    kit::label(this, QStringLiteral("发票编号"), 5900, 5220, 900, 300);
    Text4 = kit::textBox(this, 6800, 5190, 2780, 330);

    kit::label(this, QStringLiteral("对方单位"), 120, 5670, 900, 300);
    Text5 = kit::textBox(this, 1020, 5640, 8560, 330);
    kit::label(this, QStringLiteral("对方开户银行"), 120, 6120, 1200, 300);
    Text6 = kit::textBox(this, 1320, 6090, 3700, 330);
    kit::label(this, QStringLiteral("对方银行帐号"), 5150, 6120, 1200, 300);
    Text7 = kit::textBox(this, 6350, 6090, 3230, 330);
    // Each box is tied to the table column named beside it: the invoice number to the payment
    // record's, the three payee boxes to the reimbursement form's.
    kit::limitToColumn(Text4, QStringLiteral("合同收付款记录"), QStringLiteral("发票编号"), QStringLiteral("发票编号"));
    kit::limitToColumn(Text5, QStringLiteral("报销单表"), QStringLiteral("对方单位名称"), QStringLiteral("对方单位"));
    kit::limitToColumn(Text6, QStringLiteral("报销单表"), QStringLiteral("对方银行"), QStringLiteral("对方开户银行"));
    kit::limitToColumn(Text7, QStringLiteral("报销单表"), QStringLiteral("对方帐号"), QStringLiteral("对方银行帐号"));

    Command3 = kit::button(this, QStringLiteral("支付情况察看"), 1230, 6870, 1605, 375);
    Command1 = kit::button(this, QStringLiteral("确定"), 5900, 6870, 1215, 375);
    Command2 = kit::button(this, QStringLiteral("关闭"), 7500, 6870, 1215, 375);
    // Later code sets the second panel through Panels(2), counted from 1. Its starting text is the
    // one Command6_Click puts back when the history is closed.
    StatusBar1 = new StatusBar(this);
    StatusBar1->AddPanel(QStringLiteral("状态"), sbrText, 900);
    StatusBar1->AddPanel(QStringLiteral("支付处理中"), sbrText, 4500, sbrSpring);
    StatusBar1->AddPanel(QString(), sbrDate, 1400);
    StatusBar1->AddPanel(QString(), sbrTime, 1000);
}

void frm合同付款处理::buildHistoryPanel() {
    // The history grid, its total and its buttons are children of this box, so showing or hiding
    // the box does the same to all of them. It covers most of the window while open.
    Picture1 = new PictureBox(this);
    placeTw(Picture1, 30, 60, 9585, 7215);
    Picture1->setFont(QFont(QStringLiteral("宋体"), 9));
    Picture1->setAutoFillBackground(true);
    MSFlexGrid2 = new FlexGrid(Picture1);
    placeTw(MSFlexGrid2, 0, 0, 9525, 6315);
    MSFlexGrid2->setCols(7);
    MSFlexGrid2->setFixedCols(1);
    MSFlexGrid2->setFormatString(QStringLiteral("序 |<付款日期    |>付款金额   |<科目                             "
                                                "|<报销单编号           |<支付确认单编号    |<备注                     "));
    for (int c = 0; c < 7; ++c)
        MSFlexGrid2->setFixedAlignment(c, flexAlignCenterCenter);
    Label1[15] = kit::label(Picture1, QStringLiteral("合计支付："), 90, 6810);
    Command7 = kit::button(Picture1, QStringLiteral("打印清单"), 6120, 6630, 1215, 375);
    Command6 = kit::button(Picture1, QStringLiteral("关闭"), 7890, 6630, 1245, 375);
    Picture1->hide();
}

void frm合同付款处理::wire() {
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    // The editor does not move with the grid's cells, so after a scroll it would lie over another
    // row. Hidden, it counts as nothing to commit, and the row keeps the amount it had.
    connect(MSFlexGrid1, &FlexGrid::Scroll, this, [this] { Text2->hide(); });
    connect(Text2, &QLineEdit::returnPressed, this, [this] { Text2_Enter(); });
    // textChanged also fires when code sets the box, so the amount in capitals follows a new total
    // or a spread as well as typing.
    connect(Text1, &QLineEdit::textChanged, this,
            [this](const QString &t) { Label1[5]->setText(QStringLiteral("大写：") + core::typedAmountCapitals(t)); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(MonthView1, &MonthView::DateClick, this, [this](const QDate &d) {
        Text8->setText(dates::show(d));
        MonthView1->hide();
    });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Unload(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
}

void frm合同付款处理::Form_Activate() {
    // A window is activated each time it regains the focus; without this guard, coming back from a
    // message box would reload the plan and lose the user's choices. The flag is set before the
    // load, so a failed load is not tried again on the next activation.
    if (activated_)
        return;
    activated_ = true;
    if (!attempt([&] { contract_ = contracts::loadPayableContract(db::Db::shared(), Text3[0]->text()); }))
        return;
    if (!contract_) {
        tell(QStringLiteral("合同编号为“%1”的合同不存在").arg(Text3[0]->text()));
        Command1->setEnabled(false);
        return;
    }
    // The contract's stored payee then replaces whatever the presets put into these three boxes,
    // even with empty text.
    if (payeeOfContract_) {
        Text5->setText(contract_->counterparty);
        Text6->setText(contract_->bank);
        Text7->setText(contract_->account);
    }
    listPlan();
}

// ---------------------------------------------------------------- plan grid

void frm合同付款处理::listPlan() {
    // Used at opening, after a payment and after a conflict. The contract is read again with its
    // rows so that the next posting compares against current images. Rows go into a local first:
    // plan_ and choice_ change only when both reads succeed, and otherwise confirming is switched
    // off.
    Text2->hide();
    MSFlexGrid1->setRows(1);
    std::vector<contracts::PaymentPlanRow> rows;
    if (!attempt([&] {
            contract_ = contracts::loadPayableContract(db::Db::shared(), Text3[0]->text());
            rows = contracts::loadPaymentPlan(db::Db::shared(), Text3[0]->text());
        })) {
        Command1->setEnabled(false);
        return;
    }
    plan_ = std::move(rows);
    // Must follow the assignment of plan_, since painting below reads both vectors at the same
    // index. Any choice the user had made is replaced by the pre-choice.
    choice_ = contracts::preChoose(plan_, today_);
    Money total, paid;
    MSFlexGrid1->setRedraw(false);
    MSFlexGrid1->setRows(int(plan_.size()) + 1);
    for (size_t i = 0; i < plan_.size(); ++i) {
        total += plan_[i].amount;
        paid += plan_[i].paid;
        paintPlanRow(int(i));
    }
    WidenGridColumnsToText(MSFlexGrid1, {colDate, colPlanned, colPaid, colBalance, colAmount, colSubject});
    MSFlexGrid1->setRedraw(true);
    // Taken from the plan rows, not from a total stored with the contract. Rows of 10000 and 5000
    // with 4000 paid on the first give a total of 15000, paid 4000 and a balance of 11000.
    // Command4_Click uses this balance as the limit of a spread.
    contractBalance_ = total - paid;
    Text3[2]->setText(plain(total));
    Text3[3]->setText(plain(paid));
    Text3[4]->setText(plain(contractBalance_));
    // With a balance of exactly zero there is nothing to confirm.
    Command1->setEnabled(!contractBalance_.isZero());
    showChosenTotal();
}

void frm合同付款处理::paintPlanRow(int i) {
    // The index counts from 0, but grid row 0 holds the captions, so plan row 0 is shown in grid
    // row 1.
    const int r = i + 1;
    const contracts::PaymentPlanRow &p = plan_[size_t(i)];
    const PaymentChoice &c = choice_[size_t(i)];
    MSFlexGrid1->setTextMatrix(r, 0, QString::number(r));
    MSFlexGrid1->setCellPictureAt(r, colChosen, c.chosen ? tickPicture() : emptyPicture(), flexAlignCenterCenter);
    MSFlexGrid1->setTextMatrix(r, colDate, dates::showRegionalDate(p.date));
    MSFlexGrid1->setTextMatrix(r, colPlanned, plain(p.amount));
    MSFlexGrid1->setTextMatrix(r, colPaid, plain(p.paid));
    MSFlexGrid1->setTextMatrix(r, colBalance, plain(p.balance()));
    // No amount leaves the cell blank, while an entered amount of zero is shown as a number.
    MSFlexGrid1->setTextMatrix(r, colAmount, c.amount ? plain(*c.amount) : QString());
    MSFlexGrid1->setTextMatrix(r, colSubject, p.subjectText());
    MSFlexGrid1->setTextMatrix(r, colPlanId, QString::number(p.id));
}

void frm合同付款处理::showChosenTotal() {
    // Replaces whatever was typed in the payment box, so after any change to a row the box again
    // equals the sum of the chosen rows, as Command1_Click requires.
    Text1->setText(plain(contracts::chosenTotal(choice_)));
    showBudgetFigures();
}

// One line per subject of the chosen rows, in the order first chosen.
void frm合同付款处理::showBudgetFigures() {
    struct Line {
        QString code, name;
        int rows = 0;
        Money amount;
    };
    std::vector<Line> lines;
    for (size_t i = 0; i < plan_.size(); ++i) {
        if (!choice_[i].chosen)
            continue;
        // A linear search over a vector keeps the lines in the order their subjects first appear,
        // which a sorted map would not.
        auto it = std::find_if(lines.begin(), lines.end(), [&](const Line &l) { return l.code == plan_[i].subjectCode; });
        if (it == lines.end())
            it = lines.insert(lines.end(), Line{plan_[i].subjectCode, plan_[i].subjectName, 0, Money()});
        // Two chosen rows of one subject with 300 and 200 give a single line with a row count of 2
        // and an amount of 500. A chosen row without an amount is counted and adds zero.
        ++it->rows;
        it->amount += choice_[i].amount.value_or(Money());
    }
    MSFlexGrid3->setRows(int(lines.size()) + 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int r = int(i) + 1;
        const Line &l = lines[i];
        MSFlexGrid3->setTextMatrix(r, 0, QString::number(r));
        MSFlexGrid3->setTextMatrix(r, 1, l.code);
        MSFlexGrid3->setTextMatrix(r, 2, l.name);
        MSFlexGrid3->setTextMatrix(r, 3, QString::number(l.rows));
        MSFlexGrid3->setTextMatrix(r, 4, plain(l.amount));
        ledger::BudgetFigures f;
        if (!attempt([&] {
                // The budget is read for the logged-on user's department and as of today_, not for
                // the contract's department or the date typed in Text8. The line's whole amount
                // goes in at once, so rows sharing a subject are weighed against its budget
                // together.
                f = ledger::budgetFigures(db::Db::shared(), core::logon().LogonDeptCode, today_, l.code, l.amount);
            }))
            return;
        const Money figures[] = {f.available, f.used, f.usedAfter, f.balanceAfter};
        for (int c = 0; c < 4; ++c)
            MSFlexGrid3->setTextMatrix(r, 5 + c, plain(figures[c]));
    }
    WidenGridColumnsToText(MSFlexGrid3, {1, 2, 4, 5, 6, 7, 8});
}

void frm合同付款处理::MSFlexGrid1_Click() {
    // Another click closes the editor without taking its text; the amount is taken on Enter or
    // when confirming. This also keeps Text2_Enter from applying old text to a newly selected row.
    Text2->hide();
    const int r = MSFlexGrid1->MouseRow();
    const int c = MSFlexGrid1->MouseCol();
    // Clicks on the caption row or outside the listed rows have no entry in choice_.
    if (r < 1 || r > int(plan_.size()))
        return;
    PaymentChoice &choice = choice_[size_t(r - 1)];
    if (c == colChosen) {
        if (choice.chosen) {
            choice.chosen = false;
            // The amount goes with the choice, so choosing the row again starts from its full
            // balance.
            choice.amount.reset();
        } else {
            // A row with nothing owed on it would make a form of nothing or
            // of a negative amount.
            if (choice.balance <= Money())
                return;
            choice.chosen = true;
            choice.amount = choice.balance;
        }
        // The cell must be painted before the editor opens, because openEditor takes its starting
        // text from the grid.
        paintPlanRow(r - 1);
        showChosenTotal();
        if (choice.chosen)
            openEditor(r);
    } else if (c == colAmount && choice.chosen) {
        openEditor(r);
    }
}

void frm合同付款处理::openEditor(int row) {
    // The grid's current row is what tells Text2_Enter which row is being edited, so it must stay
    // on this row while the editor is open. The column is set too, because CellLeft, CellTop,
    // CellWidth and CellHeight describe the current cell.
    MSFlexGrid1->setRow(row);
    MSFlexGrid1->setCol(colAmount);
    Text2->setText(MSFlexGrid1->TextMatrix(row, colAmount));
    // Cell positions are relative to the grid and in twips, whereas x() and y() are pixels, hence
    // the conversion before adding.
    placeTw(Text2, toTwips(MSFlexGrid1->x()) + MSFlexGrid1->CellLeft(), toTwips(MSFlexGrid1->y()) + MSFlexGrid1->CellTop(),
            MSFlexGrid1->CellWidth(), MSFlexGrid1->CellHeight());
    // Done after placing the editor, since it moves the current cell away. Selecting from column 1
    // to the last highlights the whole row being edited.
    MSFlexGrid1->setCol(1);
    MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1);
    Text2->show();
    Text2->raise();
    Text2->setFocus();
    Text2->selectAll();
}

// Takes the amount typed in the row's cell, or refuses it with a message
// and keeps the editor open; true when nothing stays uncommitted.
bool frm合同付款处理::Text2_Enter() {
    // A hidden editor means there is nothing to commit, which lets Command1_Click call this
    // whether or not an edit is open.
    const int r = MSFlexGrid1->Row();
    if (!Text2->isVisible() || r < 1 || r > int(plan_.size()))
        return true;
    PaymentChoice &choice = choice_[size_t(r - 1)];
    const QString typed = Text2->text().trimmed();
    // An emptied cell is read as zero, not as a format error. The row stays chosen with amount 0,
    // and Command1_Click then passes it over.
    const std::optional<Money> amount = typed.isEmpty() ? std::optional<Money>(Money()) : Money::parseTyped(typed);
    if (!amount) {
        tell(QStringLiteral("付款金额格式不正确，最多两位小数"));
        return false;
    }
    // The limit is the row's own balance as last read; payContract checks it again against the
    // records at posting time.
    if (const auto refusal = contracts::rowAmountRefusal(*amount, choice.balance)) {
        tell(*refusal);
        return false;
    }
    choice.amount = *amount;
    Text2->hide();
    paintPlanRow(r - 1);
    showChosenTotal();
    return true;
}

void frm合同付款处理::Command4_Click() {
    // An open cell edit is dropped, as the spread decides the rows' amounts anew.
    Text2->hide();
    const std::optional<Money> typed = Money::parseTyped(Text1->text());
    // parseTyped gives nothing for an unreadable amount; blank text is let through here and spread
    // as zero.
    if (!typed && !Text1->text().trimmed().isEmpty()) {
        tell(QStringLiteral("付款金额格式不正确，最多两位小数"));
        return;
    }
    // Take balances of 300, 500 and 200 with the second row the first one chosen, and 900 typed.
    // The contract's 1000 allows it, the second and third rows take 500 and 200, and the first is
    // left alone. The payment box then becomes 700, matching the chosen rows.
    const contracts::SpreadOutcome out = contracts::spreadAmount(choice_, typed.value_or(Money()), contractBalance_);
    if (out.refusal) {
        tell(*out.refusal);
        return;
    }
    for (size_t i = 0; i < plan_.size(); ++i)
        paintPlanRow(int(i));
    // What no row could take is not paid.
    if (typed && *typed > Money())
        Text1->setText(plain(out.spread));
    // Only the budget lines are refreshed, as the payment box was dealt with just above.
    showBudgetFigures();
    // A finished payment leaves this button off; a new spread turns it on again.
    Command1->setEnabled(true);
}

void frm合同付款处理::Command8_Click() {
    // The calendar opens upwards from the button with their right edges in line. With the button
    // at 5420, 5190 and 330 wide, a calendar of 4200 by 2910 lands at about 1550, 2280. A second
    // click on the button hides it again.
    const int top = toTwips(Command8->y()) - toTwips(MonthView1->height());
    const int left = toTwips(Command8->x()) + toTwips(Command8->width()) - toTwips(MonthView1->width());
    placeTw(MonthView1, left, top, toTwips(MonthView1->width()), toTwips(MonthView1->height()));
    MonthView1->setVisible(!MonthView1->isVisible());
    MonthView1->raise();
}

// ---------------------------------------------------------------- payment

bool frm合同付款处理::boxesComplete() {
    // The checks run in the order invoice, payee, bank, account. The first empty box ends them and
    // receives the focus, so one message is shown at a time.
    if (Text4->text().isEmpty()) {
        tell(QStringLiteral("你未输入发票编号，请核对"));
        Text4->setFocus();
        return false;
    }
    const std::pair<QLineEdit *, const char *> boxes[] = {
        {Text5, "对方单位不能为空!"}, {Text6, "开户银行不能为空!"}, {Text7, "银行帐号不能为空!"}};
    for (const auto &[box, message] : boxes)
        if (box->text().isEmpty()) {
            dlg::MsgBox(QString::fromUtf8(message), dlg::vbInformation);
            box->setFocus();
            return false;
        }
    return true;
}

// Commits an open cell edit, collects the chosen rows, compares their sum with the payment box,
// checks the other boxes and then posts. Each check returns before anything is written, and the
// choices stay as they are so the user can correct and confirm again.
void frm合同付款处理::Command1_Click() {
    // A cell edit not ended by Enter is the amount the user means.
    if (!Text2_Enter())
        return;
    const QString typedText = Text1->text().trimmed();
    const std::optional<Money> typed = typedText.isEmpty() ? std::optional<Money>(Money()) : Money::parseTyped(typedText);
    if (!typed) {
        tell(QStringLiteral("付款金额格式不正确，最多两位小数"));
        Text1->setFocus();
        return;
    }
    contracts::ContractPayment p;
    // Rows unchosen, without an amount or at zero are left out, so they get no record and no form.
    // Each line carries the row's image as it was listed, which lets payContract notice a plan row
    // changed since then.
    for (size_t i = 0; i < plan_.size(); ++i)
        if (choice_[i].chosen && choice_[i].amount && !choice_[i].amount->isZero())
            p.lines.push_back({*plan_[i].image, *choice_[i].amount});
    // Tested before the totals are compared, so an empty choice gets its own message rather than
    // one about differing sums.
    if (p.lines.empty()) {
        tell(contracts::kNothingToPay);
        return;
    }
    // What is paid is what the rows pay: a 付款金额 typed over it is refused,
    // never paid in part or replaced without a word.
    if (const Money chosen = contracts::chosenTotal(choice_); *typed != chosen) {
        tell(contracts::amountNotChosenSumText(*typed, chosen));
        Text1->setFocus();
        return;
    }
    StatusBar1->Panels(2)->setText(QStringLiteral("正在审核信息完整性 … …"));
    if (!boxesComplete())
        return;
    // Passed on as typed: whether it is a real date is decided by payContract, whose refusal comes
    // back as a result.
    p.dateText = Text8->text().trimmed();
    p.method = Combo1->currentText();
    p.invoice = Text4->text();
    p.payee = Text5->text();
    p.payeeBank = Text6->text();
    p.payeeAccount = Text7->text();
    kit::Hourglass hourglass;
    // Off while the posting runs, so a second click can't start the same payment again.
    Command1->setEnabled(false);
    StatusBar1->Panels(2)->setText(QStringLiteral("正在处理报销凭证 … …"));
    std::vector<contracts::PaymentMade> made;
    db::WriteResult result;
    const bool ran = attempt([&] {
        // Without a loaded contract there is no image to post against, so the outcome is reported
        // as gone.
        result = contract_ ? contracts::payContract(db::Db::shared(), core::actingUser(), *contract_->image, p, made)
                           : db::WriteResult::gone();
    });
    // The normal cursor must be back before any of the messages below waits for the user.
    hourglass.restore();
    // Two kinds of failure meet here: attempt returned false, or payContract returned a result
    // other than done. Only the second has a result to tell the user about. After a conflict the
    // plan is read again, because the listed balances are out of date; other refusals keep the
    // user's choices.
    if (!ran || !result.isDone()) {
        Command1->setEnabled(true);
        if (ran && !kit::tellResult(result, QStringLiteral("合同“%1”的付款计划").arg(Text3[0]->text()),
                                    dlg::vbInformation) &&
            kit::isConflict(result))
            listPlan();
        return;
    }
    // The order matters: listPlan turns the button on whenever a balance remains, so switching it
    // off has to come second. That way one more click after a part payment does not at once pay
    // the newly pre-chosen rows.
    listPlan();
    Command1->setEnabled(false);
    tell(QStringLiteral("处理完成，请及时提交报销审批"));
}

// ---------------------------------------------------------------- history

void frm合同付款处理::Command3_Click() {
    // The history is read anew at each opening. If reading fails, the panel is not opened.
    std::vector<contracts::PaymentHistoryRow> rows;
    if (!attempt([&] { rows = contracts::loadPaymentHistory(db::Db::shared(), Text3[0]->text()); }))
        return;
    FlexGrid *g = MSFlexGrid2;
    g->setRedraw(false);
    g->setRows(int(rows.size()) + 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = int(i) + 1;
        const contracts::PaymentHistoryRow &h = rows[i];
        g->setTextMatrix(r, 0, QString::number(r));
        g->setTextMatrix(r, 1, dates::showRegional(h.date));
        g->setTextMatrix(r, 2, plain(h.amount));
        g->setTextMatrix(r, 3, h.subjectCode + QLatin1Char(' ') + h.subjectName);
        g->setTextMatrix(r, 4, h.formNumber);
        g->setTextMatrix(r, 5, h.confirmation);
        g->setTextMatrix(r, 6, h.note());
        // The colour is set for valid rows too, because the grid is reused and a row may still be
        // red from an earlier listing.
        g->setRangeForeColor(r, 1, r, 6, h.isVoid() ? kRed : 0);
    }
    WidenGridColumnsToText(g, {0, 1, 2, 3, 4, 5, 6});
    g->setRedraw(true);
    // The two sums use different tests, so neither is a part of the other. A valid record of 100
    // without a confirmation number and a void one of 50 with a number give 100 paid and 50
    // confirmed.
    const contracts::HistoryTotals t = contracts::historyTotals(rows);
    Label1[15]->setText(QStringLiteral("合计支付： ") + plain(t.paid) + QStringLiteral("  确认支付： ") + plain(t.confirmed));
    Label1[15]->adjustSize();
    Picture1->show();
    Picture1->raise();
    StatusBar1->Panels(2)->setText(QStringLiteral("查看支付情况"));
}

void frm合同付款处理::Command6_Click() {
    Picture1->hide();
    StatusBar1->Panels(2)->setText(QStringLiteral("支付处理中"));
}

void frm合同付款处理::Command7_Click() {
    // Prints the history grid as it stands, without another read. The date in the subtitle is
    // today_, taken when the window was created.
    const QString subtitle =
        QStringLiteral("合同编号") + Text3[0]->text() + QStringLiteral(" 截至日期") + dates::show(today_);
    const print::GridContent content = core::snapshotOf(*MSFlexGrid2);
    // Uses the application's current printer when one is set, otherwise a surface that lives just
    // for this print.
    if (Printer) {
        core::PrintGrid(*Printer, content, kScaleTwips, QStringLiteral("合同付款清单"), subtitle, true, 0);
        return;
    }
    print::PrinterSurface printer;
    core::PrintGrid(printer, content, kScaleTwips, QStringLiteral("合同付款清单"), subtitle, true, 0);
}

namespace contracts {

// The number must be in its box before Show, since the first activation loads the contract by it.
// Empty presets are skipped, so without a preset date the box keeps the one the constructor put
// in. The owner is looked up before Show, while the calling window is still the active one. A
// modal call returns null, so callers must not expect a window to work with afterwards.
frm合同付款处理 *openContractPayment(const QString &number, const QString &name, const ContractPaymentPresets &presets,
                                      int mode) {
    auto *w = new frm合同付款处理();
    w->Load();
    w->Text3[0]->setText(number);
    w->Text3[1]->setText(name);
    const std::pair<QLineEdit *, QString> boxes[] = {
        {w->Text5, presets.payee}, {w->Text6, presets.payeeBank}, {w->Text7, presets.payeeAccount}, {w->Text8, presets.date}};
    for (const auto &[box, text] : boxes)
        if (!text.isEmpty())
            box->setText(text);
    if (presets.payeeOfContract)
        w->takePayeeFromContract();
    // Centred on the window it is opened from.
    if (const QWidget *owner = QApplication::activeWindow())
        w->move(owner->geometry().center() - QPoint(w->width() / 2, w->height() / 2));
    w->Show(mode);
    return mode == vbModal ? nullptr : w;
}

}  // namespace contracts
