#include "admin/MendingWindows.h"
#include "admin/StoredRowsCheck.h"
#include "core/MainMenu.h"
#include "platform/db/Db.h"
#include "platform/db/SchemaModel.h"
#include "support/AdminRun.h"
#include "support/DemoDbTest.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

// Every table with declared kinds is mended somewhere the administrator
// can find: a window the main menu opens, or a word why none does; every
// entry names columns its tables have, and no entry stands for a table
// without kinds.
TEST(MendingWindows, EveryTableWithDeclaredKindsHasAWindowOfTheMenu) {
    const db::SchemaModel &schema = db::SchemaModel::compiled();
    QSet<QString> withKinds;
    for (const QString &name : schema.tableNames())
        if (!schema.table(name)->kinds.isEmpty()) {
            withKinds << name.toLower();
            EXPECT_NE(admin::mendingWindowOf(name), nullptr) << name.toStdString();
        }
    for (const admin::MendingWindow &m : admin::mendingWindows()) {
        const std::string what = m.table.toStdString();
        EXPECT_TRUE(withKinds.contains(m.table.toLower())) << what << " declares no kinds";
        if (m.window.isEmpty())
            EXPECT_FALSE(m.within.isEmpty()) << what << ": no window, and no word why";
        else
            EXPECT_FALSE(core::menuPathOf(m.window).isEmpty()) << what << ": " << m.window.toStdString();
        const db::TableModel *table = schema.table(m.table);
        ASSERT_NE(table, nullptr) << what;
        EXPECT_TRUE(m.naming.column.isEmpty() || table->hasColumn(m.naming.column)) << what;
        if (!m.naming.recordColumn.isEmpty()) {
            ASSERT_FALSE(table->under.empty()) << what << " stands under no record";
            EXPECT_TRUE(schema.table(table->under.front().parent)->hasColumn(m.naming.recordColumn)) << what;
        }
    }
}

class StoredRowsCheck : public test::DbTest {
protected:
    void SetUp() override {
        clearTables({s("KT课题信息"), s("ZX专项信息"), s("报销单表"), s("合同信息"), s("合同收付款计划表"), s("合同履行计划表"),
                     s("预算体系索引"), s("预算体系明细表")});
    }
    // Rows as an earlier build or another program stored them.
    static void stored(const char *sql, const QVariantList &values = {}) {
        test::execAsAnotherProgram(db(), s(sql), values);
    }
    static QString idOf(const char *sql) { return db().scalar(s(sql)).toString(); }
    static test::AdminResult runAdmin(const char *command) {
        return test::runAdmin(QStringList{s(command)} + test::adminTarget(database()->settings()));
    }
};

const QDate kDay(2024, 3, 1);

