/*
 * Centres windows, fits grid columns and rows to their texts, and turns wheel events into row
 * steps. Centring happens at once or waits in an event filter until the window is shown in its
 * frame. The widening functions share widenColumnTo, which keeps the grow-only rule, while
 * AutoFitGridColumns sets widths outright. The wheel functions share one static hook with two
 * grids: the one whose events are caught and the one that is scrolled.
 */
#include "core/WindowHelpers.h"

#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/forms/Form.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QWheelEvent>

namespace {

void centreNow(Form *w) {
    QMdiArea *area = Form::mdiArea();
    if (w->subWindow() && area) {
        const float left = (toTwips(area->viewport()->width()) - w->WidthTw()) / 2.0f;
        const float top = (toTwips(area->viewport()->height()) - w->HeightTw()) / 2.0f;
        w->MoveTw(int(left), int(top));
        return;
    }
    // A window outside the area moves in screen coordinates, so the area's corner is mapped to the
    // screen; a child above needs no such offset.
    QRect box;
    if (area)
        box = QRect(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
    else if (QScreen *s = QGuiApplication::primaryScreen())
        box = s->availableGeometry();
    const float left = toTwips(box.x()) + (toTwips(box.width()) - w->WidthTw()) / 2.0f;
    const float top = toTwips(box.y()) + (toTwips(box.height()) - w->HeightTw()) / 2.0f;
    w->MoveTw(int(left), int(top));
}

// Centres a document child the first time it is shown in its frame.
class CentreOnShow : public QObject {
public:
    // The form is the parent, so the filter goes with it if it is never shown.
    explicit CentreOnShow(Form *f) : QObject(f), form_(f) { f->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Show && form_->subWindow()) {
            centreNow(form_);
            // Deleted later because this object's own method is still running; removing the filter
            // keeps later shows from centring again.
            deleteLater();
            form_->removeEventFilter(this);
        }
        return false;
    }

private:
    Form *form_;
};

class WheelHook : public QObject {
public:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() != QEvent::Wheel || !wheelGrid)
            return false;
        auto *w = static_cast<QWheelEvent *>(e);
        const int delta = w->angleDelta().y();
        if (delta == 0 && w->angleDelta().x() != 0)
            return false;  // a sideways wheel keeps the grid's own handling
        WheelStep(wheelGrid, delta);
        return true;
    }
    // Both pointers turn null by themselves when their grid is destroyed.
    QPointer<FlexGrid> hooked;
    QPointer<FlexGrid> wheelGrid;
};

// Created on first use and never deleted, so it outlives every grid it filters.
WheelHook &hook() {
    static WheelHook *h = new WheelHook;
    return *h;
}

}  // namespace

void CenterInMdi(Form *window) {
    if (!window)
        return;
    if (window->isMdiChild() && Form::mdiArea() && !window->subWindow() && !window->isModalShown())
        new CentreOnShow(window);
    else
        centreNow(window);
}

// Both measure each column's widest text once (FlexGrid::widestTextPx)
// rather than every cell: the width is the same, and a list of thousands of
// rows is widened in a few milliseconds.
void AutoFitGridColumns(FlexGrid *grid, QWidget *fontSource) {
    if (!grid || !fontSource || grid->Rows() == 0)
        return;
    for (int c = 0; c < grid->Cols(); ++c) {
        // Set without comparing, so a column can also become narrower here.
        if (grid->FixedAlignment(c) != flexAlignGeneral)
            grid->setColWidth(c, toTwips(grid->widestTextPx(c, fontSource->font())) + 90);
    }
}

namespace {

// Widens a column to a text `px` wide; whether it grew.
bool widenColumnTo(FlexGrid *grid, int c, int px) {
    // At 15 twips a pixel, a text of 100 pixels needs 101 * 15 + 90 = 1605.
    const int text = toTwips(px + 1) + 90;
    if (text <= grid->ColWidth(c))
        return false;
    grid->setColWidth(c, text);
    return true;
}

}  // namespace

bool WidenGridColumnsToText(FlexGrid *grid, std::initializer_list<int> cols) {
    bool grew = false;
    for (int c : cols) {
        // The call stands before "|| grew": the other way round, the first column that grew would
        // keep the later ones from being widened.
        if (c >= 0 && c < grid->Cols())
            grew = widenColumnTo(grid, c, grid->widestTextPx(c, grid->font())) || grew;
    }
    return grew;
}

// Only the listed columns get a measurer. The headings are read now, so they must be in the grid
// already, and a column added later is ignored by add().
GridTextWidths::GridTextWidths(FlexGrid *grid, std::initializer_list<int> cols) : grid_(grid) {
    widths_.resize(size_t(std::max(0, grid->Cols())));
    for (int c : cols) {
        if (c < 0 || c >= grid->Cols())
            continue;
        widths_[size_t(c)].emplace(grid->font());
        for (int r = 0; r < grid->FixedRows(); ++r)
            widths_[size_t(c)]->add(grid->TextMatrix(r, c));
    }
}

bool GridTextWidths::widen() {
    bool grew = false;
    for (int c = 0; c < int(widths_.size()); ++c) {
        if (widths_[size_t(c)])
            grew = widenColumnTo(grid_, c, widths_[size_t(c)]->px()) || grew;
    }
    return grew;
}

void FitGridRowToText(FlexGrid *grid, int row, std::initializer_list<int> cols) {
    if (row < 0 || row >= grid->Rows())
        return;
    const QFontMetrics fm(grid->font());
    int lines = 1;
    for (int c : cols) {
        if (c < 0 || c >= grid->Cols())
            continue;
        // An empty cell still counts as one line, and a trailing line break adds one: "a\nb\n"
        // makes three.
        const QStringList text = grid->TextMatrix(row, c).split(QLatin1Char('\n'));
        lines = std::max(lines, int(text.size()));
        int widest = 0;
        for (const QString &line : text)
            widest = std::max(widest, fm.horizontalAdvance(line));
        widenColumnTo(grid, c, widest);
    }
    const int height = toTwips(fm.lineSpacing() * lines) + 40;
    if (height > grid->RowHeight(row))
        grid->setRowHeight(row, height);
}

void HookMouseWheel(FlexGrid *grid) {
    if (!grid || hook().hooked == grid)
        return;
    // One filter object serves one grid at a time; without this the former grid would go on
    // driving the wheel grid.
    UnhookMouseWheel();
    hook().hooked = grid;
    // A scroll area receives its wheel events through the viewport, so the filter sits there.
    grid->viewport()->installEventFilter(&hook());
}

void UnhookMouseWheel() {
    if (FlexGrid *g = hook().hooked)
        g->viewport()->removeEventFilter(&hook());
    hook().hooked = nullptr;
}

FlexGrid *HookedGrid() { return hook().hooked; }
void setWheelGrid(FlexGrid *grid) { hook().wheelGrid = grid; }
FlexGrid *WheelGrid() { return hook().wheelGrid; }

void WheelStep(FlexGrid *grid, int delta) {
    if (!grid)
        return;
    if (delta < 0) {
        // Measured before scrolling: with 11 rows, top row 5 and rows 5 to 9 visible, i ends at
        // 10, the last row, and the top goes to 7. With every row down to the end visible, i is 11
        // and the top moves by one.
        int i = grid->TopRow();
        while (i < grid->Rows() && grid->RowIsVisible(i))
            ++i;
        grid->setTopRow(grid->TopRow() + 1);
        if (i == grid->Rows() - 1)
            grid->setTopRow(grid->TopRow() + 1);
    } else if (grid->TopRow() > 0) {
        grid->setTopRow(grid->TopRow() - 1);
    }
}
