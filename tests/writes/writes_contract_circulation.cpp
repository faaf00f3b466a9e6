// The writes of contract circulation: submission, answers, path edits and
// direct approval; contract types with their default paths; the files
// attached to contracts.
#include "WriteTable.h"

#include "contracts/ContractAttachments.h"
#include "contracts/ContractCirculation.h"
#include "contracts/ContractTypes.h"
#include "platform/util/Dates.h"

#include <QFile>
#include <QTemporaryDir>

namespace writes {
namespace {

namespace cc = contracts::circulation;
namespace ct = contracts::types;
namespace ca = contracts::attachments;

core::LogonContext loggedIn(const Actor &a) {
    core::LogonContext who;
    who.setFields({a.userId, a.name, a.dept, {}, a.post, {}});
    return who;
}

cc::Step stepAt(const Actor &a, bool right = false) { return {a.dept, a.post, right}; }

// A contract of its own, being signed, of a type of its own without a
// default path.
QString newContract(World &w) {
    const QString number = w.unique(QStringLiteral("WHT"));
    const QString type = w.unique(QStringLiteral("WT"));
    w.db.exec(u("INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别, 对应科目, 字, 单级流转) VALUES (?, ?, '付款合同', '', 'W', 1)"),
              {type, u("试写类型") + type});
    w.db.exec(u("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对方单位, 对应部门, 合同状态, 合同金额)"
                " VALUES (?, ?, ?, '对方', '002', '签约中', 1000)"),
              {number, u("试写合同") + number, type});
    return number;
}

qint64 contractId(World &w, const QString &number) {
    return w.db.scalar(u("SELECT ID FROM 合同信息 WHERE 合同编号 = ?"), {number}).toLongLong();
}

// Puts the contract's circulation into `phase`, as another workstation
// would have moved it.
void putInPhase(World &w, const QString &number, cc::Phase phase) {
    const bool submitted = phase == cc::Phase::Running || phase == cc::Phase::Passed || phase == cc::Phase::NotPassed;
    const bool ended = phase == cc::Phase::Passed || phase == cc::Phase::NotPassed;
    w.other.exec(u("UPDATE 合同信息 SET 提交日期 = ?, 流转结束日期 = ?, 流转通过 = ?, 合同状态 = ? WHERE 合同编号 = ?"),
                 {submitted ? QVariant(w.today) : QVariant(), ended ? QVariant(w.today) : QVariant(),
                  ended ? QVariant(phase == cc::Phase::Passed ? 1 : 0) : QVariant(),
                  phase == cc::Phase::Closed ? u("已作废") : u("签约中"), number});
}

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
    for (const cc::Phase p : cc::circulationStates().statesRefusing(action))
        entry.probe(Probe::StateNotOffered, phaseName(p), [p](World &w, Case &c) { putInPhase(w, c.number, p); });
}

// A step whose post nobody can answer: it ended, nobody holds it, its holder
// left.
template <class Case>
void probeUnansweredStep(Add<Case> &entry, Actor Case::*stepHolder) {
    entry.probe(Probe::PostEnded, u("环节岗位已终止"),
                [stepHolder](World &w, Case &c) { w.unseat(c.*stepHolder, Probe::PostEnded); });
    entry.probe(Probe::PostVacant, u("环节岗位无人"),
                [stepHolder](World &w, Case &c) { w.unseat(c.*stepHolder, Probe::PostVacant); });
    entry.probe(Probe::EmployeeLeft, u("环节岗位的人员已离职"),
                [stepHolder](World &w, Case &c) { w.unseat(c.*stepHolder, Probe::EmployeeLeft); });
}

int pathRows(World &w, const QString &number) {
    return w.db.scalar(u("SELECT COUNT(*) FROM 合同实际流转路径设置 WHERE 合同编号 = ?"), {number}).toInt();
}
QStringList pendingPosts(World &w, const QString &number) {
    QStringList out;
    for (const QSqlRecord &r : w.db.rows(u("SELECT 岗位编号 FROM 合同流转信息表 WHERE 合同编号 = ? AND 日期 IS NULL ORDER BY ID"),
                                         {number}))
        out << r.value(0).toString();
    return out;
}

const QString kOnlyOneAct = u("one act on one contract: a step twice in it is probed where a path takes steps");
const QString kAnyDepartment =
    u("the circulation windows take any contract by number, for whom the menu grants them; departments do not limit them");

// ------------------------------------------------------------- the contract as read

// The contract as the circulation windows read it.
db::Image<cc::CirculatedContract> circulated(World &w, const QString &number) {
    return *cc::contractHead(w.db, number)->image;
}

void renameMeanwhile(World &w, const QString &number) {
    w.other.exec(u("UPDATE 合同信息 SET 合同名称 = '另一工作站改过' WHERE 合同编号 = ?"), {number});
}

// ------------------------------------------------------------- submission

struct SubmitCase {
    QString number;
    Actor submitter, first, second;
    std::vector<cc::Step> steps;
    cc::Mode mode = cc::Mode::Parallel;
    cc::SubmittedFrom from = cc::SubmittedFrom::SubmissionWindow;
    std::optional<db::Image<cc::CirculatedContract>> asRead;
};

const bool kSubmit = [] {
    Add<SubmitCase> e("contracts::circulation::submit", "contracts", "合同信息");
    e.arrange([](World &w, SubmitCase &c) {
         c.number = newContract(w);
         c.asRead = circulated(w, c.number);
         c.submitter = w.actor(QStringLiteral("002"), {contracts::kSubmissionControl});
         c.first = w.actor();
         c.second = w.actor(QStringLiteral("005"));
         c.steps = {stepAt(c.first), stepAt(c.second, true)};
     })
        .act([](World &w, SubmitCase &c) {
            return Outcome::of(cc::submit(w.db, c.submitter.acting(), *c.asRead, c.steps, c.mode, c.from));
        })
        .checkDone([](World &w, SubmitCase &c) {
            EXPECT_EQ(pathRows(w, c.number), 2);
            EXPECT_EQ(pendingPosts(w, c.number), (QStringList{c.first.post, c.second.post}));
            EXPECT_TRUE(cc::isParallel(w.db, c.number));
        })
        .probe(Probe::ChangedMeanwhile, "另一工作站已提交", [](World &w, SubmitCase &c) {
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
            c.from = cc::SubmittedFrom::Editor;
            c.submitter = w.actor(QStringLiteral("003"), {contracts::kRegisterControl});
        })
        .sound(
            Probe::OtherDepartment, "本部门的用户从合同编辑器提交",
            [](World &w, SubmitCase &c) {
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
                   c.mode = cc::Mode::Sequential;
                   c.steps.push_back(c.steps.front());
               },
               [](World &w, SubmitCase &c) {
                   EXPECT_EQ(pathRows(w, c.number), 3) << "the Part keeps a post twice as two steps";
                   EXPECT_EQ(pendingPosts(w, c.number), QStringList{c.first.post});
               })
        .probe(Probe::LongText, "岗位代号五千字", [](World &, SubmitCase &c) { c.steps[0].post = longText(); })
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk, kNoFile);
    probeStates(e, cc::Action::Submit);
    probeUnansweredStep(e, &SubmitCase::second);
    return true;
}();

