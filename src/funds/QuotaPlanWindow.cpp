/*
 * Runs the window where quota reimbursement plans are listed, entered, changed, deleted and
 * started. The list grid mirrors plans_ row for row, while the edit panel is filled either blank
 * or from storage and collects its changes in memory: header boxes, allowances, approval steps and
 * the stored rows marked for removal. Saving checks the panel, hands everything to the database
 * together with the plan as it was read, and refills the panel from what was written. A write that
 * finds the plan changed reloads the list and shows the stored plan again. A snapshot of the
 * panel's input, taken whenever it is filled, decides whether leaving it needs a question.
 */
#include "funds/QuotaPlanWindow.h"

#include "core/Connection.h"
#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/ShownRecord.h"
#include "core/KeyFilters.h"
#include "core/LogonContext.h"
#include "core/UserStatusBar.h"
#include "core/WindowHelpers.h"
#include "funds/FundTables.h"
#include "masterdata/DepartmentTree.h"
#include "plan/AnnualPlanData.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

#include <QMdiSubWindow>

using namespace funds;

namespace {

const QString kNewNumber = QStringLiteral("<编号保存时自动生成>");
const QString kModify = QStringLiteral("修改");
const QString kView = QStringLiteral("查看详细");
const QString kDetail = QStringLiteral("…");
// Shared by the legend box above the list and by paintStarted, so the two cannot drift apart.
const OleColorValue kStartedColour = RGB(192, 255, 255);
// An OLE colour keeps blue in the high byte and red in the low one, so 0x0099DFFD reads as red
// 0xFD, green 0xDF, blue 0x99.
const OleColorValue kAmountBoxColour = 0x0099DFFD;

constexpr int kBarHeightTw = 615;
constexpr int kPanelWidthTw = 11130;
constexpr int kPanelHeightTw = 8430;
// The pages lie inside the tab strip placed at 240, 2940 with size 10650 by 4620: 300 + 10530 =
// 10830 stays left of its edge at 10890, and 3240 + 4230 = 7470 stays above its bottom at 7560.
// Move the strip and these four together.
constexpr int kPageLeftTw = 300;
constexpr int kPageTopTw = 3240;
constexpr int kPageWidthTw = 10530;
constexpr int kPageHeightTw = 4230;

// Each section is one column, with < for left and > for right alignment. The order must match the
// list column constants and the text array in paintPlanRow. The closing bar opens a ninth,
// untitled column for the plan's id, which is given width 0.
const QString kListFormat = QStringLiteral(
    "<序   |<计划编号          |<计划名称                        |<年份   |>金额              |<说明                    "
    "|<开始日期       |<终止日期       |");
const QString kAllowanceFormat = QStringLiteral("<序  |<工号        |<姓名            |>额度              |");
const QString kStepFormat =
    QStringLiteral("序   |<部门                          |<岗位                          |<审批人          |");
const QString kStepGone = QStringLiteral("（已撤销）");

void centreHeaders(FlexGrid *g) {
    for (int c = 0; c < g->Cols(); ++c)
        g->setFixedAlignment(c, flexAlignCenterCenter);
}

// Returns the button pressed, so the yes/no questions compare the result with vbYes; callers that
// just inform ignore it.
int msg(const QString &text, int buttons = dlg::vbOKOnly) { return dlg::MsgBox(text, buttons); }

}  // namespace

// The order matters: both pages are children of the panel, so buildEditPanel comes first, and the
// connect calls and declareHeader need the controls they refer to. Nothing is read from the
// database here; that waits for Form_Load.
frm额度计划信息::frm额度计划信息() {
    setCaption(QStringLiteral("额度计划信息"));
    resize(tw(15360), tw(9600));
    buildMainArea();
    buildEditPanel();
    buildAllowancePage();
    buildStepPage();
    connectEvents();
    connectStepEvents();
    declareHeader();
}

void frm额度计划信息::buildMainArea() {
    Label1[0] = kit::label(this, QStringLiteral("额度计划列表"), 120, 120, 2400, 390);
    kit::styleLabel(Label1[0], RGB(255, 128, 0), 15, true);
    Label1[1] = kit::label(this, QString(), 3000, 210, 360, 225);
    // A label does not fill its own background by default, so without this the legend colour set
    // in the palette would not show.
    Label1[1]->setAutoFillBackground(true);
    QPalette legend = Label1[1]->palette();
    legend.setColor(QPalette::Window, OleColor(kStartedColour));
    Label1[1]->setPalette(legend);
    Label1[1]->setFrameShape(QFrame::Box);
    Label1[2] = kit::label(this, QStringLiteral("表示已经开始执行"), 3450, 180, 2000, 300);
    Check1 = new CheckBox(QStringLiteral("显示当前已结束的计划"), this);
    placeTw(Check1, 5700, 180, 2700, 300);

    MSFlexGrid1 = new FlexGrid(this);
    placeTw(MSFlexGrid1, 30, 600, 15000, 6000);
    MSFlexGrid1->setFormatString(kListFormat);
    MSFlexGrid1->setColWidth(listId, 0);
    MSFlexGrid1->setSelectionMode(flexSelectionByRow);
    centreHeaders(MSFlexGrid1);

    Picture1 = new PictureBox(this);
    // Each entry holds a reference to the member pointer, so the loop below both creates the
    // button and stores it in its member.
    const struct { QPushButton *&b; const char *caption; } buttons[] = {
        {Command1, "新增"}, {Command2, "修改"}, {Command3, "删除"}, {Command4, "计划执行"}, {Command5, "退出"}};
    // The step of 1335 is the button width 1215 plus a gap of 120, which puts the buttons at 120,
    // 1455, 2790, 4125 and 5460.
    int left = 120;
    for (const auto &b : buttons) {
        b.b = kit::button(Picture1, QString::fromUtf8(b.caption), left, 105, 1215, 405);
        left += 1335;
    }
    // These three act on a chosen plan, so they stay disabled until MSFlexGrid1_Click or a save
    // selects a row.
    Command2->setEnabled(false);
    Command3->setEnabled(false);
    Command4->setEnabled(false);
    StatusBar1 = core::addUserStatusBar(this);
}

