// The writes of department plans (making, numbering, lines, submission,
// decisions, opinions, the stored comparison) through their functions and
// the two plan data access classes, and the writes of the annual plan.
#include "WriteTable.h"

#include "core/LogonContext.h"
#include "plan/AnnualPlanData.h"
#include "plan/DeptPlanStates.h"
#include "plan/DeptPlanWrites.h"
#include "plan/cmdlYSJH.h"
#include "plan/cmdlYSSP.h"
#include "support/OrgBuilder.h"

namespace writes {
namespace {

using plan::PlanAction;

// Table names, column names and texts here are Chinese, so literals must reach this as UTF-8;
// another encoding would garble the SQL itself, not just the messages.
QString s(const char *text) { return QString::fromUtf8(text); }

// What a call of a data class that answers with a text came to: "" is done.
Outcome said(const QString &message) { return message.isEmpty() ? Outcome::done() : Outcome::refused(message); }

// A finance subject in force, for plan lines and annual rows.
QString subjectAt(World &w, int index) {
    // The sort by code gives an index the same subject on each call as long as the subjects in
    // force stay the same, so a check can name again what the case wrote. The cases use indexes 0
    // to 3, which takes at least four subjects in force.
    return w.db
        .scalar(s("SELECT 科目代号 FROM 财务科目 WHERE 终止日期 IS NULL ORDER BY 科目代号 LIMIT 1 OFFSET ?"), {index})
        .toString();
}

// The right the approvers are given. The maker gets plan::kPlanMakingControl instead, so neither
// role can do the other's act by a right it was not given here.
const QStringList kApprovalWindow{s("frm预算计划审批")};

// A department plan of its own: a fresh department whose plans the maker
// keeps (he holds one of its posts), a fresh budget system with one line and
// a path of two steps at fresh approvers' posts, and (as the case needs) the
// plan made, with its line, as the plan lists read it, and submitted, as the
// first approver's in-tray lists it.
struct PlanCase {
    QString dept;
    // a1 holds the post of step 1 and a2 that of step 2. Probes of a decision swap approver below
    // and leave a1 alone, because the checks find the approval row by a1's post.
    Actor maker, a1, a2;
    // The three texts are used in different places: the name is what a plan is created by, the
    // code is what the plan row stores, and the word is what the numbering goes by.
    QString systemCode, systemName, word;
    qint64 systemId = 0;
    int year = 0;
    // The numbers of the first and second plan. Both stay empty in the creating and numbering
    // cases, and other is filled where a case calls anotherPlan.
    QString plan, other;
    // Empty until readPlan has run. The acts on lines and submission dereference it unchecked, so
    // their arrangement has to end with the plan read.
    std::optional<db::Image<plan::DepartmentPlan>> image;      // the plan as read
    std::vector<db::Image<plan::DepartmentPlanLine>> lines;     // its lines as read
    std::optional<db::ListHandle<plan::DepartmentPlan>> listed;  // as the in-tray lists it
    std::optional<db::ListImage<plan::PlanApprovalEntry>> approvals;  // its approval rows as the window read them
    plan::NewPlanLine line;
    // Kept apart from at, so that a probe can put another person in the approver's place while the
    // step he answers stays the same, or garble the step while the person stays.
    Actor approver;         // who decides: the first step's holder
    plan::ApproverPost at;  // the step he decides at
    QString opinion;
};

void department(World &w, PlanCase &c) {
    // A code of its own gives the department no plans and no number counter, which is why the
    // checks can expect exactly one plan and the running number 1.
    c.dept = w.unique(s("WD"));
    test::OrgBuilder(w.db).department(c.dept, s("试写部门") + c.dept);
    // The department has to stand before this, since the maker's post is made in it.
    c.maker = w.actor(c.dept, {plan::kPlanMakingControl});
    c.year = w.today.year();
}

void budgetSystem(World &w, PlanCase &c, bool parallel = false) {
    // The approvers sit in departments 003 and 004, the outsiders of the probes in 005 and the
    // maker in the new department, so a change of person is also a change of department.
    c.a1 = w.actor(s("003"), kApprovalWindow);
    c.a2 = w.actor(s("004"), kApprovalWindow);
    c.systemCode = w.unique(s("WTX"));
    c.systemName = s("试写体系") + c.systemCode;
    c.word = w.unique(s("W"));
    // The returned ID ties the system's lines and its path steps to it, and it lets systemDeleted
    // and the renaming probes find the row without going by the code or the name.
    c.systemId = w.db.insertReturningId(
        s("INSERT INTO 预算体系索引 (体系编号, 体系名称, 预算计划字, 预算类型, 预算控制, 平行审批) "
          "VALUES (?, ?, ?, '预算主表', '月度控制', ?)"),
        {c.systemCode, c.systemName, c.word, parallel ? 1 : 0});
    // The system's one line names subject 0, the same subject the case's plan line gets below, so
    // that line fits the system.
    w.db.exec(s("INSERT INTO 预算体系明细表 (体系ID, 序, 明细科目代号, 科目名称, 是否有公式, 数据来源) "
                "VALUES (?, 1, ?, '试写科目', 0, '支出预算')"),
              {c.systemId, subjectAt(w, 0)});
    // The counter is raised before it is used: a1 is stored as step 1 and a2 as step 2.
    int step = 0;
    for (const Actor *a : {&c.a1, &c.a2})
        w.db.exec(s("INSERT INTO 预算审核路径设置 (体系ID, 环节序号, 部门编号, 岗位编号) VALUES (?, ?, ?, ?)"),
                  {c.systemId, ++step, a->dept, a->post});
    c.line.subject = subjectAt(w, 0);
    // The total agrees with the months, 12 x 10 = 120. The three-decimals probes then change
    // either the total or the last month of this otherwise acceptable line.
    c.line.total = Money::fromInt(120);
    c.line.months.fill(Money::fromInt(10));
    c.line.remark = s("试写");
}

// A plan of the case's department and system with one line; its number.
QString newPlan(World &w, PlanCase &c) {
    // Goes through the real function and not raw SQL, so the plan carries the number, state and
    // stamp that the later steps compare with.
    const db::WriteResult made = plan::createDeptPlan(w.db, c.maker.acting(), c.year, c.systemName, c.dept);
    // A failed arrangement throws here, so that the act is not judged on a half-built case and the
    // reason for the failure is kept.
    if (!made)
        throw db::DbError(-1, s("试写计划未能建立：") + made.reason);
    const QString number = made.value.toString();
    // Creating answers with a number, while adding a line wants the plan's image, so the plan is
    // read back first.
    if (!plan::addPlanLine(w.db, c.maker.acting(), *plan::findPlan(w.db, number)->image, c.line))
        throw db::DbError(-1, s("试写计划明细未能写入"));
    return number;
}

// The plan and its lines as the plan lists read them.
void readPlan(World &w, PlanCase &c) {
    // Has to run again after each write the case itself makes to the plan, because the functions
    // compare the image with the stored row and a stale one would look like another workstation's
    // change.
    c.image = plan::findPlan(w.db, c.plan)->image;
    // submittedPlan reads the plan a second time. Without the clearing, each line would stand in
    // the vector twice.
    c.lines.clear();
    for (const plan::DeptPlanLine &l : plan::planLines(w.db, c.plan))
        c.lines.push_back(*l.image);
}

// The order matters: newPlan needs the maker and department from the first call and the system's
// name and line from the second, and the reading comes last so that the image includes the effects
// of adding the line.
void madePlan(World &w, PlanCase &c) {
    department(w, c);
    budgetSystem(w, c);
    c.plan = newPlan(w, c);
    readPlan(w, c);
}

// A second plan of the same department, system and maker.
void anotherPlan(World &w, PlanCase &c) { c.other = newPlan(w, c); }

// The plan's entry in the approver's in-tray at his post.
std::optional<db::ListHandle<plan::DepartmentPlan>> inTray(World &w, const Actor &a, const QString &plan) {
    // Compares the post as well as the number, so the handle is for the step at this very post.
    // When the plan is not listed the result is empty, and the acts dereference it, so the plan
    // must have been submitted before.
    for (const plan::WaitingPlan &wp : plan::plansWaitingFor(w.db, a.userId))
        if (wp.plan.number == plan && wp.post == a.post)
            return wp.handle;
    return std::nullopt;
}

// Takes the number and not c.plan, so that the second plan can be submitted too, and reads the
// image afresh, so it works whatever the case holds.
void submit(World &w, PlanCase &c, const QString &plan) {
    if (!plan::submitPlan(w.db, c.maker.acting(), *plan::findPlan(w.db, plan)->image))
        throw db::DbError(-1, s("试写计划未能提交"));
}

// Submitted, as the approval window lists it for the first step's approver.
void submittedPlan(World &w, PlanCase &c) {
    madePlan(w, c);
    // Everything after this depends on it: before submission the plan is in no in-tray and has no
    // approval row for the first step.
    submit(w, c, c.plan);
    // Submission changed the plan's state and stamp, so the image read by madePlan no longer
    // matches the row.
    readPlan(w, c);
    c.listed = inTray(w, c.a1, c.plan);
    // Read before any probe runs. What a probe then changes over the second connection differs
    // from this image, just as it would from an open window.
    c.approvals = plan::approvalsOf(w.db, c.plan).image;
    c.approver = c.a1;
    c.at = {c.a1.dept, c.a1.post};
    c.opinion = s("同意");
}

QString planColumn(World &w, const QString &plan, const char *column) {
    // A placeholder can stand for a value but not for a column name, so the name is spliced into
    // the text and the number is bound. Pass literals as the column.
    return w.db.scalar(s("SELECT %1 FROM 预算计划 WHERE 计划编号 = ?").arg(s(column)), {plan}).toString();
}
int lineCount(World &w, const QString &plan) {
    return w.db.scalar(s("SELECT COUNT(*) FROM 预算详细 WHERE 计划编号 = ?"), {plan}).toInt();
}

// The opinion and decision of the first approver's row, as "opinion|state".
QString firstRow(World &w, const PlanCase &c, const QString &plan) {
    // The post narrows the result to step 1, as the second step's approver holds another post.
    // Results look like "|pending" (no opinion, undecided), "再议|pending" (opinion saved) or "|1"
    // (agreed, no opinion).
    const auto r = w.db.rows(s("SELECT 审批记录, 审核日期, 是否通过 FROM 预算计划审批 WHERE 计划编码 = ? AND 岗位代号 = ?"),
                             {plan, c.a1.post});
    // An unsubmitted plan gives "none". It has no bar, so the part after the bar that decided()
    // compares is empty and the check fails instead of passing by chance.
    if (r.empty())
        return s("none");
    // The date tells whether the step was answered. While it is null the decision column is
    // ignored, so a stored 0 reads as pending and not as a refusal.
    return r[0].value(0).toString() + QLatin1Char('|') +
           (r[0].isNull(1) ? s("pending") : QString::number(r[0].value(2).toInt()));
}
QString firstRow(World &w, const PlanCase &c) { return firstRow(w, c, c.plan); }

// Each state of the plan's state table in which the action is not offered,
// as another workstation would have left the plan.
void stateProbes(Add<PlanCase> &e, PlanAction action) {
    // The states come from the plan's own state table, so a state added there is probed here with
    // no change to this file.
    for (const plan::PlanState state : plan::planStateTable().statesRefusing(action)) {
        const QString text = plan::planStateText(state);
        // The text is captured by value because the probe runs long after this loop has ended.
        e.probe(Probe::StateNotOffered, text, [text](World &w, PlanCase &c) {
            w.other.exec(s("UPDATE 预算计划 SET 审核状态 = ? WHERE 计划编号 = ?"), {text, c.plan});
        });
    }
}

void planDeleted(Add<PlanCase> &e) {
    e.probe(Probe::DeletedMeanwhile, s("计划被删"), [](World &w, PlanCase &c) {
        // Rows that name the plan go first and the plan last. All of it runs on w.other, so the
        // case's own connection meets a deletion it did not make.
        w.other.exec(s("DELETE FROM 预算计划审批 WHERE 计划编码 = ?"), {c.plan});
        w.other.exec(s("DELETE FROM 预算详细 WHERE 计划编号 = ?"), {c.plan});
        w.other.exec(s("DELETE FROM 预算计划 WHERE 计划编号 = ?"), {c.plan});
    });
}

// Who makes the plan: another department's user, and the maker's standing
// and the department plan window's right (the superuser is refused: the
// act is no window's of his).
void makerProbes(Add<PlanCase> &e) {
    // The newcomer holds the same right as the maker, so his department is what sets him apart. He
    // is swapped in after the plan was made, and just the act runs under him.
    e.probe(Probe::OtherDepartment, s("他部门人员"), [](World &w, PlanCase &c) { c.maker = w.actor(s("005"), {plan::kPlanMakingControl}); });
    e.actor(&PlanCase::maker);
}

// ---------------------------------------------------------------- creating

void departmentAndSystem(World &w, PlanCase &c) {
    // Stops short of making a plan, for the acts that create one or take a number themselves.
    department(w, c);
    budgetSystem(w, c);
}

void systemDeleted(World &w, PlanCase &c) {
    // The path and the lines point to the system by its ID, so they go before the index row they
    // point to.
    w.other.exec(s("DELETE FROM 预算审核路径设置 WHERE 体系ID = ?"), {c.systemId});
    w.other.exec(s("DELETE FROM 预算体系明细表 WHERE 体系ID = ?"), {c.systemId});
    w.other.exec(s("DELETE FROM 预算体系索引 WHERE ID = ?"), {c.systemId});
}

void departmentEnded(World &w, PlanCase &c) {
    // Yesterday and not today, so that the department has ended whether or not its last day still
    // counts as in force.
    w.other.exec(s("UPDATE 职能部门new SET 终止日期 = ? WHERE 职能部门编号 = ?"), {w.today.addDays(-1), c.dept});
}

// What a write for a department under a system meets: the system gone, the
// department ended or not there, another department's user, the maker's
// standing.
void departmentProbes(Add<PlanCase> &e) {
    // probe gives a change alone, while sound also gives a check of what is stored afterwards, for
    // variations the write is to carry through. Each na states why a variation cannot arise for
    // this function.
    e.probe(Probe::DeletedMeanwhile, s("体系被删"), systemDeleted)
        .probe(Probe::StateNotOffered, s("部门已终止"), departmentEnded)
        .probe(Probe::CodeMissing, s("部门不存在"), [](World &, PlanCase &c) { c.dept = s("NO-SUCH"); })
        .na(Probe::OtherRowImage, s("makes a new record: it takes no image, the system by its name"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk, kNoFile);
    makerProbes(e);
}

// createDeptPlan and the class's InsertYSJH.
void creationEntry(const char *function, std::function<Outcome(World &, PlanCase &)> act) {
    // Both functions get the same arrangement, checks and probes, so the class cannot drift from
    // the plan function it stands beside without an entry failing.
    Add<PlanCase> e(s(function), s("plan"), s("预算计划"));
    e.arrange(departmentAndSystem)
        .act(act)
        .checkDone([](World &w, PlanCase &c) {
            // Looks the plan up by department and system and not by the number returned. Both
            // codes are new to the case, so one row means that exactly one plan was made.
            const auto r = w.db.rows(s("SELECT 审核状态, CzyDH FROM 预算计划 WHERE 部门代号 = ? AND 预算体系编号 = ?"),
                                     {c.dept, c.systemCode});
            // An ASSERT and not an EXPECT, since the lines below index the first row and must not
            // run on an empty result.
            ASSERT_EQ(r.size(), 1u);
            EXPECT_EQ(r[0].value(0).toString(), plan::kPlanNotSubmitted);
            EXPECT_EQ(r[0].value(1).toString(), c.maker.userId);  // the acting user, from the archive
        })
        .probe(Probe::ChangedMeanwhile, s("体系改名"), [](World &w, PlanCase &c) {
            // The case keeps the old name, as a window opened before the renaming would, so the
            // act asks for a name that no system bears any more.
            w.other.exec(s("UPDATE 预算体系索引 SET 体系名称 = ? WHERE ID = ?"), {c.systemName + s("改"), c.systemId});
        })
        .sound(Probe::CodeWithBlanks, s("部门代号带空格"), [](World &, PlanCase &c) { c.dept = s(" ") + c.dept + s(" "); },
               [](World &w, PlanCase &c) {
                   // c.dept itself now holds the blanks, so the check trims it to find the plan
                   // under the clean code, which is where it must have been stored.
                   EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 预算计划 WHERE 部门代号 = ? AND 预算体系编号 = ?"),
                                         {c.dept.trimmed(), c.systemCode})
                                 .toInt(),
                             1);
               })
        .probe(Probe::LongText, s("体系名称五千字"), [](World &, PlanCase &c) { c.systemName = longText(); })
        .na(Probe::SameRowTwice, s("makes one plan"));
    departmentProbes(e);
}

// The lambda runs once, when the program's statics are set up, and registers the entries; the bool
// is just a hook for that. Statics of one file are set up from top to bottom, so file constants
// that an entry copies must stand above its block.
const bool kCreation = [] {
    creationEntry("plan::createDeptPlan", [](World &w, PlanCase &c) {
        return Outcome::of(plan::createDeptPlan(w.db, c.maker.acting(), c.year, c.systemName, c.dept));
    });
    creationEntry("cmdlYSJH::InsertYSJH", [](World &w, PlanCase &c) {
        // The class takes the connection and the acting user in its constructor, so an object is
        // made inside the act, after a probe may have swapped the maker.
        return Outcome::of(cmdlYSJH(w.db, c.maker.acting()).InsertYSJH(c.year, c.systemName, c.dept));
    });
    return true;
}();

// takePlanNumberFor and the class's GetLSH.
void numberingEntry(const char *function, std::function<Outcome(World &, PlanCase &)> act) {
    // Takes a number without making a plan, so the table named and checked is that of the
    // counters, not that of the plans.
    Add<PlanCase> e(s(function), s("plan"), s("预算流水号"));
    e.arrange(departmentAndSystem)
        .act(act)
        .checkDone([](World &w, PlanCase &c) {
            // A counter is kept for each year, plan word and department. With word and department
            // both new to the case, the first number taken must leave it at 1.
            EXPECT_EQ(w.db.scalar(s("SELECT 流水号 FROM 预算流水号 WHERE 年 = ? AND 计划字 = ? AND 部门代号 = ?"),
                                  {c.year, c.word, c.dept})
                          .toInt(),
                      1);
        })
        .probe(Probe::ChangedMeanwhile, s("体系的计划字被改"), [](World &w, PlanCase &c) {
            // As with the renamed system, c.word keeps the old word, so the act asks for one that
            // the system no longer carries.
            w.other.exec(s("UPDATE 预算体系索引 SET 预算计划字 = ? WHERE ID = ?"), {c.word + s("X"), c.systemId});
        })
        .probe(Probe::CodeMissing, s("计划字不存在"), [](World &, PlanCase &c) { c.word = s("NOWORD"); })
        .sound(Probe::CodeWithBlanks, s("部门代号与计划字带空格"),
               [](World &, PlanCase &c) {
                   // Both codes get blanks at once. If either were stored untrimmed, the lookup
                   // below by the trimmed pair would miss the row.
                   c.dept = s(" ") + c.dept + s(" ");
                   c.word = s(" ") + c.word + s(" ");
               },
               [](World &w, PlanCase &c) {
                   EXPECT_EQ(w.db.scalar(s("SELECT 流水号 FROM 预算流水号 WHERE 年 = ? AND 计划字 = ? AND 部门代号 = ?"),
                                         {c.year, c.word.trimmed(), c.dept.trimmed()})
                                 .toInt(),
                             1);
               })
        .probe(Probe::LongText, s("计划字五千字"), [](World &, PlanCase &c) { c.word = longText(); })
        .na(Probe::SameRowTwice, s("takes one number"));
    departmentProbes(e);
}

const bool kNumbering = [] {
    numberingEntry("plan::takePlanNumberFor", [](World &w, PlanCase &c) {
        // Department comes before word here, the reverse of the key order in the checks. Both are
        // plain texts, so a swap would compile and surface as a failed case.
        return Outcome::of(plan::takePlanNumberFor(w.db, c.maker.acting(), c.year, c.dept, c.word));
    });
    numberingEntry("cmdlYSJH::GetLSH", [](World &w, PlanCase &c) {
        return Outcome::of(cmdlYSJH(w.db, c.maker.acting()).GetLSH(c.year, c.dept, c.word));
    });
    return true;
}();

// ------------------------------------------------------------------- lines

// The plan's row itself changed by another workstation (its step, its year):
// what the window read of the plan no longer stands.
void planRowChanged(World &w, PlanCase &c) {
    // Moving the year leaves the state and the approval step as they were, so a refusal has to
    // come from comparing the image and not from the state table.
    w.other.exec(s("UPDATE 预算计划 SET 年度 = 年度 + 1 WHERE 计划编号 = ?"), {c.plan});
}

void addLineEntry(const char *function, std::function<Outcome(World &, PlanCase &)> act) {
    Add<PlanCase> e(s(function), s("plan"), s("预算详细"));
    // madePlan has already given the plan one line, which is why the check after a single call
    // expects two.
    e.arrange(madePlan)
        .act(act)
        .checkDone([](World &w, PlanCase &c) { EXPECT_EQ(lineCount(w, c.plan), 2); })
        .probe(Probe::ChangedMeanwhile, s("计划被改"), planRowChanged)
        .sound(Probe::OtherRowImage, s("另一计划的映像"),
               [](World &w, PlanCase &c) {
                   // Just the image is exchanged, while c.plan still names the first plan. That
                   // makes it visible which of the two the function follows.
                   anotherPlan(w, c);
                   c.image = plan::findPlan(w.db, c.other)->image;
               },
               [](World &w, PlanCase &c) {  // the line goes to the plan the image is of, not to the first
                   // Each plan began with one line: the other goes from 1 to 2, and the first must
                   // still have 1.
                   EXPECT_EQ(lineCount(w, c.other), 2);
                   EXPECT_EQ(lineCount(w, c.plan), 1);
               });
    // These helpers add to the same entry, so the order in which they are called does not alter
    // what is probed.
    planDeleted(e);
    stateProbes(e, PlanAction::ChangeLines);
    makerProbes(e);
    e.probe(Probe::CodeMissing, s("科目不存在"), [](World &, PlanCase &c) { c.line.subject = s("NO-SUCH"); })
        .sound(Probe::CodeWithBlanks, s("科目代码带空格"),
               [](World &, PlanCase &c) { c.line.subject = s(" ") + c.line.subject + s(" "); },
               [](World &w, PlanCase &c) {
                   // The line from madePlan is number 1, so the added one is looked for at number
                   // 2. The expected code is trimmed because c.line still holds the blanks.
                   EXPECT_EQ(w.db.scalar(s("SELECT 科目代码 FROM 预算详细 WHERE 计划编号 = ? AND 序 = 2"), {c.plan}).toString(),
                             c.line.subject.trimmed());
               })
        .probe(Probe::ThreeDecimals, s("年度预算三位小数"), [](World &, PlanCase &c) { c.line.total = *Money::parse(s("120.005")); })
        .probe(Probe::ThreeDecimals, s("十二月三位小数"), [](World &, PlanCase &c) { c.line.months[11] = *Money::parse(s("0.001")); })
        .probe(Probe::LongText, s("备注五千字"), [](World &, PlanCase &c) { c.line.remark = longText(); })
        .na(Probe::SameRowTwice, s("adds one line a call; a plan may name a subject twice, as its system may"))
        .na(Probe::NotGbk, kNoFile);
}

void deleteLinesEntry(const char *function, std::function<Outcome(World &, PlanCase &)> act) {
    Add<PlanCase> e(s(function), s("plan"), s("预算详细"));
    e.arrange([](World &w, PlanCase &c) {
         madePlan(w, c);
         // A second line lets the probes alter, drop or exchange one line while another stays
         // untouched. It has the same subject as the first and differs in its remark.
         plan::NewPlanLine second = c.line;
         second.remark = s("第二行");
         if (!plan::addPlanLine(w.db, c.maker.acting(), *c.image, second))
             throw db::DbError(-1, s("试写计划明细未能写入"));
         // Without this reading c.lines would hold just the first of the two lines, and the plain
         // case would itself look like one in which somebody had added a line.
         readPlan(w, c);
     })
        .act(act)
        .checkDone([](World &w, PlanCase &c) { EXPECT_EQ(lineCount(w, c.plan), 0); })
        .probe(Probe::ChangedMeanwhile, s("一行明细被改"), [](World &w, PlanCase &c) {
            // The amount goes from 120 to 1 in the second line alone, so comparing just the first
            // line would not notice it.
            w.other.exec(s("UPDATE 预算详细 SET 年度预算总额 = 1 WHERE 计划编号 = ? AND 序 = 2"), {c.plan});
        })
        .probe(Probe::ChangedMeanwhile, s("另一工作站加了一行"), [](World &w, PlanCase &c) {
            // Goes through the real function on the second connection. The plan then has three
            // lines while the case hands over two, and none of those two has changed.
            ASSERT_TRUE(plan::addPlanLine(w.other, c.maker.acting(), *c.image, c.line).isDone());
        })
        .probe(Probe::ChangedMeanwhile, s("计划被改"), planRowChanged)
        .probe(Probe::DeletedMeanwhile, s("一行明细被删"), [](World &w, PlanCase &c) {
            // The reverse of the case above: the call brings two line images and the plan has one
            // line left.
            w.other.exec(s("DELETE FROM 预算详细 WHERE 计划编号 = ? AND 序 = 1"), {c.plan});
        })
        .probe(Probe::OtherRowImage, s("另一计划的明细"), [](World &w, PlanCase &c) {
            // The number of lines handed over stays at two, the same as the plan holds, so a count
            // cannot tell the difference; each line has to be matched to the plan. The probe of
            // one line given twice keeps the count in the same way.
            anotherPlan(w, c);
            c.lines.back() = *plan::planLines(w.db, c.other).front().image;
        })
        .probe(Probe::SameRowTwice, s("同一行明细两次"), [](World &, PlanCase &c) { c.lines.back() = c.lines.front(); })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks},
            s("takes no code: the plan and its lines as read, whose absence is probed as DeletedMeanwhile"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::LongText, s("takes no text"))
        .na(Probe::NotGbk, kNoFile);
    planDeleted(e);
    stateProbes(e, PlanAction::ChangeLines);
    makerProbes(e);
}

