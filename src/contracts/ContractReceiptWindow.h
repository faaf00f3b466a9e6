// frm合同收款处理: opened modally for one contract by the contract register and the circulation in-tray
// (openContractReceipt); registered by name as well.
#pragma once
#include "contracts/BillData.h"
#include "contracts/ContractReceiptData.h"
#include "platform/print/PrintSurface.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/DTPicker.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/forms/Form.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <vector>

// Books money received on a contract against the rows of its receipt plan
// (合同收款计划表) and issues one bill of a book held by the handling
// department (or shared with the user's department) for it. Also shows the
// contract's receipt history and prints it.
//
// The content is read when the window is opened for a contract and again
// after a receipt: never on mere activation, so that a picker closing over it
// keeps the user's ticks, amounts, book and bill.
//
// A caller that opens it by name through the registry sets, before showing
// it, the properties "Text3(0).Text" (contract number), "Text3(1).Text"
// (name), "Text10.Text" (subject code), "Text8.Tag" (department code),
// "Text8.Text" (code, one blank, name), "Text5.Text" (payer) and, for the
// plan view, "planView" true; the window opens that contract when first
// activated.
class frm合同收款处理 : public Form {
public:
    frm合同收款处理();

    // What a caller hands over.
    struct Contract {
        QString number;
        QString name;
        QString subjectCode;  // may be empty
        QString departmentCode;
        QString departmentName;
        QString payer;
        // Plan view: only the contract and its receipt plan are shown.
        bool planView = false;
    };
    // Binds the window to a contract and loads its content.
    void open(const Contract &contract);

    QGroupBox *Frame1, *Frame2, *Frame3;
    QLineEdit *Text3[2];  // 合同编号, 合同名称
    FlexGrid *MSFlexGrid1;
    QLineEdit *Text2;  // in-place editor of one 本次收款金额 cell
    std::array<QLabel *, 17> Label1{};  // 15: history total, 16: plan totals
    QLineEdit *Text1;  // 收款金额
    QPushButton *Command4;  // 分摊
    ComboBox *Combo1;  // 收款方式
    ComboBox *Combo2;  // 性质
    ComboBox *Combo3;  // 类别
    QLineEdit *Text9;  // 科目名称
    QLineEdit *Text10;  // 科目代号
    QPushButton *Command5;  // … subject browser
    QLineEdit *Text8;  // 经办部门
    ComboBox *Combo4;  // 经办人
    QLineEdit *Text5;  // 付款单位
    ComboBox *Combo5;  // 票据簿
    QLineEdit *Text4;  // 发票编号: filled by choosing a free bill
    QPushButton *Command8;  // … free-bill list
    DTPicker *DTPicker1;  // 收款日期
    ListBox *List1;  // free bills of the chosen book
    QPushButton *Command1;  // 确定
    QPushButton *Command3;  // 收情况察看
    QPushButton *Command2;  // 关闭
    QLabel *Label2;  // status line
    PictureBox *Picture1;  // history panel
    FlexGrid *MSFlexGrid2;
    QPushButton *Command7;  // 打印清单
    QPushButton *Command6;  // 关闭 of the panel

    // Where 打印清单 prints; the desktop's printer when none is set (tests
    // set a recording surface).
    print::PrintSurface *Printer = nullptr;

    void MSFlexGrid1_Click();
    void Command4_Click();
    void Combo5_Click();
    void List1_Click();
    void Command8_Click();
    void Command5_Click();
    void Command1_Click();
    void Command3_Click();
    void Command7_Click();

    // The plan rows as shown, with what this receipt books on each.
    struct Line {
        contracts::ReceiptPlanRow plan;
        bool selected = false;
        QString amount;  // 本次收款金额 as typed; empty: the row takes no part
        // What the fill put there, to tell the user's typing from it.
        bool filledSelected = false;
        QString filledAmount;
        bool typed() const { return selected != filledSelected || amount != filledAmount; }
    };
    const std::vector<Line> &lines() const { return lines_; }

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    void buildLayout();
    void buildHistoryPanel();
    void loadContent();
    void fillPlanGrid();
    void paintLine(int index);
    void setSelected(int index, bool on);
    void sumAmounts();
    void applySubject(const QString &code);
    bool subjectUsable(bool bothMessages);
    void fillBooks();
    // The department's handlers, `keep` chosen where listed (the user
    // otherwise).
    void fillHandlers(const QString &keep = {});
    // After a refusal: the contract as stored now, with the handler, method,
    // book and bill the user chose still chosen where they still stand.
    void loadContentKeepingChoices();
    // After a refusal, on the lines just read again: what the user typed on
    // a line of `before` (its tick and amount) since the fill, where the line
    // is still there and its stored amount is still the one it was filled
    // with; a line gone meanwhile goes with its typing.
    void keepTypedLines(const std::vector<Line> &before);
    // The amount editor's text into the line it was opened on, and the total
    // summed again unless `resum` is false.
    void commitEditor(bool resum = true);
    void hideEditor();
    void clearBills();
    QString handlerId() const;
    const contracts::BillBook *chosenBook() const;
    // The handling department: the contract's as stored, the caller's while
    // it is not read.
    QString department() const;

    Contract contract_;
    // The contract as the window read it with its plan; none when it is not
    // there.
    std::optional<contracts::ReceivableContract> receivable_;
    std::vector<Line> lines_;
    std::vector<contracts::BillBook> books_;
    std::vector<contracts::FreeBill> bills_;
    std::vector<contracts::Handler> handlers_;
    int editorRow_ = 0;
    bool opened_ = false;
};

namespace contracts {
// Opens the receipt window for a contract, modally, and returns when it is
// closed.
void openContractReceipt(const frm合同收款处理::Contract &contract);
}  // namespace contracts
