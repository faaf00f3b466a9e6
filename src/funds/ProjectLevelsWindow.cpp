#include "funds/ProjectLevelsWindow.h"

// The caption "课级别设置" is the window's own, as users know it.
frm课题级别设置::frm课题级别设置()
    : ProjectCodeList({funds::research::CodeList::Level, "课级别设置", "课题级别设置",
                             "序  |<级别                                                                                                                          |",
                             "请输入课题级别", "级别"}) {}
