#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace dates {

// Typed dates: "YYYY-MM-DD", "YYYY/MM/DD" or "YYYYMMDD", nothing else.
std::optional<QDate> parse(const QString &text);

// The stored form of a date-time ("YYYY-MM-DD HH:MM:SS"), used for binding.
QString toDbText(const QDate &d);
QString toDbText(const QDateTime &dt);

// A date-time column's value as read from either database (text or
// timestamp); an invalid QDateTime for NULL or unreadable values.
QDateTime fromDb(const QVariant &v);
// A stored date exactly as "yyyy-MM-dd"; invalid for any other text.
QDate isoDate(QLatin1StringView text);
// A stored date-time exactly as "yyyy-MM-dd HH:mm:ss", on the workstation's
// clock; invalid for any other text and for a time the clock skips.
QDateTime isoDateTime(QLatin1StringView text);
QDate dateFromDb(const QVariant &v);

// A stored date-time as it stands: its day and its time on the wall clock,
// not placed on the workstation's time zone (a QDateTime of each of
// thousands of rows of a list looked the zone up for each). What a list
// shows of a date-time.
struct WallTime {
    QDate day;
    QTime time;
    bool isValid() const { return day.isValid(); }
};
// "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd" exactly; invalid for any other text.
WallTime isoWallTime(QLatin1StringView text);
// A date-time column's value as fromDb() reads it.
WallTime wallTimeFromDb(const QVariant &v);

// Has the C library read the workstation's time zone once and keep it: left
// to itself it looks at /etc/localtime again at every local-time conversion,
// a file status call for each date-time a list reads (the PostgreSQL driver
// makes one such conversion per timestamp value). Does nothing when TZ is
// set already. Called when a connection opens.
void keepLocalTimeZone();

// "YYYY-MM-DD" as the windows show dates; empty for an invalid date.
QString show(const QDate &d);
QString show(const QVariant &dbValue);

// The workstation's short date form of the regional settings, followed by
// the time of day ("HH:mm:ss") when the value carries one (anything but
// midnight); empty for an invalid value.
QString showRegional(const QDateTime &dt);
QString showRegional(const WallTime &t);
QString showRegionalDate(const QDate &d);

}  // namespace dates
