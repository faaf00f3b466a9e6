#pragma once
#include "contracts/ContractActing.h"
#include "core/ActingUser.h"
#include "core/LogonContext.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/StateTable.h"
#include "platform/db/WriteResult.h"

#include <QDateTime>
#include <QString>
#include <functional>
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

// ------------------------------------------------------- what acts on it

// A submission is the act of the window it is made in (ContractActing.h):
// the countersign submission window belongs to the contract editor (the
// register list's right, within the departments the register reaches), the
// circulation submission window is a menu item of its own that takes any
// contract by number.
enum class SubmittedFrom { Editor, SubmissionWindow };

}  // namespace contracts::circulation

// The register editor reads the circulation's image with its own, from one
// row (ContractRegisterData.h).
namespace contracts::reg {
struct Contract;
std::optional<Contract> loadContract(const db::Db &db, qint64 id);
std::optional<Contract> loadContractByNumber(const db::Db &db, const QString &number);
}  // namespace contracts::reg

namespace contracts::circulation {

// ------------------------------------------------------- the images

struct ContractHead;
struct EditedPath;
struct InTrayEntry;

// The contract as the circulation windows and the register editor read it,
// the whole row: every write of a circulation holds the contract as its
// window read it, so a contract changed meanwhile (another submission, a
// type changed, a circulation ended, its amount or counterpart changed) is
// changed meanwhile, not passed unseen.
class CirculatedContract {
public:
    static const db::RecordShape &shape();
    static constexpr bool kContract = true;

private:
    TESSALY_IMAGE_READERS(CirculatedContract)
    friend std::optional<ContractHead> contractHead(const db::Db &db, const QString &number);
    friend std::optional<reg::Contract> reg::loadContract(const db::Db &, qint64);
    friend std::optional<reg::Contract> reg::loadContractByNumber(const db::Db &, const QString &);
};

// A step of a contract's actual path (合同实际流转路径设置), as the path
// editor lists it: a step deleted or moved is compared as read and must be
// under the contract the editor holds.
class PathStep : public db::RowUnderValue<CirculatedContract, u"合同编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(PathStep)
    friend EditedPath pathForEditing(const db::Db &db, const QString &number);
};

// A pending countersign record (合同流转信息表), as the in-tray lists it: an
// answer takes its list handle; nothing of the record is shown to compare.
class CountersignRecord {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(CountersignRecord)
    friend std::vector<InTrayEntry> inTray(const db::Db &db, const QString &userId);
};

// ------------------------------------------------------- the state table
// A circulation is the contract's, written in the circulation columns of its
// 合同信息 row. Every write of a circulation, and of the rows under it (its
// path and its records), first holds that row, and the one table below says
// whether the circulation's state offers the write.

// The states of a circulation. Before submission the contract's own state
// decides: a contract being signed may be submitted (Open), one void, in
// force, finished or without a state may not (Closed).
enum class Phase { Open, Closed, Running, Passed, NotPassed };
enum class Action { Submit, ApproveDirectly, Answer, EditPath };
const db::StateTable<Phase, Action> &circulationStates();

// Why the user may not act here now, nothing when he may: he must stand at
// the post he logged in with (core::standingRefusal: not left, the post in
// force and his; a context naming the superuser stands nowhere and may
// not: he acts through his own log-in's ActingUser), and, when `control`
// is named, that post must be granted it (the refusal then reads `noRight`).
// The attachments' check until they take the acting user; the circulation's
// writes check the acting user inside their transactions (core::actAs).
std::optional<QString> actingRefusal(const db::Db &db, const core::LogonContext &who, const QString &control = {},
                                     const QString &noRight = {});

// Why a step cannot be stored (nothing when it can): its department or
// post does not exist, the post is not the department's, or nobody can
// answer it (the post has ended, or nobody who has not left holds it;
// core::unansweredPost). A path with such a step would wait for ever.
std::optional<QString> stepRefusal(const db::Db &db, const Step &step);

// Why the contract cannot be submitted now, nothing when it can: it is not
// there (kNoSuchContract), it was submitted (kAlreadySubmitted), or its state
// offers no submission (void, finished, in force; the editor's rule).
std::optional<QString> submissionRefusal(const db::Db &db, const QString &number);

// Stores the path (steps in order; parallel: 环节序号 0 everywhere,
// sequential: 1..n), the first pending records and the server's submission
// time with the step the circulation starts at (合同信息.环节序号, which
// keeps the circulation's kind), for the contract as the window read it.
// The acting user must stand at his post, hold the right of the window it is
// submitted from (`from`) and, from the editor, reach the contract's
// department; the superuser, logged in as such, may submit. Only while the
// circulation is Open, and only steps somebody can answer (Refused
// otherwise, nothing written; a second press, another workstation or a
// contract voided meanwhile is refused with the state's reason, a contract
// otherwise changed meanwhile is changed meanwhile). The same post twice
// makes two steps.
db::WriteResult submit(const db::Db &db, const core::ActingUser &user, const db::Image<CirculatedContract> &contract,
                       const std::vector<Step> &steps, Mode mode, SubmittedFrom from);

enum class Answer { Agree, Disagree };

// The acting user's answer to a pending record of his in-tray: writes the
// pending records of the posts he holds now (core::heldByUser; sequential: of
// the current step), then opens the next step or ends the circulation as the
// records say. The user must stand at the post he logged in with and hold
// the in-tray's right. A record answered meanwhile gives ChangedMeanwhile, a
// contract no longer in circulation is refused; a record whose post the
// user does not hold now is Refused, naming the contract, the step and why
// (the post ended or has not started, he has left, the post is another's).
db::WriteResult answer(const db::Db &db, const core::ActingUser &user, const db::ListHandle<CountersignRecord> &record,
                       Answer answer, const QString &opinion);

