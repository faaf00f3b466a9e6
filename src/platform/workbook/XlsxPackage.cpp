#include "platform/workbook/XlsxPackage.h"

#include "platform/workbook/XmlScan.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <memory>
#include <zip.h>

namespace workbook {

namespace {

const QString kRelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kWorksheetType = kRelNs + QStringLiteral("/worksheet");
const QString kWorksheetContent =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
const QString kStylesContent = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");

// ------------------------------------------------------------ the zip file

struct ZipCloser {
    void operator()(zip_t *z) const {
        if (z)
            zip_discard(z);
    }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

Zip openZip(const QString &path, int flags, QString &error) {
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), flags, &code);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        error = QStringLiteral("文件“%1”不是Excel工作簿（%2）").arg(path, QString::fromUtf8(zip_error_strerror(&e)));
        zip_error_fini(&e);
    }
    return Zip(z);
}

bool readEntry(zip_t *z, const QString &name, QByteArray &out) {
    const QByteArray n = name.toUtf8();
    const zip_int64_t idx = zip_name_locate(z, n.constData(), 0);
    if (idx < 0)
        return false;
    zip_stat_t st;
    if (zip_stat_index(z, idx, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return false;
    zip_file_t *f = zip_fopen_index(z, idx, 0);
    if (!f)
        return false;
    out.resize(static_cast<qsizetype>(st.size));
    const zip_int64_t got = zip_fread(f, out.data(), st.size);
    zip_fclose(f);
    return got == static_cast<zip_int64_t>(st.size);
}

bool hasEntry(zip_t *z, const QString &name) { return zip_name_locate(z, name.toUtf8().constData(), 0) >= 0; }

bool putEntry(zip_t *z, const QString &name, const QByteArray &data, QString &error) {
    void *copy = std::malloc(data.size() > 0 ? data.size() : 1);
    if (!copy) {
        error = QStringLiteral("内存不足");
        return false;
    }
    std::memcpy(copy, data.constData(), data.size());
    zip_source_t *src = zip_source_buffer(z, copy, data.size(), 1);
    if (!src) {
        std::free(copy);
        error = QString::fromUtf8(zip_strerror(z));
        return false;
    }
    if (zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(src);
        error = QString::fromUtf8(zip_strerror(z));
        return false;
    }
    return true;
}

void deleteEntry(zip_t *z, const QString &name) {
    const zip_int64_t idx = zip_name_locate(z, name.toUtf8().constData(), 0);
    if (idx >= 0)
        zip_delete(z, idx);
}

// ------------------------------------------------------------ text edits

struct Edit {
    qsizetype begin, end;
    QString text;
};

QString applyEdits(QString xml, std::vector<Edit> edits) {
    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.begin > b.begin; });
    for (const Edit &e : edits)
        xml.replace(e.begin, e.end - e.begin, e.text);
    return xml;
}

