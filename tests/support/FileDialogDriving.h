#pragma once
#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

// The program's real file dialogs driven as a user drives them, for the tests
// that show what browsing the folder of a SQLite database does to the
// workstation's saves.
namespace test {

// The modal window of type W once it is up (ten seconds at most); null when
// none came.
template <class W = QWidget>
W *waitForModal() {
    W *window = nullptr;
    (void)QTest::qWaitFor([&] { return (window = qobject_cast<W *>(QApplication::activeModalWidget())) != nullptr; },
                          10000);
    return window;
}

// Waits, handling events, until the list of files under `dialog` holds
// every entry of `folder` with the kind and the icon its view shows beside
// it (what reading a file to find its type would have been done for). False
// when it did not come within ten seconds.
bool waitForListing(QObject *dialog, const QString &folder);

// Arms the next modal file dialog: once it shows, it goes to `folder` as a
// user takes it there (the folder typed into the name box, Enter), shows its
// detailed list and waits for the listing; then `name` is typed and Enter
// pressed, or with no name the dialog is cancelled. Returns at once.
void answerFileDialogIn(const QString &folder, const QString &name);

// The -wal or -shm beside the SQLite file `database` that this process holds
// open although it was unlinked (another connection deleted it); empty when
// there is none.
QString unlinkedLogHeld(const QString &database);

// The locks this process holds on the file at `path` as the kernel lists
// them (/proc/locks): kind, mode and byte range of each, in a stable order;
// empty when it holds none or there is no such file.
QStringList locksHeld(const QString &path);

}  // namespace test
