#include "plan/DeptPlanWrites.h"

#include "core/PostHolders.h"

#include "plan/BudgetSystemData.h"
#include "plan/DeptPlanData.h"
#include "plan/DeptPlanStates.h"
#include "plan/RowsUnderPlan.h"
#include "plan/cmdlYSTX.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
#include "platform/script/Formula.h"
#include "platform/util/DoorChecks.h"

#include <QDate>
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

// The department held for the caller's transaction while it is in force.
bool departmentInForce(const db::Db &db, const QString &dept) {
    return db::lockRow(db, QStringLiteral("职能部门new"), QStringLiteral("职能部门编号"), dept, db::Lock::Share) &&
           !db.scalar(QStringLiteral("SELECT 1 FROM 职能部门new WHERE 职能部门编号 = ? AND 终止日期 IS NULL"), {dept})
                .isNull();
}

// Why the actor may not write plans of the department, or nothing: the
// department is gone, or not within his post's reach.
std::optional<db::WriteResult> notKeeper(const db::Db &db, const QString &dept, const core::Actor &actor) {
    if (!departmentInForce(db, dept))
        return db::WriteResult::refused(departmentMissing(dept));
    if (!mayKeepPlansOf(db, actor, dept))
        return db::WriteResult::refused(notPlanKeeperOf(dept));
    return std::nullopt;
}

// The plan as read, held for a change of its lines, when it is a department
// plan the actor may keep, not yet submitted and as read.
std::optional<db::WriteResult> linesUnchangeable(const db::Db &db, const db::Image<DepartmentPlan> &plan,
                                                 const core::Actor &actor) {
    const HeldPlan held = holdPlanFor(db, plan, PlanAction::ChangeLines, db::Lock::Update);
    if (held.refusal && held.refusal->kind == db::WriteResult::Kind::Gone)
        return held.refusal;
    const QString dept = held.stored.value(QStringLiteral("部门代号")).toString();
    if (!mayKeepPlansOf(db, actor, dept))
        return db::WriteResult::refused(notPlanKeeperOf(dept));
    return held.refusal;
}

// A line names a finance subject, held until the commit, or a row of the
// plan's own budget system (`system`, its number), held with it (a total row
// of the system need not be a finance subject).
bool knownSubject(const db::Db &db, const QString &system, const QString &subject) {
    if (subject.isEmpty())
        return false;
    if (db::lockRow(db, QStringLiteral("财务科目"), QStringLiteral("科目代号"), subject, db::Lock::Share))
        return true;
    const std::optional<HeldSystem> held = systemNumbered(db, system);
    return held && !db.scalar(QStringLiteral("SELECT 1 FROM 预算体系明细表 WHERE 体系ID = ? AND 明细科目代号 = ?"),
                              {held->id, subject})
                        .isNull();
}

// The first amount of a line that no box would take, named by its column.
std::optional<QString> refusedAmount(const NewPlanLine &line) {
    static const char *const months[] = {"一月", "二月", "三月", "四月", "五月", "六月",
                                         "七月", "八月", "九月", "十月", "十一月", "十二月"};
    if (auto why = door::amountRefusal(line.total, QStringLiteral("年度预算总额")))
        return why;
    for (size_t m = 0; m < line.months.size(); ++m)
        if (auto why = door::amountRefusal(line.months[m], QString::fromUtf8(months[m])))
            return why;
    return std::nullopt;
}

// A line's formula is in the row formula language the execution analyses
// evaluate, over the plan's lines by their 序: one that would fail there is
// refused here, with the budget system's own reasons (it does not parse,
// names its own line or a row neither the plan, this line included, nor
// its system in force has, divides by a plain zero, or closes a loop), not
// stored to fail in every report. The plan is held, so its lines stay as
// read; `systemRows` is the number of rows its system has in force.
std::optional<QString> refusedFormula(const db::Db &db, const QVariant &plan, int seq, int systemRows,
                                      const QString &formula) {
    if (formula.isEmpty())
        return std::nullopt;
    const std::size_t rows = std::size_t(std::max(seq, systemRows));
    std::vector<QString> formulas(rows), extractions(rows);
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT 序, 公式, 数据代号 FROM 预算详细 WHERE 计划编号 = ?"), {plan})) {
        const int n = r.value(0).toInt();
        if (n >= 1 && std::size_t(n) <= rows) {
            formulas[std::size_t(n) - 1] = r.value(1).toString();
            extractions[std::size_t(n) - 1] = r.value(2).toString();
        }
    }
    formulas[std::size_t(seq) - 1] = formula;
    if (const auto e = script::checkRowFormula(formula, seq, formulas, extractions))
        return QStringLiteral("公式“%1”有误：%2").arg(formula, e->description);
    return std::nullopt;
}

