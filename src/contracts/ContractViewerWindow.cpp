/*
 * Shows one contract, looked up by its number, on three tabs: basic data, payment or receipt plan
 * with totals, and milestones. The number arrives in the Qt property 合同编号, and activation copies
 * it into Text1 and starts the load. The contract is read first, because its department decides
 * which suppliers are offered; then the choice lists are filled, the boxes set and the two grids
 * painted. The category found with the contract's type is handed on to the plan. Nothing here
 * writes to the database.
 */
#include "contracts/ContractViewerWindow.h"

#include "core/Connection.h"
#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/KeyFilters.h"
#include "core/WindowHelpers.h"
#include "masterdata/DepartmentData.h"
#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/controls/FocusHelpers.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

#include <QDateTimeEdit>

using namespace contracts::reg;

namespace {

// Both headings have the same column layout, so showPlan() can fill either kind of plan with the
// same cells. The last column has no heading and holds the line's ID.
const QString kPaymentFormat = QStringLiteral("序|计划付款日期|计划付款金额|已付金额     |余额        |科目代号|");
const QString kReceiptFormat = QStringLiteral("序|计划收款日期|计划收款金额|已收金额     |余额        |科目代号|");

// The box begins 1300 to the right of its label: a left of 120 gives 1420, the position the combo
// boxes in the left column use directly.
QLineEdit *field(QWidget *page, const char *caption, int left, int top, int width = 2600) {
    kit::label(page, QString::fromUtf8(caption), left, top + 30);
    return kit::textBox(page, left + 1300, top, width, 300);
}

DTPicker *picker(QWidget *page, const char *caption, int left, int top) {
    kit::label(page, QString::fromUtf8(caption), left, top + 30);
    auto *p = new DTPicker(page);
    placeTw(p, left + 1300, top, 2600, 300);
    // An empty date shows the earliest date the picker takes.
    p->setMinDate(QDate(1900, 1, 1));
    return p;
}

// A contract without such a date has an invalid QDate, which the picker cannot show. It appears as
// 1900-01-01, so that day on screen stands for no date.
void showDate(DTPicker *p, const QDate &d) { p->setValue(d.isValid() ? d : p->MinDate()); }

}  // namespace

