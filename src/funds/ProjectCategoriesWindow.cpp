/*
 * Sets up the shared code-list window for categories, giving its texts in the order Texts declares
 * them.
 */
#include "funds/ProjectCategoriesWindow.h"

frm课题类别设置::frm课题类别设置()
    : ProjectCodeList({funds::research::CodeList::Category, "课题类别设置", "课题类别设置",
                             "序  |<类别                                                                                                                          |",
                             "请输入课题类别", "类别"}) {}
