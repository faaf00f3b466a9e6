/*
 * Files a contract and keeps its payment plan, milestones and documents, on three panels of one
 * size of which the raised one is in front. Input runs from the boxes through validated() into a
 * record, or from a grid row into a plan row or milestone, and then to the database calls. A write
 * on a stored contract hands over the image in asRead_, so asRead_ must be replaced after each
 * save. Outcomes go through settle(), which reads the window anew when another workstation changed
 * the contract. The contract must be stored before its plans can be written.
 */
#include "contracts/ContractFilingWindow.h"

#include "core/ActingUser.h"

#include "core/ChineseCapitals.h"
#include "core/ErrorMessages.h"
#include "core/ExportWindow.h"
#include "core/FormKit.h"
#include "core/KeyFilters.h"
#include "core/LargeObjects.h"
#include "core/LogonContext.h"
#include "funds/PictureButtons.h"
#include "masterdata/DepartmentTree.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"
#include "platform/util/OwnFiles.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>
#include <QTextCursor>
#include <type_traits>

using contracts::FundKind;

namespace {

// Panel sizes are in twips: tw() turns them into pixels and toTwips() turns pixels back. Sums that
// mix a widget's own position with grid cell positions have to convert the former first.
constexpr int kPanelWidth = 9705;
constexpr int kPanelHeight = 9375;
constexpr int kFrameMargin = 30;
// Columns of the plan grid and of the milestone grid.
constexpr int colDate = 1, colAmount = 2, colCondition = 3, colHidden = 4;
// Both grids share colDate and colHidden, while 2 and 3 mean different things in each. The hidden
// column differs too: in the plan grid it holds a position in planItems_, in the milestone grid
// the stored row's ID. In both an empty one marks the entry row, not stored yet.
constexpr int colStage = 2, colRequirement = 3;

// An OLE colour keeps red in its lowest byte, then green, then blue: 0x0080FF is red 255, green
// 128, blue 0. Read as a web colour it would come out blue.
const OleColorValue kOrange = 0x0080FF;
const QString kCaption = QStringLiteral("合同建档处理");
const QString kPerformanceTitle = QStringLiteral("合同履行计划");

// Plain message boxes: OK only, no icon, the program's title.
void tell(const QString &text) { dlg::MsgBox(text); }
// Whatever answer is not Yes counts as no, so callers can treat false as "leave things as they
// are".
bool askYesNo(const QString &text) { return dlg::MsgBox(text, dlg::vbYesNo) == dlg::vbYes; }

// Runs a database action; a failure is shown with the window's error form.
template <class F>
bool attempt(F &&action) {
    // False means that the action failed and the user has been told, so callers just return.
    // Variables the action was to fill then keep the values they had before it, which is why
    // several callers set a cautious start value.
    return core::attempt(std::forward<F>(action), core::showProgramNamedError);
}

// The text up to the first blank, or the whole text where there is none: "0305 Travel" gives
// "0305" and a bare "0305" gives itself. Fund and subject codes are read back from shown texts
// this way, so such a text must begin with its code and a blank must follow it.
QString firstPiece(const QString &text) { return text.section(QLatin1Char(' '), 0, 0); }

// The label is sized after the style is set, since the larger bold font needs more room than the
// label was made with.
QLabel *heading(QWidget *parent, const QString &caption, int left, int top) {
    QLabel *l = kit::label(parent, caption, left, top);
    kit::styleLabel(l, kOrange, 14.25, true);
    l->adjustSize();
    return l;
}

QPushButton *ellipsis(QWidget *parent, int left, int top) { return kit::button(parent, QStringLiteral("…"), left, top, 255, 255); }

// An editor laid exactly over the grid's current cell, shown in front with
// the cell's text (set without its change handler running).
template <class Editor>
void coverCell(Editor *editor, FlexGrid *g, const QString &text) {
    // The cell's position is relative to the grid, while the editor is a sibling of the grid on
    // the panel, so the grid's own position is added, converted from pixels to twips. The grid's
    // current row and column must be set before the call.
    placeTw(editor, toTwips(g->x()) + g->CellLeft(), toTwips(g->y()) + g->CellTop(), g->CellWidth(), g->CellHeight());
    editor->blockSignals(true);
    // The two editor types name their setter differently. The branch is chosen at compile time, so
    // the call that the type lacks is not compiled for it.
    if constexpr (std::is_same_v<Editor, QPlainTextEdit>)
        editor->setPlainText(text);
    else
        editor->setText(text);
    editor->blockSignals(false);
    editor->show();
    editor->raise();
}

// The calendar button at the right edge of the current cell, centred in
// its height.
void placeCellButton(QPushButton *button, FlexGrid *g) {
    // The button is a square of 255 twips, so its left edge stands 255 before the cell's right
    // edge. In a cell 300 high it starts (300 - 255) / 2 = 22 below the cell's top.
    placeTw(button, toTwips(g->x()) + g->CellLeft() + g->CellWidth() - 255,
            toTwips(g->y()) + g->CellTop() + (g->CellHeight() - 255) / 2, 255, 255);
    button->show();
    button->raise();
}

// Shows or hides a cell's calendar: below its button, or above it where the
// panel has no room below; its left edge at the cell editor's.
void toggleCalendar(MonthView *calendar, const QPushButton *button, const QWidget *editor, const PictureBox *panel) {
    const int buttonTop = toTwips(button->y());
    const int buttonHeight = toTwips(button->height());
    const int height = toTwips(calendar->height());
    // With a panel 9375 high, a button at 7000 that is 255 high and a calendar of 2910, the lower
    // place would end at 10165, past the panel, so the calendar goes to 7000 - 2910 = 4090. With
    // the button at 2000 it ends at 5165 and stays below.
    const int top = buttonTop + buttonHeight + height > panel->ScaleHeight() ? buttonTop - height : buttonTop + buttonHeight;
    placeTw(calendar, toTwips(editor->x()), top, toTwips(calendar->width()), height);
    // This is a toggle: the cell-entering methods hide the calendar first and then call the
    // button's handler, which therefore opens it. Without that hiding, entering a second date cell
    // would close the calendar.
    calendar->setVisible(!calendar->isVisible());
    calendar->raise();
}

// The panels start at the same place with the same size and Form_Resize() moves them together, so
// the one raised last covers the others exactly.
PictureBox *panel(QWidget *parent) {
    auto *p = new PictureBox(parent);
    p->setBorderStyle(0);
    placeTw(p, 0, 0, kPanelWidth, kPanelHeight);
    return p;
}

}  // namespace

frm合同建档处理::frm合同建档处理() {
    setCaption(kCaption);
    resize(tw(kPanelWidth + 2 * kFrameMargin + 240), tw(kPanelHeight + 2 * kFrameMargin + 240));
    // The main panel comes first: the pickers are children of Picture1 and connect to its buttons
    // Command1 and Command6. The two plan panels start hidden.
    buildMainPanel();
    buildPickers();
    buildPlanPanel();
    buildPerformancePanel();
}

// ------------------------------------------------------------------ layout

