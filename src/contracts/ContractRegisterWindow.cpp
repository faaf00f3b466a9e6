/*
 * Shows contracts in a grid beside a department tree and a box of filters, and opens the windows
 * that work on the chosen contract. A reading goes through 合同列表: query() turns the controls into a
 * ListQuery, registerList fills rows_, and fillGrid lays the grid over it. Grid row n stands for
 * rows_[n - 1] throughout, so the two must change together. Choosing a department or a filter only
 * sets what the next reading asks for; 确定 or a double click in the tree runs it. The first
 * activation fills the tree, reads the user's company right and runs the first reading.
 */
#include "contracts/ContractRegisterWindow.h"

#include "core/ActingUser.h"

#include "contracts/ContractPaymentWindow.h"
#include "contracts/ContractReceiptWindow.h"

#include "contracts/ContractEditorWindow.h"
#include "contracts/ContractsWindows.h"
#include "contracts/PerformancePlanWindow.h"
#include "contracts/ContractFilingWindow.h"
#include "core/Connection.h"
#include "core/ErrorMessages.h"
#include "core/ExportWindow.h"
#include "core/FormKit.h"
#include "core/GridSnapshot.h"
#include "core/LogonContext.h"
#include "core/UserStatusBar.h"
#include "core/WindowHelpers.h"
#include "funds/PictureButtons.h"
#include "masterdata/DepartmentTree.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

#include <QSignalBlocker>

using namespace contracts::reg;
using dlg::MsgBox;

namespace {

// The order is that of the captions in buildGrid's format string, after column 0 for the row's
// number. Columns from cSubmitted (18) on are hidden, so a new visible column goes before it and
// also needs its caption there and its number in widenToRows.
enum Column {
    cNumber = 1, cName, cTypeName, cCategory, cAmount, cCounterparty, cBank, cAccount, cSigning, cEffective, cTerm,
    cEnd, cTerminated, cState, cOwnSignatory, cOtherSignatory, cRenewedBy, cSubmitted, cCirculationEnd, cPassed,
    cSubject, cId, kColumns
};

// The text of grid column `col` of list row `r`, the row's number `index`.
QString cellText(int index, const ListRow &r, int col) {
    const ListedContract &c = r.c;
    switch (col) {
    case 0: return QString::number(index);
    case cNumber: return c.number;
    case cName: return c.name;
    case cTypeName: return r.typeName;
    case cCategory: return r.category;
    // A contract without an amount shows an empty cell, which keeps it apart from an amount of
    // zero.
    case cAmount: return c.amount ? c.amount->toPlain() : QString();
    case cCounterparty: return c.counterparty;
    case cBank: return c.bank;
    case cAccount: return c.account;
    case cSigning: return dates::show(c.signing);
    case cEffective: return dates::show(c.effective);
    case cTerm: return c.term;
    case cEnd: return dates::show(c.end);
    case cTerminated: return dates::show(c.terminated);
    case cState: return c.state;
    case cOwnSignatory: return c.ownSignatory;
    case cOtherSignatory: return c.otherSignatory;
    case cRenewedBy: return c.renewedBy;
    case cSubmitted: return dates::showRegional(c.submitted);
    case cCirculationEnd: return dates::showRegional(c.circulationEnded);
    // Three cases: no countersign result stored gives an empty text, otherwise True or False.
    case cPassed: return c.passed ? (*c.passed ? QStringLiteral("True") : QStringLiteral("False")) : QString();
    case cSubject: return r.subject;
    case cId: return QString::number(c.id);
    default: return {};
    }
}

}  // namespace

// Only builds the controls. The date fields get their values in Form_Load; the tree, the company
// right and the first list come with the first Form_Activate.
frm合同管理::frm合同管理() {
    setCaption(QStringLiteral("合同信息"));
    resize(tw(18100), tw(9000));
    Label1[0] = kit::label(this, QStringLiteral("部门"), 120, 150);
    Text1 = kit::textBox(this, 600, 120, 2900, 300);
    Text1->setReadOnly(true);
    TreeView1 = new TreeView(this);
    placeTw(TreeView1, 120, 500, 3380, 7400);
    // A single click chooses the department, a double click reads the list. The reading uses
    // departmentCode_, which holds the last department TreeView1_NodeClick accepted, not
    // necessarily the node under the mouse.
    connect(TreeView1, &TreeView::NodeClick, this, [this](Node *n) { TreeView1_NodeClick(n); });
    connect(TreeView1, &ItemTreeWidget::DblClick, this, [this] { 合同列表(); });
    buildFilters();
    buildGrid();
    StatusBar1 = core::addUserStatusBar(this);
}

