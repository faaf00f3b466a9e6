#include "contracts/ContractTypes.h"

#include "contracts/ContractActing.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
#include "platform/util/DoorChecks.h"

#include <QSqlRecord>
#include <variant>

namespace contracts::types {

namespace {

const QString kTypeTable = QStringLiteral("合同类型");
const QString kStepTable = QStringLiteral("合同类型流转路径设置");

// The edit as it is checked and stored: the subject's code without blanks
// around it, texts trimmed, 对应科目 the empty text (never NULL) when the
// type has none. The type's own code is checked by newCode.
TypeEdit stored(const TypeEdit &e) {
    const QString subject = door::code(e.subject);
    return {e.code.trimmed(), e.name.trimmed(), e.category.trimmed(), subject.isNull() ? QStringLiteral("") : subject,
            e.prefix.trimmed(), e.single};
}

// Why the edit cannot be stored, or nothing: what the window requires, a
// category of the two, a subject that exists, a code and a name no other
// type has.
std::optional<QString> editRefusal(const db::Db &db, const TypeEdit &e, qint64 exceptId) {
    if (e.code.isEmpty())
        return QStringLiteral("合同类型编号不能为空！");
    if (e.name.isEmpty())
        return QStringLiteral("合同类型不能为空！");
    if (e.category != kReceiptContract && e.category != kPaymentContract)
        return QStringLiteral("合同类别只能是“收款合同”或“付款合同”！");
    if (!e.subject.isEmpty() &&
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM 财务科目 WHERE 科目代号 = ?"), {e.subject}).toInt() == 0)
        return QStringLiteral("财务科目中没有科目代码“%1”！").arg(e.subject);
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT 合同类型编号 FROM 合同类型"
                                                      " WHERE (合同类型编号 = ? OR 合同类型 = ?) AND ID <> ?"),
                                       {e.code, e.name, exceptId}))
        return r.value(0).toString() == e.code ? kCodeTaken : kNameTaken;
    return std::nullopt;
}

// A new category must not hide plan rows: 收款合同 show their receipt plans
// (合同收款计划表, and the register's 收款计划表), 付款合同 their payment plans
// (合同付款计划表). The type's contracts are held meanwhile, so that no plan
// row of theirs is written between this check and the change.
std::optional<QString> categoryChangeRefusal(const db::Db &db, const QString &code, const QString &category) {
    db.rows(QStringLiteral("SELECT ID FROM 合同信息 WHERE 合同类型 = ? ORDER BY ID") + db::lockClause(db, db::Lock::Update),
            {code});
    const bool toReceipt = category == kReceiptContract;
    const QString hidden = toReceipt ? QStringLiteral("SELECT 合同编号 FROM 合同付款计划表")
                                     : QStringLiteral("SELECT 合同编号 FROM 合同收款计划表"
                                                      " UNION ALL SELECT 合同编号 FROM 收款计划表");
    const int contracts = db.scalar(QStringLiteral("SELECT COUNT(*) FROM 合同信息 c WHERE c.合同类型 = ?"
                                                   " AND c.合同编号 IN (") + hidden + QStringLiteral(")"),
                                    {code})
                              .toInt();
    if (contracts == 0)
        return std::nullopt;
    return QStringLiteral("此类型的 %1 份合同已有%2计划，不能改为%3！")
        .arg(contracts)
        .arg(toReceipt ? QStringLiteral("付款") : QStringLiteral("收款"), category);
}

// The user acting on the types, inside the write's transaction.
std::optional<db::WriteResult> refuseActing(const db::Db &db, const core::ActingUser &user) {
    return core::actAs(db, user, kTypesRight).refusal;
}

QString whichType(const db::Image<ContractTypeRecord> &type) {
    return QStringLiteral("合同类型“%1”").arg(type.value(QStringLiteral("合同类型编号")).toString());
}

