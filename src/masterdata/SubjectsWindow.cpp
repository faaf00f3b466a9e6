/*
 * Shows the finance subjects in a one-level tree and adds, renames, ends or deletes them through
 * the masterdata functions. LoadSubjects fills the tree and listed_ together; clicking a node
 * copies its row from listed_ into the boxes and into editedSubject_, whose image the later write
 * compares with the stored row. The caption of comAdd is the mode that decides whether 确定 inserts
 * or renames. A successful write adjusts the tree and the boxes in place without a new reading,
 * while a conflict goes through Command2_Click, which reads the list anew and empties the boxes.
 */
#include "masterdata/SubjectsWindow.h"

#include "core/Connection.h"
#include "core/ErrorMessages.h"
#include "core/FixedFrame.h"
#include "core/FormKit.h"
#include "core/KeyFilters.h"
#include "core/LogonContext.h"
#include "core/SubjectTree.h"
#include "core/WindowHelpers.h"
#include "masterdata/SubjectData.h"
#include "core/UserStatusBar.h"
#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QApplication>
#include <QStyle>

using dlg::MsgBox;

namespace {

// Also serves as the record of the ended state: TreeView1_NodeClick reads the node's colour back
// to decide whether the subject may still be changed.
constexpr OleColorValue kEndedColour = RGB(255, 0, 0);
const QString kAdd = QStringLiteral("新增");
// inAddMode compares the button's caption with this text, so the caption must be changed through
// setAddMode alone.
const QString kCancelAdd = QStringLiteral("取消新增");

}  // namespace

