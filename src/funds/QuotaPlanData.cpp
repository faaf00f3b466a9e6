#include "funds/QuotaPlanData.h"

#include "funds/FundTables.h"
#include "plan/AnnualPlanData.h"
#include "platform/db/Numbering.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"

#include <QSqlQuery>

namespace funds {

namespace {

QVariant money(Money m) { return QVariant::fromValue(m); }

QuotaPlanSummary summaryFrom(const QSqlQuery &q) {
    QuotaPlanSummary p;
    p.id = q.value(0).toLongLong();
    p.number = q.value(1).toString();
    p.name = q.value(2).toString();
    p.year = q.value(3).toString();
    p.total = Money::fromVariant(q.value(4));
    p.notes = q.value(5).toString();
    p.start = dates::dateFromDb(q.value(6));
    p.end = dates::dateFromDb(q.value(7));
    p.started = !q.value(8).isNull();
    return p;
}

const QString kSummaryColumns =
    QStringLiteral("e.ID, e.编号, e.名称, e.年份, e.额度计划, e.说明, e.开始日期, e.终止日期, e.拨付日期");

// Why a conditional write on a plan changed nothing: started meanwhile, or
// gone.
db::WriteResult whyUnchanged(const db::Db &db, const QString &where, const QVariant &key) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT 名称, 拨付日期 FROM 额度计划 WHERE ") + where, {key});
    if (!q.next())
        return db::WriteResult::gone();
    db::WriteResult r = db::WriteResult::changedMeanwhile();
    if (!q.value(1).isNull())
        r.reason = startedMeanwhileText(q.value(0).toString());
    return r;
}

bool budgetHasRow(const db::Db &db, int year, const QString &category, const QString &item) {
    const std::optional<plan::AnnualPlanHeader> annual = plan::loadAnnualPlan(db, year);
    if (!annual || !annual->isStarted())
        return false;
    const QVariant line = db.scalar(
        QStringLiteral("SELECT ID FROM 预算详细 WHERE 计划编号 = ? AND 经费类别 = ? AND 经费编号 = ?"),
        {annual->number, category, item});
    // Held until the commit, so that the line cannot go before the plan is stored.
    return !line.isNull() && db::lockRow(db, QStringLiteral("预算详细"), QStringLiteral("ID"), line, db::Lock::Share);
}

// The step's post is its department's, and the department exists.
bool stepStandsOnItsDepartment(const db::Db &db, const PostRow &s) {
    return !db.scalar(QStringLiteral("SELECT p.岗位代号 FROM 岗位信息new p INNER JOIN 职能部门new d "
                                     "ON d.职能部门编号 = p.职能部门代号 WHERE p.岗位代号 = ? AND p.职能部门代号 = ?"),
                      {s.postCode, s.departmentCode})
                .isNull();
}

// Checks what the statements cannot: a budget line to stand on, complete
// steps whose posts belong to their departments.
std::optional<QString> refusal(const db::Db &db, const QuotaPlanEdit &e, int year) {
    if (e.steps.empty())
        return QStringLiteral("请确定报销审批环节");
    for (const PostRow &s : e.steps) {
        if (!s.isComplete())
            return QStringLiteral("审批环节数据不完整，请修改后再按[确定]按钮");
    }
    if (!budgetHasRow(db, year, e.categoryCode, e.itemCode))
        return QStringLiteral("经费类别%1的经费项目%2不在%3年度已开始执行的预算计划中，请重新选择。")
            .arg(e.categoryCode, e.itemCode)
            .arg(year);
    for (int i = 0; i < int(e.steps.size()); ++i) {
        const PostRow &s = e.steps[i];
        if (!stepStandsOnItsDepartment(db, s))
            return QStringLiteral("第%1个审批环节的岗位%2不属于部门%3（或已撤销），请删除或重新选择。")
                .arg(i + 1)
                .arg(s.postCode, s.departmentCode);
    }
    return std::nullopt;
}

QVariantList headerValues(const QuotaPlanEdit &e) {
    return {e.name, e.categoryCode, e.itemCode, db::orNull(e.notes), e.start, db::orNull(e.end)};
}

QString insertHeader(const db::Db &db, const QuotaPlanEdit &e, const db::NewNumber &n, const QString &userId,
                     Money total) {
    QVariantList values = headerValues(e);
    values << n.text << QString::number(e.year) << n.running << userId << money(total);
    db.execAffected(QStringLiteral("INSERT INTO 额度计划 (名称, 经费类别, 经费科目, 说明, 开始日期, 终止日期, 编号, 年份, 流水号, "
                                   "CzyDH, UpdateDate, 额度计划) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %1, ?)")
                        .arg(db.dialect().now()),
                    values);
    return n.text;
}

// Changes the header of a plan that has not started; its row lock keeps
// other workstations off the plan until the commit.
db::WriteResult updateHeader(const db::Db &db, const QuotaPlanEdit &e) {
    QVariantList values = headerValues(e);
    values << e.number;
    const int n = db.execAffected(QStringLiteral("UPDATE 额度计划 SET 名称 = ?, 经费类别 = ?, 经费科目 = ?, 说明 = ?, "
                                                 "开始日期 = ?, 终止日期 = ? WHERE 编号 = ? AND 拨付日期 IS NULL"),
                                  values);
    return n == 1 ? db::WriteResult::done() : whyUnchanged(db, QStringLiteral("编号 = ?"), e.number);
}

bool writeAllowances(const db::Db &db, const QString &number, const QuotaPlanEdit &e, const QString &userId) {
    const QString now = db.dialect().now();
    for (qint64 id : e.removedAllowances)
        db.exec(QStringLiteral("DELETE FROM 额度计划详细 WHERE ID = ? AND 编号 = ?"), {id, number});
    for (const Allowance &a : e.allowances) {
        if (a.id != 0) {
            if (db.execAffected(QStringLiteral("UPDATE 额度计划详细 SET 额度 = ?, czydh = ?, UpdateDate = %1 "
                                               "WHERE ID = ? AND 编号 = ?").arg(now),
                                {money(a.amount), userId, a.id, number}) != 1)
                return false;
        } else {
            db.execAffected(QStringLiteral("INSERT INTO 额度计划详细 (编号, 工号, 姓名, 额度, czydh, UpdateDate) "
                                           "VALUES (?, ?, ?, ?, ?, %1)").arg(now),
                            {number, a.employeeId, a.name, money(a.amount), userId});
        }
    }
    return true;
}

bool writeSteps(const db::Db &db, const QString &number, const QuotaPlanEdit &e, const QString &userId) {
    const QString now = db.dialect().now();
    for (qint64 id : e.removedSteps)
        db.exec(QStringLiteral("DELETE FROM 额度报销审批路径设置 WHERE ID = ? AND 编号 = ?"), {id, number});
    for (int i = 0; i < int(e.steps.size()); ++i) {
        const PostRow &s = e.steps[i];
        if (s.id != 0) {
            if (db.execAffected(QStringLiteral("UPDATE 额度报销审批路径设置 SET 序 = ?, 部门 = ?, 岗位 = ?, CzyDh = ?, "
                                               "UpdateDate = %1 WHERE ID = ? AND 编号 = ?").arg(now),
                                {i + 1, s.departmentCode, s.postCode, userId, s.id, number}) != 1)
                return false;
        } else {
            db.execAffected(QStringLiteral("INSERT INTO 额度报销审批路径设置 (编号, 序, 部门, 岗位, CzyDh, UpdateDate) "
                                           "VALUES (?, ?, ?, ?, ?, %1)").arg(now),
                            {number, i + 1, s.departmentCode, s.postCode, userId});
        }
    }
    return true;
}

// The plan total is what the stored allowances add up to.
Money storeTotal(const db::Db &db, const QString &number) {
    db.exec(QStringLiteral("UPDATE 额度计划 SET 额度计划 = (SELECT COALESCE(SUM(额度), 0) FROM 额度计划详细 "
                           "WHERE 编号 = ?) WHERE 编号 = ?"),
            {number, number});
    return Money::fromVariant(db.scalar(QStringLiteral("SELECT 额度计划 FROM 额度计划 WHERE 编号 = ?"), {number}));
}

enum class Step { Header, Rows };

const QString kNoAllowanceMessage = QStringLiteral("请确定每个教职员工的报销额度");

// One attempt of the save: a new plan under a number of `fresh`, taken once
// the plan has passed its checks, or the stored one when it is null; `step`
// tells the caller where a failure came from.
db::WriteResult writePlan(const db::Db &db, const QuotaPlanEdit &e, const QString &userId, db::NumberTaker *fresh,
                          Step &step) {
    if (e.notes.size() > kNotesMaxChars)
        return db::WriteResult::refused(notesTooLongText());
    db::Transaction tx(db);
    QString number = e.number;
    step = Step::Header;
    if (!fresh) {
        const db::WriteResult r = updateHeader(db, e);
        if (!r)
            return r;
    }
    const int year =
        fresh ? e.year : db.scalar(QStringLiteral("SELECT 年份 FROM 额度计划 WHERE 编号 = ?"), {number}).toInt();
    if (const std::optional<QString> why = refusal(db, e, year))
        return db::WriteResult::refused(*why);
    if (fresh) {
        // A new plan's total is that of its allowances, all of them new.
        Money total;
        for (const Allowance &a : e.allowances)
            total += a.amount;
        if (total.isZero())
            return db::WriteResult::refused(kNoAllowanceMessage);
        number = insertHeader(db, e, fresh->take(), userId, total);
    }
    step = Step::Rows;
    if (!writeAllowances(db, number, e, userId) || !writeSteps(db, number, e, userId))
        return db::WriteResult::changedMeanwhile();
    if (!fresh && storeTotal(db, number).isZero())
        return db::WriteResult::refused(kNoAllowanceMessage);
    tx.commit();
    return db::WriteResult::done(number);
}

}  // namespace

