// Department plans of this year under three budget systems, made, submitted
// and decided through the plan functions as the departments and approvers
// would: a sequential system whose three steps were stored out of order, a
// parallel one of three approvers under yearly control, and one whose
// parallel flag was never written (step by step). Plans stand in every
// state, and the approvers' posts are granted the approval window.
#include "admin/Demo.h"

#include "plan/cmdlYSJH.h"
#include "plan/cmdlYSSP.h"
#include "platform/util/Dates.h"

#include <QDate>
#include <algorithm>

namespace admin::demo {

namespace {

QString u(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

struct Line {
    const char *subject;
    const char *name;
    int monthly;              // yuan a month; a formula line sums the others
    const char *formula = nullptr;
    const char *remark = nullptr;
};

struct Step {
    int step;
    const char *dept;
    const char *post;
};

struct System {
    const char *code;
    const char *name;
    const char *word;
    const char *category;
    const char *control;
    QVariant parallel;
    std::vector<Line> lines;
    std::vector<Step> steps;  // in the order they were stored
};

const QString kMaker = QStringLiteral("1002");

// Who acts: the finance office's head makes and submits the plans; the
// approvers decide at their posts. Logged in once for the whole fill.
struct People {
    core::ActingUser maker;
    std::vector<std::pair<QString, core::ActingUser>> approvers;  // by post

    const core::ActingUser &at(const char *post) const {
        for (const auto &[p, user] : approvers)
            if (p == u(post))
                return user;
        throw db::DbError(-1, QStringLiteral("演示数据没有岗位%1的审批人").arg(u(post)));
    }
};

People people(const db::Db &db) {
    struct Holder { const char *post, *dept, *user; };
    People p{loggedIn(db, kMaker, QStringLiteral("002"), QStringLiteral("002001")), {}};
    for (const Holder &h : {Holder{"005001", "005", "1006"}, Holder{"001001", "001", "1001"},
                            Holder{"002002", "002", "1003"}, Holder{"007001", "007", "1011"}})
        p.approvers.push_back({u(h.post), loggedIn(db, u(h.user), u(h.dept), u(h.post))});
    p.approvers.push_back({QStringLiteral("002001"), p.maker});
    return p;
}

void addSystem(const db::Db &db, const System &s, const QDateTime &stamp) {
    const qint64 id = db.insertReturningId(
        QStringLiteral("INSERT INTO 预算体系索引 (体系编号, 体系名称, 预算计划字, 部门类别代号, 预算类型, 预算控制, 起始日期, "
                       "平行审批, czydh, updatedate) VALUES (?, ?, ?, ?, '预算主表', ?, ?, ?, ?, ?)"),
        {u(s.code), u(s.name), u(s.word), u(s.category), u(s.control), QDate(stamp.date().year(), 1, 1), s.parallel,
         kMaker, stamp});
    int seq = 0;
    for (const Line &l : s.lines)
        db.exec(QStringLiteral("INSERT INTO 预算体系明细表 (体系ID, 序, 明细科目代号, 科目名称, 是否有公式, 数据来源, 公式, "
                               "备注, 起始日期, czydh, updatedate) VALUES (?, ?, ?, ?, ?, '支出预算', ?, ?, ?, ?, ?)"),
                {id, ++seq, u(l.subject), u(l.name), l.formula ? 1 : 0, db::orNull(u(l.formula)),
                 db::orNull(u(l.remark)), stamp.date(), kMaker, stamp});
    for (const Step &st : s.steps)
        db.exec(QStringLiteral("INSERT INTO 预算审核路径设置 (体系ID, 环节序号, 部门编号, 岗位编号, 起始日期) "
                               "VALUES (?, ?, ?, ?, ?)"),
                {id, st.step, u(st.dept), u(st.post), stamp.date()});
}

// A plan of the department under the system, its lines from the system with
// the amounts of `lines` scaled by `percent`; a formula line carries the sum.
QString addPlan(const db::Db &db, const People &who, const System &s, int year, const char *dept, int percent) {
    const cmdlYSJH data(db, who.maker);
    const db::WriteResult made = data.InsertYSJH(year, u(s.name), u(dept));
    if (!made.isDone())
        throw db::DbError(-1, made.reason);
    const QString number = made.value.toString();
    const auto image = plan::findPlan(db, number)->image;
    Money sum;
    for (const Line &l : s.lines) {
        plan::NewPlanLine line;
        line.subject = u(l.subject);
        line.formula = u(l.formula);
        line.source = QStringLiteral("支出预算");
        line.remark = u(l.remark);
        const Money monthly = l.formula ? sum : Money::fromInt(l.monthly * percent / 100);
        line.months.fill(monthly);
        line.total = monthly * 12;
        if (!l.formula)
            sum += monthly;
        if (!data.InsertYSJHDetail(*image, line).isDone())
            throw db::DbError(-1, QStringLiteral("计划明细未能写入：") + number);
    }
    return number;
}

void submit(const db::Db &db, const People &who, const QString &number) {
    const QString refused = cmdlYSJH(db, who.maker).TJSH(*plan::findPlan(db, number)->image);
    if (!refused.isEmpty())
        throw db::DbError(-1, refused);
}

// Decisions in order: a post and whether it agrees, each from the approver's
// in-tray.
void decide(const db::Db &db, const People &who, const QString &number,
            const std::vector<std::pair<const char *, bool>> &decisions) {
    for (const auto &[post, agree] : decisions) {
        const core::ActingUser &approver = who.at(post);
        const auto waiting = plan::plansWaitingFor(db, approver.employeeId());
        const auto entry = std::find_if(waiting.begin(), waiting.end(), [&](const plan::WaitingPlan &w) {
            return w.plan.number == number && w.post == u(post);
        });
        if (entry == waiting.end())
            throw db::DbError(-1, QStringLiteral("预算计划不在岗位%1的待审列表中：").arg(u(post)) + number);
        const db::WriteResult r = plan::decidePlan(db, approver, entry->handle, plan::approvalsOf(db, number).image,
                                                   {entry->dept, entry->post}, agree,
                                                   agree ? QStringLiteral("同意") : QStringLiteral("预算偏高，请压缩后重报"));
        if (!r.isDone())
            throw db::DbError(-1, QStringLiteral("预算计划未能审批：") + number + QStringLiteral("：") + r.reason);
    }
}

}  // namespace

void fillDeptPlans(const db::Db &db, QTextStream &out) {
    const QDateTime now = dates::fromDb(db.scalar(QStringLiteral("SELECT ") + db.dialect().now()));
    const int year = now.date().year();
    const System teaching{"TX02", "教学部门支出预算", "JX", "02", "月度控制", 0,
                          {{"5010201", "办公费", 3000},
                           {"5010202", "印刷费", 1500, nullptr, "含教材印刷"},
                           {"5010203", "差旅费", 2500},
                           {"5010204", "会议费", 1000},
                           {"5010205", "培训费", 2000},
                           {"50102", "商品和服务支出", 0, "R1E+R2E+R3E+R4E+R5E"}},
                          {{1, "005", "005001"}, {3, "001", "001001"}, {2, "002", "002001"}}};
    const System admin{"TX03", "行政部门年度预算", "XZ", "01", "年度控制", 1,
                       {{"5010101", "基本工资", 60000, nullptr, "由人事处统一发放"},
                        {"5010102", "津贴补贴", 24000},
                        {"5010201", "办公费", 4000},
                        {"5010203", "差旅费", 3000},
                        {"50101", "工资福利支出", 0, "R1E+R2E"}},
                       {{1, "002", "002002"}, {2, "002", "002001"}, {3, "001", "001001"}}};
    const System services{"TX04", "后勤部门支出预算", "HQ", "03", "月度控制", QVariant(),
                          {{"5010201", "办公费", 1200},
                           {"5010301", "设备购置费", 8000, nullptr, "物业设备更新"},
                           {"5010203", "差旅费", 600}},
                          {{1, "007", "007001"}, {2, "002", "002001"}}};
    for (const System *s : {&teaching, &admin, &services})
        addSystem(db, *s, now);

    // The approvers reach the window through the menu.
    for (const char *item : {"经费Tessaly", "frm预算计划审批"})
        db.exec(QStringLiteral("INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES ('G08', ?, 1)"), {u(item)});
    for (const char *post : {"005001", "002001", "001001", "002002", "007001"})
        db.exec(QStringLiteral("INSERT INTO 岗位权限设置 (组代号, 岗位代号, 授权) VALUES ('G08', ?, 1)"), {u(post)});

    const People who = people(db);
    // Step by step: approved, waiting at step 1, waiting at step 2 (the
    // third stored step is the last), refused at step 2, not yet submitted.
    const QString approved = addPlan(db, who, teaching, year, "005", 100);
    submit(db, who, approved);
    decide(db, who, approved, {{"005001", true}, {"002001", true}, {"001001", true}});
    const QString atStep1 = addPlan(db, who, teaching, year, "00501", 60);
    submit(db, who, atStep1);
    const QString atStep2 = addPlan(db, who, teaching, year, "00502", 50);
    submit(db, who, atStep2);
    decide(db, who, atStep2, {{"005001", true}});
    const QString refused = addPlan(db, who, teaching, year, "006", 120);
    submit(db, who, refused);
    decide(db, who, refused, {{"005001", true}, {"002001", false}});
    addPlan(db, who, teaching, year + 1, "005", 110);

    // Side by side: one approver has agreed, all three agreed, one refused.
    const QString waiting = addPlan(db, who, admin, year, "003", 100);
    submit(db, who, waiting);
    decide(db, who, waiting, {{"002002", true}});
    const QString allAgreed = addPlan(db, who, admin, year, "004", 80);
    submit(db, who, allAgreed);
    decide(db, who, allAgreed, {{"002002", true}, {"001001", true}, {"002001", true}});
    const QString oneRefused = addPlan(db, who, admin, year, "001", 90);
    submit(db, who, oneRefused);
    decide(db, who, oneRefused, {{"002002", true}, {"002001", false}, {"001001", true}});

    // The system without the flag goes step by step.
    const QString services1 = addPlan(db, who, services, year, "007", 100);
    submit(db, who, services1);
    const QString services2 = addPlan(db, who, services, year, "00701", 50);
    submit(db, who, services2);
    decide(db, who, services2, {{"007001", true}, {"002001", true}});

    out << QStringLiteral("部门预算计划：预算体系 TX02（顺序审批）、TX03（平行审批，年度控制）、TX04（未设审批方式）下 10 个计划，"
                          "待审：%1（杨磊）、%2（王芳）、%3（王芳、张伟）、%4（郑涛）\n")
               .arg(atStep1, atStep2, waiting, services1);
}

}  // namespace admin::demo
