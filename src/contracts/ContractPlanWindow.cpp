/*
 * Runs the dialog that shows, edits and generates the receipt or payment plan of one contract. The
 * grid is painted from rows_, and the entry panel edits one of those rows, with panelRow_ naming
 * the row it was filled from. Typing goes into rows_ through putPanelIntoGrid and reaches the
 * database when the plan is saved, while deleting a stored row or clearing the plan writes at
 * once. Those writes are given contract_ and listed_, the state found by readPlan, and a conflict
 * leads to a fresh read. The contract and the caption must be set before the window is shown,
 * because activation takes the side from the caption and loads by the contract number.
 */
#include "contracts/ContractPlanWindow.h"

#include "core/ActingUser.h"

#include "contracts/PlanControls.h"
#include "core/ErrorMessages.h"
#include "core/FixedFrame.h"
#include "core/FormKit.h"
#include "core/WindowHelpers.h"
#include "platform/db/DbError.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

using namespace contracts;
namespace gen = contracts::plangen;

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

// More than a title: openContractPlan sets this caption and decideSide compares against it to
// choose the side, so both must use the same constant.
const QString kReceiptCaption = u("合同收款计划设置");
const QString kAddPlan = u("新增计划");
// Doubles as the add-mode marker: inAddMode compares the text of Command2 with it.
const QString kCancelAdd = u("取消新增");

DTPicker *picker(QWidget *parent, int left, int top, int width) {
    auto *p = new DTPicker(parent);
    placeTw(p, left, top, width, 300);
    return p;
}

OptionButton *option(QWidget *parent, const QString &caption, int left, int top, int width) {
    auto *o = new OptionButton(caption, parent);
    placeTw(o, left, top, width, 300);
    return o;
}

QLabel *redLabel(QWidget *parent, const QString &caption, int left, int top, int width, int height) {
    QLabel *l = kit::label(parent, caption, left, top, width, height);
    l->setWordWrap(true);
    l->setStyleSheet(u("color: red;"));
    return l;
}

}  // namespace

// The controls have to exist before panel_ is bound to them, so both build steps come first. The
// generation panel is built second and so lies above the plan area it overlaps.
frm合同收付款计划设置::frm合同收付款计划设置() {
    setCaption(u("收付款计划"));
    core::UseFixedDialogFrame(this, 10260, 8750);
    setMdiChild(false);
    buildPlanArea();
    buildGenerationPanel();

    panel_.other(
        [this](const PanelInstalment *p) {
            // A picker needs some date, so an instalment without one shows today. The flag and the
            // value shown are kept so that putPanelIntoGrid can tell an untouched picker from a
            // date the user chose.
            panelDateNone_ = !p || !p->values.date.isValid();
            DTPicker1->setValue(panelDateNone_ ? QDate::currentDate() : p->values.date);
            // Read back from the picker, so that the later comparison is with what the picker
            // itself reports.
            panelDateShown_ = DTPicker1->Value();
        },
        [this] { return QVariant(DTPicker1->Value()); }, [this](const QVariant &typed) { DTPicker1->setValue(typed.toDate()); });
    // The amount first: its change copies itself into 余额, which follows.
    panel_.text(Text1, [](const PanelInstalment &p) { return p.values.amount.toPlain(); });
    // A missing balance shows as empty text, which putPanelIntoGrid turns back into no balance; a
    // balance of zero stays a number.
    panel_.text(Text2, [](const PanelInstalment &p) { return p.values.balance ? p.values.balance->toPlain() : QString(); });
    panel_.text(Text3, [](const PanelInstalment &p) { return p.values.condition; });
    // Leaving a row commits what was typed for it. Moves made by setRow or a repaint can arrive
    // here too, which is why such code parks panelRow_ at -1 first.
    kit::onRowMove(MSFlexGrid1, this, [this](int, int) { gridRowMoved(); });
}

