#include "CirculationFixture.h"
#include "contracts/CirculationPathEditWindow.h"
#include "contracts/ContractNumberWindows.h"
#include "contracts/ContractsWindows.h"
#include "core/ErrorMessages.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/AfterCommit.h"

namespace circ {
namespace {

enum : int { kPostCol = 3, kStepCol = 5, kModeCol = 6 };

class PathEditorWindowTest : public CirculationTest {
protected:
    void SetUp() override {
        CirculationTest::SetUp();
        contracts::registerContractsWindows();
        db().exec(s("UPDATE 职能部门new SET 发票领用 = 1"));
        addContract("HS", "T2");
        addContract("HP");
        // Sequential at step 2: P1 answered, P2 pending, P3 waiting.
        ASSERT_TRUE(submit("HS", {step("D1", "P1"), step("D1", "P2", true), step("D2", "P3")}, cc::Mode::Sequential)
                        .isDone());
        ASSERT_TRUE(answer("HS", "P1", "E1", true).isDone());
        // Parallel: P2 answered, P3 pending.
        ASSERT_TRUE(submit("HP", {step("D1", "P2"), step("D2", "P3")}, cc::Mode::Parallel).isDone());
        ASSERT_TRUE(answer("HP", "P2", "E2", true).isDone());
    }

    static Form *openFromMenu(dlg::DialogScript &script, const char *number) {
        script.answerText(s(number));
        Form *w = windows::open(contracts::askingForNumber(s("frm合同流转路径修改")));
        if (w)
            w->Show();
        return w;
    }
    static frm合同流转路径修改 *openEditor(dlg::DialogScript &script, const char *number) {
        Form *w = openFromMenu(script, number);
        EXPECT_NE(w, nullptr) << script.lastText().toStdString();
        return static_cast<frm合同流转路径修改 *>(w);
    }
    static bool coloured(FlexGrid *g, int row) {
        g->setRow(row);
        g->setCol(kStepCol);
        return g->CellBackColor() == RGB(200, 190, 250);
    }
    static void clickRow(FlexGrid *g, int row) { drive::clickCell(g, row, kPostCol); }
    // Picks the department through the tree and a post of it, as a user does.
    static void choose(frm合同流转路径修改 *w, const char *dept, const char *post) {
        drive::click(w->Command3);
        ASSERT_TRUE(w->TreeView1->isVisible());
        Node *n = w->TreeView1->Nodes().Item(s("B") + s(dept));
        ASSERT_NE(n, nullptr);
        drive::clickNode(w->TreeView1, n->Key());
        QTest::mouseDClick(w->TreeView1->viewport(), Qt::LeftButton, {},
                           w->TreeView1->visualItemRect(n->item()).center());
        EXPECT_FALSE(w->TreeView1->isVisible());
        for (int i = 0; i < w->Combo5->ListCount(); ++i)
            if (w->Combo5->List(i).startsWith(s(post) + QLatin1Char(' ')))
                w->Combo5->setListIndex(i);
    }
    static QStringList storedPath(const char *number) {
        return drive::column("SELECT 岗位编号 || ':' || CAST(环节序号 AS VARCHAR(10)) FROM 合同实际流转路径设置"
                             " WHERE 合同编号 = ? ORDER BY 环节序号, ID",
                             {s(number)});
    }
};

TEST_F(PathEditorWindowTest, TheMenuItemOpensOnlyAContractInCirculation) {
    addContract("HN");
    const std::pair<const char *, const char *> refused[] = {
        {"HN", "该合同尚未提交流转，没有可修改的流转路径！"},
        {"NONE", "没有此合同编号：NONE"},
    };
    for (const auto &[number, message] : refused) {
        dlg::DialogScript script;
        EXPECT_EQ(openFromMenu(script, number), nullptr);
        EXPECT_EQ(script.lastText(), s(message));
    }
    ASSERT_TRUE(answer("HP", "P3", "E3", true).isDone());
    dlg::DialogScript script;
    EXPECT_EQ(openFromMenu(script, "HP"), nullptr);
    EXPECT_EQ(script.lastText(), s("该合同流转已经结束，不能修改流转路径！"));
    EXPECT_EQ(script.asked().front().kind, s("InputBox"));
}

TEST_F(PathEditorWindowTest, SequentialPathAtStepTwo) {
    dlg::DialogScript script;
    frm合同流转路径修改 *w = openEditor(script, "HS");
    ASSERT_NE(w, nullptr);
    FlexGrid *g = w->MSFlexGrid1;
    EXPECT_EQ(drive::gridColumn(g, kPostCol), (QStringList{s("P1 处长"), s("P2 科长"), s("P3 会计")}));
    EXPECT_EQ(drive::gridColumn(g, 4), (QStringList{s("无"), s("有"), s("无")}));
    EXPECT_EQ(drive::gridColumn(g, kModeCol), (QStringList{s("多级流转"), s("多级流转"), s("多级流转")}));
    EXPECT_EQ(w->Check1->Value(), 0);
    EXPECT_FALSE(w->Check1->isEnabled());
    EXPECT_TRUE(w->Command32[0]->isEnabled());
    EXPECT_TRUE(coloured(g, 1));
    EXPECT_TRUE(coloured(g, 2)) << "the pending step has circulated too";
    EXPECT_FALSE(coloured(g, 3));

    // The answered step is neither deleted nor moved.
    script.clear();
    clickRow(g, 1);
    drive::click(w->Command8);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.lastText(), cc::kStepCirculated);
    EXPECT_EQ(script.last()->title, core::programName());
    drive::click(w->Command32[1]);
    EXPECT_EQ(script.lastText(), cc::kStepMoveCirculated);
    // The first waiting step does not move up across the pending one.
    script.clear();
    clickRow(g, 3);
    drive::click(w->Command32[0]);
    EXPECT_TRUE(script.asked().empty());
    EXPECT_EQ(g->Row(), 3);
    EXPECT_EQ(storedPath("HS"), (QStringList{s("P1:1"), s("P2:2"), s("P3:3")}));

