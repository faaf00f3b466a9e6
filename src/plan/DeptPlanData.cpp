/*
 * Reads department budget plans, their subject lines and their approval rows from the database and
 * turns each result row into a plain struct. The select texts and the functions planOf, lineOf and
 * approvalRowOf are tied by column position, so a column added, removed or moved in one must be
 * matched in the other. Where an image is made, it comes from the same record as the values, so
 * what is shown and the image stem from one read. Comparing two plans is the one task here that
 * also writes: storeComparison fills a result table, which storedComparison reads back.
 */
#include "plan/DeptPlanData.h"

#include "core/PostHolders.h"
#include "plan/DeptPlanStates.h"
#include "platform/db/GuardedWrite.h"
#include "platform/util/Dates.h"

namespace plan {

namespace {

// What a plan's list shows (planOf reads them by place); its readers read the
// plan's whole row after them, for its image.
const QString kPlanColumns = QStringLiteral(
    "p.ID, p.计划编号 AS 计划编号, p.预算体系编号 AS 预算体系编号, p.预算类型, p.部门代号 AS 部门代号, p.年度 AS 年度, "
    "p.审核状态 AS 审核状态, p.审核通过, p.审核完成日期, p.审批环节序号 AS 审批环节序号");

// A plan as read, but for its image, which only its readers make.
DeptPlan planOf(const QSqlRecord &r) {
    // The indexes 0 to 9 follow the order of kPlanColumns. A null year or step becomes 0 and a
    // null pass flag false, because QVariant converts null to 0.
    DeptPlan p;
    p.id = r.value(0).toLongLong();
    p.number = r.value(1).toString();
    p.system = r.value(2).toString();
    p.type = r.value(3).toString();
    p.dept = r.value(4).toString();
    p.year = r.value(5).toInt();
    p.state = r.value(6).toString();
    p.passed = r.value(7).toInt() != 0;
    p.ended = dates::fromDb(r.value(8));
    p.step = r.value(9).toInt();
    return p;
}

// The caller passes the complete condition with the word WHERE in it, and its values in the order
// of the question marks. Both the condition and the order must name columns through the alias p.
std::vector<QSqlRecord> planRows(const db::Db &db, const QString &where, const QVariantList &values,
                                 const QString &order = QStringLiteral("p.计划编号")) {
    // The markers are numbered by argument, not by place: %4, the columns for the image, stands
    // straight after %1 so that planOf's indexes stay at the front. All four are filled in one arg
    // call, so a percent sign inside the condition, as in the JH- pattern, is not scanned again as
    // a marker.
    return db.rows(QStringLiteral("SELECT %1, %4 FROM 预算计划 p %2 ORDER BY %3")
                       .arg(kPlanColumns, where, order, DepartmentPlan::shape().selectList(QStringLiteral("p"))),
                   values);
}

// Department plans only: the annual plan of the school funds ("JH-" + year)
// shares the table but is never listed among them.
const QString kDeptPlansOnly = QStringLiteral("p.计划编号 NOT LIKE 'JH-%'");

// monthsOf splits this text at a comma followed by one space, so the separator must stay exactly
// that. The order is January to December, which lineOf relies on.
const QString kMonthColumns = QStringLiteral("一月, 二月, 三月, 四月, 五月, 六月, 七月, 八月, 九月, 十月, 十一月, 十二月");

// Prefixes each month column with a table alias: for "a" the result runs from "a.一月" to "a.十二月",
// needed where joined tables could make a bare name ambiguous.
QString monthsOf(const QString &alias) {
    QStringList cols;
    for (const QString &m : kMonthColumns.split(QStringLiteral(", ")))
        cols << alias + QLatin1Char('.') + m;
    return cols.join(QStringLiteral(", "));
}

// Lines read as: ID, 序, 计划编号, 科目代码, name, 部门代号, 年度, 预算控制,
// 预算类型, 年度预算总额, the twelve months, 公式, 数据来源, 备注.
DeptPlanLine lineOf(const QSqlRecord &r) {
    // Uses the first 25 columns, 0 to 24, and leaves the image unset; queries that append the
    // image columns must put them after these.
    DeptPlanLine l;
    l.id = r.value(0).toLongLong();
    l.seq = r.value(1).toInt();
    l.plan = r.value(2).toString();
    l.subject = r.value(3).toString();
    l.subjectName = r.value(4).toString();
    l.dept = r.value(5).toString();
    l.year = r.value(6).toInt();
    l.control = r.value(7).toString();
    l.type = r.value(8).toString();
    l.total = Money::fromVariant(r.value(9));
    // The months fill columns 10 to 21: months[0] is January from column 10, months[11] December
    // from column 21. That is why the formula follows at 22.
    for (int m = 0; m < 12; ++m)
        l.months[size_t(m)] = Money::fromVariant(r.value(10 + m));
    l.formula = r.value(22).toString();
    l.source = r.value(23).toString();
    l.remark = r.value(24).toString();
    return l;
}

// Serves the comparison queries, whose rows are merged or copied and carry no image columns; the
// lines it returns therefore have none.
std::vector<DeptPlanLine> linesOf(const db::Db &db, const QString &sql, const QVariantList &values) {
    std::vector<DeptPlanLine> out;
    for (const QSqlRecord &r : db.rows(sql, values))
        out.push_back(lineOf(r));
    return out;
}

}  // namespace

// Joins number and state with plain half-width brackets, the form planNumberOfItem takes apart
// again.
QString DeptPlan::listText() const { return number + QLatin1Char('(') + state + QLatin1Char(')'); }

// Takes the text before the first half-width bracket, so "A-12(x)" gives "A-12". Text without a
// bracket comes back whole. A number that itself held such a bracket would be cut there, so this
// depends on numbers having none.
QString planNumberOfItem(const QString &item) { return item.section(QLatin1Char('('), 0, 0); }

// Each reader makes the images of the plans it read.
std::vector<DeptPlan> plansOfDepartment(const db::Db &db, const QString &dept, const QString &state) {
    // An empty state means plans in any state. The conditions end in AND because kDeptPlansOnly is
    // appended as their last part.
    std::vector<DeptPlan> out;
    for (const QSqlRecord &r :
         state.isEmpty()
             ? planRows(db, QStringLiteral("WHERE p.部门代号 = ? AND ") + kDeptPlansOnly, {dept})
             : planRows(db, QStringLiteral("WHERE p.部门代号 = ? AND p.审核状态 = ? AND ") + kDeptPlansOnly, {dept, state})) {
        out.push_back(planOf(r));
        out.back().image = DepartmentPlan::imageOf(r);
    }
    return out;
}

// Both years are included, so equal years select a single one and a first year above the last
// selects nothing. The values are bound as years first, then department, matching the condition.
std::vector<DeptPlan> plansOfDepartmentInYears(const db::Db &db, int fromYear, int toYear, const QString &dept) {
    std::vector<DeptPlan> out;
    for (const QSqlRecord &r : planRows(db, QStringLiteral("WHERE p.年度 BETWEEN ? AND ? AND p.部门代号 = ? AND ") + kDeptPlansOnly,
                                        {fromYear, toYear, dept}, QStringLiteral("p.年度, p.计划编号"))) {
        out.push_back(planOf(r));
        out.back().image = DepartmentPlan::imageOf(r);
    }
    return out;
}

// An empty department lists the plans of all departments, still without the annual fund plans.
std::vector<DeptPlan> allPlans(const db::Db &db, const QString &dept) {
    std::vector<DeptPlan> out;
    for (const QSqlRecord &r : dept.isEmpty()
                                   ? planRows(db, QStringLiteral("WHERE ") + kDeptPlansOnly, {})
                                   : planRows(db, QStringLiteral("WHERE p.部门代号 = ? AND ") + kDeptPlansOnly, {dept})) {
        out.push_back(planOf(r));
        out.back().image = DepartmentPlan::imageOf(r);
    }
    return out;
}

// Gives nothing both for an unknown number and for one starting with "JH-", because the department
// filter applies here too.
std::optional<DeptPlan> findPlan(const db::Db &db, const QString &number) {
    const auto found = planRows(db, QStringLiteral("WHERE p.计划编号 = ? AND ") + kDeptPlansOnly, {number});
    if (found.empty())
        return std::nullopt;
    DeptPlan p = planOf(found.front());
    p.image = DepartmentPlan::imageOf(found.front());
    return p;
}

// The shape is built on the first call and shared afterwards; the reference stays valid for the
// rest of the program. It covers the whole row of 预算详细, keyed by ID.
const db::RecordShape &DepartmentPlanLine::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("预算详细"), QStringLiteral("ID"));
    return shape;
}