// The plan function is registered before its class counterpart for both acts, and both get the
// same image and lines from the case.
const bool kLines = [] {
    addLineEntry("plan::addPlanLine", [](World &w, PlanCase &c) {
        return Outcome::of(plan::addPlanLine(w.db, c.maker.acting(), *c.image, c.line));
    });
    addLineEntry("cmdlYSJH::InsertYSJHDetail", [](World &w, PlanCase &c) {
        return Outcome::of(cmdlYSJH(w.db, c.maker.acting()).InsertYSJHDetail(*c.image, c.line));
    });
    deleteLinesEntry("plan::deletePlanLines", [](World &w, PlanCase &c) {
        return Outcome::of(plan::deletePlanLines(w.db, c.maker.acting(), *c.image, c.lines));
    });
    deleteLinesEntry("cmdlYSJH::DeleteYSJHDetail", [](World &w, PlanCase &c) {
        return Outcome::of(cmdlYSJH(w.db, c.maker.acting()).DeleteYSJHDetail(*c.image, c.lines));
    });
    return true;
}();

// --------------------------------------------------------------- submission

void submissionEntry(const char *function, std::function<Outcome(World &, PlanCase &)> act) {
    Add<PlanCase> e(s(function), s("plan"), s("预算计划审批"));
    e.arrange(madePlan)
        .act(act)
        .checkDone([](World &w, PlanCase &c) {
            // Three traces of a submission: the plan is in approval, it bears the maker's stamp,
            // and the first step has a row with neither opinion nor decision.
            EXPECT_EQ(planColumn(w, c.plan, "审核状态"), plan::kPlanInApproval);
            EXPECT_EQ(planColumn(w, c.plan, "CzyDH"), c.maker.userId);
            EXPECT_EQ(firstRow(w, c), s("|pending"));
        })
        .probe(Probe::ChangedMeanwhile, s("计划被改"), planRowChanged)
        .sound(Probe::OtherRowImage, s("另一计划的映像"),
               [](World &w, PlanCase &c) {
                   // The second plan is made and read but not submitted, so the act itself has to
                   // submit it.
                   anotherPlan(w, c);
                   c.image = plan::findPlan(w.db, c.other)->image;
               },
               [](World &w, PlanCase &c) {  // the plan the image is of is submitted, not the first
                   // The first plan must still count as not submitted. This catches a function
                   // that goes by anything other than the image it was given.
                   EXPECT_EQ(planColumn(w, c.other, "审核状态"), plan::kPlanInApproval);
                   EXPECT_EQ(planColumn(w, c.plan, "审核状态"), plan::kPlanNotSubmitted);
               });
    planDeleted(e);
    stateProbes(e, PlanAction::Submit);
    makerProbes(e);
    // A path step nobody can answer: the plan would wait there for ever.
    e.probe(Probe::PostEnded, s("第二环节岗位已终止"), [](World &w, PlanCase &c) { w.unseat(c.a2, Probe::PostEnded); })
        .probe(Probe::PostVacant, s("第二环节岗位无人"), [](World &w, PlanCase &c) { w.unseat(c.a2, Probe::PostVacant); })
        .probe(Probe::EmployeeLeft, s("第二环节人员已离职"),
               [](World &w, PlanCase &c) { w.unseat(c.a2, Probe::EmployeeLeft); })
        .probe(Probe::CodeMissing, s("第二环节岗位不存在"), [](World &w, PlanCase &c) {
            // Removes the post's own row while the path still names it, unlike the ended post
            // above, which is still on record.
            w.other.exec(s("DELETE FROM 岗位信息new WHERE 岗位代号 = ?"), {c.a2.post});
        })
        .na(Probe::CodeWithBlanks, s("takes no code: the plan as read"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, s("submits one plan"))
        .na(Probe::LongText, s("takes no text"))
        .na(Probe::NotGbk, kNoFile);
}

const bool kSubmission = [] {
    submissionEntry("plan::submitPlan", [](World &w, PlanCase &c) {
        return Outcome::of(plan::submitPlan(w.db, c.maker.acting(), *c.image));
    });
    submissionEntry("cmdlYSJH::TJSH", [](World &w, PlanCase &c) {
        // TJSH answers with a text where the plan function returns a result, so the outcome is
        // taken from whether that text is empty.
        return said(cmdlYSJH(w.db, c.maker.acting()).TJSH(*c.image));
    });
    return true;
}();

// ------------------------------------------------ decisions and opinions

// The probes of an act of the first step's approver on a submitted plan,
// from his in-tray.
void approverEntry(const char *function, std::function<Outcome(World &, PlanCase &)> act,
                   std::function<void(World &, PlanCase &, const QString &plan)> done, bool takesOpinion, bool takesPost) {
    // done is given the plan's number so that one check serves both the first plan and the second.
    // takesOpinion picks the state table's action and the opinion text, and takesPost tells
    // whether faulty posts are probed here.
    Add<PlanCase> e(s(function), s("plan"), s("预算计划审批"));
    e.arrange([takesOpinion](World &w, PlanCase &c) {
         submittedPlan(w, c);
         // submittedPlan has just set the agreeing opinion. An act that saves an opinion needs a
         // text of its own, the one opinionStored looks for, so this must come after it.
         c.opinion = takesOpinion ? s("再议") : s("同意");
     })
        .act(act)
        .checkDone([done](World &w, PlanCase &c) { done(w, c, c.plan); })
        .probe(Probe::ChangedMeanwhile, s("另一工作站已审批此环节"), [](World &w, PlanCase &c) {
            // Leaves what a decision at step 1 leaves: the row dated and agreed here, and the plan
            // moved on to step 2 below. With just one of the two, the stored rows would contradict
            // each other.
            w.other.exec(s("UPDATE 预算计划审批 SET 审核日期 = ?, 是否通过 = 1 WHERE 计划编码 = ? AND 岗位代号 = ?"),
                         {QDateTime(w.today, QTime(8, 0)), c.plan, c.a1.post});
            w.other.exec(s("UPDATE 预算计划 SET 审批环节序号 = 2 WHERE 计划编号 = ?"), {c.plan});
        })
        // Another plan waiting for him: the decision is that plan's, the
        // first stays as it was.
        .sound(Probe::OtherRowImage, s("另一计划的待审条目"),
               [](World &w, PlanCase &c) {
                   // Make, submit, then read: the in-tray and the approval rows have nothing on
                   // the second plan before it is submitted. c.at stays as it is, since both plans
                   // follow the same path to the same post.
                   anotherPlan(w, c);
                   submit(w, c, c.other);
                   c.listed = inTray(w, c.a1, c.other);
                   c.approvals = plan::approvalsOf(w.db, c.other).image;
               },
               [done](World &w, PlanCase &c) {
                   // The same check as in the plain case, now on the second plan; the line after
                   // it makes sure that the first is still undecided.
                   done(w, c, c.other);
                   EXPECT_EQ(firstRow(w, c), s("|pending"));
               })
        .probe(Probe::OtherDepartment, s("他部门人员"),
               [](World &w, PlanCase &c) { c.approver = w.actor(s("005"), kApprovalWindow); })
        .actor(&PlanCase::approver)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, s("acts on the approver's own rows of one plan once"))
        .na(Probe::NotGbk, kNoFile);
    planDeleted(e);
    stateProbes(e, takesOpinion ? PlanAction::SaveOpinion : PlanAction::Decide);
    // Alters the step he says he decides at and not the person, so his own standing stays in order
    // and the post alone is at fault.
    if (takesPost)
        e.probe(Probe::CodeMissing, s("岗位不存在"), [](World &, PlanCase &c) { c.at.post = s("NO-SUCH"); })
            .sound(Probe::CodeWithBlanks, s("部门与岗位代号带空格"),
                   [](World &, PlanCase &c) {
                       // The check afterwards goes by a1's untouched post, so the decision must
                       // have landed on the row under the clean code.
                       c.at.dept = s(" ") + c.at.dept + s(" ");
                       c.at.post = s(" ") + c.at.post + s(" ");
                   },
                   [done](World &w, PlanCase &c) { done(w, c, c.plan); });
    else
        e.na({Probe::CodeMissing, Probe::CodeWithBlanks},
             s("takes the department and post as the plan function does, which is probed"));
    if (takesOpinion)
        e.probe(Probe::LongText, s("意见五千字"), [](World &, PlanCase &c) { c.opinion = longText(); });
    else
        e.na(Probe::LongText, s("takes no text: the row keeps its opinion"));
}

