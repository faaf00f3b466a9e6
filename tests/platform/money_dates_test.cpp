/*
 * Checks fixed-point money amounts and the conversion of dates, mostly through tables of an input
 * and its expected result. An amount counts ten-thousandths in an int64, so 12 is 120000 units.
 * Text, database values and arithmetic all lead to that count; the text for the windows rounds it
 * to two decimals, while the text for the database keeps four. The tests share no state and need
 * no database, so they can run in any order. The expectations inside the loops do not end a test,
 * so one wrong row still lets the later rows run.
 */
#include "platform/util/Dates.h"
#include "platform/util/Money.h"

#include <gtest/gtest.h>
#include <limits>

// 0.1 and 0.2 are 1000 and 2000 units, which add up to exactly 3000. As doubles the sum would be
// 0.30000000000000004 and the comparison for equality would fail.
TEST(Money, SumsExactly) {
    const Money a = *Money::parse(QStringLiteral("0.1"));
    const Money b = *Money::parse(QStringLiteral("0.2"));
    EXPECT_EQ(a + b, *Money::parse(QStringLiteral("0.3")));
    EXPECT_EQ((a + b).toPlain(), QStringLiteral("0.30"));
}

// Up to four decimals are read, so 0.0001 is one unit and 1.23456 is refused rather than rounded.
// Commas must stand where thousands are grouped: 1,234.56 passes, 1,23 does not. Leading zeros do
// not count against the size, as the sixteen digits of 0000000000000001 show.
TEST(Money, ParsesStrictly) {
    struct Case { const char *text; bool ok; int64_t units; };
    const Case cases[] = {
        {"12", true, 120000},       {"-12.5", true, -125000},   {"1,234.56", true, 12345600},
        {".5", true, 5000},         {"3.", true, 30000},        {" 7.25 ", true, 72500},
        {"0.0001", true, 1},        {"", false, 0},             {"   ", false, 0},
        {"1.23456", false, 0},      {"12a", false, 0},          {"1-2", false, 0},
        {"--1", false, 0},          {"1,23", false, 0},         {"'; DROP TABLE x; --", false, 0},
        {"1e5", false, 0},
        // the plain form the databases give, and its borders
        {"-0.0000", true, 0},       {"00012.3400", true, 123400}, {"-.5", true, -5000},
        {"+5", true, 50000},        {"-", false, 0},            {".", false, 0},
        {"-12.", true, -120000},    {"0000000000000001", true, 10000},
        {"1234567890123456", false, 0}, {"12.3400 ", true, 123400}, {"1.2.3", false, 0},
    };
    for (const Case &c : cases) {
        const auto m = Money::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(m.has_value(), c.ok) << c.text;
        // The expectation above does not stop the loop, so a wrongly refused text arrives here as
        // an empty optional and must not be dereferenced.
        if (m && c.ok) {
            EXPECT_EQ(m->units(), c.units) << c.text;
        }
    }
}

// -10050 units are -1.005 and round to -1.01, while 10049 units are 1.0049 and round down to 1.00.
// The sign has to be decided after rounding: -40 units are -0.004, which shows as a plain zero.
TEST(Money, FormatsAsTheWindowsShowAmounts) {
    struct Case { int64_t units; const char *grouped; const char *plain; };
    const Case cases[] = {
        {0, "0.00", "0.00"},
        {12345678900, "1,234,567.89", "1234567.89"},
        {9999900, "999.99", "999.99"},
        {10000000, "1,000.00", "1000.00"},
        {-1234567890000, "-123,456,789.00", "-123456789.00"},
        {-10050, "-1.01", "-1.01"},  // half away from zero
        {10049, "1.00", "1.00"},
        {-40, "0.00", "0.00"},  // no "-0.00"
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Money::fromUnits(c.units).toGrouped(), QString::fromUtf8(c.grouped));
        EXPECT_EQ(Money::fromUnits(c.units).toPlain(), QString::fromUtf8(c.plain));
    }
    EXPECT_EQ(Money::fromUnits(-1234500).toDbText(), QStringLiteral("-123.4500"));
}

