// The bill stock as receipts use it (book lists, free bills, the issue of a
// bill by one workstation only) and contract receipt processing: loading,
// the order of its refusals, a receipt's writes, a failure that leaves
// nothing, and the subject chosen in the browser.
#include "contracts/BillData.h"
#include "contracts/ContractReceiptData.h"
#include "contracts/ContractReceiptWindow.h"
#include "contracts/ReceiptFixture.h"
#include "contracts/SubjectBrowserWindow.h"
#include "platform/print/RecordingSurface.h"
#include "support/FailingWrite.h"
#include "support/GridMoves.h"
#include "support/TestDb.h"

#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace receipts {
namespace {

QStringList bookItems(const std::vector<contracts::BillBook> &books) {
    QStringList out;
    for (const auto &b : books)
        out << b.item();
    return out;
}

TEST_F(ReceiptTest, BookListsOfferEachBookInUseOnceInOrder) {
    struct Case {
        const char *name, *own, *sharing, *kind;
        bool ownFlags;
        QStringList books;
    };
    const Case cases[] = {
        {"own books by number (written off, returned, 定额 and other kind left out; B07 under two records once), "
         "then D3's (stored with blanks), then D2's (B22 lacks the flags, B02 already listed)",
         "D1", "D1", "发票", false,
         {"B01 普通发票", "B02 增值税发票", "B07 增值税发票", "B31 增值税发票", "B21 增值税发票"}},
        {"own books need the flags too", "D1", "D1", "发票", true,
         {"B02 增值税发票", "B07 增值税发票", "B31 增值税发票", "B21 增值税发票"}},
        {"the other kind", "D1", "D1", "收据", false, {"B06 收款收据"}},
        {"a department without sharing settings", "D2", "D2", "发票", false,
         {"B02 增值税发票", "B21 增值税发票", "B22 普通发票"}},
        {"sharing settings of another department", "D3", "D1", "发票", true,
         {"B31 增值税发票", "B02 增值税发票", "B21 增值税发票"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bookItems(contracts::ListBillBooks(db(), s(c.own), s(c.sharing), s(c.kind), c.ownFlags)), c.books)
            << c.name;
}

TEST_F(ReceiptTest, FreeBillsAreNeitherIssuedNorVoidedAndComeByNumber) {
    const auto numbers = [](const char *book) {
        QStringList out;
        for (const auto &b : contracts::ListUnissuedBills(db(), s(book)))
            out << b.number;
        return out;
    };
    EXPECT_EQ(numbers("B02"), (QStringList{"0001", "0003"}));
    EXPECT_EQ(numbers("B21"), QStringList{"2001"});
    EXPECT_EQ(numbers("B99"), QStringList{});
    EXPECT_EQ(contracts::ListUnissuedBills(db(), s("B02")).front().id, billId("B02", "0001"));
}

// What the receipt window reads: the free bill of a book, the plan row and
// its contract.
db::Image<contracts::BillToIssue> freeBill(const char *book, const char *number, const db::Db &on = db::Db::shared()) {
    for (const contracts::FreeBill &b : contracts::ListUnissuedBills(on, s(book)))
        if (b.number == s(number))
            return *b.image;
    throw std::runtime_error("the bill is not free");
}
QString contractOfRow(qint64 row) {
    return db::Db::shared().scalar(s("SELECT 合同编号 FROM 合同收款计划表 WHERE ID = ?"), {row}).toString();
}
db::Image<contracts::ReceiptPlanLine> planLine(qint64 row, const db::Db &on = db::Db::shared()) {
    for (const contracts::ReceiptPlanRow &r : contracts::readReceiptPlan(on, contractOfRow(row)))
        if (r.id == row)
            return *r.image;
    throw std::runtime_error("no such plan row");
}
db::Image<contracts::ContractToReceive> contractAsRead(const QString &number, const db::Db &on = db::Db::shared()) {
    return *contracts::loadReceivableContract(on, number)->image;
}

// A receipt on plan row `row` with bill `number` of B02, handled by E1.
contracts::ContractReceipt receiptOn(qint64 row, const char *number, const char *amount, const db::Db &on = db::Db::shared()) {
    const Money m = *Money::parse(s(amount));
    return {freeBill("B02", number, on), s("E1"), s("甲公司"), {}, QDate(2026, 3, 1), m, {}, {{planLine(row, on), m}}};
}
db::WriteResult bookOn(qint64 row, const contracts::ContractReceipt &r, const db::Db &on = db::Db::shared(),
                       const core::ActingUser &who = core::actingUser()) {
    return contracts::bookContractReceipt(on, who, contractAsRead(contractOfRow(row), on), r);
}

TEST_F(ReceiptTest, OneBillIsIssuedOnceAndTheLosersReceiptRollsBackWhole) {
    const qint64 row = planRow("C1", QDate(2025, 1, 1), "1000", s("1000"));
    const qint64 other = planRow("C2", QDate(2025, 1, 1), "1000", s("1000"));
    const db::Db second = database()->openSecond(s("ws2"));
    // The other workstation listed 0001 as free before the first issued it.
    const contracts::ContractReceipt late = receiptOn(other, "0001", "300", second);
    ASSERT_TRUE(bookOn(row, receiptOn(row, "0001", "400")).isDone());
    const db::WriteResult lost = bookOn(other, late, second);
    EXPECT_EQ(lost.kind, db::WriteResult::Kind::ChangedMeanwhile);
    EXPECT_TRUE(lost.reason.contains(s("0001")));
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收款记录"), 1);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 票据开票数据"), 1);
    EXPECT_EQ(Money::fromVariant(db().scalar(s("SELECT 金额 FROM 票据 WHERE 票据编号 = '0001'"))).toPlain(), s("400.00"));
    EXPECT_EQ(balanceOf(row), s("600.00"));
    EXPECT_EQ(balanceOf(other), s("1000.00"));
    // A bill voided after it was listed is never issued either.
    const contracts::ContractReceipt voided = receiptOn(row, "0003", "10");
    db().exec(s("UPDATE 票据 SET 作废日期 = ? WHERE 票据编号 = '0003'"), {QDate(2026, 1, 1)});
    EXPECT_EQ(bookOn(row, voided).kind, db::WriteResult::Kind::ChangedMeanwhile);
    EXPECT_EQ(balanceOf(row), s("600.00"));
}

// Another receipt booked on a row since the window listed it changed the
// row's balance: the stale receipt is told and books nothing; read again,
// it books on what is left.
TEST_F(ReceiptTest, AReceiptOnARowChangedMeanwhileIsToldAndCountsOnceReadAgain) {
    const qint64 row = planRow("C1", QDate(2025, 1, 1), "1000", s("1000"));
    const db::Db second = database()->openSecond(s("ws2"));
    const contracts::ContractReceipt stale = receiptOn(row, "0003", "200", second);
    ASSERT_TRUE(bookOn(row, receiptOn(row, "0001", "300")).isDone());
    EXPECT_EQ(bookOn(row, stale, second).kind, db::WriteResult::Kind::ChangedMeanwhile);
    EXPECT_EQ(balanceOf(row), s("700.00"));
    ASSERT_TRUE(bookOn(row, receiptOn(row, "0003", "200", second), second).isDone());
    EXPECT_EQ(balanceOf(row), s("500.00"));
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收款记录 WHERE 合同收款计划ID = ?", {row}), 2);
}

// What no window offers, called as a modified client would: nothing is
// issued or booked.
TEST_F(ReceiptTest, RowsBooksMethodsSubjectsHandlersAndAmountsTheWindowDoesNotOfferAreRefused) {
    const qint64 row = planRow("C1", QDate(2025, 1, 1), "1000", s("1000"));
    const qint64 othersRow = planRow("C2", QDate(2025, 1, 1), "1000", s("1000"));
    test::OrgBuilder org(db());
    org.employee(s("E4"), s("赵六"), s("x"));
    org.post(s("P4"), s("旧岗"), s("D1"), s("E4"));
    db().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P4'"), {QDate(2020, 1, 1)});
    org.employee(s("E5"), s("孙七"), s("x"), QDate(2025, 6, 30));
    org.post(s("P5"), s("出纳"), s("D1"), s("E5"));
    struct Case {
        const char *name;
        std::function<void(contracts::ContractReceipt &)> change;
        QString reason;
    };
    const Case cases[] = {
        {"another contract's plan row",
         [&](contracts::ContractReceipt &r) { r.shares = {{planLine(othersRow), r.amount}}; },
         s("合同收款计划不属于当前记录，未作修改")},
        {"a share beyond the row's balance",
         [&](contracts::ContractReceipt &r) {
             r.amount = Money::fromInt(1500);
             r.shares = {{planLine(row), r.amount}};
         },
         s("收款计划（2025-01-01）的本次收款金额超过其余额 1000.00，请核对")},
        {"a book neither the department's nor shared with the user's",
         [](contracts::ContractReceipt &r) { r.bill = freeBill("B22", "2201"); }, s("票据簿B22不是经办部门可以开票的票据簿")},
        {"a method not in the list", [](contracts::ContractReceipt &r) { r.method = s("支票"); },
         contracts::unknownReceiptMethodText(s("支票"))},
        {"a subject that does not exist", [](contracts::ContractReceipt &r) { r.subjectCode = s("NOSUCH"); },
         s("科目代号“NOSUCH”不存在")},
        {"a formula subject", [](contracts::ContractReceipt &r) { r.subjectCode = s("4102"); },
         contracts::kFormulaSubjectMessage},
        {"a handler who holds no post there", [](contracts::ContractReceipt &r) { r.handlerId = s("E3"); },
         s("员工“王五”（E3）现在在部门“财务处”没有在任的岗位。请从列表中另选一人，或请系统管理员核对岗位设置")},
        {"a handler whose post has ended", [](contracts::ContractReceipt &r) { r.handlerId = s("E4"); },
         s("员工“赵六”（E4）现在在部门“财务处”没有在任的岗位。请从列表中另选一人，或请系统管理员核对岗位设置")},
        {"a handler who has left", [](contracts::ContractReceipt &r) { r.handlerId = s("E5"); },
         s("员工“孙七”（E5）已离职。请从列表中另选一人，或请系统管理员核对员工档案")},
        {"a handler nobody knows", [](contracts::ContractReceipt &r) { r.handlerId = s("不存在的人"); },
         s("员工“不存在的人”不存在。请从列表中另选一人，或请系统管理员核对员工档案")},
        {"no handler", [](contracts::ContractReceipt &r) { r.handlerId.clear(); }, s("请确定经办人")},
        {"no date", [](contracts::ContractReceipt &r) { r.date = QDate(); }, s("请选择收款日期")},
        {"a date before the date box's calendar", [](contracts::ContractReceipt &r) { r.date = QDate(1752, 9, 13); },
         s("收款日期1752-09-13不在1752-09-14至9999-12-31之间，请另选日期")},
    };
    bill("B22", "2201");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        contracts::ContractReceipt r = receiptOn(row, "0001", "100");
        c.change(r);
        const db::WriteResult result = bookOn(row, r);
        EXPECT_FALSE(result.isDone());
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 票据 WHERE 开票日期 IS NOT NULL"), 1);  // only 0002 of the fixture
        EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收款记录"), 0);
        EXPECT_EQ(balanceOf(row), s("1000.00"));
        EXPECT_EQ(balanceOf(othersRow), s("1000.00"));
    }
}

