#pragma once
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <optional>

// An amount of money in whole ten-thousandths, as the database keeps it
// (NUMERIC(19,4)). Sums and comparisons are exact: 0.1 + 0.2 == 0.3.
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromUnits(int64_t tenThousandths) { Money m; m.v_ = tenThousandths; return m; }
    static Money fromInt(int64_t yuan) { return fromUnits(yuan * 10000); }

    // Strict parse of a box's text: optional sign, digits, optional "." and
    // up to four decimals; thousands separators "," are accepted between
    // digit groups. Blank text and anything else give no value.
    static std::optional<Money> parse(const QString &text);
    // A value read from the database: numeric text, integer or floating
    // value (SQLite hands NUMERIC back as a double), rounded to 4 decimals.
    // NULL gives zero.
    static Money fromVariant(const QVariant &v);

    constexpr int64_t units() const { return v_; }
    bool isZero() const { return v_ == 0; }
    bool isNegative() const { return v_ < 0; }

    // "#,##0.00" and "0.00" of the windows; rounding half away from zero.
    QString format(int decimals = 2, bool groupThousands = true) const;
    QString toGrouped() const { return format(2, true); }
    QString toPlain() const { return format(2, false); }
    // Exact text for binding: "-123.4500".
    QString toDbText() const;
    double toDouble() const { return static_cast<double>(v_) / 10000.0; }

    Money operator+(Money o) const { return fromUnits(v_ + o.v_); }
    Money operator-(Money o) const { return fromUnits(v_ - o.v_); }
    Money operator-() const { return fromUnits(-v_); }
    Money &operator+=(Money o) { v_ += o.v_; return *this; }
    Money &operator-=(Money o) { v_ -= o.v_; return *this; }
    // Multiplication by a whole number and division with rounding to 1/10000.
    Money operator*(int64_t n) const { return fromUnits(v_ * n); }
    Money dividedBy(int64_t n) const;
    auto operator<=>(const Money &) const = default;

private:
    int64_t v_ = 0;
};

Q_DECLARE_METATYPE(Money)
