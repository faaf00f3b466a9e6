// frm预算收支执行表: menu item 预算收支执行表 under 统计报表YS.
#pragma once
#include "budget/ExecutionTableRun.h"
#include "platform/ui/controls/DTPicker.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/OptionButton.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/forms/Form.h"

#include <QGroupBox>
#include <QPushButton>
#include <vector>

// The budget income and expense execution table of a management office for
// a month, beside the office's economic indicators.
class frm预算收支执行表 : public Form {
public:
    frm预算收支执行表();

    QGroupBox *Frame1;
    ListBox *List1;
    QGroupBox *Frame2;
    OptionButton *Option1[2];
    DTPicker *DTPicker1;
    QPushButton *Command1;  // 刷新
    FlexGrid *MSFlexGrid1;  // the execution table
    QPushButton *Command3;  // exports the execution table
    FlexGrid *MSFlexGrid2;  // the economic indicators
    QPushButton *Command5;  // exports the indicators
    QPushButton *Command4;  // 关闭
    StatusBar *StatusBar2;

    void Command1_Click();
    void List1_DblClick();
    void MSFlexGrid1_Click();
    void Command3_Click();
    void Command5_Click();

    // The offices as listed, and the plan of the latest refresh.
    const std::vector<budget::ManagementOffice> &offices() const { return offices_; }
    const QString &CurrentPlanNo() const { return currentPlanNo_; }

    enum { colSeq = 0, colSubject, colName, colAnnual, colCumBudget, colCumActual, colRate, colFormula };

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;

private:
    void 管理处列表();
    void writeIndicatorLabels();
    QDate chosenMonth() const;
    void blankValues();
    void showRows(const std::vector<budget::ExecutionRow> &rows);
    void showIndicators(const budget::IndicatorCells &cells);
    void exportGrid(FlexGrid *grid, const QString &sheet, const QString &title);
    void showMaximised();

    std::vector<budget::ManagementOffice> offices_;
    QString currentPlanNo_;
};
