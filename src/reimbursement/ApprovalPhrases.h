#pragma once
#include "platform/db/Db.h"
#include "platform/db/RecordCheck.h"
#include "platform/db/WriteResult.h"

#include <QString>
#include <vector>

// Each approver's common approval phrases (个性化设置), in the order they
// were entered. A user reads and writes only his own: every statement names
// the owner beside the phrase's ID. Texts are stored exactly as typed.
namespace reimbursement {

struct Phrase {
    qint64 id = 0;
    QString text;          // empty when the stored phrase is NULL
    db::RecordImage image;  // as read, which a change or delete is checked against
};

std::vector<Phrase> loadPhrases(const db::Db &db, const QString &userId);
// The new phrase, as stored.
Phrase addPhrase(const db::Db &db, const QString &userId, const QString &text);
// Gone when the phrase no longer exists (or is not the user's);
// ChangedMeanwhile when another workstation changed it since `asRead`.
db::WriteResult changePhrase(const db::Db &db, const QString &userId, const Phrase &asRead, const QString &text);
db::WriteResult deletePhrase(const db::Db &db, const QString &userId, const Phrase &asRead);

}  // namespace reimbursement
