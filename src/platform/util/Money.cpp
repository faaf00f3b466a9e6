#include "platform/util/Money.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdlib>

std::optional<Money> Money::parse(const QString &text) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*([+-]?)((?:\\d{1,3}(?:,\\d{3})+)|\\d+)?(?:\\.(\\d{0,4}))?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    QString whole = m.captured(2);
    QString frac = m.captured(3);
    if (whole.isEmpty() && frac.isEmpty())
        return std::nullopt;
    whole.remove(QLatin1Char(','));
    if (whole.size() > 14)
        return std::nullopt;
    int64_t units = whole.isEmpty() ? 0 : whole.toLongLong() * 10000;
    frac = frac.leftJustified(4, QLatin1Char('0'));
    units += frac.toLongLong();
    if (m.captured(1) == QLatin1String("-"))
        units = -units;
    return fromUnits(units);
}

Money Money::fromVariant(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return Money();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return fromInt(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return fromUnits(static_cast<int64_t>(std::llround(v.toDouble() * 10000.0)));
    default:
        break;
    }
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>();
    const QString s = v.toString().trimmed();
    if (auto m = parse(s))
        return *m;
    bool ok = false;
    const double d = s.toDouble(&ok);  // exponent forms from the driver
    return ok ? fromUnits(static_cast<int64_t>(std::llround(d * 10000.0))) : Money();
}

Money Money::dividedBy(int64_t n) const {
    if (n == 0)
        return Money();
    const int64_t q = v_ / n;
    const int64_t r = v_ % n;
    const bool roundAway = std::llabs(r) * 2 >= std::llabs(n);
    if (!roundAway)
        return fromUnits(q);
    return fromUnits(q + (((v_ < 0) != (n < 0)) ? -1 : 1));
}

QString Money::format(int decimals, bool groupThousands) const {
    decimals = std::clamp(decimals, 0, 4);
    int64_t scale = 1;
    for (int i = 0; i < 4 - decimals; ++i)
        scale *= 10;
    const bool neg = v_ < 0;
    int64_t a = std::llabs(v_);
    a = (a + scale / 2) / scale;  // half away from zero
    int64_t div = 1;
    for (int i = 0; i < decimals; ++i)
        div *= 10;
    const int64_t whole = a / div;
    const int64_t frac = a % div;
    QString w = QString::number(whole);
    if (groupThousands) {
        for (int i = w.size() - 3; i > 0; i -= 3)
            w.insert(i, QLatin1Char(','));
    }
    QString out = (neg && a != 0 ? QStringLiteral("-") : QString()) + w;
    if (decimals > 0)
        out += QLatin1Char('.') + QString::number(frac).rightJustified(decimals, QLatin1Char('0'));
    return out;
}

QString Money::toDbText() const {
    const int64_t a = std::llabs(v_);
    return (v_ < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 10000) +
           QLatin1Char('.') + QString::number(a % 10000).rightJustified(4, QLatin1Char('0'));
}
