#include "platform/util/Dates.h"

#include <QLocale>
#include <ctime>

#include <QRegularExpression>

namespace dates {

std::optional<QDate> parse(const QString &text) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{4})(?:([-/])(\\d{1,2})\\2(\\d{1,2})|(\\d{2})(\\d{2}))\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int y = m.captured(1).toInt();
    const int mo = (m.captured(3).isEmpty() ? m.captured(5) : m.captured(3)).toInt();
    const int d = (m.captured(4).isEmpty() ? m.captured(6) : m.captured(4)).toInt();
    const QDate date(y, mo, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString toDbText(const QDate &d) {
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00") : QString();
}

QString toDbText(const QDateTime &dt) {
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QDateTime fromDb(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return {};
    // The stored form "yyyy-MM-dd HH:mm:ss" is taken apart directly: the
    // format parser looks the time zone up several times a value (a file
    // status call each), which made a list of a few hundred forms read
    // three times slower than its statement.
    if (s.size() == 19 && s[10] == QLatin1Char(' ')) {
        const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        const QTime t = QTime::fromString(s.mid(11), Qt::ISODate);
        if (d.isValid() && t.isValid())
            return QDateTime(d, t);
    }
    for (const char *fmt : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss",
                            "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd"}) {
        const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(fmt));
        if (dt.isValid())
            return dt;
    }
    return QDateTime::fromString(s, Qt::ISODate);
}

QDate dateFromDb(const QVariant &v) {
    // The date of a stored "yyyy-MM-dd …" text is read as it stands: making
    // a local date-time of it first looks the time zone up for every value
    // (a file status call each), which outweighed the query on lists of
    // thousands of lines.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.size() == 10 || (s.size() > 10 && (s[10] == QLatin1Char(' ') || s[10] == QLatin1Char('T')))) {
            const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
            if (d.isValid())
                return d;
        }
    }
    return fromDb(v).date();
}

void keepLocalTimeZone() {
    if (!qEnvironmentVariableIsEmpty("TZ"))
        return;
    // The zone the C library reads without TZ, named: read once, then kept.
    qputenv("TZ", ":/etc/localtime");
    tzset();
}

QString show(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

QString show(const QVariant &dbValue) { return show(dateFromDb(dbValue)); }

QString showRegionalDate(const QDate &d) { return d.isValid() ? QLocale().toString(d, QLocale::ShortFormat) : QString(); }

QString showRegional(const QDateTime &dt) {
    if (!dt.isValid())
        return {};
    const QString day = showRegionalDate(dt.date());
    return dt.time() == QTime(0, 0) ? day : day + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace dates
