/*
 * Puts the only sheet of a freshly written .xlsx package into an existing workbook by editing the
 * zip parts directly, so that everything it does not need to change stays as it was.
 * transplantSheet reads the fresh sheet, styles and strings, and PackageEdit::run then finds or
 * adds the sheet, merges the styles, renumbers the cell formats and updates the relationships and
 * content types. XML is edited as text, through offsets found by the xml helpers. All changes are
 * queued in the open archive and reach the disk only in the final zip_close; any failure before it
 * discards them.
 */
#include "platform/workbook/XlsxPackage.h"

#include "platform/util/OwnFiles.h"
#include "platform/workbook/XmlScan.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <optional>
#include <memory>
#include <zip.h>

namespace workbook {

namespace {

// The worksheet type below is built from this text, so the definition has to stay first: constants
// in one source file are initialised in the order they are written.
const QString kRelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kWorksheetType = kRelNs + QStringLiteral("/worksheet");
const QString kWorksheetContent =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
const QString kStylesContent = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");

// ------------------------------------------------------------ the zip file

struct ZipCloser {
    // zip_discard closes the archive without writing. An early return that drops a Zip therefore
    // leaves the file on disk as it was.
    void operator()(zip_t *z) const {
        if (z)
            zip_discard(z);
    }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

}  // namespace

// Works in two rounds. Codes that say exactly what is wrong are answered first; for the vaguer
// ones, such as a failed open or write, the system's own reason is preferred, and the second
// switch gives a general text only when there is none.
QString zipErrorText(int zipCode, int systemCode) {
    switch (zipCode) {
    case ZIP_ER_NOZIP: return QStringLiteral("不是zip格式的文件");
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC: return QStringLiteral("文件已损坏");
    case ZIP_ER_NOENT: return QStringLiteral("文件不存在");
    case ZIP_ER_MEMORY: return QStringLiteral("内存不足");
    case ZIP_ER_RDONLY: return QStringLiteral("文件只能读取");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("文件使用了不支持的压缩方式");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return QStringLiteral("文件已加密");
    default: break;
    }
    if (const QString system = files::systemErrorText(systemCode); !system.isEmpty())
        return system;
    switch (zipCode) {
    case ZIP_ER_OPEN: return QStringLiteral("无法打开文件");
    case ZIP_ER_READ:
    case ZIP_ER_SEEK: return QStringLiteral("读取文件出错");
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE: return QStringLiteral("写入文件出错");
    case ZIP_ER_TMPOPEN: return QStringLiteral("无法建立临时文件");
    case ZIP_ER_RENAME:
    case ZIP_ER_REMOVE: return QStringLiteral("无法替换原文件");
    // The archive cannot be written where it is (a folder or disk that only
    // reads), or another part of the program still reads it.
    case ZIP_ER_OPNOTSUPP: return QStringLiteral("文件所在的位置不能写入");
    case ZIP_ER_INUSE: return QStringLiteral("文件正在使用中");
    case ZIP_ER_COMPRESSED_DATA: return QStringLiteral("文件已损坏");
    default: return QStringLiteral("无法处理该文件（压缩包错误%1）").arg(zipCode);
    }
}

namespace {

QString zipReason(zip_t *z) {
    zip_error_t *e = zip_get_error(z);
    return zipErrorText(zip_error_code_zip(e), zip_error_code_system(e));
}

// Returns a null Zip with error set on failure, so callers test the result. Without ZIP_CREATE in
// flags a missing file is an error and is not created.
Zip openZip(const files::CheckedPath &path, int flags, QString &error) {
    int code = 0;
    // Cleared first, so that a value left by some earlier call is not reported as the reason for
    // this failure.
    errno = 0;
    zip_t *z = zip_open(QFile::encodeName(path.openable()).constData(), flags, &code);
    if (!z) {
        const QString why = zipErrorText(code, errno);
        error = code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS ? QStringLiteral("文件“%1”不是Excel工作簿（%2）").arg(path.openable(), why)
                                                              : QStringLiteral("无法打开文件“%1”（%2）").arg(path.openable(), why);
    }
    return Zip(z);
}

// Gives false when the entry is missing, its size is unknown or fewer bytes arrive than the size
// promises. An empty entry counts as read, with out empty. After a failure out may already be
// resized, so it must not be used.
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

// Queues data as the new content of the entry, replacing one of the same name or adding it.
bool putEntry(zip_t *z, const QString &name, const QByteArray &data, QString &error) {
    // libzip reads the buffer only when the archive is closed, long after data is gone, so it
    // needs a copy of its own. At least one byte is asked for because malloc(0) may return null,
    // which would look like lack of memory.
    void *copy = std::malloc(data.size() > 0 ? data.size() : 1);
    if (!copy) {
        error = QStringLiteral("内存不足");
        return false;
    }
    std::memcpy(copy, data.constData(), data.size());
    // The last argument hands the copy to the source, which frees it. Until the source exists the
    // copy is freed by hand; afterwards freeing the source is enough, and doing both would free it
    // twice.
    zip_source_t *src = zip_source_buffer(z, copy, data.size(), 1);
    if (!src) {
        std::free(copy);
        error = zipReason(z);
        return false;
    }
    // On success the archive takes over the source; on failure it remains the caller's, hence the
    // zip_source_free in this branch only.
    if (zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(src);
        error = zipReason(z);
        return false;
    }
    return true;
}

// A part that is not there is no error, so callers need not check first.
void deleteEntry(zip_t *z, const QString &name) {
    const zip_int64_t idx = zip_name_locate(z, name.toUtf8().constData(), 0);
    if (idx >= 0)
        zip_delete(z, idx);
}

// ------------------------------------------------------------ text edits

struct Edit {
    // Offsets into the text before any edit, with end exclusive. Equal offsets make an insertion,
    // and an empty text makes a removal.
    qsizetype begin, end;
    QString text;
};

QString applyEdits(QString xml, std::vector<Edit> edits) {
    // Applied from the back, so that an edit does not shift the offsets of those still to come.
    // With edits at 10 to 20 and 50 to 60, the later one goes first and 10 to 20 still points at
    // the same characters. Edits must not overlap.
    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.begin > b.begin; });
    for (const Edit &e : edits)
        xml.replace(e.begin, e.end - e.begin, e.text);
    return xml;
}

// Keeps the trailing slash, so a relative target can be appended directly: "xl/workbook.xml" gives
// "xl/", and a name without a slash gives the empty text.
QString folderOf(const QString &part) {
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// The relationships of a part lie in a _rels folder beside it: "xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels".
QString relsPathOf(const QString &part) {
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// A relationship target as a part name inside the package.
QString resolveTarget(const QString &baseFolder, const QString &target) {
    // A leading slash means the package root, but zip entry names carry none, so it is cut off.
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    // Other targets are relative to the folder of the part that owns them: with base "xl/",
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml" and "../docProps/app.xml" becomes
    // "docProps/app.xml".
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

// Adds fragment as the last child of the first element called local. When that element is missing,
// self-closing or has no end tag, ok turns false and the text comes back unchanged.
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
    // The tag and end are offsets into the parsed text, while the children are copies that can be
    // edited without moving them.
    xml::Tag tag;
    qsizetype end = -1;                  // after the element
    std::vector<QString> children;       // each child element's text
};

// No value means that the element is missing or not properly closed; a self-closing element is a
// valid collection without children.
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
    // The search is limited to the inside of this element. cellStyleXfs and cellXfs both hold xf
    // children, and without the limit the entries of one would land in the other.
    for (const xml::Tag &child : xml::startTags(xml, childLocal, c.tag.end, c.end)) {
        const qsizetype e = xml::elementEnd(xml, child);
        if (e < 0)
            return std::nullopt;
        c.children.push_back(xml.mid(child.begin, e - child.begin));
    }
    return c;
}

// Writes the collection with a new list of children. The count is taken from that list and the
// other attributes are carried over. Start and end tag are always written out, so a collection
// that was self-closing can take entries.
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

// The value of an attribute of an element's start tag; `fallback` when absent.
int attrOf(const QString &element, const QString &name, int fallback = 0) {
    // Only the start tag is searched, so an attribute of a nested element, such as the alignment
    // inside an xf, is not taken for one of the element itself.
    const qsizetype close = element.indexOf(QLatin1Char('>'));
    // The leading space makes the whole attribute name match, not just the tail of a longer one.
    // In an xf with numFmtId="164" fontId="2", asking for fontId gives 2; a value that is not all
    // digits gives the fallback.
    const QRegularExpression re(QStringLiteral("\\s%1=\"(\\d+)\"").arg(name));
    const auto m = re.match(QStringView(element).left(close < 0 ? element.size() : close));
    return m.hasMatch() ? m.captured(1).toInt() : fallback;
}

// The element with an attribute of its start tag set (added when absent).
QString withAttr(QString element, const QString &name, int value) {
    const qsizetype close = element.indexOf(QLatin1Char('>'));
    const QRegularExpression re(QStringLiteral("\\s%1=\"(\\d+)\"").arg(name));
    const auto m = re.match(QStringView(element).left(close < 0 ? element.size() : close));
    if (m.hasMatch()) {
        // Only the digits are replaced, so the rest of the element keeps its exact text, which
        // matters because findOrAdd compares entries as text.
        element.replace(m.capturedStart(1), m.capturedLength(1), QString::number(value));
        return element;
    }
    // The new attribute goes right behind the element name. Starting at 1 skips the opening
    // bracket, and stopping at a slash as well handles an element such as <font/>.
    qsizetype nameEnd = 1;
    while (nameEnd < element.size() && !element[nameEnd].isSpace() && element[nameEnd] != QLatin1Char('>') &&
           element[nameEnd] != QLatin1Char('/'))
        ++nameEnd;
    element.insert(nameEnd, QStringLiteral(" %1=\"%2\"").arg(name).arg(value));
    return element;
}

// Cell format indexes in a worksheet: of cells and rows (s="n") and columns
// (style="n").
const QRegularExpression &styleRefs() {
    // The first group holds everything up to the number and the second the number itself, so
    // callers can replace the digits alone. The word boundary before s keeps attributes that
    // merely end in s, such as spans, from matching.
    static const QRegularExpression re(QStringLiteral("(<(?:c|row)\\s[^>]*?\\bs=\"|<col\\s[^>]*?\\bstyle=\")(\\d+)\""));
    return re;
}

// A cell without the attribute has format 0 and adds nothing here. That does no harm, since
// mergeStyles never drops format 0.
std::set<int> stylesUsed(const QString &sheet) {
    std::set<int> used;
    auto it = styleRefs().globalMatch(sheet);
    while (it.hasNext())
        used.insert(it.next().captured(2).toInt());
    return used;
}

// Each number is looked up once and the output is built beside the input, so mappings cannot
// chain: with 5 to 4 and 4 to 3, an old 5 ends as 4, not 3. Everything between the numbers is
// copied as it stands.
QString remapStyles(const QString &sheet, const std::function<int(int)> &to) {
    QString out;
    qsizetype at = 0;
    auto it = styleRefs().globalMatch(sheet);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(sheet).mid(at, m.capturedStart(2) - at);
        out += QString::number(to(m.captured(2).toInt()));
        at = m.capturedEnd(2);
    }
    out += QStringView(sheet).mid(at);
    return out;
}

// A style sheet as lists of its entries, edited as lists and written back in
// place of the original collections.
class StyleSheet {
public:
    // Collects the six collections that mergeStyles works on. Number formats and cell style
    // formats may be missing; without fonts, fills, borders or cell formats the sheet is refused.
    bool parse(const QString &text) {
        text_ = text;
        const auto root = xml::startTags(text, QStringLiteral("styleSheet"));
        if (root.empty())
            return false;
        prefix_ = root.front().prefix;
        rootEnd_ = root.front().end;
        for (const auto &[coll, child] : kinds()) {
            if (auto c = collection(text, coll, child)) {
                found_[coll] = *c;
                items[coll] = c->children;
            } else if (coll != QLatin1String("numFmts") && coll != QLatin1String("cellStyleXfs")) {
                return false;
            }
        }
        return true;
    }

