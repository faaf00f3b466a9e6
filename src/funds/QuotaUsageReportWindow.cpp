/*
 * Shows how far the allowances of one quota plan are used, one row per employee with a total
 * below, and opens a panel with the single reimbursement lines on request. Loading the form fills
 * the combo; choosing a plan there reads its rows into rows_ and the grid, and a click on a detail
 * cell reads that employee's lines for shownPlan_. Grid row n stands for rows_[n - 1], and combo
 * entry i for plans_[i], so each pair must be filled in the same order. Database errors are caught
 * here and shown to the user.
 */
#include "funds/QuotaUsageReportWindow.h"

#include "core/Connection.h"
#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/WindowHelpers.h"
#include "plan/AnnualPlanData.h"
#include "platform/util/Dates.h"

#include <QMdiSubWindow>

using namespace funds;

namespace {

// Both the text drawn in a detail cell and the mark by which MSFlexGrid1_Click knows that the cell
// can be opened.
const QString kDetail = QString(QChar(0x2026));
const OleColorValue kTeal = RGB(0, 128, 128);
const OleColorValue kTotalBack = RGB(255, 255, 128);
constexpr int kPictureWidthTw = 14625;
constexpr int kPictureHeightTw = 6705;
constexpr int kGridTopTw = 1650;

QFont uiFont(double points, bool bold = false) {
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void colour(QWidget *w, OleColorValue c) {
    // Works on a copy of the widget's palette and changes only the text colour, so the other
    // colours stay as they were.
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, OleColor(c));
    w->setPalette(p);
}

// A picture box that acts as a button, its caption on a label that clicks too.
PictureBox *pictureButton(QWidget *parent, const QString &caption, QLabel *&label, int left, int top) {
    auto *box = new PictureBox(parent);
    placeTw(box, left, top, 1380, 390);
    label = new QLabel(caption, box);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(uiFont(12));
    colour(label, kTeal);
    label->setGeometry(0, 0, tw(1380), tw(390));
    // Without this the label, which covers the whole box, would take the mouse itself, and the
    // box's Click and MouseMove would not fire.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}

// Widths in half-width character cells, as twips.
void setWidths(FlexGrid *g, std::initializer_list<int> cells, int twipsPerCell) {
    // Cells are given from column 0 on: 43 cells at 100 twips make a name column of 4300 twips.
    int c = 0;
    for (int n : cells)
        g->setColWidth(c++, n * twipsPerCell);
}

}  // namespace

frm定额经费使用情况::frm定额经费使用情况() {
    setCaption(QStringLiteral("定额经费使用情况"));
    resize(tw(kPictureWidthTw + 240), tw(kPictureHeightTw));
    Picture1 = new PictureBox(this);
    Picture1->resize(tw(kPictureWidthTw), tw(kPictureHeightTw));

    Shape1[0] = new Shape(Picture1);
    placeTw(Shape1[0], 0, 0, kPictureWidthTw, 690);
    Shape1[0]->setBackStyle(vbBSSolid);
    Shape1[0]->setBackColor(RGB(192, 255, 255));
    Shape1[0]->setBorderStyle(vbTransparent);
    Label1[0] = kit::label(Picture1, QStringLiteral("定额经费使用情况"), 300, 135, 4500, 450);
    Label1[0]->setFont(uiFont(15, true));
    colour(Label1[0], RGB(255, 128, 0));
    Picture2 = pictureButton(Picture1, QStringLiteral("退出"), Label5, 13080, 150);

    Label1[1] = kit::label(Picture1, QStringLiteral("请选择定额项目"), 300, 900, 2400, 420);
    Label1[1]->setFont(uiFont(14.25));
    Combo1 = new ComboBox(Picture1);
    Combo1->setStyle(vbComboDropdownList);
    Combo1->setFont(uiFont(12));
    placeTw(Combo1, 2760, 870, 7500, 420);

    // The captions above the grid's ends stand between the two frames,
    // clear of their lines.
    Label1[3] = kit::label(Picture1, QString(), 30, 1395, 6000, 210);
    Label1[2] = kit::label(Picture1, QStringLiteral("金额  元"), 13245, 1395, 1350, 210);
    Label1[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Shape1[1] = new Shape(Picture1);
    placeTw(Shape1[1], 0, 1620, kPictureWidthTw, kPictureHeightTw - 1620);
    Shape1[2] = new Shape(Picture1);
    placeTw(Shape1[2], 0, 780, kPictureWidthTw, 600);

    MSFlexGrid1 = new FlexGrid(Picture1);
    // The grid starts 30 twips below the frame's top edge at 1620 and ends 45 above the picture's
    // bottom: 6705 - 1650 - 45 = 5010 high. The Resize handler below keeps the same 45.
    placeTw(MSFlexGrid1, 30, kGridTopTw, 14565, kPictureHeightTw - kGridTopTw - 45);
    MSFlexGrid1->setFormatString(QStringLiteral("序|<姓名|>计划金额|>报销金额|>经费余额|^明细查看"));
    setWidths(MSFlexGrid1, {4, 43, 30, 30, 30, 8}, 100);
    WidenGridColumnsToText(MSFlexGrid1, {colDetail});  // "明细查看" shows whole
    MSFlexGrid1->setRows(5);
    buildDetailPanel();

    connect(Combo1, &ComboBox::Click, this, [this] { Combo1_Click(); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(Picture2, &PictureBox::Click, this, [this] { Unload(); });
    connect(Picture4, &PictureBox::Click, this, [this] { Picture3->hide(); });
    // Only the heights follow the picture, since its width is fixed. The lower bound of 0 keeps a
    // very low window from giving a negative size.
    connect(Picture1, &PictureBox::Resize, this, [this] {
        Shape1[1]->resize(Shape1[1]->width(), std::max(0, Picture1->height() - Shape1[1]->y()));
        MSFlexGrid1->resize(MSFlexGrid1->width(), std::max(0, Picture1->height() - MSFlexGrid1->y() - tw(45)));
    });
    // The picture buttons show a border while the pointer is over them.
    connect(Picture2, &PictureBox::MouseMove, this, [this] { Picture2->setBorderStyle(1); });
    // The border is taken off by a move over the area around the button, as the button itself
    // handles only moves over it.
    connect(Picture1, &PictureBox::MouseMove, this, [this] { Picture2->setBorderStyle(0); });
    connect(Picture4, &PictureBox::MouseMove, this, [this] { Picture4->setBorderStyle(1); });
    connect(Picture3, &PictureBox::MouseMove, this, [this] { Picture4->setBorderStyle(0); });
}

void frm定额经费使用情况::buildDetailPanel() {
    // A child of Picture1, like the main grid, so that placeDetailPanel can position it in the
    // same coordinates.
    Picture3 = new PictureBox(Picture1);
    Picture3->setBackColor(RGB(241, 244, 250));
    Picture3->resize(tw(10545), tw(4995));
    MSFlexGrid2 = new FlexGrid(Picture3);
    placeTw(MSFlexGrid2, 120, 240, 10395, 4275);
    MSFlexGrid2->setFormatString(QStringLiteral("序|<报销日期|<报销人|摘要|>金额"));
    setWidths(MSFlexGrid2, {4, 17, 9, 89, 19}, 70);
    MSFlexGrid2->setRows(1);
    Picture4 = pictureButton(Picture3, QStringLiteral("返回"), Label2, 5520, 4440);
    Picture3->hide();
}

void frm定额经费使用情况::Form_Load() {
    // The alignment marks in the format string serve the data columns; the heading cells are
    // centred and coloured here, one by one.
    for (int c = 0; c < colCount; ++c) {
        MSFlexGrid1->setFixedAlignment(c, flexAlignCenterCenter);
        kit::paintRange(MSFlexGrid1, 0, c, 0, c, MSFlexGrid1->BackColorFixed(), kTeal);
    }
    // A failed read is reported and the form still opens, with nothing to choose in the combo.
    try {
        课题列表();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

void frm定额经费使用情况::Form_Activate() {
    if (QMdiSubWindow *sub = subWindow())
        sub->showMaximized();
}

void frm定额经费使用情况::Form_Resize() {
    // Centres the picture: in a window 1200 pixels wide, a picture of 1000 gets a left edge of
    // 100. In a narrower window the left edge stays at 0, so the title and prompt remain in view.
    // The new height sets off the Resize handler that stretches the grid.
    Picture1->setGeometry(std::max(0, (width() - Picture1->width()) / 2), 0, Picture1->width(), height());
}

void frm定额经费使用情况::课题列表() {
    Combo1->Clear();
    // DbError is left to the caller. The combo is already empty by then, so no entry can point
    // into an outdated plans_.
    plans_ = loadStartedQuotaPlans(db::Db::shared(), core::GetServerDate());
    for (const StartedQuotaPlan &p : plans_)
        Combo1->AddItem(p.text());
}

void frm定额经费使用情况::Combo1_Click() {
    const int i = Combo1->ListIndex();
    if (i < 0 || i >= int(plans_.size()))
        return;
    // Nothing of the plan shown before stays over the next one: its rows,
    // its detail panel, the plan the panel's lines would be read for.
    Picture3->hide();
    MSFlexGrid2->setRows(1);
    MSFlexGrid1->setRows(1);
    rows_.clear();
    shownPlan_.clear();
    try {
        rows_ = loadQuotaUsage(db::Db::shared(), plans_[i].number);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
        return;
    }
    // Set only after the read succeeded. After a failure the grid has just its heading, and rows_
    // and shownPlan_ stay empty, so no detail can be opened.
    shownPlan_ = plans_[i].number;
    // Drawing is held back until the total row stands, so the grid does not repaint for each row.
    MSFlexGrid1->setRedraw(false);
    Money planned, used, balance;
    for (const QuotaUsageRow &r : rows_) {
        appendUsageRow(r);
        planned += r.allowance;
        used += r.used.value_or(Money());
        balance += r.balance();
    }
    appendTotalRow(planned, used, balance);
    MSFlexGrid1->setRedraw(true);
}

void frm定额经费使用情况::appendUsageRow(const QuotaUsageRow &r) {
    MSFlexGrid1->AddItem(QString());
    // Row 0 is the heading, so the new row's index is also the employee's running number, starting
    // at 1.
    const int row = MSFlexGrid1->Rows() - 1;
    MSFlexGrid1->setTextMatrix(row, colNo, QString::number(row));
    MSFlexGrid1->setTextMatrix(row, colEmployee, r.employeeId + QLatin1Char(' ') + r.name);
    MSFlexGrid1->setTextMatrix(row, colPlanned, r.allowance.toPlain());
    MSFlexGrid1->setTextMatrix(row, colUsed, r.used.value_or(Money()).toPlain());
    // The remainder of the two amounts as shown, so that the row adds up on screen.
    const Money shown = *Money::parse(r.allowance.toPlain()) - *Money::parse(r.used.value_or(Money()).toPlain());
    MSFlexGrid1->setTextMatrix(row, colBalance, shown.toPlain());
    MSFlexGrid1->setTextMatrix(row, colDetail, kDetail);
}

// Takes sums of the amounts as read, not of the displayed texts. The number and detail cells stay
// blank, so the total row offers nothing to open.
void frm定额经费使用情况::appendTotalRow(Money planned, Money used, Money balance) {
    MSFlexGrid1->AddItem(QString());
    const int row = MSFlexGrid1->Rows() - 1;
    MSFlexGrid1->setTextMatrix(row, colEmployee, QStringLiteral("合计"));
    MSFlexGrid1->setTextMatrix(row, colPlanned, planned.toPlain());
    MSFlexGrid1->setTextMatrix(row, colUsed, used.toPlain());
    MSFlexGrid1->setTextMatrix(row, colBalance, balance.toPlain());
    kit::paintRange(MSFlexGrid1, row, colEmployee, row, colBalance, kTotalBack, MSFlexGrid1->ForeColor());
}

void frm定额经费使用情况::MSFlexGrid1_Click() {
    const int row = MSFlexGrid1->Row();
    // With three employees, rows 1 to 3 pass; row 0 is the heading and row 4 the total. The bounds
    // also guard the index below while no plan is loaded and the grid has only blank rows.
    if (MSFlexGrid1->Col() != colDetail || MSFlexGrid1->Text() != kDetail || row < 1 || row > int(rows_.size()))
        return;
    明细清单列表(shownPlan_, rows_[row - 1].employeeId);
}

void frm定额经费使用情况::明细清单列表(const QString &planNumber, const QString &employeeId) {
    std::vector<QuotaUsageLine> lines;
    // The lines are read before the detail grid is touched, so a failure leaves the panel as it
    // was.
    try {
        lines = loadQuotaUsageLines(db::Db::shared(), planNumber, employeeId);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
        return;
    }
    MSFlexGrid2->setRedraw(false);
    MSFlexGrid2->setRows(1);
    const auto orBlank = [](const QString &t) { return t.isEmpty() ? QStringLiteral(" ") : t; };
    Money sum;
    for (const QuotaUsageLine &l : lines) {
        MSFlexGrid2->AddItem(QString());
        const int row = MSFlexGrid2->Rows() - 1;
        MSFlexGrid2->setTextMatrix(row, lineNo, QString::number(row));
        MSFlexGrid2->setTextMatrix(row, lineDate, orBlank(dates::show(l.date)));
        MSFlexGrid2->setTextMatrix(row, lineReimburser, orBlank(l.reimburser));
        MSFlexGrid2->setTextMatrix(row, lineSummary, orBlank(l.summary));
        MSFlexGrid2->setTextMatrix(row, lineAmount, l.amount.toPlain());
        sum += l.amount;
    }
    MSFlexGrid2->AddItem(QString());
    const int total = MSFlexGrid2->Rows() - 1;
    // The same text goes into all three cells because the grid merges only neighbours with equal
    // contents; together they become one wide caption.
    for (int c = lineDate; c <= lineSummary; ++c)
        MSFlexGrid2->setTextMatrix(total, c, QStringLiteral("合计"));
    MSFlexGrid2->setTextMatrix(total, lineAmount, sum.toPlain());
    MSFlexGrid2->setMergeCells(flexMergeRestrictRows);
    // Merging is allowed on the total row alone; otherwise a line whose neighbouring cells hold
    // equal texts would run together. Every row is set, so one that was the total of a shorter
    // list does not stay merged when it now holds a line.
    for (int r = 0; r < MSFlexGrid2->Rows(); ++r)
        MSFlexGrid2->setMergeRow(r, r == total);
    kit::paintRange(MSFlexGrid2, total, lineDate, total, lineAmount, kTotalBack, MSFlexGrid2->ForeColor());
    // total is the number of lines plus one: nine lines give 10 and keep 1380 twips, ten lines
    // give 11 and narrow the column to 1130.
    MSFlexGrid2->setColWidth(lineAmount, total > 10 ? 1130 : 1380);
    MSFlexGrid2->setRedraw(true);
    // Placed while still hidden on a first opening, so it does not appear in one spot and jump to
    // another. raise() then puts it above the main grid, which it overlaps.
    placeDetailPanel();
    Picture3->show();
    Picture3->raise();
}

// Right edge on the clicked cell's right edge; below the cell, or above it
// when it would reach past the bottom.
void frm定额经费使用情况::placeDetailPanel() {
    // The cell's position is in twips within the grid, while widget positions are in pixels, hence
    // tw() before adding. It is read from the grid's current cell, so the clicked cell must still
    // be the current one.
    const int cellRight = MSFlexGrid1->x() + tw(MSFlexGrid1->CellLeft() + MSFlexGrid1->CellWidth());
    const int cellTop = MSFlexGrid1->y() + tw(MSFlexGrid1->CellTop());
    int top = cellTop + tw(MSFlexGrid1->CellHeight());
    // In pixels, a cell at 400 that is 20 high puts the panel at 420. If the panel is 300 high and
    // the picture 600, it would end at 720, so it moves up to 400 - 300 = 100.
    if (top + Picture3->height() > Picture1->height())
        top = cellTop - Picture3->height();
    Picture3->move(cellRight - Picture3->width(), top);
}
