#include "funds/ManagedFundData.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include "core/PostHolders.h"
#include "funds/FundTables.h"
#include "platform/db/Numbering.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

namespace funds::managed {

namespace {

std::function<void(const QString &)> &numberHook() {
    static std::function<void(const QString &)> hook;
    return hook;
}

const FundTable kFunds{QStringLiteral("DG代管经费信息"),
                       QStringLiteral("代管编号"),
                       QStringLiteral("(执行 IS NULL OR 执行 <> 1)"),
                       QStringLiteral("执行 = 1"),
                       QStringLiteral("DG代管经费到款记录"),
                       QStringLiteral("代管经费"),
                       {{QStringLiteral("DG代管经费报销审批路径"), QStringLiteral("代管编号")},
                        {QStringLiteral("DG代管经费计划"), QStringLiteral("代管编号")},
                        {QStringLiteral("DG小组成员"), QStringLiteral("代管经费编号")}}};

const QString kFundColumns = QStringLiteral("SELECT ID, 代管编号, 代管名称, 经费来源, 代管经费, 说明, 开始日期, 终止日期, 执行 "
                                            "FROM DG代管经费信息 ");

const db::RecordShape &fundShape() {
    static const db::RecordShape shape{
        QStringLiteral("DG代管经费信息"), QStringLiteral("ID"),
        {QStringLiteral("代管编号"), QStringLiteral("代管名称"), QStringLiteral("经费来源"), QStringLiteral("代管经费"),
         QStringLiteral("说明"), QStringLiteral("开始日期"), QStringLiteral("终止日期"), QStringLiteral("执行")}};
    return shape;
}

const db::RecordShape &memberShape() {
    static const db::RecordShape shape{QStringLiteral("DG小组成员"), QStringLiteral("ID"),
                                       {QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("职务"),
                                        QStringLiteral("主要任务")}};
    return shape;
}

const db::RecordShape &approverShape() {
    static const db::RecordShape shape{QStringLiteral("DG代管经费报销审批路径"), QStringLiteral("ID"),
                                       {QStringLiteral("工号"), QStringLiteral("姓名")}};
    return shape;
}

Fund fundFrom(const QSqlQuery &q) {
    Fund f;
    f.image = db::RecordImage(fundShape(), q.record());
    f.id = q.value(0).toLongLong();
    f.number = q.value(1).toString();
    f.name = q.value(2).toString();
    f.source = q.value(3).toString();
    f.amount = Money::fromVariant(q.value(4));
    f.unit = q.value(5).toString();
    f.start = dates::dateFromDb(q.value(6));
    f.end = dates::dateFromDb(q.value(7));
    f.started = q.value(8).toInt() == 1;
    return f;
}

// Why a write conditioned on the fund not being started changed nothing.
db::WriteResult whyNotWritable(const db::Db &db, const QString &number) {
    return funds::whyNotWritable(db, kFunds, kFunds.numberColumn, number);
}

// Takes the fund's row for the rest of the transaction, so that nothing is
// written under a fund that is being deleted or started meanwhile. With
// `mustBeOpen` the fund must not have started.
db::WriteResult lockFund(const db::Db &db, const QString &number, bool mustBeOpen) {
    const int n = db.execAffected(QStringLiteral("UPDATE DG代管经费信息 SET 代管编号 = 代管编号 WHERE 代管编号 = ?%1")
                                      .arg(mustBeOpen ? QStringLiteral(" AND ") + kFunds.notStarted : QString()),
                                  {number});
    return n == 1 ? db::WriteResult::done() : whyNotWritable(db, number);
}

// A text stored as typed: an empty box is an empty text, never NULL.
QVariant asTyped(const QString &text) { return text.isNull() ? QVariant(QString::fromUtf8("")) : QVariant(text); }

// A stored row of the fund held as read: the member table names the fund
// in 代管经费编号, the others in 代管编号.
std::optional<db::WriteResult> rowAsRead(const db::Db &db, const db::RecordImage &image, const QString &number) {
    const QString column =
        image.shape().table == QStringLiteral("DG小组成员") ? QStringLiteral("代管经费编号") : kFunds.numberColumn;
    return rowHeldAsRead(db, image, column, number);
}

QVariantList headerValues(const Fund &f) {
    return {f.name, asTyped(f.source), f.start, db::orNull(f.end), db::orNull(f.unit), QVariant::fromValue(f.amount)};
}

db::WriteResult insertOnce(const db::Db &db, const Fund &f, db::NumberTaker &number) {
    const db::NewNumber n = number.take();
    if (numberHook())
        numberHook()(n.text);
    QVariantList values = headerValues(f);
    values << n.text << n.running;
    db.execAffected(QStringLiteral("INSERT INTO DG代管经费信息 (代管名称, 经费来源, 开始日期, 终止日期, 说明, 代管经费, 代管编号, "
                                   "流水号) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    values);
    return db::WriteResult::done(n.text);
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
        const bool asRead = a.id && a.image.value(QStringLiteral("工号")).toString() == a.employeeId &&
                            a.image.value(QStringLiteral("姓名")).toString() == a.name;
        if (asRead)  // left as it is: a route whose member has gone can still be reordered or cut
            continue;
        const std::optional<core::ArchivedEmployee> employee = core::archivedEmployee(db, a.employeeId);
        if (!members.contains(a.employeeId) || !employee)
            return db::WriteResult::refused(a.employeeId + QLatin1Char(' ') + a.name +
                                            QStringLiteral(" 不在小组成员内，不能作为审批人"));
        if (employee->left)
            return db::WriteResult::refused(a.employeeId + QLatin1Char(' ') + employee->name +
                                            QStringLiteral(" 已离职，不能作为审批人"));
        a.name = members.value(a.employeeId);
    }
    return std::nullopt;
}

}  // namespace

QString fundNumber(qint64 serial) { return QStringLiteral("DG-%1").arg(serial, 6, 10, QLatin1Char('0')); }

namespace {

const db::Numbering &fundNumbering() {
    static const db::Numbering n{QStringLiteral("DG代管经费信息"), QStringLiteral("代管编号"), fundNumber};
    return n;
}

const bool kDeclared = db::declareNumbering(fundNumbering());

}  // namespace

void setBeforeNumberInsertHook(std::function<void(const QString &)> hook) { numberHook() = std::move(hook); }

const FundTable &fundTable() { return kFunds; }

std::vector<Fund> listFunds(const db::Db &db, const QDate &today, bool withEnded) {
    QSqlQuery q = selectFunds(db, kFundColumns, QStringLiteral("终止日期"), withEnded ? QDate() : today,
                              QStringLiteral("代管编号"));
    std::vector<Fund> out;
    while (q.next())
        out.push_back(fundFrom(q));
    return out;
}

std::optional<Fund> loadFund(const db::Db &db, const QString &number) {
    QSqlQuery q = db.exec(kFundColumns + QStringLiteral("WHERE 代管编号 = ?"), {number});
    if (!q.next())
        return std::nullopt;
    return fundFrom(q);
}

db::WriteResult insertFund(const db::Db &db, const Fund &f) {
    if (const auto refusal = amountAtDoor(f.amount, QStringLiteral("代管经费")))
        return *refusal;
    return db::writeWithNewNumber(db, fundNumbering(), [&](db::NumberTaker &n) { return insertOnce(db, f, n); });
}

db::WriteResult updateFund(const db::Db &db, const Fund &f, const Fund &asRead) {
    if (const auto refusal = amountAtDoor(f.amount, QStringLiteral("代管经费")))
        return *refusal;
    db::Transaction tx(db);
    if (const auto refusal = unstartedFundAsRead(db, kFunds, asRead.image))
        return *refusal;
    QVariantList values = headerValues(f);
    values << asRead.image.key();
    db.exec(QStringLiteral("UPDATE DG代管经费信息 SET 代管名称 = ?, 经费来源 = ?, 开始日期 = ?, 终止日期 = ?, 说明 = ?, "
                           "代管经费 = ? WHERE ID = ?"),
            values);
    tx.commit();
    return db::WriteResult::done();
}

QString storedFundRefusal(const db::Db &db, const QString &number) {
    const std::optional<Fund> f = loadFund(db, number);
    if (!f)
        return {};
    if (!f->isStarted()) {
        const Money total = planTotal(loadPlan(db, number));
        if (total != f->amount)
            return QStringLiteral("经费计划合计") + total.toPlain() + QStringLiteral("不等于") + f->amount.toPlain() +
                   QStringLiteral(",请核对");
    }
    const int leaders = db.scalar(QStringLiteral("SELECT COUNT(*) FROM DG小组成员 WHERE 代管经费编号 = ? "
                                                 "AND 退出日期 IS NULL AND COALESCE(负责人, 0) <> 0"),
                                  {number})
                            .toInt();
    if (leaders == 0)
        return QStringLiteral("未确定经费的主要负责人(组长)，请核对");
    if (leaders > 1)
        return QStringLiteral("经费的主要负责人(组长)只能有一个，请核对");
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM DG代管经费报销审批路径 a WHERE a.代管编号 = ? AND NOT EXISTS ("
                                 "SELECT 1 FROM DG小组成员 m WHERE m.代管经费编号 = a.代管编号 AND m.退出日期 IS NULL "
                                 "AND m.工号 = a.工号 AND COALESCE(m.姓名, '') = COALESCE(a.姓名, ''))"),
                  {number})
            .toInt() > 0)
        return QStringLiteral("审批环节中存在不在小组成员内的人员，请核对");
    return {};
}

