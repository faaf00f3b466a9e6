/*
 * Lets a post holder work through the plans waiting for his decision. FillPendingPlanList loads
 * waiting_ and List1 in the same order, and List1_Click copies an entry's keys and handle into the
 * chosen members before loading its lines and approval rows. Writes go out with chosenPlan_ and
 * the image in approvals_, so both must be loaded first. A finished decision moves on to the first
 * waiting plan; a refused write rereads the list and the plan through tellAndReload. Text1 and
 * filledOpinion_ are set together, and a difference between them marks unsaved typing.
 */
#include "plan/PlanApprovalWindow.h"

#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/ActingUser.h"
#include "core/LogonContext.h"
#include "core/UserStatusBar.h"
#include "core/WindowHelpers.h"
#include "plan/PlanApproval.h"
#include "plan/PlanLinesGrid.h"
#include "plan/PlanQueryWindow.h"
#include "platform/db/DbError.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QFontMetrics>
#include <QMdiSubWindow>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <cmath>

using dlg::MsgBox;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }
const QString kTitle = QStringLiteral("系统提示");

// Layout, in twips: the list on the left, the plan grid above the opinion
// frame on the right.
constexpr int kListLeft = 60, kListWidth = 2700, kGridLeft = 2880, kGridTop = 360;
constexpr int kFrameHeight = 3480;
constexpr int kFrame2Left = 5040;

// The values follow the field order of PlanGridLayout. The first -1 means no plan number column,
// and the last 3 starts the painting at the year's amount. Widening stops at the remark, so the
// control and formula columns keep the zero width that Form_Load gives them.
const plan::PlanGridLayout kPlanGrid{-1, frm预算计划审批::colSubject, frm预算计划审批::colTotal, frm预算计划审批::colRemark,
                                     frm预算计划审批::colControl, frm预算计划审批::colFormula, frm预算计划审批::colRemark, 3};
// Formula lines in their colours; under monthly control on a paler ground.
const plan::LineMark kFormulaLines{[](const plan::DeptPlanLine &l) { return l.isFormulaLine(); }, RGB(255, 60, 80),
                                   RGB(100, 255, 255), RGB(208, 255, 248)};

}  // namespace

frm预算计划审批::frm预算计划审批() {
    setCaption(u("预算计划审批"));
    resize(tw(15360), tw(9000));
    QFont bold = font();
    bold.setBold(true);
    Label1[0] = kit::label(this, u("需要您审批的预算计划"), bold, kListLeft, 90);
    List1 = new ListBox(this);
    placeTw(List1, kListLeft, kGridTop, kListWidth, 7200);
    Check1 = new CheckBox(this);
    Check1->setText(u("显示已经审批过的计划"));
    Check1->setStyleSheet(QStringLiteral("color: red"));
    placeTw(Check1, kListLeft, 7700, kListWidth, 300);
    Check1->setEnabled(false);
    Label1[1] = kit::label(this, u("预算计划"), bold, kGridLeft, 90);
    buildGrids();

    Frame1 = new QGroupBox(u("请您审批"), this);
    placeTw(Frame1, kGridLeft, 4800, 12400, kFrameHeight);
    Label1[2] = kit::label(Frame1, u("您的审批意见"), 120, 300);
    Text1 = new QPlainTextEdit(Frame1);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setStyleSheet(QStringLiteral("color: blue"));
    placeTw(Text1, 120, 540, 4800, 2400);
    kit::limitToColumn(Text1, u("预算计划审批"), u("审批记录"), u("您的审批意见"));
    Command6 = kit::button(Frame1, u("保存审批意见"), 120, 3020, 1560, 360);
    Command1 = kit::button(Frame1, u("同意"), 1740, 3020, 1560, 360);
    Command2 = kit::button(Frame1, u("不同意"), 3360, 3020, 1560, 360);
    Frame2 = new QGroupBox(u("其他审批人审批情况"), Frame1);
    placeTw(Frame2, kFrame2Left, 240, 7300, 2700);
    // buildGrids ran before the frames existed and gave the grid the window as parent; it moves
    // here so that the twips below count from Frame2.
    MSFlexGrid2->setParent(Frame2);
    placeTw(MSFlexGrid2, 120, 300, 7060, 2280);
    Command3 = kit::button(Frame1, u("调阅已审批过的预算"), kFrame2Left, 3020, 2100, 360);
    Command4 = kit::button(Frame1, u("输出至Excel文件"), kFrame2Left + 2160, 3020, 1700, 360);
    Command5 = kit::button(Frame1, u("打印预算计划"), kFrame2Left + 3920, 3020, 1560, 360);
    Command4->setEnabled(false);
    Command5->setEnabled(false);
    StatusBar1 = core::addUserStatusBar(this);

    connect(List1, &ListBox::Click, this, [this] { List1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    // Stretches the selection to the last column, so a click anywhere marks the whole row.
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1); });
    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { MSFlexGrid2_Click(); });
}