void frm合同建档处理::buildMainPanel() {
    Picture1 = panel(this);
    heading(Picture1, kCaption, 210, 180);
    struct Box {
        int index;
        const char *caption;
        int left, top, boxWidth;  // the box stands 1250 right of its caption
    };
    // The first number is the slot in Text1, by which validated() and showStored() address the
    // box; it does not follow the order on the panel (9, the effective date, stands before 6, the
    // amount). Boxes may be moved freely, but a changed index would send a value to another field.
    const Box boxes[] = {
        {0, "合同编号", 240, 700, 2700},  {1, "合同名称", 4300, 700, 3950},  {2, "对方单位", 240, 1150, 8010},
        {3, "开始日期", 240, 1600, 1600}, {4, "终止日期", 3340, 1600, 1600}, {5, "签订日期", 6440, 1600, 1600},
        {9, "生效日期", 240, 2050, 1600}, {6, "总金额  ￥", 240, 3500, 1600}, {7, "本方签字代表", 240, 3950, 2700},
        {8, "对方签字代表", 4300, 3950, 2700},
    };
    for (const Box &b : boxes) {
        kit::label(Picture1, QString::fromUtf8(b.caption), b.left, b.top + 30, 1200, 300);
        Text1[b.index] = kit::textBox(Picture1, b.left + 1250, b.top, b.boxWidth, 330);
    }
    // Set before the change handler is connected: the handler writes to Label1[10], which is
    // created a few lines further down.
    Text1[6]->setText(QStringLiteral("0.00"));
    Text1[6]->setAlignment(Qt::AlignRight);
    core::installDecimalKeyFilter(Text1[6]);
    connect(Text1[6], &QLineEdit::textChanged, this, [this] { updateCapitals(); });
    Label1[10] = kit::label(Picture1, QStringLiteral("大写 零圆"), 3600, 3530, 6000, 300);

    Check1 = new CheckBox(QStringLiteral("付款合同"), Picture1);
    placeTw(Check1, 3600, 2080, 1300, 300);
    Check1->setValue(vbChecked);
    kit::label(Picture1, QStringLiteral("目前合同状态："), 5000, 2080, 1400, 300);
    Option3[0] = new OptionButton(QStringLiteral("履行中合同"), Picture1);
    placeTw(Option3[0], 6400, 2080, 1400, 300);
    Option3[1] = new OptionButton(QStringLiteral("履行结束合同"), Picture1);
    placeTw(Option3[1], 7900, 2080, 1600, 300);
    Option3[0]->setValue(true);
    // The state and the fund kind are two groups on one panel.
    auto *states = new QButtonGroup(this);
    states->addButton(Option3[0]);
    states->addButton(Option3[1]);

    kit::label(Picture1, QStringLiteral("合同主要条款或要点："), 240, 2500, 2400, 300);
    Text11 = kit::notesBox(Picture1, 240, 2800, 9255, 600, 4000);

    kit::label(Picture1, QStringLiteral("事务处理设置："), 240, 4420, 1400, 300);
    kit::label(Picture1, QStringLiteral("对应经费类别"), 1650, 4420, 1200, 300);
    // The order must be that of the enum FundKind, because chosenKind() casts the button's index
    // to it and showStored() casts the kind to an index. Index 2, for example, is
    // FundKind::Research.
    const char *kinds[] = {"办学", "专项", "课题", "代管"};
    for (int i = 0; i < 4; ++i) {
        Option1[i] = new OptionButton(QString::fromUtf8(kinds[i]), Picture1);
        placeTw(Option1[i], 2900 + i * 800, 4420, 780, 300);
    }
    // 办学 at first; its list is read when the window loads.
    Option1[0]->setValue(true);
    // Connected after the first choice has been set, as the handler reads the database and fills
    // List1, which buildPickers() has yet to create.
    for (int i = 0; i < 4; ++i)
        connect(Option1[i], &OptionButton::Click, this, [this, i] { Option1_Click(i); });
    auto *kindGroup = new QButtonGroup(this);
    for (OptionButton *o : Option1)
        kindGroup->addButton(o);
    kit::label(Picture1, QStringLiteral("对应经费"), 6250, 4420, 800, 300);
    // Read-only, yet more than a display: chosenFundCode() takes the fund's code from this text.
    // It holds either "code name" from the list or a bare code for a fund the list does not offer.
    Text3 = kit::textBox(Picture1, 7000, 4390, 2430, 330);
    Text3->setReadOnly(true);
    Command6 = ellipsis(Picture1, 9440, 4427);
    kit::label(Picture1, QStringLiteral("合同事务处理人"), 1650, 4870, 1500, 300);
    // This box is for the eye and for the check that something was chosen. What a save stores are
    // chosenDept_ and chosenPost_, so whoever changes the text must set those two as well.
    Text2 = kit::textBox(Picture1, 3150, 4840, 3000, 330);
    Text2->setReadOnly(true);
    Command1 = ellipsis(Picture1, 6170, 4877);

    kit::label(Picture1, QStringLiteral("主要电子文档："), 210, 5270, 1600, 300);
    ListView1 = new ListView(Picture1);
    placeTw(ListView1, 120, 5590, 7935, 1305);
    ListView1->ColumnHeaders().Add(-1, {}, QStringLiteral("名称"), 7600);
    ListView1->setHideColumnHeaders(true);
    Command3 = kit::button(Picture1, QStringLiteral("添加图片"), 8160, 5620, 1245, 375);
    Command4 = kit::button(Picture1, QStringLiteral("添加文件"), 8160, 6040, 1245, 375);
    Command5 = kit::button(Picture1, QStringLiteral("删除文档"), 8160, 6460, 1245, 375);

    Label1[17] = kit::label(Picture1, QStringLiteral("合同建档人："), 240, 7200, 4000, 300);
    Label1[18] = kit::label(Picture1, QStringLiteral("合同建档日期 "), 4300, 7200, 4000, 300);

    Command2 = kit::button(Picture1, QStringLiteral("收付款计划"), 1200, 8760, 1300, 375);
    Command7 = kit::button(Picture1, QStringLiteral("履行计划"), 2700, 8760, 1300, 375);
    Command8 = kit::button(Picture1, QStringLiteral("确定"), 5010, 8760, 1095, 375);
    Command9 = kit::button(Picture1, QStringLiteral("关闭"), 7710, 8760, 1095, 375);
    // The plans hang on a stored contract, so both buttons wait: fixMode() opens them for a
    // contract read for editing, Command8_Click() after a successful save.
    Command2->setEnabled(false);
    Command7->setEnabled(false);

    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1_DblClick(); });
}

// Both pickers are children of the main panel that float over its other controls. Opening one
// hides the other, and a choice in either hides it again.
void frm合同建档处理::buildPickers() {
    List1 = new ListBox(Picture1);
    placeTw(List1, 5100, 4740, 4400, 2600);
    List1->hide();
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(List1, &ListBox::Click, this, [this] { List1_Click(); });

    Picture2 = new PictureBox(Picture1);
    Picture2->setBorderStyle(1);
    placeTw(Picture2, 3150, 5190, 5000, 3450);
    TreeView1 = new TreeView(Picture2);
    placeTw(TreeView1, 60, 60, 4860, 2000);
    List2 = new ListBox(Picture2);
    placeTw(List2, 60, 2100, 4860, 1280);
    Picture2->hide();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(TreeView1, &TreeView::NodeClick, this, [this](Node *n) { TreeView1_NodeClick(n); });
    connect(List2, &ListBox::Click, this, [this] { List2_Click(); });
}

