#pragma once
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"

#include <QByteArray>
#include <QSqlRecord>
#include <QString>
#include <optional>
#include <vector>

// Data access of an employee archive: the work history, education and
// relations of one employee (the one named by ArchiveEmployeeId), the
// employee's photo, the edit-list entries, and the employee table.
//
// The writing methods report through db::WriteResult and show nothing: Done
// (with the new row's ID for an insert), Gone when the row to change does not
// exist, Refused with the database's description when the database refused.
// The caller shows it (kit::tellResult with the information icon), except for
// InsertBJLBXX and DeleteBJLBXX, whose failures stay silent. The readers
// return no list on failure, an empty list when nothing matches.
class cmdlYGDA {
public:
    using Rows = std::vector<QSqlRecord>;

    explicit cmdlYGDA(const db::Db &db) : db_(db) {}

    // The 工号 of the employee whose history, education and relations the
    // methods below add and delete, taken without the blanks around it.
    // While it is blank, or names nobody of 员工档案, they refuse and touch
    // nothing.
    QString ArchiveEmployeeId;

    // A work-history entry (工作经历new): 工作时间, 公司名称, 职位描述,
    // 离职原因, 证明人. Done with the new row's ID.
    db::WriteResult InsertGZJL(const QString &strTime, const QString &strName, const QString &strGZW,
                                     const QString &strGLZ, const QString &strZMR);
    // Deletes the entry with this ID when it belongs to ArchiveEmployeeId;
    // Gone when there was no such entry.
    db::WriteResult DeleteGZJL(qint64 id);

    // An education entry (教育经历new): 学习时间, 毕业学校, 专业, 学历.
    db::WriteResult InsertJYJL(const QString &strTime, const QString &strShoocl, const QString &strYZY,
                                     const QString &strYXL);
    db::WriteResult DeleteJYJL(qint64 id);

    // A relation (社会关系new): 姓名, 关系, 职业, 联系电话, 工作单位, 家庭地址.
    db::WriteResult InsertSHGX(const QString &strName, const QString &strGX, const QString &strZY,
                                     const QString &strPhone, const QString &strWork, const QString &strAddress);
    db::WriteResult DeleteSHGX(qint64 id);

    // Edit-list entries (编辑列表信息). Update and delete are Gone when no
    // row has that ID.
    db::WriteResult InsertBJLBXX(const QString &strText, const QString &strIndexText);
    db::WriteResult UpdateBJLBXX(qint64 intID, const QString &strText, const QString &strIndexText);
    db::WriteResult DeleteBJLBXX(qint64 intID);

    // Employees (员工档案) with ID, 工号, 姓名 and 离职日期; the password is
    // never handed out. intID <= 0: all of them, shorter numbers first, then
    // by number; otherwise the one with that ID.
    std::optional<Rows> GetGYDAInfo(qint64 intID);

    // Replaces the employee's photo (员工照片) in one transaction: afterwards
    // he has exactly this one, or, on failure, still the one he had. The
    // employee number is taken as ArchiveEmployeeId is.
    db::WriteResult InsertYGZP(const QString &strGH, const QByteArray &rm);
    // Gone when the employee has no photo.
    db::WriteResult DeleteYGZP(const QString &strGH);
    // The photo rows (ID, 工号, 照片) of one employee, of all when strGH is
    // empty.
    std::optional<Rows> GetGYZPInfo(const QString &strGH);

private:
    db::WriteResult insertEntry(const QString &table, const QStringList &columns, const QVariantList &values);
    db::WriteResult deleteEntry(const QString &table, qint64 id);

    db::Db db_;
};
