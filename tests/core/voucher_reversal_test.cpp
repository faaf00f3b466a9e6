#include "core/VoucherReversal.h"

#include "platform/db/GuardedWrite.h"
#include "platform/db/Image.h"
#include "platform/util/Dates.h"
#include "platform/util/Money.h"
#include "support/HoldRow.h"
#include "support/FailingWrite.h"
#include "support/TestDb.h"

#include <QDate>

namespace {

// Both run as parts of the form write that voids or rejects a form, which
// holds the form (with its number) once it has ended it: the tests hold a
// voided form of the number as that write does, in a transaction of their
// own (or the caller's, which it joins).
qint64 formOf(const QString &number) {
    const db::Db db = db::Db::shared();
    const QString stored = number.isNull() ? QStringLiteral("") : number;
    const QVariant id = db.scalar(QStringLiteral("SELECT 报销单ID FROM 报销单表 WHERE 报销单编号 = ?"), {stored});
    if (id.isValid())
        return id.toLongLong();
    return db.insertReturningId(QStringLiteral("INSERT INTO 报销单表 (报销单编号, 报销日期, 作废日期) VALUES (?, ?, ?)"),
                                {stored, QDate(2024, 3, 1), QDate(2024, 3, 2)}, QStringLiteral("报销单ID"));
}
db::HoldOutcome holdForm(const db::Db &db, qint64 form) {
    return db::holdListed(db, test::RowOf<u"报销单表", u"报销单ID">::listed(form), db::Lock::Update, {},
                          {QStringLiteral("报销单编号")});
}
void onHeldForm(const QString &number, void (*undo)(const db::Db &, const db::Held &)) {
    const db::GuardedWrite voidingForm;
    const db::Db db = db::Db::shared();
    db::Transaction tx(db);
    const db::HoldOutcome held = holdForm(db, formOf(number));
    ASSERT_TRUE(held.held);
    undo(db, *held.held);
    tx.commit();
}
void ReverseContractPayments(const QString &number) { onHeldForm(number, core::ReverseContractPayments); }
void ClearRefundVoucher(const QString &number) { onHeldForm(number, core::ClearRefundVoucher); }

Money money(const char *text) { return *Money::parse(QString::fromLatin1(text)); }

// Every plan row's 余额 ("NULL" for NULL), every payment record and every
// property-fee charge, as text: two snapshots are equal when nothing changed.
QStringList snapshot(const db::Db &db) {
    QStringList out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT ID, 余额 FROM 合同付款计划表 ORDER BY ID")))
        out << QStringLiteral("plan %1 %2").arg(r.value(0).toString(),
                                                  r.value(1).isNull() ? QStringLiteral("NULL")
                                                                      : Money::fromVariant(r.value(1)).toDbText());
    for (const QSqlRecord &r : db.rows(QStringLiteral(
             "SELECT 凭证编号, 合同付款计划ID, 付款金额, 科目代号 FROM 合同付款记录 "
             "ORDER BY 凭证编号, 合同付款计划ID, 付款金额")))
        out << QStringLiteral("record %1 %2 %3 %4")
                   .arg(r.value(0).toString(), r.value(1).toString(), Money::fromVariant(r.value(2)).toDbText(),
                        r.value(3).toString());
    for (const QSqlRecord &r : db.rows(QStringLiteral(
             "SELECT ZH_ID, 退款凭证编号, ZJ_Jzrq, ZJ_Tzrq, ZJ_Tkrq, updatedate, ZJ_JE, ZJ_SKRQ FROM WYZJ ORDER BY ZH_ID")))
        out << QStringLiteral("charge %1 %2 %3 %4 %5 %6 %7 %8")
                   .arg(r.value(0).toString(), r.value(1).isNull() ? QStringLiteral("NULL") : r.value(1).toString(),
                        dates::fromDb(r.value(2)).toString(Qt::ISODate), dates::fromDb(r.value(3)).toString(Qt::ISODate),
                        dates::fromDb(r.value(4)).toString(Qt::ISODate), dates::fromDb(r.value(5)).toString(Qt::ISODate),
                        Money::fromVariant(r.value(6)).toDbText(), dates::fromDb(r.value(7)).toString(Qt::ISODate));
    return out;
}

class VoucherReversalTest : public test::DbTest {
protected:
    void SetUp() override {
        clearTables({QStringLiteral("合同付款记录"), QStringLiteral("合同付款计划表"), QStringLiteral("WYZJ"),
                     QStringLiteral("报销单表")});
        planA = plan(money("100.10"));
        planB = plan(money("50.00"));
        planNull = plan(std::nullopt);
        planOther = plan(money("7.00"));
        record("BX2024-000001", planA, money("0.10"));
        record("BX2024-000001", planA, money("0.20"));
        record("BX2024-000001", planB, money("25.55"));
        record("BX2024-000001", planNull, money("3.00"));
        record("BX2024-000002", planOther, money("3.00"));
        record("", planOther, money("1.00"));

        const QDateTime old(QDate(2020, 1, 2), QTime(10, 0));
        charge(1, QStringLiteral("BX2024-000009"), old);
        charge(2, QStringLiteral("BX2024-000009"), old);
        charge(3, QStringLiteral("BX2024-000010"), old);
        charge(4, QString(), old);
        charge(5, QStringLiteral(""), old);
    }

