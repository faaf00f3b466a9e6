// The large-object helper is no write of its own: a file enters the database
// only through the hold an upload's write made of the very row it inserted
// (having checked who acts, on which record in which state). Handed any
// other hold, it refuses before it touches the file or the database.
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

// A voided contract's document with an empty value, and a file for it.
struct FileRow {
    QString number;
    qint64 id = 0;
    QString path;
};

FileRow voidedContractsDocument(World &w, const QTemporaryDir &dir) {
    FileRow r{w.unique(QStringLiteral("WLO")), 0, dir.filePath(u("lo.bin"))};
    w.db.exec(u("INSERT INTO 合同信息 (合同编号, 合同名称, 合同状态, 作废日期) VALUES (?, '作废的合同', '已作废', ?)"),
              {r.number, w.today});
    r.id = w.db.insertReturningId(u("INSERT INTO 合同附件 (合同编号, 文件名, 文件类型, 附件) VALUES (?, '图', 'png', ?)"),
                                  {r.number, QByteArray("")});
    QFile f(r.path);
    f.open(QIODevice::WriteOnly);
    f.write(kBytes);
    return r;
}

QByteArray stored(World &w, const FileRow &r) {
    return w.db.scalar(u("SELECT 附件 FROM 合同附件 WHERE ID = ?"), {r.id}).toByteArray();
}

TEST(LargeObjects, AFileEntersTheDatabaseOnlyThroughTheHoldOfTheRowItsWriteInserted) {
    World &w = World::get();
    QTemporaryDir dir;
    const FileRow r = voidedContractsDocument(w, dir);
    const QString column = u("附件");
    dlg::DialogScript script;
    std::optional<db::Held> ended;
    {
        db::Transaction tx(w.db);
        // The contract the document is under, held with no look at its state.
        const db::HoldOutcome contract = test::holdRow<u"合同信息", u"合同编号">(w.db, r.number, db::Lock::Update);
        // The document itself, held as it stands: no row this write inserted.
        const db::HoldOutcome document = test::holdRow<u"合同附件", u"ID">(w.db, r.id, db::Lock::Update);
        ASSERT_TRUE(contract.held && document.held);
        // The contract's table has no file column: refused, nothing written.
        EXPECT_TRUE(core::appendFileToField(w.db, *contract.held, column, r.path).has_value());
        EXPECT_THROW(core::appendFileToField(w.db, *document.held, column, r.path), db::DbError);
        EXPECT_THROW(core::LoadFileToField(*document.held, column, r.path), db::DbError);
        ended = document.held;
    }
    // A hold whose transaction ended.
    db::Transaction later(w.db);
    EXPECT_THROW(core::appendFileToField(w.db, *ended, column, r.path), db::DbError);
    EXPECT_TRUE(script.texts().isEmpty());
    EXPECT_TRUE(stored(w, r).isEmpty());
}

}  // namespace
}  // namespace writes
