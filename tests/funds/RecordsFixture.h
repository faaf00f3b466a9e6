// Rows for the receipt and allocation tests: finance subjects, funds of the
// three kinds with their plans, and records written as another program
// (or another workstation) would.
#pragma once
#include "funds/FundRecordsData.h"
#include "plan/AnnualPlanData.h"
#include "platform/ui/forms/Form.h"
#include "platform/util/Dates.h"
#include "support/LogIn.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QDate>

namespace test {

inline QString u(const char *s) { return QString::fromUtf8(s); }
// The parsed value is dereferenced without a check, so the text must be a valid amount.
inline Money yuan(const char *text) { return *Money::parse(u(text)); }

// People, posts, privileges and finance subjects are written once for the suite, while funds,
// plans and records are emptied before each test, so a test adds the ones it needs. The add
// helpers write their rows with plain SQL, except addRecord, which goes through the data function.
class RecordsTest : public DbTest {
protected:
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        // The accountant books the receipts and allocations, in their windows.
        test::OrgBuilder org(db());
        // Department and employee come before the post that names them both, and the post before
        // the assignment and the grant that refer to it.
        org.department(u("002"), u("财务处"));
        org.employee(u("1003"), u("李娜"), u("x"));
        org.post(u("002002"), u("会计"), u("002"), u("1003"));
        org.assign(u("1003"), u("002002"), true);
        org.grant(u("GDK"), u("002002"));
        for (const funds::RecordFamily *f : {&funds::researchReceipts(), &funds::specialReceipts(), &funds::managedReceipts(),
                                      &funds::researchAllocations()})
            org.privilege(u("GDK"), f->control, true);
        // The first entry spells out std::pair because the element type of the list is deduced
        // from it. Code 501020101 begins with 5010201, and one name contains a space.
        for (auto [code, name] : {std::pair{"5010201", "办公费"}, {"5010203", "差旅费"}, {"5010301", "设备 购置费"},
                                  {"501020101", "办公耗材"}})
            db().exec(u("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES (?, ?)"), {u(code), u(name)});
    }

    void SetUp() override {
        clearTables({u("KT课题到款记录"), u("KT课题到款记录明细"), u("ZX专项到款记录"), u("ZX专项到款记录明细"),
                     u("DG代管经费到款记录"), u("DG代管经费到款记录明细"), u("KT课题划拨记录"), u("KT课题划拨记录明细"),
                     u("KT课题信息"), u("KT课题经费计划"), u("ZX专项信息"), u("ZX专项经费计划"), u("DG代管经费信息"),
                     u("DG代管经费计划"), u("预算计划"), u("预算详细")});
        test::startSessionAs(db(), u("1003"), u("x"));
        // Read from the clock for each test, and the same year the fund helpers use for their
        // default start of 1 January.
        year = QDate::currentDate().year();
    }

