// The rows that go with a record: only its kind's delete holds them, and
// they are the rows the schema declares under the record (by the column
// its "-- rows under:" line names), down the levels, for the record held for
// update in the open transaction; no caller names a table or a column. Rows
// of no key of their own go with an act on their record through a class of
// their own, under the same terms.
#include "platform/db/GuardedWrite.h"
#include "platform/db/HeldRows.h"
#include "platform/db/Image.h"
#include "platform/db/SchemaModel.h"

#include "support/TestDb.h"

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

// A contract, deleted with the rows under it.
class Contract {
public:
    static const db::RecordShape &shape() {
        static const db::RecordShape shape = db::RecordShape::wholeRow(s("合同信息"), s("ID"));
        return shape;
    }

private:
    TESSALY_IMAGE_READERS(Contract)
    TESSALY_RECORD_DELETE(Contract)
    friend db::Image<Contract> readContract(const db::Db &db, qint64 id);
    friend void deleteGoingWith(const db::Db &db, const db::Held &contract);
};

// A form, whose payment bookings (no key of their own) go with its end.
class Form {
public:
    static const db::RecordShape &shape() {
        static const db::RecordShape shape = db::RecordShape::wholeRow(s("报销单表"), s("报销单ID"));
        return shape;
    }

private:
    TESSALY_IMAGE_READERS(Form)
    friend db::Image<Form> readForm(const db::Db &db, qint64 id);
};
class Bookings : public db::KeylessRowsUnder<u"合同付款记录"> {
    friend void holdBookings(const db::Db &db, const db::Held &record);
};
// Rows with a key of their own: held one by one, never all at once.
class Units : public db::KeylessRowsUnder<u"合同单元信息"> {
    friend void holdUnits(const db::Db &db, const db::Held &record);
};

db::Image<Contract> readContract(const db::Db &db, qint64 id) {
    return Contract::imageOf(
        db.rows(s("SELECT ") + Contract::shape().selectList() + s(" FROM 合同信息 WHERE ID = ?"), {id}).front());
}
db::Image<Form> readForm(const db::Db &db, qint64 id) {
    return Form::imageOf(db.rows(s("SELECT ") + Form::shape().selectList() + s(" FROM 报销单表 WHERE 报销单ID = ?"), {id}).front());
}
void deleteGoingWith(const db::Db &db, const db::Held &contract) { Contract::holdRowsGoingWith(db, contract); }
void holdBookings(const db::Db &db, const db::Held &record) { Bookings::holdAllUnder(db, record); }
void holdUnits(const db::Db &db, const db::Held &record) { Units::holdAllUnder(db, record); }

// A statement the program's own code runs (defined at the end of this file,
// where it stands as code of the program's source folder).
void programRuns(const db::Db &db, const QString &sql);

class RowsGoingWith : public test::DbTest {
protected:
    void SetUp() override {
        heldGuard_ = db::heldRowsGuard();
        db::setHeldRowsGuard(db::WriteGuard::Refuse);
        clearTables({s("合同付款记录"), s("合同付款计划表"), s("合同单元信息"), s("合同信息"), s("报销单表")});
        contracts_.clear();
        forms_.clear();
        // Two contracts, each with a plan row (a row under it by its
        // number), a payment booked on that row (under the row, and under
        // a form by the form's number), and a unit (under it by its key).
        for (const char *c : {"C1", "C2"}) {
            const qint64 id = db().insertReturningId(s("INSERT INTO 合同信息 (合同编号) VALUES (?)"), {s(c)});
            contracts_ << id;
            const qint64 plan = db().insertReturningId(
                s("INSERT INTO 合同付款计划表 (合同编号, 付款金额, 余额) VALUES (?, 10, 10)"), {s(c)});
            forms_ << db().insertReturningId(s("INSERT INTO 报销单表 (报销单编号) VALUES (?)"), {s(c) + s("-BX")},
                                               s("报销单ID"));
            db().exec(s("INSERT INTO 合同付款记录 (凭证编号, 合同付款计划ID, 付款金额) VALUES (?, ?, 10)"),
                      {s(c) + s("-BX"), plan});
            db().exec(s("INSERT INTO 合同单元信息 (合同ID) VALUES (?)"), {id});
        }
    }
    void TearDown() override { db::setHeldRowsGuard(heldGuard_); }

