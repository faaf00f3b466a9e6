#include "reimbursement/ApprovalPhrases.h"

namespace reimbursement {

std::vector<Phrase> loadPhrases(const db::Db &db, const QString &userId) {
    std::vector<Phrase> out;
    for (const QSqlRecord &r :
         db.rows(QStringLiteral("SELECT ID, 关联信息 FROM 个性化设置 WHERE 员工编号 = ? ORDER BY ID"), {userId}))
        out.push_back({r.value(0).toLongLong(), r.value(1).toString()});
    return out;
}

qint64 addPhrase(const db::Db &db, const QString &userId, const QString &text) {
    return db.insertReturningId(QStringLiteral("INSERT INTO 个性化设置 (员工编号, 关联信息) VALUES (?, ?)"), {userId, text});
}

db::WriteResult changePhrase(const db::Db &db, const QString &userId, qint64 id, const QString &text) {
    const int n = db.execAffected(QStringLiteral("UPDATE 个性化设置 SET 关联信息 = ? WHERE ID = ? AND 员工编号 = ?"),
                                  {text, id, userId});
    return n == 1 ? db::WriteResult::done() : db::WriteResult::gone();
}

db::WriteResult deletePhrase(const db::Db &db, const QString &userId, qint64 id) {
    const int n =
        db.execAffected(QStringLiteral("DELETE FROM 个性化设置 WHERE ID = ? AND 员工编号 = ?"), {id, userId});
    return n == 1 ? db::WriteResult::done() : db::WriteResult::gone();
}

}  // namespace reimbursement
