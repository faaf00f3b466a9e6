// frm经费类别设置: menu 经费类别设置.
#pragma once
#include "masterdata/CategoryColour.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/Line.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <optional>
#include <vector>

// The fund categories (经费类别设置) as stored, and the statements that keep
// them. Categories are written only by the window below.
namespace masterdata::categories {

// One category as the window lists and saves it.
struct Category {
    qint64 id = 0;  // 0 for a category not yet stored
    QString code;   // 经费类别编号
    QString name;   // 经费类别名称
    bool forReimbursement = false;
    QString departmentCode, departmentName;  // first-review department
    QString postCode, postName;              // first-review post
    QString note;                            // empty is stored as NULL
    std::optional<OleColorValue> colour;
    QDate start, end;
};

// The categories not ended before the month of `today`, by code. A category
// whose first-review department or post no longer exists is not listed.
std::vector<Category> listCurrent(const QDate &today);

// Whether any category, ended or not, has this code.
bool codeExists(const QString &code);
// Whether the post belongs to the department.
bool postBelongsTo(const QString &postCode, const QString &departmentCode);
// Whether plans, allocations, quota plans or reimbursement forms name the
// category's code.
bool isInUse(const QString &code);

// Inserts a category and gives its ID. Raises DbError (a unique violation
// when the code is taken meanwhile).
qint64 insert(const Category &c);
// Writes a category back by ID, unless it has ended or gone meanwhile; the
// code and the end date stay. False when no current row had that ID.
bool update(const Category &c);
// Deletes a category by ID and code; false when it is gone already.
bool remove(qint64 id, const QString &code);

}  // namespace masterdata::categories

// The fund categories: one grid edited in place, with the department tree,
// the post list of the row's department and a colour palette as drop-downs.
class frm经费类别设置 : public Form {
public:
    frm经费类别设置();

    // Grid columns.
    enum Column : int {
        colNo = 0, colCode = 1, colName = 2, colReimburse = 3, colDepartment = 4, colPost = 5,
        colNote = 6, colColour = 7, colStart = 8, colEnd = 9, colId = 10,
    };
    static constexpr int kSwatches = 16;  // Label2[16] is the preview

    QLabel *Label1;
    FlexGrid *MSFlexGrid1;
    QLineEdit *Text1;
    QToolButton *Command1;
    ListBox *List1;
    PictureBox *Picture1;
    QPushButton *Command2, *Command3, *Command4, *Command5;
    StatusBar *StatusBar1;
    PictureBox *Picture2;
    TreeView *TreeView1;
    Line *Line1;
    QPushButton *Command6, *Command7;
    PictureBox *Picture3;
    QLabel *Label2[kSwatches + 1];
    QPushButton *Command9, *Command10;

    // The sixteen palette colours, 00BBGGRR.
    static OleColorValue paletteColour(int index);

    void 经费类别列表();
    void MSFlexGrid1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command5_Click() { Unload(); }
    void Command6_Click();
    void Command7_Click() { Picture2->hide(); }
    void Command9_Click();
    void Command10_Click() { Picture3->hide(); }
    void List1_Click();
    void Label2_Click(int index);

    // Moves the current cell and runs the click reaction, as a click on it.
    void clickCell(int row, int col);
    // The colour of a row (none when the cell shows the standard background).
    std::optional<OleColorValue> rowColour(int row) const;
    // Whether a row holds typed changes that are not saved.
    bool isChanged(int row) const { return MSFlexGrid1->RowData(row) != 0; }
    OleColorValue previewColour() const { return preview_; }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    void Form_QueryUnload(int &cancel, int unloadMode) override;

private:
    void buildControls();
    void buildDepartmentPanel();
    void buildPalette();
    void connectEvents();
    void Text1_Change(const QString &text);
    void Text1_KeyPress(int &keyAscii);
    void MSFlexGrid1_Scroll();

    // Grid helpers.
    void fillRow(int row, const masterdata::categories::Category &c);
    void setRowColour(int row, std::optional<OleColorValue> colour);
    void setCell(int row, int col, const QString &text);  // marks the row changed when the text differs
    void markChanged(int row) { MSFlexGrid1->setRowData(row, 1); }
    bool isSaved(int row) const { return !MSFlexGrid1->TextMatrix(row, colId).isEmpty(); }
    bool isBlank(int row) const;
    void addInputRow();
    void goToInputRow();
    void scrollIntoView(int row);
    void layEditorOverCell();
    void placeDropDownButton();
    void showPanel(QWidget *panel);
    void hideEditors();
    void renumberRows();

    // Saving.
    std::vector<int> rowsToSave() const;
    bool checkRow(int row);
    masterdata::categories::Category categoryOfRow(int row) const;
    bool writeRows(const std::vector<int> &rows);
    void refuse(int row, int col, const QString &message, int buttons);

    OleColorValue preview_ = vbWindowBackground;
    bool shown_ = false;
};
