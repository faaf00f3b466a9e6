// The register's windows as a user meets them: the list opens a contract in
// the editor, the editor's actions follow the stored state, submission goes
// through the countersign window by name and marks the list's row, and the
// viewer shows a contract with its plan.
#include "contracts/ContractEditorWindow.h"
#include "contracts/ContractPaymentWindow.h"
#include "contracts/ContractReceiptWindow.h"
#include "contracts/ContractRegisterWindow.h"
#include "contracts/ContractViewerWindow.h"
#include "contracts/ContractPlanWindow.h"
#include "contracts/ContractsWindows.h"
#include "contracts/PerformancePlanWindow.h"
#include "contracts/RegisterFixture.h"
#include "core/LargeObjects.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/AfterCommit.h"
#include "support/BytesRead.h"
#include "support/ChildProcesses.h"

#include <QFontMetrics>
#include <QApplication>
#include <QDateTimeEdit>
#include <QScrollBar>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

using namespace contracts::reg;
using registerdata::RegisterTest;
using registerdata::Stage;
using drive::s;

namespace {

// Stands in for the countersign submission window: it stamps the contract it
// was given as submitted, as the real one does, and closes.
class SubmissionStandIn : public Form {
public:
    static inline QString seenTag, seenNumber, seenType;
    static inline int treeNodes = 0;

protected:
    void Form_Activate() override {
        seenTag = Tag;
        seenNumber = property("Text1(0)").toString();
        seenType = property("Text1(2)").toString();
        treeNodes = int(property("TreeView1").toStringList().size());
        db::Db::shared().exec(QStringLiteral("UPDATE 合同信息 SET 提交日期 = ? WHERE 合同编号 = ?"),
                              {QDateTime(QDate(2026, 3, 3), QTime(8, 0)), seenNumber});
        QTimer::singleShot(0, this, [this] { Hide(); });
    }
};

class RegisterWindowTest : public RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        contracts::registerContractsWindows();
        registerWindow<SubmissionStandIn>(s("frm合同会签提交处理"));
    }

    // `count` contracts in force, C-0001 on, and after them `last`.
    static void addContractsInForce(int count, const char *last) {
        db::Transaction t(db());
        for (int i = 1; i <= count; ++i)
            addContract(qPrintable(QStringLiteral("C-%1").arg(i, 4, 10, QLatin1Char('0'))), {"履行中"});
        addContract(last, {"履行中"});
        t.commit();
    }

    static frm合同管理 *openList() {
        frm合同管理 *list = form<frm合同管理>();
        list->Show(vbModeless);
        return list;
    }
    static Frm合同信息 *openEditor(frm合同管理 *list, const char *number) {
        list->Option2->click();
        drive::click(list->Command1);
        for (int r = 1; r < list->MSFlexGrid1->Rows(); ++r)
            if (list->MSFlexGrid1->TextMatrix(r, 1) == s(number))
                drive::clickCell(list->MSFlexGrid1, r, 1);
        drive::click(list->Command2);
        return form<Frm合同信息>();
    }
};

// Another workstation: opens the contract named in its own editor, types a
// new counterpart and amount, and saves them.
const bool kAnotherEditorSaves = test::registerChildTask(
    QStringLiteral("register-editor-saves"), [](const db::Db &conn, const QStringList &args) {
        contracts::registerContractsWindows();
        // Another workstation, where 张三 logged in too.
        test::startSessionAs(conn, s("E1"), s("x"), s("D1"), s("P1"));
        dlg::DialogScript script;
        Frm合同信息 *editor = contracts::openContractEditor(s("D1 合同处"), s("D1"), args.value(0));
        drive::type(editor->Text1[2], s("另一家公司"));
        drive::type(editor->Text1[4], s("2500.00"));
        drive::click(editor->Command2);
        return Money::fromVariant(conn.scalar(s("SELECT 合同金额 FROM 合同信息 WHERE 合同编号 = ?"), {args.value(0)})) ==
                       Money::fromInt(2500)
                   ? 0
                   : 1;
    });

}  // namespace

TEST_F(RegisterWindowTest, TheListShowsTheDepartmentsContractsAndRefusesOtherBranches) {
    addContract("C-FORCE", {"履行中", true, true, 1, QDate(2026, 1, 2), QDate(2026, 1, 2)}, "T2");
    addContract("C-SIGN");
    addContract("C-D2", {"履行中"}, "T1", "D2");
    dlg::DialogScript script;
    frm合同管理 *list = openList();
    EXPECT_EQ(list->Text1->text(), s("D1 合同处"));
    EXPECT_FALSE(list->Check1->isEnabled());
    EXPECT_EQ(list->Label1[2]->text(), s("共有 1 份合同"));
    EXPECT_EQ(list->MSFlexGrid1->TextMatrix(1, 3), s("服务"));
    EXPECT_EQ(list->MSFlexGrid1->TextMatrix(1, 4), s("收款合同"));
    EXPECT_EQ(list->MSFlexGrid1->TextMatrix(1, 21), s("601"));
    drive::clickCell(list->MSFlexGrid1, 1, 1);
    EXPECT_EQ(list->Command7->text(), s("合同收款处理"));

    list->Option4->click();
    drive::click(list->Command1);
    ASSERT_EQ(list->MSFlexGrid1->Rows(), 2);
    drive::clickCell(list->MSFlexGrid1, 1, 1);
    EXPECT_EQ(script.lastText(), s("C-SIGN 名称会签之中，请等待会签结果"));

    drive::clickNode(list->TreeView1, s("$D2"));
    EXPECT_EQ(script.lastText(), s("不属于您的部门，无法显示相关合同信息"));
    EXPECT_EQ(list->MSFlexGrid1->Rows(), 1);
    EXPECT_EQ(list->departmentCode(), s("D1"));
}

