// The single-screen receipt of register contracts: the contracts offered,
// the open amounts of a plan, ticking rows into the total, and saving a
// receipt or a bill issued ahead of the money.
#include "contracts/ContractReceiptData.h"
#include "contracts/ContractReceiptScreenData.h"
#include "contracts/ContractReceiptScreenWindow.h"
#include "contracts/ContractRegisterData.h"
#include "contracts/ReceiptFixture.h"
#include "contracts/ContractActing.h"
#include "platform/db/GuardedWrite.h"
#include "support/LogIn.h"

#include <latch>
#include <stdexcept>
#include <thread>

namespace receipts {
namespace {

// 张三 at P1 keeps the register of his department, as the log-in makes him.
core::ActingUser registerClerk() {
    db::Db::shared().exec(s("DELETE FROM 岗位员工new WHERE 员工代号 = 'E1'"));
    db::Db::shared().exec(s("DELETE FROM 岗位权限设置 WHERE 组代号 = 'GREG'"));
    db::Db::shared().exec(s("DELETE FROM GroupPrivilege WHERE GroupID = 'GREG'"));
    test::OrgBuilder org(db::Db::shared());
    org.assign(s("E1"), s("P1"), true);
    org.grant(s("GREG"), s("P1"));
    org.privilege(s("GREG"), contracts::kRegisterRight.control, true);
    return test::logIn(db::Db::shared(), s("E1"), s("x"), s("D1"), s("P1"));
}

// The register list's row of the contract, for its deletion.
contracts::reg::ListRow registerRow(qint64 id) {
    contracts::reg::ListQuery q;
    q.filter = contracts::reg::ListFilter::All;
    q.department = s("D1");
    for (const contracts::reg::ListRow &r : contracts::reg::registerList(db::Db::shared(), q))
        if (r.c.id == id)
            return r;
    throw db::DbError(-1, s("合同不在列表中"));
}

class ScreenTest : public ReceiptTest {
protected:
    void SetUp() override {
        ReceiptTest::SetUp();
        db().exec(s("INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别, 对应科目) VALUES"
                    " ('SK', '技术服务', '收款合同', '4101'), ('FK', '采购', '付款合同', '')"));
        contract("S-002", "培训合同", "SK", "D1");
        contract("S-001", "咨询合同", "SK", "D1");
        contract("S-003", "后勤合同", "SK", "D2");
        contract("F-001", "采购合同", "FK", "D1");
        contract("X-001", "无类型合同", "ZZ", "D1");
        for (const auto &[amount, date] : {std::pair{"3000", QDate(2025, 3, 1)}, {"1000", QDate(2025, 1, 1)},
                                           {"2000", QDate(2025, 2, 1)}})
            db().exec(s("INSERT INTO 收款计划表 (合同编号, 收款日期, 收款金额, 收款条件) VALUES ('S-001', ?, ?, '验收后')"),
                      {date, s(amount)});
        bill("B21", "2002");
    }
    // A contract in force.
    static qint64 contract(const char *number, const char *name, const char *type, const char *dept) {
        return db().insertReturningId(
            s("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对方单位, 对应部门, 合同状态, 合同生效日期)"
              " VALUES (?, ?, ?, '乙公司', ?, '履行中', ?)"),
            {s(number), s(name), s(type), s(dept), QDate(2025, 1, 1)});
    }
    static frm合同收款 *open() {
        auto *w = form<frm合同收款>();
        w->Show();
        return w;
    }
    // Chooses the contract S-001, ticks its first open row, and picks
    // 发票, book B21 (bill 2001) and 转账.
    static void fill(frm合同收款 *w) {
        w->Combo1->setListIndex(0);
        drive::clickCell(w->MSFlexGrid1, 1, 2);
        w->Combo3->setListIndex(0);
        w->Combo5->setListIndex(w->Combo5->findText(s("B21 增值税发票")));
        w->Combo2->setListIndex(1);
    }
    static QStringList openAmounts(frm合同收款 *w) { return drive::gridColumn(w->MSFlexGrid1, 4); }
    // The free bill of a book as its list offers it.
    static db::Image<contracts::BillToIssue> freeBill(const char *book, const QString &number) {
        for (const contracts::FreeBill &b : contracts::ListUnissuedBills(db(), s(book)))
            if (b.number == number)
                return *b.image;
        throw std::runtime_error("the bill is not free");
    }
    // The receipt contract as the list read it for a user who may book on
    // every one.
    static db::Image<contracts::ContractOnScreen> listed(const QString &number) {
        db().exec(s("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('读', 'D1', 'P1')"));
        const auto contracts =
            contracts::readReceiptContracts(db(), s("E1"), s("D1"), s("P1"));
        db().exec(s("DELETE FROM 专项审核权限表 WHERE 类型 = '读'"));
        for (const contracts::ReceiptContract &c : contracts)
            if (c.number == number)
                return *c.image;
        throw std::runtime_error("no such receipt contract");
    }
    // A receipt of 10 on bill 2001 of the shared book B21, paid by 转账.
    static contracts::ScreenReceipt receiptOn(const char *book = "B21", const char *number = "2001") {
        return {freeBill(book, s(number)), s("发票"), s("转账"), QDate(2026, 1, 1), Money::fromInt(10), false};
    }
    // Saved on the contract by the session's user, 张三 at 处长 of D1.
    static db::WriteResult save(const char *contract, const contracts::ScreenReceipt &r) {
        return contracts::saveScreenReceipt(db(), core::actingUser(), listed(s(contract)), r);
    }
};

// The bill is dated with a date the window's date box offers (none is no
// date, nor one beyond its calendar), and its subject is one of the list:
// what a stored type names otherwise is refused, and nothing is issued.
TEST_F(ScreenTest, ABillTakesOnlyADateTheWindowOffersAndASubjectOfTheList) {
    frm合同收款 *w = open();
    const QDate first = w->DTPicker1->MinDate(), last = w->DTPicker1->MaxDate();
    w->Unload();
    const QString outside = s("收款日期%1不在%2至%3之间，请另选日期");
    struct Case {
        const char *name;
        QDate date;
        QString refusal;
    };
    const Case cases[] = {
        {"no date", QDate(), s("请选择收款日期")},
        {"the day before the box's first", first.addDays(-1),
         outside.arg(dates::show(first.addDays(-1)), dates::show(first), dates::show(last))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        contracts::ScreenReceipt r = receiptOn();
        r.date = c.date;
        const db::WriteResult result = save("S-001", r);
        EXPECT_EQ(result.kind, db::WriteResult::Kind::Refused);
        EXPECT_EQ(result.reason, c.refusal);
    }
    db().exec(s("UPDATE 合同类型 SET 对应科目 = 'NOSUCH' WHERE 合同类型编号 = 'SK'"));
    EXPECT_EQ(save("S-001", receiptOn()).reason, s("科目代号“NOSUCH”不存在"));
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 票据 WHERE 开票部门编号 IS NOT NULL OR 付款人 IS NOT NULL"), 0);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 票据开票数据") + drive::count("SELECT COUNT(*) FROM 实际收款表"), 0);
    db().exec(s("UPDATE 合同类型 SET 对应科目 = '4101' WHERE 合同类型编号 = 'SK'"));
    contracts::ScreenReceipt early = receiptOn();
    early.date = first;
    ASSERT_TRUE(save("S-001", early).isDone());
    EXPECT_EQ(dates::dateFromDb(db().scalar(s("SELECT 开票日期 FROM 票据 WHERE 票据编号 = '2001'"))), first);
}

TEST_F(ScreenTest, OpenAmountsSpendTheReceivedTotalOnThePlanFromTheFirstRow) {
    std::vector<contracts::ReceiptPlanEntry> plan;
    for (const char *a : {"1000", "2000", "3000"})
        plan.push_back({0, {}, {}, *Money::parse(s(a)), {}});
    struct Case {
        const char *received;
        QStringList open;
    };
    for (const Case &c : {Case{"0", {"1000.00", "2000.00", "3000.00"}}, Case{"1000", {"2000.00", "3000.00"}},
                          Case{"1500", {"1500.00", "3000.00"}}, Case{"6000", {}}, Case{"7000", {}},
                          Case{"-100", {"1000.00", "2000.00", "3000.00"}}}) {
        QStringList open;
        for (const auto &row : contracts::openPlanRows(plan, *Money::parse(s(c.received))))
            open << row.open.toPlain();
        EXPECT_EQ(open, c.open) << c.received;
    }
    // In the window: the plan by date, with what was received.
    db().exec(s("INSERT INTO 实际收款表 (合同编号, 收款金额) VALUES ('S-001', 1000), ('S-001', 500)"));
    dlg::DialogScript script;
    frm合同收款 *w = open();
    w->Combo1->setListIndex(0);
    EXPECT_EQ(openAmounts(w), (QStringList{"1500.00", "3000.00"}));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 3), s("2025-02-01"));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 5), s("验收后"));
    EXPECT_EQ(w->Text2->text(), s("乙公司"));
    EXPECT_TRUE(script.asked().empty());
}

