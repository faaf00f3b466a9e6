// Opening the reimbursement entry window as the menu does and finding a form
// in its list, for the tests that drive it.
#pragma once
#include "reimbursement/ReimbursementEntryWindow.h"

#include <QApplication>

namespace entrydrive {

inline frm报销单处理 *openEntryWindow() {
    auto *f = form<frm报销单处理>();
    f->Show();
    f->activateWindow();
    QApplication::processEvents();
    return f;
}

// The list row of the form, 0 when it is not listed.
inline int listRowOf(const frm报销单处理 *f, qint64 formId) {
    for (int r = 1; r < f->MSFlexGrid1->Rows(); ++r)
        if (f->MSFlexGrid1->TextMatrix(r, frm报销单处理::colId).toLongLong() == formId)
            return r;
    return 0;
}

}  // namespace entrydrive