db::WriteResult startFund(const db::Db &db, const Fund &asRead, const QString &userId) {
    db::Transaction tx(db);
    if (const auto refusal = unstartedFundAsRead(db, kFunds, asRead.image))
        return *refusal;
    const QString number = asRead.image.value(kFunds.numberColumn).toString();
    if (const QString refusal = storedFundRefusal(db, number); !refusal.isEmpty())
        return db::WriteResult::refused(refusal);
    const db::WriteResult r = funds::startFund(db, kFunds, asRead.image, userId);
    if (r)
        tx.commit();
    return r;
}

db::WriteResult deleteFund(const db::Db &db, const Fund &asRead) { return deleteUnbookedFund(db, kFunds, asRead.image); }

// ---------------------------------------------------------------- plan

std::vector<PlanLine> loadPlan(const db::Db &db, const QString &number) {
    return loadPlanLines(db, {QStringLiteral("DG代管经费计划"), QStringLiteral("代管编号")}, number,
                         PlanOrder::BySubject);
}

std::optional<PlanLine> loadPlanLine(const db::Db &db, qint64 id) {
    const QVariant number = db.scalar(QStringLiteral("SELECT 代管编号 FROM DG代管经费计划 WHERE ID = ?"), {id});
    for (const PlanLine &l : loadPlan(db, number.toString()))
        if (l.id == id)
            return l;
    return std::nullopt;
}

