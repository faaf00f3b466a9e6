// The writes of the budget system definition: system headers, their subject
// rows and formulas, the plan approval steps and mode, the budget-adjustment
// paths with their steps, and the adjustment subject categories; through the
// window's functions and through the cmdlYSTX data class its callers use.
//
// The header, row, formula and category writes take the record's own image
// (a header's, a row's under its header's, a category's) made by the
// readers; a key-only, empty or other-kind image does not compile (see
// tests/compile_fail), so only another row's image is probed.
#include "WriteTable.h"

#include "core/LogonContext.h"
#include "plan/AdjustmentPathData.h"
#include "plan/BudgetSystemData.h"
#include "plan/DeptPlanData.h"
#include "plan/PlanApprovalPathData.h"
#include "plan/cmdlYSTX.h"

#include <type_traits>

namespace writes {
namespace {

namespace bs = plan::budgetsystem;
using Kind = db::WriteResult::Kind;

// Table names, column names and labels here are Chinese literals in UTF-8, so they are decoded as
// such before they go into SQL or a message.
QString s(const char *text) { return QString::fromUtf8(text); }

// --------------------------------------------------------------- fixtures

QString categoryName(World &w) {
    // Ordered by ID like the query of categoryCode, so that the name and the code the two
    // functions give belong to the same category.
    return w.db.scalar(s("SELECT 部门类别名称 FROM 职能部门类别 ORDER BY ID")).toString();
}
QString categoryCode(World &w) {
    return w.db.scalar(s("SELECT 部门类别代号 FROM 职能部门类别 ORDER BY ID")).toString();
}

// Makes a header that addSystem accepts, without storing it. The number is new at each call and
// the name is built from it, so neither meets a system of another case. A probe then spoils one
// field of it, and a refusal can be laid to that field alone.
bs::HeaderInput header(World &w) {
    bs::HeaderInput in;
    in.number = w.unique(s("TXW"));
    in.name = s("试写体系") + in.number;
    in.categoryName = categoryName(w);
    in.budgetType = bs::kMainTable;
    in.control = s("月度控制");
    in.planWord = s("SW");
    in.startText = w.today.toString(QStringLiteral("yyyy-MM-dd"));
    return in;
}

const QString kSystemsControl = QStringLiteral("Frm预算计划体系设置");

// One who may write the budget systems: a post of the finance office that
// the menu grants the window. Each case makes its own, which its probes take
// the standing of.
Actor writer(World &w) { return w.actor(QStringLiteral("002"), {kSystemsControl}); }

// Who makes the fixtures' systems and rows.
const Actor &keeper(World &w) {
    // One keeper serves the fixtures of all cases and is made on the first call. The probes take
    // away the standing of a case's own actor and leave this one alone, so a fixture can still be
    // built from inside a probe.
    static const Actor a = writer(w);
    return a;
}

// The result's value is read as the ID of the new system. A system made here has a header only,
// with no rows and no approval steps; the cases that count rows or steps rely on that.
qint64 newSystem(World &w) { return bs::addSystem(w.db, header(w), keeper(w).acting()).value.toLongLong(); }
QString numberOf(World &w, qint64 sys) {
    return w.db.scalar(s("SELECT 体系编号 FROM 预算体系索引 WHERE ID = ?"), {sys}).toString();
}
// The record must exist, since what the reader gives is dereferenced at once. Cases therefore take
// their images while arranging, before a probe deletes the record.
bs::SystemImage sysImage(const db::Db &db, qint64 id) { return *bs::systemById(db, id)->image; }
bs::RowImage rowImage(const db::Db &db, qint64 id) { return *bs::rowById(db, id)->image; }
// Finds the category by going through the whole list the reader gives. An ID that is not there
// throws, so a case stops here with the ID in the message and does not run on without an image.
db::Image<bs::AdjustmentSubjectCategory> categoryImage(const db::Db &db, qint64 id) {
    for (const bs::AdjustmentCategory &c : bs::loadAdjustmentCategories(db))
        if (c.id == id)
            return *c.image;
    throw db::DbError(-1, QStringLiteral("no category %1").arg(id));
}

// Numbers the rows 1, 2, 3 by their place in the reading, whatever number is stored. Three rows
// give {first, 1}, {second, 2}, {third, 3}, which is an order that changes nothing.
std::vector<bs::OrderEntry> listed(const db::Db &db, qint64 sys) {
    std::vector<bs::OrderEntry> out;
    int n = 0;
    for (const bs::SystemRow &r : bs::loadRows(db, sys))
        out.push_back({r.id, ++n});
    return out;
}
// The IDs stand in reading order, so index 1 is the second row and index 2 the third; the cases
// pick their rows by these places.
std::vector<qint64> rowIds(const db::Db &db, qint64 sys) {
    std::vector<qint64> out;
    for (const bs::SystemRow &r : bs::loadRows(db, sys))
        out.push_back(r.id);
    return out;
}

// A row input that a write accepts as it stands: the source is one from the list and no extraction
// reference is set. A probe or a case changes single fields afterwards.
bs::RowInput rowInput(const char *subject, bool formula = false) {
    bs::RowInput in;
    in.subject = s(subject);
    in.name = s("试写科目");
    in.source = bs::kExpense;
    in.hasFormula = formula;
    return in;
}

// Every row of the system as the row page reads them now.
db::ListImage<bs::SubjectRow> rowList(const db::Db &db, qint64 sys) { return bs::loadRowList(db, sys).image; }

// Adds a row at the end. The header image and the row list are read anew on each call, because the
// row added before has changed the list, and addRow refuses a list that is no longer current.
qint64 appendRow(World &w, qint64 sys, const char *subject, bool formula = false) {
    std::vector<bs::OrderEntry> order = listed(w.db, sys);
    // The new row has no ID yet, so an entry with ID 0 holds its place in the order, here the last
    // one.
    order.push_back({0, 0});
    return bs::addRow(w.db, sysImage(w.db, sys), rowList(w.db, sys), rowInput(subject, formula), order,
                      keeper(w).acting())
        .value.toLongLong();
}

// A system with three rows, the third marked as a formula row.
qint64 systemWithRows(World &w) {
    // The three subjects leave 5010204 free, which the cases that add a row use. The formula cases
    // need the third row, the only one marked to hold a formula; rows 1 and 2 are what its formula
    // refers to.
    const qint64 sys = newSystem(w);
    appendRow(w, sys, "5010201");
    appendRow(w, sys, "5010202");
    appendRow(w, sys, "5010203", true);
    return sys;
}

// A column name cannot be bound as a parameter, so it is put into the text, while the ID is bound.
// A NULL is read as an empty string.
QString storedRow(World &w, qint64 id, const char *column) {
    return w.db.scalar(s("SELECT %1 FROM 预算体系明细表 WHERE ID = ?").arg(s(column)), {id}).toString();
}

// Another workstation submits a plan of the system: it is in approval.
void planInApproval(World &w, qint64 sys) {
    // The plan is tied to the system by the system's number, not its ID, and stands at step 1 in
    // the state kPlanInApproval. It is inserted directly, so no approval path or acting user is
    // needed to bring it there.
    w.other.exec(s("INSERT INTO 预算计划 (计划编号, 年度, 部门代号, 预算体系编号, 审核状态, 审批环节序号) "
                   "VALUES (?, ?, '002', ?, ?, 1)"),
                 {w.unique(s("JHW")), w.today.year(), numberOf(w, sys), plan::kPlanInApproval});
}

// Another workstation's plan names the system (not yet submitted).
void planNames(World &w, qint64 sys) {
    // The same link by number, but in the state kPlanNotSubmitted and without a step number. This
    // is enough for a system to count as used: deleting or renumbering it must then be refused.
    w.other.exec(s("INSERT INTO 预算计划 (计划编号, 年度, 部门代号, 预算体系编号, 审核状态) VALUES (?, ?, '002', ?, ?)"),
                 {w.unique(s("JHW")), w.today.year(), numberOf(w, sys), plan::kPlanNotSubmitted});
}

// The department and the post come from one actor, so they belong together and the post has a
// holder; the remark stays empty.
bs::StepInput stepAt(const Actor &a) { return {a.dept, a.post, QString()}; }

// Who keeps the approval paths: a user at a post the menu grants the budget
// system window.
Actor pathKeeper(World &w) { return w.actor(s("002"), {s("Frm预算计划体系设置")}); }

// The system's plan approval path as page 4 reads it.
bs::PlanPath planPathOf(const db::Db &db, qint64 sys) { return *bs::loadPlanPath(db, sys); }

// One plan approval step added to the system, as page 4 adds it.
void stepOnSystem(World &w, qint64 sys, const Actor &at) {
    // Adds the step with a path keeper made for this one call, so the standing of the case's own
    // keeper plays no part. A refusal throws, since a case that counted on the step would
    // otherwise test a system without it.
    if (!bs::addPlanStep(w.db, pathKeeper(w).acting(), planPathOf(w.db, sys).system, stepAt(at)))
        throw db::DbError(-1, s("试写审批环节未能加入"));
}
// Each step gets a new actor, so two steps of one system never stand at the same post.
void stepOnSystem(World &w, qint64 sys) { stepOnSystem(w, sys, w.actor()); }

// The probes of the post a step stores: nobody can answer a step at a post
// that has ended or stands vacant (its holder left, or nobody holds it);
// a post given to another holder is answered by him, and stays.
template <class Ctx>
Add<Ctx> &answerablePost(Add<Ctx> &a, Actor Ctx::*post, std::function<void(World &, Ctx &)> storedCheck) {
    // The probe names are those of the acting user, but here they strike the post stored in the
    // step; the labels, which begin with 环节岗位, tell the two apart in a message. The member pointer
    // and the probe are captured by value, because the lambda runs long after this loop has ended.
    for (const auto &[p, label] : std::vector<std::pair<Probe, const char *>>{
             {Probe::PostEnded, "环节岗位已终止"}, {Probe::PostVacant, "环节岗位无人"}, {Probe::EmployeeLeft, "环节岗位的人已离职"}})
        a.probe(p, s(label), [post, p = p](World &w, Ctx &c) { w.unseat(c.*post, p); });
    // A post with a new holder can still be answered, so the write must go through here and
    // storedCheck looks at the step it stored.
    return a.sound(Probe::PostHeldByAnother, s("环节岗位已交他人"),
                   [post](World &w, Ctx &c) { w.unseat(c.*post, Probe::PostHeldByAnother); }, storedCheck);
}

const QString kNoActor = s("takes no acting user: the budget systems are defined by whoever the menu grants "
                           "预算计划体系设置, for the whole institution");
// Constants at namespace scope are initialised in the order they stand in the file. The
// registrations further down copy these texts while they are being initialised themselves, so a
// reason has to be defined above the first entry that gives it.
const QString kWholeInstitution =
    s("a budget system and its paths belong to the whole institution, not to a department");
const QString kNoCode = s("takes no code");
const QString kNoText = s("takes no text");
const QString kNewRecord = s("makes a new record: nothing was read that another workstation could change");
// The reason rowsNa and saveProfitFormula give for StateNotOffered: there is no state of the
// system in which a row or formula write would have to be refused.
const QString kNoSystemState = s("a system's header and rows may be written in every state it has (an ended system "
                                 "too, which the same window puts back in force)");
const QString kNoPathState = s("no plan walks an adjustment path; an ended path is still changed and given steps");
const QString kActorProbes = s("acting user");

template <class Ctx>
Add<Ctx> &noActor(Add<Ctx> &a) {
    return a.na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft}, kNoActor)
        .na(Probe::OtherDepartment, kWholeInstitution)
        .na(Probe::NotGbk, kNoFile);
}

// The acting-user probes of a write of the budget systems: the writer's
// standing taken away, his post's grant of the window withdrawn, and the
// superuser, who has every menu item and so writes too (`wrote` checks what
// he wrote). The systems are the whole institution's: no department.
template <class Ctx>
Add<Ctx> &keptBy(Add<Ctx> &a, std::type_identity_t<std::function<void(World &, Ctx &)>> wrote) {
    // With superuser set to true, actor() leaves out its own superuser probe, which expects a
    // refusal, and the sound() below takes its place. With right set to true the NoRight probe
    // stays in. The case type must have a member `who`; the type_identity_t in the signature lets
    // `wrote` be a lambda or a plain function, since Ctx is then deduced from the entry alone.
    return a.actor(&Ctx::who, {.right = true, .superuser = true})
        .sound(Probe::Superuser, s("超级用户"), [](World &w, Ctx &c) { c.who = w.superuser(); }, wrote)
        .na(Probe::OtherDepartment, kWholeInstitution)
        .na(Probe::NotGbk, kNoFile);
}

// The operator a table's row stores now.
QString operatorOf(World &w, const char *table, qint64 id) {
    // The callers compare this with core::kSuperuserId after the superuser has written. The
    // fixtures were stored by keeper(), so finding the superuser here shows that the probed write
    // set the operator itself.
    return w.db.scalar(s("SELECT czydh FROM %1 WHERE ID = ?").arg(s(table)), {id}).toString();
}

// ------------------------------------------------------------------ headers

struct HeaderCase {
    // `id` is the system the case is about, `other` the one otherSystemsImage makes; each stays 0
    // until it is made.
    qint64 id = 0, other = 0;
    // Empty in the entries that make a new header, which read nothing. In the others it is filled
    // while arranging, and the act dereferences it without a test.
    std::optional<bs::SystemImage> asRead;
    // What the write is asked to store. In the entries of the data class its categoryName holds a
    // category code, not a name.
    bs::HeaderInput in;
    // The one who calls the write, whose standing the probes of keptBy take away.
    Actor who;
};

// Stores a system and prepares an edit of it that changes its remark. The image is read before any
// probe runs, so whatever a probe does through the other workstation comes after the reading, as
// it would with an open window.
void storedHeader(World &w, HeaderCase &c) {
    c.id = newSystem(w);
    c.asRead = sysImage(w.db, c.id);
    c.in = header(w);
    // header() gave a new number and name; the stored ones are put back, so that the plain call
    // neither renumbers nor renames the system. Without this, renumberedWhilePlanned would not be
    // the probe that brings in a changed number.
    c.in.number = numberOf(w, c.id);
    c.in.name = w.db.scalar(s("SELECT 体系名称 FROM 预算体系索引 WHERE ID = ?"), {c.id}).toString();
    c.in.remark = s("改过的备注");
    c.who = writer(w);
}

