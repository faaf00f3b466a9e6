#include "contracts/ContractAttachments.h"

#include "core/LargeObjects.h"
#include "contracts/ContractCirculation.h"
#include "platform/db/RowLock.h"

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

db::WriteResult upload(const db::Db &db, const Attachment &a, const QString &path, const core::LogonContext &who,
                       const Progress &progress) {
    if (const auto why = circulation::actingRefusal(db, who, kAttachmentsControl, kNoAttachmentRight))
        return db::WriteResult::refused(*why);
    if (const auto why = core::attachmentFileRefusal(path))
        return db::WriteResult::refused(*why);
    // The row first, then the file into it by its key; the contract is held
    // until both are stored, so that a deleted contract leaves no attachment
    // for the next contract of its number.
    db::Transaction tx(db);
    if (!db::lockRow(db, QStringLiteral("合同信息"), QStringLiteral("合同编号"), a.number, db::Lock::Share))
        return db::WriteResult::gone(QStringLiteral("合同%1").arg(a.number));
    const qint64 id = db.insertReturningId(
        QStringLiteral("INSERT INTO 合同附件 (合同编号, 文件名, 文件类型, 附件, updatedate, CzyDH)"
                       " VALUES (?, ?, ?, ?, %1, ?)")
            .arg(db.dialect().now()),
        {a.number, a.name, a.type, QVariant(QByteArray("")), who.LogonUserId});
    if (const auto fileError = core::appendFileToField(db, {kTable, kColumn, id}, path, progress))
        return db::WriteResult::refused(*fileError);
    tx.commit();
    return db::WriteResult::done(id);
}

db::WriteResult remove(const db::Db &db, qint64 id, const core::LogonContext &who) {
    if (const auto why = circulation::actingRefusal(db, who, kAttachmentsControl, kNoAttachmentRight))
        return db::WriteResult::refused(*why);
    db::Transaction tx(db);
    const QVariant number = db.scalar(QStringLiteral("SELECT 合同编号 FROM 合同附件 WHERE ID = ?"), {id});
    if (number.isNull() ||
        !db::lockRow(db, QStringLiteral("合同信息"), QStringLiteral("合同编号"), number, db::Lock::Share))
        return db::WriteResult::gone();
    const db::WriteResult r = db::oneRowOrGone(db.execAffected(QStringLiteral("DELETE FROM 合同附件 WHERE ID = ?"), {id}));
    if (r.isDone())
        tx.commit();
    return r;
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
