// The workbook writer: what lands in the sheet (heading, cells, formats,
// widths, merges), how an existing workbook keeps its other sheets, and the
// exports it refuses.
#include "platform/workbook/WorkbookWriter.h"
#include "platform/workbook/XlsxPackage.h"
#include "support/XlsxRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <zip.h>
#include <cerrno>

using print::GridContent;
using workbook::ExportRequest;
using workbook::WriteResult;

namespace {

// The five columns each cover a case for the writer: number-like text with a thousands separator,
// a word in a numeric column, a negative number, an empty cell, and a last column that a test can
// leave out.
GridContent budgetGrid() {
    GridContent g = GridContent::fromRows({
        {"名称", "金额", "笔数", "备注", "编号"},
        {"办公费", "1,234.50", "12", "", "7"},
        {"差旅费", "abc", "-3.5", "出差", "8"},
    });
    // One value per column. The formats checked below show 1 and 4 giving text columns and 7 and 9
    // giving numeric ones, so B, C and E are numeric here.
    g.colAlignment = {1, 7, 9, 4, 9};
    // Widths in twips: 1200 becomes 12 characters, and the 0 makes the third column a hidden one.
    g.colWidth = {1200, 1500, 0, 2000, 800};
    return g;
}

// Builds a request that the writer accepts as it stands, so a test changes just the field it is
// about. An .xlsx that already exists at the path is extended, not replaced as a whole.
ExportRequest requestFor(const GridContent &g, const QString &path, const QString &sheet) {
    ExportRequest r;
    r.grid = g;
    // The marks must be as many as the grid's columns, or the export is refused. A test that swaps
    // the grid afterwards has to resize them as well.
    r.marks.assign(g.cols, true);
    r.path = files::admit(path).value();
    r.title = QStringLiteral("经费预算表");
    r.subtitle = QStringLiteral("2024年度");
    r.sheetName = sheet;
    // A fixed date lets the printed line be compared literally, and its one-digit month and day
    // show the padding: 2024年03月05日.
    r.date = QDate(2024, 3, 5);
    return r;
}

// A file that cannot be opened reads as empty bytes, so a caller comparing before and after first
// makes sure that the file was written.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every XML part of the package parses.
void expectWellFormed(const QString &path) {
    // The reader supplies just the list of part names. Each part is then fetched raw with
    // readPart, so its XML is parsed here independently of what the reader made of it.
    const test::XlsxBook book = test::readXlsx(path);
    for (const QString &p : book.parts) {
        if (!p.endsWith(QLatin1String(".xml")) && !p.endsWith(QLatin1String(".rels")))
            continue;
        QByteArray data;
        // ASSERT leaves this helper only, not the test that called it. The failure is still
        // recorded, and the part's name tells which one was meant.
        ASSERT_TRUE(workbook::readPart(files::admit(path).value(), p, data)) << p.toStdString();
        QXmlStreamReader r(data);
        // atEnd() also turns true once the parser meets an error, so the loop ends on broken XML
        // too, and hasError() afterwards tells the two endings apart.
        while (!r.atEnd())
            r.readNext();
        EXPECT_FALSE(r.hasError()) << p.toStdString() << ": " << r.errorString().toStdString();
    }
}

// Rows and columns count from 1, and both ends belong to the range.
struct Range { int r1, c1, r2, c2; };
// Turns a merge reference into numbers: "B4:D4" gives rows 4 to 4 and columns 2 to 4. Column
// letters must be upper case, as the arithmetic counts from 'A'.
Range parseRange(const QString &ref) {
    auto cellOf = [](const QString &s, int &row, int &col) {
        col = 0;
        int i = 0;
        // Column letters are base 26 with digits 1 to 26 and no zero: "AA" is 1 * 26 + 1 = 27, and
        // "EZ" is 5 * 26 + 26 = 156.
        while (i < s.size() && s[i].isLetter())
            col = col * 26 + (s[i++].unicode() - 'A' + 1);
        row = s.mid(i).toInt();
    };
    const QStringList p = ref.split(QLatin1Char(':'));
    Range r{};
    cellOf(p[0], r.r1, r.c1);
    // A reference without a colon, such as "A4", has no second part and so starts and ends at the
    // same cell.
    cellOf(p.value(1, p[0]), r.r2, r.c2);
    return r;
}

// Two ranges overlap when they share at least one cell, so both their rows and their columns must
// meet. "A4:B4" and "B4:B5" share B4, while "A4:B4" and "C4:D4" do not meet because column 3 lies
// past column 2.
bool overlap(const QString &a, const QString &b) {
    const Range x = parseRange(a), y = parseRange(b);
    return x.r1 <= y.r2 && y.r1 <= x.r2 && x.c1 <= y.c2 && y.c1 <= x.c2;
}

}  // namespace

