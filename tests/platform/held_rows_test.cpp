// A write changes only rows it held: inside a guarded write the database
// layer lets the program's code change a row only where the write compared
// it (or locked it for update, or inserted it), as the database reports the
// rows each statement changed, its triggers', its foreign keys' actions' and
// its functions' included; a row added under a record names a record the
// write held; a table that is neither a kind of record nor declared to hold
// none is nobody's; and a write statement runs only inside its write's own
// transaction.
#include "platform/db/GuardedWrite.h"
#include "platform/db/HeldRows.h"
#include "platform/db/RowWatch.h"
#include "platform/db/Image.h"
#include "platform/db/Numbering.h"
#include "platform/db/SchemaModel.h"
#include "platform/db/SentStatements.h"
#include "platform/db/RowLock.h"
#include "platform/db/WorkstationRole.h"

#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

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

// A managed fund, whose members stand under it by its number, and a budget
// system, whose subject rows stand under it by its ID.
class Fund {
public:
    static const db::RecordShape &shape() {
        static const db::RecordShape shape = db::RecordShape::wholeRow(s("DG代管经费信息"), s("ID"));
        return shape;
    }

private:
    TESSALY_IMAGE_READERS(Fund)
    friend db::Image<Fund> readFund(const db::Db &db, const QString &number);
};

class BudgetSystem {
public:
    static const db::RecordShape &shape() {
        static const db::RecordShape shape = db::RecordShape::wholeRow(s("预算体系索引"), s("ID"));
        return shape;
    }

private:
    TESSALY_IMAGE_READERS(BudgetSystem)
    friend db::Image<BudgetSystem> readSystem(const db::Db &db, const QString &number);
};

db::Image<Fund> readFund(const db::Db &db, const QString &number) {
    return Fund::imageOf(
        db.rows(s("SELECT ") + Fund::shape().selectList() + s(" FROM DG代管经费信息 WHERE 代管编号 = ?"), {number}).front());
}

db::Image<BudgetSystem> readSystem(const db::Db &db, const QString &number) {
    return BudgetSystem::imageOf(
        db.rows(s("SELECT ") + BudgetSystem::shape().selectList() + s(" FROM 预算体系索引 WHERE 体系编号 = ?"), {number})
            .front());
}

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
void programReads(const db::Db &db, const QString &sql, const QVariantList &values = {});
void programDefines(const db::Db &db, const QString &sql);
int programCounts(const db::Db &db, const QString &sql, const QVariantList &values = {});

// The managed funds' numbers, as the funds take them ("DG-000001"), which
// the server writes in one call on PostgreSQL.
const db::Numbering &fundNumbering() {
    static const db::Numbering n{s("DG代管经费信息"), s("代管编号"),
                                 [](qint64 running) { return s("DG-") + QString::number(running).rightJustified(6, QLatin1Char('0')); }};
    return n;
}
const bool kFundNumbering = db::declareNumbering(fundNumbering());

QString pg(const db::Db &db, const char *postgres, const char *sqlite) {
    return s(db.dialect().isPostgres() ? postgres : sqlite);
}

