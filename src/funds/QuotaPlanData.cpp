/*
 * Reads quota plans with their allowances and approval steps, and saves, starts and deletes them.
 * A read hands out images of the rows, and a write takes them back to compare with what is stored,
 * so that a stale edit is refused instead of overwriting newer data. A save is checked first
 * without the database (checkedAtDoor, rowsRefusal), then inside the transaction of
 * core::writeActing, where writePlanAs settles the header before it touches the rows under it.
 * Save, start and delete of a stored plan share one gate, unstartedHeld. The Step value passes
 * from writePlanAs to the exception handler in saveQuotaPlan, which needs it to tell a clash of
 * plan numbers from a clash of rows.
 */
#include "funds/QuotaPlanData.h"

#include "core/PostHolders.h"
#include "funds/FundTables.h"
#include "plan/AnnualPlanData.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/Numbering.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

#include <QSet>

#include <QSqlQuery>

namespace funds {

namespace {

// Wraps the Money itself for binding, so that no amount passes through a floating-point value
// here.
QVariant money(Money m) { return QVariant::fromValue(m); }

// The table has a column of the same name, the plan total. In the statements below 额度计划 is the
// table or the column depending on its position.
const QString kPlanTable = QStringLiteral("额度计划");
// Its rows are compared whole (postRowShape).
const PostTable kStepTable{QStringLiteral("额度报销审批路径设置"), QStringLiteral("编号"), false, false};

// The window whose acts the writes are: its menu item. The superuser, whom
// the menu gives every window, keeps quota plans too.
const core::Right &planRight() {
    // Built at the first call and shared by save, start and delete, so that the three ask for the
    // same right.
    static const core::Right right{QStringLiteral("额度计划信息"), QStringLiteral("额度计划信息"), true};
    return right;
}

// Reads by position in kSummaryColumns. Position 0 (ID) is skipped because the key comes with the
// image, which the caller sets afterwards; 9 and 10 are read by loadQuotaPlan alone.
QuotaPlanSummary summaryFrom(const QSqlQuery &q) {
    QuotaPlanSummary p;
    p.number = q.value(1).toString();
    p.name = q.value(2).toString();
    p.year = q.value(3).toString();
    p.total = Money::fromVariant(q.value(4));
    p.notes = q.value(5).toString();
    p.start = dates::dateFromDb(q.value(6));
    p.end = dates::dateFromDb(q.value(7));
    // There is no status column behind this: a plan counts as started exactly when 拨付日期 holds a
    // value.
    p.started = !q.value(8).isNull();
    return p;
}

// The order is fixed by the numeric positions in summaryFrom and loadQuotaPlan. These eleven
// columns take 0 to 10, so the two joined names of loadQuotaPlan land on 11 and 12. A column added
// here moves those names and must be followed there.
const QString kSummaryColumns = QStringLiteral(
    "e.ID, e.编号, e.名称, e.年份, e.额度计划, e.说明, e.开始日期, e.终止日期, e.拨付日期, e.经费类别, e.经费科目");

// True only when the year's annual plan has started, holds a line for this category and item, and
// that line could be locked. Besides answering, it therefore leaves a shared lock behind.
bool budgetHasRow(const db::Db &db, int year, const QString &category, const QString &item) {
    const std::optional<plan::AnnualPlanHeader> annual = plan::loadAnnualPlan(db, year);
    if (!annual || !annual->isStarted())
        return false;
    // One matching line is enough, and its ID is what gets locked.
    const QVariant line = db.scalar(
        QStringLiteral("SELECT ID FROM 预算详细 WHERE 计划编号 = ? AND 经费类别 = ? AND 经费编号 = ?"),
        {annual->number, category, item});
    // Held until the commit, so that the line cannot go before the plan is stored.
    return !line.isNull() && db::lockRow(db, QStringLiteral("预算详细"), QStringLiteral("ID"), line, db::Lock::Share);
}

// The step's post is its department's, and the department exists.
bool stepStandsOnItsDepartment(const db::Db &db, const PostPlace &s) {
    // The inner join makes a post whose department is gone yield no row, so one query covers a
    // missing post, a post moved to another department and a missing department.
    return !db.scalar(QStringLiteral("SELECT p.岗位代号 FROM 岗位信息new p INNER JOIN 职能部门new d "
                                     "ON d.职能部门编号 = p.职能部门代号 WHERE p.岗位代号 = ? AND p.职能部门代号 = ?"),
                      {s.postCode, s.departmentCode})
                .isNull();
}

// The plan as read, held for a write of the plan itself: nothing while it
// stands as read and has not started; Gone, ChangedMeanwhile (with the
// started text when it started meanwhile) otherwise.
// unstartedHeld gives the hold too, for a delete of the rows that go with
// the plan.
db::HoldOutcome unstartedHeld(const db::Db &db, const db::Image<QuotaPlanHeader> &asRead) {
    // The window names the plan in its own words: the refusal names nothing.
    db::HoldOutcome held = db::holdAsRead(db, asRead, db::Lock::Update);
    // Gone is passed on at once, before the stored values are looked at.
    if (held.refusal && held.refusal->kind == db::WriteResult::Kind::Gone)
        return held;
    // The name comes from the stored row, not from the caller's image, so the message shows the
    // plan as it is called now.
    const QString name = held.stored.value(QStringLiteral("名称")).toString();
    // Two cases meet here. If the plan was read unstarted and started since, the comparison has
    // already refused, and its general reason is replaced by the started text. If the row matches
    // an image that was itself started, the comparison passes and the refusal is made here. A
    // difference in a plan that has not started, such as changed notes, keeps the refusal of
    // holdAsRead.
    if (!held.stored.value(QStringLiteral("拨付日期")).isNull())  // read as started: never offered
        held.refusal = held.refusal
                           ? db::WriteResult::changedMeanwhile(startedMeanwhileText(name))
                           : db::WriteResult::refused(QStringLiteral("额度计划“%1”已开始执行，不能再修改、删除或开始执行。").arg(name));
    return held;
}
// For callers that need just the verdict; an empty result means the write may go on.
std::optional<db::WriteResult> unstartedAsRead(const db::Db &db, const db::Image<QuotaPlanHeader> &asRead) {
    return unstartedHeld(db, asRead).refusal;
}

// The edit as it is checked and stored: codes without the blanks around them.
QuotaPlanEdit checkedAtDoor(const QuotaPlanEdit &given) {
    // Works on a copy, so the caller's edit keeps its codes as typed. Name, notes, dates and
    // removed rows pass through unchanged.
    QuotaPlanEdit e = given;
    e.categoryCode = door::code(e.categoryCode);
    e.itemCode = door::code(e.itemCode);
    // Has to come before rowsRefusal, which compares the codes as text: "E01" and " E01" would
    // otherwise pass as two employees.
    for (Allowance &a : e.allowances)
        a.employeeId = door::code(a.employeeId);
    for (QuotaStepRow &r : e.steps) {
        r.departmentCode = door::code(r.departmentCode);
        r.postCode = door::code(r.postCode);
    }
    return e;
}

// What the rows of an edit may not hold, whatever the database says: an
// amount a box would not take, a row or an employee twice, stored rows under
// a plan not yet stored.
std::optional<db::WriteResult> rowsRefusal(const QuotaPlanEdit &e) {
    // Allowances and steps live in different tables, so their keys are kept apart: an allowance
    // with ID 5 and a step with ID 5 are no duplicate.
    QVariantList allowanceKeys, stepKeys;
    QSet<QString> employees;
    for (const Allowance &a : e.allowances) {
        if (const auto refusal = amountAtDoor(a.amount, QStringLiteral("%1 %2的额度").arg(a.employeeId, a.name)))
            return refusal;
        // Removed allowances are not counted, so an employee may be removed and listed anew in the
        // same save. writeAllowances deletes before it inserts, which makes that work.
        if (employees.contains(a.employeeId))
            return db::WriteResult::refused(QStringLiteral("%1 %2已经在额度计划中了").arg(a.employeeId, a.name));
        employees.insert(a.employeeId);
    }
    // Kept and removed rows go into one list, so that a row given as both is found by
    // sameRowTwice.
    addStoredKeys(allowanceKeys, e.allowances);
    addStoredKeys(allowanceKeys, e.removedAllowances);
    addStoredKeys(stepKeys, e.steps);
    addStoredKeys(stepKeys, e.removedSteps);
    // Without an image the plan is new and has no stored rows yet, so a row that carries a key
    // must come from some other plan.
    if (!e.image && !(allowanceKeys.isEmpty() && stepKeys.isEmpty()))
        return db::notUnderRecord(QStringLiteral("新的额度计划"));
    if (const auto refusal = sameRowTwice(allowanceKeys))
        return refusal;
    return sameRowTwice(stepKeys);
}

// The allowances as stored: each names an employee of the archive, by the
// archive's name; one newly named must be an employee who has not left.
std::optional<db::WriteResult> checkAllowances(const db::Db &db, std::vector<Allowance> &allowances) {
    // Changes the rows it checks: the archive's name replaces the one given. It must therefore run
    // before writeAllowances, whose comparison and statements use that name.
    for (Allowance &a : allowances) {
        // A stored allowance still naming the same employee takes the milder check below, so a
        // plan can be saved again after someone on it has left.
        const bool namedNow = !a.image || a.image->value(QStringLiteral("工号")).toString() != a.employeeId;
        if (namedNow) {
            const core::Named named = core::namedEmployee(db, a.employeeId);
            if (!named)
                return db::WriteResult::refused(named.why + QStringLiteral("，不能列入额度计划"));
            a.name = named.name;
        } else if (const auto employee = core::archivedEmployee(db, a.employeeId)) {
            a.name = employee->name;
        } else {
            return db::WriteResult::refused(QStringLiteral("员工“%1”不存在，请重新选择").arg(a.employeeId));
        }
    }
    return std::nullopt;
}

// Checks what the statements cannot: a budget line to stand on, complete
// steps whose posts belong to their departments and are answered.
std::optional<QString> refusal(const db::Db &db, const QuotaPlanEdit &e, int year) {
    // Gives the reason as plain text, or nothing when the plan may be stored; writePlanAs turns
    // the text into a refusal. The checks on the edit alone come before those that query the
    // database.
    if (e.steps.empty())
        return QStringLiteral("请确定报销审批环节");
    for (const QuotaStepRow &s : e.steps) {
        if (!s.isComplete())
            return QStringLiteral("审批环节数据不完整，请修改后再按[确定]按钮");
    }
    // Also locks the budget line, so this call is part of the write and not just a question.
    if (!budgetHasRow(db, year, e.categoryCode, e.itemCode))
        return QStringLiteral("经费类别%1的经费项目%2不在%3年度已开始执行的预算计划中，请重新选择。")
            .arg(e.categoryCode, e.itemCode)
            .arg(year);
    // Counted by index because the messages name the step by its place in the route, starting from
    // 1.
    for (int i = 0; i < int(e.steps.size()); ++i) {
        const QuotaStepRow &s = e.steps[i];
        if (!stepStandsOnItsDepartment(db, s))
            return QStringLiteral("第%1个审批环节的岗位%2不属于部门%3（或已撤销），请删除或重新选择。")
                .arg(i + 1)
                .arg(s.postCode, s.departmentCode);
        // Steps for which putAtPost is false skip this check, so a post without anyone to answer
        // it blocks a save only where the step is put there.
        if (s.putAtPost())
            if (const auto unanswered = core::unansweredPost(db, s.departmentCode, s.postCode))
                return QStringLiteral("第%1个审批环节%2，请重新选择。").arg(i + 1).arg(unanswered->text());
    }
    return std::nullopt;
}

// The order matches the first six columns of the INSERT in insertHeader and the SET list in
// updateHeader; all three must change together. A missing end is stored as NULL, which
// loadQuotaPlans treats as a plan without end.
QVariantList headerValues(const QuotaPlanEdit &e) {
    return {e.name, e.categoryCode, e.itemCode, db::orNull(e.notes), e.start, db::orNull(e.end)};
}

// Stores the header of a new plan and returns its number, under which the rows are then written.
QString insertHeader(const db::Db &db, const QuotaPlanEdit &e, const db::NewNumber &n, const QString &userId,
                     Money total) {
    QVariantList values = headerValues(e);
    // Continues headerValues in the column order of the INSERT. That makes 11 bound values for 12
    // columns, since UpdateDate is filled by the dialect's expression for the current time. The
    // year is bound as text.
    values << n.text << QString::number(e.year) << n.running << userId << money(total);
    db.execAffected(QStringLiteral("INSERT INTO 额度计划 (名称, 经费类别, 经费科目, 说明, 开始日期, 终止日期, 编号, 年份, 流水号, "
                                   "CzyDH, UpdateDate, 额度计划) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %1, ?)")
                        .arg(db.dialect().now()),
                    values);
    return n.text;
}

// Changes the header of the plan as read, while it has not started; its row
// lock keeps other workstations off the plan until the commit.
db::WriteResult updateHeader(const db::Db &db, const db::Image<QuotaPlanHeader> &plan, const QuotaPlanEdit &e) {
    // The check comes first because it also takes the lock; the UPDATE below then works on a row
    // that nobody else can change.
    if (const auto refusal = unstartedAsRead(db, plan))
        return *refusal;
    QVariantList values = headerValues(e);
    values << plan.key();
    // Number and year are not in the SET list, so a stored plan keeps both whatever the edit's
    // `year` says. The ID appended to the values fills the last placeholder.
    db.exec(QStringLiteral("UPDATE 额度计划 SET 名称 = ?, 经费类别 = ?, 经费科目 = ?, 说明 = ?, 开始日期 = ?, 终止日期 = ? "
                           "WHERE ID = ?"),
            values);
    return db::WriteResult::done();
}

// Every stored row of one kind under the plan, held as the window listed
// them (kept or removed in the panel): one added since, one gone or changed
// is changed meanwhile.
template <class K, class Rows>
std::optional<db::WriteResult> holdListed(const db::Db &db, const db::Image<QuotaPlanHeader> &plan,
                                          std::initializer_list<const Rows *> lists) {
    // Holds pointers into the images of the edit, which must stay in place until holdRowsAsRead
    // returns.
    std::vector<const db::RecordImage *> asRead;
    for (const Rows *rows : lists)
        for (const auto &r : *rows)
            if (r.image) {
                // Refuses a row read under another plan before it can enter the comparison.
                if (!db::isUnder(*r.image, plan))
                    return db::notUnderRecord(QStringLiteral("额度计划"));
                asRead.push_back(&r.image->untyped());
            }
    // The list must include the removed rows. With rows 1, 2 and 3 stored and 3 removed in the
    // panel, all three are passed; without 3, it would look like a row added by someone else.
    if (const db::ListHoldOutcome held = db::holdRowsAsRead(db, K::shape(), K::parentColumn(),
                                                            db::parentValueOf<K>(plan), asRead, db::Lock::Update, {});
        !held)
        return held.refusal;
    return std::nullopt;
}

// The stored rows under the plan, allowances and steps, held as listed.
std::optional<db::WriteResult> holdRows(const db::Db &db, const db::Image<QuotaPlanHeader> &plan,
                                        const QuotaPlanEdit &e) {
    if (const auto refusal = holdListed<QuotaAllowance>(db, plan, {&e.allowances, &e.removedAllowances}))
        return refusal;
    return holdListed<QuotaStep>(db, plan, {&e.steps, &e.removedSteps});
}

// Needs an image, so writeAllowances asks it of stored rows only. The name compared is the
// archive's, so an employee renamed there has his row rewritten even when the amount stays the
// same.
bool allowanceUnchanged(const Allowance &a) {
    return a.image->value(QStringLiteral("姓名")).toString() == a.name &&
           Money::fromVariant(a.image->value(QStringLiteral("额度"))) == a.amount;
}

// `place` counts from 1, as 序 does. Removing the first of three steps moves the others from 2 and
// 3 to 1 and 2, so both count as changed.
bool stepUnchanged(const QuotaStepRow &s, int place) {
    return s.image->value(QStringLiteral("序")).toInt() == place &&
           s.image->value(QStringLiteral("部门")).toString() == s.departmentCode &&
           s.image->value(QStringLiteral("岗位")).toString() == s.postCode;
}

// False means that a stored row could not be updated; writePlanAs reports this as changed
// meanwhile.
bool writeAllowances(const db::Db &db, const QString &number, const QuotaPlanEdit &e, const QString &userId) {
    const QString now = db.dialect().now();
    // The deletions come first, so that an employee removed and listed again does not meet his own
    // old row.
    for (const Allowance &a : e.removedAllowances)
        db.exec(QStringLiteral("DELETE FROM 额度计划详细 WHERE ID = ? AND 编号 = ?"), {a.image->key(), number});
    for (const Allowance &a : e.allowances) {
        if (a.image) {
            if (allowanceUnchanged(a))
                continue;
            // The plan's number in the condition keeps the update within this plan, and any count
            // other than one row ends the save.
            if (db.execAffected(QStringLiteral("UPDATE 额度计划详细 SET 姓名 = ?, 额度 = ?, czydh = ?, UpdateDate = %1 "
                                               "WHERE ID = ? AND 编号 = ?").arg(now),
                                {a.name, money(a.amount), userId, a.image->key(), number}) != 1)
                return false;
        } else {
            db.execAffected(QStringLiteral("INSERT INTO 额度计划详细 (编号, 工号, 姓名, 额度, czydh, UpdateDate) "
                                           "VALUES (?, ?, ?, ?, ?, %1)").arg(now),
                            {number, a.employeeId, a.name, money(a.amount), userId});
        }
    }
    return true;
}

// Works like writeAllowances, except that the position in the vector is itself a stored value: the
// order of e.steps becomes 序.
bool writeSteps(const db::Db &db, const QString &number, const QuotaPlanEdit &e, const QString &userId) {
    const QString now = db.dialect().now();
    for (const QuotaStepRow &r : e.removedSteps)
        db.exec(QStringLiteral("DELETE FROM 额度报销审批路径设置 WHERE ID = ? AND 编号 = ?"), {r.image->key(), number});
    for (int i = 0; i < int(e.steps.size()); ++i) {
        const QuotaStepRow &s = e.steps[i];
        if (s.image) {
            // Steps still at their old place with the same department and post are left alone,
            // their operator and UpdateDate included.
            if (stepUnchanged(s, i + 1))
                continue;
            if (db.execAffected(QStringLiteral("UPDATE 额度报销审批路径设置 SET 序 = ?, 部门 = ?, 岗位 = ?, CzyDh = ?, "
                                               "UpdateDate = %1 WHERE ID = ? AND 编号 = ?").arg(now),
                                {i + 1, s.departmentCode, s.postCode, userId, s.image->key(), number}) != 1)
                return false;
        } else {
            // A new step takes its 序 from the loop index, just as the updated ones do, so the
            // route is numbered 1 to n without gaps.
            db.execAffected(QStringLiteral("INSERT INTO 额度报销审批路径设置 (编号, 序, 部门, 岗位, CzyDh, UpdateDate) "
                                           "VALUES (?, ?, ?, ?, ?, %1)").arg(now),
                            {number, i + 1, s.departmentCode, s.postCode, userId});
        }
    }
    return true;
}

// The plan total is what the stored allowances add up to.
Money storeTotal(const db::Db &db, const QString &number) {
    // The 编号 inside the subquery is that of the allowance rows, the outer one that of the plan.
    // COALESCE gives 0 for a plan without allowances, where SUM alone would give NULL. Must run
    // after writeAllowances.
    db.exec(QStringLiteral("UPDATE 额度计划 SET 额度计划 = (SELECT COALESCE(SUM(额度), 0) FROM 额度计划详细 "
                           "WHERE 编号 = ?) WHERE 编号 = ?"),
            {number, number});
    // Read back from the row, so the caller judges the amount actually stored.
    return Money::fromVariant(db.scalar(QStringLiteral("SELECT 额度计划 FROM 额度计划 WHERE 编号 = ?"), {number}));
}

// How far a save has come: Header until the plan row is settled, Rows while allowances and steps
// are written.
enum class Step { Header, Rows };

// The plan as the write that calls it left it, read before its commit:
// never another workstation's change that lands after it.
void readSaved(const db::Db &db, const QString &number, SavedQuotaPlan &saved) {
    // Dereferenced without a test, so it may only be called for a plan that exists in the current
    // transaction; its callers have just written that plan.
    saved.plan = *loadQuotaPlan(db, number);
    saved.allowances = loadAllowances(db, number);
    saved.steps = loadQuotaSteps(db, number);
}

// Shared by the two checks for a zero total in writePlanAs, one for a new plan and one for a
// stored one.
const QString kNoAllowanceMessage = QStringLiteral("请确定每个教职员工的报销额度");

db::WriteResult writePlanAs(const db::Db &db, const QString &userId, QuotaPlanEdit &e, db::NumberTaker *fresh,
                            Step &step, SavedQuotaPlan *saved);

// One attempt of the save: a new plan under a number of `fresh`, taken once
// the plan has passed its checks, or the stored one when it is null; `step`
// tells the caller where a failure came from.
db::WriteResult writePlan(const db::Db &db, const core::ActingUser &user, const QuotaPlanEdit &given,
                          db::NumberTaker *fresh, Step &step, SavedQuotaPlan *saved) {
    // The checks up to writeActing need no database, so a faulty edit is turned down before the
    // user's right is even looked up.
    if (given.notes.size() > kNotesMaxChars)
        return db::WriteResult::refused(notesTooLongText());
    // A fresh copy for each attempt: the names that checkAllowances fills in do not carry over
    // when a new plan is tried again under another number.
    QuotaPlanEdit e = checkedAtDoor(given);
    if (const auto refusal = rowsRefusal(e))
        return *refusal;
    return core::writeActing(db, user, planRight(),
                    [&](const core::Actor &actor) { return writePlanAs(db, actor.employeeId, e, fresh, step, saved); });
}

// The save once its actor may act, inside his transaction.
db::WriteResult writePlanAs(const db::Db &db, const QString &userId, QuotaPlanEdit &e, db::NumberTaker *fresh,
                            Step &step, SavedQuotaPlan *saved) {
    // `fresh` decides between the two paths throughout: null means a stored plan, and then e.image
    // must be set.
    QString number = fresh ? QString() : e.image->value(QStringLiteral("编号")).toString();
    step = Step::Header;
    if (!fresh) {
        // A stored plan's header goes first because its lock covers all that follows. A new plan's
        // header is inserted only after the checks.
        const db::WriteResult r = updateHeader(db, *e.image, e);
        if (!r)
            return r;
        if (const auto refusal = holdRows(db, *e.image, e))
            return *refusal;
    }
    if (const auto refusal = checkAllowances(db, e.allowances))
        return *refusal;
    // For a stored plan the year is read from the database and e.year is ignored, so the budget
    // check uses the year the plan really belongs to.
    const int year =
        fresh ? e.year : db.scalar(QStringLiteral("SELECT 年份 FROM 额度计划 WHERE ID = ?"), {e.image->key()}).toInt();
    if (const std::optional<QString> why = refusal(db, e, year))
        return db::WriteResult::refused(*why);
    if (fresh) {
        // A new plan's total is that of its allowances, all of them new.
        Money total;
        // Summed in memory so that a plan with nothing to grant is refused before it uses up a
        // number.
        for (const Allowance &a : e.allowances)
            total += a.amount;
        if (total.isZero())
            return db::WriteResult::refused(kNoAllowanceMessage);
        number = insertHeader(db, e, fresh->take(), userId, total);
    }
    // Set only once the header is in place: from here on a unique violation concerns the rows and
    // no longer the plan's number.
    step = Step::Rows;
    if (!writeAllowances(db, number, e, userId) || !writeSteps(db, number, e, userId))
        return db::WriteResult::changedMeanwhile();
    // A stored plan's total is known only after its rows are written, so this refusal comes later
    // than the one for a new plan.
    if (!fresh && storeTotal(db, number).isZero())
        return db::WriteResult::refused(kNoAllowanceMessage);
    if (saved)
        readSaved(db, number, *saved);
    return db::WriteResult::done(number);
}

}  // namespace

// Pads with zeros to eight digits: 42 gives ED-00000042, while 123456789 keeps its nine digits.
// The equal width lets the text order of 编号 follow the running number up to eight digits.
QString quotaPlanNumber(int runningNumber) {
    return QStringLiteral("ED-") + QStringLiteral("%1").arg(runningNumber, 8, 10, QLatin1Char('0'));
}

QString startedMeanwhileText(const QString &planName) {
    return QStringLiteral("额度计划“%1”已由其他用户开始执行，不能再修改或删除。").arg(planName);
}

std::vector<QuotaPlanSummary> loadQuotaPlans(const db::Db &db, bool withEnded, const QDate &today) {
    QString sql = QStringLiteral("SELECT ") + kSummaryColumns + QStringLiteral(", ") +
                  QuotaPlanHeader::shape().selectList(QStringLiteral("e")) + QStringLiteral(" FROM 额度计划 e");
    QVariantList params;
    // Compares months, not days. On 20 May 2024 the bound value is 202405, so a plan that ended on
    // 1 May is still listed and one that ended on 30 April is not. Plans without an end date stay
    // in.
    if (!withEnded) {
        sql += QStringLiteral(" WHERE e.终止日期 IS NULL OR %1 >= ?").arg(db.dialect().yearMonthText(QStringLiteral("e.终止日期")));
        params << today.toString(QStringLiteral("yyyyMM"));
    }
    QSqlQuery q = db.exec(sql + QStringLiteral(" ORDER BY e.编号"), params);
    std::vector<QuotaPlanSummary> out;
    while (q.next()) {
        out.push_back(summaryFrom(q));
        // Taken from the same result row as the summary, so that what the user sees and what a
        // later write compares are one reading.
        out.back().image = QuotaPlanHeader::imageOf(q);
    }
    return out;
}

std::optional<QuotaPlan> loadQuotaPlan(const db::Db &db, const QString &number) {
    // The left joins keep a plan whose category or item has been deleted; its code remains and the
    // name comes out empty.
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + kSummaryColumns +
                              QStringLiteral(", c.经费类别名称, s.科目名称, ") +
                              QuotaPlanHeader::shape().selectList(QStringLiteral("e")) +
                              QStringLiteral(" FROM 额度计划 e "
                                             "LEFT JOIN 经费类别设置 c ON c.经费类别编号 = e.经费类别 "
                                             "LEFT JOIN 财务科目 s ON s.科目代号 = e.经费科目 WHERE e.编号 = ?"),
                          {number});
    if (!q.next())
        return std::nullopt;
    QuotaPlan p;
    // Assigns just the summary part of the plan. This also overwrites `image` with an empty one,
    // so the image has to be set after it.
    static_cast<QuotaPlanSummary &>(p) = summaryFrom(q);
    p.image = QuotaPlanHeader::imageOf(q);
    // Code and name lie apart in the result: 9 and 10 are the codes from the plan row, 11 and 12
    // the names from the joins.
    p.category = {q.value(9).toString(), q.value(11).toString()};
    p.item = {q.value(10).toString(), q.value(12).toString()};
    return p;
}

