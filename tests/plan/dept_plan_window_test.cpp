// The plan approval and plan query windows as their users meet them: a plan
// walked step by step by the holders of its posts, confirmations and blank
// opinions, a NULL-平行审批 plan chosen after a parallel one, a stale window
// after another workstation decided, the list emptied by the last decision,
// yearly control hiding the months, and a department's plans listed and
// compared, the plans of every post the user holds, and a post that moved or
// ended meanwhile.
#include "DeptPlanFixture.h"
#include "core/LogonContext.h"
#include "funds/WindowDriving.h"
#include "plan/PlanApprovalWindow.h"
#include "plan/PlanQueryWindow.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/AfterCommit.h"

#include <QClipboard>
#include <QTest>

using namespace dplan_test;
using drive::click;
using drive::clickCell;
using drive::clickItem;
using A = frm预算计划审批;
using Q = frm预算计划查询;

namespace {

class PlanWindows : public DeptPlanTest {
protected:
    void SetUp() override {
        clearPlanTables();
        organisation();
        budgetSystem("SEQ", "顺序审批", 0, {{"S1", "办公费"}, {"S2", "差旅费"}, {"S3", "合计", "R1E+R2E"}},
                     {{1, "D1", "P1"}, {3, "D3", "P3"}, {2, "D2", "P2"}});
        budgetSystem("PAR", "平行审批", 1, {{"S1", "办公费"}}, {{1, "D1", "P1"}, {2, "D2", "P2"}, {3, "D3", "P3"}});
        budgetSystem("NUL", "未定方式", QVariant(), {{"S1", "办公费"}}, {{1, "D2", "P2"}, {2, "D3", "P3"}});
        budgetSystem("YEAR", "年度体系", 0, {{"S1", "办公费", nullptr, "全年"}}, {{1, "D1", "P1"}}, "年度控制", "ND");
    }
    void TearDown() override { drive::unloadAll(); }

    static A *approver(const Approver &who) {
        drive::unloadAll();
        test::startSessionAs(d(), who.employee, kPassword, who.dept, who.post);
        A *w = form<A>();
        w->Show();
        QApplication::processEvents();
        return w;
    }

    static void typeOpinion(A *w, const QString &text) {
        w->Text1->setFocus();
        w->Text1->selectAll();
        QTest::keyClick(w->Text1, Qt::Key_Backspace);
        drive::keys(w->Text1, text);
    }

    static QStringList texts(const dlg::DialogScript &script) {
        QStringList out;
        for (const auto &a : script.asked())
            out << a.text;
        return out;
    }

    static QString approvalCell(A *w, int row, int col) { return w->MSFlexGrid2->TextMatrix(row, col); }
};

TEST_F(PlanWindows, APlanIsApprovedStepByStepByTheHoldersOfItsPosts) {
    const QString number = submitted("顺序审批", {{"S1", 100}, {"S2", 50}, {"S3", 150}});
    dlg::DialogScript script;
    A *w = approver(kP1);
    ASSERT_EQ(drive::items(w->List1), QStringList({number + s("(审核中)")}));
    clickItem(w->List1, number);
    EXPECT_EQ(w->chosenPlanNo(), number);
    EXPECT_FALSE(w->parallelApproval());
    EXPECT_EQ(w->Label1[1]->text(), number + s(" 财务处 2031的预算计划"));
    ASSERT_EQ(w->MSFlexGrid1->Rows(), 4);
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, A::colSubjectName), s("办公费"));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, A::colTotal), s("1200.00"));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(3, A::colFormula), QString());
    EXPECT_GT(w->MSFlexGrid1->ColWidth(A::colJanuary), 0);
    ASSERT_EQ(w->MSFlexGrid2->Rows(), 2);
    EXPECT_EQ(approvalCell(w, 1, A::apApprover), s("张一"));
    EXPECT_EQ(approvalCell(w, 1, A::apResult), QString());

    typeOpinion(w, s("同意上报"));
    click(w->Command1);
    EXPECT_EQ(texts(script), QStringList({s("确定通过审批吗？"), s("操作已完成！"), s("没有需要您审批的预算计划！")}));
    EXPECT_EQ(planState(number), s("审核中 0 2 open"));
    EXPECT_TRUE(w->chosenPlanNo().isEmpty());
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 1);
    EXPECT_TRUE(w->Text1->toPlainText().isEmpty());

    // Clicking again on the emptied window decides nothing.
    typeOpinion(w, s("再点一次"));
    script.clear();
    click(w->Command1);
    EXPECT_EQ(texts(script), QStringList({s("确定通过审批吗？"), s("请选择预算计划！")}));
    EXPECT_EQ(rows(number), QStringList({s("1 D1 P1 1"), s("2 D2 P2 pending")}));

    for (const Approver &who : {kP2, kP3}) {
        A *next = approver(who);
        clickItem(next->List1, number);
        typeOpinion(next, s("同意"));
        click(next->Command1);
    }
    EXPECT_EQ(planState(number), s("审核通过 1 3 ended"));
    EXPECT_EQ(rows(number), QStringList({s("1 D1 P1 1"), s("2 D2 P2 1"), s("3 D3 P3 1")}));
    EXPECT_EQ(plan::approverOpinion(d(), number, s("D1"), s("P1")), s("同意上报"));
}

