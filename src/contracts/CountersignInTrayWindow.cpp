/*
 * Shows the logged-on user the contracts awaiting his countersignature and records his agreement
 * or disagreement. Loading the form fills List1 and entries_ side by side, so a position in the
 * list is also the index into the vector. Choosing an entry runs List1_Click, which clears the
 * details, reads the contract, shows it through shown_ and then fills the grid of opinions. Both
 * answer buttons end in answer(), which drops the entry or, when the answer was not taken, reads
 * the list again. Some handlers read the contract's number, name and department back from the text
 * boxes, so those must be filled first.
 */
#include "contracts/CountersignInTrayWindow.h"
#include "contracts/ContractReceiptWindow.h"

#include "contracts/ContractAttachmentsWindow.h"
#include "contracts/ContractRegisterData.h"
#include "contracts/PerformancePlanWindow.h"
#include "core/ErrorMessages.h"
#include "core/FixedFrame.h"
#include "core/FormKit.h"
#include "core/LogonContext.h"
#include "core/UserStatusBar.h"
#include "core/WindowHelpers.h"
#include "platform/db/DbError.h"
#include "platform/ui/controls/WidestText.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

namespace cc = contracts::circulation;

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

// An invalid date yields empty text, so a contract without, say, a termination date leaves that
// box blank.
QString ymd(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

// Doubles as caption and as mark: List1_Click puts it on Command7 for a payment contract and
// Command7_Click compares the caption with it, so both must use this one constant.
const QString kPaymentPlan = u("合同付款计划查看");

}  // namespace

