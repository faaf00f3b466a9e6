// The writes of contract types with their default countersign paths, and of
// the files attached to contracts in the attachment window.
#include "ContractCases.h"
#include "WriteTable.h"

#include "contracts/ContractActing.h"
#include "contracts/ContractAttachments.h"
#include "contracts/ContractTypes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace writes {
namespace {

namespace cc = contracts::circulation;
namespace ct = contracts::types;
namespace ca = contracts::attachments;

// Turns an actor into a path step at that actor's own department and post, so unseating the actor
// later also affects the step's post.
cc::Step stepAt(const Actor &a, bool right = false) { return {a.dept, a.post, right}; }

// ------------------------------------------------------------- contract types

const QString kNoStates = u("a contract type has no states");
// All three type writes give this as their reason for not probing another department.
const QString kWholeInstitution = u("contract types belong to the whole institution");

// A user of the case whose post the menu grants the type window.
Actor typeKeeper(World &w) { return w.actor(QStringLiteral("002"), {contracts::kTypesRight.control}); }

// What one case carries through its run: the arrangement fills it, a probe then alters one part,
// and the write is called with what is left. The checks read it afterwards to know which row to
// look at.
struct TypeCase {
    Actor who;
    ct::TypeEdit edit;
    // Stays empty in the insert cases, which read nothing. The update and delete calls dereference
    // it without a check, so their arrangement must go through storedType.
    std::optional<ct::TypeRow> asRead;
    // Keeps naming the type first stored, even after a probe swaps asRead for another type's row.
    // The checks need both ids to tell the two rows apart.
    qint64 id = 0;
};

// One unique code serves as code, name ending and prefix, so several types can be made in one
// world without clashing. If the code were WT7, the name would be 试写类型WT7 and the prefix WT7.
ct::TypeEdit freshType(World &w, const QString &category = u("付款合同")) {
    const QString code = w.unique(QStringLiteral("WT"));
    return {code, u("试写类型") + code, category, {}, code, false};
}

// The type as the window lists it.
ct::TypeRow listedType(World &w, qint64 id) {
    // The row is taken from the list because the image that later writes must present comes with
    // it. Returning by value copies the row out before the temporary list goes.
    for (const ct::TypeRow &t : ct::listTypes(w.db))
        if (t.id == id)
            return t;
    // A missing row ends the case here, so that no write is tried without an image.
    throw db::DbError(-1, u("类型不在列表中"));
}

// A type of its own, stored by a keeper of the types, as the window lists it.
void storedType(World &w, TypeCase &c, const QString &category = u("付款合同")) {
    // The keeper comes first because the insert below already needs someone to act.
    c.who = typeKeeper(w);
    // The type is stored by the same write the insert cases exercise, not by plain SQL. A refusal
    // is thrown with its reason, so a failed arrangement is not taken for the outcome of the write
    // under test.
    const db::WriteResult r = ct::insertType(w.db, c.who.acting(), freshType(w, category));
    if (!r.isDone())
        throw db::DbError(-1, r.reason);
    // A finished insert hands back the new row's ID as its value.
    c.id = r.value.toLongLong();
    // Read back after the insert, since update and delete work from the image of a listed row.
    c.asRead = listedType(w, c.id);
    // The edit starts out repeating the code, name, category and prefix just read. A case then
    // changes only the field it is about, and an outcome can be put down to that field.
    c.edit = {c.asRead->code, c.asRead->name, c.asRead->category, {}, c.asRead->prefix, false};
}

// The column name is put into the text because a placeholder can bind only a value; callers pass
// fixed names. A row that is gone comes back as an empty string, which the delete checks rely on,
// so ask for a column that is filled in every stored type.
QString storedColumn(World &w, const char *column, qint64 id) {
    return w.db.scalar(u("SELECT %1 FROM 合同类型 WHERE ID = ?").arg(u(column)), {id}).toString();
}

// MIN gives the same subject on each call while the table is unchanged, so a change and its check
// can each ask for it and still agree. The table needs at least one row.
QString aSubject(World &w) { return w.db.scalar(u("SELECT MIN(科目代号) FROM 财务科目")).toString(); }

// A contract of the type holding a plan row of `table`.
void contractWithPlanRow(World &w, const QString &typeCode, const QString &table, const QString &amountColumn) {
    // The contract points to the type by the type's code, and the plan row points to the contract
    // by this number. A fresh number keeps the plan row from attaching to some other contract.
    const QString number = w.unique(QStringLiteral("WHT"));
    w.other.exec(u("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对应部门, 合同状态) VALUES (?, '试写', ?, '002', '签约中')"),
                 {number, typeCode});
    // Table and amount column vary by caller and cannot be bound, so they are filled into the
    // text; the contract number is still bound as a value.
    w.other.exec(u("INSERT INTO %1 (合同编号, %2) VALUES (?, 100)").arg(table, amountColumn), {number});
}

// A stored type changed or deleted by another workstation meanwhile.
void probeStoredType(Add<TypeCase> &e) {
    // Both changes go through the other connection after the arrangement has read the type, so the
    // case still holds the image from before them.
    e.probe(Probe::ChangedMeanwhile, "名称被改",
            [](World &w, TypeCase &c) {
                // Appending to the name makes it differ from the image whatever it was before.
                w.other.exec(u("UPDATE 合同类型 SET 合同类型 = 合同类型 || 'x' WHERE ID = ?"), {c.id});
            })
        .probe(Probe::DeletedMeanwhile, "被删",
               [](World &w, TypeCase &c) { w.other.exec(u("DELETE FROM 合同类型 WHERE ID = ?"), {c.id}); });
}

// The write given another stored type's image.
void anotherTypesImage(World &w, TypeCase &c) {
    // The second type gets a case of its own, so the first case's actor, id and code stay as they
    // were. Only the image, and the prefix that belongs with it, are carried over.
    TypeCase other;
    storedType(w, other);
    // From here asRead->id is the row the image names, while c.id is still the first type's.
    c.asRead = other.asRead;
    c.edit.prefix = other.asRead->prefix;  // a 字 is one type's own
}

// The superuser keeps the types too: the main menu gives him the window.
template <class Ctx>
Add<Ctx> &superuserKeeps(Add<Ctx> &a, std::function<void(World &, Ctx &)> check) {
    // Only the acting user is replaced; the rest of the arrangement stands. The writes that pass
    // superuser = true to actor() are the ones that also come through here, so keep the two
    // together when adding a write.
    return a.sound(Probe::Superuser, u("超级用户"), [](World &w, Ctx &c) { c.who = w.superuser(); }, check);
}

// The lambda is called on the spot, so the writes are registered while the program initialises,
// and the bool exists only to make that happen. Objects in one source file are initialised in
// order of definition, so the constants used inside must stay above this point.
const bool kTypes = [] {
    Add<TypeCase> insert("contracts::types::insertType", "contracts", "合同类型");
    insert.arrange([](World &w, TypeCase &c) {
             c.who = typeKeeper(w);
             c.edit = freshType(w);
         })
        .act([](World &w, TypeCase &c) { return Outcome::of(ct::insertType(w.db, c.who.acting(), c.edit)); })
        .checkDone([](World &w, TypeCase &c) {
            // Looks the row up by its code, because an insert case never fills in the id.
            EXPECT_EQ(w.db.scalar(u("SELECT 合同类别 FROM 合同类型 WHERE 合同类型编号 = ?"), {c.edit.code}).toString(),
                      u("付款合同"));
        })
        .probe(Probe::ChangedMeanwhile, "另一工作站已建同编号类型",
               [](World &w, TypeCase &c) {
                   // The rival type has the same code but a longer name, so a clash cannot come
                   // from the name. The assertion matters because, if the rival were not stored,
                   // there would be nothing to collide with.
                   ct::TypeEdit theirs = c.edit;
                   theirs.name += u("乙");
                   ASSERT_TRUE(ct::insertType(w.other, c.who.acting(), theirs).isDone());
               })
        .actor(&TypeCase::who, {.superuser = true})
        .probe(Probe::CodeMissing, "科目不存在", [](World &, TypeCase &c) { c.edit.subject = u("NO-SUCH"); })
        .probe(Probe::CodeMissing, "类别不是两种之一", [](World &, TypeCase &c) { c.edit.category = u("借款合同"); })
        .sound(
            Probe::CodeWithBlanks, "编号与科目前后带空格",
            [](World &w, TypeCase &c) {
                // Blanks go on the outside only. The two probes that follow put a blank or a
                // quotation mark inside the code, where trimming the ends would not remove it.
                c.edit.code = u(" ") + c.edit.code + u(" ");
                c.edit.subject = u(" ") + aSubject(w) + u(" ");
            },
            [](World &w, TypeCase &c) {
                // One query covers both fields: the row must be found under the trimmed code, and
                // its subject must equal the one without blanks.
                EXPECT_EQ(w.db.scalar(u("SELECT 对应科目 FROM 合同类型 WHERE 合同类型编号 = ?"), {c.edit.code.trimmed()})
                              .toString(),
                          aSubject(w));
            })
        .probe(Probe::CodeWithBlanks, "编号中间带空格", [](World &, TypeCase &c) { c.edit.code.insert(2, u(" ")); })
        .probe(Probe::CodeWithBlanks, "编号中带引号", [](World &, TypeCase &c) { c.edit.code += u("'"); })
        .probe(Probe::SameRowTwice, "名称已被使用",
               [](World &w, TypeCase &c) { c.edit.name = w.db.scalar(u("SELECT MIN(合同类型) FROM 合同类型")).toString(); })
        .probe(Probe::LongText, "名称五千字", [](World &, TypeCase &c) { c.edit.name = longText(); })
        .na(Probe::DeletedMeanwhile, u("a new type: nothing was read"))
        .na(Probe::OtherRowImage, u("takes no image: a new type"))
        .na(Probe::StateNotOffered, kNoStates)
        .na(Probe::OtherDepartment, kWholeInstitution)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk, kNoFile);
    superuserKeeps<TypeCase>(insert, [](World &w, TypeCase &c) {
        // The count must be exactly one, so a missing row and a doubled one both fail.
        EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM 合同类型 WHERE 合同类型编号 = ?"), {c.edit.code}).toInt(), 1);
    });

