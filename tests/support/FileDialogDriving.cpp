#include "support/FileDialogDriving.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTest>
#include <QAbstractItemView>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace test {

namespace {

// Whether `list` shows `path` with its kind and icon, as its view asks for
// them when it paints the row.
bool shows(QFileSystemModel *list, const QString &path) {
    const QModelIndex entry = list->index(path);
    if (!entry.isValid())
        return false;
    (void)entry.data(Qt::DecorationRole);
    return !list->index(entry.row(), 2, entry.parent()).data().toString().isEmpty();
}

}  // namespace

bool waitForListing(QObject *dialog, const QString &folder) {
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return QTest::qWaitFor(
        [&] {
            for (QFileSystemModel *list : dialog->findChildren<QFileSystemModel *>()) {
                if (std::all_of(entries.begin(), entries.end(),
                                [&](const QString &e) { return shows(list, dir.absoluteFilePath(e)); }))
                    return true;
            }
            return false;
        },
        10000);
}

void answerFileDialogIn(const QString &folder, const QString &name) {
    QTimer::singleShot(0, [folder, name] {
        QFileDialog *dialog = waitForModal<QFileDialog>();
        if (!dialog) {
            ADD_FAILURE() << "no file dialog came";
            return;
        }
        dialog->setViewMode(QFileDialog::Detail);
        auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!box) {
            ADD_FAILURE() << "the file dialog has no name box";
            dialog->reject();
            return;
        }
        // Pasted into the name box, as a path is, then Enter.
        const auto enter = [box](const QString &text) {
            box->setText(text);
            QTest::keyClick(box, Qt::Key_Return);
        };
        enter(QDir::toNativeSeparators(folder));
        EXPECT_EQ(dialog->directory(), QDir(folder));
        EXPECT_TRUE(waitForListing(dialog, folder)) << "the dialog did not list " << folder.toStdString();
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        // A file that is there is clicked in the list and opened; a new
        // one's name is typed.
        const QString path = QDir(folder).absoluteFilePath(name);
        auto *list = dialog->findChild<QAbstractItemView *>(QStringLiteral("treeView"));
        auto *files = dialog->findChild<QFileSystemModel *>();
        const QModelIndex row = files && QFileInfo::exists(path) ? files->index(path) : QModelIndex();
        if (list && row.isValid()) {
            list->scrollTo(row);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
            QTest::keyClick(list, Qt::Key_Return);
        } else {
            enter(name);
        }
        // A box the dialog raised instead of taking the name is closed, so
        // that the test goes on to fail.
        if (QWidget *box = QApplication::activeModalWidget(); box && box != dialog) {
            ADD_FAILURE() << "the dialog did not take " << name.toStdString();
            box->close();
        }
        if (dialog->isVisible())
            dialog->reject();
    });
}

QString unlinkedLogHeld(const QString &database) {
    const QString file = QFileInfo(database).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        for (const QString &log : {file + QStringLiteral("-wal"), file + QStringLiteral("-shm")})
            if (target == log + QStringLiteral(" (deleted)"))
                return log;
    }
    return QString();
}

QStringList locksHeld(const QString &path) {
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // "1: POSIX  ADVISORY  READ 4242 08:01:1234 128 128": the device in hex.
    const QString device = QStringLiteral("%1:%2:%3")
                               .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                               .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                               .arg(st.st_ino);
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return {};
    QStringList held;
    for (const QString &line : QString::fromLatin1(locks.readAll()).split(QLatin1Char('\n'))) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() >= 8 && f[4] == pid && f[5].compare(device, Qt::CaseInsensitive) == 0)
            held << (QStringList{f[1], f[3], f[6], f[7]}).join(QLatin1Char(' '));
    }
    // The kernel may list one range twice for a moment (a lock being taken
    // again as a read ends); what counts is which ranges are held.
    held.removeDuplicates();
    held.sort();
    return held;
}

}  // namespace test
