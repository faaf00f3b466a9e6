// A database made by an earlier build (its schema files are kept under
// data/earlier-schemas, taken from the project's history), holding a little
// of everything, is upgraded by this build: it must then equal a new
// database, hold every row it held, keep its totals right, say what it
// changed, and the windows whose columns changed must open and save on it. Workstations upgrading at
// once take turns, and a failure half-way leaves the database as it was.
#include "admin/Demo.h"
#include "contracts/ContractActing.h"
#include "contracts/ContractEditorWindow.h"
#include "contracts/ContractFilingData.h"
#include "contracts/ContractRegisterWindow.h"
#include "contracts/ContractsWindows.h"
#include "core/ActingUser.h"
#include "core/LogonContext.h"
#include "funds/ResearchProjectData.h"
#include "funds/WindowDriving.h"
#include "ledger/KeptTotalsCheck.h"
#include "plan/BudgetSystemWindow.h"
#include "plan/DeptPlanData.h"
#include "plan/PlanApproval.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/Schema.h"
#include "platform/db/SchemaChanges.h"
#include "platform/db/TableRebuild.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"
#include "support/AdminRun.h"
#include "support/ChildProcesses.h"
#include "support/FullDisk.h"
#include "support/LogIn.h"
#include "support/LongText.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <map>
#include <numeric>

