#include "CirculationFixture.h"
#include "contracts/CirculationSubmissionWindow.h"
#include "contracts/ContractAttachmentsWindow.h"
#include "contracts/ContractNumberWindows.h"
#include "contracts/ContractsWindows.h"
#include "platform/ui/dialogs/Dialogs.h"

namespace circ {
namespace {

class CirculationSubmissionTest : public CirculationTest {
protected:
    void SetUp() override {
        CirculationTest::SetUp();
        contracts::registerContractsWindows();
        // T1 (parallel): P1 with the right, P3, numbered as the type keeps
        // them. T2 (sequential): P2, P3, P4 with gaps in their numbers.
        db().exec(s("INSERT INTO 合同类型流转路径设置 (合同类型编号, 部门编号, 岗位编号, 决策权, 环节序号, 单级流转) VALUES"
                    " ('T1', 'D1', 'P1', 1, 1, 1), ('T1', 'D2', 'P3', 0, 2, 1),"
                    " ('T2', 'D1', 'P2', 0, 2, 0), ('T2', 'D2', 'P3', 1, 5, 0), ('T2', 'D2', 'P4', 0, 9, 0)"));
        addContract("HP", "T1");
        addContract("HS", "T2");
    }

    // The window as the menu item opens it, for the number the user types.
    static Form *openFromMenu(const char *item, dlg::DialogScript &script, const char *number) {
        script.answerText(s(number));
        Form *w = windows::open(contracts::askingForNumber(s(item)));
        if (w)
            w->Show();
        return w;
    }
    static frm合同提交流转 *openSubmission(dlg::DialogScript &script, const char *number) {
        Form *w = openFromMenu("frm合同提交流转", script, number);
        EXPECT_NE(w, nullptr) << script.lastText().toStdString();
        return static_cast<frm合同提交流转 *>(w);
    }
    static void dblClickNode(TreeView *t, const QString &key) {
        Node *n = t->Nodes().Item(key);
        ASSERT_NE(n, nullptr) << key.toStdString();
        drive::clickNode(t, key);
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(n->item()).center());
    }
    // Picks a post through the tree as a user does: opens the tree, lists
    // the department's posts and double-clicks the post.
    static void pickPost(frm合同提交流转 *w, const char *dept, const char *post) {
        drive::click(w->Command10);
        drive::clickNode(w->TreeView1, s("B") + s(dept));
        dblClickNode(w->TreeView1, s("G") + s(post));
    }
    static QStringList storedPath(const char *number) {
        return drive::column("SELECT 环节序号, 岗位编号, 决策权, 单级流转 FROM 合同实际流转路径设置"
                             " WHERE 合同编号 = ? ORDER BY 环节序号, ID",
                             {s(number)});
    }
    static QStringList pendingRecords(const char *number) {
        return drive::column("SELECT 环节序号, 岗位编号 FROM 合同流转信息表 WHERE 合同编号 = ? AND 日期 IS NULL"
                             " ORDER BY 环节序号, ID",
                             {s(number)});
    }
};

TEST_F(CirculationSubmissionTest, AParallelDefaultPathIsSubmittedWithStepZeroEverywhere) {
    dlg::DialogScript script;
    frm合同提交流转 *w = openSubmission(script, "HP");
    ASSERT_NE(w, nullptr);
    FlexGrid *g = w->MSFlexGrid1;
    EXPECT_EQ(drive::gridColumn(g, 1), (QStringList{s("HP"), s("HP")}));
    EXPECT_EQ(drive::gridColumn(g, 3), (QStringList{s("P1 处长"), s("P3 会计")}));
    EXPECT_EQ(drive::gridColumn(g, 4), (QStringList{s("有"), s("无")}));
    EXPECT_EQ(drive::gridColumn(g, 5), (QStringList{s("0"), s("0")}));
    EXPECT_EQ(drive::gridColumn(g, 6), (QStringList{s("单级流转"), s("单级流转")}));
    EXPECT_EQ(w->Check1->Value(), 1);
    EXPECT_FALSE(w->Check1->isEnabled());

    drive::click(w->Command9);
    EXPECT_FALSE(isFormLoaded<frm合同提交流转>());
    EXPECT_EQ(storedPath("HP"), (QStringList{s("0 P1 1 1"), s("0 P3 0 1")}));
    EXPECT_EQ(pendingRecords("HP"), (QStringList{s("0 P1"), s("0 P3")}));
    EXPECT_EQ(cc::state(db(), s("HP")), cc::State::InCirculation);

    // The menu item then refuses the contract, saying why.
    script.clear();
    EXPECT_EQ(openFromMenu("frm合同提交流转", script, "HP"), nullptr);
    EXPECT_EQ(script.lastText(), cc::kAlreadySubmitted);
    EXPECT_FALSE(isFormLoaded<frm合同提交流转>());
}

TEST_F(CirculationSubmissionTest, ANumberWithABlankIsSubmittedWithItsTypesPathUnderTheWholeNumber) {
    // A number another program stored, blank and all (this one refuses it).
    db().exec(s("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对方单位, 对应部门, 合同状态, 合同签订日期, 合同金额)"
                " VALUES ('H P', 'H P名称', 'T1', '对方', 'D1', '签约中', ?, 1000)"),
              {QDate(2026, 3, 1)});
    dlg::DialogScript script;
    frm合同提交流转 *w = openSubmission(script, "H P");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(drive::gridColumn(w->MSFlexGrid1, 1), (QStringList{s("H P"), s("H P")}));
    EXPECT_EQ(drive::gridColumn(w->MSFlexGrid1, 3), (QStringList{s("P1 处长"), s("P3 会计")}));

    drive::click(w->Command9);
    EXPECT_EQ(storedPath("H P"), (QStringList{s("0 P1 1 1"), s("0 P3 0 1")}));
    EXPECT_EQ(cc::state(db(), s("H P")), cc::State::InCirculation);
    EXPECT_EQ(cc::state(db(), s("H")), cc::State::Missing);
}

TEST_F(CirculationSubmissionTest, ASequentialPathIsNumberedInGridOrderAfterEdits) {
    dlg::DialogScript script;
    frm合同提交流转 *w = openSubmission(script, "HS");
    ASSERT_NE(w, nullptr);
    FlexGrid *g = w->MSFlexGrid1;
    // The type's gaps (2, 5, 9) are not kept: the grid shows what is stored.
    EXPECT_EQ(drive::gridColumn(g, 5), (QStringList{s("1"), s("2"), s("3")}));
    EXPECT_EQ(drive::gridColumn(g, 6), (QStringList{s("多级流转"), s("多级流转"), s("多级流转")}));
    EXPECT_FALSE(w->TreeView1->isVisible());

    // Add P1 with the right through the tree, in add mode.
    drive::click(w->Command2);
    EXPECT_EQ(w->Command2->text(), s("取消新增"));
    EXPECT_EQ(w->Text14->text(), s("4"));
    pickPost(w, "D1", "P1");
    EXPECT_FALSE(w->TreeView1->isVisible());
    EXPECT_EQ(w->Text13->text(), s("D1 合同处"));
    EXPECT_EQ(w->Text1->text(), s("P1 处长 张三"));
    w->Check2->click();
    drive::click(w->Command6);
    ASSERT_EQ(g->Rows(), 5);
    EXPECT_EQ(g->TextMatrix(4, 3), s("P1 处长 张三"));
    EXPECT_EQ(w->Text14->text(), s("5"));
    // A post already on the path is refused, whatever its text shows.
    pickPost(w, "D2", "P3");
    drive::click(w->Command6);
    EXPECT_EQ(script.lastText(), s("此岗位信息已存在！"));
    EXPECT_EQ(g->Rows(), 5);
    drive::click(w->Command2);  // add mode ends

    // Delete the first line: the rest move up and are renumbered.
    drive::clickCell(g, 1, 1);
    EXPECT_EQ(w->Text1->text(), s("P2 科长"));
    drive::click(w->Command8);
    EXPECT_EQ(w->Text1->text(), QString());  // the deleted post is not offered again
    EXPECT_EQ(drive::gridColumn(g, 0), (QStringList{s("1"), s("2"), s("3")}));
    EXPECT_EQ(drive::gridColumn(g, 5), (QStringList{s("1"), s("2"), s("3")}));

    // Outside add mode 添加 overwrites the current line: P4 gets the right.
    drive::clickCell(g, 2, 1);
    EXPECT_EQ(w->Text1->text(), s("P4 出纳"));
    EXPECT_EQ(w->Check2->Value(), 0);
    w->Check2->click();
    drive::click(w->Command6);
    EXPECT_EQ(g->Rows(), 4);
    EXPECT_EQ(g->TextMatrix(2, 4), s("有"));

    drive::click(w->Command9);
    EXPECT_FALSE(isFormLoaded<frm合同提交流转>());
    EXPECT_EQ(storedPath("HS"), (QStringList{s("1 P3 1 0"), s("2 P4 1 0"), s("3 P1 1 0")}));
    EXPECT_EQ(pendingRecords("HS"), (QStringList{s("1 P3")}));
}

TEST_F(CirculationSubmissionTest, TheTreeListsADepartmentsPostsOnceAndPicksThem) {
    db().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P2'"), {QDate(2020, 1, 1)});
    dlg::DialogScript script;
    frm合同提交流转 *w = openSubmission(script, "HS");
    ASSERT_NE(w, nullptr);
    TreeView *t = w->TreeView1;
    EXPECT_EQ(t->Nodes().Count(), 2);
    drive::click(w->Command10);
    EXPECT_TRUE(t->isVisible());
    drive::clickNode(t, s("BD1"));
    drive::clickNode(t, s("BD1"));
    EXPECT_EQ(t->Nodes().Count(), 3);  // P1 alone: P2 has ended
    ASSERT_NE(t->Nodes().Item(s("GP1")), nullptr);
    EXPECT_EQ(t->Nodes().Item(s("GP1"))->Parent()->Key(), s("BD1"));

    // A department alone: a post of another department does not stay.
    dblClickNode(t, s("GP1"));
    drive::click(w->Command10);
    dblClickNode(t, s("BD2"));
    EXPECT_EQ(w->Text13->text(), s("D2 财务处"));
    EXPECT_EQ(w->Text1->text(), QString());
    drive::click(w->Command6);
    EXPECT_EQ(script.lastText(), s("请选择岗位！"));

    // A new activation rebuilds the tree: the posts come again on a click.
    w->fireActivate();
    EXPECT_EQ(t->Nodes().Count(), 2);
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 4);
}

