// frm额度计划信息: menu 额度计划信息.
#pragma once
#include "core/FormKit.h"
#include "core/ShownRecord.h"
#include "funds/DepartmentPostGrid.h"
#include "funds/QuotaPlanData.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/MonthView.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TabStrip.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>
#include <optional>

// The quota plans: a part of one fund category and funding item of the
// year's started annual plan, shared out as personal allowances among
// employees, with the approval steps of their reimbursements. The list shows
// every plan (started ones coloured); the edit panel holds the header, the
// allowances (tab "额度设置") and the steps (tab "审批环节设置"), and saves
// all three at once. Removals in the panel reach the database only with the
// save; 取消 leaves the stored plan as it was.
class frm额度计划信息 : public Form {
public:
    frm额度计划信息();

    enum : int { listNo = 0, listNumber, listName, listYear, listTotal, listNotes, listStart, listEnd, listId,
                 listCols };
    enum : int { allowNo = 0, allowEmployee, allowName, allowAmount, allowId, allowCols };
    enum : int { stepNo = 0, stepDepartment, stepPost, stepApprover, stepId, stepCols };

    // Main area.
    QLabel *Label1[17] = {};
    CheckBox *Check1;         // 显示当前已结束的计划
    FlexGrid *MSFlexGrid1;    // the plan list
    PictureBox *Picture1;     // button bar
    QPushButton *Command1;    // 新增
    QPushButton *Command2;    // 修改 / 查看详细
    QPushButton *Command3;    // 删除
    QPushButton *Command4;    // 计划执行
    QPushButton *Command5;    // 退出
    StatusBar *StatusBar1;

    // Edit panel.
    PictureBox *Picture2;
    QLineEdit *Text4;         // name
    QLineEdit *Text5;         // 报销开始日期
    QLineEdit *Text6;         // 报销终止日期
    QPushButton *Command13;   // calendar for Text5
    QPushButton *Command14;   // calendar for Text6
    QLineEdit *Text1[2] = {}; // category, item ("code name", read-only)
    QPushButton *Command6;    // category tree
    QPushButton *Command7;    // item list
    QPlainTextEdit *Text3;    // notes
    TreeView *TreeView1;
    ListBox *List1;
    MonthView *MonthView1;
    TabStrip *TabStrip1;
    QPushButton *Command8;    // 确定
    QPushButton *Command9;    // 取消

    // Tab 额度设置.
    PictureBox *Picture3;
    TreeView *TreeView2;
    ListBox *List2;           // staff of the department, with check boxes
    QPushButton *Command12[2] = {};  // 选择全部, 全部不选
    QPushButton *Command10;   // ->添加
    QPushButton *Command11;   // 移除<-
    FlexGrid *MSFlexGrid2;
    CheckBox *Check2;         // 额度全部相同
    QLineEdit *Text2;         // floating amount box

    // Tab 审批环节设置.
    PictureBox *Picture4;
    FlexGrid *MSFlexGrid3;
    QPushButton *Command15;   // department picker
    QPushButton *Command16;   // post picker
    QPushButton *Command17;   // 删除
    QPushButton *Command18;   // 向上
    QPushButton *Command19;   // 向下
    TreeView *TreeView3;
    ListBox *List3;

    // Window state, readable by tests.
    const std::vector<funds::Allowance> &allowances() const { return allowances_; }
    const std::vector<funds::QuotaStepRow> &steps() const { return steps_->rows(); }
    bool isEditable() const { return editable_; }

    void 获取额度计划();
    void 获取年度预算计划经费类别(int year);
    void 员工额度列表(const QString &number);
    void 审批路径列表(const QString &number);
    Money 合计() const;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command8_Click();
    void Command9_Click();
    void Command10_Click();
    void Command11_Click();
    void Command17_Click();
    void moveStep(int by);  // 向上 (-1), 向下 (+1)
    void MSFlexGrid1_Click();
    void MSFlexGrid2_Click();
    void Text2_Enter();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;

private:
    void buildMainArea();
    void buildEditPanel();
    void buildAllowancePage();
    void buildStepPage();
    void connectEvents();
    void connectStepEvents();

    void showPlans();
    void paintPlanRow(int row);
    void paintStarted(int row);
    int listRowOf(const QString &number) const;
    void selectListRow(int row);
    void showPanel();
    void hideHeaderPickers();
    void setEditable(bool on);
    void openCalendar(QPushButton *button, QLineEdit *box);
    void chooseCategory(Node *node);
    void fillItems(const QString &categoryCode);
    void showTab(int index);

    void paintAllowances();
    // The amount in the amount box; none, with the window's message, when it is no amount of cents.
    std::optional<Money> typedAllowance() const;
    void showTotal();
    bool hasEmployee(const QString &employeeId) const;

    void hideStepPickers();

    void openPlan(int row);
    // What the panel holds as the user entered it, to tell unsaved input.
    QString panelInput() const;
    QString panelName() const;
    bool holdsUnsavedInput() const;
    // True when the panel is closed, holds nothing unsaved, or the user lets it go.
    bool mayLeavePanel() const;

    std::optional<QString> checkPanel() const;
    void save();
    void afterSaved(const funds::SavedQuotaPlan &saved);
    bool showStoredPlan();
    void showStartedPlan(const funds::SavedQuotaPlan &started);
    // Every box of the plan's header, declared once; `showHeader` below is
    // its tree and item list, which follow the plan's category.
    void declareHeader();
    void showCategory(const funds::QuotaPlan *p);
    // Tells the user why a write on a plan did not happen; reloads the list
    // when another workstation changed the plan, and closes the panel when
    // the plan was the panel's (`panelsPlan`).
    void tellNotDone(const db::WriteResult &r, const QString &what, bool panelsPlan);

    QDate today_;
    int currentYear_ = 0;
    std::vector<funds::QuotaPlanSummary> plans_;
    QString budgetPlanNumber_;
    std::vector<funds::CodeName> items_;
    std::optional<funds::CodeName> category_;
    std::optional<funds::CodeName> item_;
    QString number_;  // the plan in the panel; empty for a new one
    QString shownInput_;  // panelInput() as the panel was opened or last saved
    bool editable_ = false;
    QLineEdit *calendarBox_ = nullptr;

    std::vector<funds::CodeName> staff_;
    std::vector<funds::Allowance> allowances_;
    std::vector<funds::Allowance> removedAllowances_;  // stored rows removed, as read
    kit::ShownRecord<funds::QuotaPlan> header_;  // the header's boxes and the plan they show
    kit::EditedRow<funds::QuotaPlan> planAsRead_;  // the plan the panel shows, as read: what 确定 writes over
    int highlighted_ = 0;

    std::unique_ptr<funds::DepartmentPostGrid<funds::QuotaStepRow>> steps_;  // on MSFlexGrid3, with its pickers
};