    // The index of an entry equal to `element`, added at the end when none is.
    int findOrAdd(const QString &coll, const QString &element) {
        // Entries are referred to by position, so new ones are only ever appended and the existing
        // indexes stay valid. The comparison is by exact text, which is why callers first give the
        // element this sheet's namespace prefix.
        auto &list = items[coll];
        const auto it = std::find(list.begin(), list.end(), element);
        if (it != list.end())
            return static_cast<int>(it - list.begin());
        list.push_back(element);
        return static_cast<int>(list.size()) - 1;
    }

    QString prefix() const { return prefix_; }

    // Each collection found by parse is replaced by its list in items, and the rest of the style
    // sheet is kept as it was. The lookup with at() throws for a missing key, so the numFmts list
    // must exist by then; mergeStyles creates it through the index operator.
    QString text() const {
        std::vector<Edit> edits;
        for (const auto &[coll, child] : kinds()) {
            const auto f = found_.find(coll);
            if (f != found_.end())
                edits.push_back({f->second.tag.begin, f->second.end, rebuilt(f->second, items.at(coll))});
            else if (coll == QLatin1String("numFmts") && !items.at(coll).empty()) {
                const QString q = prefix_.isEmpty() ? coll : prefix_ + QLatin1Char(':') + coll;
                QString t = QStringLiteral("<%1 count=\"%2\">").arg(q).arg(items.at(coll).size());
                for (const QString &e : items.at(coll))
                    t += e;
                edits.push_back({rootEnd_, rootEnd_, t + QStringLiteral("</%1>").arg(q)});
            }
        }
        return applyEdits(text_, edits);
    }

