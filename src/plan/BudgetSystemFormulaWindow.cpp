// Page 3 of the budget system window: the formula of one subject row at a
// time, built from the keypad and by clicking rows, checked and stored; and
// the system's profit formula expanded over the rows.
#include "plan/BudgetSystemWindow.h"

#include "core/ActingUser.h"
#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/KeyFilters.h"
#include "plan/BudgetSystemLayout.h"
#include "platform/db/DbError.h"
#include "platform/script/RowReferences.h"
#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QTextCursor>

using namespace plan::budgetsystem;
using namespace plan::layout;

namespace {

const QString kSystemTitle = QStringLiteral("系统提示");
const QString kSaveRowFirst = QStringLiteral("请先保存计划，然后再保存公式");
const QString kFormulaSaved = QStringLiteral("公式已保存！");

void tellInformation(const QString &text) { dlg::MsgBox(text, dlg::vbInformation, kSystemTitle); }

}  // namespace

void Frm预算计划体系设置::connectPage3() {
    for (int i = 0; i < 17; ++i)
        connect(Command13[i], &QPushButton::clicked, this, [this, i] { Command13_Click(i); });
    for (int i = 0; i < 2; ++i) {
        connect(Command29[i], &QPushButton::clicked, this, [this, i] { Command29_Click(i); });
        connect(Command42[i], &QPushButton::clicked, this, [this, i] { Command42_Click(i); });
        connect(Command43[i], &QPushButton::clicked, this, [this, i] { Command43_Click(i); });
    }
    onClick(Command14, &Frm预算计划体系设置::Command14_Click);
    onClick(Command15, &Frm预算计划体系设置::Command15_Click);
    onClick(Command30, &Frm预算计划体系设置::Command30_Click);
    onClick(Command31, &Frm预算计划体系设置::Command31_Click);
    connect(MSFlexGrid3, &FlexGrid::Click, this, [this] { MSFlexGrid3_Click(); });
    events::onClick(Text4->viewport(), [this] { Text4_Click(); });
    events::onKeyPress(Text9, [this](int &keyAscii) { Text9_KeyPress(keyAscii); });
    core::typePastes(Text9);
    // The formula is never typed: keys only move the caret and select.
    Text4->setReadOnly(true);
    Text4->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

plan::FormulaCaret Frm预算计划体系设置::caret() const {
    const QTextCursor cur = Text4->textCursor();
    return {Text4->toPlainText(), cur.selectionStart(), cur.selectionEnd() - cur.selectionStart()};
}

void Frm预算计划体系设置::setCaret(const plan::FormulaCaret &c) {
    if (Text4->toPlainText() != c.text)
        Text4->setPlainText(c.text);
    QTextCursor cur = Text4->textCursor();
    cur.setPosition(c.start);
    cur.setPosition(c.start + c.length, QTextCursor::KeepAnchor);
    Text4->setTextCursor(cur);
    Text4->setFocus();
}

void Frm预算计划体系设置::caretToEnd() {
    const QString text = Text4->toPlainText();
    setCaret({text, int(text.size()), 0});
}

void Frm预算计划体系设置::Text4_Click() { setCaret(plan::selectTokenAtCaret(caret())); }

void Frm预算计划体系设置::Command13_Click(int index) {
    setCaret(plan::insertAtCaret(caret(), Command13[index]->text()));
}

void Frm预算计划体系设置::Command14_Click() { setCaret(plan::backAtCaret(caret())); }

void Frm预算计划体系设置::Command15_Click() { setCaret(plan::deleteAtCaret(caret())); }

void Frm预算计划体系设置::Command29_Click(int index) {
    setCaret(index == 0 ? plan::tokenLeft(caret()) : plan::tokenRight(caret()));
}

void Frm预算计划体系设置::Command30_Click() { Text4->clear(); }

// While a row with a formula is edited, a click names the clicked row in
// the formula. While no formula can be edited (no row chosen yet, or the
// row carries none), the clicked row becomes the row being edited, as the
// row number box and the arrows make it.
void Frm预算计划体系设置::MSFlexGrid3_Click() {
    const int r = MSFlexGrid3->Row();
    if (MSFlexGrid3->Rows() < 2 || r < 1)
        return;
    if (!keypadEnabled_) {
        if (r < MSFlexGrid2->Rows() && !insertMode_) {
            Text9->setText(QString::number(r));
            makeRowCurrent(r);
        }
        return;
    }
    if (Text2[8]->text().isEmpty())
        return;
    const QString subject = MSFlexGrid3->TextMatrix(r, 1);
    // A row cannot name itself, nor another row of the same subject.
    if (subject.isEmpty() || subject == Text2[8]->text())
        return;
    setCaret(plan::selectTokenAtCaret(plan::insertAtCaret(caret(), QStringLiteral("R%1E").arg(r))));
    MSFlexGrid3->setCol(0);
    MSFlexGrid3->setColSel(MSFlexGrid3->Cols() - 1);
}

// The row `row` of the subject rows becomes the one being edited. Not while
// a row is being inserted on page 2: the blank row stays current there.
void Frm预算计划体系设置::makeRowCurrent(int row) {
    if (insertMode_)
        return;
    MSFlexGrid2->setRow(row);
    MSFlexGrid2_Click();
    显示公式行();
}

void Frm预算计划体系设置::Text9_KeyPress(int &keyAscii) {
    if (keyAscii != vbKeyReturn) {
        core::FilterDigitKey(keyAscii);
        return;
    }
    keyAscii = 0;
    const int last = MSFlexGrid2->Rows() - 1;
    if (last < 1 || insertMode_)
        return;
    const qint64 typed = core::ParseWholeNumber(Text9->text()).value_or(0);
    const int v = typed > last ? last : typed < 1 ? 1 : int(typed);
    Text9->setText(QString::number(v));
    makeRowCurrent(v);
}

void Frm预算计划体系设置::Command42_Click(int index) {
    const int last = int(rows_.size());
    if (last < 1 || insertMode_)
        return;
    auto hasFormula = [this](int r) {
        const SystemRow &row = rows_[std::size_t(r) - 1].row;
        return row.hasFormula || !row.formula.isEmpty();
    };
    int r = std::clamp(MSFlexGrid2->Row(), 1, last);
    if (index == 0) {
        while (r > 1)
            if (hasFormula(--r))
                break;
    } else {
        while (r < last)
            if (hasFormula(++r))
                break;
    }
    Text9->setText(QString::number(r));
    if (r < MSFlexGrid3->Rows() && !MSFlexGrid3->RowIsVisible(r))
        MSFlexGrid3->setTopRow(r);
    makeRowCurrent(r);
}

void Frm预算计划体系设置::显示公式行() {
    const int last = MSFlexGrid3->Rows() - 1;
    if (last < 1)
        return;
    MSFlexGrid3->setRedraw(false);
    const OleColorValue fore = MSFlexGrid3->ForeColor();
    kit::paintRange(MSFlexGrid3, 1, 1, last, 2, MSFlexGrid3->BackColor(), fore);
    const int current = Text9->text().toInt();
    if (current >= 1 && current <= last)
        kit::paintRange(MSFlexGrid3, current, 1, current, 2, kCurrentColour, fore);
    for (int n : script::referencedRows(Text4->toPlainText()))
        if (n <= last)
            kit::paintRange(MSFlexGrid3, n, 1, n, 1, kNamedColour, fore);
    MSFlexGrid3->setRedraw(true);
}

void Frm预算计划体系设置::EnableKeypad(bool enabled) {
    keypadEnabled_ = enabled;
    for (QPushButton *b : Command13)
        b->setEnabled(enabled);
    for (QPushButton *b : {Command14, Command15, Command29[0], Command29[1], Command30, Command31})
        b->setEnabled(enabled);
}

// Rows moved on page 2 and not yet numbered: a clicked reference names a
// row by its place in the list, the stored formulas by the old numbers.
bool Frm预算计划体系设置::movesPending() const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].oldNumber != int(i) + 1)
            return true;
    return false;
}

