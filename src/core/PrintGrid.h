#pragma once
#include "platform/print/GridContent.h"
#include "platform/print/PrintSurface.h"

#include <QString>

// Printing a result grid as a ruled table over as many pages as it needs:
// every page carries the same heading (organisation line, title, optional
// subtitle, column headings) and footer (closing rule, print date, optional
// sign-off line, page number and total). In a column marked for merging, a
// run of equal non-empty texts prints as one block, never across a page end.
namespace core {

// The organisation line at the top of every page.
QString PrintHeadingLine();

// Height of a page's heading above the column-heading row.
float PrintTitleHeight(print::PrintSurface &p, bool hasSubtitle, const QString &fontName, float fontSize);
// Height of a page's footer.
double PrintFooterHeight(print::PrintSurface &p, bool signLine, const QString &fontName, float fontSize);
// Prints one page's heading with the column headings of the printed columns
// and returns the top of the page's first body row.
double PrintPageHeader(print::PrintSurface &p, const QString &title, const QString &subtitle, const QString &fontName,
                       float fontSize, const print::GridContent &grid, int colsLeftOut, float leftMargin);
// Prints one page's footer under the rule at ruleY, in the current font.
void PrintPageFooter(print::PrintSurface &p, float tableWidth, float leftMargin, bool signLine, int page,
                     int pageTotal, double ruleY);

// Prints the grid on the surface. `colsLeftOut` columns at the right end are
// neither printed nor counted. Returns true when a document was printed;
// false when the user cancelled the page set-up offered for a table wider
// than the paper, or when the
// grid cannot be printed (no body rows, no columns, a page too short for one
// row, a failing printer), which the user has been told.
bool PrintGrid(print::PrintSurface &p, const print::GridContent &grid, int scaleMode, const QString &title,
               const QString &subtitle, bool signLine = true, int colsLeftOut = 0);
// The same on the desktop's default printer, without a printer dialog.
bool PrintGrid(const print::GridContent &grid, int scaleMode, const QString &title, const QString &subtitle,
               bool signLine = true, int colsLeftOut = 0);

}  // namespace core
