// frm课题经费使用情况: menu 课题经费使用情况 (统计报表).
#pragma once
#include "core/LogonContext.h"
#include "funds/FundUsageForm.h"

// Plan, use and balance of one research project the user may see: every
// locked project that has not ended when his department holds the "课题管理"
// right for his post, else the projects of which he is the first reviewer.
class frm课题经费使用情况 : public FundUsageForm {
public:
    frm课题经费使用情况()
        : FundUsageForm({.caption = QStringLiteral("课题经费使用情况"),
                         .prompt = QStringLiteral("请选择课题"),
                         .kind = ledger::FundKind::Research,
                         .showsLeader = true,
                         .funds = [](const db::Db &db) { return funds::visibleProjects(db, viewer()); },
                         .mayOpen = [](const db::Db &db, const QString &code) {
                             return funds::mayViewProject(db, viewer(), code);
                         }}) {}

private:
    static funds::Viewer viewer() {
        const core::LogonContext &l = core::logon();
        return {l.LogonUserId, l.LogonDeptCode, l.LogonPostCode};
    }
};
