#include "plan/PlanApprovalPathData.h"

#include "core/PostHolders.h"
#include "plan/AdjustmentPathData.h"
#include "plan/BudgetSystemData.h"
#include "plan/DeptPlanData.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
#include "platform/util/DoorChecks.h"

#include <QDate>
#include <variant>

namespace plan::budgetsystem {

namespace {

// Where a kind of step is kept: fixed names, never outside text.
struct StepTable {
    QString table;         // the steps
    QString numberColumn;  // their place, 1..n under one parent
    bool hasRemark;        // steps carry a 备注, and a start date
};

const StepTable kPlanSteps{QStringLiteral("预算审核路径设置"), QStringLiteral("环节序号"), true};
const StepTable kAdjustmentSteps{QStringLiteral("预算调整审批路径"), QStringLiteral("审批序号"), false};

template <class K>
const StepTable &stepTable();
template <>
const StepTable &stepTable<PlanApprovalStep>() { return kPlanSteps; }
template <>
const StepTable &stepTable<AdjustmentApprovalStep>() { return kAdjustmentSteps; }

// A step names a department in force and a post of it that someone can
// answer now.
QString refusedChoice(const db::Db &db, const StepInput &in) {
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 职能部门new WHERE 职能部门编号 = ? AND 终止日期 IS NULL"),
                  {in.departmentCode})
            .toInt() == 0)
        return QStringLiteral("部门“%1”已不存在，请重新选择").arg(in.departmentCode);
    if (const auto unanswered = core::unansweredPost(db, in.departmentCode, in.postCode))
        return QStringLiteral("审批岗位%1，请重新选择").arg(unanswered->text());
    return QString();
}

// A plan in approval walks the live path: a change would skip a step or end
// the plan early.
QString planInApproval(const db::Db &db, qint64 systemId) {
    const bool inApproval =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM 预算计划 p INNER JOIN 预算体系索引 s ON p.预算体系编号 = s.体系编号 "
                                 "WHERE s.ID = ? AND p.审核状态 = ?"),
                  {systemId, kPlanInApproval})
            .toInt() > 0;
    return inApproval ? kPlanInApprovalRefusal : QString();
}

// Opens a write of the steps under the parent as read, inside the caller's
// transaction (for a plan path: openPlanPathWrite). The result that ends the
// write, or nothing.
std::optional<db::WriteResult> openSteps(const db::Db &db, const core::ActingUser &user,
                                         const SystemImage &system, const StepInput *choice) {
    return openPlanPathWrite(db, user, system, choice).refusal;
}

// The steps of an adjustment path hang under the path's row, by its number.
std::optional<db::WriteResult> openSteps(const db::Db &db, const core::ActingUser &user,
                                         const db::Image<AdjustmentApprovalPath> &path, const StepInput *choice) {
    if (const core::Acting acting = core::actAs(db, user, budgetSystemRight()); !acting)
        return acting.refusal;
    const QString what = QStringLiteral("审批路径“%1”").arg(path.value(QStringLiteral("审批路径编号")).toString());
    if (const db::HoldOutcome held = db::holdAsRead(db, path, db::Lock::Update, what); !held)
        return held.refusal;
    if (const QString why = choice ? refusedChoice(db, *choice) : QString(); !why.isEmpty())
        return db::WriteResult::refused(why);
    return std::nullopt;
}

template <class K>
QString stepWhat(const db::Image<K> &step) {
    return QStringLiteral("第%1审批环节").arg(step.value(stepTable<K>().numberColumn).toString());
}

// Holds the step as read, which must hang under the parent as read; its
// number as stored, or the result that ends the write.
template <db::RowUnderRecord K>
std::variant<int, db::WriteResult> holdStep(const db::Db &db, const db::Image<typename K::Parent> &parent,
                                            const db::Image<K> &step) {
    const db::HoldOutcome held = db::holdUnder(db, parent, step, db::Lock::Update, stepWhat(step));
    if (!held)
        return *held.refusal;
    return held.stored.value(stepTable<K>().numberColumn).toInt();
}

PathStep pathStepOf(const QSqlRecord &r) {
    return {r.value(0).toLongLong(), r.value(1).toInt(), r.value(2).toString(), r.value(3).toString(),
            r.value(4).toString(),   r.value(5).toString(), r.value(6).toString()};
}

