#include "masterdata/cmdlYGDA.h"

#include "core/FormKit.h"
#include "core/LargeObjects.h"

#include "platform/ui/dialogs/Dialogs.h"
#include "support/FailingWrite.h"
#include "support/Keeper.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace masterdata::archive;

class cmdlYGDATest : public test::DbTest {
protected:
    void SetUp() override {
        clearTables({QStringLiteral("工作经历new"), QStringLiteral("教育经历new"), QStringLiteral("社会关系new"),
                     QStringLiteral("员工照片"), QStringLiteral("编辑列表信息"), QStringLiteral("员工档案"),
                     QStringLiteral("专项审核权限表")});
        // The keeper of the archive: his post is granted its window and
        // reaches the employees of every department.
        user = test::makeKeeper(db(), {QStringLiteral("K1"), QStringLiteral("D9"), QStringLiteral("P91")},
                                {kArchiveControl});
        db().exec(QStringLiteral("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('员工档案', 'D9', 'P91')"));
    }

    // The rows of a table as "工号|col|col…" texts, ordered by ID.
    static QStringList rowsOf(const QString &table, const QString &columns) {
        QStringList out;
        for (const QSqlRecord &r : db().rows(QStringLiteral("SELECT %1 FROM %2 ORDER BY ID").arg(columns, table))) {
            QStringList values;
            for (int i = 0; i < r.count(); ++i)
                values << r.value(i).toString();
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }

    // Employees of the archive, whose entries and photos the class keeps.
    static void employees(std::initializer_list<const char *> numbers) {
        for (const char *no : numbers)
            db().exec(QStringLiteral("INSERT INTO 员工档案 (工号, 姓名) VALUES (?, ?)"),
                      {QString::fromLatin1(no), QStringLiteral("员工") + QString::fromLatin1(no)});
    }
    static cmdlYGDA::Employee employee(const char *no) { return *readEmployee(db(), QString::fromLatin1(no)); }

    // A file holding `bytes`, in the test's own folder.
    QString file(const QString &name, const QByteArray &bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    cmdlYGDA archive{db()};
    std::optional<core::ActingUser> user;
    QTemporaryDir dir;
};

// The three history tables: entries are added under the employee of the
// image the caller read, each argument in its own column, and deleted one
// by one through the images their reader gives, only under their own
// employee.
TEST_F(cmdlYGDATest, HistoryEntriesAreInsertedAndDeletedUnderTheirEmployee) {
    struct Kind {
        QString table, columns;
        std::function<db::WriteResult(cmdlYGDA &, const core::ActingUser &, const cmdlYGDA::Employee &, const QString &)> insert;
        // Deletes the employee's first entry, as `under` names the employee.
        std::function<db::WriteResult(cmdlYGDA &, const core::ActingUser &, const cmdlYGDA::Employee &owner,
                                      const cmdlYGDA::Employee &under)>
            removeFirst;
        QString expected;  // the row the insert with tag "x" gives
    };
    const std::vector<Kind> kinds = {
        {QStringLiteral("工作经历new"), QStringLiteral("工号, 工作时间, 公司名称, 职位描述, 离职原因, 证明人"),
         [](cmdlYGDA &a, const core::ActingUser &u, const cmdlYGDA::Employee &e, const QString &t) {
             return a.InsertGZJL(u, e, t + "时间", t + "公司", t + "职位", t + "原因", t + "证明人");
         },
         [](cmdlYGDA &a, const core::ActingUser &u, const cmdlYGDA::Employee &owner, const cmdlYGDA::Employee &under) {
             return a.DeleteGZJL(u, under, readEntries<WorkEntry>(db(), owner).front());
         },
         QStringLiteral("E1|x时间|x公司|x职位|x原因|x证明人")},
        {QStringLiteral("教育经历new"), QStringLiteral("工号, 学习时间, 毕业学校, 专业, 学历"),
         [](cmdlYGDA &a, const core::ActingUser &u, const cmdlYGDA::Employee &e, const QString &t) {
             return a.InsertJYJL(u, e, t + "时间", t + "学校", t + "专业", t + "学历");
         },
         [](cmdlYGDA &a, const core::ActingUser &u, const cmdlYGDA::Employee &owner, const cmdlYGDA::Employee &under) {
             return a.DeleteJYJL(u, under, readEntries<EducationEntry>(db(), owner).front());
         },
         QStringLiteral("E1|x时间|x学校|x专业|x学历")},
        {QStringLiteral("社会关系new"), QStringLiteral("工号, 姓名, 关系, 职业, 联系电话, 工作单位, 家庭地址"),
         [](cmdlYGDA &a, const core::ActingUser &u, const cmdlYGDA::Employee &e, const QString &t) {
             return a.InsertSHGX(u, e, t + "姓名", t + "关系", t + "职业", t + "电话", t + "单位", t + "地址");
         },
         [](cmdlYGDA &a, const core::ActingUser &u, const cmdlYGDA::Employee &owner, const cmdlYGDA::Employee &under) {
             return a.DeleteSHGX(u, under, readEntries<RelationEntry>(db(), owner).front());
         },
         QStringLiteral("E1|x姓名|x关系|x职业|x电话|x单位|x地址")},
    };

    employees({"E1", "E2"});
    EXPECT_FALSE(readEmployee(db(), QStringLiteral("E9")));  // nobody of the archive: no image to write under
    const cmdlYGDA::Employee e1 = employee("E1"), e2 = employee("E2");
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.table.toStdString());
        dlg::DialogScript script;
        const auto first = k.insert(archive, *user, e1, QStringLiteral("x"));
        const auto second = k.insert(archive, *user, e1, QStringLiteral("O'Neil "));
        const auto other = k.insert(archive, *user, e2, QStringLiteral("y"));
        ASSERT_TRUE(first && second && other);
        EXPECT_NE(first.value.toLongLong(), second.value.toLongLong());

        QStringList rows = rowsOf(k.table, k.columns);
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0], k.expected);
        EXPECT_EQ(rows[1], QString(k.expected).replace(QStringLiteral("|x"), QStringLiteral("|O'Neil ")));
        EXPECT_EQ(rows[2], QString(k.expected).replace(QStringLiteral("|x"), QStringLiteral("|y")).replace(
                               QStringLiteral("E1|"), QStringLiteral("E2|")));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE updatedate IS NULL").arg(k.table)).toInt(), 0);

        // E1's entry is not deleted under E2; under E1 exactly that row goes.
        EXPECT_EQ(k.removeFirst(archive, *user, e1, e2).kind, db::WriteResult::Kind::Refused);
        EXPECT_TRUE(k.removeFirst(archive, *user, e1, e1));
        rows.removeFirst();
        EXPECT_EQ(rowsOf(k.table, k.columns), rows);
        EXPECT_TRUE(script.asked().empty());
    }

    // The employee changed since the caller read him: nothing is written
    // under the image of what he was.
    db().exec(QStringLiteral("UPDATE 员工档案 SET 离职日期 = ? WHERE 工号 = 'E1'"), {QDate(2024, 1, 1)});
    EXPECT_EQ(kinds[0].insert(archive, *user, e1, QStringLiteral("z")).kind, db::WriteResult::Kind::ChangedMeanwhile);
    EXPECT_EQ(rowsOf(QStringLiteral("工作经历new"), QStringLiteral("ID")).size(), 2);
}

