// frm专项计划信息: menu 专项计划信息.
#pragma once
#include "core/FormKit.h"
#include "core/ShownRecord.h"
#include "funds/DepartmentPostGrid.h"
#include "funds/FundListFrame.h"
#include "funds/SpecialFundData.h"
#include "masterdata/SubjectData.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/MonthView.h"
#include "platform/ui/controls/TabStrip.h"
#include "platform/ui/controls/TreeView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>
#include <vector>

// The special funds: a list of the funds with a detail panel over it, in
// which a fund's header, its plan by finance subject, its handler posts and
// its approval route are edited and saved together with "确定". A started
// fund is shown for viewing only.
class frm专项计划信息 : public funds::FundListWindow<funds::special::Fund> {
public:
    frm专项计划信息();

    enum ListColumn : int { colNo = 0, colNumber, colName, colSource, colAmount, colRemark, colStart, colEnd,
                            colDepartment, colPost, colHolder, colId, listColumns };
    enum PlanColumn : int { planNo = 0, planCode, planName, planAmount, planId };
    static constexpr OleColorValue kStartedColour = 0x00FFFFC0;
    static inline const QString kNewNumber = QStringLiteral("<编号保存时自动生成>");

    QLabel *Label1[14] = {};  // 0 list heading, 1-2 legend, 9 amount in capitals, 13 fund number

    // On the detail panel Picture2:
    QLineEdit *Text1[3] = {}; // department, post, holder
    QLineEdit *Text2;         // amount
    QPlainTextEdit *Text3;    // remark
    QLineEdit *Text4;         // name
    QLineEdit *Text5;         // start date
    QLineEdit *Text6;         // end date
    QLineEdit *Text7;         // source
    QPushButton *Command6, *Command7, *Command13, *Command14;  // header pickers
    QPushButton *Command8;    // 确定
    QPushButton *Command9;    // 取消
    TreeView *TreeView1;
    ListBox *List2;
    MonthView *MonthView1;
    TabStrip *TabStrip1;

    PictureBox *Picture3;     // plan page
    FlexGrid *MSFlexGrid2;
    QPushButton *Command10;   // "…" subject
    QPushButton *Command11;   // 删除
    QLineEdit *Text8;         // amount editor
    QLineEdit *Text9;         // total
    ListBox *List1;           // subjects

    PictureBox *Picture5;     // handler page
    FlexGrid *MSFlexGrid4;
    QPushButton *Command20, *Command21;
    TreeView *TreeView2;
    ListBox *List4;
    QPushButton *Command22;   // 终止
    QPushButton *Command12;   // 删除

    PictureBox *Picture4;     // approval page
    FlexGrid *MSFlexGrid3;
    QPushButton *Command15, *Command16;
    TreeView *TreeView3;
    ListBox *List3;
    QPushButton *Command17;   // 删除
    QPushButton *Command18;   // 向上
    QPushButton *Command19;   // 向下

    // The grids of the route and handler tabs.
    funds::DepartmentPostGrid<funds::special::RouteStep> &routeGrid() { return *route_; }
    funds::DepartmentPostGrid<funds::special::Handler> &handlerGrid() { return *handlers_; }
    // What the window holds, readable by tests.
    const std::vector<funds::special::PlanLine> &planLines() const { return plan_; }
    bool isViewOnly() const { return viewOnly_; }

    void 获取专项计划();
    void 专项计划列表(const std::vector<funds::special::PlanLine> &plan);
    void MSFlexGrid1_Click() override;
    void Command1_Click();
    void Command2_Click();
    void Command8_Click();
    void Command9_Click();
    void Command10_Click();
    void Command11_Click();
    void Command12_Click();
    void Command17_Click();
    void Command22_Click();
    void MSFlexGrid2_Click();
    void List1_Click();
    void List2_Click();
    void TreeView1_NodeClick(Node *node);
    void Text8_KeyPress(int &keyAscii);
    void TabStrip1_Click();
    void openCalendar(QLineEdit *box, QPushButton *button, int tag);
    void MonthView1_DateClick(const QDate &date);

protected:
    void Form_Load() override;
    void Form_Resize() override;
    void reloadList() override { 获取专项计划(); }
    void paintListRow(int row) override;
    void showRemoved(int row) override;

private:
    void buildList();
    void buildPanel();
    void buildPlanPage();
    void buildPostPages();
    void connectEvents();

    // Every box of the header, declared once, and the fund they show.
    void declareHeader();
    // The fund in the panel with its plan, route and handlers; after a
    // refusal (`keepTyping`) what the user typed in the header of this fund
    // stays where nobody else changed it.
    void showFund(const funds::special::FundAsStored &stored, bool keepTyping = false);
    void showFundRows(const funds::special::FundAsStored &stored);
    void openRow(int row, bool keepTyping);
    void showPanel();
    void hideHeaderPickers();
    void fillHeaderPosts(const QString &departmentCode);
    void setViewOnly(bool on);
    void paintPlan();
    int planEntryRow() const { return int(plan_.size()) + 1; }
    Money planTotal() const;
    void showTotal();
    void goToPlanEntry();
    bool validate(Money &amount);
    funds::special::FundEdit collectEdit(Money amount) const;
    void afterSave(const funds::special::FundAsStored &saved);
    // What the panel holds as the user entered it, to tell unsaved input.
    QString panelInput() const;
    QString panelName() const;
    // True when the panel is closed, holds nothing unsaved, or the user lets it go.
    bool mayLeavePanel() const;
    void reopen(const QString &number);

    std::vector<funds::special::PlanLine> plan_;
    std::vector<funds::special::PlanLine> removedPlan_;  // stored lines taken out, as read
    std::vector<qint64> removedPlanIds() const;
    kit::ShownRecord<funds::special::Fund> shown_;  // the fund the panel shows, as read: what 确定 writes over
    funds::special::PlanLine entryLine_;  // the subject chosen in the plan's entry row
    std::unique_ptr<funds::DepartmentPostGrid<funds::special::RouteStep>> route_;
    // The shown fund's route as the read that filled route_ gave it; none
    // for a new fund.
    std::optional<db::ListImage<funds::special::SpecialRouteStep>> routeImage_;
    std::unique_ptr<funds::DepartmentPostGrid<funds::special::Handler>> handlers_;
    std::vector<masterdata::SubjectEntry> subjects_;
    std::vector<funds::DepartmentPost> headerPosts_;  // what List2 offers
    QString shownInput_;  // panelInput() as the panel was opened or last saved
    bool viewOnly_ = false;
};
