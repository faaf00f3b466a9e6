#pragma once
#include "platform/db/Db.h"
#include "platform/db/Image.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class Node;
class TreeView;

// The finance subjects of 财务科目 as a tree built from 上级科目代号, shared by
// the subject picker and the subjects window.
namespace core {

// A finance subject as windows hand it to each other.
struct Subject {
    QString code;  // 科目代号
    QString name;  // 科目名称
    bool operator==(const Subject &) const = default;
};

struct SubjectRow;
enum class EndedSubjects { Include, Exclude };

// A subject as the window that changes it reads it: what its writes compare
// before they write (name, remark and end), and the code they write.
class FinanceSubject {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(FinanceSubject)
    friend std::vector<SubjectRow> readSubjects(const db::Db &db, EndedSubjects ended);
    friend std::optional<SubjectRow> readSubject(const db::Db &db, const QString &code);
};

// One row of 财务科目 as the trees show it.
struct SubjectRow {
    QString code;        // 科目代号
    QString name;        // 科目名称
    QString remark;      // 备注; empty when NULL
    QString parentCode;  // 上级科目代号; empty when NULL
    QDate endDate;       // 终止日期; null while the subject is in use
    // As read, for a window that changes the subject; the readers below
    // always give one.
    std::optional<db::Image<FinanceSubject>> image;
    bool ended() const { return endDate.isValid(); }
};

// The subjects, shorter codes first, then by code.
std::vector<SubjectRow> readSubjects(const db::Db &db, EndedSubjects ended);
// One subject as stored now; nothing when there is none with that code.
std::optional<SubjectRow> readSubject(const db::Db &db, const QString &code);

// One subject placed in the tree.
struct SubjectTreeEntry {
    SubjectRow row;
    QString key;        // "$" + code
    QString text;       // code + " " + name
    QString parentKey;  // key of the parent node; empty at the top level
    int depth = 0;
};

struct SubjectTreeLayout {
    std::vector<SubjectTreeEntry> entries;
    // Why the building stopped early, or with BrokenParents::HangAtTop the
    // first row (in the order of `rows`) whose parent was broken; "" when
    // every parent was sound.
    QString stoppedBy;
};

// What a parent code that names no row, or that closes a loop, does.
enum class BrokenParents {
    StopBuilding,  // the building stops there (the subject windows)
    HangAtTop,     // only that subject stands at the top level; the rest is whole
};

// Orders the rows as a tree control adds them: every node after its parent,
// each node's subtree right after it, siblings in the order of `rows`.
//
// Every row gets a node (a code met a second time is left out), and the
// building always ends. Subjects are hung under their parents from the last
// row back to the first. A subject whose parent code names no row in `rows`,
// or whose parent is the subject itself or hangs under it, is broken: with
// StopBuilding the first one met stops the building (the subjects handled
// before keep their places, it and the rows before it stand at the top
// level); with HangAtTop it alone stands at the top level. `stoppedBy` says
// why.
SubjectTreeLayout arrangeSubjectTree(const std::vector<SubjectRow> &rows,
                                     BrokenParents broken = BrokenParents::StopBuilding);

// Empties the tree and fills it with the arranged rows, every node with
// picture 1; `decorate` is called for each node (tag, colour) as it is added.
// Returns the layout's `stoppedBy`.
QString fillSubjectTree(TreeView *tree, const std::vector<SubjectRow> &rows,
                        const std::function<void(Node *, const SubjectRow &)> &decorate = {},
                        BrokenParents broken = BrokenParents::StopBuilding);

// Node keys and texts of subjects.
QString subjectKey(const QString &code);
QString subjectCodeFromKey(const QString &key);
QString subjectText(const QString &code, const QString &name);

}  // namespace core
