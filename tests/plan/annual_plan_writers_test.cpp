// Several workstations writing the annual plan, its categories and its
// subjects at once: saves that meet a delete, deletes that meet a save, and
// processes that save together.
#include "masterdata/FundCategoryData.h"
#include "masterdata/SubjectData.h"
#include "plan/AnnualPlanData.h"
#include "support/ChildProcesses.h"
#include "support/Keeper.h"
#include "support/LogIn.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

// Only the current year's plan is drawn up.
const int kYear = QDate::currentDate().year();
const QString kPassword = QStringLiteral("pw");

// Who draws the plan up: an employee of the finance office at a post the
// menu grants the plan's window.
core::ActingUser planner(const db::Db &conn, const char *employee) {
    return test::logIn(conn, s(employee), kPassword, s("002"), s("P") + s(employee));
}

// Saves the rows as the window does: into the plan as read, or a new plan
// when there was none.
db::WriteResult save(const db::Db &conn, const core::ActingUser &user, const std::vector<plan::AnnualPlanRow> &rows) {
    if (const auto header = plan::loadAnnualPlan(conn, kYear))
        return plan::saveAnnualPlan(conn, user, *header->image, rows);
    return plan::createAnnualPlan(conn, user, kYear, rows);
}

class PlanWriters : public test::DbTest {
protected:
    static void SetUpTestSuite() {
        test::DbTest::SetUpTestSuite();
        for (const char *c : {"01", "02", "03", "09"})
            db().exec(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 开始日期) VALUES (?, ?, ?)"),
                      {s(c), s("类别") + s(c), QDate(2015, 1, 1)});
        for (const char *x : {"5010201", "5019999"})
            db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES (?, ?)"), {s(x), s("科目") + s(x)});
        test::OrgBuilder org(db());
        org.department(s("002"), s("财务处"));
        org.privilege(s("GPLAN"), s("年度预算计划编制"), true);
        for (const char *no : {"1002", "1003"}) {
            org.employee(s(no), s("员工") + s(no), test::quickPasswordHash(kPassword));
            org.post(s("P") + s(no), s("岗位") + s(no), s("002"), s(no));
            org.assign(s(no), s("P") + s(no), true);
            org.grant(s("GPLAN"), s("P") + s(no));
        }
    }

    void SetUp() override {
        clearTables({s("预算详细"), s("预算计划")});
        number = plan::annualPlanNumber(kYear);
    }

    static plan::AnnualPlanRow row(const char *category, const char *item, int yuan) {
        plan::AnnualPlanRow r;
        r.categoryCode = s(category);
        r.categoryName = s("类别") + s(category);
        r.itemCode = s(item);
        r.itemName = s("科目") + s(item);
        r.amount = Money::fromInt(yuan);
        return r;
    }

    // Plan rows whose plan, category or subject is not there.
    static int orphans() {
        return db().scalar(s("SELECT COUNT(*) FROM 预算详细 d WHERE "
                             "NOT EXISTS (SELECT 1 FROM 预算计划 p WHERE p.计划编号 = d.计划编号) OR "
                             "NOT EXISTS (SELECT 1 FROM 经费类别设置 c WHERE c.经费类别编号 = d.经费类别) OR "
                             "NOT EXISTS (SELECT 1 FROM 财务科目 x WHERE x.科目代号 = d.经费编号)")).toInt();
    }

    static qint64 categoryId(const char *code) {
        return db().scalar(s("SELECT ID FROM 经费类别设置 WHERE 经费类别编号 = ?"), {s(code)}).toLongLong();
    }

    QString number;
};

TEST_F(PlanWriters, APlanDeletedDuringASaveLeavesNoRowBehind) {
    ASSERT_TRUE(save(db(), planner(db(), "1002"), {row("01", "5010201", 100)}));
    const db::Db deleter = database()->openSecond(s("deleter"));
    const db::Db saver = database()->openSecond(s("saver"));
    test::waitBriefly(saver);
    const core::ActingUser other = planner(saver, "1003");
    {
        db::Transaction held(deleter);
        ASSERT_TRUE(plan::deleteAnnualPlan(deleter, planner(deleter, "1002"), *plan::loadAnnualPlan(deleter, kYear)->image,
                                           plan::loadAnnualPlanRows(deleter, number)));  // done, not yet committed
        EXPECT_THROW(save(saver, other, {row("02", "5010201", 200)}), db::DbError)
            << "the save would have waited for the delete";
        held.commit();
    }
    EXPECT_EQ(orphans(), 0);
    // Saved again once the delete is in: the plan is made anew with the row.
    ASSERT_TRUE(save(saver, other, {row("02", "5010201", 200)}));
    EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM 预算详细 WHERE 计划编号 = ?"), {number}).toInt(), 1);
    EXPECT_EQ(orphans(), 0);
    db::Db::close(s("deleter"));
    db::Db::close(s("saver"));
}

