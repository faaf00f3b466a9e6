#pragma once
#include "funds/PictureButtons.h"
#include "funds/ResearchProjectData.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <map>

// The windows that keep the research projects' category and level lists
// (frm课题类别设置, frm课题级别设置): one grid typed in place, 保存 for
// the current row (a change, or a new entry on the blank last row), 删除
// and 退出. The two differ only in their table and texts.
class ProjectCodeListWindow : public Form {
public:
    struct Texts {
        funds::research::CodeList list;
        const char *caption;      // window caption
        const char *title;        // title label
        const char *heading;      // grid format string
        const char *emptyEntry;   // message for an empty new entry
        const char *deleteWhat;   // "类别" / "级别" in the delete question
    };

    explicit ProjectCodeListWindow(const Texts &texts);

    enum : int { colNo = 0, colText = 1, colId = 2 };
    enum : int { btnSave = 0, btnDelete, btnExit };

    PictureBox *Picture1;
    QLabel *Label1_0;
    funds::PictureButton Picture2[3];  // 保存 删除 退出 (Label5)
    FlexGrid *MSFlexGrid1;
    QLineEdit *Text1;
    StatusBar *StatusBar1;

    void MSFlexGrid1_Click();
    void Picture2_Click(int index);
    void clickCell(int row, int col);

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;

protected:
    // What the list's own kind of entry does (ProjectCodeList below): reads
    // the list into the grid, saves the current row, deletes it.
    virtual void fill() = 0;
    virtual void save() = 0;
    virtual void remove() = 0;

    void goToEntryRow();
    bool isStored(int row) const { return !MSFlexGrid1->TextMatrix(row, colId).isEmpty(); }
    qint64 keyOf(int row) const { return MSFlexGrid1->TextMatrix(row, colId).toLongLong(); }
    // Tells that another workstation changed the entry and reads the list anew.
    void afterConflict(const db::WriteResult &result, QString text, qint64 key, QString filled);
    int rowOfKey(qint64 key) const;

    Texts texts_;

private:
    std::vector<funds::PictureButton> bar_;
};

// The window of one list, with the entries as read: what its writes compare.
template <funds::research::CodeList L>
class ProjectCodeList : public ProjectCodeListWindow {
public:
    using ProjectCodeListWindow::ProjectCodeListWindow;

protected:
    void fill() override;
    void save() override;
    void remove() override;

private:
    void showSaved(int r, const funds::research::CodeEntry<L> &saved);

    std::map<qint64, funds::research::CodeEntry<L>> asRead_;
};
