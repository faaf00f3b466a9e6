/*
 * Lets the user pick a post from a department tree whose posts are read only when their department
 * is clicked. The first character of a node's key tells the two kinds apart, '$' for a department
 * and 'Y' for a post. Clicking a post fills choice_ from the texts, key and tag of the nodes, and
 * 确定 hands that to onChosen. Whoever changes how node texts are built must change how they are
 * split as well.
 */
#include "funds/PostPickerPanel.h"

#include "funds/DepartmentPosts.h"
#include "masterdata/DepartmentTree.h"
#include "platform/ui/forms/Form.h"

#include <QStyle>

PostPickerPanel::PostPickerPanel(QWidget *parent) : PictureBox(parent) {
    setBorderStyle(1);
    setBackColor(vbButtonFace);
    placeTw(this, 0, 0, 5175, 4695);
    Label1 = new QLabel(this);
    Label1->setStyleSheet(QStringLiteral("color: rgb(0, 0, 160);"));
    placeTw(Label1, 120, 60, 4800, 300);
    TreeView1 = new TreeView(this);
    TreeView1->setImages({style()->standardIcon(QStyle::SP_DirIcon), style()->standardIcon(QStyle::SP_FileIcon)});
    placeTw(TreeView1, 60, 390, 5025, 2880);
    const char *labels[2] = {"单位", "岗位、姓名"};
    for (int i = 0; i < 2; ++i) {
        Label2[i] = new QLabel(QString::fromUtf8(labels[i]), this);
        placeTw(Label2[i], 120, 3390 + 390 * i, 1050, 300);
        Text3[i] = new QLineEdit(this);
        Text3[i]->setReadOnly(true);
        placeTw(Text3[i], 1200, 3360 + 390 * i, 3885, 330);
    }
    Command8[0] = new QPushButton(QStringLiteral("确定"), this);
    Command8[1] = new QPushButton(QStringLiteral("取消"), this);
    placeTw(Command8[0], 2640, 4200, 1125, 375);
    placeTw(Command8[1], 3900, 4200, 1125, 375);
    Command8[0]->setEnabled(false);
    connect(TreeView1, &TreeView::NodeClick, this, [this](Node *n) { TreeView1_NodeClick(n); });
    connect(Command8[0], &QPushButton::clicked, this, [this] {
        // Hidden before the callback runs, so a handler that calls toggleFor again finds the panel
        // closed and opens it.
        hide();
        if (onChosen)
            onChosen(choice_);
    });
    connect(Command8[1], &QPushButton::clicked, this, [this] { hide(); });
    hide();
}

void PostPickerPanel::fillDepartments() {
    masterdata::FillDepartmentTree(TreeView1, masterdata::DepartmentOrder::DisplayPosition);
}

void PostPickerPanel::toggleFor(const QString &tag, const QString &caption) {
    Tag = tag;
    Label1->setText(caption);
    setVisible(!isVisible());
    raise();
}

void PostPickerPanel::TreeView1_NodeClick(Node *node) {
    if (!node)
        return;
    if (node->Key().startsWith(QLatin1Char('$'))) {
        Command8[0]->setEnabled(false);
        if (node->Children() > 0)  // sub-departments, or posts read before
            return;
        // A department without posts gains no children, so it is read again on its next click.
        const QString code = masterdata::departmentCodeFromKey(node->Key());
        for (const auto &p : funds::loadDepartmentPosts(db::Db::shared(), code, funds::PostsOffered::EndedToo)) {
            Node *post = TreeView1->Nodes().Add(node, tvwChild, QStringLiteral("Y") + p.post.code,
                                                p.post.name + QStringLiteral(" [") + p.holderName + QLatin1Char(']'), 2);
            post->Tag = p.holderId;
        }
        node->setExpanded(true);
        return;
    }
    Node *department = node->Parent();
    if (!department)
        return;
    const QString deptText = department->Text();
    const QString postText = node->Text();
    // The text splits at its first space only: "01 总务 一科" gives code "01" and name "总务 一科".
    choice_.departmentCode = deptText.section(QLatin1Char(' '), 0, 0);
    choice_.departmentName = deptText.section(QLatin1Char(' '), 1);
    choice_.postCode = node->Key().mid(1);
    // Searching from the end keeps brackets that belong to the post name: "会计 [兼] [甲]" gives the
    // name "会计 [兼]".
    choice_.postName = postText.left(postText.lastIndexOf(QStringLiteral(" [")));
    const int open = postText.lastIndexOf(QLatin1Char('['));
    // Takes what lies between the last '[' and the closing bracket. For the vacant "会计 []" the
    // size is 5 and open is 3, so the length is 0 and the holder name is empty.
    choice_.holderName = postText.mid(open + 1, postText.size() - open - 2);
    choice_.holderId = node->Tag;
    Text3[0]->setText(deptText);
    Text3[1]->setText(postText);
    Command8[0]->setEnabled(true);
}
