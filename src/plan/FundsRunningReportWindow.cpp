#include "plan/FundsRunningReportWindow.h"

#include "core/FormKit.h"

#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/KeyFilters.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QDate>
#include <algorithm>
#include <QMdiSubWindow>

namespace {

constexpr int kPageWidthTw = 14535;
constexpr int kGridWidthTw = 14505;
constexpr int kPanelHeightTw = 2595;
constexpr int kTotalsTopInPanelTw = 2280;
constexpr int kTotalLabelWidthTw = 2000;
const OleColorValue kOrange = RGB(255, 128, 0);
const OleColorValue kBand = RGB(204, 228, 255);

const char *const kMonthCaptions[12] = {"一月", "二月", "三月", "四月", "五月", "六月",
                                        "七月", "八月", "九月", "十月", "十一月", "十二月"};

// A column heading of the lists: caption padded with blanks, which set the
// column's width.
QString heading(const char *align, const char *caption, int blanks) {
    return QString::fromUtf8(align) + QString::fromUtf8(caption) + QString(blanks, QLatin1Char(' '));
}

QFont yaHei(double points, bool bold = false) {
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

Shape *band(QWidget *parent, OleColorValue colour, int left, int top, int width, int height) {
    auto *s = new Shape(parent);
    s->setBackStyle(1);
    s->setBackColor(colour);
    s->setBorderStyle(vbTransparent);
    placeTw(s, left, top, width, height);
    return s;
}

Shape *columnFrame(QWidget *parent, int left, int top, int width, int height) {
    auto *s = new Shape(parent);
    s->setBorderColor(RGB(192, 192, 192));
    placeTw(s, left, top, width, height);
    return s;
}

// A list with one heading row and no fixed column. The padded headings give
// the columns' widths in the original's font; with the fonts here the
// columns are set to the frames drawn around them instead.
FlexGrid *grid(QWidget *parent, const QStringList &headings, const std::vector<int> &widths, int top) {
    auto *g = new FlexGrid(parent);
    g->setRows(1);
    g->setFormatString(headings.join(QLatin1Char('|')));
    g->setFixedRows(1);
    g->setFixedCols(0);
    for (int c = 0; c < int(widths.size()); ++c)
        g->setColWidth(c, widths[size_t(c)]);
    g->setBackColorBkg(vbWindowBackground);
    placeTw(g, 0, top, kGridWidthTw, 300);
    return g;
}

// A section title on its light blue band, clipped to the band.
QLabel *sectionTitle(QWidget *parent, const QString &text, int left, int top, int height) {
    auto *l = new QLabel(text, parent);
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(14.25);
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(OleColor(kOrange).name()));
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setGeometry(tw(left), tw(top), l->sizeHint().width(), tw(height));
    return l;
}

void setVisibleTotals(QLabel *const labels[4], const plan::ColumnTotals &t) {
    for (int i = 0; i < 4; ++i)
        kit::showAmount(labels[i], t[size_t(i)].toGrouped());
}

// The list of special funds or research projects, with the figures as the
// grid shows them.
void fillFundGrid(FlexGrid *g, const std::vector<plan::FundRow> &rows) {
    g->setVisible(false);
    g->setRedraw(false);
    g->setRows(1);
    g->setRows(1 + int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const plan::FundRow &r = rows[size_t(i)];
        const int row = i + 1;
        g->setTextMatrix(row, 0, r.name);
        g->setTextMatrix(row, 1, r.plan.toGrouped());
        g->setTextMatrix(row, 2, r.received.toGrouped());
        g->setTextMatrix(row, 3, r.used.toGrouped());
        g->setTextMatrix(row, 4, r.balance.toGrouped());
    }
    g->setRedraw(true);
    g->setVisible(true);
}

// Where appending the rows one by one and painting each coloured row across
// the grid left the current cell: on the last row, in column 0 once a row
// was painted, and with a painted last row still selected across the grid.
void leaveCurrentCellAsAppended(FlexGrid *g, const std::vector<plan::SchoolFundsRow> &rows) {
    if (rows.empty())
        return;
    g->setRow(int(rows.size()));
    if (std::any_of(rows.begin(), rows.end(), [](const plan::SchoolFundsRow &r) { return r.backColour.has_value(); }))
        g->setCol(0);
    if (rows.back().backColour)
        g->setColSel(g->Cols() - 1);
}

}  // namespace

