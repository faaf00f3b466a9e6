#include "contracts/ContractCirculation.h"

#include "contracts/ContractState.h"
#include "contracts/ContractTypes.h"
#include "core/Connection.h"
#include "core/MenuPrivileges.h"
#include "core/PostHolders.h"
#include "funds/DepartmentPosts.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
#include "platform/db/TextLengths.h"
#include "platform/util/Dates.h"

#include <QSqlRecord>
#include <optional>

namespace contracts::circulation {

namespace {

// The condition that the user holds the post of the record `r` (an alias,
// or the table's name) now; binds the user's 工号.
QString heldByUser(const db::Db &db, const QString &r) {
    return core::heldByUser(db, r + QStringLiteral(".岗位编号"), r + QStringLiteral(".部门编号"));
}

// Why the user cannot answer the record now: answered meanwhile, or its post
// is no longer his (the refusal names the contract and the step, and why:
// the post or its department ended or has not started, he has left, it is
// another's); nothing when he can, the record's post then held with its
// department and his assignment to it until the answer commits (it may be a
// post other than the one he logged in at).
std::optional<db::WriteResult> unanswerable(const db::Db &db, qint64 recordId, const core::Actor &actor) {
    const auto r = db.rows(QStringLiteral("SELECT 日期, 合同编号, 部门编号, 岗位编号 FROM 合同流转信息表 WHERE ID = ?"),
                           {recordId});
    if (r.empty())
        return db::WriteResult::gone();
    if (!r[0].isNull(0))
        return db::WriteResult::changedMeanwhile();
    const QString dept = r[0].value(2).toString(), post = r[0].value(3).toString();
    if (core::holdStandingAt(db, actor, dept, post))
        return std::nullopt;
    const QString why = core::standingRefusal(db, actor.employeeId, post, dept)
                            .value_or(QStringLiteral("您现在已不担任岗位“%1”").arg(core::deptAndPostNames(db, dept, post)));
    return db::WriteResult::refused(
        QStringLiteral("合同“%1”的会签环节（%2）的岗位现在不由您担任（%3），不能会签。\n流转合同信息将重新读取。")
            .arg(r[0].value(1).toString(), core::deptAndPostNames(db, dept, post), why));
}

void addRecord(const db::Db &db, const QString &number, int step, const Step &s) {
    db.execAffected(QStringLiteral("INSERT INTO 合同流转信息表 (合同编号, 环节序号, 部门编号, 岗位编号, 决策权)"
                                   " VALUES (?, ?, ?, ?, ?)"),
                    {number, step, s.department, s.post, s.decisionRight ? 1 : 0});
}

// Ends a circulation once: the contract row is locked by the caller, and the
// condition keeps a second end from overwriting the first.
void end(const db::Db &db, const QString &number, bool passed) {
    db.execAffected(QStringLiteral("UPDATE 合同信息 SET 流转结束日期 = %1, 流转通过 = ?"
                                   " WHERE 合同编号 = ? AND 流转结束日期 IS NULL")
                        .arg(db.dialect().now()),
                    {passed ? 1 : 0, number});
}

// Holds the pending countersign records `where` names, which a write answers
// or takes away with their step: nobody edits a pending record (the in-tray
// acts on it by its handle, and the condition on 日期 stands in each
// statement), and the contract they are under is held for update first.
void holdPendingRecords(const db::Db &db, const QString &where, const QVariantList &values) {
    std::vector<qint64> ids;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT ID FROM 合同流转信息表 WHERE ") + where, values))
        ids.push_back(r.value(0).toLongLong());
    db::lockRowsInKeyOrder(db, QStringLiteral("合同流转信息表"), QStringLiteral("ID"), std::move(ids), db::Lock::Update);
}

int count(const db::Db &db, const QString &where, const QVariantList &values) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 合同流转信息表 WHERE ") + where, values).toInt();
}

// The highest step with a record: every step up to it has circulated.
int currentStep(const db::Db &db, const QString &number) {
    const QVariant v =
        db.scalar(QStringLiteral("SELECT MAX(环节序号) FROM 合同流转信息表 WHERE 合同编号 = ?"), {number});
    return v.isNull() ? -1 : v.toInt();
}

// Opens the step after `current` (a record per path row of the next number)
// and tells whether there was one.
bool openNextStep(const db::Db &db, const QString &number, int current) {
    const QVariant next = db.scalar(
        QStringLiteral("SELECT MIN(环节序号) FROM 合同实际流转路径设置 WHERE 合同编号 = ? AND 环节序号 > ?"),
        {number, current});
    if (next.isNull())
        return false;
    for (const PathRow &row : path(db, number))
        if (row.step == next.toInt())
            addRecord(db, number, row.step, row.what);
    return true;
}

}  // namespace

