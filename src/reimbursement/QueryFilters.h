#pragma once
#include "reimbursement/FormState.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>
#include <optional>

// The choices of the reimbursement queries as values: the state and period
// filters of the status query, the days a period covers, and the banner of
// the form view. Pure functions, no database.
namespace reimbursement {

// The state filter's items: "审批中", "未提交", "审批通过", "审批未通过",
// "全部". Any other text filters nothing, as "全部" does.
enum class StateFilter { UnderReview, Unsubmitted, Approved, Rejected, All };
StateFilter stateFilterFromText(const QString &text);

// The period filter's items: "当月", "当季", "当年", "指定日期范围",
// "全部". Any other text filters nothing.
enum class PeriodFilter { Month, Quarter, Year, Range, All };
PeriodFilter periodFilterFromText(const QString &text);

// Whole days from `first` to `last`, both included.
struct DaySpan {
    QDate first;
    QDate last;
};

// The days a period covers. Month, quarter and year are those of the
// server's date `serverToday`; a range is `from`..`to` as chosen (a first
// day after the last gives a span without days). All gives no span: no
// condition on the form date.
std::optional<DaySpan> periodSpan(PeriodFilter period, const QDate &serverToday, const QDate &from, const QDate &to);

// "状态 " followed by the word of the form's state: 已作废, 未审核, 审核中,
// 审核通过, 审核未通过.
QString formViewBanner(FormState state);

// The cost-sharing panel of the attachments window: the heading of its third
// column ("数量" for a sheet that shares by quantity, else "分摊比例") and one
// row per share: number, "code name", the share ("%" after a percentage,
// empty when none is stored) and the amount as "0.00".
struct CostSharing;
QString costSharingShareHeading(const CostSharing &sharing);
std::vector<QStringList> costSharingCells(const CostSharing &sharing);

}  // namespace reimbursement