// The new name is unique, so the refusal can come from the changed header and not from a name that
// two systems share.
void changedName(World &w, HeaderCase &c) {
    w.other.exec(s("UPDATE 预算体系索引 SET 体系名称 = ? WHERE ID = ?"), {w.unique(s("别名")), c.id});
}
// Takes away the header row alone; rows and steps under it, if the case made any, stay behind.
void deletedSystem(World &w, HeaderCase &c) {
    w.other.exec(s("DELETE FROM 预算体系索引 WHERE ID = ?"), {c.id});
}
// The image the case holds is another system's.
void otherSystemsImage(World &w, HeaderCase &c) {
    // Only the image is exchanged: `id` and the input still speak of the case's own system. A
    // write that takes its record from the image alone therefore works on `other`, and the checks
    // look at both systems.
    c.other = newSystem(w);
    c.asRead = sysImage(w.db, c.other);
}
// The number typed with blanks around it is stored as checked.
std::function<void(World &, HeaderCase &)> numberTrimmed() {
    // Exactly one system must carry the trimmed number. An input of " TXW7 " has to be found as
    // "TXW7"; a count of 0 would mean that the blanks were stored or nothing was written.
    return [](World &w, HeaderCase &c) {
        EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 预算体系索引 WHERE 体系编号 = ?"), {c.in.number.trimmed()}).toInt(), 1)
            << c.in.number.toStdString();
    };
}
// The header the case wrote (by its number, or its ID) names the superuser
// as its operator.
void superuserWroteNumbered(World &w, HeaderCase &c) {
    // Looked up by number because `id` does not name the new header: it stays 0 when a system is
    // added, and is the source when one is copied.
    EXPECT_EQ(w.db.scalar(s("SELECT czydh FROM 预算体系索引 WHERE 体系编号 = ?"), {c.in.number}).toString(),
              core::kSuperuserId);
}
void superuserWroteHeader(World &w, HeaderCase &c) {
    EXPECT_EQ(operatorOf(w, "预算体系索引", c.id), core::kSuperuserId);
}
// Serves the superuser probe of both deletes: no row is left that could name him as operator, so
// the check is that the system is gone.
void systemGone(World &w, HeaderCase &c) {
    EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 预算体系索引 WHERE ID = ?"), {c.id}).toInt(), 0);
}
// The other system's image ended or deleted that system, not the case's.
void otherEnded(World &w, HeaderCase &c) {
    EXPECT_TRUE(w.db.scalar(s("SELECT 终止日期 FROM 预算体系索引 WHERE ID = ?"), {c.other}).isValid());
    // The case's own system must still have no end date, although the case named it as the one
    // being worked on.
    EXPECT_TRUE(w.db.scalar(s("SELECT 终止日期 FROM 预算体系索引 WHERE ID = ?"), {c.id}).isNull());
}
void otherDeleted(World &w, HeaderCase &c) {
    // The two counts work together: one of the two systems is left, and the second line shows that
    // it is the case's own, so the other one was deleted.
    EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 预算体系索引 WHERE ID IN (?, ?)"), {c.id, c.other}).toInt(), 1);
    EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 预算体系索引 WHERE ID = ?"), {c.id}).toInt(), 1);
}

// Another workstation renamed or deleted the header the case read.
Add<HeaderCase> &meanwhile(Add<HeaderCase> &a) {
    // Both changes hit the header after storedHeader read it, or after the copy's arrange did, so
    // the image the act passes is out of date and the write must be refused.
    return a.probe(Probe::ChangedMeanwhile, s("名称被改"), changedName).probe(Probe::DeletedMeanwhile, s("被删"), deletedSystem);
}

// A department plan names the system, and the number would change.
Add<HeaderCase> &renumberedWhilePlanned(Add<HeaderCase> &a) {
    // It takes both parts to make this probe: a plan that names the system by its number, and an
    // input with another number. The number is changed only in the input; the system itself is as
    // it was read.
    return a.probe(Probe::StateNotOffered, s("部门预算计划用着它的编号"), [](World &w, HeaderCase &c) {
        planNames(w, c.id);
        c.in.number = w.unique(s("TXW"));
    });
}

// The values a header write takes: a category that is not there (by name in
// the window's functions, by code in the class's), a type and a control
// outside their lists, a number with blanks, and 5,000 characters in the
// text `longOne`.
Add<HeaderCase> &headerValues(Add<HeaderCase> &a, bool byCode, QString bs::HeaderInput::*longOne, const char *label) {
    // One list of value probes for window and class entries. `byCode` picks the label and the
    // unknown value for the category, and `longOne` points at the text that gets the 5,000
    // characters: the name where a header is made, the remark where one is changed. Each probe
    // spoils a single field of an input that is otherwise accepted.
    return a
        .probe(Probe::CodeMissing, s(byCode ? "部门类别代号不存在" : "部门类别不存在"),
               [byCode](World &, HeaderCase &c) { c.in.categoryName = s(byCode ? "NO-SUCH" : "无此类别"); })
        .probe(Probe::CodeMissing, s("预算类型不在列表中"), [](World &, HeaderCase &c) { c.in.budgetType = s("abc"); })
        .probe(Probe::CodeMissing, s("预算控制不在列表中"), [](World &, HeaderCase &c) { c.in.control = s("xyz"); })
        .sound(Probe::CodeWithBlanks, s("体系编号带空格"),
               [](World &, HeaderCase &c) { c.in.number = s(" ") + c.in.number + s(" "); }, numberTrimmed())
        .probe(Probe::LongText, s(label), [longOne](World &, HeaderCase &c) { c.in.*longOne = longText(); })
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, kOneRow);
}

// A write that takes no value but the record as read.
template <class Ctx>
Add<Ctx> &noValues(Add<Ctx> &a) {
    // Used by the entries that end or delete a system: their act passes the image, the acting user
    // and at most a date, so there is no code or text to spoil.
    return a.na({Probe::CodeMissing, Probe::CodeWithBlanks}, kNoCode).na(Probe::LongText, kNoText).na(Probe::ThreeDecimals, kNoAmount);
}

const QString kNoImage = s("makes a new record and takes no image");

// Runs while the program starts, and the bool is there only so that the lambda is called. Each Add
// below is a temporary, which lives to the end of its full statement and then pushes its entry
// into the table. The helpers hand on references to it, so a whole chain has to stay within one
// statement.
const bool kHeaders = [] {
    keptBy(headerValues(Add<HeaderCase>("plan::budgetsystem::addSystem", "plan", "预算体系索引")
                            .arrange([](World &w, HeaderCase &c) {
                                // Nothing is stored in advance except the writer: the input is new
                                // and the call makes the first record of this number.
                                c.in = header(w);
                                c.who = writer(w);
                            })
                            .act([](World &w, HeaderCase &c) {
                                return Outcome::of(bs::addSystem(w.db, c.in, c.who.acting()));
                            })
                            .na({Probe::ChangedMeanwhile, Probe::DeletedMeanwhile, Probe::StateNotOffered}, kNewRecord)
                            .na(Probe::OtherRowImage, kNoImage),
                        false, &bs::HeaderInput::name, "体系名称五千字"),
           superuserWroteNumbered);

    // The helpers are called from the inside out: first the entry with its arrange and act, then
    // the probes of a changed header, of the number in use, of the values, and last those of the
    // acting user.
    keptBy(headerValues(renumberedWhilePlanned(meanwhile(
                            Add<HeaderCase>("plan::budgetsystem::modifySystem", "plan", "预算体系索引")
                                .arrange(storedHeader)
                                .act([](World &w, HeaderCase &c) {
                                    // The record to change comes from the image and its new values
                                    // from the input. The two speak of the same system until
                                    // otherSystemsImage exchanges the image.
                                    return Outcome::of(bs::modifySystem(w.db, *c.asRead, c.in, c.who.acting()));
                                })
                                .checkDone([](World &w, HeaderCase &c) {
                                    // The remark is the field storedHeader changed in the input,
                                    // so finding it stored shows that the plain call wrote and was
                                    // not merely accepted.
                                    EXPECT_EQ(w.db.scalar(s("SELECT 备注 FROM 预算体系索引 WHERE ID = ?"), {c.id}).toString(),
                                              c.in.remark);
                                })
                                // The other's image with this one's number and name: both are taken.
                                .probe(Probe::OtherRowImage, s("另一体系的映像"), otherSystemsImage))),
                        false, &bs::HeaderInput::remark, "备注五千字"),
           superuserWroteHeader);

    // The call names its system by the image alone. With another system's image it is a proper
    // request to end that system, so the probe is a sound one and otherEnded checks which of the
    // two was ended.
    keptBy(noValues(meanwhile(Add<HeaderCase>("plan::budgetsystem::endSystem", "plan", "预算体系索引")
                                  .arrange(storedHeader)
                                  .act([](World &w, HeaderCase &c) {
                                      // The end date passed is the server's date, as read by
                                      // World, and not the clock of the machine that runs the
                                      // tests.
                                      return Outcome::of(bs::endSystem(w.db, *c.asRead, w.today, c.who.acting()));
                                  })
                                  .sound(Probe::OtherRowImage, s("另一体系的映像"), otherSystemsImage, otherEnded)
                                  .na(Probe::StateNotOffered, s("every system may be ended, or put back in force, by the same button"))
                                  .na(Probe::SameRowTwice, kOneRow))),
           superuserWroteHeader);

    keptBy(noValues(meanwhile(Add<HeaderCase>("plan::budgetsystem::deleteSystem", "plan", "预算体系索引")
                                  .arrange([](World &w, HeaderCase &c) {
                                      // The image is read first, and the row and the step are
                                      // added after it. The plain call must still go through with
                                      // that image, and it then has something under the header to
                                      // delete.
                                      storedHeader(w, c);
                                      appendRow(w, c.id, "5010201");
                                      stepOnSystem(w, c.id, w.actor());
                                  })
                                  .act([](World &w, HeaderCase &c) {
                                      return Outcome::of(bs::deleteSystem(w.db, *c.asRead, c.who.acting()));
                                  })
                                  .checkDone([](World &w, HeaderCase &c) {
                                      // The count goes by the system's ID, which stays known to
                                      // the case after the header itself is gone. Row and step
                                      // were put there by the arrange, so a 0 means that they were
                                      // deleted.
                                      EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 预算体系明细表 WHERE 体系ID = ?"), {c.id}).toInt(), 0);
                                      EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 预算审核路径设置 WHERE 体系ID = ?"), {c.id}).toInt(), 0);
                                  })
                                  .sound(Probe::OtherRowImage, s("另一体系的映像"), otherSystemsImage, otherDeleted)
                                  .probe(Probe::StateNotOffered, s("部门预算计划用着它"),
                                         [](World &w, HeaderCase &c) { planNames(w, c.id); })
                                  .na(Probe::SameRowTwice, s("deletes one system with what is under it")))),
           systemGone);

    // Here `id` and the image are the source of the copy and the input is the header of the new
    // system. That is why the probes of a changed or deleted system strike the source, while those
    // of the values strike the copy.
    keptBy(headerValues(Add<HeaderCase>("plan::budgetsystem::copySystem", "plan", "预算体系索引")
                            .arrange([](World &w, HeaderCase &c) {
                                // Three rows and one step are added before the image is read, so
                                // the source is complete when the case takes hold of it.
                                c.id = systemWithRows(w);
                                stepOnSystem(w, c.id, w.actor());
                                c.asRead = sysImage(w.db, c.id);
                                c.in = header(w);
                                c.who = writer(w);
                            })
                            .act([](World &w, HeaderCase &c) {
                                return Outcome::of(bs::copySystem(w.db, *c.asRead, c.in, c.who.acting()));
                            })
                            .checkDone([](World &w, HeaderCase &c) {
                                // The act keeps no ID of the copy, so its rows are counted through
                                // a join on the number the case gave it. Three is the number of
                                // rows systemWithRows made in the source.
                                EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 预算体系明细表 d INNER JOIN 预算体系索引 i "
                                                        "ON i.ID = d.体系ID WHERE i.体系编号 = ?"),
                                                      {c.in.number})
                                              .toInt(),
                                          3);
                            })
                            .probe(Probe::ChangedMeanwhile, s("源体系名称被改"), changedName)
                            .probe(Probe::DeletedMeanwhile, s("源体系被删"), deletedSystem)
                            // The other system, without rows, is the one copied.
                            .sound(Probe::OtherRowImage, s("另一体系的映像"), otherSystemsImage,
                                   [](World &w, HeaderCase &c) {
                                       // The image is that of a system fresh from newSystem, which
                                       // has no rows. A copy with 0 rows shows that the image
                                       // decided the source; 3 would mean that the case's own
                                       // system had been copied.
                                       EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 预算体系明细表 d INNER JOIN 预算体系索引 i "
                                                               "ON i.ID = d.体系ID WHERE i.体系编号 = ?"),
                                                             {c.in.number})
                                                     .toInt(),
                                                 0);
                                   })
                            // A plan of the copy would wait for ever at a step nobody can answer.
                            .probe(Probe::StateNotOffered, s("源体系的审批岗位已终止"),
                                   [](World &w, HeaderCase &c) {
                                       // The order matters. The step is added while its post can
                                       // still be answered, since addPlanStep refuses a post that
                                       // has ended and stepOnSystem would throw. The image is read
                                       // again before the post ends, so that the refusal comes
                                       // from the post and not from an image out of date.
                                       const Actor ended = w.actor();
                                       stepOnSystem(w, c.id, ended);
                                       c.asRead = sysImage(w.db, c.id);
                                       w.unseat(ended, Probe::PostEnded);
                                   })
                            .probe(Probe::StateNotOffered, s("源体系的审批岗位无人"),
                                   [](World &w, HeaderCase &c) {
                                       // As above, with a post that loses its holder after the
                                       // step was stored and the image read.
                                       const Actor vacant = w.actor();
                                       stepOnSystem(w, c.id, vacant);
                                       c.asRead = sysImage(w.db, c.id);
                                       w.unseat(vacant, Probe::PostVacant);
                                   }),
                        false, &bs::HeaderInput::name, "体系名称五千字"),
           superuserWroteNumbered);

    // The data class's header writes, which the window's functions use; the
    // class takes the category by its code.
    keptBy(headerValues(Add<HeaderCase>("cmdlYSTX::InsertYSTXInfo", "plan", "预算体系索引")
                            .arrange([](World &w, HeaderCase &c) {
                                c.in = header(w);
                                // header() puts the category's name here, but this function takes
                                // its code, so the field is overwritten with the code of the same
                                // category.
                                c.in.categoryName = categoryCode(w);
                                c.who = writer(w);
                            })
                            .act([](World &w, HeaderCase &c) {
                                // The class takes the header as single values and not as a
                                // HeaderInput; the case still keeps them in one, so that
                                // headerValues can spoil the same fields as for the window's
                                // functions.
                                return Outcome::of(cmdlYSTX(w.db).InsertYSTXInfo(c.in.number, c.in.name, c.in.categoryName,
                                                                                 c.in.budgetType, c.in.control, w.today,
                                                                                 c.in.remark, c.in.planWord, c.who.acting()));
                            })
                            .na({Probe::ChangedMeanwhile, Probe::DeletedMeanwhile, Probe::StateNotOffered}, kNewRecord)
                            .na(Probe::OtherRowImage, kNoImage),
                        true, &bs::HeaderInput::name, "体系名称五千字"),
           superuserWroteNumbered);

    keptBy(headerValues(renumberedWhilePlanned(meanwhile(
                            Add<HeaderCase>("cmdlYSTX::UpdateYSTXInfo", "plan", "预算体系索引")
                                .arrange([](World &w, HeaderCase &c) {
                                    // storedHeader has to come first, because it fills the whole
                                    // input, the category's name included; the code set before it
                                    // would be lost.
                                    storedHeader(w, c);
                                    c.in.categoryName = categoryCode(w);
                                })
                                .act([](World &w, HeaderCase &c) {
                                    // The image stays the first argument here too, so the probes
                                    // of a changed, deleted or exchanged header are the same as
                                    // for modifySystem.
                                    return Outcome::of(cmdlYSTX(w.db).UpdateYSTXInfo(
                                        *c.asRead, c.in.number, c.in.name, c.in.categoryName, c.in.budgetType,
                                        c.in.control, w.today, c.in.remark, c.in.planWord, c.who.acting()));
                                })
                                .probe(Probe::OtherRowImage, s("另一体系的映像"), otherSystemsImage))),
                        true, &bs::HeaderInput::remark, "备注五千字"),
           superuserWroteHeader);

    keptBy(noValues(meanwhile(Add<HeaderCase>("cmdlYSTX::StopYSTX", "plan", "预算体系索引")
                                  .arrange(storedHeader)
                                  .act([](World &w, HeaderCase &c) {
                                      // No date is passed, unlike endSystem. The check for another
                                      // system's image is the same: that one gets the end date and
                                      // the case's own stays without.
                                      return Outcome::of(cmdlYSTX(w.db).StopYSTX(*c.asRead, c.who.acting()));
                                  })
                                  .sound(Probe::OtherRowImage, s("另一体系的映像"), otherSystemsImage, otherEnded)
                                  .na(Probe::StateNotOffered, s("every system may be ended"))
                                  .na(Probe::SameRowTwice, kOneRow))),
           superuserWroteHeader);

    keptBy(noValues(meanwhile(Add<HeaderCase>("cmdlYSTX::DeleteYSTX", "plan", "预算体系索引")
                                  .arrange(storedHeader)
                                  .act([](World &w, HeaderCase &c) {
                                      // The arrange makes a header with nothing under it, so this
                                      // entry tests the deletion of the header; rows and steps
                                      // under it are the matter of the deleteSystem entry.
                                      return Outcome::of(cmdlYSTX(w.db).DeleteYSTX(*c.asRead, c.who.acting()));
                                  })
                                  .sound(Probe::OtherRowImage, s("另一体系的映像"), otherSystemsImage, otherDeleted)
                                  .probe(Probe::StateNotOffered, s("部门预算计划用着它"),
                                         [](World &w, HeaderCase &c) { planNames(w, c.id); })
                                  .na(Probe::SameRowTwice, kOneRow))),
           systemGone);
    return true;
}();

