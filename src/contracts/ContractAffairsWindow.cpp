/*
 * Shows the contracts handled by the logged-on user's posts in six categories, each with a count,
 * and lists one category at a time in a grid. Form_Load sets the date range and reads the posts,
 * then counts every category and lists the first. Labels, shapes and the category enum share one
 * index, so a click on label i leads straight to category i. The grid mirrors rows_, and the row
 * buttons act on the entry behind the current grid row. Listing again or choosing another row
 * resets those buttons first.
 */
#include "contracts/ContractAffairsWindow.h"

#include "contracts/ContractFilingWindow.h"
#include "contracts/ContractPaymentWindow.h"
#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/KeyFilters.h"
#include "core/LogonContext.h"
#include "core/WindowHelpers.h"
#include "funds/PictureButtons.h"
#include "core/PostHolders.h"
#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

#include <QPainter>

using contracts::AffairsCategory;

namespace {

constexpr OleColorValue kLightGreen = 0xC0FFC0;  // RGB 192, 255, 192
// The bytes run blue, green, red: 0x80C0FF is blue 128, green 192, red 255.
constexpr OleColorValue kOrange = 0x80C0FF;      // RGB 255, 192, 128
constexpr OleColorValue kLightBlue = 0xFFC0C0;   // RGB 192, 192, 255
constexpr OleColorValue kStripe = 0xE0E0DE;      // RGB 222, 224, 224
constexpr OleColorValue kBlue = 0xFF0000;        // RGB 0, 0, 255
// Layout figures are in twips. The categories fill the space above this height, and the grid and
// the calendar start from it.
constexpr int kTopPanel = 2050;
constexpr int kBarHeight = 600;

// The order must follow AffairsCategory, since the index is cast to the enum when counting and
// listing.
const char *kCategoryNames[] = {"正在履行中的合同", "付款到期合同", "收款到期合同",
                                "到期合同",         "将到期合同",   "已终止履行的合同"};

using core::attempt;

// The picture of a date box's calendar button: a leaf of a wall calendar
// with its red head, two rings and the days as a grid.
QPixmap calendarPicture(int width, int height) {
    QPixmap p(width, height);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF leaf(2.5, 3.5, width - 5, height - 6);
    painter.setPen(QPen(QColor(90, 90, 90), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(leaf, 2, 2);
    const QRectF head(leaf.left(), leaf.top(), leaf.width(), leaf.height() * 0.3);
    painter.setBrush(QColor(200, 40, 40));
    painter.drawRoundedRect(head, 2, 2);
    painter.setPen(QPen(QColor(60, 60, 60), 1.6));
    // The rings sit 30 percent of the leaf's width in from either side and start above its top
    // edge.
    for (const double x : {leaf.left() + leaf.width() * 0.3, leaf.right() - leaf.width() * 0.3})
        painter.drawLine(QPointF(x, 1), QPointF(x, head.bottom() - 1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 70, 70));
    // Four columns by three rows below the head; each mark fills the middle 40 percent of its
    // cell.
    const double cellW = leaf.width() / 4, cellH = (leaf.bottom() - head.bottom()) / 3;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            painter.drawRect(QRectF(leaf.left() + col * cellW + cellW * 0.3, head.bottom() + row * cellH + cellH * 0.3,
                                    cellW * 0.4, cellH * 0.4));
    return p;
}

// The top left corner of a category's row: 0-2 on the left, 3-5 on the right.
QPoint categoryCorner(int i) { return {i < 3 ? 300 : 5100, 250 + (i % 3) * 560}; }

}  // namespace

frm合同事务处理::frm合同事务处理() {
    setCaption(QStringLiteral("合同事务处理"));
    setFont(QFont(QStringLiteral("微软雅黑"), 9));
    buildCategories();
    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setCols(14);
    MSFlexGrid1->setFixedCols(1);
    MSFlexGrid1->setFormatString(
        QStringLiteral("^序 |<合同编号         |<合同名称                          |<合同类别|>合同金额      "
                       "|<对方单位                                    |<签订日期     |<开始日期     |<终止日期     "
                       "|<结束日期     |<合同状态|<本方签约人|<对方签约人|"));
    for (int c = 0; c <= 12; ++c)
        MSFlexGrid1->setFixedAlignment(c, flexAlignCenterCenter);
    // The last column, from the closing bar of the format string, gets no text from list(), so it
    // has no width.
    MSFlexGrid1->setColWidth(13, 0);
    buildBar();
    // Form_Resize places the grid, the bar and the status bar, so they are all built before the
    // size is set.
    resize(tw(15000), tw(9000));
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
}

void frm合同事务处理::buildCategories() {
    for (int i = 0; i < 6; ++i) {
        // Index 4, for example, lands at 5100, 250 + 1 * 560 = 810: right side, second row.
        const QPoint at = categoryCorner(i);
        Label1[i] = kit::label(this, QString::fromUtf8(kCategoryNames[i]), at.x(), at.y() + 40, 1900, 300);
        Label2[i] = kit::label(this, QStringLiteral("共 0 份"), at.x() + 1950, at.y() + 40, 1200, 300);
        kit::styleLabel(Label2[i], kBlue, 0, false);
        Shape1[i] = new Shape(this);
        placeTw(Shape1[i], at.x() + 3200, at.y(), 700, 360);
        Label3[i] = kit::label(this, QStringLiteral("查看"), at.x() + 3200, at.y() + 40, 700, 300);
    }
    // The days box belongs to category 4, the expiring contracts, and sits on that row; its
    // confirm button has index 6.
    const QPoint days = categoryCorner(4);
    Label1[6] = kit::label(this, QStringLiteral("提前天数"), days.x() + 4050, days.y() + 40, 800, 300);
    Text1 = kit::textBox(this, days.x() + 4850, days.y(), 600, 330);
    Text1->setText(QStringLiteral("30"));
    core::installDigitKeyFilter(Text1);
    Label1[7] = kit::label(this, QStringLiteral("天"), days.x() + 5500, days.y() + 40, 300, 300);
    Shape1[6] = new Shape(this);
    placeTw(Shape1[6], days.x() + 5850, days.y(), 700, 360);
    Label3[6] = kit::label(this, QStringLiteral("确定"), days.x() + 5850, days.y() + 40, 700, 300);

    // The date range belongs to category 5, the terminated contracts; its confirm button has index
    // 7.
    const QPoint range = categoryCorner(5);
    Label1[8] = kit::label(this, QStringLiteral("日期范围"), range.x() + 4050, range.y() + 40, 800, 300);
    for (int i = 0; i < 2; ++i) {
        Text2[i] = kit::textBox(this, range.x() + 4850 + i * 1700, range.y(), 1300, 330);
        // Dates come from the calendar only, so the text cannot drift from the date kept in
        // range_.
        Text2[i]->setReadOnly(true);
        Picture1[i] = new PictureBox(this);
        placeTw(Picture1[i], range.x() + 6150 + i * 1700, range.y(), 330, 330);
        Picture1[i]->setToolTip(QStringLiteral("选择日期"));
        Picture1[i]->setBorderStyle(0);
        Picture1[i]->setCursor(Qt::PointingHandCursor);
        // Drawn at the box's pixel size, so the box has to be placed first.
        Picture1[i]->setPicture(calendarPicture(Picture1[i]->width(), Picture1[i]->height()));
        events::onClick(Picture1[i], [this, i] { Picture1_Click(i); });
    }
    Shape1[7] = new Shape(this);
    placeTw(Shape1[7], range.x() + 8300, range.y(), 700, 360);
    Label3[7] = kit::label(this, QStringLiteral("确定"), range.x() + 8300, range.y() + 40, 700, 300);
    for (int i = 0; i < 8; ++i) {
        Shape1[i]->setBackStyle(1);
        Shape1[i]->setBackColor(i < 6 ? (i == 0 ? kOrange : kLightGreen) : kLightBlue);
        Label3[i]->setAlignment(Qt::AlignCenter);
        Label3[i]->setCursor(Qt::PointingHandCursor);
        // The label lies over its coloured shape and takes the click, so it must stay on top.
        Label3[i]->raise();
        events::onClick(Label3[i], [this, i] { Label3_Click(i); });
    }
    MonthView1 = new MonthView(this);
    placeTw(MonthView1, 0, kTopPanel, 4200, 2910);
    MonthView1->hide();
    // One calendar serves both date boxes; its "target" property, set by Picture1_Click, tells
    // which end of the range the picked day goes to.
    connect(MonthView1, &MonthView::DateClick, this, [this](const QDate &d) {
        setRangeDate(MonthView1->property("target").toInt() == 0 ? 0 : 1, d, dates::showRegionalDate(d));
        MonthView1->hide();
    });
}

void frm合同事务处理::buildBar() {
    Picture2 = new PictureBox(this);
    const char *captions[] = {"退出", "收付款处理", "合同续签", "补充合同", "合同履行结束", "合同收付款计划调整",
                              "合同档案详细信息查看"};
    // Slot 0 only keeps index and caption aligned: the loop starts at 1, and Command1 is made
    // separately below.
    QPushButton **buttons[] = {&Command1, &Command2, &Command3, &Command4, &Command5, &Command6, &Command7};
    int left = 300;
    for (int i = 1; i < 7; ++i) {
        const int width = i == 5 || i == 6 ? 2200 : 1400;
        *buttons[i] = kit::button(Picture2, QString::fromUtf8(captions[i]), left, 110, width, 375);
        (*buttons[i])->setEnabled(false);
        // Command3 is hidden, so it takes no room: Command2 starts at 300, Command3 and Command4
        // both at 1850, Command5 at 3400.
        if (i != 2)
            left += width + 150;
    }
    Command3->hide();
    // The left position is provisional; Form_Resize moves the button to the right end of the bar.
    Command1 = kit::button(Picture2, QStringLiteral("退出"), 0, 110, 1200, 375);
    connect(Command1, &QPushButton::clicked, this, [this] { Unload(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    StatusBar1 = new StatusBar(this);
    StatusBar1->AddPanel(QString(), sbrText, 2400);
    StatusBar1->AddPanel(QString(), sbrText, 2400, sbrSpring);
    StatusBar1->AddPanel(QString(), sbrDate, 1400);
    StatusBar1->AddPanel(QString(), sbrTime, 1000);
}

void frm合同事务处理::Form_Load() {
    const QDate today = QDate::currentDate();
    // The range opens as "YYYY-MM-01" to "YYYY-MM-DD"; a date picked from
    // the calendar is written in the workstation's short form.
    const QDate first(today.year(), today.month(), 1);
    // The range must be set before the first count, because the terminated category is measured
    // against it.
    setRangeDate(0, first, dates::show(first));
    setRangeDate(1, today, dates::show(today));
    const auto &logon = core::logon();
    StatusBar1->Panels(1)->setText(logon.LogonPostName);
    StatusBar1->Panels(2)->setText(logon.LogonUserName);
    // Every count and list depends on the posts, so without them the window stops here with its
    // zero counts and an empty grid.
    if (!attempt([&] { posts_ = core::postsHeldBy(db::Db::shared(), logon.LogonUserId); }))
        return;
    for (int i = 0; i < 6; ++i)
        count(AffairsCategory(i));
    // The grid opens on the contracts in performance, and a row of it leads
    // to what a row of that list leads to once its 查看 is clicked: the user
    // sees no difference between the two lists, so neither do the buttons.
    list(AffairsCategory::InPerformance);
    listed_ = AffairsCategory::InPerformance;
}

void frm合同事务处理::Form_Activate() { funds::frameAsMaximizedChild(this); }

void frm合同事务处理::Form_Resize() {
    const int width = ScaleWidthTw();
    const int height = ScaleHeightTw();
    const int statusHeight = toTwips(StatusBar1->height());
    // Worked out from the bottom up: status bar, then button bar, then the grid in what remains.
    const int barTop = height - statusHeight - kBarHeight;
    placeTw(Picture2, 0, barTop, width, kBarHeight);
    // The floor of 600 keeps the size positive in a small window. With barTop at 7400 the grid
    // runs from 2080 to 7340, leaving 60 above the bar.
    placeTw(MSFlexGrid1, 90, kTopPanel + 30, std::max(600, width - 180), std::max(600, barTop - kTopPanel - 90));
    placeTw(Command1, width - toTwips(Command1->width()) - 360, 110, toTwips(Command1->width()), 375);
}

// ---------------------------------------------------------------- categories

// The days and range as typed; nothing, after saying so, when the days box
// holds no whole number of days ahead.
std::optional<contracts::AffairsFilter> frm合同事务处理::filter(bool needDays) {
    contracts::AffairsFilter f;
    f.today = QDate::currentDate();
    // Only the expiring category reads the days box, so a bad entry there does not block the
    // others.
    if (needDays) {
        const std::optional<qint64> days = core::ParseWholeNumber(Text1->text());
        // Zero is allowed and means ending today or earlier. The upper bound keeps the value well
        // within int for the conversion below.
        if (!days || *days < 0 || *days > 36500) {
            dlg::MsgBox(QStringLiteral("请输入提前天数"));
            return std::nullopt;
        }
        f.daysAhead = int(*days);
    }
    // Taken from the stored dates, not parsed from the boxes, whose text comes in two formats.
    f.from = range_[0];
    f.to = range_[1];
    return f;
}

void frm合同事务处理::count(AffairsCategory category) {
    const auto f = filter(category == AffairsCategory::Expiring);
    if (!f)
        return;
    int n = 0;
    // The label changes only after a successful count; otherwise the earlier figure stays.
    if (attempt([&] { n = contracts::countContracts(db::Db::shared(), posts_, category, *f); }))
        Label2[int(category)]->setText(QStringLiteral("共 %1 份").arg(n));
}

void frm合同事务处理::list(AffairsCategory category) {
    const auto f = filter(category == AffairsCategory::Expiring);
    if (!f)
        return;
    // Read into a local first, so a failed query leaves rows_ and the grid still matching each
    // other.
    std::vector<contracts::AffairsRow> rows;
    if (!attempt([&] { rows = contracts::listContracts(db::Db::shared(), posts_, category, *f); }))
        return;
    rows_ = std::move(rows);
    FlexGrid *g = MSFlexGrid1;
    FlexGrid::RedrawOff still(g);
    // Row 0 is the heading, so rows_[i] stands in grid row i + 1; chosenRow relies on this offset.
    g->setRows(int(rows_.size()) + 1);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const int r = int(i) + 1;
        const contracts::AffairsRow &a = rows_[i];
        const QString cells[] = {QString::number(r),
                                 a.number,
                                 a.name,
                                 a.kind,
                                 a.amount,
                                 a.counterparty,
                                 dates::showRegionalDate(a.signing),
                                 dates::showRegionalDate(a.start),
                                 dates::showRegionalDate(a.end),
                                 dates::showRegionalDate(a.terminated),
                                 a.state,
                                 a.ownSignatory,
                                 a.otherSignatory};
        for (int c = 0; c <= 12; ++c)
            g->setTextMatrix(r, c, cells[c]);
        // Stripes even rows from column 1 on, leaving the fixed number column as it is.
        if (r % 2 == 0)
            g->setRangeBackColor(r, 1, r, 12, kStripe);
    }
    WidenGridColumnsToText(g, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // Makes the last contract the current row; with no contracts there is only the heading and
    // nothing to select.
    if (g->Rows() > 1)
        g->setRow(g->Rows() - 1);
}

// Run before a new list or row choice, so no button stays enabled on account of the previous row.
// Closing the window stays possible, as Command1 is not in the list.
void frm合同事务处理::disableRowButtons() {
    MonthView1->hide();
    for (QPushButton *b : {Command2, Command3, Command4, Command5, Command6, Command7})
        b->setEnabled(false);
}

void frm合同事务处理::Label3_Click(int index) {
    disableRowButtons();
    for (int i = 0; i < 6; ++i)
        Shape1[i]->setBackColor(kLightGreen);
    // Indexes 0 to 5 list a category. The two confirm buttons, 6 and 7, only recount theirs with
    // the new days or range; the grid and listed_ stay as they are.
    if (index < 6) {
        Shape1[index]->setBackColor(kOrange);
        list(AffairsCategory(index));
        listed_ = AffairsCategory(index);
    } else {
        count(index == 6 ? AffairsCategory::Expiring : AffairsCategory::Terminated);
    }
}

// ---------------------------------------------------------------- rows

const contracts::AffairsRow *frm合同事务处理::chosenRow() const {
    // Grid row 1 is rows_[0]. The heading or a row beyond the list gives nullptr, which callers
    // must check. The pointer holds only until rows_ is replaced by the next list.
    const int r = MSFlexGrid1->Row();
    return r >= 1 && r <= int(rows_.size()) ? &rows_[size_t(r - 1)] : nullptr;
}

void frm合同事务处理::MSFlexGrid1_Click() {
    disableRowButtons();
    const contracts::AffairsRow *row = chosenRow();
    if (!row)
        return;
    // The filing can be opened for any listed contract, whatever its category or direction.
    Command7->setEnabled(true);
    if (!listed_)
        return;
    // 付款处理 is the only act a row leads to; 补充合同, 合同履行结束 and
    // 合同收付款计划调整 have none yet and stay disabled.
    Command2->setText(row->paying ? QStringLiteral("付款处理") : QStringLiteral("收款处理"));
    Command2->setEnabled(row->paying);
}

void frm合同事务处理::Command2_Click() {
    // Looks the row up again instead of remembering the click, and repeats the paying test that
    // enabled the button.
    const contracts::AffairsRow *row = chosenRow();
    if (!row || !row->paying)
        return;
    contracts::openContractPayment(row->number, row->name);
}

void frm合同事务处理::Command7_Click() {
    if (const contracts::AffairsRow *row = chosenRow())
        contracts::openContractFiling(row->number);
}

void frm合同事务处理::Picture1_Click(int index) {
    // Aligns the calendar's right edge with that of the clicked button. For the first box that is
    // 11250 + 330 - 4200, or about 7380 after pixel rounding.
    const int left = toTwips(Picture1[index]->x()) + toTwips(Picture1[index]->width()) - toTwips(MonthView1->width());
    placeTw(MonthView1, left, kTopPanel, toTwips(MonthView1->width()), toTwips(MonthView1->height()));
    MonthView1->setValue(range_[index]);
    // Must be set before a day is picked, since the DateClick handler reads it to choose the box.
    MonthView1->setProperty("target", index);
    MonthView1->show();
    // The grid was created after the calendar and covers the same area, so the calendar has to be
    // brought to the front.
    MonthView1->raise();
}

// Sets date and text together so that they stay in step. The caller supplies the text because the
// opening range and a picked day are written differently.
void frm合同事务处理::setRangeDate(int index, const QDate &d, const QString &text) {
    range_[index] = d;
    Text2[index]->setText(text);
}