// Holds the type as the window read it (exclusively: its path is part of
// it), the user acting on it, and the type's code.
std::variant<QString, db::WriteResult> holdType(const db::Db &db, const core::ActingUser &user,
                                                const db::Image<ContractTypeRecord> &asRead, QSqlRecord *stored = nullptr) {
    if (auto refusal = refuseActing(db, user))
        return *refusal;
    const db::HoldOutcome held = db::holdAsRead(db, asRead, db::Lock::Update, whichType(asRead));
    if (!held)
        return *held.refusal;
    if (stored)
        *stored = held.stored;
    return held.stored.value(QStringLiteral("合同类型编号")).toString();
}

// Holds the type and then the step as the window read them.
std::variant<QString, db::WriteResult> holdStep(const db::Db &db, const core::ActingUser &user,
                                                const db::Image<ContractTypeRecord> &typeAsRead,
                                                const db::Image<TypePathStep> &asRead) {
    auto type = holdType(db, user, typeAsRead);
    if (std::holds_alternative<db::WriteResult>(type))
        return type;
    if (const db::HoldOutcome h = db::holdUnder(db, typeAsRead, asRead, db::Lock::Update, QStringLiteral("会签环节")); !h)
        return *h.refusal;
    return type;
}

// A step names an existing department and one of its posts that somebody
// can answer: it is copied into every contract of the type. No post stands
// twice on a path (`exceptId`: the step being changed).
std::optional<db::WriteResult> stepRefusal(const db::Db &db, const QString &typeCode, const circulation::Step &step,
                                           qint64 exceptId) {
    if (const auto why = circulation::stepRefusal(db, step))
        return db::WriteResult::refused(*why);
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 合同类型流转路径设置 WHERE 合同类型编号 = ? AND 岗位编号 = ?"
                                 " AND ID <> ?"),
                  {typeCode, step.post, exceptId})
            .toInt() > 0)
        return db::WriteResult::refused(kPostInPath);
    return std::nullopt;
}

circulation::Step checked(const circulation::Step &s) { return {door::code(s.department), door::code(s.post), s.decisionRight}; }

}  // namespace

const db::RecordShape &ContractTypeRecord::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(kTypeTable, QStringLiteral("ID"));
    return shape;
}

const db::RecordShape &TypePathStep::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(kStepTable, QStringLiteral("ID"));
    return shape;
}

std::vector<TypeRow> listTypes(const db::Db &db) {
    std::vector<TypeRow> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT t.ID, t.合同类型编号, t.合同类型, t.合同类别, t.字, t.对应科目,"
                                                      " s.科目名称, t.单级流转, ") + ContractTypeRecord::shape().selectList(QStringLiteral("t")) + QStringLiteral(" FROM 合同类型 t"
                                                      " LEFT JOIN 财务科目 s ON s.科目代号 = t.对应科目 ORDER BY t.ID")))
        out.push_back({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                       r.value(4).toString(), r.value(5).toString(), r.value(6).toString(), r.value(7).toInt() != 0,
                       ContractTypeRecord::imageOf(r)});
    return out;
}

db::WriteResult insertType(const db::Db &db, const core::ActingUser &user, const TypeEdit &edit) {
    db::GuardedWrite guard;
    TypeEdit e = stored(edit);
    const door::Checked code = door::newCode(edit.code, QStringLiteral("合同类型编号"));
    if (!code)
        return db::WriteResult::refused(*code.refusal);
    e.code = code.value;
    db::Transaction tx(db);
    if (auto refusal = refuseActing(db, user))
        return *refusal;
    if (const auto why = editRefusal(db, e, -1))
        return db::WriteResult::refused(*why);
    const qint64 id = db.insertReturningId(
        QStringLiteral("INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别, 对应科目, 字, 单级流转) VALUES (?, ?, ?, ?, ?, ?)"),
        {e.code, e.name, e.category, e.subject, e.prefix, e.single ? 1 : 0});
    // Rows left by a deleted type of this code are not this type's path.
    db.execAffected(QStringLiteral("DELETE FROM 合同类型流转路径设置 WHERE 合同类型编号 = ?"), {e.code});
    tx.commit();
    return db::WriteResult::done(id);
}

