// Menu 合同管理 › 合同建档; the contract dashboard and the register open a
// stored contract through openContractFiling.
#pragma once
#include "contracts/ContractFilingData.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/ListView.h"
#include "platform/ui/controls/MonthView.h"
#include "platform/ui/controls/OptionButton.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <vector>

// Filing one contract: its row of 合同信息 on the main panel with the fund
// and the handling post it is bound to and its documents; its payment or
// receipt plan (plan panel) and its milestones (performance panel), whose
// rows are stored one by one on their panels.
//
// The window works in one mode, fixed when it is first shown: a new filing
// (opened empty), editing a stored contract, or showing a stored contract
// that has taken effect read-only. Every panel reads that mode. Once the
// contract is stored the window is bound to its row by ID: the number box is
// fixed, and every save, plan row, milestone and document goes to that row.
class frm合同建档处理 : public Form {
public:
    frm合同建档处理();

    enum class Mode { NewFiling, Editing, ReadOnly };
    Mode mode() const { return mode_; }
    // The stored contract this window shows (0 while a new filing is not
    // stored yet).
    qint64 contractId() const { return contractId_; }
    QString contractNumber() const { return storedNumber_; }

    // Binds a window not shown yet to a stored contract (the opening
    // function does this before showing it).
    void bindStored(const QString &number);

    // ---- main panel
    PictureBox *Picture1;
    QLineEdit *Text1[12] = {};   // 0..9 and 11 (10 unused)
    QPlainTextEdit *Text11;      // 主要条款 (the designer's Text1(11))
    QLabel *Label1[25] = {};
    CheckBox *Check1;            // 付款合同
    OptionButton *Option3[2];    // 履行中合同, 履行结束合同
    OptionButton *Option1[4];    // 办学, 专项, 课题, 代管
    QLineEdit *Text3;            // chosen fund
    QPushButton *Command6;       // opens the fund list
    ListBox *List1;              // fund list
    QLineEdit *Text2;            // chosen handling post
    QPushButton *Command1;       // opens the post picker
    PictureBox *Picture2;        // post picker
    TreeView *TreeView1;
    ListBox *List2;
    ListView *ListView1;         // documents
    QPushButton *Command3, *Command4, *Command5;  // 添加图片, 添加文件, 删除文档
    QPushButton *Command2, *Command7, *Command8, *Command9;  // 收付款计划, 履行计划, 确定, 关闭

    // ---- plan panel
    PictureBox *Picture3;
    ComboBox *Combo1;
    QPushButton *Command18;
    QLineEdit *Text4, *Text5;    // subtotal, total
    FlexGrid *MSFlexGrid1;
    QPushButton *Command10, *Command11, *Command12;  // 保存, 删除, 关闭
    QLineEdit *Text6;            // date and amount cell editor
    QPlainTextEdit *Text7;       // condition cell editor
    QPushButton *Command13;      // calendar button of the date cell
    MonthView *MonthView1;
    PictureBox *Picture6;        // the fund's own plan
    FlexGrid *MSFlexGrid3;
    QPushButton *Command19;

    // ---- performance panel
    PictureBox *Picture5;
    FlexGrid *MSFlexGrid2;
    QLineEdit *Text8;
    QPushButton *Command17;
    MonthView *MonthView2;
    QPushButton *Command15, *Command16, *Command14;  // 保存, 删除, 关闭

    // The in-memory plan: the contract's stored rows, each once.
    struct PlanItem {
        contracts::PlanRow row;
        bool deleted = false;
    };
    const std::vector<PlanItem> &planItems() const { return planItems_; }

    // The closing check, on what is stored.
    bool 判断();

    // Handlers.
    void Command8_Click();
    void Command9_Click();
    void Command2_Click();
    void Command7_Click();
    void Option1_Click(int index);
    void Command6_Click();
    void List1_Click();
    void Command1_Click();
    void TreeView1_NodeClick(Node *node);
    void List2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void ListView1_DblClick();
    void Combo1_Click();
    void MSFlexGrid1_Click();
    void Command10_Click();
    void Command11_Click();
    void Command13_Click();
    void MonthView1_DateClick(const QDate &d);
    void MSFlexGrid2_Click();
    void Command15_Click();
    void Command16_Click();
    void Command17_Click();
    void MonthView2_DateClick(const QDate &d);

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    void Form_QueryUnload(int &cancel, int unloadMode) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMainPanel();
    void buildPickers();
    void buildPlanPanel();
    void buildPerformancePanel();
    void showStored(const contracts::ContractRecord &c);
    void showStoredBindings(const contracts::ContractRecord &c);
    void fixMode();
    bool settle(const db::WriteResult &result, const QString &what);
    void reloadStored();
    bool isReadOnly() const { return mode_ == Mode::ReadOnly; }
    std::optional<contracts::ContractRecord> validated();
    void choosePost(int index);
    void lockDirection();
    contracts::FundKind chosenKind() const;
    QString chosenFundCode() const;
    void fillFundList();
    void updateCapitals();

    // plan panel
    void loadPlan();
    void refreshSubjects();
    void fillPlanGrid();
    void addPlanEntryRow();
    void enterPlanCell();
    QString subjectTotal() const;
    QString contractTotal() const;
    QString chosenSubjectCode() const;
    bool chosenSubjectTakesRows() const;
    void hidePlanEditors();
    int planGridRowHeight(const QString &condition) const;
    void savePlanRow();

    // performance panel
    void loadMilestones();
    void addMilestoneEntryRow();
    void enterMilestoneCell();
    void hideMilestoneEditors();

    // documents
    struct DocumentItem {
        QString text;     // the picked path, or the stored name
        bool picture = false;
        qint64 id = 0;    // 0 while not stored
        std::optional<db::Image<contracts::FilingDocument>> image;  // as read, once stored
    };
    void paintDocuments();
    void loadDocuments();
    void addDocument(bool picture);
    void openDocument(const DocumentItem &d);

    Mode mode_ = Mode::NewFiling;
    bool modeFixed_ = false;
    qint64 contractId_ = 0;
    QString storedNumber_;
    // The cell each in-grid editor was opened on: its typing goes there,
    // whatever the grid's current cell has become.
    int planEditRow_ = 0, planEditCol_ = 0;
    int milestoneEditRow_ = 0, milestoneEditCol_ = 0;
    // The contract as this window last read or stored it: every write checks
    // the row still holds it.
    contracts::ContractRecord asRead_;
    std::vector<contracts::FundEntry> funds_;
    std::vector<contracts::HandlingPost> posts_;
    QString chosenDept_, chosenPost_;
    std::vector<PlanItem> planItems_;
    std::vector<contracts::FundSubject> subjects_;
    QString subjectsFund_;  // the fund whose subjects Combo1 shows
    std::vector<contracts::Milestone> milestones_;
    std::vector<DocumentItem> documents_;
};

namespace contracts {
// Opens the filing window: an empty number gives the new-filing window of
// the menu; a stored contract's number gives that contract's own window
// (the one open already, or a new one), which shows it editable, or
// read-only once it has taken effect. A number that matches no contract is
// reported and nothing opens (nullptr).
frm合同建档处理 *openContractFiling(const QString &number);
}  // namespace contracts
