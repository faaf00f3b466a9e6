// Driving a fund window as a user does: clicks on buttons, grid cells, tree
// nodes and list items, typed text, and reading rows back from the database.
#pragma once
#include "platform/db/Db.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSqlRecord>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace drive {

inline QString s(const char *text) { return QString::fromUtf8(text); }

inline void click(QWidget *w) {
    ASSERT_TRUE(w->isVisible() && w->isEnabled()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton);
}

inline void clickCell(FlexGrid *g, int r, int c) {
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                      QPoint(tw(g->ColPos(c)) + 4, tw(g->RowPos(r)) + tw(g->RowHeight(r)) / 2));
}

// The grid painted now, and the body rows it shows whole: what a grid that
// makes its rows as painted may have made.
inline int rowsInView(FlexGrid *g) {
    g->viewport()->repaint();
    int inView = 0;
    for (int r = g->FixedRows(); r < g->Rows(); ++r)
        inView += g->RowIsVisible(r) ? 1 : 0;
    return inView;
}

inline void clickNode(TreeView *t, const QString &key) {
    Node *n = t->Nodes().Item(key);
    ASSERT_NE(n, nullptr) << key.toStdString();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(n->item()).center());
}

inline QStringList items(ListBox *l) {
    QStringList out;
    for (int i = 0; i < l->ListCount(); ++i)
        out << l->List(i);
    return out;
}

inline void clickItem(ListBox *l, const QString &prefix) {
    for (int i = 0; i < l->ListCount(); ++i) {
        if (l->List(i).startsWith(prefix)) {
            QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(i)).center());
            return;
        }
    }
    FAIL() << "no item " << prefix.toStdString();
}

// Keys for plain characters; other text arrives as an input method commits it.
inline void keys(QWidget *box, const QString &text) {
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; })) {
        QTest::keyClicks(box, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}

// Replaces a box's text as a user does.
inline void type(QLineEdit *box, const QString &text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    keys(box, text);
}

inline int count(const char *sql, const QVariantList &params = {}) {
    return db::Db::shared().scalar(s(sql), params).toInt();
}

// The rows of a query, each as its values joined by blanks.
inline QStringList column(const char *sql, const QVariantList &params = {}) {
    QStringList out;
    for (const QSqlRecord &r : db::Db::shared().rows(s(sql), params)) {
        QStringList cells;
        for (int i = 0; i < r.count(); ++i)
            cells << r.value(i).toString();
        out << cells.join(QLatin1Char(' '));
    }
    return out;
}

// The cells of column `c` in every row below the header row.
inline QStringList gridColumn(FlexGrid *g, int c) {
    QStringList out;
    for (int r = 1; r < g->Rows(); ++r)
        out << g->TextMatrix(r, c);
    return out;
}

// Every cell of row `r`.
inline QStringList gridRow(FlexGrid *g, int r) {
    QStringList out;
    for (int c = 0; c < g->Cols(); ++c)
        out << g->TextMatrix(r, c);
    return out;
}

// Unloads every window a test left open.
inline void unloadAll() {
    for (Form *f : Form::loadedForms())
        f->Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace drive