frm会计科目设置::frm会计科目设置() {
    setCaption(QStringLiteral("经费科目设置"));
    core::UseFixedDialogFrame(this, 10140, 6990);

    Label1[0] = kit::label(this, QStringLiteral("经费科目列表"), 150, 150);
    Label1[0]->setFont(QFont(QStringLiteral("宋体"), 12));
    Label1[0]->setStyleSheet(QStringLiteral("color: rgb(255,128,0);"));
    Label1[0]->adjustSize();
    Check1 = new CheckBox(QStringLiteral("显示已终止科目"), this);
    placeTw(Check1, 3870, 195, 1800, 240);

    // Created before the tree, whose height is worked out from the status bar's top edge.
    StatusBar1 = core::addUserStatusBar(this);
    TreeView1 = new TreeView(this);
    // As tall as the window allows above the status bar.
    TreeView1->setGeometry(tw(90), tw(450), tw(5715), StatusBar1->y() - tw(450) - tw(60));
    TreeView1->setImages({style()->standardIcon(QStyle::SP_FileIcon)});

    Label1[1] = kit::label(this, QStringLiteral("经费代号"), 6000, 420);
    Text1[0] = new QLineEdit(this);
    placeTw(Text1[0], 6870, 360, 3015, 300);
    Label1[2] = kit::label(this, QStringLiteral("经费名称"), 6000, 810);
    Text1[1] = new QLineEdit(this);
    placeTw(Text1[1], 6870, 750, 3015, 300);
    kit::limitToColumn(Text1[0], QStringLiteral("财务科目"), QStringLiteral("科目代号"), QStringLiteral("经费代号"));
    kit::limitToColumn(Text1[1], QStringLiteral("财务科目"), QStringLiteral("科目名称"), QStringLiteral("经费名称"));
    Label1[4] = kit::label(this, QStringLiteral("备注信息"), 6000, 1230);
    Text1_2 = new QPlainTextEdit(this);
    placeTw(Text1_2, 6870, 1170, 3015, 1680);

    comAdd = kit::button(this, kAdd, 6870, 4410, 1425, 330);
    comSave = kit::button(this, QStringLiteral("确定"), 8400, 4410, 1425, 330);
    comDel = kit::button(this, QStringLiteral("删除科目"), 6870, 4890, 1425, 330);
    Command1 = kit::button(this, QStringLiteral("终止科目"), 8400, 4890, 1425, 330);
    Command2 = kit::button(this, QStringLiteral("刷新列表"), 6870, 5430, 1425, 330);
    comClose = kit::button(this, QStringLiteral("退出"), 8400, 5430, 1425, 330);
    // These three act on a subject in the boxes, so they stay off until a node is clicked; comSave
    // also comes on when adding starts.
    comSave->setEnabled(false);
    comDel->setEnabled(false);
    Command1->setEnabled(false);

    connect(Check1, &CheckBox::Click, this, [this] { Check1_Click(); });
    connect(TreeView1, &TreeView::NodeClick, this, [this](Node *n) { TreeView1_NodeClick(n); });
    connect(comAdd, &QPushButton::clicked, this, [this] { comAdd_Click(); });
    connect(comSave, &QPushButton::clicked, this, [this] { comSave_Click(); });
    connect(comDel, &QPushButton::clicked, this, [this] { comDel_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(comClose, &QPushButton::clicked, this, [this] { comClose_Click(); });
    events::onKeyPress(Text1[0], [this](int &k) { KeyNum(k, Text1[0]); });
    core::typePastes(Text1[0]);
}

void frm会计科目设置::Form_Load() {
    CenterInMdi(this);
    core::showLogonInStatusBar(StatusBar1);
    TreeView1->Nodes().Clear();
    LoadSubjects();
}

bool frm会计科目设置::inAddMode() const { return comAdd->text() == kCancelAdd; }

void frm会计科目设置::setAddMode(bool on) { comAdd->setText(on ? kCancelAdd : kAdd); }

// Forgetting editedSubject_ here matters as much as emptying the texts: the write handlers test
// it, and without it they reread the list instead of writing to the subject shown before.
void frm会计科目设置::clearBoxes() {
    editedSubject_.clear();
    Text1[0]->clear();
    Text1[1]->clear();
    Text1_2->clear();
}

void frm会计科目设置::disableSubjectButtons() {
    comSave->setEnabled(false);
    comDel->setEnabled(false);
    Command1->setEnabled(false);
}

void frm会计科目设置::KeyNum(int &keyAscii, QWidget *box) {
    (void)box;
    const bool digit = keyAscii >= '0' && keyAscii <= '9';
    if (digit || keyAscii == vbKeyBack || keyAscii == '.' || keyAscii == vbKeyReturn || keyAscii == '-')
        return;
    keyAscii = 0;
    QApplication::beep();
}

// Fills the list: ended subjects only when asked for, and then in red. All
// subjects stand at one level, in code-length and code order.
void frm会计科目设置::LoadSubjects() {
    const auto which = Check1->Value() == vbChecked ? core::EndedSubjects::Include : core::EndedSubjects::Exclude;
    TreeView1->Nodes().Clear();
    listed_.clear();
    try {
        for (const core::SubjectRow &r : core::readSubjects(db::Db::shared(), which)) {
            // Stored by code so that a click can find the complete row, including the image its
            // writes need; the node itself carries just text, remark and colour.
            listed_.insert_or_assign(r.code, r);
            Node *n = TreeView1->Nodes().Add(QString(), tvwLast, core::subjectKey(r.code),
                                             core::subjectText(r.code, r.name), 1);
            if (!n)
                continue;
            n->Tag = r.remark;
            if (r.ended())
                n->setForeColor(kEndedColour);
        }
    } catch (const db::DbError &e) {
        // An error may come after some rows were added. Emptying both keeps the tree and listed_
        // from showing part of a list.
        TreeView1->Nodes().Clear();
        listed_.clear();
        core::showNumberedError(e);
    }
    // With no subject the window is ready for the first one.
    const bool empty = TreeView1->Nodes().Count() == 0;
    // The boxes and editedSubject_ are left as they are, so ticking Check1 does not discard typed
    // text. The buttons still go off, and a click on a node is needed to turn them on again.
    setAddMode(empty);
    comSave->setEnabled(empty);
    comDel->setEnabled(false);
    Command1->setEnabled(false);
    if (empty)
        setBoxesEditable(true);
}

void frm会计科目设置::setBoxesEditable(bool on) {
    Text1[0]->setReadOnly(!on);
    Text1[1]->setReadOnly(!on);
    Text1_2->setReadOnly(!on);
}

void frm会计科目设置::Check1_Click() { LoadSubjects(); }

// Also the way back after a conflict, so typed changes are dropped without a question. The reading
// comes first because LoadSubjects sets mode and buttons itself: for an empty list it turns add
// mode on, and the lines after it turn that off again until 新增 is pressed.
void frm会计科目设置::Command2_Click() {
    LoadSubjects();
    setAddMode(false);
    disableSubjectButtons();
    clearBoxes();
}

// Another subject, by a click or a key, takes the boxes only once the user
// agreed to drop the change he typed to the subject they show; kept, the
// list goes back to that subject.
void frm会计科目设置::TreeView1_NodeClick(Node *node) {
    if (!node)
        return;
    // Compared by key, not by node pointer, since a reading replaces the nodes while
    // editedSubject_ lives on.
    const bool another = editedSubject_.holds() && node->Key() != core::subjectKey(editedSubject_.row().code);
    // The question is asked last, and so only if a different subject was clicked and something was
    // really typed.
    if (another && holdsTyping() && !kit::mayDiscardInput(subjectName())) {
        TreeView1->setSelectedItem(TreeView1->Nodes().Item(core::subjectKey(editedSubject_.row().code)));
        return;
    }
    const QString code = core::subjectCodeFromKey(node->Key());
    if (const auto listed = listed_.find(code); listed != listed_.end())
        editedSubject_.fill(listed->second);
    else
        editedSubject_.clear();
    Text1[0]->setText(code);
    // The node text is the code, one separating character and the name. For code 101 the name
    // starts at position 4, so “101 办公费” gives 办公费.
    Text1[1]->setText(node->Text().mid(code.size() + 1));
    Text1_2->setPlainText(node->Tag);
    setAddMode(false);
    comAdd->setEnabled(true);
    // The code identifies the subject and a rename does not change it; saveChange and the other
    // writes also check that this box still matches editedSubject_.
    Text1[0]->setReadOnly(true);
    // Ended subjects can be looked at but not altered: their buttons go off and both the name and
    // the remark are locked.
    const bool inUse = node->ForeColor() != kEndedColour;
    comDel->setEnabled(inUse);
    comSave->setEnabled(inUse);
    Command1->setEnabled(inUse);
    Text1[1]->setReadOnly(!inUse);
    Text1_2->setReadOnly(!inUse);
    Text1[1]->setFocus();
}

// Starting to add empties the boxes and forgets the edited subject, so the new entry cannot be
// taken for a change to it. Cancelling leaves the typed texts but turns saving off until a node is
// clicked or adding starts again.
void frm会计科目设置::comAdd_Click() {
    if (!inAddMode()) {
        setAddMode(true);
        clearBoxes();
        setBoxesEditable(true);
        Text1[0]->setFocus();
        comDel->setEnabled(false);
        comSave->setEnabled(true);
    } else {
        setAddMode(false);
        comDel->setEnabled(false);
        comSave->setEnabled(false);
    }
    // Off in both directions, because neither state has a stored subject that could be ended.
    Command1->setEnabled(false);
}

void frm会计科目设置::comSave_Click() {
    const QString code = Text1[0]->text();
    const QString name = Text1[1]->text();
    const QString remark = Text1_2->toPlainText();
    if (code.isEmpty()) {
        MsgBox(QStringLiteral("科目代号不为空!"));
        return;
    }
    if (name.isEmpty()) {
        MsgBox(QStringLiteral("科目名称不能为空!"));
        return;
    }
    // Catches database errors for both ways of saving; saveNew and saveChange have no handler of
    // their own.
    try {
        if (inAddMode())
            saveNew(code, name, remark);
        else
            saveChange(code, name, remark);
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
}

void frm会计科目设置::saveNew(const QString &code, const QString &name, const QString &remark) {
    // Pasted or composed text passes no key check; the code is checked here.
    if (!masterdata::isValidSubjectCode(code)) {
        MsgBox(QStringLiteral("科目代号只能由数字、小数点和减号组成,请重新输入!"), dlg::vbInformation);
        return;
    }
    core::SubjectRow saved;
    // A refusal returns with add mode and the typed texts intact, so the user can correct them and
    // try again.
    if (!kit::tellResult(masterdata::insertSubject(db::Db::shared(), core::actingUser(), code, name, remark, &saved),
                         subjectName(), dlg::vbInformation))
        return;
    // The node goes to the end of the list whatever its code. A new 102 added after 20101 stays
    // below it until the next reading, which puts shorter codes first.
    Node *n = TreeView1->Nodes().Add(QString(), tvwLast, core::subjectKey(code), core::subjectText(code, name), 1);
    if (n) {
        n->Tag = remark;
        TreeView1->setSelectedItem(n);
        n->EnsureVisible();
    }
    // Enters the new row in listed_ and editedSubject_, so it can be renamed, ended or deleted at
    // once without a new reading. The lines below give the window the state a click on the subject
    // would; comSave is already on from add mode.
    showSaved(saved);
    setAddMode(false);
    comDel->setEnabled(true);
    Command1->setEnabled(true);
    Text1[0]->setReadOnly(true);
}

// A change goes to the subject the boxes were filled from, compared as it
// was read then.
void frm会计科目设置::saveChange(const QString &code, const QString &name, const QString &remark) {
    if (!editedSubject_.holds() || editedSubject_.row().code != code) {  // no subject of the list: read it anew
        Command2_Click();
        return;
    }
    core::SubjectRow saved;
    // Any refusal, not just a conflict, rereads the list and empties the boxes.
    if (!kit::tellResult(masterdata::renameSubject(db::Db::shared(), core::actingUser(), editedSubject_.image(), name,
                                                   remark, &saved),
                         subjectName())) {
        Command2_Click();
        return;
    }
    // The stored result becomes the new basis for comparison. Otherwise a second save in a row
    // would be compared with the values that the first one had just replaced.
    showSaved(saved);
}

// Updates the three places that hold the subject: listed_ for later clicks, editedSubject_ and the
// boxes for the next write, and the node for display. The node is looked up by key and may be
// absent, in which case the other two are still brought up to date.
void frm会计科目设置::showSaved(const core::SubjectRow &saved) {
    listed_.insert_or_assign(saved.code, saved);
    editedSubject_.fill(saved);
    Text1[1]->setText(saved.name);
    Text1_2->setPlainText(saved.remark);
    if (Node *n = TreeView1->Nodes().Item(core::subjectKey(saved.code))) {
        n->setText(core::subjectText(saved.code, saved.name));
        n->Tag = saved.remark;
    }
}

void frm会计科目设置::comDel_Click() {
    const QString code = Text1[0]->text();
    if (MsgBox(QStringLiteral("确认要删除 ") + Text1[1]->text() + QStringLiteral(" 这个科目?\n\n(系统推荐使用终止处理)"),
               dlg::vbYesNo) != dlg::vbYes)
        return;
    if (!editedSubject_.holds() || editedSubject_.row().code != code) {  // no subject of the list: read it anew
        Command2_Click();
        return;
    }
    // Declared outside the try block because the result is examined after it, first for the
    // message and then for a conflict.
    db::WriteResult deleted;
    try {
        deleted = masterdata::deleteSubject(db::Db::shared(), core::actingUser(), editedSubject_.image());
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
        return;
    }
    if (!kit::tellResult(deleted, subjectName(), dlg::vbInformation)) {
        // A refusal that is no conflict, such as a subject still referred to, keeps the boxes and
        // buttons, so the user can go on to end the subject instead.
        if (kit::isConflict(deleted))
            Command2_Click();
        return;
    }
    // The entry in listed_ stays until the next reading. Clicks look it up through a node's key,
    // so with the node gone nothing leads to it, and adding the same code again overwrites it.
    TreeView1->Nodes().Remove(core::subjectKey(code));
    clearBoxes();
    disableSubjectButtons();
    MsgBox(QStringLiteral("删除成功!"), dlg::vbInformation);
}

// The ended subject leaves the list, also when ended subjects are shown: it
// comes back in red at the next reading.
void frm会计科目设置::Command1_Click() {
    const QString code = Text1[0]->text();
    if (MsgBox(QStringLiteral("确认要终止 ") + Text1[1]->text() + QStringLiteral(" 这个科目?"), dlg::vbYesNo) != dlg::vbYes)
        return;
    if (!editedSubject_.holds() || editedSubject_.row().code != code) {  // no subject of the list: read it anew
        Command2_Click();
        return;
    }
    try {
        // Unlike a deletion, every refusal here leads to a new reading of the list.
        if (!kit::tellResult(masterdata::endSubject(db::Db::shared(), core::actingUser(), editedSubject_.image()),
                             subjectName())) {
            Command2_Click();
            return;
        }
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
        return;
    }
    // Uses the code copied at the start, since clearBoxes empties the box it came from.
    TreeView1->Nodes().Remove(core::subjectKey(code));
    clearBoxes();
    disableSubjectButtons();
    MsgBox(QStringLiteral("终止成功!"), dlg::vbInformation);
}

// Whether the boxes hold a change the user typed to the subject they were
// filled from.
bool frm会计科目设置::holdsTyping() const {
    // With no subject held there is nothing to compare with, so TreeView1_NodeClick moves on
    // without asking.
    if (!editedSubject_.holds())
        return false;
    const core::SubjectRow &shown = editedSubject_.row();
    // The code is left out because its box is locked while a subject is held. Typing that restores
    // the original texts counts as no change.
    return Text1[1]->text() != shown.name || Text1_2->toPlainText() != shown.remark;
}

QString frm会计科目设置::subjectName() const {
    // Built from the code box, so it also names a new subject that is not yet stored; messages
    // must therefore be shown before clearBoxes runs.
    return QStringLiteral("科目“%1”").arg(Text1[0]->text());
}

void frm会计科目设置::comClose_Click() { Unload(); }
