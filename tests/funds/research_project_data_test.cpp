// The research project statements on a real database, with a second
// connection playing another workstation.
#include "funds/ResearchFixture.h"

#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace funds::research;
using test::s;
using Kind = db::WriteResult::Kind;

// The tests call the statements directly, without a window. A write takes the connection, the
// acting user and the images read beforehand, and answers with a kind: Refused for a broken rule,
// ChangedMeanwhile when the stored state no longer matches the image, Gone when the row has been
// deleted. So most tests check the kind first and then what the tables hold, because a refused
// write must leave nothing behind.
class ResearchData : public test::ResearchDbTest {};

TEST_F(ResearchData, ProjectNumbersAreTrimmedAndMayHoldNoBlank) {
    struct Case { const char *typed, *number, *reason; };
    // An empty reason means the number is accepted. Blanks at the ends are cut, those inside are
    // refused, and three blanks count as no number. The last case has 30 digits and an X, 31
    // characters, one over the limit. The quotes pass here; the insert has a stricter check of its
    // own.
    for (const Case &c : {Case{"", "", "请输入课题编号"}, Case{"   ", "", "请输入课题编号"},
                          Case{"  KT-1 ", "KT-1", ""}, Case{"KT 1", "KT 1", "课题编号中不能有空格，请核对！"},
                          Case{"KT\t1", "KT\t1", "课题编号中不能有空格，请核对！"},
                          Case{"x'OR'1'='1", "x'OR'1'='1", ""},
                          Case{"123456789012345678901234567890X", "123456789012345678901234567890X",
                               "课题编号不能超过30个字符，请核对！"}}) {
        const NumberCheck check = checkProjectNumber(s(c.typed));
        // The trimmed number comes back even when it is refused, so the text is compared in those
        // cases too.
        EXPECT_EQ(check.number, s(c.number)) << c.typed;
        EXPECT_EQ(check.reason, s(c.reason)) << c.typed;
    }
}

TEST_F(ResearchData, ANumberIsTakenOnceAmongAllProjectsEndedOnesIncluded) {
    addProject(s("KT-1"), "100");
    // An end date in the past takes the project off the running list, as the last check shows, but
    // does not free its number.
    db().exec(s("UPDATE KT课题信息 SET 终止日期 = ? WHERE 课题编号 = 'KT-1'"), {QDate(2025, 1, 1)});
    // User and amount differ from the stored project, so the number alone causes the refusal.
    const db::WriteResult again = insertProject(db(), as("1003"), project(s("KT-1"), "5"));
    EXPECT_EQ(again.kind, Kind::Refused);
    EXPECT_EQ(again.reason, s("KT-1 课题编号已经存在，请核对！"));
    EXPECT_EQ(rowsOf("KT课题信息", s("KT-1")), 1);
    EXPECT_TRUE(listRunningProjects(db()).empty());
}

// A project number is a code as the column takes it, and a project has its
// name, its leader, an amount and its start (立项日期), whoever calls the
// insert: none of these is stored as the window would refuse it.
TEST_F(ResearchData, AProjectIsStoredOnlyWithAValidNumberItsNameAndItsStart) {
    struct Case {
        const char *label;
        // Breaks one thing in a project that is otherwise valid, so the reason can only come from
        // that change.
        std::function<void(Project &)> change;
        const char *reason;
    };
    // The position counts characters, not UTF-16 units. U+E0041 takes two units after KT, yet is
    // reported whole as the third character, just like U+200B, which takes one.
    const Case cases[] = {
        {"a quote in the number", [](Project &p) { p.number = s("KT'1"); }, "课题编号“KT'1”中不能有空格、引号或符号"},
        {"an invisible character", [](Project &p) { p.number = s("KT") + QChar(0x200B) + s("1"); }, "（第 3 个字符 U+200B）"},
        {"a format character beyond the first plane", [](Project &p) { p.number = s("KT") + QString::fromUcs4(U"\U000E0041"); },
         "（第 3 个字符 U+E0041）"},
        {"no start", [](Project &p) { p.start = QDate(); }, "“立项日期”不能为空"},
        {"no name", [](Project &p) { p.name = s(" "); }, "“课题名称”不能为空"},
        {"no leader", [](Project &p) { p.leader = s(" "); }, "“负责人”不能为空"},
        {"an amount of 0", [](Project &p) { p.amount = Money(); }, "“课题经费”不能为零"},
    };
    for (const Case &c : cases) {
        Project p = project(s("KT-1"), "100");
        c.change(p);
        const db::WriteResult r = insertProject(db(), creator(), p);
        EXPECT_EQ(r.kind, Kind::Refused) << c.label;
        // The expected texts are fragments of the message, hence contains() and not equality.
        EXPECT_TRUE(r.reason.contains(s(c.reason))) << c.label << ": " << r.reason.toStdString();
    }
    EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM KT课题信息")).toInt(), 0);
    addProject(s("KT-1"), "100");
    Project p = project(s("KT-1"), "100");
    p.start = QDate();
    // The image is read right here, so it is current and the refusal comes from the missing start.
    // An update is held to the same rule as an insert, and the stored start stays.
    EXPECT_EQ(updateProject(db(), creator(), imageOf(s("KT-1")), p).kind, Kind::Refused);
    EXPECT_EQ(loadProject(db(), s("KT-1"))->start, QDate(2026, 3, 1));
}