// The rows in force of the system of that number, held with it (its rows
// change only under its exclusive hold); 0 when there is none.
int rowsInForce(const db::Db &db, const QString &systemNumber) {
    const std::optional<HeldSystem> held = systemNumbered(db, systemNumber);
    if (!held)
        return 0;
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 预算体系明细表 WHERE 体系ID = ? AND 终止日期 IS NULL"), {held->id})
        .toInt();
}

// Takes the next running number of (year, plan word, department) from
// 预算流水号 and gives its plan number, in the caller's transaction: the
// counter row is created with 1 for the key's first number and then counted
// on, stepping over numbers that a plan already holds. Two workstations
// taking one key at once wait for each other (the counter row's lock; its
// unique key refuses a second first row).
// The counter row is no window's: it is locked for update by its key, not
// compared, and a first one is added under the department the caller holds.
QString takePlanNumber(const db::Db &db, int year, const QString &dept, const QString &word) {
    const QVariantList key{year, word, dept};
    const QVariant counter =
        db.scalar(QStringLiteral("SELECT ID FROM 预算流水号 WHERE 年 = ? AND 计划字 = ? AND 部门代号 = ?"), key);
    if (!counter.isNull() && db::lockRow(db, QStringLiteral("预算流水号"), QStringLiteral("ID"), counter, db::Lock::Update))
        db.exec(QStringLiteral("UPDATE 预算流水号 SET 流水号 = 流水号 + 1 WHERE ID = ?"), {counter});
    else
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

// The system is held, shared, from the moment it is read until the plan
// naming it is stored: its delete, or a change of its number, waits and then
// finds the plan, or comes first and leaves no system to name.
db::WriteResult insertPlanRow(const db::Db &db, const core::ActingUser &user, int year, const QString &systemName,
                              const QString &dept) {
    db::Transaction tx(db);
    const core::Acting acting = core::actAs(db, user, planMakingRight());
    if (!acting)
        return *acting.refusal;
    const std::optional<HeldSystem> system = systemNamed(db, systemName);
    if (!system)
        return db::WriteResult::refused(QStringLiteral("预算体系“%1”不存在！").arg(systemName));
    if (const auto refusal = notKeeper(db, dept, acting.actor))
        return *refusal;
    const QString number = takePlanNumber(db, year, dept, system->planWord);
    db.exec(QStringLiteral("INSERT INTO 预算计划 (计划编号, 预算体系编号, 预算类型, 部门代号, 年度, 审核状态, 审核通过, "
                           "审批环节序号, CzyDH, UpdateDate) VALUES (?, ?, ?, ?, ?, ?, 0, 1, ?, %1)")
                .arg(db.dialect().now()),
            {number, system->number, system->type, dept, year, kPlanNotSubmitted, acting.actor.employeeId});
    tx.commit();
    return db::WriteResult::done(number);
}

}  // namespace

QString notPlanKeeperOf(const QString &dept) {
    return QStringLiteral("您不能编制或修改部门“%1”的预算计划！").arg(dept);
}

QString departmentMissing(const QString &dept) { return QStringLiteral("部门“%1”不存在或已终止！").arg(dept); }

const core::Right &planMakingRight() {
    static const core::Right right{kPlanMakingControl, QStringLiteral("部门预算计划"), false};
    return right;
}

bool mayKeepPlansOf(const db::Db &db, const core::Actor &actor, const QString &dept) {
    return !core::reachRefusal(db, actor, dept, kPlanKeepingRight);
}

bool mayKeepPlansOf(const db::Db &db, const core::ActingUser &user, const QString &dept) {
    return !core::reachRefusal(db, user, dept, kPlanKeepingRight);
}

QString deptPlanNumber(int year, const QString &dept, const QString &word, qint64 running) {
    const QString text = QString::number(running);
    return QString::number(year) + dept + word + (text.size() == 2 ? text : QLatin1Char('0') + text);
}

