/*
 * Draws the voucher on a print surface in millimetres, starting a new page whenever the line rows
 * are full. Each page begins with the heading, which measures where the rows stand; the grid,
 * header values, lines and total are then placed from those positions, and the footer follows on
 * the last page. Font and cursor belong to the surface and are shared by all the helpers, so a
 * text has to be measured in the font it will be printed in.
 */
#include "reimbursement/VoucherLayout.h"

#include "core/ChineseCapitals.h"
#include "platform/util/Dates.h"

#include <algorithm>
#include <cmath>

namespace reimbursement {

namespace {

using print::PrintSurface;

const QString kFace = QStringLiteral("宋体");
constexpr double kBody = 10.5;
constexpr double kApprovalsWidth = 135;

void font(PrintSurface &s, double points, bool bold = false) {
    s.setFontName(kFace);
    s.setFontSize(points);
    s.setFontBold(bold);
}

// Prints a text with its top-left corner at (x, y).
void at(PrintSurface &s, double x, double y, const QString &text) {
    s.CurrentX = x;
    s.CurrentY = y;
    s.Print(text);
}

// Uses the font now set. A text 14 wide in the column at 151.5 with width 20 starts at 154.5; one
// wider than the column starts left of it.
double centredX(PrintSurface &s, const QString &text, double from, double width) {
    return from + (width - s.TextWidth(text)) / 2;
}

// Where the rows of the heading and the grid stand, measured in the fonts
// they are printed in.
struct Rows {
    double a = 0;  // voucher type, date, number, attachments
    double b = 0;  // unit, payment method, payee
    double g = 0;  // top of the grid
    double e = 0;  // bottom of the grid
};

struct Column {
    const char *heading;
    double from, width;
};
// Each column starts where the one before ends. The rules in drawGrid and the insets in drawLines
// repeat these positions as plain numbers, so all three must change together.
const Column kColumns[] = {{"摘   要", 0, 68.2}, {"科目代码", 68.2, 26.3}, {"科目名称", 94.5, 57},
                           {"借方金额", 151.5, 20}, {"贷方金额", 171.5, 18.5}};

Rows drawHeading(PrintSurface &s, const QString &organisation) {
    Rows r;
    font(s, 16, true);
    s.CurrentY = 0;
    s.CurrentX = (kVoucherWidth - s.TextWidth(organisation)) / 2;
    s.Print(organisation);
    s.PrintEmptyLine();
    font(s, 14, true);
    const QString title = QStringLiteral("核  算  凭  证");
    s.CurrentX = (kVoucherWidth - s.TextWidth(title)) / 2;
    s.Print(title);
    s.setFontBold(false);
    s.PrintEmptyLine();
    // Row positions are taken from the cursor after the larger title fonts have printed, so a
    // change of those fonts moves everything below. The labels of a row share one y because at
    // sets the cursor again for each.
    r.a = s.CurrentY;
    font(s, kBody);
    at(s, 0, r.a, QStringLiteral("凭证类型：付款凭证"));
    at(s, 53, r.a, QStringLiteral("报销日期："));
    at(s, 101, r.a, QStringLiteral("凭证编号："));
    at(s, 160, r.a, QStringLiteral("附件张数："));
    s.PrintEmptyLine();
    r.b = s.CurrentY;
    at(s, 0, r.b, QStringLiteral("核算单位："));
    at(s, 78, r.b, QStringLiteral("付款方式："));
    s.PrintEmptyLine();
    r.g = s.CurrentY;
    // The two extra rows are the column headings above the lines and the total below them.
    r.e = r.g + (kVoucherLineRows + 2) * kVoucherRowHeight;
    return r;
}

void drawGrid(PrintSurface &s, const Rows &r) {
    for (int k = 0; k <= kVoucherLineRows + 2; ++k)
        s.Line(0, r.g + k * kVoucherRowHeight, kVoucherWidth, r.g + k * kVoucherRowHeight);
    // The rules beside 科目代码 stop above the total row, leaving one wide cell there for the amount
    // in capitals. The short rule at 10 cuts off the cell for 合计.
    const double totalTop = r.e - kVoucherRowHeight;
    for (double x : {0.0, 151.5, 171.5, kVoucherWidth})
        s.Line(x, r.g, x, r.e);
    for (double x : {68.2, 94.5})
        s.Line(x, r.g, x, totalTop);
    s.Line(10, totalTop, 10, r.e);
    // Headings and 合计 stand in the middle of their rows: a third of a line
    // down, a line of the body font reaches through the rule below.
    font(s, kBody);
    const auto middleOfRow = [&s](double top, const QString &text) { return top + (kVoucherRowHeight - s.TextHeight(text)) / 2; };
    for (const Column &c : kColumns) {
        const QString h = QString::fromUtf8(c.heading);
        at(s, centredX(s, h, c.from, c.width), middleOfRow(r.g, h), h);
    }
    const QString total = QStringLiteral("合计");
    at(s, centredX(s, total, 0, 10), middleOfRow(totalTop, total), total);
}

void drawHeader(PrintSurface &s, const AccountingVoucher &v, const Rows &r) {
    font(s, kBody);
    at(s, 0, 0, QStringLiteral("【") + v.form.kind + QStringLiteral("】"));
    at(s, 70, r.a, dates::showRegionalDate(v.form.date.date()));  // the workstation's short date
    at(s, 118, r.a, v.form.number);
    // Zero attachments print as 0, while a form without attachment rows leaves the place blank.
    at(s, 177, r.a, v.attachments ? QLatin1Char(' ') + QString::number(*v.attachments) : QString());
    at(s, 17, r.b, v.form.departmentName);
    at(s, 95, r.b, v.form.payment);
    if (v.form.isCash()) {
        // Name and card number straddle the row: the name half a line above it, the card number a
        // full line below.
        const double h = s.TextHeight(QStringLiteral("的"));
        at(s, 121, r.b, QStringLiteral("受款人："));
        at(s, 135, r.b - h / 2, v.form.reimburserName);
        at(s, 135, r.b + h, v.form.cardNumber.value_or(QStringLiteral("不进银行卡")));
        return;
    }
    at(s, 121, r.b, QStringLiteral("对方单位："));
    // Payee, account and bank take three lines around the row, the middle one on it. The line
    // height is measured after the switch to 9 points, or the spacing would belong to the body
    // font.
    font(s, 9);
    const double h9 = s.TextHeight(QStringLiteral("的"));
    at(s, 138, r.b - h9, v.form.payee);
    at(s, 138, r.b, v.form.payeeAccount);
    at(s, 138, r.b + h9, v.form.payeeBank);
    font(s, kBody);
}

void drawLines(PrintSurface &s, const AccountingVoucher &v, const Rows &r, int page) {
    // The page counts from zero, so its first line has index page times kVoucherLineRows. The
    // added 1 in top skips the heading row.
    const int first = page * kVoucherLineRows;
    const int last = std::min<int>(int(v.lines.size()), first + kVoucherLineRows);
    for (int i = first; i < last; ++i) {
        const FormLine &l = v.lines[i];
        const double top = r.g + (i - first + 1) * kVoucherRowHeight;
        printInBox(s, l.summary, top, 1, 66, false);
        printInBox(s, l.subjectCode, top, 69, 24, false);
        printInBox(s, l.subjectName, top, 95.5, 56, false);
        printInBox(s, l.amount.toPlain(), top, 153, 19, true);
    }
}

void drawTotal(PrintSurface &s, const AccountingVoucher &v, const Rows &r, bool lastPage) {
    font(s, kBody);
    const double top = r.e - kVoucherRowHeight;
    const double y = top + (kVoucherRowHeight - s.TextHeight(QStringLiteral("金"))) / 2;
    // Earlier pages carry only the continuation note, so the sum of the whole form appears once,
    // on the last page.
    if (!lastPage) {
        at(s, 11, y, QStringLiteral("（续下页）"));
        return;
    }
    const Money total = v.total();
    at(s, 11, y, QStringLiteral("大写：") + core::AmountToChineseCapitals(total));
    printInBox(s, total.toPlain(), top, 153, 19, true);
    // printInBox may have shrunk the font to fit the amount, so the body size is set again.
    font(s, kBody);
}

void drawFooter(PrintSurface &s, const AccountingVoucher &v, const Rows &r) {
    font(s, kBody);
    const double yf = r.e + s.TextHeight(QStringLiteral("合计")) / 3;
    at(s, 0, yf, QStringLiteral("审批："));
    double y = yf;
    for (const QString &line : approvalLines(s, v.approvals)) {
        // approvalLines can return an empty first line, which is not printed but still moves y
        // down.
        if (y > yf || !line.isEmpty())
            at(s, 11, y, line);
        y += s.TextHeight(line) + 2.5;
    }
    at(s, 160, yf, QStringLiteral("制单人：") + v.form.reimburserName);
    at(s, 160, yf + s.TextHeight(QStringLiteral("的")) + 1, QStringLiteral("报销人：") + v.form.reimburserName);
}

}  // namespace

int voucherPageCount(const AccountingVoucher &v) {
    // Rounds up: a full page of lines gives one page and one line more gives two. A voucher
    // without lines still gets a page for its heading and total.
    return std::max<int>(1, (int(v.lines.size()) + kVoucherLineRows - 1) / kVoucherLineRows);
}

void drawVoucher(PrintSurface &s, const AccountingVoucher &v, const QString &organisation) {
    // Must come before any drawing, since every coordinate here is in millimetres.
    s.setScaleMode(print::vbMillimeters);
    const int pages = voucherPageCount(v);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            s.NewPage();
        const bool lastPage = page == pages - 1;
        const Rows r = drawHeading(s, organisation);
        drawGrid(s, r);
        drawHeader(s, v, r);
        drawLines(s, v, r, page);
        drawTotal(s, v, r, lastPage);
        if (lastPage)
            drawFooter(s, v, r);
    }
}

