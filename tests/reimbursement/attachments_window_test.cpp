// The receipts of a line as a user meets them: adding the first receipt,
// moving past both ends, the unsaved-change question, deleting, the key
// rules, an amount of three decimals, the read-only mode of other callers,
// the contract and purchase rows, a form submitted meanwhile; and the
// purchase details of a form.
#include "core/LogonContext.h"
#include "funds/WindowDriving.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "reimbursement/AttachmentsWindow.h"
#include "reimbursement/PurchaseDetailsWindow.h"
#include "RouteFixture.h"
#include "support/AfterCommit.h"

using namespace drive;

namespace {

class AttachmentsWindow : public routefx::RouteTest {
protected:
    void SetUp() override {
        RouteTest::SetUp();
        clearTables({s("KC采购单"), s("KC采购单清单"), s("KC采购付款计划"), s("KC采购付款记录")});
        logOnAsMaker();
        form_ = makeForm(s("办学经费"), s("01"), {"150"}, {{}});
        line_ = db().scalar(s("SELECT ID FROM 报销单明细 WHERE 报销单ID = ?"), {form_}).toLongLong();
    }
    void TearDown() override { drive::unloadAll(); }

    frm报销单附件 *openWindow(const QString &tag = QString()) {
        frm报销单附件 *f = reimbursement::attachmentsFor(line_, form_, tag);
        f->Show();
        QApplication::processEvents();
        return f;
    }

    static void addReceipt(qint64 line, const char *amount, const char *bills, const char *contract = "",
                           const char *order = "") {
        db().exec(s("INSERT INTO 报销附件 (报销单明细ID, 附件类型, 金额, 附件数量, 合同编号, 采购单编号) "
                    "VALUES (?, '收据', ?, ?, ?, ?)"),
                  {line, routefx::m(amount), s(bills).toInt(), db::orNull(s(contract)), db::orNull(s(order))});
    }

