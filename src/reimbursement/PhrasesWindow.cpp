#include "reimbursement/PhrasesWindow.h"

#include "core/ErrorMessages.h"
#include "core/FixedFrame.h"
#include "core/FormKit.h"
#include "core/LogonContext.h"
#include "core/WindowHelpers.h"
#include "platform/db/DbError.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "reimbursement/ApprovalPhrases.h"

#include <QFontMetrics>

namespace rb = reimbursement;
using dlg::MsgBox;

namespace {
QString u(const char *s) { return QString::fromUtf8(s); }
const QString kAdd = QStringLiteral("新增");
const QString kCancel = QStringLiteral("取消");
}  // namespace

frm常用审批用语设置::frm常用审批用语设置() {
    setCaption(u("常用审批用语设置"));
    core::UseFixedDialogWindow(this, 6960 + core::kFixedFrameWidthTw, 5760 + core::kFixedFrameHeightTw);
    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setCols(3);
    MSFlexGrid1->setFixedCols(1);
    MSFlexGrid1->setFormatString(u("^序|^常用语|"));
    MSFlexGrid1->setColWidth(colNo, 500);
    MSFlexGrid1->setColWidth(colPhrase, 5400);
    MSFlexGrid1->setColWidth(colId, 300);
    MSFlexGrid1->setColAlignment(colPhrase, flexAlignLeftCenter);
    MSFlexGrid1->setFixedAlignment(colNo, flexAlignCenterCenter);
    MSFlexGrid1->setFixedAlignment(colPhrase, flexAlignCenterCenter);
    MSFlexGrid1->setWordWrap(true);
    MSFlexGrid1->setSelectionMode(flexSelectionByRow);
    placeTw(MSFlexGrid1, 120, 120, 6600, 3600);
    Text1 = new QPlainTextEdit(this);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont f(u("宋体"));
    f.setPointSizeF(10.5);
    Text1->setFont(f);
    placeTw(Text1, 120, 3840, 6600, 1100);
    Command1 = kit::button(this, kAdd, 600, 5100, 1200, 420);
    Command2 = kit::button(this, u("确定"), 2100, 5100, 1200, 420);
    Command3 = kit::button(this, u("删除"), 3600, 5100, 1200, 420);
    Command4 = kit::button(this, u("退出"), 5100, 5100, 1200, 420);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Unload(); });
}

void frm常用审批用语设置::Form_Load() { CenterInMdi(this); }

void frm常用审批用语设置::Form_Activate() { fill(); }

bool frm常用审批用语设置::isAdding() const { return Command1->text() == kCancel; }

void frm常用审批用语设置::setAdding(bool on) {
    Command1->setText(on ? kCancel : kAdd);
    Command3->setEnabled(!on);
}

// The list as read now, every row with its image; the box keeps the phrase
// it holds.
void frm常用审批用语设置::fill() {
    phrases_.clear();
    try {
        phrases_ = rb::loadPhrases(db::Db::shared(), core::logon().LogonUserId);
    } catch (const db::DbError &e) {
        MSFlexGrid1->setRows(1);
        core::showDescriptionError(e);
        return;
    }
    paintPhrases();
}

void frm常用审批用语设置::paintPhrases() {
    FlexGrid *g = MSFlexGrid1;
    g->setRows(1);
    g->setRedraw(false);
    for (const rb::Phrase &p : phrases_) {
        g->setRows(g->Rows() + 1);
        showPhrase(g->Rows() - 1, p.id, p.text);
    }
    g->setRedraw(true);
}

// The box shows the phrase it holds, as read; nothing while it holds none.
void frm常用审批用语设置::showEditedPhrase() {
    Text1->setPlainText(editedPhrase_.holds() ? editedPhrase_.row().text : QString());
}

// The phrase the box holds becomes the current row, the one 删除 names.
void frm常用审批用语设置::selectEditedPhrase() {
    if (const int i = editedPhrase_.indexIn(phrases_); i >= 0)
        MSFlexGrid1->setRow(i + 1);
}

void frm常用审批用语设置::showPhrase(int row, qint64 id, const QString &text) {
    FlexGrid *g = MSFlexGrid1;
    g->setTextMatrix(row, colNo, QString::number(row));
    g->setTextMatrix(row, colPhrase, text);
    g->setTextMatrix(row, colId, QString::number(id));
    g->setRow(row);
    fitRowHeight(row);
}

// A phrase wider than its column wraps: the row takes one heading-row
// height more than the phrase's share of the column width.
void frm常用审批用语设置::fitRowHeight(int row) {
    FlexGrid *g = MSFlexGrid1;
    const QFontMetrics fm(g->font());
    const QRect box = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft, g->TextMatrix(row, colPhrase));
    const int w = toTwips(box.width()) + 90;
    const int h = toTwips(box.height()) + 90;
    g->setRowHeight(row, -1);
    if (h > g->RowHeight(row))
        g->setRowHeight(row, h);
    const int colW = g->ColWidth(colPhrase);
    if (w > colW && colW > 0)
        g->setRowHeight(row, (w / colW + 1) * g->RowHeight(0));
}

