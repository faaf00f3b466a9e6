#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

// What the subjects window writes to 财务科目. Every function runs on the
// shared connection and throws db::DbError when the database refuses.
namespace masterdata {

// Whether any row, ended ones included, has this code.
bool subjectCodeTaken(const QString &code);

// Adds a subject at the top level (no parent code, no kind flags); an empty
// remark is stored as NULL. False when the code is taken (also when another
// workstation took it between the check and the insert).
bool insertSubject(const QString &code, const QString &name, const QString &remark, const QString &operatorId);

// Changes the name and remark of a subject in use; an empty remark is stored
// as NULL. False when there is no such subject in use (ended or deleted
// meanwhile).
bool renameSubject(const QString &code, const QString &name, const QString &remark);

// Ends a subject in use from `day` on. False when there is no such subject
// in use (ended or deleted meanwhile).
bool endSubject(const QString &code, const QDate &day);

// What still refers to a subject, each as a short description ("下级科目",
// "报销单明细" ...): plan rows, the plan lines of research, special and
// managed funds, reimbursement lines, the invoice-subject mapping and child
// subjects. Empty when nothing does.
QStringList subjectReferences(const QString &code);

struct DeleteOutcome {
    bool deleted = false;
    QStringList references;  // why it was refused, when it was
};

// Deletes a subject that nothing refers to, checking and deleting in one
// transaction. Refused (deleted false, references set) while anything refers
// to it; deleted false with no references when the subject no longer exists.
DeleteOutcome deleteSubject(const QString &code);

// Codes of finance subjects as the code box admits them: digits, "." and "-".
bool isValidSubjectCode(const QString &code);

}  // namespace masterdata
