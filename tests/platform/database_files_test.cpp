// A workstation on a SQLite file keeps its saves where the other
// workstations read them, whatever dialog it showed on the folder of the
// file: the dialogs read no file they list, a file of the database chosen in
// one is refused, and a save that meets a log deleted under it anyway is
// refused, told and the connection made again.
#include "platform/db/DatabaseFiles.h"
#include "platform/db/Db.h"
#include "platform/db/OrphanedLog.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/CheckedPath.h"
#include "support/ChildProcesses.h"
#include "support/FileDialogDriving.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <type_traits>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using db::Db;
using db::DbError;

const QString kWorkstation = QStringLiteral("workstation");

// Another workstation: opens the file, tells how many saves of the name it
// reads, and closes the file as its program ends.
const bool kCountSavesTask = test::registerChildTask(
    QStringLiteral("count-saves"), [](const Db &conn, const QStringList &args) {
        std::fprintf(stderr, "saves: %d\n",
                     conn.scalar(QStringLiteral("SELECT COUNT(*) FROM t_saves WHERE 名称 = ?"), {args.value(0)}).toInt());
        return 0;
    });

// One workstation's program on a SQLite file of its own, in a folder that
// holds a document beside it.
class Workstation {
public:
    Workstation() {
        QFile(file()).open(QIODevice::WriteOnly);
        QFile document(folder() + QStringLiteral("/a.txt"));
        document.open(QIODevice::WriteOnly);
        document.write("x");
        const Db db = Db::open({QString(), QString(), QString(), file()}, kWorkstation);
        db::useWriteAheadLog(db);
        db.exec(QStringLiteral("CREATE TABLE t_saves (名称 VARCHAR(20))"));
    }
    ~Workstation() { Db::close(kWorkstation); }
    Workstation(const Workstation &) = delete;
    Workstation &operator=(const Workstation &) = delete;

    QString folder() const { return dir_.path(); }
    QString file() const { return dir_.filePath(QStringLiteral("w.db")); }
    Db db() const { return Db(kWorkstation); }

    void save(const QString &name) const {
        db::Transaction tx(db());
        db().exec(QStringLiteral("INSERT INTO t_saves (名称) VALUES (?)"), {name});
        tx.commit();
    }
    // How many saves of the name another workstation's process reads, -1
    // when it failed.
    int seenElsewhere(const QString &name) const {
        const std::vector<test::ChildOutcome> out =
            test::runTogether(QStringLiteral("count-saves"), {QString(), QString(), QString(), file()}, {{name}});
        const qsizetype at = out.at(0).output.indexOf(QStringLiteral("saves: "));
        return out.at(0).exitCode == 0 && at >= 0 ? out.at(0).output.mid(at + 7).trimmed().toInt() : -1;
    }
    // The program ends: its connection closes.
    void end() const { Db::close(kWorkstation); }

private:
    QTemporaryDir dir_;
};

// The printer dialog that the door shows next, once it is up.
void whenPrinterDialogShows(const std::function<void(QPrintDialog *)> &act) {
    QTimer::singleShot(0, [act] {
        QPrintDialog *d = test::waitForModal<QPrintDialog>();
        if (!d) {
            ADD_FAILURE() << "no printer dialog came";
            return;
        }
        act(d);
        d->reject();
    });
}

// HOME set to another folder while it lives: the printer dialog's file box
// names a file there.
class HomeAt {
public:
    explicit HomeAt(const QString &folder) : before_(qgetenv("HOME")) { qputenv("HOME", QFile::encodeName(folder)); }
    ~HomeAt() { qputenv("HOME", before_); }
    HomeAt(const HomeAt &) = delete;
    HomeAt &operator=(const HomeAt &) = delete;

private:
    QByteArray before_;
};