// The opinion box takes no more than its column holds: a pasted 5,000
// characters keep the first 2,000, and the decision stores them.
TEST_F(PlanWindows, TheOpinionBoxHoldsWhatItsColumnHolds) {
    const QString number = submitted("顺序审批");
    dlg::DialogScript script;
    A *w = approver(kP1);
    clickItem(w->List1, number);
    w->Text1->setFocus();
    QApplication::clipboard()->setText(QString(5000, QChar(0x610F)));
    w->Text1->paste();
    EXPECT_EQ(w->Text1->toPlainText(), QString(2000, QChar(0x610F)));
    click(w->Command1);
    EXPECT_EQ(texts(script).value(1), s("操作已完成！"));
    EXPECT_EQ(planState(number), s("审核中 0 2 open"));
    EXPECT_EQ(plan::approverOpinion(d(), number, s("D1"), s("P1")), QString(2000, QChar(0x610F)));
}

TEST_F(PlanWindows, NoAndABlankOpinionChangeNothing) {
    const QString number = submitted("顺序审批");
    dlg::DialogScript script;
    A *w = approver(kP1);
    clickItem(w->List1, number);
    typeOpinion(w, s("不行"));
    script.answer(dlg::vbNo);
    click(w->Command2);
    typeOpinion(w, s("   "));
    click(w->Command2);
    EXPECT_EQ(texts(script), QStringList({s("确定不通过审批吗？"), s("确定不通过审批吗？"), s("审批意见不能为空！")}));
    EXPECT_EQ(rows(number), QStringList({s("1 D1 P1 pending")}));
    EXPECT_EQ(planState(number), s("审核中 0 1 open"));

    // A refusal returns the plan at once.
    typeOpinion(w, s("预算过高"));
    click(w->Command2);
    EXPECT_EQ(planState(number), s("审核未通过 0 1 ended"));
    EXPECT_EQ(rows(number), QStringList({s("1 D1 P1 0")}));
}

TEST_F(PlanWindows, APlanWithoutTheParallelFlagChosenAfterAParallelOneGoesStepByStep) {
    const QString parallel = submitted("平行审批");
    const QString unset = submitted("未定方式");
    dlg::DialogScript script;
    A *w = approver(kP2);
    ASSERT_EQ(w->List1->ListCount(), 2);
    clickItem(w->List1, parallel);
    EXPECT_TRUE(w->parallelApproval());
    clickItem(w->List1, unset);
    EXPECT_FALSE(w->parallelApproval());
    typeOpinion(w, s("同意"));
    click(w->Command1);
    EXPECT_EQ(rows(unset), QStringList({s("1 D2 P2 1"), s("2 D3 P3 pending")}));
    EXPECT_EQ(planState(unset), s("审核中 0 2 open"));
    // The window went on to the plan still waiting.
    EXPECT_EQ(w->chosenPlanNo(), parallel);
    EXPECT_TRUE(w->parallelApproval());
}

