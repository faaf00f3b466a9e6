/*
 * Reads and writes an employee's archive: his record, photo, work history, education and
 * relations, plus the edit-list entries that belong to no employee. The readers turn rows into
 * images, and a write takes such an image back to hold the stored row before touching it. Every
 * write runs through actOnArchive, which opens the transaction, checks the archive right and
 * commits only a result that succeeded. Writes under an employee also hold his row and check that
 * the actor reaches one of his departments, in that order, before any row is changed.
 */
#include "masterdata/cmdlYGDA.h"

#include "core/LargeObjects.h"
#include "platform/db/GuardedWrite.h"
#include "platform/util/DoorChecks.h"

namespace masterdata::archive {

namespace {

const QString kEmployeeNo = QStringLiteral("工号");

db::RecordShape entryShape(const char *table) {
    return db::RecordShape::wholeRow(QString::fromUtf8(table), QStringLiteral("ID"));
}

}  // namespace

const db::RecordShape &Employee::shape() {
    // The photo lives in a table of its own (员工照片); the password is a
    // secret only the log-in reads, and its owner changing it is no change
    // of what the archive shows.
    static const db::RecordShape shape = db::RecordShape::wholeRow(
        QStringLiteral("员工档案"), QStringLiteral("ID"),
        {{QStringLiteral("帐号密码"), QStringLiteral("a secret, read by the log-in alone and changed by its owner")}});
    return shape;
}

const db::RecordShape &EmployeePhoto::shape() {
    static const db::RecordShape shape =
        db::RecordShape::wholeRow(QStringLiteral("员工照片"), QStringLiteral("ID"), {db::fileColumn(QStringLiteral("照片"))});
    return shape;
}

std::vector<db::ListHandle<EmployeePhoto>> photosOf(const db::Db &db, const QString &employeeId) {
    return EmployeePhoto::handlesWhere(db, QStringLiteral("工号"), employeeId);
}

std::optional<db::Image<Employee>> readEmployee(const db::Db &db, const QString &employeeId) {
    // The select list and imageOf come from the same shape, so the columns read are the ones the
    // image expects; a column added to one has to go through the shape to reach the other.
    const auto rows = db.rows(QStringLiteral("SELECT %1 FROM 员工档案 WHERE 工号 = ?").arg(Employee::shape().selectList()),
                              {door::code(employeeId)});
    if (rows.empty())
        return std::nullopt;
    return Employee::imageOf(rows.front());
}

const db::RecordShape &WorkEntry::shape() {
    static const db::RecordShape shape = entryShape("工作经历new");
    return shape;
}

const db::RecordShape &EducationEntry::shape() {
    static const db::RecordShape shape = entryShape("教育经历new");
    return shape;
}

const db::RecordShape &RelationEntry::shape() {
    static const db::RecordShape shape =
        entryShape("社会关系new");
    return shape;
}

// Reads one kind of entry for the employee in the image. Table and columns come from
// Entry::shape(), so the single body serves the three entry tables, and the number is the one the
// image was read with, not one read afresh.
template <class Entry>
std::vector<db::Image<Entry>> readEntries(const db::Db &db, const db::Image<Employee> &employee) {
    const db::RecordShape &shape = Entry::shape();
    std::vector<db::Image<Entry>> out;
    for (const QSqlRecord &r :
         db.rows(QStringLiteral("SELECT %1 FROM %2 WHERE 工号 = ? ORDER BY ID").arg(shape.selectList(), shape.table),
                 {employee.value(kEmployeeNo)}))
        out.push_back(Entry::imageOf(r));
    return out;
}
// The template's body is visible in this source file alone, so each entry type read from elsewhere
// needs its instantiation here; a new type without one compiles but fails to link.
template std::vector<db::Image<WorkEntry>> readEntries<WorkEntry>(const db::Db &, const db::Image<Employee> &);
template std::vector<db::Image<EducationEntry>> readEntries<EducationEntry>(const db::Db &, const db::Image<Employee> &);
template std::vector<db::Image<RelationEntry>> readEntries<RelationEntry>(const db::Db &, const db::Image<Employee> &);

const db::RecordShape &EditListEntry::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("编辑列表信息"), QStringLiteral("ID"));
    return shape;
}

