/*
 * Runs the editor page of one contract: builds its controls, shows a stored or a new contract, and
 * passes what the user does to functions that write it. openStored or openNew notes which contract
 * is wanted, Form_Activate reads it through 加载合同, and showRead fills the page and enables what the
 * contract's state offers. A write carries asRead_ or circulationAsRead_, the contract as this
 * page read it, and its result goes through tellWrite, which reloads the page after a conflict. A
 * write that succeeds is mostly shown from the copy it hands back, not from a new read. dirty_
 * marks typing that a reload would lose, and filling_ keeps the page's own filling from counting
 * as typing.
 */
#include "contracts/ContractEditorWindow.h"

#include "contracts/ContractCirculation.h"
#include "contracts/ContractPlanWindow.h"
#include "contracts/ContractRegisterWindow.h"
#include "contracts/PerformancePlanWindow.h"
#include "contracts/ContractsWindows.h"
#include "contracts/CountersignSubmissionWindow.h"
#include "core/ActingUser.h"
#include "core/Connection.h"
#include "core/ErrorMessages.h"
#include "core/ExportWindow.h"
#include "core/FormKit.h"
#include "core/LargeObjects.h"
#include "core/UserStatusBar.h"
#include "core/WindowHelpers.h"
#include "funds/PictureButtons.h"
#include "masterdata/DepartmentData.h"
#include "platform/settings/AppSettings.h"
#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

#include <QButtonGroup>
#include <QScopeGuard>

using namespace contracts::reg;
using dlg::MsgBox;

namespace {

// These prompts stand in the boxes as ordinary text, so validated() has to reject kNamePlaceholder
// and kTypedNumber by comparison. kAutoNumber passes there, because Command2_Click sends an empty
// number while Check1 is ticked.
const QString kNamePlaceholder = QStringLiteral("<请输入合同名称>");
const QString kAutoNumber = QStringLiteral("<保存时自动生成编号>");
const QString kTypedNumber = QStringLiteral("<请输入合同编号>");
const QString kQualifiedMark = QStringLiteral("对方单位是合格供方");

// The type box holds "code name". From "A1 x y" this gives "A1" and afterBlank gives "x y", blanks
// in the name kept. A text without a blank comes back whole here and as an empty name there.
QString beforeBlank(const QString &t) { return t.section(QLatin1Char(' '), 0, 0); }
QString afterBlank(const QString &t) { return t.section(QLatin1Char(' '), 1); }

bool yes(const QString &question) { return MsgBox(question, dlg::vbYesNo) == dlg::vbYes; }

QLabel *pageLabel(QWidget *parent, const char *caption, int left, int top) {
    return kit::label(parent, QString::fromUtf8(caption), left, top);
}


}  // namespace

// The order matters: the panels are children of Picture3, which buildPage makes, buildButtons
// connects and disables buttons made in buildPage, and declareShownContract binds boxes that must
// exist by then.
Frm合同信息::Frm合同信息() {
    setCaption(QStringLiteral("合同信息"));
    resize(tw(11000), tw(10900));
    buildPage();
    buildPanels();
    buildButtons();
    declareShownContract();
}

// Ties the controls to the values of a Contract once, so that shown_.show(c) fills the page and
// shown_.showNone() empties it. The `other` entries get a null pointer when there is no contract.
// A new field of the page needs an entry here, or it keeps the previous contract's value.
void Frm合同信息::declareShownContract() {
    // Turns a pointer to a date member into a reader of that member's text, so the date boxes
    // share one way of showing a day.
    const auto day = [](QDate Contract::*member) {
        return [member](const Contract &c) { return dates::show(c.*member); };
    };
    shown_.text(Text1[0], &Contract::name);
    shown_.text(Text1[1], &Contract::number);
    shown_.text(Text1[2], &Contract::counterparty);
    shown_.other([this](const Contract *c) { showType(c); });
    // A contract without an amount shows 0.00, and validated() reads that text back as an amount.
    // A box the user empties is what reaches a save as no amount.
    shown_.text(Text1[4], [](const Contract &c) { return c.amount ? c.amount->toPlain() : QStringLiteral("0.00"); });
    shown_.text(Text1[5], day(&Contract::start));
    shown_.text(Text1[6], day(&Contract::end));
    shown_.text(Text7, &Contract::terms);
    shown_.text(Text1[8], &Contract::otherSignatory);
    shown_.text(Text1[9], &Contract::ownSignatory);
    shown_.text(Text1[10], day(&Contract::signing));
    shown_.text(Text1[11], day(&Contract::effective));
    shown_.text(Text1[12], day(&Contract::terminated));
    shown_.text(Text1[13], &Contract::reason);
    shown_.text(Text1[14], &Contract::renewedBy);
    shown_.text(Text4[0], &Contract::counterparty);
    shown_.text(Text4[1], &Contract::bank);
    shown_.text(Text4[2], &Contract::account);
    // For a qualified contract this also writes Text1[2] and the Text4 boxes, which have entries
    // of their own above: the supplier's present data takes the place of the contract's.
    shown_.other([this](const Contract *c) { showCounterpart(c); });
    // Signing puts a contract into effect at once unless the user says
    // otherwise for that contract: the choice made for another never carries.
    shown_.check(Check2, [](const Contract &) { return true; });
    // With a contract these two labels are written elsewhere, the period's length by periodLength
    // and the state by enableByState. Here they only need clearing.
    shown_.other([this](const Contract *c) {
        if (!c) {
            Label1[17]->clear();
            Label1[18]->clear();
        }
    });
}