// The captions here are the payment ones; decideSide rewrites them for the side in use.
void frm合同收付款计划设置::buildPlanArea() {
    Label1 = kit::label(this, QString(), 120, 120, 6000, 300);
    Label13[0] = kit::label(this, u("合同金额："), 6300, 120, 1000, 300);
    Label13[1] = kit::label(this, QString(), 7300, 120, 2600, 300);

    MSFlexGrid1 = new FlexGrid(this);
    placeTw(MSFlexGrid1, 120, 480, 9900, 4250);
    // Columns 0 to 5 are the visible ones; column 6 carries the stored ID and is kept at width 0.
    MSFlexGrid1->setCols(7);
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setFixedRows(1);
    MSFlexGrid1->setFixedCols(1);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });

    Frame1 = planFrame(this, u("付款信息"), 120, 4850, 7400, 3000);
    Label2 = kit::label(Frame1, u("付款日期"), 150, 360, 900, 300);
    DTPicker1 = picker(Frame1, 1100, 330, 1700);
    Label3 = kit::label(Frame1, u("付款金额"), 3000, 360, 900, 300);
    Text1 = kit::textBox(Frame1, 3950, 330, 1500, 300);
    Text1->setAlignment(Qt::AlignRight);
    Label4 = kit::label(Frame1, u("余额"), 150, 780, 900, 300);
    Text2 = kit::textBox(Frame1, 1100, 750, 1700, 300);
    Text2->setAlignment(Qt::AlignRight);
    Label5 = kit::label(Frame1, u("付款条件"), 150, 1200, 900, 300);
    Text3 = kit::notesBox(Frame1, 1100, 1170, 6100, 1650, 2000);
    // The outstanding part follows the amount as it is typed; the user may
    // change it afterwards.
    connect(Text1, &QLineEdit::textChanged, this, [this](const QString &t) { Text2->setText(t); });

    // Captured by reference and moved down 420 by each sideButton call, so the order of the calls
    // is the order on screen: the first button sits at 4930, the second at 5350.
    int top = 4930;
    const auto sideButton = [&](const QString &caption) {
        QPushButton *b = kit::button(this, caption, 7750, top, 2200, 380);
        top += 420;
        return b;
    };
    Command2 = sideButton(kAddPlan);
    Command1 = sideButton(u("计划确定"));
    Command3 = sideButton(u("计划删除"));
    Command8 = sideButton(u("计划保存"));
    Command9 = sideButton(u("清空计划"));
    Command5 = sideButton(u("自动生成计划"));
    Command4 = sideButton(u("关闭"));
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
}

