// Every kind of number the program hands out is taken under a lock (on
// SQLite the whole file's write lock): the largest running number and the
// "is this number taken" look-up must come from an index, never from a scan
// of the table, or every save queues behind a scan of millions of rows.
// The numberings are those the program's code declares (db::declareNumbering
// beside each one; taking an undeclared number fails), so a new kind of
// number is checked as soon as it exists. This program links every area.
#include "app/AllWindows.h"
#include "platform/db/Numbering.h"
#include "support/QueryPlans.h"
#include "support/TestDb.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

// Links what the program links, whatever the other tests of this program
// use: its numberings are declared by the code its start registers.
class NumberingIndexes : public test::DbTest {
protected:
    static void SetUpTestSuite() {
        test::DbTest::SetUpTestSuite();
        app::registerAllWindows();
    }
};

// The columns of each index of a table, in index order, lower case; partial
// indexes are left out (a bound value cannot use them).
std::vector<QStringList> indexesOf(const QString &table) {
    std::vector<QStringList> out;
    if (test::usingPostgres()) {
        QString current;
        for (const QSqlRecord &r : db::Db::shared().rows(
                 s("SELECT ic.relname, a.attname FROM pg_index x JOIN pg_class t ON t.oid = x.indrelid "
                   "JOIN pg_class ic ON ic.oid = x.indexrelid JOIN pg_namespace n ON n.oid = t.relnamespace "
                   "CROSS JOIN LATERAL unnest(x.indkey) WITH ORDINALITY AS k(attnum, ord) "
                   "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum "
                   "WHERE n.nspname = current_schema() AND t.relname = lower(?) AND x.indpred IS NULL "
                   "ORDER BY ic.relname, k.ord"),
                 {table})) {
            if (r.value(0).toString() != current) {
                current = r.value(0).toString();
                out.emplace_back();
            }
            out.back() << r.value(1).toString().toLower();
        }
        return out;
    }
    for (const QSqlRecord &index : db::Db::shared().rows(
             s("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? COLLATE NOCASE "
               "AND (sql IS NULL OR sql NOT LIKE '% WHERE %')"),
             {table})) {
        QStringList columns;
        for (const QSqlRecord &c : db::Db::shared().rows(s("SELECT name FROM pragma_index_info(?) ORDER BY seqno"),
                                                      {index.value(0)}))
            columns << c.value(0).toString().toLower();
        out.push_back(columns);
    }
    return out;
}

// The columns the scope compares with a bound value: those it tests for
// equality, then the one it bounds by a range (at most one can lead an
// index to the rows in scope).
struct ScopeColumns {
    QStringList equal;
    QStringList range;
};

ScopeColumns scopeColumns(const QString &scope) {
    static const QRegularExpression comparison(s(R"(([^\s=<>!()]+)\s*(=|<>|<=|>=|<|>)\s*\?)"));
    ScopeColumns out;
    for (auto it = comparison.globalMatch(scope); it.hasNext();) {
        const auto m = it.next();
        QStringList &into = m.captured(2) == s("=") ? out.equal : out.range;
        if (!into.contains(m.captured(1).toLower()))
            into << m.captured(1).toLower();
    }
    return out;
}

// An index leads with the scope's equality columns (in any order), then its
// range column, then `column`: the rows in scope lie together, ordered by it.
bool leadsWith(const QStringList &index, const ScopeColumns &scope, const QString &column) {
    const qsizetype n = scope.equal.size();
    if (index.size() < n + scope.range.size() + 1)
        return false;
    for (qsizetype i = 0; i < n; ++i)
        if (!scope.equal.contains(index[i]))
            return false;
    for (qsizetype i = 0; i < scope.range.size(); ++i)
        if (index[n + i] != scope.range[i])
            return false;
    return index[n + scope.range.size()] == column.toLower();
}

bool hasIndexLeadingWith(const QString &table, const ScopeColumns &scope, const QString &column) {
    for (const QStringList &index : indexesOf(table))
        if (leadsWith(index, scope, column))
            return true;
    return false;
}

TEST_F(NumberingIndexes, EveryNumberingReadsItsLargestAndTakenNumbersFromAnIndex) {
    const std::vector<db::Numbering> numberings = db::declaredNumberings();
    // Forms, vouchers, payment sheets, special and managed funds, quota
    // plans, three kinds of receipts, allocations, route templates.
    ASSERT_GE(numberings.size(), 11u) << "the program's numberings are declared where they are built";
    for (const db::Numbering &n : numberings) {
        const QString what = n.table + s(".") + n.numberColumn;
        const ScopeColumns scope = scopeColumns(n.scope);
        EXPECT_TRUE(hasIndexLeadingWith(n.table, scope, n.runningColumn))
            << what.toStdString() << ": no index leads with "
            << (scope.equal + scope.range + QStringList{n.runningColumn}).join(s(", ")).toStdString();
        EXPECT_TRUE(hasIndexLeadingWith(n.table, {}, n.numberColumn))
            << what.toStdString() << ": no index leads with " << n.numberColumn.toStdString();

        // And the statements that take the next number use them.
        const auto statements = test::statementsOf([&] { db::nextNumber(db(), n); });
        ASSERT_FALSE(statements.empty()) << what.toStdString();
        for (const auto &[sql, values] : statements) {
            const QStringList plan = test::planOf(sql, values);
            EXPECT_FALSE(test::scansATable(plan)) << what.toStdString() << ": " << sql.toStdString() << "\n"
                                                  << plan.join(s("\n")).toStdString();
        }
    }
}

}  // namespace