    Add<TypeCase> update("contracts::types::updateType", "contracts", "合同类型");
    update
        .arrange([](World &w, TypeCase &c) {
            // The edit is equal to the stored row until the next line lengthens the name, which
            // gives the plain run a change that its check can see.
            storedType(w, c);
            c.edit.name += u("改");
        })
        .act([](World &w, TypeCase &c) { return Outcome::of(ct::updateType(w.db, c.who.acting(), *c.asRead->image, c.edit)); })
        .checkDone([](World &w, TypeCase &c) { EXPECT_EQ(storedColumn(w, "合同类型", c.id), c.edit.name); })
        // Another type's image: that type is written, as its image says,
        // and the first is left as it was.
        .sound(
            Probe::OtherRowImage, "另一类型的图像", anotherTypesImage,
            [](World &w, TypeCase &c) {
                // The expected name is rebuilt from the row's own code, as freshType made it,
                // because c.edit.name already holds the changed one. With code WT5, the first type
                // must still read 试写类型WT5, while the type of the image now reads 试写类型WT5改.
                EXPECT_EQ(storedColumn(w, "合同类型", c.id), u("试写类型") + storedColumn(w, "合同类型编号", c.id));
                EXPECT_EQ(storedColumn(w, "合同类型", c.asRead->id), c.edit.name);
            })
        .probe(Probe::StateNotOffered, "付款合同有付款计划时改为收款合同",
               [](World &w, TypeCase &c) {
                   // storedType made the type a 付款合同 by default, so one contract with a payment
                   // plan row is enough to set up the conflict with the new category.
                   contractWithPlanRow(w, c.edit.code, u("合同付款计划表"), u("付款金额"));
                   c.edit.category = u("收款合同");
               })
        .probe(Probe::StateNotOffered, "收款合同有收款计划时改为付款合同",
               [](World &w, TypeCase &c) {
                   // Only the stored category is turned round. The edit still says 付款合同 from the
                   // arrangement, so sending it unchanged now asks for the switch back.
                   w.db.exec(u("UPDATE 合同类型 SET 合同类别 = '收款合同' WHERE ID = ?"), {c.id});
                   // The image must be read again after the UPDATE. With the earlier one, the
                   // write could be refused for a stale image and the case would say nothing about
                   // the plan rows.
                   c.asRead = listedType(w, c.id);
                   contractWithPlanRow(w, c.edit.code, u("合同收款计划表"), u("收款金额"));
               })
        .probe(Probe::StateNotOffered, "收款合同有登记收款计划时改为付款合同",
               [](World &w, TypeCase &c) {
                   // The same set-up as the case above, but the plan row goes into 收款计划表 alone, so
                   // this table has to block the change without help from 合同收款计划表.
                   w.db.exec(u("UPDATE 合同类型 SET 合同类别 = '收款合同' WHERE ID = ?"), {c.id});
                   c.asRead = listedType(w, c.id);
                   contractWithPlanRow(w, c.edit.code, u("收款计划表"), u("收款金额"));
               })
        .actor(&TypeCase::who, {.superuser = true})
        .probe(Probe::CodeMissing, "科目不存在", [](World &, TypeCase &c) { c.edit.subject = u("NO-SUCH"); })
        .probe(Probe::CodeMissing, "类别不是两种之一", [](World &, TypeCase &c) { c.edit.category = u("借款合同"); })
        .sound(
            Probe::CodeWithBlanks, "科目带空格", [](World &w, TypeCase &c) { c.edit.subject = u(" ") + aSubject(w) + u(" "); },
            [](World &w, TypeCase &c) { EXPECT_EQ(storedColumn(w, "对应科目", c.id), aSubject(w)); })
        .probe(Probe::SameRowTwice, "名称已被使用",
               [](World &w, TypeCase &c) {
                   // The type's own row is left out, since the smallest name might be its own, and
                   // keeping one's own name is no duplicate. Another type must exist for this to
                   // give a name.
                   c.edit.name = w.db.scalar(u("SELECT MIN(合同类型) FROM 合同类型 WHERE ID <> ?"), {c.id}).toString();
               })
        .probe(Probe::LongText, "名称五千字", [](World &, TypeCase &c) { c.edit.name = longText(); })
        .na(Probe::OtherDepartment, kWholeInstitution)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk, kNoFile);
    // Insert does not use these shared probes: it has no earlier row, so its changed-meanwhile
    // case is a rival type with the same code.
    probeStoredType(update);
    superuserKeeps<TypeCase>(update, [](World &w, TypeCase &c) { EXPECT_EQ(storedColumn(w, "合同类型", c.id), c.edit.name); });

    Add<TypeCase> del("contracts::types::deleteType", "contracts", "合同类型");
    del.arrange([](World &w, TypeCase &c) { storedType(w, c); })
        .act([](World &w, TypeCase &c) { return Outcome::of(ct::deleteType(w.db, c.who.acting(), *c.asRead->image)); })
        .checkDone([](World &w, TypeCase &c) { EXPECT_TRUE(storedColumn(w, "合同类型", c.id).isEmpty()); })
        .sound(
            Probe::OtherRowImage, "另一类型的图像", anotherTypesImage,
            [](World &w, TypeCase &c) {
                // The row removed must be the one the image names, and the type the case began
                // with must still be there. Checking both shows that the delete follows the image.
                EXPECT_FALSE(storedColumn(w, "合同类型", c.id).isEmpty());
                EXPECT_TRUE(storedColumn(w, "合同类型", c.asRead->id).isEmpty());
            })
        .probe(Probe::StateNotOffered, "有此类型的合同",
               [](World &w, TypeCase &c) { contractWithPlanRow(w, c.edit.code, u("合同付款计划表"), u("付款金额")); })
        .actor(&TypeCase::who, {.superuser = true})
        .na({Probe::CodeMissing, Probe::CodeWithBlanks, Probe::LongText}, u("names the type by the image it read"))
        .na(Probe::SameRowTwice, u("deletes one type"))
        .na(Probe::OtherDepartment, kWholeInstitution)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk, kNoFile);
    probeStoredType(del);
    // An empty column here means that the row is gone, because every type stored by these cases
    // has a name.
    superuserKeeps<TypeCase>(del, [](World &w, TypeCase &c) { EXPECT_TRUE(storedColumn(w, "合同类型", c.id).isEmpty()); });
    return true;
}();

