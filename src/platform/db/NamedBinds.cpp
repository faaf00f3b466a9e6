#include "platform/db/NamedBinds.h"

#include "platform/db/DbError.h"

#include <QSet>

namespace db {

namespace {

bool isNameStart(QChar c) { return c.unicode() < 128 && (c.isLetter() || c == QLatin1Char('_')); }
bool isNameChar(QChar c) { return c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_')); }

// Index one past the end of the quoted text or comment that starts at i, or
// i itself when none starts there.
qsizetype skipQuotedOrComment(const QString &sql, qsizetype i) {
    const QChar c = sql[i];
    const QChar next = i + 1 < sql.size() ? sql[i + 1] : QChar();
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        const qsizetype end = sql.indexOf(c, i + 1);
        return end < 0 ? sql.size() : end + 1;  // '' inside a text reads as two texts: same result
    }
    if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
        const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
        return end < 0 ? sql.size() : end + 1;
    }
    if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
        const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
        return end < 0 ? sql.size() : end + 2;
    }
    return i;
}

}  // namespace

PositionalStatement toPositional(const QString &sql, const NamedValues &values) {
    PositionalStatement out;
    out.sql.reserve(sql.size());
    QSet<QString> used;
    qsizetype i = 0;
    while (i < sql.size()) {
        const qsizetype skipped = skipQuotedOrComment(sql, i);
        if (skipped != i) {
            // Comments are dropped: the driver's own placeholder scan would
            // take a ":word" in them for a name.
            const bool quoted = sql[i] == QLatin1Char('\'') || sql[i] == QLatin1Char('"');
            out.sql += quoted ? QStringView(sql).mid(i, skipped - i) : QStringView(u" ");
            i = skipped;
            continue;
        }
        const QChar c = sql[i];
        if (c == QLatin1Char(':') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char(':')) {
            out.sql += QStringLiteral("::");  // a cast, not a name
            i += 2;
            continue;
        }
        if (c != QLatin1Char(':') || i + 1 >= sql.size() || !isNameStart(sql[i + 1])) {
            out.sql += c;
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < sql.size() && isNameChar(sql[end]))
            ++end;
        const QString name = sql.mid(i + 1, end - i - 1);
        auto found = std::find_if(values.begin(), values.end(), [&](const auto &p) { return p.first == name; });
        if (found == values.end())
            throw DbError(-1, QStringLiteral("语句中的参数 :%1 没有给出值").arg(name));
        out.values << found->second;
        used.insert(name);
        out.sql += QLatin1Char('?');
        i = end;
    }
    for (const auto &[name, value] : values)
        if (!used.contains(name))
            throw DbError(-1, QStringLiteral("参数 :%1 不在语句中").arg(name));
    return out;
}

}  // namespace db
