// The writes of the funds: research projects with their plans, routes,
// members and lists; special and managed funds; quota plans; the receipt
// and allocation records. Every write is the act of a user the log-in made
// through the window's menu item; a row is written by the image it was read
// with, under the record it was read under.
#include "WriteTable.h"

#include "core/ActingUser.h"
#include "core/LogonContext.h"
#include "funds/FundRecordsData.h"
#include "funds/ManagedFundData.h"
#include "funds/QuotaPlanData.h"
#include "funds/ResearchProjectData.h"
#include "funds/SpecialFundData.h"

namespace writes {
namespace {

namespace rp = funds::research;
namespace sp = funds::special;
namespace mg = funds::managed;

// Dereferences the parse result without a check, so it takes only literals known to parse. It is
// used for amounts such as "123.456", which have a third decimal and which Money::fromInt, used
// for the whole amounts elsewhere, cannot express.
Money yuan(const char *text) { return *Money::parse(u(text)); }

// The menu items of the windows whose acts the writes are.
const QString kProjects = u("课题信息");
// The level list and the category list are opened by two different menu items, so a user granted
// one of them holds no right to the other by that. The cases on level entries use this one, and
// the case that adds a category uses the next.
const QString kLevels = u("课题级别设置");
const QString kCategories = u("课题类别设置");
const QString kSpecialWindow = u("专项计划信息");
const QString kManagedWindow = u("代管经费信息");
const QString kQuotaWindow = u("额度计划信息");
const QString kReceipts = u("课题经费到款记录");

// The reason given wherever Probe::OtherDepartment does not apply to a fund write. Research
// projects do not use it: there the acting user has to be the project's creator, and projectProbes
// has a probe for that.
const QString kMenu = u("funds are kept by whoever the menu grants their window, in no department's name");
const QString kNoText = u("writes no text of the caller's");
// The reason given with kCodes by writes that find their row through an image and take no code
// from the caller. A code that does not exist cannot be handed to them; a row that is gone is
// covered by Probe::DeletedMeanwhile.
const QString kNamedByRead = u("the row is named by the image the window read: one that is not there is the "
                               "deleted-meanwhile probe");
// Goes with ChangedMeanwhile and DeletedMeanwhile on inserts, where no earlier reading can go
// stale. The insert of a receipt record is the exception: it depends on a fund that may be deleted
// meanwhile, so it has a probe for that and its own reason for the other.
const QString kNew = u("makes a new row, which nobody read before");
const QString kNoImage = u("takes no image: it makes a new row");
// The two code probes are nearly always dismissed together, so they share one list and one reason
// per write. Writes that do take codes name the two probes separately, the first as refused and
// the second as sound.
const std::initializer_list<Probe> kCodes{Probe::CodeMissing, Probe::CodeWithBlanks};

// What one stored value reads.
QVariant stored(World &w, const QString &sql, const QVariant &key) { return w.db.scalar(sql, {key}); }

// The probes of a step put at a post of `holder`: nobody could answer one
// at a post that has ended, is vacant, or whose holder has left; another
// holder answers it (the check confirms it stored).
template <class Entry, class Ctx>
Entry &stepPostProbes(Entry &e, Actor Ctx::*holder, std::function<void(World &, Ctx &)> storedCheck) {
    // Each of the three states is a refusal of its own, so each becomes a separate probe with its
    // own label. The pointer to member tells which actor of the case holds the post: the step
    // being saved must stand at that actor's post, or unseating him would not touch the write. The
    // state and the pointer are copied into the action, which therefore does not lean on the
    // loop's variables.
    for (const auto &[p, label] : std::vector<std::pair<Probe, const char *>>{
             {Probe::PostEnded, "环节岗位已终止"}, {Probe::PostVacant, "环节岗位无人"}, {Probe::EmployeeLeft, "环节岗位上的人已离职"}})
        e.probe(p, u(label), [p, holder](World &w, Ctx &c) { w.unseat(c.*holder, p); });
    // The same unseating with another outcome: the post is still manned, by somebody else, so the
    // write must go through. That is why it is entered with sound and a check of the stored rows,
    // not with probe like the three above.
    return e.sound(Probe::PostHeldByAnother, u("环节岗位已交他人"),
                   [holder](World &w, Ctx &c) { w.unseat(c.*holder, Probe::PostHeldByAnother); }, storedCheck);
}

// The superuser, whom the menu gives every window, acts in the funds'
// windows too: the write is done, stamped with his id where it stamps one.
template <class Entry, class Ctx>
Entry &superuserActs(Entry &e, Actor Ctx::*actor, std::function<void(World &, Ctx &)> check) {
    // Replaces the acting user in the case after it was arranged, so the rows the write works on
    // still belong to the ordinary user and just the write itself is the superuser's. The check
    // has to be passed in, because the writes stamp the id in different tables or leave nothing to
    // read it from, as deletes do.
    return e.sound(Probe::Superuser, u("超级用户"), [actor](World &w, Ctx &c) { c.*actor = w.superuser(); }, check);
}

// ================================================================ research projects

// A project of its own, as the window reads it, that passes every lock
// check: a plan line on 5010201 for its whole amount, a step at a post held
// now, and a member chosen from the posts who reviews first.
struct ProjectCase {
    // The creator stored the project and stays as he is; the user is the one who acts. Probes
    // replace the user alone, so a check can still compare with the creator. The step holder and
    // the member's employee are kept to give their posts, ids and names to the expected values.
    Actor creator, user, stepHolder, memberActor;
    // The project as read carries the image that names the row and proves it unchanged; the edit
    // carries the values to be written. Some probes pair the image of one project with the edit of
    // another, so the two must stay separate.
    rp::Project asRead, edit;
    rp::PlanLine line;
    rp::RouteStep step;
    rp::Member member;
    std::vector<rp::PlanLine> lines;
    // The ids of the route's steps in the order they are to take, as saveRouteStep receives them.
    // A step that is not stored yet has no id and is given as 0.
    std::vector<qint64> order;
    // The whole route and the whole group as lists, read together with the single rows. They let a
    // write notice a row that somebody else added, which the image of one step or one member
    // cannot show. They are empty until readProject fills them, and the writes dereference them.
    std::optional<db::ListImage<rp::ProjectRouteStep>> route;
    std::optional<db::ListImage<rp::ProjectMember>> group;
    QString listText = u("试写类别");
    // Set by otherEntry before it replaces the entry, so that the check can find the entry that
    // must have stayed.
    QString firstText;  // the entry the case began with, when a probe writes another
    // An entry of the level list only; the category case works on listText alone. It is empty
    // until storedEntry loads it, so the actions that dereference it belong to cases arranged that
    // way.
    std::optional<rp::CodeEntry<rp::CodeList::Level>> entry;
    QString number() const { return asRead.number; }
    // Needs a project that was loaded from the database. One built by newProject has no image to
    // dereference, which is why the insert case passes its edit and does not call this.
    const db::Image<rp::ResearchProject> &project() const { return *asRead.image; }
};

// Builds the project in memory and stores nothing. The number is unique so that cases sharing a
// database do not meet, and the amount of 300 is what lockableProject's plan line has to add up
// to.
rp::Project newProject(World &w) {
    rp::Project p;
    p.number = w.unique(u("KT"));
    p.name = u("试写课题");
    p.leader = u("负责人");
    p.amount = Money::fromInt(300);
    p.start = w.today;
    return p;
}

// Reads the project named by asRead.number again with its rows and lists. It starts the edit,
// line, step and member anew, so a change to them made before the call is lost and has to be made
// after it; lines and order are left as they were. The project must have at least one plan line,
// one step and one member, since the first of each is taken.
void readProject(World &w, ProjectCase &c) {
    c.asRead = *rp::loadProject(w.db, c.asRead.number);
    c.edit = c.asRead;
    c.line = rp::listPlanLines(w.db, c.number()).at(0);
    c.step = rp::listRouteSteps(w.db, c.number()).at(0);
    c.member = rp::listMembers(w.db, c.number()).at(0);
    c.route = rp::readRoute(w.db, c.number()).asRead;
    c.group = rp::readGroup(w.db, c.number()).asRead;
}

// A lockable project of the user's, as stored.
QString lockableProject(World &w, const Actor &creator, const Actor &stepHolder, const Actor &memberActor) {
    // Goes through the same write functions the entries below exercise, so the project is stored
    // as the windows would store it. The project is inserted first and then loaded, because the
    // writes of its rows take the project's image, which exists only after a reading.
    const rp::Project p = newProject(w);
    rp::insertProject(w.db, creator.acting(), p);
    const db::Image<rp::ResearchProject> image = *rp::loadProject(w.db, p.number)->image;
    // One line for 300, equal to the amount newProject sets. A plan with another total would not
    // be the whole amount, which the lock asks for.
    rp::savePlanLines(w.db, creator.acting(), image, {{u("5010201"), {}, Money::fromInt(300), {}}});
    rp::RouteStep s;
    s.departmentCode = stepHolder.dept;
    s.postCode = stepHolder.post;
    // The step is new and has no id, so the order is the single placeholder 0. The route is read
    // just before, and that reading, still without steps, is what the write compares with.
    rp::saveRouteStep(w.db, creator.acting(), image, rp::readRoute(w.db, p.number).asRead, s, {0});
    rp::Member m;
    m.employeeId = memberActor.userId;
    m.role = u("成员");
    m.unit = u("单位");
    m.joined = w.today;
    // The lock needs a member who checks claims first, so the only member is given that mark.
    m.firstReviewer = true;
    rp::saveMember(w.db, creator.acting(), image, rp::readGroup(w.db, p.number).asRead, m);
    return p.number;
}

// The acting user starts as the creator, the one person who may write the project. The step holder
// and the member are ordinary employees without the projects window: they lend their post and
// identity and do not act. The actors must exist before lockableProject, which copies their codes
// into the rows.
void storedProject(World &w, ProjectCase &c) {
    c.creator = w.actor(u("002"), {kProjects});
    c.user = c.creator;
    c.stepHolder = w.actor();
    c.memberActor = w.actor();
    c.asRead.number = lockableProject(w, c.creator, c.stepHolder, c.memberActor);
    readProject(w, c);
}

// Another lockable project of the same creator, as read.
ProjectCase otherProject(World &w, const ProjectCase &c) {
    // Works on a copy, so the caller's case keeps its own project, images and edits. Creator, step
    // holder and member are shared by both projects, so when a row of one is offered under the
    // other, the parent project is what differs and not the user's right.
    ProjectCase o = c;
    o.asRead.number = lockableProject(w, c.creator, c.stepHolder, c.memberActor);
    readProject(w, o);
    return o;
}

// Another workstation puts a step on the route meanwhile, which the case's
// reading of the route does not hold.
void otherStepAdded(World &w, const ProjectCase &c) {
    // Runs on the second connection and leaves the case's own step as it was. Only the list image
    // in c.route can therefore reveal the change. The position 9 is well behind the single stored
    // step, so it does not collide with it.
    w.other.exec(u("INSERT INTO KT课题报销审批路径 (课题编号, 序, 部门, 岗位) VALUES (?, 9, ?, ?)"),
                 {c.number(), c.stepHolder.dept, c.stepHolder.post});
}

// The assignment becomes part of the SQL text, so it must be a fixed fragment written in this
// file; the project number is bound as a value. Changing any column this way makes the image the
// case holds out of date.
void otherWorkstationSets(World &w, const QString &assignment, const QString &number) {
    w.other.exec(u("UPDATE KT课题信息 SET %1 WHERE 课题编号 = ?").arg(assignment), {number});
}

// The probes every write of a stored project meets alike: a project locked
// or ended (read so, or meanwhile), another user's, the acting user's
// standing and right; the superuser is no creator of it.
template <class Entry>
Entry &projectProbes(Entry &e) {
    // The entry must already have its arrangement, because these probes need a stored project
    // whose creator is the acting user. Two ways of meeting a locked project are probed: locked
    // after the reading, and read as locked.
    return e
        .probe(Probe::StateNotOffered, u("其间已锁定"),
               [](World &w, ProjectCase &c) { otherWorkstationSets(w, u("锁定 = 1"), c.number()); })
        .probe(Probe::StateNotOffered, u("读出时已锁定"),
               [](World &w, ProjectCase &c) {
                   // The lock is set first and the project read again after it, so the image
                   // matches the stored row. The write then cannot refuse because of a stale image
                   // and has to refuse because of the state itself.
                   otherWorkstationSets(w, u("锁定 = 1"), c.number());
                   readProject(w, c);
               })
        .probe(Probe::StateNotOffered, u("读出时已终止"),
               [](World &w, ProjectCase &c) {
                   // The end date is yesterday, so the project has already ended today. As with
                   // the lock, it is read again afterwards to leave the state as the one reason
                   // for the refusal.
                   w.other.exec(u("UPDATE KT课题信息 SET 终止日期 = ? WHERE 课题编号 = ?"), {w.today.addDays(-1), c.number()});
                   readProject(w, c);
               })
        .probe(Probe::OtherDepartment, u("他人的课题"),
               [](World &w, ProjectCase &c) { c.user = w.actor(u("001"), {kProjects}); })
        .probe(Probe::Superuser, u("超级用户不是课题的创建人"), [](World &w, ProjectCase &c) { c.user = w.superuser(); })
        .actor(&ProjectCase::user, {.right = true, .superuser = true})
        .na(Probe::NotGbk, kNoFile);
}

// A row under the project: another project's row is refused.
template <class Entry>
Entry &otherProjectsRow(Entry &e, std::function<void(ProjectCase &, const ProjectCase &)> take) {
    // The project in the case stays its own while take moves a row of a second project into it, so
    // the write receives a valid, unchanged row under the wrong parent. Each caller picks its kind
    // of row, and may alter it to look like a plausible edit.
    return e.probe(Probe::OtherRowImage, u("另一课题的行"),
                   [take](World &w, ProjectCase &c) { take(c, otherProject(w, c)); });
}

// Initialising the constant runs the lambda, which describes the writes of research projects one
// after another; the value itself carries nothing. The texts and menu items it uses stand above it
// because constants of one file are initialised from top to bottom.
const bool kResearch = [] {
    Add<ProjectCase> insert("funds::research::insertProject", "funds", "KT课题信息");
    insert
        .arrange([](World &w, ProjectCase &c) {
            // Nothing is stored here: the project exists only in the edit. The creator is still
            // recorded beside the user, because the check compares the stored CZYDH with him.
            c.creator = w.actor(u("002"), {kProjects});
            c.user = c.creator;
            c.edit = newProject(w);
        })
        .act([](World &w, ProjectCase &c) { return Outcome::of(rp::insertProject(w.db, c.user.acting(), c.edit)); })
        .checkDone([](World &w, ProjectCase &c) {
            EXPECT_EQ(stored(w, u("SELECT CZYDH FROM KT课题信息 WHERE 课题编号 = ?"), c.edit.number).toString(),
                      c.creator.userId);
        })
        .probe(Probe::StateNotOffered, u("编号属已终止课题"),
               [](World &w, ProjectCase &c) {
                   // Stores the project once and ends it, so the insert under test is the second
                   // one with the same number. It must be refused even though the project holding
                   // that number is over.
                   rp::insertProject(w.db, c.user.acting(), c.edit);
                   w.other.exec(u("UPDATE KT课题信息 SET 终止日期 = ? WHERE 课题编号 = ?"), {w.today.addDays(-1), c.edit.number});
               })
        .probe(Probe::CodeMissing, u("编号为空"), [](World &, ProjectCase &c) { c.edit.number = u("  "); })
        .sound(Probe::CodeWithBlanks, u("编号带空格"),
               [](World &, ProjectCase &c) { c.edit.number = QLatin1Char(' ') + c.edit.number + QLatin1Char(' '); },
               [](World &w, ProjectCase &c) {
                   // The edit still holds the number with its blanks, so it is trimmed here. The
                   // project being found under the trimmed number shows that the blanks were not
                   // stored.
                   EXPECT_TRUE(rp::loadProject(w.db, c.edit.number.trimmed()).has_value());
               })
        .probe(Probe::ThreeDecimals, u("经费三位小数"), [](World &, ProjectCase &c) { c.edit.amount = yuan("123.456"); })
        .probe(Probe::LongText, u("名称五千字"), [](World &, ProjectCase &c) { c.edit.name = longText(); })
        .actor(&ProjectCase::user, {.right = true, .superuser = true})
        .na({Probe::ChangedMeanwhile, Probe::DeletedMeanwhile}, kNew)
        .na(Probe::OtherRowImage, kNoImage)
        .na(Probe::OtherDepartment, u("any user the menu grants the window may add a project, which is then his"))
        .na(Probe::SameRowTwice, kOneRow)
        .na(Probe::NotGbk, kNoFile);
    // The superuser may add a project, unlike the other project writes, because adding makes him
    // its creator. The general check expects the ordinary creator's id, so this one asks for the
    // superuser's instead.
    superuserActs<Add<ProjectCase>, ProjectCase>(insert, &ProjectCase::user, [](World &w, ProjectCase &c) {
        EXPECT_EQ(stored(w, u("SELECT CZYDH FROM KT课题信息 WHERE 课题编号 = ?"), c.edit.number).toString(),
                  core::kSuperuserId);
    });

    Add<ProjectCase> update("funds::research::updateProject", "funds", "KT课题信息");
    update
        .arrange([](World &w, ProjectCase &c) {
            // The name is changed after the project was stored and read, since reading starts the
            // edit from the stored values. The image keeps the old name and the edit carries the
            // new one.
            storedProject(w, c);
            c.edit.name = u("改过的课题");
        })
        .act([](World &w, ProjectCase &c) {
            // The image says which project is written and the edit says what is written. The probe
            // with another project's header below rests on this: the edit's own number does not
            // choose the row.
            return Outcome::of(rp::updateProject(w.db, c.user.acting(), c.project(), c.edit));
        })
        .probe(Probe::ChangedMeanwhile, u("经费被改"), [](World &w, ProjectCase &c) { otherWorkstationSets(w, u("经费 = 1"), c.number()); })
        .probe(Probe::DeletedMeanwhile, u("被删"),
               [](World &w, ProjectCase &c) { w.other.exec(u("DELETE FROM KT课题信息 WHERE 课题编号 = ?"), {c.number()}); })
        .sound(Probe::OtherRowImage, u("另一课题的表头"),
               [](World &w, ProjectCase &c) { c.asRead = otherProject(w, c).asRead; },
               [](World &w, ProjectCase &c) {
                   // The image now belongs to the second project while the edit still carries the
                   // first one's number. The new name must arrive at the project of the image, so
                   // the write succeeds on the second.
                   EXPECT_EQ(stored(w, u("SELECT 课题名称 FROM KT课题信息 WHERE 课题编号 = ?"), c.number()).toString(),
                             u("改过的课题"));
                   // The project whose number the edit carries keeps the name it was stored with.
                   // Without this half, a write that changed both projects would pass the check.
                   EXPECT_EQ(stored(w, u("SELECT 课题名称 FROM KT课题信息 WHERE 课题编号 = ?"), c.edit.number).toString(),
                             u("试写课题"));
               })
        .probe(Probe::ThreeDecimals, u("经费三位小数"), [](World &, ProjectCase &c) { c.edit.amount = yuan("300.001"); })
        .probe(Probe::LongText, u("名称五千字"), [](World &, ProjectCase &c) { c.edit.name = longText(); })
        .na(kCodes, kNamedByRead)
        .na(Probe::SameRowTwice, kOneRow);
    projectProbes(update);

    Add<ProjectCase> remove("funds::research::deleteProject", "funds", "KT课题信息");
    remove.arrange(storedProject)
        .act([](World &w, ProjectCase &c) { return Outcome::of(rp::deleteProject(w.db, c.user.acting(), c.project())); })
        .probe(Probe::ChangedMeanwhile, u("名称被改"), [](World &w, ProjectCase &c) { otherWorkstationSets(w, u("课题名称 = 'x'"), c.number()); })
        .probe(Probe::DeletedMeanwhile, u("被删"),
               [](World &w, ProjectCase &c) { w.other.exec(u("DELETE FROM KT课题信息 WHERE 课题编号 = ?"), {c.number()}); })
        .sound(Probe::OtherRowImage, u("另一课题的表头"),
               [](World &w, ProjectCase &c) {
                   // The first project is kept in edit, which a delete does not use otherwise,
                   // because asRead is replaced on the next line. The check needs both numbers to
                   // tell the deleted project from the one that must remain.
                   c.edit = c.asRead;
                   c.asRead = otherProject(w, c).asRead;
               },
               [](World &w, ProjectCase &c) {
                   EXPECT_FALSE(rp::loadProject(w.db, c.number()).has_value());
                   EXPECT_TRUE(rp::loadProject(w.db, c.edit.number).has_value());
               })
        .probe(Probe::StateNotOffered, u("已有到款"),
               [](World &w, ProjectCase &c) {
                   // The receipt is written to its own table on the second connection and the
                   // project row is not touched. The image therefore still matches, and the
                   // refusal must come from looking for receipts, even for one of an amount of 1.
                   w.other.exec(u("INSERT INTO KT课题到款记录 (到款记录编号, 课题编号, 到款日期, 到款金额) VALUES (?, ?, ?, 1)"),
                                {w.unique(u("DKW")), c.number(), w.today});
               })
        .na(kCodes, kNamedByRead)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, u("deletes one project with its rows"))
        .na(Probe::LongText, kNoText);
    projectProbes(remove);

