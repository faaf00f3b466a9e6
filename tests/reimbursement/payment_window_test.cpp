// The cashier at the payment window: listing, ticking and marking rows,
// confirming a payment, the bank list file, returning a form, numbering and
// printing vouchers, and the sheets browser.
#include "core/ActingUser.h"
#include "funds/WindowDriving.h"
#include "platform/settings/AppSettings.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "reimbursement/BankListFiles.h"
#include "support/SmallDisk.h"
#include "reimbursement/PaymentFixture.h"
#include "reimbursement/PaymentSheetsWindow.h"
#include "reimbursement/PaymentWindow.h"
#include "reimbursement/ReimbursementWindows.h"
#include "reimbursement/VoucherWindow.h"
#include "support/CashierBuilder.h"
#include "support/QueryPlans.h"
#include "support/SuperuserMainWindow.h"

#include <QDir>
#include <QFile>
#include "support/GridMoves.h"

#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <map>

using namespace reimbursement;
using namespace paytest;
using W = frm报销支付确认;

namespace {

class PaymentWindow : public PaymentTest {
protected:
    void SetUp() override {
        PaymentTest::SetUp();
        logOnAsCashier();
        db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称) SELECT '5010202', '印刷费' WHERE NOT EXISTS "
                    "(SELECT 1 FROM 财务科目 WHERE 科目代号 = '5010202')"));
    }
    void TearDown() override { drive::unloadAll(); }

    // 刘洋, a cashier who stands at a post granted the payment window,
    // logged in there.
    static void logOnAsCashier() { core::startSession(test::cashierNamed(db(), s("刘洋"))); }

    static W *openWindow() {
        W *w = form<W>();
        w->Show();
        w->resize(1400, 800);
        QApplication::processEvents();
        return w;
    }

    // A form of one line and the voucher window opened on it through the
    // registry, as the sheets browser opens it.
    static std::pair<qint64, frm财务凭证打印 *> voucherWindowOnAForm() {
        const qint64 id = addForm({});
        db().exec(s("INSERT INTO 报销单明细 (报销单ID, 摘要, 科目代号, 金额) VALUES (?, '纸', '5010201', 3)"), {id});
        reimbursement::registerReimbursementWindows();
        Form *f = windows::open(s("frm财务凭证打印"));
        if (!f)
            return {id, nullptr};
        f->Tag = s("支付确认清单:") + QString::number(id);
        f->Show(vbModeless);
        f->fireActivate();
        return {id, static_cast<frm财务凭证打印 *>(f)};
    }

    // Lists every department's forms dated up to the end of 2026.
    static void listAll(W *w) {
        w->Check1->setValue(vbChecked);
        w->DTPicker4->setValue(QDate(2026, 12, 31));
        drive::click(w->Command12);
    }

    // Neither ### for a number nor text cut at the column's edge.
    static bool showsWhole(FlexGrid *g, int r, int c) {
        return g->ShownText(r, c) == g->TextMatrix(r, c) &&
               QFontMetrics(g->font()).horizontalAdvance(g->TextMatrix(r, c)) + 7 <= g->ColWidth(c) / 15;
    }

    static QStringList column(FlexGrid *g, int c) {
        QStringList out;
        for (int r = 1; r < g->Rows(); ++r)
            out << g->TextMatrix(r, c);
        return out;
    }
};

TEST_F(PaymentWindow, ListsTicksAndMarksRowsKeepingTheSelectedTotal) {
    FormSpec a;
    a.number = s("BX-A");
    a.amount = s("1234.50");
    FormSpec b;
    b.number = s("BX-B");
    b.date = QDate(2026, 3, 12);
    addForm(a);
    addForm(b);
    addForm(bankForm());
    W *w = openWindow();
    dlg::DialogScript script;
    // Before any list: the blank row cannot be ticked; without a department nothing is listed.
    drive::clickCell(w->MSFlexGrid1, 1, W::colSelect);
    drive::click(w->Command12);
    EXPECT_EQ(script.texts(), (QStringList{s("凭证未打印，不能做支付处理"), s("请选择部门")}));
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 2);

    listAll(w);
    EXPECT_EQ(column(w->MSFlexGrid1, W::colNumber), (QStringList{s("BX-A"), s("BX-B")}));
    EXPECT_EQ(column(w->MSFlexGrid1, W::colAmount), (QStringList{s("1,234.50"), s("100.00")}));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, w->MSFlexGrid1->Cols() - 1), QString::number(w->rows(W::CashTab)[0].form.id));
    EXPECT_EQ(w->Label2->text(), s("合计未支付金额：1,334.50"));
    EXPECT_EQ(w->Label3->text(), s("合计未支付金额：5.20"));
    EXPECT_EQ(w->MSFlexGrid3->Rows(), 2);
    EXPECT_EQ(w->Text1->text(), s("0.00"));
    // Odd rows tinted over their data columns only.
    w->MSFlexGrid1->setRow(1);
    w->MSFlexGrid1->setCol(W::colNumber);
    EXPECT_EQ(w->MSFlexGrid1->CellBackColor(), RGB(208, 248, 255));
    w->MSFlexGrid1->setCol(W::colSelect);
    EXPECT_NE(w->MSFlexGrid1->CellBackColor(), RGB(208, 248, 255));

    EXPECT_FALSE(w->Command16->isEnabled());
    drive::clickCell(w->MSFlexGrid1, 1, W::colSelect);
    drive::clickCell(w->MSFlexGrid1, 2, W::colSelect);
    EXPECT_EQ(w->Text1->text(), s("1334.50"));
    drive::clickCell(w->MSFlexGrid1, 1, W::colSelect);
    EXPECT_EQ(w->Text1->text(), s("100.00"));
    drive::clickCell(w->MSFlexGrid1, 1, W::colPrint);
    drive::clickCell(w->MSFlexGrid1, 2, W::colSummary);
    EXPECT_TRUE(w->Command14->isEnabled());
    EXPECT_EQ(w->MSFlexGrid1->Row(), 2);
    EXPECT_FALSE(w->rows(W::CashTab)[0].selected);
    EXPECT_TRUE(w->rows(W::CashTab)[0].print);
    EXPECT_TRUE(w->rows(W::CashTab)[1].selected);
    EXPECT_FALSE(w->rows(W::CashTab)[1].print);
    EXPECT_EQ(w->markedForms(W::CashTab), std::vector<qint64>{w->rows(W::CashTab)[0].form.id});
    EXPECT_FALSE(w->MSFlexGrid1->ColIsVisible(w->MSFlexGrid1->Cols() - 1) && w->MSFlexGrid1->ColWidth(w->MSFlexGrid1->Cols() - 1) > 0);
    // A refresh brings every row back unticked and unmarked.
    drive::click(w->Command12);
    EXPECT_TRUE(w->markedForms(W::CashTab).empty());
    EXPECT_TRUE(w->selectedTotal(W::CashTab).isZero());
    EXPECT_EQ(script.asked().size(), 2u);
}

