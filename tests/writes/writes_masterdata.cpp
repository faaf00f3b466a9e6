// The writes of master data: finance subjects, fund categories, the
// invoice-subject mapping and the employee archive.
#include "WriteTable.h"

#include "masterdata/FundCategoryData.h"
#include "masterdata/SubjectData.h"
#include "masterdata/SubjectMappingData.h"
#include "masterdata/cmdlYGDA.h"

namespace writes {
namespace {

using masterdata::categories::Category;

const QString kNoActor = QStringLiteral("takes no acting user: master data is kept by whoever the menu grants it");
const QString kWholeInstitution = QStringLiteral("master data belongs to the whole institution");

const std::initializer_list<Probe> kStanding{Probe::PostEnded, Probe::PostVacant, Probe::PostHeldByAnother,
                                             Probe::EmployeeLeft};

// What does not apply to a write on a stored row the window read: it is
// named by that row (one that is not there is the deleted-meanwhile probe),
// belongs to the whole institution, takes no acting user, no amount, one row
// and no file.
template <class Ctx>
Add<Ctx> &rowAsReadNotApplicable(Add<Ctx> &e, const char *what) {
    return e
        .na({Probe::CodeMissing, Probe::CodeWithBlanks},
            QStringLiteral("the %1 is named by the row the window read: one that is not there is the deleted-meanwhile "
                           "probe")
                .arg(QString::fromUtf8(what)))
        .na(Probe::OtherDepartment, kWholeInstitution)
        .na(kStanding, kNoActor)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, kOneRow)
        .na(Probe::NotGbk, kNoFile);
}

// What one stored text column of a row reads.
QString stored(World &w, const QString &sql, const QVariant &key) { return w.db.scalar(sql, {key}).toString(); }

// ---------------------------------------------------------------- subjects

struct SubjectCase {
    QString code, name = QStringLiteral("试写科目"), remark;
    db::RecordImage asRead;
};

// A subject of its own, as the subjects window reads it.
void storedSubject(World &w, SubjectCase &c) {
    c.code = w.unique(QStringLiteral("9"));
    masterdata::insertSubject(w.db, c.code, QStringLiteral("试写科目"), QString(), QStringLiteral("W"));
    c.asRead = *masterdata::subjectAsStored(w.db, c.code);
}

void endedMeanwhile(World &w, const QString &code) {
    w.other.exec(QStringLiteral("UPDATE 财务科目 SET 终止日期 = ? WHERE 科目代号 = ?"), {w.today.addDays(-1), code});
}

// The probes every write of a shown subject meets alike.
template <class Entry>
Entry &shownSubjectProbes(Entry &e) {
    e.probe(Probe::ChangedMeanwhile, "名称被改",
            [](World &w, SubjectCase &c) {
                w.other.exec(QStringLiteral("UPDATE 财务科目 SET 科目名称 = 'x' WHERE 科目代号 = ?"), {c.code});
            })
        .probe(Probe::DeletedMeanwhile, "被删",
               [](World &w, SubjectCase &c) {
                   w.other.exec(QStringLiteral("DELETE FROM 财务科目 WHERE 科目代号 = ?"), {c.code});
               })
        .probe(Probe::StateNotOffered, "已终止", [](World &w, SubjectCase &c) {
            endedMeanwhile(w, c.code);
            c.asRead = *masterdata::subjectAsStored(w.db, c.code);  // read as ended
        });
    return rowAsReadNotApplicable(e, "subject");
}

const bool kSubjects = [] {
    Add<SubjectCase>("masterdata::insertSubject", "masterdata", "财务科目")
        .arrange([](World &w, SubjectCase &c) { c.code = w.unique(QStringLiteral("9")); })
        .act([](World &w, SubjectCase &c) {
            return Outcome::of(masterdata::insertSubject(w.db, c.code, c.name, c.remark, QStringLiteral("W")));
        })
        .checkDone([](World &w, SubjectCase &c) {
            EXPECT_EQ(stored(w, QStringLiteral("SELECT 科目名称 FROM 财务科目 WHERE 科目代号 = ?"), c.code), c.name);
        })
        .probe(Probe::StateNotOffered, "代号属已终止科目",
               [](World &w, SubjectCase &c) {
                   storedSubject(w, c);
                   endedMeanwhile(w, c.code);
               })
        .probe(Probe::CodeMissing, "代号为空", [](World &, SubjectCase &c) { c.code = QStringLiteral("  "); })
        .sound(Probe::CodeWithBlanks, "代号带空格",
               [](World &, SubjectCase &c) { c.code = QLatin1Char(' ') + c.code + QLatin1Char(' '); },
               [](World &w, SubjectCase &c) {
                   EXPECT_EQ(stored(w, QStringLiteral("SELECT 科目名称 FROM 财务科目 WHERE 科目代号 = ?"),
                                    c.code.trimmed()),
                             c.name);
               })
        .probe(Probe::LongText, "名称五千字", [](World &, SubjectCase &c) { c.name = longText(); })
        .na({Probe::ChangedMeanwhile, Probe::DeletedMeanwhile}, "makes a new subject, which nobody read before")
        .na(Probe::OtherDepartment, kWholeInstitution)
        .na(kStanding, kNoActor)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, kOneRow)
        .na(Probe::NotGbk, kNoFile);