db::WriteResult updateType(const db::Db &db, const core::ActingUser &user, const db::Image<ContractTypeRecord> &asRead,
                           const TypeEdit &edit) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    QSqlRecord storedRow;
    const auto held = holdType(db, user, asRead, &storedRow);
    if (const auto *refusal = std::get_if<db::WriteResult>(&held))
        return *refusal;
    const QString code = std::get<QString>(held);
    TypeEdit e = stored(edit);
    e.code = code;  // never changed
    if (const auto why = editRefusal(db, e, asRead.key().toLongLong()))
        return db::WriteResult::refused(*why);
    if (e.category != storedRow.value(QStringLiteral("合同类别")).toString())
        if (const auto why = categoryChangeRefusal(db, code, e.category))
            return db::WriteResult::refused(*why);
    db.execAffected(QStringLiteral("UPDATE 合同类型 SET 合同类型 = ?, 合同类别 = ?, 对应科目 = ?, 字 = ?, 单级流转 = ? WHERE ID = ?"),
                    {e.name, e.category, e.subject, e.prefix, e.single ? 1 : 0, asRead.key()});
    db.execAffected(QStringLiteral("UPDATE 合同类型流转路径设置 SET 单级流转 = ? WHERE 合同类型编号 = ?"),
                    {e.single ? 1 : 0, code});
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult deleteType(const db::Db &db, const core::ActingUser &user, const db::Image<ContractTypeRecord> &asRead) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    const auto held = holdType(db, user, asRead);
    if (const auto *refusal = std::get_if<db::WriteResult>(&held))
        return *refusal;
    const QString code = std::get<QString>(held);
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 合同信息 WHERE 合同类型 = ?"), {code}).toInt() > 0)
        return db::WriteResult::refused(kTypeInUse);
    db.execAffected(QStringLiteral("DELETE FROM 合同类型流转路径设置 WHERE 合同类型编号 = ?"), {code});
    db.execAffected(QStringLiteral("DELETE FROM 合同类型 WHERE ID = ?"), {asRead.key()});
    tx.commit();
    return db::WriteResult::done();
}

std::vector<TypeStep> typeSteps(const db::Db &db, const QString &typeCode) {
    std::vector<TypeStep> out;
    for (const QSqlRecord &r :
         db.rows(QStringLiteral("SELECT p.ID, p.环节序号, p.部门编号, d.职能部门名称, p.岗位编号, g.岗位名称, e.姓名, p.决策权,"
                                " p.合同类型编号, ") + TypePathStep::shape().selectList(QStringLiteral("p")) + QStringLiteral(" FROM 合同类型流转路径设置 p"
                                " JOIN 职能部门new d ON d.职能部门编号 = p.部门编号"
                                " JOIN 岗位信息new g ON g.岗位代号 = p.岗位编号"
                                " LEFT JOIN 员工档案 e ON e.工号 = g.工号"
                                " WHERE p.合同类型编号 = ? ORDER BY p.环节序号, p.ID"),
                 {typeCode}))
        out.push_back({r.value(0).toLongLong(), r.value(1).toInt(), r.value(2).toString() + QLatin1Char(' ') + r.value(3).toString(),
                       r.value(4).toString() + QLatin1Char(' ') + r.value(5).toString() + QStringLiteral(" [") + r.value(6).toString() +
                           QLatin1Char(']'),
                       r.value(7).toInt() != 0, TypePathStep::imageOf(r)});
    return out;
}

db::WriteResult addTypeStep(const db::Db &db, const core::ActingUser &user,
                            const db::Image<ContractTypeRecord> &typeAsRead, const circulation::Step &given) {
    db::GuardedWrite guard;
    const circulation::Step step = checked(given);
    db::Transaction tx(db);
    QSqlRecord storedType;
    const auto held = holdType(db, user, typeAsRead, &storedType);
    if (const auto *refusal = std::get_if<db::WriteResult>(&held))
        return *refusal;
    const QString typeCode = std::get<QString>(held);
    if (const auto refusal = stepRefusal(db, typeCode, step, -1))
        return *refusal;
    // Numbered after every stored step, listed or not, so no number repeats.
    const int order = db.scalar(QStringLiteral("SELECT COALESCE(MAX(环节序号), 0) + 1 FROM 合同类型流转路径设置"
                                               " WHERE 合同类型编号 = ?"),
                                {typeCode})
                          .toInt();
    const qint64 id = db.insertReturningId(
        QStringLiteral("INSERT INTO 合同类型流转路径设置 (合同类型编号, 部门编号, 岗位编号, 决策权, 环节序号, 单级流转)"
                       " VALUES (?, ?, ?, ?, ?, ?)"),
        {typeCode, step.department, step.post, step.decisionRight ? 1 : 0, order,
         storedType.value(QStringLiteral("单级流转")).toInt()});
    tx.commit();
    return db::WriteResult::done(id);
}

