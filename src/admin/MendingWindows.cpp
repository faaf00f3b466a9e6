/*
 * Ties database tables to the window where their rows are edited, and finds an entry by table
 * name. The list is built on the first call and kept until the program ends, so the pointers the
 * lookup hands out stay valid.
 */
#include "admin/MendingWindows.h"

namespace admin {

namespace {

// An empty column means that part of the naming is absent: 合同收付款计划表 names a row only by its 合同编号,
// while 预算体系明细表 gives both 序 and 体系编号.
MendingWindow entry(const char *table, const char *column, const char *recordColumn, const char *window,
                    const char *within = "") {
    return {QString::fromUtf8(table), {QString::fromUtf8(column), QString::fromUtf8(recordColumn)},
            QString::fromUtf8(window), QString::fromUtf8(within)};
}

}  // namespace

const std::vector<MendingWindow> &mendingWindows() {
    static const std::vector<MendingWindow> all{
        entry("ZX专项信息", "专项编号", "", "frm专项计划信息"),
        entry("ZX专项到款记录", "到款记录编号", "", "frm专项经费到款记录"),
        entry("KT课题信息", "课题编号", "", "frm课题设置"),
        entry("KT课题到款记录", "到款记录编号", "", "frm课题经费到款记录"),
        entry("DG代管经费信息", "代管编号", "", "frm代管经费信息"),
        entry("DG代管经费到款记录", "到款记录编号", "", "frm代管经费到款记录"),
        entry("报销单表", "报销单编号", "", "frm报销单处理"),
        entry("合同信息", "合同编号", "", "frm合同管理", "修改"),
        entry("合同收付款计划表", "", "合同编号", "frm合同管理", "修改 → 收付款计划"),
        entry("合同履行计划表", "", "合同编号", "frm合同管理", "修改 → 设置履行计划"),
        entry("合同类型", "合同类型编号", "", "frm合同类型设置"),
        entry("经费类别设置", "经费类别编号", "", "frm经费类别设置"),
        entry("财务科目", "科目代号", "", "frm会计科目设置"),
        entry("票据科目转换", "发票科目代号", "", "frm会计科目转换"),
        entry("预算体系索引", "体系编号", "", "Frm预算计划体系设置"),
        entry("预算体系明细表", "序", "体系编号", "Frm预算计划体系设置"),
    };
    return all;
}

const MendingWindow *mendingWindowOf(const QString &table) {
    // The first match wins, so a second entry for the same table would never be reached here.
    for (const MendingWindow &m : mendingWindows())
        if (m.table.compare(table, Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

}  // namespace admin