void frm合同管理::buildFilters() {
    Frame1 = new QGroupBox(QStringLiteral("查询"), this);
    placeTw(Frame1, 3600, 60, 14300, 1500);
    QFont bold = font();
    bold.setBold(true);
    // Makes one filter button and hands the button itself to filterClicked, which tells the
    // filters apart by comparing pointers with the members set below.
    const auto option = [&](const char *caption, int left, int top, int width) {
        auto *o = new OptionButton(QString::fromUtf8(caption), Frame1);
        o->setFont(bold);
        placeTw(o, left, top, width, 330);
        connect(o, &OptionButton::Click, this, [this, o] { filterClicked(o); });
        return o;
    };
    Option3[0] = option("全部履行中合同", 120, 250, 1900);
    Option3[1] = option("应付到期合同", 120, 620, 1900);
    Option3[2] = option("应收到期合同", 120, 990, 1900);
    Option3[3] = option("到期合同", 2100, 250, 1500);
    Option1[0] = option("已终止履行合同", 2100, 620, 1700);
    Option1[1] = option("已到期未终止履行合同", 2100, 990, 2300);
    Option4 = option("签约中", 3700, 250, 1100);
    Option2 = option("全部(慎用,合同较多时会影响速度)", 4500, 990, 3300);
    {
        // Chosen at start without the effect of a click.
        const QSignalBlocker quiet(Option3[0]);
        Option3[0]->setChecked(true);
    }
    Label1[3] = kit::label(Frame1, QStringLiteral("天数范围"), 4900, 280);
    Text2 = kit::textBox(Frame1, 5800, 250, 700, 300);
    Text2->setText(QStringLiteral("60"));
    Text2->setAlignment(Qt::AlignCenter);
    // The date choice has a frame of its own as parent, apart from the filter buttons in Frame1:
    // query() reads one choice from each of the two sets.
    Frame2 = new QGroupBox(Frame1);
    placeTw(Frame2, 7900, 150, 4450, 1250);
    kit::label(Frame2, QStringLiteral("日期范围"), 60, 60);
    const char *by[] = {"按生效日期", "按终止日期", "按中止日期"};
    for (int i = 0; i < 3; ++i) {
        Option5[i] = new OptionButton(QString::fromUtf8(by[i]), Frame2);
        placeTw(Option5[i], 60 + 1450 * i, 330, 1400, 300);
    }
    Option5[0]->setChecked(true);
    kit::label(Frame2, QStringLiteral("从"), 60, 780);
    DTPicker1 = new DTPicker(Frame2);
    placeTw(DTPicker1, 300, 740, 1300, 330);
    kit::label(Frame2, QStringLiteral("至"), 1650, 780);
    DTPicker2 = new DTPicker(Frame2);
    placeTw(DTPicker2, 1850, 740, 1300, 330);
    Check1 = new CheckBox(QStringLiteral("按全公司显示"), Frame1);
    placeTw(Check1, 12500, 300, 1600, 300);
    // Stays disabled until Form_Activate has read whether the user may list every department.
    Check1->setEnabled(false);
    connect(Check1, &CheckBox::Click, this, [this] { Check1_Click(); });
    Command1 = kit::button(Frame1, QStringLiteral("确定"), 12550, 900, 1100, 400);
    connect(Command1, &QPushButton::clicked, this, [this] { 合同列表(); });
}

