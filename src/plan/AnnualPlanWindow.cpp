/*
 * Drives the window in which a year's plan is drawn up, saved, started, deleted and exported. The
 * plan is held in memory: grid row n shows rows_[n-1], and the edit panel changes rows_ and the
 * grid together, while the database is written on save, start and deletion. Those writes compare
 * the images kept in header_ and in the rows, and a write that finds a conflict leads to a fresh
 * read through 加载计划 and showPlan. Button states come from offers(), which reads yearShown_,
 * locked_ and currentYear_, so these must be set before the buttons are. While reading_ is set,
 * grid row moves made by the window itself do not touch the edit panel.
 */
#include "core/FormKit.h"
#include "plan/AnnualPlanWindow.h"


#include "core/ChineseCapitals.h"
#include "core/Connection.h"
#include "core/ErrorMessages.h"
#include "core/GridSnapshot.h"
#include "core/KeyFilters.h"
#include "core/LogonContext.h"
#include "core/UserStatusBar.h"
#include "core/WindowHelpers.h"
#include "core/ExportWindow.h"
#include "core/FormKit.h"
#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QMdiSubWindow>
#include <QScopedValueRollback>
#include <algorithm>
#include <tuple>

using namespace plan;

namespace {

// The marks <, > and ^ align a column left, right or centred, and the blanks pad its width. The
// closing bar adds a ninth column without a heading, which holds the row's id and is set to width
// 0.
const QString kGridFormat = QStringLiteral(
    "<序  |<经费类别                         |<经费科目代号              |<经费科目名称                                 "
    "|>年度预算额度     |^用于报销|^年度结转|<备注                                                                   |");
const QString kYes = QStringLiteral("是");
const QString kSystemTitle = QStringLiteral("系统提示");

// Sizes in twips, 1440 to the inch, so 615 is 41 pixels at 96 dpi. They go through tw() before Qt
// gets them.
constexpr int kBarHeightTw = 615;
constexpr int kEditWidthTw = 8595;
constexpr int kEditHeightTw = 5325;
constexpr int kQueryWidthTw = 3645;
constexpr int kQueryHeightTw = 2775;

}  // namespace

frm预算计划::frm预算计划() {
    setCaption(QStringLiteral("预算计划"));
    resize(tw(15360), tw(9000));

    Label1[2] = kit::label(this, QStringLiteral("经费预算计划："), 120, 90, 2400, 390);
    kit::styleLabel(Label1[2], RGB(255, 128, 0), 15.75, true, QStringLiteral("宋体"));
    Label1[9] = kit::label(this, QString(), 2550, 105, 9000, 360);
    kit::styleLabel(Label1[9], vbRed, 12, false, QStringLiteral("微软雅黑"));

    MS1 = new FlexGrid(this);
    placeTw(MS1, 30, 510, 15000, 6000);
    MS1->setFormatString(kGridFormat);
    // The id stays in the grid as text but takes no room; Form_Load sets the width to 0 again.
    MS1->setColWidth(colId, 0);
    MS1->setMergeCol(colCategory, true);
    MS1->setHighLight(0);  // the clicked row is painted by the window, column 1 keeping its colour

    buildButtonBar();
    buildStatusBar();
    buildEditPanel();
    buildQueryPanel();
    connectEvents();
    declarePanel();
}

// Every box of the edit panel belongs to the row it shows: 修改 fills each
// from it, 新增 empties each.
void frm预算计划::declarePanel() {
    // Text1 and Text2 hold "code name" joined by one blank, the form that splitCodeAndName takes
    // apart when the panel is confirmed.
    panel_.text(Text1, [](const AnnualPlanRow &r) { return r.categoryCode + QLatin1Char(' ') + r.categoryName; });
    panel_.text(Text2, [](const AnnualPlanRow &r) { return r.itemCode + QLatin1Char(' ') + r.itemName; });
    // An amount that could not be read is shown as its stored text. Command11_Click then refuses
    // to confirm the row until the box holds a valid amount.
    panel_.text(Text3, [](const AnnualPlanRow &r) { return r.amount ? r.amount->toPlain() : r.amountText; });
    panel_.check(Check1, &AnnualPlanRow::forReimbursement);
    panel_.check(Check2, &AnnualPlanRow::carryOver);
    panel_.text(Text4, &AnnualPlanRow::remark);
    // A move of the grid's row while 修改 holds typing confirms it into the
    // row it was filled from, as 确定 would; untouched, the panel closes.
    kit::onRowMove(MS1, this, [this](int, int) {
        // Row moves are passed over while the window refills the grid itself (reading_), while a
        // new row is typed, which belongs to no grid row yet, and while the panel holds nothing or
        // is hidden.
        if (reading_ || adding_ || !panel_.holds() || !Picture3->isVisible())
            return;
        if (panel_.typed()) {
            Command11_Click();
        } else {
            panel_.showNone();
            Picture3->hide();
        }
    });
}