// --------------------------------------------------------------------- rows

struct RowCase {
    // `id` is the row the case works on. It stays 0 where a row is added, because the act does not
    // keep the new row's ID; the checks then search by system and subject.
    qint64 sys = 0, id = 0;
    // The system's header as read. Row writes take it beside the row's own image, so a renamed
    // system is enough to have them refused.
    std::optional<bs::SystemImage> system;
    // The image of the single row a write changes or deletes; empty in the entries that add a row,
    // save an order or work from a subject.
    std::optional<bs::RowImage> asRead;
    std::optional<db::ListImage<bs::SubjectRow>> rows;  // every row as the page read them
    bs::RowInput in;
    // The rows in the order wanted, each with its ID and a number. An ID of 0 stands for the row
    // about to be added.
    std::vector<bs::OrderEntry> order;
    // Refers to rows by their number in the system: R1E is the first row, R2E the second.
    QString formula;
    // The IDs of the rows in reading order, which saveFormula takes beside the formula; a row
    // listed twice among them must be refused.
    std::vector<qint64> ids;
    Actor who;
};

// A system with rows, as the row page reads it, and the case's writer.
void rowsOf(World &w, RowCase &c) {
    // The header and the row list are read after the last row was added, so both are current when
    // the act runs, unless a probe changes something in between.
    c.sys = systemWithRows(w);
    c.system = sysImage(w.db, c.sys);
    c.rows = rowList(w.db, c.sys);
    c.who = writer(w);
}

// The second row as the row editor reads it, its remark changed.
void editedRow(World &w, RowCase &c) {
    // The input repeats the subject and the name the second row was stored with and changes its
    // remark. A plain update therefore moves no row and renames nothing, and the remark alone
    // shows that it wrote.
    rowsOf(w, c);
    c.id = rowIds(w.db, c.sys)[1];
    c.asRead = rowImage(w.db, c.id);
    c.in = rowInput("5010202");
    c.in.remark = s("改过的备注");
    c.order = listed(w.db, c.sys);
}

// The row's formula as another workstation's formula page saves it.
void formulaSavedMeanwhile(World &w, RowCase &c) {
    // Strikes the row the case holds: the second one after editedRow, the third after formulaRow.
    // Both columns are set, so a row that had no formula becomes a formula row under the hands of
    // the one editing it.
    w.other.exec(s("UPDATE 预算体系明细表 SET 是否有公式 = 1, 公式 = 'R1E*2' WHERE ID = ?"), {c.id});
}
void renamedMeanwhile(World &w, RowCase &c) {
    // A change to a column the case does not touch, which writes back the name as it was read. The
    // update has to be refused, or it would put the old name over the new one.
    w.other.exec(s("UPDATE 预算体系明细表 SET 科目名称 = '另一工作站的名称' WHERE ID = ?"), {c.id});
}
void rowDeletedMeanwhile(World &w, RowCase &c) {
    w.other.exec(s("DELETE FROM 预算体系明细表 WHERE ID = ?"), {c.id});
}
void rowAddedMeanwhile(World &w, RowCase &c) {
    // The other workstation reads the system afresh and adds its row through addRow itself. Its
    // images are current, so its write goes through, and what is out of date afterwards is the
    // list the case read before.
    std::vector<bs::OrderEntry> theirs = listed(w.other, c.sys);
    theirs.push_back({0, 0});
    ASSERT_TRUE(bs::addRow(w.other, sysImage(w.other, c.sys), rowList(w.other, c.sys), rowInput("5010204"), theirs,
                           keeper(w).acting()).isDone());
}
void systemRenamedMeanwhile(World &w, RowCase &c) {
    // Leaves every row as it was and changes the header they stand under, so it tests the system
    // image alone.
    w.other.exec(s("UPDATE 预算体系索引 SET 体系名称 = ? WHERE ID = ?"), {w.unique(s("别名")), c.sys});
}
void rowsSystemDeleted(World &w, RowCase &c) {
    // The rows stay in their table without a header; a write that looked only at the rows would
    // not notice that the system is gone.
    w.other.exec(s("DELETE FROM 预算体系索引 WHERE ID = ?"), {c.sys});
}
// The third row's formula, as another workstation's formula page saves it.
void thirdFormulaSavedMeanwhile(World &w, RowCase &c) {
    // The third row is looked up here and not taken from `id`, because the entries using this
    // probe hold no row, or hold the second one.
    w.other.exec(s("UPDATE 预算体系明细表 SET 公式 = 'R1E+R2E' WHERE ID = ?"), {rowIds(w.db, c.sys)[2]});
}
// The row the case holds is a row of another system.
void otherSystemsRow(World &w, RowCase &c) {
    // The system, the row list and `id` stay the case's own, and the image alone comes from
    // elsewhere. It is a true and current image, so it must be refused for not belonging to the
    // system, not for being out of date.
    const qint64 other = systemWithRows(w);
    c.asRead = rowImage(w.db, rowIds(w.db, other)[1]);
}
// The system the case holds is another one.
void otherSystem(World &w, RowCase &c) { c.system = sysImage(w.db, newSystem(w)); }
// Puts a second copy of the first entry in front: {a, 1}, {b, 2} becomes {a, 1}, {a, 1}, {b, 2}.
// The list still names every row it named before, so the double entry is its only error.
void listedTwice(World &, RowCase &c) { c.order.insert(c.order.begin(), c.order.front()); }
// A null member pointer means that the row's ID is not known. The search then goes by system and
// trimmed subject, and the condition on the ID and its bound value are both left out, which keeps
// the question marks and the values equal in number. With a member given, the very row that was
// edited must carry the subject.
std::function<void(World &, RowCase &)> subjectTrimmed(qint64 RowCase::*which = &RowCase::id) {
    return [which](World &w, RowCase &c) {
        const qint64 id = which ? c.*which : 0;
        EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 预算体系明细表 WHERE 体系ID = ? AND 明细科目代号 = ?%1")
                                  .arg(id ? s(" AND ID = ?") : QString()),
                              id ? QVariantList{c.sys, c.in.subject.trimmed(), id} : QVariantList{c.sys, c.in.subject.trimmed()})
                      .toInt(),
                  1);
    };
}
// 5010204 is a subject none of the three rows uses, so the trimmed code meets no row of the
// system.
void subjectWithBlanks(World &, RowCase &c) { c.in.subject = s(" 5010204 "); }
void subjectMissing(World &, RowCase &c) { c.in.subject = s("NO-SUCH"); }
void nameTooLong(World &, RowCase &c) { c.in.name = longText(); }
// The row the case wrote (its own, or the one added under its system)
// names the superuser as its operator.
void superuserWroteRow(World &w, RowCase &c) { EXPECT_EQ(operatorOf(w, "预算体系明细表", c.id), core::kSuperuserId); }
// The new row's ID is not known to the case, so it is found by its system and the subject 5010204,
// which the entries that add a row put into the input.
void superuserAddedRow(World &w, RowCase &c) {
    EXPECT_EQ(w.db.scalar(s("SELECT czydh FROM 预算体系明细表 WHERE 体系ID = ? AND 明细科目代号 = '5010204'"), {c.sys})
                  .toString(),
              core::kSuperuserId);
}
// Goes by the ID alone, so a row that had merely been moved to another place would still be
// counted.
void rowGone(World &w, RowCase &c) {
    EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 预算体系明细表 WHERE ID = ?"), {c.id}).toInt(), 0);
}

// The values a row write takes from its lists and references: an extraction
// reference to no row of the system (of three rows), or no reference at
// all, and a data source outside its list; besides its subject code.
template <class Ctx>
Add<Ctx> &rowValues(Add<Ctx> &a) {
    // The rows are numbered from 1 to 3, so R0E lies before the first, R999E beyond the last, and
    // abc is no reference. The text is part of the label, which tells the three probes apart in a
    // message. The lambda keeps the pointer only, and string literals live as long as the program.
    for (const char *extraction : {"R999E", "R0E", "abc"})
        a.probe(Probe::CodeMissing, s("提取对应行") + s(extraction),
                [extraction](World &, Ctx &c) { c.in.extraction = s(extraction); });
    // These two complete the values a row takes from elsewhere. subjectMissing is a function on
    // RowCase, so the template can in effect be used with that case type only.
    return a.probe(Probe::CodeMissing, s("数据来源abc"), [](World &, Ctx &c) { c.in.source = s("abc"); })
        .probe(Probe::CodeMissing, s("科目代码不存在"), subjectMissing);
}

// The formula page on the third row, marked as a formula row.
void formulaRow(World &w, RowCase &c) {
    // The formula R1E+R2E refers to the two rows before the one that holds it, so it is complete
    // and does not refer to itself.
    rowsOf(w, c);
    c.ids = rowIds(w.db, c.sys);
    c.id = c.ids[2];
    c.asRead = rowImage(w.db, c.id);
    c.formula = s("R1E+R2E");
}
// The formula the case wrote is stored with its copy, which names the
// superuser as its operator.
void superuserWroteFormula(World &w, RowCase &c) {
    // A saved formula stands in two places, in the row's own column and as a copy in 公式表. Both are
    // checked, the text in the row and the operator in the copy.
    EXPECT_EQ(storedRow(w, c.id, "公式"), c.formula);
    EXPECT_EQ(w.db.scalar(s("SELECT czydh FROM 公式表 WHERE 体系明细ID = ?"), {c.id}).toString(), core::kSuperuserId);
}
template <class Ctx>
Add<Ctx> &formulaValues(Add<Ctx> &a) {
    // With three rows, R9E refers to none. The long formula is "R1E+" 1,250 times, which is 5,000
    // characters, and a closing 1, so it has 5,001 and does not end on an operator. longText()
    // would not do, because a run of Chinese characters could be refused as no formula at all.
    return a.probe(Probe::CodeMissing, s("公式引用体系没有的行"), [](World &, Ctx &c) { c.formula = s("R1E+R9E"); })
        .probe(Probe::CodeMissing, s("公式不合语法"), [](World &, Ctx &c) { c.formula = s("abc(("); })
        .probe(Probe::LongText, s("公式五千字"), [](World &, Ctx &c) { c.formula = QString(s("R1E+")).repeated(1250) + s("1"); });
}

template <class Ctx>
Add<Ctx> &rowsNa(Add<Ctx> &a, std::type_identity_t<std::function<void(World &, Ctx &)>> wrote) {
    // Adds to keptBy the two probes that apply to none of the entries built with it, so each entry
    // below has to name only the rest.
    return keptBy(a, wrote).na(Probe::StateNotOffered, kNoSystemState).na(Probe::ThreeDecimals, kNoAmount);
}

const QString kRowOfAnotherSystem = s("另一体系的行");
const QString kAnotherSystem = s("另一体系的映像");

