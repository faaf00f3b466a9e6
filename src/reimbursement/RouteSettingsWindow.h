// frm报销审批路径设置: menu 基础设置 → 报销审批路径设置.
#pragma once
#include "core/FormKit.h"
#include "core/ShownRecord.h"
#include "funds/DepartmentPostGrid.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/MonthView.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"
#include "reimbursement/RouteTemplateData.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

// The approval routes of school-funds reimbursements. The upper list holds
// the live templates (fund category and amount band); the edit panel
// (Frame3) adds, saves, ends (终止) and deletes the chosen one; the step panel
// (Frame2) lists its steps, each a department and one of its posts picked
// from the department tree and the department's post list over the cells,
// with ↑ / ↓ to reorder, 保存 and 删除. Bands of one category may not
// overlap, so that exactly one template routes a form. The edit panel holds
// the template it was filled from, as read: 保存 writes that one, and the
// steps shown are its steps, wherever the list's current row has moved.
class frm报销审批路径设置 : public Form {
public:
    frm报销审批路径设置();

    enum : int { colNo = 0, colCode, colName, colCategory, colLower, colUpper, colNotes, colStart, colId, colCount };

    FlexGrid *MSFlexGrid1;      // the templates
    QGroupBox *Frame3;          // edit panel
    QLabel *Label1[8] = {};     // the field labels and the note in blue
    QLineEdit *Text1[6] = {};   // code, name, lower, upper, (remark below), start date
    QPlainTextEdit *Text1Remark;  // Text1(4), the remark
    ComboBox *Combo1;           // fund category "code name"
    QPushButton *Command3;      // "…": the calendar
    MonthView *MonthView1;
    QPushButton *comAdd;        // 新增 / 取消新增
    QPushButton *comSave;       // 保存
    QPushButton *Command2;      // 终止
    QPushButton *comDel;        // 删除

    QGroupBox *Frame2;          // 审批环节列表
    FlexGrid *MSFlexGrid2;      // the steps
    QPushButton *Command1;      // department picker over a 部门 cell
    QPushButton *Command4;      // post picker over a 岗位 cell
    TreeView *TreeView1;        // departments
    ListBox *List1;             // the posts of the row's department
    QPushButton *CmdDownUp[2] = {};  // ↑, ↓
    QPushButton *comSSave;      // 保存 (steps)
    QPushButton *comSDel;       // 删除 (step)
    StatusBar *StatusBar1;

    // Window state, readable by tests.
    bool isAdding() const { return comAdd->text() == QStringLiteral("取消新增"); }
    const std::vector<reimbursement::RouteTemplate> &templates() const { return templates_; }
    funds::DepartmentPostGrid<reimbursement::RouteStepRow> &steps() { return *steps_; }

    void 加载经费类别();
    void 加载路径列表();
    void 加载审批环节();
    void MSFlexGrid1_Click();
    void comAdd_Click();
    void comSave_Click();
    void Command2_Click();
    void comDel_Click();
    void Command3_Click();
    void MonthView1_DateClick(const QDate &date);
    void CmdDownUp_Click(int index);
    void comSSave_Click();
    void comSDel_Click();

protected:
    void Form_Load() override;

private:
    void buildTemplatePanel();
    void declareShownTemplate();
    void buildStepPanel();
    void connectEvents();
    void enterAddMode();
    void showTemplate(const reimbursement::RouteTemplate &t);
    void emptyBoxes();
    void setStepPanel(bool on);
    int currentTemplate() const;  // index into templates_, or -1
    void paintTemplates();
    void showSavedTemplates(std::vector<reimbursement::RouteTemplate> listed, qint64 selectId);
    void afterConflict(const db::WriteResult &r, const QString &what);
    void showStoredTemplate();
    // Writes the steps and shows them as stored; a refusal leaves the grid as it is.
    void saveSteps(const std::vector<reimbursement::RouteStepRow> &rows,
                   const std::vector<reimbursement::RouteStepRow> &removed);
    QString currentCode() const;

    std::vector<reimbursement::RouteTemplate> templates_;
    // The template the edit panel shows, every box declared once, with the
    // image its save compares.
    kit::ShownRecord<reimbursement::RouteTemplate> shownTemplate_;
    std::unique_ptr<funds::DepartmentPostGrid<reimbursement::RouteStepRow>> steps_;
};