// The column counts from 0 and the row from 1. The cases sit on the borders where the letters
// change: 25 is Z, 26 is AA, 51 is AZ, 52 is BA. Column 155 = 5 * 26 + 25 is EZ, the last one with
// a name.
TEST(RangeNom, NamesColumnsAToEZAndNothingBeyond) {
    const struct { int c, j; const char *name; } cases[] = {
        {0, 4, "A4"}, {25, 1, "Z1"}, {26, 1, "AA1"}, {51, 12, "AZ12"},
        {52, 5, "BA5"}, {130, 7, "EA7"}, {155, 100, "EZ100"}, {156, 4, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(workbook::RangeNom(c.c, c.j), QString::fromUtf8(c.name)) << c.c;
}

// Follows one export from request to file. Heading rows 1 to 3 come first, the column captions
// stand in row 4, and the data starts in row 5, which is where the cell references below come
// from.
TEST(WorkbookWriter, NewFileHoldsHeadingTableFormatsAndWidths) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    ExportRequest req = requestFor(budgetGrid(), path, QStringLiteral("预算"));
    req.marks[4] = false;  // 编号 not exported
    const WriteResult res = workbook::writeGrid(req);
    ASSERT_TRUE(res.ok()) << res.error.toStdString();
    // Checked before the contents, so that malformed XML shows up as such and not as a puzzling
    // missing cell.
    expectWellFormed(path);

    const test::XlsxBook book = test::readXlsx(path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    EXPECT_EQ(book.sheetNames, QStringList{QStringLiteral("预算")});
    const test::XlsxSheet &s = book.sheet(QStringLiteral("预算"));
    EXPECT_EQ(s.text("A1"), QStringLiteral("经费预算表"));
    EXPECT_EQ(s.text("A2"), QStringLiteral("2024年度"));
    EXPECT_EQ(s.text("A3"), QStringLiteral("打印日期：2024年03月05日"));
    // The heading rows span the exported columns, not the grid's: four of the five are marked, so
    // the merges end at D.
    EXPECT_EQ(s.merges, (QStringList{"A1:D1", "A2:D2", "A3:D3"}));

    // Header row, then data; numeric columns (alignment above 5) turn
    // number-like text into numbers, everything else stays text.
    EXPECT_EQ(s.text("A4"), QStringLiteral("名称"));
    EXPECT_EQ(s.text("D4"), QStringLiteral("备注"));
    EXPECT_EQ(s.cells.count("E4"), 0u) << "unmarked column is left out";
    EXPECT_EQ(s.text("A5"), QStringLiteral("办公费"));
    EXPECT_TRUE(s.cells.at("B5").number);
    // The separator is dropped on the way to a number: "1,234.50" is stored as 1234.5.
    EXPECT_DOUBLE_EQ(s.text("B5").toDouble(), 1234.5);
    // A numeric column does not force its cells: "abc" cannot be read as a number and is kept as
    // text, so nothing of the grid is lost.
    EXPECT_FALSE(s.cells.at("B6").number);
    EXPECT_EQ(s.text("B6"), QStringLiteral("abc"));
    EXPECT_TRUE(s.cells.at("C6").number);
    EXPECT_DOUBLE_EQ(s.text("C6").toDouble(), -3.5);
    EXPECT_FALSE(s.cells.at("B4").number) << "header text in a numeric column stays text";
    EXPECT_EQ(s.text("D5"), QString());
    EXPECT_TRUE(book.styleOf("预算", "D5").border) << "empty cells of the block are bordered too";

    // Compares the whole look of one cell. Each check carries the cell reference, since otherwise
    // a failure would not say which of the calls below it came from.
    const auto styleIs = [&](const char *ref, const char *fmt, double size, bool border, const char *h, const char *v) {
        const test::XlsxStyle st = book.styleOf("预算", ref);
        EXPECT_EQ(st.numFmt, QString::fromUtf8(fmt)) << ref;
        EXPECT_DOUBLE_EQ(st.fontSize, size) << ref;
        EXPECT_EQ(st.border, border) << ref;
        EXPECT_EQ(st.hAlign, QString::fromUtf8(h)) << ref;
        EXPECT_EQ(st.vAlign, QString::fromUtf8(v)) << ref;
    };
    styleIs("A1", "General", 18, false, "center", "distributed");
    styleIs("A2", "General", 12, false, "center", "distributed");
    styleIs("A3", "General", 10, false, "right", "distributed");
    styleIs("A4", "@", 10.5, true, "center", "distributed");
    // A caption takes the number format of its column, although its value stays text. Only the
    // centring sets it apart from the data cells beneath it.
    styleIs("B4", "0.00_ ", 10.5, true, "center", "distributed");
    styleIs("A5", "@", 10.5, true, "", "");
    styleIs("B5", "0.00_ ", 10.5, true, "", "");
    styleIs("C6", "0.00_ ", 10.5, true, "", "");  // general alignment counts as numeric
    styleIs("D6", "@", 10.5, true, "", "");       // centred counts as text

    // Widths: twips / 100 in character units (stored with the program's
    // padding of 5 pixels on 7-pixel characters); width 0 hides the column.
    EXPECT_NEAR(s.widths.at(1), 12 + 5.0 / 7, 0.01);
    EXPECT_NEAR(s.widths.at(2), 15 + 5.0 / 7, 0.01);
    EXPECT_DOUBLE_EQ(s.widths.at(3), 0);
    EXPECT_TRUE(s.hidden.at(3));
    EXPECT_NEAR(s.widths.at(4), 20 + 5.0 / 7, 0.01);
}

// Equal neighbours in the first header row merge across, and a column whose two captions are equal
// merges downwards. In the first case 收入 twice gives A4:B4, and 合计 above 合计 gives E4:E5.
TEST(WorkbookWriter, TwoRowHeaderMergesWithoutOverlaps) {
    const struct {
        const char *name;
        QStringList top, second;
        QStringList merges;  // beyond the three heading rows
    } cases[] = {
        {"groups and a spanning column",
         {"收入", "收入", "支出", "支出", "合计"}, {"预算", "实际", "预算", "实际", "合计"},
         {"A4:B4", "C4:D4", "E4:E5"}},
        {"run to the last column", {"项目", "金额", "金额", "金额"}, {"项目", "上年", "本年", "增减"},
         {"A4:A5", "B4:D4"}},
        // The run's last column has an empty second row, which equals its
        // emptied first-row cell: a vertical merge there would overlap.
        {"run ending over an empty cell", {"经费", "经费", "备注"}, {"申请", "", "说明"}, {"A4:B4"}},
        {"no equal neighbours", {"甲", "乙", "丙"}, {"一", "二", "三"}, {}},
    };
    // Every case is written, read back and compared as a whole.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The argument 2 makes the first two rows headers. They land in rows 4 and 5, so the
        // single data row of "1" must appear in row 6.
        GridContent g = GridContent::fromRows({c.top, c.second, QStringList(c.top.size(), QStringLiteral("1"))}, 2);
        // A new folder for each case: with the same file name in a shared one, the later exports
        // would go into the workbook of the earlier case.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("h.xlsx"));
        ASSERT_TRUE(workbook::writeGrid(requestFor(g, path, QStringLiteral("S"))).ok());
        // Copied, because the book it belongs to is a temporary that is gone at the end of this
        // statement.
        const test::XlsxSheet s = test::readXlsx(path).sheet(QStringLiteral("S"));
        // The first three merges are the heading rows, which each of these grids has because it is
        // wider than one column. What remains comes from the table's header.
        const QStringList header = s.merges.mid(3);
        EXPECT_EQ(header, c.merges);
        // Compares each pair once, the heading rows included. Spreadsheet programs treat a sheet
        // with overlapping merges as damaged, so one pair is enough to spoil the file.
        for (int i = 0; i < s.merges.size(); ++i)
            for (int j = i + 1; j < s.merges.size(); ++j)
                EXPECT_FALSE(overlap(s.merges[i], s.merges[j])) << s.merges[i].toStdString() << " / "
                                                               << s.merges[j].toStdString();
        // The merged block keeps its caption in its first cell.
        EXPECT_EQ(s.text("A4"), c.top[0]);
        EXPECT_EQ(s.text("A6"), QStringLiteral("1")) << "data starts under the second header row";
    }
}

// A new workbook holds what the grid showed (names, accounts): only its
// owner may read it.
TEST(WorkbookWriter, ANewWorkbookIsReadableByItsOwnerOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("own.xlsx"));
    ASSERT_TRUE(workbook::writeGrid(requestFor(budgetGrid(), path, QStringLiteral("S"))).ok());
    // Masks out the read and write bits of group and others and expects none of them to be set.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    // A missing file would report no permissions at all and pass the check above, so the owner's
    // own right to read is asked for too.
    EXPECT_TRUE(QFileInfo(path).permissions() & QFile::ReadOwner);
}

