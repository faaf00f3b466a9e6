// The writes of master data: finance subjects, fund categories, the
// invoice-subject mapping and the employee archive.
#include "WriteTable.h"

#include "core/LogonContext.h"
#include "masterdata/FundCategoryData.h"
#include "masterdata/SubjectData.h"
#include "masterdata/SubjectMappingData.h"
#include "masterdata/cmdlYGDA.h"

#include <QFile>
#include <QTemporaryDir>

namespace writes {
namespace {

using masterdata::categories::Category;
using masterdata::categories::FundCategory;

// These reasons are plain QString objects set up at program start. Objects of one source file are
// initialised in the order they are defined, so the reasons must stay above kSubjects,
// kCategories, kMapping and kArchive, whose initialisers already read them.
const QString kWholeInstitution =
    QStringLiteral("master data belongs to the whole institution: no department's user is kept from it");
const QString kKeptBySuperuser =
    QStringLiteral("the superuser, whose menu holds every item, keeps master data too");
// Inserted into the text of rowAsReadNotApplicable() and appended to kEmployeeByImage further
// down. The latter is built while the program starts, so this definition has to come before it.
const QString kNotCompiled =
    QStringLiteral("a key-only, empty or other-kind image does not compile; see tests/compile_fail");

// What does not apply to a write on a stored row the window read: it is
// named by the image of that row (one that is not there is the
// deleted-meanwhile probe), belongs to the whole institution, takes no
// amount, one row and no file.
template <class Ctx>
Add<Ctx> &rowAsReadNotApplicable(Add<Ctx> &e, const char *what) {
    // The two-argument arg() fills %1 and %2 in one pass, so nothing inside the first text can be
    // taken for a place marker. With "subject" the reason starts "the subject is named by the
    // image of the row the window read". A write that still takes a code among its new values
    // cannot use this helper, because it rules out both code probes; categories::update therefore
    // lists its reasons itself.
    return e
        .na({Probe::CodeMissing, Probe::CodeWithBlanks},
            QStringLiteral("the %1 is named by the image of the row the window read: one that is not there is the "
                           "deleted-meanwhile probe; %2")
                .arg(QString::fromUtf8(what), kNotCompiled))
        .na(Probe::OtherDepartment, kWholeInstitution)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, kOneRow)
        .na(Probe::NotGbk, kNoFile);
}

// What one stored text column of a row reads.
QString stored(World &w, const QString &sql, const QVariant &key) { return w.db.scalar(sql, {key}).toString(); }

// ---------------------------------------------------------------- subjects

const QString kSubjectsControl = QStringLiteral("经费科目设置");

// State of one run of a subject write. The default name is the same text newSubject() stores, so a
// check can tell an untouched subject (试写科目) from a renamed one (改过的科目).
struct SubjectCase {
    Actor who;
    QString code, name = QStringLiteral("试写科目"), remark;
    // Empty until storedSubject() fills it. Rename, end and delete dereference it without asking,
    // so their arrange step must be one that reads an image; only the insert leaves it empty.
    std::optional<db::Image<core::FinanceSubject>> asRead;
    QString otherCode;  // another subject, for the probe of its image
};

// Must run before anything that calls c.who.acting(), newSubject() included, since the actor it
// sets is the one in whose name the subject is written.
void subjectKeeper(World &w, SubjectCase &c) { c.who = w.actor(QStringLiteral("002"), {kSubjectsControl}); }

// A missing row and an empty name both come back as an empty string, so this helper compares names
// but cannot prove that a row is gone; the delete checks use their own existence query for that.
QString subjectName(World &w, const QString &code) {
    return stored(w, QStringLiteral("SELECT 科目名称 FROM 财务科目 WHERE 科目代号 = ?"), code);
}

// A subject of its own, stored through the window's write and read as the
// subjects window reads it.
QString newSubject(World &w, const SubjectCase &c) {
    // Takes a fresh code on each call, which lets one case hold two subjects side by side, its own
    // and the one of otherSubjectsImage(). Only c.who is read from the case; the caller decides
    // whether the code becomes c.code or c.otherCode.
    const QString code = w.unique(QStringLiteral("9"));
    masterdata::insertSubject(w.db, c.who.acting(), code, QStringLiteral("试写科目"), QString());
    return code;
}
// The order is fixed: the keeper must exist to store the subject, and the subject must be stored
// before its image can be read. Whatever a probe changes afterwards through w.other is therefore
// newer than c.asRead.
void storedSubject(World &w, SubjectCase &c) {
    subjectKeeper(w, c);
    c.code = newSubject(w, c);
    c.asRead = masterdata::subjectAsStored(w.db, c.code);
}

// Goes through w.other, the connection that plays another workstation, and not through w.db, which
// the write under test uses. The end date is yesterday, so the end has passed whichever way the
// last day itself is counted: with today at 10 May, 9 May is stored.
void endedMeanwhile(World &w, const QString &code) {
    w.other.exec(QStringLiteral("UPDATE 财务科目 SET 终止日期 = ? WHERE 科目代号 = ?"), {w.today.addDays(-1), code});
}

// The image of another subject: the write goes to that one, as its image says.
void otherSubjectsImage(World &w, SubjectCase &c) {
    // c.code keeps naming the first subject while c.asRead now belongs to the second. The checks
    // use both codes: the first row must be as it was, and the second must carry the effect of the
    // write.
    c.otherCode = newSubject(w, c);
    c.asRead = masterdata::subjectAsStored(w.db, c.otherCode);
}

// The probes every write of a shown subject meets alike.
template <class Entry>
Entry &shownSubjectProbes(Entry &e) {
    // The first two probes alter or remove the row behind an image already read, so the image is
    // stale. The third ends the subject and then reads it again, so image and row agree and only
    // the state is left to object to; without the second read it would merely be another change
    // made meanwhile.
    e.probe(Probe::ChangedMeanwhile, "名称被改",
            [](World &w, SubjectCase &c) {
                w.other.exec(QStringLiteral("UPDATE 财务科目 SET 科目名称 = 'x' WHERE 科目代号 = ?"), {c.code});
            })
        .probe(Probe::DeletedMeanwhile, "被删",
               [](World &w, SubjectCase &c) {
                   w.other.exec(QStringLiteral("DELETE FROM 财务科目 WHERE 科目代号 = ?"), {c.code});
               })
        .probe(Probe::StateNotOffered, "已终止",
               [](World &w, SubjectCase &c) {
                   endedMeanwhile(w, c.code);
                   c.asRead = masterdata::subjectAsStored(w.db, c.code);  // read as ended
               })
        .actor(&SubjectCase::who, {.superuser = true});
    // Hands the entry back so that a caller can add what is particular to its write, as rename
    // does with its long name. End and delete write no text and declare that reason themselves
    // before they call this helper.
    return rowAsReadNotApplicable(e, "subject");
}

// The lambda is called on the spot as the initialiser of the constant, so the subject writes are
// declared while the program starts. The value true says nothing; it only gives the declaration
// something to initialise.
const bool kSubjects = [] {
    // One chained expression is enough here because no shared helper is applied; the later writes
    // need a named entry, since the helpers take a non-const reference. The code probes reshape
    // the code that arrange made. If that were 91234, blanks at the ends give " 91234 ", which
    // must be stored as 91234, while the other two give "91 234" and "91'234".
    Add<SubjectCase>("masterdata::insertSubject", "masterdata", "财务科目")
        .arrange([](World &w, SubjectCase &c) {
            subjectKeeper(w, c);
            c.code = w.unique(QStringLiteral("9"));
        })
        .act([](World &w, SubjectCase &c) {
            return Outcome::of(masterdata::insertSubject(w.db, c.who.acting(), c.code, c.name, c.remark));
        })
        .checkDone([](World &w, SubjectCase &c) {
            EXPECT_EQ(subjectName(w, c.code), c.name);
            // The operator column must hold the acting user's id, so a subject stored under the
            // right name but in somebody else's name does not pass.
            EXPECT_EQ(stored(w, QStringLiteral("SELECT CzyDH FROM 财务科目 WHERE 科目代号 = ?"), c.code), c.who.userId);
        })
        .probe(Probe::StateNotOffered, "代号属已终止科目",
               [](World &w, SubjectCase &c) {
                   // The case's own unused code is replaced by that of a subject which was stored
                   // and then ended. An ended subject keeps its row, so its code is still taken
                   // although the subject is no longer in use.
                   c.code = newSubject(w, c);
                   endedMeanwhile(w, c.code);
               })
        .probe(Probe::CodeMissing, "代号为空", [](World &, SubjectCase &c) { c.code = QStringLiteral("  "); })
        .sound(Probe::CodeWithBlanks, "代号带空格",
               [](World &, SubjectCase &c) { c.code = QLatin1Char(' ') + c.code + QLatin1Char(' '); },
               [](World &w, SubjectCase &c) { EXPECT_EQ(subjectName(w, c.code.trimmed()), c.name); })
        .probe(Probe::CodeWithBlanks, "代号中间有空格",
               [](World &, SubjectCase &c) { c.code = c.code.left(2) + QLatin1Char(' ') + c.code.mid(2); })
        .probe(Probe::CodeWithBlanks, "代号中有引号",
               [](World &, SubjectCase &c) { c.code = c.code.left(2) + QLatin1Char('\'') + c.code.mid(2); })
        .probe(Probe::LongText, "名称五千字", [](World &, SubjectCase &c) { c.name = longText(); })
        .actor(&SubjectCase::who, {.superuser = true})
        .sound(Probe::Superuser, kKeptBySuperuser, [](World &w, SubjectCase &c) { c.who = w.superuser(); },
               [](World &w, SubjectCase &c) {
                   // The superuser replaces the keeper after arrange, so the operator column must
                   // show the superuser's id and not that of the keeper who was set up first.
                   EXPECT_EQ(stored(w, QStringLiteral("SELECT CzyDH FROM 财务科目 WHERE 科目代号 = ?"), c.code),
                             core::kSuperuserId);
               })
        .na({Probe::ChangedMeanwhile, Probe::DeletedMeanwhile}, "makes a new subject, which nobody read before")
        .na(Probe::OtherRowImage, "takes no image: makes a new subject")
        .na(Probe::OtherDepartment, kWholeInstitution)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, kOneRow)
        .na(Probe::NotGbk, kNoFile);