    int rows() {
        int n = 0;
        for (const char *t : {"合同付款记录", "合同付款计划表", "合同单元信息", "合同信息"})
            n += db().scalar(s("SELECT COUNT(*) FROM ") + s(t)).toInt();
        return n;
    }
    // Runs `hold` on the first contract (or form) held as read, then `sql` as
    // the program's code: whether the layer let it run and commit.
    template <class Kind, class Hold>
    bool runs(const db::Image<Kind> &record, Hold hold, const QString &sql) {
        db::GuardedWrite guard;
        db::Transaction tx(db());
        const db::HoldOutcome held = db::holdAsRead(db(), record, db::Lock::Update);
        EXPECT_TRUE(held.held);
        if (!held.held)
            return false;
        hold(*held.held);
        try {
            programRuns(db(), sql);
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.description().contains(s("没有持有"))) << e.description().toStdString();
            return false;
        }
        tx.commit();
        return true;
    }

    db::WriteGuard heldGuard_ = db::WriteGuard::Refuse;
    QList<qint64> contracts_, forms_;
};

TEST_F(RowsGoingWith, AKindsDeleteHoldsTheRowsUnderItsRecordDownTheLevelsAndNoOthers) {
    // %1 and %2 stand for the first and the second contract's keys.
    const struct {
        const char *what;
        QString sql;
        bool runs;
    } cases[] = {
        {"its rows by its key", s("DELETE FROM 合同单元信息 WHERE 合同ID = %1"), true},
        {"its rows by its number", s("DELETE FROM 合同付款计划表 WHERE 合同编号 = 'C1'"), true},
        {"the rows under those", s("DELETE FROM 合同付款记录 WHERE 凭证编号 = 'C1-BX'"), true},
        {"the record itself", s("DELETE FROM 合同信息 WHERE ID = %1"), true},
        {"another record's rows", s("DELETE FROM 合同单元信息 WHERE 合同ID = %2"), false},
        {"the rows under another record's rows", s("DELETE FROM 合同付款记录 WHERE 凭证编号 = 'C2-BX'"), false},
        {"another record", s("UPDATE 合同信息 SET 合同名称 = 'x' WHERE ID = %2"), false},
        {"a row of a table not under it", s("UPDATE 报销单表 SET 摘要 = 'x' WHERE 报销单编号 = 'C1-BX'"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int before = rows();
        const auto goingWith = [&](const db::Held &held) { deleteGoingWith(db(), held); };
        const QString sql = QString(c.sql).replace(s("%1"), QString::number(contracts_[0]))
                                .replace(s("%2"), QString::number(contracts_[1]));
        EXPECT_EQ(runs(readContract(db(), contracts_[0]), goingWith, sql), c.runs);
        if (!c.runs) {
            EXPECT_EQ(rows(), before);
        }
        SetUp();
    }
    db::takeUnheldWrites();
}

TEST_F(RowsGoingWith, OnlyTheKindsOwnRecordHeldForUpdateInTheOpenTransaction) {
    db::GuardedWrite guard;
    std::optional<db::Held> ended;
    {
        db::Transaction tx(db());
        const db::HoldOutcome shared = db::holdAsRead(db(), readContract(db(), contracts_[0]), db::Lock::Share);
        EXPECT_THROW(deleteGoingWith(db(), *shared.held), db::DbError);
        const db::HoldOutcome form = db::holdAsRead(db(), readForm(db(), forms_[0]), db::Lock::Update);
        EXPECT_THROW(deleteGoingWith(db(), *form.held), db::DbError);
        ended = db::holdAsRead(db(), readContract(db(), contracts_[0]), db::Lock::Update).held;
        tx.commit();
    }
    db::Transaction later(db());
    EXPECT_THROW(deleteGoingWith(db(), *ended), db::DbError);
}

TEST_F(RowsGoingWith, KeylessRowsGoWithTheRecordTheyStandUnderAlone) {
    const auto bookings = [&](const db::Held &held) { holdBookings(db(), held); };
    EXPECT_TRUE(runs(readForm(db(), forms_[0]), bookings, s("DELETE FROM 合同付款记录 WHERE 凭证编号 = 'C1-BX'")));
    EXPECT_FALSE(runs(readForm(db(), forms_[0]), bookings, s("DELETE FROM 合同付款记录 WHERE 凭证编号 = 'C2-BX'")));
    EXPECT_EQ(db().scalar(s("SELECT COUNT(*) FROM 合同付款记录")).toInt(), 1);
    db::takeUnheldWrites();

    db::GuardedWrite guard;
    db::Transaction tx(db());
    // Rows with a key of their own are held one by one, and rows are held
    // only under a record the schema puts them under.
    const db::HoldOutcome contract = db::holdAsRead(db(), readContract(db(), contracts_[1]), db::Lock::Update);
    EXPECT_THROW(holdUnits(db(), *contract.held), db::DbError);
    EXPECT_THROW(holdBookings(db(), *contract.held), db::DbError);
}

// How a table's rows stand under their records is read from its "-- rows
// under:" line, each entry with the column that names the record; every
// entry of the schema says it, with columns both tables have.
TEST(RowsUnderLines, NameTheColumnThatNamesTheRecord) {
    db::SchemaModel model;
    model.addDefinitions(s("CREATE TABLE p (ID INTEGER, 编号 VARCHAR(9));\n"
                           "-- rows under: p by 编号, p by 上级 = ID, q via p\n"
                           "CREATE TABLE c (ID INTEGER, 编号 VARCHAR(9), 上级 INTEGER);\n"));
    const db::TableModel *c = model.table(s("c"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->rowsUnder, QStringList({s("p"), s("q")}));
    ASSERT_EQ(c->links.size(), 3);
    EXPECT_EQ(QStringList({c->links[0].parent, c->links[0].column, c->links[0].parentColumn}),
              QStringList({s("p"), s("编号"), s("编号")}));
    EXPECT_EQ(QStringList({c->links[1].column, c->links[1].parentColumn}), QStringList({s("上级"), s("ID")}));
    EXPECT_EQ(QStringList({c->links[2].parent, c->links[2].via}), QStringList({s("q"), s("p")}));

    const db::SchemaModel &schema = db::SchemaModel::compiled();
    QStringList gaps;
    for (const QString &name : schema.tableNames()) {
        const db::TableModel &t = *schema.table(name);
        for (const db::RowsUnderLink &link : t.links) {
            const db::TableModel *parent = schema.table(link.parent);
            const QString where = t.name + s(" under ") + link.parent;
            if (!parent)
                gaps << where + s(": no such table");
            else if (!link.via.isEmpty()) {
                const db::TableModel *via = schema.table(link.via);
                if (!via || !via->rowsUnder.contains(link.parent, Qt::CaseInsensitive) ||
                    !t.rowsUnder.contains(link.via, Qt::CaseInsensitive))
                    gaps << where + s(": via a table that stands under neither");
            } else if (!t.hasColumn(link.column) || !parent->hasColumn(link.parentColumn))
                gaps << where + s(": names no column of both (by ") + link.column + s(" = ") + link.parentColumn + s(")");
        }
    }
    EXPECT_TRUE(gaps.isEmpty()) << gaps.join(s("\n")).toStdString();
}

}  // namespace

// The program's own statement: from here on this file stands where the
// program's sources do, so the layer checks it as it checks the program's.
#line 1 "src/platform/db/rows_going_with_probe.cpp"
namespace {

void programRuns(const db::Db &db, const QString &sql) { db.exec(sql); }

}  // namespace