// A formula names rows by their numbers: once the rows were read again,
// text typed over the numbering read before could name other rows, so the
// page shows its row's formula as stored.
void Frm预算计划体系设置::followFormulaRow() {
    if (!formulaRow_.holds())
        return;
    const int i = formulaRow_.indexIn(rows_, &ListedRow::row);
    if (i < 0)
        clearFormulaPage();
    else
        showOnFormulaPage(i + 1);
    显示公式行();
}

// Page 3 shows no row any more.
void Frm预算计划体系设置::clearFormulaPage() {
    formulaRow_.clear();
    Text2[8]->clear();
    Text2[9]->clear();
    Text4->clear();
    EnableKeypad(false);
}

// The formula goes to the row the page holds, the one made current by a
// click, Enter or an arrow, compared as the page read it: never to a number
// typed into the row box and not confirmed, which the box then shows again.
void Frm预算计划体系设置::Command31_Click() {
    const SystemImage *system = chosenSystem();
    if (CurrentSystemID == 0 || !system || !rowsImage_ || Text2[8]->text().isEmpty())
        return;
    if (!formulaRow_.holds()) {
        dlg::MsgBox(kSaveRowFirst);
        return;
    }
    const int r = formulaRow_.indexIn(rows_, &ListedRow::row) + 1;
    if (r >= 1)
        Text9->setText(QString::number(r));
    if (movesPending()) {
        dlg::MsgBox(kSaveOrderFirstMessage);
        return;
    }
    const QString text = Text4->toPlainText();
    std::vector<qint64> listed;
    for (const ListedRow &l : rows_)
        listed.push_back(l.row.id);
    SavedRow saved;
    try {
        const db::WriteResult result = saveFormula(db::Db::shared(), *system, *rowsImage_, formulaRow_.image(), text,
                                                   listed, core::actingUser(), &saved);
        if (result.kind == db::WriteResult::Kind::Refused) {
            tellInformation(result.reason);
            caretToEnd();
            return;
        }
        if (!result.isDone()) {
            kit::tellChangedMeanwhile(QStringLiteral("预算体系“") + Text2[7]->text() + QStringLiteral("”的科目"));
            // What is stored now, not the text typed over what was read:
            // a second 保存公式 saves only what the user has seen.
            reloadRows(formulaRow_.row().id);
            return;
        }
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
        caretToEnd();
        return;
    }
    // The row as the save wrote it, with its image and every row's (the
    // save compared the listed rows, so the row is one of them).
    rowsImage_ = std::move(saved.rows);
    formulaRow_.fill(saved.row);
    if (editedRow_.isOf(saved.row))
        editedRow_.fill(saved.row);
    if (r >= 1) {
        rows_[std::size_t(r) - 1].row = std::move(saved.row);
        paintRow(r);
    }
    显示公式行();
    tellInformation(kFormulaSaved);
    caretToEnd();
}

void Frm预算计划体系设置::Command43_Click(int index) {
    if (index == 1) {
        Text4->setPlainText(Text10->property("Tag").toString());
        // The box holds the profit formula now, no row's: saving would store
        // it as the row's formula.
        Command31->setEnabled(false);
        return;
    }
    const SystemImage *system = chosenSystem();
    if (Text10->text().isEmpty() || CurrentSystemID == 0 || !system)
        return;
    try {
        std::optional<SystemSummary> saved;
        const db::WriteResult result =
            saveProfitFormula(db::Db::shared(), *system, Text10->text(), core::actingUser(), &saved);
        if (result.kind == db::WriteResult::Kind::Refused) {
            dlg::MsgBox(result.reason);
            return;
        }
        if (!result.isDone()) {
            kit::tellChangedMeanwhile(QStringLiteral("预算体系“") + Text2[7]->text() + QStringLiteral("”"));
            reloadChosenSystem();
            return;
        }
        // The system as the save left it on every page, the expansion with
        // it: the next write of any page compares it.
        if (!takeWrittenSystem(saved))
            return;
        Text4->setPlainText(result.value.toString());
        Command31->setEnabled(false);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}
