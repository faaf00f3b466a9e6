/*
 * Books a receipt on the plan rows of one contract and issues a bill with it, in a modal window.
 * open() takes the contract from the caller, and loadContent reads its plan, books, handlers and
 * receipt methods. From then on lines_ holds the tick and the amount text of the plan rows, and
 * the grid is painted from it; amounts get there by ticking, through an editor laid over the grid,
 * or by spreading the total. Confirming checks them and calls bookContractReceipt; after a
 * conflict the content is read again and the user's choices are put back. A panel over the form
 * lists and prints earlier receipts.
 */
#include "contracts/ContractReceiptWindow.h"

#include "contracts/BillControls.h"
#include "contracts/SubjectBrowserWindow.h"
#include "core/ErrorMessages.h"
#include "core/FixedFrame.h"
#include "core/FormKit.h"
#include "core/GridSnapshot.h"
#include "core/KeyFilters.h"
#include "core/LogonContext.h"
#include "core/PrintGrid.h"
#include "core/WindowHelpers.h"
#include "platform/print/PrinterSurface.h"
#include "platform/ui/controls/FocusHelpers.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

#include <QPainter>
#include <QScrollBar>

using contracts::BillBook;
using contracts::FreeBill;

namespace {

constexpr int kScaleTwips = 1;
// Positions in the plan grid's format string, counted from 0. The last, kColId, has no heading and
// gets width 0 in Form_Load.
constexpr int kColSelect = 1;
constexpr int kColAmount = 6;
constexpr int kColSubject = 7;
constexpr int kColId = 8;

// The mark of a selected plan row.
QPixmap selectionMark() {
    // Drawn once, on first use, and then shared. A QPixmap needs the running application object,
    // so it can't be a plain constant of the namespace.
    static const QPixmap mark = [] {
        QPixmap p(14, 14);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0, 110, 0), 2.2));
        painter.drawPolyline(QPolygonF({QPointF(2, 7), QPointF(5.5, 11), QPointF(12, 3)}));
        return p;
    }();
    return mark;
}

// A message of the window: the program's title, OK only.
void tell(const QString &text, int icon = 0) { dlg::MsgBox(text, dlg::vbOKOnly | icon); }

const QString kBadAmount = QStringLiteral("收款金额不是有效的金额（最多两位小数），请核对");

// Val() of a typed amount: what does not parse counts nothing.
Money valueOf(const QString &text) { return Money::parseTyped(text).value_or(Money()); }

}  // namespace

frm合同收款处理::frm合同收款处理() {
    setCaption(QStringLiteral("合同收款处理"));
    core::UseFixedDialogFrame(this, 9585, 7785);
    setMdiChild(false);  // shown modally over its caller
    buildLayout();
    buildHistoryPanel();
}