TEST_F(ScreenTest, TheSpecialRightListsEveryReceiptContractOthersTheirDepartmentsOnly) {
    const auto listed = [] {
        QStringList out;
        for (const auto &c : contracts::readReceiptContracts(db(), core::logon().LogonUserId, core::logon().LogonDeptCode, core::logon().LogonPostCode))
            out << c.item();
        return out;
    };
    EXPECT_EQ(listed(), (QStringList{"S-001 咨询合同", "S-002 培训合同"}));
    // A row with an empty post grants nothing; one of the user's post, of any kind, grants all.
    db().exec(s("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('任意', 'D1', '')"));
    EXPECT_EQ(listed().size(), 2);
    db().exec(s("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('任意', 'D1', 'P1')"));
    EXPECT_EQ(listed(), (QStringList{"S-001 咨询合同", "S-002 培训合同", "S-003 后勤合同"}));
    frm合同收款 *w = open();
    EXPECT_EQ(w->Combo1->ListCount(), 3);
    w->Unload();
    // Nor the right of a post its holder has left.
    db().exec(s("UPDATE 员工档案 SET 离职日期 = ? WHERE 工号 = 'E1'"), {QDate(2025, 1, 1)});
    EXPECT_EQ(listed().size(), 2);
    db().exec(s("UPDATE 员工档案 SET 离职日期 = NULL WHERE 工号 = 'E1'"));
    // Saving on another department's contract without the right is refused
    // by the save itself.
    db().exec(s("DELETE FROM 专项审核权限表"));
    EXPECT_EQ(save("S-003", receiptOn()).reason, s("合同S-003不是您可以收款的收款合同"));
    bill("B01", "0101");
    // A book of another kind of type: not one D1 may issue from here.
    EXPECT_EQ(save("S-001", receiptOn("B01", "0101")).reason, s("票据簿B01不是本部门可以开票的票据簿"));
    contracts::ScreenReceipt r = receiptOn();
    r.method = s("支票");  // no method of the list
    EXPECT_EQ(save("S-001", r).reason, s("收款方式“支票”不存在"));
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 票据开票数据"), 0);
    r.method = s("转账");
    EXPECT_TRUE(save("S-001", r).isDone());
}