QString InTrayEntry::text() const {
    QString t = number + QLatin1Char(' ') + name + QLatin1Char('[');
    if (signing.isValid())
        t += signing.toString(QStringLiteral("yyyy-MM-dd"));
    return t + QLatin1Char(']');
}

const db::StateTable<Phase, Action> &circulationStates() {
    static const db::StateTable<Phase, Action> table{
        {Phase::Open, {Action::Submit, Action::ApproveDirectly}},
        {Phase::Closed, {}},
        {Phase::Running, {Action::Answer, Action::EditPath}},
        {Phase::Passed, {}},
        {Phase::NotPassed, {}},
    };
    return table;
}

db::HoldOutcome holdCountersignedContract(const db::Db &db, const QString &number, const QString &which,
                                          const QStringList &alsoRead) {
    return db::holdListed(db, ContractNamedByNumber::handleOf(number), db::Lock::Update, which, alsoRead);
}

namespace {

QString notSubmittableText(const QString &state) {
    return state.isEmpty() ? QStringLiteral("该合同没有合同状态，不能提交流转")
                           : QStringLiteral("该合同的状态为“%1”，不能提交流转").arg(state);
}

QString refusalOf(Phase phase, Action action, const QString &contractState) {
    switch (action) {
    case Action::Submit:
    case Action::ApproveDirectly:
        return phase == Phase::Closed ? notSubmittableText(contractState) : kAlreadySubmitted;
    case Action::Answer:
        return phase == Phase::Open || phase == Phase::Closed ? QStringLiteral("该合同尚未提交流转，不能会签")
                                                              : QStringLiteral("该合同的流转已经结束，不能会签");
    case Action::EditPath: return kNotInCirculation;
    }
    return {};
}

// The kind as the stored row says it (合同信息.环节序号), else as the
// records or the path say it.
bool parallelOf(const db::Db &db, const QString &number, const QVariant &stamped) {
    if (!stamped.isNull())
        return stamped.toInt() == 0;
    const QVariant first =
        db.scalar(QStringLiteral("SELECT 环节序号 FROM 合同流转信息表 WHERE 合同编号 = ? ORDER BY 环节序号, ID LIMIT 1"),
                  {number});
    if (!first.isNull())
        return first.toInt() == 0;
    const QVariant mode = db.scalar(QStringLiteral("SELECT 单级流转 FROM 合同实际流转路径设置 WHERE 合同编号 = ?"
                                                   " ORDER BY 环节序号, ID LIMIT 1"),
                                    {number});
    return mode.isNull() || mode.toInt() != 0;
}

// The phase of a stored contract row (with the contract's state columns):
// submitted, its circulation's; before that, Open while the contract's own
// state offers submission.
Phase phaseOf(const QSqlRecord &stored, const QDate &today) {
    if (!stored.value(QStringLiteral("提交日期")).isNull()) {
        if (stored.value(QStringLiteral("流转结束日期")).isNull())
            return Phase::Running;
        return stored.value(QStringLiteral("流转通过")).toInt() != 0 ? Phase::Passed : Phase::NotPassed;
    }
    return contractStateOf(stored, today) == ContractState::Entering ? Phase::Open : Phase::Closed;
}

QString whichCirculation(const QString &number) { return QStringLiteral("合同%1").arg(number); }

// What a write holds of a circulation: the refusal, or the contract held
// with its phase, its kind (which belongs to the circulation: its submission
// stamps it, not whatever rows its path has left), its number and its
// department.
struct HeldCirculation {
    std::optional<db::WriteResult> refusal;
    Phase phase = Phase::Open;
    bool parallel = false;
    QString number, department;
    explicit operator bool() const { return !refusal; }
};

QStringList circulationColumns() {
    return contractStateColumns() << QStringLiteral("环节序号") << QStringLiteral("对应部门");
}

// Judges the contract row `held` found for `action` (the writers of one
// circulation take turns on that row until their transactions end): gone,
// refused naming its state when the state does not offer the action,
// changed meanwhile, or held.
HeldCirculation judge(const db::Db &db, const db::HoldOutcome &held, Action action) {
    HeldCirculation out;
    QString contractState;
    const db::RecordStates<Phase, Action> states{
        &circulationStates(), circulationColumns(),
        [&](const QSqlRecord &stored, const QDate &today) {
            contractState = stored.value(QStringLiteral("合同状态")).toString();
            return phaseOf(stored, today);
        },
        [&](Phase phase, Action a) { return refusalOf(phase, a, contractState); }};
    const auto judged = db::detail::stateOfHeld(states, held, action, core::serverDate(db));
    out.refusal = judged.refusal;
    out.phase = judged.state;
    out.number = judged.stored.value(QStringLiteral("合同编号")).toString();
    out.department = judged.stored.value(QStringLiteral("对应部门")).toString();
    if (!out.refusal && judged.state == Phase::Running)
        out.parallel = parallelOf(db, out.number, judged.stored.value(QStringLiteral("环节序号")));
    return out;
}

// Holds the contract as its window read it. Must run inside a transaction.
HeldCirculation holdCirculation(const db::Db &db, const db::Image<CirculatedContract> &asRead, Action action) {
    const QString which = whichCirculation(asRead.value(QStringLiteral("合同编号")).toString());
    return judge(db, db::holdAsRead(db, asRead, db::Lock::Update, which, circulationColumns()), action);
}

// Holds the contract a countersign record names, by its number: an answer
// shows nothing of the contract to compare.
HeldCirculation holdCirculationOf(const db::Db &db, const QString &number, Action action) {
    return judge(db, holdCountersignedContract(db, number, whichCirculation(number), circulationColumns()), action);
}

// The rights of the circulation's acts: the menu control of the window whose
// act it is; the superuser sees every menu item, and each of these windows
// is his too, except the in-tray, which lists the posts one holds.
const core::Right kEditorRight{kRegisterControl, QStringLiteral("合同信息"), true};
const core::Right kSubmissionRight{kSubmissionControl, QStringLiteral("合同提交流转"), true};
const core::Right kInTrayRight{kInTrayControl, QStringLiteral("合同流转信息"), false};
const core::Right kPathEditRight{kPathEditControl, QStringLiteral("合同流转路径修改"), true};

}  // namespace