// The handler chosen is named on the bill as the archive names him, as its
// issuer and receiver; the subject's name comes from the table.
TEST_F(ReceiptTest, TheBillNamesTheHandlerAndSubjectAsTheArchiveDoes) {
    const qint64 row = planRow("C1", QDate(2025, 1, 1), "1000", s("1000"));
    contracts::ContractReceipt r = receiptOn(row, "0001", "100");
    r.handlerId = s("E2");
    r.subjectCode = s("4101");
    ASSERT_TRUE(bookOn(row, r).isDone());
    EXPECT_EQ(drive::column("SELECT 开票人 || ' ' || 收款人 FROM 票据 WHERE 票据编号 = '0001'"), QStringList{s("李四 李四")});
    EXPECT_EQ(drive::column("SELECT 项目 FROM 票据开票数据"), QStringList{s("技术 服务收入")});
}

// The handler named on the bill stands there until the receipt commits:
// another workstation's end of his assignment, of his post or of its
// department, or his departure, waits for the receipt's commit (here: gives
// up while it is open), so no bill names as 开票人 one whose standing ended
// before it was committed. Once it is, the end goes through.
TEST_F(ReceiptTest, TheHandlersStandingIsHeldUntilTheReceiptCommits) {
    const qint64 row = planRow("C1", QDate(2025, 1, 1), "1000", s("1000"));
    contracts::ContractReceipt r = receiptOn(row, "0001", "100");
    r.handlerId = s("E2");
    const db::Db other = database()->openSecond(s("handler-ender"));
    test::waitBriefly(other);
    const QDate yesterday = QDate::currentDate().addDays(-1);
    const struct {
        const char *what, *end;
    } ends[] = {
        {"his assignment ended", "UPDATE 岗位员工new SET 离岗日期 = ? WHERE 员工代号 = 'E2'"},
        {"his post ended", "UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P2'"},
        {"he left", "UPDATE 员工档案 SET 离职日期 = ? WHERE 工号 = 'E2'"},
        {"the department ended", "UPDATE 职能部门new SET 终止日期 = ? WHERE 职能部门编号 = 'D1'"},
    };
    int triedWhileOpen = 0;
    const db::WriteResult booked = contracts::bookContractReceipt(
        db(), core::actingUser(), contractAsRead(s("C1")), r, [&] {
            for (const auto &e : ends) {
                EXPECT_THROW(other.exec(s(e.end), {yesterday}), db::DbError) << e.what;
                ++triedWhileOpen;
            }
        });
    ASSERT_TRUE(booked.isDone()) << booked.reason.toStdString();
    EXPECT_EQ(triedWhileOpen, 4);
    EXPECT_EQ(drive::column("SELECT 开票人 FROM 票据 WHERE 票据编号 = '0001'"), QStringList{s("李四")});
    EXPECT_NO_THROW(other.exec(s(ends[0].end), {yesterday}));
}

