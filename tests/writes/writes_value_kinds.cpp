// Every column whose kind of value the schema declares, probed in every
// shape a write statement takes: each row of a multi-row VALUES, a SELECT's
// branches, a statement that begins with a comment or a WITH clause, an
// ON CONFLICT … DO UPDATE, an UPDATE. A value the kind refuses is refused
// wherever it stands, before the statement reaches the database, and
// nothing is written: however a script or another program's code words
// its statement.
#include "WriteTable.h"

#include "platform/db/GuardedWrite.h"
#include "platform/db/SchemaModel.h"
#include "platform/db/TextLengths.h"
#include "platform/util/Money.h"

#include <gtest/gtest.h>

namespace writes {
namespace {

using Shape = db::ColumnKind::Shape;

// A value the kind takes, and one it refuses (invalid when it refuses none).
QVariant soundValue(const db::ColumnKind &k) {
    switch (k.shape) {
    case Shape::Code: return QStringLiteral("OK1");
    case Shape::OneOf: return k.allowed.value(0);
    case Shape::Amount: return QVariant::fromValue(Money::fromInt(1));
    case Shape::Date: return QDate(2026, 1, 5);
    case Shape::Any: return QStringLiteral("有值");
    }
    return {};
}
std::optional<QVariant> refusedValue(const db::ColumnKind &k) {
    switch (k.shape) {
    case Shape::Code: return QStringLiteral("A B");
    case Shape::OneOf: return QStringLiteral("不在列表中的值");
    case Shape::Amount: return QVariant::fromValue(*Money::parse(QStringLiteral("0.005")));
    case Shape::Date: return QStringLiteral("2026-13-01");
    case Shape::Any: break;
    }
    if (k.required)
        return QVariant();  // NULL
    return std::nullopt;
}

struct StatementShape {
    const char *label;
    const char *sql;  // %1 the table, %2 the column
    int sound;        // how many sound values lead the refused one
};
const StatementShape kShapes[] = {
    {"多行 VALUES 的末行", "INSERT INTO %1 (%2) VALUES (?), (?), (?)", 2},
    {"首行 VALUES", "INSERT INTO %1 (%2) VALUES (?), (?)", 0},
    {"注释开头的 INSERT", "-- 另一程序的语句\nINSERT INTO %1 (%2) VALUES (?)", 0},
    {"注释开头的 UPDATE", "/* 维护 */ UPDATE %1 SET %2 = ? WHERE 1 = 0", 0},
    {"WITH 开头的 INSERT … SELECT", "WITH given (v) AS (SELECT 1) INSERT INTO %1 (%2) SELECT ? FROM given", 0},
    {"WITH 开头的 UPDATE", "WITH given (v) AS (SELECT 1) UPDATE %1 SET %2 = ? WHERE 1 = 0", 0},
    {"UNION 的后一支", "INSERT INTO %1 (%2) SELECT ? UNION ALL SELECT ?", 1},
    {"ON CONFLICT … DO UPDATE SET", "INSERT INTO %1 (%2) VALUES (?) ON CONFLICT (%2) DO UPDATE SET %2 = ?", 1},
};

TEST(ValueKinds, EveryDeclaredColumnRefusesItsValueInEveryShapeOfAWrite) {
    World &w = World::get();
    const db::SchemaModel &schema = db::SchemaModel::compiled();
    const QByteArray before = w.digest();
    int probes = 0;
    for (const QString &name : schema.columnsWithKinds()) {
        const QString table = name.section(QLatin1Char('.'), 0, 0), column = name.section(QLatin1Char('.'), 1);
        const db::ColumnKind &kind = *schema.table(table)->kindOf(column);
        const std::optional<QVariant> refused = refusedValue(kind);
        if (!refused)
            continue;
        for (const StatementShape &shape : kShapes) {
            const QString where = name + QStringLiteral(" / ") + QString::fromUtf8(shape.label);
            QVariantList values;
            for (int i = 0; i < shape.sound; ++i)
                values << soundValue(kind);
            values << *refused;
            if (QString::fromUtf8(shape.sql).count(QLatin1Char('?')) > values.size())
                values << soundValue(kind);  // the first row of a list the refused value leads
            const QString sql = QString::fromUtf8(shape.sql).arg(table, column);
            try {
                w.db.exec(sql, values);
                ADD_FAILURE() << where.toStdString() << ": ran";
            } catch (const db::ColumnValueRefused &e) {
                EXPECT_FALSE(e.description().trimmed().isEmpty()) << where.toStdString();
            } catch (const db::DbError &e) {
                ADD_FAILURE() << where.toStdString() << ": " << e.description().toStdString();
            }
            ++probes;
        }
    }
    EXPECT_GT(probes, 0);
    EXPECT_EQ(w.digest(), before) << "a refused statement wrote to " << w.changedTables().join(QStringLiteral(", ")).toStdString();
}

// Inside a guarded write, whatever a statement writes to a column with a
// kind that the check cannot judge (an expression, a sub-query, a copy of a
// column) is refused before it runs, in any row, however sound the values
// bound inside it: what the database would make of them is not checked.
const StatementShape kUnjudgedShapes[] = {
    {"子查询", "UPDATE %1 SET %2 = (SELECT ?) WHERE 1 = 0", 0},
    {"表达式", "UPDATE %1 SET %2 = COALESCE(NULLIF(?, %2), %2) WHERE 1 = 0", 0},
    {"多行 VALUES 末行的表达式", "INSERT INTO %1 (%2) VALUES (?), ((SELECT ?))", 0},
    {"复制本列", "INSERT INTO %1 (%2) SELECT %2 FROM %1 WHERE 1 = 0", 0},
};

TEST(ValueKinds, EveryDeclaredColumnRefusesWhatNoCheckCanJudgeInsideAGuardedWrite) {
    World &w = World::get();
    const db::SchemaModel &schema = db::SchemaModel::compiled();
    const QByteArray before = w.digest();
    const db::GuardedWrite write;
    int probes = 0;
    for (const QString &name : schema.columnsWithKinds()) {
        const QString table = name.section(QLatin1Char('.'), 0, 0), column = name.section(QLatin1Char('.'), 1);
        const QVariant sound = soundValue(*schema.table(table)->kindOf(column));
        for (const StatementShape &shape : kUnjudgedShapes) {
            const QString where = name + QStringLiteral(" / ") + QString::fromUtf8(shape.label);
            const QString sql = QString::fromUtf8(shape.sql).arg(table, column);
            try {
                w.db.exec(sql, QVariantList(sql.count(QLatin1Char('?')), sound));
                ADD_FAILURE() << where.toStdString() << ": ran";
            } catch (const db::ColumnValueRefused &e) {
                EXPECT_TRUE(e.description().contains(QStringLiteral("只能写入语句绑定的值")))
                    << where.toStdString() << ": " << e.description().toStdString();
            } catch (const db::DbError &e) {
                ADD_FAILURE() << where.toStdString() << ": " << e.description().toStdString();
            }
            ++probes;
        }
    }
    EXPECT_GT(probes, 0);
    EXPECT_EQ(w.digest(), before) << "a refused statement wrote to " << w.changedTables().join(QStringLiteral(", ")).toStdString();
}

}  // namespace
}  // namespace writes
