// Frm报销审批查询: menu 报销管理 > 报销审批查询.
#pragma once
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/DTPicker.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListView.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"
#include "reimbursement/QueryData.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <vector>

// Where the reimbursement forms of one department stand. On the left the
// user chooses a department (only his own unless 专项审核权限表 lets his
// department see every one), a state and a period, and "查询" lists the
// department's forms; on the right the chosen form is shown as a voucher
// with its state, header, every line with its total, and its approval
// history. Each line opens its attachments (read-only; a cost-shared form
// shows its sharing there) and its subject look-up. The window only reads.
class Frm报销审批查询 : public Form {
public:
    Frm报销审批查询();

    // Left column.
    QLabel *label1[19] = {};  // (18) "选择部门"; the form view's values, title and banner
    QLineEdit *Text5;         // the chosen department: "code name"
    QPushButton *Command2;    // shows or hides the department tree
    TreeView *TreeView1;
    ListView *ListView1;
    QGroupBox *Frame2;
    QLabel *Label3, *Label6, *Label8;
    ComboBox *Combo1;  // state
    ComboBox *Combo2;  // period
    DTPicker *DTPicker1;
    DTPicker *DTPicker2;
    QPushButton *Command3;  // 查询
    StatusBar *StatusBar2;

    // The form view.
    PictureBox *Picture1;
    QLabel *Label4;  // 制单人：
    QLabel *label5;  // 报销人：
    QScrollArea *LinesArea;  // the line rows, scrolling past seven
    // One entry per line row (seven at least, more for longer forms).
    std::vector<QLabel *> Label2;         // row numbers
    std::vector<QLineEdit *> Text1;       // 摘要
    std::vector<QLineEdit *> Text2;       // 科目代码
    std::vector<QLineEdit *> Text3;       // 科目名称
    std::vector<QLineEdit *> Text4;       // 金额
    std::vector<QPushButton *> Command1;  // attachments of the row's line
    std::vector<QPushButton *> Command10; // subject look-up of the row
    QLineEdit *Text1Total;  // "总计："
    QLineEdit *Text4Total;  // the total of the lines
    QGroupBox *Frame1;      // 目前审批环节
    FlexGrid *MSFlexGrid1;  // approval history

    void Command2_Click();
    void TreeView1_DblClick();
    void Combo2_Click();
    void Command3_Click();
    void ShouList1();
    void ListView1_Click();
    void Command1_Click(int index);
    void Command10_Click(int index);

    // The department listed (its code) and the form shown, for tests.
    QString chosenDepartment() const { return deptCode_; }
    const std::optional<reimbursement::FormView> &shownForm() const { return shown_; }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLeftColumn();
    void buildFormView();
    void addLineRow();
    void showLineRows(int count);
    void LoadDepartmentTree();
    void chooseDepartment(const QString &code, const QString &name);
    void ClearFormView();
    void showForm(const reimbursement::FormView &v);
    void ShowApprovalHistory(qint64 formId);
    void placeLookUp(int row, QLineEdit *box);
    void hideLookUps();
    void setupListColumns();

    QString deptCode_;  // the department listed (the department box's Tag)
    std::vector<reimbursement::StatusFormRow> rows_;
    std::optional<reimbursement::FormView> shown_;
};
