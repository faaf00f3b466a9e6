/*
 * Gives windows their shared building blocks: controls placed in twips, length limits taken from
 * database columns, fitted labels, progress and wait-cursor guards, and the standard messages
 * about writes. Most are free functions that keep no state of their own; what has to last is kept
 * with the control, such as the design font showAmount stores on its label or the handler
 * limitChars connects to its box. Hourglass and ProgressPacer work by scope and finish their job
 * in the destructor.
 */
#include "core/FormKit.h"

#include "core/KeyFilters.h"
#include "platform/db/Db.h"
#include "platform/db/TextLengths.h"
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QApplication>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace kit {

QPushButton *button(QWidget *parent, const QString &caption, int left, int top, int width, int height) {
    // The parent owns the control, here and in the builders below, so callers do not delete it.
    auto *b = new QPushButton(caption, parent);
    placeTw(b, left, top, width, height);
    return b;
}

QLabel *label(QWidget *parent, const QString &caption, int left, int top, int width, int height) {
    auto *l = new QLabel(caption, parent);
    placeTw(l, left, top, width, height);
    return l;
}

QLabel *label(QWidget *parent, const QString &caption, int left, int top) {
    auto *l = new QLabel(caption, parent);
    // Sized once, to the caption given here; a longer text set later does not widen the label.
    l->adjustSize();
    l->move(tw(left), tw(top));
    return l;
}

QLabel *label(QWidget *parent, const QString &caption, const QFont &font, int left, int top) {
    auto *l = new QLabel(caption, parent);
    // The font has to be set before adjustSize, which measures the text with it.
    l->setFont(font);
    l->adjustSize();
    l->move(tw(left), tw(top));
    return l;
}

QLineEdit *textBox(QWidget *parent, int left, int top, int width, int height) {
    auto *t = new QLineEdit(parent);
    placeTw(t, left, top, width, height);
    return t;
}

namespace {

// What is typed or pasted beyond `maxChars` is dropped from the insertion.
void limitChars(QPlainTextEdit *t, int maxChars) {
    // Removing the overflow raises textChanged again; that inner call finds nothing over and
    // returns. The box is also the connection's context, so the handler goes with it.
    QObject::connect(t, &QPlainTextEdit::textChanged, t, [t, maxChars] {
        const int over = int(t->toPlainText().size()) - maxChars;
        if (over <= 0)
            return;
        // The overflow goes from the end of what was just put in; text set
        // whole (the cursor at its start) loses its tail.
        QTextCursor c = t->textCursor();
        // With a limit of 10, pasting 5 characters after the third of 8 gives 13 with the cursor
        // at 8: the 3 before it go, and the old text stays whole. With the cursor at 0 there is
        // nothing before it to remove, so the end is cut.
        if (c.position() < over)
            c.movePosition(QTextCursor::End);
        // An existing selection would move the anchor, and more or less than the overflow would be
        // removed.
        c.clearSelection();
        c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, over);
        c.removeSelectedText();
    });
}

}  // namespace

QPlainTextEdit *notesBox(QWidget *parent, int left, int top, int width, int height, int maxChars) {
    auto *t = new QPlainTextEdit(parent);
    placeTw(t, left, top, width, height);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    limitChars(t, maxChars);
    return t;
}

void limitToColumn(QLineEdit *box, const QString &table, const QString &column, const QString &caption) {
    db::nameColumnBox(table, column, caption);
    // Zero or less means no limit here; passed on as a maximum length, 0 would block all input.
    if (const int max = db::columnLength(db::Db::shared(), table, column); max > 0)
        box->setMaxLength(max);
}

void limitToColumn(QPlainTextEdit *box, const QString &table, const QString &column, const QString &caption) {
    db::nameColumnBox(table, column, caption);
    // Adds to a limit the box already has from notesBox; the smaller one decides.
    if (const int max = db::columnLength(db::Db::shared(), table, column); max > 0)
        limitChars(box, max);
}

void showAmount(QLabel *label, const QString &text) {
    constexpr double kSmallestPoints = 7;
    // The font at the first call is kept on the label, and each later call starts from it, so a
    // short amount after a long one is large again. A font set on the label after that first call
    // is therefore lost at the next one.
    const QString designFace = label->property("tessalyDesignFont").toString();
    QFont font = label->font();
    if (designFace.isEmpty())
        label->setProperty("tessalyDesignFont", font.toString());
    else
        font.fromString(designFace);
    const int room = label->contentsRect().width();
    // Steps of half a point: from 9 through 8.5 down to 7 at the least, as 6.5 would be below the
    // limit.
    while (QFontMetrics(font).horizontalAdvance(text) > room && font.pointSizeF() - 0.5 >= kSmallestPoints)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);
    const bool fits = QFontMetrics(font).horizontalAdvance(text) <= room;
    label->setText(fits ? text : FlexGrid::overflowMark(room, QFontMetrics(font)));
    label->setToolTip(fits ? QString() : text);
}