// A user of another department reaches the contract by his post's wide
// right: the grant stands until the receipt commits (its withdrawal waits,
// here gives up while the receipt is open), then goes.
TEST_F(ReceiptTest, TheWideRightThatReachesTheContractIsHeldUntilTheReceiptCommits) {
    const qint64 row = planRow("C1", QDate(2025, 1, 1), "1000", s("1000"));
    db().exec(s("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES (?, 'D2', 'P9')"),
              {contracts::kEveryDepartmentRight});
    const core::ActingUser e3 = test::logIn(db(), s("E3"), s("x"), s("D2"), s("P9"));
    const db::Db other = database()->openSecond(s("grant-withdrawer"));
    test::waitBriefly(other);
    const char *withdraw = "DELETE FROM 专项审核权限表 WHERE 部门代号 = 'D2'";
    bool triedWhileOpen = false;
    const db::WriteResult booked = contracts::bookContractReceipt(
        db(), e3, contractAsRead(s("C1")), receiptOn(row, "0001", "100"), [&] {
            EXPECT_THROW(other.exec(s(withdraw)), db::DbError);
            triedWhileOpen = true;
        });
    ASSERT_TRUE(booked.isDone()) << booked.reason.toStdString();
    EXPECT_TRUE(triedWhileOpen);
    EXPECT_EQ(balanceOf(row), s("900.00"));
    EXPECT_NO_THROW(other.exec(s(withdraw)));
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 专项审核权限表"), 0);
}