    Add<SubjectCase> rename("masterdata::renameSubject", "masterdata", "财务科目");
    rename
        .arrange([](World &w, SubjectCase &c) {
            storedSubject(w, c);
            c.name = QStringLiteral("改过的科目");
        })
        .act([](World &w, SubjectCase &c) {
            return Outcome::of(masterdata::renameSubject(w.db, c.asRead, c.name, QStringLiteral("备注")));
        })
        .checkDone([](World &w, SubjectCase &c) {
            EXPECT_EQ(stored(w, QStringLiteral("SELECT 科目名称 FROM 财务科目 WHERE 科目代号 = ?"), c.code),
                      QStringLiteral("改过的科目"));
        });
    shownSubjectProbes(rename).probe(Probe::LongText, "名称五千字", [](World &, SubjectCase &c) { c.name = longText(); });

    Add<SubjectCase> end("masterdata::endSubject", "masterdata", "财务科目");
    end.arrange(storedSubject)
        .act([](World &w, SubjectCase &c) { return Outcome::of(masterdata::endSubject(w.db, c.asRead, w.today)); })
        .na(Probe::LongText, "writes no text");
    shownSubjectProbes(end);

    Add<SubjectCase> remove("masterdata::deleteSubject", "masterdata", "财务科目");
    remove.arrange(storedSubject)
        .act([](World &w, SubjectCase &c) { return Outcome::of(masterdata::deleteSubject(w.db, c.asRead)); })
        .na(Probe::LongText, "writes no text");
    shownSubjectProbes(remove);
    return true;
}();

// ---------------------------------------------------------------- categories

struct CategoryCase {
    Category asRead, edit;
    Actor reviewer;  // holds the first-review post
};

Category newCategory(World &w, CategoryCase &c) {
    c.reviewer = w.actor(QStringLiteral("002"));
    Category n;
    n.code = w.unique(QStringLiteral("C"));
    n.name = QStringLiteral("试写类别");
    n.departmentCode = c.reviewer.dept;
    n.postCode = c.reviewer.post;
    n.start = QDate(w.today.year(), 1, 1);
    return n;
}

// A category of its own, as the window reads it.
void storedCategory(World &w, CategoryCase &c) {
    const db::WriteResult r = masterdata::categories::insert(w.db, newCategory(w, c));
    c.asRead = *masterdata::categories::readCurrent(w.db, r.value.toLongLong(), w.today);
    c.edit = c.asRead;
}

// The first-review post as nobody can answer it: ended, vacant, or held by
// an employee who has left.
template <class Entry>
Entry &unansweredReviewerProbes(Entry &e) {
    for (const auto &[p, label] : std::vector<std::pair<Probe, const char *>>{
             {Probe::PostEnded, "初审岗位已终止"}, {Probe::PostVacant, "初审岗位无人"}, {Probe::EmployeeLeft, "初审人已离职"}})
        e.probe(p, QString::fromUtf8(label), [p](World &w, CategoryCase &c) { w.unseat(c.reviewer, p); });
    return e;
}

