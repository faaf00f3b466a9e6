#pragma once
#include "platform/util/Money.h"

#include <QString>
#include <optional>

// The values a data function takes from its caller, checked at its door as
// the windows check them where they are typed: a script or a modified client
// calling the function directly stores nothing a box would have refused.
namespace door {

// The refusal of an amount a box would not take (a third decimal, beyond
// 99,999,999,999.99), naming the box; nothing for a sound amount.
std::optional<QString> amountRefusal(const Money &amount, const QString &caption);

// A code as it is checked and stored: the caller's text without the blanks
// around it, so that " 1004 " is looked up and written as "1004".
QString code(const QString &given);

// A whole number given as text, parsed strictly: digits with an optional
// sign, blanks around them aside; "abc", "1.5", "1 2" and "" give nothing,
// and so does a number beyond int's range.
std::optional<int> strictInt(const QString &text);

}  // namespace door