std::vector<db::Image<EditListEntry>> readEditList(const db::Db &db) {
    std::vector<db::Image<EditListEntry>> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT %1 FROM 编辑列表信息 ORDER BY ID").arg(EditListEntry::shape().selectList())))
        out.push_back(EditListEntry::imageOf(r));
    return out;
}

}  // namespace masterdata::archive

namespace {

using namespace masterdata::archive;

// The employee archive's window right: every write of the archive names it,
// so that only a post granted it writes there. The superuser, who has no
// post, is given no write of it.
const core::Right kArchiveRight{kArchiveControl, QStringLiteral("员工档案"), false};
// The kind of special right (专项审核权限表.类型) that lets a post keep the
// archive of every department's employees, not only its own department's.
const QString kArchiveOfEveryDepartment = QStringLiteral("员工档案");

// Runs `write(actor)` in one transaction once the user may act, committing
// only what is done. A database refusal is the write's refusal, in the
// database's words.
template <class Write>
db::WriteResult actOnArchive(const db::Db &db, const core::ActingUser &user, Write write) {
    // The try block encloses the transaction as well, so a database error raised while opening it,
    // in the write or at the commit comes back as a refusal and does not reach the caller as an
    // exception.
    try {
        db::Transaction tx(db);
        // The right is checked inside the transaction and before `write` is called, so a user who
        // is refused causes none of the write's own statements.
        const core::Acting acting = core::actAs(db, user, kArchiveRight);
        if (!acting)
            return *acting.refusal;
        // A result that tests false skips the commit, and the statements already run are dropped
        // with tx. A write can therefore stop halfway by returning a refusal, without undoing
        // anything itself.
        const db::WriteResult r = write(acting.actor);
        if (r)
            tx.commit();
        return r;
    } catch (const db::DbError &e) {
        return db::WriteResult::refused(e.description());
    }
}

QString whichEmployee(const cmdlYGDA::Employee &employee) {
    return QStringLiteral("员工“%1”").arg(employee.value(QStringLiteral("工号")).toString());
}

// Whether the actor reaches the employee's archive: the employee's
// departments are those of the posts that name him or that he is assigned
// to; one of them within the actor's reach (core::reachRefusal) is enough.
// An employee of no department is reached only with the right for every
// department.
std::optional<db::WriteResult> archiveReachRefusal(const db::Db &db, const core::Actor &actor,
                                                   const cmdlYGDA::Employee &employee) {
    const QVariant no = employee.value(QStringLiteral("工号"));
    // An employee is tied to a post either by the post's own 工号 or by a row in 岗位员工new, hence the
    // number bound twice. DISTINCT makes several posts in one department cost a single reach
    // check.
    const auto depts = db.rows(QStringLiteral("SELECT DISTINCT p.职能部门代号 FROM 岗位信息new p WHERE p.工号 = ? "
                                              "OR EXISTS (SELECT 1 FROM 岗位员工new a WHERE a.岗位代号 = p.岗位代号 "
                                              "AND a.员工代号 = ?) ORDER BY p.职能部门代号"),
                               {no, no});
    if (depts.empty()) {
        // reachRefusal is only tested here, with an empty department; its text is replaced by one
        // that names the employee.
        if (!core::reachRefusal(db, actor, QString(), kArchiveOfEveryDepartment))  // the right alone reaches him
            return std::nullopt;
        return db::WriteResult::refused(
            QStringLiteral("%1不属于任何部门，不在您的岗位的办理范围内，不能办理").arg(whichEmployee(employee)));
    }
    // The first department without a refusal ends the search with success. When all refuse, the
    // last one's reason is returned: for departments 01 and 02, both out of reach, the user reads
    // the reason for 02. The list is not empty at this point, so a refusal is set whenever the
    // loop runs to its end.
    std::optional<db::WriteResult> refusal;
    for (const QSqlRecord &d : depts)
        if (!(refusal = core::reachRefusal(db, actor, d.value(0).toString(), kArchiveOfEveryDepartment)))
            return std::nullopt;
    return refusal;
}

// Holds the employee as read, for a write of a row under him, once the
// actor reaches him.
std::optional<db::WriteResult> holdEmployee(const db::Db &db, const core::Actor &actor,
                                            const cmdlYGDA::Employee &employee) {
    // A shared lock is enough, because the entry writes leave the employee's own row unchanged.
    // Holding comes before the reach check, so an employee changed since he was read is reported
    // as such and the check works on a number that is confirmed.
    if (const db::HoldOutcome held = db::holdAsRead(db, employee, db::Lock::Share, whichEmployee(employee)); !held)
        return held.refusal;
    return archiveReachRefusal(db, actor, employee);
}

// Holds the employee as the window read it, within the actor's reach, and
// his photo: a photo has no image of its own (its one column is a file), it
// goes and is replaced with the employee's record, held for that.
db::HoldOutcome holdPhotosOf(const db::Db &db, const core::Actor &actor, const cmdlYGDA::Employee &employee) {
    // An update lock, unlike the shared one in holdEmployee: the employee's row stands for his
    // photo here, and two photo writes for him must not run side by side.
    db::HoldOutcome held = db::holdAsRead(db, employee, db::Lock::Update, whichEmployee(employee));
    if (!held)
        return held;
    // The reach refusal is placed in the outcome because the callers take their reason from
    // held.refusal, whichever of the two checks failed.
    if (auto refusal = archiveReachRefusal(db, actor, employee)) {
        held.refusal = std::move(refusal);
        return held;
    }
    // What each hold reports is not used: the DELETE that follows in both callers goes by 工号, not
    // by these handles.
    for (const db::ListHandle<EmployeePhoto> &photo : photosOf(db, employee.value(QStringLiteral("工号")).toString()))
        (void)db::holdListed(db, photo, db::Lock::Update);
    return held;
}

}  // namespace