// The subject name comes from the rows of the plan's own budget system. It is a subselect with
// LIMIT 1, not a join, so a subject listed twice in the system does not double the plan's line.
// When the system is not found, the left join keeps the line, with name and control empty. Lines
// come in order of ID, not of 序.
std::vector<DeptPlanLine> planLines(const db::Db &db, const QString &number) {
    std::vector<DeptPlanLine> out;
    for (const QSqlRecord &r : db.rows(
             QStringLiteral("SELECT a.ID, a.序, a.计划编号, a.科目代码, "
                                  "(SELECT b.科目名称 FROM 预算体系明细表 b WHERE b.体系ID = d.ID "
                                  "AND b.明细科目代号 = a.科目代码 ORDER BY b.序, b.ID LIMIT 1), "
                                  "c.部门代号, c.年度, d.预算控制, c.预算类型, a.年度预算总额, %1, a.公式, a.数据来源, a.备注, %2 "
                                  "FROM 预算详细 a INNER JOIN 预算计划 c ON a.计划编号 = c.计划编号 "
                                  "LEFT JOIN 预算体系索引 d ON c.预算体系编号 = d.体系编号 "
                                  "WHERE a.计划编号 = ? ORDER BY a.ID")
                 .arg(monthsOf(QStringLiteral("a")), DepartmentPlanLine::shape().selectList(QStringLiteral("a"))),
             {number})) {
        out.push_back(lineOf(r));
        out.back().image = DepartmentPlanLine::imageOf(r);
    }
    return out;
}

