/*
 * Collects the stored values that the declared kinds refuse and turns them into lines of text.
 * findRefusedRows asks the database table by table and keeps one TableFindings for each table with
 * a refused value; the totals and both listings then work from that result without the database.
 * Their wording depends on the mending entry a finding points to, which may be null.
 */
#include "admin/StoredRowsCheck.h"

#include "core/MainMenu.h"
#include "platform/db/Db.h"

#include <QSet>

namespace admin {

namespace {

// Where the rows are mended, as the main menu shows it.
QString whereMended(const TableFindings &f) {
    if (!f.mending)
        return QStringLiteral("没有登记修改它的窗口");
    if (f.mending->window.isEmpty())
        return QStringLiteral("由管理员处理：") + f.mending->within;
    QString said = QStringLiteral("在“%1”中修改").arg(core::menuPathOf(f.mending->window));
    if (!f.mending->within.isEmpty())
        said += QStringLiteral("（%1）").arg(f.mending->within);
    return said;
}

// The row as the user knows it: by its own number or code, else by its
// identity; a row under a record by its record first.
QString rowNamed(const TableFindings &f, const db::RefusedValue &v) {
    // The table may be missing from the schema; the row is then named by "ID" and its id.
    const db::TableModel *table = db::SchemaModel::compiled().table(f.table);
    const db::RowNaming naming = f.mending ? f.mending->naming : db::RowNaming{};
    // A blank number in the row itself would name nothing, so the identity stands in. With
    // identity ID, row 12 under contract 7 of 合同收付款计划表 reads "合同编号 7 之下，ID 12".
    const QString own = !naming.column.isEmpty() && !v.named.trimmed().isEmpty()
                            ? naming.column + QLatin1Char(' ') + v.named
                            : (table ? table->identity : QStringLiteral("ID")) + QLatin1Char(' ') + v.id.toString();
    if (naming.recordColumn.isEmpty())
        return own;
    const QString record = v.record.trimmed().isEmpty() ? QStringLiteral("（无）") : v.record;
    return QStringLiteral("%1 %2 之下，%3").arg(naming.recordColumn, record, own);
}

}  // namespace

qsizetype TableFindings::rows() const {
    // One row can have several refused values, so ids are gathered in a set: two bad columns in
    // row 5 count as one row. Ids have to be whole numbers, as others would all turn into 0.
    QSet<qlonglong> ids;
    for (const db::RefusedValue &v : values)
        ids.insert(v.id.toLongLong());
    return ids.size();
}

std::vector<TableFindings> findRefusedRows(const db::Db &d) {
    const db::SchemaModel &schema = db::SchemaModel::compiled();
    QStringList tables;
    for (const MendingWindow &m : mendingWindows())
        tables << m.table;
    // mendingWindowOf ignores letter case, so a table the registry spells differently is not added
    // a second time.
    for (const QString &name : schema.tableNames())
        if (!schema.table(name)->kinds.isEmpty() && !mendingWindowOf(name))
            tables << name;
    std::vector<TableFindings> out;
    for (const QString &name : tables) {
        const db::TableModel *table = schema.table(name);
        // A registry entry can name a table that the schema lacks or that has no kinds; neither
        // has anything to check.
        if (!table || table->kinds.isEmpty())
            continue;
        const MendingWindow *mending = mendingWindowOf(name);
        TableFindings f{table->name, mending, db::storedValuesRefused(d, *table, mending ? mending->naming : db::RowNaming{})};
        if (!f.values.empty())
            out.push_back(std::move(f));
    }
    return out;
}

qsizetype rowsFound(const std::vector<TableFindings> &found) {
    qsizetype n = 0;
    // Added up per table, since the same id in two tables means two rows.
    for (const TableFindings &f : found)
        n += f.rows();
    return n;
}

QStringList listedFindings(const std::vector<TableFindings> &found) {
    QStringList lines;
    for (const TableFindings &f : found) {
        lines << QStringLiteral("%1（%2 行）：%3").arg(f.table).arg(f.rows()).arg(whereMended(f));
        for (const db::RefusedValue &v : f.values)
            lines << QStringLiteral("  %1：%2：%3").arg(rowNamed(f, v), v.column, v.refusal);
    }
    return lines;
}

QStringList countedFindings(const std::vector<TableFindings> &found) {
    QStringList lines;
    for (const TableFindings &f : found)
        lines << QStringLiteral("  %1：%2 行，%3").arg(f.table).arg(f.rows()).arg(whereMended(f));
    return lines;
}

}  // namespace admin
