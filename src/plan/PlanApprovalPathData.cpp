#include "plan/PlanApprovalPathData.h"

#include "core/PostHolders.h"
#include "plan/DeptPlanData.h"
#include "platform/db/RowLock.h"
#include "platform/util/DoorChecks.h"

#include <QDate>
#include <variant>

namespace plan::budgetsystem {

namespace {

// Opens a write of the steps under one parent inside the caller's
// transaction: the value the steps name the parent by, or the result that
// ends the write.
using Opened = std::variant<QVariant, db::WriteResult>;

// Where a kind of step is kept: fixed names, never outside text.
struct StepTable {
    QString table;         // the steps
    QString numberColumn;  // their place, 1..n under one parent
    QString parentColumn;  // the column naming the parent
    bool hasRemark;        // steps carry a 备注, and a start date
    const db::RecordShape &(*record)();
    Opened (*open)(const db::Db &, qint64 parentId, const StepInput *choice);
};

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

Opened openPlanSteps(const db::Db &db, qint64 systemId, const StepInput *choice) {
    if (const auto ended = openPlanPathWrite(db, systemId, choice))
        return *ended;
    return QVariant(systemId);
}

// The steps of an adjustment path hang under the path's row, by its number.
Opened openAdjustmentSteps(const db::Db &db, qint64 pathId, const StepInput *choice) {
    const QString paths = QStringLiteral("预算调整审批路径设置");
    if (!db::lockRow(db, paths, QStringLiteral("ID"), pathId, db::Lock::Update))
        return db::WriteResult::gone();
    if (const QString why = choice ? refusedChoice(db, *choice) : QString(); !why.isEmpty())
        return db::WriteResult::refused(why);
    return db.scalar(QStringLiteral("SELECT 审批路径编号 FROM 预算调整审批路径设置 WHERE ID = ?"), {pathId});
}

const StepTable kPlanSteps{QStringLiteral("预算审核路径设置"), QStringLiteral("环节序号"), QStringLiteral("体系ID"), true,
                           &planStepRecord, &openPlanSteps};
const StepTable kAdjustmentSteps{QStringLiteral("预算调整审批路径"), QStringLiteral("审批序号"),
                                 QStringLiteral("审批路径编号"), false, &adjustmentStepRecord, &openAdjustmentSteps};

QString stepWhat(const StepTable &t, const db::RecordImage &asRead) {
    return QStringLiteral("第%1审批环节").arg(asRead.value(t.numberColumn).toString());
}

// Holds the step as read, which must still hang under the parent; its
// number as stored, or the result that ends the write.
std::variant<int, db::WriteResult> holdStep(const db::Db &db, const StepTable &t, const QVariant &parent,
                                            const db::RecordImage &asRead) {
    const db::HoldOutcome held = db::holdAsRead(db, asRead, db::Lock::Update, stepWhat(t, asRead));
    if (!held)
        return *held.refusal;
    if (db::comparedText(held.stored.value(t.parentColumn)) != db::comparedText(parent))
        return db::WriteResult::gone(stepWhat(t, asRead));
    return held.stored.value(t.numberColumn).toInt();
}

std::vector<PathStep> loadSteps(const db::Db &db, const StepTable &t, const QVariant &parent) {
    std::vector<PathStep> out;
    const QString sql = QStringLiteral(
        "SELECT a.ID, a.%1, a.部门编号, b.职能部门名称, a.岗位编号, c.岗位名称, %2, a.%4 FROM %3 a "
        "LEFT JOIN 职能部门new b ON a.部门编号 = b.职能部门编号 LEFT JOIN 岗位信息new c ON a.岗位编号 = c.岗位代号 "
        "WHERE a.%4 = ? ORDER BY a.%1, a.ID").arg(t.numberColumn, t.hasRemark ? QStringLiteral("a.备注") : QStringLiteral("NULL"),
                                                 t.table, t.parentColumn);
    for (const QSqlRecord &r : db.rows(sql, {parent}))
        out.push_back({r.value(0).toLongLong(), r.value(1).toInt(), r.value(2).toString(), r.value(3).toString(),
                       r.value(4).toString(), r.value(5).toString(), r.value(6).toString(),
                       db::RecordImage(t.record(), r)});
    return out;
}

db::WriteResult addStep(const db::Db &db, const StepTable &t, qint64 parentId, const StepInput &given) {
    const StepInput in = stepAtTheDoor(given);
    db::Transaction tx(db);
    const Opened opened = t.open(db, parentId, &in);
    if (const auto *ended = std::get_if<db::WriteResult>(&opened))
        return *ended;
    const QVariant &parent = std::get<QVariant>(opened);
    // After the last stored step, hidden ones too: counting the listed steps
    // gave a number a hidden step already held.
    const int number = db.scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) + 1 FROM %2 WHERE %3 = ?")
                                     .arg(t.numberColumn, t.table, t.parentColumn),
                                 {parent})
                           .toInt();
    const qint64 id =
        t.hasRemark
            ? db.insertReturningId(QStringLiteral("INSERT INTO %1 (%2, %3, 部门编号, 岗位编号, 起始日期, 备注) VALUES (?, ?, ?, ?, ?, ?)")
                                       .arg(t.table, t.parentColumn, t.numberColumn),
                                   {parent, number, in.departmentCode, in.postCode, QDate::currentDate(),
                                    db::orNull(in.remark)})
            : db.insertReturningId(QStringLiteral("INSERT INTO %1 (%2, %3, 部门编号, 岗位编号) VALUES (?, ?, ?, ?)")
                                       .arg(t.table, t.parentColumn, t.numberColumn),
                                   {parent, number, in.departmentCode, in.postCode});
    tx.commit();
    return db::WriteResult::done(id);
}

