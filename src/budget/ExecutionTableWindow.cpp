/*
 * Lets the user pick a management office and a month and shows the result of
 * budget::executionTable in two grids, the plan lines above and the ten economic indicators below.
 * Form_Load fills the office list, narrows it to the user's right and hides the helper columns.
 * Command1_Click then blanks the old values, runs the calculation and passes the rows and
 * indicators on to the grids. The position in List1 is also the index into offices_, so the two
 * are filled together. Positions and column widths are in twips, counted as 15 to a pixel.
 */
#include "budget/ExecutionTableWindow.h"

#include "core/ErrorMessages.h"
#include "core/ExportWindow.h"
#include "core/FormKit.h"
#include "core/GridSnapshot.h"
#include "core/LogonContext.h"
#include "core/UserStatusBar.h"
#include "core/WindowHelpers.h"
#include "platform/db/DbError.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QFontMetrics>
#include <QMdiSubWindow>

using dlg::MsgBox;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// Looks of the indicator rows: subtotals grey with blue text, the two
// budget rates light green.
const OleColorValue kSubtotalBack = RGB(220, 220, 220);
const OleColorValue kSubtotalFore = RGB(0, 0, 255);
const OleColorValue kRateBack = RGB(220, 240, 220);
// Formula rows of the execution table.
const OleColorValue kFormulaFore = RGB(0, 0, 255);
const OleColorValue kFormulaBack = RGB(100, 255, 255);

struct IndicatorLabel {
    const char *number;
    const char *label;
};
// writeIndicatorLabels reads entries 0 to 9 for grid rows 1 to 10, so the table must keep ten
// entries in the order in which indicatorCells numbers its rows.
const IndicatorLabel kIndicatorLabels[] = {
    {"1", "业户管理费"}, {"", "开发商管理费"}, {"", "商铺管理费"}, {"", "小计"},
    {"2", "业户管理欠费"}, {"", "开发商管理费欠费"}, {"", "商铺管理费欠费"}, {"", "小计"},
    {"3", "主营业务成本执行率"}, {"4", "利润总额完成率"}};

// The first formula that could not be computed, for the status bar: the
// cell shows only the evaluator's mark.
QString firstFormulaError(const std::vector<budget::ExecutionRow> &rows) {
    // The number reported is the position in the table, as column 0 shows it, and not the seq that
    // formulas refer to.
    for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].error.isEmpty())
            return QStringLiteral("；第%1行公式：%2").arg(i + 1).arg(rows[i].errorDescription);
    return QString();
}

void showError(const QString &description) { MsgBox(description, dlg::vbInformation, core::programName()); }

}  // namespace

