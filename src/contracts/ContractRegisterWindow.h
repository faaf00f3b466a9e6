// Menu 合同管理 › 合同信息.
#pragma once
#include "contracts/ContractRegisterData.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/DTPicker.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/OptionButton.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class StatusBar;

// The contract register list: a department's contracts (every department's
// for holders of the company-wide right) under one of eight filters, from
// which a contract is opened in the editor, filed anew, deleted, paid or
// received, its performance plan shown, and the list exported.
class frm合同管理 : public Form {
public:
    frm合同管理();

    QLabel *Label1[4] = {};
    QLineEdit *Text1;  // department text; its code in departmentCode()
    TreeView *TreeView1;
    QGroupBox *Frame1, *Frame2;
    OptionButton *Option3[4], *Option1[2], *Option4, *Option2, *Option5[3];
    QLineEdit *Text2;  // day count
    DTPicker *DTPicker1, *DTPicker2;
    CheckBox *Check1;  // 按全公司显示
    QPushButton *Command1;  // 确定
    FlexGrid *MSFlexGrid1;
    PictureBox *Picture1;
    QPushButton *Command7, *Command8, *Command3, *Command2, *Command5, *Command10, *Command4;
    StatusBar *StatusBar1;

    // Rebuilds the list under the current scope and filter.
    void 合同列表();
    // The countersign submission marks the submitted contract's own row.
    void markSubmitted(const QString &number, const QDateTime &when);
    const std::vector<contracts::reg::ListRow> &shownRows() const { return rows_; }
    QString departmentCode() const { return departmentCode_; }
    // The listing's "today", the server's date (tests fix it).
    void setToday(const QDate &d) { fixedToday_ = d; }

    void TreeView1_NodeClick(Node *node);
    void Check1_Click();
    void MSFlexGrid1_Click();
    void Command2_Click();  // 修改
    void Command3_Click();  // 新增
    void Command5_Click();  // 删除
    void Command7_Click();  // 合同付款处理 / 合同收款处理
    void Command8_Click();  // 合同履行计划
    void Command10_Click(); // 输出EXCEL
    void filterClicked(QAbstractButton *option);

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;

private:
    void buildFilters();
    void buildGrid();
    contracts::reg::ListQuery query() const;
    void fillGrid();
    void widenToRows();
    void fillRows(int first, int last);
    const contracts::reg::ListRow *currentRow() const;
    void emptyGrid();
    QDate today() const;

    bool activated_ = false;
    bool companyRight_ = false;
    bool rightRead_ = false;
    QString departmentCode_;
    std::vector<contracts::reg::ListRow> rows_;
    QDate fixedToday_;
};
