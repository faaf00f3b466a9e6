#include "platform/ui/controls/WidestText.h"

#include <QFontMetricsF>
#include <algorithm>
#include <unordered_map>

// Whether the font's ten digits are equally wide, also side by side (no
// kerning between them), and which other characters keep that width beside
// any digit.
struct WidestText::Digits {
    bool equal = false;
    // Per character: -1 not tried yet, else whether it keeps the digits'
    // widths beside it (an array: a column's texts ask for every character
    // next to a digit).
    std::vector<signed char> neighbours = std::vector<signed char>(0x10000, -1);
};

namespace {

using DigitWidths = WidestText::Digits;

QString twoChars(QChar a, QChar b) { return QString(a) + b; }

DigitWidths &digitWidthsOf(const QFont &font) {
    static std::unordered_map<QString, DigitWidths> fonts;  // entries never move
    const QString key = font.key();
    if (auto it = fonts.find(key); it != fonts.end())
        return it->second;
    const QFontMetricsF fm(font);
    const qreal one = fm.horizontalAdvance(QLatin1Char('0'));
    bool equal = one > 0;
    for (char a = '0'; a <= '9' && equal; ++a) {
        equal = fm.horizontalAdvance(QLatin1Char(a)) == one;
        for (char b = '0'; b <= '9' && equal; ++b)
            equal = fm.horizontalAdvance(twoChars(QLatin1Char(a), QLatin1Char(b))) == 2 * one;
    }
    DigitWidths &d = fonts[key];
    d.equal = equal;
    return d;
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Whether every digit, before and after c, is as wide as 0 there.
bool keepsDigitWidths(DigitWidths &d, const QFont &font, QChar c) {
    if (const signed char known = d.neighbours[c.unicode()]; known >= 0)
        return known != 0;
    const QFontMetricsF fm(font);
    const qreal before = fm.horizontalAdvance(twoChars(QLatin1Char('0'), c));
    const qreal after = fm.horizontalAdvance(twoChars(c, QLatin1Char('0')));
    bool keeps = true;
    for (char a = '1'; a <= '9' && keeps; ++a)
        keeps = fm.horizontalAdvance(twoChars(QLatin1Char(a), c)) == before &&
                fm.horizontalAdvance(twoChars(c, QLatin1Char(a))) == after;
    d.neighbours[c.unicode()] = keeps ? 1 : 0;
    return keeps;
}

// Texts of equal width share a key: the text with each digit written as 0
// when the font allows it (see DigitWidths), else the text itself. Whether
// this text's digits may be written as 0:
bool digitsShareWidths(const QString &text, DigitWidths &d, const QFont &font) {
    if (!d.equal || std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; }))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isDigit(text[i]))
            continue;
        const bool besideDigit = (i > 0 && isDigit(text[i - 1])) || (i + 1 < text.size() && isDigit(text[i + 1]));
        if (besideDigit && (text[i].isSurrogate() || !keepsDigitWidths(d, font, text[i])))
            return false;
    }
    return true;
}

QChar keyChar(QChar c, bool digitsAsZero) { return digitsAsZero && isDigit(c) ? QChar(u'0') : c; }

quint64 keyHash(const QString &text, bool digitsAsZero) {
    quint64 h = 14695981039346656037ull;  // FNV-1a
    for (const QChar c : text) {
        h ^= keyChar(c, digitsAsZero).unicode();
        h *= 1099511628211ull;
    }
    return h;
}

bool hasKey(const QString &text, bool digitsAsZero, const QString &key) {
    if (text.size() != key.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (keyChar(text[i], digitsAsZero) != key[i])
            return false;
    return true;
}

}  // namespace

WidestText::WidestText(const QFont &font) : font_(font), metrics_(font), digits_(digitWidthsOf(font)) {}

void WidestText::add(const QString &text) {
    const bool digitsAsZero = digitsShareWidths(text, digits_, font_);
    std::vector<QString> &keys = measured_[keyHash(text, digitsAsZero)];
    for (const QString &key : keys)
        if (hasKey(text, digitsAsZero, key))
            return;
    QString key = text;
    if (digitsAsZero)
        for (QChar &c : key)
            c = keyChar(c, true);
    keys.push_back(std::move(key));
    widest_ = std::max(widest_, metrics_.horizontalAdvance(text));
}
