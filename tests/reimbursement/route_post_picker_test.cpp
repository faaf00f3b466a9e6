// The post picker of the route settings window's steps: a department's live
// posts, shorter codes first, each as "code name  [holder]".
#include "RouteFixture.h"
#include "funds/WindowDriving.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "reimbursement/RouteSettingsWindow.h"

using namespace drive;

namespace {

class RoutePostPicker : public routefx::RouteTest {
protected:
    void TearDown() override { drive::unloadAll(); }
};

TEST_F(RoutePostPicker, ListsShorterCodesFirstWithTwoBlanksBeforeTheHolder) {
    test::OrgBuilder org(db());
    // Beside P3 (王五) and the vacant P4 of the fixture.
    org.post(s("P10"), s("秘书"), s("D2"), s("1001"));
    org.post(s("P11"), s("原秘书"), s("D2"), s("1002"));
    db().exec(s("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P11'"), {QDate(2020, 6, 30)});
    templ(s("01"), "0", "1000", {{s("D1"), s("P1")}});
    logOnAsMaker();
    dlg::DialogScript script;
    frm报销审批路径设置 *f = form<frm报销审批路径设置>();
    f->Show();
    QApplication::processEvents();

    FlexGrid *g = f->MSFlexGrid2;
    clickCell(g, g->Rows() - 1, funds::DepartmentPostGridBase::colDepartment);
    click(f->Command1);
    clickNode(f->TreeView1, s("$D2"));
    clickCell(g, g->Rows() - 1, funds::DepartmentPostGridBase::colPost);
    click(f->Command4);
    EXPECT_EQ(items(f->List1), (QStringList{s("P3 校长  [王五]"), s("P4 副校长  []"), s("P10 秘书  [张三]")}));
}

}  // namespace
