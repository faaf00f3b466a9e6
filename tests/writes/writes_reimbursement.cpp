// The writes of reimbursement: a form made, changed, submitted and voided by
// its maker with the receipts of its lines; its steps decided by their
// posts' holders; the cashier's payment, return and voucher numbers, and the
// stamp of a printed voucher; the approver's phrases; the school funds'
// approval routes. Every one of them acts as a logged-in user with his
// window's right.
#include "WriteTable.h"

#include "core/LogonContext.h"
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

// Decodes the literal as UTF-8, so the Chinese table names, column names and values below reach Qt
// as the characters typed here. It relies on narrow string literals being UTF-8 in the built
// program.
QString s(const char *text) { return QString::fromUtf8(text); }

// ------------------------------------------------------------ the fixture

// One form of its own for each case, made by a maker of its own, with the
// approver, cashier and outsider the case needs; what each window read of
// it (the entry window's image, the lists' handles).
struct FormCase {
    // The arrangements fill these step by step: unsubmitted sets maker and outsider, underReview
    // adds the approver, awaitingPayment the cashier. A role not yet arranged is a default Actor,
    // so a probe may use only the roles its entry's arrangement has set.
    Actor maker, approver, cashier, outsider;
    // What createForm and modifyForm are given. Once the form is stored, the draft's first line
    // also carries the image read of it, which ties that line to its row.
    rb::FormDraft draft;
    // These stay 0 until an arrangement sets them. The checks query by formId, so a probe that
    // hands over another form may have to move it along; the stamp's entry instead keeps the other
    // form's id in stepId.
    qint64 formId = 0, lineId = 0, stepId = 0;
    // The header as read at the end of the arrangement. Whatever a probe writes afterwards through
    // the other connection makes this image stale, which is what modifyForm has to notice.
    std::optional<db::Image<rb::FormRecord>> asRead;
    std::optional<db::ListHandle<rb::FormRecord>> listed;   // the maker's list
    std::optional<rb::ShownForm> shown;                     // the entry window's voucher, lines and all
    // Set by shownWithTwoLines alone, so probes that use it belong to entries arranged that way.
    qint64 secondLineId = 0;
    std::optional<db::ListHandle<rb::LineRecord>> line;     // the receipts window's line
    std::optional<db::Image<rb::StepRecord>> step;     // the approver's in-tray
    // A vector because the payment and the numbering take a batch; the same handle pushed twice is
    // the form ticked twice.
    std::vector<db::ListHandle<rb::FormRecord>> forms;      // the cashier's ticked forms
    // Read back after it was stored, so it has the row's id and image. Saving it again therefore
    // changes that row, and its image is what deleteReceipt is given.
    rb::Receipt receipt;
    QString opinion = s("同意");
    QString reason = s("发票不全");
    // Decides whose forms may be stamped: the cashier's payment window reaches every department's,
    // the entry window just the maker's own.
    rb::VoucherPrintedFrom printedFrom = rb::VoucherPrintedFrom::Payment;
};

const QString kFund = s("01");  // the school funds' 教学经费 of the demo, in this year's started plan

// A form of one new line of 100, paid in cash. The amount matters to the rest of the fixture: the
// receipt in unsubmitted is made for the same 100, and the pending list is later asked for cash
// forms.
rb::FormDraft draftOf(World &w, const Actor &a) {
    rb::FormDraft d;
    d.kind = rb::FundKind::School;
    d.fund = kFund;
    d.date = w.today;
    d.cash = true;
    d.cardBank = s("工商银行");
    d.cardNumber = s("6222000011112222");
    // The subject is looked up and not fixed: it is taken from what the fund offers under the plan
    // listFunds reports as started for this user today. The fund must offer at least one subject.
    const auto subjects =
        rb::listSubjects(w.db, d.kind, d.fund, rb::listFunds(w.db, d.kind, a.userId, w.today).startedPlan);
    // The empty first member says that no stored row stands behind the line, so it is saved as a
    // new one.
    d.lines = {{std::nullopt, s("试写"), subjects.at(0).code, Money::fromInt(100)}};
    return d;
}

// Gives the entry right in whichever department is asked for. The outsider is made by the same
// function in 00502, so when he is refused it is because the form is another's, not because he
// lacks the window's right.
Actor maker(World &w, const QString &dept = s("00501")) { return w.actor(dept, {rb::kEntryRight.control}); }

// A form of the maker, as his entry window and list read it: its id.
qint64 formOf(World &w, const Actor &m) {
    // Goes through createForm itself and not through an INSERT, so the fixture's forms have what
    // the program writes for a real one. A refusal here is thrown as a fixture error, so that it
    // is not taken for the outcome of the case.
    const db::WriteResult made = rb::createForm(w.db, m.acting(), draftOf(w, m));
    if (!made)
        throw db::DbError(-1, s("fixture: form not made: ") + made.reason);
    // A successful creation carries the new form's id as the result's value.
    return made.value.toLongLong();
}
// Reads the row at the moment of the call, so it must come after the last write of the
// arrangement. The form must exist, since the row read is dereferenced unasked.
db::ListHandle<rb::FormRecord> listedForm(World &w, qint64 formId) { return *rb::readListRow(w.db, formId)->handle; }
db::Image<rb::FormRecord> formImage(World &w, qint64 formId) { return *rb::readFormHeader(w.db, formId)->image; }

// An unsubmitted form of a fresh maker of 计算机系, its one line's receipt
// stored, as its windows have read it.
void unsubmitted(World &w, FormCase &c) {
    // The base of the other arrangements. The order counts: the form is stored first, its line is
    // read back for id and image, the receipt is saved under that line, and the header and list
    // row are read last, as windows opened on the finished form would have them.
    c.maker = maker(w);
    c.outsider = maker(w, s("00502"));
    c.draft = draftOf(w, c.maker);
    c.formId = formOf(w, c.maker);
    const rb::FormLine line = rb::readFormLines(w.db, c.formId).at(0);
    c.lineId = line.id;
    // Links the draft's line to its stored row. Left empty, as draftOf leaves it, the line would
    // count as a new one and modifyForm would not be changing the line the checks look up by
    // lineId.
    c.draft.lines[0].stored = line.image;
    // The receipts window reads the line together with its receipts; its handle of the line is
    // what saveReceipt and deleteReceipt take.
    c.line = rb::loadReceipts(w.db, c.lineId).line;
    rb::Receipt r;
    r.type = s("发票");
    // Equal to the line's 100. Submission refuses a form whose receipts do not agree with its
    // lines, so another amount here would make every submission of the fixture fail.
    r.amount = s("100.00");
    r.bills = s("1");
    if (!rb::saveReceipt(w.db, c.maker.acting(), *c.line, r))
        throw db::DbError(-1, s("fixture: receipt not saved"));
    // The receipt saved above has neither id nor image; the stored one is read again to get both,
    // so that later saves and deletions name this very row.
    c.receipt = rb::loadReceipts(w.db, c.lineId).receipts.at(0);
    // Both are read after the receipt was stored, so nothing the fixture itself wrote can make
    // them look changed meanwhile.
    c.asRead = formImage(w, c.formId);
    c.listed = listedForm(w, c.formId);
}

// The pending step of the form as the approver's in-tray lists it.
std::optional<db::Image<rb::StepRecord>> inTrayStep(World &w, const Actor &a, qint64 stepId) {
    // Takes the image from the user's own in-tray and not straight from the table, so it is one he
    // could really have been shown. A step his in-tray does not list gives nullopt.
    for (const rb::InTrayItem &i : rb::loadInTray(w.db, a.userId))
        if (i.stepId == stepId)
            return i.image;
    return std::nullopt;
}

// The form submitted, its first step waiting at a fresh approver's post.
void underReview(World &w, FormCase &c) {
    // Extends unsubmitted: the form is submitted as its maker would do it, and the waiting step is
    // then moved to the post of an approver made for this case, so that the case does not depend
    // on who holds the posts of the stored route.
    unsubmitted(w, c);
    const db::WriteResult submitted = rb::submitForm(w.db, c.maker.acting(), *c.listed);
    if (!submitted)
        throw db::DbError(-1, s("fixture: form not submitted: ") + submitted.reason);
    c.approver = w.actor(s("003"), {rb::kApprovalRight.control});
    // The missing 审批日期 picks the step that still waits; a decided one would keep its post.
    w.db.exec(s("UPDATE 报销单审批 SET 部门代号 = ?, 岗位代号 = ? WHERE 报销单ID = ? AND 审批日期 IS NULL"),
              {c.approver.dept, c.approver.post, c.formId});
    // The form's own copy of the route is moved along with the step, or the two tables would name
    // different posts for the same step. MIN picks the first step; later ones keep their posts.
    w.db.exec(s("UPDATE 报销审批路径 SET 部门代号 = ?, 岗位代号 = ? WHERE 报销单ID = ? AND 审批环节序号 = "
                "(SELECT MIN(审批环节序号) FROM 报销审批路径 WHERE 报销单ID = ?)"),
              {c.approver.dept, c.approver.post, c.formId, c.formId});
    // The same condition as in the update above, so this is the id of the step that was just
    // moved.
    c.stepId = w.db.scalar(s("SELECT ID FROM 报销单审批 WHERE 报销单ID = ? AND 审批日期 IS NULL"), {c.formId}).toLongLong();
    // Has to follow the two updates: until then the step stood at the post of the route, and this
    // approver's in-tray would not be expected to show it.
    c.step = inTrayStep(w, c.approver, c.stepId);
}

