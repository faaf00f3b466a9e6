#pragma once
#include <QTreeWidget>

class QTreeWidgetItem;

// What the tree and the list view share: the Click, DblClick and KeyPress
// events of the original controls, and moving the current item with the
// keyboard announced as a click on the item that became current.
class ItemTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;

signals:
    void Click();
    void DblClick();
    void KeyPress(int &keyAscii);

protected:
    // The current item changed by a key; announce it as the control's item click.
    virtual void currentItemMovedByKey(QTreeWidgetItem *item) = 0;

    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};