TEST_F(CirculationSubmissionTest, SeveralPostsOfAParallelPathAreTickedAtOnce) {
    db().exec(s("DELETE FROM 合同类型流转路径设置 WHERE 合同类型编号 = 'T1'"));
    dlg::DialogScript script;
    frm合同提交流转 *w = openSubmission(script, "HP");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 1);
    EXPECT_TRUE(w->Check1->isEnabled());
    EXPECT_EQ(w->Check1->Value(), 1);
    // An empty path submits nothing.
    drive::click(w->Command9);
    EXPECT_EQ(script.lastText(), cc::kNoSteps);
    ASSERT_TRUE(isFormLoaded<frm合同提交流转>());

    drive::click(w->Command2);
    EXPECT_EQ(w->Command2->text(), s("选择"));
    EXPECT_FALSE(w->Command9->isEnabled());
    TreeView *t = w->TreeView1;
    ASSERT_TRUE(t->isVisible() && t->Checkboxes());
    drive::clickNode(t, s("BD1"));
    drive::clickNode(t, s("BD2"));
    t->Nodes().Item(s("GP2"))->setChecked(true);
    t->Nodes().Item(s("GP3"))->setChecked(true);
    t->Nodes().Item(s("BD2"))->setChecked(true);  // a department is no step
    drive::click(w->Command2);
    FlexGrid *g = w->MSFlexGrid1;
    EXPECT_EQ(drive::gridColumn(g, 2), (QStringList{s("D1 合同处"), s("D2 财务处")}));
    EXPECT_EQ(drive::gridColumn(g, 3), (QStringList{s("P2 科长 李四"), s("P3 会计 王五")}));
    EXPECT_EQ(drive::gridColumn(g, 4), (QStringList{s("无"), s("无")}));
    EXPECT_EQ(drive::gridColumn(g, 5), (QStringList{s("0"), s("0")}));
    EXPECT_EQ(drive::gridColumn(g, 6), (QStringList{s("单级流转"), s("单级流转")}));
    EXPECT_EQ(w->Command2->text(), s("新增"));
    EXPECT_TRUE(w->Command9->isEnabled());
    EXPECT_FALSE(t->isVisible());

    // 取消 during a selection adds nothing.
    drive::click(w->Command2);
    t->Nodes().Item(s("GP1"))->setChecked(true);
    drive::click(w->Command6);
    EXPECT_EQ(g->Rows(), 3);
    EXPECT_EQ(w->Command6->text(), s("添加"));

    drive::click(w->Command9);
    EXPECT_EQ(pendingRecords("HP"), (QStringList{s("0 P2"), s("0 P3")}));
}