// Builds the hidden panel that Command5_Click opens over the grid. It has four methods in Option4,
// with the inputs of the last three in frames of their own.
void frm合同收付款计划设置::buildGenerationPanel() {
    Picture1 = new PictureBox(this);
    placeTw(Picture1, 120, 480, 7500, 7800);
    Picture1->setBorderStyle(1);
    Picture1->hide();

    Label12 = kit::label(Picture1, u("总金额"), 120, 150, 600, 300);
    Text8 = kit::textBox(Picture1, 750, 120, 1500, 300);
    Text8->setText(u("0"));
    Text8->setAlignment(Qt::AlignRight);
    // Display only: generation calculates with total_, not with this text.
    Text8->setReadOnly(true);
    Label7[0] = kit::label(Picture1, u("起始"), 2450, 150, 450, 300);
    DTPicker2 = picker(Picture1, 2900, 120, 1600);
    Label7[1] = kit::label(Picture1, u("终止"), 4700, 150, 450, 300);
    DTPicker3 = picker(Picture1, 5150, 120, 1600);
    // These dates stay in the pickers unless openContractPlan can parse a start or end date for
    // the contract.
    DTPicker2->setValue(QDate(2009, 5, 23));
    DTPicker3->setValue(QDate(2009, 5, 23));

    // The frames of the methods lie over Frame3 without being its children:
    // an option button's group is every button under its parent, nested
    // ones included, and the periods must not join the methods' group.
    Frame3 = planFrame(Picture1, u("收/付款方式"), 120, 500, 7250, 6800);

    Option4[0] = option(Frame3, u("每次相同金额"), 120, 300, 1600);
    Label6[0] = kit::label(Frame3, u("计划次数"), 1800, 330, 800, 300);
    Text4 = kit::textBox(Frame3, 2600, 300, 500, 300);
    Text4->setText(u("1"));
    Text4->setAlignment(Qt::AlignCenter);
    Combo1 = new ComboBox(Frame3);
    Combo1->setStyle(vbComboDropdownList);
    placeTw(Combo1, 3200, 300, 700, 300);
    // The order must match gen::Unit, because Command6_Click casts the list index straight to it.
    for (const char *unit : {"元", "角", "分"})
        Combo1->AddItem(u(unit));
    Label6[4] = kit::label(Frame3, u("付款日期"), 4000, 330, 800, 300);
    Text10 = kit::textBox(Frame3, 4800, 300, 450, 300);
    Text10->setText(u("25"));
    Text10->setAlignment(Qt::AlignCenter);
    Check1 = new CheckBox(u("最后一次收/付款补差"), Frame3);
    placeTw(Check1, 1800, 680, 2400, 300);
    Check2 = new CheckBox(u("先做后付"), Frame3);
    placeTw(Check2, 4300, 680, 1200, 300);

    Option4[1] = option(Frame3, u("按比例确定每次金额"), 120, 1100, 2300);
    // The frame is a child of Picture1, so the offset of Frame3 (120, 500) is added to the place
    // wanted inside it: 120 + 2450 = 2570 across and 500 + 1050 = 1550 down.
    frame4 = planFrame(Picture1, u("比例设置"), 120 + 2450, 500 + 1050, 4650, 1800);
    Text7 = kit::notesBox(frame4, 100, 250, 4450, 500, 2000);
    Label11[0] = redLabel(frame4,
                          u("示例：如果采用09年1月8日为30%，09年4月10日为40%和09年12月18日为30%的方式支付，则输入"
                            "30[20090108]/40[20090408]/30[20091218]"),
                          100, 780, 4450, 950);

    Option4[2] = option(Frame3, u("按周期计算次数和金额"), 120, 3000, 2300);
    Frame2 = planFrame(Picture1, u("周期"), 120 + 2450, 500 + 2950, 4650, 2150);
    Option1[0] = option(Frame2, u("按月"), 100, 250, 750);
    Option1[1] = option(Frame2, u("按季度"), 850, 250, 900);
    Option1[2] = option(Frame2, u("按年"), 1750, 250, 750);
    Option1[3] = option(Frame2, u("控制节点"), 100, 580, 1200);
    Label11[1] = kit::label(Frame2, u("请输入所选节点的收付比例"), 100, 900, 2300, 300);
    Text9 = kit::textBox(Frame2, 100, 1180, 2300, 300);
    Label11[2] = redLabel(Frame2, u("20/70/10表示三次付款比例为20%、70%和10%"), 100, 1500, 2400, 580);
    List1 = new ListBox(Frame2);
    List1->setStyle(vbListBoxCheckbox);
    placeTw(List1, 2550, 250, 2000, 1800);

    Option4[3] = option(Frame3, u("长期合同"), 120, 5250, 1600);
    Frame5 = planFrame(Picture1, u("计划设置"), 120 + 2450, 500 + 5200, 4650, 1500);
    Label11[4] = kit::label(Frame5, u("起始日期"), 100, 280, 800, 300);
    DTPicker4 = picker(Frame5, 900, 250, 1500);
    Label6[1] = kit::label(Frame5, u("计划次数"), 2550, 280, 800, 300);
    Text6 = kit::textBox(Frame5, 3350, 250, 600, 300);
    Text6->setText(u("1"));
    Text6->setAlignment(Qt::AlignCenter);
    Label6[2] = kit::label(Frame5, u("计划每次金额"), 100, 700, 1100, 300);
    Text5 = kit::textBox(Frame5, 1200, 670, 1300, 300);
    Text5->setAlignment(Qt::AlignRight);
    Label6[3] = kit::label(Frame5, u("（元）"), 2550, 700, 600, 300);
    // The long-term periods run backwards, 7 for month, 6 for quarter and 5 for year, and index 4
    // is not used. chosenPeriod depends on these numbers.
    Option1[7] = option(Frame5, u("按月"), 100, 1090, 800);
    Option1[6] = option(Frame5, u("按季度"), 1000, 1090, 1000);
    Option1[5] = option(Frame5, u("按年"), 2100, 1090, 800);

    Command6 = kit::button(Picture1, u("生成计划"), 4400, 7350, 1350, 380);
    Command7 = kit::button(Picture1, u("取消"), 5900, 7350, 1350, 380);

    for (int i = 0; i < 4; ++i)
        connect(Option4[i], &OptionButton::Click, this, [this, i] { Option4_Click(i); });
    for (int i : {0, 1, 2, 3, 5, 6, 7})
        connect(Option1[i], &OptionButton::Click, this, [this, i] { Option1_Click(i); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });

    Label6[4]->setEnabled(false);
    // The two period groups have different parents, Frame2 and Frame5, so each can hold its own
    // choice; both start at month.
    Option1[0]->setValue(true);
    Option1[7]->setValue(true);
    Option4[1]->setValue(true);
    // Called directly, so that the enabled state of the inputs matches the starting choice without
    // relying on setValue to raise Click.
    Option4_Click(1);
    Option1_Click(0);
}

void frm合同收付款计划设置::Form_Load() {
    setFixedSize(designSize());
    CenterInMdi(this);
    DTPicker1->setValue(QDate::currentDate());
    DTPicker4->setValue(QDate::currentDate());
}

// The side comes first: it sets the grid's headings, and loadPlan reads the plan of side_.
void frm合同收付款计划设置::Form_Activate() {
    decideSide();
    loadPlan();
    loadNodes();
    MSFlexGrid1->setColWidth(6, 0);
    // The panel keeps the date of the instalment it shows: a date of today
    // would go into that instalment with its next 计划确定.
    Combo1->setListIndex(0);
}

QString frm合同收付款计划设置::contractNumber() const { return number_; }

// amountText is the amount as the caller's editor shows it. It is kept as text in the label, and
// Command5_Click later compares it with the stored amount.
void frm合同收付款计划设置::setContract(const QString &number, const QString &name, const QString &amountText) {
    number_ = number;
    Label1->setText(number + QLatin1Char(' ') + name.trimmed());
    Label13[1]->setText(amountText);
}