    Add<ProjectCase> lock("funds::research::lockProject", "funds", "KT课题信息");
    // Uses the stored project without any change, as that one already satisfies what the lock
    // demands: a plan of 300 for an amount of 300, a step at a post that is held, and a member who
    // checks first.
    lock.arrange(storedProject)
        .act([](World &w, ProjectCase &c) { return Outcome::of(rp::lockProject(w.db, c.user.acting(), c.project())); })
        .checkDone([](World &w, ProjectCase &c) {
            EXPECT_EQ(stored(w, u("SELECT 锁定 FROM KT课题信息 WHERE 课题编号 = ?"), c.number()).toInt(), 1);
        })
        .probe(Probe::ChangedMeanwhile, u("简介被改"), [](World &w, ProjectCase &c) { otherWorkstationSets(w, u("课题简介 = 'x'"), c.number()); })
        .probe(Probe::DeletedMeanwhile, u("被删"),
               [](World &w, ProjectCase &c) { w.other.exec(u("DELETE FROM KT课题信息 WHERE 课题编号 = ?"), {c.number()}); })
        .sound(Probe::OtherRowImage, u("另一课题的表头"),
               [](World &w, ProjectCase &c) {
                   // The first project is kept in edit before asRead turns to the second, as in
                   // the delete case, so that the check can look at both.
                   c.edit = c.asRead;
                   c.asRead = otherProject(w, c).asRead;
               },
               [](World &w, ProjectCase &c) {
                   EXPECT_EQ(stored(w, u("SELECT 锁定 FROM KT课题信息 WHERE 课题编号 = ?"), c.number()).toInt(), 1);
                   // A project that was not locked has NULL in this column, not 0, so the
                   // untouched project is recognised by isNull while the locked one reads 1.
                   EXPECT_TRUE(stored(w, u("SELECT 锁定 FROM KT课题信息 WHERE 课题编号 = ?"), c.edit.number).isNull());
               })
        .na(kCodes, kNamedByRead)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, kOneRow)
        .na(Probe::LongText, kNoText);
    projectProbes(lock);

    // ---------------------------------------------------------------- plan lines

