// The performance plan window in both modes, driven as a user does.
#include "contracts/ContractPlansFixture.h"
#include "support/AfterCommit.h"
#include "support/GridMoves.h"

#include <tuple>

using namespace plans;
using drive::click;
using drive::column;
using drive::count;

namespace {

frm合同履行计划 *openPerformance(const char *tag, const char *number = "HT-1") {
    auto *w = form<frm合同履行计划>();
    w->Text4[0]->setText(s(number));
    w->Text4[1]->setText(s("采购合同"));
    w->Tag = s(tag);
    w->Show();
    return w;
}

void addNode(const char *stage, const QDate &d) {
    db::Db::shared().exec(s("INSERT INTO 合同履行计划表 (合同编号, 阶段, 要求, 时间节点) VALUES ('HT-1', ?, '按期', ?)"),
                          {s(stage), d});
}

void typeNode(frm合同履行计划 *w, const char *stage, const char *requirement, const char *deadline) {
    drive::type(w->Text1, s(stage));
    w->Text2->setPlainText(s(requirement));
    drive::type(w->Text3, s(deadline));
    click(w->Command1);
}

}  // namespace

TEST_F(ContractPlansTest, EditModeAddsChangesAndDeletesMilestonesAtOnce) {
    dlg::DialogScript script;
    auto *w = openPerformance("编辑");
    EXPECT_FALSE(w->Picture1->isVisible());
    EXPECT_TRUE(w->inAddMode());
    EXPECT_FALSE(w->Command4->isEnabled());
    EXPECT_TRUE(w->Text4[0]->isReadOnly());

    // The checks, before anything is written.
    typeNode(w, "  ", "", "2025-01-01");
    EXPECT_EQ(script.lastText(), s("请输入阶段！"));
    typeNode(w, "签约", "", "明天");
    EXPECT_EQ(script.lastText(), s("请输入时间节点"));
    EXPECT_EQ(w->Text3->selectedText(), s("明天"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同履行计划表"), 0);

    typeNode(w, "签约", "", "2025-01-01");
    typeNode(w, "到货", "送到仓库", "2025-03-01");
    typeNode(w, "验收", "", "2025-06-01");
    EXPECT_EQ(gridRows(w->MSFlexGrid1, 0, 3),
              (QStringList{s("1|签约||2025-01-01"), s("2|到货|送到仓库|2025-03-01"), s("3|验收||2025-06-01")}));
    EXPECT_TRUE(w->Text1->text().isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同履行计划表 WHERE 合同编号 = 'HT-1' AND 要求 IS NULL"), 2);
    drive::unloadAll();

    // Reopened: 确定 right after loading changes nothing.
    w = openPerformance("编辑");
    EXPECT_FALSE(w->inAddMode());
    const QStringList stored = column("SELECT ID, 阶段 FROM 合同履行计划表 ORDER BY ID");
    typeNode(w, "改过", "", "2025-09-09");
    EXPECT_EQ(column("SELECT ID, 阶段 FROM 合同履行计划表 ORDER BY ID"), stored);

    // A milestone taken into the panel by a click is saved.
    drive::clickCell(w->MSFlexGrid1, 2, 1);
    EXPECT_EQ(w->Text1->text(), s("到货"));
    typeNode(w, "到货安装", "送到仓库", "2025-03-15");
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同履行计划表 WHERE 阶段 = '到货安装' AND 时间节点 = ?", {QDate(2025, 3, 15)}), 1);

    // 删除 names and deletes the current row, whatever the panel holds.
    drive::clickCell(w->MSFlexGrid1, 1, 1);
    drive::type(w->Text1, s("别的"));
    script.answer(dlg::vbYes);
    click(w->Command4);
    EXPECT_EQ(script.lastText(), s("是否确认删除签约信息？"));
    EXPECT_EQ(column("SELECT 阶段 FROM 合同履行计划表 ORDER BY ID"), (QStringList{s("到货安装"), s("验收")}));
    EXPECT_EQ(gridRows(w->MSFlexGrid1, 0, 1), (QStringList{s("1|到货安装"), s("2|验收")}));

    // 取消新增 gives 删除 back while a row is current.
    click(w->Command3);
    EXPECT_FALSE(w->Command4->isEnabled());
    click(w->Command3);
    EXPECT_TRUE(w->Command4->isEnabled());
}

TEST_F(ContractPlansTest, CheckModeRecordsTheCompletionOfTheClickedMilestone) {
    addNode("签约", QDate(2025, 1, 1));
    addNode("验收", QDate(2025, 6, 1));
    dlg::DialogScript script;
    for (const char *tag : {"浏览", ""}) {
        SCOPED_TRACE(tag);
        auto *w = openPerformance(tag);
        EXPECT_TRUE(w->Picture1->isVisible());
        EXPECT_FALSE(w->Command5->isEnabled());
        EXPECT_EQ(w->MSFlexGrid2->Rows(), 3);
        drive::unloadAll();
    }
    auto *w = openPerformance("浏览");
    drive::clickCell(w->MSFlexGrid2, 2, 1);
    ASSERT_TRUE(w->Command5->isEnabled());
    click(w->Command5);
    EXPECT_EQ(script.lastText(), s("请输入检查检查情况"));
    w->Text5->setPlainText(s("已验收"));
    click(w->Command5);
    EXPECT_EQ(script.lastText(), s("请输入检查人"));
    drive::type(w->Text6, s("张三"));
    w->DTPicker1->setValue(QDate(2025, 6, 3));
    click(w->Command5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同履行计划表 WHERE 阶段 = '验收' AND 完成情况 = '已验收' AND 检查人 = '张三'"
                    " AND 检查日期 = ?",
                    {QDate(2025, 6, 3)}),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同履行计划表 WHERE 完成情况 IS NOT NULL"), 1);
    EXPECT_EQ(gridRows(w->MSFlexGrid2, 4, 6).last(), s("已验收|张三|2025-06-03"));
}

// A milestone names its stage and its deadline, a completion record its
// text, who checked and when: what the window asks for, the data functions
// refuse without, and nothing is written. Blanks pass the window's own check
// of the completion; the save refuses them.
TEST_F(ContractPlansTest, AMilestoneOrACompletionRecordWithoutItsValuesIsRefused) {
    addNode("签约", QDate(2025, 1, 1));
    const auto contract = *contracts::reg::loadContractByNumber(db(), s("HT-1"))->image;
    const contracts::PerformanceNode stored = contracts::loadPerformancePlan(db(), s("HT-1")).front();
    const auto refused = [](const db::WriteResult &r, const char *reason) {
        EXPECT_EQ(r.kind, db::WriteResult::Kind::Refused) << reason;
        EXPECT_TRUE(r.reason.contains(s(reason))) << r.reason.toStdString();
    };
    for (const auto &[stage, deadline, reason] : {std::tuple{"", QDate(2025, 6, 1), "请输入阶段！"},
                                                   std::tuple{"验收", QDate(), "“时间节点”不能为空"}}) {
        contracts::PerformanceNode n;
        n.stage = s(stage);
        n.deadline = deadline;
        refused(contracts::insertPerformanceNode(db(), user(), contract, n), reason);
        refused(contracts::updatePerformanceNode(db(), user(), contract, *stored.image, n), reason);
    }
    for (const auto &[completion, checker, on, reason] :
         {std::tuple{"", "张三", QDate(2025, 2, 1), "“检查情况”不能为空"}, std::tuple{"完成", " ", QDate(2025, 2, 1), "“检查人”不能为空"},
          std::tuple{"完成", "张三", QDate(), "“检查日期”不能为空"}})
        refused(contracts::saveCompletionCheck(db(), user(), contract, *stored.image, s(completion), s(checker), on), reason);
    EXPECT_EQ(column("SELECT 阶段 || '|' || COALESCE(完成情况, '-') FROM 合同履行计划表"), QStringList{s("签约|-")});

    dlg::DialogScript script;
    auto *w = openPerformance("浏览");
    drive::clickCell(w->MSFlexGrid2, 1, 1);
    w->Text5->setPlainText(s("   "));
    drive::type(w->Text6, s("张三"));
    click(w->Command5);
    EXPECT_TRUE(script.lastText().contains(s("“检查情况”不能为空"))) << script.lastText().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同履行计划表 WHERE 完成情况 IS NOT NULL"), 0);
}

TEST_F(ContractPlansTest, AContractDeletedMeanwhileGetsNoMilestones) {
    addNode("签约", QDate(2025, 1, 1));
    const db::Db second = database()->openSecond(s("performance-second"));
    dlg::DialogScript script;
    auto *w = openPerformance("编辑");
    const auto contract = contracts::reg::loadContractByNumber(db(), s("HT-1"))->image;
    second.exec(s("DELETE FROM 合同信息 WHERE 合同编号 = 'HT-1'"));
    click(w->Command3);
    ASSERT_TRUE(w->inAddMode());
    typeNode(w, "验收", "", "2025-06-01");
    EXPECT_EQ(script.lastText(), s("合同“HT-1”已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同履行计划表 WHERE 阶段 = '验收'"), 0);
    // The milestone of a deleted contract takes no completion record either.
    EXPECT_EQ(contracts::saveCompletionCheck(second, user(), *contract, *w->nodes().front().image, s("完成"), s("张三"),
                                             QDate(2025, 2, 1))
                  .kind,
              db::WriteResult::Kind::Gone);
}

// Another workstation changes a milestone this window shows; the window then
// saves another one. After that save it still holds the image of what it
// shows: its save of the changed milestone, in either mode, meets "changed
// meanwhile", keeps the other's value and shows what is stored.
TEST_F(ContractPlansTest, ASaveAfterTheWindowsOwnStillMeetsAnotherWorkstationsChange) {
    const db::Db second = database()->openSecond(s("performance-second"));
    struct Case {
        const char *tag;
        const char *change;  // the other workstation's, of the second milestone
        std::function<void(frm合同履行计划 *, int)> save;
        const char *stored;  // the second milestone as stored afterwards
    };
    const Case cases[] = {
        {"编辑", "UPDATE 合同履行计划表 SET 阶段 = '他处' WHERE 阶段 = '验收'",
         [](frm合同履行计划 *w, int row) {
             drive::clickCell(w->MSFlexGrid1, row, 1);
             typeNode(w, row == 1 ? "签约改" : "验收改", "", "2025-09-09");
         },
         "他处|"},
        {"浏览", "UPDATE 合同履行计划表 SET 完成情况 = '他处已查', 检查人 = '李四' WHERE 阶段 = '验收'",
         [](frm合同履行计划 *w, int row) {
             drive::clickCell(w->MSFlexGrid2, row, 1);
             w->Text5->setPlainText(s("本处已查"));
             drive::type(w->Text6, s("张三"));
             click(w->Command5);
         },
         "验收|他处已查"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        addNode("签约", QDate(2025, 1, 1));
        addNode("验收", QDate(2025, 6, 1));
        dlg::DialogScript script;
        auto *w = openPerformance(c.tag);
        second.exec(s(c.change));
        c.save(w, 1);
        ASSERT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
        c.save(w, 2);
        EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
        EXPECT_EQ(column("SELECT 阶段 || '|' || COALESCE(完成情况, '') FROM 合同履行计划表 ORDER BY ID").last(), s(c.stored));
        FlexGrid *g = std::string(c.tag) == "编辑" ? w->MSFlexGrid1 : w->MSFlexGrid2;
        EXPECT_EQ(g->TextMatrix(2, 1), s(c.stored).section(QLatin1Char('|'), 0, 0));
        if (g == w->MSFlexGrid2) {
            EXPECT_EQ(g->TextMatrix(2, 4), s("他处已查"));
        }
        drive::unloadAll();
        clearTables({s("合同履行计划表")});
    }
}

// Each panel holds the milestone it was filled from. A refusal (its own
// save, or a delete of another milestone in edit mode) reads the list again
// and the panel then shows its milestone as stored, before 确定 can store
// it again, keeping the user's typing only in a box whose stored value is
// still the one it was filled with; 确定 then keeps the other workstation's
// values.
TEST_F(ContractPlansTest, ARefusalShowsEachPanelsMilestoneAsStored) {
    const db::Db second = database()->openSecond(s("performance-second"));
    struct Case {
        const char *what;
        const char *tag;
        const char *change;  // the other workstation's, of the first milestone (and the second)
        std::function<void(frm合同履行计划 *)> fillAndRefuse;
        std::function<QString(frm合同履行计划 *)> shown;
        const char *stored;  // the first milestone afterwards
    };
    const auto fillEditPanel = [](frm合同履行计划 *w) {
        drive::clickCell(w->MSFlexGrid1, 1, 1);
        w->Text2->setPlainText(s("本处的要求"));
    };
    const auto editPanel = [](frm合同履行计划 *w) { return w->Text1->text() + QLatin1Char('|') + w->Text2->toPlainText(); };
    const char *renamed = "UPDATE 合同履行计划表 SET 阶段 = 阶段 || '他处'";
    const Case cases[] = {
        {"edit panel, a refused delete of another milestone", "编辑", renamed,
         [&](frm合同履行计划 *w) {
             fillEditPanel(w);
             w->MSFlexGrid1->setFocus();
             QTest::keyClick(w->MSFlexGrid1, Qt::Key_Down);
             click(w->Command4);
         },
         editPanel, "签约他处|本处的要求"},
        {"edit panel, its own save refused", "编辑", renamed,
         [&](frm合同履行计划 *w) {
             fillEditPanel(w);
             click(w->Command1);
         },
         editPanel, "签约他处|本处的要求"},
        {"check panel, its own save refused", "浏览", "UPDATE 合同履行计划表 SET 完成情况 = '他处已查', 检查人 = '李四'",
         [](frm合同履行计划 *w) {
             drive::clickCell(w->MSFlexGrid2, 1, 1);
             w->Text5->setPlainText(s("本处已查"));
             drive::type(w->Text6, s("张三"));
             click(w->Command5);
         },
         [](frm合同履行计划 *w) { return w->Text5->toPlainText() + QLatin1Char('|') + w->Text6->text(); },
         "他处已查|李四"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        addNode("签约", QDate(2025, 1, 1));
        addNode("验收", QDate(2025, 6, 1));
        dlg::DialogScript script;
        script.answer(dlg::vbYes);  // the delete's question
        auto *w = openPerformance(c.tag);
        second.exec(s(c.change));
        c.fillAndRefuse(w);
        EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
        EXPECT_EQ(c.shown(w), s(c.stored));
        click(std::string(c.tag) == "编辑" ? w->Command1 : w->Command5);
        EXPECT_EQ(column(std::string(c.tag) == "编辑"
                             ? "SELECT 阶段 || '|' || COALESCE(要求, '') FROM 合同履行计划表 ORDER BY ID"
                             : "SELECT COALESCE(完成情况, '') || '|' || COALESCE(检查人, '') FROM 合同履行计划表 ORDER BY ID")
                      .first(),
                  s(c.stored));
        EXPECT_EQ(count("SELECT COUNT(*) FROM 合同履行计划表"), 2);
        drive::unloadAll();
        clearTables({s("合同履行计划表")});
    }
}

// A milestone not checked yet shows today in the check panel, never the
// check date of the milestone shown before: 确定 stores the date shown.
TEST_F(ContractPlansTest, TheCheckDateOfOneMilestoneIsNotStoredWithTheNext) {
    addNode("签约", QDate(2025, 1, 1));
    addNode("验收", QDate(2025, 6, 1));
    db().exec(s("UPDATE 合同履行计划表 SET 完成情况 = '已签', 检查人 = '张三', 检查日期 = ? WHERE 阶段 = '签约'"),
              {QDate(2025, 1, 5)});
    dlg::DialogScript script;
    auto *w = openPerformance("浏览");
    drive::clickCell(w->MSFlexGrid2, 1, 1);
    ASSERT_EQ(w->DTPicker1->Value(), QDate(2025, 1, 5));
    drive::clickCell(w->MSFlexGrid2, 2, 1);
    EXPECT_EQ(w->DTPicker1->Value(), QDate::currentDate());
    EXPECT_TRUE(w->Text5->toPlainText().isEmpty());
    EXPECT_TRUE(w->Text6->text().isEmpty());
    w->Text5->setPlainText(s("已验收"));
    drive::type(w->Text6, s("李四"));
    click(w->Command5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同履行计划表 WHERE 阶段 = '验收' AND 检查日期 = ?", {QDate::currentDate()}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 合同履行计划表 WHERE 检查日期 = ?", {QDate(2025, 1, 5)}), 1);
}

// Another workstation's save lands just after the panel's own: 确定 again
// with nothing typed is refused and keeps it; a panel whose grid row moved
// (a press released outside, an arrow key) still writes its own milestone,
// and a click on another row asks before its typing goes.
TEST_F(ContractPlansTest, EachPanelWritesItsOwnMilestoneAsItLeftIt) {
    const db::Db second = database()->openSecond(s("performance-race-second"));
    struct Case {
        const char *tag;
        const char *otherChange;  // of the first milestone, just after the window's save
        std::function<void(frm合同履行计划 *)> typeOnFirst;
        QPushButton *frm合同履行计划::*save;
        FlexGrid *frm合同履行计划::*grid;
        const char *first;  // the first milestone as stored at the end
    };
    const Case cases[] = {
        {"编辑", "UPDATE 合同履行计划表 SET 要求 = '他处要求' WHERE 阶段 = '签约改'",
         [](frm合同履行计划 *w) { drive::type(w->Text1, s("签约改")); }, &frm合同履行计划::Command1,
         &frm合同履行计划::MSFlexGrid1, "签约改|他处要求|"},
        {"浏览", "UPDATE 合同履行计划表 SET 检查人 = '李四' WHERE 阶段 = '签约'",
         [](frm合同履行计划 *w) {
             w->Text5->setPlainText(s("本处已查"));
             drive::type(w->Text6, s("张三"));
         },
         &frm合同履行计划::Command5, &frm合同履行计划::MSFlexGrid2, "签约|按期|本处已查"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        addNode("签约", QDate(2025, 1, 1));
        addNode("验收", QDate(2025, 6, 1));
        dlg::DialogScript script;
        auto *w = openPerformance(c.tag);
        FlexGrid *g = w->*c.grid;
        drive::clickCell(g, 1, 1);
        c.typeOnFirst(w);
        test::pressCellReleaseOutside(g, 2, 1);
        test::arrowInGrid(g, Qt::Key_Up);
        test::arrowInGrid(g, Qt::Key_Down);
        ASSERT_EQ(g->Row(), 2);
        script.answer(dlg::vbNo);
        drive::clickCell(g, 2, 1);
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.lastText(), s("节点“签约”的修改尚未保存，要放弃这些修改吗？"));
        EXPECT_EQ(g->Row(), 1);
        script.clear();
        {
            test::AfterNextCommit other([&] { second.exec(s(c.otherChange)); });
            click(w->*c.save);
            ASSERT_EQ(other.ran(), 1);
        }
        ASSERT_TRUE(script.texts().isEmpty()) << script.lastText().toStdString();
        click(w->*c.save);
        EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
        const QStringList stored = column("SELECT 阶段 || '|' || COALESCE(要求, '') || '|' || COALESCE(完成情况, '')"
                                          " FROM 合同履行计划表 ORDER BY ID");
        EXPECT_EQ(stored, (QStringList{s(c.first), s("验收|按期|")}));
        EXPECT_EQ(count("SELECT COUNT(*) FROM 合同履行计划表 WHERE 检查人 = '李四'"), std::string(c.tag) == "浏览" ? 1 : 0);
        drive::unloadAll();
        clearTables({s("合同履行计划表")});
    }
}
