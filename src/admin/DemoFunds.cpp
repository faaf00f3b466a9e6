// Special funds, research projects, quota plans and
// reimbursement forms of the current year (and a few of the year before),
// spread over the months up to the current one, with forms in every state:
// not submitted, pending, approved, rejected, paid and returned by the
// cashier. The school-funds forms and quota plans use the
// shared demo fund categories and subjects, so they land on the rows of
// the annual plan "JH-" + year when one is loaded.
#include "admin/Demo.h"
#include "masterdata/SubjectData.h"
#include "platform/util/Money.h"
#include "reimbursement/FormSubmission.h"

#include <QDate>
#include <algorithm>
#include <string>
#include <tuple>

namespace admin::demo {

namespace {

// The literals here are UTF-8, Chinese table and column names included, so SQL and values alike
// pass through this conversion before they reach Qt.
QString u(const char *s) { return QString::fromUtf8(s); }
// Wraps the money type itself in the variant, so an amount is bound without passing through
// floating point here.
QVariant amount(Money m) { return QVariant::fromValue(m); }
// For the round sums of funds and plans, which are whole yuan; form lines carry cents and are
// parsed from text instead.
QVariant yuan(int n) { return amount(Money::fromInt(n)); }

// The demo's "today" and the dates it hands out: month k of 1..12 is
// spread over the months that have begun, so that every month up to the
// current one gets rows; no date lies after today.
struct Calendar {
    // Must stay declared before year, because members are initialized in declaration order and
    // year is computed from it.
    QDate today = QDate::currentDate();
    int year = today.year();