// The circulation state as 合同信息 stores it.
enum class State { NotSubmitted, InCirculation, Passed, NotPassed, Missing };
State state(const db::Db &db, const QString &number);

// What a window opened by contract number needs of the contract, with its
// image for the writes; nullopt when no contract has that number.
struct ContractHead {
    QString name, typeCode;
    State state = State::Missing;
    std::optional<db::Image<CirculatedContract>> image;
};
std::optional<ContractHead> contractHead(const db::Db &db, const QString &number);
inline const QString kNoSuchContract = QStringLiteral("没有此合同编号");

// A pending record waiting for a post the user holds now, oldest submission
// first.
struct InTrayEntry {
    qint64 recordId = 0;
    QString number, name;
    QDate signing;
    QString category, subject;  // the type's 合同类别 and 对应科目
    std::optional<db::ListHandle<CountersignRecord>> record;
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

// The posts of a department that a path chooser offers: only those somebody
// can answer (in force, held by an employee who has not left; stepRefusal
// refuses the others). Code, "code name", "code name [holder]" and a tree
// node's text "code name holder".
struct PostChoice {
    QString code, codeAndName, text, nodeText;
};
std::vector<PostChoice> departmentPosts(const db::Db &db, const QString &department);

// The names the in-tray shows beside a contract's codes.
struct ContractNames {
    QString typeName, supplierName, departmentName;
};
ContractNames contractNames(const db::Db &db, const QString &number);

// ----------------------------------------------------------- path editing
// The actual path of a contract in circulation is edited step by step; each
// edit holds the circulation as the editor read it for EditPath (only while
// it runs), and only for a user who stands at his post and whose post is
// granted the path editor (kPathEditControl), or the superuser.

inline const QString kStepCirculated = QStringLiteral("已经流转不能删除！");
inline const QString kStepMoveCirculated = QStringLiteral("已经流转不能改变环节序号！");
inline const QString kNotInCirculation = QStringLiteral("该合同不在流转之中，不能修改流转路径！");

// A step of the path editor's grid; a step whose department or post is gone
// is not listed. `circulated`: sequential, a step up to the current one (a
// record of its number exists, pending included); parallel, a step whose
// post has answered. Such a step is neither moved nor deleted.
struct EditedStep {
    qint64 id = 0;
    int step = 0;
    Step what;
    QString departmentText, postText;  // "code name"
    bool parallel = false;             // the row's own 单级流转
    bool circulated = false;
    std::optional<db::Image<PathStep>> image;
};
struct EditedPath {
    bool parallel = false;  // the circulation's kind (isParallel)
    std::vector<EditedStep> steps;
    // Every path row of the contract as read, listed or not: a delete
    // renumbers the steps after the one picked.
    std::optional<db::ListImage<PathStep>> image;
};
// The kind of a submitted circulation: parallel when its submission stamped
// step 0 into 合同信息.环节序号. For a contract another program submitted
// without the stamp, as its first record (step 0: parallel) or else its
// path's first row says; with neither, parallel.
bool isParallel(const db::Db &db, const QString &number);
EditedPath pathForEditing(const db::Db &db, const QString &number);

// The contract and its path as a step write of the path editor left them,
// read before it committed: what the editor shows and holds after its own
// write (`saved` of the writes below, when given).
struct PathAsSaved {
    std::optional<ContractHead> head;
    EditedPath path;
};

// Appends a step: parallel, at 0 with its pending record at once (even when
// every earlier post was deleted); sequential, numbered after every stored
// step. A post already on the path, or one nobody can answer, is refused.
// Done with the new row's ID.
db::WriteResult addPathStep(const db::Db &db, const core::ActingUser &user,
                            const db::Image<CirculatedContract> &contract, const Step &step,
                            PathAsSaved *saved = nullptr);
// Deletes a step that has not circulated, as the editor listed it under the
// contract, in the path as the editor read it (ChangedMeanwhile when a step
// was added, removed or changed meanwhile). Sequential: later steps move up
// by one. Parallel: the post's
// pending record goes too, and when nothing is pending any more and
// somebody agreed the circulation ends as the answers say; with no
// agreement it stays open for a post to be added.
db::WriteResult deletePathStep(const db::Db &db, const core::ActingUser &user,
                               const db::Image<CirculatedContract> &contract, const db::ListImage<PathStep> &pathAsRead,
                               const db::Image<PathStep> &step, PathAsSaved *saved = nullptr);
// Swaps a sequential step with its listed neighbour, both as the editor
// listed them: `neighbour` must be the step right before or after it now.
// Neither may have circulated; a neighbour that has circulated is left, and
// nothing is written (Done with value false).
db::WriteResult movePathStep(const db::Db &db, const core::ActingUser &user,
                             const db::Image<CirculatedContract> &contract, const db::Image<PathStep> &step,
                             const db::Image<PathStep> &neighbour, PathAsSaved *saved = nullptr);

// Approves a contract whose type has no default path without circulation:
// submitted and ended on the server's date, passed, 审批通过; no path and no
// record. The act of the contract editor: the acting user must hold the
// register's right and reach the contract's department (or be the
// superuser); only while the circulation is Open (refused otherwise);
// ChangedMeanwhile when the contract changed since the editor read it, or
// its type got a path meanwhile. `approved` (when given) runs once the
// contract is approved, before the commit: the caller reads what was written.
db::WriteResult approveDirectly(const db::Db &db, const core::ActingUser &user,
                                const db::Image<CirculatedContract> &contract,
                                const std::function<void()> &approved = {});

}  // namespace contracts::circulation
