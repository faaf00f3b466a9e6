#pragma once
#include "contracts/ContractState.h"
#include "core/ActingUser.h"

#include <initializer_list>

// Who may act on a contract, by the window whose act it is: the rights the
// main menu grants for the filing, the register with its plans and
// attachments, the contract types and the attachment window, and the reach
// of the register's writes.
namespace contracts {

inline const core::Right kFilingRight{QStringLiteral("合同建档"), QStringLiteral("合同建档")};
inline const core::Right kRegisterRight{QStringLiteral("frm合同管理"), QStringLiteral("合同信息")};
// The countersign in-tray, from which a milestone's completion check is
// recorded as from the register list.
inline const core::Right kCountersignRight{QStringLiteral("frm合同流转信息"), QStringLiteral("合同流转信息")};
// The contract types are settings of the institution: the superuser keeps
// them too, as the main menu gives him every settings window.
inline const core::Right kTypesRight{QStringLiteral("frm合同类型设置"), QStringLiteral("合同类型设置"), true};
inline const core::Right kAttachmentsRight{QStringLiteral("frm合同附件处理"), QStringLiteral("合同附件处理")};

// The menu controls of the contract money and circulation windows, whose
// grants are their rights. Windows that no menu item opens are granted with
// the windows that open them: the payment window is opened by the affairs
// dashboard and by the register list, the receipt window by the register
// list and by the countersign in-tray, the countersign submission window by
// the contract editor of the register list.
inline const QString kAffairsControl = QStringLiteral("合同事务处理");
inline const QString kRegisterControl = kRegisterRight.control;
inline const QString kInTrayControl = kCountersignRight.control;
inline const QString kScreenReceiptControl = QStringLiteral("合同收款");
inline const QString kSubmissionControl = QStringLiteral("frm合同提交流转");
inline const QString kPathEditControl = QStringLiteral("frm合同流转路径修改");

// The special right (专项审核权限表.类型) of a post that keeps the register's
// contracts of every department, as the register list lists them.
inline const QString kEveryDepartmentRight = QStringLiteral("合同管理");

// The user acting with the first of `rights` his post grants (the refusal
// of the first when it grants none), inside the caller's transaction.
core::Acting actWithAnyOf(const db::Db &db, const core::ActingUser &user, std::initializer_list<core::Right> rights);

// The user acting on a held contract with `right`, and the contract's
// department within his post's reach (his own, or every one with
// kEveryDepartmentRight).
core::Acting actOnContract(const db::Db &db, const core::ActingUser &user, const core::Right &right,
                           const HeldContract &held);
// The same with the register's right.
core::Acting actOnRegisterContract(const db::Db &db, const core::ActingUser &user, const HeldContract &held);

// Runs `write(held)` in one transaction once the register contract of the
// image (or list handle) is held for the action (Lock::Update for its own
// row, Lock::Share for the rows under it) and the user may act on it.
template <class Held, class Write>
db::WriteResult onRegisterContract(const db::Db &db, const core::ActingUser &user, const Held &asRead,
                                   ContractAction action, db::Lock lock, Write write) {
    return writeOnContract(db, asRead, action, lock, [&](const HeldContract &held) {
        if (const core::Acting acting = actOnRegisterContract(db, user, held); !acting)
            return *acting.refusal;
        return write(held);
    });
}

}  // namespace contracts