void frm预算计划审批::buildGrids() {
    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setCols(kPlanCols);
    MSFlexGrid1->setFixedCols(3);
    MSFlexGrid1->setFormatString(u("<序|<科目代码     |<科目名称   |>年度预算|>一月  |>二月  |>三月  |>四月  |>五月  |>六月  "
                                   "|>七月  |>八月  |>九月  |>十月  |>十一月|>十二月|<备注|预算控制|"));
    MSFlexGrid1->setSelectionMode(flexSelectionByRow);
    placeTw(MSFlexGrid1, kGridLeft, kGridTop, 12400, 4400);
    MSFlexGrid2 = new FlexGrid(this);
    MSFlexGrid2->setCols(kApprovalCols);
    MSFlexGrid2->setFixedCols(1);
    MSFlexGrid2->setFormatString(u("<序|<审批人  |<审批意见                            |审批结果|||"));
    MSFlexGrid2->setSelectionMode(flexSelectionByRow);
    MSFlexGrid2->setWordWrap(true);
    MSFlexGrid1->setRows(1);
    MSFlexGrid2->setRows(1);
    WidenGridColumnsToText(MSFlexGrid2, {apResult});
}

void frm预算计划审批::Form_Load() {
    CenterInMdi(this);
    Label1[1]->setText(u("预算计划"));
    Label1[1]->adjustSize();
    core::showLogonInStatusBar(StatusBar1);
    for (int c : {int(colControl), int(colFormula)})
        MSFlexGrid1->setColWidth(c, 0);
    for (int c : {int(apStep), int(apPost), int(apId)})
        MSFlexGrid2->setColWidth(c, 0);
}

// Each activation reads the list again but leaves the chosen members and the grids alone. The plan
// shown therefore stays open although the refilled list has no entry selected; chosenEntry finds
// it again by its keys.
void frm预算计划审批::Form_Activate() {
    if (QMdiSubWindow *sub = subWindow(); sub && !sub->isMaximized())
        sub->showMaximized();
    FillPendingPlanList();
}

// The opinion frame sits at the bottom and the plan grid takes the height left above it. With an
// inner height of 9000 and a status bar of 300, frameTop is 9000 - 3480 - 300 - 30 = 5190 and the
// grid is 5190 - 360 - 30 = 4800 high. The std::max floors keep sizes positive in a very small
// window.
void frm预算计划审批::Form_Resize() {
    const int sbHeight = StatusBar1->sizeHint().height();
    StatusBar1->setGeometry(0, height() - sbHeight, width(), sbHeight);
    const int innerW = ScaleWidthTw();
    const int innerH = ScaleHeightTw();
    const int sb = toTwips(sbHeight);
    const int frameTop = std::max(kGridTop + 600, innerH - kFrameHeight - sb - 30);
    const int frameW = std::max(kFrame2Left + 3000, innerW - kGridLeft - 30);
    placeTw(Frame1, kGridLeft, frameTop, frameW, kFrameHeight);
    const int frame2W = frameW - kFrame2Left - 30;
    placeTw(Frame2, kFrame2Left, 240, frame2W, 2700);
    const int grid2W = frame2W - 2 * 120;
    placeTw(MSFlexGrid2, 120, 300, grid2W, 2280);
    // The opinion column gets the width the other visible columns leave, less 400, but at least
    // 1000.
    MSFlexGrid2->setColWidth(apOpinion, std::max(1000, grid2W - MSFlexGrid2->ColWidth(apResult) -
                                                           MSFlexGrid2->ColWidth(apNo) - MSFlexGrid2->ColWidth(apApprover) - 400));
    placeTw(MSFlexGrid1, kGridLeft, kGridTop, frameW, frameTop - kGridTop - 30);
    const int checkTop = innerH - 300 - sb - 60;
    placeTw(Check1, kListLeft, checkTop, kListWidth, 300);
    placeTw(List1, kListLeft, kGridTop, kListWidth, std::max(600, checkTop - kGridTop - 60));
}