    // Keyed by collection name; the position in a list is the index that fontId, fillId, borderId
    // and the cells' s attribute refer to. Whoever removes an entry must therefore renumber its
    // references, as dropEntries does. Number formats are the exception, as they carry their own
    // id.
    std::map<QString, std::vector<QString>> items;

private:
    static const std::vector<std::pair<QString, QString>> &kinds() {
        static const std::vector<std::pair<QString, QString>> k = {
            {QStringLiteral("numFmts"), QStringLiteral("numFmt")}, {QStringLiteral("fonts"), QStringLiteral("font")},
            {QStringLiteral("fills"), QStringLiteral("fill")},     {QStringLiteral("borders"), QStringLiteral("border")},
            {QStringLiteral("cellStyleXfs"), QStringLiteral("xf")}, {QStringLiteral("cellXfs"), QStringLiteral("xf")}};
        return k;
    }

    QString text_, prefix_;
    qsizetype rootEnd_ = 0;
    // Holds the original start tags and offsets, which fit text_ only; neither may change after
    // parse.
    std::map<QString, Collection> found_;
};

// Drops the entries of `coll` at the given indexes and renumbers the
// references `attr` to it in every cell format and cell style format.
void dropEntries(StyleSheet &st, const QString &coll, const QString &attr, const std::set<int> &drop) {
    // The indexes in drop must exist in the list, and no remaining format may still refer to them;
    // mergeStyles checks both before calling.
    if (drop.empty())
        return;
    // Erased from the highest index down, so that the lower ones still name the right entries.
    auto &list = st.items[coll];
    for (auto it = drop.rbegin(); it != drop.rend(); ++it)
        list.erase(list.begin() + *it);
    for (const QString &xfs : {QStringLiteral("cellXfs"), QStringLiteral("cellStyleXfs")})
        for (QString &xf : st.items[xfs]) {
            const int id = attrOf(xf, attr);
            // An index moves down by the number of dropped entries below it. With 3 and 5 dropped,
            // 4 becomes 3 and 6 becomes 4, while 2 stays. A missing attribute reads as 0 and is
            // never shifted.
            const int shift = static_cast<int>(std::distance(drop.begin(), drop.lower_bound(id)));
            if (shift > 0)
                xf = withAttr(xf, attr, id - shift);
        }
}

// What the workbook's other sheets and the replaced sheet use, and what the
// merge gives back.
struct StyleMerge {
    std::map<int, int> xfOf;                 // the fresh sheet's format -> the workbook's
    std::function<int(int)> renumber;        // the workbook's old format index -> new
    bool renumbered = false;
};

// Merges the fresh style sheet into the workbook's: equal entries (number
// formats by their code, fonts, fills, borders and cell formats by their
// text) are reused, new ones appended; then the cell formats that only the
// replaced sheet used are dropped, with the fonts, fills, borders and number
// formats that only they used. Other sheets keep their formats, renumbered.
bool mergeStyles(const QString &existing, const QString &fresh, const std::set<int> &replacedUses,
                 const std::set<int> &othersUse, const std::set<int> &freshUses, QString &merged, StyleMerge &out,
                 QString &error) {
    // The order of the steps matters: new entries are added first, then unused cell formats go,
    // and only then the fonts, fills, borders and number formats that nothing needs any more.
    StyleSheet have, add;
    if (!have.parse(existing) || !add.parse(fresh)) {
        error = QStringLiteral("工作簿的样式表无法识别");
        return false;
    }
    const QString prefix = have.prefix();
    const QString fmtCode = QStringLiteral("formatCode");
    std::map<int, int> fmtOf;
    // Ids below 164 belong to the built-in number formats, so custom ones start there. With 164
    // and 170 in the workbook, the next new id is 171.
    int nextId = 164;
    for (const QString &f : have.items[QStringLiteral("numFmts")])
        nextId = std::max(nextId, attrOf(f, QStringLiteral("numFmtId")) + 1);
    for (const QString &f : add.items[QStringLiteral("numFmts")]) {
        const xml::Tag t = xml::startTags(f, QStringLiteral("numFmt")).front();
        int id = -1;
        // Matched by format code because ids are local to a workbook: 164 may stand for one format
        // in the fresh sheet and for another in this one.
        for (const QString &h : have.items[QStringLiteral("numFmts")])
            if (xml::startTags(h, QStringLiteral("numFmt")).front().attr(fmtCode) == t.attr(fmtCode))
                id = attrOf(h, QStringLiteral("numFmtId"));
        if (id < 0) {
            id = nextId++;
            have.items[QStringLiteral("numFmts")].push_back(
                xml::withPrefix(withAttr(f, QStringLiteral("numFmtId"), id), prefix));
        }
        // Remembers under which id the workbook knows this format, for rewriting the fresh cell
        // formats below.
        fmtOf[attrOf(f, QStringLiteral("numFmtId"))] = id;
    }
    std::map<QString, std::map<int, int>> idOf;
    const std::pair<QString, QString> parts[] = {{QStringLiteral("fonts"), QStringLiteral("fontId")},
                                                 {QStringLiteral("fills"), QStringLiteral("fillId")},
                                                 {QStringLiteral("borders"), QStringLiteral("borderId")}};
    // Notes for each fresh font, fill and border where it ended up in the workbook, under the
    // attribute name that refers to it.
    for (const auto &[coll, attr] : parts) {
        const auto &list = add.items[coll];
        for (int i = 0; i < static_cast<int>(list.size()); ++i)
            idOf[attr][i] = have.findOrAdd(coll, xml::withPrefix(list[size_t(i)], prefix));
    }
    const auto &freshXfs = add.items[QStringLiteral("cellXfs")];
    // Only formats that the fresh sheet really uses are carried over. An index outside the list
    // gets no mapping, and its cells later fall back to format 0.
    for (int n : freshUses) {
        if (n < 0 || n >= static_cast<int>(freshXfs.size()))
            continue;
        QString xf = freshXfs[size_t(n)];
        const int numFmt = attrOf(xf, QStringLiteral("numFmtId"));
        // Built-in number formats are not in the map and keep their id, which means the same in
        // every workbook.
        if (fmtOf.count(numFmt))
            xf = withAttr(xf, QStringLiteral("numFmtId"), fmtOf[numFmt]);
        for (const auto &[coll, attr] : parts)
            xf = withAttr(xf, attr, idOf[attr][attrOf(xf, attr)]);
        // The comparison works only now, with all ids rewritten to the workbook's. A second export
        // with the same look then finds its formats again and does not add new ones.
        out.xfOf[n] = have.findOrAdd(QStringLiteral("cellXfs"), xml::withPrefix(xf, prefix));
    }

    // Formats that only the replaced sheet used.
    std::set<int> dropXfs;
    // A format is kept when it is the default 0, when another sheet uses it, or when the fresh
    // sheet has just been mapped onto it.
    for (int n : replacedUses)
        if (n > 0 && !othersUse.count(n) &&
            std::none_of(out.xfOf.begin(), out.xfOf.end(), [n](const auto &p) { return p.second == n; }))
            dropXfs.insert(n);
    auto &xfs = have.items[QStringLiteral("cellXfs")];
    // A sheet may name a format that the list does not have; such an index must not reach the
    // erase below.
    std::erase_if(dropXfs, [&](int n) { return n >= static_cast<int>(xfs.size()); });
    // Copied before they are erased, because their font, fill, border and number format ids are
    // needed further down.
    std::vector<QString> dropped;
    for (int n : dropXfs)
        dropped.push_back(xfs[size_t(n)]);
    for (auto it = dropXfs.rbegin(); it != dropXfs.rend(); ++it)
        xfs.erase(xfs.begin() + *it);
    // The set is captured by value, since the function is called after mergeStyles has returned.
    // With formats 3 and 5 dropped, 2 stays 2, 4 becomes 3 and 6 becomes 4.
    out.renumber = [dropXfs](int n) {
        return n - static_cast<int>(std::distance(dropXfs.begin(), dropXfs.lower_bound(n)));
    };
    out.renumbered = !dropXfs.empty();
    // These indexes were handed out before the drop and have to move by the same rule as those of
    // the other sheets.
    for (auto &p : out.xfOf)
        p.second = out.renumber(p.second);

    // Fonts, fills, borders and number formats that only the dropped formats used.
    auto stillUsed = [&](const QString &attr, int id) {
        // By now the dropped formats are gone from the list and the fresh ones are in it, so this
        // counts just the remaining users. Before the erase, every entry would have seemed in use.
        for (const QString &coll : {QStringLiteral("cellXfs"), QStringLiteral("cellStyleXfs")})
            for (const QString &xf : have.items[coll])
                if (attrOf(xf, attr) == id)
                    return true;
        return false;
    };
    for (const auto &[coll, attr] : parts) {
        const int reserved = coll == QLatin1String("fills") ? 2 : 1;  // the defaults every workbook has
        std::set<int> drop;
        // Only entries that a dropped format referred to are candidates, so entries that were
        // already unused before stay untouched. Each collection has its own attribute, so
        // renumbering the fonts does not disturb the fill and border ids in these copies.
        for (const QString &xf : dropped) {
            const int id = attrOf(xf, attr);
            if (id >= reserved && id < static_cast<int>(have.items[coll].size()) && !stillUsed(attr, id))
                drop.insert(id);
        }
        dropEntries(have, coll, attr, drop);
    }
    // Number formats are referred to by id and not by position, so they can be erased without
    // renumbering anything.
    std::erase_if(have.items[QStringLiteral("numFmts")], [&](const QString &f) {
        const int id = attrOf(f, QStringLiteral("numFmtId"));
        return std::any_of(dropped.begin(), dropped.end(),
                           [&](const QString &xf) { return attrOf(xf, QStringLiteral("numFmtId")) == id; }) &&
               !stillUsed(QStringLiteral("numFmtId"), id);
    });
    merged = have.text();
    return true;
}

// ------------------------------------------------------------ the sheet

// The fresh sheet as it must read inside the existing package: shared
// strings written inline (the existing package keeps its own string table),
// cell formats renumbered to the workbook's, and not selected, so that it is
// not grouped with the workbook's selected sheet.
QString adaptSheet(QString sheet, const QString &sharedStrings, const std::function<int(int)> &styleOf) {
    std::vector<QString> strings;
    if (auto sst = collection(sharedStrings, QStringLiteral("sst"), QStringLiteral("si")))
        for (const QString &si : sst->children) {
            // Takes what lies between the start and end tag, such as <t>Name</t>, with any rich
            // text inside it. A self-closing entry has no end tag, so close is -1 and the text is
            // empty.
            const qsizetype open = si.indexOf(QLatin1Char('>')) + 1;
            const qsizetype close = si.lastIndexOf(QStringLiteral("</"));
            strings.push_back(close > open ? si.mid(open, close - open) : QString());
        }
    // Matches a cell whose value is an index into the shared strings; numbers and blanks lack
    // t="s" and are copied as they are.
    static const QRegularExpression sharedCell(QStringLiteral("<c ([^>]*?)\\s*t=\"s\"><v>(\\d+)</v></c>"));
    QString out;
    qsizetype last = 0;
    auto it = sharedCell.globalMatch(sheet);
    while (it.hasNext()) {
        const auto m = it.next();
        const size_t idx = m.captured(2).toULongLong();
        out += QStringView(sheet).mid(last, m.capturedStart() - last);
        // Both values go into one arg call, which fills them in at the same time. With two chained
        // calls a cell text that contains %1 or %2 could be taken for a placeholder. An index
        // beyond the list gives an empty cell.
        out += QStringLiteral("<c %1 t=\"inlineStr\"><is>%2</is></c>")
                   .arg(m.captured(1), idx < strings.size() ? strings[idx] : QString());
        last = m.capturedEnd();
    }
    out += QStringView(sheet).mid(last);

    out = remapStyles(out, styleOf);
    out.remove(QStringLiteral(" tabSelected=\"1\""));
    return out;
}

// ------------------------------------------------------------ the package

struct Relationship {
    // The offsets of the tag point into the relationship text it was read from, so that run can
    // cut the element out.
    xml::Tag tag;
    QString id, type, part;
};

// An external target, such as a link, is no part of the package, so its part stays empty.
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
    // The archive is borrowed: the caller keeps it open during run and afterwards closes or
    // discards it.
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

// For parts that the workbook cannot do without: a missing one ends the edit with a message naming
// it.
bool PackageEdit::read(const QString &part, QString &out, QString &error) {
    QByteArray data;
    if (!readEntry(z_, part, data)) {
        error = QStringLiteral("工作簿缺少部件 %1，不是有效的Excel工作簿").arg(part);
        return false;
    }
    out = QString::fromUtf8(data);
    return true;
}

// Starts at one more than the number of entries and goes up while the id is taken: with rId1 and
// rId3 the first try, rId3, is in use and rId4 is returned.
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
    // Types are compared by their ending, here and below, because the strict variant of the format
    // uses another namespace in front of the same ending.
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