// ------------------------------------------------------------- answers

struct AnswerCase {
    QString number;
    Actor answerer, other;
    std::optional<db::ListHandle<cc::CountersignRecord>> record;
    QString opinion = u("同意");
};

// The answerer's pending record of the contract, as his in-tray lists it.
std::optional<db::ListHandle<cc::CountersignRecord>> inTrayRecord(World &w, const Actor &a, const QString &number) {
    for (const cc::InTrayEntry &e : cc::inTray(w.db, a.userId))
        if (e.number == number)
            return e.record;
    return std::nullopt;
}

// A parallel circulation of a contract of its own along the answerer's post
// and another department's.
QString submittedAlong(World &w, const Actor &submitter, const Actor &a, const Actor &b) {
    const QString number = newContract(w);
    const db::WriteResult r = cc::submit(w.db, submitter.acting(), circulated(w, number), {stepAt(a), stepAt(b, true)},
                                         cc::Mode::Parallel, cc::SubmittedFrom::SubmissionWindow);
    if (!r.isDone())
        throw db::DbError(-1, u("试写合同未能提交：") + r.reason);
    return number;
}

const bool kAnswer = [] {
    Add<AnswerCase> e("contracts::circulation::answer", "contracts", "合同流转信息表");
    e.arrange([](World &w, AnswerCase &c) {
         c.answerer = w.actor(QStringLiteral("002"), {contracts::kInTrayControl, contracts::kSubmissionControl});
         c.other = w.actor(QStringLiteral("005"), {contracts::kInTrayControl});
         c.number = submittedAlong(w, c.answerer, c.answerer, c.other);
         c.record = inTrayRecord(w, c.answerer, c.number);
     })
        .act([](World &w, AnswerCase &c) {
            return Outcome::of(cc::answer(w.db, c.answerer.acting(), *c.record, cc::Answer::Agree, c.opinion));
        })
        .checkDone([](World &w, AnswerCase &c) {
            EXPECT_EQ(pendingPosts(w, c.number), QStringList{c.other.post});
            EXPECT_EQ(cc::state(w.db, c.number), cc::State::InCirculation);
        })
        .probe(Probe::ChangedMeanwhile, "另一工作站已会签", [](World &w, AnswerCase &c) {
            w.other.exec(u("UPDATE 合同流转信息表 SET 日期 = ?, 同意 = 1 WHERE 合同编号 = ? AND 岗位编号 = ?"),
                         {w.today, c.number, c.answerer.post});
        })
        .probe(Probe::DeletedMeanwhile, "记录被删", [](World &w, AnswerCase &c) {
            w.other.exec(u("DELETE FROM 合同流转信息表 WHERE 合同编号 = ? AND 岗位编号 = ?"), {c.number, c.answerer.post});
        })
        .sound(
            Probe::OtherRowImage, "另一份合同的待会签记录",
            [](World &w, AnswerCase &c) {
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
    probeStates(e, cc::Action::Answer);
    return true;
}();

// ------------------------------------------------------------- path edits

struct PathCase {
    QString number;
    Actor editor, first, second, added;
    cc::Step step;
    std::optional<db::Image<cc::CirculatedContract>> asRead;
    std::optional<db::Image<cc::PathStep>> row, neighbour;
};

// The step of the post as the path editor lists it.
std::optional<db::Image<cc::PathStep>> listedStep(World &w, const QString &number, const QString &post) {
    for (const cc::EditedStep &s : cc::pathForEditing(w.db, number).steps)
        if (s.what.post == post)
            return s.image;
    return std::nullopt;
}

// A circulation of `mode` along the posts of `first`, `second` and `added`,
// edited by a user granted the path editor.
void circulating(World &w, PathCase &c, cc::Mode mode) {
    c.number = newContract(w);
    c.editor = w.actor(QStringLiteral("002"), {contracts::kPathEditControl, contracts::kSubmissionControl});
    c.first = w.actor();
    c.second = w.actor(QStringLiteral("005"));
    c.added = w.actor(QStringLiteral("001"));
    c.step = stepAt(c.added);
    const db::WriteResult r = cc::submit(w.db, c.editor.acting(), circulated(w, c.number),
                                         {stepAt(c.first), stepAt(c.second), stepAt(c.added)}, mode,
                                         cc::SubmittedFrom::SubmissionWindow);
    ASSERT_TRUE(r.isDone()) << r.reason.toStdString();
    c.asRead = circulated(w, c.number);
}

const bool kAddPathStep = [] {
    Add<PathCase> e("contracts::circulation::addPathStep", "contracts", "合同实际流转路径设置");
    e.arrange([](World &w, PathCase &c) {
         circulating(w, c, cc::Mode::Parallel);
         // The step to add is the third post, taken off the path first.
         ASSERT_TRUE(cc::deletePathStep(w.db, c.editor.acting(), *c.asRead, *listedStep(w, c.number, c.added.post)).isDone());
     })
        .act([](World &w, PathCase &c) { return Outcome::of(cc::addPathStep(w.db, c.editor.acting(), *c.asRead, c.step)); })
        .checkDone([](World &w, PathCase &c) {
            EXPECT_EQ(pendingPosts(w, c.number), (QStringList{c.first.post, c.second.post, c.added.post}));
        })
        .probe(Probe::ChangedMeanwhile, "另一工作站已添加该岗位", [](World &w, PathCase &c) {
            ASSERT_TRUE(cc::addPathStep(w.other, c.editor.acting(), *c.asRead, c.step).isDone());
        })
        .probe(Probe::ChangedMeanwhile, "另一工作站改了合同名称", [](World &w, PathCase &c) { renameMeanwhile(w, c.number); })
        .probe(Probe::DeletedMeanwhile, "合同被删", [](World &w, PathCase &c) {
            w.other.exec(u("DELETE FROM 合同信息 WHERE 合同编号 = ?"), {c.number});
        })
        .sound(
            Probe::OtherRowImage, "另一份流转中的合同",
            [](World &w, PathCase &c) {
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
    probeUnansweredStep(e, &PathCase::added);
    return true;
}();

// The probes of an edit of one step, by a user who may edit paths, in a
// circulation that must be running: the step deleted or changed meanwhile,
// or one of another contract's path.
void probeStepAsRead(Add<PathCase> &e) {
    e.probe(Probe::DeletedMeanwhile, "环节被删",
            [](World &w, PathCase &c) {
                w.other.exec(u("DELETE FROM 合同实际流转路径设置 WHERE ID = ?"), {c.row->key()});
            })
        .probe(Probe::ChangedMeanwhile, "另一工作站改了该环节的决策权",
               [](World &w, PathCase &c) {
                   w.other.exec(u("UPDATE 合同实际流转路径设置 SET 决策权 = 1 - 决策权 WHERE ID = ?"), {c.row->key()});
               })
        .probe(Probe::ChangedMeanwhile, "另一工作站改了合同名称", [](World &w, PathCase &c) { renameMeanwhile(w, c.number); })
        .probe(Probe::OtherRowImage, "另一份合同的环节",
               [](World &w, PathCase &c) {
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
         circulating(w, c, cc::Mode::Parallel);
         c.row = listedStep(w, c.number, c.added.post);
     })
        .act([](World &w, PathCase &c) {
            return Outcome::of(cc::deletePathStep(w.db, c.editor.acting(), *c.asRead, *c.row));
        })
        .checkDone([](World &w, PathCase &c) {
            EXPECT_EQ(pendingPosts(w, c.number), (QStringList{c.first.post, c.second.post}));
        })
        .probe(Probe::ChangedMeanwhile, "该岗位已会签", [](World &w, PathCase &c) {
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
         circulating(w, c, cc::Mode::Sequential);
         c.row = listedStep(w, c.number, c.second.post);
         c.neighbour = listedStep(w, c.number, c.added.post);
     })
        .act([](World &w, PathCase &c) {
            return Outcome::of(cc::movePathStep(w.db, c.editor.acting(), *c.asRead, *c.row, *c.neighbour));
        })
        .checkDone([](World &w, PathCase &c) {
            EXPECT_EQ(w.db.scalar(u("SELECT 环节序号 FROM 合同实际流转路径设置 WHERE ID = ?"), {c.row->key()}).toInt(), 3);
            EXPECT_EQ(w.db.scalar(u("SELECT 环节序号 FROM 合同实际流转路径设置 WHERE ID = ?"), {c.neighbour->key()}).toInt(), 2);
        })
        .probe(Probe::ChangedMeanwhile, "环节已被移动", [](World &w, PathCase &c) {
            w.other.exec(u("UPDATE 合同实际流转路径设置 SET 环节序号 = 5 WHERE ID = ?"), {c.row->key()});
        })
        .probe(Probe::ChangedMeanwhile, "相邻环节已被改动", [](World &w, PathCase &c) {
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

const bool kApprove = [] {
    Add<ApproveCase> e("contracts::circulation::approveDirectly", "contracts", "合同信息");
    e.arrange([](World &w, ApproveCase &c) {
         c.number = newContract(w);
         c.asRead = circulated(w, c.number);
         c.approver = w.actor(QStringLiteral("002"), {contracts::kRegisterControl});
     })
        .act([](World &w, ApproveCase &c) { return Outcome::of(cc::approveDirectly(w.db, c.approver.acting(), *c.asRead)); })
        .checkDone([](World &w, ApproveCase &c) {
            EXPECT_EQ(cc::state(w.db, c.number), cc::State::Passed);
            // Dated by the server, whatever a workstation's clock says.
            EXPECT_EQ(dates::dateFromDb(w.db.scalar(u("SELECT 提交日期 FROM 合同信息 WHERE 合同编号 = ?"), {c.number})),
                      w.today);
        })
        .probe(Probe::ChangedMeanwhile, "类型已设置流转路径", [](World &w, ApproveCase &c) {
            const Actor holder = w.actor();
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
    return true;
}();

// ------------------------------------------------------------- contract types

const QString kMasterData = u("takes no acting user: contract types are kept by whoever the menu grants the window");
const QString kNoStates = u("a contract type has no states");

struct TypeCase {
    ct::TypeEdit edit;
    db::RecordImage asRead;
    qint64 id = 0;
};

ct::TypeEdit freshType(World &w, const QString &category = u("付款合同")) {
    const QString code = w.unique(QStringLiteral("WT"));
    return {code, u("试写类型") + code, category, {}, u("W"), false};
}

db::RecordImage typeImage(World &w, qint64 id) {
    return *db::RecordImage::read(w.db, ct::typeShape(), id);
}

// A type of its own, as the window lists it.
void storedType(World &w, TypeCase &c, const QString &category = u("付款合同")) {
    const db::WriteResult r = ct::insertType(w.db, freshType(w, category));
    ASSERT_TRUE(r.isDone()) << r.reason.toStdString();
    c.id = r.value.toLongLong();
    c.asRead = typeImage(w, c.id);
    c.edit = {c.asRead.value(u("合同类型编号")).toString(), c.asRead.value(u("合同类型")).toString(),
              c.asRead.value(u("合同类别")).toString(), {}, u("W"), false};
}

QString storedColumn(World &w, const char *column, qint64 id) {
    return w.db.scalar(u("SELECT %1 FROM 合同类型 WHERE ID = ?").arg(u(column)), {id}).toString();
}

QString aSubject(World &w) { return w.db.scalar(u("SELECT MIN(科目代号) FROM 财务科目")).toString(); }

// A contract of the type holding a plan row of `table`.
void contractWithPlanRow(World &w, const QString &typeCode, const QString &table, const QString &amountColumn) {
    const QString number = w.unique(QStringLiteral("WHT"));
    w.other.exec(u("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对应部门, 合同状态) VALUES (?, '试写', ?, '002', '签约中')"),
                 {number, typeCode});
    w.other.exec(u("INSERT INTO %1 (合同编号, %2) VALUES (?, 100)").arg(table, amountColumn), {number});
}

const bool kTypes = [] {
    Add<TypeCase>("contracts::types::insertType", "contracts", "合同类型")
        .arrange([](World &w, TypeCase &c) { c.edit = freshType(w); })
        .act([](World &w, TypeCase &c) { return Outcome::of(ct::insertType(w.db, c.edit)); })
        .checkDone([](World &w, TypeCase &c) {
            EXPECT_EQ(w.db.scalar(u("SELECT 合同类别 FROM 合同类型 WHERE 合同类型编号 = ?"), {c.edit.code}).toString(),
                      u("付款合同"));
        })
        .probe(Probe::ChangedMeanwhile, "另一工作站已建同编号类型", [](World &w, TypeCase &c) {
            TypeCase mine;
            mine.edit = c.edit;
            mine.edit.name += u("乙");
            ASSERT_TRUE(ct::insertType(w.other, mine.edit).isDone());
        })
        .probe(Probe::CodeMissing, "科目不存在", [](World &, TypeCase &c) { c.edit.subject = u("NO-SUCH"); })
        .probe(Probe::CodeMissing, "类别不是两种之一", [](World &, TypeCase &c) { c.edit.category = u("借款合同"); })
        .sound(Probe::CodeWithBlanks, "编号与科目带空格",
               [](World &w, TypeCase &c) {
                   c.edit.code = u(" ") + c.edit.code + u(" ");
                   c.edit.subject = u(" ") + aSubject(w) + u(" ");
               },
               [](World &w, TypeCase &c) {
                   EXPECT_EQ(w.db.scalar(u("SELECT 对应科目 FROM 合同类型 WHERE 合同类型编号 = ?"), {c.edit.code.trimmed()})
                                 .toString(),
                             aSubject(w));
               })
        .probe(Probe::SameRowTwice, "名称已被使用", [](World &w, TypeCase &c) {
            c.edit.name = w.db.scalar(u("SELECT MIN(合同类型) FROM 合同类型")).toString();
        })
        .probe(Probe::LongText, "名称五千字", [](World &, TypeCase &c) { c.edit.name = longText(); })
        .na(Probe::DeletedMeanwhile, u("a new type: nothing was read"))
        .na(Probe::StateNotOffered, kNoStates)
        .na(Probe::OtherDepartment, u("contract types belong to the whole institution"))
        .na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft}, kMasterData)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk, kNoFile);

    Add<TypeCase>("contracts::types::updateType", "contracts", "合同类型")
        .arrange([](World &w, TypeCase &c) {
            storedType(w, c);
            c.edit.name += u("改");
        })
        .act([](World &w, TypeCase &c) { return Outcome::of(ct::updateType(w.db, c.asRead, c.edit)); })
        .checkDone([](World &w, TypeCase &c) { EXPECT_EQ(storedColumn(w, "合同类型", c.id), c.edit.name); })
        .probe(Probe::ChangedMeanwhile, "名称被改", [](World &w, TypeCase &c) {
            w.other.exec(u("UPDATE 合同类型 SET 合同类型 = 合同类型 || 'x' WHERE ID = ?"), {c.id});
        })
        .probe(Probe::DeletedMeanwhile, "被删", [](World &w, TypeCase &c) {
            w.other.exec(u("DELETE FROM 合同类型 WHERE ID = ?"), {c.id});
        })
        .probe(Probe::StateNotOffered, "付款合同有付款计划时改为收款合同",
               [](World &w, TypeCase &c) {
                   contractWithPlanRow(w, c.edit.code, u("合同付款计划表"), u("付款金额"));
                   c.edit.category = u("收款合同");
               })
        .probe(Probe::StateNotOffered, "收款合同有收款计划时改为付款合同",
               [](World &w, TypeCase &c) {
                   w.other.exec(u("UPDATE 合同类型 SET 合同类别 = '收款合同' WHERE ID = ?"), {c.id});
                   c.asRead = typeImage(w, c.id);
                   contractWithPlanRow(w, c.edit.code, u("合同收款计划表"), u("收款金额"));
               })
        .probe(Probe::StateNotOffered, "收款合同有登记收款计划时改为付款合同",
               [](World &w, TypeCase &c) {
                   w.other.exec(u("UPDATE 合同类型 SET 合同类别 = '收款合同' WHERE ID = ?"), {c.id});
                   c.asRead = typeImage(w, c.id);
                   contractWithPlanRow(w, c.edit.code, u("收款计划表"), u("收款金额"));
               })
        .probe(Probe::CodeMissing, "科目不存在", [](World &, TypeCase &c) { c.edit.subject = u("NO-SUCH"); })
        .probe(Probe::CodeMissing, "类别不是两种之一", [](World &, TypeCase &c) { c.edit.category = u("借款合同"); })
        .sound(Probe::CodeWithBlanks, "科目带空格",
               [](World &w, TypeCase &c) { c.edit.subject = u(" ") + aSubject(w) + u(" "); },
               [](World &w, TypeCase &c) { EXPECT_EQ(storedColumn(w, "对应科目", c.id), aSubject(w)); })
        .probe(Probe::SameRowTwice, "名称已被使用", [](World &w, TypeCase &c) {
            c.edit.name = w.db.scalar(u("SELECT MIN(合同类型) FROM 合同类型 WHERE ID <> ?"), {c.id}).toString();
        })
        .probe(Probe::LongText, "名称五千字", [](World &, TypeCase &c) { c.edit.name = longText(); })
        .na(Probe::OtherDepartment, u("contract types belong to the whole institution"))
        .na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft}, kMasterData)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk, kNoFile);

    Add<TypeCase>("contracts::types::deleteType", "contracts", "合同类型")
        .arrange([](World &w, TypeCase &c) { storedType(w, c); })
        .act([](World &w, TypeCase &c) { return Outcome::of(ct::deleteType(w.db, c.asRead)); })
        .checkDone([](World &w, TypeCase &c) { EXPECT_TRUE(storedColumn(w, "合同类型", c.id).isEmpty()); })
        .probe(Probe::ChangedMeanwhile, "名称被改", [](World &w, TypeCase &c) {
            w.other.exec(u("UPDATE 合同类型 SET 合同类型 = 合同类型 || 'x' WHERE ID = ?"), {c.id});
        })
        .probe(Probe::DeletedMeanwhile, "被删", [](World &w, TypeCase &c) {
            w.other.exec(u("DELETE FROM 合同类型 WHERE ID = ?"), {c.id});
        })
        .probe(Probe::StateNotOffered, "有此类型的合同", [](World &w, TypeCase &c) {
            contractWithPlanRow(w, c.edit.code, u("合同付款计划表"), u("付款金额"));
        })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks, Probe::LongText}, u("names the type by the image it read"))
        .na(Probe::SameRowTwice, u("deletes one type"))
        .na(Probe::OtherDepartment, u("contract types belong to the whole institution"))
        .na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft}, kMasterData)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk, kNoFile);
    return true;
}();