// Registers the row entries in the same way as the headers: each chain is a temporary that pushes
// its entry at the end of its statement. The window's functions come first, then those of the data
// class over the same cases.
const bool kRows = [] {
    rowsNa(rowValues(Add<RowCase>("plan::budgetsystem::addRow", "plan", "预算体系明细表")
                         .arrange([](World &w, RowCase &c) {
                             rowsOf(w, c);
                             // The rows keep their order and the new one comes last, so the plain
                             // call gives it number 4.
                             c.order = listed(w.db, c.sys);
                             c.order.push_back({0, 0});
                             // Uses the free subject 5010204, which superuserAddedRow searches for
                             // and subjectTrimmed(nullptr) finds without an ID.
                             c.in = rowInput("5010204");
                         })
                         .act([](World &w, RowCase &c) {
                             return Outcome::of(bs::addRow(w.db, *c.system, *c.rows, c.in, c.order, c.who.acting()));
                         })
                         .probe(Probe::ChangedMeanwhile, s("另一工作站加了一行"), rowAddedMeanwhile)
                         .probe(Probe::ChangedMeanwhile, s("体系名称被改"), systemRenamedMeanwhile)
                         // A row the numbering moves, changed after the page read it.
                         .probe(Probe::ChangedMeanwhile, s("另一工作站存了第3行的公式"), thirdFormulaSavedMeanwhile)
                         .probe(Probe::DeletedMeanwhile, s("体系被删"), rowsSystemDeleted)
                         .probe(Probe::OtherRowImage, kAnotherSystem, otherSystem)
                         .sound(Probe::CodeWithBlanks, s("科目代码带空格"), subjectWithBlanks, subjectTrimmed(nullptr))
                         .probe(Probe::SameRowTwice, s("一行列了两次"), listedTwice)
                         .probe(Probe::LongText, s("科目名称五千字"), nameTooLong)),
           superuserAddedRow);

    rowsNa(rowValues(Add<RowCase>("plan::budgetsystem::updateRow", "plan", "预算体系明细表")
                         .arrange(editedRow)
                         .act([](World &w, RowCase &c) {
                             // Five things read earlier or chosen now come together: the header,
                             // the list of all rows, the edited row's image, the new values and
                             // the order. The probes make one of them wrong at a time.
                             return Outcome::of(bs::updateRow(w.db, *c.system, *c.rows, *c.asRead, c.in, c.order, c.who.acting()));
                         })
                         .checkDone([](World &w, RowCase &c) { EXPECT_EQ(storedRow(w, c.id, "备注"), c.in.remark); })
                         .probe(Probe::ChangedMeanwhile, s("另一工作站存了公式"), formulaSavedMeanwhile)
                         .probe(Probe::ChangedMeanwhile, s("另一工作站改了名称"), renamedMeanwhile)
                         .probe(Probe::ChangedMeanwhile, s("体系名称被改"), systemRenamedMeanwhile)
                         .probe(Probe::DeletedMeanwhile, s("被删"), rowDeletedMeanwhile)
                         .probe(Probe::OtherRowImage, kRowOfAnotherSystem, otherSystemsRow)
                         .sound(Probe::CodeWithBlanks, s("科目代码带空格"), subjectWithBlanks, subjectTrimmed())
                         .probe(Probe::SameRowTwice, s("一行列了两次"), listedTwice)
                         .probe(Probe::LongText, s("科目名称五千字"), nameTooLong)),
           superuserWroteRow);

    rowsNa(Add<RowCase>("plan::budgetsystem::saveOrder", "plan", "预算体系明细表")
               .arrange([](World &w, RowCase &c) {
                   rowsOf(w, c);
                   // The first row goes to the end: {a, 1}, {b, 2}, {c, 3} becomes {b, 2}, {c, 3},
                   // {a, 1}. The numbers in the entries travel with their rows, yet the check
                   // below expects the front row, which still carries 2, to be stored as 1; the
                   // place in the list decides.
                   c.order = listed(w.db, c.sys);
                   std::rotate(c.order.begin(), c.order.begin() + 1, c.order.end());
               })
               .act([](World &w, RowCase &c) {
                   return Outcome::of(bs::saveOrder(w.db, *c.system, *c.rows, c.order, c.who.acting()));
               })
               .probe(Probe::ChangedMeanwhile, s("另一工作站加了一行"), rowAddedMeanwhile)
               // Row 3, which the numbering moves, changed after the page read it.
               .probe(Probe::ChangedMeanwhile, s("另一工作站存了第3行的公式"), thirdFormulaSavedMeanwhile)
               .probe(Probe::DeletedMeanwhile, s("一行被删"),
                      [](World &w, RowCase &c) {
                          // After the rotation the front entry is the row that was second. The
                          // order the case passes still names it, and so does the list it read.
                          w.other.exec(s("DELETE FROM 预算体系明细表 WHERE ID = ?"), {c.order.front().id});
                      })
               .probe(Probe::OtherRowImage, kAnotherSystem, otherSystem)
               .probe(Probe::SameRowTwice, s("一行列了两次"), listedTwice)
               .na({Probe::CodeMissing, Probe::CodeWithBlanks}, kNoCode)
               .na(Probe::LongText, kNoText),
           [](World &w, RowCase &c) { EXPECT_EQ(w.db.scalar(s("SELECT 序 FROM 预算体系明细表 WHERE ID = ?"), {c.order[0].id}).toInt(), 1); });

    rowsNa(Add<RowCase>("plan::budgetsystem::deleteRow", "plan", "预算体系明细表")
               .arrange([](World &w, RowCase &c) {
                   // editedRow lists all three rows. The row to be deleted is taken out, at index
                   // 1, so the order names those that stay: {a, 1}, {c, 3}. The probe for the same
                   // row twice puts the deleted row back into this list, which has to be refused.
                   editedRow(w, c);
                   c.order.erase(c.order.begin() + 1);
               })
               .act([](World &w, RowCase &c) {
                   // The row list is passed beside the row's own image, because the rows after the
                   // deleted one get new numbers.
                   return Outcome::of(bs::deleteRow(w.db, *c.system, *c.rows, *c.asRead, c.order, c.who.acting()));
               })
               .probe(Probe::ChangedMeanwhile, s("另一工作站存了公式"), formulaSavedMeanwhile)
               .probe(Probe::DeletedMeanwhile, s("被删"), rowDeletedMeanwhile)
               .probe(Probe::OtherRowImage, kRowOfAnotherSystem, otherSystemsRow)
               .probe(Probe::SameRowTwice, s("删的行又列在顺序里"),
                      [](World &, RowCase &c) { c.order.push_back({c.id, 2}); })
               .na({Probe::CodeMissing, Probe::CodeWithBlanks}, kNoCode)
               .na(Probe::LongText, kNoText),
           rowGone);

    rowsNa(formulaValues(Add<RowCase>("plan::budgetsystem::saveFormula", "plan", "预算体系明细表")
                             .arrange(formulaRow)
                             .act([](World &w, RowCase &c) {
                                 // Takes the header, the list and the row as read, and the row IDs
                                 // in order, which give R1E and R2E their meaning.
                                 return Outcome::of(bs::saveFormula(w.db, *c.system, *c.rows, *c.asRead, c.formula, c.ids, c.who.acting()));
                             })
                             .checkDone([](World &w, RowCase &c) { EXPECT_EQ(storedRow(w, c.id, "公式"), c.formula); })
                             .probe(Probe::ChangedMeanwhile, s("另一工作站存了公式"), formulaSavedMeanwhile)
                             .probe(Probe::DeletedMeanwhile, s("被删"), rowDeletedMeanwhile)
                             .probe(Probe::OtherRowImage, kRowOfAnotherSystem, otherSystemsRow)
                             .probe(Probe::SameRowTwice, s("一行列了两次"), [](World &, RowCase &c) { c.ids.push_back(c.ids.front()); })
                             .na(Probe::CodeWithBlanks, s("a formula is built on its keypad and holds no blanks"))),
           superuserWroteFormula);

    keptBy(Add<RowCase>("plan::budgetsystem::saveProfitFormula", "plan", "预算体系索引")
               .arrange([](World &w, RowCase &c) {
                   formulaRow(w, c);
                   // formulaRow only prepares the formula in the case, while this write works from
                   // what is stored, so the formula has to be saved first. That leaves the row
                   // image and the list out of date, which does no harm: the act passes neither,
                   // and the header image is still accepted.
                   ASSERT_TRUE(bs::saveFormula(w.db, *c.system, *c.rows, *c.asRead, c.formula, c.ids, keeper(w).acting()).isDone());
                   // The subject of the third row, the one whose formula has just been stored.
                   c.in.subject = s("5010203");
               })
               .act([](World &w, RowCase &c) {
                   // Names the row by its subject and passes no row image. A changed header is
                   // refused, but a formula changed meanwhile is not: the write then uses the one
                   // now stored.
                   return Outcome::of(bs::saveProfitFormula(w.db, *c.system, c.in.subject, c.who.acting()));
               })
               .probe(Probe::ChangedMeanwhile, s("体系名称被改"), systemRenamedMeanwhile)
               .sound(Probe::ChangedMeanwhile, s("另一工作站改了公式"),
                      [](World &w, RowCase &c) {
                          // The fixture stored R1E+R2E; R2E*3 differs from it, so the check can
                          // tell the formula now in the table from the one the case had seen.
                          w.other.exec(s("UPDATE 预算体系明细表 SET 公式 = 'R2E*3' WHERE ID = ?"), {c.id});
                      },
                      [](World &w, RowCase &c) {  // the expansion of the formula as stored
                          EXPECT_EQ(w.db.scalar(s("SELECT 利润计算公式 FROM 预算体系索引 WHERE ID = ?"), {c.sys}).toString(),
                                    s("R2E*3"));
                      })
               .probe(Probe::DeletedMeanwhile, s("体系被删"), rowsSystemDeleted)
               .probe(Probe::OtherRowImage, kAnotherSystem, otherSystem)
               .probe(Probe::CodeMissing, s("科目不在体系中"), [](World &, RowCase &c) { c.in.subject = s("NO-SUCH"); })
               .probe(Probe::CodeWithBlanks, s("科目代码带空格"),  // looked up exactly, as the page compares it
                      [](World &, RowCase &c) { c.in.subject = s(" 5010203 "); })
               .probe(Probe::LongText, s("科目五千字"), [](World &, RowCase &c) { c.in.subject = longText(); })
               .na(Probe::StateNotOffered, kNoSystemState)
               .na(Probe::ThreeDecimals, kNoAmount)
               .na(Probe::SameRowTwice, s("takes one subject")),
           [](World &w, RowCase &c) {
               // Rows 1 and 2 hold no formula of their own, so there is nothing to put in their
               // place, and the system must hold the text R1E+R2E unchanged.
               EXPECT_EQ(w.db.scalar(s("SELECT 利润计算公式 FROM 预算体系索引 WHERE ID = ?"), {c.sys}).toString(), c.formula);
           });

    // The data class's row writes.
    const auto insertRow = [](World &w, RowCase &c) {
        // Takes no order: the class's function has no argument for one, so this entry has no probe
        // of a row listed twice. The row list is passed all the same, and a row added by another
        // workstation makes it out of date.
        return Outcome::of(cmdlYSTX(w.db).InsertYSJHTXInfo(*c.system, *c.rows, c.in.hasFormula, c.in.subject, c.in.name, c.in.source,
                                                           c.in.extraction, QString(), s("0"), w.today, c.in.remark,
                                                           c.who.acting()));
    };
    rowsNa(rowValues(Add<RowCase>("cmdlYSTX::InsertYSJHTXInfo", "plan", "预算体系明细表")
                         .arrange([](World &w, RowCase &c) {
                             rowsOf(w, c);
                             // The row's subject is again the free 5010204, so superuserAddedRow
                             // serves this entry as it does addRow.
                             c.in = rowInput("5010204");
                         })
                         .act(insertRow)
                         .probe(Probe::ChangedMeanwhile, s("体系名称被改"), systemRenamedMeanwhile)
                         // Its extraction reference names a row by the numbering read.
                         .probe(Probe::ChangedMeanwhile, s("另一工作站加了一行"), rowAddedMeanwhile)
                         .probe(Probe::DeletedMeanwhile, s("体系被删"), rowsSystemDeleted)
                         // The rows read are another system's.
                         .probe(Probe::OtherRowImage, kAnotherSystem, otherSystem)
                         .sound(Probe::CodeWithBlanks, s("科目代码带空格"), subjectWithBlanks, subjectTrimmed(nullptr))
                         .probe(Probe::LongText, s("科目名称五千字"), nameTooLong)
                         .na(Probe::SameRowTwice, kOneRow)),
           superuserAddedRow);

    rowsNa(rowValues(Add<RowCase>("cmdlYSTX::UpdateYSJHTXInfo", "plan", "预算体系明细表")
                         .arrange(editedRow)
                         .act([](World &w, RowCase &c) {
                             // The same edited row as for updateRow, passed as single values and
                             // without an order. A change to the third row is still refused,
                             // although the second is being edited, because the whole list was
                             // read and is compared.
                             return Outcome::of(cmdlYSTX(w.db).UpdateYSJHTXInfo(
                                 *c.system, *c.rows, *c.asRead, c.in.hasFormula, c.in.subject, c.in.name, c.in.source,
                                 c.in.extraction, QString(), s("0"), w.today, c.in.remark, c.who.acting()));
                         })
                         .probe(Probe::ChangedMeanwhile, s("另一工作站存了公式"), formulaSavedMeanwhile)
                         .probe(Probe::ChangedMeanwhile, s("另一工作站存了第3行的公式"), thirdFormulaSavedMeanwhile)
                         .probe(Probe::DeletedMeanwhile, s("被删"), rowDeletedMeanwhile)
                         .probe(Probe::OtherRowImage, kRowOfAnotherSystem, otherSystemsRow)
                         .sound(Probe::CodeWithBlanks, s("科目代码带空格"), subjectWithBlanks, subjectTrimmed())
                         .probe(Probe::LongText, s("科目名称五千字"), nameTooLong)
                         .na(Probe::SameRowTwice, kOneRow)),
           superuserWroteRow);

    using RowWrite = db::WriteResult (*)(const cmdlYSTX &, const bs::SystemImage &,
                                         const db::ListImage<bs::SubjectRow> &, const bs::RowImage &,
                                         const core::ActingUser &);
    // Ending and deleting a row take the same arguments, so one chain serves both. The lambdas
    // capture nothing and so convert to the plain function pointer RowWrite. Each pass makes its
    // own Add, which enters the table at the end of the statement.
    for (const auto &[name, write, wrote] :
         std::vector<std::tuple<const char *, RowWrite, void (*)(World &, RowCase &)>>{
             {"cmdlYSTX::StopYSJHTX",
              [](const cmdlYSTX &d, const bs::SystemImage &sys, const db::ListImage<bs::SubjectRow> &rows,
                 const bs::RowImage &r, const core::ActingUser &u) { return d.StopYSJHTX(sys, rows, r, u); },
              superuserWroteRow},
             {"cmdlYSTX::DeleteYSJHTX",
              [](const cmdlYSTX &d, const bs::SystemImage &sys, const db::ListImage<bs::SubjectRow> &rows,
                 const bs::RowImage &r, const core::ActingUser &u) { return d.DeleteYSJHTX(sys, rows, r, u); },
              rowGone}})
        rowsNa(Add<RowCase>(s(name), "plan", "预算体系明细表")
                   .arrange(editedRow)
                   .act([write = write](World &w, RowCase &c) {
                       // The pointer was copied into the lambda, since the act runs long after the
                       // loop and its tuples are gone.
                       return Outcome::of(write(cmdlYSTX(w.db), *c.system, *c.rows, *c.asRead, c.who.acting()));
                   })
                   .probe(Probe::ChangedMeanwhile, s("另一工作站存了公式"), formulaSavedMeanwhile)
                   // The row after it, which moves up, changed after the page read it.
                   .probe(Probe::ChangedMeanwhile, s("另一工作站存了第3行的公式"), thirdFormulaSavedMeanwhile)
                   .probe(Probe::DeletedMeanwhile, s("被删"), rowDeletedMeanwhile)
                   .probe(Probe::OtherRowImage, kRowOfAnotherSystem, otherSystemsRow)
                   .na({Probe::CodeMissing, Probe::CodeWithBlanks}, kNoCode)
                   .na(Probe::LongText, kNoText)
                   .na(Probe::SameRowTwice, kOneRow),
               wrote);

    // The entry names 公式表, the table of the copies, as the record written first, where saveFormula
    // names the table of the rows.
    rowsNa(formulaValues(Add<RowCase>("cmdlYSTX::InsertFormula", "plan", "公式表")
                             .arrange(formulaRow)
                             .act([](World &w, RowCase &c) {
                                 // The row IDs are not passed here, unlike saveFormula; the list
                                 // image is the only thing that says which rows the case read.
                                 return Outcome::of(cmdlYSTX(w.db).InsertFormula(*c.system, *c.rows, *c.asRead, c.formula, c.who.acting()));
                             })
                             .probe(Probe::ChangedMeanwhile, s("另一工作站存了公式"), formulaSavedMeanwhile)
                             .probe(Probe::ChangedMeanwhile, s("另一工作站改了第1行"),
                                    [](World &w, RowCase &c) {
                                        // Row 1 is not the row being written, but the formula
                                        // refers to it as R1E. Even a changed remark there must
                                        // have the write refused, since the list covers every row.
                                        w.other.exec(s("UPDATE 预算体系明细表 SET 备注 = '另一工作站' WHERE ID = ?"),
                                                     {c.ids[0]});
                                    })
                             .probe(Probe::DeletedMeanwhile, s("被删"), rowDeletedMeanwhile)
                             .probe(Probe::OtherRowImage, kRowOfAnotherSystem, otherSystemsRow)
                             .na(Probe::CodeWithBlanks, s("a formula holds no code"))
                             .na(Probe::SameRowTwice, s("replaces the one copy of one row"))),
           [](World &w, RowCase &c) {
               // Looks at the copy only. The operator found there is the superuser, where the
               // fixtures write as keeper(), so the copy came from this call.
               EXPECT_EQ(w.db.scalar(s("SELECT czydh FROM 公式表 WHERE 体系明细ID = ?"), {c.id}).toString(), core::kSuperuserId);
           });
    return true;
}();

