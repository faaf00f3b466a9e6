#pragma once
#include "contracts/ContractCirculation.h"
#include "core/ActingUser.h"
#include "platform/db/Image.h"

// Contract types (合同类型) and their default countersign paths
// (合同类型流转路径设置). Codes and names are each unique; every path row
// carries its type's 单级流转, rewritten with the type's flag. Every write
// takes the acting user, whom the type window's menu item must grant it.
namespace contracts::types {

struct TypeRow;
struct TypePath;
std::vector<TypeRow> listTypes(const db::Db &db);
TypePath typePath(const db::Db &db, const QString &typeCode);

// A type as the type window shows and edits it.
class ContractTypeRecord {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(ContractTypeRecord)
    TESSALY_RECORD_DELETE(ContractTypeRecord)
    friend db::WriteResult deleteType(const db::Db &db, const core::ActingUser &user,
                                      const db::Image<ContractTypeRecord> &asRead);
    friend std::vector<TypeRow> listTypes(const db::Db &);
};

// A step of a type's path, under its type (named by its code).
class TypePathStep : public db::RowUnderValue<ContractTypeRecord, u"合同类型编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(TypePathStep)
    friend TypePath typePath(const db::Db &, const QString &);
};

inline const QString kTypeInUse = QStringLiteral("合同信息表中存在此类型的合同，不能删除！");
inline const QString kPostInPath = QStringLiteral("此岗位信息已存在！");
inline const QString kCodeTaken = QStringLiteral("合同类型编号已存在！");
inline const QString kNameTaken = QStringLiteral("合同类型已存在！");
inline QString prefixTakenMessage(const QString &prefix, const QString &typeCode) {
    return QStringLiteral("合同编号字“%1”已被合同类型“%2”使用！").arg(prefix, typeCode);
}

inline const QString kReceiptContract = QStringLiteral("收款合同");
inline const QString kPaymentContract = QStringLiteral("付款合同");

struct TypeRow {
    qint64 id = 0;
    QString code, name, category, prefix, subject, subjectName;
    bool single = false;
    std::optional<db::Image<ContractTypeRecord>> image;  // the type as read, for the writes below
};

// A new type's code is a code of its own (door::newCode: no blanks, quotes
// or controls inside it); the subject's code is taken without the blanks
// around it and must be one of 财务科目; the category is one of the two,
// the name not empty.
struct TypeEdit {
    QString code, name, category, subject, prefix;
    bool single = false;
};
// Done with the new ID as its value. `saved` (when given) gets the type as
// the write left it, read before it committed. A 字 another type uses is
// refused, here and in updateType.
db::WriteResult insertType(const db::Db &db, const core::ActingUser &user, const TypeEdit &e,
                           TypeRow *saved = nullptr);
// Updates the type as the window read it (ChangedMeanwhile or Gone when
// another workstation changed or deleted it since); never changes the code.
// A change of category is refused while a contract of the type holds plan
// rows of the other direction: the plan windows would no longer show them.
db::WriteResult updateType(const db::Db &db, const core::ActingUser &user, const db::Image<ContractTypeRecord> &asRead,
                           const TypeEdit &e, TypeRow *saved = nullptr);
// Refused while a contract is of the type; takes the type's path with it.
db::WriteResult deleteType(const db::Db &db, const core::ActingUser &user, const db::Image<ContractTypeRecord> &asRead);

struct TypeStep {
    qint64 id = 0;
    int order = 0;
    QString departmentText, postText;  // "code name", "code name [holder]"
    bool decisionRight = false;
    std::optional<db::Image<TypePathStep>> image;  // the step as read
};
// A type's path as the window reads it: the steps whose department and post
// exist, in path order, and every step row of the type as read (those not
// listed too), for the writes that change steps beside the one picked.
struct TypePath {
    std::vector<TypeStep> steps;
    std::optional<db::ListImage<TypePathStep>> image;
};
// Every step write holds the type as the window read it and then the step
// as read (refused when it is another type's), so that the writers of one
// path take turns and a stale window meets ChangedMeanwhile or Gone.
// `saved` (when given) gets the path as the write left it, read before it
// committed: the window's list and image after its own write.
// Appends a step numbered after every stored one. A post already on the
// path, a department or post that does not exist, a post of another
// department and a post nobody can answer (circulation::stepRefusal) are
// refused, here and when a step is changed.
db::WriteResult addTypeStep(const db::Db &db, const core::ActingUser &user,
                            const db::Image<ContractTypeRecord> &typeAsRead, const circulation::Step &step,
                            TypePath *saved = nullptr);
db::WriteResult updateTypeStep(const db::Db &db, const core::ActingUser &user,
                               const db::Image<ContractTypeRecord> &typeAsRead, const db::Image<TypePathStep> &asRead,
                               const circulation::Step &step, TypePath *saved = nullptr);
// Deletes a step and closes the gap in the numbering. The path is held as
// the window read it (every step's place is shown): a step added, removed,
// renumbered or changed meanwhile is ChangedMeanwhile.
db::WriteResult deleteTypeStep(const db::Db &db, const core::ActingUser &user,
                               const db::Image<ContractTypeRecord> &typeAsRead,
                               const db::ListImage<TypePathStep> &pathAsRead, const db::Image<TypePathStep> &asRead,
                               TypePath *saved = nullptr);
// Swaps a step with the one before (-1) or after (+1) in the path as the
// window read it, which must still stand so (ChangedMeanwhile otherwise): a
// stale window never swaps with a neighbour it did not show there. At the
// ends nothing is written (Done with value false).
db::WriteResult moveTypeStep(const db::Db &db, const core::ActingUser &user,
                             const db::Image<ContractTypeRecord> &typeAsRead,
                             const db::ListImage<TypePathStep> &pathAsRead, const db::Image<TypePathStep> &asRead,
                             int direction, TypePath *saved = nullptr);

}  // namespace contracts::types
