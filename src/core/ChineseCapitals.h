#pragma once
#include "platform/util/Money.h"

#include <QString>

namespace core {

// An amount in the capital numerals of Chinese financial documents, down to
// the fourth decimal place ("壹仟零伍圆整", "壹拾圆零伍分"). Callers put "大写："
// in front. The sign is dropped; an amount that rounds to zero gives "".
QString AmountToChineseCapitals(Money amount);

// The same for the text of an amount box. The leading numeric part of the
// text is read (blanks and thousands separators skipped, reading stops at the
// first character that cannot continue the number, no number at all counts
// as 0), rounded to four decimals. Amounts of 10^15 and more have no capital form: "" is returned.
QString AmountToChineseCapitals(const QString &text);

// The capitals of a typed amount box as it will be booked: what the strict
// parse of typed amounts takes, or "" for a text it refuses (a third
// decimal, a stray character), so that the capitals never show an amount
// that differs from what the box holds.
QString typedAmountCapitals(const QString &text);

}  // namespace core
