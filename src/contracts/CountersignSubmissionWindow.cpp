/*
 * Lets the user put together the countersign path of one contract and submits it. The opener
 * passes the contract's texts and the department tree as dynamic properties, which the first
 * activation takes over before it loads the default path of the contract type. From then on the
 * rows of MSFlexGrid1 are the path itself: the buttons add, change, delete and swap rows, and
 * steps() reads them back on submission. Nothing here sets contract_, so the opener must do it;
 * without it a submission is treated as one for a contract that is gone.
 */
#include "contracts/CountersignSubmissionWindow.h"

#include "core/ErrorMessages.h"
#include "core/FixedFrame.h"
#include "core/FormKit.h"
#include "core/LogonContext.h"
#include "core/WindowHelpers.h"
#include "platform/db/DbError.h"
#include "platform/ui/dialogs/Dialogs.h"

namespace cc = contracts::circulation;

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

// The caption of Command1 is also its mode: Command1_Click compares it with kModify to decide
// between changing the current row and adding a new one.
const QString kAdd = u("添加");
const QString kModify = u("修改确定");
const QString kRight = u("有");

// Cells read "code name", and the code ends at the first blank: "03 Sales" gives "03". Text
// without a blank comes back whole.
QString codeOf(const QString &cell) { return cell.section(QLatin1Char(' '), 0, 0); }

// A plain box with the error's number, a blank and its description.
void tellError(const db::DbError &e) { dlg::MsgBox(core::numberAndDescription(e)); }

}  // namespace

frm合同会签提交处理::frm合同会签提交处理() {
    setCaption(u("合同会签提交处理"));
    core::UseFixedDialogFrame(this, 10200, 7000);
    setMdiChild(false);

    const char *labels[3] = {"合同编号", "合同名称", "合同类型"};
    const int lefts[3] = {120, 3300, 7000};
    const int widths[3] = {2200, 2800, 2100};
    for (int i = 0; i < 3; ++i) {
        Label1[i] = kit::label(this, u(labels[i]), lefts[i], 180, 850, 300);
        Text1[i] = kit::textBox(this, lefts[i] + 850, 150, widths[i], 300);
        Text1[i]->setReadOnly(true);
    }
    Label1[3] = kit::label(this, u("部门"), 120, 600, 1000, 300);
    TreeView1 = new TreeView(this);
    placeTw(TreeView1, 120, 900, 3300, 5300);
    connect(TreeView1, &TreeView::NodeClick, this, [this](Node *n) { TreeView1_NodeClick(n); });

    Label1[4] = kit::label(this, u("岗位"), 3600, 600, 600, 300);
    Combo1 = new ComboBox(this);
    Combo1->setStyle(vbComboDropdownList);
    placeTw(Combo1, 4200, 570, 3300, 300);
    Check1 = new CheckBox(u("决策权"), this);
    placeTw(Check1, 7650, 570, 1000, 300);
    Check2 = new CheckBox(u("平行会签"), this);
    placeTw(Check2, 8700, 570, 1300, 300);
    connect(Check2, &CheckBox::Click, this, [this] { Check2_Click(); });

    Label1[5] = kit::label(this, u("流转路径"), 3600, 1000, 1000, 300);
    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setCols(4);
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setFixedRows(1);
    MSFlexGrid1->setFixedCols(1);
    MSFlexGrid1->setFormatString(u("<序|<部门                  |<岗位             |^决策权"));
    MSFlexGrid1->setSelectionMode(flexSelectionByRow);
    placeTw(MSFlexGrid1, 3600, 1300, 5600, 4900);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });

    kit::label(this, u("次序调整"), 9300, 2300, 800, 300);
    Command5[0] = kit::button(this, u("↑"), 9400, 2700, 600, 450);
    Command5[1] = kit::button(this, u("↓"), 9400, 3300, 600, 450);
    // Moving needs a chosen step, so both buttons wait for a click in the grid.
    for (int i = 0; i < 2; ++i) {
        Command5[i]->setEnabled(false);
        connect(Command5[i], &QPushButton::clicked, this, [this, i] { Command5_Click(i); });
    }

    Command1 = kit::button(this, kAdd, 3600, 6350, 1300, 400);
    Command2 = kit::button(this, u("删除"), 5000, 6350, 1300, 400);
    Command3 = kit::button(this, u("提交确定"), 6700, 6350, 1300, 400);
    QFont bold = Command3->font();
    bold.setBold(true);
    Command3->setFont(bold);
    Command4 = kit::button(this, u("退出"), 8100, 6350, 1300, 400);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
}

