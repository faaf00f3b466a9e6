/*
 * Draws the button faces and lock picture at run time and builds the toolbar buttons, title band
 * and full-area window state that fund windows use. A button is a picture box with a caption label
 * on top, and the label's enabled flag is its only on/off state. Buttons are made first and wired
 * afterwards, because the handlers in wireToolbar keep their own copy of the list and would not
 * see one added later.
 */
#include "funds/PictureButtons.h"

#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/controls/Shape.h"
#include "platform/ui/forms/Form.h"

#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace funds {

namespace {

// The half-pixel offset centres the one-pixel outline on whole pixels: from 0.5 with width 91 it
// ends at 91.5, just inside the 92-pixel pixmap.
QPixmap drawFace(const QColor &top, const QColor &bottom) {
    QPixmap pm(92, 26);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setBrush(g);
    p.setPen(QColor(150, 170, 180));
    p.drawRoundedRect(QRectF(0.5, 0.5, pm.width() - 1, pm.height() - 1), 5, 5);
    return pm;
}

// Everything scales with the given size; a 14-pixel width gives a 2-pixel shackle. Qt counts arc
// angles in sixteenths of a degree, so 180 * 16 is the upper half circle. The body is painted last
// and starts at 0.45 of the height, covering the ends of the legs at 0.48.
QPixmap drawLock(int width, int height, const QColor &colour) {
    QPixmap pm(width, height);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width, h = height;
    QPen shackle(colour, w / 7.0);
    p.setPen(shackle);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(w * 0.25, h * 0.06, w * 0.5, h * 0.55), 0, 180 * 16);
    p.drawLine(QPointF(w * 0.25, h * 0.34), QPointF(w * 0.25, h * 0.48));
    p.drawLine(QPointF(w * 0.75, h * 0.34), QPointF(w * 0.75, h * 0.48));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(w * 0.1, h * 0.45, w * 0.8, h * 0.52), 2, 2);
    return pm;
}

}  // namespace

PictureButton makePictureButton(QWidget *parent, const QString &caption, int left, int top, int width, int height,
                                int points) {
    PictureButton b;
    b.picture = new PictureBox(parent);
    b.picture->setBorderStyle(0);
    // Stretching fits the fixed 92 x 26 face to the button's size. At 15 twips to the pixel the
    // default 1380 x 390 twips match it exactly.
    b.picture->setStretch(true);
    b.picture->setPicture(ordinaryFace());
    placeTw(b.picture, left, top, width, height);
    b.label = new QLabel(caption, b.picture);
    QFont f = b.label->font();
    f.setPointSize(points);
    b.label->setFont(f);
    b.label->setAlignment(Qt::AlignCenter);
    b.label->setStyleSheet(QStringLiteral("QLabel { color: rgb(0, 128, 128); background: transparent; }"
                                          "QLabel:disabled { color: rgb(150, 160, 160); }"));
    // Needs the picture's final size, so it comes after placeTw; no layout links the two, and
    // resizing the picture later leaves the label as it is.
    b.label->setGeometry(0, 0, b.picture->width(), b.picture->height());
    // Clicks and moves over the caption reach the button beneath it.
    b.label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without tracking, Qt reports moves only while a mouse button is held, and hovering would
    // frame nothing.
    b.picture->setMouseTracking(true);
    return b;
}

void clearFrames(const std::vector<PictureButton> &buttons) {
    for (const PictureButton &b : buttons)
        b.picture->setBorderStyle(0);
}

void wireToolbar(const std::vector<PictureButton> &buttons, QWidget *surface, std::function<void(int)> click) {
    for (int i = 0; i < int(buttons.size()); ++i) {
        const PictureButton b = buttons[size_t(i)];
        // The frames come off once the handler has returned, so the pressed button stays plain
        // until the pointer moves over it again.
        auto run = [buttons, click, i] {
            click(i);
            clearFrames(buttons);
        };
        QObject::connect(b.picture, &PictureBox::Click, b.picture, run);
        auto hover = [buttons, b](int, int, int, int) {
            if (!b.isOn())
                return;
            // Clearing the whole group first leaves at most one button framed, even when the
            // pointer jumps between neighbours without touching the surface.
            clearFrames(buttons);
            b.picture->setBorderStyle(1);
        };
        QObject::connect(b.picture, &PictureBox::MouseMove, b.picture, hover);
    }
    surface->setMouseTracking(true);
    events::onMouseMove(surface, [buttons](int, int, int, int) { clearFrames(buttons); });
}

// The faces are function-local statics, drawn on first use, because a QPixmap needs the running
// GUI application.
const QPixmap &ordinaryFace() {
    static const QPixmap pm = drawFace(QColor(250, 253, 255), QColor(214, 232, 240));
    return pm;
}

const QPixmap &lockedFace() {
    static const QPixmap pm = [] {
        QPixmap face = drawFace(QColor(255, 246, 230), QColor(240, 214, 190));
        QPainter p(&face);
        // The 16-pixel lock placed at y = 5 leaves 5 pixels above and below it in the 26-pixel
        // face.
        p.drawPixmap(6, 5, drawLock(14, 16, QColor(200, 90, 40)));
        return face;
    }();
    return pm;
}

const QPixmap &lockSymbol() {
    static const QPixmap pm = drawLock(tw(270), tw(300), QColor(200, 90, 40));
    return pm;
}

QLabel *makeTitleBand(QWidget *page, const QString &title, int width) {
    auto *band = new Shape(page);
    band->setBackStyle(1);
    band->setBackColor(RGB(192, 255, 255));
    band->setBorderStyle(vbTransparent);
    placeTw(band, 0, 0, width, 555);
    // Puts the band beneath the page's other children, so that it does not cover the title or the
    // buttons.
    band->lower();
    auto *label = new QLabel(title, page);
    QFont f = label->font();
    f.setPointSize(15);
    f.setBold(true);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: rgb(255, 128, 0); background: transparent;"));
    placeTw(label, 120, 90, 2800, 400);
    return label;
}

void frameAsMaximizedChild(Form *window) {
    QMdiSubWindow *sub = window->subWindow();
    if (!sub)
        return;
    // CustomizeWindowHint with only the title hint drops the system menu and the minimise,
    // maximise and close buttons.
    const Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (sub->windowFlags() != flags)
        sub->setWindowFlags(flags);
    // The property marks a subwindow that is already connected; without it each activation would
    // add another handler.
    if (!sub->property("tessalyKeptFull").toBool()) {
        sub->setProperty("tessalyKeptFull", true);
        // The document area restores a maximised window to its own size when
        // a window that cannot be maximised becomes active. Without a control
        // box the user could never enlarge it again, and a window larger than
        // the area would stick out of it: it keeps filling the area instead,
        // behind the window now active, until it is activated again.
        QObject::connect(sub, &QMdiSubWindow::windowStateChanged, sub, [sub](Qt::WindowStates, Qt::WindowStates now) {
            if (now & (Qt::WindowMaximized | Qt::WindowMinimized))
                return;
            // Waits for the event loop so the state change can finish first, then tests again, as
            // the window may have been maximised meanwhile. With sub as context, the call is
            // dropped if the window is destroyed before it runs.
            QTimer::singleShot(0, sub, [sub] {
                if (!sub->isMaximized() && sub->mdiArea())
                    sub->setGeometry(sub->mdiArea()->viewport()->rect());
            });
        });
    }
    if (!sub->isMaximized())
        sub->showMaximized();
}

}  // namespace funds
