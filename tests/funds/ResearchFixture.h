/*
 * Builds one small organisation per test suite and empties the project tables before each test, so
 * that tests share people, posts, grants and finance subjects but start without projects. Projects
 * go in through the data layer as a logged-in user; plan lines, route steps and members go in by
 * plain SQL, which returns the new row's ID. With that ID a test fetches the row again through the
 * data layer's lists, as a window would hold it. Readers that take a connection also serve a
 * second one.
 */
#pragma once
// A small organisation, finance subjects and research project builders
// shared by the research project tests.
#include "core/LogonContext.h"
#include "funds/ResearchProjectData.h"
#include "support/LogIn.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

namespace test {

inline QString s(const char *text) { return QString::fromUtf8(text); }

// Types into a box as a user does: ASCII as keys, other text as an input
// method commits it.
inline void typeText(QWidget *box, const QString &text) {
    // Holds the run of ASCII not yet typed. For "KT课1" the box gets the keys K and T, then a
    // commit of 课, then the key 1.
    QString ascii;
    auto flush = [&] {
        if (!ascii.isEmpty())
            QTest::keyClicks(box, ascii);
        ascii.clear();
    };
    for (QChar ch : text) {
        if (ch.unicode() < 128) {
            ascii += ch;
            continue;
        }
        // Waiting keys go first; otherwise the committed character would land before the text that
        // precedes it.
        flush();
        QInputMethodEvent e;
        e.setCommitString(QString(ch));
        QApplication::sendEvent(box, &e);
    }
    flush();
}

class ResearchDbTest : public DbTest {
protected:
    static constexpr const char *kCreator = "1002";