// The whole contract: a submission or a direct approval passes the contract
// the user saw, so a change of its amount or counterpart meanwhile is one
// he has not seen.
const db::RecordShape &CirculatedContract::shape() {
    return wholeContract();
}

const db::RecordShape &PathStep::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("合同实际流转路径设置"), QStringLiteral("ID"));
    return shape;
}

const db::RecordShape &CountersignRecord::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("合同流转信息表"), QStringLiteral("ID"));
    return shape;
}

bool isParallel(const db::Db &db, const QString &number) {
    return parallelOf(db, number,
                      db.scalar(QStringLiteral("SELECT 环节序号 FROM 合同信息 WHERE 合同编号 = ?"), {number}));
}

std::optional<QString> actingRefusal(const db::Db &db, const core::LogonContext &who, const QString &control,
                                     const QString &noRight) {
    if (auto why = core::standingRefusal(db, who.LogonUserId, who.LogonPostCode, who.LogonDeptCode))
        return why;
    if (!control.isEmpty() && !core::privileges::mayUse(db, who, control))
        return noRight;
    return std::nullopt;
}

std::optional<QString> stepRefusal(const db::Db &db, const Step &step) {
    const bool departmentExists =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM 职能部门new WHERE 职能部门编号 = ?"), {step.department}).toInt() > 0;
    if (!departmentExists || !funds::postBelongsToDepartment(db, step.post, step.department))
        return funds::postNotOfDepartmentText(step.post, step.department);
    if (const auto nobody = core::unansweredPost(db, step.department, step.post))
        return QStringLiteral("会签环节") + nobody->text() + QStringLiteral("，没有人能够会签，请重新选择");
    return std::nullopt;
}

std::optional<QString> submissionRefusal(const db::Db &db, const QString &number) {
    const auto rows = db.rows(QStringLiteral("SELECT %1 FROM 合同信息 WHERE 合同编号 = ?")
                                  .arg(contractStateColumns().join(QStringLiteral(", "))),
                              {number});
    if (rows.empty())
        return kNoSuchContract;
    switch (phaseOf(rows.front(), core::serverDate(db))) {
    case Phase::Open: return std::nullopt;
    case Phase::Closed: return notSubmittableText(rows.front().value(QStringLiteral("合同状态")).toString());
    default: return kAlreadySubmitted;
    }
}