TEST_F(ScreenTest, ASaveIssuesTheBillRecordsTheReceiptAndRebuildsTheGrid) {
    dlg::DialogScript script;
    frm合同收款 *w = open();
    fill(w);
    EXPECT_EQ(w->Text1[0]->text(), s("1000.00"));
    w->MSFlexGrid1->setRow(1);
    EXPECT_EQ(w->MSFlexGrid1->CellBackColor(), RGB(187, 204, 250));
    drive::clickCell(w->MSFlexGrid1, 1, 2);  // unticked again
    EXPECT_EQ(w->Text1[0]->text(), s("0.00"));
    EXPECT_EQ(w->MSFlexGrid1->CellBackColor(), w->MSFlexGrid1->BackColor());
    drive::clickCell(w->MSFlexGrid1, 1, 2);
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 1), s("√"));
    EXPECT_EQ(drive::items(w->List1), (QStringList{"2001", "2002"}));
    drive::click(w->Command7);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(drive::column("SELECT 合同编号, 入库单编号, 票据编号 FROM 实际收款表"), QStringList{s("S-001 B21 2001")});
    EXPECT_EQ(drive::column("SELECT 开票部门编号, 付款人, 开票人, 收款人, 收款方式, 预开 FROM 票据 WHERE 票据编号 = '2001'"),
              QStringList{s("D1 乙公司 张三 张三 转账 1")});  // 预开 is left as it was
    EXPECT_EQ(drive::column("SELECT 摘要, 科目代号 FROM 票据开票数据"), QStringList{s("合同[S-001 咨询合同]收款 4101")});
    EXPECT_EQ(w->Text1[0]->text(), s("0.00"));
    EXPECT_EQ(openAmounts(w), (QStringList{"2000.00", "3000.00"}));
    EXPECT_EQ(drive::items(w->List1), QStringList{s("2002")});
    EXPECT_EQ(w->List1->ListIndex(), -1);
    drive::click(w->Command7);
    EXPECT_EQ(script.lastText(), s("请选择票据"));
}

