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
