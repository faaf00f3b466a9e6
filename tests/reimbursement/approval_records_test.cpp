// Deciding the steps of a submitted form: agreeing along routes of one and of
// several steps, rejecting, a decision that comes second, a post that has
// ended, and the first review's own balance check.
#include "reimbursement/ApprovalData.h"
#include "reimbursement/ApprovalRecords.h"
#include "reimbursement/SignIn.h"
#include "platform/db/SentStatements.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"

#include <functional>
#include <optional>

using namespace reimbursement;

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

class ApprovalRecords : public test::DbTest {
protected:
    void SetUp() override {
        clearTables({s("报销单表"), s("报销审批路径"), s("报销单审批"), s("合同付款记录"), s("合同付款计划表"),
                     s("岗位信息new")});
        // The deciding user holds the post of every step.
        test::OrgBuilder org(db());
        clearTables({s("员工档案")});
        org.employee(s("2001"), s("张三"), s("x"));
        for (int step = 0; step < 10; ++step)
            org.post(QStringLiteral("P%1").arg(step), QStringLiteral("岗位%1").arg(step), s("D1"), s("2001"));
        // He logs in at a post of his that no step names.
        org.post(s("PA"), s("审批岗"), s("D1"), s("2001"));
        user_ = reimbursement_test::signedIn(db(), s("2001"), s("PA"), {kApprovalRight.control});
    }

    static const core::ActingUser &user() { return *user_; }

    // A form submitted along a route of the given step numbers, its first
    // step open.
    static qint64 submitted(const std::vector<int> &route, const QString &source = QString()) {
        static int serial = 0;
        ++serial;
        const qint64 form = db().insertReturningId(
            s("INSERT INTO 报销单表 (报销单编号, 流水号, 报批日期, 报销单来源) VALUES (?, ?, ?, ?)"),
            {QStringLiteral("BX2026-%1").arg(serial, 6, 10, QLatin1Char('0')), serial, QDate(2026, 3, 1),
             db::orNull(source)},
            s("报销单ID"));
        for (int step : route)
            db().exec(s("INSERT INTO 报销审批路径 (报销单ID, 部门代号, 岗位代号, 审批环节序号) VALUES (?, 'D1', ?, ?)"),
                      {form, QStringLiteral("P%1").arg(step), step});
        db().exec(s("INSERT INTO 报销单审批 (报销单ID, 部门代号, 岗位代号, 审批环节序号, CzyDH) VALUES (?, 'D1', ?, ?, 'u')"),
                  {form, QStringLiteral("P%1").arg(route.front()), route.front()});
        return form;
    }

    static qint64 pendingRow(qint64 form) {
        const QVariant id = db().scalar(s("SELECT ID FROM 报销单审批 WHERE 报销单ID = ? AND 审批日期 IS NULL"), {form});
        return id.isNull() ? 0 : id.toLongLong();
    }

    // "step:同意" of every decided row and "step:pending" of the open one.
    static QStringList history(qint64 form) {
        QStringList out;
        for (const QSqlRecord &r : db().rows(s("SELECT 审批环节序号, 同意, 审批日期, 岗位代号, 审批人 FROM 报销单审批 "
                                              "WHERE 报销单ID = ? ORDER BY ID"),
                                            {form})) {
            const QString step = r.value(0).toString();
            out << (r.isNull(2) ? step + s(":pending") : step + QLatin1Char(':') + r.value(1).toString());
            EXPECT_EQ(r.value(3).toString(), QStringLiteral("P") + step);
        }
        return out;
    }

    // 审批通过 and whether 审批日期 is set.
    static QString formEnd(qint64 form) {
        const auto r = db().rows(s("SELECT 审批通过, 审批日期 FROM 报销单表 WHERE 报销单ID = ?"), {form});
        return r[0].isNull(1) ? s("open") : r[0].value(0).toString() == s("1") ? s("approved") : s("rejected");
    }

