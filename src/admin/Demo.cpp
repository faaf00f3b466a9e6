#include "admin/Demo.h"

#include "core/LoginData.h"
#include "admin/MaintenanceOpener.h"

#include <map>

namespace admin::demo {

QVariant requireDone(const db::WriteResult &r, const QString &what) {
    if (!r.isDone())
        throw db::DbError(-1, what + QStringLiteral("：") + r.reason);
    return r.value;
}

namespace {

// The accounts the fill under way has checked: each password is checked once
// a fill (a check costs a password hash), then logged in at each post asked;
// a call outside a fill checks it each time.
std::map<QString, core::login::Account> &checkedAccounts() {
    static std::map<QString, core::login::Account> accounts;
    return accounts;
}

}  // namespace

core::ActingUser loggedIn(const db::Db &db, const QString &employee, const QString &dept, const QString &post) {
    auto checked = checkedAccounts().find(employee);
    if (checked == checkedAccounts().end())
        if (const std::optional<core::login::Account> account = core::login::checkAccount(db, employee, kDemoPassword))
            checked = checkedAccounts().emplace(employee, *account).first;
    const std::optional<core::ActingUser> user =
        checked != checkedAccounts().end() ? core::logInAt(db, checked->second, dept, post) : std::nullopt;
    if (!user)
        throw db::DbError(-1, QStringLiteral("演示人员%1不能在岗位%2登录").arg(employee, post));
    return *user;
}

core::ActingUser financeHead(const db::Db &db) {
    return loggedIn(db, QStringLiteral("1002"), QStringLiteral("002"), QStringLiteral("002001"));
}

void fill(const db::Db &db, QTextStream &out) {
    // The administrator's load of an empty database, not a workstation's
    // write: its rows are written as a fresh installation holds them.
    const db::MaintenanceScope guard = MaintenanceOpener::open(db::Maintenance::AdminDemo);
    const QVariant already = db.scalar(QStringLiteral("SELECT COUNT(*) FROM 员工档案"));
    if (already.toInt() > 0)
        throw db::DbError(-1, QStringLiteral("数据库里已经有员工，演示数据只装入空数据库"));
    db::Transaction tx(db);
    checkedAccounts().clear();
    fillOrganisation(db, out);
    fillSubjects(db, out);
    fillCategories(db, out);
    fillRoutes(db, out);
    fillPlan(db, out);
    fillBudgetSystems(db, out);
    fillDeptPlans(db, out);
    fillFunds(db, out);
    fillReceipts(db, out);
    fillPayments(db, out);
    fillContracts(db, out);
    fillContractPlans(db, out);
    fillContractRegister(db, out);
    fillContractPayments(db, out);
    fillBudgetExecution(db, out);
    fillContractReceipts(db, out);
    fillBudgetStatus(db, out);
    fillBudgetReport(db, out);
    fillContractCirculation(db, out);
    tx.commit();
    checkedAccounts().clear();
}

}  // namespace admin::demo