// One editor serves each kind of cell: Text6 lies over a date or an amount, Text7 over the
// condition, and they are moved from cell to cell. What is typed goes into the grid at once, but
// reaches the database through savePlanRow() alone.
void frm合同建档处理::buildPlanPanel() {
    Picture3 = panel(this);
    Picture3->hide();
    Label1[19] = heading(Picture3, QStringLiteral("合同付款计划"), 210, 180);
    kit::label(Picture3, QStringLiteral("经费科目"), 240, 730, 900, 300);
    Combo1 = new ComboBox(Picture3);
    Combo1->setStyle(vbComboDropdownList);
    placeTw(Combo1, 1150, 700, 3900, 330);
    Command18 = kit::button(Picture3, QStringLiteral("…"), 5100, 700, 330, 330);
    Command18->setToolTip(QStringLiteral("经费计划查询"));
    Label1[21] = kit::label(Picture3, QStringLiteral("本科目付款金额合计"), 5600, 730, 1900, 300);
    Text4 = kit::textBox(Picture3, 7500, 700, 2000, 330);
    Text4->setAlignment(Qt::AlignRight);
    Text4->setReadOnly(true);

    MSFlexGrid1 = new FlexGrid(Picture3);
    placeTw(MSFlexGrid1, 120, 1200, 9465, 6600);
    MSFlexGrid1->setCols(5);
    MSFlexGrid1->setRows(2);
    MSFlexGrid1->setFixedRows(1);
    MSFlexGrid1->setFixedCols(1);
    MSFlexGrid1->setFormatString(QStringLiteral("序 |<日期            |>金额                |<条件说明                                                  |"));
    // The last column has width 0: it carries each stored row's position in planItems_ without
    // being seen.
    for (const auto &[c, width] : {std::pair{0, 450}, {colDate, 1500}, {colAmount, 1600}, {colCondition, 5600}, {colHidden, 0}})
        MSFlexGrid1->setColWidth(c, width);
    for (int c = 0; c <= 3; ++c)
        MSFlexGrid1->setFixedAlignment(c, flexAlignCenterCenter);

    Label1[23] = kit::label(Picture3, QStringLiteral("本合同付款金额总计"), 240, 7980, 1900, 300);
    Text5 = kit::textBox(Picture3, 2150, 7950, 2000, 330);
    Text5->setAlignment(Qt::AlignRight);
    Text5->setReadOnly(true);
    Command10 = kit::button(Picture3, QStringLiteral("保存"), 5010, 8760, 1095, 375);
    Command11 = kit::button(Picture3, QStringLiteral("删除"), 6180, 8760, 1095, 375);
    Command12 = kit::button(Picture3, QStringLiteral("关闭"), 7710, 8760, 1095, 375);
    Command11->setEnabled(false);

    Text6 = kit::textBox(Picture3, 0, 0, 1000, 300);
    Text6->hide();
    Text7 = new QPlainTextEdit(Picture3);
    Text7->hide();
    Command13 = ellipsis(Picture3, 0, 0);
    Command13->hide();
    MonthView1 = new MonthView(Picture3);
    placeTw(MonthView1, 0, 0, 4200, 2910);
    MonthView1->setValue(QDate::currentDate());
    MonthView1->hide();

    Picture6 = new PictureBox(Picture3);
    Picture6->setBorderStyle(1);
    placeTw(Picture6, 1200, 1200, 7000, 5400);
    MSFlexGrid3 = new FlexGrid(Picture6);
    placeTw(MSFlexGrid3, 60, 60, 6860, 4700);
    MSFlexGrid3->setCols(3);
    MSFlexGrid3->setRows(1);
    MSFlexGrid3->setFixedRows(1);
    MSFlexGrid3->setFixedCols(1);
    MSFlexGrid3->setFormatString(QStringLiteral("序  |<科目                                        |>计划金额            "));
    for (const auto &[c, width] : {std::pair{0, 500}, {1, 4300}, {2, 1800}}) {
        MSFlexGrid3->setColWidth(c, width);
        MSFlexGrid3->setFixedAlignment(c, flexAlignCenterCenter);
    }
    Command19 = kit::button(Picture6, QStringLiteral("关闭"), 5800, 4880, 1095, 375);
    Picture6->hide();

    connect(Combo1, &ComboBox::Click, this, [this] { Combo1_Click(); });
    connect(Command18, &QPushButton::clicked, this, [this] {
        Picture6->show();
        Picture6->raise();
    });
    connect(Command19, &QPushButton::clicked, this, [this] { Picture6->hide(); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(Command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    connect(Command11, &QPushButton::clicked, this, [this] { Command11_Click(); });
    // Closing the panel stores nothing. The editors are hidden first so that none stands open over
    // a cell when the panel is shown again.
    connect(Command12, &QPushButton::clicked, this, [this] {
        hidePlanEditors();
        Picture3->hide();
        setCaption(kCaption);
    });
    connect(Command13, &QPushButton::clicked, this, [this] { Command13_Click(); });
    connect(MonthView1, &MonthView::DateClick, this, [this](const QDate &d) { MonthView1_DateClick(d); });
    // The text goes to the cell the editor was opened for, not to the grid's current one, which
    // may have moved on already. The visibility test keeps a hidden editor from writing into a row
    // it no longer belongs to.
    connect(Text6, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (Text6->isVisible())
            MSFlexGrid1->setTextMatrix(planEditRow_, planEditCol_, t);
    });
    // A move of the grid's row closes the editors: what was typed stays in
    // the cell it was typed for, and nothing goes to the row moved to.
    kit::onRowMove(MSFlexGrid1, this, [this](int, int) {
        // With no editor open there is nothing to commit, so row moves made while the grid is
        // being filled skip the recount.
        if (!Text6->isVisible() && !Text7->isVisible())
            return;
        hidePlanEditors();
        Text4->setText(subjectTotal());
    });
    core::installDecimalKeyFilter(Text6);
    // Enter in the amount (column 2) goes on to the condition (column 3). Text6 is laid over
    // columns 1 and 2 alone, so adding one stays within the columns that can be edited.
    connect(Text6, &QLineEdit::returnPressed, this, [this] {
        Text4->setText(subjectTotal());
        Text5->setText(contractTotal());
        MSFlexGrid1->setCol(MSFlexGrid1->Col() + 1);
        enterPlanCell();
    });
    // An amount left for any other place is committed to its cell too: the
    // subtotal shows it as it shows one left with Enter.
    connect(Text6, &QLineEdit::editingFinished, this, [this] { Text4->setText(subjectTotal()); });
    connect(Text7, &QPlainTextEdit::textChanged, this, [this] {
        if (!Text7->isVisible())
            return;
        const QString t = Text7->toPlainText();
        MSFlexGrid1->setTextMatrix(planEditRow_, planEditCol_, t);
        // The row grows with the lines typed, and then the editor is laid over the cell again: it
        // has to follow the height just set, so the two steps cannot change places.
        MSFlexGrid1->setRowHeight(planEditRow_, planGridRowHeight(t));
        placeTw(Text7, toTwips(MSFlexGrid1->x()) + MSFlexGrid1->CellLeft(), toTwips(MSFlexGrid1->y()) + MSFlexGrid1->CellTop(),
                MSFlexGrid1->CellWidth(), MSFlexGrid1->CellHeight());
    });
    // Ctrl+Enter in the condition stores the row; a plain Enter adds a line.
    Text7->installEventFilter(this);
}

// Built like the plan panel, but Text8 serves all three columns, and there is no choice of
// subject: the grid lists the contract's milestones together. The editor's first position is of no
// account, as coverCell() places it anew.
void frm合同建档处理::buildPerformancePanel() {
    Picture5 = panel(this);
    Picture5->hide();
    heading(Picture5, kPerformanceTitle, 210, 180);
    MSFlexGrid2 = new FlexGrid(Picture5);
    placeTw(MSFlexGrid2, 120, 840, 9465, 7125);
    MSFlexGrid2->setCols(5);
    MSFlexGrid2->setRows(2);
    MSFlexGrid2->setFixedRows(1);
    MSFlexGrid2->setFixedCols(1);
    MSFlexGrid2->setFormatString(QStringLiteral(
        "序 |<时间节点       |<履行阶段                          |<目标及要求说明                                                                 |"));
    for (const auto &[c, width] : {std::pair{0, 450}, {colDate, 1500}, {colStage, 2900}, {colRequirement, 4300}, {colHidden, 0}})
        MSFlexGrid2->setColWidth(c, width);
    for (int c = 0; c <= 3; ++c)
        MSFlexGrid2->setFixedAlignment(c, flexAlignCenterCenter);
    Text8 = kit::textBox(Picture5, 3450, 2460, 1695, 405);
    Text8->setFrame(false);
    Text8->hide();
    Command17 = ellipsis(Picture5, 3780, 1170);
    Command17->hide();
    MonthView2 = new MonthView(Picture5);
    placeTw(MonthView2, 180, 1920, 4200, 2910);
    MonthView2->setValue(QDate::currentDate());
    MonthView2->hide();
    Command15 = kit::button(Picture5, QStringLiteral("保存"), 5010, 8760, 1095, 375);
    Command16 = kit::button(Picture5, QStringLiteral("删除"), 6180, 8760, 1095, 375);
    Command14 = kit::button(Picture5, QStringLiteral("关闭"), 7710, 8760, 1095, 375);
    Command16->setEnabled(false);

    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { MSFlexGrid2_Click(); });
    connect(Command15, &QPushButton::clicked, this, [this] { Command15_Click(); });
    connect(Command16, &QPushButton::clicked, this, [this] { Command16_Click(); });
    connect(Command14, &QPushButton::clicked, this, [this] {
        hideMilestoneEditors();
        Picture5->hide();
        setCaption(kCaption);
    });
    connect(Command17, &QPushButton::clicked, this, [this] { Command17_Click(); });
    connect(MonthView2, &MonthView::DateClick, this, [this](const QDate &d) { MonthView2_DateClick(d); });
    // The date column is left out because MonthView2_DateClick() writes the date into the cell
    // itself, together with the day number behind it that is actually stored.
    connect(Text8, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (Text8->isVisible() && milestoneEditCol_ != colDate)
            MSFlexGrid2->setTextMatrix(milestoneEditRow_, milestoneEditCol_, t);
    });
    kit::onRowMove(MSFlexGrid2, this, [this](int, int) { hideMilestoneEditors(); });
    // Enter walks through the row from date to stage to requirement, and in the requirement it
    // stores the milestone.
    connect(Text8, &QLineEdit::returnPressed, this, [this] {
        if (MSFlexGrid2->Col() == colRequirement) {
            Command15_Click();
            return;
        }
        MSFlexGrid2->setCol(MSFlexGrid2->Col() + 1);
        enterMilestoneCell();
    });
}

// ------------------------------------------------------------------ window

void frm合同建档处理::Form_Load() {
    // The pickers are read before the window is used; if the tree cannot be read, the fund list is
    // not tried either. The error is shown and the window stays open. Nodes count from 1, so
    // Item(1) is the first department.
    try {
        masterdata::FillDepartmentTree(TreeView1, masterdata::DepartmentOrder::Code);
        if (TreeView1->Nodes().Count() > 0)
            TreeView1->Nodes().Item(1)->setExpanded(true);
        fillFundList();
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
    }
}

// Must run before the window is shown: Form_Activate() takes a non-empty Tag as the sign of a
// stored contract and reads the one named by storedNumber_.
void frm合同建档处理::bindStored(const QString &number) {
    Tag = QStringLiteral("chakan");
    storedNumber_ = number;
    Text1[0]->setText(number);
}

// Maximised without a close box: only 关闭 closes it.
void frm合同建档处理::Form_Activate() {
    funds::frameAsMaximizedChild(this);
    // Later activations must not read again, or they would overwrite what the user has typed. The
    // flag is set before the reading, so an activation that arrives while a message is on the
    // screen does not start a second one.
    if (modeFixed_)
        return;
    modeFixed_ = true;
    planItems_.clear();
    // A new filing reads nothing. The name and date shown here are for display; the filer stored
    // is the acting user passed with the save.
    if (Tag.isEmpty()) {
        mode_ = Mode::NewFiling;
        Label1[17]->setText(QStringLiteral("合同建档人：") + core::logon().LogonUserName);
        Label1[18]->setText(QStringLiteral("合同建档日期 ") + dates::showRegionalDate(QDate::currentDate()));
        return;
    }
    try {
        const auto c = contracts::loadContract(db::Db::shared(), storedNumber_);
        if (!c) {
            tell(QStringLiteral("合同编号为“%1”的合同不存在").arg(storedNumber_));
            mode_ = Mode::ReadOnly;
            fixMode();
            return;
        }
        // A contract with an effective date is in effect and can only be looked at. The mode must
        // be settled before the loads below, which ask for it when they decide on entry rows and
        // on the direction box.
        mode_ = c->effective.isValid() ? Mode::ReadOnly : Mode::Editing;
        showStored(*c);
        loadDocuments();
        fixMode();
        loadPlan();
        // fixMode() leaves both plan buttons disabled for a read-only contract. This one opens if
        // there are plan rows to show; loadMilestones() does the same for the milestones.
        if (isReadOnly())
            Command2->setEnabled(!planItems_.empty());
        loadMilestones();
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
    }
}

void frm合同建档处理::Form_Resize() {
    // Centres the panels, but never left of or above the window's edge: with a panel of 600
    // pixels, a window 1000 wide gives 200, while one 500 wide gives 0 instead of -50. Hidden
    // panels move too, so they are in place when shown.
    const int left = std::max(0, (width() - tw(kPanelWidth)) / 2);
    const int top = std::max(0, (height() - tw(kPanelHeight)) / 2);
    for (PictureBox *p : {Picture1, Picture3, Picture5})
        p->move(left, top);
}

