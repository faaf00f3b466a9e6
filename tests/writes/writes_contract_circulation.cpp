// The writes of contract circulation: submission, answers, path edits and
// direct approval; contract types with their default paths; the files
// attached to contracts.
#include "WriteTable.h"

#include "contracts/ContractAttachments.h"
#include "contracts/ContractCirculation.h"
#include "contracts/ContractTypes.h"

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

// ------------------------------------------------------------- submission

struct SubmitCase {
    QString number;
    Actor submitter, first, second;
    std::vector<cc::Step> steps;
    cc::Mode mode = cc::Mode::Parallel;
};

const bool kSubmit = [] {
    Add<SubmitCase> e("contracts::circulation::submit", "contracts", "合同信息");
    e.arrange([](World &w, SubmitCase &c) {
         c.number = newContract(w);
         c.submitter = w.actor();
         c.first = w.actor();
         c.second = w.actor(QStringLiteral("005"));
         c.steps = {stepAt(c.first), stepAt(c.second, true)};
     })
        .act([](World &w, SubmitCase &c) { return Outcome::of(cc::submit(w.db, c.number, c.steps, c.mode, loggedIn(c.submitter))); })
        .checkDone([](World &w, SubmitCase &c) {
            EXPECT_EQ(pathRows(w, c.number), 2);
            EXPECT_EQ(pendingPosts(w, c.number), (QStringList{c.first.post, c.second.post}));
            EXPECT_TRUE(cc::isParallel(w.db, c.number));
        })
        .probe(Probe::ChangedMeanwhile, "另一工作站已提交", [](World &w, SubmitCase &c) {
            ASSERT_TRUE(cc::submit(w.other, c.number, {stepAt(c.first)}, cc::Mode::Sequential, loggedIn(c.submitter)).isDone());
        })
        .probe(Probe::DeletedMeanwhile, "合同被删", [](World &w, SubmitCase &c) {
            w.other.exec(u("DELETE FROM 合同信息 WHERE 合同编号 = ?"), {c.number});
        })
        .actor(&SubmitCase::submitter)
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
        .na(Probe::OtherDepartment, kAnyDepartment)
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
    qint64 record = 0;
    QString userId, opinion = u("同意");
};

qint64 pendingRecord(World &w, const QString &number, const QString &post) {
    return w.db.scalar(u("SELECT MIN(ID) FROM 合同流转信息表 WHERE 合同编号 = ? AND 岗位编号 = ? AND 日期 IS NULL"),
                       {number, post})
        .toLongLong();
}

// A parallel circulation along the answerer's post and another
// department's; the answerer's pending record.
void requireSubmitted(World &w, AnswerCase &c) {
    const db::WriteResult r = cc::submit(w.db, c.number, {stepAt(c.answerer), stepAt(c.other, true)},
                                         cc::Mode::Parallel, loggedIn(c.answerer));
    ASSERT_TRUE(r.isDone()) << r.reason.toStdString();
    c.record = pendingRecord(w, c.number, c.answerer.post);
    c.userId = c.answerer.userId;
}

const bool kAnswer = [] {
    Add<AnswerCase> e("contracts::circulation::answer", "contracts", "合同流转信息表");
    e.arrange([](World &w, AnswerCase &c) {
         c.number = newContract(w);
         c.answerer = w.actor();
         c.other = w.actor(QStringLiteral("005"));
         requireSubmitted(w, c);
     })
        .act([](World &w, AnswerCase &c) {
            return Outcome::of(cc::answer(w.db, c.record, c.userId, cc::Answer::Agree, c.opinion));
        })
        .checkDone([](World &w, AnswerCase &c) {
            EXPECT_EQ(pendingPosts(w, c.number), QStringList{c.other.post});
            EXPECT_EQ(cc::state(w.db, c.number), cc::State::InCirculation);
        })
        .probe(Probe::ChangedMeanwhile, "另一工作站已会签", [](World &w, AnswerCase &c) {
            w.other.exec(u("UPDATE 合同流转信息表 SET 日期 = ?, 同意 = 1 WHERE ID = ?"), {w.today, c.record});
        })
        .probe(Probe::DeletedMeanwhile, "记录被删", [](World &w, AnswerCase &c) {
            w.other.exec(u("DELETE FROM 合同流转信息表 WHERE ID = ?"), {c.record});
        })
        .probe(Probe::OtherDepartment, "他部门岗位的记录",
               [](World &w, AnswerCase &c) { c.record = pendingRecord(w, c.number, c.other.post); })
        .actor(&AnswerCase::answerer)
        .probe(Probe::CodeMissing, "记录不存在", [](World &, AnswerCase &c) { c.record = -1; })
        .probe(Probe::CodeWithBlanks, "工号带空格",
               [](World &, AnswerCase &c) { c.userId = QLatin1Char(' ') + c.userId + QLatin1Char(' '); })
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
    qint64 row = 0;
    int shownStep = 0;
};

