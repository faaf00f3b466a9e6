// How much memory an attachment takes on its way into the database and back
// out: the peak resident size of the process while a file of SIZE MB is
// stored into 合同附件.附件 (core::appendFileToField, as an upload stores it,
// into a row written as the upload writes it: who stored it and when, in
// the columns an earlier build put after the file) and while it is written
// back to a file (core::SaveFieldToFile, as an attachment is opened), each
// above the size before it, per MB of the file, and the process's peak.
//
//   bench_attachment_memory CONN [SIZE] [whole]    (SIZE in MB, 64 by default)
//
// With "whole" the file is also stored and read back the way a value was
// moved before it went in pieces (read whole, joined behind the stored
// value, bound whole; selected whole), for comparison.
//
// CONN is "sqlite:FILE" or "pg:HOST:PORT/DATABASE" (user postgres; the
// database must exist). The schema is applied when the database has none.
// A memory figure, not a time: the times printed are for orientation only.
#include "BenchCommand.h"
#include "common/PeakMemory.h"

#include "core/LargeObjects.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/Image.h"
#include "platform/db/Schema.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

// The attachment row as an upload's write holds the row it inserted.
class BenchAttachment {
public:
    static const db::RecordShape &shape() {
        static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("合同附件"), QStringLiteral("ID"),
                                                                       {db::fileColumn(QStringLiteral("附件"))});
        return shape;
    }
};

using bench::u;
using bench::measurePeak;
using bench::reportPeak;

QByteArray sha1Of(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&f);
    return hash.result();
}

// The file stored and read back whole, as before the pieces.
void wholeRoundTrip(const db::Db &db, qint64 id, const QString &in, const QString &out) {
    QFile f(in);
    f.open(QIODevice::ReadOnly);
    QByteArray value = db.scalar(u("SELECT 附件 FROM 合同附件 WHERE ID = ?"), {id}).toByteArray();
    value += f.readAll();
    db.execAffected(u("UPDATE 合同附件 SET 附件 = ? WHERE ID = ?"), {value, id});
    value.clear();
    QFile o(out);
    o.open(QIODevice::WriteOnly);
    o.write(db.scalar(u("SELECT 附件 FROM 合同附件 WHERE ID = ?"), {id}).toByteArray());
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s sqlite:FILE|pg:HOST:PORT/DATABASE [SIZE_MB]\n", argv[0]);
        return 2;
    }
    const int mb = argc > 2 ? std::atoi(argv[2]) : 64;
    try {
        const db::Db db = bench::connect(QString::fromLocal8Bit(argv[1]));
        if (!bench::hasTable(db, u("合同附件")))
            db::applySchema(db);
        QTemporaryDir dir;
        const QString in = dir.filePath(u("in.bin")), out = dir.filePath(u("out.bin"));
        const QByteArray written = bench::writePatternFile(in, mb);
        std::printf("%s, a file of %d MB, resident before: %.1f MB\n", db.dialect().isPostgres() ? "PostgreSQL" : "SQLite",
                    mb, double(bench::statusKb("VmRSS:")) / 1024.0);

        std::optional<QString> refused;
        qint64 id = 0;
        reportPeak("upload", measurePeak([&] {
                   // The row as an upload's write inserts it, an empty value
                   // to append to, and the file streamed in through its hold.
                   const db::GuardedWrite guard;
                   db::Transaction tx(db);
                   id = db.insertReturningId(u("INSERT INTO 合同附件 (合同编号, 文件名, 文件类型, 附件, updatedate, CzyDH) "
                                               "VALUES ('BENCH', '大文件', 'bin', ?, %1, '1002')")
                                                 .arg(db.dialect().now()),
                                             {QByteArray("")});
                   const db::HoldOutcome row = db::holdInserted<BenchAttachment>(db, id);
                   refused = core::appendFileToField(db, *row.held, u("附件"), in);
                   tx.commit();
               }),
               mb);
        if (refused)
            throw db::DbError(-1, *refused);
        bool saved = false;
        reportPeak("download", measurePeak([&] { saved = core::SaveFieldToFile({u("合同附件"), u("附件"), id}, out); }), mb);
        const bool same = saved && sha1Of(out) == written;
        std::printf("the file came back %s\n", same ? "byte for byte" : "CHANGED");
        if (argc > 3 && qstrcmp(argv[3], "whole") == 0) {
            db.exec(u("UPDATE 合同附件 SET 附件 = ? WHERE ID = ?"), {QByteArray(""), id});
            reportPeak("whole", measurePeak([&] { wholeRoundTrip(db, id, in, out); }), mb);
        }
        db.exec(u("DELETE FROM 合同附件 WHERE ID = ?"), {id});
        return same ? 0 : 1;
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
}