// Cuts the decision out of the combined text: "同意|1" gives "1". A row still pending gives
// "pending" and a missing row gives nothing, so both fail.
void decided(World &w, PlanCase &c, const QString &plan, bool agreed) {
    EXPECT_EQ(firstRow(w, c, plan).section(QLatin1Char('|'), 1), QString::number(agreed ? 1 : 0));
    // Compares with a1 and not with c.approver. In the cases that reach this check as the first
    // approver he is the same person, and the row is found by his post.
    EXPECT_EQ(w.db.scalar(s("SELECT czydh FROM 预算计划审批 WHERE 计划编码 = ? AND 岗位代号 = ?"), {plan, c.a1.post}).toString(),
              c.a1.userId);
}

const bool kDecisions = [] {
    approverEntry(
        "plan::decidePlan",
        [](World &w, PlanCase &c) {
            // The image of the in-tray entry and that of the approval rows go in together, so a
            // change in either the plan or its steps can be told from what the window showed.
            return Outcome::of(plan::decidePlan(w.db, c.approver.acting(), *c.listed, *c.approvals, c.at, true, c.opinion));
        },
        [](World &w, PlanCase &c, const QString &plan) {
            decided(w, c, plan, true);
            // The path has two steps, so the first agreement does not finish the plan but moves it
            // on to step 2.
            EXPECT_EQ(planColumn(w, plan, "审批环节序号"), s("2"));
        },
        false, true);
    approverEntry(
        "cmdlYSSP::SetChecked",
        [](World &w, PlanCase &c) {
            // Takes department and post as two texts and no opinion, which is why it is registered
            // with both flags false.
            return Outcome::of(cmdlYSSP(w.db, c.approver.acting()).SetChecked(*c.listed, *c.approvals, c.at.dept, c.at.post));
        },
        [](World &w, PlanCase &c, const QString &plan) { decided(w, c, plan, true); }, false, false);
    approverEntry(
        "cmdlYSSP::SetUnChecked",
        [](World &w, PlanCase &c) {
            return Outcome::of(cmdlYSSP(w.db, c.approver.acting()).SetUnChecked(*c.listed, *c.approvals, c.at.dept, c.at.post));
        },
        [](World &w, PlanCase &c, const QString &plan) {
            // One refusal is enough: the plan counts as refused at once, although the second step
            // was never asked.
            decided(w, c, plan, false);
            EXPECT_EQ(planColumn(w, plan, "审核状态"), plan::kPlanRefused);
        },
        false, false);
    // Saving an opinion must not decide anything: the text is stored and the step stays pending.
    // Both entries below share this check.
    const auto opinionStored = [](World &w, PlanCase &c, const QString &plan) {
        EXPECT_EQ(firstRow(w, c, plan), s("再议|pending"));
    };
    approverEntry(
        "plan::savePlanOpinion",
        [](World &w, PlanCase &c) {
            return Outcome::of(plan::savePlanOpinion(w.db, c.approver.acting(), *c.listed, *c.approvals, c.at, c.opinion));
        },
        opinionStored, true, true);
    approverEntry(
        "cmdlYSSP::UpdateYSSP",
        [](World &w, PlanCase &c) {
            // Answers with a text, as TJSH does, so the outcome goes through said().
            return said(cmdlYSSP(w.db, c.approver.acting()).UpdateYSSP(*c.listed, *c.approvals, c.at.dept, c.at.post, c.opinion, 1));
        },
        opinionStored, true, false);
    return true;
}();