    Add<ProjectCase> lines("funds::research::savePlanLines", "funds", "KT课题经费计划");
    lines
        .arrange([](World &w, ProjectCase &c) {
            storedProject(w, c);
            // The stored line goes down from 300 to 200 and a new line takes 100, so the plan
            // still totals the project's 300. The first line carries the image it was read with
            // and is updated; the second has none and is inserted.
            c.line.amount = Money::fromInt(200);
            c.lines = {c.line, {u("5010203"), {}, Money::fromInt(100), {}}};
        })
        .act([](World &w, ProjectCase &c) {
            return Outcome::of(rp::savePlanLines(w.db, c.user.acting(), c.project(), c.lines));
        })
        .probe(Probe::ChangedMeanwhile, u("计划行金额被改"),
               [](World &w, ProjectCase &c) { w.other.exec(u("UPDATE KT课题经费计划 SET 经费 = 7 WHERE ID = ?"), {c.line.id()}); })
        .probe(Probe::DeletedMeanwhile, u("计划行被删"),
               [](World &w, ProjectCase &c) { w.other.exec(u("DELETE FROM KT课题经费计划 WHERE ID = ?"), {c.line.id()}); })
        .probe(Probe::CodeMissing, u("科目不存在"), [](World &, ProjectCase &c) { c.lines[1].subjectCode = u("999999999"); })
        .sound(Probe::CodeWithBlanks, u("科目代号带空格"),
               [](World &, ProjectCase &c) { c.lines[1].subjectCode = u(" 5010203 "); },
               [](World &w, ProjectCase &c) {
                   // The code was given as " 5010203 " and is looked for without blanks. Exactly
                   // one row means that it was trimmed before it was stored and that the line was
                   // added once.
                   EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM KT课题经费计划 WHERE 课题编号 = ? AND 经费代号 = '5010203'"),
                                         {c.number()})
                                 .toInt(),
                             1);
               })
        .probe(Probe::ThreeDecimals, u("金额三位小数"), [](World &, ProjectCase &c) { c.lines[1].amount = yuan("100.005"); })
        .probe(Probe::SameRowTwice, u("同一计划行两次"), [](World &, ProjectCase &c) {
            // The copy carries the same image but another subject. The two lines therefore do not
            // clash by subject, and what has to be refused is the same stored row appearing twice.
            rp::PlanLine again = c.line;
            again.subjectCode = u("5010203");
            c.lines = {c.line, again};
        })
        .na(Probe::LongText, u("writes no text: the subjects are codes checked against the subject table"));
    otherProjectsRow(lines, [](ProjectCase &c, const ProjectCase &o) {
        // The amount is changed so that the foreign line is a real edit of another project's row
        // and not a repetition of what is stored there.
        rp::PlanLine theirs = o.line;
        theirs.amount = Money::fromInt(1);
        c.lines = {theirs};
    });
    projectProbes(lines);

    Add<ProjectCase> dropLine("funds::research::deletePlanLine", "funds", "KT课题经费计划");
    dropLine.arrange(storedProject)
        .act([](World &w, ProjectCase &c) {
            return Outcome::of(rp::deletePlanLine(w.db, c.user.acting(), c.project(), *c.line.image));
        })
        .probe(Probe::ChangedMeanwhile, u("计划行金额被改"),
               [](World &w, ProjectCase &c) { w.other.exec(u("UPDATE KT课题经费计划 SET 经费 = 7 WHERE ID = ?"), {c.line.id()}); })
        .probe(Probe::DeletedMeanwhile, u("计划行被删"),
               [](World &w, ProjectCase &c) { w.other.exec(u("DELETE FROM KT课题经费计划 WHERE ID = ?"), {c.line.id()}); })
        .na(kCodes, kNamedByRead)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, kOneRow)
        .na(Probe::LongText, kNoText);
    otherProjectsRow(dropLine, [](ProjectCase &c, const ProjectCase &o) { c.line = o.line; });
    projectProbes(dropLine);

    // ---------------------------------------------------------------- route

    // The stored step moved to a post of a new holder.
    Add<ProjectCase> step("funds::research::saveRouteStep", "funds", "KT课题报销审批路径");
    step.arrange([](World &w, ProjectCase &c) {
            storedProject(w, c);
            // Replaces the step holder in the case, while the stored step still stands at the post
            // of the earlier one. From here on stepHolder is the person at the new post, and this
            // is the one the post probes must unseat.
            c.stepHolder = w.actor();
            c.step.departmentCode = c.stepHolder.dept;
            c.step.postCode = c.stepHolder.post;
            // The route has a single step, so its order is just that step's id.
            c.order = {c.step.id()};
        })
        .act([](World &w, ProjectCase &c) {
            // Three readings guard the write: the project's image, the list image of the route,
            // and the image inside the step. The last notices a change of this step, the list
            // notices steps added beside it.
            return Outcome::of(rp::saveRouteStep(w.db, c.user.acting(), c.project(), *c.route, c.step, c.order));
        })
        .checkDone([](World &w, ProjectCase &c) {
            // The case sets just department and post, so the name found here must have been looked
            // up by the write from the post's holder. Expecting the new holder's name also shows
            // that the step really moved.
            EXPECT_EQ(stored(w, u("SELECT 审批人 FROM KT课题报销审批路径 WHERE ID = ?"), c.step.id()).toString(),
                      c.stepHolder.name);
        })
        .probe(Probe::ChangedMeanwhile, u("环节被改"),
               [](World &w, ProjectCase &c) {
                   w.other.exec(u("UPDATE KT课题报销审批路径 SET 审批人 = 'x' WHERE ID = ?"), {c.step.id()});
               })
        .probe(Probe::DeletedMeanwhile, u("环节被删"),
               [](World &w, ProjectCase &c) { w.other.exec(u("DELETE FROM KT课题报销审批路径 WHERE ID = ?"), {c.step.id()}); })
        .probe(Probe::ChangedMeanwhile, u("其间另加了一个环节"),
               [](World &w, ProjectCase &c) { otherStepAdded(w, c); })
        .probe(Probe::CodeMissing, u("岗位不存在"), [](World &, ProjectCase &c) { c.step.postCode = u("NO-SUCH"); })
        .sound(Probe::CodeWithBlanks, u("岗位代号带空格"),
               [](World &, ProjectCase &c) { c.step.postCode = QLatin1Char(' ') + c.step.postCode + QLatin1Char(' '); },
               [](World &w, ProjectCase &c) {
                   // The blanks were put around the post code in the case, but the holder's own
                   // post code is the clean form to compare with.
                   EXPECT_EQ(stored(w, u("SELECT 岗位 FROM KT课题报销审批路径 WHERE ID = ?"), c.step.id()).toString(),
                             c.stepHolder.post);
               })
        .sound(Probe::SameRowTwice, u("顺序中同一环节两次"),
               [](World &w, ProjectCase &c) {
                   // A duplicate in the order is distinguishable only with more than one step, so
                   // a second step is stored first. In its order the known id stands for the
                   // existing step and 0 for the one being added.
                   rp::RouteStep added;
                   added.departmentCode = c.stepHolder.dept;
                   added.postCode = c.stepHolder.post;
                   const qint64 id =
                       rp::saveRouteStep(w.db, c.user.acting(), c.project(), *c.route, added, {c.step.id(), 0})
                           .value.toLongLong();
                   // The route has grown by a step, so the earlier list image is out of date.
                   // Without reading it again the write under test would be refused as changed
                   // meanwhile and would not reach the duplicate.
                   c.route = rp::readRoute(w.db, c.number()).asRead;
                   // The new step is listed first and again last. If each mention took a number,
                   // the three entries would count to 3; the duplicate must be passed over so that
                   // two steps get 1 and 2.
                   c.order = {id, c.step.id(), id};
               },
               [](World &w, ProjectCase &c) {
                   // Numbered 1..n without a gap, the step listed twice in its first place.
                   QStringList seqs;
                   // Collects the numbers in the order in which the route is listed. Comparing the
                   // whole list shows at once a gap, a repeated number or a step too many.
                   for (const rp::RouteStep &s : rp::listRouteSteps(w.db, c.number()))
                       seqs << QString::number(s.seq);
                   EXPECT_EQ(seqs, (QStringList{u("1"), u("2")}));
               })
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::LongText, u("writes no text of the caller's: the approver is the post's holder as the tables name him"));
    otherProjectsRow(step, [](ProjectCase &c, const ProjectCase &o) {
        // The foreign step is given the department and post this case was about to save, so the
        // requested change is a valid one. What is wrong with it is the image, which names a step
        // of the other project.
        rp::RouteStep theirs = o.step;
        theirs.departmentCode = c.step.departmentCode;
        theirs.postCode = c.step.postCode;
        c.step = theirs;
    });
    // Another person holding the post does not alter the post code, so that is what is compared;
    // the approver's name would be the new holder's and not the one in the case.
    stepPostProbes<Add<ProjectCase>, ProjectCase>(step, &ProjectCase::stepHolder, [](World &w, ProjectCase &c) {
        EXPECT_EQ(stored(w, u("SELECT 岗位 FROM KT课题报销审批路径 WHERE ID = ?"), c.step.id()).toString(), c.stepHolder.post);
    });
    projectProbes(step);

    Add<ProjectCase> dropStep("funds::research::deleteRouteStep", "funds", "KT课题报销审批路径");
    dropStep.arrange(storedProject)
        .act([](World &w, ProjectCase &c) {
            // Takes the list image of the route as well as the step's own image. That is why a
            // step added by another workstation refuses the delete, although the step to be
            // deleted is unchanged.
            return Outcome::of(rp::deleteRouteStep(w.db, c.user.acting(), c.project(), *c.route, *c.step.image));
        })
        .probe(Probe::ChangedMeanwhile, u("环节被改"),
               [](World &w, ProjectCase &c) {
                   w.other.exec(u("UPDATE KT课题报销审批路径 SET 审批人 = 'x' WHERE ID = ?"), {c.step.id()});
               })
        .probe(Probe::DeletedMeanwhile, u("环节被删"),
               [](World &w, ProjectCase &c) { w.other.exec(u("DELETE FROM KT课题报销审批路径 WHERE ID = ?"), {c.step.id()}); })
        .probe(Probe::ChangedMeanwhile, u("其间另加了一个环节"),
               [](World &w, ProjectCase &c) { otherStepAdded(w, c); })
        .na(kCodes, kNamedByRead)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, kOneRow)
        .na(Probe::LongText, kNoText);
    otherProjectsRow(dropStep, [](ProjectCase &c, const ProjectCase &o) { c.step = o.step; });
    projectProbes(dropStep);

    // ---------------------------------------------------------------- members

    // The stored member given another task.
    Add<ProjectCase> member("funds::research::saveMember", "funds", "KT课题小组成员");
    member
        .arrange([](World &w, ProjectCase &c) {
            storedProject(w, c);
            // Changes the task and nothing else, so the employee, the role and the mark of the
            // first checker stay as stored. The edit is made after storedProject, which reads the
            // member anew.
            c.member.task = u("新任务");
        })
        .act([](World &w, ProjectCase &c) {
            return Outcome::of(rp::saveMember(w.db, c.user.acting(), c.project(), *c.group, c.member));
        })
        .probe(Probe::ChangedMeanwhile, u("组员被改"),
               [](World &w, ProjectCase &c) { w.other.exec(u("UPDATE KT课题小组成员 SET 职务 = 'x' WHERE ID = ?"), {c.member.id()}); })
        .probe(Probe::DeletedMeanwhile, u("组员被删"),
               [](World &w, ProjectCase &c) { w.other.exec(u("DELETE FROM KT课题小组成员 WHERE ID = ?"), {c.member.id()}); })
        .probe(Probe::ChangedMeanwhile, u("其间另一组员成了报销初审人"),
               [](World &w, ProjectCase &c) {
                   // The inserted member has 报销 set to 1, as the case's own member has, so two
                   // would hold the mark. The row being saved is unchanged, and only the list
                   // image of the group can tell the write that somebody else was added.
                   w.other.exec(u("INSERT INTO KT课题小组成员 (课题编号, 序, 工号, 姓名, 单位, 职务, 加入日期, 报销) "
                                  "VALUES (?, 9, ?, ?, '单位', '成员', ?, 1)"),
                                {c.number(), c.stepHolder.userId, c.stepHolder.name, w.today});
               })
        .probe(Probe::EmployeeLeft, u("新选的组员已离职"),
               [](World &w, ProjectCase &c) {
                   // A new actor is made and then unseated, so the employee already in the group
                   // is not affected. The stored member is turned over to this person, which has
                   // to be refused because he has left.
                   const Actor gone = w.actor();
                   w.unseat(gone, Probe::EmployeeLeft);
                   c.member.employeeId = gone.userId;
               })
        .probe(Probe::CodeMissing, u("工号不存在"), [](World &, ProjectCase &c) { c.member.employeeId = u("NO-SUCH"); })
        .sound(Probe::CodeWithBlanks, u("工号带空格"),
               [](World &, ProjectCase &c) { c.member.employeeId = QLatin1Char(' ') + c.member.employeeId + QLatin1Char(' '); },
               [](World &w, ProjectCase &c) {
                   // The employee is the same as before and only blanks were added to his id, so
                   // the stored id must equal the one the actor was created with.
                   EXPECT_EQ(stored(w, u("SELECT 工号 FROM KT课题小组成员 WHERE ID = ?"), c.member.id()).toString(),
                             c.memberActor.userId);
               })
        .sound(Probe::LongText, u("姓名由档案给出"),
               [](World &, ProjectCase &c) { c.member.name = longText(); },
               [](World &w, ProjectCase &c) {
                   // A name of any length may be passed, because the write stores the name from
                   // the personnel record and ignores the caller's. The task, in contrast, is
                   // stored as typed, so the next probe expects a long one to be refused.
                   EXPECT_EQ(stored(w, u("SELECT 姓名 FROM KT课题小组成员 WHERE ID = ?"), c.member.id()).toString(),
                             c.memberActor.name);
               })
        .probe(Probe::LongText, u("任务五千字"), [](World &, ProjectCase &c) { c.member.task = longText(); })
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, kOneRow);
    otherProjectsRow(member, [](ProjectCase &c, const ProjectCase &o) {
        // The foreign member gets the new task of this case, so it is a genuine edit whose one
        // defect is that its row belongs to the other project.
        rp::Member theirs = o.member;
        theirs.task = c.member.task;
        c.member = theirs;
    });
    projectProbes(member);

    Add<ProjectCase> dropMember("funds::research::deleteMember", "funds", "KT课题小组成员");
    dropMember.arrange(storedProject)
        .act([](World &w, ProjectCase &c) {
            // The group's list image is passed besides the member's own image, in the same way as
            // for a step of the route.
            return Outcome::of(rp::deleteMember(w.db, c.user.acting(), c.project(), *c.group, *c.member.image));
        })
        .probe(Probe::ChangedMeanwhile, u("组员被改"),
               [](World &w, ProjectCase &c) { w.other.exec(u("UPDATE KT课题小组成员 SET 职务 = 'x' WHERE ID = ?"), {c.member.id()}); })
        .probe(Probe::DeletedMeanwhile, u("组员被删"),
               [](World &w, ProjectCase &c) { w.other.exec(u("DELETE FROM KT课题小组成员 WHERE ID = ?"), {c.member.id()}); })
        .na(kCodes, kNamedByRead)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, kOneRow)
        .na(Probe::LongText, kNoText);
    otherProjectsRow(dropMember, [](ProjectCase &c, const ProjectCase &o) { c.member = o.member; });
    projectProbes(dropMember);

    // ---------------------------------------------------------------- category and level lists

    const auto listProbes = [&](Add<ProjectCase> &e) {
        // Dismisses for all three list writes what an entry does not have: codes, states, amounts,
        // a department. LongText is left out, because inserting and updating do store the text and
        // probe it, and only the delete dismisses it.
        e.na(kCodes, u("an entry is a free text, which the project's box may also hold typed"))
            .na(Probe::StateNotOffered, u("an entry has no states"))
            .na(Probe::OtherDepartment, u("the lists are kept by whoever the menu grants their window"))
            .actor(&ProjectCase::user, {.right = true, .superuser = true})
            .na(Probe::ThreeDecimals, kNoAmount)
            .na(Probe::SameRowTwice, kOneRow)
            .na(Probe::NotGbk, kNoFile);
    };
    // Gives the user exactly one menu item, the one of the list in question, so the case also
    // shows that this single right is enough for the write.
    const auto keeper = [](World &w, ProjectCase &c, const QString &control) { c.user = w.actor(u("002"), {control}); };
    const auto storedEntry = [](World &w, ProjectCase &c) {
        // Stores a level entry under a unique text and loads it back for its image. The text in
        // listText is the replacement for the update; the delete is arranged by the same function
        // and leaves it unused.
        c.user = w.actor(u("002"), {kLevels});
        c.listText = u("改过的级别");
        const qint64 id =
            rp::insertCodeEntry<rp::CodeList::Level>(w.db, c.user.acting(), w.unique(u("级别"))).value.toLongLong();
        c.entry = rp::loadCodeEntry<rp::CodeList::Level>(w.db, id);
    };
    const auto otherEntry = [](World &w, ProjectCase &c) {
        const qint64 id = rp::insertCodeEntry<rp::CodeList::Level>(w.db, c.user.acting(), u("另一级别")).value.toLongLong();
        // Has to come before the entry is replaced on the next line, as the first entry's text is
        // known from there. That text is unique, so the check can count it and expect exactly one.
        c.firstText = c.entry->text;  // which must stay
        c.entry = rp::loadCodeEntry<rp::CodeList::Level>(w.db, id);
    };
    const auto entryChanged = [](World &w, ProjectCase &c) {
        // Goes by the id of whatever entry the case holds at that moment and works on the level
        // table, so it serves the update and the delete but not the category case.
        w.other.exec(u("UPDATE KT课题级别信息 SET 级别 = 'x' WHERE ID = ?"), {c.entry->id()});
    };
    const auto entryDeleted = [](World &w, ProjectCase &c) {
        w.other.exec(u("DELETE FROM KT课题级别信息 WHERE ID = ?"), {c.entry->id()});
    };

    Add<ProjectCase> addEntry("funds::research::insertCodeEntry", "funds", "KT课题类别信息");
    addEntry
        .arrange([keeper](World &w, ProjectCase &c) {
            // The insert is done on the category list while the update and the delete use levels,
            // so both kinds of list are put through the same templates. The text is unique, which
            // lets the check for the superuser count rows by it.
            keeper(w, c, kCategories);
            c.listText = w.unique(u("类别"));
        })
        .act([](World &w, ProjectCase &c) {
            return Outcome::of(rp::insertCodeEntry<rp::CodeList::Category>(w.db, c.user.acting(), c.listText));
        })
        .probe(Probe::LongText, u("五千字"), [](World &, ProjectCase &c) { c.listText = longText(); })
        .na({Probe::ChangedMeanwhile, Probe::DeletedMeanwhile}, kNew)
        .na(Probe::OtherRowImage, kNoImage);
    superuserActs<Add<ProjectCase>, ProjectCase>(addEntry, &ProjectCase::user, [](World &w, ProjectCase &c) {
        EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM KT课题类别信息 WHERE 类别 = ?"), {c.listText}).toInt(), 1);
    });
    listProbes(addEntry);

    Add<ProjectCase> changeEntry("funds::research::updateCodeEntry", "funds", "KT课题级别信息");
    changeEntry.arrange(storedEntry)
        .act([](World &w, ProjectCase &c) {
            return Outcome::of(rp::updateCodeEntry<rp::CodeList::Level>(w.db, c.user.acting(), c.entry->image, c.listText));
        })
        .probe(Probe::ChangedMeanwhile, u("条目被改"), entryChanged)
        .probe(Probe::DeletedMeanwhile, u("条目被删"), entryDeleted)
        .sound(Probe::OtherRowImage, u("另一条目"), otherEntry,
               [](World &w, ProjectCase &c) {
                   // After otherEntry the id is the second entry's, so the new text is expected
                   // there. The count below shows that the first entry still reads as it did and
                   // was not changed along with it.
                   EXPECT_EQ(stored(w, u("SELECT 级别 FROM KT课题级别信息 WHERE ID = ?"), c.entry->id()).toString(),
                             u("改过的级别"));
                   EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM KT课题级别信息 WHERE 级别 = ?"), {c.firstText}).toInt(), 1);
               })
        .probe(Probe::LongText, u("五千字"), [](World &, ProjectCase &c) { c.listText = longText(); });
    superuserActs<Add<ProjectCase>, ProjectCase>(changeEntry, &ProjectCase::user, [](World &w, ProjectCase &c) {
        EXPECT_EQ(stored(w, u("SELECT 级别 FROM KT课题级别信息 WHERE ID = ?"), c.entry->id()).toString(), u("改过的级别"));
    });
    listProbes(changeEntry);

    Add<ProjectCase> dropEntry("funds::research::deleteCodeEntry", "funds", "KT课题级别信息");
    dropEntry.arrange(storedEntry)
        .act([](World &w, ProjectCase &c) {
            return Outcome::of(rp::deleteCodeEntry<rp::CodeList::Level>(w.db, c.user.acting(), c.entry->image));
        })
        .probe(Probe::ChangedMeanwhile, u("条目被改"), entryChanged)
        .probe(Probe::DeletedMeanwhile, u("条目被删"), entryDeleted)
        .sound(Probe::OtherRowImage, u("另一条目"), otherEntry,
               [](World &w, ProjectCase &c) {
                   // The entry whose image was passed must be gone and the first must still be
                   // counted once. Counting it by text works because the case no longer holds its
                   // id.
                   EXPECT_FALSE(rp::loadCodeEntry<rp::CodeList::Level>(w.db, c.entry->id()).has_value());
                   EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM KT课题级别信息 WHERE 级别 = ?"), {c.firstText}).toInt(), 1);
               })
        .na(Probe::LongText, kNoText);
    superuserActs<Add<ProjectCase>, ProjectCase>(dropEntry, &ProjectCase::user, [](World &w, ProjectCase &c) {
        EXPECT_FALSE(rp::loadCodeEntry<rp::CodeList::Level>(w.db, c.entry->id()).has_value());
    });
    listProbes(dropEntry);
    return true;
}();

