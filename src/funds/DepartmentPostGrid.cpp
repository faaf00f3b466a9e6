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
    return code.isEmpty() ? QString() : code + QLatin1Char(' ') + (gone ? goneMark : name);
}

}  // namespace

DepartmentPostGrid::DepartmentPostGrid(const db::Db &db, Controls c, const QString &holderHeading, Style style)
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
    QObject::connect(c_.postButton, &QPushButton::clicked, g, [this] { guarded([this] { togglePostPicker(); }); });
    QObject::connect(c_.departmentTree, &TreeView::NodeClick, g,
                     [this](Node *n) { guarded([this, n] { chooseDepartment(n); }); });
    QObject::connect(c_.postList, &ListBox::Click, g, [this] { choosePost(c_.postList->ListIndex()); });
}

void DepartmentPostGrid::setRows(std::vector<PostRow> rows) {
    rows_ = std::move(rows);
    removed_.clear();
    entry_ = PostRow();
    paint();
    goToEntryRow();
}

std::vector<qint64> DepartmentPostGrid::removedIds() const {
    std::vector<qint64> ids;
    for (const PostRow &r : removed_)
        ids.push_back(r.id);
    return ids;
}

bool DepartmentPostGrid::hasIncompleteRow() const {
    return std::any_of(rows_.begin(), rows_.end(), [](const PostRow &r) { return !r.isComplete(); });
}

int DepartmentPostGrid::entryRow() const { return int(rows_.size()) + 1; }

int DepartmentPostGrid::currentItem() const {
    const int r = c_.grid->Row();
    return r >= 1 && r < entryRow() ? r - 1 : -1;
}

PostRow *DepartmentPostGrid::currentRow() {
    const int i = currentItem();
    return i >= 0 ? &rows_[size_t(i)] : &entry_;
}

void DepartmentPostGrid::paint() {
    FlexGrid *g = c_.grid;
    g->setRedraw(false);
    g->setRows(1);
    const auto addRow = [this, g](const QString &no, const PostRow &r) {
        g->AddItem(no + QLatin1Char('\t') +
                   cellText(r.departmentCode, r.departmentName, r.departmentGone, style_.departmentGone) +
                   QLatin1Char('\t') + cellText(r.postCode, r.postName, r.postGone, style_.postGone) +
                   QLatin1Char('\t') + r.holderName + QLatin1Char('\t') + (r.id ? QString::number(r.id) : QString()));
        const int row = g->Rows() - 1;
        if (r.isGone())
            kit::paintRow(g, row, colDepartment, vbWindowBackground, style_.goneColour);
        else if (r.ended)
            kit::paintRow(g, row, colDepartment, vbWindowBackground, kEndedColour);
    };
    for (size_t i = 0; i < rows_.size(); ++i)
        addRow(QString::number(i + 1), rows_[i]);
    addRow(entry_.departmentCode.isEmpty() ? QString() : QString::number(rows_.size() + 1), entry_);
    g->setRedraw(true);
}

void DepartmentPostGrid::selectCell(int gridRow, int col) {
    c_.grid->setRow(gridRow);
    c_.grid->setCol(col);
    click();
}

void DepartmentPostGrid::goToEntryRow() { selectCell(entryRow(), colDepartment); }

void DepartmentPostGrid::hidePickers() {
    c_.departmentTree->hide();
    c_.postList->hide();
}

