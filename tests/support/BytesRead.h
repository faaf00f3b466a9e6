// How many bytes this process has read so far (Linux: rchar of
// /proc/self/io, every read() of files, pipes and sockets), to show that a
// refusal came before a file was read: a count, not a time.
#pragma once
#include <QFile>
#include <QtGlobal>

namespace test {

inline qint64 bytesReadSoFar() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

}  // namespace test