// ------------------------------------------------------------- a type's steps

struct TypeStepCase {
    TypeCase type;
    Actor first, second, third;
    cc::Step step;
    db::RecordImage asRead;  // the step written
    qint64 stepId = 0;
};

db::RecordImage stepImage(World &w, qint64 id) { return *db::RecordImage::read(w.db, ct::typeStepShape(), id); }

// A type of its own with steps at the posts of `first` and `second`; the
// image of the first.
void typeWithSteps(World &w, TypeStepCase &c) {
    storedType(w, c.type);
    c.first = w.actor();
    c.second = w.actor(QStringLiteral("005"));
    c.third = w.actor(QStringLiteral("001"));
    for (const Actor *a : {&c.first, &c.second}) {
        const db::WriteResult r = ct::addTypeStep(w.db, c.type.asRead, stepAt(*a));
        ASSERT_TRUE(r.isDone()) << r.reason.toStdString();
        if (a == &c.first)
            c.stepId = r.value.toLongLong();
    }
    c.asRead = stepImage(w, c.stepId);
    c.step = stepAt(c.third);
}

QString storedStepPost(World &w, qint64 id) {
    return w.db.scalar(u("SELECT 岗位编号 FROM 合同类型流转路径设置 WHERE ID = ?"), {id}).toString();
}