// Three exports into one file, in an order that matters: the first creates it, the second adds a
// sheet, and the third replaces the first sheet while the second must stay as it was.
TEST(WorkbookWriter, ExistingWorkbookKeepsItsOtherSheets) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    GridContent first = budgetGrid();
    ASSERT_TRUE(workbook::writeGrid(requestFor(first, path, QStringLiteral("一月"))).ok());
    GridContent other = GridContent::fromRows({{"部门", "人数"}, {"财务处", "8"}});
    other.colAlignment = {1, 7};
    WriteResult res = workbook::writeGrid(requestFor(other, path, QStringLiteral("二月")));
    ASSERT_TRUE(res.ok()) << res.error.toStdString();

    // The first sheet again, now smaller: its old cells are gone.
    GridContent smaller = GridContent::fromRows({{"名称"}, {"印刷费"}});
    smaller.colAlignment = {1};
    ExportRequest again = requestFor(smaller, path, QStringLiteral("一月"));
    again.title = QStringLiteral("新标题");
    res = workbook::writeGrid(again);
    ASSERT_TRUE(res.ok()) << res.error.toStdString();
    expectWellFormed(path);

    const test::XlsxBook book = test::readXlsx(path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    // The replaced sheet keeps its place in front; it is not removed and appended again at the
    // end.
    EXPECT_EQ(book.sheetNames, (QStringList{"一月", "二月"}));
    const test::XlsxSheet &jan = book.sheet(QStringLiteral("一月"));
    EXPECT_EQ(jan.text("A1"), QStringLiteral("新标题"));
    EXPECT_EQ(jan.text("A5"), QStringLiteral("印刷费"));
    // B5 and A6 were filled by the larger table. Finding them gone shows that the sheet was
    // written anew and not over the old cells.
    EXPECT_EQ(jan.cells.count("B5"), 0u);
    EXPECT_EQ(jan.cells.count("A6"), 0u);
    EXPECT_TRUE(jan.merges.isEmpty()) << "a single column merges nothing";
    EXPECT_EQ(book.styleOf("一月", "A5").numFmt, QStringLiteral("@"));

    const test::XlsxSheet &feb = book.sheet(QStringLiteral("二月"));
    EXPECT_EQ(feb.text("A5"), QStringLiteral("财务处"));
    EXPECT_DOUBLE_EQ(feb.text("B5").toDouble(), 8);
    // Cells refer to formats by their index in a style table shared by the whole workbook.
    // February's formats are checked after January was rewritten, since a shifted index would show
    // here.
    EXPECT_EQ(book.styleOf("二月", "B5").numFmt, QStringLiteral("0.00_ "));
    EXPECT_DOUBLE_EQ(book.styleOf("二月", "A1").fontSize, 18);
    EXPECT_TRUE(book.styleOf("二月", "A4").border);
    // Replacing a sheet must not leave its old part behind: three exports, but two sheet parts.
    EXPECT_EQ(book.parts.filter(QStringLiteral("worksheets/sheet")).size(), 2);
}