// Amounts of many digits and card and account numbers show in full, in the
// lists and in the browser, instead of the ### of a number too wide.
TEST_F(PaymentWindow, LargeAmountsAndLongNumbersShowInFull) {
    FormSpec cash;
    cash.amount = s("98765432.10");
    cash.card = s("6222021234567890123");
    const qint64 cashId = addForm(cash);
    FormSpec bank = bankForm("东方公司", "86000.00");
    bank.payeeAccount = s("31001234567890123456");
    addForm(bank);
    W *w = openWindow();
    listAll(w);
    const auto showsInFull = [](FlexGrid *g, int c) { return showsWhole(g, 1, c); };
    for (FlexGrid *g : {w->MSFlexGrid1, w->MSFlexGrid3}) {
        ASSERT_EQ(g->Rows(), 2);
        for (int c : {int(W::colNumber), int(W::colDate), int(W::colDecided), int(W::colAmount), int(W::colAccount)})
            EXPECT_TRUE(showsInFull(g, c)) << qPrintable(g->TextMatrix(1, c) + s(" shown as ") + g->ShownText(1, c));
        EXPECT_EQ(g->ColWidth(g->Cols() - 3), 0);  // the hidden columns stay hidden
    }
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, W::colAmount), s("98,765,432.10"));
    // One way of showing amounts and dates on both tabs.
    EXPECT_EQ(w->Label2->text(), s("合计未支付金额：98,765,432.10"));
    EXPECT_EQ(w->Label3->text(), s("合计未支付金额：86,000.00"));
    for (FlexGrid *g : {w->MSFlexGrid1, w->MSFlexGrid3})
        for (int c : {int(W::colDate), int(W::colDecided)})
            EXPECT_TRUE(QDate::fromString(g->TextMatrix(1, c), s("yyyy-MM-dd")).isValid()) << qPrintable(g->TextMatrix(1, c));

    const ConfirmationResult r =
        confirmPayment(db(), test::cashierNamed(db(), s("刘洋")), {PaymentMethod::Cash, QDate::currentDate(), listedForms({cashId})});
    ASSERT_TRUE(r.result.isDone());
    drive::click(w->Command9);
    frm报销支付确认单 *b = form<frm报销支付确认单>();
    b->List1->setListIndex(0);
    ASSERT_EQ(b->MSFlexGrid1->Rows(), 2);
    for (int c : {3, 5})  // card number, amount
        EXPECT_TRUE(showsInFull(b->MSFlexGrid1, c)) << qPrintable(b->MSFlexGrid1->ShownText(1, c));
}

// A list of more than 99 forms shows its row numbers whole, on both tabs.
TEST_F(PaymentWindow, RowNumbersPastNinetyNineShowWhole) {
    {
        db::Transaction t(db());
        for (int i = 0; i < 100; ++i) {
            addForm(FormSpec());
            addForm(bankForm());
        }
        t.commit();
    }
    W *w = openWindow();
    listAll(w);
    for (FlexGrid *g : {w->MSFlexGrid1, w->MSFlexGrid3}) {
        ASSERT_EQ(g->Rows(), 101);
        EXPECT_EQ(g->TextMatrix(100, W::colNo), s("100"));
        EXPECT_TRUE(showsWhole(g, 100, W::colNo)) << g->ColWidth(W::colNo);
    }
}

