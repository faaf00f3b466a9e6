// Receipt and allocation records: numbering, the split over plan subjects,
// the latest-record rule and the budget source of allocations, on a real
// database with a second connection playing another workstation.
#include "funds/FundRecordsData.h"
#include "funds/RecordsFixture.h"
#include "support/ChildProcesses.h"
#include "support/LockedSpan.h"

using namespace funds;
using test::u;
using test::yuan;

namespace {

using Research = families::ResearchReceipts;
using Special = families::SpecialReceipts;
using Managed = families::ManagedReceipts;
using Allocations = families::ResearchAllocations;

// The empty subclass gives these tests a suite name of their own on top of RecordsTest's set-up.
class FundRecords : public test::RecordsTest {};

TEST_F(FundRecords, NewReceiptGetsADetailForEveryKnownPlanSubjectWithSnapshots) {
    // Three subjects are planned, but 5099999 is not among the finance subjects, so two details
    // per receipt are expected below.
    addProject("KT-1", "课题一", {u("5010201=5000"), u("5010301=20000.50"), u("5099999=100")});
    const QString first = addRecord(researchReceipts(), "KT-1", QDate(year, 2, 1), {u("5010201=1200.25")});
    const QString second =
        addRecord(researchReceipts(), "KT-1", QDate(year, 3, 1), {u("5010201=300"), u("5010301=0.10")});
    // The number is the prefix and the running number padded to eight digits; the header row read
    // below holds that running number, 2, in 流水号.
    EXPECT_EQ(first, u("DK-00000001"));
    EXPECT_EQ(second, u("DK-00000002"));

    const auto header = db().rows(u("SELECT 课题编号, 到款金额, 流水号, CzyDH FROM KT课题到款记录 WHERE 到款记录编号 = ?"), {second});
    ASSERT_EQ(header.size(), 1u);
    // The test passes only shares, and the header has to hold their sum: 300 + 0.10 = 300.10.
    EXPECT_EQ(Money::fromVariant(header[0].value(1)), yuan("300.10"));
    EXPECT_EQ(header[0].value(2).toInt(), 2);
    EXPECT_EQ(header[0].value(3).toString(), u("1003"));

    // The subject unknown to the finance subjects gets no detail; a name with
    // a blank is kept whole; what arrived before is the earlier receipt's.
    const std::vector<RecordDetail<Research>> d = loadRecordDetails<Research>(db(), second);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].code, u("5010201"));
    EXPECT_EQ(d[0].plan, yuan("5000"));
    // The snapshot counts the first receipt's 1200.25 but not this receipt's own 300.
    EXPECT_EQ(d[0].before, yuan("1200.25"));
    EXPECT_EQ(d[0].share, yuan("300"));
    EXPECT_EQ(d[1].name, u("设备 购置费"));
    EXPECT_EQ(d[1].plan, yuan("20000.50"));
    // The first receipt brought nothing for 5010301, so its snapshot is zero.
    EXPECT_EQ(d[1].before, Money());
    EXPECT_EQ(d[1].share, yuan("0.10"));

    // The fund pick sums every receipt of the fund per subject.
    const std::vector<SubjectShare> pick = loadFundSubjects(db(), researchReceipts(), u("KT-1"));
    ASSERT_EQ(pick.size(), 2u);
    // Unlike the snapshot in the second receipt's detail, this sum takes in both receipts: 1200.25
    // + 300 = 1500.25.
    EXPECT_EQ(pick[0].before, yuan("1500.25"));
    EXPECT_EQ(pick[1].before, yuan("0.10"));
}