// Unlike planLines, names come from 财务科目 through an inner join, so a line whose subject is not
// there is left out. An empty number reads the lines of every department plan; a given number is
// matched as it stands, without the JH- filter.
std::vector<DeptPlanLine> planLinesBySeq(const db::Db &db, const QString &number) {
    const QString sql =
        QStringLiteral("SELECT a.ID, a.序, a.计划编号, a.科目代码, f.科目名称, c.部门代号, c.年度, d.预算控制, c.预算类型, "
                       "a.年度预算总额, %1, a.公式, a.数据来源, a.备注, %3 "
                       "FROM 预算详细 a INNER JOIN 财务科目 f ON a.科目代码 = f.科目代号 "
                       "INNER JOIN 预算计划 c ON a.计划编号 = c.计划编号 "
                       "LEFT JOIN 预算体系索引 d ON c.预算体系编号 = d.体系编号 "
                       "WHERE %2 ORDER BY a.计划编号, a.序, a.ID")
            .arg(monthsOf(QStringLiteral("a")),
                 number.isEmpty() ? QStringLiteral("c.计划编号 NOT LIKE 'JH-%'") : QStringLiteral("a.计划编号 = ?"),
                 DepartmentPlanLine::shape().selectList(QStringLiteral("a")));
    std::vector<DeptPlanLine> out;
    // The condition for an empty number has no question mark, so the value list must be empty as
    // well.
    for (const QSqlRecord &r : db.rows(sql, number.isEmpty() ? QVariantList{} : QVariantList{number})) {
        out.push_back(lineOf(r));
        out.back().image = DepartmentPlanLine::imageOf(r);
    }
    return out;
}

namespace {

// The lines of both plans whose subject both contain, with the subject in
// 财务科目 (a subject not there is left out); binds the two plan numbers.
const QString kComparedLines = QStringLiteral(
    "FROM 预算详细 a INNER JOIN 财务科目 f ON a.科目代码 = f.科目代号 "
    "INNER JOIN 预算计划 c ON a.计划编号 = c.计划编号 "
    "LEFT JOIN 预算体系索引 d ON c.预算体系编号 = d.体系编号 "
    "WHERE a.计划编号 IN (?, ?) "
    "AND EXISTS (SELECT 1 FROM 预算详细 x WHERE x.计划编号 = ? AND x.科目代码 = a.科目代码) "
    "AND EXISTS (SELECT 1 FROM 预算详细 y WHERE y.计划编号 = ? AND y.科目代码 = a.科目代码)");

}  // namespace