TEST_F(CirculationSubmissionTest, ASubmissionFromAnotherWorkstationMeanwhileIsTold) {
    dlg::DialogScript script;
    frm合同提交流转 *w = openSubmission(script, "HS");
    ASSERT_NE(w, nullptr);
    const db::Db other = database()->openSecond(s("circulation-submission-second"));
    ASSERT_TRUE(submit("HS", {step("D2", "P4")}, cc::Mode::Parallel, other).isDone());
    drive::click(w->Command9);
    EXPECT_EQ(script.lastText(), cc::kAlreadySubmitted);
    EXPECT_EQ(storedPath("HS"), (QStringList{s("0 P4 0 1")}));
    EXPECT_EQ(pendingRecords("HS"), (QStringList{s("0 P4")}));
}

TEST_F(CirculationSubmissionTest, MenuItemsAskForTheNumberAndSayWhyTheyRefuse) {
    ASSERT_TRUE(submit("HS", {step("D2", "P4")}, cc::Mode::Parallel).isDone());
    // Closed contracts, and one in force that was never submitted: the
    // editor offers them no 提交, and neither does the menu.
    for (const auto &[number, state] : {std::pair{"HV", "已作废"}, {"HF", "履行中"}, {"HC", "履行完成"}, {"HZ", "已中止"}}) {
        addContract(number);
        db().exec(s("UPDATE 合同信息 SET 合同状态 = ? WHERE 合同编号 = ?"), {s(state), s(number)});
    }
    dlg::DialogScript script;
    struct Case {
        const char *item, *number;
        QString told;  // empty: the window opens
    };
    const std::vector<Case> cases = {
        {"frm合同提交流转", "NOPE", cc::kNoSuchContract + s("：NOPE")},
        {"frm合同提交流转", "HS", cc::kAlreadySubmitted},
        {"frm合同提交流转", "HV", s("该合同的状态为“已作废”，不能提交流转")},
        {"frm合同提交流转", "HF", s("该合同的状态为“履行中”，不能提交流转")},
        {"frm合同提交流转", "HC", s("该合同的状态为“履行完成”，不能提交流转")},
        {"frm合同提交流转", "HZ", s("该合同的状态为“已中止”，不能提交流转")},
        {"frm合同提交流转", "", QString()},
        {"frm合同附件处理", "NOPE", cc::kNoSuchContract + s("：NOPE")},
        {"frm合同附件处理", "HS", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.number);
        script.clear();
        Form *w = openFromMenu(c.item, script, c.number);
        EXPECT_EQ(script.asked().front().kind, s("InputBox"));
        if (!c.told.isEmpty() || !*c.number) {
            EXPECT_EQ(w, nullptr);
            EXPECT_EQ(script.asked().size(), c.told.isEmpty() ? 1u : 2u);
            if (!c.told.isEmpty()) {
                EXPECT_EQ(script.lastText(), c.told);
            }
            continue;
        }
        ASSERT_NE(w, nullptr);
        auto *attachments = dynamic_cast<frm合同附件处理 *>(w);
        ASSERT_NE(attachments, nullptr);
        EXPECT_EQ(attachments->number(), s("HS"));
        EXPECT_TRUE(attachments->Command2->isVisible());  // uploads allowed
    }
}