TEST_F(FundRecords, InsertRefusesWhatNoRecordMayHoldAndWritesNothing) {
    addProject("KT-1", "课题一", {u("5010201=5000"), u("5010203=800")});
    // One bad insert and the exact answer expected. The field what only labels a failure, and
    // undated has a default so that just the first case needs to set it.
    struct Case {
        const char *what;
        const char *amount;
        std::vector<std::pair<const char *, const char *>> shares;
        const char *fund;
        db::WriteResult::Kind kind;
        const char *reason;
        bool undated = false;
    };
    // Each case breaks one rule on purpose. 60 + 39.99 is 99.99, one hundredth short of 100.00.
    // The 100.004 also differs from its share of 100.00, yet the reason expected is the one about
    // decimals, so the form of the amount is judged before the sum. KT-9 was not added, and a
    // missing fund is Gone with an empty reason, not Refused.
    const Case cases[] = {
        {"no valid date", "10", {{"5010201", "10"}}, "KT-1", db::WriteResult::Kind::Refused, "到款日期非法", true},
        {"shares short of the amount", "100.00", {{"5010201", "60"}, {"5010203", "39.99"}}, "KT-1",
         db::WriteResult::Kind::Refused, "到款经费总额与详细记录不符，请核对"},
        {"amount with a third decimal", "100.004", {{"5010201", "100.00"}}, "KT-1", db::WriteResult::Kind::Refused,
         "到款金额“100.004”不是有效的金额：最多两位小数，不超过 99,999,999,999.99"},
        {"share on a subject outside the plan", "10", {{"5010301", "10"}}, "KT-1", db::WriteResult::Kind::Refused,
         "经费科目5010301已不在经费计划中，请重新选择后再保存"},
        {"fund gone", "10", {{"5010201", "10"}}, "KT-9", db::WriteResult::Kind::Gone, ""},
    };
    for (const Case &c : cases) {
        NewRecord r;
        r.fundCode = u(c.fund);
        r.date = c.undated ? QDate() : QDate(year, 4, 1);
        r.amount = yuan(c.amount);
        for (auto [s, a] : c.shares)
            r.shares.emplace_back(u(s), yuan(a));
        const db::WriteResult w = insertRecord<Research>(db(), accountant(), r);
        EXPECT_EQ(w.kind, c.kind) << c.what;
        EXPECT_EQ(w.reason, u(c.reason)) << c.what;
    }
    // Checked once after all the cases: a header or detail left behind by any of them would show
    // here.
    EXPECT_EQ(count(u("KT课题到款记录")), 0);
    EXPECT_EQ(count(u("KT课题到款记录明细")), 0);
}

TEST_F(FundRecords, NumbersRunPerTableSkipTakenOnesAndComeFromEitherWorkstation) {
    addProject("KT-1", "课题一", {u("5010201=5000")});
    addSpecial("ZX-1", "专项一", {u("5010201=5000")});
    // A second connection to the same database. It gets number 2 after the first connection took
    // 1, so numbers have to come from the table and not from a count kept per connection.
    const db::Db second = database()->openSecond(u("second"));
    EXPECT_EQ(addRecord(researchReceipts(), "KT-1", QDate(year, 1, 5), {u("5010201=1")}), u("DK-00000001"));
    EXPECT_EQ(addRecord(researchReceipts(), "KT-1", QDate(year, 1, 6), {u("5010201=1")}, second), u("DK-00000002"));
    // The special-fund table counts its own numbers.
    EXPECT_EQ(addRecord(specialReceipts(), "ZX-1", QDate(year, 1, 6), {u("5010201=1")}), u("DK-00000001"));
    // A number another program stored without its running number is skipped.
    second.exec(u("INSERT INTO KT课题到款记录 (到款记录编号, 课题编号, 到款日期, 到款金额) VALUES ('DK-00000003', 'KT-1', ?, 1)"),
                {QDate(year, 1, 7)});
    // The running numbers stored so far are 1 and 2, so 3 would be next, but DK-00000003 is
    // already taken as a record number and the insert moves on to 4.
    EXPECT_EQ(addRecord(researchReceipts(), "KT-1", QDate(year, 1, 8), {u("5010201=1")}), u("DK-00000004"));
    // The running number stored matches the number given out, not the one first tried, so the two
    // stay in step.
    EXPECT_EQ(db().scalar(u("SELECT 流水号 FROM KT课题到款记录 WHERE 到款记录编号 = 'DK-00000004'")).toInt(), 4);
    // Nine digits once eight are used up.
    second.exec(u("UPDATE KT课题到款记录 SET 流水号 = 99999999 WHERE 到款记录编号 = 'DK-00000004'"));
    // 99999999 + 1 = 100000000. Eight digits are the least width of the number, not a limit.
    EXPECT_EQ(addRecord(researchReceipts(), "KT-1", QDate(year, 1, 9), {u("5010201=1")}, second), u("DK-100000000"));
}

