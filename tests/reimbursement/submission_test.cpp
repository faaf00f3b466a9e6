// Submitting a form: which school-funds template a form's largest line
// takes, the route frozen with its step numbers for each kind of fund, the
// receipts and quota refusals, routes with a step nobody holds, a form that
// is not the user's, and a second workstation submitting or voiding the same
// form.
#include "funds/WindowDriving.h"
#include "ledger/CountingRule.h"
#include "platform/util/Dates.h"
#include "reimbursement/AttachmentData.h"
#include "reimbursement/EntryData.h"
#include "reimbursement/FormSubmission.h"
#include "reimbursement/FormVoiding.h"
#include "RouteFixture.h"
#include "support/FailingWrite.h"

#include <functional>

using namespace reimbursement;
using namespace routefx;
using drive::column;
using drive::count;

namespace {

// The words for the four kinds of fund come from the ledger, so the forms made here carry the same
// spelling that the code under test compares.
const QString kSchoolFunds = ledger::kindWord(ledger::FundKind::School);
const QString kSpecialFunds = ledger::kindWord(ledger::FundKind::Special);
const QString kResearchFunds = ledger::kindWord(ledger::FundKind::Research);
const QString kQuotaFunds = ledger::kindWord(ledger::FundKind::Quota);

// Submits through the same call in each test. Template, quota and project rows are inserted by the
// tests themselves, since they decide the route.
class Submission : public RouteTest {
protected:
    // Reads the form anew through listed() and submits it as its maker. The parameter chooses the
    // connection that submits, which lets a test play a second workstation. A test that needs an
    // outdated handle must call submitForm itself.
    static db::WriteResult submit(qint64 formId, const db::Db &on = db()) {
        return submitForm(on, maker(), listed(formId));
    }
};

// A band includes its lower bound and excludes its upper one, and an upper bound of 0 means no
// limit. With the bands 0 to 5000 and 5000 to 0, the amount 4999.99 takes the first and 5000 only
// the second.
TEST_F(Submission, TheBandOfTheLargestLineChoosesOneLiveTemplate) {
    struct Band {
        const char *lower;
        const char *upper;
        bool ended;
    };
    struct Case {
        const char *what;
        std::vector<Band> templates;  // template i routes to post "P" of department D1, numbered i
        const char *largest;
        int chosen;  // index of the template taken; -1: none applies; -2: several apply
    };
    const Case cases[] = {
        {"below the upper bound", {{"0", "5000", false}, {"5000", "0", false}}, "4999.99", 0},
        {"the lower bound is reached", {{"0", "5000", false}, {"5000", "0", false}}, "5000", 1},
        {"both bounds set, below", {{"1000", "5000", false}}, "300", -1},
        {"both bounds set, inside", {{"1000", "5000", false}}, "1000", 0},
        {"both bounds set, above", {{"1000", "5000", false}}, "8000", -1},
        {"both bounds 0 take every amount", {{"0", "0", false}}, "123456", 0},
        {"two templates apply", {{"0", "0", false}, {"0", "5000", false}}, "100", -2},
        {"an ended template routes nothing", {{"0", "0", true}, {"0", "5000", false}}, "100", 1},
        {"only an ended template", {{"0", "0", true}}, "100", -1},
    };
    for (const Case &c : cases) {
        // Templates left from the previous case would also apply and turn a single match into
        // several.
        clearTables({s("经费报销路径设置"), s("经费报销审批路径详细")});
        std::vector<QString> codes;
        for (size_t i = 0; i < c.templates.size(); ++i) {
            const Band &b = c.templates[i];
            // Template i leads to post P(i + 2), so the post in the plan tells which template was
            // taken: index 0 gives P2, index 1 gives P3.
            codes.push_back(templ(s("01"), b.lower, b.upper, {{s("D1"), QStringLiteral("P%1").arg(i + 2)}},
                                  b.ended ? QDate(2026, 1, 1) : QDate()));
        }
        // Posts P2, P3 exist; P4 does not matter for the choice.
        const RoutePlan plan = planRoute(db(), kSchoolFunds, s("01"), yuan(c.largest));
        if (c.chosen >= 0) {
            ASSERT_TRUE(plan.result.isDone()) << c.what << ": " << plan.result.reason.toStdString();
            // Step 0 is the first review by D1/P1, which does not come from the template; the
            // template's own step follows as number 1.
            EXPECT_EQ(plan.steps, (std::vector<FrozenStep>{{0, s("D1"), s("P1")},
                                                            {1, s("D1"), QStringLiteral("P%1").arg(c.chosen + 2)}}))
                << c.what;
        } else {
            EXPECT_EQ(plan.result.kind, db::WriteResult::Kind::Refused) << c.what;
            // When several templates apply, none is picked silently: the refusal names the codes
            // of both. When none applies, the message says that the steps are not set up.
            if (c.chosen == -2) {
                EXPECT_TRUE(plan.result.reason.contains(codes[0]) && plan.result.reason.contains(codes[1]))
                    << plan.result.reason.toStdString();
            } else {
                EXPECT_TRUE(plan.result.reason.startsWith(s("办学经费的审批环节没有设置"))) << plan.result.reason.toStdString();
            }
        }
    }
}

TEST_F(Submission, TheLargestLineNotTheTotalChoosesTheBandAndStepsAreFrozenOneToN) {
    // Steps stored with gaps and out of insertion order are frozen 1, 2, 3
    // in their 序 order behind the first review.
    templ(s("01"), "0", "5000", {{s("D2"), s("P3")}, {s("D1"), s("P2")}, {s("D1"), s("P1")}}, QDate(), {9, 3, 7});
    // The trap for using the total: the lines add up to 7000, which would fall in this band, but
    // the largest line is 4000 and takes the template above.
    templ(s("01"), "5000", "0", {{s("D2"), s("P3")}});
    const qint64 f = makeForm(kSchoolFunds, s("01"), {"3000", "4000"});
    const db::WriteResult r = submit(f);
    ASSERT_TRUE(r.isDone()) << r.reason.toStdString();
    // The result carries the number of frozen steps: the first review and the three steps of the
    // template.
    EXPECT_EQ(r.value.toInt(), 4);
    // The stored numbers 9, 3 and 7 are sorted to 3, 7, 9, which puts D1/P2 first, then D1/P1,
    // then D2/P3.
    EXPECT_EQ(route(f), (QStringList{s("0:D1/P1"), s("1:D1/P2"), s("2:D1/P1"), s("3:D2/P3")}));
    // Only the first step waits for a decision after submitting; the later ones are frozen but not
    // yet pending.
    EXPECT_EQ(pending(f), QStringList{s("0:P1")});
    const auto head = db().rows(s("SELECT 报批日期, 提交审批日期, 审批日期 FROM 报销单表 WHERE 报销单ID = ?"), {f});
    EXPECT_FALSE(head[0].isNull(0));
    EXPECT_TRUE(head[0].isNull(1));  // only quota forms carry it
    EXPECT_TRUE(head[0].isNull(2));
}

TEST_F(Submission, EachKindOfFundHasItsOwnFirstReview) {
    // Special fund: its responsible department and post.
    db().exec(s("INSERT INTO ZX专项信息 (专项编号, 专项名称, 负责部门, 负责岗位) VALUES ('ZX-1', '专项', 'D2', 'P3')"));
    // Inserted with 5 before 2, so the route is right only if it is sorted: P1 becomes step 1 and
    // P2 step 2. The responsible D2/P3 stands before them as step 0.
    db().exec(s("INSERT INTO ZX专项经费报销审批路径 (专项编号, 序, 部门, 岗位) VALUES ('ZX-1', 5, 'D1', 'P2')"));
    db().exec(s("INSERT INTO ZX专项经费报销审批路径 (专项编号, 序, 部门, 岗位) VALUES ('ZX-1', 2, 'D1', 'P1')"));
    // Research project: the post of the member who reviews reimbursements.
    db().exec(s("INSERT INTO KT课题小组成员 (课题编号, 工号, 报销) VALUES ('KT-1', '1001', 0)"));
    // Of the two members only 1002 has 报销 set. His post P2 in D1 becomes step 0, although 1001 was
    // inserted first.
    db().exec(s("INSERT INTO KT课题小组成员 (课题编号, 工号, 报销) VALUES ('KT-1', '1002', 1)"));
    db().exec(s("INSERT INTO KT课题报销审批路径 (课题编号, 序, 部门, 岗位) VALUES ('KT-1', 1, 'D2', 'P3')"));
    db().exec(s("INSERT INTO KT课题小组成员 (课题编号, 工号, 报销) VALUES ('KT-2', '1001', 0)"));
    db().exec(s("INSERT INTO KT课题报销审批路径 (课题编号, 序, 部门, 岗位) VALUES ('KT-2', 1, 'D2', 'P3')"));
    // Quota plan: no first review; its ended step is left out.
    db().exec(s("INSERT INTO 额度计划 (编号, 名称, 开始日期, 拨付日期) VALUES ('ED-1', '额度', ?, ?)"),
              {QDate(2026, 1, 1), QDate(2026, 1, 2)});
    db().exec(s("INSERT INTO 额度计划详细 (编号, 工号, 额度) VALUES ('ED-1', '1001', 1000)"));
    db().exec(s("INSERT INTO 额度报销审批路径设置 (编号, 序, 部门, 岗位, 终止日期) VALUES ('ED-1', 1, 'D2', 'P3', ?)"),
              {QDate(2026, 2, 1)});
    // With step 1 ended, the stored steps 3 and 4 are renumbered 1 and 2. There is no step 0, so
    // the first pending step is number 1.
    db().exec(s("INSERT INTO 额度报销审批路径设置 (编号, 序, 部门, 岗位) VALUES ('ED-1', 4, 'D1', 'P2')"));
    db().exec(s("INSERT INTO 额度报销审批路径设置 (编号, 序, 部门, 岗位) VALUES ('ED-1', 3, 'D1', 'P1')"));
    // School funds whose category names no first-review department.
    category(s("02"), s("科研"));
    // Category 02 was made without a department for the first review, so the route starts at 1
    // with the template's step and is still accepted.
    templ(s("02"), "0", "0", {{s("D2"), s("P3")}});

    struct Case {
        const char *what;
        QString kind, fund;
        QStringList route;
        QString firstPending;
    };
    const Case cases[] = {
        {"special", kSpecialFunds, s("ZX-1"), {s("0:D2/P3"), s("1:D1/P1"), s("2:D1/P2")}, s("0:P3")},
        {"research", kResearchFunds, s("KT-1"), {s("0:D1/P2"), s("1:D2/P3")}, s("0:P2")},
        {"quota", kQuotaFunds, s("ED-1"), {s("1:D1/P1"), s("2:D1/P2")}, s("1:P1")},
        {"school, no first-review department", kSchoolFunds, s("02"), {s("1:D2/P3")}, s("1:P3")},
    };
    for (const Case &c : cases) {
        const qint64 f = makeForm(c.kind, c.fund, {"100"});
        const db::WriteResult r = submit(f);
        ASSERT_TRUE(r.isDone()) << c.what << ": " << r.reason.toStdString();
        EXPECT_EQ(route(f), c.route) << c.what;
        EXPECT_EQ(pending(f), QStringList{c.firstPending}) << c.what;
        EXPECT_EQ(!db().scalar(s("SELECT 提交审批日期 FROM 报销单表 WHERE 报销单ID = ?"), {f}).isNull(), c.kind == kQuotaFunds)
            << c.what;
    }
    // A project whose members include no reviewer cannot be routed.
    const qint64 f = makeForm(kResearchFunds, s("KT-2"), {"100"});
    const db::WriteResult r = submit(f);
    // A research project needs its reviewer. Unlike the quota plan or category 02, it may not
    // simply start at step 1, even though KT-2 has a stored path.
    EXPECT_EQ(r.reason, s("未找到初审环节，暂时无法提交"));
    EXPECT_FALSE(submitted(f));
}

TEST_F(Submission, RoutesThatNobodyCouldDecideAreRefusedNamingTheStep) {
    test::OrgBuilder org(db());
    org.employee(s("1005"), s("赵六"), s("x"), QDate(2025, 12, 31));
    org.post(s("P5"), s("出纳"), s("D1"), s("1005"));  // its holder has left
    org.post(s("P6"), s("旧岗"), s("D1"), s("1002"));  // ended in 2020, its 工号 still set
    // The post keeps its holder's number but has ended. The message must therefore speak of the
    // end date and not of a vacant post.
    db().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P6'"), {QDate(2020, 6, 30)});
    // Special funds by (first review, steps): department and post each.
    const struct {
        const char *fund;
        const char *reviewDept, *reviewPost;
        std::vector<std::pair<const char *, const char *>> steps;
    } funds[] = {
        {"ZX-1", "D2", "P3", {}},
        {"ZX-2", "D2", "P3", {{"D1", "P1"}, {"", "P2"}}},
        {"ZX-3", "D2", "P4", {{"D1", "P1"}}},
        {"ZX-4", "D1", "P1", {{"D1", "P2"}, {"D2", "P4"}}},
        {"ZX-5", "D1", "P1", {{"D1", "P3"}}},
        {"ZX-6", "D1", "P1", {{"D1", "P5"}}},
        {"ZX-7", "D1", "P1", {{"D1", "P2"}, {"D1", "P6"}}},
        {"ZX-8", "D1", "P6", {{"D1", "P2"}}},
    };
    // Each fund gets its first review and then its steps, numbered from 1 in the order of the
    // table above.
    for (const auto &f : funds) {
        db().exec(s("INSERT INTO ZX专项信息 (专项编号, 专项名称, 负责部门, 负责岗位) VALUES (?, '专项', ?, ?)"),
                  {s(f.fund), s(f.reviewDept), s(f.reviewPost)});
        int n = 0;
        for (const auto &[dept, post] : f.steps)
            db().exec(s("INSERT INTO ZX专项经费报销审批路径 (专项编号, 序, 部门, 岗位) VALUES (?, ?, ?, ?)"),
                      {s(f.fund), ++n, s(dept), s(post)});
    }
    // The first step that fails is the one named, by its number or as 初审环节 for step 0. A first
    // review alone is no route, as ZX-1 shows. In ZX-5 post P3 exists but belongs to D2, so the
    // message gives the codes instead of names.
    const struct {
        QString fund;
        QString message;
    } cases[] = {
        {s("ZX-1"), s("专项经费的审批环节没有设置，请设置审批环节")},
        {s("ZX-2"), s("第2个审批环节（岗位 P2）没有设置部门，无法提交！请设置审批环节")},
        {s("ZX-3"), s("初审环节（校办 副校长）现在没有在岗人员，报销单将无人审批，无法提交！请先为该岗位安排人员")},
        {s("ZX-4"), s("第2个审批环节（校办 副校长）现在没有在岗人员，报销单将无人审批，无法提交！请先为该岗位安排人员")},
        {s("ZX-5"), s("第1个审批环节（部门 D1 岗位 P3）的岗位已不存在或不在该部门，无法提交！请设置审批环节")},
        {s("ZX-6"), s("第1个审批环节（财务处 出纳）现在没有在岗人员，报销单将无人审批，无法提交！请先为该岗位安排人员")},
        {s("ZX-7"), s("第2个审批环节（财务处 旧岗）的岗位已于 2020-06-30 终止，报销单将无人审批，无法提交！请设置审批环节")},
        {s("ZX-8"), s("初审环节（财务处 旧岗）的岗位已于 2020-06-30 终止，报销单将无人审批，无法提交！请设置审批环节")},
    };
    for (const auto &c : cases) {
        const qint64 f = makeForm(kSpecialFunds, c.fund, {"100"});
        const db::WriteResult r = submit(f);
        EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused);
        EXPECT_EQ(r.reason, c.message);
        // A refusal leaves no trace: no step is frozen and the form stays unsubmitted.
        EXPECT_TRUE(route(f).isEmpty());
        EXPECT_FALSE(submitted(f));
    }
}

