// The payment window and the affairs dashboard as a user meets them.
#include "PaymentFixture.h"
#include "contracts/ContractAffairsWindow.h"
#include "contracts/ContractPaymentWindow.h"
#include "core/Connection.h"
#include "platform/print/RecordingSurface.h"

#include <QSqlRecord>
#include <QTest>
#include <QTimer>

namespace payment {
namespace {

class PaymentWindow : public PaymentTest {
protected:
    void SetUp() override {
        PaymentTest::SetUp();
        today = core::serverDate(db());
        contractInForce("C1");
        due = planRow("C1", "100", today.addDays(-30));
        future = planRow("C1", "50", today.addMonths(3), "502");
        const qint64 paidUp = planRow("C1", "20", today.addDays(-60));
        record(paidUp, "20");
    }
    static frm合同付款处理 *open() {
        return contracts::openContractPayment(s("C1"), s("名称"), {s("某公司"), s("某银行"), s("6222"), {}}, vbModeless);
    }
    qint64 due = 0, future = 0;
};

TEST_F(PaymentWindow, PaysTheDueRowAndAChosenRowAndShowsThemInTheHistory) {
    frm合同付款处理 *w = open();
    FlexGrid *g = w->MSFlexGrid1;
    ASSERT_EQ(g->Rows(), 4);
    EXPECT_EQ(g->TextMatrix(1, 6), QString());  // the paid-up row, dated first, is not chosen
    EXPECT_FALSE(w->choices()[0].chosen);
    EXPECT_TRUE(w->choices()[1].chosen);
    EXPECT_EQ(g->TextMatrix(2, 6), s("100.00"));
    EXPECT_FALSE(w->choices()[2].chosen);
    EXPECT_EQ(w->Text1->text(), s("100.00"));
    EXPECT_EQ(w->Text3[2]->text(), s("170.00"));
    EXPECT_EQ(w->Text3[3]->text(), s("20.00"));
    EXPECT_EQ(w->Text3[4]->text(), s("150.00"));
    EXPECT_EQ(w->MSFlexGrid3->Rows(), 2);  // one budget line: subject 501
    EXPECT_EQ(w->MSFlexGrid3->TextMatrix(1, 1), s("501"));

    // Ticking the future row opens its editor; an amount above its balance is refused.
    drive::clickCell(g, 3, 1);
    ASSERT_TRUE(w->Text2->isVisible());
    {
        dlg::DialogScript script;
        drive::type(w->Text2, s("60"));
        QTest::keyClick(w->Text2, Qt::Key_Return);
        EXPECT_EQ(script.texts(), QStringList{contracts::kAboveBalance});
    }
    drive::type(w->Text2, s("20"));
    QTest::keyClick(w->Text2, Qt::Key_Return);
    EXPECT_FALSE(w->Text2->isVisible());
    EXPECT_EQ(g->TextMatrix(3, 6), s("20.00"));
    EXPECT_EQ(w->Text1->text(), s("120.00"));
    EXPECT_EQ(w->MSFlexGrid3->Rows(), 3);

    {
        dlg::DialogScript script;
        drive::click(w->Command1);
        EXPECT_EQ(script.texts(), QStringList{s("你未输入发票编号，请核对")});
        EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销单表"), 0);
    }
    drive::type(w->Text4, s("FP-9"));
    {
        dlg::DialogScript script;
        drive::click(w->Command1);
        EXPECT_EQ(script.texts(), QStringList{s("处理完成，请及时提交报销审批")});
    }
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收付款记录 WHERE 凭证编号 IS NOT NULL"), 2);
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 报销单表 WHERE 报销单来源 = '合同付款' AND 报批日期 IS NULL"), 2);
    EXPECT_EQ(g->TextMatrix(2, 5), s("0.00"));
    EXPECT_EQ(g->TextMatrix(3, 5), s("30.00"));
    EXPECT_EQ(w->Text3[3]->text(), s("140.00"));

    drive::click(w->Command3);
    ASSERT_TRUE(w->Picture1->isVisible());
    EXPECT_EQ(w->MSFlexGrid2->Rows(), 4);
    EXPECT_EQ(w->Label1[15]->text(), s("合计支付： 140.00  确认支付： 0.00"));
    EXPECT_EQ(w->StatusBar1->Panels(2)->Text(), s("查看支付情况"));
    print::RecordingSurface paper;
    w->Printer = &paper;
    drive::click(w->Command7);
    EXPECT_NE(paper.findText(s("合同付款清单")), nullptr);
    const QString number = db().scalar(s("SELECT MIN(凭证编号) FROM 合同收付款记录 WHERE 凭证编号 IS NOT NULL")).toString();
    EXPECT_NE(paper.findText(number), nullptr) << paper.textStrings().join(s(" | ")).toStdString();
    drive::click(w->Command6);
    EXPECT_FALSE(w->Picture1->isVisible());
}

TEST_F(PaymentWindow, SpreadsTheAmountAndSaysWhenThereIsNothingToPay) {
    frm合同付款处理 *w = open();
    FlexGrid *g = w->MSFlexGrid1;
    {
        dlg::DialogScript script;
        drive::type(w->Text1, s("151"));
        drive::click(w->Command4);
        EXPECT_EQ(script.texts(), QStringList{contracts::kSpreadBeyondBalance});
    }
    drive::type(w->Text1, s("130"));
    drive::click(w->Command4);
    EXPECT_EQ(g->TextMatrix(2, 6), s("100.00"));
    EXPECT_EQ(g->TextMatrix(3, 6), s("30.00"));
    EXPECT_TRUE(w->choices()[2].chosen);

    drive::clickCell(g, 2, 1);
    drive::clickCell(g, 3, 1);
    EXPECT_EQ(w->Text1->text(), s("0.00"));
    dlg::DialogScript script;
    drive::click(w->Command1);
    EXPECT_EQ(script.texts(), QStringList{contracts::kNothingToPay});
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同收付款记录 WHERE 凭证编号 IS NOT NULL"), 0);
}

// The chosen rows pay what 分摊 spread and no more: rows below the one that
// took the last of it are unchosen.
TEST_F(PaymentWindow, SpreadingUnchoosesTheRowsItDidNotReach) {
    frm合同付款处理 *w = open();
    FlexGrid *g = w->MSFlexGrid1;
    drive::clickCell(g, 3, 1);  // the future row, with its 50.00
    QTest::keyClick(w->Text2, Qt::Key_Return);
    EXPECT_EQ(w->Text1->text(), s("150.00"));
    drive::type(w->Text1, s("30"));
    drive::click(w->Command4);
    EXPECT_EQ(w->Text1->text(), s("30.00"));
    EXPECT_EQ(g->TextMatrix(2, 6), s("30.00"));
    EXPECT_FALSE(w->choices()[2].chosen);
    EXPECT_EQ(g->TextMatrix(3, 6), QString());
    drive::type(w->Text4, s("FP-1"));
    dlg::DialogScript script;
    drive::click(w->Command1);
    EXPECT_EQ(script.texts(), QStringList{s("处理完成，请及时提交报销审批")});
    EXPECT_EQ(drive::column("SELECT 金额 FROM 合同收付款记录 WHERE 凭证编号 IS NOT NULL").size(), 1);
    EXPECT_EQ(contracts::loadPaymentPlan(db(), s("C1"))[1].paid, money("30"));
    EXPECT_EQ(contracts::loadPaymentPlan(db(), s("C1"))[2].paid, Money());
}

// What the user typed is paid when it is sound, or refused with a message:
// never dropped, never replaced by another amount.
TEST_F(PaymentWindow, ATypedAmountIsPaidOrRefusedNeverReplaced) {
    struct Case {
        const char *name;
        const char *paymentAmount;  // typed into 付款金额 after the rows (nullptr: left as the rows set it)
        const char *cellAmount;     // typed into the future row's cell, no Enter (nullptr: row left alone)
        QString message;
        QStringList paid;  // the records' amounts, by row date
    };
    const Case cases[] = {
        {"payment amount other than the rows'", "80", nullptr,
         contracts::amountNotChosenSumText(money("80"), money("100")), {}},
        {"payment amount with three decimals", "100.005", nullptr, s("付款金额格式不正确，最多两位小数"), {}},
        {"cell amount left without Enter", nullptr, "20", s("处理完成，请及时提交报销审批"), {s("100.00"), s("20.00")}},
        {"cell amount with three decimals", nullptr, "20.005", s("付款金额格式不正确，最多两位小数"), {}},
        {"cell amount above its balance", nullptr, "60", contracts::kAboveBalance, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frm合同付款处理 *w = open();
        if (c.cellAmount) {
            drive::clickCell(w->MSFlexGrid1, 3, 1);
            ASSERT_TRUE(w->Text2->isVisible());
            drive::type(w->Text2, s(c.cellAmount));
        }
        if (c.paymentAmount)
            drive::type(w->Text1, s(c.paymentAmount));
        drive::type(w->Text4, s("FP-1"));
        dlg::DialogScript script;
        drive::click(w->Command1);
        EXPECT_EQ(script.texts(), QStringList{c.message});
        QStringList paid;
        for (const QSqlRecord &r : db().rows(s("SELECT r.金额 FROM 合同收付款记录 r INNER JOIN 合同收付款计划表 p "
                                               "ON p.ID = r.计划ID WHERE r.凭证编号 IS NOT NULL ORDER BY p.日期")))
            paid << Money::fromVariant(r.value(0)).toPlain();
        EXPECT_EQ(paid, c.paid);
        if (c.paid.isEmpty() && c.cellAmount) {
            EXPECT_TRUE(w->Text2->isVisible());  // kept to correct
        }
        drive::unloadAll();
        clearTables({s("合同收付款记录"), s("报销单表"), s("报销单明细"), s("报销附件")});
        record(db().scalar(s("SELECT ID FROM 合同收付款计划表 WHERE 金额 = 20")).toLongLong(), "20");
    }
}

// The capitals show what would be booked: nothing for an amount the box
// refuses.
TEST_F(PaymentWindow, TheCapitalsFollowTheAmountAsBooked) {
    frm合同付款处理 *w = open();
    drive::type(w->Text1, s("100.004"));
    EXPECT_EQ(w->Label1[5]->text(), s("大写："));
    drive::type(w->Text1, s("100.5"));
    EXPECT_EQ(w->Label1[5]->text(), s("大写：壹佰圆伍角"));
}

// ---------------------------------------------------------------- dashboard

class AffairsDashboard : public PaymentTest {
protected:
    void SetUp() override {
        PaymentTest::SetUp();
        test::OrgBuilder org(db());
        org.post(s("P2"), s("科长"), s("D1"), s("E1"));
        org.post(s("P3"), s("旧岗"), s("D1"), s("E1"));
        db().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P3'"), {QDate(2020, 1, 1)});
        org.post(s("P9"), s("他岗"), s("D1"), s("E9"));
        today = QDate::currentDate();
        const QDate monthEnd = QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1);
        // K1: due payment (1000 less 400, a void 600 not counted), ends in 60 days.
        contract("K1", "P1", today.addDays(60));
        const qint64 k1 = planRow("K1", "1000", today.addDays(-5));
        record(k1, "400");
        record(k1, "600", 1);
        // K2: ends today, paid up.
        contract("K2", "P2", today);
        const qint64 k2 = planRow("K2", "1000", today.addDays(-5));
        record(k2, "400");
        record(k2, "600");
        // K3: terminated today, due at the month's end.
        contract("K3", "P1", QDate(), today);
        planRow("K3", "10", monthEnd);
        // K4: a receipt contract with a due receipt row.
        contract("K4", "P1", QDate(), QDate(), "收款合同");
        planRow("K4", "10", today.addDays(-1), "501", 1);
        // K5: another's post.
        contract("K5", "P9", today);
        planRow("K5", "10", today.addDays(-1));
        // K6: three due rows and one of next month.
        contract("K6", "P1");
        for (int i = 0; i < 3; ++i)
            planRow("K6", "10", today.addDays(-i - 1));
        planRow("K6", "10", monthEnd.addDays(1));
    }
    static void contract(const char *number, const char *post, const QDate &end = QDate(), const QDate &stopped = QDate(),
                         const char *type = "付款合同") {
        addContract(number, QVariant(), "100", type);
        db().exec(s("UPDATE 合同信息 SET 事务处理岗位 = ?, 合同终止日期 = ?, 合同中止日期 = ? WHERE 合同编号 = ?"),
                  {s(post), end.isValid() ? QVariant(end) : QVariant(), stopped.isValid() ? QVariant(stopped) : QVariant(),
                   s(number)});
    }
    static QStringList counts(frm合同事务处理 *w) {
        QStringList out;
        for (QLabel *l : w->Label2)
            out << l->text();
        return out;
    }
    static QStringList listed(frm合同事务处理 *w) { return drive::gridColumn(w->MSFlexGrid1, 1); }
    static frm合同事务处理 *open() {
        frm合同事务处理 *w = form<frm合同事务处理>();
        w->Show();
        return w;
    }
};

TEST_F(AffairsDashboard, CountsAndListsTheContractsOfEveryPostTheUserHolds) {
    frm合同事务处理 *w = open();
    for (PictureBox *p : w->Picture1)  // the date boxes' buttons show a calendar
        EXPECT_FALSE(p->Picture().isNull());
    // The range opens from this month's first day to today, "YYYY-MM-DD".
    const QDate today = QDate::currentDate();
    EXPECT_EQ(w->Text2[0]->text(), today.toString(s("yyyy-MM-01")));
    EXPECT_EQ(w->Text2[1]->text(), today.toString(s("yyyy-MM-dd")));
    EXPECT_EQ(counts(w), (QStringList{s("共 4 份"), s("共 3 份"), s("共 1 份"), s("共 1 份"), s("共 1 份"), s("共 1 份")}));
    EXPECT_EQ(listed(w), (QStringList{s("K1"), s("K2"), s("K4"), s("K6")}));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(2, 4), s("100"));
    const auto categories = std::vector<std::pair<int, QStringList>>{
        {1, {s("K1"), s("K3"), s("K6")}}, {2, {s("K4")}}, {3, {s("K2")}}, {4, {s("K2")}}, {5, {s("K3")}}};
    for (const auto &[category, contracts] : categories) {
        QTest::mouseClick(w->Label3[category], Qt::LeftButton);
        EXPECT_EQ(listed(w), contracts) << category;
        EXPECT_EQ(w->Shape1[category]->BackColor(), OleColorValue(0x80C0FF));
        EXPECT_EQ(w->Shape1[0]->BackColor(), OleColorValue(0xC0FFC0));
    }
    // Days ahead: a whole number, or the user is asked for one.
    w->Text1->setText(s("-3"));
    {
        dlg::DialogScript script;
        QTest::mouseClick(w->Label3[6], Qt::LeftButton);
        EXPECT_EQ(script.texts(), QStringList{s("请输入提前天数")});
    }
    w->Text1->setText(s("90"));
    QTest::mouseClick(w->Label3[6], Qt::LeftButton);
    EXPECT_EQ(w->Label2[4]->text(), s("共 2 份"));
}

TEST_F(AffairsDashboard, RowButtonsFollowTheCategoryAndTheContractsDirection) {
    frm合同事务处理 *w = open();
    FlexGrid *g = w->MSFlexGrid1;
    // Right after loading the grid lists the contracts in performance, and a
    // row of it offers what it offers after that list's 查看: K1 pays.
    ASSERT_EQ(g->TextMatrix(1, 1), s("K1"));
    drive::clickCell(g, 1, 2);
    EXPECT_TRUE(w->Command7->isEnabled());
    EXPECT_EQ(w->Command2->text(), s("付款处理"));
    EXPECT_TRUE(w->Command2->isEnabled());
    QTest::mouseClick(w->Label3[0], Qt::LeftButton);
    drive::clickCell(g, 1, 2);
    EXPECT_TRUE(w->Command2->isEnabled());

    QTest::mouseClick(w->Label3[2], Qt::LeftButton);  // receipts due: K4
    drive::clickCell(g, 1, 2);
    EXPECT_EQ(w->Command2->text(), s("收款处理"));
    EXPECT_FALSE(w->Command2->isEnabled());

    QTest::mouseClick(w->Label3[1], Qt::LeftButton);  // payments due: K1 first
    drive::clickCell(g, 1, 2);
    EXPECT_EQ(w->Command2->text(), s("付款处理"));
    EXPECT_TRUE(w->Command2->isEnabled());
    for (QPushButton *b : {w->Command4, w->Command5, w->Command6})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();

    // 付款处理 opens the payment window modal on the chosen contract.
    QString opened;
    QTimer::singleShot(0, [&] {
        for (Form *f : Form::loadedForms())
            if (auto *p = dynamic_cast<frm合同付款处理 *>(f)) {
                opened = p->Text3[0]->text();
                p->Unload();
            }
    });
    drive::click(w->Command2);
    EXPECT_EQ(opened, s("K1"));
}

TEST_F(AffairsDashboard, AUserWithoutAPostSeesNothing) {
    core::logon().setFields({s("E7"), s("无岗"), s("D1"), s("财务处"), s(""), s(""), s("01"), s("行政部门"), s("02"), s("职员")});
    frm合同事务处理 *w = open();
    for (QLabel *l : w->Label2)
        EXPECT_EQ(l->text(), s("共 0 份"));
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 1);
    drive::clickCell(w->MSFlexGrid1, 0, 2);
    EXPECT_FALSE(w->Command7->isEnabled());
}

}  // namespace
}  // namespace payment
