/*
 * Builds and removes the database a load run works on. createDatabase makes an empty SQLite file
 * or PostgreSQL database, prepareWorld fills it with the schema, the demonstration data and one
 * user per workstation, and routeToWorkstations then points the approval routes at those users'
 * posts; dropDatabase ends it. The steps need this order, because the users are attached to the
 * demonstration's funds and the routes name the users' posts. What ties them together is
 * workstation(), which derives a user's names and codes from the index alone, so nothing has to be
 * stored or passed along.
 */
#include "load/LoadWorld.h"

#include "admin/Demo.h"
#include "core/LoginData.h"
#include "masterdata/FundCategoryData.h"
#include "masterdata/SubjectData.h"
#include "platform/db/Schema.h"
#include "platform/security/Password.h"
#include "reimbursement/RouteTemplateData.h"

#include <QDate>
#include <QFile>
#include <QTextStream>
#include <QUuid>

namespace load {

namespace {

const QString kAdminConnection = QStringLiteral("load-admin");

void adminExec(const db::ConnectionSettings &server, const QString &sql) {
    // PostgreSQL cannot drop the database a session is connected to, so the statement is sent from
    // the "postgres" database. The opened handle is a temporary and is gone at the end of this
    // line, before the connection is closed by its name.
    db::Db::open({server.server, server.user, server.password, QStringLiteral("postgres")}, kAdminConnection).exec(sql);
    db::Db::close(kAdminConnection);
}

// A database name cannot be bound as a parameter and has to be joined into the statement. The
// check is made on each use, as dropDatabase gets its settings from the caller.
QString databaseNameOf(const db::ConnectionSettings &s) {
    // Made here of "tessaly_load_" and hex digits: safe to name in DDL.
    for (QChar c : s.database)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            throw db::DbError(-1, QStringLiteral("bad database name"));
    return s.database;
}

// The demonstration's head of finance, logged in at her post: the master
// data windows are hers.
core::ActingUser financeHead(const db::Db &db) {
    // Logging in takes two steps: the account is checked first, then entered at the post 002001 of
    // department 002. A failure of either throws, because the later settings are made in this
    // user's name.
    const auto account = core::login::checkAccount(db, kRouteAdmin, admin::demo::kDemoPassword);
    const auto user = account ? core::logInAt(db, *account, QStringLiteral("002"), QStringLiteral("002001")) : std::nullopt;
    if (!user)
        throw db::DbError(-1, QStringLiteral("负载准备：%1 未能登录").arg(kRouteAdmin));
    return *user;
}

// Gives each workstation an employee, a post, the rights of that post, a subject for its plan row
// and a share in the demonstration's funds. It needs the demonstration's data to be there already,
// both for the login of financeHead and for the funds it reads.
void addWorkstationUsers(const db::Db &db, int workstations) {
    const core::ActingUser keeper = financeHead(db);
    db.exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号, 显示协调位置, 职能部门ID, "
                           "发票领用, 帐号) VALUES (?, ?, '01', 90, 90, 1, '6222000100010090')"),
            {kLoadDepartment, QStringLiteral("负载测试部")});
    // Hashed once and stored for each user, who therefore logs in with the demonstration's
    // password.
    const QString hash = security::hashPassword(admin::demo::kDemoPassword);
    const QDate since(2015, 1, 1);
    // Every workstation's post enters forms, decides steps and also pays,
    // returns and numbers vouchers, as the windows' rights allow it.
    const QString cashierGroup = QStringLiteral("LOADCASHIER");
    // The rights belong to the group, and each post is put into the group further down. So a
    // workstation with `cashier` false has the payment right as well; the flag does not limit what
    // it may do.
    for (const char *control : {"报销支付确认", "frm报销单处理", "Frm报销审批处理",
                                // And books the receipts and allocations of the funds, in their windows.
                                "课题经费到款记录", "专项经费到款记录", "代管经费到款记录", "课题经费划拨记录",
                                // Each user keeps his own row of the annual plan, from its window.
                                "年度预算计划编制"})
        db.exec(QStringLiteral("INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES (?, ?, 1)"),
                {cashierGroup, QString::fromUtf8(control)});
    for (int i = 1; i <= workstations; ++i) {
        const Workstation w = workstation(i);
        db.exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 帐号密码) VALUES (?, ?, ?)"), {w.userId, w.userName, hash});
        db.exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 岗位类别代号, 工号, 起始日期, 主要职责) "
                               "VALUES (?, ?, ?, '02', ?, ?, ?)"),
                {w.postCode, QStringLiteral("审核岗%1").arg(i), w.deptCode, w.userId, since, QStringLiteral("审核")});
        db.exec(QStringLiteral("INSERT INTO 岗位员工new (员工代号, 岗位代号, 主要岗位, 入岗日期) VALUES (?, ?, 1, ?)"),
                {w.userId, w.postCode, since});
        db.exec(QStringLiteral("INSERT INTO 岗位权限设置 (组代号, 岗位代号, 授权) VALUES (?, ?, 1)"), {cashierGroup, w.postCode});
        // The plan row each workstation keeps for itself needs a subject of its own.
        const db::WriteResult r =
            masterdata::insertSubject(db, keeper, w.planItem, QStringLiteral("负载科目%1").arg(i), QString());
        if (!r.isDone())
            throw db::DbError(-1, QStringLiteral("负载科目未能建立：") + r.reason);
        // What entry offers the user: the started special funds he handles,
        // the locked open projects he is a member of, a quota allowance.
        for (const QSqlRecord &f : db.rows(QStringLiteral("SELECT 专项编号 FROM ZX专项信息 WHERE 执行日期 IS NOT NULL AND 终止日期 IS NULL")))
            db.exec(QStringLiteral("INSERT INTO ZX专项经费经办人员 (专项编号, 部门, 岗位, 开始日期) VALUES (?, ?, ?, ?)"),
                    {f.value(0), w.deptCode, w.postCode, since});
        // 报销 starts at 0 for each new member; routeOtherFunds later sets it to 1 for one
        // workstation per project. That is why the members have to exist before the routes are
        // set.
        for (const QSqlRecord &p : db.rows(QStringLiteral("SELECT 课题编号 FROM KT课题信息 WHERE 锁定 = 1 AND 终止日期 IS NULL")))
            db.exec(QStringLiteral("INSERT INTO KT课题小组成员 (课题编号, 工号, 姓名, 加入日期, 报销) VALUES (?, ?, ?, ?, 0)"),
                    {p.value(0), w.userId, w.userName, since});
        for (const QSqlRecord &q : db.rows(QStringLiteral("SELECT 编号 FROM 额度计划 WHERE 拨付日期 IS NOT NULL")))
            db.exec(QStringLiteral("INSERT INTO 额度计划详细 (编号, 工号, 姓名, 额度) VALUES (?, ?, ?, ?)"),
                    {q.value(0), w.userId, w.userName, QVariant::fromValue(Money::fromInt(100000))});
    }
}