// Edit-list entries by the images their reader gives, whose IDs may be wider
// than 16 bits: an entry changed meanwhile is not written over, one deleted
// meanwhile is gone; nothing is shown.
TEST_F(cmdlYGDATest, EditListEntriesAreWrittenAsRead) {
    dlg::DialogScript script;
    const auto a = archive.InsertBJLBXX(*user, QStringLiteral("甲"), QStringLiteral("1"));
    ASSERT_TRUE(a);
    db().exec(QStringLiteral("INSERT INTO 编辑列表信息 (ID, NewAdd_Text, Index_Text) VALUES (70000, '乙', '2')"));
    const auto entries = readEditList(db());
    ASSERT_EQ(entries.size(), 2u);
    const db::Image<EditListEntry> &wide = entries.back();
    ASSERT_EQ(wide.key().toLongLong(), 70000);

    EXPECT_TRUE(archive.UpdateBJLBXX(*user, wide, QStringLiteral("乙'改"), QStringLiteral("2b")));
    EXPECT_EQ(rowsOf(QStringLiteral("编辑列表信息"), QStringLiteral("ID, NewAdd_Text, Index_Text")),
              (QStringList{QStringLiteral("%1|甲|1").arg(a.value.toLongLong()), QStringLiteral("70000|乙'改|2b")}));
    // Read as 乙: the change made since is kept.
    EXPECT_EQ(archive.UpdateBJLBXX(*user, wide, QStringLiteral("x"), QStringLiteral("y")).kind,
              db::WriteResult::Kind::ChangedMeanwhile);
    EXPECT_EQ(archive.DeleteBJLBXX(*user, wide).kind, db::WriteResult::Kind::ChangedMeanwhile);
    const db::Image<EditListEntry> now = readEditList(db()).back();
    EXPECT_TRUE(archive.DeleteBJLBXX(*user, now));
    EXPECT_EQ(archive.DeleteBJLBXX(*user, now).kind, db::WriteResult::Kind::Gone);
    EXPECT_EQ(archive.UpdateBJLBXX(*user, now, QStringLiteral("x"), QStringLiteral("y")).kind, db::WriteResult::Kind::Gone);
    EXPECT_EQ(rowsOf(QStringLiteral("编辑列表信息"), QStringLiteral("ID, NewAdd_Text, Index_Text")),
              QStringList{QStringLiteral("%1|甲|1").arg(a.value.toLongLong())});
    EXPECT_TRUE(script.asked().empty());
}