// ===================================================================
// The approval paths: the plan approval steps and mode of a system, the
// budget-adjustment paths and their steps. These entries are the plan
// area's path writes; the budget system definition's own entries stand
// above and below.
// ===================================================================

const QString kKeptByTheWindow = s("the superuser has the budget system window: he keeps the paths too");

// The keeper's standing and right, and the superuser, who may write too
// (`check` confirms what he wrote).
template <class Ctx>
Add<Ctx> &keeperProbes(Add<Ctx> &a, std::type_identity_t<std::function<void(World &, Ctx &)>> check) {
    // Like keptBy, but for the cases that call their acting user `keeper`, since `post` is a
    // second actor there. The right is left at its default of true, so the NoRight probe is in.
    // The department and the file probe are left to the caller.
    return a.actor(&Ctx::keeper, {.superuser = true})
        .sound(Probe::Superuser, kKeptByTheWindow, [](World &w, Ctx &c) { c.keeper = w.superuser(); }, check);
}

template <class Ctx>
Add<Ctx> &stepsNa(Add<Ctx> &a) {
    // Three probes without meaning for any step of a path: the paths belong to no department, no
    // file receives them and a step has no amount.
    return a.na(Probe::OtherDepartment, kWholeInstitution).na(Probe::NotGbk, kNoFile).na(Probe::ThreeDecimals, kNoAmount);
}
template <class Ctx>
Add<Ctx> &noStepPost(Add<Ctx> &a) {
    // The four names can mean the keeper's post or the post a step stores. Here the second meaning
    // is declared not applicable, while keeperProbes runs the first, so an entry has both a probe
    // and a reason under one name.
    return a.na({Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother, Probe::EmployeeLeft},
                s("stores no post; the keeper's own standing is probed under the same names"));
}

// ------------------------------------------------------ plan approval steps

struct PlanStepCase {
    // `id` is the first step and `other` the second, in the order page 4 lists them.
    qint64 sys = 0, id = 0, other = 0;
    Actor keeper;  // who writes the path
    Actor post;    // the post the step stores
    bs::StepInput in;
    // The class's functions take the step number as text. The system has steps 1 and 2, so 3 is
    // free, 2 is taken by the other step, and abc is no number; the probes use the last two.
    QString number = s("3");
    std::optional<bs::SystemImage> system;  // as page 4 read it
    // The step the editor holds, and the second one, which the swaps need.
    std::optional<db::Image<bs::PlanApprovalStep>> step, otherStep;
    std::optional<db::ListImage<bs::PlanApprovalStep>> steps;  // every step as page 4 read them
};

// The system and its steps as page 4 reads them now.
void readPlanPath(World &w, PlanStepCase &c) {
    // Everything comes from one reading, so the header, the steps and the list agree with each
    // other. The path must have at least two steps; at() throws if it has not, where an index
    // would run past the end.
    const bs::PlanPath path = planPathOf(w.db, c.sys);
    c.system = path.system;
    c.id = path.steps.at(0).id;
    c.step = path.steps.at(0).image;
    c.other = path.steps.at(1).id;
    c.otherStep = path.steps.at(1).image;
    c.steps = path.stepsImage;
}

// A system with two steps; the step editor holds the first, and a new post.
void systemWithSteps(World &w, PlanStepCase &c) {
    // The path is read after both steps were added, so the images are current. The actor made last
    // adds a new post and changes nothing on the path. The input names that post, which neither
    // step uses, so an edit of the first step is seen in the table.
    c.sys = newSystem(w);
    c.keeper = pathKeeper(w);
    stepOnSystem(w, c.sys);
    stepOnSystem(w, c.sys);
    readPlanPath(w, c);
    c.post = w.actor();
    c.in = stepAt(c.post);
}

// Another system with two steps of its own: its path and steps as read.
bs::PlanPath anotherPlanPath(World &w) {
    // It has two steps like the case's own, so that a step can be taken from either place, and a
    // step added to it by mistake or on purpose makes three.
    const qint64 sys = newSystem(w);
    stepOnSystem(w, sys);
    stepOnSystem(w, sys);
    return planPathOf(w.db, sys);
}

// The argument is a QVariant, so that both an ID held by the case and the key of an image can be
// passed.
int stepCount(World &w, const QVariant &sys) {
    return w.db.scalar(s("SELECT COUNT(*) FROM 预算审核路径设置 WHERE 体系ID = ?"), {sys}).toInt();
}
int stepNumber(World &w, qint64 id) {
    return w.db.scalar(s("SELECT 环节序号 FROM 预算审核路径设置 WHERE ID = ?"), {id}).toInt();
}

// Changes the remark of the first step and leaves its number and post alone; that is enough to
// make its image out of date.
void stepChangedMeanwhile(World &w, PlanStepCase &c) {
    w.other.exec(s("UPDATE 预算审核路径设置 SET 备注 = '另一工作站改过' WHERE ID = ?"), {c.id});
}
void stepDeletedMeanwhile(World &w, PlanStepCase &c) {
    w.other.exec(s("DELETE FROM 预算审核路径设置 WHERE ID = ?"), {c.id});
}
// The steps are deleted before the header, so at no moment is there a step whose system is gone.
void systemDeletedMeanwhile(World &w, PlanStepCase &c) {
    w.other.exec(s("DELETE FROM 预算审核路径设置 WHERE 体系ID = ?"), {c.sys});
    w.other.exec(s("DELETE FROM 预算体系索引 WHERE ID = ?"), {c.sys});
}
// The mode of the system, which page 4 shows with its steps, changed.
void modeChangedMeanwhile(World &w, PlanStepCase &c) {
    // Changes the header row and no step. For setParallelApproval it is the very value the act
    // would write, and the call must still be refused, because the header is no longer as it was
    // read.
    w.other.exec(s("UPDATE 预算体系索引 SET 平行审批 = 1 WHERE ID = ?"), {c.sys});
}
void inApproval(World &w, PlanStepCase &c) { planInApproval(w, c.sys); }
// The step as read is another system's, under this system as read.
void otherSystemsStep(World &w, PlanStepCase &c) { c.step = anotherPlanPath(w).steps.at(0).image; }

// Another workstation changed or deleted the step the case read, or a plan
// of the system is in approval.
Add<PlanStepCase> &stepMeanwhile(Add<PlanStepCase> &a) {
    // Five probes shared by the writes that take a step's image. The one with a plan in approval
    // changes nothing on the path itself: its images are still current, and the refusal has to
    // come from the plan.
    return a.probe(Probe::ChangedMeanwhile, s("环节被改"), stepChangedMeanwhile)
        .probe(Probe::ChangedMeanwhile, s("审批方式被改"), modeChangedMeanwhile)
        .probe(Probe::DeletedMeanwhile, s("环节被删"), stepDeletedMeanwhile)
        .probe(Probe::StateNotOffered, s("有审核中的计划"), inApproval)
        .probe(Probe::OtherRowImage, s("另一体系的环节"), otherSystemsStep);
}
void deptMissing(World &, PlanStepCase &c) { c.in.departmentCode = s("NO-SUCH"); }
// Blanks go around the department and before the post. The trimmed codes are the ones in c.post,
// and storedAt compares with those.
void codesWithBlanks(World &, PlanStepCase &c) {
    c.in.departmentCode = s(" ") + c.in.departmentCode + s(" ");
    c.in.postCode = s(" ") + c.in.postCode;
}
void remarkTooLong(World &, PlanStepCase &c) { c.in.remark = longText(); }

// The step now stored (the case's, or the newest) names the post the case
// gave it, codes trimmed.
template <class Ctx>
std::function<void(World &, Ctx &)> storedAt(const char *table, qint64 Ctx::*which) {
    // With a null member pointer the step just added is taken to be the one with the highest ID,
    // so the check must run before another step is added to the table. It compares with the post
    // the case made and not with the input, which may have blanks around the code.
    return [table, which](World &w, Ctx &c) {
        const qint64 id = which ? c.*which : w.db.scalar(s("SELECT MAX(ID) FROM %1").arg(s(table))).toLongLong();
        EXPECT_EQ(w.db.scalar(s("SELECT 岗位编号 FROM %1 WHERE ID = ?").arg(s(table)), {id}).toString(), c.post.post);
    };
}
// Both checks are built here, above the registrations that copy them.
const auto kNewPlanStep = storedAt<PlanStepCase>("预算审核路径设置", nullptr);
const auto kEditedPlanStep = storedAt<PlanStepCase>("预算审核路径设置", &PlanStepCase::id);

// An add under another system's image: the step goes to that system.
Add<PlanStepCase> &addsUnderTheImage(Add<PlanStepCase> &a) {
    return a.sound(Probe::OtherRowImage, s("另一体系的映像"),
                   [](World &w, PlanStepCase &c) {
                       // Only the system image is exchanged, and an add takes no other image. The
                       // step has a proper place to go, so the write must succeed under the other
                       // system.
                       const bs::PlanPath other = anotherPlanPath(w);
                       c.system = other.system;
                   },
                   [](World &w, PlanStepCase &c) {
                       // The other system had two steps from anotherPlanPath and gets one more;
                       // the case's own keeps its two.
                       EXPECT_EQ(stepCount(w, c.system->key()), 3);
                       EXPECT_EQ(stepCount(w, c.sys), 2);
                   });
}