db::WriteResult submit(const db::Db &db, const core::ActingUser &user, const db::Image<CirculatedContract> &contract,
                       const std::vector<Step> &steps, Mode mode, SubmittedFrom from) {
    db::GuardedWrite guard;
    if (steps.empty())
        return db::WriteResult::refused(kNoSteps);
    const bool parallel = mode == Mode::Parallel;
    return db::refuseTooLongText([&] {
        db::Transaction tx(db);
        const core::Acting acting = core::actAs(db, user, from == SubmittedFrom::Editor ? kEditorRight : kSubmissionRight);
        if (!acting)
            return *acting.refusal;
        const HeldCirculation held = holdCirculation(db, contract, Action::Submit);
        if (!held)
            return *held.refusal;
        // The editor reaches the contracts its register lists; the submission
        // window takes any contract by number.
        if (from == SubmittedFrom::Editor)
            if (auto refusal = core::reachRefusal(db, acting.actor, held.department, kEveryDepartmentRight))
                return *refusal;
        for (const Step &s : steps)
            if (const auto why = stepRefusal(db, s))
                return db::WriteResult::refused(*why);
        const QString &number = held.number;
        // The stamp carries the step the circulation starts at, which keeps its
        // kind: 0 on a parallel path, the first step's 1.
        db.execAffected(QStringLiteral("UPDATE 合同信息 SET 提交日期 = %1, 环节序号 = ? WHERE ID = ?").arg(db.dialect().now()),
                        {parallel ? 0 : 1, contract.key()});
        // Rows left by a contract of the same number that was deleted are not
        // this contract's path; no window shows them before it is submitted.
        for (const QString &table : {QStringLiteral("合同实际流转路径设置"), QStringLiteral("合同流转信息表")}) {
            db::lockRow(db, table, QStringLiteral("合同编号"), number, db::Lock::Update);
            db.execAffected(QStringLiteral("DELETE FROM %1 WHERE 合同编号 = ?").arg(table), {number});
        }
        for (size_t i = 0; i < steps.size(); ++i) {
            const int step = parallel ? 0 : int(i) + 1;
            const Step &s = steps[i];
            db.execAffected(QStringLiteral("INSERT INTO 合同实际流转路径设置 (合同编号, 部门编号, 岗位编号, 决策权, 环节序号, 单级流转)"
                                           " VALUES (?, ?, ?, ?, ?, ?)"),
                            {number, s.department, s.post, s.decisionRight ? 1 : 0, step, parallel ? 1 : 0});
            if (parallel || i == 0)
                addRecord(db, number, step, s);
        }
        tx.commit();
        return db::WriteResult::done();
    });
}

db::WriteResult answer(const db::Db &db, const core::ActingUser &user, const db::ListHandle<CountersignRecord> &record,
                       Answer ans, const QString &opinion) {
    db::GuardedWrite guard;
    return db::refuseTooLongText([&] {
        db::Transaction tx(db);
        const core::Acting acting = core::actAs(db, user, kInTrayRight);
        if (!acting)
            return *acting.refusal;
        const QString &userId = acting.actor.employeeId;
        const qint64 recordId = record.key().toLongLong();
        const QVariant numberValue =
            db.scalar(QStringLiteral("SELECT 合同编号 FROM 合同流转信息表 WHERE ID = ?"), {recordId});
        if (numberValue.isNull())
            return db::WriteResult::gone();
        const QString number = numberValue.toString();
        // The contract row is held first, so answers of one contract take turns
        // and the one that leaves nothing pending ends the circulation once.
        const HeldCirculation held = holdCirculationOf(db, number, Action::Answer);
        if (!held) {
            // A record answered meanwhile tells the in-tray it is stale, whatever
            // that answer did to the circulation.
            if (!db.scalar(QStringLiteral("SELECT 日期 FROM 合同流转信息表 WHERE ID = ?"), {recordId}).isNull())
                return db::WriteResult::changedMeanwhile();
            return *held.refusal;
        }
        if (auto refusal = unanswerable(db, recordId, acting.actor))
            return *refusal;

        const bool parallel = held.parallel;
        const int current = currentStep(db, number);
        QString where =
            QStringLiteral("合同编号 = ? AND 日期 IS NULL AND ") + heldByUser(db, QStringLiteral("合同流转信息表"));
        QVariantList values{number, userId};
        if (!parallel) {
            where += QStringLiteral(" AND 环节序号 = ?");
            values << current;
        }
        // The answer stands for every pending record of his posts: each
        // other post is held as the record's own, or its record is left
        // pending (its post ended just now).
        for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT DISTINCT 部门编号, 岗位编号 FROM 合同流转信息表 WHERE ") +
                                               where + QStringLiteral(" ORDER BY 部门编号, 岗位编号"),
                                           values))
            core::holdStandingAt(db, acting.actor, r.value(0).toString(), r.value(1).toString());
        holdPendingRecords(db, where, values);
        const int answered = db.execAffected(
            QStringLiteral("UPDATE 合同流转信息表 SET 意见 = ?, 同意 = ?, 日期 = %1 WHERE ").arg(db.dialect().now()) + where,
            QVariantList{opinion, ans == Answer::Agree ? 1 : 0} + values);
        if (answered == 0)
            return db::WriteResult::changedMeanwhile();

        const bool vetoed = count(db, QStringLiteral("合同编号 = ? AND 同意 = 0 AND 决策权 = 1"), {number}) > 0;
        if (parallel) {
            if (count(db, QStringLiteral("合同编号 = ? AND 日期 IS NULL"), {number}) == 0)
                end(db, number, !vetoed);
        } else if (ans == Answer::Disagree && vetoed) {
            end(db, number, false);
        } else if (count(db, QStringLiteral("合同编号 = ? AND 日期 IS NULL AND 环节序号 = ?"), {number, current}) == 0) {
            if (!openNextStep(db, number, current))
                end(db, number, true);
        }
        tx.commit();
        return db::WriteResult::done();
    });
}

