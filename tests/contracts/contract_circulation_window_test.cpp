#include "CirculationFixture.h"
#include "contracts/ContractEditorWindow.h"
#include "contracts/ContractReceiptWindow.h"
#include "contracts/ContractsWindows.h"
#include "contracts/CountersignInTrayWindow.h"
#include "contracts/CountersignSubmissionWindow.h"
#include "contracts/PerformancePlanWindow.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/FailingWrite.h"

#include <QApplication>
#include <QTimer>
#include <functional>

namespace circ {
namespace {

class SubmissionWindowTest : public CirculationTest {
protected:
    void SetUp() override {
        CirculationTest::SetUp();
        addContract("HT1", "T2");
        // T2 is sequential: P2 (with the right), a step whose post is gone, P3.
        db().exec(s("INSERT INTO 合同类型流转路径设置 (合同类型编号, 部门编号, 岗位编号, 决策权, 环节序号, 单级流转) VALUES"
                    " ('T2', 'D2', 'P3', 0, 3, 0), ('T2', 'D1', 'P2', 1, 1, 0), ('T2', 'D1', 'PX', 0, 2, 0)"));
    }
    // Opened as the editor opens it, with the contract as the editor read it.
    static frm合同会签提交处理 *open(const char *typeName) {
        auto *w = form<frm合同会签提交处理>();
        w->Tag = s("合同信息");
        w->setProperty("Text1(0)", s("HT1"));
        w->setProperty("Text1(1)", s("HT1名称"));
        w->setProperty("Text1(2)", s(typeName));
        w->setProperty("TreeView1", QStringList{s("$D1\t\tD1 合同处"), s("$D2\t\tD2 财务处")});
        w->takeContract(asRead("HT1"));
        w->Show(vbModeless);
        w->fireActivate();  // as the editor's modal show activates it
        return w;
    }
};

TEST_F(SubmissionWindowTest, StartsFromTheTypesPathAndSubmitsItAsShown) {
    dlg::DialogScript script;
    frm合同会签提交处理 *w = open("服务");
    FlexGrid *g = w->MSFlexGrid1;
    EXPECT_EQ(w->Check2->Value(), 0);
    EXPECT_EQ(drive::gridColumn(g, 0), (QStringList{s("1"), s("2")}));
    EXPECT_EQ(drive::gridColumn(g, 2), (QStringList{s("P2 科长"), s("P3 会计")}));
    EXPECT_EQ(drive::gridColumn(g, 3), (QStringList{s("有"), s("")}));
    // Parallel and back renumbers the steps.
    w->Check2->click();
    EXPECT_EQ(drive::gridColumn(g, 0), (QStringList{s("0"), s("0")}));
    w->Check2->click();
    // Add P1 of D1 with the right, then move it to the top.
    drive::clickNode(w->TreeView1, s("$D1"));
    ASSERT_EQ(w->Combo1->ListCount(), 2);
    EXPECT_EQ(w->Combo1->List(0), s("P1 处长 [张三]"));
    w->Combo1->setListIndex(0);
    w->Check1->setValue(1);
    drive::click(w->Command1);
    ASSERT_EQ(g->Rows(), 4);
    drive::clickCell(g, 3, 1);
    EXPECT_EQ(w->Command1->text(), s("修改确定"));
    drive::click(w->Command5[0]);
    drive::click(w->Command5[0]);
    drive::click(w->Command5[0]);  // already first: nothing moves
    EXPECT_EQ(drive::gridColumn(g, 2), (QStringList{s("P1 处长 [张三]"), s("P2 科长"), s("P3 会计")}));
    EXPECT_EQ(drive::gridColumn(g, 0), (QStringList{s("1"), s("2"), s("3")}));
    // Modify the second step: its right is taken away.
    drive::clickCell(g, 2, 1);
    w->Check1->setValue(0);
    drive::click(w->Command1);
    EXPECT_EQ(g->TextMatrix(2, 3), QString());
    drive::click(w->Command3);
    EXPECT_FALSE(isFormLoaded<frm合同会签提交处理>());
    const auto path = cc::path(db(), s("HT1"));
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[0].what.post, s("P1"));
    EXPECT_TRUE(path[0].what.decisionRight);
    EXPECT_FALSE(path[1].what.decisionRight);
    EXPECT_EQ(path[2].step, 3);
    EXPECT_EQ(records("HT1"), 1);
    EXPECT_NE(pending("HT1", "P1"), 0);
    EXPECT_EQ(cc::state(db(), s("HT1")), cc::State::InCirculation);
}

// Only posts somebody can answer are offered; a step of the type's path
// whose post ended since is refused at the submission, by its name, and the
// window stays for the user to take it out.
TEST_F(SubmissionWindowTest, OnlyPostsSomebodyCanAnswerAreOfferedOrSubmitted) {
    const QDate yesterday = QDate::currentDate().addDays(-1);
    test::OrgBuilder org(db());
    org.employee(s("E9"), s("赵六"), s("x"), yesterday);
    org.post(s("P6"), s("副处长"), s("D1"), s("E2"));
    org.post(s("P7"), s("干事"), s("D1"));
    org.post(s("P8"), s("文书"), s("D1"), s("E9"));
    db().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P6'"), {yesterday});
    dlg::DialogScript script;
    frm合同会签提交处理 *w = open("服务");
    drive::clickNode(w->TreeView1, s("$D1"));
    QStringList offered;
    for (int i = 0; i < w->Combo1->ListCount(); ++i)
        offered << w->Combo1->List(i);
    EXPECT_EQ(offered, (QStringList{s("P1 处长 [张三]"), s("P2 科长 [李四]")}));

    db().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P3'"), {yesterday});
    drive::click(w->Command3);
    EXPECT_TRUE(script.lastText().startsWith(s("会签环节（财务处 会计）的岗位已于"))) << script.lastText().toStdString();
    EXPECT_TRUE(isFormLoaded<frm合同会签提交处理>());
    EXPECT_EQ(records("HT1"), 0);
    EXPECT_EQ(cc::state(db(), s("HT1")), cc::State::NotSubmitted);
}

TEST_F(SubmissionWindowTest, ATypeWithoutPathStartsEmptyAndNeedsAStep) {
    dlg::DialogScript script;
    script.answer(dlg::vbOK).answer(dlg::vbOK).answer(dlg::vbYes).answer(dlg::vbOK);
    frm合同会签提交处理 *w = open("采购");
    EXPECT_EQ(script.texts().value(0), s("没有设置采购的会签环节路径，您可以手动添加会签环节（至少一个）"));
    EXPECT_EQ(w->Check2->Value(), 1);
    EXPECT_FALSE(w->Command3->isEnabled());
    drive::click(w->Command1);
    EXPECT_EQ(script.lastText(), s("请选择部门"));
    drive::clickNode(w->TreeView1, s("$D2"));
    w->Combo1->setListIndex(1);
    drive::click(w->Command1);
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, 0), s("0"));
    EXPECT_TRUE(w->Command3->isEnabled());
    drive::clickCell(w->MSFlexGrid1, 1, 1);
    drive::click(w->Command2);
    EXPECT_EQ(script.lastText(), cc::kNoSteps);
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 1);
    EXPECT_FALSE(w->Command3->isEnabled());
}

