/*
 * Shows one contract's milestones in one of two modes: editing the plan, or recording how each
 * milestone was completed. openPerformancePlan sets the contract number and Tag before showing the
 * window, and Form_Activate picks the mode from Tag and loads the list. Both modes share nodes_,
 * whose element i is always painted in grid row i + 1, and contract_, the contract image read
 * along with the plan. panelNode_ and checkedNode_ remember the milestone taken into the input
 * boxes, and saving compares against that reading. After a refused save the list is read again and
 * a panel that holds a milestone is refilled from it.
 */
#include "contracts/PerformancePlanWindow.h"

#include "core/ActingUser.h"

#include "contracts/ContractFilingData.h"
#include "contracts/PlanControls.h"
#include "core/ErrorMessages.h"
#include "core/FixedFrame.h"
#include "core/FormKit.h"
#include "core/WindowHelpers.h"
#include "platform/db/DbError.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

using namespace contracts;

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

// These two captions also carry the state: inAddMode compares the button's text with kCancelAdd,
// so the caption must be changed only through enterAddMode and leaveAddMode.
const QString kAdd = u("新增");
const QString kCancelAdd = u("取消新增");

// Makes a grid with one heading row, one fixed number column and a last column of width 0, where
// the paint methods put the milestone's ID. The width is set after the format string, because the
// format string sets column widths too.
FlexGrid *grid(QWidget *parent, int cols, const QString &format) {
    auto *g = new FlexGrid(parent);
    g->setCols(cols);
    g->setRows(1);
    g->setFixedRows(1);
    g->setFixedCols(1);
    g->setFormatString(format);
    g->setColWidth(cols - 1, 0);
    return g;
}

}  // namespace

frm合同履行计划::frm合同履行计划() {
    setCaption(u("合同履行控制节点计划"));
    core::UseFixedDialogFrame(this, 9645, 7110);
    setMdiChild(false);

    Frame1 = planFrame(this, u("合同信息"), 120, 60, 9300, 700);
    Label1[0] = kit::label(Frame1, u("合同编号"), 150, 300, 800, 300);
    Text4[0] = kit::textBox(Frame1, 1000, 270, 2600, 300);
    Label2 = kit::label(Frame1, u("合同名称"), 3800, 300, 800, 300);
    Text4[1] = kit::textBox(Frame1, 4650, 270, 4500, 300);
    // The window is bound to the contract it was opened for.
    Text4[0]->setReadOnly(true);
    Text4[1]->setReadOnly(true);

    // Both layouts are built whatever the mode, and before the bindings below, which need the
    // controls they create.
    buildEditLayout();
    buildCheckLayout();

    panelNode_.text(Text1, &PerformanceNode::stage);
    panelNode_.text(Text2, &PerformanceNode::requirement);
    // The deadline is typed as free text, so it is shown through dates::show here and read back
    // with dates::parse in Command1_Click.
    panelNode_.text(Text3, [](const PerformanceNode &n) { return dates::show(n.deadline); });
    checkedNode_.text(Text5, &PerformanceNode::completion);
    checkedNode_.text(Text6, &PerformanceNode::checker);
    // A milestone not checked yet shows today, as the window opens with.
    checkedNode_.date(DTPicker1, &PerformanceNode::checked, [] { return QDate::currentDate(); });
    // The check can be confirmed only while the panel holds a milestone.
    checkedNode_.other([this](const PerformanceNode *n) { Command5->setEnabled(n != nullptr); });
}

void frm合同履行计划::buildEditLayout() {
    Frame2 = planFrame(this, u("节点控制计划信息"), 120, 840, 9300, 2950);
    // The closing bar leaves a fifth, empty heading for the hidden ID column.
    MSFlexGrid1 = grid(Frame2, 5, u("^序号|<阶段                |<要求                              |<时间节点    |"));
    placeTw(MSFlexGrid1, 100, 250, 9100, 2600);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });

    Frame3 = planFrame(this, u("节点控制计划编辑"), 120, 3850, 9300, 2200);
    Label3 = kit::label(Frame3, u("阶段"), 150, 300, 700, 300);
    Text1 = kit::textBox(Frame3, 900, 270, 8250, 300);
    kit::limitToColumn(Text1, u("合同履行计划表"), u("阶段"), u("阶段"));
    Label4 = kit::label(Frame3, u("要求"), 150, 700, 700, 300);
    Text2 = kit::notesBox(Frame3, 900, 670, 8250, 950, 4000);
    Label5 = kit::label(Frame3, u("时间节点"), 150, 1750, 750, 300);
    Text3 = kit::textBox(Frame3, 900, 1720, 1800, 300);

    Command3 = kit::button(this, kAdd, 4200, 6200, 1200, 380);
    Command1 = kit::button(this, u("确定"), 5500, 6200, 1200, 380);
    Command4 = kit::button(this, u("删除"), 6800, 6200, 1200, 380);
    Command2 = kit::button(this, u("关闭"), 8100, 6200, 1200, 380);
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