void categoryEndedMeanwhile(World &w, const CategoryCase &c) {
    w.other.exec(QStringLiteral("UPDATE 经费类别设置 SET 终止日期 = ? WHERE ID = ?"), {w.today, c.asRead.id});
}

// Every write of a category the window shows meets another workstation's
// change, delete or end alike.
template <class Entry>
Entry &shownCategoryProbes(Entry &e) {
    return e
        .probe(Probe::ChangedMeanwhile, "名称被改",
               [](World &w, CategoryCase &c) {
                   w.other.exec(QStringLiteral("UPDATE 经费类别设置 SET 经费类别名称 = 'x' WHERE ID = ?"), {c.asRead.id});
               })
        .probe(Probe::DeletedMeanwhile, "被删",
               [](World &w, CategoryCase &c) {
                   w.other.exec(QStringLiteral("DELETE FROM 经费类别设置 WHERE ID = ?"), {c.asRead.id});
               })
        .probe(Probe::StateNotOffered, "其间已终止", categoryEndedMeanwhile);
}

void otherReviewer(World &w, CategoryCase &c) {
    c.reviewer = w.actor(QStringLiteral("002"));
    c.edit.departmentCode = c.reviewer.dept;
    c.edit.postCode = c.reviewer.post;
}

const bool kCategories = [] {
    Add<CategoryCase> insert("masterdata::categories::insert", "masterdata", "经费类别设置");
    insert.arrange([](World &w, CategoryCase &c) { c.edit = newCategory(w, c); })
        .act([](World &w, CategoryCase &c) { return Outcome::of(masterdata::categories::insert(w.db, c.edit)); })
        .probe(Probe::StateNotOffered, "编号属已终止类别",
               [](World &w, CategoryCase &c) {
                   CategoryCase ended;
                   storedCategory(w, ended);
                   w.other.exec(QStringLiteral("UPDATE 经费类别设置 SET 终止日期 = ? WHERE ID = ?"),
                                {w.today.addDays(-1), ended.asRead.id});
                   c.edit.code = ended.asRead.code;
               })
        .probe(Probe::CodeMissing, "初审岗位不存在", [](World &, CategoryCase &c) { c.edit.postCode = QStringLiteral("NO-SUCH"); })
        .sound(Probe::CodeWithBlanks, "编号带空格",
               [](World &, CategoryCase &c) { c.edit.code = QLatin1Char(' ') + c.edit.code + QLatin1Char(' '); },
               [](World &w, CategoryCase &c) {
                   EXPECT_TRUE(masterdata::categories::codeExists(w.db, c.edit.code.trimmed()));
               })
        .probe(Probe::LongText, "名称五千字", [](World &, CategoryCase &c) { c.edit.name = longText(); })
        .na({Probe::ChangedMeanwhile, Probe::DeletedMeanwhile}, "makes a new category, which nobody read before")
        .na(Probe::OtherDepartment, kWholeInstitution)
        .na(Probe::PostHeldByAnother, "the first review goes to whoever holds the post: another holder answers it")
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, kOneRow)
        .na(Probe::NotGbk, kNoFile);
    unansweredReviewerProbes(insert);

    Add<CategoryCase> update("masterdata::categories::update", "masterdata", "经费类别设置");
    update
        .arrange([](World &w, CategoryCase &c) {
            storedCategory(w, c);
            c.edit.name = QStringLiteral("改过的类别");
        })
        .act([](World &w, CategoryCase &c) { return Outcome::of(masterdata::categories::update(w.db, c.edit, c.asRead)); })
        .probe(Probe::CodeMissing, "审批部门不存在", [](World &, CategoryCase &c) {
            c.edit.departmentCode = QStringLiteral("NO-SUCH");
        })
        .sound(Probe::CodeWithBlanks, "部门代号带空格",
               [](World &, CategoryCase &c) { c.edit.departmentCode = QLatin1Char(' ') + c.edit.departmentCode + QLatin1Char(' '); },
               [](World &w, CategoryCase &c) {
                   EXPECT_EQ(stored(w, QStringLiteral("SELECT 经费审批部门 FROM 经费类别设置 WHERE ID = ?"), c.asRead.id),
                             c.asRead.departmentCode);
               })
        .probe(Probe::LongText, "名称五千字", [](World &, CategoryCase &c) { c.edit.name = longText(); })
        .na(Probe::OtherDepartment, kWholeInstitution)
        .na(Probe::PostHeldByAnother, "the first review goes to whoever holds the post: another holder answers it")
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, kOneRow)
        .na(Probe::NotGbk, kNoFile);
    // A first-review post chosen anew must be answerable; the probes unseat
    // the holder of the post the edit chooses.
    for (const auto &[p, label] : std::vector<std::pair<Probe, const char *>>{
             {Probe::PostEnded, "新初审岗位已终止"}, {Probe::PostVacant, "新初审岗位无人"}, {Probe::EmployeeLeft, "新初审人已离职"}})
        update.probe(p, QString::fromUtf8(label), [p](World &w, CategoryCase &c) {
            otherReviewer(w, c);
            w.unseat(c.reviewer, p);
        });

    shownCategoryProbes(update);

    Add<CategoryCase> remove("masterdata::categories::remove", "masterdata", "经费类别设置");
    remove.arrange(storedCategory)
        .act([](World &w, CategoryCase &c) { return Outcome::of(masterdata::categories::remove(w.db, c.asRead)); })
        .probe(Probe::StateNotOffered, "读出时已终止",
               [](World &w, CategoryCase &c) {
                   categoryEndedMeanwhile(w, c);
                   c.asRead = *masterdata::categories::readCurrent(w.db, c.asRead.id, w.today);
               })
        .na(Probe::LongText, "writes no text");
    rowAsReadNotApplicable(remove, "category");
    shownCategoryProbes(remove);
    return true;
}();

