#pragma once
#include "platform/util/Money.h"

#include <QString>
#include <QVariant>
#include <boost/multiprecision/cpp_dec_float.hpp>
#include <optional>

// The decimal arithmetic of row formulas: at least 34 significant digits,
// so that 0.1 + 0.2 is exactly 0.3 and 100 / 3 * 3 comes back to 100 once
// rounded. Binary floating point is never used for amounts.
namespace script {

using Decimal = boost::multiprecision::number<boost::multiprecision::cpp_dec_float<34>,
                                              boost::multiprecision::et_off>;

// The exact value of an amount.
Decimal decimalOf(Money amount);

// A stored number (a percentage, an amount): numeric text, integer or
// floating value as the drivers hand them back; Null and empty text are 0.
// Text that is no number gives no value.
std::optional<Decimal> decimalOf(const QVariant &stored);

// The value rounded to the cent, halves away from zero; no value when it
// lies beyond what Money holds.
std::optional<Money> roundedToCents(const Decimal &value);

// Plain text of the value (up to 34 significant digits, no exponent for
// values Money can hold), for messages and tests.
QString textOf(const Decimal &value);

}  // namespace script