TEST_F(cmdlYGDATest, AFailingEditListInsertReportsNoIDAndShowsNothing) {
    dlg::DialogScript script;
    test::FailingWrite refuse(QStringLiteral("编辑列表信息"), QStringLiteral("INSERT"), QStringLiteral("1 = 1"));
    EXPECT_FALSE(archive.InsertBJLBXX(*user, QStringLiteral("甲"), QStringLiteral("1")));
    EXPECT_TRUE(script.asked().empty());
    EXPECT_TRUE(rowsOf(QStringLiteral("编辑列表信息"), QStringLiteral("ID")).isEmpty());
}

// Every write names the archive window's right, and one under an employee
// reaches only the employees of the writer's department (a post of it names
// them or they are assigned to one) unless his post has the right for every
// department: a teacher neither replaces a colleague's photo nor writes the
// history of another department's employee.
TEST_F(cmdlYGDATest, AWriteNeedsTheArchiveRightAndReachesOnlyItsDepartmentsEmployees) {
    test::OrgBuilder org(db());
    org.department(QStringLiteral("D8"), QStringLiteral("计算机系"));
    employees({"E1", "E2", "E3"});
    org.post(QStringLiteral("P81"), QStringLiteral("教师"), QStringLiteral("D8"), QStringLiteral("E1"));
    org.post(QStringLiteral("P92"), QStringLiteral("科员"), QStringLiteral("D9"), QStringLiteral("E2"));
    const core::ActingUser teacher =
        test::makeKeeper(db(), {QStringLiteral("T1"), QStringLiteral("D8"), QStringLiteral("P82"), QStringLiteral("教师")}, {});
    const core::ActingUser keeper =
        test::makeKeeper(db(), {QStringLiteral("K2"), QStringLiteral("D9"), QStringLiteral("P93")}, {kArchiveControl});
    const QString photo = file(QStringLiteral("p.png"), QByteArray("photo"));
    const auto reason = [](const db::WriteResult &r) { return r.isDone() ? QString() : r.reason; };

    // Without the window's right: refused, every write alike.
    const db::WriteResult byTeacher = archive.InsertYGZP(teacher, employee("E1"), photo);
    EXPECT_EQ(byTeacher.kind, db::WriteResult::Kind::Refused);
    EXPECT_TRUE(reason(byTeacher).contains(QStringLiteral("没有“员工档案”的权限"))) << reason(byTeacher).toStdString();
    EXPECT_FALSE(archive.InsertGZJL(teacher, employee("E1"), "t", "c", "p", "r", "z"));
    EXPECT_FALSE(archive.InsertBJLBXX(teacher, QStringLiteral("甲"), QStringLiteral("1")));

    // With it, only his own department's employees.
    EXPECT_TRUE(archive.InsertYGZP(keeper, employee("E2"), photo));
    for (const char *other : {"E1", "E3"}) {  // another department's; of none
        const db::WriteResult r = archive.InsertYGZP(keeper, employee(other), photo);
        EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused) << other;
        EXPECT_TRUE(reason(r).contains(QStringLiteral("办理范围"))) << other << reason(r).toStdString();
        EXPECT_FALSE(archive.InsertJYJL(keeper, employee(other), "t", "s", "z", "x")) << other;
        EXPECT_FALSE(archive.DeleteYGZP(keeper, employee(other))) << other;
    }
    EXPECT_EQ(rowsOf(QStringLiteral("员工照片"), QStringLiteral("工号")), QStringList{QStringLiteral("E2")});
    EXPECT_TRUE(rowsOf(QStringLiteral("工作经历new"), QStringLiteral("工号")).isEmpty());
    EXPECT_TRUE(rowsOf(QStringLiteral("教育经历new"), QStringLiteral("工号")).isEmpty());
    EXPECT_TRUE(rowsOf(QStringLiteral("编辑列表信息"), QStringLiteral("ID")).isEmpty());

    // The right for every department reaches them all (the fixture's keeper).
    EXPECT_TRUE(archive.InsertYGZP(*user, employee("E1"), photo));
    EXPECT_TRUE(archive.InsertYGZP(*user, employee("E3"), photo));
}