// The steps under the parent's value, as read with their department and post
// joined if present; the rows hold the step shape's columns by name.
template <db::RowUnderRecord K>
std::vector<QSqlRecord> stepRows(const db::Db &db, const QVariant &parent) {
    const StepTable &t = stepTable<K>();
    const QString sql = QStringLiteral(
        "SELECT a.ID, a.%1, a.部门编号, b.职能部门名称, a.岗位编号, c.岗位名称, %2, a.%4, %5 FROM %3 a "
        "LEFT JOIN 职能部门new b ON a.部门编号 = b.职能部门编号 LEFT JOIN 岗位信息new c ON a.岗位编号 = c.岗位代号 "
        "WHERE a.%4 = ? ORDER BY a.%1, a.ID").arg(t.numberColumn, t.hasRemark ? QStringLiteral("a.备注") : QStringLiteral("NULL"),
                                                 t.table, K::parentColumn(), K::shape().selectList(QStringLiteral("a")));
    return db.rows(sql, {parent});
}

template <db::RowUnderRecord K>
db::WriteResult addStep(const db::Db &db, const core::ActingUser &user, const db::Image<typename K::Parent> &parent,
                        const StepInput &given) {
    const StepTable &t = stepTable<K>();
    const StepInput in = stepAtTheDoor(given);
    db::Transaction tx(db);
    if (const auto ended = openSteps(db, user, parent, &in))
        return *ended;
    const QVariant under = db::parentValueOf<K>(parent);
    // After the last stored step, hidden ones too: counting the listed steps
    // gave a number a hidden step already held.
    const int number = db.scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) + 1 FROM %2 WHERE %3 = ?")
                                     .arg(t.numberColumn, t.table, K::parentColumn()),
                                 {under})
                           .toInt();
    const qint64 id =
        t.hasRemark
            ? db.insertReturningId(QStringLiteral("INSERT INTO %1 (%2, %3, 部门编号, 岗位编号, 起始日期, 备注) VALUES (?, ?, ?, ?, ?, ?)")
                                       .arg(t.table, K::parentColumn(), t.numberColumn),
                                   {under, number, in.departmentCode, in.postCode, QDate::currentDate(),
                                    db::orNull(in.remark)})
            : db.insertReturningId(QStringLiteral("INSERT INTO %1 (%2, %3, 部门编号, 岗位编号) VALUES (?, ?, ?, ?)")
                                       .arg(t.table, K::parentColumn(), t.numberColumn),
                                   {under, number, in.departmentCode, in.postCode});
    tx.commit();
    return db::WriteResult::done(id);
}

template <db::RowUnderRecord K>
db::WriteResult updateStep(const db::Db &db, const core::ActingUser &user, const db::Image<typename K::Parent> &parent,
                           const db::Image<K> &step, const StepInput &given) {
    const StepTable &t = stepTable<K>();
    const StepInput in = stepAtTheDoor(given);
    db::Transaction tx(db);
    if (const auto ended = openSteps(db, user, parent, &in))
        return *ended;
    const auto held = holdStep(db, parent, step);
    if (const auto *ended = std::get_if<db::WriteResult>(&held))
        return *ended;
    if (t.hasRemark)
        db.exec(QStringLiteral("UPDATE %1 SET 部门编号 = ?, 岗位编号 = ?, 备注 = ? WHERE ID = ?").arg(t.table),
                {in.departmentCode, in.postCode, db::orNull(in.remark), step.key()});
    else
        db.exec(QStringLiteral("UPDATE %1 SET 部门编号 = ?, 岗位编号 = ? WHERE ID = ?").arg(t.table),
                {in.departmentCode, in.postCode, step.key()});
    tx.commit();
    return db::WriteResult::done();
}

// Step numbers are unique under a parent (an index holds it), and the
// database checks a row as it changes it: numbers moved in one statement
// pass through negative ones first, which no step carries.
template <db::RowUnderRecord K>
void moveLaterStepsUp(const db::Db &db, const QVariant &parent, int deleted) {
    const StepTable &t = stepTable<K>();
    db.exec(QStringLiteral("UPDATE %1 SET %2 = 1 - %2 WHERE %3 = ? AND %2 > ?").arg(t.table, t.numberColumn, K::parentColumn()),
            {parent, deleted});
    db.exec(QStringLiteral("UPDATE %1 SET %2 = -%2 WHERE %3 = ? AND %2 < 0").arg(t.table, t.numberColumn, K::parentColumn()),
            {parent});
}

