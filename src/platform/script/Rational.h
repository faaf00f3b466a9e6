#pragma once
#include "platform/util/Money.h"

#include <QString>
#include <QStringView>
#include <boost/multiprecision/cpp_int.hpp>
#include <optional>

// The arithmetic of row formulas: exact fractions, so that + − × ÷ of
// decimal amounts lose nothing (0.0021 / 0.06 is exactly 0.035, and
// 0.21 / 0.07 − 3 is exactly 0). Only a row's final value is rounded, once,
// to the cent. Binary floating point is never used for amounts.
namespace script {

using Integer = boost::multiprecision::cpp_int;
using Rational = boost::multiprecision::cpp_rational;

// Numerators and denominators longer than this many bits (about 300 decimal
// digits) are refused: exact arithmetic must not let a long chain of
// divisions grow a number without bound.
inline constexpr unsigned kMaxOperandBits = 1000;

// How many bits |n| takes (0 for 0).
unsigned bitsOf(const Integer &n);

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
