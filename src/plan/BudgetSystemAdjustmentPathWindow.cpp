// Page 5 of the budget system window: the approval paths of budget
// adjustments of the chosen system, by amount band and subject category,
// each with its ordered steps.
#include "plan/BudgetSystemWindow.h"

#include "core/ActingUser.h"
#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/WindowHelpers.h"
#include "plan/AdjustmentCategoryDialog.h"
#include "plan/BudgetSystemLayout.h"
#include "platform/db/DbError.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

using namespace plan::budgetsystem;
using namespace plan::layout;

namespace {

const QString kAdd = QStringLiteral("新增");
const QString kCancel = QStringLiteral("取消");
enum : int { pathNo = 0, pathNumber, pathName, pathUpper, pathLower, pathCategory, pathSet, pathEnd, pathRemark, pathId };
enum : int { adjNo = 0, adjDepartment, adjPost, adjDepartmentCode, adjPostCode, adjId };

void tell(const QString &text) { dlg::MsgBox(text); }
bool confirmed(const QString &question) { return dlg::MsgBox(question, dlg::vbYesNo) == dlg::vbYes; }

}  // namespace

void Frm预算计划体系设置::connectPage5() {
    for (int i = 0; i < 4; ++i)
        connect(Command20[i], &QPushButton::clicked, this, [this, i] { Command20_Click(i); });
    for (int i = 0; i < 3; ++i)
        connect(Command25[i], &QPushButton::clicked, this, [this, i] { Command25_Click(i); });
    for (int i = 0; i < 2; ++i)
        connect(Command21[i], &QPushButton::clicked, this, [this, i] { Command21_Click(i); });
    onClick(Command22, &Frm预算计划体系设置::Command22_Click);
    onClick(Command19, &Frm预算计划体系设置::Command19_Click);
    connect(MSFlexGrid6, &FlexGrid::Click, this, [this] { MSFlexGrid6_Click(); });
    connect(MSFlexGrid5, &FlexGrid::Click, this, [this] { MSFlexGrid5_Click(); });
    connect(TreeView1, &TreeView::NodeClick, this, [this](Node *n) { TreeView1_NodeClick(n); });
    connect(TreeView1, &TreeView::DblClick, this, [this] {
        TreeView1->hide();
        Text8[1]->setFocus();
    });
    const QString table = QStringLiteral("预算调整审批路径设置");
    kit::limitToColumn(Text7[0], table, QStringLiteral("审批路径编号"), QStringLiteral("编号"));
    kit::limitToColumn(Text7[1], table, QStringLiteral("审批路径名称"), QStringLiteral("名称"));
    kit::limitToColumn(Text7[4], table, QStringLiteral("说明"), QStringLiteral("说明"));
    setPathControls(false);
}

// The page's controls act on a chosen system only.
void Frm预算计划体系设置::setPathControls(bool systemChosen) {
    for (QWidget *w : std::initializer_list<QWidget *>{MSFlexGrid6, Text7[0], Text7[1], Text7[2], Text7[3], Text7[4],
                                                       Combo15, Command19, Command20[0], Command20[1], MSFlexGrid5,
                                                       Text8[0], Text8[1], Command22, Combo16})
        w->setEnabled(systemChosen);
    for (QPushButton *b : {Command20[2], Command20[3]})
        b->setEnabled(false);
    setStepButtons(false);
}

void Frm预算计划体系设置::setStepButtons(bool pathPicked) {
    for (QPushButton *b : {Command25[0], Command25[1], Command21[0], Command21[1]})
        b->setEnabled(pathPicked);
    Command25[2]->setEnabled(pathPicked && editedAdjustmentStepId_ != 0);
}

void Frm预算计划体系设置::DataToCombo15() {
    Combo15->Clear();
    Combo15->AddItem(kAllSubjects);
    for (const AdjustmentCategory &c : loadAdjustmentCategories(db::Db::shared()))
        Combo15->AddItem(c.name);
}

void Frm预算计划体系设置::FillGrid6() {
    std::optional<AdjustmentPaths> read =
        CurrentSystemID != 0 ? loadAdjustmentPaths(db::Db::shared(), CurrentSystemID) : std::nullopt;
    setPathControls(read.has_value());
    // The paths alone: the system is the header's, shown with its image.
    paths_ = read ? std::move(read->paths) : std::vector<AdjustmentPath>{};
    MSFlexGrid6->setRedraw(false);
    MSFlexGrid6->setRows(int(paths_.size()) + 1);
    for (int r = 1; r <= int(paths_.size()); ++r) {
        const AdjustmentPath &p = paths_[std::size_t(r) - 1];
        const QString texts[] = {QString::number(r), p.number, p.name, p.upper.toPlain(), p.lower.toPlain(), p.category,
                                 dates::show(p.set), dates::show(p.end), p.remark, QString::number(p.id)};
        for (int c = 0; c <= pathId; ++c)
            MSFlexGrid6->setTextMatrix(r, c, texts[c]);
    }
    WidenGridColumnsToText(MSFlexGrid6, {pathNo, pathNumber, pathName, pathUpper, pathLower, pathCategory, pathSet});
    MSFlexGrid6->setRedraw(true);
    editedPathId_ = 0;
    adjustmentSteps_.clear();
    MSFlexGrid5->setRows(1);
    if (paths_.empty()) {
        setNewPathMode(true);
        return;
    }
    MSFlexGrid6->setRow(1);
    MSFlexGrid6_Click();
}

