#pragma once
#include "contracts/ContractCirculation.h"

// Contract types (合同类型) and their default countersign paths
// (合同类型流转路径设置). Codes and names are each unique; every path row
// carries its type's 单级流转, rewritten with the type's flag.
namespace contracts::types {

inline const QString kTypeInUse = QStringLiteral("合同信息表中存在此类型的合同，不能删除！");
inline const QString kPostInPath = QStringLiteral("此岗位信息已存在！");
inline const QString kCodeTaken = QStringLiteral("合同类型编号已存在！");
inline const QString kNameTaken = QStringLiteral("合同类型已存在！");

struct TypeRow {
    qint64 id = 0;
    QString code, name, category, prefix, subject, subjectName;
    bool single = false;
};
std::vector<TypeRow> listTypes(const db::Db &db);

struct TypeEdit {
    QString code, name, category, subject, prefix;
    bool single = false;
};
// Done with the new ID as its value.
db::WriteResult insertType(const db::Db &db, const TypeEdit &e);
// Never changes the code.
db::WriteResult updateType(const db::Db &db, qint64 id, const TypeEdit &e);
// Refused while a contract is of the type; takes the type's path with it.
db::WriteResult deleteType(const db::Db &db, qint64 id);

struct TypeStep {
    qint64 id = 0;
    int order = 0;
    QString departmentText, postText;  // "code name", "code name [holder]"
    bool decisionRight = false;
};
// The steps whose department and post exist, in path order.
std::vector<TypeStep> typeSteps(const db::Db &db, const QString &typeCode);
// Appends a step numbered after every stored one; a post already on the
// path is refused. A department or post that does not exist and a post of
// another department are refused, here and when a step is changed.
db::WriteResult addTypeStep(const db::Db &db, const QString &typeCode, const circulation::Step &step);
db::WriteResult updateTypeStep(const db::Db &db, qint64 id, const circulation::Step &step);
// Deletes a step and closes the gap in the numbering.
db::WriteResult deleteTypeStep(const db::Db &db, qint64 id);
// Swaps a step with the one before (-1) or after (+1); at the ends nothing
// is written (Done with value false).
db::WriteResult moveTypeStep(const db::Db &db, qint64 id, int direction);

}  // namespace contracts::types