    // A named entry, because shownSubjectProbes() below takes it by reference and adds to it. What
    // belongs to renaming alone is chained here; what rename, end and delete share comes from the
    // helper.
    Add<SubjectCase> rename("masterdata::renameSubject", "masterdata", "财务科目");
    rename
        .arrange([](World &w, SubjectCase &c) {
            storedSubject(w, c);
            c.name = QStringLiteral("改过的科目");
        })
        .act([](World &w, SubjectCase &c) {
            // The subject to rename is given by the image alone. c.code takes no part in the call
            // and serves only the checks, which is why putting in another subject's image
            // redirects the write.
            return Outcome::of(masterdata::renameSubject(w.db, c.who.acting(), *c.asRead, c.name, QStringLiteral("备注")));
        })
        .checkDone([](World &w, SubjectCase &c) { EXPECT_EQ(subjectName(w, c.code), QStringLiteral("改过的科目")); })
        .sound(Probe::OtherRowImage, "另一科目的读出", otherSubjectsImage,
               [](World &w, SubjectCase &c) {
                   // Both sides are looked at: the case's own subject must keep the name it was
                   // stored with, and the subject of the image must have the new one. A statement
                   // that reached both rows would fail the first line, one that went by c.code
                   // would fail both.
                   EXPECT_EQ(subjectName(w, c.code), QStringLiteral("试写科目"));
                   EXPECT_EQ(subjectName(w, c.otherCode), QStringLiteral("改过的科目"));
               })
        .sound(Probe::Superuser, kKeptBySuperuser, [](World &w, SubjectCase &c) { c.who = w.superuser(); },
               [](World &w, SubjectCase &c) { EXPECT_EQ(subjectName(w, c.code), QStringLiteral("改过的科目")); });
    shownSubjectProbes(rename).probe(Probe::LongText, "名称五千字", [](World &, SubjectCase &c) { c.name = longText(); });

    // Returns the raw value and not a string, so that the checks can ask whether an end date is
    // set at all. The checks capture this lambda by copy and so do not depend on the life of this
    // local variable.
    const auto endedOn = [](World &w, const QString &code) {
        return w.db.scalar(QStringLiteral("SELECT 终止日期 FROM 财务科目 WHERE 科目代号 = ?"), {code});
    };
    Add<SubjectCase> end("masterdata::endSubject", "masterdata", "财务科目");
    end.arrange(storedSubject)
        .act([](World &w, SubjectCase &c) { return Outcome::of(masterdata::endSubject(w.db, c.who.acting(), *c.asRead)); })
        .checkDone([endedOn](World &w, SubjectCase &c) { EXPECT_FALSE(endedOn(w, c.code).isNull()); })
        .sound(Probe::OtherRowImage, "另一科目的读出", otherSubjectsImage,
               [endedOn](World &w, SubjectCase &c) {
                   // The case's own subject must still be open and only the one of the image
                   // ended. An update without its row condition would set both dates and fail
                   // here, though the plain check above would accept it.
                   EXPECT_TRUE(endedOn(w, c.code).isNull());
                   EXPECT_FALSE(endedOn(w, c.otherCode).isNull());
               })
        .sound(Probe::Superuser, kKeptBySuperuser, [](World &w, SubjectCase &c) { c.who = w.superuser(); },
               [endedOn](World &w, SubjectCase &c) { EXPECT_FALSE(endedOn(w, c.code).isNull()); })
        .na(Probe::LongText, "writes no text");
    shownSubjectProbes(end);

    // Selects the constant 1, so the answer depends on the row alone and not on whether some
    // column is null: a valid value means there is a row, an invalid one that there is none.
    const auto exists = [](World &w, const QString &code) {
        return w.db.scalar(QStringLiteral("SELECT 1 FROM 财务科目 WHERE 科目代号 = ?"), {code}).isValid();
    };
    Add<SubjectCase> remove("masterdata::deleteSubject", "masterdata", "财务科目");
    remove.arrange(storedSubject)
        .act([](World &w, SubjectCase &c) { return Outcome::of(masterdata::deleteSubject(w.db, c.who.acting(), *c.asRead)); })
        .checkDone([exists](World &w, SubjectCase &c) { EXPECT_FALSE(exists(w, c.code)); })
        .sound(Probe::OtherRowImage, "另一科目的读出", otherSubjectsImage,
               [exists](World &w, SubjectCase &c) {
                   // After a delete by the other subject's image the case's own row must remain.
                   // Looking only for the missing row would not notice a delete that took both.
                   EXPECT_TRUE(exists(w, c.code));
                   EXPECT_FALSE(exists(w, c.otherCode));
               })
        .sound(Probe::Superuser, kKeptBySuperuser, [](World &w, SubjectCase &c) { c.who = w.superuser(); },
               [exists](World &w, SubjectCase &c) { EXPECT_FALSE(exists(w, c.code)); })
        .na(Probe::LongText, "writes no text");
    shownSubjectProbes(remove);
    return true;
}();

