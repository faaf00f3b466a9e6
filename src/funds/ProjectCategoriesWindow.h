// frm课题类别设置: menu 课题类别设置.
#pragma once
#include "funds/ProjectCodeListWindow.h"

// The categories offered to research projects (KT课题类别信息).
class frm课题类别设置 : public ProjectCodeList<funds::research::CodeList::Category> {
public:
    frm课题类别设置();
};
