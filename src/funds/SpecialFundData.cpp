/*
 * Reads and saves special funds, each a header row with plan lines, an approval route and handlers
 * in three further tables tied to it by 专项编号. Readers return rows together with their images, and
 * a save brings these images back so that a stored row is held as it was read before it is
 * changed. saveFund tidies the codes, checks the values without the database, then runs writeOnce
 * in the actor's transaction: header, references, plan, route, handlers. A failed check throws
 * Refusal, which saveFund turns into its result.
 */
#include "funds/SpecialFundData.h"

#include "core/PostHolders.h"
#include "funds/DepartmentPosts.h"
#include "funds/FundTables.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/Numbering.h"
#include "platform/util/DoorChecks.h"
#include "platform/db/RowLock.h"
#include "platform/db/TextLengths.h"
#include "platform/util/Dates.h"

#include <QSet>
#include <QSqlQuery>

namespace funds::special {

namespace {

// Returned by reference, so the setter replaces the same object that insertHeader reads. It stays
// empty until set, which is why the caller tests it before calling.
std::function<void(const QString &)> &numberHook() {
    static std::function<void(const QString &)> hook;
    return hook;
}

// A refusal that ends the save; the transaction rolls back.
struct Refusal {
    // Thrown instead of returned, so a check deep inside writeOnce ends the whole save without
    // each helper passing a result upwards.
    db::WriteResult result;
};

const FundTable kFunds{QStringLiteral("ZX专项信息"),
                       QStringLiteral("专项编号"),
                       QStringLiteral("执行日期 IS NULL"),
                       QStringLiteral("执行日期 = ?"),
                       QStringLiteral("ZX专项到款记录"),
                       QStringLiteral("专项经费"),
                       {{QStringLiteral("ZX专项经费报销审批路径"), QStringLiteral("专项编号")},
                        {QStringLiteral("ZX专项经费计划"), QStringLiteral("专项编号")},
                        {QStringLiteral("ZX专项经费经办人员"), QStringLiteral("专项编号")}}};

const PlanTable kPlanTable{QStringLiteral("ZX专项经费计划"), QStringLiteral("专项编号")};
// Their rows are compared whole (postRowShape).
const PostTable kRouteTable{QStringLiteral("ZX专项经费报销审批路径"), QStringLiteral("专项编号"), false, false};
const PostTable kHandlerTable{QStringLiteral("ZX专项经费经办人员"), QStringLiteral("专项编号"), true, false};

// What the list shows of a fund, then its whole row for its image.
QString fundColumns() {
    // fundFrom reads the first fourteen columns by position, so a new column there shifts its
    // indexes. The inner joins leave out a fund whose department or post code has no row, while
    // the left join keeps a fund whose post nobody holds. The blank at the end lets a WHERE clause
    // be appended.
    return QStringLiteral(
               "SELECT z.ID, z.专项编号, z.专项名称, z.经费来源, z.专项经费, z.说明, z.开始日期, z.终止日期, z.执行日期, "
               "z.负责部门, d.职能部门名称, z.负责岗位, p.岗位名称, e.姓名, ") +
           SpecialFund::shape().selectList(QStringLiteral("z")) +
           QStringLiteral(" FROM ZX专项信息 z "
                          "INNER JOIN 职能部门new d ON z.负责部门 = d.职能部门编号 "
                          "INNER JOIN 岗位信息new p ON z.负责岗位 = p.岗位代号 "
                          "LEFT JOIN 员工档案 e ON p.工号 = e.工号 ");
}

// Fills only the displayed fields. Column 0, the ID, is passed over because the key travels in the
// image, which the caller must set from the same row.
Fund fundFrom(const QSqlQuery &q) {
    Fund f;
    f.number = q.value(1).toString();
    f.name = q.value(2).toString();
    f.source = q.value(3).toString();
    f.amount = Money::fromVariant(q.value(4));
    f.remark = q.value(5).toString();
    f.start = dates::dateFromDb(q.value(6));
    f.end = dates::dateFromDb(q.value(7));
    f.startedAt = dates::fromDb(q.value(8));
    f.departmentCode = q.value(9).toString();
    f.departmentName = q.value(10).toString();
    f.postCode = q.value(11).toString();
    f.postName = q.value(12).toString();
    f.holderName = q.value(13).toString();
    return f;
}

void refuseUnlessPostOfDepartment(const db::Db &db, const QString &post, const QString &dept) {
    if (!postBelongsToDepartment(db, post, dept))
        throw Refusal{db::WriteResult::refused(postNotOfDepartmentText(post, dept))};
}

// Lets checks that return an optional refusal be used as statements: an empty optional means the
// check passed.
void refuse(const std::optional<db::WriteResult> &refusal) {
    if (refusal)
        throw Refusal{*refusal};
}

// A stored row of the fund, held as the window read it: a row of another
// fund is refused.
template <class K>
void holdRow(const db::Db &db, const db::Image<SpecialFund> &fund, const db::Image<K> &row) {
    // The update lock lasts until the transaction ends, so the UPDATE or DELETE by ID that follows
    // meets the very row that was compared.
    if (const db::HoldOutcome held = db::holdUnder(db, fund, row, db::Lock::Update); !held)
        throw Refusal{*held.refusal};
}

// The edit as it is checked and stored: codes without blanks around them.
FundEdit checkedAtDoor(const FundEdit &given) {
    // Works on a copy, so the caller's edit stays as typed. Removed rows are not tidied, since
    // only their images are used. The duplicate check relies on this step: "A1" and "A1 " count as
    // one subject.
    FundEdit e = given;
    e.header.departmentCode = door::code(e.header.departmentCode);
    e.header.postCode = door::code(e.header.postCode);
    for (PlanLine &l : e.plan)
        l.subjectCode = door::code(l.subjectCode);
    // Generic because route steps and handlers are different types that share the PostPlace part.
    const auto codes = [](auto &rows) {
        for (PostPlace &r : rows) {
            r.departmentCode = door::code(r.departmentCode);
            r.postCode = door::code(r.postCode);
        }
    };
    codes(e.route);
    codes(e.handlers);
    return e;
}

// What the edit may not hold, whatever is stored: notes too long, an amount
// a box would not take, a row twice, stored rows under a fund not yet stored.
void checkValues(const FundEdit &e) {
    if (e.header.remark.size() > kNotesMaxChars)
        throw Refusal{db::WriteResult::refused(notesTooLongText())};
    refuse(amountAtDoor(e.header.amount, QStringLiteral("专项经费")));
    for (const PlanLine &l : e.plan)
        refuse(amountAtDoor(l.amount, QStringLiteral("经费计划金额")));
    // Kept and removed rows go into one key list per table, so a row that is both changed and
    // removed in one edit is refused, as is one named twice.
    QVariantList planKeys, stepKeys, handlerKeys;
    addStoredKeys(planKeys, e.plan);
    addStoredKeys(planKeys, e.removedPlanLines);
    addStoredKeys(stepKeys, e.route);
    addStoredKeys(stepKeys, e.removedSteps);
    addStoredKeys(handlerKeys, e.handlers);
    addStoredKeys(handlerKeys, e.removedHandlers);
    for (const QVariantList *keys : {&planKeys, &stepKeys, &handlerKeys})
        refuse(sameRowTwice(*keys));
    // The write functions dereference the fund's image for every stored row. This refusal
    // guarantees that a new fund reaches them with new rows only.
    if (!e.header.image && !(planKeys.isEmpty() && stepKeys.isEmpty() && handlerKeys.isEmpty()))
        throw Refusal{db::notUnderRecord(QStringLiteral("新的专项经费"))};
}

// Checks what the edit refers to, and gives the approver of each step: the
// holder of its post as the tables name him (read here, before a new fund
// takes its number).
std::vector<QVariant> checkReferences(const db::Db &db, const FundEdit &e) {
    refuseUnlessPostOfDepartment(db, e.header.postCode, e.header.departmentCode);
    QSet<QString> subjects;
    for (const PlanLine &l : e.plan) {
        if (l.subjectCode.isEmpty())
            throw Refusal{db::WriteResult::refused(QStringLiteral("请确定科目"))};
        // One subject may stand on one line of the plan only: with codes 501, 502, 501 the third
        // line is refused. The empty code is turned away before this test.
        if (subjects.contains(l.subjectCode))
            throw Refusal{db::WriteResult::refused(l.subjectCode + QLatin1Char(' ') + l.subjectName +
                                                   QStringLiteral("这个科目已经存在，请核对"))};
        subjects.insert(l.subjectCode);
    }
    // The share lock keeps the subjects from being deleted before the plan lines naming them are
    // committed. One fixed key order keeps two saves with common subjects from blocking each other
    // in a deadlock.
    const QStringList missing = db::lockRowsInKeyOrder(db, QStringLiteral("财务科目"), QStringLiteral("科目代号"),
                                                       subjects.values(), db::Lock::Share);
    for (const PlanLine &l : e.plan)
        if (missing.contains(l.subjectCode))
            throw Refusal{db::WriteResult::refused(QStringLiteral("财务科目 %1 已不存在，请核对").arg(l.subjectCode))};
    for (const RouteStep &r : e.route)
        refuseUnlessPostOfDepartment(db, r.postCode, r.departmentCode);
    // A stored handler that is being ended, or has ended, skips the check, so he can still be
    // closed after his post has moved to another department. New handlers and those still active
    // must match.
    for (const Handler &r : e.handlers)
        if (!r.isStored() || !r.ended)
            refuseUnlessPostOfDepartment(db, r.postCode, r.departmentCode);
    // A step put at a post must be one that somebody answers now.
    std::vector<QVariant> approvers;
    // Pushes exactly one entry per step, in route order, because writeRoute finds a step's
    // approver by its position.
    for (const RouteStep &r : e.route) {
        if (r.putAtPost())
            if (const auto unanswered = core::unansweredPost(db, r.departmentCode, r.postCode))
                throw Refusal{db::WriteResult::refused(QStringLiteral("审批环节%1，请重新选择").arg(unanswered->text()))};
        approvers.push_back(db.scalar(QStringLiteral("SELECT e.姓名 FROM 岗位信息new p INNER JOIN 员工档案 e "
                                                     "ON e.工号 = p.工号 WHERE p.岗位代号 = ?"),
                                      {r.postCode}));
    }
    return approvers;
}

// The order is shared by the INSERT and the UPDATE: these eight values fill the first eight
// placeholders of both, and each caller appends its own. An empty remark or end date is stored as
// NULL.
QVariantList headerValues(const Fund &f) {
    return {f.name, f.source, f.departmentCode, f.postCode, QVariant::fromValue(f.amount), db::orNull(f.remark),
            f.start, db::orNull(f.end)};
}

// A static inside the function is built at the first call, so it is ready when kDeclared uses it
// during static initialization.
const db::Numbering &fundNumbering() {
    static const db::Numbering n{QStringLiteral("ZX专项信息"), QStringLiteral("专项编号"), fundNumber};
    return n;
}

// Exists for its initializer, which declares the numbering when the program starts, before a save
// can ask for a number.
const bool kDeclared = db::declareNumbering(fundNumbering());

// What one save stamps on the rows it writes.
struct Stamp {
    QString operatorId;  // CZYDH: the acting user's 工号
    QDateTime now;
};

QString insertHeader(const db::Db &db, const Fund &f, const db::NewNumber &n, const Stamp &stamp) {
    // Runs when the number has been taken but its row is not yet inserted.
    if (numberHook())
        numberHook()(n.text);
    // Eight header values, then number, running serial, operator and time make up the twelve
    // placeholders. 执行日期 is not among the columns written here.
    QVariantList values = headerValues(f);
    values << n.text << n.running << stamp.operatorId << stamp.now;
    db.execAffected(QStringLiteral("INSERT INTO ZX专项信息 (专项名称, 经费来源, 负责部门, 负责岗位, 专项经费, 说明, 开始日期, "
                                   "终止日期, 专项编号, 流水号, CZYDH, UpdateDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    values);
    return n.text;
}

// Changes the header of the fund as it was read, while it has not started;
// its creator's stamp stays.
QString updateHeader(const db::Db &db, const db::Image<SpecialFund> &asRead, const Fund &f) {
    // Must come before the UPDATE, which looks for the ID alone and would otherwise overwrite a
    // header that was changed or started meanwhile.
    refuse(unstartedFundAsRead(db, kFunds, asRead));
    QVariantList values = headerValues(f);
    values << asRead.key();
    db.exec(QStringLiteral("UPDATE ZX专项信息 SET 专项名称 = ?, 经费来源 = ?, 负责部门 = ?, 负责岗位 = ?, 专项经费 = ?, "
                           "说明 = ?, 开始日期 = ?, 终止日期 = ? WHERE ID = ?"),
            values);
    // The number is taken from the image and not from the edit, so a changed number field cannot
    // attach the rows written next to another fund.
    return asRead.value(kFunds.numberColumn).toString();
}

// Deletes stored rows of the fund, each held as read.
template <class Row>
void removeRows(const db::Db &db, const std::optional<db::Image<SpecialFund>> &fund, const QString &table,
                const std::vector<Row> &rows) {
    // Each row passed here must carry an image, and the fund must be stored; checkValues refuses
    // stored rows under a new fund, so for one the loop has nothing to do.
    for (const Row &r : rows) {
        holdRow(db, *fund, *r.image);
        db.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(table), {r.image->key()});
    }
}

void writePlan(const db::Db &db, const std::optional<db::Image<SpecialFund>> &fund, const QString &number,
               const FundEdit &e, const Stamp &stamp) {
    // Removals go first, so a subject taken off one line and entered on a new one is gone before
    // the new line is inserted.
    removeRows(db, fund, kPlanTable.table, e.removedPlanLines);
    for (const PlanLine &l : e.plan) {
        if (l.image) {
            holdRow(db, *fund, *l.image);
            db.exec(QStringLiteral("UPDATE ZX专项经费计划 SET 经费代号 = ?, 经费 = ?, CZYDH = ?, UpdateDate = ? WHERE ID = ?"),
                    {l.subjectCode, QVariant::fromValue(l.amount), stamp.operatorId, stamp.now, l.image->key()});
        } else
            db.execAffected(QStringLiteral("INSERT INTO ZX专项经费计划 (专项编号, 经费代号, 经费, CZYDH, UpdateDate) "
                                           "VALUES (?, ?, ?, ?, ?)"),
                            {number, l.subjectCode, QVariant::fromValue(l.amount), stamp.operatorId, stamp.now});
    }
}

void writeRoute(const db::Db &db, const std::optional<db::Image<SpecialFund>> &fund, const QString &number,
                const FundEdit &e, const std::vector<QVariant> &approvers, const Stamp &stamp) {
    // Every step is numbered anew: a stored fund's route is held as read.
    if (fund) {
        // Renumbering touches steps the edit does not name, so holding only the edited rows would
        // miss a step that somebody else added or moved. A stored fund therefore needs its route
        // image even if no step was changed.
        if (!e.routeAsRead)
            throw Refusal{db::WriteResult::refused(QStringLiteral("没有读出专项经费的审批环节，未作修改"))};
        if (const db::ListHoldOutcome held = db::holdList(db, *fund, *e.routeAsRead, db::Lock::Update); !held)
            throw Refusal{*held.refusal};
    }
    removeRows(db, fund, kRouteTable.table, e.removedSteps);
    // IDs of the steps numbered in the loop, so the final pass does not number them a second time.
    QSet<qint64> written;
    int step = 0;
    for (const RouteStep &r : e.route) {
        // Read before the increment: approvers count from 0 and 序 from 1, so the third step takes
        // approvers[2] and is stored with 序 3.
        const QVariant approver = approvers.at(size_t(step));
        ++step;
        if (r.image) {
            holdRow(db, *fund, *r.image);
            db.exec(QStringLiteral("UPDATE ZX专项经费报销审批路径 SET 序 = ?, 部门 = ?, 岗位 = ?, 审批人 = ?, CZYDH = ?, "
                                   "UpdateDate = ? WHERE ID = ?"),
                    {step, r.departmentCode, r.postCode, approver, stamp.operatorId, stamp.now, r.image->key()});
            written.insert(r.key());
        } else {
            written.insert(db.insertReturningId(
                QStringLiteral("INSERT INTO ZX专项经费报销审批路径 (专项编号, 序, 部门, 岗位, 审批人, CZYDH, UpdateDate) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {number, step, r.departmentCode, r.postCode, approver, stamp.operatorId, stamp.now}));
        }
    }
    if (!fund)  // a new fund has no other steps
        return;
    // Steps of the fund that the edit neither wrote nor removed are placed behind the written
    // ones; the count reached so far is passed as the starting point.
    for (const auto &[id, seq] : otherStepsAfter(db, kRouteTable.table, kFunds.numberColumn, number, written, step))
        db.exec(QStringLiteral("UPDATE ZX专项经费报销审批路径 SET 序 = ? WHERE ID = ?"), {seq, id});
}

void writeHandlers(const db::Db &db, const std::optional<db::Image<SpecialFund>> &fund, const QString &number,
                   const FundEdit &e, const Stamp &stamp) {
    removeRows(db, fund, kHandlerTable.table, e.removedHandlers);
    for (const Handler &r : e.handlers) {
        if (r.image) {
            holdRow(db, *fund, *r.image);
            // Ending keeps the date of the first end.
            db.exec(QStringLiteral("UPDATE ZX专项经费经办人员 SET 部门 = ?, 岗位 = ?, 终止日期 = CASE WHEN ? = 1 THEN "
                                   "COALESCE(终止日期, ?) ELSE NULL END, CZYDH = ?, UpdateDate = ? WHERE ID = ?"),
                    {r.departmentCode, r.postCode, r.ended ? 1 : 0, stamp.now.date(), stamp.operatorId, stamp.now,
                     r.image->key()});
        } else if (!r.ended) {
            // A handler added and ended within the same edit has no row yet and gets none.
            db.execAffected(QStringLiteral("INSERT INTO ZX专项经费经办人员 (专项编号, 部门, 岗位, 开始日期, CZYDH, UpdateDate) "
                                           "VALUES (?, ?, ?, ?, ?, ?)"),
                            {number, r.departmentCode, r.postCode, stamp.now.date(), stamp.operatorId, stamp.now});
        }
    }
}

// Stores a new fund under a number of `fresh`, taken once its references
// are checked, or changes the stored one when it is null, inside the
// actor's transaction.
db::WriteResult writeOnce(const db::Db &db, const core::Actor &actor, const FundEdit &e, db::NumberTaker *fresh,
                          std::optional<FundAsStored> *saved) {
    // The time is read once from the server, so all rows of one save carry the same stamp whatever
    // the workstation's clock says.
    const Stamp stamp{actor.employeeId, serverNow(db)};
    // Empty exactly when `fresh` is given, because saveFund chooses between the two by this same
    // image.
    const std::optional<db::Image<SpecialFund>> &fund = e.header.image;
    // The fund is held first, so that its rows are checked and written
    // while nobody else writes it.
    const QString number = fresh ? QString() : updateHeader(db, *fund, e.header);
    const std::vector<QVariant> approvers = checkReferences(db, e);
    // For a new fund the number is taken only here, so an edit refused by the reference checks
    // uses none. The rows that follow need this number as their key.
    const QString written = fresh ? insertHeader(db, e.header, fresh->take(), stamp) : number;
    writePlan(db, fund, written, e, stamp);
    writeRoute(db, fund, written, e, approvers, stamp);
    writeHandlers(db, fund, written, e, stamp);
    // Read inside the transaction, so it shows what this save wrote and brings the new images that
    // the next save must compare with. It is filled before the commit, so it counts only with a
    // done result.
    if (saved)
        *saved = readFundAsStored(db, written);
    return db::WriteResult::done(written);
}

}  // namespace

// Pads to eight digits: 42 gives ZX-00000042. A longer serial is written in full and not cut.
QString fundNumber(qint64 serial) { return QStringLiteral("ZX-%1").arg(serial, 8, 10, QLatin1Char('0')); }

void setBeforeNumberInsertHook(std::function<void(const QString &)> hook) { numberHook() = std::move(hook); }

const FundTable &fundTable() { return kFunds; }

const core::Right &fundRight() {
    // The superuser, whom the menu gives every window, keeps funds too.
    static const core::Right right{QStringLiteral("专项计划信息"), QStringLiteral("专项计划信息"), true};
    return right;
}

// The image covers the whole row, so a change to a column the window does not show also counts as
// a change since reading.
const db::RecordShape &SpecialFund::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("ZX专项信息"), QStringLiteral("ID"));
    return shape;
}

const db::RecordShape &SpecialPlanLine::shape() {
    static const db::RecordShape shape = planLineShape(kPlanTable);
    return shape;
}

const db::RecordShape &SpecialRouteStep::shape() {
    static const db::RecordShape shape = postRowShape(kRouteTable);
    return shape;
}

const db::RecordShape &SpecialHandler::shape() {
    static const db::RecordShape shape = postRowShape(kHandlerTable);
    return shape;
}

std::vector<Fund> listFunds(const db::Db &db, const QDate &today, bool withEnded) {
    // A null date stands for no bound. Otherwise the bound is the first day of the current month
    // and not today: on the 17th it is the 1st.
    QSqlQuery q = selectFunds(db, fundColumns(), QStringLiteral("z.终止日期"),
                              withEnded ? QDate() : QDate(today.year(), today.month(), 1), QStringLiteral("z.专项编号"));
    std::vector<Fund> out;
    while (q.next()) {
        out.push_back(fundFrom(q));
        out.back().image = SpecialFund::imageOf(q);
    }
    return out;
}

// Empty when the number is unknown, and also when the inner joins find no department or post for
// the fund.
std::optional<Fund> loadFund(const db::Db &db, const QString &number) {
    QSqlQuery q = db.exec(fundColumns() + QStringLiteral("WHERE z.专项编号 = ?"), {number});
    if (!q.next())
        return std::nullopt;
    Fund f = fundFrom(q);
    f.image = SpecialFund::imageOf(q);
    return f;
}

std::vector<PlanLine> loadPlan(const db::Db &db, const QString &number) {
    return planLinesOf<SpecialPlanLine>(planLineRows(db, kPlanTable, number, PlanOrder::BySubject),
                                        [](const QSqlRecord &r) { return SpecialPlanLine::imageOf(r); });
}

Route readRoute(const db::Db &db, const QString &number) {
    // The ID after 序 gives steps with equal places a fixed order.
    std::vector<RouteStep> steps =
        postRowsOf<SpecialRouteStep>(postRowRecords(db, kRouteTable, number, QStringLiteral("t.序, t.ID")),
                                     [](const QSqlRecord &r) { return SpecialRouteStep::imageOf(r); });
    // The list image is built from the images of the very steps returned, so what a later save
    // holds is what the window showed.
    std::vector<db::Image<SpecialRouteStep>> images;
    for (const RouteStep &s : steps)
        images.push_back(*s.image);
    return {std::move(steps), SpecialRouteStep::listImageOf(number, std::move(images))};
}

std::vector<RouteStep> loadRoute(const db::Db &db, const QString &number) { return readRoute(db, number).steps; }

std::vector<Handler> loadHandlers(const db::Db &db, const QString &number) {
    return postRowsOf<SpecialHandler>(postRowRecords(db, kHandlerTable, number, QStringLiteral("t.ID")),
                                      [](const QSqlRecord &r) { return SpecialHandler::imageOf(r); });
}

std::optional<FundAsStored> readFundAsStored(const db::Db &db, const QString &number) {
    std::optional<Fund> fund = loadFund(db, number);
    if (!fund)
        return std::nullopt;
    return FundAsStored{std::move(*fund), loadPlan(db, number), readRoute(db, number), loadHandlers(db, number)};
}

db::WriteResult saveFund(const db::Db &db, const core::ActingUser &user, const FundEdit &given, std::optional<FundAsStored> *saved) {
    db::GuardedWrite guard;
    const FundEdit edit = checkedAtDoor(given);
    try {
        // Runs before a transaction is opened or a number taken, so an edit that is wrong in
        // itself costs no database work.
        checkValues(edit);
    } catch (const Refusal &r) {
        return r.result;
    }
    // The catch stands outside writeActing, so a Refusal leaves the transaction as an exception
    // and rolls it back, and only then becomes an ordinary result for the numbering code.
    const auto attempt = [&](db::NumberTaker *fresh) {
        try {
            return core::writeActing(db, user, fundRight(),
                            [&](const core::Actor &actor) { return writeOnce(db, actor, edit, fresh, saved); });
        } catch (const Refusal &r) {
            return r.result;
        }
    };
    return db::refuseTooLongText([&] {
        // The header's image decides the path: with one the stored fund is changed and no number
        // is taken, without one a new fund is stored.
        if (edit.header.image)
            return attempt(nullptr);
        return db::writeWithNewNumber(db, fundNumbering(), [&](db::NumberTaker &n) { return attempt(&n); });
    });
}

}  // namespace funds::special
