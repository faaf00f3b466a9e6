// frm课题设置: menu 课题信息.
#pragma once
#include "core/ShownRecord.h"
#include "funds/PictureButtons.h"
#include "funds/PostPickerPanel.h"
#include "funds/ResearchProjectData.h"
#include "masterdata/SubjectData.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/MonthView.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/Shape.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <map>
#include <vector>

// The research projects: the list of running projects with their lock
// symbol, and a detail panel laid over it with the header, the plan lines by
// finance subject, the approval route and the group members. Only the
// creator opens a project; he changes, deletes or locks it while it is open.
class frm课题设置 : public Form {
public:
    frm课题设置();

    // Project list columns.
    enum : int { listNo = 0, listNumber, listName, listCategory, listLevel, listSource, listLeader, listStart,
                 listPeriod, listLock, listCreator, listId, listCols };
    // Plan grid, route grid and member grid columns.
    enum : int { planNo = 0, planSubject, planAmount, planId, planCols };
    enum : int { routeNo = 0, routePost, routeApprover, routeDepartment, routePostCode, routeId, routeCols };
    enum : int { memberNo = 0, memberRole, memberName, memberUnit, memberTitle, memberTask, memberReviewer,
                 memberJoined, memberLeft, memberEmployee, memberId, memberCols };
    // Main toolbar buttons.
    enum : int { btnAdd = 0, btnSave, btnDelete, btnBack, btnLock, btnExit };

    PictureBox *Picture1;  // the page
    QLabel *Label1_0;      // title
    funds::PictureButton Picture2[6];  // 添加 保存 删除 返回 锁定 退出 (Label5 is Picture2[i].label)
    Shape *Shape2;
    FlexGrid *MSFlexGrid1;
    QToolButton *Command6;  // opens the list row's project
    StatusBar *StatusBar1;

    PictureBox *Picture6;  // detail panel
    QLabel *Label1[11];    // the header field labels
    QLineEdit *Text1[11];  // the header fields; [5] is Text1_5 below
    QPlainTextEdit *Text1_5;  // 课题简介, several lines
    QLabel *Label1_yuan;   // "元"
    QToolButton *Command3, *Command4, *Command5;  // category, level, date pickers
    ListBox *List1, *List2;
    MonthView *MonthView1;

    PictureBox *Picture8;  // plan area
    FlexGrid *MSFlexGrid3;
    QLabel *Label1_23;     // "金额不等"
    funds::PictureButton Picture10[2];  // 保存 删除 (Label2)
    QToolButton *Command1;  // "…" of the plan grid
    QLineEdit *Text4;       // amount box

    PictureBox *Picture9;  // route area
    FlexGrid *MSFlexGrid4;
    funds::PictureButton Picture11[3];  // 保存 删除 插入 (Label3)
    QToolButton *Command2;  // "…" of the route grid

    funds::PictureButton Picture12[2];  // member 保存 删除 (Label4)
    FlexGrid *MSFlexGrid2;
    QLineEdit *Text2;       // member cell editor
    QToolButton *Command7;  // "…" of the member grid

    PictureBox *Picture4;  // subject picker
    QLabel *Label1_4;
    TreeView *TreeView2;
    QLineEdit *Text5[2];
    QPushButton *Command10, *Command9;  // 选择, 取消

    PostPickerPanel *Picture3;  // department and post picker

    // The mode word of the detail panel: "ADD", "EDIT" or empty.
    QString mode() const { return mode_; }
    // A header field's text ([5] is the description box).
    QString field(int i) const;
    void setField(int i, const QString &text);

    // Toolbar actions.
    void 添加处理();
    void 保存处理();
    void 删除处理();
    void 返回处理();
    void 锁定处理();
    void Command6_Click();
    void Picture2_Click(int index);

    // Lists.
    void 课题列表();
    void 类别列表();
    void 级别列表();
    void 经费计划列表(const QString &number);
    void showPlanLines(const std::vector<funds::research::PlanLine> &lines);
    void 审批环节列表(const QString &number);
    void showRoute(const funds::research::Route &route);
    void 小组成员列表(const QString &number);
    void showGroup(const funds::research::Group &group);