frm经费运行情况::frm经费运行情况() {
    setCaption(QStringLiteral("经费运行情况"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, OleColor(RGB(251, 237, 202)));
    setPalette(p);
    resize(tw(11400), tw(10845));

    buildPage();

    Command1 = new QPushButton(QStringLiteral("关闭"), this);
    placeTw(Command1, 11400 - 1095 - 120, 60, 1095, 315);
    Command1->raise();

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Picture1, &PictureBox::Resize, this, [this] { Picture1_Resize(); });
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    for (int i = 0; i < 12; ++i)
        connect(Option1[i], &OptionButton::Click, this, [this, i] { Option1_Click(i); });
}

void frm经费运行情况::buildPage() {
    Picture1 = new PictureBox(this);
    Picture1->setBorderStyle(0);
    Picture1->setBackColor(vbWindowBackground);
    placeTw(Picture1, 0, 0, kPageWidthTw, 10845);

    const QFont titleFont = yaHei(15, true);
    Label1[0] = kit::label(Picture1, QStringLiteral("经费运行情况"), titleFont, 210, 120);
    Label1[0]->setStyleSheet(QStringLiteral("color: %1;").arg(OleColor(kOrange).name()));
    Label1[2] = kit::label(Picture1, QStringLiteral("统计年份"), yaHei(10.5), 2310, 240);

    Text1 = kit::yearBox(Picture1, 2014, 3240, 240, 615, 315);
    Text1->setFont(yaHei(9));
    Text1->setAlignment(Qt::AlignCenter);

    for (int i = 0; i < 12; ++i) {
        Option1[i] = new OptionButton(QString::fromUtf8(kMonthCaptions[i]), Picture1);
        Option1[i]->setStyle(vbButtonGraphical);
        Option1[i]->setFont(yaHei(9));
        QPalette bp = Option1[i]->palette();
        bp.setColor(QPalette::Button, OleColor(RGB(255, 192, 128)));
        Option1[i]->setPalette(bp);
        placeTw(Option1[i], 3990 + 840 * i, 210, 825, 345);
    }

    Shape1[1] = band(Picture1, kBand, 0, 810, 14625, 435);
    Label1[3] = sectionTitle(Picture1, QStringLiteral("办学经费"), 270, 870, 1230 - 870);

    const int frameLefts[5] = {0, 5655, 7780, 9920, 12050};
    const int frameWidths[5] = {5670, 2150, 2145, 2145, 2145};
    for (int i = 0; i < 5; ++i)
        Shape2[i] = columnFrame(Picture1, frameLefts[i], 1230, frameWidths[i], 1000);
    Shape3[0] = band(Picture1, vbButtonFace, -90, 0, 14295, 315);
    MSFlexGrid1 = grid(Picture1,
                       {heading("<", "经费类别", 14), heading("<", "经费科目", 9), heading("<", "经费名称", 25),
                        heading(">", "计划金额", 20), heading(">", "上月余额", 20), heading(">", "本月执行", 20),
                        heading(">", "本月余额", 20)},
                       {1800, 1250, 2605, 2125, 2140, 2130, 2145}, 1230);

    Picture2 = new PictureBox(Picture1);
    Picture3 = new PictureBox(Picture1);
    buildFundPanel(Picture2, 5, QStringLiteral("专项经费"), QStringLiteral("专项经费名称"), 420, 760, 1845);
    buildFundPanel(Picture3, 10, QStringLiteral("课题经费"), QStringLiteral("课题经费名称"), 390, 720, 1875);

    // The totals of the school funds: "合计" and four totals.
    Label2[0] = kit::label(Picture1, QStringLiteral("合计"), yaHei(10.5), 5160, 0);
    for (int i = 1; i <= 4; ++i)
        Label2[i] = kit::label(Picture1, QStringLiteral("0.00"), yaHei(10.5), 0, 0);
    placeTotals(0, 0);
}

// A panel of special funds or research projects: title band, grid, column
// frames and totals row. `first` is the index of its first total label
// (the "合计" label follows the four totals), frames and bands likewise.
void frm经费运行情况::buildFundPanel(PictureBox *panel, int first, const QString &title, const QString &caption,
                                     int gridTop, int frameTop, int frameHeight) {
    const int k = first / 5;  // 1 special funds, 2 research projects
    panel->setBorderStyle(0);
    panel->setBackColor(vbWindowBackground);
    placeTw(panel, 0, 0, kPageWidthTw, kPanelHeightTw);

    Shape1[k == 1 ? 0 : 2] = band(panel, kBand, 0, 0, 14625, 435);
    Line1[k - 1] = new Line(panel);
    Line1[k - 1]->setBorderColor(vbGrayText);
    Line1[k - 1]->setCoords(0, 0, 14625, 0);
    Label1[k == 1 ? 1 : 4] = sectionTitle(panel, title, 270, 90, gridTop - 90);

    // Frames from left to right carry the indices from the highest down.
    const int lefts[5] = {0, 5655, 7785, 9915, 12045};
    for (int i = 0; i < 5; ++i)
        Shape2[first + 4 - i] = columnFrame(panel, lefts[i], frameTop, i == 0 ? 5670 : 2145, frameHeight);
    Shape3[k] = band(panel, vbButtonFace, 30, kTotalsTopInPanelTw, 14175, 315);
    FlexGrid *g = grid(panel,
         {heading("<", caption.toUtf8().constData(), 72), heading(">", "计划金额", 20), heading(">", "到款金额", 20),
          heading(">", "累计使用", 20), heading(">", "本月余额", 20)},
         {5655, 2130, 2130, 2130, 2145}, gridTop);
    (k == 1 ? MSFlexGrid2 : MSFlexGrid3) = g;

    Label2[first + 4] = kit::label(panel, QStringLiteral("合计"), yaHei(10.5), 5160, kTotalsTopInPanelTw);
    for (int i = 0; i < 4; ++i)
        Label2[first + i] = kit::label(panel, QStringLiteral("0.00"), yaHei(10.5), 0, 0);
    placeTotals(first, kTotalsTopInPanelTw);
}

