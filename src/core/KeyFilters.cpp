#include "core/KeyFilters.h"

#include "platform/ui/dialogs/Dialogs.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>

namespace core {

namespace {

constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kPoint = 46;
constexpr int kMinus = 45;

bool isAsciiDigit(int k) { return k >= '0' && k <= '9'; }

// Refuses a key: the message in a plain box titled with the program's title.
void refuse(int &keyAscii, const QString &message) {
    dlg::MsgBox(message, dlg::vbOKOnly);
    keyAscii = 0;
}

enum class BoxKind { Decimal, Digit };

// Runs the filter of a box on one key code; false when it was refused.
bool acceptKey(BoxKind kind, int keyAscii, const QLineEdit *box) {
    int k = keyAscii;
    if (kind == BoxKind::Decimal)
        FilterDecimalKey(k, box);
    else
        FilterDigitKey(k);
    return k != 0;
}

// Shortcuts that edit without typing a character: they pass every filter
// without a message (a paste is typed in by PasteAsTyping instead).
bool isEditingShortcut(const QKeyEvent *k) {
    for (const QKeySequence::StandardKey key : {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut,
                                                QKeySequence::Undo, QKeySequence::Redo})
        if (k->matches(key))
            return true;
    return false;
}

class KeyFilter : public QObject {
public:
    KeyFilter(QLineEdit *box, BoxKind kind) : QObject(box), box_(box), kind_(kind) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        if (o != box_)
            return false;
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            if (isEditingShortcut(k))
                return false;
            const auto code = keyAsciiOf(k->key(), k->modifiers(), k->text());
            return code && !acceptKey(kind_, *code, box_);
        }
        if (e->type() == QEvent::InputMethod) {
            // Text from an input method arrives without key presses: each
            // of its characters must pass as a typed key would.
            auto *im = static_cast<QInputMethodEvent *>(e);
            for (QChar c : im->commitString()) {
                if (!acceptKey(kind_, c.unicode(), box_)) {
                    QInputMethodEvent dropped;  // ends the composition, inserts nothing
                    QCoreApplication::sendEvent(box_, &dropped);
                    return true;
                }
            }
        }
        return false;
    }

private:
    QLineEdit *box_;
    BoxKind kind_;
};

// Pasted text goes into the box as if typed, key by key, through every key
// filter and KeyPress handler of the box, in place of the selection. The
// first key refused (with its message) puts back the text as it was, so a
// paste goes in whole or not at all. Blanks and line ends around the text
// are left out.
void typeIn(QLineEdit *box, const QString &pasted) {
    const QString before = box->text();
    const int start = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
    const int length = box->hasSelectedText() ? int(box->selectedText().size()) : 0;
    if (length > 0)
        box->del();
    QPointer<QLineEdit> alive(box);
    for (const QChar c : pasted.trimmed()) {
        const QString was = box->text();
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(box, &key);
        if (!alive)
            return;
        if (box->text() == was) {
            box->setText(before);
            box->setSelection(start, length);
            return;
        }
    }
}

// The 粘贴 item of a text box's standard context menu: named so by newer
// toolkits, otherwise known by the paste keys shown after its text.
QAction *pasteActionOf(const QMenu *menu) {
    const QString keys = QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction *a : menu->actions())
        if (a->objectName() == QStringLiteral("edit-paste") || a->text().endsWith(keys))
            return a;
    return nullptr;
}

// Every way of pasting into a box (the paste keys, the context menu's
// 粘贴, the middle button's selection) types the text in; dropping text on
// the box is off.
class PasteAsTyping : public QObject {
public:
    explicit PasteAsTyping(QLineEdit *box) : QObject(box), box_(box) { box->setAcceptDrops(false); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        if (o != box_ || box_->isReadOnly())
            return false;
        switch (e->type()) {
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent *>(e)->matches(QKeySequence::Paste))
                return false;
            typeIn(box_, QGuiApplication::clipboard()->text());
            return true;
        case QEvent::ContextMenu: {
            QMenu *menu = box_->createStandardContextMenu();
            if (QAction *paste = pasteActionOf(menu)) {
                paste->disconnect();
                QPointer<QLineEdit> box(box_);
                connect(paste, &QAction::triggered, box_,
                        [box] { if (box) typeIn(box, QGuiApplication::clipboard()->text()); });
            }
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(static_cast<QContextMenuEvent *>(e)->globalPos());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            QClipboard *clipboard = QGuiApplication::clipboard();
            if (static_cast<QMouseEvent *>(e)->button() != Qt::MiddleButton || !clipboard->supportsSelection())
                return false;
            box_->deselect();
            typeIn(box_, clipboard->text(QClipboard::Selection));
            return true;
        }
        default: return false;
        }
    }

private:
    QLineEdit *box_;
};

}  // namespace

void FilterDecimalKey(int &keyAscii, const QString &boxText) {
    const int k = keyAscii;
    if (k == kTab)
        return;
    if (!(isAsciiDigit(k) || k == kBackspace || k == kPoint || k == kEnter || k == kMinus)) {
        refuse(keyAscii, QStringLiteral("只能输入数字和小数点"));
        return;
    }
    if (k == kPoint && boxText.contains(QLatin1Char('.')))
        refuse(keyAscii, QStringLiteral("小数点已经存在"));
}

void FilterDecimalKey(int &keyAscii, const QLineEdit *box) {
    FilterDecimalKey(keyAscii, box ? box->text() : QString());
}

void FilterDigitKey(int &keyAscii) {
    const int k = keyAscii;
    if (!(isAsciiDigit(k) || k == kBackspace || k == kTab || k == kEnter || k == kMinus))
        refuse(keyAscii, QStringLiteral("只能输入数字"));
}

std::optional<int> keyAsciiOf(int key, Qt::KeyboardModifiers modifiers, const QString &text) {
    switch (key) {
    case Qt::Key_Backspace: return kBackspace;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kEnter;
    case Qt::Key_Escape: return 27;
    default: break;
    }
    // Control with a letter gives the control codes (copy 3, paste 22, cut 24).
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 1;
    if (text.isEmpty() || text.at(0).unicode() < 32 || text.at(0).unicode() == 127)
        return std::nullopt;
    return text.at(0).unicode();
}

void typePastes(QLineEdit *box) { box->installEventFilter(new PasteAsTyping(box)); }

void installDecimalKeyFilter(QLineEdit *box) {
    box->installEventFilter(new KeyFilter(box, BoxKind::Decimal));
    typePastes(box);
}

void installDigitKeyFilter(QLineEdit *box) {
    box->installEventFilter(new KeyFilter(box, BoxKind::Digit));
    typePastes(box);
}

std::optional<qint64> ParseWholeNumber(const QString &text) {
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?\\d{1,18}\\s*$"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

}  // namespace core
