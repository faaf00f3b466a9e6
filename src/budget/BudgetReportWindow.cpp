/*
 * Lets a user pick a department and year, lists that department's approved plans, and shows the
 * double-clicked plan as a grid of budget against actual amounts up to a chosen month. Loading
 * selects the user's own department and fills the plan list; after that the tree, the year options
 * and the refresh button each lead back to the same listing routine. A run asks budgetReport for
 * the rows, and showRows writes, colours and sizes them. The chosen department code, the marked
 * row and the running flag are the state shared between handlers. The hand-written layout works in
 * twips at 15 to the pixel.
 */
#include "budget/BudgetReportWindow.h"

#include "budget/ExecutionTableData.h"
#include "core/ErrorMessages.h"
#include "core/ExportWindow.h"
#include "core/FixedFrame.h"
#include "core/FormKit.h"
#include "core/GridSnapshot.h"
#include "core/LogonContext.h"
#include "core/UserStatusBar.h"
#include "masterdata/DepartmentTree.h"
#include "platform/db/DbError.h"
#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/controls/WidestText.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QDate>
#include <QFontMetrics>
#include <QMdiSubWindow>
#include <QPointer>

using dlg::MsgBox;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// Emphasis of subject codes and formula rows; the marked row.
const OleColorValue kEmphasisFore = RGB(0, 0, 255);
// Goes together with kEmphasisFore: restoreMarkedRow takes a blue text colour as the sign that a
// cell had this background before it was marked. Using that blue on other cells would give them
// this background after unmarking.
const OleColorValue kEmphasisBack = RGB(100, 255, 255);
const OleColorValue kMarkBack = RGB(150, 150, 255);

const QString kReportTitle = QStringLiteral("预算累计执行情况表");

void tell(const QString &text) { MsgBox(text, dlg::vbInformation, QStringLiteral("系统提示")); }

// The first line whose formula or extraction could not be computed, for
// the status bar: its cells show only the evaluator's mark.
QString firstFailure(const std::vector<budget::ReportRow> &rows) {
    // The number is the index plus one, which is also what showRows writes in the 序 column, so the
    // message points at a visible line: a failure at index 2 reads "；第3行：" and the reason. With no
    // failure the result is empty and can be appended as it is.
    for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].errorDescription.isEmpty())
            return QStringLiteral("；第%1行：%2").arg(i + 1).arg(rows[i].errorDescription);
    return QString();
}

// The column width a text of that many pixels needs: the cell's rule takes
// a pixel beside the 90 twips of margin.
int neededTwips(int pixels) { return (pixels + 1) * 15 + 90; }
}  // namespace

