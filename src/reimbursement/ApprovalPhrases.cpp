#include "reimbursement/ApprovalPhrases.h"

namespace reimbursement {

namespace {

const db::RecordShape kPhraseShape{QStringLiteral("个性化设置"), QStringLiteral("ID"),
                                   {QStringLiteral("员工编号"), QStringLiteral("关联信息")}};

Phrase phraseFrom(const QSqlRecord &r) { return {r.value(0).toLongLong(), r.value(2).toString(), {kPhraseShape, r}}; }

// The user's phrase held as read: Gone when it is no more or not his.
std::optional<db::WriteResult> holdOwnPhrase(const db::Db &db, const QString &userId, const Phrase &asRead) {
    if (asRead.image.isNull() || asRead.image.value(QStringLiteral("员工编号")).toString() != userId)
        return db::WriteResult::gone();
    if (const db::HoldOutcome held = db::holdAsRead(db, asRead.image, db::Lock::Update); !held)
        return held.refusal;
    return std::nullopt;
}

}  // namespace

std::vector<Phrase> loadPhrases(const db::Db &db, const QString &userId) {
    std::vector<Phrase> out;
    for (const QSqlRecord &r :
         db.rows(QStringLiteral("SELECT ID, 员工编号, 关联信息 FROM 个性化设置 WHERE 员工编号 = ? ORDER BY ID"), {userId}))
        out.push_back(phraseFrom(r));
    return out;
}

Phrase addPhrase(const db::Db &db, const QString &userId, const QString &text) {
    const qint64 id =
        db.insertReturningId(QStringLiteral("INSERT INTO 个性化设置 (员工编号, 关联信息) VALUES (?, ?)"), {userId, text});
    return phraseFrom(db.rows(QStringLiteral("SELECT ID, 员工编号, 关联信息 FROM 个性化设置 WHERE ID = ?"), {id}).front());
}

db::WriteResult changePhrase(const db::Db &db, const QString &userId, const Phrase &asRead, const QString &text) {
    db::Transaction tx(db);
    if (const auto refusal = holdOwnPhrase(db, userId, asRead))
        return *refusal;
    db.execAffected(QStringLiteral("UPDATE 个性化设置 SET 关联信息 = ? WHERE ID = ?"), {text, asRead.id});
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult deletePhrase(const db::Db &db, const QString &userId, const Phrase &asRead) {
    db::Transaction tx(db);
    if (const auto refusal = holdOwnPhrase(db, userId, asRead))
        return *refusal;
    db.execAffected(QStringLiteral("DELETE FROM 个性化设置 WHERE ID = ?"), {asRead.id});
    tx.commit();
    return db::WriteResult::done();
}

}  // namespace reimbursement