db::WriteResult savePlanLine(const db::Db &db, const QString &number, const PlanLine &given, const QString &userId) {
    PlanLine line = given;
    line.subjectCode = door::code(line.subjectCode);
    if (const auto refusal = amountAtDoor(line.amount, QStringLiteral("经费计划金额")))
        return *refusal;
    db::Transaction tx(db);
    if (db::WriteResult r = lockFund(db, number, true); !r)
        return r;
    if (line.id) {
        if (const auto refusal = rowAsRead(db, line.image, number))
            return *refusal;
    }
    const QString stored = line.image.value(QStringLiteral("经费代号")).toString();
    // An ended subject may stay on a line that has it; it is never taken anew.
    if (!db::lockRow(db, QStringLiteral("财务科目"), QStringLiteral("科目代号"), line.subjectCode, db::Lock::Share))
        return db::WriteResult::refused(QStringLiteral("请选择财务科目"));
    if (!line.id || stored != line.subjectCode) {
        const QVariant ended = db.scalar(
            QStringLiteral("SELECT CASE WHEN 终止日期 IS NOT NULL AND 终止日期 <= ? THEN 1 ELSE 0 END FROM 财务科目 "
                           "WHERE 科目代号 = ?"),
            {QDate::currentDate(), line.subjectCode});
        if (ended.isNull())
            return db::WriteResult::refused(QStringLiteral("请选择财务科目"));
        if (ended.toInt() == 1)
            return db::WriteResult::refused(QStringLiteral("不能选择已经终止的科目"));
    }
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM DG代管经费计划 WHERE 代管编号 = ? AND 经费代号 = ? AND ID <> ?"),
                  {number, line.subjectCode, line.id})
            .toInt() > 0)
        return db::WriteResult::refused(QStringLiteral("财务科目重复，请核对！"));
    const QDateTime now = serverNow(db);
    qint64 id = line.id;
    if (id) {
        db.exec(QStringLiteral("UPDATE DG代管经费计划 SET 经费代号 = ?, 经费 = ?, CZYDH = ?, UpdateDate = ? WHERE ID = ?"),
                {line.subjectCode, QVariant::fromValue(line.amount), userId, now, id});
    } else {
        id = db.insertReturningId(QStringLiteral("INSERT INTO DG代管经费计划 (代管编号, 经费代号, 经费, CZYDH, UpdateDate) "
                                                 "VALUES (?, ?, ?, ?, ?)"),
                                  {number, line.subjectCode, QVariant::fromValue(line.amount), userId, now});
    }
    tx.commit();
    return db::WriteResult::done(id);
}

