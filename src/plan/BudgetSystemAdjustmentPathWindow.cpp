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

// These captions also carry the mode. Command20_Click and Command25_Click compare the text of
// their button 0 with kCancel to tell adding from changing, so that text must be set through
// setNewPathMode and setNewAdjustmentStepMode and must stay different for the two modes.
const QString kAdd = QStringLiteral("新增");
const QString kCancel = QStringLiteral("取消");
// Column order of the path grid. showPaths builds its texts array in this same order and loops up
// to pathId, so a column added here needs its text at the same place there, and pathId must stay
// last.
enum : int { pathNo = 0, pathNumber, pathName, pathUpper, pathLower, pathCategory, pathSet, pathEnd, pathRemark, pathId };
// Column order of the step grid, tied in the same way to the texts array in showAdjustmentSteps,
// whose loop ends at adjId.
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
    // A double click only closes the tree and moves on to the department box; taking over the
    // department is the work of NodeClick.
    connect(TreeView1, &TreeView::DblClick, this, [this] {
        TreeView1->hide();
        Text8[1]->setFocus();
    });
    // Number, name and remark are tied to their table columns. The amount boxes 2 and 3 are left
    // out because pathEditorInput checks them when saving.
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
    // These two act on a picked path, so they go off even when a system is chosen;
    // MSFlexGrid6_Click turns them on again. That is why showPaths calls this method before it
    // picks a row.
    for (QPushButton *b : {Command20[2], Command20[3]})
        b->setEnabled(false);
    setStepButtons(false);
}

// Button 2 of Command25 deletes and needs a held step as well as a path. The state is worked out
// at the moment of the call, so editedAdjustmentStep_ must be filled or cleared first.
void Frm预算计划体系设置::setStepButtons(bool pathPicked) {
    for (QPushButton *b : {Command25[0], Command25[1], Command21[0], Command21[1]})
        b->setEnabled(pathPicked);
    Command25[2]->setEnabled(pathPicked && editedAdjustmentStep_.holds());
}

// The fixed entry kAllSubjects comes first, then the stored names in the order read. The box is
// cleared before the read, so after a DbError, which is left to the caller, it holds that one
// entry.
void Frm预算计划体系设置::DataToCombo15() {
    Combo15->Clear();
    Combo15->AddItem(kAllSubjects);
    for (const AdjustmentCategory &c : loadAdjustmentCategories(db::Db::shared()))
        Combo15->AddItem(c.name);
}

// Without a system (id 0) nothing is read, and the empty optional makes showPaths switch the page
// off. A DbError passes through to the caller.
void Frm预算计划体系设置::FillGrid6() {
    showPaths(CurrentSystemID != 0 ? loadAdjustmentPaths(db::Db::shared(), CurrentSystemID) : std::nullopt);
}

// An empty optional and an empty list differ: the first disables the page, the second leaves it
// enabled so that a first path can be typed. Both end in adding mode with no path held.
void Frm预算计划体系设置::showPaths(std::optional<AdjustmentPaths> read) {
    setPathControls(read.has_value());
    // The paths alone: the system is the header's, shown with its image.
    paths_ = read ? std::move(read->paths) : std::vector<AdjustmentPath>{};
    MSFlexGrid6->setRedraw(false);
    // Row 0 is the heading, so three paths make four rows and grid row r shows paths_[r - 1]. The
    // click handler and pickListedPath count on this, so the grid must keep the order of paths_.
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
    // The list read again starts the editor afresh: on the first path, or
    // empty for a new one.
    editedPath_.clear();
    // The steps belong to the path just dropped. With no paths left the method returns before any
    // steps are read, so without this the old path's steps would stay in the grid.
    editedAdjustmentStep_.clear();
    adjustmentSteps_.clear();
    MSFlexGrid5->setRows(1);
    if (paths_.empty()) {
        setNewPathMode(true);
        return;
    }
    // The click handler takes its path from the grid's current row, so the row has to be set
    // before the call. The same pair is used wherever code picks a path.
    MSFlexGrid6->setRow(1);
    MSFlexGrid6_Click();
}