QString quotaPlanNumber(int runningNumber) {
    return QStringLiteral("ED-") + QStringLiteral("%1").arg(runningNumber, 8, 10, QLatin1Char('0'));
}

QString startedMeanwhileText(const QString &planName) {
    return QStringLiteral("额度计划“%1”已由其他用户开始执行，不能再修改或删除。").arg(planName);
}

std::vector<QuotaPlanSummary> loadQuotaPlans(const db::Db &db, bool withEnded, const QDate &today) {
    QString sql = QStringLiteral("SELECT ") + kSummaryColumns + QStringLiteral(" FROM 额度计划 e");
    QVariantList params;
    if (!withEnded) {
        sql += QStringLiteral(" WHERE e.终止日期 IS NULL OR %1 >= ?").arg(db.dialect().yearMonthText(QStringLiteral("e.终止日期")));
        params << today.toString(QStringLiteral("yyyyMM"));
    }
    QSqlQuery q = db.exec(sql + QStringLiteral(" ORDER BY e.编号"), params);
    std::vector<QuotaPlanSummary> out;
    while (q.next())
        out.push_back(summaryFrom(q));
    return out;
}

std::optional<QuotaPlan> loadQuotaPlan(const db::Db &db, const QString &number) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + kSummaryColumns +
                              QStringLiteral(", e.经费类别, c.经费类别名称, e.经费科目, s.科目名称 FROM 额度计划 e "
                                             "LEFT JOIN 经费类别设置 c ON c.经费类别编号 = e.经费类别 "
                                             "LEFT JOIN 财务科目 s ON s.科目代号 = e.经费科目 WHERE e.编号 = ?"),
                          {number});
    if (!q.next())
        return std::nullopt;
    QuotaPlan p;
    static_cast<QuotaPlanSummary &>(p) = summaryFrom(q);
    p.category = {q.value(9).toString(), q.value(10).toString()};
    p.item = {q.value(11).toString(), q.value(12).toString()};
    return p;
}