// A list of many forms makes the rows it paints: a 刷新 reads each list,
// summaries and all, in one statement and makes the rows in view alone;
// every row read, as an export reads them, has its own form's summary
// without another statement.
TEST_F(PaymentWindow, RefreshReadsEachListOnceAndMakesTheRowsInViewAlone) {
    std::map<qint64, QString> summaries;
    {
        db::Transaction t(db());
        for (int i = 0; i < 300; ++i) {
            FormSpec f;
            f.summary = QStringLiteral("第%1张的摘要").arg(i);
            summaries[addForm(f)] = f.summary;
        }
        t.commit();
    }
    W *w = openWindow();
    w->Check1->setValue(vbChecked);
    w->DTPicker4->setValue(QDate(2026, 12, 31));
    FlexGrid *g = w->MSFlexGrid1;
    const auto formsRead = [](const std::vector<std::pair<QString, QVariantList>> &statements) {
        int reads = 0;
        for (const auto &[sql, values] : statements)
            reads += sql.contains(s("FROM 报销单表")) ? 1 : 0;
        return reads;
    };
    const auto refresh = test::statementsOf([&] {
        drive::click(w->Command12);
        g->viewport()->repaint();
    });
    ASSERT_EQ(g->Rows(), 301);
    EXPECT_EQ(formsRead(refresh), 2) << "the cash list and the online-bank list";
    int inView = 0;
    for (int r = 1; r < g->Rows(); ++r)
        inView += g->RowIsVisible(r) ? 1 : 0;
    ASSERT_GT(inView, 0);
    EXPECT_GE(g->rowsFilledOnDemand(), inView - 1) << "the rows in view, made as painted";
    EXPECT_LE(g->rowsFilledOnDemand(), inView + 1) << "and no more";
    const auto everyRow = test::statementsOf([&] {
        for (int r = 1; r < g->Rows(); ++r)
            EXPECT_EQ(g->TextMatrix(r, W::colSummary), summaries[g->TextMatrix(r, g->Cols() - 1).toLongLong()]) << r;
    });
    EXPECT_EQ(formsRead(everyRow), 0);
}

TEST_F(PaymentWindow, ConfirmingPaysTheTickedFormsAndWritesTheBankFile) {
    FormSpec a;
    a.number = s("BX-P1");
    addForm(a);
    FormSpec b;
    b.number = s("BX-P2");
    b.amount = s("20.50");
    addForm(b);
    FormSpec c;
    c.number = s("BX-P3");
    addForm(c);
    QTemporaryDir folder;
    QSettings(settings::kApplication, settings::kApplication).setValue(settings::kBankListFolderKey, folder.path());
    W *w = openWindow();
    listAll(w);
    dlg::DialogScript script;
    drive::click(w->Command2);  // nothing ticked
    EXPECT_EQ(script.lastText(), kNothingTickedMessage);
    EXPECT_FALSE(w->Command1->isEnabled());
    drive::clickCell(w->MSFlexGrid1, 1, W::colSelect);
    drive::clickCell(w->MSFlexGrid1, 2, W::colSelect);
    drive::click(w->Command2);
    EXPECT_EQ(script.asked().size(), 1u);
    const QString sheet = w->lastSheet(W::CashTab);
    EXPECT_TRUE(sheet.startsWith(s("现金-")));
    EXPECT_EQ(column(w->MSFlexGrid1, W::colNumber), QStringList{s("BX-P3")});
    EXPECT_EQ(w->Text1->text(), s("0.00"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 报销单表 WHERE 报销支付单编号 = ?", {sheet}), 2);
    EXPECT_EQ(Money::fromVariant(db().scalar(s("SELECT 金额 FROM 报销支付确认单 WHERE 报销支付单编号 = ?"), {sheet})).toPlain(),
              s("120.50"));

    ASSERT_TRUE(w->Command1->isEnabled());
    drive::click(w->Command1);
    const QString path = QDir(folder.path()).filePath(bankListFileName(s("现金"), QDate::currentDate(), sheet));
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.asked()[1].kind, s("OpenWith"));
    EXPECT_EQ(script.asked()[1].text, path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bankListFile(db(), s("现金"), sheet)->bytes);
    f.close();
    // It holds card numbers: readable by its owner only.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    // Writing it again asks before the file is replaced; 否 keeps it.
    script.answer(dlg::vbNo);
    drive::click(w->Command1);
    EXPECT_TRUE(script.lastText().contains(s("已存在")));
    EXPECT_EQ(script.asked().size(), 3u);
    // Replaced with no program to open it: the user is told where it is.
    script.answer(dlg::vbYes).answerWith([](const dlg::Asked &) { return QVariant(false); });
    drive::click(w->Command1);
    ASSERT_EQ(script.asked().size(), 6u);
    EXPECT_EQ(script.lastText(), s("文件已输出，但无法打开：") + QDir::toNativeSeparators(path));
}

// A bank list the disk cannot take is said in Chinese with its path, and
// nothing is offered to open: no file is left behind, and an earlier list
// of that name stays as it was.
TEST_F(PaymentWindow, ABankListOnAFullDiskIsSaidAndNotOfferedToOpen) {
    FormSpec a;
    a.number = s("BX-F1");
    addForm(a);
    test::SmallDisk disk, empty;
    TESSALY_NEED_SMALL_DISK(disk);
    QSettings store(settings::kApplication, settings::kApplication);
    store.setValue(settings::kBankListFolderKey, disk.path());
    W *w = openWindow();
    listAll(w);
    dlg::DialogScript script;
    drive::clickCell(w->MSFlexGrid1, 1, W::colSelect);
    drive::click(w->Command2);
    const QString sheet = w->lastSheet(W::CashTab);
    const QString name = bankListFileName(s("现金"), QDate::currentDate(), sheet);
    drive::click(w->Command1);  // with room: the earlier list
    QFile earlier(disk.filePath(name));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    const QByteArray before = earlier.readAll();
    earlier.close();
    ASSERT_FALSE(before.isEmpty());
    disk.fill();
    empty.fill();
    for (const QString &folder : {disk.path(), empty.path()}) {
        SCOPED_TRACE(folder.toStdString());
        store.setValue(settings::kBankListFolderKey, folder);
        store.sync();
        const QString path = QDir(folder).filePath(name);
        script.clear();
        script.answer(dlg::vbYes);  // replace the earlier one
        drive::click(w->Command1);
        ASSERT_FALSE(script.asked().empty());
        EXPECT_EQ(script.lastText(), s("无法写入文件“%1”：磁盘空间不足").arg(path));
        for (const dlg::Asked &asked : script.asked())
            EXPECT_NE(asked.kind, s("OpenWith"));
    }
    EXPECT_EQ(disk.files(), QStringList{name});
    EXPECT_EQ(empty.files(), QStringList());
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), before);
}