TEST_F(PlanWindows, AStaleWindowIsToldTheOtherWorkstationDecidedAndReloads) {
    const QString number = submitted("平行审批");
    dlg::DialogScript script;
    A *w = approver(kP1);
    clickItem(w->List1, number);
    // Saved opinions stay pending; the approvals grid shows them.
    typeOpinion(w, s("  再议  "));
    click(w->Command6);
    EXPECT_EQ(plan::approverOpinion(d(), number, s("D1"), s("P1")), s("  再议  "));
    EXPECT_EQ(approvalCell(w, 1, A::apOpinion), s("  再议  "));
    // Another row's opinion copied into the box by a click.
    ASSERT_TRUE(plan::savePlanOpinion(d(), user(kP2), listed(number, kP2), approvals(number), kP2.at(), s("王二的意见")).isDone());
    w->FillApprovalGrid();
    clickCell(w->MSFlexGrid2, 2, A::apOpinion);
    EXPECT_EQ(w->Text1->toPlainText(), s("王二的意见"));

    // The same user decides on a second workstation.
    const db::Db second = database()->openSecond(QStringLiteral("second"));
    ASSERT_TRUE(plan::decidePlan(second, user(kP1), listed(number, kP1), approvals(number), kP1.at(), false, s("另一台")).isDone());
    script.clear();
    typeOpinion(w, s("同意"));
    click(w->Command1);
    ASSERT_GE(script.asked().size(), 2u);
    EXPECT_TRUE(script.asked()[1].text.contains(s("修改"))) << script.asked()[1].text.toStdString();
    EXPECT_EQ(rows(number), QStringList({s("1 D1 P1 0"), s("2 D2 P2 pending"), s("3 D3 P3 pending")}));
    EXPECT_EQ(w->List1->ListCount(), 0);
}

// The same step on two workstations: the window that read the plan's
// approval rows before the other saved an opinion is told they changed and
// reloads them, showing the other's opinion in the box (his typing was over
// a value that is no longer stored); neither saving his opinion nor deciding
// with it writes over the other's. Once he has seen it, his save goes
// through.
TEST_F(PlanWindows, AnOpinionSavedOnAnotherWorkstationIsNotWrittenOver) {
    const struct {
        const char *what;
        QPushButton *A::*button;
        const char *confirmation;
    } cases[] = {{"saving", &A::Command6, nullptr},
                 {"agreeing", &A::Command1, "确定通过审批吗？"},
                 {"refusing", &A::Command2, "确定不通过审批吗？"}};
    const db::Db second = database()->openSecond(QStringLiteral("second-opinion"));
    for (const auto &c : cases) {
        const QString number = submitted("顺序审批");
        dlg::DialogScript script;
        A *w = approver(kP1);
        clickItem(w->List1, number);
        typeOpinion(w, s("甲的意见"));
        ASSERT_TRUE(plan::savePlanOpinion(second, user(kP1), listed(number, kP1), approvals(number), kP1.at(),
                                          s("乙的意见"))
                        .isDone());
        script.clear();
        click(w->*c.button);
        QStringList asked{s("预算计划“%1”已被其他用户修改或删除，数据将重新读取。").arg(number)};
        if (c.confirmation)
            asked.prepend(s(c.confirmation));
        EXPECT_EQ(texts(script), asked) << c.what;
        EXPECT_EQ(rows(number), QStringList({s("1 D1 P1 pending")})) << c.what;
        EXPECT_EQ(plan::approverOpinion(d(), number, s("D1"), s("P1")), s("乙的意见")) << c.what;
        EXPECT_EQ(w->chosenPlanNo(), number) << c.what;
        EXPECT_EQ(approvalCell(w, 1, A::apOpinion), s("乙的意见")) << c.what;
        EXPECT_EQ(w->Text1->toPlainText(), s("乙的意见")) << c.what;

        script.clear();
        typeOpinion(w, s("甲的意见"));
        click(w->Command6);
        EXPECT_EQ(texts(script), QStringList({s("数据已保存！")})) << c.what;
        EXPECT_EQ(plan::approverOpinion(d(), number, s("D1"), s("P1")), s("甲的意见")) << c.what;
    }
}