// ------------------------------------------------------------- comparison

const QString kComparisonActsForNobody =
    s("takes no acting user: it writes only the shared result of a comparison, which stores no actor");

const bool kComparison = [] {
    Add<PlanCase> e(s("plan::storeComparison"), s("plan"), s("预算比较结果表"));
    // Two plans with one line each on the same subject, neither of them submitted.
    e.arrange([](World &w, PlanCase &c) {
         madePlan(w, c);
         anotherPlan(w, c);
     })
        .act([](World &w, PlanCase &c) {
            // The call hands back nothing to judge by, so the act reports it done and leaves the
            // verdict to the stored rows.
            plan::storeComparison(w.db, c.plan, c.other);
            return Outcome::done();
        })
        .checkDone([](World &w, PlanCase &) {
            // One row for each plan's line. The whole table is counted, with no filter, so rows
            // left over from an earlier comparison would also fail the case.
            EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 预算比较结果表")).toInt(), 2);
        })
        .sound(Probe::DeletedMeanwhile, s("对比计划被删"),
               [](World &w, PlanCase &c) {
                   // The approval table is left alone, unlike in planDeleted, as the case submits
                   // neither plan. With one side gone nothing at all is stored, not even the
                   // remaining plan's line; a plan compared with itself stores its line once.
                   w.other.exec(s("DELETE FROM 预算详细 WHERE 计划编号 = ?"), {c.other});
                   w.other.exec(s("DELETE FROM 预算计划 WHERE 计划编号 = ?"), {c.other});
               },
               [](World &w, PlanCase &) { EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 预算比较结果表")).toInt(), 0); })
        .sound(Probe::SameRowTwice, s("与自身比较"), [](World &, PlanCase &c) { c.other = c.plan; },
               [](World &w, PlanCase &) { EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 预算比较结果表")).toInt(), 1); })
        .na(Probe::ChangedMeanwhile, s("changes no plan: it stores the plans' lines as they stand when it runs"))
        .na(Probe::OtherRowImage, s("takes the plans' numbers as a query does, no image: it changes no plan"))
        .na(Probe::StateNotOffered, s("plans of every state are compared"))
        .na(Probe::OtherDepartment, s("the query window compares any department's plans; it changes none of them"))
        .na({Probe::NoRight, Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::PostNotStarted,
             Probe::AssignmentNotStarted, Probe::EmployeeLeft, Probe::EmployeeUnknown, Probe::Superuser},
            kComparisonActsForNobody)
        .na({Probe::CodeMissing, Probe::CodeWithBlanks},
            s("takes plan numbers only, a missing one compares as no lines (probed as DeletedMeanwhile)"))
        .na(Probe::ThreeDecimals, s("copies stored amounts only"))
        .na(Probe::LongText, s("takes no text"))
        .na(Probe::NotGbk, kNoFile);
    return true;
}();

// ------------------------------------------------------------ annual plan

// Only the current year's plan is drawn up, and the demo's plan of this
// year is what the other entries book on: while a case draws the year's
// plan up afresh, the demo's stands aside under another number, and comes
// back when the case ends (the case's own plan gone).
class DemoPlanAside {
public:
    explicit DemoPlanAside(World &w) : w_(w), number_(plan::annualPlanNumber(w.today.year())) {
        // In the body and not the initialiser list, because aside() builds on number_, which has
        // to be set first.
        renumber(number_, aside());
    }
    ~DemoPlanAside() {
        // A destructor must not let an exception out, or the program would end. The error is
        // therefore turned into a failure that names what went wrong.
        try {
            // The case's own plan goes first. The other way round, two plans would share the
            // number for a while, and these deletes would then take the demo's plan as well.
            w_.other.exec(s("DELETE FROM 预算详细 WHERE 计划编号 = ?"), {number_});
            w_.other.exec(s("DELETE FROM 预算计划 WHERE 计划编号 = ?"), {number_});
            renumber(aside(), number_);
        } catch (const db::DbError &e) {
            ADD_FAILURE() << "the demo's plan did not come back: " << e.description().toStdString();
        }
    }
    // A copy would run the destructor a second time: the first run brings the demo's plan back
    // under its number, and the second would delete it.
    DemoPlanAside(const DemoPlanAside &) = delete;
    DemoPlanAside &operator=(const DemoPlanAside &) = delete;

private:
    // Derived from the number on each call, so that the constructor and the destructor agree on
    // the name without storing it.
    QString aside() const { return number_ + s("-aside"); }
    void renumber(const QString &from, const QString &to) {
        // Lines refer to their plan by number, so both tables have to be renumbered. If just the
        // plan were, its lines would seem to belong to the plan the case draws up.
        w_.other.exec(s("UPDATE 预算计划 SET 计划编号 = ? WHERE 计划编号 = ?"), {to, from});
        w_.other.exec(s("UPDATE 预算详细 SET 计划编号 = ? WHERE 计划编号 = ?"), {to, from});
    }
    // Held by reference, so the World must outlive the case that owns this object.
    World &w_;
    QString number_;
};

struct AnnualCase {
    int year = 0;
    Actor planner;                          // at a post the menu grants the plan's window
    plan::AnnualPlanHeader header;          // as the window read it
    // rows stays as read, for the acts that hand the rows back as evidence, while edit is the copy
    // that the saving cases change.
    std::vector<plan::AnnualPlanRow> rows;  // as the window read them
    std::vector<plan::AnnualPlanRow> edit;  // what it saves
    // Shared, because the guard cannot be copied while cases can; the demo's plan comes back when
    // the last holder goes. It stays empty in the cases that otherYear returns.
    std::shared_ptr<DemoPlanAside> aside;   // while the case draws up this year's plan
};

QString categoryAt(World &w) {
    // The same category for each row, so rows of one plan differ by their subject alone.
    return w.db.scalar(s("SELECT 经费类别编号 FROM 经费类别设置 ORDER BY 经费类别编号 LIMIT 1")).toString();
}

// id and image are not set, which marks the row as new and not as one read from the plan. The
// amount comes as text and is dereferenced once parsed, so it has to be a valid amount.
plan::AnnualPlanRow newRow(World &w, int item, const char *amount) {
    plan::AnnualPlanRow r;
    r.categoryCode = categoryAt(w);
    r.categoryName = s("试写类别");
    r.itemCode = subjectAt(w, item);
    r.itemName = s("试写科目");
    r.amount = *Money::parse(s(amount));
    r.remark = s("试写");
    return r;
}

const QStringList kAnnualWindow{s("年度预算计划编制")};

// This year, whose plan nobody has drawn up yet.
void freshYear(World &w, AnnualCase &c) {
    c.year = w.today.year();
    // Has to come before the case draws up anything, because the year's number is taken as long as
    // the demo's plan bears it.
    c.aside = std::make_shared<DemoPlanAside>(w);
    c.planner = w.actor(s("002"), kAnnualWindow);
}

// The year's plan saved with two rows and read back as the window reads it.
void annualPlan(World &w, AnnualCase &c) {
    freshYear(w, c);
    // Subjects 0 and 1 are used here. Rows added later take 2 or 3, so that they do not repeat a
    // category and subject the plan already has.
    if (!plan::createAnnualPlan(w.db, c.planner.acting(), c.year, {newRow(w, 0, "100.00"), newRow(w, 1, "200.00")}))
        throw db::DbError(-1, s("试写年度计划未能保存"));
    // Reading back supplies the images and row IDs that the rows just saved did not have.
    c.header = *plan::loadAnnualPlan(w.db, c.year);
    c.rows = plan::loadAnnualPlanRows(w.db, c.header.number);
    c.edit = c.rows;
}

// Another year's plan with two rows of its own, as another program stored
// it, as read.
AnnualCase otherYear(World &w) {
    // Each call in a run gets a new year, 3101 first, then 3102 and so on, so that two calls never
    // meet under one plan number and none falls on the current year.
    static int next = 3100;
    AnnualCase o;
    o.year = ++next;
    const QString number = plan::annualPlanNumber(o.year);
    // Raw SQL, because createAnnualPlan is expected to refuse any year but the current one.
    w.other.exec(s("INSERT INTO 预算计划 (计划编号, 年度) VALUES (?, ?)"), {number, o.year});
    for (int item : {0, 1}) {
        // The same first two subjects as in the case's own plan, so a row of this plan looks right
        // by its codes and is set apart by its image.
        const plan::AnnualPlanRow r = newRow(w, item, "100.00");
        w.other.exec(s("INSERT INTO 预算详细 (计划编号, 经费类别, 经费类别名称, 经费编号, 经费名称, 年度预算总额) "
                       "VALUES (?, ?, ?, ?, ?, ?)"),
                     {number, r.categoryCode, r.categoryName, r.itemCode, r.itemName, QVariant::fromValue(*r.amount)});
    }
    // Read over the case's own connection, so the images are what a window there would hold.
    o.header = *plan::loadAnnualPlan(w.db, o.year);
    o.rows = plan::loadAnnualPlanRows(w.db, number);
    o.edit = o.rows;
    return o;
}

// The case's plan is another year's, as read: a plan shown for reading.
void anotherYearsPlan(World &w, AnnualCase &c) {
    // Header, rows and edit change together and agree with each other, so the year is what is
    // wrong. c.year stays the current one.
    const AnnualCase o = otherYear(w);
    c.header = o.header;
    c.rows = o.rows;
    c.edit = o.edit;
}

void annualRowChanged(World &w, AnnualCase &c) {
    // The row was saved with 100.00, so any image read before this no longer matches. The ID
    // stays, and the row is still found.
    w.other.exec(s("UPDATE 预算详细 SET 年度预算总额 = 999 WHERE ID = ?"), {c.rows[0].id});
}
void annualRowDeleted(World &w, AnnualCase &c) {
    w.other.exec(s("DELETE FROM 预算详细 WHERE ID = ?"), {c.rows[0].id});
}
void annualRowAdded(World &w, AnnualCase &c) {
    // Subject 3 is used by neither the stored rows nor the new row of the saving case, so this is
    // a plain addition and not a duplicate.
    ASSERT_TRUE(plan::saveAnnualPlan(w.other, c.planner.acting(), *c.header.image, {newRow(w, 3, "1.00")}).isDone());
}
void annualStarted(World &w, AnnualCase &c) {
    // Sets nothing but the date: the number, year and rows stay, so the case turns on the plan
    // having been started.
    w.other.exec(s("UPDATE 预算计划 SET 审核完成日期 = ? WHERE 计划编号 = ?"), {w.today, c.header.number});
}
void annualDeleted(World &w, AnnualCase &c) {
    // The rows go before the plan, as they are found by its number.
    w.other.exec(s("DELETE FROM 预算详细 WHERE 计划编号 = ?"), {c.header.number});
    w.other.exec(s("DELETE FROM 预算计划 WHERE 计划编号 = ?"), {c.header.number});
}
// The header as read is another year's plan: the rows are not under it.
void otherPlansHeader(World &w, AnnualCase &c) { c.header = otherYear(w).header; }

QString stampOf(World &w, const QString &table, const QString &where, const QVariantList &values) {
    // Table and condition are spliced in by one call, which does not look for markers in the
    // inserted texts; the values stay bound. The condition needs as many placeholders as there are
    // values.
    return w.db.scalar(s("SELECT CzyDH FROM %1 WHERE %2").arg(table, where), values).toString();
}

// The superuser has the plan's window: he writes, stamped as himself.
template <class Then>
void superuserWrites(Add<AnnualCase> &a, Then then) {
    // He is put in after the plan was arranged by the ordinary planner, so his stamp can come from
    // nothing but the act itself.
    a.sound(Probe::Superuser, s("超级用户"), [](World &w, AnnualCase &c) { c.planner = w.superuser(); }, then);
}

// The reason given by the five annual entries for having no probe of another department: a
// planner's department does not limit him.
const QString kInstitution = s("the annual plan is the institution's, drawn up by whom the menu grants it");
const QString kOtherKind = s("an image of a department plan (or of its lines) is another kind and does not compile: "
                             "see tests/compile_fail");

const bool kAnnual = [] {
    Add<AnnualCase> save(s("plan::saveAnnualPlan"), s("plan"), s("预算详细"));
    save.arrange([](World &w, AnnualCase &c) {
            // After this the edit holds all three kinds of row at once: the first changed from 100
            // to 150, the second untouched, and a new one without an image.
            annualPlan(w, c);
            c.edit[0].amount = *Money::parse(s("150.00"));
            c.edit.push_back(newRow(w, 2, "300.00"));
        })
        .act([](World &w, AnnualCase &c) {
            return Outcome::of(plan::saveAnnualPlan(w.db, c.planner.acting(), *c.header.image, c.edit));
        })
        .checkDone([](World &w, AnnualCase &c) {
            // Two stored rows and one new make three; a changed row must be written over and not
            // added again. Its amount is compared as Money, so the way the database writes 150
            // does not matter.
            EXPECT_EQ(plan::loadAnnualPlanRows(w.db, c.header.number).size(), 3u);
            EXPECT_EQ(Money::fromVariant(w.db.scalar(s("SELECT 年度预算总额 FROM 预算详细 WHERE ID = ?"), {c.rows[0].id})),
                      *Money::parse(s("150")));
            EXPECT_EQ(stampOf(w, s("预算详细"), s("ID = ?"), {c.rows[0].id}), c.planner.userId);
        })
        .probe(Probe::ChangedMeanwhile, s("行的金额被改"), annualRowChanged)
        .probe(Probe::ChangedMeanwhile, s("计划已开始执行"), annualStarted)
        .probe(Probe::DeletedMeanwhile, s("行被删"), annualRowDeleted)
        .probe(Probe::DeletedMeanwhile, s("计划被删"), annualDeleted)
        .probe(Probe::OtherRowImage, s("另一年度计划的行"),
               [](World &w, AnnualCase &c) { c.edit[0].image = otherYear(w).rows[0].image; })
        .probe(Probe::OtherRowImage, s("另一年度计划的计划映像"), otherPlansHeader)
        .probe(Probe::CodeMissing, s("类别不存在"), [](World &, AnnualCase &c) { c.edit.back().categoryCode = s("NO-SUCH"); })
        .sound(Probe::CodeWithBlanks, s("类别与科目代号带空格"),
               [](World &, AnnualCase &c) {
                   // The new row gets the blanks and not a stored one, since its codes are written
                   // for the first time by this save.
                   c.edit.back().categoryCode = s(" ") + c.edit.back().categoryCode + s(" ");
                   c.edit.back().itemCode = s(" ") + c.edit.back().itemCode + s(" ");
               },
               [](World &w, AnnualCase &c) {
                   // Exactly one row under the trimmed codes: none would mean that the blanks were
                   // stored.
                   EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 预算详细 WHERE 计划编号 = ? AND 经费类别 = ? AND 经费编号 = ?"),
                                         {c.header.number, c.edit.back().categoryCode.trimmed(), c.edit.back().itemCode.trimmed()})
                                 .toInt(),
                             1);
               })
        .probe(Probe::ThreeDecimals, s("额度三位小数"), [](World &, AnnualCase &c) { c.edit.back().amount = *Money::parse(s("0.005")); })
        .probe(Probe::SameRowTwice, s("同一类别科目两行"), [](World &, AnnualCase &c) { c.edit.push_back(c.edit.back()); })
        .probe(Probe::LongText, s("备注五千字"), [](World &, AnnualCase &c) { c.edit.back().remark = longText(); })
        .sound(Probe::LongText, s("类别名称五千字"), [](World &, AnnualCase &c) { c.edit.back().categoryName = longText(); },
               [](World &w, AnnualCase &c) {
                   // The overlong name the window sends does no harm, because the stored name must
                   // be the one set for the category code. The remark has no such source, so the
                   // same length there is a plain probe.
                   EXPECT_EQ(w.db.scalar(s("SELECT 经费类别名称 FROM 预算详细 WHERE 计划编号 = ? AND 经费编号 = ?"),
                                         {c.header.number, c.edit.back().itemCode})
                                 .toString(),
                             w.db.scalar(s("SELECT 经费类别名称 FROM 经费类别设置 WHERE 经费类别编号 = ?"),
                                         {c.edit.back().categoryCode})
                                 .toString());
               })
        .probe(Probe::StateNotOffered, s("另一年度的计划"), [](World &w, AnnualCase &c) {
            // Replaces edit as well, so an amount has to be changed again below; otherwise the
            // save would bring nothing new and the case would say little.
            anotherYearsPlan(w, c);
            c.edit[0].amount = *Money::parse(s("150.00"));
        })
        .actor(&AnnualCase::planner, {.superuser = true})
        .na(Probe::OtherDepartment, kInstitution)
        .na(Probe::NotGbk, kNoFile);
    superuserWrites(save, [](World &w, AnnualCase &c) {
        // The first row was stamped by the planner when the plan was arranged and is changed by
        // this save, so the stamp must now be the superuser's.
        EXPECT_EQ(stampOf(w, s("预算详细"), s("ID = ?"), {c.rows[0].id}), core::kSuperuserId);
    });

    Add<AnnualCase> create(s("plan::createAnnualPlan"), s("plan"), s("预算计划"));
    create.arrange([](World &w, AnnualCase &c) {
              // freshYear and not annualPlan: the act itself has to make the plan, under a number
              // that the demo's plan has just given up.
              freshYear(w, c);
              c.edit = {newRow(w, 0, "100.00"), newRow(w, 1, "200.00")};
          })
        .act([](World &w, AnnualCase &c) {
            return Outcome::of(plan::createAnnualPlan(w.db, c.planner.acting(), c.year, c.edit));
        })
        .checkDone([](World &w, AnnualCase &c) {
            EXPECT_EQ(plan::loadAnnualPlanRows(w.db, plan::annualPlanNumber(c.year)).size(), 2u);
            EXPECT_EQ(stampOf(w, s("预算计划"), s("计划编号 = ?"), {plan::annualPlanNumber(c.year)}), c.planner.userId);
        })
        // Another workstation made the year's plan first: the rows go into it,
        // and what it holds stays.
        .sound(Probe::ChangedMeanwhile, s("另一工作站先建了计划"),
               [](World &w, AnnualCase &c) {
                   // The other workstation's plan holds one row, on subject 3, which neither of
                   // the case's two rows uses.
                   ASSERT_TRUE(plan::createAnnualPlan(w.other, c.planner.acting(), c.year, {newRow(w, 3, "1.00")}).isDone());
               },
               [](World &w, AnnualCase &c) {
                   // 1 + 2 = 3: the existing row stays and both new ones join it, under one plan.
                   EXPECT_EQ(plan::loadAnnualPlanRows(w.db, plan::annualPlanNumber(c.year)).size(), 3u);
               })
        .probe(Probe::DeletedMeanwhile, s("科目被删"), [](World &w, AnnualCase &c) {
            // The code is put in and taken out again, so it belongs to a subject that did exist
            // and is gone, unlike the made-up code of the next but one probe.
            c.edit.back().itemCode = w.unique(s("W9"));
            w.other.exec(s("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES (?, '试写将删')"), {c.edit.back().itemCode});
            w.other.exec(s("DELETE FROM 财务科目 WHERE 科目代号 = ?"), {c.edit.back().itemCode});
        })
        .probe(Probe::OtherRowImage, s("另一年度计划的行"),
               [](World &w, AnnualCase &c) { c.edit[0].image = otherYear(w).rows[0].image; })
        .probe(Probe::CodeMissing, s("类别不存在"), [](World &, AnnualCase &c) { c.edit.back().categoryCode = s("NO-SUCH"); })
        .sound(Probe::CodeWithBlanks, s("类别与科目代号带空格"),
               [](World &, AnnualCase &c) { c.edit.back().itemCode = s(" ") + c.edit.back().itemCode + s(" "); },
               [](World &w, AnnualCase &c) {
                   EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 预算详细 WHERE 计划编号 = ? AND 经费编号 = ?"),
                                         {plan::annualPlanNumber(c.year), c.edit.back().itemCode.trimmed()})
                                 .toInt(),
                             1);
               })
        .probe(Probe::ThreeDecimals, s("额度三位小数"), [](World &, AnnualCase &c) { c.edit.back().amount = *Money::parse(s("0.005")); })
        .probe(Probe::SameRowTwice, s("同一类别科目两行"), [](World &, AnnualCase &c) { c.edit.push_back(c.edit.back()); })
        .probe(Probe::LongText, s("备注五千字"), [](World &, AnnualCase &c) { c.edit.back().remark = longText(); })
        .probe(Probe::StateNotOffered, s("另一年度"), [](World &, AnnualCase &c) { c.year += 1; })
        .probe(Probe::StateNotOffered, s("不是四位数字的年度"), [](World &, AnnualCase &c) { c.year = 99999; })
        .actor(&AnnualCase::planner, {.superuser = true})
        .na(Probe::OtherDepartment, kInstitution)
        .na(Probe::NotGbk, kNoFile);
    superuserWrites(create, [](World &w, AnnualCase &c) {
        // Here the stamp is looked for on the plan row, which this call makes, and not on a line
        // as in the saving case.
        EXPECT_EQ(stampOf(w, s("预算计划"), s("计划编号 = ?"), {plan::annualPlanNumber(c.year)}), core::kSuperuserId);
    });

    Add<AnnualCase> start(s("plan::startAnnualPlan"), s("plan"), s("预算计划"));
    start.arrange(annualPlan)
        .act([](World &w, AnnualCase &c) {
            // The rows are handed over as read although the act is on the plan. That is how a row
            // changed, added or removed by others since the reading can be noticed.
            return Outcome::of(plan::startAnnualPlan(w.db, c.planner.acting(), *c.header.image, c.rows));
        })
        .checkDone([](World &w, AnnualCase &c) { EXPECT_TRUE(plan::loadAnnualPlan(w.db, c.year)->isStarted()); })
        .probe(Probe::ChangedMeanwhile, s("行的金额被改"), annualRowChanged)
        .probe(Probe::ChangedMeanwhile, s("他人加了一行"), annualRowAdded)
        .probe(Probe::DeletedMeanwhile, s("计划被删"), annualDeleted)
        .probe(Probe::DeletedMeanwhile, s("行被删"), annualRowDeleted)
        .probe(Probe::OtherRowImage, s("另一年度计划的计划映像"), otherPlansHeader)
        .probe(Probe::StateNotOffered, s("已开始执行"), annualStarted)
        .probe(Probe::StateNotOffered, s("另一年度的计划"), anotherYearsPlan)
        .probe(Probe::SameRowTwice, s("同一行两次"), [](World &, AnnualCase &c) { c.rows.push_back(c.rows.front()); })
        .actor(&AnnualCase::planner, {.superuser = true})
        .na(Probe::CodeMissing, kOtherKind)
        .na(Probe::CodeWithBlanks, s("takes the plan as read, its number from the table"))
        .na(Probe::OtherDepartment, kInstitution)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::LongText, s("takes no text"))
        .na(Probe::NotGbk, kNoFile);
    superuserWrites(start, [](World &w, AnnualCase &c) {
        // The plan was made under the planner's stamp, so starting it has to write the stamp anew.
        EXPECT_EQ(stampOf(w, s("预算计划"), s("计划编号 = ?"), {c.header.number}), core::kSuperuserId);
    });

    Add<AnnualCase> deleteRow(s("plan::deleteAnnualPlanRow"), s("plan"), s("预算详细"));
    deleteRow.arrange(annualPlan)
        .act([](World &w, AnnualCase &c) {
            // Takes the images of the plan and of one row, not the whole list, so the probes alter
            // either of these two and none adds a row.
            return Outcome::of(plan::deleteAnnualPlanRow(w.db, c.planner.acting(), *c.header.image, *c.rows[0].image));
        })
        .checkDone([](World &w, AnnualCase &c) { EXPECT_EQ(plan::loadAnnualPlanRows(w.db, c.header.number).size(), 1u); })
        .probe(Probe::ChangedMeanwhile, s("行的金额被改"), annualRowChanged)
        .probe(Probe::DeletedMeanwhile, s("计划被删"), annualDeleted)
        .probe(Probe::DeletedMeanwhile, s("行被删"), annualRowDeleted)
        .probe(Probe::OtherRowImage, s("另一年度计划的行"),
               [](World &w, AnnualCase &c) { c.rows[0].image = otherYear(w).rows[0].image; })
        .probe(Probe::OtherRowImage, s("另一年度计划的计划映像"), otherPlansHeader)
        .probe(Probe::StateNotOffered, s("已开始执行"), annualStarted)
        .probe(Probe::StateNotOffered, s("另一年度的计划"), anotherYearsPlan)
        .actor(&AnnualCase::planner, {.superuser = true})
        .na(Probe::CodeMissing, kOtherKind)
        .na(Probe::CodeWithBlanks, s("takes the row as read, its plan as read"))
        .na(Probe::OtherDepartment, kInstitution)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, s("deletes one row"))
        .na(Probe::LongText, s("takes no text"))
        .na(Probe::NotGbk, kNoFile);
    superuserWrites(deleteRow, [](World &w, AnnualCase &c) {
        // The deleted row takes its stamp with it, so the check is that one of the two rows is
        // left.
        EXPECT_EQ(plan::loadAnnualPlanRows(w.db, c.header.number).size(), 1u);
    });

    Add<AnnualCase> deletePlan(s("plan::deleteAnnualPlan"), s("plan"), s("预算计划"));
    deletePlan.arrange(annualPlan)
        .act([](World &w, AnnualCase &c) {
            // Like starting, it takes all rows as read, so that a row the planner has never seen
            // is not deleted along with the plan.
            return Outcome::of(plan::deleteAnnualPlan(w.db, c.planner.acting(), *c.header.image, c.rows));
        })
        .checkDone([](World &w, AnnualCase &c) { EXPECT_FALSE(plan::loadAnnualPlan(w.db, c.year)); })
        .probe(Probe::ChangedMeanwhile, s("他人加了一行"), annualRowAdded)
        .probe(Probe::ChangedMeanwhile, s("行的金额被改"), annualRowChanged)
        .probe(Probe::DeletedMeanwhile, s("计划被删"), annualDeleted)
        .probe(Probe::DeletedMeanwhile, s("行被删"), annualRowDeleted)
        .probe(Probe::OtherRowImage, s("另一年度计划的计划映像"), otherPlansHeader)
        .probe(Probe::OtherRowImage, s("另一年度计划的行"),
               [](World &w, AnnualCase &c) { c.rows[0].image = otherYear(w).rows[0].image; })
        .probe(Probe::StateNotOffered, s("已开始执行"), annualStarted)
        .probe(Probe::StateNotOffered, s("另一年度的计划"), anotherYearsPlan)
        .probe(Probe::SameRowTwice, s("同一行两次"), [](World &, AnnualCase &c) { c.rows.push_back(c.rows.front()); })
        .actor(&AnnualCase::planner, {.superuser = true})
        .na(Probe::CodeMissing, kOtherKind)
        .na(Probe::CodeWithBlanks, s("takes the plan as read, its number from the table"))
        .na(Probe::OtherDepartment, kInstitution)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::LongText, s("takes no text"))
        .na(Probe::NotGbk, kNoFile);
    // With the plan already gone, the guard's deletes find nothing when the case ends, and it just
    // puts the demo's plan back.
    superuserWrites(deletePlan, [](World &w, AnnualCase &c) { EXPECT_FALSE(plan::loadAnnualPlan(w.db, c.year)); });
    return true;
}();

}  // namespace
}  // namespace writes