TEST_F(ResearchData, TwoWorkstationsCreatingOneNumberStoreOneProject) {
    const db::Db other = database()->openSecond(s("other"));
    ASSERT_TRUE(insertProject(other, as("1003", other), project(s("KT-9"), "10")).isDone());
    const db::WriteResult mine = insertProject(db(), creator(), project(s("KT-9"), "20"));
    // A number that is already taken is Refused, not ChangedMeanwhile: a new project has no image
    // that could have gone stale.
    EXPECT_EQ(mine.kind, Kind::Refused);
    EXPECT_EQ(mine.reason, numberTakenMessage(s("KT-9")));
    // The first workstation's row stays as it was, with its own creator.
    EXPECT_EQ(stored(s("KT-9"), "CZYDH").toString(), s("1003"));
}

TEST_F(ResearchData, OnlyTheCreatorChangesAnOpenProject) {
    addProject(s("KT-1"), "100");
    Project p = project(s("KT-1"), "-250.5");  // a negative amount is a budget like any other
    // The quote and the SQL words must come back unchanged, which is checked on the stored name
    // below.
    p.name = s("新名称 ' OR 1=1 --");
    // The same project with a current image is refused for 1003 and accepted for the creator right
    // after, so the user makes the difference.
    const db::WriteResult another = updateProject(db(), as("1003"), imageOf(s("KT-1")), p);
    EXPECT_EQ(another.kind, Kind::Refused);
    EXPECT_EQ(another.reason, s("课题KT-1 课题信息非您输入，您无法修改课题信息"));
    ASSERT_TRUE(updateProject(db(), creator(), imageOf(s("KT-1")), p).isDone());
    const Project stored = *loadProject(db(), s("KT-1"));
    EXPECT_EQ(stored.name, p.name);
    EXPECT_EQ(stored.amount, *Money::parse(s("-250.5")));
    EXPECT_EQ(stored.creator, s(kCreator));

    // The image for the next update is read after the lock, so the answer is Refused. An image
    // from before the lock gives ChangedMeanwhile, as a later test shows.
    db().exec(s("UPDATE KT课题信息 SET 锁定 = 1 WHERE 课题编号 = 'KT-1'"));
    EXPECT_EQ(updateProject(db(), creator(), imageOf(s("KT-1")), p).kind, Kind::Refused);
    // Must be read before the row is deleted; afterwards there is nothing left to take an image
    // of.
    const auto gone = imageOf(s("KT-1"));
    db().exec(s("DELETE FROM KT课题信息 WHERE 课题编号 = 'KT-1'"));
    EXPECT_EQ(updateProject(db(), creator(), gone, p).kind, Kind::Gone);
}

