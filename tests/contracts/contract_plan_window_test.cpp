// The receipt and payment plan window driven as a user does: modes, the edit
// panel, saving, deleting, clearing, the guards for booked instalments and
// for rows another workstation changed, and the generation panel.
#include "contracts/ContractPlansFixture.h"
#include "support/AfterCommit.h"
#include "support/GridMoves.h"

using namespace plans;
using drive::click;
using drive::column;
using drive::count;

namespace {

void putRow(frm合同收付款计划设置 *w, const QDate &d, const char *amount, const char *balance = nullptr,
            const char *condition = "") {
    w->DTPicker1->setValue(d);
    drive::type(w->Text1, s(amount));
    if (balance)
        drive::type(w->Text2, s(balance));
    w->Text3->setPlainText(s(condition));
    click(w->Command1);
}

}  // namespace

TEST_F(ContractPlansTest, CaptionChoosesTheTableAndLoadingShowsThePlanByDate) {
    addReceipt("HT-1", QDate(2025, 6, 1), "200");
    addReceipt("HT-1", QDate(2025, 3, 1), "100");
    addReceipt("HT-2", QDate(2025, 3, 1), "999");
    addPayment("HT-1", QDate(2025, 4, 1), "50");
    struct Case {
        const char *caption;
        QStringList rows;
        bool addMode;
    };
    const Case cases[] = {
        {"合同收款计划设置", {s("1|HT-1|2025-03-01|100.00|100.00"), s("2|HT-1|2025-06-01|200.00|200.00")}, false},
        {"合同付款计划设置", {s("1|HT-1|2025-04-01|50.00|50.00")}, false},
        {"别的标题", {s("1|HT-1|2025-04-01|50.00|50.00")}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        auto *w = openPlan(c.caption);
        EXPECT_EQ(gridRows(w->MSFlexGrid1, 0, 4), c.rows);
        EXPECT_EQ(w->inAddMode(), c.addMode);
        EXPECT_EQ(w->MSFlexGrid1->ColWidth(6), 0);
        // The panel shows the last row, its date included.
        EXPECT_EQ(w->Text1->text(), c.rows.last().section(QLatin1Char('|'), 3, 3));
        EXPECT_EQ(dates::show(w->DTPicker1->Value()), c.rows.last().section(QLatin1Char('|'), 2, 2));
        drive::unloadAll();
    }
    auto *empty = openPlan("合同收款计划设置", "HT-9");
    EXPECT_EQ(empty->MSFlexGrid1->Rows(), 1);
    EXPECT_TRUE(empty->inAddMode());
    EXPECT_TRUE(empty->Text1->text().isEmpty());
}

TEST_F(ContractPlansTest, RowsEnteredEditedAndDeletedReachTheTableOnlyAsTheButtonsSay) {
    dlg::DialogScript script;
    auto *w = openPlan("合同收款计划设置");
    putRow(w, QDate(2025, 1, 10), "100", nullptr, "签约后");
    putRow(w, QDate(2025, 2, 10), "200", "");  // 余额 emptied after the amount: NULL
    putRow(w, QDate(2025, 3, 10), "300");
    ASSERT_EQ(w->MSFlexGrid1->Rows(), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同收款计划表"), 0);

    // An unsaved row deleted touches no table.
    w->MSFlexGrid1->setRow(3);
    script.answer(dlg::vbYes);
    click(w->Command3);
    EXPECT_EQ(gridRows(w->MSFlexGrid1, 0, 3), (QStringList{s("1|HT-1|2025-01-10|100.00"), s("2|HT-1|2025-02-10|200.00")}));

    click(w->Command8);
    EXPECT_EQ(script.lastText(), s("计划保存完成"));
    click(w->Command8);  // the IDs were written back: nothing is inserted again
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同收款计划表"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同收款计划表 WHERE 合同编号 = 'HT-1' AND 收款金额 = 100 AND 余额 = 100"
                    " AND 收款条件 = '签约后'"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同收款计划表 WHERE 余额 IS NULL AND 收款条件 IS NULL"), 1);

    // Edit mode: a click takes the row into the panel, 计划确定 overwrites it.
    drive::clickCell(w->MSFlexGrid1, 2, 1);
    EXPECT_FALSE(w->inAddMode());
    EXPECT_EQ(w->Text1->text(), s("200.00"));
    drive::type(w->Text1, s("250"));
    click(w->Command1);
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 3);
    click(w->Command8);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同收款计划表 WHERE 收款金额 = 250 AND 余额 = 250"), 1);

    // A saved row deleted is gone at once, without 计划保存.
    drive::clickCell(w->MSFlexGrid1, 1, 1);
    script.answer(dlg::vbYes);
    click(w->Command3);
    EXPECT_EQ(script.lastText(), s("确定要删除2025-01-10的收/付款计划吗？"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同收款计划表"), 1);

    // Clearing deletes the rows the window shows: one another user added
    // meanwhile is told and shown first, then cleared with the others.
    addReceipt("HT-1", QDate(2026, 1, 1), "5");
    script.answer(dlg::vbYes);
    click(w->Command9);
    EXPECT_EQ(script.lastText(), s("合同HT-1的计划已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同收款计划表"), 2);
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 3);
    script.answer(dlg::vbYes);
    click(w->Command9);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同收款计划表"), 0);
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 1);
    EXPECT_FALSE(w->inAddMode());
    // Edit mode with an empty grid: 计划确定 adds nothing.
    putRow(w, QDate(2025, 1, 1), "1");
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 1);
}