// Receipts are the register list's act, within its reach: a user without
// its grant, or of another department, books nothing.
TEST_F(ReceiptTest, ABookingNeedsTheRegistersRightAndReach) {
    const qint64 row = planRow("C1", QDate(2025, 1, 1), "1000", s("1000"));
    const core::ActingUser e3 = test::logIn(db(), s("E3"), s("x"), s("D2"), s("P9"));
    EXPECT_EQ(bookOn(row, receiptOn(row, "0001", "100"), db(), e3).reason,
              s("部门“财务处”的业务不在您的岗位的办理范围内，不能办理。请以该部门的岗位重新登录，或请系统管理员设置您的岗位的办理范围"));
    db().exec(s("DELETE FROM 岗位权限设置 WHERE 岗位代号 = 'P1'"));
    EXPECT_EQ(bookOn(row, receiptOn(row, "0001", "100")).reason, s("您现在的岗位没有“合同信息”的权限，不能办理。请以有该权限的岗位重新登录，或请系统管理员为您的岗位授权"));
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收款记录"), 0);
    EXPECT_EQ(balanceOf(row), s("1000.00"));
}

TEST_F(ReceiptTest, AmountsMustBeAboveZeroAndAddUp) {
    const qint64 row = planRow("C1", QDate(2025, 1, 1), "1000", s("1000"));
    struct Case {
        const char *name, *amount;
        std::vector<const char *> shares;
        const char *refusal;
    };
    const Case cases[] = {
        {"zero", "0", {"0"}, "收款金额必须大于0"},
        {"negative", "-5", {"-5"}, "收款金额必须大于0"},
        {"a share of zero", "100", {"100", "0"}, "本次收款金额必须大于0"},
        {"shares that do not add up", "100", {"60", "30"}, "不符"},
        {"no share at all", "100", {}, "不符"},
    };
    for (const Case &c : cases) {
        contracts::ContractReceipt r = receiptOn(row, "0001", c.amount);
        r.shares.clear();
        for (const char *a : c.shares)
            r.shares.push_back({planLine(row), *Money::parse(s(a))});
        const db::WriteResult result = bookOn(row, r);
        EXPECT_EQ(result.kind, db::WriteResult::Kind::Refused) << c.name;
        EXPECT_TRUE(result.reason.contains(s(c.refusal))) << c.name << ": " << result.reason.toStdString();
    }
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 票据 WHERE 开票日期 IS NOT NULL"), 1);  // only 0002 of the fixture
}

// The receipt window as the register opens it, shown.
class ReceiptWindowTest : public ReceiptTest {
protected:
    void SetUp() override {
        ReceiptTest::SetUp();
        const QDate today = QDate::currentDate();
        due = planRow("C1", today.addDays(-60), "1000", s("1000"));
        paid = planRow("C1", today.addDays(-40), "2000", QVariant());
        part = planRow("C1", today, "500", s("200"));
        later = planRow("C1", today.addDays(30), "3000", s("3000"));
    }
    static frm合同收款处理 *open(const char *subject = "4101", const char *payer = "甲公司", const char *number = "C1",
                             bool planView = false) {
        auto *w = form<frm合同收款处理>();
        w->open({s(number), s("技术服务合同"), s(subject), s("D1"), s("财务处"), s(payer), planView});
        w->Show();
        return w;
    }
    // Types an amount in the editor over the row's 本次收款金额, then Enter
    // when `enter`.
    static void typeInEditor(frm合同收款处理 *w, int row, const char *amount, bool enter) {
        drive::clickCell(w->MSFlexGrid1, row, 3);
        ASSERT_TRUE(w->Text2->isVisible());
        drive::type(w->Text2, s(amount));
        if (enter)
            QTest::keyClick(w->Text2, Qt::Key_Return);
    }
    // Chooses book B02 (its first free bill, 0001, fills the bill box) and
    // the method 转账.
    static void chooseBillAndMethod(frm合同收款处理 *w) {
        w->Combo5->setListIndex(w->Combo5->findText(s("B02 增值税发票")));
        w->Combo1->setListIndex(1);
    }
    qint64 due = 0, paid = 0, part = 0, later = 0;
};