TEST_F(SubmissionWindowTest, AFailedSubmissionTellsTheErrorsNumberAndDescription) {
    dlg::DialogScript script;
    frm合同会签提交处理 *w = open("服务");
    test::FailingWrite failing(s("合同流转信息表"), s("INSERT"), s("1 = 1"));
    drive::click(w->Command3);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_TRUE(QRegularExpression(s("^-?\\d+ \\S")).match(script.lastText()).hasMatch())
        << script.lastText().toStdString();
    EXPECT_FALSE(script.lastText().contains(s("错误号")));
    EXPECT_TRUE(isFormLoaded<frm合同会签提交处理>()) << "the window stays open";
    EXPECT_EQ(cc::state(db(), s("HT1")), cc::State::NotSubmitted);
}

TEST_F(SubmissionWindowTest, SubmittedMeanwhileIsToldAndNothingDoubles) {
    dlg::DialogScript script;
    frm合同会签提交处理 *w = open("服务");
    const db::Db other = database()->openSecond(s("submission-second"));
    ASSERT_TRUE(submit("HT1", {step("D2", "P3")}, cc::Mode::Parallel, other).isDone());
    drive::click(w->Command3);
    EXPECT_EQ(script.lastText(), cc::kAlreadySubmitted);
    EXPECT_EQ(records("HT1"), 1);
    EXPECT_EQ(cc::path(db(), s("HT1")).size(), 1u);
}