TEST_F(FundRecords, OnlyTheLatestRecordOfAFundChangesOrGoesAndTheRuleHoldsInTheWrite) {
    // Each fund plans a single subject, so each record has one detail and at(0) below is the whole
    // split.
    addManaged("DG-000001", "代管一", {u("5010201=5000")});
    addManaged("DG-000002", "代管二", {u("5010201=5000")});
    const RecordFamily &f = Managed::family();
    // March is followed by two receipts of the same day in May. Both of these count as latest,
    // because only a later date blocks a record.
    const QString march = addRecord(f, "DG-000001", QDate(year, 3, 1), {u("5010201=100")});
    const QString may = addRecord(f, "DG-000001", QDate(year, 5, 1), {u("5010201=200")});
    const QString mayToo = addRecord(f, "DG-000001", QDate(year, 5, 1), {u("5010201=50")});
    addRecord(f, "DG-000002", QDate(year, 12, 1), {u("5010201=1")});  // another fund does not count

    EXPECT_TRUE(hasLaterRecord(db(), f, u("DG-000001"), QDate(year, 3, 1)));
    EXPECT_FALSE(hasLaterRecord(db(), f, u("DG-000001"), QDate(year, 5, 1)));  // same day is not later

    // A change as a window makes it: the record and its details as read.
    const auto asRead = [&](const QString &number) { return *loadRecord<Managed>(db(), idOf(f, number))->image; };
    // Reads the record afresh on each call, so the image is current and a refusal comes from the
    // rule on later records, not from stale data. The amount and the single share get the same
    // value because they must add up.
    const auto change = [&](const QString &number, const char *newAmount) {
        const RecordListRow<Managed> read = *loadRecord<Managed>(db(), idOf(f, number));
        RecordChange<Managed> c;
        c.date = read.date;
        c.amount = yuan(newAmount);
        RecordDetail<Managed> detail = loadRecordDetails<Managed>(db(), number).at(0);
        detail.share = yuan(newAmount);
        c.shares = {detail};
        return updateRecord<Managed>(db(), accountant(), *read.image, c);
    };
    EXPECT_EQ(change(march, "150").reason, u("已经存在新的到款记录，不能修改。"));
    EXPECT_EQ(deleteRecord<Managed>(db(), accountant(), asRead(march)).reason,
              u("已经存在新的到款记录，不能直接删除。\r\n\r\n如果确要删除，必须从最后一个到款记录删起"));
    // Allowed although mayToo was booked after it, as both carry the same date.
    EXPECT_TRUE(change(may, "250.50").isDone());
    // The detail and the header must both take the new amount; checking one alone would miss a
    // half-made change.
    EXPECT_EQ(loadRecordDetails<Managed>(db(), may).at(0).share, yuan("250.50"));
    EXPECT_EQ(Money::fromVariant(db().scalar(u("SELECT 到款金额 FROM DG代管经费到款记录 WHERE 到款记录编号 = ?"), {may})),
              yuan("250.50"));

    // Another workstation adds a later receipt after this one was opened:
    // the save and the delete see it.
    const db::Db second = database()->openSecond(u("second"));
    // Until now mayToo was among the fund's latest; this receipt of June takes that away.
    addRecord(f, "DG-000001", QDate(year, 6, 1), {u("5010201=1")}, second);
    EXPECT_EQ(change(mayToo, "60").kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(deleteRecord<Managed>(db(), accountant(), asRead(mayToo)).kind, db::WriteResult::Kind::Refused);
    // March, two in May, the other fund's and the one of June: the refused deletes removed
    // nothing.
    EXPECT_EQ(count(u("DG代管经费到款记录")), 5);
}

TEST_F(FundRecords, AChangeMeetsAnotherWorkstationsChangeOrDelete) {
    addSpecial("ZX-1", "专项一", {u("5010201=5000"), u("5010203=100")});
    const RecordFamily &f = Special::family();
    const QString number = addRecord(f, "ZX-1", QDate(year, 3, 1), {u("5010201=100")});
    const qint64 id = idOf(f, number);
    // The header's image from before anyone else wrote. It is kept to the end of the test, where
    // even this stale image must give Gone and not ChangedMeanwhile.
    const auto read = *loadRecord<Special>(db(), id)->image;
    RecordChange<Special> c;
    c.date = QDate(year, 3, 2);
    c.amount = yuan("80");
    // There is a detail for 5010203 as well, though nothing arrived on it. The change puts 80 on
    // 5010201 and zero on the other, which matches the new amount of 80.
    for (RecordDetail<Special> s : loadRecordDetails<Special>(db(), number)) {
        s.share = s.code == u("5010201") ? yuan("80") : Money();
        c.shares.push_back(s);
    }

    const db::Db second = database()->openSecond(u("second"));
    // Changes only the header, so the image in read no longer fits what is stored.
    second.exec(u("UPDATE ZX专项到款记录 SET 到款金额 = 90 WHERE ID = ?"), {id});
    EXPECT_EQ(updateRecord<Special>(db(), accountant(), read, c).kind, db::WriteResult::Kind::ChangedMeanwhile);
    // With a fresh header image, the next conflict can only come from the details in c, which were
    // read before the share became 70.
    const auto again = *loadRecord<Special>(db(), id)->image;  // read again, as the window does
    // A share changed meanwhile, the header left as it was: the detail says so.
    second.exec(u("UPDATE ZX专项到款记录明细 SET 到位金额 = 70 WHERE ID = ?"), {c.shares.front().detailId()});
    EXPECT_EQ(updateRecord<Special>(db(), accountant(), again, c).kind, db::WriteResult::Kind::ChangedMeanwhile);
    // The same detail twice would store one share for two.
    std::vector<RecordDetail<Special>> twice{c.shares.front(), c.shares.front()};
    // 40 + 40 = 80 equals the amount, so the sum is no ground for refusal. The answer is Refused
    // although the stored share has changed too, so the repeated detail is noticed before the
    // stored shares are compared.
    twice[0].share = twice[1].share = yuan("40");
    EXPECT_EQ(updateRecord<Special>(db(), accountant(), again, {c.date, c.amount, twice}).kind,
              db::WriteResult::Kind::Refused);
    // The detail dropped has a zero share, so what is left still adds up to 80 and the sum cannot
    // be what stops the save.
    c.shares.pop_back();  // a detail left out is not a complete record
    EXPECT_EQ(updateRecord<Special>(db(), accountant(), again, c).kind, db::WriteResult::Kind::ChangedMeanwhile);
    // Still the other workstation's 90: none of the four attempts above wrote its 80.
    EXPECT_EQ(Money::fromVariant(db().scalar(u("SELECT 到款金额 FROM ZX专项到款记录 WHERE ID = ?"), {id})), yuan("90"));
    // The delete uses an image read on its own connection, so it is current. The details have to
    // go with the header.
    EXPECT_TRUE(deleteRecord<Special>(second, accountant(), *loadRecord<Special>(second, id)->image).isDone());
    EXPECT_EQ(count(u("ZX专项到款记录明细")), 0);
    EXPECT_EQ(updateRecord<Special>(db(), accountant(), again, c).kind, db::WriteResult::Kind::Gone);
    EXPECT_EQ(deleteRecord<Special>(db(), accountant(), read).kind, db::WriteResult::Kind::Gone);
}

// A record is changed as the insert made it: not dated after its fund's end,
// when nothing arrives on it any more.
TEST_F(FundRecords, AChangeMayNotMoveARecordPastItsFundsEndNorLoseItsDate) {
    // The empty fourth argument leaves the start at its default; the fifth is the fund's end, 30
    // June.
    addProject("KT-1", "课题一", {u("5010201=5000")}, {}, QDate(year, 6, 30));
    const QString number = addRecord(Research::family(), "KT-1", QDate(year, 3, 1), {u("5010201=100")});
    // This one image serves all the attempts below. It stays valid because a refused change writes
    // nothing, and the last save would fail otherwise.
    const RecordListRow<Research> read = *loadRecord<Research>(db(), idOf(Research::family(), number));
    // One day after the end. Amount and shares are as stored, so only the date can be the reason.
    const RecordChange<Research> moved{QDate(year, 7, 1), read.amount, loadRecordDetails<Research>(db(), number)};
    const db::WriteResult r = updateRecord<Research>(db(), accountant(), *read.image, moved);
    EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused);
    EXPECT_TRUE(r.reason.contains(u("终止"))) << r.reason.toStdString();
    EXPECT_EQ(dates::dateFromDb(db().scalar(u("SELECT 到款日期 FROM KT课题到款记录"))), QDate(year, 3, 1));
    // A date that is no date is refused, not stored as none.
    const RecordChange<Research> undated{QDate(), read.amount, loadRecordDetails<Research>(db(), number)};
    EXPECT_EQ(updateRecord<Research>(db(), accountant(), *read.image, undated).reason, u("到款日期非法"));
    EXPECT_EQ(dates::dateFromDb(db().scalar(u("SELECT 到款日期 FROM KT课题到款记录"))), QDate(year, 3, 1));
    // An amount of zero, which its column's kind refuses, is a refusal too,
    // not an error thrown at the caller.
    std::vector<RecordDetail<Research>> none = loadRecordDetails<Research>(db(), number);
    // The shares become zero along with the amount, so that the two agree and the refusal is about
    // the amount itself.
    for (RecordDetail<Research> &d : none)
        d.share = Money();
    const db::WriteResult zero = updateRecord<Research>(db(), accountant(), *read.image, {QDate(year, 3, 1), Money(), none});
    EXPECT_EQ(zero.kind, db::WriteResult::Kind::Refused) << zero.reason.toStdString();
    EXPECT_TRUE(zero.reason.contains(u("到款金额"))) << zero.reason.toStdString();
    EXPECT_EQ(db().scalar(u("SELECT COUNT(*) FROM KT课题到款记录 WHERE 到款金额 = 100")).toInt(), 1);
    // The end date itself is still allowed.
    const RecordChange<Research> within{QDate(year, 6, 30), read.amount, loadRecordDetails<Research>(db(), number)};
    EXPECT_TRUE(updateRecord<Research>(db(), accountant(), *read.image, within).isDone());
}

