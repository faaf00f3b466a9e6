/*
 * Runs an editing grid whose content is rebuilt from data: paint() writes a heading at grid row 0,
 * item i at grid row i + 1 and entry_ on the last row. Clicks pass through click(), which lays a
 * picker button over the current cell; the button opens the tree or the list, and the choice is
 * written to the row currentRow() points at. Edits change the data first, then repaint, then
 * choose the current cell again. The item rows themselves are reached only through the virtual
 * methods, while the unfinished entry row is kept here.
 */
#include "funds/DepartmentPostGrid.h"

#include "funds/FundListFrame.h"
#include "core/FormKit.h"
#include "masterdata/DepartmentTree.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"

#include <QPushButton>
#include <algorithm>

namespace funds {

namespace {

constexpr OleColorValue kEndedColour = RGB(128, 128, 128);

// "code name", or the code with the style's mark when it has gone.
QString cellText(const QString &code, const QString &name, bool gone, const QString &goneMark) {
    // An empty code gives an empty cell even when the row is marked gone, so no mark stands there
    // without a code.
    return code.isEmpty() ? QString() : code + QLatin1Char(' ') + (gone ? goneMark : name);
}

}  // namespace

// The grid is the context object of the connections, so they end with the grid and not with this
// object. This object must therefore live for as long as the controls can still send signals.
DepartmentPostGridBase::DepartmentPostGridBase(const db::Db &db, Controls c, const QString &holderHeading, Style style)
    : db_(db), c_(c), style_(std::move(style)) {
    FlexGrid *g = c_.grid;
    g->setFormatString(!style_.format.isEmpty()
                           ? style_.format
                           : QStringLiteral("序  |<部门                               |<岗位                              |<") +
                                 holderHeading + QStringLiteral("  |"));
    for (int col = colNo; col <= colId; ++col)
        g->setFixedAlignment(col, flexAlignCenterCenter);
    g->setColWidth(colId, 0);
    g->setRows(1);
    for (QWidget *w : {static_cast<QWidget *>(c_.departmentButton), static_cast<QWidget *>(c_.postButton),
                       static_cast<QWidget *>(c_.departmentTree), static_cast<QWidget *>(c_.postList)})
        w->hide();
    QObject::connect(g, &FlexGrid::Click, g, [this] { click(); });
    QObject::connect(g, &FlexGrid::Scroll, g, [this] { hidePickers(); });
    QObject::connect(c_.departmentButton, &QPushButton::clicked, g, [this] { toggleDepartmentPicker(); });
    // Opening the post list and choosing a department both load posts from the database. They run
    // in guarded() so that a DbError is shown to the user instead of leaving the slot.
    QObject::connect(c_.postButton, &QPushButton::clicked, g, [this] { guarded([this] { togglePostPicker(); }); });
    QObject::connect(c_.departmentTree, &TreeView::NodeClick, g,
                     [this](Node *n) { guarded([this, n] { chooseDepartment(n); }); });
    QObject::connect(c_.postList, &ListBox::Click, g, [this] { choosePost(c_.postList->ListIndex()); });
}

// Drops a department still pending in the entry row. The paint comes first because the entry row
// must exist before it can be made current.
void DepartmentPostGridBase::showNewRows() {
    entry_ = PostPlace();
    paint();
    goToEntryRow();
}

// Looks at item rows only: a department chosen in the entry row without a post is not counted.
bool DepartmentPostGridBase::hasIncompleteRow() const {
    for (int i = 0; i < itemCount(); ++i)
        if (!item(i).isComplete())
            return true;
    return false;
}

int DepartmentPostGridBase::entryRow() const { return itemCount() + 1; }

int DepartmentPostGridBase::currentItem() const {
    const int r = c_.grid->Row();
    // With 3 items, grid rows 1 to 3 give 0 to 2; the heading (row 0) and the entry row (row 4)
    // give -1.
    return r >= 1 && r < entryRow() ? r - 1 : -1;
}

// The pointer leads into the row storage or to entry_. Use it before rows are appended, swapped or
// removed, as it may then point to another row or to none.
PostPlace *DepartmentPostGridBase::currentRow() {
    const int i = currentItem();
    return i >= 0 ? &item(i) : &entry_;
}

void DepartmentPostGridBase::paint() {
    FlexGrid *g = c_.grid;
    g->setRedraw(false);
    g->setRows(1);
    const auto addRow = [this, g](const QString &no, const PostPlace &r, const QString &key) {
        g->AddItem(no + QLatin1Char('\t') +
                   cellText(r.departmentCode, r.departmentName, r.departmentGone, style_.departmentGone) +
                   QLatin1Char('\t') + cellText(r.postCode, r.postName, r.postGone, style_.postGone) +
                   QLatin1Char('\t') + r.holderName + QLatin1Char('\t') + key);
        const int row = g->Rows() - 1;
        // Gone takes precedence over ended: a row that is both gets the style's gone colour.
        if (r.isGone())
            kit::paintRow(g, row, colDepartment, vbWindowBackground, style_.goneColour);
        else if (r.ended)
            kit::paintRow(g, row, colDepartment, vbWindowBackground, kEndedColour);
    };
    for (int i = 0; i < itemCount(); ++i)
        addRow(QString::number(i + 1), item(i), itemKey(i));
    // The entry row gets its number only once a department is chosen in it, and its key stays
    // empty because it is not an item yet.
    addRow(entry_.departmentCode.isEmpty() ? QString() : QString::number(itemCount() + 1), entry_, QString());
    g->setRedraw(true);
}

void DepartmentPostGridBase::selectCell(int gridRow, int col) {
    c_.grid->setRow(gridRow);
    c_.grid->setCol(col);
    click();
}

void DepartmentPostGridBase::goToEntryRow() { selectCell(entryRow(), colDepartment); }

void DepartmentPostGridBase::hidePickers() {
    c_.departmentTree->hide();
    c_.postList->hide();
}

// The buttons and pickers are hidden before the read-only check, so a click in a read-only grid
// also clears those left from earlier. Only the department and post columns get a button.
void DepartmentPostGridBase::click() {
    hidePickers();
    c_.departmentButton->hide();
    c_.postButton->hide();
    if (onClick)
        onClick();
    if (readOnly_)
        return;
    const int col = c_.grid->Col();
    if (col == colDepartment)
        placeButton(c_.departmentButton);
    else if (col == colPost)
        placeButton(c_.postButton);
    if (onRowButtons)
        onRowButtons(currentItem() >= 0);
}

void DepartmentPostGridBase::placeButton(QPushButton *b) {
    placeCellButton(c_.grid, b, style_.buttonWidth, style_.buttonsFitCell ? 0 : style_.buttonWidth);
}

// Grid positions are pixels and cell positions twips, so the sum is made in twips and converted
// back at the end. The picker goes below the cell, or above it when it would pass the page's
// bottom. For a cell at 3000, 300 high, and a picker of 2400 on a page of 5000, 3300 + 2400 is too
// much, so the top becomes 600.
void DepartmentPostGridBase::placePicker(QWidget *picker) {
    const FlexGrid *g = c_.grid;
    const int left = toTwips(g->x()) + g->CellLeft();
    int top = toTwips(g->y()) + g->CellTop() + g->CellHeight();
    const int height = toTwips(picker->height());
    if (top + height > toTwips(c_.page->height()))
        top = toTwips(g->y()) + g->CellTop() - height;
    picker->move(tw(left), tw(std::max(0, top)));
}

void DepartmentPostGridBase::toggleDepartmentPicker() {
    c_.postList->hide();
    if (c_.departmentTree->isVisible()) {
        c_.departmentTree->hide();
        return;
    }
    placePicker(c_.departmentTree);
    c_.departmentTree->show();
    c_.departmentTree->raise();
}

void DepartmentPostGridBase::togglePostPicker() {
    c_.departmentTree->hide();
    if (c_.postList->isVisible()) {
        c_.postList->hide();
        return;
    }
    // Only the posts of the row's own department are offered.
    fillPostList(currentRow()->departmentCode);
    placePicker(c_.postList);
    c_.postList->show();
    c_.postList->raise();
}

// Keeps posts_ and the list box in the same order, since choosePost() uses the list index as an
// index into posts_. The load comes first: if it throws, both still hold the previous posts.
// Without a department the list is emptied and no query is run.
void DepartmentPostGridBase::fillPostList(const QString &departmentCode) {
    posts_ = departmentCode.isEmpty()
                 ? std::vector<DepartmentPost>()
                 : loadDepartmentPosts(db_, departmentCode, PostsOffered::Live, style_.postOrder);
    c_.postList->Clear();
    for (const DepartmentPost &p : posts_)
        c_.postList->AddItem(p.text(style_.beforeHolder));
}

void DepartmentPostGridBase::chooseDepartment(Node *node) {
    if (!node || readOnly_)
        return;
    PostPlace *r = currentRow();
    const QString code = masterdata::departmentCodeFromKey(node->Key());
    r->departmentCode = code;
    // Takes all the text after the first space, so a name with spaces stays whole: "0101 Head
    // Office" gives "Head Office".
    r->departmentName = node->Text().section(QLatin1Char(' '), 1);
    r->departmentGone = false;
    // A new department empties the post; a stored row keeps its image.
    r->postCode.clear();
    r->postName.clear();
    r->holderName.clear();
    r->postGone = false;
    // The current cell is noted before paint() rebuilds the rows and then set directly, not
    // through selectCell(), so the click rule and its callbacks do not run. In the entry row the
    // department stays in entry_ until a post is chosen.
    const int row = c_.grid->Row(), col = c_.grid->Col();
    paint();
    c_.grid->setRow(row);
    c_.grid->setCol(col);
    fillPostList(code);
    c_.departmentTree->hide();
}

// Ignores an index outside posts_ and a row without a department, so a post is never set on its
// own.
void DepartmentPostGridBase::choosePost(int listIndex) {
    if (readOnly_ || listIndex < 0 || listIndex >= int(posts_.size()))
        return;
    PostPlace *r = currentRow();
    if (r->departmentCode.isEmpty())
        return;
    const DepartmentPost &p = posts_[size_t(listIndex)];
    r->postCode = p.post.code;
    r->postName = p.post.name;
    r->holderName = p.holderName;
    r->postGone = false;
    // On the entry row r points at entry_, which is complete by now. It is copied into the items
    // and then emptied for the next one: with 2 items the entry was grid row 3, and afterwards the
    // entry row is 4.
    if (currentItem() < 0) {
        appendItem(entry_);
        entry_ = PostPlace();
    }
    paint();
    c_.postList->hide();
    goToEntryRow();
}

bool DepartmentPostGridBase::moveUp() {
    const int i = currentItem();
    if (i <= 0)
        return false;
    swapItems(i, i - 1);
    paint();
    // Item i now has index i - 1, which is grid row i: the item of grid row 3 (i = 2) is selected
    // again in row 2.
    selectCell(i, c_.grid->Col());
    return true;
}

bool DepartmentPostGridBase::moveDown() {
    const int i = currentItem();
    if (i < 0 || i + 1 >= itemCount())
        return false;
    swapItems(i, i + 1);
    paint();
    // Item i now has index i + 1, which is grid row i + 2: the item of grid row 2 (i = 1) is
    // selected again in row 3.
    selectCell(i + 2, c_.grid->Col());
    return true;
}

void DepartmentPostGridBase::removeCurrent(AfterRemoval after) {
    const int i = currentItem();
    if (i < 0)
        return;
    removeItem(i);
    paint();
    if (after == AfterRemoval::EntryRow) {
        goToEntryRow();
        return;
    }
    // The next item has moved up into grid row i + 1; when the last item was removed, that row is
    // the entry row. click() is not run here, so onClick is not called and no picker button
    // appears.
    c_.grid->setRow(std::min(i + 1, entryRow()));
    hidePickers();
    c_.departmentButton->hide();
    c_.postButton->hide();
    if (onRowButtons)
        onRowButtons(currentItem() >= 0);
}

// Does nothing on the entry row. The cell is selected again because paint() has rebuilt the rows.
void DepartmentPostGridBase::setCurrentEnded(bool on) {
    const int i = currentItem();
    if (i < 0)
        return;
    item(i).ended = on;
    paint();
    selectCell(i + 1, c_.grid->Col());
}

}  // namespace funds