// The operator stored is the user the log-in made, never a text the caller
// passes; whoever may not act through the window now writes nothing.
TEST_F(ResearchData, TheCreatorIsTheLoggedInUserWhoMayActThroughTheWindow) {
    addProject(s("KT-1"), "100");
    EXPECT_EQ(stored(s("KT-1"), "CZYDH").toString(), s(kCreator));
    const core::ActingUser head = as("1001");  // the research office's head: his post is not granted the window
    const db::WriteResult refused = insertProject(db(), head, project(s("KT-2"), "5"));
    EXPECT_EQ(refused.kind, Kind::Refused);
    // The message names the window the user lacks, so that he can tell which right is missing.
    EXPECT_TRUE(refused.reason.contains(s("课题信息"))) << refused.reason.toStdString();
    // An employee of the dean's office, granted the window, who has left.
    test::OrgBuilder org(db());
    org.employee(s("1009"), s("赵九"), s("x"));
    org.post(s("003009"), s("院办主任"), s("003"), s("1009"));
    org.assign(s("1009"), s("003009"), true);
    org.grant(s("GKT"), s("003009"));
    // Made while the employee is still in service; the leaving date is set afterwards. The refusal
    // shows that the right is looked up again at the write and not taken from the log-in.
    const core::ActingUser gone = as("1009");
    db().exec(s("UPDATE 员工档案 SET 离职日期 = ? WHERE 工号 = '1009'"), {QDate::currentDate().addDays(-1)});
    EXPECT_EQ(insertProject(db(), gone, project(s("KT-3"), "5")).kind, Kind::Refused);
    // Counts cannot be negative, so a sum of 0 proves that neither project was stored.
    EXPECT_EQ(rowsOf("KT课题信息", s("KT-2")) + rowsOf("KT课题信息", s("KT-3")), 0);
    // The superuser, whom the menu gives every window, keeps his own projects.
    ASSERT_TRUE(insertProject(db(), test::logInSuperuser(db()), project(s("KT-4"), "5")).isDone());
    EXPECT_EQ(stored(s("KT-4"), "CZYDH").toString(), core::kSuperuserId);
    // Being granted every window does not make him the creator: KT-1 belongs to another user and
    // stays closed to him.
    EXPECT_EQ(updateProject(db(), test::logInSuperuser(db()), imageOf(s("KT-1")), project(s("KT-1"), "1")).kind,
              Kind::Refused);
}

TEST_F(ResearchData, DeletingTakesTheChildrenAlongAndIsRefusedOnceMoneyWasBooked) {
    // A number no window takes, stored by another program: its quotes reach
    // no statement's text.
    const QString evil = s("x'OR'1'='1");
    // Pasted between quotes, this number would turn a condition into one that is true for every
    // row. KT-2 stands beside it so that such a delete would show in its counts.
    addLockableProjectOfAnotherProgram(evil);
    addLockableProject(s("KT-2"));
    ASSERT_TRUE(deleteProject(db(), creator(), imageOf(evil)).isDone());
    for (const char *table : {"KT课题信息", "KT课题经费计划", "KT课题小组成员", "KT课题报销审批路径"}) {
        EXPECT_EQ(rowsOf(table, evil), 0) << table;
        // KT-2 keeps its two plan lines and one row in each of the other three tables.
        EXPECT_EQ(rowsOf(table, s("KT-2")), table == std::string("KT课题经费计划") ? 2 : 1) << table;
    }

    // Each statement books one kind of money on KT-2: a receipt, an allocation, or a claim form
    // that names the project in 经费类别.
    for (const char *sql : {"INSERT INTO KT课题到款记录 (到款记录编号, 课题编号) VALUES ('DK-1', 'KT-2')",
                            "INSERT INTO KT课题划拨记录 (划拨记录编号, 课题编号) VALUES ('DK-1', 'KT-2')",
                            "INSERT INTO 报销单表 (报销单编号, 报销单类别, 经费类别) VALUES ('BX1', '课题经费', 'KT-2')"}) {
        // Starts over for each statement, so that the refusal is due to this booking and not to
        // one left from the round before.
        SetUp();
        addLockableProject(s("KT-2"));
        db().exec(s(sql));
        const db::WriteResult r = deleteProject(db(), creator(), imageOf(s("KT-2")));
        EXPECT_EQ(r.kind, Kind::Refused) << sql;
        // Both plan lines are still there: the refusal comes before any child row is lost.
        EXPECT_EQ(rowsOf("KT课题经费计划", s("KT-2")), 2) << sql;
    }
}