// The window's own close box is gone; a close from elsewhere (the main
// window's end) asks as 关闭 does.
void frm合同建档处理::Form_QueryUnload(int &cancel, int unloadMode) {
    // A close from code comes from Unload(), which 关闭 calls after asking its own questions; asking
    // here again would put them twice.
    if (unloadMode == vbFormCode)
        return;
    if (mode_ == Mode::NewFiling && contractId_ != 0 && !判断())
        cancel = 1;
}

bool frm合同建档处理::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Text7 && event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::ControlModifier) {
            savePlanRow();
            // Swallowing the key keeps the line break out of the condition after the row has been
            // stored.
            return true;
        }
        // A plain Enter adds a line: the text the cell was entered with
        // (all of it selected) stays, the line goes after the selection.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && Text7->textCursor().hasSelection()) {
            // Setting the position without keeping the anchor drops the selection. The key then
            // passes on to the editor, which adds the line at the end instead of replacing the
            // selected text.
            QTextCursor c = Text7->textCursor();
            c.setPosition(c.selectionEnd());
            Text7->setTextCursor(c);
        }
    }
    return Form::eventFilter(watched, event);
}

// The mode's presentation: read-only hides every writing button and lets
// the document list cover its buttons; editing opens both plans.
void frm合同建档处理::fixMode() {
    // Nothing here shows the buttons again, so a window that has become read-only stays so. The
    // list is widened to 9375 and thus runs over the place of the document buttons, which start at
    // 8160.
    if (isReadOnly()) {
        placeTw(ListView1, 120, 5590, 9465 - 90, 1305);
        ListView1->raise();
        for (QPushButton *b : {Command8, Command10, Command11, Command15, Command16, Command3, Command4, Command5})
            b->hide();
        Text1[0]->setReadOnly(true);
        return;
    }
    Command2->setEnabled(true);
    Command7->setEnabled(true);
}

void frm合同建档处理::showStored(const contracts::ContractRecord &c) {
    // Kept with its image: later writes are checked against this reading, so the boxes and asRead_
    // have to come from the same record.
    asRead_ = c;
    contractId_ = c.id;
    storedNumber_ = c.number;
    Text1[0]->setText(c.number);
    Text1[0]->setReadOnly(true);
    Text1[1]->setText(c.name);
    Text1[2]->setText(c.counterparty);
    Text1[3]->setText(dates::show(c.start));
    Text1[4]->setText(dates::show(c.end));
    Text1[5]->setText(dates::show(c.signing));
    Text1[9]->setText(dates::show(c.effective));
    Text11->setPlainText(c.terms);
    Text1[6]->setText(c.amount.toPlain());
    Text1[7]->setText(c.ownSignatory);
    Text1[8]->setText(c.otherSignatory);
    Check1->setValue(c.paying ? vbChecked : vbUnchecked);
    Label1[17]->setText(QStringLiteral("合同建档人：") + c.filer);
    Label1[18]->setText(QStringLiteral("合同建档日期 ") + dates::showRegional(c.updated));
    Option3[c.inPerformance ? 0 : 1]->setValue(true);
    // A kind word that is none of the four leaves the buttons as they are.
    if (const auto kind = contracts::fundKindOf(c.fundKind)) {
        Option1[int(*kind)]->setValue(true);  // refills the fund list as a click does
    }
    // Must follow the choice of the kind: the handler behind that choice clears Text3, which would
    // wipe out the fund set here.
    showStoredBindings(c);
}

// The fund and the handling post are the contract's: the fund list and the
// department tree, read before, are read again for one started or made
// since, and a fund or post no list offers is shown by its code (which a
// save keeps), never left from the contract shown before.
void frm合同建档处理::showStoredBindings(const contracts::ContractRecord &c) {
    // A database error is not caught here; it goes up to Form_Activate() or to the attempt() in
    // reloadStored().
    fillFundList();
    // The bare code goes in first and is replaced by "code name" if the list has the fund. Either
    // way chosenFundCode() gets the same code, so a save does not lose a fund that has ended.
    Text3->setText(c.fundCode);
    for (const contracts::FundEntry &f : funds_)
        if (f.code == c.fundCode) {
            Text3->setText(f.text());
            break;
        }
    Text2->setText(c.postCode);
    // Set from the record before the tree is searched: if the department or the post cannot be
    // found, these codes still go into the next save.
    chosenDept_ = c.departmentCode;
    chosenPost_ = c.postCode;
    // Tree keys are the department's code with "$" in front, so department 0102 is looked up as
    // "$0102". The tree is filled again only if the key is missing.
    const QString key = QStringLiteral("$") + c.departmentCode;
    Node *n = TreeView1->Nodes().Item(key);
    if (!n) {
        masterdata::FillDepartmentTree(TreeView1, masterdata::DepartmentOrder::Code);
        n = TreeView1->Nodes().Item(key);
    }
    if (!n)
        return;
    // Called directly, as if the node had been clicked, to fill posts_ for this department; the
    // loop below needs that list to find the contract's post.
    TreeView1_NodeClick(n);
    for (size_t i = 0; i < posts_.size(); ++i)
        if (posts_[i].postCode == c.postCode) {
            choosePost(int(i));
            break;
        }
}

// The capitals of what the save would store: nothing for a text it refuses.
void frm合同建档处理::updateCapitals() {
    Label1[10]->setText(QStringLiteral("大写：") + core::typedAmountCapitals(Text1[6]->text()));
}

// ------------------------------------------------------------------ save

std::optional<contracts::ContractRecord> frm合同建档处理::validated() {
    // Tells the reason and returns an empty result, so each check below is a single return. The
    // first check that fails ends the validation, and the user is told one thing at a time.
    const auto refuse = [](const char *message) {
        tell(QString::fromUtf8(message));
        return std::optional<contracts::ContractRecord>();
    };
    const auto dateOf = [this](int i) { return dates::parse(Text1[i]->text().trimmed()); };
    const auto blank = [this](int i) { return Text1[i]->text().trimmed().isEmpty(); };
    if (blank(0))
        return refuse("请输入合同编号");
    if (blank(1))
        return refuse("合同名称不能为空，请填写合同名称!");
    if (Text1[2]->text().isEmpty())
        return refuse("请输入对方单位名称");
    if (blank(3))
        return refuse("请输入合同开始日期");
    if (!dateOf(3))
        return refuse("合同开始日期格式错误");
    // The end date and the effective date may be left out and then go into the record as invalid
    // dates. The start and signing dates are required, which is why they can be taken further down
    // without another test.
    if (!Text1[4]->text().isEmpty() && !dateOf(4))
        return refuse("合同终止日期格式错误");
    if (blank(5))
        return refuse("请输入合同签订日期");
    if (!dateOf(5))
        return refuse("合同签订日期格式错误");
    if (!blank(9) && !dateOf(9))
        return refuse("合同生效日期格式错误");
    if (Text1[6]->text().isEmpty())
        return refuse("请输入合同金额");
    // An amount of zero passes: a contract may be filed without a fixed sum, and 判断() treats that
    // case differently when the plan is compared.
    const auto amount = Money::parseTyped(Text1[6]->text());
    if (!amount)
        return refuse("合同金额格式错误");
    if (Text1[7]->text().isEmpty())
        return refuse("请输入本方签字人");
    if (Text1[8]->text().isEmpty())
        return refuse("请输入对方签字人");
    if (Text3->text().isEmpty())
        return refuse("请确定对应经费");
    if (Text2->text().isEmpty())
        return refuse("请确定今后的合同事务处理人");
    contracts::ContractRecord c;
    c.id = contractId_;
    // A stored contract keeps its number, whatever the box holds; the typed one counts for the
    // first filing alone.
    c.number = contractId_ ? storedNumber_ : Text1[0]->text();
    c.name = Text1[1]->text();
    c.counterparty = Text1[2]->text();
    c.start = *dateOf(3);
    c.end = dateOf(4).value_or(QDate());
    c.signing = *dateOf(5);
    c.effective = dateOf(9).value_or(QDate());
    c.terms = Text11->toPlainText();
    c.amount = *amount;
    c.ownSignatory = Text1[7]->text();
    c.otherSignatory = Text1[8]->text();
    c.paying = Check1->Value() == vbChecked;
    c.fundKind = contracts::fundKindWord(chosenKind());
    c.fundCode = chosenFundCode();
    c.departmentCode = chosenDept_;
    c.postCode = chosenPost_;
    c.inPerformance = Option3[0]->Value();
    return c;
}