// Puts the check controls on a panel that lies over the whole edit layout: it reaches from 840 to
// 840 + 5800 = 6640, while the edit buttons end at 6200 + 380 = 6580. Showing or hiding Picture1
// is therefore enough to switch modes.
void frm合同履行计划::buildCheckLayout() {
    Picture1 = new PictureBox(this);
    placeTw(Picture1, 0, 840, 9500, 5800);
    Frame4 = planFrame(Picture1, u("节点完成情况检查"), 120, 0, 9300, 3200);
    MSFlexGrid2 = grid(Frame4, 8,
                       u("^序|<阶段            |<要求                |<时间节点    |<完成情况                |<检查人  |<检查日期    |"));
    placeTw(MSFlexGrid2, 100, 250, 9100, 2850);
    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { MSFlexGrid2_Click(); });

    Frame5 = planFrame(Picture1, u("完成情况"), 120, 3250, 9300, 2450);
    Text5 = kit::notesBox(Frame5, 150, 300, 9000, 1250, 4000);
    Label1[1] = kit::label(Frame5, u("检查人"), 150, 1750, 700, 300);
    Text6 = kit::textBox(Frame5, 900, 1720, 1800, 300);
    kit::limitToColumn(Text6, u("合同履行计划表"), u("检查人"), u("检查人"));
    Label1[2] = kit::label(Frame5, u("检查日期"), 2900, 1750, 800, 300);
    DTPicker1 = new DTPicker(Frame5);
    placeTw(DTPicker1, 3750, 1720, 1700, 300);
    Command5 = kit::button(Frame5, u("确定"), 6500, 1700, 1200, 380);
    Command6 = kit::button(Frame5, u("退出"), 7850, 1700, 1200, 380);
    // No milestone has been taken yet; the binding set in the constructor enables the button
    // later.
    Command5->setEnabled(false);
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    Picture1->hide();
}

void frm合同履行计划::Form_Load() {
    setFixedSize(designSize());
    CenterInMdi(this);
}

bool frm合同履行计划::inAddMode() const { return Command3->text() == kCancelAdd; }

// Turns the grid's current row into an index in nodes_, or -1 for the heading row and for a row
// without a milestone. Row 3 gives index 2, and an empty plan, whose only row is 0, gives -1.
// Callers must test for -1 before indexing.
int frm合同履行计划::currentIndex(FlexGrid *g) const {
    const int r = g->Row();
    return r >= 1 && r < g->Rows() && r <= static_cast<int>(nodes_.size()) ? r - 1 : -1;
}

void frm合同履行计划::Form_Activate() {
    // Every Tag other than 编辑 leads to check mode.
    editMode_ = Tag == u("编辑");
    Picture1->setVisible(!editMode_);
    if (!editMode_)
        Picture1->raise();
    load();
}

