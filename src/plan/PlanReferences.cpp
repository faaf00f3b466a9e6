// Which of the area's tables refer to finance subjects, fund categories and
// funds, for master data's delete guards (masterdata/TableReferences.h).
#include "masterdata/TableReferences.h"

namespace plan {

namespace {

bool declareReferences() {
    using masterdata::Referred;
    const masterdata::TableReference references[] = {
        {Referred::Subject, QStringLiteral("预算详细"), QStringLiteral("经费编号"), QStringLiteral("年度预算计划"), {}, {}},
        {Referred::Subject, QStringLiteral("预算详细"), QStringLiteral("科目代码"), QStringLiteral("部门预算计划"), {}, {}},
        {Referred::Subject, QStringLiteral("预算体系明细表"), QStringLiteral("明细科目代号"), QStringLiteral("预算体系"), {}, {}},
        {Referred::Subject, QStringLiteral("预算体系索引"), QStringLiteral("利润计算对应科目"), QStringLiteral("预算体系"), {}, {}},
        {Referred::Subject, QStringLiteral("预算调整详细"), QStringLiteral("科目代码"), QStringLiteral("预算调整"), {}, {}},
        {Referred::Subject, QStringLiteral("收入凭证明细"), QStringLiteral("科目代号"), QStringLiteral("收入凭证"), {}, {}},
        {Referred::Subject, QStringLiteral("人事费用"), QStringLiteral("预算科目"), QStringLiteral("人事费用"), {}, {}},
        {Referred::Subject, QStringLiteral("KC领用单"), QStringLiteral("科目代号"), QStringLiteral("领用单"), {}, {}},
        {Referred::Category, QStringLiteral("预算详细"), QStringLiteral("经费类别"), QStringLiteral("预算计划"), {}, {}},
    };
    for (const auto &r : references)
        masterdata::registerReference(r);
    return true;
}

}  // namespace

}  // namespace plan

// The delete guards of master data learn the area's tables here, as the
// program starts. Nothing calls into this file, so the build names this
// variable as one the linker must keep (KEEP in CMakeLists.txt): every
// program that links the area has its references.
extern "C" const bool tessaly_plan_references = plan::declareReferences();