void frm额度计划信息::buildEditPanel() {
    Picture2 = new PictureBox(this);
    Picture2->setBorderStyle(1);
    Picture2->setBackColor(vbButtonFace);
    Picture2->resize(tw(kPanelWidthTw), tw(kPanelHeightTw));

    Label1[3] = kit::label(Picture2, QStringLiteral("额度计划信息"), 300, 150, 2400, 390);
    kit::styleLabel(Label1[3], RGB(255, 128, 0), 14, true);
    Label1[13] = kit::label(Picture2, kNewNumber, 6300, 210, 4500, 300);
    kit::styleLabel(Label1[13], vbBlue, 0, false);

    Label1[4] = kit::label(Picture2, QStringLiteral("额度报销计划名称"), 300, 765, 1680, 300);
    Text4 = kit::textBox(Picture2, 1980, 720, 4020, 330);
    kit::limitToColumn(Text4, QStringLiteral("额度计划"), QStringLiteral("名称"), QStringLiteral("额度报销计划名称"));
    Label1[15] = kit::label(Picture2, QStringLiteral("报销开始日期"), 6300, 765, 1260, 300);
    Text5 = kit::textBox(Picture2, 7560, 720, 2700, 330);
    Command13 = kit::button(Picture2, QStringLiteral("…"), 10260, 720, 330, 330);

    Label1[5] = kit::label(Picture2, QString(), 300, 1215, 5700, 300);
    kit::styleLabel(Label1[5], vbBlack, 0, true);
    Label1[16] = kit::label(Picture2, QStringLiteral("报销终止日期"), 6300, 1215, 1260, 300);
    Text6 = kit::textBox(Picture2, 7560, 1170, 2700, 330);
    Command14 = kit::button(Picture2, QStringLiteral("…"), 10260, 1170, 330, 330);

    Label1[6] = kit::label(Picture2, QStringLiteral("经费类别"), 300, 1665, 960, 300);
    Text1[0] = kit::textBox(Picture2, 1260, 1620, 4410, 330);
    Command6 = kit::button(Picture2, QStringLiteral("…"), 5670, 1620, 330, 330);
    Label1[7] = kit::label(Picture2, QStringLiteral("经费项目"), 6300, 1665, 960, 300);
    Text1[1] = kit::textBox(Picture2, 7260, 1620, 3000, 330);
    Command7 = kit::button(Picture2, QStringLiteral("…"), 10260, 1620, 330, 330);
    // Read-only even while the plan can be edited: the texts come from the pickers, which set
    // category_ and item_ along with them. Free typing would let the box and the code that is
    // saved disagree.
    Text1[0]->setReadOnly(true);
    Text1[1]->setReadOnly(true);

    Label1[14] = kit::label(Picture2, QStringLiteral("说明"), 300, 2115, 960, 300);
    Text3 = kit::notesBox(Picture2, 1260, 2070, 9330, 780, kNotesMaxChars);

    TabStrip1 = new TabStrip(Picture2);
    placeTw(TabStrip1, 240, 2940, 10650, 4620);
    TabStrip1->AddTab(QStringLiteral("额度设置"));
    TabStrip1->AddTab(QStringLiteral("审批环节设置"));

    Label1[11] = kit::label(Picture2, QStringLiteral("额度金额合计："), 300, 7815, 1500, 300);
    Label1[12] = kit::label(Picture2, QStringLiteral("0.00"), 1800, 7815, 3000, 300);
    kit::styleLabel(Label1[12], vbBlue, 0, true);
    Command8 = kit::button(Picture2, QStringLiteral("确定"), 8190, 7740, 1215, 405);
    Command9 = kit::button(Picture2, QStringLiteral("取消"), 9540, 7740, 1215, 405);

    // The pickers float over the panel. The tree and the list open right under their boxes (1620 +
    // 330 = 1950) and are as wide as box and button together, 4410 + 330 = 4740 for the category.
    // The pages are created later and so stack above them, which is why the handlers raise a
    // picker when showing it.
    TreeView1 = new TreeView(Picture2);
    placeTw(TreeView1, 1260, 1950, 4740, 3000);
    List1 = new ListBox(Picture2);
    placeTw(List1, 7260, 1950, 3330, 3000);
    MonthView1 = new MonthView(Picture2);
    MonthView1->resize(tw(4200), tw(3000));
    TreeView1->hide();
    List1->hide();
    MonthView1->hide();
    Picture2->hide();
}

void frm额度计划信息::buildAllowancePage() {
    Picture3 = new PictureBox(Picture2);
    placeTw(Picture3, kPageLeftTw, kPageTopTw, kPageWidthTw, kPageHeightTw);
    QLabel *captions[] = {kit::label(Picture3, QStringLiteral("部门"), 60, 30, 1200, 300),
                          kit::label(Picture3, QStringLiteral("教职员工列表"), 3240, 30, 1800, 300),
                          kit::label(Picture3, QStringLiteral("额度设置"), 5580, 30, 1200, 300)};
    for (QLabel *l : captions)
        kit::styleLabel(l, vbBlack, 0, true);
    TreeView2 = new TreeView(Picture3);
    placeTw(TreeView2, 60, 360, 3060, 3810);
    List2 = new ListBox(Picture3);
    List2->setStyle(vbListBoxCheckbox);
    placeTw(List2, 3240, 360, 2220, 3300);
    Command12[0] = kit::button(Picture3, QStringLiteral("选择全部"), 3240, 3765, 1065, 405);
    Command12[1] = kit::button(Picture3, QStringLiteral("全部不选"), 4395, 3765, 1065, 405);
    Command10 = kit::button(Picture3, QStringLiteral("->添加"), 5580, 3765, 1065, 405);
    Command11 = kit::button(Picture3, QStringLiteral("移除<-"), 6735, 3765, 1065, 405);
    Command11->setEnabled(false);
    Check2 = new CheckBox(QStringLiteral("额度全部相同"), Picture3);
    placeTw(Check2, 8670, 30, 1800, 300);
    Check2->setValue(vbChecked);
    MSFlexGrid2 = new FlexGrid(Picture3);
    placeTw(MSFlexGrid2, 5580, 360, 4890, 3300);
    MSFlexGrid2->setFormatString(kAllowanceFormat);
    MSFlexGrid2->setColWidth(allowId, 0);
    // The grid's own selection highlight is switched off; MSFlexGrid2_Click paints the chosen row
    // itself and remembers it in highlighted_.
    MSFlexGrid2->setHighLight(0);
    centreHeaders(MSFlexGrid2);
    // The amount box is a sibling of the grid, moved over an amount cell on a click. Its text
    // counts while hidden too: Command10_Click reads it for newly added employees, and it starts
    // at 0.
    Text2 = new QLineEdit(QStringLiteral("0"), Picture3);
    Text2->setFrame(false);
    Text2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette p = Text2->palette();
    p.setColor(QPalette::Base, OleColor(kAmountBoxColour));
    Text2->setPalette(p);
    core::installDecimalKeyFilter(Text2);
    Text2->hide();
}

