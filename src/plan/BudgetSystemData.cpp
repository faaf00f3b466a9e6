#include "plan/BudgetSystemData.h"

#include "core/Connection.h"
#include "core/PostHolders.h"
#include "plan/cmdlYSTX.h"
#include "plan/PlanYears.h"
#include "platform/db/GuardedWrite.h"
#include "platform/script/Formula.h"
#include "platform/script/RowReferences.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

#include <QHash>
#include <algorithm>
#include <QSet>

namespace bs = plan::budgetsystem;

namespace plan::budgetsystem {

// The budget system's row writes run the bodies of cmdlYSTX's row writes
// inside the write they opened themselves, holding every row of the system.
struct RowBodies {
    static db::WriteResult newRow(const db::Db &db, auto &&...args) {
        return cmdlYSTX(db).writeNewRow(std::forward<decltype(args)>(args)...);
    }
    static db::WriteResult row(const db::Db &db, auto &&...args) {
        return cmdlYSTX(db).writeRow(std::forward<decltype(args)>(args)...);
    }
    static db::WriteResult formulaCopy(const db::Db &db, auto &&...args) {
        return cmdlYSTX(db).writeFormulaCopy(std::forward<decltype(args)>(args)...);
    }
};

namespace {

const QString kSystems = QStringLiteral("预算体系索引");
const QString kNumberMissing = QStringLiteral("请输入体系编号！");
const QString kNumberTaken = QStringLiteral("体系编号已存在，请重新输入！");
const QString kNameMissing = QStringLiteral("请输入体系名称！");
const QString kNameTaken = QStringLiteral("体系名称已存在，请重新输入！");
const QString kPlanWordMissing = QStringLiteral("请输入预算计划字！");
const QString kChooseCategory = QStringLiteral("请选择部门类别！");
const QString kCopyBadDate = QStringLiteral("请输入");
const QString kFormulaNoCarry = QStringLiteral("有公式的行不能进行年度结转");
const QString kCarryOnlyOnBehalf = QStringLiteral("非代收代付行不能进行年度结转");
const QString kTooManyRows = QStringLiteral("一个预算体系最多只能有%1行！").arg(script::kMaxRowNumber);
const QString kFormulaTooLong = QStringLiteral("公式超过%1个字符，请缩短公式！").arg(script::kFormulaMaxLength);
// Putting the rows in another order writes a row number with as many digits
// as the last row's into every reference; a formula that could then outgrow
// its column is refused now, while it can still be shortened. A system that
// grows to longer row numbers checks its formulas when it numbers its rows.
const QString kFormulaTooLongToRenumber =
    QStringLiteral("公式过长：调整行的顺序后可能超过%1个字符，请缩短公式！").arg(script::kFormulaMaxLength);

QString renumberedFormulaTooLong(int row) {
    return QStringLiteral("第%1行的公式在行号调整后将超过%2个字符，请先缩短该行的公式！").arg(row).arg(script::kFormulaMaxLength);
}
const QString kRenumberedProfitFormulaTooLong =
    QStringLiteral("利润计算公式在行号调整后将超过%1个字符，请先缩短利润计算公式！").arg(script::kFormulaMaxLength);

QString systemWhat(const QString &number) { return QStringLiteral("预算体系“") + number + QStringLiteral("”"); }

// Number, name, plan word and category as they are checked and stored.
HeaderInput headerAtTheDoor(HeaderInput in) {
    in.number = door::code(in.number);
    in.name = in.name.trimmed();
    in.planWord = door::code(in.planWord);
    in.categoryName = in.categoryName.trimmed();
    return in;
}

// Every write starts here, inside its transaction: the actor, or why the
// user may not write the budget systems now.
core::Acting actingOn(const db::Db &db, const core::ActingUser &user) {
    return core::actAs(db, user, budgetSystemRight());
}

SystemSummary summaryOf(const QSqlRecord &r) {
    SystemSummary s;
    s.id = r.value(QStringLiteral("ID")).toLongLong();
    s.number = r.value(QStringLiteral("体系编号")).toString();
    s.name = r.value(QStringLiteral("体系名称")).toString();
    s.planWord = r.value(QStringLiteral("预算计划字")).toString();
    s.categoryCode = r.value(QStringLiteral("部门类别代号")).toString();
    s.categoryName = r.value(QStringLiteral("部门类别名称")).toString();
    s.budgetType = r.value(QStringLiteral("预算类型")).toString();
    s.control = r.value(QStringLiteral("预算控制")).toString();
    s.remark = r.value(QStringLiteral("备注")).toString();
    s.start = dates::dateFromDb(r.value(QStringLiteral("起始日期")));
    s.end = dates::dateFromDb(r.value(QStringLiteral("终止日期")));
    s.profitFormula = r.value(QStringLiteral("利润计算公式")).toString();
    s.profitSubject = r.value(QStringLiteral("利润计算对应科目")).toString();
    s.parallel = r.value(QStringLiteral("平行审批")).toLongLong() != 0;
    return s;
}

// What a system's list shows, then its whole row for its image.
QString systemSelect() {
    return QStringLiteral("SELECT A.ID, A.体系编号, A.体系名称, A.预算计划字, A.部门类别代号, B.部门类别名称, A.预算类型, "
                          "A.预算控制, A.备注, A.起始日期, A.终止日期, A.利润计算公式, A.利润计算对应科目, A.平行审批, ") +
           SystemHeader::shape().selectList(QStringLiteral("A")) +
           QStringLiteral(" FROM 预算体系索引 A LEFT JOIN 职能部门类别 B ON A.部门类别代号 = B.部门类别代号");
}

}  // namespace

QString systemNamed(const SystemImage &asRead) {
    return systemWhat(asRead.value(QStringLiteral("体系编号")).toString());
}

QString rowNamed(const RowImage &asRead) {
    return QStringLiteral("科目“%1”").arg(asRead.value(QStringLiteral("明细科目代号")).toString());
}

const core::Right &budgetSystemRight() {
    static const core::Right right{QStringLiteral("Frm预算计划体系设置"), QStringLiteral("预算计划体系设置"), true};
    return right;
}

std::optional<db::WriteResult> takenByIndex(const db::DbError &e) {
    if (!db::isUniqueViolation(e))
        return std::nullopt;
    return db::WriteResult::refused(e.description().contains(QStringLiteral("体系名称")) ? kNameTaken : kNumberTaken);
}

const db::RecordShape &SystemHeader::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(kSystems, QStringLiteral("ID"));
    return shape;
}