// Here each Add is a named variable, so that it can be passed through several statements. It
// enters the table when its destructor runs, as the lambda returns, and since locals are destroyed
// in reverse, the last one declared is entered first.
const bool kPlanSteps = [] {
    Add<PlanStepCase> add("plan::budgetsystem::addPlanStep", "plan", "预算审核路径设置");
    add.arrange(systemWithSteps)
        .act([](World &w, PlanStepCase &c) {
            return Outcome::of(bs::addPlanStep(w.db, c.keeper.acting(), *c.system, c.in));
        })
        .sound(Probe::ChangedMeanwhile, s("另一工作站先加了一个环节"),
               [](World &w, PlanStepCase &c) {
                   // The other workstation adds a step with the same system image. That image
                   // stays valid, because a new step leaves the header as it was. The case's own
                   // call therefore succeeds too and has to number its step after the one that
                   // came before it.
                   ASSERT_TRUE(bs::addPlanStep(w.other, c.keeper.acting(), *c.system, stepAt(w.actor())).isDone());
               },
               [](World &w, PlanStepCase &c) {  // after it, numbered 1..4
                   // Two steps from the fixture, one from the other workstation and one from the
                   // call must carry 1, 2, 3 and 4. Numbers given twice show up here: 1, 2, 3, 3
                   // has three distinct values, not four.
                   EXPECT_EQ(w.db.scalar(s("SELECT COUNT(DISTINCT 环节序号) FROM 预算审核路径设置 WHERE 体系ID = ? "
                                           "AND 环节序号 BETWEEN 1 AND 4"),
                                         {c.sys})
                                 .toInt(),
                             4);
               })
        .probe(Probe::ChangedMeanwhile, s("审批方式被改"), modeChangedMeanwhile)
        .probe(Probe::DeletedMeanwhile, s("体系被删"), systemDeletedMeanwhile)
        .probe(Probe::StateNotOffered, s("有审核中的计划"), inApproval)
        .probe(Probe::CodeMissing, s("部门不存在"), deptMissing)
        .sound(Probe::CodeWithBlanks, s("部门岗位代号带空格"), codesWithBlanks, kNewPlanStep)
        .probe(Probe::LongText, s("备注五千字"), remarkTooLong)
        .na(Probe::SameRowTwice, kOneRow);
    // The step's post and the keeper are two actors, and both sets of probes run under the same
    // four names. The first set is refused because nobody could answer the step, the second
    // because the keeper may not write.
    stepsNa(keeperProbes(answerablePost(addsUnderTheImage(add), &PlanStepCase::post, kNewPlanStep), kNewPlanStep));

    Add<PlanStepCase> update("plan::budgetsystem::updatePlanStep", "plan", "预算审核路径设置");
    stepMeanwhile(update.arrange(systemWithSteps).act([](World &w, PlanStepCase &c) {
        // Takes the step from its image and the new department, post and remark from the input.
        // Only this step's image is passed, not the whole list, since no other step changes its
        // number.
        return Outcome::of(bs::updatePlanStep(w.db, c.keeper.acting(), *c.system, *c.step, c.in));
    }))
        .probe(Probe::CodeMissing, s("部门不存在"), deptMissing)
        .sound(Probe::CodeWithBlanks, s("部门岗位代号带空格"), codesWithBlanks, kEditedPlanStep)
        .probe(Probe::LongText, s("备注五千字"), remarkTooLong)
        .na(Probe::SameRowTwice, kOneRow);
    // The check goes by the edited step's ID, not by the newest one, since an update adds no row.
    stepsNa(keeperProbes(answerablePost(update, &PlanStepCase::post, kEditedPlanStep), kEditedPlanStep));

    // The first step is deleted, so the second must go from number 2 to number 1.
    const auto secondMovedUp = [](World &w, PlanStepCase &c) { EXPECT_EQ(stepNumber(w, c.other), 1); };
    Add<PlanStepCase> remove("plan::budgetsystem::deletePlanStep", "plan", "预算审核路径设置");
    stepMeanwhile(remove.arrange(systemWithSteps)
                      .act([](World &w, PlanStepCase &c) {
                          // The list of all steps is passed beside the step, because those after
                          // it are renumbered. That is why a change to the second step, or a third
                          // step added, must have this call refused.
                          return Outcome::of(bs::deletePlanStep(w.db, c.keeper.acting(), *c.system, *c.steps, *c.step));
                      })
                      .checkDone(secondMovedUp))
        // The step it moves up: its remark, or its place, changed after the page read it.
        .probe(Probe::ChangedMeanwhile, s("后一环节被改"),
               [](World &w, PlanStepCase &c) {
                   // The step being deleted is untouched and its own image still current; only the
                   // list can show this change.
                   w.other.exec(s("UPDATE 预算审核路径设置 SET 备注 = '另一工作站改过' WHERE ID = ?"), {c.other});
               })
        .probe(Probe::ChangedMeanwhile, s("另一工作站加了一个环节"),
               [](World &w, PlanStepCase &c) {
                   // A step is added at the end, which changes neither of the two the case read.
                   // Deleting the first would have to move this one as well, and the page has
                   // never shown it.
                   ASSERT_TRUE(bs::addPlanStep(w.other, c.keeper.acting(), *c.system, stepAt(w.actor())).isDone());
               })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks}, kNoCode)
        .na(Probe::LongText, kNoText)
        .na(Probe::SameRowTwice, kOneRow);
    stepsNa(noStepPost(keeperProbes(remove, secondMovedUp)));

    // The case's step goes from 1 to 2. It is enough to look at one of the two, provided the steps
    // keep different numbers.
    const auto swapped = [](World &w, PlanStepCase &c) { EXPECT_EQ(stepNumber(w, c.id), 2); };
    Add<PlanStepCase> swap("plan::budgetsystem::swapPlanSteps", "plan", "预算审核路径设置");
    stepMeanwhile(swap.arrange(systemWithSteps)
                      .act([](World &w, PlanStepCase &c) {
                          // Both steps are passed as images, so each is known as it was read.
                          // Passing the same image twice is the probe for the same row twice.
                          return Outcome::of(bs::swapPlanSteps(w.db, c.keeper.acting(), *c.system, *c.step, *c.otherStep));
                      })
                      .checkDone(swapped))
        .probe(Probe::SameRowTwice, s("与自己交换"), [](World &, PlanStepCase &c) { c.otherStep = c.step; })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks}, kNoCode)
        .na(Probe::LongText, kNoText);
    stepsNa(noStepPost(keeperProbes(swap, swapped)));

    // Reads the system by the key of the image passed to the call, so it looks at the row the call
    // was asked to write.
    const auto parallelNow = [](World &w, PlanStepCase &c) {
        EXPECT_EQ(w.db.scalar(s("SELECT 平行审批 FROM 预算体系索引 WHERE ID = ?"), {c.system->key()}).toInt(), 1);
    };
    Add<PlanStepCase> mode("plan::budgetsystem::setParallelApproval", "plan", "预算体系索引");
    mode.arrange(systemWithSteps)
        .act([](World &w, PlanStepCase &c) {
            // The fixture's system has not been set to parallel approval, so asking for true makes
            // a change that can be seen.
            return Outcome::of(bs::setParallelApproval(w.db, c.keeper.acting(), *c.system, true));
        })
        .checkDone(parallelNow)
        // The row it writes: another workstation set the mode after the page read it.
        .probe(Probe::ChangedMeanwhile, s("另一工作站已改审批方式"), modeChangedMeanwhile)
        .probe(Probe::DeletedMeanwhile, s("体系被删"), systemDeletedMeanwhile)
        .probe(Probe::StateNotOffered, s("有审核中的计划"), inApproval)
        .sound(Probe::OtherRowImage, s("另一体系的映像"),
               [](World &w, PlanStepCase &c) { c.system = anotherPlanPath(w).system; },
               [](World &w, PlanStepCase &c) {  // that system's mode, not this one's
                   // The column may be NULL in a system whose mode was never set, so the second
                   // line counts NULL as 0: the case's own system must not have become parallel.
                   EXPECT_EQ(w.db.scalar(s("SELECT 平行审批 FROM 预算体系索引 WHERE ID = ?"), {c.system->key()}).toInt(), 1);
                   EXPECT_EQ(w.db.scalar(s("SELECT COALESCE(平行审批, 0) FROM 预算体系索引 WHERE ID = ?"), {c.sys}).toInt(), 0);
               })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks}, kNoCode)
        .na(Probe::LongText, kNoText)
        .na(Probe::SameRowTwice, kOneRow);
    stepsNa(noStepPost(keeperProbes(mode, parallelNow)));

    // The data class's step writes, through the same opening of the path.
    const auto classStep = [](World &w, PlanStepCase &c) {
        systemWithSteps(w, c);
        // 3 is held by neither of the two steps, so both the insert and the update may use it.
        c.number = s("3");
    };
    Add<PlanStepCase> insert("cmdlYSTX::InsertYSSH", "plan", "预算审核路径设置");
    insert.arrange(classStep)
        .act([](World &w, PlanStepCase &c) {
            // The caller chooses the number here, while addPlanStep finds it by itself. This gives
            // the entry two probes more: a text that is no number, and the number 2, which the
            // second step already has.
            return Outcome::of(cmdlYSTX(w.db).InsertYSSH(*c.system, c.number, c.in.departmentCode, c.in.postCode,
                                                         c.in.remark, c.keeper.acting()));
        })
        .probe(Probe::ChangedMeanwhile, s("审批方式被改"), modeChangedMeanwhile)
        .probe(Probe::DeletedMeanwhile, s("体系被删"), systemDeletedMeanwhile)
        .probe(Probe::StateNotOffered, s("有审核中的计划"), inApproval)
        .probe(Probe::CodeMissing, s("部门不存在"), deptMissing)
        .probe(Probe::CodeMissing, s("环节序号不是数字"), [](World &, PlanStepCase &c) { c.number = s("abc"); })
        .sound(Probe::CodeWithBlanks, s("部门岗位代号带空格"), codesWithBlanks, kNewPlanStep)
        .probe(Probe::SameRowTwice, s("环节序号已被另一环节使用"), [](World &, PlanStepCase &c) { c.number = s("2"); })
        .probe(Probe::LongText, s("备注五千字"), remarkTooLong);
    stepsNa(keeperProbes(answerablePost(addsUnderTheImage(insert), &PlanStepCase::post, kNewPlanStep), kNewPlanStep));

    Add<PlanStepCase> edit("cmdlYSTX::UpdateYSSH", "plan", "预算审核路径设置");
    stepMeanwhile(edit.arrange(classStep).act([](World &w, PlanStepCase &c) {
        // The number is among the values written, so the edited step may get a new one. It must
        // not be that of the other step, which would leave two steps at one place.
        return Outcome::of(cmdlYSTX(w.db).UpdateYSSH(*c.system, *c.step, c.number, c.in.departmentCode, c.in.postCode,
                                                     c.in.remark, c.keeper.acting()));
    }))
        .probe(Probe::CodeMissing, s("部门不存在"), deptMissing)
        .probe(Probe::CodeMissing, s("环节序号不是数字"), [](World &, PlanStepCase &c) { c.number = s("abc"); })
        .sound(Probe::CodeWithBlanks, s("部门岗位代号带空格"), codesWithBlanks, kEditedPlanStep)
        .probe(Probe::SameRowTwice, s("环节序号已被另一环节使用"), [](World &, PlanStepCase &c) { c.number = s("2"); })
        .probe(Probe::LongText, s("备注五千字"), remarkTooLong);
    // As for updatePlanStep, the check takes the step by its ID and looks at the post, which is
    // stored whatever number the step is given.
    stepsNa(keeperProbes(answerablePost(edit, &PlanStepCase::post, kEditedPlanStep), kEditedPlanStep));

    // The first of two steps is deleted, so one is left, and it must still be numbered 2, where
    // deletePlanStep would have made it 1.
    const auto goneAlone = [](World &w, PlanStepCase &c) {  // the later step keeps its number
        EXPECT_EQ(stepCount(w, c.sys), 1);
        EXPECT_EQ(stepNumber(w, c.other), 2);
    };
    Add<PlanStepCase> drop("cmdlYSTX::DeleteYSSH", "plan", "预算审核路径设置");
    stepMeanwhile(drop.arrange(systemWithSteps)
                      .act([](World &w, PlanStepCase &c) {
                          // No list of steps is passed, which fits the check above: no step but
                          // the deleted one is written.
                          return Outcome::of(cmdlYSTX(w.db).DeleteYSSH(*c.system, *c.step, c.keeper.acting()));
                      })
                      .checkDone(goneAlone))
        .na({Probe::CodeMissing, Probe::CodeWithBlanks}, kNoCode)
        .na(Probe::LongText, kNoText)
        .na(Probe::SameRowTwice, kOneRow);
    stepsNa(noStepPost(keeperProbes(drop, goneAlone)));

    Add<PlanStepCase> move("cmdlYSTX::UpdateHJXH", "plan", "预算审核路径设置");
    // The probes are written out and not taken from stepMeanwhile, because two of them differ: the
    // steps are already swapped by the other workstation, and the foreign image is the second
    // step's.
    move.arrange(systemWithSteps)
        .act([](World &w, PlanStepCase &c) {
            // Checked by the same `swapped` as swapPlanSteps: the case's first step must end up at
            // number 2.
            return Outcome::of(cmdlYSTX(w.db).UpdateHJXH(*c.system, *c.step, *c.otherStep, false, c.keeper.acting()));
        })
        .checkDone(swapped)
        .probe(Probe::ChangedMeanwhile, s("另一工作站已交换"),
               [](World &w, PlanStepCase &c) {
                   // The other workstation swaps the same two steps from the same images, which
                   // are still current for it. If the case's call went through as well, it would
                   // undo that swap while its user believed he had made it.
                   ASSERT_TRUE(bs::swapPlanSteps(w.other, c.keeper.acting(), *c.system, *c.step, *c.otherStep).isDone());
               })
        .probe(Probe::ChangedMeanwhile, s("审批方式被改"), modeChangedMeanwhile)
        .probe(Probe::DeletedMeanwhile, s("环节被删"), stepDeletedMeanwhile)
        .probe(Probe::StateNotOffered, s("有审核中的计划"), inApproval)
        .probe(Probe::OtherRowImage, s("另一体系的环节"), [](World &w, PlanStepCase &c) {
            // The first step stays the case's own and the second comes from another system, so the
            // call must compare both with the system it was given.
            c.otherStep = anotherPlanPath(w).steps.at(1).image;
        })
        .probe(Probe::SameRowTwice, s("与自己交换"), [](World &, PlanStepCase &c) { c.otherStep = c.step; })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks}, kNoCode)
        .na(Probe::LongText, kNoText);
    stepsNa(noStepPost(keeperProbes(move, swapped)));
    return true;
}();

// ------------------------------------------------------ adjustment paths

// A system's adjustment paths as page 5 reads them.
bs::AdjustmentPaths adjustmentPathsOf(const db::Db &db, qint64 sys) { return *bs::loadAdjustmentPaths(db, sys); }

// A new path of the system, added as page 5 adds it; its image as read.
db::Image<bs::AdjustmentApprovalPath> pathOn(World &w, const Actor &keeper, qint64 sys) {
    // The write reports the new path's ID only. The paths are read again afterwards and the one
    // with that ID is picked, so the image is what page 5 would hold. If the path was refused, no
    // ID fits and the function throws.
    const db::WriteResult r = bs::addAdjustmentPath(w.db, keeper.acting(), adjustmentPathsOf(w.db, sys).system,
                                                    {w.unique(s("TZW")), s("试写路径"), QString(), bs::kAllSubjects,
                                                     Money::fromInt(1000), Money::fromInt(0)});
    for (const bs::AdjustmentPath &p : adjustmentPathsOf(w.db, sys).paths)
        if (p.id == r.value.toLongLong())
            return *p.image;
    throw db::DbError(-1, s("试写预算调整审批路径未能建立"));
}

