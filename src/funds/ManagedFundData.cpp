/*
 * Reads and writes managed funds with their plan lines, group members and approval steps. A reader
 * returns each row with an image of what was stored; the window hands that image back with its
 * change, and the write goes through only while the row still matches it. Writes under an existing
 * fund hold the fund's row first and then the rows below it, all in one transaction. The fund's
 * own data and its plan can be changed only until the fund starts, its members and approvers also
 * afterwards. After a write the caller can have the result read back in the same transaction, with
 * new images for its next save.
 */
#include "funds/ManagedFundData.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include "core/PostHolders.h"
#include "funds/FundTables.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/Numbering.h"
#include "platform/db/RowLock.h"
#include "platform/db/TextLengths.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

namespace funds::managed {

namespace {

// The hook lives in a function-local static, so it exists from the first call, whatever the order
// in which static objects are initialised. It stays empty until setBeforeNumberInsertHook fills
// it, which is why insertOnce tests it before calling.
std::function<void(const QString &)> &numberHook() {
    static std::function<void(const QString &)> hook;
    return hook;
}

// The open condition names NULL because in SQL `执行 <> 1` is unknown for a NULL and would drop
// those funds. The last list pairs each table of rows under a fund with its column for the fund's
// number: 代管经费编号 for the members, 代管编号 for the other two.
const FundTable kFunds{QStringLiteral("DG代管经费信息"),
                       QStringLiteral("代管编号"),
                       QStringLiteral("(执行 IS NULL OR 执行 <> 1)"),
                       QStringLiteral("执行 = 1"),
                       QStringLiteral("DG代管经费到款记录"),
                       QStringLiteral("代管经费"),
                       {{QStringLiteral("DG代管经费报销审批路径"), QStringLiteral("代管编号")},
                        {QStringLiteral("DG代管经费计划"), QStringLiteral("代管编号")},
                        {QStringLiteral("DG小组成员"), QStringLiteral("代管经费编号")}}};

const PlanTable kPlanTable{QStringLiteral("DG代管经费计划"), QStringLiteral("代管编号")};

// What the list shows of a fund, then its whole row for its image.
QString fundColumns() {
    // fundFrom reads the first nine columns by position, so a column added or moved here has to be
    // moved there too. The shape's own columns follow them for imageOf, which lets one SELECT give
    // both the values and the image.
    return QStringLiteral("SELECT ID, 代管编号, 代管名称, 经费来源, 代管经费, 说明, 开始日期, 终止日期, 执行, ") +
           ManagedFund::shape().selectList() + QStringLiteral(" FROM DG代管经费信息 ");
}

Fund fundFrom(const QSqlQuery &q) {
    Fund f;
    f.number = q.value(1).toString();
    f.name = q.value(2).toString();
    f.source = q.value(3).toString();
    f.amount = Money::fromVariant(q.value(4));
    f.unit = q.value(5).toString();
    f.start = dates::dateFromDb(q.value(6));
    f.end = dates::dateFromDb(q.value(7));
    // A NULL 执行 converts to 0 and so reads as not started, in agreement with the open condition of
    // kFunds.
    f.started = q.value(8).toInt() == 1;
    return f;
}

// A text stored as typed: an empty box is an empty text, never NULL.
QVariant asTyped(const QString &text) { return text.isNull() ? QVariant(QString::fromUtf8("")) : QVariant(text); }

// The order is fixed: insertOnce and updateFund bind these six values by position to the same six
// columns and append their own values behind them.
QVariantList headerValues(const Fund &f) {
    return {f.name, asTyped(f.source), f.start, db::orNull(f.end), db::orNull(f.unit), QVariant::fromValue(f.amount)};
}

db::WriteResult insertOnce(const db::Db &db, const core::ActingUser &user, const Fund &f, db::NumberTaker &number,
                           Fund *saved, std::optional<Group> *members, std::optional<Route> *route) {
    return core::writeActing(db, user, fundRight(), [&](const core::Actor &) {
        const db::NewNumber n = number.take();
        // Runs when the number is taken but its row is not yet stored, so a hook can act in
        // exactly that gap, for instance by storing the same number through another connection.
        if (numberHook())
            numberHook()(n.text);
        QVariantList values = headerValues(f);
        values << n.text << n.running;
        db.execAffected(QStringLiteral("INSERT INTO DG代管经费信息 (代管名称, 经费来源, 开始日期, 终止日期, 说明, 代管经费, "
                                       "代管编号, 流水号) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                        values);
        // Read back rather than copied from `f`, so that the caller gets the number and an image
        // to save against. The row was inserted just above in the same transaction, so loadFund
        // finds it.
        if (saved)
            *saved = *loadFund(db, n.text);
        // Even an empty group or route comes with its list image. The window needs these for its
        // next step: saveMember for a new leader, saveApprovers for each save.
        if (members)
            *members = readGroup(db, n.text);
        if (route)
            *route = readRoute(db, n.text);
        return db::WriteResult::done(n.text);
    });
}

// Runs `write(actor, number)` in one transaction once the user may act
// through the window and the fund is held as the window read it (and, with
// `mustBeOpen`, has not started); commits only when it comes back Done. The
// fund's row is held exclusively, so that the writes under one fund take
// turns, and nothing is written under a fund that is being deleted or
// started meanwhile.
template <class Write>
db::WriteResult writeUnderFund(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund,
                               bool mustBeOpen, Write write) {
    return core::writeActing(db, user, fundRight(), [&](const core::Actor &actor) {
        const QString number = fund.value(kFunds.numberColumn).toString();
        const QString which = whichFund(kFunds, number);
        // The fund's row is locked before the rows below it. Two writes under one fund therefore
        // queue here, and the later one compares its images with what the earlier one left.
        if (const db::HoldOutcome held = db::holdAsRead(db, fund, db::Lock::Update, which); !held)
            return *held.refusal;
        // Asked only after the hold: asked before it, the fund could be started between the answer
        // and the lock.
        if (mustBeOpen)
            if (const auto refusal = startedFundRefusal(db, kFunds, fund.key(), which))
                return *refusal;
        return write(actor, number);
    });
}

// A stored row of the fund held as read: a row of another fund is refused.
template <class K>
std::optional<db::WriteResult> rowAsRead(const db::Db &db, const db::Image<ManagedFund> &fund, const db::Image<K> &row) {
    if (const db::HoldOutcome held = db::holdUnder(db, fund, row, db::Lock::Update); !held)
        return held.refusal;
    return std::nullopt;
}

// Takes the leader's mark from every member but `keep`, over the members as
// the window read them: the mark the window showed is the one moved, never
// one another workstation gave meanwhile.
std::optional<db::WriteResult> takeLeaderFromOthers(const db::Db &db, const db::Image<ManagedFund> &fund,
                                                    const db::ListImage<ManagedMember> &group, const QVariant &keep) {
    // The whole list is compared, not only the marked row: a mark given elsewhere meanwhile sits
    // on a row that the window still shows without one.
    if (const db::ListHoldOutcome held = db::holdList(db, fund, group, db::Lock::Update); !held)
        return held.refusal;
    // A NULL mark does not satisfy `<> 0`, so rows without a mark are left untouched. 退出日期 is not
    // asked for, so a member who has left loses the mark as well.
    db.exec(QStringLiteral("UPDATE DG小组成员 SET 负责人 = 0 WHERE 代管经费编号 = ? AND ID <> ? AND 负责人 <> 0"),
            {group.parentValue(), keep});
    return std::nullopt;
}

// The approvers as they are stored: a new one, or one given another person
// than read, named as the current member of the fund with that 工号; the
// refusal of one who is no such member, or has left.
std::optional<db::WriteResult> checkApprovers(const db::Db &db, const QString &number, std::vector<Approver> &approvers) {
    QHash<QString, QString> members;  // 工号 → 姓名 of the current members
    for (const Member &m : loadMembers(db, number))
        members.insert(m.employeeId, m.name);
    for (Approver &a : approvers) {
        a.employeeId = door::code(a.employeeId);
        // Both the code and the name must equal the stored ones. A step whose name alone differs
        // goes through the checks below and gets the member's name again.
        const bool asRead = a.image && a.image->value(QStringLiteral("工号")).toString() == a.employeeId &&
                            a.image->value(QStringLiteral("姓名")).toString() == a.name;
        if (asRead)  // left as it is: a route whose member has gone can still be reordered or cut
            continue;
        if (!members.contains(a.employeeId))
            return db::WriteResult::refused(a.employeeId + QLatin1Char(' ') + a.name +
                                            QStringLiteral(" 不在小组成员内，不能作为审批人"));
        // The group's own 退出日期 may still be empty for an employee who has left, so being a current
        // member is not enough and the employee is asked for separately.
        if (const core::Named named = core::namedEmployee(db, a.employeeId); !named)
            return db::WriteResult::refused(named.why + QStringLiteral("，不能作为审批人"));
        // The name is taken from the group's row and not from `named`, because storedFundRefusal
        // compares each step with the members by code and name and would report a step that is
        // spelt differently.
        a.name = members.value(a.employeeId);
    }
    return std::nullopt;
}

const db::Numbering &fundNumbering() {
    static const db::Numbering n{QStringLiteral("DG代管经费信息"), QStringLiteral("代管编号"), fundNumber};
    return n;
}

// Declares the numbering while static objects are initialised. fundNumbering() builds its object
// on first use, so this does not depend on which other initialisers have already run.
const bool kDeclared = db::declareNumbering(fundNumbering());

}  // namespace

// Six digits are the least width, not a limit: 42 gives DG-000042 and 1234567 gives DG-1234567. Up
// to 999999 the order of the texts is the order of the serials; beyond that DG-1234567 sorts
// before DG-999999.
QString fundNumber(qint64 serial) { return QStringLiteral("DG-%1").arg(serial, 6, 10, QLatin1Char('0')); }

// Replaces the one hook of the whole process; passing an empty function switches it off again.
void setBeforeNumberInsertHook(std::function<void(const QString &)> hook) { numberHook() = std::move(hook); }

const FundTable &fundTable() { return kFunds; }

const core::Right &fundRight() {
    // The superuser, whom the menu gives every window, keeps funds too.
    static const core::Right right{QStringLiteral("代管经费信息"), QStringLiteral("代管经费信息"), true};
    return right;
}

const db::RecordShape &ManagedFund::shape() {
    // The image covers the whole row, so a change made elsewhere to a column that the window does
    // not show also makes the next save refuse.
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("DG代管经费信息"), QStringLiteral("ID"));
    return shape;
}

const db::RecordShape &ManagedPlanLine::shape() {
    // Built from the same kPlanTable that loadPlan queries, so the image and the SELECT follow one
    // description of the table.
    static const db::RecordShape shape = planLineShape(kPlanTable);
    return shape;
}

// The leader's mark is part of the row: a window that read another leader
// must not save its own reading back.
const db::RecordShape &ManagedMember::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("DG小组成员"), QStringLiteral("ID"));
    return shape;
}

