// Frm预算计划体系设置: menu 基础设置 → 预算计划体系设置.
#pragma once
#include "core/FormKit.h"
#include "plan/AdjustmentPathData.h"
#include "plan/BudgetSystemData.h"
#include "plan/FormulaCaret.h"
#include "plan/PlanApprovalPathData.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TabStrip.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"

#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <map>
#include <optional>
#include <vector>

// The budget systems of the finance office, worked like a wizard over five
// pages: the systems with their header editor and the copy of a system; the
// subject rows of the chosen system with their numbering; the formula
// editor; the plan approval steps; the budget-adjustment approval paths.
class Frm预算计划体系设置 : public Form {
public:
    Frm预算计划体系设置();

    // Columns of the system list and of the subject rows.
    enum : int { sysNo = 0, sysNumber, sysName, sysPlanWord, sysCategory, sysType, sysControl, sysStart, sysEnd,
                 sysRemark, sysProfitFormula, sysProfitSubject, sysParallel, sysId, sysCols };
    enum : int { rowNo = 0, rowSubject, rowName, rowMark, rowSource, rowRemark, rowFormula, rowExtraction,
                 rowCarry, rowId, rowCols };

    TabStrip *TabStrip1;
    PictureBox *Picture1, *Picture2, *Picture3, *Picture4, *Picture5;
    StatusBar *StatusBar1;

    // Page 1: the systems, the header editor, the copy panel.
    QLabel *Label2;  // 预算体系列表
    CheckBox *Check1;  // 显示所有体系
    FlexGrid *MSFlexGrid1;
    QGroupBox *Frame1;
    QLineEdit *Text1[11] = {};
    ComboBox *Combo1, *Combo2, *Combo12, *Combo13;
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command6, *Command16;
    QGroupBox *Frame10;
    QPushButton *Command17, *Command18;

    // Headers of pages 2 to 5 (and the edited row on page 3).
    QLineEdit *Text2[18] = {};
    QGroupBox *Frame3, *Frame6, *Frame8[2] = {};

    // Page 2: the subject rows and their editor.
    QGroupBox *Frame4, *Frame5;
    FlexGrid *MSFlexGrid2;
    QPushButton *Command11, *Command44, *Command26, *Command27[2] = {}, *Command28;
    QLineEdit *Text3[3] = {};
    QPushButton *Command41;
    ComboBox *Combo5, *Combo6, *Combo3;
    QLineEdit *Text12;
    CheckBox *Check3;
    QPushButton *Command12, *Command10, *Command8, *Command39, *Command7;

    // Page 3: the formula editor.
    QLineEdit *Text9;
    QPushButton *Command42[2] = {};
    QGroupBox *Frame7, *Frame2, *Frame12;
    FlexGrid *MSFlexGrid3;
    QPlainTextEdit *Text4;
    QPushButton *Command13[17] = {}, *Command29[2] = {}, *Command14, *Command15, *Command30, *Command31;
    QLineEdit *Text10;
    QPushButton *Command43[2] = {}, *Command38, *Command37;

    // Page 4: the plan approval steps.
    QGroupBox *Frame9;
    FlexGrid *MSFlexGrid4;
    CheckBox *Check2;
    QLineEdit *Text5, *Text11;
    QPlainTextEdit *Text6;
    ComboBox *Combo11;
    TreeView *TreeView2;
    QPushButton *Command9, *Command32[2] = {}, *Command33, *Command34, *Command35, *Command36, *Command40, *Command23;

    // Page 5: the budget-adjustment approval paths.
    FlexGrid *MSFlexGrid6, *MSFlexGrid5;
    QLineEdit *Text7[5] = {}, *Text8[2] = {};
    ComboBox *Combo15, *Combo16;
    QGroupBox *Frame11;
    TreeView *TreeView1;
    QPushButton *Command19, *Command20[4] = {}, *Command21[2] = {}, *Command22, *Command25[3] = {}, *Command24;
    QLabel *Label1[55] = {};

    // The chosen system; 0 while none is.
    qint64 CurrentSystemID = 0;
    // The subject rows as the list shows them, each with the number it had
    // when last numbered (0 for none).
    struct ListedRow {
        plan::budgetsystem::SystemRow row;
        int oldNumber = 0;
    };
    const std::vector<ListedRow> &listedRows() const { return rows_; }

    void FillGrid1(bool showAll);
    void DataToCombo1();
    bool CheckInput();
    void FillGrid2(qint64 systemId);
    void TabStrip1_Click();
    void MSFlexGrid1_Click();
    void Check1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command16_Click();
    void Command17_Click();
    void MSFlexGrid2_Click();
    void DataToText3();
    void Command12_Click();
    void Command10_Click();
    bool CheckInput_KeMu();
    void SaveEdit_KeMu();
    void Command26_Click();
    void Command27_Click(int index);
    void Command28_Click();
    void Command8_Click();
    void Command11_Click();
    void Command44_Click();
    void Command41_Click();
    void Text12_Change();

