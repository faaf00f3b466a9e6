#pragma once
#include "contracts/ContractPlanData.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// The receipt and payment statistics of register contracts: every planned
// instalment of a department's contracts in a date range, with what the
// contract has received or paid so far.
namespace contracts {

struct StatisticsRow {
    QString number, name, typeName, state;
    QDate effective, end;
    std::optional<Money> amount;
    std::optional<Money> settled;  // received or paid on any instalment; nothing without records
    QDate planDate;
    std::optional<Money> planAmount, balance;

    // The eleven cells of the grid after the row number: amounts "0.00",
    // dates "YYYY-MM-DD", nothing empty.
    QStringList cells() const;
};

// Whether the user, standing at the post of the department now, may list
// the contracts of every department: a 专项审核权限表 row of 类型 '合同管理'
// for the department and the post (the register list's company right).
bool mayListAnyContractDepartment(const db::Db &db, const QString &userId, const QString &departmentCode,
                                  const QString &postCode);

// The instalments of `side` dated from `from` to `to` (whole days) of the
// department's register contracts whose type is of that side, ordered by
// contract number and date.
std::vector<StatisticsRow> contractPlanStatistics(const db::Db &db, PlanSide side, const QString &departmentCode,
                                                  const QDate &from, const QDate &to);

}  // namespace contracts
