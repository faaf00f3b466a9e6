#include "contracts/SubjectBrowserWindow.h"

#include "contracts/SubjectBrowserData.h"
#include "core/ErrorMessages.h"
#include "core/FixedFrame.h"
#include "core/SubjectTree.h"
#include "core/SubjectTreeControls.h"
#include "core/WindowHelpers.h"
#include "platform/db/Db.h"

#include <QDateTime>

frm财务科目浏览::frm财务科目浏览() {
    setCaption(QStringLiteral("财务科目浏览"));
    core::UseFixedDialogFrame(this, 6210, 6600);
    // Only ever shown modally: a dialog over the main window's document
    // area, centred there when it loads.
    setMdiChild(false);

    core::placeSubjectTreeControls(this, 6075, QStringLiteral("退出"), TreeView1, Label1, Text1, Command1, Command2);

    connect(TreeView1, &TreeView::NodeClick, this, [this](Node *n) { TreeView1_NodeClick(n); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

// Centred at the size it is shown at: the frame's size grown to hold the
// buttons at the foot.
void frm财务科目浏览::Form_Load() {
    setFixedSize(designSize());
    CenterInMdi(this);
}

QString frm财务科目浏览::parameter(const char *name) const { return property(name).toString(); }

void frm财务科目浏览::Form_Activate() {
    chosen_.reset();
    for (int i = 0; i < 2; ++i) {
        const QVariant text = property(QStringLiteral("Text1(%1).Text").arg(i).toLatin1().constData());
        if (text.isValid())
            Text1[i]->setText(text.toString());
    }
    buildTree();
}

// The tree is built anew at each activation, so that no subject appears
// twice. A subject whose parent code names no subject, or leads back to it,
// stands at the top level, and the user is told of it once the tree is
// complete.
void frm财务科目浏览::buildTree() {
    try {
        const QString kind = parameter("Text1(0).Tag");
        // A line without a kind has nothing to look up; any other word is
        // no class of subjects, and the user is told so.
        if (!contracts::isSubjectKindWord(kind)) {
            TreeView1->Nodes().Clear();
            if (!kind.isEmpty())
                core::showDescription(QStringLiteral("科目性质“%1”不是预算、非预算、冲成本、向公司借款或其他，没有可列出的科目。").arg(kind));
            return;
        }
        const contracts::SubjectBrowsing browsing =
            contracts::browsingFor(kind, parameter("Text1(1).Tag"), parameter("Command2.Tag"),
                                   Tag, QDateTime::currentDateTime());
        const QString broken =
            core::fillSubjectTree(TreeView1, contracts::readBrowsedSubjects(db::Db::shared(), browsing), {},
                                  core::BrokenParents::HangAtTop);
        if (!broken.isEmpty())
            core::showDescription(broken);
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

// Only a subject without children is shown in the boxes, so only such a
// subject is handed back.
void frm财务科目浏览::Command1_Click() {
    if (!TreeView1->SelectedItem())
        return;
    if (!Text1[0]->text().isEmpty()) {
        chosen_ = Chosen{Text1[0]->text(), Text1[1]->text()};
        if (handBack)
            handBack(*chosen_);
    }
    Unload();
}

void frm财务科目浏览::Command2_Click() { Unload(); }

namespace contracts {

std::optional<frm财务科目浏览::Chosen> browseSubject(const SubjectBrowserRequest &request) {
    auto *w = form<frm财务科目浏览>();
    w->Tag = request.departmentCode;
    w->setProperty("Text1(0).Tag", request.kind);
    w->setProperty("Text1(1).Tag", request.expenseCategory);
    w->setProperty("Command2.Tag", request.sharingWord);
    std::optional<frm财务科目浏览::Chosen> chosen;
    // The window is gone once its modal loop ends: it hands the choice over
    // as it closes.
    w->handBack = [&chosen](const frm财务科目浏览::Chosen &c) { chosen = c; };
    w->Show(vbModal);
    return chosen;
}

}  // namespace contracts