void frm额度计划信息::buildStepPage() {
    Picture4 = new PictureBox(Picture2);
    placeTw(Picture4, kPageLeftTw, kPageTopTw, kPageWidthTw, kPageHeightTw);
    MSFlexGrid3 = new FlexGrid(Picture4);
    placeTw(MSFlexGrid3, 60, 60, 8940, 4110);
    // The picker buttons are siblings of the grid rather than its children. Their position here is
    // a placeholder, as they belong over a cell.
    Command15 = kit::button(MSFlexGrid3->parentWidget(), QStringLiteral("…"), 0, 0, 225, 240);
    Command16 = kit::button(MSFlexGrid3->parentWidget(), QStringLiteral("…"), 0, 0, 225, 240);
    Command17 = kit::button(Picture4, QStringLiteral("删除"), 9180, 60, 1215, 405);
    Command18 = kit::button(Picture4, QStringLiteral("向上"), 9180, 600, 1215, 405);
    Command19 = kit::button(Picture4, QStringLiteral("向下"), 9180, 1140, 1215, 405);
    TreeView3 = new TreeView(Picture4);
    TreeView3->resize(tw(3600), tw(2700));
    List3 = new ListBox(Picture4);
    List3->resize(tw(3600), tw(2100));
    // The style must be complete before the step grid is constructed with it. A department or post
    // that no longer exists shows the same replacement text, in red.
    DepartmentPostGridStyle style;
    style.format = kStepFormat;
    style.departmentGone = style.postGone = kStepGone;
    style.goneColour = vbRed;
    style.buttonWidth = 225;
    style.buttonsFitCell = true;
    style.postOrder = PostOrder::Code;
    style.beforeHolder = QStringLiteral(" [");
    steps_ = std::make_unique<DepartmentPostGrid<QuotaStepRow>>(
        db::Db::shared(), DepartmentPostGridBase::Controls{Picture4, MSFlexGrid3, Command15, Command16, TreeView3, List3},
        QStringLiteral("审批人"), style);
    // The step grid reports whether its current row is a step, and the delete, up and down buttons
    // follow that. Until the first report they are disabled below.
    steps_->onRowButtons = [this](bool stepRow) {
        for (QPushButton *b : {Command17, Command18, Command19})
            b->setEnabled(stepRow);
    };
    for (QPushButton *b : {Command17, Command18, Command19})
        b->setEnabled(false);
    Picture4->hide();
}

void frm额度计划信息::connectEvents() {
    // The clicked signal carries a checked flag that the handlers do not take; the inner lambda
    // drops it.
    const auto click = [this](QPushButton *b, auto handler) {
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    click(Command1, &frm额度计划信息::Command1_Click);
    click(Command2, &frm额度计划信息::Command2_Click);
    click(Command3, &frm额度计划信息::Command3_Click);
    click(Command4, &frm额度计划信息::Command4_Click);
    click(Command8, &frm额度计划信息::Command8_Click);
    click(Command9, &frm额度计划信息::Command9_Click);
    click(Command10, &frm额度计划信息::Command10_Click);
    click(Command11, &frm额度计划信息::Command11_Click);
    connect(Command5, &QPushButton::clicked, this, [this] { Unload(); });
    connect(Check1, &CheckBox::Click, this, [this] { 获取额度计划(); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });

    // A second press closes the tree again. The other two pickers are closed first so that
    // floating controls do not cover one another.
    connect(Command6, &QPushButton::clicked, this, [this] {
        MonthView1->hide();
        List1->hide();
        TreeView1->setVisible(!TreeView1->isVisible());
        TreeView1->raise();
    });
    // Items depend on the category, so without one the list does not open. Its selection is
    // cleared before showing, so the previous choice does not appear as the current one.
    connect(Command7, &QPushButton::clicked, this, [this] {
        MonthView1->hide();
        TreeView1->hide();
        if (Text1[0]->text().trimmed().isEmpty())
            return;
        List1->setListIndex(-1);
        List1->setVisible(!List1->isVisible());
        List1->raise();
    });
    connect(TreeView1, &TreeView::NodeClick, this, [this](Node *n) { chooseCategory(n); });
    // The row index is used directly in items_, which fillItems loads in the same order as the
    // list. The guard covers an index of -1, as left by clearing the selection.
    connect(List1, &ListBox::Click, this, [this] {
        const int i = List1->ListIndex();
        if (i < 0 || i >= int(items_.size()))
            return;
        item_ = items_[i];
        Text1[1]->setText(item_->text());
        List1->hide();
    });
    connect(Command13, &QPushButton::clicked, this, [this] { openCalendar(Command13, Text5); });
    connect(Command14, &QPushButton::clicked, this, [this] { openCalendar(Command14, Text6); });
    // The calendar serves both date boxes; calendarBox_ holds the one it was opened for and is
    // null after a new plan is begun, in which case a click changes no text.
    connect(MonthView1, &MonthView::DateClick, this, [this](const QDate &d) {
        if (calendarBox_)
            calendarBox_->setText(dates::show(d));
        MonthView1->hide();
    });
    connect(TabStrip1, &TabStrip::Click, this, [this] { showTab(TabStrip1->SelectedIndex()); });

    // Allowances.
    connect(TreeView2, &TreeView::NodeClick, this, [this](Node *n) {
        // The staff are read before the list is cleared. If reading fails, the list and staff_
        // both keep the former department and still match by index, which Command10_Click relies
        // on.
        const QString code = masterdata::departmentCodeFromKey(n->Key());
        try {
            staff_ = loadDepartmentStaff(db::Db::shared(), code);
        } catch (const db::DbError &e) {
            core::showDescriptionError(e);
            return;
        }
        List2->Clear();
        for (const CodeName &s : staff_)
            List2->AddItem(s.text());
    });
    // Button 0 ticks every employee and button 1 unticks every one; the comparison i == 0 is the
    // value set.
    for (int i = 0; i < 2; ++i)
        connect(Command12[i], &QPushButton::clicked, this, [this, i] {
            for (int k = 0; k < List2->ListCount(); ++k)
                List2->setSelected(k, i == 0);
        });
    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { MSFlexGrid2_Click(); });
    // The amount box was placed from the cell's position at the click. After a scroll it would
    // cover another row, so it is hidden and text not confirmed with Enter is not stored.
    connect(MSFlexGrid2, &FlexGrid::Scroll, this, [this] {
        Text2->hide();
        hideHeaderPickers();
    });
    connect(Text2, &QLineEdit::returnPressed, this, [this] { Text2_Enter(); });
    // The amount box over an allowance closes when the grid's current row
    // leaves it (a press released outside, the arrow keys): what is typed
    // next reaches no other employee's allowance.
    kit::onRowMove(MSFlexGrid2, this, [this](int, int) { Text2->hide(); });
}

// The grid, its pickers and their buttons are DepartmentPostGrid's; the row
// buttons are the window's.
void frm额度计划信息::connectStepEvents() {
    // A scroll moves the cell the picker buttons stand over.
    connect(MSFlexGrid3, &FlexGrid::Scroll, this, [this] { hideStepPickers(); });
    connect(Command17, &QPushButton::clicked, this, [this] { Command17_Click(); });
    connect(Command18, &QPushButton::clicked, this, [this] { moveStep(-1); });
    connect(Command19, &QPushButton::clicked, this, [this] { moveStep(1); });
}

// ------------------------------------------------------------------ opening

