// frm专项经费到款记录: menu 专项经费到款记录.
#pragma once
#include "funds/FundRecordsForm.h"

// Money arrived for special funds, split over each fund's plan subjects.
class frm专项经费到款记录 : public FundRecordsForm<funds::families::SpecialReceipts> {
public:
    // Only wording is set here; the behaviour comes from the base with SpecialReceipts. Designated
    // initializers must follow the declaration order of the base's settings struct, and the three
    // summary labels go by position: total, arrived, still due.
    frm专项经费到款记录()
        : FundRecordsForm({.caption = QStringLiteral("专项经费到款记录"),
                           .panelTitle = QStringLiteral("专项经费到款记录"),
                           .fundLabel = QStringLiteral("专项选择"),
                           .fundWord = QStringLiteral("专项"),
                           .summaryHeading = QStringLiteral("历次专项经费到款情况小结："),
                           .listFundHeader = QStringLiteral("专项经费名称"),
                           .summaryLabels = {QStringLiteral("经费总额"), QStringLiteral("到款总额"),
                                             QStringLiteral("应到经费")}}) {}
};