    void TearDown() override {
        core::endSession();
        for (Form *f : Form::loadedForms())
            f->Unload();
        // Objects waiting for deleteLater normally need an event loop; sending their events here,
        // to every receiver, destroys them before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A research project started this year with plan lines "subject=amount";
    // 5099999 is a plan subject unknown to the finance subjects.
    static void addProject(const char *code, const char *name, const QStringList &plan, QDate start = {},
                           QDate end = {}, const char *level = "省部级") {
        db().exec(u("INSERT INTO KT课题信息 (课题编号, 课题名称, 级别, 开始时间, 终止日期, 锁定) VALUES (?, ?, ?, ?, ?, 1)"),
                  {u(code), u(name), u(level), start.isValid() ? start : QDate(QDate::currentDate().year(), 1, 1),
                   db::orNull(end)});
        addPlan("KT课题经费计划", "课题编号", code, plan);
    }

    static void addSpecial(const char *code, const char *name, const QStringList &plan) {
        db().exec(u("INSERT INTO ZX专项信息 (专项编号, 专项名称, 开始日期) VALUES (?, ?, ?)"),
                  {u(code), u(name), QDate(QDate::currentDate().year(), 1, 1)});
        addPlan("ZX专项经费计划", "专项编号", code, plan);
    }

    static void addManaged(const char *code, const char *name, const QStringList &plan) {
        db().exec(u("INSERT INTO DG代管经费信息 (代管编号, 代管名称, 开始日期) VALUES (?, ?, ?)"),
                  {u(code), u(name), QDate(QDate::currentDate().year(), 1, 1)});
        addPlan("DG代管经费计划", "代管编号", code, plan);
    }

    // Table and key column are spliced in because SQL cannot bind names; the values are bound.
    // "5010201=300.00" splits at the first "=" into subject 5010201 and amount 300.00, and the
    // part after it must parse as money.
    static void addPlan(const char *table, const char *key, const char *code, const QStringList &plan) {
        for (const QString &line : plan)
            db().exec(u("INSERT INTO %1 (%2, 经费代号, 经费) VALUES (?, ?, ?)").arg(u(table), u(key)),
                      {u(code), line.section('=', 0, 0), QVariant::fromValue(*Money::parse(line.section('=', 1)))});
    }

    // The annual plan of a year with rows "category:item", started or not.
    static void addAnnualPlan(int y, bool started, const QStringList &rows) {
        // A started plan gets 2 January of its year as 审核完成日期; one not started gets NULL.
        db().exec(u("INSERT INTO 预算计划 (计划编号, 年度, 审核完成日期) VALUES (?, ?, ?)"),
                  {plan::annualPlanNumber(y), y, started ? QVariant(QDate(y, 1, 2)) : QVariant()});
        // "50102:5010201" gives category 50102 named "类别 50102" and item 5010201 named "科目
        // 5010201", each row with a total of 100000.
        for (const QString &r : rows)
            db().exec(u("INSERT INTO 预算详细 (计划编号, 经费类别, 经费类别名称, 经费编号, 经费名称, 年度预算总额) "
                        "VALUES (?, ?, ?, ?, ?, 100000)"),
                      {plan::annualPlanNumber(y), r.section(':', 0, 0), u("类别 ") + r.section(':', 0, 0),
                       r.section(':', 1), u("科目 ") + r.section(':', 1)});
    }

    // Calls `call` with the family type of `f` (funds::families).
    template <class Call>
    static auto withFamily(const funds::RecordFamily &f, Call call) {
        namespace fam = funds::families;
        // Families are told apart by address, so `f` must be the family object itself, not a copy.
        // Whatever matches none of the three receipt families is taken as research allocations,
        // and `call` must return the same type for all four.
        if (&f == &fam::ResearchReceipts::family())
            return call(fam::ResearchReceipts{});
        if (&f == &fam::SpecialReceipts::family())
            return call(fam::SpecialReceipts{});
        if (&f == &fam::ManagedReceipts::family())
            return call(fam::ManagedReceipts{});
        return call(fam::ResearchAllocations{});
    }

    // The accountant as the log-in makes him.
    static core::ActingUser accountant() { return test::logIn(db(), u("1003"), u("x")); }

    // A record saved through the data function, shares "subject=amount".
    static QString addRecord(const funds::RecordFamily &f, const char *fund, QDate date, const QStringList &shares,
                             const db::Db &on = db::Db::shared(), funds::BudgetSource source = {}) {
        funds::NewRecord r;
        r.fundCode = u(fund);
        r.date = date;
        // The record's amount is the sum of its shares: "5010201=100.00" and "5010203=50.00" make
        // 150.00.
        for (const QString &s : shares) {
            const Money m = *Money::parse(s.section('=', 1));
            r.shares.emplace_back(s.section('=', 0, 0), m);
            r.amount += m;
        }
        r.source = source;
        const db::WriteResult w = withFamily(
            f, [&](auto family) { return funds::insertRecord<decltype(family)>(on, accountant(), r); });
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value; a refused record therefore fails the test but lets it run on.
        EXPECT_TRUE(w.isDone()) << w.reason.toStdString();
        // The number is the second item of the returned list; a shorter list gives an empty
        // string.
        return w.value.toList().value(1).toString();
    }

    // Gives 0 when no record has the number.
    static qint64 idOf(const funds::RecordFamily &f, const QString &number) {
        return db().scalar(u("SELECT ID FROM %1 WHERE %2 = ?").arg(f.headerTable, f.numberColumn), {number}).toLongLong();
    }

    static int count(const QString &table) {
        return db().scalar(u("SELECT COUNT(*) FROM ") + table).toInt();
    }

    int year = 0;
};

}  // namespace test