namespace {

// A small workbook as another program might write it: prefixed namespaces,
// a shared string table, a calculation chain and one formula.
void writeForeignWorkbook(const QString &path) {
    // Part names with their contents, which must agree with each other: the sheet's rel:id leads
    // through rId7 to sheet1.xml, cell A1 takes shared string 0 and format 1, and that format uses
    // number format 170 and the bold 14 point font. The sheet's target is an absolute path while
    // the others are relative, so both forms have to be resolved.
    const std::pair<const char *, const char *> parts[] = {
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/><Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/></Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><x:sheets><x:sheet name="Data &amp; Sums" sheetId="3" rel:id="rId7"/></x:sheets></x:workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData><x:row r="1"><x:c r="A1" t="s" s="1"><x:v>0</x:v></x:c><x:c r="B1"><x:f>1+1</x:f><x:v>2</x:v></x:c></x:row></x:sheetData></x:worksheet>)"},
        {"xl/sharedStrings.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><x:sst xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="1" uniqueCount="1"><x:si><x:t>kept</x:t></x:si></x:sst>)"},
        {"xl/calcChain.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="B1" i="3"/></calcChain>)"},
        {"xl/styles.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><x:styleSheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:numFmts count="1"><x:numFmt numFmtId="170" formatCode="#,##0.000"/></x:numFmts><x:fonts count="2"><x:font><x:sz val="11"/></x:font><x:font><x:b/><x:sz val="14"/></x:font></x:fonts><x:fills count="1"><x:fill><x:patternFill patternType="none"/></x:fill></x:fills><x:borders count="1"><x:border><x:left/><x:right/><x:top/><x:bottom/><x:diagonal/></x:border></x:borders><x:cellStyleXfs count="1"><x:xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></x:cellStyleXfs><x:cellXfs count="2"><x:xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><x:xf numFmtId="170" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/></x:cellXfs></x:styleSheet>)"},
    };
    int err = 0;
    // ZIP_TRUNCATE starts from an empty archive even if the file exists.
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto &p : parts) {
        // With 0 as the last argument libzip does not free the buffer, and it reads it only when
        // the archive is closed. The texts are string literals, so they are still there by then.
        zip_source_t *src = zip_source_buffer(z, p.second, std::strlen(p.second), 0);
        ASSERT_GE(zip_file_add(z, p.first, src, 0), 0);
    }
    // libzip writes the file on closing, so this result, not those of the additions, tells whether
    // the workbook is on disk.
    ASSERT_EQ(zip_close(z), 0);
}

}  // namespace

