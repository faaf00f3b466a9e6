#pragma once
#include "funds/DepartmentPosts.h"
#include "funds/QuotaPlanData.h"
#include "platform/util/ColourValue.h"

#include <QString>
#include <functional>
#include <utility>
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
// ID; the item rows come from a list of rows (PostRow, or PostRowOf a kind
// of row) and are followed by one entry row. A department is chosen in a
// row from a "…" button over its 部门 cell (a flat department tree), then a
// post from a "…" button over its 岗位 cell (the posts of that row's
// department only). Choosing a post in the entry row makes it an item row.
// Rows whose department or post has gone are shown marked.
//
// The grid keeps its rows as data and paints from them; the window reads
// rows() when it saves and removedRows() for the stored rows taken out.
// DepartmentPostGrid<Row> below keeps the rows; this part is all the rest.
class DepartmentPostGridBase {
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

    DepartmentPostGridBase(const db::Db &db, Controls c, const QString &holderHeading, Style style = {});
    virtual ~DepartmentPostGridBase() = default;
    DepartmentPostGridBase(const DepartmentPostGridBase &) = delete;
    DepartmentPostGridBase &operator=(const DepartmentPostGridBase &) = delete;

    // Runs when a click leaves the row buttons to be enabled (an item row
    // is current) or disabled.
    std::function<void(bool itemRow)> onRowButtons;
    // Runs at every click before anything else (hide the window's own pickers).
    std::function<void()> onClick;

    bool hasIncompleteRow() const;
    // The item rows as the grid shows them.
    int size() const { return itemCount(); }
    const PostPlace &at(int i) const { return item(i); }

    // While read-only a click shows no picker and the row buttons keep their state.
    void setReadOnly(bool on) { readOnly_ = on; }
    bool isReadOnly() const { return readOnly_; }

    // The item row that is current (0-based), or -1 on the entry row.
    int currentItem() const;
    // Where the current row stands (the entry row's while none is current).
    PostPlace *currentRow();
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

protected:
    // Shows the rows just given, with an empty entry row current.
    void showNewRows();

    // The item rows the grid shows, kept by DepartmentPostGrid<Row>.
    virtual int itemCount() const = 0;
    virtual PostPlace &item(int i) = 0;
    virtual const PostPlace &item(int i) const = 0;
    virtual QString itemKey(int i) const = 0;  // empty for a new row
    virtual void appendItem(const PostPlace &place) = 0;
    virtual void swapItems(int i, int j) = 0;
    virtual void removeItem(int i) = 0;

private:
    int entryRow() const;
    void placeButton(QPushButton *b);
    void placePicker(QWidget *picker);
    void goToEntryRow();
    void fillPostList(const QString &departmentCode);

    db::Db db_;
    Controls c_;
    Style style_;
    PostPlace entry_;  // a department chosen in the entry row
    std::vector<DepartmentPost> posts_;  // what the post list shows
    bool readOnly_ = false;
};

template <class Row>
class DepartmentPostGrid : public DepartmentPostGridBase {
public:
    using DepartmentPostGridBase::DepartmentPostGridBase;

    void setRows(std::vector<Row> rows) {  // also forgets removed rows
        rows_ = std::move(rows);
        removed_.clear();
        showNewRows();
    }
    void clear() { setRows({}); }
    const std::vector<Row> &rows() const { return rows_; }
    // The stored rows taken out, as they were read, and their keys.
    const std::vector<Row> &removedRows() const { return removed_; }
    std::vector<qint64> removedIds() const {
        std::vector<qint64> ids;
        for (const Row &r : removed_)
            ids.push_back(r.key());
        return ids;
    }
    // The current item row; nothing on the entry row.
    const Row *currentItemRow() const {
        const int i = currentItem();
        return i >= 0 ? &rows_[size_t(i)] : nullptr;
    }

private:
    int itemCount() const override { return int(rows_.size()); }
    PostPlace &item(int i) override { return rows_[size_t(i)]; }
    const PostPlace &item(int i) const override { return rows_[size_t(i)]; }
    QString itemKey(int i) const override {
        const Row &r = rows_[size_t(i)];
        return r.isStored() ? QString::number(r.key()) : QString();
    }
    void appendItem(const PostPlace &place) override {
        Row r;
        static_cast<PostPlace &>(r) = place;
        rows_.push_back(std::move(r));
    }
    void swapItems(int i, int j) override { std::swap(rows_[size_t(i)], rows_[size_t(j)]); }
    void removeItem(int i) override {
        if (rows_[size_t(i)].isStored())
            removed_.push_back(rows_[size_t(i)]);
        rows_.erase(rows_.begin() + i);
    }

    std::vector<Row> rows_;
    std::vector<Row> removed_;
};

}  // namespace funds
