// frm代管经费使用情况: menu 代管经费使用情况 (统计报表).
#pragma once
#include "funds/FundUsageForm.h"

// Plan, use and balance of one started managed fund; every user sees every
// fund listed.
class frm代管经费使用情况 : public FundUsageForm {
public:
    frm代管经费使用情况()
        : FundUsageForm({.caption = QStringLiteral("代管经费使用情况"),
                         .prompt = QStringLiteral("请选择代管项目"),
                         .promptLeftTw = 300,
                         .kind = ledger::FundKind::Managed,
                         .panelWidthTw = 10425,
                         .panelHeightTw = 4995,
                         .detailWidthTw = 10395,
                         .detailHeightTw = 4275,
                         .returnLeftTw = 5760,
                         .returnTopTw = 4440,
                         .funds = [](const db::Db &db) { return funds::startedManagedFunds(db, QDate::currentDate()); },
                         .mayOpen = {}}) {}
};