// Its place 序 included, so that a window that read another order cannot
// write its own back.
const db::RecordShape &ManagedApprover::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("DG代管经费报销审批路径"), QStringLiteral("ID"));
    return shape;
}

std::vector<Fund> listFunds(const db::Db &db, const QDate &today, bool withEnded) {
    // A null date asks for the ended funds too; otherwise `today` is the day against which 终止日期 is
    // judged.
    QSqlQuery q = selectFunds(db, fundColumns(), QStringLiteral("终止日期"), withEnded ? QDate() : today,
                              QStringLiteral("代管编号"));
    std::vector<Fund> out;
    while (q.next()) {
        out.push_back(fundFrom(q));
        // Values and image come from the same row of the same query, so both describe one state; a
        // second query could already see a later one.
        out.back().image = ManagedFund::imageOf(q);
    }
    return out;
}

std::optional<Fund> loadFund(const db::Db &db, const QString &number) {
    QSqlQuery q = db.exec(fundColumns() + QStringLiteral("WHERE 代管编号 = ?"), {number});
    if (!q.next())
        return std::nullopt;
    Fund f = fundFrom(q);
    f.image = ManagedFund::imageOf(q);
    return f;
}

db::WriteResult insertFund(const db::Db &db, const core::ActingUser &user, const Fund &f, Fund *saved,
                           std::optional<Group> *members, std::optional<Route> *route) {
    db::GuardedWrite guard;
    // Refused before a number is taken and a transaction is opened.
    if (const auto refusal = amountAtDoor(f.amount, QStringLiteral("代管经费")))
        return *refusal;
    return db::refuseTooLongText([&] {
        return db::writeWithNewNumber(db, fundNumbering(), [&](db::NumberTaker &n) { return insertOnce(db, user, f, n, saved, members, route); });
    });
}