frm合同信息浏览::frm合同信息浏览() {
    setCaption(QStringLiteral("合同信息浏览"));
    setMdiChild(false);
    resize(tw(9600), tw(7400));
    SSTab1 = new SSTab(this);
    placeTw(SSTab1, 120, 120, 9300, 6500);
    SSTab1->setTabs(3);
    SSTab1->setTabCaption(0, QStringLiteral("基本信息"));
    SSTab1->setTabCaption(1, QStringLiteral("付款计划及支付情况"));
    SSTab1->setTabCaption(2, QStringLiteral("节点控制计划"));
    QWidget *p = SSTab1->page(0);
    Text1 = field(p, "合同编号", 120, 150);
    Text1->setReadOnly(true);
    Text2 = field(p, "合同名称", 4600, 150);
    kit::label(p, QStringLiteral("合同类别"), 120, 560);
    Combo1 = new ComboBox(p);
    Combo1->setStyle(2);
    placeTw(Combo1, 1420, 530, 2600, 300);
    DTPicker1 = picker(p, "合同签订日期", 4600, 530);
    DTPicker2 = picker(p, "合同生效日期", 120, 910);
    kit::label(p, QStringLiteral("合同期限"), 4600, 940);
    Text3 = kit::textBox(p, 5900, 910, 1300, 300);
    Combo2 = new ComboBox(p);
    placeTw(Combo2, 7250, 910, 1250, 300);
    for (const char *u : {"年", "月", "日"})
        Combo2->AddItem(QString::fromUtf8(u));
    connect(Combo2, &ComboBox::Click, this, [this] { Combo2_Click(); });
    DTPicker3 = picker(p, "合同终止日期", 120, 1290);
    DTPicker4 = picker(p, "合同中止日期", 4600, 1290);
    kit::label(p, QStringLiteral("合同状态"), 120, 1700);
    Combo3 = new ComboBox(p);
    Combo3->setStyle(2);
    placeTw(Combo3, 1420, 1670, 2600, 300);
    // Every state a register contract can be in, so that none shows empty.
    for (const char *st : {"签约中", "审批通过", "签约完成", "履行中", "已中止", "已作废", "履行完成"})
        Combo3->AddItem(QString::fromUtf8(st));
    // No state is selected until a contract has been loaded.
    Combo3->setListIndex(-1);
    Check1 = new CheckBox(QStringLiteral("合格供方"), p);
    placeTw(Check1, 4600, 1670, 1200, 300);
    kit::label(p, QStringLiteral("合格供方名称"), 5850, 1700);
    Combo4 = new ComboBox(p);
    placeTw(Combo4, 7000, 1670, 2000, 300);
    connect(Check1, &CheckBox::Click, this, [this] { Combo4->setEnabled(Check1->Value() != 0); });
    Text4 = field(p, "对方单位", 120, 2050);
    Text5 = field(p, "对方开户行", 4600, 2050);
    Text6 = field(p, "对方帐号", 120, 2430);
    Text7 = field(p, "对应部门", 4600, 2430);
    Text7->setReadOnly(true);
    Text8 = field(p, "本方签约人", 120, 2810);
    Text9 = field(p, "对方签约人", 4600, 2810);
    Text10 = field(p, "合同金额", 120, 3190);
    Text12 = field(p, "对应续约合同编号", 4600, 3190);
    kit::label(p, QStringLiteral("主要条款"), 120, 3600);
    Text11 = kit::notesBox(p, 1420, 3570, 7500, 2300, 1 << 20);
    for (QLineEdit *box : {Text3, Text10}) {
        events::onKeyPress(box, [box](int &keyAscii) {
            // Return is kept away from the number filter because these boxes use it to move on to
            // the next one.
            if (keyAscii != vbKeyReturn)
                core::FilterDecimalKey(keyAscii, box);
        });
        core::typePastes(box);
    }
    // Enter moves on from box to box, as Tab does.
    for (QWidget *box : std::initializer_list<QWidget *>{Text1, Text2, Text3, Text4, Text5, Text6, Text7, Text8, Text9,
                                                         Text10, Text11, Text12})
        installEnterMovesOn(box);
    // A double click on a date shows the earliest date the picker takes.
    for (DTPicker *p : {DTPicker1, DTPicker2, DTPicker3, DTPicker4}) {
        const auto toMinimum = [p] { p->setValue(p->MinDate()); };
        events::onDblClick(p, toMinimum);
        // The picker's editor contains a line edit of its own, and Qt delivers a double click to
        // the innermost widget under the mouse. The handler is therefore attached to both.
        if (auto *box = p->editor()->findChild<QLineEdit *>())
            events::onDblClick(box, toMinimum);
    }

    MSFlexGrid1 = new FlexGrid(SSTab1->page(1));
    placeTw(MSFlexGrid1, 120, 120, 8900, 5300);
    MSFlexGrid1->setCols(7);
    MSFlexGrid1->setFixedCols(1);
    // The payment heading is a starting value; showPlan() replaces it once it knows which kind of
    // plan the contract has.
    MSFlexGrid1->setFormatString(kPaymentFormat);
    Label20 = kit::label(SSTab1->page(1), QStringLiteral("合计"), 120, 5550, 8900, 300);
    MSFlexGrid2 = new FlexGrid(SSTab1->page(2));
    placeTw(MSFlexGrid2, 120, 120, 8900, 5700);
    MSFlexGrid2->setCols(8);
    MSFlexGrid2->setFixedCols(1);
    MSFlexGrid2->setFormatString(QStringLiteral(
        "<序|<阶段      |<要求                     |<时间节点   |完成情况             |检查人     |检查日期|"));
    Command4 = kit::button(this, QStringLiteral("关闭"), 8200, 6750, 1200, 400);
    connect(Command4, &QPushButton::clicked, this, [this] { Unload(); });
}

