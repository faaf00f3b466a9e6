// The route settings window as a user meets it: an empty table opens in add
// mode, a template is added and its steps picked from the trees, reordered,
// saved and deleted; 终止 and the delete guard; an overlapping band refused;
// a step delete whose save is refused, and bounds of three decimals.
#include "core/LogonContext.h"
#include "funds/WindowDriving.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "reimbursement/RouteSettingsWindow.h"
#include "RouteFixture.h"
#include "support/AfterCommit.h"
#include "support/GridMoves.h"

using namespace drive;

namespace {

class RouteSettingsWindow : public routefx::RouteTest {
protected:
    void SetUp() override {
        RouteTest::SetUp();
        logOnAsMaker();
    }
    void TearDown() override { drive::unloadAll(); }

    static frm报销审批路径设置 *openWindow() {
        frm报销审批路径设置 *f = form<frm报销审批路径设置>();
        f->Show();
        QApplication::processEvents();
        return f;
    }

    static void addTemplate(frm报销审批路径设置 *f, const QString &name, const QString &lower, const QString &upper) {
        if (!f->isAdding())
            click(f->comAdd);
        type(f->Text1[1], name);
        type(f->Text1[2], lower);
        type(f->Text1[3], upper);
        f->Combo1->setListIndex(f->Combo1->findText(s("01 教学")));
        click(f->comSave);
    }

    static void addStep(frm报销审批路径设置 *f, const QString &dept, const QString &post) {
        FlexGrid *g = f->MSFlexGrid2;
        clickCell(g, g->Rows() - 1, funds::DepartmentPostGridBase::colDepartment);
        click(f->Command1);
        clickNode(f->TreeView1, s("$") + dept);
        clickCell(g, g->Rows() - 1, funds::DepartmentPostGridBase::colPost);
        click(f->Command4);
        clickItem(f->List1, post);
    }
};

TEST_F(RouteSettingsWindow, ATemplateIsAddedWithItsStepsReorderedAndSaved) {
    dlg::DialogScript script;
    frm报销审批路径设置 *f = openWindow();
    // Nothing stored: add mode at once, the step panel off.
    EXPECT_TRUE(f->isAdding());
    EXPECT_EQ(f->Text1[0]->text(), s("<保存时自动生成>"));
    EXPECT_TRUE(f->comSave->isEnabled());
    EXPECT_FALSE(f->Frame2->isEnabled());

    // Refusals in the order the boxes stand.
    click(f->comSave);
    EXPECT_EQ(script.lastText(), s("路径名称不能为空!"));
    type(f->Text1[1], s("小额"));
    type(f->Text1[2], s("5000"));
    type(f->Text1[3], s("1000"));
    click(f->comSave);
    EXPECT_EQ(script.lastText(), s("请选择经费类别"));
    f->Combo1->setListIndex(0);
    click(f->comSave);
    EXPECT_EQ(script.lastText(), s("金额下限必须小于金额上限!"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 经费报销路径设置"), 0);

    addTemplate(f, s("小额"), s("0"), s("1234.5"));
    ASSERT_EQ(f->MSFlexGrid1->Rows(), 2);
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(1, frm报销审批路径设置::colCode), s("B0001"));
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(1, frm报销审批路径设置::colCategory), s("01 教学"));
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(1, frm报销审批路径设置::colUpper), s("1234.50"));
    EXPECT_FALSE(f->isAdding());
    EXPECT_FALSE(f->Combo1->isEnabled());
    EXPECT_TRUE(f->Frame2->isEnabled());
    EXPECT_TRUE(db().scalar(s("SELECT 备注 FROM 经费报销路径设置")).isNull());

    // Three steps picked from the trees; the first moved to the end.
    addStep(f, s("D1"), s("P1"));
    addStep(f, s("D1"), s("P2"));
    addStep(f, s("D2"), s("P3"));
    EXPECT_EQ(f->MSFlexGrid2->Rows(), 5);
    EXPECT_EQ(f->MSFlexGrid2->TextMatrix(2, funds::DepartmentPostGridBase::colHolder), s("李四"));
    clickCell(f->MSFlexGrid2, 1, funds::DepartmentPostGridBase::colDepartment);
    click(f->CmdDownUp[1]);
    click(f->CmdDownUp[1]);
    EXPECT_EQ(f->MSFlexGrid2->Row(), 3);
    click(f->CmdDownUp[1]);  // the last step stays last
    click(f->comSSave);
    EXPECT_EQ(column("SELECT 序, 部门, 岗位 FROM 经费报销审批路径详细 ORDER BY 序"),
              (QStringList{s("1 D1 P2"), s("2 D2 P3"), s("3 D1 P1")}));