// Another workstation changed the contract's amount and counterpart after
// the editor read it: the submission is refused with the editor's message,
// nothing is submitted, and the window closes for the editor to show the
// contract as stored (the window itself shows no amount to compare).
TEST_F(SubmissionWindowTest, AContractChangedSinceTheEditorReadItIsRefusedAndTheWindowCloses) {
    dlg::DialogScript script;
    frm合同会签提交处理 *w = open("服务");
    database()->openSecond(s("submission-changed"))
        .exec(s("UPDATE 合同信息 SET 合同金额 = 999999, 对方单位 = '另一单位' WHERE 合同编号 = 'HT1'"));
    drive::click(w->Command3);
    EXPECT_EQ(script.lastText(), s("合同HT1已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_FALSE(isFormLoaded<frm合同会签提交处理>());
    EXPECT_EQ(records("HT1"), 0);
    EXPECT_TRUE(cc::path(db(), s("HT1")).empty());
    EXPECT_EQ(cc::state(db(), s("HT1")), cc::State::NotSubmitted);
}

// 提交 from the contract editor: the submission takes the contract as the
// editor read and shows it. Changed by another workstation before 提交, it
// is refused before a path is put together; changed while the submission
// window is open, 提交确定 is refused. Either way the editor then shows the
// contract as stored, and that contract is what the next 提交 submits.
class EditorSubmissionTest : public SubmissionWindowTest {
protected:
    void SetUp() override {
        SubmissionWindowTest::SetUp();
        contracts::registerContractsWindows();
        db().exec(s("UPDATE 合同信息 SET 合同金额 = 85000 WHERE 合同编号 = 'HT1'"));
    }
    static void changeElsewhere(const db::Db &other) {
        other.exec(s("UPDATE 合同信息 SET 合同金额 = 999999, 对方单位 = '另一单位' WHERE 合同编号 = 'HT1'"));
    }
    static Money shownAmount(Frm合同信息 *editor) { return Money::parseTyped(editor->Text1[4]->text()).value_or(Money()); }
    // 提交, then what `inWindow` does in the submission window once it is up.
    // Whether the window opened, and whether it stayed open after that (it
    // is then closed, as its 退出 does).
    struct Submission {
        bool opened = false, stayedOpen = false;
    };
    static Submission submitFrom(Frm合同信息 *editor, const std::function<void(frm合同会签提交处理 *)> &inWindow) {
        Submission seen;
        QTimer::singleShot(0, [&] {
            if (auto *w = dynamic_cast<frm合同会签提交处理 *>(QApplication::activeModalWidget())) {
                seen.opened = true;
                inWindow(w);
                seen.stayedOpen = isFormLoaded<frm合同会签提交处理>();
                if (seen.stayedOpen)
                    drive::click(w->Command4);
            }
        });
        drive::click(editor->Command9);
        QApplication::processEvents();
        return seen;
    }
};

TEST_F(EditorSubmissionTest, AContractChangedBeforeSubmissionIsRefusedAndShownAsStored) {
    dlg::DialogScript script;
    Frm合同信息 *editor = contracts::openContractEditor(s("D1 合同处"), s("D1"), s("HT1"));
    ASSERT_EQ(shownAmount(editor), Money::fromInt(85000));
    ASSERT_EQ(editor->Command9->text(), s("提交"));
    const db::Db other = database()->openSecond(s("editor-submission-before"));
    changeElsewhere(other);
    EXPECT_FALSE(submitFrom(editor, [](frm合同会签提交处理 *w) { drive::click(w->Command3); }).opened);
    EXPECT_EQ(script.lastText(), s("合同HT1已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(records("HT1"), 0);
    EXPECT_EQ(cc::state(db(), s("HT1")), cc::State::NotSubmitted);
    EXPECT_EQ(shownAmount(editor), Money::fromInt(999999));
    EXPECT_EQ(editor->Text1[2]->text(), s("另一单位"));
    // What the editor shows now is what goes to countersign.
    const Submission again = submitFrom(editor, [](frm合同会签提交处理 *w) { drive::click(w->Command3); });
    EXPECT_TRUE(again.opened && !again.stayedOpen);
    EXPECT_EQ(cc::state(db(), s("HT1")), cc::State::InCirculation);
    EXPECT_EQ(editor->Command9->text(), s("流转情况"));
}

TEST_F(EditorSubmissionTest, AContractChangedWhileThePathIsPutTogetherIsRefusedAndShownAsStored) {
    dlg::DialogScript script;
    Frm合同信息 *editor = contracts::openContractEditor(s("D1 合同处"), s("D1"), s("HT1"));
    const db::Db other = database()->openSecond(s("editor-submission-while"));
    const Submission refused = submitFrom(editor, [&other](frm合同会签提交处理 *w) {
        changeElsewhere(other);
        drive::click(w->Command3);
    });
    EXPECT_TRUE(refused.opened);
    EXPECT_FALSE(refused.stayedOpen);
    EXPECT_EQ(script.texts().value(0), s("合同HT1已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(records("HT1"), 0);
    EXPECT_EQ(cc::state(db(), s("HT1")), cc::State::NotSubmitted);
    EXPECT_EQ(shownAmount(editor), Money::fromInt(999999));
    EXPECT_EQ(editor->Text1[2]->text(), s("另一单位"));
}

class InTrayWindowTest : public CirculationTest {
protected:
    void SetUp() override {
        CirculationTest::SetUp();
        contracts::registerContractsWindows();
        addContract("HA");
        addContract("HB", "T2");
        ASSERT_TRUE(submit("HA", {step("D1", "P1", true), step("D2", "P4"), step("D2", "P3")}, cc::Mode::Parallel).isDone());
        ASSERT_TRUE(submit("HB", {step("D2", "P3"), step("D1", "P1")}, cc::Mode::Sequential).isDone());
        db().exec(s("UPDATE 合同信息 SET 提交日期 = '2026-01-01 08:00:00' WHERE 合同编号 = 'HB'"));
    }
    // The in-tray of the user logged in at his post.
    static frm合同流转信息 *openAs(const char *user) {
        core::startSession(as(user));
        auto *w = form<frm合同流转信息>();
        w->Show(vbModeless);
        return w;
    }
};

TEST_F(InTrayWindowTest, AnswersTheChosenContractAndMovesOn) {
    dlg::DialogScript script;
    frm合同流转信息 *w = openAs("E3");
    ASSERT_EQ(drive::items(w->List1), (QStringList{s("HB HB名称[2026-03-01]"), s("HA HA名称[2026-03-01]")}));
    EXPECT_EQ(w->Text1->text(), s("HB"));
    EXPECT_EQ(w->Text14->text(), s("T2 服务"));
    EXPECT_EQ(w->Text7->text(), s("D1 合同处"));
    EXPECT_EQ(w->Text10->text(), s("1000.00"));
    EXPECT_EQ(w->Command7->text(), s("合同收款计划查看"));
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 2);
    // Disagreement needs an opinion.
    drive::click(w->Command4);
    EXPECT_EQ(script.lastText(), s("请输入您的意见"));
    EXPECT_EQ(records("HB"), 1);
    drive::click(w->Command3);
    EXPECT_NE(pending("HB", "P1"), 0) << "step 2 opened";
    EXPECT_EQ(drive::items(w->List1), QStringList{s("HA HA名称[2026-03-01]")});
    EXPECT_EQ(w->Text1->text(), s("HA"));
    EXPECT_EQ(w->Command7->text(), s("合同付款计划查看"));
    w->Text13->setPlainText(s("价格偏高"));
    drive::click(w->Command4);
    EXPECT_TRUE(drive::items(w->List1).isEmpty());
    EXPECT_FALSE(w->Command3->isEnabled());
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 1);
    EXPECT_EQ(drive::column("SELECT 意见 FROM 合同流转信息表 WHERE 岗位编号 = 'P3' AND 合同编号 = 'HA'"),
              QStringList{s("价格偏高")});
}

// The in-tray looks at a receipt contract's plan; it never books a receipt.
TEST_F(InTrayWindowTest, TheReceiptPlanOpensForReadingOnly) {
    frm合同流转信息 *w = openAs("E3");
    ASSERT_EQ(w->Text1->text(), s("HB"));
    ASSERT_EQ(w->Command7->text(), s("合同收款计划查看"));
    QString number, department;
    bool entryShown = true, confirmShown = true;
    QTimer::singleShot(0, [&] {
        frm合同收款处理 *r = form<frm合同收款处理>();
        number = r->Text3[0]->text();
        department = r->Text8->text();
        entryShown = r->Frame3->isVisible();
        confirmShown = r->Command1->isVisible();
        r->Unload();
    });
    drive::click(w->Command7);
    EXPECT_EQ(number, s("HB"));
    EXPECT_EQ(department, s("D1 合同处"));
    EXPECT_FALSE(entryShown);
    EXPECT_FALSE(confirmShown);
}

TEST_F(InTrayWindowTest, AStaleEntryIsToldAndTheListReloads) {
    dlg::DialogScript script;
    frm合同流转信息 *w = openAs("E1");
    // E1 holds P1 and P4 of HA: two entries; HB waits for P3 first.
    ASSERT_EQ(w->List1->ListCount(), 2);
    drive::click(w->Command3);
    ASSERT_EQ(w->List1->ListCount(), 1);
    EXPECT_EQ(pending("HA", "P4"), 0) << "one answer took both posts";
    drive::click(w->Command3);
    EXPECT_EQ(w->List1->ListCount(), 0) << "the list was read again";
    EXPECT_FALSE(script.texts().isEmpty());
    EXPECT_EQ(cc::state(db(), s("HA")), cc::State::InCirculation);
}

// E1's other post, P4, given to another holder after the list was read: the
// window says that the step is no longer his and why (not that the contract
// changed), keeps the opinion he typed, and reads the list again.
TEST_F(InTrayWindowTest, APostGivenToAnotherMeanwhileIsToldByNameAndWhyAndTheOpinionKept) {
    dlg::DialogScript script;
    frm合同流转信息 *w = openAs("E1");
    ASSERT_EQ(w->List1->ListCount(), 2);
    w->List1->setListIndex(1);  // HA, at P4
    ASSERT_EQ(w->Text1->text(), s("HA"));
    w->Text13->setPlainText(s("价格偏高"));
    database()->openSecond(s("in-tray-second")).exec(s("UPDATE 岗位信息new SET 工号 = 'E2' WHERE 岗位代号 = 'P4'"));
    drive::click(w->Command4);
    EXPECT_EQ(script.texts(), QStringList{s("合同“HA”的会签环节（财务处 出纳）的岗位现在不由您担任（您现在已不担任岗位“财务处 出纳”，"
                                            "不能以该岗位办理。请以您现在担任的岗位重新登录，或请系统管理员核对岗位设置），不能会签。\n流转合同信息将重新读取。")});
    EXPECT_EQ(w->Text13->toPlainText(), s("价格偏高"));
    EXPECT_EQ(drive::items(w->List1), QStringList{s("HA HA名称[2026-03-01]")}) << "the list was read again";
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同流转信息表 WHERE 日期 IS NOT NULL"), 0);
}

TEST_F(InTrayWindowTest, ViewsOpenForReading) {
    dlg::DialogScript script;
    frm合同流转信息 *w = openAs("E3");
    bool sawPlan = false;
    QTimer::singleShot(0, [&sawPlan] {
        auto *plan = form<frm合同履行计划>();
        sawPlan = plan->Tag == s("浏览") && !plan->Command5->isVisibleTo(plan) &&
                  plan->Caption() == s("合同履行情况及检查记录") && plan->Text4[0]->text() == s("HB");
        plan->Unload();
    });
    drive::click(w->Command8);
    EXPECT_TRUE(sawPlan);
}

TEST_F(InTrayWindowTest, TheDetailsShowAsDesignedAndTheUsersPostStandsBelow) {
    frm合同流转信息 *empty = openAs("E2");  // nothing waits for P2
    EXPECT_EQ(empty->Command7->text(), s("合同收付款查看"));
    EXPECT_EQ(empty->StatusBar1->Panels(2)->Text(), s(" 合同处"));
    EXPECT_EQ(empty->StatusBar1->Panels(4)->Text(), s(" 科长"));
    empty->Unload();
    // The amount in the format "#.00": no digit before the point below 1.
    for (const auto &[stored, shown] : {std::pair{QVariant(0), ".00"}, {QVariant(), "0.00"}, {QVariant(s("1234.5")), "1234.50"}}) {
        db().exec(s("UPDATE 合同信息 SET 合同金额 = ? WHERE 合同编号 = 'HB'"), {stored});
        frm合同流转信息 *w = openAs("E3");
        ASSERT_EQ(w->Text1->text(), s("HB"));
        EXPECT_EQ(w->Text10->text(), s(shown));
        w->Unload();
    }
}

// E3's entry for HA is answered at another workstation while he types his
// opinion on it: the refusal reads the list again, and with HA's entry gone
// no entry is chosen. Nothing of HA stays in the details, and his opinion
// is never sent as HB's answer.
TEST_F(InTrayWindowTest, ARefusedAnswersOpinionNeverGoesToAnotherEntry) {
    db().exec(s("UPDATE 合同信息 SET 是否是合格供方 = 1, 合同状态 = '签约中' WHERE 合同编号 = 'HA'"));
    dlg::DialogScript script;
    frm合同流转信息 *w = openAs("E3");
    ASSERT_EQ(w->List1->ListCount(), 2);
    w->List1->setListIndex(1);
    ASSERT_EQ(w->Text1->text(), s("HA"));
    ASSERT_EQ(w->Check1->Value(), 1);
    w->Text13->setPlainText(s("A的意见"));
    ASSERT_TRUE(answer("HA", "P3", "E3", true, database()->openSecond(s("in-tray-answer-second"))).isDone());
    core::startSession(as("E3"));
    drive::click(w->Command4);
    ASSERT_FALSE(script.texts().isEmpty());
    EXPECT_EQ(drive::items(w->List1), QStringList{s("HB HB名称[2026-03-01]")});
    EXPECT_EQ(w->List1->ListIndex(), -1) << "no entry but HA's may be chosen for its opinion";
    EXPECT_EQ(w->Text13->toPlainText(), s("A的意见")) << "kept to be copied";
    for (QLineEdit *box : {w->Text1, w->Text2, w->Text15, w->Text16, w->Text7})
        EXPECT_TRUE(box->text().isEmpty()) << box->text().toStdString();
    EXPECT_EQ(w->Check1->Value(), 0);
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 1);
    EXPECT_FALSE(w->Command3->isEnabled());
    EXPECT_FALSE(w->Command4->isEnabled());
    w->Command4_Click();
    w->Command3_Click();
    EXPECT_NE(pending("HB", "P3"), 0) << "HB still waits for P3";
    EXPECT_EQ(drive::count("SELECT COUNT(*) FROM 合同流转信息表 WHERE 意见 = 'A的意见'"), 0);
    // Choosing HB shows it alone, with an empty opinion.
    w->List1->setListIndex(0);
    EXPECT_EQ(w->Text1->text(), s("HB"));
    EXPECT_TRUE(w->Text13->toPlainText().isEmpty());
    EXPECT_TRUE(w->Command4->isEnabled());
}

// A refusal that leaves E3's entry for HA listed (his post lost the
// in-tray's right meanwhile): HA stays chosen, never the first entry, shown
// as stored with the opinion he typed; once the right is back, his answer
// goes to HA.
TEST_F(InTrayWindowTest, ARefusedAnswerKeepsItsEntryChosenWithItsOpinion) {
    const db::Db second = database()->openSecond(s("in-tray-right-second"));
    dlg::DialogScript script;
    frm合同流转信息 *w = openAs("E3");
    ASSERT_EQ(w->List1->ListCount(), 2);
    w->List1->setListIndex(1);
    w->Text13->setPlainText(s("A的意见"));
    second.exec(s("UPDATE 岗位权限设置 SET 授权 = 0 WHERE 岗位代号 = 'P3'"));
    second.exec(s("UPDATE 合同信息 SET 合同名称 = 'HA新名称' WHERE 合同编号 = 'HA'"));
    drive::click(w->Command4);
    ASSERT_FALSE(script.texts().isEmpty());
    ASSERT_EQ(w->List1->ListCount(), 2) << script.lastText().toStdString();
    EXPECT_EQ(w->List1->ListIndex(), 1);
    EXPECT_EQ(w->Text1->text(), s("HA"));
    EXPECT_EQ(w->Text2->text(), s("HA新名称"));
    EXPECT_EQ(w->Text13->toPlainText(), s("A的意见"));
    second.exec(s("UPDATE 岗位权限设置 SET 授权 = 1 WHERE 岗位代号 = 'P3'"));
    drive::click(w->Command4);
    EXPECT_EQ(drive::column("SELECT 合同编号 || ':' || 意见 FROM 合同流转信息表 WHERE 意见 IS NOT NULL"),
              QStringList{s("HA:A的意见")});
    EXPECT_NE(pending("HB", "P3"), 0);
}

}  // namespace
}  // namespace circ
