// Frm预算执行情况 and Frm预算实际执行情况: menu items of those names under
// 统计报表YS. One window; the second counts only paid reimbursements.
#pragma once
#include "budget/BudgetStatusCalc.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/OptionButton.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <array>
#include <vector>

// The canvas of one line's execution chart: axes with the ticks 50 and 100,
// the categories 全年 and 1月..12月, a plan and an execution bar per
// category, the plan amounts above and the executions and rates under the
// axis, and the legend. Everything is drawn in code.
class BudgetStatusChart : public QWidget {
public:
    explicit BudgetStatusChart(QWidget *parent);
    void showChart(const QString &title, const std::array<budget::ChartColumn, 13> &columns);
    void clear();
    bool hasChart() const { return shown_; }
    const QString &title() const { return title_; }
    const std::array<budget::ChartColumn, 13> &columns() const { return columns_; }

    // The height of a text's line on the canvas, in twips.
    static constexpr int kTextHeight = 240;

    // The texts on the canvas, each with its top-left corner and width in
    // twips: the unit note, the captions of the two rows under the axis,
    // and with a chart its title and every category's plan amount,
    // execution and rate.
    struct ChartText {
        QString text;
        int left = 0, top = 0, width = 1200;
        QColor colour = Qt::black;
    };
    std::vector<ChartText> texts() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool shown_ = false;
    QString title_;
    std::array<budget::ChartColumn, 13> columns_{};
};

class BudgetStatusWindow : public Form {
public:
    explicit BudgetStatusWindow(bool paidOnly);

    QLabel *Label1[5];           // 部门, 进度完成：, 计划列表, the banner, 部门列表
    QSplitter *Image1;           // the grid above, the chart panel below
    FlexGrid *MSFlexGrid1;
    QWidget *Picture2;           // chart panel
    QProgressBar *ProgressBar1;
    BudgetStatusChart *Picture1;
    QWidget *Picture5;           // department picker
    TreeView *TreeView1;
    QPushButton *Command8;       // 关闭
    QWidget *Picture4;           // plan list
    ListBox *List1;
    QPushButton *Command5;       // 确定
    QPushButton *Command6;       // 关闭
    QWidget *Picture3;           // bottom bar
    QLineEdit *Text2;            // the department chosen
    QPushButton *Command2;       // opens the picker
    QPushButton *Command4;       // 计划列表
    OptionButton *Option1[2];    // 默认, 指定年份
    QLineEdit *Text1;            // the year
    QPushButton *Command1;       // 刷新列表
    QPushButton *Command3;       // 输出EXCEL
    QPushButton *Command7;       // 退出
    StatusBar *StatusBar2;

    QString SelectedDeptCode;

    void TreeView1_NodeClick(Node *node);
    void Command1_Click();
    void Command2_Click();
    void Command4_Click();
    void Option1_Click(int index);
    void List1_DblClick();
    void MSFlexGrid1_Click();
    void Command3_Click();

    bool paidOnly() const { return paidOnly_; }
    const std::vector<budget::StatusRow> &rows() const { return rows_; }
    // The picture column 0 shows on a collapsed (plus) or expanded (minus)
    // formula line.
    bool isExpanded(int gridRow) const;

    enum { kFirstValueCol = 4, kExtractionCol = 43, kShareCol = 44, kFormulaCol = 45, kCols = 46 };

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;

private:
    void LoadDepartmentTree();
    void LoadPlanList();
    void ResetDisplay();
    void showHeaderRowsOnly();
    void showRows();
    void fillRows(int first, int last);
    void fitColumn(int col, int textPx);
    void highlightFormulaLine(int row);
    void setReferencedRows(int row, bool show, bool mark);
    void recolour();
    void markRow(int row, OleColorValue back);
    void tellFormulaErrors();
    QString deptTextOf(const QString &code) const;

    bool paidOnly_;
    bool running_ = false;
    std::vector<budget::StatusRow> rows_;
    std::vector<bool> expanded_;  // by grid row
    std::vector<int> marked_;     // grid rows a click coloured
    QString shownDeptText_;       // "code name" of the plan shown
};

class Frm预算执行情况 : public BudgetStatusWindow {
public:
    Frm预算执行情况() : BudgetStatusWindow(false) {}
};

class Frm预算实际执行情况 : public BudgetStatusWindow {
public:
    Frm预算实际执行情况() : BudgetStatusWindow(true) {}
};