// The list is by holder, as the reimbursement in-tray: the plans waiting at
// every post the user holds now, whichever he logged in with, each decided
// at its own post.
TEST_F(PlanWindows, ThePlansOfEveryPostTheUserHoldsAreListedAndDecidedAtTheirPost) {
    const QString parallel = submitted("平行审批");  // steps at P1, P2, P3
    d().exec(s("UPDATE 岗位信息new SET 工号 = 'E1' WHERE 岗位代号 = 'P2'"));
    test::OrgBuilder(d()).assign(s("E1"), s("P2"), false);
    dlg::DialogScript script;
    A *w = approver(kP1);
    ASSERT_EQ(drive::items(w->List1), QStringList({parallel + s("(审核中)"), parallel + s("(审核中)")}));
    w->List1->setListIndex(1);  // the entry of P2
    typeOpinion(w, s("教务处同意"));
    click(w->Command1);
    EXPECT_EQ(rows(parallel), QStringList({s("1 D1 P1 pending"), s("2 D2 P2 1"), s("3 D3 P3 pending")}));
    EXPECT_EQ(plan::approverOpinion(d(), parallel, s("D2"), s("P2")), s("教务处同意"));
    EXPECT_EQ(drive::items(w->List1), QStringList({parallel + s("(审核中)")}));
    EXPECT_EQ(w->chosenPlanNo(), parallel);
}

// When the post moved or ended (or its department did) after the list was
// read, the window says that the step is no longer his and why, keeps the
// opinion he typed and lists the plan no more, so that he is not offered it
// again.
TEST_F(PlanWindows, APostThatMovedOrEndedMeanwhileIsRefusedWithItsReasonAndTheOpinionKept) {
    struct Case {
        const char *what;
        QPushButton *A::*button;
        const char *change;  // what another workstation does to P1 meanwhile
        const char *act;
        const char *why;
    };
    const Case cases[] = {
        {"agreeing, post reassigned", &A::Command1, "UPDATE 岗位信息new SET 工号 = 'E4' WHERE 岗位代号 = 'P1'", "审批",
         "您现在已不担任岗位“财务处 会计”，不能以该岗位办理。请以您现在担任的岗位重新登录，或请系统管理员核对岗位设置"},
        {"refusing, post ended", &A::Command2, "UPDATE 岗位信息new SET 终止日期 = '2020-06-30' WHERE 岗位代号 = 'P1'",
         "审批", "岗位“财务处 会计”已于 2020-06-30 终止，不能以该岗位办理。请以您现在担任的岗位重新登录，或请系统管理员核对岗位设置"},
        {"saving, post reassigned", &A::Command6, "UPDATE 岗位信息new SET 工号 = 'E4' WHERE 岗位代号 = 'P1'",
         "保存审批意见", "您现在已不担任岗位“财务处 会计”，不能以该岗位办理。请以您现在担任的岗位重新登录，或请系统管理员核对岗位设置"},
        {"agreeing, department ended", &A::Command1, "UPDATE 职能部门new SET 终止日期 = '2020-06-30' WHERE 职能部门编号 = 'D1'",
         "审批", "部门“财务处”已于 2020-06-30 终止，不能以岗位“财务处 会计”办理。请以您现在担任的岗位重新登录，或请系统管理员核对岗位设置"},
        {"saving, department ended", &A::Command6, "UPDATE 职能部门new SET 终止日期 = '2020-06-30' WHERE 职能部门编号 = 'D1'",
         "保存审批意见", "部门“财务处”已于 2020-06-30 终止，不能以岗位“财务处 会计”办理。请以您现在担任的岗位重新登录，或请系统管理员核对岗位设置"},
    };
    const db::Db other = database()->openSecond(QStringLiteral("second-post"));
    for (const Case &c : cases) {
        const QString number = submitted("顺序审批");
        dlg::DialogScript script;
        A *w = approver(kP1);
        clickItem(w->List1, number);
        typeOpinion(w, s("我的意见"));
        other.exec(s(c.change));
        script.clear();
        click(w->*c.button);
        QStringList asked{s("预算计划“%1”在 财务处 会计 的审批环节现在不由您担任，不能%2。\n%3。").arg(number, s(c.act), s(c.why)),
                          s("没有需要您审批的预算计划！")};
        if (c.button != &A::Command6)
            asked.prepend(c.button == &A::Command1 ? s("确定通过审批吗？") : s("确定不通过审批吗？"));
        EXPECT_EQ(texts(script), asked) << c.what;
        EXPECT_EQ(w->Text1->toPlainText(), s("我的意见")) << c.what;
        EXPECT_EQ(w->List1->ListCount(), 0) << c.what;
        EXPECT_TRUE(w->chosenPlanNo().isEmpty()) << c.what;
        EXPECT_EQ(rows(number), QStringList({s("1 D1 P1 pending")})) << c.what;
        EXPECT_EQ(plan::approverOpinion(d(), number, s("D1"), s("P1")), QString()) << c.what;
        d().exec(s("UPDATE 岗位信息new SET 工号 = 'E1', 终止日期 = NULL WHERE 岗位代号 = 'P1'"));
        d().exec(s("UPDATE 职能部门new SET 终止日期 = NULL WHERE 职能部门编号 = 'D1'"));
        d().exec(s("DELETE FROM 预算计划审批"));
    }
}

