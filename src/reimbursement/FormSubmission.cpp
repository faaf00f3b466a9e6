/*
 * Checks a stored form against its receipts, its quota and the current route settings, then writes
 * the route and marks the form as submitted. Both submitForm overloads run one template, which
 * works inside a single transaction: user check, hold on the form, maker check, line checks,
 * planRoute, post-holder check, and only then the writes. checkReceipts comes before planRoute
 * because the largest line it finds chooses the school-funds template. The helpers hand refusals
 * back as values, and each refusal returns before the commit. planRoute shares the route building
 * but only reads, and it leaves the post holders unchecked.
 */
#include "reimbursement/FormSubmission.h"

#include "core/Connection.h"
#include "ledger/CountingRule.h"
#include "core/PostHolders.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
#include "reimbursement/EntryData.h"
#include "reimbursement/FormData.h"
#include "reimbursement/FormStates.h"
#include "reimbursement/RouteTemplateData.h"

#include <QSqlQuery>
#include <algorithm>
#include <optional>

namespace reimbursement {

namespace {

// Serves two cases in planRoute: a kind word that submittedKind does not know, and a fund for
// which firstReview finds no row.
const QString kNoFirstReview = QStringLiteral("未找到初审环节，暂时无法提交");

// The kinds a form can be submitted under, by their 报销单类别 word.
std::optional<ledger::FundKind> submittedKind(const QString &word) {
    // The stored word is matched against ledger::kindWord rather than literals, so a kind missing
    // from this list cannot be submitted even when its word exists.
    for (ledger::FundKind k : {ledger::FundKind::School, ledger::FundKind::Special, ledger::FundKind::Research,
                               ledger::FundKind::Managed, ledger::FundKind::Quota}) {
        if (ledger::kindWord(k) == word)
            return k;
    }
    return std::nullopt;
}

bool isQuota(const QString &word) { return word == ledger::kindWord(ledger::FundKind::Quota); }

// SQL gives NULL, not 0, for the sum over no rows, so a line without receipts depends on how
// Money::fromVariant reads a null value.
Money receiptsOf(const db::Db &db, qint64 lineId) {
    return Money::fromVariant(
        db.scalar(QStringLiteral("SELECT SUM(金额) FROM 报销附件 WHERE 报销单明细ID = ?"), {lineId}));
}

// What is left of the maker's quota under the plan for this form, by the
// entry window's rule (quotaRemainder). Nothing when the plan is not started
// and valid in the form's month or he has no allowance in it.
std::optional<Money> quotaLeft(const db::Db &db, const QString &plan, const QString &maker, qint64 formId,
                               const QDate &formDate) {
    // Months are compared, not days: a form dated 2024-03-15 becomes "202403", so a plan starting
    // on 2024-03-20 still takes it.
    const QString month = formDate.toString(QStringLiteral("yyyyMM"));
    // The row only proves that the plan applies: it names the maker, has its 拨付日期, and covers the
    // month, with a NULL 终止日期 meaning no end. The month is bound twice, once for each end of the
    // period.
    const auto valid = db.rows(
        QStringLiteral("SELECT 1 FROM 额度计划详细 d INNER JOIN 额度计划 e ON d.编号 = e.编号 "
                       "WHERE e.编号 = ? AND d.工号 = ? AND e.拨付日期 IS NOT NULL AND %1 <= ? "
                       "AND (e.终止日期 IS NULL OR %2 >= ?)")
            .arg(db.dialect().yearMonthText(QStringLiteral("e.开始日期")),
                 db.dialect().yearMonthText(QStringLiteral("e.终止日期"))),
        {plan, maker, month, month});
    if (valid.empty())
        return std::nullopt;
    return quotaRemainder(db, maker, plan, formId);
}

// `index` is the position in the vector from readFormLines, counted from 0, not the line's
// database id.
db::WriteResult refuseLine(const QString &text, int index) {
    db::WriteResult r = db::WriteResult::refused(text);
    r.value = index;
    return r;
}

// The receipts rule: school, special and research lines must equal their
// receipts; a quota line may not exceed them. Done with the largest line.
db::WriteResult checkReceipts(const db::Db &db, const QString &kind, const std::vector<FormLine> &lines, Money &largest) {
    // The maximum starts from zero and not from the first line, so lines of -50 and -20 would
    // leave 0. The caller may use it only after a done result, since a refusal stops the loop
    // halfway.
    largest = Money();
    for (size_t i = 0; i < lines.size(); ++i) {
        const FormLine &l = lines[i];
        const Money receipts = receiptsOf(db, l.id);
        const QString head = QLatin1Char('<') + l.summary + QStringLiteral("> 附件金额合计") + plainNumber(receipts);
        // For quota forms the receipts are a ceiling: 300 claimed on receipts of 350 passes, 400
        // on 350 is refused.
        if (isQuota(kind) && l.amount > receipts)
            return refuseLine(head + QStringLiteral(" 小于报销金额") + l.amount.toPlain() +
                                  QStringLiteral("，无法提交！请修正"),
                              int(i));
        // For the other kinds a difference either way refuses the line, so 300 claimed on receipts
        // of 350 fails here too.
        if (!isQuota(kind) && l.amount != receipts)
            return refuseLine(head + QStringLiteral(" 与报销金额") + l.amount.toPlain() + QStringLiteral("不符，无法提交！请修正"),
                              int(i));
        largest = std::max(largest, l.amount);
    }
    return db::WriteResult::done();
}

// The quota is tested against the sum of the form's lines, while checkReceipts looks at each line
// alone; a quota form has to pass both.
db::WriteResult checkQuota(const db::Db &db, const FormHeader &h, qint64 formId, const std::vector<FormLine> &lines) {
    Money amount;
    for (const FormLine &l : lines)
        amount += l.amount;
    // Quota forms see no balance check in approval: a form of 0 or less would
    // be approved and paid, and a negative one would raise the remainder.
    if (amount.isZero() || amount.isNegative())
        return db::WriteResult::refused(QStringLiteral("额度报销的报销金额必须大于0，无法提交！"));
    // The form's own date picks the month, not today's, so a form submitted late is still measured
    // against the plan as it stood in the form's month.
    const std::optional<Money> left = quotaLeft(db, h.fund, h.reimburserId, formId, h.date.date());
    if (!left)
        return db::WriteResult::refused(
            QStringLiteral("编号为 %1 的额度计划在报销日期所在月份未执行，或其中没有您的额度，无法提交！").arg(h.fund));
    // Using up the quota exactly is allowed: with 500 left, 500 passes and 500.01 is refused.
    if (amount > *left)
        return db::WriteResult::refused(QStringLiteral("您填写的报销金额大于了编号为 ") + h.fund +
                                        QStringLiteral(" 的额度计划的报销剩余额度（") + plainNumber(*left) +
                                        QStringLiteral("） ，请核对"));
    return db::WriteResult::done();
}

// The first review of the fund: department and post, or nothing when the
// fund has none.
std::optional<FrozenStep> firstReview(const db::Db &db, ledger::FundKind kind, const QString &fund) {
    // Each query returns department first and post second, and only its first row is used, so the
    // ORDER BY decides which review counts when a fund has several rows.
    QString sql;
    switch (kind) {
    case ledger::FundKind::School:
        sql = QStringLiteral("SELECT 经费审批部门, 经费审批岗位 FROM 经费类别设置 WHERE 经费类别编号 = ? ORDER BY ID");
        break;
    case ledger::FundKind::Special:
        sql = QStringLiteral("SELECT 负责部门, 负责岗位 FROM ZX专项信息 WHERE 专项编号 = ? ORDER BY ID");
        break;
    // The inner join drops members without a post in force, so the next member by ID takes the
    // review. A member with several posts reviews at the one with the lowest 岗位代号.
    case ledger::FundKind::Research:
        // The reviewing member's post held now.
        sql = QStringLiteral("SELECT p.职能部门代号, p.岗位代号 FROM KT课题小组成员 m INNER JOIN 岗位信息new p "
                             "ON m.工号 = p.工号 WHERE m.报销 = 1 AND m.课题编号 = ? AND %1 ORDER BY m.ID, p.岗位代号")
                  .arg(core::postInForce(db, QStringLiteral("p")));
        break;
    default:
        return std::nullopt;
    }
    const auto r = db.rows(sql, {fund});
    if (r.empty())
        return std::nullopt;
    // Number 0 marks the first review. The department or post may still be empty here; planRoute
    // decides whether that means no step 0 or a refusal.
    return FrozenStep{0, r[0].value(0).toString().trimmed(), r[0].value(1).toString().trimmed()};
}

// `steps` counts only when `result` is a success. Special, research and quota funds with steps
// leave `result` at its default, so planRoute relies on a default WriteResult testing as success.
struct Configured {
    db::WriteResult result;
    std::vector<FrozenStep> steps;  // numbered 1 … n
};

// The query must take one key and select department, then post, in step order. Numbers come from
// the position in the result, not from 序: rows with 序 10, 20 and 40 become steps 1, 2 and 3.
std::vector<FrozenStep> stepsOf(const db::Db &db, const QString &sql, const QVariant &key) {
    QSqlQuery q = db.exec(sql, {key});
    std::vector<FrozenStep> out;
    while (q.next())
        out.push_back({int(out.size()) + 1, q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
    return out;
}

// The one live template of the category whose band takes the amount.
db::WriteResult schoolTemplate(const db::Db &db, const QString &category, Money largest, QString &code) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT 路径编号, 路径名称, 金额下限, 金额上限 FROM 经费报销路径设置 "
                                         "WHERE 经费类别编号 = ? AND 终止日期 IS NULL ORDER BY 路径编号"),
                          {category});
    // All matches are collected instead of stopping at the first, so that overlapping bands are
    // noticed and can be named in the message.
    QStringList matching;
    while (q.next()) {
        const AmountBand band{Money::fromVariant(q.value(2)), Money::fromVariant(q.value(3))};
        if (!bandTakes(band, largest))
            continue;
        // Overwritten by each further match, so `code` is meaningful only when the function
        // returns done, which means exactly one template matched.
        code = q.value(0).toString();
        matching << code + QLatin1Char(' ') + q.value(1).toString() + QStringLiteral("（") + bandText(band) +
                        QStringLiteral("）");
    }
    if (matching.isEmpty())
        return db::WriteResult::refused(ledger::kindWord(ledger::FundKind::School) + QStringLiteral("的审批环节没有设置，请设置审批环节（经费类别 ") +
                                        category + QStringLiteral(" 没有适用于金额 ") + plainNumber(largest) +
                                        QStringLiteral(" 的审批路径）"));
    if (matching.size() > 1)
        return db::WriteResult::refused(QStringLiteral("经费类别 ") + category + QStringLiteral(" 有多个审批路径适用于金额 ") +
                                        plainNumber(largest) + QStringLiteral("：") + matching.join(QStringLiteral("、")) +
                                        QStringLiteral("，无法提交！请修正审批路径设置"));
    return db::WriteResult::done();
}

// A managed fund's forms (made by contract payment) go to the fund's own
// approvers in their 序 order, each on the post he holds now (the first by
// 岗位代号); the fund has no first review.
Configured managedFundSteps(const db::Db &db, const QString &fund) {
    Configured c;
    // Both subqueries share the same condition and order so that department and post come from the
    // same row. The single arg() fills both places of %1.
    QSqlQuery q = db.exec(QStringLiteral("SELECT a.工号, a.姓名, (SELECT p.职能部门代号 FROM 岗位信息new p WHERE p.工号 = a.工号 "
                                         "AND %1 ORDER BY p.岗位代号 LIMIT 1), (SELECT p.岗位代号 FROM 岗位信息new p "
                                         "WHERE p.工号 = a.工号 AND %1 ORDER BY p.岗位代号 LIMIT 1) "
                                         "FROM DG代管经费报销审批路径 a WHERE a.代管编号 = ? ORDER BY a.序, a.ID")
                              .arg(core::postInForce(db, QStringLiteral("p"))),
                          {fund});
    while (q.next()) {
        // An approver without a post in force gives NULL in both subqueries, read here as empty
        // text. One such approver refuses the whole fund, since skipping him would shorten the
        // route; an empty department is left to incompleteStep.
        if (q.value(3).toString().trimmed().isEmpty()) {
            c.result = db::WriteResult::refused(QStringLiteral("代管经费 %1 的审批人 %2（%3）没有岗位，暂时无法提交")
                                                    .arg(fund, q.value(1).toString(), q.value(0).toString()));
            c.steps.clear();
            return c;
        }
        c.steps.push_back({int(c.steps.size()) + 1, q.value(2).toString().trimmed(), q.value(3).toString().trimmed()});
    }
    if (c.steps.empty())
        c.result = db::WriteResult::refused(QStringLiteral("代管经费 %1 没有设置审批人，暂时无法提交").arg(fund));
    else
        c.result = db::WriteResult::done();
    return c;
}

Configured configuredSteps(const db::Db &db, ledger::FundKind kind, const QString &fund, Money largest) {
    Configured c;
    switch (kind) {
    case ledger::FundKind::School: {
        QString code;
        c.result = schoolTemplate(db, fund, largest, code);
        // Without exactly one template there is no code to read steps by, and the template's own
        // message must reach the user instead of the general one below.
        if (!c.result)
            return c;
        c.steps = stepsOf(db,
                          QStringLiteral("SELECT 部门, 岗位 FROM 经费报销审批路径详细 WHERE 路径编号 = ? "
                                         "AND 终止日期 IS NULL ORDER BY 序, ID"),
                          code);
        break;
    }
    case ledger::FundKind::Special:
        c.steps = stepsOf(db, QStringLiteral("SELECT 部门, 岗位 FROM ZX专项经费报销审批路径 WHERE 专项编号 = ? ORDER BY 序, ID"),
                          fund);
        break;
    case ledger::FundKind::Research:
        c.steps = stepsOf(db, QStringLiteral("SELECT 部门, 岗位 FROM KT课题报销审批路径 WHERE 课题编号 = ? ORDER BY 序, ID"),
                          fund);
        break;
    case ledger::FundKind::Quota:
        c.steps = stepsOf(db,
                          QStringLiteral("SELECT 部门, 岗位 FROM 额度报销审批路径设置 WHERE 编号 = ? AND 终止日期 IS NULL "
                                         "ORDER BY 序, ID"),
                          fund);
        break;
    // Returns directly because managedFundSteps sets its own result, including the message for a
    // fund without approvers.
    case ledger::FundKind::Managed:
        return managedFundSteps(db, fund);
    }
    // Also catches a school template that matched the amount but has no live steps.
    if (c.steps.empty())
        c.result = db::WriteResult::refused(ledger::kindWord(kind) + QStringLiteral("的审批环节没有设置，请设置审批环节"));
    return c;
}

QString stepName(const FrozenStep &s) {
    return s.number == 0 ? QStringLiteral("初审环节") : QStringLiteral("第%1个审批环节").arg(s.number);
}

// A step that names no department or no post cannot be decided by anyone.
std::optional<QString> incompleteStep(const std::vector<FrozenStep> &steps) {
    // Reports the first gap only, and the department before the post when a step lacks both.
    for (const FrozenStep &s : steps) {
        if (s.departmentCode.isEmpty())
            return stepName(s) + QStringLiteral("（岗位 ") + s.postCode + QStringLiteral("）没有设置部门，无法提交！请设置审批环节");
        if (s.postCode.isEmpty())
            return stepName(s) + QStringLiteral("（部门 ") + s.departmentCode + QStringLiteral("）没有设置岗位，无法提交！请设置审批环节");
    }
    return std::nullopt;
}

// A step whose post has no holder now (none named, one who has left, or the
// post has ended): the form would wait there for nobody, since only the
// holder of a step's post decides it.
std::optional<QString> unheldStep(const db::Db &db, const std::vector<FrozenStep> &steps) {
    for (const FrozenStep &s : steps) {
        const std::optional<core::UnansweredPost> nobody = core::unansweredPost(db, s.departmentCode, s.postCode);
        if (!nobody)
            continue;
        // The ending of the message follows the remedy: change the route when the post is missing
        // or ended, appoint someone when it is vacant. A new Why value needs its own case, because
        // an unlisted one would let the loop pass over the step.
        switch (nobody->why) {
        case core::UnansweredPost::Why::Missing:
            return stepName(s) + nobody->text() + QStringLiteral("，无法提交！请设置审批环节");
        case core::UnansweredPost::Why::DepartmentEnded:
        case core::UnansweredPost::Why::Ended:
            return stepName(s) + nobody->text() + QStringLiteral("，报销单将无人审批，无法提交！请设置审批环节");
        case core::UnansweredPost::Why::Vacant:
            return stepName(s) + nobody->text() + QStringLiteral("，报销单将无人审批，无法提交！请先为该岗位安排人员");
        }
    }
    return std::nullopt;
}

// Needs at least one step, as front() on an empty vector is undefined. A done plan guarantees it,
// because configuredSteps refuses a fund without steps.
void writeRoute(const db::Db &db, qint64 formId, const std::vector<FrozenStep> &steps, const QString &userId) {
    for (const FrozenStep &s : steps)
        db.exec(QStringLiteral("INSERT INTO 报销审批路径 (报销单ID, 部门代号, 岗位代号, 审批环节序号) VALUES (?, ?, ?, ?)"),
                {formId, s.departmentCode, s.postCode, s.number});
    const FrozenStep &first = steps.front();
    // Only the first step gets a pending row: number 0 when the route has a first review,
    // otherwise 1.
    db.exec(QStringLiteral("INSERT INTO 报销单审批 (报销单ID, 部门代号, 岗位代号, 审批环节序号, CzyDH, updatedate) "
                           "VALUES (?, ?, ?, ?, ?, %1)")
                .arg(db.dialect().now()),
            {formId, first.departmentCode, first.postCode, first.number, userId});
}

}  // namespace