// For most funds the receipts of a line must add up to exactly its amount, while for quota funds
// they must only reach it. Receipts of 600 for a line of 500 are thus refused for school funds and
// pass for a quota.
TEST_F(Submission, ReceiptsMustMatchTheirLine) {
    templ(s("01"), "0", "0", {{s("D1"), s("P2")}});
    db().exec(s("INSERT INTO 额度计划 (编号, 名称, 开始日期, 拨付日期) VALUES ('ED-1', '额度', ?, ?)"),
              {QDate(2026, 1, 1), QDate(2026, 1, 2)});
    db().exec(s("INSERT INTO 额度计划详细 (编号, 工号, 额度) VALUES ('ED-1', '1001', 1000)"));
    db().exec(s("INSERT INTO 额度报销审批路径设置 (编号, 序, 部门, 岗位) VALUES ('ED-1', 1, 'D1', 'P2')"));
    struct Case {
        const char *what;
        QString kind, fund;
        std::vector<const char *> lines;
        // Runs parallel to lines: entry i holds the receipts of line i. An empty entry is a line
        // without receipts, which is accepted when the line's amount is 0.
        std::vector<std::vector<const char *>> receipts;
        QString refusal;  // empty: submitted
        int line;
    };
    const Case cases[] = {
        {"receipts above the line", kSchoolFunds, s("01"), {"500"}, {{"400", "200"}},
         s("<摘要1> 附件金额合计600 与报销金额500.00不符，无法提交！请修正"), 0},
        {"second line short", kSchoolFunds, s("01"), {"100", "250.5"}, {{"100"}, {"250.25"}},
         s("<摘要2> 附件金额合计250.25 与报销金额250.50不符，无法提交！请修正"), 1},
        {"a line of 0 without receipts", kSchoolFunds, s("01"), {"100", "0"}, {{"100"}, {}}, QString(), 0},
        {"quota receipts above the line pass", kQuotaFunds, s("ED-1"), {"500"}, {{"600"}}, QString(), 0},
        {"quota receipts below the line", kQuotaFunds, s("ED-1"), {"500"}, {{"499.99"}},
         s("<摘要1> 附件金额合计499.99 小于报销金额500.00，无法提交！请修正"), 0},
    };
    for (const Case &c : cases) {
        clearTables({s("报销单表")});  // keeps the quota of each case whole
        const qint64 f = makeForm(c.kind, c.fund, c.lines, c.receipts);
        const db::WriteResult r = submit(f);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(r.isDone()) << c.what << ": " << r.reason.toStdString();
            continue;
        }
        EXPECT_EQ(r.reason, c.refusal) << c.what;
        // The refusal carries the index of the failing line counted from 0, while the summaries
        // made by the fixture count from 1: <摘要2> belongs to index 1.
        EXPECT_EQ(r.value.toInt(), c.line) << c.what;
        EXPECT_FALSE(submitted(f)) << c.what;
    }
}

