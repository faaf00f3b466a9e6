#include "contracts/ContractTypes.h"

#include "platform/db/RowLock.h"

#include <QSqlRecord>

namespace contracts::types {

namespace {

// Another type with this code or name: the refusal that says so, or empty.
QString takenBy(const db::Db &db, const TypeEdit &e, qint64 exceptId) {
    const auto rows = db.rows(QStringLiteral("SELECT 合同类型编号, 合同类型 FROM 合同类型"
                                             " WHERE (合同类型编号 = ? OR 合同类型 = ?) AND ID <> ?"),
                              {e.code.trimmed(), e.name.trimmed(), exceptId});
    for (const QSqlRecord &r : rows)
        return r.value(0).toString() == e.code.trimmed() ? kCodeTaken : kNameTaken;
    return {};
}

// 对应科目 is the empty text, never NULL, when the type has no subject.
QString subjectOf(const TypeEdit &e) { return e.subject.isEmpty() ? QStringLiteral("") : e.subject; }

QString typeOfStep(const db::Db &db, qint64 stepId) {
    return db.scalar(QStringLiteral("SELECT 合同类型编号 FROM 合同类型流转路径设置 WHERE ID = ?"), {stepId}).toString();
}

// A step of a type's path names an existing department and one of its
// posts: a step no one can answer would be copied into every contract of the
// type. A new step's post must not be on the path yet.
std::optional<db::WriteResult> stepRefusal(const db::Db &db, const QString &typeCode, const circulation::Step &step,
                                           bool newStep) {
    if (const auto why = circulation::stepRefusal(db, step))
        return db::WriteResult::refused(*why);
    if (newStep &&
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM 合同类型流转路径设置 WHERE 合同类型编号 = ? AND 岗位编号 = ?"),
                  {typeCode, step.post})
                .toInt() > 0)
        return db::WriteResult::refused(kPostInPath);
    return std::nullopt;
}

}  // namespace

std::vector<TypeRow> listTypes(const db::Db &db) {
    std::vector<TypeRow> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT t.ID, t.合同类型编号, t.合同类型, t.合同类别, t.字, t.对应科目,"
                                                      " s.科目名称, t.单级流转 FROM 合同类型 t"
                                                      " LEFT JOIN 财务科目 s ON s.科目代号 = t.对应科目 ORDER BY t.ID")))
        out.push_back({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(), r.value(4).toString(), r.value(5).toString(), r.value(6).toString(),
                       r.value(7).toInt() != 0});
    return out;
}

db::WriteResult insertType(const db::Db &db, const TypeEdit &e) {
    db::Transaction tx(db);
    if (const QString taken = takenBy(db, e, -1); !taken.isEmpty())
        return db::WriteResult::refused(taken);
    const qint64 id = db.insertReturningId(
        QStringLiteral("INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别, 对应科目, 字, 单级流转) VALUES (?, ?, ?, ?, ?, ?)"),
        {e.code.trimmed(), e.name.trimmed(), e.category.trimmed(), subjectOf(e), e.prefix.trimmed(), e.single ? 1 : 0});
    // Rows left by a deleted type of this code are not this type's path.
    db.execAffected(QStringLiteral("DELETE FROM 合同类型流转路径设置 WHERE 合同类型编号 = ?"), {e.code.trimmed()});
    tx.commit();
    return db::WriteResult::done(id);
}