namespace {

using drive::s;
using What = db::ShapeChange::What;

QString schemaOf(const char *build) { return s(TESSALY_TEST_DATA "/earlier-schemas/") + s(build); }

// What a new database of this build looks like, read once.
const db::SchemaShape &newDatabaseShape() {
    static const db::SchemaShape shape = [] {
        test::TestDatabase fresh;
        return db::SchemaShape::read(fresh.db());
    }();
    return shape;
}
const QStringList &newShape() {
    static const QStringList lines = newDatabaseShape().lines();
    return lines;
}

// Each table's columns in the order its rows hold them, one line a table.
QStringList columnOrder(const db::SchemaShape &shape) {
    std::map<QString, std::map<int, QString>> byTable;
    for (const auto &[key, e] : shape.objects)
        if (key.first == db::SchemaObject::Column)
            byTable[e.table.toLower()][e.position] = e.name.section(QLatin1Char('.'), 1).toLower();
    QStringList out;
    for (const auto &[table, columns] : byTable) {
        QStringList names;
        for (const auto &[position, name] : columns)
            names << name;
        out << table + s(": ") + names.join(s(", "));
    }
    return out;
}

QStringList onlyIn(const QStringList &a, const QStringList &b) {
    QStringList out;
    for (const QString &line : a)
        if (!b.contains(line))
            out << line;
    return out;
}

// Every row of every table, the values of the columns the table has in
// `shape`, as sorted text: what an upgrade must keep.
std::map<QString, QStringList> rowsOf(const db::Db &d, const db::SchemaShape &shape) {
    std::map<QString, QStringList> columns;
    for (const auto &[key, e] : shape.objects)
        if (key.first == db::SchemaObject::Column)
            columns[e.table] << QLatin1Char('"') + e.name.section(QLatin1Char('.'), 1) + QLatin1Char('"');
    std::map<QString, QStringList> out;
    for (const auto &[table, cols] : columns) {
        QStringList &rows = out[table];
        for (const QSqlRecord &r : d.rows(s("SELECT ") + cols.join(s(", ")) + s(" FROM ") + table)) {
            QStringList values;
            for (int i = 0; i < r.count(); ++i)
                values << (r.value(i).isNull() ? s("∅") : r.value(i).toString());
            rows << values.join(QLatin1Char('|'));
        }
        rows.sort();
    }
    return out;
}

qint64 addForm(const db::Db &d, const char *number, const char *kind, const char *fund, const QDate &day,
               bool submitted, bool returned) {
    return d.insertReturningId(s("INSERT INTO 报销单表 (报销单编号, 报销单类别, 经费类别, 报销日期, 报批日期, 审批通过, "
                                 "出纳退回日期) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                               {s(number), s(kind), s(fund), day, submitted ? QVariant(day) : QVariant(),
                                submitted ? 1 : 0, returned ? QVariant(day.addDays(3)) : QVariant()},
                               s("报销单ID"));
}

// A summary of tens of thousands of characters, as a form of seven long
// lines joins them.
QString longSummary() { return test::unrepeatingText(30000); }

// A form waiting for the cashier whose summary is long: no index of the
// upgraded database may refuse its row.
void addWaitingForm(const db::Db &d, const char *number) {
    const qint64 form = addForm(d, number, "办学经费", "C1", QDate(2024, 5, 2), true, false);
    d.exec(s("UPDATE 报销单表 SET 审批日期 = ?, 付款方式 = '现金', 摘要 = ? WHERE 报销单ID = ?"),
           {QDate(2024, 5, 3), longSummary(), form});
}

// Files attached to the old contract, in the tables of them the build has,
// each with who stored it and when: the upgrade keeps every byte.
void addAttachments(const db::Db &d) {
    QByteArray bytes;
    for (int i = 0; i < 300000; ++i)
        bytes += char((i * 131 + (i >> 9)) & 0xff);
    d.exec(s("INSERT INTO 合同信息附件 (合同编号, 名称, 类别, 附件, updatedate, CzyDH) VALUES ('C-OLD', '扫描件', '图片', ?, ?, 'E1')"),
           {bytes, QDate(2024, 2, 1)});
    if (db::SchemaShape::readOutline(d).hasTable(s("合同附件")))
        d.exec(s("INSERT INTO 合同附件 (合同编号, 文件名, 文件类型, 附件, updatedate, CzyDH) VALUES ('C-OLD', '合同', 'pdf', ?, ?, 'E1')"),
               {bytes.left(1000), QDate(2024, 2, 2)});
}

// A little of what every earlier build holds: an organisation, forms in
// several states with their lines (and so kept totals), a budget system with
// its rows, a formula copy and an approval step, a contract.
void fillEarlierBuild(const db::Db &d) {
    test::OrgBuilder org(d);
    org.department(s("D1"), s("合同处"));
    org.employee(s("E1"), s("张三"), s("x"));
    org.post(s("P1"), s("处长"), s("D1"), s("E1"));
    const qint64 approved = addForm(d, "BX-1", "课题经费", "P1", QDate(2024, 3, 5), true, false);
    const qint64 returned = addForm(d, "BX-2", "专项经费", "Z1", QDate(2024, 4, 10), true, true);
    const qint64 draft = addForm(d, "BX-3", "课题经费", "P1", QDate(2024, 3, 9), false, false);
    const QString line = s("INSERT INTO 报销单明细 (报销单ID, 科目代号, 金额) VALUES (?, ?, ?)");
    for (const auto &[form, subject, amount] : {std::tuple{approved, "X", "11.5"}, std::tuple{approved, "Y", "0.25"},
                                                std::tuple{returned, "X", "3"}, std::tuple{draft, "X", "7"}})
        d.exec(line, {form, s(subject), QVariant::fromValue(*Money::parse(s(amount)))});
    d.exec(s("INSERT INTO 预算体系索引 (ID, 体系编号, 体系名称, 部门类别代号, 预算类型, 预算控制, 起始日期, 平行审批) "
             "VALUES (7, 'TX07', '行政支出', 'DC', '预算主表', '年度控制', ?, 0)"),
           {QDate(2024, 1, 1)});
    d.exec(s("INSERT INTO 预算体系明细表 (体系ID, 序, 明细科目代号, 科目名称, 是否有公式, 数据来源) "
             "VALUES (7, 1, '501', '办公费', 0, '支出预算')"));
    const qint64 total = d.insertReturningId(s("INSERT INTO 预算体系明细表 (体系ID, 序, 明细科目代号, 科目名称, 是否有公式, "
                                               "数据来源, 公式) VALUES (7, 2, '502', '合计', 1, '支出预算', 'R1E')"));
    d.exec(s("INSERT INTO 公式表 (体系明细ID, 公式) VALUES (?, 'R1E*2')"), {total});
    d.exec(s("INSERT INTO 预算审核路径设置 (体系ID, 环节序号, 部门编号, 岗位编号) VALUES (7, 1, 'D1', 'P1')"));
    d.exec(s("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对方单位, 合同起始日期, 合同终止日期, 对应部门, 合同状态, "
             "合同金额) VALUES ('C-OLD', '旧合同', 'T1', '某公司', ?, ?, 'D1', '签约中', 1000)"),
           {QDate(2024, 1, 1), QDate(2024, 12, 31)});
    addWaitingForm(d, "BX-4");
    addAttachments(d);
}

// Contracts in circulation, where the build already had the register's
// columns: one sequential at its first step, one parallel.
void fillCirculations(const db::Db &d) {
    for (const auto &[number, step] : {std::pair{"C-SEQ", 1}, std::pair{"C-PAR", 0}}) {
        d.exec(s("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对应部门, 合同状态, 提交日期) "
                 "VALUES (?, '流转中', 'T1', 'D1', '签约中', ?)"),
               {s(number), QDate(2024, 5, 6)});
        for (const char *post : {"P1", "P2"})
            if (step == 0 || QLatin1String(post) == QLatin1String("P1"))
                d.exec(s("INSERT INTO 合同流转信息表 (合同编号, 环节序号, 部门编号, 岗位编号) VALUES (?, ?, 'D1', ?)"),
                       {s(number), step, s(post)});
    }
}

// A database made by an earlier build, filled, on the shared connection: by
// the test's own user, or by `owner`, a PostgreSQL role given the database
// and its schema first.
class EarlierDatabase {
public:
    explicit EarlierDatabase(const char *build, const QString &owner = QString()) : database_(false) {
        if (!owner.isEmpty()) {
            // Names the test makes of letters, digits and underscores.
            db().exec(s("ALTER DATABASE %1 OWNER TO %2").arg(settings().database, owner));
            db().exec(s("ALTER SCHEMA public OWNER TO ") + owner);
            db::Db::open(as(owner));
        }
        db::applySchema(db(), {schemaOf(build), QString()});
        fillEarlierBuild(db());
        hasCirculation_ = !db::SchemaShape::read(db()).columnType(s("合同信息"), s("提交日期")).isEmpty();
        if (hasCirculation_)
            fillCirculations(db());
    }
    db::Db db() const { return database_.db(); }
    const db::ConnectionSettings &settings() const { return database_.settings(); }
    // The same database reached as another role.
    db::ConnectionSettings as(const QString &role) const {
        db::ConnectionSettings c = settings();
        c.user = role;
        return c;
    }
    // Whether the build had the register's circulation columns.
    bool hadCirculation() const { return hasCirculation_; }

private:
    test::TestDatabase database_;
    bool hasCirculation_ = false;
};

const QStringList kAllChanges{s("001_budget_system_ids_64bit"), s("002_contract_register_columns"),
                              s("003_contract_circulation_step"), s("004_path_step_numbers_unique"),
                              s("005_bill_line_contract"), s("006_attachment_bytes_last"),
                              s("007_pending_lists_covering"), s("008_attachment_bytes_last"),
                              s("009_pending_lists_summary"), s("011_hand_overs_seen_by_server"),
                              s("012_numbers_tell_the_watch")};
// A build without the bill tables gets them whole, with the column of
// change 5: that change is found made there, not run.
const QStringList kChangesWithoutBills = kAllChanges.mid(0, 4);

// The changes an earlier build's upgrade runs: `changes`, and the move of
// the attached files' bytes to the end of their rows, which every earlier
// build needs (on SQLite with the pending lists' own indexes; PostgreSQL's
// own change moves them there, and makes the numbers' function anew).
QStringList ranOnThisDatabase(QStringList changes) {
    if (test::usingPostgres())
        changes << kAllChanges[7] << kAllChanges[10];
    else
        changes << kAllChanges[5] << kAllChanges[6] << kAllChanges[8];
    return changes;
}

struct EarlierBuild {
    const char *folder;
    QStringList changesRun;  // the numbered changes its upgrade runs
    bool retypes;            // its budget system IDs were 32-bit
    bool oldTotalsTriggers;  // on PostgreSQL, its kept totals' triggers are replaced
};

// What the admin tool is told: the changes run, the columns added and
// retyped, the tables and indexes made and the triggers and functions
// replaced, each named under its own kind.
void expectToldUnderEachKind(const db::UpgradeReport &report, const EarlierBuild &build, bool pg) {
    const QStringList said = report.describe();
    const std::string text = said.join(s("\n")).toStdString();
    const auto line = [&](const QString &start) {
        const QStringList found = said.filter(QRegularExpression(s("^") + start));
        return found.isEmpty() ? QString() : found.first();
    };
    const QStringList ran = ranOnThisDatabase(build.changesRun);
    EXPECT_EQ(line(s("应用了")), s("应用了 %1 项结构变更：").arg(ran.size()) + ran.join(s("、")))
        << text;
    EXPECT_TRUE(line(s("新增了 .* 个列：")).contains(s("合同信息.环节序号"))) << text;
    const QString retyped = line(s("改变了 3 个列："));
    EXPECT_EQ(retyped.contains(QRegularExpression(s("预算体系明细表.体系id（integer NOT NULL → bigint NOT NULL）"),
                                                  QRegularExpression::CaseInsensitiveOption)),
              build.retypes)
        << text;
    // Spelled as the schema declares them, not as PostgreSQL's catalog folds them.
    EXPECT_EQ(retyped.contains(QRegularExpression(s("[：、]公式表.体系明细ID（"))), build.retypes) << text;
    EXPECT_TRUE(line(s("新建了 .* 个表：")).contains(s("结构变更"))) << text;
    // The register's tables come with their indexes; the pending payment
    // lists' index every earlier build made stays.
    const auto names = [](const QString &listed, const char *name) {
        return listed.contains(QRegularExpression(s("[：、]") + s(name) + s("(、|$)")));
    };
    const QString madeIndexes = line(s("新建了 .* 个索引："));
    EXPECT_EQ(names(madeIndexes, "ix_合同信息_流水号"), build.changesRun.contains(kAllChanges[1])) << text;
    EXPECT_FALSE(names(line(s("删除了 .* 个索引：")), "ix_报销单表_待付款")) << text;
    EXPECT_EQ(line(s("删除了 .* 个触发器")).isEmpty(), !(pg && build.oldTotalsTriggers)) << text;
    EXPECT_EQ(line(s("删除了 .* 个函数")).isEmpty(), !(pg && build.oldTotalsTriggers)) << text;
    // What numbers a row under its table's lock, and numbers a new form at
    // its commit, is new to every earlier build.
    EXPECT_EQ(names(line(s("新建了 .* 个函数：")), "fu_写入编号"), pg) << text;
    EXPECT_EQ(names(line(s("新建了 .* 个函数：")), "tf_编号于提交"), pg) << text;
    EXPECT_EQ(names(line(s("新建了 .* 个触发器：")), "tr_报销单表_编号于提交"), pg) << text;
}

class UpgradeFrom : public ::testing::TestWithParam<EarlierBuild> {};

TEST_P(UpgradeFrom, AnEarlierBuildEqualsANewDatabaseWithEveryRowKept) {
    const QStringList fresh = newShape();
    EarlierDatabase earlier(GetParam().folder);
    const db::Db d = earlier.db();
    const db::SchemaShape before = db::SchemaShape::read(d);
    const auto rowsBefore = rowsOf(d, before);

    const db::UpgradeReport report = db::upgradeSystemDatabase(d);
    EXPECT_EQ(report.changes, ranOnThisDatabase(GetParam().changesRun));
    // Every other change is recorded, and said so: from now on a workstation
    // of the earlier build is refused, which the administrator must know.
    const QStringList recorded = onlyIn(kAllChanges, report.changes);
    EXPECT_EQ(report.recorded, recorded);
    const QStringList said = report.describe();
    EXPECT_TRUE(said.contains(s("记录了 %1 项在此数据库上无须执行语句的结构变更：").arg(recorded.size()) +
                              recorded.join(s("、"))))
        << said.join(s("\n")).toStdString();
    EXPECT_TRUE(said.contains(s("较早版本的工作站从此不能再使用此数据库：请把每个工作站都升级到本版本")));
    expectToldUnderEachKind(report, GetParam(), d.dialect().isPostgres());
    const QStringList upgraded = db::SchemaShape::read(d).lines();
    EXPECT_TRUE(onlyIn(upgraded, fresh).isEmpty()) << "only upgraded:\n" << onlyIn(upgraded, fresh).join(s("\n")).toStdString();
    EXPECT_TRUE(onlyIn(fresh, upgraded).isEmpty()) << "only new:\n" << onlyIn(fresh, upgraded).join(s("\n")).toStdString();

    auto rowsAfter = rowsOf(d, before);
    // The mark is what an unmarked database gains in 系统设置.
    for (const QString &row : rowsBefore.at(s("系统设置")))
        EXPECT_TRUE(rowsAfter.at(s("系统设置")).contains(row)) << row.toStdString();
    rowsAfter[s("系统设置")] = rowsBefore.at(s("系统设置"));
    for (const auto &[table, rows] : rowsBefore)
        EXPECT_EQ(rowsAfter.at(table), rows) << table.toStdString();
    keptcheck::expectKeptTablesAgreeWithLines(d, GetParam().folder);

    EXPECT_EQ(drive::column("SELECT 变更号 FROM 结构变更 ORDER BY 变更号"),
              (QStringList{s("1"), s("2"), s("3"), s("4"), s("5"), s("6"), s("7"), s("8"), s("9"), s("11"), s("12")}));
    // Column for column as a new database, the stored files ending their rows.
    const QStringList newOrder = columnOrder(newDatabaseShape()), upgradedOrder = columnOrder(db::SchemaShape::read(d));
    EXPECT_TRUE(onlyIn(upgradedOrder, newOrder).isEmpty())
        << "upgraded:\n" << onlyIn(upgradedOrder, newOrder).join(s("\n")).toStdString() << "\nnew:\n"
        << onlyIn(newOrder, upgradedOrder).join(s("\n")).toStdString();
    for (const char *table : {"合同信息附件", "合同附件"})
        EXPECT_EQ(db::SchemaShape::readOutline(d).lastColumn(s(table)), s("附件")) << table;
    const QStringList steps = earlier.hadCirculation() ? QStringList{s("C-OLD -"), s("C-PAR 0"), s("C-SEQ 1")}
                                                       : QStringList{s("C-OLD -")};
    EXPECT_EQ(drive::column("SELECT 合同编号, COALESCE(CAST(环节序号 AS VARCHAR(5)), '-') FROM 合同信息 ORDER BY 合同编号"),
              steps);
    EXPECT_TRUE(db::upgradeSystemDatabase(d).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    EarlierBuilds, UpgradeFrom,
    ::testing::Values(EarlierBuild{"before-the-mark", kChangesWithoutBills, true, true},
                      EarlierBuild{"first-with-the-mark", kChangesWithoutBills.mid(1), false, false},
                      EarlierBuild{"before-register-columns", kChangesWithoutBills.mid(1), false, false},
                      EarlierBuild{"before-the-record", kAllChanges.mid(2, 3), false, false}),
    [](const ::testing::TestParamInfo<EarlierBuild> &info) {
        return s(info.param.folder).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
    });

// This build's numbered changes in a folder of their own, the change that
// adds the register's columns ending in a bad statement: an upgrade that
// uses them fails half-way, after a column was retyped and some added.
class FaultyChanges {
public:
    FaultyChanges() {
        for (const QString &f : QDir(s(":/changes")).entryList())
            EXPECT_TRUE(QFile::copy(s(":/changes/") + f, dir_.path() + QLatin1Char('/') + f));
        QFile bad(dir_.path() + s("/002_contract_register_columns.sql"));
        bad.setPermissions(bad.permissions() | QFileDevice::WriteOwner);
        EXPECT_TRUE(bad.open(QIODevice::Append));
        bad.write("UPDATE 合同信息 SET 不存在的列 = 1;\n");
    }
    db::SchemaFolders folders() const { return {s(":/schema"), dir_.path()}; }

private:
    QTemporaryDir dir_;
};

// A bad statement in the middle of the changes: the upgrade fails naming the
// file and the fault, and the database is exactly as it was, rows and
// structure.
TEST(Upgrade, AFailureHalfWayLeavesTheDatabaseAsItWas) {
    newShape();
    EarlierDatabase earlier("before-the-mark");
    const db::Db d = earlier.db();
    const FaultyChanges faulty;
    const db::SchemaShape before = db::SchemaShape::read(d);
    const auto rowsBefore = rowsOf(d, before);

    try {
        db::upgradeSystemDatabase(d, faulty.folders());
        ADD_FAILURE() << "upgraded";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.description().startsWith(s("002_contract_register_columns.sql: "))) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(s("不存在的列"))) << e.description().toStdString();
    }
    EXPECT_EQ(db::SchemaShape::read(d).lines(), before.lines());
    EXPECT_TRUE(rowsOf(d, before) == rowsBefore);
    // The real changes then bring it forward.
    EXPECT_EQ(db::upgradeSystemDatabase(d).changes, ranOnThisDatabase(kChangesWithoutBills));
}