const db::RecordShape &SubjectRow::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("预算体系明细表"), QStringLiteral("ID"));
    return shape;
}

std::vector<SystemSummary> listSystems(const db::Db &db, bool showAll) {
    std::vector<SystemSummary> out;
    const auto rows = db.rows(systemSelect() + (showAll ? QString() : QStringLiteral(" WHERE A.终止日期 IS NULL")) +
                              QStringLiteral(" ORDER BY A.ID"));
    out.reserve(rows.size());
    for (const QSqlRecord &r : rows) {
        out.push_back(summaryOf(r));
        out.back().image = SystemHeader::imageOf(r);
    }
    return out;
}

std::optional<SystemSummary> systemById(const db::Db &db, qint64 id) {
    const auto rows = db.rows(systemSelect() + QStringLiteral(" WHERE A.ID = ?"), {id});
    if (rows.empty())
        return std::nullopt;
    SystemSummary s = summaryOf(rows.front());
    s.image = SystemHeader::imageOf(rows.front());
    return s;
}

QString categoryCode(const db::Db &db, const QString &categoryName) {
    if (categoryName.isEmpty())
        return QString();
    return cmdlYSTX(db).GetNumByName(QStringLiteral("职能部门类别"), QStringLiteral("部门类别名称"), categoryName,
                                     QStringLiteral("部门类别代号"));
}

QDate startDateOf(const HeaderInput &in) {
    if (in.startText.isEmpty())
        return QDate::currentDate();
    return dates::parse(in.startText).value_or(QDate());
}

bool isStartDate(const QDate &start) { return start.isValid() && isFourDigitYear(start.year()); }

bool plansNameSystem(const db::Db &db, const QString &number) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 预算计划 WHERE 预算体系编号 = ?"), {number}).toInt() > 0;
}

QString numberKeptForPlans(const QString &number) {
    return QStringLiteral("已有部门预算计划使用体系编号“") + number + QStringLiteral("”，体系编号不能修改！");
}

QString systemKeptForPlans(const QString &number) {
    return QStringLiteral("已有部门预算计划使用体系“") + number + QStringLiteral("”，不能删除！");
}

std::optional<HeaderProblem> checkNumberAndName(const db::Db &db, const QString &number, const QString &name,
                                                qint64 ownId) {
    const cmdlYSTX data(db);
    if (number.isEmpty())
        return HeaderProblem{HeaderField::Number, kNumberMissing};
    if (data.IsExistByTYBH(number, ownId))
        return HeaderProblem{HeaderField::Number, kNumberTaken};
    if (name.isEmpty())
        return HeaderProblem{HeaderField::Name, kNameMissing};
    if (data.IsExistByTYMC(name, ownId))
        return HeaderProblem{HeaderField::Name, kNameTaken};
    return std::nullopt;
}

std::optional<HeaderProblem> headerCodeProblem(const db::Db &db, const QString &number, const QString &planWord,
                                               qint64 ownId) {
    const auto stored = ownId > 0 ? db.rows(QStringLiteral("SELECT 体系编号, 预算计划字 FROM 预算体系索引 WHERE ID = ?"), {ownId})
                                  : std::vector<QSqlRecord>{};
    const auto keptOrNew = [&](const QString &value, int column, const QString &caption) -> std::optional<QString> {
        if (!stored.empty() && stored.front().value(column).toString() == value)
            return std::nullopt;
        return door::newCode(value, caption, true).refusal;
    };
    if (const auto why = keptOrNew(number, 0, QStringLiteral("体系编号")))
        return HeaderProblem{HeaderField::Number, *why};
    if (const auto why = keptOrNew(planWord, 1, QStringLiteral("预算计划字")))
        return HeaderProblem{HeaderField::PlanWord, *why};
    return std::nullopt;
}

std::optional<HeaderProblem> closedListProblem(const QString &budgetType, const QString &control) {
    if (!budgetType.isEmpty())
        if (const auto why = door::oneOfRefusal(budgetType, kBudgetTypes, QStringLiteral("预算类别")))
            return HeaderProblem{HeaderField::BudgetType, *why};
    if (!control.isEmpty())
        if (const auto why = door::oneOfRefusal(control, kBudgetControls, QStringLiteral("预算控制类型")))
            return HeaderProblem{HeaderField::Control, *why};
    return std::nullopt;
}

std::optional<HeaderProblem> checkHeader(const db::Db &db, const HeaderInput &given, qint64 ownId, HeaderUse use) {
    const HeaderInput in = headerAtTheDoor(given);
    if (const auto problem = checkNumberAndName(db, in.number, in.name, ownId);
        problem && problem->field == HeaderField::Number)
        return problem;
    if (const auto problem = headerCodeProblem(db, in.number, in.planWord, ownId))
        return problem;
    if (use == HeaderUse::Modify) {
        const QString stored = db.scalar(QStringLiteral("SELECT 体系编号 FROM 预算体系索引 WHERE ID = ?"), {ownId}).toString();
        if (stored != in.number && plansNameSystem(db, stored))
            return HeaderProblem{HeaderField::Number, numberKeptForPlans(stored)};
    }
    if (const auto problem = checkNumberAndName(db, in.number, in.name, ownId))
        return problem;
    if (use == HeaderUse::Copy && in.planWord.isEmpty())
        return HeaderProblem{HeaderField::PlanWord, kPlanWordMissing};
    if ((use == HeaderUse::Copy || !in.categoryName.isEmpty()) && categoryCode(db, in.categoryName).isEmpty())
        return HeaderProblem{HeaderField::Category, kChooseCategory};
    if (const auto problem = closedListProblem(in.budgetType, in.control))
        return problem;
    const bool emptyAllowed = use == HeaderUse::Add;
    if (in.startText.isEmpty() ? !emptyAllowed : !isStartDate(startDateOf(in)))
        return HeaderProblem{HeaderField::Date, use == HeaderUse::Copy ? kCopyBadDate : kStartDateMessage};
    return std::nullopt;
}

