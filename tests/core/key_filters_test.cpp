/*
 * Checks the key filters of number boxes, from single key codes up to real input in a QLineEdit. A
 * filter takes the key code by reference and sets it to 0 to refuse it, showing a message box. The
 * tests that send input create a dlg::DialogScript first, which records the boxes asked, so they
 * can check both the text left in the box and what the user was told. Typing, pastes, the context
 * menu and input method text are each driven through Qt events. The last test covers the strict
 * parse that catches what the filters let through.
 */
#include "core/KeyFilters.h"
#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>
#include <gtest/gtest.h>

namespace {

// Digit rows leave boxText unused, because FilterDigitKey sees the key alone and never the text
// already in the box.
enum class Filter { Decimal, Digit };

// One key press and its outcome. An accepted key comes back unchanged and a refused one comes back
// as 0, so expected is either key or 0.
struct KeyCase {
    Filter filter;
    const char *boxText;
    // A character code, not a Qt::Key value: 8 is Backspace and 13 is Enter.
    int key;
    int expected;         // the key code handed back
    const char *message;  // "" when none is shown
};

// Spelled out here instead of being taken from core, so a change of wording there fails these
// tests.
const char *const kDecimalMsg = "只能输入数字和小数点";
const char *const kPointMsg = "小数点已经存在";
const char *const kDigitMsg = "只能输入数字";

// The decimal filter refuses a point by what the box already holds: "12.5" and a lone "." both
// refuse another one, while the empty box takes it. A minus passes whatever stands before it.
const KeyCase kKeys[] = {
    {Filter::Decimal, "", '0', '0', ""},
    {Filter::Decimal, "12", '9', '9', ""},
    {Filter::Decimal, "", '.', '.', ""},  // a leading point is allowed
    {Filter::Decimal, "12.5", '.', 0, kPointMsg},
    {Filter::Decimal, ".", '.', 0, kPointMsg},
    {Filter::Decimal, "5", '-', '-', ""},  // "5-" is let through, checked when used
    {Filter::Decimal, "-", '-', '-', ""},
    {Filter::Decimal, "12.5", 8, 8, ""},
    {Filter::Decimal, "12.5", 13, 13, ""},
    {Filter::Decimal, "1", 9, 9, ""},  // Tab moves on
    {Filter::Decimal, "", 'a', 0, kDecimalMsg},
    {Filter::Decimal, "", ',', 0, kDecimalMsg},
    {Filter::Decimal, "", '+', 0, kDecimalMsg},
    {Filter::Decimal, "", ' ', 0, kDecimalMsg},
    {Filter::Decimal, "", 3, 0, kDecimalMsg},    // copy
    {Filter::Decimal, "", 22, 0, kDecimalMsg},   // paste
    {Filter::Decimal, "", 24, 0, kDecimalMsg},   // cut
    {Filter::Decimal, "", 27, 0, kDecimalMsg},   // Escape
    {Filter::Decimal, "", 0xFF11, 0, kDecimalMsg},  // full-width 1
    {Filter::Digit, "", '7', '7', ""},
    {Filter::Digit, "20", '-', '-', ""},
    {Filter::Digit, "20", 8, 8, ""},
    {Filter::Digit, "20", 13, 13, ""},
    {Filter::Digit, "20", 9, 9, ""},
    {Filter::Digit, "20", '.', 0, kDigitMsg},
    {Filter::Digit, "", 'x', 0, kDigitMsg},
    {Filter::Digit, "", 22, 0, kDigitMsg},
    {Filter::Digit, "", 0xFF12, 0, kDigitMsg},
};

TEST(KeyFilters, AcceptOrRefuseEachKeyWithItsMessage) {
    for (const KeyCase &c : kKeys) {
        // A new script for each row, so asked() counts the boxes of this key only.
        dlg::DialogScript script;
        int key = c.key;
        if (c.filter == Filter::Decimal)
            core::FilterDecimalKey(key, QString::fromUtf8(c.boxText));
        else
            core::FilterDigitKey(key);
        const QString what = QStringLiteral("key %1 on \"%2\"").arg(c.key).arg(QString::fromUtf8(c.boxText));
        EXPECT_EQ(key, c.expected) << what.toStdString();
        // An empty message starts with the terminating NUL, so the row expects no box at all. The
        // count is asserted before last() is dereferenced, since without a box there may be
        // nothing to point to.
        if (*c.message) {
            ASSERT_EQ(script.asked().size(), 1u) << what.toStdString();
            EXPECT_EQ(script.last()->text, QString::fromUtf8(c.message)) << what.toStdString();
            EXPECT_EQ(script.last()->buttons, dlg::vbOKOnly);  // plain box, no icon
            EXPECT_EQ(script.last()->title, dlg::kDefaultTitle);
        } else {
            EXPECT_TRUE(script.asked().empty()) << what.toStdString();
        }
    }
}

TEST(KeyFilters, DecimalBoxKeepsRefusedKeysOut) {
    QLineEdit box;
    core::installDecimalKeyFilter(&box);
    dlg::DialogScript script;
    QTest::keyClicks(&box, QStringLiteral("12.5.3a-"));
    EXPECT_EQ(box.text(), QStringLiteral("12.53-"));
    // Of "12.5.3a-" the second point and the letter are refused, each with its own box, in the
    // order typed.
    EXPECT_EQ(script.texts(), QStringList({QString::fromUtf8(kPointMsg), QString::fromUtf8(kDecimalMsg)}));

    // The whole text selected does not let a second point replace it.
    box.setText(QStringLiteral("12.5"));
    box.selectAll();
    script.clear();
    QTest::keyClick(&box, Qt::Key_Period);
    EXPECT_EQ(box.text(), QStringLiteral("12.5"));
    EXPECT_EQ(script.lastText(), QString::fromUtf8(kPointMsg));

    // Editing keys without a character pass; Backspace is a character.
    script.clear();
    // End and Left put the cursor between the point and the 5, so Backspace removes the point and
    // "12.5" becomes "125".
    QTest::keyClick(&box, Qt::Key_End);
    QTest::keyClick(&box, Qt::Key_Left);
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.text(), QStringLiteral("125"));
    EXPECT_TRUE(script.asked().empty());
}