struct AdjustmentStepCase {
    // `sys` is the budget system, `id` the first step of the path and `other` the second.
    qint64 sys = 0, id = 0, other = 0;
    // `keeper` writes the path; `post` is the actor whose post the step is to store.
    Actor keeper, post;
    bs::StepInput in;
    std::optional<db::Image<bs::AdjustmentApprovalPath>> path;  // as page 5 read it
    std::optional<db::Image<bs::AdjustmentApprovalStep>> step, otherStep;
    std::optional<db::ListImage<bs::AdjustmentApprovalStep>> steps;  // every step as page 5 read them
};

// A new path of the system with two steps, as page 5 reads them.
struct PathWithSteps {
    // These three are read together and handed over as one, so that a case does not mix the path
    // of one reading with the steps of another.
    db::Image<bs::AdjustmentApprovalPath> path;
    std::vector<bs::AdjustmentStep> steps;
    db::ListImage<bs::AdjustmentApprovalStep> image;
};
PathWithSteps pathWithTwoSteps(World &w, const Actor &keeper, qint64 sys) {
    // One path image serves both adds, since adding a step leaves the path's own row as it was
    // read. The steps are read once both are there, so each image and the list are current. Each
    // step stands at the post of a new actor.
    const db::Image<bs::AdjustmentApprovalPath> path = pathOn(w, keeper, sys);
    for (int i = 0; i < 2; ++i)
        if (!bs::addAdjustmentStep(w.db, keeper.acting(), path, stepAt(w.actor())))
            throw db::DbError(-1, s("试写预算调整审批环节未能加入"));
    bs::AdjustmentSteps read = bs::loadAdjustmentSteps(w.db, path);
    return {path, std::move(read.steps), std::move(read.image)};
}

// A system's adjustment path with two steps; the editor holds the first.
void pathWithSteps(World &w, AdjustmentStepCase &c) {
    // The keeper has to exist before the path, since he is the one who adds it. As on the plan
    // path, the input names the post of a further actor, so that an edit of the first step can be
    // seen.
    c.sys = newSystem(w);
    c.keeper = pathKeeper(w);
    const PathWithSteps read = pathWithTwoSteps(w, c.keeper, c.sys);
    c.path = read.path;
    c.id = read.steps.at(0).id;
    c.step = read.steps.at(0).image;
    c.other = read.steps.at(1).id;
    c.otherStep = read.steps.at(1).image;
    c.steps = read.image;
    c.post = w.actor();
    c.in = stepAt(c.post);
}
// Another path with two steps, of another system.
PathWithSteps anotherPath(World &w, const AdjustmentStepCase &c) { return pathWithTwoSteps(w, c.keeper, newSystem(w)); }
int adjustmentStepCount(World &w, const QVariant &pathNumber) {
    // A step is tied to its path by the path's number and not by its ID, so the callers take
    // 审批路径编号 out of the path's image and not its key.
    return w.db.scalar(s("SELECT COUNT(*) FROM 预算调整审批路径 WHERE 审批路径编号 = ?"), {pathNumber}).toInt();
}
void adjustmentStepChanged(World &w, AdjustmentStepCase &c) {
    // The step is given the post of a new actor, a post that exists and is held. The refusal can
    // then only come from the step having changed since it was read.
    w.other.exec(s("UPDATE 预算调整审批路径 SET 岗位编号 = ? WHERE ID = ?"), {w.actor().post, c.id});
}
void adjustmentStepDeleted(World &w, AdjustmentStepCase &c) {
    w.other.exec(s("DELETE FROM 预算调整审批路径 WHERE ID = ?"), {c.id});
}
void pathDeleted(World &w, AdjustmentStepCase &c) {
    // Deletes the path and leaves its steps, so a write that looked at the steps alone would find
    // them all in place.
    w.other.exec(s("DELETE FROM 预算调整审批路径设置 WHERE ID = ?"), {c.path->key()});
}
// The path the steps hang under, which the page shows with them, changed.
void pathChangedUnderSteps(World &w, AdjustmentStepCase &c) {
    // Changes the path's upper limit and none of its steps. The step writes must be refused all
    // the same, because they are made under the path as the page showed it.
    w.other.exec(s("UPDATE 预算调整审批路径设置 SET 上限 = 99 WHERE ID = ?"), {c.path->key()});
}
void adjDeptMissing(World &, AdjustmentStepCase &c) { c.in.departmentCode = s("NO-SUCH"); }
void adjCodesWithBlanks(World &, AdjustmentStepCase &c) {
    // The department has blanks on both sides and the post one in front; what is stored must equal
    // the post code in c.post.
    c.in.departmentCode = s(" ") + c.in.departmentCode + s(" ");
    c.in.postCode = s(" ") + c.in.postCode;
}
const auto kNewAdjustmentStep = storedAt<AdjustmentStepCase>("预算调整审批路径", nullptr);
const auto kEditedAdjustmentStep = storedAt<AdjustmentStepCase>("预算调整审批路径", &AdjustmentStepCase::id);

Add<AdjustmentStepCase> &adjustmentStepMeanwhile(Add<AdjustmentStepCase> &a) {
    // The counterpart of stepMeanwhile. Plans do not walk these paths, so no state has to be
    // refused and StateNotOffered is given a reason here for all who use it.
    return a.probe(Probe::ChangedMeanwhile, s("环节被改"), adjustmentStepChanged)
        .probe(Probe::ChangedMeanwhile, s("路径被改"), pathChangedUnderSteps)
        .probe(Probe::DeletedMeanwhile, s("环节被删"), adjustmentStepDeleted)
        .probe(Probe::OtherRowImage, s("另一路径的环节"),
               [](World &w, AdjustmentStepCase &c) { c.step = anotherPath(w, c).steps.at(0).image; })
        .na(Probe::StateNotOffered, kNoPathState);
}

// As with the plan steps, the entries are named variables, which push themselves into the table
// when this lambda returns.
const bool kAdjustmentSteps = [] {
    Add<AdjustmentStepCase> add("plan::budgetsystem::addAdjustmentStep", "plan", "预算调整审批路径");
    add.arrange(pathWithSteps)
        .act([](World &w, AdjustmentStepCase &c) {
            // Only the path's image and the new step are passed, not the steps already there.
            // Another path's image is therefore a proper request, and the step goes under that
            // path.
            return Outcome::of(bs::addAdjustmentStep(w.db, c.keeper.acting(), *c.path, c.in));
        })
        .probe(Probe::ChangedMeanwhile, s("路径被改"), pathChangedUnderSteps)
        .probe(Probe::DeletedMeanwhile, s("路径被删"), pathDeleted)
        .sound(Probe::OtherRowImage, s("另一路径的映像"),
               [](World &w, AdjustmentStepCase &c) { c.path = anotherPath(w, c).path; },
               [](World &w, AdjustmentStepCase &c) {  // under that path, not this one
                   // The other path was made with two steps, so the added one makes three.
                   EXPECT_EQ(adjustmentStepCount(w, c.path->value(s("审批路径编号"))), 3);
               })
        .probe(Probe::CodeMissing, s("部门不存在"), adjDeptMissing)
        .sound(Probe::CodeWithBlanks, s("部门岗位代号带空格"), adjCodesWithBlanks, kNewAdjustmentStep)
        .na(Probe::StateNotOffered, kNoPathState)
        .na(Probe::LongText, s("a step of an adjustment path holds codes only"))
        .na(Probe::SameRowTwice, kOneRow);
    stepsNa(keeperProbes(answerablePost(add, &AdjustmentStepCase::post, kNewAdjustmentStep), kNewAdjustmentStep));

    Add<AdjustmentStepCase> update("plan::budgetsystem::updateAdjustmentStep", "plan", "预算调整审批路径");
    adjustmentStepMeanwhile(update.arrange(pathWithSteps).act([](World &w, AdjustmentStepCase &c) {
        // With another path's step under this path the images are both current but do not belong
        // together, and the call must be refused.
        return Outcome::of(bs::updateAdjustmentStep(w.db, c.keeper.acting(), *c.path, *c.step, c.in));
    }))
        .probe(Probe::CodeMissing, s("部门不存在"), adjDeptMissing)
        .sound(Probe::CodeWithBlanks, s("部门岗位代号带空格"), adjCodesWithBlanks, kEditedAdjustmentStep)
        .na(Probe::LongText, s("a step of an adjustment path holds codes only"))
        .na(Probe::SameRowTwice, kOneRow);
    stepsNa(keeperProbes(answerablePost(update, &AdjustmentStepCase::post, kEditedAdjustmentStep), kEditedAdjustmentStep));

    // Of the two steps one must be left under the path, counted by the path's number.
    const auto oneLeft = [](World &w, AdjustmentStepCase &c) {
        EXPECT_EQ(adjustmentStepCount(w, c.path->value(s("审批路径编号"))), 1);
    };
    Add<AdjustmentStepCase> remove("plan::budgetsystem::deleteAdjustmentStep", "plan", "预算调整审批路径");
    adjustmentStepMeanwhile(remove.arrange(pathWithSteps)
                                .act([](World &w, AdjustmentStepCase &c) {
                                    // The whole list is passed, since the steps after the deleted
                                    // one move up; the probe on the second step relies on it.
                                    return Outcome::of(bs::deleteAdjustmentStep(w.db, c.keeper.acting(), *c.path, *c.steps, *c.step));
                                })
                                .checkDone(oneLeft))
        .probe(Probe::ChangedMeanwhile, s("后一环节被改"),
               [](World &w, AdjustmentStepCase &c) {
                   // The step to be deleted is as it was read, and the one after it, which would
                   // be moved, now names another post.
                   w.other.exec(s("UPDATE 预算调整审批路径 SET 岗位编号 = ? WHERE ID = ?"), {w.actor().post, c.other});
               })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks}, kNoCode)
        .na(Probe::LongText, kNoText)
        .na(Probe::SameRowTwice, kOneRow);
    stepsNa(noStepPost(keeperProbes(remove, oneLeft)));

    const auto swapped = [](World &w, AdjustmentStepCase &c) {
        // The case's step was added first and held number 1, so after the swap it must be 2.
        EXPECT_EQ(w.db.scalar(s("SELECT 审批序号 FROM 预算调整审批路径 WHERE ID = ?"), {c.id}).toInt(), 2);
    };
    Add<AdjustmentStepCase> swap("plan::budgetsystem::swapAdjustmentSteps", "plan", "预算调整审批路径");
    adjustmentStepMeanwhile(swap.arrange(pathWithSteps)
                                .act([](World &w, AdjustmentStepCase &c) {
                                    return Outcome::of(
                                        bs::swapAdjustmentSteps(w.db, c.keeper.acting(), *c.path, *c.step, *c.otherStep));
                                })
                                .checkDone(swapped))
        .probe(Probe::SameRowTwice, s("与自己交换"), [](World &, AdjustmentStepCase &c) { c.otherStep = c.step; })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks}, kNoCode)
        .na(Probe::LongText, kNoText);
    stepsNa(noStepPost(keeperProbes(swap, swapped)));
    return true;
}();

struct PathCase {
    // `id` is the path. In the entry that adds one there is no path yet, and its probe of another
    // system's image keeps that system's ID here.
    qint64 sys = 0, id = 0;
    Actor keeper;
    // The path's system as read. The writes of a path take it as well, so that a path can be
    // checked against the system it is shown under.
    std::optional<bs::SystemImage> system;  // as page 5 read it
    std::optional<db::Image<bs::AdjustmentApprovalPath>> asRead;
    bs::AdjustmentPathInput in;
};

// A stored path of the system, and the system, as page 5 read them.
void storedPath(World &w, PathCase &c) {
    // Stores a path and prepares an edit. The path's number is taken from its image, so the plain
    // update does not renumber it, while the name, the third text and both amounts differ from
    // what pathOn stored.
    c.sys = newSystem(w);
    c.keeper = pathKeeper(w);
    c.asRead = pathOn(w, c.keeper, c.sys);
    c.system = adjustmentPathsOf(w.db, c.sys).system;
    c.id = c.asRead->key().toLongLong();
    c.in = {c.asRead->value(s("审批路径编号")).toString(), s("改过的路径名"), s("说明"), bs::kAllSubjects,
            Money::fromInt(2000), Money::fromInt(10)};
}
void pathChanged(World &w, PathCase &c) {
    // Touches the one column that makes the path's image out of date; the system's image stays
    // current.
    w.other.exec(s("UPDATE 预算调整审批路径设置 SET 上限 = 99 WHERE ID = ?"), {c.id});
}
void pathGone(World &w, PathCase &c) { w.other.exec(s("DELETE FROM 预算调整审批路径设置 WHERE ID = ?"), {c.id}); }
// Paths refer to their system by its number. Once that is changed, a path written with the number
// read earlier would belong to no system, so the writes that use this probe must be refused.
void systemRenumbered(World &w, PathCase &c) {
    w.other.exec(s("UPDATE 预算体系索引 SET 体系编号 = ? WHERE ID = ?"), {w.unique(s("TXR")), c.sys});
}
void categoryMissing(World &, PathCase &c) { c.in.category = s("无此类别"); }
// parse() has to accept the three decimals, since its result is dereferenced here. The amount then
// reaches the write, and it is the write that must refuse 1000.005.
void threeDecimals(World &, PathCase &c) { c.in.upper = *Money::parse(s("1000.005")); }
// A path of another system as read, under this system as read.
void otherSystemsPath(World &w, PathCase &c) {
    // The path's image is current but belongs to another system, while `system` and `id` stay the
    // case's own. The two images do not fit together, and the call must be refused.
    const qint64 other = newSystem(w);
    c.asRead = pathOn(w, c.keeper, other);
}
int pathsOf(World &w, qint64 sys) {
    // The join goes by number, which is how the paths are stored, and the condition by ID, so a
    // caller needs only the ID it holds.
    return w.db.scalar(s("SELECT COUNT(*) FROM 预算调整审批路径设置 p INNER JOIN 预算体系索引 s ON s.体系编号 = p.体系编号 "
                         "WHERE s.ID = ?"),
                       {sys})
        .toInt();
}

