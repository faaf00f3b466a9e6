#pragma once
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// The countersign circulation of a register contract: its actual path
// (合同实际流转路径设置), the records its posts answer (合同流转信息表) and
// the circulation columns of 合同信息. Every window that moves a
// circulation goes through these functions; each runs in one transaction and
// checks the state it acts on in its statements, so two workstations never
// take a decision twice.
namespace contracts::circulation {

inline const QString kAlreadySubmitted = QStringLiteral("该合同已经提交流转");
inline const QString kNoSteps = QStringLiteral("如果要提交会签，必须设置一个以上会签环节");

// One step of a path as a window puts it together.
struct Step {
    QString department;  // 职能部门编号
    QString post;        // 岗位代号
    bool decisionRight = false;
};

enum class Mode { Parallel, Sequential };

// Stores the path (steps in order; parallel: 环节序号 0 everywhere,
// sequential: 1..n), the first pending records and the server's submission
// time. Only while the contract is not submitted: a second press or another
// workstation gets ChangedMeanwhile and nothing is written twice.
db::WriteResult submit(const db::Db &db, const QString &number, const std::vector<Step> &steps, Mode mode);

enum class Answer { Agree, Disagree };

// The answer of the holder `userId` to the pending record `recordId`: writes
// the pending records of the user's posts (sequential: of the current step),
// then opens the next step or ends the circulation as the records say. A
// record answered meanwhile, or a contract no longer in circulation, gives
// ChangedMeanwhile.
db::WriteResult answer(const db::Db &db, qint64 recordId, const QString &userId, Answer answer,
                       const QString &opinion);

// The circulation state as 合同信息 stores it.
enum class State { NotSubmitted, InCirculation, Passed, NotPassed, Missing };
State state(const db::Db &db, const QString &number);

// What a window opened by contract number needs of the contract; nullopt
// when no contract has that number.
struct ContractHead {
    QString name, typeCode;
    State state = State::Missing;
};
std::optional<ContractHead> contractHead(const db::Db &db, const QString &number);
inline const QString kNoSuchContract = QStringLiteral("没有此合同编号");

// A pending record waiting for one of the user's posts, oldest submission
// first.
struct InTrayEntry {
    qint64 recordId = 0;
    QString number, name;
    QDate signing;
    QString category, subject;  // the type's 合同类别 and 对应科目
    QString text() const;       // "number name[signing date]"
};
std::vector<InTrayEntry> inTray(const db::Db &db, const QString &userId);

// A record of a contract, in 环节序号 order, for the opinions grid.
struct Opinion {
    qint64 id = 0;
    int step = 0;
    QString department;  // code, a blank, name
    QString holder;
    QDateTime answered;
    QString opinion;
    QVariant agreed;  // NULL while pending
};
std::vector<Opinion> opinions(const db::Db &db, const QString &number);

// A row of a contract's actual path.
struct PathRow {
    qint64 id = 0;
    int step = 0;
    Step what;
    bool parallel = false;
};
std::vector<PathRow> path(const db::Db &db, const QString &number);

// A step shown in a path grid: the step and its texts ("code name").
struct ShownStep {
    Step step;
    QString departmentText, postText;
};

// A type's default path as the submission window starts from it: the
// type's mode (parallel when no type has that name) and its steps in
// 环节序号 order; a step whose department or post no longer exists drops out.
struct DefaultPath {
    bool typeFound = false;
    bool parallel = true;
    std::vector<ShownStep> steps;
};
DefaultPath defaultPathOfType(const db::Db &db, const QString &typeName);
DefaultPath defaultPathOfTypeCode(const db::Db &db, const QString &typeCode);

// The posts of a department for a path chooser: code and "code name [holder]";
// only those not ended when `currentOnly`.
struct PostChoice {
    QString code, text;
};
std::vector<PostChoice> departmentPosts(const db::Db &db, const QString &department, bool currentOnly = false);

// The names the in-tray shows beside a contract's codes.
struct ContractNames {
    QString typeName, supplierName, departmentName;
};
ContractNames contractNames(const db::Db &db, const QString &number);

}  // namespace contracts::circulation