// A double is rounded to the nearest unit, an integer counts whole amounts (5 becomes 50000
// units), and a null value reads as zero. Division rounds to the nearest unit too: -20 / 3 is
// -6.67 and gives -7, where C++ integer division would give -6.
TEST(Money, ReadsEveryDriverForm) {
    EXPECT_EQ(Money::fromVariant(QVariant(0.30000000000000004)).units(), 3000);
    EXPECT_EQ(Money::fromVariant(QVariant(QStringLiteral("12.3400"))).units(), 123400);
    EXPECT_EQ(Money::fromVariant(QVariant(qlonglong(5))).units(), 50000);
    EXPECT_TRUE(Money::fromVariant(QVariant()).isZero());
    EXPECT_EQ(Money::fromUnits(10).dividedBy(3).units(), 3);
    EXPECT_EQ(Money::fromUnits(-20).dividedBy(3).units(), -7);
}

// The largest amount is 922337203685477.5807, and one more ten-thousandth throws. Text that is no
// number throws the same error instead of reading as zero.
TEST(Money, NeverWrapsBeyondItsRange) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    const QVariant beyond[] = {
        QVariant(1e30), QVariant(-1e19), QVariant(std::numeric_limits<double>::quiet_NaN()),
        QVariant(std::numeric_limits<double>::infinity()), QVariant(qlonglong(kMax)),
        QVariant(QStringLiteral("99999999999999999999")), QVariant(QStringLiteral("922337203685477.5808")),
        QVariant(QStringLiteral("-1e300")), QVariant(QStringLiteral("不是数")),
    };
    for (const QVariant &v : beyond)
        EXPECT_THROW(Money::fromVariant(v), MoneyRangeError) << v.toString().toStdString();
    // Doubles of this size lie 0.125 apart, so the last digits survive only if the text is not
    // read through a double.
    EXPECT_EQ(Money::fromVariant(QVariant(QStringLiteral("922337203685477.5807"))).units(), kMax);
    EXPECT_EQ(Money::fromVariant(QVariant(QStringLiteral("-922337203685477.5807"))).units(), -kMax);

    EXPECT_THROW(Money::fromUnits(kMax) + Money::fromUnits(1), MoneyRangeError);
    EXPECT_THROW(Money::fromUnits(kMin) - Money::fromUnits(1), MoneyRangeError);
    // The smallest int64 has no positive counterpart, so negating it or dividing it by -1
    // overflows.
    EXPECT_THROW(-Money::fromUnits(kMin), MoneyRangeError);
    // Half the maximum, rounded down, plus one, then doubled, is 2^63: just one unit too many.
    EXPECT_THROW(Money::fromUnits(kMax / 2 + 1) * 2, MoneyRangeError);
    EXPECT_THROW(Money::fromInt(kMax / 10000 + 1), MoneyRangeError);
    EXPECT_THROW(Money::fromUnits(kMin).dividedBy(-1), MoneyRangeError);
    EXPECT_EQ(Money::fromUnits(kMin).toDbText(), QStringLiteral("-922337203685477.5808"));
    EXPECT_EQ(Money::fromUnits(kMin).toGrouped(), QStringLiteral("-922,337,203,685,477.58"));
}

TEST(Money, BoxesRefuseAmountsBeyondTheMaximum) {
    // Comparing the optional itself makes a refused text fail the expectation without
    // dereferencing it.
    EXPECT_EQ(Money::parse(QStringLiteral("99,999,999,999.99")), Money::maxTyped());
    EXPECT_EQ(Money::parse(QStringLiteral("-99999999999.99")), -Money::maxTyped());
    EXPECT_EQ(Money::parse(QStringLiteral("70,000,000,000.07"))->toDbText(), QStringLiteral("70000000000.0700"));
    for (const char *text : {"99999999999.9901", "100000000000", "-100,000,000,000.00", "999999999999999"})
        EXPECT_FALSE(Money::parse(QString::fromUtf8(text)).has_value()) << text;
}

