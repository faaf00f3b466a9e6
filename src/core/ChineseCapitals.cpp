#include "core/ChineseCapitals.h"

#include <QRegularExpression>
#include <array>
#include <optional>
#include <cstdint>

namespace core {

namespace {

// Units by the position of a digit counted from the right, position 1 being
// the fourth decimal place.
const std::array<QString, 19> kUnits = {
    QStringLiteral("毫"), QStringLiteral("厘"), QStringLiteral("分"), QStringLiteral("角"), QStringLiteral("圆"),
    QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"), QStringLiteral("万"), QStringLiteral("拾"),
    QStringLiteral("佰"), QStringLiteral("仟"), QStringLiteral("亿"), QStringLiteral("拾"), QStringLiteral("佰"),
    QStringLiteral("仟"), QStringLiteral("万"), QStringLiteral("拾"), QStringLiteral("佰")};
const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");

// 10^15 yuan in ten-thousandths: the first amount without a unit for its
// leading digit.
constexpr uint64_t kLimitUnits = 10'000'000'000'000'000'000ULL;

bool isSectionPosition(int pos) { return pos == 5 || pos == 9 || pos == 13 || pos == 17; }

// Pieces after which a zero writes nothing: at the right end, after another
// zero, or directly below a section unit.
bool zeroIsSilentAfter(const QString &last) {
    return last.isEmpty() || last == QStringLiteral("零") || last == QStringLiteral("圆") ||
           last == QStringLiteral("万") || last == QStringLiteral("亿");
}

// The capitals of an amount in ten-thousandths (below kLimitUnits).
QString capitalsOfUnits(uint64_t units) {
    // The integer part without leading zeros, then exactly four decimals.
    QString digits = QString::number(units);
    if (digits.size() < 4)
        digits = digits.rightJustified(4, QLatin1Char('0'));

    QString out;
    QString last;
    const int n = static_cast<int>(digits.size());
    for (int pos = 1; pos <= n; ++pos) {
        const QChar d = digits.at(n - pos);
        const QString capital = kDigits.at(d.digitValue());
        if (d != QLatin1Char('0') || isSectionPosition(pos)) {
            out.prepend(kUnits[static_cast<size_t>(pos - 1)]);
            last = kUnits[static_cast<size_t>(pos - 1)];
        }
        if (d != QLatin1Char('0') || !zeroIsSilentAfter(last)) {
            out.prepend(capital);
            last = capital;
        }
    }
    out.replace(QStringLiteral("亿万"), QStringLiteral("亿"));
    if (out.startsWith(QStringLiteral("零")))
        out.remove(0, 1);
    if (out.endsWith(QStringLiteral("圆")))
        out += QStringLiteral("整");
    return out;
}

// The leading number of a text as absolute ten-thousandths, rounded half up
// at the fifth decimal; nullopt when it is 10^15 or more.
std::optional<uint64_t> leadingAmountUnits(const QString &text) {
    QString s = text;
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    int i = 0;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        ++i;
    QString whole;
    QString frac;
    auto isDigit = [&s](int at) { return at < s.size() && s[at] >= QLatin1Char('0') && s[at] <= QLatin1Char('9'); };
    // Thousands separators between digits of the whole part are skipped, so
    // that an amount shown as "1,234.50" reads as itself.
    while (isDigit(i) || (!whole.isEmpty() && isDigit(i + 1) && s.at(i) == QLatin1Char(','))) {
        if (s[i] != QLatin1Char(','))
            whole += s[i];
        ++i;
    }
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        ++i;
        while (isDigit(i))
            frac += s[i++];
    }
    while (whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.size() > 15)
        return std::nullopt;
    const bool roundUp = frac.size() > 4 && frac.at(4) >= QLatin1Char('5');
    frac = frac.left(4).leftJustified(4, QLatin1Char('0'));
    uint64_t units = (whole.isEmpty() ? 0 : whole.toULongLong()) * 10000 + frac.toULongLong();
    if (roundUp)
        ++units;
    if (units >= kLimitUnits)
        return std::nullopt;
    return units;
}

}  // namespace

QString AmountToChineseCapitals(Money amount) {
    const int64_t u = amount.units();
    const uint64_t a = u < 0 ? 0 - static_cast<uint64_t>(u) : static_cast<uint64_t>(u);
    return a >= kLimitUnits ? QString() : capitalsOfUnits(a);
}

QString AmountToChineseCapitals(const QString &text) {
    const auto units = leadingAmountUnits(text);
    return units ? capitalsOfUnits(*units) : QString();
}

QString typedAmountCapitals(const QString &text) {
    const std::optional<Money> amount = Money::parseTyped(text);
    return amount ? AmountToChineseCapitals(*amount) : QString();
}

}  // namespace core