// A list of thousands of contracts makes the texts of the rows it paints;
// a row read (as printing and export read every row) is made then, with
// its column widened to show it whole.
TEST_F(RegisterWindowTest, AListOfThousandsMakesTheRowsInView) {
    addContractsInForce(2000, "C-9999-A-CONTRACT-NUMBER-FAR-WIDER-THAN-THE-OTHERS");
    frm合同管理 *list = openList();
    FlexGrid *g = list->MSFlexGrid1;
    list->Option2->click();
    QApplication::processEvents();
    const int before = g->rowsFilledOnDemand();  // the lists shown before, painted
    drive::click(list->Command1);
    ASSERT_EQ(g->Rows(), 2002);
    g->viewport()->repaint();
    int inView = 0;
    for (int r = 1; r < g->Rows(); ++r)
        inView += g->RowIsVisible(r) ? 1 : 0;
    ASSERT_GT(inView, 0);
    EXPECT_GE(g->rowsFilledOnDemand() - before, inView - 1) << "the rows in view, made as painted";
    EXPECT_LE(g->rowsFilledOnDemand() - before, inView + 1) << "and no more";
    EXPECT_EQ(list->Label1[2]->text(), s("共有 2001 份合同"));
    QStringList numbers;
    for (int r = 1; r < g->Rows(); ++r)
        numbers << g->TextMatrix(r, 1);
    EXPECT_EQ(g->rowsFilledOnDemand() - before, 2001) << "each row once";
    EXPECT_TRUE(numbers.contains(s("C-0001")));
    EXPECT_TRUE(numbers.contains(s("C-2000")));
    const int wide = int(numbers.indexOf(s("C-9999-A-CONTRACT-NUMBER-FAR-WIDER-THAN-THE-OTHERS"))) + 1;
    ASSERT_GT(wide, 0);
    EXPECT_EQ(g->ShownText(wide, 1), g->TextMatrix(wide, 1));
    EXPECT_LE(QFontMetrics(g->font()).horizontalAdvance(g->TextMatrix(wide, 1)) + 6, g->ColWidth(1) / 15);
}