// ================================================================ special funds

struct SpecialCase {
    // The keeper acts. The others lend their posts: the reviewer's goes in the fund's header, the
    // step holder's in its route, the handler's among its handlers. The new step's holder is set
    // only where a second step is added.
    Actor keeper, reviewer, stepHolder, handler, newStep;
    sp::Fund asRead;
    // A special fund is saved as a whole, header, plan, route and handlers in one edit, unlike a
    // research project, whose rows have a write each. The probes therefore alter one part of this
    // edit and leave the others valid.
    sp::FundEdit edit;
    QString first;  // the fund the case began with, when a probe acts on another
    QString number() const { return asRead.number; }
    const db::Image<sp::SpecialFund> &fund() const { return *asRead.image; }
};

// Works for any row type that has a department and a post code, and is used for route steps,
// handlers and quota steps. The result has no image, so a save takes it for a new row.
template <class Row>
Row postRowAt(const Actor &a) {
    Row r;
    r.departmentCode = a.dept;
    r.postCode = a.post;
    return r;
}

// Replaces the whole edit, so nothing that was changed, added or marked before remains; changes
// for a case are made after this call. The fund must exist, as the loaded value is dereferenced at
// once.
void readSpecial(World &w, SpecialCase &c, const QString &number) {
    c.asRead = *sp::loadFund(w.db, number);
    c.edit = {};
    c.edit.header = c.asRead;
    c.edit.plan = sp::loadPlan(w.db, number);
    // Steps and list image come from one reading and so describe the same state of the route. Both
    // are moved into the edit, and the save compares the list image with what is stored by then.
    sp::Route route = sp::readRoute(w.db, number);
    c.edit.route = std::move(route.steps);
    c.edit.routeAsRead = std::move(route.asRead);
    c.edit.handlers = sp::loadHandlers(w.db, number);
}

// A new fund of the keeper's: a plan line on 5010201, a step and a handler
// at posts held now.
QString newSpecial(World &w, const SpecialCase &c) {
    // The header has no image, so saveFund creates a fund and hands back the number it allocated.
    // The single plan line equals the amount of 300. The case must already have its keeper and the
    // three post holders.
    sp::FundEdit e;
    e.header.name = u("试写专项");
    e.header.source = u("来源");
    e.header.amount = Money::fromInt(300);
    e.header.start = w.today;
    e.header.departmentCode = c.reviewer.dept;
    e.header.postCode = c.reviewer.post;
    e.plan = {{u("5010201"), {}, Money::fromInt(300), {}}};
    e.route = {postRowAt<sp::RouteStep>(c.stepHolder)};
    e.handlers = {postRowAt<sp::Handler>(c.handler)};
    return sp::saveFund(w.db, c.keeper.acting(), e).value.toString();
}

void storedSpecial(World &w, SpecialCase &c) {
    // All actors are made first, because newSpecial reads their posts from the case. Only the
    // keeper has the window; the others are employees with a post and no further right.
    c.keeper = w.actor(u("002"), {kSpecialWindow});
    c.reviewer = w.actor();
    c.stepHolder = w.actor();
    c.handler = w.actor();
    readSpecial(w, c, newSpecial(w, c));
}

// The case turned to another fund of the same kind: the write now acts on
// it, as its image says; the first is remembered.
void toOtherSpecial(World &w, SpecialCase &c) {
    // The number is saved before the reading replaces it, since checks look up the first fund by
    // it. The actors stay the same, so the keeper may act on both funds.
    c.first = c.number();
    readSpecial(w, c, newSpecial(w, c));
}

// Addresses the row by the id in asRead, so the case must have been read. It touches the header
// only; changes of plan, route and handlers have separate probes in the save case.
void specialChanged(World &w, const SpecialCase &c) {
    w.other.exec(u("UPDATE ZX专项信息 SET 专项名称 = 'x' WHERE ID = ?"), {c.asRead.id()});
}
void specialDeleted(World &w, const SpecialCase &c) {
    w.other.exec(u("DELETE FROM ZX专项信息 WHERE ID = ?"), {c.asRead.id()});
}
void specialStarted(World &w, const SpecialCase &c) {
    // A fund counts as started once it has a date of execution; there is no separate mark to set.
    // The time of nine o'clock is just a valid moment of today.
    w.other.exec(u("UPDATE ZX专项信息 SET 执行日期 = ? WHERE ID = ?"), {QDateTime(w.today, QTime(9, 0)), c.asRead.id()});
}

// The probes of a write of the fund itself: changed, deleted or started
// meanwhile, or read as started already; the acting user's standing and
// right.
template <class Entry>
Entry &specialFundProbes(Entry &e) {
    return e.probe(Probe::ChangedMeanwhile, u("名称被改"), specialChanged)
        .probe(Probe::DeletedMeanwhile, u("被删"), specialDeleted)
        .probe(Probe::StateNotOffered, u("其间已开始执行"), specialStarted)
        .probe(Probe::StateNotOffered, u("读出时已开始执行"),
               [](World &w, SpecialCase &c) {
                   // Started first and read afterwards, so the image agrees with the stored row
                   // and the refusal has to come from the fund's state. Reading also discards the
                   // edits of the arrangement.
                   specialStarted(w, c);
                   readSpecial(w, c, c.number());
               })
        .actor(&SpecialCase::keeper, {.right = true, .superuser = true})
        .na(Probe::OtherDepartment, kMenu)
        .na(Probe::NotGbk, kNoFile);
}

template <class Entry>
Entry &fundActionProbes(Entry &e) {
    // Suits writes that receive an image and nothing else to store, such as starting or deleting.
    // It relies on nothing in the case type, so managed funds, quota plans and records use it as
    // well.
    return e.na(kCodes, kNamedByRead)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, kOneRow)
        .na(Probe::LongText, kNoText);
}

// Table and column names cannot be bound as values, so they are put into the text and must be
// fixed names from this file. The fund's number, the receipt's number and the date are bound. The
// two names are replaced in one call, so neither can disturb the other's place.
void receiptOn(World &w, const QString &table, const QString &fundColumn, const QString &number) {
    w.other.exec(u("INSERT INTO %1 (到款记录编号, %2, 到款日期, 到款金额) VALUES (?, ?, ?, 1)").arg(table, fundColumn),
                 {w.unique(u("DKW")), number, w.today});
}

const bool kSpecial = [] {
    Add<SpecialCase> save("funds::special::saveFund", "funds", "ZX专项信息");
    save.arrange([](World &w, SpecialCase &c) {
            storedSpecial(w, c);
            // The edit now holds every kind of change at once: a new header text, an existing plan
            // line and step with their images, and a step without one. The plan's total stays at
            // 300, the fund's amount.
            c.edit.header.name = u("改过的专项");
            c.edit.plan.at(0).amount = Money::fromInt(300);
            c.newStep = w.actor();
            c.edit.route.push_back(postRowAt<sp::RouteStep>(c.newStep));
        })
        .act([](World &w, SpecialCase &c) { return Outcome::of(sp::saveFund(w.db, c.keeper.acting(), c.edit)); })
        .checkDone([](World &w, SpecialCase &c) {
            // The second step was given by its post alone, so finding the holder's name under
            // position 2 shows both that it was numbered after the stored one and that its
            // approver was looked up.
            EXPECT_EQ(stored(w, u("SELECT 审批人 FROM ZX专项经费报销审批路径 WHERE 专项编号 = ? AND 序 = 2"), c.number()).toString(),
                      c.newStep.name);
            // The plan has one line in the regular case, so a single value is unambiguous here.
            EXPECT_EQ(stored(w, u("SELECT CZYDH FROM ZX专项经费计划 WHERE 专项编号 = ?"), c.number()).toString(),
                      c.keeper.userId);
        })
        .probe(Probe::ChangedMeanwhile, u("计划行金额被改"),
               [](World &w, SpecialCase &c) {
                   // Changes a row below the header and leaves the header alone. The write has to
                   // compare the images of the plan lines too, or it would overwrite the 7 with
                   // its own amount.
                   w.other.exec(u("UPDATE ZX专项经费计划 SET 经费 = 7 WHERE ID = ?"), {c.edit.plan.at(0).id()});
               })
        .probe(Probe::ChangedMeanwhile, u("环节岗位被改"),
               [](World &w, SpecialCase &c) {
                   w.other.exec(u("UPDATE ZX专项经费报销审批路径 SET 岗位 = 'x' WHERE ID = ?"), {c.edit.route.at(0).key()});
               })
        .probe(Probe::ChangedMeanwhile, u("其间另加了一个环节"),
               [](World &w, SpecialCase &c) {
                   // None of the rows in the edit is changed by this, so the list image taken with
                   // the route is what reveals the additional step.
                   w.other.exec(u("INSERT INTO ZX专项经费报销审批路径 (专项编号, 序, 部门, 岗位) VALUES (?, 9, ?, ?)"),
                                {c.number(), c.stepHolder.dept, c.stepHolder.post});
               })
        .probe(Probe::ChangedMeanwhile, u("经办人被改"),
               [](World &w, SpecialCase &c) {
                   w.other.exec(u("UPDATE ZX专项经费经办人员 SET 终止日期 = ? WHERE ID = ?"),
                                {w.today, c.edit.handlers.at(0).key()});
               })
        .probe(Probe::DeletedMeanwhile, u("计划行被删"),
               [](World &w, SpecialCase &c) {
                   w.other.exec(u("DELETE FROM ZX专项经费计划 WHERE ID = ?"), {c.edit.plan.at(0).id()});
               })
        .probe(Probe::OtherRowImage, u("另一专项的计划行"),
               [](World &w, SpecialCase &c) {
                   // The second fund is made in a copy, so the case itself still acts on its own
                   // fund and only a single line is carried over.
                   SpecialCase o = c;
                   toOtherSpecial(w, o);
                   c.edit.plan.push_back(o.edit.plan.at(0));
                   // The foreign line gets a subject the fund's plan does not have yet. Otherwise
                   // it would repeat 5010201 and could be refused for that, which would say
                   // nothing about the foreign image.
                   c.edit.plan.back().subjectCode = u("5010203");
               })
        .probe(Probe::OtherRowImage, u("另一专项的表头"),
               [](World &w, SpecialCase &c) {
                   SpecialCase o = c;
                   toOtherSpecial(w, o);
                   // Only the image is exchanged. The header then points to the second fund while
                   // plan, route and handlers come from the first, a mixture that must be refused;
                   // starting and deleting take a single image and simply act on its fund.
                   c.edit.header.image = o.asRead.image;
               })
        .probe(Probe::CodeMissing, u("科目不存在"),
               [](World &, SpecialCase &c) { c.edit.plan.push_back({u("999999999"), {}, Money(), {}}); })
        .probe(Probe::CodeMissing, u("初审岗位不存在"), [](World &, SpecialCase &c) { c.edit.header.postCode = u("NO-SUCH"); })
        .sound(Probe::CodeWithBlanks, u("科目代号带空格"),
               [](World &, SpecialCase &c) { c.edit.plan.push_back({u(" 5010203 "), {}, Money(), {}}); },
               [](World &w, SpecialCase &c) {
                   // The added line has an amount of zero, so the plan's total stays at 300 and
                   // the blanks are the one unusual thing about it.
                   EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM ZX专项经费计划 WHERE 专项编号 = ? AND 经费代号 = '5010203'"),
                                         {c.number()})
                                 .toInt(),
                             1);
               })
        .probe(Probe::ThreeDecimals, u("金额三位小数"), [](World &, SpecialCase &c) { c.edit.header.amount = yuan("300.001"); })
        .probe(Probe::ThreeDecimals, u("计划金额三位小数"),
               [](World &, SpecialCase &c) { c.edit.plan.at(0).amount = yuan("300.001"); })
        .probe(Probe::SameRowTwice, u("同一计划行两次"),
               [](World &, SpecialCase &c) {
                   // As with research plans, the copy has another subject but the same image, so
                   // the repeated row is what has to be noticed and not a repeated subject.
                   sp::PlanLine again = c.edit.plan.at(0);
                   again.subjectCode = u("5010203");
                   c.edit.plan.push_back(again);
               })
        .probe(Probe::LongText, u("名称五千字"), [](World &, SpecialCase &c) { c.edit.header.name = longText(); });
    superuserActs<Add<SpecialCase>, SpecialCase>(save, &SpecialCase::keeper, [](World &w, SpecialCase &c) {
        EXPECT_EQ(stored(w, u("SELECT CZYDH FROM ZX专项经费计划 WHERE 专项编号 = ?"), c.number()).toString(),
                  core::kSuperuserId);
    });
    specialFundProbes(save);
    stepPostProbes<Add<SpecialCase>, SpecialCase>(save, &SpecialCase::newStep, [](World &w, SpecialCase &c) {
        // One step was stored with the fund and one is added by the case, so two rows mean that
        // the new step went in although its post had passed to another person.
        EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM ZX专项经费报销审批路径 WHERE 专项编号 = ?"), {c.number()}).toInt(), 2);
    });

    // Reads both funds by number: the one the image names has its date of execution, the first
    // still has none.
    const auto otherStarted = [](World &w, SpecialCase &c) {
        EXPECT_FALSE(stored(w, u("SELECT 执行日期 FROM ZX专项信息 WHERE 专项编号 = ?"), c.number()).isNull());
        EXPECT_TRUE(stored(w, u("SELECT 执行日期 FROM ZX专项信息 WHERE 专项编号 = ?"), c.first).isNull());
    };
    Add<SpecialCase> start("funds::special::startFund", "funds", "ZX专项信息");
    start.arrange(storedSpecial)
        .act([](World &w, SpecialCase &c) { return Outcome::of(sp::startFund(w.db, c.keeper.acting(), c.fund())); })
        .checkDone([](World &w, SpecialCase &c) {
            // The start stamps the acting user's id on the fund's own row, whereas the save case
            // looks for the stamp on the plan line.
            EXPECT_EQ(stored(w, u("SELECT CZYDH FROM ZX专项信息 WHERE 专项编号 = ?"), c.number()).toString(), c.keeper.userId);
        })
        .sound(Probe::OtherRowImage, u("另一专项"), toOtherSpecial, otherStarted);
    superuserActs<Add<SpecialCase>, SpecialCase>(start, &SpecialCase::keeper, [](World &w, SpecialCase &c) {
        EXPECT_EQ(stored(w, u("SELECT CZYDH FROM ZX专项信息 WHERE 专项编号 = ?"), c.number()).toString(), core::kSuperuserId);
    });
    // The helpers return the entry they were given, so they can be nested; the order in which they
    // add their probes has no influence on what the probes do.
    fundActionProbes(specialFundProbes(start));

    const auto otherDeleted = [](World &w, SpecialCase &c) {
        // The fund the image names is gone, and the first, which toOtherSpecial remembered, can
        // still be loaded.
        EXPECT_FALSE(sp::loadFund(w.db, c.number()).has_value());
        EXPECT_TRUE(sp::loadFund(w.db, c.first).has_value());
    };
    Add<SpecialCase> remove("funds::special::deleteFund", "funds", "ZX专项信息");
    remove.arrange(storedSpecial)
        .act([](World &w, SpecialCase &c) { return Outcome::of(sp::deleteFund(w.db, c.keeper.acting(), c.fund())); })
        .probe(Probe::StateNotOffered, u("已有到款"),
               [](World &w, SpecialCase &c) { receiptOn(w, u("ZX专项到款记录"), u("专项编号"), c.number()); })
        .probe(Probe::StateNotOffered, u("已有报销"),
               [](World &w, SpecialCase &c) {
                   // A claim names its fund through the kind of money and the number in 经费类别, not
                   // through a row id. The form is inserted first because its generated id is
                   // needed by the detail line. Neither statement touches the fund's row, so its
                   // image still matches.
                   const qint64 form = w.other.insertReturningId(
                       u("INSERT INTO 报销单表 (报销单编号, 报销单类别, 经费类别) VALUES (?, ?, ?)"),
                       {w.unique(u("BXW")), u("专项经费"), c.number()}, u("报销单ID"));
                   w.other.exec(u("INSERT INTO 报销单明细 (报销单ID, 科目代号, 金额) VALUES (?, '5010201', 1)"), {form});
               })
        .sound(Probe::OtherRowImage, u("另一专项"), toOtherSpecial, otherDeleted);
    superuserActs<Add<SpecialCase>, SpecialCase>(remove, &SpecialCase::keeper, [](World &w, SpecialCase &c) {
        EXPECT_FALSE(sp::loadFund(w.db, c.number()).has_value());
    });
    fundActionProbes(specialFundProbes(remove));
    return true;
}();