// The mode has no flag of its own; whatever sets the text of Command2 switches it.
bool frm合同收付款计划设置::inAddMode() const { return Command2->text() == kCancelAdd; }

void frm合同收付款计划设置::decideSide() {
    // Any caption other than the receipt one means payment.
    side_ = Caption() == kReceiptCaption ? PlanSide::Receipt : PlanSide::Payment;
    const bool receipt = side_ == PlanSide::Receipt;
    const QString word = receipt ? u("收款") : u("付款");
    Frame1->setTitle(word + u("信息"));
    Label2->setText(word + u("日期"));
    Label3->setText(word + u("金额"));
    Label4->setText(u("余额"));
    Label5->setText(word + u("条件"));
    // The word fills all three %1 places, so for 收款 the headings read 收款日期, 收款金额 and 收款条件. The six
    // headings belong to columns 0 to 5; the ID column has none.
    MSFlexGrid1->setFormatString(u("^序|<合同编号    |<%1日期   |>%1金额    |>余额        |<%1条件                      |").arg(word));
}

// ------------------------------------------------------------------ grid

void frm合同收付款计划设置::paintRow(int index) {
    const PlanInstalment &p = rows_[index];
    // Grid row 0 is the heading, so rows_[0] is painted in grid row 1.
    const int r = index + 1;
    MSFlexGrid1->setTextMatrix(r, 0, QString::number(r));
    MSFlexGrid1->setTextMatrix(r, 1, contractNumber());
    MSFlexGrid1->setTextMatrix(r, 2, dates::show(p.date));
    MSFlexGrid1->setTextMatrix(r, 3, p.amount.toPlain());
    MSFlexGrid1->setTextMatrix(r, 4, p.balance ? p.balance->toPlain() : QString());
    MSFlexGrid1->setTextMatrix(r, 5, p.condition);
    // An instalment not yet saved has ID 0 and leaves the cell empty.
    MSFlexGrid1->setTextMatrix(r, 6, p.id ? QString::number(p.id) : QString());
    WidenGridColumnsToText(MSFlexGrid1, {0, 1, 2, 3, 4, 5});
    MSFlexGrid1->setColWidth(6, 0);
}

// The row count is set first so that the rows painted below exist and surplus ones go. Callers set
// panelRow_ to -1 beforehand, or a row move during the repaint could write the panel into a row.
void frm合同收付款计划设置::repaintGrid() {
    MSFlexGrid1->setRows(static_cast<int>(rows_.size()) + 1);
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
        paintRow(i);
}

// Gives the index in rows_ of the grid's current row, or -1 for an empty plan. A grid row outside
// the instalments counts as the last one: with three instalments, grid row 2 gives 1 and grid row
// 0 gives 2.
int frm合同收付款计划设置::currentIndex() const {
    if (rows_.empty())
        return -1;
    const int r = MSFlexGrid1->Row();
    return r >= 1 && r <= static_cast<int>(rows_.size()) ? r - 1 : static_cast<int>(rows_.size()) - 1;
}

void frm合同收付款计划设置::clearPanel() {
    panelRow_ = -1;
    panel_.showNone();
}

PanelInstalment frm合同收付款计划设置::panelRowOf(const PlanInstalment &p) const {
    PanelInstalment shown{p, std::nullopt};
    // Only an instalment that has a stored image gets a key; a new one has none to be recognised
    // by.
    if (p.image)
        shown.image = PanelInstalment::Key{QVariant(p.id)};
    return shown;
}

// The index must be valid, as it is not checked here. panelRow_ is set together with the contents
// because putPanelIntoGrid later writes back to that row.
void frm合同收付款计划设置::showRowInPanel(int index) {
    panelRow_ = index;
    panel_.show(panelRowOf(rows_[size_t(index)]));
}

// ------------------------------------------------------------------ loading

void frm合同收付款计划设置::readPlan() {
    // No move of the grid's row while it is painted anew commits the panel.
    panelRow_ = -1;
    // Emptied before the read, so a database error leaves an empty grid and no listed_. Save and
    // clear then report the contract as gone instead of writing from stale data.
    rows_.clear();
    listed_.reset();
    contract_.reset();
    try {
        // The contract as it stands when its plan is read: the plan's writes
        // hold it so.
        if (const auto c = contracts::reg::loadContractByNumber(db::Db::shared(), contractNumber()))
            contract_ = c->image;
        // rows_ is the copy the user edits; listed_ stays as the plan was read and is what later
        // writes are given to compare with.
        ListedPlan plan = loadListedPlan(db::Db::shared(), side_, contractNumber());
        rows_ = std::move(plan.rows);
        listed_ = std::move(plan.listed);
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
    }
    repaintGrid();
}

