/*
 * Opens an .xlsx package as a zip archive and turns its XML parts into an XlsxBook. readXlsx loads
 * the shared strings first, because cells hold only indexes into them, then the relationships,
 * which map ids to part paths and lead to the styles. Only then can the workbook's sheet elements
 * be followed through their ids to the sheet parts. Elements are matched by local name, so a
 * namespace prefix makes no difference. Looking up an absent sheet, cell or style in the result
 * gives an empty default.
 */
#include "support/XlsxRead.h"

#include <QFile>
#include <QXmlStreamReader>
#include <zip.h>

namespace test {

namespace {

const QString kRel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// An absent entry gives an empty string. For the shared strings, which a package may lack, that
// simply yields an empty list.
QString part(zip_t *z, const QString &name) {
    zip_stat_t st;
    if (zip_stat(z, name.toUtf8().constData(), 0, &st) != 0)
        return QString();
    zip_file_t *f = zip_fopen(z, name.toUtf8().constData(), 0);
    if (!f)
        return QString();
    // st.size is the length after decompression, which is what the buffer must hold.
    QByteArray data(static_cast<qsizetype>(st.size), '\0');
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    return QString::fromUtf8(data);
}

// Zip entry names have no leading slash. With base "xl/", both "/xl/styles.xml" and "styles.xml"
// become "xl/styles.xml".
QString resolve(const QString &base, const QString &target) {
    return target.startsWith(QLatin1Char('/')) ? target.mid(1) : base + target;
}

QStringList sharedStrings(const QString &xml) {
    QStringList out;
    QXmlStreamReader r(xml);
    QString cur;
    bool inSi = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("si")) {
            inSi = true;
            cur.clear();
        } else if (r.isStartElement() && r.name() == QLatin1String("t") && inSi) {
            // A string formatted in pieces has several runs, each with its own t; "AB" and "C" are
            // joined to "ABC".
            cur += r.readElementText();
        } else if (r.isEndElement() && r.name() == QLatin1String("si")) {
            // Added even when empty, since cells refer to strings by position and a skipped one
            // would shift all that follow.
            out << cur;
            inSi = false;
        }
    }
    return out;
}

XlsxSheet readSheet(const QString &xml, const QStringList &strings) {
    XlsxSheet s;
    s.xml = xml;
    QXmlStreamReader r(xml);
    // The v and t elements carry no address or type of their own, so those of the latest c element
    // are remembered for them.
    QString ref, type;
    XlsxCell cell;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const auto a = r.attributes();
        if (r.name() == QLatin1String("c")) {
            ref = a.value(QLatin1String("r")).toString();
            type = a.value(QLatin1String("t")).toString();
            cell = XlsxCell();
            cell.style = a.value(QLatin1String("s")).toInt();
            // Stored before any value is met, so that a cell with formatting alone is found too,
            // with empty text.
            s.cells[ref] = cell;
        } else if (r.name() == QLatin1String("v")) {
            const QString v = r.readElementText();
            XlsxCell &c = s.cells[ref];
            // Here v is a zero-based index: 2 picks the third shared string, and an index past the
            // end gives empty text.
            if (type == QLatin1String("s"))
                c.text = strings.value(v.toInt());
            else {
                c.text = v;
                // A cell without a type attribute is a number by default; the other types keep
                // their text as stored and leave this false.
                c.number = type.isEmpty() || type == QLatin1String("n");
            }
        } else if (r.name() == QLatin1String("t") && type == QLatin1String("inlineStr")) {
            s.cells[ref].text += r.readElementText();
        } else if (r.name() == QLatin1String("mergeCell")) {
            s.merges << a.value(QLatin1String("ref")).toString();
        } else if (r.name() == QLatin1String("col")) {
            // One col element may describe a run of columns: min 2 and max 4 set the same width
            // and hidden flag for columns 2, 3 and 4.
            for (int c = a.value(QLatin1String("min")).toInt(); c <= a.value(QLatin1String("max")).toInt(); ++c) {
                s.widths[c] = a.value(QLatin1String("width")).toDouble();
                s.hidden[c] = a.value(QLatin1String("hidden")) == QLatin1String("1");
            }
        }
    }
    return s;
}