// Throws when the administrator's setting was refused: a run on routes it
// did not set would test something else.
void require(const db::WriteResult &r, const QString &what) {
    if (!r.isDone())
        throw db::DbError(-1, what + QStringLiteral("：") + r.reason);
}

using Posts = std::vector<Workstation>;

// Draws with replacement, so the same post may come twice in one route. There must be at least one
// workstation: the range is 0 to workstations - 1, and with 20 of them the indexes drawn are 1 to
// 20.
Posts somePosts(int workstations, int count, std::mt19937 &rng) {
    Posts out;
    for (int i = 0; i < count; ++i)
        out.push_back(workstation(1 + std::uniform_int_distribution<int>(0, workstations - 1)(rng)));
    return out;
}

int oneToThree(std::mt19937 &rng) { return std::uniform_int_distribution<int>(1, 3)(rng); }

// The category window: each category's first review on a workstation post.
void routeCategories(const db::Db &db, int workstations, std::mt19937 &rng) {
    namespace cat = masterdata::categories;
    const core::ActingUser keeper = financeHead(db);
    for (const cat::Category &asRead : cat::listCurrent(db, QDate::currentDate())) {
        // The changes go into a copy, because update() is given both the category's image as it
        // was read and the new values.
        cat::Category c = asRead;
        const Workstation w = somePosts(workstations, 1, rng).front();
        c.departmentCode = w.deptCode;
        c.postCode = w.postCode;
        require(cat::update(db, keeper, *asRead.image, c), QStringLiteral("经费类别 ") + c.code);
    }
}