// ---------------------------------------------------------------- categories

const QString kCategoriesControl = QStringLiteral("经费类别设置");

// State of one run of a category write. The keeper, who does the writing, and the reviewer, whose
// post the category names, are separate actors, so that the reviewer can lose the post without the
// keeper's rights changing.
struct CategoryCase {
    Actor who;       // keeps the categories
    Actor reviewer;  // holds the first-review post
    Category edit;
    std::optional<db::Image<FundCategory>> asRead;
    // Zero means that the case has no stored category. unansweredReviewerProbes() tells an insert
    // from an update by this, so an arrange step for an insert must leave id at zero.
    qint64 id = 0, otherId = 0;
};

// Besides building the category this replaces c.reviewer with a new actor, whose department and
// post the category names. A caller that still needs the earlier reviewer has to use a separate
// case, as the probe for the code of an ended category does.
Category newCategory(World &w, CategoryCase &c) {
    c.reviewer = w.actor(QStringLiteral("002"));
    Category n;
    n.code = w.unique(QStringLiteral("C"));
    n.name = QStringLiteral("试写类别");
    n.departmentCode = c.reviewer.dept;
    n.postCode = c.reviewer.post;
    // The first of January of the current year is never later than today, so the category has
    // already begun on whatever day the tests run, and readCurrent() can find it for today.
    n.start = QDate(w.today.year(), 1, 1);
    return n;
}

void categoryKeeper(World &w, CategoryCase &c) { c.who = w.actor(QStringLiteral("002"), {kCategoriesControl}); }

// A category of its own, stored through the window's write and read as the
// window reads it.
qint64 insertedCategory(World &w, CategoryCase &c) {
    // The result value of the insert is the ID of the new row, by which the readers and the checks
    // find the category afterwards. c.who must be set beforehand, and c.reviewer is replaced on
    // the way.
    Category n = newCategory(w, c);
    return masterdata::categories::insert(w.db, c.who.acting(), n).value.toLongLong();
}
// Keeper, row, image and edit are prepared in this order, each from the one before. c.edit starts
// as a full copy of what was read, so an update differs from the stored row only in the field that
// arrange or a probe then changes.
void storedCategory(World &w, CategoryCase &c) {
    categoryKeeper(w, c);
    c.id = insertedCategory(w, c);
    const std::optional<Category> read = masterdata::categories::readCurrent(w.db, c.id, w.today);
    c.asRead = read->image;
    c.edit = *read;
}

QString categoryName(World &w, qint64 id) {
    return stored(w, QStringLiteral("SELECT 经费类别名称 FROM 经费类别设置 WHERE ID = ?"), id);
}

// The first-review post as nobody can answer it: ended, vacant, or held by
// an employee who has left.
template <class Entry>
Entry &unansweredReviewerProbes(Entry &e, const char *prefix) {
    // Each pair becomes one probe labelled with prefix and text: "新" and "初审岗位无人" give "新初审岗位无人".
    // The probe kind is captured by value, because the loop variable is gone by the time the loop
    // has ended, and the same kind then tells unseat() how the post loses its holder.
    for (const auto &[p, label] : std::vector<std::pair<Probe, const char *>>{
             {Probe::PostEnded, "初审岗位已终止"}, {Probe::PostVacant, "初审岗位无人"}, {Probe::EmployeeLeft, "初审人已离职"}})
        e.probe(p, QString::fromUtf8(prefix) + QString::fromUtf8(label), [p](World &w, CategoryCase &c) {
            // For an insert the id is zero and c.edit already names the post of c.reviewer. A
            // stored category already has its post, so unseating its reviewer would test an
            // unchanged post; a new actor's department and post are put into the edit first, which
            // makes it a post chosen anew.
            if (c.id) {  // an update: a post chosen anew
                c.reviewer = w.actor(QStringLiteral("002"));
                c.edit.departmentCode = c.reviewer.dept;
                c.edit.postCode = c.reviewer.post;
            }
            w.unseat(c.reviewer, p);
        });
    return e;
}

// Sets the end date to today, the border day, where the subject helper uses yesterday. The same
// function is used alone, leaving the image stale, and before a new read, giving an image of a
// category already ended.
void categoryEndedMeanwhile(World &w, const CategoryCase &c) {
    w.other.exec(QStringLiteral("UPDATE 经费类别设置 SET 终止日期 = ? WHERE ID = ?"), {w.today, c.id});
}

// insertedCategory() also replaces c.reviewer, but c.id and c.edit stay with the first category.
// An update therefore carries the first one's edited values to the row of the second.
void otherCategorysImage(World &w, CategoryCase &c) {
    c.otherId = insertedCategory(w, c);
    c.asRead = masterdata::categories::readCurrent(w.db, c.otherId, w.today)->image;
}

// Every write of a category the window shows meets another workstation's
// change, delete or end alike.
template <class Entry>
Entry &shownCategoryProbes(Entry &e) {
    // The state is probed twice on purpose. In one case the category ends after the window has
    // read it, so the image is out of date; in the other it is read again after the end, so the
    // image matches the row and the ended state alone stands against the write.
    e.probe(Probe::ChangedMeanwhile, "名称被改",
            [](World &w, CategoryCase &c) {
                w.other.exec(QStringLiteral("UPDATE 经费类别设置 SET 经费类别名称 = 'x' WHERE ID = ?"), {c.id});
            })
        .probe(Probe::DeletedMeanwhile, "被删",
               [](World &w, CategoryCase &c) {
                   w.other.exec(QStringLiteral("DELETE FROM 经费类别设置 WHERE ID = ?"), {c.id});
               })
        .probe(Probe::StateNotOffered, "其间已终止", categoryEndedMeanwhile)
        .probe(Probe::StateNotOffered, "读出时已终止",
               [](World &w, CategoryCase &c) {
                   categoryEndedMeanwhile(w, c);
                   // readStored() takes no day, unlike readCurrent(), so it serves for a row that
                   // is no longer current. The image is taken after the end date was set and
                   // includes it.
                   c.asRead = masterdata::categories::readStored(w.db, c.id)->image;
               })
        .actor(&CategoryCase::who, {.superuser = true});
    return e;
}

