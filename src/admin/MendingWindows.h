#pragma once
#include "platform/db/RefusedValues.h"

#include <QString>
#include <vector>

// Where a stored row the declared kinds now refuse is mended: for every
// table with declared kinds, the window of the main menu that edits its
// rows, and how the check names a row to the administrator.
namespace admin {

struct MendingWindow {
    QString table;
    db::RowNaming naming;
    // The window's registered name, whose menu item the check names; empty
    // where no window edits the rows and an administrator mends them.
    QString window;
    // How to reach the rows inside the window ("修改 → 收付款计划"); where
    // there is no window, why not.
    QString within;
};

// One entry per table with declared kinds, in the main menu's order.
const std::vector<MendingWindow> &mendingWindows();

// The entry of a table, by its name in any letter case; null for none.
const MendingWindow *mendingWindowOf(const QString &table);

}  // namespace admin