// The plan grants 1000. The unsubmitted 300 and the approved 200.5 leave 499.5, the figure that
// the cases below test from both sides.
TEST_F(Submission, AQuotaFormMayUseOnlyWhatIsLeftOfTheQuota) {
    db().exec(s("INSERT INTO 额度计划 (编号, 名称, 开始日期, 终止日期, 拨付日期) VALUES ('ED-1', '额度', ?, ?, ?)"),
              {QDate(2026, 1, 1), QDate(2026, 12, 31), QDate(2026, 1, 2)});
    db().exec(s("INSERT INTO 额度计划详细 (编号, 工号, 额度) VALUES ('ED-1', '1001', 1000)"));
    db().exec(s("INSERT INTO 额度报销审批路径设置 (编号, 序, 部门, 岗位) VALUES ('ED-1', 1, 'D1', 'P2')"));
    // Used: an unsubmitted form of 300 and an approved one of 200.5. Not
    // used: a voided, a rejected and a returned one.
    makeForm(kQuotaFunds, s("ED-1"), {"300"});
    // Approval does not give the amount back, so this form still takes its 200.5 from the quota.
    const qint64 approved = makeForm(kQuotaFunds, s("ED-1"), {"200.5"});
    db().exec(s("UPDATE 报销单表 SET 报批日期 = ?, 审批日期 = ?, 审批通过 = 1 WHERE 报销单ID = ?"),
              {QDate(2026, 3, 1), QDate(2026, 3, 2), approved});
    // One form of 400 for each way of releasing quota. An 审批日期 without 审批通过 counts as rejected. If
    // even one of the three were still counted, only 99.5 would be left.
    for (const char *column : {"作废日期", "审批日期", "出纳退回日期"}) {
        const qint64 f = makeForm(kQuotaFunds, s("ED-1"), {"400"});
        // The column name is put into the text because a placeholder can stand for a value only,
        // not for a name.
        db().exec(QStringLiteral("UPDATE 报销单表 SET 报批日期 = ?, %1 = ? WHERE 报销单ID = ?").arg(s(column)),
                  {QDate(2026, 3, 1), QDate(2026, 3, 2), f});
    }
    // Each refused form is voided again, so that it uses no quota itself.
    const auto refusal = [](const char *amount, const QDate &date = QDate(2026, 3, 5)) {
        const qint64 f = makeForm(kQuotaFunds, s("ED-1"), {amount}, {}, date);
        const db::WriteResult r = submit(f);
        EXPECT_FALSE(submitted(f)) << amount;
        // The form must be voided after its refusal, because even an unsubmitted form takes quota
        // and would change the figure in the next case.
        EXPECT_TRUE(voidForm(db(), maker(), listed(f)).isDone());
        return r.reason;
    };
    // One cent above the remainder is refused. The submitted form itself is not counted as used,
    // otherwise the message would name less than 499.5.
    EXPECT_EQ(refusal("499.51"), s("您填写的报销金额大于了编号为 ED-1 的额度计划的报销剩余额度（499.5） ，请核对"));
    EXPECT_EQ(refusal("0"), s("额度报销的报销金额必须大于0，无法提交！"));
    EXPECT_EQ(refusal("-20"), s("额度报销的报销金额必须大于0，无法提交！"));
    // The plan ends on 2026-12-31, so a form dated in January 2027 finds no running plan, however
    // small its amount.
    EXPECT_EQ(refusal("10", QDate(2027, 1, 5)),
              s("编号为 ED-1 的额度计划在报销日期所在月份未执行，或其中没有您的额度，无法提交！"));
    // Exactly the remainder is allowed; only a larger amount is refused.
    const qint64 exact = makeForm(kQuotaFunds, s("ED-1"), {"499.5"});
    EXPECT_TRUE(submit(exact).isDone());
}

