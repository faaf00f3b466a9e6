// frm预算计划: menu 年度预算计划编制.
#pragma once
#include "core/ShownRecord.h"
#include "plan/AnnualPlanData.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>

// The annual plan of the school funds: one plan per year ("JH-" + year) with
// a row per fund category and funding item. Rows are added and changed in the
// edit panel, the whole grid is saved at once, and 开始执行 opens the plan
// to the rest of the system. A query panel shows other years.
class frm预算计划 : public Form {
public:
    frm预算计划();

    // Grid columns.
    enum : int { colNo = 0, colCategory, colItemCode, colItemName, colAmount, colReimburse, colCarryOver,
                 colRemark, colId, colCount };

    QLabel *Label1[11] = {};  // 1 query title, 2 caption, 8 edit mode, 9 plan caption, 10 amount in capitals
    FlexGrid *MS1;
    PictureBox *Picture1;     // button bar
    QPushButton *Command12;   // 导出到Excel
    QPushButton *Command2;    // 新增经费项目
    QPushButton *Command7;    // 修改经费项目
    QPushButton *Command8;    // 删除经费项目
    QPushButton *Command1;    // 保存计划
    QPushButton *Command16;   // 删除计划
    QPushButton *Command4;    // 开始执行
    QPushButton *Command13;   // 计划查询
    QPushButton *Command9;    // 退出
    StatusBar *StatusBar2;

    PictureBox *Picture3;     // edit panel
    QLineEdit *Text1;         // fund category "code name"
    QPushButton *Command5;    // opens the category tree
    QLineEdit *Text2;         // funding item "code name"
    QPushButton *Command6;    // opens the item list
    QLineEdit *Text3;         // amount
    CheckBox *Check1;         // 用于报销
    CheckBox *Check2;         // 年度结转
    QPlainTextEdit *Text4;    // remark
    QPushButton *Command11;   // 确定
    QPushButton *Command10;   // 关闭
    TreeView *TreeView1;
    ListBox *List1;

    PictureBox *Picture2;     // query panel
    QLineEdit *Text5;         // year
    QPushButton *Command14;   // 确定
    QPushButton *Command15;   // 关闭

    // Window state, readable by tests.
    const std::vector<plan::AnnualPlanRow> &rows() const { return rows_; }
    int yearShown() const { return yearShown_; }
    int currentYear() const { return currentYear_; }
    QString planNumber() const { return planNumber_; }
    bool isLocked() const { return locked_; }
    int highlightedRow() const { return highlighted_; }
    bool isAdding() const { return adding_; }

    void 获取经费类别(int year);
    void 获取经费项目(int year);
    void 加载计划(int year);
    // Appends the panel's row to the grid / writes the panel into the current row.
    void 新项目(Money amount);
    void 修改项目(Money amount);

    void Command1_Click();
    void Command2_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Command8_Click();
    void Command10_Click();
    void Command11_Click();
    void Command13_Click();
    void Command14_Click();
    void Command15_Click();
    void Command16_Click();
    void MS1_Click();
    void MS1_KeyPress(int &keyAscii);
    // 导出到Excel: the export dialog with the grid, titled with the year shown.
    void exportPlan();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;

private:
    void buildButtonBar();
    void buildEditPanel();
    void buildQueryPanel();
    void buildStatusBar();
    void connectEvents();
    void layoutEditPanel();
    void layoutQueryPanel();
    void fitRemarkColumn();
    void fitNumberColumn();

    // The plan of the year shown (none: it has no plan yet) with its rows,
    // as read or as the window's own save left them.
    void showPlan(const std::optional<plan::AnnualPlanHeader> &header, std::vector<plan::AnnualPlanRow> rows);
    void showPlanRows(std::vector<plan::AnnualPlanRow> rows);
    // The 修改 panel after the rows were read again: its row as it now
    // stands (what the user typed kept where nobody else changed it), or
    // closed when the row is gone.
    void showEditedRowAsStored();
    // Where the row the panel shows stands in the grid (by its category and
    // item, one row each), or 0.
    int editedGridRow() const;
    void declarePanel();
    void appendRow(const plan::AnnualPlanRow &r);
    void paintPlanRow(int row);
    // Writes a held row's texts into its grid row.
    void paintTexts(int row);
    plan::AnnualPlanRow &rowAt(int gridRow) { return rows_[size_t(gridRow - 1)]; }
    bool gridHasRow(const QString &categoryCode, const QString &itemCode) const;
    OleColorValue categoryColour(const QString &categoryCode) const;
    void unhighlight();
    void selectRow();
    void emptyGrid();
    void renumberFrom(int row);
    void showCaption();
    // Whether the plan shown (the year shown's, started or not) offers the
    // action, as the data functions decide it.
    bool offers(plan::AnnualPlanAction action) const;
    // Runs a change of the stored plan. False, after the user has been told
    // and the plan reloaded, when it failed or another workstation got there
    // first; a row or plan already gone counts as done when goneIsDone.
    bool changeStoredPlan(const std::function<db::WriteResult()> &change, bool goneIsDone);

    // The rows the grid shows, grid row r holding rows_[r - 1]: the grid is
    // painted from them and the save writes them; cell texts are never read
    // back.
    std::vector<plan::AnnualPlanRow> rows_;
    plan::AnnualPlanHeader header_;  // the plan shown, as read; empty without one
    int currentYear_ = 0;
    int yearShown_ = 0;
    QString planNumber_;
    bool locked_ = false;
    bool adding_ = false;
    int highlighted_ = 0;
    // The edit panel's record: the row 修改 filled it from (none for 新增).
    kit::ShownRecord<plan::AnnualPlanRow> panel_;
    bool reading_ = false;  // while the grid is filled anew
};
