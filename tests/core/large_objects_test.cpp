#include "core/LargeObjects.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/Image.h"
#include "platform/db/LargeValues.h"

#include "platform/db/DatabaseFiles.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/ChildProcesses.h"
#include "support/FileDialogDriving.h"
#include "support/SmallDisk.h"
#include "support/HoldRow.h"
#include "support/TestDb.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// The photo row an upload's write inserts, by the program's own statement
// (defined at the end of this file), so that the write holds it as its own.
qint64 programInsertsPhoto(const db::Db &db, const QString &employee, const QVariant &value);

// A photo row as an upload's write holds the row it inserted.
struct PhotoRow {
    static const db::RecordShape &shape() {
        static const db::RecordShape shape = db::RecordShape::wholeRow(
            QStringLiteral("员工照片"), QStringLiteral("ID"), {db::fileColumn(QStringLiteral("照片"))});
        return shape;
    }
};

using core::LargeObjectField;
using core::SaveFieldToFile;

class LargeObjectsTest : public test::DbTest {
protected:
    void SetUp() override { clearTables({QStringLiteral("员工照片"), QStringLiteral("员工档案")}); }

    // The employee of the number, held as the write that stores his photo
    // holds him (made first when he is not in the archive yet).
    static db::HoldOutcome holdEmployee(const QString &employee) {
        if (!db().scalar(QStringLiteral("SELECT ID FROM 员工档案 WHERE 工号 = ?"), {employee}).isValid())
            db().exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名) VALUES (?, ?)"), {employee, employee});
        return test::holdRow<u"员工档案", u"工号">(db(), employee, db::Lock::Share);
    }
    // An upload's write as the program's do it: in its transaction, holding
    // the employee, it inserts his photo row holding `value` (NULL for a null
    // QVariant) and streams the file into `column` of that row through the
    // row's own hold. LoadFileToField commits only what loaded;
    // appendFileToField's row is committed with whatever it came to.
    struct Upload {
        qint64 id = 0;
        bool loaded = false;
        std::optional<QString> refusal;
    };
    enum class Via { Load, Append };
    static Upload upload(Via via, const QString &employee, const QVariant &value, const QString &p,
                         const QString &column = QStringLiteral("照片")) {
        const db::GuardedWrite write;
        db::Transaction tx;
        holdEmployee(employee);
        Upload out;
        out.id = programInsertsPhoto(db(), employee, value);
        const db::HoldOutcome row = db::holdInserted<PhotoRow>(db(), out.id);
        if (via == Via::Load)
            out.loaded = core::LoadFileToField(*row.held, column, p);
        else
            out.refusal = core::appendFileToField(db(), *row.held, column, p);
        if (via == Via::Append || out.loaded)
            tx.commit();
        return out;
    }
    static Upload LoadFileToField(const QString &employee, const QVariant &value, const QString &p) {
        return upload(Via::Load, employee, value, p);
    }
    static Upload appendFileToField(const QString &employee, const QString &p) {
        return upload(Via::Append, employee, QVariant(), p);
    }

    // A photo row holding `value` (NULL for a null QVariant); returns its ID.
    static qint64 insertRow(const QString &employee, const QVariant &value) {
        return db().insertReturningId(QStringLiteral("INSERT INTO 员工照片 (工号, 照片) VALUES (?, ?)"),
                                      {employee, value});
    }
    static LargeObjectField photo(qint64 id) { return {QStringLiteral("员工照片"), QStringLiteral("照片"), id}; }
    static QVariant stored(qint64 id) {
        return db().scalar(QStringLiteral("SELECT 照片 FROM 员工照片 WHERE ID = ?"), {id});
    }

    QString path(const QString &name) const { return dir_.filePath(name); }
    static void writeFile(const QString &p, const QByteArray &bytes) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray readFile(const QString &p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Bytes of every value, zeros included, in an order that shows a
    // misplaced chunk.
    static QByteArray bytes(int n, quint32 seed) {
        QByteArray b(n, Qt::Uninitialized);
        QRandomGenerator g(seed);
        for (int i = 0; i < n; ++i)
            b[i] = static_cast<char>(g.bounded(256));
        return b;
    }

    QTemporaryDir dir_;
};

