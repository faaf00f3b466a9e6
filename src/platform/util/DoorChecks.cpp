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

// A character as a message names it: itself where it shows, its code point
// where it does not (a blank, a control or format character, half of a pair).
QString shownCharacter(char32_t c) {
    if (QChar::isPrint(c) && !QChar::isSpace(c) && !QChar::isSurrogate(c))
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
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (isRefusedInCode(points[i]))
            return {value, QStringLiteral("%1“%2”中不能有空格、引号或符号（第 %3 个字符 %4）")
                               .arg(caption, value, QString::number(i + 1), shownCharacter(points[i]))};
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