// A record's writes are the acts of a user whose post is granted the
// family's window; the operator stored is his.
TEST_F(FundRecords, OnlyAUserGrantedTheWindowBooksARecord) {
    addProject("KT-1", "课题一", {u("5010201=5000")});
    // Adds a user who can log in and holds a post, but whose post is given no grant.
    test::OrgBuilder org(db());
    org.employee(u("1099"), u("路人"), u("x"));
    org.post(u("002099"), u("文员"), u("002"), u("1099"));
    org.assign(u("1099"), u("002099"), true);
    // Both users try this same record, so the different outcomes can only come from who is acting.
    NewRecord r;
    r.fundCode = u("KT-1");
    r.date = QDate(year, 4, 1);
    r.amount = yuan("1");
    r.shares.emplace_back(u("5010201"), yuan("1"));
    const db::WriteResult w = insertRecord<Research>(db(), test::logIn(db(), u("1099"), u("x")), r);
    EXPECT_EQ(w.kind, db::WriteResult::Kind::Refused);
    EXPECT_TRUE(w.reason.contains(u("课题经费到款记录"))) << w.reason.toStdString();
    EXPECT_EQ(count(u("KT课题到款记录")), 0);
    ASSERT_TRUE(insertRecord<Research>(db(), accountant(), r).isDone());
    // NewRecord is given no operator here; the stored one comes from the user passed to the
    // insert.
    EXPECT_EQ(db().scalar(u("SELECT CzyDH FROM KT课题到款记录")).toString(), u("1003"));
}

