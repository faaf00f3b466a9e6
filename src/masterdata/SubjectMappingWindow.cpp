/*
 * Lists the stored invoice-subject mappings and lets the user add, change or delete one at a time.
 * Choosing a list entry reads its row afresh into the boxes and into shown_, the copy that a later
 * change or deletion hands back for comparison. The caption of Command1 is the mode: while it
 * reads 取消, 确定 inserts a row, otherwise it updates the chosen one. After a successful write the
 * list is read again; a refused change or deletion goes through reloadAfterConflict, which returns
 * to the same row if it is still there.
 */
#include "masterdata/SubjectMappingWindow.h"

#include "core/ErrorMessages.h"
#include "core/FixedFrame.h"
#include "core/FormKit.h"
#include "core/WindowHelpers.h"
#include "core/SubjectPickerWindow.h"
#include "masterdata/SubjectMappingData.h"
#include "core/UserStatusBar.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QPointer>
#include <QStyle>

using dlg::MsgBox;

namespace {

const QString kAdd = QStringLiteral("新增");
// Doubles as the mode flag: inAddMode compares the button's caption with this text, so changing a
// caption anywhere also changes what 确定 does.
const QString kCancel = QStringLiteral("取消");

// The boxes on the right share their left edge and size.
QLineEdit *box(QWidget *parent, int top) { return kit::textBox(parent, 4080, top, 2500, 300); }

void info(const QString &text) { MsgBox(text, dlg::vbInformation); }

}  // namespace