// Builds one INSERT for any entry table. `columns` and `values` must have the same length and
// order, without 工号 and updatedate, which are added here. With the four education columns,
// repeated(4) gives ", ?, ?, ?, ?" after the first "?", so five placeholders meet the employee
// number plus four values; updatedate takes the dialect's current-time expression as text and has
// no placeholder.
template <class Entry>
db::WriteResult cmdlYGDA::insertEntry(const core::ActingUser &user, const Employee &employee,
                                      const QStringList &columns, const QVariantList &values) {
    // `columns` are fixed texts of this class, never a caller's.
    const QString sql = QStringLiteral("INSERT INTO %1 (工号, %2, updatedate) VALUES (?%3, %4)")
                            .arg(Entry::shape().table, columns.join(QStringLiteral(", ")),
                                 QStringLiteral(", ?").repeated(columns.size()), db_.dialect().now());
    return actOnArchive(db_, user, [&](const core::Actor &actor) {
        if (const auto refusal = holdEmployee(db_, actor, employee))
            return *refusal;
        // The number is put in front of the values to match 工号 as the first column. It comes from
        // the image just held, so the entry lands under the employee who was checked.
        return db::WriteResult::done(db_.insertReturningId(sql, QVariantList{employee.value(QStringLiteral("工号"))} + values));
    });
}

// Holds the employee first and the entry second. Inserts start with the employee too, so entry
// writes take their locks in one order.
template <class Entry>
db::WriteResult cmdlYGDA::deleteEntry(const core::ActingUser &user, const Employee &employee,
                                      const db::Image<Entry> &entry) {
    return actOnArchive(db_, user, [&](const core::Actor &actor) {
        if (const auto refusal = holdEmployee(db_, actor, employee))
            return *refusal;
        // holdUnder gets the employee along with the entry, which ties the two together: an
        // entry's image alone does not say that the caller named the right employee.
        if (const db::HoldOutcome held = db::holdUnder(db_, employee, entry, db::Lock::Update); !held)
            return *held.refusal;
        // The ID suffices as the condition, since the hold above has already compared the row and
        // keeps it until the transaction ends.
        db_.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(Entry::shape().table), {entry.key()});
        return db::WriteResult::done();
    });
}

// strName is the company (公司名称), not a person, strGZW the position and strGLZ the reason for
// leaving. The columns are not in parameter order: position comes before company, and the values
// are swapped to match. Change both lists together.
db::WriteResult cmdlYGDA::InsertGZJL(const core::ActingUser &user, const Employee &employee, const QString &strTime,
                                     const QString &strName, const QString &strGZW, const QString &strGLZ,
                                     const QString &strZMR) {
    // Built before actOnArchive opens its transaction and destroyed after that has ended. Each
    // public writing method starts with its own guard; the private templates rely on their callers
    // for it.
    db::GuardedWrite guard;
    return insertEntry<WorkEntry>(user, employee,
                                  {QStringLiteral("工作时间"), QStringLiteral("职位描述"), QStringLiteral("公司名称"),
                                   QStringLiteral("离职原因"), QStringLiteral("证明人")},
                                  {strTime, strGZW, strName, strGLZ, strZMR});
}

