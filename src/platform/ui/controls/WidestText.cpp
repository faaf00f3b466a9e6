#include "platform/ui/controls/WidestText.h"

#include <QFontMetricsF>
#include <QHash>
#include <algorithm>
#include <unordered_map>

// Whether the font's ten digits are equally wide, also side by side (no
// kerning between them), and which other characters keep that width beside
// any digit.
struct WidestText::Digits {
    bool equal = false;
    QHash<QChar, bool> neighbours;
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
    if (auto it = d.neighbours.constFind(c); it != d.neighbours.cend())
        return *it;
    const QFontMetricsF fm(font);
    const qreal before = fm.horizontalAdvance(twoChars(QLatin1Char('0'), c));
    const qreal after = fm.horizontalAdvance(twoChars(c, QLatin1Char('0')));
    bool keeps = true;
    for (char a = '1'; a <= '9' && keeps; ++a)
        keeps = fm.horizontalAdvance(twoChars(QLatin1Char(a), c)) == before &&
                fm.horizontalAdvance(twoChars(c, QLatin1Char(a))) == after;
    d.neighbours.insert(c, keeps);
    return keeps;
}

// A key that texts of equal width share: the text with each digit written
// as 0 when the font allows it (see DigitWidths), else the text itself.
QString widthKey(const QString &text, DigitWidths &d, const QFont &font) {
    if (!d.equal || std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; }))
        return text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isDigit(text[i]))
            continue;
        const bool besideDigit = (i > 0 && isDigit(text[i - 1])) || (i + 1 < text.size() && isDigit(text[i + 1]));
        if (besideDigit && (text[i].isSurrogate() || !keepsDigitWidths(d, font, text[i])))
            return text;
    }
    QString key = text;
    for (QChar &c : key) {
        if (isDigit(c))
            c = u'0';
    }
    return key;
}

}  // namespace

WidestText::WidestText(const QFont &font) : font_(font), metrics_(font), digits_(digitWidthsOf(font)) {}

void WidestText::add(const QString &text) {
    const QString key = widthKey(text, digits_, font_);
    if (measured_.contains(key))
        return;
    measured_.insert(key);
    widest_ = std::max(widest_, metrics_.horizontalAdvance(text));
}