void frm合同建档处理::Command8_Click() {
    const auto record = validated();
    if (!record)
        return;
    // An ID of 0 marks a document picked but not stored, and its text is then the full path on
    // disk. For a stored one the text is the bare name, which could not be read as a file.
    std::vector<contracts::NewDocument> fresh;
    for (const DocumentItem &d : documents_)
        if (d.id == 0)
            fresh.push_back({d.text, d.picture});
    contracts::SavedContract saved;
    db::WriteResult result;
    if (!attempt([&] {
            // The image decides between saving and filing. A first filing sets asRead_ below, so
            // the next click on the same window saves that contract instead of filing it a second
            // time.
            result = asRead_.image
                         ? contracts::saveContract(db::Db::shared(), core::actingUser(), *asRead_.image, *record, fresh, saved)
                         : contracts::fileContract(db::Db::shared(), core::actingUser(), *record, fresh, saved);
        }))
        return;
    if (!settle(result, QStringLiteral("合同“%1”").arg(record->number)))
        return;
    // The image must be that of the row after the save. With the earlier one the next write would
    // find the row different from what was read and take the window's own save for a change by
    // another workstation.
    asRead_ = saved.stored;
    contractId_ = result.value.toLongLong();
    storedNumber_ = record->number;
    Text1[0]->setReadOnly(true);
    // Every document picked is stored now: the list shows the stored ones.
    documents_.clear();
    // The list is replaced as a whole: a picked entry left with ID 0 would be stored once more by
    // the next save.
    for (const contracts::StoredDocument &d : saved.documents)
        documents_.push_back({d.name, d.picture, d.id, d.image});
    paintDocuments();
    lockDirection();
    Command2->setEnabled(true);
    Command7->setEnabled(true);
    // With an effective date given, the plan is checked at once. The answer is not used, since the
    // save has already been made; the check serves to warn about differing sums or missing
    // milestones.
    if (!Text1[9]->text().isEmpty())
        判断();
}

// A write's outcome: a refusal is told plainly and the window keeps what the
// user typed; after another workstation's change (or removal) it is told and
// the window shows what is stored now.
bool frm合同建档处理::settle(const db::WriteResult &result, const QString &what) {
    if (kit::tellResult(result, what, dlg::vbOKOnly))
        return true;
    // A refusal that met another workstation's change (the contract took
    // effect meanwhile, say) shows what is stored, as a conflict does.
    bool changed = kit::isConflict(result);
    // If this check itself fails, the flag stays false and the window keeps what was typed. Before
    // the first filing there is no image and so nothing to compare.
    if (!changed && asRead_.image)
        attempt([&] { changed = !asRead_.image->stillAsRead(db::Db::shared()); });
    if (changed)
        reloadStored();
    return false;
}

// What is stored now, with the documents picked but not stored yet kept in
// the list; a contract that took effect meanwhile is shown read-only, and one
// that is gone leaves nothing to write to.
void frm合同建档处理::reloadStored() {
    std::optional<contracts::ContractRecord> c;
    if (!attempt([&] { c = contracts::loadContract(db::Db::shared(), storedNumber_); }))
        return;
    // The ID is compared as well as the number: if contract 12 was removed and its number filed
    // again as contract 15, the window must not go on writing as if it still showed 12.
    if (!c || c->id != contractId_) {
        mode_ = Mode::ReadOnly;
        fixMode();
        return;
    }
    if (c->effective.isValid())
        mode_ = Mode::ReadOnly;
    // The same order as at the first opening: the record, then what hangs on its number, with
    // fixMode() before the loads. Text typed into the boxes is replaced by what is stored.
    attempt([&] {
        showStored(*c);
        loadDocuments();
        fixMode();
        loadPlan();
        loadMilestones();
    });
    if (isReadOnly()) {  // the plans open only to show what they hold
        Command2->setEnabled(!planItems_.empty());
        Command7->setEnabled(!milestones_.empty());
    }
    // The plan grid's rows point into the plan just read: painted from it,
    // shown or not, so that no row keeps values of the read before beside an
    // image of this one.
    fillPlanGrid();
    Text5->setText(contractTotal());
}

// The contract's direction is fixed once a plan row follows it; the box
// shows what is stored then.
void frm合同建档处理::lockDirection() {
    // Called after each change that may add or remove plan rows: the first row stored locks the
    // box and the removal of the last one frees it. Before the first filing there are no rows, and
    // the box stays free.
    if (contractId_ == 0)
        return;
    bool rows = false;
    std::optional<contracts::ContractRecord> c;
    if (!attempt([&] {
            rows = contracts::hasPlanRows(db::Db::shared(), storedNumber_);
            // The contract is read only if rows exist. Without rows the user may have changed the
            // box and not saved yet, and that choice must not be overwritten.
            if (rows)
                c = contracts::loadContract(db::Db::shared(), storedNumber_);
        }))
        return;
    if (c)
        Check1->setValue(c->paying ? vbChecked : vbUnchecked);
    Check1->setEnabled(!rows && !isReadOnly());
}

bool frm合同建档处理::判断() {
    contracts::ClosingFigures f;
    // Compares stored figures, not what the boxes or grids show. If they cannot be read the answer
    // is false, which keeps the window open when it is asked before closing.
    if (!attempt([&] { f = contracts::closingFigures(db::Db::shared(), storedNumber_); }))
        return false;
    const QString differ = QStringLiteral("合同金额与收付款计划合计金额不相等，请核对！");
    // A contract of 10000.00 with plan rows of 8000.00 is refused outright. A contract of 0.00
    // with rows of 5000.00 has no fixed sum to meet, so the user may decide. If both are equal,
    // zero included, the check goes straight on to the milestones.
    if (f.amount != f.planTotal) {
        if (!f.amount.isZero()) {
            tell(differ);
            return false;
        }
        if (!askYesNo(differ + QLatin1Char('\n') + QStringLiteral("是否继续关闭？")))
            return false;
    }
    if (f.milestones > 0)
        return true;
    return askYesNo(QStringLiteral("确认本合同不建立履行计划"));
}

void frm合同建档处理::Command9_Click() {
    // The check applies to a contract filed in this window. One opened for editing or reading
    // closes without it, and so does a new filing with nothing stored yet.
    if (mode_ == Mode::NewFiling && contractId_ != 0 && !判断())
        return;
    Unload();
}

void frm合同建档处理::Command7_Click() {
    setCaption(kPerformanceTitle);
    Picture5->show();
    Picture5->raise();
}

// ------------------------------------------------------------------ pickers

FundKind frm合同建档处理::chosenKind() const {
    // The index is the enum's value, which holds as long as the buttons stand in the enum's order.
    for (int i = 0; i < 4; ++i)
        if (Option1[i]->Value())
            return FundKind(i);
    return FundKind::School;
}

QString frm合同建档处理::chosenFundCode() const { return firstPiece(Text3->text()); }

void frm合同建档处理::fillFundList() {
    // Assigned before the list is cleared: if the read throws, funds_ and List1 both keep their
    // former content and still belong together.
    funds_ = contracts::fundList(db::Db::shared(), chosenKind(), QDate::currentDate());
    List1->Clear();
    for (const contracts::FundEntry &f : funds_)
        List1->AddItem(f.text());
}

void frm合同建档处理::Option1_Click(int) {
    attempt([this] { fillFundList(); });
    // The fund shown belonged to the kind chosen before. With the box empty validated() refuses
    // the save until a fund of the new kind is picked, also if its list could not be read.
    Text3->clear();
}

void frm合同建档处理::Command6_Click() {
    Picture2->hide();
    // An empty list is not opened, so for a kind without funds in use the button does nothing.
    if (List1->isVisible()) {
        List1->hide();
    } else if (List1->ListCount() > 0) {
        List1->show();
        List1->raise();
    }
}

void frm合同建档处理::List1_Click() {
    const int i = List1->ListIndex();
    if (i < 0)
        return;
    Text3->setText(List1->List(i));
    List1->hide();
}

void frm合同建档处理::Command1_Click() {
    List1->hide();
    // A click on the button opens the picker or closes it again without a choice; choosePost()
    // closes it after one.
    Picture2->setVisible(!Picture2->isVisible());
    Picture2->raise();
}

void frm合同建档处理::TreeView1_NodeClick(Node *node) {
    if (!node)
        return;
    const QString code = masterdata::departmentCodeFromKey(node->Key());
    List2->Clear();
    // Cleared before the read, so a failed one leaves the list empty instead of showing the posts
    // of another department. The chosen department does not change here: it is set together with
    // the post in choosePost().
    posts_.clear();
    attempt([&] { posts_ = contracts::handlingPosts(db::Db::shared(), code); });
    for (const contracts::HandlingPost &p : posts_)
        List2->AddItem(p.text());
}

void frm合同建档处理::choosePost(int index) {
    // A list without a selection gives -1, which the range test turns away along with positions
    // past the end. List2 is filled in the order of posts_, so the list index can be used
    // directly.
    if (index < 0 || index >= int(posts_.size()))
        return;
    Text2->setText(posts_[size_t(index)].text());
    chosenDept_ = posts_[size_t(index)].departmentCode;
    chosenPost_ = posts_[size_t(index)].postCode;
    Picture2->hide();
}

void frm合同建档处理::List2_Click() { choosePost(List2->ListIndex()); }

// ------------------------------------------------------------------ documents

void frm合同建档处理::paintDocuments() {
    // The list is rebuilt in the order of documents_. The delete and open handlers rely on this:
    // they take an item's place in the list as its place in the vector, so each change of
    // documents_ must be followed by a repaint.
    ListView1->ListItems().Clear();
    const QIcon picture = style()->standardIcon(QStyle::SP_FileDialogContentsView);
    const QIcon document = style()->standardIcon(QStyle::SP_FileIcon);
    for (const DocumentItem &d : documents_) {
        ListItem *item = ListView1->ListItems().Add(d.text);
        item->item()->setIcon(0, d.picture ? picture : document);
        item->Tag = d.id ? QString::number(d.id) : QString();
    }
}