// Builds the controls at their design positions; Form_Resize later stretches the grid, frame and
// lists. Signals are connected last, so setting the initial values here reaches none of the
// handlers.
frm预算执行报表::frm预算执行报表() {
    setCaption(u("预算执行报表"));
    core::UseFrameWithoutMinimizeButton(this);
    resize(tw(13035), tw(9090));
    Frame1 = new QGroupBox(u("选择预算计划"), this);
    placeTw(Frame1, 0, 30, 2565, 8745);
    Label1[0] = kit::label(Frame1, u("部门"), 90, 330);
    Text2 = kit::textBox(Frame1, 480, 270, 2025, 300);
    // Only the tree chooses the department: typed text would title the
    // export without changing the plans.
    Text2->setReadOnly(true);
    // The button stands inside the box's right end; the text stops before it.
    Command2 = kit::button(Frame1, u("▼"), 2220, 300, 255, 255);
    // The box ends at 480 + 2025 = 2505 and the button starts at 2220, so the margin is 285 twips,
    // or 19 pixels.
    Text2->setTextMargins(0, 0, tw(2505 - 2220), 0);
    Command2->setToolTip(u("选择部门"));
    List1 = new ListBox(Frame1);
    placeTw(List1, 30, 600, 2505, 6540);
    Picture1 = new QWidget(Frame1);
    placeTw(Picture1, 30, 7260, 2505, 1425);
    Option1[0] = new OptionButton(u("默认"), Picture1);
    placeTw(Option1[0], 30, 180, 900, 240);
    Option1[1] = new OptionButton(u("指定年"), Picture1);
    placeTw(Option1[1], 30, 630, 1035, 240);
    for (OptionButton *o : Option1)
        o->setToolTip(u("当年预算"));
    Option1[0]->setValue(true);
    Text1 = kit::textBox(Picture1, 840, 585, 645, 300);
    Text1->setMaxLength(6);
    Label1[1] = nullptr;  // no caption between year and month
    Label1[2] = kit::label(Picture1, u("月"), 1500, 630);
    Text3 = kit::textBox(Picture1, 1710, 585, 705, 270);
    Text3->setReadOnly(true);
    Text3->setAlignment(Qt::AlignCenter);
    Text3->setText(u("01"));
    Command1 = kit::button(Picture1, u("刷新"), 150, 1020, 1005, 345);
    Command3 = kit::button(Picture1, u("输出EXCEL"), 1200, 1020, 975, 345);

    List2 = new ListBox(this);
    // Two digits with a leading zero, the same form Text3 holds, because Text3_Click finds the
    // current month by comparing the texts.
    for (int m = 1; m <= 12; ++m)
        List2->AddItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    placeTw(List2, 1740, 5520, 705, 2370);
    List2->hide();
    TreeView1 = new TreeView(this);
    placeTw(TreeView1, 30, 570, 4695, 5115);
    TreeView1->hide();

    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setRows(3);
    MSFlexGrid1->setCols(kCols);
    MSFlexGrid1->setFixedRows(2);
    MSFlexGrid1->setFixedCols(3);
    // The last three columns have no caption; writeHeader gives them zero width, and they carry
    // the extraction, share and formula of each line.
    MSFlexGrid1->setFormatString(u("<序  |<科目代码|<科目名称|>预算额度  |>预算额度  |>预算额度    |>实际金额  |>实际金额  "
                                   "|>实际金额    |>实际金额  |>实际金额  |>实际金额    |>备注|||"));
    placeTw(MSFlexGrid1, 2580, 0, 10455, 8505);
    ProgressBar1 = new ProgressBar(this);
    placeTw(ProgressBar1, 2610, 8580, 10425, 165);
    // Dragged up or down, it gives the grid the height above it; the next
    // resize of the window gives the grid its full height again.
    Image1 = new QFrame(this);
    Image1->setCursor(Qt::SizeVerCursor);
    placeTw(Image1, 2730, 4080, 975, 45);
    StatusBar2 = core::addUserStatusBar(this);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    for (int i = 0; i < 2; ++i)
        connect(Option1[i], &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
    // Click and focus may both arrive for one mouse press. Text3_Click shows the list instead of
    // toggling it, so running twice does no harm.
    events::onClick(Text3, [this] { Text3_Click(); });
    events::onGotFocus(Text3, [this] { Text3_Click(); });
    connect(List2, &ListBox::Click, this, [this] { List2_Click(); });
    connect(TreeView1, &TreeView::NodeClick, this, [this](Node *n) { TreeView1_NodeClick(n); });
    // A node can only be double-clicked while the tree is visible, so the toggle in Command2_Click
    // hides it here and reloads the plans for the selected department.
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { Command2_Click(); });
    connect(List1, &ListBox::DblClick, this, [this] { List1_DblClick(); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    events::onMouseDown(Image1, [this](int, int, int, int y) { Image1_MouseDown(y); });
    events::onMouseMove(Image1, [this](int, int, int, int y) { Image1_MouseMove(y); });
    events::onMouseUp(Image1, [this](int, int, int, int) { Image1_MouseUp(); });
}

StatusPanel *frm预算执行报表::messagePanel() const { return StatusBar2->Panels(5); }

// Fills the two fixed rows: row 0 holds the group captions from the format string, row 1 the
// caption of each column. Where both rows hold equal text (序, code, name and 备注) the column merge
// joins them into one tall heading.
void frm预算执行报表::writeHeader() {
    const char *fixed[] = {"序", "科目代码", "科目名称"};
    for (int c = 0; c < 3; ++c) {
        MSFlexGrid1->setTextMatrix(0, c, u(fixed[c]));
        MSFlexGrid1->setTextMatrix(1, c, u(fixed[c]));
    }
    const char *second[] = {"年度预算", "累计预算", "月度预算", "累计金额", "累计差额",
                            "累计完成率", "月度金额", "月度差额", "月度完成率", "备注"};
    // The captions are in the order of the column enum from colAnnual to colNote, ten in all;
    // inserting a column between them needs a caption at the same place.
    for (int c = colAnnual; c <= colNote; ++c)
        MSFlexGrid1->setTextMatrix(1, c, u(second[c - colAnnual]));
    // The format string's blanks size the columns; the captions themselves
    // are equal so that each group's caption spans its columns.
    for (int c = colAnnual; c <= colNote; ++c)
        MSFlexGrid1->setTextMatrix(0, c, MSFlexGrid1->TextMatrix(0, c).trimmed());
    MSFlexGrid1->setMergeCells(flexMergeRestrictRows);
    MSFlexGrid1->setMergeRow(0, true);
    // Headings are centred; the code and name columns keep their text left.
    for (int c = 0; c < MSFlexGrid1->Cols(); ++c)
        MSFlexGrid1->setFixedAlignment(c, c <= colName ? flexAlignLeftCenter : flexAlignCenterCenter);
    // The loop above left-aligned these three columns, so their heading cells are centred one by
    // one. Cell alignment acts on the current cell, hence the row and column are set first.
    for (int r = 0; r < 2; ++r)
        for (int c = colSeq; c <= colName; ++c) {
            MSFlexGrid1->setRow(r);
            MSFlexGrid1->setCol(c);
            MSFlexGrid1->setCellAlignment(flexAlignCenterCenter);
        }
    for (int c : {int(colSeq), int(colSubject), int(colName), int(colNote)})
        MSFlexGrid1->setMergeCol(c, true);
    // The values stay in the grid although the columns can't be seen.
    for (int c : {int(colExtraction), int(colShare), int(colFormula)})
        MSFlexGrid1->setColWidth(c, 0);
}

// The order matters: the tree must be filled before the user's department can be selected in it,
// and the department must be chosen before the plans are listed. A database error ends loading
// with a message and no plan list.
void frm预算执行报表::Form_Load() {
    writeHeader();
    core::showLogonInStatusBar(StatusBar2);
    // The boxes show this year and month once; activation leaves the
    // user's choice alone.
    const QDate today = QDate::currentDate();
    Text1->setText(QString::number(today.year()));
    Text3->setText(QStringLiteral("%1").arg(today.month(), 2, 10, QLatin1Char('0')));
    kit::Hourglass wait;
    try {
        masterdata::FillDepartmentTree(TreeView1, masterdata::DepartmentOrder::DisplayPosition);
        const QString own = core::logon().LogonDeptCode;
        chooseOwnDepartment(own);
        // Without the right the user keeps his own department.
        Command2->setEnabled(budget::mayViewEveryOffice(db::Db::shared(), own));
    } catch (const db::DbError &e) {
        // The normal cursor returns before the message box opens, so the user doesn't face a
        // dialog under an hourglass.
        wait.restore();
        core::showDescriptionError(e);
        return;
    }
    预算计划列表();
}

// Tree keys are "$" followed by the department code. The node is selected as well as passed to the
// click handler, because Command2_Click reloads plans only when the tree has a selected item. An
// empty or unknown code leaves the choice unchanged.
void frm预算执行报表::chooseOwnDepartment(const QString &code) {
    if (code.isEmpty())
        return;
    if (Node *n = TreeView1->Nodes().Item(QStringLiteral("$") + code)) {
        TreeView1->setSelectedItem(n);
        TreeView1_NodeClick(n);
    }
}

void frm预算执行报表::Form_Activate() {
    setWindowState(windowState() | Qt::WindowMaximized);
    if (QMdiSubWindow *sub = subWindow())
        sub->showMaximized();
}

// Recomputes the layout in twips from the window's current size. Widths of the left frame and its
// controls stay as they are; the heights and the grid's width follow the window. It stops early
// when the window is too narrow or too low to leave room for the grid.
void frm预算执行报表::Form_Resize() {
    const int w = ScaleWidthTw(), h = ScaleHeightTw();
    StatusBar2->setGeometry(0, height() - StatusBar2->height(), width(), StatusBar2->height());
    const int sb = StatusBar2->height() * 15;
    const auto twOf = [](int px) { return px * 15; };
    const int gridLeft = twOf(MSFlexGrid1->x());
    if (gridLeft > w)
        return;
    const int progressH = twOf(ProgressBar1->height());
    const int gridH = h - 100 - sb - progressH;
    const int frameH = h - sb - 100;
    if (gridH <= 0 || frameH <= 0)
        return;
    placeTw(MSFlexGrid1, gridLeft, twOf(MSFlexGrid1->y()), w - gridLeft - 40, gridH);
    placeTw(Frame1, twOf(Frame1->x()), twOf(Frame1->y()), twOf(Frame1->width()), frameH);
    placeTw(TreeView1, twOf(TreeView1->x()), twOf(TreeView1->y()), twOf(TreeView1->width()),
            std::max(600, h - twOf(TreeView1->y()) - sb - 45));
    // The list starts 600 twips down in the frame and Picture1 follows it, so together they end at
    // the frame's lower edge: a frame of 8745 gives 8745 - 1425 - 600 = 6720 for the list, and 600
    // + 6720 + 1425 is 8745 again. The list is never given less than 600.
    const int listH = std::max(600, frameH - twOf(Picture1->height()) - 600);
    placeTw(List1, twOf(List1->x()), twOf(List1->y()), twOf(List1->width()), listH);
    placeTw(Picture1, twOf(Picture1->x()), twOf(List1->y()) + listH, twOf(Picture1->width()), twOf(Picture1->height()));
    // The month list opens upwards from the month box.
    const int list2Top = twOf(Frame1->y()) + twOf(Picture1->y()) + twOf(Text3->y()) - twOf(List2->height());
    placeTw(List2, twOf(Frame1->x()) + twOf(Picture1->x()) + twOf(Text3->x()), list2Top, twOf(List2->width()),
            twOf(List2->height()));
    placeTw(Image1, gridLeft, twOf(MSFlexGrid1->y()) + gridH, w - gridLeft - 40, twOf(Image1->height()));
    // The bar is taller than the 10 twips left between the grid and the progress bar, so it must
    // lie on top to be grabbed.
    Image1->raise();
    placeTw(ProgressBar1, gridLeft, twOf(MSFlexGrid1->y()) + gridH + 10, w - gridLeft - 40, progressH);
}

void frm预算执行报表::Image1_MouseDown(int y) {
    splitterDragging_ = true;
    splitterGrabY_ = y;
}

// The y received is relative to the bar, which itself moves. Adding the difference from the grab
// point keeps the same spot under the pointer: grabbed at 15 and now at 60, the bar goes down 45
// twips.
void frm预算执行报表::Image1_MouseMove(int y) {
    if (!splitterDragging_)
        return;
    const auto twOf = [](int px) { return px * 15; };
    const int top = twOf(Image1->y()) + y - splitterGrabY_;
    placeTw(Image1, twOf(Image1->x()), top, twOf(Image1->width()), twOf(Image1->height()));
    const int gridH = top - twOf(MSFlexGrid1->y());
    // Above the grid's top edge the height would be negative; the bar still moves but the grid
    // keeps its last height.
    if (gridH >= 0)
        placeTw(MSFlexGrid1, twOf(MSFlexGrid1->x()), twOf(MSFlexGrid1->y()), twOf(MSFlexGrid1->width()), gridH);
    Picture1->update();
}

void frm预算执行报表::Image1_MouseUp() { splitterDragging_ = false; }

void frm预算执行报表::Command1_Click() {
    if (Text2->text().isEmpty()) {
        tell(u("请选择部门！"));
        return;
    }
    预算计划列表();
}

// Toggles the tree. Opening only brings it to the front; closing is what applies the choice, by
// clearing the old plans and listing those of the selected department.
void frm预算执行报表::Command2_Click() {
    TreeView1->setVisible(!TreeView1->isVisible());
    if (TreeView1->isVisible()) {
        TreeView1->raise();
        return;
    }
    List1->Clear();
    if (TreeView1->SelectedItem())
        预算计划列表();
}

// The default option lists this year's plans at once. With 指定年 the list stays empty until the
// refresh button, or closing the tree, reads the typed year.
void frm预算执行报表::Option1_Click(int index) {
    List1->Clear();
    if (index == 0)
        预算计划列表();
}

void frm预算执行报表::Text3_Click() {
    List2->setVisible(true);
    List2->raise();
    for (int i = 0; i < List2->ListCount(); ++i)
        if (List2->List(i) == Text3->text())
            List2->setListIndex(i);
}

void frm预算执行报表::List2_Click() {
    if (List2->ListIndex() >= 0)
        Text3->setText(List2->Text());
    List2->hide();
}

// Drops the leading "$" of the key to get the department code that the plan query uses. The plan
// list isn't reloaded here; that happens when the tree is closed, and in Form_Load after the first
// choice.
void frm预算执行报表::TreeView1_NodeClick(Node *node) {
    if (!node)
        return;
    Text2->setText(node->Text());
    chosenDeptCode_ = node->Key().mid(1);
}

// Clears the list first, so a rejected year or a database error leaves no plans of an earlier
// choice on screen. The current year applies unless 指定年 is on; then typedReportYear returns either
// the year or the message to show, and the focus goes back to the year box.
void frm预算执行报表::预算计划列表() {
    List1->Clear();
    int year = QDate::currentDate().year();
    if (Option1[1]->Value()) {
        const std::variant<int, QString> typed = budget::typedReportYear(Text1->text());
        if (const QString *message = std::get_if<QString>(&typed)) {
            tell(*message);
            Text1->setFocus();
            return;
        }
        year = std::get<int>(typed);
    }
    try {
        const QStringList plans =
            budget::reportPlans(db::Db::shared(), core::logon().LogonDeptCode, chosenDeptCode_, year);
        for (const QString &p : plans)
            List1->AddItem(p);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// Runs the report for the selected plan. running_ is set before anything else is done and cleared
// after both the normal and the database error path; while it is set, further double-clicks return
// at once.
void frm预算执行报表::List1_DblClick() {
    // A double-click while a run is filling the grid is not a second run.
    if (running_ || List1->ListIndex() < 0)
        return;
    running_ = true;
    const QString plan = List1->Text();
    kit::Hourglass wait;
    ProgressBar1->setMin(0);
    ProgressBar1->setValue(0);
    messagePanel()->setText(u("请稍候,正在进行统计！"));
    try {
        // Text3 is read-only and holds "01" to "12", so the conversion gives 1 to 12; "07" is read
        // as decimal 7.
        const budget::BudgetReport report = budget::budgetReport(db::Db::shared(), core::logon().LogonDeptCode, plan,
                                                                 Text3->text().toInt());
        if (report.outcome == budget::BudgetReport::Outcome::Shown) {
            showRows(report.rows);
            messagePanel()->setText(u("统计结束，请核对！") + firstFailure(report.rows));
            // Fills the bar even when the plan has no lines, since showRows then moved it not at
            // all.
            ProgressBar1->setValue(ProgressBar1->Max());
        } else {
            messagePanel()->setText(QString());
            wait.restore();
            tell(report.outcome == budget::BudgetReport::Outcome::NotAllowed ? u("您没有查看该部门预算的权限！")
                                                                              : u("该预算计划已不存在！"));
        }
    } catch (const db::DbError &e) {
        wait.restore();
        messagePanel()->setText(QString());
        core::showDescriptionError(e);
    }
    running_ = false;
}

// Line i of the report goes to grid row 2 + i, below the two heading rows, and shows i + 1 as its
// number. Painting is off for the whole fill. Column widths are measured during the loop and
// applied after it.
void frm预算执行报表::showRows(const std::vector<budget::ReportRow> &rows) {
    FlexGrid::RedrawOff quiet(MSFlexGrid1);
    // Every run starts from blank rows: a formula row's colours and bold
    // must not stay on the row that now holds an ordinary line.
    MSFlexGrid1->setRows(2);
    MSFlexGrid1->setRows(2 + int(rows.size()));
    // The progress runs once from empty to full over the rows.
    ProgressBar1->setMax(std::max<int>(1, int(rows.size())));
    kit::ProgressPacer progress(ProgressBar1);
    // The widest text of each column in each face: codes are bold on every
    // row, the rest on formula rows only.
    QFont boldFont = MSFlexGrid1->font();
    boldFont.setBold(true);
    std::vector<WidestText> regular, bold;
    for (int c = colSubject; c <= colNote; ++c) {
        regular.emplace_back(MSFlexGrid1->font());
        bold.emplace_back(boldFont);
    }
    // Position in this array is the index into r.amounts, so the order must match the
    // calculation's. The two rate columns are missing because rates arrive as finished text and
    // are written separately.
    const int amountCols[budget::kAmountColumns] = {colAnnual,   colCumBudget,   colMonthBudget, colCumActual,
                                                    colCumDiff,  colMonthActual, colMonthDiff};
    for (size_t i = 0; i < rows.size(); ++i) {
        const budget::ReportRow &r = rows[i];
        const int row = 2 + int(i);
        MSFlexGrid1->setTextMatrix(row, colSeq, QString::number(i + 1));
        MSFlexGrid1->setTextMatrix(row, colSubject, r.subject);
        MSFlexGrid1->setTextMatrix(row, colName, r.name);
        for (int c = 0; c < budget::kAmountColumns; ++c)
            MSFlexGrid1->setTextMatrix(row, amountCols[c], r.amounts[size_t(c)].text());
        MSFlexGrid1->setTextMatrix(row, colCumRate, r.cumRate);
        MSFlexGrid1->setTextMatrix(row, colMonthRate, r.monthRate);
        MSFlexGrid1->setTextMatrix(row, colNote, QString());
        MSFlexGrid1->setTextMatrix(row, colExtraction, r.extraction);
        MSFlexGrid1->setTextMatrix(row, colShare, r.share);
        MSFlexGrid1->setTextMatrix(row, colFormula, r.formula);
        // Formula rows are emphasised from the code up to the column before colFormula (16 - 2 =
        // 14, colShare); other rows only in the code cell.
        const int lastEmphasised = r.isFormulaRow() ? MSFlexGrid1->Cols() - 2 : colSubject;
        kit::paintRange(MSFlexGrid1, row, colSubject, row, lastEmphasised, kEmphasisBack, kEmphasisFore);
        for (int c = colSubject; c <= lastEmphasised; ++c) {
            MSFlexGrid1->setRow(row);
            MSFlexGrid1->setCol(c);
            MSFlexGrid1->setCellFontBold(true);
        }
        // Bold text is wider, so each text is measured in the face its cell uses; the larger of
        // both results sets the width.
        for (int c = colSubject; c <= colNote; ++c)
            (r.isFormulaRow() || c == colSubject ? bold : regular)[size_t(c - colSubject)].add(
                MSFlexGrid1->TextMatrix(row, c));
        progress.setValue(int(i) + 1);
    }
    if (!rows.empty())
        for (int c = colSubject; c <= colNote; ++c)
            widenColumn(c, std::max(regular[size_t(c - colSubject)].px(), bold[size_t(c - colSubject)].px()));
    MSFlexGrid1->setColWidth(colFormula, 0);
    // Filling moved the current cell, so it is put back on the first report line, or on heading
    // row 1 when there are no lines and the grid has just two rows.
    MSFlexGrid1->setRow(2 <= MSFlexGrid1->Rows() - 1 ? 2 : 1);
    MSFlexGrid1->setCol(colSubject);
}

// For example, 100 pixels of text need (100 + 1) * 15 + 90 = 1605 twips; a column of 1700 stays as
// it is.
void frm预算执行报表::widenColumn(int col, int textPx) {
    // Columns grow to their widest text and never narrow, across runs too.
    const int needed = neededTwips(textPx);
    if (needed > MSFlexGrid1->ColWidth(col))
        MSFlexGrid1->setColWidth(col, needed);
}

void frm预算执行报表::Command3_Click() {
    // "code name": the code ends at the first blank, the name keeps the
    // rest. Before any department is chosen the report's own title serves.
    const QString d = Text2->text();
    // For "0101 财务处" the sheet is named "0101 预算累计执行情况表" and the title is "财务处 预算累计执行情况表". A text
    // without a blank gives the bare report title for both.
    const int blank = int(d.indexOf(QLatin1Char(' ')));
    const QString code = blank >= 0 ? d.left(blank) : QString();
    const QString name = blank >= 0 ? d.mid(blank + 1) : QString();
    const QString sheet = blank >= 0 ? code + QLatin1Char(' ') + kReportTitle : kReportTitle;
    const QString title = blank >= 0 ? name + QLatin1Char(' ') + kReportTitle : kReportTitle;
    frmToExcel *dialog = form<frmToExcel>();
    // The dialog stays open beside the report and exports the grid as it is
    // at "确定"; a report closed meanwhile leaves an empty grid to export.
    QPointer<FlexGrid> grid = MSFlexGrid1;
    dialog->Config([grid] { return grid ? core::snapshotOf(*grid) : print::GridContent{}; }, sheet, title);
    dialog->Show();
}

// Gives the marked row its earlier background back. The stored number may date from a longer
// report, so it is checked against the present rows first; an empty or outdated number does
// nothing. It moves the grid's current cell.
void frm预算执行报表::restoreMarkedRow() {
    bool ok = false;
    const int q = markedRow_.toInt(&ok);
    if (!ok || q < MSFlexGrid1->FixedRows() || q >= MSFlexGrid1->Rows())
        return;
    for (int c = colAnnual; c < MSFlexGrid1->Cols(); ++c) {
        MSFlexGrid1->setRow(q);
        MSFlexGrid1->setCol(c);
        MSFlexGrid1->setCellBackColor(MSFlexGrid1->CellForeColor() == kEmphasisFore ? kEmphasisBack : 0);
    }
}

// Moves the mark to the clicked row, from colAnnual to the last column; heading rows and rows
// without a subject code are ignored.
void frm预算执行报表::MSFlexGrid1_Click() {
    // The row is read before anything else because restoreMarkedRow changes the current row;
    // reading it later would mark the old row again.
    const int r = MSFlexGrid1->Row();
    if (MSFlexGrid1->Rows() < 3 || r < MSFlexGrid1->FixedRows() || MSFlexGrid1->TextMatrix(r, colSubject).isEmpty())
        return;
    if (!markedRow_.isEmpty())
        restoreMarkedRow();
    for (int c = colAnnual; c < MSFlexGrid1->Cols(); ++c) {
        MSFlexGrid1->setRow(r);
        MSFlexGrid1->setCol(c);
        MSFlexGrid1->setCellBackColor(kMarkBack);
    }
    markedRow_ = QString::number(r);
}
