#include "plan/DeptPlanWrites.h"

#include "plan/DeptPlanData.h"
#include "platform/db/RowLock.h"

#include <QRandomGenerator>
#include <QThread>

namespace plan {

namespace {

bool planNumberTaken(const db::Db &db, const QString &number) {
    return !db.scalar(QStringLiteral("SELECT 1 FROM 预算计划 WHERE 计划编号 = ?"), {number}).isNull();
}

void setCounter(const db::Db &db, int year, const QString &dept, const QString &word, qint64 running) {
    db.exec(QStringLiteral("UPDATE 预算流水号 SET 流水号 = ? WHERE 年 = ? AND 计划字 = ? AND 部门代号 = ?"),
            {running, year, word, dept});
}

bool isFourDigitYear(int year) { return year >= 1000 && year <= 9999; }

// The plan row locked for a change of its lines, when it is a department
// plan; Refused once it has been submitted.
std::optional<db::WriteResult> linesUnchangeable(const db::Db &db, const QString &plan) {
    if (plan.startsWith(QStringLiteral("JH-")) ||
        !db::lockRow(db, QStringLiteral("预算计划"), QStringLiteral("计划编号"), plan, db::Lock::Update))
        return db::WriteResult::gone();
    const QString state = db.scalar(QStringLiteral("SELECT 审核状态 FROM 预算计划 WHERE 计划编号 = ?"), {plan}).toString();
    if (state != kPlanNotSubmitted)
        return db::WriteResult::refused(kPlanLinesLocked);
    return std::nullopt;
}

db::WriteResult insertPlanRow(const db::Db &db, int year, const QString &systemName, const QString &dept,
                              const QString &userId) {
    db::Transaction tx(db);
    const auto system = db.rows(QStringLiteral("SELECT 体系编号, 预算类型, COALESCE(预算计划字, '') FROM 预算体系索引 "
                                               "WHERE 体系名称 = ? ORDER BY ID LIMIT 1"),
                                {systemName});
    if (system.empty())
        return db::WriteResult::refused(QStringLiteral("预算体系“%1”不存在！").arg(systemName));
    const QString number = takePlanNumber(db, year, dept, system[0].value(2).toString());
    db.exec(QStringLiteral("INSERT INTO 预算计划 (计划编号, 预算体系编号, 预算类型, 部门代号, 年度, 审核状态, 审核通过, "
                           "审批环节序号, CzyDH, UpdateDate) VALUES (?, ?, ?, ?, ?, ?, 0, 1, ?, %1)")
                .arg(db.dialect().now()),
            {number, system[0].value(0), system[0].value(1), dept, year, kPlanNotSubmitted, userId});
    tx.commit();
    return db::WriteResult::done(number);
}

}  // namespace

QString deptPlanNumber(int year, const QString &dept, const QString &word, qint64 running) {
    const QString text = QString::number(running);
    return QString::number(year) + dept + word + (text.size() == 2 ? text : QLatin1Char('0') + text);
}

QString takePlanNumber(const db::Db &db, int year, const QString &dept, const QString &word) {
    const QVariantList key{year, word, dept};
    if (db.execAffected(QStringLiteral("UPDATE 预算流水号 SET 流水号 = 流水号 + 1 WHERE 年 = ? AND 计划字 = ? AND 部门代号 = ?"),
                        key) == 0)
        db.exec(QStringLiteral("INSERT INTO 预算流水号 (年, 计划字, 部门代号, 流水号) VALUES (?, ?, ?, 1)"), key);
    qint64 running =
        db.scalar(QStringLiteral("SELECT 流水号 FROM 预算流水号 WHERE 年 = ? AND 计划字 = ? AND 部门代号 = ?"), key)
            .toLongLong();
    // Plans written by other programs may hold a number the counter has not
    // given out yet.
    const qint64 counted = running;
    while (planNumberTaken(db, deptPlanNumber(year, dept, word, running)))
        ++running;
    if (running != counted)
        setCounter(db, year, dept, word, running);
    return deptPlanNumber(year, dept, word, running);
}

db::WriteResult createDeptPlan(const db::Db &db, int year, const QString &systemName, const QString &dept,
                               const QString &userId) {
    if (!isFourDigitYear(year))
        return db::WriteResult::refused(kYearNotFourDigits);
    constexpr int kAttempts = 50;
    for (int attempt = 1;; ++attempt) {
        try {
            return insertPlanRow(db, year, systemName, dept, userId);
        } catch (const db::DbError &e) {
            // A first counter row or a number another workstation wrote at
            // the same moment: the whole creation runs again.
            if (!db::isUniqueViolation(e) || db.transactionDepth() > 0 || attempt >= kAttempts)
                throw;
        }
        QThread::msleep(QRandomGenerator::global()->bounded(1u + 3u * unsigned(std::min(attempt, 10))));
    }
}

std::vector<SystemLine> systemLines(const db::Db &db, const QString &systemName) {
    std::vector<SystemLine> out;
    for (const QSqlRecord &r :
         db.rows(QStringLiteral("SELECT a.明细科目代号, a.科目名称, COALESCE(a.公式, c.公式), a.数据来源, a.是否有公式, "
                                "a.月度预算输入方式, a.备注 FROM 预算体系明细表 a "
                                "INNER JOIN 预算体系索引 b ON a.体系ID = b.ID "
                                "LEFT JOIN 公式表 c ON a.ID = c.体系明细ID "
                                "WHERE b.体系名称 = ? ORDER BY a.序, a.ID"),
                 {systemName}))
        out.push_back({r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                       r.value(4).toInt() != 0, r.value(5).toString(), r.value(6).toString()});
    return out;
}

db::WriteResult addPlanLine(const db::Db &db, const QString &plan, const NewPlanLine &line) {
    db::Transaction tx(db);
    if (const auto refusal = linesUnchangeable(db, plan))
        return *refusal;
    const int seq =
        db.scalar(QStringLiteral("SELECT COALESCE(MAX(序), 0) + 1 FROM 预算详细 WHERE 计划编号 = ?"), {plan}).toInt();
    QVariantList values{plan, seq, line.subject, QVariant::fromValue(line.total)};
    for (const Money &m : line.months)
        values << QVariant::fromValue(m);
    values << db::orNull(line.formula) << db::orNull(line.source) << db::orNull(line.remark);
    db.exec(QStringLiteral("INSERT INTO 预算详细 (计划编号, 序, 科目代码, 年度预算总额, 一月, 二月, 三月, 四月, 五月, 六月, "
                           "七月, 八月, 九月, 十月, 十一月, 十二月, 公式, 数据来源, 备注) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            values);
    tx.commit();
    return db::WriteResult::done(seq);
}

db::WriteResult deletePlanLines(const db::Db &db, const QString &plan) {
    db::Transaction tx(db);
    if (const auto refusal = linesUnchangeable(db, plan))
        return *refusal;
    db.exec(QStringLiteral("DELETE FROM 预算详细 WHERE 计划编号 = ?"), {plan});
    tx.commit();
    return db::WriteResult::done();
}

}  // namespace plan
