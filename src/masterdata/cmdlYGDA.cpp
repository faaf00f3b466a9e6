#include "masterdata/cmdlYGDA.h"

#include "platform/db/Db.h"
#include "platform/ui/dialogs/Dialogs.h"

namespace {

void showError(const db::DbError &e) { dlg::MsgBox(e.description(), dlg::vbInformation); }

db::Db shared() { return db::Db::shared(); }

}  // namespace

// `table` and `columns` are fixed texts of this class, never a caller's.
std::optional<qint64> cmdlYGDA::insertEntry(const QString &table, const QStringList &columns,
                                            const QVariantList &values) {
    if (ArchiveEmployeeId.trimmed().isEmpty())
        return std::nullopt;
    const QString placeholders = QStringLiteral(", ?").repeated(columns.size());
    const QString sql = QStringLiteral("INSERT INTO %1 (工号, %2, updatedate) VALUES (?%3, %4)")
                            .arg(table, columns.join(QStringLiteral(", ")), placeholders, shared().dialect().now());
    try {
        return shared().insertReturningId(sql, QVariantList{ArchiveEmployeeId} + values);
    } catch (const db::DbError &e) {
        showError(e);
        return std::nullopt;
    }
}

bool cmdlYGDA::deleteEntry(const QString &table, qint64 id) {
    if (ArchiveEmployeeId.trimmed().isEmpty())
        return false;
    try {
        return shared().execAffected(QStringLiteral("DELETE FROM %1 WHERE ID = ? AND 工号 = ?").arg(table),
                                     {id, ArchiveEmployeeId}) > 0;
    } catch (const db::DbError &e) {
        showError(e);
        return false;
    }
}

std::optional<qint64> cmdlYGDA::InsertGZJL(const QString &strTime, const QString &strName, const QString &strGZW,
                                           const QString &strGLZ, const QString &strZMR) {
    return insertEntry(QStringLiteral("工作经历new"), {QStringLiteral("工作时间"), QStringLiteral("职位描述"),
                                                       QStringLiteral("公司名称"), QStringLiteral("离职原因"),
                                                       QStringLiteral("证明人")},
                       {strTime, strGZW, strName, strGLZ, strZMR});
}

bool cmdlYGDA::DeleteGZJL(qint64 id) { return deleteEntry(QStringLiteral("工作经历new"), id); }

std::optional<qint64> cmdlYGDA::InsertJYJL(const QString &strTime, const QString &strShoocl, const QString &strYZY,
                                           const QString &strYXL) {
    return insertEntry(QStringLiteral("教育经历new"), {QStringLiteral("学习时间"), QStringLiteral("毕业学校"),
                                                       QStringLiteral("专业"), QStringLiteral("学历")},
                       {strTime, strShoocl, strYZY, strYXL});
}

bool cmdlYGDA::DeleteJYJL(qint64 id) { return deleteEntry(QStringLiteral("教育经历new"), id); }

std::optional<qint64> cmdlYGDA::InsertSHGX(const QString &strName, const QString &strGX, const QString &strZY,
                                           const QString &strPhone, const QString &strWork,
                                           const QString &strAddress) {
    return insertEntry(QStringLiteral("社会关系new"),
                       {QStringLiteral("姓名"), QStringLiteral("关系"), QStringLiteral("职业"),
                        QStringLiteral("工作单位"), QStringLiteral("家庭地址"), QStringLiteral("联系电话")},
                       {strName, strGX, strZY, strWork, strAddress, strPhone});
}

bool cmdlYGDA::DeleteSHGX(qint64 id) { return deleteEntry(QStringLiteral("社会关系new"), id); }

std::optional<qint64> cmdlYGDA::InsertBJLBXX(const QString &strText, const QString &strIndexText) {
    try {
        return shared().insertReturningId(
            QStringLiteral("INSERT INTO 编辑列表信息 (NewAdd_Text, Index_Text) VALUES (?, ?)"), {strText, strIndexText});
    } catch (const db::DbError &) {
        return std::nullopt;
    }
}

bool cmdlYGDA::UpdateBJLBXX(qint64 intID, const QString &strText, const QString &strIndexText) {
    try {
        return shared().execAffected(
                   QStringLiteral("UPDATE 编辑列表信息 SET NewAdd_Text = ?, Index_Text = ? WHERE ID = ?"),
                   {strText, strIndexText, intID}) > 0;
    } catch (const db::DbError &e) {
        showError(e);
        return false;
    }
}

bool cmdlYGDA::DeleteBJLBXX(qint64 intID) {
    try {
        return shared().execAffected(QStringLiteral("DELETE FROM 编辑列表信息 WHERE ID = ?"), {intID}) > 0;
    } catch (const db::DbError &) {
        return false;
    }
}

std::optional<cmdlYGDA::Rows> cmdlYGDA::GetGYDAInfo(qint64 intID) {
    const QString columns = QStringLiteral("SELECT ID, 工号, 姓名, 离职日期 FROM 员工档案");
    const QString order = QStringLiteral(" ORDER BY length(工号), 工号");
    try {
        if (intID <= 0)
            return shared().rows(columns + order);
        return shared().rows(columns + QStringLiteral(" WHERE ID = ?") + order, {intID});
    } catch (const db::DbError &) {
        return std::nullopt;
    }
}

bool cmdlYGDA::InsertYGZP(const QString &strGH, const QByteArray &rm) {
    if (strGH.trimmed().isEmpty())
        return false;
    try {
        db::Transaction tx;
        shared().exec(QStringLiteral("DELETE FROM 员工照片 WHERE 工号 = ?"), {strGH});
        shared().exec(QStringLiteral("INSERT INTO 员工照片 (工号, 照片) VALUES (?, ?)"), {strGH, rm});
        tx.commit();
        return true;
    } catch (const db::DbError &e) {
        showError(e);
        return false;
    }
}

bool cmdlYGDA::DeleteYGZP(const QString &strGH) {
    try {
        shared().exec(QStringLiteral("DELETE FROM 员工照片 WHERE 工号 = ?"), {strGH});
        return true;
    } catch (const db::DbError &e) {
        showError(e);
        return false;
    }
}

std::optional<cmdlYGDA::Rows> cmdlYGDA::GetGYZPInfo(const QString &strGH) {
    const QString select = QStringLiteral("SELECT ID, 工号, 照片 FROM 员工照片");
    try {
        if (strGH.isEmpty())
            return shared().rows(select + QStringLiteral(" ORDER BY 工号"));
        return shared().rows(select + QStringLiteral(" WHERE 工号 = ?"), {strGH});
    } catch (const db::DbError &) {
        return std::nullopt;
    }
}