// Values each declared kind refuses, and beside them values it takes,
// stored as an earlier build would have: the check lists exactly the
// refused ones, each by its record as the user knows it (a row under a
// record by its record's number, read through its link or through the
// record's row), its column, the kind's own words and the window that
// mends it; one statement per column whatever the rows.
TEST_F(StoredRowsCheck, ListsExactlyTheValuesTheKindsRefuseWithTheWindowThatMendsEach) {
    const QString on = s("开始时间, CZYDH) VALUES (?, ?, ?, ?, ?, 'E1')");
    const auto project = [&](const char *number, const QVariant &name, const QVariant &leader, const QVariant &amount) {
        test::execAsAnotherProgram(db(), s("INSERT INTO KT课题信息 (课题编号, 课题名称, 负责人, 经费, ") + on,
                                   {s(number), name, leader, amount, kDay});
    };
    project("KT-OK", s("课题"), s("李四"), 1000);
    project("KT-1", s("课题"), QVariant(), 1000);              // required, NULL
    project("KT-2", s("\u3000\t "), s("李四"), 1000);          // required, blank in the widest sense
    project("KT-3", s("课题"), s("李四"), 0);                  // amount not zero
    const std::pair<const char *, const char *> funds[] = {{"ZX-OK", "99999999999.99"}, {"ZX-1", "12.345"}, {"ZX-2", "1000000000000"}};
    for (const auto &[number, amount] : funds)
        stored("INSERT INTO ZX专项信息 (专项编号, 专项名称, 专项经费, 开始日期) VALUES (?, '专项', ?, ?)",
               {s(number), s(amount), kDay});
    stored("INSERT INTO 报销单表 (报销单编号, 报销日期) VALUES ('BX-OK', ?)", {kDay});
    stored("INSERT INTO 报销单表 (报销单编号) VALUES ('BX-1')");  // required date, NULL
    const std::pair<const char *, QDate> contracts[] = {
        {"HT-OK", QDate(2024, 1, 1)}, {"HT-1", QDate(999, 6, 1)}, {"HT 2", QDate(2024, 1, 1)}, {" HT-3", QDate(2024, 1, 1)}};
    for (const auto &[number, signedOn] : contracts)
        stored("INSERT INTO 合同信息 (合同编号, 合同名称, 合同起始日期, 合同签订日期) VALUES (?, '合同', ?, ?)",
               {s(number), kDay, signedOn});
    stored("INSERT INTO 合同收付款计划表 (合同编号, 日期, 金额) VALUES ('HT-OK', ?, 100)", {kDay});
    stored("INSERT INTO 合同收付款计划表 (合同编号, 日期, 金额) VALUES ('HT-OK', ?, 0)", {kDay});
    const QString planRow = idOf("SELECT ID FROM 合同收付款计划表 WHERE 金额 = 0");
    // A milestone not checked yet holds none of its check; one checked by
    // nobody is refused.
    stored("INSERT INTO 合同履行计划表 (合同编号, 时间节点) VALUES ('HT-OK', ?)", {kDay});
    stored("INSERT INTO 合同履行计划表 (合同编号, 时间节点, 完成情况, 检查人, 检查日期) VALUES ('HT-OK', ?, '完成', '', ?)",
           {kDay, kDay});
    const QString milestone = idOf("SELECT ID FROM 合同履行计划表 WHERE 检查人 = ''");
    stored("INSERT INTO 预算体系索引 (体系编号, 体系名称, 预算类型) VALUES ('TX-OK', '甲', '')");  // empty: none chosen
    stored("INSERT INTO 预算体系索引 (体系编号, 体系名称, 预算类型) VALUES ('TX-1', '乙', '其他')");
    stored("INSERT INTO 预算体系明细表 (体系ID, 序, 数据来源) SELECT ID, 1, '支出预算' FROM 预算体系索引 WHERE 体系编号 = 'TX-1'");
    stored("INSERT INTO 预算体系明细表 (体系ID, 序, 数据来源) SELECT ID, 2, '别的' FROM 预算体系索引 WHERE 体系编号 = 'TX-1'");

    // Read only, and one statement per column at most, however many rows.
    QStringList statements;
    db::setStatementObserver([&](const QString &sql, const QVariantList &) { statements << sql; });
    const std::vector<admin::TableFindings> found = admin::findRefusedRows(db());
    db::setStatementObserver({});
    EXPECT_LE(statements.size(), db::SchemaModel::compiled().columnsWithKinds().size());
    EXPECT_EQ(statements.filter(QRegularExpression(s("^SELECT "))), statements);
    EXPECT_EQ(admin::rowsFound(found), 13);

    const test::AdminResult r = runAdmin("check");
    EXPECT_EQ(r.rc, 1) << r.err.toStdString();
    const QString dbName = database()->settings().database;
    EXPECT_EQ(r.out.split(QLatin1Char('\n')),
              QStringList({
                  s("数据库 %1 中有 13 行的值不符合现行规则（由较早版本或其他程序写入，保存时保留原值），请在所列的窗口中改正：").arg(dbName),
                  s("ZX专项信息（2 行）：在“经费Tessaly → 专项计划信息”中修改"),
                  s("  专项编号 ZX-1：专项经费：专项额度“12.345”不是有效的金额：最多两位小数，不超过 99,999,999,999.99"),
                  s("  专项编号 ZX-2：专项经费：专项额度“1000000000000”不是有效的金额：最多两位小数，不超过 99,999,999,999.99"),
                  s("KT课题信息（3 行）：在“经费Tessaly → 课题信息”中修改"),
                  s("  课题编号 KT-1：负责人：“负责人”不能为空，请输入后再保存。"),
                  s("  课题编号 KT-2：课题名称：“课题名称”不能为空，请输入后再保存。"),
                  s("  课题编号 KT-3：经费：“课题经费”不能为零，请输入金额。"),
                  s("报销单表（1 行）：在“报销管理 → 报销单处理”中修改"),
                  s("  报销单编号 BX-1：报销日期：“报销日期”不能为空，请输入后再保存。"),
                  s("合同信息（3 行）：在“合同管理 → 合同信息”中修改（修改）"),
                  s("  合同编号 HT-1：合同签订日期：“合同签订日期”不是有效的日期，请按“YYYY-MM-DD”输入。"),
                  s("  合同编号 HT 2：合同编号：合同编号“HT 2”中不能有空格、引号或符号（第 3 个字符 U+0020）"),
                  s("  合同编号  HT-3：合同编号：“合同编号”前后不能有空格，请核对！"),
                  s("合同收付款计划表（1 行）：在“合同管理 → 合同信息”中修改（修改 → 收付款计划）"),
                  s("  合同编号 HT-OK 之下，ID %1：金额：“金额”不能为零，请输入金额。").arg(planRow),
                  s("合同履行计划表（1 行）：在“合同管理 → 合同信息”中修改（修改 → 设置履行计划）"),
                  s("  合同编号 HT-OK 之下，ID %1：检查人：“检查人”不能为空，请输入后再保存。").arg(milestone),
                  s("预算体系索引（1 行）：在“基础设置 → 预算计划体系设置”中修改"),
                  s("  体系编号 TX-1：预算类型：预算类别“其他”不是可选的值（预算主表、预算附表）"),
                  s("预算体系明细表（1 行）：在“基础设置 → 预算计划体系设置”中修改"),
                  s("  体系编号 TX-1 之下，序 2：数据来源：预算类型“别的”不是可选的值（支出预算、收入预算、代收代付）"),
                  QString(),
              }))
        << r.out.toStdString();

    // The upgrade ends its report with them: counted by table when the
    // list is long, with the command that lists them all; listed in full
    // when short.
    test::AdminResult u = runAdmin("upgrade");
    ASSERT_EQ(u.rc, 0) << u.err.toStdString();
    EXPECT_TRUE(u.out.contains(s("\n  KT课题信息：3 行，在“经费Tessaly → 课题信息”中修改\n"))) << u.out.toStdString();
    EXPECT_TRUE(u.out.contains(s("\n  合同收付款计划表：1 行，在“合同管理 → 合同信息”中修改（修改 → 收付款计划）\n")));
    EXPECT_TRUE(u.out.endsWith(s("完整的清单请运行 tessaly-admin check（指明本数据库）\n"))) << u.out.toStdString();
    for (const char *table : {"ZX专项信息", "报销单表", "合同信息", "合同收付款计划表", "合同履行计划表", "预算体系索引", "预算体系明细表"})
        clearTables({s(table)});
    u = runAdmin("upgrade");
    ASSERT_EQ(u.rc, 0) << u.err.toStdString();
    EXPECT_TRUE(u.out.endsWith(s("数据库 %1 中有 3 行的值不符合现行规则（由较早版本或其他程序写入，保存时保留原值），"
                                 "请在所列的窗口中改正：\n"
                                 "KT课题信息（3 行）：在“经费Tessaly → 课题信息”中修改\n"
                                 "  课题编号 KT-1：负责人：“负责人”不能为空，请输入后再保存。\n"
                                 "  课题编号 KT-2：课题名称：“课题名称”不能为空，请输入后再保存。\n"
                                 "  课题编号 KT-3：经费：“课题经费”不能为零，请输入金额。\n")
                                  .arg(dbName)))
        << u.out.toStdString();
    db::Db::close(s("admin"));
}