// A circulation of `mode` along the posts of `first` and `second`, edited by
// a user granted the path editor.
void circulating(World &w, PathCase &c, cc::Mode mode) {
    c.number = newContract(w);
    c.editor = w.actor(QStringLiteral("002"), {cc::kPathEditControl});
    c.first = w.actor();
    c.second = w.actor(QStringLiteral("005"));
    c.added = w.actor(QStringLiteral("001"));
    c.step = stepAt(c.added);
    const db::WriteResult r =
        cc::submit(w.db, c.number, {stepAt(c.first), stepAt(c.second), stepAt(c.added)}, mode, loggedIn(c.editor));
    ASSERT_TRUE(r.isDone()) << r.reason.toStdString();
}

qint64 pathRowOf(World &w, const QString &number, const QString &post) {
    return w.db.scalar(u("SELECT ID FROM 合同实际流转路径设置 WHERE 合同编号 = ? AND 岗位编号 = ?"), {number, post}).toLongLong();
}

const bool kAddPathStep = [] {
    Add<PathCase> e("contracts::circulation::addPathStep", "contracts", "合同实际流转路径设置");
    e.arrange([](World &w, PathCase &c) {
         circulating(w, c, cc::Mode::Parallel);
         // The step to add is the third post, taken off the path first.
         ASSERT_TRUE(cc::deletePathStep(w.db, c.number, pathRowOf(w, c.number, c.added.post), loggedIn(c.editor)).isDone());
     })
        .act([](World &w, PathCase &c) { return Outcome::of(cc::addPathStep(w.db, c.number, c.step, loggedIn(c.editor))); })
        .checkDone([](World &w, PathCase &c) {
            EXPECT_EQ(pendingPosts(w, c.number), (QStringList{c.first.post, c.second.post, c.added.post}));
        })
        .probe(Probe::ChangedMeanwhile, "另一工作站已添加该岗位", [](World &w, PathCase &c) {
            ASSERT_TRUE(cc::addPathStep(w.other, c.number, c.step, loggedIn(c.editor)).isDone());
        })
        .probe(Probe::DeletedMeanwhile, "合同被删", [](World &w, PathCase &c) {
            w.other.exec(u("DELETE FROM 合同信息 WHERE 合同编号 = ?"), {c.number});
        })
        .actor(&PathCase::editor)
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

// The probes of an edit of one step named by its ID, by a user who may edit
// paths, in a circulation that must be running.
void probeStepById(Add<PathCase> &e) {
    e.probe(Probe::DeletedMeanwhile, "环节被删",
            [](World &w, PathCase &c) { w.other.exec(u("DELETE FROM 合同实际流转路径设置 WHERE ID = ?"), {c.row}); })
        .actor(&PathCase::editor)
        .probe(Probe::CodeMissing, "环节不存在", [](World &, PathCase &c) { c.row = -1; })
        .na({Probe::CodeWithBlanks, Probe::LongText}, u("names the step by its ID"))
        .na(Probe::OtherDepartment, kAnyDepartment)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk, kNoFile);
    probeStates(e, cc::Action::EditPath);
}

