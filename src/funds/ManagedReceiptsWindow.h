// frm代管经费到款记录: menu 代管经费到款记录.
#pragma once
#include "funds/FundRecordsForm.h"

// Money arrived for managed funds, split over each fund's plan subjects. Its
// messages name the fund "课题", as the research-fund window's do; the
// calendar and the fund tree open right under their boxes.
class frm代管经费到款记录 : public FundRecordsForm<funds::families::ManagedReceipts> {
public:
    frm代管经费到款记录()
        : FundRecordsForm({.caption = QStringLiteral("代管经费到款记录"),
                           .panelTitle = QStringLiteral("代管经费到款记录详细"),
                           .fundLabel = QStringLiteral("代管经费选择"),
                           .fundWord = QStringLiteral("课题"),
                           .summaryHeading = QStringLiteral("历次经费到款情况小结："),
                           .listFundHeader = QStringLiteral("代管经费名称"),
                           .summaryLabels = {QStringLiteral("经费总额"), QStringLiteral("到款总额"),
                                             QStringLiteral("应到经费")},
                           .calendarAtDateBox = true,
                           .treeUnderFundBox = true}) {}
};
