#pragma once
#include "platform/util/CheckedPath.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class QPageLayout;
class QWidget;

// The one door to everything that blocks the user or leaves the program:
// message boxes, input boxes, file dialogs, the printer dialog and opening a
// file or address with the desktop's associated program. In the program they
// show real dialogs; under a test, a DialogScript answers and records them.
namespace dlg {

// Buttons and icons of a message box, with the original's values so that
// `vbYesNo | vbQuestion` reads as it always has.
enum : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

// The button that closed a message box.
enum MsgResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

inline const QString kDefaultTitle = QStringLiteral("Tessaly");

int MsgBox(const QString &prompt, int buttons = vbOKOnly, const QString &title = QString());

// Returns the typed text, or an empty text when cancelled.
QString InputBox(const QString &prompt, const QString &title = QString(), const QString &defaultText = QString());

// Whether a save dialog asks before a file that exists is chosen: not for a
// caller that adds to the file instead of replacing it.
enum class ReplacePrompt { Ask, DontAsk };

// The user's documents folder, where a save dialog opens: made when it is
// not there yet (a new account has none), the home folder when it cannot
// be. A dialog given a folder that does not exist opens in its parent with
// the folder's name as the file's.
QString DocumentsFolder();

// File dialogs; an empty text when cancelled. `filter` in Qt's form ("Excel (*.xlsx)").
// They are the toolkit's own, listing files by name without opening one
// (FileLists.h), whatever folder the user browses. A file of the open
// database (DatabaseFiles.h), answered by the user or by a script, is
// refused with a message and gives an empty text; so is a printer dialog's
// output file, and opening one with its associated program.
QString GetOpenFileName(const QString &title, const QString &dir = QString(), const QString &filter = QString());
QString GetSaveFileName(const QString &title, const QString &dir = QString(), const QString &filter = QString(),
                        ReplacePrompt replace = ReplacePrompt::Ask);

// The printer set-up dialog; false when cancelled.
bool ShowPrinterDialog();

// The page set-up dialog (paper and orientation), starting from `layout`.
// False when cancelled; otherwise `layout` holds what the user chose.
// A script answers with a QPageLayout (chosen), false (cancelled) or
// nothing (accepted as it was).
bool ShowPageSetupDialog(QPageLayout &layout);

// Opens a file or an address with its associated program. False when the
// desktop could not open it.
bool OpenWithAssociatedProgram(const QString &pathOrUrl);

// A path the user typed or chose, or one built from a folder the settings
// name, through the file door (files::admit): a file of the open database
// is refused with the message the file dialogs give, and gives nothing.
std::optional<files::CheckedPath> AdmitFile(const QString &named);

// ----------------------------------------------------------------- testing

struct Asked {
    QString kind;     // "MsgBox", "InputBox", "Open", "Save", "Printer", "PageSetup", "OpenWith"
    QString text;     // the prompt, or the path or address handed to the desktop
    QString title;    // the title as shown (default title filled in)
    int buttons = 0;  // message box buttons and icon
    bool asksToReplace = false;  // a save dialog that asks before an existing file is chosen
};

// While alive, answers every dialog from its queue (first in, first out) and
// records what was asked. Without a queued answer a message box gets its
// first button (OK or Yes), an input box and file dialogs get "" (cancel),
// the printer and page set-up dialogs and opening a file get true.
class DialogScript {
public:
    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript &) = delete;
    DialogScript &operator=(const DialogScript &) = delete;

    DialogScript &answer(int msgBoxResult);
    DialogScript &answerText(const QString &text);
    // An answer computed when the dialog comes; for answers that depend on
    // what was asked, or to act on windows while a modal box is up.
    DialogScript &answerWith(std::function<QVariant(const Asked &)> fn);
    // The next dialog is the program's real one, recorded all the same, for
    // a test that drives it as a user does (a file dialog browsing a folder).
    DialogScript &showDialog();

    const std::vector<Asked> &asked() const { return asked_; }
    QStringList texts() const;     // every prompt in order
    QString lastText() const;      // the last prompt, or ""
    const Asked *last() const { return asked_.empty() ? nullptr : &asked_.back(); }
    int pending() const { return static_cast<int>(answers_.size()); }
    void clear() { asked_.clear(); }

    static DialogScript *active();
    // The queued answer to `a`, or the dialog's default answer; nothing when
    // the real dialog is to be shown.
    std::optional<QVariant> take(const Asked &a);

private:
    struct Answer {
        std::function<QVariant(const Asked &)> fn;  // none: the real dialog is shown
    };
    std::vector<Answer> answers_;
    std::vector<Asked> asked_;
    DialogScript *previous_ = nullptr;
};

// A test program's look at every message box before a script answers it or
// it is shown: a box it takes (returns true for) is neither shown nor
// recorded, and gets its first button. The test programs take a box that
// tells of a write the guard refused and fail the running test with the
// write's place, instead of leaving a modal box nobody answers. None in the
// program.
using BoxCheck = std::function<bool(const Asked &)>;
void setBoxCheck(BoxCheck check);

}  // namespace dlg
