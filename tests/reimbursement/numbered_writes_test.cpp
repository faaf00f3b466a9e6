// The writes that take a number of their table, as other workstations meet
// them: while one holds the table's numbers, every other one creating rows
// of the table waits; what it waits for is the inserts, never a read or a
// check that could have run before. And master data's delete guards in this
// program, which links the areas but calls no registration at its start.
#include "PaymentFixture.h"
#include "masterdata/FundCategoryData.h"
#include "masterdata/SubjectData.h"
#include "plan/AnnualPlanData.h"
#include "reimbursement/EntryData.h"
#include "reimbursement/PaymentData.h"
#include "reimbursement/RouteTemplateData.h"
#include "reimbursement/VoucherData.h"
#include "reimbursement/SignIn.h"
#include "support/CashierBuilder.h"
#include "support/ChildProcesses.h"
#include "support/Keeper.h"
#include "support/LockedSpan.h"

#include <functional>

using namespace reimbursement;
using namespace paytest;

namespace {

FormDraft draft() {
    FormDraft d;
    d.fund = s("01");
    d.date = QDate(2026, 3, 10);
    d.cardBank = s("工商银行");
    d.cardNumber = s("6222000011112222");
    d.lines = {{std::nullopt, s("办公用品"), s("5010201"), Money::fromInt(120)},
               {std::nullopt, s("差旅"), s("5010203"), Money::fromInt(80)}};
    return d;
}

// The maker of the forms, 张三 of D1.
core::ActingUser maker(const db::Db &on) { return reimbursement_test::signedIn(on, s("1001"), s("PD1"), {kEntryRight.control}); }

const bool kSaveFormsTask = test::registerChildTask(s("bx-save-forms"), [](const db::Db &conn, const QStringList &args) {
    const core::ActingUser user = test::logIn(conn, s("1001"), reimbursement_test::kPassword, s("D1"), s("PD1"));
    for (int i = 0; i < args.value(0).toInt(); ++i)
        if (!createForm(conn, user, draft()).isDone())
            return 1;
    return 0;
});

class NumberedWrites : public PaymentTest {
protected:
    void SetUp() override {
        PaymentTest::SetUp();
        clearTables({s("经费类别设置"), s("经费报销路径设置"), s("预算详细"), s("预算计划")});
        db().exec(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称) VALUES ('01', '教学经费')"));
        // This year's started plan, whose category 01 the forms book on with
    // both its items.
        const QString annual = plan::annualPlanNumber(2026);
        db().exec(s("INSERT INTO 预算计划 (计划编号, 年度, 审核完成日期) VALUES (?, 2026, ?)"), {annual, QDate(2026, 1, 2)});
        for (const char *item : {"5010201", "5010203"})
            db().exec(s("INSERT INTO 预算详细 (计划编号, 经费类别, 经费类别名称, 经费编号, 经费名称, 用于报销) "
                        "VALUES (?, '01', '教学经费', ?, '办公费', 1)"),
                      {annual, s(item)});
    }

};

TEST_F(NumberedWrites, HoldTheirTablesNumbersOnlyForTheirWrites) {
    struct Case {
        const char *what, *table, *numberColumn;
        std::function<db::WriteResult()> write;
    };
    const Case cases[] = {
        {"form", "报销单表", "报销单编号", [user = maker(db())] { return createForm(db(), user, draft()); }},
        {"payment sheet", "报销支付确认单", "报销支付单编号",
         [cashier = test::cashierNamed(db(), s("李出纳"))] {
             return confirmPayment(db(), cashier, {PaymentMethod::Cash, QDate(2026, 3, 20), listedForms({addForm({}), addForm({})})})
                 .result;
         }},
        {"vouchers", "报销单表", "凭证编号",
         [cashier = test::cashierNamed(db(), s("李出纳"))] {
             return numberVouchers(db(), cashier, listedForms({addForm({}), addForm({})})).result;
         }},
        {"route template", "经费报销路径设置", "路径编号",
         [keeper = reimbursement_test::signedIn(db(), s("1001"), s("PD1"), {kRouteRight.control})] {
             return saveTemplate(db(), keeper, {s("路径"), s("01"), {Money(), Money::fromInt(1000)}, QDate(2026, 1, 1), {}, {}});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::LockedSpan span(s(c.table), s(c.numberColumn));
        ASSERT_TRUE(c.write().isDone());
        EXPECT_FALSE(span.statements().isEmpty());
        EXPECT_EQ(span.reads(), QStringList());
    }
}

// A new form's rows go in first: while a save holds the form numbers, it
// only reads the largest and writes the next into its form, stepping over a
// number another program holds. Saves at once still take every number
// once, one after another.
TEST_F(NumberedWrites, AFormTakesItsNumberAfterItsRowsAreWritten) {
    {
        const core::ActingUser user = maker(db());
        test::LockedSpan span(s("报销单表"), s("报销单编号"));
        const db::WriteResult made = createForm(db(), user, draft());
        ASSERT_TRUE(made.isDone()) << made.reason.toStdString();
        // On PostgreSQL the commit itself takes the lock, reads and writes:
        // the save only asks for it.
        const QStringList expected =
            test::usingPostgres()
                ? QStringList{s("SELECT set_config('lock_timeout', ?, true), set_config(?, ?, true)")}
                : QStringList{s("SELECT MAX(流水号) FROM 报销单表"),
                              s("UPDATE 报销单表 SET 报销单编号 = ?, 流水号 = ? WHERE 报销单ID = ? AND "
                                "NOT EXISTS (SELECT 1 FROM 报销单表 WHERE 报销单编号 = ?)")};
        EXPECT_EQ(span.statements().join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    }
    // Another program's form holds the next number without its running number.
    db().exec(s("INSERT INTO 报销单表 (报销单编号) VALUES ('BX2026-000002')"));
    const std::vector<QStringList> args(3, QStringList{s("8")});
    for (const test::ChildOutcome &o : test::runTogether(s("bx-save-forms"), database()->settings(), args))
        EXPECT_EQ(o.exitCode, 0) << o.output.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM 报销单表"), 26);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT 流水号) FROM 报销单表"), 25);
    EXPECT_EQ(count("SELECT MAX(流水号) FROM 报销单表"), 26);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 报销单表 WHERE 流水号 = 2"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 报销单表 WHERE 报销单编号 LIKE 'BX2026-0000%'"), 26);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 报销单明细"), 50);
}

// No start-up registration here: the areas this program links declare their
// tables by themselves, so forms keep what they use.
TEST_F(NumberedWrites, MasterDataKeepsASubjectAndACategoryThatAFormUses) {
    ASSERT_TRUE(createForm(db(), maker(db()), draft()).isDone());
    const core::ActingUser keeper = test::masterdataKeeper(db());
    const db::WriteResult subject =
        masterdata::deleteSubject(db(), keeper, *masterdata::subjectAsStored(db(), s("5010201")));
    EXPECT_EQ(subject.kind, db::WriteResult::Kind::Refused);
    EXPECT_TRUE(subject.reason.contains(s("报销单明细"))) << subject.reason.toStdString();
    const qint64 category = db().scalar(s("SELECT ID FROM 经费类别设置 WHERE 经费类别编号 = '01'")).toLongLong();
    EXPECT_EQ(masterdata::categories::remove(db(), keeper, *masterdata::categories::readStored(db(), category)->image).kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 财务科目 WHERE 科目代号 = '5010201'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 经费类别设置 WHERE 经费类别编号 = '01'"), 1);
}

}  // namespace