    static qint64 plan(std::optional<Money> balance) {
        return db().insertReturningId(
            QStringLiteral("INSERT INTO 合同付款计划表 (合同编号, 付款日期, 付款金额, 余额) VALUES (?, ?, ?, ?)"),
            {QStringLiteral("HT-1"), QDate(2024, 3, 1), QVariant::fromValue(money("200.00")),
             balance ? QVariant::fromValue(*balance) : QVariant()});
    }
    static void record(const char *voucher, qint64 planId, Money amount) {
        db().exec(QStringLiteral("INSERT INTO 合同付款记录 (凭证编号, 合同付款计划ID, 付款金额, 科目代号) VALUES (?, ?, ?, ?)"),
                  {QString::fromLatin1(voucher), planId, QVariant::fromValue(amount), QStringLiteral("5001")});
    }
    static void charge(qint64 household, const QString &refund, const QDateTime &when) {
        db().exec(QStringLiteral("INSERT INTO WYZJ (ZH_ID, ZJ_CNY, ZJ_JE, ZJ_LX, ZJ_SKRQ, 退款凭证编号, ZJ_Jzrq, ZJ_Tzrq, "
                                 "ZJ_Tkrq, updatedate) VALUES (?, '202401', ?, '01', ?, ?, ?, ?, ?, ?)"),
                  {household, QVariant::fromValue(money("88.80")), when, refund.isNull() ? QVariant() : refund, when,
                   when, when, when});
    }
    static QVariant balance(qint64 id) {
        return db().scalar(QStringLiteral("SELECT 余额 FROM 合同付款计划表 WHERE ID = ?"), {id});
    }
    static int records(const char *voucher) {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM 合同付款记录 WHERE 凭证编号 = ?"),
                           {QString::fromLatin1(voucher)}).toInt();
    }

    qint64 planA = 0, planB = 0, planNull = 0, planOther = 0;
};

TEST_F(VoucherReversalTest, PaymentsAreCreditedBackExactlyAndTheirRecordsDeleted) {
    QStringList before = snapshot(db());
    ReverseContractPayments(QStringLiteral("BX2024-000001"));

    // Two payments on one row add both; 0.10 + 0.20 is 0.30 exactly.
    EXPECT_EQ(Money::fromVariant(balance(planA)), money("100.40"));
    EXPECT_EQ(Money::fromVariant(balance(planB)), money("75.55"));
    EXPECT_TRUE(balance(planNull).isNull());
    EXPECT_EQ(records("BX2024-000001"), 0);

    // Everything else is as it was: the other form's row and records, the
    // record without a number, the charges.
    QStringList after = snapshot(db());
    for (QStringList *s : {&before, &after})
        s->erase(std::remove_if(s->begin(), s->end(),
                                [&](const QString &line) {
                                    return line.contains(QStringLiteral("BX2024-000001")) ||
                                           line.startsWith(QStringLiteral("plan %1 ").arg(planA)) ||
                                           line.startsWith(QStringLiteral("plan %1 ").arg(planB));
                                }),
                 s->end());
    EXPECT_EQ(after, before);

    // A second reversal of the same form finds nothing left to give back.
    const QStringList once = snapshot(db());
    ReverseContractPayments(QStringLiteral("BX2024-000001"));
    EXPECT_EQ(snapshot(db()), once);
}

