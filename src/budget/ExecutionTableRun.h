#pragma once
#include "budget/ExecutionTableCalc.h"
#include "budget/ExecutionTableData.h"

#include <QDate>
#include <QString>
#include <vector>

// One refresh of the execution table: the office's approved plan of the
// year, its lines up to the month with formula rows resolved, and the
// economic indicators, for a user who may look at the office.
namespace budget {

struct ExecutionTable {
    enum class Outcome { Shown, NotAllowed, NoPlan };
    Outcome outcome = Outcome::NoPlan;
    QString plan;  // 计划编号 of the plan shown
    std::vector<ExecutionRow> rows;
    IndicatorCells indicators;
};

// `month`: any day of the chosen month. The viewer's right is checked here
// as well as in the window, so that no caller shows an office the user may
// not look at.
ExecutionTable executionTable(const db::Db &db, const QString &viewerDept, const ManagementOffice &office,
                              const QDate &month);

}  // namespace budget
