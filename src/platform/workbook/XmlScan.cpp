/*
 * Scans XML text for start tags in one forward pass, building no tree, so that a caller can cut
 * and insert text by position. startTags gives each '<' that opens an element to readTag, which
 * fills a Tag with offsets into the same string. elementEnd and endTagBegin search on from
 * Tag::end, so they need the very string the Tag came from; an insertion or removal ahead of a Tag
 * makes its offsets wrong. Attribute values are already unescaped, so text written back must go
 * through escape again.
 */
#include "platform/workbook/XmlScan.h"

#include <QRegularExpression>

namespace workbook::xml {

QString Tag::attr(const QString &qualifiedName) const {
    for (const auto &a : attrs)
        if (a.first == qualifiedName)
            return a.second;
    return QString();
}

QString Tag::prefixedAttr(const QString &localName) const {
    for (const auto &a : attrs) {
        const qsizetype colon = a.first.indexOf(QLatin1Char(':'));
        // Namespace declarations are left out: otherwise xmlns:r would answer a search for the
        // local name r. For r:id the colon is at 1, and the text from 2 on, id, is compared.
        if (colon > 0 && a.first.mid(colon + 1) == localName && !a.first.startsWith(QLatin1String("xmlns")))
            return a.second;
    }
    return QString();
}

QString Tag::prefixOfAttr(const QString &localName) const {
    for (const auto &a : attrs) {
        const qsizetype colon = a.first.indexOf(QLatin1Char(':'));
        if (colon > 0 && a.first.mid(colon + 1) == localName && !a.first.startsWith(QLatin1String("xmlns")))
            return a.first.left(colon);
    }
    return QString();
}

namespace {

bool isSpace(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

// Reads the tag starting at `pos` ('<' of a start tag).
Tag readTag(const QString &xml, qsizetype pos) {
    Tag t;
    t.begin = pos;
    qsizetype i = pos + 1;
    const qsizetype n = xml.size();
    const qsizetype nameStart = i;
    while (i < n && !isSpace(xml[i]) && xml[i] != QLatin1Char('>') && xml[i] != QLatin1Char('/'))
        ++i;
    t.qname = xml.mid(nameStart, i - nameStart);
    const qsizetype colon = t.qname.indexOf(QLatin1Char(':'));
    t.prefix = colon > 0 ? t.qname.left(colon) : QString();
    t.local = colon > 0 ? t.qname.mid(colon + 1) : t.qname;
    // Each round ends the tag or takes one name with its value. In <x:a b="1>2"/> the value runs
    // from 8 to the quote at 11, so the '>' at 9 does not end the tag, and end becomes 14.
    while (i < n) {
        while (i < n && isSpace(xml[i]))
            ++i;
        if (i >= n)
            break;
        if (xml[i] == QLatin1Char('>')) {
            t.end = i + 1;
            return t;
        }
        if (xml[i] == QLatin1Char('/') && i + 1 < n && xml[i + 1] == QLatin1Char('>')) {
            t.selfClosing = true;
            t.end = i + 2;
            return t;
        }
        const qsizetype an = i;
        while (i < n && xml[i] != QLatin1Char('=') && !isSpace(xml[i]) && xml[i] != QLatin1Char('>'))
            ++i;
        const QString name = xml.mid(an, i - an);
        while (i < n && isSpace(xml[i]))
            ++i;
        if (i < n && xml[i] == QLatin1Char('=')) {
            ++i;
            while (i < n && isSpace(xml[i]))
                ++i;
            if (i < n && (xml[i] == QLatin1Char('"') || xml[i] == QLatin1Char('\''))) {
                const QChar quote = xml[i];
                const qsizetype vs = ++i;
                while (i < n && xml[i] != quote)
                    ++i;
                t.attrs.append({name, unescape(xml.mid(vs, i - vs))});
                ++i;
            }
        } else if (name.isEmpty()) {
            ++i;  // stray character; step over it
        }
    }
    // The text ran out before '>'; with the end set to the text's end, the scan in startTags stops
    // too.
    t.end = n;
    return t;
}

}  // namespace

std::vector<Tag> startTags(const QString &xml, const QString &local, qsizetype from, qsizetype to) {
    std::vector<Tag> out;
    const qsizetype limit = to < 0 ? xml.size() : to;
    qsizetype i = from;
    while (true) {
        i = xml.indexOf(QLatin1Char('<'), i);
        // Only the tag's '<' must lie before the limit; its end may lie beyond.
        if (i < 0 || i >= limit)
            break;
        if (xml.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype e = xml.indexOf(QLatin1String("-->"), i);
            i = e < 0 ? limit : e + 3;
            continue;
        }
        const QChar next = i + 1 < xml.size() ? xml[i + 1] : QChar();
        if (next == QLatin1Char('/') || next == QLatin1Char('?') || next == QLatin1Char('!')) {
            ++i;
            continue;
        }
        Tag t = readTag(xml, i);
        if (t.local == local)
            out.push_back(t);
        // Going on behind the tag, not behind the whole element, also finds its children, so
        // matches at every depth come out in document order.
        i = t.end;
    }
    return out;
}

qsizetype endTagBegin(const QString &xml, const Tag &t) {
    if (t.selfClosing)
        return -1;
    return xml.indexOf(QStringLiteral("</") + t.qname, t.end);
}

qsizetype elementEnd(const QString &xml, const Tag &t) {
    // Must be asked before endTagBegin, whose -1 for a self-closing tag would read here as a
    // missing end tag.
    if (t.selfClosing)
        return t.end;
    const qsizetype e = endTagBegin(xml, t);
    if (e < 0)
        return -1;
    const qsizetype close = xml.indexOf(QLatin1Char('>'), e);
    return close < 0 ? -1 : close + 1;
}

QString escape(const QString &s) {
    QString out = s.toHtmlEscaped();  // & < > "
    // Only after toHtmlEscaped: the other way round, the & of &apos; would itself be escaped,
    // giving &amp;apos;.
    out.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return out;
}

QString unescape(const QString &s) {
    if (!s.contains(QLatin1Char('&')))
        return s;
    QString out;
    out.reserve(s.size());
    // One pass that never rereads its output: &amp;lt; gives the text &lt;, not <. An & without a
    // later ';' is copied with all that follows it, and an unknown entity stays as written.
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != QLatin1Char('&')) {
            out += s[i];
            continue;
        }
        const qsizetype semi = s.indexOf(QLatin1Char(';'), i);
        if (semi < 0) {
            out += s.mid(i);
            break;
        }
        const QString ent = s.mid(i + 1, semi - i - 1);
        if (ent == QLatin1String("amp")) out += QLatin1Char('&');
        else if (ent == QLatin1String("lt")) out += QLatin1Char('<');
        else if (ent == QLatin1String("gt")) out += QLatin1Char('>');
        else if (ent == QLatin1String("quot")) out += QLatin1Char('"');
        else if (ent == QLatin1String("apos")) out += QLatin1Char('\'');
        else if (ent.startsWith(QLatin1String("#x")) || ent.startsWith(QLatin1String("#X")))
            out += QString::fromUcs4(std::u32string(1, static_cast<char32_t>(ent.mid(2).toUInt(nullptr, 16))).data(), 1);
        else if (ent.startsWith(QLatin1Char('#')))
            out += QString::fromUcs4(std::u32string(1, static_cast<char32_t>(ent.mid(1).toUInt())).data(), 1);
        else
            out += s.mid(i, semi - i + 1);
        i = semi;
    }
    return out;
}

QString withPrefix(const QString &fragment, const QString &prefix) {
    if (prefix.isEmpty())
        return fragment;
    QString out = fragment;
    static const QRegularExpression tagName(QStringLiteral("<(/?)([A-Za-z_])"));
    // A letter or underscore must follow '<' or '</', so comments and processing instructions keep
    // their form. With prefix x, <c> becomes <x:c> and </c> becomes </x:c>.
    out.replace(tagName, QStringLiteral("<\\1") + prefix + QStringLiteral(":\\2"));
    return out;
}

}  // namespace workbook::xml
