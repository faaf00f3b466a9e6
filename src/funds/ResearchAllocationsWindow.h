// frm课题经费划拨记录: menu 课题经费划拨记录.
#pragma once
#include "funds/FundRecordsForm.h"

// School funds of one category and item of the year's started annual plan
// given to research projects, split over each project's plan subjects.
class frm课题经费划拨记录 : public FundRecordsForm<funds::families::ResearchAllocations> {
public:
    frm课题经费划拨记录()
        : FundRecordsForm({.caption = QStringLiteral("课题经费划拨记录"),
                           .panelTitle = QStringLiteral("课题经费划拨记录信息"),
                           .fundLabel = QStringLiteral("课题选择"),
                           .fundWord = QStringLiteral("课题"),
                           .summaryHeading = QStringLiteral("历次划拨情况小结："),
                           .listFundHeader = QStringLiteral("课题名称"),
                           .summaryLabels = {QStringLiteral("经费总额"), QStringLiteral("划拨累计"),
                                             QStringLiteral("应划余额")}}) {}
};