    // The pending row as the user's in-tray lists it.
    static db::Image<StepRecord> listed(qint64 row) {
        for (const InTrayItem &i : loadInTray(db(), s("2001")))
            if (i.stepId == row)
                return *i.image;
        throw db::DbError(-1, s("the step is not in the in-tray"));
    }

    static StepDecision decision(qint64 row, const QString &opinion = QString()) { return {listed(row), opinion}; }
    static StepDecision decision(const db::Image<StepRecord> &step, const QString &opinion = QString()) {
        return {step, opinion};
    }

    static inline std::optional<core::ActingUser> user_;
};

// The forms here have no fund: the first review (step 0), which weighs the
// fund's balances, is tested with real balances beside those checks.
TEST_F(ApprovalRecords, AgreeingWalksTheRouteByNumberAndApprovesAtTheLastStep) {
    struct Case {
        const char *what;
        std::vector<int> route;
        QStringList opened;  // the steps reached, in order
    };
    const Case cases[] = {
        {"one step", {1}, {s("1")}},
        {"gaps in the numbering", {1, 3, 7}, {s("1"), s("3"), s("7")}},
        {"a repeated number is passed over", {1, 3, 3, 5}, {s("1"), s("3"), s("5")}},
    };
    for (const Case &c : cases) {
        const qint64 form = submitted(c.route);
        QStringList expected;
        for (qsizetype i = 0; i < c.opened.size(); ++i) {
            EXPECT_EQ(formEnd(form), s("open")) << c.what;
            ASSERT_TRUE(approveStep(db(), user(), decision(pendingRow(form))).isDone()) << c.what;
            expected << c.opened[i] + s(":1");
            if (i + 1 < c.opened.size()) {
                EXPECT_EQ(history(form), expected + QStringList{c.opened[i + 1] + s(":pending")}) << c.what;
            }
        }
        EXPECT_EQ(history(form), expected) << c.what;
        EXPECT_EQ(formEnd(form), s("approved")) << c.what;
    }
    // A blank opinion is stored as agreement.
    EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM 报销单审批 WHERE 审批意见 = '同意' AND 审批人 = '张三'")).toInt(), 7);
}

