#pragma once
#include "masterdata/CategoryColour.h"
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// The fund categories (经费类别设置) as stored, and the statements that keep
// them. Categories are written only by the category window.
namespace masterdata::categories {

// One category as the window lists and saves it.
struct Category {
    qint64 id = 0;  // 0 for a category not yet stored
    QString code;   // 经费类别编号
    QString name;   // 经费类别名称
    bool forReimbursement = false;
    QString departmentCode, departmentName;  // first-review department
    QString postCode, postName;              // first-review post
    QString note;                            // empty is stored as NULL
    std::optional<OleColorValue> colour;
    QDate start, end;
};

// The categories not ended before the month of `today`, by code. A category
// whose first-review department or post no longer exists is not listed.
std::vector<Category> listCurrent(const db::Db &db, const QDate &today);
// The current row of one category by ID, as listCurrent reads it; none when
// it is gone or no longer listed.
std::optional<Category> readCurrent(const db::Db &db, qint64 id, const QDate &today);

// One category by ID as stored, ended or not, also when its first-review
// department or post has gone (their names then empty); none when there is
// no such row.
std::optional<Category> readStored(const db::Db &db, qint64 id);

// Whether any category, ended or not, has this code.
bool codeExists(const db::Db &db, const QString &code);
// Whether the post belongs to the department.
bool postBelongsTo(const db::Db &db, const QString &postCode, const QString &departmentCode);
// Whether plans, allocations, quota plans or reimbursement forms name the
// category's code; also when the program cannot tell (it knows no area's
// tables).
bool isInUse(const db::Db &db, const QString &code);

// What the window says when a new code is taken.
QString duplicateCodeMessage(const QString &code);

// Inserts a category: Done with the new ID as value; Refused with
// duplicateCodeMessage when any category (ended ones too) has the code, also
// when another workstation took it meanwhile, and when nobody could answer
// the first review (its post has ended or is vacant: core::unansweredPost).
db::WriteResult insert(const db::Db &db, const Category &c);
// Writes a category back over the row as it was read: the row with
// asRead.id must still hold asRead's code, name, flag, department, post,
// note, colour and start date and must not have ended; otherwise nothing is
// written and the result is ChangedMeanwhile (Gone when the row no longer
// exists). The code and the end date stay. A first-review post other than
// the one read must be answerable, as for an insert.
db::WriteResult update(const db::Db &db, const Category &c, const Category &asRead);
// Deletes a category as it was read, unless plans, allocations, quota plans
// or reimbursement forms name it (Refused with the message saying so): the
// lock, the checks and the delete run in one transaction. Gone when it is
// gone already, ChangedMeanwhile when it changed since it was read, Refused
// for an ended category, which the window offers no deletion for.
db::WriteResult remove(const db::Db &db, const Category &asRead);

}  // namespace masterdata::categories
