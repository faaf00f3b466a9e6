#include "load/LoadWorld.h"

#include "admin/Demo.h"
#include "masterdata/SubjectData.h"
#include "platform/db/Schema.h"
#include "platform/security/Password.h"
#include "reimbursement/FormNumber.h"

#include <QDate>
#include <QFile>
#include <QTextStream>
#include <QUuid>

namespace load {

namespace {

const QString kAdminConnection = QStringLiteral("load-admin");

void adminExec(const db::ConnectionSettings &server, const QString &sql) {
    db::Db::open({server.server, server.user, server.password, QStringLiteral("postgres")}, kAdminConnection).exec(sql);
    db::Db::close(kAdminConnection);
}

QString databaseNameOf(const db::ConnectionSettings &s) {
    // Made here of "tessaly_load_" and hex digits: safe to name in DDL.
    for (QChar c : s.database)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            throw db::DbError(-1, QStringLiteral("bad database name"));
    return s.database;
}

void addWorkstationUsers(const db::Db &db, int workstations) {
    db.exec(QStringLiteral("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号, 显示协调位置, 职能部门ID, "
                           "发票领用, 帐号) VALUES (?, ?, '01', 90, 90, 1, '6222000100010090')"),
            {kLoadDepartment, QStringLiteral("负载测试部")});
    const QString hash = security::hashPassword(admin::demo::kDemoPassword);
    const QDate since(2015, 1, 1);
    for (int i = 1; i <= workstations; ++i) {
        const Workstation w = workstation(i);
        db.exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 帐号密码) VALUES (?, ?, ?)"), {w.userId, w.userName, hash});
        db.exec(QStringLiteral("INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 岗位类别代号, 工号, 起始日期, 主要职责) "
                               "VALUES (?, ?, ?, '02', ?, ?, ?)"),
                {w.postCode, QStringLiteral("审核岗%1").arg(i), w.deptCode, w.userId, since, QStringLiteral("审核")});
        db.exec(QStringLiteral("INSERT INTO 岗位员工new (员工代号, 岗位代号, 主要岗位, 入岗日期) VALUES (?, ?, 1, ?)"),
                {w.userId, w.postCode, since});
        // The plan row each workstation keeps for itself needs a subject of its own.
        const db::WriteResult r = masterdata::insertSubject(db, w.planItem, QStringLiteral("负载科目%1").arg(i),
                                                            QString(), QStringLiteral("1002"));
        if (!r.isDone())
            throw db::DbError(-1, QStringLiteral("负载科目未能建立：") + r.reason);
        // What entry offers the user: the started special funds he handles,
        // the locked open projects he is a member of, a quota allowance.
        for (const QSqlRecord &f : db.rows(QStringLiteral("SELECT 专项编号 FROM ZX专项信息 WHERE 执行日期 IS NOT NULL AND 终止日期 IS NULL")))
            db.exec(QStringLiteral("INSERT INTO ZX专项经费经办人员 (专项编号, 部门, 岗位, 开始日期) VALUES (?, ?, ?, ?)"),
                    {f.value(0), w.deptCode, w.postCode, since});
        for (const QSqlRecord &p : db.rows(QStringLiteral("SELECT 课题编号 FROM KT课题信息 WHERE 锁定 = 1 AND 终止日期 IS NULL")))
            db.exec(QStringLiteral("INSERT INTO KT课题小组成员 (课题编号, 工号, 姓名, 加入日期, 报销) VALUES (?, ?, ?, ?, 0)"),
                    {p.value(0), w.userId, w.userName, since});
        for (const QSqlRecord &q : db.rows(QStringLiteral("SELECT 编号 FROM 额度计划 WHERE 拨付日期 IS NOT NULL")))
            db.exec(QStringLiteral("INSERT INTO 额度计划详细 (编号, 工号, 姓名, 额度) VALUES (?, ?, ?, ?)"),
                    {q.value(0), w.userId, w.userName, QVariant::fromValue(Money::fromInt(100000))});
    }
}

struct SeedFund {
    QString kind;
    QString fund;
    QStringList subjects;
};

std::vector<SeedFund> seedFunds(const db::Db &db, int year) {
    std::vector<SeedFund> funds;
    for (const QString &category : {QStringLiteral("01"), QStringLiteral("02")}) {
        SeedFund f{QStringLiteral("办学经费"), category, {}};
        for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT 经费编号 FROM 预算详细 WHERE 计划编号 = ? AND 经费类别 = ? "
                                                          "AND 用于报销 = 1 ORDER BY 经费编号"),
                                           {QStringLiteral("JH-%1").arg(year), category}))
            f.subjects << r.value(0).toString();
        funds.push_back(f);
    }
    SeedFund special{QStringLiteral("专项经费"), QStringLiteral("ZX-00000001"), {}};
    for (const QSqlRecord &r :
         db.rows(QStringLiteral("SELECT 经费代号 FROM ZX专项经费计划 WHERE 专项编号 = ? ORDER BY 经费代号"), {special.fund}))
        special.subjects << r.value(0).toString();
    funds.push_back(special);
    return funds;
}

}  // namespace