TEST_F(PaymentWindow, ReturnActsOnTheChosenFormAndRenumbersTheRows) {
    for (const char *n : {"BX-R1", "BX-R2", "BX-R3"}) {
        FormSpec f;
        f.number = s(n);
        addForm(f);
    }
    W *w = openWindow();
    listAll(w);
    dlg::DialogScript script;
    drive::clickCell(w->MSFlexGrid1, 2, W::colSummary);
    drive::click(w->Command14);
    ASSERT_TRUE(w->Picture1->isVisible());
    EXPECT_EQ(w->Label4->text(), s("退回报销单：BX-R2"));
    drive::click(w->Command18);
    EXPECT_EQ(script.lastText(), s("请输入退回原因"));
    w->Text4->setPlainText(s("发票抬头不符"));
    drive::click(w->Command18);
    EXPECT_FALSE(w->Picture1->isVisible());
    EXPECT_EQ(column(w->MSFlexGrid1, W::colNumber), (QStringList{s("BX-R1"), s("BX-R3")}));
    EXPECT_EQ(column(w->MSFlexGrid1, W::colNo), (QStringList{s("1"), s("2")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 报销单表 WHERE 出纳退回 = 1 AND 出纳 = '刘洋' AND 报销单编号 = 'BX-R2'"), 1);
    // Returned meanwhile by another workstation: told, and the list is read again.
    db().exec(s("UPDATE 报销单表 SET 出纳退回 = 1 WHERE 报销单编号 = 'BX-R1'"));
    drive::clickCell(w->MSFlexGrid1, 1, W::colSummary);
    drive::click(w->Command14);
    w->Text4->setPlainText(s("重复"));
    drive::click(w->Command18);
    EXPECT_EQ(column(w->MSFlexGrid1, W::colNumber), QStringList{s("BX-R3")});
    EXPECT_EQ(script.asked().size(), 2u);
}

// The panel keeps the form it names: a 刷新 that drops the row leaves it on
// that form; paid elsewhere meanwhile, 确定 says so and closes the panel
// without writing; still waiting (only out of the list's dates), it is
// returned.
TEST_F(PaymentWindow, ReturnAfterARefreshActsOnThePanelsOwnForm) {
    FormSpec early;
    early.number = s("BX-E1");
    early.date = QDate(2026, 3, 1);
    const qint64 earlyId = addForm(early);
    FormSpec paidElsewhere;
    paidElsewhere.number = s("BX-E2");
    const qint64 paidId = addForm(paidElsewhere);
    FormSpec late;
    late.number = s("BX-E3");
    late.date = QDate(2026, 3, 20);
    const qint64 lateId = addForm(late);
    W *w = openWindow();
    listAll(w);
    dlg::DialogScript script;
    drive::clickCell(w->MSFlexGrid1, 2, W::colSummary);
    drive::click(w->Command14);
    ASSERT_EQ(w->Label4->text(), s("退回报销单：BX-E2"));
    ASSERT_TRUE(confirmPayment(db(), test::cashierNamed(db(), s("王会计")), {PaymentMethod::Cash, QDate(2026, 3, 25), listedForms({paidId})})
                    .result.isDone());
    drive::click(w->Command12);
    EXPECT_EQ(column(w->MSFlexGrid1, W::colNumber), (QStringList{s("BX-E1"), s("BX-E3")}));
    ASSERT_TRUE(w->Picture1->isVisible());
    EXPECT_EQ(w->Label4->text(), s("退回报销单：BX-E2"));
    w->Text4->setPlainText(s("重复报销"));
    drive::click(w->Command18);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_TRUE(script.lastText().contains(s("BX-E2")) && script.lastText().contains(s("已被支付或退回")))
        << script.lastText().toStdString();
    EXPECT_FALSE(w->Picture1->isVisible());
    EXPECT_EQ(formColumn(paidId, "出纳退回"), s("0"));
    EXPECT_EQ(column(w->MSFlexGrid1, W::colNumber), (QStringList{s("BX-E1"), s("BX-E3")}));

    drive::clickCell(w->MSFlexGrid1, 2, W::colSummary);
    drive::click(w->Command14);
    w->DTPicker4->setValue(QDate(2026, 3, 5));
    drive::click(w->Command12);
    EXPECT_EQ(column(w->MSFlexGrid1, W::colNumber), QStringList{s("BX-E1")});
    w->Text4->setPlainText(s("金额有误"));
    drive::click(w->Command18);
    EXPECT_EQ(script.asked().size(), 1u) << script.lastText().toStdString();
    EXPECT_FALSE(w->Picture1->isVisible());
    EXPECT_EQ(formColumn(lateId, "出纳退回"), s("1"));
    EXPECT_EQ(formColumn(earlyId, "出纳退回"), s("0"));
    EXPECT_EQ(column(w->MSFlexGrid1, W::colNumber), QStringList{s("BX-E1")});
}

// A reason typed for one form is never sent with another: a move of the
// current row (a click, a press released outside the grid, an arrow key)
// asks first; kept, the panel stays on its form and returns that one; let
// go, the panel names the new row with an empty reason.
TEST_F(PaymentWindow, AReturnReasonStaysWithTheFormItWasTypedFor) {
    const struct {
        const char *how;
        std::function<void(FlexGrid *)> move;
    } moves[] = {
        {"click", [](FlexGrid *g) { test::clickGridCell(g, 3, W::colSummary); }},
        {"press released outside", [](FlexGrid *g) { test::pressCellReleaseOutside(g, 3, W::colSummary); }},
        {"arrow", [](FlexGrid *g) { test::arrowInGrid(g, Qt::Key_Down); }},
    };
    for (const auto &m : moves) {
        db().exec(s("DELETE FROM 报销单表"));
        std::vector<qint64> ids;
        for (const char *n : {"BX-M1", "BX-M2", "BX-M3"}) {
            FormSpec f;
            f.number = s(n);
            ids.push_back(addForm(f));
        }
        W *w = openWindow();
        listAll(w);
        dlg::DialogScript script;
        drive::clickCell(w->MSFlexGrid1, 2, W::colSummary);
        drive::click(w->Command14);
        w->Text4->setPlainText(s("发票抬头不符"));
        script.answer(dlg::vbNo);
        m.move(w->MSFlexGrid1);
        EXPECT_EQ(script.asked().size(), 1u) << m.how;
        EXPECT_EQ(w->MSFlexGrid1->Row(), 3) << m.how;
        EXPECT_EQ(w->Label4->text(), s("退回报销单：BX-M2")) << m.how;
        drive::click(w->Command18);
        EXPECT_EQ(formColumn(ids[1], "出纳退回原因"), s("发票抬头不符")) << m.how;
        EXPECT_EQ(formColumn(ids[2], "出纳退回"), s("0")) << m.how;

        // Let go: the panel names the row now current, with no reason.
        drive::clickCell(w->MSFlexGrid1, 1, W::colSummary);
        drive::click(w->Command14);
        w->Text4->setPlainText(s("重复"));
        script.answer(dlg::vbYes);
        test::clickGridCell(w->MSFlexGrid1, 2, W::colSummary);
        EXPECT_EQ(w->Label4->text(), s("退回报销单：BX-M3")) << m.how;
        EXPECT_TRUE(w->Text4->toPlainText().isEmpty()) << m.how;
        drive::unloadAll();
    }
}

TEST_F(PaymentWindow, OnlineBankVouchersAreNumberedThenShownPagedAndPrinted) {
    for (const char *payee : {"甲公司", "乙公司"}) {
        const qint64 id = addForm(bankForm(payee));
        db().exec(s("INSERT INTO 报销单明细 (报销单ID, 摘要, 科目代号, 金额) VALUES (?, '材料', '5010201', 5.20)"), {id});
    }
    W *w = openWindow();
    listAll(w);
    w->TabStrip1->setSelectedIndex(2);
    drive::clickCell(w->MSFlexGrid3, 1, W::colPrint);
    drive::clickCell(w->MSFlexGrid3, 2, W::colPrint);
    {
        dlg::DialogScript script;
        script.answer(dlg::vbNo);
        drive::click(w->Command8);
        EXPECT_TRUE(script.lastText().startsWith(s("打印凭证之前必须先获得凭证编号")));
        EXPECT_EQ(count("SELECT COUNT(*) FROM 报销单表 WHERE 凭证编号 IS NOT NULL"), 0);
        EXPECT_FALSE(isFormLoaded<frm财务凭证打印>());
    }
    dlg::DialogScript script;
    drive::click(w->Command8);
    EXPECT_EQ(script.asked().size(), 1u);
    script.clear();
    EXPECT_EQ(count("SELECT COUNT(*) FROM 报销单表 WHERE 凭证编号 LIKE 'o%'"), 2);
    ASSERT_TRUE(isFormLoaded<frm财务凭证打印>());
    frm财务凭证打印 *v = form<frm财务凭证打印>();
    EXPECT_EQ(v->CertificateIds, w->markedForms(W::BankTab));
    EXPECT_EQ(v->Label1->text(), s("第 1 张 共 2 张"));
    EXPECT_FALSE(v->preview->pixmap().isNull());
    drive::click(v->Command4[3]);
    EXPECT_EQ(v->Label1->text(), s("第 2 张 共 2 张"));
    drive::click(v->Command4[1]);
    EXPECT_EQ(v->current(), 2);
    drive::click(v->Command4[2]);
    EXPECT_EQ(v->current(), 1);
    // Numbered once: a second click asks nothing.
    drive::click(w->Command8);
    EXPECT_TRUE(script.asked().empty());
    // Unmarking one row and coming back to the voucher window shows the new set.
    drive::clickCell(w->MSFlexGrid3, 2, W::colPrint);
    v->fireActivate();
    EXPECT_EQ(v->Label1->text(), s("第 1 张 共 1 张"));

    QTemporaryDir out;
    const QString pdf = out.filePath(s("vouchers.pdf"));
    script.answerText(pdf);
    drive::click(v->Command5);
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 报销单表 WHERE 凭证打印日期 IS NOT NULL"), 1);
}

// The cash tab's button while the window stands open on the online-bank
// marks: with no cash row marked it says so, shows and prints nothing, and
// never the other tab's voucher. A row only ticked for payment is no mark.
TEST_F(PaymentWindow, TheVoucherWindowWithNothingMarkedSaysSoAndPrintsNothing) {
    const qint64 cashId = addForm({});
    const qint64 bankId = addForm(bankForm());
    for (const qint64 id : {cashId, bankId})
        db().exec(s("INSERT INTO 报销单明细 (报销单ID, 摘要, 科目代号, 金额) VALUES (?, '纸', '5010201', 3)"), {id});
    W *w = openWindow();
    listAll(w);
    w->TabStrip1->setSelectedIndex(2);
    drive::clickCell(w->MSFlexGrid3, 1, W::colPrint);
    dlg::DialogScript script;  // 是: the voucher number first
    drive::click(w->Command8);
    frm财务凭证打印 *v = form<frm财务凭证打印>();
    ASSERT_EQ(v->CertificateIds, std::vector<qint64>{bankId});

    w->TabStrip1->setSelectedIndex(1);
    drive::clickCell(w->MSFlexGrid1, 1, W::colSelect);
    QTemporaryDir out;
    std::vector<qint64> held{-1};
    QString label;
    bool drawn = true, printable = true;
    QTimer::singleShot(0, [&] {
        frm财务凭证打印 *m = form<frm财务凭证打印>();
        held = m->CertificateIds;
        label = m->Label1->isVisible() ? m->Label1->text() : QString();
        drawn = !m->preview->pixmap().isNull();
        printable = m->Command1->isEnabled() || m->Command5->isEnabled();
        script.answerText(out.filePath(s("cash.pdf")));
        m->Command5_Click();  // as if it could be pressed
        drive::click(m->Command3);
    });
    drive::click(w->Command7);
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(label, s("没有标记“打印”的报销单"));
    EXPECT_FALSE(drawn);
    EXPECT_FALSE(printable);
    EXPECT_FALSE(QFileInfo::exists(out.filePath(s("cash.pdf"))));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 报销单表 WHERE 凭证打印日期 IS NOT NULL"), 0);

    // Marked afterwards, the cash form is the one voucher.
    drive::clickCell(w->MSFlexGrid1, 1, W::colPrint);
    QTimer::singleShot(0, [&] {
        frm财务凭证打印 *m = form<frm财务凭证打印>();
        held = m->CertificateIds;
        label = m->Label1->text();
        drive::click(m->Command3);
    });
    drive::click(w->Command7);
    EXPECT_EQ(held, std::vector<qint64>{cashId});
    EXPECT_EQ(label, s("第 1 张 共 1 张"));
}

// Opened for a sheet's form while it stands open on the online-bank marks,
// the voucher window shows and prints that form; opened again for another
// sheet, that sheet's form. It is a dialog of its own, never a frame in the
// main window's area, and closing it leaves the browser's lines in place.
// The payment window and the browser are maximised without a control box.
TEST_F(PaymentWindow, TheVoucherWindowOpenedAgainShowsAndPrintsTheChosenSheetsForm) {
    test::SuperuserMainWindow main;
    logOnAsCashier();
    const auto formWithLine = [](FormSpec f) {
        const qint64 id = addForm(f);
        db().exec(s("INSERT INTO 报销单明细 (报销单ID, 摘要, 科目代号, 金额) VALUES (?, '纸', '5010201', 100)"), {id});
        return id;
    };
    FormSpec a, b;
    a.number = s("BX-V1");
    b.number = s("BX-V2");
    const qint64 aId = formWithLine(a), bId = formWithLine(b), bankId = formWithLine(bankForm());
    const QDate today = QDate::currentDate();
    const core::ActingUser liu = test::cashierNamed(db(), s("刘洋"));
    const QString sheetA = confirmPayment(db(), liu, {PaymentMethod::Cash, today, listedForms({aId})}).sheetNumber;
    const QString sheetB = confirmPayment(db(), liu, {PaymentMethod::Cash, today, listedForms({bId})}).sheetNumber;
    ASSERT_FALSE(sheetA.isEmpty() || sheetB.isEmpty());
    const auto printed = [] { return drive::column("SELECT 报销单编号 FROM 报销单表 WHERE 凭证打印日期 IS NOT NULL ORDER BY 1"); };
    const auto framedInMainWindow = [] {
        for (QMdiSubWindow *sub : Form::mdiArea()->subWindowList())
            if (sub->windowTitle() == s("财务凭证打印") || dynamic_cast<frm财务凭证打印 *>(sub->widget()))
                return true;
        return false;
    };

    W *w = openWindow();
    listAll(w);
    w->TabStrip1->setSelectedIndex(2);
    drive::clickCell(w->MSFlexGrid3, 1, W::colPrint);
    dlg::DialogScript script;  // 是: the marked form gets its voucher number first
    drive::click(w->Command8);
    frm财务凭证打印 *v = form<frm财务凭证打印>();
    EXPECT_EQ(v->CertificateIds, std::vector<qint64>{bankId});
    EXPECT_TRUE(v->isWindow() && v->isVisible());
    EXPECT_FALSE(framedInMainWindow());

    w->TabStrip1->setSelectedIndex(1);
    drive::click(w->Command9);
    frm报销支付确认单 *browser = form<frm报销支付确认单>();
    for (Form *f : {static_cast<Form *>(w), static_cast<Form *>(browser)}) {  // no control box: closed by 退出
        ASSERT_NE(f->subWindow(), nullptr);
        EXPECT_FALSE(f->subWindow()->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                                                      Qt::WindowMinMaxButtonsHint));
    }
    EXPECT_TRUE(browser->subWindow()->isMaximized());
    QTemporaryDir out;
    // Prints the voucher of the chosen sheet's line to a PDF; gives the forms it held.
    const auto printSheetsVoucher = [&](const QString &sheet) {
        drive::clickItem(browser->List1, sheet);
        std::vector<qint64> held;
        bool modal = false;
        QTimer::singleShot(0, [&] {
            frm财务凭证打印 *m = form<frm财务凭证打印>();
            held = m->CertificateIds;
            modal = m->isModalShown();
            script.answerText(out.filePath(sheet + s(".pdf")));
            drive::click(m->Command5);
            drive::click(m->Command3);
        });
        drive::click(browser->Command4);
        EXPECT_TRUE(modal);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return held;
    };
    EXPECT_EQ(printSheetsVoucher(sheetA), std::vector<qint64>{aId});
    EXPECT_EQ(printed(), QStringList{s("BX-V1")});
    EXPECT_FALSE(framedInMainWindow());
    EXPECT_EQ(browser->MSFlexGrid1->Rows(), 2);  // the sheet's line stays shown
    EXPECT_EQ(printSheetsVoucher(sheetB), std::vector<qint64>{bId});
    EXPECT_EQ(printed(), (QStringList{s("BX-V1"), s("BX-V2")}));
    EXPECT_EQ(browser->MSFlexGrid1->TextMatrix(1, 1), s("BX-V2"));
}

TEST_F(PaymentWindow, TheVoucherWindowOpensOnOneFormByItsTag) {
    const auto [id, v] = voucherWindowOnAForm();
    ASSERT_NE(v, nullptr);
    Form *f = v;
    EXPECT_EQ(v->CertificateIds, std::vector<qint64>{id});
    EXPECT_FALSE(v->Command4[0]->isEnabled());
    EXPECT_TRUE(v->Label1->isHidden());
    EXPECT_FALSE(v->preview->pixmap().isNull());
    // The entry window's way: the mode in the Tag, the form in a property.
    const qint64 other = addForm({});
    f->Tag = s("报销单");
    f->setProperty("报销单ID", other);
    f->fireActivate();
    EXPECT_EQ(v->CertificateIds, std::vector<qint64>{other});
}

// A voucher carries the payee's account and bank: its PDF is readable by
// its owner only, as bank lists and workbooks are, a file chosen over an
// older one too; and the dialog opens in the documents folder, not in the
// program's working folder, also for a new account that has none yet (the
// dialog offered the folder's name as the file's); a name typed without
// its ending is a PDF all the same.
TEST_F(PaymentWindow, AVoucherPdfIsItsOwnersAloneAndItsDialogOpensInTheDocumentsFolder) {
    const auto [id, v] = voucherWindowOnAForm();
    ASSERT_NE(v, nullptr);
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    const auto restoreHome = qScopeGuard([&oldHome] { qputenv("HOME", oldHome); });
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(documents.startsWith(home.path())) << documents.toStdString();
    ASSERT_FALSE(QFileInfo::exists(documents));
    QTemporaryDir out;
    const QString fresh = out.filePath(s("voucher.pdf")), older = out.filePath(s("older.pdf"));
    {
        QFile f(older);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an older file");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    const auto othersMay = QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther;
    for (const QString &path : {fresh, older}) {
        dlg::DialogScript script;
        script.answerText(path);
        drive::click(v->Command5);
        ASSERT_FALSE(script.asked().empty());
        EXPECT_EQ(script.asked().front().kind, s("Save"));
        EXPECT_EQ(script.asked().front().text, documents);
        EXPECT_TRUE(QFileInfo(documents).isDir());
        EXPECT_GT(QFileInfo(path).size(), 1000) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).permissions() & othersMay, QFile::Permissions()) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).permissions().testFlags(QFile::ReadOwner | QFile::WriteOwner)) << path.toStdString();
    }
    dlg::DialogScript script;
    script.answerText(out.filePath(s("凭证")));
    drive::click(v->Command5);
    EXPECT_GT(QFileInfo(out.filePath(s("凭证.pdf"))).size(), 1000);
    EXPECT_FALSE(QFileInfo::exists(out.filePath(s("凭证"))));
    // The same name typed again: the file with the ending is there, and the
    // dialog asked only about the name as typed, so it is asked about before
    // it is replaced; kept when the answer is no.
    const QString typed = out.filePath(s("凭证.pdf"));
    {
        QFile f(typed);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("kept");
    }
    const QString replace = s("文件“%1”已存在，是否替换？").arg(QDir::toNativeSeparators(typed));
    for (const int answer : {int(dlg::vbNo), int(dlg::vbYes)}) {
        dlg::DialogScript again;
        again.answerText(out.filePath(s("凭证"))).answer(answer);
        drive::click(v->Command5);
        ASSERT_EQ(again.asked().size(), 2u) << answer;
        EXPECT_EQ(again.asked()[1].text, replace);
        if (answer == dlg::vbNo) {
            EXPECT_EQ(QFileInfo(typed).size(), 4);
        } else {
            EXPECT_GT(QFileInfo(typed).size(), 1000);
        }
    }
    v->Unload();
}