// ---------------------------------------------------------------- mapping

struct MappingCase {
    masterdata::SubjectMapping edit, asRead;
};

masterdata::SubjectMapping newMapping(World &w) {
    masterdata::SubjectMapping m;
    m.invoiceCode = w.unique(QStringLiteral("FP"));
    m.invoiceName = QStringLiteral("试写票据");
    m.subjectCode = QStringLiteral("5010201");
    m.subjectName = QStringLiteral("别的名称");  // the stored subject's name is taken
    return m;
}

void storedMapping(World &w, MappingCase &c) {
    const db::WriteResult r = masterdata::insertMapping(w.db, newMapping(w), QStringLiteral("W"));
    c.asRead = *masterdata::readMapping(w.db, r.value.toLongLong());
    c.edit = c.asRead;
    c.edit.invoiceName = QStringLiteral("改过的票据");
}

void expectSubjectStored(World &w, const MappingCase &c, const QString &name) {
    const QString sql =
        QStringLiteral("SELECT 会计科目代号 || '|' || 会计科目名称 FROM 票据科目转换 WHERE 发票科目代号 = ? ORDER BY ID DESC");
    EXPECT_EQ(stored(w, sql, c.edit.invoiceCode.trimmed()), QStringLiteral("5010201|") + name);
}

// The subject a mapping converts to is checked and stored as checked, its
// name taken from the subject table.
template <class Entry>
Entry &mappingValueProbes(Entry &e) {
    return e
        .probe(Probe::CodeMissing, "会计科目不存在",
               [](World &, MappingCase &c) { c.edit.subjectCode = QStringLiteral("999999999"); })
        .sound(Probe::CodeWithBlanks, "会计科目代号带空格",
               [](World &, MappingCase &c) { c.edit.subjectCode = QStringLiteral(" 5010201 "); },
               [](World &w, MappingCase &c) { expectSubjectStored(w, c, QStringLiteral("办公费")); })
        .probe(Probe::LongText, "名称五千字", [](World &, MappingCase &c) { c.edit.invoiceName = longText(); })
        .na(Probe::StateNotOffered, "a mapping may name any subject: the picker lists ended ones too")
        .na(Probe::OtherDepartment, kWholeInstitution)
        .na(kStanding, kNoActor)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, kOneRow)
        .na(Probe::NotGbk, kNoFile);
}

