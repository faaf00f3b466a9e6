// frm课题级别设置: menu 课题级别设置.
#pragma once
#include "funds/ProjectCodeListWindow.h"

// The levels offered to research projects (KT课题级别信息).
class frm课题级别设置 : public ProjectCodeList<funds::research::CodeList::Level> {
public:
    frm课题级别设置();
};