TEST_F(ResearchData, ASecondWorkstationLockingOrDeletingMeanwhileStopsEveryWrite) {
    const db::Db other = database()->openSecond(s("other2"));
    addLockableProject(s("KT-1"));
    // The line and the project image are read before the other workstation locks, as a window left
    // open would hold them.
    PlanLine line = listPlanLines(db(), s("KT-1")).front();
    const auto before = imageOf(s("KT-1"));
    ASSERT_TRUE(lockProject(other, creator(other), before).isDone());

    line.amount = Money::fromInt(1);
    // The stale image is what counts from here on: the creator is told that the project changed,
    // not that it is locked, so his window knows to read again.
    EXPECT_EQ(savePlanLines(db(), creator(), before, {line}).kind, Kind::ChangedMeanwhile);
    EXPECT_EQ(deletePlanLine(db(), creator(), before, *line.image).kind, Kind::ChangedMeanwhile);
    RouteStep step;
    step.departmentCode = s("002");
    step.postCode = s("002001");
    EXPECT_EQ(saveRouteStep(db(), creator(), before, routeOf(s("KT-1")), step, {0}).kind, Kind::ChangedMeanwhile);
    Member m;
    m.name = s("王五");
    m.joined = QDate(2026, 1, 1);
    EXPECT_EQ(saveMember(db(), creator(), before, groupOf(s("KT-1")), m).kind, Kind::ChangedMeanwhile);
    EXPECT_EQ(deleteProject(db(), creator(), before).kind, Kind::ChangedMeanwhile);
    // Locking a second time from the old image is no exception, even though the project is already
    // in the wanted state.
    EXPECT_EQ(lockProject(db(), creator(), before).kind, Kind::ChangedMeanwhile);
    EXPECT_EQ(rowsOf("KT课题经费计划", s("KT-1")), 2);
    EXPECT_EQ(rowsOf("KT课题小组成员", s("KT-1")), 1);

    addLockableProject(s("KT-2"));
    const auto deleted = imageOf(s("KT-2"));
    ASSERT_TRUE(deleteProject(other, creator(other), deleted).isDone());
    // A line without an image is a new one. Under a deleted project it must not be stored, or it
    // would be left without a parent row.
    EXPECT_EQ(savePlanLines(db(), creator(), deleted, {{s("5010301"), {}, Money::fromInt(1), {}}}).kind, Kind::Gone);
    EXPECT_EQ(rowsOf("KT课题经费计划", s("KT-2")), 0);
}

TEST_F(ResearchData, LockingChecksWhatIsStored) {
    struct Case {
        const char *what;
        std::function<void(const QString &)> spoil;
        const char *reason;
    };
    // Each spoil breaks one condition of a project that could be locked. The first makes the plan
    // 300.31 against 300.3. The second leaves both lines stored but gives one a subject that does
    // not exist, so the counted sum falls short.
    const std::vector<Case> cases = {
        {"sum off by a cent", [](const QString &n) { addLine(n, "5010301", "0.01"); },
         "经费计划金额合计与课题经费金额不符，请核对"},
        {"a line whose subject has gone is not counted",
         [](const QString &n) { db().exec(s("UPDATE KT课题经费计划 SET 经费代号 = 'X' WHERE 经费代号 = '5010201' AND 课题编号 = ?"), {n}); },
         "经费计划金额合计与课题经费金额不符，请核对"},
        {"no member", [](const QString &n) { db().exec(s("DELETE FROM KT课题小组成员 WHERE 课题编号 = ?"), {n}); },
         "没有设置小组成员"},
        {"no step", [](const QString &n) { db().exec(s("DELETE FROM KT课题报销审批路径 WHERE 课题编号 = ?"), {n}); },
         "没有设置报销审批环节"},
        {"no first reviewer", [](const QString &n) { db().exec(s("UPDATE KT课题小组成员 SET 报销 = 0 WHERE 课题编号 = ?"), {n}); },
         "没有设置报销初审人"},
        {"two first reviewers", [](const QString &n) { addMember(n, 2, "1003", "王五", true); },
         "报销初审人只能有一个，请核对"},
        {"first reviewer typed by name",
         [](const QString &n) { db().exec(s("UPDATE KT课题小组成员 SET 工号 = NULL WHERE 课题编号 = ?"), {n}); },
         "报销初审人必须是从单位岗位中选择的、尚未退出的小组成员，请核对"},
        {"first reviewer has left",
         [](const QString &n) { db().exec(s("UPDATE KT课题小组成员 SET 退出日期 = ? WHERE 课题编号 = ?"), {QDate(2026, 5, 1), n}); },
         "报销初审人必须是从单位岗位中选择的、尚未退出的小组成员，请核对"},
    };
    // A fresh project for each case, so the damage does not add up and each reason belongs to one
    // cause.
    for (const Case &c : cases) {
        SetUp();
        addLockableProject(s("KT-1"));
        c.spoil(s("KT-1"));
        // The image is taken after the damage. Taken before, it might be stale, and the test would
        // no longer reach the checks that locking makes.
        const db::WriteResult r = lockProject(db(), creator(), imageOf(s("KT-1")));
        EXPECT_EQ(r.kind, Kind::Refused) << c.what;
        EXPECT_EQ(r.reason, s(c.reason)) << c.what;
        EXPECT_TRUE(stored(s("KT-1"), "锁定").isNull()) << c.what;
    }

    SetUp();
    // None of the three amounts has an exact binary form, so a comparison in floating point could
    // miss by a hair; the sum has to be exact.
    addLockableProject(s("KT-1"));  // 100.1 + 200.2 against 300.3
    EXPECT_EQ(lockProject(db(), as("1003"), imageOf(s("KT-1"))).kind, Kind::Refused);
    ASSERT_TRUE(lockProject(db(), creator(), imageOf(s("KT-1"))).isDone());
    EXPECT_EQ(stored(s("KT-1"), "锁定").toInt(), 1);
    EXPECT_FALSE(stored(s("KT-1"), "锁定日期").isNull());

    // A project of amount 0 (no window makes one: another program stored
    // it) needs no route.
    const Project zero = project(s("KT-0"), "0");
    test::execAsAnotherProgram(db(), s("INSERT INTO KT课题信息 (课题编号, 课题名称, 负责人, 经费, 开始时间, CZYDH) VALUES (?, ?, ?, ?, ?, ?)"),
                               {zero.number, zero.name, zero.leader, zero.amount.toDbText(), zero.start, s(kCreator)});
    // The project still has a member marked as first reviewer. It has no plan lines, so their sum
    // of 0 matches the amount, and the missing route is the one thing left to be excused.
    addMember(s("KT-0"), 1, "1001", "张三", true);
    EXPECT_TRUE(lockProject(db(), creator(), imageOf(s("KT-0"))).isDone());
}