frm预算收支执行表::frm预算收支执行表() {
    setCaption(u("预算收支执行表"));
    resize(tw(11670), tw(9195));
    Frame1 = new QGroupBox(u("选择管理处"), this);
    placeTw(Frame1, 30, 90, 3525, 8805);
    List1 = new ListBox(Frame1);
    placeTw(List1, 90, 255, 3330, 7080);
    Frame2 = new QGroupBox(Frame1);
    placeTw(Frame2, 90, 7560, 3345, 1155);
    Option1[0] = new OptionButton(u("默认"), Frame2);
    placeTw(Option1[0], 120, 150, 1000, 300);
    Option1[1] = new OptionButton(u("指定年月"), Frame2);
    placeTw(Option1[1], 120, 480, 1200, 300);
    for (OptionButton *o : Option1)
        o->setToolTip(u("当年预算"));
    Option1[0]->setValue(true);
    DTPicker1 = new DTPicker(Frame2);
    DTPicker1->setCustomFormat(u("yyyy/MM"));
    placeTw(DTPicker1, 1380, 450, 1800, 315);
    Command1 = kit::button(Frame2, u("刷新"), 1380, 780, 1000, 330);

    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setRows(2);
    MSFlexGrid1->setCols(8);
    MSFlexGrid1->setFixedRows(1);
    MSFlexGrid1->setFixedCols(1);
    // The eighth column has no heading: it carries the formula text and is hidden in Form_Load.
    MSFlexGrid1->setFormatString(u("<序号|<科目代号|<科目名称|>年度预算数|>累计预算数|>累计实际数|>完成率  |"));
    placeTw(MSFlexGrid1, 3585, 135, 8070, 5160);
    Command3 = kit::button(this, u("导出EXCEL"), 10545, 5340, 1110, 330);
    MSFlexGrid2 = new FlexGrid(this);
    // One heading row and the ten indicator rows. Of the nine columns the last two have no heading
    // and are hidden in Form_Load.
    MSFlexGrid2->setRows(11);
    MSFlexGrid2->setCols(9);
    MSFlexGrid2->setFixedRows(1);
    MSFlexGrid2->setFixedCols(1);
    MSFlexGrid2->setFormatString(u("<序号|^项目               |>目标值        |>完成值        |>完成率     |>上月比率       "
                                   "|>去年同期比率||"));
    // The indicator table shows its ten rows whole in the face it is drawn
    // in, whatever that face's row height.
    int indicatorHeight = 60;
    // Measured once the format string is set; the height found here is kept by Form_Resize, which
    // moves this grid and changes its width.
    for (int r = 0; r < MSFlexGrid2->Rows(); ++r)
        indicatorHeight += MSFlexGrid2->RowHeight(r);
    placeTw(MSFlexGrid2, 3585, 5700, 8070, std::max(2670, indicatorHeight));
    Command5 = kit::button(this, u("导出EXCEL"), 9615, 8430, 1110, 330);
    Command4 = kit::button(this, u("关闭"), 10755, 8430, 900, 330);
    StatusBar2 = core::addUserStatusBar(this);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(List1, &ListBox::DblClick, this, [this] { List1_DblClick(); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Unload(); });
}

void frm预算收支执行表::showMaximised() {
    // The flag is added to the present state, so other state flags survive. Inside an MDI area the
    // surrounding subwindow has to be maximised as well, and outside one there is none.
    setWindowState(windowState() | Qt::WindowMaximized);
    if (QMdiSubWindow *sub = subWindow())
        sub->showMaximized();
}

void frm预算收支执行表::Form_Load() {
    showMaximised();
    // Must come first: the position found by officeOfDepartment below is valid only for a list
    // filled from the same offices_.
    管理处列表();
    try {
        const QString dept = core::logon().LogonDeptCode;
        if (budget::mayViewEveryOffice(db::Db::shared(), dept)) {
            List1->setEnabled(true);
            // Nothing is preselected for a user who may see every office, so a refresh asks for a
            // choice first.
            List1->setListIndex(-1);
        } else {
            // Without the right the user sees the office his department
            // stands for, and no other.
            List1->setListIndex(budget::officeOfDepartment(offices_, dept));
            List1->setEnabled(false);
        }
        DTPicker1->setValue(QDate::currentDate());
        writeIndicatorLabels();
        core::showLogonInStatusBar(StatusBar2);
        // Width 0 hides the column but keeps its text. showRows leaves this column out when it
        // widens the others, so it stays hidden.
        MSFlexGrid1->setColWidth(colFormula, 0);
        // Columns 7 and 8 hold the previous month's amounts behind the rate in column 5.
        // showIndicators widens columns 2 to 6 only, which keeps these two out of sight.
        MSFlexGrid2->setColWidth(MSFlexGrid2->Cols() - 2, 0);
        MSFlexGrid2->setColWidth(MSFlexGrid2->Cols() - 1, 0);
    } catch (const db::DbError &e) {
        showError(core::errorDescription(e));
    }
}

// Maximises again at each activation, not just on loading.
void frm预算收支执行表::Form_Activate() { showMaximised(); }