db::WriteResult cmdlYGDA::DeleteGZJL(const core::ActingUser &user, const Employee &employee,
                                     const db::Image<WorkEntry> &entry) {
    db::GuardedWrite guard;
    // The entry type, and through it the table, is deduced from the image. An insert has no such
    // argument and must name its type.
    return deleteEntry(user, employee, entry);
}

// strShoocl goes to 毕业学校, strYZY to 专业 and strYXL to 学历; here parameters, columns and values share
// one order.
db::WriteResult cmdlYGDA::InsertJYJL(const core::ActingUser &user, const Employee &employee, const QString &strTime,
                                     const QString &strShoocl, const QString &strYZY, const QString &strYXL) {
    db::GuardedWrite guard;
    return insertEntry<EducationEntry>(user, employee,
                                       {QStringLiteral("学习时间"), QStringLiteral("毕业学校"), QStringLiteral("专业"),
                                        QStringLiteral("学历")},
                                       {strTime, strShoocl, strYZY, strYXL});
}

db::WriteResult cmdlYGDA::DeleteJYJL(const core::ActingUser &user, const Employee &employee,
                                     const db::Image<EducationEntry> &entry) {
    db::GuardedWrite guard;
    return deleteEntry(user, employee, entry);
}

// strPhone is the fourth parameter but the last value, because 联系电话 closes the column list; work
// and address move up one place.
db::WriteResult cmdlYGDA::InsertSHGX(const core::ActingUser &user, const Employee &employee, const QString &strName,
                                     const QString &strGX, const QString &strZY, const QString &strPhone,
                                     const QString &strWork, const QString &strAddress) {
    db::GuardedWrite guard;
    return insertEntry<RelationEntry>(user, employee,
                                      {QStringLiteral("姓名"), QStringLiteral("关系"), QStringLiteral("职业"),
                                       QStringLiteral("工作单位"), QStringLiteral("家庭地址"), QStringLiteral("联系电话")},
                                      {strName, strGX, strZY, strWork, strAddress, strPhone});
}

db::WriteResult cmdlYGDA::DeleteSHGX(const core::ActingUser &user, const Employee &employee,
                                     const db::Image<RelationEntry> &entry) {
    db::GuardedWrite guard;
    return deleteEntry(user, employee, entry);
}

db::WriteResult cmdlYGDA::InsertBJLBXX(const core::ActingUser &user, const QString &strText,
                                       const QString &strIndexText) {
    db::GuardedWrite guard;
    // The actor is left unused: these entries have no employee and so no department to reach, and
    // the archive right checked by actOnArchive is the whole condition.
    return actOnArchive(db_, user, [&](const core::Actor &) {
        return db::WriteResult::done(db_.insertReturningId(
            QStringLiteral("INSERT INTO 编辑列表信息 (NewAdd_Text, Index_Text) VALUES (?, ?)"), {strText, strIndexText}));
    });
}

db::WriteResult cmdlYGDA::UpdateBJLBXX(const core::ActingUser &user, const db::Image<EditListEntry> &entry,
                                       const QString &strText, const QString &strIndexText) {
    db::GuardedWrite guard;
    return actOnArchive(db_, user, [&](const core::Actor &) {
        // Holding the row as read comes before the UPDATE, so another workstation's change is
        // reported to the user and not silently overwritten by texts typed against the old state.
        if (const db::HoldOutcome held = db::holdAsRead(db_, entry, db::Lock::Update); !held)
            return *held.refusal;
        db_.exec(QStringLiteral("UPDATE 编辑列表信息 SET NewAdd_Text = ?, Index_Text = ? WHERE ID = ?"),
                 {strText, strIndexText, entry.key()});
        return db::WriteResult::done();
    });
}

db::WriteResult cmdlYGDA::DeleteBJLBXX(const core::ActingUser &user, const db::Image<EditListEntry> &entry) {
    db::GuardedWrite guard;
    return actOnArchive(db_, user, [&](const core::Actor &) {
        // The image is compared before the delete as well, so an entry that someone has reworded
        // since is not removed on the strength of its old text.
        if (const db::HoldOutcome held = db::holdAsRead(db_, entry, db::Lock::Update); !held)
            return *held.refusal;
        db_.exec(QStringLiteral("DELETE FROM 编辑列表信息 WHERE ID = ?"), {entry.key()});
        return db::WriteResult::done();
    });
}