TEST_F(FundRecords, AllocationsDrawOnARowOfTheStartedPlanOfTheirYear) {
    addProject("KT-1", "课题一", {u("5010203=5000")});
    // This year's plan is started and holds two rows; next year's holds a matching row but is not
    // started. The refusals below need both.
    addAnnualPlan(year, true, {u("02:5010203"), u("02:5010201")});
    addAnnualPlan(year + 1, false, {u("02:5010203")});
    // Copies number, codes and names of a plan row into a source, whether or not such a row
    // exists, so a test can also name one outside the plan.
    const auto source = [&](int y, const char *item) {
        return BudgetSource{y, plan::annualPlanNumber(y), u("02"), u("类别 02"), u(item), u("科目 ") + u(item)};
    };
    // The share is always on 5010203, the project's one planned subject, so the calls differ only
    // in date and budget source.
    const auto allocate = [&](QDate date, BudgetSource s) {
        NewRecord r;
        r.fundCode = u("KT-1");
        r.date = date;
        r.amount = yuan("500");
        r.shares.emplace_back(u("5010203"), yuan("500"));
        r.source = s;
        return insertRecord<Allocations>(db(), accountant(), r);
    };
    const QString notInPlan = u("预算经费类别“02 类别 02”和项目“5010301 科目 5010301”不在%1年度已执行的经费预算计划中，请核对！");
    // Three refusals follow: an item missing from the started plan, a row of a plan not started,
    // and a date in the year after the source's budget year.
    EXPECT_EQ(allocate(QDate(year, 6, 1), source(year, "5010301")).reason, notInPlan.arg(year));
    EXPECT_EQ(allocate(QDate(year + 1, 1, 5), source(year + 1, "5010203")).kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(allocate(QDate(year + 1, 1, 5), source(year, "5010203")).reason,
              u("划拨日期不在%1年度内，请核对！").arg(year));
    EXPECT_EQ(count(u("KT课题划拨记录")), 0);

    const db::WriteResult w = allocate(QDate(year, 6, 1), source(year, "5010203"));
    ASSERT_TRUE(w.isDone()) << w.reason.toStdString();
    const auto rows = loadRecordsOfYear<Allocations>(db(), year);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].number, u("DK-00000001"));
    EXPECT_EQ(rows[0].planNumber, plan::annualPlanNumber(year));
    EXPECT_EQ(rows[0].categoryName, u("类别 02"));
    EXPECT_EQ(rows[0].itemCode, u("5010203"));
    // An allocation shows the fund with its level in brackets, where a receipt shows only code and
    // name.
    EXPECT_EQ(rows[0].fund.text(), u("KT-1 课题一(省部级)"));
    EXPECT_EQ(loadRecordDetails<Allocations>(db(), rows[0].number).at(0).share, yuan("500"));

    // A change may not move it out of its budget year.
    const RecordChange<Allocations> c{QDate(year - 1, 12, 31), rows[0].amount,
                                      loadRecordDetails<Allocations>(db(), rows[0].number)};
    EXPECT_EQ(updateRecord<Allocations>(db(), accountant(), *rows[0].image, c).reason,
              u("划拨日期不在%1年度内，请核对！").arg(year));
}

