#pragma once
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/WriteResult.h"

#include <QString>
#include <optional>
#include <vector>

// Each approver's common approval phrases (个性化设置), in the order they
// were entered. A user reads and writes only his own: every statement names
// the owner beside the phrase's ID. Texts are stored exactly as typed.
namespace reimbursement {

struct Phrase;
struct PhraseAdded;

// The menu item of the phrases window, whose right every change of a
// phrase needs.
inline const core::Right kPhrasesRight{QStringLiteral("frm常用审批用语设置"), QStringLiteral("常用审批用语设置")};

// A phrase (个性化设置) as the phrases window reads it, with its owner.
class PhraseRecord {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(PhraseRecord)
    friend std::vector<Phrase> loadPhrases(const db::Db &db, const QString &userId);
    friend PhraseAdded addPhrase(const db::Db &db, const core::ActingUser &user, const QString &text);
    friend Phrase storedPhrase(const db::Db &db, const QVariant &id);
};

struct Phrase {
    qint64 id = 0;
    QString text;  // empty when the stored phrase is NULL
    std::optional<db::Image<PhraseRecord>> image;  // as read, which a change or delete is checked against
};

std::vector<Phrase> loadPhrases(const db::Db &db, const QString &userId);

// Adds a phrase of the acting user (his 员工编号 its owner): Done with the
// phrase as stored, or Refused when he may not act now with the phrases
// window's right.
struct PhraseAdded {
    db::WriteResult result;
    Phrase phrase;
};
PhraseAdded addPhrase(const db::Db &db, const core::ActingUser &user, const QString &text);
// Gone when the phrase no longer exists or is not the acting user's;
// ChangedMeanwhile when another workstation changed it since `asRead`;
// Refused as addPhrase. `saved`, when given, receives the phrase as this
// change stored it, read before the change commits.
db::WriteResult changePhrase(const db::Db &db, const core::ActingUser &user, const db::Image<PhraseRecord> &asRead,
                             const QString &text, Phrase *saved = nullptr);
db::WriteResult deletePhrase(const db::Db &db, const core::ActingUser &user, const db::Image<PhraseRecord> &asRead);

}  // namespace reimbursement