// Decimals beyond the second are accepted only when they are zeros: 10.000 passes and 10.005 is
// refused, though parse() takes up to four decimals.
TEST(Money, TypedAmountsCarryAtMostTwoDecimals) {
    struct Case {
        const char *text;
        const char *stored;  // nullptr: refused
    } cases[] = {{"10.01", "10.0100"}, {" 10.5 ", "10.5000"}, {"10.000", "10.0000"}, {"-3", "-3.0000"},
                 {"10.005", nullptr},  {"0.0001", nullptr},  {"", nullptr},          {"1e3", nullptr},
                 {"99999999999.99", "99999999999.9900"}, {"100000000000", nullptr}};
    for (const Case &c : cases) {
        const std::optional<Money> m = Money::parseTyped(QString::fromUtf8(c.text));
        if (c.stored)
            EXPECT_EQ(m ? m->toDbText() : QStringLiteral("refused"), QString::fromUtf8(c.stored)) << c.text;
        else
            EXPECT_FALSE(m.has_value()) << c.text;
    }
}

// Near 10^11 neighbouring doubles are about 0.000015 apart, well below half a unit (0.00005), so
// rounding finds the intended amount. The last value also shows that the limit for typed amounts
// does not bind values read from a variant.
TEST(Money, FloatingValuesUpToTheMaximumAreExact) {
    EXPECT_EQ(Money::fromVariant(QVariant(70000000000.07)).toDbText(), QStringLiteral("70000000000.0700"));
    EXPECT_EQ(Money::fromVariant(QVariant(99999999999.99)), Money::maxTyped());
    EXPECT_EQ(Money::fromVariant(QVariant(-99999999999.9999)).toDbText(), QStringLiteral("-99999999999.9999"));
}

// Slashes allow a month or day of one digit, but the two separators cannot be mixed. The day must
// exist: 20240229 is read, 20230229 is not.
TEST(Dates, ParsesOnlyTheThreeForms) {
    struct Case { const char *text; QDate expected; };
    const Case cases[] = {
        {"2026-12-13", QDate(2026, 12, 13)}, {"2026/1/5", QDate(2026, 1, 5)}, {"20240229", QDate(2024, 2, 29)},
        {"20230229", QDate()},               {"2026-13-01", QDate()},         {"13/12/2026", QDate()},
        {"2026-12/13", QDate()},             {"", QDate()},                   {"yesterday", QDate()},
    };
    for (const Case &c : cases) {
        const auto d = dates::parse(QString::fromUtf8(c.text));
        // A refused text counts as a null date here, which lets the table use QDate() for refusal.
        EXPECT_EQ(d.value_or(QDate()), c.expected) << c.text;
    }
}

TEST(Dates, RoundTripsThroughTheStoredForms) {
    EXPECT_EQ(dates::toDbText(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))), QStringLiteral("2026-01-02 03:04:05"));
    const struct {
        const char *stored;
        QDate date;
    } stored[] = {{"2026-01-02 03:04:05", QDate(2026, 1, 2)}, {"2026-01-02", QDate(2026, 1, 2)},
                  {"2026-01-02T23:59:59", QDate(2026, 1, 2)}, {"2026/01/02 03:04:05", QDate(2026, 1, 2)},
                  {"2026-02-30 00:00:00", QDate()}};
    for (const auto &c : stored)
        EXPECT_EQ(dates::dateFromDb(QString::fromLatin1(c.stored)), c.date) << c.stored;
    EXPECT_EQ(dates::fromDb(QStringLiteral("2026-01-02 03:04:05")), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    // An impossible hour makes the whole value invalid; the good date before it is not kept with
    // some other time.
    EXPECT_FALSE(dates::fromDb(QStringLiteral("2026-01-02 25:04:05")).isValid());
    EXPECT_FALSE(dates::fromDb(QStringLiteral("2026-02-30 03:04:05")).isValid());
    EXPECT_EQ(dates::fromDb(QDateTime(QDate(2026, 1, 2), QTime(3, 4))).time(), QTime(3, 4));
    EXPECT_FALSE(dates::fromDb(QVariant()).isValid());
    EXPECT_EQ(dates::show(QStringLiteral("2026-03-04 00:00:00")), QStringLiteral("2026-03-04"));
    EXPECT_EQ(dates::show(QDate(2026, 1, 5)), QStringLiteral("2026-01-05"));
    // For a year below 1000 the expected text comes from Qt's own formatting, so show() has to
    // agree with it there as well.
    EXPECT_EQ(dates::show(QDate(999, 12, 31)), QDate(999, 12, 31).toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(dates::show(QDate()), QString());
}