frm合同流转信息::frm合同流转信息() {
    setCaption(u("合同流转信息"));
    core::UseFixedDialogFrame(this, 11985, 9075);

    Label1 = kit::label(this, u("流转合同信息"), 120, 90, 2000, 300);
    List1 = new ListBox(this);
    placeTw(List1, 120, 400, 3500, 8200);
    connect(List1, &ListBox::Click, this, [this] { List1_Click(); });

    Frame1 = new QGroupBox(u("合同详细信息"), this);
    placeTw(Frame1, 3750, 60, 8100, 4520);
    struct Box {
        const char *label;
        QLineEdit **box;
        int col, row;
    };
    // Each row ties a label to the member that will hold its box, with its column and row in the
    // frame. The addresses of the members are stored because the boxes do not exist yet; the loop
    // below creates them and writes them through b.box.
    const Box boxes[] = {
        {"合同编号", &Text1, 0, 0},       {"合同名称", &Text2, 1, 0},     {"合同类别", &Text14, 0, 1},
        {"合同状态", &Text15, 1, 1},      {"合同签订日期", &Text17, 0, 2}, {"合同生效日期", &Text18, 1, 2},
        {"合同期限", &Text3, 0, 3},       {"合同终止日期", &Text19, 1, 3}, {"合同中止日期", &Text20, 0, 4},
        {"合格供方名称", &Text16, 1, 4},  {"对方单位", &Text4, 0, 5},     {"对方开户行", &Text5, 1, 5},
        {"对方帐号", &Text6, 0, 6},       {"对应部门", &Text7, 1, 6},     {"本方签约人", &Text8, 0, 7},
        {"对方签约人", &Text9, 1, 7},     {"合同金额", &Text10, 0, 8},    {"对应续约合同编号", &Text12, 1, 8},
    };
    // The labels take the width of the widest of them, the boxes the rest
    // of their column.
    WidestText widest(Frame1->font());
    for (const Box &b : boxes)
        widest.add(u(b.label));
    // At least 1300 twips. With exactly 1300, a box in column 1 starts at 4120 + 1300 + 50 = 5470
    // and is 3850 - 1300 - 50 = 2500 wide, so it ends at 7970, inside the frame's 8100. A wider
    // label narrows the boxes by the same amount.
    const int labelWidth = std::max(1300, toTwips(widest.px()) + 30);
    for (const Box &b : boxes) {
        const int left = 120 + b.col * 4000, top = 280 + b.row * 380;
        kit::label(Frame1, u(b.label), left, top + 30, labelWidth, 300);
        *b.box = kit::textBox(Frame1, left + labelWidth + 50, top, 3850 - labelWidth - 50, 300);
        (*b.box)->setReadOnly(true);
    }
    Check1 = new CheckBox(u("合格供方"), Frame1);
    placeTw(Check1, 120, 3760, 1300, 300);
    Check1->setEnabled(false);
    kit::label(Frame1, u("主要条款"), 1500, 3790, 900, 300);
    Text11 = kit::notesBox(Frame1, 2400, 3700, 5550, 720, 4000);
    Text11->setReadOnly(true);

    Command6 = kit::button(this, u("合同附件查看"), 3750, 4650, 2200, 380);
    Command7 = kit::button(this, u("合同收付款查看"), 6050, 4650, 2200, 380);
    Command8 = kit::button(this, u("合同履行计划查看"), 8350, 4650, 2200, 380);
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });

    Label21 = kit::label(this, u("请输入您的会签意见"), 3750, 5150, 2500, 300);
    Text13 = kit::notesBox(this, 3750, 5450, 6300, 900, 2000);
    QFont answerFont(u("宋体"));
    answerFont.setPointSizeF(10.5);
    answerFont.setBold(true);
    Command3 = kit::button(this, u("同意"), 10200, 5450, 1600, 420);
    Command4 = kit::button(this, u("不同意"), 10200, 5930, 1600, 420);
    // Both stay disabled until List1_Click has an entry to answer.
    for (QPushButton *b : {Command3, Command4}) {
        b->setFont(answerFont);
        b->setEnabled(false);
    }
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });

    Frame2 = new QGroupBox(u("其他人流转情况"), this);
    placeTw(Frame2, 3750, 6450, 8100, 2200);
    MSFlexGrid1 = new FlexGrid(Frame2);
    MSFlexGrid1->setCols(8);
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setFixedRows(1);
    MSFlexGrid1->setFixedCols(1);
    MSFlexGrid1->setFormatString(u("<序|<流转部门|<流转人|流转日期|<意见|同意|环节序号|"));
    // Column 7 carries the id of the opinion; width 0 keeps it out of sight.
    MSFlexGrid1->setColWidth(7, 0);
    placeTw(MSFlexGrid1, 100, 250, 7900, 1850);
    StatusBar1 = core::addUserStatusBar(this);

    using C = contracts::reg::Contract;
    // These helpers build the getters for shown_. Each tests r.contract first, because the
    // contract may be gone or may have failed to load, and then gives empty text.
    const auto of = [](auto field) {
        return [field](const InTrayContract &r) { return r.contract ? QString(std::invoke(field, *r.contract)) : QString(); };
    };
    const auto dateOf = [](QDate C::*field) {
        return [field](const InTrayContract &r) { return r.contract ? ymd((*r.contract).*field) : QString(); };
    };
    // Joins code and name with one blank, for example 03 and Sales to "03 Sales". Command7_Click
    // splits the department at the first blank again, so the separator must not change on one side
    // only.
    const auto codeAndName = [](QString C::*code, QString contracts::circulation::ContractNames::*name) {
        return [code, name](const InTrayContract &r) {
            return r.contract ? (*r.contract).*code + QLatin1Char(' ') + r.names.*name : QString();
        };
    };
    // The number comes from the list entry and not from the contract, so it is shown even when no
    // contract was loaded.
    shown_.text(Text1, &InTrayContract::number);
    shown_.text(Text2, of(&C::name));
    shown_.text(Text14, codeAndName(&C::typeCode, &cc::ContractNames::typeName));
    shown_.text(Text17, dateOf(&C::signing));
    shown_.text(Text18, dateOf(&C::effective));
    shown_.text(Text3, [](const InTrayContract &r) { return r.contract ? r.contract->term + r.contract->termUnit : QString(); });
    shown_.text(Text19, dateOf(&C::end));
    shown_.text(Text20, dateOf(&C::terminated));
    shown_.text(Text15, of(&C::state));
    shown_.check(Check1, [](const InTrayContract &r) { return r.contract && r.contract->qualified; });
    shown_.text(Text16, codeAndName(&C::supplierCode, &cc::ContractNames::supplierName));
    shown_.text(Text4, of(&C::counterparty));
    shown_.text(Text5, of(&C::bank));
    shown_.text(Text6, of(&C::account));
    shown_.text(Text7, codeAndName(&C::department, &cc::ContractNames::departmentName));
    shown_.text(Text8, of(&C::ownSignatory));
    shown_.text(Text9, of(&C::otherSignatory));
    shown_.text(Text10, [](const InTrayContract &r) {
        if (!r.contract)
            return QString();
        // A contract without an amount shows 0.00, whereas a missing contract leaves the box
        // empty.
        return r.contract->amount ? r.contract->amount->toHashDot() : QStringLiteral("0.00");
    });
    shown_.text(Text11, of(&C::terms));
    shown_.text(Text12, [](const InTrayContract &) { return QString(); });
}

