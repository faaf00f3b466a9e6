// Page 4 of the budget system window: the approval steps that the chosen
// system's department plans pass, each a department and a post, and whether
// they are passed side by side or one after another.
#include "plan/BudgetSystemWindow.h"

#include "core/ActingUser.h"
#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/WindowHelpers.h"
#include "masterdata/DepartmentTree.h"
#include "plan/BudgetSystemLayout.h"
#include "plan/PlanApprovalPathData.h"
#include "platform/db/DbError.h"
#include "platform/ui/dialogs/Dialogs.h"

using namespace plan::budgetsystem;
using namespace plan::layout;

namespace {

const QString kAddStep = QStringLiteral("新增");
const QString kCancelAddStep = QStringLiteral("取消新增");
enum : int { stepNo = 0, stepNumber, stepDepartment, stepPost, stepRemark, stepDepartmentCode, stepPostCode,
             stepUnused, stepId };

// The page's validation messages: no icon, the program's title.
void tell(const QString &text) { dlg::MsgBox(text); }

// The code before the first blank of "code name".
QString codeOf(const QString &text) { return text.section(QLatin1Char(' '), 0, 0); }

}  // namespace

void Frm预算计划体系设置::connectPage4() {
    onClick(Command9, &Frm预算计划体系设置::Command9_Click);
    onClick(Command33, &Frm预算计划体系设置::Command33_Click);
    onClick(Command34, &Frm预算计划体系设置::Command34_Click);
    onClick(Command35, &Frm预算计划体系设置::Command35_Click);
    onClick(Command36, &Frm预算计划体系设置::Command36_Click);
    for (int i = 0; i < 2; ++i)
        connect(Command32[i], &QPushButton::clicked, this, [this, i] { Command32_Click(i); });
    connect(MSFlexGrid4, &FlexGrid::Click, this, [this] { MSFlexGrid4_Click(); });
    connect(TreeView2, &TreeView::NodeClick, this, [this](Node *n) { TreeView2_NodeClick(n); });
    connect(TreeView2, &TreeView::DblClick, TreeView2, &QWidget::hide);
    // Only the user's click writes: ticking the box for a chosen system
    // must not store the mode of the one shown before.
    connect(Check2, &QAbstractButton::clicked, this, [this] { Check2_Click(); });
}

void Frm预算计划体系设置::FillGrid4() {
    kit::Hourglass busy;
    showSteps(loadPlanPath(db::Db::shared(), CurrentSystemID));
}

void Frm预算计划体系设置::showSteps(std::optional<PlanPath> path) {
    // The steps alone: the mode is the header's, shown with its image.
    steps_ = path ? std::move(path->steps) : std::vector<PlanStep>{};
    stepsImage_.reset();
    if (path)
        stepsImage_ = std::move(path->stepsImage);
    MSFlexGrid4->setRedraw(false);
    MSFlexGrid4->setRows(int(steps_.size()) + 1);
    for (int r = 1; r <= int(steps_.size()); ++r) {
        const PlanStep &s = steps_[std::size_t(r) - 1];
        const QString texts[] = {QString::number(r), QString::number(s.number), shownDepartment(s), shownPost(s),
                                 s.remark, s.departmentCode, s.postCode, QString(), QString::number(s.id)};
        for (int c = 0; c <= stepId; ++c)
            MSFlexGrid4->setTextMatrix(r, c, texts[c]);
        paintStepRow(MSFlexGrid4, r, stepDepartment, s);
    }
    WidenGridColumnsToText(MSFlexGrid4, {stepNo, stepNumber, stepDepartment, stepPost, stepRemark});
    if (!steps_.empty())
        MSFlexGrid4->setRow(MSFlexGrid4->Rows() - 1);
    MSFlexGrid4->setRedraw(true);
}

void Frm预算计划体系设置::clearStepEditor() {
    Text5->clear();
    Text6->clear();
    Text11->clear();
    Text11->setProperty("Tag", QString());
    clearCombo(Combo11);
}

void Frm预算计划体系设置::setNewStepMode(bool on) {
    Command33->setText(on ? kCancelAddStep : kAddStep);
    if (on)
        editedStep_.clear();
}

const PlanStep *Frm预算计划体系设置::currentStep() const {
    const int r = MSFlexGrid4->Row();
    return r >= 1 && std::size_t(r) <= steps_.size() ? &steps_[std::size_t(r) - 1] : nullptr;
}

