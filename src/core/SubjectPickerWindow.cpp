/*
 * Shows the subjects as a tree and hands back the one picked. Loading fills the tree; clicking or
 * expanding a node copies its code and name into the text boxes; the choosing button stores them
 * as the result, calls OnChosen and closes the window. Cancelling closes it without calling
 * OnChosen, so pick, which runs the window modally, returns an empty optional.
 */
#include "core/SubjectPickerWindow.h"

#include "core/ErrorMessages.h"
#include "core/FixedFrame.h"
#include "core/SubjectTreeControls.h"
#include "core/WindowHelpers.h"

#include <QPointer>

frm会计科目浏览::frm会计科目浏览() {
    setCaption(QStringLiteral("会计科目浏览"));
    core::UseFixedDialogFrame(this, 6210, 6600);

    core::placeSubjectTreeControls(this, 6045, QStringLiteral("取消"), TreeView1, Label1, Text1, Command1, Command2);

    connect(TreeView1, &TreeView::NodeClick, this, [this](Node *n) { TreeView1_NodeClick(n); });
    connect(TreeView1, &TreeView::Expand, this, [this](Node *n) { TreeView1_Expand(n); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frm会计科目浏览::Form_Load() {
    CenterInMdi(this);
    try {
        const QString stoppedBy =
            core::fillSubjectTree(TreeView1, core::readSubjects(db::Db::shared(), core::EndedSubjects::Include),
                                  [](Node *n, const core::SubjectRow &r) { n->Tag = r.parentCode; });
        if (!stoppedBy.isEmpty())
            core::showDescription(stoppedBy);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

void frm会计科目浏览::showSubject(Node *node) {
    const QString code = core::subjectCodeFromKey(node->Key());
    // Node text is the code, one separating character, then the name: for code 1001, mid(5) starts
    // at the name.
    const core::Subject s{code, node->Text().mid(code.size() + 1)};
    Text1[0]->setText(s.code);
    Text1[1]->setText(s.name);
}

void frm会计科目浏览::TreeView1_NodeClick(Node *node) {
    if (node && TreeView1->SelectedItem())
        showSubject(node);
}

// Expanding a node after a subject has been picked shows the expanded one
// and selects it too, so that the highlighted node, the boxes and what
// "选择" hands back never disagree.
void frm会计科目浏览::TreeView1_Expand(Node *node) {
    // Until something is selected, expanding only opens the branch and leaves the boxes alone.
    if (!node || !TreeView1->SelectedItem())
        return;
    TreeView1->setSelectedItem(node);
    showSubject(node);
}

void frm会计科目浏览::Command1_Click() {
    Node *selected = TreeView1->SelectedItem();
    if (!selected)
        return;
    // Refilled from the selection, so that the result is the highlighted node whatever the boxes
    // held.
    showSubject(selected);
    Result = core::Subject{Text1[0]->text(), Text1[1]->text()};
    if (OnChosen)
        OnChosen(*Result);
    Unload();
}

void frm会计科目浏览::Command2_Click() { Unload(); }

std::optional<core::Subject> frm会计科目浏览::pick(Form *caller, const QString &tag) {
    auto *picker = new frm会计科目浏览();
    if (caller)
        picker->setParent(caller, picker->windowFlags() | Qt::Dialog);
    picker->setMdiChild(false);
    picker->Tag = tag;
    std::optional<core::Subject> chosen;
    picker->OnChosen = [&chosen](const core::Subject &s) { chosen = s; };
    // The window may be deleted while Show runs; QPointer then turns null, and the callback is
    // cleared only on a living window.
    QPointer<frm会计科目浏览> alive(picker);
    picker->Show(vbModal);
    if (alive)
        alive->OnChosen = nullptr;  // `chosen` lives on this stack frame only
    return chosen;
}
