#include "platform/print/PdfText.h"

#include <QRegularExpression>
#include <utility>

namespace print {

namespace {

bool isRadical(uint u) { return (u >= 0x2E80 && u <= 0x2EFF) || (u >= 0x2F00 && u <= 0x2FDF); }

// The ideograph a radical stands for: the Kangxi radicals by their
// compatibility form, the supplementary radicals (simplified forms among
// them: 长 of 处长, 门 of 部门, 见 of 意见) by a table; 0 for none.
char16_t ideographOf(uint radical) {
    static const std::pair<char16_t, char16_t> supplement[] = {
        {0x2E8C, 0x5C0F}, {0x2E97, 0x5FC3}, {0x2E9D, 0x6708}, {0x2EA0, 0x6C11}, {0x2EA8, 0x72AD},
        {0x2EC4, 0x897F}, {0x2EC5, 0x89C1}, {0x2EC6, 0x89D2}, {0x2EC8, 0x8BA0}, {0x2EC9, 0x8D1D},
        {0x2ECB, 0x8F66}, {0x2ECD, 0x8FB6}, {0x2ED0, 0x9485}, {0x2ED1, 0x9577}, {0x2ED3, 0x957F},
        {0x2ED4, 0x95E8}, {0x2ED6, 0x961D}, {0x2ED8, 0x9752}, {0x2ED9, 0x97E6}, {0x2EDA, 0x9875},
        {0x2EDB, 0x98CE}, {0x2EDC, 0x98DE}, {0x2EDD, 0x98DF}, {0x2EE0, 0x9963}, {0x2EE2, 0x9A6C},
        {0x2EE3, 0x9AA8}, {0x2EE4, 0x9B3C}, {0x2EE5, 0x9C7C}, {0x2EE6, 0x9E1F}, {0x2EE7, 0x5364},
        {0x2EE8, 0x9EA6}, {0x2EE9, 0x9EC4}, {0x2EEA, 0x9EFE}, {0x2EEC, 0x9F50}, {0x2EEE, 0x9F7F},
        {0x2EF0, 0x9F99}, {0x2EF3, 0x9F9F}};
    for (const auto &[r, ideograph] : supplement)
        if (r == radical)
            return ideograph;
    const QString compatible = QString(QChar(char16_t(radical))).normalized(QString::NormalizationForm_KC);
    return compatible.size() == 1 && compatible[0].unicode() != radical ? compatible[0].unicode() : 0;
}

// Rewrites one four-digit hexadecimal code at `at` when it is a radical with
// an ideograph of its own.
int fixCode(QByteArray &pdf, qsizetype at) {
    bool ok = false;
    const uint u = QByteArray(pdf.constData() + at, 4).toUInt(&ok, 16);
    const char16_t ideograph = ok && isRadical(u) ? ideographOf(u) : 0;
    if (!ideograph)
        return 0;
    const QByteArray hex = QByteArray::number(ideograph, 16).toUpper().rightJustified(4, '0');
    pdf.replace(at, 4, hex);
    return 1;
}

// The text codes of one glyph-to-text table: the targets of "<g> <g> <u>"
// (one glyph; a run of glyphs would change meaning), of "[<u> ...]" arrays
// and of "<g> <u>" pairs.
int fixTable(QByteArray &pdf, qsizetype begin, qsizetype end) {
    static const QRegularExpression single(QStringLiteral("^<([0-9A-F]{4})> <([0-9A-F]{4})> <[0-9A-F]{4}>$"));
    static const QRegularExpression array(QStringLiteral("^<[0-9A-F]{4}> <[0-9A-F]{4}> \\["));
    static const QRegularExpression pair(QStringLiteral("^<[0-9A-F]{4}> <[0-9A-F]{4}>$"));
    int changed = 0;
    qsizetype lineStart = begin;
    while (lineStart < end) {
        qsizetype lineEnd = pdf.indexOf('\n', lineStart);
        if (lineEnd < 0 || lineEnd > end)
            lineEnd = end;
        const QString line = QString::fromLatin1(pdf.mid(lineStart, lineEnd - lineStart)).trimmed();
        if (const auto m = single.match(line); m.hasMatch() && m.captured(1) == m.captured(2)) {
            changed += fixCode(pdf, lineStart + 15);
        } else if (array.match(line).hasMatch()) {
            for (qsizetype at = pdf.indexOf('[', lineStart); at >= 0 && at < lineEnd; at = pdf.indexOf('<', at + 1))
                if (pdf.at(at) == '<')
                    changed += fixCode(pdf, at + 1);
        } else if (pair.match(line).hasMatch()) {
            changed += fixCode(pdf, lineStart + 8);
        }
        lineStart = lineEnd + 1;
    }
    return changed;
}

}  // namespace

int mapRadicalsToIdeographs(QByteArray &pdf) {
    static const QRegularExpression toUnicode(QStringLiteral("/ToUnicode (\\d+) 0 R"));
    int changed = 0;
    auto it = toUnicode.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const QByteArray object = "\n" + it.next().captured(1).toLatin1() + " 0 obj";
        const qsizetype at = pdf.indexOf(object);
        const qsizetype begin = at < 0 ? -1 : pdf.indexOf("stream\n", at);
        const qsizetype end = begin < 0 ? -1 : pdf.indexOf("endstream", begin);
        // Only a table written as text: a compressed one is left as it is.
        if (end < 0 || pdf.mid(at, begin - at).contains("/Filter"))
            continue;
        changed += fixTable(pdf, begin + 7, end);
    }
    return changed;
}

bool isWholePdf(const QByteArray &pdf) {
    const QByteArray end = pdf.trimmed();
    if (!end.endsWith("%%EOF"))
        return false;
    const qsizetype at = end.lastIndexOf("startxref");
    if (at < 0)
        return false;
    bool ok = false;
    const qint64 table = end.mid(at + 9, end.size() - 5 - at - 9).trimmed().toLongLong(&ok);
    return ok && table >= 0 && table < at && pdf.mid(table, 4) == "xref";
}

}  // namespace print
