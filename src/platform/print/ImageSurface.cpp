#include "platform/print/ImageSurface.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>

namespace print {

// Printed text is drawn without the fonts' optional substitutions. The CJK
// faces swap digits that follow Latin letters (the 2026 of BX2026-000043)
// for alternate glyphs that no character maps to, and the toolkit's PDF
// writer names a glyph's text only through the font's character map, so
// such digits came back from the PDF as blanks. Without the substitutions
// every glyph drawn is the glyph of its own character; scripts that need
// shaping to be legible keep it.
QFont surfaceFont(const PrintSurface::Font &f) {
    QFont font(f.name);
    font.setPointSizeF(f.size > 0 ? f.size : 9);
    font.setBold(f.bold);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

ImageSurface::ImageSurface(const QSizeF &pageMillimetres, double dotsPerInch)
    : sizeTwips_(pageMillimetres * (1440.0 / 25.4)), dpi_(dotsPerInch), page_(blankPage()) {
    painter_.begin(&page_);
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setRenderHint(QPainter::TextAntialiasing);
    painter_.setPen(QPen(Qt::black, 1));
}

ImageSurface::~ImageSurface() {
    if (painter_.isActive())
        painter_.end();
}

QImage ImageSurface::blankPage() const {
    const QSize px = (sizeTwips_ * dotsPerTwip()).toSize();
    QImage img(px, QImage::Format_ARGB32_Premultiplied);
    const int dotsPerMetre = qRound(dpi_ / 0.0254);
    img.setDotsPerMeterX(dotsPerMetre);
    img.setDotsPerMeterY(dotsPerMetre);
    img.fill(Qt::white);
    return img;
}

QPageLayout ImageSurface::pageLayout() const {
    return QPageLayout(QPageSize(sizeTwips_ / (1440.0 / 25.4), QPageSize::Millimeter), QPageLayout::Portrait,
                       QMarginsF());
}

QSizeF ImageSurface::measureTwips(const QString &text, const Font &font) const {
    const QFontMetricsF fm(surfaceFont(font), &page_);
    return QSizeF(fm.horizontalAdvance(text), fm.height()) / dotsPerTwip();
}

void ImageSurface::drawText(double x, double y, const QString &text, const Font &font) {
    const QFont f = surfaceFont(font);
    painter_.setFont(f);
    const QFontMetricsF fm(f, &page_);
    painter_.drawText(QPointF(x * dotsPerTwip(), y * dotsPerTwip() + fm.ascent()), text);
}

void ImageSurface::drawLine(double x1, double y1, double x2, double y2) {
    const double k = dotsPerTwip();
    painter_.drawLine(QPointF(x1 * k, y1 * k), QPointF(x2 * k, y2 * k));
}

void ImageSurface::newPage() {
    painter_.end();
    done_.push_back(page_);
    page_ = blankPage();
    painter_.begin(&page_);
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setRenderHint(QPainter::TextAntialiasing);
    painter_.setPen(QPen(Qt::black, 1));
}

bool ImageSurface::endDoc() { return true; }

std::vector<QImage> ImageSurface::pages() {
    painter_.end();
    std::vector<QImage> out = done_;
    out.push_back(page_);
    painter_.begin(&page_);
    painter_.setPen(QPen(Qt::black, 1));
    return out;
}

QImage ImageSurface::stackedPages(int gapPx) {
    const std::vector<QImage> all = pages();
    QImage out(all[0].width(), int(all.size()) * (all[0].height() + gapPx) - gapPx, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::lightGray);
    QPainter p(&out);
    int y = 0;
    for (const QImage &img : all) {
        p.drawImage(0, y, img);
        y += img.height() + gapPx;
    }
    return out;
}

}  // namespace print
