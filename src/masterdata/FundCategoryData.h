#pragma once
#include "core/ActingUser.h"
#include "masterdata/CategoryColour.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/WriteResult.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// The fund categories (经费类别设置) as stored, and the statements that keep
// them. Categories are written only by the category window.
namespace masterdata::categories {

struct Category;

// A category as the category window reads it: what its save and deletion
// compare before they write (every column the window shows and its end),
// and the row they write.
class FundCategory {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(FundCategory)
    friend std::vector<Category> listCurrent(const db::Db &db, const QDate &today);
    friend std::optional<Category> readCurrent(const db::Db &db, qint64 id, const QDate &today);
    friend std::optional<Category> readStored(const db::Db &db, qint64 id);
};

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
    // The stored row as read; none for a category not yet stored.
    std::optional<db::Image<FundCategory>> image;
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

// The writes are the category window's act: the user acts through it
// (core::actAs with its menu control; the superuser, whose menu holds every
// item, too). A colour is none or one of the palette's (kCategoryPalette).
//
// Inserts a category: Done with the new ID as value; Refused with
// duplicateCodeMessage when any category (ended ones too) has the code, also
// when another workstation took it meanwhile; refused when the code is empty
// or holds a blank or a quote, and when nobody could answer the first review
// (its post has ended or is vacant: core::unansweredPost).
// `saved`, when given, gets the category as the write left it, read before
// it commits (also for update): the window's image after its own save, with
// no other workstation's change taken for its own.
db::WriteResult insert(const db::Db &db, const core::ActingUser &user, const Category &c, Category *saved = nullptr);
// Writes a category over the row of the image as it was read: Gone when it
// no longer exists, ChangedMeanwhile when another workstation changed it
// (or ended it) since, Refused for a category read as ended. The code and
// the end date stay; c's own ID and image are not looked at. A first-review
// post other than the one read must be answerable, as for an insert, and a
// colour other than the one read one of the palette's.
db::WriteResult update(const db::Db &db, const core::ActingUser &user, const db::Image<FundCategory> &asRead,
                       const Category &c, Category *saved = nullptr);
// Deletes a category as it was read, unless plans, allocations, quota plans
// or reimbursement forms name it (Refused with the message saying so): the
// hold, the checks and the delete run in one transaction. Gone when it is
// gone already, ChangedMeanwhile when it changed since it was read, Refused
// for an ended category, which the window offers no deletion for.
db::WriteResult remove(const db::Db &db, const core::ActingUser &user, const db::Image<FundCategory> &asRead);

}  // namespace masterdata::categories