TEST_F(FundRecords, ListsShowTheYearsRecordsAndTheFundsNotEndedBeforeThisYear) {
    // KT-1 and KT-3 have no end. KT-2 ends on the first day of this year and still counts as not
    // ended; KT-4 ended one day earlier and does not.
    addProject("KT-1", "课题一", {u("5010201=5000")}, QDate(year - 2, 3, 1));
    addProject("KT-2", "课题二", {u("5010201=5000")}, QDate(year - 1, 3, 1), QDate(year, 1, 1));
    addProject("KT-3", "课题三", {u("5010201=5000")}, QDate(year - 3, 3, 1));
    addProject("KT-4", "课题四", {u("5010201=5000")}, QDate(year - 3, 3, 1), QDate(year - 1, 12, 31));
    // Added out of date order, and on the first and last day of the year, to test both the sorting
    // and the limits of the year.
    addRecord(researchReceipts(), "KT-1", QDate(year, 12, 31), {u("5010201=3")});
    addRecord(researchReceipts(), "KT-1", QDate(year, 1, 1), {u("5010201=1")});
    addRecord(researchReceipts(), "KT-3", QDate(year, 6, 1), {u("5010201=2")});
    addRecord(researchReceipts(), "KT-1", QDate(year - 1, 12, 31), {u("5010201=9")});
    // The project goes but its receipt stays, so the list has to cope with a record whose fund no
    // longer exists.
    db().exec(u("DELETE FROM KT课题信息 WHERE 课题编号 = 'KT-3'"));

    const auto rows = loadRecordsOfYear<Research>(db(), year);
    // Of the four receipts, the 2 yuan one has lost its fund and the 9 yuan one belongs to last
    // year.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].amount, yuan("1"));
    EXPECT_EQ(rows[1].amount, yuan("3"));
    EXPECT_EQ(rows[1].fund.text(), u("KT-1 课题一"));

    // A record another program stored without its date is shown first, in
    // every year's list, and is given its date there.
    const QString undated = addRecord(researchReceipts(), "KT-1", QDate(year, 2, 1), {u("5010201=4")});
    test::execAsAnotherProgram(db(), u("UPDATE KT课题到款记录 SET 到款日期 = NULL WHERE 到款记录编号 = ?"), {undated});
    // Last year's list is tried too, since a record without a date belongs to no year and must be
    // reachable from each.
    for (const int y : {year, year - 1}) {
        const auto withUndated = loadRecordsOfYear<Research>(db(), y);
        ASSERT_FALSE(withUndated.empty()) << y;
        EXPECT_EQ(withUndated[0].number, undated) << y;
    }
    const auto listed = loadRecordsOfYear<Research>(db(), year);
    ASSERT_EQ(listed.size(), 3u);
    // KT-1 already has a receipt on 31 December. Any earlier day would put that one after this
    // record and the change would be refused; the same day is not later.
    const RecordChange<Research> dated{QDate(year, 12, 31), yuan("4"), loadRecordDetails<Research>(db(), undated)};
    const db::WriteResult mended = updateRecord<Research>(db(), accountant(), *listed[0].image, dated);
    EXPECT_TRUE(mended.isDone()) << mended.reason.toStdString();
    // Once dated, the record leaves last year's list, and only the 9 yuan receipt remains there.
    EXPECT_EQ(loadRecordsOfYear<Research>(db(), year - 1).size(), 1u);

    const auto funds = loadUnendedFunds(db(), researchReceipts(), year);
    ASSERT_EQ(funds.size(), 2u);
    EXPECT_EQ(funds[0].fund.code, u("KT-1"));
    EXPECT_EQ(funds[0].startYear, year - 2);
    EXPECT_EQ(funds[1].fund.code, u("KT-2"));
}