void frm常用审批用语设置::Command1_Click() {
    if (!isAdding()) {
        setAdding(true);
        Text1->clear();
        Text1->setFocus();
        return;
    }
    // 取消 goes back to the phrase the box held before 新增 (none when no
    // row was chosen): the current row alone is no choice of the user's.
    // With no phrase listed there is nothing to go back to.
    if (phraseCount() == 0)
        return;
    setAdding(false);
    showEditedPhrase();
    selectEditedPhrase();
}

void frm常用审批用语设置::MSFlexGrid1_Click() {
    FlexGrid *g = MSFlexGrid1;
    Text1->setFocus();
    if (phraseCount() == 0) {
        editedPhrase_.clear();
        setAdding(true);
        return;
    }
    setAdding(false);
    const int r = g->Row();
    if (r >= 1 && r <= int(phrases_.size()))
        editedPhrase_.fill(phrases_[size_t(r - 1)]);
    else
        editedPhrase_.clear();
    showEditedPhrase();
    Text1->selectAll();
}

void frm常用审批用语设置::Command2_Click() {
    FlexGrid *g = MSFlexGrid1;
    const QString text = Text1->toPlainText();
    // Without a chosen row there is nothing to change: what was typed is a
    // new phrase, and an empty box adds nothing.
    const bool adding = isAdding() || !editedPhrase_.holds();
    if (adding && !isAdding() && text.isEmpty()) {
        MsgBox(u("请先在列表中选择要修改的常用语，或点击“新增”"), dlg::vbInformation);
        return;
    }
    try {
        if (adding) {
            const rb::PhraseAdded added = rb::addPhrase(db::Db::shared(), core::actingUser(), text);
            if (!kit::tellResult(added.result, u("常用语")))
                return;
            phrases_.push_back(added.phrase);
            g->setRows(g->Rows() + 1);
            showPhrase(g->Rows() - 1, phrases_.back().id, text);
            editedPhrase_.fill(added.phrase);
        } else {
            // The phrase the box was filled from, compared as read then.
            const QString shown = editedPhrase_.row().text;
            rb::Phrase saved;
            const db::WriteResult result =
                rb::changePhrase(db::Db::shared(), core::actingUser(), editedPhrase_.image(), text, &saved);
            if (!result) {
                tellRefused(result, shown);
                return;
            }
            // The box holds the phrase as this change stored it, read before
            // it committed; the list as stored now, values and images together.
            editedPhrase_.fill(saved);
            fill();
            showEditedPhrase();
            selectEditedPhrase();
        }
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
        return;
    }
    setAdding(false);
}

// A phrase changed or deleted elsewhere is said to be so and the list read
// again; another refusal (the user may no longer act) is said as it is.
void frm常用审批用语设置::tellRefused(const db::WriteResult &result, const QString &phrase) {
    if (!kit::isConflict(result)) {
        kit::tellResult(result, u("常用语"));
        return;
    }
    kit::tellChangedMeanwhile(u("常用语“%1”").arg(phrase));
    fill();
    // The box shows its phrase as stored now (empty when it is gone) before
    // 确定 can store it again.
    if (editedPhrase_.takeStoredFrom(phrases_))
        showEditedPhrase();
    selectEditedPhrase();
}

void frm常用审批用语设置::Command3_Click() {
    FlexGrid *g = MSFlexGrid1;
    // The current row, chosen or not (after listing it is the last phrase):
    // the question names the phrase before anything is deleted.
    if (isAdding() || phraseCount() == 0 || g->Row() < 1)
        return;
    const int r = g->Row();
    if (MsgBox(u("确认要删除 ") + g->TextMatrix(r, colPhrase) + u(" ?"), dlg::vbYesNo | dlg::vbInformation) !=
        dlg::vbYes)
        return;
    try {
        const rb::Phrase &shown = phrases_.at(size_t(r - 1));
        const db::WriteResult result = shown.image
                                           ? rb::deletePhrase(db::Db::shared(), core::actingUser(), *shown.image)
                                           : db::WriteResult::gone();
        if (!result) {
            tellRefused(result, g->TextMatrix(r, colPhrase));
            return;
        }
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
        return;
    }
    phrases_.erase(phrases_.begin() + (r - 1));
    if (phraseCount() == 1) {
        g->setRows(1);
    } else {
        g->RemoveItem(r);
        for (int i = 1; i < g->Rows(); ++i)
            g->setTextMatrix(i, colNo, QString::number(i));
    }
    MSFlexGrid1_Click();
}
