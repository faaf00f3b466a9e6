// The writes of contract circulation: submission, answers, path edits and
// direct approval; contract types with their default paths; the files
// attached to contracts.
#include "WriteTable.h"

#include "contracts/ContractAttachments.h"
#include "contracts/ContractCirculation.h"
#include "contracts/ContractRegisterData.h"
#include "contracts/ContractTypes.h"
#include "platform/util/Dates.h"

#include <QFile>
#include <QTemporaryDir>

namespace writes {
namespace {

namespace cc = contracts::circulation;
namespace ct = contracts::types;
namespace ca = contracts::attachments;

// Takes department and post from the same actor, so the two agree unless a probe later alters one
// of them. The order inside the braces must follow the fields of Step.
cc::Step stepAt(const Actor &a, bool right = false) { return {a.dept, a.post, right}; }

// A contract of its own, being signed, of a type of its own without a
// default path.
QString newContract(World &w) {
    // Both keys are unique because one world can hold several of these contracts: the other-row
    // probes call this a second time in the same case.
    const QString number = w.unique(QStringLiteral("WHT"));
    const QString type = w.unique(QStringLiteral("WT"));
    // The type goes in without any row in 合同类型流转路径设置. Direct approval depends on that: its battery
    // has a probe that adds such a row and so spoils the approval.
    w.db.exec(u("INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别, 对应科目, 字, 单级流转) VALUES (?, ?, '付款合同', '', 'W', 1)"),
              {type, u("试写类型") + type});
    // Department 002 is what the department probes turn on: actors of 002 count as the contract's
    // own department, those of 003 as another. The circulation columns stay unset, so the contract
    // starts as not yet submitted.
    w.db.exec(u("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对方单位, 对应部门, 合同状态, 合同金额)"
                " VALUES (?, ?, ?, '对方', '002', '签约中', 1000)"),
              {number, u("试写合同") + number, type});
    return number;
}

// Puts the contract's circulation into `phase`, as another workstation
// would have moved it.
void putInPhase(World &w, const QString &number, cc::Phase phase) {
    // Ended phases are a subset of submitted ones. Passed therefore writes today, today and 1,
    // NotPassed today, today and 0, and Running today with two NULLs. Open and Closed write three
    // NULLs and differ by 合同状态 alone.
    const bool submitted = phase == cc::Phase::Running || phase == cc::Phase::Passed || phase == cc::Phase::NotPassed;
    const bool ended = phase == cc::Phase::Passed || phase == cc::Phase::NotPassed;
    // Goes through the second connection and touches the contract row alone: path rows and pending
    // records stay as the arrangement left them, and an image read earlier no longer matches the
    // row.
    w.other.exec(u("UPDATE 合同信息 SET 提交日期 = ?, 流转结束日期 = ?, 流转通过 = ?, 合同状态 = ? WHERE 合同编号 = ?"),
                 {submitted ? QVariant(w.today) : QVariant(), ended ? QVariant(w.today) : QVariant(),
                  ended ? QVariant(phase == cc::Phase::Passed ? 1 : 0) : QVariant(),
                  phase == cc::Phase::Closed ? u("已作废") : u("签约中"), number});
}

// The name becomes the label of a state probe. The switch has no default, so a compiler that
// checks enum switches can point out a phase added later; such a phase would get an empty label.
QString phaseName(cc::Phase p) {
    switch (p) {
    case cc::Phase::Open: return u("未提交");
    case cc::Phase::Closed: return u("已作废未提交");
    case cc::Phase::Running: return u("流转中");
    case cc::Phase::Passed: return u("流转通过");
    case cc::Phase::NotPassed: return u("流转未通过");
    }
    return {};
}

// One probe per state the action is not offered in, read from the table.
template <class Case>
void probeStates(Add<Case> &entry, cc::Action action) {
    // The phases are asked of the circulation's own table, so a change of its rules changes the
    // probes without an edit here. The lambda takes p by value because it runs after the loop has
    // moved on.
    for (const cc::Phase p : cc::circulationStates().statesRefusing(action))
        entry.probe(Probe::StateNotOffered, phaseName(p), [p](World &w, Case &c) { putInPhase(w, c.number, p); });
}

// A step whose post nobody can answer: it ended, nobody holds it, its holder
// left.
template <class Case>
void probeUnansweredStep(Add<Case> &entry, Actor Case::*stepHolder) {
    // The pointer to member lets one helper serve different case types: SubmitCase names its
    // second actor, PathCase its added one. It is resolved when the probe runs, so it finds the
    // actor that the arrangement created.
    entry.probe(Probe::PostEnded, u("环节岗位已终止"),
                [stepHolder](World &w, Case &c) { w.unseat(c.*stepHolder, Probe::PostEnded); });
    entry.probe(Probe::PostVacant, u("环节岗位无人"),
                [stepHolder](World &w, Case &c) { w.unseat(c.*stepHolder, Probe::PostVacant); });
    entry.probe(Probe::EmployeeLeft, u("环节岗位的人员已离职"),
                [stepHolder](World &w, Case &c) { w.unseat(c.*stepHolder, Probe::EmployeeLeft); });
}

// Counts the steps of the path, whether or not their turn has come. Compare pendingPosts, which
// reads the records waiting for an answer.
int pathRows(World &w, const QString &number) {
    return w.db.scalar(u("SELECT COUNT(*) FROM 合同实际流转路径设置 WHERE 合同编号 = ?"), {number}).toInt();
}
// A record without a date is unanswered. Ordering by ID gives the order in which the records were
// written, so checks can compare whole lists. In a parallel circulation each post on the path
// shows up at once; in a sequential one of three steps only the first does.
QStringList pendingPosts(World &w, const QString &number) {
    QStringList out;
    for (const QSqlRecord &r : w.db.rows(u("SELECT 岗位编号 FROM 合同流转信息表 WHERE 合同编号 = ? AND 日期 IS NULL ORDER BY ID"),
                                         {number}))
        out << r.value(0).toString();
    return out;
}

// These texts must stay above the batteries. Objects at namespace scope are initialised in the
// order of their definition within a file, and the batteries use the texts while they are being
// initialised themselves.
const QString kOnlyOneAct = u("one act on one contract: a step twice in it is probed where a path takes steps");
const QString kAnyDepartment =
    u("the circulation windows take any contract by number, for whom the menu grants them; departments do not limit them");

// ------------------------------------------------------------- the contract as read

// The contract as the circulation windows read it.
db::Image<cc::CirculatedContract> circulated(World &w, const QString &number) {
    // Dereferences the head and its image without a check, so the number must belong to an
    // existing contract. Read it before a probe changes the row: the image stands for what the
    // user had on screen.
    return *cc::contractHead(w.db, number)->image;
}

void renameMeanwhile(World &w, const QString &number) {
    // The name plays no part in the circulation's state or path. A write that notices this change
    // does so by comparing the contract with its image, not by checking the circulation columns.
    w.other.exec(u("UPDATE 合同信息 SET 合同名称 = '另一工作站改过' WHERE 合同编号 = ?"), {number});
}

// ------------------------------------------------------------- submission

struct SubmitCase {
    QString number;
    Actor submitter, first, second;
    std::vector<cc::Step> steps;
    cc::Mode mode = cc::Mode::Parallel;
    cc::SubmittedFrom from = cc::SubmittedFrom::SubmissionWindow;
    // Empty until the arrangement reads the contract; the act dereferences it. Code that replaces
    // number must replace this too, or act and check would look at different contracts.
    std::optional<db::Image<cc::CirculatedContract>> asRead;
};

// The initialiser does the work: it runs when the program starts and registers the battery with
// its probes. The bool merely gives the lambda a variable to initialise.
const bool kSubmit = [] {
    Add<SubmitCase> e("contracts::circulation::submit", "contracts", "合同信息");
    e.arrange([](World &w, SubmitCase &c) {
         c.number = newContract(w);
         // Read before any probe runs, so whatever a probe then writes through w.other makes this
         // image stale, as it would for a user with an open window.
         c.asRead = circulated(w, c.number);
         c.submitter = w.actor(QStringLiteral("002"), {contracts::kSubmissionControl});
         c.first = w.actor();
         c.second = w.actor(QStringLiteral("005"));
         // The second step carries the right, the first does not, and their posts lie in different
         // departments, so the path is not uniform in either respect.
         c.steps = {stepAt(c.first), stepAt(c.second, true)};
     })
        .act([](World &w, SubmitCase &c) {
            // The contract is named by its image alone; c.number serves the checks and the probes.
            return Outcome::of(cc::submit(w.db, c.submitter.acting(), *c.asRead, c.steps, c.mode, c.from));
        })
        .checkDone([](World &w, SubmitCase &c) {
            // Two steps give two path rows. Because the mode is parallel, both posts also have a
            // pending record straight away.
            EXPECT_EQ(pathRows(w, c.number), 2);
            EXPECT_EQ(pendingPosts(w, c.number), (QStringList{c.first.post, c.second.post}));
            EXPECT_TRUE(cc::isParallel(w.db, c.number));
        })
        .probe(Probe::ChangedMeanwhile, "另一工作站已提交", [](World &w, SubmitCase &c) {
            // The rival submission uses the very image the case holds and must succeed, hence the
            // assertion. Otherwise the case's own submission would meet an unchanged contract and
            // the probe would prove nothing.
            ASSERT_TRUE(cc::submit(w.other, c.submitter.acting(), *c.asRead, {stepAt(c.first)}, cc::Mode::Sequential, c.from)
                            .isDone());
        })
        .probe(Probe::ChangedMeanwhile, "另一工作站改了合同名称", [](World &w, SubmitCase &c) { renameMeanwhile(w, c.number); })
        .probe(Probe::DeletedMeanwhile, "合同被删", [](World &w, SubmitCase &c) {
            w.other.exec(u("DELETE FROM 合同信息 WHERE 合同编号 = ?"), {c.number});
        })
        .sound(
            Probe::OtherRowImage, "另一份合同",
            [](World &w, SubmitCase &c) {
                // Number and image are exchanged together, so this is a consistent submission of
                // another contract and must go through. The check then reads the new number.
                c.number = newContract(w);
                c.asRead = circulated(w, c.number);
            },
            [](World &w, SubmitCase &c) { EXPECT_EQ(pendingPosts(w, c.number), (QStringList{c.first.post, c.second.post})); })
        .actor(&SubmitCase::submitter, {.superuser = true})
        .sound(
            Probe::Superuser, "超级用户提交", [](World &w, SubmitCase &c) { c.submitter = w.superuser(); },
            [](World &w, SubmitCase &c) { EXPECT_EQ(cc::state(w.db, c.number), cc::State::InCirculation); })
        .probe(Probe::NoRight, "合同信息的岗位从编辑器提交之外的窗口提交",
               [](World &w, SubmitCase &c) { c.submitter = w.actor(QStringLiteral("002"), {contracts::kRegisterControl}); })
        .probe(Probe::OtherDepartment, "别的部门的用户从合同编辑器提交", [](World &w, SubmitCase &c) {
            // The window decides which rule applies. From the editor the submitter's department
            // counts, and 003 is not the contract's 002.
            c.from = cc::SubmittedFrom::Editor;
            c.submitter = w.actor(QStringLiteral("003"), {contracts::kRegisterControl});
        })
        .sound(
            Probe::OtherDepartment, "本部门的用户从合同编辑器提交",
            [](World &w, SubmitCase &c) {
                // The counterpart of the probe above: same window and same right, but department
                // 002. Together they show that the department alone makes the difference.
                c.from = cc::SubmittedFrom::Editor;
                c.submitter = w.actor(QStringLiteral("002"), {contracts::kRegisterControl});
            },
            [](World &w, SubmitCase &c) { EXPECT_EQ(cc::state(w.db, c.number), cc::State::InCirculation); })
        .probe(Probe::CodeMissing, "环节岗位不存在", [](World &, SubmitCase &c) { c.steps[1].post = u("NO-SUCH"); })
        .probe(Probe::CodeMissing, "岗位不属于该部门", [](World &, SubmitCase &c) { c.steps[1].department = c.first.dept; })
        .probe(Probe::CodeWithBlanks, "岗位代号带空格",
               [](World &, SubmitCase &c) { c.steps[0].post = QLatin1Char(' ') + c.steps[0].post + QLatin1Char(' '); })
        .sound(Probe::SameRowTwice, "同一岗位两个环节",
               [](World &, SubmitCase &c) {
                   // The path becomes first, second, first. Passing front() to push_back on the
                   // same vector is allowed even if the vector has to grow. Sequential mode keeps
                   // the repeated post from being asked twice at once.
                   c.mode = cc::Mode::Sequential;
                   c.steps.push_back(c.steps.front());
               },
               [](World &w, SubmitCase &c) {
                   // Three path rows but one pending record: the post's second turn comes later,
                   // after the step between.
                   EXPECT_EQ(pathRows(w, c.number), 3) << "the Part keeps a post twice as two steps";
                   EXPECT_EQ(pendingPosts(w, c.number), QStringList{c.first.post});
               })
        .probe(Probe::LongText, "岗位代号五千字", [](World &, SubmitCase &c) { c.steps[0].post = longText(); })
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk, kNoFile);
    probeStates(e, cc::Action::Submit);
    // Unseats the second step's post, so a check that stopped at the first step of the path would
    // not notice.
    probeUnansweredStep(e, &SubmitCase::second);
    return true;
}();

// ------------------------------------------------------------- answers

struct AnswerCase {
    QString number;
    Actor answerer, other;
    // The handle comes from the answerer's in-tray. The arrangement must submit the contract
    // before looking there, and the act dereferences what was found.
    std::optional<db::ListHandle<cc::CountersignRecord>> record;
    QString opinion = u("同意");
};

// The answerer's pending record of the contract, as his in-tray lists it.
std::optional<db::ListHandle<cc::CountersignRecord>> inTrayRecord(World &w, const Actor &a, const QString &number) {
    // The in-tray belongs to a user and may list several contracts, so the number picks the entry.
    // If the user has two entries for one contract, the first is returned; if none, the result is
    // empty.
    for (const cc::InTrayEntry &e : cc::inTray(w.db, a.userId))
        if (e.number == number)
            return e.record;
    return std::nullopt;
}

// A parallel circulation of a contract of its own along the answerer's post
// and another department's.
QString submittedAlong(World &w, const Actor &submitter, const Actor &a, const Actor &b) {
    // Submits through the real write instead of inserting rows, so the path, the pending records
    // and the contract's dates agree with each other.
    const QString number = newContract(w);
    const db::WriteResult r = cc::submit(w.db, submitter.acting(), circulated(w, number), {stepAt(a), stepAt(b, true)},
                                         cc::Mode::Parallel, cc::SubmittedFrom::SubmissionWindow);
    // Throws because this function returns a value: the ASSERT macros of GoogleTest can be used
    // only in functions returning void.
    if (!r.isDone())
        throw db::DbError(-1, u("试写合同未能提交：") + r.reason);
    return number;
}

const bool kAnswer = [] {
    Add<AnswerCase> e("contracts::circulation::answer", "contracts", "合同流转信息表");
    e.arrange([](World &w, AnswerCase &c) {
         // The answerer also submits the contract, so he needs the submission right besides the
         // in-tray's.
         c.answerer = w.actor(QStringLiteral("002"), {contracts::kInTrayControl, contracts::kSubmissionControl});
         c.other = w.actor(QStringLiteral("005"), {contracts::kInTrayControl});
         c.number = submittedAlong(w, c.answerer, c.answerer, c.other);
         c.record = inTrayRecord(w, c.answerer, c.number);
     })
        .act([](World &w, AnswerCase &c) {
            return Outcome::of(cc::answer(w.db, c.answerer.acting(), *c.record, cc::Answer::Agree, c.opinion));
        })
        .checkDone([](World &w, AnswerCase &c) {
            // One of two parallel posts has answered, so the other's record remains and the
            // circulation has not ended yet.
            EXPECT_EQ(pendingPosts(w, c.number), QStringList{c.other.post});
            EXPECT_EQ(cc::state(w.db, c.number), cc::State::InCirculation);
        })
        .probe(Probe::ChangedMeanwhile, "另一工作站已会签", [](World &w, AnswerCase &c) {
            // Setting the date is what turns a pending record into an answered one. The handle
            // still names an existing row, but the row is no longer the one the in-tray listed.
            w.other.exec(u("UPDATE 合同流转信息表 SET 日期 = ?, 同意 = 1 WHERE 合同编号 = ? AND 岗位编号 = ?"),
                         {w.today, c.number, c.answerer.post});
        })
        .probe(Probe::DeletedMeanwhile, "记录被删", [](World &w, AnswerCase &c) {
            w.other.exec(u("DELETE FROM 合同流转信息表 WHERE 合同编号 = ? AND 岗位编号 = ?"), {c.number, c.answerer.post});
        })
        .sound(
            Probe::OtherRowImage, "另一份合同的待会签记录",
            [](World &w, AnswerCase &c) {
                // The same two actors get a second contract, so the answerer's in-tray now holds
                // two records. The number decides which one is answered, and the check looks at
                // that contract.
                c.number = submittedAlong(w, c.answerer, c.answerer, c.other);
                c.record = inTrayRecord(w, c.answerer, c.number);
            },
            [](World &w, AnswerCase &c) { EXPECT_EQ(pendingPosts(w, c.number), QStringList{c.other.post}); })
        .probe(Probe::OtherDepartment, "他部门岗位的记录",
               [](World &w, AnswerCase &c) { c.record = inTrayRecord(w, c.other, c.number); })
        .actor(&AnswerCase::answerer)
        .na(Probe::CodeMissing, u("takes the in-tray's list handle: a record no more is the deleted-meanwhile probe"))
        .na(Probe::CodeWithBlanks, u("names nothing typed: the user comes from the log-in, the record from the in-tray"))
        .probe(Probe::LongText, "意见五千字", [](World &, AnswerCase &c) { c.opinion = longText(); })
        .na(Probe::SameRowTwice, u("answers one record; a user holding two posts of one path answers both, as the Part says"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk, kNoFile);
    // These probes alter the contract row and leave the pending record undated. The record alone
    // would still look answerable, so the refusal has to come from the contract's state.
    probeStates(e, cc::Action::Answer);
    return true;
}();

// ------------------------------------------------------------- path edits

struct PathCase {
    QString number;
    Actor editor, first, second, added;
    cc::Step step;
    std::optional<db::Image<cc::CirculatedContract>> asRead;
    // The row is the step being edited. The neighbour is the step it changes places with, and is
    // used by the move alone.
    std::optional<db::Image<cc::PathStep>> row, neighbour;
    std::optional<db::ListImage<cc::PathStep>> path;  // the path the editor read
};

// The step of the post as the path editor lists it.
std::optional<db::Image<cc::PathStep>> listedStep(World &w, const QString &number, const QString &post) {
    // Gives the step's image, which carries the row's key and the values as listed. Should the
    // post stand on the path twice, the first step wins; a post not on it gives an empty result.
    for (const cc::EditedStep &s : cc::pathForEditing(w.db, number).steps)
        if (s.what.post == post)
            return s.image;
    return std::nullopt;
}

// A circulation of `mode` along the posts of `first`, `second` and `added`,
// edited by a user granted the path editor.
void circulating(World &w, PathCase &c, cc::Mode mode) {
    // The order matters: the contract and the actors must exist before the submission names them.
    // The editor holds the submission right as well because he submits this circulation himself.
    c.number = newContract(w);
    c.editor = w.actor(QStringLiteral("002"), {contracts::kPathEditControl, contracts::kSubmissionControl});
    c.first = w.actor();
    c.second = w.actor(QStringLiteral("005"));
    c.added = w.actor(QStringLiteral("001"));
    // The same step as the third one submitted below, kept so that the add battery can put it back
    // after taking it off.
    c.step = stepAt(c.added);
    const db::WriteResult r = cc::submit(w.db, c.editor.acting(), circulated(w, c.number),
                                         {stepAt(c.first), stepAt(c.second), stepAt(c.added)}, mode,
                                         cc::SubmittedFrom::SubmissionWindow);
    // On failure this leaves the helper but not its caller: the arrangement goes on, with the
    // failure recorded.
    ASSERT_TRUE(r.isDone()) << r.reason.toStdString();
    // Read only now, because the submission has changed the contract. An image from before it
    // would make each later edit look like a change made meanwhile.
    c.asRead = circulated(w, c.number);
}

const bool kAddPathStep = [] {
    Add<PathCase> e("contracts::circulation::addPathStep", "contracts", "合同实际流转路径设置");
    e.arrange([](World &w, PathCase &c) {
         // The contract's image read here is used for the deletion and again by the act. That
         // works as long as editing the path leaves the contract's own columns as they were.
         circulating(w, c, cc::Mode::Parallel);
         // The step to add is the third post, taken off the path first.
         ASSERT_TRUE(cc::deletePathStep(w.db, c.editor.acting(), *c.asRead, *cc::pathForEditing(w.db, c.number).image,
                                        *listedStep(w, c.number, c.added.post))
                         .isDone());
     })
        .act([](World &w, PathCase &c) { return Outcome::of(cc::addPathStep(w.db, c.editor.acting(), *c.asRead, c.step)); })
        .checkDone([](World &w, PathCase &c) {
            // The added post comes last because its record is written after the other two and the
            // list is ordered by ID.
            EXPECT_EQ(pendingPosts(w, c.number), (QStringList{c.first.post, c.second.post, c.added.post}));
        })
        .probe(Probe::ChangedMeanwhile, "另一工作站已添加该岗位", [](World &w, PathCase &c) {
            // The other workstation adds the same step with the same image, so when the act runs
            // the post already stands on the path.
            ASSERT_TRUE(cc::addPathStep(w.other, c.editor.acting(), *c.asRead, c.step).isDone());
        })
        .probe(Probe::ChangedMeanwhile, "另一工作站改了合同名称", [](World &w, PathCase &c) { renameMeanwhile(w, c.number); })
        .probe(Probe::DeletedMeanwhile, "合同被删", [](World &w, PathCase &c) {
            w.other.exec(u("DELETE FROM 合同信息 WHERE 合同编号 = ?"), {c.number});
        })
        .sound(
            Probe::OtherRowImage, "另一份流转中的合同",
            [](World &w, PathCase &c) {
                // A full circulation is built in a local case, and its number and image are taken
                // over. Editor and step remain those of c, so the check finds the other contract's
                // three posts plus the added one: four.
                PathCase other;
                circulating(w, other, cc::Mode::Parallel);
                c.number = other.number;
                c.asRead = other.asRead;
            },
            [](World &w, PathCase &c) { EXPECT_EQ(pendingPosts(w, c.number).size(), 4); })
        .actor(&PathCase::editor, {.superuser = true})
        .sound(
            Probe::Superuser, "超级用户修改路径", [](World &w, PathCase &c) { c.editor = w.superuser(); },
            [](World &w, PathCase &c) { EXPECT_TRUE(pendingPosts(w, c.number).contains(c.added.post)); })
        .probe(Probe::CodeMissing, "岗位不存在", [](World &, PathCase &c) { c.step.post = u("NO-SUCH"); })
        .probe(Probe::CodeWithBlanks, "岗位代号带空格",
               [](World &, PathCase &c) { c.step.post = QLatin1Char(' ') + c.step.post; })
        .probe(Probe::SameRowTwice, "岗位已在路径上", [](World &, PathCase &c) { c.step = stepAt(c.first); })
        .probe(Probe::LongText, "岗位代号五千字", [](World &, PathCase &c) { c.step.post = longText(); })
        .na(Probe::OtherDepartment, kAnyDepartment)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk, kNoFile);
    probeStates(e, cc::Action::EditPath);
    // The post to be added loses its holder after it was taken off the path, so the add has to
    // look at the post as it is now.
    probeUnansweredStep(e, &PathCase::added);
    return true;
}();

// The probes of an edit of one step, by a user who may edit paths, in a
// circulation that must be running: the step deleted or changed meanwhile,
// or one of another contract's path.
void probeStepAsRead(Add<PathCase> &e) {
    // Shared by the delete and move batteries. Their arrangements must have set c.row, since the
    // probes here read its key. The probes that suit just one of the two stay in its own battery.
    e.probe(Probe::DeletedMeanwhile, "环节被删",
            [](World &w, PathCase &c) {
                w.other.exec(u("DELETE FROM 合同实际流转路径设置 WHERE ID = ?"), {c.row->key()});
            })
        .probe(Probe::ChangedMeanwhile, "另一工作站改了该环节的决策权",
               [](World &w, PathCase &c) {
                   // Flips the flag whatever it was; the steps here were submitted without the
                   // right, so 0 becomes 1. Place and post are unchanged, so the comparison has to
                   // cover this column too.
                   w.other.exec(u("UPDATE 合同实际流转路径设置 SET 决策权 = 1 - 决策权 WHERE ID = ?"), {c.row->key()});
               })
        .probe(Probe::ChangedMeanwhile, "另一工作站改了合同名称", [](World &w, PathCase &c) { renameMeanwhile(w, c.number); })
        .probe(Probe::OtherRowImage, "另一份合同的环节",
               [](World &w, PathCase &c) {
                   // The contract's image stays that of c while the step comes from another
                   // contract's path. Each image is current in itself; it is the pair that does
                   // not fit.
                   PathCase other;
                   circulating(w, other, cc::Mode::Sequential);
                   c.row = listedStep(w, other.number, other.second.post);
               })
        .actor(&PathCase::editor, {.superuser = true})
        .na({Probe::CodeMissing, Probe::CodeWithBlanks, Probe::LongText},
            u("takes the step as the editor listed it; nothing typed names it"))
        .na(Probe::OtherDepartment, kAnyDepartment)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk, kNoFile);
    probeStates(e, cc::Action::EditPath);
}