// ------------------------------------------------------------- a type's steps

struct TypeStepCase {
    // The same keeper as type.who, copied out so that the actor probes can replace the acting user
    // through a member of this struct.
    Actor who;
    TypeCase type;
    // The first two hold the posts already on the path, in that order. The third holds a post that
    // is not on it, which is what an add or a change asks for.
    Actor first, second, third;
    // Used by add and update only; delete and move name their step by its image.
    cc::Step step;
    // Update, delete and move dereference this without a check, so it must have been filled by
    // readStep.
    std::optional<ct::TypeStep> asRead;  // the step written
    // Handed to deleteTypeStep and moveTypeStep alone; add and update are called without it.
    std::optional<db::ListImage<ct::TypePathStep>> path;  // its path, read with it
};

void readStep(World &w, TypeStepCase &c, qint64 id) {
    // Path image and step come from one read, so they describe the same moment. The lookup uses
    // the code in the edit, which stays the case's own type when a probe replaces the type's
    // image.
    ct::TypePath path = ct::typePath(w.db, c.type.edit.code);
    c.path = path.image;
    for (const ct::TypeStep &s : path.steps)
        if (s.id == id)
            c.asRead = s;
    if (!c.asRead)
        throw db::DbError(-1, u("环节不在路径中"));
}