db::WriteResult addSystem(const db::Db &db, const HeaderInput &given, const core::ActingUser &user,
                          std::optional<SystemSummary> *saved) {
    db::GuardedWrite guard;
    const HeaderInput in = headerAtTheDoor(given);
    try {
        db::Transaction tx(db);
        if (const core::Acting acting = actingOn(db, user); !acting)
            return *acting.refusal;
        if (const auto problem = checkHeader(db, in, 0, HeaderUse::Add))
            return db::WriteResult::refused(problem->message);
        const db::WriteResult added = cmdlYSTX(db).InsertYSTXInfo(in.number, in.name, categoryCode(db, in.categoryName),
                                                                  in.budgetType, in.control, startDateOf(in), in.remark,
                                                                  in.planWord, user);
        if (!added.isDone())
            return added;
        if (saved)
            *saved = systemById(db, added.value.toLongLong());
        tx.commit();
        return added;
    } catch (const db::DbError &e) {
        if (const auto taken = takenByIndex(e))
            return *taken;
        throw;
    }
}

db::WriteResult modifySystem(const db::Db &db, const SystemImage &asRead, const HeaderInput &given,
                             const core::ActingUser &user, std::optional<SystemSummary> *saved) {
    db::GuardedWrite guard;
    const HeaderInput in = headerAtTheDoor(given);
    try {
        db::Transaction tx(db);
        if (const core::Acting acting = actingOn(db, user); !acting)
            return *acting.refusal;
        const db::HoldOutcome held = db::holdAsRead(db, asRead, db::Lock::Update, systemNamed(asRead));
        if (!held)
            return *held.refusal;
        const qint64 id = asRead.key().toLongLong();
        if (const auto problem = checkHeader(db, in, id, HeaderUse::Modify))
            return db::WriteResult::refused(problem->message);
        // The system's adjustment paths name it by its number: they follow
        // it, once the system holds its new number (a path may only name a
        // record the write holds). No page shows that column of theirs (page
        // 5 lists a system's paths under it), so they are locked, not
        // compared.
        const QVariant number = held.stored.value(QStringLiteral("体系编号"));
        db::lockRow(db, QStringLiteral("预算调整审批路径设置"), QStringLiteral("体系编号"), number, db::Lock::Update);
        const db::WriteResult written =
            cmdlYSTX(db).UpdateYSTXInfo(asRead, in.number, in.name, categoryCode(db, in.categoryName), in.budgetType,
                                        in.control, startDateOf(in), in.remark, in.planWord, user);
        if (!written.isDone())
            return written;
        db.exec(QStringLiteral("UPDATE 预算调整审批路径设置 SET 体系编号 = ? WHERE 体系编号 = ?"), {in.number, number});
        if (saved)
            *saved = systemById(db, id);
        tx.commit();
        return db::WriteResult::done();
    } catch (const db::DbError &e) {
        if (const auto taken = takenByIndex(e))
            return *taken;
        throw;
    }
}

db::WriteResult endSystem(const db::Db &db, const SystemImage &asRead, const QDate &end, const core::ActingUser &user,
                          std::optional<SystemSummary> *saved) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    const core::Acting acting = actingOn(db, user);
    if (!acting)
        return *acting.refusal;
    if (const db::HoldOutcome held = db::holdAsRead(db, asRead, db::Lock::Update, systemNamed(asRead)); !held)
        return *held.refusal;
    db.exec(QStringLiteral("UPDATE 预算体系索引 SET 终止日期 = ?, czydh = ?, updatedate = %1 WHERE ID = ?").arg(db.dialect().now()),
            {db::orNull(end), acting.actor.employeeId, asRead.key()});
    if (saved)
        *saved = systemById(db, asRead.key().toLongLong());
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult deleteSystem(const db::Db &db, const SystemImage &asRead, const core::ActingUser &user) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    if (const core::Acting acting = actingOn(db, user); !acting)
        return *acting.refusal;
    const db::HoldOutcome held = db::holdAsRead(db, asRead, db::Lock::Update, systemNamed(asRead));
    if (!held)
        return *held.refusal;
    const qint64 id = asRead.key().toLongLong();
    const QString number = held.stored.value(QStringLiteral("体系编号")).toString();
    if (plansNameSystem(db, number))
        return db::WriteResult::refused(systemKeptForPlans(number));
    // Its rows with their formula copies, its approval steps, and its
    // adjustment paths (which name it by its number) with their steps go
    // with it: no window compared them.
    SystemHeader::holdRowsGoingWith(db, *held.held);
    db.exec(QStringLiteral("DELETE FROM 公式表 WHERE 体系明细ID IN (SELECT ID FROM 预算体系明细表 WHERE 体系ID = ?)"), {id});
    db.exec(QStringLiteral("DELETE FROM 预算体系明细表 WHERE 体系ID = ?"), {id});
    db.exec(QStringLiteral("DELETE FROM 预算审核路径设置 WHERE 体系ID = ?"), {id});
    // Paths left behind would pass to a later system of that number.
    db.exec(QStringLiteral("DELETE FROM 预算调整审批路径 WHERE 审批路径编号 IN "
                           "(SELECT 审批路径编号 FROM 预算调整审批路径设置 WHERE 体系编号 = ?)"),
            {number});
    db.exec(QStringLiteral("DELETE FROM 预算调整审批路径设置 WHERE 体系编号 = ?"), {number});
    if (const db::WriteResult deleted = cmdlYSTX(db).DeleteYSTX(asRead, user); !deleted.isDone())
        return deleted;
    tx.commit();
    return db::WriteResult::done();
}

