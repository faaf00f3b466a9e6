/*
 * Wraps the door's checks in lambdas that hold their own copies of the caption and list, and
 * return a refusal text or nothing.
 */
#include "platform/util/ColumnKinds.h"

#include "platform/util/DoorChecks.h"

namespace door {

db::ColumnKind codeColumn(const QString &caption, bool mayBeEmpty) {
    return {[caption, mayBeEmpty](const db::Db &, const QVariant &value) -> std::optional<QString> {
        const QString given = value.toString();
        const Checked checked = newCode(given, caption, mayBeEmpty);
        if (!checked)
            return checked.refusal;
        // newCode trims before it checks, so "A1 " passes there as "A1"; comparing with the
        // untrimmed text is what refuses it.
        if (checked.value != given)
            return QStringLiteral("“") + caption + QStringLiteral("”前后不能有空格，请核对！");
        return std::nullopt;
    }};
}

db::ColumnKind closedListColumn(const QStringList &allowed, const QString &caption, bool emptyIsNone) {
    return {[allowed, caption, emptyIsNone](const db::Db &, const QVariant &value) -> std::optional<QString> {
        const QString given = value.toString();
        // A NULL value also reads as empty text here.
        if (given.isEmpty() && emptyIsNone)
            return std::nullopt;
        return oneOfRefusal(given, allowed, caption);
    }};
}

}  // namespace door