// Every kind of dialog the program shows, shown on the folder of the
// database as a user shows it; then another workstation opens and closes
// the file, and this one saves: the other reads the save, and it is there
// once this program has ended too.
TEST(DatabaseFolder, NoDialogShownOnItLosesTheSavesThatFollow) {
    struct Kind {
        const char *name;
        std::function<void(const Workstation &)> show;
    };
    const Kind kinds[] = {
        {"open a file",
         [](const Workstation &w) {
             test::answerFileDialogIn(w.folder(), QStringLiteral("a.txt"));
             EXPECT_EQ(dlg::GetOpenFileName(QStringLiteral("添加文件")).toStdString(), w.folder().toStdString() + "/a.txt");
         }},
        {"save a file",
         [](const Workstation &w) {
             test::answerFileDialogIn(w.folder(), QStringLiteral("out.pdf"));
             EXPECT_EQ(dlg::GetSaveFileName(QStringLiteral("输出PDF"), dlg::DocumentsFolder()).toStdString(),
                       w.folder().toStdString() + "/out.pdf");
         }},
        // Its file box lists the folder of the file it names, the home
        // folder's at first.
        {"printer",
         [](const Workstation &w) {
             const HomeAt home(w.folder());
             whenPrinterDialogShows([&](QPrintDialog *d) {
                 EXPECT_TRUE(test::waitForListing(d, w.folder())) << "the file box did not list the folder";
             });
             EXPECT_FALSE(dlg::ShowPrinterDialog());
         }},
        // Its "..." button opens the toolkit's own file dialog on the folder
        // of the file the box names.
        {"printer's file browser",
         [](const Workstation &w) {
             QTemporaryDir elsewhere;
             const HomeAt home(elsewhere.path());
             whenPrinterDialogShows([&](QPrintDialog *d) {
                 auto *box = d->findChild<QLineEdit *>(QStringLiteral("filename"));
                 auto *browse = d->findChild<QAbstractButton *>(QStringLiteral("fileBrowser"));
                 ASSERT_TRUE(box && browse);
                 box->setText(w.folder() + QStringLiteral("/out.pdf"));
                 QTimer::singleShot(0, [&] {
                     QFileDialog *f = test::waitForModal<QFileDialog>();
                     ASSERT_TRUE(f) << "the file browser did not come";
                     EXPECT_TRUE(test::waitForListing(f, w.folder())) << "the file browser did not list the folder";
                     f->reject();
                 });
                 browse->click();
             });
             EXPECT_FALSE(dlg::ShowPrinterDialog());
         }},
    };
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        const Workstation w;
        w.save(QStringLiteral("before"));
        kind.show(w);
        EXPECT_EQ(w.seenElsewhere(QStringLiteral("before")), 1);
        EXPECT_EQ(test::unlinkedLogHeld(w.file()).toStdString(), "");
        EXPECT_NO_THROW(w.save(QStringLiteral("after")));
        EXPECT_EQ(w.seenElsewhere(QStringLiteral("after")), 1);
        w.end();
        EXPECT_EQ(w.seenElsewhere(QStringLiteral("after")), 1);
    }
}