TEST_F(ResearchData, PlanLinesKeepOneLinePerSubject) {
    addProject(s("KT-1"), "300");
    // One image serves all the saves in this test: storing plan lines does not make the image of
    // the project stale.
    const auto kt1 = imageOf(s("KT-1"));
    const Money m100 = Money::fromInt(100);
    // The empty last field is the image, which marks the line as not yet stored.
    const auto fresh = [&](const char *subject) { return PlanLine{s(subject), {}, m100, {}}; };
    // The same subject twice in one call is the caller's mistake and Refused. The same subject
    // already stored, further down, is ChangedMeanwhile.
    EXPECT_EQ(savePlanLines(db(), creator(), kt1, {fresh("5010201"), fresh("5010201")}).kind, Kind::Refused);
    EXPECT_EQ(savePlanLines(db(), creator(), kt1, {fresh("NOPE")}).kind, Kind::Refused);
    // The first of the two equal lines was fine by itself, yet is not stored either: a call saves
    // all its lines or none.
    EXPECT_EQ(rowsOf("KT课题经费计划", s("KT-1")), 0);
    ASSERT_TRUE(savePlanLines(db(), creator(), kt1, {fresh("5010201")}).isDone());
    // Another workstation stores the same subject meanwhile: the index refuses it.
    EXPECT_EQ(savePlanLines(db(), creator(), kt1, {fresh("5010201")}).kind, Kind::ChangedMeanwhile);
    auto lines = listPlanLines(db(), s("KT-1"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].subjectName, s("办公费"));

    // Three lines passing their subjects round save in one go, each on its row.
    ASSERT_TRUE(savePlanLines(db(), creator(), kt1, {lines[0], fresh("5010203"), fresh("5010301")}).isDone());
    lines = listPlanLines(db(), s("KT-1"));
    ASSERT_EQ(lines.size(), 3u);
    // Row 0 goes from 5010201 to 5010203, row 1 to 5010301 and row 2 back to 5010201. Written one
    // after the other, row 0 would take a subject that row 1 still holds and the index would
    // refuse it.
    const std::vector<PlanLine> turned{{s("5010203"), {}, m100, lines[0].image},
                                       {s("5010301"), {}, m100, lines[1].image},
                                       {s("5010201"), {}, m100, lines[2].image}};
    ASSERT_TRUE(savePlanLines(db(), creator(), kt1, turned).isDone());
    lines = listPlanLines(db(), s("KT-1"));
    ASSERT_EQ(lines.size(), 3u);
    // The rows come back in the same order although their subjects changed, so the list does not
    // follow the subject code.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].id(), turned[i].id());
        EXPECT_EQ(lines[i].subjectCode, turned[i].subjectCode);
    }
}

