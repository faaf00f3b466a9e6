// The one record check and the state tables: a record held for a write is
// compared with what the window read of it, and an action reaches only the
// states its table allows.
#include "platform/db/Image.h"
#include "platform/db/StateTable.h"
#include "platform/util/DoorChecks.h"

#include "support/TestDb.h"

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

// A kind of record of this test's own: a category, whose images only its
// reader makes. It leaves 说明 out (with a reason), to show what leaving out
// does; every other column of the table is compared.
class Category {
public:
    static const db::RecordShape &shape() {
        static const db::RecordShape shape =
            db::RecordShape::wholeRow(s("经费类别设置"), s("ID"), {{s("说明"), s("this test's column left out")}});
        return shape;
    }

private:
    TESSALY_IMAGE_READERS(Category)
    friend std::optional<db::Image<Category>> readCategory(const db::Db &db, qint64 id);
    friend db::Image<Category> categoryOfRow(const QSqlRecord &row);
    friend db::ListHandle<Category> listedCategory(qint64 id);
};

// What the window shows, then the whole row its image compares.
std::optional<db::Image<Category>> readCategory(const db::Db &db, qint64 id) {
    const auto rows = db.rows(s("SELECT 经费类别名称, ") + Category::shape().selectList(s("c")) +
                                  s(" FROM 经费类别设置 c WHERE c.ID = ?"),
                              {id});
    if (rows.empty())
        return std::nullopt;
    return Category::imageOf(rows.front());
}

db::ListHandle<Category> listedCategory(qint64 id) { return Category::handleOf(id); }
db::Image<Category> categoryOfRow(const QSqlRecord &row) { return Category::imageOf(row); }

class RecordCheck : public test::DbTest {
protected:
    void SetUp() override {
        clearTables({s("经费类别设置")});
        id_ = db().insertReturningId(s("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 底色, 开始日期) VALUES ('01', '教学', 5, ?)"),
                                     {QDate(2026, 1, 1)});
    }
    // What a write finds when it holds the record as `asRead` was read.
    db::HoldOutcome hold(const db::Image<Category> &asRead) {
        db::Transaction tx(db());
        return db::holdAsRead(db(), asRead, db::Lock::Update, s("类别"));
    }
    qint64 id_ = 0;
};

TEST_F(RecordCheck, ARecordStandsAsReadUntilAnotherWorkstationChangesOrDeletesIt) {
    const db::Db other = database()->openSecond(s("record-check-other"));
    const auto asRead = readCategory(db(), id_);
    ASSERT_TRUE(asRead);
    EXPECT_EQ(asRead->value(s("经费类别名称")).toString(), s("教学"));
    EXPECT_TRUE(hold(*asRead));
    EXPECT_EQ(hold(*asRead).stored.value(s("经费类别名称")).toString(), s("教学"));

    // Only a column the kind leaves out, with its reason, may change.
    other.exec(s("UPDATE 经费类别设置 SET 说明 = 'x' WHERE ID = ?"), {id_});
    EXPECT_TRUE(hold(*asRead));
    // The same values written again are no change either.
    other.exec(s("UPDATE 经费类别设置 SET 经费类别名称 = '教学', 开始日期 = ? WHERE ID = ?"), {QDate(2026, 1, 1), id_});
    EXPECT_TRUE(hold(*asRead));

    // Every other column is compared, those no window of this test shows
    // and no list named included.
    for (const char *change : {"经费类别名称 = '科研'", "底色 = NULL", "开始日期 = '2026-01-02 00:00:00'",
                               "经费类别编号 = '02'", "终止日期 = '2027-01-01 00:00:00'", "用于报销 = 1"}) {
        SCOPED_TRACE(change);
        const auto fresh = readCategory(db(), id_);
        other.exec(s("UPDATE 经费类别设置 SET %1 WHERE ID = ?").arg(s(change)), {id_});
        const db::HoldOutcome h = hold(*fresh);
        ASSERT_FALSE(h);
        EXPECT_EQ(h.refusal->kind, db::WriteResult::Kind::ChangedMeanwhile);
        EXPECT_EQ(h.refusal->reason, s("类别"));
    }
    const auto last = readCategory(db(), id_);
    other.exec(s("DELETE FROM 经费类别设置 WHERE ID = ?"), {id_});
    EXPECT_EQ(hold(*last).refusal->kind, db::WriteResult::Kind::Gone);
    EXPECT_FALSE(readCategory(db(), id_));
    db::Db::close(s("record-check-other"));
}