// Empty, one chunk, one chunk plus one byte, several chunks with and without
// an odd remainder: stored and written back byte for byte, over a longer
// file that was at the path before.
TEST_F(LargeObjectsTest, RoundTripIsByteExactAndReplacesTheOldFile) {
    const int chunk = static_cast<int>(core::kLargeObjectChunk);
    for (int size : {1, 100, chunk - 1, chunk, chunk + 1, 5000, 3 * chunk}) {
        SCOPED_TRACE(size);
        const QByteArray content = bytes(size, static_cast<quint32>(size));
        writeFile(path(QStringLiteral("in.bin")), content);

        dlg::DialogScript script;
        const Upload up = LoadFileToField(QStringLiteral("E%1").arg(size), QVariant(), path(QStringLiteral("in.bin")));
        ASSERT_TRUE(up.loaded);
        const qint64 id = up.id;
        EXPECT_EQ(stored(id).toByteArray(), content);

        const QString out = path(QStringLiteral("out.bin"));
        writeFile(out, QByteArray(4 * chunk, 'x'));
        ASSERT_TRUE(SaveFieldToFile(photo(id), out));
        EXPECT_EQ(readFile(out), content);
        EXPECT_TRUE(script.asked().empty());
    }
}

// A file of several pieces goes to the database and comes back in pieces,
// each in its place, behind what the value held (NUL bytes included).
TEST_F(LargeObjectsTest, LoadAppendsBehindWhatTheValueHeldPieceByPiece) {
    const int size = int(2 * db::kLargeValuePiece + 2049);
    for (const QVariant &held : {QVariant(QByteArray("head\0", 5)), QVariant()}) {
        SCOPED_TRACE(held.isNull() ? "behind NULL" : "behind a value");
        const QByteArray tail = bytes(size, 7);
        writeFile(path(QStringLiteral("t.bin")), tail);
        const Upload up = LoadFileToField(QStringLiteral("E%1").arg(held.isNull()), held, path(QStringLiteral("t.bin")));
        ASSERT_TRUE(up.loaded);
        const qint64 id = up.id;
        EXPECT_EQ(stored(id).toByteArray(), held.toByteArray() + tail);
        const QString out = path(QStringLiteral("back.bin"));
        ASSERT_TRUE(SaveFieldToFile(photo(id), out));
        EXPECT_EQ(readFile(out), held.toByteArray() + tail);
    }
}

// Beyond the limit nothing is read: the file here is sparse, and reading it
// would take its whole size.
TEST_F(LargeObjectsTest, AFileBeyondTheLimitIsRefusedUnread) {
    const QString big = path(QStringLiteral("big.bin"));
    writeFile(big, QByteArray("x"));
    ASSERT_TRUE(QFile::resize(big, core::kLargeObjectLimit + 1));
    const Upload up = appendFileToField(QStringLiteral("E1"), big);
    const qint64 id = up.id;
    const std::optional<QString> refused = up.refusal;
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused, core::fileTooLargeText(big, core::kLargeObjectLimit + 1));
    EXPECT_TRUE(refused->contains(QStringLiteral("200 MB")));
    EXPECT_TRUE(stored(id).isNull());
}

// Another workstation: opens the database, reads, and closes it as its
// program ends.
const bool kOtherWorkstationTask = test::registerChildTask(
    QStringLiteral("large-objects-other-workstation"), [](const db::Db &conn, const QStringList &) {
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM 员工照片"));
        return 0;
    });

