#include "masterdata/cmdlYGDA.h"

#include "core/FormKit.h"

#include "platform/ui/dialogs/Dialogs.h"
#include "support/FailingWrite.h"
#include "support/TestDb.h"

namespace {

class cmdlYGDATest : public test::DbTest {
protected:
    void SetUp() override {
        clearTables({QStringLiteral("工作经历new"), QStringLiteral("教育经历new"), QStringLiteral("社会关系new"),
                     QStringLiteral("员工照片"), QStringLiteral("编辑列表信息"), QStringLiteral("员工档案")});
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

    cmdlYGDA archive{db()};
};

// The three history tables: entries are added for the archive's employee
// with each argument in its own column, and deleted one by one, only the
// archive employee's own.
TEST_F(cmdlYGDATest, HistoryEntriesAreInsertedAndDeletedByRowKey) {
    struct Kind {
        QString table, columns;
        std::function<db::WriteResult(cmdlYGDA &, const QString &)> insert;
        std::function<db::WriteResult(cmdlYGDA &, qint64)> remove;
        QString expected;  // the row the insert with tag "x" gives
    };
    const std::vector<Kind> kinds = {
        {QStringLiteral("工作经历new"), QStringLiteral("工号, 工作时间, 公司名称, 职位描述, 离职原因, 证明人"),
         [](cmdlYGDA &a, const QString &t) { return a.InsertGZJL(t + "时间", t + "公司", t + "职位", t + "原因", t + "证明人"); },
         [](cmdlYGDA &a, qint64 id) { return a.DeleteGZJL(id); },
         QStringLiteral("E1|x时间|x公司|x职位|x原因|x证明人")},
        {QStringLiteral("教育经历new"), QStringLiteral("工号, 学习时间, 毕业学校, 专业, 学历"),
         [](cmdlYGDA &a, const QString &t) { return a.InsertJYJL(t + "时间", t + "学校", t + "专业", t + "学历"); },
         [](cmdlYGDA &a, qint64 id) { return a.DeleteJYJL(id); }, QStringLiteral("E1|x时间|x学校|x专业|x学历")},
        {QStringLiteral("社会关系new"), QStringLiteral("工号, 姓名, 关系, 职业, 联系电话, 工作单位, 家庭地址"),
         [](cmdlYGDA &a, const QString &t) {
             return a.InsertSHGX(t + "姓名", t + "关系", t + "职业", t + "电话", t + "单位", t + "地址");
         },
         [](cmdlYGDA &a, qint64 id) { return a.DeleteSHGX(id); },
         QStringLiteral("E1|x姓名|x关系|x职业|x电话|x单位|x地址")},
    };

    employees({"E1", "E2"});
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.table.toStdString());
        dlg::DialogScript script;

        archive.ArchiveEmployeeId = QString();
        EXPECT_FALSE(k.insert(archive, QStringLiteral("x")));
        archive.ArchiveEmployeeId = QStringLiteral("E9");  // nobody of the archive
        EXPECT_EQ(k.insert(archive, QStringLiteral("x")).kind, db::WriteResult::Kind::Refused);

        archive.ArchiveEmployeeId = QStringLiteral("E1");
        const auto first = k.insert(archive, QStringLiteral("x"));
        const auto second = k.insert(archive, QStringLiteral("O'Neil "));
        archive.ArchiveEmployeeId = QStringLiteral("E2");
        const auto other = k.insert(archive, QStringLiteral("y"));
        ASSERT_TRUE(first && second && other);
        EXPECT_NE(first.value.toLongLong(), second.value.toLongLong());

        QStringList rows = rowsOf(k.table, k.columns);
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0], k.expected);
        EXPECT_EQ(rows[1], QString(k.expected).replace(QStringLiteral("|x"), QStringLiteral("|O'Neil ")));
        EXPECT_EQ(rows[2], QString(k.expected).replace(QStringLiteral("|x"), QStringLiteral("|y")).replace(
                               QStringLiteral("E1|"), QStringLiteral("E2|")));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE updatedate IS NULL").arg(k.table)).toInt(), 0);

        // E2's archive cannot delete E1's entry; E1's deletes exactly one row.
        EXPECT_EQ(k.remove(archive, first.value.toLongLong()).kind, db::WriteResult::Kind::Gone);
        archive.ArchiveEmployeeId = QStringLiteral("E1");
        EXPECT_TRUE(k.remove(archive, first.value.toLongLong()));
        EXPECT_EQ(k.remove(archive, first.value.toLongLong()).kind, db::WriteResult::Kind::Gone);
        rows.removeFirst();
        EXPECT_EQ(rowsOf(k.table, k.columns), rows);
        EXPECT_TRUE(script.asked().empty());
    }
}