// The stored documents read again; those picked but not stored yet stay in
// front of them.
void frm合同建档处理::loadDocuments() {
    std::erase_if(documents_, [](const DocumentItem &d) { return d.id != 0; });
    for (const contracts::StoredDocument &d : contracts::loadDocuments(db::Db::shared(), storedNumber_))
        documents_.push_back({d.name, d.picture, d.id, d.image});
    paintDocuments();
}

void frm合同建档处理::addDocument(bool picture) {
    const QString path = picture
                             ? dlg::GetOpenFileName(QStringLiteral("添加图片"), {},
                                                    QStringLiteral("图片文件 (*.jpg *.jpeg *.bmp *.JPG *.JPEG *.BMP)"))
                             : dlg::GetOpenFileName(QStringLiteral("添加文件"), {},
                                                    QStringLiteral("文档资料 (*.doc *.docx *.xls *.xlsx *.txt *.pdf)"));
    if (path.isEmpty())
        return;
    // Nothing is read or stored yet: the full path waits with ID 0 and without an image until the
    // next save of the contract.
    documents_.insert(documents_.begin(), DocumentItem{path, picture, 0, std::nullopt});
    paintDocuments();
}

void frm合同建档处理::Command3_Click() { addDocument(true); }
void frm合同建档处理::Command4_Click() { addDocument(false); }

// A stored document leaves the database too, or it would be listed again
// at the next opening.
void frm合同建档处理::Command5_Click() {
    ListItem *item = ListView1->SelectedItem();
    if (!item)
        return;
    // List items count from 1 and the vector from 0, so the third item is documents_[2].
    const size_t i = size_t(item->Index() - 1);
    if (i >= documents_.size())
        return;
    if (!askYesNo(QStringLiteral("确认要删除") + documents_[i].text + QStringLiteral("这个附件?")))
        return;
    // An entry without an image was just picked from disk: it is taken off the list, and neither
    // the database nor the file is touched.
    if (documents_[i].image) {
        db::WriteResult r = db::WriteResult::gone();
        if (asRead_.image &&
            !attempt([&] {
                r = contracts::deleteDocument(db::Db::shared(), core::actingUser(), *asRead_.image, *documents_[i].image);
            }))
            return;
        // A document another workstation removed leaves the list all the same.
        if (r.kind != db::WriteResult::Kind::Gone && !settle(r, QStringLiteral("合同“%1”的电子文档").arg(storedNumber_)))
            return;
    }
    // The position is still right here: after a refusal, settle() may have read the documents
    // anew, but that way has returned above.
    documents_.erase(documents_.begin() + std::ptrdiff_t(i));
    paintDocuments();
}

void frm合同建档处理::ListView1_DblClick() {
    ListItem *item = ListView1->SelectedItem();
    if (!item)
        return;
    const size_t i = size_t(item->Index() - 1);
    if (i < documents_.size())
        openDocument(documents_[i]);
}

// A stored document is written into the user's own temporary folder under
// its bare name and handed to the desktop to open; nothing is ever run. A
// file that could not be written whole is told with the writer's reason and
// path (a full disk, a folder that only reads, a file the system says is in
// use): a file left there from before is no sign of why. The list is read
// again afterwards: another workstation may have stored or removed
// documents meanwhile.
void frm合同建档处理::openDocument(const DocumentItem &d) {
    // A picked document is opened where it lies, from its own path; no copy is made.
    if (d.id == 0) {
        if (!dlg::OpenWithAssociatedProgram(d.text))
            tell(QStringLiteral("无法打开：") + QDir::toNativeSeparators(d.text));
        return;
    }
    std::optional<QByteArray> bytes;
    if (!attempt([&] { bytes = contracts::documentBytes(db::Db::shared(), d.id); }))
        return;
    if (bytes) {
        kit::Hourglass hourglass;
        const QString path = core::outgoingFilePath(d.text);
        QString error;
        // An empty path means that there was no folder to write to and is reported with its own
        // text below. If the path is not admitted, the reason is already in the error text and
        // nothing is written.
        const std::optional<files::CheckedPath> file = path.isEmpty() ? std::nullopt : files::admit(path, &error);
        if (path.isEmpty())
            error = QStringLiteral("无法建立临时文件夹");
        else if (file)
            files::writeOwnerOnly(*file, *bytes, &error);
        // The normal pointer comes back before a message or another program appears; otherwise the
        // user would face a question under a waiting pointer.
        hourglass.restore();
        if (error.isEmpty())
            core::openWrittenFile(path);
        else
            tell(error);
    }
    // Must stay last: the parameter refers to an element of documents_, and the reload erases and
    // refills that vector, so the parameter may not be used afterwards.
    attempt([this] { loadDocuments(); });
}

// ------------------------------------------------------------------ plan panel

void frm合同建档处理::loadPlan() {
    // Positions in planItems_ are written into the plan grid, so after this call the grid's hidden
    // column is out of date until fillPlanGrid() has run.
    planItems_.clear();
    for (contracts::PlanRow &r : contracts::loadPlanRows(db::Db::shared(), storedNumber_))
        planItems_.push_back({std::move(r), false});
    lockDirection();
}

void frm合同建档处理::Command2_Click() {
    // The subjects are read again when the fund's text differs from that of the last opening. With
    // the same fund the chosen subject and the grid stay as the user left them.
    if (subjectsFund_.isEmpty() || subjectsFund_ != Text3->text())
        refreshSubjects();
    const bool paying = Check1->Value() == vbChecked;
    Label1[19]->setText(paying ? QStringLiteral("合同付款计划") : QStringLiteral("合同收款计划"));
    Label1[19]->adjustSize();
    Label1[21]->setText(paying ? QStringLiteral("本科目付款金额合计") : QStringLiteral("本科目收款金额合计"));
    Label1[23]->setText(paying ? QStringLiteral("本合同付款金额总计") : QStringLiteral("本合同收款金额总计"));
    subjectsFund_ = Text3->text();
    Text4->setText(QStringLiteral("0"));
    Text5->setText(contractTotal());
    // The window is captioned after the panel in front.
    setCaption(Label1[19]->text());
    Picture3->show();
    Picture3->raise();
}

// The fund's subjects, and after them every subject of a stored row that
// the fund's plan lacks, marked, so that such a row can still be seen and
// deleted.
void frm合同建档处理::refreshSubjects() {
    subjects_.clear();
    attempt([this] {
        subjects_ = contracts::fundSubjects(db::Db::shared(), chosenKind(), chosenFundCode(), QDate::currentDate().year());
    });
    Combo1->Clear();
    MSFlexGrid3->setRows(1);
    int n = 0;
    // The fund's own subjects take the first places of the box, in the order of subjects_.
    // chosenSubjectTakesRows() depends on it: with 3 subjects and 1 added below, positions 0 to 2
    // take new rows and position 3 does not.
    for (const contracts::FundSubject &s : subjects_) {
        Combo1->AddItem(s.text());
        MSFlexGrid3->AddItem(QString::number(++n) + QLatin1Char('\t') + s.text() + QLatin1Char('\t') + s.planned.toPlain());
    }
    QStringList added;
    for (const PlanItem &p : planItems_) {
        const QString code = p.row.subjectCode;
        const bool known = std::any_of(subjects_.begin(), subjects_.end(), [&](const auto &s) { return s.code == code; });
        if (known || added.contains(code))
            continue;
        added << code;
        // The mark stands after a blank, so the code can still be read from the front of the entry
        // and the subject's rows are found.
        Combo1->AddItem(code + QLatin1Char(' ') + p.row.subjectName + QStringLiteral(" （不在本经费计划中）"));
    }
}

QString frm合同建档处理::chosenSubjectCode() const {
    return Combo1->ListIndex() < 0 ? QString() : firstPiece(Combo1->List(Combo1->ListIndex()));
}

// A subject of the fund's plan takes new rows; one listed after them only
// because stored rows name it is there to see and delete those rows.
bool frm合同建档处理::chosenSubjectTakesRows() const {
    return Combo1->ListIndex() >= 0 && Combo1->ListIndex() < int(subjects_.size());
}

int frm合同建档处理::planGridRowHeight(const QString &condition) const {
    // One line gives 300. Three lines in a font 240 twips high give 2 * 240 + 300 = 780: the first
    // line is covered by the basic height and the others add their own.
    const int lines = int(condition.split(QStringLiteral("\n")).size());
    const int line = toTwips(QFontMetrics(MSFlexGrid1->font()).height());
    return lines > 1 ? (lines - 1) * line + 300 : 300;
}

void frm合同建档处理::Combo1_Click() { fillPlanGrid(); }