// Select all, copy, cut, undo and the moving keys edit without a message,
// so the amount typed after Ctrl+A replaces the old one whole.
TEST(KeyFilters, EditingShortcutsPassWithoutAMessage) {
    QLineEdit box;
    core::installDecimalKeyFilter(&box);
    box.setText(QStringLiteral("12.5"));
    dlg::DialogScript script;
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    // The 3 replaces the selected "12.5" together with its point, so the point typed later is the
    // only one and passes.
    QTest::keyClicks(&box, QStringLiteral("300.25"));
    EXPECT_EQ(box.text(), QStringLiteral("300.25"));
    QTest::keyClick(&box, Qt::Key_Home);
    QTest::keyClick(&box, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("3"));
    QTest::keyClick(&box, Qt::Key_End);
    // Selects the last character, so the cut turns "300.25" into "300.2" and the undo brings the 5
    // back.
    QTest::keyClick(&box, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QStringLiteral("300.2"));
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QStringLiteral("300.25"));
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    // Escape is no editing key.
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_EQ(script.texts(), QStringList{QString::fromUtf8(kDecimalMsg)});
}

// A paste goes in as typed: in place of the selection, every character
// through the box's filter; the first refused one is said and leaves the
// box as it was. The context menu's paste does the same.
TEST(KeyFilters, APasteIsCheckedAsTypingIs) {
    QLineEdit amount, year;
    core::installDecimalKeyFilter(&amount);
    core::installDigitKeyFilter(&year);
    const struct {
        QLineEdit *box;
        const char *before;
        bool selectAll;
        const char *pasted;
        const char *after;
        const char *message;
    } cases[] = {
        {&amount, "12.5", true, "45.60", "45.60", ""},  // the point of the selection goes with it
        {&amount, "12", false, " 3.5\n", "123.5", ""},
        {&amount, "12.5", false, ".7", "12.5", kPointMsg},
        {&amount, "12", false, "3a4", "12", kDecimalMsg},
        {&amount, "12", false, "1,000", "12", kDecimalMsg},
        {&amount, "12", true, "９", "12", kDecimalMsg},
        {&year, "", false, "2024", "2024", ""},
        {&year, "20", true, "20.4", "20", kDigitMsg},
    };
    for (const auto &c : cases) {
        const QString what = QStringLiteral("\"%1\" into \"%2\"").arg(QString::fromUtf8(c.pasted), QString::fromUtf8(c.before));
        // setText leaves the cursor at the end with nothing selected, so without selectAll the
        // paste lands behind the old text: " 3.5\n" after "12" gives "123.5", its outer white
        // space dropped. One refused character keeps out the accepted ones before it too: "3a4"
        // adds no 3.
        c.box->setText(QString::fromUtf8(c.before));
        if (c.selectAll)
            c.box->selectAll();
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        dlg::DialogScript script;
        QTest::keyClick(c.box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(c.box->text(), QString::fromUtf8(c.after)) << what.toStdString();
        EXPECT_EQ(script.texts(), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList())
            << what.toStdString();
    }

    amount.setText(QStringLiteral("7"));
    amount.setCursorPosition(1);
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    dlg::DialogScript script;
    // The menu has to open without blocking, because sendEvent must return before the test can
    // look up the paste action and trigger it.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), amount.mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(&amount, &menuEvent);
    QMenu *menu = amount.findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    // The action is found by the shortcut shown after the tab in its text, which works whatever
    // language the label is in.
    const QString keys = QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    QAction *paste = nullptr;
    for (QAction *a : menu->actions())
        if (a->text().endsWith(keys))
            paste = a;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    EXPECT_EQ(amount.text(), QStringLiteral("7"));
    EXPECT_EQ(script.texts(), QStringList{QString::fromUtf8(kDecimalMsg)});
    menu->close();
}

// A box whose own KeyPress handler calls the filter checks pastes through
// that handler.
TEST(KeyFilters, PastesReachABoxsOwnKeyPressHandler) {
    QLineEdit box;
    // Enter bypasses the filter here; for other keys the filter changes keyAscii in place, and
    // that is how the refusal gets back to the box.
    events::onKeyPress(&box, [&box](int &keyAscii) {
        if (keyAscii != 13)
            core::FilterDecimalKey(keyAscii, &box);
    });
    // No filter is installed on this box, so this call is what brings its pastes to the handler.
    core::typePastes(&box);
    dlg::DialogScript script;
    QGuiApplication::clipboard()->setText(QStringLiteral("5a"));
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    // The 5 is acceptable alone, but the refused letter keeps the whole paste out.
    EXPECT_EQ(box.text(), QString());
    EXPECT_EQ(script.texts(), QStringList{QString::fromUtf8(kDecimalMsg)});
    QGuiApplication::clipboard()->setText(QStringLiteral("5.25"));
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QStringLiteral("5.25"));
}