db::WriteResult updateTypeStep(const db::Db &db, const core::ActingUser &user,
                               const db::Image<ContractTypeRecord> &typeAsRead, const db::Image<TypePathStep> &asRead,
                               const circulation::Step &given) {
    db::GuardedWrite guard;
    const circulation::Step step = checked(given);
    db::Transaction tx(db);
    const auto held = holdStep(db, user, typeAsRead, asRead);
    if (const auto *refusal = std::get_if<db::WriteResult>(&held))
        return *refusal;
    const QString type = std::get<QString>(held);
    if (const auto refusal = stepRefusal(db, type, step, asRead.key().toLongLong()))
        return *refusal;
    db.execAffected(QStringLiteral("UPDATE 合同类型流转路径设置 SET 部门编号 = ?, 岗位编号 = ?, 决策权 = ? WHERE ID = ?"),
                    {step.department, step.post, step.decisionRight ? 1 : 0, asRead.key()});
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult deleteTypeStep(const db::Db &db, const core::ActingUser &user,
                               const db::Image<ContractTypeRecord> &typeAsRead, const db::Image<TypePathStep> &asRead) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    const auto held = holdStep(db, user, typeAsRead, asRead);
    if (const auto *refusal = std::get_if<db::WriteResult>(&held))
        return *refusal;
    const QString type = std::get<QString>(held);
    const int order = db.scalar(QStringLiteral("SELECT 环节序号 FROM 合同类型流转路径设置 WHERE ID = ?"), {asRead.key()}).toInt();
    db.execAffected(QStringLiteral("DELETE FROM 合同类型流转路径设置 WHERE ID = ?"), {asRead.key()});
    db.execAffected(QStringLiteral("UPDATE 合同类型流转路径设置 SET 环节序号 = 环节序号 - 1"
                                   " WHERE 合同类型编号 = ? AND 环节序号 > ?"),
                    {type, order});
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult moveTypeStep(const db::Db &db, const core::ActingUser &user,
                             const db::Image<ContractTypeRecord> &typeAsRead, const db::Image<TypePathStep> &asRead,
                             int direction) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    const auto held = holdStep(db, user, typeAsRead, asRead);
    if (const auto *refusal = std::get_if<db::WriteResult>(&held))
        return *refusal;
    const QString type = std::get<QString>(held);
    const auto rows = db.rows(QStringLiteral("SELECT ID, 环节序号 FROM 合同类型流转路径设置 WHERE 合同类型编号 = ?"
                                             " ORDER BY 环节序号, ID"),
                              {type});
    const qint64 id = asRead.key().toLongLong();
    int at = -1;
    for (int i = 0; i < int(rows.size()); ++i)
        if (rows[size_t(i)].value(0).toLongLong() == id)
            at = i;
    const int other = at + direction;
    if (at < 0 || other < 0 || other >= int(rows.size()))
        return db::WriteResult::done(false);
    const int mine = rows[size_t(at)].value(1).toInt(), theirs = rows[size_t(other)].value(1).toInt();
    // Two steps of one number would keep their order: they get neighbours.
    const int a = mine == theirs ? (direction < 0 ? mine - 1 : mine + 1) : theirs;
    const QString set = QStringLiteral("UPDATE 合同类型流转路径设置 SET 环节序号 = ? WHERE ID = ?");
    db.execAffected(set, {a, id});
    db.execAffected(set, {mine, rows[size_t(other)].value(0)});
    tx.commit();
    return db::WriteResult::done(true);
}

}  // namespace contracts::types
