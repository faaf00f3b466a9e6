#pragma once
#include "platform/print/GridContent.h"
#include "platform/util/CheckedPath.h"

#include <QDate>
#include <QString>
#include <vector>

// What goes into the worksheet of a grid export, worked out before any file
// is touched: a three-line heading, the marked grid columns as a bordered
// table from sheet row 4, widths, number formats and merged ranges.
namespace workbook {

// The name of a cell from its 0-based sheet column C and 1-based row J, for
// columns A to EZ; the empty text for columns beyond (C >= 156).
QString RangeNom(int C, int J);
constexpr int kMaxExportColumns = 156;

struct ExportRequest {
    print::GridContent grid;
    // One mark per grid column as the columns were offered to the user; a
    // grid column is exported when its mark is set.
    std::vector<bool> marks;
    files::CheckedPath path;
    QString title;
    QString subtitle;
    QString sheetName;
    QDate date = QDate::currentDate();
};

enum class RowKind { Title, Subtitle, Date, FirstHeader, Body };

struct SheetCell {
    QString text;
    bool numericFormat = false;  // "0.00_ " rather than text "@"
};

struct MergeRange {
    int firstRow, firstCol, lastRow, lastCol;  // 0-based, inclusive
    bool operator==(const MergeRange &) const = default;
};

struct SheetLayout {
    int columns = 0;                           // n, the exported columns
    std::vector<int> gridColumn;               // sheet column -> grid column
    std::vector<double> widths;                // per sheet column, in character units
    std::vector<RowKind> rowKind;              // per sheet row (0-based)
    std::vector<std::vector<SheetCell>> cells; // [sheet row][sheet column]
    std::vector<MergeRange> merges;            // never overlapping
};

// Works out the sheet; false with a reason when the grid cannot be exported
// (no marked column, more columns than the sheet names reach, a grid that
// gained columns since the marks were made).
bool layoutSheet(const ExportRequest &req, SheetLayout &out, QString &error);

// The text as a number when a numeric cell takes it as one: an optional sign,
// digits with or without thousands separators, an optional fraction.
bool readsAsNumber(const QString &text, double &value);

}  // namespace workbook
