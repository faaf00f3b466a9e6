// The writes of reimbursement: a form made, changed, submitted and voided by
// its maker with the receipts of its lines; its steps decided by their
// posts' holders; the cashier's payment, return and voucher numbers; the
// approver's phrases; the school funds' approval routes.
#include "WriteTable.h"

#include "reimbursement/ApprovalData.h"
#include "reimbursement/ApprovalPhrases.h"
#include "reimbursement/ApprovalRecords.h"
#include "reimbursement/AttachmentData.h"
#include "reimbursement/EntryData.h"
#include "reimbursement/FormStates.h"
#include "reimbursement/FormSubmission.h"
#include "reimbursement/FormVoiding.h"
#include "reimbursement/PaymentData.h"
#include "reimbursement/RouteTemplateData.h"
#include "reimbursement/VoucherData.h"

namespace writes {
namespace {

namespace rb = reimbursement;
using Kind = db::WriteResult::Kind;

QString s(const char *text) { return QString::fromUtf8(text); }

// ------------------------------------------------------------ the fixture

// One form of its own for each case, made by a maker of its own, with the
// approver, cashier and outsider the case needs.
struct FormCase {
    Actor maker, approver, cashier, outsider;
    rb::FormDraft draft;
    qint64 formId = 0, lineId = 0, stepId = 0;
    db::RecordImage asRead;
    rb::Receipt receipt;
    QString opinion = s("同意");
    std::vector<qint64> ids;
    QString reason = s("发票不全");
};

const QString kFund = s("01");  // the school funds' 教学经费 of the demo, in this year's started plan

rb::FormDraft draftOf(World &w, const Actor &a) {
    rb::FormDraft d;
    d.kind = rb::FundKind::School;
    d.fund = kFund;
    d.date = w.today;
    d.cash = true;
    d.cardBank = s("工商银行");
    d.cardNumber = s("6222000011112222");
    d.userId = a.userId;
    d.deptCode = a.dept;
    const auto subjects =
        rb::listSubjects(w.db, d.kind, d.fund, rb::listFunds(w.db, d.kind, a.userId, w.today).startedPlan);
    d.lines = {{0, s("试写"), subjects.at(0).code, Money::fromInt(100)}};
    return d;
}

// An unsubmitted form of a fresh maker of 计算机系, its one line's receipt
// stored, as its window has read it.
void unsubmitted(World &w, FormCase &c) {
    c.maker = w.actor(s("00501"));
    c.outsider = w.actor(s("00502"));
    c.draft = draftOf(w, c.maker);
    const db::WriteResult made = rb::createForm(w.db, c.draft, w.today.year());
    if (!made)
        throw db::DbError(-1, s("fixture: form not made: ") + made.reason);
    c.formId = made.value.toLongLong();
    c.lineId = rb::readFormLines(w.db, c.formId).at(0).id;
    c.draft.lines[0].lineId = c.lineId;
    rb::Receipt r;
    r.type = s("发票");
    r.amount = s("100.00");
    r.bills = s("1");
    rb::saveReceipt(w.db, c.lineId, r, c.maker.userId);
    c.receipt = rb::loadReceipts(w.db, c.lineId).at(0);
    c.asRead = rb::readFormHeader(w.db, c.formId)->image;
}

// The form submitted, its first step waiting at a fresh approver's post.
void underReview(World &w, FormCase &c) {
    unsubmitted(w, c);
    const db::WriteResult submitted = rb::submitForm(w.db, c.formId, c.maker.userId);
    if (!submitted)
        throw db::DbError(-1, s("fixture: form not submitted: ") + submitted.reason);
    c.approver = w.actor(s("003"));
    w.db.exec(s("UPDATE 报销单审批 SET 部门代号 = ?, 岗位代号 = ? WHERE 报销单ID = ? AND 审批日期 IS NULL"),
              {c.approver.dept, c.approver.post, c.formId});
    w.db.exec(s("UPDATE 报销审批路径 SET 部门代号 = ?, 岗位代号 = ? WHERE 报销单ID = ? AND 审批环节序号 = "
                "(SELECT MIN(审批环节序号) FROM 报销审批路径 WHERE 报销单ID = ?)"),
              {c.approver.dept, c.approver.post, c.formId, c.formId});
    c.stepId = w.db.scalar(s("SELECT ID FROM 报销单审批 WHERE 报销单ID = ? AND 审批日期 IS NULL"), {c.formId}).toLongLong();
}

// Every column the stages are read from, written as the stage is.
void setStage(const db::Db &db, qint64 formId, rb::FormStage stage, const QDate &today) {
    using S = rb::FormStage;
    const bool submitted = stage != S::Unsubmitted && stage != S::Voided;
    const bool decided = submitted && stage != S::UnderReview;
    const bool approved = decided && stage != S::Rejected;
    db.exec(s("UPDATE 报销单表 SET 作废日期 = ?, 报批日期 = ?, 审批日期 = ?, 审批通过 = ?, 出纳退回 = ?, "
              "报销支付单编号 = ?, 财务支付确认日期 = ? WHERE 报销单ID = ?"),
            {stage == S::Voided ? QVariant(today) : QVariant(), submitted ? QVariant(today) : QVariant(),
             decided ? QVariant(today) : QVariant(), approved ? 1 : 0, stage == S::Returned ? 1 : 0,
             stage == S::Paid ? QVariant(s("现金-试写")) : QVariant(), stage == S::Paid ? QVariant(today) : QVariant(),
             formId});
}

// The form approved at its last step and waiting for the cashier.
void awaitingPayment(World &w, FormCase &c) {
    underReview(w, c);
    w.db.exec(s("UPDATE 报销单审批 SET 审批日期 = ?, 同意 = 1 WHERE 报销单ID = ?"), {w.today, c.formId});
    setStage(w.db, c.formId, rb::FormStage::AwaitingPayment, w.today);
    c.cashier = w.actor(s("002"), {rb::kPaymentControl});
    c.ids = {c.formId};
}

// A probe for each stage the action is not offered in, set by another
// workstation after the window read the form.
template <class Entry>
Entry &eachStageRefusing(Entry &e, rb::FormAction action) {
    for (rb::FormStage stage : rb::formActions().statesRefusing(action))
        e.probe(Probe::StateNotOffered, rb::formStageText(stage),
                [stage](World &w, FormCase &c) { setStage(w.other, c.formId, stage, w.today); });
    return e;
}

QString storedText(World &w, const char *sql, const QVariant &key) { return w.db.scalar(s(sql), {key}).toString(); }

void otherChangesTheForm(World &w, FormCase &c) {
    w.other.exec(s("UPDATE 报销单表 SET 金额 = 999, 摘要 = '他人改过' WHERE 报销单ID = ?"), {c.formId});
}
void otherDeletesTheForm(World &w, FormCase &c) {
    w.other.exec(s("DELETE FROM 报销单表 WHERE 报销单ID = ?"), {c.formId});
}

const QString kNotGbk = s("王😀");

// ------------------------------------------------------------ the entries

const bool kEntry = [] {
    Add<FormCase>("reimbursement::createForm", "reimbursement", "报销单表")
        .arrange([](World &w, FormCase &c) {
            c.maker = w.actor(s("00501"));
            c.draft = draftOf(w, c.maker);
        })
        .act([](World &w, FormCase &c) { return Outcome::of(rb::createForm(w.db, c.draft, w.today.year())); })
        .checkDone([](World &w, FormCase &c) {
            EXPECT_EQ(w.db.scalar(s("SELECT 报销人姓名 FROM 报销单表 WHERE 报销人 = ?"), {c.maker.userId}).toString(),
                      c.maker.name);
        })
        .actor(&FormCase::maker)
        .probe(Probe::OtherDepartment, s("他不在的部门"), [](World &, FormCase &c) { c.draft.deptCode = s("00502"); })
        .probe(Probe::CodeMissing, s("科目不存在"), [](World &, FormCase &c) { c.draft.lines[0].subjectCode = s("NOSUCH"); })
        .probe(Probe::CodeMissing, s("科目不属该经费"), [](World &, FormCase &c) { c.draft.lines[0].subjectCode = s("1001"); })
        .probe(Probe::CodeMissing, s("经费不存在"), [](World &, FormCase &c) { c.draft.fund = s("NOSUCH"); })
        .sound(Probe::CodeWithBlanks, s("科目带空格"),
               [](World &, FormCase &c) { c.draft.lines[0].subjectCode = s(" ") + c.draft.lines[0].subjectCode + s(" "); },
               [](World &w, FormCase &c) {
                   EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 报销单明细 l JOIN 报销单表 f ON f.报销单ID = l.报销单ID "
                                           "WHERE f.报销人 = ? AND l.科目代号 = ?"),
                                         {c.maker.userId, c.draft.lines[0].subjectCode.trimmed()})
                                 .toInt(),
                             1);
               })
        .probe(Probe::ThreeDecimals, s("1.2345"), [](World &, FormCase &c) { c.draft.lines[0].amount = Money::fromUnits(12345); })
        .sound(Probe::SameRowTwice, s("两行相同"),
               [](World &, FormCase &c) { c.draft.lines.push_back(c.draft.lines[0]); },
               [](World &w, FormCase &c) {
                   EXPECT_EQ(Money::fromVariant(w.db.scalar(s("SELECT 金额 FROM 报销单表 WHERE 报销人 = ?"), {c.maker.userId})),
                             Money::fromInt(200));
               })
        .probe(Probe::LongText, s("卡号五千字"), [](World &, FormCase &c) { c.draft.cardNumber = longText(); })
        .probe(Probe::NotGbk, s("开户银行"), [](World &, FormCase &c) { c.draft.cardBank = kNotGbk; })
        .na({Probe::ChangedMeanwhile, Probe::DeletedMeanwhile}, s("a new form: nothing was read of it"))
        .na(Probe::StateNotOffered, s("a new form has no stage yet; a fund it may not book on is the code probe"));

    Add<FormCase> modify("reimbursement::modifyForm", "reimbursement", "报销单表");
    modify.arrange([](World &w, FormCase &c) {
            unsubmitted(w, c);
            c.draft.lines[0].amount = Money::fromInt(120);
        })
        .act([](World &w, FormCase &c) { return Outcome::of(rb::modifyForm(w.db, c.asRead, c.draft)); })
        .probe(Probe::ChangedMeanwhile, s("另一工作站改过"), otherChangesTheForm)
        .probe(Probe::DeletedMeanwhile, s("另一工作站删除"), otherDeletesTheForm)
        .actor(&FormCase::maker)
        .probe(Probe::OtherDepartment, s("他人的报销单"), [](World &, FormCase &c) { c.draft.userId = c.outsider.userId; })
        .probe(Probe::CodeMissing, s("科目不存在"), [](World &, FormCase &c) { c.draft.lines[0].subjectCode = s("NOSUCH"); })
        .sound(Probe::CodeWithBlanks, s("科目带空格"),
               [](World &, FormCase &c) { c.draft.lines[0].subjectCode = s(" ") + c.draft.lines[0].subjectCode + s(" "); },
               [](World &w, FormCase &c) {
                   EXPECT_EQ(storedText(w, "SELECT 科目代号 FROM 报销单明细 WHERE ID = ?", c.lineId),
                             c.draft.lines[0].subjectCode.trimmed());
               })
        .probe(Probe::ThreeDecimals, s("0.005"), [](World &, FormCase &c) { c.draft.lines[0].amount = Money::fromUnits(50); })
        .probe(Probe::SameRowTwice, s("同一明细两次"), [](World &, FormCase &c) { c.draft.lines.push_back(c.draft.lines[0]); })
        .probe(Probe::LongText, s("对方单位五千字"), [](World &, FormCase &c) {
            c.draft.cash = false;
            c.draft.payee = longText();
        })
        .probe(Probe::NotGbk, s("卡号"), [](World &, FormCase &c) { c.draft.cardNumber = s("6222") + kNotGbk; });
    eachStageRefusing(modify, rb::FormAction::Change);

    Add<FormCase> submit("reimbursement::submitForm", "reimbursement", "报销单表");
    submit.arrange(unsubmitted)
        .act([](World &w, FormCase &c) { return Outcome::of(rb::submitForm(w.db, c.formId, c.maker.userId)); })
        .probe(Probe::DeletedMeanwhile, s("另一工作站删除"), otherDeletesTheForm)
        .probe(Probe::ChangedMeanwhile, s("收据被删，与明细不符"), [](World &w, FormCase &c) {
            w.other.exec(s("DELETE FROM 报销附件 WHERE 报销单明细ID = ?"), {c.lineId});
        })
        .actor(&FormCase::maker)
        .probe(Probe::OtherDepartment, s("他人提交"), [](World &, FormCase &c) { c.maker.userId = c.outsider.userId; })
        .probe(Probe::CodeMissing, s("报销单不存在"), [](World &, FormCase &c) { c.formId = -1; })
        .na(Probe::CodeWithBlanks, s("takes the form by its key"))
        .na(Probe::ThreeDecimals, s("submits the stored lines; their amounts passed the door when saved"))
        .na(Probe::SameRowTwice, s("one form"))
        .na({Probe::LongText, Probe::NotGbk}, s("takes no text"));
    eachStageRefusing(submit, rb::FormAction::Submit);

    Add<FormCase> voiding("reimbursement::voidForm", "reimbursement", "报销单表");
    voiding.arrange(unsubmitted)
        .act([](World &w, FormCase &c) { return Outcome::of(rb::voidForm(w.db, c.formId, c.maker.userId)); })
        .probe(Probe::DeletedMeanwhile, s("另一工作站删除"), otherDeletesTheForm)
        .actor(&FormCase::maker)
        .probe(Probe::OtherDepartment, s("他人作废"), [](World &, FormCase &c) { c.maker.userId = c.outsider.userId; })
        .probe(Probe::CodeMissing, s("报销单不存在"), [](World &, FormCase &c) { c.formId = -1; })
        .na(Probe::ChangedMeanwhile, s("voids the form as stored, overwriting nothing of it; a stage changed meanwhile is the state probe"))
        .na(Probe::CodeWithBlanks, s("takes the form by its key"))
        .na(Probe::ThreeDecimals, s("takes no amount"))
        .na(Probe::SameRowTwice, s("one form"))
        .na({Probe::LongText, Probe::NotGbk}, s("takes no text"));
    eachStageRefusing(voiding, rb::FormAction::Void);
    return true;
}();

