// The register's data: automatic numbers, which action each state offers
// and that the statements refuse the others, renewal, deletion with its
// dependants, the list's filters, suppliers, templates, attachments, the
// approval log and the viewer's plan.
#include "contracts/ContractFilingData.h"
#include "contracts/ContractCirculation.h"
#include "contracts/RegisterFixture.h"
#include "core/LargeObjects.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <functional>

using namespace contracts::reg;
using registerdata::RegisterTest;
using registerdata::Stage;
using drive::s;

namespace {

// The contract as the editor reads it.
db::Image<RegisteredContract> image(qint64 id) { return *loadContract(db::Db::shared(), id)->image; }
// The contract as the circulation reads it.
db::Image<contracts::circulation::CirculatedContract> circulated(const char *number) {
    // Both the head and its image are dereferenced unchecked, so the number must name a stored
    // contract. The read happens at each call: an action given this image works from the row as it
    // stands at that moment, not as an earlier step of the test left it.
    return *contracts::circulation::contractHead(db::Db::shared(), s(number))->image;
}

// The contract of a row of the register list, for its deletion.
ListRow listed(qint64 id) {
    // Goes through the list's own query so that the deletion receives the ListRow the list itself
    // would hand over, instead of the editor's image. The department is fixed to D1: a contract
    // added for another one is not found and ends in the throw below.
    ListQuery q;
    q.filter = ListFilter::All;
    q.department = s("D1");
    for (const ListRow &r : registerList(db::Db::shared(), q))
        if (r.c.id == id)
            return r;
    // Throwing stops the test at the lookup. An empty row returned here would reach deleteContract
    // and let a refusal for the wrong reason look like the expected one.
    throw db::DbError(-1, s("合同不在列表中"));
}

// A new contract of 张三's department; with `renewed`, the renewal of the
// contract of that number as the editor read it.
QString insertNew(const db::Db &db, const ContractEdit &e, const QString &typeName, const QString &typed = {},
                  const QString &renewed = {}, db::WriteResult *result = nullptr) {
    // Both inserts fill this by reference with the number the contract got: the typed one, or the
    // one formed from the type's prefix and the running count when `typed` is empty.
    QString number;
    const db::WriteResult r =
        renewed.isEmpty()
            ? insertContract(db, RegisterTest::user(), e, typeName, typed, s("D1"), number)
            : insertRenewal(db, RegisterTest::user(), *loadContractByNumber(db, renewed)->image, e, typeName, typed, number);
    // Copied out whatever the outcome, since the tests of refusals look at the kind and reason and
    // ignore the returned number.
    if (result)
        *result = r;
    // A write that was not done gives a null string, whatever the insert may have left in
    // `number`, so a comparison with an expected number fails.
    return r.isDone() ? number : QString();
}

}  // namespace

// ------------------------------------------------------------------ numbering