// The four totals of a list stand right-aligned under their columns.
void frm经费运行情况::placeTotals(int first, int top) {
    const int rights[4] = {7805, 9925, 12065, 14195};
    const bool school = first == 0;
    for (int i = 0; i < 4; ++i) {
        QLabel *l = Label2[school ? 1 + i : first + i];
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(tw(rights[i] - 60 - kTotalLabelWidthTw), tw(top), tw(kTotalLabelWidthTw),
                       l->sizeHint().height());
    }
}

// ------------------------------------------------------------ life cycle

void frm经费运行情况::Form_Activate() {
    if (activating_)
        return;
    activating_ = true;
    frameAsMaximizedChild();
    const QDate today = QDate::currentDate();
    const QString year = QString::number(today.year());
    if (Text1->text() != year)
        Text1->setText(year);  // the year change runs
    chooseMonth(today.month());
    for (int m = today.month() + 1; m <= 12; ++m)
        Option1[m - 1]->setEnabled(false);
    activating_ = false;
}

// A maximized child without control box: only "关闭" closes it.
void frm经费运行情况::frameAsMaximizedChild() {
    QMdiSubWindow *sub = subWindow();
    if (!sub)
        return;
    if (!framed_) {
        framed_ = true;
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }
    if (!sub->isMaximized())
        sub->showMaximized();
}

void frm经费运行情况::Form_Resize() {
    Picture1->setGeometry((width() - Picture1->width()) / 2, 0, Picture1->width(), height());
    Command1->move(width() - Command1->width() - tw(120), Command1->y());
}

// The panels stay at the bottom of the page, the school-funds totals right
// above them. The lists keep their rows (they are only fitted to the new
// height), so the totals always belong to the rows shown.
void frm经费运行情况::Picture1_Resize() {
    const int inner = Picture1->ScaleHeight();
    Picture3->move(0, tw(inner - kPanelHeightTw));
    Picture2->move(0, tw(inner - 2 * kPanelHeightTw));
    const int panelTop = toTwips(Picture2->y());
    const int gridTop = toTwips(MSFlexGrid1->y());
    for (int i = 0; i < 5; ++i)
        Shape2[i]->setGeometry(Shape2[i]->x(), MSFlexGrid1->y(), Shape2[i]->width(), tw(panelTop - gridTop + 10));
    for (int i = 0; i <= 4; ++i)
        Label2[i]->move(Label2[i]->x(), Picture2->y() - Label2[i]->height());
    Shape3[0]->move(Shape3[0]->x(), Label2[0]->y());
    for (int kind = 1; kind <= 3; ++kind)
        fitGridHeight(kind);
}

void frm经费运行情况::Command1_Click() { Unload(); }

// ------------------------------------------------------------ year and month

int frm经费运行情况::year() const { return kit::yearIn(Text1).value_or(0); }

QString frm经费运行情况::获取计划编号(const QString &yearText) const {
    const auto y = core::ParseWholeNumber(yearText);
    if (!y || *y < 1 || *y > 9999)
        return QString();
    return report_.startedPlanNumber(int(*y));
}

void frm经费运行情况::Text1_Change() {
    const QString text = Text1->text();
    releaseMonths();
    enableMonths(0);
    clearFigures();
    if (text.size() != 4)
        return;
    QString plan;
    try {
        plan = 获取计划编号(text);
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
        return;
    }
    if (plan.isEmpty()) {
        dlg::MsgBox(text + QStringLiteral(" 年度经费预算计划没有找到，请核对"), dlg::vbOKOnly);
        return;
    }
    const QDate today = QDate::currentDate();
    const int last = year() == today.year() ? today.month() : 12;
    enableMonths(last);
    chooseMonth(last);
}