const bool kReceipts = [] {
    Add<FormCase> save("reimbursement::saveReceipt", "reimbursement", "报销附件");
    save.arrange([](World &w, FormCase &c) {
            unsubmitted(w, c);
            c.receipt.issuer = s("文具店");
        })
        .act([](World &w, FormCase &c) { return Outcome::of(rb::saveReceipt(w.db, c.lineId, c.receipt, c.maker.userId)); })
        .probe(Probe::ChangedMeanwhile, s("另一工作站改过收据"), [](World &w, FormCase &c) {
            w.other.exec(s("UPDATE 报销附件 SET 品名 = '他人改过' WHERE ID = ?"), {c.receipt.id});
        })
        .probe(Probe::DeletedMeanwhile, s("另一工作站删除收据"), [](World &w, FormCase &c) {
            w.other.exec(s("DELETE FROM 报销附件 WHERE ID = ?"), {c.receipt.id});
        })
        .actor(&FormCase::maker)
        .probe(Probe::OtherDepartment, s("他人的报销单"), [](World &, FormCase &c) { c.maker.userId = c.outsider.userId; })
        .probe(Probe::CodeMissing, s("明细不存在"), [](World &, FormCase &c) { c.lineId = -1; })
        .probe(Probe::ThreeDecimals, s("100.005"), [](World &, FormCase &c) { c.receipt.amount = s("100.005"); })
        .probe(Probe::LongText, s("出票单位五千字"), [](World &, FormCase &c) { c.receipt.issuer = longText(); })
        .na(Probe::CodeWithBlanks, s("takes the line by its key; its texts are stored as typed"))
        .na(Probe::SameRowTwice, s("one receipt"))
        .na(Probe::NotGbk, s("no file receives a receipt"));
    eachStageRefusing(save, rb::FormAction::ChangeReceipts);

    Add<FormCase> remove("reimbursement::deleteReceipt", "reimbursement", "报销附件");
    remove.arrange(unsubmitted)
        .act([](World &w, FormCase &c) { return Outcome::of(rb::deleteReceipt(w.db, c.receipt.id, c.maker.userId)); })
        .probe(Probe::DeletedMeanwhile, s("另一工作站删除收据"), [](World &w, FormCase &c) {
            w.other.exec(s("DELETE FROM 报销附件 WHERE ID = ?"), {c.receipt.id});
        })
        .actor(&FormCase::maker)
        .probe(Probe::OtherDepartment, s("他人的报销单"), [](World &, FormCase &c) { c.maker.userId = c.outsider.userId; })
        .probe(Probe::CodeMissing, s("收据不存在"), [](World &, FormCase &c) { c.receipt.id = -1; })
        .na(Probe::ChangedMeanwhile, s("deletes the receipt whatever it now holds, as the user asked after seeing it"))
        .na(Probe::CodeWithBlanks, s("takes the receipt by its key"))
        .na(Probe::ThreeDecimals, s("takes no amount"))
        .na(Probe::SameRowTwice, s("one receipt"))
        .na({Probe::LongText, Probe::NotGbk}, s("takes no text"));
    eachStageRefusing(remove, rb::FormAction::ChangeReceipts);
    return true;
}();