void frm合同履行计划::load() {
    // Cleared before reading, so a failed read leaves an empty list instead of rows from the
    // previous load. Without a contract_, the saves answer that the contract is gone.
    nodes_.clear();
    contract_.reset();
    try {
        // The contract as it stands when its plan is read: the plan's writes
        // hold it so.
        if (const auto c = contracts::reg::loadContractByNumber(db::Db::shared(), Text4[0]->text()))
            contract_ = c->image;
        nodes_ = loadPerformancePlan(db::Db::shared(), Text4[0]->text());
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
    }
    FlexGrid *g = editMode_ ? MSFlexGrid1 : MSFlexGrid2;
    // One row more than there are milestones, for the heading.
    g->setRows(static_cast<int>(nodes_.size()) + 1);
    for (int i = 0; i < static_cast<int>(nodes_.size()); ++i)
        editMode_ ? paintEditRow(i) : paintCheckRow(i);
    // Makes the last milestone current: three milestones give 4 rows and row 3. With none it is
    // row 0, the heading. The panel is not filled by this.
    g->setRow(g->Rows() - 1);
    for (int c = 1; c < g->Cols() - 1; ++c)
        g->setColAlignment(c, flexAlignLeftCenter);
    // A plan without milestones has nothing to select, so editing starts with typing a new one.
    if (editMode_ && nodes_.empty())
        enterAddMode();
    // reloadAfterRefusal refills the check panel after this call, so a held milestone's own date
    // replaces today's again.
    if (!editMode_)
        DTPicker1->setValue(QDate::currentDate());
}

void frm合同履行计划::paintEditRow(int index) {
    const PerformanceNode &n = nodes_[index];
    const int r = index + 1;
    MSFlexGrid1->setTextMatrix(r, 0, QString::number(r));
    MSFlexGrid1->setTextMatrix(r, 1, n.stage);
    MSFlexGrid1->setTextMatrix(r, 2, n.requirement);
    MSFlexGrid1->setTextMatrix(r, 3, dates::show(n.deadline));
    // Goes to the hidden column, which is also left out when the row height is fitted.
    MSFlexGrid1->setTextMatrix(r, 4, QString::number(n.id));
    FitGridRowToText(MSFlexGrid1, r, {0, 1, 2, 3});
}

void frm合同履行计划::paintCheckRow(int index) {
    const PerformanceNode &n = nodes_[index];
    const int r = index + 1;
    // The order must follow the headings given to MSFlexGrid2 in buildCheckLayout: eight cells for
    // columns 0 to 7, the hidden ID last.
    const QStringList cells{QString::number(r), n.stage,     n.requirement,         dates::show(n.deadline),
                            n.completion,       n.checker,   dates::show(n.checked), QString::number(n.id)};
    for (int c = 0; c < cells.size(); ++c)
        MSFlexGrid2->setTextMatrix(r, c, cells[c]);
    FitGridRowToText(MSFlexGrid2, r, {0, 1, 2, 3, 4, 5, 6});
}

// Deleting is switched off, because no stored milestone is being worked on. The input boxes are
// not cleared here; Command3_Click empties the panel before calling this.
void frm合同履行计划::enterAddMode() {
    Command3->setText(kCancelAdd);
    Command4->setEnabled(false);
    Text1->setFocus();
}

void frm合同履行计划::leaveAddMode() {
    Command3->setText(kAdd);
    Command4->setEnabled(true);
}

// ------------------------------------------------------------------ edit mode

// A panel that holds no milestone (a new one being typed) keeps its typing.
void frm合同履行计划::reloadAfterRefusal() {
    // Has to run first, since both panels are refilled from the nodes_ it reads.
    load();
    if (panelNode_.holds())
        panelNode_.showStoredFrom(nodes_);
    if (checkedNode_.holds())
        checkedNode_.showStoredFrom(nodes_);
}

// A panel holding typing for its milestone lets it go for another only when
// the user says so; otherwise the grid goes back to the panel's row.
bool frm合同履行计划::mayTakeAnother(kit::ShownRecord<PerformanceNode> &panel, FlexGrid *grid, int index) {
    // The conditions run from cheap to intrusive: the user is asked only when the panel holds a
    // different milestone and has typing in it. The index must be valid, as nodes_ is read without
    // a check.
    if (!panel.holds() || panel.isOf(nodes_[size_t(index)]) || !panel.typed() ||
        kit::mayDiscardInput(u("节点“%1”").arg(panel.row().stage)))
        return true;
    // The held milestone may be missing from a list read since; then the grid stays where it is.
    if (const int own = panel.indexIn(nodes_); own >= 0)
        grid->setRow(own + 1);
    return false;
}

void frm合同履行计划::MSFlexGrid1_Click() {
    if (const int i = currentIndex(MSFlexGrid1); i >= 0) {
        if (!mayTakeAnother(panelNode_, MSFlexGrid1, i))
            return;
        panelNode_.show(nodes_[i]);
        // Column 0 together with ColSel on the last column marks the whole row.
        MSFlexGrid1->setCol(0);
        MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1);
    }
    // Taking a milestone means editing it, so a started addition ends here.
    if (inAddMode())
        leaveAddMode();
}

