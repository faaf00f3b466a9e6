#pragma once
#include <QString>
#include <qnamespace.h>
#include <optional>

class QLineEdit;

// Key filters of amount and whole-number boxes. A box's KeyPress handler
// passes its key code; a refused key is answered with a message and set to 0,
// so that it never reaches the box.
//
// Text set by the program passes no filter; a window reads a box with a
// strict parse when it uses the value (Money::parse for amounts,
// ParseWholeNumber below for whole numbers) and refuses what does not parse.
namespace core {

// Amount boxes: digits, one ".", "-", Backspace and Enter; Tab passes
// without a word and moves on, as in every other box. Any other key:
// "只能输入数字和小数点"; a second ".": "小数点已经存在". `boxText` is the
// box's whole current text (the selection does not matter).
void FilterDecimalKey(int &keyAscii, const QString &boxText);
void FilterDecimalKey(int &keyAscii, const QLineEdit *box);

// Whole-number boxes: digits, "-", Backspace, Enter and Tab. Any other key,
// "." included: "只能输入数字".
void FilterDigitKey(int &keyAscii);

// Installs the filter on a box as an event filter: typed keys and text
// committed by an input method are checked before the box sees them, and a
// paste is typed in (typePastes). Keys without a character (arrows, Delete,
// Home, End, Tab) and the editing shortcuts (select all, copy, cut, undo,
// redo) pass without a message.
void installDecimalKeyFilter(QLineEdit *box);
void installDigitKeyFilter(QLineEdit *box);

// Makes every paste into the box (paste keys, context menu, middle button)
// arrive as typed keys, through the box's key filters and KeyPress
// handlers, so it is checked as typing is; a refused key leaves the box as
// it was before the paste. Dropping text on the box is turned off. For boxes
// whose own KeyPress handler calls a filter; installDecimalKeyFilter and
// installDigitKeyFilter include it.
void typePastes(QLineEdit *box);

// The character code that a key press gives the KeyPress handler, or
// nullopt for keys that have none.
std::optional<int> keyAsciiOf(int key, Qt::KeyboardModifiers modifiers, const QString &text);

// Strict parse of a whole-number box: optional sign and digits, blanks around
// allowed; anything else (also "5-" or "--" that the filter lets through)
// gives no value.
std::optional<qint64> ParseWholeNumber(const QString &text);

}  // namespace core
