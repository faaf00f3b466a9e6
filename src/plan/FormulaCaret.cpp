/*
 * Moves a caret through a formula text and edits the text there. Each function takes the text and
 * selection by value and returns the new state, so nothing is kept between calls. Deleting forward
 * and the two arrow moves hand their caret to selectTokenAtCaret, which finds the token by looking
 * at neighbouring characters and does not parse the formula.
 */
#include "plan/FormulaCaret.h"

#include <algorithm>

namespace plan {

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isNumberChar(QChar c) { return isDigit(c) || c == QLatin1Char('.'); }

FormulaCaret selected(FormulaCaret c, int from, int to) {  // 0-based, `to` exclusive
    // A reference that still lacks its closing "E" asks for one character past the end ("R12" asks
    // for 4), so the end is cut to the text.
    to = std::min<int>(to, int(c.text.size()));
    c.start = from;
    c.length = std::max(to - from, 0);
    return c;
}

}  // namespace

// In "R12E+5" a caret at 3 examines the "2", widens to "12", finds the "R" before it and selects 0
// to 4, the whole "R12E".
FormulaCaret selectTokenAtCaret(FormulaCaret c) {
    const QString &t = c.text;
    const int n = int(t.size());
    const int p = c.start == 0 ? 1 : c.start;  // 1-based position of the character examined
    if (n == 0 || p >= n)
        return c;
    const int i = p - 1;
    const QChar ch = t[i];
    if (isNumberChar(ch)) {
        int from = i, to = i + 1;
        while (from > 0 && isNumberChar(t[from - 1]))
            --from;
        while (to < n && isNumberChar(t[to]))
            ++to;
        if (from > 0 && t[from - 1] == QLatin1Char('R'))
            return selected(c, from - 1, to + 1);  // the reference with its closing "E"
        return selected(c, from, to);
    }
    if (ch == QLatin1Char('R')) {
        int to = i + 1;
        while (to < n && isDigit(t[to]))
            ++to;
        return selected(c, i, to + 1);
    }
    if (ch == QLatin1Char('E')) {
        int from = i - 1;
        while (from >= 0 && isDigit(t[from]))
            --from;
        // Digits that run back to the start of the text leave `from` at -1.
        return selected(c, std::max(from, 0), i + 1);
    }
    return selected(c, i, i + 1);
}

FormulaCaret insertAtCaret(FormulaCaret c, const QString &piece) {
    if (c.length == 1)
        c.text.insert(c.start, piece);
    else
        c.text.replace(c.start, c.length, piece);
    c.start += int(piece.size());
    c.length = 0;
    return c;
}

FormulaCaret backAtCaret(FormulaCaret c) {
    if (c.text.isEmpty() || c.start == 0)
        return c;
    if (c.length == 0) {
        --c.start;
        c.length = 1;
    }
    c.text.remove(c.start, c.length);
    c.length = 0;
    return c;
}

FormulaCaret deleteAtCaret(FormulaCaret c) {
    if (c.length == 0 && c.start < c.text.size())
        c.length = 1;
    c.text.remove(c.start, c.length);
    c.length = 0;
    return selectTokenAtCaret(c);
}

FormulaCaret tokenLeft(FormulaCaret c) {
    if (c.start == 0)
        return c;
    c.start -= 1;
    c.length = 0;
    return selectTokenAtCaret(c);
}

FormulaCaret tokenRight(FormulaCaret c) {
    if (c.start >= c.text.size())
        return c;
    // One past the selection's end, so that the character examined is the first one after it: from
    // "R12E" in "R12E+5" the caret goes to 5 and "+" is selected.
    c.start = std::min<int>(c.start + c.length + 1, int(c.text.size()));
    c.length = 0;
    return selectTokenAtCaret(c);
}

}  // namespace plan
