#pragma once
#include "plan/DeptPlanData.h"
#include "platform/util/ColourValue.h"

#include <vector>

class FlexGrid;

// The lines of department plans in a grid, as both plan windows show them:
// a running number, the subject's code and name (code bold in red, name
// bold), the year's amount and the twelve months in "#.00", the remark and
// the budget control; marked lines in their colours; the month columns
// hidden when every line shown is under yearly control and widened to their
// texts otherwise.
namespace plan {

struct PlanGridLayout {
    int planNumber = -1;  // the plan number's column, or -1
    int subject = 1;      // the code; the name follows it
    int total = 3;        // the year's amount; the twelve months follow it
    int remark = 16;
    int control = 17;
    int formula = -1;     // the hidden formula column, or -1
    int lastShown = 16;   // the columns 0..lastShown widen to their texts
    int markFrom = 3;     // a marked line is painted from here to the remark
};

// How a marked line is painted.
struct LineMark {
    bool (*marks)(const DeptPlanLine &);
    OleColorValue fore;
    OleColorValue back;
    OleColorValue backUnderMonthlyControl;  // in place of `back` when the line's months show
};

// Replaces the grid's rows (below its heading) with the lines.
void showPlanLines(FlexGrid *grid, const std::vector<DeptPlanLine> &lines, const PlanGridLayout &layout,
                   const LineMark &mark);

}  // namespace plan
