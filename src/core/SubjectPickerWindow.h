// frm会计科目浏览: the subject picker, opened by windows that need a finance subject chosen.
#pragma once
#include "core/SubjectTree.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/forms/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <optional>

// The finance subject picker: every subject of 财务科目, ended ones included,
// as a tree built from the parent codes. A click shows the subject's code and
// name; "选择" hands that subject to the caller and closes, "取消" closes
// without a choice.
//
// A modal caller uses pick(); a modeless caller sets OnChosen before showing
// the picker. Either way Result holds the choice once "选择" is pressed.
class frm会计科目浏览 : public Form {
public:
    frm会计科目浏览();

    TreeView *TreeView1;
    QLabel *Label1[2];
    QLineEdit *Text1[2];  // code and name of the subject last clicked
    QPushButton *Command1;  // 选择
    QPushButton *Command2;  // 取消

    // The subject chosen with "选择"; empty until then.
    std::optional<core::Subject> Result;
    // Called with the chosen subject when "选择" is pressed, before the
    // picker closes.
    std::function<void(const core::Subject &)> OnChosen;

    // Shows a fresh picker modally over `caller` (which may be null) with
    // the given Tag and returns the chosen subject, or nothing when the user
    // cancelled or closed it.
    static std::optional<core::Subject> pick(Form *caller, const QString &tag = QString());

    void TreeView1_NodeClick(Node *node);
    void TreeView1_Expand(Node *node);
    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Load() override;

private:
    void showSubject(Node *node);
};