TEST_F(Submission, ASecondWorkstationFindsTheFormSubmittedOrVoided) {
    templ(s("01"), "0", "0", {{s("D1"), s("P2")}});
    // A connection of its own to the same database, so each side sees what the other has written.
    const db::Db second = database()->openSecond(s("second"));
    // Submitted there first: here nothing is frozen a second time.
    const qint64 a = makeForm(kSchoolFunds, s("01"), {"100"});
    ASSERT_TRUE(submit(a, second).isDone());
    // submit() reads the form again before this second attempt, and the answer is still
    // ChangedMeanwhile: a form that is already submitted is turned away even with a fresh handle.
    EXPECT_EQ(submit(a).kind, db::WriteResult::Kind::ChangedMeanwhile);
    EXPECT_EQ(voidForm(db(), maker(), listed(a)).kind, db::WriteResult::Kind::ChangedMeanwhile);
    // The first review and one template step. Four rows, or two pending ones, would mean that the
    // route had been frozen twice.
    EXPECT_EQ(route(a).size(), 2);
    EXPECT_EQ(pending(a).size(), 1);
    EXPECT_TRUE(db().scalar(s("SELECT 作废日期 FROM 报销单表 WHERE 报销单ID = ?"), {a}).isNull());
    // Voided there first: it can be neither submitted nor voided here.
    const qint64 b = makeForm(kSchoolFunds, s("01"), {"100"});
    ASSERT_TRUE(voidForm(second, maker(), listed(b)).isDone());
    EXPECT_EQ(submit(b).kind, db::WriteResult::Kind::ChangedMeanwhile);
    EXPECT_EQ(voidForm(db(), maker(), listed(b)).kind, db::WriteResult::Kind::ChangedMeanwhile);
    EXPECT_TRUE(route(b).isEmpty());
    // Deleted there after this list read it: gone.
    const qint64 c = makeForm(kSchoolFunds, s("01"), {"100"});
    // The handle is taken before the deletion and passed to submitForm directly, because submit()
    // would try to read the form after it is gone.
    const db::ListHandle<FormRecord> read = listed(c);
    second.exec(s("DELETE FROM 报销单表 WHERE 报销单ID = ?"), {c});
    EXPECT_EQ(submitForm(db(), maker(), read).kind, db::WriteResult::Kind::Gone);
}