void frm合同履行计划::Command3_Click() {
    // Emptied in both directions: a new milestone starts with a blank panel, and a cancelled one
    // must not leave its typing behind.
    panelNode_.showNone();
    if (!inAddMode()) {
        enterAddMode();
        return;
    }
    leaveAddMode();
    // Takes the current row back into the panel. The panel was emptied above, so no question about
    // discarding comes up.
    if (!nodes_.empty())
        MSFlexGrid1_Click();
}

void frm合同履行计划::Command1_Click() {
    // insertPerformanceNode and updatePerformanceNode refuse a missing stage as well; testing it
    // here lets the cursor go to the box before the database is touched.
    if (Text1->text().trimmed().isEmpty()) {
        core::showProgramNamed(u("请输入阶段！"));
        Text1->setFocus();
        return;
    }
    // Gives no value for text that is not a date, so an empty box ends up in the same message.
    const auto deadline = dates::parse(Text3->text().trimmed());
    if (!deadline) {
        dlg::MsgBox(u("请输入时间节点"));
        Text3->setFocus();
        Text3->selectAll();
        return;
    }
    PerformanceNode n;
    n.stage = Text1->text().trimmed();
    n.requirement = Text2->toPlainText().trimmed();
    n.deadline = *deadline;
    try {
        if (!contract_) {
            kit::tellResult(db::WriteResult::gone(), u("合同%1").arg(Text4[0]->text()));
            return;
        }
        if (inAddMode()) {
            PerformanceNode saved;
            const db::WriteResult r = insertPerformanceNode(db::Db::shared(), core::actingUser(), *contract_, n, &saved);
            if (!kit::tellResult(r, u("合同%1").arg(Text4[0]->text()))) {
                reloadAfterRefusal();
                return;
            }
            // The new milestone goes to the end of the list. With two present it gets index 2, the
            // grid grows to 4 rows and row 3 becomes current.
            nodes_.push_back(std::move(saved));
            const int index = static_cast<int>(nodes_.size()) - 1;
            MSFlexGrid1->setRows(index + 2);
            paintEditRow(index);
            MSFlexGrid1->setRow(index + 1);
            // The window stays in add mode with empty boxes, so several milestones can be entered
            // one after another.
            Text1->clear();
            Text2->clear();
            Text3->clear();
            return;
        }
        // Only a milestone the user took into the panel is overwritten: what
        // was typed after loading is not a change of the last milestone. It
        // is compared as it was read when taken, whatever the list read since.
        if (!panelNode_.holds()) {
            dlg::MsgBox(u("请先在列表中选择要修改的节点"));
            return;
        }
        n.id = panelNode_.row().id;
        PerformanceNode saved;
        const db::WriteResult r =
            updatePerformanceNode(db::Db::shared(), core::actingUser(), *contract_, panelNode_.image(), n, &saved);
        if (!kit::tellResult(r, u("节点“%1”").arg(panelNode_.row().stage))) {
            reloadAfterRefusal();
            return;
        }
        // Must precede the std::move below, which empties `saved`. From here on the panel holds
        // the image as saved, so a second save in a row is compared with the first one's result
        // and not with the older reading.
        panelNode_.showSaved(saved);
        if (const int i = panelNode_.indexIn(nodes_); i >= 0) {
            nodes_[size_t(i)] = std::move(saved);
            paintEditRow(i);
        }
    } catch (const db::DbError &e) {
        // nodes_ and the panel change only after a write has succeeded, so a database error leaves
        // the list and the typing as they were.
        core::showProgramNamedDescription(e);
    }
}