// While a record holds its table's numbers, other workstations adding
// records wait for its inserts only: fund, plan row and snapshots are read
// before.
TEST_F(FundRecords, ANewRecordHoldsItsNumberOnlyForItsInserts) {
    addProject("KT-1", "课题一", {u("5010203=5000")});
    addSpecial("ZX-1", "专项一", {u("5010201=5000")});
    addManaged("DG-1", "代管一", {u("5010201=5000")});
    addAnnualPlan(year, true, {u("02:5010203")});
    const BudgetSource source{year, plan::annualPlanNumber(year), u("02"), u("类别 02"), u("5010203"), u("科目 5010203")};
    struct Case {
        const RecordFamily &family;
        const char *fund, *subject;
        BudgetSource source;
    };
    // Covers the four families. Only the allocation needs a budget source, so the receipts pass an
    // empty one.
    const Case cases[] = {{researchReceipts(), "KT-1", "5010203", {}},
                          {specialReceipts(), "ZX-1", "5010201", {}},
                          {managedReceipts(), "DG-1", "5010201", {}},
                          {researchAllocations(), "KT-1", "5010203", source}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.family.headerTable.toStdString());
        // Must exist before the record is added, and is made anew in each round so that it watches
        // that family's table alone.
        test::LockedSpan span(c.family.headerTable, c.family.numberColumn);
        addRecord(c.family, c.fund, QDate(year, 6, 1), {u(c.subject) + u("=100")}, db(), c.source);
        // Without this check, a span that caught nothing would also report no reads and the test
        // would pass for nothing.
        EXPECT_FALSE(span.statements().isEmpty());
        // Comparing with an empty list, not just asking whether it is empty, makes a failure print
        // the reads it found.
        EXPECT_EQ(span.reads(), QStringList());
    }
}