// The check reads only: a PostgreSQL role that may do no more than read
// the system's tables runs it and is told what it finds.
TEST_F(StoredRowsCheck, RunsAsARoleThatMayOnlyRead) {
    if (!test::usingPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    stored("INSERT INTO KT课题信息 (课题编号, 课题名称, 经费, 开始时间) VALUES ('KT-1', '课题', 1000, ?)", {kDay});
    const QString reader = s("tessaly_reader_%1").arg(QCoreApplication::applicationPid());
    // Roles and grants straight through the driver, as the server's administrator makes them.
    const auto asOwner = [](const QString &sql) {
        QSqlQuery q(db().database());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    };
    asOwner(s("DROP ROLE IF EXISTS ") + reader);
    asOwner(s("CREATE ROLE %1 LOGIN").arg(reader));
    asOwner(s("GRANT SELECT ON ALL TABLES IN SCHEMA public TO ") + reader);
    db::ConnectionSettings asReader = database()->settings();
    asReader.user = reader;
    const test::AdminResult r = test::runAdmin(QStringList{s("check")} + test::adminTarget(asReader));
    db::Db::close(s("admin"));
    asOwner(s("DROP OWNED BY ") + reader);
    asOwner(s("DROP ROLE ") + reader);
    EXPECT_EQ(r.rc, 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(s("\n  课题编号 KT-1：负责人：“负责人”不能为空，请输入后再保存。\n"))) << r.out.toStdString();
}

class StoredRowsCheckOfTheDemo : public test::DemoDbTest {};

// The demonstration institution holds nothing the kinds refuse: the check
// says so and exits 0, and the upgrade adds nothing to its report.
TEST_F(StoredRowsCheckOfTheDemo, FindsNothing) {
    EXPECT_TRUE(admin::findRefusedRows(db()).empty());
    const QStringList target = test::adminTarget(database()->settings());
    const test::AdminResult r = test::runAdmin(QStringList{s("check")} + target);
    EXPECT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(r.out, s("数据库 %1：未发现不符合现行规则的数据\n").arg(database()->settings().database));
    const test::AdminResult u = test::runAdmin(QStringList{s("upgrade")} + target);
    EXPECT_FALSE(u.out.contains(s("不符合现行规则"))) << u.out.toStdString();
    db::Db::close(s("admin"));
}

}  // namespace