std::vector<XlsxStyle> readStyles(const QString &xml) {
    // Built-in formats are normally not spelled out in the file, so the two named here are
    // supplied. Another id the file does not define, such as 14, comes out as "builtin 14".
    std::map<int, QString> fmts{{0, QStringLiteral("General")}, {49, QStringLiteral("@")}};
    std::vector<double> fontSizes;
    std::vector<bool> borders;
    std::vector<XlsxStyle> out;
    QXmlStreamReader r(xml);
    QString section;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const auto a = r.attributes();
        const QString n = r.name().toString();
        // font, border and xf elements occur in more than one section. Remembering the latest
        // section keeps, for example, the fonts of dxfs out of the list that fontId counts
        // through.
        if (n == QLatin1String("fonts") || n == QLatin1String("borders") || n == QLatin1String("cellXfs") ||
            n == QLatin1String("cellStyleXfs") || n == QLatin1String("dxfs"))
            section = n;
        if (n == QLatin1String("numFmt"))
            fmts[a.value(QLatin1String("numFmtId")).toInt()] = a.value(QLatin1String("formatCode")).toString();
        else if (n == QLatin1String("font") && section == QLatin1String("fonts"))
            fontSizes.push_back(11);
        else if (n == QLatin1String("sz") && section == QLatin1String("fonts"))
            fontSizes.back() = a.value(QLatin1String("val")).toDouble();
        else if (n == QLatin1String("border") && section == QLatin1String("borders"))
            borders.push_back(false);
        else if ((n == QLatin1String("left") || n == QLatin1String("top")) && section == QLatin1String("borders") &&
                 !a.value(QLatin1String("style")).isEmpty())
            borders.back() = true;
        else if (n == QLatin1String("xf") && section == QLatin1String("cellXfs")) {
            XlsxStyle st;
            st.numFmt = fmts.count(a.value(QLatin1String("numFmtId")).toInt())
                            ? fmts[a.value(QLatin1String("numFmtId")).toInt()]
                            : QStringLiteral("builtin ") + a.value(QLatin1String("numFmtId")).toString();
            const size_t font = a.value(QLatin1String("fontId")).toUInt();
            const size_t border = a.value(QLatin1String("borderId")).toUInt();
            // Relies on fonts and borders coming before cellXfs, as they do in the standard's
            // order. An index outside the list gives -1, which no real font size equals.
            st.fontSize = font < fontSizes.size() ? fontSizes[font] : -1;
            st.border = border < borders.size() && borders[border];
            out.push_back(st);
        } else if (n == QLatin1String("alignment") && section == QLatin1String("cellXfs") && !out.empty()) {
            out.back().hAlign = a.value(QLatin1String("horizontal")).toString();
            out.back().vAlign = a.value(QLatin1String("vertical")).toString();
        }
    }
    return out;
}

}  // namespace

QString XlsxSheet::text(const QString &ref) const {
    auto it = cells.find(ref);
    return it == cells.end() ? QString() : it->second.text;
}

const XlsxSheet &XlsxBook::sheet(const QString &name) const {
    // Static, so the reference returned for an unknown name stays valid after the call.
    static const XlsxSheet none;
    auto it = sheets.find(name);
    return it == sheets.end() ? none : it->second;
}

XlsxStyle XlsxBook::styleOf(const QString &name, const QString &ref) const {
    auto it = sheet(name).cells.find(ref);
    // A cell that is not stored counts as style 0, the default format; an index outside the list
    // gives a blank XlsxStyle.
    const int s = it == sheet(name).cells.end() ? 0 : it->second.style;
    return s >= 0 && s < static_cast<int>(styles.size()) ? styles[s] : XlsxStyle();
}

XlsxBook readXlsx(const QString &path) {
    XlsxBook book;
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z) {
        book.error = QStringLiteral("cannot open %1 (%2)").arg(path).arg(err);
        return book;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        book.parts << QString::fromUtf8(zip_get_name(z, i, 0));
    const QStringList strings = sharedStrings(part(z, QStringLiteral("xl/sharedStrings.xml")));
    std::map<QString, QString> targets;
    QXmlStreamReader rels(part(z, QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!rels.atEnd())
        if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == QLatin1String("Relationship")) {
            targets[rels.attributes().value(QLatin1String("Id")).toString()] =
                resolve(QStringLiteral("xl/"), rels.attributes().value(QLatin1String("Target")).toString());
            if (rels.attributes().value(QLatin1String("Type")).endsWith(QLatin1String("/styles")))
                book.styles = readStyles(part(z, targets[rels.attributes().value(QLatin1String("Id")).toString()]));
        }
    QXmlStreamReader wb(part(z, QStringLiteral("xl/workbook.xml")));
    while (!wb.atEnd())
        if (wb.readNext() == QXmlStreamReader::StartElement && wb.name() == QLatin1String("sheet")) {
            const QString name = wb.attributes().value(QLatin1String("name")).toString();
            // The id attribute belongs to the relationships namespace, so it is looked up by that
            // URI and not by a prefix such as "r:".
            const QString rid = wb.attributes().value(kRel, QLatin1String("id")).toString();
            book.sheetNames << name;
            book.sheets[name] = readSheet(part(z, targets[rid]), strings);
        }
    // A package without a workbook part ends up here as well, since an empty document is a parse
    // error.
    if (wb.hasError())
        book.error = wb.errorString();
    // Closes the archive without writing anything back.
    zip_discard(z);
    // Judged by the workbook part alone: it must parse and name at least one sheet.
    book.ok = book.error.isEmpty() && !book.sheetNames.isEmpty();
    return book;
}

}  // namespace test
