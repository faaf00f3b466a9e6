/*
 * Works out instalment dates and amounts from what the user typed, without touching the database.
 * Each way of planning checks its input first and returns either a refusal, with its message and
 * the box to focus, or the finished rows. Divisions go through one half-even routine in 128-bit
 * arithmetic on Money's units of 1/10000. Where a total is split, one row absorbs the rounding
 * difference, so the rows add up to the total exactly.
 */
#include "contracts/ContractPlanGeneration.h"

namespace contracts::plangen {

namespace {

// Both ends of a period must fall on or after this day.
const QDate kEarliest(1990, 1, 1);
// More instalments than anyone plans; beyond it a count is taken for a typo.
constexpr int kMostInstalments = 9999;

// a / b rounded to the nearest whole number, halves to the even neighbour.
__int128 divideHalfEven(__int128 a, __int128 b) {
    // The steps below need a positive divisor, so a negative one hands its sign to the dividend.
    if (b < 0) {
        a = -a;
        b = -b;
    }
    __int128 q = a / b;
    __int128 r = a % b;
    // C++ division cuts toward zero; this moves a negative result down to the floor so that the
    // remainder is never negative. For -5 / 2, q goes from -2 to -3 and r from -1 to 1.
    if (r < 0) {
        q -= 1;
        r += b;
    }
    const __int128 twice = 2 * r;
    // A tie goes up only from an odd q: 7 / 2 gives 4, 5 / 2 stays at 2, and -5 / 2 goes from -3
    // to -2.
    if (twice > b || (twice == b && (q % 2 != 0)))
        q += 1;
    return q;
}

Money fromWide(__int128 units) {
    // Money's own range check catches a value beyond int64 through addition.
    if (units > INT64_MAX || units < INT64_MIN)
        throw MoneyRangeError(QStringLiteral("金额超出范围"));
    return Money::fromUnits(static_cast<int64_t>(units));
}

// A count typed as a whole number from 1 up; nothing for anything else.
std::optional<int> wholeCount(const QString &typed) {
    const QString t = typed.trimmed();
    // At most four characters also keeps toInt below from overflowing; leading zeros count toward
    // them, so 0012 reads as 12.
    if (t.isEmpty() || t.size() > 4)
        return std::nullopt;
    for (const QChar c : t)
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
    const int n = t.toInt();
    if (n < 1 || n > kMostInstalments)
        return std::nullopt;
    return n;
}

// The day box read as its leading digits after blanks (none reads 0).
int leadingDay(const QString &typed) {
    int day = 0;
    int i = 0;
    while (i < typed.size() && typed[i] == QLatin1Char(' '))
        ++i;
    // Stops at the first character that is no digit, so 15日 reads as 15. The bound on `day` keeps
    // a long run of digits from overflowing the int.
    for (; i < typed.size() && typed[i] >= QLatin1Char('0') && typed[i] <= QLatin1Char('9') && day < 10000; ++i)
        day = day * 10 + (typed[i].unicode() - '0');
    return day;
}

bool periodDatesValid(const QDate &start, const QDate &end) {
    // Start and end may be the same day.
    return start.isValid() && end.isValid() && start >= kEarliest && end >= kEarliest && end >= start;
}

int monthsOf(Period p) {
    switch (p) {
    case Period::Month: return 1;
    case Period::Quarter: return 3;
    case Period::Year: return 12;
    }
    return 1;
}

Result refusal(const QString &message, Box box = Box::Plain, Focus focus = Focus::None) {
    Result r;
    r.refusal = message;
    r.box = box;
    r.focus = focus;
    return r;
}

// Gives the last row what the rows before it leave of the total.
void lastTakesRest(std::vector<Instalment> &rows, const Money &total) {
    // Needs at least one row, because back() is undefined on an empty vector; the callers make
    // sure of it.
    Money before;
    for (size_t i = 0; i + 1 < rows.size(); ++i)
        before += rows[i].amount;
    rows.back().amount = total - before;
}

// A percent of the total, to the cent.
Money percentOf(const Money &total, const Money &percent) {
    // total units × percent units / 10000 / 100 gives units; to the cent
    // (100 units) that is a division by 10^8.
    const __int128 cents = divideHalfEven(static_cast<__int128>(total.units()) * percent.units(), 100000000);
    return fromWide(cents * 100);
}

std::optional<Money> ratioOf(const QString &text) { return Money::parse(text.trimmed()); }

}  // namespace

Money roundHalfEven(const Money &m, int decimals) {
    // Money keeps four decimals, so two decimals make a step of 100 units: 1.2350 becomes 1.24 and
    // 1.2250 becomes 1.22. With four or more the value is unchanged.
    __int128 step = 1;
    for (int i = decimals; i < 4; ++i)
        step *= 10;
    return fromWide(divideHalfEven(m.units(), step) * step);
}

// Splits the total into equal rounded parts, spaces the dates evenly by days or by months, and
// adds the rounding difference to the first or last row.
Result equalAmounts(const EqualAmounts &in) {
    const auto n = wholeCount(in.count);
    if (!n)
        return refusal(QStringLiteral("请输入整数！"), Box::Information, Focus::Count);
    if (!periodDatesValid(in.start, in.end))
        return refusal(kBadPeriodDates);

    __int128 step = 1;  // units of the chosen unit
    // The unit's enum value acts as a number of decimals: 2 gives a step of 100 units, one cent.
    for (int i = static_cast<int>(in.unit); i < 4; ++i)
        step *= 10;
    // Dividing by step and count together rounds once only. 200.00 over 3 to the cent gives 66.67.
    const Money each = fromWide(divideHalfEven(in.total.units(), step * *n) * step);

    const int day = leadingDay(in.day);
    // Day 28 is the last that every month has. Without a day from 1 to 28 the dates are spaced in
    // days, and the day count includes both ends.
    const bool byDays = day == 0 || day > 28;
    const int span = byDays ? static_cast<int>(in.start.daysTo(in.end)) + 1
                            : 12 * (in.end.year() - in.start.year()) + in.end.month() - in.start.month();
    // Rounded to whole days or months: 11 months over 4 instalments is 2.75, so 3. A short span
    // with many instalments can give 0, which puts them all on one date.
    const int interval = static_cast<int>(divideHalfEven(span, *n));

    Result r;
    const QDate firstOfMonth(in.start.year(), in.start.month(), 1);
    for (int t = 1; t <= *n; ++t) {
        // With workFirst the first instalment falls one interval after the start, otherwise at the
        // start.
        const int k = in.workFirst ? t : t - 1;
        QDate d;
        if (byDays) {
            d = in.start.addDays(static_cast<qint64>(k) * interval);
        } else {
            const QDate month = firstOfMonth.addMonths(k * interval);
            d = QDate(month.year(), month.month(), day);
        }
        r.rows.push_back({d, each});
    }
    // Can be negative: 3 × 66.67 is 200.01, so the row that takes it drops to 66.66.
    const Money rest = in.total - each * *n;
    Instalment &taker = in.lastTakesDifference ? r.rows.back() : r.rows.front();
    taker.amount += rest;
    return r;
}

Result byRatios(const Money &total, const QString &text) {
    if (text.isEmpty())
        return refusal(QStringLiteral("请输入比例和日期"));
    std::vector<int> opens, closes, slashes;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('['))
            opens.push_back(i);
        else if (text[i] == QLatin1Char(']'))
            closes.push_back(i);
        else if (text[i] == QLatin1Char('/'))
            slashes.push_back(i);
    }
    // With this and the slash count both right there is at least one bracket pair, so the rows are
    // not empty when the last one takes the rest.
    if (opens.size() != closes.size())
        return refusal(QStringLiteral("“[”和“]”不匹配"));
    if (opens.size() != slashes.size() + 1)
        return refusal(QStringLiteral("分割符“/”数量不匹配"));

    // Each instalment reads "ratio[date]" and the next begins after a "/".
    Result r;
    for (size_t i = 0; i < opens.size(); ++i) {
        const int from = i == 0 ? 0 : slashes[i - 1] + 1;
        // Equal counts do not prove the order, so each part is checked before its positions are
        // used for cutting. The last part has no slash after it, and the size test comes first to
        // avoid reading past the end.
        const bool inOrder = opens[i] >= from && closes[i] > opens[i] && (i + 1 == opens.size() || slashes[i] > closes[i]);
        if (!inOrder)
            return refusal(QStringLiteral("比例和日期的格式不对，应如 30[20090108]/40[20090408]/30[20091218]"));
        const QString ratioText = text.mid(from, opens[i] - from);
        const auto ratio = ratioOf(ratioText);
        if (!ratio)
            return refusal(QStringLiteral("比例“%1”不是数字").arg(ratioText));
        const QString dateText = text.mid(opens[i] + 1, closes[i] - opens[i] - 1);
        const QDate d = QDate::fromString(dateText, QStringLiteral("yyyyMMdd"));
        if (dateText.size() != 8 || !d.isValid())
            return refusal(QStringLiteral("日期“%1”不是有效的日期，请按年月日八位数字输入，如20090108").arg(dateText));
        r.rows.push_back({d, percentOf(total, *ratio)});
    }
    // The last ratio must be a number, but its amount is replaced: 1000.00 by 30/40/20 gives 300,
    // 400 and 300.
    lastTakesRest(r.rows, total);
    return r;
}