// The route settings window: the demonstration's templates ended, then per
// category a small and a large band.
void routeSchoolTemplates(const db::Db &db, int workstations, std::mt19937 &rng) {
    const auto account = core::login::checkAccount(db, kRouteAdmin, admin::demo::kDemoPassword);
    const auto keeper = account ? core::logInAt(db, *account, QStringLiteral("002"), QStringLiteral("002001")) : std::nullopt;
    if (!keeper)
        throw db::DbError(-1, QStringLiteral("审批路径的设置人无法登录"));
    // The old templates are ended before the new ones are saved, so that the categories are left
    // with the run's routes alone.
    for (const reimbursement::RouteTemplate &t : reimbursement::loadLiveTemplates(db))
        require(reimbursement::endTemplate(db, *keeper, *t.handle), QStringLiteral("终止审批路径 ") + t.code);
    const Money split = Money::fromInt(300);
    for (const funds::CodeName &category : reimbursement::liveFundCategories(db)) {
        // Two bands per category, meeting at 300 yuan; Money() leaves the lower end of the first
        // and the upper end of the second open.
        for (const reimbursement::AmountBand &band : {reimbursement::AmountBand{Money(), split}, reimbursement::AmountBand{split, Money()}}) {
            reimbursement::TemplateEdit e;
            e.name = QStringLiteral("负载路径 ") + category.code + QLatin1Char(' ') + reimbursement::bandText(band);
            e.categoryCode = category.code;
            e.band = band;
            e.start = QDate::currentDate().addYears(-1);
            const db::WriteResult saved = reimbursement::saveTemplate(db, *keeper, e);
            require(saved, QStringLiteral("审批路径 ") + e.name);
            std::optional<db::ListHandle<reimbursement::RouteTemplateRecord>> listed;
            // saveTemplate returns the new id, but saveRouteSteps asks for the handle that comes
            // with a listed template. The list is therefore read again and searched by id; the new
            // template has to be among the live ones.
            for (const reimbursement::RouteTemplate &t : reimbursement::loadLiveTemplates(db))
                if (t.id == saved.value.toLongLong())
                    listed = t.handle;
            std::vector<reimbursement::RouteStepRow> steps;
            for (const Workstation &w : somePosts(workstations, oneToThree(rng), rng)) {
                reimbursement::RouteStepRow row;
                row.departmentCode = w.deptCode;
                row.postCode = w.postCode;
                steps.push_back(row);
            }
            require(reimbursement::saveRouteSteps(db, *keeper, *listed, steps, {}), QStringLiteral("审批环节 ") + e.name);
        }
    }
}

// The routes of the funds other than school funds. Their windows keep a
// started fund's route as it is, so the administrator's setup writes them
// straight: the first review and the steps 1 … n.
void routeOtherFunds(const db::Db &db, int workstations, std::mt19937 &rng) {
    struct RouteTable {
        const char *owners;  // SELECT of the funds' keys
        const char *table, *key;
    };
    // The conditions are the same as in addWorkstationUsers, so the funds that get a route here
    // are those the workstations were attached to. A change to one place must be made in the
    // other.
    const RouteTable tables[] = {
        {"SELECT 专项编号 FROM ZX专项信息 WHERE 执行日期 IS NOT NULL AND 终止日期 IS NULL", "ZX专项经费报销审批路径", "专项编号"},
        {"SELECT 课题编号 FROM KT课题信息 WHERE 锁定 = 1 AND 终止日期 IS NULL", "KT课题报销审批路径", "课题编号"},
        {"SELECT 编号 FROM 额度计划 WHERE 拨付日期 IS NOT NULL", "额度报销审批路径设置", "编号"},
    };
    // One transaction covers the steps and the first reviewers of the three kinds of fund, and it
    // is committed once at the end.
    db::Transaction t(db);
    for (const RouteTable &r : tables) {
        const QString table = QString::fromUtf8(r.table), key = QString::fromUtf8(r.key);
        for (const QSqlRecord &owner : db.rows(QString::fromUtf8(r.owners))) {
            const QVariant fund = owner.value(0);
            // The demonstration's own steps go first, so that the numbering can start again at 1
            // and no step is left on a post without a workstation.
            db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, key), {fund});
            int seq = 0;
            for (const Workstation &w : somePosts(workstations, oneToThree(rng), rng))
                db.exec(QStringLiteral("INSERT INTO %1 (%2, 序, 部门, 岗位) VALUES (?, ?, ?, ?)").arg(table, key),
                        {fund, ++seq, w.deptCode, w.postCode});
        }
    }
    // First reviews: the special fund's responsible post, the project
    // member marked for reimbursement.
    for (const QSqlRecord &f : db.rows(QStringLiteral("SELECT 专项编号 FROM ZX专项信息 WHERE 执行日期 IS NOT NULL AND 终止日期 IS NULL"))) {
        const Workstation w = somePosts(workstations, 1, rng).front();
        db.exec(QStringLiteral("UPDATE ZX专项信息 SET 负责部门 = ?, 负责岗位 = ? WHERE 专项编号 = ?"), {w.deptCode, w.postCode, f.value(0)});
    }
    for (const QSqlRecord &p : db.rows(QStringLiteral("SELECT 课题编号 FROM KT课题信息 WHERE 锁定 = 1 AND 终止日期 IS NULL"))) {
        const Workstation w = somePosts(workstations, 1, rng).front();
        // One statement sets the chosen workstation's mark and clears it on the project's other
        // members, so the project ends with that one member marked.
        db.exec(QStringLiteral("UPDATE KT课题小组成员 SET 报销 = CASE WHEN 工号 = ? THEN 1 ELSE 0 END WHERE 课题编号 = ?"),
                {w.userId, p.value(0)});
    }
    t.commit();
}

}  // namespace