const bool kCategories = [] {
    Add<CategoryCase> insert("masterdata::categories::insert", "masterdata", "经费类别设置");
    insert
        .arrange([](World &w, CategoryCase &c) {
            categoryKeeper(w, c);
            // Also sets c.reviewer, which unansweredReviewerProbes() unseats later. c.id stays
            // zero, so those probes leave the post in the edit as it is chosen here.
            c.edit = newCategory(w, c);
        })
        .act([](World &w, CategoryCase &c) {
            return Outcome::of(masterdata::categories::insert(w.db, c.who.acting(), c.edit));
        })
        .probe(Probe::StateNotOffered, "编号属已终止类别",
               [](World &w, CategoryCase &c) {
                   // A second case carries the ended category, so that c.edit and c.reviewer
                   // remain those of the category about to be inserted. It borrows the keeper,
                   // because storing needs an acting user.
                   CategoryCase ended;
                   ended.who = c.who;
                   const qint64 id = insertedCategory(w, ended);
                   w.other.exec(QStringLiteral("UPDATE 经费类别设置 SET 终止日期 = ? WHERE ID = ?"),
                                {w.today.addDays(-1), id});
                   // insertedCategory() returns only the ID, so the code it made is read back from
                   // the row. With that the new category differs from an otherwise acceptable one
                   // in nothing but a code already used by an ended category.
                   c.edit.code = stored(w, QStringLiteral("SELECT 经费类别编号 FROM 经费类别设置 WHERE ID = ?"), id);
               })
        .probe(Probe::CodeMissing, "初审岗位不存在", [](World &, CategoryCase &c) { c.edit.postCode = QStringLiteral("NO-SUCH"); })
        .probe(Probe::CodeMissing, "颜色不在调色板中", [](World &, CategoryCase &c) { c.edit.colour = 0x00123456; })
        .sound(Probe::CodeWithBlanks, "编号带空格",
               [](World &, CategoryCase &c) { c.edit.code = QLatin1Char(' ') + c.edit.code + QLatin1Char(' '); },
               [](World &w, CategoryCase &c) {
                   // c.edit.code still has the blanks the probe put round it, so the check trims
                   // it before looking. A code made as C1 goes in as " C1 " and must be found as
                   // C1.
                   EXPECT_TRUE(masterdata::categories::codeExists(w.db, c.edit.code.trimmed()));
               })
        .probe(Probe::CodeWithBlanks, "编号中间有空格",
               [](World &, CategoryCase &c) { c.edit.code = c.edit.code.left(1) + QLatin1Char(' ') + c.edit.code.mid(1); })
        .probe(Probe::LongText, "名称五千字", [](World &, CategoryCase &c) { c.edit.name = longText(); })
        .actor(&CategoryCase::who, {.superuser = true})
        .sound(Probe::Superuser, kKeptBySuperuser, [](World &w, CategoryCase &c) { c.who = w.superuser(); },
               [](World &w, CategoryCase &c) { EXPECT_TRUE(masterdata::categories::codeExists(w.db, c.edit.code)); })
        .na({Probe::ChangedMeanwhile, Probe::DeletedMeanwhile}, "makes a new category, which nobody read before")
        .na(Probe::OtherRowImage, "takes no image: makes a new category")
        .na(Probe::OtherDepartment, kWholeInstitution)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, kOneRow)
        .na(Probe::NotGbk, kNoFile);
    unansweredReviewerProbes(insert, "");

    // rowAsReadNotApplicable() does not fit here although the row is named by an image: the edit
    // carries a department and a post code, so a missing code and a code with blanks are real
    // cases. The reasons that do apply are therefore written out one by one.
    Add<CategoryCase> update("masterdata::categories::update", "masterdata", "经费类别设置");
    update
        .arrange([](World &w, CategoryCase &c) {
            storedCategory(w, c);
            // The only field that differs from the stored row. The checks tell the two names
            // apart, and the probes below change the edit further on top of it.
            c.edit.name = QStringLiteral("改过的类别");
        })
        .act([](World &w, CategoryCase &c) {
            return Outcome::of(masterdata::categories::update(w.db, c.who.acting(), *c.asRead, c.edit));
        })
        .checkDone([](World &w, CategoryCase &c) { EXPECT_EQ(categoryName(w, c.id), QStringLiteral("改过的类别")); })
        .sound(Probe::OtherRowImage, "另一类别的读出", otherCategorysImage,
               [](World &w, CategoryCase &c) {
                   EXPECT_EQ(categoryName(w, c.id), QStringLiteral("试写类别"));
                   EXPECT_EQ(categoryName(w, c.otherId), QStringLiteral("改过的类别"));
               })
        .probe(Probe::CodeMissing, "审批部门不存在", [](World &, CategoryCase &c) {
            // Only the department is replaced, while the post stays that of a real reviewer. The
            // insert takes the opposite half with an unknown post code, so between them both parts
            // of the pair are tried.
            c.edit.departmentCode = QStringLiteral("NO-SUCH");
        })
        .probe(Probe::CodeMissing, "颜色不在调色板中", [](World &, CategoryCase &c) { c.edit.colour = 0x00123456; })
        .sound(Probe::CodeWithBlanks, "部门代号带空格",
               [](World &, CategoryCase &c) { c.edit.departmentCode = QLatin1Char(' ') + c.edit.departmentCode + QLatin1Char(' '); },
               [](World &w, CategoryCase &c) {
                   // The stored department must be the trimmed one. Comparing with
                   // c.edit.departmentCode as it stands would fail, since the probe leaves its
                   // blanks in the edit.
                   EXPECT_EQ(stored(w, QStringLiteral("SELECT 经费审批部门 FROM 经费类别设置 WHERE ID = ?"), c.id),
                             c.edit.departmentCode.trimmed());
               })
        .probe(Probe::LongText, "名称五千字", [](World &, CategoryCase &c) { c.edit.name = longText(); })
        .sound(Probe::Superuser, kKeptBySuperuser, [](World &w, CategoryCase &c) { c.who = w.superuser(); },
               [](World &w, CategoryCase &c) { EXPECT_EQ(categoryName(w, c.id), QStringLiteral("改过的类别")); })
        .na(Probe::OtherDepartment, kWholeInstitution)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, kOneRow)
        .na(Probe::NotGbk, kNoFile);
    // A first-review post chosen anew must be answerable.
    unansweredReviewerProbes(update, "新");
    shownCategoryProbes(update);

    Add<CategoryCase> remove("masterdata::categories::remove", "masterdata", "经费类别设置");
    remove.arrange(storedCategory)
        .act([](World &w, CategoryCase &c) {
            return Outcome::of(masterdata::categories::remove(w.db, c.who.acting(), *c.asRead));
        })
        .checkDone([](World &w, CategoryCase &c) { EXPECT_FALSE(masterdata::categories::readStored(w.db, c.id)); })
        .sound(Probe::OtherRowImage, "另一类别的读出", otherCategorysImage,
               [](World &w, CategoryCase &c) {
                   // readStored() answers with an optional, used here as a yes or no. It is
                   // preferred to readCurrent(), for which a category that had merely been ended
                   // could look the same as one deleted.
                   EXPECT_TRUE(masterdata::categories::readStored(w.db, c.id));
                   EXPECT_FALSE(masterdata::categories::readStored(w.db, c.otherId));
               })
        .sound(Probe::Superuser, kKeptBySuperuser, [](World &w, CategoryCase &c) { c.who = w.superuser(); },
               [](World &w, CategoryCase &c) { EXPECT_FALSE(masterdata::categories::readStored(w.db, c.id)); })
        .na(Probe::LongText, "writes no text");
    // A delete takes no values besides the image, so the reasons against code, amount and file
    // probes hold as a whole and come from the shared helper; the update above could not use it.
    rowAsReadNotApplicable(remove, "category");
    shownCategoryProbes(remove);
    return true;
}();

// ---------------------------------------------------------------- mapping

const QString kMappingControl = QStringLiteral("frm会计科目转换");

// State of one run of a mapping write. edit.invoiceCode doubles as the key by which the checks
// find the row after an insert, because the insert does not keep the new ID in the case.
struct MappingCase {
    Actor who;
    masterdata::SubjectMapping edit;
    std::optional<db::Image<masterdata::InvoiceMapping>> asRead;
    qint64 id = 0, otherId = 0;
};

// The invoice code is new on each call, so lookups by it find the row of this case. The subject
// code is a fixed one that must exist in the subject table of the test data, under the name the
// checks expect, 办公费.
masterdata::SubjectMapping newMapping(World &w) {
    masterdata::SubjectMapping m;
    m.invoiceCode = w.unique(QStringLiteral("FP"));
    m.invoiceName = QStringLiteral("试写票据");
    m.subjectCode = QStringLiteral("5010201");
    m.subjectName = QStringLiteral("别的名称");  // the stored subject's name is taken
    return m;
}

void mappingKeeper(World &w, MappingCase &c) { c.who = w.actor(QStringLiteral("002"), {kMappingControl}); }

