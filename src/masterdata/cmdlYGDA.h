#pragma once
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/WriteResult.h"

#include <QSqlRecord>
#include <QString>
#include <optional>
#include <vector>

// The records of an employee's archive as the class below reads and writes
// them: the employee, and under him his work history, education and
// relations, each entry a row of its own; and the edit-list entries, which
// belong to nobody. Each kind's images are made only by its reader here, from
// the row it read; a write takes the image and writes the row it names, held
// as read.
namespace masterdata::archive {

// An employee of the archive (员工档案): his number, name and leaving day.
class Employee {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(Employee)
    friend std::optional<db::Image<Employee>> readEmployee(const db::Db &db, const QString &employeeId);
};
// The employee with that number (the blanks around it left off) as stored
// now; nothing when the archive has none.
std::optional<db::Image<Employee>> readEmployee(const db::Db &db, const QString &employeeId);

// An employee's photo row (员工照片): its upload holds the row it inserts
// (db::holdInserted) to stream the file into it; a new photo, or none,
// takes the employee's photos away, each held as it stands.
class EmployeePhoto {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(EmployeePhoto)
    friend std::vector<db::ListHandle<EmployeePhoto>> photosOf(const db::Db &db, const QString &employeeId);
};
// The photo rows of the employee with that number, as stored now.
std::vector<db::ListHandle<EmployeePhoto>> photosOf(const db::Db &db, const QString &employeeId);

template <class Entry>
std::vector<db::Image<Entry>> readEntries(const db::Db &db, const db::Image<Employee> &employee);

// The entries under an employee, each of its own table: the shape's columns
// are every column the class writes, the employee is named by his 工号. The
// entries of the employee of the image, by ID, read with readEntries.

// 工作经历new
class WorkEntry : public db::RowUnderValue<Employee, u"工号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(WorkEntry)
    friend std::vector<db::Image<WorkEntry>> readEntries<WorkEntry>(const db::Db &db, const db::Image<Employee> &employee);
};

// 教育经历new
class EducationEntry : public db::RowUnderValue<Employee, u"工号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(EducationEntry)
    friend std::vector<db::Image<EducationEntry>> readEntries<EducationEntry>(const db::Db &db, const db::Image<Employee> &employee);
};

// 社会关系new
class RelationEntry : public db::RowUnderValue<Employee, u"工号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(RelationEntry)
    friend std::vector<db::Image<RelationEntry>> readEntries<RelationEntry>(const db::Db &db, const db::Image<Employee> &employee);
};

// An edit-list entry (编辑列表信息): its text and index text.
class EditListEntry {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(EditListEntry)
    friend std::vector<db::Image<EditListEntry>> readEditList(const db::Db &db);
};
// Every edit-list entry, by ID.
std::vector<db::Image<EditListEntry>> readEditList(const db::Db &db);

}  // namespace masterdata::archive

// Data access of an employee archive: the work history, education and
// relations of one employee, the employee's photo, the edit-list entries, and
// the employee table.
//
// Every write takes the acting user and names the archive window's right
// (menu control "frm员工档案", granted through the privilege groups; the
// superuser has no post and is not given it). A write of an employee's
// entries or photo reaches only employees of the actor's own department (a
// post of it names them or they are assigned to one), or of every
// department where his post has the special right "员工档案"
// (专项审核权限表). Entries are written under the
// employee of the image the caller read (archive::readEmployee): held as
// read, so that a write meets another workstation's change of the employee
// as "changed meanwhile"; an entry is deleted by the image its reader gave,
// only under its own employee.
//
// The writing methods report through db::WriteResult and show nothing: Done
// (with the new row's ID for an insert), Gone when the row to change does not
// exist, ChangedMeanwhile when it changed since it was read, Refused with the
// reason (the database's description when the database refused). The caller
// shows it (kit::tellResult with the information icon), except for
// InsertBJLBXX and DeleteBJLBXX, whose failures stay silent. The readers
// return no list on failure, an empty list when nothing matches.
// The archive window's menu control, whose right every write of the archive
// names.
inline const QString kArchiveControl = QStringLiteral("frm员工档案");