// Lays out the page in twips on Picture3, which lies inside Picture2 so that Form_Resize can
// centre it. The index of a Text1 box is its identity in the rest of the code (1 number, 3 type, 4
// amount, 5 and 6 the period, 10 to 12 the status dates). There is no box 7, since the terms are
// in Text7.
void Frm合同信息::buildPage() {
    Picture2 = new PictureBox(this);
    Picture2->setBackColor(vbApplicationWorkspace);
    placeTw(Picture2, 0, 0, 11000, 9900);
    Picture3 = new PictureBox(Picture2);
    Picture3->setBackColor(vbWindowBackground);
    placeTw(Picture3, 240, 30, 10500, 9800);
    QWidget *p = Picture3;
    // Makes a box, files it under its index and returns it, so that a property can be set in the
    // same statement.
    const auto box = [&](int i, int left, int top, int width) {
        Text1[i] = kit::textBox(p, left, top, width, 300);
        return Text1[i];
    };
    box(0, 1200, 200, 8000);
    Text1[0]->setAlignment(Qt::AlignCenter);
    QFont big = Text1[0]->font();
    big.setPointSize(14);
    big.setBold(true);
    Text1[0]->setFont(big);
    // Placed a second time: the larger bold font needs 450 twips of height, where box() gives 300.
    placeTw(Text1[0], 1200, 150, 8000, 450);
    pageLabel(p, "合同编号", 300, 900);
    box(1, 1300, 870, 3000)->setReadOnly(true);
    Check1 = new CheckBox(QStringLiteral("采用自动编号"), p);
    placeTw(Check1, 4500, 870, 1800, 300);
    Check1->setValue(1);
    pageLabel(p, "对方单位", 300, 1300);
    box(2, 1300, 1270, 5000);
    Command1 = kit::button(p, QStringLiteral("选择合格供方"), 6400, 1255, 1400, 330);
    Command4 = kit::button(p, QStringLiteral("输入对方资料"), 7900, 1255, 1400, 330);
    // More than a hint: validated() takes this label being visible as "the counterpart is a
    // qualified supplier". Showing or hiding it changes which bank data and supplier code a save
    // stores.
    Label1[16] = kit::label(p, QStringLiteral("对方单位是合格供方"), 1300, 1590);
    Label1[16]->hide();
    pageLabel(p, "合同类型", 300, 1930);
    box(3, 1300, 1900, 3500)->setReadOnly(true);
    Label1[24] = Label1[16];  // the type box's background label: the list opens under the type box
    Command5 = kit::button(p, QStringLiteral("合同类型选择"), 4900, 1885, 1400, 330);
    pageLabel(p, "合同金额", 6500, 1930);
    box(4, 7400, 1900, 1800)->setAlignment(Qt::AlignRight);
    pageLabel(p, "元", 9250, 1930);
    pageLabel(p, "合同期    从", 300, 2330);
    box(5, 1300, 2300, 1500);
    Command13 = kit::button(p, QStringLiteral("…"), 2820, 2300, 300, 300);
    pageLabel(p, "至", 3250, 2330);
    box(6, 3500, 2300, 1500);
    Command14 = kit::button(p, QStringLiteral("…"), 5020, 2300, 300, 300);
    Label1[17] = kit::label(p, QString(), 5500, 2330, 2000, 300);
    pageLabel(p, "主要条款", 300, 2730);
    Text7 = kit::notesBox(p, 1300, 2700, 8300, 3000, 1 << 20);
    Command7 = kit::button(p, QStringLiteral("收付款计划"), 1300, 5800, 1400, 330);
    Command16 = kit::button(p, QStringLiteral("设置履行计划"), 2800, 5800, 1400, 330);
    Command29 = kit::button(p, QStringLiteral("使用模板"), 5600, 5800, 1300, 330);
    Command17 = kit::button(p, QStringLiteral("主要条款保存为模板"), 7000, 5800, 2000, 330);
    pageLabel(p, "对方签字人", 300, 6280);
    box(8, 1300, 6250, 2500);
    pageLabel(p, "本方经办人", 5000, 6280);
    box(9, 6000, 6250, 2500);

    Frame3 = new QGroupBox(QStringLiteral("合同资料或附件"), p);
    placeTw(Frame3, 300, 6650, 9400, 1150);
    List2 = new ListBox(Frame3);
    placeTw(List2, 100, 250, 7000, 800);
    Command11 = kit::button(Frame3, QStringLiteral("添加资料"), 7300, 250, 1400, 330);
    Command8 = kit::button(Frame3, QStringLiteral("删除资料"), 7300, 650, 1400, 330);

    Frame1 = new QGroupBox(QStringLiteral("合同状态信息"), p);
    placeTw(Frame1, 300, 7900, 9400, 1500);
    QWidget *f = Frame1;
    kit::label(f, QStringLiteral("签订日期"), 100, 330);
    Text1[10] = kit::textBox(f, 900, 300, 1300, 300);
    Command15 = kit::button(f, QStringLiteral("…"), 2220, 300, 300, 300);
    kit::label(f, QStringLiteral("生效日期"), 2700, 330);
    Text1[11] = kit::textBox(f, 3500, 300, 1300, 300);
    Command26 = kit::button(f, QStringLiteral("…"), 4820, 300, 300, 300);
    kit::label(f, QStringLiteral("中止日期"), 5300, 330);
    Text1[12] = kit::textBox(f, 6100, 300, 1300, 300);
    Command12 = kit::button(f, QStringLiteral("…"), 7420, 300, 300, 300);
    // The status dates come from the calendar buttons alone, and enableByState shows those buttons
    // as the contract's state allows.
    for (int i : {10, 11, 12})
        Text1[i]->setReadOnly(true);
    kit::label(f, QStringLiteral("中止原因"), 100, 730);
    Text1[13] = kit::textBox(f, 900, 700, 3500, 300);
    kit::label(f, QStringLiteral("续签合同编号"), 4600, 730);
    Text1[14] = kit::textBox(f, 5800, 700, 2000, 300);
    Text1[14]->setReadOnly(true);
    kit::label(f, QStringLiteral("合同状态："), 100, 1110);
    Label1[18] = kit::label(f, QString(), 1000, 1110, 2000, 300);
    Check2 = new CheckBox(QStringLiteral("签定即生效"), f);
    placeTw(Check2, 3000, 1090, 1500, 300);
    Check2->setValue(1);
    Command18 = kit::button(f, QStringLiteral("合同签订"), 4800, 1060, 1400, 330);
    Command19 = kit::button(f, QStringLiteral("合同中止"), 6300, 1060, 1400, 330);
    Command20 = kit::button(f, QStringLiteral("合同续签"), 7800, 1060, 1400, 330);

    kit::limitToColumn(Text1[0], QStringLiteral("合同信息"), QStringLiteral("合同名称"), QStringLiteral("合同名称"));
    kit::limitToColumn(Text1[1], QStringLiteral("合同信息"), QStringLiteral("合同编号"), QStringLiteral("合同编号"));
    kit::limitToColumn(Text1[2], QStringLiteral("合同信息"), QStringLiteral("对方单位"), QStringLiteral("对方单位"));
    // For boxes 8 and 9 the column names (对方签约人, 签约人) differ from the captions on the page, which
    // are given last.
    kit::limitToColumn(Text1[8], QStringLiteral("合同信息"), QStringLiteral("对方签约人"), QStringLiteral("对方签字人"));
    kit::limitToColumn(Text1[9], QStringLiteral("合同信息"), QStringLiteral("签约人"), QStringLiteral("本方经办人"));

    // textEdited reports the user's typing but not setText, so filling these boxes leaves dirty_
    // alone. The boxes missing from the list are read-only; the type list and the calendar set
    // dirty_ themselves when they change one.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 13})
        connect(Text1[i], &QLineEdit::textEdited, this, [this] { dirty_ = true; });
    // QPlainTextEdit has no signal for typing alone, and textChanged also comes from setPlainText.
    // filling_ tells a load from an edit, and a template put in by Command29_Click counts as an
    // edit.
    connect(Text7, &QPlainTextEdit::textChanged, this, [this] {
        if (!filling_)
            dirty_ = true;
    });
    // The period's calendar buttons show beside the box being typed in,
    // while the contract can still be edited.
    for (int i = 0; i < 15; ++i) {
        // Index 7 has no box.
        if (!Text1[i])
            continue;
        events::onGotFocus(Text1[i], [this, i] {
            // The caption of Command9 stands for the state here: enableByState writes 提交 on it
            // while the contract can still be submitted. Another wording of that caption would
            // switch off the calendar buttons and the selecting of a box's text.
            const bool editable = Command9->text() == QStringLiteral("提交");
            Command13->setVisible(editable && i == 5);
            Command14->setVisible(editable && i == 6);
            if (editable)
                Text1[i]->selectAll();
        });
    }
    // textChanged, not textEdited, so that the number of days also follows a loaded contract and a
    // day picked in the calendar.
    connect(Text1[5], &QLineEdit::textChanged, this, [this] { periodLength(); });
    connect(Text1[6], &QLineEdit::textChanged, this, [this] { periodLength(); });
    connect(Check1, &CheckBox::Click, this, [this] { Check1_Click(); });
}

