// The funds, plan and reimbursement tables as the rest of the system uses
// them: columns that readers name, the unique indexes behind allocated
// numbers, the annual-plan row rule, exact amounts and the year column.

#include "platform/db/Db.h"
#include "platform/db/Schema.h"
#include "platform/util/Money.h"
#include "funds/WindowDriving.h"
#include "support/QueryPlans.h"
#include "support/TestDb.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <set>

namespace {

using test::DbTest;

class SchemaTest : public DbTest {
protected:
    void SetUp() override {
        clearTables({QStringLiteral("预算详细"), QStringLiteral("预算计划"), QStringLiteral("报销单明细"),
                     QStringLiteral("报销单表")});
    }
};

struct Column {
    const char *table;
    const char *column;
};

// Columns that windows and reports of other areas name in their statements.
const Column kColumnsRelied[] = {
    {"财务科目", "科目代号"}, {"财务科目", "科目名称"}, {"财务科目", "终止日期"},
    {"财务科目", "上级科目代号"}, {"财务科目", "预算"}, {"财务科目", "非预算"},
    {"财务科目", "冲成本"}, {"财务科目", "向公司借款"}, {"财务科目", "其他"},
    {"财务科目", "费用类别"}, {"财务科目", "支出项"}, {"财务科目", "科目属性"},
    {"财务科目", "updatedate"},
    {"票据科目转换", "发票科目代号"}, {"票据科目转换", "会计科目代号"}, {"票据科目转换", "会计科目名称"},
    {"经费类别设置", "ID"}, {"经费类别设置", "经费类别编号"}, {"经费类别设置", "经费类别名称"},
    {"经费类别设置", "经费审批部门"}, {"经费类别设置", "经费审批岗位"}, {"经费类别设置", "用于报销"},
    {"经费类别设置", "年度结转"}, {"经费类别设置", "开始日期"}, {"经费类别设置", "终止日期"},
    {"经费类别设置", "说明"}, {"经费类别设置", "底色"}, {"经费类别设置", "CZYDH"},
    {"经费类别设置", "UpdateDate"},
    {"预算计划", "ID"}, {"预算计划", "计划编号"}, {"预算计划", "年度"}, {"预算计划", "审核通过"},
    {"预算计划", "审核完成日期"}, {"预算计划", "部门代号"}, {"预算计划", "预算体系编号"},
    {"预算计划", "预算类型"}, {"预算计划", "审核状态"}, {"预算计划", "审批环节序号"},
    {"预算计划", "czydh"}, {"预算计划", "updatedate"},
    {"预算详细", "ID"}, {"预算详细", "计划编号"}, {"预算详细", "经费类别"}, {"预算详细", "经费类别名称"},
    {"预算详细", "经费编号"}, {"预算详细", "经费名称"}, {"预算详细", "上年度结转"},
    {"预算详细", "年度预算总额"}, {"预算详细", "本年度结存"}, {"预算详细", "备注"},
    {"预算详细", "用于报销"}, {"预算详细", "是否结转"}, {"预算详细", "序"}, {"预算详细", "科目代码"},
    {"预算详细", "一月"}, {"预算详细", "六月"}, {"预算详细", "十一月"}, {"预算详细", "十二月"},
    {"预算详细", "公式"}, {"预算详细", "数据来源"}, {"预算详细", "数据代号"}, {"预算详细", "提取比例"},
    {"预算体系索引", "体系编号"}, {"预算体系索引", "体系名称"}, {"预算体系索引", "预算计划字"},
    {"预算体系索引", "部门类别代号"}, {"预算体系索引", "预算控制"}, {"预算体系索引", "平行审批"},
    {"预算体系索引", "起始日期"}, {"预算体系索引", "终止日期"}, {"预算体系索引", "利润计算公式"},
    {"预算体系索引", "利润计算对应科目"},
    {"预算体系明细表", "体系ID"}, {"预算体系明细表", "序"}, {"预算体系明细表", "明细科目代号"},
    {"预算体系明细表", "科目名称"}, {"预算体系明细表", "是否有公式"}, {"预算体系明细表", "数据来源"},
    {"预算体系明细表", "对应数据代号"}, {"预算体系明细表", "是否结转"}, {"预算体系明细表", "公式"},
    {"预算体系明细表", "终止日期"}, {"预算体系明细表", "月度预算输入方式"},
    {"预算调整审批单", "预算计划编号"}, {"预算调整审批单", "是否通过"}, {"预算调整审批单", "提交审批日期"},
    {"预算调整详细", "预算调整ID"}, {"预算调整详细", "月份"}, {"预算调整详细", "拟调整预算额"},
    {"预算调整详细", "原预算金额"},
    {"收入凭证", "收款部门编号"}, {"收入凭证", "凭证日期"}, {"收入凭证", "交审日期"},
    {"收入凭证", "作废日期"}, {"收入凭证", "审批日期"}, {"收入凭证", "审批同意"},
    {"收入凭证明细", "凭证ID"}, {"收入凭证明细", "贷方金额"},
    {"人事费用", "预算科目"}, {"人事费用", "金额"}, {"人事费用", "预算"}, {"人事费用", "预算部门"},
    {"人事费用", "日期"},
    {"KC领用单", "科目代号"}, {"KC领用单", "预算"}, {"KC领用单", "部门编号"}, {"KC领用单", "提交日期"},
    {"KT课题信息", "课题编号"}, {"KT课题信息", "经费"}, {"KT课题信息", "开始时间"},
    {"KT课题信息", "锁定"}, {"KT课题信息", "锁定日期"}, {"KT课题信息", "终止日期"},
    {"KT课题信息", "课题完成形式"}, {"KT课题经费计划", "经费代号"}, {"KT课题小组成员", "报销"},
    {"KT课题小组成员", "退出日期"}, {"KT课题报销审批路径", "审批人"}, {"KT课题类别信息", "类别"},
    {"KT课题级别信息", "级别"},
    {"ZX专项信息", "专项编号"}, {"ZX专项信息", "执行日期"}, {"ZX专项信息", "负责部门"},
    {"ZX专项信息", "负责岗位"}, {"ZX专项信息", "流水号"}, {"ZX专项经费计划", "经费代号"},
    {"ZX专项经费经办人员", "岗位"}, {"ZX专项经费经办人员", "终止日期"}, {"ZX专项经费报销审批路径", "序"},
    {"DG代管经费信息", "代管编号"}, {"DG代管经费信息", "执行"}, {"DG代管经费计划", "经费"},
    {"DG小组成员", "代管经费编号"}, {"DG小组成员", "负责人"}, {"DG代管经费报销审批路径", "工号"},
    {"额度计划", "编号"}, {"额度计划", "年份"}, {"额度计划", "经费科目"}, {"额度计划", "拨付日期"},
    {"额度计划详细", "额度"}, {"额度报销审批路径设置", "终止日期"}, {"额度报销审批路径设置", "CzyDh"},
    {"KT课题到款记录", "到款金额"}, {"KT课题到款记录明细", "到位金额"}, {"KT课题到款记录明细", "已到位"},
    {"ZX专项到款记录", "专项编号"}, {"ZX专项到款记录明细", "到位金额"},
    {"DG代管经费到款记录", "代管编号"}, {"DG代管经费到款记录明细", "到位金额"},
    {"KT课题划拨记录", "计划编号"}, {"KT课题划拨记录", "经费类别"}, {"KT课题划拨记录", "经费编号"},
    {"KT课题划拨记录", "划拨日期"}, {"KT课题划拨记录", "划拨金额"}, {"KT课题划拨记录明细", "累计划拨金额"},
    {"KT课题划拨记录明细", "金额"},
    {"报销单表", "报销单ID"}, {"报销单表", "报销单编号"}, {"报销单表", "流水号"}, {"报销单表", "经费类别"},
    {"报销单表", "报批日期"}, {"报销单表", "提交审批日期"}, {"报销单表", "审批通过"},
    {"报销单表", "作废日期"}, {"报销单表", "报销单来源"}, {"报销单表", "对应ID"},
    {"报销单表", "报销支付单编号"}, {"报销单表", "财务支付确认日期"}, {"报销单表", "出纳退回日期"},
    {"报销单表", "出纳退回原因"}, {"报销单表", "凭证编号"}, {"报销单表", "凭证流水号"},
    {"报销单表", "凭证打印日期"}, {"报销单表", "银行卡种类"}, {"报销单表", "相关签报"},
    {"报销单表", "合同编号"}, {"报销单表", "制单人"}, {"报销单表", "报销单类型"},
    {"报销单明细", "报销类型"}, {"报销单明细", "报销费用类别"},
    {"报销单明细", "报销单ID"}, {"报销单明细", "科目代号"}, {"报销单明细", "金额"},
    {"报销附件", "报销单明细ID"}, {"报销附件", "附件数量"}, {"报销附件", "采购单编号"},
    {"报销附件", "采购清单ID"}, {"报销审批路径", "审批环节序号"}, {"报销审批路径", "岗位代号"},
};

TEST_F(SchemaTest, ColumnsThatOtherAreasNameExist) {
    for (const Column &c : kColumnsRelied) {
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE 1=0")
                                .arg(QString::fromUtf8(c.column), QString::fromUtf8(c.table));
        EXPECT_NO_THROW(db().exec(sql)) << c.table << "." << c.column;
    }
}

// The analyses name these columns without their table in joins, so each
// must stand in exactly one of the joined tables.
TEST_F(SchemaTest, UnqualifiedColumnsOfTheAnalysesAreUnambiguous) {
    const char *statements[] = {
        "SELECT 报销类型, 报销费用类别, 报销单类型, 制单人, 出纳退回, 部门代号, 报批日期, 作废日期 "
        "FROM 报销单明细 "
        "INNER JOIN 报销单表 ON 报销单明细.报销单ID = 报销单表.报销单ID WHERE 1=0",
        "SELECT 审核通过, 审核完成日期, 年度 FROM 预算计划 "
        "INNER JOIN 预算详细 ON 预算计划.计划编号 = 预算详细.计划编号 WHERE 1=0",
        "SELECT 预算计划编号, SUM(拟调整预算额 - 原预算金额) FROM 预算调整审批单 "
        "INNER JOIN 预算调整详细 ON 预算调整审批单.ID = 预算调整详细.预算调整ID "
        "WHERE 1=0 GROUP BY 预算计划编号",
        "SELECT SUM(CASE WHEN 支出项 = 1 THEN 贷方金额 * -1 ELSE 贷方金额 END) FROM 收入凭证 "
        "INNER JOIN 收入凭证明细 ON 收入凭证.ID = 收入凭证明细.凭证ID "
        "INNER JOIN 财务科目 ON 收入凭证明细.科目代号 = 财务科目.科目代号 WHERE 1=0",
    };
    for (const char *sql : statements)
        EXPECT_NO_THROW(db().exec(QString::fromUtf8(sql))) << sql;
}

struct NumberIndex {
    const char *what;
    // The last placeholder takes the number; an earlier one a value that
    // differs at every insert.
    const char *insertSql;
    const char *first;
    const char *other;
};

// Every number the system allocates; a second workstation taking the same
// number must be refused by the database.
const NumberIndex kNumberIndexes[] = {
    {"annual plan", "INSERT INTO 预算计划 (计划编号, 年度) VALUES (?, 2015)", "JH-2015", "JH-2016"},
    {"department plan", "INSERT INTO 预算计划 (计划编号, 年度, 部门代号) VALUES (?, 2015, '0102')",
     "20150102YS01", "20150102YS02"},
    {"special fund", "INSERT INTO ZX专项信息 (专项编号, 专项名称) VALUES (?, 'n')", "ZX-00000001",
     "ZX-00000002"},
    {"managed fund", "INSERT INTO DG代管经费信息 (代管编号, 代管名称) VALUES (?, 'n')", "DG-000001",
     "DG-000002"},
    {"quota plan", "INSERT INTO 额度计划 (编号, 名称) VALUES (?, 'n')", "ED-00000001", "ED-00000002"},
    {"research receipt", "INSERT INTO KT课题到款记录 (到款记录编号, 课题编号) VALUES (?, 'K1')",
     "DK-00000001", "DK-00000002"},
    {"special receipt", "INSERT INTO ZX专项到款记录 (到款记录编号, 专项编号) VALUES (?, 'ZX-00000001')",
     "DK-00000001", "DK-00000002"},
    {"managed receipt", "INSERT INTO DG代管经费到款记录 (到款记录编号, 代管编号) VALUES (?, 'DG-000001')",
     "DK-00000001", "DK-00000002"},
    {"allocation", "INSERT INTO KT课题划拨记录 (划拨记录编号, 课题编号) VALUES (?, 'K1')", "DK-00000001",
     "DK-00000002"},
    {"reimbursement form", "INSERT INTO 报销单表 (报销单编号) VALUES (?)", "BX2015-000001",
     "BX2015-000002"},
    {"voucher", "INSERT INTO 报销单表 (报销单编号, 凭证编号) VALUES (?, ?)", "o201510000001",
     "o201510000002"},
    {"research project", "INSERT INTO KT课题信息 (课题编号, 课题名称) VALUES (?, 'n')", "K1", "K2"},
    {"finance subject", "INSERT INTO 财务科目 (科目代号, 科目名称) VALUES (?, 'n')", "101", "102"},
    {"fund category", "INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称) VALUES (?, 'n')", "01", "02"},
};

TEST_F(SchemaTest, EveryAllocatedNumberIsRefusedTwice) {
    clearTables({QStringLiteral("ZX专项信息"), QStringLiteral("DG代管经费信息"), QStringLiteral("额度计划"),
                 QStringLiteral("KT课题到款记录"), QStringLiteral("ZX专项到款记录"),
                 QStringLiteral("DG代管经费到款记录"), QStringLiteral("KT课题划拨记录"),
                 QStringLiteral("KT课题信息"), QStringLiteral("财务科目"), QStringLiteral("经费类别设置")});
    int inserts = 0;
    for (const NumberIndex &n : kNumberIndexes) {
        SCOPED_TRACE(n.what);
        const QString sql = QString::fromUtf8(n.insertSql);
        auto params = [&](const char *number) {
            QVariantList p;
            for (qsizetype i = 1; i < sql.count(QLatin1Char('?')); ++i)
                p << QStringLiteral("U%1").arg(++inserts);
            return p << QString::fromUtf8(number);
        };
        db().exec(sql, params(n.first));
        db().exec(sql, params(n.other));  // another number is fine
        try {
            db().exec(sql, params(n.first));
            ADD_FAILURE() << "a second row with " << n.first << " was stored";
        } catch (const db::DbError &e) {
            EXPECT_TRUE(db::isUniqueViolation(e)) << e.description().toStdString();
        }
    }
}

TEST_F(SchemaTest, AnnualPlanHoldsOneRowPerCategoryAndItemButDepartmentPlansMayRepeat) {
    const QString insertRow = QStringLiteral(
        "INSERT INTO 预算详细 (计划编号, 经费类别, 经费编号, 年度预算总额) VALUES (?, ?, ?, ?)");
    db().exec(insertRow, {QStringLiteral("JH-2015"), QStringLiteral("01"), QStringLiteral("101"),
                          QVariant::fromValue(Money::fromInt(100))});
    try {
        db().exec(insertRow, {QStringLiteral("JH-2015"), QStringLiteral("01"), QStringLiteral("101"),
                              QVariant::fromValue(Money::fromInt(5))});
        ADD_FAILURE() << "a second annual row for one category and item was stored";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(db::isUniqueViolation(e)) << e.description().toStdString();
    }
    // Another item, another category, another year's plan: all accepted.
    db().exec(insertRow, {QStringLiteral("JH-2015"), QStringLiteral("01"), QStringLiteral("102"), 0});
    db().exec(insertRow, {QStringLiteral("JH-2015"), QStringLiteral("02"), QStringLiteral("101"), 0});
    db().exec(insertRow, {QStringLiteral("JH-2016"), QStringLiteral("01"), QStringLiteral("101"), 0});
    // Department plan rows: the same values, also twice in one plan, and
    // rows that leave category and item empty.
    for (int i = 0; i < 2; ++i) {
        db().exec(insertRow, {QStringLiteral("20150102YS01"), QStringLiteral("01"), QStringLiteral("101"), 0});
        db().exec(insertRow, {QStringLiteral("20150102YS01"), QString(), QString(), 0});
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 预算详细")).toInt(), 8);
}

TEST_F(SchemaTest, AmountsSumExactly) {
    const qint64 form = db().insertReturningId(
        QStringLiteral("INSERT INTO 报销单表 (报销单编号) VALUES ('BX2015-000001')"), {}, QStringLiteral("报销单ID"));
    const char *amounts[] = {"0.1", "0.2", "12345678.05", "-0.0001"};
    Money expected;
    for (const char *a : amounts) {
        const Money m = *Money::parse(QString::fromUtf8(a));
        expected += m;
        db().exec(QStringLiteral("INSERT INTO 报销单明细 (报销单ID, 金额) VALUES (?, ?)"),
                  {form, QVariant::fromValue(m)});
    }
    const Money sum = Money::fromVariant(
        db().scalar(QStringLiteral("SELECT SUM(金额) FROM 报销单明细 WHERE 报销单ID = ?"), {form}));
    EXPECT_EQ(sum, expected);
    EXPECT_EQ(sum.toDbText(), QStringLiteral("12345678.3499"));

    const Money firstTwo = Money::fromVariant(db().scalar(
        QStringLiteral("SELECT SUM(金额) FROM 报销单明细 WHERE 报销单ID = ? AND 金额 > 0 AND 金额 < 1"), {form}));
    EXPECT_EQ(firstTwo, *Money::parse(QStringLiteral("0.3")));
}

// A new form is pending and payable without any writer storing the flags:
// the lists select 审批通过 = 0 and 出纳退回 = 0.
TEST_F(SchemaTest, NewFormStartsNotApprovedAndNotReturned) {
    db().exec(QStringLiteral("INSERT INTO 报销单表 (报销单编号) VALUES ('BX2015-000009')"));
    const auto rows = db().rows(QStringLiteral("SELECT 审批通过, 出纳退回, 报批日期 FROM 报销单表"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(0).toInt(), 0);
    EXPECT_FALSE(rows[0].value(0).isNull());
    EXPECT_EQ(rows[0].value(1).toInt(), 0);
    EXPECT_FALSE(rows[0].value(1).isNull());
    EXPECT_TRUE(rows[0].value(2).isNull());
}

// 年度 is an integer; a year bound as a number or as four-digit text finds
// the same plan, and the department readers' BETWEEN works.
TEST_F(SchemaTest, PlanYearMatchesNumberAndText) {
    db().exec(QStringLiteral("INSERT INTO 预算计划 (计划编号, 年度, 审核完成日期) VALUES ('JH-2015', ?, ?)"),
              {2015, QDate(2015, 3, 1)});
    db().exec(QStringLiteral("INSERT INTO 预算计划 (计划编号, 年度) VALUES ('20160102YS01', ?)"),
              {QStringLiteral("2016")});
    const QString byYear = QStringLiteral(
        "SELECT 计划编号 FROM 预算计划 WHERE 年度 = ? AND 审核完成日期 IS NOT NULL");
    EXPECT_EQ(db().scalar(byYear, {2015}).toString(), QStringLiteral("JH-2015"));
    EXPECT_EQ(db().scalar(byYear, {QStringLiteral("2015")}).toString(), QStringLiteral("JH-2015"));
    EXPECT_TRUE(db().scalar(byYear, {2016}).isNull());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 预算计划 WHERE 年度 BETWEEN ? AND ?"),
                          {2015, 2016}).toInt(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 年度 FROM 预算计划 WHERE 计划编号 = '20160102YS01'")).toInt(),
              2016);
}

using What = db::ShapeChange::What;

QStringList sortedLower(QStringList names) {
    for (QString &n : names)
        n = n.toLower();
    names.sort();
    return names;
}

// The most bytes a value of an index column takes, or -1 when its type sets
// no bound (text, bytes, a character type without a length). PostgreSQL
// gives the type, its modifier and its fixed length; SQLite the declared
// type, whose length is the one the system keeps its texts to.
qint64 mostBytes(const QString &type, int typeModifier, int fixedLength) {
    static const QRegularExpression sized(QStringLiteral(R"(^(?:N?VARCHAR|CHARACTER VARYING|N?CHAR|CHARACTER)\s*\((\d+)\))"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression numeric(QStringLiteral(R"(^(?:NUMERIC|DECIMAL)\s*\((\d+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression whole(QStringLiteral(R"(^(?:BIG|SMALL)?INT(?:EGER)?$|^(?:DATE|DATETIME|REAL|DOUBLE)$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (fixedLength > 0)
        return fixedLength;
    if (const auto m = sized.match(type); m.hasMatch())
        return 4 + 4 * m.captured(1).toLongLong();  // four bytes a character at most in UTF-8
    if (const auto m = numeric.match(type); m.hasMatch())
        return 8 + 2 * (m.captured(1).toLongLong() / 4 + 2);
    if (typeModifier < 0 && whole.match(type.trimmed()).hasMatch())
        return 8;
    return -1;
}

struct IndexColumn {
    QString index, column, type;
    qint64 bytes;
};

// Every column of every index of the database, key and covering ones, with
// the bound of its values.
std::vector<IndexColumn> indexColumns(const db::Db &d) {
    std::vector<IndexColumn> out;
    if (d.dialect().isPostgres()) {
        for (const QSqlRecord &r : d.rows(QStringLiteral(
                 "SELECT i.relname, a.attname, format_type(a.atttypid, a.atttypmod), a.atttypmod, a.attlen "
                 "FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_attribute a ON a.attrelid = i.oid "
                 "WHERE i.relnamespace = current_schema()::regnamespace ORDER BY 1, a.attnum")))
            out.push_back({r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                           mostBytes(r.value(2).toString(), r.value(3).toInt(), r.value(4).toInt())});
        return out;
    }
    for (const QSqlRecord &ix : d.rows(QStringLiteral("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index'")))
        for (const QSqlRecord &c : d.rows(
                 QStringLiteral("SELECT x.name, COALESCE(t.type, '?') FROM pragma_index_xinfo(?) x "
                                "LEFT JOIN pragma_table_info(?) t ON t.name = x.name WHERE x.cid <> -1"),
                 {ix.value(0), ix.value(1)}))
            out.push_back({ix.value(0).toString(), c.value(0).toString(), c.value(1).toString(),
                           mostBytes(c.value(1).toString(), -1, 0)});
    return out;
}

// No index holds a column without a bound, and no index row can outgrow
// what a PostgreSQL index takes (2,704 bytes): a row whose indexed values
// did not fit could never be written, so a form with a long summary could
// never be approved and a database holding one never upgraded. SQLite
// takes an index row of any length (a long one runs on over pages of its
// own), and its pending lists' indexes alone hold the summary, so that a
// list is read from its index whole (the long-summary tests write, approve
// and pay such forms there).
TEST_F(SchemaTest, NoIndexHoldsAnUnboundedColumn) {
    const std::set<std::pair<QString, QString>> sqliteTakesWhole{
        {QStringLiteral("ix_报销单表_待付现金"), QStringLiteral("摘要")},
        {QStringLiteral("ix_报销单表_待付网银"), QStringLiteral("摘要")}};
    std::map<QString, qint64> rowBytes;
    for (const IndexColumn &c : indexColumns(db())) {
        if (!db().dialect().isPostgres() && sqliteTakesWhole.contains({c.index, c.column}))
            continue;
        EXPECT_GE(c.bytes, 0) << c.index.toStdString() << " holds " << c.column.toStdString() << " ("
                              << c.type.toStdString() << ")";
        rowBytes[c.index] += std::max<qint64>(c.bytes, 0);
    }
    ASSERT_GT(rowBytes.size(), 100u);
    for (const auto &[index, bytes] : rowBytes)
        EXPECT_LE(bytes + 8, 2704) << index.toStdString();
}

// A database made by an earlier build lacks a table and an index added
// since (the usage reports read that index): the upgrade creates exactly
// those, the database works again, and a second upgrade finds nothing to do.
// A table with capitals in its name checks PostgreSQL's folded catalog names.
TEST_F(SchemaTest, UpgradeCreatesWhatAnEarlierBuildLacked) {
    EXPECT_TRUE(db::upgradeSystemDatabase(db()).isEmpty()) << "a fresh database is current";
    db().exec(QStringLiteral("DROP INDEX ix_报销单表_类别经费"));
    db().exec(QStringLiteral("DROP TABLE KC采购付款记录"));

    const db::UpgradeReport report = db::upgradeSystemDatabase(db());
    EXPECT_EQ(sortedLower(report.names(What::Added)),
              sortedLower({QStringLiteral("KC采购付款记录"), QStringLiteral("ix_KC采购付款记录_计划"),
                           QStringLiteral("ix_KC采购付款记录_报销单"), QStringLiteral("ix_报销单表_类别经费")}))
        << report.describe().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(report.changes.isEmpty());
    // The new table's columns and key go without saying; the indexes are named.
    const QStringList said = report.describe();
    ASSERT_EQ(said.size(), 2) << said.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("新建了 1 个表："))) << said[0].toStdString();
    EXPECT_TRUE(said[1].startsWith(QStringLiteral("新建了 3 个索引："))) << said[1].toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KC采购付款记录")).toInt(), 0);
    if (!db().dialect().isPostgres()) {
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 报销单表 INDEXED BY ix_报销单表_类别经费 "
                                             "WHERE 报销单类别 = 1")).toInt(), 0);
    }
    EXPECT_TRUE(db::upgradeSystemDatabase(db()).isEmpty());
}

// Whether the database holds an object of this name (PostgreSQL folds
// unquoted names to lower case).
bool holds(const db::Db &d, const QString &name) {
    const QString sql = d.dialect().isPostgres()
                            ? QStringLiteral("SELECT COUNT(*) FROM pg_class WHERE relname = lower(?)")
                            : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = ?");
    return d.scalar(sql, {name}).toInt() > 0;
}

// The statements an upgrade runs.
QStringList statementsOfUpgrade(const db::Db &d, const db::SchemaFolders &folders, db::UpgradeReport *report) {
    QStringList run;
    for (const auto &[sql, values] : test::statementsOf([&] { *report = db::upgradeSystemDatabase(d, folders); }))
        run << sql.simplified();
    return run;
}

QStringList writesOf(const QStringList &statements) {
    return statements.filter(QRegularExpression(QStringLiteral("^(?!SELECT|BEGIN|COMMIT)")));
}

// On PostgreSQL the upgrade compares the watch's triggers and the functions
// with what a new database has, by making each kind once in the session's
// temporary schema and reading it back: those statements, and the catalog
// reads of that comparison.
bool comparesWithANewDatabase(const QString &statement) {
    static const QRegularExpression re(
        QStringLiteral("pg_temp|tessaly_probe|pg_my_temp_schema|to_regprocedure|pg_get_triggerdef\\(t\\.oid\\), format|"
                       "pg_get_functiondef"));
    return re.match(statement).hasMatch();
}

QStringList besidesTheComparison(QStringList statements) {
    statements.removeIf(comparesWithANewDatabase);
    // the comparison's own transaction, of temporary objects alone
    statements.removeIf([](const QString &s) { return s == QStringLiteral("BEGIN") || s == QStringLiteral("COMMIT"); });
    return statements;
}

// Indexes that earlier builds made and this one retired, as they made them.
const char *const kRetiredIndexes[][2] = {
    {"ix_报销单表_类别单号",
     "CREATE INDEX ix_报销单表_类别单号 ON 报销单表 (报销单类别, 报销单ID, 经费类别, 报销日期, 报批日期, "
     "出纳退回日期, 审批日期, 审批通过, 作废日期)"},
    {"ix_报销单表_支付单", "CREATE INDEX ix_报销单表_支付单 ON 报销单表 (报销支付单编号)"},
    {"ix_报销单表_待支付",
     "CREATE INDEX ix_报销单表_待支付 ON 报销单表 (付款方式, 报销日期) WHERE 财务支付确认日期 IS NULL"},
    {"ix_KT课题经费计划_课题", "CREATE INDEX ix_KT课题经费计划_课题 ON KT课题经费计划 (课题编号, 经费代号)"},
};

// A current database costs the upgrade a few catalog reads and no write nor
// transaction; one that still holds retired indexes loses them in one
// transaction, and nothing else of their files runs again; a new database
// never had them.
TEST_F(SchemaTest, UpgradeDropsRetiredObjectsAndLeavesACurrentDatabaseAlone) {
    db::UpgradeReport report;
    QStringList run = statementsOfUpgrade(db(), {}, &report);
    EXPECT_TRUE(report.isEmpty());
    // On PostgreSQL also whether another role owns what the owner's should be,
    // and whether a table carries a rule.
    EXPECT_LE(besidesTheComparison(run).size(), db().dialect().isPostgres() ? 6 : 4) << run.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(writesOf(besidesTheComparison(run)).isEmpty()) << run.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(run.filter(QRegularExpression(QStringLiteral("^BEGIN"))).size(), db().dialect().isPostgres() ? 1 : 0);
    QStringList expected;
    for (const auto &[name, definition] : kRetiredIndexes) {
        EXPECT_FALSE(holds(db(), QString::fromUtf8(name))) << name << " made by a new database";
        db().exec(QString::fromUtf8(definition));
        expected << QString::fromUtf8(name);
    }

    run = statementsOfUpgrade(db(), {}, &report);
    for (const QString &name : expected)
        EXPECT_FALSE(holds(db(), name)) << name.toStdString() << " kept";
    EXPECT_EQ(sortedLower(report.names(What::Removed)), sortedLower(expected));
    EXPECT_TRUE(report.names(What::Added).isEmpty());
    const QStringList writes = writesOf(besidesTheComparison(run));
    EXPECT_EQ(writes.size(), 4) << writes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(writes.filter(QRegularExpression(QStringLiteral("^DROP INDEX IF EXISTS "))).size(), 4);

    EXPECT_TRUE(db::upgradeSystemDatabase(db()).isEmpty());
}

void writeFile(const QString &path, const char *text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A folder of changes that a later build writes: this build's, and what the
// test adds to them. (The database records this build's changes; a folder
// without them would be an earlier build's.)
void copyThisBuildsChanges(const QTemporaryDir &folder) {
    for (const QString &f : QDir(QStringLiteral(":/changes")).entryList())
        ASSERT_TRUE(QFile::copy(QStringLiteral(":/changes/") + f, folder.path() + QLatin1Char('/') + f));
}

// A file whose only change is a retired object runs its drop alone: the
// fill of its table does not run a second time.
TEST_F(SchemaTest, DroppingARetiredObjectDoesNotRunItsFileAgain) {
    QTemporaryDir folder;
    writeFile(folder.path() + QStringLiteral("/010_sample.sql"),
              "CREATE TABLE 升级样例 (n INTEGER);\n"
              "INSERT INTO 升级样例 (n) VALUES (1);\n"
              "-- Retired.\n"
              "DROP INDEX IF EXISTS ix_升级样例_旧;\n");
    db().exec(QStringLiteral("CREATE TABLE 升级样例 (n INTEGER)"));
    db().exec(QStringLiteral("INSERT INTO 升级样例 (n) VALUES (1)"));
    db().exec(QStringLiteral("CREATE INDEX ix_升级样例_旧 ON 升级样例 (n)"));

    const db::UpgradeReport report = db::upgradeSystemDatabase(db(), {folder.path()});
    EXPECT_EQ(report.names(What::Removed), QStringList{QStringLiteral("ix_升级样例_旧")});
    EXPECT_TRUE(report.names(What::Added).isEmpty());
    EXPECT_FALSE(holds(db(), QStringLiteral("ix_升级样例_旧")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 升级样例")).toInt(), 1);
    db().exec(QStringLiteral("DROP TABLE 升级样例"));
}

// A new database records every numbered change as held: its schema files
// already give their shape, and no change runs on it.
TEST_F(SchemaTest, ANewDatabaseHoldsEveryNumberedChange) {
    QStringList files = QDir(QStringLiteral(":/changes")).entryList({QStringLiteral("*.sql")});
    QStringList expected;
    for (const QString &f : files)
        if (!expected.contains(f.section(QLatin1Char('_'), 0, 0)))
            expected << f.section(QLatin1Char('_'), 0, 0);
    ASSERT_FALSE(expected.isEmpty());
    QStringList recorded;
    for (const QSqlRecord &r : db().rows(QStringLiteral("SELECT 变更号 FROM 结构变更 ORDER BY 变更号")))
        recorded << QStringLiteral("%1").arg(r.value(0).toInt(), 3, 10, QLatin1Char('0'));
    EXPECT_EQ(recorded, expected);
}

// Numbered changes of a table, the way a later build writes them: a column
// retyped and one added with a default and filled, an index redefined under
// its name, one more column on a table the database does not hold yet. They run once, in order, in the upgrade's one
// transaction and are recorded; the table keeps its rows, indexes, triggers
// and the next ID it gives; the missing table is made whole by its schema
// file. A database that holds a change without its record (made by the
// build that brought it) is recognised by the columns: the change is
// recorded and its fill does not run again.
TEST_F(SchemaTest, NumberedChangesRunOnceInOrderAndKeepTheRows) {
    const bool pg = db().dialect().isPostgres();
    QTemporaryDir schema, changes;
    copyThisBuildsChanges(changes);
    writeFile(schema.path() + QStringLiteral("/010_sample.sql"),
              "CREATE TABLE 升级样例 (\n    ID {ID},\n    体系ID BIGINT NOT NULL,\n    名称 VARCHAR(20),\n"
              "    备注 VARCHAR(20) DEFAULT '无'\n);\n"
              "CREATE INDEX ix_升级样例_体系 ON 升级样例 (体系ID, 名称);\n"
              "CREATE TABLE 升级新表 (\n    ID {ID},\n    甲 INTEGER\n);\n");
    writeFile(changes.path() + QStringLiteral("/901_sample_ids.sql"),
              "ALTER TABLE 升级样例 ALTER COLUMN 体系ID TYPE BIGINT;\n");
    writeFile(changes.path() + QStringLiteral("/902_sample_note.sql"),
              "ALTER TABLE 升级样例 ADD COLUMN 备注 VARCHAR(20) DEFAULT '无';\n"
              "ALTER TABLE 升级新表 ADD COLUMN 甲 INTEGER;\n"
              "UPDATE 升级样例 SET 备注 = 名称 WHERE 名称 = '乙';\n"
              "DROP INDEX IF EXISTS ix_升级样例_体系;\n"
              "CREATE INDEX ix_升级样例_体系 ON 升级样例 (体系ID, 名称);\n");
    db().execDefinition(db().dialect().applyTokens(
        QStringLiteral("CREATE TABLE 升级样例 (ID {ID}, 体系ID INTEGER NOT NULL, 名称 VARCHAR(20))")));
    db().exec(QStringLiteral("CREATE INDEX ix_升级样例_体系 ON 升级样例 (体系ID)"));
    for (const char *name : {"甲", "乙", "丙"})
        db().exec(QStringLiteral("INSERT INTO 升级样例 (体系ID, 名称) VALUES (7, ?)"), {QString::fromUtf8(name)});
    db().exec(QStringLiteral("DELETE FROM 升级样例 WHERE 名称 = '丙'"));  // the next ID is 4 all the same
    if (!pg) {
        // A trigger of the table and one of another table that names it.
        db().execDefinition(QStringLiteral("CREATE TRIGGER tr_升级样例 AFTER DELETE ON 升级样例 BEGIN "
                                           "INSERT INTO 系统设置 (设置项, 设置值) VALUES ('样例', OLD.名称); END"));
        db().execDefinition(QStringLiteral("CREATE TRIGGER tr_升级样例_设置 AFTER DELETE ON 系统设置 "
                                           "WHEN OLD.设置项 = '样例' BEGIN DELETE FROM 升级样例 WHERE 名称 = OLD.设置值; END"));
    }

    const db::SchemaFolders folders{schema.path(), changes.path()};
    const db::UpgradeReport report = db::upgradeSystemDatabase(db(), folders);
    EXPECT_EQ(report.changes, (QStringList{QStringLiteral("901_sample_ids"), QStringLiteral("902_sample_note")}));
    EXPECT_EQ(drive::column("SELECT ID, 体系ID, 名称, 备注 FROM 升级样例 ORDER BY ID"),
              (QStringList{QStringLiteral("1 7 甲 无"), QStringLiteral("2 7 乙 乙")}));
    const db::SchemaShape shape = db::SchemaShape::read(db());
    EXPECT_EQ(shape.columnType(QStringLiteral("升级样例"), QStringLiteral("体系ID")).toLower(), QStringLiteral("bigint"));
    EXPECT_TRUE(shape.lines().filter(QStringLiteral("ix_升级样例_体系")).value(0).contains(QStringLiteral("名称")))
        << "the index redefined under its name";
    EXPECT_FALSE(shape.columnType(QStringLiteral("升级新表"), QStringLiteral("甲")).isEmpty());
    EXPECT_EQ(db().insertReturningId(QStringLiteral("INSERT INTO 升级样例 (体系ID, 名称) VALUES (?, '丁')"),
                                     {qint64(5000000000)}),
              4);
    EXPECT_EQ(drive::column("SELECT 变更号 FROM 结构变更 WHERE 变更号 > 900 ORDER BY 变更号"),
              (QStringList{QStringLiteral("901"), QStringLiteral("902")}));
    if (!pg) {
        EXPECT_EQ(shape.lines().filter(QStringLiteral("tr_升级样例")).size(), 2);
        db().exec(QStringLiteral("DELETE FROM 升级样例 WHERE 名称 = '丁'"));  // through both triggers
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 系统设置 WHERE 设置项 = '样例'")).toInt(), 1);
        db().exec(QStringLiteral("DELETE FROM 系统设置 WHERE 设置项 = '样例'"));
    }
    EXPECT_TRUE(db::upgradeSystemDatabase(db(), folders).isEmpty());

    // Without the record, the columns tell that both changes are there.
    db().exec(QStringLiteral("DELETE FROM 结构变更 WHERE 变更号 > 900"));
    db().exec(QStringLiteral("UPDATE 升级样例 SET 备注 = '改过' WHERE 名称 = '乙'"));
    EXPECT_TRUE(db::upgradeSystemDatabase(db(), folders).changes.isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 备注 FROM 升级样例 WHERE 名称 = '乙'")).toString(), QStringLiteral("改过"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 结构变更 WHERE 变更号 > 900")).toInt(), 2);

    if (!pg)
        db().exec(QStringLiteral("DROP TRIGGER tr_升级样例_设置"));
    db().exec(QStringLiteral("DROP TABLE 升级样例"));
    db().exec(QStringLiteral("DROP TABLE 升级新表"));
    db().exec(QStringLiteral("DELETE FROM 结构变更 WHERE 变更号 > 900"));
}

// The column definitions of a table, by column name.
std::map<QString, QString> columnsOf(const db::SchemaShape &shape, const QString &table) {
    std::map<QString, QString> out;
    for (const auto &[key, e] : shape.objects)
        if (key.first == db::SchemaObject::Column && e.table.compare(table, Qt::CaseInsensitive) == 0)
            out[e.name.section(QLatin1Char('.'), 1)] = e.definition;
    return out;
}

// Every ALTER COLUMN a change may write gives the column the shape a new
// table declared that way has (SQLite rebuilds the table for it), and keeps
// the rows; a row the new shape refuses fails the upgrade and changes nothing.
TEST_F(SchemaTest, ColumnAlterationsGiveTheShapeOfANewTable) {
    const char *finalShape = "(\n    a BIGINT,\n    b VARCHAR(10),\n    c INTEGER,\n    d INTEGER DEFAULT 0,\n"
                             "    e INTEGER NOT NULL\n)";
    QTemporaryDir schema, changes;
    copyThisBuildsChanges(changes);
    writeFile(schema.path() + QStringLiteral("/010_sample.sql"),
              (QByteArray("CREATE TABLE 升级列样例 ") + finalShape + ";\n").constData());
    writeFile(changes.path() + QStringLiteral("/903_sample_columns.sql"),
              "ALTER TABLE 升级列样例 ALTER COLUMN a TYPE BIGINT;\n"
              "ALTER TABLE 升级列样例 ALTER COLUMN b DROP DEFAULT;\n"
              "ALTER TABLE 升级列样例 ALTER COLUMN c DROP NOT NULL;\n"
              "ALTER TABLE 升级列样例 ALTER COLUMN d SET DEFAULT 0;\n"
              "ALTER TABLE 升级列样例 ALTER COLUMN e SET NOT NULL;\n");
    db().exec(QStringLiteral("CREATE TABLE 升级列样例 (a INTEGER, b VARCHAR(10) DEFAULT 'x', c INTEGER NOT NULL, "
                             "d INTEGER, e INTEGER)"));
    db().exec(QStringLiteral("CREATE TABLE 升级列目标 ") + QString::fromUtf8(finalShape));
    db().exec(QStringLiteral("INSERT INTO 升级列样例 (a, b, c, d, e) VALUES (1, 'p', 3, NULL, NULL)"));
    const db::SchemaFolders folders{schema.path(), changes.path()};

    // e holds a NULL: SET NOT NULL refuses the row, and nothing changes.
    const QStringList before = db::SchemaShape::read(db()).lines();
    EXPECT_THROW(db::upgradeSystemDatabase(db(), folders), db::DbError);
    EXPECT_EQ(db::SchemaShape::read(db()).lines(), before);

    db().exec(QStringLiteral("UPDATE 升级列样例 SET e = 5"));
    EXPECT_EQ(db::upgradeSystemDatabase(db(), folders).changes, QStringList{QStringLiteral("903_sample_columns")});
    const db::SchemaShape shape = db::SchemaShape::read(db());
    EXPECT_EQ(columnsOf(shape, QStringLiteral("升级列样例")), columnsOf(shape, QStringLiteral("升级列目标")));
    EXPECT_EQ(drive::column("SELECT a, b, c, COALESCE(d, -1), e FROM 升级列样例"), QStringList{QStringLiteral("1 p 3 -1 5")});

    db().exec(QStringLiteral("DROP TABLE 升级列样例"));
    db().exec(QStringLiteral("DROP TABLE 升级列目标"));
    db().exec(QStringLiteral("DELETE FROM 结构变更 WHERE 变更号 > 900"));
}

// Two changes written side by side under one number are refused before
// anything runs; the files of one change for either database are one change.
TEST_F(SchemaTest, TwoChangesUnderOneNumberAreRefused) {
    QTemporaryDir changes;
    copyThisBuildsChanges(changes);
    writeFile(changes.path() + QStringLiteral("/904_one.pg.sql"), "SELECT 1;\n");
    writeFile(changes.path() + QStringLiteral("/904_one.sqlite.sql"), "SELECT 1;\n");
    EXPECT_EQ(db::upgradeSystemDatabase(db(), {QStringLiteral(":/schema"), changes.path()}).changes,
              QStringList{QStringLiteral("904_one")});
    writeFile(changes.path() + QStringLiteral("/904_other.sql"), "SELECT 1;\n");
    try {
        db::upgradeSystemDatabase(db(), {QStringLiteral(":/schema"), changes.path()});
        ADD_FAILURE() << "upgraded";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.description(), QStringLiteral("两项结构变更用了同一个编号：904_one、904_other"));
    }
    db().exec(QStringLiteral("DELETE FROM 结构变更 WHERE 变更号 > 900"));
}

// A column the schema files declare and no change adds: the upgrade refuses
// such a database, says which columns it lacks and the statements that give
// them back, and leaves it as it was; run as told, they let the upgrade
// through.
TEST_F(SchemaTest, AColumnNoChangeAddsFailsTheUpgradeAndSaysHowToAddIt) {
    QTemporaryDir schema;
    writeFile(schema.path() + QStringLiteral("/010_sample.sql"),
              "CREATE TABLE 升级样例 (\n    n INTEGER,\n    遗漏 INTEGER,\n    标记 INTEGER NOT NULL DEFAULT 0,\n"
              "    名称 VARCHAR(20) NOT NULL UNIQUE\n);\n"
              "CREATE INDEX ix_升级样例_n ON 升级样例 (n);\n");
    db().exec(QStringLiteral("CREATE TABLE 升级样例 (n INTEGER)"));
    db().exec(QStringLiteral("INSERT INTO 升级样例 (n) VALUES (1)"));
    const QStringList before = db::SchemaShape::read(db()).lines();
    QString said;
    try {
        db::upgradeSystemDatabase(db(), {schema.path()});
        ADD_FAILURE() << "upgraded";
    } catch (const db::DbError &e) {
        said = e.description();
    }
    EXPECT_TRUE(said.startsWith(QStringLiteral("数据库缺少本版本的列 升级样例.遗漏、升级样例.标记、升级样例.名称，"))) << said.toStdString();
    const QStringList statements{QStringLiteral("ALTER TABLE 升级样例 ADD COLUMN 遗漏 INTEGER;"),
                                 QStringLiteral("ALTER TABLE 升级样例 ADD COLUMN 标记 INTEGER NOT NULL DEFAULT 0;"),
                                 QStringLiteral("ALTER TABLE 升级样例 ADD COLUMN 名称 VARCHAR(20);")};
    EXPECT_TRUE(said.endsWith(QStringLiteral("再运行 tessaly-admin upgrade：") + statements.join(QLatin1Char(' '))))
        << said.toStdString();
    EXPECT_EQ(db::SchemaShape::read(db()).lines(), before);

    for (const QString &statement : statements)
        db().exec(statement.chopped(1));
    EXPECT_EQ(db::upgradeSystemDatabase(db(), {schema.path()}).names(What::Added), QStringList{QStringLiteral("ix_升级样例_n")});
    db().exec(QStringLiteral("DROP TABLE 升级样例"));
}

}  // namespace

namespace {

bool carriesTheMark(const db::Db &d) {
    return d.scalar(QStringLiteral("SELECT COUNT(*) FROM 系统设置 WHERE 设置项 = '数据库' AND 设置值 = 'Tessaly'")).toInt() == 1;
}

int objectCount(const db::Db &d) {
    return d.scalar(d.dialect().isPostgres()
                        ? QStringLiteral("SELECT COUNT(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                         "WHERE n.nspname = current_schema()")
                        : QStringLiteral("SELECT COUNT(*) FROM sqlite_master"))
        .toInt();
}

// A new database carries the mark; one made before the mark existed (it
// holds the log-in's tables) gets it with its upgrade, in one transaction.
TEST_F(SchemaTest, OnlyADatabaseThisSystemMadeIsUpgradedAndMarked) {
    EXPECT_TRUE(carriesTheMark(db()));
    EXPECT_TRUE(db::isSystemDatabase(db()));
    EXPECT_TRUE(db::upgradeSystemDatabase(db()).isEmpty());

    db().exec(QStringLiteral("DELETE FROM 系统设置"));
    db().exec(QStringLiteral("DROP TABLE KC采购付款记录"));
    EXPECT_TRUE(db::isSystemDatabase(db())) << "made before the mark";
    EXPECT_TRUE(sortedLower(db::upgradeSystemDatabase(db()).names(What::Added)).contains(QStringLiteral("kc采购付款记录")));
    EXPECT_TRUE(carriesTheMark(db()));
    EXPECT_TRUE(db::upgradeSystemDatabase(db()).isEmpty());
}

// Another program's database, or an empty one, is refused and left exactly
// as it was: no table of this system appears in it. Tables named as the
// log-in's are not enough: they must hold the log-in's columns.
TEST(ForeignDatabase, IsRefusedAndLeftUntouched) {
    const struct {
        const char *what;
        std::vector<const char *> tables;
    } cases[] = {
        {"empty", {}},
        {"one name alike", {"CREATE TABLE notes (id INTEGER, body VARCHAR(100))", "CREATE TABLE 员工档案 (工号 VARCHAR(20))"}},
        {"the log-in's four tables without their columns",
         {"CREATE TABLE 员工档案 (ID INTEGER, 名字 VARCHAR(20))", "CREATE TABLE 岗位员工new (ID INTEGER)",
          "CREATE TABLE 岗位信息new (ID INTEGER)", "CREATE TABLE 职能部门new (ID INTEGER)"}},
    };
    for (const auto &c : cases) {
        test::TestDatabase foreign(false);
        const db::Db d = foreign.db();
        for (const char *sql : c.tables)
            d.exec(QString::fromUtf8(sql));
        const int before = objectCount(d);
        EXPECT_FALSE(db::isSystemDatabase(d)) << c.what;
        EXPECT_THROW(db::upgradeSystemDatabase(d), db::ForeignDatabaseError) << c.what;
        EXPECT_EQ(objectCount(d), before) << c.what;
    }
}

}  // namespace