TEST_F(CirculationSubmissionTest, AnotherContractAskedForDoesNotReplaceAnEditedPathUnasked) {
    dlg::DialogScript script;
    frm合同提交流转 *w = openSubmission(script, "HP");
    ASSERT_EQ(w->MSFlexGrid1->Rows(), 3);
    w->MSFlexGrid1->setRow(2);
    drive::click(w->Command8);  // the user deletes a step
    ASSERT_EQ(w->MSFlexGrid1->Rows(), 2);

    // The menu asks for HS, then whether to let HP's path go.
    const auto askFor = [&](const char *number, int letGo) {
        script.clear();
        script.answerText(s(number)).answer(letGo);
        return windows::open(contracts::askingForNumber(s("frm合同提交流转")));
    };
    EXPECT_EQ(askFor("HS", dlg::vbNo), w);
    EXPECT_EQ(script.lastText(), s("合同HP的流转路径的修改尚未保存，要放弃这些修改吗？"));
    EXPECT_EQ(w->contractNumber(), s("HP"));
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 2) << "the edited path stays";

    EXPECT_EQ(askFor("HS", dlg::vbYes), w);
    EXPECT_EQ(w->contractNumber(), s("HS"));
    EXPECT_EQ(w->MSFlexGrid1->Rows(), 4);
    // Unedited, the next contract takes the window without a question.
    script.clear();
    openSubmission(script, "HP");
    EXPECT_EQ(script.texts().size(), 1u);  // the number only
    EXPECT_EQ(w->contractNumber(), s("HP"));
}