State state(const db::Db &db, const QString &number) {
    const auto rows = db.rows(QStringLiteral("SELECT 提交日期, 流转结束日期, 流转通过 FROM 合同信息 WHERE 合同编号 = ?"),
                              {number});
    if (rows.empty())
        return State::Missing;
    const QSqlRecord &r = rows.front();
    if (r.value(0).isNull())
        return State::NotSubmitted;
    if (r.value(1).isNull())
        return State::InCirculation;
    return r.value(2).toInt() != 0 ? State::Passed : State::NotPassed;
}

std::optional<ContractHead> contractHead(const db::Db &db, const QString &number) {
    const auto rows = db.rows(QStringLiteral("SELECT ID, 合同编号, 合同名称, 合同类型, 提交日期, 流转结束日期, 流转通过, 环节序号"
                                             ", ") + CirculatedContract::shape().selectList() + QStringLiteral(" FROM 合同信息 WHERE 合同编号 = ?"),
                              {number});
    if (rows.empty())
        return std::nullopt;
    const QSqlRecord &r = rows.front();
    State s = State::NotSubmitted;
    if (!r.isNull(4))
        s = r.isNull(5) ? State::InCirculation : r.value(6).toInt() != 0 ? State::Passed : State::NotPassed;
    return ContractHead{r.value(2).toString(), r.value(3).toString(), s, CirculatedContract::imageOf(r)};
}

std::vector<InTrayEntry> inTray(const db::Db &db, const QString &userId) {
    // A contract is listed when it has a path and a known type; the path is
    // tested with EXISTS so that a record is listed once.
    std::vector<InTrayEntry> out;
    db::SharedTexts shared;  // categories and subjects repeat over the contracts
    db.eachRow(
        QStringLiteral("SELECT r.ID, c.合同编号, c.合同名称, c.合同签订日期, t.合同类别, t.对应科目"
                       " FROM 合同流转信息表 r"
                       " JOIN 合同信息 c ON c.合同编号 = r.合同编号"
                       " JOIN 合同类型 t ON t.合同类型编号 = c.合同类型"
                       " WHERE r.日期 IS NULL AND ") + heldByUser(db, QStringLiteral("r")) + QStringLiteral(
                       " AND c.流转结束日期 IS NULL"
                       " AND EXISTS (SELECT 1 FROM 合同实际流转路径设置 p WHERE p.合同编号 = c.合同编号)"
                       " ORDER BY c.提交日期, r.ID"),
        {userId}, [&out, &shared](const db::Db::Row &r) {
            out.push_back({r.value(0).toLongLong(), r.text(1), r.text(2), r.date(3), r.sharedText(4, shared),
                           r.sharedText(5, shared), CountersignRecord::handleOf(r.value(0))});
        });
    return out;
}

std::vector<Opinion> opinions(const db::Db &db, const QString &number) {
    const auto rows = db.rows(QStringLiteral("SELECT r.ID, r.环节序号, r.部门编号, d.职能部门名称, e.姓名, r.日期, r.意见, r.同意"
                                             " FROM 合同流转信息表 r"
                                             " LEFT JOIN 职能部门new d ON d.职能部门编号 = r.部门编号"
                                             " LEFT JOIN 岗位信息new p ON p.岗位代号 = r.岗位编号"
                                             " LEFT JOIN 员工档案 e ON e.工号 = p.工号"
                                             " WHERE r.合同编号 = ? ORDER BY r.环节序号, r.ID"),
                              {number});
    std::vector<Opinion> out;
    for (const QSqlRecord &r : rows)
        out.push_back({r.value(0).toLongLong(), r.value(1).toInt(), r.value(2).toString() + QLatin1Char(' ') + r.value(3).toString(),
                       r.value(4).toString(), dates::fromDb(r.value(5)), r.value(6).toString(), r.value(7)});
    return out;
}

std::vector<PathRow> path(const db::Db &db, const QString &number) {
    const auto rows = db.rows(QStringLiteral("SELECT ID, 环节序号, 部门编号, 岗位编号, 决策权, 单级流转"
                                             " FROM 合同实际流转路径设置 WHERE 合同编号 = ? ORDER BY 环节序号, ID"),
                              {number});
    std::vector<PathRow> out;
    for (const QSqlRecord &r : rows)
        out.push_back({r.value(0).toLongLong(), r.value(1).toInt(),
                       {r.value(2).toString(), r.value(3).toString(), r.value(4).toInt() != 0}, r.value(5).toInt() != 0});
    return out;
}