TEST_F(cmdlYGDATest, EmployeesAllByNumberLengthThenNumberOrOneByID) {
    std::map<QString, qint64> ids;
    for (const char *no : {"10", "2", "100", "3"})
        ids[QString::fromLatin1(no)] = db().insertReturningId(
            QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 帐号密码) VALUES (?, ?, 'secret')"),
            {QString::fromLatin1(no), QStringLiteral("员工") + QString::fromLatin1(no)});

    auto numbers = [](const std::optional<cmdlYGDA::Rows> &rows) {
        QStringList out;
        for (const QSqlRecord &r : *rows)
            out << r.value(QStringLiteral("工号")).toString();
        return out;
    };
    for (qint64 all : {0, -1}) {
        const auto rows = archive.GetGYDAInfo(all);
        ASSERT_TRUE(rows);
        EXPECT_EQ(numbers(rows), (QStringList{"2", "3", "10", "K1", "100"}));  // K1 writes the archive
    }
    const auto one = archive.GetGYDAInfo(ids["10"]);
    ASSERT_TRUE(one);
    EXPECT_EQ(numbers(one), QStringList{"10"});
    EXPECT_EQ(one->front().value(QStringLiteral("姓名")).toString(), QStringLiteral("员工10"));
    EXPECT_FALSE(one->front().contains(QStringLiteral("帐号密码")));

    const auto none = archive.GetGYDAInfo(ids["100"] + 1000);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

