#pragma once
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/controls/TreeView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

// The department and post picker that fund windows lay over their detail
// panel (Picture3): the current departments as a tree, the posts of a
// department added under its node on its first click (each "岗位名称
// [holder]", vacant posts with empty brackets), the chosen department and
// post in two read-only boxes, and 确定 / 取消. 确定 stays off until a post
// is clicked, so it always hands over a whole post. Built for the research
// project's route and members; any fund window's route or member grid can
// use it.
class PostPickerPanel : public PictureBox {
public:
    explicit PostPickerPanel(QWidget *parent);

    // The post that 确定 hands over.
    struct Choice {
        QString departmentCode, departmentName;
        QString postCode, postName;
        QString holderId, holderName;  // empty for a vacant post
    };

    QLabel *Label1;          // the caption the opener sets
    TreeView *TreeView1;
    QLabel *Label2[2];       // "单位", "岗位、姓名"
    QLineEdit *Text3[2];     // chosen department ("code name"), chosen post ("name [holder]")
    QPushButton *Command8[2];  // 确定, 取消

    // Which opener the panel serves now (the original kept the opening
    // button's name in the panel's tag).
    QString Tag;

    // Reads the department tree (ordered by display position).
    void fillDepartments();
    // Shows the panel for an opener, or hides it when it is shown already.
    void toggleFor(const QString &tag, const QString &caption);

    void TreeView1_NodeClick(Node *node);
    const Choice &choice() const { return choice_; }

    // Called by 确定 with the chosen post; the panel hides itself afterwards.
    std::function<void(const Choice &)> onChosen;

private:
    Choice choice_;
};