const bool kDeletePathStep = [] {
    Add<PathCase> e("contracts::circulation::deletePathStep", "contracts", "合同实际流转路径设置");
    e.arrange([](World &w, PathCase &c) {
         // In parallel mode the third post has a pending record from the start, so deleting its
         // step is visible in pendingPosts.
         circulating(w, c, cc::Mode::Parallel);
         c.row = listedStep(w, c.number, c.added.post);
         // Read in the same state as the row and the contract: the deletion takes all three
         // images, and they must describe one moment.
         c.path = cc::pathForEditing(w.db, c.number).image;
     })
        .act([](World &w, PathCase &c) {
            return Outcome::of(cc::deletePathStep(w.db, c.editor.acting(), *c.asRead, *c.path, *c.row));
        })
        .checkDone([](World &w, PathCase &c) {
            EXPECT_EQ(pendingPosts(w, c.number), (QStringList{c.first.post, c.second.post}));
        })
        .probe(Probe::ChangedMeanwhile, "该岗位已会签", [](World &w, PathCase &c) {
            // The step's path row is untouched; what changed is its countersign record. A deletion
            // that compared the path row alone would remove a post that has already answered.
            w.other.exec(u("UPDATE 合同流转信息表 SET 日期 = ?, 同意 = 1 WHERE 合同编号 = ? AND 岗位编号 = ?"),
                         {w.today, c.number, c.added.post});
        })
        .sound(
            Probe::Superuser, "超级用户删除环节", [](World &w, PathCase &c) { c.editor = w.superuser(); },
            [](World &w, PathCase &c) { EXPECT_EQ(pendingPosts(w, c.number), (QStringList{c.first.post, c.second.post})); })
        .na(Probe::SameRowTwice, u("deletes one step"));
    probeStepAsRead(e);
    return true;
}();