// The later steps move up: every step is compared as the page listed them,
// their places included, so that none moves that another workstation
// changed, added or moved meanwhile.
template <db::RowUnderRecord K>
db::WriteResult deleteStep(const db::Db &db, const core::ActingUser &user, const db::Image<typename K::Parent> &parent,
                           const db::ListImage<K> &steps, const db::Image<K> &step) {
    db::Transaction tx(db);
    if (const auto ended = openSteps(db, user, parent, nullptr))
        return *ended;
    const auto held = holdStep(db, parent, step);
    if (const auto *ended = std::get_if<db::WriteResult>(&held))
        return *ended;
    if (const db::ListHoldOutcome listed = db::holdList(db, parent, steps, db::Lock::Update, stepWhat(step)); !listed)
        return *listed.refusal;
    db.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(stepTable<K>().table), {step.key()});
    moveLaterStepsUp<K>(db, db::parentValueOf<K>(parent), std::get<int>(held));
    tx.commit();
    return db::WriteResult::done();
}

template <db::RowUnderRecord K>
db::WriteResult swapSteps(const db::Db &db, const core::ActingUser &user, const db::Image<typename K::Parent> &parent,
                          const db::Image<K> &step, const db::Image<K> &other) {
    if (db::comparedText(step.key()) == db::comparedText(other.key()))
        return db::WriteResult::refused(QStringLiteral("一个审批环节不能与它自己交换位置"));
    const StepTable &t = stepTable<K>();
    db::Transaction tx(db);
    if (const auto ended = openSteps(db, user, parent, nullptr))
        return *ended;
    const auto a = holdStep(db, parent, step);
    if (const auto *ended = std::get_if<db::WriteResult>(&a))
        return *ended;
    const auto b = holdStep(db, parent, other);
    if (const auto *ended = std::get_if<db::WriteResult>(&b))
        return *ended;
    // The places move by offsets and turns, never to a number set outright:
    // no two steps of a parent ever share a number, also should a statement
    // reach more rows than the step it names, which the held-rows check then
    // refuses before the unique index does.
    const int na = std::get<int>(a), nb = std::get<int>(b);
    const auto turnAndShift = [&](const char *sign, int by, const QVariant &id) {
        db.exec(QStringLiteral("UPDATE %1 SET %2 = %3%2 + ? WHERE ID = ?").arg(t.table, t.numberColumn, QLatin1String(sign)),
                {by, id});
    };
    turnAndShift("-", 0, step.key());        // -na: a number no step carries
    turnAndShift("", na - nb, other.key());   // the other takes na
    turnAndShift("-", nb - na, step.key());   // the step takes nb
    tx.commit();
    return db::WriteResult::done();
}

}  // namespace

const db::RecordShape &PlanApprovalStep::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(kPlanSteps.table, QStringLiteral("ID"));
    return shape;
}

const db::RecordShape &AdjustmentApprovalStep::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(kAdjustmentSteps.table, QStringLiteral("ID"));
    return shape;
}

StepInput stepAtTheDoor(StepInput in) {
    in.departmentCode = door::code(in.departmentCode);
    in.postCode = door::code(in.postCode);
    return in;
}

std::optional<PlanPath> loadPlanPath(const db::Db &db, qint64 systemId) {
    const auto system = db.rows(
        QStringLiteral("SELECT ID, 平行审批, %1 FROM 预算体系索引 WHERE ID = ?").arg(SystemHeader::shape().selectList()),
        {systemId});
    if (system.empty())
        return std::nullopt;
    std::vector<PlanStep> steps;
    std::vector<db::Image<PlanApprovalStep>> images;
    for (const QSqlRecord &r : stepRows<PlanApprovalStep>(db, systemId)) {
        steps.push_back({pathStepOf(r), PlanApprovalStep::imageOf(r)});
        images.push_back(*steps.back().image);
    }
    return PlanPath{SystemHeader::imageOf(system.front()), system.front().value(1).toInt() != 0, std::move(steps),
                    PlanApprovalStep::listImageOf(systemId, std::move(images))};
}

AdjustmentSteps loadAdjustmentSteps(const db::Db &db, const db::Image<AdjustmentApprovalPath> &path) {
    const QVariant under = db::parentValueOf<AdjustmentApprovalStep>(path);
    std::vector<AdjustmentStep> steps;
    std::vector<db::Image<AdjustmentApprovalStep>> images;
    for (const QSqlRecord &r : stepRows<AdjustmentApprovalStep>(db, under)) {
        steps.push_back({pathStepOf(r), AdjustmentApprovalStep::imageOf(r)});
        images.push_back(*steps.back().image);
    }
    return {std::move(steps), AdjustmentApprovalStep::listImageOf(under, std::move(images))};
}