// Index 7 gives the user L007, a post code of the department followed by 007, the subject 59090007
// and, being odd, a cashier. Three digits are the least width, not a limit. The checks turn "L007"
// back into 7 by leaving out the first character, so the prefix must stay one letter long.
Workstation workstation(int index) {
    Workstation w;
    w.index = index;
    w.userId = QStringLiteral("L%1").arg(index, 3, 10, QLatin1Char('0'));
    w.userName = QStringLiteral("负载用户%1").arg(index);
    w.deptCode = kLoadDepartment;
    w.postCode = kLoadDepartment + QStringLiteral("%1").arg(index, 3, 10, QLatin1Char('0'));
    w.planItem = QStringLiteral("59090%1").arg(index, 3, 10, QLatin1Char('0'));
    w.cashier = index % 2 == 1;
    return w;
}

db::ConnectionSettings createDatabase(const db::ConnectionSettings &server, const QString &folder) {
    if (server.isSqlite()) {
        const QString path = folder + QStringLiteral("/load.db");
        QFile f(path);
        // Truncating matters when the folder still holds the file of an earlier run: the schema is
        // then applied to an empty database.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw db::DbError(-1, QStringLiteral("cannot create ") + path);
        return {QString(), QString(), QString(), path};
    }
    db::ConnectionSettings s = server;
    // Sixteen hex digits of a UUID keep runs on one server apart. The name is in lower case
    // throughout, so PostgreSQL's folding of unquoted names does not change it and later
    // connections find it.
    s.database = QStringLiteral("tessaly_load_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    // template0 lets the encoding be chosen freely; a copy of the default template would have to
    // keep that template's encoding.
    adminExec(server, QStringLiteral("CREATE DATABASE ") + databaseNameOf(s) +
                          QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
    return s;
}

void dropDatabase(const db::ConnectionSettings &s) {
    // The SQLite file is left where it is; only databases on a server are removed.
    if (s.isSqlite())
        return;
    // FORCE ends sessions that are still connected, such as those of killed workstations, which
    // would otherwise make the drop fail. IF EXISTS lets a second call pass.
    adminExec(s, QStringLiteral("DROP DATABASE IF EXISTS ") + databaseNameOf(s) + QStringLiteral(" WITH (FORCE)"));
}

// The schema comes first, then the demonstration, then the users who build on both. The
// demonstration's report is written into a string and not shown; the transaction opens after it
// and covers the workstation users only.
void prepareWorld(const db::Db &db, int workstations) {
    db::applySchema(db);
    QString said;
    QTextStream out(&said);
    admin::demo::fill(db, out);
    db::Transaction t(db);
    addWorkstationUsers(db, workstations);
    t.commit();
}

// Call it after prepareWorld has committed. The three steps draw from the same generator in turn,
// so changing their order changes the routes that a given seed produces.
void routeToWorkstations(const db::Db &db, int workstations, std::mt19937 &rng) {
    routeCategories(db, workstations, rng);
    routeSchoolTemplates(db, workstations, rng);
    routeOtherFunds(db, workstations, rng);
}

}  // namespace load