void frm预算计划::buildButtonBar() {
    Picture1 = new PictureBox(this);
    // The first member is a reference to the window's own pointer, so assigning b.b in the loop
    // sets Command12, Command2 and the rest, although the array is const.
    const struct { QPushButton *&b; const char *caption; } buttons[] = {
        {Command12, "导出到Excel"}, {Command2, "新增经费项目"}, {Command7, "修改经费项目"},
        {Command8, "删除经费项目"}, {Command1, "保存计划"},      {Command16, "删除计划"},
        {Command4, "开始执行"},     {Command13, "计划查询"},     {Command9, "退出"},
    };
    int left = 120;
    for (const auto &b : buttons) {
        b.b = kit::button(Picture1, QString::fromUtf8(b.caption), left, 105, 1380, 405);
        // A width of 1380 and a gap of 120: the first button stands at 120, the second at 1620,
        // the ninth at 12120.
        left += 1500;
    }
    // Both act on a chosen row, so they stay off until MS1_Click finds one.
    Command7->setEnabled(false);
    Command8->setEnabled(false);
}

void frm预算计划::buildStatusBar() { StatusBar2 = core::addUserStatusBar(this); }

void frm预算计划::buildEditPanel() {
    Picture3 = new PictureBox(this);
    Picture3->setBorderStyle(1);
    Picture3->resize(tw(kEditWidthTw), tw(kEditHeightTw));

    kit::label(Picture3, QStringLiteral("经费类别"), 120, 195, 840, 300);
    Text1 = kit::textBox(Picture3, 960, 150, 3135, 330);
    Command5 = kit::button(Picture3, QStringLiteral("…"), 4095, 150, 360, 330);
    kit::label(Picture3, QStringLiteral("经费科目"), 4650, 195, 840, 300);
    Text2 = kit::textBox(Picture3, 5490, 150, 2610, 330);
    Command6 = kit::button(Picture3, QStringLiteral("…"), 8100, 150, 360, 330);
    // The category and item are locked from the start; Command2_Click unlocks them for a new row
    // and Command7_Click locks them again.
    Text1->setReadOnly(true);
    Text2->setReadOnly(true);

    kit::label(Picture3, QStringLiteral("预算额度"), 120, 945, 840, 300);
    Text3 = kit::textBox(Picture3, 960, 900, 3135, 330);
    Text3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    core::installDecimalKeyFilter(Text3);
    Check1 = new CheckBox(QStringLiteral("用于报销"), Picture3);
    placeTw(Check1, 4650, 915, 1500, 300);
    Check2 = new CheckBox(QStringLiteral("年度结转"), Picture3);
    placeTw(Check2, 6300, 915, 1500, 300);

    Label1[10] = kit::label(Picture3, QStringLiteral("大写："), 960, 1350, 7500, 360);
    kit::styleLabel(Label1[10], RGB(0, 0, 255), 10.5, false, QStringLiteral("微软雅黑"));

    kit::label(Picture3, QStringLiteral("备注"), 120, 1860, 840, 300);
    Text4 = new QPlainTextEdit(Picture3);
    placeTw(Text4, 960, 1830, 7500, 2400);
    Text4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Label1[8] = kit::label(Picture3, QString(), 240, 4560, 4000, 450);
    kit::styleLabel(Label1[8], RGB(255, 128, 0), 14.25, false, QStringLiteral("微软雅黑"));
    Command11 = kit::button(Picture3, QStringLiteral("确定"), 5700, 4620, 1215, 405);
    Command10 = kit::button(Picture3, QStringLiteral("关闭"), 7080, 4620, 1215, 405);

    // The two pickers are created last so that they lie over the boxes of the panel, and stay
    // hidden until their "…" button shows them.
    TreeView1 = new TreeView(Picture3);
    placeTw(TreeView1, 90, 510, 4185, 4740);
    List1 = new ListBox(Picture3);
    placeTw(List1, 4650, 510, 3825, 4710);
    TreeView1->hide();
    List1->hide();
    Picture3->hide();
}