// ================================================================ managed funds

struct ManagedCase {
    // The member's employee is the fund's leader and its first approver at once. The other member
    // is set only in the approvers case, where a second person is needed.
    Actor keeper, memberActor, otherMember;
    mg::Fund asRead, edit;
    mg::PlanLine line;
    mg::Member member;
    // The approvers are saved as a full list, and those to be taken off are passed separately. The
    // second list stays empty except in the probe that puts another fund's approver into it.
    std::vector<mg::Approver> approvers, removed;
    std::optional<db::ListImage<mg::ManagedMember>> group;
    std::optional<db::ListImage<mg::ManagedApprover>> route;
    QString first;
    QString number() const { return asRead.number; }
    const db::Image<mg::ManagedFund> &fund() const { return *asRead.image; }
};

// Needs a fund with at least one plan line and one member, as newManaged makes it. The edit, the
// line, the member and the approvers start again from what is stored; the list to be removed and
// the remembered number are left alone.
void readManaged(World &w, ManagedCase &c, const QString &number) {
    c.asRead = *mg::loadFund(w.db, number);
    c.edit = c.asRead;
    c.line = mg::loadPlan(w.db, number).at(0);
    c.member = mg::loadMembers(w.db, number).at(0);
    c.approvers = mg::loadApprovers(w.db, number);
    c.group = mg::readGroup(w.db, number).asRead;
    c.route = mg::readRoute(w.db, number).asRead;
}

// A fund of the keeper's that may be started: a plan line for its whole
// amount, one member who leads it and approves.
QString newManaged(World &w, const ManagedCase &c) {
    mg::Fund f;
    f.name = u("试写代管");
    f.source = u("来源");
    f.amount = Money::fromInt(300);
    f.start = w.today;
    // The steps below depend on each other: the number is known only after the insert, and an
    // approver has to be a member of the group, so the member is saved before the approvers. The
    // fund is loaded again before each write to hand over its current image.
    const core::ActingUser &user = c.keeper.acting();
    const QString number = mg::insertFund(w.db, user, f).value.toString();
    mg::savePlanLine(w.db, user, *mg::loadFund(w.db, number)->image, {u("5010201"), {}, Money::fromInt(300), {}});
    // The employee is given by id and the name is left empty, as the write looks it up. The flag
    // set to true makes this member the leader; the final 1 is the place of the first member, and
    // a second one is saved with 2.
    mg::saveMember(w.db, user, *mg::loadFund(w.db, number)->image, mg::readGroup(w.db, number).asRead,
                   {c.memberActor.userId, {}, u("组长"), u("任务"), true, {}}, 1);
    mg::saveApprovers(w.db, user, *mg::loadFund(w.db, number)->image, mg::readRoute(w.db, number).asRead,
                      {{c.memberActor.userId, {}, {}}}, {});
    return number;
}

void storedManaged(World &w, ManagedCase &c) {
    // The keeper and the member's employee must be set first, because newManaged acts as the one
    // and enters the other in the group.
    c.keeper = w.actor(u("002"), {kManagedWindow});
    c.memberActor = w.actor();
    readManaged(w, c, newManaged(w, c));
}

void toOtherManaged(World &w, ManagedCase &c) {
    // Remembers the first number before the reading replaces it. The edit is replaced as well, so
    // a case that wants its changed values on the other fund has to put them aside beforehand.
    c.first = c.number();
    readManaged(w, c, newManaged(w, c));
}

// The rows of another fund of the keeper's.
ManagedCase otherManaged(World &w, const ManagedCase &c) {
    // Returns the second fund in a copy and leaves the case on the first. It is for probes that
    // borrow one row of another fund; those that act on the other fund use toOtherManaged
    // directly.
    ManagedCase o = c;
    toOtherManaged(w, o);
    return o;
}

void managedStarted(World &w, const ManagedCase &c) {
    // A managed fund carries a mark for being started, 执行 set to 1, where special funds and quota
    // plans go by a date.
    w.other.exec(u("UPDATE DG代管经费信息 SET 执行 = 1 WHERE ID = ?"), {c.asRead.id()});
}

// The probes of a fund held as read: changed or deleted meanwhile; the
// acting user's standing and right.
template <class Entry>
Entry &managedHeldProbes(Entry &e) {
    // Applies to all writes that take the fund's image, those of its members and approvers
    // included. A change of the fund's own name must refuse them too, although the rows they write
    // are untouched.
    return e
        .probe(Probe::ChangedMeanwhile, u("代管经费被改"),
               [](World &w, ManagedCase &c) { w.other.exec(u("UPDATE DG代管经费信息 SET 代管名称 = 'x' WHERE ID = ?"), {c.asRead.id()}); })
        .probe(Probe::DeletedMeanwhile, u("代管经费被删"),
               [](World &w, ManagedCase &c) { w.other.exec(u("DELETE FROM DG代管经费信息 WHERE ID = ?"), {c.asRead.id()}); })
        .actor(&ManagedCase::keeper, {.right = true, .superuser = true})
        .na(Probe::OtherDepartment, kMenu)
        .na(Probe::NotGbk, kNoFile);
}

// … and of a write of the fund or its plan, only while it has not started.
template <class Entry>
Entry &managedUnstartedProbes(Entry &e) {
    return managedHeldProbes(e)
        .probe(Probe::StateNotOffered, u("其间已开始执行"), managedStarted)
        .probe(Probe::StateNotOffered, u("读出时已开始执行"), [](World &w, ManagedCase &c) {
            // The mark is set before the reading, so the image is current and the refusal has to
            // come from the state. The reading resets the edit and the line to the stored values.
            managedStarted(w, c);
            readManaged(w, c, c.number());
        });
}

template <class Entry>
Entry &memberRowProbes(Entry &e) {
    // The third probe exchanges the member for one of another fund of the same keeper. The fund's
    // image stays the first one's, so the member's image does not belong under it.
    return e
        .probe(Probe::ChangedMeanwhile, u("组员被改"),
               [](World &w, ManagedCase &c) { w.other.exec(u("UPDATE DG小组成员 SET 职务 = 'x' WHERE ID = ?"), {c.member.id()}); })
        .probe(Probe::DeletedMeanwhile, u("组员被删"),
               [](World &w, ManagedCase &c) { w.other.exec(u("DELETE FROM DG小组成员 WHERE ID = ?"), {c.member.id()}); })
        .probe(Probe::OtherRowImage, u("另一代管经费的组员"),
               [](World &w, ManagedCase &c) { c.member = otherManaged(w, c).member; });
}

// The reason the group and approver writes do not refuse a started fund. They use
// managedHeldProbes, while the fund's header and plan use managedUnstartedProbes.
const QString kMembersAfterStart = u("members, leader and approvers stay writable after the start, as the window offers them");