TEST_F(RecordCheck, AnImageIsTheWholeRowThatItsReaderMustRead) {
    EXPECT_EQ(Category::shape().columns,
              (QStringList{s("经费类别编号"), s("经费类别名称"), s("经费审批部门"), s("经费审批岗位"), s("用于报销"),
                           s("年度结转"), s("开始日期"), s("终止日期"), s("底色"), s("CzyDH"), s("UpdateDate")}));
    // A column is left out only with its reason, and only one the table has.
    EXPECT_THROW(db::RecordShape::wholeRow(s("经费类别设置"), s("ID"), {{s("说明"), QString()}}), db::DbError);
    EXPECT_THROW(db::RecordShape::wholeRow(s("经费类别设置"), s("ID"), {{s("没有的列"), s("x")}}), db::DbError);
    EXPECT_THROW(db::RecordShape::wholeRow(s("没有的表"), s("ID")), db::DbError);
    // A reader that reads only what its window shows makes no image.
    const auto shown = db().rows(s("SELECT ID, 经费类别名称, 底色, 开始日期 FROM 经费类别设置 WHERE ID = ?"), {id_});
    EXPECT_THROW(categoryOfRow(shown.front()), db::DbError);
    // Rows of one layout, and of another, each give their own values.
    const auto twoLayouts = db().rows(s("SELECT 底色 AS 经费类别编号, ") + Category::shape().selectList() +
                                          s(" FROM 经费类别设置 WHERE ID = ?"),
                                      {id_});
    EXPECT_EQ(categoryOfRow(twoLayouts.front()).value(s("经费类别编号")).toString(), s("01"));
    EXPECT_TRUE(categoryOfRow(twoLayouts.front()).sameAs(*readCategory(db(), id_)));
    // A reader that selects the whole row alone finds what it shows by place.
    const auto whole = db().rows(s("SELECT ") + Category::shape().selectList() + s(" FROM 经费类别设置 WHERE ID = ?"),
                                 {id_});
    EXPECT_EQ(whole.front().value(Category::shape().placeInSelectList(s("经费类别名称"))).toString(), s("教学"));
    EXPECT_EQ(whole.front().value(Category::shape().placeInSelectList(s("id"))).toLongLong(), id_);
    EXPECT_THROW(Category::shape().placeInSelectList(s("说明")), db::DbError);
}

TEST_F(RecordCheck, NamesAreCheckedAndAHoldNeedsATransaction) {
    const auto asRead = readCategory(db(), id_);
    EXPECT_THROW(db::holdAsRead(db(), *asRead, db::Lock::Update), db::DbError);
    db::Transaction tx(db());
    EXPECT_THROW(db::RecordShape::wholeRow(s("经费类别设置; DROP TABLE x"), s("ID")), db::DbError);
    EXPECT_THROW(db::holdListed(db(), listedCategory(id_), db::Lock::Update, {}, {s("a b")}), db::DbError);
}

// A helper that writes for a guarded write takes the write's hold: made only
// by a hold that stood, of its table, and only inside the transaction it was
// made in on its own connection.
TEST_F(RecordCheck, AHoldStandsOnlyForItsTableInsideItsTransaction) {
    const auto asRead = readCategory(db(), id_);
    std::optional<db::Held> held;
    {
        db::Transaction tx(db());
        const db::HoldOutcome outcome = db::holdAsRead(db(), *asRead, db::Lock::Update);
        ASSERT_TRUE(outcome && outcome.held);
        held = outcome.held;
        EXPECT_EQ(held->key().toLongLong(), id_);
        EXPECT_NO_THROW(db::requireHeld(db(), *held, s("经费类别设置"), s("写入"), db::Lock::Update));
        EXPECT_THROW(db::requireHeld(db(), *held, s("合同信息"), s("写入")), db::DbError);
        {
            db::Transaction joined(db());  // a nested guard joins the transaction the hold stands in
            EXPECT_TRUE(held->standsIn(db()));
            joined.commit();
        }
        const db::Db second = database()->openSecond(s("held-second"));
        EXPECT_THROW(db::requireHeld(second, *held, s("经费类别设置"), s("写入")), db::DbError);
        const db::HoldOutcome shared = db::holdListed(db(), listedCategory(id_), db::Lock::Share);
        ASSERT_TRUE(shared.held);
        EXPECT_THROW(db::requireHeld(db(), *shared.held, s("经费类别设置"), s("修改"), db::Lock::Update), db::DbError);
    }
    EXPECT_FALSE(held->standsIn(db()));
    db::Transaction later(db());
    EXPECT_THROW(db::requireHeld(db(), *held, s("经费类别设置"), s("写入")), db::DbError);
    // A hold that did not stand gives none.
    db().exec(s("UPDATE 经费类别设置 SET 底色 = 6 WHERE ID = ?"), {id_});
    EXPECT_FALSE(db::holdAsRead(db(), *asRead, db::Lock::Update).held);
}