// The database file, a log beside it or a link to it taken for a photo or
// an attachment is refused before it is opened: opening and closing it would
// drop the locks SQLite holds on it, and another workstation closing its
// connection would then delete this one's log.
TEST_F(LargeObjectsTest, AFileOfTheOpenDatabaseIsRefusedUnopened) {
    if (test::usingPostgres())
        GTEST_SKIP() << "a PostgreSQL database has no file on the workstation";
    const QString file = database()->settings().database, link = path(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(QFile::link(file, link));
    int employee = 0;
    for (const QString &chosen :
         {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm"), file + QStringLiteral("-journal"), link}) {
        SCOPED_TRACE(chosen.toStdString());
        const std::optional<QString> refusal = db::databaseFileRefusal(chosen);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(core::attachmentFileRefusal(chosen), refusal);
        const Upload up = appendFileToField(QStringLiteral("E%1").arg(++employee), chosen);
        EXPECT_EQ(up.refusal, refusal);
        EXPECT_TRUE(stored(up.id).isNull());
    }
    for (const test::ChildOutcome &o : test::runTogether(QStringLiteral("large-objects-other-workstation"),
                                                         database()->settings(), {QStringList()}))
        EXPECT_EQ(o.exitCode, 0) << o.output.toStdString();
    EXPECT_EQ(test::unlinkedLogHeld(file).toStdString(), "");
}

TEST_F(LargeObjectsTest, EmptyFileLeavesTheValueAsItWas) {
    writeFile(path(QStringLiteral("empty.bin")), QByteArray());
    const Upload nullRow = LoadFileToField(QStringLiteral("E1"), QVariant(), path(QStringLiteral("empty.bin")));
    const Upload fullRow = LoadFileToField(QStringLiteral("E2"), QByteArray("abc"), path(QStringLiteral("empty.bin")));
    EXPECT_TRUE(nullRow.loaded);
    EXPECT_TRUE(fullRow.loaded);
    EXPECT_TRUE(stored(nullRow.id).isNull());
    EXPECT_EQ(stored(fullRow.id).toByteArray(), QByteArray("abc"));
}

TEST_F(LargeObjectsTest, NullValueWritesNoFileAndEmptyValueAnEmptyOne) {
    dlg::DialogScript script;
    const QString out = path(QStringLiteral("out.bin"));

    EXPECT_FALSE(SaveFieldToFile(photo(insertRow(QStringLiteral("E1"), QVariant())), out));
    EXPECT_FALSE(QFile::exists(out));

    writeFile(out, QByteArray("stale content"));
    EXPECT_TRUE(SaveFieldToFile(photo(insertRow(QStringLiteral("E2"), QByteArray(""))), out));
    EXPECT_EQ(readFile(out), QByteArray());
    EXPECT_TRUE(script.asked().empty());
}

// Missing file, missing row, unwritable path and a column outside the list:
// each shows its box and reports false, and nothing is written (a load's
// row goes with its write).
TEST_F(LargeObjectsTest, FailuresShowTheirBoxAndChangeNothing) {
    const qint64 id = insertRow(QStringLiteral("E1"), QByteArray("keep"));
    const QString in = path(QStringLiteral("in.bin"));
    writeFile(in, QByteArray("new bytes"));
    const QString out = path(QStringLiteral("out.bin"));

    struct Case {
        const char *name;
        std::function<bool()> call;
        const char *title;
        int icon;
    };
    const std::vector<Case> cases = {
        {"load missing file",
         [&] { return LoadFileToField(QStringLiteral("E2"), QVariant(), path(QStringLiteral("nope.bin"))).loaded; },
         "写图像数据出错!", dlg::vbInformation},
        {"load into a column not in the list",
         [&] { return upload(Via::Load, QStringLiteral("E2"), QVariant(), in, QStringLiteral("工号")).loaded; },
         "写图像数据出错!", dlg::vbInformation},
        {"save missing row", [&] { return SaveFieldToFile(photo(id + 1000), out); }, "下载文件出错!",
         dlg::vbCritical},
        {"save a column not in the list",
         [&] { return SaveFieldToFile({QStringLiteral("员工档案"), QStringLiteral("帐号密码"), 1}, out); },
         "下载文件出错!", dlg::vbCritical},
        {"save to a folder that does not exist",
         [&] { return SaveFieldToFile(photo(id), path(QStringLiteral("no/such/dir.bin"))); }, "下载文件出错!",
         dlg::vbCritical},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dlg::DialogScript script;
        EXPECT_FALSE(c.call());
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.last()->title, QString::fromUtf8(c.title));
        EXPECT_EQ(script.last()->buttons, c.icon);
        EXPECT_FALSE(script.last()->text.isEmpty());
        EXPECT_FALSE(QFile::exists(out));
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("no"))));
        EXPECT_EQ(stored(id).toByteArray(), QByteArray("keep"));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 员工照片")).toInt(), 1);
    }
}