db::WriteResult takePlanNumberFor(const db::Db &db, const core::ActingUser &user, int year, const QString &givenDept,
                                  const QString &givenWord) {
    db::GuardedWrite guard;
    const QString dept = door::code(givenDept), word = door::code(givenWord);
    if (!isFourDigitYear(year))
        return db::WriteResult::refused(kYearNotFourDigits);
    db::Transaction tx(db);
    const core::Acting acting = core::actAs(db, user, planMakingRight());
    if (!acting)
        return *acting.refusal;
    if (const auto refusal = notKeeper(db, dept, acting.actor))
        return *refusal;
    if (db.scalar(QStringLiteral("SELECT 1 FROM 预算体系索引 WHERE 预算计划字 = ? LIMIT 1"), {word}).isNull())
        return db::WriteResult::refused(QStringLiteral("没有预算计划字为“%1”的预算体系！").arg(word));
    const QString number = takePlanNumber(db, year, dept, word);
    tx.commit();
    return db::WriteResult::done(number);
}

db::WriteResult createDeptPlan(const db::Db &db, const core::ActingUser &user, int year, const QString &systemName,
                               const QString &givenDept) {
    db::GuardedWrite guard;
    const QString dept = door::code(givenDept);
    if (!isFourDigitYear(year))
        return db::WriteResult::refused(kYearNotFourDigits);
    constexpr int kAttempts = 50;
    for (int attempt = 1;; ++attempt) {
        try {
            return insertPlanRow(db, user, year, systemName, dept);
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
         db.rows(QStringLiteral("SELECT a.明细科目代号, a.科目名称, "
                                "CASE WHEN a.是否有公式 <> 0 THEN COALESCE(a.公式, c.公式) END, a.数据来源, a.是否有公式, "
                                "a.月度预算输入方式, a.备注 FROM 预算体系明细表 a "
                                "INNER JOIN 预算体系索引 b ON a.体系ID = b.ID "
                                "LEFT JOIN 公式表 c ON a.ID = c.体系明细ID "
                                "WHERE b.体系名称 = ? AND a.终止日期 IS NULL ORDER BY ") +
                     budgetRowOrder(QStringLiteral("a")),
                 {systemName}))
        out.push_back({r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                       r.value(4).toInt() != 0, r.value(5).toString(), r.value(6).toString()});
    return out;
}

db::WriteResult addPlanLine(const db::Db &db, const core::ActingUser &user, const db::Image<DepartmentPlan> &plan,
                            const NewPlanLine &line) {
    db::GuardedWrite guard;
    if (const std::optional<QString> why = refusedAmount(line))
        return db::WriteResult::refused(*why);
    if (const std::optional<QString> why = line.source.isEmpty() ? std::nullopt : budgetsystem::sourceRefusal(line.source))
        return db::WriteResult::refused(*why);
    const QString subject = door::code(line.subject);
    db::Transaction tx(db);
    const core::Acting acting = core::actAs(db, user, planMakingRight());
    if (!acting)
        return *acting.refusal;
    if (const auto refusal = linesUnchangeable(db, plan, acting.actor))
        return *refusal;
    const QString system = plan.value(QStringLiteral("预算体系编号")).toString();
    if (!knownSubject(db, system, subject))
        return db::WriteResult::refused(QStringLiteral("财务科目中没有科目代码“%1”！").arg(subject));
    const int seq = db.scalar(QStringLiteral("SELECT COALESCE(MAX(序), 0) + 1 FROM 预算详细 WHERE 计划编号 = ?"),
                              {plan.key()})
                        .toInt();
    if (const std::optional<QString> why = refusedFormula(db, plan.key(), seq, rowsInForce(db, system), line.formula))
        return db::WriteResult::refused(*why);
    QVariantList values{plan.key(), seq, subject, QVariant::fromValue(line.total)};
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

db::WriteResult deletePlanLines(const db::Db &db, const core::ActingUser &user, const db::Image<DepartmentPlan> &plan,
                                const std::vector<db::Image<DepartmentPlanLine>> &lines) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    const core::Acting acting = core::actAs(db, user, planMakingRight());
    if (!acting)
        return *acting.refusal;
    if (const auto refusal = linesUnchangeable(db, plan, acting.actor))
        return *refusal;
    const QString planName = whichPlan(plan.key().toString());
    if (const auto refusal = rowsStandAsRead<DepartmentPlanLine>(
            db, plan, lines, db::Lock::Update, planName, [&](const db::Image<DepartmentPlanLine> &line) {
                return planName + QStringLiteral("第%1行明细").arg(line.value(QStringLiteral("序")).toString());
            }))
        return *refusal;
    db.exec(QStringLiteral("DELETE FROM 预算详细 WHERE 计划编号 = ?"), {plan.key()});
    tx.commit();
    return db::WriteResult::done();
}

}  // namespace plan