// The writer must fit its sheet into XML it did not produce: names, ids, prefixes and format
// indexes all have to follow what the file already uses.
TEST(WorkbookWriter, AddsASheetToAWorkbookOfAnotherProgram) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("foreign.xlsx"));
    writeForeignWorkbook(path);
    const WriteResult res = workbook::writeGrid(requestFor(budgetGrid(), path, QStringLiteral("导出")));
    ASSERT_TRUE(res.ok()) << res.error.toStdString();
    expectWellFormed(path);

    const test::XlsxBook book = test::readXlsx(path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    // The reader gives the name unescaped, so "&amp;" in the XML is "&" here. The new sheet
    // follows the existing one.
    EXPECT_EQ(book.sheetNames, (QStringList{"Data & Sums", "导出"}));
    // The old sheet: its shared string, formula and its own bold format.
    const test::XlsxSheet &old = book.sheet(QStringLiteral("Data & Sums"));
    // The cell holds only the index 0, so this text is found only if the shared string table
    // survives with its order intact.
    EXPECT_EQ(old.text("A1"), QStringLiteral("kept"));
    EXPECT_TRUE(old.xml.contains(QLatin1String("<x:f>1+1</x:f>")));
    // A1 points to format 1 of the old style sheet. Adding formats must leave that index, and the
    // number format and font behind it, unchanged.
    EXPECT_EQ(book.styleOf("Data & Sums", "A1").numFmt, QStringLiteral("#,##0.000"));
    EXPECT_DOUBLE_EQ(book.styleOf("Data & Sums", "A1").fontSize, 14);
    // The new sheet with its own formats, past the workbook's.
    const test::XlsxSheet &added = book.sheet(QStringLiteral("导出"));
    EXPECT_EQ(added.text("A1"), QStringLiteral("经费预算表"));
    EXPECT_EQ(added.text("A5"), QStringLiteral("办公费"));
    EXPECT_EQ(book.styleOf("导出", "B5").numFmt, QStringLiteral("0.00_ "));
    EXPECT_DOUBLE_EQ(book.styleOf("导出", "A1").fontSize, 18);
    EXPECT_TRUE(book.styleOf("导出", "A5").border);
    // The calculation chain merely lists the cells with formulas, and spreadsheet programs rebuild
    // it when it is absent. The formula itself is still in the sheet, as checked above.
    EXPECT_FALSE(book.parts.contains(QStringLiteral("xl/calcChain.xml")));
    QByteArray wb;
    ASSERT_TRUE(workbook::readPart(files::admit(path).value(), QStringLiteral("xl/workbook.xml"), wb));
    // The new id is one above the highest in use, 3 + 1 = 4, and the element takes the file's own
    // prefixes x and rel. The text stops before the relationship id, whose value is left open.
    EXPECT_TRUE(wb.contains(R"(<x:sheet name="导出" sheetId="4" rel:id=")")) << wb.toStdString();
}

// A workbook saved by a spreadsheet program (committed as made by
// LibreOffice Calc: shared strings, a formula across sheets, its own styles).
// Exporting into it again and again keeps its sheets, strings and formulas,
// and the style sheet stops growing: equal formats are reused, and those
// that only a replaced sheet used go with it.
TEST(WorkbookWriter, RepeatedExportsIntoACalcWorkbookDoNotSwellIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("calc.xlsx"));
    // Works on a copy, so the committed workbook is never changed by a test run.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSALY_TEST_DATA "/calc-made.xlsx"), path));
    // The number of formats before any export is the lower bound that the style sheet may not fall
    // below later.
    const int calcFormats = static_cast<int>(test::readXlsx(path).styles.size());

    std::vector<int> formats;
    // The first round adds the sheet; the other four replace it with an equal one, which is where
    // duplicates would pile up.
    for (int i = 0; i < 5; ++i) {
        const WriteResult res = workbook::writeGrid(requestFor(budgetGrid(), path, QStringLiteral("导出")));
        ASSERT_TRUE(res.ok()) << res.error.toStdString();
        formats.push_back(static_cast<int>(test::readXlsx(path).styles.size()));
    }
    // The first export has to add something, or the comparison of the first and fifth counts would
    // prove nothing about reuse.
    EXPECT_GT(formats[0], calcFormats);
    EXPECT_EQ(formats[4], formats[0]) << "each export added its formats again";

    // Replaced by a table of texts only: the number format only the old
    // table used goes, the workbook's own formats stay.
    GridContent texts = GridContent::fromRows({{"名称"}, {"印刷费"}});
    texts.colAlignment = {1};
    ASSERT_TRUE(workbook::writeGrid(requestFor(texts, path, QStringLiteral("导出"))).ok());
    expectWellFormed(path);
    const test::XlsxBook book = test::readXlsx(path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    // Together with the next check this brackets the result: fewer formats than with the budget
    // table, but no fewer than the workbook brought along.
    EXPECT_LT(static_cast<int>(book.styles.size()), formats[0]);
    EXPECT_GE(static_cast<int>(book.styles.size()), calcFormats);
    EXPECT_TRUE(std::none_of(book.styles.begin(), book.styles.end(),
                             [](const test::XlsxStyle &s) { return s.numFmt == QLatin1String("0.00_ "); }));
    EXPECT_EQ(book.sheet(QStringLiteral("导出")).text("A5"), QStringLiteral("印刷费"));
    EXPECT_EQ(book.styleOf("导出", "A5").numFmt, QStringLiteral("@"));
    EXPECT_TRUE(book.styleOf("导出", "A5").border);

    EXPECT_EQ(book.sheetNames, (QStringList{"收入", "说明", "导出"}));
    const test::XlsxSheet &income = book.sheet(QStringLiteral("收入"));
    EXPECT_EQ(income.text("A2"), QStringLiteral("办公经费"));
    EXPECT_EQ(income.text("A4"), QStringLiteral("合计"));
    EXPECT_DOUBLE_EQ(income.text("B2").toDouble(), 1200.5);
    EXPECT_TRUE(income.xml.contains(QLatin1String("SUM(B2:B3)")));
    // This formula names the other sheet, so it holds only as long as that sheet keeps its name
    // and the text is carried over unchanged.
    EXPECT_TRUE(book.sheet(QStringLiteral("说明")).xml.contains(QStringLiteral("收入!B4*2")));
    EXPECT_EQ(book.sheet(QStringLiteral("说明")).text("A1"), QStringLiteral("总额见收入表"));
}

// Each case spoils one thing in an otherwise good request, then checks the status, the reason
// given and that both files on disk are byte for byte the same.
TEST(WorkbookWriter, RefusedExportsSaveNothing) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("keep.xlsx"));
    ASSERT_TRUE(workbook::writeGrid(requestFor(budgetGrid(), existing, QStringLiteral("Sheet"))).ok());
    // Taken once before all the cases, so a change made by any of them shows in every comparison
    // that follows.
    const QByteArray before = fileBytes(existing);
    const QString notBook = dir.filePath(QStringLiteral("notes.xlsx"));
    {
        // The inner block closes the file, which brings its text to disk before the writer and
        // fileBytes look at it.
        QFile f(notBook);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("plain text");
    }

    // One column more than the 156 that can be exported. Its case sets 157 marks too, so that the
    // width is the reason for the refusal and not a mismatch of marks and columns.
    GridContent wide = GridContent::sized(2, 157);
    const struct {
        const char *name;
        // Some changes need a grid or a path from this test and capture them by reference, so they
        // must run while those still exist, as the loop below does.
        std::function<void(ExportRequest &)> change;
        WriteResult::Status status;
        const char *error;  // part of the reason
    } cases[] = {
        {"empty path", [](ExportRequest &r) { r.path = {}; }, WriteResult::NoPath, ""},
        {"no column marked", [](ExportRequest &r) { r.marks.assign(r.marks.size(), false); }, WriteResult::Failed,
         "没有选择要输出的列"},
        {"157 columns", [&](ExportRequest &r) { r.grid = wide; r.marks.assign(157, true); }, WriteResult::Failed,
         "156"},
        {"grid gained a column", [](ExportRequest &r) { r.marks.pop_back(); }, WriteResult::Failed, "列数已改变"},
        {"forbidden character", [](ExportRequest &r) { r.sheetName = QStringLiteral("a/b"); }, WriteResult::Failed,
         "不能包含"},
        {"name too long", [](ExportRequest &r) { r.sheetName = QString(32, QLatin1Char('x')); }, WriteResult::Failed,
         "31"},
        {"equal but for case", [](ExportRequest &r) { r.sheetName = QStringLiteral("SHEET"); }, WriteResult::Failed,
         "不区分大小写"},
        {"not a workbook", [&](ExportRequest &r) { r.path = files::admit(notBook).value(); }, WriteResult::Failed, "不是Excel工作簿"},
        {"missing folder", [&](ExportRequest &r) { r.path = files::admit(dir.filePath(QStringLiteral("no/such/x.xlsx"))).value(); },
         WriteResult::Failed, "无法写入"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Built afresh for each case so that changes do not add up. The sheet name is new to the
        // workbook, so an export that was let through would alter the file.
        ExportRequest req = requestFor(budgetGrid(), existing, QStringLiteral("Other"));
        c.change(req);
        const WriteResult res = workbook::writeGrid(req);
        EXPECT_EQ(res.status, c.status);
        EXPECT_TRUE(res.error.contains(QString::fromUtf8(c.error))) << res.error.toStdString();
        EXPECT_EQ(fileBytes(existing), before);
        EXPECT_EQ(fileBytes(notBook), QByteArray("plain text"));
    }
    // Looks for the first folder of the path, as a refused export must not leave even an empty
    // folder behind.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("no"))));

    // The widest export the sheet names reach: 156 columns, the last EZ.
    GridContent widest = GridContent::sized(2, 156);
    // Row 0 of the grid is its header and lands in row 4, and column 155 counted from 0 is EZ,
    // hence the cell EZ4 below.
    widest.setCell(0, 155, QStringLiteral("末列"));
    const QString path = dir.filePath(QStringLiteral("wide.xlsx"));
    ASSERT_TRUE(workbook::writeGrid(requestFor(widest, path, QStringLiteral("W"))).ok());
    EXPECT_EQ(test::readXlsx(path).sheet(QStringLiteral("W")).text("EZ4"), QStringLiteral("末列"));
}

// Every failure of a package is said in Chinese: by libzip's code where it
// names one, else by the system's error, and a code without words of its
// own still in Chinese words (no bare "zip错误28").
TEST(WorkbookWriter, APackagesFailureIsSaidInChinese) {
    // The whole message is compared here, not a part of it. Write, temporary file and open
    // failures come with a system error that gives the actual cause, such as ENOSPC for a full
    // disk; the others pass 0 and rest on libzip's code alone. The last case has no words of its
    // own and shows its number, 32, inside a Chinese sentence.
    const struct {
        int zip, system;
        const char *told;
    } cases[] = {
        {ZIP_ER_OPNOTSUPP, 0, "文件所在的位置不能写入"},
        {ZIP_ER_WRITE, ENOSPC, "磁盘空间不足"},
        {ZIP_ER_TMPOPEN, EROFS, "磁盘只能读取"},
        {ZIP_ER_OPEN, ENOENT, "文件或文件夹不存在"},
        {ZIP_ER_NOZIP, 0, "不是zip格式的文件"},
        {ZIP_ER_CANCELLED, 0, "无法处理该文件（压缩包错误32）"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(workbook::zipErrorText(c.zip, c.system).toStdString(), c.told) << c.zip;
}