void DepartmentPostGrid::click() {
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

void DepartmentPostGrid::placeButton(QPushButton *b) {
    placeCellButton(c_.grid, b, style_.buttonWidth, style_.buttonsFitCell ? 0 : style_.buttonWidth);
}

void DepartmentPostGrid::placePicker(QWidget *picker) {
    const FlexGrid *g = c_.grid;
    const int left = toTwips(g->x()) + g->CellLeft();
    int top = toTwips(g->y()) + g->CellTop() + g->CellHeight();
    const int height = toTwips(picker->height());
    if (top + height > toTwips(c_.page->height()))
        top = toTwips(g->y()) + g->CellTop() - height;
    picker->move(tw(left), tw(std::max(0, top)));
}

void DepartmentPostGrid::toggleDepartmentPicker() {
    c_.postList->hide();
    if (c_.departmentTree->isVisible()) {
        c_.departmentTree->hide();
        return;
    }
    placePicker(c_.departmentTree);
    c_.departmentTree->show();
    c_.departmentTree->raise();
}

void DepartmentPostGrid::togglePostPicker() {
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

void DepartmentPostGrid::fillPostList(const QString &departmentCode) {
    posts_ = departmentCode.isEmpty()
                 ? std::vector<DepartmentPost>()
                 : loadDepartmentPosts(db_, departmentCode, PostsOffered::Live, style_.postOrder);
    c_.postList->Clear();
    for (const DepartmentPost &p : posts_)
        c_.postList->AddItem(p.text(style_.beforeHolder));
}

void DepartmentPostGrid::chooseDepartment(Node *node) {
    if (!node || readOnly_)
        return;
    PostRow *r = currentRow();
    const QString code = masterdata::departmentCodeFromKey(node->Key());
    r->departmentCode = code;
    r->departmentName = node->Text().section(QLatin1Char(' '), 1);
    r->departmentGone = false;
    // A new department empties the post; a stored row keeps its ID.
    r->postCode.clear();
    r->postName.clear();
    r->holderName.clear();
    r->postGone = false;
    const int row = c_.grid->Row(), col = c_.grid->Col();
    paint();
    c_.grid->setRow(row);
    c_.grid->setCol(col);
    fillPostList(code);
    c_.departmentTree->hide();
}

void DepartmentPostGrid::choosePost(int listIndex) {
    if (readOnly_ || listIndex < 0 || listIndex >= int(posts_.size()))
        return;
    PostRow *r = currentRow();
    if (r->departmentCode.isEmpty())
        return;
    const DepartmentPost &p = posts_[size_t(listIndex)];
    r->postCode = p.post.code;
    r->postName = p.post.name;
    r->holderName = p.holderName;
    r->postGone = false;
    if (currentItem() < 0) {
        rows_.push_back(entry_);
        entry_ = PostRow();
    }
    paint();
    c_.postList->hide();
    goToEntryRow();
}

bool DepartmentPostGrid::moveUp() {
    const int i = currentItem();
    if (i <= 0)
        return false;
    std::swap(rows_[size_t(i)], rows_[size_t(i - 1)]);
    paint();
    selectCell(i, c_.grid->Col());
    return true;
}

bool DepartmentPostGrid::moveDown() {
    const int i = currentItem();
    if (i < 0 || i + 1 >= int(rows_.size()))
        return false;
    std::swap(rows_[size_t(i)], rows_[size_t(i + 1)]);
    paint();
    selectCell(i + 2, c_.grid->Col());
    return true;
}

void DepartmentPostGrid::removeCurrent(AfterRemoval after) {
    const int i = currentItem();
    if (i < 0)
        return;
    if (rows_[size_t(i)].id != 0)
        removed_.push_back(rows_[size_t(i)]);
    rows_.erase(rows_.begin() + i);
    paint();
    if (after == AfterRemoval::EntryRow) {
        goToEntryRow();
        return;
    }
    c_.grid->setRow(std::min(i + 1, entryRow()));
    hidePickers();
    c_.departmentButton->hide();
    c_.postButton->hide();
    if (onRowButtons)
        onRowButtons(currentItem() >= 0);
}

void DepartmentPostGrid::setCurrentEnded(bool on) {
    const int i = currentItem();
    if (i < 0)
        return;
    rows_[size_t(i)].ended = on;
    paint();
    selectCell(i + 1, c_.grid->Col());
}

}  // namespace funds