// Leaves the surface at whatever size fitted, so a caller that goes on printing must set its own
// font.
void printInBox(PrintSurface &s, const QString &text, double top, double left, double width, bool alignRight) {
    s.setFontName(kFace);
    s.setFontBold(false);
    // A function rather than a value, because the height depends on the size chosen later.
    const auto centredTop = [&] { return top + (kVoucherRowHeight - s.TextHeight(text)) / 2; };
    if (alignRight) {
        // The smallest size is accepted even when the text is still too wide; it then runs out to
        // the left, since the right edge is fixed. For the amount column that edge is 153 + 19 - 1
        // = 171, just short of the rule at 171.5.
        for (double size : {kBody, 8.0, 7.0}) {
            s.setFontSize(size);
            if (s.TextWidth(text) <= width || size == 7.0)
                break;
        }
        at(s, left + width - s.TextWidth(text) - 1, centredTop(), text);
        return;
    }
    for (double size : {kBody, 8.0}) {
        s.setFontSize(size);
        if (s.TextWidth(text) <= width) {
            at(s, left, centredTop(), text);
            return;
        }
    }
    // Reached at 8 points, when one line is not enough. The split assumes characters of average
    // width: 30 characters measuring 84 give 2.8 each, and a width of 66 then takes 23.57, rounded
    // to 24. The remaining 6 go on the second line. An empty text has returned above, so the
    // division never meets a zero length.
    const double perChar = s.TextWidth(text) / text.size();
    const int n = int(std::nearbyint(width / perChar));  // halves to even, as the default rounding mode does
    at(s, left, top + 0.5, text.left(n));
    at(s, left, top + 0.5 + s.TextHeight(QStringLiteral("测")), text.mid(n));
}

// Measures in the font the caller has set, so that must be the font the lines are printed in.
QStringList approvalLines(PrintSurface &s, const QStringList &entries) {
    QStringList out;
    QString line;
    for (const QString &entry : entries) {
        // The four blanks allow for the separator added below. A first entry that is too wide by
        // itself closes an empty line before it and then stands alone, unbroken.
        if (s.TextWidth(line + entry + QStringLiteral("    ")) > kApprovalsWidth) {
            out << line;
            line.clear();
        }
        line += entry + QStringLiteral(" |  ");
    }
    // Added even when empty, so a voucher without approvals yields one empty line.
    out << line;
    return out;
}

}  // namespace reimbursement
