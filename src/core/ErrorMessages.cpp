/*
 * Turns a database error into text and shows it in an information box. The text functions build on
 * errorDescription, which prefers storage advice for the shared connection over the error's own
 * words. The show functions hand their text to dlg::MsgBox and differ in wording and title.
 */
#include "core/ErrorMessages.h"

#include "core/DatabaseAdvice.h"
#include "platform/ui/dialogs/Dialogs.h"


namespace core {

QString errorDescription(const db::DbError &e) {
    // A refusal keeps its own words and skips the storage lookup.
    if (e.isRefusal())
        return e.description();
    return storageAdvice(db::Db::shared(), e, Reader::Window).value_or(e.description());
}

QString numberedErrorText(const db::DbError &e) {
    // Tested here as well, because a refusal is shown without number or labels.
    if (e.isRefusal())
        return e.description();
    return QStringLiteral("错误号：") + QString::number(e.number()) + QLatin1Char('\n') +
           QStringLiteral("错误描述：") + errorDescription(e);
}

void showNumberedError(const db::DbError &e, const QString &title) {
    dlg::MsgBox(numberedErrorText(e), dlg::vbInformation, title);
}

void showDescriptionError(const db::DbError &e) { showDescription(errorDescription(e)); }

void showDescription(const QString &description) {
    dlg::MsgBox(description, dlg::vbInformation, QStringLiteral("系统提示"));
}

QString programName() { return dlg::kDefaultTitle; }

QString numberAndDescription(const db::DbError &e) {
    if (e.isRefusal())
        return e.description();
    return QString::number(e.number()) + QLatin1Char(' ') + errorDescription(e);
}

void showProgramNamedError(const db::DbError &e) { showProgramNamed(numberAndDescription(e)); }

void showProgramNamed(const QString &text) { dlg::MsgBox(text, dlg::vbInformation, programName()); }

void showProgramNamedDescription(const db::DbError &e) { showProgramNamed(errorDescription(e)); }

}  // namespace core
