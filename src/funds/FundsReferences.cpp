// Which of the area's tables refer to finance subjects, fund categories and
// funds, for master data's delete guards (masterdata/TableReferences.h).
#include "masterdata/TableReferences.h"

namespace funds {

namespace {

bool declareReferences() {
    using masterdata::Referred;
    const masterdata::TableReference references[] = {
        // Plans, receipts and allocations booked on a subject.
        {Referred::Subject, QStringLiteral("KT课题经费计划"), QStringLiteral("经费代号"), QStringLiteral("课题经费计划"), {}, {}},
        {Referred::Subject, QStringLiteral("ZX专项经费计划"), QStringLiteral("经费代号"), QStringLiteral("专项经费计划"), {}, {}},
        {Referred::Subject, QStringLiteral("DG代管经费计划"), QStringLiteral("经费代号"), QStringLiteral("代管经费计划"), {}, {}},
        {Referred::Subject, QStringLiteral("额度计划"), QStringLiteral("经费科目"), QStringLiteral("额度计划"), {}, {}},
        {Referred::Subject, QStringLiteral("KT课题划拨记录"), QStringLiteral("经费编号"), QStringLiteral("课题划拨记录"), {}, {}},
        {Referred::Subject, QStringLiteral("KT课题划拨记录明细"), QStringLiteral("经费代号"), QStringLiteral("课题划拨记录"), {}, {}},
        {Referred::Subject, QStringLiteral("KT课题到款记录明细"), QStringLiteral("经费代号"), QStringLiteral("到款记录"), {}, {}},
        {Referred::Subject, QStringLiteral("ZX专项到款记录明细"), QStringLiteral("经费代号"), QStringLiteral("到款记录"), {}, {}},
        {Referred::Subject, QStringLiteral("DG代管经费到款记录明细"), QStringLiteral("经费代号"), QStringLiteral("到款记录"), {}, {}},
        // Quota plans and allocations draw on a category of the annual plan.
        {Referred::Category, QStringLiteral("额度计划"), QStringLiteral("经费类别"), QStringLiteral("额度计划"), {}, {}},
        {Referred::Category, QStringLiteral("KT课题划拨记录"), QStringLiteral("经费类别"), QStringLiteral("课题划拨"), {}, {}},
        // The rows under each fund.
        {Referred::ResearchProject, QStringLiteral("KT课题经费计划"), QStringLiteral("课题编号"), QStringLiteral("课题经费计划"), {}, {}},
        {Referred::ResearchProject, QStringLiteral("KT课题小组成员"), QStringLiteral("课题编号"), QStringLiteral("课题小组成员"), {}, {}},
        {Referred::ResearchProject, QStringLiteral("KT课题报销审批路径"), QStringLiteral("课题编号"), QStringLiteral("课题报销审批路径"), {}, {}},
        {Referred::ResearchProject, QStringLiteral("KT课题到款记录"), QStringLiteral("课题编号"), QStringLiteral("到款记录"), {}, {}},
        {Referred::ResearchProject, QStringLiteral("KT课题划拨记录"), QStringLiteral("课题编号"), QStringLiteral("课题划拨记录"), {}, {}},
        {Referred::SpecialFund, QStringLiteral("ZX专项经费计划"), QStringLiteral("专项编号"), QStringLiteral("专项经费计划"), {}, {}},
        {Referred::SpecialFund, QStringLiteral("ZX专项经费经办人员"), QStringLiteral("专项编号"), QStringLiteral("专项经费经办人员"), {}, {}},
        {Referred::SpecialFund, QStringLiteral("ZX专项经费报销审批路径"), QStringLiteral("专项编号"), QStringLiteral("专项经费报销审批路径"), {}, {}},
        {Referred::SpecialFund, QStringLiteral("ZX专项到款记录"), QStringLiteral("专项编号"), QStringLiteral("到款记录"), {}, {}},
        {Referred::ManagedFund, QStringLiteral("DG代管经费计划"), QStringLiteral("代管编号"), QStringLiteral("代管经费计划"), {}, {}},
        {Referred::ManagedFund, QStringLiteral("DG小组成员"), QStringLiteral("代管经费编号"), QStringLiteral("代管小组成员"), {}, {}},
        {Referred::ManagedFund, QStringLiteral("DG代管经费报销审批路径"), QStringLiteral("代管编号"), QStringLiteral("代管经费报销审批路径"), {}, {}},
        {Referred::ManagedFund, QStringLiteral("DG代管经费到款记录"), QStringLiteral("代管编号"), QStringLiteral("到款记录"), {}, {}},
        {Referred::QuotaPlan, QStringLiteral("额度计划详细"), QStringLiteral("编号"), QStringLiteral("额度计划详细"), {}, {}},
        {Referred::QuotaPlan, QStringLiteral("额度报销审批路径设置"), QStringLiteral("编号"), QStringLiteral("额度报销审批路径"), {}, {}},
    };
    for (const auto &r : references)
        masterdata::registerReference(r);
    return true;
}

}  // namespace

}  // namespace funds

// The delete guards of master data learn the area's tables here, as the
// program starts. Nothing calls into this file, so the build names this
// variable as one the linker must keep (KEEP in CMakeLists.txt): every
// program that links the area has its references.
extern "C" const bool tessaly_funds_references = funds::declareReferences();