void frm合同流转信息::Form_Load() {
    setFixedSize(designSize());
    CenterInMdi(this);
    core::showLogonInStatusBar(StatusBar1);
    FillInTrayList();
    // With an empty list nothing is selected, and the answer buttons stay disabled as the
    // constructor left them.
    if (List1->ListCount() > 0)
        List1->setListIndex(0);
}

void frm合同流转信息::FillInTrayList() {
    // Both are emptied before the query, so a database error leaves list and vector empty together
    // rather than out of step.
    List1->Clear();
    entries_.clear();
    try {
        entries_ = cc::inTray(db::Db::shared(), core::actingUser().employeeId());
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
    }
    for (const cc::InTrayEntry &e : entries_)
        List1->AddItem(e.text());
}

// The result points into entries_ and must not be kept once FillInTrayList or answer() changes the
// vector; nullptr stands for no selection.
const cc::InTrayEntry *frm合同流转信息::chosen() const {
    const int i = List1->ListIndex();
    return i >= 0 && i < int(entries_.size()) ? &entries_[size_t(i)] : nullptr;
}

// Every detail box, the state, supplier and qualified mark included: none
// of them may go on showing the contract chosen before.
void frm合同流转信息::ClearContractDetails() {
    // The typed opinion is not part of shown_ and has to be emptied separately.
    shown_.showNone();
    Text13->clear();
}

void frm合同流转信息::showNoEntry() {
    ClearContractDetails();
    // The one row left is the heading.
    MSFlexGrid1->setRows(1);
    Command3->setEnabled(false);
    Command4->setEnabled(false);
}

void frm合同流转信息::List1_Click() {
    const cc::InTrayEntry *e = chosen();
    if (!e)
        return;
    ClearContractDetails();
    // Starts with the number and no contract, so a failed read still shows which entry was chosen.
    // If only the names fail to load, the codes appear without them.
    InTrayContract shown{e->number, std::nullopt, {}};
    try {
        const db::Db db = db::Db::shared();
        shown.contract = contracts::reg::loadContractByNumber(db, e->number);
        if (shown.contract)
            shown.names = cc::contractNames(db, e->number);
    } catch (const db::DbError &err) {
        core::showProgramNamedDescription(err);
    }
    // Has to come before FillOpinionGrid, which takes the contract number from Text1.
    shown_.show(shown);
    FillOpinionGrid();
    Command3->setEnabled(true);
    Command4->setEnabled(true);
    Command7->setText(e->category == u("付款合同") ? kPaymentPlan : u("合同收款计划查看"));
}

void frm合同流转信息::FillOpinionGrid() {
    std::vector<cc::Opinion> rows;
    try {
        rows = cc::opinions(db::Db::shared(), Text1->text().trimmed());
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
    }
    // The heading plus one row for each opinion. After a failed query rows is empty, so the
    // opinions of the previous contract disappear as well.
    MSFlexGrid1->setRows(1 + int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const cc::Opinion &o = rows[size_t(i)];
        // A null value stays blank, so it is not mistaken for a disagreement; 0 becomes × and any
        // other number √.
        const QString agreed = o.agreed.isNull() ? QString() : o.agreed.toInt() != 0 ? u("√") : u("×");
        const QStringList cells{QString::number(o.step),
                                o.department,
                                o.holder,
                                o.answered.isValid() ? dates::showRegional(o.answered) : QString(),
                                o.opinion,
                                agreed,
                                QString::number(o.step),
                                QString::number(o.id)};
        for (int c = 0; c < cells.size(); ++c)
            MSFlexGrid1->setTextMatrix(i + 1, c, cells[c]);
    }
    // Column 7 is left out, since widening it would bring the hidden id into view.
    WidenGridColumnsToText(MSFlexGrid1, {0, 1, 2, 3, 4, 5, 6});
}

