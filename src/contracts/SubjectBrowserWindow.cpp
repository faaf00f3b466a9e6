#include "contracts/SubjectBrowserWindow.h"

#include "contracts/SubjectBrowserData.h"
#include "core/ErrorMessages.h"
#include "core/FixedFrame.h"
#include "core/FormKit.h"
#include "core/SubjectTree.h"
#include "core/WindowHelpers.h"
#include "platform/db/Db.h"
#include "platform/ui/controls/OleColor.h"

#include <QDateTime>
#include <QStyle>

namespace {

QLineEdit *lockedBox(QWidget *parent, int left, int top) {
    QLineEdit *box = kit::textBox(parent, left, top, 2115, 285);
    box->setReadOnly(true);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, OleColor(vbScrollBars));
    box->setPalette(p);
    return box;
}

}  // namespace

frm财务科目浏览::frm财务科目浏览() {
    setCaption(QStringLiteral("财务科目浏览"));
    core::UseFixedDialogFrame(this, 6210, 6600);

    TreeView1 = new TreeView(this);
    placeTw(TreeView1, 60, 60, 6075, 5685);
    TreeView1->setImages({style()->standardIcon(QStyle::SP_FileIcon)});

    Label1[0] = kit::label(this, QStringLiteral("代码"), 210, 5910);
    Text1[0] = lockedBox(this, 660, 5850);
    Label1[1] = kit::label(this, QStringLiteral("名称"), 210, 6240);
    Text1[1] = lockedBox(this, 660, 6180);
    Command1 = kit::button(this, QStringLiteral("选择"), 4050, 6180, 1000, 315);
    Command2 = kit::button(this, QStringLiteral("退出"), 5100, 6180, 1000, 315);

    connect(TreeView1, &TreeView::NodeClick, this, [this](Node *n) { TreeView1_NodeClick(n); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frm财务科目浏览::Form_Load() { CenterInMdi(this); }

QString frm财务科目浏览::parameter(const char *name) const { return property(name).toString(); }

void frm财务科目浏览::Form_Activate() {
    for (int i = 0; i < 2; ++i) {
        const QVariant text = property(QStringLiteral("Text1(%1).Text").arg(i).toLatin1().constData());
        if (text.isValid())
            Text1[i]->setText(text.toString());
    }
    buildTree();
}

// The tree is built anew at each activation, so that no subject appears
// twice. A subject whose parent code names no subject stands at the top
// level, and the user is told of it once the tree is complete.
void frm财务科目浏览::buildTree() {
    try {
        const contracts::SubjectBrowsing browsing =
            contracts::browsingFor(parameter("Text1(0).Tag"), parameter("Text1(1).Tag"), parameter("Command2.Tag"),
                                   Tag, QDateTime::currentDateTime());
        std::vector<core::SubjectRow> subjects = contracts::readBrowsedSubjects(db::Db::shared(), browsing);
        const QString orphan = contracts::hangOrphansAtTop(subjects);
        const QString stoppedBy = core::fillSubjectTree(TreeView1, subjects);
        for (const QString &problem : {orphan, stoppedBy})
            if (!problem.isEmpty())
                core::showDescription(problem);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// A subject with children clears the boxes; any other shows its code and its
// whole name, blanks included.
void frm财务科目浏览::TreeView1_NodeClick(Node *node) {
    if (!node || !TreeView1->SelectedItem())
        return;
    if (node->Children() > 0) {
        Text1[0]->clear();
        Text1[1]->clear();
        return;
    }
    const QString code = core::subjectCodeFromKey(node->Key());
    Text1[0]->setText(code);
    Text1[1]->setText(node->Text().mid(code.size() + 1));
}

void frm财务科目浏览::Command1_Click() {
    if (TreeView1->SelectedItem())
        Unload();
}

void frm财务科目浏览::Command2_Click() { Unload(); }