QByteArray bytesOf(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A SQLite file in the rollback journal, as builds before write-ahead
// logging left it, whose upgrade fails keeps every byte, its journal mode
// included; the upgrade that goes through then puts it in write-ahead
// logging.
TEST(Upgrade, AFailedUpgradeLeavesARollbackJournalFileByteForByte) {
    if (test::usingPostgres())
        GTEST_SKIP() << "a SQLite file's journal";
    newShape();
    EarlierDatabase earlier("before-the-mark");
    const db::ConnectionSettings settings = earlier.settings();
    earlier.db().exec(s("PRAGMA journal_mode = DELETE"));
    db::Db::close();
    const QByteArray before = bytesOf(settings.database);
    const FaultyChanges faulty;

    db::Db d = db::Db::open(settings);
    EXPECT_THROW(db::upgradeSystemDatabase(d, faulty.folders()), db::DbError);
    db::Db::close();
    EXPECT_TRUE(bytesOf(settings.database) == before);
    EXPECT_EQ(QDir(QFileInfo(settings.database).path()).entryList(QDir::Files), QStringList{s("test.db")});

    d = db::Db::open(settings);
    EXPECT_EQ(db::upgradeSystemDatabase(d).changes, ranOnThisDatabase(kChangesWithoutBills));
    EXPECT_EQ(d.scalar(s("PRAGMA journal_mode")).toString(), s("wal"));
}

void writeBytes(const QString &file, const QByteArray &bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// How many rows a reader that may not write finds in the table: one that
// cannot open the file (a journal beside it to play back first) finds none.
int rowsReadOnly(const QString &file, const char *table) {
    int rows = -1;
    {
        QSqlDatabase ro = QSqlDatabase::addDatabase(s("QSQLITE"), s("read-only"));
        ro.setDatabaseName(file);
        ro.setConnectOptions(s("QSQLITE_OPEN_READONLY"));
        QSqlQuery q(ro);
        if (ro.open() && q.exec(s("SELECT COUNT(*) FROM ") + s(table)) && q.next())
            rows = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(s("read-only"));
    return rows;
}

// A SQLite file of an installation large enough that its upgrade writes
// more than SQLite keeps in memory, on a disk that fills up during the
// upgrade, at each of several points: the upgrade fails saying the disk is
// full, and the file keeps every byte with no journal left beside it, which
// a reader that may not write could not get past. Left to SQLite, pages
// written before the disk filled stayed in the grown file until the next
// connection that may write played the journal back, while the message
// said the file was kept.
TEST(Upgrade, ADiskThatFillsUpDuringTheUpgradeLeavesTheFileAsItWas) {
    if (test::usingPostgres())
        GTEST_SKIP() << "a SQLite file's disk";
    newShape();
    EarlierDatabase earlier("before-the-mark");
    earlier.db().exec(s("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
                        "INSERT INTO 预算体系明细表 (体系ID, 序, 明细科目代号, 科目名称, 是否有公式, 数据来源, 备注) "
                        "SELECT 7, i, 'K' || i, '科目' || i, 0, '支出预算', '一行说明文字，使表足够大' FROM n"));
    earlier.db().exec(s("PRAGMA journal_mode = DELETE"));
    const db::ConnectionSettings settings = earlier.settings();
    const int rows = earlier.db().scalar(s("SELECT COUNT(*) FROM 预算体系明细表")).toInt();
    db::Db::close();
    const QByteArray before = bytesOf(settings.database);
    ASSERT_GT(before.size(), 8 * 1024 * 1024);

    for (qint64 mb = 1; mb <= 6; ++mb) {
        writeBytes(settings.database, before);
        {
            const test::FullDisk disk(mb * 1024 * 1024);
            const db::Db d = db::Db::open(settings);
            try {
                db::upgradeSystemDatabase(d);
                ADD_FAILURE() << mb << " MB free: upgraded";
            } catch (const db::DbError &e) {
                EXPECT_TRUE(e.description().contains(s("磁盘空间不足"))) << mb << ": " << e.description().toStdString();
            }
            EXPECT_GT(disk.refusals(), 0) << mb;
            db::Db::close();
        }
        EXPECT_TRUE(bytesOf(settings.database) == before) << mb << " MB free";
        EXPECT_EQ(QDir(QFileInfo(settings.database).path()).entryList(QDir::Files), QStringList{s("test.db")}) << mb;
        EXPECT_EQ(rowsReadOnly(settings.database, "预算体系明细表"), rows) << mb;
    }
    const db::Db d = db::Db::open(settings);
    EXPECT_EQ(db::upgradeSystemDatabase(d).changes, ranOnThisDatabase(kChangesWithoutBills));
}

// Steps that an earlier build let share a number, or stored below 1 (a step
// typed "abc" was taken for 0, where no walk reaches it), are numbered
// again, each path's in its order, before the index that keeps numbers
// apart is made; a plan waiting at a shared number waits at the first step
// of it, and the one after it is no longer passed unasked.
TEST(Upgrade, StepsThatShareANumberAreNumberedAgainAndAPlanWaitsAtTheFirst) {
    newShape();
    EarlierDatabase earlier("before-the-record");
    const db::Db d = earlier.db();
    for (const auto &[number, post] : {std::pair{2, "P2"}, {2, "P3"}, {5, "P4"}, {0, "P5"}})
        d.exec(s("INSERT INTO 预算审核路径设置 (体系ID, 环节序号, 部门编号, 岗位编号) VALUES (7, ?, 'D1', ?)"), {number, s(post)});
    for (const auto &[plan, at] : {std::pair{"YS-AT-5", 5}, {"YS-AT-2", 2}}) {
        d.exec(s("INSERT INTO 预算计划 (计划编号, 年度, 预算体系编号, 审核状态, 审批环节序号) VALUES (?, 2024, 'TX07', '审核中', ?)"),
               {s(plan), at});
        d.exec(s("INSERT INTO 预算计划审批 (计划编码, 环节序号, 部门代号, 岗位代号) VALUES (?, ?, 'D1', 'P1')"), {s(plan), at});
    }
    for (int i = 0; i < 2; ++i)
        d.exec(s("INSERT INTO 预算调整审批路径 (审批路径编号, 审批序号, 部门编号, 岗位编号) VALUES ('TZ01', 1, 'D1', 'P1')"));

    EXPECT_TRUE(db::upgradeSystemDatabase(d).changes.contains(s("004_path_step_numbers_unique")));
    EXPECT_EQ(drive::column("SELECT 环节序号 || ' ' || 岗位编号 FROM 预算审核路径设置 ORDER BY 环节序号"),
              (QStringList{s("1 P5"), s("2 P1"), s("3 P2"), s("4 P3"), s("5 P4")}));
    EXPECT_EQ(drive::column("SELECT p.计划编号 || ' ' || p.审批环节序号 || ' ' || a.环节序号 FROM 预算计划 p "
                            "INNER JOIN 预算计划审批 a ON a.计划编码 = p.计划编号 ORDER BY p.计划编号"),
              (QStringList{s("YS-AT-2 3 3"), s("YS-AT-5 5 5")}));
    EXPECT_EQ(drive::column("SELECT 审批序号 FROM 预算调整审批路径 ORDER BY 审批序号"), (QStringList{s("1"), s("2")}));
    EXPECT_THROW(d.exec(s("INSERT INTO 预算审核路径设置 (体系ID, 环节序号, 部门编号, 岗位编号) VALUES (7, 4, 'D1', 'P1')")),
                 db::DbError);
}

// Who the approval of a plan asks, step by step, each agreeing, until it
// ends: the posts in the order they were asked, and the plan's state.
QStringList askedUntilTheEnd(const db::Db &d, const QString &plan, const std::map<QString, QString> &holders) {
    QStringList asked;
    for (int guard = 0; guard < 10; ++guard) {
        const auto pending = d.rows(s("SELECT 部门代号, 岗位代号 FROM 预算计划审批 WHERE 计划编码 = ? AND 审核日期 IS NULL"), {plan});
        if (pending.size() != 1)
            break;
        const QString dept = pending.front().value(0).toString(), post = pending.front().value(1).toString();
        asked << post;
        const QString employee = holders.at(post);
        const core::ActingUser user = test::logIn(d, employee, s("x"), dept, post);
        std::optional<db::ListHandle<plan::DepartmentPlan>> waiting;
        for (const plan::WaitingPlan &w : plan::plansWaitingFor(d, employee))
            if (w.plan.number == plan && w.post == post)
                waiting = w.handle;
        if (!waiting) {
            ADD_FAILURE() << post.toStdString() << ": not in the in-tray";
            break;
        }
        const db::WriteResult r = plan::decidePlan(d, user, *waiting, plan::approvalsOf(d, plan).image, {dept, post}, true, s("同意"));
        if (!r.isDone()) {
            ADD_FAILURE() << post.toStdString() << ": " << r.reason.toStdString();
            break;
        }
    }
    asked << d.scalar(s("SELECT 审核状态 FROM 预算计划 WHERE 计划编号 = ?"), {plan}).toString();
    return asked;
}

// A path of 院长, 财务处长 and 校长, a plan waiting at 财务处长's step 2,
// then 校长's step (added to the path before 财务处长's) moved onto step 2
// beside it: after the upgrade the plan still waits for 财务处长, then asks
// 校长, and nobody twice. Numbered by number and order of adding alone, the
// plan waited at 校长's number with 财务处长's decision: he was asked twice
// and the plan approved without 校长.
TEST(Upgrade, APlanWaitingAtASharedNumberAsksEveryStepOfItOnce) {
    newShape();
    EarlierDatabase earlier("before-the-record");
    const db::Db d = earlier.db();
    test::OrgBuilder org(d);
    org.employee(s("E2"), s("王芳"), s("x"));
    org.employee(s("E3"), s("张伟"), s("x"));
    org.post(s("P2"), s("财务处长"), s("D1"), s("E2"));
    org.post(s("P3"), s("校长"), s("D1"), s("E3"));
    for (const auto &[employee, post] : {std::pair{"E1", "P1"}, {"E2", "P2"}, {"E3", "P3"}}) {
        org.assign(s(employee), s(post), true);
        org.grant(s("GA"), s(post));
    }
    org.privilege(s("GA"), plan::planApprovalRight().control, true);
    d.exec(s("UPDATE 员工档案 SET 帐号密码 = ?"), {test::quickPasswordHash(s("x"))});
    const QString step = s("INSERT INTO 预算审核路径设置 (体系ID, 环节序号, 部门编号, 岗位编号) VALUES (7, ?, 'D1', ?)");
    d.exec(step, {3, s("P3")});
    d.exec(step, {2, s("P2")});
    d.exec(s("INSERT INTO 预算计划 (计划编号, 年度, 部门代号, 预算体系编号, 审核状态, 审批环节序号) "
             "VALUES ('YS-SHARED', 2024, 'D1', 'TX07', '审核中', 2)"));
    d.exec(s("INSERT INTO 预算计划审批 (计划编码, 环节序号, 部门代号, 岗位代号, 是否通过, 审核日期) "
             "VALUES ('YS-SHARED', 1, 'D1', 'P1', 1, ?)"),
           {QDate(2024, 3, 1)});
    d.exec(s("INSERT INTO 预算计划审批 (计划编码, 环节序号, 部门代号, 岗位代号) VALUES ('YS-SHARED', 2, 'D1', 'P2')"));
    d.exec(s("UPDATE 预算审核路径设置 SET 环节序号 = 2 WHERE 岗位编号 = 'P3'"));

    EXPECT_TRUE(db::upgradeSystemDatabase(d).changes.contains(kAllChanges[3]));
    EXPECT_EQ(drive::column("SELECT 环节序号 || ' ' || 岗位编号 FROM 预算审核路径设置 WHERE 体系ID = 7 ORDER BY 环节序号"),
              (QStringList{s("1 P1"), s("2 P2"), s("3 P3")}));
    EXPECT_EQ(askedUntilTheEnd(d, s("YS-SHARED"), {{s("P1"), s("E1")}, {s("P2"), s("E2")}, {s("P3"), s("E3")}}),
              (QStringList{s("P2"), s("P3"), s("审核通过")}));
}

// Two plans waiting at one shared number for different approvers: the one
// whose approver's step comes second waits at the first step of the number
// instead, for that step's approver, so that neither plan passes a step of
// it unasked.
TEST(Upgrade, TwoPlansWaitingAtOneSharedNumberForDifferentApproversPassNoStep) {
    newShape();
    EarlierDatabase earlier("before-the-record");
    const db::Db d = earlier.db();
    const QString step = s("INSERT INTO 预算审核路径设置 (体系ID, 环节序号, 部门编号, 岗位编号) VALUES (7, 2, 'D1', ?)");
    d.exec(step, {s("P2")});
    d.exec(step, {s("P3")});
    for (const auto &[plan, post] : {std::pair{"YS-P2", "P2"}, {"YS-P3", "P3"}}) {
        d.exec(s("INSERT INTO 预算计划 (计划编号, 年度, 部门代号, 预算体系编号, 审核状态, 审批环节序号) "
                 "VALUES (?, 2024, 'D1', 'TX07', '审核中', 2)"),
               {s(plan)});
        d.exec(s("INSERT INTO 预算计划审批 (计划编码, 环节序号, 部门代号, 岗位代号) VALUES (?, 2, 'D1', ?)"), {s(plan), s(post)});
    }
    db::upgradeSystemDatabase(d);
    EXPECT_EQ(drive::column("SELECT 环节序号 || ' ' || 岗位编号 FROM 预算审核路径设置 WHERE 体系ID = 7 ORDER BY 环节序号"),
              (QStringList{s("1 P1"), s("2 P2"), s("3 P3")}));
    EXPECT_EQ(drive::column("SELECT p.计划编号 || ' ' || p.审批环节序号 || ' ' || a.环节序号 || ' ' || a.岗位代号 FROM 预算计划 p "
                            "INNER JOIN 预算计划审批 a ON a.计划编码 = p.计划编号 ORDER BY p.计划编号"),
              (QStringList{s("YS-P2 2 2 P2"), s("YS-P3 2 2 P2")}));
}

// The record alone is not trusted for an index either: a database whose
// index of step numbers was dropped (a restore, a hand repair) and whose
// steps then came to share a number has the change made again: numbered
// apart, the plan waiting there still at its approver's step, and the index
// back.
TEST(Upgrade, ARecordedChangeWhoseIndexIsMissingIsMadeAgain) {
    test::TestDatabase current;
    const db::Db d = current.db();
    d.exec(s("INSERT INTO 预算体系索引 (ID, 体系编号, 体系名称, 部门类别代号, 预算类型, 预算控制, 起始日期, 平行审批) "
             "VALUES (7, 'TX07', '行政支出', 'DC', '预算主表', '年度控制', ?, 0)"),
           {QDate(2024, 1, 1)});
    d.exec(s("DROP INDEX ux_预算审核路径设置_环节"));
    const QString step = s("INSERT INTO 预算审核路径设置 (体系ID, 环节序号, 部门编号, 岗位编号) VALUES (7, ?, 'D1', ?)");
    for (const auto &[number, post] : {std::pair{1, "P1"}, {2, "P3"}, {2, "P2"}})
        d.exec(step, {number, s(post)});
    d.exec(s("INSERT INTO 预算计划 (计划编号, 年度, 部门代号, 预算体系编号, 审核状态, 审批环节序号) "
             "VALUES ('YS-1', 2024, 'D1', 'TX07', '审核中', 2)"));
    d.exec(s("INSERT INTO 预算计划审批 (计划编码, 环节序号, 部门代号, 岗位代号) VALUES ('YS-1', 2, 'D1', 'P2')"));

    const db::UpgradeReport report = db::upgradeSystemDatabase(d);
    EXPECT_EQ(report.restored, QStringList{kAllChanges[3]}) << report.describe().join(s("\n")).toStdString();
    EXPECT_EQ(report.names(What::Added), QStringList{s("ux_预算审核路径设置_环节")});
    EXPECT_EQ(drive::column("SELECT 环节序号 || ' ' || 岗位编号 FROM 预算审核路径设置 ORDER BY 环节序号"),
              (QStringList{s("1 P1"), s("2 P2"), s("3 P3")}));
    EXPECT_EQ(drive::column("SELECT p.审批环节序号 || ' ' || a.环节序号 || ' ' || a.岗位代号 FROM 预算计划 p "
                            "INNER JOIN 预算计划审批 a ON a.计划编码 = p.计划编号"),
              QStringList{s("2 2 P2")});
    EXPECT_TRUE(onlyIn(newShape(), db::SchemaShape::read(d).lines()).isEmpty());
    EXPECT_TRUE(db::upgradeSystemDatabase(d).isEmpty());
}

// Unique indexes an upgrade makes again, where rows written meanwhile hold a
// value twice: the upgrade stops before it and names every such index at
// once, with the values and the IDs of the rows to mend, and what to do,
// never the database's bare words, and changes nothing.
TEST(Upgrade, RowsThatUniqueIndexesWouldRefuseAreNamedWithTheirIdsAllAtOnce) {
    test::TestDatabase current;
    const db::Db d = current.db();
    d.exec(s("DROP INDEX ux_员工档案_工号"));
    d.exec(s("DROP INDEX ux_经费类别设置_经费类别编号"));
    test::OrgBuilder org(d);
    for (const char *name : {"张三", "李四"})
        org.employee(s("1001"), s(name), s("x"));
    org.employee(s("1002"), s("王五"), s("x"));
    const auto employee = [&](const char *name) {
        return d.scalar(s("SELECT ID FROM 员工档案 WHERE 姓名 = ?"), {s(name)}).toString();
    };
    QStringList categories;
    for (const char *code : {"C7", "C7", "C7", "C8"})
        categories << QString::number(d.insertReturningId(
            s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称) VALUES (?, '类别')"), {s(code)}));
    const QStringList before = db::SchemaShape::read(d).lines();
    try {
        db::upgradeSystemDatabase(d);
        ADD_FAILURE() << "upgraded";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.description(),
                  s("无法建立 2 个唯一索引，表中有多行的值相同：\n"
                    "010_organisation.sql: 唯一索引 ux_员工档案_工号，表 员工档案 中有多行的（工号）相同：（1001）ID 为 %1、%2 的 2 行\n"
                    "020_masterdata.sql: 唯一索引 ux_经费类别设置_经费类别编号，表 经费类别设置 中有多行的（经费类别编号）相同："
                    "（C7）ID 为 %3、%4、%5 的 3 行\n"
                    "请先改正或删除重复的行（每组只留一行），再运行 tessaly-admin upgrade。")
                      .arg(employee("张三"), employee("李四"), categories[0], categories[1], categories[2]))
            << e.description().toStdString();
    }
    EXPECT_EQ(db::SchemaShape::read(d).lines(), before);
    d.exec(s("DELETE FROM 员工档案 WHERE 姓名 = '李四'"));
    d.exec(s("DELETE FROM 经费类别设置 WHERE 经费类别编号 = 'C7' AND ID <> ?"), {categories[0]});
    EXPECT_EQ(db::upgradeSystemDatabase(d).names(What::Added),
              (QStringList{s("ux_员工档案_工号"), s("ux_经费类别设置_经费类别编号")}));
}

// The build before this one gave PostgreSQL's pending lists an index that
// carried their columns, the unbounded summary among them: a database it
// made, holding a waiting form, gets this build's index in its place, and a
// form with a long summary can then wait for the cashier.
TEST(Upgrade, TheLastBuildsPendingIndexThatCarriedTheSummaryIsReplaced) {
    if (!test::usingPostgres())
        GTEST_SKIP() << "on SQLite the last build made this build's pending index";
    const QStringList fresh = newShape();
    test::TestDatabase last;
    const db::Db d = last.db();
    d.exec(s("DROP INDEX ix_报销单表_待付款"));
    d.exec(s("CREATE INDEX ix_报销单表_待付款单 ON 报销单表 (付款方式, 报销日期, 报销单ID) "
             "INCLUDE (部门代号, 报销单编号, 审批日期, 报销人姓名, 摘要, 金额, 发卡银行, 银行卡号, 对方单位名称, 对方银行, "
             "对方帐号, 报销单来源, 报销单类别, 凭证编号) "
             "WHERE 报批日期 IS NOT NULL AND 审批日期 IS NOT NULL AND 审批通过 = 1 AND 财务支付确认日期 IS NULL "
             "AND 报销支付单编号 IS NULL AND 出纳退回 = 0 AND 作废日期 IS NULL"));
    EXPECT_THROW(addWaitingForm(d, "BX-LONG"), db::DbError);
    const qint64 waiting = addForm(d, "BX-SHORT", "办学经费", "C1", QDate(2024, 5, 2), true, false);
    d.exec(s("UPDATE 报销单表 SET 审批日期 = ?, 付款方式 = '现金' WHERE 报销单ID = ?"), {QDate(2024, 5, 3), waiting});

    const db::UpgradeReport report = db::upgradeSystemDatabase(d);
    EXPECT_EQ(report.names(What::Removed), QStringList{s("ix_报销单表_待付款单")});
    EXPECT_EQ(report.names(What::Added), QStringList{s("ix_报销单表_待付款")});
    const QStringList upgraded = db::SchemaShape::read(d).lines();
    EXPECT_TRUE(onlyIn(upgraded, fresh).isEmpty()) << onlyIn(upgraded, fresh).join(s("\n")).toStdString();
    EXPECT_TRUE(onlyIn(fresh, upgraded).isEmpty()) << onlyIn(fresh, upgraded).join(s("\n")).toStdString();
    d.exec(s("UPDATE 报销单表 SET 摘要 = ? WHERE 报销单ID = ?"), {longSummary(), waiting});
    EXPECT_NO_THROW(addWaitingForm(d, "BX-LONG-2"));
    EXPECT_EQ(drive::column("SELECT 报销单编号 FROM 报销单表 WHERE LENGTH(摘要) = 30000 ORDER BY 1"),
              (QStringList{s("BX-LONG-2"), s("BX-SHORT")}));
}

// A database whose pending lists' indexes an earlier build made without the
// summary (change 007's): change 009 makes them again, and the report names
// them, not their definitions of twenty columns and five conditions each.
TEST(Upgrade, IndexesMadeAgainAreNamedNotSpelledOut) {
    if (test::usingPostgres())
        GTEST_SKIP() << "the pending lists' own indexes are SQLite's";
    test::TestDatabase database;
    const db::Db d = database.db();
    d.exec(s("DELETE FROM 结构变更 WHERE 变更号 = 9"));
    d.exec(s("DROP INDEX ix_报销单表_待付现金"));
    d.exec(s("DROP INDEX ix_报销单表_待付网银"));
    for (const db::SchemaChange &c : db::readSchemaChanges(d, db::SchemaFolders().changes))
        if (c.number == 7)
            for (const auto &[file, sql] : c.statements)
                d.exec(sql);
    const QStringList said = db::upgradeSystemDatabase(d).describe();
    EXPECT_TRUE(said.contains(s("改变了 2 个索引：ix_报销单表_待付现金、ix_报销单表_待付网银"))) << said.join(s("\n")).toStdString();
}

// The admin tool's upgrade of an earlier build's database: every line of its
// report fits a terminal, a long list running on indented lines; on
// PostgreSQL, where the workstations have no role of their own, one line
// says what that allows and what to do; and `hand-overs` then says that its
// records start at the upgrade, since the earlier build kept none.
TEST(Upgrade, TheAdminToolsReportFitsAndSaysWhereTheHandOversStart) {
    EarlierDatabase earlier("before-the-mark");
    const QStringList target = test::adminTarget(earlier.settings());
    const QDateTime before = dates::fromDb(earlier.db().scalar(s("SELECT ") + earlier.db().dialect().now()));
    const test::AdminResult upgraded = test::runAdmin(QStringList{s("upgrade")} + target);
    db::Db::close(s("admin"));
    ASSERT_EQ(upgraded.rc, 0) << upgraded.err.toStdString();
    const QString prefix = s("数据库 ") + earlier.settings().database + QLatin1Char(' ');
    QStringList lines = upgraded.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const auto advice = [](const QString &line) { return line.contains(s("workstation-role --role")); };
    EXPECT_EQ(lines.removeIf(advice), test::usingPostgres() ? 1 : 0) << upgraded.out.toStdString();
    const auto columns = [](const QString &text) {
        return std::accumulate(text.begin(), text.end(), 0, [](int n, QChar c) { return n + (c.unicode() >= 0x1100 ? 2 : 1); });
    };
    for (const QString &line : lines)
        EXPECT_LE(columns(line.startsWith(prefix) ? line.mid(prefix.size()) : line), 160) << line.toStdString();
    EXPECT_FALSE(lines.filter(QRegularExpression(s("^    ix_"))).isEmpty()) << upgraded.out.toStdString();

    const test::AdminResult listed = test::runAdmin(QStringList{s("hand-overs")} + target);
    db::Db::close(s("admin"));
    const QDateTime since = dates::fromDb(earlier.db().scalar(s("SELECT 应用日期 FROM 结构变更 WHERE 变更号 = 11")));
    EXPECT_GE(since, before);
    // A SQLite file has no server: every record's address and role are the workstation's word.
    const QString whoWrote = test::usingPostgres()
                                 ? s("，此前的登录没有记录\n")
                                 : s("。这是 SQLite 数据库文件，没有服务器：每条记录的客户端地址和数据库角色都由工作站自己写入，未经核实\n");
    EXPECT_EQ(listed.out, prefix + s("自 ") + since.toString(s("yyyy-MM-dd HH:mm:ss")) +
                              s(" 起记录命令行传入的登录（数据库建立或升级到本版本之时）") + whoWrote + prefix +
                              s("中没有命令行传入的登录记录\n"));
}

const bool upgradeTaskRegistered = test::registerChildTask(
    s("upgrade-database"), [](const db::Db &conn, const QStringList &) {
        const db::MaintenanceScope upgrading = db::MaintenanceScope::forTests(db::Maintenance::AdminUpgrade);
        return db::upgradeSystemDatabase(conn).changes.isEmpty() ? 10 : 0;
    });

// Four workstations connect to an earlier build's database at once: one
// upgrades it, the others wait for it and find nothing left to do.
TEST(Upgrade, WorkstationsUpgradingAtOnceTakeTurns) {
    newShape();
    EarlierDatabase earlier("before-the-mark");
    const auto outcomes = test::runTogether(s("upgrade-database"), earlier.settings(), {{}, {}, {}, {}});
    int upgraded = 0;
    for (const test::ChildOutcome &o : outcomes) {
        EXPECT_TRUE(o.exitCode == 0 || o.exitCode == 10) << o.exitCode << " " << o.output.toStdString();
        upgraded += o.exitCode == 0;
    }
    EXPECT_EQ(upgraded, 1);
    EXPECT_EQ(drive::column("SELECT COUNT(*) FROM 结构变更"), QStringList{QString::number(kAllChanges.size())});
    const QStringList extra = onlyIn(db::SchemaShape::read(earlier.db()).lines(), newShape());
    EXPECT_TRUE(extra.isEmpty()) << extra.join(s("\n")).toStdString();
}

// After the upgrade the windows whose columns changed work on the old rows
// and on new ones: the register's editor saves an old contract, and the
// budget system window adds a row to a system whose ID needs 64 bits.
TEST(Upgrade, TheWindowsOfTheChangedColumnsOpenAndSave) {
    newShape();
    EarlierDatabase earlier("before-the-mark");
    const db::Db d = earlier.db();
    db::upgradeSystemDatabase(d);
    contracts::registerContractsWindows();
    core::logon().setFields({s("E1"), s("张三"), s("D1"), s("合同处"), s("P1"), s("处长"), s("DC"), s("职能部门"),
                             s("PC"), s("岗位类别")});
    // 张三 logs in at his post, which the register and the budget systems are granted.
    test::OrgBuilder org(d);
    org.assign(s("E1"), s("P1"), true);
    org.grant(s("GW"), s("P1"));
    for (const char *control : {"frm合同管理", "Frm预算计划体系设置"})
        org.privilege(s("GW"), s(control), true);
    d.exec(s("UPDATE 员工档案 SET 帐号密码 = ? WHERE 工号 = 'E1'"), {test::quickPasswordHash(s("x"))});
    test::startSessionAs(d, s("E1"), s("x"), s("D1"), s("P1"));
    d.exec(s("INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别, 对应科目, 字) VALUES ('T1', '采购', '付款合同', '501', 'FK')"));
    dlg::DialogScript script;

    frm合同管理 *list = form<frm合同管理>();
    list->Show(vbModeless);
    list->Option2->click();
    drive::click(list->Command1);
    ASSERT_EQ(list->MSFlexGrid1->Rows(), 2) << script.lastText().toStdString();
    EXPECT_EQ(list->MSFlexGrid1->TextMatrix(1, 1), s("C-OLD"));
    drive::clickCell(list->MSFlexGrid1, 1, 1);
    EXPECT_EQ(script.texts(), QStringList{s("C-OLD 旧合同会签之中，请等待会签结果")});  // not yet submitted
    drive::click(list->Command2);
    Frm合同信息 *editor = form<Frm合同信息>();
    EXPECT_EQ(editor->Text1[1]->text(), s("C-OLD"));
    drive::type(editor->Text1[0], s("旧合同改名"));
    drive::click(editor->Command2);
    EXPECT_EQ(drive::column("SELECT 合同名称 FROM 合同信息 WHERE 合同编号 = 'C-OLD'"), QStringList{s("旧合同改名")});
    drive::unloadAll();

    const qint64 big = qint64(3000000000);
    d.exec(s("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES ('5010201', '办公费')"));
    d.exec(s("INSERT INTO 预算体系索引 (ID, 体系编号, 体系名称, 部门类别代号, 预算类型, 预算控制, 起始日期, 平行审批) "
             "VALUES (?, 'TX99', '大号体系', 'DC', '预算主表', '年度控制', ?, 0)"),
           {big, QDate(2026, 1, 1)});
    auto *f = form<Frm预算计划体系设置>();
    f->Show();
    QApplication::processEvents();
    for (int r = 1; r < f->MSFlexGrid1->Rows(); ++r)
        if (f->MSFlexGrid1->TextMatrix(r, 0) == s("TX99") || f->MSFlexGrid1->TextMatrix(r, 1) == s("TX99"))
            drive::clickCell(f->MSFlexGrid1, r, 1);
    ASSERT_EQ(f->CurrentSystemID, big);
    f->TabStrip1->setSelectedIndex(2);
    drive::type(f->Text3[0], s("5010201"));
    drive::type(f->Text3[1], s("办公费"));
    f->Combo5->setListIndex(0);
    f->Combo6->setListIndex(0);
    f->Combo3->setListIndex(0);
    drive::click(f->Command10);
    EXPECT_EQ(script.texts().size(), 1) << script.lastText().toStdString();
    EXPECT_EQ(drive::column("SELECT 体系ID, 序, 明细科目代号 FROM 预算体系明细表 WHERE 体系ID = ?", {big}),
              QStringList{s("3000000000 1 5010201")});
    drive::unloadAll();
    core::logon().clear();
    core::endSession();
}

// Rows an earlier build or another program stored that the kinds of this
// build refuse (a plan row of amount 0, a project without its leader and
// with an amount of 0) are kept by the upgrade and stay editable: a save of
// such a row that leaves the value as it stands, its leader of none
// included, is taken. The value is no licence for any other row.
TEST(Upgrade, RowsTheKindsNowRefuseAreKeptAndEditableInTheirOwnRowOnly) {
    newShape();
    EarlierDatabase earlier("before-the-record");
    const db::Db d = earlier.db();
    const auto stored = [&](const char *sql, const QVariantList &values = {}) {
        test::execAsAnotherProgram(d, s(sql), values);
    };
    stored("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES ('501', '办公费')");
    stored("INSERT INTO ZX专项信息 (专项编号, 专项名称, 专项经费, 开始日期, 执行日期) VALUES ('ZX1', '专项', 1000, ?, ?)",
           {QDate(2024, 1, 1), QDate(2024, 1, 1)});
    stored("INSERT INTO ZX专项经费计划 (专项编号, 经费代号, 经费) VALUES ('ZX1', '501', 1000)");
    for (const char *number : {"U9-BAD-1", "U9-OK-2"})
        stored("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对方单位, 合同起始日期, 合同签订日期, 签约人, 对方签约人, "
               "对应经费类别, 对应经费编号, 对应部门, 事务处理岗位, 合同状态, 合同建档人) "
               "VALUES (?, '旧合同', '付款合同', '对方', ?, ?, '甲', '乙', '专项经费', 'ZX1', 'D1', 'P1', '履行中', 'E1')",
               {s(number), QDate(2024, 1, 1), QDate(2024, 1, 1)});
    stored("INSERT INTO 合同收付款计划表 (收款, 合同编号, 日期, 金额, 科目编号, 科目名称) VALUES (0, 'U9-BAD-1', ?, 0, '501', '办公费')",
           {QDate(2024, 6, 1)});
    stored("INSERT INTO KT课题信息 (课题编号, 课题名称, 经费, 开始时间, CZYDH) VALUES ('KT-OLD', '旧课题', 0, ?, 'E1')",
           {QDate(2024, 3, 1)});
    db::upgradeSystemDatabase(d);
    EXPECT_EQ(drive::column("SELECT 合同编号 FROM 合同收付款计划表 WHERE 金额 = 0"), QStringList{s("U9-BAD-1")});

    // 张三 files contracts and keeps research projects at his post.
    test::OrgBuilder org(d);
    org.assign(s("E1"), s("P1"), true);
    org.grant(s("GW"), s("P1"));
    for (const QString &control : {contracts::kFilingRight.control, s("课题信息")})
        org.privilege(s("GW"), control, true);
    d.exec(s("UPDATE 员工档案 SET 帐号密码 = ? WHERE 工号 = 'E1'"), {test::quickPasswordHash(s("x"))});
    test::startSessionAs(d, s("E1"), s("x"), s("D1"), s("P1"));
    const core::ActingUser &user = core::actingUser();
    const auto contract = [&](const char *number) { return *contracts::loadContract(d, s(number))->image; };

    contracts::PlanRow row = contracts::loadPlanRows(d, s("U9-BAD-1")).front();
    row.date = QDate(2024, 7, 1);  // its amount of 0 as it stands
    EXPECT_TRUE(contracts::updatePlanRow(d, user, contract("U9-BAD-1"), *row.image, row).isDone());
    contracts::PlanRow another = row;
    another.image.reset();
    for (const char *number : {"U9-BAD-1", "U9-OK-2"}) {
        const db::WriteResult r = contracts::insertPlanRow(d, user, contract(number), another);
        EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused) << number;
        EXPECT_TRUE(r.reason.contains(s("“金额”不能为零"))) << number << ": " << r.reason.toStdString();
    }
    EXPECT_EQ(drive::column("SELECT 合同编号 FROM 合同收付款计划表 WHERE 金额 = 0"), QStringList{s("U9-BAD-1")});
    EXPECT_EQ(drive::column("SELECT COUNT(*) FROM 合同收付款计划表"), QStringList{s("1")});
    EXPECT_EQ(dates::dateFromDb(d.scalar(s("SELECT 日期 FROM 合同收付款计划表"))), QDate(2024, 7, 1));

    funds::research::Project project = *funds::research::loadProject(d, s("KT-OLD"));
    project.name = s("旧课题改名");  // its amount of 0 and its leader of none as they stand
    EXPECT_TRUE(funds::research::updateProject(d, user, *project.image, project).isDone());
    project = *funds::research::loadProject(d, s("KT-OLD"));
    EXPECT_EQ(project.name + s(" ") + project.leader, s("旧课题改名 "));
    project.leader = s("李四");
    EXPECT_TRUE(funds::research::updateProject(d, user, *project.image, project).isDone());
    project = *funds::research::loadProject(d, s("KT-OLD"));
    EXPECT_EQ(project.name + s(" ") + project.leader, s("旧课题改名 李四"));
    EXPECT_TRUE(project.amount.isZero());
    funds::research::Project fresh = project;
    fresh.number = s("KT-NEW");
    fresh.image.reset();
    EXPECT_TRUE(funds::research::insertProject(d, user, fresh).reason.contains(s("“课题经费”不能为零")));
    EXPECT_EQ(drive::column("SELECT 课题编号 FROM KT课题信息"), QStringList{s("KT-OLD")});
    core::logon().clear();
    core::endSession();
}

// What a workstation of an earlier build does when it logs in after the
// upgrade: it makes again the kept totals' triggers and functions it knows
// and finds missing, and fills the totals from the lines its way. What it
// finds there already it leaves.
void logInWithEarlierBuild(const db::Db &d, const char *build) {
    const QString totals = d.dialect().isPostgres() ? s("097_fund_use_totals.pg.sql") : s("097_fund_use_totals.sqlite.sql");
    // That build runs its files as its own schema code, data statements
    // (the totals it fills) among them.
    const db::MaintenanceScope earlierBuild = db::MaintenanceScope::forTests(db::Maintenance::AdminUpgrade);
    for (const QString &name : {s("096_fund_use_totals.sql"), totals}) {
        QFile f(schemaOf(build) + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        for (const QString &stmt : db::splitStatements(d.dialect().applyTokens(QString::fromUtf8(f.readAll())))) {
            try {
                d.execDefinition(stmt);
            } catch (const db::DbError &e) {
                EXPECT_TRUE(stmt.startsWith(s("CREATE"))) << e.description().toStdString();
            }
        }
    }
}

// An earlier build's workstation logs in after the upgrade and makes its
// per-row triggers again beside this build's (on PostgreSQL, where their
// names differ): while both stand every change counts twice. This build's
// next log-in retires them and counts the totals again from the lines.
TEST(Upgrade, TriggersAnEarlierBuildMakesAgainAreRetiredAndTheTotalsCountedAgain) {
    newShape();
    EarlierDatabase earlier("before-the-mark");
    const db::Db d = earlier.db();
    const bool pg = d.dialect().isPostgres();
    db::upgradeSystemDatabase(d);
    logInWithEarlierBuild(d, "before-the-mark");
    const auto monthTotal = [&] {
        return d.scalar(s("SELECT 计入金额 FROM 经费使用月计 WHERE 报销单类别 = '课题经费' AND 经费类别 = 'P1' "
                          "AND 科目代号 = 'X' AND 月份 = '202403'")).toLongLong();
    };
    EXPECT_EQ(monthTotal(), 115000);
    d.exec(s("UPDATE 报销单明细 SET 金额 = 金额 + 1 WHERE 科目代号 = 'X' "
             "AND 报销单ID = (SELECT 报销单ID FROM 报销单表 WHERE 报销单编号 = 'BX-1')"));
    EXPECT_EQ(monthTotal(), pg ? 135000 : 125000) << "the earlier build's triggers stand beside this build's";

    const db::UpgradeReport report = db::upgradeSystemDatabase(d);
    EXPECT_EQ(report.names(What::Removed).filter(s("经费使用计_")).size(), pg ? 6 : 0)
        << report.describe().join(s("\n")).toStdString();
    EXPECT_EQ(monthTotal(), 125000);
    keptcheck::expectKeptTablesAgreeWithLines(d, "after this build's next log-in");
    EXPECT_TRUE(onlyIn(db::SchemaShape::read(d).lines(), newShape()).isEmpty());
    d.exec(s("UPDATE 报销单明细 SET 金额 = 金额 - 1 WHERE 科目代号 = 'X'"));
    keptcheck::expectKeptTablesAgreeWithLines(d, "written after it");
}

// A database whose record holds a change this build does not have, made or
// upgraded by a later build (or by another build that gave the number to
// another change), is refused by the upgrade and by the admin tool before
// anything is written: this build would make again what the later one
// retired.
TEST(Upgrade, ADatabaseALaterBuildUpgradedIsRefused) {
    const QString refusal = s("此数据库已由较新版本升级，请先升级本工作站");
    const int next = QDir(s(":/changes")).entryList(QDir::Files, QDir::Name).last().section(QLatin1Char('_'), 0, 0).toInt() + 1;
    const struct {
        const char *what, *sql;
        QVariantList values;
    } cases[] = {
        {"a change numbered above this build's", "INSERT INTO 结构变更 (变更号, 名称) VALUES (?, ?)",
         {next, s("%1_from_a_later_build").arg(next, 3, 10, QLatin1Char('0'))}},
        {"a number this build gives another change", "UPDATE 结构变更 SET 名称 = ? WHERE 变更号 = 2",
         {s("002_something_else")}},
    };
    for (const auto &c : cases) {
        test::TestDatabase database;
        const db::Db d = database.db();
        d.exec(s(c.sql), c.values);
        d.exec(s("DROP INDEX ix_报销单表_类别经费"));  // something this build would make
        const QStringList before = db::SchemaShape::read(d).lines();
        try {
            db::upgradeSystemDatabase(d);
            ADD_FAILURE() << c.what << ": upgraded";
        } catch (const db::DbError &e) {
            EXPECT_EQ(e.description(), refusal) << c.what;
        }
        const test::AdminResult r = test::runAdmin(QStringList{s("upgrade")} + test::adminTarget(database.settings()));
        EXPECT_EQ(r.rc, 1) << c.what;
        EXPECT_TRUE(r.err.contains(refusal)) << c.what << ": " << r.err.toStdString();
        EXPECT_EQ(db::SchemaShape::read(d).lines(), before) << c.what;
    }
}

// The record alone is not trusted: a change it holds whose column is gone,
// or not of the change's type, is made again with its fill, and the
// database equals a new one.
TEST(Upgrade, ARecordedChangeWhoseColumnIsMissingIsMadeAgain) {
    newShape();
    EarlierDatabase earlier("before-the-record");
    const db::Db d = earlier.db();
    db::upgradeSystemDatabase(d);
    d.exec(s("ALTER TABLE 合同信息 DROP COLUMN 环节序号"));
    if (d.dialect().isPostgres())
        d.exec(s("ALTER TABLE 预算体系明细表 ALTER COLUMN 体系ID TYPE INTEGER"));
    else {
        // An earlier build's column as that build's upgrade left it.
        const db::MaintenanceScope upgrading = db::MaintenanceScope::forTests(db::Maintenance::AdminUpgrade);
        db::rebuildSqliteTable(d, s("预算体系明细表"), {{s("体系ID"), s("TYPE INTEGER")}});
    }

    const db::UpgradeReport report = db::upgradeSystemDatabase(d);
    const std::string said = report.describe().join(s("\n")).toStdString();
    EXPECT_EQ(report.restored, (QStringList{kAllChanges[0], kAllChanges[2]})) << said;
    EXPECT_TRUE(report.changes.isEmpty()) << said;
    EXPECT_EQ(report.names(What::Added), QStringList{s("合同信息.环节序号")}) << said;
    EXPECT_EQ(report.names(What::Changed), QStringList{s("预算体系明细表.体系ID")}) << said;
    EXPECT_TRUE(onlyIn(db::SchemaShape::read(d).lines(), newShape()).isEmpty());
    EXPECT_TRUE(onlyIn(newShape(), db::SchemaShape::read(d).lines()).isEmpty());
    EXPECT_EQ(drive::column("SELECT 合同编号, COALESCE(CAST(环节序号 AS VARCHAR(5)), '-') FROM 合同信息 ORDER BY 合同编号"),
              (QStringList{s("C-OLD -"), s("C-PAR 0"), s("C-SEQ 1")}));
    EXPECT_TRUE(db::upgradeSystemDatabase(d).isEmpty());
}

// Login roles of the PostgreSQL server, made for one test and dropped after
// it (declared before its databases, which go first).
class TestRoles {
public:
    explicit TestRoles(const QStringList &names) : names_(names) {
        for (const QString &n : names_)
            maintenance().exec(s("CREATE ROLE %1 LOGIN").arg(n));  // names the test makes
        db::Db::close(kConnection);
    }
    ~TestRoles() {
        try {
            for (const QString &n : names_)
                maintenance().exec(s("DROP ROLE IF EXISTS ") + n);
        } catch (const db::DbError &e) {
            ADD_FAILURE() << e.description().toStdString();
        }
        db::Db::close(kConnection);
    }
    TestRoles(const TestRoles &) = delete;
    TestRoles &operator=(const TestRoles &) = delete;

    // The role the tests connect as: the server's superuser.
    static QString superuser() {
        const QString u = qEnvironmentVariable("TESSALY_TEST_PG_USER");
        return u.isEmpty() ? s("postgres") : u;
    }

private:
    static db::Db maintenance() {
        return db::Db::open({qEnvironmentVariable("TESSALY_TEST_PG"), superuser(), QString(), s("postgres")}, kConnection);
    }
    inline static const QString kConnection = s("test-roles");
    QStringList names_;
};

// A role's name that no other test program running at once uses.
QString roleOfThisRun(const char *what) {
    return s("tessaly_%1_%2").arg(s(what)).arg(QCoreApplication::applicationPid());
}

// The tables, sequences, indexes and functions of the database's schema that
// a role other than `owner` owns.
QStringList ownedByOthers(const db::Db &d, const QString &owner) {
    QStringList out;
    for (const QSqlRecord &r : d.rows(
             s("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
               "WHERE n.nspname = current_schema() AND pg_get_userbyid(c.relowner) <> ? "
               "UNION SELECT p.proname FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
               "WHERE n.nspname = current_schema() AND pg_get_userbyid(p.proowner) <> ? ORDER BY 1"),
             {owner, owner}))
        out << r.value(0).toString();
    return out;
}

// Workstations log in as the role that owns the database: what an upgrade
// makes is that role's whoever runs it (the superuser, say), or every
// log-in would be refused the tables and functions it made. A role that
// cannot act as the owner is told whom to run it as, and what an earlier
// upgrade run as the superuser left to it is given back to the owner.
TEST(Upgrade, WhatAnUpgradeMakesBelongsToTheDatabasesOwner) {
    if (!test::usingPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    newShape();
    const QString owner = roleOfThisRun("owner"), reader = roleOfThisRun("reader");
    const QString superuser = TestRoles::superuser();
    const TestRoles roles({owner, reader});
    EarlierDatabase earlier("before-the-mark", owner);
    const auto connectAs = [&](const QString &role) { return db::Db::open(earlier.as(role)); };

    connectAs(owner).exec(s("GRANT SELECT ON ALL TABLES IN SCHEMA public TO ") + reader);
    const QStringList before = db::SchemaShape::read(earlier.db()).lines();
    try {
        db::upgradeSystemDatabase(connectAs(reader));
        ADD_FAILURE() << "upgraded by a role that cannot act as the owner";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.description().contains(owner)) << e.description().toStdString();
    }
    EXPECT_EQ(db::SchemaShape::read(connectAs(owner)).lines(), before);

    EXPECT_EQ(db::upgradeSystemDatabase(connectAs(superuser)).changes, ranOnThisDatabase(kChangesWithoutBills));
    EXPECT_EQ(ownedByOthers(earlier.db(), owner), QStringList{});
    EXPECT_TRUE(db::upgradeSystemDatabase(connectAs(owner)).isEmpty());
    EXPECT_EQ(earlier.db().scalar(s("SELECT COUNT(*) FROM 结构变更")).toInt(), kAllChanges.size());
    // A role that may read every table but not act as the owner finds the
    // upgraded database current, and is told so: nothing is to be written.
    connectAs(owner).exec(s("GRANT SELECT ON ALL TABLES IN SCHEMA public TO ") + reader);
    const test::AdminResult current = test::runAdmin(QStringList{s("upgrade")} + test::adminTarget(earlier.as(reader)));
    db::Db::close(s("admin"));
    EXPECT_EQ(current.rc, 0) << current.err.toStdString();
    EXPECT_EQ(current.out, s("数据库 %1 的结构已是最新\n").arg(earlier.settings().database));

    // An earlier build's upgrade run as the superuser left these to it.
    connectAs(superuser).exec(s("ALTER TABLE 结构变更 OWNER TO ") + superuser);
    earlier.db().exec(s("ALTER FUNCTION tf_编号于提交() OWNER TO ") + superuser);
    EXPECT_THROW(db::upgradeSystemDatabase(connectAs(owner)), db::DbError);
    const db::UpgradeReport report = db::upgradeSystemDatabase(connectAs(superuser));
    EXPECT_EQ(report.describe(), QStringList{s("把 2 个对象交还给数据库的所有者 %1：tf_编号于提交、结构变更").arg(owner)});
    EXPECT_EQ(ownedByOthers(earlier.db(), owner), QStringList{});
    EXPECT_TRUE(db::upgradeSystemDatabase(connectAs(owner)).isEmpty());

    // A table given to another program's role is not taken from it.
    connectAs(superuser).exec(s("ALTER TABLE 岗位类别 OWNER TO ") + reader);
    EXPECT_TRUE(db::upgradeSystemDatabase(earlier.db()).isEmpty());
    EXPECT_EQ(ownedByOthers(earlier.db(), owner), (QStringList{s("岗位类别"), s("岗位类别_pkey")}));
}

// A role that is neither the owner nor may act as it, and may not even read
// the tables (another program's login, a workstation's mistyped settings),
// is told which role to run the upgrade as, by the upgrade and by the admin
// tool, before the server's "permission denied" for a table; on a database
// whose upgrade is done too, where it cannot tell that nothing is to do.
TEST(Upgrade, ARoleThatIsNotTheOwnerIsToldWhichRoleToUse) {
    if (!test::usingPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    newShape();
    const QString owner = roleOfThisRun("owner"), stranger = roleOfThisRun("stranger");
    const TestRoles roles({owner, stranger});
    EarlierDatabase earlier("before-the-mark", owner);
    const QString toUse = s("请以数据库的所有者 %1 运行升级（现在是 %2）").arg(owner, stranger);
    const QStringList before = db::SchemaShape::read(earlier.db()).lines();
    for (const bool upgraded : {false, true}) {
        if (upgraded)
            db::upgradeSystemDatabase(db::Db::open(earlier.as(owner)));
        try {
            db::upgradeSystemDatabase(db::Db::open(earlier.as(stranger)));
            ADD_FAILURE() << "upgraded by a stranger";
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.description().startsWith(toUse)) << upgraded << ": " << e.description().toStdString();
        }
        const test::AdminResult r = test::runAdmin(QStringList{s("upgrade")} + test::adminTarget(earlier.as(stranger)));
        db::Db::close(s("admin"));
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(r.err.contains(toUse)) << upgraded << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(s("permission denied"))) << r.err.toStdString();
        // Not tried, so not failed: it could not even tell whether anything is to do.
        EXPECT_TRUE(r.err.startsWith(s("无法检查数据库 %1 的结构是否最新").arg(earlier.settings().database)))
            << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(s("升级失败"))) << r.err.toStdString();
        if (!upgraded) {
            EXPECT_EQ(db::SchemaShape::read(db::Db::open(earlier.as(owner))).lines(), before);
        }
    }
}

// A new demo database holds what an upgrade fills into a demo an earlier
// build made: each submitted contract the step its circulation started at.
TEST(Upgrade, ANewDemoHoldsWhatTheUpgradeFillsIn) {
    test::TestDatabase database;
    const db::Db d = database.db();
    QString said;
    QTextStream out(&said);
    admin::demo::fill(d, out);
    const char *steps = "SELECT 合同编号, COALESCE(CAST(环节序号 AS VARCHAR(5)), '-') FROM 合同信息 ORDER BY 合同编号";
    const QStringList demo = drive::column(steps);
    ASSERT_GE(demo.filter(QRegularExpression(s(" \\d+$"))).size(), 4) << demo.join(s(", ")).toStdString();
    d.exec(s("UPDATE 合同信息 SET 环节序号 = NULL"));
    for (const db::SchemaChange &c : db::readSchemaChanges(d, s(":/changes")))
        if (c.name == kAllChanges[2])
            for (const db::SchemaChange::Statement &stmt : c.statements)
                if (!stmt.sql.startsWith(s("ALTER TABLE")))
                    d.exec(stmt.sql);
    EXPECT_EQ(drive::column(steps), demo);
}

}  // namespace

