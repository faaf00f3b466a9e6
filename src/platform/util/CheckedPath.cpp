/*
 * Asks the database layer about the name first, and wraps it unchanged in a CheckedPath only
 * without a refusal.
 */
#include "platform/util/CheckedPath.h"

#include "platform/db/DatabaseFiles.h"

namespace files {

std::optional<CheckedPath> admit(const QString &named, QString *refusal) {
    if (auto why = db::databaseFileRefusal(named)) {
        if (refusal)
            *refusal = *why;
        return std::nullopt;
    }
    return CheckedPath(named);
}

}  // namespace files
