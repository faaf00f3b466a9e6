/*
 * Lists the plans of a department over a range of years, shows the lines of the one chosen and
 * compares it with another plan. Choosing a department or pressing Enter in the end year leads to
 * ListDepartmentPlans, and a click in the list sets currentPlan_ and shows its lines. The
 * comparison panel works on currentPlan_ and a second plan picked in List2, and its result
 * replaces the lines in the same grid. Whatever goes into the grid passes through ShowPlanLines.
 */
#include "plan/PlanQueryWindow.h"

#include "core/ErrorMessages.h"
#include "core/FixedFrame.h"
#include "core/FormKit.h"
#include "core/LogonContext.h"
#include "core/UserStatusBar.h"
#include "core/WindowHelpers.h"
#include "plan/PlanLinesGrid.h"
#include "platform/db/DbError.h"
#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QApplication>

using dlg::MsgBox;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }
const QString kTitle = QStringLiteral("系统提示");

// Follows the field order of PlanGridLayout. This grid shows the plan number, so that column and
// the subject code after it are the bold ones; -1 means there is no formula column.
const plan::PlanGridLayout kQueryGrid{frm预算计划查询::colPlan, frm预算计划查询::colSubject, frm预算计划查询::colTotal,
                                      frm预算计划查询::colRemark,  frm预算计划查询::colControl, -1,
                                      frm预算计划查询::colRemark,  frm预算计划查询::colSubjectName};
// Lines with a remark stand out from the subject's name on.
const plan::LineMark kRemarkLines{[](const plan::DeptPlanLine &l) { return !l.remark.isEmpty(); }, RGB(255, 60, 80),
                                  RGB(100, 255, 255), RGB(100, 255, 255)};

void info(const char *text) { MsgBox(u(text), dlg::vbInformation, kTitle); }

}  // namespace