// Another workstation changes the contract's type after the window showed
// the old type's default path: the refusal reads the contract and its new
// type's path together, and the next 确定 submits that path.
TEST_F(CirculationSubmissionTest, AContractWhoseTypeChangedMeanwhileGoesAlongItsNewTypesPath) {
    dlg::DialogScript script;
    frm合同提交流转 *w = openSubmission(script, "HP");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(drive::gridColumn(w->MSFlexGrid1, 3), (QStringList{s("P1 处长"), s("P3 会计")}));
    database()->openSecond(s("submission-type-second")).exec(s("UPDATE 合同信息 SET 合同类型 = 'T2' WHERE 合同编号 = 'HP'"));
    script.clear();
    drive::click(w->Command9);
    EXPECT_EQ(script.lastText(), s("合同HP已被其他用户修改，数据已重新读取，请核对后再提交。"));
    EXPECT_TRUE(isFormLoaded<frm合同提交流转>());
    EXPECT_EQ(w->typeCode(), s("T2"));
    EXPECT_EQ(drive::gridColumn(w->MSFlexGrid1, 3), (QStringList{s("P2 科长"), s("P3 会计"), s("P4 出纳")}));
    EXPECT_EQ(storedPath("HP"), QStringList());
    drive::click(w->Command9);
    EXPECT_EQ(storedPath("HP"), (QStringList{s("1 P2 0 0"), s("2 P3 1 0"), s("3 P4 0 0")}));
}

}  // namespace
}  // namespace circ