void frm合同信息浏览::Form_Load() { CenterInMdi(this); }

// The opener has to set the property before the window is activated. With an empty property the
// number already in Text1 is looked up.
void frm合同信息浏览::Form_Activate() {
    const QString number = property("合同编号").toString();
    if (!number.isEmpty())
        Text1->setText(number);
    显示合同();
}

// Rebuilds both lists from the database. Entry 0 of Combo4 is 无, for no supplier, so the suppliers
// themselves start at index 1; 显示合同() depends on that.
void frm合同信息浏览::填充列表(const QString &department) {
    const db::Db db = db::Db::shared();
    Combo1->Clear();
    for (const ContractType &t : contractTypes(db))
        Combo1->AddItem(t.item());
    Combo4->Clear();
    Combo4->AddItem(QStringLiteral("无"));
    for (const Supplier &s : departmentSuppliers(db, department))
        Combo4->AddItem(s.item());
}

// The whole load runs in one try block, including the two grids. A database error at some step is
// told to the user, and the steps after it are skipped.
void frm合同信息浏览::显示合同() {
    try {
        const db::Db db = db::Db::shared();
        const std::optional<Contract> found = loadContractByNumber(db, Text1->text().trimmed());
        // The lists must be filled before the type and supplier are selected from them below. For
        // a number that is not found, the department passed is empty.
        填充列表(found ? found->department : QString());
        if (!found) {
            dlg::MsgBox(QStringLiteral("没有找到合同%1").arg(Text1->text().trimmed()), dlg::vbInformation);
            return;
        }
        const Contract &c = *found;
        Text2->setText(c.name);
        // Filled from the type whose code matches the contract's. It stays empty when no type
        // matches, and showPlan() then receives the empty text.
        QString category;
        for (const ContractType &t : contractTypes(db))
            if (t.code == c.typeCode) {
                Combo1->setText(t.item());
                category = t.category;
                break;
            }
        showDate(DTPicker1, c.signing);
        showDate(DTPicker2, c.effective);
        Text3->setText(c.term);
        Combo2->setEditText(c.termUnit);
        // Set after the term and its unit, so the end date stored with the contract is what
        // remains on screen.
        showDate(DTPicker3, c.end);
        showDate(DTPicker4, c.terminated);
        // A state missing from the list gives -1, which leaves the box without a selection.
        const int state = Combo3->findText(c.state);
        Combo3->setListIndex(state);
        // Its change (Click) enables or disables the supplier box; an
        // unchanged box leaves it as it is.
        Check1->setValue(c.qualified ? 1 : 0);
        // Starts from 无 and moves on only for a qualified supplier whose code is in the list. The
        // code is the part before the first space: an entry "S01 Name" matches the code "S01".
        // Without a match 无 stays selected.
        Combo4->setListIndex(0);
        if (c.qualified)
            for (int i = 1; i < Combo4->ListCount(); ++i)
                if (Combo4->List(i).section(QLatin1Char(' '), 0, 0) == c.supplierCode)
                    Combo4->setListIndex(i);
        Text4->setText(c.counterparty);
        Text5->setText(c.bank);
        Text6->setText(c.account);
        // The bare code is the fallback: it is shown when the department is not among the current
        // ones. A match shows code and name.
        QString department = c.department;
        for (const masterdata::DepartmentEntry &d : masterdata::readCurrentDepartments(db, masterdata::DepartmentOrder::Code))
            if (d.code == c.department)
                department = d.code + QLatin1Char(' ') + d.name;
        Text7->setText(department);
        Text8->setText(c.ownSignatory);
        Text9->setText(c.otherSignatory);
        // A contract without an amount shows 0.00, the same as an amount of zero would be expected
        // to read.
        Text10->setText(c.amount ? c.amount->toHashDot() : QStringLiteral("0.00"));
        Text11->setPlainText(c.terms);
        Text12->setText(c.renewedBy);
        showPlan(c, category);
        showMilestones(c.number);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// Paints the plan's lines and their total. The paid or received amount is not read but worked out
// as planned minus balance: 1000 planned with a balance of 400 shows 600.
void frm合同信息浏览::showPlan(const Contract &c, const QString &category) {
    const ViewerPlan plan = viewerPlan(db::Db::shared(), c.number, category, core::serverDate(db::Db::shared()));
    // When the plan is not known, the grid is cut to two rows and the total line to its bare
    // caption.
    if (!plan.known) {
        MSFlexGrid1->setRows(2);
        Label20->setText(QStringLiteral("合计"));
        return;
    }
    // The kind of plan decides the heading here and, further down, whether the balance is called
    // receivable or payable.
    MSFlexGrid1->setFormatString(plan.receipts ? kReceiptFormat : kPaymentFormat);
    FlexGrid::RedrawOff quiet(MSFlexGrid1);
    MSFlexGrid1->setRows(1 + int(plan.lines.size()));
    for (int i = 0; i < int(plan.lines.size()); ++i) {
        const ViewerPlanLine &l = plan.lines[size_t(i)];
        const QStringList cells{QString::number(i + 1), dates::show(l.date), l.planned.toPlain(),
                                (l.planned - l.balance).toPlain(), l.balance.toPlain(), l.subject,
                                QString::number(l.id)};
        for (int col = 0; col < cells.size(); ++col)
            MSFlexGrid1->setTextMatrix(i + 1, col, cells[col]);
        // A due line is marked on its date cell alone, since the range begins and ends at column
        // 1.
        if (l.due)
            kit::paintRange(MSFlexGrid1, i + 1, 1, i + 1, 1, vbButtonFace, vbWindowText);
    }
    // The heading is set anew on each load, so the ID column gets its zero width after that. It is
    // also left out of the widening below.
    MSFlexGrid1->setColWidth(6, 0);
    WidenGridColumnsToText(MSFlexGrid1, {1, 2, 3, 4, 5});
    Label20->setText(QStringLiteral("合同总金额：%1%2%3")
                         .arg(plan.plannedTotal.toPlain(),
                              plan.receipts ? QStringLiteral("   应收余额：") : QStringLiteral("   应付余额："),
                              plan.balanceTotal.toPlain()));
}

// Fills the milestone grid, with the ID in the eighth column, which is then given zero width.
void frm合同信息浏览::showMilestones(const QString &number) {
    const std::vector<Milestone> list = milestones(db::Db::shared(), number);
    FlexGrid::RedrawOff quiet(MSFlexGrid2);
    MSFlexGrid2->setRows(1 + int(list.size()));
    for (int i = 0; i < int(list.size()); ++i) {
        const Milestone &m = list[size_t(i)];
        const QStringList cells{QString::number(i + 1), m.stage,   m.requirement,        dates::show(m.deadline),
                                m.result,               m.checker, dates::show(m.checked), QString::number(m.id)};
        for (int col = 0; col < cells.size(); ++col)
            MSFlexGrid2->setTextMatrix(i + 1, col, cells[col]);
    }
    MSFlexGrid2->setColWidth(7, 0);
    // The rows are fitted after the cells are filled, because the fit depends on their text. The
    // ID column is left out.
    for (int r = 1; r < MSFlexGrid2->Rows(); ++r)
        FitGridRowToText(MSFlexGrid2, r, {0, 1, 2, 3, 4, 5, 6});
    for (int c = 1; c <= 6; ++c)
        MSFlexGrid2->setColAlignment(c, flexAlignLeftCenter);
}

// Works out the end date from the effective date, the number in Text3 and the chosen unit. It runs
// when a unit is chosen; an empty term, or one from which termEnd() gives no date, leaves
// DTPicker3 as it was.
void frm合同信息浏览::Combo2_Click() {
    if (Text3->text().isEmpty())
        return;
    if (const auto end = termEnd(DTPicker2->Value(), leadingNumber(Text3->text()), Combo2->currentText()))
        DTPicker3->setValue(*end);
}
