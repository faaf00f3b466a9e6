// frm合同收付款统计: menu 合同管理 › 合同收付款统计.
#pragma once
#include "contracts/ContractStatisticsData.h"
#include "platform/ui/controls/DTPicker.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/SSTab.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>
#include <vector>

// Every planned receipt (tab 0) or payment (tab 1) of a department's
// register contracts in a date range, one grid row per instalment with its
// contract and what the contract has received or paid so far. A user whose
// post may list any department's contracts chooses the department in the
// tree; everyone else gets his own department's. Exported to a workbook.
class frm合同收付款统计 : public Form {
public:
    frm合同收付款统计();

    QLabel *Label1;
    QLineEdit *Text1;
    TreeView *TreeView1;
    PictureBox *Picture1;
    QLabel *Label2, *Label3;
    DTPicker *DTPicker1, *DTPicker2;
    QPushButton *Command1, *Command2, *Command3;
    SSTab *SSTab1;
    FlexGrid *MSFlexGrid1, *MSFlexGrid2;
    StatusBar *StatusBar1;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;

private:
    void buildTree();
    bool mayListAnyDepartment();
    void showRows(FlexGrid *g, const std::vector<contracts::StatisticsRow> &rows);
    // The viewer's standing, read at the first 统计 of the window: the window
    // writes nothing, and the statistics' own statement reads no more than
    // the department chosen.
    std::optional<bool> mayListAny_;
    FlexGrid *gridOf(int tab) const { return tab == 0 ? MSFlexGrid1 : MSFlexGrid2; }
};
