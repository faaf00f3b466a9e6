#include "contracts/ContractTypes.h"

#include "contracts/ContractActing.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
#include "platform/util/DoorChecks.h"

#include <QSqlRecord>
#include <algorithm>
#include <utility>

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
// `keptPrefix`: the 字 the type already holds, kept even where another type
// shares it.
std::optional<QString> editRefusal(const db::Db &db, const TypeEdit &e, qint64 exceptId,
                                   const QString &keptPrefix = {}) {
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
    // Automatic contract numbers begin with the type's 字: two types of one
    // 字 would number their contracts alike.
    if (!e.prefix.isEmpty() && e.prefix != keptPrefix)
        for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT 合同类型编号 FROM 合同类型 WHERE 字 = ? AND ID <> ?"),
                                           {e.prefix, exceptId}))
            return prefixTakenMessage(e.prefix, r.value(0).toString());
    return std::nullopt;
}

// The type of that ID as listTypes reads it, read inside the write that
// saved it: what the window shows and holds after its own save.
void readSaved(const db::Db &db, qint64 id, TypeRow *saved) {
    if (!saved)
        return;
    for (TypeRow &t : listTypes(db))
        if (t.id == id)
            *saved = std::move(t);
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
// it) and the user acting on it; the stored row names the type's code.
db::HoldOutcome holdType(const db::Db &db, const core::ActingUser &user, const db::Image<ContractTypeRecord> &asRead) {
    if (auto refusal = refuseActing(db, user))
        return {*refusal, {}};
    return db::holdAsRead(db, asRead, db::Lock::Update, whichType(asRead));
}

QString codeOf(const db::HoldOutcome &type) { return type.stored.value(QStringLiteral("合同类型编号")).toString(); }

const QString kWhichStep = QStringLiteral("会签环节");

// Holds the type and then the step as the window read them.
db::HoldOutcome holdStep(const db::Db &db, const core::ActingUser &user, const db::Image<ContractTypeRecord> &typeAsRead,
                         const db::Image<TypePathStep> &asRead) {
    if (const db::HoldOutcome type = holdType(db, user, typeAsRead); !type)
        return type;
    return db::holdUnder(db, typeAsRead, asRead, db::Lock::Update, kWhichStep);
}

// The steps of the path as read, in path order (place, then key).
std::vector<const db::Image<TypePathStep> *> inPathOrder(const db::ListImage<TypePathStep> &path) {
    std::vector<const db::Image<TypePathStep> *> out;
    for (const db::Image<TypePathStep> &s : path.rows())
        out.push_back(&s);
    const auto place = [](const db::Image<TypePathStep> *s) {
        return std::pair(s->value(QStringLiteral("环节序号")).toInt(), s->key().toLongLong());
    };
    std::sort(out.begin(), out.end(), [&](auto *a, auto *b) { return place(a) < place(b); });
    return out;
}

// Holds the type and the step picked, then every step of its path as the
// window read them (a write that renumbers or swaps steps changes rows
// beside the one picked). Done with the step's place in path order.
db::WriteResult holdStepInPath(const db::Db &db, const core::ActingUser &user,
                               const db::Image<ContractTypeRecord> &typeAsRead,
                               const db::ListImage<TypePathStep> &pathAsRead, const db::Image<TypePathStep> &asRead) {
    if (const db::HoldOutcome step = holdStep(db, user, typeAsRead, asRead); !step)
        return *step.refusal;
    if (const db::ListHoldOutcome path = db::holdList(db, typeAsRead, pathAsRead, db::Lock::Update, kWhichStep); !path)
        return *path.refusal;
    const auto steps = inPathOrder(pathAsRead);
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i]->sameAs(asRead))
            return db::WriteResult::done(qint64(i));
    // A step the path as read does not hold so: not the one the window showed there.
    return db::WriteResult::changedMeanwhile(kWhichStep);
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

db::WriteResult insertType(const db::Db &db, const core::ActingUser &user, const TypeEdit &edit, TypeRow *saved) {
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
    // Rows left by a deleted type of this code are not this type's path; no
    // window shows them, since no type of the code stood until now.
    db::lockRow(db, kStepTable, QStringLiteral("合同类型编号"), e.code, db::Lock::Update);
    db.execAffected(QStringLiteral("DELETE FROM 合同类型流转路径设置 WHERE 合同类型编号 = ?"), {e.code});
    readSaved(db, id, saved);
    tx.commit();
    return db::WriteResult::done(id);
}