TEST_F(ContractPlansTest, AmountsThatAreNoAmountAreRefusedAtConfirmation) {
    dlg::DialogScript script;
    auto *w = openPlan("合同付款计划设置");
    struct Case {
        const char *amount, *balance, *message;
    };
    const Case cases[] = {
        {"", nullptr, "请输入付款金额！"},
        {"10.005", nullptr, "付款金额不是有效的金额（最多两位小数）"},
        {"abc", nullptr, "付款金额不是有效的金额（最多两位小数）"},
        {"10", "1x", "余额不是有效的金额（最多两位小数）"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        putRow(w, QDate(2025, 1, 1), c.amount, c.balance);
        EXPECT_EQ(script.lastText(), s(c.message));
        EXPECT_EQ(w->MSFlexGrid1->Rows(), 1);
    }
}

TEST_F(ContractPlansTest, BookedInstalmentsAreNeverDeleted) {
    const qint64 received = addReceipt("HT-1", QDate(2025, 1, 1), "100");
    addReceipt("HT-1", QDate(2025, 2, 1), "100");
    bookReceipt(db(), received, "40");
    dlg::DialogScript script;
    auto *w = openPlan("合同收款计划设置");
    drive::clickCell(w->MSFlexGrid1, 1, 1);
    script.answer(dlg::vbYes);
    click(w->Command3);
    EXPECT_EQ(script.lastText(), contracts::kInstalmentBooked);
    script.answer(dlg::vbYes);
    click(w->Command9);
    EXPECT_EQ(script.lastText(), contracts::kPlanBooked);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同收款计划表"), 2);
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 3);

    const qint64 paid = addPayment("HT-1", QDate(2025, 1, 1), "100");
    bookPayment(paid, "100");
    db().exec(s("UPDATE 合同信息 SET 合同类型 = 'TF' WHERE 合同编号 = 'HT-1'"));
    const auto payment = contracts::loadInstalments(db(), contracts::PlanSide::Payment, s("HT-1"));
    ASSERT_EQ(payment.size(), 1u);
    EXPECT_EQ(payment.front().id, paid);
    EXPECT_EQ(contracts::deleteInstalment(db(), user(), *contracts::reg::loadContractByNumber(db(), s("HT-1"))->image,
                                          *payment.front().image)
                  .reason,
              contracts::kInstalmentBooked);
}