db::WriteResult updateFund(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund,
                           const Fund &f, Fund *saved) {
    db::GuardedWrite guard;
    if (const auto refusal = amountAtDoor(f.amount, QStringLiteral("代管经费")))
        return *refusal;
    return db::refuseTooLongText([&] {
        return core::writeActing(db, user, fundRight(), [&](const core::Actor &) {
            // Holds the fund as read and refuses a started one. The UPDATE below can therefore
            // address the row by ID alone, without comparing old values again.
            if (const auto refusal = unstartedFundAsRead(db, kFunds, fund))
                return *refusal;
            QVariantList values = headerValues(f);
            values << fund.key();
            db.exec(QStringLiteral("UPDATE DG代管经费信息 SET 代管名称 = ?, 经费来源 = ?, 开始日期 = ?, 终止日期 = ?, 说明 = ?, "
                                   "代管经费 = ? WHERE ID = ?"),
                    values);
            // The UPDATE does not write 代管编号, so an edit cannot renumber the fund, and the number
            // in the old image still finds the row.
            if (saved)
                *saved = *loadFund(db, fund.value(kFunds.numberColumn).toString());
            return db::WriteResult::done();
        });
    });
}

// Judges the fund as stored, not as a window shows it, and returns the first objection found: plan
// total, then leader, then approvers. An empty text means no objection, and is also the answer for
// a number without a fund.
QString storedFundRefusal(const db::Db &db, const QString &number) {
    const std::optional<Fund> f = loadFund(db, number);
    if (!f)
        return {};
    // The plan has to add up only until the start. A fund of 10000 with lines of 6000 and 3500
    // totals 9500 and is refused; a third line of 500 settles it.
    if (!f->isStarted()) {
        const Money total = planTotal(loadPlan(db, number));
        if (total != f->amount)
            return QStringLiteral("经费计划合计") + total.toPlain() + QStringLiteral("不等于") + f->amount.toPlain() +
                   QStringLiteral(",请核对");
    }
    // Only members without 退出日期 count, so a fund whose one marked member has left is reported as
    // having no leader. COALESCE makes a NULL mark count as none.
    const int leaders = db.scalar(QStringLiteral("SELECT COUNT(*) FROM DG小组成员 WHERE 代管经费编号 = ? "
                                                 "AND 退出日期 IS NULL AND COALESCE(负责人, 0) <> 0"),
                                  {number})
                            .toInt();
    if (leaders == 0)
        return QStringLiteral("未确定经费的主要负责人(组长)，请核对");
    if (leaders > 1)
        return QStringLiteral("经费的主要负责人(组长)只能有一个，请核对");
    // Counts the steps for which no current member has both the same code and the same name.
    // COALESCE lets two missing names match, since NULL = NULL is not true in SQL. This also finds
    // a step that checkApprovers let stand as read after its member had gone.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM DG代管经费报销审批路径 a WHERE a.代管编号 = ? AND NOT EXISTS ("
                                 "SELECT 1 FROM DG小组成员 m WHERE m.代管经费编号 = a.代管编号 AND m.退出日期 IS NULL "
                                 "AND m.工号 = a.工号 AND COALESCE(m.姓名, '') = COALESCE(a.姓名, ''))"),
                  {number})
            .toInt() > 0)
        return QStringLiteral("审批环节中存在不在小组成员内的人员，请核对");
    return {};
}