TEST_F(RegisterTest, AutomaticNumbersCountOverTheWholeTableFromTheTypesPrefix) {
    // `before` fills the emptied table, `type` picks the prefix (采购 gives FK, 服务 gives SK, 无字
    // none) and `expected` is the number the next insert must take.
    struct Case {
        const char *what;
        std::function<void()> before;
        const char *type;
        const char *expected;
    };
    // The number is the prefix, a hyphen and the highest 流水号 plus one, padded to at least eight
    // digits. With SK-00000001 holding 1 the next would be FK-00000002; a typed contract already
    // has that number, so 3 is taken. After 99999999 comes 100000000, which grows to nine digits
    // instead of being cut or starting over.
    const Case cases[] = {
        {"empty table", [] {}, "采购", "FK-00000001"},
        {"typed numbers only carry no running number", [] { addContract("手工-1"); }, "采购", "FK-00000001"},
        {"a typed number equal to the next is skipped",
         [] {
             db().exec(s("INSERT INTO 合同信息 (合同编号, 流水号) VALUES ('SK-00000001', 1)"));
             addContract("FK-00000002");
         },
         "采购", "FK-00000003"},
        {"one count for every prefix",
         [] { db().exec(s("INSERT INTO 合同信息 (合同编号, 流水号) VALUES ('SK-00000007', 7)")); }, "采购",
         "FK-00000008"},
        {"past eight digits",
         [] { db().exec(s("INSERT INTO 合同信息 (合同编号, 流水号) VALUES ('X', 99999999)")); }, "采购",
         "FK-100000000"},
        {"a type without prefix", [] {}, "无字", "-00000001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The count runs over the whole table, so a row left from the case before would shift the
        // number expected here.
        db().exec(s("DELETE FROM 合同信息"));
        c.before();
        const QString number = insertNew(db(), edit(), s(c.type));
        EXPECT_EQ(number, s(c.expected));
        EXPECT_EQ(db().scalar(s("SELECT 合同状态 FROM 合同信息 WHERE 合同编号 = ?"), {number}).toString(), s("签约中"));
    }
}

// The name holds an apostrophe and the terms hold text that would close a string literal and drop
// a table. Reading both back unchanged shows that they arrive as values and not as part of the
// statement.
TEST_F(RegisterTest, TypedNumbersAreUsedAsTypedAndNeverTwice) {
    ContractEdit e = edit("O'Brien 的合同");
    e.terms = s("条款 '); DROP TABLE 合同类型; --");
    EXPECT_EQ(insertNew(db(), e, s("采购"), s("HT-2026-001")), s("HT-2026-001"));
    EXPECT_EQ(drive::column("SELECT 合同名称 FROM 合同信息"), QStringList{s("O'Brien 的合同")});
    EXPECT_EQ(drive::column("SELECT 主要条款 FROM 合同信息"), QStringList{e.terms});
    // A typed number leaves 流水号 NULL, so it does not move the running count that automatic numbers
    // go by.
    EXPECT_TRUE(db().scalar(s("SELECT 流水号 FROM 合同信息")).isNull());

    db::WriteResult r;
    // The second use of the number is refused with a sentence naming it, not with a database error
    // from a duplicate key, and the row count stays at one.
    insertNew(db(), edit(), s("采购"), s("HT-2026-001"), {}, &r);
    EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(r.reason, s("HT-2026-001编号的合同已经存在，请输入其他的合同编号"));
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同信息"), 1);

    // Blanks around a number would show another contract's number.
    for (const char *typed : {" HT", "HT ", "HT\t"}) {
        insertNew(db(), edit(), s("采购"), s(typed), {}, &r);
        EXPECT_EQ(r.reason, kNumberBlanks) << typed;
    }
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同信息"), 1);
}

// A typed number passes the door every code that names a record passes, in
// the register and in the filing alike: nothing beside HT-2026-001 may look
// like it, and nothing a window cuts at its first blank.
TEST_F(RegisterTest, ATypedNumberPassesTheCodeDoorOfEveryRecordsName) {
    // This number is stored first because the lookalike below differs from it by an invisible
    // character, and because the filing half of the loop needs a stored contract to start from.
    ASSERT_EQ(insertNew(db(), edit(), s("采购"), s("HT-2026-001")), s("HT-2026-001"));
    const QString zeroWidth = s("HT-2026-001") + QChar(0x200B), braille = s("HT") + QChar(0x2800) + s("2026");
    // The message names the first character that does not fit, counted from one. HT-2026-001 has
    // eleven characters, so the U+200B put after it is the twelfth. In the text starting with X'
    // the apostrophe at position two is reported, not the semicolon or the blank that follow.
    const struct {
        QString typed, told;
    } cases[] = {
        {zeroWidth, s("合同编号“%1”中不能有空格、引号或符号（第 12 个字符 U+200B）").arg(zeroWidth)},
        {braille, s("合同编号“%1”中有看不见或不能使用的字符（第 3 个字符 U+2800）").arg(braille)},
        {s("HT 001"), s("合同编号“HT 001”中不能有空格、引号或符号（第 3 个字符 U+0020）")},
        {s("X'; DELETE FROM 合同信息; --"), s("合同编号“X'; DELETE FROM 合同信息; --”中不能有空格、引号或符号（第 2 个字符 '）")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        db::WriteResult r;
        insertNew(db(), edit(), s("采购"), c.typed, {}, &r);
        EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused);
        EXPECT_EQ(r.reason, c.told);
        contracts::SavedContract saved;
        // A complete stored record is reused so that its number is the one thing that can cause
        // the refusal. Its image is dropped because that belongs to the row HT-2026-001 and not to
        // the number being tried.
        contracts::ContractRecord filed = *contracts::loadContract(db(), s("HT-2026-001"));
        filed.image.reset();
        filed.number = c.typed;
        const db::WriteResult f = contracts::fileContract(db(), user(), filed, {}, saved);
        EXPECT_EQ(f.kind, db::WriteResult::Kind::Refused);
        // The same text is expected from the register's insert and from the filing. If one of them
        // gets a check of its own with other wording or another order, this line fails.
        EXPECT_EQ(f.reason, c.told);
    }
    EXPECT_EQ(drive::column("SELECT 合同编号 FROM 合同信息"), QStringList{s("HT-2026-001")});
    // An ordinary number is still taken after the refusals, so they left nothing behind that
    // blocks the next save.
    EXPECT_EQ(insertNew(db(), edit(), s("采购"), s("HT-2026-002")), s("HT-2026-002"));
}

TEST_F(RegisterTest, AContractIsStoredOnlyWithATypeThatStillExists) {
    // C1 has type T1 and is stored before T3 disappears, so the update further down fails on the
    // type the edit asks for and not on the one the contract has.
    const qint64 id = addContract("C1");
    db().exec(s("DELETE FROM 合同类型 WHERE 合同类型编号 = 'T3'"));  // deleted while the editor offered it
    db::WriteResult r;
    // The type's name is still passed in, as an editor holding an old list would do; what counts
    // is that the code T3 has no row any more. Automatic number, typed number and update each have
    // to make this check, hence three attempts.
    insertNew(db(), edit("新合同", "T3"), s("无字"), {}, {}, &r);
    EXPECT_EQ(r.reason, typeGoneMessage(s("T3")));
    insertNew(db(), edit("新合同", "T3"), s("无字"), s("TYPED-1"), {}, &r);
    EXPECT_EQ(r.reason, typeGoneMessage(s("T3")));
    EXPECT_EQ(updateContract(db(), user(), image(id), edit("改", "T3")).reason, typeGoneMessage(s("T3")));
    // The column helper joins the fields of a row with a blank, so a single "C1 T1" says both that
    // neither insert left a row and that the update did not change the type.
    EXPECT_EQ(drive::column("SELECT 合同编号, 合同类型 FROM 合同信息"), QStringList{s("C1 T1")});
}

TEST_F(RegisterTest, TwoWorkstationsSavingTakeTwoNumbers) {
    // A second connection to the same database stands in for the other workstation. The saves
    // alternate between the two, and the third gets 3 only if each connection counts the rows the
    // other one has stored, across both prefixes.
    const db::Db second = database()->openSecond(s("second"));
    const QString a = insertNew(db(), edit(), s("采购"));
    const QString b = insertNew(second, edit(), s("服务"));
    const QString c = insertNew(db(), edit(), s("采购"));
    EXPECT_EQ(QStringList({a, b, c}), QStringList({s("FK-00000001"), s("SK-00000002"), s("FK-00000003")}));
}

TEST_F(RegisterTest, ASaveWhileAnotherWorkstationHoldsTheNumbersWaitsAndWritesNothing) {
    const db::Db second = database()->openSecond(s("second"));
    // The save below cannot succeed while the lock is held, so it is made to give up after 300
    // milliseconds and the test does not sit through the usual wait.
    const test::SaveWait briefly(std::chrono::milliseconds(300));
    {
        // The insert inside this open transaction has taken running number 1 but not committed it.
        // Both connections are used from one thread and the commit comes after the attempt, so the
        // other save can end in no way but by running out of time.
        db::Transaction held(second);
        QString taken;
        ASSERT_TRUE(insertContract(second, user(), edit(), s("采购"), {}, s("D1"), taken).isDone());
        try {
            insertNew(db(), edit(), s("服务"));
            ADD_FAILURE() << "the save did not wait for the other workstation";
        } catch (const db::DbError &e) {
            // A held lock surfaces as a DbError, unlike a refusal, which comes back as a
            // WriteResult. A caller has to handle both ways of failing.
            EXPECT_EQ(e.description(), db::kOtherWorkstationSavingMessage);
        }
        held.commit();
    }
    // The retry gets 2: the committed insert counts as 1 and the save that gave up used no number.
    // Two rows in total confirm that it stored nothing.
    EXPECT_EQ(insertNew(db(), edit(), s("服务")), s("SK-00000002"));
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同信息"), 2);
}

// ------------------------------------------------------------------ life cycle

TEST_F(RegisterTest, EveryActionActsExactlyInTheStatesThatOfferIt) {
    // One date serves as signing, effective and termination date, as the date passed to the
    // actions and as the today for the offers.
    const QDate d(2026, 3, 1);
    // As the labels show, a Stage lists state, submitted, circulation ended, passed, then the
    // signing, effective and termination dates. {} is a contract not yet submitted and {nullptr} a
    // row without a state. Some rows pair a state with columns that do not go with it, such as
    // 签约完成 with an effective date or 履行中 without a countersign, so offers and statements must
    // agree on those too.
    const std::pair<const char *, Stage> stages[] = {
        {"not submitted", {}},
        {"in circulation", {"签约中", true}},
        {"not passed", {"签约中", true, true, 0}},
        {"passed, unsigned", {"审批通过", true, true, 1}},
        {"passed, signed", {"签约完成", true, true, 1, d}},
        {"in force", {"履行中", true, true, 1, d, d}},
        {"passed with both dates, other state", {"签约完成", true, true, 1, d, d}},
        {"terminated", {"已中止", true, true, 1, d, d, d}},
        {"void", {"已作废"}},
        {"no state", {nullptr}},
        {"completed", {"履行完成", true, true, 1, d, d}},
        {"completed without countersign", {"履行完成"}},
        {"in force without countersign", {"履行中"}},
        {"terminated without countersign", {"已中止"}},
    };
    using Action = std::function<db::WriteResult(qint64)>;
    // Each entry ties the flag that offers an action to the write that performs it. Direct
    // approval and submission share the `submit` flag, voiding and deletion share `voidOrDelete`.
    // The two circulation actions find the contract by its number C1, the others by ID. A new
    // action belongs here together with its flag, or nothing compares the two.
    const std::tuple<const char *, std::function<bool(const Offered &)>, Action> actions[] = {
        {"save", [](const Offered &o) { return o.save; },
         [](qint64 id) { return updateContract(db(), user(), image(id), edit("改")); }},
        {"approve directly", [](const Offered &o) { return o.submit; },
         [](qint64) {
             return contracts::circulation::approveDirectly(db(), core::actingUser(), circulated("C1"));
         }},
        {"submit for countersign", [](const Offered &o) { return o.submit; },
         [](qint64) {
             return contracts::circulation::submit(db(), core::actingUser(), circulated("C1"), {{s("D1"), s("P1"), false}},
                                                   contracts::circulation::Mode::Parallel,
                                                   contracts::circulation::SubmittedFrom::Editor);
         }},
        {"sign", [](const Offered &o) { return o.sign; },
         [d](qint64 id) { return signContract(db(), user(), image(id), d, s("乙"), s("甲"), false); }},
        {"put into effect", [](const Offered &o) { return o.putIntoEffect; },
         [d](qint64 id) { return putIntoEffect(db(), user(), image(id), d); }},
        {"terminate", [](const Offered &o) { return o.terminate; },
         [d](qint64 id) { return terminateContract(db(), user(), image(id), d, QString()); }},
        {"renew", [](const Offered &o) { return o.renew; }, [d](qint64 id) { return endForRenewal(db(), user(), image(id), d); }},
        {"void", [](const Offered &o) { return o.voidOrDelete; },
         [d](qint64 id) { return voidContract(db(), user(), image(id), d); }},
        {"delete", [](const Offered &o) { return o.voidOrDelete; },
         [](qint64 id) { return deleteContract(db(), user(), image(id)); }},
    };
    for (const auto &[stageName, stage] : stages) {
        for (const auto &[actionName, offeredFlag, act] : actions) {
            SCOPED_TRACE(QStringLiteral("%1 / %2").arg(s(stageName), s(actionName)).toStdString());
            // Every combination of the 14 stages and 9 actions adds a contract with the same
            // number C1. The steps in 合同流转信息表 are kept by that number, so those of an earlier
            // submission would otherwise belong to the next C1.
            for (const char *table : {"合同信息", "合同流转信息表", "合同实际流转路径设置"})
                db().exec(s("DELETE FROM %1").arg(s(table)));
            const qint64 id = addContract("C1", stage);
            // The offer is worked out before the action runs, because the action changes the very
            // columns it is read from.
            const bool offered = offeredFlag(offeredActions(*loadContract(db(), id), d));
            const db::WriteResult r = act(id);
            // This compares in both directions: an offered action that writes nothing fails, and
            // so does one that goes through in a state that does not offer it. Loosening a
            // condition in one place without the other shows up here with the stage and action in
            // the trace.
            EXPECT_EQ(r.isDone(), offered);
            // The circulation's state table refuses, naming the state; the
            // register's conditional writes find the row changed.
            if (!offered) {
                EXPECT_TRUE(r.kind == db::WriteResult::Kind::ChangedMeanwhile || r.kind == db::WriteResult::Kind::Refused)
                    << r.reason.toStdString();
            }
        }
    }
}

// C1 goes from 审批通过 through 签约完成 and 履行中 to termination. The image is read again before each step,
// since the step before has changed the row and an older image would be refused as changed
// meanwhile.
TEST_F(RegisterTest, ActionsWriteTheirColumnsAndNextStates) {
    const QDate d(2026, 3, 1);
    const qint64 id = addContract("C1", {"审批通过", true, true, 1});
    ASSERT_TRUE(signContract(db(), user(), image(id), d, s("乙"), s("甲"), false).isDone());
    EXPECT_EQ(state(id), s("签约完成"));
    ASSERT_TRUE(putIntoEffect(db(), user(), image(id), d.addDays(2)).isDone());
    Contract c = *loadContract(db(), id);
    EXPECT_EQ(c.state, s("履行中"));
    EXPECT_EQ(c.effective, d.addDays(2));
    EXPECT_EQ(c.ownSignatory, s("甲"));
    ASSERT_TRUE(terminateContract(db(), user(), image(id), d.addDays(9), QString()).isDone());
    // A termination without a reason leaves the column NULL and does not store an empty string.
    EXPECT_TRUE(db().scalar(s("SELECT 中止原因 FROM 合同信息 WHERE ID = ?"), {id}).isNull());

    const qint64 immediate = addContract("C2", {"审批通过", true, true, 1});
    // The last argument asks for immediate effect: the signing date d also becomes the effective
    // date and the state goes straight to 履行中, skipping the 签约完成 that C1 passed through.
    // Signatories may be left empty.
    ASSERT_TRUE(signContract(db(), user(), image(immediate), d, {}, {}, true).isDone());
    c = *loadContract(db(), immediate);
    EXPECT_EQ(c.state, s("履行中"));
    EXPECT_EQ(c.effective, d);

    const qint64 fresh = addContract("C3");
    ASSERT_TRUE(contracts::circulation::approveDirectly(db(), core::actingUser(), circulated("C3")).isDone());
    ASSERT_GT(fresh, 0);
    c = *loadContract(db(), fresh);
    EXPECT_EQ(c.state, s("审批通过"));
    EXPECT_EQ(c.circulation(), Circulation::Passed);
    EXPECT_TRUE(offeredActions(c, d).sign);
}

TEST_F(RegisterTest, AnActionOnAContractAnotherWorkstationChangedIsRefused) {
    const qint64 id = addContract("C1");
    // Kept as the first editor's view of the contract. It must be read before the second
    // connection writes, because image(id) would fetch the changed row and the conflict would
    // vanish.
    const Contract shown = *loadContract(db(), id);
    ASSERT_TRUE(offeredActions(shown, QDate(2026, 3, 1)).save);
    const db::Db second = database()->openSecond(s("second"));
    // Another workstation's amount and counterpart are not written over by
    // an editor that read the contract before them.
    ASSERT_TRUE(updateContract(second, user(), image(id), [] {
                    ContractEdit e = edit("名称");
                    e.counterparty = s("另一家公司");
                    e.amount = Money::fromInt(2500);
                    return e;
                }()).isDone());
    // The update is bound to the image it was given. The stored counterpart and amount no longer
    // match `shown`, so nothing is written, not even the name, which the other workstation left as
    // it was.
    EXPECT_EQ(updateContract(db(), user(), *shown.image, edit("改")).kind, db::WriteResult::Kind::ChangedMeanwhile);
    EXPECT_EQ(drive::column("SELECT 对方单位 FROM 合同信息"), QStringList{s("另一家公司")});
    EXPECT_EQ(Money::fromVariant(db().scalar(s("SELECT 合同金额 FROM 合同信息"))), Money::fromInt(2500));
    // Voided meanwhile: no action of the editor is offered any more.
    const Contract again = *loadContract(db(), id);
    // `again` was read after the new amount and before the voiding, so the state is what has moved
    // on since.
    ASSERT_TRUE(voidContract(second, user(), image(id), QDate(2026, 3, 1)).isDone());
    // A save on a void contract is Refused, although its image is out of date as well: the state
    // is reported ahead of the mere change. Once the row has been deleted, the same image gives
    // Gone instead.
    EXPECT_EQ(updateContract(db(), user(), *again.image, edit("改")).kind, db::WriteResult::Kind::Refused);
    // circulated() reads the row after the voiding, so this refusal comes from the state 已作废 and
    // not from an outdated image.
    EXPECT_EQ(contracts::circulation::approveDirectly(db(), user(), circulated("C1")).reason,
              s("该合同的状态为“已作废”，不能提交流转"));
    EXPECT_EQ(drive::column("SELECT 合同名称 FROM 合同信息"), QStringList{s("名称")});
    db().exec(s("DELETE FROM 合同信息"));
    EXPECT_EQ(updateContract(db(), user(), *again.image, edit("改")).kind, db::WriteResult::Kind::Gone);
}

// A text longer than its column is the save's refusal naming the box and
// its limit, not a database error, whichever way the contract is written;
// nothing of it is stored.
TEST_F(RegisterTest, AnOverlongTextIsRefusedNamingItsBoxAndLimit) {
    const qint64 id = addContract("C1");
    ContractEdit longName = edit();
    // Far beyond the limit of 200, while the counterpart below has 201 characters, just one too
    // many. Together they catch a check that is off by one as well as one that is missing.
    longName.name = QString(5000, QChar(0x5B57));
    ContractEdit longCounterparty = edit();
    longCounterparty.counterparty = QString(201, QLatin1Char('x'));
    const struct {
        const char *label;
        std::function<db::WriteResult()> save;
        const char *box;
    } cases[] = {
        {"new, automatic number", [&] { QString n; return insertContract(db(), user(), longName, s("采购"), {}, s("D1"), n); },
         "合同名称"},
        {"new, typed number", [&] { QString n; return insertContract(db(), user(), longName, s("采购"), s("C2"), s("D1"), n); },
         "合同名称"},
        {"stored", [&] { return updateContract(db(), user(), image(id), longCounterparty); }, "对方单位"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        db::WriteResult r;
        // A text the column cannot hold must come back as a refusal. If the check were skipped and
        // the database raised the error, the exception would fail the case at this point.
        ASSERT_NO_THROW(r = c.save());
        EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused);
        EXPECT_TRUE(r.reason.contains(s(c.box))) << r.reason.toStdString();
        EXPECT_TRUE(r.reason.contains(s("最多只能有200个字"))) << r.reason.toStdString();
    }
    EXPECT_EQ(drive::column("SELECT 合同编号 || '|' || 对方单位 FROM 合同信息"), QStringList{s("C1|对方")});
}

// What the editor never leaves empty (a name, the start and end dates) a
// caller of its data functions cannot store empty either: no contract is
// made with a NULL name and no dates, nor is a stored one emptied. A blank
// name, which the editor's own check lets through, is no name.
TEST_F(RegisterTest, AContractWithoutANameOrItsPeriodIsRefused) {
    const qint64 id = addContract("C1");
    struct Case {
        const char *label;
        std::function<void(ContractEdit &)> change;
        const char *reason;
    };
    // Each case spoils one field of an otherwise valid edit. The blank name stands for those that
    // are not empty as strings but have nothing left once the blanks are taken off.
    const Case cases[] = {
        {"no name", [](ContractEdit &e) { e.name.clear(); }, "合同名称不能为空"},
        {"a blank name", [](ContractEdit &e) { e.name = s("   "); }, "合同名称不能为空"},
        {"no start", [](ContractEdit &e) { e.start = QDate(); }, "请输入正确合同的起止日期"},
        {"no end", [](ContractEdit &e) { e.end = QDate(); }, "请输入正确合同的起止日期"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ContractEdit e = edit();
        c.change(e);
        QString number;
        // All three writes run, in this order, while the list is built, before the first result is
        // looked at. They cover the automatic number, the typed number and the stored contract.
        for (const db::WriteResult &r : {insertContract(db(), user(), e, s("采购"), {}, s("D1"), number),
                                         insertContract(db(), user(), e, s("采购"), s("C2"), s("D1"), number),
                                         updateContract(db(), user(), image(id), e)}) {
            EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused);
            EXPECT_TRUE(r.reason.contains(s(c.reason))) << r.reason.toStdString();
        }
    }
    EXPECT_EQ(drive::column("SELECT 合同编号 || '|' || 合同名称 FROM 合同信息"), QStringList{s("C1|名称")});
}

TEST_F(RegisterTest, OfferedActionsFollowDatesAndTheServersToday) {
    const QDate d(2026, 3, 1);
    // The contract runs until 30 June 2026 and counts as expired on that last day itself, not from
    // the day after; on 29 June it does not yet.
    Contract c = *loadContract(db(), addContract("C1", {"履行中", true, true, 1, d, d}, "T1", "D1", QDate(2026, 6, 30)));
    EXPECT_FALSE(offeredActions(c, QDate(2026, 6, 29)).expired);
    EXPECT_TRUE(offeredActions(c, QDate(2026, 6, 30)).expired);
    // Changes the copy in memory, not the row: circulation() works from the fields of the Contract
    // alone.
    c.passed.reset();
    c.state = s("签约中");
    EXPECT_EQ(c.circulation(), Circulation::NotPassed);  // ended without a result: not passed
}

TEST_F(RegisterTest, RenewalStartsTheDayAfterTheEndAndLinksInItsOwnTransaction) {
    // The day after the end is taken by the calendar: it crosses month and year, and in the leap
    // year 2028 the 28th of February is followed by the 29th.
    EXPECT_EQ(renewalStart(QDate(2026, 1, 31)), QDate(2026, 2, 1));
    EXPECT_EQ(renewalStart(QDate(2026, 12, 31)), QDate(2027, 1, 1));
    EXPECT_EQ(renewalStart(QDate(2028, 2, 28)), QDate(2028, 2, 29));
    EXPECT_EQ(renewalStart(QDate(2028, 2, 29)), QDate(2028, 3, 1));

    const QDate d(2026, 3, 1);
    const qint64 old = addContract("OLD", {"履行中", true, true, 1, d, d});
    // Ending the old contract comes before storing its renewal, because the link is accepted by a
    // terminated contract. This step sets the state, the date and the fixed reason 合同续签.
    ASSERT_TRUE(endForRenewal(db(), user(), image(old), QDate(2026, 5, 5)).isDone());
    Contract c = *loadContract(db(), old);
    EXPECT_EQ(c.state, s("已中止"));
    EXPECT_EQ(c.terminated, QDate(2026, 5, 5));
    EXPECT_EQ(c.reason, s("合同续签"));
    EXPECT_TRUE(endForRenewal(db(), user(), image(old), QDate(2026, 5, 6)).isDone());  // terminated already: left alone
    EXPECT_EQ(loadContract(db(), old)->terminated, QDate(2026, 5, 5));

    // Storing the renewal also writes its number into the old contract, which is how renewedBy is
    // filled without a further call.
    const QString renewal = insertNew(db(), edit(), s("采购"), {}, s("OLD"));
    EXPECT_EQ(loadContract(db(), old)->renewedBy, renewal);

    // A renewed contract that is no longer terminated takes no link, and the
    // renewal is not stored either.
    const qint64 other = addContract("OTHER", {"履行中", true, true, 1, d, d});
    db::WriteResult r;
    // OTHER was not ended first, so the link is refused. The new contract and the link share one
    // transaction: NEW-2 must be absent afterwards, or a renewal would exist that no contract
    // points to.
    insertNew(db(), edit(), s("采购"), s("NEW-2"), s("OTHER"), &r);
    EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同信息 WHERE 合同编号 = 'NEW-2'"), 0);
    EXPECT_TRUE(loadContract(db(), other)->renewedBy.isEmpty());
}

TEST_F(RegisterTest, DeletingRemovesTheDependantsOrRefusesWithRecords) {
    // The dependants hang on the contract in two ways: units and attachments by its ID, plans and
    // circulation steps by its number. The deletion has to follow both.
    const qint64 id = addContract("C1");
    db().exec(s("INSERT INTO 合同单元信息 (合同ID) VALUES (?)"), {id});
    db().exec(s("INSERT INTO 合同信息附件 (合同ID, 名称, 附件) VALUES (?, 'a.doc', 'x')"), {id});
    db().exec(s("INSERT INTO 合同付款计划表 (合同编号, 付款金额, 余额) VALUES ('C1', 10, 10)"));
    db().exec(s("INSERT INTO 合同履行计划表 (合同编号, 阶段) VALUES ('C1', '一')"));
    db().exec(s("INSERT INTO 合同流转信息表 (合同编号, 环节序号) VALUES ('C1', 0)"));
    // PREV names C1 as its renewal. Deleting C1 must clear that link too, or PREV would point to
    // nothing, and later to whichever contract took the number next.
    addContract("PREV", {"已中止"});
    db().exec(s("UPDATE 合同信息 SET 对应续约合同编号 = 'C1' WHERE 合同编号 = 'PREV'"));
    // A later contract of the same number must not inherit anything.
    ASSERT_TRUE(deleteContract(db(), user(), image(id)).isDone());
    for (const char *table : {"合同单元信息", "合同信息附件", "合同付款计划表", "合同履行计划表", "合同流转信息表"})
        EXPECT_EQ(drive::count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(s(table)).toUtf8().constData()), 0)
            << table;
    EXPECT_TRUE(loadContractByNumber(db(), s("PREV"))->renewedBy.isEmpty());

    // The receipt refers to the plan's ID and not to the contract, so finding it means going
    // through the plan. 5 of 10 has been received; the refusal leaves the plan and the contract in
    // place.
    const qint64 paid = addContract("C2");
    const qint64 plan = db().insertReturningId(
        s("INSERT INTO 合同收款计划表 (合同编号, 收款金额, 余额) VALUES ('C2', 10, 5)"));
    db().exec(s("INSERT INTO 合同收款记录 (合同收款计划ID, 收款金额) VALUES (?, 5)"), {plan});
    const db::WriteResult r = deleteContract(db(), user(), listed(paid));
    EXPECT_EQ(r.reason, kHasRecords);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收款计划表"), 1);
    EXPECT_TRUE(loadContract(db(), paid).has_value());

    // The single-screen receipt window keeps its plan and receipts by
    // number: a receipt there refuses too, its plan goes with the contract.
    const qint64 screen = addContract("C3");
    db().exec(s("INSERT INTO 收款计划表 (合同编号, 收款金额) VALUES ('C3', 20000)"));
    db().exec(s("INSERT INTO 实际收款表 (合同编号, 收款金额) VALUES ('C3', 20000)"));
    EXPECT_EQ(deleteContract(db(), user(), image(screen)).reason, kHasRecords);
    // With the receipt gone the same deletion goes through, which shows that the receipt was what
    // stopped it and that a plan alone does not.
    db().exec(s("DELETE FROM 实际收款表"));
    ASSERT_TRUE(deleteContract(db(), user(), image(screen)).isDone());
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 收款计划表"), 0);
}