void frm额度计划信息::Form_Load() {
    // The server's date, not the workstation's, decides the current year, the default start date
    // and what is passed for filtering the list. Without a valid date the window stays empty,
    // since nothing below can be judged.
    today_ = core::GetServerDate();
    if (!today_.isValid())
        return;
    currentYear_ = today_.year();
    core::showLogonInStatusBar(StatusBar1);
    try {
        // Both department trees from one reading: the hierarchy on the
        // allowance tab, every department at one level on the step tab.
        const std::vector<masterdata::DepartmentNode> nodes =
            masterdata::LoadDepartmentTree(db::Db::shared(), masterdata::DepartmentOrder::Code);
        // A child is added under its parent's key, so the nodes must arrive with parents ahead of
        // their children. The step tree takes the same nodes without parents and therefore does
        // not depend on that.
        for (const masterdata::DepartmentNode &n : nodes) {
            if (n.parentKey.isEmpty())
                TreeView2->Nodes().Add(QString(), tvwLast, n.key, n.text, 1);
            else
                TreeView2->Nodes().Add(n.parentKey, tvwChild, n.key, n.text, 1);
            TreeView3->Nodes().Add(QString(), tvwLast, n.key, n.text, 1);
        }
        // Item numbers start at 1, and an empty tree gives null, which skips the expansion.
        for (TreeView *t : {TreeView2, TreeView3}) {
            if (Node *first = t->Nodes().Item(1))
                first->setExpanded(true);
        }
        获取额度计划();
        获取年度预算计划经费类别(currentYear_);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// As an MDI child it is the surrounding subwindow that must be maximised; standing alone, the
// window sets its own state and keeps its other state flags.
void frm额度计划信息::Form_Activate() {
    if (QMdiSubWindow *sub = subWindow())
        sub->showMaximized();
    else
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Laid out from the bottom up: status bar, button bar, then the grid in what remains. Each
// position builds on the one before, so the order must stay.
void frm额度计划信息::Form_Resize() {
    const int sbHeight = StatusBar1->sizeHint().height();
    StatusBar1->setGeometry(0, height() - sbHeight, width(), sbHeight);
    Picture1->setGeometry(0, height() - sbHeight - tw(kBarHeightTw), width(), tw(kBarHeightTw));
    const int gridWidth = std::max(0, width() - MSFlexGrid1->x() - tw(60));
    MSFlexGrid1->resize(gridWidth, std::max(0, Picture1->y() - MSFlexGrid1->y()));
    int others = 0;
    for (int c = 0; c < listCols; ++c) {
        if (c != listNotes)
            others += MSFlexGrid1->ColWidth(c);
    }
    // The notes column takes the rest of the width, in twips. With a grid of 15000 and other
    // columns of 12000 it gets 15000 - 12000 - 360 = 2640; with others of 14800 the rest is
    // negative and the floor of 500 applies.
    MSFlexGrid1->setColWidth(listNotes, std::max(500, toTwips(gridWidth) - others - 360));
    Picture2->move(std::max(0, (width() - Picture2->width()) / 2),
                   std::max(0, (Picture1->y() - Picture2->height()) / 2));
}

// If the reading throws, plans_ and the grid both keep their former content. Database errors are
// left to the caller.
void frm额度计划信息::获取额度计划() {
    plans_ = loadQuotaPlans(db::Db::shared(), Check1->Value() == vbChecked, today_);
    showPlans();
}

// Row 0 is the header, so plan i always stands in row i + 1; the other methods count on this when
// they index plans_ with row - 1. The buttons are disabled at the end because rebuilding the rows
// drops the user's choice.
void frm额度计划信息::showPlans() {
    MSFlexGrid1->setRedraw(false);
    MSFlexGrid1->setRows(1);
    for (size_t i = 0; i < plans_.size(); ++i) {
        MSFlexGrid1->AddItem(QString());
        paintPlanRow(int(i) + 1);
    }
    if (WidenGridColumnsToText(MSFlexGrid1, {listNo}))
        Form_Resize();  // the notes take what is left
    MSFlexGrid1->setRedraw(true);
    Command2->setEnabled(false);
    Command3->setEnabled(false);
    Command4->setEnabled(false);
}

// The texts are listed in column order and the plan must already be in plans_. Only a started plan
// gets a colour; for others the row's colours are left as they are.
void frm额度计划信息::paintPlanRow(int row) {
    const QuotaPlanSummary &p = plans_[size_t(row - 1)];
    const QString texts[listCols] = {QString::number(row), p.number, p.name, p.year, p.total.toGrouped(),
                                     p.notes, dates::show(p.start), dates::show(p.end), QString::number(p.id())};
    for (int c = 0; c < listCols; ++c)
        MSFlexGrid1->setTextMatrix(row, c, texts[c]);
    if (p.started)
        paintStarted(row);
}

void frm额度计划信息::paintStarted(int row) {
    kit::paintRange(MSFlexGrid1, row, listNumber, row, listId, kStartedColour, MSFlexGrid1->ForeColor());
}

// Returns 0 when the number is not in the list. That cannot be mistaken for a plan, because row 0
// is the header.
int frm额度计划信息::listRowOf(const QString &number) const {
    for (int i = 0; i < int(plans_.size()); ++i) {
        if (plans_[i].number == number)
            return i + 1;
    }
    return 0;
}

// The old tree and budget number go first, so a year without a budget leaves no categories of
// another year on offer. Code and name both stand in the node's text, from which chooseCategory
// and showCategory take the code back.
void frm额度计划信息::获取年度预算计划经费类别(int year) {
    TreeView1->Nodes().Clear();
    budgetPlanNumber_.clear();
    const std::optional<BudgetCategories> budget = loadBudgetCategories(db::Db::shared(), year);
    if (!budget)
        return;
    budgetPlanNumber_ = budget->planNumber;
    for (const CodeName &c : budget->categories)
        TreeView1->Nodes().Add(QString(), tvwLast, QStringLiteral("L") + c.text(), c.text(), 1);
}

void frm额度计划信息::chooseCategory(Node *node) {
    const auto [code, name] = plan::splitCodeAndName(node->Text());
    // Choosing the same category again keeps the item already chosen; going from one category to
    // another clears it, so that an item is not saved under a category it does not belong to.
    if (!category_ || category_->code != code) {
        // Items belong to their category: another category empties the item.
        item_.reset();
        Text1[1]->clear();
    }
    category_ = CodeName{code, name};
    Text1[0]->setText(node->Text());
    fillItems(code);
    TreeView1->hide();
}

// Both items_ and the list are replaced only after a successful reading, which keeps an index in
// one valid for the other. Errors are reported here, so callers need no handling of their own.
void frm额度计划信息::fillItems(const QString &categoryCode) {
    try {
        items_ = loadBudgetItems(db::Db::shared(), budgetPlanNumber_, categoryCode);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
        return;
    }
    List1->Clear();
    for (const CodeName &i : items_)
        List1->AddItem(i.text());
}

void frm额度计划信息::openCalendar(QPushButton *button, QLineEdit *box) {
    List1->hide();
    TreeView1->hide();
    // Pressing the same button again closes the calendar; pressing the other date's button moves
    // it over there instead.
    if (MonthView1->isVisible() && calendarBox_ == box) {
        MonthView1->hide();
        return;
    }
    calendarBox_ = box;
    // Right edges are aligned so the calendar stays within the panel: a button at 10260 with width
    // 330 ends at 10590, and a calendar 4200 wide then starts at 6390. It opens on the box's date,
    // or on today if that text is empty or not a date.
    MonthView1->move(button->x() + button->width() - MonthView1->width(), button->y() + button->height());
    MonthView1->setValue(dates::parse(box->text()).value_or(today_));
    MonthView1->show();
    MonthView1->raise();
}

void frm额度计划信息::hideHeaderPickers() {
    List1->hide();
    TreeView1->hide();
    MonthView1->hide();
}

// Tabs count from 1. Tab 1 shows the allowances and any other index shows the approval steps.
void frm额度计划信息::showTab(int index) {
    Picture3->setVisible(index == 1);
    Picture4->setVisible(index != 1);
    (index == 1 ? Picture3 : Picture4)->raise();
}

// ------------------------------------------------------------- the list

void frm额度计划信息::MSFlexGrid1_Click() {
    const int row = MSFlexGrid1->Row();
    if (MSFlexGrid1->Rows() <= 1 || row < 1 || row > int(plans_.size()))
        return;
    // The buttons follow the clicked row whatever becomes of the panel. If the user chooses to
    // keep unsaved input, the panel may go on showing a different plan from the selected one,
    // which is why delete and start compare number_ with the row's plan.
    const bool started = plans_[row - 1].started;
    Command2->setEnabled(true);
    Command2->setText(started ? kView : kModify);
    Command3->setEnabled(!started);
    Command4->setEnabled(!started);
    selectListRow(row);
    // Choosing a row closes the panel, unless it holds input the user keeps.
    if (mayLeavePanel())
        Picture2->hide();
}

void frm额度计划信息::selectListRow(int row) {
    // Row and column are set before the selection's far corner, because moving the current cell of
    // a FlexGrid collapses the selection to it.
    MSFlexGrid1->setRow(row);
    MSFlexGrid1->setCol(0);
    MSFlexGrid1->setRowSel(row);
    MSFlexGrid1->setColSel(listCols - 1);
}

// An empty number_ together with a cleared planAsRead_ is what marks the panel as a new plan for
// save. The header is emptied first and its defaults are written afterwards, or they would be
// wiped. showPanel comes after all filling because it takes the snapshot that later input is
// compared with.
void frm额度计划信息::Command1_Click() {
    if (!mayLeavePanel())
        return;
    StatusBar1->Panels(5)->setText(QStringLiteral("新增"));
    number_.clear();
    planAsRead_.clear();
    header_.showNone();
    Text5->setText(dates::show(today_));
    calendarBox_ = nullptr;
    MonthView1->setValue(today_);
    List2->Clear();
    staff_.clear();
    allowances_.clear();
    removedAllowances_.clear();
    steps_->clear();
    Label1[13]->setText(kNewNumber);
    Label1[5]->setText(QStringLiteral("额度计划在%1年度预算中列支").arg(currentYear_));
    Command2->setText(kModify);
    Command2->setEnabled(false);
    setEditable(true);
    showPanel();
    Text4->setFocus();
}

void frm额度计划信息::Command2_Click() {
    const int row = MSFlexGrid1->Row();
    // The question about unsaved input comes last in the condition, so an invalid row does not
    // raise it.
    if (row < 1 || row > int(plans_.size()) || !mayLeavePanel())
        return;
    openPlan(row);
}

// The plan is read afresh instead of being taken from the list row, which may be out of date.
// Whether it opens for editing also depends on the caption of Command2: under the viewing caption
// it opens read-only.
void frm额度计划信息::openPlan(int row) {
    std::optional<QuotaPlan> p;
    std::vector<QuotaStepRow> steps;
    try {
        p = loadQuotaPlan(db::Db::shared(), plans_[row - 1].number);
        if (p) {
            allowances_ = loadAllowances(db::Db::shared(), p->number);
            steps = loadQuotaSteps(db::Db::shared(), p->number);
        }
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
        return;
    }
    // The plan was deleted by someone else since the list was read. The user is told and the list
    // is read again, so that the dead row disappears.
    if (!p) {
        kit::tellChangedMeanwhile(QStringLiteral("额度计划") + plans_[row - 1].number);
        获取额度计划();
        return;
    }
    number_ = p->number;
    // Keeps the plan as just read; save sends this image along so that the write can be checked
    // against it.
    planAsRead_.fill(*p);
    removedAllowances_.clear();
    steps_->setRows(std::move(steps));
    header_.show(*p);
    // Only a plan of this year that has not started can be changed here.
    setEditable(!p->started && p->year == QString::number(currentYear_) && Command2->text() == kModify);
    showPanel();
}

// The boxes of the plan's header, every one from the plan: on opening it
// and after its own save (from what the save wrote); emptied for a new one.
void frm额度计划信息::declareHeader() {
    header_.label(Label1[13], [](const QuotaPlan &p) { return p.number; });
    header_.text(Text4, &QuotaPlan::name);
    header_.label(Label1[5], [](const QuotaPlan &p) { return QStringLiteral("额度计划在%1年度预算中列支").arg(p.year); });
    header_.text(Text5, [](const QuotaPlan &p) { return dates::show(p.start); });
    header_.text(Text6, [](const QuotaPlan &p) { return dates::show(p.end); });
    header_.text(Text3, &QuotaPlan::notes);
    header_.text(Text1[0], [](const QuotaPlan &p) { return p.category.text(); });
    header_.text(Text1[1], [](const QuotaPlan &p) { return p.item.text(); });
    // The callback gets null when the header is emptied. It keeps category_, item_, the tree and
    // the item list in step with the two read-only boxes.
    header_.other([this](const QuotaPlan *p) { showCategory(p); });
}

// The plan's category chosen in the tree and its items offered. A category
// the year's budget gained since the tree was read is read with the tree
// again; one the budget does not hold leaves nothing chosen and no items of
// another category offered.
void frm额度计划信息::showCategory(const QuotaPlan *p) {
    category_ = p ? std::optional(p->category) : std::nullopt;
    item_ = p ? std::optional(p->item) : std::nullopt;
    // Compares just the code part of the node's text, so a category still matches after its name
    // was changed.
    const auto nodeOf = [this](const QString &code) -> Node * {
        for (int i = 1; i <= TreeView1->Nodes().Count(); ++i) {
            Node *n = TreeView1->Nodes().Item(i);
            if (plan::splitCodeAndName(n->Text()).first == code)
                return n;
        }
        return nullptr;
    };
    Node *node = p ? nodeOf(p->category.code) : nullptr;
    if (p && !node) {
        try {
            获取年度预算计划经费类别(currentYear_);
        } catch (const db::DbError &e) {
            core::showDescriptionError(e);
        }
        node = nodeOf(p->category.code);
    }
    TreeView1->setSelectedItem(node);
    // Emptied before loading, because fillItems leaves the list untouched when its reading fails,
    // and the former category's items would stay on offer.
    items_.clear();
    List1->Clear();
    if (node)
        fillItems(p->category.code);
}

// The cancel button is not in the list, so a read-only panel can still be closed. The amount box
// needs no entry either: MSFlexGrid2_Click checks editable_ before opening it.
void frm额度计划信息::setEditable(bool on) {
    editable_ = on;
    for (QWidget *w : {static_cast<QWidget *>(Command6), static_cast<QWidget *>(Command7),
                       static_cast<QWidget *>(Command13), static_cast<QWidget *>(Command14),
                       static_cast<QWidget *>(Command8)})
        w->setVisible(on);
    Text4->setReadOnly(!on);
    Text5->setReadOnly(!on);
    Text6->setReadOnly(!on);
    Text3->setReadOnly(!on);
    Command10->setEnabled(on);
    steps_->setReadOnly(!on);
}

// The panel as it opens: first tab, floating pickers closed, grids painted.
void frm额度计划信息::showPanel() {
    hideHeaderPickers();
    Text2->hide();
    Command11->setEnabled(false);
    highlighted_ = 0;
    hideStepPickers();
    for (QPushButton *b : {Command17, Command18, Command19})
        b->setEnabled(false);
    paintAllowances();
    showTotal();
    TabStrip1->setSelectedIndex(1);
    showTab(1);
    Picture2->show();
    Picture2->raise();
    // Taken last, once the panel shows its final content. From here on any difference in
    // panelInput counts as unsaved input.
    shownInput_ = panelInput();
}

// Joins everything the user can change into one string, so two states can be compared at a glance.
// Rows are added in order, so swapping two approval steps counts as a change, and removed stored
// rows are added under their ids with a prefix of their own. The separator is a control character
// not normally typed, which keeps neighbouring fields from running together.
QString frm额度计划信息::panelInput() const {
    QStringList parts{Text4->text(), Text5->text(), Text6->text(), Text1[0]->text(), Text1[1]->text(),
                      Text3->toPlainText()};
    for (const Allowance &a : allowances_)
        parts << a.employeeId + QLatin1Char('=') + a.amount.toDbText();
    for (const Allowance &a : removedAllowances_)
        parts << QStringLiteral("-a") + QString::number(a.id());
    for (const QuotaStepRow &r : steps_->rows())
        parts << r.departmentCode + QLatin1Char('/') + r.postCode;
    for (qint64 id : steps_->removedIds())
        parts << QStringLiteral("-s") + QString::number(id);
    return parts.join(QChar(0x1f));
}

QString frm额度计划信息::panelName() const {
    return number_.isEmpty() ? QStringLiteral("新额度计划") : QStringLiteral("额度计划") + number_;
}

// A hidden or read-only panel holds nothing worth asking about, even though its boxes keep their
// text.
bool frm额度计划信息::holdsUnsavedInput() const {
    return Picture2->isVisible() && editable_ && panelInput() != shownInput_;
}

// The question appears only when there is unsaved input; otherwise the answer is yes at once.
// Callers must stop when this returns false.
bool frm额度计划信息::mayLeavePanel() const { return !holdsUnsavedInput() || kit::mayDiscardInput(panelName()); }

// Closes without asking. Removals were merely noted in memory, so the database is untouched, and
// opening a plan again fills the panel anew.
void frm额度计划信息::Command9_Click() {
    Picture2->hide();
    StatusBar1->Panels(5)->setText(QString());
}

// ------------------------------------------------------------ allowances

void frm额度计划信息::员工额度列表(const QString &number) {
    allowances_ = loadAllowances(db::Db::shared(), number);
    removedAllowances_.clear();
    paintAllowances();
}

// Row r shows allowances_[r - 1], and the other methods depend on that. The id cell stays blank
// for an employee not stored yet. Rebuilding the rows loses the painted highlight, hence
// highlighted_ returns to 0, and the last row becomes current.
void frm额度计划信息::paintAllowances() {
    MSFlexGrid2->setRedraw(false);
    MSFlexGrid2->setRows(1);
    for (const Allowance &a : allowances_) {
        MSFlexGrid2->AddItem(QString());
        const int row = MSFlexGrid2->Rows() - 1;
        MSFlexGrid2->setTextMatrix(row, allowNo, QString::number(row));
        MSFlexGrid2->setTextMatrix(row, allowEmployee, a.employeeId);
        MSFlexGrid2->setTextMatrix(row, allowName, a.name);
        MSFlexGrid2->setTextMatrix(row, allowAmount, a.amount.toPlain());
        MSFlexGrid2->setTextMatrix(row, allowId, a.image ? QString::number(a.id()) : QString());
    }
    if (MSFlexGrid2->Rows() > 1)
        MSFlexGrid2->setRow(MSFlexGrid2->Rows() - 1);
    highlighted_ = 0;
    MSFlexGrid2->setRedraw(true);
}

// Summed from allowances_, not from the grid's text, so an amount still being typed is not counted
// until Enter stores it.
Money frm额度计划信息::合计() const {
    Money sum;
    for (const Allowance &a : allowances_)
        sum += a.amount;
    return sum;
}

void frm额度计划信息::showTotal() { Label1[12]->setText(合计().toGrouped()); }

// Compares the employee's id, not the name, since two employees may share a name.
bool frm额度计划信息::hasEmployee(const QString &employeeId) const {
    for (const Allowance &a : allowances_) {
        if (a.employeeId == employeeId)
            return true;
    }
    return false;
}

void frm额度计划信息::Command10_Click() {
    // With one amount for all, the added employees take the amount box's.
    Money amount;
    if (Check2->Value() == vbChecked) {
        const std::optional<Money> typed = typedAllowance();
        if (!typed)
            return;
        amount = *typed;
    }
    // An employee already in the list is skipped and keeps the present amount. With three ticked,
    // one of them listed, and 500 in the box, two rows of 500 are added. With the same-amount box
    // unticked they start at the default amount. The missing image marks them as not stored.
    for (int i = 0; i < List2->ListCount() && i < int(staff_.size()); ++i) {
        if (!List2->Selected(i) || hasEmployee(staff_[i].code))
            continue;
        allowances_.push_back({staff_[i].code, staff_[i].name, amount, std::nullopt});
    }
    paintAllowances();
    Text2->hide();
    showTotal();
}

void frm额度计划信息::MSFlexGrid2_Click() {
    hideHeaderPickers();
    const int row = MSFlexGrid2->Row();
    if (!editable_ || row < 1 || row > int(allowances_.size()))
        return;
    MSFlexGrid2->setRedraw(false);
    // Restores the colours of the formerly highlighted row. The range check is needed because the
    // grid may have been rebuilt with fewer rows.
    if (highlighted_ >= 1 && highlighted_ < MSFlexGrid2->Rows())
        kit::paintRange(MSFlexGrid2, highlighted_, allowEmployee, highlighted_, allowAmount, MSFlexGrid2->BackColor(),
                        MSFlexGrid2->ForeColor());
    highlighted_ = row;
    kit::paintRange(MSFlexGrid2, row, allowEmployee, row, allowAmount, MSFlexGrid2->BackColorSel(),
                    MSFlexGrid2->ForeColorSel());
    MSFlexGrid2->setRedraw(true);
    // The cell position, size and text read below are those of the current cell, so the column
    // must be set first. The cell's position is in twips relative to the grid, hence the
    // conversion and the added grid offset.
    MSFlexGrid2->setCol(allowAmount);
    Text2->setGeometry(MSFlexGrid2->x() + tw(MSFlexGrid2->CellLeft()), MSFlexGrid2->y() + tw(MSFlexGrid2->CellTop()),
                       tw(MSFlexGrid2->CellWidth()), tw(MSFlexGrid2->CellHeight()));
    Text2->setText(MSFlexGrid2->Text());
    Text2->show();
    Text2->raise();
    Text2->selectAll();
    Text2->setFocus();
    Command11->setEnabled(true);
}

// Tells the user itself when the text is not an amount, so callers only need to stop on an empty
// result.
std::optional<Money> frm额度计划信息::typedAllowance() const {
    const std::optional<Money> amount = Money::parseTyped(Text2->text());
    if (!amount)
        msg(QStringLiteral("额度“%1”不是有效的金额：只能是数字，最多两位小数。").arg(Text2->text().trimmed()));
    return amount;
}

void frm额度计划信息::Text2_Enter() {
    const std::optional<Money> amount = typedAllowance();
    // On a bad amount the box stays open with its text selected, ready to be typed over; no
    // allowance has changed yet.
    if (!amount) {
        Text2->selectAll();
        return;
    }
    const int row = highlighted_;  // the row the box was opened over
    // With the same-amount box ticked, one entry goes to everybody: typing 300 over one of four
    // rows makes the total 1200. Unticked, only the highlighted row changes.
    if (Check2->Value() == vbChecked) {
        for (Allowance &a : allowances_)
            a.amount = *amount;
    } else if (row >= 1 && row <= int(allowances_.size())) {
        allowances_[row - 1].amount = *amount;
    }
    // Rewrites just the amount column instead of repainting the grid, which would lose the
    // highlight and the current row.
    for (int r = 1; r <= int(allowances_.size()); ++r)
        MSFlexGrid2->setTextMatrix(r, allowAmount, allowances_[r - 1].amount.toPlain());
    Text2->hide();
    showTotal();
}

void frm额度计划信息::Command11_Click() {
    const int row = MSFlexGrid2->Row();
    if (row < 1 || row > int(allowances_.size()))
        return;
    // A reference into the vector: it is copied into removedAllowances_ where needed and must not
    // be used after the erase below.
    const Allowance &a = allowances_[row - 1];
    if (msg(QStringLiteral("是否要移除%1 %2?").arg(a.employeeId, a.name), dlg::vbYesNo) != dlg::vbYes)
        return;
    // The stored row goes with the next save, so that 取消 keeps it.
    if (a.image)
        removedAllowances_.push_back(a);
    allowances_.erase(allowances_.begin() + (row - 1));
    // The repaint makes the last row current, so the position is then set back. Removing row 2 of
    // 3 leaves row 2 current, now showing the former third employee; removing the last row keeps
    // the repaint's choice.
    paintAllowances();
    if (row <= int(allowances_.size()))
        MSFlexGrid2->setRow(row);
    Text2->hide();
    Command11->setEnabled(false);
    showTotal();
}

// ----------------------------------------------------------------- steps

void frm额度计划信息::审批路径列表(const QString &number) {
    steps_->setRows(loadQuotaSteps(db::Db::shared(), number));
}

// Closes the open tree or list and also the two buttons standing over cells, which would otherwise
// float over the wrong place after a scroll or a refill.
void frm额度计划信息::hideStepPickers() {
    steps_->hidePickers();
    Command15->hide();
    Command16->hide();
}

void frm额度计划信息::Command17_Click() {
    Command15->hide();
    Command16->hide();
    const int row = MSFlexGrid3->Row();
    // A negative index means the current row is no step, as with an empty grid, so the question is
    // not asked.
    if (steps_->currentItem() < 0)
        return;
    if (msg(QStringLiteral("确认要删除") + MSFlexGrid3->TextMatrix(row, stepPost) + QLatin1Char(' ') +
                MSFlexGrid3->TextMatrix(row, stepApprover) + QStringLiteral(" 这个审批环节?"),
            dlg::vbYesNo) != dlg::vbYes)
        return;
    // The stored step goes with the next save, so that 取消 keeps it.
    steps_->removeCurrent(DepartmentPostGridBase::AfterRemoval::SameRow);
}

// Only the sign of the argument counts. The picker buttons are hidden first because they stand
// over the cells of the row about to move.
void frm额度计划信息::moveStep(int by) {
    Command15->hide();
    Command16->hide();
    if (by < 0)
        steps_->moveUp();
    else
        steps_->moveDown();
}

// ------------------------------------------------------------------ save

std::optional<QString> frm额度计划信息::checkPanel() const {
    if (Text4->text().trimmed().isEmpty())
        return QStringLiteral("请输入额度计划名称");
    if (!dates::parse(Text5->text()))
        return QStringLiteral("开始日期非法");
    // The end date may stay blank, meaning none is set; text that is not a date is refused.
    if (!Text6->text().trimmed().isEmpty() && !dates::parse(Text6->text()))
        return QStringLiteral("终止日期非法");
    // The optional is tested along with the text because save dereferences category_ without
    // checking; the same holds for item_ below.
    if (Text1[0]->text().trimmed().isEmpty() || !category_)
        return QStringLiteral("请输入经费类别");
    if (Text1[1]->text().trimmed().isEmpty() || !item_)
        return QStringLiteral("请输入经费科目");
    if (合计().isZero())
        return QStringLiteral("请确定每个教职员工的报销额度");
    if (steps_->rows().empty())
        return QStringLiteral("请确定报销审批环节");
    if (steps_->hasIncompleteRow())
        return QStringLiteral("审批环节数据不完整，请修改后再按[确定]按钮");
    return std::nullopt;
}

void frm额度计划信息::Command8_Click() {
    if (const std::optional<QString> why = checkPanel()) {
        msg(*why);
        return;
    }
    save();
}

// Must be called only after checkPanel found nothing, since the start date, category_ and item_
// are dereferenced unchecked.
void frm额度计划信息::save() {
    QuotaPlanEdit e;
    // With an image the edit is a change to that stored plan, and without one it is a new plan.
    if (!number_.isEmpty() && planAsRead_.holds())
        e.image = planAsRead_.image();
    e.year = currentYear_;
    e.name = Text4->text().trimmed();
    e.start = *dates::parse(Text5->text());
    // A blank end date becomes a null QDate.
    e.end = dates::parse(Text6->text()).value_or(QDate());
    e.categoryCode = category_->code;
    e.itemCode = item_->code;
    e.notes = Text3->toPlainText();
    // Rows to keep and rows to remove travel in the same edit, so the one call carries the whole
    // panel.
    e.allowances = allowances_;
    e.removedAllowances = removedAllowances_;
    e.steps = steps_->rows();
    e.removedSteps = steps_->removedRows();
    db::WriteResult r;
    SavedQuotaPlan saved;
    kit::Hourglass wait;
    try {
        r = saveQuotaPlan(db::Db::shared(), core::actingUser(), e, &saved);
    } catch (const db::DbError &err) {
        // The wait cursor is restored before a message appears, here and on the normal path, so
        // that it does not stay over a dialog the user must answer.
        wait.restore();
        core::showDescriptionError(err);
        return;
    }
    wait.restore();
    if (!r) {
        tellNotDone(r, QStringLiteral("额度计划") + (number_.isEmpty() ? e.name : number_), true);
        return;
    }
    afterSaved(saved);
}

// The panel stays open on the saved plan, its rows now with their keys. A
// new plan's row is appended to the list, a changed plan's row shows it
// anew: whatever the list's filter, the saved plan stays in view and can be
// chosen for 删除 and 计划执行.
void frm额度计划信息::afterSaved(const SavedQuotaPlan &saved) {
    const QString &number = saved.plan.number;
    number_ = number;
    // Taken from what was written, so new rows now carry their images. Keeping the former rows
    // would make the next save treat them as new once more.
    allowances_ = saved.allowances;
    removedAllowances_.clear();
    paintAllowances();
    steps_->setRows(saved.steps);
    header_.showSaved(saved.plan);
    showTotal();
    // Must follow the refilling of header, allowances and steps; the panel then counts as
    // unchanged and can be left without a question.
    shownInput_ = panelInput();
    // The next save from the open panel compares with this state. With the older image, the user's
    // own save would look like someone else's change.
    planAsRead_.fill(saved.plan);
    int row = listRowOf(number);
    if (row == 0) {
        // The list keeps only the summary part of the plan. The new row's number equals the new
        // size of plans_, which holds as long as grid and vector grow together.
        plans_.push_back(saved.plan);
        MSFlexGrid1->AddItem(QString());
        row = int(plans_.size());
    } else {
        plans_[size_t(row - 1)] = saved.plan;
    }
    paintPlanRow(row);
    selectListRow(row);
    Command2->setEnabled(true);
    Command2->setText(kModify);
    Command3->setEnabled(true);
    Command4->setEnabled(true);
}

void frm额度计划信息::tellNotDone(const db::WriteResult &r, const QString &what, bool panelsPlan) {
    // A refusal concerns the request itself: the reason is shown and the panel stays as typed, so
    // the user can correct it and try again. The other outcomes mean the stored plan is no longer
    // the one that was read, so they reload.
    if (r.kind == db::WriteResult::Kind::Refused) {
        msg(r.reason);
        return;
    }
    if (!r.reason.isEmpty())
        msg(r.reason);
    else
        kit::tellChangedMeanwhile(what);
    try {
        // The list is read first because showStoredPlan looks up the plan's row in it. The panel
        // is left alone when the failed write concerned another plan, and is closed when its own
        // plan has nothing stored to show.
        获取额度计划();
        if (!panelsPlan || showStoredPlan())
            return;
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
    Picture2->hide();
}

// After a refusal: the panel's plan as stored now, selected in the list by
// its number, with what the user typed on its header since it was filled
// kept (a plan started meanwhile is only shown); its allowances and steps as
// stored. False when there is no stored plan to show: it is gone, or the
// panel holds a new one.
bool frm额度计划信息::showStoredPlan() {
    if (number_.isEmpty())
        return false;
    std::optional<QuotaPlan> p = loadQuotaPlan(db::Db::shared(), number_);
    if (!p) {
        planAsRead_.clear();
        header_.showNone();
        return false;
    }
    // Both are read into locals before any member changes, so an error in either reading does not
    // leave the panel with parts of two states.
    std::vector<Allowance> allowances = loadAllowances(db::Db::shared(), p->number);
    std::vector<QuotaStepRow> steps = loadQuotaSteps(db::Db::shared(), p->number);
    if (const int row = listRowOf(p->number))
        selectListRow(row);
    // Saving again after this compares with the state now stored, so the user's next attempt is
    // not turned down for the same change.
    planAsRead_.fill(*p);
    allowances_ = std::move(allowances);
    removedAllowances_.clear();
    steps_->setRows(std::move(steps));
    const bool editable = !p->started && p->year == QString::number(currentYear_);
    if (editable)
        header_.showStored(&*p);
    else
        header_.show(*p);
    setEditable(editable);
    // showPanel takes a new snapshot, so marking kept typing as unsaved has to come after it.
    // Clearing the snapshot does that: panelInput joins at least six parts with five separators
    // and so never equals an empty string.
    showPanel();
    // What is kept of the typing is still unsaved input.
    if (header_.typed())
        shownInput_.clear();
    return true;
}

// ----------------------------------------------------- delete and start

void frm额度计划信息::Command3_Click() {
    const int row = MSFlexGrid1->Row();
    if (row < 1 || row > int(plans_.size()))
        return;
    // A copy, because the list may be reloaded or the row erased while the plan's name, number and
    // image are still needed.
    const QuotaPlanSummary p = plans_[row - 1];
    // The panel may hold another plan: it stays as it is. Its own plan's
    // unsaved input is asked about before it goes with the plan.
    const bool panelsPlan = Picture2->isVisible() && number_ == p.number;
    if (panelsPlan && !mayLeavePanel())
        return;
    if (msg(QStringLiteral("确认要删除") + p.name + QStringLiteral(" 报销额度计划?"), dlg::vbYesNo) != dlg::vbYes)
        return;
    db::WriteResult r;
    try {
        // A row without an image has nothing to compare with and is treated as gone without asking
        // the database.
        r = p.image ? deleteQuotaPlan(db::Db::shared(), core::actingUser(), *p.image) : db::WriteResult::gone();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
        return;
    }
    // A plan already deleted elsewhere is as good as deleted here.
    if (!r && r.kind != db::WriteResult::Kind::Gone) {
        tellNotDone(r, QStringLiteral("额度计划") + p.number, panelsPlan);
        return;
    }
    // The row is taken out locally without reading the list again; showPlans renumbers the rest,
    // so the former row 4 becomes row 3 after deleting row 3.
    plans_.erase(plans_.begin() + (row - 1));
    showPlans();
    if (panelsPlan)
        Picture2->hide();
}

void frm额度计划信息::Command4_Click() {
    const int row = MSFlexGrid1->Row();
    if (row < 1 || row > int(plans_.size()))
        return;
    // A reference, unlike in the delete handler, so that assigning the started plan below updates
    // the list's own entry.
    QuotaPlanSummary &p = plans_[row - 1];
    const bool panelsPlan = Picture2->isVisible() && number_ == p.number;
    if (panelsPlan && !mayLeavePanel())
        return;
    if (msg(QStringLiteral("确认 ") + p.name + QStringLiteral(" 额度报销计划开始执行?"), dlg::vbYesNo) != dlg::vbYes)
        return;
    db::WriteResult r;
    SavedQuotaPlan started;
    try {
        r = p.image ? startQuotaPlan(db::Db::shared(), core::actingUser(), *p.image, &started) : db::WriteResult::gone();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
        return;
    }
    if (!r) {
        tellNotDone(r, QStringLiteral("额度计划") + p.number, panelsPlan);
        return;
    }
    // The plan as the start left it, read inside it, so that what the window
    // writes next compares with what the start wrote.
    p = started.plan;
    // Only the colour is repainted. The new caption on Command2 also makes openPlan show the plan
    // read-only.
    paintStarted(row);
    Command2->setText(kView);
    Command3->setEnabled(false);
    Command4->setEnabled(false);
    // A started plan is only shown: the panel on it shows what the start left.
    if (panelsPlan)
        showStartedPlan(started);
}

// Replaces every part of the panel with the state the start returned, and drops noted removals,
// which can no longer be saved. It ends in showPanel so that the snapshot matches and the pickers
// are closed.
void frm额度计划信息::showStartedPlan(const SavedQuotaPlan &started) {
    planAsRead_.fill(started.plan);
    allowances_ = started.allowances;
    removedAllowances_.clear();
    steps_->setRows(started.steps);
    header_.showSaved(started.plan);
    setEditable(false);
    showPanel();
}
