// Each column's kind of value is declared in the schema beside the column
// and checked by the database layer in every statement that writes the
// column, in every shape a write takes and in each of its rows, whoever
// writes it. This program links no area's code: every kind it sees comes
// from the schema compiled in.
#include "platform/db/SchemaModel.h"
#include "platform/db/TextLengths.h"
#include "platform/db/WrittenColumns.h"
#include "platform/util/Dates.h"
#include "platform/util/Money.h"

#include "support/TestDb.h"

#include "platform/db/GuardedWrite.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

TEST(SchemaKinds, AreReadFromTheSchemaBesideTheirColumns) {
    const db::SchemaModel &schema = db::SchemaModel::compiled();
    EXPECT_TRUE(schema.kindProblems().isEmpty()) << schema.kindProblems().join(s("\n")).toStdString();
    const QStringList declared = schema.columnsWithKinds();
    for (const char *column : {"财务科目.科目代号", "经费类别设置.经费类别编号", "票据科目转换.发票科目代号", "合同类型.合同类型编号",
                               "预算体系索引.体系编号", "预算体系索引.预算类型", "预算体系明细表.数据来源", "KT课题信息.课题编号",
                               "KT课题信息.开始时间", "ZX专项信息.专项编号", "DG代管经费信息.开始日期", "合同信息.合同名称",
                               "合同信息.合同起始日期", "合同收付款计划表.金额", "合同履行计划表.检查人"})
        EXPECT_TRUE(declared.contains(s(column))) << column;

    const db::ColumnKind *start = schema.table(s("kt课题信息"))->kindOf(s("开始时间"));
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->required);
    EXPECT_EQ(start->shape, db::ColumnKind::Shape::Date);
    EXPECT_EQ(start->box, s("立项日期"));
    const db::ColumnKind *type = schema.table(s("预算体系索引"))->kindOf(s("预算类型"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->allowed, QStringList({s("预算主表"), s("预算附表")}));
    EXPECT_EQ(schema.table(s("合同信息"))->kindOf(s("对方单位")), nullptr);
}

