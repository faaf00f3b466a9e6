/*
 * Prints a grid over as many pages as it needs, with title, column headings and footer on each.
 * PrintGrid checks that the surface is ready and hands over to GridPrinter::run, which measures
 * the paper, works out the rows per page and then walks the body rows once, calling
 * PrintPageHeader at the top of a page, printCell for the cells and PrintPageFooter at its end.
 * The surface's font and CurrentY are shared state: the helpers measure in whatever font is set,
 * so the order of font changes and measuring matters.
 */
#include "core/PrintGrid.h"

#include "core/Connection.h"
#include "platform/print/PrinterSurface.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

#include <QDate>
#include <cmath>
#include <vector>

namespace core {

namespace {

const QString kPageFont = QStringLiteral("宋体");
constexpr double kPageFontSize = 16;
constexpr double kCellPadding = 45;  // text distance from a rule, and the row-count allowance

double lineHeight(print::PrintSurface &p) { return p.TextHeight(QStringLiteral("中")); }

void setGridFont(print::PrintSurface &p, const QString &name, double size) {
    p.setFontBold(false);
    p.setFontName(name);
    p.setFontSize(size);
}

void printAt(print::PrintSurface &p, double x, double y, const QString &text) {
    p.CurrentX = x;
    p.CurrentY = y;
    p.Print(text);
}

// Columns are left out from the right; a negative count leaves out none. The result can be zero or
// less, which run refuses.
int printedColumns(const print::GridContent &g, int colsLeftOut) { return g.cols - std::max(0, colsLeftOut); }

// One run of PrintGrid: the table geometry and the open merge blocks.
class GridPrinter {
public:
    GridPrinter(print::PrintSurface &p, const print::GridContent &g, const QString &title, const QString &subtitle,
                bool signLine, int colsLeftOut)
        : p_(p), g_(g), title_(title), subtitle_(subtitle), signLine_(signLine), colsLeftOut_(colsLeftOut),
          C_(printedColumns(g, colsLeftOut)) {}

    bool run(int scaleMode);

private:
    bool offerPageSetup();
    void printCell(int i, int j, double X);
    void printBand(int j, double X, int firstPageRow, int lastPageRow, const QString &text);
    // Page row 1 is the first row under the column headings, so bandTop(1) is T_ and bandTop(last
    // + 1) is the bottom of row `last`.
    double bandTop(int pageRow) const { return T_ + r_ * (pageRow - 1); }

    print::PrintSurface &p_;
    const print::GridContent &g_;
    QString title_, subtitle_;
    bool signLine_;
    int colsLeftOut_;
    int C_;

