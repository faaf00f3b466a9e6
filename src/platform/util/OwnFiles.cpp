#include "platform/util/OwnFiles.h"

#include <QSaveFile>

namespace files {

namespace {

constexpr int kLongestName = 120;
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool refusedInNames(QChar c) {
    return c.category() == QChar::Other_Control || QStringLiteral("<>:\"/\\|?*").contains(c) ||
           c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

bool trimmedAway(QChar c) { return c.isSpace() || c == QLatin1Char('.'); }

}  // namespace

QString cleanedBaseName(const QString &name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name)
        out += refusedInNames(c) ? QLatin1Char('_') : c;
    qsizetype from = 0, to = out.size();
    while (from < to && trimmedAway(out[from]))
        ++from;
    while (to > from && trimmedAway(out[to - 1]))
        --to;
    out = out.mid(from, std::min<qsizetype>(to - from, kLongestName));
    return out.isEmpty() ? QStringLiteral("_") : out;
}

bool writeOwnerOnly(const QString &path, const QByteArray &bytes, QString *error) {
    QSaveFile f(path);
    const bool written = f.open(QIODevice::WriteOnly) && f.setPermissions(kOwnerOnly) &&
                         f.write(bytes) == bytes.size() && f.commit();
    if (!written && error)
        *error = f.errorString();
    return written;
}

}  // namespace files