QString folderOf(const QString &part) {
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString relsPathOf(const QString &part) {
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// A relationship target as a part name inside the package.
QString resolveTarget(const QString &baseFolder, const QString &target) {
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QStringList parts = (baseFolder + target).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList out;
    for (const QString &p : parts) {
        if (p == QLatin1String(".."))
            out.removeLast();
        else if (p != QLatin1String("."))
            out << p;
    }
    return out.join(QLatin1Char('/'));
}

QString insertBeforeEnd(const QString &xml, const QString &local, const QString &fragment, bool &ok) {
    const auto tags = xml::startTags(xml, local);
    ok = !tags.empty() && !tags.front().selfClosing;
    if (!ok)
        return xml;
    const qsizetype at = xml::endTagBegin(xml, tags.front());
    ok = at >= 0;
    if (!ok)
        return xml;
    QString out = xml;
    out.insert(at, fragment);
    return out;
}

// ------------------------------------------------------------ styles

struct Collection {
    xml::Tag tag;
    qsizetype end = -1;                  // after the element
    std::vector<QString> children;       // each child element's text
};

std::optional<Collection> collection(const QString &xml, const QString &local, const QString &childLocal) {
    const auto tags = xml::startTags(xml, local);
    if (tags.empty())
        return std::nullopt;
    Collection c;
    c.tag = tags.front();
    c.end = xml::elementEnd(xml, c.tag);
    if (c.end < 0)
        return std::nullopt;
    if (c.tag.selfClosing)
        return c;
    for (const xml::Tag &child : xml::startTags(xml, childLocal, c.tag.end, c.end)) {
        const qsizetype e = xml::elementEnd(xml, child);
        if (e < 0)
            return std::nullopt;
        c.children.push_back(xml.mid(child.begin, e - child.begin));
    }
    return c;
}

QString rebuilt(const Collection &c, const std::vector<QString> &children) {
    static const QRegularExpression countAttr(QStringLiteral("\\scount=\"\\d*\""));
    QString start = c.tag.qname;
    for (const auto &a : c.tag.attrs)
        if (a.first != QLatin1String("count"))
            start += QLatin1Char(' ') + a.first + QStringLiteral("=\"") + xml::escape(a.second) + QLatin1Char('"');
    QString out = QLatin1Char('<') + start + QStringLiteral(" count=\"%1\">").arg(children.size());
    for (const QString &ch : children)
        out += ch;
    return out + QStringLiteral("</") + c.tag.qname + QLatin1Char('>');
}

QString shiftAttr(QString text, const QString &name, int offset) {
    const QRegularExpression re(QStringLiteral("\\b%1=\"(\\d+)\"").arg(name));
    const auto m = re.match(text);
    if (m.hasMatch())
        text.replace(m.capturedStart(1), m.capturedLength(1), QString::number(m.captured(1).toInt() + offset));
    return text;
}

// Appends the fresh package's fonts, fills, borders, number formats and cell
// formats to the existing style sheet; returns the merged text and the index
// of the first appended cell format.
bool mergeStyles(const QString &existing, const QString &fresh, QString &merged, int &xfOffset, QString &error) {
    const auto root = xml::startTags(existing, QStringLiteral("styleSheet"));
    if (root.empty()) {
        error = QStringLiteral("工作簿的样式表无法识别");
        return false;
    }
    const QString prefix = root.front().prefix;
    struct Kind { QString coll, child; };
    const Kind kinds[] = {{QStringLiteral("fonts"), QStringLiteral("font")},
                          {QStringLiteral("fills"), QStringLiteral("fill")},
                          {QStringLiteral("borders"), QStringLiteral("border")},
                          {QStringLiteral("cellXfs"), QStringLiteral("xf")}};
    std::map<QString, Collection> have, add;
    for (const Kind &k : kinds) {
        auto h = collection(existing, k.coll, k.child);
        auto a = collection(fresh, k.coll, k.child);
        if (!h || !a) {
            error = QStringLiteral("工作簿的样式表无法识别");
            return false;
        }
        have[k.coll] = *h;
        add[k.coll] = *a;
    }

    // Custom number formats get ids above every id the workbook uses.
    auto haveFmts = collection(existing, QStringLiteral("numFmts"), QStringLiteral("numFmt"));
    auto addFmts = collection(fresh, QStringLiteral("numFmts"), QStringLiteral("numFmt"));
    int nextId = 164;
    if (haveFmts)
        for (const xml::Tag &t : xml::startTags(existing, QStringLiteral("numFmt"), haveFmts->tag.end, haveFmts->end))
            nextId = std::max(nextId, t.attr(QStringLiteral("numFmtId")).toInt() + 1);
    std::map<int, int> fmtId;
    std::vector<QString> newFmts;
    if (addFmts)
        for (QString f : addFmts->children) {
            const auto t = xml::startTags(f, QStringLiteral("numFmt")).front();
            const int from = t.attr(QStringLiteral("numFmtId")).toInt();
            fmtId[from] = nextId;
            f = shiftAttr(f, QStringLiteral("numFmtId"), nextId - from);
            newFmts.push_back(xml::withPrefix(f, prefix));
            ++nextId;
        }

    std::vector<Edit> edits;
    auto extend = [&](const QString &coll, const std::vector<QString> &extra) {
        std::vector<QString> all = have[coll].children;
        all.insert(all.end(), extra.begin(), extra.end());
        edits.push_back({have[coll].tag.begin, have[coll].end, rebuilt(have[coll], all)});
    };
    const int fonts = static_cast<int>(have[QStringLiteral("fonts")].children.size());
    const int fills = static_cast<int>(have[QStringLiteral("fills")].children.size());
    const int borders = static_cast<int>(have[QStringLiteral("borders")].children.size());
    for (const Kind &k : kinds) {
        std::vector<QString> extra;
        for (QString ch : add[k.coll].children) {
            if (k.child == QLatin1String("xf")) {
                const auto t = xml::startTags(ch, QStringLiteral("xf")).front();
                const int numFmt = t.attr(QStringLiteral("numFmtId")).toInt();
                if (fmtId.count(numFmt))
                    ch = shiftAttr(ch, QStringLiteral("numFmtId"), fmtId[numFmt] - numFmt);
                ch = shiftAttr(ch, QStringLiteral("fontId"), fonts);
                ch = shiftAttr(ch, QStringLiteral("fillId"), fills);
                ch = shiftAttr(ch, QStringLiteral("borderId"), borders);
            }
            extra.push_back(xml::withPrefix(ch, prefix));
        }
        extend(k.coll, extra);
    }
    if (!newFmts.empty()) {
        if (haveFmts) {
            std::vector<QString> all = haveFmts->children;
            all.insert(all.end(), newFmts.begin(), newFmts.end());
            edits.push_back({haveFmts->tag.begin, haveFmts->end, rebuilt(*haveFmts, all)});
        } else {
            const QString q = prefix.isEmpty() ? QStringLiteral("numFmts") : prefix + QStringLiteral(":numFmts");
            QString text = QStringLiteral("<%1 count=\"%2\">").arg(q).arg(newFmts.size());
            for (const QString &f : newFmts)
                text += f;
            text += QStringLiteral("</%1>").arg(q);
            edits.push_back({root.front().end, root.front().end, text});
        }
    }
    xfOffset = static_cast<int>(have[QStringLiteral("cellXfs")].children.size());
    merged = applyEdits(existing, edits);
    return true;
}

// ------------------------------------------------------------ the sheet

// The fresh sheet as it must read inside the existing package: shared
// strings written inline (the existing package keeps its own string table),
// cell formats moved past the existing ones, and not selected, so that it is
// not grouped with the workbook's selected sheet.
QString adaptSheet(QString sheet, const QString &sharedStrings, int xfOffset) {
    std::vector<QString> strings;
    if (auto sst = collection(sharedStrings, QStringLiteral("sst"), QStringLiteral("si")))
        for (const QString &si : sst->children) {
            const qsizetype open = si.indexOf(QLatin1Char('>')) + 1;
            const qsizetype close = si.lastIndexOf(QStringLiteral("</"));
            strings.push_back(close > open ? si.mid(open, close - open) : QString());
        }
    static const QRegularExpression sharedCell(QStringLiteral("<c ([^>]*?)\\s*t=\"s\"><v>(\\d+)</v></c>"));
    QString out;
    qsizetype last = 0;
    auto it = sharedCell.globalMatch(sheet);
    while (it.hasNext()) {
        const auto m = it.next();
        const size_t idx = m.captured(2).toULongLong();
        out += QStringView(sheet).mid(last, m.capturedStart() - last);
        out += QStringLiteral("<c %1 t=\"inlineStr\"><is>%2</is></c>")
                   .arg(m.captured(1), idx < strings.size() ? strings[idx] : QString());
        last = m.capturedEnd();
    }
    out += QStringView(sheet).mid(last);

    if (xfOffset > 0) {
        static const QRegularExpression styled(QStringLiteral("(<(?:c|row)\\s[^>]*?\\bs=\"|<col\\s[^>]*?\\bstyle=\")(\\d+)\""));
        QString shifted;
        qsizetype at = 0;
        auto st = styled.globalMatch(out);
        while (st.hasNext()) {
            const auto m = st.next();
            shifted += QStringView(out).mid(at, m.capturedStart(2) - at);
            shifted += QString::number(m.captured(2).toInt() + xfOffset);
            at = m.capturedEnd(2);
        }
        shifted += QStringView(out).mid(at);
        out = shifted;
    }
    out.remove(QStringLiteral(" tabSelected=\"1\""));
    return out;
}

// ------------------------------------------------------------ the package

struct Relationship {
    xml::Tag tag;
    QString id, type, part;
};

std::vector<Relationship> relationships(const QString &rels, const QString &baseFolder) {
    std::vector<Relationship> out;
    for (const xml::Tag &t : xml::startTags(rels, QStringLiteral("Relationship")))
        out.push_back({t, t.attr(QStringLiteral("Id")), t.attr(QStringLiteral("Type")),
                       t.attr(QStringLiteral("TargetMode")) == QLatin1String("External")
                           ? QString()
                           : resolveTarget(baseFolder, t.attr(QStringLiteral("Target")))});
    return out;
}

class PackageEdit {
public:
    PackageEdit(zip_t *z, const QString &sheetName) : z_(z), sheetName_(sheetName) {}
    bool run(const QString &sheetXml, const QString &freshStyles, const QString &freshStrings, QString &error);

private:
    bool read(const QString &part, QString &out, QString &error);
    bool write(const QString &part, const QString &text, QString &error) {
        return putEntry(z_, part, text.toUtf8(), error);
    }
    QString newRelId(const std::vector<Relationship> &rels) const;
    QString freeSheetPart() const;

    zip_t *z_;
    QString sheetName_;
};

bool PackageEdit::read(const QString &part, QString &out, QString &error) {
    QByteArray data;
    if (!readEntry(z_, part, data)) {
        error = QStringLiteral("工作簿缺少部件 %1，不是有效的Excel工作簿").arg(part);
        return false;
    }
    out = QString::fromUtf8(data);
    return true;
}

QString PackageEdit::newRelId(const std::vector<Relationship> &rels) const {
    for (int n = static_cast<int>(rels.size()) + 1;; ++n) {
        const QString id = QStringLiteral("rId%1").arg(n);
        if (std::none_of(rels.begin(), rels.end(), [&](const Relationship &r) { return r.id == id; }))
            return id;
    }
}

bool PackageEdit::run(const QString &sheetXml, const QString &freshStyles, const QString &freshStrings,
                      QString &error) {
    // The workbook part, from the package relationships.
    QString rootRels, workbookPart = QStringLiteral("xl/workbook.xml");
    if (!read(QStringLiteral("_rels/.rels"), rootRels, error))
        return false;
    for (const Relationship &r : relationships(rootRels, QString()))
        if (r.type.endsWith(QLatin1String("/officeDocument")))
            workbookPart = r.part;
    const QString base = folderOf(workbookPart);
    const QString wbRelsPart = relsPathOf(workbookPart);
    QString workbookXml, wbRels, types;
    if (!read(workbookPart, workbookXml, error) || !read(wbRelsPart, wbRels, error) ||
        !read(QStringLiteral("[Content_Types].xml"), types, error))
        return false;
    const auto rels = relationships(wbRels, base);

    std::vector<Edit> wbEdits, relEdits, typeEdits;
    // Styles: append the sheet's formats, or take the fresh style sheet whole.
    int xfOffset = 0;
    const auto styles = std::find_if(rels.begin(), rels.end(),
                                     [](const Relationship &r) { return r.type.endsWith(QLatin1String("/styles")); });
    if (styles != rels.end()) {
        QString have, merged;
        if (!read(styles->part, have, error) || !mergeStyles(have, freshStyles, merged, xfOffset, error) ||
            !write(styles->part, merged, error))
            return false;
    } else {
        const QString part = base + QStringLiteral("styles.xml");
        if (!write(part, freshStyles, error))
            return false;
        relEdits.push_back({0, 0, QStringLiteral("<Relationship Id=\"%1\" Type=\"%2/styles\" Target=\"styles.xml\"/>")
                                      .arg(newRelId(rels), kRelNs)});
        typeEdits.push_back({0, 0, QStringLiteral("<Override PartName=\"/%1\" ContentType=\"%2\"/>").arg(part, kStylesContent)});
    }
    const QString sheet = adaptSheet(sheetXml, freshStrings, xfOffset);

    // The calculation chain names cells of the replaced sheet; the
    // spreadsheet program rebuilds it when it is missing.
    for (const Relationship &r : rels)
        if (r.type.endsWith(QLatin1String("/calcChain"))) {
            deleteEntry(z_, r.part);
            relEdits.push_back({r.tag.begin, r.tag.end, QString()});
            for (const xml::Tag &o : xml::startTags(types, QStringLiteral("Override")))
                if (o.attr(QStringLiteral("PartName")) == QLatin1Char('/') + r.part)
                    typeEdits.push_back({o.begin, o.end, QString()});
        }

    // Find the sheet by its exact name; a name equal but for case is refused,
    // as the spreadsheet program would refuse it.
    const auto sheetTags = xml::startTags(workbookXml, QStringLiteral("sheet"));
    const xml::Tag *found = nullptr;
    int maxSheetId = 0;
    for (const xml::Tag &t : sheetTags) {
        maxSheetId = std::max(maxSheetId, t.attr(QStringLiteral("sheetId")).toInt());
        const QString name = t.attr(QStringLiteral("name"));
        if (name == sheetName_)
            found = &t;
        else if (name.compare(sheetName_, Qt::CaseInsensitive) == 0) {
            error = QStringLiteral("工作簿中已有名为“%1”的工作表，工作表名称不区分大小写").arg(name);
            return false;
        }
    }
    if (found) {
        const QString rid = found->prefixedAttr(QStringLiteral("id"));
        const auto rel = std::find_if(rels.begin(), rels.end(), [&](const Relationship &r) { return r.id == rid; });
        if (rel == rels.end() || !rel->type.endsWith(QLatin1String("/worksheet"))) {
            error = QStringLiteral("“%1”不是普通的工作表，不能输出到其中").arg(sheetName_);
            return false;
        }
        if (!write(rel->part, sheet, error))
            return false;
        // What hung off the old sheet (drawings, comments) no longer applies.
        deleteEntry(z_, relsPathOf(rel->part));
        // The sheet is shown, whatever its state was.
        if (!found->attr(QStringLiteral("state")).isEmpty()) {
            QString tag = workbookXml.mid(found->begin, found->end - found->begin);
            tag.remove(QRegularExpression(QStringLiteral("\\sstate=\"[^\"]*\"")));
            wbEdits.push_back({found->begin, found->end, tag});
        }
    } else {
        const QString part = freeSheetPart();
        const QString rid = newRelId(rels);
        if (!write(part, sheet, error))
            return false;
        QString relPrefix = sheetTags.empty() ? QString() : sheetTags.front().prefixOfAttr(QStringLiteral("id"));
        const QString elem = sheetTags.empty() ? QStringLiteral("sheet") : sheetTags.front().qname;
        QString decl;
        if (relPrefix.isEmpty()) {
            relPrefix = QStringLiteral("tr");
            decl = QStringLiteral(" xmlns:tr=\"%1\"").arg(kRelNs);
        }
        QString text = QStringLiteral("<%1%2 name=\"%3\" sheetId=\"%4\" %5:id=\"%6\"/>")
                           .arg(elem, decl, xml::escape(sheetName_))
                           .arg(maxSheetId + 1)
                           .arg(relPrefix, rid);
        bool ok = false;
        workbookXml = insertBeforeEnd(applyEdits(workbookXml, wbEdits), QStringLiteral("sheets"), text, ok);
        wbEdits.clear();
        if (!ok) {
            error = QStringLiteral("工作簿的结构无法识别");
            return false;
        }
        relEdits.push_back({0, 0, QStringLiteral("<Relationship Id=\"%1\" Type=\"%2\" Target=\"%3\"/>")
                                      .arg(rid, kWorksheetType, part.mid(base.size()))});
        typeEdits.push_back({0, 0, QStringLiteral("<Override PartName=\"/%1\" ContentType=\"%2\"/>").arg(part, kWorksheetContent)});
    }

    // Additions (edits at 0) go before the closing tag; removals in place.
    auto finish = [&](QString text, std::vector<Edit> edits, const QString &rootLocal, QString &out) {
        QString added;
        std::vector<Edit> inPlace;
        for (const Edit &e : edits) {
            if (e.begin == 0 && e.end == 0)
                added += e.text;
            else
                inPlace.push_back(e);
        }
        text = applyEdits(text, inPlace);
        bool ok = true;
        if (!added.isEmpty())
            text = insertBeforeEnd(text, rootLocal, added, ok);
        out = text;
        return ok;
    };
    QString newRels, newTypes;
    if (!finish(wbRels, relEdits, QStringLiteral("Relationships"), newRels) ||
        !finish(types, typeEdits, QStringLiteral("Types"), newTypes)) {
        error = QStringLiteral("工作簿的结构无法识别");
        return false;
    }
    return write(workbookPart, applyEdits(workbookXml, wbEdits), error) && write(wbRelsPart, newRels, error) &&
           write(QStringLiteral("[Content_Types].xml"), newTypes, error);
}

QString PackageEdit::freeSheetPart() const {
    for (int n = 1;; ++n) {
        const QString part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(n);
        if (!hasEntry(z_, part))
            return part;
    }
}

}  // namespace

bool readPart(const QString &package, const QString &partName, QByteArray &out) {
    QString error;
    Zip z = openZip(package, ZIP_RDONLY, error);
    return z && readEntry(z.get(), partName, out);
}

bool transplantSheet(const QString &freshPackage, const QString &target, const QString &sheetName, QString &error) {
    QByteArray sheet, styles, strings;
    {
        Zip fresh = openZip(freshPackage, ZIP_RDONLY, error);
        if (!fresh)
            return false;
        if (!readEntry(fresh.get(), QStringLiteral("xl/worksheets/sheet1.xml"), sheet) ||
            !readEntry(fresh.get(), QStringLiteral("xl/styles.xml"), styles)) {
            error = QStringLiteral("新工作表的内容不完整");
            return false;
        }
        readEntry(fresh.get(), QStringLiteral("xl/sharedStrings.xml"), strings);  // absent without texts
    }
    Zip z = openZip(target, 0, error);
    if (!z)
        return false;
    PackageEdit edit(z.get(), sheetName);
    if (!edit.run(QString::fromUtf8(sheet), QString::fromUtf8(styles), QString::fromUtf8(strings), error))
        return false;  // the unique_ptr discards every change
    zip_t *raw = z.release();
    if (zip_close(raw) != 0) {
        error = QStringLiteral("无法保存工作簿：") + QString::fromUtf8(zip_strerror(raw));
        zip_discard(raw);
        return false;
    }
    return true;
}

}  // namespace workbook
