#pragma once
#include "platform/print/PrintSurface.h"

#include <QStringList>
#include <vector>

namespace print {

// A surface for tests: a page of a fixed size and plain font metrics, and a
// record of every call in twips.
//
// Metrics: a line is 25 twips per point of font size high (a 9-point line is
// 225); a character below U+0080 is 10 twips per point wide, any other
// character 20 (a 9-point "中" is 180 wide).
class RecordingSurface : public PrintSurface {
public:
    // A4 portrait less margins by default: 11000 x 15800 twips.
    explicit RecordingSurface(double widthTwips = 11000, double heightTwips = 15800);

    struct Op {
        enum Kind { Text, Line, NewPage, EndDoc };
        Kind kind = Text;
        int page = 1;            // page the call landed on, from 1
        double x = 0, y = 0;     // text: top-left; line: start
        double x2 = 0, y2 = 0;   // line end
        QString text;
        Font font;
    };

    // The page as a paper of the surface's size without margins; a new
    // layout gives the surface the printable size of its paper.
    QPageLayout pageLayout() const override;
    void setPageLayout(const QPageLayout &layout) override;

    const std::vector<Op> &ops() const { return ops_; }
    void clear() { ops_.clear(); page_ = 1; }

    // Pages in the document (1 + new pages); 0 before anything was drawn.
    int pageCount() const;
    bool ended() const;
    // Texts and lines, optionally of one page only (page 0: every page).
    std::vector<Op> texts(int page = 0) const;
    std::vector<Op> lines(int page = 0) const;
    QStringList textStrings(int page = 0) const;
    // The first text op with exactly this text, or nullptr.
    const Op *findText(const QString &text, int page = 0) const;

    static double lineHeight(double points) { return points * 25.0; }
    static double charWidth(QChar ch, double points) { return ch.unicode() < 0x80 ? points * 10.0 : points * 20.0; }

protected:
    QSizeF pageSizeTwips() const override { return size_; }
    QSizeF measureTwips(const QString &text, const Font &font) const override;
    void drawText(double x, double y, const QString &text, const Font &font) override;
    void drawLine(double x1, double y1, double x2, double y2) override;
    void newPage() override;
    bool endDoc() override;

private:
    std::vector<Op> ops_;
    QSizeF size_;
    int page_ = 1;
};

}  // namespace print