db::WriteResult updateType(const db::Db &db, const core::ActingUser &user, const db::Image<ContractTypeRecord> &asRead,
                           const TypeEdit &edit, TypeRow *saved) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    const db::HoldOutcome held = holdType(db, user, asRead);
    if (!held)
        return *held.refusal;
    const QSqlRecord &storedRow = held.stored;
    const QString code = codeOf(held);
    TypeEdit e = stored(edit);
    e.code = code;  // never changed
    if (const auto why = editRefusal(db, e, asRead.key().toLongLong(), storedRow.value(QStringLiteral("字")).toString()))
        return db::WriteResult::refused(*why);
    if (e.category != storedRow.value(QStringLiteral("合同类别")).toString())
        if (const auto why = categoryChangeRefusal(db, code, e.category))
            return db::WriteResult::refused(*why);
    db.execAffected(QStringLiteral("UPDATE 合同类型 SET 合同类型 = ?, 合同类别 = ?, 对应科目 = ?, 字 = ?, 单级流转 = ? WHERE ID = ?"),
                    {e.name, e.category, e.subject, e.prefix, e.single ? 1 : 0, asRead.key()});
    // Each step carries its type's flag, which the window shows on the type
    // alone: the steps are the type's to rewrite, held with it.
    db::lockRow(db, kStepTable, QStringLiteral("合同类型编号"), code, db::Lock::Update);
    db.execAffected(QStringLiteral("UPDATE 合同类型流转路径设置 SET 单级流转 = ? WHERE 合同类型编号 = ?"),
                    {e.single ? 1 : 0, code});
    readSaved(db, asRead.key().toLongLong(), saved);
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult deleteType(const db::Db &db, const core::ActingUser &user, const db::Image<ContractTypeRecord> &asRead) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    const db::HoldOutcome held = holdType(db, user, asRead);
    if (!held)
        return *held.refusal;
    const QString code = codeOf(held);
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 合同信息 WHERE 合同类型 = ?"), {code}).toInt() > 0)
        return db::WriteResult::refused(kTypeInUse);
    ContractTypeRecord::holdRowsGoingWith(db, *held.held);
    db.execAffected(QStringLiteral("DELETE FROM 合同类型流转路径设置 WHERE 合同类型编号 = ?"), {code});
    db.execAffected(QStringLiteral("DELETE FROM 合同类型 WHERE ID = ?"), {asRead.key()});
    tx.commit();
    return db::WriteResult::done();
}

TypePath typePath(const db::Db &db, const QString &typeCode) {
    TypePath out;
    std::vector<db::Image<TypePathStep>> read;
    // Every step row of the type is read for the path's image; those whose
    // department or post is gone are not listed.
    for (const QSqlRecord &r :
         db.rows(QStringLiteral("SELECT p.ID, p.环节序号, p.部门编号, d.职能部门名称, p.岗位编号, g.岗位名称, e.姓名, p.决策权,"
                                " d.职能部门编号 IS NOT NULL AND g.岗位代号 IS NOT NULL AS 列出, ") +
                     TypePathStep::shape().selectList(QStringLiteral("p")) +
                     QStringLiteral(" FROM 合同类型流转路径设置 p"
                                    " LEFT JOIN 职能部门new d ON d.职能部门编号 = p.部门编号"
                                    " LEFT JOIN 岗位信息new g ON g.岗位代号 = p.岗位编号"
                                    " LEFT JOIN 员工档案 e ON e.工号 = g.工号"
                                    " WHERE p.合同类型编号 = ? ORDER BY p.环节序号, p.ID"),
                 {typeCode})) {
        read.push_back(TypePathStep::imageOf(r));
        if (!r.value(8).toBool())
            continue;
        out.steps.push_back({r.value(0).toLongLong(), r.value(1).toInt(),
                             r.value(2).toString() + QLatin1Char(' ') + r.value(3).toString(),
                             r.value(4).toString() + QLatin1Char(' ') + r.value(5).toString() + QStringLiteral(" [") +
                                 r.value(6).toString() + QLatin1Char(']'),
                             r.value(7).toInt() != 0, read.back()});
    }
    out.image = TypePathStep::listImageOf(typeCode, std::move(read));
    return out;
}