void frm合同建档处理::fillPlanGrid() {
    // The editors go first: their handlers write to a remembered row, which after the refill could
    // belong to another plan row.
    hidePlanEditors();
    const QString code = chosenSubjectCode();
    MSFlexGrid1->setRedraw(false);
    MSFlexGrid1->setRows(1);
    int n = 0;
    for (size_t i = 0; i < planItems_.size(); ++i) {
        const PlanItem &p = planItems_[i];
        if (p.deleted || p.row.subjectCode != code)
            continue;
        // The last field is the position in planItems_, not the running number. If item 1 of 0, 1
        // and 2 is deleted, the rows are numbered 1 and 2 but carry 0 and 2.
        MSFlexGrid1->AddItem(QString::number(++n) + QLatin1Char('\t') + dates::showRegionalDate(p.row.date) +
                             QLatin1Char('\t') + p.row.amount.toShortText() + QLatin1Char('\t') + p.row.condition +
                             QLatin1Char('\t') + QString::number(i));
        const int r = MSFlexGrid1->Rows() - 1;
        // The date is kept as a Julian day behind the row, 2460371 for 1 March 2024, and saving
        // reads this number instead of parsing the text shown. The entry row carries 0, which
        // means no date chosen.
        MSFlexGrid1->setRowData(r, p.row.date.toJulianDay());
        MSFlexGrid1->setRowHeight(r, planGridRowHeight(p.row.condition));
    }
    // Without an entry row the grid's last row is a stored one, so code that picks the last row
    // must not take it for an empty one.
    if (!isReadOnly() && chosenSubjectTakesRows())
        addPlanEntryRow();
    MSFlexGrid1->setRedraw(true);
    Text4->setText(subjectTotal());
}

void frm合同建档处理::addPlanEntryRow() {
    // The new row has an empty hidden cell, by which savePlanRow() knows that it has to insert,
    // and day 0, by which it knows that a date is still missing. The row becomes the current one.
    MSFlexGrid1->AddItem(QString());
    MSFlexGrid1->setRow(MSFlexGrid1->Rows() - 1);
    MSFlexGrid1->setRowData(MSFlexGrid1->Rows() - 1, 0);
}

// The subtotal of what the grid shows, unsaved amounts included (a text
// that is no amount counts nothing).
QString frm合同建档处理::subjectTotal() const {
    Money sum;
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        sum += Money::parse(MSFlexGrid1->TextMatrix(r, colAmount)).value_or(Money());
    return sum.toPlain();
}

QString frm合同建档处理::contractTotal() const {
    // Counts the items as stored, unlike subjectTotal(), which reads the grid. If 500 is typed
    // over a stored 300 and not saved, the subtotal has the 500 and this total still the 300.
    Money sum;
    for (const PlanItem &p : planItems_)
        if (!p.deleted)
            sum += p.row.amount;
    return sum.toPlain();
}

void frm合同建档处理::hidePlanEditors() {
    // Nothing typed is lost by this, since the editors pass each change on to the grid while they
    // are visible.
    Text6->hide();
    Text7->hide();
    Command13->hide();
    MonthView1->hide();
}

void frm合同建档处理::MSFlexGrid1_Click() { enterPlanCell(); }

void frm合同建档处理::enterPlanCell() {
    // The cell left is committed: the subtotal counts what the grid shows.
    Text4->setText(subjectTotal());
    hidePlanEditors();
    Command11->setEnabled(false);
    if (isReadOnly())
        return;
    FlexGrid *g = MSFlexGrid1;
    // A filled hidden cell means a stored row, and only such a row can be deleted. Row 0 is the
    // heading.
    if (g->Row() >= 1 && !g->TextMatrix(g->Row(), colHidden).isEmpty())
        Command11->setEnabled(true);
    // The rows of a subject the fund no longer has are there to see and delete.
    if (!chosenSubjectTakesRows())
        return;
    // Remembered for the editors' change handlers. It has to be set before an editor is shown, or
    // the first key typed would go into the cell edited before.
    planEditRow_ = g->Row();
    planEditCol_ = g->Col();
    switch (g->Col()) {
    case colDate:
        // The date is not typed but picked, hence the read-only box; the calendar opens at once
        // because it was hidden above.
        coverCell(Text6, g, g->Text());
        Text6->setReadOnly(true);
        placeCellButton(Command13, g);
        Command13_Click();
        break;
    case colAmount:
        coverCell(Text6, g, g->Text());
        Text6->setReadOnly(false);
        Text6->selectAll();
        Text6->setFocus();
        break;
    case colCondition:
        coverCell(Text7, g, g->Text());
        Text7->selectAll();
        Text7->setFocus();
        break;
    default:
        break;
    }
}

void frm合同建档处理::Command13_Click() { toggleCalendar(MonthView1, Command13, Text6, Picture3); }

void frm合同建档处理::MonthView1_DateClick(const QDate &d) {
    // The day number is what gets stored and the cell's text is what gets seen, so both are set
    // together. The row itself is written when the user saves it; the entry moves on to the
    // amount.
    MSFlexGrid1->setRowData(MSFlexGrid1->Row(), d.toJulianDay());
    MSFlexGrid1->setText(dates::showRegionalDate(d));
    MonthView1->hide();
    MSFlexGrid1->setCol(colAmount);
    enterPlanCell();
}

void frm合同建档处理::Command10_Click() { savePlanRow(); }

void frm合同建档处理::savePlanRow() {
    FlexGrid *g = MSFlexGrid1;
    const int r = g->Row();
    if (Combo1->ListIndex() < 0 || r < 1) {
        tell(QStringLiteral("请选择经费科目"));
        return;
    }
    const qint64 day = g->RowData(r);
    // Day 0 is the entry row's start value: no date was picked. The user is taken to the date
    // cell, which opens the calendar.
    if (day == 0) {
        tell(QStringLiteral("日期非法"));
        g->setCol(colDate);
        enterPlanCell();
        return;
    }
    const QString amountText = g->TextMatrix(r, colAmount).trimmed();
    const auto amount = Money::parseTyped(amountText);
    if (!amount || amount->isZero()) {
        // An empty amount and a typed zero both ask for an amount, while a text that is no amount
        // is called a wrong format. A plan row of zero is not accepted, although the contract's
        // own amount may be zero.
        tell(amountText.isEmpty() || (amount && amount->isZero()) ? QStringLiteral("请输入金额")
                                                                   : QStringLiteral("金额格式错误"));
        g->setCol(colAmount);
        enterPlanCell();
        return;
    }
    contracts::PlanRow row;
    row.date = QDate::fromJulianDay(day);
    row.amount = *amount;
    row.condition = g->TextMatrix(r, colCondition);
    const QString hidden = g->TextMatrix(r, colHidden);
    if (!asRead_.image) {
        tell(QStringLiteral("请先按“确定”保存合同"));
        return;
    }
    if (!hidden.isEmpty()) {
        // The reference points into planItems_. If settle() returns false, the vector may have
        // been read anew and the reference is dead, so that way must return without using it.
        PlanItem &item = planItems_[hidden.toULongLong()];
        row.id = item.row.id;
        // Starts as gone, so a row without an image is handled as one that no longer exists and is
        // not taken for a successful write.
        db::WriteResult result = db::WriteResult::gone();
        contracts::PlanRow saved;
        if (item.row.image &&
            !attempt([&] {
                result = contracts::updatePlanRow(db::Db::shared(), core::actingUser(), *asRead_.image, *item.row.image, row,
                                                  &saved);
            }))
            return;
        if (!settle(result, QStringLiteral("合同“%1”的收付款计划").arg(storedNumber_)))
            return;
        // The row returned by the write brings its new image. With the earlier image a second
        // change of the same row would be refused as changed meanwhile.
        item.row = std::move(saved);
        g->setRow(g->Rows() - 1);
    } else {
        const QString subject = Combo1->List(Combo1->ListIndex());
        // The entry reads "code name", so piece 0 is the code and piece 1 the name up to the next
        // blank. The name stored comes from the fund's plan, looked up by the code.
        row.subjectCode = firstPiece(subject);
        row.subjectName = subject.section(QLatin1Char(' '), 1, 1);
        // The direction the panel shows: the data refuses it while it is not
        // the stored one.
        row.receipt = Check1->Value() != vbChecked;
        db::WriteResult result;
        contracts::PlanRow saved;
        try {
            result = contracts::insertPlanRow(db::Db::shared(), core::actingUser(), *asRead_.image, row, &saved);
        } catch (const db::DbError &e) {
            // A refused insert leaves nothing behind: the row stays the
            // entry row with what was typed.
            tell(core::numberedErrorText(e));
            return;
        }
        if (!settle(result, QStringLiteral("合同“%1”").arg(storedNumber_)))
            return;
        // The row is appended, and its position, size - 1, goes into the hidden cell. From then on
        // saving this grid row updates it instead of inserting it again.
        planItems_.push_back({std::move(saved), false});
        g->setTextMatrix(r, colHidden, QString::number(planItems_.size() - 1));
        g->setTextMatrix(r, 0, QString::number(r));
        if (r == g->Rows() - 1)
            addPlanEntryRow();
        g->setRow(g->Rows() - 1);
        // This may have been the contract's first plan row, which fixes the direction.
        lockDirection();
    }
    Text5->setText(contractTotal());
    g->setCol(colDate);
    enterPlanCell();  // the subtotal too, of the row as stored
}

void frm合同建档处理::Command11_Click() {
    FlexGrid *g = MSFlexGrid1;
    const int r = g->Row();
    const QString hidden = g->TextMatrix(r, colHidden);
    // The entry row and the heading have nothing stored to delete.
    if (r < 1 || hidden.isEmpty())
        return;
    const bool paying = Check1->Value() == vbChecked;
    if (!askYesNo(QStringLiteral("确认要删除 ") + g->TextMatrix(r, colDate) + QStringLiteral(" 金额为 ") +
                  g->TextMatrix(r, colAmount) + QLatin1Char(' ') +
                  (paying ? QStringLiteral("的付款计划") : QStringLiteral("的收款计划"))))
        return;
    PlanItem &item = planItems_[hidden.toULongLong()];
    db::WriteResult result = db::WriteResult::gone();
    if (asRead_.image && item.row.image &&
        !attempt([&] { result = contracts::deletePlanRow(db::Db::shared(), core::actingUser(), *asRead_.image, *item.row.image); }))
        return;
    if (!settle(result, QStringLiteral("合同“%1”的收付款计划").arg(storedNumber_)))
        return;
    // Marked and not erased: the other grid rows hold positions in planItems_, and erasing one
    // item would shift those after it. The totals and the refill skip marked items.
    item.deleted = true;
    fillPlanGrid();  // the rows left, numbered again from 1
    Text5->setText(contractTotal());
    g->setRow(g->Rows() - 1);
    g->setCol(colDate);
    enterPlanCell();
    // If that was the last plan row, the direction box becomes free again.
    lockDirection();
}

