#include "platform/db/RefusedValues.h"

#include "platform/db/Db.h"
#include "platform/db/Dialect.h"
#include "platform/db/TextLengths.h"
#include "platform/db/ValueKinds.h"
#include "platform/util/Money.h"

#include <QDateTime>
#include <algorithm>
#include <stdexcept>

namespace db {

namespace {

// Every character QString::trimmed() takes for a blank, so that the
// database's trim finds the texts the kind calls blank, no fewer.
const QString &blanks() {
    static const QString all = [] {
        QString s;
        for (char32_t c = 0; c <= 0xFFFF; ++c)
            if (QChar::isSpace(c))
                s += QChar(c);
        return s;
    }();
    return all;
}

class Candidates {
public:
    Candidates(const Dialect &dialect, const QString &column) : pg_(dialect.isPostgres()), c_(QStringLiteral("t.") + column) {}

    // The condition that finds the rows whose value in the column the kind
    // may refuse (more, never fewer: each is judged again), with its
    // values; empty when the kind refuses no stored value.
    QString of(const ColumnKind &k) {
        QStringList any;
        const bool noneRefused = k.required && !k.writtenLater;
        if (noneRefused)
            any << c_ + QStringLiteral(" IS NULL");
        switch (k.shape) {
        case ColumnKind::Shape::Any:
            if (k.required)
                any << blank();
            break;
        case ColumnKind::Shape::Code:
            any << c_ + QStringLiteral(" IS NOT NULL");  // the code's rule is the door's, judged below
            break;
        case ColumnKind::Shape::OneOf: {
            QStringList marks;
            for (const QString &v : k.allowed) {
                marks << QStringLiteral("?");
                binds_ << v;
            }
            any << QStringLiteral("(%1 <> '' AND %1 NOT IN (%2))").arg(c_, marks.join(QStringLiteral(", ")));
            if (k.required)
                any << blank();
            break;
        }
        case ColumnKind::Shape::Amount:
            // Whole yuan below the largest amount a box takes: a value
            // between them is judged below.
            any << QStringLiteral("%1 <> ROUND(%1, 2)").arg(c_) << QStringLiteral("ABS(%1) > ?").arg(c_);
            binds_ << QVariant::fromValue<qlonglong>(Money::maxTyped().units() / 10000);
            if (k.notZero)
                any << c_ + QStringLiteral(" = 0");
            break;
        case ColumnKind::Shape::Date:
            any << dateOutOfRange();
            break;
        }
        return any.isEmpty() ? QString() : QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    const QVariantList &binds() const { return binds_; }

private:
    QString blank() {
        binds_ << blanks();
        return QStringLiteral("%1(%2, ?) = ''").arg(pg_ ? QStringLiteral("BTRIM") : QStringLiteral("TRIM"), c_);
    }
    QString dateOutOfRange() {
        if (pg_) {
            binds_ << QDateTime(QDate(1000, 1, 1), QTime(0, 0)) << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999));
            return QStringLiteral("%1 < ? OR %1 > ?").arg(c_);
        }
        // SQLite keeps a date as text: one that is no date, or not of the
        // years, or a day the month lacks (which date() carries over).
        return QStringLiteral("(%1 IS NOT NULL AND (typeof(%1) <> 'text' OR substr(%1, 1, 4) < '1000' OR date(%1) IS NULL "
                              "OR date(%1) <> substr(%1, 1, 10)))")
            .arg(c_);
    }

    bool pg_;
    QString c_;
    QVariantList binds_;
};

void requireColumn(const TableModel &table, const QString &column) {
    if (!table.hasColumn(column))
        throw std::invalid_argument(QStringLiteral("%1 has no column %2").arg(table.name, column).toStdString());
}

// What the statement selects after the identity: the row's naming value,
// its record's, from the table "t" and the record "r" it joins.
struct NamingSql {
    QString columns;
    QString join;
};

NamingSql namingSql(const TableModel &table, const RowNaming &naming) {
    NamingSql out;
    out.columns = naming.column.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("t.") + naming.column;
    if (naming.column.size())
        requireColumn(table, naming.column);
    if (naming.recordColumn.isEmpty() || table.under.empty()) {
        out.columns += QStringLiteral(", NULL");
        return out;
    }
    const TableModel::Under &u = table.under.front();
    if (u.parentColumn.compare(naming.recordColumn, Qt::CaseInsensitive) == 0) {
        out.columns += QStringLiteral(", t.") + u.column;
        return out;
    }
    const TableModel *parent = SchemaModel::compiled().table(u.parent);
    if (!parent)
        throw std::invalid_argument(QStringLiteral("no table %1").arg(u.parent).toStdString());
    requireColumn(*parent, naming.recordColumn);
    out.columns += QStringLiteral(", r.") + naming.recordColumn;
    out.join = QStringLiteral(" LEFT JOIN %1 r ON r.%2 = t.%3").arg(u.parent, u.parentColumn, u.column);
    return out;
}

// The stored value as the kind judges it: an amount as the amount it
// holds, whichever way the database hands it over (PostgreSQL's exact text,
// SQLite's number), so that both say the same of it; as it stands where it
// is no amount at all.
QVariant storedValue(const Db::Row &row, int column, const ColumnKind &kind) {
    if (kind.shape != ColumnKind::Shape::Amount || row.isNull(column))
        return row.value(column);
    try {
        return QVariant::fromValue(row.money(column));
    } catch (const MoneyRangeError &) {
        return row.value(column);
    }
}

}  // namespace

std::vector<RefusedValue> storedValuesRefused(const Db &db, const TableModel &table, const RowNaming &naming) {
    if (table.identity.isEmpty())
        throw std::invalid_argument(QStringLiteral("%1 has no identity").arg(table.name).toStdString());
    const NamingSql names = namingSql(table, naming);
    std::vector<std::pair<int, RefusedValue>> found;  // with the column's place
    for (int place = 0; place < table.columns.size(); ++place) {
        const QString &column = table.columns[place];
        const ColumnKind *kind = table.kindOf(column);
        if (!kind)
            continue;
        Candidates candidates(db.dialect(), column);
        const QString where = candidates.of(*kind);
        if (where.isEmpty())
            continue;
        // The names are the schema's and the naming's, checked above; the
        // values are bound.
        const QString sql = QStringLiteral("SELECT t.%1, %2, t.%3 FROM %4 t%5 WHERE %6")
                                .arg(table.identity, names.columns, column, table.name, names.join, where);
        const QString box = columnBox(table.name, column);
        db.eachRow(sql, candidates.binds(), [&](const Db::Row &row) {
            const QVariant value = storedValue(row, 3, *kind);
            if (kind->writtenLater && isNullValue(value))
                return;
            if (const std::optional<QString> why = kindRefusal(*kind, value, box))
                found.push_back({place, {row.value(0), row.value(1).toString(), row.value(2).toString(), column, *why}});
        });
    }
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        const qlonglong ia = a.second.id.toLongLong(), ib = b.second.id.toLongLong();
        return ia != ib ? ia < ib : a.first < b.first;
    });
    std::vector<RefusedValue> out;
    out.reserve(found.size());
    for (auto &f : found)
        out.push_back(std::move(f.second));
    return out;
}

}  // namespace db