namespace {
// The path as the step write under way left it, read before it commits: the
// window's list and image after its own write.
void keepPath(const db::Db &db, const QString &typeCode, TypePath *saved) {
    if (saved)
        *saved = typePath(db, typeCode);
}
}  // namespace

db::WriteResult addTypeStep(const db::Db &db, const core::ActingUser &user,
                            const db::Image<ContractTypeRecord> &typeAsRead, const circulation::Step &given,
                            TypePath *saved) {
    db::GuardedWrite guard;
    const circulation::Step step = checked(given);
    db::Transaction tx(db);
    const db::HoldOutcome held = holdType(db, user, typeAsRead);
    if (!held)
        return *held.refusal;
    const QString typeCode = codeOf(held);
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
         held.stored.value(QStringLiteral("单级流转")).toInt()});
    keepPath(db, typeCode, saved);
    tx.commit();
    return db::WriteResult::done(id);
}

db::WriteResult updateTypeStep(const db::Db &db, const core::ActingUser &user,
                               const db::Image<ContractTypeRecord> &typeAsRead, const db::Image<TypePathStep> &asRead,
                               const circulation::Step &given, TypePath *saved) {
    db::GuardedWrite guard;
    const circulation::Step step = checked(given);
    db::Transaction tx(db);
    const db::HoldOutcome held = holdStep(db, user, typeAsRead, asRead);
    if (!held)
        return *held.refusal;
    if (const auto refusal = stepRefusal(db, codeOf(held), step, asRead.key().toLongLong()))
        return *refusal;
    db.execAffected(QStringLiteral("UPDATE 合同类型流转路径设置 SET 部门编号 = ?, 岗位编号 = ?, 决策权 = ? WHERE ID = ?"),
                    {step.department, step.post, step.decisionRight ? 1 : 0, asRead.key()});
    keepPath(db, codeOf(held), saved);
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult deleteTypeStep(const db::Db &db, const core::ActingUser &user,
                               const db::Image<ContractTypeRecord> &typeAsRead,
                               const db::ListImage<TypePathStep> &pathAsRead, const db::Image<TypePathStep> &asRead,
                               TypePath *saved) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    if (const db::WriteResult held = holdStepInPath(db, user, typeAsRead, pathAsRead, asRead); !held)
        return held;
    const int order = asRead.value(QStringLiteral("环节序号")).toInt();
    db.execAffected(QStringLiteral("DELETE FROM 合同类型流转路径设置 WHERE ID = ?"), {asRead.key()});
    db.execAffected(QStringLiteral("UPDATE 合同类型流转路径设置 SET 环节序号 = 环节序号 - 1"
                                   " WHERE 合同类型编号 = ? AND 环节序号 > ?"),
                    {pathAsRead.parentValue(), order});
    keepPath(db, pathAsRead.parentValue().toString(), saved);
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult moveTypeStep(const db::Db &db, const core::ActingUser &user,
                             const db::Image<ContractTypeRecord> &typeAsRead,
                             const db::ListImage<TypePathStep> &pathAsRead, const db::Image<TypePathStep> &asRead,
                             int direction, TypePath *saved) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    const db::WriteResult held = holdStepInPath(db, user, typeAsRead, pathAsRead, asRead);
    if (!held)
        return held;
    // The path stands as the window read it: its order is the window's.
    const auto steps = inPathOrder(pathAsRead);
    const int at = int(held.value.toLongLong()), other = at + direction;
    if (other < 0 || other >= int(steps.size()))
        return db::WriteResult::done(false);
    const int mine = steps[size_t(at)]->value(QStringLiteral("环节序号")).toInt();
    const int theirs = steps[size_t(other)]->value(QStringLiteral("环节序号")).toInt();
    // Two steps of one number would keep their order: they get neighbours.
    const int a = mine == theirs ? (direction < 0 ? mine - 1 : mine + 1) : theirs;
    const QString set = QStringLiteral("UPDATE 合同类型流转路径设置 SET 环节序号 = ? WHERE ID = ?");
    db.execAffected(set, {a, asRead.key()});
    db.execAffected(set, {mine, steps[size_t(other)]->key()});
    keepPath(db, pathAsRead.parentValue().toString(), saved);
    tx.commit();
    return db::WriteResult::done(true);
}

}  // namespace contracts::types