void frm合同会签提交处理::Form_Load() {
    setFixedSize(designSize());
    CenterInMdi(this);
}

// Takes effect once. A later activation would load the default path again over the steps the user
// has edited. The parameters come first because loadDefaultPath looks the path up by the type in
// Text1[2].
void frm合同会签提交处理::Form_Activate() {
    if (activated_)
        return;
    activated_ = true;
    takeParameters();
    loadDefaultPath();
}

void frm合同会签提交处理::takeParameters() {
    for (int i = 0; i < 3; ++i) {
        const QVariant v = property(QStringLiteral("Text1(%1)").arg(i).toUtf8().constData());
        if (v.isValid())
            Text1[i]->setText(v.toString());
    }
    // Each line is key, parent key and text, separated by tabs; lines with fewer parts are
    // skipped. "$01", empty, "Head" makes a root, and "$0102", "$01", "Sales" then hangs below it.
    // A parent has to precede its children, since a line whose parent is not there yet becomes a
    // root.
    const QVariant tree = property("TreeView1");
    if (!tree.isValid())
        return;
    TreeView1->Nodes().Clear();
    for (const QString &line : tree.toStringList()) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.size() < 3)
            continue;
        if (parts[1].isEmpty() || !TreeView1->Nodes().Exists(parts[1]))
            TreeView1->Nodes().Add(parts[0], parts[2]);
        else
            TreeView1->Nodes().Add(parts[1], tvwChild, parts[0], parts[2]);
    }
}

void frm合同会签提交处理::loadDefaultPath() {
    cc::DefaultPath path;
    try {
        path = cc::defaultPathOfType(db::Db::shared(), Text1[2]->text());
    } catch (const db::DbError &e) {
        tellError(e);
        return;
    }
    // Blocked so that setting the mode from here does not run Check2_Click while the grid still
    // holds the old rows; numberSteps follows once the new ones are in.
    Check2->blockSignals(true);
    Check2->setValue(path.parallel ? 1 : 0);
    Check2->blockSignals(false);
    MSFlexGrid1->setRows(1);
    for (const cc::ShownStep &s : path.steps) {
        const int row = MSFlexGrid1->Rows();
        MSFlexGrid1->setRows(row + 1);
        MSFlexGrid1->setTextMatrix(row, 1, s.departmentText);
        MSFlexGrid1->setTextMatrix(row, 2, s.postText);
        MSFlexGrid1->setTextMatrix(row, 3, s.step.decisionRight ? kRight : QString());
        MSFlexGrid1->setRow(row);
    }
    numberSteps();
    setMoveButtons(false);
    // A path needs at least one step, so submitting is barred until Command1_Click adds one and
    // enables the button again.
    if (path.steps.empty()) {
        dlg::MsgBox(u("没有设置") + Text1[2]->text() + u("的会签环节路径，您可以手动添加会签环节（至少一个）"));
        Command3->setEnabled(false);
    }
}

// Fills Combo1 with the posts of the department with this code. The list is emptied first, so
// after a database error no posts of another department remain to be chosen.
void frm合同会签提交处理::岗位列表(const QString &department) {
    Combo1->Clear();
    try {
        for (const cc::PostChoice &p : cc::departmentPosts(db::Db::shared(), department))
            Combo1->AddItem(p.text);
    } catch (const db::DbError &e) {
        tellError(e);
    }
}