QString frm预算计划审批::FindName(const QDateTime &when, const QString &post) const {
    return plan::postHolderAt(db::Db::shared(), post, when);
}

// The list and waiting_ are emptied together before the query, so after a failure they still agree
// and no old entry can be clicked. The hourglass ends before each message box, which waits for the
// user.
void frm预算计划审批::FillPendingPlanList() {
    kit::Hourglass wait;
    List1->Clear();
    waiting_.clear();
    try {
        waiting_ = plan::plansWaitingFor(db::Db::shared(), core::actingUser().employeeId());
        wait.restore();
        if (waiting_.empty()) {
            MsgBox(u("没有需要您审批的预算计划！"), dlg::vbInformation, kTitle);
            return;
        }
        // Added in the order of waiting_, because List1_Click uses the list index directly as an
        // index into it.
        for (const auto &w : waiting_)
            List1->AddItem(w.plan.listText());
    } catch (const db::DbError &e) {
        wait.restore();
        core::showDescriptionError(e);
    }
}

plan::ApproverPost frm预算计划审批::approverPost() const { return {chosenDept_, chosenPost_}; }

void frm预算计划审批::List1_Click() {
    const int i = List1->ListIndex();
    if (i < 0 || i >= int(waiting_.size()))
        return;
    if (!mayLeaveChosenEntry(i))
        return;
    // These are copies, not a remembered index: waiting_ is refilled on each activation while the
    // plan stays open. They must be set before the two fills below, which read the plan number,
    // department and post from them.
    chosenPlanNo_ = waiting_[size_t(i)].plan.number;
    chosenDept_ = waiting_[size_t(i)].dept;
    chosenPost_ = waiting_[size_t(i)].post;
    chosenPlan_ = waiting_[size_t(i)].handle;
    FillPlanGrid();
    FillApprovalGrid();
    try {
        // A system whose flag was never written approves step by step.
        if (const auto parallel = plan::approvesInParallel(db::Db::shared(), chosenPlanNo_))
            parallel_ = *parallel;
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// Another entry chosen while the box holds an opinion typed for the one
// shown: the typing goes only when the user lets it go; kept, the list goes
// back to the entry it was typed for, once the click or key that moved it is
// done moving it.
bool frm预算计划审批::mayLeaveChosenEntry(int index) {
    const int shown = chosenEntry();
    if (shown < 0 || shown == index || Text1->toPlainText() == filledOpinion_)
        return true;
    if (kit::mayDiscardInput(QStringLiteral("预算计划“%1”的审批意见").arg(chosenPlanNo_)))
        return true;
    QTimer::singleShot(0, this, [this] {
        // Without the blocker, moving the selection back would raise Click and run List1_Click,
        // which reloads the entry and overwrites the typing the user just chose to keep. The index
        // is looked up when the timer fires, as the list may have been read again by then.
        const QSignalBlocker quiet(List1);
        List1->setListIndex(chosenEntry());
    });
    return false;
}

// Compares department and post as well as the number, since one plan can wait at two posts of the
// same user. The result is -1 when nothing is chosen or the entry has left the list.
int frm预算计划审批::chosenEntry() const {
    for (std::size_t i = 0; i < waiting_.size(); ++i)
        if (waiting_[i].plan.number == chosenPlanNo_ && waiting_[i].dept == chosenDept_ && waiting_[i].post == chosenPost_)
            return int(i);
    return -1;
}

void frm预算计划审批::FillPlanGrid() {
    kit::Hourglass wait;
    try {
        const auto lines = plan::planLines(db::Db::shared(), chosenPlanNo_);
        plan::showPlanLines(MSFlexGrid1, lines, kPlanGrid, kFormulaLines);
        Label1[1]->setText(u("预算计划"));  // a plan without lines names no other plan
        Label1[1]->adjustSize();
        if (!lines.empty()) {
            // The name is read after the lines are in the grid, so a failing look-up leaves them
            // shown under the plain heading.
            const QString dept = plan::lookUpValue(db::Db::shared(), u("职能部门new"), u("职能部门编号"), lines.front().dept,
                                                   u("职能部门名称"));
            Label1[1]->setText(QStringLiteral("%1 %2 %3的预算计划").arg(lines.front().plan, dept).arg(lines.front().year));
            Label1[1]->adjustSize();
        }
    } catch (const db::DbError &e) {
        wait.restore();
        core::showDescriptionError(e);
    }
}

void frm预算计划审批::FillApprovalGrid() {
    kit::Hourglass wait;
    // Emptied before reading: if the query fails, approvals_ stays unset and planChosen refuses a
    // write that would have no image to compare.
    MSFlexGrid2->setRows(1);
    approvals_.reset();
    try {
        showApprovals(plan::approvalsOf(db::Db::shared(), chosenPlanNo_));
    } catch (const db::DbError &e) {
        wait.restore();
        core::showDescriptionError(e);
    }
}

void frm预算计划审批::showApprovals(plan::PlanApprovals approvals) {
    FlexGrid *g = MSFlexGrid2;
    g->setRows(1);
    approvals_ = std::move(approvals);
    {
        // Taken from approvals_, since the parameter has just been moved from.
        const std::vector<plan::PlanApprovalRow> &rows = approvals_->rows;
        const QDateTime now = QDateTime::currentDateTime();
        g->setRows(int(rows.size()) + 1);
        const QFontMetrics fm(g->font());
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto &a = rows[i];
            const int r = int(i) + 1;
            g->setTextMatrix(r, apNo, QString::number(r));
            // A decided row names the holder at the time of the decision, so a later change of
            // holder does not rename who approved; a pending row names today's holder.
            g->setTextMatrix(r, apApprover, FindName(a.isPending() ? now : a.decided, a.post));
            g->setTextMatrix(r, apOpinion, a.opinion);
            g->setTextMatrix(r, apResult, a.isPending() ? QString() : a.agreed ? u("是") : u("否"));
            g->setTextMatrix(r, apStep, QString::number(a.step));
            g->setTextMatrix(r, apPost, a.post);
            g->setTextMatrix(r, apId, QString::number(a.id));
            // A long opinion wraps over as many heading-row heights as it needs.
            const int textW = toTwips(fm.horizontalAdvance(a.opinion)) + 90;
            // Example: a text of 6000 in a column of 4000 with a heading of 300 gives (1.5 + 1) *
            // 300 = 750. The extra 1 leaves room for the started line and for uneven breaks. The
            // test for a positive width also prevents a division by zero.
            if (textW > g->ColWidth(apOpinion) && g->ColWidth(apOpinion) > 0)
                g->setRowHeight(r, int(std::lround((double(textW) / g->ColWidth(apOpinion) + 1) * g->RowHeight(0))));
        }
        WidenGridColumnsToText(g, {apNo, apApprover});
        // Empty for a plan without rows: never the opinion of the plan before.
        filledOpinion_ = approvals_->opinionOf(chosenDept_, chosenPost_);
        Text1->setPlainText(filledOpinion_);
    }
}

bool frm预算计划审批::opinionGiven() {
    // Spaces and line breaks alone count as no opinion.
    if (!Text1->toPlainText().trimmed().isEmpty())
        return true;
    MsgBox(u("审批意见不能为空！"), dlg::vbInformation, kTitle);
    Text1->setFocus();
    return false;
}

// A plan still waits for the user's decision: the last one emptied the
// choice.
bool frm预算计划审批::planChosen() {
    // The callers dereference both right after this check. approvals_ can be missing even with a
    // plan chosen, when reading its rows failed.
    if (chosenPlan_ && approvals_)
        return true;
    MsgBox(u("请选择预算计划！"), dlg::vbInformation, kTitle);
    return false;
}

void frm预算计划审批::Command1_Click() { decide(true); }
void frm预算计划审批::Command2_Click() { decide(false); }

// Asks for confirmation first, then checks the opinion and the choice, so nothing is written on a
// No or with either missing. The image passed is the one read with the rows on screen, which lets
// the write notice that somebody changed them meanwhile.
void frm预算计划审批::decide(bool agree) {
    if (MsgBox(agree ? u("确定通过审批吗？") : u("确定不通过审批吗？"), dlg::vbYesNo | dlg::vbExclamation, kTitle) != dlg::vbYes)
        return;
    if (!opinionGiven() || !planChosen())
        return;
    try {
        const db::WriteResult r = plan::decidePlan(db::Db::shared(), core::actingUser(), *chosenPlan_, approvals_->image,
                                                   approverPost(), agree, Text1->toPlainText());
        if (!r.isDone())
            return tellAndReload(r);
        refreshAfterDecision();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

void frm预算计划审批::tellAndReload(const db::WriteResult &r) {
    // Comes first because the message names chosenPlanNo_, which emptyGrids may clear below.
    kit::tellResult(r, QStringLiteral("预算计划“%1”").arg(chosenPlanNo_), dlg::vbInformation);
    // The list is read again by holder: a plan whose post is no longer the
    // user's is gone from it and from the grids. The box shows his opinion
    // as stored now, keeping what he typed only while nobody else changed
    // it; what the window had filled in is never kept as if typed.
    const QString typed = Text1->toPlainText();
    // Both texts are copied now, as the reload replaces the box and filledOpinion_.
    const QString filled = filledOpinion_;
    FillPendingPlanList();
    const int still = chosenEntry();
    if (still < 0) {
        // No plan is chosen now, so nothing can write it: what he typed stays
        // for him to read (choosing a plan fills the box anew).
        emptyGrids();
        if (typed != filled)
            Text1->setPlainText(typed);
        return;
    }
    // Box and filledOpinion_ are made equal, so nothing counts as typed while the entry loads.
    filledOpinion_.clear();
    Text1->clear();
    List1->setListIndex(still);  // which loads it again
    if (!approvals_)
        return;
    // filledOpinion_ now holds the freshly stored opinion and is not changed here. If the typing
    // is kept, it still differs from it and so still counts as unsaved.
    Text1->setPlainText(kit::keptTyping(filledOpinion_, filled, typed));
}

void frm预算计划审批::Command6_Click() {
    if (!opinionGiven() || !planChosen())
        return;
    try {
        // Step by step the opinion is stored trimmed, side by side as typed.
        const QString opinion = parallel_ ? Text1->toPlainText() : Text1->toPlainText().trimmed();
        // Receives the approval rows as they stand after the save. Passing them to showApprovals
        // renews the image in approvals_ without another read, so a decision made next compares
        // against the saved state and not the one before it.
        std::optional<plan::PlanApprovals> saved;
        const db::WriteResult r =
            plan::savePlanOpinion(db::Db::shared(), core::actingUser(), *chosenPlan_, approvals_->image, approverPost(),
                                  opinion, std::nullopt, &saved);
        if (!r.isDone())
            return tellAndReload(r);
        MsgBox(u("数据已保存！"), dlg::vbInformation, kTitle);
        showApprovals(std::move(*saved));
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

void frm预算计划审批::refreshAfterDecision() {
    MsgBox(u("操作已完成！"), dlg::vbInformation, kTitle);
    // Emptied before the list is read: with no plan chosen and an empty box, opening the next
    // entry asks nothing about discarding the opinion just written. If no plan is left, the window
    // stays empty and planChosen refuses further writes.
    emptyGrids();
    FillPendingPlanList();
    if (List1->ListCount() > 0) {
        List1->setListIndex(0);
        List1_Click();
    }
}

// Clears the choice together with all that shows it, so no write can reach a plan that is no
// longer on screen. Text1 and filledOpinion_ must be cleared as a pair, or the empty box would
// count as typing.
void frm预算计划审批::emptyGrids() {
    chosenPlanNo_.clear();
    chosenDept_.clear();
    chosenPost_.clear();
    chosenPlan_.reset();
    approvals_.reset();
    MSFlexGrid1->setRows(1);
    MSFlexGrid2->setRows(1);
    Label1[1]->setText(u("预算计划"));
    Label1[1]->adjustSize();
    Text1->clear();
    filledOpinion_.clear();
}

void frm预算计划审批::Command3_Click() {
    form<frm预算计划查询>()->Show();
}

void frm预算计划审批::MSFlexGrid2_Click() {
    MSFlexGrid2->setColSel(MSFlexGrid2->Cols() - 1);
    const int r = MSFlexGrid2->Row();
    // Grid row r shows rows[r - 1], row 0 being the heading. The clicked row's opinion goes into
    // filledOpinion_ too, so it counts as filled in and not as typed.
    if (approvals_ && r >= 1 && r <= int(approvals_->rows.size())) {
        filledOpinion_ = approvals_->rows[size_t(r - 1)].opinion;
        Text1->setPlainText(filledOpinion_);
    }
}
