// Opened from the contract register list (合同信息) by 修改, for one
// contract; renewal turns it into the entry of the renewing contract.
#pragma once
#include "contracts/ContractCirculation.h"
#include "contracts/ContractRegisterData.h"
#include "core/ShownRecord.h"
#include "platform/db/RecordCheck.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/MonthView.h"
#include "platform/ui/controls/OptionButton.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/forms/Form.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

class StatusBar;

inline const QString kSaveBeforeSubmission = QStringLiteral("合同信息已修改，请先按“确定”保存，再提交");

// The contract editor: one register contract on a printed-looking page, its
// counterpart (a qualified supplier or typed), type, amount, period, main
// terms and signatories, its attachments and its state block with the life
// cycle actions. The window is bound to its contract by ID once it is
// stored: the number is fixed from then on and every action goes to that
// row, stating the state it expects.
class Frm合同信息 : public Form {
public:
    Frm合同信息();

    // Opens the stored contract of that number for the department.
    void openStored(const QString &departmentText, const QString &departmentCode, const QString &number);
    // Starts a new contract for the department.
    void openNew(const QString &departmentText, const QString &departmentCode);

    qint64 contractId() const { return contractId_; }
    bool renewalPending() const { return RenewalPending; }

    PictureBox *Picture1, *Picture2, *Picture3;
    QLineEdit *Text1[15] = {};  // 7 is the terms box below
    QPlainTextEdit *Text7;      // 主要条款 (the designer's Text1(7))
    QLabel *Label1[31] = {};
    CheckBox *Check1;           // 采用自动编号
    CheckBox *Check2;           // 签定即生效
    ListBox *List1;             // contract types
    QGroupBox *Frame1, *Frame3;
    QLineEdit *Text3;           // department (Tag: its code, as property "Tag")
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command6, *Command7, *Command8, *Command9,
        *Command10, *Command11, *Command12, *Command13, *Command14, *Command15, *Command16, *Command17, *Command18,
        *Command19, *Command20, *Command21, *Command22, *Command24, *Command25, *Command26, *Command27, *Command29;
    // Supplier panel.
    PictureBox *Picture9;
    FlexGrid *MSFlexGrid3;
    QLineEdit *Text2;
    OptionButton *Option1[2];
    // Counterpart panel.
    PictureBox *Picture8;
    QLineEdit *Text4[3] = {};
    MonthView *MonthView1;
    // Attachments.
    ListBox *List2;
    // Approval log panel.
    PictureBox *Picture10;
    FlexGrid *MSFlexGrid1;
    StatusBar *StatusBar1;

    // Handlers.
    void Command2_Click();   // 确定
    void Command3_Click();   // 删除
    void Command5_Click();   // 合同类型选择
    void List1_Click();
    void Check1_Click();
    void Command7_Click();   // 收付款计划
    void Command16_Click();  // 设置履行计划
    void Command9_Click();   // 提交 / 流转情况
    void Command10_Click();  // 作废
    void Command18_Click();  // 合同签订 / 合同生效
    void Command19_Click();  // 合同中止
    void Command20_Click();  // 合同续签
    void Command1_Click();   // 选择合格供方
    void Command24_Click();  // supplier 确定
    void Command4_Click();   // 输入对方资料
    void Command21_Click();  // counterpart 确定
    void Command17_Click();  // 主要条款保存为模板
    void Command29_Click();  // 使用模板
    void Command11_Click();  // 添加资料
    void Command8_Click();   // 删除资料
    void List2_DblClick();
    void Text2_Change();
    void MSFlexGrid3_Click();
    void 供方排序(int index);
    void openCalendar(int box);
    void MonthView1_DateClick(const QDate &d);

    void 加载合同();
    void 审批列表();
    void 附件列表();
    void 未设置处理();

    // Whether the page holds input that is not stored.
    bool hasUnsavedInput() const { return dirty_; }
    // The number in the number box (a placeholder for a new contract).
    QString shownNumber() const { return Text1[1]->text(); }
    const std::vector<contracts::reg::Attachment> &shownAttachments() const { return attachments_; }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;

private:
    void buildPage();
    void buildPanels();
    void buildButtons();
    void 加载列表();
    void declareShownContract();
    void showContract(const contracts::reg::Contract &c);
    // A contract just read (or as its own save left it), with its state,
    // attachments and approval log.
    void showRead(const contracts::reg::Contract &c);
    // After the editor's own write: the contract as that write left it, read
    // inside it (none: it is gone).
    void showOwnWrite(const contracts::reg::Contract &saved);
    // The contract is gone: nothing of the one shown before stays, and
    // nothing acts on it.
    void showNoContract();
    void emptyPage();
    void showType(const contracts::reg::Contract *c);
    void showCounterpart(const contracts::reg::Contract *c);
    // The listed type of that code, reading the list again when it is not
    // in the one read earlier (a type added since).
    int typeIndex(const QString &code);
    void enableByState(const contracts::reg::Contract &c);
    void disableAll();
    bool isNew() const { return Tag == QStringLiteral("新增"); }
    QString typeCode() const;
    QString typeName() const;
    const contracts::reg::ContractType *chosenType() const;
    std::optional<contracts::reg::ContractEdit> validated();
    void periodLength();
    bool tellWrite(const db::WriteResult &r);
    void afterConflict();
    void openSubmission(const QString &typeName);
    // The stored contract's type (its code alone when the type is gone);
    // nothing, after saying so, when the contract is gone.
    std::optional<contracts::reg::ContractType> storedType();
    void fillSupplierGrid(const std::vector<contracts::reg::Supplier> &list);
    // The listed supplier of that code, or of that name when the code is empty.
    const contracts::reg::Supplier *listedSupplier(const QString &code, const QString &name) const;
    // As listedSupplier, reading the list again when the supplier is not in
    // the one read earlier (a supplier qualified since).
    const contracts::reg::Supplier *currentSupplier(const QString &code, const QString &name);
    void takeSupplier(const contracts::reg::Supplier &s);
    void tellSupplierNotFound();
    QString departmentCode() const;
    QDate today() const;
    // Disables the type choice while the stored contract has instalments.
    void fixTypeWhilePlanned();

    // Every box that shows the contract, declared once.
    kit::ShownRecord<contracts::reg::Contract> shown_;
    std::vector<contracts::reg::ContractType> types_;
    std::vector<contracts::reg::Supplier> suppliers_;
    std::vector<contracts::reg::Attachment> attachments_;
    qint64 contractId_ = 0;
    // The contract as last read: every write on it holds it as read.
    std::optional<db::Image<contracts::reg::RegisteredContract>> asRead_;
    // What its circulation's acts (direct approval) hold, read with it.
    std::optional<db::Image<contracts::circulation::CirculatedContract>> circulationAsRead_;
    QString loadedNumber_;
    bool RenewalPending = false;
    QString renewedNumber_;  // Command20's Tag
    // The renewed contract as read once it was ended for the renewal: the
    // renewal's first save names the new contract on it.
    std::optional<db::Image<contracts::reg::RegisteredContract>> renewed_;
    QString QualifiedSupplierBank, QualifiedSupplierAccount;
    QString supplierCode_;   // Text1(2)'s Tag
    QString searchCode_;     // Text2's Tag
    bool searching_ = false;
    int calendarBox_ = -1;
    bool dirty_ = false;
    bool filling_ = false;
};

namespace contracts {
// The editor for a stored contract, opened from the register list.
Frm合同信息 *openContractEditor(const QString &departmentText, const QString &departmentCode, const QString &number);
}  // namespace contracts
