// Which of the area's tables refer to finance subjects, fund categories and
// funds, for master data's delete guards (masterdata/TableReferences.h).
#include "ledger/CountingRule.h"
#include "masterdata/TableReferences.h"

namespace reimbursement {

namespace {

bool declareReferences() {
    using ledger::FundKind;
    using ledger::kindWord;
    using masterdata::Referred;
    const QString form = QStringLiteral("报销单表"), fund = QStringLiteral("经费类别"), kind = QStringLiteral("报销单类别");
    const QString told = QStringLiteral("报销单");
    const masterdata::TableReference references[] = {
        {Referred::Subject, QStringLiteral("报销单明细"), QStringLiteral("科目代号"), QStringLiteral("报销单明细"), {}, {}},
        // 经费类别 holds the fund within the form's kind. A category code is
        // looked for on forms of every kind: other programs wrote forms
        // whose kind word this program does not know.
        {Referred::Category, form, fund, told, {}, {}},
        {Referred::ResearchProject, form, fund, told, kind, kindWord(FundKind::Research)},
        {Referred::SpecialFund, form, fund, told, kind, kindWord(FundKind::Special)},
        {Referred::ManagedFund, form, fund, told, kind, kindWord(FundKind::Managed)},
        {Referred::QuotaPlan, form, fund, told, kind, kindWord(FundKind::Quota)},
        // A route template belongs to its category for good, ended or not.
        {Referred::Category, QStringLiteral("经费报销路径设置"), QStringLiteral("经费类别编号"), QStringLiteral("报销审批路径"), {}, {}},
    };
    for (const auto &r : references)
        masterdata::registerReference(r);
    return true;
}

}  // namespace

}  // namespace reimbursement

// The delete guards of master data learn the area's tables here, as the
// program starts. Nothing calls into this file, so the build names this
// variable as one the linker must keep (KEEP in CMakeLists.txt): every
// program that links the area has its references.
extern "C" const bool tessaly_reimbursement_references = reimbursement::declareReferences();