// Reads the plan again after a conflict and looks for the panel's instalment among the new rows
// with panel_.isOf, because its old index may now belong to another row.
void frm合同收付款计划设置::reloadAfterRefusal() {
    readPlan();
    if (inAddMode())
        return;  // the panel holds a new instalment's typing, no stored one
    int index = -1;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (panel_.isOf(panelRowOf(rows_[i])))
            index = int(i);
    // The instalment is no longer in the plan. panelRow_ stays at -1 from readPlan, so outside add
    // mode the panel cannot be written into some other row.
    if (index < 0) {
        panel_.showStored(nullptr);
        return;
    }
    // The row is moved while panelRow_ is still -1, so gridRowMoved ignores it; the panel is tied
    // to its row again only at the end.
    MSFlexGrid1->setRow(index + 1);
    const PanelInstalment stored = panelRowOf(rows_[size_t(index)]);
    panel_.showStored(&stored);
    panelRow_ = index;
}

// Commits typing when the grid's row changes. In add mode the typing belongs to no row yet, and a
// panelRow_ of -1 means that the panel has no row or that the program itself is moving.
void frm合同收付款计划设置::gridRowMoved() {
    if (inAddMode() || panelRow_ < 0 || !panel_.typed())
        return;
    // With false the grid stays on the row the user moved to; true would pull it back to the row
    // just left.
    putPanelIntoGrid(false);
}

void frm合同收付款计划设置::loadPlan() {
    readPlan();
    if (rows_.empty()) {
        // Command2_Click toggles, so the caption is set to the resting one first; the call then
        // opens add mode for an empty plan.
        Command2->setText(kAddPlan);
        Command2_Click();
        return;
    }
    // The last instalment is shown first. Since readPlan left panelRow_ at -1, this move commits
    // nothing.
    MSFlexGrid1->setRow(static_cast<int>(rows_.size()));
    showRowInPanel(static_cast<int>(rows_.size()) - 1);
    Command2->setText(kAddPlan);
}

void frm合同收付款计划设置::loadNodes() {
    List1->Clear();
    nodes_.clear();
    try {
        nodes_ = loadPlanNodes(db::Db::shared(), contractNumber());
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
    }
    // A failed read also ends here, with no nodes, and so the node method cannot be chosen.
    if (nodes_.empty()) {
        List1->setEnabled(false);
        Option1[3]->setEnabled(false);
        return;
    }
    // List entry i stands for nodes_[i]; Command6_Click looks up deadlines by that index, so
    // neither may be sorted or filtered alone.
    for (const PlanNode &n : nodes_)
        List1->AddItem(n.stage);
    Option1[3]->setEnabled(true);
}

// ------------------------------------------------------------------ actions

void frm合同收付款计划设置::MSFlexGrid1_Click() {
    const int i = currentIndex();
    if (i < 0)
        return;
    // The panel is filled before setRow, so that the row move below finds nothing typed. This also
    // replaces the typing of a new instalment, whose add mode ends at the bottom.
    showRowInPanel(i);
    MSFlexGrid1->setRow(i + 1);
    MSFlexGrid1->setCol(0);
    MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1);
    DTPicker1->setFocus();
    Command2->setText(kAddPlan);
}

// Toggles add mode. The first click empties the panel for a new instalment, the second drops it
// and returns to the current row. clearPanel unties the panel first, so nothing typed is committed
// either way.
void frm合同收付款计划设置::Command2_Click() {
    clearPanel();
    if (!inAddMode()) {
        DTPicker1->setFocus();
        Command2->setText(kCancelAdd);
        return;
    }
    if (const int i = currentIndex(); i >= 0) {
        showRowInPanel(i);
        DTPicker1->setFocus();
    }
    Command2->setText(kAddPlan);
}

void frm合同收付款计划设置::Command1_Click() { putPanelIntoGrid(true); }