TEST_F(ReceiptWindowTest, OpensWithTheRowsDueSelectedAndTheDepartmentsBooksAndPeople) {
    dlg::DialogScript script;
    frm合同收款处理 *w = open();
    FlexGrid *g = w->MSFlexGrid1;
    ASSERT_EQ(g->Rows(), 5);
    g->setCol(1);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(drive::gridRow(g, 1), (QStringList{"1", "", dates::show(today.addDays(-60)), "1000.00", "0.00", "1000.00",
                                          "1000.00", "4101", QString::number(due)}));
    EXPECT_EQ(drive::gridRow(g, 2).mid(2, 5), (QStringList{dates::show(today.addDays(-40)), "2000.00", "2000.00", "0.00", ""}));
    EXPECT_EQ(drive::gridRow(g, 3).mid(5, 2), (QStringList{"200.00", "200.00"}));  // due today
    EXPECT_EQ(drive::gridRow(g, 4).mid(5, 2), (QStringList{"3000.00", ""}));       // not due yet
    g->setRow(1);
    EXPECT_FALSE(g->CellPicture().isNull());  // the selection mark
    g->setRow(2);
    EXPECT_TRUE(g->CellPicture().isNull());
    EXPECT_EQ((std::vector<bool>{w->lines()[0].selected, w->lines()[1].selected, w->lines()[2].selected,
                                 w->lines()[3].selected}),
              (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(w->Text1->text(), s("1200.00"));
    EXPECT_EQ(w->Label1[16]->text(), s("合同总金额：6500.00   应收余额：4200.00"));
    EXPECT_EQ(w->Text9->text(), s("技术 服务收入"));
    EXPECT_EQ(w->Combo2->Text(), s("非预算"));
    EXPECT_EQ(w->Combo3->Text(), s("代收代付"));
    EXPECT_EQ(w->Combo4->Text(), s("E1 张三"));
    EXPECT_EQ(w->Combo4->ListCount(), 2);  // the vacant post brings nobody
    EXPECT_EQ(w->Combo5->ListCount(), 5);
    EXPECT_EQ(w->Combo5->ListIndex(), -1);
    EXPECT_EQ(w->Combo1->ListIndex(), -1);
    EXPECT_TRUE(w->Command1->isEnabled());
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    w->Unload();

    // A contract without plan rows; a subject that is a formula and an
    // extraction row says both.
    w = open("4104", "甲公司", "C9");
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 1);
    EXPECT_EQ(w->Label1[16]->text(), s("合同总金额：0.00   应收余额：0.00"));
    EXPECT_FALSE(w->Command1->isEnabled());
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.asked()[0].text, contracts::kFormulaSubjectMessage);
    EXPECT_EQ(script.asked()[1].text, contracts::kExtractionSubjectMessage);
    EXPECT_EQ(script.asked()[1].title, s("提示!"));
    w->Unload();

    // Plan view, opened by name: the contract and its plan only.
    Form *named = windows::open(s("frm合同收款处理"));
    named->setProperty("Text3(0).Text", s("C1"));
    named->setProperty("Text3(1).Text", s("技术服务合同"));
    named->setProperty("Text10.Text", s("4101"));
    named->setProperty("Text8.Tag", s("D1"));
    named->setProperty("Text8.Text", s("D1 财务处"));
    named->setProperty("Text5.Text", s("甲公司"));
    named->setProperty("planView", true);
    named->Show();
    w = dynamic_cast<frm合同收款处理 *>(named);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Text8->text(), s("D1 财务处"));
    EXPECT_EQ(w->Text5->text(), s("甲公司"));
    EXPECT_FALSE(w->Frame3->isVisible());
    EXPECT_FALSE(w->Command1->isVisible());
    EXPECT_FALSE(w->Command3->isVisible());
    EXPECT_EQ(w->MSFlexGrid1->height(), tw(6060));
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 5);
}

TEST_F(ReceiptWindowTest, ClicksAndSpreadingMoveTicksAmountsAndTheTotalTogether) {
    dlg::DialogScript script;
    frm合同收款处理 *w = open();
    FlexGrid *g = w->MSFlexGrid1;
    drive::clickCell(g, 1, 1);  // unselect
    EXPECT_EQ(g->TextMatrix(1, 6), QString());
    EXPECT_EQ(w->Text1->text(), s("200.00"));
    drive::clickCell(g, 4, 1);  // select a row not yet due: its whole balance
    EXPECT_EQ(g->TextMatrix(4, 6), s("3000.00"));
    EXPECT_EQ(w->Text1->text(), s("3200.00"));
    // The editor over a selected row's amount; Enter commits.
    drive::clickCell(g, 4, 3);
    ASSERT_TRUE(w->Text2->isVisible());
    drive::type(w->Text2, s("150"));
    QTest::keyClick(w->Text2, Qt::Key_Return);
    EXPECT_FALSE(w->Text2->isVisible());
    EXPECT_EQ(g->TextMatrix(4, 6), s("150"));
    EXPECT_EQ(w->Text1->text(), s("350.00"));
    EXPECT_FALSE(w->Command3->isVisible());
    // Spreading fills rows with a balance from the top; rows without one
    // are never touched, and an amount above the balances is cut to them.
    drive::type(w->Text1, s("1100"));
    drive::click(w->Command4);
    EXPECT_EQ(g->TextMatrix(1, 6), s("1000.00"));
    EXPECT_EQ(g->TextMatrix(2, 6), QString());
    EXPECT_EQ(g->TextMatrix(3, 6), s("100"));
    EXPECT_EQ(g->TextMatrix(4, 6), s("150"));  // below the stopping row: kept
    drive::type(w->Text1, s("99999"));
    drive::click(w->Command4);
    EXPECT_EQ(g->TextMatrix(4, 6), s("3000.00"));
    EXPECT_EQ(w->Text1->text(), s("4200.00"));
    w->Text1->setText(s("abc"));  // pasted: no key filter
    drive::click(w->Command4);
    EXPECT_EQ(g->TextMatrix(1, 6), s("1000.00"));
}