class cmdlYGDA {
public:
    using Rows = std::vector<QSqlRecord>;
    using Employee = db::Image<masterdata::archive::Employee>;

    explicit cmdlYGDA(const db::Db &db) : db_(db) {}

    // A work-history entry (工作经历new): 工作时间, 公司名称, 职位描述,
    // 离职原因, 证明人. Done with the new row's ID.
    db::WriteResult InsertGZJL(const core::ActingUser &user, const Employee &employee, const QString &strTime,
                               const QString &strName, const QString &strGZW, const QString &strGLZ,
                               const QString &strZMR);
    // Deletes the entry of the image, under the employee of his image.
    db::WriteResult DeleteGZJL(const core::ActingUser &user, const Employee &employee,
                               const db::Image<masterdata::archive::WorkEntry> &entry);

    // An education entry (教育经历new): 学习时间, 毕业学校, 专业, 学历.
    db::WriteResult InsertJYJL(const core::ActingUser &user, const Employee &employee, const QString &strTime,
                               const QString &strShoocl, const QString &strYZY, const QString &strYXL);
    db::WriteResult DeleteJYJL(const core::ActingUser &user, const Employee &employee,
                               const db::Image<masterdata::archive::EducationEntry> &entry);

    // A relation (社会关系new): 姓名, 关系, 职业, 联系电话, 工作单位, 家庭地址.
    db::WriteResult InsertSHGX(const core::ActingUser &user, const Employee &employee, const QString &strName,
                               const QString &strGX, const QString &strZY, const QString &strPhone,
                               const QString &strWork, const QString &strAddress);
    db::WriteResult DeleteSHGX(const core::ActingUser &user, const Employee &employee,
                               const db::Image<masterdata::archive::RelationEntry> &entry);

    // Edit-list entries (编辑列表信息). Update and delete hold the entry as
    // read (archive::readEditList).
    db::WriteResult InsertBJLBXX(const core::ActingUser &user, const QString &strText, const QString &strIndexText);
    db::WriteResult UpdateBJLBXX(const core::ActingUser &user, const db::Image<masterdata::archive::EditListEntry> &entry,
                                 const QString &strText, const QString &strIndexText);
    db::WriteResult DeleteBJLBXX(const core::ActingUser &user,
                                 const db::Image<masterdata::archive::EditListEntry> &entry);

    // Employees (员工档案) with ID, 工号, 姓名 and 离职日期; the password is
    // never handed out. intID <= 0: all of them, shorter numbers first, then
    // by number; otherwise the one with that ID.
    std::optional<Rows> GetGYDAInfo(qint64 intID);

    // Replaces the employee's photo (员工照片) with the file at `photoFile`
    // in one transaction: afterwards he has exactly this one, or, on failure,
    // still the one he had. The file goes in as every file enters the
    // database (core::appendFileToField): piece by piece, and refused before
    // a byte of it is read when it is empty or larger than the limit.
    db::WriteResult InsertYGZP(const core::ActingUser &user, const Employee &employee, const QString &photoFile);
    // Deletes the employee's photo; Gone when he has none.
    db::WriteResult DeleteYGZP(const core::ActingUser &user, const Employee &employee);
    // The photo rows (ID, 工号, 照片) of one employee, of all when strGH is
    // empty.
    std::optional<Rows> GetGYZPInfo(const QString &strGH);

private:
    template <class Entry>
    db::WriteResult insertEntry(const core::ActingUser &user, const Employee &employee, const QStringList &columns,
                                const QVariantList &values);
    template <class Entry>
    db::WriteResult deleteEntry(const core::ActingUser &user, const Employee &employee, const db::Image<Entry> &entry);

    db::Db db_;
};
