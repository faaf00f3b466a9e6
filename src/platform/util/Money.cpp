/*
 * Turns text, integers, doubles and database variants into whole ten-thousandths in an int64,
 * calculates on them with overflow checks and writes them out again. Text goes through
 * unitsOfText, which tries the one-pass plainUnits first and the pattern only for forms that pass
 * leaves undecided. A double is first printed with four decimals and then read by the same route.
 * The parsers for typed text answer bad input with no value, while the conversions and the
 * arithmetic throw MoneyRangeError.
 */
#include "platform/util/Money.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

MoneyRangeError::MoneyRangeError(const QString &what)
    : db::DbError(-1, QStringLiteral("金额超出范围：%1").arg(what)) {}

namespace {

// Whole digits and decimals to units, checked: 15 significant whole digits
// make at most 10^19 - 1 ten-thousandths and int64 ends at 9.2 * 10^18.
std::optional<int64_t> unitsOf(int64_t whole, int64_t frac, bool negative, bool *outOfRange) {
    int64_t units = 0;
    // The magnitude is built before the sign is applied, so the widest text accepted either way is
    // 922337203685477.5807.
    if (__builtin_mul_overflow(whole, int64_t{10000}, &units) || __builtin_add_overflow(units, frac, &units)) {
        *outOfRange = true;
        return std::nullopt;
    }
    return negative ? -units : units;
}

// The form both databases give every stored amount, "[-]digits[.digits]",
// read by one pass over the text: an amount column of thousands of rows
// would otherwise go through the pattern below once a value. False when the
// text has any other form, which the pattern then decides.
bool plainUnits(QStringView t, std::optional<int64_t> *units, bool *outOfRange) {
    // Returning true settles the text, even when `units` is left empty because the number is too
    // large. "-12.5" gives whole 12 and frac 5, padded to 5000, hence -125000 units.
    qsizetype i = 0;
    const bool negative = i < t.size() && t[i] == QLatin1Char('-');
    if (negative)
        ++i;
    const auto digitAt = [&](qsizetype k) { return k < t.size() && t[k] >= QLatin1Char('0') && t[k] <= QLatin1Char('9'); };
    const qsizetype wholeStart = i;
    int64_t whole = 0;
    int significant = 0;
    for (; digitAt(i); ++i) {
        // Leading zeros are not counted, so "0012" has two significant digits. Stopping at the
        // sixteenth keeps `whole` below 10^15, so the accumulation cannot overflow.
        if (significant > 0 || t[i] != QLatin1Char('0'))
            ++significant;
        if (significant > 15) {
            *outOfRange = true;
            *units = std::nullopt;
            return true;
        }
        whole = whole * 10 + (t[i].unicode() - '0');
    }
    const bool hasWhole = i > wholeStart;
    int64_t frac = 0;
    int decimals = 0;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        for (++i; digitAt(i); ++i, ++decimals) {
            // A fifth decimal fails the pattern as well; fromVariant then rounds such text by way
            // of a double.
            if (decimals == 4)
                return false;
            frac = frac * 10 + (t[i].unicode() - '0');
        }
    }
    // "5." and ".5" pass, while "", "-" and "." have no digit on either side and do not.
    if (i != t.size() || (!hasWhole && decimals == 0))
        return false;
    for (; decimals < 4; ++decimals)
        frac *= 10;
    *units = unitsOf(whole, frac, negative, outOfRange);
    return true;
}

// Sign, whole digits and up to four decimals of a number's text; the whole
// part may carry "," between groups of three.
std::optional<int64_t> unitsOfText(const QString &text, bool *outOfRange) {
    *outOfRange = false;
    if (std::optional<int64_t> units; plainUnits(text, &units, outOfRange))
        return units;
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
    // Zeros go after the commas and before the length check, so that the limit counts significant
    // digits as plainUnits does: "0,001,234" becomes "1234".
    while (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        whole.remove(0, 1);
    // Checked before the conversion, because toLongLong gives 0 for a number it cannot hold.
    if (whole.size() > 15) {
        *outOfRange = true;
        return std::nullopt;
    }
    return unitsOf(whole.isEmpty() ? 0 : whole.toLongLong(), frac.leftJustified(4, QLatin1Char('0')).toLongLong(),
                   m.captured(1) == QLatin1String("-"), outOfRange);
}

}  // namespace

Money Money::fromInt(int64_t yuan) {
    int64_t units = 0;
    if (__builtin_mul_overflow(yuan, int64_t{10000}, &units))
        throw MoneyRangeError(QString::number(yuan));
    return fromUnits(units);
}

std::optional<Money> Money::parse(const QString &text) {
    bool outOfRange = false;
    const std::optional<int64_t> units = unitsOfText(text, &outOfRange);
    // Malformed text and too large an amount look the same to the caller: no value.
    if (!units || *units > kMaxTypedUnits || *units < -kMaxTypedUnits)
        return std::nullopt;
    return fromUnits(*units);
}

std::optional<Money> Money::parseTyped(const QString &text) {
    const std::optional<Money> m = parse(text.trimmed());
    // One cent is 100 units: 10.005 is 100050 units and leaves 50, so it is refused.
    if (!m || m->units() % 100 != 0)
        return std::nullopt;
    return m;
}

Money Money::fromDouble(double d) {
    if (!std::isfinite(d))
        throw MoneyRangeError(QString::number(d));
    // The decimal text of the double, correctly rounded to 4 places: exact
    // for every value of up to 15 significant digits.
    const QString text = QString::number(d, 'f', 4);
    bool outOfRange = false;
    const std::optional<int64_t> units = unitsOfText(text, &outOfRange);
    if (!units)
        throw MoneyRangeError(text);
    return fromUnits(*units);
}

