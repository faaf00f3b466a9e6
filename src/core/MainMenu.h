#pragma once
#include <QString>

namespace core {

// The main window's menu path to the item that opens a window, by the
// window's registered name, as the menu shows it ("合同管理 → 合同信息");
// empty when no item of the menu opens it.
QString menuPathOf(const QString &windowName);

}  // namespace core
