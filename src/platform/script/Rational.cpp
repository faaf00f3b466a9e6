#include "platform/script/Rational.h"

#include <algorithm>
#include <limits>

namespace script {

unsigned bitsOf(const Integer &n) { return n == 0 ? 0 : unsigned(boost::multiprecision::msb(abs(n))) + 1; }

namespace {

Integer powerOfTen(int exponent) {
    Integer p = 1;
    for (int i = 0; i < exponent; ++i)
        p *= 10;
    return p;
}

}  // namespace

bool withinOperandSize(const Rational &value) {
    return bitsOf(numerator(value)) <= kMaxOperandBits && bitsOf(denominator(value)) <= kMaxOperandBits;
}

Rational rationalOf(Money amount) { return Rational(amount.units(), 10000); }

std::optional<Rational> rationalOfDecimal(QStringView text) {
    std::string digits;
    digits.reserve(std::size_t(text.size()));
    int points = 0, decimals = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('.')) {
            ++points;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.push_back(char(c.unicode()));
            if (points)
                ++decimals;
        } else {
            return std::nullopt;
        }
    }
    if (points > 1 || digits.empty())
        return std::nullopt;
    // A leading zero would make the text octal to the integer's reader.
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size() - 1);
    return Rational(Integer(digits.substr(first)), powerOfTen(decimals));
}

std::optional<Money> roundedToCents(const Rational &value) {
    // |value| × 100 + ½, taken down to a whole number: halves go away from
    // zero whatever the sign.
    const Integer n = abs(numerator(value)), d = denominator(value);
    Integer cents = (n * 200 + d) / (d * 2);
    static const Integer limit = std::numeric_limits<int64_t>::max() / 100;
    if (cents > limit)
        return std::nullopt;
    const long long c = cents.convert_to<long long>();
    return Money::fromUnits((value < 0 ? -c : c) * 100);
}

QString textOf(const Rational &value) {
    const Integer n = numerator(value), d = denominator(value);
    // A finite decimal form exists when the denominator is made of twos and
    // fives alone; the larger count of either gives the decimals.
    Integer rest = d;
    int twos = 0, fives = 0;
    for (; rest % 2 == 0; rest /= 2)
        ++twos;
    for (; rest % 5 == 0; rest /= 5)
        ++fives;
    if (rest != 1)
        return QString::fromStdString(n.str() + "/" + d.str());
    const int decimals = std::max(twos, fives);
    std::string digits = Integer(abs(n * (powerOfTen(decimals) / d))).str();
    if (decimals > 0) {
        if (digits.size() <= std::size_t(decimals))
            digits.insert(0, std::size_t(decimals) + 1 - digits.size(), '0');
        digits.insert(digits.size() - std::size_t(decimals), 1, '.');
        while (digits.back() == '0')
            digits.pop_back();
        if (digits.back() == '.')
            digits.pop_back();
    }
    return QString::fromStdString((n < 0 ? "-" : "") + digits);
}

}  // namespace script