void frm合同会签提交处理::TreeView1_NodeClick(Node *node) {
    if (!node)
        return;
    // Choosing a department starts a new step, so a change begun on a grid row is given up.
    Command1->setText(kAdd);
    // Node keys are the department code behind a one-character prefix, "$03" for 03; mid(1) drops
    // it and MSFlexGrid1_Click puts it back to find the node.
    岗位列表(node->Key().mid(1));
}

// Loads the clicked step into the tree, the post list and the check box and turns Command1 to
// changing that step.
void frm合同会签提交处理::MSFlexGrid1_Click() {
    if (stepCount() == 0 || MSFlexGrid1->Row() < 1)
        return;
    const int row = MSFlexGrid1->Row();
    const QString dept = codeOf(MSFlexGrid1->TextMatrix(row, 1));
    const QString post = codeOf(MSFlexGrid1->TextMatrix(row, 2));
    Check1->setValue(MSFlexGrid1->TextMatrix(row, 3).isEmpty() ? 0 : 1);
    highlightRow(row);
    // The posts of the department must be listed before the loop can look for the step's post. If
    // the post is not among them, none is selected and Command1_Click leaves the post in the row
    // as it is.
    岗位列表(dept);
    for (int i = 0; i < Combo1->ListCount(); ++i)
        if (codeOf(Combo1->List(i)) == post) {
            Combo1->setListIndex(i);
            break;
        }
    if (Node *n = TreeView1->Nodes().Item(QStringLiteral("$") + dept))
        TreeView1->setSelectedItem(n);
    // In a parallel path the steps have no order among themselves, so there is nothing to move.
    setMoveButtons(Check2->Value() != 1);
    Command1->setText(kModify);
}

void frm合同会签提交处理::Command1_Click() {
    if (Command1->text() == kModify) {
        const int row = MSFlexGrid1->Row();
        if (row < 1 || row > stepCount())
            return;
        // Only post and decision right change. The department cell needs no update, because
        // clicking another department in the tree turns the button back to adding.
        if (Combo1->ListIndex() >= 0)
            MSFlexGrid1->setTextMatrix(row, 2, Combo1->Text());
        MSFlexGrid1->setTextMatrix(row, 3, Check1->Value() == 1 ? kRight : QString());
        return;
    }
    Node *node = TreeView1->SelectedItem();
    if (!node) {
        dlg::MsgBox(u("请选择部门"));
        return;
    }
    if (Combo1->ListIndex() < 0) {
        dlg::MsgBox(u("请选择岗位"));
        return;
    }
    // Row 0 is the heading, so the old row count is the index of the new row: with two steps
    // Rows() is 3 and the new step goes into row 3.
    const int row = MSFlexGrid1->Rows();
    MSFlexGrid1->setRows(row + 1);
    MSFlexGrid1->setTextMatrix(row, 1, node->Text());
    MSFlexGrid1->setTextMatrix(row, 2, Combo1->Text());
    MSFlexGrid1->setTextMatrix(row, 3, Check1->Value() == 1 ? kRight : QString());
    MSFlexGrid1->setRow(row);
    numberSteps();
    Command3->setEnabled(true);
}

void frm合同会签提交处理::Command2_Click() {
    const int row = MSFlexGrid1->Row();
    if (stepCount() == 0 || row < 1)
        return;
    if (dlg::MsgBox(u("确认要删除") + MSFlexGrid1->TextMatrix(row, 1) + u("会签环节?"), dlg::vbYesNo) != dlg::vbYes)
        return;
    // The last step is removed by cutting the grid back to its heading. With no row left to
    // change, the button returns to adding, and submitting is barred.
    if (stepCount() == 1) {
        MSFlexGrid1->setRows(1);
        Command3->setEnabled(false);
        Command1->setText(kAdd);
        dlg::MsgBox(cc::kNoSteps);
        return;
    }
    MSFlexGrid1->RemoveItem(row);
    numberSteps();
}