// A decision on the form's waiting step.
template <class Decide>
void addDecision(const char *function, Decide decide) {
    Add<FormCase> e(function, "reimbursement", "报销单审批");
    e.arrange(underReview)
        .act([decide](World &w, FormCase &c) { return Outcome::of(decide(w, c)); })
        .probe(Probe::ChangedMeanwhile, s("另一工作站已审批"), [](World &w, FormCase &c) {
            w.other.exec(s("UPDATE 报销单审批 SET 审批日期 = ?, 同意 = 1 WHERE ID = ?"), {w.today, c.stepId});
        })
        .probe(Probe::DeletedMeanwhile, s("审批环节被删"), [](World &w, FormCase &c) {
            w.other.exec(s("DELETE FROM 报销单审批 WHERE ID = ?"), {c.stepId});
        })
        .actor(&FormCase::approver)
        .probe(Probe::OtherDepartment, s("他部门的用户"), [](World &, FormCase &c) { c.approver = c.outsider; })
        .probe(Probe::CodeMissing, s("审批环节不存在"), [](World &, FormCase &c) { c.stepId = -1; })
        .sound(Probe::LongText, s("意见五千字"), [](World &, FormCase &c) { c.opinion = longText(); },
               [](World &w, FormCase &c) {
                   EXPECT_EQ(storedText(w, "SELECT 审批意见 FROM 报销单审批 WHERE ID = ?", c.stepId).size(), 5000);
               })
        .na(Probe::CodeWithBlanks, s("takes the step by its key"))
        .na(Probe::ThreeDecimals, s("takes no amount"))
        .na(Probe::SameRowTwice, s("one step"))
        .na(Probe::NotGbk, s("no file receives an opinion"));
    eachStageRefusing(e, rb::FormAction::Decide);
}