    // Integer division squeezes k = 1..12 onto the months begun so far, without skipping one. In
    // June, k = 1 and 2 give 1, k = 3 gives 1 + 2 * 6 / 12 = 2, and k = 12 gives 1 + 66 / 12 = 6.
    // In December k maps to itself, and in January every k gives 1.
    int month(int k) const { return 1 + (k - 1) * today.month() / 12; }
    // Counts days on from the first of the month instead of building the date directly, so a day
    // the month lacks rolls over instead of giving an invalid date. If month(5) is February,
    // date(5, 30) falls on the first or second of March. The cap comes last, so that the rollover
    // is covered too.
    QDate date(int k, int day) const { return capped(QDate(year, month(k), 1).addDays(day - 1)); }
    // Needs no cap, since the whole previous year lies before today. The caller must pass a day
    // that exists in that month, as nothing rolls over here.
    QDate lastYear(int month, int day) const { return QDate(year - 1, month, day); }
    QDate capped(QDate d) const { return d > today ? today : d; }
};

// ------------------------------------------------------------ special funds

struct PlanLine {
    // Subject code, kept as text. The forms book their lines on codes of the same kind.
    const char *subject;
    // Whole yuan. Apart from the one project marked as having an incomplete plan, the lines of
    // each fund or project add up to its total, so keep the two in step when changing either.
    int amount;
};

// One special fund with its plan. The department and post are written twice: as the responsible
// ones on the fund's own row, and as its first handler, whose right has no end date.
struct SpecialFund {
    const char *name;
    const char *source;
    int total;
    QDate start, started, end;  // started: 执行日期 (empty = not started)
    const char *dept;
    const char *post;
    std::vector<PlanLine> lines;
};

// Pads to eight digits, so 1 becomes ZX-00000001. The forms build their fund reference with this
// same function, which is what ties them to the rows inserted below.
QString specialNumber(int n) { return QStringLiteral("ZX-%1").arg(n, 8, 10, QLatin1Char('0')); }

// Writes each fund's main row before its plan, handlers and approval route, all joined by the fund
// number. That number comes from the position in the list, and the return value is the number of
// funds.
int insertSpecialFunds(const db::Db &db, const Calendar &c) {
    // The order matters: demoForms refers to the first, second and fourth entries by position.
    // Inserting a fund in the middle would move those forms to another fund, so add new ones at
    // the end.
    const std::vector<SpecialFund> funds = {
        {"实验室建设专项", "省财政专项", 800000, c.lastYear(9, 1), c.lastYear(9, 5), {}, "005", "005001",
         {{"5010301", 600000}, {"5010302", 120000}, {"5010201", 80000}}},
        {"教学改革专项", "学校自筹", 300000, QDate(c.year, 1, 1), QDate(c.year, 1, 10), {}, "003", "003001",
         {{"5010205", 150000}, {"5010202", 50000}, {"5010204", 100000}}},
        {"图书馆数字化专项", "中央财政专项", 150000, c.date(3, 1), {}, {}, "001", "001001",  // not started
         {{"5010302", 150000}}},
        {"校园网络升级专项", "省财政专项", 200000, QDate(c.year - 2, 3, 1), QDate(c.year - 2, 3, 8),
         c.lastYear(12, 31), "002", "002001",  // ended last year
         {{"5010301", 200000}}},
    };
    int n = 0;
    for (const SpecialFund &f : funds) {
        ++n;
        // The end and execution dates may be empty and go through db::orNull. The update date is
        // the fund's start rather than today, so the row looks as if it was entered back then.
        db.exec(u("INSERT INTO ZX专项信息 (专项编号, 专项名称, 经费来源, 专项经费, 说明, 开始日期, 终止日期, 执行日期, "
                  "负责部门, 负责岗位, 流水号, CZYDH, UpdateDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {specialNumber(n), u(f.name), u(f.source), yuan(f.total), u(f.name) + u("的说明"),
                 f.start, db::orNull(f.end),
                 db::orNull(f.started), u(f.dept), u(f.post), n,
                 QStringLiteral("1002"), f.start});
        for (const PlanLine &l : f.lines)
            db.exec(u("INSERT INTO ZX专项经费计划 (专项编号, 经费代号, 经费, CZYDH, UpdateDate) VALUES (?, ?, ?, ?, ?)"),
                    {specialNumber(n), u(l.subject), yuan(l.amount), QStringLiteral("1002"), f.start});
        db.exec(u("INSERT INTO ZX专项经费经办人员 (专项编号, 部门, 岗位, 开始日期, CZYDH, UpdateDate) "
                  "VALUES (?, ?, ?, ?, ?, ?)"),
                {specialNumber(n), u(f.dept), u(f.post), f.start, QStringLiteral("1002"), f.start});
        // A second handler post whose right has ended.
        db.exec(u("INSERT INTO ZX专项经费经办人员 (专项编号, 部门, 岗位, 开始日期, 终止日期, CZYDH, UpdateDate) "
                  "VALUES (?, '00501', '00501002', ?, ?, ?, ?)"),
                {specialNumber(n), f.start, f.start.addMonths(2), QStringLiteral("1002"), f.start});
        // Route: the head of research, then the head of finance.
        int step = 0;
        // The steps are numbered from 1 in the order of this list, and numbering starts again for
        // each fund. Both steps name the approver directly, besides the department and post.
        for (const auto &[dept, post, approver] : {std::tuple{"004", "004001", "王芳"}, std::tuple{"002", "002001", "王芳"}})
            db.exec(u("INSERT INTO ZX专项经费报销审批路径 (专项编号, 序, 部门, 岗位, 审批人, CZYDH, UpdateDate) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {specialNumber(n), ++step, u(dept), u(post), u(approver), QStringLiteral("1002"), f.start});
    }
    return n;
}

// ------------------------------------------------------------ managed funds

struct Member {
    // Employee number, which is also the key by which a fund's approver list refers to its
    // members.
    const char *id;
    const char *name;
    const char *duty;
    const char *task;
    bool leader;
};

// A fund held for an outside party. Unlike the special funds, its approval route runs through
// members of its own group instead of department posts.
struct ManagedFund {
    const char *name;
    const char *source;
    // The outside party's name; it is stored in the description column 说明.
    const char *unit;
    int total;
    QDate start, end;
    // When false, the execution flag, the operator and the update date are all left NULL, which is
    // how the row shows a fund not yet started.
    bool started;
    std::vector<PlanLine> lines;
    std::vector<Member> members;
    std::vector<const char *> approvers;  // 工号 of members, in order
};

// Six digits here against eight for the special funds: 1 becomes DG-000001.
QString managedNumber(int n) { return QStringLiteral("DG-%1").arg(n, 6, 10, QLatin1Char('0')); }

int insertManagedFunds(const db::Db &db, const Calendar &c) {
    // The same three people serve in several funds, so they are defined once and copied into each
    // group. Their order inside a group sets their sequence number there.
    const Member yang{"1006", "杨磊", "组长", "总体协调", true};
    const Member zhao{"1007", "赵敏", "成员", "经费管理", false};
    const Member huang{"1008", "黄强", "成员", "设备采购", false};
    const std::vector<ManagedFund> funds = {
        {"校企联合实验室", "企业合作", "华信科技有限公司", 500000, c.lastYear(10, 1), {}, true,
         {{"5010301", 350000}, {"5010203", 100000}, {"5010204", 50000}}, {yang, zhao, huang}, {"1006", "1007"}},
        {"继续教育培训项目", "培训收入", "市人社局", 120000, QDate(c.year, 1, 15), {}, true,
         {{"5010205", 80000}, {"5010202", 40000}}, {zhao, huang}, {"1007"}},
        {"横向技术服务", "技术服务", "远航电子公司", 60000, c.date(4, 1), {}, false,  // not started
         {{"5010203", 20000}, {"5010201", 40000}}, {huang, yang}, {"1008", "1006"}},
        {"已结题合作项目", "企业合作", "东方机械厂", 80000, QDate(c.year - 2, 3, 1), c.lastYear(6, 30), true,  // ended
         {{"5010301", 80000}}, {yang}, {"1006"}},
    };
    int n = 0;
    for (const ManagedFund &f : funds) {
        const QString number = managedNumber(++n);
        // The flag, the operator and the update date are set together or not at all. For a started
        // fund the update date is three days after its start, so a start on the 1st gives the 4th.
        db.exec(u("INSERT INTO DG代管经费信息 (代管编号, 代管名称, 经费来源, 代管经费, 说明, 开始日期, 终止日期, 执行, 流水号, "
                  "CZYDH, UpdateDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {number, u(f.name), u(f.source), yuan(f.total), u(f.unit), f.start, db::orNull(f.end),
                 f.started ? QVariant(1) : QVariant(), n, f.started ? QVariant(u("1002")) : QVariant(),
                 f.started ? QVariant(f.start.addDays(3)) : QVariant()});
        for (const PlanLine &l : f.lines)
            db.exec(u("INSERT INTO DG代管经费计划 (代管编号, 经费代号, 经费, CZYDH, UpdateDate) VALUES (?, ?, ?, ?, ?)"),
                    {number, u(l.subject), yuan(l.amount), QStringLiteral("1002"), f.start});
        int seq = 0;
        for (const Member &m : f.members)
            db.exec(u("INSERT INTO DG小组成员 (代管经费编号, 序, 工号, 姓名, 职务, 主要任务, 加入日期, 负责人, CZYDH, "
                      "UpdateDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {number, ++seq, u(m.id), u(m.name), u(m.duty), u(m.task), f.start, m.leader ? 1 : 0,
                     QStringLiteral("1002"), f.start});
        int step = 0;
        for (const char *id : f.approvers) {
            // The approver list holds only numbers, so the name is looked up in the group. Every
            // approver must therefore also be a member of the same fund, because the result is
            // used without a test for end(). The std::string makes this a comparison of text; two
            // bare char pointers would compare addresses.
            const auto m = std::find_if(f.members.begin(), f.members.end(),
                                        [id](const Member &x) { return std::string(x.id) == id; });
            db.exec(u("INSERT INTO DG代管经费报销审批路径 (代管编号, 序, 工号, 姓名, CZYDH, UpdateDate) "
                      "VALUES (?, ?, ?, ?, ?, ?)"),
                    {number, ++step, u(id), u(m->name), QStringLiteral("1002"), f.start});
        }
    }
    return n;
}

// ------------------------------------------------------------ research projects

// A member of a project's group: picked from a post (工号 set) or typed by
// name (工号 empty). The first reviewer must hold a post.
struct ProjectMember {
    // Goes through db::orNull when written, so a person typed by name gets no employee number.
    const char *employee;
    const char *name;
    const char *unit;
    const char *role;
    const char *title;
    // Written to the column 报销 as 1 or 0. Each project below that has members sets it for exactly
    // one of them.
    bool reviewer;
};

// An approval step after the first review: department, post, holder.
struct RouteStep {
    const char *dept;
    const char *post;
    const char *approver;
};

// One research project with its plan, group and route. The route holds only the steps after the
// first review, which belongs to the member flagged as reviewer.
struct Project {
    const char *suffix;  // the number is "KT" + year + suffix
    const char *name;
    const char *category;
    const char *level;
    // A name, not an employee number; the members list carries the number of the same person.
    const char *leader;
    int total;
    QDate start, locked, ended;  // locked empty = still open; ended: 终止日期
    std::vector<PlanLine> lines;
    std::vector<ProjectMember> members;
    std::vector<RouteStep> route;
};

// The current year goes into every number, even for projects that began one or two years earlier.
// In 2030 the suffix -001 gives KT2030-001. demoForms calls this with the same suffixes, so forms
// and projects agree.
QString projectNumber(const Calendar &c, const char *suffix) { return u("KT") + QString::number(c.year) + u(suffix); }

// Writes the rows that hang on a project's number, so the project's own row is inserted first.
// Empty lists simply write nothing, which is how the project with an incomplete plan ends up
// without group or route.
void insertProjectChildren(const db::Db &db, const QString &number, const Project &p) {
    for (const PlanLine &l : p.lines)
        db.exec(u("INSERT INTO KT课题经费计划 (课题编号, 经费代号, 经费) VALUES (?, ?, ?)"),
                {number, u(l.subject), yuan(l.amount)});
    int seq = 0;
    // Sequence numbers follow the list from 1. The main task is put together from the role and the
    // project name, joined by a full-width colon, and the joining date is the project's start.
    for (const ProjectMember &m : p.members)
        db.exec(u("INSERT INTO KT课题小组成员 (课题编号, 序, 工号, 姓名, 单位, 职务, 职称, 主要任务, 加入日期, 报销, "
                  "UpdateDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {number, ++seq, db::orNull(u(m.employee)), u(m.name), u(m.unit), u(m.role), u(m.title),
                 u(m.role) + u("：") + u(p.name), p.start, m.reviewer ? 1 : 0, p.start});
    // Reset so that the route steps count from 1 again instead of continuing after the last
    // member.
    seq = 0;
    for (const RouteStep &r : p.route)
        db.exec(u("INSERT INTO KT课题报销审批路径 (课题编号, 序, 部门, 岗位, 审批人) VALUES (?, ?, ?, ?, ?)"),
                {number, ++seq, u(r.dept), u(r.post), db::orNull(u(r.approver))});
}

int insertProjects(const db::Db &db, const Calendar &c) {
    // The categories and levels go in before the projects. The projects below use only names from
    // these two lists, and a new project should do the same or extend them.
    for (const char *cat : {"纵向课题", "横向课题", "校内课题"})
        db.exec(u("INSERT INTO KT课题类别信息 (类别) VALUES (?)"), {u(cat)});
    for (const char *level : {"国家级", "省部级", "市厅级", "校级"})
        db.exec(u("INSERT INTO KT课题级别信息 (级别) VALUES (?)"), {u(level)});
    const ProjectMember yang{"1006", "杨磊", "信息工程学院", "负责人", "教授", true};
    // Shared steps, combined differently per project so that routes of one, two and three steps
    // after the first review all occur.
    const RouteStep research{"004", "004001", "王芳"}, finance{"002", "002001", "王芳"},
        school{"005", "005001", "杨磊"};
    // Forms are written only against -001 and -002, both locked and still running. The others show
    // the open, incomplete and ended cases.
    const std::vector<Project> projects = {
        {"-001", "智能制造关键技术研究", "纵向课题", "省部级", "杨磊", 200000, c.lastYear(6, 1), c.lastYear(6, 15), {},
         {{"5010203", 50000}, {"5010301", 120000}, {"5010202", 30000}},
         {yang, {"1008", "黄强", "计算机系", "研究骨干", "讲师", false}, {"", "刘建国", "华东机床研究所", "合作专家", "研究员", false}},
         {research, finance}},
        {"-002", "高校财务信息化研究", "横向课题", "校级", "赵敏", 80000, QDate(c.year, 1, 1), QDate(c.year, 1, 5), {},
         {{"5010203", 30000}, {"5010204", 20000}, {"5010202", 30000}},
         {{"1007", "赵敏", "计算机系", "负责人", "副教授", false}, yang},
         {research}},
        {"-003", "新能源材料研究", "纵向课题", "国家级", "周杰", 500000, c.date(2, 1), {}, {},  // open
         {{"5010301", 380000}, {"5010203", 70000}, {"5010302", 50000}},
         {{"1009", "周杰", "电子系", "负责人", "教授", true}, {"1008", "黄强", "计算机系", "成员", "讲师", false}},
         {school, research, finance}},
        {"-004", "人工智能教学应用研究", "校内课题", "校级", "黄强", 30000, c.date(5, 10), {}, {},  // open, plan incomplete
         {{"5010201", 10000}},
         {},
         {}},
        {"-005", "校史文化研究", "校内课题", "校级", "李娜", 20000, QDate(c.year - 2, 3, 1), QDate(c.year - 2, 3, 10),
         c.lastYear(12, 31),  // ended last year
         {{"5010202", 15000}, {"5010302", 5000}},
         {{"1003", "李娜", "财务处", "负责人", "会计师", true}},
         {finance}},
    };
    for (const Project &p : projects) {
        const QString number = projectNumber(c, p.suffix);
        // The lock flag is derived from the lock date: 1 with a date, NULL rather than 0 without
        // one. The two columns therefore cannot contradict each other.
        db.exec(u("INSERT INTO KT课题信息 (课题编号, 课题名称, 类别, 级别, 课题简介, 负责人, 经费, 来源, 开始时间, 周期, "
                  "课题完成形式, 锁定, 锁定日期, 终止日期, CZYDH, UpdateDate) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {number, u(p.name), u(p.category), u(p.level), u(p.name) + u("的简介"), u(p.leader),
                 yuan(p.total), u("科研处"), p.start, u("两年"), u("研究报告"),
                 p.locked.isValid() ? QVariant(1) : QVariant(), db::orNull(p.locked), db::orNull(p.ended),
                 QStringLiteral("1002"), p.start});
        insertProjectChildren(db, number, p);
    }
    return int(projects.size());
}

// ------------------------------------------------------------ quota plans

struct Quota {
    // One quota plan. Its year comes from yearOffset and not from the payment date, because a plan
    // of this year may have been paid out last December.
    const char *name;
    const char *category;
    const char *subject;
    int total;
    QDate paid;  // 拨付日期: empty = not started
    // Added to the current year: 0 is this year, -1 the year before. The plan's start and end
    // dates then span that whole year.
    int yearOffset;
};

// Writes each plan with its shares and its approval route, and returns the number of plans. As
// with the funds, the position in the list becomes the number.
int insertQuotas(const db::Db &db, const Calendar &c) {
    // The teachers' office allowance must stay first, since demoForms names it by the literal
    // number ED-00000001. Each total divides evenly by three, so the shares add up exactly: 12000
    // gives 4000 each.
    const Quota quotas[] = {
        {"教师办公经费定额", "01", "5010201", 12000, c.date(3, 5), 0},
        {"行政差旅定额", "03", "5010203", 30000, c.lastYear(12, 20), 0},  // of this year, started in December
        {"学生活动定额", "05", "5010204", 9000, {}, 0},                    // not started
        {"上年办公定额", "01", "5010201", 9000, c.lastYear(2, 1), -1},    // another year
    };
    int n = 0;
    for (const Quota &q : quotas) {
        ++n;
        const QString number = QStringLiteral("ED-%1").arg(n, 8, 10, QLatin1Char('0'));
        const int year = c.year + q.yearOffset;
        db.exec(u("INSERT INTO 额度计划 (编号, 名称, 年份, 经费类别, 经费科目, 额度计划, 说明, 开始日期, 终止日期, 拨付日期, "
                  "流水号, CzyDH, UpdateDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {number, u(q.name), QString::number(year), u(q.category), u(q.subject), yuan(q.total),
                 u(q.name), QDate(year, 1, 1), QDate(year, 12, 31), db::orNull(q.paid), n,
                 QStringLiteral("1002"), QDate(year, 1, 1)});
        // Shared out equally among three teachers.
        for (const auto &[emp, name] : {std::pair{"1007", "赵敏"}, {"1008", "黄强"}, {"1009", "周杰"}})
            db.exec(u("INSERT INTO 额度计划详细 (编号, 工号, 姓名, 额度, czydh, UpdateDate) VALUES (?, ?, ?, ?, ?, ?)"),
                    {number, u(emp), u(name), amount(Money::fromInt(q.total).dividedBy(3)), QStringLiteral("1002"),
                     QDate(year, 1, 1)});
        // Approved by the head of the department, then the finance office.
        int order = 0;
        // Only the first entry spells out the pair type; the plain braces after it are converted
        // to that type. The same holds for the other lists of this form.
        for (const auto &[dept, post] : {std::pair{"00501", "00501001"}, {"002", "002001"}})
            db.exec(u("INSERT INTO 额度报销审批路径设置 (编号, 序, 部门, 岗位, CzyDh, UpdateDate) VALUES (?, ?, ?, ?, ?, ?)"),
                    {number, ++order, u(dept), u(post), QStringLiteral("1002"), QDate(year, 1, 1)});
    }
    return n;
}

// ------------------------------------------------------------ reimbursement forms

// Pending: at its first step; Reviewed: the first step agreed, the second
// pending.
enum class State { Unsubmitted, Pending, Reviewed, Approved, Rejected, Paid, Returned };

struct Line {
    const char *subject;
    // Text rather than int because these amounts may have cents, such as 380.50. It must be a
    // valid amount, since the parse result is used unchecked.
    const char *amount;  // exact decimal text
};

// One form as it should look when finished; FormWriter derives the dates, numbers and approval
// rows from it. Besides the three kinds named below there is 额度报销, for which fund holds the number
// of a quota plan.
struct DemoForm {
    const char *kind;  // 办学经费, 专项经费, 课题经费
    QString fund;      // category code, 专项编号 or 课题编号
    const char *dept;
    const char *employee;
    const char *employeeName;
    // The date of the expense form. Submission, review, decision and cashier dates are all counted
    // from it, and forms are written in its order.
    QDate date;
    State state;
    const char *summary;
    std::vector<Line> lines;
};

// Turns DemoForm entries into rows. It keeps references to the database and calendar, which must
// outlive it, and the running serials, so one writer has to serve all forms of a load or the
// numbers would repeat.
struct FormWriter {
    const db::Db &db;
    const Calendar &c;
    // Runs on across years: the year in a form number changes with the form's date, but the serial
    // does not restart.
    int serial = 0;
    // Counts paid forms only, and serves the payment sheet and the voucher alike.
    int paidSerial = 0;

    // One 报销单审批 row; an invalid `on` leaves it pending. The approver is
    // the holder of the step's post.
    void step(qint64 form, const QString &dept, const QString &post, int number, const QDate &on, bool agreed,
              const QString &opinion, const char *writer) const {
        // The row for a step still waiting has no opinion, verdict, approver or approval date. It
        // carries today as its update date.
        if (!on.isValid()) {
            db.exec(u("INSERT INTO 报销单审批 (报销单ID, 部门代号, 岗位代号, 审批环节序号, CzyDH, updatedate) "
                      "VALUES (?, ?, ?, ?, ?, ?)"),
                    {form, dept, post, number, u(writer), c.today});
            return;
        }
        // The post is bound twice, once for the step and once for the subquery that finds its
        // holder's name. If nobody holds the post, the subquery yields NULL and the row is still
        // written.
        db.exec(u("INSERT INTO 报销单审批 (报销单ID, 部门代号, 岗位代号, 审批环节序号, 审批意见, 同意, 审批人, 审批日期, "
                  "CzyDH, updatedate) VALUES (?, ?, ?, ?, ?, ?, (SELECT y.姓名 FROM 岗位信息new p INNER JOIN 员工档案 y "
                  "ON y.工号 = p.工号 WHERE p.岗位代号 = ?), ?, ?, ?)"),
                {form, dept, post, number, opinion, agreed ? 1 : 0, post, on, u(writer), on});
    }

    // The route the form was frozen with at submission, as submission finds
    // it in the demo's route settings, and the steps it has reached: the
    // first review agreed two days after the form's date, the later steps a
    // day after; a rejection comes at the second step.
    void writeRoute(const DemoForm &f, qint64 form, const QString &number, Money largestLine) const {
        // The route depends on the largest single line, not on the form's total. planRoute gets
        // the database, so the route settings of the form's fund have to be in place before this
        // runs.
        const reimbursement::RoutePlan route = reimbursement::planRoute(db, u(f.kind), f.fund, largestLine);
        // Without a route the form cannot be shown as submitted, so the load stops here, and the
        // message gives the form number and the reason.
        if (!route.result.isDone())
            throw db::DbError(-1, QStringLiteral("演示报销单 %1 没有审批路径：%2").arg(number, route.result.reason));
        // Every step of the route is frozen, whatever the state. Only the steps the form has
        // reached get an approval row further down.
        for (const reimbursement::FrozenStep &s : route.steps)
            db.exec(u("INSERT INTO 报销审批路径 (报销单ID, 部门代号, 岗位代号, 审批环节序号) VALUES (?, ?, ?, ?)"),
                    {form, s.departmentCode, s.postCode, s.number});
        // Unsubmitted forms do not get this far, so testing the two open states is enough here;
        // write has to test for three.
        const bool decided = f.state != State::Pending && f.state != State::Reviewed;
        size_t reached = route.steps.size();  // approved, paid, returned: every step agreed
        if (f.state == State::Pending)
            reached = 1;
        else if (f.state == State::Reviewed || f.state == State::Rejected)
            reached = std::min<size_t>(2, reached);
        // Only the last reached step can be pending or rejecting; those before it are agreed. With
        // three steps, a reviewed form gets step one agreed and step two waiting, a rejected one
        // gets step two refused, and an approved one gets all three agreed.
        for (size_t i = 0; i < reached; ++i) {
            const reimbursement::FrozenStep &s = route.steps[i];
            const bool last = i + 1 == reached;
            const bool pending = last && !decided;
            const bool rejects = last && f.state == State::Rejected;
            // An invalid date is the signal by which step writes a waiting row. Otherwise the
            // first step is dated two days after the form and each later one three days after,
            // never beyond today.
            const QDate on = pending ? QDate() : c.capped(f.date.addDays(i == 0 ? 2 : 3));
            step(form, s.departmentCode, s.postCode, s.number, on, !rejects,
                 rejects ? u("发票不全，请补齐") : u("同意"), f.employee);
        }
    }

    // Writes one form from top to bottom: the form row, then each line with its invoice, then the
    // route. Each level needs the id generated by the one before. Calls must come in date order
    // for the serials to rise with the dates.
    void write(const DemoForm &f) {
        ++serial;
        // The total goes on the form, while the largest line only serves to find the route. Lines
        // of 1250.00 and 380.50 give a total of 1630.50 and a largest line of 1250.00.
        Money total, largest;
        for (const Line &l : f.lines) {
            const Money m = *Money::parse(u(l.amount));
            total += m;
            largest = std::max(largest, m);
        }
        const bool submitted = f.state != State::Unsubmitted;
        const bool decided = f.state != State::Unsubmitted && f.state != State::Pending && f.state != State::Reviewed;
        // Paid and returned forms count as approved, since they passed every step before reaching
        // the cashier. Waiting and rejected forms both store 0, and only the approval date tells
        // them apart.
        const bool approved = decided && f.state != State::Rejected;
        // Each of the three dates is capped on its own, which keeps their order. For a form two
        // days old, submission falls on yesterday, and decision and cashier both on today.
        const QDate submittedOn = c.capped(f.date.addDays(1));
        const QDate decidedOn = c.capped(f.date.addDays(3));
        const QDate cashierOn = c.capped(f.date.addDays(5));
        const QString number = QStringLiteral("BX%1-%2").arg(f.date.year()).arg(serial, 6, 10, QLatin1Char('0'));
        // Left as empty variants, and so written as NULL, unless the form is paid.
        QVariant paidSheet, paidOn, voucher, voucherSerial;
        if (f.state == State::Paid) {
            ++paidSerial;
            // The sheet takes the year of the cashier's date, while the voucher below takes year
            // and month of the decision. The third paid form, decided in March 2030, gets voucher
            // o203003000003.
            paidSheet = QStringLiteral("现金-%1-%2").arg(cashierOn.year()).arg(paidSerial, 6, 10, QLatin1Char('0'));
            paidOn = cashierOn;
            voucher = QStringLiteral("o%1%2").arg(decidedOn.toString(u("yyyyMM"))).arg(paidSerial, 6, 10, QLatin1Char('0'));
            voucherSerial = paidSerial;
        }
        const bool returned = f.state == State::Returned;
        // The values must follow the column list exactly, since they are bound by position.
        // Submission and approval dates stay NULL until the state reaches them, and the cashier's
        // name is set only for paid and returned forms. The returned id links the lines and the
        // route to this form.
        const qint64 id = db.insertReturningId(
            u("INSERT INTO 报销单表 (报销单编号, 流水号, 部门代号, 报销单类别, 经费类别, 报销日期, 摘要, 金额, 付款方式, "
              "报销人姓名, 报销人, CzyDH, updatedate, 报批日期, 提交审批日期, 审批日期, 审批通过, 报销支付单编号, "
              "财务支付确认日期, 凭证编号, 凭证流水号, 凭证打印日期, 出纳退回, 出纳退回日期, 出纳, 出纳退回原因, 制单人) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {number, serial, u(f.dept), u(f.kind), f.fund, f.date, u(f.summary), amount(total), u("现金"), u(f.employeeName),
             u(f.employee), u(f.employee), f.date, submitted ? QVariant(submittedOn) : QVariant(),
             submitted ? QVariant(submittedOn) : QVariant(), decided ? QVariant(decidedOn) : QVariant(),
             approved ? 1 : 0, paidSheet, paidOn, voucher, voucherSerial, voucher.isNull() ? QVariant() : paidOn,
             returned ? 1 : 0, returned ? QVariant(cashierOn) : QVariant(),
             (returned || f.state == State::Paid) ? QVariant(u("刘洋")) : QVariant(),
             returned ? QVariant(u("发票抬头不符，请更正后重新提交")) : QVariant(), u(f.employeeName)},
            QStringLiteral("报销单ID"));
        for (const Line &l : f.lines) {
            // As entry writes them: the subject's kind word and cost category.
            const auto booking = masterdata::readSubjectBooking(db, u(l.subject));
            // The id is needed for the invoice that follows. Every line repeats the form's
            // summary, and a subject without booking data leaves the type and cost category NULL.
            const qint64 line = db.insertReturningId(
                u("INSERT INTO 报销单明细 (报销单ID, 摘要, 科目代号, 金额, 报销类型, 报销费用类别, CzyDH, updatedate) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, u(f.summary), u(l.subject), amount(*Money::parse(u(l.amount))),
                 booking ? db::orNull(booking->kindWord) : QVariant(),
                 booking ? db::orNull(booking->costCategory) : QVariant(), u(f.employee), f.date},
                QStringLiteral("ID"));
            // An invoice of the line's amount, as submission asks of every
            // line: the unsubmitted demo forms can be submitted as they are.
            db.exec(u("INSERT INTO 报销附件 (报销单明细ID, 附件类型, 品名, 金额, 附件数量, CzyDH, updatedate) "
                      "VALUES (?, '发票', ?, ?, 1, ?, ?)"),
                    {line, u(f.summary), amount(*Money::parse(u(l.amount))), u(f.employee), f.date});
        }
        // An unsubmitted form gets no route and no approval rows, because the route is only fixed
        // at submission.
        if (submitted)
            writeRoute(f, id, number, largest);
    }
};

// The forms to write, grouped by kind of money. Their order here does not set their numbers,
// because fillFunds sorts them by date first; it only decides between forms of the same date.
std::vector<DemoForm> demoForms(const Calendar &c) {
    // These positions and suffixes must match the lists in insertSpecialFunds and insertProjects.
    // The third special fund is left out, as it has not started.
    const QString zx1 = specialNumber(1), zx2 = specialNumber(2), zx4 = specialNumber(4);
    const QString kt1 = projectNumber(c, "-001"), kt2 = projectNumber(c, "-002");
    const char *school = "办学经费";
    const char *special = "专项经费";
    const char *project = "课题经费";
    const char *quota = "额度报销";
    // The number insertQuotas gives its first plan. The quota forms all book that plan's own
    // subject, 5010201.
    const QString ed1 = QStringLiteral("ED-00000001");
    using S = State;
    // The first argument of c.date is a slot in the year, not a calendar month: in June, c.date(9,
    // 4) lands on 4 May, as 1 + 8 * 6 / 12 is 5. Early in the year many slots fall together or are
    // capped to today, so the dates need not be distinct.
    return {
        // School funds
        {school, u("01"), "003", "1005", "陈静", c.date(1, 8), S::Paid, "教务处办公用品", {{"5010201", "1250.00"}, {"5010202", "380.50"}}},
        {school, u("01"), "003", "1005", "陈静", c.date(2, 14), S::Approved, "教材印刷", {{"5010202", "6800.00"}}},
        {school, u("01"), "00501", "1008", "黄强", c.date(3, 9), S::Pending, "教师培训报名费", {{"5010205", "4200.00"}}},
        {school, u("01"), "00501", "1008", "黄强", c.date(4, 11), S::Rejected, "超标准办公家具", {{"5010201", "9600.00"}}},
        {school, u("01"), "003", "1005", "陈静", c.date(5, 6), S::Returned, "试卷印刷", {{"5010202", "2150.00"}}},
        {school, u("01"), "00501", "1007", "赵敏", c.date(6, 17), S::Unsubmitted, "教研室办公用品", {{"5010201", "560.00"}}},
        {school, u("01"), "00501", "1008", "黄强", c.date(9, 4), S::Pending, "教研活动用品及资料",
         {{"5010201", "486.00"}, {"5010202", "1320.00"}, {"5010302", "2765.40"}}},
        {school, u("01"), "003", "1005", "陈静", c.date(8, 20), S::Reviewed, "期中试卷印刷", {{"5010202", "3680.00"}}},
        {school, u("03"), "001", "1001", "张伟", c.date(2, 20), S::Paid, "赴京参会差旅", {{"5010203", "5320.00"}, {"5010204", "1800.00"}}},
        {school, u("03"), "002", "1003", "李娜", c.date(5, 25), S::Approved, "财务处办公用品", {{"5010201", "730.40"}}},
        {school, u("03"), "001", "1001", "张伟", c.date(7, 3), S::Pending, "年中工作会议", {{"5010204", "12600.00"}}},
        {school, u("03"), "002", "1002", "王芳", c.date(8, 12), S::Paid, "财务培训差旅", {{"5010203", "3150.75"}}},
        {school, u("03"), "001", "1001", "张伟", c.date(10, 21), S::Approved, "会务费", {{"5010204", "8800.00"}}},
        {school, u("03"), "002", "1003", "李娜", c.date(11, 4), S::Returned, "办公耗材", {{"5010201", "1420.00"}}},
        {school, u("03"), "001", "1001", "张伟", c.date(12, 2), S::Pending, "年终总结会", {{"5010204", "5600.00"}}},
        {school, u("03"), "002", "1003", "李娜", c.date(10, 9), S::Reviewed, "财务软件年费", {{"5010201", "2400.00"}}},
        {school, u("04"), "00501", "1008", "黄强", c.date(9, 15), S::Approved, "维修设备采购", {{"5010301", "18500.00"}}},
        {school, u("04"), "00501", "1008", "黄强", c.date(12, 5), S::Unsubmitted, "后勤办公用品", {{"5010201", "300.00"}}},
        // The property office, whose plan the budget execution table weighs them against.
        {school, u("04"), "00701", "1012", "孙浩", c.date(2, 10), S::Paid, "物业办公用品", {{"5010201", "860.00"}}},
        {school, u("04"), "00701", "1012", "孙浩", c.date(3, 15), S::Approved, "电梯维保配件", {{"5010301", "12800.00"}}},
        {school, u("04"), "00701", "1012", "孙浩", c.date(5, 8), S::Pending, "物业耗材", {{"5010201", "430.00"}}},
        {school, u("04"), "00701", "1012", "孙浩", c.date(6, 12), S::Rejected, "超标准采购", {{"5010301", "56000.00"}}},
        {school, u("04"), "00701", "1012", "孙浩", c.date(7, 9), S::Returned, "绿化用品", {{"5010201", "1280.00"}}},
        {school, u("04"), "00701", "1012", "孙浩", c.date(8, 3), S::Reviewed, "监控设备", {{"5010301", "6400.00"}}},
        {school, u("04"), "00701", "1012", "孙浩", c.date(11, 20), S::Unsubmitted, "物业办公耗材", {{"5010201", "260.00"}}},
        {school, u("02"), "004", "1002", "王芳", c.date(11, 18), S::Paid, "科研管理差旅", {{"5010203", "2600.00"}}},
        {school, u("01"), "003", "1005", "陈静", c.lastYear(12, 10), S::Paid, "上年印刷费", {{"5010202", "999.00"}}},
        // Special funds
        {special, zx1, "005", "1006", "杨磊", c.lastYear(11, 20), S::Paid, "实验设备首付款", {{"5010301", "150000.00"}}},
        {special, zx1, "005", "1006", "杨磊", c.date(2, 26), S::Approved, "实验台采购", {{"5010301", "86000.00"}}},
        {special, zx1, "005", "1006", "杨磊", c.date(6, 10), S::Pending, "专业图书", {{"5010302", "23450.60"}}},
        {special, zx1, "005", "1006", "杨磊", c.date(8, 28), S::Rejected, "超预算设备", {{"5010301", "300000.00"}}},
        {special, zx2, "003", "1005", "陈静", c.date(4, 16), S::Paid, "教改研讨会", {{"5010204", "15800.00"}, {"5010202", "2200.00"}}},
        {special, zx2, "003", "1005", "陈静", c.date(9, 9), S::Returned, "培训讲课费", {{"5010205", "12000.00"}}},
        {special, zx2, "003", "1005", "陈静", c.date(11, 23), S::Unsubmitted, "教改成果印刷", {{"5010202", "4000.00"}}},
        {special, zx4, "002", "1002", "王芳", QDate(c.year - 2, 6, 1), S::Paid, "交换机采购", {{"5010301", "180000.00"}}},
        // Research projects
        {project, kt1, "005", "1006", "杨磊", c.lastYear(8, 5), S::Paid, "调研差旅", {{"5010203", "8600.00"}}},
        {project, kt1, "005", "1006", "杨磊", c.date(3, 22), S::Approved, "试验装置", {{"5010301", "45000.00"}}},
        {project, kt1, "005", "1006", "杨磊", c.date(7, 19), S::Pending, "学术会议差旅", {{"5010203", "6230.00"}}},
        {project, kt1, "005", "1006", "杨磊", c.date(5, 30), S::Reviewed, "实验耗材", {{"5010301", "3300.00"}}},
        {project, kt1, "005", "1006", "杨磊", c.date(10, 12), S::Returned, "资料印刷", {{"5010202", "1800.00"}}},
        {project, kt2, "00501", "1007", "赵敏", c.date(4, 7), S::Paid, "问卷印刷", {{"5010202", "3200.00"}}},
        {project, kt2, "00501", "1007", "赵敏", c.date(8, 14), S::Rejected, "无关差旅", {{"5010203", "7700.00"}}},
        {project, kt2, "00501", "1007", "赵敏", c.date(12, 9), S::Unsubmitted, "课题研讨会", {{"5010204", "3000.00"}}},
        // Quota: the teachers' office allowance
        {quota, ed1, "00501", "1008", "黄强", c.date(4, 2), S::Approved, "办公用品", {{"5010201", "800.00"}}},
        {quota, ed1, "00501", "1008", "黄强", c.date(9, 8), S::Rejected, "重复报销", {{"5010201", "900.00"}}},
        {quota, ed1, "00501", "1008", "黄强", c.date(12, 1), S::Unsubmitted, "打印耗材", {{"5010201", "350.00"}}},
        {quota, ed1, "00501", "1007", "赵敏", c.date(11, 3), S::Pending, "办公用品", {{"5010201", "1200.00"}}},
        // A form of several lines
        {school, u("01"), "00501", "1008", "黄强", c.date(12, 3), S::Unsubmitted, "教学实习",
         {{"5010201", "320.00"}, {"5010202", "1480.00"}, {"5010205", "2260.50"}, {"5010302", "600.00"}}},
    };
}

}  // namespace

// Loads funds, projects and quotas first, then the forms, because writing a submitted form looks
// up the route settings of its fund. Posts, employees, subjects and the route settings for school
// funds are read but not written here, so the caller must have loaded them. An error raised while
// writing is not caught and reaches the caller.
void fillFunds(const db::Db &db, QTextStream &out) {
    // One calendar for the whole load, so that every row is reckoned from the same day even if
    // midnight passes meanwhile.
    const Calendar c;
    const int specials = insertSpecialFunds(db, c);
    const int managed = insertManagedFunds(db, c);
    const int projects = insertProjects(db, c);
    const int quotas = insertQuotas(db, c);
    // Salary cards, to which cash payments go.
    for (const auto &[emp, bank, card] :
         {std::tuple{"1001", "工商银行", "6222020100011001"}, {"1002", "建设银行", "6217000100021002"},
          {"1003", "工商银行", "6222020100011003"}, {"1005", "农业银行", "6228480100031005"},
          {"1006", "中国银行", "6216610100041006"}, {"1007", "工商银行", "6222020100011007"},
          {"1008", "建设银行", "6217000100021008"}, {"1009", "工商银行", "6222020100011009"},
          {"1012", "建设银行", "6217000100021012"}})
        db.exec(u("INSERT INTO 银行卡设置 (员工编号, 银行, 卡号) VALUES (?, ?, ?)"), {u(emp), u(bank), u(card)});
    // A single writer for all forms, because the serials live in it.
    FormWriter writer{db, c};
    std::vector<DemoForm> forms = demoForms(c);
    // Sorting first lets form numbers rise with the dates, last year's forms included. It must be
    // a stable sort: forms with the same date, common early in the year, keep their list order and
    // so get the same numbers on every run of the same day.
    std::stable_sort(forms.begin(), forms.end(), [](const DemoForm &a, const DemoForm &b) { return a.date < b.date; });
    for (const DemoForm &f : forms)
        writer.write(f);
    // The approvers' common phrases.
    for (const auto &[emp, phrase] : {std::pair{"1002", "同意报销"}, {"1002", "请补齐发票后再报"},
                                      {"1002", "已核对预算，同意"}, {"1006", "同意"}, {"1006", "情况属实，同意报销"},
                                      {"1007", "同意"}, {"1007", "请说明用途"}})
        db.exec(u("INSERT INTO 个性化设置 (员工编号, 关联信息) VALUES (?, ?)"), {u(emp), u(phrase)});
    // The counts come from the inserting functions and the form list itself, so the message stays
    // right when demo entries are added.
    out << "经费：" << specials << " 个专项，" << managed << " 个代管经费，" << projects << " 个课题，" << quotas
        << " 个额度计划，" << forms.size() << " 张报销单（各种状态）\n";
}

}  // namespace admin::demo