    // A step added through the tree comes last, selected; moved up it swaps
    // with P3 and stays selected.
    choose(w, "D2", "P4");
    EXPECT_EQ(w->Text13->text(), s("D2 财务处"));
    drive::click(w->Command6);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(drive::gridColumn(g, kPostCol).last(), s("P4 出纳"));
    EXPECT_EQ(drive::gridColumn(g, kStepCol), (QStringList{s("1"), s("2"), s("3"), s("4")}));
    EXPECT_EQ(g->Row(), 4);
    drive::click(w->Command32[0]);
    EXPECT_EQ(storedPath("HS"), (QStringList{s("P1:1"), s("P2:2"), s("P4:3"), s("P3:4")}));
    EXPECT_EQ(drive::gridColumn(g, kPostCol).at(2), s("P4 出纳"));
    EXPECT_EQ(g->Row(), 3);
    // The same post again is refused, and nothing changes.
    drive::click(w->Command6);
    EXPECT_EQ(script.lastText(), s("此岗位信息已存在！"));
    EXPECT_EQ(g->Rows(), 5);
    // Deleting a waiting step closes the gap in the grid and the database.
    clickRow(g, 3);
    drive::click(w->Command8);
    EXPECT_EQ(drive::gridColumn(g, kPostCol), (QStringList{s("P1 处长"), s("P2 科长"), s("P3 会计")}));
    EXPECT_EQ(drive::gridColumn(g, kStepCol), (QStringList{s("1"), s("2"), s("3")}));
    EXPECT_EQ(records("HS"), 2) << "no record is touched";
}

TEST_F(PathEditorWindowTest, ParallelPathAddsAndDeletesPendingPosts) {
    dlg::DialogScript script;
    frm合同流转路径修改 *w = openEditor(script, "HP");
    ASSERT_NE(w, nullptr);
    FlexGrid *g = w->MSFlexGrid1;
    EXPECT_EQ(w->Check1->Value(), 1);
    EXPECT_FALSE(w->Command32[0]->isEnabled());
    EXPECT_FALSE(w->Command32[1]->isEnabled());
    EXPECT_TRUE(coloured(g, 1)) << "P2 has answered";
    EXPECT_FALSE(coloured(g, 2));

    choose(w, "D1", "P1");
    drive::click(w->Command6);
    EXPECT_EQ(drive::gridColumn(g, kStepCol), (QStringList{s("0"), s("0"), s("0")}));
    EXPECT_EQ(drive::gridColumn(g, kModeCol).last(), s("单级流转"));
    EXPECT_NE(pending("HP", "P1"), 0) << "the added post has the contract at once";

    script.clear();
    clickRow(g, 1);
    drive::click(w->Command8);
    EXPECT_EQ(script.lastText(), cc::kStepCirculated);
    // Deleting both pending posts ends the circulation with the last one.
    for (int i = 0; i < 2; ++i) {
        clickRow(g, 2);
        drive::click(w->Command8);
    }
    EXPECT_EQ(drive::gridColumn(g, kPostCol), QStringList{s("P2 科长")});
    EXPECT_EQ(cc::state(db(), s("HP")), cc::State::Passed);
    // Nothing more is written once it has ended.
    script.clear();
    choose(w, "D2", "P3");
    drive::click(w->Command6);
    EXPECT_EQ(script.lastText(), cc::kNotInCirculation);
    EXPECT_EQ(g->Rows(), 2);
}

// Every pending post of an unanswered parallel countersign deleted, then a
// post added: it is asked at once (the circulation stays parallel), finds
// the contract in its in-tray, and its answer ends the circulation.
TEST_F(PathEditorWindowTest, AParallelPathStrippedOfEveryPostTakesANewOneInParallel) {
    addContract("HQ");
    ASSERT_TRUE(submit("HQ", {step("D1", "P2"), step("D2", "P3"), step("D2", "P4")}, cc::Mode::Parallel)
                    .isDone());
    dlg::DialogScript script;
    frm合同流转路径修改 *w = openEditor(script, "HQ");
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 3; ++i) {
        clickRow(w->MSFlexGrid1, 1);
        drive::click(w->Command8);
    }
    ASSERT_EQ(w->MSFlexGrid1->Rows(), 1);
    EXPECT_EQ(w->Check1->Value(), 1) << "the path still shows the circulation's kind";
    script.clear();
    choose(w, "D1", "P1");
    drive::click(w->Command6);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(storedPath("HQ"), QStringList{s("P1:0")});
    EXPECT_EQ(drive::gridColumn(w->MSFlexGrid1, kModeCol), QStringList{s("单级流转")});
    ASSERT_EQ(cc::inTray(db(), s("E1")).size(), 1u);
    ASSERT_TRUE(answer("HQ", "P1", "E1", true).isDone());
    EXPECT_EQ(cc::state(db(), s("HQ")), cc::State::Passed);
}