// An input method commits its text in an event of its own, without key presses, so checking keys
// alone would miss it. Full-width digits are refused like letters, while plain "24" is added
// behind "20".
TEST(KeyFilters, InputMethodTextIsFilteredToo) {
    QLineEdit box;
    core::installDigitKeyFilter(&box);
    box.setText(QStringLiteral("20"));
    dlg::DialogScript script;
    QInputMethodEvent fullWidth;
    fullWidth.setCommitString(QStringLiteral("２４"));
    QCoreApplication::sendEvent(&box, &fullWidth);
    EXPECT_EQ(box.text(), QStringLiteral("20"));
    EXPECT_EQ(script.lastText(), QString::fromUtf8(kDigitMsg));

    script.clear();
    QInputMethodEvent ascii;
    ascii.setCommitString(QStringLiteral("24"));
    QCoreApplication::sendEvent(&box, &ascii);
    EXPECT_EQ(box.text(), QStringLiteral("2024"));
    EXPECT_TRUE(script.asked().empty());
}

// What the filters let through or what was pasted is checked when the value
// is used.
TEST(KeyFilters, WholeNumberParseIsStrict) {
    // Outer spaces and one leading sign are accepted. "5-" passes the key filters but is no
    // number, and the row of nines exceeds the qint64 maximum of 9223372036854775807. Failure is
    // nullopt, which keeps it apart from a valid 0.
    const struct {
        const char *text;
        std::optional<qint64> value;
    } cases[] = {
        {"2024", 2024}, {" -12 ", -12}, {"+3", 3}, {"0", 0},
        {"", std::nullopt}, {"5-", std::nullopt}, {"--", std::nullopt}, {"1.0", std::nullopt},
        {"１２", std::nullopt}, {"12a", std::nullopt}, {"1 2", std::nullopt}, {"9999999999999999999", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(core::ParseWholeNumber(QString::fromUtf8(c.text)) == c.value) << c.text;
}

}  // namespace