const bool kMovePathStep = [] {
    Add<PathCase> e("contracts::circulation::movePathStep", "contracts", "合同实际流转路径设置");
    e.arrange([](World &w, PathCase &c) {
         // Uses sequential mode, where the order of the steps decides who is asked next. The
         // second and third steps are picked, as the first already has its pending record.
         circulating(w, c, cc::Mode::Sequential);
         c.row = listedStep(w, c.number, c.second.post);
         c.neighbour = listedStep(w, c.number, c.added.post);
     })
        .act([](World &w, PathCase &c) {
            return Outcome::of(cc::movePathStep(w.db, c.editor.acting(), *c.asRead, *c.row, *c.neighbour));
        })
        .checkDone([](World &w, PathCase &c) {
            // The two steps exchange their numbers: the second goes from 2 to 3 and the third from
            // 3 to 2. The rows are found by ID, which the move keeps.
            EXPECT_EQ(w.db.scalar(u("SELECT 环节序号 FROM 合同实际流转路径设置 WHERE ID = ?"), {c.row->key()}).toInt(), 3);
            EXPECT_EQ(w.db.scalar(u("SELECT 环节序号 FROM 合同实际流转路径设置 WHERE ID = ?"), {c.neighbour->key()}).toInt(), 2);
        })
        .probe(Probe::ChangedMeanwhile, "环节已被移动", [](World &w, PathCase &c) {
            w.other.exec(u("UPDATE 合同实际流转路径设置 SET 环节序号 = 5 WHERE ID = ?"), {c.row->key()});
        })
        .probe(Probe::ChangedMeanwhile, "相邻环节已被改动", [](World &w, PathCase &c) {
            // Here the moved step itself is current and its neighbour is stale, so both images
            // must be compared before the numbers are exchanged.
            w.other.exec(u("UPDATE 合同实际流转路径设置 SET 决策权 = 1 - 决策权 WHERE ID = ?"), {c.neighbour->key()});
        })
        .sound(
            Probe::Superuser, "超级用户移动环节", [](World &w, PathCase &c) { c.editor = w.superuser(); },
            [](World &w, PathCase &c) {
                EXPECT_EQ(w.db.scalar(u("SELECT 环节序号 FROM 合同实际流转路径设置 WHERE ID = ?"), {c.row->key()}).toInt(), 3);
            })
        .probe(Probe::SameRowTwice, "与自己交换", [](World &, PathCase &c) { c.neighbour = c.row; });
    probeStepAsRead(e);
    return true;
}();