std::vector<DeptPlanLine> comparePlans(const db::Db &db, const QString &current, const QString &other) {
    // Identical lines read once; the key and order columns stand in for
    // what the grid does not show.
    return linesOf(db,
                   QStringLiteral("SELECT DISTINCT 0, 0, a.计划编号, a.科目代码, f.科目名称, c.部门代号, c.年度, d.预算控制, "
                                  "c.预算类型, a.年度预算总额, %1, '', '', a.备注 %2 "
                                  "ORDER BY a.科目代码, a.计划编号, a.年度预算总额, a.备注")
                       .arg(monthsOf(QStringLiteral("a")), kComparedLines),
                   {current, other, current, other});
}

// The result table holds one comparison at a time: the old rows are all deleted before the new
// ones go in. Both statements run in one transaction, committed only after the insert, so the
// table is not left emptied with no new result.
void storeComparison(const db::Db &db, const QString &current, const QString &other) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    db.exec(QStringLiteral("DELETE FROM 预算比较结果表"));
    // INSERT pairs columns by position, so the bare month names of the target and the prefixed
    // ones of the select must keep the same order; both derive from kMonthColumns. The numbers are
    // bound twice, once for the IN list and once for the two EXISTS tests.
    db.exec(QStringLiteral("INSERT INTO 预算比较结果表 (计划编号, 科目代码, 年度预算总额, %1, 备注) "
                           "SELECT DISTINCT a.计划编号, a.科目代码, a.年度预算总额, %2, a.备注 %3")
                .arg(kMonthColumns, monthsOf(QStringLiteral("a")), kComparedLines),
            {current, other, current, other});
    tx.commit();
}

// The table has no department, year, control or type, so blanks and zeros fill those places to
// keep lineOf's positions. Names are looked up at reading time, and a line whose subject has since
// left 财务科目 is not returned.
std::vector<DeptPlanLine> storedComparison(const db::Db &db) {
    return linesOf(db,
                   QStringLiteral("SELECT 0, 0, a.计划编号, a.科目代码, f.科目名称, '', 0, '', '', a.年度预算总额, %1, "
                                  "'', '', a.备注 FROM 预算比较结果表 a INNER JOIN 财务科目 f ON a.科目代码 = f.科目代号 "
                                  "ORDER BY a.科目代码, a.计划编号")
                       .arg(monthsOf(QStringLiteral("a"))),
                   {});
}

namespace {

// What an approval row shows (approvalRowOf reads them by place), then its
// whole row for its image: every row, or the rows of one plan.
QString approvalSelect(bool onePlan) {
    // The plan condition must end in a space, since ORDER BY follows %2 directly. The left join
    // keeps a row whose department is not found, with an empty name.
    return QStringLiteral("SELECT a.ID, a.计划编码, a.环节序号, a.部门代号, a.岗位代号, a.审批记录, a.是否通过, a.审核日期, "
                          "d.职能部门名称, %1 FROM 预算计划审批 a LEFT JOIN 职能部门new d ON d.职能部门编号 = a.部门代号 %2"
                          "ORDER BY a.环节序号, a.ID")
        .arg(PlanApprovalEntry::shape().selectList(QStringLiteral("a")),
             onePlan ? QStringLiteral("WHERE a.计划编码 = ? ") : QString());
}

PlanApprovalRow approvalRowOf(const QSqlRecord &r) {
    PlanApprovalRow a;
    a.id = r.value(0).toLongLong();
    a.plan = r.value(1).toString();
    a.step = r.value(2).toInt();
    a.dept = r.value(3).toString();
    a.post = r.value(4).toString();
    a.opinion = r.value(5).toString();
    a.agreed = r.value(6).toInt() != 0;
    a.decided = dates::fromDb(r.value(7));
    a.deptName = r.value(8).toString();
    return a;
}

}  // namespace

const db::RecordShape &PlanApprovalEntry::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("预算计划审批"), QStringLiteral("ID"));
    return shape;
}

// An empty plan reads the approval rows of all plans. The images are not made here; approvalsOf
// makes them.
std::vector<PlanApprovalRow> approvalRows(const db::Db &db, const QString &plan) {
    static const QString everyPlan = approvalSelect(false);
    static const QString onePlan = approvalSelect(true);
    std::vector<PlanApprovalRow> out;
    for (const QSqlRecord &r : plan.isEmpty() ? db.rows(everyPlan, {}) : db.rows(onePlan, {plan}))
        out.push_back(approvalRowOf(r));
    return out;
}