// The grid's current row becomes the step with this ID, highlighted whole.
void Frm预算计划体系设置::selectStep(qint64 id) {
    for (std::size_t i = 0; i < steps_.size(); ++i)
        if (steps_[i].id == id) {
            MSFlexGrid4->setRow(int(i) + 1);
            MSFlexGrid4->setCol(0);
            MSFlexGrid4->setColSel(MSFlexGrid4->Cols() - 1);
        }
}

void Frm预算计划体系设置::MSFlexGrid4_Click() {
    if (!currentStep())
        return;
    try {
        FillStepEditor();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
    MSFlexGrid4->setCol(0);
    MSFlexGrid4->setColSel(MSFlexGrid4->Cols() - 1);
    Command34->setEnabled(true);
    setNewStepMode(false);
    Command32[0]->setEnabled(true);
    Command32[1]->setEnabled(true);
}

void Frm预算计划体系设置::FillStepEditor() {
    editedStep_.fill(*currentStep());
    showEditedStep();
}

// The editor shows the step it holds, as read; nothing while it holds none.
void Frm预算计划体系设置::showEditedStep() {
    clearStepEditor();
    if (!editedStep_.holds())
        return;
    const PlanStep &s = editedStep_.row();
    Text5->setText(QString::number(s.number));
    Text6->setPlainText(s.remark);
    Text11->setText(s.departmentCode + QLatin1Char(' ') + s.departmentName);
    Text11->setProperty("Tag", s.departmentCode);
    if (Node *n = departmentNode(TreeView2, s.departmentCode)) {
        TreeView2->setSelectedItem(n);
        TreeView2_NodeClick(n);
    }
    // A post that is no longer offered leaves the box empty, so that 确定
    // cannot store the post shown before.
    Combo11->setListIndex(Combo11->findText(s.postCode + QLatin1Char(' ') + s.postName));
}

void Frm预算计划体系设置::Command9_Click() {
    TreeView2->setVisible(!TreeView2->isVisible());
    TreeView2->raise();  // over the post list and the remark below the box
}

void Frm预算计划体系设置::TreeView2_NodeClick(Node *node) { pickDepartment(node, Text11, Combo11); }

Node *Frm预算计划体系设置::departmentNode(TreeView *tree, const QString &code) {
    const QString key = QLatin1Char('$') + code;
    if (Node *n = tree->Nodes().Item(key))
        return n;
    try {
        masterdata::FillDepartmentTree(tree, masterdata::DepartmentOrder::Code);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
    return tree->Nodes().Item(key);
}

// A department picked from a tree: its box shows the node, the box's Tag
// holds the code, and the post list offers the department's posts held now.
void Frm预算计划体系设置::pickDepartment(Node *node, QLineEdit *box, ComboBox *posts) {
    const QString code = masterdata::departmentCodeFromKey(node->Key());
    box->setText(node->Text());
    box->setProperty("Tag", code);
    posts->Clear();
    try {
        for (const PostChoice &p : heldPosts(db::Db::shared(), code))
            posts->AddItem(p.text());
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

void Frm预算计划体系设置::Command33_Click() {
    if (CurrentSystemID == 0) {
        tell(QStringLiteral("你还没有选择预算体系"));
        return;
    }
    const bool starting = Command33->text() == kAddStep;
    Text6->clear();
    Text11->clear();
    Text11->setProperty("Tag", QString());
    Combo11->setListIndex(-1);
    Text5->setText(QString::number((steps_.empty() ? 0 : steps_.back().number) + 1));
    setNewStepMode(starting);
    for (QPushButton *b : {Command32[0], Command32[1], Command34})
        b->setEnabled(false);
    Text11->setFocus();
}

// After a write that met another workstation's change (in a step or in the
// system's header): the system on every page and its steps, as stored; the
// editor shows its step as stored where it changed (empty where it is gone)
// and keeps what the user typed where it did not.
void Frm预算计划体系设置::tellStepResult(const db::WriteResult &r) {
    if (r.kind == db::WriteResult::Kind::Refused) {
        tell(r.reason);
        return;
    }
    kit::tellChangedMeanwhile(QStringLiteral("预算体系“") + Text2[13]->text() + QStringLiteral("”的审批环节"));
    takeStoredSystem();
    FillGrid4();
    if (editedStep_.takeStoredFrom(steps_))
        showEditedStep();
    if (editedStep_.holds())
        selectStep(editedStep_.row().id);
}

void Frm预算计划体系设置::Command35_Click() {
    if (CurrentSystemID <= 0) {
        tell(QStringLiteral("您还没有选择预算体系"));
        return;
    }
    if (Text11->text().isEmpty()) {
        tell(QStringLiteral("请选择部门"));
        return;
    }
    if (Combo11->ListIndex() < 0) {
        tell(QStringLiteral("请选择岗位"));
        return;
    }
    const bool adding = Command33->text() == kCancelAddStep;
    // A change goes to the step the editor was filled from, compared as it
    // was read then: never to the grid's current row, nor to the step as a
    // refreshed list shows it.
    if (!adding && !editedStep_.holds()) {
        tell(QStringLiteral("请先选择要修改的审批环节"));
        return;
    }
    const StepInput in{Text11->property("Tag").toString(), codeOf(Combo11->Text()), Text6->toPlainText()};
    const SystemImage *system = chosenSystem();
    if (!system)
        return;
    try {
        std::optional<PlanPath> saved;
        const db::WriteResult r = adding ? addPlanStep(db::Db::shared(), core::actingUser(), *system, in, &saved)
                                         : updatePlanStep(db::Db::shared(), core::actingUser(), *system,
                                                          editedStep_.image(), in, &saved);
        if (!r.isDone()) {
            tellStepResult(r);
            return;
        }
        const qint64 shown = adding ? r.value.toLongLong() : editedStep_.row().id;
        showSteps(std::move(saved));
        selectStep(shown);
        if (adding) {
            clearStepEditor();
            setNewStepMode(false);
        } else {
            // The step as this write left it, read with the list inside it.
            editedStep_.takeStoredFrom(steps_);
            showEditedStep();
        }
        Command32[0]->setEnabled(true);
        Command32[1]->setEnabled(true);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// 删除 acts on the grid's current row, the step its question names.
void Frm预算计划体系设置::Command34_Click() {
    const PlanStep *step = currentStep();
    const SystemImage *system = chosenSystem();
    if (!step || !system || !stepsImage_)
        return;
    if (dlg::MsgBox(QStringLiteral("是否要删除 %1 %2的设置？").arg(step->number).arg(shownDepartment(*step)),
                    dlg::vbYesNo) != dlg::vbYes)
        return;
    try {
        std::optional<PlanPath> saved;
        const db::WriteResult r =
            deletePlanStep(db::Db::shared(), core::actingUser(), *system, *stepsImage_, *step->image, &saved);
        if (!r.isDone()) {
            tellStepResult(r);
            return;
        }
        showSteps(std::move(saved));
        clearStepEditor();
        editedStep_.clear();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// ↑ and ↓ move the step in the grid's current row (after 刷新列表 the last
// one, whatever the editor shows), compared as the grid shows it.
void Frm预算计划体系设置::Command32_Click(int index) {
    const SystemImage *system = chosenSystem();
    const int d = MSFlexGrid4->Row();
    if (Text5->text().isEmpty() || !currentStep() || !system)
        return;
    kit::Hourglass busy;
    const int other = index == 0 ? d - 1 : d + 1;
    if (other < 1 || other > int(steps_.size())) {
        if (index == 0)  // ↑ on the first step fills the editor again
            MSFlexGrid4_Click();
        return;
    }
    const PlanStep &a = steps_[std::size_t(d) - 1], &b = steps_[std::size_t(other) - 1];
    try {
        std::optional<PlanPath> saved;
        const db::WriteResult r =
            swapPlanSteps(db::Db::shared(), core::actingUser(), *system, *a.image, *b.image, &saved);
        if (!r.isDone()) {
            tellStepResult(r);
            return;
        }
        // ↓ follows the step it moved; ↑ keeps its place, which now holds
        // the step that moved down.
        const qint64 shown = index == 0 ? b.id : a.id;
        showSteps(std::move(saved));
        selectStep(shown);
        MSFlexGrid4_Click();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

void Frm预算计划体系设置::Command36_Click() {
    try {
        FillGrid4();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

void Frm预算计划体系设置::Check2_Click() {
    const bool parallel = Check2->Value() == vbChecked;
    const SystemImage *system = chosenSystem();
    if (CurrentSystemID == 0 || !system) {
        Check2->setValue(parallel ? vbUnchecked : vbChecked);
        tell(QStringLiteral("你还没有选择预算体系"));
        return;
    }
    try {
        std::optional<SystemSummary> saved;
        const db::WriteResult r = setParallelApproval(db::Db::shared(), core::actingUser(), *system, parallel, &saved);
        if (!r.isDone()) {
            Check2->setValue(parallel ? vbUnchecked : vbChecked);
            tellStepResult(r);
            return;
        }
        // The system as the write left it, on every page: the next write of
        // any page compares the mode it stored.
        takeWrittenSystem(saved);
    } catch (const db::DbError &e) {
        Check2->setValue(parallel ? vbUnchecked : vbChecked);
        core::showDescriptionError(e);
    }
}
