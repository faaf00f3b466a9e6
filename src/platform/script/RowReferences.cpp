#include "platform/script/RowReferences.h"

#include <QSet>

namespace script {

namespace {

const QChar kOpen = QLatin1Char('R');
const QChar kClose = QLatin1Char('E');

QString reference(int position) { return kOpen + QString::number(position) + kClose; }

// A plain row number: digits only, no sign, above 0.
int rowNumber(const QString &digits) {
    if (digits.isEmpty())
        return 0;
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? n : 0;
}

// The pieces after each "R" of a formula: the text before the first "R" is
// no piece. `visit` gets each piece's old number (the text before its first
// "E"; null when the piece has no "E") and the text after that "E".
template <class Visit>
void forEachReference(const QString &formula, Visit visit) {
    const QStringList pieces = formula.split(kOpen);
    for (int i = 1; i < pieces.size(); ++i) {
        const QString &piece = pieces[i];
        const int e = piece.indexOf(kClose);
        if (e < 0)
            visit(piece, QString(), piece, false);
        else
            visit(piece, piece.left(e), piece.mid(e + 1), true);
    }
}

}  // namespace

Renumbering renumberingOf(const std::vector<NumberedRow> &rows) {
    Renumbering out;
    out.reserve(int(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QString &old = rows[i].oldNumber;
        if (!old.isEmpty() && !out.contains(old))
            out.insert(old, int(i) + 1);
    }
    return out;
}

QString 新提取行(const QString &ref, const Renumbering &positions) {
    if (ref.size() < 2)
        return QString();
    const int p = positions.value(ref.mid(1, ref.size() - 2), 0);
    return p > 0 ? reference(p) : QString();
}

QString 新公式(const QString &formula, const Renumbering &positions) {
    const int firstR = formula.indexOf(kOpen);
    if (firstR < 0)
        return formula;
    QString out = formula.left(firstR);
    forEachReference(formula, [&](const QString &piece, const QString &old, const QString &rest, bool closed) {
        if (!closed || old.isEmpty()) {
            out += kOpen + piece;  // no reference: as written
            return;
        }
        const int p = positions.value(old, 0);
        out += p > 0 ? reference(p) + rest : QStringLiteral("0") + rest;
    });
    return out;
}

void 公式更新(std::vector<NumberedRow> &rows) {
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
    forEachReference(formula, [&](const QString &, const QString &old, const QString &, bool closed) {
        if (const int n = closed ? rowNumber(old) : 0; n > 0)
            out.push_back(n);
    });
    return out;
}

int extractionRow(const QString &ref) {
    if (ref.size() < 3 || ref.front() != kOpen || ref.back() != kClose)
        return 0;
    return rowNumber(ref.mid(1, ref.size() - 2));
}

std::vector<int> loopThrough(int row, const RowLinks &links) {
    const int n = int(links.size());
    if (row < 1 || row > n)
        return {};
    // Depth-first from the row, remembering how each row was reached, until
    // a link leads back to the row.
    std::vector<int> cameFrom(std::size_t(n) + 1, 0);
    std::vector<int> stack{row};
    QSet<int> seen{row};
    while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        for (int next : links[std::size_t(at) - 1]) {
            if (next < 1 || next > n)
                continue;
            if (next == row) {
                std::vector<int> path{row};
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