db::WriteResult updateStep(const db::Db &db, const StepTable &t, qint64 parentId, const db::RecordImage &asRead,
                           const StepInput &given) {
    const StepInput in = stepAtTheDoor(given);
    db::Transaction tx(db);
    const Opened opened = t.open(db, parentId, &in);
    if (const auto *ended = std::get_if<db::WriteResult>(&opened))
        return *ended;
    const auto held = holdStep(db, t, std::get<QVariant>(opened), asRead);
    if (const auto *ended = std::get_if<db::WriteResult>(&held))
        return *ended;
    if (t.hasRemark)
        db.exec(QStringLiteral("UPDATE %1 SET 部门编号 = ?, 岗位编号 = ?, 备注 = ? WHERE ID = ?").arg(t.table),
                {in.departmentCode, in.postCode, db::orNull(in.remark), asRead.key()});
    else
        db.exec(QStringLiteral("UPDATE %1 SET 部门编号 = ?, 岗位编号 = ? WHERE ID = ?").arg(t.table),
                {in.departmentCode, in.postCode, asRead.key()});
    tx.commit();
    return db::WriteResult::done();
}

// Step numbers are unique under a parent (an index holds it), and the
// database checks a row as it changes it: numbers moved in one statement
// pass through negative ones first, which no step carries.
void moveLaterStepsUp(const db::Db &db, const StepTable &t, const QVariant &parent, int deleted) {
    db.exec(QStringLiteral("UPDATE %1 SET %2 = 1 - %2 WHERE %3 = ? AND %2 > ?").arg(t.table, t.numberColumn, t.parentColumn),
            {parent, deleted});
    db.exec(QStringLiteral("UPDATE %1 SET %2 = -%2 WHERE %3 = ? AND %2 < 0").arg(t.table, t.numberColumn, t.parentColumn),
            {parent});
}

db::WriteResult deleteStep(const db::Db &db, const StepTable &t, qint64 parentId, const db::RecordImage &asRead) {
    db::Transaction tx(db);
    const Opened opened = t.open(db, parentId, nullptr);
    if (const auto *ended = std::get_if<db::WriteResult>(&opened))
        return *ended;
    const QVariant &parent = std::get<QVariant>(opened);
    const auto held = holdStep(db, t, parent, asRead);
    if (const auto *ended = std::get_if<db::WriteResult>(&held))
        return *ended;
    db.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(t.table), {asRead.key()});
    moveLaterStepsUp(db, t, parent, std::get<int>(held));
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult swapSteps(const db::Db &db, const StepTable &t, qint64 parentId, const db::RecordImage &step,
                          const db::RecordImage &other) {
    if (db::comparedText(step.key()) == db::comparedText(other.key()))
        return db::WriteResult::refused(QStringLiteral("一个审批环节不能与它自己交换位置"));
    db::Transaction tx(db);
    const Opened opened = t.open(db, parentId, nullptr);
    if (const auto *ended = std::get_if<db::WriteResult>(&opened))
        return *ended;
    const QVariant &parent = std::get<QVariant>(opened);
    const auto a = holdStep(db, t, parent, step);
    if (const auto *ended = std::get_if<db::WriteResult>(&a))
        return *ended;
    const auto b = holdStep(db, t, parent, other);
    if (const auto *ended = std::get_if<db::WriteResult>(&b))
        return *ended;
    const QString set = QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ?").arg(t.table, t.numberColumn);
    db.exec(set, {-std::get<int>(a), step.key()});
    db.exec(set, {std::get<int>(a), other.key()});
    db.exec(set, {std::get<int>(b), step.key()});
    tx.commit();
    return db::WriteResult::done();
}

}  // namespace

