#pragma once
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TreeView;

namespace core {

// The one layout of the subject picker and the subject browser: the subject
// tree filling the window above, the code and name of the subject last
// clicked in two locked grey boxes labelled "代码" and "名称" at its foot,
// and "选择" with a closing button at the bottom right. Nodes show the
// file picture as their image 1.
//
// Creates the controls on `window` at their places in twips, into the
// window's members: the tree `treeWidthTw` wide, the closing button
// captioned `closeCaption`.
void placeSubjectTreeControls(QWidget *window, int treeWidthTw, const QString &closeCaption, TreeView *&tree,
                              QLabel *(&labels)[2], QLineEdit *(&boxes)[2], QPushButton *&choose,
                              QPushButton *&close);

}  // namespace core