void frm合同管理::buildGrid() {
    Label1[1] = kit::label(this, QStringLiteral("合同列表"), 3600, 1620);
    MSFlexGrid1 = new FlexGrid(this);
    placeTw(MSFlexGrid1, 3600, 1900, 11300, 6000);
    MSFlexGrid1->setCols(kColumns);
    MSFlexGrid1->setFixedCols(1);
    MSFlexGrid1->setFormatString(QStringLiteral(
        "^序|<合同编号|<合同名称|<合同类别|<合同性质|>合同金额|<对方单位|<对方开户行|<对方帐号|<合同签订日期|"
        "<合同生效日期|>合同期限|<合同终止日期|<合同中止日期|<合同状态|<签约人|<对方签约人|<对应续约合同编号|||||"));
    // The hidden columns keep their texts in the grid at width 0; markSubmitted still writes into
    // one of them.
    for (int c = cSubmitted; c < kColumns; ++c)
        MSFlexGrid1->setColWidth(c, 0);
    MSFlexGrid1->setSelectionMode(flexSelectionByRow);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    // A double click is 修改: not while 修改 is not offered (company-wide).
    connect(MSFlexGrid1, &FlexGrid::DblClick, this, [this] {
        if (Command2->isEnabled())
            Command2_Click();
    });
    Label1[2] = kit::label(this, QStringLiteral("共有  份合同"), 3600, 8000, 2500, 300);
    Picture1 = new PictureBox(this);
    placeTw(Picture1, 6000, 7950, 8900, 450);
    // The table holds the addresses of the button members, so that the loop can create each button
    // and store it in its member. The table's order is the order from left to right.
    const std::pair<QPushButton **, const char *> buttons[] = {
        {&Command7, "合同付款处理"}, {&Command8, "合同履行计划"}, {&Command3, "新增"},  {&Command2, "修改"},
        {&Command5, "删除"},         {&Command10, "输出EXCEL"},   {&Command4, "关闭"}};
    int left = 0;
    for (const auto &[slot, caption] : buttons) {
        // The length is counted in characters of the converted text, not in UTF-8 bytes: 新增 has 2
        // and gets 1000 twips, 输出EXCEL has 7 and gets 1450. With gaps of 60 the last button starts
        // at 7710 and ends at 8710, inside the 8900 of Picture1. A further button needs a wider
        // Picture1.
        const int width = QString::fromUtf8(caption).size() > 2 ? 1450 : 1000;
        *slot = kit::button(Picture1, QString::fromUtf8(caption), left, 40, width, 380);
        left += width + 60;
    }
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Unload(); });
}

// Both ends of the date range start at the same day, so an ended filter covers today alone until
// the user widens it.
void frm合同管理::Form_Load() {
    core::showLogonInStatusBar(StatusBar1);
    const QDate d = today();
    DTPicker1->setValue(d);
    DTPicker2->setValue(d);
}

// A valid fixedToday_ replaces the server's date. Otherwise each call asks the server, so that due
// and expired contracts do not depend on the workstation's clock.
QDate frm合同管理::today() const {
    return fixedToday_.isValid() ? fixedToday_ : core::serverDate(db::Db::shared());
}

void frm合同管理::Form_Activate() {
    funds::frameAsMaximizedChild(this);
    if (activated_)
        return;
    // Set before the work, so that an activation arriving during it returns above. It also means
    // that a failed first reading is not repeated by the next activation.
    activated_ = true;
    try {
        kit::Hourglass hourglass;
        masterdata::FillDepartmentTree(TreeView1, masterdata::DepartmentOrder::Code);
        const core::LogonContext &logon = core::logon();
        // Tree keys are "$" and the department's code. The text and departmentCode_ are set here
        // directly, because TreeView1_NodeClick ignores clicks while rightRead_ is false.
        if (Node *mine = TreeView1->Nodes().Item(QStringLiteral("$") + logon.LogonDeptCode)) {
            TreeView1->setSelectedItem(mine);
            Text1->setText(mine->Text());
            departmentCode_ = logon.LogonDeptCode;
        }
        companyRight_ = holdsCompanyRight(db::Db::shared(), logon.LogonUserId, logon.LogonDeptCode, logon.LogonPostCode);
        rightRead_ = true;
        Check1->setEnabled(companyRight_);
        // Without the right the box must also be clear: query() looks at its value, not at whether
        // it is enabled.
        if (!companyRight_)
            Check1->setValue(0);
        // 合同列表 shows an hourglass of its own, so this one ends first.
        hourglass.restore();
        合同列表();
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
    }
}