    // Page 3.
    void Command13_Click(int index);
    void Command14_Click();
    void Command15_Click();
    void Command29_Click(int index);
    void Command30_Click();
    void Command31_Click();
    void Command42_Click(int index);
    void Command43_Click(int index);
    void MSFlexGrid3_Click();
    void Text4_Click();
    void Text9_KeyPress(int &keyAscii);
    void 显示公式行();
    void EnableKeypad(bool enabled);

    // Page 4.
    void FillGrid4();
    void FillStepEditor();
    void MSFlexGrid4_Click();
    void Command9_Click();
    void TreeView2_NodeClick(Node *node);
    void Command32_Click(int index);
    void Command33_Click();
    void Command34_Click();
    void Command35_Click();
    void Command36_Click();
    void Check2_Click();

    // Page 5.
    void DataToCombo15();
    void FillGrid6();
    void FillGrid5();
    void MSFlexGrid6_Click();
    void MSFlexGrid5_Click();
    void TreeView1_NodeClick(Node *node);
    void Command19_Click();
    void Command20_Click(int index);
    void Command21_Click(int index);
    void Command22_Click();
    void Command25_Click(int index);

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;

private:
    void buildPage1();
    void buildCopyPanel();
    void buildPage2();
    void buildPage3();
    void buildPage4();
    void buildPage5();
    void onClick(QPushButton *button, void (Frm预算计划体系设置::*handler)());
    void connectPage1();
    void connectPage2();
    void connectPage3();
    void connectPage4();
    void connectPage5();
    void placePage1();
    void placePage2();
    void placePage3();
    void placePage4();
    void placePage5();
    void selectTab(int index);

    // Page 1.
    // What the header's boxes show of a system: the editor's (as editorInput
    // reads them back), its end date, and the profit subject of page 3.
    struct HeaderBoxes {
        plan::budgetsystem::HeaderInput header;
        QString end, profitSubject;
    };
    static HeaderBoxes boxesOf(const plan::budgetsystem::SystemSummary &s);
    HeaderBoxes shownBoxes() const;
    void showBoxes(const HeaderBoxes &b);
    void paintSystemRow(int row, const plan::budgetsystem::SystemSummary &s);
    // Takes a system as just read, values and image together: its list row
    // (`row`; 0 when the list does not show it) and, for the chosen system,
    // every page (fillPages). Every image of a system the window keeps comes
    // in here.
    void takeSystem(int row, const plan::budgetsystem::SystemSummary &read);
    // Every page's values of the chosen system from `read`: the header
    // editor, the headers of pages 2 to 5, the profit subject and formula,
    // the approval mode, and the adjustment paths when its number changed.
    // A box the user changed since it showed `shownBefore` keeps his typing
    // while that value is still stored as it showed it.
    void fillPages(const plan::budgetsystem::SystemSummary &read,
                   const plan::budgetsystem::SystemSummary *shownBefore);
    // Reads the chosen system as stored now and takes it, after a write that
    // met another workstation's change; false, and nothing chosen any more,
    // when it is gone.
    bool takeStoredSystem();
    // After a write of another page: the system as that write left it (read
    // inside it; none: it is gone) in the list, on every page and as the
    // image. A header box the user typed in keeps his typing while the
    // write left the value it was filled with.
    bool takeWrittenSystem(const std::optional<plan::budgetsystem::SystemSummary> &read);
    // After the header's own write: the system as that write left it (read
    // inside it) in the list, every box and the image; none: it is gone.
    void takeSavedSystem(const std::optional<plan::budgetsystem::SystemSummary> &saved);
    // The chosen system's image, as the pages show it; none while no system
    // is chosen.
    const plan::budgetsystem::SystemImage *chosenSystem() const;
    void reloadChosenSystem();
    int listRowOf(qint64 id) const;
    void showChosenSystemRow();
    void chooseSystem(int row);
    void endChoice();
    void clearEditor();
    plan::budgetsystem::HeaderInput editorInput() const;
    plan::budgetsystem::HeaderInput copyInput() const;
    void focusProblem(plan::budgetsystem::HeaderField field, bool copyPanel);
    void widenSystemColumns(int lastCol);
    void fillHeaders(const plan::budgetsystem::SystemSummary &s);