// A delete of a category or subject that a save is about to name: the save
// waits, and then finds it gone.
TEST_F(PlanWriters, ASaveAfterItsCategoryOrSubjectWasDeletedIsRefused) {
    struct Case {
        const char *category, *item;
        std::function<db::WriteResult(const db::Db &, const core::ActingUser &)> remove;
        const char *named;
    };
    const Case cases[] = {
        {"09", "5010201",
         [](const db::Db &d, const core::ActingUser &u) {
             return masterdata::categories::remove(d, u, *masterdata::categories::readStored(d, categoryId("09"))->image);
         },
         "经费类别“09 类别09”"},
        {"01", "5019999",
         [](const db::Db &d, const core::ActingUser &u) {
             return masterdata::deleteSubject(d, u, *masterdata::subjectAsStored(d, s("5019999")));
         },
         "经费科目“5019999 科目5019999”"},
    };
    const core::ActingUser keeper = test::masterdataKeeper(db());
    const db::Db deleter = database()->openSecond(s("deleter"));
    const db::Db saver = database()->openSecond(s("saver"));
    test::waitBriefly(saver);
    const core::ActingUser other = planner(saver, "1003");
    for (const Case &c : cases) {
        {
            db::Transaction held(deleter);
            ASSERT_TRUE(c.remove(deleter, keeper)) << c.named;
            EXPECT_THROW(save(saver, other, {row(c.category, c.item, 5)}), db::DbError) << c.named;
            held.commit();
        }
        const db::WriteResult r = save(saver, other, {row(c.category, c.item, 5)});
        EXPECT_EQ(r.kind, db::WriteResult::Kind::Gone) << c.named;
        EXPECT_EQ(r.reason, s(c.named));
        EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM 预算详细")).toInt(), 0) << c.named;
    }
    db::Db::close(s("deleter"));
    db::Db::close(s("saver"));
}

// A save that names a category or subject: their deletes wait for it, then
// see the new row and refuse.
TEST_F(PlanWriters, ADeleteDuringASaveThatNamesTheRowIsRefused) {
    db().exec(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 开始日期) VALUES ('08', '类别08', ?)"),
              {QDate(2015, 1, 1)});
    db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES ('5018888', '科目5018888')"));
    const db::Db saver = database()->openSecond(s("saver"));
    const db::Db deleter = database()->openSecond(s("deleter"));
    test::waitBriefly(deleter);
    const qint64 id = categoryId("08");
    const auto category = *masterdata::categories::readStored(db(), id)->image;
    const auto subject = *masterdata::subjectAsStored(db(), s("5018888"));
    const core::ActingUser keeper = test::masterdataKeeper(db());
    {
        const core::ActingUser user = planner(saver, "1002");
        db::Transaction held(saver);
        ASSERT_TRUE(save(saver, user, {row("08", "5018888", 5)}));
        EXPECT_THROW(masterdata::categories::remove(deleter, keeper, category), db::DbError);
        EXPECT_THROW(masterdata::deleteSubject(deleter, keeper, subject), db::DbError);
        held.commit();
    }
    EXPECT_EQ(masterdata::categories::remove(deleter, keeper, category).kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(masterdata::deleteSubject(deleter, keeper, subject).kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(orphans(), 0);
    db::Db::close(s("saver"));
    db::Db::close(s("deleter"));
}

// One workstation saving its row of the year's plan again and again.
const bool kSaveTask = test::registerChildTask(s("plan-save"), [](const db::Db &conn, const QStringList &args) {
    const QString category = args.value(0);
    const core::ActingUser user = planner(conn, "1002");
    for (int i = 1; i <= 10; ++i) {
        plan::AnnualPlanRow r;
        r.categoryCode = category;
        r.categoryName = s("类别") + category;
        r.itemCode = s("5010201");
        r.itemName = s("科目5010201");
        r.amount = Money::fromInt(i);
        if (const auto header = plan::loadAnnualPlan(conn, kYear))
            for (const plan::AnnualPlanRow &stored : plan::loadAnnualPlanRows(conn, header->number))
                if (stored.categoryCode == category)
                    r.image = stored.image;
        if (!save(conn, user, {r}))
            return 4;
    }
    return 0;
});

// A new row names a category and a subject that the plan's year offers: one
// that ended in an earlier year, or begins in a later one, is refused by
// name, whether the plan is made with the row or takes it later; one ending
// within the year is taken, and a saved row stays as it is after its
// category ended.
TEST_F(PlanWriters, ANewRowOfACategoryOrSubjectNotInForceInThePlansYearIsRefused) {
    const core::ActingUser user = planner(db(), "1002");
    const auto endCategory = [](const char *code, const QVariant &on) {
        db().exec(s("UPDATE 经费类别设置 SET 终止日期 = ? WHERE 经费类别编号 = ?"), {on, s(code)});
    };
    // Rows of their own: other tests delete categories and subjects.
    db().exec(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 开始日期, 终止日期) VALUES ('E7', '类别E7', ?, ?)"),
              {QDate(2015, 1, 1), QDate(kYear - 2, 12, 31)});
    db().exec(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 开始日期, 终止日期) VALUES ('E8', '类别E8', ?, ?)"),
              {QDate(2015, 1, 1), QDate(kYear, 6, 30)});
    db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称, 终止日期) VALUES ('5017777', '科目5017777', ?)"),
              {QDate(kYear - 1, 6, 30)});
    db().exec(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 开始日期) VALUES ('E6', '类别E6', ?)"),
              {QDate(kYear + 1, 1, 1)});
    db().exec(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称) VALUES ('E5', '类别E5')"));
    const QString y = QString::number(kYear);
    const struct {
        const char *category, *item;
        QString refusal;  // empty: saved
    } cases[] = {
        {"E7", "5010201", s("经费类别“E7 类别E7”已于 %1-12-31 终止，不能列入%2年度的预算计划。").arg(kYear - 2).arg(y)},
        {"01", "5017777", s("经费科目“5017777 科目5017777”已于 %1-06-30 终止，不能列入%2年度的预算计划。").arg(kYear - 1).arg(y)},
        // A category that begins after the year, or has no start, is offered
        // in no year's pickers before it.
        {"E6", "5010201", s("经费类别“E6 类别E6”自 %1-01-01 起才开始，不能列入%2年度的预算计划。").arg(kYear + 1).arg(y)},
        {"E5", "5010201", s("经费类别“E5 类别E5”没有开始日期，不能列入%1年度的预算计划。").arg(y)},
        {"E8", "5010201", {}},  // ends within the plan's year
        {"01", "5010201", {}},
        {"E7", "5017777", s("经费类别“E7 类别E7”已于 %1-12-31 终止，不能列入%2年度的预算计划。").arg(kYear - 2).arg(y)},
    };
    for (const auto &c : cases) {
        const db::WriteResult r = save(db(), user, {row(c.category, c.item, 100)});
        EXPECT_EQ(r.reason, c.refusal) << c.category << " " << c.item;
        EXPECT_EQ(r.isDone(), c.refusal.isEmpty()) << c.category << " " << c.item;
    }
    EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM 预算详细 WHERE 计划编号 = ?"), {number}).toInt(), 2);
    // The saved row of category 01 is saved again after 01 ended.
    endCategory("01", QDate(kYear - 1, 1, 1));
    std::vector<plan::AnnualPlanRow> rows = plan::loadAnnualPlanRows(db(), number);
    for (plan::AnnualPlanRow &r : rows)
        r.amount = Money::fromInt(300);
    EXPECT_TRUE(save(db(), user, rows).isDone());
    endCategory("01", QVariant());
    clearTables({s("预算详细"), s("预算计划")});
    db().exec(s("DELETE FROM 经费类别设置 WHERE 经费类别编号 IN ('E5', 'E6', 'E7', 'E8')"));
    db().exec(s("DELETE FROM 财务科目 WHERE 科目代号 = '5017777'"));
}