TEST_F(VoucherReversalTest, RefundMarksAreClearedAndStampedWithTodaysDate) {
    const QStringList before = snapshot(db());
    ClearRefundVoucher(QStringLiteral("BX2024-000009"));

    const auto rows = db().rows(QStringLiteral(
        "SELECT ZH_ID, 退款凭证编号, ZJ_Jzrq, ZJ_Tzrq, ZJ_Tkrq, updatedate, ZJ_SKRQ FROM WYZJ WHERE ZH_ID IN (1, 2)"));
    ASSERT_EQ(rows.size(), 2u);
    for (const QSqlRecord &r : rows) {
        SCOPED_TRACE(r.value(0).toString().toStdString());
        for (int c = 1; c <= 4; ++c)
            EXPECT_TRUE(r.value(c).isNull()) << c;
        EXPECT_EQ(dates::fromDb(r.value(5)), QDateTime(QDate::currentDate(), QTime(0, 0)));
        EXPECT_EQ(dates::fromDb(r.value(6)), QDateTime(QDate(2020, 1, 2), QTime(10, 0)));
    }
    const QStringList after = snapshot(db());
    for (int i = 0; i < before.size(); ++i) {
        if (!before[i].startsWith(QLatin1String("charge 1 ")) && !before[i].startsWith(QLatin1String("charge 2 "))) {
            EXPECT_EQ(after[i], before[i]);
        }
    }
}

// A number nobody booked under, and blank numbers (which would otherwise
// match the records and charges that carry none), change nothing.
TEST_F(VoucherReversalTest, UnknownOrBlankNumbersChangeNothing) {
    const QStringList before = snapshot(db());
    for (const QString &number : {QStringLiteral("BX2024-999999"), QString(), QStringLiteral(""), QStringLiteral("  "),
                                  QStringLiteral("x' OR '1'='1")}) {
        SCOPED_TRACE(number.toStdString());
        ReverseContractPayments(number);
        ClearRefundVoucher(number);
        EXPECT_EQ(snapshot(db()), before);
    }
}

// Inside a caller's transaction both only join it: the caller decides.
TEST_F(VoucherReversalTest, BothJoinTheCallersTransaction) {
    const QStringList before = snapshot(db());
    {
        db::Transaction tx;
        ReverseContractPayments(QStringLiteral("BX2024-000001"));
        ClearRefundVoucher(QStringLiteral("BX2024-000009"));
        EXPECT_EQ(db().transactionDepth(), 1);
        EXPECT_EQ(records("BX2024-000001"), 0);
    }
    EXPECT_EQ(snapshot(db()), before);
}

// A statement that fails part-way leaves nothing half-reversed, whether the
// helper runs alone or inside a caller's transaction, and the error reaches
// the caller.
TEST_F(VoucherReversalTest, AFailingStatementRollsEverythingBack) {
    const QStringList before = snapshot(db());
    // The plan rows are credited in ID order, so planA is credited before
    // planB refuses.
    const QString planBFails = QStringLiteral("OLD.ID = %1").arg(planB);
    const QString chargeFails = QStringLiteral("OLD.ZH_ID = 2");

    struct Case {
        const char *name;
        QString table, condition;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"reversal alone", QStringLiteral("合同付款计划表"), planBFails,
         [] { ReverseContractPayments(QStringLiteral("BX2024-000001")); }},
        {"clearing alone", QStringLiteral("WYZJ"), chargeFails,
         [] { ClearRefundVoucher(QStringLiteral("BX2024-000009")); }},
        {"reversal inside the caller's transaction", QStringLiteral("合同付款计划表"), planBFails,
         [] {
             db::Transaction tx;
             ClearRefundVoucher(QStringLiteral("BX2024-000009"));
             ReverseContractPayments(QStringLiteral("BX2024-000001"));
             tx.commit();
         }},
        {"clearing inside the caller's transaction", QStringLiteral("WYZJ"), chargeFails,
         [] {
             db::Transaction tx;
             ReverseContractPayments(QStringLiteral("BX2024-000001"));
             ClearRefundVoucher(QStringLiteral("BX2024-000009"));
             tx.commit();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            test::FailingWrite refuse(c.table, QStringLiteral("UPDATE"), c.condition);
            EXPECT_THROW(c.run(), db::DbError);
        }
        EXPECT_EQ(db().transactionDepth(), 0);
        EXPECT_EQ(snapshot(db()), before);
    }
    // And once the fault is gone, the reversal goes through.
    ReverseContractPayments(QStringLiteral("BX2024-000001"));
    EXPECT_EQ(Money::fromVariant(balance(planA)), money("100.40"));
}