// The total is the chosen contract's: what was ticked of the contract chosen
// before is never booked on the next one.
TEST_F(ScreenTest, AnotherContractStartsItsTotalFromItsOwnTicks) {
    db().exec(s("INSERT INTO 收款计划表 (合同编号, 收款日期, 收款金额, 收款条件) VALUES ('S-002', ?, 500, '验收后')"),
              {QDate(2025, 4, 1)});
    dlg::DialogScript script;
    frm合同收款 *w = open();
    fill(w);
    drive::clickCell(w->MSFlexGrid1, 2, 2);
    drive::clickCell(w->MSFlexGrid1, 3, 2);
    ASSERT_EQ(w->Text1[0]->text(), s("6000.00"));
    int other = -1;
    for (int i = 0; i < w->Combo1->ListCount(); ++i)
        if (w->Combo1->List(i).startsWith(s("S-002")))
            other = i;
    ASSERT_GE(other, 0);
    w->Combo1->setListIndex(other);
    EXPECT_EQ(w->Text1[0]->text(), s("0.00"));
    drive::clickCell(w->MSFlexGrid1, 1, 2);
    EXPECT_EQ(w->Text1[0]->text(), s("500.00"));
    drive::click(w->Command7);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(drive::column("SELECT 合同编号 || ' ' || CAST(CAST(收款金额 AS INTEGER) AS VARCHAR(20)) FROM 实际收款表"),
              QStringList{s("S-002 500")});
}

// A typed total that is no amount is refused when a row is ticked, as the
// save refuses it: never replaced by the rows' total.
TEST_F(ScreenTest, ATypedTotalWithAThirdDecimalIsRefusedNotReplaced) {
    frm合同收款 *w = open();
    w->Combo1->setListIndex(0);
    drive::type(w->Text1[0], s("1500.005"));
    dlg::DialogScript script;
    drive::clickCell(w->MSFlexGrid1, 2, 2);
    EXPECT_EQ(script.texts(), QStringList{s("合计金额必须是大于0的金额（最多两位小数）")});
    EXPECT_EQ(w->Text1[0]->text(), s("1500.005"));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(2, 1), QString());
    drive::type(w->Text1[0], s("1500"));
    script.clear();
    drive::clickCell(w->MSFlexGrid1, 2, 2);
    EXPECT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
    EXPECT_EQ(w->Text1[0]->text(), s("3500.00"));
}

