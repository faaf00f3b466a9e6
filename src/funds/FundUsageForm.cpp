/*
 * Shows the plan, reimbursed sum and balance of a chosen fund per finance subject, with a pop-up
 * panel listing the lines behind one subject's figure. The configuration supplies the captions,
 * panel measures, fund list and an optional access check, so one window serves several reports.
 * Loading fills the combo box; choosing a fund fills the main grid; clicking a detail cell fills
 * and places the panel. The window relies on positions matching: combo index with funds_, and grid
 * row with usage_, one lower. Database errors are caught in the event handlers and shown there.
 */
#include "funds/FundUsageForm.h"

#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/WindowHelpers.h"
#include "platform/ui/controls/ControlEvents.h"
#include "platform/util/Dates.h"

#include <QMdiSubWindow>
#include <algorithm>

namespace {

// Design measures in twips, which tw and placeTw turn into pixels. Form_Resize later stretches the
// height to the window but keeps the width, so only the width stays fixed.
constexpr int kDesignWidthTw = 14625;
constexpr int kDesignHeightTw = 6705;
constexpr int kGridTopTw = 1650;

const OleColorValue kTeal = RGB(0, 128, 128);
const OleColorValue kTotalBack = RGB(255, 255, 128);
const OleColorValue kPanelBack = RGB(241, 244, 250);
const QString kFont = QStringLiteral("微软雅黑");

void styleLabel(QLabel *l, double points, bool bold, OleColorValue colour) {
    QFont f(kFont);
    f.setPointSizeF(points);
    f.setBold(bold);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, OleColor(colour));
    l->setPalette(p);
}

// A picture button: a box with a caption that shows a border while the
// pointer is over it (the box around it takes the border away again).
PictureBox *pictureButton(QWidget *parent, const QString &caption, QLabel *&label, int left, int top, int width,
                          int height, double points) {
    auto *box = new PictureBox(parent);
    placeTw(box, left, top, width, height);
    box->setBorderStyle(0);
    label = new QLabel(caption, box);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(0, 0, box->width(), box->height());
    styleLabel(label, points, false, kTeal);
    // The label fills the whole box and receives the pointer in its place, so both need the
    // handler for the border to appear.
    events::onMouseMove(label, [box](int, int, int, int) { box->setBorderStyle(1); });
    events::onMouseMove(box, [box](int, int, int, int) { box->setBorderStyle(1); });
    return box;
}

QString blankIfEmpty(const QString &s) { return s.isEmpty() ? QStringLiteral(" ") : s; }

}  // namespace

// The order matters: the detail panel is a child of Picture1, and connectEvents needs the controls
// that both build steps create.
FundUsageForm::FundUsageForm(UsageReportConfig config) : config_(std::move(config)) {
    setCaption(config_.caption);
    resize(tw(kDesignWidthTw + 300), tw(kDesignHeightTw + 300));
    Picture1 = new PictureBox(this);
    Picture1->setBorderStyle(0);
    Picture1->resize(tw(kDesignWidthTw), tw(kDesignHeightTw));
    buildHeader();
    buildDetailPanel();
    connectEvents();
}

