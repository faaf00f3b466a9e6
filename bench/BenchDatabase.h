// The database every speed check runs on: a SQLite file in a temporary
// folder with the whole schema, filled once by the check's own fill in one
// transaction and analysed. The fill time is printed. BENCH_KEEP_DB=path
// keeps a copy of the filled file there, so that the same statements can be
// timed in the sqlite3 shell.
#pragma once
#include "platform/db/Db.h"
#include "platform/db/Schema.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace bench {

inline const db::Db &filledDatabase(const std::function<void(const db::Db &)> &fill) {
    struct Filled {
        QTemporaryDir dir;
        db::Db db;
    };
    static Filled *f = [&fill] {
        auto *bd = new Filled;
        db::ConnectionSettings s;
        s.database = bd->dir.filePath(QStringLiteral("bench.db"));
        QFile(s.database).open(QIODevice::WriteOnly);
        bd->db = db::Db::open(s);
        QElapsedTimer t;
        t.start();
        db::applySchema(bd->db);
        {
            db::Transaction tx(bd->db);
            fill(bd->db);
            tx.commit();
        }
        bd->db.exec(QStringLiteral("ANALYZE"));
        std::printf("fill: %.1f s\n", double(t.elapsed()) / 1000.0);
        const QByteArray keep = qgetenv("BENCH_KEEP_DB");
        if (!keep.isEmpty()) {
            QFile::remove(QString::fromLocal8Bit(keep));
            QFile::copy(s.database, QString::fromLocal8Bit(keep));
        }
        return bd;
    }();
    return f->db;
}

}  // namespace bench