// The path shown after the window's own step write is the path as that
// write left it: another workstation's change of a step landing just after
// the COMMIT is not taken for the window's own, so deleting that step is
// refused and the change stays.
TEST_F(PathEditorWindowTest, AStepChangeLandingJustAfterTheOwnWriteIsNotActedOver) {
    dlg::DialogScript script;
    frm合同流转路径修改 *w = openEditor(script, "HS");
    ASSERT_NE(w, nullptr);
    const db::Db other = database()->openSecond(s("path-after-commit"));
    choose(w, "D2", "P4");
    script.clear();
    {
        test::AfterNextCommit after([&] {
            other.exec(s("UPDATE 合同实际流转路径设置 SET 决策权 = 1 WHERE 合同编号 = 'HS' AND 岗位编号 = 'P3'"));
        });
        drive::click(w->Command6);
        ASSERT_EQ(after.ran(), 1);
    }
    ASSERT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(drive::gridColumn(w->MSFlexGrid1, 4), (QStringList{s("无"), s("有"), s("无"), s("无")}));  // as written
    clickRow(w->MSFlexGrid1, 3);
    drive::click(w->Command8);
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
    EXPECT_EQ(storedPath("HS"), (QStringList{s("P1:1"), s("P2:2"), s("P3:3"), s("P4:4")}));
    EXPECT_EQ(w->MSFlexGrid1->TextMatrix(3, 4), s("有"));
}

