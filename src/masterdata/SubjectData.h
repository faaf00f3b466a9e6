#pragma once
#include "core/ActingUser.h"
#include "core/SubjectTree.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/WriteResult.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <optional>
#include <vector>

// What the subjects window writes to 财务科目. Every function throws
// db::DbError when the database refuses.
namespace masterdata {

// Whether any row, ended ones included, has this code.
bool subjectCodeTaken(const db::Db &db, const QString &code);

// Every write below is the subjects window's act: the user acts through it
// (core::actAs with its menu control; the superuser, whose menu holds every
// item, too), and the operator stored is the acting user as the archive
// keeps him.
//
// Adds a subject at the top level (no parent code, no kind flags); an empty
// remark is stored as NULL. The code is taken without the blanks around it
// and stored so. Refused when the code is empty or holds other characters
// than the code box takes, when the name is empty, and when the code is taken
// (also when another workstation took it between the check and the insert).
// `saved`, when given, gets the subject as the write left it, read before
// it commits (also for renameSubject): the window's image after its own
// save, with no other workstation's change taken for its own.
db::WriteResult insertSubject(const db::Db &db, const core::ActingUser &user, const QString &code,
                              const QString &name, const QString &remark, core::SubjectRow *saved = nullptr);

// The subject as stored now, as the subjects window reads it; nothing when
// there is no such subject.
std::optional<db::Image<core::FinanceSubject>> subjectAsStored(const db::Db &db, const QString &code);

// The writes of a subject the window shows: each holds the subject of the
// image the window read (core::SubjectRow::image) and writes that subject.
// Gone when it was deleted meanwhile, ChangedMeanwhile when its name, remark
// or end changed meanwhile, Refused for an ended subject (the window offers
// none of them for one) and for an empty name.
//
// Changes the name and remark; an empty remark is stored as NULL.
db::WriteResult renameSubject(const db::Db &db, const core::ActingUser &user,
                              const db::Image<core::FinanceSubject> &asRead, const QString &name,
                              const QString &remark, core::SubjectRow *saved = nullptr);
// Ends the subject from the server's today on.
db::WriteResult endSubject(const db::Db &db, const core::ActingUser &user,
                           const db::Image<core::FinanceSubject> &asRead);

// What still refers to a subject, each as a short description ("下级科目",
// "报销单明细" ...): every table registered as referring to subjects
// (masterdata/TableReferences.h). Empty when nothing does; nothing when the
// program knows no table of the areas that book on subjects.
std::optional<QStringList> subjectReferences(const db::Db &db, const QString &code);

// Deletes a subject that nothing refers to, holding it as read, checking and
// deleting in one transaction. Refused, saying what refers to it, while
// anything does, and when the program cannot tell (it knows no area's
// tables); otherwise as renameSubject.
db::WriteResult deleteSubject(const db::Db &db, const core::ActingUser &user,
                              const db::Image<core::FinanceSubject> &asRead);

// A finance subject as the subject lists of the fund windows offer it.
struct SubjectEntry {
    QString code;
    QString name;
    bool ended = false;  // 终止日期 on or before the day asked about
    // "code name", with " (已终止)" for an ended subject.
    QString text() const;
};
enum class EndedSubjects { Left, Listed };
// The finance subjects as of `today`, shorter codes first, then by code; the
// ended ones only when asked for (marked).
std::vector<SubjectEntry> subjectList(const db::Db &db, const QDate &today, EndedSubjects ended);

// Codes of finance subjects as the code box admits them: digits, "." and "-".
bool isValidSubjectCode(const QString &code);

// What a reimbursement line booked on a subject records of it: the kind word
// (the name of the first of the flags 预算, 非预算, 冲成本, 向公司借款, 其他
// that is set; empty when none is) and the subject's 费用类别. The budget
// analyses and the contract budget check count lines by the kind word.
struct SubjectBooking {
    QString kindWord;
    QString costCategory;
};
// The flags in the order above; a set flag is 1.
QString subjectKindWord(const std::array<int, 5> &flags);
// Empty when the subject does not exist.
std::optional<SubjectBooking> readSubjectBooking(const db::Db &db, const QString &code);
// The bookings of several subjects, by code, read and held against deletion
// until the commit in one statement (in key order, as every writer locks
// several rows of a table); a code without a subject is not in the map.
// Inside a transaction.
std::map<QString, SubjectBooking> lockSubjectBookings(const db::Db &db, const QStringList &codes);

}  // namespace masterdata