void frm合同管理::Form_Resize() {
    const int w = ScaleWidthTw(), h = ScaleHeightTw();
    const int status = StatusBar1 ? toTwips(StatusBar1->height()) : 0;
    // What is left under the grid's top at 1900 after the status bar, the 450 of the button row
    // and 80 for gaps. With a height of 9000 and a status bar of 300 the grid gets 6270; the
    // buttons then stand at 8210 and end at 8660, 40 above the bar. The lower limits of 600 keep
    // sizes positive in a tiny window.
    const int gridHeight = std::max(600, h - 1900 - status - 450 - 80);
    placeTw(MSFlexGrid1, 3600, 1900, std::max(600, w - 3600 - 40), gridHeight);
    placeTw(Frame1, 3600, 60, std::max(600, w - 3600 - 40), 1500);
    placeTw(TreeView1, 120, 500, 3380, std::max(600, h - 500 - status - 60));
    placeTw(Picture1, std::max(0, w - toTwips(Picture1->width()) - 40), gridHeight + 1900 + 40,
            toTwips(Picture1->width()), 450);
    placeTw(Label1[2], 3600, gridHeight + 1900 + 80, 2500, 300);
}

ListQuery frm合同管理::query() const {
    ListQuery q;
    q.department = departmentCode_;
    q.companyWide = Check1->Value() == 1;
    q.days = leadingNumber(Text2->text());
    q.today = today();
    q.from = DTPicker1->Value();
    q.to = DTPicker2->Value();
    // The effective date is the fallback when neither of the other two is chosen.
    q.endedBy = Option5[1]->isChecked() ? EndedBy::End : Option5[2]->isChecked() ? EndedBy::Termination
                                                                                  : EndedBy::Effective;
    const std::pair<OptionButton *, ListFilter> filters[] = {
        {Option3[0], ListFilter::InForce},  {Option3[1], ListFilter::PaymentsDue}, {Option3[2], ListFilter::ReceiptsDue},
        {Option3[3], ListFilter::RunningOut}, {Option1[0], ListFilter::Ended},     {Option1[1], ListFilter::Expired},
        {Option4, ListFilter::SigningUp},   {Option2, ListFilter::All}};
    // With no button checked the filter stays ListQuery's default, InForce.
    for (const auto &[option, filter] : filters)
        if (option->isChecked())
            q.filter = filter;
    return q;
}

void frm合同管理::合同列表() {
    try {
        kit::Hourglass hourglass;
        // The contracts shown go before the new ones are read: twenty
        // thousand of them let go while as many were read and put into the
        // grid left the memory manager sorting the pieces of the one list
        // for the other, which took longer than the reading.
        emptyGrid();
        rows_ = registerList(db::Db::shared(), query());
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
    }
    // Runs after a failed reading too: rows_ is then empty, so the grid shows its heading row
    // alone and the label counts 0 contracts.
    fillGrid();
}

void frm合同管理::fillGrid() {
    FlexGrid::RedrawOff quiet(MSFlexGrid1);
    // One more than the contracts, for the heading row.
    MSFlexGrid1->setRows(1 + int(rows_.size()));
    widenToRows();
    // A row's texts are made when it is first painted or read (printing and
    // export read every row), from the rows kept.
    MSFlexGrid1->fillRowsOnDemand(1, int(rows_.size()), [this](int first, int last) { fillRows(first, last); });
    // The newest reading leaves its last contract as the current row, which currentRow() then
    // returns.
    if (!rows_.empty())
        MSFlexGrid1->setRow(int(rows_.size()));
    Label1[2]->setText(QStringLiteral("共有 %1 份合同").arg(rows_.size()));
}

// Each shown column as wide as its widest text over every row of the list,
// once, while the list is built: the rows' texts are made only as they are
// painted, and columns that widened then would move under the user's eyes
// as he scrolls (and a scroll bar that appeared meanwhile would hide the
// row he went to).
void frm合同管理::widenToRows() {
    // These are the numbers of the shown columns, 0 to cSubmitted - 1, and must match the loop
    // below.
    GridTextWidths widths(MSFlexGrid1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17});
    for (int c = 0; c < cSubmitted; ++c) {
        // A text that repeats in the next row is mostly the same string
        // (the reading shares them): measured once. The last one is held,
        // so that no new text can take its place in memory.
        QString last;
        for (size_t i = 0; i < rows_.size(); ++i) {
            QString text = cellText(int(i) + 1, rows_[i], c);
            if (text.constData() != last.constData())
                widths.add(c, text);
            last = std::move(text);
        }
    }
    widths.widen();
}