QString plainNumber(Money m) { return m.toShortText(); }

// On a refusal `steps` may already be partly or wholly filled, so callers must test `result`
// before using them.
RoutePlan planRoute(const db::Db &db, const QString &kind, const QString &fundCode, Money largestLine) {
    RoutePlan plan;
    const std::optional<ledger::FundKind> k = submittedKind(kind);
    if (!k) {
        plan.result = db::WriteResult::refused(kNoFirstReview);
        return plan;
    }
    // Quota and managed-fund forms have no first review.
    if (*k != ledger::FundKind::Quota && *k != ledger::FundKind::Managed) {
        const std::optional<FrozenStep> first = firstReview(db, *k, fundCode);
        if (!first) {
            plan.result = db::WriteResult::refused(kNoFirstReview);
            return plan;
        }
        // A category whose first-review department is empty has no step 0.
        if (!(*k == ledger::FundKind::School && first->departmentCode.isEmpty()))
            plan.steps.push_back(*first);
    }
    Configured c = configuredSteps(db, *k, fundCode, largestLine);
    if (!c.result) {
        plan.result = c.result;
        return plan;
    }
    // The configured steps keep their numbers behind step 0, giving 0, 1, 2 with a first review
    // and 1, 2 without one.
    plan.steps.insert(plan.steps.end(), c.steps.begin(), c.steps.end());
    // Step 0 is checked as well: a special fund whose first review lacks a department is refused
    // here, where a school category simply goes without that step.
    if (const auto why = incompleteStep(plan.steps)) {
        plan.result = db::WriteResult::refused(*why);
        return plan;
    }
    plan.result = db::WriteResult::done();
    return plan;
}

