#include "core/SubjectPickerWindow.h"

#include "core/ErrorMessages.h"
#include "core/FixedFrame.h"
#include "core/WindowHelpers.h"
#include "platform/ui/controls/OleColor.h"

#include <QPointer>
#include <QStyle>

namespace {

QLineEdit *readOnlyBox(QWidget *parent, int left, int top) {
    auto *box = new QLineEdit(parent);
    placeTw(box, left, top, 2115, 285);
    box->setReadOnly(true);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, OleColor(vbScrollBars));
    box->setPalette(p);
    return box;
}

QLabel *label(QWidget *parent, const QString &text, int left, int top) {
    auto *l = new QLabel(text, parent);
    l->move(tw(left), tw(top));
    l->adjustSize();
    return l;
}

}  // namespace

frm会计科目浏览::frm会计科目浏览() {
    setCaption(QStringLiteral("会计科目浏览"));
    core::UseFixedDialogFrame(this, 6210, 6600);

    TreeView1 = new TreeView(this);
    placeTw(TreeView1, 60, 60, 6045, 5685);
    TreeView1->setImages({style()->standardIcon(QStyle::SP_FileIcon)});

    Label1[0] = label(this, QStringLiteral("代码"), 210, 5910);
    Text1[0] = readOnlyBox(this, 660, 5850);
    Label1[1] = label(this, QStringLiteral("名称"), 210, 6240);
    Text1[1] = readOnlyBox(this, 660, 6180);

    Command1 = new QPushButton(QStringLiteral("选择"), this);
    placeTw(Command1, 4050, 6180, 1000, 315);
    Command2 = new QPushButton(QStringLiteral("取消"), this);
    placeTw(Command2, 5100, 6180, 1000, 315);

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
    if (!node || !TreeView1->SelectedItem())
        return;
    TreeView1->setSelectedItem(node);
    showSubject(node);
}

void frm会计科目浏览::Command1_Click() {
    Node *selected = TreeView1->SelectedItem();
    if (!selected)
        return;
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
    QPointer<frm会计科目浏览> alive(picker);
    picker->Show(vbModal);
    if (alive)
        alive->OnChosen = nullptr;  // `chosen` lives on this stack frame only
    return chosen;
}