void Frm预算计划体系设置::setNewPathMode(bool on) {
    Command20[0]->setText(on ? kCancel : kAdd);
    Text7[0]->setReadOnly(!on);
    if (!on)
        return;
    // A step goes under a stored, picked path only: not under a number being typed.
    editedPathId_ = 0;
    editedAdjustmentStepId_ = 0;
    for (QPushButton *b : {Command20[2], Command20[3]})
        b->setEnabled(false);
    setStepButtons(false);
}

void Frm预算计划体系设置::MSFlexGrid6_Click() {
    const int r = MSFlexGrid6->Row();
    if (r < 1 || std::size_t(r) > paths_.size())
        return;
    const AdjustmentPath &p = paths_[std::size_t(r) - 1];
    setNewPathMode(false);
    editedPathId_ = p.id;
    Text7[0]->setText(p.number);
    Text7[1]->setText(p.name);
    Text7[2]->setText(p.upper.toPlain());
    Text7[3]->setText(p.lower.toPlain());
    Text7[4]->setText(p.remark);
    // A category no longer listed leaves the box empty: saving must not
    // store the category shown before.
    Combo15->setListIndex(Combo15->findText(p.category));
    for (QPushButton *b : {Command20[2], Command20[3]})
        b->setEnabled(true);
    MSFlexGrid6->setCol(0);
    MSFlexGrid6->setColSel(MSFlexGrid6->Cols() - 1);
    try {
        FillGrid5();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

void Frm预算计划体系设置::FillGrid5() {
    const auto path = pickedPath();
    adjustmentSteps_.clear();
    adjustmentStepsImage_.reset();
    if (path) {
        AdjustmentSteps read = loadAdjustmentSteps(db::Db::shared(), *path);
        adjustmentSteps_ = std::move(read.steps);
        adjustmentStepsImage_ = std::move(read.image);
    }
    MSFlexGrid5->setRows(int(adjustmentSteps_.size()) + 1);
    for (int r = 1; r <= int(adjustmentSteps_.size()); ++r) {
        const AdjustmentStep &s = adjustmentSteps_[std::size_t(r) - 1];
        const QString texts[] = {QString::number(r), shownDepartment(s), shownPost(s), s.departmentCode, s.postCode,
                                 QString::number(s.id)};
        for (int c = 0; c <= adjId; ++c)
            MSFlexGrid5->setTextMatrix(r, c, texts[c]);
        paintStepRow(MSFlexGrid5, r, adjDepartment, s);
    }
    WidenGridColumnsToText(MSFlexGrid5, {adjNo, adjDepartment, adjPost});
    editedAdjustmentStepId_ = 0;
    setStepButtons(true);
    if (adjustmentSteps_.empty()) {
        setNewAdjustmentStepMode(true);
        return;
    }
    MSFlexGrid5->setRow(1);
    MSFlexGrid5_Click();
}

void Frm预算计划体系设置::clearAdjustmentStepEditor() {
    Text8[1]->clear();
    Text8[1]->setProperty("Tag", QString());
    Combo16->setListIndex(-1);
}

void Frm预算计划体系设置::setNewAdjustmentStepMode(bool on) {
    Command25[0]->setText(on ? kCancel : kAdd);
    if (!on)
        return;
    editedAdjustmentStepId_ = 0;
    Command25[2]->setEnabled(false);
    Text8[0]->setText(QString::number(int(adjustmentSteps_.size()) + 1));
    clearAdjustmentStepEditor();
}

void Frm预算计划体系设置::MSFlexGrid5_Click() {
    const int r = MSFlexGrid5->Row();
    if (r < 1 || std::size_t(r) > adjustmentSteps_.size())
        return;
    const AdjustmentStep &s = adjustmentSteps_[std::size_t(r) - 1];
    setNewAdjustmentStepMode(false);
    editedAdjustmentStepId_ = s.id;
    Text8[0]->setText(QString::number(r));
    Text8[1]->setText(shownDepartment(s));
    Text8[1]->setProperty("Tag", s.departmentCode);
    if (Node *n = TreeView1->Nodes().Item(QLatin1Char('$') + s.departmentCode)) {
        TreeView1->setSelectedItem(n);
        TreeView1_NodeClick(n);
    }
    Combo16->setListIndex(Combo16->findText(s.postCode + QLatin1Char(' ') + s.postName));
    Command25[2]->setEnabled(true);
    MSFlexGrid5->setCol(0);
    MSFlexGrid5->setColSel(MSFlexGrid5->Cols() - 1);
}

void Frm预算计划体系设置::TreeView1_NodeClick(Node *node) { pickDepartment(node, Text8[1], Combo16); }

void Frm预算计划体系设置::Command22_Click() {
    TreeView1->setVisible(!TreeView1->isVisible());
    if (!TreeView1->isVisible())
        return;
    TreeView1->raise();
    if (Node *n = TreeView1->Nodes().Item(QLatin1Char('$') + Text8[1]->property("Tag").toString()))
        TreeView1->setSelectedItem(n);
    TreeView1->setFocus();
}

void Frm预算计划体系设置::Command19_Click() {
    frm预算调整科目类别设置::showModal(this);
    try {
        DataToCombo15();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// A refusal is told as it stands; a path, step or system that another
// workstation changed or removed: told, and the system on every page and
// its paths as stored are shown.
void Frm预算计划体系设置::tellPathResult(const db::WriteResult &r) {
    if (r.kind == db::WriteResult::Kind::Refused) {
        tell(r.reason);
        return;
    }
    kit::tellChangedMeanwhile(QStringLiteral("预算体系“") + Text2[14]->text() + QStringLiteral("”的预算调整审批路径"));
    takeStoredSystem();
    FillGrid6();
}

std::optional<db::Image<AdjustmentApprovalPath>> Frm预算计划体系设置::pickedPath() const {
    for (const AdjustmentPath &p : paths_)
        if (p.id == editedPathId_)
            return p.image;
    return std::nullopt;
}

void Frm预算计划体系设置::showPath(qint64 id) {
    FillGrid6();
    for (std::size_t i = 0; i < paths_.size(); ++i)
        if (paths_[i].id == id) {
            MSFlexGrid6->setRow(int(i) + 1);
            MSFlexGrid6_Click();
        }
}

std::optional<AdjustmentPathInput> Frm预算计划体系设置::pathEditorInput() {
    AdjustmentPathInput in{Text7[0]->text(), Text7[1]->text(), Text7[4]->text(), Combo15->Text(), {}, {}};
    if (Combo15->ListIndex() < 0)
        in.category.clear();
    // Amounts as amounts: "12abc" is no 12, and "abc" no 0.
    const struct {
        QLineEdit *box;
        Money *into;
        const char *message;
    } amounts[] = {{Text7[2], &in.upper, "请输入正确的上限金额"}, {Text7[3], &in.lower, "请输入正确的下限金额"}};
    for (const auto &a : amounts) {
        const auto m = Money::parseTyped(a.box->text());
        if (!m) {
            tell(QString::fromUtf8(a.message));
            a.box->setFocus();
            a.box->selectAll();
            return std::nullopt;
        }
        *a.into = *m;
    }
    return in;
}

void Frm预算计划体系设置::Command20_Click(int index) {
    const SystemImage *system = chosenSystem();
    if (CurrentSystemID == 0 || !system)
        return;
    const bool adding = Command20[0]->text() == kCancel;
    try {
        switch (index) {
        case 0:
            if (adding) {
                MSFlexGrid6_Click();
                return;
            }
            setNewPathMode(true);
            for (int i : {0, 1, 4})
                Text7[i]->clear();
            Text7[2]->setText(QStringLiteral("0"));
            Text7[3]->setText(QStringLiteral("0"));
            Text7[0]->setFocus();
            return;
        case 1: {
            if (!adding && editedPathId_ == 0)
                return;  // no path picked to change
            const auto in = pathEditorInput();
            if (!in)
                return;
            const auto picked = pickedPath();
            if (!adding && !picked)
                return;
            const db::WriteResult r =
                adding ? addAdjustmentPath(db::Db::shared(), core::actingUser(), *system, *in)
                       : updateAdjustmentPath(db::Db::shared(), core::actingUser(), *system, *picked, *in);
            if (!r.isDone()) {
                tellPathResult(r);
                if (r.reason.contains(QStringLiteral("编号"))) {
                    Text7[0]->setFocus();
                    Text7[0]->selectAll();
                }
                return;
            }
            showPath(adding ? r.value.toLongLong() : editedPathId_);
            return;
        }
        case 2:
        case 3: {
            const auto picked = pickedPath();
            if (!picked)
                return;
            const QString number = Text7[0]->text();
            const bool ending = index == 2;
            if (!confirmed(QStringLiteral("确认要%1%2号审批路径设置？").arg(ending ? QStringLiteral("终止") : QStringLiteral("删除"), number)))
                return;
            const qint64 id = editedPathId_;
            const db::WriteResult r =
                ending ? endAdjustmentPath(db::Db::shared(), core::actingUser(), *system, *picked,
                                           QDate::currentDate())
                       : deleteAdjustmentPath(db::Db::shared(), core::actingUser(), *system, *picked);
            if (!r.isDone()) {
                tellPathResult(r);
                return;
            }
            const int row = MSFlexGrid6->Row();
            if (ending) {
                showPath(id);
                return;
            }
            FillGrid6();
            if (paths_.empty()) {
                for (int i : {0, 1, 4})
                    Text7[i]->clear();
                Text7[2]->setText(QStringLiteral("0"));
                Text7[3]->setText(QStringLiteral("0"));
                Text7[0]->setFocus();
            } else {
                MSFlexGrid6->setRow(std::min(row, int(paths_.size())));
                MSFlexGrid6_Click();
            }
            return;
        }
        default:
            return;
        }
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

void Frm预算计划体系设置::showAdjustmentStep(qint64 id) {
    FillGrid5();
    for (std::size_t i = 0; i < adjustmentSteps_.size(); ++i)
        if (adjustmentSteps_[i].id == id) {
            MSFlexGrid5->setRow(int(i) + 1);
            MSFlexGrid5_Click();
        }
}

void Frm预算计划体系设置::Command25_Click(int index) {
    const auto path = pickedPath();
    if (!path)
        return;
    const bool adding = Command25[0]->text() == kCancel;
    try {
        if (index == 0) {
            if (adding)
                MSFlexGrid5_Click();
            else
                setNewAdjustmentStepMode(true);
            return;
        }
        if (index == 1) {
            if (Text8[1]->text().isEmpty()) {
                tell(QStringLiteral("请选择审批部门"));
                return;
            }
            if (Combo16->ListIndex() < 0) {
                tell(QStringLiteral("请选择审批岗位"));
                return;
            }
            if (!adding && editedAdjustmentStepId_ == 0)
                return;
            const StepInput in{Text8[1]->property("Tag").toString(), Combo16->Text().section(QLatin1Char(' '), 0, 0), {}};
            const auto edited = std::find_if(adjustmentSteps_.begin(), adjustmentSteps_.end(),
                                             [this](const AdjustmentStep &s) { return s.id == editedAdjustmentStepId_; });
            if (!adding && edited == adjustmentSteps_.end())
                return;
            const db::WriteResult r =
                adding ? addAdjustmentStep(db::Db::shared(), core::actingUser(), *path, in)
                       : updateAdjustmentStep(db::Db::shared(), core::actingUser(), *path, *edited->image, in);
            if (!r.isDone()) {
                tellPathResult(r);
                return;
            }
            if (adding)
                TreeView1->hide();
            showAdjustmentStep(adding ? r.value.toLongLong() : editedAdjustmentStepId_);
            return;
        }
        const int row = MSFlexGrid5->Row();
        const auto it = std::find_if(adjustmentSteps_.begin(), adjustmentSteps_.end(),
                                     [this](const AdjustmentStep &s) { return s.id == editedAdjustmentStepId_; });
        if (it == adjustmentSteps_.end() || !adjustmentStepsImage_ ||
            !confirmed(QStringLiteral("确认要删除第%1审批环节?").arg(int(it - adjustmentSteps_.begin()) + 1)))
            return;
        const db::WriteResult r = deleteAdjustmentStep(db::Db::shared(), core::actingUser(), *path, *adjustmentStepsImage_, *it->image);
        if (!r.isDone()) {
            tellPathResult(r);
            return;
        }
        FillGrid5();
        if (!adjustmentSteps_.empty()) {
            MSFlexGrid5->setRow(std::min(row, int(adjustmentSteps_.size())));
            MSFlexGrid5_Click();
        }
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// ↑ and ↓ move the picked step one place, as the plan approval steps do.
void Frm预算计划体系设置::Command21_Click(int index) {
    const auto it = std::find_if(adjustmentSteps_.begin(), adjustmentSteps_.end(),
                                 [this](const AdjustmentStep &s) { return s.id == editedAdjustmentStepId_; });
    const auto path = pickedPath();
    if (!path || it == adjustmentSteps_.end())
        return;
    const auto other = index == 0 ? it - 1 : it + 1;
    if ((index == 0 && it == adjustmentSteps_.begin()) || other == adjustmentSteps_.end())
        return;
    kit::Hourglass busy;
    try {
        const qint64 moved = it->id;
        const db::WriteResult r =
            swapAdjustmentSteps(db::Db::shared(), core::actingUser(), *path, *it->image, *other->image);
        if (!r.isDone()) {
            tellPathResult(r);
            return;
        }
        showAdjustmentStep(moved);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}
