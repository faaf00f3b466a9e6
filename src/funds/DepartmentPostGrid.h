#pragma once
#include "funds/DepartmentPosts.h"
#include "funds/QuotaPlanData.h"
#include "platform/util/ColourValue.h"

#include <QString>
#include <functional>
#include <vector>

class FlexGrid;
class ListBox;
class Node;
class QPushButton;
class QWidget;
class TreeView;

namespace funds {

// Where the windows' grids differ in look; the defaults are those of the
// school-funds route settings.
struct DepartmentPostGridStyle {
    // The header's whole format string (the holder's heading included);
    // empty: 序, 部门, 岗位 and the holder's heading at the usual widths.
    QString format;
    QString departmentGone = QStringLiteral("(部门已撤销)");  // shown after the code
    QString postGone = QStringLiteral("(岗位已不在该部门)");
    OleColorValue goneColour = RGB(192, 0, 0);
    int buttonWidth = 255;        // twips
    bool buttonsFitCell = false;  // the buttons take the cell's height; otherwise they are square
    // The post picker: in which order, and what stands between a post's name
    // and its holder's ("code name  [holder]").
    PostOrder postOrder = PostOrder::LengthThenCode;
    QString beforeHolder = QStringLiteral("  [");
};

// An editing grid of department posts (an approval route, the handler posts
// of a fund) with its pickers: columns 序, 部门, 岗位, the holder and a hidden
// ID; the item rows come from a list of PostRow and are followed by one entry
// row. A department is chosen in a row from a "…" button over its 部门 cell
// (a flat department tree), then a post from a "…" button over its 岗位 cell
// (the posts of that row's department only). Choosing a post in the entry
// row makes it an item row. Rows whose department or post has gone are
// shown marked.
//
// The grid keeps its rows as data and paints from them; the window reads
// rows() when it saves and removedRows() for the stored rows taken out.
class DepartmentPostGrid {
public:
    enum Column : int { colNo = 0, colDepartment = 1, colPost = 2, colHolder = 3, colId = 4 };

    struct Controls {
        QWidget *page;             // the panel the grid lies on
        FlexGrid *grid;
        QPushButton *departmentButton;
        QPushButton *postButton;
        TreeView *departmentTree;  // filled by the window
        ListBox *postList;
    };

    using Style = DepartmentPostGridStyle;

    DepartmentPostGrid(const db::Db &db, Controls c, const QString &holderHeading, Style style = {});

    // Runs when a click leaves the row buttons to be enabled (an item row
    // is current) or disabled.
    std::function<void(bool itemRow)> onRowButtons;
    // Runs at every click before anything else (hide the window's own pickers).
    std::function<void()> onClick;

    void setRows(std::vector<PostRow> rows);  // also forgets removed rows
    void clear() { setRows({}); }
    const std::vector<PostRow> &rows() const { return rows_; }
    // The stored rows taken out, as they were read, and their IDs.
    const std::vector<PostRow> &removedRows() const { return removed_; }
    std::vector<qint64> removedIds() const;
    bool hasIncompleteRow() const;

    // While read-only a click shows no picker and the row buttons keep their state.
    void setReadOnly(bool on) { readOnly_ = on; }
    bool isReadOnly() const { return readOnly_; }

    // The item row that is current (0-based), or -1 on the entry row.
    int currentItem() const;
    PostRow *currentRow();
    void selectCell(int gridRow, int col);  // makes the cell current and runs the click rule
    void click();
    void toggleDepartmentPicker();
    void togglePostPicker();
    void chooseDepartment(Node *node);
    void choosePost(int listIndex);
    bool moveUp();
    bool moveDown();
    // Where the current row is after a removal: the entry row (the click rule
    // run there), or the row that took the removed one's place, the picker
    // buttons hidden and the row buttons following it.
    enum class AfterRemoval { EntryRow, SameRow };
    // Takes the current item row out (a stored one is remembered in removedRows).
    void removeCurrent(AfterRemoval after = AfterRemoval::EntryRow);
    // Marks the current item row ended or not; repaints.
    void setCurrentEnded(bool on);
    void hidePickers();
    void paint();

private:
    int entryRow() const;
    void placeButton(QPushButton *b);
    void placePicker(QWidget *picker);
    void goToEntryRow();
    void fillPostList(const QString &departmentCode);

    db::Db db_;
    Controls c_;
    Style style_;
    std::vector<PostRow> rows_;
    std::vector<PostRow> removed_;
    PostRow entry_;  // a department chosen in the entry row
    std::vector<DepartmentPost> posts_;  // what the post list shows
    bool readOnly_ = false;
};

}  // namespace funds
