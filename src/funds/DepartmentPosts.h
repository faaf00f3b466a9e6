#pragma once
#include "platform/db/Db.h"
#include "platform/db/Image.h"

#include <QSqlRecord>
#include <optional>
#include <utility>

#include <QString>
#include <QStringList>
#include <vector>

// Organisation and subject look-ups of the fund windows.
namespace funds {

// A code and its name, as the pickers show them ("code name").
struct CodeName {
    QString code;
    QString name;
    QString text() const { return code + QLatin1Char(' ') + name; }
};

// A post of a department with its holder's 工号 and name (both empty for a
// vacant post, or one whose holder is not in 员工档案).
struct DepartmentPost {
    CodeName post;
    QString holderId;
    QString holderName;
    // "code name [holder]" as a picker lists it; `beforeHolder` is what
    // stands between the name and the holder's name.
    QString text(const QString &beforeHolder = QStringLiteral(" [")) const {
        return post.text() + beforeHolder + holderName + QLatin1Char(']');
    }
};
// Which posts a picker offers. A post no longer in force
// (core::postInForce) has ended: it keeps serving the rows that name
// it, but is offered for no new step.
enum class PostsOffered { Live, EndedToo };
// In which order: by post code, or by the code's length first, so that "9"
// comes before "10".
enum class PostOrder { Code, LengthThenCode };
// Vacant posts too, or only posts whose holder is in 员工档案.
enum class PostHolders { All, HeldOnly };
// The posts of a department.
std::vector<DepartmentPost> loadDepartmentPosts(const db::Db &db, const QString &departmentCode,
                                                PostsOffered which = PostsOffered::Live,
                                                PostOrder order = PostOrder::Code,
                                                PostHolders holders = PostHolders::All);

// Whether the post belongs to the department.
bool postBelongsToDepartment(const db::Db &db, const QString &postCode, const QString &departmentCode);
// The refusal of a step or post whose post is not (or no longer) one of its
// department's, or either does not exist.
QString postNotOfDepartmentText(const QString &postCode, const QString &departmentCode);

// The holders of a department's posts, each once, by name.
struct Employee {
    QString id;    // 工号
    QString name;  // 姓名
};
std::vector<Employee> departmentEmployees(const db::Db &db, const QString &departmentCode);

// Where one row of a route or handler grid stands: a post of a department.
// A row whose department or post no longer exists is still listed, marked,
// so that it can be removed.
struct PostPlace {
    QString departmentCode, departmentName;
    QString postCode, postName;
    QString holderName;
    bool departmentGone = false;  // the department is missing from 职能部门new
    bool postGone = false;        // the post is missing, or no longer the department's
    bool ended = false;           // handler rows: 终止日期 set (or to be set at the save)

    bool isGone() const { return departmentGone || postGone; }
    bool isComplete() const { return !departmentCode.isEmpty() && !postCode.isEmpty(); }
};

// A row of a grid of department posts of the kind `K` of row under a record
// (a fund's approval step or handler), with the image it was read with.
template <class K>
struct PostRowOf : PostPlace {
    std::optional<db::Image<K>> image;  // a stored row as read: none for a new one

    bool isStored() const { return image.has_value(); }
    qint64 key() const { return image ? image->key().toLongLong() : 0; }
    // Whether the row stands at another department or post than it was read
    // with: a new row, or one moved.
    bool putAtPost() const {
        return !image || image->value(QStringLiteral("部门")).toString() != departmentCode ||
               image->value(QStringLiteral("岗位")).toString() != postCode;
    }
};

// A table of department posts (an approval route, the handlers of a fund):
// columns ID, 部门 and 岗位, tied to its owner by `keyColumn`. The names are
// the caller's fixed names, never outside text.
struct PostTable {
    QString table;
    QString keyColumn;
    bool hasEnd = false;    // rows carry 终止日期: an ended row is read marked ended,
    bool liveOnly = false;  // or, with liveOnly, not read at all
};
// What a window compares of a row of the table when it changes or deletes
// it: the whole row.
db::RecordShape postRowShape(const PostTable &t);
// The rows of one owner in `order` (over the table's alias t), each with its
// department and post as they stand now (marked gone when missing, or when
// the post is no longer the department's), and the row as read (the
// shape's columns).
std::vector<std::pair<PostPlace, QSqlRecord>> postRowRecords(const db::Db &db, const PostTable &t, const QString &key,
                                                             const QString &order);
// The same rows of a kind, each with its image made by the kind's reader.
template <class K, class ImageOf>
std::vector<PostRowOf<K>> postRowsOf(const std::vector<std::pair<PostPlace, QSqlRecord>> &rows, ImageOf imageOf) {
    std::vector<PostRowOf<K>> out;
    for (const auto &[place, record] : rows) {
        PostRowOf<K> r;
        static_cast<PostPlace &>(r) = place;
        r.image = imageOf(record);
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace funds