std::optional<BudgetCategories> loadBudgetCategories(const db::Db &db, int year) {
    const std::optional<plan::AnnualPlanHeader> annual = plan::loadAnnualPlan(db, year);
    // The same condition as in budgetHasRow, so categories are offered only for a year in which a
    // save can succeed.
    if (!annual || !annual->isStarted())
        return std::nullopt;
    BudgetCategories out{annual->number, {}};
    // DISTINCT works on code and name together, so one code stored under two names would come
    // twice.
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT 经费类别, 经费类别名称 FROM 预算详细 WHERE 计划编号 = ? "
                                         "ORDER BY 经费类别"),
                          {annual->number});
    while (q.next())
        out.categories.push_back({q.value(0).toString(), q.value(1).toString()});
    return out;
}

// Takes the annual plan's number and does not test whether that plan has started;
// loadBudgetCategories supplies the number only for a started one.
std::vector<CodeName> loadBudgetItems(const db::Db &db, const QString &planNumber, const QString &categoryCode) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT 经费编号, 经费名称 FROM 预算详细 WHERE 计划编号 = ? "
                                         "AND 经费类别 = ? ORDER BY 经费编号"),
                          {planNumber, categoryCode});
    std::vector<CodeName> out;
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString()});
    return out;
}

const db::RecordShape &QuotaPlanHeader::shape() {
    // The whole row is compared, so a change to a column that no window shows also makes an image
    // stale.
    static const db::RecordShape shape = db::RecordShape::wholeRow(kPlanTable, QStringLiteral("ID"));
    return shape;
}