TEST_F(Submission, OnlyItsMakerSubmitsModifiesVoidsOrChangesTheReceiptsOfAForm) {
    templ(s("01"), "0", "0", {{s("D1"), s("P2")}});
    const qint64 f = makeForm(kSchoolFunds, s("01"), {"100"});
    const qint64 line = db().scalar(s("SELECT ID FROM 报销单明细 WHERE 报销单ID = ?"), {f}).toLongLong();
    // Loaded while the form is untouched: saving and deleting a receipt both need the line as it
    // was read, and deleting also needs the receipt's own image.
    const LineReceipts receipts = loadReceipts(db(), line);
    // The draft changes the date, the summary and the amount, so a modification that slipped
    // through would show in the checks after the loop.
    FormDraft draft;
    draft.date = QDate(2026, 3, 9);
    draft.lines = {{readFormLines(db(), f).at(0).image, s("改过"), s("101"), yuan("100")}};
    // Not the maker: 李四, of the maker's department.
    const core::ActingUser other = reimbursement_test::signedIn(db(), s("1002"), s("P2"), {kEntryRight.control});
    Receipt more;
    more.amount = s("5");
    // The placeholder takes the name of the act, so each refusal must say what was attempted.
    const QString notHis = s("报销单“BX2026-000001”不是您本人的报销单，不能%1!");
    struct Case {
        const char *act;
        // Held as a function so that the form is read and the act attempted only when its case
        // runs, after the cases before it.
        std::function<db::WriteResult()> run;
    };
    const Case cases[] = {
        {"提交审批", [&] { return submitForm(db(), other, listed(f)); }},
        {"修改", [&] { return modifyForm(db(), other, *readFormHeader(db(), f)->image, draft); }},
        {"作废", [&] { return voidForm(db(), other, listed(f)); }},
        {"修改附件", [&] { return saveReceipt(db(), other, *receipts.line, more); }},
        {"修改附件", [&] { return deleteReceipt(db(), other, *receipts.line, *receipts.receipts.at(0).image); }},
    };
    for (const Case &c : cases) {
        const db::WriteResult r = c.run();
        EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused) << c.act;
        EXPECT_EQ(r.reason, notHis.arg(s(c.act))) << c.act;
    }
    // Nothing of it was written.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 报销单表 WHERE 报批日期 IS NULL AND 作废日期 IS NULL"), 1);
    // Still the date the form was made with, not the 9th of March from the draft.
    EXPECT_EQ(dates::dateFromDb(db().scalar(s("SELECT 报销日期 FROM 报销单表"))), QDate(2026, 3, 5));
    EXPECT_EQ(column("SELECT 摘要 FROM 报销单明细"), QStringList{s("摘要1")});
    // The one receipt made with the form is still the only one, after an attempt to add another
    // and one to delete it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM 报销附件"), 1);
    EXPECT_TRUE(route(f).isEmpty());
    // Its maker may.
    EXPECT_TRUE(submit(f).isDone());
}