db::WriteResult deletePlanLine(const db::Db &db, const QString &number, const PlanLine &line) {
    db::Transaction tx(db);
    if (db::WriteResult r = lockFund(db, number, true); !r)
        return r;
    if (const auto refusal = rowAsRead(db, line.image, number))
        return *refusal;
    db.exec(QStringLiteral("DELETE FROM DG代管经费计划 WHERE ID = ?"), {line.id});
    tx.commit();
    return db::WriteResult::done();
}

// ---------------------------------------------------------------- members

std::vector<Member> loadMembers(const db::Db &db, const QString &number) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT ID, 工号, 姓名, 职务, 主要任务, 负责人 FROM DG小组成员 "
                                         "WHERE 代管经费编号 = ? AND 退出日期 IS NULL ORDER BY 序, ID"),
                          {number});
    std::vector<Member> out;
    while (q.next())
        out.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                       q.value(4).toString(), q.value(5).toInt() != 0, db::RecordImage(memberShape(), q.record())});
    return out;
}

std::optional<db::RecordImage> memberAsStored(const db::Db &db, qint64 id) {
    return db::RecordImage::read(db, memberShape(), id);
}

db::WriteResult saveMember(const db::Db &db, const QString &number, const Member &given, int position,
                           const QString &userId) {
    Member m = given;
    m.employeeId = door::code(m.employeeId);
    db::Transaction tx(db);
    if (db::WriteResult r = lockFund(db, number, false); !r)
        return r;
    if (m.id) {
        if (const auto refusal = rowAsRead(db, m.image, number))
            return *refusal;
    }
    const std::optional<core::ArchivedEmployee> employee = core::archivedEmployee(db, m.employeeId);
    if (!employee)
        return db::WriteResult::refused(QStringLiteral("员工“%1”不存在，请重新选择组员").arg(m.employeeId));
    if (employee->left && (!m.id || m.image.value(QStringLiteral("工号")).toString() != m.employeeId))
        return db::WriteResult::refused(m.employeeId + QLatin1Char(' ') + employee->name +
                                        QStringLiteral(" 已离职，不能加入小组"));
    m.name = employee->name;
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM DG小组成员 WHERE 代管经费编号 = ? AND 工号 = ? AND 退出日期 IS NULL "
                                 "AND ID <> ?"),
                  {number, m.employeeId, m.id})
            .toInt() > 0)
        return db::WriteResult::refused(m.employeeId + QLatin1Char(' ') + m.name + QStringLiteral(" 已经在组成员内了"));
    if (m.leader)
        db.exec(QStringLiteral("UPDATE DG小组成员 SET 负责人 = 0 WHERE 代管经费编号 = ? AND ID <> ?"), {number, m.id});
    const QDateTime now = serverNow(db);
    qint64 id = m.id;
    if (id) {
        db.exec(QStringLiteral("UPDATE DG小组成员 SET 工号 = ?, 姓名 = ?, 负责人 = ?, 职务 = ?, 主要任务 = ?, CZYDH = ?, "
                               "UpdateDate = ? WHERE ID = ?"),
                {m.employeeId, m.name, m.leader ? 1 : 0, asTyped(m.duty), asTyped(m.task), userId, now, id});
    } else {
        id = db.insertReturningId(QStringLiteral("INSERT INTO DG小组成员 (代管经费编号, 序, 工号, 姓名, 职务, 主要任务, 加入日期, "
                                                 "负责人, CZYDH, UpdateDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                  {number, position, m.employeeId, m.name, asTyped(m.duty), asTyped(m.task), now.date(),
                                   m.leader ? 1 : 0, userId, now});
    }
    tx.commit();
    return db::WriteResult::done(id);
}