const db::RecordShape &QuotaAllowance::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("额度计划详细"), QStringLiteral("ID"));
    return shape;
}

// Built from kStepTable, the same description loadQuotaSteps reads with, so reading and comparing
// agree on the columns.
const db::RecordShape &QuotaStep::shape() {
    static const db::RecordShape shape = postRowShape(kStepTable);
    return shape;
}

std::vector<Allowance> loadAllowances(const db::Db &db, const QString &number) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT ID, 工号, 姓名, 额度, 编号, %1 FROM 额度计划详细 WHERE 编号 = ? ORDER BY ID")
                              .arg(QuotaAllowance::shape().selectList()),
                          {number});
    std::vector<Allowance> out;
    while (q.next())
        out.push_back({q.value(1).toString(), q.value(2).toString(), Money::fromVariant(q.value(3)),
                       QuotaAllowance::imageOf(q)});
    return out;
}

std::vector<QuotaStepRow> loadQuotaSteps(const db::Db &db, const QString &number) {
    // The ID settles the order of steps that share the same 序, so the list comes out the same each
    // time.
    return postRowsOf<QuotaStep>(postRowRecords(db, kStepTable, number, QStringLiteral("t.序, t.ID")),
                                 [](const QSqlRecord &r) { return QuotaStep::imageOf(r); });
}

