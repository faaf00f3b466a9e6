// frm报销单处理: menu 报销管理 > 报销单处理.
#pragma once
#include "core/ShownRecord.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/OptionButton.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/forms/Form.h"
#include "reimbursement/EntryData.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <array>
#include <map>
#include <optional>

// The member of staff's own reimbursement forms: the list of the forms he
// entered with its query options, and the voucher panel in which he creates
// a form (kind of fund, fund, up to seven lines by finance subject, payment
// and payee), views it, and modifies it while it is not submitted; the
// approval history of a submitted form in a panel of its own.
class frm报销单处理 : public Form {
public:
    frm报销单处理();

    enum : int { colNo = 0, colNumber, colDate, colSummary, colKind, colPayment, colAmount, colState, colPaid,
                 colFund, colId, listCols };

    // Query bar.
    QLabel *Label2[4] = {};           // 报销单列表, 查询条件：, 日期范围
    OptionButton *Option4[5] = {};    // 默认, 未提交审批, 审批中, 审批通过, 审批未通过
    QLineEdit *Text11[2] = {};        // date range
    QPushButton *Command7;            // 刷新
    FlexGrid *MSFlexGrid1;            // the list

    // Voucher panel.
    PictureBox *Picture11;
    QLabel *Label1[80] = {};          // by the indices the layout gives them
    OptionButton *Option1[4] = {};    // kind of fund
    ComboBox *Combo6;                 // fund list
    QLineEdit *Text1;                 // the stored form's fund, laid over Combo6
    QLineEdit *Text16[7] = {};        // number, date, card bank, card number, payee, payee bank, payee account
    QLineEdit *Text17[21] = {};       // the seven lines: summary, subject, amount
    QPushButton *Command28[2] = {};   // subject drop-down, receipts "…"
    ListBox *List2;                   // the subject picker
    FlexGrid *ExtraLines;             // stored lines beyond the seventh, read-only
    OptionButton *Option6[2] = {};    // 现金, 银行
    PictureBox *Picture12;            // bank payee boxes
    QPushButton *Command27;           // 凭证打印
    QPushButton *Command3;            // 确定
    QPushButton *Command6;            // 取消

    // Approval history panel.
    PictureBox *Picture2;
    FlexGrid *MSFlexGrid2;
    QPlainTextEdit *Text13;           // 出纳处理情况
    QPushButton *Command8;            // 关闭

    // Bottom bar.
    PictureBox *Picture7;
    QPushButton *Command2;            // 新增
    QPushButton *Command1;            // 修改 / 查看详细
    QPushButton *Command5;            // 作废
    QPushButton *Command4;            // 提交审批 / 查看审批情况
    QPushButton *Command16;           // 关闭
    StatusBar *StatusBar1;

    // Window state, read by the submission and by tests.
    QDate formDate() const { return formDate_; }           // FormYear and FormMonth
    const reimbursement::FundList &funds() const { return funds_; }
    const std::vector<reimbursement::FormLine> &loadedLines() const { return loadedLines_; }
    qint64 lineIdOf(int line) const { return lineIds_[size_t(line - 1)]; }  // 0: not stored
    qint64 chosenFormId() const;                            // the list's current row, 0 when none
    // The form of the list's current row, as the list read it.
    std::optional<db::ListHandle<reimbursement::FormRecord>> chosenForm() const;
    int activeLine() const { return activeLine_; }

    void 报销单显示(const reimbursement::FormHeader &h);
    void 报销单明细显示(qint64 formId);
    void 加载审批情况(qint64 formId);

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Command8_Click();
    void Command27_Click();
    void Command28_Click(int index);
    void MSFlexGrid1_Click();
    void Option1_Click(int index);
    void Combo6_Click();
    void List2_Click();
    void Option6_Click(int index);
    void Text17_GotFocus(int index);
    void Text17_Change(int index);

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;

private:
    void buildQueryBar();
    void buildVoucher();
    void buildLines();
    void buildPayee();
    void buildHistory();
    void buildBottomBar();
    void connectEvents();
    void declareShownForm();
    void showFormKind(const reimbursement::FormHeader *h);

    std::optional<reimbursement::FundKind> chosenKind() const;
    void emptyLines();
    void paintLine(int line, bool on);
    void showTotal();
    void showAttachmentCount(qint64 formId);
    void showExtraLines(const std::vector<reimbursement::FormLine> &extra);
    void showLines(qint64 formId, const std::vector<reimbursement::FormLine> &lines);
    std::vector<db::Image<reimbursement::LineRecord>> shownLineImages() const;
    std::optional<reimbursement::ShownForm> shownChosenForm() const;
    void amountEnter(int line);

    void fillList(const std::vector<reimbursement::FormListRow> &rows);
    int listRowOf(qint64 formId) const;
    void writeListRow(int row, const reimbursement::FormListRow &r);
    void selectListRow(int row);
    void applyStateRules(int row);
    void refreshListRow(qint64 formId);
    void showFormState(const reimbursement::FormHeader &h);
    void showStoredState(qint64 formId);
    void showStoredForm(qint64 formId);

    void showApproval(qint64 formId);
    void 课题审批提交();
    QStringList voucherTexts() const;
    bool voucherChanged() const;

    bool askPayee();
    reimbursement::FormDraft draft(const std::vector<reimbursement::LineEntry> &lines, const QDate &date) const;
    bool saveNew(const reimbursement::FormDraft &d);
    bool saveStored(const reimbursement::FormDraft &d);
    void redisplay(qint64 formId);
    void showSaved(const reimbursement::SavedForm &saved, bool isNew);

    QDate formDate_;
    reimbursement::FundList funds_;
    std::vector<reimbursement::SubjectItem> subjects_;
    std::vector<reimbursement::FormLine> loadedLines_;
    std::vector<reimbursement::FormLine> extraLines_;
    std::array<qint64, 7> lineIds_{};
    QStringList shownVoucher_;  // the voucher's boxes as last loaded or saved
    int activeLine_ = 0;
    qint64 formId_ = 0;  // the form in the voucher panel; 0 for a new one
    // That form's header as the voucher shows it, every box declared once,
    // with the image its save checks.
    kit::ShownRecord<reimbursement::FormHeader> shownForm_;
    qint64 linesOf_ = 0;  // the form whose lines the line boxes show
    std::map<qint64, reimbursement::FormListRow> listed_;  // the list's forms by 报销单ID, as listed
    QDate today_;
    bool activated_ = false;  // the list is filled at the first activation
};