// Books a contract payment and a refund under the same form, so that each test can see which of
// the two a void takes back and which it leaves.
class Voiding : public RouteTest {
protected:
    // A contract payment of 60 booked under the form's number against a
    // plan row whose balance is 40, and a refund charge booked under it.
    static void bookUnder(qint64 formId) {
        const QString number = db().scalar(s("SELECT 报销单编号 FROM 报销单表 WHERE 报销单ID = ?"), {formId}).toString();
        // Of the planned 100 a payment of 60 has been made, which leaves the balance of 40.
        // Undoing the payment must bring the balance back to 100.
        const qint64 plan = db().insertReturningId(
            s("INSERT INTO 合同付款计划表 (合同编号, 付款金额, 余额) VALUES ('HT1', 100, 40)"));
        db().exec(s("INSERT INTO 合同付款记录 (凭证编号, 合同付款计划ID, 付款金额) VALUES (?, ?, 60)"), {number, plan});
        db().exec(s("INSERT INTO WYZJ (ZH_ID, 退款凭证编号, ZJ_Jzrq, ZJ_Tzrq, ZJ_Tkrq) VALUES (1, ?, ?, ?, ?)"),
                  {number, QDate(2026, 1, 1), QDate(2026, 1, 2), QDate(2026, 1, 3)});
    }
    // Puts the state of all three tables into one string, so that a case compares everything at
    // once. The balance is read without a condition, so the plan table must hold a single row.
    static QString bookings() {
        return QStringLiteral("records %1 balance %2 refund %3")
            .arg(db().scalar(s("SELECT COUNT(*) FROM 合同付款记录")).toInt())
            .arg(Money::fromVariant(db().scalar(s("SELECT 余额 FROM 合同付款计划表"))).toPlain())
            .arg(db().scalar(s("SELECT COUNT(*) FROM WYZJ WHERE 退款凭证编号 IS NOT NULL")).toInt());
    }
};