// A row's image is written as its own key says, and only under the project
// it was read under: a line of another project, even of the same creator,
// is refused, not written over or deleted.
TEST_F(ResearchData, ARowOfAnotherProjectIsNeitherWrittenNorDeleted) {
    addProject(s("KT-1"), "100");
    addProject(s("KT-2"), "100");
    addLine(s("KT-1"), "5010201", "100");
    addLine(s("KT-2"), "5010201", "100");
    addStep(s("KT-2"), 1, "001", "001001");
    addMember(s("KT-2"), 1, "1001", "张三", true);
    // The image is current and the creator is the same; the one thing wrong is that KT-1 is named
    // as the project.
    PlanLine other = listPlanLines(db(), s("KT-2")).front();
    other.amount = Money::fromInt(1);
    EXPECT_EQ(savePlanLines(db(), creator(), imageOf(s("KT-1")), {other}).kind, Kind::Refused);
    EXPECT_EQ(deletePlanLine(db(), creator(), imageOf(s("KT-1")), *other.image).kind, Kind::Refused);
    EXPECT_EQ(deleteRouteStep(db(), creator(), imageOf(s("KT-1")), routeOf(s("KT-1")),
                              *listRouteSteps(db(), s("KT-2")).front().image)
                  .kind,
              Kind::Refused);
    EXPECT_EQ(deleteMember(db(), creator(), imageOf(s("KT-1")), groupOf(s("KT-1")),
                           *listMembers(db(), s("KT-2")).front().image)
                  .kind,
              Kind::Refused);
    // Nor is a list of another project's rows taken for this one's.
    EXPECT_EQ(deleteRouteStep(db(), creator(), imageOf(s("KT-1")), routeOf(s("KT-2")),
                              *listRouteSteps(db(), s("KT-2")).front().image)
                  .kind,
              Kind::Refused);
    // The amount of 1 was not written, and the step and the member of KT-2 are both still there.
    EXPECT_EQ(Money::fromVariant(db().scalar(s("SELECT 经费 FROM KT课题经费计划 WHERE 课题编号 = 'KT-2'"))), Money::fromInt(100));
    EXPECT_EQ(rowsOf("KT课题报销审批路径", s("KT-2")) + rowsOf("KT课题小组成员", s("KT-2")), 2);
}

TEST_F(ResearchData, RouteStepsAreNumberedFromTheListedOrderWithoutDuplicates) {
    addProject(s("KT-1"), "100");
    const qint64 a = addStep(s("KT-1"), 1, "001", "001001");
    const qint64 b = addStep(s("KT-1"), 2, "002", "002001");
    const qint64 c = addStep(s("KT-1"), 3, "003", "003001");
    RouteStep step;
    step.departmentCode = s("001");
    step.postCode = s("001002");  // vacant: nobody could answer the step
    // The list gives the wanted order by ID, with 0 for the step being saved, which has no ID yet.
    // So {a, 0, b, c} puts it second.
    EXPECT_EQ(saveRouteStep(db(), creator(), imageOf(s("KT-1")), routeOf(s("KT-1")), step, {a, 0, b, c}).kind, Kind::Refused);
    step.postCode = s("001001");
    step.approver = s("别人");  // the approver is the post's holder, whatever the caller says
    // Inserted above step 2 of three.
    const db::WriteResult r = saveRouteStep(db(), creator(), imageOf(s("KT-1")), routeOf(s("KT-1")), step, {a, 0, b, c});
    ASSERT_TRUE(r.isDone());
    // A successful insert returns the ID of the new row as its value.
    const qint64 d = r.value.toLongLong();
    auto order = [&] {
        std::vector<qint64> ids;
        for (const RouteStep &x : listRouteSteps(db(), s("KT-1")))
            ids.push_back(x.id());
        return ids;
    };
    EXPECT_EQ(order(), (std::vector<qint64>{a, d, b, c}));
    // Listed by ID, that is a, b, c, d. The new step d has the highest ID but number 2, and b and
    // c moved from 2 and 3 to 3 and 4.
    EXPECT_EQ(seqsById("KT课题报销审批路径", s("KT-1")), (std::vector<int>{1, 3, 4, 2}));
    // The stored approver is the holder of post 001001; the name set on the step is ignored.
    EXPECT_EQ(db().scalar(s("SELECT 审批人 FROM KT课题报销审批路径 WHERE ID = ?"), {d}).toString(), s("张三"));

    // Changing a step's post keeps its place; an unsaved row between (0 is the
    // step saved) leaves no gap.
    step = stepOf(s("KT-1"), c);
    step.departmentCode = s("002");
    step.postCode = s("002001");
    // A stored step appears in the list under its own ID, so no 0 is needed. The route image is
    // read again for each call, since every save before has changed the route.
    ASSERT_TRUE(saveRouteStep(db(), creator(), imageOf(s("KT-1")), routeOf(s("KT-1")), step, {a, d, b, c}).isDone());
    EXPECT_EQ(order(), (std::vector<qint64>{a, d, b, c}));

    ASSERT_TRUE(deleteRouteStep(db(), creator(), imageOf(s("KT-1")), routeOf(s("KT-1")), *stepOf(s("KT-1"), d).image).isDone());
    EXPECT_EQ(order(), (std::vector<qint64>{a, b, c}));
    // Without d, which was number 2, the steps b and c move up from 3 and 4 to 2 and 3.
    EXPECT_EQ(seqsById("KT课题报销审批路径", s("KT-1")), (std::vector<int>{1, 2, 3}));

    // Steps whose department has gone are listed, marked, so they can be deleted.
    db().exec(s("UPDATE 职能部门new SET 职能部门编号 = 'GONE' WHERE 职能部门编号 = '002'"));
    const auto steps = listRouteSteps(db(), s("KT-1"));
    // The code is put back before the checks, because a failing ASSERT leaves the test at once and
    // would skip it.
    db().exec(s("UPDATE 职能部门new SET 职能部门编号 = '002' WHERE 职能部门编号 = 'GONE'"));
    ASSERT_EQ(steps.size(), 3u);
    // Step a belongs to department 001, which stayed. Step c counts as orphaned because it was
    // moved to 002 above.
    EXPECT_FALSE(steps[0].isOrphan());
    EXPECT_TRUE(steps[1].isOrphan());
    EXPECT_TRUE(steps[2].isOrphan());
}