const bool kDecisions = [] {
    const rb::BalanceGuard passes = [](const db::Db &, qint64) { return true; };
    addDecision("reimbursement::approveStep",
                [passes](World &w, FormCase &c) { return rb::approveStep(w.db, {c.stepId, c.opinion, c.approver.userId}, passes); });
    addDecision("reimbursement::rejectStep",
                [](World &w, FormCase &c) { return rb::rejectStep(w.db, {c.stepId, c.opinion, c.approver.userId}); });
    addDecision("reimbursement::saveOpinion",
                [](World &w, FormCase &c) { return rb::saveOpinion(w.db, c.stepId, c.opinion, c.approver.userId); });
    return true;
}();

// The probes of the cashier's acts on forms waiting for payment.
Add<FormCase> &cashierAct(Add<FormCase> &e, rb::FormAction action) {
    e.arrange(awaitingPayment)
        .probe(Probe::ChangedMeanwhile, s("另一出纳已退回"), [](World &w, FormCase &c) {
            setStage(w.other, c.formId, rb::FormStage::Returned, w.today);
        })
        .probe(Probe::DeletedMeanwhile, s("报销单被删"), otherDeletesTheForm)
        .actor(&FormCase::cashier)
        .probe(Probe::OtherDepartment, s("无支付权限的岗位"), [](World &, FormCase &c) { c.cashier = c.outsider; })
        .probe(Probe::CodeMissing, s("报销单不存在"), [](World &, FormCase &c) {
            c.ids = {-1};
            c.formId = -1;
        })
        .na(Probe::CodeWithBlanks, s("takes forms by their keys"))
        .na(Probe::ThreeDecimals, s("pays the stored amounts"))
        .na(Probe::NotGbk, s("the bank list file is written apart, from the stored forms"));
    return eachStageRefusing(e, action);
}

