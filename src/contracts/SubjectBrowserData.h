#pragma once
#include "core/SubjectTree.h"
#include "platform/db/Db.h"

#include <QDateTime>
#include <QString>
#include <vector>

// What the finance subject browser lists: the subjects of one kind, perhaps
// of one expense category, and for budget subjects perhaps only those of the
// budget systems in force for a department's category.
namespace contracts {

struct SubjectBrowsing {
    // The kind word of the subjects listed: the name of the flag of 财务科目
    // that is set on them ("预算", "非预算", "冲成本", "向公司借款", "其他").
    // Any other word lists nothing.
    QString kind;
    // Only subjects whose 费用类别 is this; empty: any.
    QString expenseCategory;
    // Budget subjects only: keep those named by a budget system in force at
    // `at` (起始日期 <= at, 终止日期 empty or after it) for the department
    // category of `departmentCode`.
    bool withinBudgetSystems = false;
    QString departmentCode;
    QDateTime at;
};

// Whether the word names a class flag of 财务科目.
bool isSubjectKindWord(const QString &kind);

// What the browser's caller asks for, from its parameters: the class word,
// the expense category, and the word that lifts the budget systems'
// restriction ("分摊单": a cost-sharing form spends on any budget subject).
SubjectBrowsing browsingFor(const QString &kind, const QString &expenseCategory, const QString &sharingWord,
                            const QString &departmentCode, const QDateTime &at);

// The listed subjects together with every subject above them, whatever its
// kind, system or category, so that each stands under its full chain of
// parents; one row a subject, ordered by 科目代号.
std::vector<core::SubjectRow> readBrowsedSubjects(const db::Db &db, const SubjectBrowsing &browsing);

}  // namespace contracts
