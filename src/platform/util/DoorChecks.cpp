#include "platform/util/DoorChecks.h"

#include <QRegularExpression>

namespace door {

std::optional<QString> amountRefusal(const Money &amount, const QString &caption) {
    if (amount.isTypedAmount())
        return std::nullopt;
    return QStringLiteral("%1“%2”不是有效的金额：最多两位小数，不超过 %3")
        .arg(caption, amount.toShortText(), Money::maxTyped().toGrouped());
}

QString code(const QString &given) { return given.trimmed(); }

namespace {

// A code point that shows as nothing, or as nothing of its own, where a
// code is seen: the default-ignorable ones (fillers, variation selectors,
// tags; the format characters among them are refused as symbols), the
// blank-looking fillers that are letters or symbols by their category (the
// blank Braille pattern, the Khitan filler), the noncharacters, the
// private-use code points, which no font shows alike, and the code points
// not assigned yet, which no font shows at all.
bool isInvisible(char32_t c) {
    const bool ignorable = c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 ||
                           (c >= 0x180B && c <= 0x180F) || (c >= 0x2060 && c <= 0x206F) || c == 0x3164 ||
                           (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) ||
                           (c >= 0xE0000 && c <= 0xE0FFF);
    const bool blankFiller = c == 0x2800 || c == 0x16FE4 || c == 0xFFFC;
    const bool noncharacter = (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
    const QChar::Category k = QChar::category(c);
    return ignorable || blankFiller || noncharacter || k == QChar::Other_PrivateUse || k == QChar::Other_NotAssigned;
}

// More marks than this on one character pile up above and below it, over
// the characters beside it; no writing a code is typed in needs more.
constexpr int kMostMarksInARow = 2;

bool isCombining(char32_t c) {
    const QChar::Category k = QChar::category(c);
    return k == QChar::Mark_NonSpacing || k == QChar::Mark_SpacingCombining || k == QChar::Mark_Enclosing;
}

// A character as a message names it: itself where it shows, its code point
// where it does not (a blank, a control, format or invisible character, a
// combining mark, half of a pair).
QString shownCharacter(char32_t c) {
    if (QChar::isPrint(c) && !QChar::isSpace(c) && !QChar::isSurrogate(c) && !isInvisible(c) && !isCombining(c))
        return QString::fromUcs4(&c, 1);
    return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

// Judged by whole code points: a format or control character beyond the
// first plane (a tag character, a musical formatting mark) is as invisible
// in a code as one within it.
bool isRefusedInCode(char32_t c) {
    return QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control ||
           QChar::category(c) == QChar::Other_Format || (c < 0x80 && QByteArrayView("'\"`\\;%*?<>|&$").contains(char(c))) ||
           c == 0x2018 || c == 0x2019 || c == 0x201C || c == 0x201D;
}

// Where the text is not valid Unicode: the index of a half of a surrogate
// pair that stands alone, or -1.
qsizetype loneSurrogateAt(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return i;
    }
    return -1;
}

}  // namespace

Checked newCode(const QString &given, const QString &caption, bool mayBeEmpty) {
    const QString value = given.trimmed();
    if (value.isEmpty())
        return {value, mayBeEmpty ? std::nullopt : std::optional<QString>(QStringLiteral("%1不能为空").arg(caption))};
    // Each message is made in one pass of arg(): the caller's text is never
    // read again for markers, so a "%3" in it is shown as typed.
    if (const qsizetype at = loneSurrogateAt(value); at >= 0)
        return {value, QStringLiteral("%1中有无效的字符（第 %2 个字符 %3），不是有效的文字")
                           .arg(caption, QString::number(value.left(at).toUcs4().size() + 1),
                                shownCharacter(value.at(at).unicode()))};
    const QList<uint> points = value.toUcs4();
    int marksInARow = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        marksInARow = isCombining(c) ? marksInARow + 1 : 0;
        const char *why = isRefusedInCode(c) ? "%1“%2”中不能有空格、引号或符号（第 %3 个字符 %4）"
                          : isInvisible(c)   ? "%1“%2”中有看不见或不能使用的字符（第 %3 个字符 %4）"
                          // A mark with nothing before it to combine with shows on nothing, or on the box's edge.
                          : i == 0 && isCombining(c) ? "%1“%2”不能以组合符号开头（第 %3 个字符 %4）"
                          : marksInARow > kMostMarksInARow ? "%1“%2”中一个字符上叠加的组合符号太多（第 %3 个字符 %4）"
                                                           : nullptr;
        if (why)
            return {value, QString::fromUtf8(why).arg(caption, value, QString::number(i + 1), shownCharacter(c))};
    }
    return {value, std::nullopt};
}

std::optional<QString> oneOfRefusal(const QString &value, const QStringList &allowed, const QString &caption) {
    if (allowed.contains(value))
        return std::nullopt;
    return QStringLiteral("%1“%2”不是可选的值（%3）").arg(caption, value, allowed.join(QStringLiteral("、")));
}

std::optional<int> strictInt(const QString &text) {
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]{1,10}$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

}  // namespace door