// Called with no hold of the form, they give nothing back and clear nothing:
// a hold of another table (a plan row), or a form's hold whose transaction
// ended, is refused before anything is read or written.
TEST_F(VoucherReversalTest, WithoutTheFormsHoldNeitherWritesAnything) {
    const QStringList before = snapshot(db());
    std::optional<db::Held> ended;
    {
        db::Transaction tx;
        const db::HoldOutcome plan = test::holdRow<u"合同付款计划表", u"ID">(db(), planA, db::Lock::Update);
        ASSERT_TRUE(plan.held);
        EXPECT_THROW(core::ReverseContractPayments(db(), *plan.held), db::DbError);
        EXPECT_THROW(core::ClearRefundVoucher(db(), *plan.held), db::DbError);
        ended = test::holdRow<u"报销单表", u"报销单ID">(db(), formOf(QStringLiteral("BX2024-000001")), db::Lock::Update).held;
        ASSERT_TRUE(ended);
    }
    db::Transaction later;
    EXPECT_THROW(core::ReverseContractPayments(db(), *ended), db::DbError);
    EXPECT_THROW(core::ClearRefundVoucher(db(), *ended), db::DbError);
    EXPECT_EQ(snapshot(db()), before);
}

// What a form that still stands booked is never given back, whoever holds
// it: only the act that voided or rejected it undoes its booking.
TEST_F(VoucherReversalTest, AFormThatStillStandsGivesNothingBack) {
    const qint64 form = formOf(QStringLiteral("BX2024-000001"));
    const QDate day(2024, 3, 1);
    struct Case {
        const char *stage;
        QVariantList columns;  // 作废日期, 报批日期, 审批日期, 审批通过
    };
    const Case cases[] = {
        {"unsubmitted", {QVariant(), QVariant(), QVariant(), 0}},
        {"under review", {QVariant(), day, QVariant(), 0}},
        {"approved", {QVariant(), day, day, 1}},
    };
    const QStringList before = snapshot(db());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stage);
        db().exec(QStringLiteral("UPDATE 报销单表 SET 作废日期 = ?, 报批日期 = ?, 审批日期 = ?, 审批通过 = ? WHERE 报销单ID = ?"),
                  c.columns + QVariantList{form});
        const db::GuardedWrite write;
        db::Transaction tx;
        const db::HoldOutcome held = holdForm(db(), form);
        ASSERT_TRUE(held.held);
        EXPECT_THROW(core::ReverseContractPayments(db(), *held.held), db::DbError);
        EXPECT_THROW(core::ClearRefundVoucher(db(), *held.held), db::DbError);
        EXPECT_EQ(snapshot(db()), before);
    }
    // Rejected on its route, it has ended unpaid.
    db().exec(QStringLiteral("UPDATE 报销单表 SET 作废日期 = NULL, 报批日期 = ?, 审批日期 = ?, 审批通过 = 0 WHERE 报销单ID = ?"),
              {day, day, form});
    ReverseContractPayments(QStringLiteral("BX2024-000001"));
    EXPECT_EQ(Money::fromVariant(balance(planA)), money("100.40"));
}

}  // namespace
