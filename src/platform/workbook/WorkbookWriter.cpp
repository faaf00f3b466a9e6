/*
 * Renders one grid export as an .xlsx sheet and brings it to the path the user chose. writeGrid
 * checks the request, has layoutSheet work out the cells, and lets renderPackage write them with
 * libxlsxwriter into a package in a temporary folder. That package is then either copied to a path
 * where no file exists yet, or handed to transplantSheet, which puts its sheet into the workbook
 * already there. Failures travel back as a text for the user, and the user's own path is written
 * in the last step only.
 */
#include "platform/workbook/WorkbookWriter.h"

#include "platform/util/OwnFiles.h"
#include "platform/workbook/XlsxPackage.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>
#include <xlsxwriter.h>

namespace workbook {

// Leaves error untouched when the name passes. Apostrophes are refused at the two ends only,
// because formulas quote sheet names with that character: O'Neil passes, 'Plan' does not.
bool validSheetName(const QString &name, QString &error) {
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    if (name.isEmpty()) {
        error = QStringLiteral("工作表名称不能为空");
        return false;
    }
    // size() counts UTF-16 units, so a character outside the basic plane counts as two.
    if (name.size() > 31) {
        error = QStringLiteral("工作表名称不能超过31个字符");
        return false;
    }
    for (QChar ch : name)
        if (forbidden.contains(ch)) {
            error = QStringLiteral("工作表名称不能包含下列字符：[ ] : * ? / \\");
            return false;
        }
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\''))) {
        error = QStringLiteral("工作表名称不能以单引号开头或结尾");
        return false;
    }
    return true;
}

namespace {

// Cell formats of the sheet, made once per kind of row and number format.
class Formats {
public:
    explicit Formats(lxw_workbook *wb) : wb_(wb) {}

    lxw_format *cell(RowKind kind, bool numeric) {
        // The number format takes the lowest bit of the key. Body has the value 4, which gives 8
        // for text and 9 for numbers, so no two combinations share a key.
        const int key = static_cast<int>(kind) * 2 + (numeric ? 1 : 0);
        auto it = cells_.find(key);
        if (it != cells_.end())
            return it->second;
        // The workbook owns the format and frees it in workbook_close, so the cached pointers are
        // good only while wb_ is open.
        lxw_format *f = workbook_add_format(wb_);
        switch (kind) {
        case RowKind::Title: headingFormat(f, 18, LXW_ALIGN_CENTER); break;
        case RowKind::Subtitle: headingFormat(f, 12, LXW_ALIGN_CENTER); break;
        case RowKind::Date: headingFormat(f, 10, LXW_ALIGN_RIGHT); break;
        case RowKind::FirstHeader:
            // libxlsxwriter keeps horizontal and vertical alignment apart, so the second call adds
            // to the first and does not replace it.
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_align(f, LXW_ALIGN_VERTICAL_DISTRIBUTED);
            tableFormat(f, numeric);
            break;
        case RowKind::Body: tableFormat(f, numeric); break;
        }
        cells_[key] = f;
        return f;
    }

    // The format of a whole sheet row: alignment (and font size) of the
    // heading rows and the first header row; none for the body.
    lxw_format *row(RowKind kind) {
        if (kind == RowKind::Body)
            return nullptr;
        if (kind != RowKind::FirstHeader)
            return cell(kind, false);
        // Unlike cell(FirstHeader), this format has no border: a row format also reaches the cells
        // beyond the table, which would otherwise be drawn with lines.
        if (!headerRow_) {
            headerRow_ = workbook_add_format(wb_);
            format_set_align(headerRow_, LXW_ALIGN_CENTER);
            format_set_align(headerRow_, LXW_ALIGN_VERTICAL_DISTRIBUTED);
        }
        return headerRow_;
    }

private:
    static void headingFormat(lxw_format *f, double size, uint8_t align) {
        format_set_font_size(f, size);
        format_set_align(f, align);
        format_set_align(f, LXW_ALIGN_VERTICAL_DISTRIBUTED);
    }
    static void tableFormat(lxw_format *f, bool numeric) {
        format_set_font_size(f, 10.5);
        format_set_border(f, LXW_BORDER_THIN);
        format_set_num_format(f, numeric ? "0.00_ " : "@");
    }

    lxw_workbook *wb_;
    std::map<int, lxw_format *> cells_;
    lxw_format *headerRow_ = nullptr;
};

// What stopped the writer, said in Chinese (its own texts are English).
QString lxwError(lxw_error e) {
    switch (e) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED: return QStringLiteral("内存不足");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return QStringLiteral("无法写入工作簿的临时文件，请检查临时文件夹所在的磁盘是否已满");
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED: return QStringLiteral("有单元格的文字超过了32767个字符");
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE: return QStringLiteral("表格的行数或列数超过了工作表能容纳的数目");
    default: return QStringLiteral("生成工作簿时出错（错误%1）").arg(int(e));
    }
}