qint64 insertedMapping(World &w, const MappingCase &c) {
    return masterdata::insertMapping(w.db, c.who.acting(), newMapping(w)).value.toLongLong();
}
// Serves update and delete alike. The image is taken from what was read before the invoice name is
// changed in the edit, so c.asRead shows the stored row and c.edit the wanted one; the delete
// simply does not use the edit.
void storedMapping(World &w, MappingCase &c) {
    mappingKeeper(w, c);
    c.id = insertedMapping(w, c);
    const std::optional<masterdata::SubjectMapping> read = masterdata::readMapping(w.db, c.id);
    c.asRead = read->image;
    c.edit = *read;
    c.edit.invoiceName = QStringLiteral("改过的票据");
}

QString invoiceName(World &w, qint64 id) {
    return stored(w, QStringLiteral("SELECT 发票科目名称 FROM 票据科目转换 WHERE ID = ?"), id);
}

// Joins code and name in the query, so one comparison covers both: "5010201|办公费" is right, while
// "5010201|别的名称" would mean that the caller's name was stored. The row is found by its invoice
// code, trimmed, and the highest ID comes first should several rows share that code.
void expectSubjectStored(World &w, const MappingCase &c, const QString &name) {
    const QString sql =
        QStringLiteral("SELECT 会计科目代号 || '|' || 会计科目名称 FROM 票据科目转换 WHERE 发票科目代号 = ? ORDER BY ID DESC");
    EXPECT_EQ(stored(w, sql, c.edit.invoiceCode.trimmed()), QStringLiteral("5010201|") + name);
}

// The subject a mapping converts to is checked and stored as checked, its
// name taken from the subject table; the operator is the acting user.
template <class Entry>
Entry &mappingValueProbes(Entry &e) {
    // Used for insert and update, the two writes that take values. In the blanks case " 5010201 "
    // must be stored as 5010201 with its proper name; a blank inside the invoice code has no
    // trimmed form to fall back on and is a separate probe.
    return e
        .probe(Probe::CodeMissing, "会计科目不存在",
               [](World &, MappingCase &c) { c.edit.subjectCode = QStringLiteral("999999999"); })
        .sound(Probe::CodeWithBlanks, "会计科目代号带空格",
               [](World &, MappingCase &c) { c.edit.subjectCode = QStringLiteral(" 5010201 "); },
               [](World &w, MappingCase &c) { expectSubjectStored(w, c, QStringLiteral("办公费")); })
        .probe(Probe::CodeWithBlanks, "发票科目代号中间有空格",
               [](World &w, MappingCase &c) { c.edit.invoiceCode = w.unique(QStringLiteral("F P")); })
        .probe(Probe::LongText, "名称五千字", [](World &, MappingCase &c) { c.edit.invoiceName = longText(); })
        .actor(&MappingCase::who, {.superuser = true})
        .sound(Probe::Superuser, kKeptBySuperuser, [](World &w, MappingCase &c) { c.who = w.superuser(); },
               [](World &w, MappingCase &c) {
                   // In the update case the keeper stored the row and the superuser then changed
                   // it, so this also proves that an update replaces the operator. The code needs
                   // no trimming, as this probe leaves it as arranged.
                   EXPECT_EQ(stored(w,
                                    QStringLiteral("SELECT CzyDH FROM 票据科目转换 WHERE 发票科目代号 = ? ORDER BY ID DESC"),
                                    c.edit.invoiceCode),
                             core::kSuperuserId);
               })
        .na(Probe::StateNotOffered, "a mapping may name any subject: the picker lists ended ones too")
        .na(Probe::OtherDepartment, kWholeInstitution)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, kOneRow)
        .na(Probe::NotGbk, kNoFile);
}

// Kept apart from the value probes because an insert has no earlier row. The change made meanwhile
// is in 备注, whereas the update's own edit changes the invoice name, so the two writers meet in the
// same row without wanting the same column.
template <class Entry>
Entry &shownMappingProbes(Entry &e) {
    return e
        .probe(Probe::ChangedMeanwhile, "备注被改",
               [](World &w, MappingCase &c) {
                   w.other.exec(QStringLiteral("UPDATE 票据科目转换 SET 备注 = 'x' WHERE ID = ?"), {c.id});
               })
        .probe(Probe::DeletedMeanwhile, "被删", [](World &w, MappingCase &c) {
            w.other.exec(QStringLiteral("DELETE FROM 票据科目转换 WHERE ID = ?"), {c.id});
        });
}

// Leaves c.id and c.edit with the first mapping and exchanges only the image, so the checks can
// compare the row that was meant first with the row the image names.
void otherMappingsImage(World &w, MappingCase &c) {
    c.otherId = insertedMapping(w, c);
    c.asRead = masterdata::readMapping(w.db, c.otherId)->image;
}

const bool kMapping = [] {
    Add<MappingCase> insert("masterdata::insertMapping", "masterdata", "票据科目转换");
    insert
        .arrange([](World &w, MappingCase &c) {
            mappingKeeper(w, c);
            c.edit = newMapping(w);
        })
        .act([](World &w, MappingCase &c) { return Outcome::of(masterdata::insertMapping(w.db, c.who.acting(), c.edit)); })
        .checkDone([](World &w, MappingCase &c) {
            expectSubjectStored(w, c, QStringLiteral("办公费"));
            EXPECT_EQ(stored(w, QStringLiteral("SELECT CzyDH FROM 票据科目转换 WHERE 发票科目代号 = ?"), c.edit.invoiceCode),
                      c.who.userId);
        })
        .na({Probe::ChangedMeanwhile, Probe::DeletedMeanwhile}, "makes a new mapping, which nobody read before")
        .na(Probe::OtherRowImage, "takes no image: makes a new mapping");
    // Adds the probes of the values as well as the actor and superuser entries, so the chain above
    // holds only what an insert has to itself.
    mappingValueProbes(insert);

    Add<MappingCase> update("masterdata::updateMapping", "masterdata", "票据科目转换");
    update.arrange(storedMapping)
        .act([](World &w, MappingCase &c) {
            return Outcome::of(masterdata::updateMapping(w.db, c.who.acting(), *c.asRead, c.edit));
        })
        .checkDone([](World &w, MappingCase &c) { EXPECT_EQ(invoiceName(w, c.id), QStringLiteral("改过的票据")); })
        .sound(Probe::OtherRowImage, "另一条转换的读出", otherMappingsImage, [](World &w, MappingCase &c) {
            EXPECT_EQ(invoiceName(w, c.id), QStringLiteral("试写票据"));
            EXPECT_EQ(invoiceName(w, c.otherId), QStringLiteral("改过的票据"));
        });
    // The inner call returns the same entry, so both groups land on the one update: first the
    // changed or deleted row, then the values.
    mappingValueProbes(shownMappingProbes(update));

    const auto exists = [](World &w, qint64 id) {
        return w.db.scalar(QStringLiteral("SELECT 1 FROM 票据科目转换 WHERE ID = ?"), {id}).isValid();
    };
    // A delete takes no values, so mappingValueProbes() does not fit. The actor and superuser
    // entries which that helper would bring are therefore repeated here.
    Add<MappingCase> remove("masterdata::deleteMapping", "masterdata", "票据科目转换");
    remove.arrange(storedMapping)
        .act([](World &w, MappingCase &c) { return Outcome::of(masterdata::deleteMapping(w.db, c.who.acting(), *c.asRead)); })
        .checkDone([exists](World &w, MappingCase &c) { EXPECT_FALSE(exists(w, c.id)); })
        .sound(Probe::OtherRowImage, "另一条转换的读出", otherMappingsImage,
               [exists](World &w, MappingCase &c) {
                   EXPECT_TRUE(exists(w, c.id));
                   EXPECT_FALSE(exists(w, c.otherId));
               })
        .actor(&MappingCase::who, {.superuser = true})
        .sound(Probe::Superuser, kKeptBySuperuser, [](World &w, MappingCase &c) { c.who = w.superuser(); },
               [exists](World &w, MappingCase &c) { EXPECT_FALSE(exists(w, c.id)); })
        .na(Probe::StateNotOffered, "a mapping has no states")
        .na(Probe::LongText, "writes no text");
    rowAsReadNotApplicable(remove, "mapping");
    shownMappingProbes(remove);
    return true;
}();