Workstation workstation(int index) {
    Workstation w;
    w.index = index;
    w.userId = QStringLiteral("L%1").arg(index, 3, 10, QLatin1Char('0'));
    w.userName = QStringLiteral("负载用户%1").arg(index);
    w.deptCode = kLoadDepartment;
    w.postCode = kLoadDepartment + QStringLiteral("%1").arg(index, 3, 10, QLatin1Char('0'));
    w.planItem = QStringLiteral("59090%1").arg(index, 3, 10, QLatin1Char('0'));
    return w;
}

db::ConnectionSettings createDatabase(const db::ConnectionSettings &server, const QString &folder) {
    if (server.isSqlite()) {
        const QString path = folder + QStringLiteral("/load.db");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw db::DbError(-1, QStringLiteral("cannot create ") + path);
        return {QString(), QString(), QString(), path};
    }
    db::ConnectionSettings s = server;
    s.database = QStringLiteral("tessaly_load_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    adminExec(server, QStringLiteral("CREATE DATABASE ") + databaseNameOf(s) +
                          QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
    return s;
}

void dropDatabase(const db::ConnectionSettings &s) {
    if (s.isSqlite())
        return;
    adminExec(s, QStringLiteral("DROP DATABASE IF EXISTS ") + databaseNameOf(s) + QStringLiteral(" WITH (FORCE)"));
}

void prepareWorld(const db::Db &db, int workstations) {
    db::applySchema(db);
    QString said;
    QTextStream out(&said);
    admin::demo::fill(db, out);
    db::Transaction t(db);
    addWorkstationUsers(db, workstations);
    t.commit();
}

void seedFormsUnderReview(const db::Db &db, int workstations, int count, std::mt19937 &rng) {
    const QDate today = QDate::currentDate();
    const std::vector<SeedFund> funds = seedFunds(db, today.year());
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    qint64 running = db.scalar(QStringLiteral("SELECT COALESCE(MAX(流水号), 0) FROM 报销单表")).toLongLong();
    db::Transaction t(db);
    for (int i = 0; i < count; ++i) {
        const SeedFund &fund = funds[pick(int(funds.size()))];
        const Workstation maker = workstation(1 + pick(workstations));
        const QDate date(today.year(), 1 + pick(today.month()), 1 + pick(28));
        const QDate day = date > today ? today : date;
        std::vector<std::pair<QString, Money>> lines;
        Money total;
        for (int n = 1 + pick(3); n > 0; --n) {
            const Money m = Money::fromUnits(qint64(1 + pick(50000)) * 100);
            lines.emplace_back(fund.subjects[pick(int(fund.subjects.size()))], m);
            total += m;
        }
        ++running;
        const qint64 id = db.insertReturningId(
            QStringLiteral("INSERT INTO 报销单表 (报销单编号, 流水号, 部门代号, 报销单类别, 经费类别, 报销日期, 摘要, 金额, "
                           "付款方式, 报销人姓名, 报销人, CzyDH, updatedate, 报批日期, 提交审批日期, 审批通过) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
            {reimbursement::formNumberText(today.year(), running), running, maker.deptCode, fund.kind, fund.fund, day,
             kSeededSummary, QVariant::fromValue(total), QStringLiteral("现金"), maker.userName, maker.userId,
             maker.userId, day, day, day},
            QStringLiteral("报销单ID"));
        for (const auto &[subject, amount] : lines)
            db.exec(QStringLiteral("INSERT INTO 报销单明细 (报销单ID, 摘要, 科目代号, 金额, CzyDH) VALUES (?, ?, ?, ?, ?)"),
                    {id, QStringLiteral("负载"), subject, QVariant::fromValue(amount), maker.userId});
        const int steps = 1 + pick(3);
        for (int s = 0; s < steps; ++s) {
            const Workstation approver = workstation(1 + pick(workstations));
            db.exec(QStringLiteral("INSERT INTO 报销审批路径 (报销单ID, 部门代号, 岗位代号, 审批环节序号) VALUES (?, ?, ?, ?)"),
                    {id, approver.deptCode, approver.postCode, s});
            if (s == 0)
                db.exec(QStringLiteral("INSERT INTO 报销单审批 (报销单ID, 部门代号, 岗位代号, 审批环节序号, 同意) "
                                       "VALUES (?, ?, ?, 0, 0)"),
                        {id, approver.deptCode, approver.postCode});
        }
    }
    t.commit();
}

}  // namespace load
