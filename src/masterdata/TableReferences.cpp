/*
 * Tells whether a master-data code is still in use by probing the table columns known to hold such
 * codes. One fixed list covers master data's own tables, and registerReference fills a second,
 * process-wide one; findReferences queries both for one kind of target. Registration must come
 * before a lookup that relies on it.
 */
#include "masterdata/TableReferences.h"

#include "platform/db/SqlNames.h"

#include <algorithm>
#include <stdexcept>

namespace masterdata {

namespace {

// What the areas declared; master data's own tables are not among them.
std::vector<TableReference> &declared() {
    // Built on the first call, so a registration made during another source file's static
    // initialisation still finds the list ready.
    static std::vector<TableReference> r;
    return r;
}

const std::vector<TableReference> &ownReferences() {
    static const std::vector<TableReference> own = {
        {Referred::Subject, QStringLiteral("财务科目"), QStringLiteral("上级科目代号"), QStringLiteral("下级科目"), {}, {}},
        {Referred::Subject, QStringLiteral("票据科目转换"), QStringLiteral("会计科目代号"), QStringLiteral("票据科目转换"), {}, {}},
    };
    return own;
}

// The description is not compared: the same reference under other wording is a duplicate, and the
// wording registered first stays.
bool sameReference(const TableReference &a, const TableReference &b) {
    return a.target == b.target && a.table == b.table && a.column == b.column && a.filterColumn == b.filterColumn &&
           a.filterValue == b.filterValue;
}

}  // namespace

void registerReference(const TableReference &reference) {
    if (!db::isPlainName(reference.table) || !db::isPlainName(reference.column) ||
        (!reference.filterColumn.isEmpty() && !db::isPlainName(reference.filterColumn)))
        throw std::invalid_argument("table reference: not a plain table or column name");
    for (const TableReference &r : declared())
        if (sameReference(r, reference))
            return;
    declared().push_back(reference);
}

std::vector<TableReference> referencesTo(Referred target) {
    std::vector<TableReference> out;
    const auto addFrom = [&](const std::vector<TableReference> &list) {
        for (const TableReference &r : list)
            if (r.target == target)
                out.push_back(r);
    };
    addFrom(ownReferences());
    addFrom(declared());
    return out;
}

std::optional<QStringList> findReferences(const db::Db &db, Referred target, const QString &code) {
    // Asks declared() alone: ownReferences() has entries for Subject in every program, which would
    // otherwise pass for an answer.
    const bool anyDeclared =
        std::any_of(declared().begin(), declared().end(), [target](const TableReference &r) { return r.target == target; });
    if (!anyDeclared)
        return std::nullopt;
    QStringList found;
    for (const TableReference &r : referencesTo(target)) {
        if (found.contains(r.description))
            continue;
        // Names cannot be bound as parameters, so they are spliced in; the code and the filter
        // value are bound.
        QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(r.table, r.column);
        QVariantList values{code};
        if (!r.filterColumn.isEmpty()) {
            sql += QStringLiteral(" AND %1 = ?").arg(r.filterColumn);
            values << r.filterValue;
        }
        if (db.scalar(sql + QStringLiteral(" LIMIT 1"), values).isValid())
            found << r.description;
    }
    return found;
}

}  // namespace masterdata