// Every column the stages are read from, written as the stage is.
void setStage(const db::Db &db, qint64 formId, rb::FormStage stage, const QDate &today) {
    using S = rb::FormStage;
    // Each flag builds on the one before. UnderReview is submitted but not decided; Rejected is
    // decided but not approved; AwaitingPayment, Returned and Paid are approved, the last two told
    // apart by 出纳退回 = 1 and by the payment sheet's number with its date.
    const bool submitted = stage != S::Unsubmitted && stage != S::Voided;
    const bool decided = submitted && stage != S::UnderReview;
    const bool approved = decided && stage != S::Rejected;
    // Every stage column is written each time, so nothing of the former stage remains: an approved
    // form set to Voided loses its 报批日期, 审批日期 and 审批通过 as it gains its 作废日期. The connection is a
    // parameter because the arrangements write through w.db and the probes through w.other. The
    // step rows are not touched.
    db.exec(s("UPDATE 报销单表 SET 作废日期 = ?, 报批日期 = ?, 审批日期 = ?, 审批通过 = ?, 出纳退回 = ?, "
              "报销支付单编号 = ?, 财务支付确认日期 = ? WHERE 报销单ID = ?"),
            {stage == S::Voided ? QVariant(today) : QVariant(), submitted ? QVariant(today) : QVariant(),
             decided ? QVariant(today) : QVariant(), approved ? 1 : 0, stage == S::Returned ? 1 : 0,
             stage == S::Paid ? QVariant(s("现金-试写")) : QVariant(), stage == S::Paid ? QVariant(today) : QVariant(),
             formId});
}

// The cashier's pending cash list's handle of the form.
db::ListHandle<rb::FormRecord> pendingForm(World &w, qint64 formId) {
    // The form has to come out of the list the cashier pays from, asked for cash and for today as
    // confirmPayment is below. A form not found there is a fixture error, which also guards
    // against setStage and the list disagreeing about what awaits payment.
    for (const rb::PendingForm &f : rb::pendingForms(w.db, {rb::PaymentMethod::Cash, w.today, QString()}))
        if (f.id == formId)
            return *f.handle;
    throw db::DbError(-1, s("fixture: the form does not wait for the cashier"));
}

// The form approved at its last step and waiting for the cashier, as his
// pending list holds it.
void awaitingPayment(World &w, FormCase &c) {
    // Builds on underReview and skips the decisions themselves: steps and header are written as
    // approval would leave them, so that the cashier's cases do not depend on approveStep.
    underReview(w, c);
    // There is no condition on the date, so all steps of the form become decided and agreed to; a
    // step left open would contradict the stage written next.
    w.db.exec(s("UPDATE 报销单审批 SET 审批日期 = ?, 同意 = 1 WHERE 报销单ID = ?"), {w.today, c.formId});
    setStage(w.db, c.formId, rb::FormStage::AwaitingPayment, w.today);
    c.cashier = w.actor(s("002"), {rb::kPaymentControl});
    // Read last, since the pending list holds the form only once it awaits payment.
    c.forms = {pendingForm(w, c.formId)};
}

// Another form of the same maker, unsubmitted, as his windows read it.
FormCase secondForm(World &w, const FormCase &c) {
    // Made by the same maker on purpose: when its image or line is put in place of the case's,
    // ownership is in order and the refusal must come from the rows not belonging together. It
    // stores no receipt and leaves outsider, approver and cashier unset, so it serves to lend
    // images and is not itself acted on.
    FormCase o;
    o.maker = c.maker;
    o.formId = formOf(w, c.maker);
    const rb::FormLine line = rb::readFormLines(w.db, o.formId).at(0);
    o.lineId = line.id;
    // The draft is the case's own, with any changes already made to it; just the first line's
    // stored image is replaced by that of the new form.
    o.draft = c.draft;
    o.draft.lines[0].stored = line.image;
    o.line = rb::loadReceipts(w.db, o.lineId).line;
    o.asRead = formImage(w, o.formId);
    o.listed = listedForm(w, o.formId);
    return o;
}

// A probe for each stage the action is not offered in, set by another
// workstation after the window read the form.
template <class Entry>
Entry &eachStageRefusing(Entry &e, rb::FormAction action) {
    // The stages come from the program's own table of actions and not from a list kept here, so a
    // stage added there gets its probe without a change in this place. The stage is captured by
    // value because the probe runs after the loop has ended.
    for (rb::FormStage stage : rb::formActions().statesRefusing(action))
        e.probe(Probe::StateNotOffered, rb::formStageText(stage),
                [stage](World &w, FormCase &c) { setStage(w.other, c.formId, stage, w.today); });
    return e;
}

// A NULL column reads as an empty string. The checks on 报批日期, 作废日期, 凭证打印日期 and 终止日期 rest on that:
// empty means not stamped.
QString storedText(World &w, const char *sql, const QVariant &key) { return w.db.scalar(s(sql), {key}).toString(); }

void otherChangesTheForm(World &w, FormCase &c) {
    // Written through w.other, the second workstation's connection. It changes the date to
    // yesterday and the way of payment but no column that setStage uses, so the form keeps its
    // stage and a refusal is about the content of the header.
    w.other.exec(s("UPDATE 报销单表 SET 报销日期 = ?, 付款方式 = '银行-网上银行' WHERE 报销单ID = ?"), {w.today.addDays(-1), c.formId});
}
void otherChangesTheLine(World &w, FormCase &c) {
    // Leaves the header row as it was read. A write that compared the header alone would miss
    // this, so the lines' images have to be compared as well.
    w.other.exec(s("UPDATE 报销单明细 SET 摘要 = '他人改过' WHERE ID = ?"), {c.lineId});
}
void otherChangesTheReceipt(World &w, FormCase &c) {
    // Changes neither the amount nor the line, so the receipts still add up and just the receipt's
    // own image can reveal it.
    w.other.exec(s("UPDATE 报销附件 SET 品名 = '他人改过' WHERE ID = ?"), {c.receipt.id});
}
void otherDeletesTheForm(World &w, FormCase &c) {
    w.other.exec(s("DELETE FROM 报销单表 WHERE 报销单ID = ?"), {c.formId});
}

// The first character exists in GBK and the emoji does not, so a text is refused for one character
// among valid ones. The emoji is also a surrogate pair in a QString, two units and not one.
const QString kNotGbk = s("王😀");

// The form as the entry window's voucher shows it: its header and every line as read.
rb::ShownForm shownForm(World &w, qint64 formId) {
    // The lines are optional in a ShownForm. They are given here as an empty vector and not left
    // unset, so that the loop has a vector to add to.
    rb::ShownForm f{formImage(w, formId), std::vector<db::Image<rb::LineRecord>>{}};
    for (const rb::FormLine &l : rb::readFormLines(w.db, formId))
        f.lines->push_back(*l.image);
    return f;
}

// An unsubmitted form of two lines, each with its receipts, as the voucher
// shows it: a line changed, added or removed meanwhile leaves a form the
// list's handle would still submit or void.
void shownWithTwoLines(World &w, FormCase &c) {
    // Both lines get receipts of their own amount, 100 and 50, because the case must go through
    // when no probe disturbs it, and submission asks for receipts that agree.
    unsubmitted(w, c);
    // The first line carries its stored image and the new one has none, so modifyForm keeps the
    // one and adds the other: 100 and 50, together 150.
    c.draft.lines.push_back({std::nullopt, s("第二行"), c.draft.lines[0].subjectCode, Money::fromInt(50)});
    if (!rb::modifyForm(w.db, c.maker.acting(), *c.asRead, c.draft))
        throw db::DbError(-1, s("fixture: second line not added"));
    // Counts on the lines being read in the order they were stored, the added one second.
    c.secondLineId = rb::readFormLines(w.db, c.formId).at(1).id;
    rb::Receipt r;
    r.type = s("发票");
    r.amount = s("50.00");
    r.bills = s("1");
    if (!rb::saveReceipt(w.db, c.maker.acting(), *rb::loadReceipts(w.db, c.secondLineId).line, r))
        throw db::DbError(-1, s("fixture: second receipt not saved"));
    // modifyForm has written the form since unsubmitted read it, so image, handle and voucher are
    // all taken afresh. With the earlier readings even the undisturbed case could be refused as
    // changed meanwhile.
    c.asRead = formImage(w, c.formId);
    c.listed = listedForm(w, c.formId);
    c.shown = shownForm(w, c.formId);
}

// What another workstation does to the lines after the voucher showed them.
void otherAddsALine(World &w, FormCase &c) {
    // Subject and types are copied from the first line, so the new row is an ordinary one of this
    // form. Its amount is a default Money and the header is not touched: each line shown is still
    // as it was, and what differs is that there is one more.
    const QSqlRecord l = w.db.rows(s("SELECT 科目代号, 报销类型, 报销费用类别 FROM 报销单明细 WHERE ID = ?"), {c.lineId}).at(0);
    w.other.exec(s("INSERT INTO 报销单明细 (报销单ID, 摘要, 科目代号, 金额, 报销类型, 报销费用类别) VALUES (?, ?, ?, ?, ?, ?)"),
                 {c.formId, s("他人添加"), l.value(0), Money().toDbText(), l.value(1), l.value(2)});
}
void otherRemovesALine(World &w, FormCase &c) {
    // The receipts go before their line, so none is left behind without one. What remains is a
    // line of 100 with its receipt of 100, which would still agree with each other; the voucher,
    // though, showed two lines.
    w.other.exec(s("DELETE FROM 报销附件 WHERE 报销单明细ID = ?"), {c.secondLineId});
    w.other.exec(s("DELETE FROM 报销单明细 WHERE ID = ?"), {c.secondLineId});
}