TEST_F(RegisterTest, TheListRefusesToDeleteAContractSubmittedMeanwhile) {
    const qint64 id = addContract("C1");
    // Writes 提交日期 from another connection, past the register's functions. The list row is read
    // afterwards, and its deletion is refused with the reason for submitted contracts.
    database()->openSecond(s("second")).exec(s("UPDATE 合同信息 SET 提交日期 = ? WHERE ID = ?"),
                                             {QDateTime::currentDateTime(), id});
    EXPECT_EQ(deleteContract(db(), user(), listed(id)).reason, kSubmittedNoDelete);
    EXPECT_TRUE(loadContract(db(), id).has_value());
    // Ended without a submission date (another program's row): still not deletable.
    db().exec(s("UPDATE 合同信息 SET 提交日期 = NULL, 流转通过 = 0 WHERE ID = ?"), {id});
    EXPECT_EQ(deleteContract(db(), user(), listed(id)).reason, kSubmittedNoDelete);
}

// ------------------------------------------------------------------ the list

TEST_F(RegisterTest, ListFiltersAsATable) {
    // A fixed today goes into the query, so the due and expiry cases do not depend on the day the
    // test runs. The number prefixes group the contracts: F in force, S signing up, E ended, V
    // void.
    const QDate today(2026, 6, 15), d(2026, 1, 10);
    const Stage inForce{"履行中", true, true, 1, d, d};
    addContract("F-PAYDUE", inForce, "T1");
    addContract("F-PAYLATE", inForce, "T1");
    addContract("F-RECDUE", inForce, "T2");
    addContract("F-ENDING", inForce, "T1", "D1", today.addDays(30));
    addContract("F-EXPIRED", inForce, "T1", "D1", today);
    addContract("F-OTHERDEPT", inForce, "T1", "D2");
    // T9 is a type without a row of its own. The department's list still shows such a contract,
    // while the company-wide list leaves it out.
    addContract("F-GONETYPE", inForce, "T9");
    addContract("S-SIGNING", {});
    addContract("S-APPROVED", {"审批通过", true, true, 1});
    addContract("S-SIGNED", {"签约完成", true, true, 1, d});
    addContract("E-STOPPED", {"已中止", true, true, 1, d, d, QDate(2026, 5, 1)});
    addContract("E-DONE", {"履行完成", true, true, 1, d, QDate(2026, 2, 1)});
    addContract("V-VOID", {"已作废"});
    // F-EXPIRED has an instalment nine days overdue but a balance of 0, so it must not show among
    // the payments due. The other two are fully open, one due today and one tomorrow.
    db().exec(s("INSERT INTO 合同付款计划表 (合同编号, 付款日期, 付款金额, 余额) VALUES"
                " ('F-PAYDUE', ?, 10, 10), ('F-PAYLATE', ?, 10, 10), ('F-EXPIRED', ?, 10, 0)"),
              {today, today.addDays(1), today.addDays(-9)});
    db().exec(s("INSERT INTO 合同收款计划表 (合同编号, 收款日期, 收款金额, 余额) VALUES ('F-RECDUE', ?, 10, 1)"),
              {today.addDays(5)});

    struct Case {
        const char *what;
        ListFilter filter;
        int days;
        QStringList expected;
        bool companyWide = false;
        EndedBy by = EndedBy::Effective;
    };
    const QStringList inForceD1{s("F-ENDING"), s("F-EXPIRED"), s("F-GONETYPE"), s("F-PAYDUE"), s("F-PAYLATE"),
                                s("F-RECDUE")};
    // The day count includes its last day: F-ENDING runs out in 30 days and appears at 30 but not
    // at 29, and the receipt due in five days appears at 5. A count of 0 means today. The expected
    // numbers are in ascending order, so the comparison covers the sorting as well.
    const Case cases[] = {
        {"in force", ListFilter::InForce, 0, inForceD1},
        {"payments due, empty day count", ListFilter::PaymentsDue, 0, {s("F-PAYDUE")}},
        {"payments due within a day", ListFilter::PaymentsDue, 1, {s("F-PAYDUE"), s("F-PAYLATE")}},
        {"receipts due today", ListFilter::ReceiptsDue, 0, {}},
        {"receipts due in five days", ListFilter::ReceiptsDue, 5, {s("F-RECDUE")}},
        {"running out in 29 days", ListFilter::RunningOut, 29, {s("F-EXPIRED")}},
        {"running out in 30 days", ListFilter::RunningOut, 30, {s("F-ENDING"), s("F-EXPIRED")}},
        {"expired by today", ListFilter::Expired, 0, {s("F-EXPIRED")}},
        {"signing up", ListFilter::SigningUp, 0, {s("S-APPROVED"), s("S-SIGNED"), s("S-SIGNING")}},
        {"ended by effective date", ListFilter::Ended, 0, {s("E-DONE"), s("E-STOPPED")}},
        {"ended by termination date", ListFilter::Ended, 0, {s("E-STOPPED")}, false, EndedBy::Termination},
        {"company-wide in force leaves the gone type out", ListFilter::InForce, 0,
         {s("F-ENDING"), s("F-EXPIRED"), s("F-OTHERDEPT"), s("F-PAYDUE"), s("F-PAYLATE"), s("F-RECDUE")}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ListQuery q;
        q.filter = c.filter;
        q.department = s("D1");
        q.days = c.days;
        q.today = today;
        q.companyWide = c.companyWide;
        q.endedBy = c.by;
        // The period matters to the ended contracts and includes its last day: E-STOPPED was
        // terminated on 1 May, exactly the end. By effective date both ended contracts fall
        // inside; by termination date E-DONE drops out because it has none.
        q.from = QDate(2026, 1, 1);
        q.to = QDate(2026, 5, 1);
        QStringList numbers;
        for (const ListRow &r : registerList(db(), q))
            numbers << r.c.number;
        EXPECT_EQ(numbers, c.expected);
    }
    ListQuery all;
    all.filter = ListFilter::All;
    all.department = s("D1");
    all.today = today;
    const std::vector<ListRow> rows = registerList(db(), all);
    // Thirteen contracts were added and one belongs to D2. The void contract and the one with the
    // missing type count among the twelve.
    EXPECT_EQ(rows.size(), 12u);
    // Finds F-RECDUE, the contract of type T2, whose type name, category and subject are joined
    // into the row. The result is used unchecked, so that contract must stay in the list.
    const auto payDue = std::find_if(rows.begin(), rows.end(), [](const ListRow &r) { return r.c.number == s("F-RECDUE"); });
    EXPECT_EQ(payDue->typeName, s("服务"));
    EXPECT_EQ(payDue->category, s("收款合同"));
    EXPECT_EQ(payDue->subject, s("601"));
}

TEST_F(RegisterTest, DayCountsReadTheirLeadingNumber) {
    // Leading blanks are skipped, reading stops at the first character that is not part of the
    // number, and a sign is kept. Text without a number gives 0, which the due filters take as
    // today.
    const std::pair<const char *, int> cases[] = {{"", 0}, {"abc", 0}, {" 60", 60}, {"15天", 15}, {"-3", -3}};
    for (const auto &[text, n] : cases)
        EXPECT_EQ(leadingNumber(s(text)), n) << text;
}

// ------------------------------------------------------------------ suppliers

TEST_F(RegisterTest, SuppliersCompleteByNameAndCurrentOnesOnly) {
    // Inserted out of order, so the sequence must come from the query. S9 ended in 2020 and is no
    // longer current; a NULL end date means still current.
    db().exec(s("INSERT INTO 供方信息 (供应商编号, 供应商名称, 结束日期) VALUES ('S3', '华北电器', NULL),"
                " ('S1', '华南电器厂', NULL), ('S2', '华北', NULL), ('S9', '华东旧厂', ?)"),
              {QDate(2020, 1, 1)});
    db().exec(s("INSERT INTO 供方单位基本信息 (供应商编号, 开户行, 帐号) VALUES ('S1', '工行', '6222')"));
    db().exec(s("INSERT INTO 供方对应部门 (供应商编号, 职能部门编号) VALUES ('S1', 'D1'), ('S9', 'D1'), ('S3', 'D2')"));
    const std::vector<Supplier> byCode = currentSuppliers(db(), false);
    ASSERT_EQ(byCode.size(), 3u);
    // The first match in the list's order wins. By code that is S2 华北 ahead of S3 华北电器; an empty
    // text matches the first entry, S1. No match gives -1, which the cast to size_t would turn
    // into a huge index, so a caller must test for it first.
    EXPECT_EQ(byCode[size_t(completeSupplier(byCode, s("华北")))].code, s("S2"));
    EXPECT_EQ(byCode[size_t(completeSupplier(byCode, s("")))].code, s("S1"));
    EXPECT_EQ(completeSupplier(byCode, s("华东")), -1);
    const std::vector<Supplier> byName = currentSuppliers(db(), true);
    EXPECT_EQ(byName[size_t(completeSupplier(byName, s("华北")))].name, s("华北"));
    EXPECT_EQ(supplierBank(db(), s("S1")).account, s("6222"));
    EXPECT_TRUE(supplierBank(db(), s("S2")).bank.isEmpty());
    // S1 and S9 are both assigned to D1, but S9 has ended, so the department's list leaves out
    // former suppliers as well.
    const std::vector<Supplier> ofD1 = departmentSuppliers(db(), s("D1"));
    ASSERT_EQ(ofD1.size(), 1u);
    EXPECT_EQ(ofD1[0].item(), s("S1 华南电器厂"));
}

// ------------------------------------------------------------------ templates

TEST(RegisterTemplates, AppendedEachTimeInTheirFolderWithUnfitCharactersReplaced) {
    QTemporaryDir dir;
    // The department and type become part of the file name. Slashes turn into underscores while
    // dots stay, so "01 ../财务/处" reads "01 .._财务_处" and the file remains directly in the given
    // folder instead of climbing out of it.
    const QString path = templatePath(dir.path(), s("01 ../财务/处"), s("T1 采购"));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(QFileInfo(path).fileName(), s("01 .._财务_处T1 采购主要条款.TXT"));
    const files::CheckedPath file = files::admit(path).value();
    // Nothing has been saved yet. A missing template gives no value, which a caller can tell apart
    // from an empty one.
    EXPECT_FALSE(appendTemplate(file, s("x")).has_value());
    QString error;
    ASSERT_TRUE(saveTemplate(file, s("第一条\n第二条"), &error)) << error.toStdString();
    // Appending to an empty text adds no line break in front. With text already there, one break
    // separates the two, and the template goes in again each time it is asked for, as the next
    // lines show.
    EXPECT_EQ(*appendTemplate(file, QString()), s("第一条\n第二条"));
    const QString twice = *appendTemplate(file, *appendTemplate(file, s("已有")));
    EXPECT_EQ(twice, s("已有\n第一条\n第二条\n第一条\n第二条"));
    // Files of the older program hold GBK bytes with carriage returns.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    QStringEncoder gbk("GBK");
    // Whether Qt offers GBK depends on how it was built. Without this check an invalid encoder
    // would make the reading below fail for a reason that has nothing to do with templates.
    ASSERT_TRUE(gbk.isValid());
    old.write(QByteArray(gbk(s("甲方\r乙方\r\n"))));
    old.close();
    // A lone carriage return becomes a line break, and the carriage return with line feed at the
    // end is dropped, so 甲方\r乙方\r\n comes back as two lines without an empty third.
    EXPECT_EQ(*appendTemplate(file, QString()), s("甲方\n乙方"));
    // A character the code page cannot hold is refused, never replaced:
    // the template on disk stays as it was.
    EXPECT_FALSE(saveTemplate(file, s("第一条\U0001F600"), &error));
    EXPECT_EQ(error, s("主要条款中有模板文件无法保存的字符"));
    EXPECT_EQ(*appendTemplate(file, QString()), s("甲方\n乙方"));
}

// ------------------------------------------------------------------ attachments

TEST_F(RegisterTest, AttachmentsAreReadFirstAndHaveACopyEach) {
    const qint64 id = addContract("C1");
    QTemporaryDir dir;
    // Writes the bytes under the same file name in a folder of their own and returns the path, so
    // that two attachments can share a name while their contents and sources differ.
    const auto file = [&](const QString &sub, const QByteArray &bytes) {
        QDir(dir.path()).mkpath(sub);
        const QString p = dir.path() + QLatin1Char('/') + sub + s("/同名.doc");
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return p;
    };
    ASSERT_TRUE(addAttachment(db(), user(), image(id), file(s("a"), "first")).isDone());
    ASSERT_TRUE(addAttachment(db(), user(), image(id), file(s("b"), "second")).isDone());
    const db::WriteResult missing = addAttachment(db(), user(), image(id), dir.path() + s("/none.doc"));
    EXPECT_EQ(missing.kind, db::WriteResult::Kind::Refused);
    // An empty file would store nothing to open: refused, as every upload does.
    EXPECT_EQ(addAttachment(db(), user(), image(id), file(s("c"), QByteArray())).reason,
              s("文件为空，不能上传：") + dir.path() + s("/c/同名.doc"));
    // One beyond the limit is refused before it is opened (sparse: nothing of
    // it is on the disk), naming the limit.
    const QString big = file(s("d"), "x");
    ASSERT_TRUE(QFile::resize(big, core::kLargeObjectLimit + 1));
    EXPECT_EQ(addAttachment(db(), user(), image(id), big).reason, core::fileTooLargeText(big, core::kLargeObjectLimit + 1));
    const std::vector<Attachment> list = attachments(db(), id);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, list[1].name);
    // Equal names must not share a working copy, or opening the second attachment would overwrite
    // the first. The ID in front of the name keeps them apart.
    EXPECT_NE(workingCopyPath(list[0]), workingCopyPath(list[1]));
    EXPECT_EQ(drive::column("SELECT 合同编号 FROM 合同信息附件"), QStringList({s("C1"), s("C1")}));

    // An attachment built by hand, with ID 7 and a name that climbs a folder. The working copy
    // keeps just the last part of the name, giving 7-a.exe in the same folder as the other copies.
    const Attachment climbing{7, s("../a.exe"), false, std::nullopt};
    const QString copy = workingCopyPath(climbing);
    EXPECT_EQ(QFileInfo(copy).fileName(), s("7-a.exe"));
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(workingCopyPath(list[0])).absolutePath());
    // The contract's image is read anew for both calls but the attachment's is the same, so the
    // second deletion finds that row missing and reports Gone.
    ASSERT_TRUE(deleteAttachment(db(), user(), image(id), *list[0].image).isDone());
    EXPECT_EQ(deleteAttachment(db(), user(), image(id), *list[0].image).kind, db::WriteResult::Kind::Gone);
}