const bool kDeletePathStep = [] {
    Add<PathCase> e("contracts::circulation::deletePathStep", "contracts", "合同实际流转路径设置");
    e.arrange([](World &w, PathCase &c) {
         circulating(w, c, cc::Mode::Parallel);
         c.row = pathRowOf(w, c.number, c.added.post);
     })
        .act([](World &w, PathCase &c) { return Outcome::of(cc::deletePathStep(w.db, c.number, c.row, loggedIn(c.editor))); })
        .checkDone([](World &w, PathCase &c) {
            EXPECT_EQ(pendingPosts(w, c.number), (QStringList{c.first.post, c.second.post}));
        })
        .probe(Probe::ChangedMeanwhile, "该岗位已会签", [](World &w, PathCase &c) {
            w.other.exec(u("UPDATE 合同流转信息表 SET 日期 = ?, 同意 = 1 WHERE 合同编号 = ? AND 岗位编号 = ?"),
                         {w.today, c.number, c.added.post});
        })
        .na(Probe::SameRowTwice, u("deletes one step"));
    probeStepById(e);
    return true;
}();

const bool kMovePathStep = [] {
    Add<PathCase> e("contracts::circulation::movePathStep", "contracts", "合同实际流转路径设置");
    e.arrange([](World &w, PathCase &c) {
         circulating(w, c, cc::Mode::Sequential);
         c.row = pathRowOf(w, c.number, c.second.post);
         c.shownStep = 2;
     })
        .act([](World &w, PathCase &c) {
            return Outcome::of(cc::movePathStep(w.db, c.number, c.row, c.shownStep, +1, loggedIn(c.editor)));
        })
        .checkDone([](World &w, PathCase &c) {
            EXPECT_EQ(w.db.scalar(u("SELECT 环节序号 FROM 合同实际流转路径设置 WHERE ID = ?"), {c.row}).toInt(), 3);
        })
        .probe(Probe::ChangedMeanwhile, "环节已被移动", [](World &w, PathCase &c) {
            w.other.exec(u("UPDATE 合同实际流转路径设置 SET 环节序号 = 5 WHERE ID = ?"), {c.row});
        })
        .na(Probe::SameRowTwice, u("moves one step"));
    probeStepById(e);
    return true;
}();

// ------------------------------------------------------------- direct approval

struct ApproveCase {
    QString number;
    qint64 id = 0;
    Actor approver;
};

const bool kApprove = [] {
    Add<ApproveCase> e("contracts::circulation::approveDirectly", "contracts", "合同信息");
    e.arrange([](World &w, ApproveCase &c) {
         c.number = newContract(w);
         c.id = contractId(w, c.number);
         c.approver = w.actor();
     })
        .act([](World &w, ApproveCase &c) {
            return Outcome::of(cc::approveDirectly(w.db, c.id, w.today, loggedIn(c.approver)));
        })
        .checkDone([](World &w, ApproveCase &c) { EXPECT_EQ(cc::state(w.db, c.number), cc::State::Passed); })
        .probe(Probe::ChangedMeanwhile, "类型已设置流转路径", [](World &w, ApproveCase &c) {
            const Actor holder = w.actor();
            w.other.exec(u("INSERT INTO 合同类型流转路径设置 (合同类型编号, 部门编号, 岗位编号, 决策权, 环节序号, 单级流转)"
                           " SELECT 合同类型, ?, ?, 0, 1, 0 FROM 合同信息 WHERE ID = ?"),
                         {holder.dept, holder.post, c.id});
        })
        .probe(Probe::DeletedMeanwhile, "合同被删", [](World &w, ApproveCase &c) {
            w.other.exec(u("DELETE FROM 合同信息 WHERE ID = ?"), {c.id});
        })
        .actor(&ApproveCase::approver)
        .probe(Probe::CodeMissing, "合同不存在", [](World &, ApproveCase &c) { c.id = -1; })
        .na({Probe::CodeWithBlanks, Probe::LongText}, u("names the contract by its ID"))
        .na(Probe::SameRowTwice, kOnlyOneAct)
        .na(Probe::OtherDepartment, kAnyDepartment)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk, kNoFile);
    probeStates(e, cc::Action::ApproveDirectly);
    return true;
}();

}  // namespace
}  // namespace writes
