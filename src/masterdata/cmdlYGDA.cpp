#include "masterdata/cmdlYGDA.h"

#include "platform/util/DoorChecks.h"

namespace {

// A database refusal, as the caller shows it: the database's description.
db::WriteResult refusedBy(const db::DbError &e) { return db::WriteResult::refused(e.description()); }

db::WriteResult noEmployee() { return db::WriteResult::refused(QStringLiteral("没有指定员工工号。")); }

// The employee a write names, as it is checked and stored: the number
// without the blanks around it, of an employee of 员工档案. The refusal when
// there is none such.
std::optional<db::WriteResult> employeeRefusal(const db::Db &db, const QString &employeeId) {
    if (employeeId.isEmpty())
        return noEmployee();
    if (!db.scalar(QStringLiteral("SELECT 1 FROM 员工档案 WHERE 工号 = ?"), {employeeId}).isValid())
        return db::WriteResult::refused(QStringLiteral("员工“%1”不存在。").arg(employeeId));
    return std::nullopt;
}

db::WriteResult doneIfOne(int affected) { return affected > 0 ? db::WriteResult::done() : db::WriteResult::gone(); }

}  // namespace

// `table` and `columns` are fixed texts of this class, never a caller's.
db::WriteResult cmdlYGDA::insertEntry(const QString &table, const QStringList &columns, const QVariantList &values) {
    const QString employee = door::code(ArchiveEmployeeId);
    const QString placeholders = QStringLiteral(", ?").repeated(columns.size());
    const QString sql = QStringLiteral("INSERT INTO %1 (工号, %2, updatedate) VALUES (?%3, %4)")
                            .arg(table, columns.join(QStringLiteral(", ")), placeholders, db_.dialect().now());
    try {
        if (const auto refusal = employeeRefusal(db_, employee))
            return *refusal;
        return db::WriteResult::done(db_.insertReturningId(sql, QVariantList{employee} + values));
    } catch (const db::DbError &e) {
        return refusedBy(e);
    }
}

db::WriteResult cmdlYGDA::deleteEntry(const QString &table, qint64 id) {
    const QString employee = door::code(ArchiveEmployeeId);
    try {
        if (const auto refusal = employeeRefusal(db_, employee))
            return *refusal;
        return doneIfOne(db_.execAffected(QStringLiteral("DELETE FROM %1 WHERE ID = ? AND 工号 = ?").arg(table),
                                          {id, employee}));
    } catch (const db::DbError &e) {
        return refusedBy(e);
    }
}

db::WriteResult cmdlYGDA::InsertGZJL(const QString &strTime, const QString &strName, const QString &strGZW,
                                     const QString &strGLZ, const QString &strZMR) {
    return insertEntry(QStringLiteral("工作经历new"), {QStringLiteral("工作时间"), QStringLiteral("职位描述"),
                                                       QStringLiteral("公司名称"), QStringLiteral("离职原因"),
                                                       QStringLiteral("证明人")},
                       {strTime, strGZW, strName, strGLZ, strZMR});
}

db::WriteResult cmdlYGDA::DeleteGZJL(qint64 id) { return deleteEntry(QStringLiteral("工作经历new"), id); }

db::WriteResult cmdlYGDA::InsertJYJL(const QString &strTime, const QString &strShoocl, const QString &strYZY,
                                     const QString &strYXL) {
    return insertEntry(QStringLiteral("教育经历new"), {QStringLiteral("学习时间"), QStringLiteral("毕业学校"),
                                                       QStringLiteral("专业"), QStringLiteral("学历")},
                       {strTime, strShoocl, strYZY, strYXL});
}

db::WriteResult cmdlYGDA::DeleteJYJL(qint64 id) { return deleteEntry(QStringLiteral("教育经历new"), id); }