    // Grid clicks and section buttons.
    void MSFlexGrid1_Click();
    void MSFlexGrid3_Click();
    void MSFlexGrid4_Click();
    void MSFlexGrid2_Click();
    void Picture10_Click(int index);
    void Picture11_Click(int index);
    void Picture12_Click(int index);
    void Command1_Click();
    void Command2_Click();
    void Command7_Click();
    void Command10_Click();
    void TreeView2_NodeClick(Node *node);
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();

    // Moves a grid's current cell and runs its click, as a click on the cell.
    void clickCell(FlexGrid *grid, int row, int col);

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;

private:
    void buildPage();
    void buildHeader();
    void buildPlanArea();
    void buildRouteArea();
    void buildMemberArea();
    void buildSubjectPicker();
    void connectEvents();

    // States.
    void setSectionsOn(bool on);
    void setLockLook(bool locked);
    void setHeaderEditable(bool numberToo, bool rest);
    void hideSectionEditors();
    void hidePickers();
    void emptySection(FlexGrid *grid);
    void showListView();
    void showPlanIndicator(Money storedTotal);
    bool sectionOn(const funds::PictureButton &save) const { return save.isOn(); }

    // Header.
    // The project opened anew; after a refusal (`keepTyping`) what the user
    // typed in its header stays where nobody else changed it.
    void openProject(const QString &number, bool keepTyping = false);
    // Every box of the header, declared once.
    void declareHeader();
    std::optional<funds::research::Project> projectFromFields();
    void 新增(const funds::research::Project &p);
    void 修改(const funds::research::Project &p);
    void fillListRow(int row, const funds::research::Project &p);
    int rowOfNumber(const QString &number) const;
    void afterConflict(const db::WriteResult &r);
    // Runs a write of the open project: a database error shows its message,
    // a refusal its reason, a conflict the changed-meanwhile message and the
    // list is read again. True when done; `made` gets what the write made.
    bool applyWrite(const std::function<db::WriteResult()> &write, QVariant *made = nullptr);
    void Text1_GotFocus(int index);

    // Plan.
    void 经费计划保存();
    void 经费计划删除();
    void Text4_KeyPress(int &keyAscii);
    void layOverCell(FlexGrid *grid, QWidget *editor);
    void placeCellButton(FlexGrid *grid, int row, int col, QWidget *button);

    // Route.
    void 审批人保存();
    void 删除审批人();
    void takeOwnRouteSave(qint64 saved, int row, const funds::research::Route &now);
    void showRouteRow(int r, const funds::research::RouteStep &s);
    void showSavedRouteRow(int r, const funds::research::RouteStep &s);
    void takePost(const PostPickerPanel::Choice &c);

    // Members.
    bool 初审唯一性();
    void 组员保存();
    bool pickSubjectNode(const QString &cell);
    void fillSubjectTree();
    void takeOwnMemberSave(qint64 saved, int row, const funds::research::Group &now);
    void showMemberRow(int r, const funds::research::Member &m);
    void 组员删除();
    void Text2_KeyPress(int &keyAscii);
    void removeUnsavedRow(FlexGrid *grid, int row);

    QString number() const { return Text1[0]->text(); }

    QString mode_;
    // What the writes compare with the stored rows: the open project's
    // header, and its plan lines, steps and members by ID, as read.
    kit::ShownRecord<funds::research::Project> header_;
    std::map<qint64, db::Image<funds::research::ProjectPlanLine>> planAsRead_;
    std::map<qint64, db::Image<funds::research::ProjectRouteStep>> routeAsRead_;
    std::map<qint64, db::Image<funds::research::ProjectMember>> memberAsRead_;
    // The route and the members as the read that filled their grids gave
    // them, for the writes that change rows beside the one picked (the
    // steps' places, the first reviewer's mark).
    std::optional<db::ListImage<funds::research::ProjectRouteStep>> routeImage_;
    std::optional<db::ListImage<funds::research::ProjectMember>> groupImage_;
    // The open project as read; throws db::DbError when none is open.
    const db::Image<funds::research::ResearchProject> &openProjectImage() const;
    const db::ListImage<funds::research::ProjectRouteStep> &openRouteImage() const;
    const db::ListImage<funds::research::ProjectMember> &openGroupImage() const;
    std::vector<masterdata::SubjectEntry> subjects_;
    std::vector<funds::PictureButton> mainBar_, planBar_, routeBar_, memberBar_;
};
