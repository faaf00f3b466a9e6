/*
 * Keeps the files of a contract in the table 合同附件: it lists them, stores one, deletes one and
 * writes one out to disk. Both writes follow the same order inside one transaction: hold the
 * contract, check that the user may act on it, then touch the attachment row, with the commit
 * last. A return on any refusal comes before that commit. The image that a listed row carries is
 * what a later delete compares with the stored row.
 */
#include "contracts/ContractAttachments.h"

#include "contracts/ContractActing.h"
#include "core/LargeObjects.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"

#include <QFile>
#include <QSqlRecord>

namespace contracts::attachments {

namespace {
const QString kTable = QStringLiteral("合同附件");
const QString kColumn = QStringLiteral("附件");
}  // namespace

// Both the SELECT in list and imageOf work from this shape, so a query whose rows go to imageOf
// has to include its selectList. The file column is declared apart from the plain ones through
// fileColumn.
const db::RecordShape &StoredAttachment::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(kTable, QStringLiteral("ID"), {db::fileColumn(QStringLiteral("附件"))});
    return shape;
}

std::vector<Attachment> list(const db::Db &db, const QString &number) {
    std::vector<Attachment> out;
    // The first four columns are read by position (0 to 3), so a column added to the query belongs
    // after them. The order by ID gives the window a stable row order.
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT ID, 合同编号, 文件名, 文件类型, ") + StoredAttachment::shape().selectList() + QStringLiteral(" FROM 合同附件"
                                                      " WHERE 合同编号 = ? ORDER BY ID"),
                                       {number}))
        out.push_back({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                       StoredAttachment::imageOf(r)});
    return out;
}

// Holds the contract of the number until the write commits, so that a
// deleted contract leaves no attachment for the next contract of its number:
// refused for a voided contract only (the documents of a countersign or a
// performance are attached while it runs).
HeldContract holdContractOfAttachments(const db::Db &db, const QString &number) {
    return holdContractFor(db, ContractNamedByNumber::handleOf(number), ContractAction::Attach, db::Lock::Share);
}

namespace {

// Why the held contract takes no upload or delete now: gone, or in a state
// that takes no attachments.
db::WriteResult notHeld(const HeldContract &contract, const QString &number) {
    // Expects a contract whose hold failed, since the refusal is read without a test. Only Gone is
    // rebuilt, to name the contract by its number.
    if (contract.refusal->kind == db::WriteResult::Kind::Gone)
        return db::WriteResult::gone(QStringLiteral("合同%1").arg(number));
    return *contract.refusal;
}

}  // namespace

db::WriteResult upload(const db::Db &db, const core::ActingUser &user, const Attachment &a, const QString &path,
                       const Progress &progress, Attachment *saved) {
    db::GuardedWrite guard;
    // Checked before the transaction opens, so a file that cannot be stored never holds the
    // contract.
    if (const auto why = core::storableFileRefusal(path))
        return db::WriteResult::refused(*why);
    // The row first, then the file into it by its key.
    return db::refuseTooLongText([&] {
        db::Transaction tx(db);
        const HeldContract contract = holdContractOfAttachments(db, a.number);
        if (!contract)
            return notHeld(contract, a.number);
        const core::Acting acting = actOnContract(db, user, kAttachmentsRight, contract);
        if (!acting)
            return *acting.refusal;
        // The file is appended by key, and the key exists only once the row is inserted.
        const qint64 id = db.insertReturningId(
            QStringLiteral("INSERT INTO 合同附件 (合同编号, 文件名, 文件类型, 附件, updatedate, CzyDH)"
                           " VALUES (?, ?, ?, ?, %1, ?)")
                .arg(db.dialect().now()),
            {a.number, a.name, a.type, QVariant(QByteArray("")), acting.actor.employeeId});
        const db::HoldOutcome row = db::holdInserted<StoredAttachment>(db, id);
        // A file that fails partway returns before the commit, so its half-filled row is not
        // committed.
        if (const auto fileError = core::appendFileToField(db, *row.held, kColumn, path, progress))
            return db::WriteResult::refused(*fileError);
        // Read back through list after the file is in, so that the image matches the finished row
        // and can serve a later remove.
        if (saved)
            for (Attachment &stored : list(db, a.number))
                if (stored.id == id)
                    *saved = std::move(stored);
        tx.commit();
        return db::WriteResult::done(id);
    });
}

db::WriteResult remove(const db::Db &db, const core::ActingUser &user, const db::Image<StoredAttachment> &attachment) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    const QString number = attachment.value(QStringLiteral("合同编号")).toString();
    const HeldContract contract = holdContractOfAttachments(db, number);
    if (!contract)
        return notHeld(contract, number);
    if (const core::Acting acting = actOnContract(db, user, kAttachmentsRight, contract); !acting)
        return *acting.refusal;
    // The row must still be as the user saw it; otherwise the refusal goes back and nothing is
    // deleted.
    if (const db::HoldOutcome held = db::holdAsRead(db, attachment, db::Lock::Update, QStringLiteral("附件")); !held)
        return *held.refusal;
    db.exec(QStringLiteral("DELETE FROM 合同附件 WHERE ID = ?"), {attachment.key()});
    tx.commit();
    return db::WriteResult::done();
}

QString writeOut(const db::Db &db, qint64 id) {
    const auto rows = db.rows(QStringLiteral("SELECT 文件名, 文件类型 FROM 合同附件 WHERE ID = ?"), {id});
    if (rows.empty())
        return {};
    // Name and type are stored without the dot between them: 报价 and doc become 报价.doc.
    const QString path = core::outgoingFilePath(rows.front().value(0).toString() + QLatin1Char('.') + rows.front().value(1).toString());
    if (path.isEmpty() || !core::SaveFieldToFile({kTable, kColumn, id}, path))
        return {};
    return path;
}

}  // namespace contracts::attachments