// A type of its own with steps at the posts of `first` and `second`; the
// first as the window lists it.
void typeWithSteps(World &w, TypeStepCase &c) {
    // Must come first: it creates the type the steps are added to and the keeper who adds them.
    storedType(w, c.type);
    c.who = c.type.who;
    // Three separate actors give three posts, so each can be unseated or reused without touching
    // the others.
    c.first = w.actor();
    c.second = w.actor(QStringLiteral("005"));
    c.third = w.actor(QStringLiteral("001"));
    qint64 firstId = 0;
    // The order of this list fixes the path: the first actor's step becomes number 1 and the
    // second's number 2. The checks below count on these numbers.
    for (const Actor *a : {&c.first, &c.second}) {
        // The type's image read before any step existed serves both calls and the write under test
        // after them. The cases therefore rely on an added step leaving that image valid.
        const db::WriteResult r = ct::addTypeStep(w.db, c.who.acting(), *c.type.asRead->image, stepAt(*a));
        if (!r.isDone())
            throw db::DbError(-1, r.reason);
        // Only the first step's ID is kept, as that is the step the cases change, delete or move.
        if (a == &c.first)
            firstId = r.value.toLongLong();
    }
    // Read after both steps are stored, so that the path image covers the two of them.
    readStep(w, c, firstId);
    // The third post is still free, so without further changes the typed step is acceptable to
    // both add and update.
    c.step = stepAt(c.third);
}