void frm合同收款处理::buildLayout() {
    Frame1 = new QGroupBox(QStringLiteral("合同信息"), this);
    placeTw(Frame1, 120, 60, 9255, 720);
    kit::label(Frame1, QStringLiteral("合同编号"), 150, 330);
    for (int i = 0; i < 2; ++i) {
        Text3[i] = kit::textBox(Frame1, i == 0 ? 1050 : 4650, 270, i == 0 ? 2600 : 4450, 315);
        Text3[i]->setReadOnly(true);
    }
    kit::label(Frame1, QStringLiteral("合同名称"), 3800, 330);

    Frame2 = new QGroupBox(QStringLiteral("收款计划表"), this);
    placeTw(Frame2, 120, 840, 9255, 3060);
    MSFlexGrid1 = new FlexGrid(Frame2);
    placeTw(MSFlexGrid1, 120, 270, 9015, 2400);
    MSFlexGrid1->setCols(9);
    MSFlexGrid1->setFixedCols(1);
    MSFlexGrid1->setFormatString(
        QStringLiteral("序|选择|计划收款日期|计划收款金额|已收金额     |余额        |本次收款金额|科目代号|"));
    MSFlexGrid1->setRows(1);
    // The amount editor is a sibling of the grid inside Frame2, so MSFlexGrid1_Click has to place
    // it in the frame's coordinates.
    Text2 = new QLineEdit(Frame2);
    Text2->setFrame(false);
    Text2->hide();
    Label1[16] = kit::label(Frame2, QString(), 120, 2730, 9015, 255);
    Label1[16]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Frame3 = new QGroupBox(QStringLiteral("本次付款信息"), this);
    placeTw(Frame3, 120, 3960, 9255, 3060);
    const int c1 = 150, b1 = 1050, c2 = 4700, b2 = 5600;
    kit::label(Frame3, QStringLiteral("收款金额"), c1, 360);
    Text1 = kit::textBox(Frame3, b1, 300, 2100, 315);
    Text1->setAlignment(Qt::AlignRight);
    Command4 = kit::button(Frame3, QStringLiteral("分摊"), 3240, 300, 700, 315);
    kit::label(Frame3, QStringLiteral("收款方式"), c2, 360);
    Combo1 = new ComboBox(Frame3);
    placeTw(Combo1, b2, 300, 3400, 315);
    kit::label(Frame3, QStringLiteral("性质"), c1, 840);
    Combo2 = new ComboBox(Frame3);
    placeTw(Combo2, b1, 780, 1300, 315);
    // applySubject looks up the subject's kindWord among these words, and the subject browser is
    // given the chosen one, so a changed word here has to match the stored data. The same holds
    // for the categories in Combo3.
    for (const char *k : {"预算", "非预算", "冲成本", "向公司借款", "其他"})
        Combo2->AddItem(QString::fromUtf8(k));
    Combo2->setListIndex(0);
    kit::label(Frame3, QStringLiteral("类别"), 2450, 840);
    Combo3 = new ComboBox(Frame3);
    placeTw(Combo3, 2900, 780, 1300, 315);
    for (const char *k : {"管理费用", "代收代付", "物资费用", "人事费用", "其他"})
        Combo3->AddItem(QString::fromUtf8(k));
    Combo3->setListIndex(0);
    kit::label(Frame3, QStringLiteral("科目名称"), c2, 840);
    Text9 = kit::textBox(Frame3, b2, 780, 3400, 315);
    Text9->setReadOnly(true);
    kit::label(Frame3, QStringLiteral("科目代号"), c1, 1320);
    Text10 = kit::textBox(Frame3, b1, 1260, 2100, 315);
    Text10->setReadOnly(true);
    Command5 = kit::button(Frame3, QStringLiteral("…"), 3240, 1260, 400, 315);
    kit::label(Frame3, QStringLiteral("经办部门"), c2, 1320);
    Text8 = kit::textBox(Frame3, b2, 1260, 3400, 315);
    Text8->setReadOnly(true);
    kit::label(Frame3, QStringLiteral("经办人"), c1, 1800);
    Combo4 = new ComboBox(Frame3);
    placeTw(Combo4, b1, 1740, 2100, 315);
    kit::label(Frame3, QStringLiteral("付款单位"), c2, 1800);
    Text5 = kit::textBox(Frame3, b2, 1740, 3400, 315);
    Text5->setReadOnly(true);
    kit::label(Frame3, QStringLiteral("票据簿"), c1, 2280);
    Combo5 = new ComboBox(Frame3);
    placeTw(Combo5, b1, 2220, 3000, 315);
    kit::label(Frame3, QStringLiteral("发票编号"), c2, 2280);
    Text4 = kit::textBox(Frame3, b2, 2220, 2900, 315);
    Text4->setReadOnly(true);  // filled by choosing a free bill of the book
    Command8 = kit::button(Frame3, QStringLiteral("…"), 8550, 2220, 450, 315);
    kit::label(Frame3, QStringLiteral("收款日期"), c1, 2700);
    DTPicker1 = new DTPicker(Frame3);
    placeTw(DTPicker1, b1, 2640, 2100, 315);
    DTPicker1->setMinDate(contracts::firstBillDate());
    DTPicker1->setMaxDate(contracts::lastBillDate());

    // The list belongs to the window and not to Frame3, because it reaches above that frame's top
    // edge when it is open.
    List1 = new ListBox(this);
    placeTw(List1, 5720, 2900, 2900, 3900);
    List1->hide();

    Command1 = kit::button(this, QStringLiteral("确定"), 5800, 7110, 1100, 375);
    Command3 = kit::button(this, QStringLiteral("收情况察看"), 7000, 7110, 1200, 375);
    Command2 = kit::button(this, QStringLiteral("关闭"), 8300, 7110, 1000, 375);
    Label2 = kit::label(this, QString(), 120, 7170, 5500, 255);

    for (QComboBox *c : {static_cast<QComboBox *>(Combo1), static_cast<QComboBox *>(Combo2),
                         static_cast<QComboBox *>(Combo3), static_cast<QComboBox *>(Combo4),
                         static_cast<QComboBox *>(Combo5)})
        c->setEditable(false);

    core::installDecimalKeyFilter(Text1);
    installEnterAsTab(Text1);
    core::installDecimalKeyFilter(Text2);
    // Enter takes the amount and closes the editor, where in the total box it moves on like Tab.
    connect(Text2, &QLineEdit::returnPressed, this, [this] { commitEditor(); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    // An amount typed in the editor goes to the line it was opened on, as
    // Enter would put it there, before anything moves it away.
    kit::onRowMove(MSFlexGrid1, this, [this](int, int) { commitEditor(); });
    for (QScrollBar *bar : {MSFlexGrid1->verticalScrollBar(), MSFlexGrid1->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { commitEditor(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Combo5, &ComboBox::Click, this, [this] { Combo5_Click(); });
    connect(List1, &ListBox::Click, this, [this] { List1_Click(); });
    connect(List1, &ListBox::DblClick, this, [this] { List1->hide(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Unload(); });
}

// Builds the panel with the contract's earlier receipts. It covers the three frames but ends above
// the window's bottom buttons, and stays hidden until Command3_Click has filled it.
void frm合同收款处理::buildHistoryPanel() {
    Picture1 = new PictureBox(this);
    placeTw(Picture1, 120, 60, 9255, 6960);
    // Without a background of its own the panel would let the frames beneath show through.
    Picture1->setAutoFillBackground(true);
    MSFlexGrid2 = new FlexGrid(Picture1);
    placeTw(MSFlexGrid2, 60, 60, 9135, 6300);
    MSFlexGrid2->setCols(5);
    MSFlexGrid2->setFixedCols(1);
    MSFlexGrid2->setFormatString(QStringLiteral("序 |收款日期   |收款金额|票据簿         |票据编号    "));
    MSFlexGrid2->setRows(1);
    Label1[15] = kit::label(Picture1, QString(), 60, 6480, 4500, 255);
    Command7 = kit::button(Picture1, QStringLiteral("打印清单"), 6900, 6420, 1100, 375);
    Command6 = kit::button(Picture1, QStringLiteral("关闭"), 8100, 6420, 1000, 375);
    Picture1->hide();
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command6, &QPushButton::clicked, Picture1, &QWidget::hide);
}

void frm合同收款处理::Form_Load() {
    setFixedSize(designSize());
    CenterInMdi(this);
    MSFlexGrid1->setColWidth(kColId, 0);
    DTPicker1->setValue(QDate::currentDate());
}

// Opens the window for a caller that left the contract in dynamic properties named after the
// controls instead of calling open(). Once opened_ is set it does nothing, so activating the
// window again does not reload it and lose typed amounts.
void frm合同收款处理::Form_Activate() {
    if (opened_ || !property("Text3(0).Text").isValid())
        return;
    const auto text = [this](const char *name) { return property(name).toString(); };
    const QString department = text("Text8.Tag");
    const QString shown = text("Text8.Text");
    open({text("Text3(0).Text"), text("Text3(1).Text"), text("Text10.Text"), department,
          shown.startsWith(department + QLatin1Char(' ')) ? shown.mid(department.size() + 1) : shown,
          text("Text5.Text"), property("planView").toBool()});
}

void frm合同收款处理::open(const Contract &contract) {
    opened_ = true;
    contract_ = contract;
    Text3[0]->setText(contract.number);
    Text3[1]->setText(contract.name);
    Text10->setText(contract.subjectCode);
    Text8->setText(contract.departmentCode + QLatin1Char(' ') + contract.departmentName);
    Text8->setProperty("Tag", contract.departmentCode);
    if (contract.planView) {
        // In the plan view the booking and history controls are hidden but still exist, since
        // loadContent goes on writing to them.
        for (QWidget *w : std::initializer_list<QWidget *>{Frame3, Command1, Command3, Command7, Command6})
            w->hide();
        placeTw(Frame2, 120, 840, 9255, 6360);
        placeTw(MSFlexGrid1, 120, 270, 9015, 6060);
        // The totals label would otherwise lie in the middle of the enlarged grid; it moves down
        // to the grid's lower edge.
        Label1[16]->move(Label1[16]->x(), MSFlexGrid1->geometry().bottom() - Label1[16]->height());
    }
    loadContent();
}

// The plan with the rows due today selected, the subject, the books of the
// department and the people who may handle the receipt.
void frm合同收款处理::loadContent() {
    // One try covers the whole load, so the first read that fails ends it and the steps after it
    // are not run.
    try {
        lines_.clear();
        // Read before the books and handlers, because department() takes the stored contract's
        // department once receivable_ is set.
        receivable_ = contracts::loadReceivableContract(db::Db::shared(), contract_.number);
        for (const contracts::ReceiptPlanRow &p : contracts::readReceiptPlan(db::Db::shared(), contract_.number)) {
            Line l{p, false, {}};
            // Only a row that still owes money is due: an overpaid one
            // would book a negative amount.
            if (p.date.isValid() && p.date <= QDate::currentDate() && p.balance > Money()) {
                // A row due yesterday with a balance of 600.00 starts selected with 600.00; one
                // due tomorrow, or without a valid date, starts unselected with an empty amount.
                l.selected = true;
                l.amount = p.balance.toPlain();
            }
            // What loading filled in is kept beside the current values, so keepTypedLines can
            // later tell the user's own entries from it.
            l.filledSelected = l.selected;
            l.filledAmount = l.amount;
            lines_.push_back(l);
        }
        fillPlanGrid();
        sumAmounts();
        // Without plan rows there is nothing to book on. This also switches the button on again,
        // which Command1_Click has to allow for after a success.
        Command1->setEnabled(!lines_.empty());
        Money planned, balance;
        for (const Line &l : lines_) {
            planned += l.plan.planned;
            balance += l.plan.balance;
        }
        Label1[16]->setText(QStringLiteral("合同总金额：") + planned.toPlain() + QStringLiteral("   应收余额：") +
                            balance.toPlain());
        // The payer is the contract's as stored, never one a list read earlier.
        Text5->setText(receivable_ ? receivable_->counterparty : QString());
        // This may show messages about the subject while the window loads; loading goes on
        // whatever they say.
        if (!Text10->text().isEmpty())
            applySubject(Text10->text());
        fillBooks();
        fillHandlers();
        contracts::fillReceiptMethods(Combo1);
    } catch (const db::DbError &e) {
        tell(core::errorDescription(e));
    }
}

void frm合同收款处理::fillPlanGrid() {
    FlexGrid::RedrawOff off(MSFlexGrid1);
    // The editor is closed without taking its text: lines_ has just been read anew, and editorRow_
    // may stand for a different plan row now.
    hideEditor();
    MSFlexGrid1->setRows(1 + int(lines_.size()));
    for (int i = 0; i < int(lines_.size()); ++i) {
        const Line &l = lines_[size_t(i)];
        const int r = i + 1;
        MSFlexGrid1->setTextMatrix(r, 0, QString::number(r));
        MSFlexGrid1->setTextMatrix(r, 2, dates::show(l.plan.date));
        MSFlexGrid1->setTextMatrix(r, 3, l.plan.planned.toPlain());
        MSFlexGrid1->setTextMatrix(r, 4, l.plan.received().toPlain());
        MSFlexGrid1->setTextMatrix(r, 5, l.plan.balance.toPlain());
        MSFlexGrid1->setTextMatrix(r, kColSubject, Text10->text());
        MSFlexGrid1->setTextMatrix(r, kColId, QString::number(l.plan.id));
        paintLine(i);
    }
    WidenGridColumnsToText(MSFlexGrid1, {2, 3, 4, 5, 6, 7});
}

// Repaints what the user can change in a row: the mark, its background and the amount. It has to
// be called after a change to a line, as the grid does not follow lines_ by itself.
void frm合同收款处理::paintLine(int index) {
    const Line &l = lines_[size_t(index)];
    const int r = index + 1;
    MSFlexGrid1->setCellPictureAt(r, kColSelect, l.selected ? selectionMark() : QPixmap(), flexAlignCenterTop);
    kit::paintRange(MSFlexGrid1, r, kColSelect, r, kColSelect, l.selected ? vbButtonFace : vbWindowBackground,
                    vbWindowText);
    MSFlexGrid1->setTextMatrix(r, kColAmount, l.amount);
}

void frm合同收款处理::setSelected(int index, bool on) {
    Line &l = lines_[size_t(index)];
    l.selected = on;
    // Ticking puts in the whole balance and unticking empties the amount, so an amount typed
    // before is lost either way. The total is left to the caller.
    l.amount = on ? l.plan.balance.toPlain() : QString();
    paintLine(index);
}

// Adds up the amount texts whatever the tick says, and overwrites the total box. Amounts of
// 300.00, an empty one and one that does not parse give 300.00; the bad one is reported when the
// user confirms.
void frm合同收款处理::sumAmounts() {
    Money sum;
    for (const Line &l : lines_)
        sum += valueOf(l.amount);
    Text1->setText(sum.toPlain());
}

void frm合同收款处理::MSFlexGrid1_Click() {
    // An amount still in the editor belongs to the row it was opened on, so it is taken before the
    // click is looked at.
    commitEditor();
    const int r = MSFlexGrid1->MouseRow();
    if (r < 1 || r > int(lines_.size()))
        return;
    const int index = r - 1;
    // A click in the tick column toggles the row; one in another column opens the editor, provided
    // the row is selected.
    if (MSFlexGrid1->MouseCol() == kColSelect) {
        setSelected(index, !lines_[size_t(index)].selected);
        sumAmounts();
        hideEditor();
        return;
    }
    MSFlexGrid1->setRow(r);
    MSFlexGrid1->setCol(kColSelect);
    if (!lines_[size_t(index)].selected)
        return;
    // The editor lies over the row's 本次收款金额 cell.
    MSFlexGrid1->setCol(kColAmount);
    // Remembered apart from the grid's current row, which may already have moved on when
    // commitEditor runs.
    editorRow_ = r;
    // The cell measures are those of the grid's current cell, which is why the column was set to
    // the amount first. They count from the viewport, so its offset and the grid's own position
    // are added.
    const QPoint at = MSFlexGrid1->pos() + MSFlexGrid1->viewport()->pos();
    Text2->setGeometry(at.x() + tw(MSFlexGrid1->CellLeft()), at.y() + tw(MSFlexGrid1->CellTop()),
                       tw(MSFlexGrid1->CellWidth()), tw(MSFlexGrid1->CellHeight()));
    Text2->setText(lines_[size_t(index)].amount);
    // With the editor placed, the selection goes back to run from the tick column to the last one,
    // marking the row.
    MSFlexGrid1->setCol(kColSelect);
    MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1);
    Text2->show();
    Text2->raise();
    Text2->setFocus();
    Text2->selectAll();
}

// The typed amount is taken as it is; 确定 judges it.
void frm合同收款处理::commitEditor(bool resum) {
    // Does nothing while the editor is hidden, so clicks, scrolling, row moves and the buttons can
    // all call it without asking first.
    if (!Text2->isVisible() || editorRow_ < 1 || editorRow_ > int(lines_.size()))
        return;
    lines_[size_t(editorRow_ - 1)].amount = Text2->text().trimmed();
    paintLine(editorRow_ - 1);
    // Hidden before the total is summed, so a further call finds no open editor and does not write
    // the amount twice.
    Text2->hide();
    Command3->hide();  // the history stays hidden once an amount was edited
    // Spreading passes false, because summing here would overwrite the total that is about to be
    // spread.
    if (resum)
        sumAmounts();
}

// Drops the typed text; commitEditor is the way to keep it.
void frm合同收款处理::hideEditor() { Text2->hide(); }

// Spreads 收款金额 over the rows that still owe money, from the top.
void frm合同收款处理::Command4_Click() {
    commitEditor(false);  // the total typed is what is spread
    const QString text = Text1->text().trimmed();
    const std::optional<Money> amount = Money::parseTyped(text);
    if (!amount && !text.isEmpty()) {
        tell(kBadAmount, dlg::vbExclamation);
        return;
    }
    // An empty, zero or negative total has nothing to spread and ends without a message; text that
    // is no amount was reported above.
    if (!amount || *amount <= Money())
        return;
    // Spreading 1000.00 over balances of 600.00, 0.00 and 700.00 puts 600.00 on the first row,
    // skips the second and puts 400.00 on the third. The loop ends when nothing remains.
    Money remainder = *amount;
    for (int i = 0; i < int(lines_.size()) && !remainder.isZero(); ++i) {
        Line &l = lines_[size_t(i)];
        MSFlexGrid1->setRow(i + 1);
        if (l.plan.balance <= Money())
            continue;
        // A balance equal to the remainder belongs here too: the row takes it whole and the
        // remainder becomes zero.
        if (l.plan.balance >= remainder) {
            l.amount = remainder.toShortText();
            remainder = Money();
        } else {
            l.amount = l.plan.balance.toPlain();
            remainder -= l.plan.balance;
        }
        l.selected = true;
        paintLine(i);
    }
    // More was typed than the rows owe, so the total is cut to what was placed: 1500.00 over
    // balances of 1300.00 leaves 200.00 over and shows 1300.00.
    if (remainder > Money())
        Text1->setText((*amount - remainder).toPlain());
}

// The subject's class, category and name, then whether the department's
// plan lets it take receipts.
void frm合同收款处理::applySubject(const QString &code) {
    Text10->setText(code);
    if (const auto subject = contracts::readReceiptSubject(db::Db::shared(), code)) {
        // findText gives -1 for a word the combo does not hold; the choice made before then stays.
        if (const int k = Combo2->findText(subject->kindWord); k >= 0)
            Combo2->setListIndex(k);
        if (const int c = Combo3->findText(subject->expenseCategory); c >= 0)
            Combo3->setListIndex(c);
        Text9->setText(subject->name);
    }
    // The subject code is not part of lines_, so it is written to the grid rows directly and their
    // ticks and amounts are not touched.
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        MSFlexGrid1->setTextMatrix(r, kColSubject, code);
    // Called for its messages alone; the answer that can stop a receipt is asked for again when
    // confirming.
    subjectUsable(true);
}

// Tells why the subject cannot take receipts: both reasons when loading, the
// first when confirming.
bool frm合同收款处理::subjectUsable(bool bothMessages) {
    // The subject is judged for the department and the current year, not for the year of the
    // chosen receipt date.
    const contracts::BudgetUsability u = contracts::checkBudgetUsability(
        db::Db::shared(), department(), QDate::currentDate().year(), Text10->text());
    const QString title = QStringLiteral("提示!");
    if (u.formula)
        dlg::MsgBox(contracts::kFormulaSubjectMessage, dlg::vbOKOnly, title);
    if (u.extraction && (bothMessages || !u.formula))
        dlg::MsgBox(contracts::kExtractionSubjectMessage, dlg::vbOKOnly, title);
    return !u.formula && !u.extraction;
}

// The book list is read anew with the content; the free bills of a book no
// longer chosen go with it, so that the bill issued is always one of the
// chosen book.
void frm合同收款处理::fillBooks() {
    Combo5->Clear();
    // This window asks for 发票 books alone, while the one-screen receipt asks for the type chosen
    // there.
    books_ = contracts::ListBillBooks(db::Db::shared(), department(), core::logon().LogonDeptCode,
                                      QStringLiteral("发票"), false);
    for (const BillBook &b : books_)
        Combo5->AddItem(b.item());
    Combo5->setListIndex(-1);
    clearBills();
}

// The bills, their list and the number shown are emptied together. The empty number box then makes
// confirming ask for a bill.
void frm合同收款处理::clearBills() {
    bills_.clear();
    List1->Clear();
    Text4->clear();
}

void frm合同收款处理::fillHandlers(const QString &keep) {
    Combo4->Clear();
    handlers_ = contracts::readDepartmentHandlers(db::Db::shared(), department());
    // keep is a handler's id; when it is empty, the logged-on user is looked for instead.
    const QString wanted = keep.isEmpty() ? core::logon().LogonUserId : keep;
    int chosen = -1;
    for (const contracts::Handler &h : handlers_) {
        Combo4->AddItem(h.item());
        // handlerId uses the combo's index on handlers_, so the combo has to keep the order in
        // which the items are added. A person not found in the department leaves the combo without
        // a choice, and confirming then asks for one.
        if (h.id == wanted)
            chosen = Combo4->NewIndex();
    }
    Combo4->setListIndex(chosen);
}

// Reads the content again after a conflict and puts back what the user had chosen. Choices are
// remembered by id, number or text and not by index, since the lists may have changed in between.
void frm合同收款处理::loadContentKeepingChoices() {
    const QString handler = handlerId();
    const QString method = Combo1->ListIndex() >= 0 ? Combo1->Text() : QString();
    const BillBook *book = chosenBook();
    // The number is copied because book points into books_, which loadContent fills anew.
    const QString bookNumber = book ? book->number : QString();
    const int billIndex = List1->ListIndex();
    const QString billNumber = billIndex >= 0 && billIndex < int(bills_.size()) ? bills_[size_t(billIndex)].number : QString();
    const std::vector<Line> before = lines_;
    loadContent();
    keepTypedLines(before);
    try {
        // loadContent has just chosen the logged-on user, so the handlers are filled a second time
        // with the one chosen before.
        fillHandlers(handler);
    } catch (const db::DbError &e) {
        tell(core::errorDescription(e));
    }
    if (!method.isEmpty())
        Combo1->setListIndex(Combo1->findText(method));
    for (int i = 0; !bookNumber.isEmpty() && i < int(books_.size()); ++i)
        if (books_[size_t(i)].number == bookNumber) {
            Combo5->setListIndex(i);
            // Fills bills_ for the book found again, so it has to come before the search for the
            // bill below.
            Combo5_Click();
        }
    // If the bill has been taken meanwhile, it is not found and the first free one, chosen by
    // Combo5_Click, stays.
    for (int i = 0; !billNumber.isEmpty() && i < int(bills_.size()); ++i)
        if (bills_[size_t(i)].number == billNumber) {
            List1->setListIndex(i);
            List1_Click();
        }
}

void frm合同收款处理::keepTypedLines(const std::vector<Line> &before) {
    for (int i = 0; i < int(lines_.size()); ++i) {
        Line &now = lines_[size_t(i)];
        // Rows are matched by plan id, because a row added or removed meanwhile shifts the
        // positions.
        const auto was = std::find_if(before.begin(), before.end(),
                                      [&](const Line &l) { return l.plan.id == now.plan.id; });
        // An entry is put back if loading fills the row as it did before. Where 600.00 was filled
        // and 500.00 typed, a reload that fills 600.00 again restores 500.00; if the balance fell
        // to 200.00 meanwhile, the new 200.00 stays.
        if (was == before.end() || !was->typed() || now.selected != was->filledSelected ||
            now.amount != was->filledAmount)
            continue;
        now.selected = was->selected;
        now.amount = kit::keptTyping(now.amount, was->filledAmount, was->amount);
        paintLine(i);
    }
    // The total follows the rows again, which replaces a total typed directly into the box.
    sumAmounts();
}

const BillBook *frm合同收款处理::chosenBook() const {
    const int i = Combo5->ListIndex();
    // Null when no book is chosen. The pointer leads into books_ and holds until fillBooks runs.
    return i >= 0 && i < int(books_.size()) ? &books_[size_t(i)] : nullptr;
}

void frm合同收款处理::Combo5_Click() {
    const BillBook *book = chosenBook();
    if (!book)
        return;
    kit::Hourglass hourglass;
    // The bills of the book chosen before go first, so that a failed read cannot leave them under
    // the new book.
    clearBills();
    try {
        bills_ = contracts::ListUnissuedBills(db::Db::shared(), book->number);
    } catch (const db::DbError &e) {
        hourglass.restore();
        tell(core::errorDescription(e));
        return;
    }
    contracts::addFreeBills(List1, bills_);
    if (!bills_.empty()) {
        // The first free bill is taken as a suggestion and its number shown; the list then opens
        // so that the user can pick another.
        List1->setListIndex(0);
        List1_Click();
        List1->show();
        List1->raise();
    }
}

void frm合同收款处理::List1_Click() {
    const int i = List1->ListIndex();
    // The box merely shows the choice; the bill that gets issued is taken from bills_ by the
    // list's index.
    Text4->setText(i >= 0 ? List1->List(i) : QString());
}

void frm合同收款处理::Command8_Click() {
    List1->setVisible(!List1->isVisible());
    if (List1->isVisible()) {
        List1->raise();
        List1->setFocus();
    }
}

// The browser lists the subjects of the chosen class and category for the
// handling department; the chosen one becomes the receipt's subject, and the
// rows keep their ticks and amounts.
void frm合同收款处理::Command5_Click() {
    const auto chosen = contracts::browseSubject(
        {contract_.departmentCode, Combo2->Text(), Combo3->Text(), QString()});
    // No subject came back from the browser, so the present one stays.
    if (!chosen)
        return;
    try {
        // The browser's name goes in first and stands if applySubject finds no subject for the
        // code.
        Text9->setText(chosen->name);
        applySubject(chosen->code);
    } catch (const db::DbError &e) {
        tell(core::errorDescription(e));
    }
}

QString frm合同收款处理::handlerId() const {
    const int i = Combo4->ListIndex();
    return i >= 0 && i < int(handlers_.size()) ? handlers_[size_t(i)].id : QString();
}

// The stored contract's department goes before the one the caller handed in, which serves when the
// contract was not found.
QString frm合同收款处理::department() const { return receivable_ ? receivable_->department : contract_.departmentCode; }

void frm合同收款处理::Command1_Click() {
    commitEditor();  // an amount typed and not yet entered is taken
    const QString amountText = Text1->text().trimmed();
    const std::optional<Money> amount = Money::parseTyped(amountText);
    // An empty or zero total means there is nothing to book, and the click ends without a message.
    if (amountText.isEmpty() || (amount && amount->isZero()))
        return;
    Label2->setText(QStringLiteral("正在审核信息完整性 … …"));
    if (!amount) {
        tell(kBadAmount, dlg::vbExclamation);
        return;
    }
    std::vector<contracts::ReceiptShare> shares;
    for (int i = 0; i < int(lines_.size()); ++i) {
        const Line &l = lines_[size_t(i)];
        // The amount text decides whether a row takes part, not the tick. A text that does not
        // parse stops the booking and names the row by its grid number, so the first line is row
        // 1.
        if (l.amount.isEmpty())
            continue;
        const std::optional<Money> share = Money::parseTyped(l.amount);
        if (!share) {
            tell(QStringLiteral("第%1行的本次收款金额不是有效的金额，请核对").arg(i + 1), dlg::vbExclamation);
            return;
        }
        // The share carries the plan row as it was read, beside the amount to book on it.
        shares.push_back({*l.plan.image, *share});
    }
    // The total and the shares are judged together here; a text that comes back is the reason for
    // refusing, and nothing has been written yet.
    if (const auto refusal = contracts::receiptAmountsRefusal(*amount, shares)) {
        tell(*refusal, dlg::vbExclamation);
        return;
    }
    try {
        // A receipt without a subject code skips this check. With false, one message at most is
        // shown.
        if (!Text10->text().isEmpty() && !subjectUsable(false))
            return;
    } catch (const db::DbError &e) {
        tell(core::errorDescription(e));
        return;
    }
    if (Combo4->ListIndex() < 0) {
        tell(QStringLiteral("请确定经办人"));
        return;
    }
    if (Text5->text().isEmpty()) {
        tell(QStringLiteral("收款单位不能为空!"), dlg::vbInformation);
        return;
    }
    const BillBook *book = chosenBook();
    const int billIndex = List1->ListIndex();
    // The number box alone is not enough: the book and the list index must be valid too, as bills_
    // is read by that index below.
    if (Text4->text().isEmpty() || !book || billIndex < 0 || billIndex >= int(bills_.size())) {
        tell(QStringLiteral("你未输入发票编号，请核对"));
        Text4->setFocus();
        return;
    }
    // receivable_ is empty when the contract was not found on loading, and the booking below takes
    // its image.
    if (!receivable_) {
        tell(QStringLiteral("合同编号为“%1”的合同不存在").arg(contract_.number));
        return;
    }
    const contracts::FreeBill bill = bills_[size_t(billIndex)];
    contracts::ContractReceipt receipt{*bill.image,
                                       handlerId(),
                                       Text5->text(),
                                       Combo1->ListIndex() >= 0 ? Combo1->Text() : QString(),
                                       DTPicker1->Value(),
                                       *amount,
                                       Text10->text(),
                                       shares};

    kit::Hourglass hourglass;
    // Disabled so that a second click can't book the same receipt again. The failure paths below
    // switch it on again.
    Command1->setEnabled(false);
    Label2->setText(QStringLiteral("正在处理票据记录 … …"));
    db::WriteResult result;
    try {
        result = contracts::bookContractReceipt(db::Db::shared(), core::actingUser(), *receivable_->image, receipt, [this] {
            // Called while the booking is under way. repaint draws at once, where a normal update
            // would wait for the event loop, which does not run until the call returns.
            Label2->setText(QStringLiteral("正在处理收款记录........."));
            Label2->repaint();
        });
    } catch (const db::DbError &e) {
        hourglass.restore();
        Command1->setEnabled(true);
        tell(core::errorDescription(e));
        return;
    }
    hourglass.restore();
    if (!result) {
        Command1->setEnabled(true);
        kit::tellResult(result, QStringLiteral("票据") + bill.number);
        // A conflict means the stored data has moved on, so the content is read again. Other
        // refusals leave the input as it is for the user to correct.
        if (kit::isConflict(result))
            loadContentKeepingChoices();
        return;
    }
    Label2->setText(QStringLiteral("处理完成"));
    // Shows the balances after the receipt. It also enables the button if there are plan rows, so
    // the line that disables it has to follow.
    loadContent();
    Command1->setEnabled(false);  // one receipt per opening
}

// Lists the contract's receipts with their sum and lays the panel over the form. The records are
// read first, so a failed read leaves the panel as it was.
void frm合同收款处理::Command3_Click() {
    std::vector<contracts::ReceiptRecord> records;
    try {
        records = contracts::readReceiptHistory(db::Db::shared(), contract_.number);
    } catch (const db::DbError &e) {
        tell(core::errorDescription(e));
        return;
    }
    FlexGrid::RedrawOff off(MSFlexGrid2);
    MSFlexGrid2->setRows(1 + int(records.size()));
    Money total;
    for (int i = 0; i < int(records.size()); ++i) {
        const contracts::ReceiptRecord &r = records[size_t(i)];
        MSFlexGrid2->setTextMatrix(i + 1, 0, QString::number(i + 1));
        MSFlexGrid2->setTextMatrix(i + 1, 1, dates::show(r.date));
        MSFlexGrid2->setTextMatrix(i + 1, 2, r.amount.toPlain());
        MSFlexGrid2->setTextMatrix(i + 1, 3, r.book);
        MSFlexGrid2->setTextMatrix(i + 1, 4, r.bill);
        total += r.amount;
    }
    WidenGridColumnsToText(MSFlexGrid2, {0, 1, 2, 3, 4});
    // Dates, book and bill numbers are set to the left, apart from the amounts in column 2.
    for (int c : {1, 3, 4})
        MSFlexGrid2->setColAlignment(c, flexAlignLeftCenter);
    Label1[15]->setText(QStringLiteral("合计收入： ") + total.toPlain());
    Picture1->show();
    Picture1->raise();
}

void frm合同收款处理::Command7_Click() {
    // Prints what the panel's grid holds, not a fresh read: receipts booked since the panel was
    // last filled are not on the list.
    const print::GridContent content = core::snapshotOf(*MSFlexGrid2);
    const QString subtitle =
        QStringLiteral("合同编号") + contract_.number + QStringLiteral(" 截至日期") + dates::show(QDate::currentDate());
    // When Printer is set the list goes to that surface; otherwise a printer surface is made for
    // this one print.
    if (Printer) {
        core::PrintGrid(*Printer, content, kScaleTwips, QStringLiteral("合同收款清单"), subtitle, true, 0);
        return;
    }
    print::PrinterSurface printer;
    core::PrintGrid(printer, content, kScaleTwips, QStringLiteral("合同收款清单"), subtitle, true, 0);
}

namespace contracts {

void openContractReceipt(const frm合同收款处理::Contract &contract) {
    auto *w = form<frm合同收款处理>();
    // Opening comes before showing: it sets opened_, so Form_Activate does not look for the
    // contract in the form's properties.
    w->open(contract);
    w->Show(vbModal);
}

}  // namespace contracts