const QString kStepNoStates = u("a type's path has no states");
const QString kStepNoActor =
    u("takes no acting user (the type window is kept by whoever the menu grants it); the step's own post is probed");

// The probes of an edit of one type step named by the image it read, which
// takes no acting user and no text.
// The probes of a step the type window types (added or changed): its post
// already on the path, a post code of 5,000 characters, a post nobody can
// answer; a path has no states and names posts of any department.
void probeStepTyped(Add<TypeStepCase> &e, const char *alreadyOnPath) {
    e.probe(Probe::SameRowTwice, alreadyOnPath, [](World &, TypeStepCase &c) { c.step = stepAt(c.second); })
        .probe(Probe::LongText, "岗位代号五千字", [](World &, TypeStepCase &c) { c.step.post = longText(); })
        .na(Probe::StateNotOffered, kStepNoStates)
        .na(Probe::OtherDepartment, u("a path names the posts of any department"))
        .na(Probe::PostHeldByAnother, u("a step names a post, not a person: whoever holds it answers"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk, kNoFile);
    probeUnansweredStep(e, &TypeStepCase::third);
}

void probeTypeStepByImage(Add<TypeStepCase> &e) {
    e.probe(Probe::DeletedMeanwhile, "环节被删",
            [](World &w, TypeStepCase &c) { w.other.exec(u("DELETE FROM 合同类型流转路径设置 WHERE ID = ?"), {c.stepId}); })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks, Probe::LongText}, u("names the step by the image it read"))
        .na(Probe::StateNotOffered, kStepNoStates)
        .na(Probe::OtherDepartment, u("a path names the posts of any department"))
        .na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft}, kStepNoActor)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk, kNoFile);
}