// Grid rows first..last from the rows kept.
void frm合同管理::fillRows(int first, int last) {
    // Grid row 1 takes rows_[0] and is numbered 1. The second bound keeps a range that reaches
    // past the rows kept from indexing beyond the vector.
    for (int row = first; row <= last && row <= int(rows_.size()); ++row)
        for (int c = 0; c < kColumns; ++c)
            MSFlexGrid1->setTextMatrix(row, c, cellText(row, rows_[size_t(row - 1)], c));
}

// clear() alone would keep the vector's memory, so shrink_to_fit asks for its release. Every
// pointer that currentRow() returned is invalid afterwards.
void frm合同管理::emptyGrid() {
    rows_.clear();
    rows_.shrink_to_fit();
    MSFlexGrid1->setRows(1);
}

// Records a submission without a new reading. Both places need it: Command5_Click decides from
// rows_, and a grid row filled later takes its text from there, while a row already filled would
// keep its old text.
void frm合同管理::markSubmitted(const QString &number, const QDateTime &when) {
    for (int i = 0; i < int(rows_.size()); ++i)
        if (rows_[size_t(i)].c.number == number) {
            rows_[size_t(i)].c.submitted = {when.date(), when.time()};
            MSFlexGrid1->setTextMatrix(i + 1, cSubmitted, dates::showRegional(when));
        }
}

// Null for an empty list or the heading row, so callers test it first. The pointer leads into
// rows_ and holds only until the next emptyGrid or reading.
const ListRow *frm合同管理::currentRow() const {
    const int r = MSFlexGrid1->Row();
    if (rows_.empty() || r < 1 || r > int(rows_.size()))
        return nullptr;
    return &rows_[size_t(r - 1)];
}

void frm合同管理::TreeView1_NodeClick(Node *node) {
    if (!rightRead_ || !node)
        return;
    if (!companyRight_) {
        const QString mine = QStringLiteral("$") + core::logon().LogonDeptCode;
        bool inside = false;
        // Climbs from the clicked node to the root and stops at the user's own department. A
        // department two levels below his own matches at the third comparison; one beside or above
        // it never does.
        for (Node *n = node; n && !inside; n = n->Parent())
            inside = n->Key() == mine;
        if (!inside) {
            MsgBox(QStringLiteral("不属于您的部门，无法显示相关合同信息"));
            // departmentCode_ and Text1 keep the former department, so a later reading still asks
            // for that one.
            emptyGrid();
            return;
        }
    }
    Text1->setText(node->Text());
    departmentCode_ = masterdata::departmentCodeFromKey(node->Key());
}

// The rows shown belong to the former scope, so they go at once. Company-wide the list is for
// looking: 新增, 修改 and 删除 are off, and the double click on a row follows 修改.
void frm合同管理::Check1_Click() {
    emptyGrid();
    const bool wide = Check1->Value() == 1;
    for (QPushButton *b : {Command2, Command3, Command5})
        b->setEnabled(!wide);
}

// The in-force filters set the day count's state; the others leave it as it
// is and set only the date frame's.
void frm合同管理::filterClicked(QAbstractButton *option) {
    const bool dayCount = option == Option3[1] || option == Option3[2] || option == Option3[3];
    if (dayCount || option == Option3[0]) {
        Label1[3]->setEnabled(dayCount);
        Text2->setEnabled(dayCount);
    }
    if (dayCount) {
        // The day count moves to the height of the chosen filter, its label a little lower to line
        // up with the text; for 应收到期合同 the field goes to 990 twips.
        Label1[3]->move(Label1[3]->x(), option->y() + tw(90) - tw(30));
        Text2->move(Text2->x(), option->y());
        Text2->setFocus();
    }
    // Only the frame's state changes: query() passes the dates and their kind whichever filter is
    // chosen.
    Frame2->setEnabled(option == Option1[0] || option == Option2);
}

