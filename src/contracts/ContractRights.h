#pragma once
#include "core/ActingUser.h"
#include "platform/db/Db.h"

#include <initializer_list>

// Who may act in the contract money and circulation windows: the menu
// controls whose grants are their rights. Windows that no menu item opens
// are granted with the windows that open them: the payment window is opened
// by the affairs dashboard and by the register list, the receipt window by
// the register list and by the countersign in-tray, the countersign
// submission window by the contract editor of the register list.
namespace contracts {

inline const QString kAffairsControl = QStringLiteral("合同事务处理");
inline const QString kRegisterControl = QStringLiteral("frm合同管理");
inline const QString kInTrayControl = QStringLiteral("frm合同流转信息");
inline const QString kScreenReceiptControl = QStringLiteral("合同收款");
inline const QString kSubmissionControl = QStringLiteral("frm合同提交流转");
inline const QString kPathEditControl = QStringLiteral("frm合同流转路径修改");

// The special right (专项审核权限表.类型) with which the register reaches the
// contracts of every department.
inline const QString kEveryDepartmentRight = QStringLiteral("合同管理");

// core::actAs with the first of the rights the acting post holds; when it
// holds none (or may not act at all), the refusal of the first right.
core::Acting actWithAnyOf(const db::Db &db, const core::ActingUser &user, std::initializer_list<core::Right> rights);

}  // namespace contracts