    qint64 form_ = 0;
    qint64 line_ = 0;
};

TEST_F(AttachmentsWindow, ReceiptsAreAddedAndWalkedThroughToTheEnds) {
    dlg::DialogScript script;
    frm报销单附件 *f = openWindow();
    EXPECT_EQ(f->labCount->text(), s("您可以输入新的附件内容\n第 0 份  共 0 份  票据张数合计：0"));
    click(f->Command5);  // nothing to delete
    EXPECT_TRUE(script.asked().empty());

    click(f->Command3);
    EXPECT_EQ(script.lastText(), s("必须输入金额"));
    EXPECT_TRUE(f->Text1[7]->hasFocus());
    type(f->Text1[7], s("100"));
    type(f->Text1[2], s("  打印纸 "));
    click(f->Command3);
    EXPECT_EQ(f->labCount->text(), s("第 1 份  共 1 份  票据张数合计：0"));
    EXPECT_EQ(column("SELECT 附件数量, 品名, COALESCE(出票单位, 'NULL') FROM 报销附件 WHERE 金额 = 100"),
              QStringList{s("0 打印纸 NULL")});

    // Past the last receipt: the new-entry slot; leaving it with typing asks.
    click(f->Command2);
    EXPECT_EQ(f->labCount->text(), s("您可以输入新的附件内容"));
    EXPECT_TRUE(f->Text1[7]->text().isEmpty());
    type(f->Text1[7], s("50"));
    script.answer(dlg::vbYes);
    click(f->Command1);
    EXPECT_EQ(script.lastText(), s("必须输入票据张数"));
    EXPECT_EQ(f->position(), 2);
    type(f->Text1[8], s("3"));
    script.answer(dlg::vbYes);
    click(f->Command1);
    EXPECT_EQ(f->position(), 1);
    EXPECT_EQ(f->labCount->text(), s("第 1 份  共 2 份  票据张数合计：3"));
    EXPECT_EQ(f->Text1[7]->text(), s("100.00"));
    click(f->Command1);  // the first stays
    EXPECT_EQ(f->position(), 1);

    // Deleting the first shows the new first; deleting the last empties.
    script.answer(dlg::vbYes);
    click(f->Command5);
    EXPECT_EQ(f->Text1[7]->text(), s("50.00"));
    EXPECT_EQ(f->labCount->text(), s("第 1 份  共 1 份  票据张数合计：3"));
    script.answer(dlg::vbYes);
    click(f->Command5);
    EXPECT_EQ(f->labCount->text(), s("您可以输入新的附件内容"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 报销附件"), 0);
}

TEST_F(AttachmentsWindow, KeysOfTheAmountAndBillBoxes) {
    dlg::DialogScript script;
    frm报销单附件 *f = openWindow();
    f->Text1[7]->setFocus();
    QTest::keyClicks(f->Text1[7], s("12.5"));
    QTest::keyClicks(f->Text1[7], s("."));  // a second point is refused and moves on
    EXPECT_TRUE(f->Text1[4]->hasFocus());  // 签报号 follows 金额
    EXPECT_EQ(f->Text1[7]->text(), s("12.50"));  // formatted when left
    f->Text1[8]->setFocus();
    QTest::keyClicks(f->Text1[8], s("2"));
    QTest::keyClicks(f->Text1[8], s("-"));
    EXPECT_EQ(f->Text1[8]->text(), s("2"));
    EXPECT_TRUE(f->Text1[9]->hasFocus());
    f->Text1[8]->setFocus();
    QTest::keyClicks(f->Text1[8], s("."));  // whole bills only
    EXPECT_EQ(f->Text1[8]->text(), s("2"));
    // 数量 is free text, but it must be a number to be stored.
    type(f->Text1[5], s("两箱"));
    click(f->Command3);
    EXPECT_EQ(script.lastText(), s("数量必须是数字"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 报销附件"), 0);
    EXPECT_TRUE(script.asked().size() == 1u);
}

TEST_F(AttachmentsWindow, AnAmountOfMoreThanTwoDecimalsIsRefused) {
    dlg::DialogScript script;
    frm报销单附件 *f = openWindow();
    type(f->Text1[7], s("10.005"));
    type(f->Text1[8], s("1"));  // leaving 金额 keeps the text as typed
    EXPECT_EQ(f->Text1[7]->text(), s("10.005"));
    click(f->Command3);
    EXPECT_EQ(script.texts(), QStringList{s("金额只能是数字，最多两位小数")});
    EXPECT_TRUE(f->Text1[7]->hasFocus());
    EXPECT_EQ(count("SELECT COUNT(*) FROM 报销附件"), 0);
    type(f->Text1[7], s("10.01"));
    click(f->Command3);
    EXPECT_EQ(column("SELECT 金额 FROM 报销附件").size(), 1);
    EXPECT_EQ(f->Text1[7]->text(), s("10.01"));
}

TEST_F(AttachmentsWindow, OtherCallersSeeTheReceiptsReadOnly) {
    addReceipt(line_, "100", "2", "HT-9");
    addReceipt(line_, "50", "1", "", "CG-1");
    dlg::DialogScript script;
    frm报销单附件 *f = openWindow(s("审批"));
    EXPECT_TRUE(f->Text1[7]->isReadOnly());
    EXPECT_FALSE(f->Command3->isVisible());
    EXPECT_FALSE(f->Command5->isVisible());
    EXPECT_FALSE(f->Combo1->isEnabled());
    EXPECT_EQ(f->labCount->text(), s("第 1 份  共 2 份  票据张数合计：3"));
    // The contract row, with the viewer not installed yet.
    EXPECT_FALSE(f->Picture1->isVisible());
    click(f->Command6);
    EXPECT_EQ(script.lastText(), s("该功能尚未安装"));
    // The purchase row covers the contract row.
    click(f->Command2);
    EXPECT_TRUE(f->Picture1->isVisible());
    EXPECT_EQ(f->Text1[12]->text(), s("CG-1"));
    // Past the last receipt nothing changes; 上一张 shows the first again.
    click(f->Command2);
    EXPECT_EQ(f->Text1[7]->text(), s("50.00"));
    EXPECT_EQ(f->labCount->text(), s("第 2 份  共 2 份  票据张数合计：3"));
    click(f->Command1);
    EXPECT_EQ(f->Text1[7]->text(), s("50.00"));
    click(f->Command1);
    EXPECT_EQ(f->Text1[7]->text(), s("100.00"));
    EXPECT_EQ(script.asked().size(), 1u);
}

TEST_F(AttachmentsWindow, AFormSubmittedMeanwhileTakesNoReceipt) {
    dlg::DialogScript script;
    frm报销单附件 *f = openWindow();
    type(f->Text1[7], s("150"));
    db().exec(s("UPDATE 报销单表 SET 报批日期 = ? WHERE 报销单ID = ?"), {QDate(2026, 3, 6), form_});
    click(f->Command3);
    EXPECT_TRUE(script.lastText().contains(s("BX2026-"))) << script.lastText().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM 报销附件"), 0);
}

// After "changed meanwhile" the window stays on the receipt it showed, by its
// key, with what the user typed over values nobody changed and the other
// workstation's change beside it; 保存 then stores both.
TEST_F(AttachmentsWindow, ARefusedSaveStaysOnItsReceiptWithWhatWasTyped) {
    for (const char *amount : {"10", "20", "30"})
        addReceipt(line_, amount, "1");
    const db::Db other = database()->openSecond(s("receipts-refused"));
    dlg::DialogScript script;
    frm报销单附件 *f = openWindow();
    click(f->Command2);
    ASSERT_EQ(f->Text1[7]->text(), s("20.00"));
    type(f->Text1[2], s("打印纸"));
    other.exec(s("UPDATE 报销附件 SET 出票单位 = '另一工作站' WHERE 金额 = 20"));
    click(f->Command3);
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
    EXPECT_EQ(f->position(), 2);
    EXPECT_EQ(f->Text1[7]->text(), s("20.00"));
    EXPECT_EQ(f->Text1[2]->text(), s("打印纸"));
    EXPECT_EQ(f->Text1[0]->text(), s("另一工作站"));
    script.clear();
    click(f->Command3);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(column("SELECT CAST(金额 AS INTEGER), COALESCE(出票单位, ''), COALESCE(品名, '') FROM 报销附件 ORDER BY ID"),
              (QStringList{s("10  "), s("20 另一工作站 打印纸"), s("30  ")}));
}

// Another workstation's change landing right after the window's own save is
// not taken for the window's: 保存 again with nothing typed meets it.
TEST_F(AttachmentsWindow, AChangeLandingJustAfterOwnSaveIsNotWrittenOver) {
    addReceipt(line_, "10", "1");
    const db::Db other = database()->openSecond(s("receipts-after-commit"));
    dlg::DialogScript script;
    frm报销单附件 *f = openWindow();
    type(f->Text1[2], s("打印纸"));
    {
        test::AfterNextCommit elsewhere([&] { other.exec(s("UPDATE 报销附件 SET 备注 = '另一工作站'")); });
        click(f->Command3);
        ASSERT_EQ(elsewhere.ran(), 1);
    }
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    click(f->Command3);
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
    EXPECT_EQ(column("SELECT 品名, 备注 FROM 报销附件"), QStringList{s("打印纸 另一工作站")});
}

// Receipt A, then receipt B that differs in every box, saved untouched: B
// stays as stored, nothing of A in it.
TEST_F(AttachmentsWindow, TheNextReceiptSavedUntouchedStaysAsStored) {
    const char *insert = "INSERT INTO 报销附件 (报销单明细ID, 附件类型, 出票单位, 项目, 品名, 型号, 签报号, 数量, 单价, 金额, "
                         "附件数量, 票据编号, 备注) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    db().exec(s(insert), {line_, s("发票"), s("甲公司"), s("项目甲"), s("品名甲"), s("型号甲"), s("QB-1"), 2,
                          routefx::m("5"), routefx::m("10"), 1, s("NO-1"), s("备注甲")});
    db().exec(s(insert), {line_, s("收据"), s("乙公司"), s("项目乙"), s("品名乙"), s("型号乙"), s("QB-2"), 3,
                          routefx::m("7"), routefx::m("21"), 2, s("NO-2"), s("备注乙")});
    const char *all = "SELECT 附件类型, 出票单位, 项目, 品名, 型号, 签报号, CAST(数量 AS INTEGER), CAST(单价 AS INTEGER), "
                      "CAST(金额 AS INTEGER), 附件数量, 票据编号, 备注 FROM 报销附件 ORDER BY ID";
    const QStringList before = column(all);
    dlg::DialogScript script;
    frm报销单附件 *f = openWindow();
    ASSERT_EQ(f->Text1[0]->text(), s("甲公司"));
    click(f->Command2);
    ASSERT_EQ(f->position(), 2);
    click(f->Command3);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(column(all), before);
}

// The purchase row belongs to a receipt of a purchase order: the empty slot
// for a new receipt shows the contract row, whatever was shown before.
TEST_F(AttachmentsWindow, TheNewReceiptSlotShowsTheContractRow) {
    addReceipt(line_, "50", "1", "", "CG-1");
    dlg::DialogScript script;
    frm报销单附件 *f = openWindow();
    EXPECT_TRUE(f->Picture1->isVisible());
    click(f->Command2);
    EXPECT_EQ(f->labCount->text(), s("您可以输入新的附件内容"));
    EXPECT_FALSE(f->Picture1->isVisible());
    EXPECT_TRUE(f->Text1[12]->text().isEmpty());
}

TEST_F(AttachmentsWindow, PurchaseDetailsCountEachPlanRowOnce) {
    // One order line with a plan of two rows: the first paid twice (once on
    // this form), the second not at all; a plan row without amounts.
    const qint64 order = db().insertReturningId(s("INSERT INTO KC采购单 (采购单编号) VALUES ('CG-1')"));
    const qint64 item = db().insertReturningId(
        s("INSERT INTO KC采购单清单 (采购单ID, 物品编号, 名称, 单位, 采购数量, 采购单价, 金额) "
          "VALUES (?, 'W1', '打印纸', '箱', 10, 30, 300)"),
        {order});
    const qint64 plan1 = db().insertReturningId(
        s("INSERT INTO KC采购付款计划 (采购单清单ID, 计划日期, 计划金额, 已付金额) VALUES (?, ?, 200, 150)"),
        {item, QDate(2026, 3, 1)});
    db().exec(s("INSERT INTO KC采购付款计划 (采购单清单ID, 计划日期, 计划金额, 已付金额) VALUES (?, ?, 100, 0)"),
              {item, QDate(2026, 6, 1)});
    db().exec(s("INSERT INTO KC采购付款计划 (采购单清单ID, 计划日期) VALUES (?, ?)"), {item, QDate(2026, 9, 1)});
    db().exec(s("INSERT INTO KC采购付款记录 (计划ID, 报销单ID, 付款日期, 金额, 发票编号, 供应商) "
                "VALUES (?, ?, ?, 100, 'FP1', '文具店')"),
              {plan1, form_, QDate(2026, 3, 2)});
    db().exec(s("INSERT INTO KC采购付款记录 (计划ID, 报销单ID, 付款日期, 金额, 处理结果) VALUES (?, 0, ?, 50, '已核')"),
              {plan1, QDate(2026, 3, 9)});

    Frm物资采购报销详细信息 *f = form<Frm物资采购报销详细信息>();
    f->setFormId(0);
    f->Show();
    QApplication::processEvents();
    EXPECT_EQ(f->MSFlexGrid1->Rows(), 1);
    f->Unload();

    f = form<Frm物资采购报销详细信息>();
    f->setFormId(form_);
    f->Show();
    QApplication::processEvents();
    ASSERT_EQ(f->MSFlexGrid1->Rows(), 2);
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(1, Frm物资采购报销详细信息::colItem), s("W1 打印纸"));
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(1, Frm物资采购报销详细信息::colPaid), s("100.00"));
    EXPECT_FALSE(f->Command2->isEnabled());
    clickCell(f->MSFlexGrid1, 1, Frm物资采购报销详细信息::colOrder);
    click(f->Command2);
    ASSERT_TRUE(f->Picture1->isVisible());
    EXPECT_EQ(f->MSFlexGrid2->Rows(), 5);  // two payments of the first row, one row each of the others
    EXPECT_EQ(f->MSFlexGrid2->TextMatrix(2, Frm物资采购报销详细信息::planForm), s(" 已核"));
    EXPECT_EQ(f->MSFlexGrid2->TextMatrix(2, Frm物资采购报销详细信息::planBalance), s("50.00"));
    EXPECT_EQ(f->MSFlexGrid2->TextMatrix(4, Frm物资采购报销详细信息::planBalance), s(""));
    EXPECT_EQ(f->Label2[1]->text(), s("余额合计：150.00"));
    f->resize(f->width() + 20, f->height());
    QApplication::processEvents();
    EXPECT_FALSE(f->Picture1->isVisible());
}

}  // namespace