std::optional<cmdlYGDA::Rows> cmdlYGDA::GetGYDAInfo(qint64 intID) {
    const QString columns = QStringLiteral("SELECT ID, 工号, 姓名, 离职日期 FROM 员工档案");
    // Numbers are text, so length comes first: "9" sorts before "10", where plain text order would
    // put "10" ahead.
    const QString order = QStringLiteral(" ORDER BY length(工号), 工号");
    try {
        if (intID <= 0)
            return db_.rows(columns + order);
        return db_.rows(columns + QStringLiteral(" WHERE ID = ?") + order, {intID});
    } catch (const db::DbError &) {
        // Callers must keep this apart from an empty list: no value means the query failed, an
        // empty list means no such employee.
        return std::nullopt;
    }
}

db::WriteResult cmdlYGDA::InsertYGZP(const core::ActingUser &user, const Employee &employee,
                                     const QString &photoFile) {
    db::GuardedWrite guard;
    // Checked before the transaction opens, so an unsuitable file takes no locks and leaves the
    // old photo untouched.
    if (const auto why = core::attachmentFileRefusal(photoFile))
        return db::WriteResult::refused(*why);
    const QVariant employeeNo = employee.value(QStringLiteral("工号"));
    // The row first, then the file into it by its key, in the transaction
    // that took the old photo away: on any failure the old one stays.
    return actOnArchive(db_, user, [&](const core::Actor &actor) {
        const db::HoldOutcome held = holdPhotosOf(db_, actor, employee);
        if (!held)
            return *held.refusal;
        // Deletes by number and not by one ID, so if several photo rows had gathered for the
        // employee, all go and the new one is the only one left.
        db_.exec(QStringLiteral("DELETE FROM 员工照片 WHERE 工号 = ?"), {employeeNo});
        // QByteArray("") is empty but not null, so 照片 starts as an empty value and not as NULL,
        // ready to have the file's pieces appended.
        const qint64 id = db_.insertReturningId(QStringLiteral("INSERT INTO 员工照片 (工号, 照片) VALUES (?, ?)"),
                                                {employeeNo, QVariant(QByteArray(""))});
        // The upload writes through a held row, and a row inserted a moment ago has no handle from
        // any reader, so it is held here by its new key.
        const db::HoldOutcome photo = db::holdInserted<EmployeePhoto>(db_, id);
        // A file error arrives as a returned text, not an exception. Turning it into a refusal
        // keeps actOnArchive from committing, which undoes the DELETE and the INSERT above
        // together.
        if (const auto fileError = core::appendFileToField(db_, *photo.held, QStringLiteral("照片"), photoFile))
            return db::WriteResult::refused(*fileError);
        return db::WriteResult::done(id);
    });
}

db::WriteResult cmdlYGDA::DeleteYGZP(const core::ActingUser &user, const Employee &employee) {
    db::GuardedWrite guard;
    return actOnArchive(db_, user, [&](const core::Actor &actor) {
        if (const db::HoldOutcome held = holdPhotosOf(db_, actor, employee); !held)
            return *held.refusal;
        // The number of rows removed tells a real deletion from an employee without a photo: 0
        // gives Gone, 1 or more gives Done.
        const int deleted = db_.execAffected(QStringLiteral("DELETE FROM 员工照片 WHERE 工号 = ?"),
                                             {employee.value(QStringLiteral("工号"))});
        return deleted > 0 ? db::WriteResult::done() : db::WriteResult::gone();
    });
}

std::optional<cmdlYGDA::Rows> cmdlYGDA::GetGYZPInfo(const QString &strGH) {
    const QString select = QStringLiteral("SELECT ID, 工号, 照片 FROM 员工照片");
    try {
        // An empty number asks for everybody, and the rows carry the photo contents themselves, so
        // this form loads every stored photo at once.
        if (strGH.isEmpty())
            return db_.rows(select + QStringLiteral(" ORDER BY 工号"));
        return db_.rows(select + QStringLiteral(" WHERE 工号 = ?"), {strGH});
    } catch (const db::DbError &) {
        return std::nullopt;
    }
}