// ------------------------------------------------------------- direct approval

struct ApproveCase {
    QString number;
    Actor approver;
    std::optional<db::Image<cc::CirculatedContract>> asRead;
};

// The circulation's own direct approval and the editor's, which gives back
// the contract as the approval left it: one battery for both.
template <class Act>
void probeDirectApproval(const char *name, Act act) {
    // The act is a template parameter because the two callers pass lambdas of different types.
    // Everything else, from arrangement to probes, is the same for both writes.
    Add<ApproveCase> e(name, "contracts", "合同信息");
    e.arrange([](World &w, ApproveCase &c) {
         c.number = newContract(w);
         c.asRead = circulated(w, c.number);
         // Department 002 matches the contract's, which this write requires; the probe with an
         // approver of 003 shows the other side.
         c.approver = w.actor(QStringLiteral("002"), {contracts::kRegisterControl});
     })
        .act(act)
        .checkDone([](World &w, ApproveCase &c) {
            // No path is submitted and nobody answers: one write takes the contract straight from
            // unsubmitted to passed.
            EXPECT_EQ(cc::state(w.db, c.number), cc::State::Passed);
            // Dated by the server, whatever a workstation's clock says.
            EXPECT_EQ(dates::dateFromDb(w.db.scalar(u("SELECT 提交日期 FROM 合同信息 WHERE 合同编号 = ?"), {c.number})),
                      w.today);
        })
        .probe(Probe::ChangedMeanwhile, "类型已设置流转路径", [](World &w, ApproveCase &c) {
            const Actor holder = w.actor();
            // The INSERT takes the type's code from the contract row, so the new path belongs to
            // exactly that type. The contract row does not change and its image still matches, so
            // the write must look up the type's path itself.
            w.other.exec(u("INSERT INTO 合同类型流转路径设置 (合同类型编号, 部门编号, 岗位编号, 决策权, 环节序号, 单级流转)"
                           " SELECT 合同类型, ?, ?, 0, 1, 0 FROM 合同信息 WHERE 合同编号 = ?"),
                         {holder.dept, holder.post, c.number});
        })
        .probe(Probe::ChangedMeanwhile, "另一工作站改了合同名称", [](World &w, ApproveCase &c) { renameMeanwhile(w, c.number); })
        .probe(Probe::DeletedMeanwhile, "合同被删", [](World &w, ApproveCase &c) {
            w.other.exec(u("DELETE FROM 合同信息 WHERE 合同编号 = ?"), {c.number});
        })
        .sound(
            Probe::OtherRowImage, "另一份合同",
            [](World &w, ApproveCase &c) {
                // The approver stays the same. Both contracts belong to department 002, so
                // approving the second one is within his rights.
                c.number = newContract(w);
                c.asRead = circulated(w, c.number);
            },
            [](World &w, ApproveCase &c) { EXPECT_EQ(cc::state(w.db, c.number), cc::State::Passed); })
        .actor(&ApproveCase::approver, {.superuser = true})
        .sound(
            Probe::Superuser, "超级用户直接审批", [](World &w, ApproveCase &c) { c.approver = w.superuser(); },
            [](World &w, ApproveCase &c) { EXPECT_EQ(cc::state(w.db, c.number), cc::State::Passed); })
        .probe(Probe::OtherDepartment, "别的部门的用户", [](World &w, ApproveCase &c) {
            c.approver = w.actor(QStringLiteral("003"), {contracts::kRegisterControl});
        })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks, Probe::LongText},
            u("takes the contract as the editor read it; nothing typed names it"))
        .na(Probe::SameRowTwice, kOnlyOneAct)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk, kNoFile);
    probeStates(e, cc::Action::ApproveDirectly);
}

const bool kApprove = [] {
    probeDirectApproval("contracts::circulation::approveDirectly", [](World &w, ApproveCase &c) {
        return Outcome::of(cc::approveDirectly(w.db, c.approver.acting(), *c.asRead));
    });
    return true;
}();

const bool kApproveFromTheEditor = [] {
    probeDirectApproval("contracts::reg::approveDirectly", [](World &w, ApproveCase &c) {
        contracts::reg::Contract saved;
        // The saved contract is an output parameter, which the circulation's own approval does not
        // have; this wrapper brings the two calls to one shape.
        const db::WriteResult r = contracts::reg::approveDirectly(w.db, c.approver.acting(), *c.asRead, saved);
        // The output is examined after success only, since the probes bring refusals through here
        // too. It is an EXPECT because the lambda returns a value, which rules out the ASSERT
        // macros.
        if (r.isDone())
            EXPECT_EQ(saved.number, c.number);
        return Outcome::of(r);
    });
    return true;
}();

}  // namespace
}  // namespace writes