frm会计科目转换::frm会计科目转换() {
    setCaption(QStringLiteral("会计科目转换"));
    core::UseFixedDialogFrame(this, 7110, 5625);
    // Created before List1, whose height is worked out from the status bar's top edge.
    StatusBar1 = core::addUserStatusBar(this);

    Label3 = kit::label(this, QStringLiteral("发票科目明细"), 90, 120);
    List1 = new ListBox(this);
    // As tall as the window allows above the status bar.
    List1->setGeometry(tw(90), tw(360), tw(2595), std::min(tw(4740), StatusBar1->y() - tw(360) - tw(60)));

    Label1 = kit::label(this, QStringLiteral("发票科目代号"), 2850, 420);
    Text1 = box(this, 360);
    Label2 = kit::label(this, QStringLiteral("发票科目名称"), 2850, 810);
    Text2 = box(this, 750);
    kit::limitToColumn(Text1, QStringLiteral("票据科目转换"), QStringLiteral("发票科目代号"), QStringLiteral("发票科目代号"));
    kit::limitToColumn(Text2, QStringLiteral("票据科目转换"), QStringLiteral("发票科目名称"), QStringLiteral("发票科目名称"));
    Label5 = kit::label(this, QStringLiteral("会计科目"), 2850, 1200);
    Text3 = box(this, 1140);
    // Filled through setSubject, so that the text shown and subject_, whose code is what gets
    // saved, stay in step.
    Text3->setReadOnly(true);
    Command5 = new QPushButton(this);
    placeTw(Command5, 6660, 1140, 345, 300);
    Command5->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    Command5->setToolTip(QStringLiteral("选择会计科目"));
    Label4 = kit::label(this, QStringLiteral("备    注"), 2850, 1590);
    Text4 = new QPlainTextEdit(this);
    placeTw(Text4, 4080, 1530, 2505, 2300);
    Text4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Command1 = kit::button(this, kAdd, 4530, 4410, 1000, 330);
    Command2 = kit::button(this, QStringLiteral("确定"), 5580, 4410, 1000, 330);
    Command3 = kit::button(this, QStringLiteral("删除"), 4530, 4770, 1000, 330);
    Command4 = kit::button(this, QStringLiteral("退出"), 5580, 4770, 1000, 330);

    connect(List1, &ListBox::Click, this, [this] { List1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
}

void frm会计科目转换::Form_Load() {
    CenterInMdi(this);
    core::showLogonInStatusBar(StatusBar1);
    LoadMappings();
}

bool frm会计科目转换::inAddMode() const { return Command1->text() == kCancel; }

// Drops subject_ and shown_ along with the texts; otherwise a later save could use a subject or a
// row that is no longer on screen.
void frm会计科目转换::clearBoxes() {
    Text1->clear();
    Text2->clear();
    Text3->clear();
    Text4->clear();
    subject_.reset();
    shown_.clear();
}

void frm会计科目转换::setSubject(const core::Subject &s) {
    subject_ = s;
    Text3->setText(core::subjectText(s.code, s.name));
}

void frm会计科目转换::LoadMappings(std::optional<qint64> keep) {
    try {
        // The rows are fetched before the list is emptied, so a failed reading leaves the old
        // entries standing.
        const auto mappings = masterdata::readMappings(db::Db::shared());
        List1->Clear();
        for (const auto &m : mappings) {
            List1->AddItem(m.listText());
            List1->setItemData(List1->NewIndex(), m.id);
        }
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
        return;
    }
    if (keep) {
        // The mapping the user was on, wherever it now stands; none when it
        // is gone — never another mapping in its place.
        for (int i = 0; i < List1->ListCount(); ++i)
            if (List1->ItemData(i) == *keep) {
                List1->setListIndex(i);  // shows that mapping
                return;
            }
        clearBoxes();
        return;
    }
    if (List1->ListCount() > 0)
        List1->setListIndex(0);  // shows that mapping
}

// Rereads the row by its ID instead of using the list's copy, so the comparison starts from its
// state at the click. Index -1 returns at once, so enterAddMode can deselect without add mode
// being ended here.
void frm会计科目转换::List1_Click() {
    const int i = List1->ListIndex();
    if (i < 0)
        return;
    try {
        // Cleared before the reading: if the row is gone or the reading fails, shown_ stays empty
        // and chosenAsRead gives nothing, so the older texts left in the boxes cannot be written
        // over another row.
        shown_.clear();
        if (const auto m = masterdata::readMapping(db::Db::shared(), List1->ItemData(i))) {
            shown_.fill(*m);
            Text1->setText(m->invoiceCode);
            Text2->setText(m->invoiceName);
            setSubject({m->subjectCode, m->subjectName});
            Text4->setPlainText(m->remark);
        }
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
        return;
    }
    // The code of a stored mapping is locked; enterAddMode opens the box again. Resetting the
    // caption means that choosing an entry also leaves add mode.
    Text1->setReadOnly(true);
    Command1->setText(kAdd);
}

void frm会计科目转换::enterAddMode() {
    Command1->setText(kCancel);
    clearBoxes();
    List1->setListIndex(-1);
    Text1->setReadOnly(false);
    Text1->setFocus();
}

// Cancelling changes just the caption. No list entry is chosen at that point, so Command2_Click
// refuses to save until the user picks one or starts adding again.
void frm会计科目转换::Command1_Click() {
    if (inAddMode())
        Command1->setText(kAdd);
    else
        enterAddMode();
}

void frm会计科目转换::Command5_Click() {
    auto *picker = form<frm会计科目浏览>();
    picker->Tag = QStringLiteral("会计科目转换");
    // The picker calls back later, when this window may already be closed; the QPointer is null
    // once the window is destroyed, and the choice is then dropped.
    QPointer<frm会计科目转换> self(this);
    picker->OnChosen = [self](const core::Subject &s) {
        if (self)
            self->setSubject(s);
    };
    picker->Show();
    picker->ZOrder();
}

void frm会计科目转换::Command2_Click() {
    if (Text1->text().isEmpty()) {
        info(QStringLiteral("发票科目代号不能为空!"));
        return;
    }
    if (Text2->text().isEmpty()) {
        info(QStringLiteral("发票科目名称不能为空!"));
        return;
    }
    // saveNew and saveChange dereference subject_ without a test of their own and rely on this
    // one.
    if (Text3->text().isEmpty() || !subject_) {
        info(QStringLiteral("会计科目不能为空!"));
        return;
    }
    // Asked in change mode only, because add mode works with index -1.
    if (!inAddMode() && List1->ListIndex() < 0) {
        info(QStringLiteral("没有可以修改的科目!"));
        return;
    }
    try {
        if (inAddMode())
            saveNew();
        else
            saveChange();
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
}

// Leaves subjectName, ID and image unset: insertMapping looks the name up by the subject code, and
// a new row has no earlier state to compare. On a refusal it returns before the reload, so the
// typed texts and add mode remain.
void frm会计科目转换::saveNew() {
    masterdata::SubjectMapping m;
    m.invoiceCode = Text1->text();
    m.invoiceName = Text2->text();
    m.subjectCode = subject_->code;
    m.remark = Text4->toPlainText();
    if (!kit::tellResult(masterdata::insertMapping(db::Db::shared(), core::actingUser(), m), mappingName(),
                         dlg::vbInformation))
        return;
    // Reloading selects the first mapping, which fills the boxes and ends add mode; enterAddMode
    // has to come afterwards to undo both.
    LoadMappings();
    enterAddMode();  // ready for the next mapping
}

// Gives the row only if the list and the boxes agree. With entry ID 12 chosen while shown_ holds
// ID 9, or nothing, the result is empty and the callers treat the row as gone.
std::optional<masterdata::SubjectMapping> frm会计科目转换::chosenAsRead() const {
    const int i = List1->ListIndex();
    if (i < 0 || !shown_.holds() || shown_.row().id != List1->ItemData(i))
        return std::nullopt;
    return shown_.row();
}

void frm会计科目转换::saveChange() {
    const std::optional<masterdata::SubjectMapping> asRead = chosenAsRead();
    if (!asRead) {  // the boxes show no stored row: it went meanwhile
        kit::tellResult(db::WriteResult::gone(), mappingName());
        reloadAfterConflict();
        return;
    }
    masterdata::SubjectMapping m = *asRead;
    m.invoiceCode = Text1->text();
    m.invoiceName = Text2->text();
    m.subjectCode = subject_->code;
    m.remark = Text4->toPlainText();
    // Dereferencing the image relies on the row having come from readMapping through List1_Click;
    // a mapping that was never stored has none.
    if (!kit::tellResult(masterdata::updateMapping(db::Db::shared(), core::actingUser(), *asRead->image, m),
                         mappingName(), dlg::vbInformation)) {
        reloadAfterConflict();
        return;
    }
    // No row to keep is named, so after a successful change the window shows the first mapping,
    // not the one just saved.
    LoadMappings();
    Command1->setText(kAdd);
}

void frm会计科目转换::Command3_Click() {
    const int i = List1->ListIndex();
    if (i < 0) {
        info(QStringLiteral("没有可以删除的信息!"));
        return;
    }
    if (MsgBox(QStringLiteral("是否要删除  发票科目为= ") + List1->List(i) + QStringLiteral("的信息？"),
               dlg::vbYesNo | dlg::vbInformation) != dlg::vbYes)
        return;
    const std::optional<masterdata::SubjectMapping> asRead = chosenAsRead();
    if (!asRead) {  // the boxes show no stored row: it went meanwhile
        kit::tellResult(db::WriteResult::gone(), mappingName());
        reloadAfterConflict();
        return;
    }
    try {
        if (!kit::tellResult(masterdata::deleteMapping(db::Db::shared(), core::actingUser(), *asRead->image), mappingName())) {
            reloadAfterConflict();
            return;
        }
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
        return;
    }
    LoadMappings();
    Command1->setText(kAdd);
    // LoadMappings has just selected the first mapping. Deselecting it means another click on 删除
    // finds no entry, instead of offering a row the user never chose.
    clearBoxes();
    List1->setListIndex(-1);
    info(QStringLiteral("删除成功!"));
}

void frm会计科目转换::Command4_Click() { Unload(); }

// Takes the text from the list entry, not from edited boxes. In add mode nothing is chosen, so a
// typed code A01 gives 发票科目“A01”.
QString frm会计科目转换::mappingName() const {
    const int i = List1->ListIndex();
    return QStringLiteral("发票科目“%1”").arg(i >= 0 ? List1->List(i) : Text1->text());
}

void frm会计科目转换::reloadAfterConflict() {
    // The ID is copied out first, because the reload can clear or refill shown_. With no row
    // shown, -1 is passed to match no entry, which empties the boxes; passing nothing would select
    // the first mapping instead.
    const std::optional<qint64> shown = shown_.holds() ? std::optional<qint64>(shown_.row().id) : std::nullopt;
    LoadMappings(shown ? shown : std::optional<qint64>(-1));
    Command1->setText(kAdd);
}
