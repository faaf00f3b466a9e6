#include "core/KeyFilters.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QtTest>
#include <gtest/gtest.h>

namespace {

enum class Filter { Decimal, Digit };

struct KeyCase {
    Filter filter;
    const char *boxText;
    int key;
    int expected;         // the key code handed back
    const char *message;  // "" when none is shown
};

const char *const kDecimalMsg = "只能输入数字和小数点";
const char *const kPointMsg = "小数点已经存在";
const char *const kDigitMsg = "只能输入数字";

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
    {Filter::Digit, "20", '.', 0, kDigitMsg},
    {Filter::Digit, "", 'x', 0, kDigitMsg},
    {Filter::Digit, "", 22, 0, kDigitMsg},
    {Filter::Digit, "", 0xFF12, 0, kDigitMsg},
};

TEST(KeyFilters, AcceptOrRefuseEachKeyWithItsMessage) {
    for (const KeyCase &c : kKeys) {
        dlg::DialogScript script;
        int key = c.key;
        if (c.filter == Filter::Decimal)
            core::FilterDecimalKey(key, QString::fromUtf8(c.boxText));
        else
            core::FilterDigitKey(key);
        const QString what = QStringLiteral("key %1 on \"%2\"").arg(c.key).arg(QString::fromUtf8(c.boxText));
        EXPECT_EQ(key, c.expected) << what.toStdString();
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
    QTest::keyClick(&box, Qt::Key_End);
    QTest::keyClick(&box, Qt::Key_Left);
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.text(), QStringLiteral("125"));
    EXPECT_TRUE(script.asked().empty());
}

TEST(KeyFilters, PasteShortcutAndEscapeAreRefused) {
    QLineEdit box;
    core::installDecimalKeyFilter(&box);
    dlg::DialogScript script;
    QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_EQ(box.text(), QString());
    EXPECT_EQ(script.texts(), QStringList({QString::fromUtf8(kDecimalMsg), QString::fromUtf8(kDecimalMsg)}));
}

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