namespace {

// Why the source's approval steps cannot be copied: a step in a department
// that has ended, or at a post nobody could answer now (gone, ended, or held
// by nobody who has not left). A copy leaving the step out would pass its
// plans without that approval; one keeping it would hold them there for
// ever.
QString unanswerableStep(const db::Db &db, qint64 sourceId) {
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT 环节序号, 部门编号, 岗位编号 FROM 预算审核路径设置 "
                                                      "WHERE 体系ID = ? ORDER BY 环节序号"),
                                       {sourceId})) {
        if (const auto unanswered = core::unansweredPost(db, r.value(1).toString(), r.value(2).toString()))
            return QStringLiteral("源体系第%1审批环节%2，不能复制体系，请先修改源体系的计划审批路径")
                .arg(r.value(0).toString(), unanswered->text());
    }
    return QString();
}

}  // namespace

db::WriteResult copySystem(const db::Db &db, const SystemImage &source, const HeaderInput &given,
                           const core::ActingUser &user, std::optional<SystemSummary> *saved) {
    db::GuardedWrite guard;
    const HeaderInput in = headerAtTheDoor(given);
    try {
        db::Transaction tx(db);
        const core::Acting acting = actingOn(db, user);
        if (!acting)
            return *acting.refusal;
        if (const auto problem = checkHeader(db, in, 0, HeaderUse::Copy))
            return db::WriteResult::refused(problem->message);
        // Shared: the source's path cannot change while it is copied.
        if (const db::HoldOutcome held = db::holdAsRead(db, source, db::Lock::Share, systemNamed(source)); !held)
            return *held.refusal;
        const qint64 sourceId = source.key().toLongLong();
        if (const QString why = unanswerableStep(db, sourceId); !why.isEmpty())
            return db::WriteResult::refused(why);
        const QVariant parallel =
            db.scalar(QStringLiteral("SELECT 平行审批 FROM 预算体系索引 WHERE ID = ?"), {sourceId});
        const QString now = db.dialect().now();
        const QString &operatorId = acting.actor.employeeId;
        const qint64 id = db.insertReturningId(
            QStringLiteral("INSERT INTO 预算体系索引 (体系编号, 体系名称, 预算计划字, 部门类别代号, 预算类型, 预算控制, 备注, "
                           "起始日期, 平行审批, czydh, updatedate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %1)")
                .arg(now),
            {in.number, in.name, in.planWord, categoryCode(db, in.categoryName), db::orNull(in.budgetType),
             db::orNull(in.control), db::orNull(in.remark), startDateOf(in), parallel, operatorId});
        // The rows in force in row order, numbered 1…n as in the source, so
        // that their formulas and extraction references name the same rows.
        // Each value is bound, and so checked as a typed one: a value the
        // source kept from before its column's kind is not carried to a new
        // row.
        int place = 0;
        for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT 明细科目代号, 科目名称, 是否有公式, 数据来源, 对应数据代号, 是否结转, "
                                                          "备注, 公式, 月度预算输入方式 FROM 预算体系明细表 "
                                                          "WHERE 体系ID = ? AND 终止日期 IS NULL ORDER BY ") +
                                               budgetRowOrder(),
                                           {sourceId})) {
            const bool formula = r.value(2).toInt() != 0;
            db.exec(QStringLiteral("INSERT INTO 预算体系明细表 (体系ID, 序, 明细科目代号, 科目名称, 是否有公式, 数据来源, 对应数据代号, "
                                   "是否结转, 备注, 公式, 月度预算输入方式, czydh, updatedate) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %1)")
                        .arg(now),
                    {id, ++place, r.value(0), r.value(1), formula ? 1 : 0, r.value(3), r.value(4),
                     r.value(5).toInt() != 0 ? 1 : 0, r.value(6), formula ? r.value(7) : QVariant(), r.value(8),
                     operatorId});
        }
        db.exec(QStringLiteral("INSERT INTO 公式表 (体系明细ID, 公式, 起始日期, czydh, updatedate) "
                               "SELECT ID, 公式, ?, ?, %1 FROM 预算体系明细表 WHERE 体系ID = ? AND 是否有公式 <> 0")
                    .arg(now),
                {QDate::currentDate(), operatorId, id});
        db.exec(QStringLiteral("INSERT INTO 预算审核路径设置 (体系ID, 环节序号, 部门编号, 岗位编号, 起始日期, 备注, czydh, updatedate) "
                               "SELECT ?, 环节序号, 部门编号, 岗位编号, 起始日期, 备注, ?, %1 "
                               "FROM 预算审核路径设置 WHERE 体系ID = ?")
                    .arg(now),
                {id, operatorId, sourceId});
        if (saved)
            *saved = systemById(db, id);
        tx.commit();
        return db::WriteResult::done(id);
    } catch (const db::DbError &e) {
        if (const auto taken = takenByIndex(e))
            return *taken;
        throw;
    }
}

namespace {

// What a row shows, then its whole row for its image.
QString rowSelect() {
    return QStringLiteral("SELECT ID, 体系ID, 明细科目代号, 科目名称, 是否有公式, 数据来源, 备注, 公式, 对应数据代号, 是否结转, "
                          "终止日期, ") +
           SubjectRow::shape().selectList() + QStringLiteral(" FROM 预算体系明细表");
}

SystemRow rowOf(const QSqlRecord &r) {
    SystemRow row;
    row.id = r.value(QStringLiteral("ID")).toLongLong();
    row.subject = r.value(QStringLiteral("明细科目代号")).toString();
    row.name = r.value(QStringLiteral("科目名称")).toString();
    row.hasFormula = r.value(QStringLiteral("是否有公式")).toLongLong() != 0;
    row.source = r.value(QStringLiteral("数据来源")).toString();
    row.remark = r.value(QStringLiteral("备注")).toString();
    row.formula = r.value(QStringLiteral("公式")).toString();
    row.extraction = r.value(QStringLiteral("对应数据代号")).toString();
    row.carryOver = r.value(QStringLiteral("是否结转")).toLongLong() != 0;
    return row;
}

}  // namespace

std::vector<SystemRow> loadRows(const db::Db &db, qint64 systemId) { return loadRowList(db, systemId).rows; }

