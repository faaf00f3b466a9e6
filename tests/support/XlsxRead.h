#pragma once
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

// Reads back what a test wrote into an .xlsx package: sheet names, cell
// values, cell formats, merged ranges and column widths. Namespace-aware, so
// it reads prefixed parts as well as plain ones.
namespace test {

struct XlsxCell {
    QString text;        // shared or inline string, or the number as written
    bool number = false;
    int style = 0;
};

struct XlsxSheet {
    std::map<QString, XlsxCell> cells;   // by name, "A1"
    QStringList merges;                  // "A1:C1", in file order
    std::map<int, double> widths;        // 1-based column -> stored width
    std::map<int, bool> hidden;
    QString xml;                         // the part as stored
    QString text(const QString &ref) const;
};

struct XlsxStyle {
    QString numFmt;       // format code ("General" for 0, "@" for 49)
    double fontSize = 0;
    bool border = false;
    QString hAlign, vAlign;
};

struct XlsxBook {
    bool ok = false;
    QString error;
    QStringList sheetNames;              // in workbook order
    std::map<QString, XlsxSheet> sheets;
    std::vector<XlsxStyle> styles;       // cellXfs
    QStringList parts;                   // every entry of the package
    const XlsxSheet &sheet(const QString &name) const;
    XlsxStyle styleOf(const QString &sheet, const QString &ref) const;
};

XlsxBook readXlsx(const QString &path);

}  // namespace test