// Rows and images are added in the same pass, so equal positions belong to the same approval row.
// An empty plan number does not mean all plans here, as it does in approvalRows.
PlanApprovals approvalsOf(const db::Db &db, const QString &plan) {
    static const QString onePlan = approvalSelect(true);
    std::vector<PlanApprovalRow> rows;
    std::vector<db::Image<PlanApprovalEntry>> images;
    for (const QSqlRecord &r : db.rows(onePlan, {plan})) {
        rows.push_back(approvalRowOf(r));
        images.push_back(PlanApprovalEntry::imageOf(r));
    }
    return {std::move(rows), PlanApprovalEntry::listImageOf(plan, std::move(images))};
}

// A pending row wins over one already decided, even when it comes later and its opinion is still
// empty. With a decided row "agreed" at step 1 and a pending empty one at step 3 for the same
// post, the result is empty. With none pending, the first match in row order counts; with no match
// the result is empty.
QString PlanApprovals::opinionOf(const QString &dept, const QString &post) const {
    const PlanApprovalRow *first = nullptr;
    for (const PlanApprovalRow &r : rows) {
        if (r.dept != dept || r.post != post)
            continue;
        if (r.isPending())
            return r.opinion;
        if (!first)
            first = &r;
    }
    return first ? first->opinion : QString();
}

// The leaving date is compared with the start of the day of `when`, so someone whose leaving date
// is stored as midnight still counts at 15:00 that day. The entry date is compared with the full
// time. If several people held the post, the one who entered last is taken.
QString postHolderAt(const db::Db &db, const QString &post, const QDateTime &when) {
    return db
        .scalar(QStringLiteral("SELECT e.姓名 FROM 岗位员工new h INNER JOIN 员工档案 e ON h.员工代号 = e.工号 "
                               "WHERE h.岗位代号 = ? AND h.入岗日期 <= ? AND (h.离岗日期 IS NULL OR h.离岗日期 >= ?) "
                               "ORDER BY h.入岗日期 DESC LIMIT 1"),
                {post, when, QDateTime(when.date(), QTime(0, 0))})
        .toString();
}

// Each undecided approval row at a post the user holds gives one entry, so a plan can appear more
// than once with different departments or posts. The user ID is bound before the state because the
// condition from heldByUser stands first in the text.
std::vector<WaitingPlan> plansWaitingFor(const db::Db &db, const QString &userId) {
    std::vector<WaitingPlan> out;
    const auto rows = db.rows(QStringLiteral("SELECT %1, b.部门代号, b.岗位代号, %3 FROM 预算计划审批 b "
                                             "INNER JOIN 预算计划 p ON p.计划编号 = b.计划编码 "
                                             "WHERE b.审核日期 IS NULL AND %2 AND p.审核状态 = ? "
                                             "ORDER BY p.计划编号, b.环节序号, b.ID")
                                  .arg(kPlanColumns,
                                       core::heldByUser(db, QStringLiteral("b.岗位代号"), QStringLiteral("b.部门代号")),
                                       DepartmentPlan::shape().selectList(QStringLiteral("p"))),
                              {userId, kPlanInApproval});
    out.reserve(rows.size());
    for (const QSqlRecord &r : rows) {
        // Columns 10 and 11 are the approval row's department and post, straight after the ten of
        // kPlanColumns; a column added there shifts both indexes.
        WaitingPlan w{planOf(r), r.value(10).toString(), r.value(11).toString(),
                      DepartmentPlan::handleOf(r.value(1))};
        w.plan.image = DepartmentPlan::imageOf(r);
        out.push_back(std::move(w));
    }
    return out;
}

QString approverOpinion(const db::Db &db, const QString &plan, const QString &dept, const QString &post) {
    return approvalsOf(db, plan).opinionOf(dept, post);
}

// Tells three cases apart: no value when the plan or its budget system is not found, otherwise
// true or false. COALESCE turns a stored null flag into 0, so it reads as false and is not
// mistaken for a missing plan.
std::optional<bool> approvesInParallel(const db::Db &db, const QString &plan) {
    const QVariant flag = db.scalar(QStringLiteral("SELECT COALESCE(i.平行审批, 0) FROM 预算计划 p "
                                                   "INNER JOIN 预算体系索引 i ON i.体系编号 = p.预算体系编号 "
                                                   "WHERE p.计划编号 = ?"),
                                    {plan});
    if (flag.isNull())
        return std::nullopt;
    return flag.toInt() != 0;
}

}  // namespace plan
