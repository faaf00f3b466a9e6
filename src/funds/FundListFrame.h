#pragma once
#include <QString>
#include <functional>

class CheckBox;
class FlexGrid;
class PictureBox;
class QLabel;
class QPushButton;
class QWidget;
class StatusBar;

// The frame that the special and managed fund windows share: an orange
// heading, a list grid over a bottom bar of five buttons (新增, 修改, 删除,
// 计划执行, 退出) and the status bar, and a detail panel centred over them.
namespace funds {

// A heading in 12 pt orange, as the fund windows title their list and panel.
QLabel *heading(QWidget *parent, const QString &text, int left, int top, int width, int height);

// The list part of a fund window: the heading, the check box
// "显示当前已结束的计划", the list grid laid out by `format` (headings
// centred, the last column `idCol` hidden, rows chosen whole), the status bar
// of the user, and the bottom bar with its five buttons, of which 修改, 删除
// and 计划执行 start disabled.
struct ListFrame {
    QLabel *heading;
    CheckBox *showEnded;
    FlexGrid *grid;
    StatusBar *status;
    PictureBox *bar;
    QPushButton *add, *open, *remove, *start, *quit;
};
ListFrame listFrame(QWidget *window, const QString &headingText, const QString &format, int idCol);

// Runs a user's action; a database error ends it with the error shown in
// the system's numbered form, whatever it had not yet done left undone (the
// writes of one action are one transaction).
void guarded(const std::function<void()> &action);

// Lays the status bar and the bar along the bottom, the grid from its top
// left down to the bar (less `gapTw`), the stretch column taking what the
// others leave (at least 500 twips; the hidden ID column stays at 0), and the
// panel centred over the list.
void layoutListFrame(QWidget *window, StatusBar *status, PictureBox *bar, FlexGrid *grid, int stretchCol, int idCol,
                     QWidget *panel, int gapTw = 0);

}  // namespace funds
