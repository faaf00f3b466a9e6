// frm代管经费信息: menu 代管经费信息.
#pragma once
#include "core/FormKit.h"
#include "core/ShownRecord.h"
#include "funds/FundListFrame.h"
#include "funds/ManagedFundData.h"
#include "masterdata/SubjectData.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/MonthView.h"
#include "platform/ui/controls/TreeView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

// The managed funds: a list of the funds with a detail panel over it. The
// header is stored with "确定"; the plan lines, the group members with their
// leader and the approvers are stored line by line in their sections. A
// fund may be left, and started, only while what is stored of it holds: its
// plan matches its amount (until it has started), it has a leader and every
// approver is a member. 删除 and 计划执行 wait while the panel is open.
class frm代管经费信息 : public funds::FundListWindow<funds::managed::Fund> {
public:
    frm代管经费信息();

    enum ListColumn : int { colNo = 0, colNumber, colName, colSource, colAmount, colUnit, colStart, colEnd, colId,
                            listColumns };
    enum PlanColumn : int { planNo = 0, planSubject, planAmount, planId };
    enum MemberColumn : int { memNo = 0, memEmployee, memName, memLeader, memDuty, memTask, memId };
    enum ApproverColumn : int { appNo = 0, appEmployee, appName, appId };
    enum class Mode { Closed, Add, Edit };
    static constexpr OleColorValue kEvenRowColour = 0x00E0E0E0;
    static constexpr OleColorValue kNotMemberColour = 0x0092B6FF;
    static inline const QString kNewNumber = QStringLiteral("<保存时自动生成>");

    QLabel *Label1[12] = {};  // 0 list title, 1 panel title, 2 执行之中, 11 plan total

    // On the detail panel Picture2:
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5, *Text6, *Text7;
    QPushButton *Command18[2] = {};
    MonthView *MonthView1;
    QLabel *Label2[3] = {};  // section tabs
    PictureBox *Picture4[3] = {};
    QPushButton *Command6;  // 确定
    QPushButton *Command7;  // 取消

    // Plan area
    FlexGrid *MSFlexGrid2;
    QLineEdit *Text8;
    QPushButton *Command20;  // ▼
    ListBox *List1;
    QPushButton *Command8, *Command9, *Command10;  // 新增 保存 删除

    // Member area
    FlexGrid *MSFlexGrid3;
    QLineEdit *Text9;
    QPushButton *Command19;  // ▼
    TreeView *TreeView1;
    QPushButton *Command13, *Command12, *Command11;  // 新增 保存 删除

    // Approver area
    FlexGrid *MSFlexGrid4;
    QPushButton *Command21;  // ▼
    ListBox *List2;
    QPushButton *Command14, *Command15, *Command16;  // 新增 保存 删除
    QPushButton *Command17[2] = {};                 // ↑ ↓

    // One plan row as the grid shows it; the amount as typed, and as stored
    // (0 while the row is not).
    struct PlanRow {
        QString subjectCode, subjectName;
        QString amountText;
        Money storedAmount;
        std::optional<db::Image<funds::managed::ManagedPlanLine>> image;  // a stored line as read
        qint64 id() const { return image ? image->key().toLongLong() : 0; }
    };

    // What the window holds, readable by tests.
    Mode mode() const { return mode_; }
    bool isStarted() const { return started_; }
    int section() const { return section_; }
    const std::vector<PlanRow> &planRows() const { return plan_; }
    const std::vector<funds::managed::Member> &members() const { return members_; }
    const std::vector<funds::managed::Approver> &approvers() const { return approvers_; }
    bool approverIsMember(int index) const { return index >= 0 && index < int(approverMember_.size()) && approverMember_[size_t(index)]; }
    Money planTotal() const { return planTotal_; }

    void 代管经费列表(bool all);
    bool AddNew();
    void Update();
    bool 数据核对();
    void 经费计划列表(const QString &number);
    void showPlan(const std::vector<funds::managed::PlanLine> &lines);
    void 小组成员列表(const QString &number);
    void showGroup(funds::managed::Group group);
    void 审批环节列表(const QString &number);
    void showApprovers(funds::managed::Route route);