class HeldRows : public test::DbTest {
protected:
    void SetUp() override {
        saved_ = db::writeGuard();
        heldSaved_ = db::heldRowsGuard();
        db::setWriteGuard(db::WriteGuard::Refuse);
        db::setHeldRowsGuard(db::WriteGuard::Refuse);
        clearTables({s("经费类别设置"), s("财务科目"), s("工作经历new"), s("教育经历new"), s("DG小组成员"), s("DG代管经费信息"),
                     s("预算体系明细表"), s("预算体系索引"), s("合同信息")});
        db().exec(s("DELETE FROM 员工档案 WHERE 工号 IN ('held-rows', 'held-rows-2')"));
        db().exec(s("INSERT INTO 员工档案 (工号, 姓名) VALUES ('held-rows', '试'), ('held-rows-2', '乙')"));
        db().exec(s("CREATE TABLE 未声明表 (名称 VARCHAR(20))"));
        id_ = db().insertReturningId(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称) VALUES ('01', '教学')"));
        other_ = db().insertReturningId(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称) VALUES ('12', '科研')"));
        db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称, 上级科目代号) VALUES ('01', '办公费', '01'), ('02', '差旅费', '01')"));
        db().exec(s("INSERT INTO 教育经历new (工号, 毕业学校) VALUES ('held-rows', '一中')"));
        db().exec(s("INSERT INTO DG代管经费信息 (代管编号, 代管名称, 流水号) VALUES ('DG-000001', '甲', 1), ('DG-000002', '乙', 2)"));
        db().exec(s("INSERT INTO DG小组成员 (代管经费编号, 工号, 姓名) VALUES ('DG-000001', 'held-rows', '试')"));
        systemA_ = db().insertReturningId(s("INSERT INTO 预算体系索引 (体系编号, 体系名称) VALUES ('TX-DEMO-01', '甲')"));
        systemB_ = db().insertReturningId(s("INSERT INTO 预算体系索引 (体系编号, 体系名称) VALUES ('TX02', '乙')"));
        contract_ = db().insertReturningId(s("INSERT INTO 合同信息 (合同编号, 合同名称, 合同金额) VALUES ('HT-1', '甲', 100)"));
        db().exec(s("INSERT INTO 合同信息 (合同编号, 合同名称, 合同金额) VALUES ('HT-2', '乙', 200)"));
        db::takeUnheldWrites();
    }
    void TearDown() override {
        db().exec(s("DROP TABLE 未声明表"));
        db().exec(s("DELETE FROM 员工档案 WHERE 工号 IN ('held-rows', 'held-rows-2')"));
        db::setWriteGuard(saved_);
        db::setHeldRowsGuard(heldSaved_);
        db::takeUnheldWrites();
    }
    enum Hold { Nothing, TheCategory, TheSubject, TheEmployee, TheFund, TheSystem };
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
        if (hold == TheFund) {
            EXPECT_TRUE(db::holdAsRead(db(), readFund(db(), s("DG-000001")), db::Lock::Update));
        }
        if (hold == TheSystem) {
            EXPECT_TRUE(db::holdAsRead(db(), readSystem(db(), s("TX-DEMO-01")), db::Lock::Share));
        }
        try {
            write();
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.description().contains(s("没有持有")) || e.description().contains(s("不在数据库结构中")) ||
                        e.description().contains(s("无法确认")) || e.description().contains(s("一次只能执行一条语句")))
                << e.description().toStdString();
            return false;
        }
        tx.commit();
        return true;
    }
    QString note(qint64 id) {
        return db().scalar(s("SELECT COALESCE(说明, '') FROM 经费类别设置 WHERE ID = ?"), {id}).toString();
    }
    // What a refused write must have left as it was: the rows of the tables
    // the probes change.
    QString stored() {
        QStringList out;
        for (const char *sql : {"SELECT ID, 合同编号, 合同名称, CAST(合同金额 AS VARCHAR(30)) FROM 合同信息 ORDER BY ID",
                                "SELECT ID, 工号, 毕业学校 FROM 教育经历new ORDER BY ID",
                                "SELECT ID, 工号, 公司名称 FROM 工作经历new ORDER BY ID",
                                "SELECT ID, 代管编号, 流水号 FROM DG代管经费信息 ORDER BY ID",
                                "SELECT ID, 代管经费编号, 工号 FROM DG小组成员 ORDER BY ID",
                                "SELECT ID, 体系ID, 明细科目代号 FROM 预算体系明细表 ORDER BY ID",
                                "SELECT ID, COALESCE(说明, '') FROM 经费类别设置 ORDER BY ID"})
            for (const QSqlRecord &r : db().rows(s(sql))) {
                QStringList values;
                for (int i = 0; i < r.count(); ++i)
                    values << r.value(i).toString();
                out << values.join(QLatin1Char('|'));
            }
        return out.join(QLatin1Char('\n'));
    }
    db::WriteGuard saved_ = db::WriteGuard::Off;
    db::WriteGuard heldSaved_ = db::WriteGuard::Refuse;
    qint64 id_ = 0;
    qint64 other_ = 0;
    qint64 systemA_ = 0;
    qint64 systemB_ = 0;
    qint64 contract_ = 0;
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
        // A new row names its own record, which the write held: another of
        // the held record's table is not.
        {"a member added under the held fund", TheFund,
         s("INSERT INTO DG小组成员 (代管经费编号, 工号, 姓名, 负责人) VALUES ('DG-000001', 'held-rows-2', '乙', 1)"), {}, true},
        {"a member added under another fund than the held one", TheFund,
         s("INSERT INTO DG小组成员 (代管经费编号, 工号, 姓名, 负责人) VALUES ('DG-000002', 'held-rows-2', '乙', 1)"), {}, false},
        {"a row added to the held budget system", TheSystem,
         s("INSERT INTO 预算体系明细表 (体系ID, 明细科目代号) VALUES (?, 'R1')"), {systemA_}, true},
        {"a row added to another budget system than the held one", TheSystem,
         s("INSERT INTO 预算体系明细表 (体系ID, 明细科目代号) VALUES (?, 'R1')"), {systemB_}, false},
        {"a row added under the held record and another", TheEmployee,
         s("INSERT INTO 工作经历new (工号, 公司名称) VALUES ('held-rows', 'x'), ('held-rows-2', 'y')"), {}, false},
        // The text cannot hide what the statement does.
        {"behind a comment that would take what follows the statement", Nothing,
         s("UPDATE 合同信息 SET 合同金额 = 1 WHERE ID = ? --"), {contract_}, false},
        {"a second statement behind an escaped quote", Nothing,
         s("UPDATE 合同信息 SET 合同名称 = E'\\'' WHERE ID = 0; UPDATE 合同信息 SET 合同名称 = 'Y'; --'"), {}, false},
        {"a second statement behind a dollar quote", Nothing,
         s("UPDATE 合同信息 SET 合同名称 = $$x$$ WHERE ID = 0; UPDATE 合同信息 SET 合同名称 = 'Y'"), {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = stored();
        EXPECT_EQ(runs(c.hold, [&] { programRuns(db(), c.sql, c.values); }), c.runs);
        if (!c.runs) {
            // Nothing of a refused statement stays: every row as it was.
            EXPECT_EQ(stored(), before);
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
    // And to its transaction: once that ended, its lock with it, the same
    // write holds again in the next.
    db::GuardedWrite guard;
    {
        db::Transaction tx(db());
        ASSERT_TRUE(db::holdAsRead(db(), readCategory(db(), id_), db::Lock::Update));
        tx.commit();
    }
    db::Transaction tx(db());
    EXPECT_THROW(programRuns(db(), s("UPDATE 经费类别设置 SET 说明 = 'y' WHERE ID = ?"), {id_}), db::DbError);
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

// A row stands under its record by every link it has: an attachment names
// its contract by ID and by number, and both must name a record the write
// holds, whether the row is added or a held row's link is changed; a link
// left empty names none.
TEST_F(HeldRows, ARowUnderARecordNamesHeldRecordsByEveryLink) {
    const QVariant held = contract_;
    const QVariant other = db().scalar(s("SELECT ID FROM 合同信息 WHERE 合同编号 = 'HT-2'"));
    const qint64 attachment = db().insertReturningId(s("INSERT INTO 合同信息附件 (合同ID, 合同编号, 名称) VALUES (?, 'HT-1', 'a')"),
                                                     {held});
    const auto attachments = [&] {
        QStringList out;
        for (const QSqlRecord &r : db().rows(s("SELECT 合同ID, COALESCE(合同编号, ''), 名称 FROM 合同信息附件 ORDER BY ID")))
            out << r.value(0).toString() + QLatin1Char('|') + r.value(1).toString() + QLatin1Char('|') + r.value(2).toString();
        return out;
    };
    const QString add = s("INSERT INTO 合同信息附件 (合同ID, 合同编号, 名称) VALUES (?, ?, 'b')");
    const QString move = s("UPDATE 合同信息附件 SET 合同ID = ?, 合同编号 = ? WHERE ID = ?");
    const struct {
        const char *what;
        QString sql;
        QVariantList values;
        bool runs;
    } cases[] = {
        {"added under the held contract by both links", add, {held, s("HT-1")}, true},
        {"added under the held contract by its ID and another by its number", add, {held, s("HT-2")}, false},
        {"added under another contract by its ID and the held one by its number", add, {other, s("HT-1")}, false},
        {"added by the held contract's ID alone", add, {held, QVariant()}, true},
        {"a held row's number moved to another contract", move, {held, s("HT-2"), attachment}, false},
        {"a held row's ID moved to another contract", move, {other, s("HT-1"), attachment}, false},
        {"a held row changed, its links kept", s("UPDATE 合同信息附件 SET 名称 = 'c' WHERE ID = ?"), {attachment}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = attachments();
        EXPECT_EQ(runs(Nothing,
                       [&] {
                           db::lockRow(db(), s("合同信息"), s("ID"), held, db::Lock::Share);
                           db::lockRow(db(), s("合同信息附件"), s("ID"), attachment, db::Lock::Update);
                           programRuns(db(), c.sql, c.values);
                       }),
                  c.runs);
        if (!c.runs) {
            EXPECT_EQ(attachments(), before);
        }
    }
    db().exec(s("DELETE FROM 合同信息附件"));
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

// Rows changed beside the statement's own, by a trigger, a foreign key's
// action or a function that writes, are reported by the database as the
// statement's are: probes added to the schema while the program runs, the
// same on both databases (each in its own words).
TEST_F(HeldRows, RowsChangedBesideTheStatementAreCheckedAsItsOwn) {
    const bool postgres = db().dialect().isPostgres();
    const QString contract = QString::number(contract_);
    // A trigger after the insert of a row of work history, the statement
    // the probes run under the held employee.
    const auto triggerDoing = [&](const QString &action) {
        if (postgres) {
            db().execDefinition(s("CREATE FUNCTION probe_tf() RETURNS trigger AS $$ BEGIN ") + action +
                                s("; RETURN NULL; END $$ LANGUAGE plpgsql"));
            db().exec(s("CREATE TRIGGER probe_tr AFTER INSERT ON 工作经历new FOR EACH ROW EXECUTE FUNCTION probe_tf()"));
        } else {
            db().execDefinition(s("CREATE TRIGGER probe_tr AFTER INSERT ON 工作经历new BEGIN ") + action + s("; END"));
        }
    };
    const auto dropProbes = [&] {
        db().exec(s("DROP TRIGGER IF EXISTS probe_tr") + (postgres ? s(" ON 工作经历new") : QString()));
        db().exec(s("DROP TRIGGER IF EXISTS probe_cascade") + (postgres ? s(" ON DG代管经费信息") : QString()));
        if (postgres) {
            db().exec(s("DROP FUNCTION IF EXISTS probe_tf()"));
            db().exec(s("ALTER TABLE DG小组成员 DROP CONSTRAINT IF EXISTS probe_fk"));
        }
    };
    const QString addWork = s("INSERT INTO 工作经历new (工号, 公司名称) VALUES ('held-rows', 'x')");
    const struct {
        const char *what;
        std::function<void()> probe;
        Hold hold;
        std::function<void()> write;
    } cases[] = {
        {"a trigger that changes a contract nobody held",
         [&] { triggerDoing(s("UPDATE 合同信息 SET 合同金额 = 1 WHERE ID = ") + contract); }, TheEmployee,
         [&] { programRuns(db(), addWork); }},
        {"a trigger that empties a table of records",
         [&] { triggerDoing(pg(db(), "TRUNCATE 教育经历new", "DELETE FROM 教育经历new")); }, TheEmployee,
         [&] { programRuns(db(), addWork); }},
        {"a trigger that adds a row under another employee",
         [&] { triggerDoing(s("INSERT INTO 教育经历new (工号, 毕业学校) VALUES ('held-rows-2', 'x')")); }, TheEmployee,
         [&] { programRuns(db(), addWork); }},
        {"a foreign key's action that deletes the members of the held fund",
         [&] {
             db().execDefinition(pg(db(),
                          "ALTER TABLE DG小组成员 ADD CONSTRAINT probe_fk FOREIGN KEY (代管经费编号) "
                          "REFERENCES DG代管经费信息 (代管编号) ON DELETE CASCADE",
                          "CREATE TRIGGER probe_cascade AFTER DELETE ON DG代管经费信息 BEGIN "
                          "DELETE FROM DG小组成员 WHERE 代管经费编号 = OLD.代管编号; END"));
         },
         TheFund, [&] { programRuns(db(), s("DELETE FROM DG代管经费信息 WHERE 代管编号 = 'DG-000001'")); }},
        {"a number written into a fund nobody held", [] {}, Nothing,
         [&] {
             const qint64 id =
                 db().scalar(s("SELECT ID FROM DG代管经费信息 WHERE 代管编号 = 'DG-000002'")).toLongLong();
             db::NumberTaker(db(), fundNumbering()).writeInto(s("ID"), id);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.probe();
        const QString before = stored();
        EXPECT_FALSE(runs(c.hold, c.write));
        EXPECT_EQ(stored(), before);
        dropProbes();
    }
    // Without the probes the same writes go through.
    EXPECT_TRUE(runs(TheEmployee, [&] { programRuns(db(), addWork); }));
}

// A write statement runs inside its write's own transaction, on the
// connection that transaction is open on: anywhere else it is refused
// before it runs, since a refusal after it could take back nothing.
TEST_F(HeldRows, AWriteStatementRunsOnlyInItsWritesOwnTransaction) {
    const QString write = s("UPDATE 经费类别设置 SET 说明 = 'x' WHERE ID = ?");
    const auto refusedBeforeItRuns = [&](const db::Db &on) {
        try {
            programRuns(on, write, {id_});
        } catch (const db::DbError &e) {
            return e.description().startsWith(db::kOutsideItsTransactionMessage);
        }
        return false;
    };
    {
        db::GuardedWrite guard;
        // Reads need no transaction; a write does.
        EXPECT_NO_THROW(programReads(db(), s("SELECT COUNT(*) FROM 经费类别设置")));
        EXPECT_TRUE(refusedBeforeItRuns(db()));
    }
    EXPECT_EQ(note(id_), s(""));
    {
        const db::Db second = database()->openSecond(s("held-rows-second"));
        db::GuardedWrite guard;
        db::Transaction tx(db());
        ASSERT_TRUE(db::holdAsRead(db(), readCategory(db(), id_), db::Lock::Update));
        EXPECT_TRUE(refusedBeforeItRuns(second));
        // With a transaction of its own there (SQLite lets one connection
        // write at a time).
        if (db().dialect().isPostgres()) {
            db::Transaction other(second);
            EXPECT_TRUE(refusedBeforeItRuns(second));
        }
        EXPECT_NO_THROW(programRuns(db(), write, {id_}));
        tx.commit();
    }
    db::Db::close(s("held-rows-second"));
    EXPECT_EQ(note(id_), s("x"));
    EXPECT_FALSE(db::takeUnheldWrites().isEmpty());
}

// What a row stands under is read from the schema with the columns that
// name its record; what a hold of the record reads and what the database
// reports of an added row follow from them.
TEST(RowsUnder, AreReadWithTheColumnsThatNameTheRecord) {
    EXPECT_TRUE(db::SchemaModel::compiled().underProblems().isEmpty())
        << db::SchemaModel::compiled().underProblems().join(s("\n")).toStdString();
    QTemporaryDir dir;
    QFile f(dir.filePath(s("010_t.sql")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CREATE TABLE 父 (ID {ID}, 编号 VARCHAR(10));\n"
            "-- rows under: 父 by 父编号 = 编号\n"
            "CREATE TABLE 子 (ID {ID}, 父编号 VARCHAR(10));\n"
            "-- rows under: 子 by 子ID = ID, 父 by 父编号 = 编号\n"
            "CREATE TABLE 孙 (ID {ID}, 子ID INTEGER, 父编号 VARCHAR(10));\n"
            "-- rows under: 父\n"
            "CREATE TABLE 无列 (ID {ID});\n"
            "-- rows under: 不存在 by x, 父 by y = 编号\n"
            "CREATE TABLE 坏 (ID {ID}, x INTEGER);\n");
    f.close();
    const db::SchemaModel model = db::SchemaModel::fromFolder(dir.path());
    const db::TableModel *grandchild = model.table(s("孙"));
    ASSERT_NE(grandchild, nullptr);
    ASSERT_EQ(grandchild->under.size(), 2u);
    EXPECT_EQ(grandchild->under[0].parent + s(".") + grandchild->under[0].parentColumn, s("子.ID"));
    EXPECT_EQ(grandchild->under[1].column, s("父编号"));
    EXPECT_EQ(grandchild->addedRowColumns, QStringList({s("子ID"), s("父编号")}));
    EXPECT_EQ(model.table(s("父"))->namedBy, QStringList{s("编号")});
    EXPECT_EQ(model.table(s("子"))->namedBy, QStringList{s("ID")});
    EXPECT_EQ(model.table(s("子"))->addedRowColumns, QStringList({s("父编号"), s("ID")}));
    QStringList problems = model.underProblems();
    problems.sort();
    EXPECT_EQ(problems, QStringList({s("坏: no column y"), s("坏: no table 不存在"),
                                     s("无列: \"rows under\" names no column: 父")}));
}

// The watch's triggers take no bound value: every name written into them is
// a plain name of the schema, or none is made.
TEST(RowWatch, TriggersAreMadeOnlyOfPlainNames) {
    QTemporaryDir dir;
    QFile f(dir.filePath(s("010_t.sql")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CREATE TABLE 父 (ID {ID}, 编号 VARCHAR(10), 名称 VARCHAR(10));\n"
            "-- rows under: 父 by 父编号 = 编号\n"
            "CREATE TABLE 子 (ID {ID}, 父编号 VARCHAR(10));\n");
    f.close();
    const db::SchemaModel plain = db::SchemaModel::fromFolder(dir.path());
    EXPECT_EQ(db::rowWatchTriggers(plain).size(), 4);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.write("CREATE TABLE 叔 (ID {ID}, 名称$ VARCHAR(10));\n"
            "-- rows under: 叔 by 叔名称 = 名称$\n"
            "CREATE TABLE 孙 (ID {ID}, 叔名称 VARCHAR(10));\n");
    f.close();
    EXPECT_THROW(db::rowWatchTriggers(db::SchemaModel::fromFolder(dir.path())), db::DbError);
}

// What in the database's schema would let rows change that the watch does
// not tell, one line each: a table of records without its two triggers of
// the watch, a disabled trigger, a rule, a table whose rows are another's, a
// trigger run at the commit (after the check) but the one that writes the
// number of the row its write added, a function (a trigger's included) that
// touches the watch's setting other than to widen it for a function that
// writes and to put it back, one that writes a table of records without
// widening it, and a function given a setting of the watch.
QStringList watchProblems(const db::Db &d) {
    QStringList out;
    const auto each = [&](const char *what, const char *sql) {
        for (const QSqlRecord &r : d.rows(s(sql)))
            out << s(what) + r.value(0).toString();
    };
    QHash<QString, int> watched;
    for (const QSqlRecord &r : d.rows(s("SELECT c.relname, COUNT(*) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                                        "JOIN pg_proc p ON p.oid = t.tgfoid WHERE p.proname = 'tw_行变动' GROUP BY 1")))
        watched.insert(r.value(0).toString(), r.value(1).toInt());
    const db::SchemaModel &model = db::SchemaModel::compiled();
    for (const QString &name : model.tableNames())
        if (model.table(name)->notARecord.isEmpty() && watched.value(name.toLower()) != 2)
            out << s("watch triggers: ") + name;
    each("disabled: ", "SELECT c.relname || '.' || t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                       "JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE n.nspname = current_schema() AND NOT t.tgisinternal AND t.tgenabled <> 'O'");
    each("rule: ", "SELECT tablename || '.' || rulename FROM pg_rules WHERE schemaname = current_schema()");
    // The rows a statement returns are its own table's.
    each("inherits: ", "SELECT CAST(inhrelid AS regclass) FROM pg_inherits");
    each("at the commit: ", "SELECT tgname FROM pg_trigger WHERE tgdeferrable AND NOT tgisinternal "
                            "AND tgname <> 'tr_报销单表_编号于提交'");
    static const QRegularExpression writes(s(R"((?:INSERT\s+INTO|UPDATE(?!\s+SET\b)|DELETE\s+FROM|TRUNCATE)\s+([^\s(]+)|\bEXECUTE\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression widens(s(R"(set_config\('tessaly\.watch', '(all|on)', true\)|current_setting\('tessaly\.watch', true\))"));
    for (const QSqlRecord &r : d.rows(s("SELECT p.proname, p.prosrc, p.prorettype = CAST('trigger' AS regtype), "
                                        "COALESCE(array_to_string(p.proconfig, ','), '') FROM pg_proc p "
                                        "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = current_schema()"))) {
        const QString name = r.value(0).toString(), source = r.value(1).toString();
        if (r.value(3).toString().contains(s("tessaly.watch")))
            out << s("a setting of the watch: ") + name;
        if (QString(source).remove(widens).contains(s("tessaly.watch"), Qt::CaseInsensitive))
            out << s("touches the watch: ") + name;
        // A trigger's writes are told at its depth; the watch's own
        // function reads what it tells.
        if (r.value(2).toBool())
            continue;
        bool writesRecords = false;
        for (auto m = writes.globalMatch(source); m.hasNext();) {
            const auto w = m.next();
            const db::TableModel *t = w.captured(1).isEmpty() ? nullptr : model.table(w.captured(1));
            writesRecords = writesRecords || !t || t->notARecord.isEmpty();
        }
        if (writesRecords && !source.contains(s("set_config('tessaly.watch', 'all', true)")))
            out << s("writes untold: ") + name;
    }
    return out;
}

// What the watch cannot see it is kept from (SQLite's hook reports every
// row there is), and the test of it finds each way round the watch.
TEST_F(HeldRows, NothingInTheSchemaWritesAroundTheWatch) {
    if (!db().dialect().isPostgres())
        GTEST_SKIP() << "SQLite's hook reports every row a statement changes";
    EXPECT_EQ(watchProblems(db()), QStringList{});

    const QString contract = QString::number(contract_);
    const auto trigger = [&](const QString &body, const char *how) {
        db().execDefinition(s("CREATE FUNCTION probe_tf() RETURNS trigger AS $$ BEGIN ") + body +
                            s(" RETURN NULL; END $$ LANGUAGE plpgsql"));
        db().exec(s("CREATE %1 probe_tr AFTER INSERT ON 工作经历new %2 FOR EACH ROW EXECUTE FUNCTION probe_tf()")
                      .arg(s(how)[0] == QLatin1Char('D') ? s("CONSTRAINT TRIGGER") : s("TRIGGER"), s(how)));
    };
    const QString watchedTrigger =
        db().scalar(s("SELECT t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                      "JOIN pg_proc p ON p.oid = t.tgfoid WHERE p.proname = 'tw_行变动' AND c.relname = '合同信息' LIMIT 1"))
            .toString();
    const struct {
        const char *what;
        std::function<void()> make;
        const char *found;
    } cases[] = {
        {"a trigger that turns the watch off around its own UPDATE",
         [&] {
             trigger(s("PERFORM set_config('tessaly.watch', 'off', true); UPDATE 合同信息 SET 合同金额 = 1 WHERE ID = ") +
                         contract + s("; PERFORM set_config('tessaly.watch', 'on', true);"),
                     "");
         },
         "touches the watch: probe_tf"},
        {"a trigger that resets the watch",
         [&] { trigger(s("RESET tessaly.watch;"), ""); }, "touches the watch: probe_tf"},
        {"a deferred trigger", [&] { trigger(QString(), "DEFERRABLE INITIALLY DEFERRED"); }, "at the commit: probe_tr"},
        {"a function given the watch off",
         [&] {
             trigger(QString(), "");
             db().exec(s("ALTER FUNCTION probe_tf() SET tessaly.watch = 'off'"));
         },
         "a setting of the watch: probe_tf"},
        {"a disabled watch trigger",
         [&] { db().exec(s("ALTER TABLE 合同信息 DISABLE TRIGGER ") + watchedTrigger); }, "disabled: 合同信息."},
        {"a rule",
         [&] {
             db().exec(s("CREATE RULE probe_rule AS ON UPDATE TO 教育经历new DO ALSO UPDATE 合同信息 SET 合同金额 = 1"));
         },
         "rule: 教育经历new.probe_rule"},
        {"a function that writes a contract untold",
         [&] {
             db().execDefinition(s("CREATE FUNCTION probe_fn() RETURNS void AS $$ BEGIN UPDATE 合同信息 SET 合同金额 = 1; END $$ "
                                   "LANGUAGE plpgsql"));
         },
         "writes untold: probe_fn"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const QStringList found = watchProblems(db());
        EXPECT_EQ(found.size(), 1) << found.join(s("\n")).toStdString();
        EXPECT_TRUE(found.value(0).startsWith(s(c.found))) << found.join(s("\n")).toStdString();
        db().exec(s("DROP TRIGGER IF EXISTS probe_tr ON 工作经历new"));
        db().exec(s("DROP FUNCTION IF EXISTS probe_tf()"));
        db().exec(s("DROP FUNCTION IF EXISTS probe_fn()"));
        db().exec(s("DROP RULE IF EXISTS probe_rule ON 教育经历new"));
        db().exec(s("ALTER TABLE 合同信息 ENABLE TRIGGER ") + watchedTrigger);
    }
    EXPECT_EQ(watchProblems(db()), QStringList{});
}

// On PostgreSQL the workstations log in as a role of their own: the probes
// run as the database's owner and as that role, granted as the admin tool
// grants it.
class WorkstationRoleConnection {
public:
    explicit WorkstationRoleConnection(const test::TestDatabase &database) {
        if (!test::usingPostgres())
            return;
        role_ = s("tessaly_held_probe_%1").arg(QCoreApplication::applicationPid());
        const db::Db owner = db::Db::shared();
        owner.exec(s("DROP ROLE IF EXISTS ") + role_);
        owner.exec(s("CREATE ROLE ") + role_ + s(" LOGIN"));
        {
            auto scope = db::MaintenanceScope::forTests(db::Maintenance::AdminWorkstationRole);
            db::Transaction tx(owner);
            if (const auto refused = db::grantWorkstationRole(owner, role_))
                ADD_FAILURE() << refused->toStdString();
            tx.commit();
        }
        db::ConnectionSettings asRole = database.settings();
        asRole.user = role_;
        asRole.password.clear();
        db::Db::open(asRole, s("held-rows-role"));
    }
    ~WorkstationRoleConnection() {
        if (role_.isEmpty())
            return;
        db::Db::close(s("held-rows-role"));
        db::Db::shared().exec(s("DROP OWNED BY ") + role_);
        db::Db::shared().exec(s("DROP ROLE ") + role_);
    }
    // The owner's connection, and on PostgreSQL the role's.
    std::vector<db::Db> connections() const {
        std::vector<db::Db> out{db::Db::shared()};
        if (!role_.isEmpty())
            out.push_back(db::Db(s("held-rows-role")));
        return out;
    }

private:
    QString role_;
};

QString whoIs(const db::Db &on) {
    return on.connectionName() == db::Db::sharedName() ? s("the owner") : s("the workstations' role");
}

// Whether the statement was refused, by one of the layer's refusals, with
// its write's transaction then let go (committed where it still may be).
bool refusedInsideAWrite(const db::Db &on, const QString &sql, const QVariantList &values) {
    bool refused = false;
    db::GuardedWrite guard;
    db::Transaction tx(on);
    try {
        programRuns(on, sql, values);
    } catch (const db::DbError &e) {
        refused = e.description().startsWith(db::kNotACheckedStatementMessage) ||
                  e.description().startsWith(db::kProtectedSettingMessage);
        EXPECT_TRUE(refused) << e.description().toStdString();
    }
    try {
        tx.commit();
    } catch (const db::DbError &) {
    }
    return refused;
}

// Inside a guarded write only SELECT, INSERT, UPDATE and DELETE run, the
// rows of which the check sees: every other statement (one that runs
// another, a transaction's control, a setting, a lock, a definition) is
// refused before it runs, and so is any naming the watch's setting, however
// the name is written; nothing of it is committed, whoever the role.
TEST_F(HeldRows, OnlyStatementsWhoseRowsTheCheckSeesRunInsideAWrite) {
    const bool postgres = db().dialect().isPostgres();
    const WorkstationRoleConnection role(*database());
    if (postgres)
        db().execDefinition(s("CREATE PROCEDURE probe_p() LANGUAGE sql AS $$UPDATE 合同信息 SET 合同名称 = 'X'$$"));
    struct Probe {
        QString sql;
        QVariantList values;
    };
    std::vector<Probe> probes{
        {s("CREATE TABLE probe_t (a INTEGER)"), {}},
        {s("DROP TABLE 未声明表"), {}},
        {s("ALTER TABLE 合同信息 ADD COLUMN probe INTEGER"), {}},
        {s("SAVEPOINT probe_sp"), {}},
        {s("COMMIT"), {}},
        {s("ROLLBACK"), {}},
        {s("BEGIN"), {}},
        {s("EXPLAIN UPDATE 合同信息 SET 合同名称 = 'X'"), {}},
    };
    const std::vector<Probe> onPostgres{
        {s("DO $$BEGIN UPDATE 合同信息 SET 合同名称 = 'X'; END$$"), {}},
        {s("EXPLAIN ANALYZE UPDATE 合同信息 SET 合同名称 = 'X'"), {}},
        {s("PREPARE probe_s2 AS UPDATE 合同信息 SET 合同名称 = 'X'"), {}},
        {s("EXECUTE probe_s"), {}},
        {s("CALL probe_p()"), {}},
        {s("COPY 合同信息 (合同编号, 合同名称) FROM '/dev/null'"), {}},
        {s("LOCK TABLE 合同信息"), {}},
        {s("TRUNCATE 合同信息"), {}},
        {s("SET tessaly.watch = 'off'"), {}},
        {s("SET LOCAL tessaly.watch TO DEFAULT"), {}},
        {s("RESET tessaly.watch"), {}},
        {s("RESET ALL"), {}},
        {s("DISCARD ALL"), {}},
        {s("SELECT * INTO probe_copy FROM 合同信息"), {}},
        {s("SELECT set_config('tessaly.watch', 'off', true)"), {}},
        {s("SELECT set_config(?, ?, true)"), {s("TESSALY.watch"), s("off")}},
        {s("SELECT set_config('tessaly.' || 'watch', 'off', true)"), {}},
        {s("SELECT \"set_config\"('tessaly' || '.watch', 'off', true)"), {}},
        {s("SELECT pg_catalog.set_config(U&'tessaly\\002ewatch', 'off', true)"), {}},
        {s("WITH o AS (SELECT 1) SELECT set_config(lower('TESSALY.WATCH'), 'off', true) FROM o"), {}},
        {s("UPDATE pg_settings SET setting = 'off' WHERE name = ?"), {s("tessaly.watch")}},
    };
    const std::vector<Probe> onSqlite{
        {s("PRAGMA foreign_keys = OFF"), {}},
        {s("RELEASE probe_sp"), {}},
        {s("ATTACH DATABASE ':memory:' AS probe"), {}},
        {s("ANALYZE"), {}},
        {s("REINDEX"), {}},
    };
    probes.insert(probes.end(), (postgres ? onPostgres : onSqlite).begin(), (postgres ? onPostgres : onSqlite).end());
    for (const db::Db &on : role.connections()) {
        if (postgres)
            on.exec(s("PREPARE probe_s AS UPDATE 合同信息 SET 合同名称 = 'X'"));
        for (const Probe &p : probes) {
            SCOPED_TRACE(whoIs(on).toStdString() + ": " + p.sql.toStdString());
            const QString before = stored();
            EXPECT_TRUE(refusedInsideAWrite(on, p.sql, p.values));
            EXPECT_EQ(stored(), before);
        }
        if (postgres) {
            on.exec(s("DEALLOCATE probe_s"));
            // The session's settings are as they were.
            EXPECT_TRUE(on.scalar(s("SELECT current_setting('tessaly.watch', true)")).toString().isEmpty());
        }
    }
    if (postgres)
        db().exec(s("DROP PROCEDURE probe_p()"));
    db::takeUnheldWrites();
}

// The transaction a write statement runs in is the connection's own word:
// one that ended behind the layer (a COMMIT sent past it) leaves the next
// statement in no transaction, and it is refused before it runs; on
// PostgreSQL a read outside the write's transaction that calls a function
// that writes commits nothing.
TEST_F(HeldRows, TheTransactionIsAskedOfTheConnection) {
    {
        db::GuardedWrite guard;
        db::Transaction tx(db());
        ASSERT_TRUE(db::holdAsRead(db(), readCategory(db(), id_), db::Lock::Update));
        db().exec(s("COMMIT"));
        try {
            programRuns(db(), s("UPDATE 经费类别设置 SET 说明 = 'x' WHERE ID = ?"), {id_});
            ADD_FAILURE() << "a write ran with no transaction open";
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.description().startsWith(db::kOutsideItsTransactionMessage)) << e.description().toStdString();
        }
    }
    EXPECT_EQ(note(id_), s(""));
    // Reads before the write's transaction give their rows, and the
    // transaction after them writes.
    for (int round = 0; round < 2; ++round) {
        db::GuardedWrite guard;
        EXPECT_EQ(programCounts(db(), s("SELECT COUNT(*) FROM 经费类别设置")), 2);
        EXPECT_EQ(programCounts(db(), s("SELECT COUNT(*) FROM 经费类别设置 WHERE ID = ?"), {id_}), 1);
        if (round == 1)
            continue;  // the write ends with its reads alone
        db::Transaction tx(db());
        ASSERT_TRUE(db::holdAsRead(db(), readCategory(db(), id_), db::Lock::Update));
        programRuns(db(), s("UPDATE 经费类别设置 SET 说明 = 'y' WHERE ID = ?"), {id_});
        tx.commit();
    }
    EXPECT_EQ(note(id_), s("y"));
    if (!db().dialect().isPostgres())
        return;
    // Nothing of the layer's own is left open on the connection.
    EXPECT_TRUE(db().scalar(s("SELECT now() = statement_timestamp()")).toBool());
    const WorkstationRoleConnection role(*database());
    for (const db::Db &on : role.connections()) {
        SCOPED_TRACE(whoIs(on).toStdString());
        const QString before = stored();
        const qint64 fund = on.scalar(s("SELECT ID FROM DG代管经费信息 WHERE 代管编号 = 'DG-000002'")).toLongLong();
        db::GuardedWrite guard;
        EXPECT_THROW(programReads(on, s("SELECT fu_写入编号(1, 2, 'DG代管经费信息', '代管编号', '流水号', 'ID', CAST(? AS bigint), "
                                        "'DG-', 6)"),
                                  {fund}),
                     db::DbError);
        EXPECT_EQ(stored(), before);
    }
    db::takeUnheldWrites();
}

// The watch is asked for by the layer at each transaction's start, whatever
// the session was set to since, and what a trigger deferred to the commit
// (one the connection found as it opened) changes is told and checked
// before the commit.
TEST_F(HeldRows, TheWatchIsAskedForAtEachTransactionAndReadToTheCommit) {
    if (!db().dialect().isPostgres())
        GTEST_SKIP() << "SQLite's hook reports every row a statement changes";
    const QString addWork = s("INSERT INTO 工作经历new (工号, 公司名称) VALUES ('held-rows', 'x')");
    db().execDefinition(s("CREATE FUNCTION probe_tf() RETURNS trigger AS $$ BEGIN UPDATE 合同信息 SET 合同金额 = 1 WHERE ID = ") +
                        QString::number(contract_) + s("; RETURN NULL; END $$ LANGUAGE plpgsql"));
    const auto dropProbes = [&] {
        db().exec(s("DROP TRIGGER IF EXISTS probe_tr ON 工作经历new"));
        db().exec(s("DROP FUNCTION probe_tf()"));
    };
    const auto committed = [&] {
        db::GuardedWrite guard;
        db::Transaction tx(db());
        EXPECT_TRUE(db::holdAsRead(db(), readEmployee(db()), db::Lock::Share));
        try {
            programRuns(db(), addWork);
            tx.commit();
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.description().contains(s("没有持有"))) << e.description().toStdString();
            return false;
        }
        return true;
    };
    const QString before = stored();
    // The session's setting turned off past the layer.
    db().exec(s("CREATE TRIGGER probe_tr AFTER INSERT ON 工作经历new FOR EACH ROW EXECUTE FUNCTION probe_tf()"));
    test::execAsAnotherProgram(db(), s("SELECT set_config('tessaly.watch', 'off', false)"));
    EXPECT_FALSE(committed());
    EXPECT_EQ(stored(), before);
    db().exec(s("DROP TRIGGER probe_tr ON 工作经历new"));
    // A trigger deferred to the commit, there when the workstation
    // connected.
    db().exec(s("CREATE CONSTRAINT TRIGGER probe_tr AFTER INSERT ON 工作经历new DEFERRABLE INITIALLY DEFERRED "
                "FOR EACH ROW EXECUTE FUNCTION probe_tf()"));
    db::Db::open(database()->settings());
    EXPECT_FALSE(committed());
    EXPECT_EQ(stored(), before);
    dropProbes();
    EXPECT_TRUE(committed());
    // With the check turned off (the benchmarks' unchecked side) a
    // transaction asks the watch for nothing, whatever the check was when
    // the connection opened.
    for (const db::WriteGuard guard : {db::WriteGuard::Off, db::WriteGuard::Refuse}) {
        db::setHeldRowsGuard(guard);
        db::Transaction tx(db());
        EXPECT_EQ(db().scalar(s("SELECT current_setting('tessaly.watch', true)")).toString(),
                  guard == db::WriteGuard::Off ? s("off") : s("on"));
    }
    db::takeUnheldWrites();
}

// A trigger deferred to the commit, made by someone else while the
// workstations are connected, or named as the schema's own numbering at
// commit (which keeps it deferred with that one) on a table of records of
// its own: the workstation's write still sees the rows it changes and is
// refused, nothing of it committed, whoever the role; each transaction's
// start stays one message to the server.
TEST_F(HeldRows, ATriggerDeferredToTheCommitIsCheckedWheneverItWasMade) {
    if (!db().dialect().isPostgres())
        GTEST_SKIP() << "SQLite's hook reports every row a statement changes";
    const db::Db other = database()->openSecond(s("held-rows-definer"));
    other.execDefinition(s("CREATE FUNCTION probe_tf() RETURNS trigger AS $$ BEGIN UPDATE 合同信息 SET 合同金额 = 1 WHERE ID = ") +
                         QString::number(contract_) + s("; RETURN NULL; END $$ LANGUAGE plpgsql"));
    const auto dropProbe = qScopeGuard([&] { other.exec(s("DROP FUNCTION probe_tf() CASCADE")); });
    const auto makeTrigger = [&](const char *name) {
        other.exec(s("CREATE CONSTRAINT TRIGGER %1 AFTER INSERT ON 工作经历new DEFERRABLE INITIALLY DEFERRED "
                     "FOR EACH ROW EXECUTE FUNCTION probe_tf()")
                       .arg(s(name)));
    };
    const auto committed = [&](const db::Db &on) {
        db::GuardedWrite guard;
        db::Transaction tx(on);
        EXPECT_TRUE(db::holdAsRead(on, readEmployee(on), db::Lock::Share));
        try {
            programRuns(on, s("INSERT INTO 工作经历new (工号, 公司名称) VALUES ('held-rows', 'x')"));
            tx.commit();
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.description().contains(s("没有持有"))) << e.description().toStdString();
            return false;
        }
        return true;
    };
    const auto refusedOnEach = [&](const WorkstationRoleConnection &role, const char *how) {
        for (const db::Db &on : role.connections()) {
            SCOPED_TRACE(whoIs(on).toStdString() + ", " + how);
            const QString before = stored();
            EXPECT_FALSE(committed(on));
            EXPECT_EQ(stored(), before);
            const QStringList begin = db::databaseCallsBy(on, [&] { on.begin(); });
            on.rollback();
            EXPECT_EQ(begin.size(), 1) << begin.join(u'\n').toStdString();
        }
    };
    {
        const WorkstationRoleConnection role(*database());
        makeTrigger("probe_tr");
        refusedOnEach(role, "made after connecting");
        other.exec(s("DROP TRIGGER probe_tr ON 工作经历new"));
        for (const db::Db &on : role.connections())
            EXPECT_TRUE(committed(on)) << whoIs(on).toStdString();
    }
    makeTrigger("tr_报销单表_编号于提交");
    db::Db::open(database()->settings());
    {
        const WorkstationRoleConnection role(*database());
        refusedOnEach(role, "named as the numbering at commit");
    }
    other.exec(s("DROP TRIGGER tr_报销单表_编号于提交 ON 工作经历new"));
    db::takeUnheldWrites();
}

// Definitions (the schema's own code, with a body of its own statements)
// run outside every workstation's write, one at a time, and never a data
// statement, which has its own checked ways.
TEST_F(HeldRows, DefinitionsAreTheSchemasOwnCode) {
    const bool postgres = db().dialect().isPostgres();
    const QString before = stored();
    const auto probeTableExists = [&] {
        return db().scalar(postgres ? s("SELECT COUNT(*) FROM pg_class WHERE relname = 'probe_def'")
                                    : s("SELECT COUNT(*) FROM sqlite_master WHERE name = 'probe_def'"))
                   .toInt() > 0;
    };
    {
        db::GuardedWrite guard;
        db::Transaction tx(db());
        EXPECT_THROW(programDefines(db(), s("CREATE TABLE probe_def (a INTEGER)")), db::DbError);
        EXPECT_THROW(programDefines(db(), s("UPDATE 合同信息 SET 合同名称 = 'XD'")), db::DbError);
        tx.commit();
    }
    EXPECT_THROW(db().execDefinition(s("UPDATE 合同信息 SET 合同名称 = 'XD'")), db::DbError);
    EXPECT_THROW(db().execDefinition(s("/* a note */ WITH o AS (SELECT 1) UPDATE 合同信息 SET 合同名称 = 'XD'")), db::DbError);
    EXPECT_THROW(db().execDefinition(s("CREATE TABLE probe_def (a INTEGER); UPDATE 合同信息 SET 合同名称 = 'XD'")),
                 db::DbError);
    EXPECT_EQ(stored(), before);
    EXPECT_FALSE(probeTableExists());
    // A definition whose body holds statements of its own still runs.
    EXPECT_NO_THROW(db().execDefinition(
        postgres ? s("CREATE FUNCTION probe_def() RETURNS integer AS $$ BEGIN PERFORM 1; RETURN 2; END $$ LANGUAGE plpgsql")
                 : s("CREATE TRIGGER probe_def AFTER INSERT ON 未声明表 BEGIN SELECT 1; SELECT 2; END")));
    db().exec(postgres ? s("DROP FUNCTION probe_def()") : s("DROP TRIGGER probe_def"));
}

// Values bound on PostgreSQL go out in the escaping the connection read the
// server's texts with when it opened: no statement of the program may change
// that reading, by any name or value, and one changed past the layer stops
// the next transaction before it begins.
TEST_F(HeldRows, TheConnectionsReadingOfTextsStaysAsItOpened) {
    if (!db().dialect().isPostgres())
        GTEST_SKIP() << "SQLite binds every value itself";
    const WorkstationRoleConnection role(*database());
    const struct {
        const char *sql;
        QVariantList values;
    } changes[] = {
        {"SET standard_conforming_strings = off", {}},
        {"SET SESSION standard_conforming_strings TO DEFAULT", {}},
        {"RESET standard_conforming_strings", {}},
        {"SELECT set_config('standard_conforming_strings', 'off', false)", {}},
        {"SELECT set_config(?, ?, false)", {s("Standard_Conforming_Strings"), s("off")}},
        {"SELECT set_config('standard_' || 'conforming_strings', 'off', false)", {}},
    };
    const QString quote = s("\\'");
    const QString second = s(", 0); UPDATE 合同信息 SET 合同名称 = 合同编号 || 合同编号 WHERE ID <> 0; --");
    for (const db::Db &on : role.connections()) {
        SCOPED_TRACE(whoIs(on).toStdString());
        for (const auto &c : changes) {
            SCOPED_TRACE(c.sql);
            EXPECT_THROW(programReads(on, s(c.sql), c.values), db::DbError);
        }
        EXPECT_EQ(on.scalar(s("SHOW standard_conforming_strings")).toString(), s("on"));
        {
            db::GuardedWrite guard;
            db::Transaction tx(on);
            db::lockRowsInKeyOrder(on, s("合同信息"), s("ID"), std::vector<qint64>{contract_}, db::Lock::Update);
            programRuns(on, s("UPDATE 合同信息 SET 合同名称 = ? WHERE ID = ? AND 合同编号 <> ?"), {quote, contract_, second});
            tx.commit();
        }
        EXPECT_EQ(db().scalar(s("SELECT 合同名称 FROM 合同信息 WHERE ID = ?"), {contract_}).toString(), quote);
        EXPECT_EQ(db().scalar(s("SELECT 合同名称 FROM 合同信息 WHERE 合同编号 = 'HT-2'")).toString(), s("乙"));
        // Changed past the layer, through the driver itself.
        EXPECT_TRUE(QSqlQuery(on.database()).exec(s("SET standard_conforming_strings = off")));
        EXPECT_THROW(db::Transaction tx(on), db::DbError);
        EXPECT_TRUE(QSqlQuery(on.database()).exec(s("SET standard_conforming_strings = on")));
        EXPECT_NO_THROW(db::Transaction tx(on));
    }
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
void programReads(const db::Db &db, const QString &sql, const QVariantList &values) { db.rows(sql, values); }
void programDefines(const db::Db &db, const QString &sql) { db.execDefinition(sql); }
int programCounts(const db::Db &db, const QString &sql, const QVariantList &values) { return db.scalar(sql, values).toInt(); }

}  // namespace