// Workstation: adds receipts to ZX-1, one yuan each. Arguments: how many.
const bool kAddReceiptsTask = test::registerChildTask(
    QStringLiteral("add-receipts"), [](const db::Db &conn, const QStringList &args) {
        // A missing argument reads as 0, so the task would add nothing and still end with 0. The
        // first insert that fails ends it with 1, which the parent test checks.
        for (int i = 0; i < args.value(0).toInt(); ++i) {
            NewRecord r;
            r.fundCode = u("ZX-1");
            r.date = QDate::currentDate();
            r.amount = yuan("1");
            r.shares.emplace_back(u("5010201"), yuan("1"));
            if (!insertRecord<Special>(conn, test::logIn(conn, u("1003"), u("x")), r).isDone())
                return 1;
        }
        return 0;
    });

// Workstations adding receipts to one fund at once: in the order of their
// numbers, each receipt's snapshot of what arrived before holds every
// earlier one.
TEST_F(FundRecords, ReceiptsOfOneFundAddedAtOnceSeeEveryEarlierOne) {
    addSpecial("ZX-1", "专项一", {u("5010201=100000")});
    // Three processes with 12 receipts each make the 36 expected below.
    const std::vector<QStringList> args(3, QStringList{u("12")});
    for (const test::ChildOutcome &o : test::runTogether(u("add-receipts"), database()->settings(), args))
        EXPECT_EQ(o.exitCode, 0) << o.output.toStdString();
    // All receipts may carry the same date, so only the running number tells their order.
    const auto numbers = db().rows(u("SELECT 到款记录编号 FROM ZX专项到款记录 ORDER BY 流水号"));
    ASSERT_EQ(numbers.size(), 36u);
    for (size_t i = 0; i < numbers.size(); ++i) {
        const auto d = loadRecordDetails<Special>(db(), numbers[i].value(0).toString());
        ASSERT_EQ(d.size(), 1u);
        // Each receipt is one yuan, so the receipt at index i must have found i yuan before it: 0
        // for the first, 35 for the last. Had two processes taken their snapshots before either
        // one's insert was visible, both would hold the same sum and one would fail here.
        EXPECT_EQ(d[0].before, Money::fromInt(qint64(i))) << numbers[i].value(0).toString().toStdString();
    }
}

}  // namespace