db::WriteResult updateType(const db::Db &db, qint64 id, const TypeEdit &e) {
    db::Transaction tx(db);
    if (!db::lockRow(db, QStringLiteral("合同类型"), QStringLiteral("ID"), id, db::Lock::Update))
        return db::WriteResult::gone();
    if (const QString taken = takenBy(db, e, id); !taken.isEmpty())
        return db::WriteResult::refused(taken);
    db.execAffected(QStringLiteral("UPDATE 合同类型 SET 合同类型 = ?, 合同类别 = ?, 对应科目 = ?, 字 = ?, 单级流转 = ? WHERE ID = ?"),
                    {e.name.trimmed(), e.category.trimmed(), subjectOf(e), e.prefix.trimmed(), e.single ? 1 : 0, id});
    db.execAffected(QStringLiteral("UPDATE 合同类型流转路径设置 SET 单级流转 = ?"
                                   " WHERE 合同类型编号 = (SELECT 合同类型编号 FROM 合同类型 WHERE ID = ?)"),
                    {e.single ? 1 : 0, id});
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult deleteType(const db::Db &db, qint64 id) {
    db::Transaction tx(db);
    if (!db::lockRow(db, QStringLiteral("合同类型"), QStringLiteral("ID"), id, db::Lock::Update))
        return db::WriteResult::gone();
    const QString code = db.scalar(QStringLiteral("SELECT 合同类型编号 FROM 合同类型 WHERE ID = ?"), {id}).toString();
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 合同信息 WHERE 合同类型 = ?"), {code}).toInt() > 0)
        return db::WriteResult::refused(kTypeInUse);
    db.execAffected(QStringLiteral("DELETE FROM 合同类型流转路径设置 WHERE 合同类型编号 = ?"), {code});
    db.execAffected(QStringLiteral("DELETE FROM 合同类型 WHERE ID = ?"), {id});
    tx.commit();
    return db::WriteResult::done();
}

std::vector<TypeStep> typeSteps(const db::Db &db, const QString &typeCode) {
    std::vector<TypeStep> out;
    for (const QSqlRecord &r :
         db.rows(QStringLiteral("SELECT p.ID, p.环节序号, p.部门编号, d.职能部门名称, p.岗位编号, g.岗位名称, e.姓名, p.决策权"
                                " FROM 合同类型流转路径设置 p"
                                " JOIN 职能部门new d ON d.职能部门编号 = p.部门编号"
                                " JOIN 岗位信息new g ON g.岗位代号 = p.岗位编号"
                                " LEFT JOIN 员工档案 e ON e.工号 = g.工号"
                                " WHERE p.合同类型编号 = ? ORDER BY p.环节序号, p.ID"),
                 {typeCode}))
        out.push_back({r.value(0).toLongLong(), r.value(1).toInt(), r.value(2).toString() + QLatin1Char(' ') + r.value(3).toString(),
                       r.value(4).toString() + QLatin1Char(' ') + r.value(5).toString() + QStringLiteral(" [") + r.value(6).toString() +
                           QLatin1Char(']'),
                       r.value(7).toInt() != 0});
    return out;
}

db::WriteResult addTypeStep(const db::Db &db, const QString &typeCode, const circulation::Step &step) {
    db::Transaction tx(db);
    if (!db::lockRow(db, QStringLiteral("合同类型"), QStringLiteral("合同类型编号"), typeCode, db::Lock::Update))
        return db::WriteResult::gone();
    if (const auto refusal = stepRefusal(db, typeCode, step, true))
        return *refusal;
    // Numbered after every stored step, listed or not, so no number repeats.
    const int order = db.scalar(QStringLiteral("SELECT COALESCE(MAX(环节序号), 0) + 1 FROM 合同类型流转路径设置"
                                               " WHERE 合同类型编号 = ?"),
                                {typeCode})
                          .toInt();
    const qint64 id = db.insertReturningId(
        QStringLiteral("INSERT INTO 合同类型流转路径设置 (合同类型编号, 部门编号, 岗位编号, 决策权, 环节序号, 单级流转)"
                       " SELECT ?, ?, ?, ?, ?, 单级流转 FROM 合同类型 WHERE 合同类型编号 = ?"),
        {typeCode, step.department, step.post, step.decisionRight ? 1 : 0, order, typeCode});
    tx.commit();
    return db::WriteResult::done(id);
}

db::WriteResult updateTypeStep(const db::Db &db, qint64 id, const circulation::Step &step) {
    db::Transaction tx(db);
    const QString type = typeOfStep(db, id);
    if (type.isEmpty() ||
        !db::lockRow(db, QStringLiteral("合同类型"), QStringLiteral("合同类型编号"), type, db::Lock::Update))
        return db::WriteResult::gone();
    if (const auto refusal = stepRefusal(db, type, step, false))
        return *refusal;
    const db::WriteResult r = db::oneRowChanged(db.execAffected(
        QStringLiteral("UPDATE 合同类型流转路径设置 SET 部门编号 = ?, 岗位编号 = ?, 决策权 = ? WHERE ID = ?"),
        {step.department, step.post, step.decisionRight ? 1 : 0, id}));
    if (r.isDone())
        tx.commit();
    return r;
}

db::WriteResult deleteTypeStep(const db::Db &db, qint64 id) {
    db::Transaction tx(db);
    const QString type = typeOfStep(db, id);
    if (type.isEmpty() ||
        !db::lockRow(db, QStringLiteral("合同类型"), QStringLiteral("合同类型编号"), type, db::Lock::Update))
        return db::WriteResult::gone();
    const int order = db.scalar(QStringLiteral("SELECT 环节序号 FROM 合同类型流转路径设置 WHERE ID = ?"), {id}).toInt();
    db.execAffected(QStringLiteral("DELETE FROM 合同类型流转路径设置 WHERE ID = ?"), {id});
    db.execAffected(QStringLiteral("UPDATE 合同类型流转路径设置 SET 环节序号 = 环节序号 - 1"
                                   " WHERE 合同类型编号 = ? AND 环节序号 > ?"),
                    {type, order});
    tx.commit();
    return db::WriteResult::done();
}

db::WriteResult moveTypeStep(const db::Db &db, qint64 id, int direction) {
    db::Transaction tx(db);
    const QString type = typeOfStep(db, id);
    if (type.isEmpty() ||
        !db::lockRow(db, QStringLiteral("合同类型"), QStringLiteral("合同类型编号"), type, db::Lock::Update))
        return db::WriteResult::gone();
    const auto rows = db.rows(QStringLiteral("SELECT ID, 环节序号 FROM 合同类型流转路径设置 WHERE 合同类型编号 = ?"
                                             " ORDER BY 环节序号, ID"),
                              {type});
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
