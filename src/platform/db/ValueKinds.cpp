/*
 * Judges one value against the kind its column declares and answers with the refusal to show, or
 * nothing when the value may be stored. kindRefusal settles missing values first and then hands
 * the rest to the check for the column's shape. Nothing here changes a value or touches the
 * database. The caller in TextLengths.cpp uses the null, empty and type tests to decide whether a
 * refused value may still be written back to rows already holding it.
 */
#include "platform/db/ValueKinds.h"

#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"
#include "platform/util/Money.h"

namespace db {

namespace {

QString named(const char *message, const QString &caption) {
    return QString::fromUtf8(message).replace(QStringLiteral("%1"), caption);
}

std::optional<QString> codeRefusal(const ColumnKind &kind, const QString &given, const QString &caption) {
    const door::Checked checked = door::newCode(given, caption, kind.mayBeEmpty);
    if (!checked)
        return checked.refusal;
    // The caller binds the text as given, not checked.value, so a code the check would alter has
    // to be refused.
    if (checked.value != given)
        return named("“%1”前后不能有空格，请核对！", caption);
    return std::nullopt;
}

// The amount a value holds: a Money, a number, or numeric text.
std::optional<Money> amountOf(const QVariant &value) {
    if (value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>();
    // Text is parsed here so that malformed input yields no amount; other types go through
    // fromVariant, whose range error is turned into the same answer.
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
        return Money::parse(value.toString().trimmed());
    try {
        return Money::fromVariant(value);
    } catch (const MoneyRangeError &) {
        return std::nullopt;
    }
}

std::optional<QString> amountRefusal(const ColumnKind &kind, const QVariant &value, const QString &caption) {
    const std::optional<Money> amount = amountOf(value);
    if (!amount)
        return named("“%1”不是有效的金额，请输入数字，最多两位小数。", caption);
    if (const auto why = door::amountRefusal(*amount, caption))
        return why;
    if (kind.notZero && amount->isZero())
        return named("“%1”不能为零，请输入金额。", caption);
    return std::nullopt;
}

std::optional<QString> dateRefusal(const QVariant &value, const QString &caption) {
    const QDateTime at = dates::fromDb(value);
    // Looser in isOfColumnsType: a valid date in the year 999 is refused here but still counts as
    // a date there, so its own row can keep it.
    if (at.isValid() && at.date().year() >= 1000 && at.date().year() <= 9999)
        return std::nullopt;
    return named("“%1”不是有效的日期，请按“YYYY-MM-DD”输入。", caption);
}

}  // namespace

bool isOfColumnsType(const ColumnKind &kind, const QVariant &value) {
    switch (kind.shape) {
    case ColumnKind::Shape::Amount: return amountOf(value).has_value();
    case ColumnKind::Shape::Date: return dates::fromDb(value).isValid();
    default: return true;
    }
}

bool isNullValue(const QVariant &value) {
    if (!value.isValid() || value.isNull())
        return true;
    // In Qt 6 a QVariant holding a null QString or an invalid QDate does not report isNull itself,
    // so the content is asked.
    switch (value.typeId()) {
    case QMetaType::QString: return value.toString().isNull();
    case QMetaType::QByteArray: return value.toByteArray().isNull();
    case QMetaType::QDate: return !value.toDate().isValid();
    case QMetaType::QDateTime: return !value.toDateTime().isValid();
    default: return false;
    }
}

bool isEmptyValue(const QVariant &value) {
    return isNullValue(value) || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty());
}

std::optional<QString> kindRefusal(const ColumnKind &kind, const QVariant &value, const QString &caption) {
    // Must precede the null test below, which would let a required column take NULL.
    if (kind.required && isEmptyValue(value))
        return named("“%1”不能为空，请输入后再保存。", caption);
    // A NULL is no value of any kind, whatever its type; empty or blank text
    // is judged below: a code or a closed list may take the empty text, no
    // amount or date takes it.
    if (isNullValue(value))
        return std::nullopt;
    switch (kind.shape) {
    case ColumnKind::Shape::Any: return std::nullopt;
    case ColumnKind::Shape::Code: return codeRefusal(kind, value.toString(), caption);
    case ColumnKind::Shape::OneOf:
        if (value.toString().isEmpty())
            return std::nullopt;  // none chosen
        return door::oneOfRefusal(value.toString(), kind.allowed, caption);
    case ColumnKind::Shape::Amount: return amountRefusal(kind, value, caption);
    case ColumnKind::Shape::Date: return dateRefusal(value, caption);
    }
    return std::nullopt;
}

}  // namespace db