    // Deleting the middle step saves the rest renumbered.
    clickCell(f->MSFlexGrid2, 2, funds::DepartmentPostGridBase::colPost);
    script.answer(dlg::vbYes);
    click(f->comSDel);
    EXPECT_EQ(script.lastText(), s("是否要删除 P3 校长[王五]这个审批环节？"));
    EXPECT_EQ(column("SELECT 序, 部门, 岗位 FROM 经费报销审批路径详细 ORDER BY 序"),
              (QStringList{s("1 D1 P2"), s("2 D1 P1")}));
    EXPECT_EQ(f->MSFlexGrid2->Rows(), 4);
}

TEST_F(RouteSettingsWindow, OverlapEndAndTheDeleteGuard) {
    routefx::RouteTest::templ(s("01"), "0", "5000", {{s("D1"), s("P2")}});
    const QString empty = routefx::RouteTest::templ(s("01"), "5000", "10000", {});
    dlg::DialogScript script;
    frm报销审批路径设置 *f = openWindow();
    ASSERT_EQ(f->MSFlexGrid1->Rows(), 3);
    EXPECT_EQ(f->Text1[0]->text(), s("T1"));  // the first template is shown
    EXPECT_EQ(f->MSFlexGrid2->Rows(), 3);

    // An overlapping band is refused and names the template in its way.
    addTemplate(f, s("重叠"), s("8000"), s("0"));
    EXPECT_TRUE(script.lastText().contains(empty)) << script.lastText().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM 经费报销路径设置"), 2);
    click(f->comAdd);  // 取消新增
    EXPECT_FALSE(f->isAdding());

    // A template with a live step cannot be deleted; one without can.
    click(f->comDel);
    EXPECT_EQ(script.lastText(), s("审批路径代号= T1 有审批路径关联,不能删除!"));
    clickCell(f->MSFlexGrid1, 2, frm报销审批路径设置::colName);
    EXPECT_EQ(f->Text1[0]->text(), empty);
    script.answer(dlg::vbYes);
    click(f->comDel);
    EXPECT_EQ(script.texts().mid(script.texts().size() - 2),
              (QStringList{s("是否要删除  路径代号=") + empty + s("的信息？"), s("删除成功!")}));
    EXPECT_EQ(f->MSFlexGrid1->Rows(), 2);

    // 终止 keeps the steps, takes the row away and turns the step panel off.
    clickCell(f->MSFlexGrid1, 1, frm报销审批路径设置::colName);
    script.answer(dlg::vbYes);
    click(f->Command2);
    EXPECT_EQ(script.lastText(), s("确认要终止 路径T1 这一个报销审批环节设置？"));
    EXPECT_EQ(f->MSFlexGrid1->Rows(), 1);
    EXPECT_FALSE(f->Frame2->isEnabled());
    EXPECT_FALSE(f->comSave->isEnabled());
    EXPECT_EQ(count("SELECT COUNT(*) FROM 经费报销路径设置 WHERE 终止日期 IS NOT NULL"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM 经费报销审批路径详细"), 1);
}

TEST_F(RouteSettingsWindow, ARefusedStepDeleteLeavesTheStepInTheGrid) {
    const QString code = routefx::RouteTest::templ(s("01"), "0", "0", {{s("D1"), s("P1")}, {s("D1"), s("P2")}});
    dlg::DialogScript script;
    frm报销审批路径设置 *f = openWindow();
    ASSERT_EQ(f->Text1[0]->text(), code);
    FlexGrid *g = f->MSFlexGrid2;
    ASSERT_EQ(g->Rows(), 4);
    // Step 1 gets another department, which empties its post; then step 2 is
    // deleted, and the save that takes it out is refused for step 1.
    clickCell(g, 1, funds::DepartmentPostGridBase::colDepartment);
    click(f->Command1);
    clickNode(f->TreeView1, s("$D2"));
    clickCell(g, 2, funds::DepartmentPostGridBase::colPost);
    click(f->comSDel);
    EXPECT_EQ(script.texts(), (QStringList{s("是否要删除 P2 处长[李四]这个审批环节？"),
                                           s("第1个审批环节没有选择部门或岗位，不能保存!")}));
    EXPECT_EQ(column("SELECT 序, 部门, 岗位 FROM 经费报销审批路径详细 ORDER BY 序"),
              (QStringList{s("1 D1 P1"), s("2 D1 P2")}));
    // The grid still holds both steps, step 1 as edited.
    ASSERT_EQ(g->Rows(), 4);
    EXPECT_TRUE(g->TextMatrix(1, funds::DepartmentPostGridBase::colDepartment).startsWith(s("D2")));
    EXPECT_TRUE(g->TextMatrix(2, funds::DepartmentPostGridBase::colPost).startsWith(s("P2")));

    // Once step 1 is whole the delete goes through.
    clickCell(g, 1, funds::DepartmentPostGridBase::colPost);
    click(f->Command4);
    clickItem(f->List1, s("P3"));
    clickCell(g, 2, funds::DepartmentPostGridBase::colPost);
    click(f->comSDel);
    EXPECT_EQ(column("SELECT 序, 部门, 岗位 FROM 经费报销审批路径详细 ORDER BY 序"), QStringList{s("1 D2 P3")});
    EXPECT_EQ(g->Rows(), 3);
}

// Two workstations on one template's steps: this window's earlier reading
// neither moves back what the other moved nor deletes a step it moved; each
// is told as changed meanwhile, writes nothing and shows what is stored.
TEST_F(RouteSettingsWindow, AStaleStepMoveOrDeleteIsToldAndWritesNothing) {
    const QString code = routefx::RouteTest::templ(s("01"), "0", "0", {{s("D1"), s("P1")}, {s("D1"), s("P2")}, {s("D2"), s("P3")}});
    dlg::DialogScript script;
    frm报销审批路径设置 *f = openWindow();
    ASSERT_EQ(f->Text1[0]->text(), code);
    FlexGrid *g = f->MSFlexGrid2;
    ASSERT_EQ(g->Rows(), 5);

    const db::Db other = database()->openSecond(s("route-window-other"));
    const core::ActingUser keeper = reimbursement_test::signedIn(other, s("1001"), s("P1"), makersControls());
    const auto listedThere = [&] {
        for (const reimbursement::RouteTemplate &t : reimbursement::loadLiveTemplates(other))
            if (t.code == code)
                return *t.handle;
        throw db::DbError(-1, s("the template is not listed"));
    };
    const auto moveThere = [&](std::vector<int> order) {
        const std::vector<reimbursement::RouteStepRow> read = reimbursement::loadRouteSteps(other, code);
        std::vector<reimbursement::RouteStepRow> steps;
        for (int i : order)
            steps.push_back(read.at(size_t(i)));
        ASSERT_TRUE(reimbursement::saveRouteSteps(other, keeper, listedThere(), steps, {}).isDone());
    };
    const auto stored = [] { return column("SELECT 序, 部门, 岗位 FROM 经费报销审批路径详细 ORDER BY 序"); };

    // The other workstation puts the last step first; this window moves its
    // first step down and saves.
    moveThere({2, 0, 1});
    const QStringList moved{s("1 D2 P3"), s("2 D1 P1"), s("3 D1 P2")};
    clickCell(g, 1, funds::DepartmentPostGridBase::colDepartment);
    click(f->CmdDownUp[1]);
    click(f->comSSave);
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
    EXPECT_EQ(stored(), moved);
    EXPECT_TRUE(g->TextMatrix(1, funds::DepartmentPostGridBase::colPost).startsWith(s("P3")));

    // Moved once more there, the step this window shows first is deleted here.
    moveThere({1, 2, 0});
    const QStringList movedAgain{s("1 D1 P1"), s("2 D1 P2"), s("3 D2 P3")};
    script.clear();
    script.answer(dlg::vbYes);
    clickCell(g, 1, funds::DepartmentPostGridBase::colPost);
    click(f->comSDel);
    EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
    EXPECT_EQ(stored(), movedAgain);
}

TEST_F(RouteSettingsWindow, ABoundOfMoreThanTwoDecimalsIsRefused) {
    dlg::DialogScript script;
    frm报销审批路径设置 *f = openWindow();
    addTemplate(f, s("小额"), s("10.005"), s("0"));
    EXPECT_EQ(script.lastText(), s("金额下限必须是不小于0的数字，最多两位小数!"));
    type(f->Text1[2], s("0"));
    type(f->Text1[3], s("10.005"));
    click(f->comSave);
    EXPECT_EQ(script.lastText(), s("金额上限必须是不小于0的数字，最多两位小数!"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM 经费报销路径设置"), 0);
    type(f->Text1[3], s("10.000"));  // a third decimal of 0 is no third decimal
    click(f->comSave);
    EXPECT_EQ(column("SELECT 金额上限 FROM 经费报销路径设置").size(), 1);
    EXPECT_EQ(f->MSFlexGrid1->TextMatrix(1, frm报销审批路径设置::colUpper), s("10.00"));
}

// The edit panel saves the template it was filled from, compared as it was
// read: the list's current row moved by the keyboard, a steps save of its
// own, or a refused one that reads the list again, never pair the panel's
// values with another template or a fresh image. Another workstation's
// rename of the template is refused at 保存, or shown before it, and stays.
TEST_F(RouteSettingsWindow, ThePanelSavesTheTemplateItWasFilledFrom) {
    using F = frm报销审批路径设置;
    // A refusal of the steps' save shows the template as stored and keeps
    // the bounds the user typed over values nobody changed: 保存 then stores
    // them, under the other's name.
    const struct {
        const char *what;
        std::function<void(F *, const db::Db &)> act;
        const char *storedUpper;
    } moves[] = {
        {"the list's ↓",
         [](F *f, const db::Db &) {
             f->MSFlexGrid1->setFocus();
             QTest::keyClick(f->MSFlexGrid1, Qt::Key_Down);
         },
         "1000"},
        {"a press on the list released outside it",
         [](F *f, const db::Db &) { test::pressCellReleaseOutside(f->MSFlexGrid1, 2, F::colName); }, "1000"},
        {"its own steps save", [](F *f, const db::Db &) { click(f->comSSave); }, "1000"},
        {"its steps save, refused",
         [](F *f, const db::Db &other) {
             other.exec(s("UPDATE 经费报销审批路径详细 SET 岗位 = 'P2' WHERE 路径编号 = 'T1'"));
             click(f->comSSave);
         },
         "3000"},
    };
    const db::Db other = database()->openSecond(s("route-panel-other"));
    for (const auto &m : moves) {
        SCOPED_TRACE(m.what);
        clearTables({s("经费报销路径设置"), s("经费报销审批路径详细")});
        templateSerial_ = 0;
        routefx::RouteTest::templ(s("01"), "0", "1000", {{s("D1"), s("P1")}});
        routefx::RouteTest::templ(s("01"), "1000.01", "1500", {});
        dlg::DialogScript script;
        F *f = openWindow();
        ASSERT_EQ(f->Text1[0]->text(), s("T1"));
        type(f->Text1[2], s("2000"));
        type(f->Text1[3], s("3000"));
        other.exec(s("UPDATE 经费报销路径设置 SET 路径名称 = '另一工作站的路径' WHERE 路径编号 = 'T1'"));
        m.act(f, other);
        click(f->comSave);
        EXPECT_EQ(column("SELECT 路径编号, 路径名称, CAST(金额上限 AS INTEGER) FROM 经费报销路径设置 ORDER BY 路径编号"),
                  (QStringList{s("T1 另一工作站的路径 ") + s(m.storedUpper), s("T2 路径T2 1500")}));
        EXPECT_TRUE(script.texts().join(QLatin1Char('|')).contains(s("已被其他用户修改或删除")));
        unloadAll();
    }
}

// After "changed meanwhile" the panel stays on its template, by its key:
// the boxes the user typed in keep his text, the others show what is stored,
// and the message names the template as shown, not the typed name.
TEST_F(RouteSettingsWindow, ARefusedSaveKeepsTheTemplateAndWhatWasTyped) {
    routefx::RouteTest::templ(s("01"), "0", "1000", {});
    routefx::RouteTest::templ(s("01"), "1000.01", "1500", {});
    const db::Db other = database()->openSecond(s("route-refused"));
    dlg::DialogScript script;
    frm报销审批路径设置 *f = openWindow();
    clickCell(f->MSFlexGrid1, 2, frm报销审批路径设置::colName);
    type(f->Text1[1], s("新名"));
    other.exec(s("UPDATE 经费报销路径设置 SET 备注 = '另一工作站的备注' WHERE 路径编号 = 'T2'"));
    click(f->comSave);
    EXPECT_EQ(script.lastText(), s("审批路径“路径T2”已被其他用户修改或删除，数据将重新读取。"));
    EXPECT_EQ(f->MSFlexGrid1->Row(), 2);
    EXPECT_EQ(f->Text1[0]->text(), s("T2"));
    EXPECT_EQ(f->Text1[1]->text(), s("新名"));
    EXPECT_EQ(f->Text1Remark->toPlainText(), s("另一工作站的备注"));
    script.clear();
    click(f->comSave);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    EXPECT_EQ(column("SELECT 路径编号, 路径名称, 备注 FROM 经费报销路径设置 ORDER BY 路径编号"),
              (QStringList{s("T1 路径T1 "), s("T2 新名 另一工作站的备注")}));
}

// 终止 and 删除 act on the template as the list showed it: renamed and
// re-bounded meanwhile, it is neither ended nor deleted.
TEST_F(RouteSettingsWindow, EndAndDeleteRefuseATemplateChangedMeanwhile) {
    const db::Db other = database()->openSecond(s("route-list-acts"));
    for (const bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "删除" : "终止");
        clearTables({s("经费报销路径设置"), s("经费报销审批路径详细")});
        templateSerial_ = 0;
        routefx::RouteTest::templ(s("01"), "0", "1000", {});
        dlg::DialogScript script;
        frm报销审批路径设置 *f = openWindow();
        other.exec(s("UPDATE 经费报销路径设置 SET 路径名称 = '改名', 金额上限 = 99999 WHERE 路径编号 = 'T1'"));
        script.answer(dlg::vbYes);
        click(deleting ? f->comDel : f->Command2);
        EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
        EXPECT_EQ(column("SELECT 路径名称, CAST(金额上限 AS INTEGER) FROM 经费报销路径设置 WHERE 终止日期 IS NULL"),
                  QStringList{s("改名 99999")});
        EXPECT_EQ(f->Text1[1]->text(), s("改名"));
        unloadAll();
    }
}

// A template whose category is not in the list read at load (ended since)
// shows its own category, never the one of the template shown before, and
// a save with nothing typed keeps it.
TEST_F(RouteSettingsWindow, ATemplateShowsItsOwnCategoryEvenOneNotListed) {
    category(s("02"), s("科研"));
    db().exec(s("UPDATE 经费类别设置 SET 终止日期 = ? WHERE 经费类别编号 = '02'"), {QDate(2020, 1, 1)});
    routefx::RouteTest::templ(s("01"), "0", "1000", {});
    routefx::RouteTest::templ(s("02"), "0", "1000", {});
    dlg::DialogScript script;
    frm报销审批路径设置 *f = openWindow();
    EXPECT_EQ(f->Combo1->Text(), s("01 教学"));
    clickCell(f->MSFlexGrid1, 2, frm报销审批路径设置::colName);
    EXPECT_EQ(f->Text1[0]->text(), s("T2"));
    EXPECT_EQ(f->Combo1->Text(), s("02 科研"));
    click(f->comSave);
    EXPECT_EQ(column("SELECT 路径编号, 经费类别编号 FROM 经费报销路径设置 ORDER BY 路径编号"),
              (QStringList{s("T1 01"), s("T2 02")}));
}

// Another workstation's change landing right after the window's own save of
// the template or of its steps is not taken for the window's: the same
// button again with nothing typed meets it, and the change stays.
TEST_F(RouteSettingsWindow, AChangeLandingJustAfterOwnSaveIsNotWrittenOver) {
    using F = frm报销审批路径设置;
    const struct {
        const char *what;
        QPushButton *F::*button;
        const char *elsewhere;
        const char *stored;
    } saves[] = {
        {"the template", &F::comSave, "UPDATE 经费报销路径设置 SET 备注 = '另一工作站的备注'",
         "SELECT 备注 FROM 经费报销路径设置"},
        {"its steps", &F::comSSave, "UPDATE 经费报销审批路径详细 SET 岗位 = 'P2'", "SELECT 岗位 FROM 经费报销审批路径详细"},
    };
    const db::Db other = database()->openSecond(s("route-after-commit"));
    for (const auto &c : saves) {
        SCOPED_TRACE(c.what);
        clearTables({s("经费报销路径设置"), s("经费报销审批路径详细")});
        templateSerial_ = 0;
        routefx::RouteTest::templ(s("01"), "0", "1000", {{s("D1"), s("P1")}});
        dlg::DialogScript script;
        F *f = openWindow();
        {
            test::AfterNextCommit elsewhere([&] { other.exec(s(c.elsewhere)); });
            click(f->*c.button);
            ASSERT_EQ(elsewhere.ran(), 1);
        }
        EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
        const QStringList afterOthers = column(c.stored);
        click(f->*c.button);
        EXPECT_TRUE(script.lastText().contains(s("已被其他用户修改或删除"))) << script.lastText().toStdString();
        EXPECT_EQ(column(c.stored), afterOthers);
        unloadAll();
    }
}

}  // namespace