TEST_F(ReceiptWindowTest, ConfirmRefusesInItsOrderAndWritesNothing) {
    struct Case {
        const char *name;
        std::function<void(frm合同收款处理 *)> setUp;
        const char *message;  // "" for none
    };
    const Case cases[] = {
        {"a zero amount does nothing", [](frm合同收款处理 *w) { drive::type(w->Text1, s("0")); }, ""},
        {"a negative amount", [](frm合同收款处理 *w) { drive::type(w->Text1, s("-1200")); }, "收款金额必须大于0"},
        {"an amount with three decimals", [](frm合同收款处理 *w) { drive::type(w->Text1, s("1200.001")); },
         "不是有效的金额"},
        {"a row's amount of zero",
         [](frm合同收款处理 *w) {
             drive::clickCell(w->MSFlexGrid1, 3, 3);
             drive::type(w->Text2, s("0"));
             QTest::keyClick(w->Text2, Qt::Key_Return);
         },
         "本次收款金额必须大于0"},
        {"an amount other than the rows' sum", [](frm合同收款处理 *w) { drive::type(w->Text1, s("1100")); }, "不符"},
        {"a formula subject", [](frm合同收款处理 *w) { w->Text10->setText(s("4102")); },
         "科目是有公式项，不可使用，请更改。"},
        {"a formula and extraction subject says the formula", [](frm合同收款处理 *w) { w->Text10->setText(s("4104")); },
         "科目是有公式项，不可使用，请更改。"},
        {"no handler", [](frm合同收款处理 *w) { w->Combo4->setListIndex(-1); }, "请确定经办人"},
        {"no payer", [](frm合同收款处理 *w) { w->Text5->clear(); }, "收款单位不能为空!"},
        {"no bill", [](frm合同收款处理 *w) { w->Combo5->setListIndex(-1); }, "你未输入发票编号，请核对"},
        {"a book without free bills", [](frm合同收款处理 *w) { w->Combo5->setListIndex(w->Combo5->findText(s("B07 增值税发票"))); },
         "你未输入发票编号，请核对"},
    };
    for (const Case &c : cases) {
        dlg::DialogScript script;
        frm合同收款处理 *w = open();
        chooseBillAndMethod(w);
        c.setUp(w);
        script.clear();
        drive::click(w->Command1);
        if (*c.message) {
            ASSERT_FALSE(script.asked().empty()) << c.name;
            EXPECT_TRUE(script.asked().front().text.contains(s(c.message))) << c.name << ": "
                                                                           << script.asked().front().text.toStdString();
            EXPECT_EQ(script.asked().size(), 1u) << c.name;
        } else {
            EXPECT_TRUE(script.asked().empty()) << c.name;
        }
        EXPECT_TRUE(w->Command1->isEnabled()) << c.name;
        EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收款记录"), 0) << c.name;
        EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 票据开票数据"), 0) << c.name;
        w->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ReceiptWindowTest, AReceiptIssuesOneBillAndBooksEveryRowTakingPart) {
    dlg::DialogScript script;
    frm合同收款处理 *w = open();
    chooseBillAndMethod(w);
    EXPECT_TRUE(w->List1->isVisible());
    EXPECT_EQ(w->Text4->text(), s("0001"));
    EXPECT_TRUE(w->Text4->isReadOnly());
    // Another free bill of the book may be chosen instead.
    drive::clickItem(w->List1, s("0003"));
    EXPECT_EQ(w->Text4->text(), s("0003"));
    drive::click(w->Command1);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(w->Label2->text(), s("处理完成"));
    EXPECT_FALSE(w->Command1->isEnabled());

    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QStringList bill = drive::column(
        "SELECT 开票部门编号, 付款人, 开票人, 收款人, 收款方式, 预开 FROM 票据 WHERE 票据编号 = '0003'");
    EXPECT_EQ(bill, QStringList{s("D1 甲公司 张三 张三 转账 0")});
    EXPECT_EQ(Money::fromVariant(db().scalar(s("SELECT 金额 FROM 票据 WHERE 票据编号 = '0003'"))).toPlain(), s("1200.00"));
    EXPECT_EQ(dates::dateFromDb(db().scalar(s("SELECT 开票日期 FROM 票据 WHERE 票据编号 = '0003'"))), QDate::currentDate());
    EXPECT_EQ(drive::column("SELECT 票据编号, 入库单编号, 项目, 摘要, 科目代号 FROM 票据开票数据"),
              QStringList{s("0003 B02 技术 服务收入 合同款C1 4101")});  // the contract's name as stored
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 票据开票数据 WHERE 票据ID = ?", {billId("B02", "0003")}), 1);
    EXPECT_EQ(drive::column("SELECT 合同收款计划ID, 票据编号, 入库单编号, 科目代号 FROM 合同收款记录 ORDER BY 合同收款计划ID"),
              (QStringList{QString::number(due) + s(" 0003 B02 4101"), QString::number(part) + s(" 0003 B02 4101")}));
    EXPECT_EQ(balanceOf(due), s("0.00"));
    EXPECT_EQ(balanceOf(part), s("0.00"));
    EXPECT_EQ(balanceOf(later), s("3000.00"));
    // Loaded again: nothing is due, and the bill left the list.
    EXPECT_EQ(w->Text1->text(), s("0.00"));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 4), s("1000.00"));
    EXPECT_EQ(w->Combo5->ListIndex(), -1);
    EXPECT_EQ(w->List1->ListCount(), 0);

    // The history: one line per plan row, with the same bill; printed.
    drive::click(w->Command3);
    EXPECT_TRUE(w->Picture1->isVisible());
    ASSERT_EQ(w->MSFlexGrid2->Rows(), 3);
    EXPECT_EQ(drive::gridRow(w->MSFlexGrid2, 1).mid(2), (QStringList{"1000.00", "B02", "0003"}));
    EXPECT_EQ(w->Label1[15]->text(), s("合计收入： 1200.00"));
    print::RecordingSurface paper;
    w->Printer = &paper;
    drive::click(w->Command7);
    EXPECT_TRUE(paper.textStrings(1).contains(s("合同收款清单")));
    EXPECT_TRUE(paper.textStrings(1).contains(s("合同编号C1 截至日期") + today));
}

