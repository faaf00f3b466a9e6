/*
 * Draws the button's bevel sunken while it is checked or held down, otherwise raised, then puts
 * the picture at the top and the caption in what is left.
 */
#include "platform/ui/controls/GraphicalButton.h"

#include <QAbstractButton>
#include <QStyleOptionButton>
#include <QStylePainter>

void paintGraphicalButton(QAbstractButton *b, const QPixmap &picture) {
    QStylePainter p(b);
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.features = QStyleOptionButton::None;
    if (b->isChecked() || b->isDown())
        opt.state |= QStyle::State_Sunken | QStyle::State_On;
    else
        opt.state |= QStyle::State_Raised;
    p.drawControl(QStyle::CE_PushButtonBevel, opt);
    QRect r = b->rect().adjusted(3, 3, -3, -3);
    if (!picture.isNull()) {
        // Width and height are limited separately, so a picture too large is squeezed to fit
        // without keeping its proportions; a smaller one keeps its size.
        const QSize s = picture.size().boundedTo(r.size());
        const QRect pic(r.center().x() - s.width() / 2, r.top(), s.width(), s.height());
        p.drawPixmap(pic, picture);
        r.setTop(pic.bottom() + 2);
    }
    p.drawItemText(r, picture.isNull() ? Qt::AlignCenter : Qt::AlignHCenter | Qt::AlignTop, b->palette(),
                   b->isEnabled(), b->text(), QPalette::ButtonText);
}