void frm预算收支执行表::管理处列表() {
    // List and vector are emptied before the query, so if it fails both are empty and no entry is
    // left without its office.
    List1->Clear();
    offices_.clear();
    try {
        offices_ = budget::managementOffices(db::Db::shared());
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
    // Added in the order of offices_, because Command1_Click uses the list index directly as the
    // index into that vector.
    for (const budget::ManagementOffice &o : offices_)
        List1->AddItem(o.listText());
}

void frm预算收支执行表::writeIndicatorLabels() {
    const int last = MSFlexGrid2->Cols() - 1;
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int r = 1; r <= 10; ++r) {
        MSFlexGrid2->setTextMatrix(r, 0, u(kIndicatorLabels[r - 1].number));
        MSFlexGrid2->setTextMatrix(r, 1, u(kIndicatorLabels[r - 1].label));
        widest = std::max(widest, metrics.horizontalAdvance(MSFlexGrid2->TextMatrix(r, 1)));
    }
    // Rows 4 and 8 are the subtotals that feeGroup writes under its three fee rows.
    for (int r : {4, 8})
        kit::paintRange(MSFlexGrid2, r, 1, r, last, kSubtotalBack, kSubtotalFore);
    for (int r : {9, 10}) {
        // Only the background changes here; the text keeps its colour, unlike in the subtotal
        // rows.
        MSFlexGrid2->setRangeBackColor(r, 1, r, last, kRateBack);
    }
    // The label column shows its longest label whole; it never narrows.
    const int needed = widest * 15 + 90;
    // A label 80 pixels wide needs 80 × 15 + 90 = 1290 twips.
    if (needed > MSFlexGrid2->ColWidth(1))
        MSFlexGrid2->setColWidth(1, needed);
}

void frm预算收支执行表::Form_Resize() {
    // The status bar is placed in pixels, while everything below works in twips.
    StatusBar2->setGeometry(0, height() - StatusBar2->height(), width(), StatusBar2->height());
    const int sw = ScaleWidthTw(), sh = ScaleHeightTw();
    const int sb = StatusBar2->height() * 15;
    const auto place = [](QWidget *w, int left, int top, int width, int height) {
        // A control that would get a negative size keeps its place.
        if (width < 0 || height < 0)
            return;
        placeTw(w, left, top, width, height);
    };
    const auto twOf = [](int px) { return px * 15; };
    const int frame1Height = sh - sb - 45;
    place(Frame1, twOf(Frame1->x()), twOf(Frame1->y()), twOf(Frame1->width()), frame1Height);
    // Read back after the move, because Frame2 and List1 hang from the height the frame really
    // has, also when place refused the new one.
    const int frame1H = twOf(Frame1->height());
    // Frame2 sits 60 twips above the bottom of Frame1. The list ends 105 above Frame2's height,
    // which leaves a gap of 45 between the two.
    place(Frame2, twOf(Frame2->x()), frame1H - twOf(Frame2->height()) - 60, twOf(Frame2->width()), twOf(Frame2->height()));
    place(List1, twOf(List1->x()), twOf(List1->y()), twOf(List1->width()),
          frame1H - twOf(List1->y()) - twOf(Frame2->height()) - 105);
    // From here the right side is laid out from the bottom up: the two buttons, the indicator
    // grid, the export button, then the main grid.
    const int c4Left = sw - twOf(Command4->width()) - 90, c4Top = sh - sb - twOf(Command4->height()) - 60;
    place(Command4, c4Left, c4Top, twOf(Command4->width()), twOf(Command4->height()));
    place(Command5, c4Left - twOf(Command5->width()) - 30, c4Top, twOf(Command5->width()), twOf(Command5->height()));
    // The indicator grid keeps its height, so its top follows from the buttons beneath it.
    const int g2Top = c4Top - twOf(MSFlexGrid2->height()) - 60;
    place(MSFlexGrid2, twOf(MSFlexGrid2->x()), g2Top, sw - twOf(MSFlexGrid2->x()) - 45, twOf(MSFlexGrid2->height()));
    const int c3Top = g2Top - twOf(Command3->height()) - 60;
    place(Command3, sw - twOf(Command3->width()) - 90, c3Top, twOf(Command3->width()), twOf(Command3->height()));
    // Takes whatever height is left, so it is the one control on this side that grows and shrinks
    // in height with the window.
    place(MSFlexGrid1, twOf(MSFlexGrid1->x()), twOf(MSFlexGrid1->y()), sw - twOf(MSFlexGrid1->x()) - 45,
          c3Top - twOf(MSFlexGrid1->y()) - 60);
}

