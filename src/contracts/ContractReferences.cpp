// Which of the area's tables refer to finance subjects, fund categories and
// funds, for master data's delete guards (masterdata/TableReferences.h).
#include "masterdata/TableReferences.h"

namespace contracts {

namespace {

bool declareReferences() {
    masterdata::registerReference({masterdata::Referred::Subject, QStringLiteral("合同付款记录"),
                                   QStringLiteral("科目代号"), QStringLiteral("合同付款记录"), {}, {}});
    masterdata::registerReference({masterdata::Referred::Subject, QStringLiteral("合同收付款记录"),
                                   QStringLiteral("科目代号"), QStringLiteral("合同收付款记录"), {}, {}});
    masterdata::registerReference({masterdata::Referred::Subject, QStringLiteral("合同收款记录"),
                                   QStringLiteral("科目代号"), QStringLiteral("合同收款记录"), {}, {}});
    masterdata::registerReference({masterdata::Referred::Subject, QStringLiteral("合同类型"),
                                   QStringLiteral("对应科目"), QStringLiteral("合同类型"), {}, {}});
    masterdata::registerReference({masterdata::Referred::Subject, QStringLiteral("合同收付款计划表"),
                                   QStringLiteral("科目编号"), QStringLiteral("合同收付款计划"), {}, {}});
    // The fund a contract is bound to, by its kind.
    const std::pair<masterdata::Referred, const char *> bound[] = {
        {masterdata::Referred::Category, "办学经费"},
        {masterdata::Referred::SpecialFund, "专项经费"},
        {masterdata::Referred::ResearchProject, "课题经费"},
        {masterdata::Referred::ManagedFund, "代管经费"},
    };
    for (const auto &[target, kind] : bound)
        masterdata::registerReference({target, QStringLiteral("合同信息"), QStringLiteral("对应经费编号"),
                                       QStringLiteral("合同信息"), QStringLiteral("对应经费类别"), QString::fromUtf8(kind)});
    return true;
}

}  // namespace

}  // namespace contracts

// The delete guards of master data learn the area's tables here, as the
// program starts. Nothing calls into this file, so the build names this
// variable as one the linker must keep (KEEP in CMakeLists.txt): every
// program that links the area has its references.
extern "C" const bool tessaly_contracts_references = contracts::declareReferences();
