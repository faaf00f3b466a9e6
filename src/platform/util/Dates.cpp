#include "platform/util/Dates.h"

#include <QHash>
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

namespace {

// The number written by `n` ASCII digits from `from` on, or -1.
template <class Text>
int digitsAt(Text s, qsizetype from, int n) {
    int value = 0;
    for (qsizetype i = from; i < from + n; ++i) {
        const char16_t c = QChar(s[i]).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// "yyyy-MM-dd" at the start of the text, read in place: lists read
// thousands of stored dates, and a copy of each one's first ten characters
// for the format parser cost more than the rest of reading them.
template <class Text>
QDate isoDateAt(Text s) {
    if (s.size() < 10 || QChar(s[4]) != u'-' || QChar(s[7]) != u'-')
        return {};
    const int y = digitsAt(s, 0, 4), m = digitsAt(s, 5, 2), d = digitsAt(s, 8, 2);
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}

// "HH:mm:ss" at the start of the text.
template <class Text>
QTime isoTimeAt(Text s) {
    if (s.size() < 8 || QChar(s[2]) != u':' || QChar(s[5]) != u':')
        return {};
    const int h = digitsAt(s, 0, 2), m = digitsAt(s, 3, 2), sec = digitsAt(s, 6, 2);
    return h < 0 || m < 0 || sec < 0 ? QTime() : QTime(h, m, sec);
}

}  // namespace

QDate isoDate(QLatin1StringView text) { return text.size() == 10 ? isoDateAt(text) : QDate(); }

QDateTime isoDateTime(QLatin1StringView text) {
    if (text.size() != 19 || QChar(text[10]) != u' ')
        return {};
    const QDate d = isoDateAt(text);
    const QTime t = isoTimeAt(text.sliced(11));
    if (!d.isValid() || !t.isValid())
        return {};
    const QDateTime local(d, t);
    return local.time() == t && local.date() == d ? local : QDateTime();
}

WallTime isoWallTime(QLatin1StringView text) {
    if (text.size() == 10)
        return {isoDateAt(text), QTime(0, 0)};
    if (text.size() != 19 || QChar(text[10]) != u' ')
        return {};
    const QDate d = isoDateAt(text);
    const QTime t = isoTimeAt(text.sliced(11));
    return d.isValid() && t.isValid() ? WallTime{d, t} : WallTime{};
}

WallTime wallTimeFromDb(const QVariant &v) {
    const QDateTime dt = fromDb(v);
    return dt.isValid() ? WallTime{dt.date(), dt.time()} : WallTime{};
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
        const QDate d = isoDateAt(QStringView(s));
        const QTime t = isoTimeAt(QStringView(s).mid(11));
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
            const QDate d = isoDateAt(QStringView(s));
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

namespace {

// The texts of the days shown, each made once and shared by every cell that
// shows it: a grid shows thousands of dates over a few thousand days, and a
// text made for each date was one more piece of memory to take, hold and
// give back (the regional form besides read its format again for each).
// Kept per locale, and per thread.
class DayTexts {
public:
    template <class Make>
    QString of(const QDate &d, const QLocale &locale, Make make) {
        if (!(locale == locale_) || texts_.size() >= kMost) {
            texts_.clear();
            locale_ = locale;
        }
        const auto known = texts_.constFind(d.toJulianDay());
        if (known != texts_.cend())
            return *known;
        return *texts_.insert(d.toJulianDay(), make());
    }

private:
    static constexpr qsizetype kMost = 50000;
    QLocale locale_;
    QHash<qint64, QString> texts_;
};

QString isoText(const QDate &d) {
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    if (y < 0 || y > 9999)
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    // Written digit by digit: the format parser read the format again for
    // each date.
    const char16_t text[10] = {char16_t(u'0' + y / 1000),      char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
                               char16_t(u'0' + y % 10),        u'-',                          char16_t(u'0' + m / 10),
                               char16_t(u'0' + m % 10),        u'-',                          char16_t(u'0' + day / 10),
                               char16_t(u'0' + day % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

}  // namespace

QString show(const QDate &d) {
    if (!d.isValid())
        return {};
    thread_local DayTexts texts;
    return texts.of(d, QLocale::c(), [&] { return isoText(d); });
}

QString show(const QVariant &dbValue) { return show(dateFromDb(dbValue)); }

QString showRegionalDate(const QDate &d) {
    if (!d.isValid())
        return {};
    thread_local DayTexts texts;
    const QLocale locale;
    return texts.of(d, locale, [&] { return locale.toString(d, QLocale::ShortFormat); });
}

QString showRegional(const QDateTime &dt) {
    if (!dt.isValid())
        return {};
    return showRegional(WallTime{dt.date(), dt.time()});
}

QString showRegional(const WallTime &t) {
    if (!t.isValid())
        return {};
    const QString day = showRegionalDate(t.day);
    return t.time == QTime(0, 0) ? day : day + QLatin1Char(' ') + t.time.toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace dates