TEST_F(Voiding, UndoesTheBookingOfTheFormsOrigin) {
    const QString untouched = s("records 1 balance 40.00 refund 1");
    struct Case {
        const char *what;
        const char *source;
        const char *type;
        QString after;
    };
    // A form without a source undoes nothing, even if its type is 结账退款. With a source, a contract
    // payment is recognised by source or by type. The refund case needs its type: 结账 with the type
    // 分摊 leaves both bookings alone.
    const Case cases[] = {
        {"typed in the entry window", nullptr, "结账退款", untouched},
        {"contract payment", "合同付款", nullptr, s("records 0 balance 100.00 refund 1")},
        {"other origin, contract payment type", "导入", "合同付款", s("records 0 balance 100.00 refund 1")},
        {"settlement refund", "结账", "结账退款", s("records 1 balance 40.00 refund 0")},
        {"other origin, other type", "结账", "分摊", untouched},
    };
    for (const Case &c : cases) {
        // bookUnder adds a plan row and a refund row each time, and bookings() looks at whole
        // tables, so the rows of the previous case must go first.
        clearTables({s("合同付款记录"), s("合同付款计划表"), s("WYZJ")});
        const qint64 f = makeForm(kSchoolFunds, s("01"), {"60"});
        // A null pointer in the table of cases is stored as a database null, which is what marks a
        // form typed in by hand.
        db().exec(s("UPDATE 报销单表 SET 报销单来源 = ?, 报销单类型 = ? WHERE 报销单ID = ?"),
                  {c.source ? s(c.source) : QVariant(), c.type ? s(c.type) : QVariant(), f});
        bookUnder(f);
        ASSERT_TRUE(voidForm(db(), maker(), listed(f)).isDone()) << c.what;
        EXPECT_EQ(bookings(), c.after) << c.what;
        const auto head = db().rows(s("SELECT 作废日期, updatedate FROM 报销单表 WHERE 报销单ID = ?"), {f});
        EXPECT_FALSE(head[0].isNull(0)) << c.what;
        EXPECT_TRUE(head[0].isNull(1)) << c.what;  // nothing but the void date is written
    }
}