TEST_F(ContractPlansTest, SaveStoresNothingWhenAnotherWorkstationChangedAStoredRow) {
    const db::Db second = database()->openSecond(s("plan-second"));
    struct Case {
        const char *name;
        std::function<void(qint64)> meanwhile;
    };
    const Case cases[] = {
        {"received against", [&](qint64 id) { bookReceipt(second, id, "30"); }},
        {"deleted", [&](qint64 id) { second.exec(s("DELETE FROM 合同收款计划表 WHERE ID = ?"), {id}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearTables({s("合同收款计划表"), s("合同收款记录")});
        const qint64 id = addReceipt("HT-1", QDate(2025, 1, 1), "100");
        dlg::DialogScript script;
        auto *w = openPlan("合同收款计划设置");
        putRow(w, QDate(2025, 5, 1), "70");  // edits the stored row in the grid
        click(w->Command2);
        ASSERT_TRUE(w->inAddMode());
        putRow(w, QDate(2025, 5, 1), "70");
        c.meanwhile(id);
        const QStringList before = column("SELECT ID, 收款金额, 余额 FROM 合同收款计划表 ORDER BY ID");
        click(w->Command8);
        EXPECT_EQ(column("SELECT ID, 收款金额, 余额 FROM 合同收款计划表 ORDER BY ID"), before);
        EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
        drive::unloadAll();
    }
}

TEST_F(ContractPlansTest, GenerationPanelFillsTheGridAndSaveInsertsTheRun) {
    db().exec(s("INSERT INTO 合同履行计划表 (合同编号, 阶段, 时间节点) VALUES ('HT-1', '到货', ?), ('HT-1', '验收', ?)"),
              {QDate(2025, 2, 1), QDate(2025, 5, 1)});
    dlg::DialogScript script;
    auto *w = openPlan("合同付款计划设置");
    click(w->Command5);
    ASSERT_TRUE(w->Picture1->isVisible());
    EXPECT_EQ(w->Text8->text(), s("10000.00"));
    EXPECT_EQ(drive::items(w->List1), (QStringList{s("到货"), s("验收")}));

    // A refused input keeps the panel and the grid as they were.
    click(w->Option4[1]);
    w->Text7->setPlainText(s("30[20090108]40[20090408]"));
    click(w->Command6);
    EXPECT_EQ(script.lastText(), s("分割符“/”数量不匹配"));
    EXPECT_TRUE(w->Picture1->isVisible());

    click(w->Option4[2]);
    click(w->Option1[3]);
    w->List1->setSelected(0, true);
    w->List1->setSelected(1, true);
    drive::type(w->Text9, s("20/80"));
    click(w->Command6);
    EXPECT_FALSE(w->Picture1->isVisible());
    EXPECT_EQ(gridRows(w->MSFlexGrid1, 1, 6),
              (QStringList{s("HT-1|2025-02-01|2000.00|2000.00||"), s("HT-1|2025-05-01|8000.00|8000.00||")}));
    click(w->Command8);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同付款计划表 WHERE 付款金额 = 余额 AND 付款金额 IN (2000, 8000)"), 2);

    // With rows in the grid only a long-term run is offered, after a Yes.
    script.answer(dlg::vbNo);
    click(w->Command5);
    EXPECT_FALSE(w->Picture1->isVisible());
    script.answer(dlg::vbYes);
    click(w->Command5);
    ASSERT_TRUE(w->Picture1->isVisible());
    EXPECT_FALSE(w->Option4[0]->isEnabled());
    EXPECT_TRUE(w->Option4[3]->Value());
    drive::type(w->Text6, s("0.5"));
    drive::type(w->Text5, s("500"));
    click(w->Command6);
    EXPECT_EQ(script.lastText(), s("请输入计划次数"));
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 3);
}

TEST_F(ContractPlansTest, ANumberWithABlankIsItsOwnContractsNumber) {
    addReceipt("HT", QDate(2025, 1, 1), "100");
    addReceipt("HT", QDate(2025, 2, 1), "200");
    // A number another program stored, blank and all (this one refuses it).
    db().exec(s("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对应部门, 合同状态, 合同金额)"
                " VALUES ('HT 001', '采购合同', 'TF', 'DP', '签约中', 10000)"));
    dlg::DialogScript script;
    script.answer(dlg::vbOK).answer(dlg::vbYes);
    auto *w = openPlan("合同收款计划设置", "HT 001");
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 1) << "HT's rows are not HT 001's";
    EXPECT_EQ(w->Label1->text(), s("HT 001 采购合同"));
    putRow(w, QDate(2025, 3, 1), "300");
    click(w->Command8);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同收款计划表 WHERE 合同编号 = 'HT'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同收款计划表 WHERE 合同编号 = 'HT 001' AND 收款金额 = 300"), 1);
    click(w->Command9);
    EXPECT_EQ(column("SELECT 合同编号 FROM 合同收款计划表 ORDER BY ID"), (QStringList{s("HT"), s("HT")}));
}

TEST_F(ContractPlansTest, ThePanelWritesBackIntoTheRowItWasFilledFrom) {
    addPayment("HT-1", QDate(2025, 1, 1), "100");
    addPayment("HT-1", QDate(2025, 2, 1), "200");
    auto *w = openPlan("合同付款计划设置");
    drive::clickCell(w->MSFlexGrid1, 1, 3);
    ASSERT_EQ(w->Text1->text(), s("100.00"));
    QTest::keyClick(w->MSFlexGrid1, Qt::Key_Down);  // the grid moves on; the panel still holds row 1
    ASSERT_EQ(w->MSFlexGrid1->Row(), 2);
    drive::type(w->Text1, s("150.00"));
    click(w->Command1);
    EXPECT_EQ(drive::gridColumn(w->MSFlexGrid1, 3), (QStringList{s("150.00"), s("200.00")}));
}

TEST_F(ContractPlansTest, GenerationPlansTheStoredContractAmount) {
    struct Case {
        const char *typed;
        bool generates;
    };
    // Stored 48000.00: a box that differs from it (or is no two-decimal
    // amount) asks for the contract to be saved first.
    const Case cases[] = {{"48000.005", false}, {"47000", false}, {"", false}, {"48000", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        dlg::DialogScript script;
        auto *w = openPlan("合同付款计划设置", "HT-48", "48000", c.typed);
        click(w->Command5);
        EXPECT_EQ(w->Picture1->isVisible(), c.generates);
        if (!c.generates) {
            EXPECT_EQ(script.lastText(), s("合同金额已修改但尚未保存，请先保存合同，再自动生成计划"));
            drive::unloadAll();
            continue;
        }
        EXPECT_EQ(w->Text8->text(), s("48000.00"));
        click(w->Option4[1]);
        w->Text7->setPlainText(s("30[20260108]/70[20261218]"));
        click(w->Command6);
        EXPECT_EQ(drive::gridColumn(w->MSFlexGrid1, 3), (QStringList{s("14400.00"), s("33600.00")}));
        click(w->Command8);
        EXPECT_EQ(count("SELECT COUNT(*) FROM 合同付款计划表 WHERE 合同编号 = 'HT-48' AND 付款金额 IN (14400, 33600)"), 2);
        drive::unloadAll();
    }
}

TEST_F(ContractPlansTest, AContractDeletedMeanwhileGetsNoPlanRows) {
    const db::Db second = database()->openSecond(s("plan-second"));
    dlg::DialogScript script;
    auto *w = openPlan("合同付款计划设置");
    ASSERT_TRUE(w->inAddMode());
    putRow(w, QDate(2025, 5, 1), "70");
    second.exec(s("DELETE FROM 合同信息 WHERE 合同编号 = 'HT-1'"));
    click(w->Command8);
    EXPECT_EQ(script.lastText(), s("合同“HT-1”已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同付款计划表"), 0);
}

namespace {

int rowOf(frm合同收付款计划设置 *w, qint64 id) {
    const auto &rows = w->instalments();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id == id)
            return int(i) + 1;
    return -1;
}

// How an instalment is stored: date (empty for none), amount, 余额, condition.
QString storedInstalment(qint64 id) {
    const QStringList r = column("SELECT COALESCE(CAST(付款日期 AS VARCHAR(30)), ''), CAST(付款金额 AS DECIMAL(18,2)),"
                                 " CAST(余额 AS DECIMAL(18,2)), COALESCE(付款条件, '') FROM 合同付款计划表 WHERE ID = ?",
                                 {id});
    return r.isEmpty() ? QString() : r.first();
}

}  // namespace

// 计划确定 and 计划保存 with nothing typed store the instalment as it was: its
// own date (never today's), and none for a row stored without a date, even
// after a row differing in every box was shown in the panel.
TEST_F(ContractPlansTest, AnInstalmentConfirmedUntouchedIsStoredAsItWas) {
    const qint64 dated = addPayment("HT-1", QDate(2025, 3, 1), "100");
    const qint64 undated = db().insertReturningId(
        s("INSERT INTO 合同付款计划表 (合同编号, 付款金额, 余额, 付款条件) VALUES ('HT-1', 200, NULL, '验收后')"));
    const QString datedAsStored = storedInstalment(dated), undatedAsStored = storedInstalment(undated);
    dlg::DialogScript script;
    auto *w = openPlan("合同付款计划设置");
    // As opened: the panel shows the last row (the dated one on one database,
    // the undated on another: NULL dates sort differently).
    click(w->Command1);
    click(w->Command8);
    EXPECT_EQ(storedInstalment(dated), datedAsStored);
    EXPECT_EQ(storedInstalment(undated), undatedAsStored);
    // The dated row, then the undated one, in the panel.
    drive::clickCell(w->MSFlexGrid1, rowOf(w, dated), 3);
    drive::clickCell(w->MSFlexGrid1, rowOf(w, undated), 3);
    ASSERT_EQ(w->Text1->text(), s("200.00"));
    EXPECT_TRUE(w->Text2->text().isEmpty());
    EXPECT_EQ(w->Text3->toPlainText(), s("验收后"));
    click(w->Command1);
    click(w->Command8);
    EXPECT_EQ(storedInstalment(dated), datedAsStored);
    EXPECT_EQ(storedInstalment(undated), undatedAsStored);
    // A date the user chooses is stored.
    w->DTPicker1->setValue(QDate(2025, 8, 8));
    click(w->Command1);
    click(w->Command8);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同付款计划表 WHERE ID = ? AND 付款日期 = ?", {undated, QDate(2025, 8, 8)}), 1);
}

// A refused save leaves the panel on its own instalment, refilled from what
// is stored with what the user typed there: his correction goes to that
// instalment, never to the last one, and the other workstation's change of
// another instalment stays.
TEST_F(ContractPlansTest, ARefusalKeepsThePanelOnItsInstalmentWithWhatWasTyped) {
    const qint64 first = addPayment("HT-1", QDate(2025, 1, 1), "100");
    const qint64 second = addPayment("HT-1", QDate(2025, 2, 1), "200");
    const qint64 third = addPayment("HT-1", QDate(2025, 3, 1), "300");
    dlg::DialogScript script;
    auto *w = openPlan("合同付款计划设置");
    drive::clickCell(w->MSFlexGrid1, 1, 3);
    drive::type(w->Text1, s("150"));
    w->Text3->setPlainText(s("A的条件"));
    database()->openSecond(s("plan-refusal-second")).exec(s("UPDATE 合同付款计划表 SET 付款条件 = 'B的条件' WHERE ID = ?"), {second});
    click(w->Command8);
    ASSERT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
    EXPECT_EQ(w->MSFlexGrid1->Row(), 1);
    EXPECT_EQ(w->DTPicker1->Value(), QDate(2025, 1, 1));
    EXPECT_EQ(w->Text1->text(), s("150"));
    EXPECT_EQ(w->Text3->toPlainText(), s("A的条件"));
    EXPECT_EQ(drive::gridColumn(w->MSFlexGrid1, 5), (QStringList{QString(), s("B的条件"), QString()}));
    click(w->Command1);
    click(w->Command8);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同付款计划表 WHERE ID = ? AND 付款日期 = ? AND 付款金额 = 150 AND 余额 = 150"
                    " AND 付款条件 = 'A的条件'",
                    {first, QDate(2025, 1, 1)}),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同付款计划表 WHERE ID = ? AND 付款金额 = 200 AND 付款条件 = 'B的条件'", {second}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同付款计划表 WHERE ID = ? AND 付款金额 = 300 AND 付款条件 IS NULL", {third}), 1);
}