const bool kManaged = [] {
    Add<ManagedCase> insert("funds::managed::insertFund", "funds", "DG代管经费信息");
    insert
        .arrange([](World &w, ManagedCase &c) {
            c.keeper = w.actor(u("002"), {kManagedWindow});
            // The values go straight into the edit and no number is set, because the write
            // allocates it. Nothing is read or stored beforehand.
            c.edit.name = u("试写代管");
            c.edit.amount = Money::fromInt(300);
            c.edit.start = w.today;
        })
        .act([](World &w, ManagedCase &c) { return Outcome::of(mg::insertFund(w.db, c.keeper.acting(), c.edit)); })
        .probe(Probe::ThreeDecimals, u("金额三位小数"), [](World &, ManagedCase &c) { c.edit.amount = yuan("300.001"); })
        .probe(Probe::LongText, u("名称五千字"), [](World &, ManagedCase &c) { c.edit.name = longText(); })
        .actor(&ManagedCase::keeper, {.right = true, .superuser = true})
        .na({Probe::ChangedMeanwhile, Probe::DeletedMeanwhile}, kNew)
        .na(Probe::OtherRowImage, kNoImage)
        .na(Probe::StateNotOffered, u("a new fund has not started"))
        .na(Probe::OtherDepartment, kMenu)
        .na(kCodes, u("names no code: its number is allocated"))
        .na(Probe::SameRowTwice, kOneRow)
        .na(Probe::NotGbk, kNoFile);
    superuserActs<Add<ManagedCase>, ManagedCase>(insert, &ManagedCase::keeper, [](World &w, ManagedCase &c) {
        // The case does not hold the allocated number, so it looks for the name. Other cases store
        // funds under the same name, hence more than zero and not exactly one.
        EXPECT_GT(w.db.scalar(u("SELECT COUNT(*) FROM DG代管经费信息 WHERE 代管名称 = ?"), {c.edit.name}).toInt(), 0);
    });

    Add<ManagedCase> update("funds::managed::updateFund", "funds", "DG代管经费信息");
    update
        .arrange([](World &w, ManagedCase &c) {
            storedManaged(w, c);
            // Has to follow storedManaged, which fills the edit from the stored fund.
            c.edit.name = u("改过的代管");
        })
        .act([](World &w, ManagedCase &c) { return Outcome::of(mg::updateFund(w.db, c.keeper.acting(), c.fund(), c.edit)); })
        .sound(Probe::OtherRowImage, u("另一代管经费"),
               [](World &w, ManagedCase &c) {
                   // Turning to the other fund would replace the edit, so the changed one is put
                   // aside and restored. The write then gets the second fund's image together with
                   // values read from the first.
                   const mg::Fund edit = c.edit;
                   toOtherManaged(w, c);
                   c.edit = edit;
               },
               [](World &w, ManagedCase &c) {
                   // The number in asRead is now the second fund's, and the new name must be
                   // there, as the image decides which row is written. The first fund must still
                   // have the name it was made with.
                   EXPECT_EQ(stored(w, u("SELECT 代管名称 FROM DG代管经费信息 WHERE 代管编号 = ?"), c.number()).toString(),
                             u("改过的代管"));
                   EXPECT_EQ(stored(w, u("SELECT 代管名称 FROM DG代管经费信息 WHERE 代管编号 = ?"), c.first).toString(),
                             u("试写代管"));
               })
        .probe(Probe::ThreeDecimals, u("金额三位小数"), [](World &, ManagedCase &c) { c.edit.amount = yuan("300.001"); })
        .probe(Probe::LongText, u("名称五千字"), [](World &, ManagedCase &c) { c.edit.name = longText(); })
        .na(kCodes, kNamedByRead)
        .na(Probe::SameRowTwice, kOneRow);
    superuserActs<Add<ManagedCase>, ManagedCase>(update, &ManagedCase::keeper, [](World &w, ManagedCase &c) {
        EXPECT_EQ(stored(w, u("SELECT 代管名称 FROM DG代管经费信息 WHERE 代管编号 = ?"), c.number()).toString(), u("改过的代管"));
    });
    managedUnstartedProbes(update);

    Add<ManagedCase> start("funds::managed::startFund", "funds", "DG代管经费信息");
    start.arrange(storedManaged)
        .act([](World &w, ManagedCase &c) { return Outcome::of(mg::startFund(w.db, c.keeper.acting(), c.fund())); })
        .checkDone([](World &w, ManagedCase &c) {
            EXPECT_EQ(stored(w, u("SELECT CZYDH FROM DG代管经费信息 WHERE 代管编号 = ?"), c.number()).toString(), c.keeper.userId);
        })
        .probe(Probe::StateNotOffered, u("计划合计不等于经费"),
               [](World &w, ManagedCase &c) {
                   // The stored line falls from 300 to 1 while the fund's amount stays at 300. The
                   // fund's own row is unchanged, so its image still matches and the start has to
                   // add up the plan itself to find the difference.
                   w.other.exec(u("UPDATE DG代管经费计划 SET 经费 = 1 WHERE ID = ?"), {c.line.id()});
               })
        .sound(Probe::OtherRowImage, u("另一代管经费"), toOtherManaged,
               [](World &w, ManagedCase &c) {
                   // The started fund reads 1. The one that was not started has NULL and not 0, so
                   // it is asked for with isNull.
                   EXPECT_EQ(stored(w, u("SELECT 执行 FROM DG代管经费信息 WHERE 代管编号 = ?"), c.number()).toInt(), 1);
                   EXPECT_TRUE(stored(w, u("SELECT 执行 FROM DG代管经费信息 WHERE 代管编号 = ?"), c.first).isNull());
               });
    superuserActs<Add<ManagedCase>, ManagedCase>(start, &ManagedCase::keeper, [](World &w, ManagedCase &c) {
        EXPECT_EQ(stored(w, u("SELECT CZYDH FROM DG代管经费信息 WHERE 代管编号 = ?"), c.number()).toString(), core::kSuperuserId);
    });
    fundActionProbes(managedUnstartedProbes(start));

    Add<ManagedCase> remove("funds::managed::deleteFund", "funds", "DG代管经费信息");
    remove.arrange(storedManaged)
        .act([](World &w, ManagedCase &c) { return Outcome::of(mg::deleteFund(w.db, c.keeper.acting(), c.fund())); })
        .probe(Probe::StateNotOffered, u("已有到款"),
               [](World &w, ManagedCase &c) { receiptOn(w, u("DG代管经费到款记录"), u("代管编号"), c.number()); })
        .sound(Probe::OtherRowImage, u("另一代管经费"), toOtherManaged, [](World &w, ManagedCase &c) {
            // Both funds belonged to the same keeper, so his right would have allowed either
            // delete; which one is gone depends on the image alone.
            EXPECT_FALSE(mg::loadFund(w.db, c.number()).has_value());
            EXPECT_TRUE(mg::loadFund(w.db, c.first).has_value());
        });
    superuserActs<Add<ManagedCase>, ManagedCase>(remove, &ManagedCase::keeper, [](World &w, ManagedCase &c) {
        EXPECT_FALSE(mg::loadFund(w.db, c.number()).has_value());
    });
    fundActionProbes(managedUnstartedProbes(remove));

    // ---------------------------------------------------------------- plan

    const auto lineChanged = [](World &w, ManagedCase &c) {
        // Changes the line and leaves the fund's row alone, so the line's own image must be
        // compared. The same action serves saving and deleting a line.
        w.other.exec(u("UPDATE DG代管经费计划 SET 经费 = 7 WHERE ID = ?"), {c.line.id()});
    };
    const auto lineDeleted = [](World &w, ManagedCase &c) {
        w.other.exec(u("DELETE FROM DG代管经费计划 WHERE ID = ?"), {c.line.id()});
    };
    const auto otherFundsLine = [](World &w, ManagedCase &c) {
        // Only the image is taken from the other fund; subject and amount remain this case's. The
        // save thus asks for a valid change to a row that does not belong to the fund it is given.
        const mg::PlanLine theirs = otherManaged(w, c).line;
        c.line.image = theirs.image;
    };
    Add<ManagedCase> line("funds::managed::savePlanLine", "funds", "DG代管经费计划");
    line.arrange([](World &w, ManagedCase &c) {
            storedManaged(w, c);
            // With 250 the plan no longer adds up to the fund's 300, and the save must still
            // succeed. The totals are compared when the fund is started, not while the plan is
            // being written.
            c.line.amount = Money::fromInt(250);
        })
        .act([](World &w, ManagedCase &c) {
            return Outcome::of(mg::savePlanLine(w.db, c.keeper.acting(), c.fund(), c.line));
        })
        .checkDone([](World &w, ManagedCase &c) {
            EXPECT_EQ(stored(w, u("SELECT CZYDH FROM DG代管经费计划 WHERE ID = ?"), c.line.id()).toString(), c.keeper.userId);
        })
        .probe(Probe::ChangedMeanwhile, u("计划行金额被改"), lineChanged)
        .probe(Probe::DeletedMeanwhile, u("计划行被删"), lineDeleted)
        .probe(Probe::OtherRowImage, u("另一代管经费的计划行"), otherFundsLine)
        .probe(Probe::CodeMissing, u("科目不存在"), [](World &, ManagedCase &c) { c.line.subjectCode = u("999999999"); })
        .sound(Probe::CodeWithBlanks, u("科目代号带空格"),
               [](World &, ManagedCase &c) { c.line = {u(" 5010203 "), {}, Money::fromInt(1), {}}; },
               [](World &w, ManagedCase &c) {
                   // The probe replaced the line by one without an image, so this is an insert of
                   // a second line and not a change of the stored one. It is found under the code
                   // without blanks.
                   EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM DG代管经费计划 WHERE 代管编号 = ? AND 经费代号 = '5010203'"),
                                         {c.number()})
                                 .toInt(),
                             1);
               })
        .probe(Probe::ThreeDecimals, u("金额三位小数"), [](World &, ManagedCase &c) { c.line.amount = yuan("250.001"); })
        .na(Probe::SameRowTwice, kOneRow)
        .na(Probe::LongText, kNoText);
    superuserActs<Add<ManagedCase>, ManagedCase>(line, &ManagedCase::keeper, [](World &w, ManagedCase &c) {
        EXPECT_EQ(stored(w, u("SELECT CZYDH FROM DG代管经费计划 WHERE ID = ?"), c.line.id()).toString(), core::kSuperuserId);
    });
    managedUnstartedProbes(line);

    Add<ManagedCase> dropLine("funds::managed::deletePlanLine", "funds", "DG代管经费计划");
    dropLine.arrange(storedManaged)
        .act([](World &w, ManagedCase &c) {
            // Passes the image of the fund and that of the line. Exchanging the second for another
            // fund's line must be refused and not delete that line.
            return Outcome::of(mg::deletePlanLine(w.db, c.keeper.acting(), c.fund(), *c.line.image));
        })
        .probe(Probe::ChangedMeanwhile, u("计划行金额被改"), lineChanged)
        .probe(Probe::DeletedMeanwhile, u("计划行被删"), lineDeleted)
        .probe(Probe::OtherRowImage, u("另一代管经费的计划行"), otherFundsLine);
    superuserActs<Add<ManagedCase>, ManagedCase>(dropLine, &ManagedCase::keeper, [](World &w, ManagedCase &c) {
        EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM DG代管经费计划 WHERE ID = ?"), {c.line.id()}).toInt(), 0);
    });
    fundActionProbes(managedUnstartedProbes(dropLine));

    // ---------------------------------------------------------------- members

    Add<ManagedCase> member("funds::managed::saveMember", "funds", "DG小组成员");
    member
        .arrange([](World &w, ManagedCase &c) {
            storedManaged(w, c);
            c.member.duty = u("副组长");
        })
        .act([](World &w, ManagedCase &c) {
            // The member is stored already and was saved at place 1, which is passed again so that
            // it keeps its place.
            return Outcome::of(mg::saveMember(w.db, c.keeper.acting(), c.fund(), *c.group, c.member, 1));
        })
        .checkDone([](World &w, ManagedCase &c) {
            EXPECT_EQ(stored(w, u("SELECT CZYDH FROM DG小组成员 WHERE ID = ?"), c.member.id()).toString(), c.keeper.userId);
        })
        .probe(Probe::EmployeeLeft, u("新选的组员已离职"),
               [](World &w, ManagedCase &c) {
                   // The actor is unseated before the write but after he was created, so his id is
                   // a real one. The member is built without an image, which makes this the adding
                   // of a person and not a change of the stored leader.
                   const Actor gone = w.actor();
                   w.unseat(gone, Probe::EmployeeLeft);
                   c.member = {gone.userId, {}, u("成员"), {}, false, {}};
               })
        .probe(Probe::EmployeeUnknown, u("新选的组员不在档案中"),
               [](World &w, ManagedCase &c) {
                   // Differs from the probe before it in what happens to the person: here his id
                   // is no longer in the personnel records at all, there he is known but has left.
                   const Actor gone = w.actor();
                   w.unseat(gone, Probe::EmployeeUnknown);
                   c.member = {gone.userId, {}, u("成员"), {}, false, {}};
               })
        .probe(Probe::CodeMissing, u("工号不存在"), [](World &, ManagedCase &c) { c.member.employeeId = u("NO-SUCH"); })
        .sound(Probe::CodeWithBlanks, u("工号带空格"),
               [](World &, ManagedCase &c) { c.member.employeeId = QLatin1Char(' ') + c.member.employeeId + QLatin1Char(' '); },
               [](World &w, ManagedCase &c) {
                   // The row is still the stored member's, and the id in it must be the clean one
                   // although the caller's had blanks on both sides.
                   EXPECT_EQ(stored(w, u("SELECT 工号 FROM DG小组成员 WHERE ID = ?"), c.member.id()).toString(),
                             c.memberActor.userId);
               })
        .probe(Probe::ChangedMeanwhile, u("其间另一组员成了组长"),
               [](World &w, ManagedCase &c) {
                   // The added person is marked as leader, and so is the stored member being
                   // saved, which would make two. Only the group's list image can show this, as
                   // the member's own row did not change. The fund's number is in a column called
                   // 代管经费编号 in this table, unlike the 代管编号 of the others.
                   const Actor another = w.actor();
                   w.other.exec(u("INSERT INTO DG小组成员 (代管经费编号, 序, 工号, 姓名, 负责人) VALUES (?, 9, ?, ?, 1)"),
                                {c.number(), another.userId, another.name});
               })
        .probe(Probe::SameRowTwice, u("同一员工两行"),
               [](World &, ManagedCase &c) { c.member = {c.memberActor.userId, {}, u("成员"), {}, false, {}}; })
        .probe(Probe::LongText, u("职务五千字"), [](World &, ManagedCase &c) { c.member.duty = longText(); })
        .na(Probe::StateNotOffered, kMembersAfterStart)
        .na(Probe::ThreeDecimals, kNoAmount);
    superuserActs<Add<ManagedCase>, ManagedCase>(member, &ManagedCase::keeper, [](World &w, ManagedCase &c) {
        EXPECT_EQ(stored(w, u("SELECT CZYDH FROM DG小组成员 WHERE ID = ?"), c.member.id()).toString(), core::kSuperuserId);
    });
    managedHeldProbes(memberRowProbes(member));

    Add<ManagedCase> leader("funds::managed::setLeader", "funds", "DG小组成员");
    leader.arrange(storedManaged).act([](World &w, ManagedCase &c) {
        // The false takes the leadership away from the member, who has held it since newManaged.
        // The group's list image is passed because being the leader concerns the whole group and
        // not just one row.
        return Outcome::of(mg::setLeader(w.db, c.keeper.acting(), c.fund(), *c.group, *c.member.image, false));
    });
    superuserActs<Add<ManagedCase>, ManagedCase>(leader, &ManagedCase::keeper, [](World &w, ManagedCase &c) {
        // The member stays in the group and only the mark falls from 1 to 0, so the row can still
        // be found by its id.
        EXPECT_EQ(stored(w, u("SELECT 负责人 FROM DG小组成员 WHERE ID = ?"), c.member.id()).toInt(), 0);
    });
    fundActionProbes(managedHeldProbes(memberRowProbes(leader))).na(Probe::StateNotOffered, kMembersAfterStart);

    Add<ManagedCase> dropMember("funds::managed::deleteMember", "funds", "DG小组成员");
    dropMember.arrange(storedManaged).act([](World &w, ManagedCase &c) {
        // No list image is passed here, just the fund's and the member's. The person being removed
        // is also the one newManaged entered as approver.
        return Outcome::of(mg::deleteMember(w.db, c.keeper.acting(), c.fund(), *c.member.image));
    });
    superuserActs<Add<ManagedCase>, ManagedCase>(dropMember, &ManagedCase::keeper, [](World &w, ManagedCase &c) {
        EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM DG小组成员 WHERE ID = ?"), {c.member.id()}).toInt(), 0);
    });
    fundActionProbes(managedHeldProbes(memberRowProbes(dropMember))).na(Probe::StateNotOffered, kMembersAfterStart);

    // ---------------------------------------------------------------- approvers

    // A second member becomes the second approver.
    Add<ManagedCase> approvers("funds::managed::saveApprovers", "funds", "DG代管经费报销审批路径");
    approvers
        .arrange([](World &w, ManagedCase &c) {
            storedManaged(w, c);
            c.otherMember = w.actor();
            // An approver has to be a member, so the second person joins the group first, at place
            // 2. The group's image is out of date after this, which does no harm here, as
            // saveApprovers takes the route's image and not the group's.
            mg::saveMember(w.db, c.keeper.acting(), c.fund(), *c.group, {c.otherMember.userId, {}, u("成员"), {}, false, {}},
                           2);
            // The new approver has no image and is inserted, while the first keeps the one he was
            // read with. The list is passed complete and its order is the order of approval.
            c.approvers.push_back({c.otherMember.userId, c.otherMember.name, {}});
        })
        .act([](World &w, ManagedCase &c) {
            return Outcome::of(mg::saveApprovers(w.db, c.keeper.acting(), c.fund(), *c.route, c.approvers, c.removed));
        })
        .checkDone([](World &w, ManagedCase &c) {
            // Both rows carry the acting user's id, the one stored before and the new one. The
            // superuser's check further down counts in the same way with his id, so the stored
            // approver must be stamped anew as well.
            EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM DG代管经费报销审批路径 WHERE 代管编号 = ? AND CZYDH = ?"),
                                  {c.number(), c.keeper.userId})
                          .toInt(),
                      2);
        })
        .probe(Probe::ChangedMeanwhile, u("审批人被改"),
               [](World &w, ManagedCase &c) {
                   w.other.exec(u("UPDATE DG代管经费报销审批路径 SET 姓名 = 'x' WHERE ID = ?"), {c.approvers.at(0).id()});
               })
        .probe(Probe::DeletedMeanwhile, u("审批人被删"),
               [](World &w, ManagedCase &c) {
                   w.other.exec(u("DELETE FROM DG代管经费报销审批路径 WHERE ID = ?"), {c.approvers.at(0).id()});
               })
        .probe(Probe::ChangedMeanwhile, u("其间另加了一个审批人"),
               [](World &w, ManagedCase &c) {
                   // Adds a row at place 9 and leaves the known approvers as they were, so the
                   // list image of the route is what has to notice it.
                   w.other.exec(u("INSERT INTO DG代管经费报销审批路径 (代管编号, 序, 工号, 姓名) VALUES (?, 9, ?, ?)"),
                                {c.number(), c.memberActor.userId, c.memberActor.name});
               })
        .probe(Probe::OtherRowImage, u("另一代管经费的审批人"),
               [](World &w, ManagedCase &c) { c.removed = {otherManaged(w, c).approvers.at(0)}; })
        .probe(Probe::EmployeeLeft, u("新审批人已离职"),
               [](World &w, ManagedCase &c) { w.unseat(c.otherMember, Probe::EmployeeLeft); })
        .probe(Probe::CodeMissing, u("审批人不是组员"),
               [](World &w, ManagedCase &c) { c.approvers.back().employeeId = w.actor().userId; })
        .sound(Probe::CodeWithBlanks, u("工号带空格"),
               [](World &, ManagedCase &c) {
                   // The blanks go around the id of the second approver only. He must still be
                   // recognised as a member of the group, so the id has to be trimmed before it is
                   // compared.
                   c.approvers.back().employeeId = QLatin1Char(' ') + c.approvers.back().employeeId + QLatin1Char(' ');
               },
               [](World &w, ManagedCase &c) {
                   EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM DG代管经费报销审批路径 WHERE 代管编号 = ? AND 工号 = ?"),
                                         {c.number(), c.otherMember.userId})
                                 .toInt(),
                             1);
               })
        .probe(Probe::SameRowTwice, u("同一审批人两次"), [](World &, ManagedCase &c) { c.approvers.back() = c.approvers.front(); })
        .sound(Probe::LongText, u("姓名由组员给出"), [](World &, ManagedCase &c) { c.approvers.back().name = longText(); },
               [](World &w, ManagedCase &c) {
                   // The name passed was far too long and is not used: the stored one comes from
                   // the group's member. This is why a long text is accepted here while a long
                   // duty of a member is refused.
                   EXPECT_EQ(w.db.scalar(u("SELECT 姓名 FROM DG代管经费报销审批路径 WHERE 代管编号 = ? AND 工号 = ?"),
                                         {c.number(), c.otherMember.userId})
                                 .toString(),
                             c.otherMember.name);
               })
        .na(Probe::StateNotOffered, kMembersAfterStart)
        .na(Probe::ThreeDecimals, kNoAmount);
    superuserActs<Add<ManagedCase>, ManagedCase>(approvers, &ManagedCase::keeper, [](World &w, ManagedCase &c) {
        EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM DG代管经费报销审批路径 WHERE 代管编号 = ? AND CZYDH = ?"),
                              {c.number(), core::kSuperuserId})
                      .toInt(),
                  2);
    });
    managedHeldProbes(approvers);
    return true;
}();

