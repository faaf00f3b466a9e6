#pragma once
#include "platform/db/Image.h"

#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The rows a window showed under a plan (a department plan's lines, the
// annual plan's rows), taken as a whole by a write that acts on all of them:
// deleting them, or starting the plan they make up.
namespace plan {

// Holds each row as read under the plan as read (db::holdUnder) and checks
// that they are every row the plan holds now: Refused for a row of another
// plan or for one row given twice; Gone or ChangedMeanwhile for a row deleted
// or changed meanwhile; ChangedMeanwhile, naming the plan, when the plan
// holds a row that is not among them (one added meanwhile). Nothing when
// they stand as read. Inside the caller's transaction, once the plan is held
// (exclusively, when the write takes the rows away: no row can then be added
// between the count and the write).
template <db::RowUnderRecord K>
std::optional<db::WriteResult> rowsStandAsRead(const db::Db &db, const db::Image<typename K::Parent> &plan,
                                               const std::vector<db::Image<K>> &rows, db::Lock lock,
                                               const QString &planName,
                                               const std::function<QString(const db::Image<K> &)> &rowName) {
    QSet<QString> seen;
    for (const db::Image<K> &row : rows) {
        const QString key = db::comparedText(row.key());
        if (seen.contains(key))
            return db::WriteResult::refused(rowName(row) + QStringLiteral("出现了两次"));
        seen.insert(key);
        if (const db::HoldOutcome held = db::holdUnder(db, plan, row, lock, rowName(row)); !held)
            return held.refusal;
    }
    const int stored = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                                     .arg(K::shape().table, K::parentColumn()),
                                 {db::parentValueOf<K>(plan)})
                           .toInt();
    if (stored != int(rows.size()))
        return db::WriteResult::changedMeanwhile(planName);
    return std::nullopt;
}

}  // namespace plan