    std::vector<float> w_;
    std::vector<bool> blockOpen_;
    std::vector<int> blockStart_;
    float Wt_ = 0, M_ = 0;
    double r_ = 0, hg_ = 0, T_ = 0;
    // Rows on a page counting the heading row; k_ below is the page row being printed and N_ the
    // number of body rows.
    long long R_ = 0;
    int N_ = 0, P_ = 0, page_ = 0, k_ = 0;
};

bool GridPrinter::run(int scaleMode) {
    N_ = g_.rows - 1;
    if (N_ < 1 || C_ < 1) {
        dlg::MsgBox(QStringLiteral("表格中没有可打印的内容"), dlg::vbInformation);
        return false;
    }
    p_.setScaleMode(scaleMode);
    for (int j = 0; j < C_; ++j) {
        w_.push_back(static_cast<float>(g_.width(j)));
        Wt_ += w_.back();
    }
    M_ = static_cast<float>((p_.ScaleWidth() - Wt_) / 2);
    if (M_ < 0 && !offerPageSetup())
        return false;
    // Read after the page set-up, which may have changed the paper or its orientation.
    const double H = p_.ScaleHeight();

    r_ = g_.height(0);
    const float fontSize = static_cast<float>(g_.fontSize);
    const double Th = PrintTitleHeight(p_, !subtitle_.isEmpty(), g_.fontName, fontSize);
    const double Tf = PrintFooterHeight(p_, signLine_, g_.fontName, fontSize);
    setGridFont(p_, g_.fontName, g_.fontSize);
    hg_ = lineHeight(p_);

    // Four text lines are kept free besides title and footer. With H = 15000, Th = 1500, Tf = 600
    // and hg_ = 225, U is 12000; rows of 300 count as 345, so R_ is 34, which is one heading and
    // 33 body rows.
    const double U = std::nearbyint(H - Th - Tf - 4 * hg_);  // halves to even
    R_ = static_cast<long long>(U) / static_cast<long long>(r_ + kCellPadding);
    // Every page holds R - 1 body rows under its heading; with fewer than
    // one there is no page layout at all.
    if (R_ < 2) {
        dlg::MsgBox(QStringLiteral("纸张高度不够，一页放不下表格的标题、页脚和一行数据，"
                                   "请设置更大的纸张或减小表格的行高"),
                    dlg::vbExclamation);
        return false;
    }
    // Rounds up: with R_ = 34, 99 rows give 131 / 33 = 3 pages and 100 rows give 132 / 33 = 4.
    P_ = N_ <= R_ - 1 ? 1 : static_cast<int>((N_ + R_ - 2) / (R_ - 1));

    blockOpen_.assign(C_ + 1, false);
    blockStart_.assign(C_ + 1, 0);
    page_ = 0;
    k_ = 0;
    for (int i = 1; i <= N_; ++i) {
        if (i == 1 || k_ == R_) {
            T_ = PrintPageHeader(p_, title_, subtitle_, g_.fontName, fontSize, g_, colsLeftOut_, M_);
            k_ = 1;
            ++page_;
            std::fill(blockOpen_.begin(), blockOpen_.end(), false);
        }
        double offset = 0;
        for (int j = 0; j < C_; ++j) {
            printCell(i, j, M_ + offset);
            offset += w_[j];
        }
        ++k_;
        // k_ stays at R_ after a full page: that makes the next row start with a header, and after
        // the last row it stops the footer below from being printed twice. A new page is opened
        // just when rows remain, so no blank sheet follows.
        if (k_ == R_) {
            PrintPageFooter(p_, Wt_, M_, signLine_, page_, P_, T_ + r_ * (k_ - 1));
            if (i != N_)
                p_.NewPage();
        }
    }
    if (k_ != R_)
        PrintPageFooter(p_, Wt_, M_, signLine_, page_, P_, T_ + r_ * (k_ - 1));
    if (!p_.EndDoc()) {
        dlg::MsgBox(QStringLiteral("打印失败：") + p_.errorText(), dlg::vbExclamation);
        return false;
    }
    return true;
}

// A table wider than the paper: Yes lets the user choose paper and
// orientation and prints on that, whether the table fits it or not; No prints
// on the paper as it is, the table running off both sides. False when the
// user cancelled the page set-up: nothing is printed.
bool GridPrinter::offerPageSetup() {
    if (dlg::MsgBox(QStringLiteral("纸张宽度不够，请设置更宽的纸张或把纸张改成横向打印\n是否要修改打印设置？"),
                    dlg::vbYesNo) != dlg::vbYes)
        return true;
    QPageLayout layout = p_.pageLayout();
    if (!dlg::ShowPageSetupDialog(layout))
        return false;
    p_.setPageLayout(layout);
    M_ = static_cast<float>((p_.ScaleWidth() - Wt_) / 2);
    return true;
}

// Rules and text of one cell or merged block, from page row `first` to `last`.
void GridPrinter::printBand(int j, double X, int first, int last, const QString &text) {
    const double top = bandTop(first);
    const double bottom = bandTop(last + 1);
    const double w = w_[j];
    // No bottom rule is drawn: the top of the next band or the footer's rule closes the cell. In
    // the same way the right side is the next column's left rule, except in the last column.
    p_.Line(X, top, X + w, top);
    p_.Line(X, top, X, bottom);
    if (j == C_ - 1)
        p_.Line(X + w, top, X + w, bottom);
    const double y = top + (bottom - top - hg_) / 2;
    const double x = g_.alignment(j) == 7 ? X + w - p_.TextWidth(text) - kCellPadding : X + kCellPadding;
    printAt(p_, x, y, text);
}

// A merging column prints nothing until its run of equal texts ends. For A, A, B in page rows 1 to
// 3, the first A opens a block, the second sees a different text below and prints the band 1 to 2,
// and B is printed alone.
void GridPrinter::printCell(int i, int j, double X) {
    const QString text = g_.cell(i, j);
    if (!g_.mergesCol(j)) {
        printBand(j, X, k_, k_, text);
        return;
    }
    const bool lastRow = i == N_;
    // Empty cells do not merge. The test for the last row comes first so that no row beyond the
    // grid is read.
    const bool sameAsBelow = !lastRow && !text.isEmpty() && text == g_.cell(i + 1, j);
    // A block is closed at the foot of the page, even when it has just been opened, and its text
    // is printed again on the next page if the run goes on.
    const bool lastOnPage = k_ + 1 >= R_;
    auto closeBlock = [&] {
        printBand(j, X, blockStart_[j], k_, text);
        blockOpen_[j] = false;
    };
    if (blockOpen_[j]) {
        if (!sameAsBelow || lastOnPage)
            closeBlock();
        return;  // otherwise the cell joins the open block
    }
    if (sameAsBelow) {
        blockOpen_[j] = true;
        blockStart_[j] = k_;
        if (lastOnPage)
            closeBlock();
        return;
    }
    printBand(j, X, k_, k_, text);
}

}  // namespace

QString PrintHeadingLine() {
    const QString org = OrganisationName().trimmed();
    return org.isEmpty() ? QStringLiteral("Tessaly") : org;
}

// run reserves this height on the page, so it has to be changed together with PrintPageHeader.
float PrintTitleHeight(print::PrintSurface &p, bool hasSubtitle, const QString &fontName, float fontSize) {
    p.setFontName(kPageFont);
    p.setFontSize(kPageFontSize);
    p.setFontBold(true);
    double height = lineHeight(p) * 1.5;
    p.setFontBold(false);
    height += lineHeight(p);
    if (hasSubtitle) {
        setGridFont(p, fontName, fontSize);
        height += 2 * lineHeight(p);
    }
    return static_cast<float>(height);
}

double PrintFooterHeight(print::PrintSurface &p, bool signLine, const QString &fontName, float fontSize) {
    setGridFont(p, fontName, fontSize);
    return (signLine ? 3 : 2) * lineHeight(p);
}

double PrintPageHeader(print::PrintSurface &p, const QString &title, const QString &subtitle, const QString &fontName,
                       float fontSize, const print::GridContent &grid, int colsLeftOut, float leftMargin) {
    const double W = p.ScaleWidth();
    p.setFontName(kPageFont);
    p.setFontSize(kPageFontSize);
    p.setFontBold(true);
    const QString org = PrintHeadingLine();
    printAt(p, (W - p.TextWidth(org)) / 2, 0, org);

    p.setFontBold(false);
    printAt(p, (W - p.TextWidth(title)) / 2, p.CurrentY + lineHeight(p) / 2, title);
    p.PrintEmptyLine();
    const double y0 = p.CurrentY;

    // The grid's font stays set on return; the body cells and the footer are printed in it.
    p.setFontSize(fontSize);
    p.setFontName(fontName);
    const double hg = lineHeight(p);
    const double r0 = grid.height(0);
    if (!subtitle.isEmpty())
        printAt(p, (W - p.TextWidth(subtitle)) / 2, y0, subtitle);
    const double Y = p.CurrentY + hg;

    const int C = printedColumns(grid, colsLeftOut);
    double X = leftMargin;
    for (int j = 0; j < C; ++j) {
        const double w = grid.width(j);
        const QString text = grid.cell(0, j);
        p.Line(X, Y, X + w, Y);
        if (j == C - 1)
            p.Line(X + w, Y, X + w, Y + r0);
        p.Line(X, Y, X, Y + r0);
        printAt(p, X + (w - p.TextWidth(text)) / 2, Y + (r0 - hg) / 2, text);
        X += w;
    }
    return Y + r0;
}

void PrintPageFooter(print::PrintSurface &p, float tableWidth, float leftMargin, bool signLine, int page,
                     int pageTotal, double ruleY) {
    const double W = p.ScaleWidth();
    const double H = p.ScaleHeight();
    const double hg = lineHeight(p);
    p.Line(leftMargin, ruleY, leftMargin + tableWidth, ruleY);

    const QString date = QStringLiteral("打印日期 ") + dates::show(QDate::currentDate());
    // Date and signature follow the table's last rule, while the page number stays at the foot of
    // the paper.
    printAt(p, leftMargin + tableWidth - p.TextWidth(date), ruleY + hg, date);
    if (signLine) {
        const QString sign = QStringLiteral("审核") + QString(16, QLatin1Char(' ')) + QStringLiteral("制单") +
                             QString(14, QLatin1Char(' '));
        // Dividing by 2.5 instead of 2 puts the text left of the centre: for W = 10000 and a text
        // width of 3000, at 2800 instead of 3500.
        printAt(p, (W - p.TextWidth(sign)) / 2.5, ruleY + hg, sign);
    }
    const QString pageText = QStringLiteral("第%1页 共%2页").arg(page).arg(pageTotal);
    printAt(p, (W - p.TextWidth(pageText)) / 2, H - hg, pageText);
}

bool PrintGrid(print::PrintSurface &p, const print::GridContent &grid, int scaleMode, const QString &title,
               const QString &subtitle, bool signLine, int colsLeftOut) {
    if (!p.isReady()) {
        dlg::MsgBox(QStringLiteral("打印失败：") + p.errorText(), dlg::vbExclamation);
        return false;
    }
    // Each run needs a fresh printer, since the column widths and their total are added up in its
    // fields.
    return GridPrinter(p, grid, title, subtitle, signLine, colsLeftOut).run(scaleMode);
}

bool PrintGrid(const print::GridContent &grid, int scaleMode, const QString &title, const QString &subtitle,
               bool signLine, int colsLeftOut) {
    print::PrinterSurface printer;
    return PrintGrid(printer, grid, scaleMode, title, subtitle, signLine, colsLeftOut);
}

}  // namespace core
