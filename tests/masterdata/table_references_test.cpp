// The subject and category delete guards against every table that the
// areas register as referring to them: one row in any of them refuses the
// delete, and the registry holds exactly the tables listed here, so a table
// registered without a case (or a case whose table was dropped) fails.
#include "masterdata/FundCategoriesWindow.h"
#include "masterdata/SubjectData.h"
#include "masterdata/TableReferences.h"
#include "support/Keeper.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

namespace {

using masterdata::Referred;

QString u(const char *s) { return QString::fromUtf8(s); }

// One row of kCases serves both tests: the registry test compares target, table and column, and
// the guard test runs the insert.
struct Case {
    Referred target;
    const char *table, *column;
    // Needs exactly one ?, since the guard test binds a single value, codeOf(target).
    const char *insert;  // one row naming the code bound to ?
};

// The subject is '401', the category '01'.
const Case kCases[] = {
    {Referred::Subject, "财务科目", "上级科目代号", "INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号) VALUES ('40101', '科研收入', ?)"},
    {Referred::Subject, "票据科目转换", "会计科目代号", "INSERT INTO 票据科目转换 (发票科目代号, 会计科目代号) VALUES ('01', ?)"},
    {Referred::Subject, "预算详细", "经费编号", "INSERT INTO 预算详细 (计划编号, 经费编号) VALUES ('JH-2024', ?)"},
    {Referred::Subject, "预算详细", "科目代码", "INSERT INTO 预算详细 (计划编号, 科目代码) VALUES ('BM-1', ?)"},
    {Referred::Subject, "预算体系明细表", "明细科目代号", "INSERT INTO 预算体系明细表 (体系ID, 明细科目代号) VALUES (1, ?)"},
    {Referred::Subject, "预算体系索引", "利润计算对应科目", "INSERT INTO 预算体系索引 (体系编号, 利润计算对应科目) VALUES ('T1', ?)"},
    {Referred::Subject, "预算调整详细", "科目代码", "INSERT INTO 预算调整详细 (预算调整ID, 科目代码) VALUES (1, ?)"},
    {Referred::Subject, "收入凭证明细", "科目代号", "INSERT INTO 收入凭证明细 (凭证ID, 科目代号) VALUES (1, ?)"},
    {Referred::Subject, "人事费用", "预算科目", "INSERT INTO 人事费用 (预算科目) VALUES (?)"},
    {Referred::Subject, "KC领用单", "科目代号", "INSERT INTO KC领用单 (科目代号) VALUES (?)"},
    {Referred::Subject, "KT课题经费计划", "经费代号", "INSERT INTO KT课题经费计划 (课题编号, 经费代号) VALUES ('KT1', ?)"},
    {Referred::Subject, "ZX专项经费计划", "经费代号", "INSERT INTO ZX专项经费计划 (专项编号, 经费代号) VALUES ('ZX1', ?)"},
    {Referred::Subject, "DG代管经费计划", "经费代号", "INSERT INTO DG代管经费计划 (代管编号, 经费代号) VALUES ('DG1', ?)"},
    {Referred::Subject, "额度计划", "经费科目", "INSERT INTO 额度计划 (编号, 经费科目) VALUES ('ED-1', ?)"},
    {Referred::Subject, "KT课题划拨记录", "经费编号", "INSERT INTO KT课题划拨记录 (划拨记录编号, 课题编号, 经费编号) VALUES ('DK-1', 'KT1', ?)"},
    {Referred::Subject, "KT课题划拨记录明细", "经费代号", "INSERT INTO KT课题划拨记录明细 (划拨记录编号, 经费代号) VALUES ('DK-1', ?)"},
    {Referred::Subject, "KT课题到款记录明细", "经费代号", "INSERT INTO KT课题到款记录明细 (到款记录编号, 经费代号) VALUES ('DK-1', ?)"},
    {Referred::Subject, "ZX专项到款记录明细", "经费代号", "INSERT INTO ZX专项到款记录明细 (到款记录编号, 经费代号) VALUES ('DK-1', ?)"},
    {Referred::Subject, "DG代管经费到款记录明细", "经费代号", "INSERT INTO DG代管经费到款记录明细 (到款记录编号, 经费代号) VALUES ('DK-1', ?)"},
    {Referred::Subject, "报销单明细", "科目代号", "INSERT INTO 报销单明细 (报销单ID, 科目代号) VALUES (1, ?)"},
    {Referred::Subject, "合同付款记录", "科目代号", "INSERT INTO 合同付款记录 (凭证编号, 科目代号) VALUES ('BX2024-000001', ?)"},
    {Referred::Subject, "合同收付款记录", "科目代号", "INSERT INTO 合同收付款记录 (计划ID, 科目代号) VALUES (1, ?)"},
    {Referred::Subject, "合同收款记录", "科目代号", "INSERT INTO 合同收款记录 (合同收款计划ID, 科目代号) VALUES (1, ?)"},
    {Referred::Subject, "合同类型", "对应科目", "INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别, 对应科目) VALUES ('T1', '采购', '付款合同', ?)"},
    {Referred::Subject, "合同收付款计划表", "科目编号", "INSERT INTO 合同收付款计划表 (合同编号, 科目编号) VALUES ('HT-1', ?)"},
    {Referred::Category, "预算详细", "经费类别", "INSERT INTO 预算详细 (计划编号, 经费类别) VALUES ('JH-2024', ?)"},
    {Referred::Category, "额度计划", "经费类别", "INSERT INTO 额度计划 (编号, 经费类别) VALUES ('ED-1', ?)"},
    {Referred::Category, "KT课题划拨记录", "经费类别", "INSERT INTO KT课题划拨记录 (划拨记录编号, 课题编号, 经费类别) VALUES ('DK-1', 'KT1', ?)"},
    // A category code is looked for on forms of any kind.
    {Referred::Category, "报销单表", "经费类别", "INSERT INTO 报销单表 (报销单编号, 报销单类别, 经费类别) VALUES ('BX2024-000001', '办学经费', ?)"},
    {Referred::Category, "合同信息", "对应经费编号", "INSERT INTO 合同信息 (合同编号, 对应经费类别, 对应经费编号) VALUES ('HT-1', '办学经费', ?)"},
    {Referred::Category, "经费报销路径设置", "经费类别编号", "INSERT INTO 经费报销路径设置 (路径编号, 流水号, 路径名称, 经费类别编号) VALUES ('B0001', 1, '路径', ?)"},
};

class TableReferencesTest : public test::DbTest {
protected:
    // Also called by hand inside the guard test, so it has to lead to the same state from any
    // starting point: every table of kCases empty and 401 the one subject.
    void SetUp() override {
        // 经费类别设置 appears in no case, so it has to be named here to be cleared at all.
        QStringList tables{u("财务科目"), u("经费类别设置")};
        // A table may have several cases, one per column: 预算详细 has three, for 经费编号, 科目代码 and 经费类别,
        // yet goes into the list once.
        for (const Case &c : kCases)
            if (!tables.contains(u(c.table)))
                tables << u(c.table);
        clearTables(tables);
        // Has to follow the clearing, because 财务科目 is itself among the cleared tables. The guard
        // test dereferences the stored 401 without a check and relies on this row.
        db().exec(u("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES ('401', '事业收入')"));
    }
    static QString codeOf(Referred target) { return target == Referred::Subject ? u("401") : u("01"); }
};

TEST_F(TableReferencesTest, RegistryHoldsEveryReferringTableOfTheSchema) {
    // ManagedFund stays out of this loop: the last test registers the made-up table t_x under it,
    // which the SELECT below could not find.
    for (Referred target : {Referred::Subject, Referred::Category}) {
        // Sets of pairs make the order of registration irrelevant and keep two columns of one
        // table apart, so dropping just one of them still shows as a difference.
        std::set<std::pair<QString, QString>> registered, listed;
        for (const auto &r : masterdata::referencesTo(target)) {
            registered.insert({r.table, r.column});
            // The names exist in the schema on this database.
            EXPECT_NO_THROW(db().exec(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(r.column, r.table)))
                << r.table.toStdString();
        }
        for (const Case &c : kCases)
            if (c.target == target)
                listed.insert({u(c.table), u(c.column)});
        EXPECT_EQ(registered, listed);
    }
}

// Puts one referring row at a time into otherwise empty tables, so a refusal can come only from
// the case at hand.
TEST_F(TableReferencesTest, DeleteGuardsRefuseWhileAnyRegisteredTableRefers) {
    // The starting point must be free of references, or the refusals below would prove nothing
    // about the inserted rows.
    EXPECT_EQ(masterdata::subjectReferences(db(), u("401")), QStringList());
    EXPECT_FALSE(masterdata::categories::isInUse(db(), u("01")));
    const core::ActingUser keeper = test::masterdataKeeper(db());
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        // Removes the previous case's row. Without it, the row for 预算详细.经费编号 would still hold 401
        // back when 预算详细.科目代码 is tried, hiding a column the guard misses.
        SetUp();
        db().exec(u(c.insert), {codeOf(c.target)});
        if (c.target == Referred::Subject) {
            // The stored subject is read anew for each case because SetUp has just deleted and
            // reinserted its row.
            const db::WriteResult out = masterdata::deleteSubject(db(), keeper, *masterdata::subjectAsStored(db(), u("401")));
            EXPECT_EQ(out.kind, db::WriteResult::Kind::Refused);
            EXPECT_FALSE(out.reason.isEmpty());
            // Reads the row back, so a delete that reports Refused but removes the subject anyway
            // is caught too.
            EXPECT_TRUE(db().scalar(u("SELECT 1 FROM 财务科目 WHERE 科目代号 = '401'")).isValid());
            // Another code is not held back by the row.
            EXPECT_EQ(masterdata::subjectReferences(db(), u("402")), QStringList());
        } else {
            // Category cases ask the guard's question directly and delete nothing. The answer for
            // 02 shows that the code is matched, not merely that the table has a row.
            EXPECT_TRUE(masterdata::categories::isInUse(db(), u("01")));
            EXPECT_FALSE(masterdata::categories::isInUse(db(), u("02")));
        }
    }
    // Counterpart to the refusals: with the last case's row gone, the same keeper deletes the same
    // subject, so neither his rights nor the subject itself caused them.
    SetUp();
    EXPECT_TRUE(masterdata::deleteSubject(db(), keeper, *masterdata::subjectAsStored(db(), u("401"))).isDone());
}

TEST(TableReferenceRegistry, RefusesNamesThatAreNotPlainAndAddsEachOnce) {
    const auto count = [] { return masterdata::referencesTo(Referred::ManagedFund).size(); };
    // Measured first because the areas may have registered entries for this target already; only
    // the growth counts.
    const size_t before = count();
    const masterdata::TableReference r{Referred::ManagedFund, u("t_x"), u("代管编号"), u("x"), {}, {}};
    masterdata::registerReference(r);
    masterdata::registerReference(r);
    EXPECT_EQ(count(), before + 1);
    // Table and column names are spliced into SQL text, as the SELECT in the registry test does,
    // and cannot be bound like values, so anything but a plain name has to throw.
    EXPECT_THROW(masterdata::registerReference({Referred::Subject, u("t; DROP TABLE y"), u("c"), u("x"), {}, {}}),
                 std::invalid_argument);
    // Table and column are plain here, which leaves the fifth field, "k = 1 OR 1", as the cause of
    // the throw.
    EXPECT_THROW(masterdata::registerReference({Referred::Subject, u("t"), u("c"), u("x"), u("k = 1 OR 1"), u("v")}),
                 std::invalid_argument);
}

}  // namespace