void frm合同流转信息::Command3_Click() {
    if (chosen())
        answer(cc::Answer::Agree);
}

void frm合同流转信息::Command4_Click() {
    if (!chosen())
        return;
    // A disagreement needs an opinion, while Command3_Click lets an agreement go without one.
    if (Text13->toPlainText().isEmpty()) {
        dlg::MsgBox(u("请输入您的意见"));
        return;
    }
    answer(cc::Answer::Disagree);
}

// Expects a selected entry: the index is used without a check here, and both callers test chosen()
// beforehand.
void frm合同流转信息::answer(cc::Answer a) {
    const int index = List1->ListIndex();
    // A copy and not a reference, because FillInTrayList refills entries_ while recordId is still
    // needed to find the entry again.
    const cc::InTrayEntry entry = entries_[size_t(index)];
    db::WriteResult r;
    try {
        r = cc::answer(db::Db::shared(), core::actingUser(), *entry.record, a, Text13->toPlainText());
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
        return;
    }
    // Not answered: the post is no longer the user's (given to another,
    // ended), or the record was answered meanwhile (another entry of the same
    // posts, another workstation) or the circulation ended. He is told which
    // with the contract still shown, and the list is read again so that no
    // decision is taken twice. The entry stays chosen by its record, shown as
    // stored, with the opinion typed for it; when it is no longer listed no
    // entry is chosen, and the opinion stays in its box only to be copied:
    // it never goes with another entry (choosing one empties the box).
    kit::tellResult(r, u("合同“") + entry.number + u("”的会签"), dlg::vbInformation);
    if (!r.isDone()) {
        // Kept aside because showNoEntry empties the box and List1_Click empties it too; the text
        // is therefore put back last, after the selection.
        const QString typed = Text13->toPlainText();
        showNoEntry();
        FillInTrayList();
        for (int i = 0; i < int(entries_.size()); ++i)
            if (entries_[size_t(i)].recordId == entry.recordId)
                List1->setListIndex(i);
        Text13->setPlainText(typed);
        return;
    }
    showNoEntry();
    // The same index is taken out of the list and the vector to keep their positions matched:
    // after answering entry 1 of 0, 1 and 2, the former entry 2 is entry 1 in both.
    List1->RemoveItem(index);
    entries_.erase(entries_.begin() + index);
    if (List1->ListCount() > 0)
        List1->setListIndex(0);
    else
        showNoEntry();
}

void frm合同流转信息::Command6_Click() {
    const cc::InTrayEntry *e = chosen();
    if (!e)
        return;
    // When no window comes back, nothing is opened.
    if (frm合同附件处理 *w = contracts::contractAttachments(e->number, e->name, true))
        w->Show(vbModal);
}

void frm合同流转信息::Command7_Click() {
    const cc::InTrayEntry *e = chosen();
    if (!e || Command7->text() == kPaymentPlan)
        return;
    // Looked at, not booked: the receipt window shows the plan alone.
    const QString department = Text7->text().section(QLatin1Char(' '), 0, 0);
    // Text7 holds code and name, so the part before the first blank is the code and the rest the
    // name: "03 Sales East" gives "03" and "Sales East", the later blank staying in the name.
    contracts::openContractReceipt({Text1->text(), Text2->text(), e->subject, department,
                                    Text7->text().section(QLatin1Char(' '), 1), Text4->text(), true});
}

void frm合同流转信息::Command8_Click() {
    if (!chosen())
        return;
    auto *w = form<frm合同履行计划>();
    w->Command5->hide();
    contracts::openPerformancePlan(Text1->text(), Text2->text(), false);
}