std::vector<CodeName> loadDepartmentStaff(const db::Db &db, const QString &departmentCode) {
    // The inner join leaves out posts whose 工号 is not in the archive, vacant ones among them.
    QSqlQuery q = db.exec(QStringLiteral("SELECT y.工号, y.姓名 FROM 岗位信息new p INNER JOIN 员工档案 y "
                                         "ON y.工号 = p.工号 WHERE p.职能部门代号 = ? ORDER BY y.工号, p.岗位代号"),
                          {departmentCode});
    std::vector<CodeName> out;
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString()});
    return out;
}

namespace {

// Ties the table and its number column to the text form, so that numbering and quotaPlanNumber
// cannot drift apart.
const db::Numbering &planNumbering() {
    static const db::Numbering n{QStringLiteral("额度计划"), QStringLiteral("编号"),
                                 [](qint64 running) { return quotaPlanNumber(int(running)); }};
    return n;
}

// Initialised for its effect: the numbering is declared while the program starts. planNumbering
// builds its object on first call, so it is ready by then.
const bool kDeclared = db::declareNumbering(planNumbering());

}  // namespace

db::WriteResult saveQuotaPlan(const db::Db &db, const core::ActingUser &user, const QuotaPlanEdit &edit,
                              SavedQuotaPlan *saved) {
    db::GuardedWrite guard;
    // Read before the attempt starts, while the depth is still the caller's own.
    const bool nested = db.transactionDepth() > 0;
    const auto attempt = [&](db::NumberTaker *fresh) {
        // Starts as Header, so an error raised before writePlanAs is reached is not taken for a
        // clash of rows.
        Step step = Step::Header;
        try {
            return writePlan(db, user, edit, fresh, step, saved);
        } catch (const db::DbError &e) {
            // A clash while writing rows becomes an ordinary result only when this save owns the
            // transaction. Inside a caller's transaction the error goes on to that caller, and a
            // clash in the header step goes on to writeWithNewNumber.
            if (step == Step::Rows && db::isUniqueViolation(e) && !nested)
                return db::WriteResult::changedMeanwhile();  // an employee added meanwhile
            throw;
        }
    };
    // A stored plan keeps its number, so there is nothing to retry and one attempt is enough.
    if (edit.image)
        return attempt(nullptr);
    return db::writeWithNewNumber(db, planNumbering(), [&](db::NumberTaker &n) { return attempt(&n); });
}