    // Changes are collected as offsets into the texts just read and applied at the end. In the
    // relationship and content type lists, an edit from 0 to 0 stands for an addition, as finish
    // explains.
    std::vector<Edit> wbEdits, relEdits, typeEdits;

    // Find the sheet by its exact name; a name equal but for case is refused,
    // as the spreadsheet program would refuse it.
    const auto sheetTags = xml::startTags(workbookXml, QStringLiteral("sheet"));
    // This pointer, like replaced below, points into a constant vector that lives until run
    // returns, so it stays valid.
    const xml::Tag *found = nullptr;
    int maxSheetId = 0;
    for (const xml::Tag &t : sheetTags) {
        // A new sheet needs a sheetId not yet in use, and one above the highest will do: with 1
        // and 4 present it gets 5.
        maxSheetId = std::max(maxSheetId, t.attr(QStringLiteral("sheetId")).toInt());
        const QString name = t.attr(QStringLiteral("name"));
        if (name == sheetName_)
            found = &t;
        else if (name.compare(sheetName_, Qt::CaseInsensitive) == 0) {
            error = QStringLiteral("工作簿中已有名为“%1”的工作表，工作表名称不区分大小写").arg(name);
            return false;
        }
    }
    const Relationship *replaced = nullptr;
    if (found) {
        const QString rid = found->prefixedAttr(QStringLiteral("id"));
        const auto rel = std::find_if(rels.begin(), rels.end(), [&](const Relationship &r) { return r.id == rid; });
        // Chart sheets and the like are listed among the sheets too, but their relationship has
        // another type and their part cannot hold cells.
        if (rel == rels.end() || !rel->type.endsWith(QLatin1String("/worksheet"))) {
            error = QStringLiteral("“%1”不是普通的工作表，不能输出到其中").arg(sheetName_);
            return false;
        }
        replaced = &*rel;
    }