// A voucher is stamped printed only when its whole document was written: a
// file that cannot be made (no such folder, a disk that only reads, a full
// disk) is said so in Chinese with its path, no file is left behind, an
// earlier file of that name stays as it was, and the form stays unprinted.
TEST_F(PaymentWindow, AVoucherThatCouldNotBeWrittenIsNotStampedPrinted) {
    const auto [id, v] = voucherWindowOnAForm();
    ASSERT_NE(v, nullptr);
    const auto stamped = [id = id] {
        return !db().scalar(s("SELECT 凭证打印日期 FROM 报销单表 WHERE 报销单ID = ?"), {id}).isNull();
    };
    const struct {
        const char *what, *why;
        std::function<void(test::SmallDisk &)> make;
    } cases[] = {
        {"no such folder", "文件或文件夹不存在", [](test::SmallDisk &) {}},
        {"a disk that only reads", "磁盘只能读取", [](test::SmallDisk &d) { d.makeReadOnly(); }},
        {"a full disk", "磁盘空间不足", [](test::SmallDisk &d) { d.fill(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        test::SmallDisk disk;
        TESSALY_NEED_SMALL_DISK(disk);
        const QString earlier = disk.filePath(s("voucher.pdf"));
        {
            QFile f(earlier);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("an earlier voucher");
        }
        c.make(disk);
        const QString path = QByteArrayView(c.what) == "no such folder" ? disk.filePath(s("no such folder/voucher.pdf")) : earlier;
        dlg::DialogScript script;
        script.answerText(path);
        drive::click(v->Command5);
        EXPECT_EQ(script.lastText(), s("无法写入文件“%1”：%2").arg(path, s(c.why)));
        EXPECT_EQ(disk.files(), QStringList{s("voucher.pdf")});
        QFile kept(earlier);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("an earlier voucher"));
        EXPECT_FALSE(stamped());
    }
    QTemporaryDir out;
    dlg::DialogScript script;
    script.answerText(out.filePath(s("voucher.pdf")));
    drive::click(v->Command5);
    EXPECT_TRUE(QFileInfo::exists(out.filePath(s("voucher.pdf"))));
    EXPECT_TRUE(stamped());
    v->Unload();
}

TEST_F(PaymentWindow, TheBrowserShowsASheetWithItsLinesAndExportsIt) {
    FormSpec a;
    a.number = s("BX-S1");
    const qint64 id = addForm(a);
    const ConfirmationResult r =
        confirmPayment(db(), test::cashierNamed(db(), s("刘洋")), {PaymentMethod::Cash, QDate::currentDate(), listedForms({id})});
    ASSERT_TRUE(r.result.isDone());
    W *w = openWindow();
    drive::click(w->Command9);
    ASSERT_TRUE(isFormLoaded<frm报销支付确认单>());
    frm报销支付确认单 *b = form<frm报销支付确认单>();
    EXPECT_TRUE(b->Option1[0]->Value());
    ASSERT_EQ(b->List1->ListCount(), 1);
    EXPECT_TRUE(b->List1->List(0).startsWith(r.sheetNumber + s(" [")));
    b->List1->setListIndex(0);
    EXPECT_EQ(b->Label2[0]->text(), r.sheetNumber);
    EXPECT_EQ(b->Label2[4]->text(), s("100.00"));
    ASSERT_EQ(b->MSFlexGrid1->Rows(), 2);
    EXPECT_EQ(b->MSFlexGrid1->TextMatrix(1, 1), s("BX-S1"));
    EXPECT_EQ(b->MSFlexGrid1->TextMatrix(1, 6), s("教务处"));
    EXPECT_TRUE(b->MSFlexGrid1->isVisible());
    EXPECT_FALSE(b->MSFlexGrid2->isVisible());
    // A sheet number with a quote in it is only a value.
    b->Check1[2]->setValue(vbChecked);
    b->Text1->setText(s("x' OR '1'='1"));
    drive::click(b->Command2);
    EXPECT_EQ(b->List1->ListCount(), 0);
    // The list read again (▼) shows no sheet: nothing of the one shown before
    // stays in the header.
    for (QLabel *l : b->Label2)
        EXPECT_TRUE(l->text().isEmpty()) << l->text().toStdString();
    EXPECT_EQ(b->shown(), nullptr);
}

}  // namespace
