#pragma once
#include "core/ErrorMessages.h"
#include "platform/db/DbError.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/ui/forms/Form.h"

#include <QGroupBox>

// What the contract plan windows share: their frames. (A database error they
// report with core::showProgramNamedDescription.)
namespace contracts {

inline QGroupBox *planFrame(QWidget *parent, const QString &caption, int left, int top, int width, int height) {
    auto *f = new QGroupBox(caption, parent);
    placeTw(f, left, top, width, height);
    return f;
}

}  // namespace contracts