SystemRows loadRowList(const db::Db &db, qint64 systemId) {
    const auto read = db.rows(rowSelect() + QStringLiteral(" WHERE 体系ID = ? ORDER BY ") + budgetRowOrder(), {systemId});
    std::vector<SystemRow> inForce;
    std::vector<db::Image<SubjectRow>> images;
    images.reserve(read.size());
    for (const QSqlRecord &r : read) {
        images.push_back(SubjectRow::imageOf(r));
        if (!r.isNull(QStringLiteral("终止日期"))) // an ended row holds no place
            continue;
        inForce.push_back(rowOf(r));
        inForce.back().image = images.back();
    }
    return {std::move(inForce), SubjectRow::listImageOf(systemId, std::move(images))};
}

std::optional<SystemRow> rowById(const db::Db &db, qint64 id) {
    const auto rows = db.rows(rowSelect() + QStringLiteral(" WHERE ID = ?"), {id});
    if (rows.empty())
        return std::nullopt;
    SystemRow row = rowOf(rows.front());
    row.image = SubjectRow::imageOf(rows.front());
    return row;
}

std::optional<QString> sourceRefusal(const QString &source) {
    return door::oneOfRefusal(source, kRowSources, QStringLiteral("预算类型"));
}

QString checkRowRules(const RowInput &in) {
    if (in.subject.trimmed().isEmpty() || in.name.trimmed().isEmpty())
        return kChooseSubjectMessage;
    if (in.source.isEmpty())
        return kChooseSourceMessage;
    if (const auto why = sourceRefusal(in.source))
        return *why;
    if (in.carryOver && in.hasFormula)
        return kFormulaNoCarry;
    if (in.carryOver && in.source != kOnBehalf)
        return kCarryOnlyOnBehalf;
    return QString();
}

RowInput rowAtTheDoor(RowInput in) {
    in.subject = door::code(in.subject);
    in.name = in.name.trimmed();
    return in;
}

std::vector<StoredRow> storedRows(const db::Db &db, qint64 systemId) {
    std::vector<StoredRow> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT ID, 序, 公式, 对应数据代号, 明细科目代号 FROM 预算体系明细表 "
                                                      "WHERE 体系ID = ? AND 终止日期 IS NULL ORDER BY ") +
                                           budgetRowOrder(),
                                       {systemId}))
        out.push_back({r.value(0).toLongLong(), r.value(1).toInt(), r.value(2).toString(), r.value(3).toString(),
                       r.value(4).toString()});
    return out;
}