// Looks the step up by ID, so an update is seen on the row it was meant for and not on a new one.
QString storedStepPost(World &w, qint64 id) {
    return w.db.scalar(u("SELECT 岗位编号 FROM 合同类型流转路径设置 WHERE ID = ?"), {id}).toString();
}

const QString kStepNoStates = u("a type's path has no states");

// A step whose post nobody can answer: it ended, nobody holds it, its
// holder left.
void probeUnansweredStep(Add<TypeStepCase> &e) {
    // The actor unseated is the third, whose post the typed step names. The acting user and the
    // two steps already on the path stay as they were, so the outcome depends on the new post
    // alone.
    e.probe(Probe::PostEnded, u("环节岗位已终止"), [](World &w, TypeStepCase &c) { w.unseat(c.third, Probe::PostEnded); })
        .probe(Probe::PostVacant, u("环节岗位无人"), [](World &w, TypeStepCase &c) { w.unseat(c.third, Probe::PostVacant); })
        .probe(Probe::EmployeeLeft, u("环节岗位的人员已离职"),
               [](World &w, TypeStepCase &c) { w.unseat(c.third, Probe::EmployeeLeft); });
}

// The probes common to every step write: the type changed or deleted, the
// acting user (the superuser writing as `check` says), no states, any
// department's posts.
void probeStepWrite(Add<TypeStepCase> &e, std::function<void(World &, TypeStepCase &)> check) {
    e.probe(Probe::ChangedMeanwhile, "类型被改",
            [](World &w, TypeStepCase &c) {
                // Only the type's own row changes; its steps stay as read. The step writes must
                // therefore compare the type's image as well as the step's.
                w.other.exec(u("UPDATE 合同类型 SET 单级流转 = 1 WHERE ID = ?"), {c.type.id});
            })
        .probe(Probe::DeletedMeanwhile, "类型被删",
               [](World &w, TypeStepCase &c) { w.other.exec(u("DELETE FROM 合同类型 WHERE ID = ?"), {c.type.id}); })
        .actor(&TypeStepCase::who, {.superuser = true})
        .na(Probe::StateNotOffered, kStepNoStates)
        .na(Probe::OtherDepartment, u("a path names the posts of any department"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk, kNoFile);
    // One check serves the plain run and the superuser's, so it may depend on what was written but
    // not on who wrote it.
    e.checkDone(check);
    superuserKeeps<TypeStepCase>(e, check);
}

// The probes of a step the type window types (added or changed): its post
// already on the path, a post code of 5,000 characters, a post nobody can
// answer.
void probeStepTyped(Add<TypeStepCase> &e, const char *alreadyOnPath) {
    // The second post already stands on the path as step 2. An add would repeat it, and an update
    // would move step 1 onto it.
    e.probe(Probe::SameRowTwice, alreadyOnPath, [](World &, TypeStepCase &c) { c.step = stepAt(c.second); })
        .probe(Probe::LongText, "岗位代号五千字", [](World &, TypeStepCase &c) { c.step.post = longText(); })
        .probe(Probe::CodeMissing, "岗位不存在", [](World &, TypeStepCase &c) { c.step.post = u("NO-SUCH"); });
    probeUnansweredStep(e);
}

// The probes of a step write by the image of a stored step: the step
// changed, deleted, or of another type.
void probeStoredStep(Add<TypeStepCase> &e) {
    e.probe(Probe::ChangedMeanwhile, "决策权被改",
            [](World &w, TypeStepCase &c) {
                // Here the type's row is left alone and only the step differs from its image, the
                // reverse of the changed-type case in probeStepWrite.
                w.other.exec(u("UPDATE 合同类型流转路径设置 SET 决策权 = 1 WHERE ID = ?"), {c.asRead->id});
            })
        .probe(Probe::DeletedMeanwhile, "环节被删",
               [](World &w, TypeStepCase &c) {
                   w.other.exec(u("DELETE FROM 合同类型流转路径设置 WHERE ID = ?"), {c.asRead->id});
               })
        .probe(Probe::OtherRowImage, "另一类型的环节", [](World &w, TypeStepCase &c) {
            // Only the step's image is exchanged; the type and path images remain the first
            // type's, so the images passed no longer belong together. That makes it a plain probe,
            // unlike another type's image in addTypeStep, which is consistent in itself and is
            // carried out.
            TypeStepCase other;
            typeWithSteps(w, other);
            c.asRead = other.asRead;
        });
}

// Registers the four writes of a path in the same way as the types above. All start from
// typeWithSteps, and differ in which images they pass and in whether a step is typed.
const bool kTypeSteps = [] {
    Add<TypeStepCase> add("contracts::types::addTypeStep", "contracts", "合同类型流转路径设置");
    add.arrange(typeWithSteps)
        .act([](World &w, TypeStepCase &c) {
            return Outcome::of(ct::addTypeStep(w.db, c.who.acting(), *c.type.asRead->image, c.step));
        })
        .sound(
            Probe::OtherRowImage, "另一类型的图像",
            [](World &w, TypeStepCase &c) {
                // This other type is stored without steps, so whatever the write adds to it will
                // be its only one.
                TypeCase other;
                storedType(w, other);
                c.type.asRead = other.asRead;
            },
            [](World &w, TypeStepCase &c) {
                // The step must land on the type of the image, giving it 1 step, while the case's
                // own type keeps the 2 it was arranged with.
                EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM 合同类型流转路径设置 WHERE 合同类型编号 = ?"),
                                      {c.type.asRead->code})
                              .toInt(),
                          1);
                EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM 合同类型流转路径设置 WHERE 合同类型编号 = ?"),
                                      {c.type.edit.code})
                              .toInt(),
                          2);
            })
        .probe(Probe::CodeMissing, "部门不存在", [](World &, TypeStepCase &c) { c.step.department = u("NO-SUCH"); })
        .sound(
            Probe::CodeWithBlanks, "代号带空格",
            [](World &, TypeStepCase &c) {
                // A leading blank on the department and a trailing one on the post, so both ends
                // are tried in a single write.
                c.step.department = u(" ") + c.step.department;
                c.step.post += u(" ");
            },
            [](World &w, TypeStepCase &c) {
                // Searches by the codes as the actor holds them, without blanks, and expects the
                // new step under exactly those.
                EXPECT_EQ(w.db.scalar(u("SELECT COUNT(*) FROM 合同类型流转路径设置 WHERE 合同类型编号 = ?"
                                        " AND 部门编号 = ? AND 岗位编号 = ?"),
                                      {c.type.edit.code, c.third.dept, c.third.post})
                              .toInt(),
                          1);
            });
    probeStepTyped(add, "岗位已在路径上");
    probeStepWrite(add, [](World &w, TypeStepCase &c) {
        // The path already has steps 1 and 2, so the added one must be numbered 3, at the end.
        EXPECT_EQ(w.db.scalar(u("SELECT 环节序号 FROM 合同类型流转路径设置 WHERE 合同类型编号 = ? AND 岗位编号 = ?"),
                              {c.type.edit.code, c.third.post})
                      .toInt(),
                  3);
    });

    Add<TypeStepCase> update("contracts::types::updateTypeStep", "contracts", "合同类型流转路径设置");
    update.arrange(typeWithSteps)
        .act([](World &w, TypeStepCase &c) {
            return Outcome::of(ct::updateTypeStep(w.db, c.who.acting(), *c.type.asRead->image, *c.asRead->image, c.step));
        })
        .sound(
            Probe::CodeWithBlanks, "岗位代号带空格", [](World &, TypeStepCase &c) { c.step.post += u(" "); },
            [](World &w, TypeStepCase &c) { EXPECT_EQ(storedStepPost(w, c.asRead->id), c.third.post); });
    probeStoredStep(update);
    probeStepTyped(update, "改到路径上已有的岗位");
    // The step keeps its ID and takes the third actor's post in place of the first's.
    probeStepWrite(update, [](World &w, TypeStepCase &c) { EXPECT_EQ(storedStepPost(w, c.asRead->id), c.third.post); });

    Add<TypeStepCase> del("contracts::types::deleteTypeStep", "contracts", "合同类型流转路径设置");
    del.arrange(typeWithSteps)
        .act([](World &w, TypeStepCase &c) {
            // Takes three images: the type, the whole path and the step to delete.
            return Outcome::of(ct::deleteTypeStep(w.db, c.who.acting(), *c.type.asRead->image, *c.path, *c.asRead->image));
        })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks, Probe::LongText}, u("names the step by the image it read"))
        .na(Probe::SameRowTwice, u("deletes one step"))
        .na({Probe::PostEnded, Probe::PostVacant, Probe::EmployeeLeft},
            u("deletes a step: whether its post is answered does not matter; the acting user's standing is probed "
              "as the others"));
    probeStoredStep(del);
    probeStepWrite(del, [](World &w, TypeStepCase &c) {
        // Looks at the step that remains: with steps 1 and 2 arranged and the first deleted, the
        // second must move up from 2 to 1, leaving no gap.
        EXPECT_EQ(w.db.scalar(u("SELECT 环节序号 FROM 合同类型流转路径设置 WHERE 合同类型编号 = ? AND 岗位编号 = ?"),
                              {c.type.edit.code, c.second.post})
                      .toInt(),
                  1);
    });

    Add<TypeStepCase> mov("contracts::types::moveTypeStep", "contracts", "合同类型流转路径设置");
    mov.arrange(typeWithSteps)
        .act([](World &w, TypeStepCase &c) {
            // The +1 moves the step one place towards the end. The arranged step is the first of
            // two, so there is a place for it to go.
            return Outcome::of(ct::moveTypeStep(w.db, c.who.acting(), *c.type.asRead->image, *c.path, *c.asRead->image, +1));
        })
        .na({Probe::CodeMissing, Probe::CodeWithBlanks, Probe::LongText}, u("names the step by the image it read"))
        .na(Probe::SameRowTwice, u("moves one step"))
        .na({Probe::PostEnded, Probe::PostVacant, Probe::EmployeeLeft},
            u("moves a step: whether its post is answered does not matter; the acting user's standing is probed "
              "as the others"));
    probeStoredStep(mov);
    probeStepWrite(mov, [](World &w, TypeStepCase &c) {
        // The step started as number 1, so after one move its own row must say 2.
        EXPECT_EQ(w.db.scalar(u("SELECT 环节序号 FROM 合同类型流转路径设置 WHERE ID = ?"), {c.asRead->id}).toInt(), 2);
    });
    return true;
}();