    void MSFlexGrid1_Click() override;
    void Command1_Click();
    void Command2_Click();
    void Command6_Click();
    void Command7_Click();
    void Label2_Click(int index);
    void Command18_Click(int index);
    void MonthView1_DateClick(const QDate &date);

    void MSFlexGrid2_Click();
    void Command20_Click();
    void List1_Click();
    void Text8_KeyPress(int &keyAscii);
    void Command8_Click();
    void Command9_Click();
    void Command10_Click();

    void MSFlexGrid3_Click();
    void Command19_Click();
    void TreeView1_NodeClick(Node *node);
    void Text9_KeyPress(int &keyAscii);
    void Command13_Click();
    void Command12_Click();
    void Command11_Click();

    void MSFlexGrid4_Click();
    void Command21_Click();
    void List2_Click();
    void Command14_Click();
    void Command15_Click();
    void Command16_Click();
    void Command17_Click(int index);

protected:
    void Form_Load() override;
    void Form_Resize() override;
    void reloadList() override { 代管经费列表(Check1->isChecked()); }
    void paintListRow(int row) override;
    void showRemoved(int row) override;

private:
    void buildList();
    void buildPanel();
    void buildPlanArea();
    void buildMemberArea();
    void buildApproverArea();
    void connectEvents();

    void appendListRow(const funds::managed::Fund &f);
    int listRowOf(const QString &number) const;  // 0 when not listed
    void showPanel();
    bool mayLeaveOpenFund();
    void resetAreas();
    void selectSection(int index);
    void hideAreaEditors();
    bool readHeader(funds::managed::Fund &f);
    // Every box of the header, declared once, and the fund they show.
    void declareHeader();
    // The fund opened in the panel; after a refusal (`keepTyping`) what the
    // user typed on this fund stays where nobody else changed it.
    void openFund(const funds::managed::Fund &f, bool keepTyping);
    QString openNumber() const { return Text1->text(); }
    kit::ShownRecord<funds::managed::Fund> shown_;  // the fund the panel shows, as read: what 确定 writes over
    bool conflict(const db::WriteResult &r, const QString &what);
    void reopenCurrent();

    void paintPlan();
    void showPlanTotal();
    void planRowLeft(int from);
    void savePlanRow(int row);

    void paintMembers();
    bool showsLeader(size_t index) const;
    void toggleLeader(int index);
    void takeOwnMemberSave(qint64 saved, funds::managed::Group now);
    void memberRowLeft(int from);
    void saveMemberRow(int row);
    void loadEmployees(Node *node);

    void paintApprovers();
    void refreshMemberList();
    void showMemberList(std::vector<funds::managed::Member> stored);
    void markApprovers(bool skipBlank);
    void writeApprovers(const std::vector<funds::managed::Approver> &removed);
    bool enterApproverArea();

    std::vector<masterdata::SubjectEntry> subjects_;
    std::vector<PlanRow> plan_;
    std::vector<funds::managed::Member> members_;
    std::vector<funds::managed::Approver> approvers_;
    // The members and the approvers as the read that filled their grids gave
    // them, for the writes that change rows beside the one picked (the
    // leader's mark, the approvers' places).
    std::optional<db::ListImage<funds::managed::ManagedMember>> groupImage_;
    std::optional<db::ListImage<funds::managed::ManagedApprover>> routeImage_;
    std::vector<bool> approverMember_;
    std::vector<funds::managed::Member> storedMembers_;  // the approvers' source
    QStringList memberList_;
    Money planTotal_;
    Mode mode_ = Mode::Closed;
    bool started_ = false;
    int section_ = 0;
    bool painting_ = false;
    // The cell an in-grid editor (box, picker or list) was opened over: what
    // it writes into, whatever the grid's current row becomes.
    struct EditedCell {
        int row = 0, col = 0;
    };
    EditedCell planEdit_, memberEdit_, approverEdit_;
};
