#include "platform/db/ExactSum.h"

#include <cmath>

namespace db {

QString unitsOf(const QString &column) { return QStringLiteral("CAST(ROUND(%1 * 10000) AS BIGINT)").arg(column); }

Money moneyFromUnits(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return Money();
    if (v.typeId() == QMetaType::Double)
        return Money::fromUnits(std::llround(v.toDouble()));
    return Money::fromUnits(v.toString().section(QLatin1Char('.'), 0, 0).toLongLong());
}

}  // namespace db