    // Styles: the sheet's formats merged into the workbook's, or the fresh
    // style sheet whole.
    std::function<int(int)> styleOf = [](int n) { return n; };
    const auto styles = std::find_if(rels.begin(), rels.end(),
                                     [](const Relationship &r) { return r.type.endsWith(QLatin1String("/styles")); });
    if (styles != rels.end()) {
        std::map<QString, QString> others;  // the other worksheets by part
        std::set<int> othersUse, replacedUses;
        // Every worksheet has to be read before the merge, because a format may be dropped only if
        // no other sheet uses it. The texts are kept for the renumbering that may follow.
        for (const Relationship &r : rels) {
            if (!r.type.endsWith(QLatin1String("/worksheet")))
                continue;
            QString text;
            if (!read(r.part, text, error))
                return false;
            const std::set<int> used = stylesUsed(text);
            if (replaced && r.part == replaced->part) {
                replacedUses = used;
                continue;
            }
            othersUse.insert(used.begin(), used.end());
            others[r.part] = text;
        }
        QString have, merged;
        StyleMerge m;
        // The three steps run from left to right and stop at the first failure, with its reason in
        // error. stylesUsed reads the fresh sheet with its own indexes, which mergeStyles expects.
        if (!read(styles->part, have, error) ||
            !mergeStyles(have, freshStyles, replacedUses, othersUse, stylesUsed(sheetXml), merged, m, error) ||
            !write(styles->part, merged, error))
            return false;
        // Dropped formats shift the later ones down, so the other sheets must follow or their
        // cells would change their look. Sheets whose text stays the same are not written again.
        if (m.renumbered)
            for (const auto &[part, text] : others) {
                const QString renumbered = remapStyles(text, m.renumber);
                if (renumbered != text && !write(part, renumbered, error))
                    return false;
            }
        // The map is captured by value because m ends with this block, while styleOf is used after
        // it.
        styleOf = [xfOf = m.xfOf](int n) {
            const auto it = xfOf.find(n);
            return it == xfOf.end() ? 0 : it->second;
        };
    } else {
        const QString part = base + QStringLiteral("styles.xml");
        if (!write(part, freshStyles, error))
            return false;
        relEdits.push_back({0, 0, QStringLiteral("<Relationship Id=\"%1\" Type=\"%2/styles\" Target=\"styles.xml\"/>")
                                      .arg(newRelId(rels), kRelNs)});
        typeEdits.push_back({0, 0, QStringLiteral("<Override PartName=\"/%1\" ContentType=\"%2\"/>").arg(part, kStylesContent)});
    }
    const QString sheet = adaptSheet(sheetXml, freshStrings, styleOf);