// The rows a window read stay as the database handed them over: a save
// makes the values of the rows it compares, each whole, and of no other;
// a column no window shows, changed meanwhile, still refuses the row.
TEST_F(PlanWriters, ReadRowsAreMadeWholeOnlyWhereASaveComparesThem) {
    const core::ActingUser user = planner(db(), "1002");
    ASSERT_TRUE(save(db(), user, {row("01", "5010201", 100), row("02", "5010201", 200), row("03", "5010201", 300)}));
    const qint64 beforeRead = db::keptImageValuesMade();
    std::vector<plan::AnnualPlanRow> rows = plan::loadAnnualPlanRows(db(), number);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(db::keptImageValuesMade(), beforeRead) << "reading makes no compared value";

    const qint64 width = plan::AnnualPlanItem::shape().columns.size();
    rows[1].amount = Money::fromInt(250);
    const qint64 beforeSave = db::keptImageValuesMade();
    ASSERT_TRUE(save(db(), user, {rows[1]}));
    const qint64 made = db::keptImageValuesMade() - beforeSave;
    EXPECT_GE(made, width) << "the saved row compared whole";
    EXPECT_LT(made, 2 * width) << "and no other row made";

    db().exec(s("UPDATE 预算详细 SET 十二月 = 1 WHERE ID = ?"), {rows[2].id});
    rows[2].amount = Money::fromInt(350);
    EXPECT_EQ(save(db(), user, {rows[2]}).kind, db::WriteResult::Kind::ChangedMeanwhile);
    EXPECT_EQ(db().scalar(s("SELECT 年度预算总额 FROM 预算详细 WHERE ID = ?"), {rows[2].id}).toDouble(), 300.0);
}

TEST_F(PlanWriters, SeveralProcessesSavingThePlanAtOnceAllGetThrough) {
    const auto outcomes = test::runTogether(s("plan-save"), database()->settings(),
                                            {{s("01")}, {s("02")}, {s("03")}});
    for (const test::ChildOutcome &o : outcomes)
        EXPECT_EQ(o.exitCode, 0) << o.output.toStdString();
    EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM 预算计划")).toInt(), 1);
    const auto header = plan::loadAnnualPlan(db(), kYear);
    ASSERT_TRUE(header.has_value());
    const auto rows = plan::loadAnnualPlanRows(db(), header->number);
    ASSERT_EQ(rows.size(), 3u);
    for (const plan::AnnualPlanRow &r : rows)
        EXPECT_EQ(r.amount, Money::fromInt(10)) << r.categoryCode.toStdString();
}

}  // namespace
