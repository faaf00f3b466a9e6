#pragma once
#include "platform/db/DbError.h"

// The few forms in which windows report a database error, one helper each.
namespace core {

// The description a window shows of a database error on the shared
// connection: where what stands in the way is the database's disk or a file
// the user may not write, that and what to do, in the log-in's words
// (DatabaseAdvice.h); the database's own description otherwise.
QString errorDescription(const db::DbError &e);

// "错误号：" + number + line break + "错误描述：" + description, titled "提示".
void showNumberedError(const db::DbError &e, const QString &title = QStringLiteral("提示"));
// The description alone, titled "系统提示".
void showDescriptionError(const db::DbError &e);
void showDescription(const QString &description);
// Number, one blank and the description, titled with the program's name.
void showProgramNamedError(const db::DbError &e);
// A text, or an error's description alone, in an information box titled with
// the program's name.
void showProgramNamed(const QString &text);
void showProgramNamedDescription(const db::DbError &e);

// Runs a database action; a failure is shown in one of the forms above
// and gives false.
template <class F>
bool attempt(F &&action, void (*show)(const db::DbError &) = showDescriptionError) {
    try {
        action();
        return true;
    } catch (const db::DbError &e) {
        show(e);
        return false;
    }
}

QString numberedErrorText(const db::DbError &e);
// The number, one blank and the description.
QString numberAndDescription(const db::DbError &e);
// The program's name where a box is titled with it: the system's own name,
// as its main window is captioned, whatever the file the program was started
// from is called (its lower-case binary, a test program).
QString programName();

}  // namespace core