// ------------------------------------------------------------------ approval log

TEST_F(RegisterTest, TheLogShowsEveryStepAGonePostByItsCode) {
    // The steps go in as 2, 1, 3 and must come out by 环节序号. The first is answered, the second
    // still waits, and the third names a department and post that do not exist.
    db().exec(s("INSERT INTO 合同流转信息表 (合同编号, 环节序号, 部门编号, 岗位编号, 审批人, 日期, 意见, 同意) VALUES"
                " ('C1', 2, 'D1', 'P1', NULL, NULL, NULL, NULL),"
                " ('C1', 1, 'D1', 'P1', '李四', ?, '可以', 1),"
                " ('C1', 3, 'D8', 'P8', NULL, ?, '不行', 0)"),
              {QDateTime(QDate(2026, 2, 1), QTime(10, 0)), QDateTime(QDate(2026, 2, 2), QTime(10, 0))});
    const std::vector<LogStep> log = approvalLog(db(), s("C1"));
    ASSERT_EQ(log.size(), 3u);
    // The approver recorded with the step is shown, even though the post has another holder today.
    // The holder's name fills in just where no approver is recorded, as in the next step.
    EXPECT_EQ(log[0].approver, s("李四"));
    EXPECT_EQ(log[0].answer, s("同意"));
    EXPECT_EQ(log[1].department, s("合同处 处长"));
    EXPECT_EQ(log[1].approver, s("张三"));  // the post's holder
    EXPECT_FALSE(log[1].date.isValid());
    EXPECT_TRUE(log[1].answer.isEmpty());
    EXPECT_EQ(log[2].department, s("D8 P8"));
    EXPECT_EQ(log[2].answer, s("不同意"));
    EXPECT_TRUE(approvalLog(db(), s("C9")).empty());
}