rb::Cashier cashierOf(const FormCase &c) { return {c.cashier.userId, c.cashier.post}; }

const bool kCashier = [] {
    Add<FormCase> pay("reimbursement::confirmPayment", "reimbursement", "报销支付确认单");
    cashierAct(pay, rb::FormAction::Pay)
        .act([](World &w, FormCase &c) {
            return Outcome::of(rb::confirmPayment(w.db, {rb::PaymentMethod::Cash, w.today, cashierOf(c), c.ids}).result);
        })
        .sound(Probe::SameRowTwice, s("同一报销单两次"), [](World &, FormCase &c) { c.ids = {c.formId, c.formId}; },
               [](World &w, FormCase &c) {
                   const QString sheet = storedText(w, "SELECT 报销支付单编号 FROM 报销单表 WHERE 报销单ID = ?", c.formId);
                   EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 报销支付确认清单 WHERE 报销支付单编号 = ?"), {sheet}).toInt(), 1);
                   EXPECT_EQ(Money::fromVariant(w.db.scalar(s("SELECT 金额 FROM 报销支付确认单 WHERE 报销支付单编号 = ?"), {sheet})),
                             Money::fromInt(100));
               })
        .na(Probe::LongText, s("takes no text"));

    Add<FormCase> giveBack("reimbursement::returnToSubmitter", "reimbursement", "报销单表");
    cashierAct(giveBack, rb::FormAction::Return)
        .act([](World &w, FormCase &c) { return Outcome::of(rb::returnToSubmitter(w.db, {c.formId, c.reason, cashierOf(c)})); })
        .sound(Probe::LongText, s("退回原因五千字"), [](World &, FormCase &c) { c.reason = longText(); },
               [](World &w, FormCase &c) {
                   EXPECT_EQ(storedText(w, "SELECT 出纳退回原因 FROM 报销单表 WHERE 报销单ID = ?", c.formId).size(), 5000);
               })
        .na(Probe::SameRowTwice, s("one form"));

    Add<FormCase> number("reimbursement::numberVouchers", "reimbursement", "报销单表");
    cashierAct(number, rb::FormAction::NumberVoucher)
        .act([](World &w, FormCase &c) {
            const rb::VoucherNumbering n = rb::numberVouchers(w.db, cashierOf(c), c.ids);
            // A form it may not number is left without one: a batch that
            // gave no number is the refusal here.
            if (n.result.isDone() && n.given.empty())
                return Outcome::refused(s("没有可以编号的报销单"));
            return Outcome::of(n.result);
        })
        .sound(Probe::SameRowTwice, s("同一报销单两次"), [](World &, FormCase &c) { c.ids = {c.formId, c.formId}; },
               [](World &w, FormCase &c) {
                   EXPECT_FALSE(storedText(w, "SELECT 凭证编号 FROM 报销单表 WHERE 报销单ID = ?", c.formId).isEmpty());
               })
        .na(Probe::LongText, s("takes no text"));

    Add<FormCase>("reimbursement::stampVoucherPrinted", "reimbursement", "报销单表")
        .arrange(awaitingPayment)
        .act([](World &w, FormCase &c) { return Outcome::of(rb::stampVoucherPrinted(w.db, c.formId)); })
        .probe(Probe::DeletedMeanwhile, s("报销单被删"), otherDeletesTheForm)
        .probe(Probe::CodeMissing, s("报销单不存在"), [](World &, FormCase &c) { c.formId = -1; })
        .na(Probe::ChangedMeanwhile, s("stamps the day its voucher was printed, whatever else changed"))
        .na(Probe::StateNotOffered, s("a voucher is printed in every stage of its form"))
        .na({Probe::OtherDepartment, Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft},
            s("whoever may see the form prints its voucher; no post acts"))
        .na(Probe::CodeWithBlanks, s("takes the form by its key"))
        .na(Probe::ThreeDecimals, s("takes no amount"))
        .na(Probe::SameRowTwice, s("one form"))
        .na({Probe::LongText, Probe::NotGbk}, s("takes no text"));
    return true;
}();