DefaultPath defaultPathOfType(const db::Db &db, const QString &typeName) {
    const QVariant code = db.scalar(QStringLiteral("SELECT 合同类型编号 FROM 合同类型 WHERE 合同类型 = ?"), {typeName});
    return code.isNull() ? DefaultPath() : defaultPathOfTypeCode(db, code.toString());
}

DefaultPath defaultPathOfTypeCode(const db::Db &db, const QString &typeCode) {
    DefaultPath out;
    const auto type = db.rows(QStringLiteral("SELECT 单级流转 FROM 合同类型 WHERE 合同类型编号 = ?"), {typeCode});
    if (type.empty())
        return out;
    out.typeFound = true;
    out.parallel = type.front().value(0).toInt() != 0;
    const auto rows = db.rows(QStringLiteral("SELECT p.部门编号, d.职能部门名称, p.岗位编号, g.岗位名称, p.决策权"
                                             " FROM 合同类型流转路径设置 p"
                                             " JOIN 职能部门new d ON d.职能部门编号 = p.部门编号"
                                             " JOIN 岗位信息new g ON g.岗位代号 = p.岗位编号"
                                             " WHERE p.合同类型编号 = ? ORDER BY p.环节序号, p.ID"),
                              {typeCode});
    for (const QSqlRecord &r : rows)
        out.steps.push_back({{r.value(0).toString(), r.value(2).toString(), r.value(4).toInt() != 0},
                             r.value(0).toString() + QLatin1Char(' ') + r.value(1).toString(),
                             r.value(2).toString() + QLatin1Char(' ') + r.value(3).toString()});
    return out;
}

std::vector<PostChoice> departmentPosts(const db::Db &db, const QString &department) {
    std::vector<PostChoice> out;
    for (const funds::DepartmentPost &p : funds::loadDepartmentPosts(db, department, funds::PostsOffered::Live,
                                                                     funds::PostOrder::Code, funds::PostHolders::HeldOnly))
        if (!core::unansweredPost(db, department, p.post.code))
            out.push_back({p.post.code, p.post.text(), p.text(), p.post.text() + QLatin1Char(' ') + p.holderName});
    return out;
}

ContractNames contractNames(const db::Db &db, const QString &number) {
    const auto rows = db.rows(QStringLiteral("SELECT t.合同类型, s.供应商名称, d.职能部门名称 FROM 合同信息 c"
                                             " LEFT JOIN 合同类型 t ON t.合同类型编号 = c.合同类型"
                                             " LEFT JOIN 供方信息 s ON s.供应商编号 = c.合格供方代码"
                                             " LEFT JOIN 职能部门new d ON d.职能部门编号 = c.对应部门"
                                             " WHERE c.合同编号 = ?"),
                              {number});
    if (rows.empty())
        return {};
    return {rows.front().value(0).toString(), rows.front().value(1).toString(), rows.front().value(2).toString()};
}

// ----------------------------------------------------------- path editing

namespace {

// Holds the circulation as the path editor read it, for a user who may
// edit paths.
HeldCirculation holdForPathEdit(const db::Db &db, const core::ActingUser &user,
                                const db::Image<CirculatedContract> &contract) {
    if (const core::Acting acting = core::actAs(db, user, kPathEditRight); !acting)
        return {acting.refusal, {}, false, {}, {}};
    return holdCirculation(db, contract, Action::EditPath);
}

// Holds a step under the contract as the editor listed it: a step of another
// contract is refused, one changed or deleted meanwhile is changed
// meanwhile or gone.
std::optional<db::WriteResult> stepRefusalAsRead(const db::Db &db, const db::Image<CirculatedContract> &contract,
                                                 const db::Image<PathStep> &step) {
    return db::holdUnder(db, contract, step, db::Lock::Update, QStringLiteral("流转环节")).refusal;
}

bool postAnswered(const db::Db &db, const QString &number, const QString &post) {
    return count(db, QStringLiteral("合同编号 = ? AND 岗位编号 = ? AND 日期 IS NOT NULL"), {number, post}) > 0;
}

}  // namespace

