#pragma once
#include "core/ActingUser.h"
#include "core/FormKit.h"
#include "core/WindowHelpers.h"
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/MonthView.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The frame that the special and managed fund windows share: an orange
// heading, a list grid over a bottom bar of five buttons (新增, 修改, 删除,
// 计划执行, 退出) and the status bar, and a detail panel centred over them;
// FundListWindow below is the list's behaviour that goes with it.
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

// The in-cell editors of the panels' grids. Lays `editor` over the grid's
// current cell and shows it in front.
void layOverCell(const FlexGrid *grid, QWidget *editor);
// Shows a picker button (`widthTw` wide, `heightTw` high, or as high as the
// cell when 0) in front at the right end of the grid's current cell.
void placeCellButton(const FlexGrid *grid, QWidget *button, int widthTw = 255, int heightTw = 255);
// Hides a shown drop-down; otherwise shows it in front at `left` (pixels)
// under `button` (`gapTw` below it), or above the button when it would not
// fit in `area` there.
void toggleDropDown(QWidget *dropDown, const QWidget *button, const QWidget *area, int left, int gapTw = 0);

// Places the calendar under a date box, its right edge at `rightEdge`'s, on
// the box's date (today when the box holds none).
void placeCalendar(MonthView *calendar, const QLineEdit *box, const QWidget *rightEdge);

// A fund window built on the list frame: the list of its funds (a `Fund`
// has number, name, isStarted() and the image it was read with), the row
// buttons that follow the chosen fund, and 删除 / 计划执行 on it as the
// session's user, each asked first and refused by the store when the fund
// has started or, for 删除, has been booked on. What the window's kinds of
// fund differ in is given as its Kind and in the hooks.
template <class Fund>
class FundListWindow : public Form {
public:
    CheckBox *Check1 = nullptr;
    FlexGrid *MSFlexGrid1 = nullptr;
    PictureBox *Picture1 = nullptr;  // bottom bar
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *Command4 = nullptr,
                *Command5 = nullptr;
    StatusBar *StatusBar1 = nullptr;
    PictureBox *Picture2 = nullptr;  // detail panel, built by the window

    // What the window holds, readable by tests.
    const std::vector<Fund> &funds() const { return funds_; }
    bool isRowStarted(int row) const { return isListed(row) && funds_[size_t(row - 1)].isStarted(); }

    virtual void MSFlexGrid1_Click() = 0;
    // Chooses the list row as a click on it.
    void chooseListRow(int row) {
        MSFlexGrid1->setRow(row);
        MSFlexGrid1->setCol(1);
        MSFlexGrid1_Click();
    }
    void Command3_Click();  // 删除
    void Command4_Click();  // 计划执行
    void Command5_Click() { Unload(); }

protected:
    using FundImage = typename decltype(Fund::image)::value_type;
    struct Kind {
        QString word;  // "专项经费", "代管经费": in the questions and messages
        db::WriteResult (*remove)(const db::Db &db, const core::ActingUser &user, const FundImage &fund);
        // Fills `started` with the fund as the start left it, read inside it.
        db::WriteResult (*start)(const db::Db &db, const core::ActingUser &user, const FundImage &fund, Fund *started);
        bool waitForPanel;  // 删除 and 计划执行 wait while the panel is open
    };
    explicit FundListWindow(Kind kind) : kind_(std::move(kind)) {}

    // Builds the list frame with its controls and connects the list, the
    // check box (refills), 删除, 计划执行 and 退出. Returns the heading.
    // `stretchCol` takes what the other columns leave of the grid's width.
    QLabel *buildListFrame(const QString &headingText, const QString &format, int idCol, int stretchCol);
    void Form_Activate() override {
        if (QMdiSubWindow *sub = subWindow())
            sub->showMaximized();
    }

    // Fills the list anew from the store (Check1 says whether ended funds too).
    virtual void reloadList() = 0;
    virtual void paintListRow(int row) = 0;
    // Shows the list without the fund of `row` that was deleted.
    virtual void showRemoved(int row) = 0;

    bool isListed(int row) const { return row >= 1 && row <= int(funds_.size()); }
    bool actionsWait() const { return kind_.waitForPanel && Picture2->isVisible(); }
    void paintList();
    // Takes the list row out and numbers the rows below it again; the others keep their look.
    void removeListRow(int row);
    // 修改 for a chosen fund not started, 查看详细 otherwise; 删除 and 计划执行
    // for a chosen fund not started, unless they wait for the panel.
    void setListButtons(bool chosen);
    // 修改, 删除 and 计划执行 disabled, their captions kept.
    void listButtonsOff();

    std::vector<Fund> funds_;

private:
    // Asks `question` (%1 the chosen fund's name, %2 the kind's word), runs
    // `write` on the chosen fund and tells the user when it did not happen;
    // after another workstation's change the list is filled anew. The row of
    // the fund when it was done, 0 otherwise.
    int writeChosen(const QString &question,
                    const std::function<db::WriteResult(const db::Db &, const core::ActingUser &, const FundImage &)> &write);