namespace {

QString refusedSubject(const db::Db &db, const QString &subject) {
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 财务科目 WHERE 科目代号 = ?"), {subject}).toInt() > 0)
        return QString();
    return QStringLiteral("财务科目中没有科目代码“") + subject + QStringLiteral("”！");
}

// An extraction reference names one row of the system in force, by the
// number it stands at: "R" n "E" with n from 1 to the number of rows.
QString refusedExtraction(const QString &extraction, int rows) {
    if (extraction.isEmpty())
        return QString();
    const int n = script::extractionRow(extraction);
    if (n >= 1 && n <= rows)
        return QString();
    return QStringLiteral("提取对应行“%1”不是本体系的行，请重新选择！").arg(extraction);
}

// The rules, the subject, an extraction reference to a row of the system
// (`rows`, in force, in row order), and for a row in place (`position` from
// 1) one that names the row itself or closes a loop.
QString refusedRow(const db::Db &db, const RowInput &in, const std::vector<StoredRow> &rows, int position) {
    if (QString why = checkRowRules(in); !why.isEmpty())
        return why;
    if (QString why = refusedSubject(db, in.subject); !why.isEmpty())
        return why;
    if (QString why = refusedExtraction(in.extraction, int(rows.size())); !why.isEmpty())
        return why;
    if (position < 1)
        return QString();
    const int target = script::extractionRow(in.extraction);
    if (target == position)
        return QStringLiteral("提取对应行不能是本行（第%1行）！").arg(position);
    script::RowLinks links(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool self = int(i) + 1 == position;
        if (!self || in.hasFormula)
            links[i] = script::referencedRows(rows[i].formula);
        if (const int t = script::extractionRow(self ? in.extraction : rows[i].extraction); t > 0)
            links[i].push_back(t);
    }
    const std::vector<int> loop = script::loopThrough(position, links);
    if (loop.empty())
        return QString();
    QStringList walk;
    for (int n : loop)
        walk << QStringLiteral("第%1行").arg(n);
    return QStringLiteral("提取对应行形成循环引用：") + walk.join(QStringLiteral("→")) + QStringLiteral("，无法计算！");
}

// Holds the system as read, exclusively, and every row of it as the page
// read them: a write that numbers the rows, or saves one while the page
// shows the others, changes nothing another workstation changed meanwhile.
// The system's hold, refused when either hold is.
db::HoldOutcome holdSystemAndRows(const db::Db &db, const SystemImage &system, const db::ListImage<SubjectRow> &rows) {
    db::HoldOutcome held = db::holdAsRead(db, system, db::Lock::Update, systemNamed(system));
    if (!held)
        return held;
    if (const db::ListHoldOutcome listHeld = db::holdList(db, system, rows, db::Lock::Update, systemNamed(system));
        !listHeld)
        held.refusal = listHeld.refusal;
    return held;
}

// One of the two at most: the added row is checked against the rows as
// stored before the numbering.
struct NumberingChange {
    const RowImage *deleted = nullptr;         // a row deleted with the numbering, as read
    const RowInput *added = nullptr;           // a row added where the order has ID 0
};

// Whether the stored rows in force are exactly the listed ones (and the
// deleted one), each listed under the number it is stored with.
bool listMatches(const std::vector<StoredRow> &stored, const std::vector<OrderEntry> &order, qint64 deleted) {
    QHash<qint64, int> position;
    position.reserve(int(stored.size()));
    for (std::size_t i = 0; i < stored.size(); ++i)
        position.insert(stored[i].id, int(i) + 1);
    QSet<qint64> listed;
    int listedRows = 0;
    for (const OrderEntry &e : order) {
        if (e.id == 0)
            continue;
        if (!position.contains(e.id) || (e.oldNumber > 0 && position.value(e.id) != e.oldNumber))
            return false;
        listed.insert(e.id);
        ++listedRows;
    }
    if (listed.size() != listedRows)  // a row listed twice
        return false;
    if (deleted != 0) {
        if (!position.contains(deleted) || listed.contains(deleted))
            return false;
        listed.insert(deleted);
    }
    return listed.size() == int(stored.size());
}

// A row in its new place: its ID (0 for the row being added, which then
// gets `newId`), the number it carried when last numbered (0: none) and
// the row as stored before the numbering (none for the added row, whose
// extraction reference is `extraction`).
struct PlacedRow {
    qint64 id = 0;
    int oldNumber = 0;
    const StoredRow *stored = nullptr;
    QString extraction;
};

// The row's formula copy and the row itself go.
void removeRow(const db::Db &db, const QVariant &rowId) {
    lockFormulaCopy(db, rowId);
    db.exec(QStringLiteral("DELETE FROM 公式表 WHERE 体系明细ID = ?"), {rowId});
    db.exec(QStringLiteral("DELETE FROM 预算体系明细表 WHERE ID = ?"), {rowId});
}

// Numbers the rows in force 1…n in the order given, in the caller's
// transaction that holds the system exclusively: every formula, extraction
// reference, formula copy and the profit formula renumbered from the old
// numbers to the places (公式更新: a number no row carries any more counts as
// zero, an extraction reference to it ends). Refused, with nothing more
// written, when a renumbered formula outgrows its column.
std::optional<db::WriteResult> writeNumbering(const db::Db &db, qint64 systemId, const std::vector<PlacedRow> &placed,
                                              qint64 newId) {
    std::vector<script::NumberedRow> rows;
    rows.reserve(placed.size());
    for (const PlacedRow &p : placed)
        rows.push_back({p.oldNumber > 0 ? QString::number(p.oldNumber) : QString(),
                        p.stored ? p.stored->formula : QString(), p.stored ? p.stored->extraction : p.extraction});
    const script::Renumbering positions = script::renumberingOf(rows);
    script::公式更新(rows);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].formula.size() > script::kFormulaMaxLength)
            return db::WriteResult::refused(renumberedFormulaTooLong(int(i) + 1));

    for (std::size_t i = 0; i < placed.size(); ++i) {
        const StoredRow *s = placed[i].stored;
        const qint64 id = placed[i].id ? placed[i].id : newId;
        const int number = int(i) + 1;
        const bool formulaChanged = s && s->formula != rows[i].formula;
        if (s && s->number == number && !formulaChanged && s->extraction == rows[i].extraction)
            continue;
        db.exec(QStringLiteral("UPDATE 预算体系明细表 SET 序 = ?, 公式 = ?, 对应数据代号 = ? WHERE ID = ?"),
                {number, db::orNull(rows[i].formula), db::orNull(rows[i].extraction), id});
        if (formulaChanged) {
            lockFormulaCopy(db, id);
            db.exec(QStringLiteral("UPDATE 公式表 SET 公式 = ? WHERE 体系明细ID = ?"), {db::orNull(rows[i].formula), id});
        }
    }
    const QString profit =
        db.scalar(QStringLiteral("SELECT 利润计算公式 FROM 预算体系索引 WHERE ID = ?"), {systemId}).toString();
    const QString renumbered = script::新公式(profit, positions);
    if (renumbered.size() > script::kFormulaMaxLength)
        return db::WriteResult::refused(kRenumberedProfitFormulaTooLong);
    if (renumbered != profit)
        db.exec(QStringLiteral("UPDATE 预算体系索引 SET 利润计算公式 = ? WHERE ID = ?"), {renumbered, systemId});
    return std::nullopt;
}

// The numbering of 保存序号, with the row that adding or deleting brings,
// in one transaction: the system's header is held as read, exclusively, so
// that two workstations number one system one after the other, and every
// row as the page read them. A deleted row that formulas name counts as
// zero in them from now on.
db::WriteResult numberRows(const db::Db &db, const SystemImage &system, const db::ListImage<SubjectRow> &rows,
                           const std::vector<OrderEntry> &order, const NumberingChange &change,
                           const core::ActingUser &user, SavedNumbering *saved) {
    db::Transaction tx(db);
    const core::Acting acting = actingOn(db, user);
    if (!acting)
        return *acting.refusal;
    const db::HoldOutcome systemHeld = holdSystemAndRows(db, system, rows);
    if (!systemHeld)
        return *systemHeld.refusal;
    const qint64 systemId = system.key().toLongLong();
    const std::vector<StoredRow> stored = storedRows(db, systemId);
    const int newRows = int(std::count_if(order.begin(), order.end(), [](const OrderEntry &e) { return e.id == 0; }));
    const qint64 deletedId = change.deleted ? change.deleted->key().toLongLong() : 0;
    if (newRows != (change.added ? 1 : 0) || !listMatches(stored, order, deletedId))
        return db::WriteResult::changedMeanwhile();
    QHash<qint64, const StoredRow *> byId;
    for (const StoredRow &r : stored)
        byId.insert(r.id, &r);

    if (change.deleted) {
        const RowImage &row = *change.deleted;
        if (const db::HoldOutcome held = db::holdUnder(db, system, row, db::Lock::Update, rowNamed(row)); !held)
            return *held.refusal;
        removeRow(db, row.key());
    }
    qint64 newId = 0;
    if (change.added) {
        const db::WriteResult added =
            RowBodies::newRow(db, *systemHeld.held, *change.added, QString(), QDate::currentDate(), acting.actor, stored);
        if (!added.isDone())
            return added;
        newId = added.value.toLongLong();
    }
    std::vector<PlacedRow> placed;
    placed.reserve(order.size());
    for (const OrderEntry &e : order)
        placed.push_back({e.id, e.oldNumber, e.id ? byId.value(e.id) : nullptr,
                          change.added ? change.added->extraction : QString()});
    if (const auto refusal = writeNumbering(db, systemId, placed, newId))
        return *refusal;
    if (saved) {
        saved->system = systemById(db, systemId);
        saved->rows = loadRowList(db, systemId);
    }
    tx.commit();
    return db::WriteResult::done(newId);
}