// A stored value written out onto a full disk: told in Chinese with the
// path under the download's title, no file left behind, an earlier file of
// that name kept as it was.
TEST_F(LargeObjectsTest, AValueWrittenOutOntoAFullDiskIsToldAndLeavesAnEarlierFileAsItWas) {
    test::SmallDisk disk;
    TESSALY_NEED_SMALL_DISK(disk);
    const qint64 id = insertRow(QStringLiteral("E1"), QByteArray("the photo's bytes"));
    const QString earlier = disk.filePath(QStringLiteral("photo.jpg")), fresh = disk.filePath(QStringLiteral("new.jpg"));
    writeFile(earlier, QByteArray("an earlier photo"));
    disk.fill();
    for (const QString &out : {fresh, earlier}) {
        SCOPED_TRACE(out.toStdString());
        dlg::DialogScript script;
        EXPECT_FALSE(SaveFieldToFile(photo(id), out));
        EXPECT_EQ(script.lastText(), QStringLiteral("无法写入文件“%1”：磁盘空间不足").arg(out));
        EXPECT_EQ(script.last()->title, QStringLiteral("下载文件出错!"));
    }
    EXPECT_EQ(disk.files(), QStringList{QStringLiteral("photo.jpg")});
    QFile kept(earlier);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("an earlier photo"));
}

// A file goes only into the row its write inserted, through that row's own
// hold: not through the hold of the employee it is under, not into another
// employee's photo held as it stands, not through a hold whose transaction
// ended. Each is refused or throws before a byte is written.
TEST_F(LargeObjectsTest, AFileGoesOnlyIntoTheRowItsWriteInserted) {
    const qint64 theirs = insertRow(QStringLiteral("E2"), QByteArray("theirs"));
    const QString in = path(QStringLiteral("in.bin"));
    writeFile(in, QByteArray("new bytes"));
    const QString column = QStringLiteral("照片");
    std::optional<db::Held> ended;
    qint64 mine = 0;
    {
        const db::GuardedWrite write;
        db::Transaction tx;
        const db::HoldOutcome e1 = holdEmployee(QStringLiteral("E1"));
        const db::HoldOutcome other = test::holdRow<u"员工照片", u"ID">(db(), theirs, db::Lock::Update);
        ASSERT_TRUE(e1.held && other.held);
        mine = programInsertsPhoto(db(), QStringLiteral("E1"), QByteArray("mine"));
        dlg::DialogScript script;
        // The employee's table has no file column: refused, nothing written.
        EXPECT_TRUE(core::appendFileToField(db(), *e1.held, column, in).has_value());
        EXPECT_THROW(core::appendFileToField(db(), *other.held, column, in), db::DbError);
        EXPECT_THROW(core::LoadFileToField(*other.held, column, in), db::DbError);
        EXPECT_TRUE(script.asked().empty());
        ended = db::holdInserted<PhotoRow>(db(), mine).held;
        tx.commit();
    }
    db::Transaction later;
    EXPECT_THROW(core::appendFileToField(db(), *ended, column, in), db::DbError);
    EXPECT_EQ(stored(mine).toByteArray(), QByteArray("mine"));
    EXPECT_EQ(stored(theirs).toByteArray(), QByteArray("theirs"));
}