const db::RecordShape &planStepRecord() {
    static const db::RecordShape shape{kPlanSteps.table, QStringLiteral("ID"),
                                       {QStringLiteral("体系ID"), QStringLiteral("环节序号"), QStringLiteral("部门编号"),
                                        QStringLiteral("岗位编号"), QStringLiteral("备注")}};
    return shape;
}

const db::RecordShape &adjustmentStepRecord() {
    static const db::RecordShape shape{kAdjustmentSteps.table, QStringLiteral("ID"),
                                       {QStringLiteral("审批路径编号"), QStringLiteral("审批序号"), QStringLiteral("部门编号"),
                                        QStringLiteral("岗位编号")}};
    return shape;
}

StepInput stepAtTheDoor(StepInput in) {
    in.departmentCode = door::code(in.departmentCode);
    in.postCode = door::code(in.postCode);
    return in;
}

std::vector<PathStep> loadPlanSteps(const db::Db &db, qint64 systemId) { return loadSteps(db, kPlanSteps, systemId); }

std::vector<PostChoice> postsInForce(const db::Db &db, const QString &departmentCode) {
    std::vector<PostChoice> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT 岗位代号, 岗位名称 FROM 岗位信息new p WHERE 职能部门代号 = ? "
                                                      "AND %1 ORDER BY 岗位代号")
                                           .arg(core::postInForce(db, QStringLiteral("p"))),
                                       {departmentCode}))
        out.push_back({r.value(0).toString(), r.value(1).toString()});
    return out;
}

std::optional<db::WriteResult> openPlanPathWrite(const db::Db &db, qint64 systemId, const StepInput *choice) {
    if (!db::lockRow(db, QStringLiteral("预算体系索引"), QStringLiteral("ID"), systemId, db::Lock::Update))
        return db::WriteResult::gone();
    if (const QString why = planInApproval(db, systemId); !why.isEmpty())
        return db::WriteResult::refused(why);
    if (const QString why = choice ? refusedChoice(db, stepAtTheDoor(*choice)) : QString(); !why.isEmpty())
        return db::WriteResult::refused(why);
    return std::nullopt;
}

db::WriteResult addPlanStep(const db::Db &db, qint64 systemId, const StepInput &in) {
    return addStep(db, kPlanSteps, systemId, in);
}

db::WriteResult updatePlanStep(const db::Db &db, qint64 systemId, const db::RecordImage &asRead, const StepInput &in) {
    return updateStep(db, kPlanSteps, systemId, asRead, in);
}

db::WriteResult deletePlanStep(const db::Db &db, qint64 systemId, const db::RecordImage &asRead) {
    return deleteStep(db, kPlanSteps, systemId, asRead);
}

db::WriteResult swapPlanSteps(const db::Db &db, qint64 systemId, const db::RecordImage &step,
                              const db::RecordImage &other) {
    return swapSteps(db, kPlanSteps, systemId, step, other);
}

db::WriteResult setParallelApproval(const db::Db &db, qint64 systemId, bool parallel) {
    db::Transaction tx(db);
    if (const auto refusal = openPlanPathWrite(db, systemId))
        return *refusal;
    db.exec(QStringLiteral("UPDATE 预算体系索引 SET 平行审批 = ? WHERE ID = ?"), {parallel ? 1 : 0, systemId});
    tx.commit();
    return db::WriteResult::done();
}

std::vector<PathStep> loadAdjustmentSteps(const db::Db &db, qint64 pathId) {
    const QVariant number = db.scalar(QStringLiteral("SELECT 审批路径编号 FROM 预算调整审批路径设置 WHERE ID = ?"), {pathId});
    return number.isNull() ? std::vector<PathStep>{} : loadSteps(db, kAdjustmentSteps, number);
}

db::WriteResult addAdjustmentStep(const db::Db &db, qint64 pathId, const StepInput &in) {
    return addStep(db, kAdjustmentSteps, pathId, in);
}

db::WriteResult updateAdjustmentStep(const db::Db &db, qint64 pathId, const db::RecordImage &asRead,
                                     const StepInput &in) {
    return updateStep(db, kAdjustmentSteps, pathId, asRead, in);
}

db::WriteResult deleteAdjustmentStep(const db::Db &db, qint64 pathId, const db::RecordImage &asRead) {
    return deleteStep(db, kAdjustmentSteps, pathId, asRead);
}

db::WriteResult swapAdjustmentSteps(const db::Db &db, qint64 pathId, const db::RecordImage &step,
                                    const db::RecordImage &other) {
    return swapSteps(db, kAdjustmentSteps, pathId, step, other);
}

}  // namespace plan::budgetsystem