void frm预算收支执行表::List1_DblClick() {
    // A double click with no entry selected is ignored, where the refresh button would show a
    // message.
    if (List1->ListIndex() >= 0)
        Command1_Click();
}

void frm预算收支执行表::MSFlexGrid1_Click() {
    // The selection starts at column 0 and is then stretched to the last column, so a click on a
    // cell marks its whole row.
    MSFlexGrid1->setCol(0);
    MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1);
}

QDate frm预算收支执行表::chosenMonth() const {
    // With the default option the picker's value is ignored and today counts. The day within the
    // month does not matter, as executionTable accepts any.
    return Option1[0]->Value() ? QDate::currentDate() : DTPicker1->Value();
}

// The value cells of both grids, so that no figure of an earlier office or
// month stands beside this one's.
void frm预算收支执行表::blankValues() {
    // Leaves only the heading row. In the second grid the loops start at column 2 so that the
    // numbers and labels survive.
    MSFlexGrid1->setRows(1);
    for (int r = 1; r < MSFlexGrid2->Rows(); ++r)
        for (int c = 2; c < MSFlexGrid2->Cols(); ++c)
            MSFlexGrid2->setTextMatrix(r, c, QString());
}

void frm预算收支执行表::Command1_Click() {
    const int index = List1->ListIndex();
    // The upper bound protects the access to offices_ further down.
    if (index < 0 || index >= int(offices_.size())) {
        MsgBox(u("请选择部门"), dlg::vbOKOnly);
        return;
    }
    // Each path below restores the pointer before it opens a message box, so that the wait cursor
    // is not shown while the user has to answer.
    kit::Hourglass wait;
    // Done before the calculation, so after a refusal, a missing plan or a database error the
    // grids are empty rather than showing the previous office.
    blankValues();
    StatusBar2->Panels(5)->setText(QString());
    try {
        const budget::ExecutionTable table =
            budget::executionTable(db::Db::shared(), core::logon().LogonDeptCode, offices_[size_t(index)], chosenMonth());
        if (table.outcome == budget::ExecutionTable::Outcome::NotAllowed) {
            wait.restore();
            showError(u("您没有查看该管理处的权限！"));
            return;
        }
        if (table.outcome == budget::ExecutionTable::Outcome::NoPlan) {
            wait.restore();
            showError(u("没有指定预算计划！"));
            return;
        }
        currentPlanNo_ = table.plan;
        // The panel names the plan and, if a formula failed, the first failing row with its
        // description; the error text is empty otherwise.
        StatusBar2->Panels(5)->setText(u("计划编号：") + table.plan + firstFormulaError(table.rows));
        showRows(table.rows);
        showIndicators(table.indicators);
        wait.restore();
        MsgBox(u("统计完成"), dlg::vbOKOnly);
    } catch (const db::DbError &e) {
        wait.restore();
        showError(core::errorDescription(e));
    }
}