// ------------------------------------------------------------------ viewer

TEST_F(RegisterTest, TheViewerCountsEachInstalmentOnceAndMarksWhatIsDue) {
    const QDate today(2026, 6, 15);
    // This instalment gets two payment records of 30 below, which makes two lines out of one plan
    // row and would count its 100 twice in a plain sum over the lines.
    const qint64 a = db().insertReturningId(
        s("INSERT INTO 合同付款计划表 (合同编号, 付款日期, 付款金额, 余额) VALUES ('C1', ?, 100, 40)"), {today});
    db().insertReturningId(s("INSERT INTO 合同付款计划表 (合同编号, 付款日期, 付款金额, 余额) VALUES ('C1', ?, 50, 0.01)"),
                           {today.addDays(1)});
    db().insertReturningId(s("INSERT INTO 合同付款计划表 (合同编号, 付款日期, 付款金额, 余额) VALUES ('C1', ?, 7, NULL)"),
                           {today.addDays(-1)});
    db().exec(s("INSERT INTO 合同付款记录 (合同付款计划ID, 付款金额, 科目代号) VALUES (?, 30, '501'), (?, 30, '502')"),
              {a, a});
    // The number is passed with blanks around it and still finds the plan of C1.
    const ViewerPlan plan = viewerPlan(db(), s(" C1 "), s("付款合同"), today);
    // Three instalments, one with two payments, give four lines ordered by date: yesterday's, the
    // two of today, tomorrow's. The planned total is 100 + 50 + 7 = 157, not 257, and the balance
    // 40 + 0.01, with the NULL balance adding nothing.
    ASSERT_EQ(plan.lines.size(), 4u);
    EXPECT_EQ(plan.plannedTotal.toPlain(), s("157.00"));
    EXPECT_EQ(plan.balanceTotal.toPlain(), s("40.01"));
    EXPECT_TRUE(plan.lines[1].due);    // today, 40 open
    EXPECT_FALSE(plan.lines[0].due);   // nothing open
    EXPECT_FALSE(plan.lines[3].due);   // tomorrow
    // The two payments have the same date and either may come first. The joined length of 7 shows
    // that both subjects are filled, and the next line that they differ, without fixing their
    // order.
    EXPECT_EQ(QStringList({plan.lines[1].subject, plan.lines[2].subject}).join(s(",")).size(), 7);
    EXPECT_NE(plan.lines[1].subject, plan.lines[2].subject);
    // A category that is neither payment nor receipt is reported as not known, so that it cannot
    // be mistaken for a contract whose plan is empty.
    EXPECT_FALSE(viewerPlan(db(), s("C1"), s("其他"), today).known);

    // A day the target month lacks is cut to its last one: 31 January plus one month is 28
    // February 2026. Two months are counted from the start date in one go and reach 31 March,
    // where adding one month twice would stop at the 28th. A unit other than those handled gives
    // no date.
    EXPECT_EQ(*termEnd(QDate(2026, 1, 31), 1, s("月")), QDate(2026, 2, 28));
    EXPECT_EQ(*termEnd(QDate(2026, 1, 31), 2, s("月")), QDate(2026, 3, 31));
    EXPECT_EQ(*termEnd(QDate(2028, 2, 29), 1, s("年")), QDate(2029, 2, 28));
    EXPECT_FALSE(termEnd(QDate(2026, 1, 31), 2, s("周")).has_value());
}