void FundUsageForm::buildHeader() {
    Shape1[0] = new Shape(Picture1);
    placeTw(Shape1[0], 0, 0, kDesignWidthTw, 900);
    Shape1[0]->setBackStyle(1);
    Shape1[0]->setBackColor(RGB(224, 255, 255));
    Shape1[0]->setBorderStyle(0);
    Label1[0] = kit::label(Picture1, config_.caption, 300, 180, 6000, 540);
    styleLabel(Label1[0], 15, true, RGB(255, 128, 0));
    Picture2 = pictureButton(Picture1, QStringLiteral("退出"), Label5, kDesignWidthTw - 1500, 210, 1200, 480, 12);

    Label1[1] = kit::label(Picture1, config_.prompt, config_.promptLeftTw, 1005, 2200, 420);
    styleLabel(Label1[1], 14.25, false, vbWindowText);
    Combo1 = new ComboBox(Picture1);
    placeTw(Combo1, config_.promptLeftTw + 2250, 990, 6300, 420);
    Combo1->setStyle(2);
    QFont f(kFont);
    f.setPointSizeF(12);
    Combo1->setFont(f);

    // The captions above the grid's ends stand inside the frame round the
    // prompt, clear of its lines.
    Label1[3] = kit::label(Picture1, QString(), 60, 1380, 6000, 225);
    Label1[2] = kit::label(Picture1, QStringLiteral("金额  元"), kDesignWidthTw - 1300, 1380, 1200, 225);
    Label1[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Shape1[1] = new Shape(Picture1);
    placeTw(Shape1[1], 15, kGridTopTw - 15, kDesignWidthTw - 30, kDesignHeightTw - kGridTopTw);
    Shape1[2] = new Shape(Picture1);
    placeTw(Shape1[2], 15, 960, kDesignWidthTw - 30, 660);
    MSFlexGrid1 = new FlexGrid(Picture1);
    placeTw(MSFlexGrid1, 30, kGridTopTw, 14565, kDesignHeightTw - kGridTopTw - 45);
    // The bars part the columns, and the leading signs set left, right or centred alignment.
    // Form_Load passes fitColumns one unit for each of these six columns, so a change here must be
    // made there too.
    MSFlexGrid1->setFormatString(QStringLiteral("序|<财务科目|>计划金额|>报销金额|>经费余额|^明细查看"));
    MSFlexGrid1->setRows(5);
}

void FundUsageForm::buildDetailPanel() {
    Picture3 = new PictureBox(Picture1);
    Picture3->setBorderStyle(1);
    Picture3->setBackColor(kPanelBack);
    Picture3->resize(tw(config_.panelWidthTw), tw(config_.panelHeightTw));
    MSFlexGrid2 = new FlexGrid(Picture3);
    placeTw(MSFlexGrid2, 0, 0, config_.detailWidthTw, config_.detailHeightTw);
    // These five columns likewise match the second list of units in Form_Load.
    MSFlexGrid2->setFormatString(QStringLiteral("序|<报销日期|<报销人|摘要|>金额"));
    Picture4 = pictureButton(Picture3, QStringLiteral("返回"), Label2, config_.returnLeftTw, config_.returnTopTw, 1380,
                             390, 10.5);
    Picture3->hide();
}

void FundUsageForm::connectEvents() {
    const auto close = [this] { Unload(); };
    events::onClick(Picture2, close);
    events::onClick(Label5, close);
    const auto back = [this] { Picture3->hide(); };
    events::onClick(Picture4, back);
    events::onClick(Label2, back);
    // The surrounding box takes the hover border off again: Picture1 for the exit button, Picture3
    // for the return button inside the panel.
    events::onMouseMove(Picture1, [this](int, int, int, int) { Picture2->setBorderStyle(0); });
    events::onMouseMove(Picture3, [this](int, int, int, int) { Picture4->setBorderStyle(0); });
    connect(Combo1, &ComboBox::Click, this, [this] { Combo1_Click(); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
}

void FundUsageForm::Form_Load() {
    setWindowState(windowState() | Qt::WindowMaximized);
    if (QMdiSubWindow *sub = subWindow())
        sub->showMaximized();
    // Heading colours are set through the current cell, so the loop moves the selection along row
    // 0; the line after it puts the selection back on the first data row.
    for (int c = 0; c < MSFlexGrid1->Cols(); ++c) {
        MSFlexGrid1->setFixedAlignment(c, flexAlignCenterCenter);
        MSFlexGrid1->setRow(0);
        MSFlexGrid1->setCol(c);
        MSFlexGrid1->setCellForeColor(kTeal);
    }
    MSFlexGrid1->setRow(MSFlexGrid1->Rows() > 1 ? 1 : 0);
    fitColumns(MSFlexGrid1, {4, 95, 30, 30, 30, 8});
    fitColumns(MSFlexGrid2, {4, 17, 9, 89, 19});
    // A failed read is reported and the window stays open with nothing to choose, so the user can
    // still leave it in the usual way.
    try {
        课题列表();
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
}

// Column widths in proportion to the design's character cells, filling the
// grid; a heading wider than its share (明细查看) shows whole, and the
// widest column gives up the room it takes.
void FundUsageForm::fitColumns(FlexGrid *g, const std::vector<int> &units) {
    int total = 0;
    for (int u : units)
        total += u;
    // The 360 twips are held back from the shares. With 14205 left and units 4, 95, 30, 30, 30, 8
    // (197 in all), the subject column gets 6850, and the first column's 288 is raised to the
    // floor of 300.
    const int width = toTwips(g->width()) - 360;
    const auto sumOfWidths = [&] {
        int sum = 0;
        for (size_t c = 0; c < units.size(); ++c)
            sum += g->ColWidth(int(c));
        return sum;
    };
    for (size_t c = 0; c < units.size(); ++c)
        g->setColWidth(int(c), std::max(300, width * units[c] / total));
    // Measured before the headings widen anything, so that the difference afterwards is exactly
    // the room they took. If the last column had to grow from 576 to 900, the widest would give up
    // 324 and go from 6850 to 6526. The widest column never falls below 300, so in a very narrow
    // grid the sum may exceed the width.
    const int fitted = sumOfWidths();
    for (size_t c = 0; c < units.size(); ++c)
        WidenGridColumnsToText(g, {int(c)});
    const int widest = int(std::max_element(units.begin(), units.end()) - units.begin());
    g->setColWidth(widest, std::max(300, g->ColWidth(widest) - (sumOfWidths() - fitted)));
}

void FundUsageForm::Form_Resize() {
    // The content keeps its width and is centred; in a window narrower than it, it starts at the
    // left edge instead of at a negative position. The outer frame and the main grid then stretch
    // to the new height, with zero as the least.
    Picture1->setGeometry(std::max(0, (width() - Picture1->width()) / 2), 0, Picture1->width(), height());
    Shape1[1]->resize(Shape1[1]->width(), std::max(0, Picture1->height() - Shape1[1]->y()));
    MSFlexGrid1->resize(MSFlexGrid1->width(), std::max(0, Picture1->height() - MSFlexGrid1->y() - tw(45)));
}

// Items are added in the order of funds_, which lets a list index serve as an index into it.
// Sorting or filtering the box alone would open the wrong fund. Index -1 leaves nothing chosen,
// and Combo1_Click ignores it.
void FundUsageForm::课题列表() {
    funds_ = config_.funds(db::Db::shared());
    Combo1->Clear();
    for (const funds::UsageFund &f : funds_)
        Combo1->AddItem(f.text());
    Combo1->setListIndex(-1);
}

QString FundUsageForm::chosenFund() const {
    const int i = Combo1->ListIndex();
    return i >= 0 && i < int(funds_.size()) ? funds_[size_t(i)].code : QString();
}

void FundUsageForm::Combo1_Click() {
    const int i = Combo1->ListIndex();
    if (i < 0 || i >= int(funds_.size()))
        return;
    const funds::UsageFund &f = funds_[size_t(i)];
    // Clearing comes before the access check and the read, so a refusal or a database error leaves
    // empty grids and not the previous fund's figures.
    clearShownFund();
    if (config_.showsLeader)
        Label1[3]->setText(QStringLiteral("负责人：") + f.leader);
    try {
        // An unset mayOpen means the report has no access rule. Where there is one, it is asked at
        // the choice itself, since the list may have been read long before.
        if (config_.mayOpen && !config_.mayOpen(db::Db::shared(), f.code))
            return;
        shownFund_ = f.code;
        showUsage(ledger::planUsage(db::Db::shared(), config_.kind, f.code));
    } catch (const db::DbError &e) {
        MSFlexGrid1->setRedraw(true);
        core::showNumberedError(e);
    }
}

// Nothing of the fund shown before stays over the next one: its figures,
// its detail panel and the fund the panel's lines would be read for.
void FundUsageForm::clearShownFund() {
    // One row is the heading alone. Emptying usage_ also makes MSFlexGrid1_Click turn down clicks
    // until a new fund has been read.
    Picture3->hide();
    MSFlexGrid2->setRows(1);
    MSFlexGrid1->setRows(1);
    usage_.clear();
    shownFund_.clear();
}

// A subject with nothing reimbursed counts as zero used. A plan of 1000 with 250 used leaves 750,
// and an overspent plan of 100 with 130 used shows -30, which also lowers the total balance.
void FundUsageForm::showUsage(const std::vector<ledger::SubjectUsage> &rows) {
    usage_ = rows;
    FlexGrid *g = MSFlexGrid1;
    g->setRedraw(false);
    g->setRows(1);
    Money planTotal, usedTotal, balanceTotal;
    for (const ledger::SubjectUsage &r : usage_) {
        const Money used = r.used.value_or(Money());
        g->AddItem(QString());
        // Row 0 is the heading, so the row number is also the running number, and row n belongs to
        // usage_[n - 1], as MSFlexGrid1_Click expects.
        const int row = g->Rows() - 1;
        g->setTextMatrix(row, cNo, QString::number(row));
        g->setTextMatrix(row, cSubject, r.code + QLatin1Char(' ') + r.name);
        g->setTextMatrix(row, cPlan, r.plan.toPlain());
        g->setTextMatrix(row, cUsed, used.toPlain());
        g->setTextMatrix(row, cBalance, (r.plan - used).toPlain());
        g->setTextMatrix(row, cDetail, kDetailMark);
        planTotal += r.plan;
        usedTotal += used;
        balanceTotal += r.plan - used;
    }
    // The total row gets no detail mark, so a click on it opens nothing. Its colour stops one
    // column before the last, leaving the detail column plain.
    g->AddItem(QString());
    const int total = g->Rows() - 1;
    g->setTextMatrix(total, cSubject, QStringLiteral("合计"));
    g->setTextMatrix(total, cPlan, planTotal.toPlain());
    g->setTextMatrix(total, cUsed, usedTotal.toPlain());
    g->setTextMatrix(total, cBalance, balanceTotal.toPlain());
    kit::paintRange(g, total, cSubject, total, g->Cols() - 2, kTotalBack, g->ForeColor());
    g->setRedraw(true);
}

void FundUsageForm::MSFlexGrid1_Click() {
    const int row = MSFlexGrid1->Row();
    // The column and mark tests pass only detail cells of subject rows; the row test keeps the
    // index below within usage_, also while it is empty.
    if (MSFlexGrid1->Col() != cDetail || MSFlexGrid1->Text() != kDetailMark || row < 1 ||
        row > int(usage_.size()))
        return;
    明细清单列表(shownFund_, usage_[size_t(row - 1)].code);
}

void FundUsageForm::明细清单列表(const QString &fund, const QString &subject) {
    FlexGrid *g = MSFlexGrid2;
    try {
        // Access is asked again for the panel, because the right may have changed since the fund
        // was chosen.
        if (config_.mayOpen && !config_.mayOpen(db::Db::shared(), fund))
            return;
        // The lines are read before the grid is hidden and emptied, so a failed read leaves its
        // contents untouched.
        const std::vector<ledger::CountedLine> lines = ledger::countedLines(db::Db::shared(), config_.kind, fund, subject);
        g->hide();
        FlexGrid::RedrawOff filling(g);
        g->setRows(1);
        Money sum;
        for (const ledger::CountedLine &l : lines) {
            g->AddItem(QString());
            const int row = g->Rows() - 1;
            g->setTextMatrix(row, lNo, QString::number(row));
            g->setTextMatrix(row, lDate, blankIfEmpty(dates::show(l.date)));
            g->setTextMatrix(row, lReimburser, blankIfEmpty(l.reimburser));
            g->setTextMatrix(row, lSummary, blankIfEmpty(l.summary));
            g->setTextMatrix(row, lAmount, l.amount.toPlain());
            sum += l.amount;
        }
        g->AddItem(QString());
        const int total = g->Rows() - 1;
        g->setMergeCells(flexMergeRestrictRows);
        // Neighbouring cells with equal text join in a merge row, so only the total row may be
        // one; otherwise equal texts side by side in a data row would run together. Every row is
        // set anew because the total's place moves with the number of lines: after a list of 3 it
        // was row 4, which is a data row in a list of 10.
        for (int r = 0; r < g->Rows(); ++r)
            g->setMergeRow(r, r == total);
        // The same word in the date, reimburser and summary cells is what makes them show as one
        // wide cell.
        for (int c = lDate; c <= lSummary; ++c)
            g->setTextMatrix(total, c, QStringLiteral("合计"));
        g->setTextMatrix(total, lAmount, sum.toPlain());
        kit::paintRange(g, total, lDate, total, lAmount, kTotalBack, g->ForeColor());
        // The total's row number is the number of lines plus one, so the narrower width applies
        // from ten lines on.
        g->setColWidth(lAmount, total > 10 ? 1130 : 1380);
        // Row numbers of thousands of lines show whole, the summary giving
        // up the room.
        const int numberWidth = g->ColWidth(lNo);
        if (WidenGridColumnsToText(g, {lNo}))
            g->setColWidth(lSummary, std::max(300, g->ColWidth(lSummary) - (g->ColWidth(lNo) - numberWidth)));
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
        return;
    }
    // Reached only after a successful fill. The panel is placed while its position can still
    // change unseen, then shown and raised above the main grid, which shares its parent.
    g->show();
    placePanel();
    Picture3->show();
    Picture3->raise();
}

// Right edge on the clicked cell's right edge, just below the cell, or above
// it when the panel would not fit below.
void FundUsageForm::placePanel() {
    // Cell measures are in twips relative to the grid. Converting them and adding the grid's
    // position gives pixels within Picture1, the parent of the panel that is moved.
    const QRect cell(MSFlexGrid1->x() + tw(MSFlexGrid1->CellLeft()), MSFlexGrid1->y() + tw(MSFlexGrid1->CellTop()),
                     tw(MSFlexGrid1->CellWidth()), tw(MSFlexGrid1->CellHeight()));
    // With a cell at 500, 20 high, and a panel of 200 in a parent of 600, the bottom would be at
    // 720, so the panel goes above the cell, at 300.
    int top = cell.top() + cell.height();
    if (top + Picture3->height() > Picture1->height())
        top = cell.top() - Picture3->height();
    Picture3->move(cell.left() + cell.width() - Picture3->width(), top);
}