// ---------------------------------------------------------------- archive

using masterdata::archive::EditListEntry;
using masterdata::archive::readEmployee;

// Who keeps the archive: a user whose post is granted the archive window.
Actor archiveKeeper(World &w) { return w.actor(QStringLiteral("002"), {kArchiveControl}); }
const QString kNoStates = QStringLiteral("an archive entry has no states: the archive is kept of every employee, those "
                                         "who have left included");
const QString kEmployeeByImage = QStringLiteral(
    "the employee is named by the image his reader gave: one not in the archive has none, one gone since is the "
    "deleted-meanwhile probe; ") + kNotCompiled;

// A photo file, in a folder that lives as long as the program.
QString photoFile() {
    // A function-local static, made on the first call and destroyed when the program ends, which
    // also removes the folder. A plain local would delete the file on return and leave the caller
    // with a path to nothing.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    if (!QFile::exists(path)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // Ten bytes: the byte 0x89, the letters PNG, a blank and "photo". It begins like a PNG but
        // lacks the full signature, so it serves writes that store bytes and would not do for one
        // that decodes the picture. The file is closed at the end of this block, before the path
        // is handed out.
        f.write(QByteArray("\x89PNG photo", 10));
    }
    return path;
}

// A write under an employee: the employee (as read) and another one.
struct ArchiveCase {
    // The employee number and the employee image are held separately. The image is what a write is
    // given, the number is what the checks count by, so a probe can exchange the one and see
    // whether the other's rows stay as they were.
    Actor who;
    QString employeeNo, otherNo;
    std::optional<cmdlYGDA::Employee> employee;
    QString text = QStringLiteral("试写");
};

void archiveWriter(World &w, ArchiveCase &c) {
    c.who = archiveKeeper(w);
    // The employee is an actor other than the keeper and must exist before the next line reads the
    // image. The probes that change or delete the employee find the row by this number.
    c.employeeNo = w.actor().userId;  // of the keeper's own department
    c.employee = readEmployee(w.db, c.employeeNo);
}

// How many rows of the table stand under the employee.
int rowsUnder(World &w, const QString &table, const QString &employee) {
    // A table name cannot be bound as a parameter, so it is put into the text, which is fine for
    // the constant names used in this file; the employee number is bound.
    return w.db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE 工号 = ?").arg(table), {employee}).toInt();
}

// The probes of a write under an employee, who is read, changed or deleted
// meanwhile, or another one's image is given; what it leaves under him as
// checked by `rows` after a sound call.
template <class Ctx>
Add<Ctx> &underEmployeeProbes(Add<Ctx> &e, const QString &table, int written) {
    // `written` is the count a successful call leaves under the employee: 1 after an insert, 0
    // after a delete. Ctx needs the members who, employeeNo and employee, as ArchiveCase has them.
    // The archive entries give no superuser option, unlike the other master data.
    return e
        .probe(Probe::ChangedMeanwhile, "员工姓名被改",
               [](World &w, Ctx &c) {
                   // Changes the employee's own row, not an entry or photo, so it is the employee
                   // image that is stale. The history and photo deletes add further probes for the
                   // entry or photo itself.
                   w.other.exec(QStringLiteral("UPDATE 员工档案 SET 姓名 = 'x' WHERE 工号 = ?"), {c.employeeNo});
               })
        .probe(Probe::DeletedMeanwhile, "员工被删",
               [](World &w, Ctx &c) {
                   w.other.exec(QStringLiteral("DELETE FROM 员工档案 WHERE 工号 = ?"), {c.employeeNo});
               })
        .sound(Probe::CodeWithBlanks, "读出时工号带空格",
               [](World &w, Ctx &c) { c.employee = readEmployee(w.db, QLatin1Char(' ') + c.employeeNo + QLatin1Char(' ')); },
               [table, written](World &w, Ctx &c) { EXPECT_EQ(rowsUnder(w, table, c.employeeNo), written) << table.toStdString(); })
        .na(Probe::CodeMissing, kEmployeeByImage)
        .actor(&Ctx::who)
        .na(Probe::StateNotOffered, kNoStates)
        .probe(Probe::OtherDepartment, "他部门的员工",
               [](World &w, Ctx &c) {
                   // Number and image are replaced together, so they still agree and the employee
                   // really exists; what differs from the arranged case is the department.
                   c.employeeNo = w.actor(QStringLiteral("005")).userId;
                   c.employee = readEmployee(w.db, c.employeeNo);
               })
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, kOneRow);
}

// One kind of history entry of the archive: its table and how it is added
// and deleted.
template <class K>
struct HistoryKind {
    // Lets one function describe three kinds of entry. Both calls have a uniform form, whatever
    // number of texts the method behind them takes, and K ties the entry image to its kind, so an
    // image of another kind does not compile.
    const char *insert, *remove, *table;
    std::function<db::WriteResult(cmdlYGDA &, const core::ActingUser &, const cmdlYGDA::Employee &, const QString &)> add;
    std::function<db::WriteResult(cmdlYGDA &, const core::ActingUser &, const cmdlYGDA::Employee &, const db::Image<K> &)>
        drop;
};

// Derives from ArchiveCase so that archiveWriter() and the employee probes work on it unchanged.
template <class K>
struct HistoryCase : ArchiveCase {
    std::optional<db::Image<K>> entry;
    qint64 entryId = 0;
};