// Undoing the booking and setting the void date succeed or fail together. If the form's own update
// fails, the payment record, the balance and the refund number must all be as they were.
TEST_F(Voiding, AFailedVoidKeepsTheBookings) {
    for (const char *type : {"合同付款", "结账退款"}) {
        clearTables({s("合同付款记录"), s("合同付款计划表"), s("WYZJ")});
        const qint64 f = makeForm(kSchoolFunds, s("01"), {"60"});
        db().exec(s("UPDATE 报销单表 SET 报销单来源 = '导入', 报销单类型 = ? WHERE 报销单ID = ?"), {s(type), f});
        bookUnder(f);
        {
            // User and handle are obtained before the failure is set up, so that only the void
            // itself runs into it.
            const core::ActingUser user = maker();
            const db::ListHandle<FormRecord> read = listed(f);
            // Makes updates of 报销单表 fail for this one form. It lives only in this block, so it no
            // longer applies when the checks below and the next round run.
            test::FailingWrite fail(s("报销单表"), s("UPDATE"), QStringLiteral("OLD.报销单ID = %1").arg(f));
            // A database failure comes out as an exception, unlike the refusals above, which are
            // returned as a WriteResult.
            EXPECT_THROW(voidForm(db(), user, read), db::DbError) << type;
        }
        EXPECT_EQ(bookings(), s("records 1 balance 40.00 refund 1")) << type;
        EXPECT_TRUE(db().scalar(s("SELECT 作废日期 FROM 报销单表 WHERE 报销单ID = ?"), {f}).isNull());
    }
}

}  // namespace