void frm合同履行计划::Command4_Click() {
    const int i = currentIndex(MSFlexGrid1);
    if (i < 0)
        return;
    // The question names the milestone that is deleted: the current row.
    const PerformanceNode n = nodes_[i];
    // Works on the copy `n`, so the question, the write and the later comparison with the panel
    // all concern the same milestone.
    if (dlg::MsgBox(u("是否确认删除") + n.stage + u("信息？"), dlg::vbYesNo) != dlg::vbYes)
        return;
    try {
        // A milestone another workstation deleted already is gone as asked;
        // a contract whose state keeps its plan says why.
        const db::WriteResult r = contract_ && n.image
                                      ? deletePerformanceNode(db::Db::shared(), core::actingUser(), *contract_, *n.image)
                                      : db::WriteResult::gone();
        // Gone skips the message and goes on to take the row off the list. For other refusals only
        // a conflict reloads the list; the rest leave it as it stands.
        if (r.kind != db::WriteResult::Kind::Gone && !kit::tellResult(r, u("节点“%1”").arg(n.stage))) {
            if (kit::isConflict(r))
                reloadAfterRefusal();
            return;
        }
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
        return;
    }
    // Otherwise the panel would go on holding a milestone that has left the list, and the next
    // save would be aimed at it.
    if (panelNode_.isOf(n))
        panelNode_.showNone();
    nodes_.erase(nodes_.begin() + i);
    // This drops the last grid row, not the deleted one, so every milestone from i onward is
    // painted again one row higher with its new number. Deleting index 1 of 4 leaves 4 rows and
    // repaints indices 1 and 2.
    MSFlexGrid1->setRows(static_cast<int>(nodes_.size()) + 1);
    for (int k = i; k < static_cast<int>(nodes_.size()); ++k)
        paintEditRow(k);
    if (nodes_.empty()) {
        enterAddMode();
        return;
    }
    // Stays on the same row, which now shows the following milestone, or moves to the new last
    // one: after deleting index 3 of 4, min(4, 3) gives row 3.
    MSFlexGrid1->setRow(std::min(i + 1, static_cast<int>(nodes_.size())));
}

void frm合同履行计划::Command2_Click() { Unload(); }

// ------------------------------------------------------------------ check mode

void frm合同履行计划::MSFlexGrid2_Click() {
    const int i = currentIndex(MSFlexGrid2);
    if (i < 0 || !mayTakeAnother(checkedNode_, MSFlexGrid2, i))
        return;
    // Filling the panel also enables Command5 through the binding made in the constructor.
    checkedNode_.show(nodes_[i]);
    MSFlexGrid2->setCol(0);
    MSFlexGrid2->setColSel(MSFlexGrid2->Cols() - 1);
}

// The check goes to the milestone the panel was filled from, compared as it
// was read then.
void frm合同履行计划::Command5_Click() {
    if (Text5->toPlainText().isEmpty()) {
        dlg::MsgBox(u("请输入检查检查情况"));
        return;
    }
    if (Text6->text().isEmpty()) {
        dlg::MsgBox(u("请输入检查人"));
        return;
    }
    // The button is disabled in this state, so there is nothing to tell the user.
    if (!checkedNode_.holds())
        return;
    try {
        PerformanceNode saved;
        const db::WriteResult r =
            contract_ ? saveCompletionCheck(db::Db::shared(), core::actingUser(), *contract_, checkedNode_.image(),
                                            Text5->toPlainText(), Text6->text(), DTPicker1->Value(), &saved)
                      : db::WriteResult::gone(u("合同%1").arg(Text4[0]->text()));
        // Any refusal reloads the list, and the held milestone is then shown as stored in place of
        // what was typed.
        if (!kit::tellResult(r, u("节点“%1”").arg(checkedNode_.row().stage))) {
            reloadAfterRefusal();
            return;
        }
        // The panel takes its copy first, because `saved` is moved into the list two lines on.
        checkedNode_.showSaved(saved);
        if (const int i = checkedNode_.indexIn(nodes_); i >= 0) {
            nodes_[size_t(i)] = std::move(saved);
            paintCheckRow(i);
        }
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
    }
}

void frm合同履行计划::Command6_Click() { Unload(); }

namespace contracts {
// Opens the window modally for one contract. The number, name and Tag have to be set before Show,
// since Form_Activate reads Tag and loads the plan by the number in Text4[0]. The constructor's
// caption fits editing, so only check mode replaces it.
void openPerformancePlan(const QString &number, const QString &name, bool forEditing) {
    auto *w = form<frm合同履行计划>();
    if (!forEditing)
        w->setCaption(u("合同履行情况及检查记录"));
    w->Text4[0]->setText(number);
    w->Text4[1]->setText(name);
    w->Tag = forEditing ? u("编辑") : u("浏览");
    w->Show(vbModal);
}
}  // namespace contracts