// The probes of acting on the form as the voucher showed it (提交, 作废):
// the header, a line, or the set of lines no longer as shown, or the lines
// of another form, is refused and writes nothing.
template <class Entry>
Entry &comparedWithTheVoucher(Entry &e) {
    // Shared by the ShownForm overloads of submitForm and voidForm. The entry must be arranged by
    // shownWithTwoLines, as the probes use both lines and the voucher read of them. The caller
    // adds its own act, check and stage probes.
    e.probe(Probe::ChangedMeanwhile, s("另一工作站改过报销单"), otherChangesTheForm)
        .probe(Probe::ChangedMeanwhile, s("另一工作站改过明细摘要"), otherChangesTheLine)
        .probe(Probe::ChangedMeanwhile, s("另一工作站把明细金额改为999"),
               [](World &w, FormCase &c) {
                   // Just the line's row changes: the header keeps the total it had and the
                   // receipt stays at 50. It is refused for voiding too, where no amount is used,
                   // since the form is no longer the one shown.
                   w.other.exec(s("UPDATE 报销单明细 SET 金额 = ? WHERE ID = ?"), {Money::fromInt(999).toDbText(), c.secondLineId});
               })
        .probe(Probe::ChangedMeanwhile, s("另一工作站添了一行明细"), otherAddsALine)
        .probe(Probe::ChangedMeanwhile, s("另一工作站删了一行明细"), otherRemovesALine)
        .probe(Probe::DeletedMeanwhile, s("另一工作站删除"), otherDeletesTheForm)
        .probe(Probe::OtherRowImage, s("他人的报销单"),
               [](World &w, FormCase &c) { c.shown = shownForm(w, formOf(w, c.outsider)); })
        .probe(Probe::OtherRowImage, s("另一张报销单的明细"),
               [](World &w, FormCase &c) { c.shown->lines = shownForm(w, secondForm(w, c).formId).lines; })
        // One line shown twice stands for none of the others: the second
        // line, changed meanwhile, was never shown.
        .probe(Probe::SameRowTwice, s("同一明细两次，另一行他人改过"),
               [](World &w, FormCase &c) {
                   // The number of lines is still two and each image shown matches its stored row,
                   // because both are the first line's. Comparing counts and images is therefore
                   // not enough; the shown lines must also be different rows that cover the stored
                   // ones.
                   c.shown->lines->at(1) = c.shown->lines->at(0);
                   w.other.exec(s("UPDATE 报销单明细 SET 摘要 = '他人改过' WHERE ID = ?"), {c.secondLineId});
               })
        .actor(&FormCase::maker)
        .probe(Probe::OtherDepartment, s("他人的账号"), [](World &, FormCase &c) { c.maker = c.outsider; })
        .na(Probe::CodeMissing, s("takes the form as the voucher showed it; a form gone is the delete probe"))
        .na(Probe::CodeWithBlanks, s("takes the form as the voucher showed it"))
        .na(Probe::ThreeDecimals, s("acts on the stored lines; their amounts passed the door when saved"))
        .na({Probe::LongText, Probe::NotGbk}, s("takes no text"));
    return e;
}

// ------------------------------------------------------------ entry

