#include "platform/db/ExactSum.h"

#include <cmath>

namespace db {

QString unitsOf(const QString &column) { return QStringLiteral("CAST(ROUND(%1 * 10000) AS BIGINT)").arg(column); }

Money moneyFromUnits(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return Money();
    if (v.typeId() == QMetaType::Double) {
        // 2^63 is the first double beyond int64.
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::fabs(d) >= 9223372036854775808.0)
            throw MoneyRangeError(QString::number(d, 'f', 0));
        return Money::fromUnits(std::llround(d));
    }
    const QString text = v.toString();
    bool ok = false;
    const qlonglong units = text.section(QLatin1Char('.'), 0, 0).toLongLong(&ok);
    if (!ok)  // a sum beyond int64 (PostgreSQL sums BIGINT as NUMERIC), never 0.00
        throw MoneyRangeError(text);
    return Money::fromUnits(units);
}

}  // namespace db