Money Money::fromVariant(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return Money();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return fromInt(v.toLongLong());
    case QMetaType::ULongLong:
        // Checked while still unsigned, since a value above int64's maximum has no signed
        // equivalent to pass on.
        if (v.toULongLong() > static_cast<qulonglong>(std::numeric_limits<int64_t>::max()))
            throw MoneyRangeError(v.toString());
        return fromInt(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble());
    default:
        break;
    }
    // Must come before the text step: without a registered string converter toString() gives empty
    // text, which would be read as zero.
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>();
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return Money();
    bool outOfRange = false;
    if (const std::optional<int64_t> units = unitsOfText(s, &outOfRange))
        return fromUnits(*units);
    if (outOfRange)
        throw MoneyRangeError(s);
    bool ok = false;
    // Text with more than four decimals arrives here too: "1.23456" becomes 12346 units.
    const double d = s.toDouble(&ok);  // exponent forms from the driver
    if (!ok)
        throw MoneyRangeError(s);
    return fromDouble(d);
}

Money Money::operator+(Money o) const {
    int64_t r = 0;
    if (__builtin_add_overflow(v_, o.v_, &r))
        throw MoneyRangeError(toDbText() + QStringLiteral(" + ") + o.toDbText());
    return fromUnits(r);
}

Money Money::operator-(Money o) const {
    int64_t r = 0;
    if (__builtin_sub_overflow(v_, o.v_, &r))
        throw MoneyRangeError(toDbText() + QStringLiteral(" - ") + o.toDbText());
    return fromUnits(r);
}

// Subtracting from zero brings in the overflow check: the lowest int64 has no positive counterpart
// and throws.
Money Money::operator-() const { return Money() - *this; }

Money Money::operator*(int64_t n) const {
    int64_t r = 0;
    if (__builtin_mul_overflow(v_, n, &r))
        throw MoneyRangeError(toDbText() + QStringLiteral(" × ") + QString::number(n));
    return fromUnits(r);
}

namespace {
// Negated in unsigned arithmetic, so that even the lowest int64 gives its magnitude, 2^63, without
// signed overflow.
uint64_t magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }
}  // namespace

Money Money::dividedBy(int64_t n) const {
    if (n == 0)
        throw MoneyRangeError(QStringLiteral("%1 ÷ 0").arg(toPlain()));
    // Dividing the lowest int64 by -1 overflows, so this case goes through the checked negation.
    if (n == -1)
        return -*this;
    const int64_t q = v_ / n;
    const int64_t r = v_ % n;
    // Halves round away from zero: 10 units by 4 leave quotient 2 and remainder 2, and 4 >= 4
    // makes it 3. The remainder is smaller than the divisor, so doubling it fits in uint64.
    const bool roundAway = magnitude(r) * 2 >= magnitude(n);
    if (!roundAway)
        return fromUnits(q);
    // The direction comes from the operands because the quotient may be 0 and carry no sign: -1
    // unit by 2 gives -1.
    return fromUnits(q + (((v_ < 0) != (n < 0)) ? -1 : 1));
}

QString Money::format(int decimals, bool groupThousands) const {
    decimals = std::clamp(decimals, 0, 4);
    uint64_t scale = 1;
    for (int i = 0; i < 4 - decimals; ++i)
        scale *= 10;
    const bool neg = v_ < 0;
    uint64_t a = magnitude(v_);
    // With two decimals the scale is 100: 12350 units give 123, remainder 50, hence 124 and
    // "1.24". At scale 1 the test 0 >= 0 would hold, so `scale > 1` keeps four-decimal text from
    // gaining a unit.
    a = a / scale + (a % scale >= scale / 2 && scale > 1 ? 1 : 0);  // half away from zero
    uint64_t div = 1;
    for (int i = 0; i < decimals; ++i)
        div *= 10;
    uint64_t whole = a / div;
    uint64_t frac = a % div;
    // Written backwards into one buffer: grids format thousands of amounts,
    // and the text made piece by piece took five allocations each.
    constexpr int kRoom = 48;  // 20 digits, 6 separators, a point, 4 decimals and a sign
    char16_t text[kRoom];
    int at = kRoom;
    for (int i = 0; i < decimals; ++i, frac /= 10)
        text[--at] = char16_t(u'0' + frac % 10);
    if (decimals > 0)
        text[--at] = u'.';
    // The `digits == 0` case writes one zero when the whole part is zero.
    for (int digits = 0; digits == 0 || whole > 0; ++digits, whole /= 10) {
        if (groupThousands && digits > 0 && digits % 3 == 0)
            text[--at] = u',';
        text[--at] = char16_t(u'0' + whole % 10);
    }
    // Tested after rounding, so that -40 units at two decimals read "0.00" and not "-0.00".
    if (neg && a != 0)
        text[--at] = u'-';
    return QString(reinterpret_cast<const QChar *>(text + at), kRoom - at);
}

QString Money::toHashDot() const {
    QString out = format(2, false);
    const qsizetype zero = out.startsWith(QLatin1Char('-')) ? 1 : 0;
    // Looks just past the sign, so "-0.50" becomes "-.50" while "10.00" keeps its zero.
    if (out.mid(zero, 2) == QStringLiteral("0."))
        out.remove(zero, 1);
    return out;
}

QString Money::toShortText() const {
    QString text = format(4, false);
    // Four decimals always bring a point, which stops the loop before the whole part's zeros:
    // "50000.0000" becomes "50000." and then "50000".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString Money::toDbText() const {
    const uint64_t a = magnitude(v_);
    // The sign is written separately because -5000 units have a whole part of 0, which cannot
    // carry it. Padding keeps 5 units as "0.0005".
    return (v_ < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 10000) +
           QLatin1Char('.') + QString::number(a % 10000).rightJustified(4, QLatin1Char('0'));
}