void frm预算计划::buildQueryPanel() {
    Picture2 = new PictureBox(this);
    Picture2->setBorderStyle(1);
    Picture2->setBackColor(vbWindowBackground);
    Picture2->resize(tw(kQueryWidthTw), tw(kQueryHeightTw));
    Label1[1] = kit::label(Picture2, QStringLiteral("预算计划查询"), 480, 180, 2700, 420);
    kit::styleLabel(Label1[1], RGB(255, 128, 0), 15.75, true, QStringLiteral("宋体"));
    kit::label(Picture2, QStringLiteral("请输入年份"), 360, 930, 1200, 300);
    Text5 = kit::yearBox(Picture2, yearShown_, 1560, 885, 1500, 330);
    Text5->setAlignment(Qt::AlignCenter);
    QLabel *hint = kit::label(Picture2, QStringLiteral("年份格式 2014"), 1560, 1320, 1800, 300);
    kit::styleLabel(hint, vbBlue, font().pointSizeF(), false, font().family());
    Command14 = kit::button(Picture2, QStringLiteral("确定"), 480, 2010, 1155, 405);
    Command15 = kit::button(Picture2, QStringLiteral("关闭"), 1995, 2010, 1155, 405);
    Picture2->hide();
}

void frm预算计划::connectEvents() {
    const auto click = [this](QPushButton *b, void (frm预算计划::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    click(Command1, &frm预算计划::Command1_Click);
    click(Command2, &frm预算计划::Command2_Click);
    click(Command4, &frm预算计划::Command4_Click);
    click(Command5, &frm预算计划::Command5_Click);
    click(Command6, &frm预算计划::Command6_Click);
    click(Command7, &frm预算计划::Command7_Click);
    click(Command8, &frm预算计划::Command8_Click);
    click(Command10, &frm预算计划::Command10_Click);
    click(Command11, &frm预算计划::Command11_Click);
    click(Command12, &frm预算计划::exportPlan);
    click(Command13, &frm预算计划::Command13_Click);
    click(Command14, &frm预算计划::Command14_Click);
    click(Command15, &frm预算计划::Command15_Click);
    click(Command16, &frm预算计划::Command16_Click);
    connect(Command9, &QPushButton::clicked, this, [this] { Unload(); });

    connect(MS1, &FlexGrid::Click, this, [this] { MS1_Click(); });
    connect(MS1, &FlexGrid::KeyPress, this, [this](int &k) { MS1_KeyPress(k); });
    connect(TreeView1, &TreeView::NodeClick, this, [this](Node *n) {
        Text1->setText(n->Text());
        TreeView1->hide();
    });
    connect(List1, &ListBox::Click, this, [this] {
        // Command6_Click sets the index to -1 before it shows the list; with nothing chosen, Text2
        // must keep its text.
        if (List1->ListIndex() < 0)
            return;
        Text2->setText(List1->List(List1->ListIndex()));
        List1->hide();
    });
    events::onGotFocus(Text1, [this] { List1->hide(); });
    events::onGotFocus(Text2, [this] { TreeView1->hide(); });
    for (QWidget *w : {static_cast<QWidget *>(Text3), static_cast<QWidget *>(Text4)})
        events::onGotFocus(w, [this] {
            TreeView1->hide();
            List1->hide();
        });
    // Follows text set by code as well as typing, so the amount in capitals is right as soon as
    // the panel is filled from a row.
    connect(Text3, &QLineEdit::textChanged, this, [this](const QString &t) {
        Label1[10]->setText(QStringLiteral("大写：") + core::AmountToChineseCapitals(t));
    });
}

// ------------------------------------------------------------------ opening

void frm预算计划::Form_Load() {
    // The server's date decides which year counts as current, so a wrong workstation clock cannot
    // open another year for editing. Without a valid date nothing is loaded.
    const QDate today = core::GetServerDate();
    if (!today.isValid())
        return;
    currentYear_ = yearShown_ = today.year();
    try {
        // The categories must be in the tree before the plan is shown, because the rows take their
        // colours from the tree's nodes.
        获取经费类别(currentYear_);
        获取经费项目(currentYear_);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
        return;
    }
    core::showLogonInStatusBar(StatusBar2);
    MS1->setColWidth(colId, 0);
    加载计划(yearShown_);
}

void frm预算计划::Form_Activate() {
    if (QMdiSubWindow *sub = subWindow())
        sub->showMaximized();
    else
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Works upwards from the bottom edge: status bar, then button bar, then the grid in what is left
// above them. Picture1 has to be placed first, since the grid's height and the edit panel's
// position are taken from it. The std::max calls keep a very small window from producing negative
// sizes.
void frm预算计划::Form_Resize() {
    const int sbHeight = StatusBar2->sizeHint().height();
    StatusBar2->setGeometry(0, height() - sbHeight, width(), sbHeight);
    Picture1->setGeometry(0, height() - sbHeight - tw(kBarHeightTw), width(), tw(kBarHeightTw));
    Label1[9]->resize(std::max(0, width() - Label1[9]->x()), Label1[9]->height());

    MS1->resize(std::max(0, width() - MS1->x() - tw(45)), std::max(0, Picture1->y() - MS1->y()));
    fitRemarkColumn();

    layoutEditPanel();
    layoutQueryPanel();
}

// The remark column takes what the other columns leave of the grid.
void frm预算计划::fitRemarkColumn() {
    int s = 0;
    for (int c = colNo; c < colRemark; ++c)
        s += MS1->ColWidth(c);
    const int gridTw = toTwips(MS1->width());
    // With 5000 twips left over the column becomes 4640 wide, the 360 being kept back from the
    // grid's edge. With 600 left, or with the other columns already wider than the grid, it is
    // 500.
    MS1->setColWidth(colRemark, gridTw - s - 120 > 500 ? gridTw - s - 360 : 500);
}

// Row numbers of thousands of rows show whole: the numbers are the rows'
// own, so they are measured without the rows being filled.
void frm预算计划::fitNumberColumn() {
    GridTextWidths widths(MS1, {colNo});
    for (int row = MS1->FixedRows(); row < MS1->Rows(); ++row)
        widths.add(colNo, QString::number(row));
    // A wider number column takes its room from the remark column, which is measured anew.
    if (widths.widen())
        fitRemarkColumn();
}

// The panel's lower edge lies on that of the button bar, so the open panel covers the bar as well
// as the lower part of the grid. It grows with the window but does not get narrower than its boxes
// need.
void frm预算计划::layoutEditPanel() {
    const int top = Picture1->y() + Picture1->height() - tw(kEditHeightTw);
    Picture3->setGeometry(tw(30), top, std::max(tw(kEditWidthTw), width() - tw(60)), tw(kEditHeightTw));
}

void frm预算计划::layoutQueryPanel() {
    Picture2->move((width() - Picture2->width()) / 2, (height() - Picture2->height()) / 2);
}

void frm预算计划::获取经费类别(int year) {
    TreeView1->Nodes().Clear();
    for (const FundCategory &c : loadFundCategories(db::Db::shared(), year)) {
        // The key is "J" plus the code; categoryColour looks the node up by the same key, so the
        // two must change together.
        Node *n = TreeView1->Nodes().Add(QStringLiteral("J") + c.code, c.text());
        if (n && c.colour)
            n->setBackColor(*c.colour);
    }
}

void frm预算计划::获取经费项目(int year) {
    List1->Clear();
    for (const FundingItem &i : loadFundingItems(db::Db::shared(), year))
        List1->AddItem(i.text());
}

// --------------------------------------------------------------- the plan

void frm预算计划::加载计划(int year) {
    // Both reads are finished before showPlan begins, so when either fails the message is shown
    // and the grid, rows_ and header_ stay as they were.
    try {
        const std::optional<AnnualPlanHeader> header = loadAnnualPlan(db::Db::shared(), year);
        showPlan(header, header ? loadAnnualPlanRows(db::Db::shared(), header->number) : std::vector<AnnualPlanRow>{});
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// Replaces what the window holds with the given plan, or with an empty grid when the year has
// none. Used after a load and after a save, which hands over the rows it read itself.
void frm预算计划::showPlan(const std::optional<AnnualPlanHeader> &header, std::vector<AnnualPlanRow> rows) {
    {
        // Emptying and refilling the grid can move its current row; without the flag such a move
        // would confirm or close the edit panel in the middle of the exchange.
        QScopedValueRollback<bool> reading(reading_, true);
        Command8->setEnabled(false);
        Command7->setEnabled(false);
        emptyGrid();
        // Back to "no plan, not started" first: without a header the offers() calls below must not
        // see the locked_ of the plan shown before.
        planNumber_.clear();
        header_ = {};
        locked_ = false;
        if (!header) {
            Label1[9]->setText(QString::number(yearShown_) + QStringLiteral("年度经费预算计划尚未制定"));
            Command4->setEnabled(false);
        } else {
            header_ = *header;
            planNumber_ = header->number;
            locked_ = header->isStarted();
            showCaption();
            Command4->setEnabled(offers(AnnualPlanAction::Start));
            Command16->setEnabled(offers(AnnualPlanAction::DeletePlan));
            showPlanRows(std::move(rows));
        }
        // Only the current year's plan is drawn up: another year's is shown
        // for reading.
        Command2->setEnabled(offers(AnnualPlanAction::SaveRows));
        Command1->setEnabled(offers(AnnualPlanAction::SaveRows));
    }
    // Runs after the block so that it sees the new rows_ and button states; it sets reading_ again
    // itself where it moves the grid.
    showEditedRowAsStored();
}

// Ties an open 修改 panel to its row again after rows_ was replaced. The panel closes when the row
// is gone or the plan shown takes no changes; otherwise it gets the row as now read and the grid
// returns to it. A row being added is left alone, since it is not in the plan yet.
void frm预算计划::showEditedRowAsStored() {
    if (adding_ || !panel_.holds())
        return;
    const int row = editedGridRow();
    if (row == 0 || !offers(AnnualPlanAction::SaveRows)) {
        panel_.showNone();
        Picture3->hide();
        return;
    }
    panel_.showStored(&rowAt(row));
    QScopedValueRollback<bool> reading(reading_, true);  // the grid goes back to the panel's row
    MS1->setRow(row);
    selectRow();
}

// Finds the panel's row by category and item code, not by position: if two rows were saved ahead
// of it meanwhile, row 5 is now row 7. Returns the grid row, counted from 1 below the heading, or
// 0 when there is none.
int frm预算计划::editedGridRow() const {
    if (!panel_.holds())
        return 0;
    const AnnualPlanRow &shown = panel_.row();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].categoryCode == shown.categoryCode && rows_[i].itemCode == shown.itemCode)
            return int(i) + 1;
    return 0;
}

// The one question behind the buttons. With 2023 shown while the server is in 2024 the state is
// OtherYear, whether that plan was started or not.
bool frm预算计划::offers(AnnualPlanAction action) const {
    return annualPlanStates().allows(annualPlanState(yearShown_, locked_, currentYear_), action);
}

void frm预算计划::showCaption() {
    Label1[9]->setText(QString::number(yearShown_) + QStringLiteral("年度 计划编号：") + planNumber_ +
                       (locked_ ? QStringLiteral(" [已开始执行]") : QStringLiteral(" [尚未执行]")));
}

// The plan's rows into an empty grid; a row's texts are made when it is
// first painted or read, from the rows kept.
void frm预算计划::showPlanRows(std::vector<AnnualPlanRow> rows) {
    FlexGrid::RedrawOff filling(MS1);
    // rows_ has to be in place before the grid gets its rows, because the fill callback reads from
    // it. For 3000 rows the grid has 3001 with the heading, and 1 to 3000 are filled on demand;
    // for an empty plan the range is 1 to 0 and nothing is painted.
    rows_ = std::move(rows);
    MS1->setRows(1 + int(rows_.size()));
    MS1->fillRowsOnDemand(1, MS1->Rows() - 1, [this](int first, int last) {
        for (int row = first; row <= last; ++row)
            paintPlanRow(row);
    });
    fitNumberColumn();
}

void frm预算计划::appendRow(const AnnualPlanRow &r) {
    // The vector grows before the grid, as paintPlanRow looks the new row up in rows_.
    rows_.push_back(r);
    MS1->AddItem(QString());
    paintPlanRow(MS1->Rows() - 1);
    fitNumberColumn();
}

// A row's texts, its cells from column 1 on in its category's colour.
void frm预算计划::paintPlanRow(int row) {
    paintTexts(row);
    const OleColorValue colour = categoryColour(rowAt(row).categoryCode);
    // A category that has no node in the tree gets the grid's own background, and its row then
    // needs no painting.
    if (colour != MS1->BackColor())
        kit::paintRow(MS1, row, colCategory, colour, MS1->ForeColor());
}

// Sets texts and leaves colours alone, so 修改项目 can refresh a highlighted row without losing its
// highlight. The order of the array is the order of the columns; an unsaved row, with id 0, gets
// an empty id cell.
void frm预算计划::paintTexts(int row) {
    const AnnualPlanRow &r = rowAt(row);
    const QString texts[colCount] = {
        QString::number(row),
        r.categoryCode + QLatin1Char(' ') + r.categoryName,
        r.itemCode,
        r.itemName,
        amountShown(r),
        r.forReimbursement ? kYes : QString(),
        r.carryOver ? kYes : QString(),
        r.remark,
        r.id != 0 ? QString::number(r.id) : QString(),
    };
    for (int c = 0; c < colCount; ++c)
        MS1->setTextMatrix(row, c, texts[c]);
}

// Looks at the rows in memory, so a row added but not saved yet counts too.
bool frm预算计划::gridHasRow(const QString &categoryCode, const QString &itemCode) const {
    return std::any_of(rows_.begin(), rows_.end(), [&](const AnnualPlanRow &r) {
        return r.categoryCode == categoryCode && r.itemCode == itemCode;
    });
}

// The colour of the category's tree node, or the grid's own background.
OleColorValue frm预算计划::categoryColour(const QString &categoryCode) const {
    const Node *n = TreeView1->Nodes().Item(QStringLiteral("J") + categoryCode);
    return n ? n->BackColor() : MS1->BackColor();
}

void frm预算计划::emptyGrid() {
    // The grid drops its rows before rows_ is cleared, so that no grid row is left without the
    // entry its on-demand fill reads. A highlighted_ of 0 means that no row is painted as chosen.
    MS1->setRows(1);
    rows_.clear();
    highlighted_ = 0;
}

// After grid row 3 of 5 is removed, the former rows 4 and 5 still read 4 and 5; starting from 3
// they become 3 and 4.
void frm预算计划::renumberFrom(int row) {
    for (int r = row; r < MS1->Rows(); ++r)
        MS1->setTextMatrix(r, colNo, QString::number(r));
}

// ------------------------------------------------------------ grid rows

void frm预算计划::MS1_Click() {
    // Starts from "nothing chosen": both row buttons off and the panel closed. They come back only
    // for a real row, and by the plan's state, since a started plan still lets rows be changed but
    // not deleted.
    Command8->setEnabled(false);
    Command7->setEnabled(false);
    Picture3->hide();
    if (MS1->Rows() <= 1 || MS1->Row() < 1)
        return;
    Command8->setEnabled(offers(AnnualPlanAction::DeleteRow));
    Command7->setEnabled(offers(AnnualPlanAction::SaveRows));
    selectRow();
}

void frm预算计划::MS1_KeyPress(int &keyAscii) {
    // Return steps down one row and acts as a click there; on the last row it does nothing.
    if (keyAscii != vbKeyReturn || MS1->Row() >= MS1->Rows() - 1)
        return;
    MS1->setRow(MS1->Row() + 1);
    MS1_Click();
}

// Painting starts at the item code, so the category cell keeps its colour. The old row must be
// restored before highlighted_ is overwritten, and redrawing is off meanwhile so that both changes
// appear at once.
void frm预算计划::selectRow() {
    MS1->setRedraw(false);
    unhighlight();
    highlighted_ = MS1->Row();
    kit::paintRow(MS1, highlighted_, colItemCode, MS1->BackColorSel(), MS1->ForeColorSel());
    MS1->setRedraw(true);
}

void frm预算计划::unhighlight() {
    // Nothing to restore when no row was painted, or when the grid has since become shorter than
    // the remembered row.
    if (highlighted_ < 1 || highlighted_ >= MS1->Rows())
        return;
    kit::paintRow(MS1, highlighted_, colItemCode, categoryColour(rowAt(highlighted_).categoryCode), MS1->ForeColor());
}

// ------------------------------------------------------------ edit panel

void frm预算计划::Command2_Click() {
    // adding_ sets the panel's mode: Command11_Click appends a row instead of changing one, and
    // row moves in the grid leave the typing alone.
    adding_ = true;
    Label1[8]->setText(QStringLiteral("状态：新增"));
    panel_.showNone();  // a new row takes nothing of the row shown before, flags included
    Text1->setReadOnly(false);
    Text2->setReadOnly(false);
    Command5->setEnabled(true);
    Command6->setEnabled(true);
    Picture3->show();
    Picture3->raise();
}

void frm预算计划::Command7_Click() {
    const int row = MS1->Row();
    if (row < 1 || row >= MS1->Rows())
        return;
    adding_ = false;
    Label1[8]->setText(QStringLiteral("状态：修改"));
    panel_.show(rowAt(row));
    // A row keeps its category and item; only amount, flags and remark change.
    Text1->setReadOnly(true);
    Text2->setReadOnly(true);
    Command5->setEnabled(false);
    Command6->setEnabled(false);
    Picture3->show();
    Picture3->raise();
}

void frm预算计划::Command5_Click() {
    placeTw(TreeView1, 90, 510, 4185, 4740);
    // The pickers take turns: showing one hides the other.
    List1->hide();
    TreeView1->show();
    TreeView1->raise();
}

void frm预算计划::Command6_Click() {
    placeTw(List1, 4650, 510, 3825, 4710);
    List1->setListIndex(-1);  // so that choosing the same item again is seen
    List1->show();
    List1->raise();
    TreeView1->hide();
}

void frm预算计划::Command10_Click() { Picture3->hide(); }

// Confirms the panel into rows_ and the grid; the database is not touched until 保存计划. Also called
// when the grid's row moves while 修改 holds typing.
void frm预算计划::Command11_Click() {
    // "01 办公" gives the code "01" and the name "办公". A text without a name part is refused below
    // like an empty box.
    const auto [categoryCode, categoryName] = splitCodeAndName(Text1->text());
    const auto [itemCode, itemName] = splitCodeAndName(Text2->text());
    const QString amountText = Text3->text().trimmed();
    if (categoryCode.isEmpty() || categoryName.isEmpty() || itemCode.isEmpty() || itemName.isEmpty() ||
        amountText.isEmpty()) {
        dlg::MsgBox(QString());  // a required value is missing
        return;
    }
    const std::optional<Money> amount = Money::parseTyped(amountText);
    if (!amount) {
        dlg::MsgBox(QStringLiteral("预算额度“%1”不是有效的金额：只能是数字，最多两位小数，不超过%2。")
                        .arg(amountText, Money::maxTyped().toGrouped()),
                    dlg::vbInformation);
        return;
    }
    // Branches off before the duplicate check: a row being changed is itself in the grid under its
    // codes and would be reported as its own duplicate.
    if (!adding_) {
        修改项目(*amount);
        return;
    }
    // Checked here so that the user hears of it at once; saveAnnualPlan would refuse the whole
    // plan for one pair that comes twice.
    if (gridHasRow(categoryCode, itemCode)) {
        dlg::MsgBox(QStringLiteral("经费类别“%1”中已有经费科目“%2”，同一经费科目在一个类别中只能有一行。")
                        .arg(Text1->text().trimmed(), Text2->text().trimmed()),
                    dlg::vbInformation);
        return;
    }
    新项目(*amount);
}

void frm预算计划::新项目(Money amount) {
    // The new row keeps id 0 and has no image, which is how the save knows that it must be
    // inserted.
    AnnualPlanRow r;
    std::tie(r.categoryCode, r.categoryName) = splitCodeAndName(Text1->text());
    std::tie(r.itemCode, r.itemName) = splitCodeAndName(Text2->text());
    r.amount = amount;
    r.forReimbursement = Check1->Value() == vbChecked;
    r.carryOver = Check2->Value() == vbChecked;
    r.remark = Text4->toPlainText();
    appendRow(r);
    MS1->setRow(MS1->Rows() - 1);
    // The category and both check boxes stay, so several items of one category can be entered one
    // after the other.
    Text2->clear();
    Text3->clear();
    Text4->clear();
}

// The panel writes the row it was filled from, wherever the grid's current
// row has gone since.
void frm预算计划::修改项目(Money amount) {
    const int row = editedGridRow();
    if (row >= 1 && row < MS1->Rows()) {
        AnnualPlanRow &r = rowAt(row);
        r.amount = amount;
        // The row has a readable amount now, so the text kept for an unreadable one goes. Its
        // image is left as read, because the save compares the stored row with it.
        r.amountText.clear();
        r.forReimbursement = Check1->Value() == vbChecked;
        r.carryOver = Check2->Value() == vbChecked;
        r.remark = Text4->toPlainText();
        paintTexts(row);
    }
    panel_.showNone();
    Picture3->hide();
}

// --------------------------------------------------------------- actions

void frm预算计划::Command8_Click() {
    const int row = MS1->Row();
    if (row < 1 || row >= MS1->Rows())
        return;
    if (rowAt(row).image && header_.image) {
        // Already deleted elsewhere is as good as done: the row is no longer stored.
        const db::Image<AnnualPlanItem> asRead = *rowAt(row).image;
        if (!changeStoredPlan(
                [&] { return deleteAnnualPlanRow(db::Db::shared(), core::actingUser(), *header_.image, asRead); }, true))
            return;
    }
    // Must come before the erase, since editedGridRow looks the panel's row up in rows_. A panel
    // that holds a different row stays open.
    if (!adding_ && editedGridRow() == row) {
        panel_.showNone();  // its row is no more
        Picture3->hide();
    }
    {
        QScopedValueRollback<bool> reading(reading_, true);
        // Fewer than three grid rows means the heading and this one row, so the whole grid is
        // emptied. Otherwise the entry row - 1 and the grid row go together, to keep rows_ and the
        // grid in step.
        if (MS1->Rows() < 3) {
            emptyGrid();
        } else {
            rows_.erase(rows_.begin() + (row - 1));
            MS1->RemoveItem(row);
            renumberFrom(row);
        }
    }
    // The painted row may be gone or have moved up, so the number remembered for it no longer
    // holds.
    highlighted_ = 0;
    Command7->setEnabled(false);
    Command8->setEnabled(false);
}

// Saves the rows the window holds, as they are held.
void frm预算计划::Command1_Click() {
    kit::Hourglass wait;
    db::WriteResult result;
    SavedAnnualPlan saved;
    try {
        // An image in header_ means that the plan was read from the database; without one the year
        // had no plan and it is created with these rows.
        result = header_.image ? saveAnnualPlan(db::Db::shared(), core::actingUser(), *header_.image, rows_, &saved)
                               : createAnnualPlan(db::Db::shared(), core::actingUser(), yearShown_, rows_, &saved);
    } catch (const db::DbError &e) {
        wait.restore();
        core::showDescriptionError(e);
        return;
    }
    if (!result) {
        wait.restore();
        kit::tellResult(result, QStringLiteral("计划") + annualPlanNumber(yearShown_), dlg::vbInformation);
        // A conflict reads the plan anew, which also drops rows not saved yet. Other results leave
        // the rows in the window, where they can be corrected and saved again.
        if (kit::isConflict(result))
            加载计划(yearShown_);
        return;
    }
    // The rows come from the save's own reading, so rows just inserted now have their ids and
    // images and the next save updates them.
    showPlan(saved.header, std::move(saved.rows));
    wait.restore();
    dlg::MsgBox(QStringLiteral("数据已保存成功！"));
}

void frm预算计划::Command4_Click() {
    if (!header_.image)
        return;
    if (!changeStoredPlan([&] { return startAnnualPlan(db::Db::shared(), core::actingUser(), *header_.image, rows_); },
                          false))
        return;
    // The plan as it now stands, for the saves that follow: the grid keeps
    // what it holds (rows not saved yet too).
    try {
        // Starting changed the stored plan, so a save that still compared the earlier image would
        // come back as ChangedMeanwhile.
        if (const std::optional<AnnualPlanHeader> started = loadAnnualPlan(db::Db::shared(), yearShown_))
            header_ = *started;
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
    // Set even when the reading above failed, since the start itself is already stored. The
    // caption is built from it, so this comes first.
    locked_ = true;
    showCaption();
    dlg::MsgBox(QStringLiteral("计划开始执行!"), dlg::vbInformation, kSystemTitle);
    Command16->setEnabled(false);
    Command4->setEnabled(false);
    Command7->setEnabled(false);
    Command8->setEnabled(false);
}

// Three cases end in the same cleared window: a stored plan is deleted after a question, unsaved
// rows are dropped after a question, and an empty grid needs none.
void frm预算计划::Command16_Click() {
    if (header_.image) {
        if (dlg::MsgBox(QStringLiteral("确认要删除") + planNumber_ + QStringLiteral("这个计划?"), dlg::vbYesNo) !=
            dlg::vbYes)
            return;
        if (!changeStoredPlan([&] { return deleteAnnualPlan(db::Db::shared(), core::actingUser(), *header_.image, rows_); },
                              true))
            return;
        Label1[9]->setText(QString::number(yearShown_) + QStringLiteral("年度经费预算计划尚未制定"));
    } else if (MS1->Rows() > 1) {
        if (dlg::MsgBox(QStringLiteral("是否要清空列表?"), dlg::vbYesNo) != dlg::vbYes)
            return;
    }
    emptyGrid();
    locked_ = false;
    Command4->setEnabled(false);
    Command7->setEnabled(false);
    Command8->setEnabled(false);
    Command16->setEnabled(false);
    planNumber_.clear();
    // Without an image in header_ the next save creates the plan again instead of updating it. The
    // reset has to follow the deletion, which reads the image and rows_.
    header_ = {};
}

// Runs one write on the stored plan and tells whether the caller may go on. With goneIsDone,
// finding the record already deleted counts as success. After another result the plan is read
// again and rows_ is replaced, so on false the caller must return without using its row number. A
// database failure is reported without reading again.
bool frm预算计划::changeStoredPlan(const std::function<db::WriteResult()> &change, bool goneIsDone) {
    db::WriteResult result;
    try {
        result = change();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
        return false;
    }
    if (result || (goneIsDone && result.kind == db::WriteResult::Kind::Gone))
        return true;
    kit::tellResult(result, QStringLiteral("计划") + planNumber_, dlg::vbInformation);
    加载计划(yearShown_);
    return false;
}

// ----------------------------------------------------------- query, export

void frm预算计划::Command13_Click() {
    // The button works as a switch: a second click closes the panel. Opening it puts the year
    // shown back into the box, whatever was typed before.
    if (Picture2->isVisible()) {
        Picture2->hide();
        return;
    }
    Text5->setText(QString::number(yearShown_));
    layoutQueryPanel();
    Picture2->show();
    Picture2->raise();
    Text5->setFocus();
}

void frm预算计划::Command14_Click() {
    const std::optional<int> year = kit::yearIn(Text5);
    // Plan numbers carry a four-digit year, so 999 is refused and 1000 is the lowest year taken.
    if (!year || *year < 1000) {
        dlg::MsgBox(QStringLiteral("请输入四位数字的年份，例如 2014。"), dlg::vbInformation, kSystemTitle);
        return;
    }
    // Set before loading, because showPlan builds the caption and the button states from it. The
    // category tree and the item list stay those of the current year.
    yearShown_ = *year;
    加载计划(yearShown_);
    Picture2->hide();
}

void frm预算计划::Command15_Click() { Picture2->hide(); }

// The grid as shown: the sheet named after the year shown (not the clock's
// year, which would misname the export of another year's plan), the year as
// the title.
void frm预算计划::exportPlan() {
    const QString y = QString::number(yearShown_);
    // The dialog gets a snapshot of the grid, so it must be configured before it is shown; Show
    // with vbModal holds the user in it until it closes.
    frmToExcel *dialog = form<frmToExcel>();
    dialog->Config(core::snapshotOf(*MS1), y + QStringLiteral("年度经费预算计划年度预算计划"), y);
    dialog->Show(vbModal);
}