std::vector<PostChoice> heldPosts(const db::Db &db, const QString &departmentCode) {
    std::vector<PostChoice> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT 岗位代号, 岗位名称 FROM 岗位信息new p WHERE 职能部门代号 = ? "
                                                      "AND %1 ORDER BY 岗位代号")
                                           .arg(core::holderStands(db, QStringLiteral("p"))),
                                       {departmentCode}))
        out.push_back({r.value(0).toString(), r.value(1).toString()});
    return out;
}

core::Acting openPlanPathWrite(const db::Db &db, const core::ActingUser &user, const SystemImage &system,
                               const StepInput *choice) {
    core::Acting acting = core::actAs(db, user, budgetSystemRight());
    if (!acting)
        return acting;
    // Refused after all: the actor the check made, with why not.
    const auto refuse = [&acting](const db::WriteResult &why) {
        acting.refusal = why;
        return acting;
    };
    const db::HoldOutcome held = db::holdAsRead(db, system, db::Lock::Update, QStringLiteral("预算体系的审批路径"));
    if (held.refusal && held.refusal->kind == db::WriteResult::Kind::Gone)
        return refuse(*held.refusal);
    // A plan in approval refuses whatever else changed: reloading would not
    // let the write through.
    if (const QString why = planInApproval(db, system.key().toLongLong()); !why.isEmpty())
        return refuse(db::WriteResult::refused(why));
    if (held.refusal)
        return refuse(*held.refusal);
    if (const QString why = choice ? refusedChoice(db, stepAtTheDoor(*choice)) : QString(); !why.isEmpty())
        return refuse(db::WriteResult::refused(why));
    return acting;
}

db::WriteResult addPlanStep(const db::Db &db, const core::ActingUser &user, const SystemImage &system,
                            const StepInput &in) {
    db::GuardedWrite guard;
    return addStep<PlanApprovalStep>(db, user, system, in);
}

db::WriteResult updatePlanStep(const db::Db &db, const core::ActingUser &user, const SystemImage &system,
                               const db::Image<PlanApprovalStep> &step, const StepInput &in) {
    db::GuardedWrite guard;
    return updateStep(db, user, system, step, in);
}

db::WriteResult deletePlanStep(const db::Db &db, const core::ActingUser &user, const SystemImage &system,
                               const db::ListImage<PlanApprovalStep> &steps, const db::Image<PlanApprovalStep> &step) {
    db::GuardedWrite guard;
    return deleteStep(db, user, system, steps, step);
}

db::WriteResult swapPlanSteps(const db::Db &db, const core::ActingUser &user, const SystemImage &system,
                              const db::Image<PlanApprovalStep> &step, const db::Image<PlanApprovalStep> &other) {
    db::GuardedWrite guard;
    return swapSteps(db, user, system, step, other);
}

db::WriteResult setParallelApproval(const db::Db &db, const core::ActingUser &user,
                                    const SystemImage &system, bool parallel) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    if (const auto refusal = openSteps(db, user, system, nullptr))
        return *refusal;
    db.exec(QStringLiteral("UPDATE 预算体系索引 SET 平行审批 = ? WHERE ID = ?"), {parallel ? 1 : 0, system.key()});
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult addAdjustmentStep(const db::Db &db, const core::ActingUser &user,
                                  const db::Image<AdjustmentApprovalPath> &path, const StepInput &in) {
    db::GuardedWrite guard;
    return addStep<AdjustmentApprovalStep>(db, user, path, in);
}

db::WriteResult updateAdjustmentStep(const db::Db &db, const core::ActingUser &user,
                                     const db::Image<AdjustmentApprovalPath> &path,
                                     const db::Image<AdjustmentApprovalStep> &step, const StepInput &in) {
    db::GuardedWrite guard;
    return updateStep(db, user, path, step, in);
}

db::WriteResult deleteAdjustmentStep(const db::Db &db, const core::ActingUser &user,
                                     const db::Image<AdjustmentApprovalPath> &path,
                                     const db::ListImage<AdjustmentApprovalStep> &steps,
                                     const db::Image<AdjustmentApprovalStep> &step) {
    db::GuardedWrite guard;
    return deleteStep(db, user, path, steps, step);
}

db::WriteResult swapAdjustmentSteps(const db::Db &db, const core::ActingUser &user,
                                    const db::Image<AdjustmentApprovalPath> &path,
                                    const db::Image<AdjustmentApprovalStep> &step,
                                    const db::Image<AdjustmentApprovalStep> &other) {
    db::GuardedWrite guard;
    return swapSteps(db, user, path, step, other);
}

}  // namespace plan::budgetsystem
