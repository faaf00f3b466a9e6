// frm财务科目浏览: opened modally by the subject look-up of the reimbursement status query's form view, and by
// contract receipt processing to choose the receipt's subject (contracts::browseSubject).
#pragma once
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <optional>

// The finance subjects of one kind as a tree, each under its chain of
// parents, for looking a subject up: a click on a subject without children
// shows its code and name; "选择" (with a subject selected) and "退出" close
// the window. 选择 hands the subject shown in the boxes back (chosen()).
//
// The caller sets, on the window before showing it:
//   Tag                 the department whose category's budget systems in
//                       force restrict the budget subjects;
//   "Text1(0).Tag"      the kind of subjects listed ("预算", "非预算", "其他";
//                       "冲成本" and "向公司借款" too; any other word lists
//                       nothing, and the user is told so);
//   "Text1(1).Tag"      an expense category to keep, or empty for any;
//   "Command2.Tag"      "分摊单" lists the budget subjects of every system;
//   "Text1(0).Text",
//   "Text1(1).Text"     a code and name shown until a subject is clicked.
// The tree is built from them when the window is activated. "TreeView1.Tag"
// and "Command1.Tag" may be set too; they change nothing.
class frm财务科目浏览 : public Form {
public:
    frm财务科目浏览();

    TreeView *TreeView1;  // its images are the original's ImageList1
    QLabel *Label1[2];
    QLineEdit *Text1[2];  // code and name of the subject last clicked
    QPushButton *Command1;  // 选择
    QPushButton *Command2;  // 退出

    void TreeView1_NodeClick(Node *node);
    void Command1_Click();
    void Command2_Click();

    struct Chosen {
        QString code;
        QString name;
    };
    // What 选择 handed back since the window was last activated; nothing
    // after 退出.
    std::optional<Chosen> chosen() const { return chosen_; }
    // Called with the subject as 选择 hands it back, before the window closes.
    std::function<void(const Chosen &)> handBack;

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    QString parameter(const char *name) const;
    void buildTree();

    std::optional<Chosen> chosen_;
};

namespace contracts {

struct SubjectBrowserRequest {
    QString departmentCode;   // whose category's budget systems restrict budget subjects
    QString kind;             // the class word
    QString expenseCategory;  // empty: any
    QString sharingWord;      // "分摊单" lifts the budget systems' restriction
};
// Shows the browser modally; the subject chosen with 选择, or nothing.
std::optional<frm财务科目浏览::Chosen> browseSubject(const SubjectBrowserRequest &request);

}  // namespace contracts