Result byNodes(const Money &total, const std::vector<QDate> &nodeDates, const QString &ratios) {
    if (nodeDates.empty())
        return refusal(QStringLiteral("请选择控制节点（至少选一个）"));
    if (ratios.isEmpty())
        return refusal(QStringLiteral("请输入收/付款比例"));
    const QStringList parts = ratios.split(QLatin1Char('/'));
    if (parts.size() != static_cast<int>(nodeDates.size()))
        return refusal(QStringLiteral("输入的支付比例与选择的节点数量不匹配，请核对"));
    Result r;
    for (size_t k = 0; k < nodeDates.size(); ++k) {
        if (!nodeDates[k].isValid())
            return refusal(QStringLiteral("所选的第%1个控制节点没有时间节点").arg(k + 1));
        Money amount;
        // The last ratio is only counted: the last node takes the rest.
        if (k + 1 < nodeDates.size()) {
            const auto ratio = ratioOf(parts[static_cast<int>(k)]);
            if (!ratio)
                return refusal(QStringLiteral("比例“%1”不是数字").arg(parts[static_cast<int>(k)]));
            amount = percentOf(total, *ratio);
        }
        // The last node's amount is still zero here and is set by lastTakesRest.
        r.rows.push_back({nodeDates[k], amount});
    }
    lastTakesRest(r.rows, total);
    return r;
}