// Another workstation's save lands just after the window's own: the next
// 计划保存 with nothing typed is refused, and after the refusal another one
// stores the plan as stored, the other's change kept.
TEST_F(ContractPlansTest, AChangeLandingJustAfterTheWindowsOwnSaveIsNotOverwritten) {
    const qint64 first = addPayment("HT-1", QDate(2025, 1, 1), "100");
    addPayment("HT-1", QDate(2025, 2, 1), "200");
    const db::Db second = database()->openSecond(s("plan-race-second"));
    dlg::DialogScript script;
    auto *w = openPlan("合同付款计划设置");
    drive::clickCell(w->MSFlexGrid1, 1, 3);
    drive::type(w->Text1, s("150"));
    click(w->Command1);
    {
        test::AfterNextCommit other(
            [&] { second.exec(s("UPDATE 合同付款计划表 SET 付款条件 = 'B的条件' WHERE ID = ?"), {first}); });
        click(w->Command8);
        ASSERT_EQ(other.ran(), 1);
    }
    ASSERT_EQ(script.lastText(), s("计划保存完成"));
    script.clear();
    click(w->Command8);
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
    EXPECT_EQ(w->Text3->toPlainText(), s("B的条件"));
    click(w->Command8);
    click(w->Command1);
    click(w->Command8);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同付款计划表 WHERE ID = ? AND 付款金额 = 150 AND 付款条件 = 'B的条件'", {first}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同付款计划表"), 2);
}

