/*
 * Puts questions to the user through Qt dialogs and hands files or addresses to the desktop. The
 * functions that ask pack the question into an Asked and give it to scripted(): nothing back means
 * the real dialog runs, a QVariant is the answer, and an invalid QVariant stands for that dialog's
 * default. Chosen paths go through AdmitFile, whose refusal comes back through MsgBox and can
 * therefore be scripted too. The active script and the box check are unlocked globals shared by
 * all callers. Before a file, printer or page dialog is built, keepFileListsToNames() has to have
 * run.
 */
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/ui/dialogs/FileLists.h"
#include "platform/ui/dialogs/TitleRoom.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QStyle>
#include <QUrl>
#include <utility>

namespace dlg {

namespace {

// The innermost living DialogScript, or null when real dialogs are shown; not owned. Scripts link
// to the one before them through previous_.
DialogScript *g_script = nullptr;
BoxCheck g_boxCheck;

QString titleOr(const QString &title) { return title.isEmpty() ? kDefaultTitle : title; }

QWidget *parentWindow() { return QApplication::activeWindow(); }

// The low three bits hold the button set, so icon and default-button flags are masked off: vbYesNo
// | vbQuestion is 36, and 36 & 7 is 4, which gives vbYes. Unknown sets count as OK only, as they
// do in MsgBox.
int firstButtonOf(int buttons) {
    switch (buttons & 7) {
    case vbOKCancel: return vbOK;
    case vbAbortRetryIgnore: return vbAbort;
    case vbYesNoCancel:
    case vbYesNo: return vbYes;
    case vbRetryCancel: return vbRetry;
    default: return vbOK;
    }
}

// Runs the script when one is active: returns its answer (possibly the
// default) and records the question.
std::optional<QVariant> scripted(const Asked &a) {
    if (!g_script)
        return std::nullopt;
    return g_script->take(a);
}

// The icon is compared as a whole field, not bit by bit, because vbExclamation (48) is vbCritical
// (16) and vbQuestion (32) together.
QMessageBox::Icon iconOf(int buttons) {
    switch (buttons & 0x70) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

}  // namespace

// Measures with the application's font in bold, then adds four title bar heights and 32 pixels.
// With a title bar of 24 pixels, that is the text's width plus 128.
int titleRoomPx(const QString &title) {
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QStyle *style = QApplication::style();
    const int frameButtons = 4 * style->pixelMetric(QStyle::PM_TitleBarHeight);  // icon, minimise, maximise, close
    return QFontMetrics(bold).horizontalAdvance(title) + frameButtons + 32;
}

int MsgBox(const QString &prompt, int buttons, const QString &title) {
    const Asked a{QStringLiteral("MsgBox"), prompt, titleOr(title), buttons};
    // The check comes before the script, so a box it takes neither uses up a queued answer nor
    // appears in asked().
    if (g_boxCheck && g_boxCheck(a))
        return firstButtonOf(buttons);
    if (auto v = scripted(a))
        return v->isValid() ? v->toInt() : firstButtonOf(buttons);

    QMessageBox box(iconOf(buttons), a.title, prompt, QMessageBox::NoButton, parentWindow());
    struct B { int result; QMessageBox::StandardButton std; };
    std::vector<B> list;
    switch (buttons & 7) {
    case vbOKCancel: list = {{vbOK, QMessageBox::Ok}, {vbCancel, QMessageBox::Cancel}}; break;
    case vbAbortRetryIgnore:
        list = {{vbAbort, QMessageBox::Abort}, {vbRetry, QMessageBox::Retry}, {vbIgnore, QMessageBox::Ignore}};
        break;
    case vbYesNoCancel:
        list = {{vbYes, QMessageBox::Yes}, {vbNo, QMessageBox::No}, {vbCancel, QMessageBox::Cancel}};
        break;
    case vbYesNo: list = {{vbYes, QMessageBox::Yes}, {vbNo, QMessageBox::No}}; break;
    case vbRetryCancel: list = {{vbRetry, QMessageBox::Retry}, {vbCancel, QMessageBox::Cancel}}; break;
    default: list = {{vbOK, QMessageBox::Ok}}; break;
    }
    QMessageBox::StandardButtons std;
    for (const B &b : list)
        std |= b.std;
    box.setStandardButtons(std);
    // A message box sizes itself to its text; a spacer as wide as the title
    // needs keeps a short message from cutting the title.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(titleRoomPx(a.title), 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    // The flags become an index into the list: vbYesNo | vbDefaultButton2 gives 1, the No button.
    // If both flags are set, the third button wins. An index past the end, such as the third of
    // two buttons, sets no default here and leaves the choice to Qt.
    const size_t def = (buttons & vbDefaultButton3) ? 2 : (buttons & vbDefaultButton2) ? 1 : 0;
    if (def < list.size())
        box.setDefaultButton(list[def].std);
    const int pressed = box.exec();
    for (const B &b : list)
        if (b.std == pressed)
            return b.result;
    // Reached when exec() reports none of the listed buttons. A vbYesNo box can give vbCancel this
    // way, although it shows no such button.
    return (buttons & 7) == vbOKOnly ? vbOK : vbCancel;
}

// Cancelling and accepting an empty field both give an empty text, so callers cannot tell them
// apart by isEmpty(). A script without a queued answer gives the empty text too, not defaultText.
QString InputBox(const QString &prompt, const QString &title, const QString &defaultText) {
    const Asked a{QStringLiteral("InputBox"), prompt, titleOr(title), 0};
    if (auto v = scripted(a))
        return v->toString();
    QInputDialog box(parentWindow());
    box.setWindowTitle(a.title);
    box.setLabelText(prompt);
    box.setTextValue(defaultText);
    (void)box.sizeHint();  // lays the dialog out, which then sizes itself to its layout
    if (QLayout *layout = box.layout())
        layout->addItem(new QSpacerItem(titleRoomPx(a.title), 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    box.setMinimumWidth(titleRoomPx(a.title));
    return box.exec() == QDialog::Accepted ? box.textValue() : QString();
}

namespace {

// A file dialog that passes the chosen file through the door before it
// takes it: a file of the open database is refused (and the dialog closed as
// if cancelled) before a save dialog asks whether to replace it.
class DoorFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QString chosen = selectedFiles().value(0);
        QString refusal;
        // Folders skip the check because accepting one makes the dialog enter it instead of
        // returning it.
        if (!chosen.isEmpty() && !QFileInfo(chosen).isDir() && !files::admit(chosen, &refusal)) {
            MsgBox(refusal, vbExclamation);
            reject();
            return;
        }
        QFileDialog::accept();
    }
};

// The toolkit's own file dialog, never the desktop's, listing files by name
// (FileLists.h): what the user browses is never opened.
QString chooseFile(QFileDialog::AcceptMode mode, const QString &title, const QString &dir, const QString &filter,
                   QFileDialog::Options options) {
    keepFileListsToNames();
    DoorFileDialog d(parentWindow(), title, dir, filter);
    // This subclass has no Q_OBJECT, so Qt would not by itself rule out a native dialog, which
    // would bypass the accept() override.
    d.setOptions(options | QFileDialog::DontUseNativeDialog);
    d.setIconProvider(nameOnlyIcons());
    d.setAcceptMode(mode);
    d.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    return d.exec() == QDialog::Accepted ? d.selectedFiles().value(0) : QString();
}

// A file the user chose, unless it is a file of the open database: that
// one is refused with a message, as if the dialog had been cancelled.
QString unlessDatabaseFile(const QString &chosen) {
    // A path from the real dialog has already passed in accept(), but a scripted one has not; this
    // check covers both. Callers get the admitted path's openable() form, not the text as chosen.
    const std::optional<files::CheckedPath> admitted = AdmitFile(chosen);
    return admitted ? admitted->openable() : QString();
}

}  // namespace

// Under a script the refusal is a further question: it is recorded after the one that named the
// file and takes the next queued answer.
std::optional<files::CheckedPath> AdmitFile(const QString &named) {
    QString refusal;
    std::optional<files::CheckedPath> admitted = files::admit(named, &refusal);
    if (!admitted)
        MsgBox(refusal, vbExclamation);
    return admitted;
}

QString GetOpenFileName(const QString &title, const QString &dir, const QString &filter) {
    const Asked a{QStringLiteral("Open"), dir, titleOr(title), 0};
    if (auto v = scripted(a))
        return unlessDatabaseFile(v->toString());
    return unlessDatabaseFile(chooseFile(QFileDialog::AcceptOpen, a.title, dir, filter, {}));
}

QString DocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // mkpath() also succeeds when the folder is already there, so home is used only if no location
    // is known or creating it fails.
    return !documents.isEmpty() && QDir().mkpath(documents) ? documents : QDir::homePath();
}

QString GetSaveFileName(const QString &title, const QString &dir, const QString &filter, ReplacePrompt replace) {
    const bool ask = replace == ReplacePrompt::Ask;
    const Asked a{QStringLiteral("Save"), dir, titleOr(title), 0, ask};
    if (auto v = scripted(a))
        return unlessDatabaseFile(v->toString());
    return unlessDatabaseFile(chooseFile(QFileDialog::AcceptSave, a.title, dir, filter,
                                         ask ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite));
}

bool ShowPrinterDialog() {
    const Asked a{QStringLiteral("Printer"), QString(), kDefaultTitle, 0};
    if (auto v = scripted(a))
        return v->isValid() ? v->toBool() : true;
    keepFileListsToNames();
    QPrinter printer;
    QPrintDialog d(&printer, parentWindow());
    listFilesByName(&d);  // its file box lists the folder of the file it names
    if (d.exec() != QDialog::Accepted)
        return false;
    // An empty output name means that no file is being printed to, so there is nothing to admit. A
    // refused output file gives false, just like cancelling.
    return printer.outputFileName().isEmpty() || !unlessDatabaseFile(printer.outputFileName()).isEmpty();
}

bool ShowPageSetupDialog(QPageLayout &layout) {
    const Asked a{QStringLiteral("PageSetup"), QString(), kDefaultTitle, 0};
    if (auto v = scripted(a)) {
        // The type is tested before toBool(), since a QPageLayout does not convert to bool and
        // would read as false, that is, cancelled. The other scripted answers leave layout
        // untouched.
        if (v->metaType() == QMetaType::fromType<QPageLayout>()) {
            layout = v->value<QPageLayout>();
            return true;
        }
        return v->isValid() ? v->toBool() : true;
    }
    keepFileListsToNames();
    QPrinter printer;
    printer.setPageLayout(layout);
    QPageSetupDialog d(&printer, parentWindow());
    listFilesByName(&d);
    if (d.exec() != QDialog::Accepted)
        return false;
    layout = printer.pageLayout();
    return true;
}

bool OpenWithAssociatedProgram(const QString &pathOrUrl) {
    // A file, named by its path or by a file: address, passes the door first.
    const QUrl address(pathOrUrl);
    std::optional<files::CheckedPath> file;
    if ((address.scheme().isEmpty() || address.isLocalFile()) &&
        !(file = AdmitFile(address.isLocalFile() ? address.toLocalFile() : pathOrUrl)))
        return false;
    const Asked a{QStringLiteral("OpenWith"), pathOrUrl, kDefaultTitle, 0};
    if (auto v = scripted(a))
        return v->isValid() ? v->toBool() : true;
    // fromLocalFile() treats the path as plain text, so a # or % in a file name is not read as URL
    // syntax.
    return QDesktopServices::openUrl(file ? QUrl::fromLocalFile(file->openable()) : address);
}

// ----------------------------------------------------------------- testing

DialogScript::DialogScript() : previous_(g_script) { g_script = this; }

// Scripts must end in the reverse order of their making, as nested locals do; otherwise g_script
// could point to one already destroyed.
DialogScript::~DialogScript() { g_script = previous_; }

DialogScript *DialogScript::active() { return g_script; }

// An empty function switches the check off.
void setBoxCheck(BoxCheck check) { g_boxCheck = std::move(check); }

DialogScript &DialogScript::answer(int msgBoxResult) {
    answers_.push_back({[msgBoxResult](const Asked &) { return QVariant(msgBoxResult); }});
    return *this;
}

DialogScript &DialogScript::answerText(const QString &text) {
    answers_.push_back({[text](const Asked &) { return QVariant(text); }});
    return *this;
}

DialogScript &DialogScript::answerWith(std::function<QVariant(const Asked &)> fn) {
    answers_.push_back({std::move(fn)});
    return *this;
}

// An entry without a function is what take() recognises as a request for the real dialog. It still
// holds its place in the queue.
DialogScript &DialogScript::showDialog() {
    answers_.push_back({});
    return *this;
}

// Gives nothing for the real dialog, an invalid QVariant when the queue is empty, and otherwise
// what the entry's function returns. The question is recorded first, so that function already
// finds it as last().
std::optional<QVariant> DialogScript::take(const Asked &a) {
    asked_.push_back(a);
    if (answers_.empty())
        return QVariant();  // the default answer of each dialog
    // The entry leaves the queue before its function runs, because the function may open another
    // dialog or queue more answers, and a nested take() must start at the following entry.
    const Answer next = std::move(answers_.front());
    answers_.erase(answers_.begin());
    if (!next.fn)
        return std::nullopt;
    return next.fn(a);
}

// For the file dialogs, the text is the starting folder, not the file chosen.
QStringList DialogScript::texts() const {
    QStringList out;
    for (const Asked &a : asked_)
        out << a.text;
    return out;
}

QString DialogScript::lastText() const { return asked_.empty() ? QString() : asked_.back().text; }

}  // namespace dlg