template <class Entry>
Entry &shownMappingProbes(Entry &e) {
    return e
        .probe(Probe::ChangedMeanwhile, "备注被改",
               [](World &w, MappingCase &c) {
                   w.other.exec(QStringLiteral("UPDATE 票据科目转换 SET 备注 = 'x' WHERE ID = ?"), {c.asRead.id});
               })
        .probe(Probe::DeletedMeanwhile, "被删", [](World &w, MappingCase &c) {
            w.other.exec(QStringLiteral("DELETE FROM 票据科目转换 WHERE ID = ?"), {c.asRead.id});
        });
}

const bool kMapping = [] {
    Add<MappingCase> insert("masterdata::insertMapping", "masterdata", "票据科目转换");
    insert.arrange([](World &w, MappingCase &c) { c.edit = newMapping(w); })
        .act([](World &w, MappingCase &c) { return Outcome::of(masterdata::insertMapping(w.db, c.edit, QStringLiteral("W"))); })
        .checkDone([](World &w, MappingCase &c) { expectSubjectStored(w, c, QStringLiteral("办公费")); })
        .na({Probe::ChangedMeanwhile, Probe::DeletedMeanwhile}, "makes a new mapping, which nobody read before");
    mappingValueProbes(insert);

    Add<MappingCase> update("masterdata::updateMapping", "masterdata", "票据科目转换");
    update.arrange(storedMapping).act([](World &w, MappingCase &c) {
        return Outcome::of(masterdata::updateMapping(w.db, c.edit, c.asRead, QStringLiteral("W")));
    });
    mappingValueProbes(shownMappingProbes(update));

    Add<MappingCase> remove("masterdata::deleteMapping", "masterdata", "票据科目转换");
    remove.arrange(storedMapping)
        .act([](World &w, MappingCase &c) { return Outcome::of(masterdata::deleteMapping(w.db, c.asRead)); })
        .na(Probe::StateNotOffered, "a mapping has no states")
        .na(Probe::LongText, "writes no text");
    rowAsReadNotApplicable(remove, "mapping");
    shownMappingProbes(remove);
    return true;
}();

// ---------------------------------------------------------------- archive

const QString kNoWindowRead =
    QStringLiteral("no window reads the entry before writing: no window uses the class, and the caller names the row by "
                   "its ID (one that is gone is the deleted-meanwhile probe)");
const QString kArchiveKeptOfAll =
    QStringLiteral("takes no acting user; the archive is kept of every employee, those who have left included");

struct ArchiveCase {
    QString employee;  // whose archive
    qint64 id = 0;     // the entry the call names
    QString text = QStringLiteral("试写");
};

// One kind of history entry of the archive: how it is added and deleted.
struct HistoryKind {
    const char *insert, *remove, *table;
    std::function<db::WriteResult(cmdlYGDA &, const QString &)> add;
    std::function<db::WriteResult(cmdlYGDA &, qint64)> drop;
};

cmdlYGDA archiveOf(World &w, const QString &employee) {
    cmdlYGDA a(w.db);
    a.ArchiveEmployeeId = employee;
    return a;
}

void anEmployee(World &w, ArchiveCase &c) { c.employee = w.actor().userId; }

// How many rows of the table stand under the employee as checked.
int rowsOf(World &w, const QString &table, const ArchiveCase &c) {
    return w.db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE 工号 = ?").arg(table), {c.employee.trimmed()}).toInt();
}

// The probes of a write in an employee's archive; `soundWithBlanks` checks
// what the call wrote under the number as checked.
template <class Entry>
Entry &employeeProbes(Entry &e, std::function<void(World &, ArchiveCase &)> soundWithBlanks) {
    return e
        .probe(Probe::CodeMissing, "员工不存在", [](World &, ArchiveCase &c) { c.employee = QStringLiteral("NO-SUCH"); })
        .sound(Probe::CodeWithBlanks, "工号带空格",
               [](World &, ArchiveCase &c) { c.employee = QLatin1Char(' ') + c.employee + QLatin1Char(' '); },
               std::move(soundWithBlanks))
        .na(Probe::ChangedMeanwhile, kNoWindowRead)
        .na(Probe::StateNotOffered, "an archive entry has no states")
        .na(Probe::OtherDepartment, kWholeInstitution)
        .na(kStanding, kArchiveKeptOfAll)
        .na(Probe::ThreeDecimals, kNoAmount)
        .na(Probe::SameRowTwice, kOneRow)
        .na(Probe::NotGbk, kNoFile);
}

