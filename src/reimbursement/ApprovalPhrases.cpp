/*
 * Lists, adds, changes and deletes a user's rows in 个性化设置. loadPhrases hands out each phrase with
 * an image of its row, and changePhrase and deletePhrase take that image back. Both run inside
 * core::writeActing and call holdOwnPhrase before their statement. Adding and changing end by
 * reading the row again through storedPhrase, so the caller has a current image for the next
 * change.
 */
#include "reimbursement/ApprovalPhrases.h"

#include "platform/db/GuardedWrite.h"
#include "core/ActingUser.h"

namespace reimbursement {

namespace {

const QString kOwner = QStringLiteral("员工编号");

// The phrase's own columns and then the whole row its image compares.
QString phraseSelect() {
    // These three columns must stay first and in this order: storedPhrase and loadPhrases read the
    // ID at 0 and the text at 2 by position.
    return QStringLiteral("SELECT ID, 员工编号, 关联信息, ") + PhraseRecord::shape().selectList() +
           QStringLiteral(" FROM 个性化设置");
}

// The actor's own phrase held as read: Gone when it is no more or not his.
std::optional<db::WriteResult> holdOwnPhrase(const db::Db &db, const core::Actor &actor,
                                             const db::Image<PhraseRecord> &asRead) {
    // The owner comes from the image, so another user's phrase is turned away before its row is
    // held.
    if (!core::isOwnMark(asRead.value(kOwner).toString(), actor))
        return db::WriteResult::gone();
    if (const db::HoldOutcome held = db::holdAsRead(db, asRead, db::Lock::Update); !held)
        return held.refusal;
    return std::nullopt;
}

}  // namespace

// The phrase as stored by the write under way, read inside it.
Phrase storedPhrase(const db::Db &db, const QVariant &id) {
    // front() needs a row, so call this only after the insert or while the row is held.
    const QSqlRecord r = db.rows(phraseSelect() + QStringLiteral(" WHERE ID = ?"), {id}).front();
    return {r.value(0).toLongLong(), r.value(2).toString(), PhraseRecord::imageOf(r)};
}

const db::RecordShape &PhraseRecord::shape() {
    static const db::RecordShape s = db::RecordShape::wholeRow(QStringLiteral("个性化设置"), QStringLiteral("ID"));
    return s;
}

std::vector<Phrase> loadPhrases(const db::Db &db, const QString &userId) {
    std::vector<Phrase> out;
    for (const QSqlRecord &r : db.rows(phraseSelect() + QStringLiteral(" WHERE 员工编号 = ? ORDER BY ID"), {userId}))
        out.push_back({r.value(0).toLongLong(), r.value(2).toString(), PhraseRecord::imageOf(r)});
    return out;
}

PhraseAdded addPhrase(const db::Db &db, const core::ActingUser &user, const QString &text) {
    db::GuardedWrite guard;
    PhraseAdded out;
    // The owner is the actor that writeActing passes in. If the callback does not run, the phrase
    // keeps its id 0, so look at the result first.
    out.result = core::writeActing(db, user, kPhrasesRight, [&](const core::Actor &actor) {
        const qint64 id = db.insertReturningId(QStringLiteral("INSERT INTO 个性化设置 (员工编号, 关联信息) VALUES (?, ?)"),
                                               {actor.employeeId, text});
        out.phrase = storedPhrase(db, id);
        return db::WriteResult::done(id);
    });
    return out;
}

db::WriteResult changePhrase(const db::Db &db, const core::ActingUser &user, const db::Image<PhraseRecord> &asRead,
                             const QString &text, Phrase *saved) {
    db::GuardedWrite guard;
    return core::writeActing(db, user, kPhrasesRight, [&](const core::Actor &actor) {
        if (const auto refusal = holdOwnPhrase(db, actor, asRead))
            return *refusal;
        // The ID alone is enough here because holdOwnPhrase has settled the owner; keep that call
        // first.
        db.execAffected(QStringLiteral("UPDATE 个性化设置 SET 关联信息 = ? WHERE ID = ?"), {text, asRead.key()});
        // A refusal returns earlier and leaves *saved untouched.
        if (saved)
            *saved = storedPhrase(db, asRead.key());
        return db::WriteResult::done();
    });
}

db::WriteResult deletePhrase(const db::Db &db, const core::ActingUser &user, const db::Image<PhraseRecord> &asRead) {
    db::GuardedWrite guard;
    return core::writeActing(db, user, kPhrasesRight, [&](const core::Actor &actor) {
        // A phrase changed since it was read is refused, not deleted.
        if (const auto refusal = holdOwnPhrase(db, actor, asRead))
            return *refusal;
        db.execAffected(QStringLiteral("DELETE FROM 个性化设置 WHERE ID = ?"), {asRead.key()});
        return db::WriteResult::done();
    });
}

}  // namespace reimbursement
