#include "contracts/ContractNumberWindows.h"

#include "contracts/CirculationPathEditWindow.h"
#include "contracts/CirculationSubmissionWindow.h"
#include "contracts/ContractAttachmentsWindow.h"
#include "contracts/ContractCirculation.h"
#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "platform/ui/dialogs/Dialogs.h"

namespace cc = contracts::circulation;

namespace contracts {

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

// The contract the user names, or nullopt after saying why there is none
// (a cancelled or empty input says nothing).
std::optional<std::pair<QString, cc::ContractHead>> askContract(const QString &caption) {
    const QString number = dlg::InputBox(u("请输入合同编号："), caption).trimmed();
    if (number.isEmpty())
        return std::nullopt;
    std::optional<cc::ContractHead> head = cc::contractHead(db::Db::shared(), number);
    if (!head) {
        core::showProgramNamed(cc::kNoSuchContract + u("：") + number);
        return std::nullopt;
    }
    return std::make_pair(number, *head);
}

Form *openSubmission() {
    const auto contract = askContract(u("合同提交流转"));
    if (!contract)
        return nullptr;
    // Only a contract whose state offers submission (as the editor offers
    // 提交) is put into the window.
    if (const auto why = cc::submissionRefusal(db::Db::shared(), contract->first)) {
        core::showProgramNamed(*why);
        return nullptr;
    }
    const bool open = isFormLoaded<frm合同提交流转>();
    auto *w = form<frm合同提交流转>();
    // A path put together for another contract is not replaced unasked; kept,
    // its window comes to the front as it is.
    if (open && w->contractNumber() != contract->first && w->hasEditedPath() &&
        !kit::mayDiscardInput(u("合同%1的流转路径").arg(w->contractNumber())))
        return w;
    w->setContract(contract->first, contract->second.typeCode);
    return w;
}

Form *openAttachments() {
    const auto contract = askContract(u("合同附件处理"));
    if (!contract)
        return nullptr;
    return contracts::contractAttachments(contract->first, contract->second.name, false);
}

Form *openPathEditor() {
    const auto contract = askContract(u("合同流转路径修改"));
    if (!contract)
        return nullptr;
    switch (contract->second.state) {
    case cc::State::InCirculation:
        break;
    case cc::State::NotSubmitted:
        core::showProgramNamed(u("该合同尚未提交流转，没有可修改的流转路径！"));
        return nullptr;
    default:
        core::showProgramNamed(u("该合同流转已经结束，不能修改流转路径！"));
        return nullptr;
    }
    auto *w = form<frm合同流转路径修改>();
    w->setContract(contract->first);
    return w;
}

}  // namespace

QString askingForNumber(const QString &windowName) { return windowName + u("(合同编号)"); }

void registerContractNumberItems() {
    registerWindow<frm合同提交流转>(u("frm合同提交流转"));
    windows::registerWindow(askingForNumber(u("frm合同提交流转")), openSubmission);
    windows::registerWindow(askingForNumber(u("frm合同附件处理")), openAttachments);
    windows::registerWindow(askingForNumber(u("frm合同流转路径修改")), openPathEditor);
}

}  // namespace contracts