const bool kTypeSteps = [] {
    Add<TypeStepCase> add("contracts::types::addTypeStep", "contracts", "合同类型流转路径设置");
    add.arrange([](World &w, TypeStepCase &c) {
           typeWithSteps(w, c);
           c.type.asRead = typeImage(w, c.type.id);
       })
        .act([](World &w, TypeStepCase &c) { return Outcome::of(ct::addTypeStep(w.db, c.type.asRead, c.step)); })
        .checkDone([](World &w, TypeStepCase &c) {
            EXPECT_EQ(w.db.scalar(u("SELECT 环节序号 FROM 合同类型流转路径设置 WHERE 合同类型编号 = ? AND 岗位编号 = ?"),
                                  {c.type.edit.code, c.third.post})
                          .toInt(),
                      3);
        })
        .probe(Probe::ChangedMeanwhile, "类型被改",
               [](World &w, TypeStepCase &c) {
                   w.other.exec(u("UPDATE 合同类型 SET 单级流转 = 1 WHERE ID = ?"), {c.type.id});
               })
        .probe(Probe::DeletedMeanwhile, "类型被删",
               [](World &w, TypeStepCase &c) { w.other.exec(u("DELETE FROM 合同类型 WHERE ID = ?"), {c.type.id}); })
        .probe(Probe::CodeMissing, "岗位不存在", [](World &, TypeStepCase &c) { c.step.post = u("NO-SUCH"); })
        .probe(Probe::CodeMissing, "部门不存在", [](World &, TypeStepCase &c) { c.step.department = u("NO-SUCH"); })
        .sound(
            Probe::CodeWithBlanks, "代号带空格",
            [](World &, TypeStepCase &c) {
                c.step.department = u(" ") + c.step.department;
                c.step.post += u(" ");
            },
            [](World &w, TypeStepCase &c) {
                EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM 合同类型流转路径设置 WHERE 合同类型编号 = ?"
                                        " AND 部门编号 = ? AND 岗位编号 = ?"),
                                      {c.type.edit.code, c.third.dept, c.third.post})
                              .toInt(),
                          1);
            });
    probeStepTyped(add, "岗位已在路径上");

    Add<TypeStepCase> update("contracts::types::updateTypeStep", "contracts", "合同类型流转路径设置");
    update.arrange(typeWithSteps)
        .act([](World &w, TypeStepCase &c) { return Outcome::of(ct::updateTypeStep(w.db, c.asRead, c.step)); })
        .checkDone([](World &w, TypeStepCase &c) { EXPECT_EQ(storedStepPost(w, c.stepId), c.third.post); })
        .probe(Probe::ChangedMeanwhile, "决策权被改",
               [](World &w, TypeStepCase &c) {
                   w.other.exec(u("UPDATE 合同类型流转路径设置 SET 决策权 = 1 WHERE ID = ?"), {c.stepId});
               })
        .probe(Probe::DeletedMeanwhile, "环节被删",
               [](World &w, TypeStepCase &c) {
                   w.other.exec(u("DELETE FROM 合同类型流转路径设置 WHERE ID = ?"), {c.stepId});
               })
        .probe(Probe::CodeMissing, "岗位不存在", [](World &, TypeStepCase &c) { c.step.post = u("NO-SUCH"); })
        .sound(
            Probe::CodeWithBlanks, "岗位代号带空格", [](World &, TypeStepCase &c) { c.step.post += u(" "); },
            [](World &w, TypeStepCase &c) { EXPECT_EQ(storedStepPost(w, c.stepId), c.third.post); });
    probeStepTyped(update, "改到路径上已有的岗位");

    Add<TypeStepCase> del("contracts::types::deleteTypeStep", "contracts", "合同类型流转路径设置");
    del.arrange(typeWithSteps)
        .act([](World &w, TypeStepCase &c) { return Outcome::of(ct::deleteTypeStep(w.db, c.asRead)); })
        .checkDone([](World &w, TypeStepCase &c) {
            EXPECT_EQ(w.db.scalar(u("SELECT 环节序号 FROM 合同类型流转路径设置 WHERE 合同类型编号 = ? AND 岗位编号 = ?"),
                                  {c.type.edit.code, c.second.post})
                          .toInt(),
                      1);
        })
        .probe(Probe::ChangedMeanwhile, "岗位被改", [](World &w, TypeStepCase &c) {
            w.other.exec(u("UPDATE 合同类型流转路径设置 SET 岗位编号 = ? WHERE ID = ?"), {c.third.post, c.stepId});
        })
        .na(Probe::SameRowTwice, u("deletes one step"));
    probeTypeStepByImage(del);

    Add<TypeStepCase> mov("contracts::types::moveTypeStep", "contracts", "合同类型流转路径设置");
    mov.arrange(typeWithSteps)
        .act([](World &w, TypeStepCase &c) { return Outcome::of(ct::moveTypeStep(w.db, c.asRead, +1)); })
        .checkDone([](World &w, TypeStepCase &c) {
            EXPECT_EQ(w.db.scalar(u("SELECT 环节序号 FROM 合同类型流转路径设置 WHERE ID = ?"), {c.stepId}).toInt(), 2);
        })
        .probe(Probe::ChangedMeanwhile, "环节已被移动", [](World &w, TypeStepCase &c) {
            w.other.exec(u("UPDATE 合同类型流转路径设置 SET 环节序号 = 2 WHERE ID = ?"), {c.stepId});
        })
        .na(Probe::SameRowTwice, u("moves one step"));
    probeTypeStepByImage(mov);
    return true;
}();