EditedPath pathForEditing(const db::Db &db, const QString &number) {
    EditedPath out;
    out.parallel = isParallel(db, number);
    const int current = currentStep(db, number);
    // Every path row is read for the path's image; those whose department or
    // post is gone are not listed.
    const auto rows = db.rows(QStringLiteral("SELECT p.ID, p.环节序号, p.部门编号, d.职能部门名称, p.岗位编号, g.岗位名称,"
                                             " p.决策权, p.单级流转, d.职能部门编号 IS NOT NULL AND g.岗位代号 IS NOT NULL"
                                             " AS 列出, ") + PathStep::shape().selectList(QStringLiteral("p")) + QStringLiteral(" FROM 合同实际流转路径设置 p"
                                             " LEFT JOIN 职能部门new d ON d.职能部门编号 = p.部门编号"
                                             " LEFT JOIN 岗位信息new g ON g.岗位代号 = p.岗位编号"
                                             " WHERE p.合同编号 = ? ORDER BY p.环节序号, p.ID"),
                              {number});
    std::vector<db::Image<PathStep>> read;
    for (const QSqlRecord &r : rows) {
        read.push_back(PathStep::imageOf(r));
        if (!r.value(8).toBool())
            continue;
        EditedStep s;
        s.id = r.value(0).toLongLong();
        s.step = r.value(1).toInt();
        s.what = {r.value(2).toString(), r.value(4).toString(), r.value(6).toInt() != 0};
        s.departmentText = s.what.department + QLatin1Char(' ') + r.value(3).toString();
        s.postText = s.what.post + QLatin1Char(' ') + r.value(5).toString();
        s.parallel = r.value(7).toInt() != 0;
        s.circulated = out.parallel ? postAnswered(db, number, s.what.post) : s.step <= current;
        s.image = read.back();
        out.steps.push_back(s);
    }
    out.image = PathStep::listImageOf(number, std::move(read));
    return out;
}

namespace {
void keepPathAsSaved(const db::Db &db, const QString &number, PathAsSaved *saved) {
    if (!saved)
        return;
    saved->head = contractHead(db, number);
    saved->path = pathForEditing(db, number);
}
}  // namespace

db::WriteResult addPathStep(const db::Db &db, const core::ActingUser &user,
                            const db::Image<CirculatedContract> &contract, const Step &step, PathAsSaved *saved) {
    db::GuardedWrite guard;
    return db::refuseTooLongText([&] {
        db::Transaction tx(db);
        const HeldCirculation held = holdForPathEdit(db, user, contract);
        if (!held)
            return *held.refusal;
        if (const auto why = stepRefusal(db, step))
            return db::WriteResult::refused(*why);
        const QString &number = held.number;
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 合同实际流转路径设置 WHERE 合同编号 = ? AND 岗位编号 = ?"),
                      {number, step.post})
                .toInt() > 0)
            return db::WriteResult::refused(types::kPostInPath);
        const bool parallel = held.parallel;
        // Numbered after every stored step, listed or not, so no number repeats.
        const int order = parallel ? 0
                                   : db.scalar(QStringLiteral("SELECT COALESCE(MAX(环节序号), 0) + 1"
                                                              " FROM 合同实际流转路径设置 WHERE 合同编号 = ?"),
                                               {number})
                                         .toInt();
        const qint64 id = db.insertReturningId(
            QStringLiteral("INSERT INTO 合同实际流转路径设置 (合同编号, 部门编号, 岗位编号, 决策权, 环节序号, 单级流转)"
                           " VALUES (?, ?, ?, ?, ?, ?)"),
            {number, step.department, step.post, step.decisionRight ? 1 : 0, order, parallel ? 1 : 0});
        if (parallel)
            addRecord(db, number, 0, step);
        keepPathAsSaved(db, number, saved);
        tx.commit();
        return db::WriteResult::done(id);
    });
}