// Why the row at `position` (from 1) of the rows in force may not leave
// them: the first row whose formula or extraction reference names it, or the
// profit formula. `verb` says how it would leave.
QString referredTo(const db::Db &db, qint64 systemId, const std::vector<StoredRow> &rows, int position,
                   const QString &verb) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (int(i) + 1 == position)
            continue;
        const QString which = QStringLiteral("第%1行（科目“%2”）").arg(int(i) + 1).arg(rows[i].subject);
        const std::vector<int> named = script::referencedRows(rows[i].formula);
        if (std::find(named.begin(), named.end(), position) != named.end())
            return which + QStringLiteral("的公式引用了第%1行，不能%2该行！").arg(position).arg(verb);
        if (script::extractionRow(rows[i].extraction) == position)
            return which + QStringLiteral("的提取对应行是第%1行，不能%2该行！").arg(position).arg(verb);
    }
    const QString profit =
        db.scalar(QStringLiteral("SELECT 利润计算公式 FROM 预算体系索引 WHERE ID = ?"), {systemId}).toString();
    const std::vector<int> named = script::referencedRows(profit);
    if (std::find(named.begin(), named.end(), position) != named.end())
        return QStringLiteral("本体系的利润计算公式引用了第%1行，不能%2该行！").arg(position).arg(verb);
    return QString();
}

}  // namespace

}  // namespace plan::budgetsystem

std::optional<db::WriteResult> cmdlYSTX::takeRowOut(const bs::SystemImage &system,
                                                    const db::ListImage<bs::SubjectRow> &rows, const bs::RowImage &row,
                                                    RowLeaving how, const core::Actor &actor) const {
    using namespace plan::budgetsystem;
    const db::Db &db = db_;
    // The rows after it move up: every row is compared as the page read them.
    if (const db::ListHoldOutcome held = db::holdList(db, system, rows, db::Lock::Update, rowNamed(row)); !held)
        return *held.refusal;
    const qint64 systemId = system.key().toLongLong();
    const std::vector<StoredRow> stored = storedRows(db, systemId);
    const auto it = std::find_if(stored.begin(), stored.end(),
                                 [&row](const StoredRow &r) { return r.id == row.key().toLongLong(); });
    const int position = it == stored.end() ? 0 : int(it - stored.begin()) + 1;
    const QString verb = how == RowLeaving::Delete ? QStringLiteral("删除") : QStringLiteral("停用");
    if (const QString why = position > 0 ? referredTo(db, systemId, stored, position, verb) : QString(); !why.isEmpty())
        return db::WriteResult::refused(why);
    if (how == RowLeaving::Delete)
        removeRow(db, row.key());
    else
        db.exec(QStringLiteral("UPDATE 预算体系明细表 SET 终止日期 = %1, czydh = ?, updatedate = %1 WHERE ID = ?")
                    .arg(db.dialect().now()),
                {actor.employeeId, row.key()});
    if (position == 0)  // an ended row holds no place
        return std::nullopt;
    std::vector<PlacedRow> placed;
    placed.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (int(i) + 1 != position)
            placed.push_back({stored[i].id, int(i) + 1, &stored[i], QString()});
    return writeNumbering(db, systemId, placed, 0);
}