void styleLabel(QLabel *l, OleColorValue colour, double points, bool bold, const QString &family) {
    QFont f = l->font();
    if (!family.isEmpty())
        f.setFamily(family);
    if (points > 0)
        f.setPointSizeF(points);
    f.setBold(bold);
    l->setFont(f);
    // A caption in a larger or bold face never comes out cut: the label
    // grows to hold it (it never shrinks).
    const QSize needed = l->sizeHint();
    // A label with word wrap is left alone, as its text can break into lines instead of needing
    // the width.
    if (!l->wordWrap() && (needed.width() > l->width() || needed.height() > l->height()))
        l->resize(std::max(l->width(), needed.width()), std::max(l->height(), needed.height()));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, OleColor(colour));
    l->setPalette(p);
}

// Qt stacks override cursors, so each one set has to be restored exactly once. on_ sees to that: a
// second restore would take away the cursor of an outer Hourglass.
Hourglass::Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
Hourglass::~Hourglass() { restore(); }
void Hourglass::restore() {
    if (on_)
        QApplication::restoreOverrideCursor();
    on_ = false;
}

namespace {
// How long a value of a paced progress bar stays before the next is shown.
constexpr qint64 kProgressStepMs = 50;
}  // namespace

// Starts from the bar's present value, so a pacer that is never moved leaves the bar as it was.
ProgressPacer::ProgressPacer(QProgressBar *bar, QWidget *alsoShown)
    : bar_(bar), alsoShown_(alsoShown), value_(bar->value()) {
    sinceShown_.start();
}

// Shows the last value even if it came too soon to be drawn. The bar has to outlive the pacer.
ProgressPacer::~ProgressPacer() { bar_->setValue(value_); }

void ProgressPacer::setValue(int value) {
    value_ = value;
    // Values at 10, 30 and 60 ms: only the third is drawn, and the next not before 110 ms.
    if (sinceShown_.elapsed() >= kProgressStepMs) {
        bar_->setValue(value);
        // repaint draws at once; update would wait for the event loop, which does not run during
        // the loop being shown.
        if (alsoShown_ && alsoShown_->isVisible())
            alsoShown_->repaint();
        sinceShown_.restart();
    }
}

void paintRange(FlexGrid *grid, int row1, int col1, int row2, int col2, OleColorValue back, OleColorValue fore) {
    grid->setRangeBackColor(row1, col1, row2, col2, back);
    grid->setRangeForeColor(row1, col1, row2, col2, fore);
}

void paintRow(FlexGrid *grid, int row, int fromCol, OleColorValue back, OleColorValue fore) {
    paintRange(grid, row, fromCol, row, grid->Cols() - 1, back, fore);
}

void tellChangedMeanwhile(const QString &what) {
    dlg::MsgBox(QStringLiteral("%1已被其他用户修改或删除，数据将重新读取。").arg(what), dlg::vbInformation);
}

bool mayDiscardInput(const QString &what) {
    // Any answer but yes keeps the input.
    return dlg::MsgBox(QStringLiteral("%1的修改尚未保存，要放弃这些修改吗？").arg(what), dlg::vbYesNo) == dlg::vbYes;
}

bool tellResult(const db::WriteResult &result, const QString &what, int refusedIcon, const QString &refusedTitle) {
    switch (result.kind) {
    case db::WriteResult::Kind::Done:
        return true;
    case db::WriteResult::Kind::ChangedMeanwhile:
    case db::WriteResult::Kind::Gone:
        // For a conflict the reason holds the record's name and goes into the standard wording;
        // for a refusal it is the whole message.
        tellChangedMeanwhile(result.reason.isEmpty() ? what : result.reason);
        return false;
    case db::WriteResult::Kind::Refused:
        dlg::MsgBox(result.reason, refusedIcon, refusedTitle);
        return false;
    }
    // A kind not listed above counts as not written.
    return false;
}

QLineEdit *yearBox(QWidget *parent, int year, int left, int top, int width, int height) {
    auto *t = textBox(parent, left, top, width, height);
    t->setMaxLength(4);
    core::installDigitKeyFilter(t);
    t->setText(QString::number(year));
    return t;
}

std::optional<int> yearIn(const QLineEdit *box) {
    const QString s = box->text().trimmed();
    if (s.size() != 4)
        return std::nullopt;
    bool ok = false;
    const int y = s.toInt(&ok);
    // "0000" has four digits but gives no year.
    return ok && y > 0 ? std::optional<int>(y) : std::nullopt;
}

QString keptTyping(const QString &stored, const QString &filled, const QString &typed) {
    // Filled "A", typed "B": "B" stays while "A" is still stored, but gives way once "C" is
    // stored. A box the user did not change takes the stored value.
    return typed != filled && stored == filled ? typed : stored;
}

}  // namespace kit