// The path number can be typed only for a new path and is read-only while a stored one is changed.
// Switching off sets just the caption and this lock; MSFlexGrid6_Click then fills the editor.
void Frm预算计划体系设置::setNewPathMode(bool on) {
    Command20[0]->setText(on ? kCancel : kAdd);
    Text7[0]->setReadOnly(!on);
    if (!on)
        return;
    // A step goes under a stored, picked path only: not under a number being typed.
    editedPath_.clear();
    editedAdjustmentStep_.clear();
    for (QPushButton *b : {Command20[2], Command20[3]})
        b->setEnabled(false);
    setStepButtons(false);
}

// Fills the editor from the grid's current row and loads that path's steps. It also serves as 取消
// while adding; with no paths listed every row fails the check, so the editor then stays in adding
// mode.
void Frm预算计划体系设置::MSFlexGrid6_Click() {
    const int r = MSFlexGrid6->Row();
    if (r < 1 || std::size_t(r) > paths_.size())
        return;
    setNewPathMode(false);
    // From here on saving, ending, deleting and the step actions take their path from editedPath_,
    // not from the grid row. It must be filled before FillGrid5, which reads the steps by its
    // image.
    editedPath_.fill(paths_[std::size_t(r) - 1]);
    const AdjustmentPath &p = editedPath_.row();
    Text7[0]->setText(p.number);
    Text7[1]->setText(p.name);
    Text7[2]->setText(p.upper.toPlain());
    Text7[3]->setText(p.lower.toPlain());
    Text7[4]->setText(p.remark);
    // A category added since the list was read is read and shown; one no
    // longer stored leaves the box empty: saving must not store the
    // category shown before.
    if (Combo15->findText(p.category) < 0) {
        // A failed read is told but does not stop the path from being shown; the lookup below then
        // works on whatever the list holds.
        try {
            DataToCombo15();
        } catch (const db::DbError &e) {
            core::showDescriptionError(e);
        }
    }
    // An unknown category gives index -1, which selects nothing; pathEditorInput sees that index
    // and passes on an empty category.
    Combo15->setListIndex(Combo15->findText(p.category));
    for (QPushButton *b : {Command20[2], Command20[3]})
        b->setEnabled(true);
    // Selecting from column 0 to the last column marks the whole row.
    MSFlexGrid6->setCol(0);
    MSFlexGrid6->setColSel(MSFlexGrid6->Cols() - 1);
    try {
        FillGrid5();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

void Frm预算计划体系设置::FillGrid5() {
    showAdjustmentSteps(editedPath_.holds() ? std::optional(loadAdjustmentSteps(db::Db::shared(), editedPath_.image()))
                                            : std::nullopt);
}

// The steps and the image of the whole list come from the same read and are kept together, because
// deleting a step sends both. A result that arrives while no path is held is dropped.
void Frm预算计划体系设置::showAdjustmentSteps(std::optional<AdjustmentSteps> read) {
    adjustmentSteps_.clear();
    adjustmentStepsImage_.reset();
    editedAdjustmentStep_.clear();
    if (read && editedPath_.holds()) {
        adjustmentSteps_ = std::move(read->steps);
        adjustmentStepsImage_ = std::move(read->image);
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
    // The held step was cleared above, so this leaves the delete button off; MSFlexGrid5_Click
    // turns it on once a step is picked.
    setStepButtons(true);
    if (adjustmentSteps_.empty()) {
        setNewAdjustmentStepMode(true);
        return;
    }
    MSFlexGrid5->setRow(1);
    MSFlexGrid5_Click();
}

// The box shows the department's text while its code sits in the Tag property. Saving tests the
// text but stores the Tag, so the two must be set and cleared together.
void Frm预算计划体系设置::clearAdjustmentStepEditor() {
    Text8[1]->clear();
    Text8[1]->setProperty("Tag", QString());
    Combo16->setListIndex(-1);
}

void Frm预算计划体系设置::setNewAdjustmentStepMode(bool on) {
    Command25[0]->setText(on ? kCancel : kAdd);
    if (!on)
        return;
    editedAdjustmentStep_.clear();
    Command25[2]->setEnabled(false);
    // A new step is shown as the last one: with three steps listed the box reads 4. The number is
    // for display and is not part of the StepInput that is saved.
    Text8[0]->setText(QString::number(int(adjustmentSteps_.size()) + 1));
    clearAdjustmentStepEditor();
}

// Fills the step editor from the current row, grid row r being adjustmentSteps_[r - 1]. With no
// steps listed it returns at the check, so 取消 then leaves the editor in adding mode.
void Frm预算计划体系设置::MSFlexGrid5_Click() {
    const int r = MSFlexGrid5->Row();
    if (r < 1 || std::size_t(r) > adjustmentSteps_.size())
        return;
    setNewAdjustmentStepMode(false);
    editedAdjustmentStep_.fill(adjustmentSteps_[std::size_t(r) - 1]);
    const AdjustmentStep &s = editedAdjustmentStep_.row();
    Text8[0]->setText(QString::number(r));
    Text8[1]->setText(shownDepartment(s));
    Text8[1]->setProperty("Tag", s.departmentCode);
    // The department goes first, since TreeView1_NodeClick hands Combo16 to pickDepartment; the
    // step's post is looked up in the box only after that.
    if (Node *n = departmentNode(TreeView1, s.departmentCode)) {
        TreeView1->setSelectedItem(n);
        TreeView1_NodeClick(n);
    }
    // Entries are matched as code, space, name, such as "03 会计". A post that is not listed gives
    // -1, and saving then asks for a post.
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
    // Tree keys are "$" followed by the department code, so code 0102 is looked up as "$0102".
    // When no node matches, the tree keeps its selection.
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
// its paths as stored are shown, the path and step the editors held picked
// again where they are still listed.
void Frm预算计划体系设置::tellPathResult(const db::WriteResult &r) {
    if (r.kind == db::WriteResult::Kind::Refused) {
        tell(r.reason);
        return;
    }
    // The ids must be taken before the reload, which clears both held records. 0 stands for
    // nothing held.
    const qint64 path = editedPath_.holds() ? editedPath_.row().id : 0;
    const qint64 step = editedAdjustmentStep_.holds() ? editedAdjustmentStep_.row().id : 0;
    kit::tellChangedMeanwhile(QStringLiteral("预算体系“") + Text2[14]->text() + QStringLiteral("”的预算调整审批路径"));
    takeStoredSystem();
    // The path comes before the step: picking a path loads its steps, and the step can only be
    // found in that list.
    showPath(path);
    pickListedAdjustmentStep(step);
}

void Frm预算计划体系设置::showPath(qint64 id) {
    FillGrid6();
    pickListedPath(id);
}

// Shows the list the write handed back, where showPath reads it from the database again.
void Frm预算计划体系设置::showSavedPath(qint64 id, std::optional<AdjustmentPaths> saved) {
    showPaths(std::move(saved));
    pickListedPath(id);
}

// An id that is no longer listed changes nothing, so the first path, picked by showPaths, stays
// picked.
void Frm预算计划体系设置::pickListedPath(qint64 id) {
    for (std::size_t i = 0; i < paths_.size(); ++i)
        if (paths_[i].id == id) {
            MSFlexGrid6->setRow(int(i) + 1);
            MSFlexGrid6_Click();
        }
}

// The pointer leads into adjustmentSteps_ and is dead once showAdjustmentSteps replaces that list,
// so callers must copy what they need later. It is null on the heading row or an empty list.
const AdjustmentStep *Frm预算计划体系设置::currentAdjustmentStep() const {
    const int r = MSFlexGrid5->Row();
    return r >= 1 && std::size_t(r) <= adjustmentSteps_.size() ? &adjustmentSteps_[std::size_t(r) - 1] : nullptr;
}

// Collects the path editor's boxes. An empty result means the user has already been told and the
// faulty amount box has the focus, so the caller just returns. The upper limit is checked before
// the lower one.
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

// Index 0 starts or cancels adding, 1 saves, 2 ends the picked path and 3 deletes it. A DbError
// from any of these is shown by the one handler at the end.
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
            // The amounts start at 0 rather than empty, so that they are valid amounts from the
            // start. Combo15 keeps its present choice.
            Text7[2]->setText(QStringLiteral("0"));
            Text7[3]->setText(QStringLiteral("0"));
            Text7[0]->setFocus();
            return;
        case 1: {
            if (!adding && !editedPath_.holds())
                return;  // no path picked to change
            const auto in = pathEditorInput();
            if (!in)
                return;
            // A change goes to the path the editor was filled from, as read then.
            std::optional<AdjustmentPaths> saved;
            const db::WriteResult r =
                adding ? addAdjustmentPath(db::Db::shared(), core::actingUser(), *system, *in, &saved)
                       : updateAdjustmentPath(db::Db::shared(), core::actingUser(), *system, editedPath_.image(), *in,
                                              &saved);
            if (!r.isDone()) {
                tellPathResult(r);
                // The wording of the refusal decides the focus: a reason that mentions 编号 sends
                // the user back to the number box.
                if (r.reason.contains(QStringLiteral("编号"))) {
                    Text7[0]->setFocus();
                    Text7[0]->selectAll();
                }
                return;
            }
            // An added path's id comes back in r.value, while a changed path keeps its own. The id
            // is passed by value because showPaths clears editedPath_.
            showSavedPath(adding ? r.value.toLongLong() : editedPath_.row().id, std::move(saved));
            return;
        }
        case 2:
        case 3: {
            if (!editedPath_.holds())
                return;
            // A copy, so that the question, the write and the later pick all speak of the same
            // path, whatever happens to the editor in between.
            const AdjustmentPath picked = editedPath_.row();
            const bool ending = index == 2;
            if (!confirmed(QStringLiteral("确认要%1%2号审批路径设置？")
                               .arg(ending ? QStringLiteral("终止") : QStringLiteral("删除"), picked.number)))
                return;
            std::optional<AdjustmentPaths> saved;
            const db::WriteResult r =
                ending ? endAdjustmentPath(db::Db::shared(), core::actingUser(), *system, *picked.image,
                                           QDate::currentDate(), &saved)
                       : deleteAdjustmentPath(db::Db::shared(), core::actingUser(), *system, *picked.image, &saved);
            if (!r.isDone()) {
                tellPathResult(r);
                return;
            }
            // Read before the list is shown again, because showPaths moves the grid back to row 1.
            const int row = MSFlexGrid6->Row();
            if (ending) {
                showSavedPath(picked.id, std::move(saved));
                return;
            }
            showPaths(std::move(saved));
            // showPaths has already switched to adding mode here; only the boxes still hold the
            // deleted path's values.
            if (paths_.empty()) {
                for (int i : {0, 1, 4})
                    Text7[i]->clear();
                Text7[2]->setText(QStringLiteral("0"));
                Text7[3]->setText(QStringLiteral("0"));
                Text7[0]->setFocus();
            } else {
                // Keeps the place in the list: deleting row 2 of 3 picks row 2, now the following
                // path, and deleting row 3 of 3 gives min(3, 2), the new last row.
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

void Frm预算计划体系设置::showSavedAdjustmentStep(qint64 id, std::optional<AdjustmentSteps> saved) {
    showAdjustmentSteps(std::move(saved));
    pickListedAdjustmentStep(id);
}

// As with paths, an id that is not listed leaves the pick made by showAdjustmentSteps as it is.
void Frm预算计划体系设置::pickListedAdjustmentStep(qint64 id) {
    for (std::size_t i = 0; i < adjustmentSteps_.size(); ++i)
        if (adjustmentSteps_[i].id == id) {
            MSFlexGrid5->setRow(int(i) + 1);
            MSFlexGrid5_Click();
        }
}

// Index 0 starts or cancels adding, 1 saves and 2 deletes. All need a held path, which
// setNewPathMode drops, so nothing happens here while a new path is being typed.
void Frm预算计划体系设置::Command25_Click(int index) {
    if (!editedPath_.holds())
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
            if (!adding && !editedAdjustmentStep_.holds())
                return;
            // Only the code in front of the first space is stored, so "03 会计" gives "03". This
            // relies on post codes having no space in them.
            const StepInput in{Text8[1]->property("Tag").toString(), Combo16->Text().section(QLatin1Char(' '), 0, 0), {}};
            // A change goes to the step the editor was filled from, as read then.
            std::optional<AdjustmentSteps> saved;
            const db::WriteResult r =
                adding ? addAdjustmentStep(db::Db::shared(), core::actingUser(), editedPath_.image(), in, &saved)
                       : updateAdjustmentStep(db::Db::shared(), core::actingUser(), editedPath_.image(),
                                              editedAdjustmentStep_.image(), in, &saved);
            if (!r.isDone()) {
                tellPathResult(r);
                return;
            }
            if (adding)
                TreeView1->hide();
            // The id is read while the step is still held, since showing the list clears
            // editedAdjustmentStep_.
            showSavedAdjustmentStep(adding ? r.value.toLongLong() : editedAdjustmentStep_.row().id, std::move(saved));
            return;
        }
        // 删除: the step in the list's current row, the one its question names.
        const int row = MSFlexGrid5->Row();
        const AdjustmentStep *step = currentAdjustmentStep();
        // The question comes last in the condition, so the user is asked only when there is a step
        // to delete and an image of the list to send with it.
        if (!step || !adjustmentStepsImage_ || !confirmed(QStringLiteral("确认要删除第%1审批环节?").arg(row)))
            return;
        std::optional<AdjustmentSteps> saved;
        const db::WriteResult r = deleteAdjustmentStep(db::Db::shared(), core::actingUser(), editedPath_.image(),
                                                       *adjustmentStepsImage_, *step->image, &saved);
        if (!r.isDone()) {
            tellPathResult(r);
            return;
        }
        showAdjustmentSteps(std::move(saved));
        // With steps left, the same row is picked again or the new last one: row 4 of 4 becomes
        // row 3. With none left, showAdjustmentSteps has already gone over to adding.
        if (!adjustmentSteps_.empty()) {
            MSFlexGrid5->setRow(std::min(row, int(adjustmentSteps_.size())));
            MSFlexGrid5_Click();
        }
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// ↑ and ↓ move the step in the list's current row one place, as the plan
// approval steps do, while a step is picked.
void Frm预算计划体系设置::Command21_Click(int index) {
    const AdjustmentStep *step = currentAdjustmentStep();
    if (!editedPath_.holds() || !editedAdjustmentStep_.holds() || !step)
        return;
    const int d = MSFlexGrid5->Row();
    // Index 0 moves up and 1 moves down: from row 3 the partner is row 2 or row 4. The first step
    // cannot go up nor the last one down, so with three steps row 4 is refused below.
    const int other = index == 0 ? d - 1 : d + 1;
    if (other < 1 || other > int(adjustmentSteps_.size()))
        return;
    kit::Hourglass busy;
    try {
        // Copied now because step points into the list that is replaced after the swap. Picking by
        // id keeps the moved step current, so repeated clicks carry it further.
        const qint64 moved = step->id;
        std::optional<AdjustmentSteps> saved;
        const db::WriteResult r =
            swapAdjustmentSteps(db::Db::shared(), core::actingUser(), editedPath_.image(), *step->image,
                                *adjustmentSteps_[std::size_t(other) - 1].image, &saved);
        if (!r.isDone()) {
            tellPathResult(r);
            return;
        }
        showSavedAdjustmentStep(moved, std::move(saved));
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}