// ------------------------------------------------------------- attachments

QTemporaryDir &files() {
    static QTemporaryDir dir;
    return dir;
}

QString fileWith(const QByteArray &bytes) {
    static int n = 0;
    const QString path = files().filePath(QStringLiteral("w%1.bin").arg(++n));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

struct AttachmentCase {
    QString number;
    Actor user;
    ca::Attachment a;
    QString path;
    qint64 id = 0;
};

const QString kAnyState = u("files are attached to a contract in every state: the window opens for any contract");

const bool kAttachments = [] {
    Add<AttachmentCase>("contracts::attachments::upload", "contracts", "合同附件")
        .arrange([](World &w, AttachmentCase &c) {
            c.number = newContract(w);
            c.user = w.actor(QStringLiteral("002"), {ca::kAttachmentsControl});
            c.a = {0, c.number, u("施工图"), u("pdf")};
            c.path = fileWith(QByteArray("%PDF-1.4 bytes\0more", 19));
        })
        .act([](World &w, AttachmentCase &c) { return Outcome::of(ca::upload(w.db, c.a, c.path, loggedIn(c.user))); })
        .checkDone([](World &w, AttachmentCase &c) {
            EXPECT_EQ(w.db.scalar(u("SELECT 附件 FROM 合同附件 WHERE 合同编号 = ?"), {c.number}).toByteArray(),
                      QByteArray("%PDF-1.4 bytes\0more", 19));
        })
        .probe(Probe::DeletedMeanwhile, "合同被删", [](World &w, AttachmentCase &c) {
            w.other.exec(u("DELETE FROM 合同信息 WHERE 合同编号 = ?"), {c.number});
        })
        .actor(&AttachmentCase::user)
        .probe(Probe::CodeMissing, "文件不存在", [](World &, AttachmentCase &c) { c.path += u(".none"); })
        .probe(Probe::LongText, "文件名五千字", [](World &, AttachmentCase &c) { c.a.name = longText(); })
        .na(Probe::ChangedMeanwhile, u("adds a row: of what it read only the contract's being there counts (deleted meanwhile)"))
        .na(Probe::StateNotOffered, kAnyState)
        .na(Probe::OtherDepartment, kAnyDepartment)
        .na(Probe::CodeWithBlanks, u("names the contract by its number as the window holds it; a number with blanks is another contract's"))
        .na(Probe::SameRowTwice, u("one file per call; the same file twice is two attachments, as the Part says"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk, u("the stored name becomes a file name only on this system's own file system, which holds any character"));

    Add<AttachmentCase>("contracts::attachments::remove", "contracts", "合同附件")
        .arrange([](World &w, AttachmentCase &c) {
            c.number = newContract(w);
            c.user = w.actor(QStringLiteral("002"), {ca::kAttachmentsControl});
            const db::WriteResult r =
                ca::upload(w.db, {0, c.number, u("合同正本"), u("doc")}, fileWith("doc"), loggedIn(c.user));
            ASSERT_TRUE(r.isDone()) << r.reason.toStdString();
            c.id = r.value.toLongLong();
        })
        .act([](World &w, AttachmentCase &c) { return Outcome::of(ca::remove(w.db, c.id, loggedIn(c.user))); })
        .checkDone([](World &w, AttachmentCase &c) { EXPECT_TRUE(ca::list(w.db, c.number).empty()); })
        .probe(Probe::DeletedMeanwhile, "附件被删", [](World &w, AttachmentCase &c) {
            w.other.exec(u("DELETE FROM 合同附件 WHERE ID = ?"), {c.id});
        })
        .actor(&AttachmentCase::user)
        .probe(Probe::CodeMissing, "附件不存在", [](World &, AttachmentCase &c) { c.id = -1; })
        .na(Probe::ChangedMeanwhile, u("an attachment is never changed, only added and deleted"))
        .na(Probe::StateNotOffered, kAnyState)
        .na(Probe::OtherDepartment, kAnyDepartment)
        .na({Probe::CodeWithBlanks, Probe::LongText}, u("names the attachment by its ID"))
        .na(Probe::SameRowTwice, u("deletes one row"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk, kNoFile);
    return true;
}();

}  // namespace
}  // namespace writes