db::WriteResult startQuotaPlan(const db::Db &db, const core::ActingUser &user, const db::Image<QuotaPlanHeader> &plan,
                               SavedQuotaPlan *saved) {
    db::GuardedWrite guard;
    return core::writeActing(db, user, planRight(), [&](const core::Actor &actor) {
        if (const auto refusal = unstartedAsRead(db, plan))
            return *refusal;
        // Both %1 markers are filled by the single arg call, so 拨付日期 and UpdateDate use the same
        // expression. The check above has the row locked, so the ID is condition enough.
        db.exec(QStringLiteral("UPDATE 额度计划 SET 拨付日期 = %1, CzyDH = ?, UpdateDate = %1 WHERE ID = ?")
                    .arg(db.dialect().now()),
                {actor.employeeId, plan.key()});
        // The number may come from the image, since the stored row was just found equal to it.
        if (saved)
            readSaved(db, plan.value(QStringLiteral("编号")).toString(), *saved);
        return db::WriteResult::done();
    });
}

db::WriteResult deleteQuotaPlan(const db::Db &db, const core::ActingUser &user, const db::Image<QuotaPlanHeader> &plan) {
    db::GuardedWrite guard;
    return core::writeActing(db, user, planRight(), [&](const core::Actor &) {
        // Takes the whole outcome where start and save use only the refusal, because the hold
        // itself is needed to cover the rows that go with the plan.
        const db::HoldOutcome held = unstartedHeld(db, plan);
        if (!held)
            return *held.refusal;
        QuotaPlanHeader::holdRowsGoingWith(db, *held.held);
        const QVariant number = plan.value(QStringLiteral("编号"));
        // The rows naming the plan go before the plan, so none is left without its header. They
        // are found by number, while the header below is deleted by ID.
        for (const QString &table : {QStringLiteral("额度计划详细"), QStringLiteral("额度报销审批路径设置")})
            db.exec(QStringLiteral("DELETE FROM %1 WHERE 编号 = ?").arg(table), {number});
        db.exec(QStringLiteral("DELETE FROM 额度计划 WHERE ID = ?"), {plan.key()});
        return db::WriteResult::done();
    });
}

}  // namespace funds
