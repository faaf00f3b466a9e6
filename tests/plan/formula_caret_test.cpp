// Editing a formula token by token: what the keypad, back, del and the arrow
// buttons leave in the box and which token they select.
#include "plan/FormulaCaret.h"

#include <gtest/gtest.h>

namespace {

using plan::FormulaCaret;

// The box as text with the selection in brackets and the caret as "|".
QString shown(const FormulaCaret &c) {
    QString t = c.text;
    if (c.length == 0)
        return t.insert(c.start, QLatin1Char('|'));
    t.insert(c.start + c.length, QLatin1Char(']'));
    return t.insert(c.start, QLatin1Char('['));
}

const QString kFormula = QStringLiteral("R1E+12/R2E");

TEST(FormulaCaret, AClickSelectsTheTokenLeftOfTheCaret) {
    const struct {
        int caret;
        const char *selected;
    } cases[] = {{0, "[R1E]+12/R2E"}, {1, "[R1E]+12/R2E"}, {2, "[R1E]+12/R2E"}, {3, "[R1E]+12/R2E"},
                 {4, "R1E[+]12/R2E"}, {5, "R1E+[12]/R2E"}, {6, "R1E+[12]/R2E"}, {7, "R1E+12[/]R2E"},
                 {9, "R1E+12/[R2E]"}, {10, "R1E+12/R2E|"}};
    for (const auto &c : cases)
        EXPECT_EQ(shown(plan::selectTokenAtCaret({kFormula, c.caret, 0})), QString::fromUtf8(c.selected)) << c.caret;
    // At the start of a one-character text nothing is selected either.
    EXPECT_EQ(shown(plan::selectTokenAtCaret({QStringLiteral("5"), 0, 0})), QStringLiteral("|5"));
    EXPECT_EQ(shown(plan::selectTokenAtCaret({QString(), 0, 0})), QStringLiteral("|"));
}

TEST(FormulaCaret, KeysGoBeforeOneSelectedCharacterAndReplaceLongerSelections) {
    // The "/" selected: "3" goes in front of it, which stays.
    EXPECT_EQ(shown(plan::insertAtCaret({kFormula, 6, 1}, QStringLiteral("3"))), QStringLiteral("R1E+123|/R2E"));
    // 12 selected: replaced.
    EXPECT_EQ(shown(plan::insertAtCaret({kFormula, 4, 2}, QStringLiteral("*"))), QStringLiteral("R1E+*|/R2E"));
    // A reference put in the middle is selected afterwards; at the end the caret stays at the end.
    EXPECT_EQ(shown(plan::selectTokenAtCaret(plan::insertAtCaret({kFormula, 4, 0}, QStringLiteral("R12E")))),
              QStringLiteral("R1E+[R12E]12/R2E"));
    EXPECT_EQ(shown(plan::selectTokenAtCaret(plan::insertAtCaret({kFormula, 10, 0}, QStringLiteral("R3E")))),
              QStringLiteral("R1E+12/R2ER3E|"));
}

TEST(FormulaCaret, BackAndDelStopAtTheEnds) {
    EXPECT_EQ(shown(plan::backAtCaret({kFormula, 0, 3})), QStringLiteral("[R1E]+12/R2E"));  // at 0: nothing
    EXPECT_EQ(shown(plan::backAtCaret({kFormula, 6, 0})), QStringLiteral("R1E+1|/R2E"));
    EXPECT_EQ(shown(plan::backAtCaret({kFormula, 4, 2})), QStringLiteral("R1E+|/R2E"));
    EXPECT_EQ(shown(plan::deleteAtCaret({kFormula, 10, 0})), QStringLiteral("R1E+12/R2E|"));  // at the end: nothing
    EXPECT_EQ(shown(plan::deleteAtCaret({kFormula, 3, 0})), QStringLiteral("[R1E]12/R2E"));
    EXPECT_EQ(shown(plan::deleteAtCaret({kFormula, 0, 3})), QStringLiteral("[+]12/R2E"));
}

TEST(FormulaCaret, ArrowsWalkTokenByToken) {
    FormulaCaret c{QStringLiteral("R1E+R2E"), 4, 3};  // R2E selected
    c = plan::tokenLeft(c);
    EXPECT_EQ(shown(c), QStringLiteral("[R1E]+R2E"));
    EXPECT_EQ(shown(plan::tokenLeft(c)), QStringLiteral("[R1E]+R2E"));  // already at the start
    c = plan::tokenRight(c);
    EXPECT_EQ(shown(c), QStringLiteral("R1E[+]R2E"));
    c = plan::tokenRight(c);
    EXPECT_EQ(shown(c), QStringLiteral("R1E+[R2E]"));
    c = plan::tokenRight(c);
    EXPECT_EQ(shown(c), QStringLiteral("R1E+R2E|"));
    EXPECT_EQ(shown(plan::tokenRight(c)), QStringLiteral("R1E+R2E|"));
}

}  // namespace
