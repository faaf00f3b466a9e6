#include "core/LargeObjects.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/Image.h"
#include "platform/db/LargeValues.h"

#include "platform/db/DatabaseFiles.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/ChildProcesses.h"
#include "support/FileDialogDriving.h"
#include "support/TestDb.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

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
        static const db::RecordShape byNumber = db::RecordShape::wholeRow(QStringLiteral("员工档案"), QStringLiteral("工号"));
        return db::holdListed(db(), byNumber, employee, db::Lock::Share, {}, {});
    }
    // Loads the file as an upload's write does: in its transaction, holding
    // the employee whose photo row it is (E1 for a row that is not there),
    // committing what came back stored.
    static bool LoadFileToField(const LargeObjectField &field, const QString &p) {
        const db::GuardedWrite upload;
        db::Transaction tx;
        const QVariant employee = db().scalar(QStringLiteral("SELECT 工号 FROM 员工照片 WHERE ID = ?"), {field.id});
        const db::HoldOutcome held = holdEmployee(employee.isValid() ? employee.toString() : QStringLiteral("E1"));
        const bool loaded = core::LoadFileToField(*held.held, field, p);
        if (loaded)
            tx.commit();
        return loaded;
    }
    static std::optional<QString> appendFileToField(const LargeObjectField &field, const QString &p) {
        const db::GuardedWrite upload;
        db::Transaction tx;
        const QString employee =
            db().scalar(QStringLiteral("SELECT 工号 FROM 员工照片 WHERE ID = ?"), {field.id}).toString();
        auto refusal = core::appendFileToField(db(), *holdEmployee(employee).held, field, p);
        tx.commit();
        return refusal;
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
        const qint64 id = insertRow(QStringLiteral("E%1").arg(size), QVariant());

        dlg::DialogScript script;
        ASSERT_TRUE(LoadFileToField(photo(id), path(QStringLiteral("in.bin"))));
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
        const qint64 id = insertRow(QStringLiteral("E%1").arg(held.isNull()), held);
        const QByteArray tail = bytes(size, 7);
        writeFile(path(QStringLiteral("t.bin")), tail);
        ASSERT_TRUE(LoadFileToField(photo(id), path(QStringLiteral("t.bin"))));
        EXPECT_EQ(stored(id).toByteArray(), held.toByteArray() + tail);
        const QString out = path(QStringLiteral("back.bin"));
        ASSERT_TRUE(SaveFieldToFile(photo(id), out));
        EXPECT_EQ(readFile(out), held.toByteArray() + tail);
    }
}

// Beyond the limit nothing is read: the file here is sparse, and reading it
// would take its whole size.
TEST_F(LargeObjectsTest, AFileBeyondTheLimitIsRefusedUnread) {
    const qint64 id = insertRow(QStringLiteral("E1"), QVariant());
    const QString big = path(QStringLiteral("big.bin"));
    writeFile(big, QByteArray("x"));
    ASSERT_TRUE(QFile::resize(big, core::kLargeObjectLimit + 1));
    const std::optional<QString> refused = appendFileToField(photo(id), big);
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
    const qint64 id = insertRow(QStringLiteral("E1"), QVariant());
    for (const QString &chosen : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm"), link}) {
        SCOPED_TRACE(chosen.toStdString());
        const std::optional<QString> refusal = db::databaseFileRefusal(chosen);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(core::attachmentFileRefusal(chosen), refusal);
        EXPECT_EQ(appendFileToField(photo(id), chosen), refusal);
    }
    EXPECT_TRUE(stored(id).isNull());
    for (const test::ChildOutcome &o : test::runTogether(QStringLiteral("large-objects-other-workstation"),
                                                         database()->settings(), {QStringList()}))
        EXPECT_EQ(o.exitCode, 0) << o.output.toStdString();
    EXPECT_EQ(test::unlinkedLogHeld(file).toStdString(), "");
}

TEST_F(LargeObjectsTest, EmptyFileLeavesTheValueAsItWas) {
    writeFile(path(QStringLiteral("empty.bin")), QByteArray());
    const qint64 nullRow = insertRow(QStringLiteral("E1"), QVariant());
    const qint64 fullRow = insertRow(QStringLiteral("E2"), QByteArray("abc"));

    EXPECT_TRUE(LoadFileToField(photo(nullRow), path(QStringLiteral("empty.bin"))));
    EXPECT_TRUE(LoadFileToField(photo(fullRow), path(QStringLiteral("empty.bin"))));
    EXPECT_TRUE(stored(nullRow).isNull());
    EXPECT_EQ(stored(fullRow).toByteArray(), QByteArray("abc"));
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

// Missing row, missing file, unwritable path and a column outside the list:
// each shows its box and reports false, and nothing is written.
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
        {"load into missing row", [&] { return LoadFileToField(photo(id + 1000), in); }, "写图像数据出错!",
         dlg::vbInformation},
        {"load missing file", [&] { return LoadFileToField(photo(id), path(QStringLiteral("nope.bin"))); },
         "写图像数据出错!", dlg::vbInformation},
        {"load into a column not in the list",
         [&] { return LoadFileToField({QStringLiteral("员工档案"), QStringLiteral("帐号密码"), 1}, in); },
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
    }
}

// A file goes only into a row under the record its write holds: not into
// another employee's photo, not for a hold of another table, not for a hold
// whose transaction ended. Each throws before a byte is written.
TEST_F(LargeObjectsTest, AFileGoesOnlyIntoARowUnderTheHeldRecord) {
    const qint64 mine = insertRow(QStringLiteral("E1"), QByteArray("mine"));
    const qint64 theirs = insertRow(QStringLiteral("E2"), QByteArray("theirs"));
    const QString in = path(QStringLiteral("in.bin"));
    writeFile(in, QByteArray("new bytes"));
    std::optional<db::Held> ended;
    {
        db::Transaction tx;
        const db::HoldOutcome e1 = holdEmployee(QStringLiteral("E1"));
        ASSERT_TRUE(e1.held);
        dlg::DialogScript script;
        EXPECT_THROW(core::appendFileToField(db(), *e1.held, photo(theirs), in), db::DbError);
        EXPECT_THROW(core::LoadFileToField(*e1.held, {QStringLiteral("合同附件"), QStringLiteral("附件"), mine}, in),
                     db::DbError);
        EXPECT_TRUE(script.asked().empty());
        ended = e1.held;
    }
    db::Transaction later;
    EXPECT_THROW(core::appendFileToField(db(), *ended, photo(mine), in), db::DbError);
    EXPECT_EQ(stored(mine).toByteArray(), QByteArray("mine"));
    EXPECT_EQ(stored(theirs).toByteArray(), QByteArray("theirs"));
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
    const qint64 id = insertRow(QStringLiteral("E1"), QByteArray("old"));
    writeFile(path(QStringLiteral("in.bin")), QByteArray("new"));
    {
        db::Transaction tx;
        ASSERT_TRUE(LoadFileToField(photo(id), path(QStringLiteral("in.bin"))));
        EXPECT_EQ(db().transactionDepth(), 1);
    }
    EXPECT_EQ(stored(id).toByteArray(), QByteArray("old"));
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