// Index 0 moves the current step up, 1 down. Only columns 1 to 3 are swapped, so the numbers in
// column 0 stay with their positions. From row 3 up, other is 2; from row 1 up it is 0 and nothing
// moves.
void frm合同会签提交处理::Command5_Click(int index) {
    const int row = MSFlexGrid1->Row();
    const int other = index == 0 ? row - 1 : row + 1;
    if (row >= 1 && other >= 1 && other <= stepCount()) {
        for (int c = 1; c <= 3; ++c) {
            const QString t = MSFlexGrid1->TextMatrix(row, c);
            MSFlexGrid1->setTextMatrix(row, c, MSFlexGrid1->TextMatrix(other, c));
            MSFlexGrid1->setTextMatrix(other, c, t);
        }
        // The selection follows the moved step, so repeated presses carry the same step further.
        MSFlexGrid1->setRow(other);
    }
    highlightRow(MSFlexGrid1->Row());
}

void frm合同会签提交处理::Check2_Click() {
    // The mode decides the numbers, so they are written again on each change. Leaving parallel
    // mode does not enable the move buttons; the next click on a step does.
    numberSteps();
    if (Check2->Value() == 1)
        setMoveButtons(false);
}

// Rebuilds the path from the grid in row order, reducing department and post to their codes; a
// non-empty third column means decision right.
std::vector<cc::Step> frm合同会签提交处理::steps() const {
    std::vector<cc::Step> out;
    for (int r = 1; r <= stepCount(); ++r)
        out.push_back({codeOf(MSFlexGrid1->TextMatrix(r, 1)), codeOf(MSFlexGrid1->TextMatrix(r, 2)),
                       !MSFlexGrid1->TextMatrix(r, 3).isEmpty()});
    return out;
}

void frm合同会签提交处理::Command3_Click() {
    try {
        const db::Db db = db::Db::shared();
        const QString number = Text1[0]->text().trimmed();
        const db::WriteResult r =
            contract_ ? cc::submit(db, core::actingUser(), *contract_, steps(),
                                   Check2->Value() == 1 ? cc::Mode::Parallel : cc::Mode::Sequential,
                                   cc::SubmittedFrom::Editor)
                      : db::WriteResult::gone();
        if (!r.isDone()) {
            // Asked again after the failed submission, because a refusal may concern the path,
            // which can be corrected, or the contract, which can no longer be submitted.
            const bool stillOpen = !cc::submissionRefusal(db, number);
            if (r.kind == db::WriteResult::Kind::ChangedMeanwhile && stillOpen) {
                // Changed since the opener read it (its amount, its
                // counterpart): not submitted. This window shows nothing of
                // the contract, so it closes and the opener shows it as
                // stored; a submission starts from there again.
                kit::tellResult(r, QStringLiteral("合同%1").arg(number));
                Unload();
                return;
            }
            dlg::MsgBox(r.kind == db::WriteResult::Kind::Refused ? r.reason : u("该合同已不存在"));
            // A path the user can correct stays; a contract submitted or
            // voided meanwhile (another press or workstation) has nothing
            // left to submit here.
            if (r.kind == db::WriteResult::Kind::Refused && stillOpen)
                return;
        }
    } catch (const db::DbError &e) {
        // The window stays open with the path untouched, so the user can try again.
        tellError(e);
        return;
    }
    // Reached after a successful submission and when nothing is left to submit.
    Unload();
}

void frm合同会签提交处理::Command4_Click() { Unload(); }

// Three steps are numbered 1, 2, 3 in a sequential path and 0, 0, 0 in a parallel one.
void frm合同会签提交处理::numberSteps() {
    const bool parallel = Check2->Value() == 1;
    for (int r = 1; r <= stepCount(); ++r)
        MSFlexGrid1->setTextMatrix(r, 0, parallel ? QStringLiteral("0") : QString::number(r));
}

void frm合同会签提交处理::highlightRow(int row) {
    if (row < 1)
        return;
    // Makes the row current and stretches the selection to the last column, so the step is marked
    // across its whole width.
    MSFlexGrid1->setRow(row);
    MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1);
}

void frm合同会签提交处理::setMoveButtons(bool on) {
    Command5[0]->setEnabled(on);
    Command5[1]->setEnabled(on);
}