std::optional<BudgetCategories> loadBudgetCategories(const db::Db &db, int year) {
    const std::optional<plan::AnnualPlanHeader> annual = plan::loadAnnualPlan(db, year);
    if (!annual || !annual->isStarted())
        return std::nullopt;
    BudgetCategories out{annual->number, {}};
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT 经费类别, 经费类别名称 FROM 预算详细 WHERE 计划编号 = ? "
                                         "ORDER BY 经费类别"),
                          {annual->number});
    while (q.next())
        out.categories.push_back({q.value(0).toString(), q.value(1).toString()});
    return out;
}

std::vector<CodeName> loadBudgetItems(const db::Db &db, const QString &planNumber, const QString &categoryCode) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT 经费编号, 经费名称 FROM 预算详细 WHERE 计划编号 = ? "
                                         "AND 经费类别 = ? ORDER BY 经费编号"),
                          {planNumber, categoryCode});
    std::vector<CodeName> out;
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString()});
    return out;
}

std::vector<Allowance> loadAllowances(const db::Db &db, const QString &number) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT ID, 工号, 姓名, 额度 FROM 额度计划详细 WHERE 编号 = ? ORDER BY ID"),
                          {number});
    std::vector<Allowance> out;
    while (q.next())
        out.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                       Money::fromVariant(q.value(3))});
    return out;
}