// Amounts are checked here, where the user can still correct them, so that
// the grid only ever holds what 计划保存 can store.
bool frm合同收付款计划设置::putPanelIntoGrid(bool selectRow) {
    // Both amounts are checked before rows_ is touched, so a refusal changes neither the list nor
    // the grid and leaves the typing in place.
    const QString title = core::programName();
    if (Text1->text().trimmed().isEmpty()) {
        dlg::MsgBox(u("请输入") + Label3->text() + u("！"), dlg::vbInformation, title);
        Text1->setFocus();
        return false;
    }
    const auto amount = Money::parseTyped(Text1->text());
    if (!amount) {
        dlg::MsgBox(Label3->text() + u("不是有效的金额（最多两位小数）"), dlg::vbInformation, title);
        Text1->setFocus();
        return false;
    }
    // Unlike the amount, the balance may be left empty and is then kept as no balance, not as
    // zero.
    std::optional<Money> balance;
    if (!Text2->text().trimmed().isEmpty()) {
        balance = Money::parseTyped(Text2->text());
        if (!balance) {
            dlg::MsgBox(u("余额不是有效的金额（最多两位小数）"), dlg::vbInformation, title);
            Text2->setFocus();
            return false;
        }
    }
    // Outside add mode the panel writes back into the row it was filled
    // from, wherever the grid's current row has moved since.
    int index = panelRow_;
    // Adding does not end the mode, so a further 计划确定 appends another instalment.
    const bool adding = inAddMode();
    if (adding) {
        rows_.push_back({});
        index = static_cast<int>(rows_.size()) - 1;
        // One heading row plus index + 1 instalments: the first instalment, index 0, needs two
        // grid rows.
        MSFlexGrid1->setRows(index + 2);
    } else if (index < 0 || index >= static_cast<int>(rows_.size())) {
        return false;
    }
    // Taken after push_back, which may move the vector's elements and would leave an earlier
    // reference dangling.
    PlanInstalment &p = rows_[size_t(index)];
    // A row without a date keeps none unless the user chose one.
    const bool dateChosen = adding || !panelDateNone_ || DTPicker1->Value() != panelDateShown_;
    // If a row without a date was shown with 3 March, an untouched picker leaves it without one,
    // while changing the picker to 5 March stores 5 March.
    p.date = dateChosen ? DTPicker1->Value() : QDate();
    p.amount = *amount;
    p.balance = balance;
    p.condition = Text3->toPlainText();
    paintRow(index);
    if (!adding) {
        // The panel shows its row as the grid holds it now: nothing is typed.
        const PanelInstalment now = panelRowOf(p);
        panel_.show(now);
    }
    if (selectRow) {
        // Parked at -1 so that gridRowMoved does not take this move for the user leaving the row.
        const int keep = panelRow_;
        panelRow_ = -1;
        MSFlexGrid1->setRow(index + 1);
        panelRow_ = keep;
    }
    return true;
}

void frm合同收付款计划设置::Command3_Click() {
    const int i = currentIndex();
    if (i < 0)
        return;
    // Done before the question so that the date asked about is the one just typed.
    gridRowMoved();  // typing for the panel's own row goes there first
    const QString question = u("确定要删除") + dates::show(rows_[i].date) + u("的收/付款计划吗？");
    if (dlg::MsgBox(question, dlg::vbYesNo | dlg::vbExclamation, core::programName()) != dlg::vbYes)
        return;
    // An instalment without an image was never stored, so it is just taken out of the list below.
    if (rows_[i].image) {
        try {
            // Refused and ChangedMeanwhile stop the deletion here; any other result goes on to
            // take the row out of the grid.
            const db::WriteResult r = contract_ ? deleteInstalment(db::Db::shared(), core::actingUser(), *contract_, *rows_[i].image)
                                                : db::WriteResult::gone(u("合同%1").arg(contractNumber()));
            // A row another workstation deleted already is gone as asked.
            if (r.kind == db::WriteResult::Kind::Refused) {
                kit::tellResult(r, QString(), dlg::vbInformation, core::programName());
                return;
            }
            if (r.kind == db::WriteResult::Kind::ChangedMeanwhile) {
                kit::tellResult(r, u("合同%1的计划").arg(contractNumber()));
                reloadAfterRefusal();
                return;
            }
        } catch (const db::DbError &e) {
            core::showProgramNamedDescription(e);
            return;
        }
    }
    panelRow_ = -1;  // refilled below from the row that becomes current
    // The stored row must leave listed_ too, or the next save would start from a plan that still
    // contains it. The key is read from rows_[i], so this has to come before the erase.
    if (rows_[size_t(i)].image && listed_)
        listed_ = listedWithout(*listed_, std::visit([](const auto &image) { return image.key(); }, *rows_[size_t(i)].image));
    rows_.erase(rows_.begin() + i);
    repaintGrid();
    if (rows_.empty()) {
        Command2_Click();
        return;
    }
    // Selects the row that moved up into the gap, or the new last one. Of three instalments,
    // deleting the second selects grid row 2; deleting the third gives min(3, 2) = 2.
    MSFlexGrid1->setRow(std::min(i + 1, static_cast<int>(rows_.size())));
    MSFlexGrid1_Click();
}

void frm合同收付款计划设置::Command8_Click() {
    if (rows_.empty())
        return;
    try {
        // Passes the plan as read and the plan as edited in one call. Text still in the panel is
        // not part of it until it is put into the grid. Without contract_ or listed_ nothing is
        // written and the result says gone.
        const db::WriteResult r = contract_ && listed_
                                      ? saveInstalments(db::Db::shared(), core::actingUser(), *contract_, side_, *listed_, rows_)
                                      : db::WriteResult::gone(u("合同%1").arg(contractNumber()));
        if (!r.isDone()) {
            kit::tellResult(r, u("合同%1的计划").arg(contractNumber()));
            // Only a conflict reads the plan again; after another failure the edited rows stay for
            // the user to correct.
            if (kit::isConflict(r))
                reloadAfterRefusal();
            return;
        }
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
        return;
    }
    // Repainting can move the grid's row, so the row and the panel's tie are remembered, the tie
    // is cut meanwhile, and both are put back.
    const int current = MSFlexGrid1->Row();
    const int panelRow = panelRow_;
    panelRow_ = -1;
    repaintGrid();
    MSFlexGrid1->setRow(current);
    panelRow_ = panelRow;
    // The panel's row as the save stored it (its ID now), unless the user
    // typed there after putting it into the grid.
    if (!inAddMode() && panelRow_ >= 0 && panelRow_ < int(rows_.size()) && !panel_.typed())
        panel_.showSaved(panelRowOf(rows_[size_t(panelRow_)]));
    dlg::MsgBox(u("计划保存完成"), dlg::vbOKOnly);
}

