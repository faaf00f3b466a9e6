/*
 * Each drawing call becomes an entry in one list, in call order, and nothing is painted; the
 * queries read that list back. A running page number stamps every entry and moves on only after
 * the entry for a new page is stored, and counting or filtering by page relies on that order.
 */
#include "platform/print/RecordingSurface.h"

namespace print {

RecordingSurface::RecordingSurface(double widthTwips, double heightTwips) : size_(widthTwips, heightTwips) {}

// 20 twips to the point.
QPageLayout RecordingSurface::pageLayout() const {
    // The default 11000 x 15800 twips come out as 550 x 790 points. ExactMatch keeps Qt from
    // swapping in a standard size that is merely close.
    return QPageLayout(QPageSize(size_ / 20.0, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF());
}

void RecordingSurface::setPageLayout(const QPageLayout &layout) {
    size_ = layout.paintRect(QPageLayout::Point).size() * 20.0;
}

QSizeF RecordingSurface::measureTwips(const QString &text, const Font &font) const {
    double w = 0;
    // Counts UTF-16 units, so a surrogate pair is as wide as two characters. At 9 points "A中" is
    // 90 + 180 = 270 wide; an empty text is 0 wide but still one line high.
    for (QChar ch : text)
        w += charWidth(ch, font.size);
    return {w, lineHeight(font.size)};
}

void RecordingSurface::drawText(double x, double y, const QString &text, const Font &font) {
    Op op;
    op.kind = Op::Text;
    op.page = page_;
    op.x = x;
    op.y = y;
    op.text = text;
    op.font = font;
    ops_.push_back(op);
}

void RecordingSurface::drawLine(double x1, double y1, double x2, double y2) {
    Op op;
    op.kind = Op::Line;
    op.page = page_;
    op.x = x1;
    op.y = y1;
    op.x2 = x2;
    op.y2 = y2;
    ops_.push_back(op);
}

void RecordingSurface::newPage() {
    Op op;
    op.kind = Op::NewPage;
    op.page = page_;
    ops_.push_back(op);
    ++page_;
}

bool RecordingSurface::endDoc() {
    Op op;
    op.kind = Op::EndDoc;
    op.page = page_;
    ops_.push_back(op);
    return true;
}

int RecordingSurface::pageCount() const {
    if (ops_.empty())
        return 0;
    // A new-page entry carries the page it closed: after one text and one new page the last entry
    // says 1 and the count is 2.
    return ops_.back().kind == Op::NewPage ? ops_.back().page + 1 : ops_.back().page;
}

bool RecordingSurface::ended() const { return !ops_.empty() && ops_.back().kind == Op::EndDoc; }

namespace {
std::vector<RecordingSurface::Op> ofKind(const std::vector<RecordingSurface::Op> &ops, RecordingSurface::Op::Kind k,
                                         int page) {
    std::vector<RecordingSurface::Op> out;
    for (const auto &op : ops)
        if (op.kind == k && (page == 0 || op.page == page))
            out.push_back(op);
    return out;
}
}  // namespace

std::vector<RecordingSurface::Op> RecordingSurface::texts(int page) const { return ofKind(ops_, Op::Text, page); }

std::vector<RecordingSurface::Op> RecordingSurface::lines(int page) const { return ofKind(ops_, Op::Line, page); }

QStringList RecordingSurface::textStrings(int page) const {
    QStringList out;
    for (const Op &op : texts(page))
        out << op.text;
    return out;
}

// The pointer leads into the record itself, so a later drawing call or clear() can leave it
// dangling.
const RecordingSurface::Op *RecordingSurface::findText(const QString &text, int page) const {
    for (const Op &op : ops_)
        if (op.kind == Op::Text && op.text == text && (page == 0 || op.page == page))
            return &op;
    return nullptr;
}

}  // namespace print