enum class Lamp { Off, On, Broken };
enum class Act { SwitchOn, SwitchOff, Repair };

TEST_F(RecordCheck, AnActionReachesOnlyTheStatesItsTableAllows) {
    static const db::StateTable<Lamp, Act> lamps{
        {Lamp::Off, {Act::SwitchOn}},
        {Lamp::On, {Act::SwitchOff}},
        {Lamp::Broken, {Act::Repair}},
    };
    EXPECT_TRUE(lamps.allows(Lamp::Off, Act::SwitchOn));
    EXPECT_FALSE(lamps.allows(Lamp::On, Act::SwitchOn));
    EXPECT_EQ(lamps.statesRefusing(Act::SwitchOn), (std::vector<Lamp>{Lamp::On, Lamp::Broken}));

    // The state read from the stored row (底色 stands for it here).
    const db::RecordStates<Lamp, Act> states{
        &lamps, {s("说明")},
        [](const QSqlRecord &r, const QDate &) { return Lamp(r.value(s("底色")).toInt() % 3); },
        [](Lamp, Act) { return s("不能这样做"); }};
    const auto asRead = readCategory(db(), id_);  // 底色 5: Broken
    {
        db::Transaction tx(db());
        EXPECT_TRUE(db::holdFor(db(), states, *asRead, Act::Repair, db::Lock::Update, QDate(2026, 1, 1)));
        const auto refused = db::holdFor(db(), states, *asRead, Act::SwitchOn, db::Lock::Update, QDate(2026, 1, 1));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.refusal->reason, s("不能这样做"));
    }
    db().exec(s("UPDATE 经费类别设置 SET 经费类别名称 = 'x' WHERE ID = ?"), {id_});
    db::Transaction tx(db());
    EXPECT_EQ(db::holdFor(db(), states, *asRead, Act::Repair, db::Lock::Update, QDate()).refusal->kind,
              db::WriteResult::Kind::ChangedMeanwhile);
}

TEST(DoorChecks, AmountsCodesAndNumbersAreTakenAsABoxTakesThem) {
    EXPECT_FALSE(door::amountRefusal(*Money::parse(s("123.45")), s("金额")));
    EXPECT_FALSE(door::amountRefusal(-Money::maxTyped(), s("金额")));
    for (const char *bad : {"0.005", "123.4567"})
        EXPECT_TRUE(door::amountRefusal(*Money::parse(s(bad)), s("金额"))) << bad;
    // Beyond the largest amount a box takes, the text is no amount at all.
    EXPECT_FALSE(Money::parse(s("99999999999.991")));
    EXPECT_TRUE(door::amountRefusal(Money::maxTyped() + Money::fromUnits(100), s("金额")));
    EXPECT_EQ(door::amountRefusal(*Money::parse(s("0.005")), s("付款金额")).value_or(QString()),
              s("付款金额“0.005”不是有效的金额：最多两位小数，不超过 99,999,999,999.99"));
    EXPECT_EQ(door::code(s(" 1004 ")), s("1004"));
    EXPECT_EQ(door::strictInt(s(" 12 ")), 12);
    EXPECT_EQ(door::strictInt(s("-3")), -3);
    for (const char *bad : {"abc", "1.5", "1 2", "", "12345678901", "1e3", "0x10"})
        EXPECT_FALSE(door::strictInt(s(bad))) << bad;
}