TEST(SchemaKinds, ADeclarationIsReadWordByWordOrNotAtAll) {
    using Shape = db::ColumnKind::Shape;
    const struct {
        const char *text;
        bool read;
        Shape shape = Shape::Any;
        bool required = false;
    } cases[] = {
        {"required", true, Shape::Any, true},
        {"required date, box 立项日期", true, Shape::Date, true},
        {"code or empty", true, Shape::Code},
        {"one of 甲|乙, box 类别", true, Shape::OneOf},
        {"required amount not zero", true, Shape::Amount, true},
        {"required date, written later", true, Shape::Date, true},
        {"written later", false},  // only a required column waits for its value
        {"code, date", false},     // one shape a column
        {"one of 甲||乙", false},  // an empty value is no value of a list
        {"mandatory", false},
        {"box", false},
    };
    for (const auto &c : cases) {
        const std::optional<db::ColumnKind> k = db::parseColumnKind(s(c.text));
        EXPECT_EQ(k.has_value(), c.read) << c.text;
        if (k && c.read) {
            EXPECT_EQ(k->shape, c.shape) << c.text;
            EXPECT_EQ(k->required, c.required) << c.text;
        }
    }
    // A schema whose declaration cannot be read says so, naming the column.
    QTemporaryDir dir;
    QFile f(dir.filePath(s("010_t.sql")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CREATE TABLE t_kinds (\n    a VARCHAR(5), -- kind: requried\n    b INTEGER -- kind: code\n);\n");
    f.close();
    const db::SchemaModel model = db::SchemaModel::fromFolder(dir.path());
    EXPECT_EQ(model.kindProblems(), QStringList({s("t_kinds.a: requried")}));
    EXPECT_EQ(model.columnsWithKinds(), QStringList({s("t_kinds.b")}));
}

// What a row of a write gives a column, as "column=what": "?n" the value
// bound at n, 'text' a literal, NULL, "kept" the row's own value, several
// joined by "|" ("first of" for a COALESCE), "*" an expression the check
// cannot judge (followed by the values bound inside it).
QString describe(const db::WrittenValue &v) {
    QStringList outcomes;
    for (const db::Outcome &o : v.outcomes) {
        switch (o.kind) {
        case db::Outcome::Kind::Bound: outcomes << s("?") + QString::number(o.param); break;
        case db::Outcome::Kind::Kept: outcomes << s("kept"); break;
        case db::Outcome::Kind::Literal:
            outcomes << (o.literal.isValid() ? s("'") + o.literal.toString() + s("'") : s("NULL"));
            break;
        }
    }
    QString what = v.firstNotNull ? s("first of ") + outcomes.join(QLatin1Char('|')) : outcomes.join(QLatin1Char('|'));
    if (!v.judged) {
        what = s("*");
        for (const int p : v.params)
            what += s("?") + QString::number(p);
    }
    return v.column + QLatin1Char('=') + what;
}

TEST(WrittenColumns, EveryShapeOfAWriteIsReadInEachOfItsRows) {
    const struct {
        const char *sql;
        QStringList values;
    } cases[] = {
        {"INSERT INTO 合同类型 (合同类型编号, 合同类型) VALUES (?, ?), (?, 'x'), (NULL, ?)",
         {"合同类型编号=?0", "合同类型=?1", "合同类型编号=?2", "合同类型='x'", "合同类型编号=NULL", "合同类型=?3"}},
        {"-- a note first\n/* and another */ UPDATE 合同类型 SET 合同类型编号 = ? WHERE ID = ?", {"合同类型编号=?0"}},
        {"WITH x AS (SELECT ? AS a) INSERT INTO 合同类型 (合同类型编号, 合同类型) SELECT ? AS c, a FROM x",
         {"合同类型编号=?1", "合同类型=*"}},
        {"WITH RECURSIVE x (n) AS (SELECT 1) UPDATE 合同类型 SET 合同类型 = ? WHERE ID = ?", {"合同类型=?0"}},
        {"INSERT INTO 财务科目 (科目代号, 科目名称) VALUES (?, ?) ON CONFLICT (科目代号) DO UPDATE SET 科目名称 = ?, "
         "上级科目代号 = excluded.上级科目代号, 科目代号 = excluded.科目代号 WHERE 财务科目.科目代号 = ?",
         {"科目代号=?0", "科目名称=?1", "科目名称=?2", "上级科目代号=*", "科目代号=kept"}},
        {"INSERT OR REPLACE INTO 合同类型 (合同类型编号) SELECT ? UNION ALL SELECT ? FROM 合同类型 WHERE ID = ? "
         "UNION SELECT 合同类型 FROM 合同类型",
         {"合同类型编号=?0", "合同类型编号=?1", "合同类型编号=*"}},
        {"REPLACE INTO 合同类型 (合同类型编号, 合同类型) VALUES (?, '')", {"合同类型编号=?0", "合同类型=''"}},
        {"UPDATE 合同类型 AS t SET 合同类型编号 = (SELECT ?), 合同类型 = COALESCE(?, t.合同类型) WHERE t.ID = ?",
         {"合同类型编号=*", "合同类型=first of ?1|kept"}},
        {"UPDATE 合同类型 SET (合同类型编号, 合同类型) = (?, ?), (字, 合同类别) = (SELECT 字, 合同类别 FROM 合同类型) WHERE ID = ?",
         {"合同类型编号=?0", "合同类型=?1", "字=*", "合同类别=*"}},
        {"INSERT INTO \"合同类型\" (\"合同类型编号\", 字) VALUES ('', ? || ?)", {"合同类型编号=''", "字=*?0?1"}},
        // The THEN and ELSE values are what is written; the conditions only choose.
        {"UPDATE 合同类型 SET 合同类型 = CASE WHEN ? = 1 THEN ? WHEN 合同类别 = ? THEN CASE WHEN ? THEN 'a' END "
         "ELSE 合同类型 END WHERE ID = ?",
         {"合同类型=?1|'a'|NULL|kept"}},
        {"UPDATE 合同类型 SET 合同类型 = CASE WHEN ? THEN 'a' END || CASE WHEN ? THEN ? END WHERE ID = ?",
         {"合同类型=*?0?1?2"}},
        // Expressions whose value only the database knows.
        {"UPDATE 合同收付款计划表 SET 金额 = ? * 0, 日期 = date(?, '+9000 years'), 条件 = NULLIF(?, 'x'), 科目名称 = 条件 "
         "WHERE ID = ?",
         {"金额=*?0", "日期=*?1", "条件=*?2", "科目名称=*"}},
        // Numbers are literals; a text with escapes or dollar quotes is one
        // piece, so that nothing after it is read as inside it.
        {"UPDATE 合同收付款计划表 SET 金额 = -12.5, 条件 = E'\\'', 科目名称 = $q$x'$q$, 科目编号 = 1e3, 日期 = ? WHERE ID = ?",
         {"金额='-12.5'", "条件=*", "科目名称=*", "科目编号='1e3'", "日期=?0"}},
        // Without a list of columns: the table's columns as declared.
        {"INSERT INTO 票据科目转换 VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
         {"ID=?0", "发票科目代号=?1", "发票科目名称=?2", "会计科目代号=?3", "会计科目名称=?4", "备注=?5", "CzyDH=?6",
          "updatedate=?7"}},
        {"INSERT INTO 合同类型 (合同类型编号, 合同类型) VALUES (?, 'it''s ?'), (?, ?) RETURNING ID",
         {"合同类型编号=?0", "合同类型='it's ?'", "合同类型编号=?1", "合同类型=?2"}},
        {"INSERT INTO 合同类型 (合同类型编号, 合同类型) VALUES (?)", {"合同类型编号=*", "合同类型=*"}},
        {"INSERT INTO 合同类型 DEFAULT VALUES", {}},
        {"SELECT ? FROM 合同类型", {}},
        {"DELETE FROM 合同类型 WHERE 合同类型编号 = ?", {}},
    };
    for (const auto &c : cases) {
        const db::WrittenColumns w = db::writtenColumns(s(c.sql));
        QStringList got;
        for (const db::WrittenValue &v : w.values)
            got << describe(v);
        EXPECT_EQ(got, c.values) << c.sql;
    }
}

// The rows a plain UPDATE rewrites are named as it names them, with the
// values its WHERE clause binds; no other statement names any. An INSERT
// says whether it names its columns, and a write the reader cannot see into
// says so.
TEST(WrittenColumns, APlainUpdateNamesTheRowsItRewrites) {
    const struct {
        const char *sql;
        const char *rewritten;
        std::vector<int> params;
    } cases[] = {
        {"UPDATE 合同类型 AS t SET 合同类型 = ?, 字 = ? WHERE t.ID = ? AND 合同类别 = ? RETURNING ID",
         "合同类型 AS t WHERE t.ID = ? AND 合同类别 = ?", {2, 3}},
        {"UPDATE 合同类型 SET 合同类型 = ? -- every row\n", "合同类型", {}},
        {"WITH x AS (SELECT 1) UPDATE 合同类型 SET 合同类型 = ? WHERE ID = ?", "", {}},
        {"UPDATE 合同类型 SET 合同类型 = x.a FROM (SELECT ? AS a) x WHERE ID = ?", "", {}},
        {"INSERT INTO 合同类型 (合同类型编号) VALUES (?)", "", {}},
    };
    for (const auto &c : cases) {
        const db::WrittenColumns w = db::writtenColumns(s(c.sql));
        EXPECT_EQ(w.rewritten, s(c.rewritten)) << c.sql;
        EXPECT_EQ(w.rewrittenParams, c.params) << c.sql;
    }
    EXPECT_FALSE(db::writtenColumns(s("INSERT INTO 票据科目转换 VALUES (?)")).namesColumns);
    EXPECT_TRUE(db::writtenColumns(s("INSERT INTO 合同类型 DEFAULT VALUES")).namesColumns);
    // Writes whose values no reader of this shape sees.
    EXPECT_TRUE(db::writtenColumns(s("WITH x AS (UPDATE 财务科目 SET 科目代号 = ? RETURNING 1) SELECT * FROM x")).unread);
    EXPECT_TRUE(db::writtenColumns(s("MERGE INTO 财务科目 t USING y ON t.ID = y.ID WHEN MATCHED THEN UPDATE SET 科目代号 = y.a")).unread);
    EXPECT_FALSE(db::writtenColumns(s("WITH x AS (SELECT ID FROM 合同类型 FOR UPDATE) UPDATE 合同类型 SET 合同类型 = ? "
                                      "WHERE ID IN (SELECT ID FROM x)"))
                     .unread);
}

class ValueKinds : public test::DbTest {
protected:
    void SetUp() override { clearTables({s("合同类型"), s("财务科目"), s("KT课题信息"), s("合同收付款计划表")}); }

    // The refusal the statement met, empty when it ran.
    static QString refusalOf(const QString &sql, const QVariantList &values) {
        try {
            db().exec(sql, values);
        } catch (const db::ColumnValueRefused &e) {
            return e.description();
        }
        return {};
    }
    static int count(const char *table) {
        return db().scalar(s("SELECT COUNT(*) FROM %1").arg(s(table))).toInt();
    }
};

// Every statement shape the layer reads: a value the column's kind does
// not take is refused wherever it stands, and nothing of the statement is
// written; the same statement with sound values is written.
TEST_F(ValueKinds, EachShapeIsRefusedForAValueInAnyOfItsRows) {
    const QString bad = s("A B");
    const struct {
        const char *sql;
        QVariantList refused, sound;
        const char *table;
        int rows;  // what the sound statement leaves in the table
        const char *refusal;
    } cases[] = {
        {"INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别) VALUES (?, 'a1', 'x'), (?, 'b1', 'x'), (?, 'c1', 'x')",
         {s("T1"), s("T2"), bad}, {s("T1"), s("T2"), s("T3")}, "合同类型", 3, "不能有空格"},
        {"-- made by a script\nINSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别) VALUES (?, 'a2', 'x')", {bad}, {s("T4")},
         "合同类型", 4, "不能有空格"},
        {"WITH given (code) AS (SELECT 1) INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别) SELECT ?, 'a3', 'x' FROM given",
         {bad}, {s("T5")}, "合同类型", 5, "不能有空格"},
        {"INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别) SELECT ?, 'a4', 'x' UNION ALL SELECT ?, 'b4', 'x'",
         {s("T6"), bad}, {s("T6"), s("T7")}, "合同类型", 7, "不能有空格"},
        {"INSERT INTO 财务科目 (科目代号, 科目名称) VALUES (?, 'a') ON CONFLICT (科目代号) DO UPDATE SET 科目代号 = ?",
         {s("S1"), bad}, {s("S1"), s("S1")}, "财务科目", 1, "不能有空格"},
        {"INSERT INTO KT课题信息 (课题编号, 课题名称) VALUES (?, 'a') ON CONFLICT (课题编号) DO UPDATE SET 课题名称 = ?",
         {s("K1"), s("  ")}, {s("K1"), s("课题")}, "KT课题信息", 1, "不能为空"},
        {"/* upkeep */ UPDATE 合同类型 SET 合同类型编号 = ? WHERE 合同类型编号 = 'T1'", {bad}, {s("T1")}, "合同类型", 7,
         "不能有空格"},
    };
    for (const auto &c : cases) {
        const int before = count(c.table);
        const QString refusal = refusalOf(s(c.sql), c.refused);
        EXPECT_TRUE(refusal.contains(s(c.refusal))) << c.sql << ": " << refusal.toStdString();
        EXPECT_EQ(count(c.table), before) << c.sql;
        EXPECT_EQ(refusalOf(s(c.sql), c.sound), QString()) << c.sql;
        EXPECT_EQ(count(c.table), c.rows) << c.sql;
    }
}

// Each kind in the words of its door: a required column takes no NULL, no
// empty or blank text, bound or as it stands; a date is a date of four
// digits' years; an amount has two decimals (and here is not zero); a closed
// list takes its values or none.
TEST_F(ValueKinds, EachKindRefusesWhatItsBoxRefuses) {
    db().exec(s("INSERT INTO 合同收付款计划表 (合同编号, 日期, 金额) VALUES ('H1', ?, 1)"), {QDate(2026, 1, 5)});
    const QString update = s("UPDATE 合同收付款计划表 SET 日期 = ?, 金额 = ? WHERE 合同编号 = 'H1'");
    const struct {
        QVariant date, amount;
        const char *refusal;  // nothing: written
    } cases[] = {
        {QDate(2026, 2, 1), QVariant::fromValue(*Money::parse(s("10.25"))), nullptr},
        {QDate(), QVariant::fromValue(Money::fromInt(1)), "“日期”不能为空"},
        {QVariant(), QVariant::fromValue(Money::fromInt(1)), "“日期”不能为空"},
        {s(" "), QVariant::fromValue(Money::fromInt(1)), "“日期”不能为空"},
        {s("2026-13-01"), QVariant::fromValue(Money::fromInt(1)), "“日期”不是有效的日期"},
        {QDate(10000, 1, 1), QVariant::fromValue(Money::fromInt(1)), "“日期”不是有效的日期"},
        {s("2026-03-01 00:00:00"), 5, nullptr},
        {QDate(2026, 2, 1), QVariant::fromValue(*Money::parse(s("0.005"))), "不是有效的金额"},
        {QDate(2026, 2, 1), QVariant::fromValue(Money()), "“金额”不能为零"},
        {QDate(2026, 2, 1), s("abc"), "“金额”不是有效的金额"},
        {QDate(2026, 2, 1), QVariant(), "“金额”不能为空"},
    };
    for (const auto &c : cases) {
        const QString refusal = refusalOf(update, {c.date, c.amount});
        if (c.refusal)
            EXPECT_TRUE(refusal.contains(s(c.refusal))) << c.refusal << ": " << refusal.toStdString();
        else
            EXPECT_EQ(refusal, QString()) << c.date.toString().toStdString();
    }
    EXPECT_EQ(dates::dateFromDb(db().scalar(s("SELECT 日期 FROM 合同收付款计划表"))), QDate(2026, 3, 1));
    // A NULL or an empty text written as it stands is no value either.
    EXPECT_TRUE(refusalOf(s("UPDATE 合同收付款计划表 SET 日期 = NULL WHERE 合同编号 = ?"), {s("H1")}).contains(s("不能为空")));
    EXPECT_TRUE(refusalOf(s("UPDATE 合同收付款计划表 SET 金额 = NULL"), {}).contains(s("不能为空")));
    // A closed list takes its values, and none.
    db().exec(s("INSERT INTO 预算体系索引 (体系编号, 预算控制) VALUES ('V1', '月度控制')"));
    EXPECT_TRUE(refusalOf(s("UPDATE 预算体系索引 SET 预算控制 = ? WHERE 体系编号 = 'V1'"), {s("周控制")})
                    .contains(s("预算控制类型“周控制”不是可选的值（月度控制、年度控制）")));
    EXPECT_EQ(refusalOf(s("UPDATE 预算体系索引 SET 预算控制 = ? WHERE 体系编号 = 'V1'"), {s("")}), QString());
    db().exec(s("DELETE FROM 预算体系索引"));
}

// A value the column already holds, stored by another program, is written
// back as it stands by a save of its own row; the same value is refused for
// any other row and for a new one. So is a NULL a row holds in a column that
// requires a value (stored before it did): written back to that row alone,
// never to another, to a new row, nor as empty text, however many rows of
// other programs hold none.
TEST_F(ValueKinds, AValueARowHoldsIsWrittenBackToThatRowAloneButNoneIsNeverTaken) {
    test::execAsAnotherProgram(db(), s("INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别) VALUES ('X Y', 'a', 'x'), "
                                       "('T9', 'n9', 'x')"));
    test::execAsAnotherProgram(db(), s("INSERT INTO KT课题信息 (课题编号, 课题名称) VALUES ('K9', '')"));
    const QString save = s("UPDATE 合同类型 SET 合同类型编号 = ?, 合同类型 = ? WHERE 合同类型编号 = ?");
    EXPECT_EQ(refusalOf(save, {s("X Y"), s("b"), s("X Y")}), QString());
    EXPECT_TRUE(refusalOf(save, {s("X Z"), s("c"), s("X Y")}).contains(s("不能有空格")));
    EXPECT_EQ(db().scalar(s("SELECT 合同类型 FROM 合同类型 WHERE 合同类型编号 = 'X Y'")).toString(), s("b"));
    // Another row, a new one, several rows one of which holds it, or none.
    EXPECT_TRUE(refusalOf(save, {s("X Y"), s("c"), s("T9")}).contains(s("不能有空格")));
    EXPECT_TRUE(refusalOf(s("INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别) VALUES (?, 'c', 'x')"), {s("X Y")})
                    .contains(s("不能有空格")));
    EXPECT_TRUE(refusalOf(s("UPDATE 合同类型 SET 合同类型编号 = ? WHERE 合同类别 = 'x'"), {s("X Y")}).contains(s("不能有空格")));
    EXPECT_TRUE(refusalOf(save, {s("X Y"), s("c"), s("none")}).contains(s("不能有空格")));
    EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM 合同类型 WHERE 合同类型编号 = 'X Y'")).toInt(), 1);
    EXPECT_TRUE(refusalOf(s("UPDATE KT课题信息 SET 课题名称 = ? WHERE 课题编号 = 'K9'"), {s("")}).contains(s("不能为空")));
    test::execAsAnotherProgram(db(), s("INSERT INTO KT课题信息 (课题编号, 课题名称, 负责人) VALUES ('K8', 'n8', NULL), "
                                       "('K7', 'n7', 'p')"));
    const QString save负责人 = s("UPDATE KT课题信息 SET 负责人 = ?, 类别 = 'x' WHERE 课题编号 = ?");
    EXPECT_EQ(refusalOf(save负责人, {QVariant(), s("K8")}), QString());
    EXPECT_EQ(db().scalar(s("SELECT 类别 FROM KT课题信息 WHERE 课题编号 = 'K8'")).toString(), s("x"));
    for (const auto &[value, key] : {std::pair{QVariant(), s("K7")}, std::pair{QVariant(s("")), s("K8")}})
        EXPECT_TRUE(refusalOf(save负责人, {value, key}).contains(s("不能为空"))) << key.toStdString();
    EXPECT_TRUE(refusalOf(s("UPDATE KT课题信息 SET 负责人 = ?"), {QVariant()}).contains(s("不能为空")));
    EXPECT_TRUE(refusalOf(s("INSERT INTO KT课题信息 (课题编号, 课题名称, 负责人) VALUES ('K6', 'n6', ?)"), {QVariant()})
                    .contains(s("不能为空")));
    // Text that is not valid Unicode is refused in every column, kind or not.
    EXPECT_TRUE(refusalOf(save, {s("X Y"), s("a") + QChar(0xD800), s("X Y")}).contains(s("无法保存的字符")));
}

// A snapshot of the rows the statement shapes below may touch.
QStringList rowsOfShapes() {
    QStringList rows;
    for (const char *sql : {"SELECT 科目代号, 科目名称 FROM 财务科目", "SELECT 合同编号, 日期, 金额, 条件 FROM 合同收付款计划表",
                            "SELECT 合同编号, 合同名称, 合同起始日期, 合同终止日期 FROM 合同信息"})
        for (const QSqlRecord &r : db::Db::shared().rows(s(sql))) {
            QStringList values;
            for (int i = 0; i < r.count(); ++i)
                values << (r.isNull(i) ? s("∅") : r.value(i).toString());
            rows << values.join(QLatin1Char('|'));
        }
    rows.sort();
    return rows;
}

// Inside a guarded write, a column with a kind receives only what the
// check can judge: a bound value, a plain literal judged as one, NULL, or a
// choice among them. Whatever else a statement writes there is refused
// before it runs, in every shape and every row; an INSERT names its columns
// and leaves out none that requires a value. A CASE is judged by what it
// gives, not by its conditions, and a NULL is a NULL whatever its type.
TEST_F(ValueKinds, InsideAGuardedWriteAKindsColumnTakesOnlyWhatCanBeJudged) {
    clearTables({s("合同信息")});
    db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES ('S1', 'A B')"));
    db().exec(s("INSERT INTO 合同收付款计划表 (合同编号, 日期, 金额) VALUES ('H1', ?, 5)"), {QDate(2026, 1, 5)});
    db().exec(s("INSERT INTO 合同信息 (合同编号, 合同名称, 合同起始日期, 合同终止日期) VALUES ('C1', '合同', ?, ?)"),
              {QDate(2026, 1, 1), QDate(2026, 12, 31)});
    const char *const onlyBound = "只能写入语句绑定的值";
    const QVariant five = QVariant::fromValue(Money::fromInt(5));
    const struct {
        const char *sql;
        QVariantList values;
        const char *refusal;  // nothing: stored
    } cases[] = {
        // What the database would make of the statement's values.
        {"UPDATE 财务科目 SET 科目代号 = 'A B' WHERE 科目代号 = ?", {s("S1")}, "不能有空格"},
        {"UPDATE 财务科目 SET 科目代号 = (SELECT ?) WHERE 科目代号 = ?", {s("A B"), s("S1")}, onlyBound},
        {"UPDATE 财务科目 SET 科目代号 = 科目名称 WHERE 科目代号 = ?", {s("S1")}, onlyBound},
        {"INSERT INTO 财务科目 (科目代号, 科目名称) SELECT 科目名称, ? FROM 财务科目 WHERE 科目代号 = ?", {s("x"), s("S1")},
         onlyBound},
        {"INSERT INTO 财务科目 (科目代号, 科目名称) VALUES (?, 'a'), (?, 'b'), (upper(?), 'c')", {s("S2"), s("S3"), s("a b")},
         onlyBound},
        {"INSERT INTO 财务科目 (科目代号, 科目名称) VALUES (?, ?) ON CONFLICT (科目代号) DO UPDATE SET 科目代号 = excluded.科目名称",
         {s("S1"), s("A B")}, onlyBound},
        {"UPDATE 财务科目 SET 科目代号 = :code WHERE 科目代号 = 'S1'", {s("A B")}, onlyBound},
        {"UPDATE 合同收付款计划表 SET 条件 = ?, 金额 = NULLIF(?, 'x') WHERE 合同编号 = ?", {s("c"), s("x"), s("H1")},
         onlyBound},
        {"UPDATE 合同收付款计划表 SET 金额 = ? * 0 WHERE 合同编号 = ?", {five, s("H1")}, onlyBound},
        {"UPDATE 合同收付款计划表 SET 日期 = date(?, '+9000 years') WHERE 合同编号 = ?", {QDate(2026, 2, 1), s("H1")},
         onlyBound},
        {"WITH x AS (UPDATE 财务科目 SET 科目代号 = ? WHERE 科目代号 = 'S1' RETURNING 1) SELECT COUNT(*) FROM x", {s("A B")},
         "写入的值无法检查"},
        // A text with escapes hides nothing after it.
        {"UPDATE 财务科目 SET 科目名称 = E'\\'', 科目代号 = 科目名称 WHERE 科目代号 = ?", {s("S1")}, onlyBound},
        // INSERTs name their columns, and every column that requires a value.
        {"INSERT INTO 合同收付款计划表 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", {}, "没有列出它写的列"},
        {"INSERT INTO 合同收付款计划表 (合同编号, 日期) VALUES (?, ?)", {s("H2"), QDate(2026, 2, 1)}, "“金额”不能为空"},
        // What a CASE gives, NULL of any type.
        {"UPDATE 合同信息 SET 合同名称 = CASE WHEN ? = 1 THEN ? ELSE 合同名称 END WHERE 合同编号 = ?", {1, s(" "), s("C1")},
         "“合同名称”不能为空"},
        {"UPDATE 合同信息 SET 合同起始日期 = CASE WHEN ? = 'x' THEN ? ELSE 合同起始日期 END WHERE 合同编号 = ?",
         {s("x"), QDate(2026, 2, 1), s("C1")}, nullptr},
        {"UPDATE 合同收付款计划表 SET 日期 = ? WHERE 合同编号 = ?", {QVariant(QMetaType::fromType<QDate>()), s("H1")},
         "“日期”不能为空"},
        {"UPDATE 合同收付款计划表 SET 日期 = ? WHERE 合同编号 = ?", {QVariant(QMetaType::fromType<QString>()), s("H1")},
         "“日期”不能为空"},
        {"UPDATE 合同信息 SET 合同终止日期 = ? WHERE 合同编号 = ?", {QVariant(QMetaType::fromType<QString>()), s("C1")},
         nullptr},
        {"UPDATE 合同信息 SET 合同终止日期 = ? WHERE 合同编号 = ?", {QVariant(QString()), s("C1")}, nullptr},
        {"UPDATE 合同信息 SET 合同终止日期 = ? WHERE 合同编号 = ?", {s(""), s("C1")}, "不是有效的日期"},
        // Literals judged as the values they are, and the row's own value kept.
        {"UPDATE 合同收付款计划表 SET 金额 = 12.5 WHERE 合同编号 = ?", {s("H1")}, nullptr},
        {"UPDATE 合同收付款计划表 SET 金额 = 0 WHERE 合同编号 = ?", {s("H1")}, "“金额”不能为零"},
        {"UPDATE 合同收付款计划表 SET 金额 = COALESCE(?, 金额) WHERE 合同编号 = ?", {QVariant(), s("H1")}, nullptr},
        {"INSERT INTO 财务科目 (科目代号, 科目名称) SELECT ?, ? WHERE NOT EXISTS (SELECT 1 FROM 财务科目 WHERE 科目代号 = ?)",
         {s("S4"), s("新科目"), s("S4")}, nullptr},
    };
    const db::GuardedWrite write;
    for (const auto &c : cases) {
        const QStringList before = rowsOfShapes();
        db::Transaction tx(db());
        const QString refusal = refusalOf(s(c.sql), c.values);
        if (c.refusal) {
            EXPECT_TRUE(refusal.contains(s(c.refusal))) << c.sql << ": " << refusal.toStdString();
            EXPECT_EQ(rowsOfShapes(), before) << c.sql;
        } else {
            EXPECT_EQ(refusal, QString()) << c.sql;
            tx.commit();
        }
    }
    EXPECT_EQ(Money::fromVariant(db().scalar(s("SELECT 金额 FROM 合同收付款计划表"))), *Money::parse(s("12.5")));
    EXPECT_EQ(dates::dateFromDb(db().scalar(s("SELECT 合同起始日期 FROM 合同信息"))), QDate(2026, 2, 1));
    EXPECT_TRUE(db().scalar(s("SELECT 合同终止日期 FROM 合同信息")).isNull());
}

}  // namespace