db::WriteResult deletePathStep(const db::Db &db, const core::ActingUser &user,
                               const db::Image<CirculatedContract> &contract, const db::ListImage<PathStep> &pathAsRead,
                               const db::Image<PathStep> &step, PathAsSaved *saved) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    const HeldCirculation held = holdForPathEdit(db, user, contract);
    if (!held)
        return *held.refusal;
    if (auto refusal = stepRefusalAsRead(db, contract, step))
        return *refusal;
    // The steps after it take its place: the whole path as the editor showed it.
    if (const db::ListHoldOutcome path = db::holdList(db, contract, pathAsRead, db::Lock::Update, QStringLiteral("流转环节"));
        !path)
        return *path.refusal;
    const QString &number = held.number;
    const int order = step.value(QStringLiteral("环节序号")).toInt();
    const QString post = step.value(QStringLiteral("岗位编号")).toString();
    const QString del = QStringLiteral("DELETE FROM 合同实际流转路径设置 WHERE ID = ?");
    if (held.parallel) {
        // An answered post keeps its answer: deleting it would rewrite the
        // outcome.
        if (postAnswered(db, number, post))
            return db::WriteResult::refused(kStepCirculated);
        db.execAffected(del, {step.key()});
        holdPendingRecords(db, QStringLiteral("合同编号 = ? AND 岗位编号 = ? AND 日期 IS NULL"), {number, post});
        db.execAffected(QStringLiteral("DELETE FROM 合同流转信息表 WHERE 合同编号 = ? AND 岗位编号 = ? AND 日期 IS NULL"
                                       " AND NOT EXISTS (SELECT 1 FROM 合同实际流转路径设置 p"
                                       " WHERE p.合同编号 = ? AND p.岗位编号 = ?)"),
                        {number, post, number, post});
        // With the last pending post gone nobody would answer any more: the
        // circulation ends here, as the last answer would have ended it, once
        // somebody has agreed. Without an agreement it waits for a post to be
        // added: nobody's answer never passes a contract.
        if (count(db, QStringLiteral("合同编号 = ? AND 日期 IS NULL"), {number}) == 0 &&
            count(db, QStringLiteral("合同编号 = ? AND 同意 = 1"), {number}) > 0)
            end(db, number, count(db, QStringLiteral("合同编号 = ? AND 同意 = 0 AND 决策权 = 1"), {number}) == 0);
    } else {
        if (order <= currentStep(db, number))
            return db::WriteResult::refused(kStepCirculated);
        db.execAffected(del, {step.key()});
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 合同实际流转路径设置 WHERE 合同编号 = ? AND 环节序号 = ?"),
                      {number, order})
                .toInt() == 0)
            db.execAffected(QStringLiteral("UPDATE 合同实际流转路径设置 SET 环节序号 = 环节序号 - 1"
                                           " WHERE 合同编号 = ? AND 环节序号 > ?"),
                            {number, order});
    }
    keepPathAsSaved(db, number, saved);
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult movePathStep(const db::Db &db, const core::ActingUser &user,
                             const db::Image<CirculatedContract> &contract, const db::Image<PathStep> &step,
                             const db::Image<PathStep> &neighbour, PathAsSaved *saved) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    const HeldCirculation held = holdForPathEdit(db, user, contract);
    if (!held)
        return *held.refusal;
    for (const db::Image<PathStep> *s : {&step, &neighbour})
        if (auto refusal = stepRefusalAsRead(db, contract, *s))
            return *refusal;
    const EditedPath listed = pathForEditing(db, held.number);
    const auto at = [&](const db::Image<PathStep> &s) {
        for (int i = 0; i < int(listed.steps.size()); ++i)
            if (listed.steps[size_t(i)].id == s.key().toLongLong())
                return i;
        return -1;
    };
    const int mineAt = at(step), theirsAt = at(neighbour);
    // A step or neighbour whose department or post is gone is not listed.
    if (mineAt < 0 || theirsAt < 0)
        return db::WriteResult::gone(QStringLiteral("流转环节"));
    const int direction = theirsAt - mineAt;
    if (direction != 1 && direction != -1)
        return db::WriteResult::refused(QStringLiteral("只能与相邻的环节交换次序"));
    const EditedStep &mine = listed.steps[size_t(mineAt)];
    if (listed.parallel || mine.circulated)
        return db::WriteResult::refused(kStepMoveCirculated);
    const EditedStep &theirs = listed.steps[size_t(theirsAt)];
    if (theirs.circulated)
        return db::WriteResult::done(false);
    // Two steps of one number would keep their order: they get neighbours.
    const int mineTo = mine.step == theirs.step ? mine.step + direction : theirs.step;
    const QString set = QStringLiteral("UPDATE 合同实际流转路径设置 SET 环节序号 = ? WHERE ID = ? AND 环节序号 = ?");
    if (db.execAffected(set, {mineTo, mine.id, mine.step}) != 1 ||
        db.execAffected(set, {mine.step, theirs.id, theirs.step}) != 1)
        return db::WriteResult::changedMeanwhile();
    keepPathAsSaved(db, held.number, saved);
    tx.commit();
    return db::WriteResult::done(true);
}

db::WriteResult approveDirectly(const db::Db &db, const core::ActingUser &user,
                                const db::Image<CirculatedContract> &contract, const std::function<void()> &approved) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    const core::Acting acting = core::actAs(db, user, kEditorRight);
    if (!acting)
        return *acting.refusal;
    const HeldCirculation held = holdCirculation(db, contract, Action::ApproveDirectly);
    if (!held)
        return *held.refusal;
    if (auto refusal = core::reachRefusal(db, acting.actor, held.department, kEveryDepartmentRight))
        return *refusal;
    // The editor offered it for a type without a default path; one added
    // meanwhile makes the contract go through countersign.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 合同类型流转路径设置 p JOIN 合同信息 c ON c.合同类型 = p.合同类型编号"
                                 " WHERE c.ID = ?"),
                  {contract.key()})
            .toInt() > 0)
        return db::WriteResult::changedMeanwhile(whichCirculation(held.number));
    const QDate today = core::serverDate(db);
    db.execAffected(QStringLiteral("UPDATE 合同信息 SET 提交日期 = ?, 合同状态 = '审批通过', 流转结束日期 = ?, 流转通过 = 1"
                                   " WHERE ID = ?"),
                    {today, today, contract.key()});
    if (approved)
        approved();
    tx.commit();
    return db::WriteResult::done();
}

}  // namespace contracts::circulation