const bool kEntry = [] {
    // The bool exists to have the lambda run while the program's static objects are set up, which
    // puts the entries in the table before a test starts. The functions given here run later, each
    // with a World of its case. The names are those of the function tried, its module and the
    // table it writes.
    Add<FormCase>("reimbursement::createForm", "reimbursement", "报销单表")
        .arrange([](World &w, FormCase &c) {
            c.maker = maker(w);
            c.draft = draftOf(w, c.maker);
        })
        .act([](World &w, FormCase &c) {
            return Outcome::of(rb::createForm(w.db, c.maker.acting(), c.draft));
        })
        .checkDone([](World &w, FormCase &c) {
            // The maker was made for this case, so his id finds exactly the form just created,
            // without the need to know its number.
            const auto row = w.db.rows(s("SELECT 报销人姓名, 部门代号, CzyDH FROM 报销单表 WHERE 报销人 = ?"), {c.maker.userId});
            ASSERT_EQ(row.size(), 1u);
            EXPECT_EQ(row[0].value(0).toString(), c.maker.name);
            EXPECT_EQ(row[0].value(1).toString(), c.maker.dept);
            EXPECT_EQ(row[0].value(2).toString(), c.maker.userId);
        })
        .actor(&FormCase::maker)
        .sound(Probe::OtherDepartment, s("在另一部门的岗位上"),
               [](World &w, FormCase &c) { c.maker = w.secondPost(c.maker, s("00502"), {rb::kEntryRight.control}); },
               [](World &w, FormCase &c) {
                   // The user is the same as before but logged in at a second post in 00502. The
                   // form must carry the department of the post he acts from, not 00501 where he
                   // was made.
                   EXPECT_EQ(w.db.scalar(s("SELECT 部门代号 FROM 报销单表 WHERE 报销人 = ?"), {c.maker.userId}).toString(),
                             s("00502"));
               })
        .probe(Probe::CodeMissing, s("科目不存在"), [](World &, FormCase &c) { c.draft.lines[0].subjectCode = s("NOSUCH"); })
        .probe(Probe::CodeMissing, s("科目不属该经费"), [](World &, FormCase &c) { c.draft.lines[0].subjectCode = s("1001"); })
        .probe(Probe::CodeMissing, s("经费不存在"), [](World &, FormCase &c) { c.draft.fund = s("NOSUCH"); })
        .sound(Probe::CodeWithBlanks, s("科目带空格"),
               [](World &, FormCase &c) { c.draft.lines[0].subjectCode = s(" ") + c.draft.lines[0].subjectCode + s(" "); },
               [](World &w, FormCase &c) {
                   // The draft still holds the code with its blanks, so it is trimmed here for the
                   // comparison: the row must have been stored under the bare code. The join
                   // limits the count to this maker's form.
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
                   // Two equal new lines are two expenses and not one entered twice: both are
                   // kept, and the header adds up 100 + 100 = 200. It is different in modifyForm,
                   // where the same stored line given twice is refused.
                   EXPECT_EQ(Money::fromVariant(w.db.scalar(s("SELECT 金额 FROM 报销单表 WHERE 报销人 = ?"), {c.maker.userId})),
                             Money::fromInt(200));
               })
        .probe(Probe::LongText, s("卡号五千字"), [](World &, FormCase &c) { c.draft.cardNumber = longText(); })
        .probe(Probe::NotGbk, s("开户银行"), [](World &, FormCase &c) { c.draft.cardBank = kNotGbk; })
        .na({Probe::ChangedMeanwhile, Probe::DeletedMeanwhile, Probe::OtherRowImage}, s("a new form: nothing was read of it"))
        .na(Probe::StateNotOffered, s("a new form has no stage yet; a fund it may not book on is the code probe"));

    Add<FormCase> modify("reimbursement::modifyForm", "reimbursement", "报销单表");
    modify.arrange([](World &w, FormCase &c) {
            unsubmitted(w, c);
            // The receipt stays at 100 while the line becomes 120, and the change must still go
            // through: agreement with the receipts is asked at submission, not while the maker is
            // editing.
            c.draft.lines[0].amount = Money::fromInt(120);
        })
        .act([](World &w, FormCase &c) { return Outcome::of(rb::modifyForm(w.db, c.maker.acting(), *c.asRead, c.draft)); })
        .checkDone([](World &w, FormCase &c) {
            // The line is looked up by the id it had before, so this also shows that the row was
            // changed in place and not replaced by a new one.
            EXPECT_EQ(Money::fromVariant(w.db.scalar(s("SELECT 金额 FROM 报销单明细 WHERE ID = ?"), {c.lineId})),
                      Money::fromInt(120));
        })
        .probe(Probe::ChangedMeanwhile, s("另一工作站改过报销单"), otherChangesTheForm)
        .probe(Probe::ChangedMeanwhile, s("另一工作站改过明细"), otherChangesTheLine)
        .probe(Probe::DeletedMeanwhile, s("另一工作站删除"), otherDeletesTheForm)
        .probe(Probe::DeletedMeanwhile, s("明细被删"),
               [](World &w, FormCase &c) { w.other.exec(s("DELETE FROM 报销单明细 WHERE ID = ?"), {c.lineId}); })
        .probe(Probe::OtherRowImage, s("另一张报销单的读出"), [](World &w, FormCase &c) { c.asRead = secondForm(w, c).asRead; })
        .probe(Probe::OtherRowImage, s("另一张报销单的明细"),
               [](World &w, FormCase &c) { c.draft.lines[0].stored = secondForm(w, c).draft.lines[0].stored; })
        .actor(&FormCase::maker)
        .probe(Probe::OtherDepartment, s("他人的报销单"), [](World &, FormCase &c) { c.maker = c.outsider; })
        .probe(Probe::CodeMissing, s("科目不存在"), [](World &, FormCase &c) { c.draft.lines[0].subjectCode = s("NOSUCH"); })
        .sound(Probe::CodeWithBlanks, s("科目带空格"),
               [](World &, FormCase &c) { c.draft.lines[0].subjectCode = s(" ") + c.draft.lines[0].subjectCode + s(" "); },
               [](World &w, FormCase &c) {
                   // Again found by its old id and compared with the trimmed code, as the draft
                   // keeps the blanks that were typed.
                   EXPECT_EQ(storedText(w, "SELECT 科目代号 FROM 报销单明细 WHERE ID = ?", c.lineId),
                             c.draft.lines[0].subjectCode.trimmed());
               })
        .probe(Probe::ThreeDecimals, s("0.005"), [](World &, FormCase &c) { c.draft.lines[0].amount = Money::fromUnits(50); })
        .probe(Probe::SameRowTwice, s("同一明细两次"), [](World &, FormCase &c) { c.draft.lines.push_back(c.draft.lines[0]); })
        .probe(Probe::LongText, s("对方单位五千字"), [](World &, FormCase &c) {
            // The form is taken off cash as well, so the long payee is tried on a form that is not
            // paid in cash. In the probes beside it amounts are given in ten-thousandths: 50 units
            // are the 0.005 of the label.
            c.draft.cash = false;
            c.draft.payee = longText();
        })
        .probe(Probe::NotGbk, s("卡号"), [](World &, FormCase &c) { c.draft.cardNumber = s("6222") + kNotGbk; });
    eachStageRefusing(modify, rb::FormAction::Change);

    // The list's handle: the demo's maker and the load bench submit so.
    Add<FormCase> submit("reimbursement::submitForm", "reimbursement", "报销单表");
    // Two functions share the name submitForm; the parameter type given here tells their entries
    // apart.
    submit.overload(s("const db::ListHandle<FormRecord> &"))
        .arrange(unsubmitted)
        .act([](World &w, FormCase &c) { return Outcome::of(rb::submitForm(w.db, c.maker.acting(), *c.listed)); })
        .probe(Probe::DeletedMeanwhile, s("另一工作站删除"), otherDeletesTheForm)
        .probe(Probe::ChangedMeanwhile, s("收据被删，与明细不符"), [](World &w, FormCase &c) {
            // Neither header nor line changes, so the handle is as good as before. submitForm has
            // to add up the stored receipts itself: nothing is left against a line of 100.
            w.other.exec(s("DELETE FROM 报销附件 WHERE 报销单明细ID = ?"), {c.lineId});
        })
        .probe(Probe::OtherRowImage, s("他人清单上的报销单"),
               [](World &w, FormCase &c) { c.listed = listedForm(w, formOf(w, c.outsider)); })
        .actor(&FormCase::maker)
        .probe(Probe::OtherDepartment, s("他人提交"), [](World &, FormCase &c) { c.maker = c.outsider; })
        .na(Probe::CodeMissing, s("takes the form of the maker's list; a form gone is the delete probe"))
        .na(Probe::CodeWithBlanks, s("takes the form of the maker's list"))
        .na(Probe::ThreeDecimals, s("submits the stored lines; their amounts passed the door when saved"))
        .na(Probe::SameRowTwice, s("one form"))
        .na({Probe::LongText, Probe::NotGbk}, s("takes no text"));
    eachStageRefusing(submit, rb::FormAction::Submit);

    Add<FormCase> submitShown("reimbursement::submitForm", "reimbursement", "报销单表");
    submitShown.overload(s("const ShownForm &"))
        .arrange(shownWithTwoLines)
        .act([](World &w, FormCase &c) { return Outcome::of(rb::submitForm(w.db, c.maker.acting(), *c.shown)); })
        .checkDone([](World &w, FormCase &c) {
            // A submitted form is known by its 报批日期, the same column setStage fills for the stages
            // after submission.
            EXPECT_FALSE(storedText(w, "SELECT 报批日期 FROM 报销单表 WHERE 报销单ID = ?", c.formId).isEmpty());
        })
        .probe(Probe::ChangedMeanwhile, s("收据被删，与明细不符"), [](World &w, FormCase &c) {
            // The voucher shows header and lines but no receipts, so comparing with it cannot
            // reveal this. The refusal comes from the receipts no longer agreeing with the first
            // line, as in the list's overload.
            w.other.exec(s("DELETE FROM 报销附件 WHERE 报销单明细ID = ?"), {c.lineId});
        });
    comparedWithTheVoucher(submitShown);
    eachStageRefusing(submitShown, rb::FormAction::Submit);

    Add<FormCase> voiding("reimbursement::voidForm", "reimbursement", "报销单表");
    voiding.overload(s("const db::ListHandle<FormRecord> &"))
        .arrange(unsubmitted)
        .act([](World &w, FormCase &c) { return Outcome::of(rb::voidForm(w.db, c.maker.acting(), *c.listed)); })
        .probe(Probe::DeletedMeanwhile, s("另一工作站删除"), otherDeletesTheForm)
        .probe(Probe::OtherRowImage, s("他人清单上的报销单"),
               [](World &w, FormCase &c) { c.listed = listedForm(w, formOf(w, c.outsider)); })
        .actor(&FormCase::maker)
        .probe(Probe::OtherDepartment, s("他人作废"), [](World &, FormCase &c) { c.maker = c.outsider; })
        .na(Probe::ChangedMeanwhile, s("a list action: voids the form as stored, changing no column an image covers; "
                                       "a stage changed meanwhile is the state probe"))
        .na(Probe::CodeMissing, s("takes the form of the maker's list; a form gone is the delete probe"))
        .na(Probe::CodeWithBlanks, s("takes the form of the maker's list"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, s("one form"))
        .na({Probe::LongText, Probe::NotGbk}, s("takes no text"));
    eachStageRefusing(voiding, rb::FormAction::Void);

    Add<FormCase> voidShown("reimbursement::voidForm", "reimbursement", "报销单表");
    // This overload refuses what the list's one accepts: there a form changed meanwhile is voided
    // as it is stored, here it must still be the one the voucher showed.
    voidShown.overload(s("const ShownForm &"))
        .arrange(shownWithTwoLines)
        .act([](World &w, FormCase &c) { return Outcome::of(rb::voidForm(w.db, c.maker.acting(), *c.shown)); })
        .checkDone([](World &w, FormCase &c) {
            EXPECT_FALSE(storedText(w, "SELECT 作废日期 FROM 报销单表 WHERE 报销单ID = ?", c.formId).isEmpty());
        });
    comparedWithTheVoucher(voidShown);
    eachStageRefusing(voidShown, rb::FormAction::Void);
    return true;
}();

// ------------------------------------------------------------ receipts

const bool kReceipts = [] {
    Add<FormCase> save("reimbursement::saveReceipt", "reimbursement", "报销附件");
    save.arrange([](World &w, FormCase &c) {
            unsubmitted(w, c);
            // Changed on the receipt that was read back, id and image included, so the save is a
            // change of the stored row and not a second receipt.
            c.receipt.issuer = s("文具店");
        })
        .act([](World &w, FormCase &c) { return Outcome::of(rb::saveReceipt(w.db, c.maker.acting(), *c.line, c.receipt)); })
        .checkDone([](World &w, FormCase &c) {
            EXPECT_EQ(storedText(w, "SELECT 出票单位 FROM 报销附件 WHERE ID = ?", c.receipt.id), s("文具店"));
        })
        .probe(Probe::ChangedMeanwhile, s("另一工作站改过收据"), otherChangesTheReceipt)
        .probe(Probe::DeletedMeanwhile, s("另一工作站删除收据"), [](World &w, FormCase &c) {
            // The receipt itself is gone here; in the next probe it is the line above it. Both
            // have to be noticed, as the window holds a handle of the one and an image of the
            // other.
            w.other.exec(s("DELETE FROM 报销附件 WHERE ID = ?"), {c.receipt.id});
        })
        .probe(Probe::DeletedMeanwhile, s("明细被删"),
               [](World &w, FormCase &c) { w.other.exec(s("DELETE FROM 报销单明细 WHERE ID = ?"), {c.lineId}); })
        .probe(Probe::OtherRowImage, s("另一张报销单明细下的收据"), [](World &w, FormCase &c) {
            // A complete second case with a maker of its own. Only the image is exchanged: the
            // line and the receipt's id remain this case's, so the image names a row that does not
            // lie under the line given.
            FormCase o;
            unsubmitted(w, o);
            c.receipt.image = o.receipt.image;
        })
        .actor(&FormCase::maker)
        .probe(Probe::OtherDepartment, s("他人的报销单"), [](World &, FormCase &c) { c.maker = c.outsider; })
        .probe(Probe::ThreeDecimals, s("100.005"), [](World &, FormCase &c) { c.receipt.amount = s("100.005"); })
        .probe(Probe::LongText, s("出票单位五千字"), [](World &, FormCase &c) { c.receipt.issuer = longText(); })
        .na(Probe::CodeMissing, s("takes the line of the receipts window; a line gone is the delete probe"))
        .na(Probe::CodeWithBlanks, s("takes the line of the receipts window; its texts are stored as typed"))
        .na(Probe::SameRowTwice, s("one receipt"))
        .na(Probe::NotGbk, s("no file receives a receipt"));
    // Receipts have an action of their own in the stage table, apart from the change of the form,
    // so the stages probed are those that refuse this one.
    eachStageRefusing(save, rb::FormAction::ChangeReceipts);

    Add<FormCase> remove("reimbursement::deleteReceipt", "reimbursement", "报销附件");
    remove.arrange(unsubmitted)
        .act([](World &w, FormCase &c) {
            // The row to delete is named by the image and not by an id, which is why the probe of
            // another form's receipt needs to exchange nothing else.
            return Outcome::of(rb::deleteReceipt(w.db, c.maker.acting(), *c.line, *c.receipt.image));
        })
        .probe(Probe::ChangedMeanwhile, s("另一工作站改过收据"), otherChangesTheReceipt)
        .probe(Probe::DeletedMeanwhile, s("另一工作站删除收据"), [](World &w, FormCase &c) {
            w.other.exec(s("DELETE FROM 报销附件 WHERE ID = ?"), {c.receipt.id});
        })
        .probe(Probe::OtherRowImage, s("另一张报销单明细下的收据"), [](World &w, FormCase &c) {
            FormCase o;
            unsubmitted(w, o);
            c.receipt.image = o.receipt.image;
        })
        .actor(&FormCase::maker)
        .probe(Probe::OtherDepartment, s("他人的报销单"), [](World &, FormCase &c) { c.maker = c.outsider; })
        .na(Probe::CodeMissing, s("takes the receipt as read; a receipt gone is the delete probe"))
        .na(Probe::CodeWithBlanks, s("takes the receipt as read"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, s("one receipt"))
        .na({Probe::LongText, Probe::NotGbk}, s("takes no text"));
    eachStageRefusing(remove, rb::FormAction::ChangeReceipts);
    return true;
}();

// ------------------------------------------------------------ decisions

// A decision on the form's waiting step, from the approver's in-tray.
template <class Decide>
void addDecision(const char *function, Decide decide) {
    // Gives approving, rejecting and saving an opinion the same set of probes, so the three differ
    // in the call alone.
    Add<FormCase> e(function, "reimbursement", "报销单审批");
    e.arrange(underReview)
        .act([decide](World &w, FormCase &c) { return Outcome::of(decide(w, c)); })
        .probe(Probe::ChangedMeanwhile, s("另一工作站已审批"), [](World &w, FormCase &c) {
            // Just the step's row is decided; the header still says under review. The stage
            // therefore offers the action, and it is the image of the step that must show the
            // change.
            w.other.exec(s("UPDATE 报销单审批 SET 审批日期 = ?, 同意 = 1 WHERE ID = ?"), {w.today, c.stepId});
        })
        .probe(Probe::DeletedMeanwhile, s("审批环节被删"), [](World &w, FormCase &c) {
            w.other.exec(s("DELETE FROM 报销单审批 WHERE ID = ?"), {c.stepId});
        })
        .probe(Probe::OtherRowImage, s("他人待审清单上的环节"), [](World &w, FormCase &c) {
            // The other step waits at the post of the approver made for that second case, so this
            // approver holds an image he could not have got from his own in-tray.
            FormCase o;
            underReview(w, o);
            c.step = o.step;
        })
        .actor(&FormCase::approver)
        .probe(Probe::OtherDepartment, s("他部门的用户"), [](World &w, FormCase &c) {
            // A new user and not the case's outsider, who has the entry right alone. This one has
            // the approval right too, so he is refused because the step does not wait at his post.
            c.approver = w.actor(s("00502"), {rb::kApprovalRight.control});
        })
        .sound(Probe::LongText, s("意见五千字"), [](World &, FormCase &c) { c.opinion = longText(); },
               [](World &w, FormCase &c) {
                   // The opinion must be stored whole, all 5000 characters. The same text is
                   // refused as a card number in createForm: whether a long text is accepted
                   // depends on the column that receives it.
                   EXPECT_EQ(storedText(w, "SELECT 审批意见 FROM 报销单审批 WHERE ID = ?", c.stepId).size(), 5000);
               })
        .na(Probe::CodeMissing, s("takes the step of the in-tray; a step gone is the delete probe"))
        .na(Probe::CodeWithBlanks, s("takes the step of the in-tray"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, s("one step"))
        .na(Probe::NotGbk, s("no file receives an opinion"));
    // Applies to saveOpinion as well: an opinion can be stored in the same stages in which the
    // step can be decided.
    eachStageRefusing(e, rb::FormAction::Decide);
}

const bool kDecisions = [] {
    // The lambdas take c by reference and read the step and opinion when they run, so what a probe
    // has put there is what gets decided.
    addDecision("reimbursement::approveStep", [](World &w, FormCase &c) {
        return rb::approveStep(w.db, c.approver.acting(), {*c.step, c.opinion});
    });
    addDecision("reimbursement::rejectStep", [](World &w, FormCase &c) {
        return rb::rejectStep(w.db, c.approver.acting(), {*c.step, c.opinion});
    });
    addDecision("reimbursement::saveOpinion", [](World &w, FormCase &c) {
        return rb::saveOpinion(w.db, c.approver.acting(), *c.step, c.opinion);
    });
    return true;
}();

// ------------------------------------------------------------ the cashier

// The probes of the cashier's acts on forms of his pending list.
Add<FormCase> &cashierAct(Add<FormCase> &e, rb::FormAction action) {
    // Sets the arrangement and the probes that paying, returning and numbering have in common. The
    // caller still has to give the act and say what a form taken twice and a long text mean, as
    // these differ among the three.
    e.arrange(awaitingPayment)
        .probe(Probe::ChangedMeanwhile, s("另一出纳已退回"), [](World &w, FormCase &c) {
            // Another cashier was quicker. The form has left the pending list, but this cashier's
            // window still holds the handle it read before.
            setStage(w.other, c.formId, rb::FormStage::Returned, w.today);
        })
        .probe(Probe::DeletedMeanwhile, s("报销单被删"), otherDeletesTheForm)
        .probe(Probe::OtherRowImage, s("清单上另一张未审完的报销单"), [](World &w, FormCase &c) {
            // The handle is a proper one of an existing form, taken from its maker's list, but
            // that form was not even submitted. formId moves with it, so that whatever looks the
            // form up afterwards finds the one handed over.
            FormCase o;
            unsubmitted(w, o);
            c.forms = {*o.listed};
            c.formId = o.formId;
        })
        .actor(&FormCase::cashier)
        .na(Probe::OtherDepartment, s("the cashier pays and returns the forms of every department"))
        .na(Probe::CodeMissing, s("takes forms of the pending list; a form gone is the delete probe"))
        .na(Probe::CodeWithBlanks, s("takes forms of the pending list"))
        .na(Probe::ThreeDecimals, s("pays the stored amounts"))
        .na(Probe::NotGbk, s("the bank list file is written apart, from the stored forms"));
    return eachStageRefusing(e, action);
}

const bool kCashier = [] {
    Add<FormCase> pay("reimbursement::confirmPayment", "reimbursement", "报销支付确认单");
    cashierAct(pay, rb::FormAction::Pay)
        .act([](World &w, FormCase &c) {
            // confirmPayment returns more than its outcome; only the result part is what the table
            // judges. Method and day are those pendingForm asked the list for.
            return Outcome::of(
                rb::confirmPayment(w.db, c.cashier.acting(), {rb::PaymentMethod::Cash, w.today, c.forms}).result);
        })
        .checkDone([](World &w, FormCase &c) {
            // The number of the payment sheet is given by the call, so it is read from the form
            // first and then leads to the sheet. 确认人 holds the cashier's name, not his user id.
            const QString sheet = storedText(w, "SELECT 报销支付单编号 FROM 报销单表 WHERE 报销单ID = ?", c.formId);
            EXPECT_EQ(storedText(w, "SELECT 确认人 FROM 报销支付确认单 WHERE 报销支付单编号 = ?", sheet), c.cashier.name);
        })
        .sound(Probe::SameRowTwice, s("同一报销单两次"), [](World &, FormCase &c) { c.forms.push_back(c.forms[0]); },
               [](World &w, FormCase &c) {
                   // A form ticked twice is paid once: one row in the sheet's list, and a sheet of
                   // 100 and not of 200.
                   const QString sheet = storedText(w, "SELECT 报销支付单编号 FROM 报销单表 WHERE 报销单ID = ?", c.formId);
                   EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 报销支付确认清单 WHERE 报销支付单编号 = ?"), {sheet}).toInt(), 1);
                   EXPECT_EQ(Money::fromVariant(w.db.scalar(s("SELECT 金额 FROM 报销支付确认单 WHERE 报销支付单编号 = ?"), {sheet})),
                             Money::fromInt(100));
               })
        .na(Probe::LongText, s("takes no text"));

    Add<FormCase> giveBack("reimbursement::returnToSubmitter", "reimbursement", "报销单表");
    cashierAct(giveBack, rb::FormAction::Return)
        .act([](World &w, FormCase &c) {
            // Unlike payment and numbering, this takes a single form, together with the reason its
            // maker is to read.
            return Outcome::of(rb::returnToSubmitter(w.db, c.cashier.acting(), {c.forms.at(0), c.reason}));
        })
        .checkDone([](World &w, FormCase &c) {
            EXPECT_EQ(storedText(w, "SELECT 出纳 FROM 报销单表 WHERE 报销单ID = ?", c.formId), c.cashier.name);
        })
        .sound(Probe::LongText, s("退回原因五千字"), [](World &, FormCase &c) { c.reason = longText(); },
               [](World &w, FormCase &c) {
                   // The reason is kept in full, like an approver's opinion, and not cut to fit.
                   EXPECT_EQ(storedText(w, "SELECT 出纳退回原因 FROM 报销单表 WHERE 报销单ID = ?", c.formId).size(), 5000);
               })
        .na(Probe::SameRowTwice, s("one form"));

    Add<FormCase> number("reimbursement::numberVouchers", "reimbursement", "报销单表");
    cashierAct(number, rb::FormAction::NumberVoucher)
        .act([](World &w, FormCase &c) {
            // The batch can end as done although a form in it was passed over. With the single
            // form of a probe that means done and nothing given; reported as it stands, it would
            // look as if the form had been numbered. A result that is not done skips the test
            // below and is passed on with its own reason.
            const rb::VoucherNumbering n = rb::numberVouchers(w.db, c.cashier.acting(), c.forms);
            // A form it may not number is left without one: a batch that
            // gave no number is the refusal here.
            if (n.result.isDone() && n.given.empty())
                return Outcome::refused(s("没有可以编号的报销单"));
            return Outcome::of(n.result);
        })
        .sound(Probe::SameRowTwice, s("同一报销单两次"), [](World &, FormCase &c) { c.forms.push_back(c.forms[0]); },
               [](World &w, FormCase &c) {
                   // The form given twice must not upset the batch; it ends up with a number like
                   // any other.
                   EXPECT_FALSE(storedText(w, "SELECT 凭证编号 FROM 报销单表 WHERE 报销单ID = ?", c.formId).isEmpty());
               })
        .na(Probe::LongText, s("takes no text"));

    // The voucher printed from the payment window: every stage but a voided
    // form's; from the entry window only the maker's own forms.
    Add<FormCase> stamp("reimbursement::stampVoucherPrinted", "reimbursement", "报销单表");
    // Does not go through cashierAct, because two of its probes turn out differently: another
    // form's handle is accepted here, and the department counts when printing from the entry
    // window.
    stamp.arrange(awaitingPayment)
        .act([](World &w, FormCase &c) {
            return Outcome::of(rb::stampVoucherPrinted(w.db, c.cashier.acting(), c.forms.at(0), c.printedFrom));
        })
        .checkDone([](World &w, FormCase &c) {
            EXPECT_FALSE(storedText(w, "SELECT 凭证打印日期 FROM 报销单表 WHERE 报销单ID = ?", c.formId).isEmpty());
        })
        .probe(Probe::DeletedMeanwhile, s("报销单被删"), otherDeletesTheForm)
        .sound(Probe::OtherRowImage, s("另一张报销单的凭证"),
               [](World &w, FormCase &c) {
                   // The second form awaits payment like the first, so its voucher may be printed
                   // too. The stamp must follow the handle, and stepId keeps that form's id
                   // because formId is still needed for the form that must stay unstamped.
                   FormCase o;
                   awaitingPayment(w, o);
                   c.forms = o.forms;
                   c.stepId = o.formId;  // the other form
               },
               [](World &w, FormCase &c) {
                   // Both halves are needed: the form of the handle is stamped, and the case's
                   // own, which no handle named, is not.
                   EXPECT_FALSE(storedText(w, "SELECT 凭证打印日期 FROM 报销单表 WHERE 报销单ID = ?", c.stepId).isEmpty());
                   EXPECT_TRUE(storedText(w, "SELECT 凭证打印日期 FROM 报销单表 WHERE 报销单ID = ?", c.formId).isEmpty());
               })
        .actor(&FormCase::cashier)
        .probe(Probe::OtherDepartment, s("制单人从录入窗口打印他人的报销单"), [](World &, FormCase &c) {
            // Both are changed together. The outsider has the entry right but did not make this
            // form, and it is the entry window's rule, own forms only, that refuses him; the
            // payment window's rule does not ask who made the form.
            c.cashier = c.outsider;
            c.printedFrom = rb::VoucherPrintedFrom::Entry;
        })
        .na(Probe::ChangedMeanwhile, s("a list action: stamps the day its voucher was printed, a column no image covers"))
        .na(Probe::CodeMissing, s("takes the form of the voucher window; a form gone is the delete probe"))
        .na(Probe::CodeWithBlanks, s("takes the form of the voucher window"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, s("one form"))
        .na({Probe::LongText, Probe::NotGbk}, s("takes no text"));
    eachStageRefusing(stamp, rb::FormAction::PrintVoucher);
    return true;
}();

// ------------------------------------------------------------ phrases

struct PhraseCase {
    // Two users with the same right, so that a refusal between them is about whose phrase it is.
    Actor owner, other;
    std::optional<db::Image<rb::PhraseRecord>> asRead;
    qint64 id = 0;
    // Differs from the 同意 that phraseOf stores, so changing the stored phrase to this text is a
    // real change.
    QString text = s("同意，请按规定报销");
};

// Gives the right to the phrases window and not the one to decide steps; the approver of a
// FormCase is made separately in underReview.
Actor approver(World &w, const QString &dept) { return w.actor(dept, {rb::kPhrasesRight.control}); }

// addPhrase hands back the stored phrase with its id and image, so nothing has to be loaded again
// to change or delete it.
rb::Phrase phraseOf(World &w, const Actor &a) {
    const rb::PhraseAdded added = rb::addPhrase(w.db, a.acting(), s("同意"));
    if (!added.result)
        throw db::DbError(-1, s("fixture: phrase not added: ") + added.result.reason);
    return added.phrase;
}

// The phrase belongs to the owner; the other user has none until a probe adds one for him.
void storedPhrase(World &w, PhraseCase &c) {
    c.owner = approver(w, s("002"));
    c.other = approver(w, s("003"));
    const rb::Phrase p = phraseOf(w, c.owner);
    c.asRead = p.image;
    c.id = p.id;
}

// The answers that hold for adding, changing and deleting alike. A long text is not among them:
// the first two take one and store it, the deletion takes none.
const auto kPhraseNotApplicable = [](Add<PhraseCase> &e) -> Add<PhraseCase> & {
    return e.na(Probe::StateNotOffered, s("a phrase has no states"))
        .na(Probe::CodeWithBlanks, s("takes no code"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, s("one phrase"))
        .na(Probe::NotGbk, s("no file receives a phrase"));
};

const bool kPhrases = [] {
    Add<PhraseCase> add("reimbursement::addPhrase", "reimbursement", "个性化设置");
    add.arrange([](World &w, PhraseCase &c) { c.owner = approver(w, s("002")); })
        .act([](World &w, PhraseCase &c) { return Outcome::of(rb::addPhrase(w.db, c.owner.acting(), c.text).result); })
        .checkDone([](World &w, PhraseCase &c) {
            // The owner was made for this case and has no other phrase, so the first one loaded is
            // the one just added.
            EXPECT_EQ(rb::loadPhrases(w.db, c.owner.userId).at(0).text, c.text);
        })
        .actor(&PhraseCase::owner)
        .sound(Probe::LongText, s("五千字"), [](World &, PhraseCase &c) { c.text = longText(); },
               [](World &w, PhraseCase &c) { EXPECT_EQ(rb::loadPhrases(w.db, c.owner.userId).at(0).text.size(), 5000); })
        .na({Probe::ChangedMeanwhile, Probe::DeletedMeanwhile, Probe::OtherRowImage, Probe::OtherDepartment,
             Probe::CodeMissing},
            s("a new phrase of the user's own"));
    kPhraseNotApplicable(add);

    Add<PhraseCase> change("reimbursement::changePhrase", "reimbursement", "个性化设置");
    change.arrange(storedPhrase)
        .act([](World &w, PhraseCase &c) { return Outcome::of(rb::changePhrase(w.db, c.owner.acting(), *c.asRead, c.text)); })
        .probe(Probe::ChangedMeanwhile, s("另一工作站改过"), [](World &w, PhraseCase &c) {
            // The row keeps its id and owner and only its content changes, so finding the row is
            // not enough; it has to be compared with the image.
            w.other.exec(s("UPDATE 个性化设置 SET 关联信息 = '他处改过' WHERE ID = ?"), {c.id});
        })
        .probe(Probe::DeletedMeanwhile, s("另一工作站删除"), [](World &w, PhraseCase &c) {
            w.other.exec(s("DELETE FROM 个性化设置 WHERE ID = ?"), {c.id});
        })
        .probe(Probe::OtherRowImage, s("他人的常用语的读出"), [](World &w, PhraseCase &c) { c.asRead = phraseOf(w, c.other).image; })
        .actor(&PhraseCase::owner)
        .probe(Probe::OtherDepartment, s("他人改我的常用语"), [](World &, PhraseCase &c) { c.owner = c.other; })
        .na(Probe::CodeMissing, s("takes the phrase as read; a phrase gone is the delete probe"))
        .sound(Probe::LongText, s("五千字"), [](World &, PhraseCase &c) { c.text = longText(); },
               [](World &w, PhraseCase &c) { EXPECT_EQ(rb::loadPhrases(w.db, c.owner.userId).at(0).text.size(), 5000); });
    kPhraseNotApplicable(change);

    Add<PhraseCase> remove("reimbursement::deletePhrase", "reimbursement", "个性化设置");
    remove.arrange(storedPhrase)
        .act([](World &w, PhraseCase &c) { return Outcome::of(rb::deletePhrase(w.db, c.owner.acting(), *c.asRead)); })
        .probe(Probe::ChangedMeanwhile, s("另一工作站改过"), [](World &w, PhraseCase &c) {
            // A deletion compares too: a phrase reworded elsewhere is no longer the one the user
            // chose to delete.
            w.other.exec(s("UPDATE 个性化设置 SET 关联信息 = '他处改过' WHERE ID = ?"), {c.id});
        })
        .probe(Probe::DeletedMeanwhile, s("另一工作站删除"), [](World &w, PhraseCase &c) {
            w.other.exec(s("DELETE FROM 个性化设置 WHERE ID = ?"), {c.id});
        })
        .probe(Probe::OtherRowImage, s("他人的常用语的读出"), [](World &w, PhraseCase &c) { c.asRead = phraseOf(w, c.other).image; })
        .actor(&PhraseCase::owner)
        .probe(Probe::OtherDepartment, s("他人删我的常用语"), [](World &, PhraseCase &c) { c.owner = c.other; })
        .na(Probe::CodeMissing, s("takes the phrase as read; a phrase gone is the delete probe"))
        .na(Probe::LongText, s("takes no text"));
    kPhraseNotApplicable(remove);
    return true;
}();

// ------------------------------------------------------------ routes

struct RouteCase {
    // The keeper writes the routes, while the holder needs no right and just lends his post to a
    // step. When the probes of saveRouteSteps end that post, leave it vacant or let its employee
    // go, the step names a post nobody can decide at.
    Actor keeper, holder;
    // Carries the image of the template it changes; without one, saveTemplate makes a new
    // template.
    rb::TemplateEdit edit;
    qint64 id = 0;
    // The steps' table refers to its template by this code (路径编号) and not by ID, so the checks on
    // steps look there.
    QString code;
    std::optional<db::ListHandle<rb::RouteTemplateRecord>> listed;
    std::vector<rb::RouteStepRow> steps;
    // Steps to be taken out, handed to saveRouteSteps apart from those to be kept. It stays empty
    // except where a probe tries a removal.
    std::vector<rb::RouteStepRow> removed;
    qint64 otherId = 0;  // the template another row's image or handle names
};

// A category of its own, so that no other template's band meets this one's.
QString freshCategory(World &w) {
    // The code must be unique because cases may share a database, and the category is marked 用于报销
    // so that templates for reimbursement can use it.
    const QString code = w.unique(s("RC"));
    w.db.exec(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 用于报销) VALUES (?, '试写类别', 1)"), {code});
    return code;
}

Actor routeKeeper(World &w) { return w.actor(s("002"), {rb::kRouteRight.control}); }

void newTemplate(World &w, RouteCase &c) {
    c.keeper = routeKeeper(w);
    c.holder = w.actor(s("002"));
    // Covers amounts up to 5000, starting today, in a category no other template uses. No image is
    // set, so saving it makes a new template.
    c.edit = {s("试写路径"), freshCategory(w), {Money(), Money::fromInt(5000)}, w.today, QString(), std::nullopt};
}

// A stored template as the template list reads it.
rb::RouteTemplate listedTemplate(World &w, qint64 id) {
    // Looks among the live templates, where a window would find it, and so does not find one that
    // has been ended.
    for (const rb::RouteTemplate &t : rb::loadLiveTemplates(w.db))
        if (t.id == id)
            return t;
    throw db::DbError(-1, s("fixture: the template is not listed"));
}

qint64 templateOf(World &w, const Actor &keeper) {
    // The category is a new one again. In the category of the case's template the two would have
    // to share out the amounts between them, and the save could be refused for that.
    const QString category = freshCategory(w);
    return rb::saveTemplate(w.db, keeper.acting(), {s("另一路径"), category, {Money(), Money()}, w.today, QString(), {}})
        .value.toLongLong();
}

void otherEndsTheTemplate(World &w, RouteCase &c) {
    // An end date of today already counts as ended: the probes that use this expect the very next
    // write to be refused.
    w.other.exec(s("UPDATE 经费报销路径设置 SET 终止日期 = ? WHERE ID = ?"), {w.today, c.id});
}

// Another template of the list, its handle and image in the case's place.
void anotherTemplateListed(World &w, RouteCase &c) {
    // Exchanges just the handle and the image. The case's id, code and edited name stay, so the
    // check can see which of the two templates was written. Whichever of the two the entry's call
    // takes, it now names the other template.
    c.otherId = templateOf(w, c.keeper);
    const rb::RouteTemplate t = listedTemplate(w, c.otherId);
    c.listed = t.handle;
    c.edit.asRead = t.image;
}

// The template the handle or image named was ended, the case's own not.
void onlyTheOtherEnded(World &w, RouteCase &c) {
    // The write must follow the row it was handed and leave the case's own alone; looking at the
    // first alone would not show a write that ended both.
    EXPECT_FALSE(storedText(w, "SELECT 终止日期 FROM 经费报销路径设置 WHERE ID = ?", c.otherId).isEmpty());
    EXPECT_TRUE(storedText(w, "SELECT 终止日期 FROM 经费报销路径设置 WHERE ID = ?", c.id).isEmpty());
}

// The template is saved first and then read from the list, since its code is given on saving and
// the handle and image come with the listed row. Its step is merely prepared in memory: the stored
// template has none, and deleteTemplate depends on that, as it refuses a template that has steps.
void storedTemplate(World &w, RouteCase &c) {
    newTemplate(w, c);
    c.id = rb::saveTemplate(w.db, c.keeper.acting(), c.edit).value.toLongLong();
    const rb::RouteTemplate t = listedTemplate(w, c.id);
    c.edit.asRead = t.image;
    c.listed = t.handle;
    c.code = t.code;
    rb::RouteStepRow step;
    step.departmentCode = c.holder.dept;
    step.postCode = c.holder.post;
    c.steps = {step};
}

Add<RouteCase> &routeNotApplicable(Add<RouteCase> &e) {
    // Declares that the superuser is allowed here, so an entry that uses this also has to say what
    // his write leaves behind: through superuserKeeps, or through a check of its own.
    return e.actor(&RouteCase::keeper, {.superuser = true})
        .na(Probe::OtherDepartment, s("routes are kept by whoever the menu grants them; the posts a route names are the code probes"))
        .na(Probe::NotGbk, s("no file receives a route"));
}

// Routes name posts, not who keeps them: the superuser, logged in as such,
// keeps them too, and is their CzyDH.
void superuserKeeps(Add<RouteCase> &e) {
    // Fits writes after which the template's row still exists and bears the writer's id.
    // deleteTemplate leaves no row and saveRouteSteps writes to another table, so these two bring
    // their own checks.
    e.sound(Probe::Superuser, s("超级用户"), [](World &w, RouteCase &c) { c.keeper = w.superuser(); },
            [](World &w, RouteCase &c) {
                EXPECT_EQ(storedText(w, "SELECT CzyDH FROM 经费报销路径设置 WHERE ID = ?", c.id), core::kSuperuserId);
            });
}

// The probes of a write that takes a template of the list (ending and
// deleting it): gone meanwhile, or another template's handle, which it acts
// on as that handle says.
Add<RouteCase> &templateOfTheList(Add<RouteCase> &e) {
    // Ends by calling routeNotApplicable, so an entry that goes through here must not call that as
    // well.
    e.probe(Probe::DeletedMeanwhile, s("另一工作站删除"),
            [](World &w, RouteCase &c) { w.other.exec(s("DELETE FROM 经费报销路径设置 WHERE ID = ?"), {c.id}); })
        .na(Probe::CodeMissing, s("takes the template of the list; a template gone is the delete probe"))
        .na(Probe::CodeWithBlanks, s("takes the template of the list"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, s("one template"))
        .na(Probe::LongText, s("takes no text"));
    return routeNotApplicable(e);
}

// The probes of a write that takes the template as the list showed it (the
// window's 终止 and 删除): renamed or re-bounded meanwhile, it is refused.
Add<RouteCase> &comparedWithTheList(Add<RouteCase> &e) {
    // For the overloads that take the image. The list's handle has no such probes, since ending by
    // handle goes ahead whatever else has changed.
    return e
        .probe(Probe::ChangedMeanwhile, s("另一工作站改了名称"),
               [](World &w, RouteCase &c) {
                   // Name and range are changed in separate probes, so that each is shown to be
                   // compared by itself.
                   w.other.exec(s("UPDATE 经费报销路径设置 SET 路径名称 = '他处改过' WHERE ID = ?"), {c.id});
               })
        .probe(Probe::ChangedMeanwhile, s("另一工作站改了金额范围"), [](World &w, RouteCase &c) {
            // The range read as 0 to 5000 becomes 100 to 9000: the template now covers other
            // amounts than the user saw when he chose to end or delete it.
            w.other.exec(s("UPDATE 经费报销路径设置 SET 金额下限 = ?, 金额上限 = ? WHERE ID = ?"),
                         {Money::fromInt(100).toDbText(), Money::fromInt(9000).toDbText(), c.id});
        });
}

const bool kRoutes = [] {
    Add<RouteCase> save("reimbursement::saveTemplate", "reimbursement", "经费报销路径设置");
    save.arrange([](World &w, RouteCase &c) {
            // The edit comes back with the image of the stored template, so the save changes that
            // template; only its name is altered.
            storedTemplate(w, c);
            c.edit.name = s("改过的路径");
        })
        .act([](World &w, RouteCase &c) { return Outcome::of(rb::saveTemplate(w.db, c.keeper.acting(), c.edit)); })
        .checkDone([](World &w, RouteCase &c) {
            EXPECT_EQ(storedText(w, "SELECT 路径名称 FROM 经费报销路径设置 WHERE ID = ?", c.id), s("改过的路径"));
            EXPECT_EQ(storedText(w, "SELECT CzyDH FROM 经费报销路径设置 WHERE ID = ?", c.id), c.keeper.userId);
        })
        .probe(Probe::ChangedMeanwhile, s("另一工作站改过"), [](World &w, RouteCase &c) {
            w.other.exec(s("UPDATE 经费报销路径设置 SET 路径名称 = '他处改过' WHERE ID = ?"), {c.id});
        })
        .probe(Probe::DeletedMeanwhile, s("另一工作站删除"), [](World &w, RouteCase &c) {
            w.other.exec(s("DELETE FROM 经费报销路径设置 WHERE ID = ?"), {c.id});
        })
        .sound(Probe::OtherRowImage, s("另一路径的读出"),
               anotherTemplateListed,
               [](World &w, RouteCase &c) {
                   // The image decides which row is saved: the other template receives the new
                   // name, and the case's own keeps the one it was made with.
                   EXPECT_EQ(storedText(w, "SELECT 路径名称 FROM 经费报销路径设置 WHERE ID = ?", c.otherId), s("改过的路径"));
                   EXPECT_EQ(storedText(w, "SELECT 路径名称 FROM 经费报销路径设置 WHERE ID = ?", c.id), s("试写路径"));
               })
        .probe(Probe::StateNotOffered, s("已终止"), otherEndsTheTemplate)
        .probe(Probe::CodeMissing, s("新路径的类别不存在"), [](World &, RouteCase &c) {
            // Dropping the image turns the edit into a new template, which is where the category
            // code is looked up.
            c.edit.asRead.reset();
            c.edit.categoryCode = s("NOSUCH");
        })
        .sound(Probe::CodeWithBlanks, s("新路径的类别带空格"),
               [](World &, RouteCase &c) {
                   // A second template for the same category, since the first one remains. Its
                   // range starts at 5000, where the stored one ends; left at 0 to 5000 it would
                   // cover the same amounts again.
                   c.edit.asRead.reset();
                   c.edit.band = {Money::fromInt(5000), Money::fromInt(9000)};
                   c.edit.categoryCode = s(" ") + c.edit.categoryCode + s(" ");
               },
               [](World &w, RouteCase &c) {
                   // Counts under the bare code: the template made in the arrangement and this new
                   // one, 2 together. Had the blanks been stored, the second would be missing
                   // here.
                   EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 经费报销路径设置 WHERE 经费类别编号 = ?"),
                                         {c.edit.categoryCode.trimmed()})
                                 .toInt(),
                             2);
               })
        .probe(Probe::ThreeDecimals, s("上限 5000.005"), [](World &, RouteCase &c) { c.edit.band.upper = Money::fromUnits(50000050); })
        .probe(Probe::LongText, s("名称五千字"), [](World &, RouteCase &c) { c.edit.name = longText(); })
        .na(Probe::SameRowTwice, s("one template"));
    routeNotApplicable(save);
    superuserKeeps(save);

    // The list's handle: the load bench ends its templates so.
    Add<RouteCase> end("reimbursement::endTemplate", "reimbursement", "经费报销路径设置");
    // Distinguished by its parameter from the overload below: this one ends by handle and does not
    // look at what else changed.
    end.overload(s("const db::ListHandle<RouteTemplateRecord> &"))
        .arrange(storedTemplate)
        .act([](World &w, RouteCase &c) { return Outcome::of(rb::endTemplate(w.db, c.keeper.acting(), *c.listed)); })
        .probe(Probe::StateNotOffered, s("已终止"),
               otherEndsTheTemplate)
        .sound(Probe::OtherRowImage, s("清单上另一路径"),
               anotherTemplateListed,
               onlyTheOtherEnded)
        .na(Probe::ChangedMeanwhile, s("a list action: ends the template whatever else changed; overwrites nothing of it"));
    templateOfTheList(end);
    superuserKeeps(end);

    // The window's 终止: the template as its list showed it.
    Add<RouteCase> endShown("reimbursement::endTemplate", "reimbursement", "经费报销路径设置");
    endShown.overload(s("const db::Image<RouteTemplateRecord> &"))
        .arrange(storedTemplate)
        .act([](World &w, RouteCase &c) { return Outcome::of(rb::endTemplate(w.db, c.keeper.acting(), *c.edit.asRead)); })
        .checkDone([](World &w, RouteCase &c) {
            // The row stays and gets an end date; ending is not deleting.
            EXPECT_FALSE(storedText(w, "SELECT 终止日期 FROM 经费报销路径设置 WHERE ID = ?", c.id).isEmpty());
        })
        .probe(Probe::StateNotOffered, s("已终止"),
               otherEndsTheTemplate)
        .sound(Probe::OtherRowImage, s("清单上另一路径"),
               anotherTemplateListed,
               onlyTheOtherEnded);
    comparedWithTheList(endShown);
    templateOfTheList(endShown);
    superuserKeeps(endShown);

    // The window's 删除: the template as its list showed it.
    Add<RouteCase> remove("reimbursement::deleteTemplate", "reimbursement", "经费报销路径设置");
    remove.arrange(storedTemplate)
        .act([](World &w, RouteCase &c) { return Outcome::of(rb::deleteTemplate(w.db, c.keeper.acting(), *c.edit.asRead)); })
        .checkDone([](World &w, RouteCase &c) {
            EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 经费报销路径设置 WHERE ID = ?"), {c.id}).toInt(), 0);
        })
        .probe(Probe::StateNotOffered, s("另一工作站加了环节"),
               [](World &w, RouteCase &c) { rb::saveRouteSteps(w.other, c.keeper.acting(), *c.listed, c.steps, {}); })
        .probe(Probe::StateNotOffered, s("已终止"),
               otherEndsTheTemplate)
        .sound(Probe::OtherRowImage, s("清单上另一路径"),
               anotherTemplateListed,
               [](World &w, RouteCase &c) {
                   // The template that the image named is gone and the case's own is still there,
                   // so the deletion goes by the image.
                   EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 经费报销路径设置 WHERE ID = ?"), {c.otherId}).toInt(), 0);
                   EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 经费报销路径设置 WHERE ID = ?"), {c.id}).toInt(), 1);
               });
    comparedWithTheList(remove);
    templateOfTheList(remove);
    // Cannot use superuserKeeps, which reads CzyDH from the template's row: after the deletion
    // there is no row left to read it from.
    remove.sound(Probe::Superuser, s("超级用户"), [](World &w, RouteCase &c) { c.keeper = w.superuser(); },
                 [](World &w, RouteCase &c) {
                     EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 经费报销路径设置 WHERE ID = ?"), {c.id}).toInt(), 0);
                 });

    Add<RouteCase> steps("reimbursement::saveRouteSteps", "reimbursement", "经费报销审批路径详细");
    steps.arrange(storedTemplate)
        .act([](World &w, RouteCase &c) {
            // The template is given by its handle, the steps to keep and those to remove as two
            // lists. A step in neither list that is nevertheless stored is one the window did not
            // know of.
            return Outcome::of(rb::saveRouteSteps(w.db, c.keeper.acting(), *c.listed, c.steps, c.removed));
        })
        .checkDone([](World &w, RouteCase &c) {
            EXPECT_EQ(storedText(w, "SELECT CzyDH FROM 经费报销审批路径详细 WHERE 路径编号 = ?", c.code), c.keeper.userId);
        })
        .probe(Probe::ChangedMeanwhile, s("环节被他人删除"), [](World &w, RouteCase &c) {
            // The step is stored and then loaded again, so that the list holds it as read; the
            // prepared one would count as new, and its deletion by another could not be noticed.
            rb::saveRouteSteps(w.db, c.keeper.acting(), *c.listed, c.steps, {});
            c.steps = rb::loadRouteSteps(w.db, c.code);
            w.other.exec(s("DELETE FROM 经费报销审批路径详细 WHERE 路径编号 = ?"), {c.code});
        })
        .probe(Probe::ChangedMeanwhile, s("环节被他人挪动"), [](World &w, RouteCase &c) {
            // The post stays the same and just the position 序 moves by one, which must be enough
            // to refuse the save, because the order of the steps is part of what the keeper saw.
            rb::saveRouteSteps(w.db, c.keeper.acting(), *c.listed, c.steps, {});
            c.steps = rb::loadRouteSteps(w.db, c.code);
            w.other.exec(s("UPDATE 经费报销审批路径详细 SET 序 = 序 + 1 WHERE 路径编号 = ?"), {c.code});
        })
        .probe(Probe::ChangedMeanwhile, s("删除他人已挪动的环节"), [](World &w, RouteCase &c) {
            // The step is loaded into the removals and the steps to keep are emptied, so this
            // tries the comparison on the removing side alone.
            rb::saveRouteSteps(w.db, c.keeper.acting(), *c.listed, c.steps, {});
            c.removed = rb::loadRouteSteps(w.db, c.code);
            c.steps.clear();
            w.other.exec(s("UPDATE 经费报销审批路径详细 SET 序 = 序 + 1 WHERE 路径编号 = ?"), {c.code});
        })
        .probe(Probe::ChangedMeanwhile, s("环节被他人添加"), [](World &w, RouteCase &c) {
            // This window read the template without steps and hands over one new step. There is no
            // stale image to compare, so saveRouteSteps has to notice by itself that the template
            // has gained a step meanwhile.
            rb::saveRouteSteps(w.other, c.keeper.acting(), *c.listed, c.steps, {});
        })
        .probe(Probe::DeletedMeanwhile, s("路径被删"), [](World &w, RouteCase &c) {
            w.other.exec(s("DELETE FROM 经费报销路径设置 WHERE ID = ?"), {c.id});
        })
        .sound(Probe::OtherRowImage, s("清单上另一路径"),
               anotherTemplateListed,
               [](World &w, RouteCase &c) {
                   // The case's own template must still have no step, and the one named by the
                   // handle has the 1 that was given. That one is found by ID through a join, as
                   // the case keeps no code for it.
                   EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 经费报销审批路径详细 WHERE 路径编号 = ?"), {c.code}).toInt(), 0);
                   EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 经费报销审批路径详细 d JOIN 经费报销路径设置 t "
                                           "ON t.路径编号 = d.路径编号 WHERE t.ID = ?"),
                                         {c.otherId})
                                 .toInt(),
                             1);
               })
        .probe(Probe::StateNotOffered, s("路径已终止"), otherEndsTheTemplate)
        .probe(Probe::CodeMissing, s("岗位不存在"), [](World &, RouteCase &c) { c.steps[0].postCode = s("NOSUCH"); })
        .probe(Probe::CodeMissing, s("环节岗位已终止"), [](World &w, RouteCase &c) { w.unseat(c.holder, Probe::PostEnded); })
        .probe(Probe::CodeMissing, s("环节岗位无人"), [](World &w, RouteCase &c) { w.unseat(c.holder, Probe::PostVacant); })
        .probe(Probe::CodeMissing, s("环节岗位的人已离职"), [](World &w, RouteCase &c) { w.unseat(c.holder, Probe::EmployeeLeft); })
        .sound(Probe::CodeWithBlanks, s("岗位代号带空格"),
               [](World &, RouteCase &c) { c.steps[0].postCode = s(" ") + c.steps[0].postCode + s(" "); },
               [](World &w, RouteCase &c) {
                   // The step in the case still has its blanks, so it is trimmed to compare: the
                   // post must be stored under its bare code.
                   EXPECT_EQ(storedText(w, "SELECT 岗位 FROM 经费报销审批路径详细 WHERE 路径编号 = ?", c.code),
                             c.steps[0].postCode.trimmed());
               })
        .sound(Probe::SameRowTwice, s("同一岗位两个环节"), [](World &, RouteCase &c) { c.steps.push_back(c.steps[0]); },
               [](World &w, RouteCase &c) {
                   // The same post may stand in a route more than once, so both steps are stored
                   // as rows of their own.
                   EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 经费报销审批路径详细 WHERE 路径编号 = ?"), {c.code}).toInt(), 2);
               })
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::LongText, s("takes codes only"));
    routeNotApplicable(steps);
    // A check of its own, because the writer's id is to be found in the rows of the steps, reached
    // by the template's code, and not in the template's row that superuserKeeps reads.
    steps.sound(Probe::Superuser, s("超级用户"), [](World &w, RouteCase &c) { c.keeper = w.superuser(); },
                [](World &w, RouteCase &c) {
                    EXPECT_EQ(storedText(w, "SELECT CzyDH FROM 经费报销审批路径详细 WHERE 路径编号 = ?", c.code),
                              core::kSuperuserId);
                });
    return true;
}();

}  // namespace
}  // namespace writes
