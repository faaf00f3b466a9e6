#pragma once
#include <QString>

// Editing a row formula token by token, as the formula page's keypad and
// arrow buttons do: a token is a whole row reference (R12E), a whole number,
// or one other character. The formula is never typed; these functions give
// the text and selection after each button.
namespace plan {

struct FormulaCaret {
    QString text;
    int start = 0;   // characters before the caret (the selection's start)
    int length = 0;  // characters selected

    bool operator==(const FormulaCaret &) const = default;
};

// A click in the box: the token holding the character left of the caret is
// selected; a caret at the end (or before a lone character) stays as it is.
FormulaCaret selectTokenAtCaret(FormulaCaret c);
// A keypad key or a clicked row's reference: put in front of a single
// selected character (which stays), or in place of the selection; the caret
// follows what was put in, nothing selected.
FormulaCaret insertAtCaret(FormulaCaret c, const QString &piece);
// "back": the selection, or the character before the caret, deleted;
// nothing at the start of the text.
FormulaCaret backAtCaret(FormulaCaret c);
// "del": the selection, or the character after the caret, deleted; then the
// token at the caret selected.
FormulaCaret deleteAtCaret(FormulaCaret c);
// "←" and "→": the previous or next token selected.
FormulaCaret tokenLeft(FormulaCaret c);
FormulaCaret tokenRight(FormulaCaret c);

}  // namespace plan