// ------------------------------------------------------------- attachments

QTemporaryDir &files() {
    // Created when a case first asks for a file and shared by all later ones. The directory and
    // its files are removed when the static object is destroyed at program exit.
    static QTemporaryDir dir;
    return dir;
}

// The counter gives each call a new file, w1.bin, then w2.bin and so on, so no case overwrites
// another's.
QString fileWith(const QByteArray &bytes) {
    static int n = 0;
    const QString path = files().filePath(QStringLiteral("w%1.bin").arg(++n));
    // The file is a local object: its destructor flushes and closes it on return, so the bytes are
    // on disk before the caller passes the path on.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// A contract of its own, being signed.
QString newContract(World &w) {
    // The contract belongs to department 002, where the cases also place their acting user, and is
    // in the state 签约中. The probes for other departments and states start from this allowed
    // position.
    const QString number = w.unique(QStringLiteral("WHA"));
    w.db.exec(u("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对方单位, 对应部门, 合同状态, 合同金额)"
                " VALUES (?, ?, 'HT01', '对方', '002', '签约中', 1000)"),
              {number, u("试写合同") + number});
    return number;
}

qint64 contractId(World &w, const QString &number) {
    return w.db.scalar(u("SELECT ID FROM 合同信息 WHERE 合同编号 = ?"), {number}).toLongLong();
}

// Upload cases fill the attachment and path to send; remove cases fill stored instead. The
// contract's number and ID are kept in both, because the checks look up by number and some probes
// change the contract by ID.
struct AttachmentCase {
    qint64 contractId = 0;
    QString number;
    QString firstNumber;  // the case's own contract, when a probe names another's attachment
    Actor who;
    ca::Attachment a;
    QString path;
    // The remove call dereferences this without a check, so its arrangement has to be
    // withAttachment.
    std::optional<ca::Attachment> stored;  // as the window listed it
};

// Another workstation gives the case's contract to another department.
void toOtherDepartment(World &w, AttachmentCase &c) {
    // The user was placed in 002 beforehand, so moving the contract leaves his own rights
    // unchanged and makes it another department's.
    w.other.exec(u("UPDATE 合同信息 SET 对应部门 = ? WHERE ID = ?"), {contractcases::kOtherDept, c.contractId});
}

// An attachment of its own, as the window lists it.
void withAttachment(World &w, AttachmentCase &c) {
    c.number = newContract(w);
    c.contractId = contractId(w, c.number);
    c.who = w.actor(QStringLiteral("002"), {ca::kAttachmentsControl});
    // Uploaded by the user who will later remove it, through the same call the upload cases
    // exercise.
    const db::WriteResult r = ca::upload(w.db, c.who.acting(), {0, c.number, u("合同正本"), u("doc"), {}}, fileWith("doc"));
    if (!r.isDone())
        throw db::DbError(-1, r.reason);
    // The contract was created just above and has this one attachment, so the front of the list is
    // it. The refusal check before this line keeps front() from being called on an empty list.
    c.stored = ca::list(w.db, c.number).front();
}

const bool kAttachments = [] {
    namespace cs = contractcases;
    // Gives the shared state cases the ID of the contract whose state matters; both attachment
    // writes use it.
    const auto contractOf = [](AttachmentCase &c) { return c.contractId; };
    Add<AttachmentCase> up("contracts::attachments::upload", "contracts", "合同附件");
    cs::refusedInStates<AttachmentCase>(up, cs::A::Attach, contractOf);
    up.arrange([](World &w, AttachmentCase &c) {
            c.number = newContract(w);
            c.contractId = contractId(w, c.number);
            c.who = w.actor(QStringLiteral("002"), {ca::kAttachmentsControl});
            c.a = {0, c.number, u("施工图"), u("pdf"), {}};
            // The length is given because the text holds a zero byte: without it, QByteArray would
            // stop there and keep 14 of the 19 bytes.
            c.path = fileWith(QByteArray("%PDF-1.4 bytes\0more", 19));
        })
        .act([](World &w, AttachmentCase &c) { return Outcome::of(ca::upload(w.db, c.who.acting(), c.a, c.path)); })
        .checkDone([](World &w, AttachmentCase &c) {
            // Compares all 19 bytes, so content cut off at the zero byte would fail.
            EXPECT_EQ(w.db.scalar(u("SELECT 附件 FROM 合同附件 WHERE 合同编号 = ?"), {c.number}).toByteArray(),
                      QByteArray("%PDF-1.4 bytes\0more", 19));
            // The uploader stored is the one who acted.
            EXPECT_EQ(w.db.scalar(u("SELECT CzyDH FROM 合同附件 WHERE 合同编号 = ?"), {c.number}).toString(), c.who.userId);
        })
        .probe(Probe::DeletedMeanwhile, "合同被删",
               [](World &w, AttachmentCase &c) { w.other.exec(u("DELETE FROM 合同信息 WHERE 合同编号 = ?"), {c.number}); })
        .probe(Probe::OtherDepartment, "别的部门的合同", toOtherDepartment)
        .actor(&AttachmentCase::who)
        .probe(Probe::CodeMissing, "文件不存在", [](World &, AttachmentCase &c) { c.path += u(".none"); })
        .probe(Probe::CodeMissing, "合同不存在", [](World &w, AttachmentCase &c) { c.a.number = w.unique(u("NOHT")); })
        .probe(Probe::LongText, "文件名五千字", [](World &, AttachmentCase &c) { c.a.name = longText(); })
        .na(Probe::ChangedMeanwhile,
            u("adds a row: of what it read only the contract's being there counts (deleted meanwhile)"))
        .na(Probe::OtherRowImage, u("takes no image: the window names the contract by its number"))
        .na(Probe::CodeWithBlanks,
            u("names the contract by its number as the window holds it; a number with blanks is another contract's"))
        .na(Probe::SameRowTwice, u("one file per call; the same file twice is two attachments, as the Part says"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk,
            u("the stored name becomes a file name only on this system's own file system, which holds any character"));

    Add<AttachmentCase> rm("contracts::attachments::remove", "contracts", "合同附件");
    // Removing is held to the same action, Attach, as uploading, so both are tried against the
    // same contract states.
    cs::refusedInStates<AttachmentCase>(rm, cs::A::Attach, contractOf);
    rm.arrange(withAttachment)
        .act([](World &w, AttachmentCase &c) { return Outcome::of(ca::remove(w.db, c.who.acting(), *c.stored->image)); })
        .checkDone([](World &w, AttachmentCase &c) { EXPECT_TRUE(ca::list(w.db, c.number).empty()); })
        .probe(Probe::ChangedMeanwhile, "附件被改名",
               [](World &w, AttachmentCase &c) {
                   // Renamed by ID from the other connection after the window's list was read, so
                   // the image still carries the old name.
                   w.other.exec(u("UPDATE 合同附件 SET 文件名 = '别的' WHERE ID = ?"), {c.stored->id});
               })
        .probe(Probe::DeletedMeanwhile, "附件被删",
               [](World &w, AttachmentCase &c) { w.other.exec(u("DELETE FROM 合同附件 WHERE ID = ?"), {c.stored->id}); })
        .sound(
            Probe::OtherRowImage, "另一份附件的图像",
            [](World &w, AttachmentCase &c) {
                // The second attachment sits on a second contract, also in department 002, so the
                // first user, who still acts, is in the right department for both.
                AttachmentCase other;
                withAttachment(w, other);
                // The first number has to be saved before the next line overwrites it, or the
                // check could no longer find the contract that must stay untouched.
                c.firstNumber = c.number;
                c.number = other.number;
                c.stored = other.stored;
            },
            [](World &w, AttachmentCase &c) {
                // The first contract must still list its one attachment, and the contract of the
                // image, now in c.number, must list none.
                EXPECT_EQ(ca::list(w.db, c.firstNumber).size(), 1u);
                EXPECT_TRUE(ca::list(w.db, c.number).empty());
            })
        .probe(Probe::OtherDepartment, "别的部门的合同", toOtherDepartment)
        .actor(&AttachmentCase::who)
        .na(Probe::CodeMissing, u("names the attachment by the image the window listed"))
        .na({Probe::CodeWithBlanks, Probe::LongText}, u("names the attachment by its image"))
        .na(Probe::SameRowTwice, u("deletes one row"))
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::NotGbk, kNoFile);
    return true;
}();

}  // namespace
}  // namespace writes