// ================================================================ quota plans

struct QuotaCase {
    Actor keeper, stepHolder, newStep, employee;
    // Keeps the plan's number, id and image for naming the row; the values to be saved are in the
    // edit, which readQuota fills field by field.
    funds::QuotaPlanSummary asRead;
    funds::QuotaPlanEdit edit;
    QString first;
    QString number() const { return asRead.number; }
    const db::Image<funds::QuotaPlanHeader> &plan() const { return *asRead.image; }
};

// Takes the image, the fields and both lists from the stored plan and empties the two lists of
// removed rows, so no earlier mark survives. The edit's year is not set here; newQuota sets it
// when it makes a plan.
void readQuota(World &w, QuotaCase &c, const QString &number) {
    const funds::QuotaPlan p = *funds::loadQuotaPlan(w.db, number);
    c.asRead = p;
    c.edit.image = p.image;
    c.edit.name = p.name;
    c.edit.start = p.start;
    c.edit.end = p.end;
    c.edit.notes = p.notes;
    c.edit.categoryCode = p.category.code;
    c.edit.itemCode = p.item.code;
    c.edit.allowances = funds::loadAllowances(w.db, number);
    c.edit.removedAllowances.clear();
    c.edit.steps = funds::loadQuotaSteps(w.db, number);
    c.edit.removedSteps.clear();
}

// A plan of the keeper's on a row of this year's started annual plan: one
// allowance, one step at a post held now.
QString newQuota(World &w, QuotaCase &c) {
    // A quota plan must draw on an item of the budget, so one is taken from this year's annual
    // plan, whose number is formed from the year: in 2024 it would be JH-2024. Ordering by ID
    // makes the choice the same on every call.
    const auto row = w.db.rows(u("SELECT 经费类别, 经费编号 FROM 预算详细 WHERE 计划编号 = ? ORDER BY ID LIMIT 1"),
                               {u("JH-") + QString::number(w.today.year())});
    EXPECT_FALSE(row.empty()) << "no annual plan of this year";
    // EXPECT_FALSE reports the failure and goes on, so the function has to leave by itself before
    // it takes the first of no rows.
    if (row.empty())
        return {};
    // The edit has no image, so the save makes a new plan and returns its number. One allowance of
    // 100 is the plan's whole quota, which the save case raises later.
    funds::QuotaPlanEdit e;
    e.year = w.today.year();
    e.name = u("试写额度");
    e.start = w.today;
    e.categoryCode = row.front().value(0).toString();
    e.itemCode = row.front().value(1).toString();
    e.allowances = {{c.employee.userId, {}, Money::fromInt(100), {}}};
    e.steps = {postRowAt<funds::QuotaStepRow>(c.stepHolder)};
    const db::WriteResult r = funds::saveQuotaPlan(w.db, c.keeper.acting(), e);
    // Prints the reason for a refusal, as a plan that was not made would otherwise show up only as
    // an unusable number in the code that follows.
    EXPECT_TRUE(r.isDone()) << r.reason.toStdString();
    return r.value.toString();
}

void storedQuota(World &w, QuotaCase &c) {
    c.keeper = w.actor(u("002"), {kQuotaWindow});
    c.stepHolder = w.actor();
    c.employee = w.actor();
    // The keeper, the step holder and the employee are set before this, because newQuota takes the
    // acting user, the post and the allowance's person from them.
    readQuota(w, c, newQuota(w, c));
}

void toOtherQuota(World &w, QuotaCase &c) {
    // Keeps the first number for the checks before the case moves on. Both plans use the same
    // budget row and the same employee, so they differ in number and rows only.
    c.first = c.number();
    readQuota(w, c, newQuota(w, c));
}

void quotaStarted(World &w, const QuotaCase &c) {
    // The date of allocation marks the plan as started, in the way the date of execution does for
    // a special fund.
    w.other.exec(u("UPDATE 额度计划 SET 拨付日期 = ? WHERE ID = ?"), {QDateTime(w.today, QTime(9, 0)), c.asRead.id()});
}

template <class Entry>
Entry &quotaPlanProbes(Entry &e) {
    return e
        .probe(Probe::ChangedMeanwhile, u("名称被改"),
               [](World &w, QuotaCase &c) { w.other.exec(u("UPDATE 额度计划 SET 名称 = 'x' WHERE ID = ?"), {c.asRead.id()}); })
        .probe(Probe::DeletedMeanwhile, u("被删"),
               [](World &w, QuotaCase &c) { w.other.exec(u("DELETE FROM 额度计划 WHERE ID = ?"), {c.asRead.id()}); })
        .probe(Probe::StateNotOffered, u("其间已开始执行"), quotaStarted)
        .probe(Probe::StateNotOffered, u("读出时已开始执行"),
               [](World &w, QuotaCase &c) {
                   // Started before it is read, so the image is current and the state is the one
                   // ground for refusing. The reading also drops the raised allowance and the
                   // second step.
                   quotaStarted(w, c);
                   readQuota(w, c, c.number());
               })
        .actor(&QuotaCase::keeper, {.right = true, .superuser = true})
        .na(Probe::OtherDepartment, kMenu)
        .na(Probe::NotGbk, kNoFile);
}

const bool kQuota = [] {
    // The allowance raised and a second step added.
    Add<QuotaCase> save("funds::saveQuotaPlan", "funds", "额度计划");
    save.arrange([](World &w, QuotaCase &c) {
            storedQuota(w, c);
            // Raises the stored allowance from 100 to 150 and keeps its image, so it is updated in
            // place. The step added below has no image and is inserted.
            c.edit.allowances.at(0).amount = Money::fromInt(150);
            c.newStep = w.actor();
            c.edit.steps.push_back(postRowAt<funds::QuotaStepRow>(c.newStep));
        })
        .act([](World &w, QuotaCase &c) { return Outcome::of(funds::saveQuotaPlan(w.db, c.keeper.acting(), c.edit)); })
        .checkDone([](World &w, QuotaCase &c) {
            // The plan's own total must follow its allowances: there is one, raised to 150, so the
            // header reads 150 and no longer 100. The edit has no total of its own to pass; the
            // write has to work it out.
            EXPECT_EQ(Money::fromVariant(stored(w, u("SELECT 额度计划 FROM 额度计划 WHERE ID = ?"), c.asRead.id())),
                      Money::fromInt(150));
            EXPECT_EQ(stored(w, u("SELECT czydh FROM 额度计划详细 WHERE 编号 = ?"), c.number()).toString(), c.keeper.userId);
        })
        .probe(Probe::ChangedMeanwhile, u("额度被改"),
               [](World &w, QuotaCase &c) {
                   w.other.exec(u("UPDATE 额度计划详细 SET 额度 = 7 WHERE ID = ?"), {c.edit.allowances.at(0).id()});
               })
        .probe(Probe::ChangedMeanwhile, u("环节被改"),
               [](World &w, QuotaCase &c) {
                   // Changes a stored step and not the one being added, so the image that came
                   // with the step is what does not match any more.
                   w.other.exec(u("UPDATE 额度报销审批路径设置 SET 岗位 = 'x' WHERE ID = ?"), {c.edit.steps.at(0).key()});
               })
        .probe(Probe::DeletedMeanwhile, u("额度行被删"),
               [](World &w, QuotaCase &c) {
                   w.other.exec(u("DELETE FROM 额度计划详细 WHERE ID = ?"), {c.edit.allowances.at(0).id()});
               })
        .probe(Probe::OtherRowImage, u("另一计划的额度"),
               [](World &w, QuotaCase &c) {
                   QuotaCase o = c;
                   toOtherQuota(w, o);
                   // Puts the other plan's allowances among the rows to be removed. Unless the
                   // write checked where they belong, saving one plan would delete rows of
                   // another.
                   c.edit.removedAllowances = o.edit.allowances;
               })
        .probe(Probe::OtherRowImage, u("另一计划的表头"),
               [](World &w, QuotaCase &c) {
                   QuotaCase o = c;
                   toOtherQuota(w, o);
                   // Leaves the allowances and steps of the first plan under the second plan's
                   // header image, which must be refused as a whole.
                   c.edit.image = o.asRead.image;
               })
        .probe(Probe::EmployeeLeft, u("新列入的员工已离职"),
               [](World &w, QuotaCase &c) {
                   // A new person is used so that the employee already in the plan stays valid.
                   // The rule thus tested concerns people who are newly listed.
                   const Actor gone = w.actor();
                   w.unseat(gone, Probe::EmployeeLeft);
                   c.edit.allowances.push_back({gone.userId, {}, Money::fromInt(1), {}});
               })
        .probe(Probe::CodeMissing, u("员工不存在"),
               [](World &, QuotaCase &c) { c.edit.allowances.push_back({u("NO-SUCH"), {}, Money::fromInt(1), {}}); })
        .probe(Probe::CodeMissing, u("经费项目不在预算中"), [](World &, QuotaCase &c) { c.edit.itemCode = u("999999999"); })
        .sound(Probe::CodeWithBlanks, u("工号带空格"),
               [](World &w, QuotaCase &c) {
                   // Another employee is needed, because the one in the plan may not appear twice.
                   // His allowance of 1 is a valid amount, which leaves the blanks as the only
                   // thing to deal with.
                   const Actor more = w.actor();
                   c.edit.allowances.push_back({QLatin1Char(' ') + more.userId + QLatin1Char(' '), {}, Money::fromInt(1), {}});
               },
               [](World &w, QuotaCase &c) {
                   // The actor is known only inside the action above, so the check takes his id
                   // from the edit and trims it. The new allowance is the last of the list.
                   EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM 额度计划详细 WHERE 编号 = ? AND 工号 = ?"),
                                         {c.number(), c.edit.allowances.back().employeeId.trimmed()})
                                 .toInt(),
                             1);
               })
        .probe(Probe::ThreeDecimals, u("额度三位小数"),
               [](World &, QuotaCase &c) { c.edit.allowances.at(0).amount = yuan("150.001"); })
        .probe(Probe::SameRowTwice, u("同一员工两行"),
               [](World &, QuotaCase &c) { c.edit.allowances.push_back({c.employee.userId, {}, Money::fromInt(1), {}}); })
        .probe(Probe::LongText, u("名称五千字"), [](World &, QuotaCase &c) { c.edit.name = longText(); });
    superuserActs<Add<QuotaCase>, QuotaCase>(save, &QuotaCase::keeper, [](World &w, QuotaCase &c) {
        EXPECT_EQ(stored(w, u("SELECT czydh FROM 额度计划详细 WHERE 编号 = ?"), c.number()).toString(), core::kSuperuserId);
    });
    quotaPlanProbes(save);
    stepPostProbes<Add<QuotaCase>, QuotaCase>(save, &QuotaCase::newStep, [](World &w, QuotaCase &c) {
        // The stored step and the new one make two. The new step's post has another holder by
        // then, and the step must be stored all the same.
        EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM 额度报销审批路径设置 WHERE 编号 = ?"), {c.number()}).toInt(), 2);
    });

    Add<QuotaCase> start("funds::startQuotaPlan", "funds", "额度计划");
    start.arrange(storedQuota)
        .act([](World &w, QuotaCase &c) { return Outcome::of(funds::startQuotaPlan(w.db, c.keeper.acting(), c.plan())); })
        .checkDone([](World &w, QuotaCase &c) {
            EXPECT_EQ(stored(w, u("SELECT CzyDH FROM 额度计划 WHERE 编号 = ?"), c.number()).toString(), c.keeper.userId);
        })
        .sound(Probe::OtherRowImage, u("另一计划"), toOtherQuota, [](World &w, QuotaCase &c) {
            // The plan the image names has been given its date of allocation, and the first has
            // none.
            EXPECT_FALSE(stored(w, u("SELECT 拨付日期 FROM 额度计划 WHERE 编号 = ?"), c.number()).isNull());
            EXPECT_TRUE(stored(w, u("SELECT 拨付日期 FROM 额度计划 WHERE 编号 = ?"), c.first).isNull());
        });
    superuserActs<Add<QuotaCase>, QuotaCase>(start, &QuotaCase::keeper, [](World &w, QuotaCase &c) {
        EXPECT_EQ(stored(w, u("SELECT CzyDH FROM 额度计划 WHERE 编号 = ?"), c.number()).toString(), core::kSuperuserId);
    });
    fundActionProbes(quotaPlanProbes(start));

    Add<QuotaCase> remove("funds::deleteQuotaPlan", "funds", "额度计划");
    remove.arrange(storedQuota)
        .act([](World &w, QuotaCase &c) { return Outcome::of(funds::deleteQuotaPlan(w.db, c.keeper.acting(), c.plan())); })
        .sound(Probe::OtherRowImage, u("另一计划"), toOtherQuota, [](World &w, QuotaCase &c) {
            // The number in asRead is the second plan's after toOtherQuota, so this is the one
            // that must be gone while the first can still be loaded.
            EXPECT_FALSE(funds::loadQuotaPlan(w.db, c.number()).has_value());
            EXPECT_TRUE(funds::loadQuotaPlan(w.db, c.first).has_value());
        });
    superuserActs<Add<QuotaCase>, QuotaCase>(remove, &QuotaCase::keeper, [](World &w, QuotaCase &c) {
        EXPECT_FALSE(funds::loadQuotaPlan(w.db, c.number()).has_value());
    });
    fundActionProbes(quotaPlanProbes(remove));
    return true;
}();

