/*
 * Hands mouse and key events to QTreeWidget and adds signals around them: mouse signals follow the
 * tree's own handling, KeyPress comes before it.
 */
#include "platform/ui/controls/ItemTreeWidget.h"

#include "platform/ui/controls/ControlEvents.h"

#include <QKeyEvent>
#include <QMouseEvent>

void ItemTreeWidget::mouseReleaseEvent(QMouseEvent *e) {
    QTreeWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton)
        emit Click();
}

void ItemTreeWidget::mouseDoubleClickEvent(QMouseEvent *e) {
    QTreeWidget::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton)
        emit DblClick();
}

void ItemTreeWidget::keyPressEvent(QKeyEvent *e) {
    int ascii = vbKeyAscii(e);
    if (ascii != 0) {
        // A slot gets the code by reference and can set it to 0, which drops the key before the
        // tree acts on it.
        emit KeyPress(ascii);
        if (ascii == 0)
            return;
    }
    QTreeWidgetItem *before = currentItem();
    QTreeWidget::keyPressEvent(e);
    if (currentItem() != before && currentItem())
        currentItemMovedByKey(currentItem());
}