void frm预算收支执行表::showRows(const std::vector<budget::ExecutionRow> &rows) {
    FlexGrid::RedrawOff quiet(MSFlexGrid1);
    MSFlexGrid1->setRows(int(rows.size()) + 1);
    // Column 7, the formula. The loops that stop before it measure, widen and colour just the
    // visible columns, and widths has an entry for those seven alone.
    const int last = MSFlexGrid1->Cols() - 1;
    const QFontMetrics regular(MSFlexGrid1->font());
    QFont boldFont = MSFlexGrid1->font();
    boldFont.setBold(true);
    const QFontMetrics bold(boldFont);
    std::vector<int> widths(size_t(last), 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        const budget::ExecutionRow &r = rows[i];
        const int row = int(i) + 1;
        // The first text is the running position from 1, which can differ from r.seq, the number
        // formulas use. The order must match the headings set in the constructor.
        const QString texts[] = {QString::number(row), r.subject,       r.name,        r.annualText(),
                                 r.cumBudgetText(),     r.cumActualText(), r.rateText(), r.formula};
        for (int c = 0; c <= last; ++c)
            MSFlexGrid1->setTextMatrix(row, c, texts[c]);
        // Formula rows are drawn bold, and measuring them with the regular face would make the
        // column too narrow.
        const QFontMetrics &m = r.isFormulaRow() ? bold : regular;
        for (int c = 0; c < last; ++c)
            widths[size_t(c)] = std::max(widths[size_t(c)], m.horizontalAdvance(texts[c]));
        if (r.isFormulaRow()) {
            kit::paintRange(MSFlexGrid1, row, 1, row, last - 1, kFormulaBack, kFormulaFore);
            for (int c = 1; c < last; ++c) {
                // Bold is set on the current cell, so row and column have to be selected first.
                MSFlexGrid1->setRow(row);
                MSFlexGrid1->setCol(c);
                MSFlexGrid1->setCellFontBold(true);
            }
        }
    }
    // Columns grow to their widest text plus an eighth of an inch and never
    // narrow, within a refresh and across refreshes.
    for (int c = 0; c < last; ++c) {
        // 180 twips are the eighth of an inch: a text of 60 pixels needs 60 × 15 + 180 = 1080
        // twips.
        const int needed = widths[size_t(c)] * 15 + 180;
        if (needed > MSFlexGrid1->ColWidth(c))
            MSFlexGrid1->setColWidth(c, needed);
    }
    // The bold loop moved the current cell, so it goes back to the first line, or to the heading
    // row when the plan has no lines.
    MSFlexGrid1->setRow(MSFlexGrid1->Rows() > 1 ? 1 : 0);
    MSFlexGrid1->setCol(1);
}

void frm预算收支执行表::showIndicators(const budget::IndicatorCells &cells) {
    // Empty texts are written too, so each value cell is replaced.
    for (int r = 1; r <= 10; ++r)
        for (int c = 2; c <= 8; ++c)
            MSFlexGrid2->setTextMatrix(r, c, cells[size_t(r - 1)][size_t(c - 2)]);
    // Large amounts show whole rather than as an overflow mark.
    WidenGridColumnsToText(MSFlexGrid2, {2, 3, 4, 5, 6});
}

void frm预算收支执行表::exportGrid(FlexGrid *grid, const QString &sheet, const QString &title) {
    frmToExcel *dialog = form<frmToExcel>();
    // The dialog gets a snapshot of the grid, and gets it before Show, which is modal and runs
    // while the user works with the dialog.
    dialog->Config(core::snapshotOf(*grid), sheet, title);
    dialog->Show(vbModal);
}

void frm预算收支执行表::Command3_Click() {
    // Without a selection the export still runs, with an empty title.
    const QString entry = List1->ListIndex() >= 0 ? List1->Text() : QString();
    exportGrid(MSFlexGrid1, u("预算收支执行表"), entry);
}

void frm预算收支执行表::Command5_Click() {
    // Here the title needs a selected office, so without one nothing happens, unlike in
    // Command3_Click.
    if (List1->ListIndex() < 0)
        return;
    exportGrid(MSFlexGrid2, u("经济指标完成表"), List1->Text());
}