// The database file or a log beside it, however named, chosen in a file
// dialog (the user's real one, or a script's answer), is refused with the
// message and the dialog gives nothing; so is opening one with its
// associated program. Another file passes.
TEST(DatabaseFolder, AFileOfTheOpenDatabaseChosenInADialogIsRefused) {
    const Workstation w;
    w.save(QStringLiteral("before"));  // the log and its index are there
    const QString link = w.folder() + QStringLiteral("/link.db"), hard = w.folder() + QStringLiteral("/hard.db");
    ASSERT_TRUE(QFile::link(w.file(), link));
    ASSERT_EQ(::link(QFile::encodeName(w.file()).constData(), QFile::encodeName(hard).constData()), 0);
    const QString journal = w.file() + QStringLiteral("-journal");  // not there while the log is in use
    struct Case {
        const char *dialog;
        QString chosen;
        bool refused;
    };
    const Case cases[] = {
        {"Open", w.file(), true},
        {"Open", w.file() + QStringLiteral("-wal"), true},
        {"Open", w.file() + QStringLiteral("-shm"), true},
        {"Open", link, true},
        {"Open", hard, true},
        {"Save", w.file(), true},
        {"Save", w.file() + QStringLiteral("-wal"), true},
        {"Save", journal, true},
        {"OpenWith", w.file(), true},
        {"OpenWith", QUrl::fromLocalFile(w.file()).toString(), true},
        {"Open", w.folder() + QStringLiteral("/a.txt"), false},
        {"Save", w.folder() + QStringLiteral("/new.xlsx"), false},
        {"Save", w.file() + QStringLiteral(".xlsx"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dialog + (QStringLiteral(" ") + c.chosen).toStdString());
        dlg::DialogScript script;
        script.answerText(c.chosen);
        const QString kind = QString::fromLatin1(c.dialog);
        QString given;
        if (kind == QStringLiteral("Open"))
            given = dlg::GetOpenFileName(QStringLiteral("添加文件"));
        else if (kind == QStringLiteral("Save"))
            given = dlg::GetSaveFileName(QStringLiteral("输出EXCEL"));
        else
            given = dlg::OpenWithAssociatedProgram(c.chosen) ? c.chosen : QString();
        EXPECT_EQ(given.toStdString(), c.refused ? std::string() : c.chosen.toStdString());
        ASSERT_NE(script.last(), nullptr);
        EXPECT_EQ(script.last()->kind == QStringLiteral("MsgBox"), c.refused);
        const QString file = QUrl(c.chosen).isLocalFile() ? QUrl(c.chosen).toLocalFile() : c.chosen;
        EXPECT_EQ(db::databaseFileRefusal(file).has_value(), c.refused);
        if (c.refused) {
            EXPECT_EQ(script.lastText().toStdString(), db::databaseFileRefusal(file)->toStdString());
        }
    }

    // Typed into the real dialog's name box as a user picks it.
    dlg::DialogScript script;
    script.showDialog();
    test::answerFileDialogIn(w.folder(), QStringLiteral("w.db"));
    EXPECT_EQ(dlg::GetOpenFileName(QStringLiteral("添加文件")).toStdString(), "");
    EXPECT_EQ(script.lastText().toStdString(), db::databaseFileRefusal(w.file())->toStdString());

    // Chosen in the real save dialog, it is refused before the dialog asks
    // whether to replace it: no box of the dialog's own comes.
    {
        dlg::DialogScript saving;
        saving.showDialog();
        QStringList dialogsOwnBoxes;
        QTimer boxes;
        QObject::connect(&boxes, &QTimer::timeout, [&dialogsOwnBoxes] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                dialogsOwnBoxes << box->text();
                box->reject();
            }
        });
        boxes.start(20);
        test::answerFileDialogIn(w.folder(), QStringLiteral("w.db"));
        EXPECT_EQ(dlg::GetSaveFileName(QStringLiteral("输出PDF")).toStdString(), "");
        EXPECT_EQ(dialogsOwnBoxes.join(u'|').toStdString(), "");
        EXPECT_EQ(saving.lastText().toStdString(), db::databaseFileRefusal(w.file())->toStdString());
        EXPECT_EQ(std::count_if(saving.asked().begin(), saving.asked().end(),
                                [](const dlg::Asked &a) { return a.kind == QStringLiteral("MsgBox"); }),
                  1);
    }

    EXPECT_EQ(w.seenElsewhere(QStringLiteral("before")), 1);
    EXPECT_EQ(test::unlinkedLogHeld(w.file()).toStdString(), "");
    EXPECT_NO_THROW(w.save(QStringLiteral("after")));
    EXPECT_EQ(w.seenElsewhere(QStringLiteral("after")), 1);
}