// ---------------------------------------------------------------- plan

std::vector<PlanLine> loadPlan(const db::Db &db, const QString &number) {
    return planLinesOf<ManagedPlanLine>(planLineRows(db, kPlanTable, number, PlanOrder::BySubject),
                                        [](const QSqlRecord &r) { return ManagedPlanLine::imageOf(r); });
}

db::WriteResult savePlanLine(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund,
                             const PlanLine &given, PlanLine *saved) {
    db::GuardedWrite guard;
    PlanLine line = given;
    line.subjectCode = door::code(line.subjectCode);
    if (const auto refusal = amountAtDoor(line.amount, QStringLiteral("经费计划金额")))
        return *refusal;
    return writeUnderFund(db, user, fund, true, [&](const core::Actor &actor, const QString &number) {
        if (line.image)
            if (const auto refusal = rowAsRead(db, fund, *line.image))
                return *refusal;
        const QString stored = line.image ? line.image->value(QStringLiteral("经费代号")).toString() : QString();
        // An ended subject may stay on a line that has it; it is never taken anew.
        if (!db::lockRow(db, QStringLiteral("财务科目"), QStringLiteral("科目代号"), line.subjectCode, db::Lock::Share))
            return db::WriteResult::refused(QStringLiteral("请选择财务科目"));
        // The share lock above keeps the subject from being ended or deleted before this write
        // commits, while other lines may still choose it. The end date counts as ended: a subject
        // whose 终止日期 is today is refused, one ending tomorrow can be taken.
        if (!line.image || stored != line.subjectCode) {
            const QVariant ended = db.scalar(
                QStringLiteral("SELECT CASE WHEN 终止日期 IS NOT NULL AND 终止日期 <= ? THEN 1 ELSE 0 END FROM 财务科目 "
                               "WHERE 科目代号 = ?"),
                {QDate::currentDate(), line.subjectCode});
            // The CASE gives 0 or 1 for a subject that exists, so NULL means that no row was
            // found.
            if (ended.isNull())
                return db::WriteResult::refused(QStringLiteral("请选择财务科目"));
            if (ended.toInt() == 1)
                return db::WriteResult::refused(QStringLiteral("不能选择已经终止的科目"));
        }
        // `ID <> ?` keeps a stored line from counting as its own duplicate. The answer still holds
        // at the write below, because writers under this fund wait for its row.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM DG代管经费计划 WHERE 代管编号 = ? AND 经费代号 = ? AND ID <> ?"),
                      {number, line.subjectCode, line.id()})
                .toInt() > 0)
            return db::WriteResult::refused(QStringLiteral("财务科目重复，请核对！"));
        const QDateTime now = serverNow(db);
        qint64 id = line.id();
        if (line.image) {
            db.exec(QStringLiteral("UPDATE DG代管经费计划 SET 经费代号 = ?, 经费 = ?, CZYDH = ?, UpdateDate = ? WHERE ID = ?"),
                    {line.subjectCode, QVariant::fromValue(line.amount), actor.employeeId, now, line.image->key()});
        } else {
            id = db.insertReturningId(QStringLiteral("INSERT INTO DG代管经费计划 (代管编号, 经费代号, 经费, CZYDH, UpdateDate) "
                                                     "VALUES (?, ?, ?, ?, ?)"),
                                      {number, line.subjectCode, QVariant::fromValue(line.amount), actor.employeeId, now});
        }
        // The plan is read again and the line picked out by its id, so `saved` carries the image
        // of the row as it now stands.
        if (saved)
            for (const PlanLine &l : loadPlan(db, number))
                if (l.id() == id)
                    *saved = l;
        return db::WriteResult::done(id);
    });
}