std::vector<PostRow> loadQuotaSteps(const db::Db &db, const QString &number) {
    return loadPostRows(db, {QStringLiteral("额度报销审批路径设置"), QStringLiteral("编号")}, number,
                        QStringLiteral("t.序, t.ID"));
}

std::vector<CodeName> loadDepartmentStaff(const db::Db &db, const QString &departmentCode) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT y.工号, y.姓名 FROM 岗位信息new p INNER JOIN 员工档案 y "
                                         "ON y.工号 = p.工号 WHERE p.职能部门代号 = ? ORDER BY y.工号, p.岗位代号"),
                          {departmentCode});
    std::vector<CodeName> out;
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString()});
    return out;
}

namespace {

const db::Numbering &planNumbering() {
    static const db::Numbering n{QStringLiteral("额度计划"), QStringLiteral("编号"),
                                 [](qint64 running) { return quotaPlanNumber(int(running)); }};
    return n;
}

const bool kDeclared = db::declareNumbering(planNumbering());

}  // namespace

db::WriteResult saveQuotaPlan(const db::Db &db, const QuotaPlanEdit &edit, const QString &userId) {
    const bool nested = db.transactionDepth() > 0;
    const auto attempt = [&](db::NumberTaker *fresh) {
        Step step = Step::Header;
        try {
            return writePlan(db, edit, userId, fresh, step);
        } catch (const db::DbError &e) {
            if (step == Step::Rows && db::isUniqueViolation(e) && !nested)
                return db::WriteResult::changedMeanwhile();  // an employee added meanwhile
            throw;
        }
    };
    if (!edit.number.isEmpty())
        return attempt(nullptr);
    return db::writeWithNewNumber(db, planNumbering(), [&](db::NumberTaker &n) { return attempt(&n); });
}

db::WriteResult startQuotaPlan(const db::Db &db, qint64 id, const QString &userId) {
    const int n = db.execAffected(QStringLiteral("UPDATE 额度计划 SET 拨付日期 = %1, CzyDH = ?, UpdateDate = %1 "
                                                 "WHERE ID = ? AND 拨付日期 IS NULL").arg(db.dialect().now()),
                                  {userId, id});
    return n == 1 ? db::WriteResult::done() : whyUnchanged(db, QStringLiteral("ID = ?"), id);
}

db::WriteResult deleteQuotaPlan(const db::Db &db, qint64 id) {
    db::Transaction tx(db);
    const QVariant number = db.scalar(QStringLiteral("SELECT 编号 FROM 额度计划 WHERE ID = ?"), {id});
    if (number.isNull())
        return db::WriteResult::gone();
    if (db.execAffected(QStringLiteral("DELETE FROM 额度计划 WHERE ID = ? AND 拨付日期 IS NULL"), {id}) != 1)
        return whyUnchanged(db, QStringLiteral("ID = ?"), id);
    db.exec(QStringLiteral("DELETE FROM 额度计划详细 WHERE 编号 = ?"), {number});
    db.exec(QStringLiteral("DELETE FROM 额度报销审批路径设置 WHERE 编号 = ?"), {number});
    tx.commit();
    return db::WriteResult::done();
}

}  // namespace funds
