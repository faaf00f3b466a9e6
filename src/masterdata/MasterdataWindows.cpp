/*
 * Passes three window classes to registerWindow, each with a string spelled exactly like its
 * class, so class and string change together.
 */
#include "masterdata/MasterdataWindows.h"

#include "masterdata/SubjectsWindow.h"
#include "masterdata/SubjectMappingWindow.h"
#include "masterdata/FundCategoriesWindow.h"
#include "platform/ui/forms/Form.h"

namespace masterdata {
void registerMasterdataWindows() {
    registerWindow<frm会计科目设置>(QStringLiteral("frm会计科目设置"));
    registerWindow<frm会计科目转换>(QStringLiteral("frm会计科目转换"));
    registerWindow<frm经费类别设置>(QStringLiteral("frm经费类别设置"));
}
}  // namespace masterdata
