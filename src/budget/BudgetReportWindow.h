// frm预算执行报表: menu item 预算执行报表 under 统计报表YS.
#pragma once
#include "budget/BudgetReportData.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/OptionButton.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The cumulative budget execution report of one department plan up to a
// month: budget against actual per line, with extraction and formula rows.
class frm预算执行报表 : public Form {
public:
    frm预算执行报表();

    QGroupBox *Frame1;
    QLabel *Label1[3];
    QLineEdit *Text2;       // the chosen department, "code name"
    QPushButton *Command2;  // shows or hides the department tree
    ListBox *List1;         // plan numbers; a double-click runs the report
    QWidget *Picture1;
    OptionButton *Option1[2];  // 默认 (this year), 指定年 (the year in Text1)
    QLineEdit *Text1;       // year
    QLineEdit *Text3;       // month "01".."12", picked from List2
    QPushButton *Command1;  // 刷新
    QPushButton *Command3;  // 输出EXCEL
    ListBox *List2;         // the month picker
    TreeView *TreeView1;
    FlexGrid *MSFlexGrid1;
    ProgressBar *ProgressBar1;
    QFrame *Image1;  // the splitter bar under the grid
    StatusBar *StatusBar2;

    // Grid columns.
    enum { colSeq = 0, colSubject, colName, colAnnual, colCumBudget, colMonthBudget, colCumActual, colCumDiff,
           colCumRate, colMonthActual, colMonthDiff, colMonthRate, colNote, colExtraction, colShare, colFormula,
           kCols };

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Option1_Click(int index);
    void Text3_Click();
    void List2_Click();
    void TreeView1_NodeClick(Node *node);
    void List1_DblClick();
    void MSFlexGrid1_Click();
    // The splitter: y in twips within the bar.
    void Image1_MouseDown(int y);
    void Image1_MouseMove(int y);
    void Image1_MouseUp();

    const QString &ChosenDeptCode() const { return chosenDeptCode_; }
    // The marked row's number as text, "" until a row is marked.
    const QString &MarkedRowTag() const { return markedRow_; }
    // The panel that carries the run's messages.
    StatusPanel *messagePanel() const;

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;

private:
    void 预算计划列表();
    void writeHeader();
    void chooseOwnDepartment(const QString &code);
    void showRows(const std::vector<budget::ReportRow> &rows);
    void widenColumn(int col, int textPx);
    void restoreMarkedRow();

    QString chosenDeptCode_;
    QString markedRow_;
    bool running_ = false;
    bool splitterDragging_ = false;
    int splitterGrabY_ = 0;
};