// The payer is the contract's as stored, whatever the list that opened the
// window read; after "changed meanwhile" the handler, method, book and bill
// the user chose stay chosen, so the next 确定 books them and not the
// window's defaults.
TEST_F(ReceiptWindowTest, ARefusalKeepsTheChoicesAndThePayerIsTheContractsOwn) {
    dlg::DialogScript script;
    frm合同收款处理 *w = open("4101", "列表读的旧名");
    EXPECT_EQ(w->Text5->text(), s("甲公司"));
    chooseBillAndMethod(w);
    drive::clickItem(w->List1, s("0003"));
    w->Combo4->setListIndex(w->Combo4->findText(s("E2 李四")));
    ASSERT_EQ(w->Combo4->Text(), s("E2 李四"));
    database()->openSecond(s("receipt-second")).exec(s("UPDATE 合同收款计划表 SET 收款金额 = 1100 WHERE ID = ?"), {due});
    drive::click(w->Command1);
    ASSERT_EQ(drive::count("SELECT COUNT(*) FROM 合同收款记录"), 0);
    ASSERT_FALSE(script.asked().empty());
    EXPECT_EQ(w->Combo4->Text(), s("E2 李四"));
    EXPECT_EQ(w->Combo1->Text(), s("转账"));
    EXPECT_EQ(w->Combo5->Text(), s("B02 增值税发票"));
    EXPECT_EQ(w->Text4->text(), s("0003"));
    script.clear();
    drive::click(w->Command1);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(drive::column("SELECT 付款人, 收款人, 收款方式 FROM 票据 WHERE 票据编号 = '0003'"),
              QStringList{s("甲公司 李四 转账")});
}

// After "changed meanwhile" the plan is read again, and only what the user
// typed since the fill stays, each on its own line: a line gone meanwhile
// goes with its typing, a line whose stored amount changed shows the stored
// one. The next 确定 with nothing typed books what is shown.
TEST_F(ReceiptWindowTest, ARefusalKeepsTheAmountsTypedOnLinesNobodyChanged) {
    dlg::DialogScript script;
    frm合同收款处理 *w = open();
    chooseBillAndMethod(w);
    FlexGrid *g = w->MSFlexGrid1;
    typeInEditor(w, 1, "300", true);  // over 1000.00
    typeInEditor(w, 3, "50", true);   // over 200.00
    drive::clickCell(g, 4, 1);        // a line not due yet, chosen
    typeInEditor(w, 4, "150", true);
    ASSERT_EQ(w->Text1->text(), s("500.00"));
    const db::Db other = database()->openSecond(s("receipt-lines"));
    other.exec(s("UPDATE 合同收款计划表 SET 余额 = 150 WHERE ID = ?"), {part});
    other.exec(s("DELETE FROM 合同收款计划表 WHERE ID = ?"), {paid});
    drive::click(w->Command1);
    ASSERT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
    ASSERT_EQ(drive::count("SELECT COUNT(*) FROM 合同收款记录"), 0);
    ASSERT_EQ(g->Rows(), 4);
    EXPECT_EQ(drive::gridColumn(g, 6), (QStringList{s("300"), s("150.00"), s("150")}));
    EXPECT_EQ(w->Text1->text(), s("600.00"));
    script.clear();
    drive::click(w->Command1);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(balanceOf(due), s("700.00"));
    EXPECT_EQ(balanceOf(part), s("0.00"));
    EXPECT_EQ(balanceOf(later), s("2850.00"));
}

// An amount typed in the editor and not yet entered goes to the line the
// editor was opened on, whatever moves the grid's row or is pressed next;
// it is never dropped, nor put on another line.
TEST_F(ReceiptWindowTest, AnAmountTypedAndNotEnteredStaysWithItsLine) {
    dlg::DialogScript script;
    frm合同收款处理 *w = open();
    chooseBillAndMethod(w);
    FlexGrid *g = w->MSFlexGrid1;
    typeInEditor(w, 1, "300", false);
    test::pressCellReleaseOutside(g, 4, 3);
    EXPECT_EQ(drive::gridColumn(g, 6), (QStringList{s("300"), QString(), s("200.00"), QString()}));
    typeInEditor(w, 1, "310", false);
    test::arrowInGrid(g, Qt::Key_Down);
    EXPECT_EQ(g->TextMatrix(1, 6), s("310"));
    typeInEditor(w, 1, "320", false);
    drive::clickCell(g, 3, 3);  // the editor moves to another line
    EXPECT_EQ(g->TextMatrix(1, 6), s("320"));
    drive::type(w->Text2, s("50"));
    drive::click(w->Command1);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(balanceOf(due), s("680.00"));
    EXPECT_EQ(balanceOf(part), s("150.00"));
}

TEST_F(ReceiptWindowTest, AFailureHalfWayLeavesNothing) {
    dlg::DialogScript script;
    frm合同收款处理 *w = open();
    chooseBillAndMethod(w);
    // The receipt records cannot be written: the bill is issued and its
    // line written first, then the failure comes.
    db().exec(s("ALTER TABLE 合同收款记录 RENAME TO 合同收款记录_away"));
    drive::click(w->Command1);
    db().exec(s("ALTER TABLE 合同收款记录_away RENAME TO 合同收款记录"));
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_TRUE(w->Command1->isEnabled());
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 票据 WHERE 票据编号 = '0001' AND 开票日期 IS NULL"), 1);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 票据开票数据"), 0);
    EXPECT_EQ(balanceOf(due), s("1000.00"));
    EXPECT_EQ(balanceOf(part), s("200.00"));
    // A bill taken meanwhile: told, nothing written, the free bills listed anew.
    db().exec(s("UPDATE 票据 SET 开票日期 = ? WHERE 票据编号 = '0001'"), {QDate(2026, 1, 1)});
    script.clear();
    drive::click(w->Command1);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_TRUE(script.lastText().contains(s("0001"))) << script.lastText().toStdString();
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收款记录"), 0);
    EXPECT_EQ(balanceOf(due), s("1000.00"));
    EXPECT_EQ(drive::items(w->List1), QStringList{s("0003")});
    EXPECT_EQ(w->Text4->text(), s("0003"));
    EXPECT_TRUE(w->Command1->isEnabled());
}

