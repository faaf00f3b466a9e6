/*
 * Ties the window classes of the funds area to text names, one registerWindow call for each class,
 * so that a window is found by its name.
 */
#include "funds/FundsWindows.h"

#include "funds/ManagedFundWindow.h"
#include "funds/ManagedReceiptsWindow.h"
#include "funds/ManagedUsageWindow.h"
#include "funds/ProjectCategoriesWindow.h"
#include "funds/ProjectLevelsWindow.h"
#include "funds/QuotaPlanWindow.h"
#include "funds/QuotaUsageReportWindow.h"
#include "funds/ResearchAllocationsWindow.h"
#include "funds/ResearchProjectWindow.h"
#include "funds/ResearchReceiptsWindow.h"
#include "funds/ResearchUsageWindow.h"
#include "funds/SpecialFundWindow.h"
#include "funds/SpecialReceiptsWindow.h"
#include "funds/SpecialUsageWindow.h"
#include "platform/ui/forms/Form.h"

namespace funds {
// The compiler checks the class in the angle brackets but not the text beside it: a misspelt text
// still builds and registers the window under the wrong name. When a window is renamed, change
// both together. The function must run before a window is asked for by one of these names.
void registerFundsWindows() {
    // Each window adds its line here, in menu order.
    registerWindow<frm专项计划信息>(QStringLiteral("frm专项计划信息"));
    registerWindow<frm专项经费到款记录>(QStringLiteral("frm专项经费到款记录"));
    registerWindow<frm课题设置>(QStringLiteral("frm课题设置"));
    registerWindow<frm课题经费到款记录>(QStringLiteral("frm课题经费到款记录"));
    registerWindow<frm课题经费划拨记录>(QStringLiteral("frm课题经费划拨记录"));
    registerWindow<frm代管经费信息>(QStringLiteral("frm代管经费信息"));
    registerWindow<frm代管经费到款记录>(QStringLiteral("frm代管经费到款记录"));
    registerWindow<frm额度计划信息>(QStringLiteral("frm额度计划信息"));
    registerWindow<frm课题级别设置>(QStringLiteral("frm课题级别设置"));
    registerWindow<frm课题类别设置>(QStringLiteral("frm课题类别设置"));
    registerWindow<frm专项经费使用情况>(QStringLiteral("frm专项经费使用情况"));
    registerWindow<frm课题经费使用情况>(QStringLiteral("frm课题经费使用情况"));
    registerWindow<frm代管经费使用情况>(QStringLiteral("frm代管经费使用情况"));
    registerWindow<frm定额经费使用情况>(QStringLiteral("frm定额经费使用情况"));
}
}  // namespace funds
