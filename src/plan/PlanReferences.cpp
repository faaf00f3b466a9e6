#include "plan/PlanReferences.h"

#include "masterdata/TableReferences.h"

namespace plan {

void registerPlanReferences() {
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
}

}  // namespace plan
