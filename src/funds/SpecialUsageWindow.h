// frm专项经费使用情况: menu 专项经费使用情况 (统计报表).
#pragma once
#include "core/Connection.h"
#include "funds/FundUsageForm.h"

// Plan, use and balance of one started special fund; every user sees every
// fund listed.
class frm专项经费使用情况 : public FundUsageForm {
public:
    frm专项经费使用情况()
        : FundUsageForm({.caption = QStringLiteral("专项经费使用情况"),
                         .prompt = QStringLiteral("请选择专项"),
                         .kind = ledger::FundKind::Special,
                         .panelWidthTw = 10155,
                         .detailWidthTw = 10035,
                         .returnLeftTw = 6000,
                         .funds = [](const db::Db &db) { return funds::startedSpecialFunds(db, QDate::currentDate()); },
                         .mayOpen = {}}) {}
};
