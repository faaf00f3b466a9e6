// frm经费类别设置: menu 经费类别设置.
#pragma once
#include "masterdata/FundCategoryData.h"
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
#include <QHash>
#include <optional>
#include <vector>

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
    // Widens the code, name, department and post columns to their texts.
    void fitTextColumns();
    void setCell(int row, int col, const QString &text);  // marks the row changed when the text differs
    void markChanged(int row) { MSFlexGrid1->setRowData(row, 1); }
    bool isSaved(int row) const { return !MSFlexGrid1->TextMatrix(row, colId).isEmpty(); }
    void addInputRow();
    void goToInputRow();
    void scrollIntoView(int row);
    void layEditorOverCell();
    void placeDropDownButton();
    void showPanel(QWidget *panel);
    void showRowsDepartment(int row);
    int panelRow() const;
    void hideEditors();
    void renumberRows();

    // Saving.
    bool checkRow(int row);
    masterdata::categories::Category categoryOfRow(int row) const;
    bool writeRow(int row);
    void reloadRow(int row);
    void refuse(int row, int col, const QString &message, int buttons);

    // The saved rows as they were read or last written, by ID: an update
    // names this state, so that a row another workstation changed since is
    // not overwritten.
    QHash<qint64, masterdata::categories::Category> asRead_;
    OleColorValue preview_ = vbWindowBackground;
    // The row the open panel (department, post, colour) or the cell editor
    // was opened over: what it writes, wherever the grid's row goes.
    int panelRow_ = 0;
    int editorRow_ = 0, editorCol_ = 0;
    bool shown_ = false;
};