// The first two entries are named variables and enter the table when the lambda returns; those of
// the loop further down do so at the end of each pass, and so come before them.
const bool kPaths = [] {
    // A new system has no path, so a count of 1 shows that the call added exactly one.
    const auto added = [](World &w, PathCase &c) { EXPECT_EQ(pathsOf(w, c.sys), 1); };
    Add<PathCase> add("plan::budgetsystem::addAdjustmentPath", "plan", "预算调整审批路径设置");
    add.arrange([](World &w, PathCase &c) {
           // The system has no path yet when it is read, and the input has a new number, so
           // nothing stands in the way of the plain call.
           c.sys = newSystem(w);
           c.keeper = pathKeeper(w);
           c.system = adjustmentPathsOf(w.db, c.sys).system;
           c.in = {w.unique(s("TZW")), s("试写路径"), QString(), bs::kAllSubjects, Money::fromInt(1000), Money::fromInt(0)};
       })
        .act([](World &w, PathCase &c) {
            return Outcome::of(bs::addAdjustmentPath(w.db, c.keeper.acting(), *c.system, c.in));
        })
        .checkDone(added)
        .probe(Probe::ChangedMeanwhile, s("体系编号被改"), systemRenumbered)
        .probe(Probe::DeletedMeanwhile, s("体系被删"),
               [](World &w, PathCase &c) { w.other.exec(s("DELETE FROM 预算体系索引 WHERE ID = ?"), {c.sys}); })
        .sound(Probe::OtherRowImage, s("另一体系的映像"),
               [](World &w, PathCase &c) {
                   // The input is left as it was; the image alone decides which system the path
                   // belongs to.
                   c.id = newSystem(w);
                   c.system = adjustmentPathsOf(w.db, c.id).system;
               },
               [](World &w, PathCase &c) {  // the path is that system's, not this one's
                   // One path under the other system and none under the case's own shows that the
                   // call followed the image.
                   EXPECT_EQ(pathsOf(w, c.id), 1);
                   EXPECT_EQ(pathsOf(w, c.sys), 0);
               })
        .probe(Probe::CodeMissing, s("科目类别不存在"), categoryMissing)
        .sound(Probe::CodeWithBlanks, s("路径编号带空格"),
               [](World &, PathCase &c) { c.in.number = s(" ") + c.in.number + s(" "); },
               [](World &w, PathCase &c) {
                   // Exactly one path must carry the trimmed number, whether or not the input
                   // still has its blanks.
                   EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 预算调整审批路径设置 WHERE 审批路径编号 = ?"),
                                         {c.in.number.trimmed()})
                                 .toInt(),
                             1);
               })
        .probe(Probe::ThreeDecimals, s("上限三位小数"), threeDecimals)
        .probe(Probe::LongText, s("路径名称五千字"), [](World &, PathCase &c) { c.in.name = longText(); })
        .na(Probe::StateNotOffered, kNoPathState)
        .na(Probe::SameRowTwice, kOneRow);
    keeperProbes(add, added).na(Probe::OtherDepartment, kWholeInstitution).na(Probe::NotGbk, kNoFile);

    // storedPath gave the input a name different from the stored one, so finding it in the table
    // shows that the update wrote.
    const auto renamed = [](World &w, PathCase &c) {
        EXPECT_EQ(w.db.scalar(s("SELECT 审批路径名称 FROM 预算调整审批路径设置 WHERE ID = ?"), {c.id}).toString(), c.in.name);
    };
    Add<PathCase> update("plan::budgetsystem::updateAdjustmentPath", "plan", "预算调整审批路径设置");
    update.arrange(storedPath)
        .act([](World &w, PathCase &c) {
            // Both images are passed, the system's and the path's. Each has its own probe of a
            // change, and otherSystemsPath tests that they belong together.
            return Outcome::of(bs::updateAdjustmentPath(w.db, c.keeper.acting(), *c.system, *c.asRead, c.in));
        })
        .checkDone(renamed)
        .probe(Probe::ChangedMeanwhile, s("上限被改"), pathChanged)
        .probe(Probe::ChangedMeanwhile, s("体系编号被改"), systemRenumbered)
        .probe(Probe::DeletedMeanwhile, s("被删"), pathGone)
        .probe(Probe::OtherRowImage, s("另一体系的路径"), otherSystemsPath)
        .probe(Probe::CodeMissing, s("科目类别不存在"), categoryMissing)
        .sound(Probe::CodeWithBlanks, s("科目类别带空格"),
               [](World &, PathCase &c) { c.in.category = s(" ") + bs::kAllSubjects + s(" "); },
               [](World &w, PathCase &c) {
                   // The blanks are put around the category in this entry, not around the number.
                   // The category must be stored exactly as it stands in bs::kAllSubjects.
                   EXPECT_EQ(w.db.scalar(s("SELECT 科目类别 FROM 预算调整审批路径设置 WHERE ID = ?"), {c.id}).toString(),
                             bs::kAllSubjects);
               })
        .probe(Probe::ThreeDecimals, s("上限三位小数"), threeDecimals)
        .probe(Probe::LongText, s("路径名称五千字"), [](World &, PathCase &c) { c.in.name = longText(); })
        .na(Probe::StateNotOffered, kNoPathState)
        .na(Probe::SameRowTwice, kOneRow);
    keeperProbes(update, renamed).na(Probe::OtherDepartment, kWholeInstitution).na(Probe::NotGbk, kNoFile);

    // storedPath makes a path without an end date, so a date found afterwards was set by the call.
    const auto ended = [](World &w, PathCase &c) {
        EXPECT_FALSE(w.db.scalar(s("SELECT 终止日期 FROM 预算调整审批路径设置 WHERE ID = ?"), {c.id}).isNull());
    };
    // The system had one path, so deleting it must leave none. The ended path, in contrast, stays
    // in the table.
    const auto gone = [](World &w, PathCase &c) { EXPECT_EQ(pathsOf(w, c.sys), 0); };
    // Ending and deleting a path share their fixture and their probes and differ in the call and
    // in what it must leave behind. `write` is copied into the act and `check` into the entry,
    // since both are used after the loop is over.
    for (const auto &[name, write, check] :
         std::vector<std::tuple<const char *, db::WriteResult (*)(World &, PathCase &), std::function<void(World &, PathCase &)>>>{
             {"plan::budgetsystem::endAdjustmentPath",
              [](World &w, PathCase &c) {
                  return bs::endAdjustmentPath(w.db, c.keeper.acting(), *c.system, *c.asRead, w.today);
              },
              ended},
             {"plan::budgetsystem::deleteAdjustmentPath",
              [](World &w, PathCase &c) { return bs::deleteAdjustmentPath(w.db, c.keeper.acting(), *c.system, *c.asRead); },
              gone}}) {
        // Made anew in each pass and destroyed at its end, which is the moment its entry enters
        // the table.
        Add<PathCase> e(s(name), "plan", "预算调整审批路径设置");
        e.arrange(storedPath)
            .act([write = write](World &w, PathCase &c) { return Outcome::of(write(w, c)); })
            .checkDone(check)
            .probe(Probe::ChangedMeanwhile, s("上限被改"), pathChanged)
            .probe(Probe::DeletedMeanwhile, s("被删"), pathGone)
            .probe(Probe::OtherRowImage, s("另一体系的路径"), otherSystemsPath)
            .na(Probe::StateNotOffered, kNoPathState)
            .na({Probe::CodeMissing, Probe::CodeWithBlanks}, kNoCode)
            .na(Probe::LongText, kNoText)
            .na(Probe::ThreeDecimals, kNoAmount)
            .na(Probe::SameRowTwice, kOneRow);
        // The same check serves the plain call and the superuser: he may write too, and must leave
        // the same result.
        keeperProbes(e, check).na(Probe::OtherDepartment, kWholeInstitution).na(Probe::NotGbk, kNoFile);
    }
    return true;
}();

// -------------------------------------------------- adjustment categories

struct CategoryCase {
    // `id` is the case's own category and `other` the one otherCategorysImage makes.
    qint64 id = 0, other = 0;
    std::optional<db::Image<bs::AdjustmentSubjectCategory>> asRead;
    // What the call is to write. After storedCategory the name differs from the stored one, so the
    // old and the new can be told apart.
    QString name, remark;
    Actor who;
};

void storedCategory(World &w, CategoryCase &c) {
    // The name serves twice: first as the name the category is stored under, then, once the image
    // has been read, as the new name for the edit. Setting the new one earlier would store it at
    // once, and an update would change no name.
    c.name = w.unique(s("试写类别"));
    c.id = bs::addAdjustmentCategory(w.db, c.name, QString(), keeper(w).acting()).value.toLongLong();
    c.asRead = categoryImage(w.db, c.id);
    c.name = w.unique(s("改过的类别"));
    c.remark = s("说明");
    c.who = writer(w);
}
void categoryChanged(World &w, CategoryCase &c) {
    // Changes the remark and leaves the name, so the refusal cannot come from the name.
    w.other.exec(s("UPDATE 预算调整科目类别 SET 说明 = '另一工作站写的' WHERE ID = ?"), {c.id});
}
void categoryGone(World &w, CategoryCase &c) { w.other.exec(s("DELETE FROM 预算调整科目类别 WHERE ID = ?"), {c.id}); }
// `id`, name and remark stay as they were. The writes of a category take their record from the
// image alone, so they work on `other`, under the name the case had prepared.
void otherCategorysImage(World &w, CategoryCase &c) {
    c.other = bs::addAdjustmentCategory(w.db, w.unique(s("另一类别")), QString(), keeper(w).acting()).value.toLongLong();
    c.asRead = categoryImage(w.db, c.other);
}
// Gives an empty string when there is no such row, which the check after a deletion uses as the
// sign that the category is gone.
QString adjustmentCategoryName(World &w, qint64 id) {
    return w.db.scalar(s("SELECT 科目类别 FROM 预算调整科目类别 WHERE ID = ?"), {id}).toString();
}
std::function<void(World &, CategoryCase &)> categoryTrimmed() {
    // Searches by name, since the entry that adds a category does not keep its ID. A name without
    // blanks is left as it is by trimmed(), so the same check serves the superuser probe.
    return [](World &w, CategoryCase &c) {
        EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 预算调整科目类别 WHERE 科目类别 = ?"), {c.name.trimmed()}).toInt(), 1);
    };
}
// unique() gives names without blanks at either end, so trimming this one brings back the name the
// case had.
void nameWithBlanks(World &, CategoryCase &c) { c.name = s(" ") + c.name + s(" "); }
void categoryGoneNow(World &w, CategoryCase &c) {
    EXPECT_EQ(w.db.scalar(s("SELECT COUNT(*) FROM 预算调整科目类别 WHERE ID = ?"), {c.id}).toInt(), 0);
}

// Categories stand by themselves: they have no state, amount or reference to another record, so
// most of the value probes are answered with a reason here.
const bool kCategories = [] {
    keptBy(Add<CategoryCase>("plan::budgetsystem::addAdjustmentCategory", "plan", "预算调整科目类别")
               .arrange([](World &w, CategoryCase &c) {
                   c.name = w.unique(s("试写类别"));
                   c.who = writer(w);
               })
               .act([](World &w, CategoryCase &c) {
                   // The remark is left empty by the arrange; the long text goes into the name in
                   // this entry, and into the remark in the update below.
                   return Outcome::of(bs::addAdjustmentCategory(w.db, c.name, c.remark, c.who.acting()));
               })
               .sound(Probe::CodeWithBlanks, s("类别带空格"), nameWithBlanks, categoryTrimmed())
               .probe(Probe::LongText, s("类别五千字"), [](World &, CategoryCase &c) { c.name = longText(); })
               .na({Probe::ChangedMeanwhile, Probe::DeletedMeanwhile}, kNewRecord)
               .na(Probe::OtherRowImage, kNoImage)
               .na(Probe::StateNotOffered, s("a category has no state"))
               .na(Probe::CodeMissing, s("a category names no other record"))
               .na(Probe::ThreeDecimals, kNoAmount)
               .na(Probe::SameRowTwice, kOneRow),
           categoryTrimmed());

    keptBy(Add<CategoryCase>("plan::budgetsystem::updateAdjustmentCategory", "plan", "预算调整科目类别")
               .arrange(storedCategory)
               .act([](World &w, CategoryCase &c) {
                   // The image says which category is changed, the other two arguments what it
                   // becomes.
                   return Outcome::of(bs::updateAdjustmentCategory(w.db, *c.asRead, c.name, c.remark, c.who.acting()));
               })
               .probe(Probe::ChangedMeanwhile, s("说明被改"), categoryChanged)
               .probe(Probe::DeletedMeanwhile, s("被删"), categoryGone)
               // The other category is renamed, this one stays as it was.
               .sound(Probe::OtherRowImage, s("另一类别的映像"), otherCategorysImage,
                      [](World &w, CategoryCase &c) {
                          // The new name must be found on the category whose image was passed and
                          // must not be on the one the case stored itself.
                          EXPECT_EQ(adjustmentCategoryName(w, c.other), c.name);
                          EXPECT_NE(adjustmentCategoryName(w, c.id), c.name);
                      })
               .sound(Probe::CodeWithBlanks, s("类别带空格"), nameWithBlanks, categoryTrimmed())
               .probe(Probe::LongText, s("说明五千字"), [](World &, CategoryCase &c) { c.remark = longText(); })
               .na(Probe::StateNotOffered, s("a category has no state"))
               .na(Probe::CodeMissing, s("a category names no other record"))
               .na(Probe::ThreeDecimals, kNoAmount)
               .na(Probe::SameRowTwice, kOneRow),
           categoryTrimmed());

    keptBy(Add<CategoryCase>("plan::budgetsystem::deleteAdjustmentCategory", "plan", "预算调整科目类别")
               .arrange(storedCategory)
               .act([](World &w, CategoryCase &c) {
                   // Takes nothing but the image and the acting user, so another category's image
                   // is a proper request to delete that one.
                   return Outcome::of(bs::deleteAdjustmentCategory(w.db, *c.asRead, c.who.acting()));
               })
               .probe(Probe::ChangedMeanwhile, s("说明被改"), categoryChanged)
               .probe(Probe::DeletedMeanwhile, s("被删"), categoryGone)
               .sound(Probe::OtherRowImage, s("另一类别的映像"), otherCategorysImage,
                      [](World &w, CategoryCase &c) {
                          // An empty name means that the row is gone. The other category must have
                          // been deleted, and the case's own must still have its name.
                          EXPECT_TRUE(adjustmentCategoryName(w, c.other).isEmpty());
                          EXPECT_FALSE(adjustmentCategoryName(w, c.id).isEmpty());
                      })
               .na(Probe::StateNotOffered, s("a category has no state; the paths keep the text they stored"))
               .na({Probe::CodeMissing, Probe::CodeWithBlanks}, kNoCode)
               .na(Probe::LongText, kNoText)
               .na(Probe::ThreeDecimals, kNoAmount)
               .na(Probe::SameRowTwice, kOneRow),
           categoryGoneNow);
    return true;
}();

}  // namespace
}  // namespace writes