// ------------------------------------------------------------ phrases

struct PhraseCase {
    Actor owner, other;
    rb::Phrase asRead;
    QString text = s("同意，请按规定报销");
};

void storedPhrase(World &w, PhraseCase &c) {
    c.owner = w.actor(s("002"));
    c.other = w.actor(s("003"));
    c.asRead = rb::addPhrase(w.db, c.owner.userId, s("同意"));
}

const auto kPhraseNotApplicable = [](Add<PhraseCase> &e) -> Add<PhraseCase> & {
    return e.na(Probe::StateNotOffered, s("a phrase has no states"))
        .na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft},
            s("a user's own phrases, kept whatever his post; no post acts"))
        .na(Probe::CodeWithBlanks, s("takes no code"))
        .na(Probe::ThreeDecimals, s("takes no amount"))
        .na(Probe::SameRowTwice, s("one phrase"))
        .na(Probe::NotGbk, s("no file receives a phrase"));
};

const bool kPhrases = [] {
    Add<PhraseCase> add("reimbursement::addPhrase", "reimbursement", "个性化设置");
    add.arrange([](World &w, PhraseCase &c) { c.owner = w.actor(s("002")); })
        .act([](World &w, PhraseCase &c) {
            rb::addPhrase(w.db, c.owner.userId, c.text);
            return Outcome::done();
        })
        .sound(Probe::LongText, s("五千字"), [](World &, PhraseCase &c) { c.text = longText(); },
               [](World &w, PhraseCase &c) { EXPECT_EQ(rb::loadPhrases(w.db, c.owner.userId).at(0).text.size(), 5000); })
        .na({Probe::ChangedMeanwhile, Probe::DeletedMeanwhile, Probe::OtherDepartment, Probe::CodeMissing},
            s("a new phrase of the user's own"));
    kPhraseNotApplicable(add);

    Add<PhraseCase> change("reimbursement::changePhrase", "reimbursement", "个性化设置");
    change.arrange(storedPhrase)
        .act([](World &w, PhraseCase &c) { return Outcome::of(rb::changePhrase(w.db, c.owner.userId, c.asRead, c.text)); })
        .probe(Probe::ChangedMeanwhile, s("另一工作站改过"), [](World &w, PhraseCase &c) {
            w.other.exec(s("UPDATE 个性化设置 SET 关联信息 = '他处改过' WHERE ID = ?"), {c.asRead.id});
        })
        .probe(Probe::DeletedMeanwhile, s("另一工作站删除"), [](World &w, PhraseCase &c) {
            w.other.exec(s("DELETE FROM 个性化设置 WHERE ID = ?"), {c.asRead.id});
        })
        .probe(Probe::OtherDepartment, s("他人的常用语"), [](World &, PhraseCase &c) { c.owner = c.other; })
        .probe(Probe::CodeMissing, s("常用语不存在"), [](World &, PhraseCase &c) { c.asRead = {}; })
        .sound(Probe::LongText, s("五千字"), [](World &, PhraseCase &c) { c.text = longText(); },
               [](World &w, PhraseCase &c) { EXPECT_EQ(rb::loadPhrases(w.db, c.owner.userId).at(0).text.size(), 5000); });
    kPhraseNotApplicable(change);

    Add<PhraseCase> remove("reimbursement::deletePhrase", "reimbursement", "个性化设置");
    remove.arrange(storedPhrase)
        .act([](World &w, PhraseCase &c) { return Outcome::of(rb::deletePhrase(w.db, c.owner.userId, c.asRead)); })
        .probe(Probe::ChangedMeanwhile, s("另一工作站改过"), [](World &w, PhraseCase &c) {
            w.other.exec(s("UPDATE 个性化设置 SET 关联信息 = '他处改过' WHERE ID = ?"), {c.asRead.id});
        })
        .probe(Probe::DeletedMeanwhile, s("另一工作站删除"), [](World &w, PhraseCase &c) {
            w.other.exec(s("DELETE FROM 个性化设置 WHERE ID = ?"), {c.asRead.id});
        })
        .probe(Probe::OtherDepartment, s("他人的常用语"), [](World &, PhraseCase &c) { c.owner = c.other; })
        .probe(Probe::CodeMissing, s("常用语不存在"), [](World &, PhraseCase &c) { c.asRead = {}; })
        .na(Probe::LongText, s("takes no text"));
    kPhraseNotApplicable(remove);
    return true;
}();