// A step names a post of its department that exists, as special funds'
// steps do; a script or a stale picker cannot store one that does not.
TEST_F(ResearchData, RouteStepsRefuseADepartmentOrPostThatDoesNotExist) {
    addProject(s("KT-1"), "100");
    const qint64 a = addStep(s("KT-1"), 1, "001", "001001");
    struct Case { const char *dept; const char *post; };
    // An unknown department, an unknown post, an existing post of another department, and neither
    // given. The third needs the pair to be checked together, as both codes exist.
    for (const Case &c : {Case{"999", "001001"}, Case{"001", "999999"}, Case{"002", "001001"}, Case{"", ""}}) {
        // Runs each pair twice: 0 as a new step and a as a change to the stored one, so both ways
        // of saving keep the rule.
        for (const qint64 id : {qint64(0), a}) {
            RouteStep step = id ? stepOf(s("KT-1"), id) : RouteStep();
            step.departmentCode = s(c.dept);
            step.postCode = s(c.post);
            const db::WriteResult r = saveRouteStep(db(), creator(), imageOf(s("KT-1")), routeOf(s("KT-1")), step, {a});
            EXPECT_EQ(r.kind, Kind::Refused) << c.dept << "/" << c.post << " id " << id;
            EXPECT_TRUE(r.reason.contains(s("不属于部门"))) << r.reason.toStdString();
        }
    }
    // One step with its old post is left: no new one came in and no change reached the stored one.
    const auto steps = listRouteSteps(db(), s("KT-1"));
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].postCode, s("001001"));
}

TEST_F(ResearchData, MovingTheFirstReviewerClearsThePreviousOneAtOnce) {
    addProject(s("KT-1"), "100");
    const qint64 first = addMember(s("KT-1"), 1, "1001", "张三", true);
    addMember(s("KT-1"), 2, "", "外单位专家", false);
    Member m;
    m.employeeId = s("1003");
    m.name = s("王五");
    m.unit = s("信息学院");
    m.role = s("成员");
    m.joined = QDate(2026, 4, 1);
    m.firstReviewer = true;
    const db::WriteResult r = saveMember(db(), creator(), imageOf(s("KT-1")), groupOf(s("KT-1")), m);
    ASSERT_TRUE(r.isDone());
    // The save that marks the new reviewer also clears the old mark, so the project never ends up
    // with the two reviewers that locking refuses.
    EXPECT_EQ(db().scalar(s("SELECT 报销 FROM KT课题小组成员 WHERE ID = ?"), {first}).toInt(), 0);
    // A new member goes to the end, third after the two already there.
    EXPECT_EQ(db().scalar(s("SELECT 序 FROM KT课题小组成员 WHERE ID = ?"), {r.value}).toInt(), 3);

    m.employeeId.clear();  // typed by name: cannot review
    m.name = s("外单位专家");
    // The mark is still set on m, and without an employee number that is refused.
    EXPECT_EQ(saveMember(db(), creator(), imageOf(s("KT-1")), groupOf(s("KT-1")), m).kind, Kind::Refused);

    ASSERT_TRUE(deleteMember(db(), creator(), imageOf(s("KT-1")), groupOf(s("KT-1")), *memberOf(s("KT-1"), first).image).isDone());
    const auto members = listMembers(db(), s("KT-1"));
    // Deleting the first member moves the others up from 2 and 3 to 1 and 2, and the mark stays
    // with its member.
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].seq, 1);
    EXPECT_EQ(members[1].seq, 2);
    EXPECT_TRUE(members[1].firstReviewer);
}

