/*
 * Converts stored values and Money to the decimal type, rounds back to Money, and prints decimals
 * as plain text. Input that cannot be converted comes back as an empty optional, so the result has
 * to be tested before use.
 */
#include "platform/script/Decimal.h"

#include <QRegularExpression>
#include <limits>

namespace script {

// Money counts ten-thousandths, so 12345 units are 1.2345; converting before dividing keeps the
// fraction.
Decimal decimalOf(Money amount) { return Decimal(amount.units()) / 10000; }

std::optional<Decimal> decimalOf(const QVariant &stored) {
    if (stored.isNull())
        return Decimal(0);
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Decimal(stored.toLongLong());
    case QMetaType::Double: {
        // SQLite hands NUMERIC back as a double: its shortest text is the
        // number that was stored.
        const double d = stored.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        return Decimal(QString::number(d, 'g', 17).toStdString());
    }
    default:
        break;
    }
    const QString text = stored.toString().trimmed();
    if (text.isEmpty())
        return Decimal(0);
    // Checked first because the Decimal constructor throws on text it cannot read.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d{1,4})?$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    return Decimal(text.toStdString());
}

std::optional<Money> roundedToCents(const Decimal &value) {
    if (!boost::multiprecision::isfinite(value))
        return std::nullopt;
    // round() takes halves away from zero.
    const Decimal cents = boost::multiprecision::round(value * 100);
    // Cents are multiplied by 100 to give units, so the bound is the int64 maximum over 100. 1.005
    // becomes 100.5, then 101 cents, then 10100 units.
    static const Decimal limit = Decimal(std::numeric_limits<int64_t>::max() / 100);
    if (abs(cents) > limit)
        return std::nullopt;
    return Money::fromUnits(cents.convert_to<long long>() * 100);
}

QString textOf(const Decimal &value) {
    std::string s = value.str(34, std::ios_base::fixed);
    // Zeros are stripped only behind a decimal point: "12.500" becomes "12.5" while "100" stays
    // whole.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    if (s == "-0")
        s = "0";
    return QString::fromStdString(s);
}

}  // namespace script