// ================================================================ receipt records

// Receipts of a research project whose plan holds 5010201 (300) and
// 5010203 (0): the records of special and managed funds and the
// allocations are the same code over their own tables.
using Receipts = funds::families::ResearchReceipts;

struct RecordCase {
    // A record belongs to a fund, so the case carries a whole project case with it. The cashier is
    // another user with another window: the project's creator makes the plan, the cashier writes
    // the receipts.
    ProjectCase project;
    Actor cashier;
    // The values of a record to be inserted. The change below is for a record that is stored
    // already; its shares are the stored details with their images.
    funds::NewRecord fresh;
    funds::RecordListRow<Receipts> asRead;
    funds::RecordChange<Receipts> change;
    // The number of the record the case began with and not that of a fund, as it is in the other
    // cases.
    QString first;
    QString fund() const { return project.number(); }
    const db::Image<funds::FundRecord<Receipts>> &record() const { return *asRead.image; }
};

void fundWithPlan(World &w, RecordCase &c) {
    storedProject(w, c.project);
    // The plan is saved again with its stored line and a second subject of amount zero, so it
    // still totals 300. The second subject gives a record another detail, which the probes on
    // details need.
    rp::savePlanLines(w.db, c.project.creator.acting(), c.project.project(),
                      {c.project.line, {u("5010203"), {}, Money(), {}}});
    c.cashier = w.actor(u("002"), {kReceipts});
    c.fresh.fundCode = c.fund();
    c.fresh.date = w.today;
    // The single share is the whole of the record's 100. Amount and shares are always changed
    // together in the probes below, so that a difference between them is not what gets refused.
    c.fresh.amount = Money::fromInt(100);
    c.fresh.shares = {{u("5010201"), Money::fromInt(100)}};
}

void readRecord(World &w, RecordCase &c, qint64 id) {
    // The details are found by the record's number, so the record must be loaded first. They
    // include one for 5010203 although the new record names a share for 5010201 only; the probes
    // use it as the second element.
    c.asRead = *funds::loadRecord<Receipts>(w.db, id);
    c.change = {c.asRead.date, c.asRead.amount, funds::loadRecordDetails<Receipts>(w.db, c.asRead.number)};
}

// A record of its own, as the window reads it.
void storedRecord(World &w, RecordCase &c) {
    fundWithPlan(w, c);
    const db::WriteResult r = funds::insertRecord<Receipts>(w.db, c.cashier.acting(), c.fresh);
    // The insert returns a list whose first value is the new row's id. Had the write been refused,
    // the list would be empty and the id 0, and there would be no record to load.
    readRecord(w, c, r.value.toList().value(0).toLongLong());
}

// The case turned to a record of another fund, the latest of its own.
void toOtherRecord(World &w, RecordCase &c) {
    // Builds a whole second case with its own project and record, then takes over record, change
    // and project. The cashier stays the first one, so the same user acts; the values for a new
    // record also stay those of the first fund.
    c.first = c.asRead.number;
    RecordCase o;
    storedRecord(w, o);
    c.asRead = o.asRead;
    c.change = o.change;
    c.project = o.project;
}

template <class Entry>
Entry &recordProbes(Entry &e) {
    return e
        .probe(Probe::ChangedMeanwhile, u("金额被改"),
               [](World &w, RecordCase &c) {
                   w.other.exec(u("UPDATE KT课题到款记录 SET 到款金额 = 7 WHERE ID = ?"), {c.asRead.id()});
               })
        .probe(Probe::DeletedMeanwhile, u("被删"),
               [](World &w, RecordCase &c) { w.other.exec(u("DELETE FROM KT课题到款记录 WHERE ID = ?"), {c.asRead.id()}); })
        .probe(Probe::StateNotOffered, u("已有更晚的记录"),
               [](World &w, RecordCase &c) {
                   // Stores a second record of the same fund dated tomorrow, through the second
                   // connection. The first record is then no longer the latest and may be neither
                   // changed nor deleted, although its row and its image are as before.
                   funds::NewRecord later = c.fresh;
                   later.date = w.today.addDays(1);
                   funds::insertRecord<Receipts>(w.other, c.cashier.acting(), later);
               })
        .actor(&RecordCase::cashier, {.right = true, .superuser = true})
        .na(Probe::OtherDepartment, kMenu)
        .na(Probe::NotGbk, kNoFile);
}

const bool kRecords = [] {
    Add<RecordCase> insert("funds::insertRecord", "funds", "KT课题到款记录");
    insert.arrange(fundWithPlan)
        .act([](World &w, RecordCase &c) {
            return Outcome::of(funds::insertRecord<Receipts>(w.db, c.cashier.acting(), c.fresh));
        })
        .checkDone([](World &w, RecordCase &c) {
            // The project was made for this case and has no other receipt, so looking up its
            // records by the project's number gives exactly the one that was inserted.
            EXPECT_EQ(w.db.scalar(u("SELECT CzyDH FROM KT课题到款记录 WHERE 课题编号 = ?"), {c.fund()}).toString(),
                      c.cashier.userId);
        })
        .probe(Probe::DeletedMeanwhile, u("课题被删"),
               [](World &w, RecordCase &c) { w.other.exec(u("DELETE FROM KT课题信息 WHERE 课题编号 = ?"), {c.fund()}); })
        .probe(Probe::StateNotOffered, u("课题已于去年终止"),
               [](World &w, RecordCase &c) {
                   // The end lies in the year before, on 30 June, while the receipt is dated
                   // today, so it is after the end whatever day the case runs on.
                   w.other.exec(u("UPDATE KT课题信息 SET 终止日期 = ? WHERE 课题编号 = ?"),
                                {QDate(w.today.year() - 1, 6, 30), c.fund()});
               })
        .probe(Probe::CodeMissing, u("科目不在计划中"),
               [](World &, RecordCase &c) { c.fresh.shares = {{u("5010301"), Money::fromInt(100)}}; })
        .probe(Probe::CodeMissing, u("课题不存在"), [](World &, RecordCase &c) { c.fresh.fundCode = u("NO-SUCH"); })
        .sound(Probe::CodeWithBlanks, u("课题编号带空格"),
               [](World &, RecordCase &c) { c.fresh.fundCode = QLatin1Char(' ') + c.fund() + QLatin1Char(' '); },
               [](World &w, RecordCase &c) {
                   // The project's own number is without blanks, so finding one record under it
                   // shows that the number was trimmed both for finding the project and for
                   // storing it.
                   EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM KT课题到款记录 WHERE 课题编号 = ?"), {c.fund()}).toInt(), 1);
               })
        .probe(Probe::ThreeDecimals, u("金额三位小数"), [](World &, RecordCase &c) {
            // Amount and share get the same three decimals and still agree. If just one were
            // changed, the difference between them could be the ground for refusing.
            c.fresh.amount = yuan("100.001");
            c.fresh.shares = {{u("5010201"), yuan("100.001")}};
        })
        .sound(Probe::SameRowTwice, u("同一科目两份"),
               [](World &, RecordCase &c) {
                   // 60 and 40 make the record's 100, so the shares are complete; the unusual
                   // thing is that both name the same subject.
                   c.fresh.shares = {{u("5010201"), Money::fromInt(60)}, {u("5010201"), Money::fromInt(40)}};
               },
               [](World &w, RecordCase &c) {
                   // The two shares must have been added together: the detail for the subject
                   // reads 100 and not 60 or 40. The join leads from the project to its details,
                   // since these know only the number of their record.
                   EXPECT_EQ(Money::fromVariant(w.db.scalar(
                                 u("SELECT d.到位金额 FROM KT课题到款记录明细 d INNER JOIN KT课题到款记录 h "
                                   "ON h.到款记录编号 = d.到款记录编号 WHERE h.课题编号 = ? AND d.经费代号 = '5010201'"),
                                 {c.fund()})),
                             Money::fromInt(100));
               })
        .actor(&RecordCase::cashier, {.right = true, .superuser = true})
        .na(Probe::ChangedMeanwhile, u("a new record: the fund's plan and earlier shares are read in the transaction "
                                       "that stores their snapshots"))
        .na(Probe::OtherRowImage, kNoImage)
        .na(Probe::OtherDepartment, kMenu)
        .na(Probe::LongText, kNoText)
        .na(Probe::NotGbk, kNoFile);
    superuserActs<Add<RecordCase>, RecordCase>(insert, &RecordCase::cashier, [](World &w, RecordCase &c) {
        EXPECT_EQ(w.db.scalar(u("SELECT CzyDH FROM KT课题到款记录 WHERE 课题编号 = ?"), {c.fund()}).toString(),
                  core::kSuperuserId);
    });

    Add<RecordCase> update("funds::updateRecord", "funds", "KT课题到款记录");
    update
        .arrange([](World &w, RecordCase &c) {
            storedRecord(w, c);
            // Raises the record from 100 to 120 and its first share with it. The second share
            // stays as stored, so amount and shares still agree.
            c.change.amount = Money::fromInt(120);
            c.change.shares.at(0).share = Money::fromInt(120);
        })
        .act([](World &w, RecordCase &c) {
            return Outcome::of(funds::updateRecord<Receipts>(w.db, c.cashier.acting(), c.record(), c.change));
        })
        .checkDone([](World &w, RecordCase &c) {
            // Looks for the stamp on the detail, whose share was changed, and finds it by the id
            // in the detail's image.
            EXPECT_EQ(stored(w, u("SELECT CzyDH FROM KT课题到款记录明细 WHERE ID = ?"), c.change.shares.at(0).detailId()).toString(),
                      c.cashier.userId);
        })
        .probe(Probe::ChangedMeanwhile, u("明细被改"),
               [](World &w, RecordCase &c) {
                   // The record's own row is not touched here, so the images of the details have
                   // to be compared besides that of the record.
                   w.other.exec(u("UPDATE KT课题到款记录明细 SET 到位金额 = 7 WHERE ID = ?"), {c.change.shares.at(0).detailId()});
               })
        .probe(Probe::OtherRowImage, u("另一记录的明细"),
               [](World &w, RecordCase &c) {
                   RecordCase o = c;
                   toOtherRecord(w, o);
                   // Exchanges the second detail and keeps the first, which carries the whole
                   // amount. The shares still look right in sum, and the foreign image is what has
                   // to be refused.
                   c.change.shares.at(1) = o.change.shares.at(1);
               })
        .probe(Probe::StateNotOffered, u("日期晚于课题终止日期"),
               [](World &w, RecordCase &c) {
                   // The project ends today and the record is moved to tomorrow, one day too late.
                   // The record and its details are unchanged in the database, so the images match
                   // and the date has to be compared with the project's end.
                   w.other.exec(u("UPDATE KT课题信息 SET 终止日期 = ? WHERE 课题编号 = ?"), {w.today, c.fund()});
                   c.change.date = w.today.addDays(1);
               })
        .probe(Probe::ThreeDecimals, u("金额三位小数"),
               [](World &, RecordCase &c) {
                   c.change.amount = yuan("120.001");
                   c.change.shares.at(0).share = yuan("120.001");
               })
        .probe(Probe::SameRowTwice, u("同一明细两次"),
               [](World &, RecordCase &c) {
                   // Twice 60 makes 120, the amount of the change, so the sum is right and a check
                   // of totals would let it pass. The write has to notice that both entries are
                   // the same stored detail.
                   c.change.shares.at(0).share = Money::fromInt(60);
                   c.change.shares.at(1) = c.change.shares.at(0);
               })
        .na(kCodes, kNamedByRead)
        .na(Probe::LongText, kNoText);
    superuserActs<Add<RecordCase>, RecordCase>(update, &RecordCase::cashier, [](World &w, RecordCase &c) {
        EXPECT_EQ(stored(w, u("SELECT CzyDH FROM KT课题到款记录明细 WHERE ID = ?"), c.change.shares.at(0).detailId()).toString(),
                  core::kSuperuserId);
    });
    recordProbes(update);

    Add<RecordCase> remove("funds::deleteRecord", "funds", "KT课题到款记录");
    remove.arrange(storedRecord)
        .act([](World &w, RecordCase &c) {
            return Outcome::of(funds::deleteRecord<Receipts>(w.db, c.cashier.acting(), c.record()));
        })
        .sound(Probe::OtherRowImage, u("另一记录"), toOtherRecord, [](World &w, RecordCase &c) {
            // Asks for the deleted record by its number and project, then by its id, so it must
            // not be found in either way.
            EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM KT课题到款记录 WHERE 到款记录编号 = ? AND 课题编号 = ?"),
                                  {c.asRead.number, c.fund()})
                          .toInt(),
                      0);
            EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM KT课题到款记录 WHERE ID = ?"), {c.asRead.id()}).toInt(), 0);
            // The first record belongs to another project and must still be there exactly once;
            // the cashier had the right to both, so only the image decided.
            EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM KT课题到款记录 WHERE 到款记录编号 = ?"), {c.first}).toInt(), 1);
        });
    superuserActs<Add<RecordCase>, RecordCase>(remove, &RecordCase::cashier, [](World &w, RecordCase &c) {
        EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM KT课题到款记录 WHERE ID = ?"), {c.asRead.id()}).toInt(), 0);
    });
    // Deleting takes just the record's image, so the codes, amounts and texts are dismissed by the
    // same helper the funds use for starting and deleting.
    fundActionProbes(recordProbes(remove));
    return true;
}();

}  // namespace
}  // namespace writes
