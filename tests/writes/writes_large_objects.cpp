// The large-object helper is no write of its own: a file enters the database
// only for the record an upload's write holds (having checked who acts, on
// which record in which state). Handed any other hold, it refuses before it
// touches the file or the database.
#include "WriteTable.h"

#include "core/LargeObjects.h"
#include "platform/db/Image.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/HoldRow.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace writes {
namespace {

const QByteArray kBytes("\x00\x01large\xff", 8);

struct FileRow {
    core::LargeObjectField field;
    QString path;
};

// An attachment row of its own with an empty value, and a file for it.
FileRow fileRow(World &w, const QTemporaryDir &dir) {
    const qint64 id = w.db.insertReturningId(u("INSERT INTO 合同附件 (合同编号, 文件名, 文件类型, 附件) VALUES (?, '图', 'png', ?)"),
                                             {w.unique(QStringLiteral("WLO")), QByteArray("")});
    FileRow r{{u("合同附件"), u("附件"), id}, dir.filePath(u("lo.bin"))};
    QFile f(r.path);
    f.open(QIODevice::WriteOnly);
    f.write(kBytes);
    return r;
}

QByteArray stored(World &w, const FileRow &r) {
    return w.db.scalar(u("SELECT 附件 FROM 合同附件 WHERE ID = ?"), {r.field.id}).toByteArray();
}

TEST(LargeObjects, AFileEntersTheDatabaseOnlyForTheRecordItsWriteHolds) {
    World &w = World::get();
    QTemporaryDir dir;
    const FileRow r = fileRow(w, dir);
    dlg::DialogScript script;
    std::optional<db::Held> ended;
    {
        // A hold of the attachment row itself, not of the contract it is under.
        db::Transaction tx(w.db);
        const db::HoldOutcome held = test::holdRow<u"合同附件", u"ID">(w.db, r.field.id, db::Lock::Update);
        ASSERT_TRUE(held.held);
        EXPECT_THROW(core::appendFileToField(w.db, *held.held, r.field, r.path), db::DbError);
        EXPECT_THROW(core::LoadFileToField(*held.held, r.field, r.path), db::DbError);
        ended = held.held;
    }
    // A hold whose transaction ended.
    db::Transaction later(w.db);
    EXPECT_THROW(core::appendFileToField(w.db, *ended, r.field, r.path), db::DbError);
    EXPECT_TRUE(script.texts().isEmpty());
    EXPECT_TRUE(stored(w, r).isEmpty());
}

}  // namespace
}  // namespace writes
