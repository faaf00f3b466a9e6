/*
 * Builds the list part shared by the fund windows and places its controls, in-cell editors and
 * drop-downs. Widget geometry is in pixels while grid cells and most constants are in twips, so
 * the helpers convert with toTwips(), tw() or placeTw(). listFrame() creates the controls with
 * starting positions, and layoutListFrame() fits them to the window's actual size. guarded() wraps
 * user actions so that database errors end in a message.
 */
#include "funds/FundListFrame.h"

#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/UserStatusBar.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/util/Dates.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace funds {

QLabel *heading(QWidget *parent, const QString &text, int left, int top, int width, int height) {
    QLabel *l = kit::label(parent, text, left, top, width, height);
    QFont f = l->font();
    f.setPointSize(12);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: rgb(255, 128, 0);"));
    return l;
}

ListFrame listFrame(QWidget *window, const QString &headingText, const QString &format, int idCol) {
    ListFrame f;
    f.heading = heading(window, headingText, 120, 120, 2400, 330);
    f.showEnded = new CheckBox(QStringLiteral("显示当前已结束的计划"), window);
    placeTw(f.showEnded, 9300, 120, 2800, 300);
    f.grid = new FlexGrid(window);
    f.grid->setFormatString(format);
    // Only the columns before idCol are centred; idCol itself gets width 0 but still carries its
    // text.
    for (int c = 0; c < idCol; ++c)
        f.grid->setFixedAlignment(c, flexAlignCenterCenter);
    f.grid->setColWidth(idCol, 0);
    f.grid->setRows(1);
    f.grid->setSelectionMode(flexSelectionByRow);
    placeTw(f.grid, 60, 480, 14000, 7000);
    f.status = core::addUserStatusBar(window);
    f.bar = new PictureBox(window);
    f.bar->setBorderStyle(0);
    // The buttons are children of the bar, so their positions count from its corner. Each is 1125
    // wide with a gap of 120: 120 + 1125 + 120 = 1365 for the second.
    f.add = kit::button(f.bar, QStringLiteral("新增"), 120, 60, 1125, 375);
    f.open = kit::button(f.bar, QStringLiteral("修改"), 1365, 60, 1125, 375);
    f.remove = kit::button(f.bar, QStringLiteral("删除"), 2610, 60, 1125, 375);
    f.start = kit::button(f.bar, QStringLiteral("计划执行"), 3855, 60, 1125, 375);
    f.quit = kit::button(f.bar, QStringLiteral("退出"), 5100, 60, 1125, 375);
    // These act on a chosen fund, and none is chosen yet.
    for (QPushButton *x : {f.open, f.remove, f.start})
        x->setEnabled(false);
    return f;
}

// Catches only db::DbError; other exceptions pass on to the caller. The hourglass is restored
// before the error is shown.
void guarded(const std::function<void()> &action) {
    try {
        action();
    } catch (const db::DbError &e) {
        kit::Hourglass().restore();
        core::showNumberedError(e);
    }
}

// The order matters: the bar is placed from the status bar's top, and the grid and panel from the
// bar's top. The grid keeps its position and only changes size.
void layoutListFrame(QWidget *window, StatusBar *status, PictureBox *bar, FlexGrid *grid, int stretchCol, int idCol,
                     QWidget *panel, int gapTw) {
    const int w = window->width(), h = window->height();
    const int statusHeight = status->sizeHint().height();
    status->setGeometry(0, h - statusHeight, w, statusHeight);
    bar->setGeometry(0, status->y() - tw(500), w, tw(500));
    grid->resize(std::max(0, w - grid->x() - tw(60)), std::max(0, bar->y() - grid->y() - tw(gapTw)));
    int others = 360;
    for (int c = 0; c < idCol; ++c)
        if (c != stretchCol)
            others += grid->ColWidth(c);
    // With a grid of 14000 twips and 5000 taken by the other columns, the stretch column gets
    // 14000 - 5360 = 8640.
    grid->setColWidth(stretchCol, std::max(500, toTwips(grid->width()) - others));
    grid->setColWidth(idCol, 0);
    // Clamped at 0 so that a panel larger than the space keeps its top left corner in view.
    panel->move(std::max(0, (w - panel->width()) / 2), std::max(0, (bar->y() - panel->height()) / 2));
}

void layOverCell(const FlexGrid *grid, QWidget *editor) {
    placeTw(editor, toTwips(grid->x()) + grid->CellLeft(), toTwips(grid->y()) + grid->CellTop(), grid->CellWidth(),
            grid->CellHeight());
    editor->show();
    editor->raise();
}

// Right-aligned in the cell: with the grid at 0, a cell at 1000 that is 2000 wide puts a 255 wide
// button at 2745.
void placeCellButton(const FlexGrid *grid, QWidget *button, int widthTw, int heightTw) {
    placeTw(button, toTwips(grid->x()) + grid->CellLeft() + grid->CellWidth() - widthTw,
            toTwips(grid->y()) + grid->CellTop(), widthTw, heightTw ? heightTw : grid->CellHeight());
    button->show();
    button->raise();
}

void toggleDropDown(QWidget *dropDown, const QWidget *button, const QWidget *area, int left, int gapTw) {
    if (dropDown->isVisible()) {
        dropDown->hide();
        return;
    }
    // The button's position is compared with the area's height, so the button and drop-down should
    // be placed in the area's coordinates. With a button at 220, 20 high, no gap, a drop-down of
    // 150 and an area of 300, 240 + 150 does not fit, so it opens at 70.
    const int below = button->y() + button->height() + tw(gapTw);
    dropDown->move(left, below + dropDown->height() <= area->height() ? below
                                                                      : std::max(0, button->y() - dropDown->height()));
    dropDown->show();
    dropDown->raise();
}

// Moves the calendar and sets its date but does not show it; that is left to the caller. The left
// edge is kept at 0 or more when the calendar is wider than the room up to rightEdge.
void placeCalendar(MonthView *calendar, const QLineEdit *box, const QWidget *rightEdge) {
    calendar->move(std::max(0, rightEdge->x() + rightEdge->width() - calendar->width()), box->y() + box->height() + 2);
    calendar->setValue(dates::parse(box->text()).value_or(QDate::currentDate()));
}

}  // namespace funds
