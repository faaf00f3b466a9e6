#pragma once
#include "platform/db/DbError.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <optional>

// An amount beyond what Money can hold, or a sum or product that would
// leave its range: never wrapped round. It is a DbError, so that every window
// that reports database errors reports it too.
class MoneyRangeError : public db::DbError {
public:
    explicit MoneyRangeError(const QString &what);
};

// An amount of money in whole ten-thousandths, as the database keeps it
// (NUMERIC(19,4)). Sums and comparisons are exact: 0.1 + 0.2 == 0.3.
// Arithmetic that would leave the int64 range throws MoneyRangeError.
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromUnits(int64_t tenThousandths) { Money m; m.v_ = tenThousandths; return m; }
    static Money fromInt(int64_t yuan);

    // The largest amount a box accepts, either sign: 99,999,999,999.99.
    // Below it every value has at most 15 significant digits, so it is exact
    // in NUMERIC(19,4) and through SQLite's floating point as well, and its
    // ten-thousandths (below 2^53) are exact for the sums in ten-thousandths
    // that reports run; 9,223 such amounts still sum within int64.
    static constexpr int64_t kMaxTypedUnits = 999'999'999'999'900;
    static Money maxTyped() { return fromUnits(kMaxTypedUnits); }

    // Strict parse of a box's text: optional sign, digits, optional "." and
    // up to four decimals; thousands separators "," are accepted between
    // digit groups. Blank text, anything else and amounts beyond maxTyped()
    // give no value.
    static std::optional<Money> parse(const QString &text);
    // An amount a user typed into a box: what parse takes (surrounding
    // blanks aside) when its value has at most two decimals, since amounts
    // are kept and shown to the cent. 10.005 gives no value, so that every
    // window refuses it with its own message; 10.000 is 10.
    static std::optional<Money> parseTyped(const QString &text);
    // A value read from the database: numeric text (PostgreSQL NUMERIC comes
    // as exact text), integer or floating value (SQLite hands NUMERIC back as
    // a double), rounded to 4 decimals. NULL and empty text give zero; a
    // value beyond Money's range or text that is no number throws
    // MoneyRangeError.
    static Money fromVariant(const QVariant &v);
    // A floating value rounded to 4 decimals; throws MoneyRangeError beyond
    // the range (and for NaN and infinities).
    static Money fromDouble(double d);

    constexpr int64_t units() const { return v_; }
    // What a box takes: at most two decimals and no beyond maxTyped(), either
    // sign. Every data function that takes an amount from its caller checks
    // it (door::amountRefusal), so a script cannot store what a box refuses.
    bool isTypedAmount() const { return v_ % 100 == 0 && v_ <= kMaxTypedUnits && v_ >= -kMaxTypedUnits; }
    bool isZero() const { return v_ == 0; }
    bool isNegative() const { return v_ < 0; }

    // "#,##0.00" and "0.00" of the windows; rounding half away from zero.
    QString format(int decimals = 2, bool groupThousands = true) const;
    QString toGrouped() const { return format(2, true); }
    QString toPlain() const { return format(2, false); }
    // "#.00": two decimals, no thousands separator and no digit before the
    // point below one: 1234.5 gives "1234.50", 0.5 ".50", zero ".00".
    QString toHashDot() const;
    // Plain number text without trailing zeros, as an amount stored or
    // computed reads when nothing formats it: 50000, 1234.5, -3.25, 0.
    QString toShortText() const;
    // Exact text for binding: "-123.4500".
    QString toDbText() const;
    double toDouble() const { return static_cast<double>(v_) / 10000.0; }

    Money operator+(Money o) const;
    Money operator-(Money o) const;
    Money operator-() const;
    Money &operator+=(Money o) { return *this = *this + o; }
    Money &operator-=(Money o) { return *this = *this - o; }
    // Multiplication by a whole number and division with rounding to 1/10000;
    // a division by zero throws MoneyRangeError.
    Money operator*(int64_t n) const;
    Money dividedBy(int64_t n) const;
    auto operator<=>(const Money &) const = default;

private:
    int64_t v_ = 0;
};

Q_DECLARE_METATYPE(Money)
