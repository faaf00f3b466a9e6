// Opened by name from reimbursement's attachments window (浏览合同信息),
// which sets the property "合同编号" before showing it modally.
#pragma once
#include "contracts/ContractRegisterData.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/DTPicker.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/SSTab.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// One register contract for reading: its general data, its payment or
// receipt plan with what was paid or received against each instalment, and
// its milestones. Nothing typed here is stored.
class frm合同信息浏览 : public Form {
public:
    frm合同信息浏览();

    SSTab *SSTab1;
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5, *Text6, *Text7, *Text8, *Text9, *Text10, *Text12;
    QPlainTextEdit *Text11;
    ComboBox *Combo1, *Combo2, *Combo3, *Combo4;
    DTPicker *DTPicker1, *DTPicker2, *DTPicker3, *DTPicker4;
    CheckBox *Check1;
    FlexGrid *MSFlexGrid1, *MSFlexGrid2;
    QLabel *Label20;
    QPushButton *Command4;

    void 填充列表(const QString &department);
    void 显示合同();
    void Combo2_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    void showPlan(const contracts::reg::Contract &c, const QString &category);
    void showMilestones(const QString &number);
};