// ------------------------------------------------------------ routes

struct RouteCase {
    Actor keeper, holder;
    rb::TemplateEdit edit;
    QString code;
    std::vector<funds::PostRow> steps;
    std::vector<qint64> removed;
};

// A category of its own, so that no other template's band meets this one's.
QString freshCategory(World &w) {
    const QString code = w.unique(s("RC"));
    w.db.exec(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 用于报销) VALUES (?, '试写类别', 1)"), {code});
    return code;
}

void newTemplate(World &w, RouteCase &c) {
    c.keeper = w.actor(s("002"));
    c.holder = w.actor(s("002"));
    c.edit = {0, s("试写路径"), freshCategory(w), {Money(), Money::fromInt(5000)}, w.today, QString(), {}};
}

void storedTemplate(World &w, RouteCase &c) {
    newTemplate(w, c);
    c.edit.id = rb::saveTemplate(w.db, c.edit, c.keeper.userId).value.toLongLong();
    for (const rb::RouteTemplate &t : rb::loadLiveTemplates(w.db))
        if (t.id == c.edit.id) {
            c.edit.asRead = t.image;
            c.code = t.code;
        }
    funds::PostRow step;
    step.departmentCode = c.holder.dept;
    step.postCode = c.holder.post;
    c.steps = {step};
}

Add<RouteCase> &routeNotApplicable(Add<RouteCase> &e) {
    return e.na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft, Probe::OtherDepartment},
                s("routes are kept by whoever the menu grants them; the posts a route names are the code probes"))
        .na(Probe::NotGbk, s("no file receives a route"));
}

