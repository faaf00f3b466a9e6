/*
 * Draws the banner once into a fixed bitmap and stretches it to the box's width at paint time.
 * paintEvent puts the bitmap down at its natural size, then lays over it the pieces from
 * stretchCopies, which counts in twips, 15 to a pixel. The repeated strip spans pixels 590 to 610,
 * between the title's rectangle ending at 572 and the bars starting at 878, so repeating it
 * duplicates neither.
 */
#include "core/Banner.h"

#include <QLinearGradient>
#include <QPainter>

namespace core::banner {

namespace {

// Only the height changes the colour of the background, so that any
// horizontal strip of it can be repeated without a seam.
void paintBackground(QPainter &p) {
    QLinearGradient g(0, 0, 0, kHeightPx);
    g.setColorAt(0, QColor(0x2a, 0x6c, 0xb8));
    g.setColorAt(0.55, QColor(0x17, 0x4a, 0x8c));
    g.setColorAt(1, QColor(0x0e, 0x33, 0x66));
    p.fillRect(0, 0, kWidthPx, kHeightPx, g);
    p.setPen(QColor(0x9c, 0xc4, 0xee));
    p.drawLine(0, kHeightPx - 3, kWidthPx, kHeightPx - 3);
}

void paintTitle(QPainter &p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf2, 0xb8, 0x3a));
    p.drawEllipse(QRectF(14, 9, 34, 34));
    p.setBrush(QColor(0x17, 0x4a, 0x8c));
    p.drawEllipse(QRectF(22, 17, 18, 18));

    QFont name = p.font();
    name.setPixelSize(24);
    name.setBold(true);
    p.setFont(name);
    p.setPen(Qt::white);
    p.drawText(QRect(60, 4, 140, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tessaly"));
    // The painter's font is already bold and 24 pixels here, so both are set again.
    QFont sub = p.font();
    sub.setPixelSize(18);
    sub.setBold(false);
    p.setFont(sub);
    p.setPen(QColor(0xdc, 0xea, 0xfa));
    p.drawText(QRect(172, 4, 400, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("经费管理系统"));
}

// Thin rising bars at the right end; they stay readable when the right end
// is narrowed into its 4000 twips.
void paintRightEnd(QPainter &p) {
    p.setRenderHint(QPainter::Antialiasing, false);
    const int heights[] = {10, 16, 22, 28, 34};
    for (int i = 0; i < 5; ++i) {
        const int h = heights[i];
        p.fillRect(QRect(kWidthPx - 150 + i * 24, kHeightPx - 8 - h, 10, h), QColor(0x5e, 0x9c, 0xdc));
    }
}

QPixmap drawBitmap() {
    // A new QPixmap has undefined pixels; paintBackground fills them all and so must come first.
    QPixmap pm(kWidthPx, kHeightPx);
    QPainter p(&pm);
    paintBackground(p);
    paintTitle(p);
    paintRightEnd(p);
    return pm;
}

}  // namespace

const QPixmap &bitmap() {
    static const QPixmap pm = drawBitmap();
    return pm;
}

std::vector<Copy> stretchCopies(int widthTw, int heightTw) {
    std::vector<Copy> copies;
    const QRect strip(kStripLeftTw, 0, kStripWidthTw, kHeightTw);
    for (int i = 1; i <= 10000; ++i) {
        const int x = kStripLeftTw + kStripWidthTw * i;
        // At width 15420 the end piece starts at 11420: strips go to 9150 through 11250, and 11550
        // stops the loop. At 13150 or less there is no strip.
        if (widthTw - kEndWidthTw <= x)
            break;
        copies.push_back({strip, QRect(x, 0, kStripWidthTw, heightTw)});
    }
    const int pictureWidthTw = kWidthPx * 15;
    // Must come last to cover the overhang of the last strip; 6570 twips of source are squeezed
    // into 4000.
    copies.push_back({QRect(kStripLeftTw, 0, pictureWidthTw - kStripLeftTw, kHeightTw),
                      QRect(widthTw - kEndWidthTw, 0, kEndWidthTw, heightTw)});
    return copies;
}

}  // namespace core::banner

BannerBox::BannerBox(QWidget *parent) : QWidget(parent) {
    setFixedHeight(core::banner::kHeightPx);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BannerBox::paintEvent(QPaintEvent *) {
    using namespace core::banner;
    const auto px = [](const QRect &r) {
        // Dividing by 15.0 keeps fractions: 4000 twips are 266.67 pixels.
        return QRectF(r.x() / 15.0, r.y() / 15.0, r.width() / 15.0, r.height() / 15.0);
    };
    QPainter p(this);
    // With WA_OpaquePaintEvent Qt does not clear the widget first, so this fill covers whatever
    // the pieces leave.
    p.fillRect(rect(), palette().window());
    p.drawPixmap(0, 0, bitmap());
    // Pixels are copied as they are: no smoothing of the stretched parts.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const Copy &c : stretchCopies(width() * 15, height() * 15))
        p.drawPixmap(px(c.target), bitmap(), px(c.source));
}