TEST_F(ApprovalRecords, RejectingEndsTheRouteAtOnce) {
    const qint64 form = submitted({1, 3, 7});
    ASSERT_TRUE(approveStep(db(), user(), decision(pendingRow(form))).isDone());
    const qint64 row = pendingRow(form);
    const db::WriteResult blank = rejectStep(db(), user(), decision(row, s("   ")));
    EXPECT_EQ(blank.kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(blank.reason, kOpinionRequiredMessage);
    EXPECT_EQ(history(form), (QStringList{s("1:1"), s("3:pending")}));

    ASSERT_TRUE(rejectStep(db(), user(), decision(row, s("  金额不符 "))).isDone());
    EXPECT_EQ(history(form), (QStringList{s("1:1"), s("3:0")}));
    EXPECT_EQ(db().scalar(s("SELECT 审批意见 FROM 报销单审批 WHERE ID = ?"), {row}).toString(), s("金额不符"));
    EXPECT_EQ(formEnd(form), s("rejected"));
}

TEST_F(ApprovalRecords, ASecondDecisionOnTheSameStepIsRefused) {
    const qint64 form = submitted({1, 3});
    const qint64 row = pendingRow(form);
    const db::Image<StepRecord> step = listed(row);  // a second window's in-tray, read before the decision
    ASSERT_TRUE(approveStep(db(), user(), decision(row)).isDone());
    EXPECT_EQ(approveStep(db(), user(), decision(step)).kind, db::WriteResult::Kind::ChangedMeanwhile);
    EXPECT_EQ(rejectStep(db(), user(), decision(step, s("不同意"))).kind, db::WriteResult::Kind::ChangedMeanwhile);
    EXPECT_EQ(history(form), (QStringList{s("1:1"), s("3:pending")}));
    EXPECT_EQ(formEnd(form), s("open"));
    const db::Image<StepRecord> next = listed(pendingRow(form));
    db().exec(s("DELETE FROM 报销单审批 WHERE ID = ?"), {next.key()});
    EXPECT_EQ(approveStep(db(), user(), decision(next)).kind, db::WriteResult::Kind::Gone);
}

// A decision reads its step as the hold compares it and answers whether it
// is still pending and at the user's post from that row: the step is read
// twice (found, then compared and locked), not a third time.
TEST_F(ApprovalRecords, ADecisionReadsItsStepTwice) {
    struct Case {
        const char *what;
        std::function<db::WriteResult(const db::Image<StepRecord> &)> decide;
    };
    const Case cases[] = {
        {"agreeing", [](const db::Image<StepRecord> &step) { return approveStep(db(), user(), decision(step)); }},
        {"rejecting", [](const db::Image<StepRecord> &step) { return rejectStep(db(), user(), decision(step, s("不同意"))); }},
        {"an opinion", [](const db::Image<StepRecord> &step) { return saveOpinion(db(), user(), step, s("再议")); }},
    };
    for (const Case &c : cases) {
        const db::Image<StepRecord> step = listed(pendingRow(submitted({1, 3})));
        db::WriteResult result;
        int reads = 0;
        const auto sent = db::statementsSentBy([&] { result = c.decide(step); });
        for (const auto &[sql, values] : sent)
            reads += sql.startsWith(s("SELECT")) && sql.contains(s("FROM 报销单审批 WHERE ID = ?")) ? 1 : 0;
        ASSERT_TRUE(result.isDone()) << c.what << ": " << result.reason.toStdString();
        EXPECT_EQ(reads, 2) << c.what;
    }
}

// A post is held only while in force: one that has ended (long ago or
// today) lists no step and decides none, whatever its 工号 still says; one
// that ends tomorrow still decides.
TEST_F(ApprovalRecords, APostThatHasEndedListsNoStepAndDecidesNone) {
    const QDate today = QDate::currentDate();
    struct Case {
        const char *what;
        QDate ended;
        bool held;
    };
    for (const Case &c : {Case{"ended in 2020", QDate(2020, 6, 30), false}, Case{"ends today", today, false},
                          Case{"ends tomorrow", today.addDays(1), true}}) {
        db().exec(s("UPDATE 岗位信息new SET 终止日期 = NULL WHERE 岗位代号 = 'P0'"));
        const qint64 form = submitted({0, 3});
        const qint64 row = pendingRow(form);
        const db::Image<StepRecord> step = listed(row);  // the in-tray read before the post ended
        db().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P0'"), {c.ended});
        const auto inTray = loadInTray(db(), s("2001"));
        EXPECT_EQ(inTray.size(), c.held ? 1u : 0u) << c.what;
        const db::WriteResult saved = saveOpinion(db(), user(), step, s("再议"));
        // The decision compares the step as read again after the saved opinion.
        const db::WriteResult rejected = rejectStep(db(), user(), decision(*readStep(db(), row), s("不同意")));
        if (c.held) {
            EXPECT_TRUE(saved.isDone()) << c.what;
            EXPECT_TRUE(rejected.isDone()) << c.what;
            EXPECT_EQ(formEnd(form), s("rejected")) << c.what;
        } else {
            for (const db::WriteResult &r : {saved, rejected, approveStep(db(), user(), decision(step))}) {
                EXPECT_TRUE(isStepNotHeld(r)) << c.what << ": " << r.reason.toStdString();
                // The refusal says which: the post has ended.
                EXPECT_TRUE(r.reason.contains(s("终止"))) << c.what << ": " << r.reason.toStdString();
            }
            EXPECT_EQ(history(form), QStringList{s("0:pending")}) << c.what;
            EXPECT_TRUE(db().scalar(s("SELECT 审批意见 FROM 报销单审批 WHERE ID = ?"), {row}).isNull()) << c.what;
            EXPECT_EQ(formEnd(form), s("open")) << c.what;
        }
        db().exec(s("DELETE FROM 报销单审批"));
    }
}

// A step may wait at a post of his in another department than the one he
// logged in at: once that department has ended, the step is in no in-tray
// and neither an opinion nor a decision is taken there; the refusal names
// the department's end.
TEST_F(ApprovalRecords, AStepInADepartmentThatHasEndedIsDecidedByNobody) {
    db().exec(s("DELETE FROM 职能部门new WHERE 职能部门编号 = 'D2'"));
    test::OrgBuilder org(db());
    org.department(s("D2"), s("教务处"));
    org.post(s("PB"), s("教务员"), s("D2"), s("2001"));
    const qint64 form = submitted({0});
    db().exec(s("UPDATE 报销单审批 SET 部门代号 = 'D2', 岗位代号 = 'PB' WHERE 报销单ID = ?"), {form});
    const qint64 row = pendingRow(form);
    const db::Image<StepRecord> step = listed(row);  // the in-tray read before the department ended
    db().exec(s("UPDATE 职能部门new SET 终止日期 = ? WHERE 职能部门编号 = 'D2'"), {QDate(2025, 12, 31)});
    EXPECT_TRUE(loadInTray(db(), s("2001")).empty());
    for (const db::WriteResult &r : {saveOpinion(db(), user(), step, s("再议")),
                                     rejectStep(db(), user(), decision(step, s("不同意"))),
                                     approveStep(db(), user(), decision(step))}) {
        EXPECT_TRUE(isStepNotHeld(r)) << r.reason.toStdString();
        EXPECT_TRUE(r.reason.contains(s("部门“教务处”已于 2025-12-31 终止"))) << r.reason.toStdString();
    }
    EXPECT_TRUE(db().scalar(s("SELECT 审批意见 FROM 报销单审批 WHERE ID = ?"), {row}).isNull());
    EXPECT_TRUE(db().scalar(s("SELECT 审批日期 FROM 报销单审批 WHERE ID = ?"), {row}).isNull());
    EXPECT_EQ(formEnd(form), s("open"));
}

// The first review weighs the stored form, whoever calls: a form without a
// fund it could be weighed against (a script's, a modified client's) is
// refused and nothing is written; later steps do not weigh again.
TEST_F(ApprovalRecords, TheFirstReviewWritesNothingWhenTheFormFailsItsCheck) {
    const qint64 form = submitted({0, 3});
    const db::WriteResult r = approveStep(db(), user(), decision(pendingRow(form), s("可以")));
    EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(r.reason, kBalanceShortMessage);
    EXPECT_EQ(history(form), QStringList{s("0:pending")});
    EXPECT_TRUE(db().scalar(s("SELECT 审批意见 FROM 报销单审批 WHERE 报销单ID = ?"), {form}).isNull());
    EXPECT_EQ(formEnd(form), s("open"));
}

TEST_F(ApprovalRecords, RejectingAContractPaymentFormGivesThePaymentsBack) {
    const qint64 form = submitted({0}, s("合同付款"));
    const qint64 plan = db().insertReturningId(s("INSERT INTO 合同付款计划表 (合同编号, 付款金额, 余额) VALUES ('HT1', 100, 40)"));
    db().exec(s("INSERT INTO 合同付款记录 (凭证编号, 合同付款计划ID, 付款金额) "
                "SELECT 报销单编号, ?, 60 FROM 报销单表 WHERE 报销单ID = ?"),
              {plan, form});
    ASSERT_TRUE(rejectStep(db(), user(), decision(pendingRow(form), s("合同未到期"))).isDone());
    EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM 合同付款记录")).toInt(), 0);
    EXPECT_EQ(db().scalar(s("SELECT 余额 FROM 合同付款计划表")).toDouble(), 100.0);
    EXPECT_EQ(formEnd(form), s("rejected"));
}

}  // namespace