// The opinion the window filled in is not the user's: after a refusal the
// box shows the opinion as stored now, and the next click writes nothing of
// the old one. What he typed stays only while nobody else changed it.
TEST_F(PlanWindows, ARefusalShowsTheOpinionAsStoredKeepingOnlyTyping) {
    const struct {
        const char *what;
        const char *typed;  // nullptr: nothing typed
        const char *other;  // another workstation's opinion meanwhile
        const char *shown;
    } cases[] = {
        {"filled, changed meanwhile", nullptr, "B新意见", "B新意见"},
        {"typed, changed meanwhile", "A新意见", "B新意见", "B新意见"},
    };
    const db::Db second = database()->openSecond(QStringLiteral("second-refusal"));
    for (const auto &c : cases) {
        d().exec(s("DELETE FROM 预算计划审批"));
        const QString number = submitted("平行审批");
        ASSERT_TRUE(plan::savePlanOpinion(d(), user(kP1), listed(number, kP1), approvals(number), kP1.at(),
                                          s("旧意见")).isDone());
        dlg::DialogScript script;
        A *w = approver(kP1);
        clickItem(w->List1, number);
        ASSERT_EQ(w->Text1->toPlainText(), s("旧意见"));
        if (c.typed)
            typeOpinion(w, s(c.typed));
        ASSERT_TRUE(plan::savePlanOpinion(second, user(kP1), listed(number, kP1), approvals(number), kP1.at(),
                                          s(c.other)).isDone());
        click(w->Command1);
        EXPECT_EQ(w->Text1->toPlainText(), s(c.shown)) << c.what;
        click(w->Command6);
        EXPECT_EQ(plan::approverOpinion(d(), number, s("D1"), s("P1")), s(c.shown)) << c.what;
    }
}

// Another workstation's opinion that lands just after the window's own save
// is not taken for the window's: saving again with nothing typed meets it.
TEST_F(PlanWindows, ItsOwnSaveIsWhatTheWindowKeeps) {
    const QString number = submitted("平行审批");
    const db::Db second = database()->openSecond(QStringLiteral("second-race"));
    dlg::DialogScript script;
    A *w = approver(kP1);
    clickItem(w->List1, number);
    typeOpinion(w, s("甲的意见"));
    {
        test::AfterNextCommit after(
            [&] { second.exec(s("UPDATE 预算计划审批 SET 审批记录 = '乙的意见' WHERE 岗位代号 = 'P1'")); });
        click(w->Command6);
        ASSERT_EQ(after.ran(), 1);
    }
    script.clear();
    click(w->Command6);
    EXPECT_EQ(texts(script), QStringList{s("预算计划“%1”已被其他用户修改或删除，数据将重新读取。").arg(number)});
    EXPECT_EQ(plan::approverOpinion(d(), number, s("D1"), s("P1")), s("乙的意见"));
    EXPECT_EQ(w->Text1->toPlainText(), s("乙的意见"));
}

// A plan without lines chosen after one with lines names no plan in the caption.
TEST_F(PlanWindows, APlanWithoutLinesLeavesNoOtherPlansCaption) {
    const QString withLines = submitted("平行审批");
    const QString without = submitted("平行审批", {});
    dlg::DialogScript script;
    A *w = approver(kP1);
    clickItem(w->List1, withLines);
    ASSERT_TRUE(w->Label1[1]->text().contains(withLines));
    clickItem(w->List1, without);
    EXPECT_EQ(w->Label1[1]->text(), s("预算计划"));
}