namespace plan::budgetsystem {

namespace {

// The row a write holds, as it left it, and every row's image into `saved`
// when the caller asks: read before the commit, so that no other
// workstation's change comes in between (the write holds them all).
void keepSaved(const db::Db &db, const SystemImage &system, const RowImage &row, SavedRow *saved) {
    if (!saved)
        return;
    std::optional<SystemRow> stored = rowById(db, row.key().toLongLong());
    if (!stored)
        throw db::DbError(-1, QStringLiteral("保存后读不到该行：") + rowNamed(row));
    saved->row = std::move(*stored);
    saved->rows = loadRowList(db, system.key().toLongLong()).image;
}

}  // namespace

QString rowRefusal(const db::Db &db, const std::vector<StoredRow> &stored, qint64 rowId, const RowInput &given) {
    const RowInput in = rowAtTheDoor(given);
    if (rowId == 0) {
        if (QString why = refusedRow(db, in, stored, 0); !why.isEmpty())
            return why;
        return stored.size() >= std::size_t(script::kMaxRowNumber) ? kTooManyRows : QString();
    }
    const auto it = std::find_if(stored.begin(), stored.end(), [rowId](const StoredRow &r) { return r.id == rowId; });
    return refusedRow(db, in, stored, it == stored.end() ? 0 : int(it - stored.begin()) + 1);
}

QString formulaRefusal(const std::vector<StoredRow> &stored, qint64 rowId, const QString &formula) {
    if (formula.isEmpty())
        return QString();
    if (formula.size() > script::kFormulaMaxLength)
        return kFormulaTooLong;
    if (script::longestRenumbering(formula, int(stored.size())) > script::kFormulaMaxLength)
        return kFormulaTooLongToRenumber;
    std::vector<QString> formulas, extractions;
    int position = 0;
    for (const StoredRow &r : stored) {
        formulas.push_back(r.formula);
        extractions.push_back(r.extraction);
        if (r.id == rowId)
            position = int(formulas.size());
    }
    if (const auto e = script::checkRowFormula(formula, position, formulas, extractions))
        return e->description;
    return QString();
}

db::WriteResult updateRow(const db::Db &db, const SystemImage &system, const db::ListImage<SubjectRow> &rows,
                          const RowImage &asRead, const RowInput &in, const std::vector<OrderEntry> &order,
                          const core::ActingUser &user, SavedRow *saved) {
    db::GuardedWrite guard;
    if (const QString why = checkRowRules(in); !why.isEmpty())
        return db::WriteResult::refused(why);
    db::Transaction tx(db);
    const core::Acting acting = actingOn(db, user);
    if (!acting)
        return *acting.refusal;
    // Exclusively: the checks read the sibling rows (a loop of extraction
    // references), which another row's write must not change meanwhile.
    if (const db::HoldOutcome held = holdSystemAndRows(db, system, rows); !held)
        return *held.refusal;
    // The extraction reference is a row number as the window numbers the
    // rows: it names the row the user chose only while the stored numbering
    // is the one the window read.
    const std::vector<StoredRow> stored = storedRows(db, system.key().toLongLong());
    if (!listMatches(stored, order, 0))
        return db::WriteResult::changedMeanwhile(rowNamed(asRead));
    const db::HoldOutcome held = db::holdUnder(db, system, asRead, db::Lock::Update, rowNamed(asRead));
    if (!held)
        return *held.refusal;
    const db::WriteResult written =
        RowBodies::row(db, *held.held, in, QString(), QDate::currentDate(), acting.actor, stored);
    if (!written.isDone())
        return written;
    keepSaved(db, system, asRead, saved);
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult saveOrder(const db::Db &db, const SystemImage &system, const db::ListImage<SubjectRow> &rows,
                          const std::vector<OrderEntry> &order, const core::ActingUser &user, SavedNumbering *saved) {
    db::GuardedWrite guard;
    return numberRows(db, system, rows, order, {}, user, saved);
}

db::WriteResult addRow(const db::Db &db, const SystemImage &system, const db::ListImage<SubjectRow> &rows,
                       const RowInput &in, const std::vector<OrderEntry> &order, const core::ActingUser &user,
                       SavedNumbering *saved) {
    db::GuardedWrite guard;
    if (const QString why = checkRowRules(in); !why.isEmpty())
        return db::WriteResult::refused(why);
    return numberRows(db, system, rows, order, {nullptr, &in}, user, saved);
}

db::WriteResult deleteRow(const db::Db &db, const SystemImage &system, const db::ListImage<SubjectRow> &rows,
                          const RowImage &asRead, const std::vector<OrderEntry> &order, const core::ActingUser &user,
                          SavedNumbering *saved) {
    db::GuardedWrite guard;
    return numberRows(db, system, rows, order, {&asRead, nullptr}, user, saved);
}

db::WriteResult saveFormula(const db::Db &db, const SystemImage &system, const db::ListImage<SubjectRow> &rows,
                            const RowImage &asRead, const QString &formula, const std::vector<qint64> &listed,
                            const core::ActingUser &user, SavedRow *saved) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    const core::Acting acting = actingOn(db, user);
    if (!acting)
        return *acting.refusal;
    if (const db::HoldOutcome held = holdSystemAndRows(db, system, rows); !held)
        return *held.refusal;
    const std::vector<StoredRow> stored = storedRows(db, system.key().toLongLong());
    // References are row numbers: they mean what the user clicked only while
    // the window numbers the rows as they are stored.
    const bool sameList = std::equal(stored.begin(), stored.end(), listed.begin(), listed.end(),
                                     [](const StoredRow &r, qint64 id) { return r.id == id; });
    if (!sameList)
        return db::WriteResult::changedMeanwhile(rowNamed(asRead));
    const db::HoldOutcome held = db::holdUnder(db, system, asRead, db::Lock::Update, rowNamed(asRead));
    if (!held)
        return *held.refusal;
    if (held.stored.value(QStringLiteral("是否有公式")).toLongLong() == 0)
        return db::WriteResult::refused(kNotAFormulaRow);
    if (formula.isEmpty()) {
        lockFormulaCopy(db, asRead.key());
        db.exec(QStringLiteral("DELETE FROM 公式表 WHERE 体系明细ID = ?"), {asRead.key()});
    } else if (const db::WriteResult copied = RowBodies::formulaCopy(db, *held.held, formula, acting.actor, stored);
               !copied.isDone()) {
        return copied;  // the formula refused, with nothing written
    }
    db.exec(QStringLiteral("UPDATE 预算体系明细表 SET 公式 = ? WHERE ID = ?"), {db::orNull(formula), asRead.key()});
    keepSaved(db, system, asRead, saved);
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult saveProfitFormula(const db::Db &db, const SystemImage &system, const QString &subject,
                                  const core::ActingUser &user, std::optional<SystemSummary> *saved) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    if (const core::Acting acting = actingOn(db, user); !acting)
        return *acting.refusal;
    if (const db::HoldOutcome held = db::holdAsRead(db, system, db::Lock::Update, systemNamed(system)); !held)
        return *held.refusal;
    const qint64 systemId = system.key().toLongLong();
    const std::vector<QSqlRecord> rows =
        db.rows(QStringLiteral("SELECT 明细科目代号, 公式 FROM 预算体系明细表 WHERE 体系ID = ? AND 终止日期 IS NULL ORDER BY ") +
                    budgetRowOrder(),
                {systemId});
    std::vector<QString> formulas;
    int found = -1;
    for (const QSqlRecord &r : rows) {
        if (found < 0 && r.value(0).toString() == subject)
            found = int(formulas.size());
        formulas.push_back(r.value(1).toString());
    }
    if (found < 0)
        return db::WriteResult::refused(kProfitSubjectMissingMessage);
    const auto expansion = script::计算公式解析(formulas[std::size_t(found)], formulas);
    if (const auto *e = std::get_if<script::FormulaError>(&expansion))
        return db::WriteResult::refused(e->description);
    const QString text = std::get<QString>(expansion);
    if (script::longestRenumbering(text, int(formulas.size())) > script::kFormulaMaxLength)
        return db::WriteResult::refused(kFormulaTooLongToRenumber);
    db.exec(QStringLiteral("UPDATE 预算体系索引 SET 利润计算公式 = ?, 利润计算对应科目 = ? WHERE ID = ?"),
            {text, subject, systemId});
    if (saved)
        *saved = systemById(db, systemId);
    tx.commit();
    return db::WriteResult::done(text);
}

}  // namespace plan::budgetsystem