// Builds the panels that open over the page: the type list, the supplier chooser, the
// counterpart's bank data, the calendar and the approval log. They are children of Picture3 and
// start hidden; their openers call raise() to bring them above the page's own controls.
void Frm合同信息::buildPanels() {
    List1 = new ListBox(Picture3);
    placeTw(List1, 1300, 2200, 3500, 1500);
    List1->hide();
    connect(List1, &ListBox::Click, this, [this] { List1_Click(); });

    Picture9 = new PictureBox(Picture3);
    Picture9->setBorderStyle(1);
    placeTw(Picture9, 1300, 1600, 5100, 3900);
    MSFlexGrid3 = new FlexGrid(Picture9);
    placeTw(MSFlexGrid3, 100, 100, 4850, 2900);
    MSFlexGrid3->setCols(4);
    MSFlexGrid3->setFixedCols(1);
    MSFlexGrid3->setFormatString(QStringLiteral("序|供方单位编号|供方单位名称     |"));
    MSFlexGrid3->setColWidth(3, 0);
    MSFlexGrid3->setSelectionMode(flexSelectionByRow);
    Text2 = kit::textBox(Picture9, 100, 3080, 3000, 300);
    Option1[0] = new OptionButton(QStringLiteral("按编号排序"), Picture9);
    Option1[1] = new OptionButton(QStringLiteral("按名称排序"), Picture9);
    placeTw(Option1[0], 3200, 3050, 1500, 300);
    placeTw(Option1[1], 3200, 3350, 1500, 300);
    Option1[0]->setChecked(true);  // before its handler is connected
    auto *group = new QButtonGroup(Picture9);
    group->addButton(Option1[0]);
    group->addButton(Option1[1]);
    Command24 = kit::button(Picture9, QStringLiteral("确定"), 100, 3450, 900, 330);
    Command25 = kit::button(Picture9, QStringLiteral("关闭"), 1100, 3450, 900, 330);
    Picture9->hide();
    connect(Text2, &QLineEdit::textChanged, this, [this] { Text2_Change(); });
    connect(MSFlexGrid3, &FlexGrid::Click, this, [this] { MSFlexGrid3_Click(); });
    for (int i : {0, 1})
        connect(Option1[i], &OptionButton::Click, this, [this, i] { 供方排序(i); });
    connect(Command24, &QPushButton::clicked, this, [this] { Command24_Click(); });
    // Closing hides the chooser and takes nothing from it. The counterpart changes through
    // Command24_Click.
    connect(Command25, &QPushButton::clicked, Picture9, &QWidget::hide);

    Picture8 = new PictureBox(Picture3);
    Picture8->setBorderStyle(1);
    placeTw(Picture8, 4800, 1600, 4600, 1700);
    const char *captions[] = {"对方单位名称", "对方开户行", "对方帐号"};
    // Rows 400 twips apart: the boxes stand at 100, 500 and 900, their labels 30 lower. Their
    // order (name, bank, account) is the one takeSupplier and validated() count on.
    for (int i = 0; i < 3; ++i) {
        kit::label(Picture8, QString::fromUtf8(captions[i]), 100, 130 + 400 * i);
        Text4[i] = kit::textBox(Picture8, 1300, 100 + 400 * i, 3100, 300);
    }
    kit::limitToColumn(Text4[1], QStringLiteral("合同信息"), QStringLiteral("对方开户行"), QStringLiteral("对方开户行"));
    kit::limitToColumn(Text4[2], QStringLiteral("合同信息"), QStringLiteral("对方帐号"), QStringLiteral("对方帐号"));
    // The bank and account typed here are saved with the contract: typing
    // them is input like any other box's.
    for (QLineEdit *box : Text4)
        connect(box, &QLineEdit::textEdited, this, [this] { dirty_ = true; });
    Command21 = kit::button(Picture8, QStringLiteral("确定"), 2300, 1280, 900, 330);
    Command22 = kit::button(Picture8, QStringLiteral("关闭"), 3400, 1280, 900, 330);
    Picture8->hide();
    connect(Command21, &QPushButton::clicked, this, [this] { Command21_Click(); });
    connect(Command22, &QPushButton::clicked, Picture8, &QWidget::hide);

    MonthView1 = new MonthView(Picture3);
    placeTw(MonthView1, 1300, 2600, 3600, 2700);
    MonthView1->hide();
    connect(MonthView1, &MonthView::DateClick, this, [this](const QDate &d) { MonthView1_DateClick(d); });

    Picture10 = new PictureBox(Picture3);
    Picture10->setBorderStyle(1);
    placeTw(Picture10, 30, 6200, 10400, 3000);
    MSFlexGrid1 = new FlexGrid(Picture10);
    placeTw(MSFlexGrid1, 60, 60, 10250, 2400);
    // The six columns must keep the number and order of the cells that 审批列表 writes.
    MSFlexGrid1->setCols(6);
    MSFlexGrid1->setFixedCols(1);
    MSFlexGrid1->setFormatString(QStringLiteral(
        "<序|<部门                       |<审批人  |日期                     |<意见                                           |<同意"));
    Command27 = kit::button(Picture10, QStringLiteral("关闭"), 9200, 2520, 1000, 360);
    Picture10->hide();
    connect(Command27, &QPushButton::clicked, Picture10, &QWidget::hide);
}

