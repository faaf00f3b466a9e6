#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <vector>

// Just enough XML scanning to edit the parts of an Office package in place:
// find start tags by local name (any prefix), read their attributes, find
// where an element ends. Text outside the edited spans stays byte for byte.
namespace workbook::xml {

struct Tag {
    qsizetype begin = 0;     // position of '<'
    qsizetype end = 0;       // position after '>'
    QString qname;           // as written, with prefix
    QString prefix;          // "" without one
    QString local;
    QList<QPair<QString, QString>> attrs;  // qualified name, unescaped value
    bool selfClosing = false;

    QString attr(const QString &qualifiedName) const;
    // The value of the first attribute with this local name and a prefix
    // (r:id and the like).
    QString prefixedAttr(const QString &localName) const;
    QString prefixOfAttr(const QString &localName) const;
};

// Start tags with this local name in [from, to) (to < 0: to the end),
// skipping comments, processing instructions and declarations.
std::vector<Tag> startTags(const QString &xml, const QString &local, qsizetype from = 0, qsizetype to = -1);
// The position after the element that `t` starts (after its end tag, or
// after the tag itself when self-closing); -1 when no end tag follows.
// Elements of the same name must not nest, which holds for every part edited.
qsizetype elementEnd(const QString &xml, const Tag &t);
// The position of the element's end tag ('<' of "</name>"), or -1.
qsizetype endTagBegin(const QString &xml, const Tag &t);

QString escape(const QString &s);
QString unescape(const QString &s);

// Puts `prefix:` in front of every element name of a fragment written
// without prefixes; the fragment is returned unchanged for an empty prefix.
QString withPrefix(const QString &fragment, const QString &prefix);

}  // namespace workbook::xml