TEST_F(ScreenTest, APreIssueWritesTheBillWithoutReceipt) {
    dlg::DialogScript script;
    frm合同收款 *w = open();
    fill(w);
    w->Check2->setChecked(true);
    drive::click(w->Command7);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 实际收款表"), 0);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 票据 WHERE 票据编号 = '2001' AND 开票日期 IS NOT NULL"
                           " AND 收款日期 IS NULL AND 收款人 IS NULL"),
              1);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 票据开票数据"), 1);
    EXPECT_EQ(openAmounts(w), (QStringList{"1000.00", "2000.00", "3000.00"}));
}

TEST_F(ScreenTest, SaveRefusesWhatItCannotBook) {
    struct Case {
        const char *name;
        std::function<void(frm合同收款 *)> setUp;
        const char *message;
    };
    const Case cases[] = {
        {"no receipt method", [](frm合同收款 *w) { w->Combo2->setListIndex(-1); }, "请选择收款方式!"},
        {"a bill type changed: the bills go with the books", [](frm合同收款 *w) { w->Combo3->setListIndex(1); },
         "请选择票据"},
        {"a book without free bills", [](frm合同收款 *w) { w->Combo5->setListIndex(-1); }, "请选择票据"},
        {"an injection in the total", [](frm合同收款 *w) { w->Text1[0]->setText(s("0); DELETE FROM 票据; --")); },
         "合计金额必须是大于0的金额"},
        {"a zero total", [](frm合同收款 *w) { w->Text1[0]->setText(s("0.00")); }, "合计金额必须是大于0的金额"},
        {"a negative total", [](frm合同收款 *w) { w->Text1[0]->setText(s("-5")); }, "合计金额必须是大于0的金额"},
        {"a typed contract", [](frm合同收款 *w) { w->Combo1->setEditText(s("S-009 别的")); }, "请选择合同"},
    };
    for (const Case &c : cases) {
        dlg::DialogScript script;
        frm合同收款 *w = open();
        fill(w);
        c.setUp(w);
        drive::click(w->Command7);
        ASSERT_EQ(script.asked().size(), 1u) << c.name;
        EXPECT_TRUE(script.lastText().contains(s(c.message))) << c.name << ": " << script.lastText().toStdString();
        EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 票据开票数据"), 0) << c.name;
        EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 票据"), 7) << c.name;
        w->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Bill type change empties the books and the bills.
    frm合同收款 *w = open();
    fill(w);
    w->Combo3->setListIndex(1);
    EXPECT_EQ(w->List1->ListCount(), 0);
    EXPECT_EQ(w->Combo5->ListCount(), 1);  // B06, the receipt book
}

// A bill issued ahead of the money records no receipt, yet it is the
// contract's: the contract is not deleted under it (so no later contract of
// its number takes it over), also for a line written before lines named
// their contract, which its summary names.
TEST_F(ScreenTest, AContractWhoseBillWasIssuedAheadIsNotDeleted) {
    contracts::ScreenReceipt r = receiptOn();
    r.preIssue = true;
    ASSERT_TRUE(save("S-001", r).isDone());
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 实际收款表"), 0);
    const qint64 id = db().scalar(s("SELECT ID FROM 合同信息 WHERE 合同编号 = 'S-001'")).toLongLong();
    const core::ActingUser clerk = registerClerk();
    const auto deleteIt = [id, &clerk] { return contracts::reg::deleteContract(db(), clerk, registerRow(id)); };
    EXPECT_EQ(deleteIt().reason, contracts::reg::kHasRecords);
    db().exec(s("UPDATE 票据开票数据 SET 合同ID = NULL"));
    EXPECT_EQ(deleteIt().reason, contracts::reg::kHasRecords);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同信息 WHERE 合同编号 = 'S-001'"), 1);
}

// A receipt booked on one workstation while another deletes the contract,
// in either receipt window: the deletion finds the receipt and refuses, or
// the receipt finds the contract gone; never a receipt or plan row left
// behind for the next contract of that number.
TEST_F(ScreenTest, AReceiptAndTheContractsDeletionAtOnceLeaveNoOrphans) {
    enum class Window { Plan, Screen };
    const core::ActingUser clerk = registerClerk();
    for (const Window window : {Window::Plan, Window::Screen}) {
        for (int round = 0; round < 10; ++round) {
            const QString number = s("R%1-%2").arg(int(window)).arg(round);
            const qint64 id = contract(number.toUtf8().constData(), "竞争", "SK", "D1");
            const qint64 row = db().insertReturningId(
                window == Window::Plan ? s("INSERT INTO 合同收款计划表 (合同编号, 收款金额, 余额) VALUES (?, 100, 100)")
                                       : s("INSERT INTO 收款计划表 (合同编号, 收款金额) VALUES (?, 100)"),
                {number});
            const QString billNumber = s("9%1%2").arg(int(window)).arg(round, 3, 10, QLatin1Char('0'));
            bill("B21", billNumber.toUtf8().constData());
            const db::Image<contracts::BillToIssue> free = freeBill("B21", billNumber);
            const core::ActingUser user = core::actingUser();
            const std::optional<contracts::ReceivableContract> receivable = contracts::loadReceivableContract(db(), number);
            const std::vector<contracts::ReceiptPlanRow> plan = contracts::readReceiptPlan(db(), number);
            const db::Image<contracts::ContractOnScreen> onScreen = listed(number);
            std::latch ready(2);
            db::WriteResult receipt, deletion;
            const auto onOwn = [&](const char *what, const std::function<db::WriteResult(const db::Db &)> &act,
                                   db::WriteResult &result) {
                const QString name = s("%1-%2-%3").arg(s(what)).arg(int(window)).arg(round);
                {
                    const db::Db own = db::Db::open(database()->settings(), name);
                    ready.arrive_and_wait();
                    result = act(own);
                }
                db::Db::close(name);
            };
            std::thread a(onOwn, "receipt", [&](const db::Db &own) {
                const Money amount = Money::fromUnits(1000000);
                if (window == Window::Screen)
                    return contracts::saveScreenReceipt(
                        own, user, onScreen, {free, s("发票"), s("转账"), QDate(2026, 3, 1), amount, false});
                return contracts::bookContractReceipt(own, user, *receivable->image,
                                                      {free, s("E1"), s("乙公司"), s("转账"), QDate(2026, 3, 1), amount,
                                                       {}, {{*plan.front().image, amount}}});
            }, std::ref(receipt));
            const auto handle = registerRow(id);
            std::thread b(onOwn, "delete", [&](const db::Db &own) {
                return contracts::reg::deleteContract(own, clerk, handle);
            }, std::ref(deletion));
            a.join();
            b.join();
            SCOPED_TRACE(number.toStdString());
            EXPECT_NE(receipt.isDone(), deletion.isDone()) << receipt.reason.toStdString() << deletion.reason.toStdString();
            if (deletion.isDone()) {
                if (window == Window::Plan) {
                    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收款记录 WHERE 合同收款计划ID = ?", {row}), 0);
                }
                EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 实际收款表 WHERE 合同编号 = ?", {number}), 0);
                EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收款计划表 WHERE 合同编号 = ?", {number}) +
                              drive::count("SELECT COUNT(*) FROM 收款计划表 WHERE 合同编号 = ?", {number}),
                          0);
            }
        }
    }
}

}  // namespace
}  // namespace receipts