void frm合同收付款计划设置::Command9_Click() {
    if (rows_.empty())
        return;
    if (dlg::MsgBox(u("确定要删除吗？"), dlg::vbYesNo | dlg::vbExclamation, core::programName()) != dlg::vbYes)
        return;
    try {
        // The plan as listed: rows a long-term run no longer shows go too.
        const db::WriteResult r = contract_ && listed_
                                      ? clearInstalments(db::Db::shared(), core::actingUser(), *contract_, side_, *listed_)
                                      : db::WriteResult::gone(u("合同%1").arg(contractNumber()));
        if (!r.isDone()) {
            kit::tellResult(r, QString(), dlg::vbInformation, core::programName());
            if (kit::isConflict(r))
                reloadAfterRefusal();
            return;
        }
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
        return;
    }
    clearPanel();
    // Keeps listed_ in step with the database, so that a later save starts from the cleared plan.
    listed_ = listedWithout(*listed_, std::nullopt);
    rows_.clear();
    repaintGrid();
    Command2->setText(kAddPlan);
}

void frm合同收付款计划设置::Command4_Click() { Unload(); }

// ------------------------------------------------------------------ generation panel

void frm合同收付款计划设置::Command5_Click() {
    // Long-term generation takes its own amount per instalment and needs no contract total, so it
    // is the one method left when there is no amount or a plan already exists.
    const auto onlyLongTerm = [this] {
        for (int i = 0; i < 3; ++i)
            Option4[i]->setEnabled(false);
        Option4[3]->setEnabled(true);
        Option4[3]->setValue(true);
        Option4_Click(3);
    };
    if (rows_.empty()) {
        // The plan is generated from the contract amount as stored: one typed
        // in the editor and not saved (or not an amount of two decimals) is
        // not taken.
        const QString typed = Label13[1]->text().trimmed();
        std::optional<Money> stored;
        try {
            stored = storedContractAmount(db::Db::shared(), contractNumber());
        } catch (const db::DbError &e) {
            core::showProgramNamedDescription(e);
            return;
        }
        if (typed.isEmpty() && !stored) {
            onlyLongTerm();
        } else if (const auto amount = Money::parseTyped(typed); !amount || *amount != stored.value_or(Money())) {
            // Values are compared, not texts: 1000.00 typed against a stored 1000 passes, 1200
            // stops here. A contract stored without an amount compares as Money().
            dlg::MsgBox(u("合同金额已修改但尚未保存，请先保存合同，再自动生成计划"));
            return;
        } else {
            total_ = *amount;
            Text8->setText(total_.toPlain());
            // Opening the panel earlier through onlyLongTerm may have disabled the first three
            // methods.
            for (OptionButton *o : Option4)
                o->setEnabled(true);
        }
    } else {
        if (dlg::MsgBox(u("本合同是否是长期合同"), dlg::vbYesNo) != dlg::vbYes) {
            dlg::MsgBox(u("你已经设置了至少一条计划，如采用自动生成计划的功能可能会出现数据冲突。\n你可以先清除计划再生成新的计划"));
            return;
        }
        onlyLongTerm();
    }
    // A second press closes the panel again. When shown it is raised above the grid and entry
    // controls it overlaps.
    Picture1->setVisible(!Picture1->isVisible());
    if (Picture1->isVisible())
        Picture1->raise();
}

// The first method's inputs sit directly on Frame3 and are switched one by one; the others go with
// their frame, since disabling a Qt widget disables its children.
void frm合同收付款计划设置::Option4_Click(int index) {
    const bool equal = index == 0;
    Label6[0]->setEnabled(equal);
    Text4->setEnabled(equal);
    Text10->setEnabled(equal);
    Check1->setEnabled(equal);
    frame4->setEnabled(index == 1);
    Frame2->setEnabled(index == 2);
    Frame5->setEnabled(index == 3);
}

void frm合同收付款计划设置::Option1_Click(int index) {
    const bool nodes = !(index >= 0 && index <= 2);
    // The node list needs both the right choice and at least one node to tick.
    List1->setEnabled(nodes && !nodes_.empty());
    Text9->setEnabled(nodes);
}