// Builds the bar at the foot of the window and connects the buttons, including those that
// buildPage made, so it has to run after it.
void Frm合同信息::buildButtons() {
    Picture1 = new PictureBox(this);
    placeTw(Picture1, 0, 9900, 11000, 600);
    kit::label(Picture1, QStringLiteral("部门"), 120, 170);
    Text3 = kit::textBox(Picture1, 600, 140, 2600, 300);
    Text3->setReadOnly(true);
    Command2 = kit::button(Picture1, QStringLiteral("确定"), 3500, 110, 1100, 380);
    Command9 = kit::button(Picture1, QStringLiteral("提交"), 4700, 110, 1100, 380);
    Command3 = kit::button(Picture1, QStringLiteral("删除"), 5900, 110, 1100, 380);
    Command10 = kit::button(Picture1, QStringLiteral("作废"), 7100, 110, 1100, 380);
    Command6 = kit::button(Picture1, QStringLiteral("退出"), 9600, 110, 1100, 380);
    Command10->hide();
    StatusBar1 = core::addUserStatusBar(this);

    const std::pair<QPushButton *, void (Frm合同信息::*)()> handlers[] = {
        {Command1, &Frm合同信息::Command1_Click},   {Command2, &Frm合同信息::Command2_Click},
        {Command3, &Frm合同信息::Command3_Click},   {Command4, &Frm合同信息::Command4_Click},
        {Command5, &Frm合同信息::Command5_Click},   {Command7, &Frm合同信息::Command7_Click},
        {Command8, &Frm合同信息::Command8_Click},   {Command9, &Frm合同信息::Command9_Click},
        {Command10, &Frm合同信息::Command10_Click}, {Command11, &Frm合同信息::Command11_Click},
        {Command16, &Frm合同信息::Command16_Click}, {Command17, &Frm合同信息::Command17_Click},
        {Command18, &Frm合同信息::Command18_Click}, {Command19, &Frm合同信息::Command19_Click},
        {Command20, &Frm合同信息::Command20_Click}, {Command29, &Frm合同信息::Command29_Click},
    };
    // The handler is copied into the capture under a name of its own, because a structured binding
    // cannot be captured directly before C++20.
    for (const auto &[button, handler] : handlers)
        connect(button, &QPushButton::clicked, this, [this, h = handler] { (this->*h)(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Unload(); });
    // Pairs a calendar button with the index of the Text1 box that openCalendar places the
    // calendar at and MonthView1_DateClick fills.
    const std::pair<QPushButton *, int> calendars[] = {
        {Command13, 5}, {Command14, 6}, {Command15, 10}, {Command26, 11}, {Command12, 12}};
    for (const auto &[button, index] : calendars)
        connect(button, &QPushButton::clicked, this, [this, i = index] { openCalendar(i); });
    connect(List2, &ListBox::DblClick, this, [this] { List2_DblClick(); });
    // Nothing can be pressed until a contract has been read or a new one started; enableByState
    // and Form_Activate then enable what applies.
    disableAll();
    for (QPushButton *b : {Command13, Command14, Command15, Command26, Command12})
        b->hide();
}

// A failed read of the lists is told and the window still opens. typeIndex and currentSupplier
// read their list again when they miss an entry.
void Frm合同信息::Form_Load() {
    core::showLogonInStatusBar(StatusBar1);
    try {
        加载列表();
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
    }
}

// Keeps the button bar and status bar at the foot and centres the page in what is left. At a width
// of 15000 twips Picture2 gets 14970 and the page starts at (14970 - 10500) / 2 = 2235, apart from
// rounding to pixels. In a window narrower than the page the left edge stays at 0 and the right
// side is cut off.
void Frm合同信息::Form_Resize() {
    const int w = ScaleWidthTw(), h = ScaleHeightTw();
    const int bar = 600, status = StatusBar1 ? toTwips(StatusBar1->height()) : 0;
    placeTw(Picture2, 0, 0, std::max(0, w - 30), std::max(0, h - bar - status));
    placeTw(Picture1, 0, std::max(0, h - bar - status), w, bar);
    const int pageLeft = std::max(0, (toTwips(Picture2->width()) - 10500) / 2);
    placeTw(Picture3, pageLeft, 30, 10500, std::max(9800, toTwips(Picture2->height()) - 60));
    Command6->move(std::max(0, Picture1->width() - Command6->width() - tw(300)), Command6->y());
}

// Row i of List1 is types_[i], and List1_Click depends on it. Whoever refills one must refill the
// other, as here and in typeIndex.
void Frm合同信息::加载列表() {
    types_ = contractTypes(db::Db::shared());
    List1->Clear();
    for (const ContractType &t : types_)
        List1->AddItem(t.item());
    供方排序(0);
}

// Reads the suppliers again, by name for index 1 and otherwise by code. A database error is told
// here and does not reach the caller, which then goes on with the list it had.
void Frm合同信息::供方排序(int index) {
    try {
        fillSupplierGrid(currentSuppliers(db::Db::shared(), index == 1));
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
    }
}

// Entry i of suppliers_ is grid row i + 1, below the heading row. Replacing suppliers_ ends the
// life of pointers that listedSupplier or currentSupplier handed out before.
void Frm合同信息::fillSupplierGrid(const std::vector<Supplier> &list) {
    suppliers_ = list;
    FlexGrid::RedrawOff quiet(MSFlexGrid3);
    MSFlexGrid3->setRows(1 + int(list.size()));
    for (int i = 0; i < int(list.size()); ++i) {
        MSFlexGrid3->setTextMatrix(i + 1, 0, QString::number(i + 1));
        MSFlexGrid3->setTextMatrix(i + 1, 1, list[size_t(i)].code);
        MSFlexGrid3->setTextMatrix(i + 1, 2, list[size_t(i)].name);
    }
}

// Reads nothing: it notes the contract wanted and lets go of the one held before. With contractId_
// at 0 the next 加载合同 looks the contract up by loadedNumber_. dirty_ has to be false, or
// Form_Activate would keep the old page and skip the reading.
void Frm合同信息::openStored(const QString &departmentText, const QString &departmentCode, const QString &number) {
    Tag = QStringLiteral("修改");
    Text3->setText(departmentText);
    Text3->setProperty("Tag", departmentCode);
    Text1[1]->setText(number);
    Text1[1]->setReadOnly(true);
    loadedNumber_ = number;
    contractId_ = 0;
    asRead_.reset();
    RenewalPending = false;
    renewedNumber_.clear();
    renewed_.reset();
    QualifiedSupplierBank.clear();
    QualifiedSupplierAccount.clear();
    dirty_ = false;
}

// Uses openStored to drop the previous contract and any renewal under way, then turns the window
// to 新增. Form_Activate puts the prompts into the emptied name and number.
void Frm合同信息::openNew(const QString &departmentText, const QString &departmentCode) {
    openStored(departmentText, departmentCode, QString());
    Tag = QStringLiteral("新增");
    // A new contract starts from empty, never from the one shown before.
    emptyPage();
    // Set after emptyPage, which runs over this box too, so that a new contract starts with 签定即生效
    // ticked.
    Check2->setValue(1);
}

// Text3 shows the department as text; its code travels beside it in a dynamic property named Tag.
// Change both together, as openStored and showContract do.
QString Frm合同信息::departmentCode() const { return Text3->property("Tag").toString(); }

// The server's date, so that a wrong clock on a workstation decides neither whether a contract has
// expired nor the day it is voided or ended on.
QDate Frm合同信息::today() const { return core::serverDate(db::Db::shared()); }

// Runs on activation, not just on the first opening, so coming back to a stored contract reads it
// afresh. dirty_ is what protects typed input, and the page of a renewal, from that.
void Frm合同信息::Form_Activate() {
    funds::frameAsMaximizedChild(this);
    if (!isNew()) {
        // Typing that is not stored yet stays: the contract is read again
        // only when nothing would be lost.
        if (!dirty_)
            加载合同();
        return;
    }
    // A new contract's name and number start as their prompts; what the
    // user typed (a renewal carries the renewed contract's) stays.
    if (!dirty_) {
        Text1[0]->setText(kNamePlaceholder);
        Text1[1]->setText(Check1->Value() == 1 ? kAutoNumber : QString());
        Text1[1]->setReadOnly(Check1->Value() == 1);
    }
    // The status and the attachments belong to a stored contract; both frames stay closed until
    // the first save has made one.
    Frame1->setEnabled(false);
    Frame3->setEnabled(false);
    Command2->setEnabled(true);
    Command5->setEnabled(true);
}

// The common starting point: callers disable everything listed here and then enable what applies.
// Frame3 is not in the list and has to be handled by the caller. Buttons inside Frame1, such as
// Command18, need the frame enabled as well as themselves. Command6 is left out, so the window can
// still be closed.
void Frm合同信息::disableAll() {
    for (QWidget *w : std::initializer_list<QWidget *>{(Command1), Command2, Command3, Command4, Command5, Command7, Command8,
                       Command9, Command10, Command11, Command16, Command17, Command18, Command19, Command20,
                       Command29, Frame1})
        w->setEnabled(false);
}

// Reads the contract by its id once that is known, and by number only on the first reading after
// openStored. It replaces what is on the page, so callers first make sure that typed input may go.
void Frm合同信息::加载合同() {
    try {
        const db::Db db = db::Db::shared();
        const std::optional<Contract> c =
            contractId_ != 0 ? loadContract(db, contractId_) : loadContractByNumber(db, loadedNumber_);
        if (!c) {
            // Taken before showNoContract, which empties the number box and sets contractId_ to 0;
            // the message would otherwise name no contract.
            const QString number = contractId_ != 0 ? Text1[1]->text() : loadedNumber_;
            showNoContract();
            kit::tellResult(db::WriteResult::gone(), QStringLiteral("合同%1").arg(number));
            return;
        }
        showRead(*c);
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
    }
}

// Shows the contract as the write itself left it. Reading again here could take in another
// workstation's later change as if this window had made it, and the next write would no longer
// notice it. A copy without an image means there is no contract to show.
void Frm合同信息::showOwnWrite(const Contract &saved) {
    if (saved.image)
        showRead(saved);
    else
        showNoContract();
}

// The order counts: showContract sets contractId_ and the number box, which 附件列表 and 审批列表 read.
// dirty_ is cleared last, once the page really shows what is stored.
void Frm合同信息::showRead(const Contract &c) {
    // Read with the values shown, from the same row.
    circulationAsRead_ = c.circulationImage;
    showContract(c);
    enableByState(c);
    附件列表();
    审批列表();
    dirty_ = false;
}

void Frm合同信息::showContract(const Contract &c) {
    // Filling is over however it ends: a read that throws must not leave
    // the boxes deaf to the user's edits.
    filling_ = true;
    const auto filled = qScopeGuard([this] { filling_ = false; });
    // From here on the contract is known by its id. asRead_ belongs to the same reading as the
    // values shown, which is what makes the comparison in a later write meaningful.
    contractId_ = c.id;
    asRead_ = c.image;
    loadedNumber_ = c.number;
    Text1[1]->setReadOnly(true);
    shown_.show(c);
    // The contract's own department, whichever the list showed: a renewal
    // is filed under it.
    Text3->setText(c.department + QLatin1Char(' ') +
                   contracts::circulation::contractNames(db::Db::shared(), c.number).departmentName);
    Text3->setProperty("Tag", c.department);
}

// Clears the page and both images, so that handlers testing asRead_ do nothing. loadedNumber_ and
// Tag stay. attachments_ and List2 are emptied together, because an index in one is used in the
// other, and the one row left in the log grid is its heading.
void Frm合同信息::emptyPage() {
    filling_ = true;
    const auto filled = qScopeGuard([this] { filling_ = false; });
    shown_.showNone();
    contractId_ = 0;
    asRead_.reset();
    circulationAsRead_.reset();
    attachments_.clear();
    List2->Clear();
    MSFlexGrid1->setRows(1);
}

// For a contract that is no longer stored. Frame3 and Command10 are handled separately, as
// disableAll neither closes the frame nor hides the button.
void Frm合同信息::showNoContract() {
    emptyPage();
    disableAll();
    Frame3->setEnabled(false);
    Command10->hide();
    dirty_ = false;
}

// Gives the place of a type in types_ and List1, or -1. When the code is missing the list is read
// once more, since the type may have been added after the window loaded; an empty code is answered
// without a query. The refill ends the life of pointers from chosenType.
int Frm合同信息::typeIndex(const QString &code) {
    const auto find = [&] {
        for (int i = 0; i < int(types_.size()); ++i)
            if (types_[size_t(i)].code == code)
                return i;
        return -1;
    };
    if (code.isEmpty())
        return -1;
    int i = find();
    if (i < 0) {
        types_ = contractTypes(db::Db::shared());
        List1->Clear();
        for (const ContractType &t : types_)
            List1->AddItem(t.item());
        i = find();
    }
    return i;
}

// Goes through List1_Click so that the type's text and the caption of Command7 are set the same
// way as for a choice by hand. It runs while filling_ is set, which keeps that call from marking
// the page as changed.
void Frm合同信息::showType(const Contract *c) {
    List1->hide();
    const int i = c ? typeIndex(c->typeCode) : -1;
    if (i >= 0) {
        List1->setListIndex(i);
        List1_Click();
        return;
    }
    // A type gone from the list still names the contract's type: its code
    // alone, which a save keeps.
    List1->setListIndex(-1);
    Text1[3]->setText(c ? c->typeCode : QString());
}

// Sets the panels, the mark and the bank data a save would use. The contract's own values go in
// first; for a qualified contract takeSupplier then replaces name, code, bank and account by the
// supplier's present ones. If the supplier is not found, the contract's values stand.
void Frm合同信息::showCounterpart(const Contract *c) {
    Picture8->hide();
    Picture9->hide();
    // Keeps Text2_Change from treating this text as a search and completing it.
    searching_ = true;
    Text2->setText(c && c->qualified ? c->counterparty : QString());
    searching_ = false;
    searchCode_.clear();
    Label1[16]->setText(kQualifiedMark);
    Label1[16]->setVisible(c && c->qualified);
    supplierCode_ = c ? c->customerCode : QString();
    QualifiedSupplierBank = c ? c->bank : QString();
    QualifiedSupplierAccount = c ? c->account : QString();
    if (!c || !c->qualified)
        return;
    const Supplier *s = currentSupplier(c->supplierCode, c->counterparty);
    if (!s) {
        // The supplier is gone: the contract keeps the bank data it has.
        tellSupplierNotFound();
        // A save then keeps the supplier code the contract already has.
        supplierCode_ = c->supplierCode;
        return;
    }
    // A qualified contract is saved with its supplier's bank data as the
    // supplier holds it now; where that is not what the contract holds,
    // the page says what a save will store.
    takeSupplier(*s);
    // If the contract holds account 1001 and the supplier now has 2002, the mark announces 2002 as
    // what the next save stores. Nothing is written until the user saves.
    if (QualifiedSupplierBank != c->bank || QualifiedSupplierAccount != c->account)
        Label1[16]->setText(kQualifiedMark + QStringLiteral("（保存时开户行、帐号按供方资料改为：%1 %2）")
                                                 .arg(QualifiedSupplierBank, QualifiedSupplierAccount));
    Label1[16]->adjustSize();
}

// Turns the actions offered for the contract into enabled, visible and renamed controls. It starts
// from everything disabled, so an action the state does not offer needs no line of its own.
void Frm合同信息::enableByState(const Contract &c) {
    disableAll();
    const Offered o = offeredActions(c, today());
    Label1[18]->setText(c.state + (o.expired ? QStringLiteral("(已到期)") : QString()));
    // Two captions for two actions: Command9_Click and the focus handlers compare this text, so
    // the wording here and there must stay the same. The button is enabled either way, as the log
    // can be looked at in any state.
    Command9->setText(o.submit ? QStringLiteral("提交") : QStringLiteral("流转情况"));
    Command9->setEnabled(true);
    Frame1->setEnabled(o.statusFrame);
    Command20->setEnabled(o.renew);
    Command19->setEnabled(o.terminate);
    Command12->setVisible(o.terminate);
    Command12->setEnabled(o.terminate);
    // One button serves two steps, and signing comes first when both are offered. Command18_Click
    // picks its action by this caption.
    if (o.sign || o.putIntoEffect) {
        Command18->setText(o.sign ? QStringLiteral("合同签订") : QStringLiteral("合同生效"));
        Command18->setEnabled(true);
    } else {
        Command18->setText(QStringLiteral("合同生效"));
    }
    Command15->setVisible(o.sign);
    Command26->setVisible(o.putIntoEffect);
    // The state decides: an unsubmitted contract can be voided and deleted
    // as soon as it is loaded, as after its save.
    Command3->setEnabled(o.voidOrDelete);
    Command10->setEnabled(o.voidOrDelete);
    Command10->setVisible(o.voidOrDelete);
    for (QWidget *w : std::initializer_list<QWidget *>{(Command1), Command4, Command5, Command29, Command17, Command8,
                       Command11, Command2, Command16, Command7})
        w->setEnabled(o.save);
    Frame3->setEnabled(true);
    // Has to come after the loop above, which may just have enabled Command5.
    fixTypeWhilePlanned();
}

void Frm合同信息::fixTypeWhilePlanned() {
    // Instalments follow the type's category: with a plan, the type stays.
    if (Command5->isEnabled() && !isNew() && hasInstalments(db::Db::shared(), loadedNumber_))
        Command5->setEnabled(false);
}

// The type box is the one place the chosen type is kept. For a type gone from the list it holds
// the code alone, so the code is still found and typeName() is empty.
QString Frm合同信息::typeCode() const { return beforeBlank(Text1[3]->text()); }
QString Frm合同信息::typeName() const { return afterBlank(Text1[3]->text()); }

// Null when the code is not in types_, which callers must expect. The pointer lasts until types_
// is read again.
const ContractType *Frm合同信息::chosenType() const {
    for (const ContractType &t : types_)
        if (t.code == typeCode())
            return &t;
    return nullptr;
}

void Frm合同信息::Command5_Click() {
    List1->setVisible(!List1->isVisible());
    List1->raise();
}

// Takes the selected type into the page. An index outside types_, such as -1 for no selection, is
// ignored.
void Frm合同信息::List1_Click() {
    const int i = List1->ListIndex();
    if (i < 0 || i >= int(types_.size()))
        return;
    Text1[3]->setText(List1->List(i));
    List1->hide();
    // The category decides the wording: 付款合同 gives 付款计划, any other category 收款计划.
    Command7->setText(types_[size_t(i)].category == QStringLiteral("付款合同") ? QStringLiteral("付款计划")
                                                                               : QStringLiteral("收款计划"));
    // A plan hangs on a stored contract's number, so a new contract has to be saved first. During
    // a load this is provisional, as enableByState runs afterwards and decides.
    Command7->setEnabled(!isNew());
    if (!filling_)
        dirty_ = true;
}

// A stored contract keeps its number, so the box has no effect there. For a new one, switching
// either way replaces a number already typed with the matching prompt.
void Frm合同信息::Check1_Click() {
    if (!isNew())
        return;
    const bool automatic = Check1->Value() == 1;
    Text1[1]->setText(automatic ? kAutoNumber : kTypedNumber);
    Text1[1]->setReadOnly(automatic);
}

// Counts both end days: from the 1st to the 31st of a month daysTo gives 30 and the label says 31,
// and a period that starts and ends on one day counts 1. Without two readable dates the label
// stays empty.
void Frm合同信息::periodLength() {
    const auto from = dates::parse(Text1[5]->text().trimmed());
    const auto to = dates::parse(Text1[6]->text().trimmed());
    if (from && to)
        Label1[17]->setText(QStringLiteral("共 %1 天").arg(from->daysTo(*to) + 1));
    else
        Label1[17]->clear();
}

// Collects the page into a ContractEdit, or tells the first problem found and returns nothing.
// Nothing is written here, so the user can correct the box and save again.
std::optional<ContractEdit> Frm合同信息::validated() {
    const QString name = Text1[0]->text();
    if (name.isEmpty() || name == kNamePlaceholder) {
        MsgBox(QStringLiteral("合同名称不能为空，请填写合同名称!"));
        return std::nullopt;
    }
    const QString number = Text1[1]->text();
    if (number.isEmpty() || number == kTypedNumber) {
        MsgBox(QStringLiteral("请输入合同编号"));
        return std::nullopt;
    }
    if (Text1[3]->text().isEmpty()) {
        MsgBox(QStringLiteral("请选择合同类型"));
        return std::nullopt;
    }
    const auto start = dates::parse(Text1[5]->text().trimmed());
    const auto end = dates::parse(Text1[6]->text().trimmed());
    if (!start || !end) {
        MsgBox(QStringLiteral("请输入正确合同的起止日期"));
        return std::nullopt;
    }
    ContractEdit e;
    // An empty box leaves the amount unset, while text that cannot be read as an amount stops the
    // save. The two must stay apart, or a typing error would pass as "no amount".
    if (!Text1[4]->text().trimmed().isEmpty()) {
        e.amount = Money::parseTyped(Text1[4]->text());
        if (!e.amount) {
            MsgBox(QStringLiteral("合同金额请输入数字，最多两位小数"));
            return std::nullopt;
        }
    }
    e.name = name;
    e.typeCode = typeCode();
    e.counterparty = Text1[2]->text();
    // A qualified counterpart takes bank, account and supplier code from what takeSupplier or
    // showCounterpart kept, not from the Text4 boxes. Without the mark the Text4 boxes count and
    // no supplier code is passed.
    e.qualified = Label1[16]->isVisible();
    if (e.qualified) {
        e.bank = QualifiedSupplierBank;
        e.account = QualifiedSupplierAccount;
        e.supplierCode = supplierCode_;
    } else {
        e.bank = Text4[1]->text();
        e.account = Text4[2]->text();
    }
    e.start = *start;
    e.end = *end;
    e.terms = Text7->toPlainText();
    e.otherSignatory = Text1[8]->text();
    e.ownSignatory = Text1[9]->text();
    return e;
}

// Tells the result of a write and returns whether it was done. After a conflict, or a refusal when
// the stored contract no longer matches asRead_, the page is reloaded and typed input goes. A
// refusal for another reason leaves the typing in place. The check reads the database and can
// throw, so callers keep this inside their try block.
bool Frm合同信息::tellWrite(const db::WriteResult &r) {
    if (kit::tellResult(r, QStringLiteral("合同%1").arg(Text1[1]->text()), dlg::vbOKOnly)) {
        return true;
    }
    // A refusal that met another workstation's change (the contract was
    // voided or submitted meanwhile, say) shows what is stored, as a
    // conflict does.
    if (kit::isConflict(r) || (asRead_ && !asRead_->stillAsRead(db::Db::shared())))
        afterConflict();
    return false;
}

// A new contract or a renewal not yet saved has no id, so there is nothing to reload and the input
// stays. Otherwise the stored contract replaces it.
void Frm合同信息::afterConflict() {
    if (contractId_ == 0)
        return;
    dirty_ = false;
    加载合同();
}

// Saves the page: an insert for a new contract or a renewal, an update for a stored one. A save
// that fails returns early, as tellWrite has already told why and reloaded the page where needed.
void Frm合同信息::Command2_Click() {
    const std::optional<ContractEdit> e = validated();
    if (!e)
        return;
    try {
        const db::Db db = db::Db::shared();
        // The contract as this save left it, read inside it: another
        // workstation's change landing after the commit is not taken for
        // this window's own.
        Contract saved;
        if (isNew()) {
            QString number;
            // An empty text asks for an automatic number. Either way the number used comes back in
            // `number` and is shown below.
            const QString typed = Check1->Value() == 1 ? QString() : Text1[1]->text();
            // The insert counts as a renewal only with both the flag and the image of the contract
            // renewed. Without the image it is an ordinary contract of the department shown.
            const db::WriteResult r =
                RenewalPending && renewed_
                    ? insertRenewal(db, core::actingUser(), *renewed_, *e, typeName(), typed, number, &saved)
                    : insertContract(db, core::actingUser(), *e, typeName(), typed, departmentCode(), number, &saved);
            if (!tellWrite(r))
                return;
            // From here on the window edits a stored contract: the next press of the button
            // updates this row instead of inserting a second one.
            contractId_ = r.value.toLongLong();
            Text1[1]->setText(number);
            Tag = QStringLiteral("修改");
            // The renewed contract now names this one, once and for all.
            renewed_.reset();
        } else if (!asRead_ || !tellWrite(updateContract(db, core::actingUser(), *asRead_, *e, &saved))) {
            return;
        }
        showOwnWrite(saved);
    } catch (const db::DbError &err) {
        core::showProgramNamedError(err);
    }
}

// ------------------------------------------------------------- life cycle

void Frm合同信息::Command18_Click() {
    try {
        const db::Db db = db::Db::shared();
        if (Command18->text() == QStringLiteral("合同生效")) {
            const auto date = dates::parse(Text1[11]->text());
            if (!date) {
                MsgBox(QStringLiteral("请输入正确的生效日期"));
                return;
            }
            Contract saved;
            if (asRead_ && tellWrite(putIntoEffect(db, core::actingUser(), *asRead_, *date, &saved)))
                showOwnWrite(saved);
            return;
        }
        const auto date = dates::parse(Text1[10]->text());
        if (!date) {
            MsgBox(QStringLiteral("请输入正确的签订日期"));
            return;
        }
        if (!yes(QStringLiteral("请核对：\n\n对方签字人（代表）为 %1\n本方签字人（代表）为 %2\n\n 是否继续？")
                     .arg(Text1[8]->text(), Text1[9]->text())))
            return;
        Contract saved;
        // The signatories are passed as they stand in the boxes, the same names the question just
        // showed, and Check2 says whether signing also puts the contract into effect.
        if (asRead_ && tellWrite(signContract(db, core::actingUser(), *asRead_, *date, Text1[8]->text(), Text1[9]->text(),
                                              Check2->Value() == 1, &saved)))
            showOwnWrite(saved);
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
    }
}

// Ends the contract on the day picked in box 12 for the reason in box 13. The question comes
// before the date check, so a missing date is told after the user agreed.
void Frm合同信息::Command19_Click() {
    if (!yes(QStringLiteral("确定要中止本合同履行吗？")))
        return;
    const auto date = dates::parse(Text1[12]->text());
    if (!date) {
        MsgBox(QStringLiteral("您输入了非法的中止日期"));
        return;
    }
    try {
        Contract saved;
        if (asRead_ &&
            tellWrite(terminateContract(db::Db::shared(), core::actingUser(), *asRead_, *date, Text1[13]->text(), &saved)))
            showOwnWrite(saved);
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
    }
}

// Works in two stages. The old contract is ended in the database at once; then the same page, with
// its terms and counterpart, becomes a new contract that Command2_Click inserts later. Closing the
// window in between leaves the old contract ended and no renewal stored.
void Frm合同信息::Command20_Click() {
    try {
        const db::Db db = db::Db::shared();
        const QString number = Text1[1]->text();
        // The renewed contract as its ending left it: the renewal's link
        // holds it as that, not as a read after the commit.
        Contract ended;
        // Both branches call endForRenewal. A contract already terminated just skips the question
        // and the message, since its running is not cut short now.
        if (Label1[18]->text() != kTerminated) {
            if (!yes(QStringLiteral("续签合同必须中止先合同，并且本合同的中止日期为今日\n确认要续签？")))
                return;
            if (!asRead_ || !tellWrite(endForRenewal(db, core::actingUser(), *asRead_, today(), &ended)))
                return;
            MsgBox(number + QStringLiteral("号合同已中止。请在续签合同处理完成后，进行结账处理"));
        } else if (!asRead_ || !tellWrite(endForRenewal(db, core::actingUser(), *asRead_, today(), &ended))) {
            return;
        }
        const std::optional<Contract> previous = ended.image ? std::optional<Contract>(ended) : std::nullopt;
        // Kept until the insert, which ties the renewal to exactly this state of the old contract.
        // When the ending gave no image, renewed_ stays empty and the save makes an ordinary
        // contract.
        renewed_ = previous ? previous->image : std::nullopt;
        // The page no longer stands for the old contract. Without its image, handlers that check
        // asRead_ cannot write to that contract by mistake.
        asRead_.reset();
        Tag = QStringLiteral("新增");
        renewedNumber_ = number;
        RenewalPending = true;
        contractId_ = 0;
        disableAll();
        Command2->setEnabled(true);
        for (QWidget *w : std::initializer_list<QWidget *>{(Command8), Command11, Command5, Command1, Command4, Command29,
                           Command17})
            w->setEnabled(true);
        Command3->setEnabled(false);
        Command10->setEnabled(false);
        Command9->setText(QStringLiteral("提交"));
        Command9->setEnabled(false);
        Frame3->setEnabled(false);
        Text1[1]->setText(Check1->Value() == 1 ? kAutoNumber : QString());
        Text1[1]->setReadOnly(Check1->Value() == 1);
        // The new period is reckoned from the stored end of the old contract; the text of the box
        // serves only when no image came back. The new end is left empty, and validated() refuses
        // to save until it is filled in.
        const QDate end = previous ? previous->end : dates::parse(Text1[6]->text()).value_or(QDate());
        Text1[5]->setText(dates::show(renewalStart(end)));
        Text1[6]->clear();
        List2->Clear();
        attachments_.clear();
        Label1[18]->setText(kSigningUp);
        // Marks the page as input although nothing was typed: Form_Activate would otherwise put
        // the name and number prompts over the values carried across.
        dirty_ = true;
        MsgBox(Check1->Value() == 1 ? QStringLiteral("请输入续签合同的起止日期，然后按确定键")
                                    : QStringLiteral("请输入合同编号及续签合同的起止日期，然后按确定键"));
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
    }
}

void Frm合同信息::Command10_Click() {
    if (!yes(QStringLiteral("确认要作废本合同？")))
        return;
    try {
        Contract saved;
        if (asRead_ && tellWrite(voidContract(db::Db::shared(), core::actingUser(), *asRead_, today(), &saved)))
            showOwnWrite(saved);
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
    }
}

// Deletes the contract as this page read it; if it was changed meanwhile, tellWrite reloads the
// page so the user sees what would be deleted.
void Frm合同信息::Command3_Click() {
    if (!yes(QStringLiteral("确定要删除合同编号为 %1 的合同信息吗？").arg(Text1[1]->text())))
        return;
    try {
        if (!asRead_ || !tellWrite(deleteContract(db::Db::shared(), core::actingUser(), *asRead_)))
            return;
        MsgBox(QStringLiteral("删除操作完成！"));
        // The page still shows what was deleted, but nothing acts on it.
        disableAll();
        Frame3->setEnabled(false);
        contractId_ = 0;
        asRead_.reset();
        // Keeps Form_Activate from looking for the deleted contract and reporting it missing.
        dirty_ = true;
        // The register list is refreshed when it is open, and not opened for this.
        if (isFormLoaded<frm合同管理>())
            form<frm合同管理>()->合同列表();
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
    }
}

// ------------------------------------------------------------- countersign

void Frm合同信息::Command9_Click() {
    if (Command9->text() != QStringLiteral("提交")) {
        审批列表();
        // Sits at the bottom edge of the page, whose height follows the window.
        Picture10->move(tw(30), Picture3->height() - Picture10->height() - tw(45));
        Picture10->show();
        Picture10->raise();
        return;
    }
    // The contract is submitted as it is stored: its path follows the stored
    // type, and the reload after submission would drop what was typed.
    if (dirty_) {
        MsgBox(kSaveBeforeSubmission);
        return;
    }
    try {
        // ... and as this page shows it: a contract another workstation
        // changed since it was read (its amount, its counterpart) is told as
        // every other write of the editor tells it, and shown as stored,
        // before a path is put together for it.
        if (!circulationAsRead_ || !circulationAsRead_->stillAsRead(db::Db::shared())) {
            // A missing image is handled like a changed contract: tellWrite reports it and reloads
            // the page, after which the user can press again.
            tellWrite(db::WriteResult::changedMeanwhile());
            return;
        }
        const std::optional<ContractType> type = storedType();
        if (!type)
            return;
        if (typeHasPath(db::Db::shared(), type->code))
            openSubmission(type->name);
        else
            未设置处理();
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
    }
}

// Looks the type up from the stored contract and a fresh type list, not from the page or types_.
// Nothing comes back when the contract is gone, which has been told by then. A type no longer
// listed comes back with its code alone, so its name is empty.
std::optional<ContractType> Frm合同信息::storedType() {
    const std::optional<Contract> c = loadContract(db::Db::shared(), contractId_);
    if (!c) {
        tellWrite(db::WriteResult::gone());
        return std::nullopt;
    }
    for (const ContractType &t : contractTypes(db::Db::shared()))
        if (t.code == c->typeCode)
            return t;
    return ContractType{0, c->typeCode, {}, {}, {}, {}, false};
}

// For a type without a default path. The user can approve at once or, declining that, put together
// a path by hand; declining both leaves the contract as it was.
void Frm合同信息::未设置处理() {
    if (yes(QStringLiteral("相应的合同流转路径未设置，是否为审批通过？"))) {
        Contract saved;
        const db::WriteResult r =
            circulationAsRead_ ? approveDirectly(db::Db::shared(), core::actingUser(), *circulationAsRead_, saved)
                               : db::WriteResult::gone();
        if (tellWrite(r))
            showOwnWrite(saved);
        else if (r.kind == db::WriteResult::Kind::Refused)
            加载合同();  // a state that moved on meanwhile: the editor then shows it
        return;
    }
    if (!yes(QStringLiteral("是否采用自定义审批路径？")))
        return;
    // Read again, because the contract or its type may have changed while the questions were open.
    if (const std::optional<ContractType> type = storedType())
        openSubmission(type->name);
}

// Hands the contract to the submission window and waits for it. The window gets its values through
// dynamic properties before Show, so they are in place when it opens.
void Frm合同信息::openSubmission(const QString &typeName) {
    Form *w = contracts::openInstalledWindow(QStringLiteral("frm合同会签提交处理"));
    if (!w)
        return;
    w->Tag = QStringLiteral("合同信息");
    w->setProperty("Text1(0)", Text1[1]->text());
    w->setProperty("Text1(1)", Text1[0]->text());
    w->setProperty("Text1(2)", typeName);
    // The register list's department tree, node by node: key, parent key
    // and text.
    QStringList nodes;
    // One string per node, its three parts divided by tabs: key, parent key, text.
    for (const masterdata::DepartmentNode &n :
         masterdata::LoadDepartmentTree(db::Db::shared(), masterdata::DepartmentOrder::Code))
        nodes << n.key + QLatin1Char('\t') + n.parentKey + QLatin1Char('\t') + n.text;
    w->setProperty("TreeView1", nodes);
    // The submission holds the contract as this page read and shows it.
    if (auto *submission = dynamic_cast<frm合同会签提交处理 *>(w); submission && circulationAsRead_)
        submission->takeContract(*circulationAsRead_);
    const QString number = Text1[1]->text();
    w->Show(vbModal);
    // Runs after the modal window has closed. Whether it submitted is read from the database, so a
    // window closed without submitting leaves the register list unmarked. The page is reloaded in
    // both cases.
    const std::optional<Contract> c = loadContract(db::Db::shared(), contractId_);
    if (c && c->submitted.isValid() && isFormLoaded<frm合同管理>())
        form<frm合同管理>()->markSubmitted(number, c->submitted);
    加载合同();
}

// Reads the log by the number in the box, so the box must be filled first. A step without a valid
// date shows an empty cell, and a contract without steps leaves just the heading row.
void Frm合同信息::审批列表() {
    const std::vector<LogStep> steps = approvalLog(db::Db::shared(), Text1[1]->text());
    FlexGrid::RedrawOff quiet(MSFlexGrid1);
    MSFlexGrid1->setRows(1 + int(steps.size()));
    for (int i = 0; i < int(steps.size()); ++i) {
        const LogStep &s = steps[size_t(i)];
        const QStringList cells{QString::number(i + 1), s.department, s.approver,
                                s.date.isValid() ? dates::showRegional(s.date) : QString(), s.opinion, s.answer};
        for (int col = 0; col < cells.size(); ++col)
            MSFlexGrid1->setTextMatrix(i + 1, col, cells[col]);
    }
    WidenGridColumnsToText(MSFlexGrid1, {1, 2, 3, 4});
    MSFlexGrid1->setColAlignment(3, flexAlignLeftCenter);
}

// ------------------------------------------------------------- counterpart

void Frm合同信息::Command1_Click() {
    Picture9->move(Text1[2]->x(), Picture9->y());
    Picture9->show();
    Picture9->raise();
}

// Completes a supplier's name while the user types. If 2 typed characters match a name of 6, the
// whole name is put in and characters 3 to 6 are selected, so the next key replaces the
// suggestion. searching_ stops the setText below from starting the search again.
void Frm合同信息::Text2_Change() {
    if (searching_)
        return;
    const QString typed = Text2->text();
    const int i = completeSupplier(suppliers_, typed);
    if (i < 0)
        return;
    // Row 0 of the grid is the heading.
    const int row = i + 1;
    MSFlexGrid3->setRow(row);
    MSFlexGrid3->setCol(0);
    MSFlexGrid3->setColSel(MSFlexGrid3->Cols() - 1);
    // Leaves up to ten rows in view above the match: row 25 puts row 15 on top, row 4 puts row 1
    // there, never the heading.
    if (!MSFlexGrid3->RowIsVisible(row))
        MSFlexGrid3->setTopRow(std::max(1, row - 10));
    searching_ = true;
    Text2->setText(suppliers_[size_t(i)].name);
    searching_ = false;
    searchCode_ = suppliers_[size_t(i)].code;
    Text2->setSelection(int(typed.size()), int(Text2->text().size() - typed.size()));
}

void Frm合同信息::MSFlexGrid3_Click() {
    // With no suppliers there is just the heading, which is no choice.
    if (MSFlexGrid3->Rows() <= 1)
        return;
    const int row = MSFlexGrid3->Row();
    // This runs Text2_Change, which can select another row. The code is therefore read from the
    // row selected afterwards and matches the name then in Text2.
    Text2->setText(MSFlexGrid3->TextMatrix(row, 2));
    searchCode_ = MSFlexGrid3->TextMatrix(MSFlexGrid3->Row(), 1);
}

// Searches by code, or by name when the code is empty; of suppliers with the same name the first
// listed is taken. The pointer lasts until suppliers_ is refilled.
const Supplier *Frm合同信息::listedSupplier(const QString &code, const QString &name) const {
    for (const Supplier &s : suppliers_)
        if (code.isEmpty() ? s.name == name : s.code == code)
            return &s;
    return nullptr;
}

// A supplier missing from the list is looked for once more after a fresh read, in the order the
// option buttons show. Null means it was not found then either, or the read failed.
const Supplier *Frm合同信息::currentSupplier(const QString &code, const QString &name) {
    if (const Supplier *s = listedSupplier(code, name))
        return s;
    供方排序(Option1[1]->isChecked() ? 1 : 0);
    return listedSupplier(code, name);
}

// Makes a listed supplier the counterpart, with its bank data read anew from the database. It
// leaves dirty_ alone, because loading a contract uses it too; Command24_Click marks the change
// itself.
void Frm合同信息::takeSupplier(const Supplier &s) {
    Text1[2]->setText(s.name);
    supplierCode_ = s.code;
    const BankData bank = supplierBank(db::Db::shared(), s.code);
    QualifiedSupplierBank = bank.bank;
    QualifiedSupplierAccount = bank.account;
    // What a save will store, shown where the contract's bank data is.
    Text4[0]->setText(s.name);
    Text4[1]->setText(bank.bank);
    Text4[2]->setText(bank.account);
    Picture9->hide();
    Label1[16]->setText(kQualifiedMark);
    Label1[16]->show();
}

void Frm合同信息::tellSupplierNotFound() {
    MsgBox(QStringLiteral("未找到您所选择的供方单位，请核对输入或选择的供方单位名称是否正确"));
}

// Searches by the name in Text2, so a name typed in full works as well as one picked from the
// grid.
void Frm合同信息::Command24_Click() {
    try {
        const Supplier *chosen = currentSupplier(QString(), Text2->text());
        if (!chosen) {
            tellSupplierNotFound();
            return;
        }
        takeSupplier(*chosen);
        dirty_ = true;
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
    }
}

void Frm合同信息::Command4_Click() {
    // Lines up the right edges of panel and button: 7900 + 1400 - 4600 puts the panel's left side
    // at 4700 twips.
    Picture8->move(Command4->x() + Command4->width() - Picture8->width(), Picture8->y());
    Picture8->show();
    Picture8->raise();
    Text4[0]->setFocus();
}

// Takes the name and gives up the qualified mark. With the mark hidden, validated() reads bank and
// account from the Text4 boxes and passes no supplier code.
void Frm合同信息::Command21_Click() {
    Text1[2]->setText(Text4[0]->text());
    Picture8->hide();
    Label1[16]->hide();
    dirty_ = true;
}

// ------------------------------------------------------------- dates

void Frm合同信息::openCalendar(int box) {
    const bool closing = MonthView1->isVisible();
    calendarBox_ = box;
    if (closing) {
        MonthView1->hide();
        return;
    }
    QWidget *target = Text1[box];
    // Boxes 10 to 12 lie inside Frame1, so their position has to be translated to the page the
    // calendar belongs to.
    const QPoint at = target->mapTo(Picture3, QPoint(0, 0));
    // The period's boxes get the calendar below them, the status dates near the foot of the page
    // above them.
    const int top = box <= 6 ? at.y() + target->height() : at.y() - MonthView1->height();
    MonthView1->move(at.x(), std::max(0, top));
    MonthView1->show();
    MonthView1->raise();
}

// setText does not count as typing, so the change is marked here.
void Frm合同信息::MonthView1_DateClick(const QDate &d) {
    if (calendarBox_ >= 0)
        Text1[calendarBox_]->setText(dates::show(d));
    MonthView1->hide();
    dirty_ = true;
}

// ------------------------------------------------------------- templates

void Frm合同信息::Command17_Click() {
    if (!yes(QStringLiteral("确认要把当前的主要条款内容保存为模块？")))
        return;
    if (Text1[3]->text().isEmpty()) {
        MsgBox(QStringLiteral("请选择合同类型"));
        return;
    }
    QString error;
    const auto path = dlg::AdmitFile(templatePath(settings::contractTemplateFolder(), Text3->text(), Text1[3]->text()));
    if (path && !saveTemplate(*path, Text7->toPlainText(), &error))
        MsgBox(QStringLiteral("模板无法保存：") + error, dlg::vbExclamation);
}

void Frm合同信息::Command29_Click() {
    if (Text1[3]->text().isEmpty()) {
        MsgBox(QStringLiteral("请选择合同类型"));
        return;
    }
    const auto path = dlg::AdmitFile(templatePath(settings::contractTemplateFolder(), Text3->text(), Text1[3]->text()));
    if (!path)
        return;
    // The template is joined to the terms already there, and the whole is put back. If it cannot
    // be read the box keeps its text.
    if (const std::optional<QString> terms = appendTemplate(*path, Text7->toPlainText()))
        Text7->setPlainText(*terms);
}

// ------------------------------------------------------------- attachments

void Frm合同信息::附件列表() {
    attachments_ = attachments(db::Db::shared(), contractId_);
    List2->Clear();
    for (const Attachment &a : attachments_)
        List2->AddItem(a.name);
}

// Takes a file for the contract as the page read it. A cancelled dialog gives an empty path and
// ends here.
void Frm合同信息::Command11_Click() {
    const QString path = dlg::GetOpenFileName(QStringLiteral("添加资料"), QString(),
                                              QStringLiteral("文件 (*.doc *.Doc *.xls *.pdf *.PDF)"));
    if (path.isEmpty())
        return;
    try {
        if (asRead_ && tellWrite(addAttachment(db::Db::shared(), core::actingUser(), *asRead_, path)))
            附件列表();
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
    }
}

void Frm合同信息::Command8_Click() {
    const int i = List2->ListIndex();
    if (i < 0 || i >= int(attachments_.size()))
        return;
    // A copy, because attachments_ is replaced whenever the list is read again.
    const Attachment a = attachments_[size_t(i)];
    if (!yes(QStringLiteral("确认要删除%1文件？").arg(a.name)))
        return;
    try {
        if (asRead_ && a.image && a.id != 0)
            tellWrite(deleteAttachment(db::Db::shared(), core::actingUser(), *asRead_, *a.image));
        // Listed again whatever the outcome, so an attachment another workstation removed
        // disappears here too.
        附件列表();
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
    }
}

// Opens a copy of the attachment written out to a file, and only if the writing succeeded. Changes
// made in that copy are not stored by this handler.
void Frm合同信息::List2_DblClick() {
    const int i = List2->ListIndex();
    if (i < 0 || i >= int(attachments_.size()))
        return;
    const Attachment &a = attachments_[size_t(i)];
    const QString path = workingCopyPath(a);
    if (path.isEmpty()) {
        MsgBox(QStringLiteral("无法建立临时文件夹"), dlg::vbExclamation);
        return;
    }
    if (core::SaveFieldToFile({QStringLiteral("合同信息附件"), QStringLiteral("附件"), a.id}, path))
        core::openWrittenFile(path);
}

// ------------------------------------------------------------- plans

void Frm合同信息::Command7_Click() {
    const ContractType *t = chosenType();
    // A type no longer in the list counts as not receiving, since chosenType() is null then.
    contracts::openContractPlan(Text1[1]->text(), Text1[0]->text(), Text1[4]->text(), Text1[5]->text(),
                                Text1[6]->text(), t && t->receives());
    try {
        // Instalments may have been entered meanwhile, and with them the type must no longer
        // change.
        fixTypeWhilePlanned();
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
    }
}

void Frm合同信息::Command16_Click() {
    contracts::openPerformancePlan(Text1[1]->text(), Text1[0]->text(), true);
}

namespace contracts {
// Opens the editor on a stored contract, reusing the window if there is one. openStored has to
// come before Show, because the activation that follows reads the contract it named. When another
// contract's unsaved input is kept, the window returned still shows that other contract.
Frm合同信息 *openContractEditor(const QString &departmentText, const QString &departmentCode, const QString &number) {
    Frm合同信息 *w = form<Frm合同信息>();
    const bool shownBefore = w->isVisible();
    // Unsaved input is never replaced unasked: the same contract comes to
    // the front as it is, another one only when the user lets the input go.
    if (shownBefore && w->hasUnsavedInput() &&
        (w->shownNumber() == number || !kit::mayDiscardInput(QStringLiteral("合同%1").arg(w->shownNumber())))) {
        w->Show(vbModeless);
        w->ZOrder();
        return w;
    }
    w->openStored(departmentText, departmentCode, number);
    w->Show(vbModeless);
    w->ZOrder();
    // A window already on screen is not activated again by showing it.
    if (shownBefore)
        w->fireActivate();
    return w;
}
}  // namespace contracts
