// Opened by frm预算计划审批 (调阅已审批过的预算).
#pragma once
#include "plan/DeptPlanData.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The department plans of one department over a range of years, a chosen
// plan's lines month by month, and its comparison with a second plan: the
// lines of both for every subject they share, side by side.
class frm预算计划查询 : public Form {
public:
    frm预算计划查询();

    enum : int { colNo = 0, colPlan, colSubject, colSubjectName, colTotal, colJanuary, colRemark = 17, colControl,
                 colEmpty, kCols };

    QLabel *Label1[6] = {};
    ComboBox *Combo1;            // departments
    QLineEdit *Text1[2] = {};    // from, to year
    ListBox *List1;              // the department's plans
    FlexGrid *MSFlexGrid1;
    QPushButton *Command1;       // 比较
    QPushButton *Command2;       // 输出至Excel (not offered)
    QPushButton *Command3;       // 打印 (not offered)
    QPushButton *Command4;       // 退出
    PictureBox *Picture1;        // comparison panel
    ListBox *List2;              // every plan
    QPushButton *Command5;       // 确定
    QPushButton *Command6;       // 取消
    StatusBar *StatusBar1;

    QString currentPlan() const { return currentPlan_; }
    const std::vector<plan::DeptPlanLine> &linesShown() const { return lines_; }

    void Combo1_Click();
    void Text1_KeyPress(int index, int &keyAscii);
    void List1_Click();
    void Command1_Click();
    void Command5_Click();
    void Command6_Click();

protected:
    void Form_Load() override;

private:
    void LoadDepartments();
    void ListDepartmentPlans(int fromYear, int toYear, const QString &dept);
    void ListComparisonPlans();
    void ShowPlanLines(const std::vector<plan::DeptPlanLine> &lines);
    QString chosenDepartment() const;

    QString currentPlan_;
    std::vector<plan::DeptPlanLine> lines_;
};