// The door every opening of a named file passes (a reader or writer takes
// only a path it let through): each name of a file of the database, there
// or not yet, is refused with the dialogs' message, shown where the user
// named it; nothing is opened to tell, so the workstation's locks stay as
// they were and its saves reach the others. Other files pass.
TEST(DatabaseFolder, TheFileDoorRefusesEveryNameOfTheDatabaseFilesUnopened) {
    static_assert(!std::is_constructible_v<files::CheckedPath, QString>, "only the door makes a checked path");
    const Workstation w;
    w.save(QStringLiteral("before"));
    const QString folder = w.folder(), link = folder + QStringLiteral("/link.db"), hard = folder + QStringLiteral("/hard.db"),
                  journalLink = folder + QStringLiteral("/journal-link");
    ASSERT_TRUE(QFile::link(w.file(), link));
    ASSERT_EQ(::link(QFile::encodeName(w.file()).constData(), QFile::encodeName(hard).constData()), 0);
    ASSERT_TRUE(QFile::link(w.file() + QStringLiteral("-journal"), journalLink));
    const QStringList locks = test::locksHeld(w.file()) + test::locksHeld(w.file() + QStringLiteral("-shm"));
    ASSERT_FALSE(locks.isEmpty());
    struct Case {
        const char *what;
        QString named;
        bool refused;
    };
    const Case cases[] = {
        {"the file", w.file(), true},
        {"its log", w.file() + QStringLiteral("-wal"), true},
        {"its log's index", w.file() + QStringLiteral("-shm"), true},
        {"its journal, not there", w.file() + QStringLiteral("-journal"), true},
        {"a link", link, true},
        {"a hard link", hard, true},
        {"a link to the journal", journalLink, true},
        {"its folder by another way", folder + QStringLiteral("/../") + QFileInfo(folder).fileName() + QStringLiteral("/w.db-wal"), true},
        {"a document beside it", folder + QStringLiteral("/a.txt"), false},
        {"a new file beside it", folder + QStringLiteral("/w.db-journal.xlsx"), false},
        {"a new file elsewhere", QDir::tempPath() + QStringLiteral("/w.db-journal"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString refusal;
        const std::optional<files::CheckedPath> admitted = files::admit(c.named, &refusal);
        ASSERT_EQ(admitted.has_value(), !c.refused);
        if (admitted) {
            EXPECT_EQ(admitted->openable(), c.named);
        } else {
            EXPECT_EQ(refusal.toStdString(), db::databaseFileRefusal(c.named)->toStdString());
        }
        dlg::DialogScript script;
        EXPECT_EQ(dlg::AdmitFile(c.named).has_value(), !c.refused);
        EXPECT_EQ(dlg::OpenWithAssociatedProgram(QUrl::fromLocalFile(c.named).toString()), !c.refused);
        const QStringList told = c.refused ? QStringList{refusal, refusal} : QStringList{};
        EXPECT_EQ(script.texts().mid(0, told.size()).join(u'|').toStdString(), told.join(u'|').toStdString());
        EXPECT_EQ(script.asked().size(), c.refused ? 2u : 1u);  // else the open-with only
    }
    EXPECT_EQ(test::locksHeld(w.file()) + test::locksHeld(w.file() + QStringLiteral("-shm")), locks);
    EXPECT_EQ(w.seenElsewhere(QStringLiteral("before")), 1);
    EXPECT_EQ(test::unlinkedLogHeld(w.file()).toStdString(), "");
    EXPECT_NO_THROW(w.save(QStringLiteral("after")));
    EXPECT_EQ(w.seenElsewhere(QStringLiteral("after")), 1);
}

// Should anything still open and close the database file in the process
// (as reading it to find its type does), another workstation that closes
// its connection deletes the log under this one. The next save is refused
// with the message, writes nothing, and the workstation connects again
// (every connection it has on the file): the save after it is read by the
// others and kept.
TEST(DatabaseFolder, ASaveIntoALogDeletedUnderTheWorkstationIsRefusedAndTheNextIsKept) {
    const Workstation w;
    w.save(QStringLiteral("before"));
    const Db second = Db::open({QString(), QString(), QString(), w.file()}, QStringLiteral("workstation-2"));
    EXPECT_EQ(second.scalar(QStringLiteral("SELECT COUNT(*) FROM t_saves")).toInt(), 1);

    ::close(::open(QFile::encodeName(w.file()).constData(), O_RDONLY));
    EXPECT_EQ(w.seenElsewhere(QStringLiteral("before")), 1);
    const QString log = test::unlinkedLogHeld(w.file());
    ASSERT_FALSE(log.isEmpty()) << "the other workstation left the log in place";

    try {
        w.save(QStringLiteral("lost"));
        ADD_FAILURE() << "a save into a deleted log was taken";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.description().startsWith(db::kOrphanedLogMessage.section(QLatin1Char('%'), 0, 0)))
            << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QFileInfo(w.file()).fileName())) << e.description().toStdString();
    }
    EXPECT_EQ(w.db().transactionDepth(), 0);
    EXPECT_EQ(test::unlinkedLogHeld(w.file()).toStdString(), "");
    EXPECT_EQ(w.seenElsewhere(QStringLiteral("lost")), 0);

    w.save(QStringLiteral("kept"));
    EXPECT_EQ(w.seenElsewhere(QStringLiteral("kept")), 1);
    EXPECT_EQ(second.scalar(QStringLiteral("SELECT COUNT(*) FROM t_saves WHERE 名称 = ?"), {QStringLiteral("kept")}).toInt(), 1);
    Db::close(QStringLiteral("workstation-2"));
    w.end();
    EXPECT_EQ(w.seenElsewhere(QStringLiteral("kept")), 1);
}

}  // namespace
