#pragma once
#include "budget/PlanLineFigures.h"
#include "platform/db/Db.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>
#include <vector>

// What the budget income and expense execution table reads: the management
// offices (设置管理处), who may look at which office, the approved plan of an
// office's department, and the property-fee sums of the economic indicators.
namespace budget {

// The kind of viewing right in 专项审核权限表 that lets a department look at
// every office.
inline const QString kExecutionViewRight = QStringLiteral("预算执行情况");

struct ManagementOffice {
    int code = 0;          // GYD_DH
    QString name;          // Gyd_name
    QString dept;          // 对应部门代号
    bool hasDept = false;  // false while 对应部门代号 is NULL

    // "GYD_DH Gyd_name", as the office list shows it.
    QString listText() const;
};

// Every office, by code.
std::vector<ManagementOffice> managementOffices(const db::Db &db);

// Whether the department holds the right to look at every office.
bool mayViewEveryOffice(const db::Db &db, const QString &viewerDept);
// Whether a user of `viewerDept` may look at the office: with the right at
// every office, without it at the offices the department stands for.
bool mayViewOffice(const db::Db &db, const QString &viewerDept, const ManagementOffice &office);
// The position of the first office the department stands for, or -1 (an
// office without department is never one).
int officeOfDepartment(const std::vector<ManagementOffice> &offices, const QString &viewerDept);

struct ApprovedPlan {
    QString number;   // 计划编号
    QString control;  // 预算控制 of its budget system
};

// The approved plan (审核通过 = 1 with 审核完成日期 set, under a budget
// system that exists) of a department and year. Where there are several,
// the main plan (预算类型 "预算主表") is taken first, then the lowest number.
std::optional<ApprovedPlan> approvedPlan(const db::Db &db, const QString &dept, int year);

// Fee types of the indicators: "01" owners', "02" developers', "03" shops'
// management fees.
inline constexpr int kFeeTypes = 3;

// One sum of one fee type: absent when no charge counted, NULL when the
// charges that counted carry no amount.
struct FeeSum {
    bool counted = false;
    std::optional<Money> amount;
};
using FeeSumsByType = std::array<FeeSum, kFeeTypes>;

// The seven sums of an office's charges for a month (see feeSums).
struct FeeSums {
    FeeSumsByType receivable;            // charges for the months of the year up to the month
    FeeSumsByType collected;             // of those, collected by the end of the month
    FeeSumsByType receivableLastMonth;   // the same up to the month before
    FeeSumsByType collectedLastMonth;
    FeeSumsByType arrears;               // charges of earlier years outstanding on the year's first day
    FeeSumsByType arrearsCollected;      // of those, collected from January to the month
    FeeSumsByType arrearsCollectedLastMonth;
};

// The seven sums over the office's charges (WYZJ of households of rooms of
// buildings of the office), in one pass grouped by fee type. `month` is the
// first of the chosen month. In January the three sums of the month before
// count nothing. Nothing counts for a user of `viewerDept` who may not look
// at the office (mayViewOffice), nor for an office that does not exist.
FeeSums feeSums(const db::Db &db, const QString &viewerDept, int officeCode, const QDate &month);

}  // namespace budget
