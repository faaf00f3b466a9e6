// frm课题经费到款记录: menu 课题经费到款记录.
#pragma once
#include "funds/FundRecordsForm.h"

// Money arrived for research projects, split over each project's plan subjects.
class frm课题经费到款记录 : public FundRecordsForm<funds::families::ResearchReceipts> {
public:
    // Adds no behaviour of its own: it only hands the receipts form its wording, and all reading,
    // splitting and saving comes from the base class, whose template argument picks the research
    // tables. A change of behaviour here therefore belongs in FundRecordsForm.
    frm课题经费到款记录()
        : FundRecordsForm({.caption = QStringLiteral("课题经费到款记录"),
                           .panelTitle = QStringLiteral("课题经费到款记录"),
                           .fundLabel = QStringLiteral("课题选择"),
                           .fundWord = QStringLiteral("课题"),
                           .summaryHeading = QStringLiteral("历次经费到款情况小结："),
                           .listFundHeader = QStringLiteral("课题名称"),
                           .summaryLabels = {QStringLiteral("经费总额"), QStringLiteral("到款总额"),
                                             QStringLiteral("应到经费")}}) {}
};
