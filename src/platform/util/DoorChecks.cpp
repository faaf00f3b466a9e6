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

Checked newCode(const QString &given, const QString &caption, bool mayBeEmpty) {
    const QString value = given.trimmed();
    if (value.isEmpty())
        return {value, mayBeEmpty ? std::nullopt : std::optional<QString>(QStringLiteral("%1不能为空").arg(caption))};
    for (const QChar c : value) {
        const bool refused = c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                             QStringLiteral("'\"`\\;%*?<>|&$").contains(c) || c == QChar(0x2018) ||
                             c == QChar(0x2019) || c == QChar(0x201C) || c == QChar(0x201D);
        if (refused)
            return {value, QStringLiteral("%1“%2”中不能有空格、引号或符号（第 %3 个字符 %4）")
                               .arg(caption, value)
                               .arg(value.indexOf(c) + 1)
                               .arg(c.isPrint() && !c.isSpace()
                                        ? QString(c)
                                        : QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper())};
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