    // GoogleTest runs this once for the suite, and SetUp below leaves these rows alone.
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        OrgBuilder org(db());
        org.department(s("001"), s("科研处"));
        org.department(s("002"), s("财务处"));
        org.department(s("003"), s("信息学院"));
        org.employee(s("1001"), s("张三"), s("x"));
        org.employee(s("1002"), s("李四"), s("x"));
        org.employee(s("1003"), s("王五"), s("x"));
        org.post(s("001001"), s("科研处长"), s("001"), s("1001"));
        org.post(s("001002"), s("科研秘书"), s("001"));  // vacant
        org.post(s("002001"), s("财务处长"), s("002"), s("1002"));
        org.post(s("003001"), s("院长"), s("003"), s("1003"));
        for (const auto &[employee, post] : {std::pair{"1001", "001001"}, {"1002", "002001"}, {"1003", "003001"}})
            org.assign(s(employee), s(post), true);
        // The projects' window and its lists are granted to the finance
        // office's head and the dean; the research office's head only
        // approves and reviews.
        org.grant(s("GKT"), s("002001"));
        org.grant(s("GKT"), s("003001"));
        for (const char *control : {"课题信息", "课题类别设置", "课题级别设置"})
            org.privilege(s("GKT"), s(control), true);
        // A null end date is stored as NULL, a subject without an end. Only 5010206 has ended, on
        // 2023-12-31, well before the start date of 2026-03-01 that project() gives.
        struct Sub { const char *code, *name; QDate end; };
        for (const Sub &x : {Sub{"5010201", "办公费", {}}, Sub{"5010203", "差旅费", {}},
                             Sub{"5010206", "招待费", QDate(2023, 12, 31)}, Sub{"5010301", "设备购置费", {}}})
            db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称, 终止日期) VALUES (?, ?, ?)"),
                      {s(x.code), s(x.name), db::orNull(x.end)});
    }

    void SetUp() override {
        clearTables({s("KT课题信息"), s("KT课题经费计划"), s("KT课题小组成员"), s("KT课题报销审批路径"),
                     s("KT课题类别信息"), s("KT课题级别信息"), s("KT课题到款记录"), s("KT课题划拨记录"), s("报销单表")});
    }

    using Project = funds::research::Project;
    // Only builds the project in memory. The amount must be text that Money::parse accepts,
    // because its result is used unchecked.
    static funds::research::Project project(const QString &number, const char *amount) {
        funds::research::Project p;
        p.number = number;
        p.name = s("课题") + number;
        p.leader = s("李四");
        p.amount = *Money::parse(s(amount));
        p.start = QDate(2026, 3, 1);
        p.completion = s("发表论文");
        return p;
    }

    // The user the log-in makes of the employee, at his one post.
    static core::ActingUser as(const char *employee, const db::Db &on = db()) {
        return test::logIn(on, s(employee), s("x"));
    }
    static core::ActingUser creator(const db::Db &on = db()) { return as(kCreator, on); }

    // A failed ASSERT leaves only this helper, not the calling test, which runs on without the
    // project.
    static void addProject(const QString &number, const char *amount, const char *creatorId = kCreator) {
        ASSERT_TRUE(funds::research::insertProject(db(), as(creatorId), project(number, amount)).isDone());
    }

    // Written straight to the table, past the data layer's own checks, so a test can also set up
    // plans that a window would not save.
    static qint64 addLine(const QString &number, const char *subject, const char *amount) {
        return db().insertReturningId(s("INSERT INTO KT课题经费计划 (课题编号, 经费代号, 经费) VALUES (?, ?, ?)"),
                                      {number, s(subject), QVariant::fromValue(*Money::parse(s(amount)))});
    }

    static qint64 addStep(const QString &number, int seq, const char *dept, const char *post) {
        return db().insertReturningId(s("INSERT INTO KT课题报销审批路径 (课题编号, 序, 部门, 岗位) VALUES (?, ?, ?, ?)"),
                                      {number, seq, s(dept), s(post)});
    }

    // Without a leaving date the member still belongs to the group. The joining date equals the
    // start that project() sets.
    static qint64 addMember(const QString &number, int seq, const char *employee, const char *name, bool reviewer,
                            const QDate &left = QDate()) {
        return db().insertReturningId(
            s("INSERT INTO KT课题小组成员 (课题编号, 序, 工号, 姓名, 单位, 职务, 加入日期, 退出日期, 报销) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {number, seq, db::orNull(s(employee)), s(name), s("科研处"), s("成员"), QDate(2026, 3, 1),
             db::orNull(left), reviewer ? 1 : 0});
    }

    // A project that passes every lock check.
    static void addLockableProject(const QString &number) {
        // The lines add up to the amount exactly: 100.1 + 200.2 = 300.3. These decimals have no
        // exact binary form, so a total kept in floating point could miss the match. The single
        // step names post 001001, held by employee 1001, who is also the member marked as
        // reviewer.
        addProject(number, "300.3");
        addLine(number, "5010201", "100.1");
        addLine(number, "5010203", "200.2");
        addStep(number, 1, "001", "001001");
        addMember(number, 1, "1001", "张三", true);
    }

    // The same for a project whose number no window takes (it holds
    // quotes), as another program stored it.
    static void addLockableProjectOfAnotherProgram(const QString &number) {
        // Serves only as a source of values; insertProject is not called. CZYDH is still kCreator,
        // so creator() remains the user who made the project.
        const Project p = project(number, "300.3");
        test::execAsAnotherProgram(db(),
                                   s("INSERT INTO KT课题信息 (课题编号, 课题名称, 负责人, 经费, 开始时间, 课题完成形式, CZYDH) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                   {number, p.name, p.leader, p.amount.toDbText(), p.start, p.completion, s(kCreator)});
        addLine(number, "5010201", "100.1");
        addLine(number, "5010203", "200.2");
        addStep(number, 1, "001", "001001");
        addMember(number, 1, "1001", "张三", true);
    }

    // The project, and its rows by ID, as a window reads them.
    static funds::research::Project asRead(const QString &number, const db::Db &from = db()) {
        return *funds::research::loadProject(from, number);
    }
    static db::Image<funds::research::ResearchProject> imageOf(const QString &number, const db::Db &from = db()) {
        return *asRead(number, from).image;
    }
    // Row cannot be deduced from the arguments, so callers name it. A missing ID is reported with
    // ADD_FAILURE, since the ASSERT macros cannot be used in a function that returns a value; the
    // test then goes on with a default row.
    template <class Row, class List>
    static Row rowOf(const List &rows, qint64 id) {
        for (const Row &r : rows)
            if (r.id() == id)
                return r;
        ADD_FAILURE() << "no row " << id;
        return Row();
    }
    static funds::research::PlanLine lineOf(const QString &number, qint64 id) {
        return rowOf<funds::research::PlanLine>(funds::research::listPlanLines(db(), number), id);
    }
    static funds::research::RouteStep stepOf(const QString &number, qint64 id) {
        return rowOf<funds::research::RouteStep>(funds::research::listRouteSteps(db(), number), id);
    }
    static funds::research::Member memberOf(const QString &number, qint64 id) {
        return rowOf<funds::research::Member>(funds::research::listMembers(db(), number), id);
    }
    // The route and the members as a window reads them now.
    static db::ListImage<funds::research::ProjectRouteStep> routeOf(const QString &number, const db::Db &from = db()) {
        return funds::research::readRoute(from, number).asRead;
    }
    static db::ListImage<funds::research::ProjectMember> groupOf(const QString &number, const db::Db &from = db()) {
        return funds::research::readGroup(from, number).asRead;
    }

    // Reads the column itself, not what loadProject makes of it. A placeholder cannot stand for a
    // column name, so the name is pasted into the SQL and must be a literal from the test.
    static QVariant stored(const QString &number, const char *col) {
        return db().scalar(s("SELECT %1 FROM KT课题信息 WHERE 课题编号 = ?").arg(s(col)), {number});
    }

    static int rowsOf(const char *table, const QString &number) {
        return db().scalar(s("SELECT COUNT(*) FROM %1 WHERE 课题编号 = ?").arg(s(table)), {number}).toInt();
    }

    // 序 of the rows of a table of the project, listed by ID.
    static std::vector<int> seqsById(const char *table, const QString &number) {
        std::vector<int> out;
        // Sorting by ID keeps the rows in the order they were added, so a move shows: steps added
        // as 1, 2 and then swapped give 2, 1. Sorted by 序 they would read 1, 2 either way.
        for (const QSqlRecord &r : db().rows(s("SELECT 序 FROM %1 WHERE 课题编号 = ? ORDER BY ID").arg(s(table)), {number}))
            out.push_back(r.value(0).toInt());
        return out;
    }
};

}  // namespace test