db::WriteResult cmdlYGDA::InsertSHGX(const QString &strName, const QString &strGX, const QString &strZY,
                                     const QString &strPhone, const QString &strWork, const QString &strAddress) {
    return insertEntry(QStringLiteral("社会关系new"),
                       {QStringLiteral("姓名"), QStringLiteral("关系"), QStringLiteral("职业"),
                        QStringLiteral("工作单位"), QStringLiteral("家庭地址"), QStringLiteral("联系电话")},
                       {strName, strGX, strZY, strWork, strAddress, strPhone});
}

db::WriteResult cmdlYGDA::DeleteSHGX(qint64 id) { return deleteEntry(QStringLiteral("社会关系new"), id); }

db::WriteResult cmdlYGDA::InsertBJLBXX(const QString &strText, const QString &strIndexText) {
    try {
        return db::WriteResult::done(db_.insertReturningId(
            QStringLiteral("INSERT INTO 编辑列表信息 (NewAdd_Text, Index_Text) VALUES (?, ?)"), {strText, strIndexText}));
    } catch (const db::DbError &e) {
        return refusedBy(e);
    }
}

db::WriteResult cmdlYGDA::UpdateBJLBXX(qint64 intID, const QString &strText, const QString &strIndexText) {
    try {
        return doneIfOne(db_.execAffected(
            QStringLiteral("UPDATE 编辑列表信息 SET NewAdd_Text = ?, Index_Text = ? WHERE ID = ?"),
            {strText, strIndexText, intID}));
    } catch (const db::DbError &e) {
        return refusedBy(e);
    }
}

db::WriteResult cmdlYGDA::DeleteBJLBXX(qint64 intID) {
    try {
        return doneIfOne(db_.execAffected(QStringLiteral("DELETE FROM 编辑列表信息 WHERE ID = ?"), {intID}));
    } catch (const db::DbError &e) {
        return refusedBy(e);
    }
}

std::optional<cmdlYGDA::Rows> cmdlYGDA::GetGYDAInfo(qint64 intID) {
    const QString columns = QStringLiteral("SELECT ID, 工号, 姓名, 离职日期 FROM 员工档案");
    const QString order = QStringLiteral(" ORDER BY length(工号), 工号");
    try {
        if (intID <= 0)
            return db_.rows(columns + order);
        return db_.rows(columns + QStringLiteral(" WHERE ID = ?") + order, {intID});
    } catch (const db::DbError &) {
        return std::nullopt;
    }
}

db::WriteResult cmdlYGDA::InsertYGZP(const QString &strGH, const QByteArray &rm) {
    const QString employee = door::code(strGH);
    try {
        if (const auto refusal = employeeRefusal(db_, employee))
            return *refusal;
        db::Transaction tx(db_);
        db_.exec(QStringLiteral("DELETE FROM 员工照片 WHERE 工号 = ?"), {employee});
        db_.exec(QStringLiteral("INSERT INTO 员工照片 (工号, 照片) VALUES (?, ?)"), {employee, rm});
        tx.commit();
        return db::WriteResult::done();
    } catch (const db::DbError &e) {
        return refusedBy(e);
    }
}

db::WriteResult cmdlYGDA::DeleteYGZP(const QString &strGH) {
    const QString employee = door::code(strGH);
    try {
        if (const auto refusal = employeeRefusal(db_, employee))
            return *refusal;
        return doneIfOne(db_.execAffected(QStringLiteral("DELETE FROM 员工照片 WHERE 工号 = ?"), {employee}));
    } catch (const db::DbError &e) {
        return refusedBy(e);
    }
}

std::optional<cmdlYGDA::Rows> cmdlYGDA::GetGYZPInfo(const QString &strGH) {
    const QString select = QStringLiteral("SELECT ID, 工号, 照片 FROM 员工照片");
    try {
        if (strGH.isEmpty())
            return db_.rows(select + QStringLiteral(" ORDER BY 工号"));
        return db_.rows(select + QStringLiteral(" WHERE 工号 = ?"), {strGH});
    } catch (const db::DbError &) {
        return std::nullopt;
    }
}