// The columns take their widths from every row of the list when it is
// built, not from the rows painted so far: Ctrl+End to a far wider last row
// moves no column, and no scroll bar appears under the row the user went to.
TEST_F(RegisterWindowTest, ColumnsAreWideForEveryRowBeforeTheRowsArePainted) {
    addContractsInForce(300, "C-999-WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    frm合同管理 *list = openList();
    FlexGrid *g = list->MSFlexGrid1;
    // Wide enough for the other rows' columns, not for the last row's.
    list->resize(1560, 700);
    QApplication::processEvents();
    list->Option2->click();
    drive::click(list->Command1);
    QApplication::processEvents();
    ASSERT_EQ(g->Rows(), 302);
    const int last = g->Rows() - 1;
    const auto widths = [g] {
        std::vector<int> w;
        for (int c = 0; c < g->Cols(); ++c)
            w.push_back(g->ColWidth(c));
        return w;
    };
    const std::vector<int> built = widths();
    const QString wide = s("C-999-WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    EXPECT_LE(QFontMetrics(g->font()).horizontalAdvance(wide) + 6, built[1] / 15) << "wide before its row is made";

    g->setFocus();
    QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    g->viewport()->repaint();
    QApplication::processEvents();
    ASSERT_EQ(g->Row(), last);
    EXPECT_EQ(g->TextMatrix(last, 1), wide);
    EXPECT_EQ(widths(), built) << "no column moved as the rows were painted";
    EXPECT_TRUE(g->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(g->RowIsVisible(last)) << "the last row whole above the scroll bar";
}

TEST_F(RegisterWindowTest, TheListHandsTheRowsContractToTheWindowsItOpensByName) {
    addContract("C-RECV", {"履行中", true, true, 1}, "T2");
    frm合同管理 *list = openList();
    drive::clickCell(list->MSFlexGrid1, 1, 1);
    QString receiptNumber, receiptSubject, receiptDepartment, receiptDepartmentCode, receiptPayer;
    QTimer::singleShot(0, [&] {
        frm合同收款处理 *r = form<frm合同收款处理>();
        receiptNumber = r->Text3[0]->text();
        receiptSubject = r->Text10->text();
        receiptDepartment = r->Text8->text();
        receiptDepartmentCode = r->Text8->property("Tag").toString();
        receiptPayer = r->Text5->text();
        r->Unload();
    });
    drive::click(list->Command7);
    EXPECT_EQ(receiptNumber, s("C-RECV"));
    EXPECT_EQ(receiptSubject, s("601"));
    EXPECT_EQ(receiptDepartment, s("D1 合同处"));
    EXPECT_EQ(receiptDepartmentCode, s("D1"));
    EXPECT_EQ(receiptPayer, s("对方"));
    QString tag, caption, number;
    QTimer::singleShot(0, [&] {
        frm合同履行计划 *plan = form<frm合同履行计划>();
        tag = plan->Tag;
        caption = plan->Caption();
        number = plan->Text4[0]->text();
        plan->Unload();
    });
    drive::click(list->Command8);
    EXPECT_EQ(tag, s("浏览"));
    EXPECT_EQ(caption, s("合同履行情况及检查记录"));
    EXPECT_EQ(number, s("C-RECV"));
}

// The payment window opened from the list reads its payee with the contract
// it pays: an account another workstation stored after the list was read is
// the one shown, and the one the payment form is written to.
TEST_F(RegisterWindowTest, ThePaymentWindowTakesThePayeeAsTheContractHoldsItNow) {
    addContract("C-PAY", {"履行中", true, true, 1}, "T1");
    db().exec(s("UPDATE 合同信息 SET 对方开户行 = '旧银行', 对方帐号 = '1111' WHERE 合同编号 = 'C-PAY'"));
    frm合同管理 *list = openList();
    drive::clickCell(list->MSFlexGrid1, 1, 1);
    ASSERT_EQ(list->Command7->text(), s("合同付款处理"));
    const db::Db other = database()->openSecond(s("payee-second"));
    other.exec(s("UPDATE 合同信息 SET 对方单位 = '新对方', 对方开户行 = '新银行', 对方帐号 = '2222' WHERE 合同编号 = 'C-PAY'"));
    QStringList payee;
    dlg::DialogScript script;
    QTimer::singleShot(0, [&] {
        auto *p = dynamic_cast<frm合同付款处理 *>(QApplication::activeModalWidget());
        ASSERT_NE(p, nullptr);
        payee = {p->Text3[0]->text(), p->Text5->text(), p->Text6->text(), p->Text7->text()};
        p->Unload();
    });
    drive::click(list->Command7);
    EXPECT_EQ(script.texts(), QStringList{});
    EXPECT_EQ(payee, (QStringList{s("C-PAY"), s("新对方"), s("新银行"), s("2222")}));
}

TEST_F(RegisterWindowTest, TheCompanyRightListsEveryDepartment) {
    db().exec(s("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('合同管理', 'D1', 'P1')"));
    addContract("C1", {"履行中"}, "T1", "D1");
    addContract("C2", {"履行中"}, "T1", "D2");
    frm合同管理 *list = openList();
    ASSERT_TRUE(list->Check1->isEnabled());
    drive::click(list->Check1);
    EXPECT_EQ(list->MSFlexGrid1->Rows(), 1);
    EXPECT_FALSE(list->Command5->isEnabled());
    drive::click(list->Command1);
    EXPECT_EQ(list->Label1[2]->text(), s("共有 2 份合同"));
    // The right is the post's only while it is in force.
    list->Unload();
    db().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P1'"), {QDate(2025, 1, 1)});
    EXPECT_FALSE(holdsCompanyRight(db(), s("E1"), s("D1"), s("P1")));
    EXPECT_FALSE(openList()->Check1->isEnabled());
}

TEST_F(RegisterWindowTest, ListDeletionRefusesWhatWasSubmittedAndRemovesTheRest) {
    addContract("C1");
    const qint64 submitted = addContract("C2");
    dlg::DialogScript script;
    frm合同管理 *list = openList();
    list->Option4->click();
    drive::click(list->Command1);
    ASSERT_EQ(list->MSFlexGrid1->Rows(), 3);
    // Another workstation submits C2 after the list was read.
    database()->openSecond(s("second")).exec(s("UPDATE 合同信息 SET 提交日期 = ? WHERE ID = ?"),
                                             {QDateTime::currentDateTime(), submitted});
    drive::clickCell(list->MSFlexGrid1, 2, 1);
    script.answer(dlg::vbYes);
    drive::click(list->Command5);
    EXPECT_TRUE(script.texts().contains(kSubmittedNoDelete));
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同信息"), 2);
    drive::clickCell(list->MSFlexGrid1, 1, 1);
    script.answer(dlg::vbYes);
    drive::click(list->Command5);
    EXPECT_EQ(drive::column("SELECT 合同编号 FROM 合同信息"), QStringList{s("C2")});
}

// 删除 compares the row as the list showed it: a contract another
// workstation changed since the list read it is not deleted unseen; shown
// again, it is.
TEST_F(RegisterWindowTest, ListDeletionRefusesAContractChangedSinceTheListShowedIt) {
    const char *changes[] = {
        "UPDATE 合同信息 SET 合同金额 = 999 WHERE 合同编号 = 'C1'",
        "UPDATE 合同信息 SET 对方帐号 = '6222' WHERE 合同编号 = 'C1'",
        "UPDATE 合同类型 SET 合同类型 = '另一名' WHERE 合同类型编号 = 'T1'",
    };
    const db::Db other = database()->openSecond(s("list-delete-second"));
    for (const char *change : changes) {
        SCOPED_TRACE(change);
        db().exec(s("UPDATE 合同类型 SET 合同类型 = '采购' WHERE 合同类型编号 = 'T1'"));
        addContract("C1");
        dlg::DialogScript script;
        frm合同管理 *list = openList();
        list->Option4->click();
        drive::click(list->Command1);
        ASSERT_EQ(list->MSFlexGrid1->Rows(), 2);
        other.exec(s(change));
        drive::clickCell(list->MSFlexGrid1, 1, 1);
        script.answer(dlg::vbYes);
        drive::click(list->Command5);
        EXPECT_EQ(script.lastText(), s("合同C1已被其他用户修改或删除，数据将重新读取。"));
        EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同信息"), 1);
        drive::clickCell(list->MSFlexGrid1, 1, 1);
        script.answer(dlg::vbYes);
        drive::click(list->Command5);
        EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同信息"), 0);
        drive::unloadAll();
    }
}

TEST_F(RegisterWindowTest, TheEditorOffersWhatTheStoredStateAllowsAndSavesByID) {
    addContract("C1");
    dlg::DialogScript script;
    Frm合同信息 *editor = openEditor(openList(), "C1");
    EXPECT_EQ(editor->Text1[1]->text(), s("C1"));
    EXPECT_EQ(editor->Text1[3]->text(), s("T1 采购"));
    EXPECT_EQ(editor->Command9->text(), s("提交"));
    EXPECT_TRUE(editor->Command3->isEnabled());   // 删除, loaded unsubmitted
    EXPECT_TRUE(editor->Command10->isEnabled());  // 作废
    EXPECT_FALSE(editor->Frame1->isEnabled());
    EXPECT_TRUE(editor->Text1[1]->isReadOnly());

    drive::type(editor->Text1[0], s("改名'; --"));
    drive::type(editor->Text1[4], s("12.345"));
    drive::click(editor->Command2);
    EXPECT_EQ(script.lastText(), s("合同金额请输入数字，最多两位小数"));
    drive::type(editor->Text1[4], s("12.34"));
    drive::click(editor->Command2);
    EXPECT_EQ(drive::column("SELECT 合同名称 || '|' || CAST(合同金额 AS VARCHAR(20)) FROM 合同信息").value(0).left(10),
              s("改名'; --|12"));
    // The plan window follows the type's kind.
    QString caption, heading;
    QTimer::singleShot(0, [&] {
        frm合同收付款计划设置 *plan = form<frm合同收付款计划设置>();
        caption = plan->Caption();
        heading = plan->Label1->text();
        plan->Unload();
    });
    drive::click(editor->Command7);
    EXPECT_EQ(caption, s("合同付款计划设置"));
    EXPECT_EQ(heading, s("C1 改名'; --"));
    // Typing is kept when the user comes back to the window.
    drive::type(editor->Text1[0], s("未保存"));
    editor->fireActivate();
    EXPECT_EQ(editor->Text1[0]->text(), s("未保存"));
}

// A name of blanks passes the editor's own check; the save refuses it, says
// why, and stores nothing.
TEST_F(RegisterWindowTest, ANameOfBlanksIsRefusedAndNothingIsStored) {
    addContract("C1");
    dlg::DialogScript script;
    Frm合同信息 *editor = openEditor(openList(), "C1");
    drive::type(editor->Text1[0], s("   "));
    drive::click(editor->Command2);
    EXPECT_TRUE(script.lastText().contains(s("合同名称不能为空"))) << script.lastText().toStdString();
    EXPECT_EQ(drive::column("SELECT 合同名称 FROM 合同信息"), QStringList{s("名称")});
}

// Two workstations edit one contract: the editor that read it before the
// other's save meets "changed meanwhile" instead of writing its stale
// amount and counterpart back, and shows what is stored now.
TEST_F(RegisterWindowTest, AStaleEditorDoesNotWriteOverAnotherWorkstationsSave) {
    addContract("C1");
    dlg::DialogScript script;
    Frm合同信息 *editor = openEditor(openList(), "C1");
    const auto other = test::runTogether(s("register-editor-saves"), database()->settings(), {{s("C1")}});
    ASSERT_EQ(other.front().exitCode, 0) << other.front().output.toStdString();
    drive::type(editor->Text1[0], s("我的改名"));
    drive::click(editor->Command2);
    EXPECT_EQ(script.lastText(), s("合同“C1”已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(drive::column("SELECT 合同名称 || '|' || 对方单位 FROM 合同信息"), QStringList{s("名称|另一家公司")});
    EXPECT_EQ(editor->Text1[2]->text(), s("另一家公司"));
    EXPECT_EQ(editor->Text1[4]->text(), s("2500.00"));
    // Reloaded, it saves the user's change over what is stored now.
    drive::type(editor->Text1[0], s("我的改名"));
    drive::click(editor->Command2);
    EXPECT_EQ(drive::column("SELECT 合同名称 || '|' || 对方单位 FROM 合同信息"), QStringList{s("我的改名|另一家公司")});
}

// The editor keeps the contract as its own save left it: another
// workstation's change landing just after that commit is not taken for its
// own, and a second 确定 with nothing typed is refused, not written over it.
TEST_F(RegisterWindowTest, AChangeLandingJustAfterTheEditorsSaveIsNotWrittenOver) {
    addContract("C1");
    dlg::DialogScript script;
    Frm合同信息 *editor = openEditor(openList(), "C1");
    const db::Db other = database()->openSecond(s("editor-after-commit"));
    drive::type(editor->Text1[0], s("我的改名"));
    script.clear();
    {
        test::AfterNextCommit after([&] { other.exec(s("UPDATE 合同信息 SET 对方单位 = '另一家公司' WHERE 合同编号 = 'C1'")); });
        drive::click(editor->Command2);
        ASSERT_EQ(after.ran(), 1);
    }
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(editor->Text1[2]->text(), s("对方"));  // as written
    drive::click(editor->Command2);
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
    EXPECT_EQ(drive::column("SELECT 合同名称 || '|' || 对方单位 FROM 合同信息"), QStringList{s("我的改名|另一家公司")});
    EXPECT_EQ(editor->Text1[2]->text(), s("另一家公司"));
}

// Every write of the editor keeps the contract as that write left it, read
// inside it: another workstation's change landing just after the editor's
// COMMIT is never taken for the editor's own, so the next action with
// nothing typed is refused and the other's change stays.
TEST_F(RegisterWindowTest, AChangeLandingJustAfterEachOfTheEditorsWritesIsNotActedOver) {
    const Stage approved{"审批通过", true, true, 1};
    const Stage signedOnly{"签约完成", true, true, 1, QDate(2026, 1, 20)};
    const Stage inForce{"履行中", true, true, 1, QDate(2026, 1, 20), QDate(2026, 1, 20)};
    const auto save = [](Frm合同信息 *e) { drive::click(e->Command2); };
    const auto startNew = [](Frm合同信息 *e) {
        drive::type(e->Text1[0], s("新合同"));
        drive::click(e->Command5);
        drive::clickItem(e->List1, s("T1"));
        drive::type(e->Text1[5], s("2026-01-01"));
        drive::type(e->Text1[6], s("2026-12-31"));
    };
    const auto renew = [](Frm合同信息 *e) {
        drive::click(e->Command20);
        drive::type(e->Text1[6], s("2027-12-31"));
    };
    // The state dates are picked in the calendar.
    const auto pick = [](Frm合同信息 *e, QPushButton *calendar, const QDate &d) {
        drive::click(calendar);
        e->MonthView1_DateClick(d);
    };
    const auto sign = [&](Frm合同信息 *e) {
        e->Check2->setValue(0);
        pick(e, e->Command15, QDate(2026, 2, 1));
    };
    const auto putIntoEffect = [&](Frm合同信息 *e) { pick(e, e->Command26, QDate(2026, 2, 2)); };
    const auto terminate = [&](Frm合同信息 *e) { pick(e, e->Command12, QDate(2026, 3, 1)); };
    const struct {
        const char *what;
        std::optional<Stage> stored;  // none: a new contract
        std::function<void(Frm合同信息 *)> prepare, write, next;
    } cases[] = {
        {"a new contract", std::nullopt, startNew, save, save},
        {"a renewal", inForce, renew, save, save},
        {"a direct approval", Stage{}, {}, [](Frm合同信息 *e) { drive::click(e->Command9); },
         [&](Frm合同信息 *e) { sign(e); drive::click(e->Command18); }},
        {"a signing", approved, sign, [](Frm合同信息 *e) { drive::click(e->Command18); },
         [&](Frm合同信息 *e) { putIntoEffect(e); drive::click(e->Command18); }},
        {"putting into effect", signedOnly, putIntoEffect, [](Frm合同信息 *e) { drive::click(e->Command18); },
         [&](Frm合同信息 *e) { terminate(e); drive::click(e->Command19); }},
        {"a termination", inForce, terminate, [](Frm合同信息 *e) { drive::click(e->Command19); },
         [](Frm合同信息 *e) { drive::click(e->Command20); }},
    };
    const db::Db other = database()->openSecond(s("editor-after-each-write"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        db().exec(s("DELETE FROM 合同信息"));
        dlg::DialogScript script;
        Frm合同信息 *editor = nullptr;
        if (c.stored) {
            addContract("C1", *c.stored);
            editor = openEditor(openList(), "C1");
        } else {
            editor = form<Frm合同信息>();
            editor->openNew(s("D1 合同处"), s("D1"));
            editor->Show(vbModeless);
        }
        if (c.prepare)
            c.prepare(editor);
        // The contract the write made or changed: the newest one.
        const auto newest = [] { return db().scalar(s("SELECT MAX(ID) FROM 合同信息")).toLongLong(); };
        {
            test::AfterNextCommit after([&] {
                other.exec(s("UPDATE 合同信息 SET 对方单位 = '另一家公司' WHERE ID = ?"), {newest()});
            });
            c.write(editor);  // every question answered yes
            ASSERT_EQ(after.ran(), 1);
        }
        EXPECT_EQ(editor->Text1[2]->text(), s(c.stored ? "对方" : ""));  // as written
        const QString stateAfterWrite = state(newest());
        script.clear();
        c.next(editor);
        EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
        EXPECT_EQ(drive::column("SELECT 对方单位 FROM 合同信息 WHERE ID = ?", {newest()}), QStringList{s("另一家公司")});
        EXPECT_EQ(state(newest()), stateAfterWrite);
        EXPECT_EQ(editor->Text1[2]->text(), s("另一家公司"));  // shown as stored once refused
        // The same click again acts on the contract as now shown: nothing of
        // the old values is written.
        c.next(editor);
        EXPECT_EQ(drive::column("SELECT 对方单位 FROM 合同信息 WHERE ID = ?", {newest()}), QStringList{s("另一家公司")});
        drive::unloadAll();
    }
}

// A type's category says which plan shows a contract's instalments: once
// the contract has them, the editor offers no other type, and the save
// refuses another category whoever calls it.
TEST_F(RegisterWindowTest, TheTypeChoiceClosesOnceTheContractHasInstalments) {
    addContract("C1");
    dlg::DialogScript script;
    Frm合同信息 *editor = openEditor(openList(), "C1");
    EXPECT_TRUE(editor->Command5->isEnabled());
    db().exec(s("INSERT INTO 合同付款计划表 (合同编号, 付款日期, 付款金额, 余额) VALUES ('C1', ?, 100, 100)"),
              {QDate(2026, 5, 1)});
    editor->fireActivate();
    EXPECT_FALSE(editor->Command5->isEnabled());
    const Contract c = *loadContractByNumber(db(), s("C1"));
    ContractEdit toReceipts = edit("名称", "T2");
    EXPECT_EQ(updateContract(db(), user(), *c.image, toReceipts).reason, categoryFixedMessage(s("付款合同")));
    EXPECT_TRUE(updateContract(db(), user(), *c.image, edit("名称", "T3")).isDone()) << "another 付款合同 type";
    EXPECT_EQ(drive::column("SELECT 合同类型 FROM 合同信息"), QStringList{s("T3")});
}

// 添加资料 with a file beyond the limit (201 MB, sparse: it takes no disk) is
// refused before a byte of it is read, and stores nothing.
TEST_F(RegisterWindowTest, AFileBeyondTheLimitIsRefusedBeforeAByteOfItIsRead) {
    addContract("C1");
    QTemporaryDir dir;
    const QString big = dir.filePath(s("大文件.pdf"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::resize(big, 201 * 1024 * 1024));
    dlg::DialogScript script;
    Frm合同信息 *editor = openEditor(openList(), "C1");
    script.answerText(big);
    const qint64 before = test::bytesReadSoFar();
    ASSERT_GE(before, 0);
    drive::click(editor->Command11);
    const qint64 read = test::bytesReadSoFar() - before;
    EXPECT_LT(read, 1024 * 1024) << "bytes read while refusing: " << read;
    EXPECT_EQ(script.lastText(), core::fileTooLargeText(big, 201 * 1024 * 1024));
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同信息附件"), 0);
    EXPECT_EQ(editor->List2->ListCount(), 0);
}

// Voided by another workstation while the editor shows it: the save says the
// state refuses it, and the editor then shows the stored state with nothing
// left to press but the log.
TEST_F(RegisterWindowTest, AnEditorWhoseContractWasVoidedMeanwhileIsRefusedAndShowsIt) {
    const qint64 id = addContract("C1");
    dlg::DialogScript script;
    Frm合同信息 *editor = openEditor(openList(), "C1");
    database()->openSecond(s("second")).exec(s("UPDATE 合同信息 SET 合同状态 = '已作废', 作废日期 = ? WHERE ID = ?"),
                                             {QDate(2026, 3, 1), id});
    drive::type(editor->Text1[0], s("我的改名"));
    drive::click(editor->Command2);
    EXPECT_EQ(script.lastText(), s("该合同已作废，不能修改合同、合同资料及其计划"));
    EXPECT_EQ(drive::column("SELECT 合同名称 FROM 合同信息"), QStringList{s("名称")});
    EXPECT_EQ(editor->Label1[18]->text(), s("已作废"));
    EXPECT_EQ(editor->Text1[0]->text(), s("名称"));
    EXPECT_FALSE(editor->Command2->isEnabled());
}

TEST_F(RegisterWindowTest, AQualifiedContractWhoseSupplierIsGoneKeepsItsBank) {
    const qint64 id = addContract("C1");
    db().exec(s("UPDATE 合同信息 SET 是否是合格供方 = 1, 合格供方代码 = 'S9', 对方开户行 = '工行', 对方帐号 = '6222'"
                " WHERE ID = ?"),
              {id});
    dlg::DialogScript script;
    Frm合同信息 *editor = openEditor(openList(), "C1");
    EXPECT_TRUE(script.texts().contains(s("未找到您所选择的供方单位，请核对输入或选择的供方单位名称是否正确")));
    EXPECT_TRUE(editor->Label1[16]->isVisibleTo(editor));
    drive::click(editor->Command2);
    EXPECT_EQ(drive::column("SELECT 对方开户行 || '/' || 对方帐号 || '/' || 合格供方代码 FROM 合同信息"),
              QStringList{s("工行/6222/S9")});
}

// One contract after another on one workstation: the next shows, and a save
// of it untouched stores, nothing of the one before — its type (one added
// since the window read its list), the qualified mark, the supplier search,
// the signing choice, the void button — and a supplier qualified since is
// found.
TEST_F(RegisterWindowTest, TheNextContractShowsAndStoresNothingOfTheOneBefore) {
    db().exec(s("INSERT INTO 供方信息 (供应商编号, 供应商名称) VALUES ('S1', '甲供方')"));
    db().exec(s("INSERT INTO 供方单位基本信息 (供应商编号, 开户行, 帐号) VALUES ('S1', '甲行', '111')"));
    const qint64 first = addContract("C1");
    db().exec(s("UPDATE 合同信息 SET 是否是合格供方 = 1, 合格供方代码 = 'S1', 对方单位 = '甲供方',"
                " 对方开户行 = '甲行', 对方帐号 = '111' WHERE ID = ?"),
              {first});
    dlg::DialogScript script;
    frm合同管理 *list = openList();
    Frm合同信息 *editor = openEditor(list, "C1");
    ASSERT_TRUE(editor->Label1[16]->isVisibleTo(editor));
    ASSERT_EQ(editor->Text2->text(), s("甲供方"));
    editor->Check2->setValue(0);

    // A type and a supplier of its own, added after the editor read its lists.
    db().exec(s("INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别, 对应科目, 字) VALUES"
                " ('T4', '新类', '付款合同', '501', 'XL')"));
    const qint64 second = addContract("C2", {}, "T4");
    db().exec(s("UPDATE 合同信息 SET 对方开户行 = '乙行', 对方帐号 = '222' WHERE ID = ?"), {second});
    const auto stored = [](const char *number) {
        return drive::column("SELECT 合同类型 || '|' || COALESCE(是否是合格供方, 0) || '|' || 对方单位 || '|' ||"
                             " 对方开户行 || '|' || 对方帐号 || '|' || 合同名称 FROM 合同信息 WHERE 合同编号 = ?",
                             {s(number)});
    };
    const QStringList before = stored("C2");
    // Opened as the list's 修改 opens it.
    const auto open = [](const char *number) { return contracts::openContractEditor(s("D1 合同处"), s("D1"), s(number)); };
    script.clear();
    editor = open("C2");
    EXPECT_EQ(editor->Text1[3]->text(), s("T4 新类"));
    EXPECT_FALSE(editor->Label1[16]->isVisibleTo(editor));
    EXPECT_EQ(editor->Text2->text(), QString());
    EXPECT_EQ(editor->Check2->Value(), 1);
    drive::click(editor->Command2);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(stored("C2"), before);

    db().exec(s("INSERT INTO 供方信息 (供应商编号, 供应商名称) VALUES ('S3', '丙供方')"));
    db().exec(s("INSERT INTO 供方单位基本信息 (供应商编号, 开户行, 帐号) VALUES ('S3', '丙新行', '333')"));
    const qint64 third = addContract("C3", {"履行中", true, true, 1});
    db().exec(s("UPDATE 合同信息 SET 是否是合格供方 = 1, 合格供方代码 = 'S3', 对方单位 = '丙供方',"
                " 对方开户行 = '丙旧行', 对方帐号 = '333' WHERE ID = ?"),
              {third});
    editor = open("C3");
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_TRUE(editor->Label1[16]->isVisibleTo(editor));
    EXPECT_FALSE(editor->Command10->isVisibleTo(editor));  // 作废: not offered in force
    // A save would take the supplier's bank as it is now: the page says so.
    EXPECT_TRUE(editor->Label1[16]->text().contains(s("丙新行"))) << editor->Label1[16]->text().toStdString();
    EXPECT_EQ(editor->Text4[1]->text(), s("丙新行"));
}

// A contract the list showed and another workstation deleted since opens as
// gone: nothing of the contract shown before stays, and nothing acts.
TEST_F(RegisterWindowTest, AContractDeletedMeanwhileOpensEmptyNotAsTheOneBefore) {
    addContract("C1");
    const qint64 second = addContract("C2");
    dlg::DialogScript script;
    frm合同管理 *list = openList();
    Frm合同信息 *editor = openEditor(list, "C1");
    ASSERT_EQ(editor->Text1[0]->text(), s("名称"));
    database()->openSecond(s("second")).exec(s("DELETE FROM 合同信息 WHERE ID = ?"), {second});
    for (int r = 1; r < list->MSFlexGrid1->Rows(); ++r)
        if (list->MSFlexGrid1->TextMatrix(r, 1) == s("C2"))
            drive::clickCell(list->MSFlexGrid1, r, 1);
    drive::click(list->Command2);
    EXPECT_EQ(script.lastText(), s("合同C2已被其他用户修改或删除，数据将重新读取。"));
    for (int i : {0, 2, 3, 4, 5, 6})
        EXPECT_EQ(editor->Text1[i]->text(), QString()) << i;
    EXPECT_EQ(editor->List2->ListCount(), 0);
    EXPECT_FALSE(editor->Command2->isEnabled());
}

TEST_F(RegisterWindowTest, LoadingTakesTheStoredSupplierNotOneWhoseNameBeginsAlike) {
    db().exec(s("INSERT INTO 供方信息 (供应商编号, 供应商名称) VALUES ('S1', '华北电器'), ('S2', '华北')"));
    db().exec(s("INSERT INTO 供方单位基本信息 (供应商编号, 开户行, 帐号) VALUES ('S1', '甲行', '111'), ('S2', '乙行', '222')"));
    const qint64 id = addContract("C1");
    db().exec(s("UPDATE 合同信息 SET 是否是合格供方 = 1, 合格供方代码 = 'S2', 对方单位 = '华北' WHERE ID = ?"), {id});
    dlg::DialogScript script;
    Frm合同信息 *editor = openEditor(openList(), "C1");
    EXPECT_EQ(editor->Text1[2]->text(), s("华北"));
    drive::click(editor->Command2);
    EXPECT_EQ(drive::column("SELECT 对方开户行 || '/' || 合格供方代码 FROM 合同信息"), QStringList{s("乙行/S2")});
}

TEST_F(RegisterWindowTest, DirectApprovalThenSigningAndRenewal) {
    addContract("C1");
    dlg::DialogScript script;
    Frm合同信息 *editor = openEditor(openList(), "C1");
    script.answer(dlg::vbYes);  // 审批通过
    drive::click(editor->Command9);
    EXPECT_EQ(state(editor->contractId()), s("审批通过"));
    EXPECT_EQ(editor->Command18->text(), s("合同签订"));
    EXPECT_TRUE(editor->Command18->isEnabled());

    drive::click(editor->Command18);
    EXPECT_EQ(script.lastText(), s("请输入正确的签订日期"));
    drive::click(editor->Command15);
    editor->MonthView1_DateClick(QDate(2026, 2, 1));
    script.answer(dlg::vbYes);
    drive::click(editor->Command18);  // 签定即生效 is ticked
    EXPECT_EQ(state(editor->contractId()), s("履行中"));
    EXPECT_TRUE(editor->Command20->isEnabled());

    const qint64 old = editor->contractId();
    script.answer(dlg::vbYes);
    drive::click(editor->Command20);
    EXPECT_EQ(state(old), s("已中止"));
    EXPECT_TRUE(editor->renewalPending());
    EXPECT_EQ(editor->Tag, s("新增"));
    EXPECT_EQ(editor->Text1[5]->text(), s("2027-01-01"));
    EXPECT_FALSE(editor->Command20->isEnabled());
    editor->fireActivate();  // back from another window: the renewal's data stays
    EXPECT_EQ(editor->Text1[0]->text(), s("名称"));
    drive::type(editor->Text1[6], s("2027-12-31"));
    drive::click(editor->Command2);
    EXPECT_EQ(editor->Text1[1]->text(), s("FK-00000001"));
    EXPECT_EQ(loadContract(db(), old)->renewedBy, s("FK-00000001"));
    EXPECT_EQ(state(editor->contractId()), s("签约中"));
}

// The editor read the contract at 999,999; another workstation sets its
// amount and counterpart before the user presses 提交 and approves it
// directly: what he approves is not what is stored, so it is changed
// meanwhile, nothing is approved, and the editor shows what is stored.
TEST_F(RegisterWindowTest, ADirectApprovalOfAContractChangedMeanwhileIsRefused) {
    const qint64 id = addContract("C1");
    db().exec(s("UPDATE 合同信息 SET 合同金额 = 999999 WHERE ID = ?"), {id});
    dlg::DialogScript script;
    Frm合同信息 *editor = openEditor(openList(), "C1");
    ASSERT_EQ(Money::parseTyped(editor->Text1[4]->text()), Money::fromInt(999999));
    database()->openSecond(s("second")).exec(s("UPDATE 合同信息 SET 合同金额 = 123456, 对方单位 = '另一单位' WHERE ID = ?"),
                                             {id});
    script.answer(dlg::vbYes);  // 审批通过
    drive::click(editor->Command9);
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
    EXPECT_NE(state(id), s("审批通过"));
    EXPECT_TRUE(db().scalar(s("SELECT 提交日期 FROM 合同信息 WHERE ID = ?"), {id}).isNull());
    EXPECT_EQ(Money::parseTyped(editor->Text1[4]->text()), Money::fromInt(123456));
    EXPECT_EQ(editor->Text1[2]->text(), s("另一单位"));
    // Read again, the contract as stored is approved.
    script.answer(dlg::vbYes);
    drive::click(editor->Command9);
    EXPECT_EQ(state(id), s("审批通过"));
}

TEST_F(RegisterWindowTest, SubmissionWithAPathGoesThroughTheCountersignWindowAndMarksItsRow) {
    addContract("C0", {}, "T2");
    addContract("C1", {}, "T2");
    dlg::DialogScript script;
    frm合同管理 *list = openList();
    Frm合同信息 *editor = openEditor(list, "C1");
    drive::clickCell(list->MSFlexGrid1, 1, 1);  // the list's current row is another contract now
    drive::click(editor->Command9);
    EXPECT_EQ(SubmissionStandIn::seenTag, s("合同信息"));
    EXPECT_EQ(SubmissionStandIn::seenNumber, s("C1"));
    EXPECT_EQ(SubmissionStandIn::seenType, s("服务"));
    EXPECT_EQ(SubmissionStandIn::treeNodes, 2);
    EXPECT_EQ(editor->Command9->text(), s("流转情况"));
    EXPECT_FALSE(editor->Command3->isEnabled());
    EXPECT_TRUE(list->MSFlexGrid1->TextMatrix(1, 18).isEmpty());
    EXPECT_FALSE(list->MSFlexGrid1->TextMatrix(2, 18).isEmpty());
}

TEST_F(RegisterWindowTest, TheViewerShowsAContractByItsTrimmedNumber) {
    db().exec(s("INSERT INTO 供方信息 (供应商编号, 供应商名称) VALUES ('S1', '甲厂'), ('S2', '乙厂')"));
    db().exec(s("INSERT INTO 供方对应部门 (供应商编号, 职能部门编号) VALUES ('S1', 'D1'), ('S2', 'D1')"));
    const qint64 id = addContract("C1", {"审批通过", true, true, 1}, "T2");
    db().exec(s("UPDATE 合同信息 SET 是否是合格供方 = 1, 合格供方代码 = 'S2', 对应续约合同编号 = 'C9', 合同金额 = 0"
                " WHERE ID = ?"),
              {id});
    db().exec(s("INSERT INTO 合同收款计划表 (合同编号, 收款日期, 收款金额, 余额) VALUES ('C1', '2026-01-05', 80, 30)"));
    dlg::DialogScript script;
    Form *viewer = windows::open(s("frm合同信息浏览"));
    ASSERT_NE(viewer, nullptr);
    viewer->setProperty("合同编号", s(" C1"));
    viewer->fireActivate();
    auto *v = static_cast<frm合同信息浏览 *>(viewer);
    EXPECT_EQ(v->Combo3->currentText(), s("审批通过"));
    EXPECT_EQ(v->Combo4->currentText(), s("S2 乙厂"));
    EXPECT_EQ(v->Text7->text(), s("D1 合同处"));
    EXPECT_EQ(v->Text12->text(), s("C9"));
    EXPECT_EQ(v->Text10->text(), s(".00"));
    EXPECT_EQ(v->MSFlexGrid1->TextMatrix(0, 1), s("计划收款日期"));
    EXPECT_EQ(v->MSFlexGrid1->TextMatrix(1, 3), s("50.00"));
    EXPECT_EQ(v->Label20->text(), s("合同总金额：80.00   应收余额：30.00"));
}

TEST_F(RegisterWindowTest, UnsavedInputIsAskedForBeforeAnotherContractOrASubmissionReplacesIt) {
    addContract("C1");
    addContract("C2");
    dlg::DialogScript script;
    frm合同管理 *list = openList();
    Frm合同信息 *editor = openEditor(list, "C1");
    EXPECT_EQ(editor->MSFlexGrid1->ColAlignment(3), flexAlignLeftCenter);  // the log's dates
    drive::type(editor->Text1[0], s("C1 改名"));

    // 修改 on another row: kept when the user says no, replaced when yes.
    const QString asked = s("合同C1的修改尚未保存，要放弃这些修改吗？");
    const auto modify = [&](const char *number, int answer) {
        for (int r = 1; r < list->MSFlexGrid1->Rows(); ++r)
            if (list->MSFlexGrid1->TextMatrix(r, 1) == s(number))
                drive::clickCell(list->MSFlexGrid1, r, 1);  // tells the row's countersign news
        script.clear();
        script.answer(answer);
        drive::click(list->Command2);
        return script.texts();
    };
    EXPECT_EQ(modify("C2", dlg::vbNo), QStringList{asked});
    EXPECT_EQ(editor->Text1[1]->text(), s("C1"));
    EXPECT_EQ(editor->Text1[0]->text(), s("C1 改名"));
    // Its own row: it comes to the front as it is, unasked.
    EXPECT_EQ(modify("C1", dlg::vbYes), QStringList());
    EXPECT_EQ(editor->Text1[0]->text(), s("C1 改名"));
    EXPECT_EQ(modify("C2", dlg::vbYes), QStringList{asked});
    EXPECT_EQ(editor->Text1[1]->text(), s("C2"));
    EXPECT_FALSE(editor->hasUnsavedInput());

    // The counterpart panel's bank is input like any other box.
    drive::click(editor->Command4);
    drive::type(editor->Text4[1], s("工商银行"));
    EXPECT_TRUE(editor->hasUnsavedInput());
    editor->fireActivate();
    EXPECT_EQ(editor->Text4[1]->text(), s("工商银行"));

    // A type chosen and not saved is not submitted along its path: the
    // contract is submitted as stored, after a save.
    drive::click(editor->Command5);
    drive::clickItem(editor->List1, s("T2"));
    ASSERT_EQ(editor->Text1[3]->text(), s("T2 服务"));
    SubmissionStandIn::seenNumber.clear();
    drive::click(editor->Command9);
    EXPECT_EQ(script.lastText(), kSaveBeforeSubmission);
    EXPECT_TRUE(SubmissionStandIn::seenNumber.isEmpty());
    EXPECT_EQ(loadContractByNumber(db(), s("C2"))->circulation(), Circulation::NotSubmitted);
    EXPECT_EQ(editor->Text1[3]->text(), s("T2 服务"));
}

TEST_F(RegisterWindowTest, TheCompanyWideListOpensNoEditorAndTheEditorKeepsTheContractsDepartment) {
    db().exec(s("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('合同管理', 'D1', 'P1')"));
    const QDate d(2026, 1, 10);
    addContract("X2", {"履行中", true, true, 1, d, d}, "T1", "D2");
    dlg::DialogScript script;
    frm合同管理 *list = openList();
    list->Check1->click();
    ASSERT_FALSE(list->Command2->isEnabled());
    drive::click(list->Command1);
    ASSERT_EQ(list->MSFlexGrid1->Rows(), 2);
    QTest::mouseDClick(list->MSFlexGrid1->viewport(), Qt::LeftButton, {},
                       QPoint(tw(list->MSFlexGrid1->ColPos(1)) + 4,
                              tw(list->MSFlexGrid1->RowPos(1)) + tw(list->MSFlexGrid1->RowHeight(1)) / 2));
    EXPECT_FALSE(isFormLoaded<Frm合同信息>()) << "修改 is not offered company-wide";

    // Opened for the list's department, the editor shows the contract's own,
    // and a renewal is filed under it.
    Frm合同信息 *editor = contracts::openContractEditor(s("D1 合同处"), s("D1"), s("X2"));
    EXPECT_EQ(editor->Text3->text(), s("D2 后勤处"));
    script.answer(dlg::vbYes);
    drive::click(editor->Command20);
    drive::type(editor->Text1[6], s("2027-12-31"));
    drive::click(editor->Command2);
    EXPECT_EQ(drive::column("SELECT 对应部门 FROM 合同信息 WHERE 合同编号 = ?", {editor->Text1[1]->text()}),
              QStringList{s("D2")});
}

TEST_F(RegisterWindowTest, FiltersOtherThanTheInForceOnesLeaveTheDayCountAsItIs) {
    frm合同管理 *list = openList();
    const auto dayCount = [list] { return list->Text2->isEnabled() && list->Label1[3]->isEnabled(); };
    const std::tuple<OptionButton *, bool, bool> clicks[] = {
        // clicked, day count enabled after, date frame enabled after
        {list->Option3[1], true, false}, {list->Option4, true, false},     {list->Option1[0], true, true},
        {list->Option1[1], true, false}, {list->Option2, true, true},      {list->Option3[0], false, false},
        {list->Option4, false, false},   {list->Option1[0], false, true},  {list->Option3[3], true, false},
    };
    for (const auto &[option, days, frame] : clicks) {
        SCOPED_TRACE(option->text().toStdString());
        option->click();
        EXPECT_EQ(dayCount(), days);
        EXPECT_EQ(list->Frame2->isEnabled(), frame);
    }
}

TEST_F(RegisterWindowTest, TheViewerMovesOnWithEnterAndShowsEveryLineOfAMilestone) {
    addContract("C1", {"审批通过", true, true, 1}, "T2");
    db().exec(s("INSERT INTO 合同履行计划表 (合同编号, 阶段, 要求, 时间节点) VALUES ('C1', '验收', ?, '2026-05-01'),"
                " ('C1', '付款', '一次', '2026-06-01')"),
              {s("第一条\n第二条\n第三条")});
    dlg::DialogScript script;
    auto *v = static_cast<frm合同信息浏览 *>(windows::open(s("frm合同信息浏览")));
    v->setProperty("合同编号", s("C1"));
    v->Show(vbModeless);
    v->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(v));
    // Unqualified: the supplier box is left as designed, enabled.
    EXPECT_EQ(v->Check1->Value(), 0);
    EXPECT_TRUE(v->Combo4->isEnabled());

    v->Text2->setFocus();
    QTest::keyClick(v->Text2, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), v->Text2) << "Enter moves on";
    v->Text11->setFocus();
    v->Text11->setPlainText(s("条款"));
    v->Text11->moveCursor(QTextCursor::End);
    QTest::keyClick(v->Text11, Qt::Key_Return);
    EXPECT_EQ(v->Text11->toPlainText(), s("条款\n")) << "the terms still break their line";
    EXPECT_NE(QApplication::focusWidget(), v->Text11);

    // A double click on a date shows the picker's earliest date.
    v->DTPicker3->setValue(QDate(2026, 12, 31));
    auto *dateBox = v->DTPicker3->editor()->findChild<QLineEdit *>();
    ASSERT_NE(dateBox, nullptr);
    QTest::mouseDClick(dateBox, Qt::LeftButton);
    EXPECT_EQ(v->DTPicker3->Value(), v->DTPicker3->MinDate());

    // A requirement of three lines shows all three.
    FlexGrid *g = v->MSFlexGrid2;
    ASSERT_EQ(g->Rows(), 3);
    const int line = QFontMetrics(g->font()).lineSpacing();
    EXPECT_GE(tw(g->RowHeight(1)), 3 * line);
    EXPECT_LT(tw(g->RowHeight(2)), 2 * line);
}