db::WriteResult setLeader(const db::Db &db, const QString &number, const Member &m, bool leader) {
    db::Transaction tx(db);
    if (db::WriteResult r = lockFund(db, number, false); !r)
        return r;
    if (const auto refusal = rowAsRead(db, m.image, number))
        return *refusal;
    if (leader)
        db.exec(QStringLiteral("UPDATE DG小组成员 SET 负责人 = 0 WHERE 代管经费编号 = ? AND ID <> ?"), {number, m.id});
    db.exec(QStringLiteral("UPDATE DG小组成员 SET 负责人 = ? WHERE ID = ?"), {leader ? 1 : 0, m.id});
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult deleteMember(const db::Db &db, const QString &number, const Member &m) {
    db::Transaction tx(db);
    if (db::WriteResult r = lockFund(db, number, false); !r)
        return r;
    if (const auto refusal = rowAsRead(db, m.image, number))
        return *refusal;
    db.exec(QStringLiteral("DELETE FROM DG小组成员 WHERE ID = ?"), {m.id});
    tx.commit();
    return db::WriteResult::done();
}

// ---------------------------------------------------------------- approvers

std::vector<Approver> loadApprovers(const db::Db &db, const QString &number) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT ID, 工号, 姓名 FROM DG代管经费报销审批路径 WHERE 代管编号 = ? "
                                         "ORDER BY 序, ID"),
                          {number});
    std::vector<Approver> out;
    while (q.next())
        out.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                       db::RecordImage(approverShape(), q.record())});
    return out;
}

db::WriteResult saveApprovers(const db::Db &db, const QString &number, const std::vector<Approver> &given,
                              const std::vector<Approver> &removed, const QString &userId) {
    std::vector<Approver> approvers = given;
    std::vector<qint64> ids;
    for (const auto *rows : {&given, &removed})
        for (const Approver &a : *rows)
            ids.push_back(a.id);
    if (const auto refusal = sameRowTwice(ids))
        return *refusal;
    db::Transaction tx(db);
    if (db::WriteResult r = lockFund(db, number, false); !r)
        return r;
    for (const auto *rows : {&given, &removed})
        for (const Approver &a : *rows)
            if (a.id)
                if (const auto refusal = rowAsRead(db, a.image, number))
                    return *refusal;
    for (const Approver &a : removed)
        db.exec(QStringLiteral("DELETE FROM DG代管经费报销审批路径 WHERE ID = ?"), {a.id});
    if (const auto refusal = checkApprovers(db, number, approvers))
        return *refusal;
    const QDateTime now = serverNow(db);
    QSet<qint64> written;
    int step = 0;
    for (const Approver &a : approvers) {
        ++step;
        if (a.id) {
            db.exec(QStringLiteral("UPDATE DG代管经费报销审批路径 SET 序 = ?, 工号 = ?, 姓名 = ?, CZYDH = ?, UpdateDate = ? "
                                   "WHERE ID = ?"),
                    {step, a.employeeId, a.name, userId, now, a.id});
            written.insert(a.id);
        } else {
            written.insert(db.insertReturningId(
                QStringLiteral("INSERT INTO DG代管经费报销审批路径 (代管编号, 序, 工号, 姓名, CZYDH, UpdateDate) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {number, step, a.employeeId, a.name, userId, now}));
        }
    }
    numberOtherSteps(db, QStringLiteral("DG代管经费报销审批路径"), kFunds.numberColumn, number, written, step);
    tx.commit();
    return db::WriteResult::done();
}

}  // namespace funds::managed