namespace {

// `Form` is a list handle or a ShownForm. Only holdForm and formKey depend on which, through their
// overloads, so both ways of submitting share every check.
template <class Form>
db::WriteResult submitAsListedOrShown(const db::Db &db, const core::ActingUser &user, const Form &form) {
    db::Transaction tx(db);
    const core::Acting acting = core::actAs(db, user, kEntryRight);
    if (!acting)
        return *acting.refusal;
    // The hold comes before the header and lines are read, so the checks below work on a form
    // already locked and found in the unsubmitted stage.
    const HeldForm held = holdForm(db, form, FormAction::Submit);
    if (!held)
        return *held.refusal;
    if (const auto refusal = notMakersRefusal(db, acting.actor, held.stored, QStringLiteral("提交审批")))
        return *refusal;
    const QString userId = acting.actor.employeeId;
    const qint64 formId = formKey(form).toLongLong();
    // Header and lines are read again from the database; amounts shown in a window are not used
    // for the checks.
    const std::optional<FormHeader> head = readFormHeader(db, formId);
    const QString which = QStringLiteral("报销单“%1”").arg(head->number);
    const std::vector<FormLine> lines = readFormLines(db, formId);
    if (lines.empty())
        return db::WriteResult::refused(QStringLiteral("报销单没有报销明细，无法提交！"));
    // Runs before the receipts check, so a quota form failing both gets the quota message, which
    // carries no line index.
    if (isQuota(head->kind)) {
        if (db::WriteResult r = checkQuota(db, *head, formId, lines); !r)
            return r;
    }
    Money largest;
    if (db::WriteResult r = checkReceipts(db, head->kind, lines, largest); !r)
        return r;
    const RoutePlan plan = planRoute(db, head->kind, head->fund, largest);
    if (!plan.result)
        return plan.result;
    // planRoute leaves this check out, so it has to be made here before anything is written.
    if (const auto why = unheldStep(db, plan.steps))
        return db::WriteResult::refused(*why);
    const QDate today = core::serverDate(db);
    // The WHERE clause repeats the maker and the unsubmitted, unvoided state, so a row that no
    // longer fits is left alone and the count is 0. 提交审批日期 is set for quota forms only; other
    // kinds keep what they have.
    const int n = db.execAffected(
        QStringLiteral("UPDATE 报销单表 SET 报批日期 = ?, 提交审批日期 = CASE WHEN 报销单类别 = ? THEN ? ELSE 提交审批日期 END, "
                       "updatedate = %1 WHERE 报销单ID = ? AND 报销人 = ? AND 报批日期 IS NULL AND 作废日期 IS NULL")
            .arg(db.dialect().now()),
        {today, ledger::kindWord(ledger::FundKind::Quota), today, formId, userId});
    if (n != 1)
        return db::WriteResult::changedMeanwhile(which);
    // Written only after the UPDATE has hit its one row, so a form that was not marked as
    // submitted gets no route.
    writeRoute(db, formId, plan.steps, userId);
    tx.commit();
    // The count includes step 0: a first review and two configured steps give 3.
    return db::WriteResult::done(int(plan.steps.size()));
}

}  // namespace

// The guard is created before the template opens its transaction and so outlives it, as in the
// overload below.
db::WriteResult submitForm(const db::Db &db, const core::ActingUser &user, const db::ListHandle<FormRecord> &form) {
    db::GuardedWrite guard;
    return submitAsListedOrShown(db, user, form);
}

// Passing a ShownForm selects the holdForm overload that also compares the lines, when the window
// showed them, with those stored.
db::WriteResult submitForm(const db::Db &db, const core::ActingUser &user, const ShownForm &form) {
    db::GuardedWrite guard;
    return submitAsListedOrShown(db, user, form);
}

}  // namespace reimbursement