TEST_F(PlanWindows, YearlyControlHidesTheMonthsUntilAMonthlyPlanIsShown) {
    const QString yearly = makePlan("年度体系", {{"S1", 0}});
    plan::submitPlan(d(), user(kP1), image(yearly));
    const QString monthly = submitted("顺序审批", {{"S1", 1}});
    dlg::DialogScript script;
    A *w = approver(kP1);
    clickItem(w->List1, yearly);
    EXPECT_EQ(w->MSFlexGrid1->ColWidth(A::colJanuary), 0);
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, A::colTotal), s(".00"));
    clickItem(w->List1, monthly);
    EXPECT_GT(w->MSFlexGrid1->ColWidth(A::colJanuary), 0);
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, A::colJanuary), s("1.00"));
}

TEST_F(PlanWindows, TheQueryListsADepartmentsPlansAndComparesTwo) {
    const int year = QDate::currentDate().year();
    const QString a = makePlan("顺序审批", {{"S1", 10}, {"S2", 20}}, year);
    const QString b = makePlan("顺序审批", {{"S2", 30}, {"S3", 40}}, year + 1);
    makePlan("顺序审批", {{"S1", 10}}, year + 3);
    dlg::DialogScript script;
    test::startSessionAs(d(), s("E1"), kPassword, s("D1"), s("P1"));
    Q *w = form<Q>();
    w->Show();
    QApplication::processEvents();
    EXPECT_EQ(w->Combo1->ListCount(), 3);
    w->Combo1->setListIndex(0);
    emit w->Combo1->Click();
    EXPECT_EQ(drive::items(w->List1), QStringList({a + s("(未审核)"), b + s("(未审核)")}));

    // Years take four digits; Enter in the end year lists the range.
    drive::type(w->Text1[0], s("20.5"));
    EXPECT_EQ(w->Text1[0]->text(), s("205"));
    w->Text1[1]->setFocus();
    QTest::keyClick(w->Text1[1], Qt::Key_Return);
    EXPECT_EQ(script.last()->text, s("请输入起始年份！"));
    drive::type(w->Text1[0], QString::number(year + 3));
    drive::type(w->Text1[1], QString::number(year + 3));
    QTest::keyClick(w->Text1[1], Qt::Key_Return);
    EXPECT_EQ(w->List1->ListCount(), 1);
    drive::type(w->Text1[0], QString::number(year));
    QTest::keyClick(w->Text1[1], Qt::Key_Return);
    ASSERT_EQ(w->List1->ListCount(), 3);

    click(w->Command1);
    click(w->Command5);
    EXPECT_EQ(script.last()->text, s("请选择预算计划！"));
    EXPECT_FALSE(w->Picture1->isVisible());

    clickItem(w->List1, a);
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 3);
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(1, Q::colPlan), a);
    click(w->Command1);
    ASSERT_TRUE(w->Picture1->isVisible());
    clickItem(w->List2, b);
    click(w->Command5);
    QStringList shown;
    for (int r = 1; r < w->MSFlexGrid1->Rows(); ++r)
        shown << w->MSFlexGrid1->TextMatrix(r, Q::colPlan) + s(" ") + w->MSFlexGrid1->TextMatrix(r, Q::colSubject);
    EXPECT_EQ(shown, QStringList({a + s(" S2"), b + s(" S2")}));
    EXPECT_EQ(w->currentPlan(), a);
    EXPECT_EQ(plan::storedComparison(d()).size(), 2u);

    // A new list without the plan shown leaves none chosen: 对比 compares
    // nothing and stores nothing.
    d().exec(s("DELETE FROM 预算比较结果表"));
    drive::type(w->Text1[0], QString::number(year + 3));
    drive::type(w->Text1[1], QString::number(year + 3));
    QTest::keyClick(w->Text1[1], Qt::Key_Return);
    ASSERT_EQ(w->List1->ListCount(), 1);
    EXPECT_TRUE(w->currentPlan().isEmpty());
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 1);
    click(w->Command1);
    clickItem(w->List2, b);
    click(w->Command5);
    EXPECT_EQ(script.last()->text, s("请选择预算计划！"));
    EXPECT_TRUE(plan::storedComparison(d()).empty());
}

}  // namespace

