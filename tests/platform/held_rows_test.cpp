// A write touches only rows it held: inside a guarded write the database
// layer lets the program's code change a table's rows only where the write
// held its records, or the record they stand under, and refuses a write of a
// table that is neither a kind of record nor declared to hold none.
#include "platform/db/GuardedWrite.h"
#include "platform/db/HeldRows.h"
#include "platform/db/Image.h"
#include "platform/db/SchemaModel.h"

#include "support/TestDb.h"

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

// A kind of this test's own, and a kind of rows under it (on a table that no
// other code of this program makes a kind).
class Category {
public:
    static const db::RecordShape &shape() {
        static const db::RecordShape shape = db::RecordShape::wholeRow(s("经费类别设置"), s("ID"));
        return shape;
    }

private:
    TESSALY_IMAGE_READERS(Category)
    friend db::Image<Category> readCategory(const db::Db &db, qint64 id);
};

class CategorySubject : public db::RowUnderValue<Category, u"科目代号", u"经费类别编号"> {
public:
    static const db::RecordShape &shape() {
        static const db::RecordShape shape = db::RecordShape::wholeRow(s("财务科目"), s("科目代号"));
        return shape;
    }

private:
    TESSALY_IMAGE_READERS(CategorySubject)
    friend db::ListHandle<CategorySubject> listedSubject(qint64 id);
};

db::Image<Category> readCategory(const db::Db &db, qint64 id) {
    return Category::imageOf(
        db.rows(s("SELECT ") + Category::shape().selectList() + s(" FROM 经费类别设置 WHERE ID = ?"), {id}).front());
}
// Never called: a kind is known by the images and handles its readers make,
// and this reader makes the rows under a category known.
[[maybe_unused]] db::ListHandle<CategorySubject> listedSubject(qint64 id) { return CategorySubject::handleOf(id); }

// Statements the program's own code runs (defined at the end of this file,
// where they stand as code of the program's source folder).
void programUpdatesCategory(const db::Db &db, qint64 id);
void programAddsSubject(const db::Db &db, const QString &code);
void programDeletesSubjects(const db::Db &db, const QString &code);
void programRenamesDepartment(const db::Db &db);
void programStoresSetting(const db::Db &db);

class HeldRows : public test::DbTest {
protected:
    void SetUp() override {
        saved_ = db::writeGuard();
        db::setWriteGuard(db::WriteGuard::Refuse);
        db::setHeldRowsGuard(db::WriteGuard::Refuse);
        clearTables({s("经费类别设置"), s("财务科目")});
        id_ = db().insertReturningId(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称) VALUES ('01', '教学')"));
        db::takeUnheldWrites();
    }
    void TearDown() override {
        db::setWriteGuard(saved_);
        db::setHeldRowsGuard(db::WriteGuard::Note);
        db::takeUnheldWrites();
    }
    // Runs `write` inside a guarded write and its transaction, holding the
    // category first when `hold` says so: whether the layer let it run.
    template <class Write>
    bool runs(bool hold, Write write) {
        db::GuardedWrite guard;
        db::Transaction tx(db());
        if (hold) {
            EXPECT_TRUE(db::holdAsRead(db(), readCategory(db(), id_), db::Lock::Update));
        }
        try {
            write();
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.description().contains(s("没有持有")) || e.description().contains(s("不是任何记录")))
                << e.description().toStdString();
            return false;
        }
        tx.commit();
        return true;
    }
    db::WriteGuard saved_ = db::WriteGuard::Off;
    qint64 id_ = 0;
};