// The descriptions are passed as temporaries, so the lambdas below copy k and table instead of
// referring to them; a reference would dangle once this function has returned.
template <class K>
void addHistoryEntries(const HistoryKind<K> &k) {
    using Case = HistoryCase<K>;
    const QString table = QString::fromUtf8(k.table);
    // An entry of the case's employee as its reader gives it; another of
    // another employee.
    const auto storedEntry = [k](World &w, Case &c) {
        archiveWriter(w, c);
        cmdlYGDA a(w.db);
        c.entryId = k.add(a, c.who.acting(), *c.employee, c.text).value.toLongLong();
        // The employee was made for this case and has a single entry, so the first one read is the
        // one just added. front() needs a list that is not empty, so this line relies on the
        // insert above having succeeded.
        c.entry = masterdata::archive::readEntries<K>(w.db, *c.employee).front();
    };

    // A long text is a sound case for the history entries, where the insert must go through and
    // leave one row, while for the names of subjects, categories and mappings it is a plain probe.
    Add<Case> insert(QString::fromUtf8(k.insert), "masterdata", table);
    insert.arrange([](World &w, Case &c) { archiveWriter(w, c); })
        .act([k](World &w, Case &c) {
            cmdlYGDA a(w.db);
            return Outcome::of(k.add(a, c.who.acting(), *c.employee, c.text));
        })
        .checkDone([table](World &w, Case &c) { EXPECT_EQ(rowsUnder(w, table, c.employeeNo), 1); })
        .sound(Probe::OtherRowImage, "另一员工的读出",
               [](World &w, Case &c) {
                   c.otherNo = w.actor().userId;
                   c.employee = readEmployee(w.db, c.otherNo);
               },
               [table](World &w, Case &c) {
                   // The image decides who gets the entry: nothing may stand under the employee of
                   // the case and exactly one row under the other.
                   EXPECT_EQ(rowsUnder(w, table, c.employeeNo), 0);
                   EXPECT_EQ(rowsUnder(w, table, c.otherNo), 1);
               })
        .sound(Probe::LongText, "五千字", [](World &, Case &c) { c.text = longText(); },
               [table](World &w, Case &c) { EXPECT_EQ(rowsUnder(w, table, c.employeeNo), 1); })
        .na(Probe::NotGbk, kNoFile);
    underEmployeeProbes(insert, table, 1);

    Add<Case> remove(QString::fromUtf8(k.remove), "masterdata", table);
    remove.arrange(storedEntry)
        .act([k](World &w, Case &c) {
            cmdlYGDA a(w.db);
            return Outcome::of(k.drop(a, c.who.acting(), *c.employee, *c.entry));
        })
        .checkDone([table](World &w, Case &c) { EXPECT_EQ(rowsUnder(w, table, c.employeeNo), 0); })
        .probe(Probe::ChangedMeanwhile, "条目被改",
               [table](World &w, Case &c) {
                   // The column name comes from the shape of K, so one probe serves all three
                   // tables; at(1) is the second column, as the count starts at zero. Table and
                   // column are filled in by one two-argument arg(), and only the ID is bound.
                   w.other.exec(QStringLiteral("UPDATE %1 SET %2 = 'x' WHERE ID = ?")
                                    .arg(table, K::shape().columns.at(1)),
                                {c.entryId});
               })
        .probe(Probe::DeletedMeanwhile, "条目已被删",
               [table](World &w, Case &c) {
                   w.other.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(table), {c.entryId});
               })
        .probe(Probe::OtherRowImage, "另一员工的条目",
               [storedEntry](World &w, Case &c) {
                   // The whole second case, with its own keeper, employee and entry, is built only
                   // for its entry image. The call then gets the employee of one case and the
                   // entry of another. That is why this is a probe without a check, not a
                   // redirected write as with subjects: here two images contradict each other.
                   Case other;
                   storedEntry(w, other);
                   c.entry = other.entry;
               })
        .na(Probe::LongText, "writes no text")
        .na(Probe::NotGbk, kNoFile);
    // Adds the employee's own change and delete next to those of the entry above, so each kind of
    // stale image is tried on its own. Zero rows are expected, because the arranged entry is the
    // only one.
    underEmployeeProbes(remove, table, 0);
}

