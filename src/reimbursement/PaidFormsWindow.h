// frm报销清单: menu 报销管理 > 报销清单.
#pragma once
#include "masterdata/DepartmentData.h"
#include "platform/print/PrintSurface.h"
#include "platform/ui/controls/DTPicker.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TabStrip.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"
#include "reimbursement/QueryData.h"

#include <QLabel>
#include <QPushButton>

// The forms whose payment the cashier has confirmed, for a range of form
// dates, with a total row: the tab "现金报销" lists the cash forms of one
// reimburser of one department, the tab "非现金报销" the online-bank forms
// of one department. Either list is printed or exported as it stands. The
// window only reads.
class frm报销清单 : public Form {
public:
    frm报销清单();

    TabStrip *TabStrip1;
    // Cash panel.
    PictureBox *Picture1;
    TreeView *TreeView1;
    ListBox *List1;  // the chosen department's reimbursers: "工号 姓名"
    FlexGrid *MSFlexGrid1;
    PictureBox *Picture3;
    QLabel *Label1;
    DTPicker *DTPicker1;
    DTPicker *DTPicker2;
    QPushButton *Command1;  // 刷新
    QPushButton *Command2;  // 打印
    QPushButton *Command7;  // 导出EXCEL
    QPushButton *Command5;  // 退出
    // Online-bank panel.
    PictureBox *Picture2;
    TreeView *TreeView2;
    FlexGrid *MSFlexGrid2;
    PictureBox *Picture4;
    QLabel *Label2;
    DTPicker *DTPicker3;
    DTPicker *DTPicker4;
    QPushButton *Command4;  // 刷新
    QPushButton *Command3;  // 打印
    QPushButton *Command8;  // 导出EXCEL
    QPushButton *Command6;  // 退出
    StatusBar *StatusBar1;

    // Where 打印 prints: the desktop's default printer when null (tests
    // put a recording surface here).
    print::PrintSurface *Printer = nullptr;

    void TreeView1_NodeClick(Node *node);
    void Command1_Click();
    void Command4_Click();
    void Command2_Click();
    void Command3_Click();
    void Command7_Click();
    void Command8_Click();
    void TabStrip1_Click();

    // The rows listed now, and the days they were listed with.
    const std::vector<reimbursement::PaidFormRow> &cashRows() const { return listed_[0].rows; }
    const std::vector<reimbursement::PaidFormRow> &bankRows() const { return listed_[1].rows; }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;

private:
    struct Listed {
        std::vector<reimbursement::PaidFormRow> rows;
        QDate first, last;  // invalid until listed
    };

    void buildPanel(int tab);
    void LoadDepartmentTree();
    void layoutPanel(int tab);
    void list(int tab);
    void paint(int tab);
    void printList(int tab);
    void exportList(int tab);
    FlexGrid *grid(int tab) const { return tab == 0 ? MSFlexGrid1 : MSFlexGrid2; }

    std::vector<masterdata::PostListItem> reimbursers_;
    Listed listed_[2];
};
