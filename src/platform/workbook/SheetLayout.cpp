/*
 * Lays out the marked columns of a grid as rows of sheet cells, with merged ranges and column
 * widths, for an export. layoutSheet picks the columns, puts three heading rows above the grid's
 * rows and then merges the headings and a two-row header. The merge step relies on that order,
 * since it finds the header rows by fixed index. RangeNom and readsAsNumber are separate helpers
 * for cell names and numeric text.
 */
#include "platform/workbook/SheetLayout.h"

#include <QRegularExpression>

namespace workbook {

QString RangeNom(int C, int J) {
    if (C < 0 || C >= kMaxExportColumns)
        return QString();
    QString letters;
    // Columns count from 0: 27 gives 27 / 26 = 1, "A", then 27 % 26 = 1, "B", so "AB" before the
    // row number.
    if (C >= 26)
        letters += QChar(QLatin1Char('A' + C / 26 - 1));
    letters += QChar(QLatin1Char('A' + C % 26));
    return letters + QString::number(J);
}

bool readsAsNumber(const QString &text, double &value) {
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d{1,3}(,\\d{3})+|\\d+)?(\\.\\d+)?$"));
    const QString t = text.trimmed();
    // Every part of the pattern is optional, so it would match a lone sign; that is excluded here.
    // "1,234.5" passes and "12,34" does not.
    if (t.isEmpty() || t == QLatin1String("+") || t == QLatin1String("-") || !number.match(t).hasMatch())
        return false;
    QString plain = t;
    plain.remove(QLatin1Char(','));
    bool ok = false;
    value = plain.toDouble(&ok);
    return ok;
}

namespace {

// A group caption repeated over adjacent columns in the first header row
// becomes one cell over those columns; a column whose two header rows read
// the same becomes one cell over both rows. Columns that end a horizontal
// run are left out of the vertical merge so that the ranges never overlap.
void mergeTwoRowHeader(SheetLayout &s) {
    const int h1 = 3, h2 = 4;  // sheet rows 4 and 5
    const int n = s.columns;
    auto &top = s.cells[h1];
    auto &second = s.cells[h2];
    for (int i = 0; i < n; ++i) {
        int last = i;
        while (last + 1 < n && top[last + 1].text == top[i].text)
            ++last;
        if (last > i) {
            // The caption stays in the run's first cell, the one a merged range shows.
            for (int c = i + 1; c <= last; ++c)
                top[c].text.clear();
            s.merges.push_back({h1, i, h1, last});
            // Skips the whole run, so none of its columns reaches the vertical test below.
            i = last;
            continue;
        }
        if (second[i].text == top[i].text) {
            second[i].text.clear();
            s.merges.push_back({h1, i, h2, i});
        }
    }
}

}  // namespace

bool layoutSheet(const ExportRequest &req, SheetLayout &s, QString &error) {
    const print::GridContent &g = req.grid;
    // Guards the indexing of `marks` below; at this point `s` is still untouched.
    if (g.cols > static_cast<int>(req.marks.size())) {
        error = QStringLiteral("表格的列数已改变，请重新打开输出窗口");
        return false;
    }
    s = SheetLayout();
    for (int c = 0; c < g.cols; ++c) {
        if (!req.marks[c])
            continue;
        // Maps sheet columns back to grid columns: with grid columns 0 and 2 marked, sheet column
        // 1 reads grid column 2.
        s.gridColumn.push_back(c);
        s.widths.push_back(g.width(c) / 100.0);
    }
    s.columns = static_cast<int>(s.gridColumn.size());
    if (s.columns == 0) {
        error = QStringLiteral("没有选择要输出的列");
        return false;
    }
    if (s.columns > kMaxExportColumns) {
        error = QStringLiteral("最多只能输出%1列").arg(kMaxExportColumns);
        return false;
    }

    auto headingRow = [&](RowKind kind, const QString &text) {
        std::vector<SheetCell> row(s.columns);
        // Needs at least one column, which the check for an empty selection above ensures.
        row[0].text = text;
        s.rowKind.push_back(kind);
        s.cells.push_back(std::move(row));
    };
    headingRow(RowKind::Title, req.title);
    headingRow(RowKind::Subtitle, req.subtitle);
    headingRow(RowKind::Date, QStringLiteral("打印日期：") + req.date.toString(QStringLiteral("yyyy年MM月dd日")));
    for (int r = 0; r < g.rows; ++r) {
        std::vector<SheetCell> row(s.columns);
        for (int k = 0; k < s.columns; ++k) {
            const int c = s.gridColumn[k];
            row[k].text = g.cell(r, c);
            row[k].numericFormat = g.alignment(c) > 5;
        }
        s.rowKind.push_back(r == 0 ? RowKind::FirstHeader : RowKind::Body);
        s.cells.push_back(std::move(row));
    }

    if (s.columns > 1)
        for (int r = 0; r < 3; ++r)
            s.merges.push_back({r, 0, r, s.columns - 1});
    // Runs once all rows are in place; two grid rows after the three headings make sheet indexes 3
    // and 4 exist.
    if (g.fixedRows == 2 && g.rows >= 2)
        mergeTwoRowHeader(s);
    return true;
}

}  // namespace workbook
