#pragma once
#include "platform/util/Money.h"

#include <QString>
#include <QStringList>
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

// A value checked at the door: the value to store, or why it is refused.
struct Checked {
    QString value;
    std::optional<QString> refusal;
    explicit operator bool() const { return !refusal; }
};

// A code a write stores as a new key (a type's, a subject's, a category's):
// the caller's text without the blanks around it, refused, naming the box,
// when it is empty (unless `mayBeEmpty`) or holds a blank, a quote, a
// control character or another character that no code of the system holds
// inside it, or one that shows as nothing (a filler, a blank Braille
// pattern, a variation selector, a noncharacter, a private-use or
// unassigned code point), or when it begins with a combining mark or stacks
// more than two on one character: a code that looks like another is refused,
// so that no two records seem to have one name.
Checked newCode(const QString &given, const QString &caption, bool mayBeEmpty = false);

// A value from a closed list (a type, a control, a source): one of
// `allowed` exactly, or refused naming the box and the values it takes.
std::optional<QString> oneOfRefusal(const QString &value, const QStringList &allowed, const QString &caption);

// A whole number given as text, parsed strictly: digits with an optional
// sign, blanks around them aside; "abc", "1.5", "1 2" and "" give nothing,
// and so does a number beyond int's range.
std::optional<int> strictInt(const QString &text);

}  // namespace door