// Only a row that still owes money is due: an overpaid one is not selected
// (it would book a negative amount). A third decimal is refused by 分摊 as by
// 确定.
TEST_F(ReceiptWindowTest, AnOverpaidRowIsNotDueAndSpreadingRefusesAThirdDecimal) {
    db().exec(s("UPDATE 合同收款计划表 SET 余额 = -10 WHERE ID = ?"), {part});
    frm合同收款处理 *w = open();
    EXPECT_FALSE(w->lines()[2].selected);
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(3, 6), QString());
    EXPECT_EQ(w->Text1->text(), s("1000.00"));
    dlg::DialogScript script;
    drive::type(w->Text1, s("100.005"));
    drive::click(w->Command4);
    EXPECT_EQ(script.texts(), QStringList{s("收款金额不是有效的金额（最多两位小数），请核对")});
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 6), s("1000.00"));
}

// The handler is named on the bill as its issuer and receiver: only holders
// who may act in the department now are offered, not the holder of a post
// that has ended nor one who has left.
TEST_F(ReceiptWindowTest, OnlyStandingHoldersAreOfferedAsHandlers) {
    test::OrgBuilder org(db());
    org.employee(s("E4"), s("赵六"), s("x"));
    org.post(s("P4"), s("旧岗"), s("D1"), s("E4"));
    db().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P4'"), {QDate(2020, 1, 1)});
    org.employee(s("E5"), s("孙七"), s("x"), QDate(2025, 6, 30));
    org.post(s("P5"), s("出纳"), s("D1"), s("E5"));
    frm合同收款处理 *w = open();
    QStringList handlers;
    for (int i = 0; i < w->Combo4->ListCount(); ++i)
        handlers << w->Combo4->List(i);
    EXPECT_EQ(handlers, (QStringList{s("E1 张三"), s("E2 李四")}));
}

// Between the bill and the end the status line names the receipt records:
// a failure while they are written leaves it there.
TEST_F(ReceiptWindowTest, TheStatusLineNamesTheStepUnderWay) {
    dlg::DialogScript script;
    frm合同收款处理 *w = open();
    chooseBillAndMethod(w);
    {
        test::FailingWrite failing(s("合同收款记录"), s("INSERT"), s("1 = 1"));
        drive::click(w->Command1);
    }
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(w->Label2->text(), s("正在处理收款记录........."));
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 票据开票数据"), 0);
    script.clear();
    drive::click(w->Command1);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(w->Label2->text(), s("处理完成"));
}

TEST_F(ReceiptWindowTest, TheSubjectChosenInTheBrowserComesBackWithTicksAndAmountsKept) {
    dlg::DialogScript script;
    frm合同收款处理 *w = open();
    chooseBillAndMethod(w);
    drive::clickCell(w->MSFlexGrid1, 3, 3);
    drive::type(w->Text2, s("150"));
    QTest::keyClick(w->Text2, Qt::Key_Return);
    QStringList seenTree;
    QString seenKind, seenCategory, seenDepartment;
    // The browser is answered once its modal loop runs.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (Form *f : Form::loadedForms())
            if (auto *b = dynamic_cast<frm财务科目浏览 *>(f); b && b->isModalShown() && b->isVisible()) {
                poll.stop();
                seenKind = b->property("Text1(0).Tag").toString();
                seenCategory = b->property("Text1(1).Tag").toString();
                seenDepartment = b->Tag;
                seenTree = QStringList{QString::number(b->TreeView1->Nodes().Count())};
                Node *n = b->TreeView1->Nodes().Item(s("$4103"));
                if (n) {
                    n->EnsureVisible();
                    QTest::mouseClick(b->TreeView1->viewport(), Qt::LeftButton, {},
                                      b->TreeView1->visualItemRect(n->item()).center());
                    b->Command1_Click();
                }
                if (b->isModalShown())
                    b->Command2_Click();
                return;
            }
    });
    poll.start();
    drive::click(w->Command5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(seenKind, s("非预算"));
    EXPECT_EQ(seenCategory, s("代收代付"));
    EXPECT_EQ(seenDepartment, s("D1"));
    EXPECT_EQ(seenTree, QStringList{s("5")});  // 41 and its four subjects
    EXPECT_EQ(w->Text10->text(), s("4103"));
    EXPECT_EQ(w->Text9->text(), s("租金收入"));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 7), s("4103"));
    // The budget check ran on the new subject.
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.lastText(), contracts::kExtractionSubjectMessage);
    // Ticks, amounts, book and bill as they were.
    EXPECT_EQ(w->lines()[0].amount, s("1000.00"));
    EXPECT_EQ(w->lines()[2].amount, s("150"));
    EXPECT_TRUE(w->lines()[2].selected);
    EXPECT_EQ(w->Text1->text(), s("1150.00"));
    EXPECT_EQ(w->Combo5->Text(), s("B02 增值税发票"));
    EXPECT_EQ(w->Text4->text(), s("0001"));
}

}  // namespace
}  // namespace receipts