db::WriteResult deletePlanLine(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund,
                               const db::Image<ManagedPlanLine> &line, std::vector<PlanLine> *left) {
    db::GuardedWrite guard;
    return writeUnderFund(db, user, fund, true, [&](const core::Actor &, const QString &number) {
        // Establishes that the line is unchanged and belongs to this fund; the DELETE after it
        // looks at the ID alone.
        if (const auto refusal = rowAsRead(db, fund, line))
            return *refusal;
        db.exec(QStringLiteral("DELETE FROM DG代管经费计划 WHERE ID = ?"), {line.key()});
        if (left)
            *left = loadPlan(db, number);
        return db::WriteResult::done();
    });
}

// ---------------------------------------------------------------- members

Group readGroup(const db::Db &db, const QString &number) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT ID, 工号, 姓名, 职务, 主要任务, 负责人, 退出日期, %1 FROM DG小组成员 "
                                         "WHERE 代管经费编号 = ? ORDER BY 序, ID")
                              .arg(ManagedMember::shape().selectList()),
                          {number});
    std::vector<Member> current;
    std::vector<db::Image<ManagedMember>> images;
    // One pass fills two lists that differ: `current` takes only rows without 退出日期, `images` takes
    // every row. With three rows, one of them left, the window shows two members but the list
    // image covers three, so a change to the departed member's row is noticed as well.
    while (q.next()) {
        images.push_back(ManagedMember::imageOf(q));
        if (q.value(6).isNull())
            current.push_back({q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4).toString(),
                               q.value(5).toInt() != 0, images.back()});
    }
    return {std::move(current), ManagedMember::listImageOf(number, std::move(images))};
}

std::vector<Member> loadMembers(const db::Db &db, const QString &number) { return readGroup(db, number).members; }

