#include "contracts/ContractAttachments.h"

#include "core/LargeObjects.h"

#include <QFile>
#include <QSqlRecord>

namespace contracts::attachments {

namespace {
const QString kTable = QStringLiteral("合同附件");
const QString kColumn = QStringLiteral("附件");
}  // namespace

std::vector<Attachment> list(const db::Db &db, const QString &number) {
    std::vector<Attachment> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT ID, 合同编号, 文件名, 文件类型 FROM 合同附件"
                                                      " WHERE 合同编号 = ? ORDER BY ID"),
                                       {number}))
        out.push_back({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString()});
    return out;
}

db::WriteResult upload(const db::Db &db, const Attachment &a, const QString &path, const QString &userId,
                       const Progress &progress) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return db::WriteResult::refused(file.errorString());
    const qint64 size = file.size();
    QByteArray bytes;
    bytes.reserve(size);
    if (size > 0) {
        const qint64 head = size % core::kLargeObjectChunk, blocks = size / core::kLargeObjectChunk;
        if (progress.start)
            progress.start(int(blocks) + 1);
        const auto read = [&](qint64 n, int value) {
            const QByteArray piece = file.read(n);
            bytes += piece;
            if (progress.step)
                progress.step(value);
            return piece.size() == n;
        };
        bool ok = head == 0 || read(head, 1);
        for (qint64 k = 1; ok && k <= blocks; ++k)
            ok = read(core::kLargeObjectChunk, int(k) + 1);
        if (!ok)
            return db::WriteResult::refused(file.errorString());
    }
    const qint64 id = db.insertReturningId(
        QStringLiteral("INSERT INTO 合同附件 (合同编号, 文件名, 文件类型, 附件, updatedate, CzyDH)"
                       " VALUES (?, ?, ?, ?, %1, ?)")
            .arg(db.dialect().now()),
        {a.number, a.name, a.type, QVariant(bytes.isNull() ? QByteArray("") : bytes), userId});
    return db::WriteResult::done(id);
}

db::WriteResult remove(const db::Db &db, qint64 id) {
    return db::oneRowChanged(db.execAffected(QStringLiteral("DELETE FROM 合同附件 WHERE ID = ?"), {id}));
}

QString writeOut(const db::Db &db, qint64 id) {
    const auto rows = db.rows(QStringLiteral("SELECT 文件名, 文件类型 FROM 合同附件 WHERE ID = ?"), {id});
    if (rows.empty())
        return {};
    const QString path = core::outgoingFilePath(rows.front().value(0).toString() + QLatin1Char('.') + rows.front().value(1).toString());
    if (path.isEmpty() || !core::SaveFieldToFile({kTable, kColumn, id}, path))
        return {};
    return path;
}

}  // namespace contracts::attachments