Result byPeriods(const Money &total, Period period, const QDate &start, const QDate &end) {
    if (!periodDatesValid(start, end))
        return refusal(kBadPeriodDates);
    std::vector<QDate> dates;
    // The end is not before the start, so at least the start date is listed and the division below
    // has a divisor. Quarterly from 15 January to 31 December gives four dates.
    for (QDate d = start; d <= end; d = d.addMonths(monthsOf(period)))
        dates.push_back(d);
    const Money each = fromWide(divideHalfEven(total.units(), static_cast<__int128>(100) * dates.size()) * 100);
    Result r;
    for (const QDate &d : dates)
        r.rows.push_back({d, each});
    lastTakesRest(r.rows, total);
    return r;
}

// Has no total to split: each row gets the typed amount in full, and no row absorbs a difference.
Result longTerm(const QDate &start, const QString &times, const QString &amount, Period period) {
    const auto each = Money::parseTyped(amount);
    if (!each || each->isZero())
        return refusal(QStringLiteral("请输入计划每次金额"), Box::Information, Focus::PerAmount);
    const auto n = wholeCount(times);
    if (!n)
        return refusal(QStringLiteral("请输入计划次数"), Box::Information, Focus::Times);
    Result r;
    QDate d = start;
    for (int k = 0; k < *n; ++k, d = d.addMonths(monthsOf(period)))
        r.rows.push_back({d, *each});
    return r;
}

}  // namespace contracts::plangen