frm预算计划查询::frm预算计划查询() {
    setCaption(u("预算计划查询"));
    core::UseFixedDialogFrame(this, 13065, 8760);
    Label1[0] = kit::label(this, u("部门"), 510, 150);
    Combo1 = new ComboBox(this);
    placeTw(Combo1, 60, 360, 2145, 300);
    Label1[1] = kit::label(this, u("年度范围"), 60, 750);
    Label1[4] = kit::label(this, u("从"), 60, 1020);
    Label1[5] = kit::label(this, u("至"), 1170, 1020);
    Text1[0] = kit::textBox(this, 270, 960, 855, 300);
    Text1[1] = kit::textBox(this, 1350, 960, 855, 300);
    Label1[2] = kit::label(this, u("计划列表"), 60, 1350);
    List1 = new ListBox(this);
    placeTw(List1, 30, 1560, 2145, 6720);
    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setCols(kCols);
    MSFlexGrid1->setFixedCols(1);
    MSFlexGrid1->setFormatString(u("<序|<计划编号|<科目代码|<科目名称|>年度预算|>一月  |>二月  |>三月  |>四月  |>五月  "
                                   "|>六月  |>七月  |>八月  |>九月  |>十月  |>十一月|>十二月|<备注|预算控制|"));
    MSFlexGrid1->setSelectionMode(flexSelectionByRow);
    MSFlexGrid1->setRows(1);
    placeTw(MSFlexGrid1, 2250, 120, 10785, 7755);
    Command1 = kit::button(this, u("比较"), 4620, 7980, 1245, 315);
    Command2 = kit::button(this, u("输出至Excel"), 5910, 7980, 1245, 315);
    Command3 = kit::button(this, u("打印"), 7200, 7980, 1245, 315);
    Command4 = kit::button(this, u("退出"), 11610, 7980, 1245, 315);
    Command2->setEnabled(false);
    Command3->setEnabled(false);

    // The comparison panel lies over the plan grid. It stays hidden until Command1_Click shows and
    // raises it.
    Picture1 = new PictureBox(this);
    placeTw(Picture1, 3270, 2370, 2805, 5535);
    Label1[3] = kit::label(Picture1, u("选择对比预算计划"), 60, 60);
    List2 = new ListBox(Picture1);
    placeTw(List2, 60, 360, 2655, 4200);
    Command5 = kit::button(Picture1, u("确定"), 1260, 4680, 1335, 345);
    Command6 = kit::button(Picture1, u("取消"), 1260, 5070, 1335, 345);
    Picture1->hide();
    StatusBar1 = core::addUserStatusBar(this);

    connect(Combo1, &ComboBox::Click, this, [this] { Combo1_Click(); });
    // The handler gets the key code by reference; setting it to 0 swallows the key.
    for (int i : {0, 1})
        events::onKeyPress(Text1[i], [this, i](int &keyAscii) { Text1_KeyPress(i, keyAscii); });
    connect(List1, &ListBox::Click, this, [this] { List1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Unload(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
}

void frm预算计划查询::Form_Load() {
    CenterInMdi(this);
    LoadDepartments();
    currentPlan_.clear();
    MSFlexGrid1->setColWidth(colEmpty, 0);
    core::showLogonInStatusBar(StatusBar1);
}

void frm预算计划查询::LoadDepartments() {
    Combo1->Clear();
    try {
        for (const QString &name :
             plan::listValues(db::Db::shared(), u("职能部门new"), u("职能部门名称"), u("职能部门ID")))
            Combo1->AddItem(name);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// Turns the department name in the combo box into its number with a query. It can throw DbError,
// so the callers keep the call inside their try blocks.
QString frm预算计划查询::chosenDepartment() const {
    return plan::lookUpValue(db::Db::shared(), u("职能部门new"), u("职能部门名称"), Combo1->Text(), u("职能部门编号"));
}

void frm预算计划查询::Combo1_Click() {
    try {
        // Covers this year and the next whatever the year boxes hold: in 2030 it lists 2030 to
        // 2031.
        const int year = QDate::currentDate().year();
        ListDepartmentPlans(year, year + 1, chosenDepartment());
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// Both boxes take digits and Backspace; Enter in the end year lists the
// plans of the range. Anything else is refused with a beep.
void frm预算计划查询::Text1_KeyPress(int index, int &keyAscii) {
    // Enter in the start year box does not match here and ends in the refusal with a beep below.
    if (keyAscii == 13 && index == 1) {
        keyAscii = 0;
        const auto from = kit::yearIn(Text1[0]);
        const auto to = kit::yearIn(Text1[1]);
        // Checked in the order department, start year, end year. The first one missing is named
        // and gets the focus, and no query runs until all three are there.
        if (Combo1->Text().isEmpty()) {
            info("请选择部门！");
            Combo1->setFocus();
        } else if (!from) {
            info("请输入起始年份！");
            Text1[0]->setFocus();
        } else if (!to) {
            info("请输入结束年份！");
            Text1[1]->setFocus();
        } else {
            try {
                ListDepartmentPlans(*from, *to, chosenDepartment());
            } catch (const db::DbError &e) {
                core::showDescriptionError(e);
            }
        }
        return;
    }
    if (keyAscii == 8 || (keyAscii >= '0' && keyAscii <= '9'))
        return;
    keyAscii = 0;
    QApplication::beep();
}

void frm预算计划查询::ListDepartmentPlans(int fromYear, int toYear, const QString &dept) {
    kit::Hourglass wait;
    List1->Clear();
    // The plan shown stays chosen only while the new list holds it: 对比
    // acts on a plan the list shows, never on one of the list before.
    const QString shown = currentPlan_;
    currentPlan_.clear();
    // The grid is emptied before the query, so a failed or empty result leaves neither a chosen
    // plan nor the lines of an old one.
    ShowPlanLines({});
    try {
        const auto plans = plan::plansOfDepartmentInYears(db::Db::shared(), fromYear, toYear, dept);
        wait.restore();
        if (plans.empty())
            return info("数据库中不存在符合您所选择条件的数据！");
        int again = -1;
        for (const auto &p : plans) {
            // The count before AddItem is the index the item is about to get: for the third plan
            // it is 2.
            if (p.number == shown)
                again = List1->ListCount();
            List1->AddItem(p.listText());
        }
        if (again >= 0)
            List1->setListIndex(again);  // which shows its lines again
    } catch (const db::DbError &e) {
        wait.restore();
        core::showDescriptionError(e);
    }
}

void frm预算计划查询::List1_Click() {
    if (List1->ListIndex() < 0)
        return;
    // The plan number is taken back out of the item's text, so the format of listText and
    // planNumberOfItem must change together.
    currentPlan_ = plan::planNumberOfItem(List1->Text());
    try {
        ShowPlanLines(plan::planLines(db::Db::shared(), currentPlan_));
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

void frm预算计划查询::ShowPlanLines(const std::vector<plan::DeptPlanLine> &lines) {
    kit::Hourglass wait;
    lines_ = lines;
    plan::showPlanLines(MSFlexGrid1, lines_, kQueryGrid, kRemarkLines);
}

// The panel opens before its list is read, and the list is read anew at each opening, so an
// earlier pick in List2 does not carry over.
void frm预算计划查询::Command1_Click() {
    Picture1->show();
    Picture1->raise();
    ListComparisonPlans();
}

void frm预算计划查询::ListComparisonPlans() {
    kit::Hourglass wait;
    List2->Clear();
    try {
        // Not limited to the department or years listed on the left, so a plan can be compared
        // with one of another department.
        const auto plans = plan::allPlans(db::Db::shared());
        wait.restore();
        if (plans.empty())
            return info("数据库中不存在数据！");
        for (const auto &p : plans)
            List2->AddItem(p.listText());
    } catch (const db::DbError &e) {
        wait.restore();
        core::showDescriptionError(e);
    }
}

void frm预算计划查询::Command5_Click() {
    // Closes the panel before the checks: when a plan is missing on either side the user gets the
    // message and has to open the panel again.
    Picture1->hide();
    if (currentPlan_.isEmpty())
        return info("请选择预算计划！");
    if (List2->ListIndex() < 0)
        return info("请选择对比预算计划！");
    const QString other = plan::planNumberOfItem(List2->Text());
    try {
        // The grid shows this workstation's comparison; the stored one is
        // for the plan data class's readers.
        plan::storeComparison(db::Db::shared(), currentPlan_, other);
        // Reached only when storing went through; if that throws, the grid keeps its lines.
        // currentPlan_ does not change, so a further comparison starts from the same plan although
        // the grid now shows compared lines.
        ShowPlanLines(plan::comparePlans(db::Db::shared(), currentPlan_, other));
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// Leaves currentPlan_ and the grid as they were.
void frm预算计划查询::Command6_Click() { Picture1->hide(); }
