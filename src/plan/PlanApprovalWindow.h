// Menu item 经费Tessaly → 预算计划审批.
#pragma once
#include "plan/DeptPlanData.h"
#include "plan/PlanApproval.h"
#include "platform/db/WriteResult.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/forms/Form.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>
#include <vector>

// Where the holder of a post takes the department plans waiting for him
// through their approval: the plans waiting at any post he holds now, the
// chosen plan's lines month by month, what its approvers decided so far, and
// his opinion with 同意 / 不同意. Decisions and opinions go through the plan
// approval service for the department and post of the chosen entry, which
// checks that he holds that post now.
class frm预算计划审批 : public Form {
public:
    frm预算计划审批();

    // Plan grid columns: 17 (control) and 18 (formula) are hidden.
    enum : int { colNo = 0, colSubject, colSubjectName, colTotal, colJanuary, colRemark = 16, colControl, colFormula,
                 kPlanCols };
    // Approvals grid columns: 4 to 6 are hidden.
    enum : int { apNo = 0, apApprover, apOpinion, apResult, apStep, apPost, apId, kApprovalCols };

    QLabel *Label1[3] = {};
    ListBox *List1;
    CheckBox *Check1;             // 显示已经审批过的计划 (not offered)
    FlexGrid *MSFlexGrid1;        // the chosen plan's lines
    QGroupBox *Frame1;            // 请您审批
    QPlainTextEdit *Text1;        // the user's opinion
    QGroupBox *Frame2;            // 其他审批人审批情况
    FlexGrid *MSFlexGrid2;        // the plan's approval rows
    QPushButton *Command3;        // 调阅已审批过的预算
    QPushButton *Command6;        // 保存审批意见
    QPushButton *Command1;        // 同意
    QPushButton *Command2;        // 不同意
    QPushButton *Command4;        // 输出至Excel文件 (not offered)
    QPushButton *Command5;        // 打印预算计划 (not offered)
    StatusBar *StatusBar1;

    QString chosenPlanNo() const { return chosenPlanNo_; }
    bool parallelApproval() const { return parallel_; }

    // The name of who held the post at the date.
    QString FindName(const QDateTime &when, const QString &post) const;

    void FillPendingPlanList();
    void FillPlanGrid();
    void FillApprovalGrid();
    void List1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command6_Click();
    void MSFlexGrid2_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;

private:
    void buildGrids();
    // The department and post of the chosen entry's pending row.
    plan::ApproverPost approverPost() const;
    void decide(bool agree);
    // The list's entry of the plan shown, or -1.
    int chosenEntry() const;
    // False when the box holds typing for the plan shown and the user keeps it.
    bool mayLeaveChosenEntry(int index);
    // Shows what a refused or conflicting write met and reads the list again.
    void tellAndReload(const db::WriteResult &r);
    void refreshAfterDecision();
    void emptyGrids();
    // The approval rows into the grid, and the user's own opinion into the box.
    void showApprovals(plan::PlanApprovals approvals);
    bool opinionGiven();
    bool planChosen();

    QString chosenPlanNo_;
    QString chosenDept_, chosenPost_;  // of the chosen entry's pending row
    std::optional<db::ListHandle<plan::DepartmentPlan>> chosenPlan_;  // the chosen entry's plan
    std::vector<plan::WaitingPlan> waiting_;  // the list's entries, in its order
    bool parallel_ = false;
    // The chosen plan's approval rows as the grid shows them, with the
    // image its decisions and opinions compare.
    std::optional<plan::PlanApprovals> approvals_;
    // What the window last put in the opinion box: text that differs from it
    // is the user's.
    QString filledOpinion_;
};