db::WriteResult saveMember(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund,
                           const db::ListImage<ManagedMember> &group, const Member &given, int position,
                           std::optional<Group> *saved) {
    db::GuardedWrite guard;
    Member m = given;
    m.employeeId = door::code(m.employeeId);
    // `false` lets the group change after the fund has started, unlike its plan.
    return writeUnderFund(db, user, fund, false, [&](const core::Actor &actor, const QString &number) {
        if (m.image)
            if (const auto refusal = rowAsRead(db, fund, *m.image))
                return *refusal;
        // One chosen now must be an employee who has not left; one kept as
        // read stays, under the archive's name.
        if (!m.image || m.image->value(QStringLiteral("工号")).toString() != m.employeeId) {
            const core::Named named = core::namedEmployee(db, m.employeeId);
            if (!named)
                return db::WriteResult::refused(named.why + QStringLiteral("，请重新选择组员"));
            m.name = named.name;
        } else if (const auto employee = core::archivedEmployee(db, m.employeeId)) {
            m.name = employee->name;
        } else {
            return db::WriteResult::refused(QStringLiteral("员工“%1”不存在，请重新选择组员").arg(m.employeeId));
        }
        // Only current memberships count, so someone whose earlier row has a 退出日期 can join again
        // with a new row.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM DG小组成员 WHERE 代管经费编号 = ? AND 工号 = ? AND 退出日期 IS NULL "
                                     "AND ID <> ?"),
                      {number, m.employeeId, m.id()})
                .toInt() > 0)
            return db::WriteResult::refused(m.employeeId + QLatin1Char(' ') + m.name + QStringLiteral(" 已经在组成员内了"));
        // Must come before this member's own write: the list is compared with what the window
        // read, and a row already changed here would no longer match. Saving without the mark
        // takes it from nobody else, so a fund can be left without a leader until
        // storedFundRefusal reports it.
        if (m.leader)
            if (const auto refusal = takeLeaderFromOthers(db, fund, group, m.id()))
                return *refusal;
        const QDateTime now = serverNow(db);
        qint64 id = m.id();
        if (m.image) {
            // 序 and 加入日期 are not written, so an edit keeps the member's place and joining date;
            // `position` matters only for a new member.
            db.exec(QStringLiteral("UPDATE DG小组成员 SET 工号 = ?, 姓名 = ?, 负责人 = ?, 职务 = ?, 主要任务 = ?, CZYDH = ?, "
                                   "UpdateDate = ? WHERE ID = ?"),
                    {m.employeeId, m.name, m.leader ? 1 : 0, asTyped(m.duty), asTyped(m.task), actor.employeeId, now,
                     m.image->key()});
        } else {
            id = db.insertReturningId(QStringLiteral("INSERT INTO DG小组成员 (代管经费编号, 序, 工号, 姓名, 职务, 主要任务, 加入日期, "
                                                     "负责人, CZYDH, UpdateDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                      {number, position, m.employeeId, m.name, asTyped(m.duty), asTyped(m.task), now.date(),
                                       m.leader ? 1 : 0, actor.employeeId, now});
        }
        if (saved)
            *saved = readGroup(db, number);
        return db::WriteResult::done(id);
    });
}

db::WriteResult setLeader(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund,
                          const db::ListImage<ManagedMember> &group, const db::Image<ManagedMember> &m, bool leader,
                          std::optional<Group> *saved) {
    db::GuardedWrite guard;
    return writeUnderFund(db, user, fund, false, [&](const core::Actor &, const QString &number) {
        if (const auto refusal = rowAsRead(db, fund, m))
            return *refusal;
        // Moving the mark from A to B first sets A to 0, then B to 1 below. Taking a mark away
        // touches one row only and needs no comparison of the list.
        if (leader)
            if (const auto refusal = takeLeaderFromOthers(db, fund, group, m.key()))
                return *refusal;
        db.exec(QStringLiteral("UPDATE DG小组成员 SET 负责人 = ? WHERE ID = ?"), {leader ? 1 : 0, m.key()});
        if (saved)
            *saved = readGroup(db, number);
        return db::WriteResult::done();
    });
}

db::WriteResult deleteMember(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund,
                             const db::Image<ManagedMember> &m, std::optional<Group> *left) {
    db::GuardedWrite guard;
    return writeUnderFund(db, user, fund, false, [&](const core::Actor &, const QString &number) {
        if (const auto refusal = rowAsRead(db, fund, m))
            return *refusal;
        // Removes the row itself instead of setting 退出日期. An approval step of this person stays in
        // the route: checkApprovers accepts it while it is left as read, and storedFundRefusal
        // reports it.
        db.exec(QStringLiteral("DELETE FROM DG小组成员 WHERE ID = ?"), {m.key()});
        if (left)
            *left = readGroup(db, number);
        return db::WriteResult::done();
    });
}