// The checks of a sound call: one row under the employee, or none.
std::function<void(World &, ArchiveCase &)> leaves(const QString &table, int rows) {
    return [table, rows](World &w, ArchiveCase &c) { EXPECT_EQ(rowsOf(w, table, c), rows) << table.toStdString(); };
}

const bool kArchive = [] {
    const std::vector<HistoryKind> kinds{
        {"cmdlYGDA::InsertGZJL", "cmdlYGDA::DeleteGZJL", "工作经历new",
         [](cmdlYGDA &a, const QString &t) { return a.InsertGZJL(t, t, t, t, t); },
         [](cmdlYGDA &a, qint64 id) { return a.DeleteGZJL(id); }},
        {"cmdlYGDA::InsertJYJL", "cmdlYGDA::DeleteJYJL", "教育经历new",
         [](cmdlYGDA &a, const QString &t) { return a.InsertJYJL(t, t, t, t); },
         [](cmdlYGDA &a, qint64 id) { return a.DeleteJYJL(id); }},
        {"cmdlYGDA::InsertSHGX", "cmdlYGDA::DeleteSHGX", "社会关系new",
         [](cmdlYGDA &a, const QString &t) { return a.InsertSHGX(t, t, t, t, t, t); },
         [](cmdlYGDA &a, qint64 id) { return a.DeleteSHGX(id); }},
    };
    for (const HistoryKind &k : kinds) {
        const QString table = QString::fromUtf8(k.table);
        Add<ArchiveCase> insert(QString::fromUtf8(k.insert), "masterdata", table);
        insert.arrange(anEmployee)
            .act([k](World &w, ArchiveCase &c) {
                cmdlYGDA a = archiveOf(w, c.employee);
                return Outcome::of(k.add(a, c.text));
            })
            .sound(Probe::LongText, "五千字", [](World &, ArchiveCase &c) { c.text = longText(); }, leaves(table, 1))
            .na(Probe::DeletedMeanwhile, "adds an entry");
        employeeProbes(insert, leaves(table, 1));

        Add<ArchiveCase> remove(QString::fromUtf8(k.remove), "masterdata", table);
        remove
            .arrange([k](World &w, ArchiveCase &c) {
                anEmployee(w, c);
                cmdlYGDA a = archiveOf(w, c.employee);
                c.id = k.add(a, c.text).value.toLongLong();
            })
            .act([k](World &w, ArchiveCase &c) {
                cmdlYGDA a = archiveOf(w, c.employee);
                return Outcome::of(k.drop(a, c.id));
            })
            .probe(Probe::DeletedMeanwhile, "已被删",
                   [table](World &w, ArchiveCase &c) {
                       w.other.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(table), {c.id});
                   })
            .na(Probe::LongText, "writes no text");
        employeeProbes(remove, leaves(table, 0));
    }

    const QString photos = QStringLiteral("员工照片");
    const auto putPhoto = [](World &w, ArchiveCase &c) {
        return cmdlYGDA(w.db).InsertYGZP(c.employee, QByteArray("\x89PNG photo", 10));
    };
    Add<ArchiveCase> insertPhoto("cmdlYGDA::InsertYGZP", "masterdata", photos);
    insertPhoto.arrange(anEmployee)
        .act([putPhoto](World &w, ArchiveCase &c) { return Outcome::of(putPhoto(w, c)); })
        .na(Probe::DeletedMeanwhile, "replaces the photo, whatever the employee had")
        .na(Probe::LongText, "writes no text");
    employeeProbes(insertPhoto, leaves(photos, 1));

    Add<ArchiveCase> deletePhoto("cmdlYGDA::DeleteYGZP", "masterdata", photos);
    deletePhoto
        .arrange([putPhoto](World &w, ArchiveCase &c) {
            anEmployee(w, c);
            putPhoto(w, c);
        })
        .act([](World &w, ArchiveCase &c) { return Outcome::of(cmdlYGDA(w.db).DeleteYGZP(c.employee)); })
        .probe(Probe::DeletedMeanwhile, "照片已被删",
               [](World &w, ArchiveCase &c) {
                   w.other.exec(QStringLiteral("DELETE FROM 员工照片 WHERE 工号 = ?"), {c.employee});
               })
        .na(Probe::LongText, "writes no text");
    employeeProbes(deletePhoto, leaves(photos, 0));

    // The edit-list entries belong to no employee.
    const QString kNoCode = QStringLiteral("names no code: an edit-list entry is a text and its index text");
    const auto listEntryProbes = [&](Add<ArchiveCase> &e) {
        e.na({Probe::CodeMissing, Probe::CodeWithBlanks}, kNoCode)
            .na(Probe::StateNotOffered, "an edit-list entry has no states")
            .na(Probe::OtherDepartment, kWholeInstitution)
            .na(kStanding, kNoActor)
            .na(Probe::ThreeDecimals, kNoAmount)
            .na(Probe::SameRowTwice, kOneRow)
            .na(Probe::NotGbk, kNoFile);
    };
    const auto entryText = [](World &w, ArchiveCase &c) {
        return w.db.scalar(QStringLiteral("SELECT NewAdd_Text FROM 编辑列表信息 WHERE ID = ?"), {c.id}).toString();
    };
    const auto storedEntry = [](World &w, ArchiveCase &c) {
        c.id = cmdlYGDA(w.db).InsertBJLBXX(QStringLiteral("条目"), QStringLiteral("索引")).value.toLongLong();
    };
    const auto goneMeanwhile = [](World &w, ArchiveCase &c) {
        w.other.exec(QStringLiteral("DELETE FROM 编辑列表信息 WHERE ID = ?"), {c.id});
    };

    Add<ArchiveCase> insertEntry("cmdlYGDA::InsertBJLBXX", "masterdata", "编辑列表信息");
    insertEntry.arrange([](World &, ArchiveCase &) {})
        .act([](World &w, ArchiveCase &c) {
            const db::WriteResult r = cmdlYGDA(w.db).InsertBJLBXX(c.text, QStringLiteral("索引"));
            c.id = r.value.toLongLong();
            return Outcome::of(r);
        })
        .sound(Probe::LongText, "五千字", [](World &, ArchiveCase &c) { c.text = longText(); },
               [entryText](World &w, ArchiveCase &c) { EXPECT_EQ(entryText(w, c), longText()); })
        .na({Probe::ChangedMeanwhile, Probe::DeletedMeanwhile}, "adds an entry");
    listEntryProbes(insertEntry);

    Add<ArchiveCase> updateEntry("cmdlYGDA::UpdateBJLBXX", "masterdata", "编辑列表信息");
    updateEntry.arrange(storedEntry)
        .act([](World &w, ArchiveCase &c) {
            return Outcome::of(cmdlYGDA(w.db).UpdateBJLBXX(c.id, c.text, QStringLiteral("新索引")));
        })
        .probe(Probe::DeletedMeanwhile, "已被删", goneMeanwhile)
        .sound(Probe::LongText, "五千字", [](World &, ArchiveCase &c) { c.text = longText(); },
               [entryText](World &w, ArchiveCase &c) { EXPECT_EQ(entryText(w, c), longText()); })
        .na(Probe::ChangedMeanwhile, kNoWindowRead);
    listEntryProbes(updateEntry);

    Add<ArchiveCase> deleteEntry("cmdlYGDA::DeleteBJLBXX", "masterdata", "编辑列表信息");
    deleteEntry.arrange(storedEntry)
        .act([](World &w, ArchiveCase &c) { return Outcome::of(cmdlYGDA(w.db).DeleteBJLBXX(c.id)); })
        .probe(Probe::DeletedMeanwhile, "已被删", goneMeanwhile)
        .na(Probe::ChangedMeanwhile, kNoWindowRead)
        .na(Probe::LongText, "writes no text");
    listEntryProbes(deleteEntry);
    return true;
}();

}  // namespace
}  // namespace writes