    // The calculation chain names cells of the replaced sheet; the
    // spreadsheet program rebuilds it when it is missing.
    for (const Relationship &r : rels)
        if (r.type.endsWith(QLatin1String("/calcChain"))) {
            // The part, its relationship and its content type entry have to go together; a list
            // that names a missing part can make the workbook look damaged.
            deleteEntry(z_, r.part);
            relEdits.push_back({r.tag.begin, r.tag.end, QString()});
            for (const xml::Tag &o : xml::startTags(types, QStringLiteral("Override")))
                if (o.attr(QStringLiteral("PartName")) == QLatin1Char('/') + r.part)
                    typeEdits.push_back({o.begin, o.end, QString()});
        }

    if (replaced) {
        // The new content goes into the same part, so the sheet keeps its place among the tabs,
        // its sheetId and its relationship.
        if (!write(replaced->part, sheet, error))
            return false;
        // What hung off the old sheet (drawings, comments) no longer applies.
        deleteEntry(z_, relsPathOf(replaced->part));
        // The sheet is shown, whatever its state was.
        if (!found->attr(QStringLiteral("state")).isEmpty()) {
            // Works on a copy of the start tag, so that only the state attribute is cut out and
            // the name and ids stay as they were.
            QString tag = workbookXml.mid(found->begin, found->end - found->begin);
            tag.remove(QRegularExpression(QStringLiteral("\\sstate=\"[^\"]*\"")));
            wbEdits.push_back({found->begin, found->end, tag});
        }
    } else {
        const QString part = freeSheetPart();
        const QString rid = newRelId(rels);
        if (!write(part, sheet, error))
            return false;
        // Follows the first sheet element for the prefixes of both the element and its id
        // attribute, since the workbook has already declared those.
        QString relPrefix = sheetTags.empty() ? QString() : sheetTags.front().prefixOfAttr(QStringLiteral("id"));
        const QString elem = sheetTags.empty() ? QStringLiteral("sheet") : sheetTags.front().qname;
        QString decl;
        // Without such an example the new element declares the relationship namespace itself,
        // under a prefix of its own.
        if (relPrefix.isEmpty()) {
            relPrefix = QStringLiteral("tr");
            decl = QStringLiteral(" xmlns:tr=\"%1\"").arg(kRelNs);
        }
        QString text = QStringLiteral("<%1%2 name=\"%3\" sheetId=\"%4\" %5:id=\"%6\"/>")
                           .arg(elem, decl, xml::escape(sheetName_))
                           .arg(maxSheetId + 1)
                           .arg(relPrefix, rid);
        bool ok = false;
        // Pending edits refer to the text before the insertion, so they are applied first and then
        // cleared, or the write at the end would apply them a second time. The new sheet goes
        // before the closing tag and so becomes the last tab.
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
            // A real element never covers 0 to 0, so the mark cannot be mistaken for a removal.
            if (e.begin == 0 && e.end == 0)
                added += e.text;
            else
                inPlace.push_back(e);
        }
        // Removals come first, while their offsets still fit the text. The insertion looks up the
        // closing tag anew and is not affected by the shift.
        text = applyEdits(text, inPlace);
        bool ok = true;
        // Without additions the root element is not looked for and ok stays true.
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
    // The parts that tie everything together are written last, and the first failed write skips
    // the rest.
    return write(workbookPart, applyEdits(workbookXml, wbEdits), error) && write(wbRelsPart, newRels, error) &&
           write(QStringLiteral("[Content_Types].xml"), newTypes, error);
}