// ---------------------------------------------------------------- approvers

Route readRoute(const db::Db &db, const QString &number) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT ID, 工号, 姓名, 代管编号, %1 FROM DG代管经费报销审批路径 WHERE 代管编号 = ? "
                                         "ORDER BY 序, ID")
                              .arg(ManagedApprover::shape().selectList()),
                          {number});
    std::vector<Approver> out;
    std::vector<db::Image<ManagedApprover>> images;
    while (q.next()) {
        images.push_back(ManagedApprover::imageOf(q));
        // Every step goes into both lists, so here the route shown and its image cover the same
        // rows, unlike in readGroup.
        out.push_back({q.value(1).toString(), q.value(2).toString(), images.back()});
    }
    return {std::move(out), ManagedApprover::listImageOf(number, std::move(images))};
}

std::vector<Approver> loadApprovers(const db::Db &db, const QString &number) { return readRoute(db, number).approvers; }

db::WriteResult saveApprovers(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund,
                              const db::ListImage<ManagedApprover> &route, const std::vector<Approver> &given,
                              const std::vector<Approver> &removed, std::optional<Route> *saved) {
    db::GuardedWrite guard;
    std::vector<Approver> approvers = given;
    // Kept and removed steps share one list of keys, so a stored step is refused whether it is
    // given twice or both kept and removed.
    QVariantList keys;
    addStoredKeys(keys, given);
    addStoredKeys(keys, removed);
    if (const auto refusal = sameRowTwice(keys))
        return *refusal;
    return writeUnderFund(db, user, fund, false, [&](const core::Actor &actor, const QString &number) {
        // Every step is numbered anew: the route is held as the window read it.
        if (const db::ListHoldOutcome held = db::holdList(db, fund, route, db::Lock::Update); !held)
            return *held.refusal;
        // All stored steps are held before the first is changed. The loop reads `given`, whose
        // images are those the window read, and not the copy that is corrected below.
        for (const auto *rows : {&given, &removed})
            for (const Approver &a : *rows)
                if (a.image)
                    if (const auto refusal = rowAsRead(db, fund, *a.image))
                        return *refusal;
        for (const Approver &a : removed)
            if (a.image)
                db.exec(QStringLiteral("DELETE FROM DG代管经费报销审批路径 WHERE ID = ?"), {a.image->key()});
        // The removed steps are already deleted here, but a refusal takes that back, since only a
        // Done result is committed. The check corrects codes and names in `approvers`, and the
        // loop below stores them from there.
        if (const auto refusal = checkApprovers(db, number, approvers))
            return *refusal;
        const QDateTime now = serverNow(db);
        QSet<qint64> written;
        // The place in the list becomes 序, counted from 1 without gaps. If A, B, C are stored as
        // 1, 2, 3 and the window removes B and puts C first, C is written as 1 and A as 2.
        int step = 0;
        for (const Approver &a : approvers) {
            ++step;
            if (a.image) {
                db.exec(QStringLiteral("UPDATE DG代管经费报销审批路径 SET 序 = ?, 工号 = ?, 姓名 = ?, CZYDH = ?, UpdateDate = ? "
                                       "WHERE ID = ?"),
                        {step, a.employeeId, a.name, actor.employeeId, now, a.image->key()});
                written.insert(a.id());
            } else {
                written.insert(db.insertReturningId(
                    QStringLiteral("INSERT INTO DG代管经费报销审批路径 (代管编号, 序, 工号, 姓名, CZYDH, UpdateDate) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"),
                    {number, step, a.employeeId, a.name, actor.employeeId, now}));
            }
        }
        // A stored step the call neither writes nor removes keeps its stored
        // order after them, so that 序 stays unique within the fund.
        for (const auto &[id, seq] :
             otherStepsAfter(db, QStringLiteral("DG代管经费报销审批路径"), kFunds.numberColumn, number, written, step))
            db.exec(QStringLiteral("UPDATE DG代管经费报销审批路径 SET 序 = ? WHERE ID = ?"), {seq, id});
        if (saved)
            *saved = readRoute(db, number);
        return db::WriteResult::done();
    });
}

}  // namespace funds::managed