// The photo comes from a file, through the one way files enter the
// database; a new one replaces what the employee had.
TEST_F(cmdlYGDATest, PhotoIsReplacedSoTheEmployeeHasExactlyOne) {
    dlg::DialogScript script;
    const QByteArray first("\x89PNG\0first", 10);
    const QByteArray second("\xff\xd8\0second", 9);
    employees({"E1", "E2"});
    db().exec(QStringLiteral("INSERT INTO 员工照片 (工号, 照片) VALUES ('E2', ?)"), {QByteArray("other")});

    EXPECT_TRUE(archive.InsertYGZP(*user, employee("E1"), file(QStringLiteral("1.png"), first)));
    EXPECT_TRUE(archive.InsertYGZP(*user, employee("E1"), file(QStringLiteral("2.jpg"), second)));
    const auto mine = archive.GetGYZPInfo(QStringLiteral("E1"));
    ASSERT_TRUE(mine);
    ASSERT_EQ(mine->size(), 1u);
    EXPECT_EQ(mine->front().value(QStringLiteral("照片")).toByteArray(), second);

    const auto all = archive.GetGYZPInfo(QString());
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 2u);

    EXPECT_TRUE(archive.DeleteYGZP(*user, employee("E1")));
    EXPECT_EQ(archive.DeleteYGZP(*user, employee("E1")).kind, db::WriteResult::Kind::Gone);  // none left to delete
    EXPECT_TRUE(archive.GetGYZPInfo(QStringLiteral("E1"))->empty());
    EXPECT_EQ(archive.GetGYZPInfo(QString())->size(), 1u);
    EXPECT_TRUE(script.asked().empty());
}

// A file the database cannot take is refused before a byte of it is read:
// one beyond the limit, an empty one, one that is not there. The photo the
// employee had stays.
TEST_F(cmdlYGDATest, APhotoFileTheDatabaseCannotTakeIsRefusedAndTheOldOneStays) {
    employees({"E1"});
    ASSERT_TRUE(archive.InsertYGZP(*user, employee("E1"), file(QStringLiteral("old.png"), QByteArray("old"))));
    const QString big = file(QStringLiteral("big.png"), QByteArray());
    ASSERT_TRUE(QFile::resize(big, core::kLargeObjectLimit + 1));  // sparse: nothing of it is on the disk
    const struct {
        QString path, says;
    } cases[] = {
        {big, core::fileTooLargeText(big, core::kLargeObjectLimit + 1)},
        {file(QStringLiteral("empty.png"), QByteArray()), QStringLiteral("文件为空")},
        {dir.filePath(QStringLiteral("missing.png")), QStringLiteral("missing.png")},
    };
    for (const auto &c : cases) {
        const db::WriteResult r = archive.InsertYGZP(*user, employee("E1"), c.path);
        EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused) << c.path.toStdString();
        EXPECT_TRUE(r.reason.contains(c.says)) << r.reason.toStdString();
    }
    const auto photos = archive.GetGYZPInfo(QStringLiteral("E1"));
    ASSERT_TRUE(photos);
    ASSERT_EQ(photos->size(), 1u);
    EXPECT_EQ(photos->front().value(QStringLiteral("照片")).toByteArray(), QByteArray("old"));
}

// When storing the new photo fails, the old one is still there; the result
// carries the database's description, which the caller shows under the
// program's title with the information icon.
TEST_F(cmdlYGDATest, AFailedPhotoReplacementKeepsTheOldPhotoAndSaysWhy) {
    employees({"E1"});
    ASSERT_TRUE(archive.InsertYGZP(*user, employee("E1"), file(QStringLiteral("old.png"), QByteArray("old"))));
    dlg::DialogScript script;
    db::WriteResult result;
    {
        test::FailingWrite refuse(QStringLiteral("员工照片"), QStringLiteral("INSERT"), QStringLiteral("NEW.工号 = 'E1'"));
        result = archive.InsertYGZP(*user, employee("E1"), file(QStringLiteral("new.png"), QByteArray("new")));
    }
    EXPECT_EQ(result.kind, db::WriteResult::Kind::Refused);
    EXPECT_TRUE(script.asked().empty());  // the data class shows nothing itself
    EXPECT_FALSE(kit::tellResult(result, QString(), dlg::vbInformation));
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_TRUE(script.last()->text.contains(QStringLiteral("test: write refused"))) << script.last()->text.toStdString();
    EXPECT_EQ(script.last()->title, dlg::kDefaultTitle);
    EXPECT_EQ(script.last()->buttons, dlg::vbInformation);
    const auto photos = archive.GetGYZPInfo(QStringLiteral("E1"));
    ASSERT_TRUE(photos);
    ASSERT_EQ(photos->size(), 1u);
    EXPECT_EQ(photos->front().value(QStringLiteral("照片")).toByteArray(), QByteArray("old"));
}

}  // namespace