// Asks the archive and not the workbook's list of sheets, so that a part no relationship mentions
// is not overwritten either. With sheet1.xml and sheet3.xml present, the result is sheet2.xml.
QString PackageEdit::freeSheetPart() const {
    for (int n = 1;; ++n) {
        const QString part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(n);
        if (!hasEntry(z_, part))
            return part;
    }
}

}  // namespace

// Gives false both when the package cannot be opened and when the part cannot be read; the reason
// is not passed on.
bool readPart(const files::CheckedPath &package, const QString &partName, QByteArray &out) {
    QString error;
    Zip z = openZip(package, ZIP_RDONLY, error);
    return z && readEntry(z.get(), partName, out);
}

bool transplantSheet(const files::CheckedPath &freshPackage, const files::CheckedPath &target, const QString &sheetName,
                     QString &error) {
    // Declared outside the block so that the contents outlive the fresh archive, which is closed
    // before the target is opened.
    QByteArray sheet, styles, strings;
    {
        Zip fresh = openZip(freshPackage, ZIP_RDONLY, error);
        if (!fresh)
            return false;
        // renderPackage writes a single sheet, which libxlsxwriter stores under this name.
        if (!readEntry(fresh.get(), QStringLiteral("xl/worksheets/sheet1.xml"), sheet) ||
            !readEntry(fresh.get(), QStringLiteral("xl/styles.xml"), styles)) {
            error = QStringLiteral("新工作表的内容不完整");
            return false;
        }
        readEntry(fresh.get(), QStringLiteral("xl/sharedStrings.xml"), strings);  // absent without texts
    }
    // Flags of 0 open the archive for changes but do not create it, so the workbook must exist.
    Zip z = openZip(target, 0, error);
    if (!z)
        return false;
    PackageEdit edit(z.get(), sheetName);
    if (!edit.run(QString::fromUtf8(sheet), QString::fromUtf8(styles), QString::fromUtf8(strings), error))
        return false;  // the unique_ptr discards every change
    // A successful zip_close frees the archive, so the smart pointer has to let go of it first or
    // it would be freed twice.
    zip_t *raw = z.release();
    if (zip_close(raw) != 0) {
        // After a failed close the archive still exists and holds the reason, which must be read
        // before zip_discard frees it.
        error = QStringLiteral("无法保存工作簿“%1”：%2").arg(QDir::toNativeSeparators(target.openable()), zipReason(raw));
        zip_discard(raw);
        return false;
    }
    return true;
}

}  // namespace workbook