TEST_F(PathEditorWindowTest, BoxesAreCheckedAndAStaleGridIsReadAgain) {
    dlg::DialogScript script;
    frm合同流转路径修改 *w = openEditor(script, "HS");
    ASSERT_NE(w, nullptr);
    script.clear();
    drive::click(w->Command6);
    EXPECT_EQ(script.lastText(), s("请选择部门！"));
    choose(w, "D1", "P1");
    EXPECT_EQ(w->Combo5->ListCount(), 2);
    w->Text13->clear();
    EXPECT_EQ(w->Combo5->ListCount(), 0);
    w->Text13->setText(s("D2 财务处"));
    w->Combo5->setText(QString());
    drive::click(w->Command6);
    EXPECT_EQ(script.lastText(), s("请选择岗位！"));

    // Another workstation deletes P3 while this one shows it.
    const db::Db other = database()->openSecond(s("path-window-second"));
    ASSERT_TRUE(cc::deletePathStep(other, core::actingUser(), asRead("HS", other), *cc::pathForEditing(other, s("HS")).image,
                                   *w->shownSteps().at(2).image)
                    .isDone());
    script.clear();
    clickRow(w->MSFlexGrid1, 3);
    drive::click(w->Command8);
    EXPECT_EQ(script.lastText(), s("流转环节已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(drive::gridColumn(w->MSFlexGrid1, kPostCol), (QStringList{s("P1 处长"), s("P2 科长")}));

    // Coming back to the window reads the path and the tree again.
    ASSERT_TRUE(cc::addPathStep(other, core::actingUser(), asRead("HS", other), step("D2", "P4")).isDone());
    db().exec(s("UPDATE 职能部门new SET 发票领用 = 0 WHERE 职能部门编号 = 'D2'"));
    w->fireActivate();
    EXPECT_EQ(drive::gridColumn(w->MSFlexGrid1, kPostCol), (QStringList{s("P1 处长"), s("P2 科长"), s("P4 出纳")}));
    EXPECT_EQ(w->TreeView1->Nodes().Item(s("BD2")), nullptr);
    EXPECT_NE(w->TreeView1->Nodes().Item(s("BD1")), nullptr);
}

// The department, post and decision right chosen for one contract are not
// another's: opened for HP, the boxes start empty and 添加 adds nothing.
TEST_F(PathEditorWindowTest, TheStepChosenForOneContractIsNotAddedToTheNext) {
    dlg::DialogScript script;
    frm合同流转路径修改 *w = openEditor(script, "HS");
    ASSERT_NE(w, nullptr);
    choose(w, "D2", "P4");
    drive::click(w->Check2);
    ASSERT_EQ(w->Check2->Value(), 1);
    ASSERT_EQ(openEditor(script, "HP"), w);
    EXPECT_EQ(w->contractNumber(), s("HP"));
    EXPECT_TRUE(w->Text13->text().isEmpty());
    EXPECT_EQ(w->Combo5->ListCount(), 0);
    EXPECT_EQ(w->Check2->Value(), 0);
    script.clear();
    drive::click(w->Command6);
    EXPECT_EQ(script.lastText(), s("请选择部门！"));
    EXPECT_EQ(storedPath("HP"), (QStringList{s("P2:0"), s("P3:0")}));
}

}  // namespace
}  // namespace circ