// A new code is taken as it will be stored, or refused with a message that
// shows the text as typed: half of a surrogate pair (which the database
// would store as "?" or U+FFFD) is no text at all, and a "%3" in the code is
// not a marker of the message.
TEST(DoorChecks, ANewCodeIsValidTextAndItsMessageShowsItAsTyped) {
    struct Case {
        QString given;
        std::optional<QString> refusal;  // nothing: taken as the trimmed text
    };
    const QChar high(0xD83D), low(0xDE00);
    const std::vector<Case> cases = {
        {s(" A01 "), std::nullopt},
        {s("经费01"), std::nullopt},
        {s("A") + high + low, std::nullopt},  // a whole pair is one character
        {s("a") + high, s("类别编号中有无效的字符（第 2 个字符 U+D83D），不是有效的文字")},
        {s("a") + low + s("b"), s("类别编号中有无效的字符（第 2 个字符 U+DE00），不是有效的文字")},
        {QString(low) + high, s("类别编号中有无效的字符（第 1 个字符 U+DE00），不是有效的文字")},
        {s("A%3B"), s("类别编号“A%3B”中不能有空格、引号或符号（第 2 个字符 %）")},
        {s("%1%2x y"), s("类别编号“%1%2x y”中不能有空格、引号或符号（第 1 个字符 %）")},
        {s("AB C"), s("类别编号“AB C”中不能有空格、引号或符号（第 3 个字符 U+0020）")},
        {s("  "), s("类别编号不能为空")},
        // Judged and counted by whole code points: a format character beyond
        // the first plane is as invisible as one within it.
        {s("A") + QString::fromUcs4(U"\U000E0041") + s("B"),
         s("类别编号“A") + QString::fromUcs4(U"\U000E0041") + s("B”中不能有空格、引号或符号（第 2 个字符 U+E0041）")},
        {s("A") + high + low + QString::fromUcs4(U"\U0001D173"),
         s("类别编号“A") + high + low + QString::fromUcs4(U"\U0001D173") + s("”中不能有空格、引号或符号（第 3 个字符 U+1D173）")},
        {s("A") + high + low + low, s("类别编号中有无效的字符（第 3 个字符 U+DE00），不是有效的文字")},
        // What shows as nothing, or differently in every font: "A\u3164B" looks like "AB".
        {s("A") + QChar(0x3164) + s("B"), s("类别编号“A") + QChar(0x3164) + s("B”中有看不见或不能使用的字符（第 2 个字符 U+3164）")},
        {QChar(0x115F) + s("A"), s("类别编号“") + QChar(0x115F) + s("A”中有看不见或不能使用的字符（第 1 个字符 U+115F）")},
        {s("A") + QChar(0xFE0F), s("类别编号“A") + QChar(0xFE0F) + s("”中有看不见或不能使用的字符（第 2 个字符 U+FE0F）")},
        {s("A") + QString::fromUcs4(U"\U000E0100"),
         s("类别编号“A") + QString::fromUcs4(U"\U000E0100") + s("”中有看不见或不能使用的字符（第 2 个字符 U+E0100）")},
        {s("A") + QChar(0xFFFE), s("类别编号“A") + QChar(0xFFFE) + s("”中有看不见或不能使用的字符（第 2 个字符 U+FFFE）")},
        {s("A") + QChar(0xFDD0), s("类别编号“A") + QChar(0xFDD0) + s("”中有看不见或不能使用的字符（第 2 个字符 U+FDD0）")},
        {s("A") + QString::fromUcs4(U"\U0010FFFF"),
         s("类别编号“A") + QString::fromUcs4(U"\U0010FFFF") + s("”中有看不见或不能使用的字符（第 2 个字符 U+10FFFF）")},
        {s("A") + QChar(0xE000), s("类别编号“A") + QChar(0xE000) + s("”中有看不见或不能使用的字符（第 2 个字符 U+E000）")},
        {s("A") + QString::fromUcs4(U"\U000F0000"),
         s("类别编号“A") + QString::fromUcs4(U"\U000F0000") + s("”中有看不见或不能使用的字符（第 2 个字符 U+F0000）")},
        // A combining mark on a character of its own is part of it; one
        // leading the code combines with nothing.
        {QChar(0x0301) + s("A"), s("类别编号“") + QChar(0x0301) + s("A”不能以组合符号开头（第 1 个字符 U+0301）")},
        {s("e") + QChar(0x0301) + s("1"), std::nullopt},
        // Codes that look like others: a blank Braille pattern and the Khitan
        // filler show as a blank or as nothing, an unassigned code point as
        // whatever a font makes of it, and marks piled on one letter spill
        // over its neighbours; two marks, as Vietnamese puts on a letter, stand.
        {s("HT") + QChar(0x2800) + s("1"), s("类别编号“HT") + QChar(0x2800) + s("1”中有看不见或不能使用的字符（第 3 个字符 U+2800）")},
        {s("HT1") + QString::fromUcs4(U"𖿤"),
         s("类别编号“HT1") + QString::fromUcs4(U"𖿤") + s("”中有看不见或不能使用的字符（第 4 个字符 U+16FE4）")},
        {s("A") + QChar(0x0378), s("类别编号“A") + QChar(0x0378) + s("”中有看不见或不能使用的字符（第 2 个字符 U+0378）")},
        {s("e") + QChar(0x0323) + QChar(0x0302) + QChar(0x0301),
         s("类别编号“e") + QChar(0x0323) + QChar(0x0302) + QChar(0x0301) + s("”中一个字符上叠加的组合符号太多（第 4 个字符 U+0301）")},
        {s("e") + QChar(0x0323) + QChar(0x0302) + s("1"), std::nullopt},
    };
    for (const Case &c : cases) {
        const door::Checked checked = door::newCode(c.given, s("类别编号"));
        EXPECT_EQ(checked.refusal, c.refusal) << c.given.toStdString();
        if (!c.refusal) {
            EXPECT_EQ(checked.value, c.given.trimmed());
        }
    }
}

}  // namespace
