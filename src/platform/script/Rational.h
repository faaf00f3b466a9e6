#pragma once
#include "platform/util/Money.h"

#include <QString>
#include <QStringView>
#include <gmpxx.h>
#include <memory>
#include <optional>
#include <vector>

// The arithmetic of row formulas: exact fractions, so that + − × ÷ of
// decimal amounts lose nothing (0.0021 / 0.06 is exactly 0.035, and
// 0.21 / 0.07 − 3 is exactly 0). Only a row's final value is rounded, once,
// to the cent. Binary floating point is never used for amounts.
namespace script {

// Numerators and denominators longer than this many bits (about 1.26
// million decimal digits) are refused. Chains of rows that apply factors,
// shares, sums and differences to earlier rows grow their fractions by a
// few dozen bits a row, so a full system of rows stays far below it; only
// values that really grow without bound (rows multiplied by rows down a
// chain) reach it.
inline constexpr unsigned kMaxOperandBits = 1u << 22;

// One prime (or, for a divisor that was not split further, some other
// number above one) of a denominator, with its power.
struct DenominatorFactor {
    unsigned long small = 0;                 // the number when it fits in an unsigned long, else 0
    std::shared_ptr<const mpz_class> large;  // the number otherwise
    unsigned long exponent = 0;
};

// An exact fraction. Its denominator is kept with its factors, so that a
// common denominator of two values is found from their factors, never by a
// greatest common divisor of two long numbers: along a chain of thousands of
// rows every step costs time in proportion to the length of its numbers.
// The numerator has none of the denominator's factors (a fraction is
// reduced whenever its divisors were split into primes, which every divisor
// of up to 64 bits is).
class Rational {
public:
    Rational() = default;          // 0
    Rational(long long whole);     // NOLINT: a whole number is a fraction
    Rational(int whole) : Rational(static_cast<long long>(whole)) {}  // NOLINT

    // `numerator` / 10^decimals.
    static Rational decimal(mpz_class numerator, unsigned long decimals);

    bool isZero() const { return num_ == 0; }
    bool isNegative() const { return num_ < 0; }
    const mpz_class &numerator() const { return num_; }
    const mpz_class &denominator() const { return den_; }
    unsigned numeratorBits() const;
    unsigned denominatorBits() const;
    // Whether |value| > bound.
    bool magnitudeAbove(const mpz_class &bound) const;

    Rational operator-() const;
    Rational &operator+=(const Rational &r);
    Rational &operator-=(const Rational &r);
    Rational &operator*=(const Rational &r);
    // The divisor must not be zero.
    Rational &operator/=(const Rational &r);

    friend Rational operator+(Rational a, const Rational &b) { return a += b; }
    friend Rational operator-(Rational a, const Rational &b) { return a -= b; }
    friend Rational operator*(Rational a, const Rational &b) { return a *= b; }
    friend Rational operator/(Rational a, const Rational &b) { return a /= b; }
    friend bool operator==(const Rational &a, const Rational &b);

private:
    void reduce();

    mpz_class num_ = 0;
    mpz_class den_ = 1;
    std::vector<DenominatorFactor> factors_;  // den_ is their product; in ascending order
};

// Whether numerator and denominator both stay within kMaxOperandBits.
bool withinOperandSize(const Rational &value);

// The exact value of an amount.
Rational rationalOf(Money amount);

// A decimal number as written in a formula: digits with at most one point
// and at least one digit ("25", "0.5", ".5", "5."). No value for other text.
std::optional<Rational> rationalOfDecimal(QStringView text);

// The value rounded to the cent, halves away from zero; no value when it
// lies beyond what Money holds.
std::optional<Money> roundedToCents(const Rational &value);

// Plain text of the value: decimal digits when the value has a finite
// decimal form ("-2.5", "0.035"), else numerator "/" denominator ("1/3").
// For messages and tests.
QString textOf(const Rational &value);

}  // namespace script
