/*
 * Translates between the texts of the query windows and the values the queries work with, and
 * prepares the cost-sharing cells for display. Filter texts must match exactly; anything else
 * falls through to All, which sets no condition. The current date is passed in, so results depend
 * on the arguments alone.
 */
#include "reimbursement/QueryFilters.h"

#include "reimbursement/QueryData.h"

namespace reimbursement {

StateFilter stateFilterFromText(const QString &text) {
    if (text == QStringLiteral("审批中"))
        return StateFilter::UnderReview;
    if (text == QStringLiteral("未提交"))
        return StateFilter::Unsubmitted;
    if (text == QStringLiteral("审批通过"))
        return StateFilter::Approved;
    if (text == QStringLiteral("审批未通过"))
        return StateFilter::Rejected;
    return StateFilter::All;
}

PeriodFilter periodFilterFromText(const QString &text) {
    if (text == QStringLiteral("当月"))
        return PeriodFilter::Month;
    if (text == QStringLiteral("当季"))
        return PeriodFilter::Quarter;
    if (text == QStringLiteral("当年"))
        return PeriodFilter::Year;
    if (text == QStringLiteral("指定日期范围"))
        return PeriodFilter::Range;
    return PeriodFilter::All;
}

std::optional<DaySpan> periodSpan(PeriodFilter period, const QDate &serverToday, const QDate &from, const QDate &to) {
    const int y = serverToday.year();
    switch (period) {
    case PeriodFilter::Month: {
        const QDate first(y, serverToday.month(), 1);
        // Going one month on and one day back finds the month's length, leap years included: 1
        // February 2024 gives 29 February.
        return DaySpan{first, first.addMonths(1).addDays(-1)};
    }
    case PeriodFilter::Quarter: {
        // Integer division rounds down to the quarter's first month: August gives (8 - 1) / 3 * 3
        // + 1 = 7, so the span is 1 July to 30 September.
        const int firstMonth = (serverToday.month() - 1) / 3 * 3 + 1;
        const QDate first(y, firstMonth, 1);
        return DaySpan{first, first.addMonths(3).addDays(-1)};
    }
    case PeriodFilter::Year:
        return DaySpan{QDate(y, 1, 1), QDate(y, 12, 31)};
    case PeriodFilter::Range:
        return DaySpan{from, to};
    case PeriodFilter::All:
        break;
    }
    return std::nullopt;
}

QString formViewBanner(FormState state) {
    switch (state) {
    case FormState::Voided: return QStringLiteral("状态 已作废");
    case FormState::Unsubmitted: return QStringLiteral("状态 未审核");
    case FormState::UnderReview: return QStringLiteral("状态 审核中");
    case FormState::Approved: return QStringLiteral("状态 审核通过");
    case FormState::Rejected: return QStringLiteral("状态 审核未通过");
    }
    return QStringLiteral("状态");
}

QString costSharingShareHeading(const CostSharing &sharing) {
    return sharing.byQuantity ? QStringLiteral("数量") : QStringLiteral("分摊比例");
}

std::vector<QStringList> costSharingCells(const CostSharing &sharing) {
    std::vector<QStringList> out;
    for (const CostShare &s : sharing.shares) {
        // Each share follows its own sheet's flag: a stored 50 becomes "50%" by percentage and
        // stays "50" by quantity.
        const QString share = s.share.isEmpty() || s.byQuantity ? s.share : s.share + QLatin1Char('%');
        // The size is read before the row is added, so numbering starts at 1.
        out.push_back({QString::number(out.size() + 1), s.departmentCode + QLatin1Char(' ') + s.departmentName, share,
                       s.amount.toPlain()});
    }
    return out;
}

}  // namespace reimbursement