// Month is the fallback when neither year nor quarter is chosen. The flag selects the group: 5 to
// 7 for long-term contracts, 0 to 2 otherwise.
gen::Period frm合同收付款计划设置::chosenPeriod(bool longTerm) const {
    if (longTerm)
        return Option1[5]->Value() ? gen::Period::Year : Option1[6]->Value() ? gen::Period::Quarter : gen::Period::Month;
    return Option1[2]->Value() ? gen::Period::Year : Option1[1]->Value() ? gen::Period::Quarter : gen::Period::Month;
}

// A refused input keeps the grid as it was: only generated rows replace it.
void frm合同收付款计划设置::Command6_Click() {
    const Money total = total_;
    gen::Result result;
    try {
        if (Option4[0]->Value()) {
            // A combo box with nothing selected may report a negative index; max turns that into
            // 0, which is 元.
            result = gen::equalAmounts({total, Text4->text(), static_cast<gen::Unit>(std::max(0, Combo1->ListIndex())),
                                        Text10->text(), DTPicker2->Value(), DTPicker3->Value(), Check1->Value() == 1,
                                        Check2->Value() == 1});
        } else if (Option4[1]->Value()) {
            result = gen::byRatios(total, Text7->toPlainText());
        } else if (Option4[2]->Value() && Option1[3]->Value()) {
            const QDate earliest(1990, 1, 1);
            // 1 January 1990 itself is accepted; an earlier start or end is refused before any
            // node is looked at.
            if (DTPicker2->Value() < earliest || DTPicker3->Value() < earliest) {
                result.refusal = gen::kBadPeriodDates;
            } else {
                // Collected in list order, which is how the ratios are matched: with 20/70/10 and
                // a total of 1000, three ticked nodes get 200, 700 and the remaining 100.
                std::vector<QDate> ticked;
                for (int i = 0; i < List1->ListCount(); ++i)
                    if (List1->Selected(i))
                        ticked.push_back(nodes_[i].deadline);
                result = gen::byNodes(total, ticked, Text9->text());
            }
        } else if (Option4[2]->Value()) {
            // The end date counts: monthly from 15 January to 15 April makes four instalments.
            result = gen::byPeriods(total, chosenPeriod(false), DTPicker2->Value(), DTPicker3->Value());
        } else if (Option4[3]->Value()) {
            result = gen::longTerm(DTPicker4->Value(), Text6->text(), Text5->text(), chosenPeriod(true));
        }
    } catch (const db::DbError &e) {  // an amount beyond Money's range
        core::showProgramNamedDescription(e);
        return;
    }
    takeGenerated(result);
}

void frm合同收付款计划设置::takeGenerated(const gen::Result &r) {
    // On a refusal the panel stays open and rows_ is untouched, so the input can be corrected and
    // tried again.
    if (!r.ok()) {
        if (r.box == gen::Box::Information)
            core::showProgramNamed(r.refusal);
        else
            dlg::MsgBox(r.refusal);
        QLineEdit *box = r.focus == gen::Focus::Count       ? Text4
                         : r.focus == gen::Focus::PerAmount ? Text5
                         : r.focus == gen::Focus::Times     ? Text6
                                                            : nullptr;
        // The text is selected so that typing replaces the refused value.
        if (box) {
            box->setFocus();
            box->selectAll();
        }
        return;
    }
    // Generated rows replace those in the grid but are not stored until 计划保存. listed_ is left
    // alone, so instalments already in the database stay known to the next save or clear.
    rows_.clear();
    panelRow_ = -1;  // the row the panel was filled from is no longer shown
    for (const gen::Instalment &i : r.rows) {
        PlanInstalment p;
        p.date = i.date;
        p.amount = i.amount;
        p.balance = i.amount;
        rows_.push_back(p);
    }
    repaintGrid();
    MSFlexGrid1->setRow(static_cast<int>(rows_.size()));
    Picture1->hide();
}

void frm合同收付款计划设置::Command7_Click() { Picture1->hide(); }

namespace contracts {
// Opens the plan window modally for one contract. A start or end text that does not parse leaves
// that picker as it was.
void openContractPlan(const QString &number, const QString &name, const QString &amountText, const QString &startText,
                      const QString &endText, bool receiptCategory) {
    auto *w = form<frm合同收付款计划设置>();
    w->setContract(number, name, amountText);
    if (const auto d = dates::parse(startText.trimmed()))
        w->DTPicker2->setValue(*d);
    if (const auto d = dates::parse(endText.trimmed()))
        w->DTPicker3->setValue(*d);
    // Set before Show, because decideSide reads the side from this caption when the window is
    // activated.
    w->setCaption(receiptCategory ? kReceiptCaption : u("合同付款计划设置"));
    w->Show(vbModal);
}
}  // namespace contracts
