// A write changes only rows it held: inside a guarded write the database
// layer lets the program's code change a row only where the write compared
// it (or locked it for update, or inserted it), as the database reports the
// rows each statement changed; a row added under a record is added under a
// record the write held; a table that is neither a kind of record nor
// declared to hold none is nobody's.
#include "platform/db/GuardedWrite.h"
#include "platform/db/HeldRows.h"
#include "platform/db/Image.h"
#include "platform/db/SchemaModel.h"

#include "support/TestDb.h"
#include "support/TestMain.h"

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

class CategorySubject : public db::RowUnderValue<Category, u"上级科目代号", u"经费类别编号"> {
public:
    static const db::RecordShape &shape() {
        static const db::RecordShape shape = db::RecordShape::wholeRow(s("财务科目"), s("科目代号"));
        return shape;
    }

private:
    TESSALY_IMAGE_READERS(CategorySubject)
    friend db::Image<CategorySubject> readSubject(const db::Db &db, const QString &code);
};

// An employee's archive, the record his work history stands under.
class Employee {
public:
    static const db::RecordShape &shape() {
        static const db::RecordShape shape = db::RecordShape::wholeRow(s("员工档案"), s("工号"));
        return shape;
    }

private:
    TESSALY_IMAGE_READERS(Employee)
    friend db::Image<Employee> readEmployee(const db::Db &db);
};

db::Image<Employee> readEmployee(const db::Db &db) {
    return Employee::imageOf(
        db.rows(s("SELECT ") + Employee::shape().selectList() + s(" FROM 员工档案 WHERE 工号 = 'held-rows'")).front());
}

db::Image<Category> readCategory(const db::Db &db, qint64 id) {
    return Category::imageOf(
        db.rows(s("SELECT ") + Category::shape().selectList() + s(" FROM 经费类别设置 WHERE ID = ?"), {id}).front());
}
db::Image<CategorySubject> readSubject(const db::Db &db, const QString &code) {
    return CategorySubject::imageOf(
        db.rows(s("SELECT ") + CategorySubject::shape().selectList() + s(" FROM 财务科目 WHERE 科目代号 = ?"), {code})
            .front());
}

// Statements the program's own code runs (defined at the end of this file,
// where they stand as code of the program's source folder).
void programRuns(const db::Db &db, const QString &sql, const QVariantList &values = {});
qint64 programInserts(const db::Db &db, const QString &sql);

class HeldRows : public test::DbTest {
protected:
    void SetUp() override {
        saved_ = db::writeGuard();
        heldSaved_ = db::heldRowsGuard();
        db::setWriteGuard(db::WriteGuard::Refuse);
        db::setHeldRowsGuard(db::WriteGuard::Refuse);
        clearTables({s("经费类别设置"), s("财务科目"), s("工作经历new")});
        db().exec(s("DELETE FROM 员工档案 WHERE 工号 = 'held-rows'"));
        db().exec(s("INSERT INTO 员工档案 (工号, 姓名) VALUES ('held-rows', '试')"));
        db().exec(s("CREATE TABLE 未声明表 (名称 VARCHAR(20))"));
        id_ = db().insertReturningId(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称) VALUES ('01', '教学')"));
        other_ = db().insertReturningId(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称) VALUES ('12', '科研')"));
        db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号) VALUES ('01', '办公费', '01'), ('02', '差旅费', '01')"));
        db::takeUnheldWrites();
    }
    void TearDown() override {
        db().exec(s("DROP TABLE 未声明表"));
        db().exec(s("DELETE FROM 员工档案 WHERE 工号 = 'held-rows'"));
        db::setWriteGuard(saved_);
        db::setHeldRowsGuard(heldSaved_);
        db::takeUnheldWrites();
    }
    enum Hold { Nothing, TheCategory, TheSubject, TheEmployee };
    // Runs `write` inside a guarded write and its transaction, holding what
    // `hold` says first: whether the layer let it run and commit.
    template <class Write>
    bool runs(Hold hold, Write write) {
        db::GuardedWrite guard;
        db::Transaction tx(db());
        if (hold == TheCategory) {
            EXPECT_TRUE(db::holdAsRead(db(), readCategory(db(), id_), db::Lock::Update));
        }
        if (hold == TheEmployee) {
            EXPECT_TRUE(db::holdAsRead(db(), readEmployee(db()), db::Lock::Share));
        }
        if (hold == TheSubject) {
            const db::HoldOutcome held =
                db::holdUnder(db(), readCategory(db(), id_), readSubject(db(), s("01")), db::Lock::Update);
            EXPECT_TRUE(held) << (held ? "" : (std::to_string(int(held.refusal->kind)) + held.refusal->reason.toStdString()));
        }
        try {
            write();
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.description().contains(s("没有持有")) || e.description().contains(s("不在数据库结构中")) ||
                        e.description().contains(s("无法确认")))
                << e.description().toStdString();
            return false;
        }
        tx.commit();
        return true;
    }
    QString note(qint64 id) {
        return db().scalar(s("SELECT COALESCE(说明, '') FROM 经费类别设置 WHERE ID = ?"), {id}).toString();
    }
    db::WriteGuard saved_ = db::WriteGuard::Off;
    db::WriteGuard heldSaved_ = db::WriteGuard::Refuse;
    qint64 id_ = 0;
    qint64 other_ = 0;
};

