#pragma once
#include "core/FormKit.h"
#include "plan/PlanApprovalPathData.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/OleColor.h"
#include "platform/ui/forms/Form.h"

#include <QGroupBox>
#include <QLineEdit>

#include <QWidget>

// Measures of a control in twips for the budget system window's resize
// rules. A size that would come out negative or empty is not applied, as
// the rules ask.
namespace plan::layout {

// The row being edited, and the rows its formula or extraction names, in
// the row lists of pages 2 and 3.
inline const OleColorValue kCurrentColour = RGB(251, 226, 158);
inline const OleColorValue kNamedColour = RGB(182, 255, 255);

// A step's department and post as the step lists show them: by code where
// the department or post is gone, the post marked so that the step can be
// found and deleted.
inline QString shownDepartment(const plan::budgetsystem::PathStep &s) {
    return s.departmentName.isEmpty() ? s.departmentCode : s.departmentName;
}
inline QString shownPost(const plan::budgetsystem::PathStep &s) {
    return (s.postName.isEmpty() ? s.postCode : s.postName) +
           (s.isOrphan() ? QStringLiteral(" (部门或岗位已不存在)") : QString());
}
// Orphan steps in red from the department column on.
inline void paintStepRow(FlexGrid *grid, int row, int fromCol, const plan::budgetsystem::PathStep &s) {
    kit::paintRow(grid, row, fromCol, grid->BackColor(), s.isOrphan() ? RGB(255, 0, 0) : grid->ForeColor());
}

inline int leftTw(const QWidget *w) { return toTwips(w->x()); }
inline int topTw(const QWidget *w) { return toTwips(w->y()); }
inline int widthTw(const QWidget *w) { return toTwips(w->width()); }
inline int heightTw(const QWidget *w) { return toTwips(w->height()); }
inline void sizeTw(QWidget *w, int width, int height) {
    if (width > 0 && height > 0)
        w->resize(tw(width), tw(height));
}
inline void moveTopTw(QWidget *w, int top) {
    if (top >= 0)
        w->move(w->x(), tw(top));
}
inline void moveLeftTw(QWidget *w, int left) {
    if (left >= 0)
        w->move(tw(left), w->y());
}
// Puts the control's bottom edge `gap` above its parent's bottom.
inline void bottomAboveTw(QWidget *w, int parentHeight, int gap) { moveTopTw(w, parentHeight - gap - heightTw(w)); }

// A locked header box in the system's scroll-bar colour, 315 twips high.
inline QLineEdit *headerBox(QWidget *parent, int left, int top, int width) {
    QLineEdit *t = kit::textBox(parent, left, top, width, 315);
    t->setReadOnly(true);
    QPalette p = t->palette();
    p.setColor(QPalette::Base, OleColor(vbScrollBars));
    t->setPalette(p);
    return t;
}

// A frame with its caption at its design position, in twips.
inline QGroupBox *frame(QWidget *parent, const QString &caption, int left, int top, int width, int height) {
    auto *f = new QGroupBox(caption, parent);
    placeTw(f, left, top, width, height);
    return f;
}

// No item chosen and, in a box that takes typed text, no text either.
inline void clearCombo(ComboBox *c) {
    c->setListIndex(-1);
    if (c->isEditable())
        c->setEditText(QString());
}

}  // namespace plan::layout