// Edit-list entries by their ID, which may be wider than 16 bits; updating
// or deleting a missing entry reports it gone and shows nothing.
TEST_F(cmdlYGDATest, EditListEntriesByID) {
    dlg::DialogScript script;
    const auto a = archive.InsertBJLBXX(QStringLiteral("甲"), QStringLiteral("1"));
    ASSERT_TRUE(a);
    db().exec(QStringLiteral("INSERT INTO 编辑列表信息 (ID, NewAdd_Text, Index_Text) VALUES (70000, '乙', '2')"));

    EXPECT_TRUE(archive.UpdateBJLBXX(70000, QStringLiteral("乙'改"), QStringLiteral("2b")));
    EXPECT_EQ(rowsOf(QStringLiteral("编辑列表信息"), QStringLiteral("ID, NewAdd_Text, Index_Text")),
              (QStringList{QStringLiteral("%1|甲|1").arg(a.value.toLongLong()), QStringLiteral("70000|乙'改|2b")}));
    EXPECT_TRUE(archive.DeleteBJLBXX(70000));
    EXPECT_EQ(archive.DeleteBJLBXX(70000).kind, db::WriteResult::Kind::Gone);
    EXPECT_EQ(archive.UpdateBJLBXX(70000 + 65536, QStringLiteral("x"), QStringLiteral("y")).kind,
              db::WriteResult::Kind::Gone);
    EXPECT_EQ(rowsOf(QStringLiteral("编辑列表信息"), QStringLiteral("ID, NewAdd_Text, Index_Text")),
              QStringList{QStringLiteral("%1|甲|1").arg(a.value.toLongLong())});
    EXPECT_TRUE(script.asked().empty());
}

TEST_F(cmdlYGDATest, AFailingEditListInsertReportsNoIDAndShowsNothing) {
    dlg::DialogScript script;
    test::FailingWrite refuse(QStringLiteral("编辑列表信息"), QStringLiteral("INSERT"), QStringLiteral("1 = 1"));
    EXPECT_FALSE(archive.InsertBJLBXX(QStringLiteral("甲"), QStringLiteral("1")));
    EXPECT_TRUE(script.asked().empty());
    EXPECT_TRUE(rowsOf(QStringLiteral("编辑列表信息"), QStringLiteral("ID")).isEmpty());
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
        EXPECT_EQ(numbers(rows), (QStringList{"2", "3", "10", "100"}));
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

TEST_F(cmdlYGDATest, PhotoIsReplacedSoTheEmployeeHasExactlyOne) {
    dlg::DialogScript script;
    const QByteArray first("\x89PNG\0first", 10);
    const QByteArray second("\xff\xd8\0second", 9);
    employees({"E1", "E2"});
    db().exec(QStringLiteral("INSERT INTO 员工照片 (工号, 照片) VALUES ('E2', ?)"), {QByteArray("other")});

    EXPECT_TRUE(archive.InsertYGZP(QStringLiteral("E1"), first));
    EXPECT_TRUE(archive.InsertYGZP(QStringLiteral("E1"), second));
    const auto mine = archive.GetGYZPInfo(QStringLiteral("E1"));
    ASSERT_TRUE(mine);
    ASSERT_EQ(mine->size(), 1u);
    EXPECT_EQ(mine->front().value(QStringLiteral("照片")).toByteArray(), second);

    const auto all = archive.GetGYZPInfo(QString());
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 2u);

    EXPECT_FALSE(archive.InsertYGZP(QStringLiteral(" "), first));
    EXPECT_TRUE(archive.DeleteYGZP(QStringLiteral("E1")));
    EXPECT_EQ(archive.DeleteYGZP(QStringLiteral("E1")).kind, db::WriteResult::Kind::Gone);  // none left to delete
    EXPECT_TRUE(archive.GetGYZPInfo(QStringLiteral("E1"))->empty());
    EXPECT_EQ(archive.GetGYZPInfo(QString())->size(), 1u);
    EXPECT_TRUE(script.asked().empty());
}

// When storing the new photo fails, the old one is still there; the result
// carries the database's description, which the caller shows under the
// program's title with the information icon.
TEST_F(cmdlYGDATest, AFailedPhotoReplacementKeepsTheOldPhotoAndSaysWhy) {
    employees({"E1"});
    ASSERT_TRUE(archive.InsertYGZP(QStringLiteral("E1"), QByteArray("old")));
    dlg::DialogScript script;
    db::WriteResult result;
    {
        test::FailingWrite refuse(QStringLiteral("员工照片"), QStringLiteral("INSERT"), QStringLiteral("NEW.工号 = 'E1'"));
        result = archive.InsertYGZP(QStringLiteral("E1"), QByteArray("new"));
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