TEST_F(HeldRows, AWriteChangesOnlyTheRowsOfRecordsItHeld) {
    // The record itself: refused unheld, written once held.
    EXPECT_FALSE(runs(false, [&] { programUpdatesCategory(db(), id_); }));
    EXPECT_TRUE(db().scalar(s("SELECT 说明 FROM 经费类别设置 WHERE ID = ?"), {id_}).isNull());
    EXPECT_TRUE(runs(true, [&] { programUpdatesCategory(db(), id_); }));
    EXPECT_EQ(db().scalar(s("SELECT 说明 FROM 经费类别设置 WHERE ID = ?"), {id_}).toString(), s("x"));
    // Rows under it: added and deleted only under the held record.
    EXPECT_FALSE(runs(false, [&] { programAddsSubject(db(), s("01")); }));
    EXPECT_TRUE(runs(true, [&] { programAddsSubject(db(), s("01")); }));
    EXPECT_FALSE(runs(false, [&] { programDeletesSubjects(db(), s("01")); }));
    EXPECT_TRUE(runs(true, [&] { programDeletesSubjects(db(), s("01")); }));
    // A held record belongs to its write: the next write holds again.
    EXPECT_FALSE(runs(false, [&] { programUpdatesCategory(db(), id_); }));
    // A table no kind makes (and not declared as no record) is nobody's.
    EXPECT_FALSE(runs(true, [&] { programRenamesDepartment(db()); }));
    // A table that holds no record says so in the schema and is written
    // without a hold.
    ASSERT_NE(db::SchemaModel::compiled().table(s("系统设置")), nullptr);
    EXPECT_FALSE(db::SchemaModel::compiled().table(s("系统设置"))->notARecord.isEmpty());
    EXPECT_TRUE(runs(false, [&] { programStoresSetting(db()); }));
    // Each refusal was noted with the program's place.
    const QStringList noted = db::takeUnheldWrites();
    EXPECT_EQ(noted.size(), 4) << noted.join(s("\n")).toStdString();
    for (const QString &n : noted)
        EXPECT_TRUE(n.startsWith(s("src/"))) << n.toStdString();
}

TEST_F(HeldRows, NoteModeListsAndLetsTheWriteRun) {
    db::setHeldRowsGuard(db::WriteGuard::Note);
    EXPECT_TRUE(runs(false, [&] { programUpdatesCategory(db(), id_); }));
    db::setHeldRowsGuard(db::WriteGuard::Refuse);
    EXPECT_EQ(db::takeUnheldWrites().size(), 1);
}

TEST(WrittenTables, AreReadFromEveryFormOfWrite) {
    const struct {
        const char *sql, *table;
    } cases[] = {
        {"INSERT INTO 合同信息 (a) VALUES (?)", "合同信息"},
        {"  insert or replace into t_1(a) values (1)", "t_1"},
        {"REPLACE INTO 系统设置 (设置项) VALUES (?)", "系统设置"},
        {"UPDATE 预算详细 SET a = 1", "预算详细"},
        {"DELETE FROM \"合同附件\" WHERE ID = ?", "合同附件"},
        {"SELECT * FROM 合同信息", ""},
        {"CREATE TABLE x (a INTEGER)", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(db::writtenTable(s(c.sql)), s(c.table)) << c.sql;
}

}  // namespace

// The program's own statements: from here on this file stands where the
// program's sources do, so the layer checks them as it checks the program's.
#line 1 "src/platform/db/held_rows_probe.cpp"
namespace {

void programUpdatesCategory(const db::Db &db, qint64 id) {
    db.exec(QStringLiteral("UPDATE 经费类别设置 SET 说明 = 'x' WHERE ID = ?"), {id});
}
void programAddsSubject(const db::Db &db, const QString &code) {
    db.exec(QStringLiteral("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES (?, 'x')"), {code});
}
void programDeletesSubjects(const db::Db &db, const QString &code) {
    db.exec(QStringLiteral("DELETE FROM 财务科目 WHERE 科目代号 = ?"), {code});
}
void programRenamesDepartment(const db::Db &db) {
    db.exec(QStringLiteral("UPDATE 职能部门new SET 职能部门名称 = 'x' WHERE 职能部门编号 = 'none'"));
}
void programStoresSetting(const db::Db &db) {
    db.exec(QStringLiteral("DELETE FROM 系统设置 WHERE 设置项 = 'held-rows-test'"));
}

}  // namespace