// ------------------------------------------------------------------ milestones

void frm合同建档处理::loadMilestones() {
    // A cell editor left open over the grid read before would show, and
    // commit, what was typed into a row of that reading.
    hideMilestoneEditors();
    milestones_ = contracts::loadMilestones(db::Db::shared(), storedNumber_);
    FlexGrid *g = MSFlexGrid2;
    g->setRedraw(false);
    g->setRows(1);
    int n = 0;
    for (const contracts::Milestone &m : milestones_) {
        // The hidden column holds the row's ID here, not a position, so milestones can be erased
        // from the vector without the other rows having to change.
        g->AddItem(QString::number(++n) + QLatin1Char('\t') + dates::showRegionalDate(m.date) + QLatin1Char('\t') + m.stage +
                   QLatin1Char('\t') + m.requirement + QLatin1Char('\t') + QString::number(m.id));
        g->setRowData(g->Rows() - 1, m.date.toJulianDay());
    }
    if (!isReadOnly())
        addMilestoneEntryRow();
    g->setRedraw(true);
    // For a contract in effect this is what opens the button; without milestones it stays closed,
    // as there is nothing to show.
    if (!milestones_.empty())
        Command7->setEnabled(true);
}

void frm合同建档处理::addMilestoneEntryRow() {
    // As in the plan grid, an empty hidden cell marks a row to insert and day 0 a date not chosen.
    MSFlexGrid2->AddItem(QString());
    MSFlexGrid2->setRow(MSFlexGrid2->Rows() - 1);
    MSFlexGrid2->setRowData(MSFlexGrid2->Rows() - 1, 0);
}

void frm合同建档处理::hideMilestoneEditors() {
    Text8->hide();
    Command17->hide();
    MonthView2->hide();
}

void frm合同建档处理::MSFlexGrid2_Click() { enterMilestoneCell(); }

void frm合同建档处理::enterMilestoneCell() {
    hideMilestoneEditors();
    Command16->setEnabled(false);
    if (isReadOnly())
        return;
    FlexGrid *g = MSFlexGrid2;
    // An editable grid ends with the entry row, so the rows above the last one are stored and may
    // be deleted.
    if (g->Row() < g->Rows() - 1)
        Command16->setEnabled(true);
    if (g->Col() < colDate || g->Col() > colRequirement)
        return;
    // Remembered before the editor appears, because its change handler writes to this cell and
    // tests the column for the date.
    milestoneEditRow_ = g->Row();
    milestoneEditCol_ = g->Col();
    coverCell(Text8, g, g->Text());
    Text8->setReadOnly(g->Col() == colDate);
    if (g->Col() == colDate) {
        placeCellButton(Command17, g);
        Command17_Click();
        return;
    }
    Text8->selectAll();
    Text8->setFocus();
}

void frm合同建档处理::Command17_Click() { toggleCalendar(MonthView2, Command17, Text8, Picture5); }

void frm合同建档处理::MonthView2_DateClick(const QDate &d) {
    MSFlexGrid2->setRowData(MSFlexGrid2->Row(), d.toJulianDay());
    MSFlexGrid2->setText(dates::showRegionalDate(d));
    // The editor is still remembered as lying over the date column, so this change is not written
    // to the grid a second time. Entering the stage cell below moves the editor on and fills it
    // afresh.
    Text8->setText(dates::showRegionalDate(d));
    MonthView2->hide();
    MSFlexGrid2->setCol(colStage);
    enterMilestoneCell();
}

void frm合同建档处理::Command15_Click() {
    FlexGrid *g = MSFlexGrid2;
    const int r = g->Row();
    if (r < 1)
        return;
    contracts::Milestone m;
    m.date = QDate::fromJulianDay(g->RowData(r));
    m.stage = g->TextMatrix(r, colStage);
    m.requirement = g->TextMatrix(r, colRequirement);
    const QString hidden = g->TextMatrix(r, colHidden);
    if (!asRead_.image)
        return;
    if (hidden.isEmpty()) {
        // Without a date the entry row is not stored and no message appears: the steps at the end
        // go back to its date cell, where the calendar opens.
        if (g->RowData(r) != 0) {
            db::WriteResult result;
            contracts::Milestone saved;
            if (!attempt([&] {
                    result = contracts::insertMilestone(db::Db::shared(), core::actingUser(), *asRead_.image, m, &saved);
                }))
                return;
            if (!settle(result, QStringLiteral("合同“%1”").arg(storedNumber_)))
                return;
            // The ID is needed for the hidden cell after the milestone itself has been moved into
            // the list.
            m.id = saved.id;
            milestones_.push_back(std::move(saved));
            g->setTextMatrix(r, colHidden, QString::number(m.id));
            g->setTextMatrix(r, 0, QString::number(r));
            addMilestoneEntryRow();
        }
    } else {
        m.id = hidden.toLongLong();
        // The stored milestone, with the image the update needs, is found by the ID from the grid.
        // If it is missing from the list, the write is not tried and the result stays gone.
        const auto it = std::find_if(milestones_.begin(), milestones_.end(),
                                     [&](const contracts::Milestone &x) { return x.id == m.id; });
        db::WriteResult result = db::WriteResult::gone();
        contracts::Milestone saved;
        if (it != milestones_.end() && it->image &&
            !attempt([&] {
                result = contracts::updateMilestone(db::Db::shared(), core::actingUser(), *asRead_.image, *it->image, m, &saved);
            }))
            return;
        if (!settle(result, QStringLiteral("合同“%1”的履行计划").arg(storedNumber_)))
            return;
        *it = std::move(saved);
    }
    // Ends in the entry row's date cell, ready for the next milestone.
    g->setRow(g->Rows() - 1);
    g->setCol(colDate);
    enterMilestoneCell();
}

void frm合同建档处理::Command16_Click() {
    FlexGrid *g = MSFlexGrid2;
    const int r = g->Row();
    const QString hidden = g->TextMatrix(r, colHidden);
    if (r < 1 || hidden.isEmpty())
        return;
    if (!askYesNo(QStringLiteral("确认要删除 ") + g->TextMatrix(r, colDate) + QStringLiteral(" 这个计划内容?")))
        return;
    const auto it = std::find_if(milestones_.begin(), milestones_.end(),
                                 [&](const contracts::Milestone &m) { return m.id == hidden.toLongLong(); });
    db::WriteResult result = db::WriteResult::gone();
    if (asRead_.image && it != milestones_.end() && it->image &&
        !attempt([&] {
            result = contracts::deleteMilestone(db::Db::shared(), core::actingUser(), *asRead_.image, *it->image);
        }))
        return;
    if (!settle(result, QStringLiteral("合同“%1”的履行计划").arg(storedNumber_)))
        return;
    g->RemoveItem(r);
    // Closes the gap in the numbers but leaves the entry row without one. With three milestones
    // and the entry row, removing row 2 leaves rows 1 and 2 to number and row 3 as the entry row.
    for (int i = 1; i < g->Rows() - 1; ++i)
        g->setTextMatrix(i, 0, QString::number(i));
    std::erase_if(milestones_, [&](const contracts::Milestone &m) { return m.id == hidden.toLongLong(); });
    g->setRow(g->Rows() - 1);
    g->setCol(colDate);
    enterMilestoneCell();
}

// ------------------------------------------------------------------ opening

namespace contracts {

frm合同建档处理 *openContractFiling(const QString &number) {
    // No number means a new filing: nothing is bound, the Tag stays as it is, and Form_Activate()
    // settles the mode.
    if (number.isEmpty()) {
        frm合同建档处理 *w = form<frm合同建档处理>();
        w->Show();
        return w;
    }
    // The contract is looked up before a window is made, so an unknown number or a failed read
    // ends in a message and a null result, which callers must expect.
    std::optional<qint64> id;
    if (!attempt([&] { id = contractIdOf(db::Db::shared(), number); }))
        return nullptr;
    if (!id) {
        tell(QStringLiteral("合同编号为“%1”的合同不存在").arg(number));
        return nullptr;
    }
    // Two windows on one contract would each hold their own image, and a save in one would make
    // the other's out of date. An open window is therefore shown again; it is matched by ID, so
    // one that has just filed the contract is found too.
    for (Form *f : Form::loadedForms())
        if (auto *w = dynamic_cast<frm合同建档处理 *>(f); w && w->contractId() == *id) {
            w->Show();
            return w;
        }
    auto *w = new frm合同建档处理();
    // Bound before loading and showing, because the first activation decides by the Tag between a
    // new filing and a stored contract and does not decide again.
    w->bindStored(number);
    w->Load();
    w->Show();
    return w;
}

}  // namespace contracts