// A new workbook holds what the grid showed (names, accounts): it is made
// readable by its owner only.
bool copyOwnerOnly(const files::CheckedPath &from, const files::CheckedPath &to, QString &error) {
    QFile f(from.openable());
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("无法读取生成的工作簿");
        return false;
    }
    return files::writeOwnerOnly(to, f.readAll(), &error);
}

// Writes the laid-out sheet as the only sheet of a new package at `file`.
bool renderPackage(const SheetLayout &s, const QString &sheetName, const files::CheckedPath &file, QString &error) {
    lxw_workbook *wb = workbook_new(QFile::encodeName(file.openable()).constData());
    if (!wb) {
        error = QStringLiteral("无法创建工作簿");
        return false;
    }
    lxw_error err = LXW_NO_ERROR;
    // Only the first error is kept, as it is the likeliest cause of later ones. The calls carry on
    // after it so that workbook_close is always reached.
    auto keep = [&err](lxw_error e) {
        if (err == LXW_NO_ERROR)
            err = e;
    };
    const QByteArray name = sheetName.toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(wb, name.constData());
    if (!ws) {
        // Closing frees the library's memory but may also write a file, hence the removal after
        // it.
        workbook_close(wb);
        QFile::remove(file.openable());
        error = QStringLiteral("工作表名称“%1”无效").arg(sheetName);
        return false;
    }
    Formats formats(wb);
    for (int k = 0; k < s.columns; ++k) {
        lxw_row_col_options hidden{};
        hidden.hidden = s.widths[k] == 0;  // as the spreadsheet program stores a hidden column
        keep(worksheet_set_column_opt(ws, k, k, s.widths[k], nullptr, &hidden));
    }
    // The default height leaves the rows as they are; the call is made for the format alone, and
    // body rows are skipped because row() gives null for them.
    for (int r = 0; r < static_cast<int>(s.cells.size()); ++r)
        if (lxw_format *f = formats.row(s.rowKind[r]))
            keep(worksheet_set_row(ws, r, LXW_DEF_ROW_HEIGHT, f));
    // Merging must come before the cells are written. worksheet_merge_range puts its own empty
    // text into the first cell, so in the other order it would wipe the text that the loop below
    // writes.
    for (const MergeRange &m : s.merges) {
        const SheetCell &first = s.cells[m.firstRow][m.firstCol];
        keep(worksheet_merge_range(ws, m.firstRow, m.firstCol, m.lastRow, m.lastCol, "",
                                   formats.cell(s.rowKind[m.firstRow], first.numericFormat)));
    }
    for (int r = 0; r < static_cast<int>(s.cells.size()); ++r) {
        for (int k = 0; k < s.columns; ++k) {
            const SheetCell &c = s.cells[r][k];
            lxw_format *f = formats.cell(s.rowKind[r], c.numericFormat);
            double value = 0;
            // Empty cells are still written, since a blank carries the border. In a numeric cell
            // "1,234.50" is stored as the number 1234.5, while a text that does not read as a
            // number stays a string.
            if (c.text.isEmpty())
                keep(worksheet_write_blank(ws, r, k, f));
            else if (c.numericFormat && readsAsNumber(c.text, value))
                keep(worksheet_write_number(ws, r, k, value, f));
            else
                keep(worksheet_write_string(ws, r, k, c.text.toUtf8().constData(), f));
        }
    }
    // This writes the package and frees wb with its sheet and formats, so none of them may be used
    // afterwards. It runs after an earlier error too.
    const lxw_error closed = workbook_close(wb);
    keep(closed);
    if (err != LXW_NO_ERROR) {
        QFile::remove(file.openable());
        error = lxwError(err);
        return false;
    }
    return true;
}

}  // namespace

WriteResult writeGrid(const ExportRequest &req) {
    // The status starts as Failed, so each early return below reports a failure unless it sets
    // something else. NoPath comes without an error text.
    WriteResult result;
    if (req.path.openable().trimmed().isEmpty()) {
        result.status = WriteResult::NoPath;
        return result;
    }
    if (!validSheetName(req.sheetName, result.error))
        return result;
    SheetLayout layout;
    if (!layoutSheet(req, layout, result.error))
        return result;

    // The folder and the package in it are deleted when this object goes out of scope, on every
    // return, so it has to outlive the copy or transplant below.
    QTemporaryDir work;
    if (!work.isValid()) {
        result.error = QStringLiteral("无法创建临时文件夹");
        return result;
    }
    const std::optional<files::CheckedPath> fresh = files::admit(work.filePath(QStringLiteral("sheet.xlsx")), &result.error);
    if (!fresh || !renderPackage(layout, req.sheetName, *fresh, result.error))
        return result;

    if (QFileInfo::exists(req.path.openable())) {
        if (!transplantSheet(*fresh, req.path, req.sheetName, result.error))
            return result;
    } else if (!copyOwnerOnly(*fresh, req.path, result.error)) {
        return result;
    }
    result.status = WriteResult::Saved;
    return result;
}

}  // namespace workbook