// The same with the check of held rows off and in maintenance, where the
// layer compares nothing: a row the write inserted is still told by the
// database, and a row it did not insert is neither held as its own nor
// written into.
TEST_F(LargeObjectsTest, OnlyARowTheWriteInsertedIsItsOwnWhateverTheCheckDoes) {
    const qint64 theirs = insertRow(QStringLiteral("E3"), QByteArray("theirs"));
    const QString in = path(QStringLiteral("in.bin"));
    writeFile(in, QByteArray("new bytes"));
    const db::WriteGuard saved = db::heldRowsGuard();
    enum class Check { Refuses, Off, Maintenance };
    for (const Check check : {Check::Refuses, Check::Off, Check::Maintenance}) {
        SCOPED_TRACE(int(check));
        db::setHeldRowsGuard(check == Check::Off ? db::WriteGuard::Off : db::WriteGuard::Refuse);
        const auto write = [&] {
            const db::GuardedWrite write;
            db::Transaction tx;
            const QString employee = QStringLiteral("M%1").arg(int(check));
            holdEmployee(employee);
            const qint64 mine = programInsertsPhoto(db(), employee, QByteArray(""));
            EXPECT_TRUE(db::holdInserted<PhotoRow>(db(), mine).held);
            EXPECT_THROW(db::holdInserted<PhotoRow>(db(), theirs), db::DbError);
            const db::HoldOutcome other = test::holdRow<u"员工照片", u"ID">(db(), theirs, db::Lock::Update);
            ASSERT_TRUE(other.held);
            EXPECT_THROW(core::appendFileToField(db(), *other.held, QStringLiteral("照片"), in), db::DbError);
            tx.commit();
        };
        if (check == Check::Maintenance) {
            const db::MaintenanceScope maintenance = db::MaintenanceScope::forTests(db::Maintenance::AdminUpgrade);
            write();
        } else {
            write();
        }
        EXPECT_EQ(stored(theirs).toByteArray(), QByteArray("theirs"));
    }
    db::setHeldRowsGuard(saved);
}

TEST_F(LargeObjectsTest, OnlyTheSystemsLargeObjectColumnsAreAccepted) {
    EXPECT_TRUE(core::isLargeObjectColumn(QStringLiteral("员工照片"), QStringLiteral("照片")));
    EXPECT_TRUE(core::isLargeObjectColumn(QStringLiteral("合同信息附件"), QStringLiteral("附件")));
    EXPECT_TRUE(core::isLargeObjectColumn(QStringLiteral("合同附件"), QStringLiteral("附件")));
    EXPECT_FALSE(core::isLargeObjectColumn(QStringLiteral("员工照片"), QStringLiteral("工号")));
    EXPECT_FALSE(core::isLargeObjectColumn(QStringLiteral("员工照片; DROP TABLE 员工档案"), QStringLiteral("照片")));
}

// The caller stores the row: when it abandons its transaction, the appended
// bytes go with it.
TEST_F(LargeObjectsTest, LoadJoinsTheCallersTransaction) {
    writeFile(path(QStringLiteral("in.bin")), QByteArray("new"));
    {
        db::Transaction tx;
        ASSERT_TRUE(LoadFileToField(QStringLiteral("E1"), QByteArray("old"), path(QStringLiteral("in.bin"))).loaded);
        EXPECT_EQ(db().transactionDepth(), 1);
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM 员工照片")).toInt(), 0);
}

}  // namespace

// A stored name never leads out of the user's own temporary folder, nor
// names a hidden file or one the file system refuses.
TEST(OutgoingFiles, StoredNamesBecomeBareFileNames) {
    const std::pair<const char *, const char *> cases[] = {
        {"合同.pdf", "合同.pdf"},      {"../../x.sh", "x.sh"}, {"C:\\docs\\a.doc", "a.doc"},
        {"/etc/passwd", "passwd"},     {"..", "附件"},         {".bashrc", "bashrc"},
        {"a<b>:c|d?.txt", "abcd.txt"}, {"", "附件"},           {"x\ty.txt", "xy.txt"},
    };
    for (const auto &[stored, clean] : cases)
        EXPECT_EQ(core::cleanFileName(QString::fromUtf8(stored)), QString::fromUtf8(clean)) << stored;
    const QString path = core::outgoingFilePath(QStringLiteral("../x.sh"));
    ASSERT_FALSE(path.isEmpty());
    const QFileInfo folder(QFileInfo(path).absolutePath());
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("x.sh"));
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
}

// The program's own statement: from here on this file stands where the
// program's sources do, so the layer tracks the row as the write's own.
#line 1 "src/core/large_objects_probe.cpp"
namespace {

qint64 programInsertsPhoto(const db::Db &db, const QString &employee, const QVariant &value) {
    return db.insertReturningId(QStringLiteral("INSERT INTO 员工照片 (工号, 照片) VALUES (?, ?)"), {employee, value});
}

}  // namespace
