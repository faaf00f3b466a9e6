#include "masterdata/MasterdataWindows.h"

#include "masterdata/frm会计科目设置.h"
#include "masterdata/frm会计科目转换.h"
#include "masterdata/frm经费类别设置.h"
#include "platform/ui/forms/Form.h"

namespace masterdata {
void registerMasterdataWindows() {
    registerWindow<frm会计科目设置>(QStringLiteral("frm会计科目设置"));
    registerWindow<frm会计科目转换>(QStringLiteral("frm会计科目转换"));
    registerWindow<frm经费类别设置>(QStringLiteral("frm经费类别设置"));
}
}  // namespace masterdata