namespace {

// The approval window's probes over three plans waiting at one post, each
// with an opinion of its own stored: the middle one refused, one shown after
// another, and the list's entry moved while an opinion is typed.
class PlanApprovalProbes : public PlanWindows {
protected:
    void SetUp() override {
        PlanWindows::SetUp();
        for (const char *opinion : {"甲的旧意见", "乙的旧意见", "丙的旧意见"}) {
            const QString number = submitted("平行审批");
            ASSERT_TRUE(plan::savePlanOpinion(d(), user(kP1), listed(number, kP1), approvals(number), kP1.at(),
                                              s(opinion)).isDone());
            plans << number;
        }
    }
    QStringList opinions() const {
        QStringList out;
        for (const QString &p : plans)
            out << plan::approverOpinion(d(), p, s("D1"), s("P1"));
        return out;
    }
    QStringList plans;
};

// A refusal on the middle plan keeps it chosen, by its key, and shows its
// opinion as stored; the next 保存 with nothing typed writes nothing of the
// opinion shown before, on it or on another plan.
TEST_F(PlanApprovalProbes, ARefusalKeepsTheMiddlePlanAndTheNextSaveWritesNothingOld) {
    const db::Db second = database()->openSecond(QStringLiteral("second-middle"));
    dlg::DialogScript script;
    A *w = approver(kP1);
    clickItem(w->List1, plans[1]);
    ASSERT_TRUE(plan::savePlanOpinion(second, user(kP1), listed(plans[1], kP1), approvals(plans[1]), kP1.at(),
                                      s("乙的新意见")).isDone());
    click(w->Command1);  // 同意: Yes, then changed meanwhile
    EXPECT_EQ(w->chosenPlanNo(), plans[1]);
    EXPECT_EQ(w->List1->ListIndex(), 1);
    EXPECT_EQ(w->Text1->toPlainText(), s("乙的新意见"));
    click(w->Command6);
    EXPECT_EQ(opinions(), (QStringList{s("甲的旧意见"), s("乙的新意见"), s("丙的旧意见")}));
}

// Plan A shown, then plan B: 保存 with nothing typed stores B's opinion as
// it is, and A's stays.
TEST_F(PlanApprovalProbes, BShownAfterAIsSavedAsStored) {
    dlg::DialogScript script;
    A *w = approver(kP1);
    clickItem(w->List1, plans[0]);
    clickItem(w->List1, plans[2]);
    ASSERT_EQ(w->Text1->toPlainText(), s("丙的旧意见"));
    click(w->Command6);
    EXPECT_EQ(script.lastText(), s("数据已保存！"));
    EXPECT_EQ(opinions(), (QStringList{s("甲的旧意见"), s("乙的旧意见"), s("丙的旧意见")}));
}

// An opinion typed for plan A, and the list's entry moved to B (a click, an
// arrow key): the window asks before the typing goes; kept, A stays chosen
// and 保存 writes the typing into A; let go, B is shown as stored.
TEST_F(PlanApprovalProbes, MovingTheListWhileAnOpinionIsTypedAsksAndNeverRetargetsIt) {
    const struct {
        const char *what;
        std::function<void(A *)> move;
    } moves[] = {
        {"a click on B", [this](A *w) { clickItem(w->List1, plans[1]); }},
        {"arrow down", [](A *w) {
             w->List1->setFocus();
             QTest::keyClick(w->List1, Qt::Key_Down);
         }},
    };
    for (const auto &m : moves) {
        for (const bool keep : {true, false}) {
            const std::string what = std::string(m.what) + (keep ? ", typing kept" : ", typing let go");
            dlg::DialogScript script;
            script.answer(keep ? dlg::vbNo : dlg::vbYes);
            A *w = approver(kP1);
            clickItem(w->List1, plans[0]);
            typeOpinion(w, s("甲的新意见"));
            m.move(w);
            QApplication::processEvents();
            ASSERT_EQ(script.asked().size(), 1u) << what;
            EXPECT_TRUE(script.lastText().contains(s("尚未保存"))) << what << ": " << script.lastText().toStdString();
            EXPECT_EQ(w->chosenPlanNo(), keep ? plans[0] : plans[1]) << what;
            EXPECT_EQ(w->Text1->toPlainText(), keep ? s("甲的新意见") : s("乙的旧意见")) << what;
            click(w->Command6);
            EXPECT_EQ(opinions(), (QStringList{keep ? s("甲的新意见") : s("甲的旧意见"), s("乙的旧意见"), s("丙的旧意见")}))
                << what;
            ASSERT_TRUE(plan::savePlanOpinion(d(), user(kP1), listed(plans[0], kP1), approvals(plans[0]), kP1.at(),
                                              s("甲的旧意见")).isDone());
        }
    }
}

}  // namespace