const bool kArchive = [] {
    using namespace masterdata::archive;
    // The kind is named explicitly, because a template parameter cannot be deduced from a braced
    // list. The list follows the member order of HistoryKind: insert name, delete name, table,
    // add, drop.
    addHistoryEntries<WorkEntry>({"cmdlYGDA::InsertGZJL", "cmdlYGDA::DeleteGZJL", "工作经历new",
                                  [](cmdlYGDA &a, const core::ActingUser &u, const cmdlYGDA::Employee &e, const QString &t) {
                                      // The same text fills all five text arguments, so the
                                      // long-text case makes every one of them long at once. The
                                      // education entries below do this with four texts and the
                                      // relations with six.
                                      return a.InsertGZJL(u, e, t, t, t, t, t);
                                  },
                                  [](cmdlYGDA &a, const core::ActingUser &u, const cmdlYGDA::Employee &e,
                                     const db::Image<WorkEntry> &entry) { return a.DeleteGZJL(u, e, entry); }});
    addHistoryEntries<EducationEntry>(
        {"cmdlYGDA::InsertJYJL", "cmdlYGDA::DeleteJYJL", "教育经历new",
         [](cmdlYGDA &a, const core::ActingUser &u, const cmdlYGDA::Employee &e, const QString &t) {
             return a.InsertJYJL(u, e, t, t, t, t);
         },
         [](cmdlYGDA &a, const core::ActingUser &u, const cmdlYGDA::Employee &e, const db::Image<EducationEntry> &entry) {
             return a.DeleteJYJL(u, e, entry);
         }});
    addHistoryEntries<RelationEntry>(
        {"cmdlYGDA::InsertSHGX", "cmdlYGDA::DeleteSHGX", "社会关系new",
         [](cmdlYGDA &a, const core::ActingUser &u, const cmdlYGDA::Employee &e, const QString &t) {
             return a.InsertSHGX(u, e, t, t, t, t, t, t);
         },
         [](cmdlYGDA &a, const core::ActingUser &u, const cmdlYGDA::Employee &e, const db::Image<RelationEntry> &entry) {
             return a.DeleteSHGX(u, e, entry);
         }});

    const QString photos = QStringLiteral("员工照片");
    Add<ArchiveCase> insertPhoto("cmdlYGDA::InsertYGZP", "masterdata", photos);
    insertPhoto
        .arrange([](World &w, ArchiveCase &c) {
            archiveWriter(w, c);
            // Another employee's photo stands in the table whatever ran
            // before, so that a statement widened past the employee's own
            // row has a row it did not hold to reach.
            const Actor other = w.actor();
            cmdlYGDA(w.db).InsertYGZP(c.who.acting(), *readEmployee(w.db, other.userId), photoFile());
        })
        .act([](World &w, ArchiveCase &c) {
            // Works on a temporary object, which is possible for a direct member call; the history
            // kinds need a named one, because their functions take a non-const reference.
            return Outcome::of(cmdlYGDA(w.db).InsertYGZP(c.who.acting(), *c.employee, photoFile()));
        })
        .checkDone([photos](World &w, ArchiveCase &c) { EXPECT_EQ(rowsUnder(w, photos, c.employeeNo), 1); })
        .sound(Probe::OtherRowImage, "另一员工的读出",
               [](World &w, ArchiveCase &c) {
                   c.otherNo = w.actor().userId;
                   c.employee = readEmployee(w.db, c.otherNo);
               },
               [photos](World &w, ArchiveCase &c) {
                   EXPECT_EQ(rowsUnder(w, photos, c.employeeNo), 0);
                   EXPECT_EQ(rowsUnder(w, photos, c.otherNo), 1);
               })
        .na(Probe::LongText, "writes no text")
        .na(Probe::NotGbk, QStringLiteral("reads a file; no file receives a text"));
    underEmployeeProbes(insertPhoto, photos, 1);

    Add<ArchiveCase> deletePhoto("cmdlYGDA::DeleteYGZP", "masterdata", photos);
    deletePhoto
        .arrange([](World &w, ArchiveCase &c) {
            archiveWriter(w, c);
            cmdlYGDA(w.db).InsertYGZP(c.who.acting(), *c.employee, photoFile());
        })
        .act([](World &w, ArchiveCase &c) { return Outcome::of(cmdlYGDA(w.db).DeleteYGZP(c.who.acting(), *c.employee)); })
        .checkDone([photos](World &w, ArchiveCase &c) { EXPECT_EQ(rowsUnder(w, photos, c.employeeNo), 0); })
        .probe(Probe::DeletedMeanwhile, "照片已被删",
               [](World &w, ArchiveCase &c) {
                   // Here the photo row goes while the employee stays. The other delete probe,
                   // added by underEmployeeProbes(), removes the employee instead.
                   w.other.exec(QStringLiteral("DELETE FROM 员工照片 WHERE 工号 = ?"), {c.employeeNo});
               })
        .sound(Probe::OtherRowImage, "另一员工的读出",
               [](World &w, ArchiveCase &c) {
                   c.otherNo = w.actor().userId;
                   c.employee = readEmployee(w.db, c.otherNo);
                   // The other employee needs a photo too, otherwise the delete aimed at him would
                   // find nothing to remove. The count must then fall to 0 for him and stay at 1
                   // for the employee of the case, whose photo arrange stored.
                   cmdlYGDA(w.db).InsertYGZP(c.who.acting(), *c.employee, photoFile());
               },
               [photos](World &w, ArchiveCase &c) {
                   EXPECT_EQ(rowsUnder(w, photos, c.employeeNo), 1);
                   EXPECT_EQ(rowsUnder(w, photos, c.otherNo), 0);
               })
        .na(Probe::LongText, "writes no text")
        .na(Probe::NotGbk, kNoFile);
    underEmployeeProbes(deletePhoto, photos, 0);

    // The edit-list entries belong to no employee.
    struct EntryCase {
        Actor who;
        qint64 id = 0, otherId = 0;
        std::optional<db::Image<EditListEntry>> asRead;
        // Differs from the text 条目 that newEntry() stores, so an update can be told from an
        // untouched entry.
        QString text = QStringLiteral("试写");
    };
    const auto entryText = [](World &w, qint64 id) {
        return w.db.scalar(QStringLiteral("SELECT NewAdd_Text FROM 编辑列表信息 WHERE ID = ?"), {id}).toString();
    };
    // An entry of its own, read as its reader reads it.
    const auto newEntry = [](World &w, EntryCase &c) {
        return cmdlYGDA(w.db).InsertBJLBXX(c.who.acting(), QStringLiteral("条目"), QStringLiteral("索引")).value.toLongLong();
    };
    // Searches the whole edit list for the ID, as the entries are read here only as a list. The
    // image is returned by value and so outlives that list. An ID that is not found throws, so a
    // failed setup stops there and does not go on with an empty image.
    const auto imageOf = [](World &w, qint64 id) {
        for (const db::Image<EditListEntry> &e : masterdata::archive::readEditList(w.db))
            if (e.key().toLongLong() == id)
                return e;
        throw db::DbError(-1, QStringLiteral("no such edit-list entry"));
    };
    // Sets the keeper first, as newEntry() writes in that name, and reads the image last. The
    // helper lambdas are captured by copy, so this one can be handed on without depending on them.
    const auto storedEntry = [newEntry, imageOf](World &w, EntryCase &c) {
        c.who = archiveKeeper(w);
        c.id = newEntry(w, c);
        c.asRead = imageOf(w, c.id);
    };
    const auto otherEntrysImage = [newEntry, imageOf](World &w, EntryCase &c) {
        c.otherId = newEntry(w, c);
        c.asRead = imageOf(w, c.otherId);
    };
    // Shared by insert, update and delete of edit-list entries, and so limited to what holds for
    // all three. Probes of an image or a text differ between them and stay in the separate chains.
    const auto listEntryProbes = [](Add<EntryCase> &e) {
        e.na({Probe::CodeMissing, Probe::CodeWithBlanks},
             QStringLiteral("names no code: an edit-list entry is a text and its index text"))
            .actor(&EntryCase::who)
            .na(Probe::StateNotOffered, QStringLiteral("an edit-list entry has no states"))
            .na(Probe::OtherDepartment, QStringLiteral("an edit-list entry belongs to no employee or department"))
            .na(Probe::ThreeDecimals, kNoAmount)
            .na(Probe::SameRowTwice, kOneRow)
            .na(Probe::NotGbk, kNoFile);
    };
    const auto changedMeanwhile = [](World &w, EntryCase &c) {
        w.other.exec(QStringLiteral("UPDATE 编辑列表信息 SET NewAdd_Text = 'x' WHERE ID = ?"), {c.id});
    };
    const auto goneMeanwhile = [](World &w, EntryCase &c) {
        w.other.exec(QStringLiteral("DELETE FROM 编辑列表信息 WHERE ID = ?"), {c.id});
    };

    Add<EntryCase> insertEntry("cmdlYGDA::InsertBJLBXX", "masterdata", "编辑列表信息");
    insertEntry.arrange([](World &w, EntryCase &c) { c.who = archiveKeeper(w); })
        .act([](World &w, EntryCase &c) {
            const db::WriteResult r = cmdlYGDA(w.db).InsertBJLBXX(c.who.acting(), c.text, QStringLiteral("索引"));
            // Keeps the ID of the new row before the result is turned into an outcome, because the
            // check has no other way to find the entry. The long-text check then compares the
            // complete text, so a shortened one would not pass.
            c.id = r.value.toLongLong();
            return Outcome::of(r);
        })
        .sound(Probe::LongText, "五千字", [](World &, EntryCase &c) { c.text = longText(); },
               [entryText](World &w, EntryCase &c) { EXPECT_EQ(entryText(w, c.id), longText()); })
        .na({Probe::ChangedMeanwhile, Probe::DeletedMeanwhile}, "adds an entry")
        .na(Probe::OtherRowImage, "takes no image: adds an entry");
    listEntryProbes(insertEntry);

    // The stored entry reads 条目 and the update writes c.text, which is 试写 unless a probe replaces
    // it. With another entry's image the first must still read 条目 and the other 试写.
    Add<EntryCase> updateEntry("cmdlYGDA::UpdateBJLBXX", "masterdata", "编辑列表信息");
    updateEntry.arrange(storedEntry)
        .act([](World &w, EntryCase &c) {
            return Outcome::of(cmdlYGDA(w.db).UpdateBJLBXX(c.who.acting(), *c.asRead, c.text, QStringLiteral("新索引")));
        })
        .checkDone([entryText](World &w, EntryCase &c) { EXPECT_EQ(entryText(w, c.id), QStringLiteral("试写")); })
        .probe(Probe::ChangedMeanwhile, "条目被改", changedMeanwhile)
        .probe(Probe::DeletedMeanwhile, "已被删", goneMeanwhile)
        .sound(Probe::OtherRowImage, "另一条目的读出", otherEntrysImage,
               [entryText](World &w, EntryCase &c) {
                   EXPECT_EQ(entryText(w, c.id), QStringLiteral("条目"));
                   EXPECT_EQ(entryText(w, c.otherId), QStringLiteral("试写"));
               })
        .sound(Probe::LongText, "五千字", [](World &, EntryCase &c) { c.text = longText(); },
               [entryText](World &w, EntryCase &c) { EXPECT_EQ(entryText(w, c.id), longText()); });
    listEntryProbes(updateEntry);

    // Asks for the row itself, since entryText() returns an empty string both for a missing entry
    // and for one whose text is empty.
    const auto entryExists = [](World &w, qint64 id) {
        return w.db.scalar(QStringLiteral("SELECT 1 FROM 编辑列表信息 WHERE ID = ?"), {id}).isValid();
    };
    Add<EntryCase> deleteEntry("cmdlYGDA::DeleteBJLBXX", "masterdata", "编辑列表信息");
    deleteEntry.arrange(storedEntry)
        .act([](World &w, EntryCase &c) { return Outcome::of(cmdlYGDA(w.db).DeleteBJLBXX(c.who.acting(), *c.asRead)); })
        .checkDone([entryExists](World &w, EntryCase &c) { EXPECT_FALSE(entryExists(w, c.id)); })
        .probe(Probe::ChangedMeanwhile, "条目被改", changedMeanwhile)
        .probe(Probe::DeletedMeanwhile, "已被删", goneMeanwhile)
        .sound(Probe::OtherRowImage, "另一条目的读出", otherEntrysImage,
               [entryExists](World &w, EntryCase &c) {
                   // Entry c.id must survive a delete given the image of c.otherId; a delete
                   // reaching beyond its own row would show in this line.
                   EXPECT_TRUE(entryExists(w, c.id));
                   EXPECT_FALSE(entryExists(w, c.otherId));
               })
        .na(Probe::LongText, "writes no text");
    listEntryProbes(deleteEntry);
    return true;
}();

}  // namespace
}  // namespace writes
