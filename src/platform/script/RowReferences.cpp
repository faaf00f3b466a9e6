/*
 * Finds row references in formula text, rewrites them to new positions and searches row links for
 * loops. readRowReference alone decides what counts as a reference; scanReferences uses it to cut
 * a formula into plain runs and references, and the functions that rewrite, list or measure
 * references each supply their own callbacks. Rewriting looks numbers up in the map from
 * renumberingOf, which must be built while the rows still carry their old numbers. loopThrough
 * works on row numbers alone and reads no text.
 */
#include "platform/script/RowReferences.h"

#include <QSet>
#include <algorithm>

namespace script {

namespace {

const QChar kOpen = QLatin1Char('R');
const QChar kClose = QLatin1Char('E');

// ASCII digits only; QChar::isDigit would also accept the digits of other scripts.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

QString reference(int position) { return kOpen + QString::number(position) + kClose; }

// Walks the text: `plain` gets each run of text that is no reference (an
// "R" that opens none included), `visit` each reference with its text.
template <class Plain, class Visit>
void scanReferences(QStringView text, Plain plain, Visit visit) {
    // Start of the text not yet handed to `plain`. A faulty reference moves only `i`, so its text
    // joins the next plain run: "R1+R2E" gives plain "R1+", then the reference "R2E".
    qsizetype from = 0;
    for (qsizetype i = text.indexOf(kOpen); i >= 0; i = text.indexOf(kOpen, i)) {
        const RowReference ref = readRowReference(text, int(i));
        if (!ref.isReference()) {
            // Resumes just past the "R", so that in "RR2E" the second "R" is still tried.
            i = ref.end;
            continue;
        }
        if (i > from)
            plain(text.mid(from, i - from));
        visit(ref, text.mid(i, ref.end - i));
        from = i = ref.end;
    }
    if (from < text.size())
        plain(text.mid(from));
}

}  // namespace

RowReference readRowReference(QStringView text, int at) {
    RowReference ref;
    ref.end = at + 1;
    int i = at + 1;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    const QStringView digits = text.mid(at + 1, i - at - 1);
    // Tested before the leading zero, so a LeadingZero result guarantees a closing "E", which
    // faultOfReference relies on.
    if (i >= text.size() || text[i] != kClose) {
        ref.kind = RowReference::Unclosed;
        return ref;
    }
    if (digits.size() > 1 && digits.front() == QLatin1Char('0')) {
        ref.kind = RowReference::LeadingZero;
        return ref;
    }
    ref.end = i + 1;
    if (digits.isEmpty()) {
        ref.kind = RowReference::Unnumbered;
        return ref;
    }
    bool ok = false;
    // Digits beyond the range of int ("R99999999999E") still make a Numbered reference, with row
    // -1, so a formula counts it as zero instead of keeping it as text.
    const int row = digits.toInt(&ok);
    ref.kind = RowReference::Numbered;
    ref.row = ok ? row : -1;
    return ref;
}

QString faultOfReference(QStringView text, int at, const RowReference &ref) {
    switch (ref.kind) {
    case RowReference::Unclosed:
        return QStringLiteral("第%1个字符起的行号缺少结尾的“E”").arg(at + 1);
    case RowReference::LeadingZero: {
        // Only digits stand between the "R" and its "E" here, so the first "E" found is the
        // closing one.
        const qsizetype e = text.indexOf(kClose, at);
        return QStringLiteral("行号“%1”不正确").arg(text.mid(at, e - at + 1));
    }
    default:
        return QString();
    }
}

Renumbering renumberingOf(const std::vector<NumberedRow> &rows) {
    Renumbering out;
    out.reserve(int(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QString &old = rows[i].oldNumber;
        // The first row with a number keeps it; a later duplicate must not overwrite its position.
        if (!old.isEmpty() && !out.contains(old))
            out.insert(old, int(i) + 1);
    }
    return out;
}

QString 新提取行(const QString &ref, const Renumbering &positions) {
    const int old = extractionRow(ref);
    // Positions start at 1, so 0 can stand for "not found". The key is the number written afresh,
    // so an old number stored as "07" would never match.
    const int p = old > 0 ? positions.value(QString::number(old), 0) : 0;
    return p > 0 ? reference(p) : QString();
}

// One pass over the old text, so a new number is never mapped again: with 1 and 2 swapped,
// "R1E-R2E" becomes "R2E-R1E". With only 2 -> 1 in the map, "R2E+R5E*2" becomes "R1E+0*2".
QString 新公式(const QString &formula, const Renumbering &positions) {
    QString out;
    out.reserve(formula.size());
    scanReferences(
        formula, [&](QStringView plain) { out += plain; },
        [&](const RowReference &ref, QStringView written) {
            if (ref.kind != RowReference::Numbered) {
                out += written;  // "RE" names no number: as written
                return;
            }
            // A row that is gone (or a number no row ever carried) counts zero.
            const int p = ref.row > 0 ? positions.value(QString::number(ref.row), 0) : 0;
            out += p > 0 ? reference(p) : QStringLiteral("0");
        });
    return out;
}

void 公式更新(std::vector<NumberedRow> &rows) {
    // Built once for all rows. Running this again before the old numbers are refreshed would map
    // the new positions a second time.
    const Renumbering positions = renumberingOf(rows);
    for (NumberedRow &r : rows) {
        if (!r.extraction.isEmpty())
            r.extraction = 新提取行(r.extraction, positions);
        if (!r.formula.isEmpty())
            r.formula = 新公式(r.formula, positions);
    }
}

std::vector<int> referencedRows(const QString &formula) {
    std::vector<int> out;
    scanReferences(
        formula, [](QStringView) {},
        [&](const RowReference &ref, QStringView) {
            // Repeats are kept: "R2E+R2E" gives {2, 2}.
            if (ref.kind == RowReference::Numbered && ref.row > 0)
                out.push_back(ref.row);
        });
    return out;
}

int extractionRow(const QString &ref) {
    if (!ref.startsWith(kOpen))
        return 0;
    const RowReference r = readRowReference(ref, 0);
    // The end must meet the end of the text, which refuses "R12E+1".
    return r.kind == RowReference::Numbered && r.end == ref.size() && r.row > 0 ? r.row : 0;
}

int longestRenumbering(QStringView formula, int rows) {
    // Renumbered, a reference names one of the rows, or becomes "0" when its
    // row is gone.
    const int longest = int(reference(std::clamp(rows, 1, kMaxRowNumber)).size());
    // Starts from the present length and adds only growth. For "R1E+R12E" (8 characters) and 150
    // rows the longest reference is "R150E", so 2 and 1 are added, giving 11.
    int length = int(formula.size());
    scanReferences(
        formula, [](QStringView) {},
        [&](const RowReference &ref, QStringView written) {
            if (ref.kind == RowReference::Numbered)
                length += std::max<int>(0, longest - int(written.size()));
        });
    return length;
}

std::vector<int> loopThrough(int row, const RowLinks &links) {
    const int n = int(links.size());
    if (row < 1 || row > n)
        return {};
    // Depth-first from the row, remembering how each row was reached, until
    // a link leads back to the row.
    std::vector<int> cameFrom(std::size_t(n) + 1, 0);
    std::vector<int> stack{row};
    // A row enters the stack at most once, so the search ends even when the links hold loops that
    // do not pass through `row`.
    QSet<int> seen{row};
    while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        for (int next : links[std::size_t(at) - 1]) {
            if (next < 1 || next > n)
                continue;
            // Tested before `seen`, which holds `row` from the start and would otherwise hide the
            // link that closes the loop.
            if (next == row) {
                std::vector<int> path{row};
                // Walks back from the last row, inserting each behind the first entry so that the
                // path reads forwards: for 3 -> 5 -> 7 -> 3 it grows {3, 7}, {3, 5, 7}, then 3 is
                // appended. A row that links to itself skips this loop.
                for (int r = at; r != row; r = cameFrom[std::size_t(r)])
                    path.insert(path.begin() + 1, r);
                path.push_back(row);
                return path;
            }
            if (!seen.contains(next)) {
                seen.insert(next);
                cameFrom[std::size_t(next)] = at;
                stack.push_back(next);
            }
        }
    }
    return {};
}

}  // namespace script