TEST_F(HeldRows, EveryRowAStatementChangesWasHeldAsTheDatabaseReportsIt) {
    const bool pg = db().dialect().isPostgres();
    const QString bothIds = s("UPDATE 经费类别设置 SET 说明 = 'x' WHERE ID IN (?, ?)");
    const struct {
        const char *what;
        Hold hold;
        QString sql;
        QVariantList values;
        bool runs;
    } cases[] = {
        {"the held row itself", TheCategory, s("UPDATE 经费类别设置 SET 说明 = 'x' WHERE ID = ?"), {id_}, true},
        {"a row nobody held", Nothing, s("UPDATE 经费类别设置 SET 说明 = 'x' WHERE ID = ?"), {id_}, false},
        {"one more row than it compared", TheCategory, bothIds, {id_, other_}, false},
        {"another row by a key that reads as the held one", TheCategory,
         s("UPDATE 经费类别设置 SET 说明 = 'x' WHERE 经费类别编号 = '12'"), {}, false},
        {"behind a leading comment", Nothing, s("/* a note */ -- and a line\nUPDATE 经费类别设置 SET 说明 = 'x' WHERE ID = ?"),
         {other_}, false},
        {"behind WITH", TheCategory,
         s("WITH o AS (SELECT ? AS id) UPDATE 经费类别设置 SET 说明 = 'x' WHERE ID IN (SELECT id FROM o)"), {other_},
         false},
        {"every row of the table at once", TheCategory, s("DELETE FROM 经费类别设置"), {}, false},
        {"an insert that replaces a row nobody held", TheCategory,
         pg ? s("INSERT INTO 经费类别设置 (ID, 经费类别编号, 经费类别名称) VALUES (?, '12', 'y') "
                "ON CONFLICT (ID) DO UPDATE SET 说明 = 'x'")
            : s("INSERT OR REPLACE INTO 经费类别设置 (ID, 经费类别编号, 经费类别名称) VALUES (?, '12', 'y')"),
         {other_}, false},
        {"a row under the held record, by its own hold", TheSubject, s("UPDATE 财务科目 SET 备注 = 'x' WHERE 科目代号 = ?"),
         {s("01")}, true},
        {"a row under the held record that was not compared", TheCategory,
         s("DELETE FROM 财务科目 WHERE 科目代号 = ?"), {s("01")}, false},
        // What a row stands under is the schema's word ("-- rows under"),
        // whatever kinds a program links.
        {"a row added under the held record", TheEmployee,
         s("INSERT INTO 工作经历new (工号, 公司名称) VALUES ('held-rows', 'x')"), {}, true},
        {"a row added under another record than its own", TheCategory,
         s("INSERT INTO 工作经历new (工号, 公司名称) VALUES ('held-rows', 'x')"), {}, false},
        {"a row added under no record held", Nothing, s("INSERT INTO 工作经历new (工号, 公司名称) VALUES ('held-rows', 'x')"),
         {}, false},
        {"a record of its own, added", Nothing, s("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES ('04', 'x')"), {}, true},
        {"a row of a table the schema does not hold", TheCategory, s("INSERT INTO 未声明表 (名称) VALUES ('x')"), {},
         false},
        {"a table that holds no record", Nothing, s("DELETE FROM 系统设置 WHERE 设置项 = 'held-rows-test'"), {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = note(other_);
        EXPECT_EQ(runs(c.hold, [&] { programRuns(db(), c.sql, c.values); }), c.runs);
        if (!c.runs) {
            // Nothing of a refused statement stays: the other row as it was,
            // every row still there.
            EXPECT_EQ(note(other_), before);
            EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM 经费类别设置")).toInt(), 2);
        }
    }
    // Each refusal was noted with the program's place.
    const QStringList noted = db::takeUnheldWrites();
    EXPECT_FALSE(noted.isEmpty());
    for (const QString &n : noted)
        EXPECT_TRUE(n.startsWith(s("src/"))) << n.toStdString();
}

TEST_F(HeldRows, ARowAddedOrHeldBelongsToItsWriteAlone) {
    // A row the write inserted is its own to change.
    EXPECT_TRUE(runs(Nothing, [&] {
        const qint64 id = programInserts(db(), s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称) VALUES ('09', '后勤')"));
        programRuns(db(), s("UPDATE 经费类别设置 SET 说明 = 'x' WHERE ID = ?"), {id});
    }));
    // A held record belongs to its write: the next write holds again.
    EXPECT_TRUE(runs(TheCategory, [] {}));
    EXPECT_FALSE(runs(Nothing, [&] { programRuns(db(), s("UPDATE 经费类别设置 SET 说明 = 'x' WHERE ID = ?"), {id_}); }));
}

// A row locked by its key is the write's to change with Lock::Update alone
// (the rows of deletes, in-use checks and kept totals), each listed key once
// and whatever order the caller lists them in; a shared lock lets it change
// none of them.
TEST_F(HeldRows, RowsLockedForUpdateByKeyAreTheWritesToChange) {
    const qint64 gone = other_ + 1000;
    const QString both = s("UPDATE 经费类别设置 SET 说明 = 'x' WHERE ID IN (?, ?)");
    for (const db::Lock lock : {db::Lock::Update, db::Lock::Share}) {
        SCOPED_TRACE(lock == db::Lock::Update ? "update" : "share");
        std::vector<qint64> missing;
        EXPECT_EQ(runs(Nothing,
                       [&] {
                           missing = db::lockRowsInKeyOrder(db(), s("经费类别设置"), s("ID"), std::vector<qint64>{other_, gone, id_, other_},
                                                            lock);
                           programRuns(db(), both, {id_, other_});
                       }),
                  lock == db::Lock::Update);
        EXPECT_EQ(missing, std::vector<qint64>{gone});
    }
    EXPECT_EQ(note(id_), s("x"));
    // Only the rows it locked.
    EXPECT_FALSE(runs(Nothing, [&] {
        db::lockRowsInKeyOrder(db(), s("经费类别设置"), s("ID"), std::vector<qint64>{id_}, db::Lock::Update);
        programRuns(db(), both, {id_, other_});
    }));
}

TEST_F(HeldRows, ACaughtRefusalCommitsNothing) {
    db::GuardedWrite guard;
    db::Transaction tx(db());
    EXPECT_THROW(programRuns(db(), s("UPDATE 经费类别设置 SET 说明 = 'x' WHERE ID = ?"), {other_}), db::DbError);
    EXPECT_THROW(tx.commit(), db::DbError);
    EXPECT_EQ(note(other_), s(""));
}

TEST_F(HeldRows, NoteModeListsAndLetsTheWriteRun) {
    db::setHeldRowsGuard(db::WriteGuard::Note);
    EXPECT_TRUE(runs(Nothing, [&] { programRuns(db(), s("UPDATE 经费类别设置 SET 说明 = 'x' WHERE ID = ?"), {id_}); }));
    db::setHeldRowsGuard(db::WriteGuard::Refuse);
    EXPECT_EQ(db::takeUnheldWrites().size(), 1);
    EXPECT_EQ(note(id_), s("x"));
}

// A program refuses a write of rows it did not hold unless it says
// otherwise itself: the library's own default refuses, whatever the guard of
// unguarded writes (off in the program) does.
TEST(HeldRowsGuard, RefusesUnlessAProgramTurnsItOffItself) {
    EXPECT_EQ(test::heldRowsGuardAtStart(), db::WriteGuard::Refuse);
}

}  // namespace

// The program's own statements: from here on this file stands where the
// program's sources do, so the layer checks them as it checks the program's.
#line 1 "src/platform/db/held_rows_probe.cpp"
namespace {

void programRuns(const db::Db &db, const QString &sql, const QVariantList &values) { db.exec(sql, values); }
qint64 programInserts(const db::Db &db, const QString &sql) { return db.insertReturningId(sql); }

}  // namespace