// Two workstations generate the plan of a contract that had none: the
// second save meets the first's rows instead of adding its run beside them
// (96,000 planned for a contract of 48,000).
TEST_F(ContractPlansTest, AGeneratedPlanIsNotAddedBesideAnotherWorkstationsPlan) {
    dlg::DialogScript script;
    auto *w = openPlan("合同付款计划设置", "HT-48", "48000");
    click(w->Command5);
    click(w->Option4[1]);
    w->Text7->setPlainText(s("30[20260108]/70[20261218]"));
    click(w->Command6);
    ASSERT_EQ(w->MSFlexGrid1->Rows(), 3);
    database()->openSecond(s("plan-generation-second"))
        .exec(s("INSERT INTO 合同付款计划表 (合同编号, 付款日期, 付款金额, 余额) VALUES ('HT-48', ?, 48000, 48000)"),
              {QDate(2026, 6, 1)});
    click(w->Command8);
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同付款计划表 WHERE 合同编号 = 'HT-48'"), 1);
    EXPECT_EQ(drive::gridColumn(w->MSFlexGrid1, 3), QStringList{s("48000.00")}) << "the plan as stored";
    // The plan as shown now saves.
    click(w->Command8);
    EXPECT_EQ(script.lastText(), s("计划保存完成"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同付款计划表 WHERE 合同编号 = 'HT-48'"), 1);
}

// The grid's current row moved while the panel holds typing for its row:
// the typing goes into the panel's row, never into the row moved to, and a
// click there shows that row.
TEST_F(ContractPlansTest, TypingGoesToThePanelsRowWhateverMovesTheGrid) {
    const std::pair<const char *, std::function<void(FlexGrid *)>> moves[] = {
        {"a press released outside", [](FlexGrid *g) { test::pressCellReleaseOutside(g, 2, 3); }},
        {"the arrow key", [](FlexGrid *g) { test::arrowInGrid(g, Qt::Key_Down); }},
        {"a click", [](FlexGrid *g) { test::clickGridCell(g, 2, 3); }},
    };
    for (const auto &[how, move] : moves) {
        SCOPED_TRACE(how);
        clearTables({s("合同付款计划表")});
        const qint64 first = addPayment("HT-1", QDate(2025, 1, 1), "100");
        const qint64 second = addPayment("HT-1", QDate(2025, 2, 1), "200");
        dlg::DialogScript script;
        auto *w = openPlan("合同付款计划设置");
        drive::clickCell(w->MSFlexGrid1, 1, 3);
        drive::type(w->Text1, s("150"));
        move(w->MSFlexGrid1);
        ASSERT_EQ(w->MSFlexGrid1->Row(), 2);
        click(w->Command8);
        EXPECT_EQ(count("SELECT COUNT(*) FROM 合同付款计划表 WHERE ID = ? AND 付款金额 = 150", {first}), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM 合同付款计划表 WHERE ID = ? AND 付款金额 = 200", {second}), 1);
        drive::unloadAll();
    }
}

// The window's own delete and clear leave it the plan it saves against: a
// save after them is not taken for another workstation's change.
TEST_F(ContractPlansTest, ASaveAfterTheWindowsOwnDeleteOrClearIsStored) {
    const qint64 first = addPayment("HT-1", QDate(2025, 1, 1), "100");
    const qint64 second = addPayment("HT-1", QDate(2025, 2, 1), "200");
    dlg::DialogScript script;
    auto *w = openPlan("合同付款计划设置");
    drive::clickCell(w->MSFlexGrid1, 1, 3);
    script.answer(dlg::vbYes);
    click(w->Command3);
    ASSERT_EQ(count("SELECT COUNT(*) FROM 合同付款计划表 WHERE ID = ?", {first}), 0);
    drive::type(w->Text1, s("250"));
    click(w->Command1);
    click(w->Command8);
    EXPECT_EQ(script.lastText(), s("计划保存完成"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同付款计划表 WHERE ID = ? AND 付款金额 = 250", {second}), 1);

    script.answer(dlg::vbYes);
    click(w->Command9);
    ASSERT_EQ(count("SELECT COUNT(*) FROM 合同付款计划表"), 0);
    click(w->Command2);
    putRow(w, QDate(2025, 9, 1), "900");
    click(w->Command8);
    EXPECT_EQ(script.lastText(), s("计划保存完成"));
    EXPECT_EQ(column("SELECT 付款日期 FROM 合同付款计划表").size(), 1);
}