// The probes of a write that takes a stored template by its key alone
// (ending and deleting it): the key gone meanwhile or never there.
Add<RouteCase> &templateByKey(Add<RouteCase> &e) {
    e.probe(Probe::DeletedMeanwhile, s("另一工作站删除"),
            [](World &w, RouteCase &c) { w.other.exec(s("DELETE FROM 经费报销路径设置 WHERE ID = ?"), {c.edit.id}); })
        .probe(Probe::CodeMissing, s("路径不存在"), [](World &, RouteCase &c) { c.edit.id = -1; })
        .na(Probe::CodeWithBlanks, s("takes the template by its key"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, s("one template"))
        .na(Probe::LongText, s("takes no text"));
    return routeNotApplicable(e);
}

const bool kRoutes = [] {
    Add<RouteCase> save("reimbursement::saveTemplate", "reimbursement", "经费报销路径设置");
    save.arrange([](World &w, RouteCase &c) {
            storedTemplate(w, c);
            c.edit.name = s("改过的路径");
        })
        .act([](World &w, RouteCase &c) { return Outcome::of(rb::saveTemplate(w.db, c.edit, c.keeper.userId)); })
        .probe(Probe::ChangedMeanwhile, s("另一工作站改过"), [](World &w, RouteCase &c) {
            w.other.exec(s("UPDATE 经费报销路径设置 SET 路径名称 = '他处改过' WHERE ID = ?"), {c.edit.id});
        })
        .probe(Probe::DeletedMeanwhile, s("另一工作站删除"), [](World &w, RouteCase &c) {
            w.other.exec(s("DELETE FROM 经费报销路径设置 WHERE ID = ?"), {c.edit.id});
        })
        .probe(Probe::StateNotOffered, s("已终止"), [](World &w, RouteCase &c) {
            w.other.exec(s("UPDATE 经费报销路径设置 SET 终止日期 = ? WHERE ID = ?"), {w.today, c.edit.id});
        })
        .probe(Probe::CodeMissing, s("新路径的类别不存在"), [](World &, RouteCase &c) {
            c.edit.id = 0;
            c.edit.categoryCode = s("NOSUCH");
        })
        .sound(Probe::CodeWithBlanks, s("新路径的类别带空格"),
               [](World &, RouteCase &c) {
                   c.edit.id = 0;
                   c.edit.band = {Money::fromInt(5000), Money::fromInt(9000)};
                   c.edit.categoryCode = s(" ") + c.edit.categoryCode + s(" ");
               },
               [](World &w, RouteCase &c) {
                   EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 经费报销路径设置 WHERE 经费类别编号 = ?"),
                                         {c.edit.categoryCode.trimmed()})
                                 .toInt(),
                             2);
               })
        .probe(Probe::ThreeDecimals, s("上限 5000.005"), [](World &, RouteCase &c) { c.edit.band.upper = Money::fromUnits(50000050); })
        .probe(Probe::LongText, s("名称五千字"), [](World &, RouteCase &c) { c.edit.name = longText(); })
        .na(Probe::SameRowTwice, s("one template"));
    routeNotApplicable(save);

    Add<RouteCase> end("reimbursement::endTemplate", "reimbursement", "经费报销路径设置");
    end.arrange(storedTemplate)
        .act([](World &w, RouteCase &c) { return Outcome::of(rb::endTemplate(w.db, c.edit.id, c.keeper.userId)); })
        .probe(Probe::StateNotOffered, s("已终止"),
               [](World &w, RouteCase &c) {
                   w.other.exec(s("UPDATE 经费报销路径设置 SET 终止日期 = ? WHERE ID = ?"), {w.today, c.edit.id});
               })
        .na(Probe::ChangedMeanwhile, s("ends the template whatever else changed; overwrites nothing of it"));
    templateByKey(end);

    Add<RouteCase> remove("reimbursement::deleteTemplate", "reimbursement", "经费报销路径设置");
    remove.arrange([](World &w, RouteCase &c) { storedTemplate(w, c); })
        .act([](World &w, RouteCase &c) { return Outcome::of(rb::deleteTemplate(w.db, c.edit.id)); })
        .probe(Probe::StateNotOffered, s("另一工作站加了环节"),
               [](World &w, RouteCase &c) { rb::saveRouteSteps(w.other, c.code, c.steps, {}, c.keeper.userId); })
        .na(Probe::ChangedMeanwhile,
            s("deletes the template whatever its name or band now; its steps are the state probe"));
    templateByKey(remove);

    Add<RouteCase> steps("reimbursement::saveRouteSteps", "reimbursement", "经费报销审批路径详细");
    steps.arrange(storedTemplate)
        .act([](World &w, RouteCase &c) {
            return Outcome::of(rb::saveRouteSteps(w.db, c.code, c.steps, c.removed, c.keeper.userId));
        })
        .probe(Probe::ChangedMeanwhile, s("环节被他人删除"), [](World &w, RouteCase &c) {
            rb::saveRouteSteps(w.db, c.code, c.steps, {}, c.keeper.userId);
            c.steps = rb::loadRouteSteps(w.db, c.code);
            w.other.exec(s("DELETE FROM 经费报销审批路径详细 WHERE 路径编号 = ?"), {c.code});
        })
        .probe(Probe::DeletedMeanwhile, s("路径被删"), [](World &w, RouteCase &c) {
            w.other.exec(s("DELETE FROM 经费报销路径设置 WHERE ID = ?"), {c.edit.id});
        })
        .probe(Probe::StateNotOffered, s("路径已终止"), [](World &w, RouteCase &c) {
            w.other.exec(s("UPDATE 经费报销路径设置 SET 终止日期 = ? WHERE ID = ?"), {w.today, c.edit.id});
        })
        .probe(Probe::CodeMissing, s("岗位不存在"), [](World &, RouteCase &c) { c.steps[0].postCode = s("NOSUCH"); })
        .probe(Probe::PostEnded, s("环节岗位已终止"), [](World &w, RouteCase &c) { w.unseat(c.holder, Probe::PostEnded); })
        .probe(Probe::PostVacant, s("环节岗位无人"), [](World &w, RouteCase &c) { w.unseat(c.holder, Probe::PostVacant); })
        .probe(Probe::EmployeeLeft, s("环节岗位的人已离职"), [](World &w, RouteCase &c) { w.unseat(c.holder, Probe::EmployeeLeft); })
        .sound(Probe::CodeWithBlanks, s("岗位代号带空格"),
               [](World &, RouteCase &c) { c.steps[0].postCode = s(" ") + c.steps[0].postCode + s(" "); },
               [](World &w, RouteCase &c) {
                   EXPECT_EQ(storedText(w, "SELECT 岗位 FROM 经费报销审批路径详细 WHERE 路径编号 = ?", c.code),
                             c.steps[0].postCode.trimmed());
               })
        .sound(Probe::SameRowTwice, s("同一岗位两个环节"), [](World &, RouteCase &c) { c.steps.push_back(c.steps[0]); },
               [](World &w, RouteCase &c) {
                   EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 经费报销审批路径详细 WHERE 路径编号 = ?"), {c.code}).toInt(), 2);
               })
        .na(Probe::PostHeldByAnother, s("a step names a post, not its holder: another holder answers it"))
        .na(Probe::OtherDepartment, s("routes are kept by whoever the menu grants them"))
        .na(Probe::ThreeDecimals, s("takes no amount"))
        .na(Probe::LongText, s("takes codes only"))
        .na(Probe::NotGbk, s("no file receives a route"));
    return true;
}();

}  // namespace
}  // namespace writes
