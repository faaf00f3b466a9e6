#pragma once
#include "platform/db/Db.h"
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

// Adds a subject at the top level (no parent code, no kind flags); an empty
// remark is stored as NULL. Refused when the code is taken (also when another
// workstation took it between the check and the insert).
db::WriteResult insertSubject(const db::Db &db, const QString &code, const QString &name, const QString &remark,
                              const QString &operatorId);

// Changes the name and remark of a subject in use; an empty remark is stored
// as NULL. ChangedMeanwhile when there is no such subject in use (ended or
// deleted meanwhile).
db::WriteResult renameSubject(const db::Db &db, const QString &code, const QString &name, const QString &remark);

// Ends a subject in use from `day` on. ChangedMeanwhile when there is no such
// subject in use (ended or deleted meanwhile).
db::WriteResult endSubject(const db::Db &db, const QString &code, const QDate &day);

// What still refers to a subject, each as a short description ("下级科目",
// "报销单明细" ...): every table registered as referring to subjects
// (masterdata/TableReferences.h). Empty when nothing does; nothing when the
// program knows no table of the areas that book on subjects.
std::optional<QStringList> subjectReferences(const db::Db &db, const QString &code);

// Deletes a subject that nothing refers to, checking and deleting in one
// transaction. Refused, saying what refers to it, while anything does, and
// when the program cannot tell (it knows no area's tables); Gone when the
// subject no longer exists.
db::WriteResult deleteSubject(const db::Db &db, const QString &code);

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