    // Page 2.
    void paintRow(int gridRow);
    void fillExtractionList();
    void clearRowEditor();
    void setInsertMode(bool on);
    plan::budgetsystem::RowInput rowEditorInput() const;
    QString chosenExtraction() const;
    std::vector<plan::budgetsystem::OrderEntry> listOrder() const;
    // After a numbering write: the rows and the system as it left them, the
    // row with this ID current.
    void afterNumbering(const db::WriteResult &r, plan::budgetsystem::SavedNumbering &saved, qint64 currentId);
    // After a refusal: the rows and the system as stored now.
    void reloadRows(qint64 currentId);
    // The rows and the system as read together on every page, the row with
    // this ID current; nothing chosen any more when the system is gone.
    void takeRowsAndSystem(plan::budgetsystem::SavedNumbering read, qint64 currentId);
    void showRows(plan::budgetsystem::SystemRows read);
    bool tellRowResult(const db::WriteResult &r);
    void paintRelations(const std::vector<int> &named, OleColorValue namedColour, int namedLastCol);

    // Page 3.
    void showOnFormulaPage(int row);
    // After the rows were read again (a write, a refusal): page 3 shows its
    // row as stored, or no row when it is gone.
    void followFormulaRow();
    void clearFormulaPage();
    plan::FormulaCaret caret() const;
    void setCaret(const plan::FormulaCaret &c);
    void caretToEnd();
    void makeRowCurrent(int row);
    bool movesPending() const;

    // Page 4.
    // The steps as `path` holds them (as read, or as a write of them left
    // them); none: the system is gone.
    void showSteps(std::optional<plan::budgetsystem::PlanPath> path);
    void clearStepEditor();
    void showEditedStep();
    void setNewStepMode(bool on);
    void tellStepResult(const db::WriteResult &r);
    void selectStep(qint64 id);
    // The step in the grid's current row: what 删除, ↑ and ↓ act on.
    const plan::budgetsystem::PlanStep *currentStep() const;
    void pickDepartment(Node *node, QLineEdit *box, ComboBox *posts);
    // A step's department in a tree, the tree read again when the
    // department came after it was read; null when it is not there at all.
    Node *departmentNode(TreeView *tree, const QString &code);
    std::vector<plan::budgetsystem::PlanStep> steps_;
    // The steps as the grid shows them, for a delete that moves the later ones.
    std::optional<db::ListImage<plan::budgetsystem::PlanApprovalStep>> stepsImage_;
    kit::EditedRow<plan::budgetsystem::PlanStep> editedStep_;  // the step the editor was filled from

    // Page 5.
    void setPathControls(bool systemChosen);
    void setStepButtons(bool pathPicked);
    void setNewPathMode(bool on);
    void setNewAdjustmentStepMode(bool on);
    void clearAdjustmentStepEditor();
    void tellPathResult(const db::WriteResult &r);
    // The paths read again, the path with this ID picked where listed.
    void showPath(qint64 id);
    // The same from the paths as the window's own write left them.
    void showSavedPath(qint64 id, std::optional<plan::budgetsystem::AdjustmentPaths> saved);
    void showPaths(std::optional<plan::budgetsystem::AdjustmentPaths> read);
    void pickListedPath(qint64 id);
    // The picked path's steps as the window's own write left them, the step
    // with this ID picked.
    void showSavedAdjustmentStep(qint64 id, std::optional<plan::budgetsystem::AdjustmentSteps> saved);
    void showAdjustmentSteps(std::optional<plan::budgetsystem::AdjustmentSteps> read);
    void pickListedAdjustmentStep(qint64 id);
    // The step in the step list's current row: what 删除, ↑ and ↓ act on.
    const plan::budgetsystem::AdjustmentStep *currentAdjustmentStep() const;
    std::optional<plan::budgetsystem::AdjustmentPathInput> pathEditorInput();
    std::vector<plan::budgetsystem::AdjustmentPath> paths_;
    std::vector<plan::budgetsystem::AdjustmentStep> adjustmentSteps_;
    std::optional<db::ListImage<plan::budgetsystem::AdjustmentApprovalStep>> adjustmentStepsImage_;  // as shown
    // The stored path the path editor was filled from (the picked path, whose
    // steps the step list shows), and the step the step editor was filled
    // from; none while a new one is entered.
    kit::EditedRow<plan::budgetsystem::AdjustmentPath> editedPath_;
    kit::EditedRow<plan::budgetsystem::AdjustmentStep> editedAdjustmentStep_;

    // The listed systems as read, values with their image, by ID: the chosen
    // one's is the one image of it that every page shows and writes.
    std::map<qint64, plan::budgetsystem::SystemSummary> listed_;
    std::vector<ListedRow> rows_;
    // Every row of the chosen system as pages 2 and 3 read them (with
    // rows_), for the writes that number the rows or save one beside them.
    std::optional<db::ListImage<plan::budgetsystem::SubjectRow>> rowsImage_;
    bool insertMode_ = false;
    // The row page 2's editor was filled from, and the row page 3 holds;
    // none while the editor shows no stored row.
    kit::EditedRow<plan::budgetsystem::SystemRow> editedRow_, formulaRow_;
    bool keypadEnabled_ = false;  // a formula is being edited on page 3
    QString strayExtraction_;  // a stored reference naming no listed row, shown as stored
};
