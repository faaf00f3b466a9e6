#pragma once
#include "core/ErrorMessages.h"
#include "platform/db/DbError.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/ui/forms/Form.h"

#include <QGroupBox>

// What the contract plan windows share: their frames, and the form in which
// they report a database error (its description in an information box titled
// with the program's name).
namespace contracts {

inline QGroupBox *planFrame(QWidget *parent, const QString &caption, int left, int top, int width, int height) {
    auto *f = new QGroupBox(caption, parent);
    placeTw(f, left, top, width, height);
    return f;
}

inline void tellPlanDbError(const db::DbError &e) {
    dlg::MsgBox(e.description(), dlg::vbInformation, core::programName());
}

}  // namespace contracts