void frm经费运行情况::clearFigures() {
    schoolRows_.clear();
    specialRows_.clear();
    researchRows_.clear();
    MSFlexGrid1->setRows(1);
    fillFundGrid(MSFlexGrid2, specialRows_);
    fillFundGrid(MSFlexGrid3, researchRows_);
    for (int kind = 1; kind <= 3; ++kind)
        合计处理(kind);
}

void frm经费运行情况::releaseMonths() {
    for (OptionButton *b : Option1)
        b->setValue(false);
}

// Months 1..upTo can be chosen, the others not.
void frm经费运行情况::enableMonths(int upTo) {
    for (int i = 0; i < 12; ++i)
        Option1[i]->setEnabled(i < upTo);
}

// Choosing a month that is not chosen yet loads its report.
void frm经费运行情况::chooseMonth(int month) { Option1[month - 1]->setValue(true); }

void frm经费运行情况::Option1_Click(int index) {
    if (year() == 0)
        return;
    std::optional<db::DbError> failed;
    {
        kit::Hourglass busy;
        try {
            数据显示(index + 1);
            专项数据显示(index + 1);
            课题数据显示(index + 1);
        } catch (const db::DbError &e) {
            failed = e;
        }
    }
    if (failed)
        core::showNumberedError(*failed);
}

// ------------------------------------------------------------ the lists

void frm经费运行情况::数据显示(int month) {
    const QString plan = 获取计划编号(Text1->text());
    schoolRows_ = plan.isEmpty() ? std::vector<plan::SchoolFundsRow>{} : report_.schoolFunds(plan, year(), month);

    FlexGrid *g = MSFlexGrid1;
    g->setVisible(false);
    g->setRedraw(false);
    g->setRows(1);
    g->setRows(1 + int(schoolRows_.size()));
    for (int i = 0; i < int(schoolRows_.size()); ++i) {
        const plan::SchoolFundsRow &r = schoolRows_[size_t(i)];
        const int row = i + 1;
        g->setTextMatrix(row, 0, r.categoryName);
        g->setTextMatrix(row, 1, r.subjectCode);
        g->setTextMatrix(row, 2, r.subjectName);
        g->setTextMatrix(row, 3, r.plan.toGrouped());
        g->setTextMatrix(row, 4, r.balanceBefore.toGrouped());
        g->setTextMatrix(row, 5, r.usedInMonth.toGrouped());
        g->setTextMatrix(row, 6, r.balanceAfter.toGrouped());
        if (r.backColour)
            g->setRangeBackColor(row, 0, row, g->Cols() - 1, *r.backColour);
    }
    leaveCurrentCellAsAppended(g, schoolRows_);
    g->setMergeCells(flexMergeFree);
    g->setMergeCol(0, true);
    g->setRedraw(true);
    g->setVisible(true);
    合计处理(1);
}

void frm经费运行情况::专项数据显示(int month) {
    specialRows_ = report_.specialFunds(year(), month);
    fillFundGrid(MSFlexGrid2, specialRows_);
    合计处理(2);
}

void frm经费运行情况::课题数据显示(int month) {
    researchRows_ = report_.researchProjects(year(), month);
    fillFundGrid(MSFlexGrid3, researchRows_);
    合计处理(3);
}

void frm经费运行情况::合计处理(int kind) {
    switch (kind) {
    case 1: setVisibleTotals(&Label2[1], plan::totalsAsShown(schoolRows_)); break;
    case 2: setVisibleTotals(&Label2[5], plan::totalsAsShown(specialRows_)); break;
    case 3: setVisibleTotals(&Label2[10], plan::totalsAsShown(researchRows_)); break;
    default: return;
    }
    fitGridHeight(kind);
}

// A list as high as its rows while they fit above its lower limit (the
// panels for the school funds, the panel's bottom for the others);
// otherwise it stops short of the totals row and scrolls.
void frm经费运行情况::fitGridHeight(int kind) {
    FlexGrid *g = kind == 1 ? MSFlexGrid1 : kind == 2 ? MSFlexGrid2 : MSFlexGrid3;
    const int limit = kind == 1 ? toTwips(Picture2->y()) : static_cast<PictureBox *>(g->parentWidget())->ScaleHeight();
    const int h = g->RowHeight(0);
    const int top = toTwips(g->y());
    const int rowsHeight = h * g->Rows();
    const int heightTw = limit - h >= top + rowsHeight ? rowsHeight + 10 : limit - top - 300;
    g->resize(g->width(), std::max(tw(h), tw(heightTw)) + 2 * g->frameWidth());
}
