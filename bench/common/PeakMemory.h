// The peak resident size of the process while a piece of work runs, above
// the size before it (Linux: VmHWM of /proc/self/status, reset by writing 5
// to /proc/self/clear_refs), and a file of many MB to move: what the upload
// benchmarks measure. A memory figure, not a time: the times printed are for
// orientation only.
#pragma once
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <functional>

namespace bench {

// A line of /proc/self/status, in kB.
inline qint64 statusKb(const char *field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts the peak over again from the size now.
inline void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// A file of `mb` MB whose bytes are all different from their neighbours,
// written a MB at a time so that making it holds no copy of it; its SHA-1.
inline QByteArray writePatternFile(const QString &path, int mb) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (int m = 0; m < mb; ++m) {
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 131 + m * 7 + (i >> 11)) & 0xff);
        f.write(block);
        hash.addData(block);
    }
    return hash.result();
}

struct Measured {
    double peakAboveMb;
    double seconds;
};

inline Measured measurePeak(const std::function<void()> &work) {
    resetPeak();
    const qint64 before = statusKb("VmRSS:");
    QElapsedTimer t;
    t.start();
    work();
    return {double(statusKb("VmHWM:") - before) / 1024.0, double(t.elapsed()) / 1000.0};
}

inline void reportPeak(const char *what, const Measured &m, int mb) {
    std::printf("%-9s peak %7.1f MB above the resident size before it: %5.2f MB per MB of the file (%.1f s)\n", what,
                m.peakAboveMb, m.peakAboveMb / mb, m.seconds);
}

}  // namespace bench