    Kind kind_;
    int idCol_ = 0, stretchCol_ = 0;
};

template <class Fund>
QLabel *FundListWindow<Fund>::buildListFrame(const QString &headingText, const QString &format, int idCol,
                                             int stretchCol) {
    idCol_ = idCol;
    stretchCol_ = stretchCol;
    const ListFrame f = listFrame(this, headingText, format, idCol);
    Check1 = f.showEnded;
    MSFlexGrid1 = f.grid;
    StatusBar1 = f.status;
    Picture1 = f.bar;
    Command1 = f.add;
    Command2 = f.open;
    Command3 = f.remove;
    Command4 = f.start;
    Command5 = f.quit;
    const auto on = [this](QPushButton *b, void (FundListWindow::*handler)()) {
        QObject::connect(b, &QPushButton::clicked, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    on(Command3, &FundListWindow::Command3_Click);
    on(Command4, &FundListWindow::Command4_Click);
    on(Command5, &FundListWindow::Command5_Click);
    QObject::connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { guarded([&] { MSFlexGrid1_Click(); }); });
    QObject::connect(Check1, &QCheckBox::toggled, this, [this] { guarded([&] { reloadList(); }); });
    return f.heading;
}

template <class Fund>
void FundListWindow<Fund>::paintList() {
    MSFlexGrid1->setRedraw(false);
    MSFlexGrid1->setRows(1);
    for (size_t i = 0; i < funds_.size(); ++i) {
        MSFlexGrid1->AddItem(QString());
        paintListRow(int(i) + 1);
    }
    // Every column shows its texts whole (row numbers of thousands of funds,
    // a department's long name); the stretching column then takes what is
    // left.
    bool grew = false;
    for (int c = 0; c < idCol_; ++c)
        if (c != stretchCol_)
            grew = WidenGridColumnsToText(MSFlexGrid1, {c}) || grew;
    if (grew)
        Form_Resize();
    MSFlexGrid1->setRedraw(true);
}

template <class Fund>
void FundListWindow<Fund>::removeListRow(int row) {
    MSFlexGrid1->RemoveItem(row);
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        MSFlexGrid1->setTextMatrix(r, 0, QString::number(r));
}

template <class Fund>
void FundListWindow<Fund>::setListButtons(bool chosen) {
    const int row = MSFlexGrid1->Row();
    chosen = chosen && isListed(row);
    const bool started = chosen && funds_[size_t(row - 1)].isStarted();
    Command2->setEnabled(chosen);
    Command2->setText(chosen && !started ? QStringLiteral("修改") : QStringLiteral("查看详细"));
    const bool free = chosen && !started && !actionsWait();
    Command3->setEnabled(free);
    Command4->setEnabled(free);
}

template <class Fund>
void FundListWindow<Fund>::listButtonsOff() {
    for (QPushButton *b : {Command2, Command3, Command4})
        b->setEnabled(false);
}

template <class Fund>
int FundListWindow<Fund>::writeChosen(
    const QString &question,
    const std::function<db::WriteResult(const db::Db &, const core::ActingUser &, const FundImage &)> &write) {
    const int row = MSFlexGrid1->Row();
    if (!isListed(row) || actionsWait() || !funds_[size_t(row - 1)].image)
        return 0;
    const Fund f = funds_[size_t(row - 1)];
    if (dlg::MsgBox(question.arg(f.name, kind_.word), dlg::vbYesNo) != dlg::vbYes)
        return 0;
    const db::WriteResult r = write(db::Db::shared(), core::actingUser(), *f.image);
    if (kit::tellResult(r, kind_.word + QStringLiteral("“%1”").arg(f.number)))
        return row;
    if (kit::isConflict(r))
        reloadList();
    return 0;
}

template <class Fund>
void FundListWindow<Fund>::Command3_Click() {
    const int row = writeChosen(QStringLiteral("确认要删除%1 %2计划?"), kind_.remove);
    if (!row)
        return;
    funds_.erase(funds_.begin() + (row - 1));
    showRemoved(row);
}

template <class Fund>
void FundListWindow<Fund>::Command4_Click() {
    Fund started;
    const int row = writeChosen(QStringLiteral("确认 %1 %2计划开始执行?"),
                                [&](const db::Db &db, const core::ActingUser &user, const FundImage &fund) {
                                    return kind_.start(db, user, fund, &started);
                                });
    if (!row)
        return;
    // The fund as the start left it, read inside it, so that what the window
    // writes next compares with what the start wrote.
    if (started.image)
        funds_[size_t(row - 1)] = std::move(started);
    paintListRow(row);
    Command2->setText(QStringLiteral("查看详细"));
    Command3->setEnabled(false);
    Command4->setEnabled(false);
}

}  // namespace funds
