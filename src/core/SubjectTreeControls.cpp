/*
 * Creates the controls as children of the given window and hands them back through reference
 * parameters. No signal is connected here, so the clicks do nothing until they are wired
 * elsewhere.
 */
#include "core/SubjectTreeControls.h"

#include "core/FormKit.h"
#include "platform/ui/controls/OleColor.h"
#include "platform/ui/controls/TreeView.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace core {

namespace {

QLineEdit *lockedBox(QWidget *parent, int left, int top) {
    QLineEdit *box = kit::textBox(parent, left, top, 2115, 285);
    box->setReadOnly(true);
    // Changed on a copy, since palette() gives read-only access; only the Base role turns grey.
    QPalette p = box->palette();
    p.setColor(QPalette::Base, OleColor(vbScrollBars));
    box->setPalette(p);
    return box;
}

}  // namespace

void placeSubjectTreeControls(QWidget *window, int treeWidthTw, const QString &closeCaption, TreeView *&tree,
                              QLabel *(&labels)[2], QLineEdit *(&boxes)[2], QPushButton *&choose,
                              QPushButton *&close) {
    tree = new TreeView(window);
    placeTw(tree, 60, 60, treeWidthTw, 5685);
    // The only icon in the list, and so the picture 1 that fillSubjectTree names for every node.
    tree->setImages({window->style()->standardIcon(QStyle::SP_FileIcon)});
    labels[0] = kit::label(window, QStringLiteral("代码"), 210, 5910);
    boxes[0] = lockedBox(window, 660, 5850);
    labels[1] = kit::label(window, QStringLiteral("名称"), 210, 6240);
    boxes[1] = lockedBox(window, 660, 6180);
    choose = kit::button(window, QStringLiteral("选择"), 4050, 6180, 1000, 315);
    close = kit::button(window, closeCaption, 5100, 6180, 1000, 315);
}

}  // namespace core