// Two workstations adding the first reviewer of a project at once take
// turns, though there was no member row to wait on: the later one, whose
// window showed no reviewer, is told that the members changed meanwhile,
// and the earlier one's reviewer keeps the mark.
TEST_F(ResearchData, TwoWorkstationsAddingTheFirstReviewerAtOnceTakeTurns) {
    addProject(s("KT-1"), "100");
    const auto reviewer = [](const char *id, const char *name) {
        Member m;
        m.employeeId = s(id);
        m.name = s(name);
        m.unit = s("信息学院");
        m.role = s("成员");
        m.joined = QDate(2026, 4, 1);
        m.firstReviewer = true;
        return m;
    };
    const db::Db other = database()->openSecond(s("other"));
    const auto kt1 = imageOf(s("KT-1"));
    // The image of an empty group, read before either save. Both workstations pass it, so the
    // later one can be found out of date although there was no row to compare.
    const auto none = groupOf(s("KT-1"));
    const core::ActingUser user = creator();
    // Keeps the first save uncommitted, so that the second has to wait for it.
    other.begin();
    // Fatal checks belong before the thread starts or after it is joined: leaving the test with a
    // joinable std::thread would end the whole program.
    ASSERT_TRUE(saveMember(other, user, kt1, none, reviewer("1001", "张三")).isDone());
    db::WriteResult later;
    std::thread second([&] {
        {
            // A Qt database connection may be used only in the thread that created it, hence one
            // of its own. The inner block lets go of the handle before the connection is closed by
            // name.
            const db::Db own = db::Db::open(database()->settings(), s("second"));
            later = saveMember(own, user, kt1, none, reviewer("1003", "王五"));
        }
        db::Db::close(s("second"));
    });
    // Gives the second thread time to reach its wait. If it is slower, it saves after the commit
    // and must still get the same answer, as its group image is out of date by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.commit();
    // The commit has to come first, since the thread may be waiting for it. The join then has to
    // come before later is read, because the thread writes it.
    second.join();
    EXPECT_EQ(later.kind, Kind::ChangedMeanwhile) << later.reason.toStdString();
    const auto members = listMembers(db(), s("KT-1"));
    // One member with the mark is left, the one saved first.
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].seq, 1);
    EXPECT_TRUE(members[0].firstReviewer);
    EXPECT_EQ(members[0].name, s("张三"));
}

// Runs the same steps on either code list. It returns void because the fatal ASSERT checks need
// that; a failure leaves this helper but not the test that called it.
template <CodeList L>
void storesTextsAsTyped(const core::ActingUser &user) {
    const db::Db db = db::Db::shared();
    const QString typed = s("纵向 课题'); DELETE FROM KT课题信息; --");
    const qint64 id = insertCodeEntry<L>(db, user, typed).value.toLongLong();
    insertCodeEntry<L>(db, user, typed);  // the same text may be stored twice
    // The rule holds for new entries only: the update that follows sets a stored entry to an empty
    // text and is accepted.
    EXPECT_EQ(insertCodeEntry<L>(db, user, QString()).kind, Kind::Refused);  // a new entry is never empty
    const CodeEntry<L> read = *loadCodeEntry<L>(db, id);
    ASSERT_TRUE(updateCodeEntry<L>(db, user, read.image, QString()).isDone());
    // Written over by a window that read it before: refused.
    EXPECT_EQ(updateCodeEntry<L>(db, user, read.image, s("旧的")).kind, Kind::ChangedMeanwhile);
    // The entry changed to an empty text still comes first and the second keeps its own, so the
    // update reached one row although both texts were equal.
    const auto entries = listCodeEntries<L>(db);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, QString());
    EXPECT_EQ(entries[1].text, typed);
    ASSERT_TRUE(deleteCodeEntry<L>(db, user, entries[0].image).isDone());
    // The same image again: its row has been deleted, which is Gone and not ChangedMeanwhile.
    EXPECT_EQ(deleteCodeEntry<L>(db, user, entries[0].image).kind, Kind::Gone);
    // Kept by whoever the list's window is granted to.
    EXPECT_EQ(insertCodeEntry<L>(db, test::logIn(db, s("1001"), s("x")), s("无权")).kind, Kind::Refused);
    EXPECT_EQ(listCodeEntries<L>(db).size(), 1u);
}

TEST_F(ResearchData, CodeListsStoreTextsAsTyped) {
    // Each call expects exactly two entries in its list, so the second passes only because the two
    // lists are kept apart.
    storesTextsAsTyped<CodeList::Category>(creator());
    storesTextsAsTyped<CodeList::Level>(creator());
}

}  // namespace