void frm合同管理::MSFlexGrid1_Click() {
    const ListRow *r = currentRow();
    if (!r)
        return;
    // Extends the selection from the first column to the last, so that the whole row is marked.
    MSFlexGrid1->setCol(0);
    MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1);
    // The caption is more than a label: Command7_Click compares it to choose between payment and
    // receipt, so a changed wording must be changed there too. Any category other than 付款合同 counts
    // as receipt.
    Command7->setText(r->category == QStringLiteral("付款合同") ? QStringLiteral("合同付款处理")
                                                                : QStringLiteral("合同收款处理"));
    if (r->c.state != kSigningUp)
        return;
    QString news;
    // The order matters: a result counts only once the circulation has an end, and passed is
    // tested for being present before its value is read.
    if (!r->c.circulationEnded.isValid())
        news = QStringLiteral("会签之中，请等待会签结果");
    else if (r->c.passed && !*r->c.passed)
        news = QStringLiteral("会签没有通过");
    else
        news = QStringLiteral("会签通过，你可以修改合同状态。");
    MsgBox(r->c.number + QLatin1Char(' ') + r->c.name + news);
}

void frm合同管理::Command2_Click() {
    const ListRow *r = currentRow();
    if (!r)
        return;
    contracts::openContractEditor(Text1->text(), departmentCode_, r->c.number);
}

void frm合同管理::Command3_Click() { contracts::openContractFiling(QString()); }

void frm合同管理::Command5_Click() {
    const ListRow *r = currentRow();
    if (!r)
        return;
    if (MsgBox(QStringLiteral("您确定要删除该合同吗？"), dlg::vbYesNo | dlg::vbInformation, QStringLiteral("删除合同")) !=
        dlg::vbYes) {
        // Declining still reads the list anew, which lets go of the row r points to.
        合同列表();
        return;
    }
    // Any one of the three marks a contract as submitted. The test uses the row as listed and
    // spares the database a deletion it would refuse.
    if (r->c.submitted.isValid() || r->c.circulationEnded.isValid() || r->c.passed) {
        MsgBox(kSubmittedNoDelete);
        return;
    }
    try {
        // Another workstation may have submitted it meanwhile: the statement
        // refuses then, and the list shows what is stored.
        const QString number = r->c.number;
        // The whole row is passed, since the deletion compares the contract with what the list
        // showed. r must not be used after the reading that follows, which replaces rows_; the
        // number is a copy.
        kit::tellResult(deleteContract(db::Db::shared(), core::actingUser(), *r), QStringLiteral("合同%1").arg(number),
                        dlg::vbOKOnly);
        合同列表();
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
    }
}

void frm合同管理::Command7_Click() {
    const ListRow *r = currentRow();
    if (!r)
        return;
    if (Command7->text() == QStringLiteral("合同付款处理")) {
        contracts::openContractPayment(r->c.number, r->c.name, {r->c.counterparty, r->c.bank, r->c.account, {}});
        return;
    }
    const QString shown = Text1->text();
    // Cuts the code and its blank from the tree's text: with code 0102 the text "0102 财务部" gives
    // 财务部. A text that does not begin so is passed whole.
    const QString departmentName = shown.startsWith(departmentCode_ + QLatin1Char(' ')) ? shown.mid(departmentCode_.size() + 1) : shown;
    contracts::openContractReceipt({r->c.number, r->c.name, r->subject, departmentCode_, departmentName, r->c.counterparty});
}

void frm合同管理::Command8_Click() {
    if (const ListRow *r = currentRow())
        contracts::openPerformancePlan(r->c.number, r->c.name, false);
}

void frm合同管理::Command10_Click() {
    try {
        frmToExcel *dialog = form<frmToExcel>();
        // Taking the snapshot reads every row, so rows never painted get their texts here. Config
        // comes before Show, and the modeless window leaves this one usable.
        dialog->Config(core::snapshotOf(*MSFlexGrid1), QStringLiteral("合同列表"),
                       Text1->text() + QStringLiteral("合同信息"));
        dialog->Show(vbModeless);
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
    }
}
