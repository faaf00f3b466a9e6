/*
 * Builds and runs the window that lists one department's reimbursement forms by state and period
 * and shows the selected one with its lines, total and approval steps. The constructor only lays
 * out controls; Form_Load fills the filter boxes before it may choose a department, because
 * choosing one queries at once. A query (ShouList1) refills rows_ and the list in the same order,
 * then selects the first entry and calls ListView1_Click, which reads that form afresh, displays
 * it and keeps it in shown_. The line buttons work from shown_, so it is reset whenever the view
 * is cleared for another form.
 */
#include "reimbursement/StatusQueryWindow.h"

#include "core/Connection.h"
#include "core/ActingUser.h"
#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/LogonContext.h"
#include "core/UserStatusBar.h"
#include "core/WindowHelpers.h"
#include "masterdata/DepartmentTree.h"
#include "platform/db/DbError.h"
#include "platform/ui/controls/WidestText.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"
#include "reimbursement/FormData.h"
#include "reimbursement/LineWindows.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <cmath>

using reimbursement::FormView;

namespace {

// Layout measures here are twips: placeTw and the kit helpers take them, tw() turns them into
// pixels and toTwips() turns pixels back.
constexpr int kLeftTw = 60;
constexpr int kTopTw = 420;  // under the department box
// Form_Resize subtracts this height from the list's, so the frame must hold all the filters within
// it.
constexpr int kFrame2HeightTw = 1740;
constexpr int kViewWidthTw = 9720;
constexpr int kViewHeightTw = 4920;
// The least number of rows on view. The scroll area is sized for it (7 * 330 + 30 = 2340 twips),
// and a longer form scrolls.
constexpr int kRowsShown = 7;
constexpr int kRowHeightTw = 330;
// Columns of the line rows, in twips from the rows' left edge.
constexpr int kNumberLeft = 60, kNumberWidth = 300;
constexpr int kSummaryLeft = 420, kSummaryWidth = 3000;
constexpr int kCodeLeft = 3450, kCodeWidth = 1300;
constexpr int kNameLeft = 4780, kNameWidth = 2200;
constexpr int kAmountLeft = 7010, kAmountWidth = 1300;
constexpr int kAttachLeft = 8400, kAttachWidth = 600;
constexpr int kLookUpSize = 255;
constexpr int kHistoryOpinionWidth = 2800;

// The texts are also what the queries go by: the chosen one is passed to stateFilterFromText or
// periodFilterFromText, and Combo2_Click compares with the date range entry. A change of wording
// has to be made in those places too. The first entry of each is the initial choice.
const char *const kStates[] = {"审批中", "未提交", "审批通过", "审批未通过", "全部"};
const char *const kPeriods[] = {"当月", "当季", "当年", "指定日期范围", "全部"};

QLineEdit *lockedBox(QWidget *parent, int left, int top, int width, Qt::Alignment align = Qt::AlignLeft) {
    QLineEdit *box = kit::textBox(parent, left, top, width, 300);
    box->setReadOnly(true);
    box->setAlignment(align | Qt::AlignVCenter);
    return box;
}

QLabel *boldLabel(QWidget *parent, const QString &caption, int left, int top, double points) {
    QLabel *l = kit::label(parent, caption, left, top);
    QFont f = l->font();
    f.setBold(true);
    // A size of 0 or less keeps the label's own; Qt accepts only positive point sizes.
    if (points > 0)
        f.setPointSizeF(points);
    l->setFont(f);
    l->adjustSize();
    return l;
}

// These labels stand in no layout, so a longer text would be cut off at the old size without
// adjustSize.
void setText(QLabel *l, const QString &text) {
    l->setText(text);
    l->adjustSize();
}

// The department's name as the department box reads: its text after the
// first blank (the whole text when it has none), without surrounding blanks.
QString departmentBoxName(const QString &boxText) {
    // Only the first blank separates: "0101 Main Library" gives "Main Library", so blanks within a
    // name survive.
    const qsizetype blank = boxText.indexOf(QLatin1Char(' '));
    return (blank < 0 ? boxText : boxText.mid(blank + 1)).trimmed();
}

// Widens each of the list's columns (1-based) to its widest text, never
// narrower than it was made, so that dates with their time and amounts of
// many digits show whole.
void widenListColumnsToText(ListView *list, std::initializer_list<int> columns) {
    constexpr int kRoomTw = 240;  // the cell's margins on either side
    for (int c : columns) {
        ColumnHeader *h = list->ColumnHeaders().Item(c);
        // The heading is measured along with the cells, so a column of short values, or an empty
        // list, still shows its caption. Column 1 is the item's own text and the sub-items start
        // at column 2, hence SubItems(c - 1).
        WidestText texts(list->font());
        texts.add(h->Text());
        for (int i = 1; i <= list->ListItems().Count(); ++i)
            texts.add(list->ListItems().Item(i)->SubItems(c - 1));
        const int widest = toTwips(texts.px()) + kRoomTw;
        // Widths only grow and are not reset between queries, so a column the user has widened, or
        // an earlier query did, stays that wide.
        if (widest > h->Width())
            h->setWidth(widest);
    }
}

}  // namespace

Frm报销审批查询::Frm报销审批查询() {
    setCaption(QStringLiteral("报销审批查询"));
    resize(tw(15000), tw(9600));
    buildFormView();
    buildLeftColumn();
    StatusBar2 = core::addUserStatusBar(this);
    // Eight panels: department and post, two empty panels of this window's
    // own, then the date and the time.
    StatusBar2->Panels(8);
    StatusBar2->Panels(6)->setStyle(sbrText);
    StatusBar2->Panels(6)->setText(QString());
    StatusBar2->Panels(6)->setWidth(600);
    StatusBar2->Panels(7)->setStyle(sbrDate);
    StatusBar2->Panels(7)->setWidth(1200);
    StatusBar2->Panels(8)->setStyle(sbrTime);
    StatusBar2->Panels(8)->setWidth(800);
}

void Frm报销审批查询::buildLeftColumn() {
    label1[18] = kit::label(this, QStringLiteral("选择部门"), kLeftTw, 120);
    // Typing here renames the department in the next list; only the tree
    // chooses which department is listed.
    Text5 = kit::textBox(this, 900, 60, 3000, 315);
    // The filter is there for the look-up button of the line rows: focus arriving in this box
    // hides it.
    Text5->installEventFilter(this);
    Command2 = kit::button(this, QStringLiteral("▼"), 900 + 3000 - 270, 90, 255, 255);

    ListView1 = new ListView(this);
    ListView1->setFullRowSelect(true);
    ListView1->setGridLines(true);
    placeTw(ListView1, kLeftTw, kTopTw, 3900, 4000);

    Frame2 = new QGroupBox(this);
    placeTw(Frame2, kLeftTw, 4500, 3900, kFrame2HeightTw);
    Label3 = kit::label(Frame2, QStringLiteral("报销单状态"), 120, 240);
    Combo1 = new ComboBox(Frame2);
    placeTw(Combo1, 1200, 180, 2000, 315);
    Label6 = kit::label(Frame2, QStringLiteral("时间范围"), 120, 660);
    Combo2 = new ComboBox(Frame2);
    placeTw(Combo2, 1200, 600, 2000, 315);
    DTPicker1 = new DTPicker(Frame2);
    placeTw(DTPicker1, 120, 1020, 1500, 315);
    Label8 = kit::label(Frame2, QStringLiteral("至"), 1700, 1080);
    DTPicker2 = new DTPicker(Frame2);
    placeTw(DTPicker2, 2000, 1020, 1500, 315);
    Command3 = kit::button(Frame2, QStringLiteral("查询"), 2400, 1380, 1000, 315);

    // The tree drops down over the list and the filters.
    TreeView1 = new TreeView(this);
    // A double click chooses a department here. Were it to expand or collapse the node as well,
    // the test of Expanded() in TreeView1_DblClick would depend on which of the two came first.
    TreeView1->setExpandsOnDoubleClick(false);
    placeTw(TreeView1, kLeftTw, kTopTw, 3900, 6300);

    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(TreeView1, &TreeView::DblClick, this, [this] { TreeView1_DblClick(); });
    // Enter (13) chooses like a double click; key is a reference and is zeroed to mark the press
    // as used.
    connect(TreeView1, &TreeView::KeyPress, this, [this](int &key) {
        if (key == 13) {
            key = 0;
            TreeView1_DblClick();
        }
    });
    connect(Combo2, &ComboBox::Click, this, [this] { Combo2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    // The item is ignored because ListView1_Click asks the list for its selection, which lets
    // ShouList1 call it directly after selecting the first row.
    connect(ListView1, &ListView::ItemClick, this, [this](ListItem *) { ListView1_Click(); });
}

void Frm报销审批查询::buildFormView() {
    Picture1 = new PictureBox(this);
    Picture1->setBorderStyle(1);
    Picture1->setBackColor(vbWindowBackground);
    placeTw(Picture1, 4050, 60, kViewWidthTw, kViewHeightTw);

    label1[14] = boldLabel(this, QStringLiteral("报销凭证"), 4140, 90, 12);
    label1[15] = boldLabel(Picture1, QStringLiteral("状态"), 7400, 120, 11);
    label1[15]->setStyleSheet(QStringLiteral("color: red;"));

    // Header: captions with their value labels.
    struct Header { const char *caption; int index; int left, top, valueLeft, valueWidth; };
    // The index is the slot in label1 that receives the value label. showForm fills these slots
    // and ClearFormView empties them by number, so a header added here needs both of them changed.
    const Header headers[] = {
        {"报销单编号", 12, 90, 540, 1100, 2000},  {"报销日期", 13, 3250, 540, 4100, 2200},
        {"报销部门", 1, 6400, 540, 7250, 2400},    {"报销类型", 5, 90, 900, 1100, 1300},
        {"费用类别", 7, 2500, 900, 3350, 1500},    {"支付方式", 9, 4950, 900, 5800, 1500},
        {"交审日期", 11, 7400, 900, 8250, 1400},
    };
    for (const Header &h : headers) {
        kit::label(Picture1, QString::fromUtf8(h.caption), h.left, h.top);
        label1[h.index] = kit::label(Picture1, QString(), h.valueLeft, h.top, h.valueWidth, 255);
    }

    // Line headings.
    const int headTop = 1320;
    kit::label(Picture1, QStringLiteral("摘      要"), kSummaryLeft + 1000, headTop);
    kit::label(Picture1, QStringLiteral("科目代码"), kCodeLeft + 250, headTop);
    kit::label(Picture1, QStringLiteral("科目名称"), kNameLeft + 550, headTop);
    kit::label(Picture1, QStringLiteral("金额"), kAmountLeft + 450, headTop);
    kit::label(Picture1, QStringLiteral("附件明细"), kAttachLeft - 60, headTop);

    LinesArea = new QScrollArea(Picture1);
    LinesArea->setFrameShape(QFrame::NoFrame);
    LinesArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The inner widget keeps the size that addLineRow and showLineRows give it; that height
    // decides whether there is anything to scroll.
    LinesArea->setWidgetResizable(false);
    auto *rows = new QWidget;
    LinesArea->setWidget(rows);
    // The rows lie on the voucher's own background.
    rows->setAutoFillBackground(false);
    LinesArea->viewport()->setAutoFillBackground(false);
    placeTw(LinesArea, 0, 1600, kViewWidthTw - 30, kRowsShown * kRowHeightTw + 30);
    for (int k = 0; k < kRowsShown; ++k)
        addLineRow();

    // Comes to 1600 + 2310 + 60 = 3970, just below the scroll area, so the total stays in place
    // while the lines scroll.
    const int totalTop = 1600 + kRowsShown * kRowHeightTw + 60;
    Text1Total = lockedBox(Picture1, kSummaryLeft, totalTop, kAmountLeft - kSummaryLeft - 30, Qt::AlignRight);
    Text1Total->setText(QStringLiteral("总计："));
    QFont bold = Text1Total->font();
    bold.setBold(true);
    Text1Total->setFont(bold);
    Text4Total = lockedBox(Picture1, kAmountLeft, totalTop, kAmountWidth, Qt::AlignRight);
    Text1Total->installEventFilter(this);
    Text4Total->installEventFilter(this);

    Label4 = kit::label(Picture1, QStringLiteral("制单人："), kSummaryLeft, totalTop + 480);
    label5 = kit::label(Picture1, QStringLiteral("报销人："), kNameLeft, totalTop + 480);

    Frame1 = new QGroupBox(QStringLiteral("目前审批环节"), this);
    placeTw(Frame1, 4050, 60 + kViewHeightTw + 60, kViewWidthTw, 3000);
    MSFlexGrid1 = new FlexGrid(Frame1);
    // Bars separate the columns and "<" aligns one to the left; the blanks after a caption give
    // the column its initial width.
    MSFlexGrid1->setFormatString(
        QStringLiteral("<序 |<审批部门          |<审批人  |审批日期   |<审批意见                                 |同意"));
    // The single row is the fixed heading. Setting the row count back to 1 is also how the steps
    // of the previous form are removed later.
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setFixedRows(1);
    MSFlexGrid1->setFixedCols(1);
    MSFlexGrid1->setWordWrap(true);
    // Column 4, counted from 0, holds the opinion and keeps this width, so long opinions wrap
    // instead of pushing the agreement column out of view.
    MSFlexGrid1->setColWidth(4, kHistoryOpinionWidth);
    WidenGridColumnsToText(MSFlexGrid1, {5});  // "同意" has no blank to spare
    placeTw(MSFlexGrid1, 90, 270, kViewWidthTw - 180, 2640);
}

void Frm报销审批查询::addLineRow() {
    QWidget *rows = LinesArea->widget();
    // The count before anything is appended is the new row's index. The vectors grow together by
    // one entry per call, so the same k finds a row's number, boxes and buttons in all of them.
    // The click handlers capture k by value, which holds because rows are appended and never
    // removed.
    const int k = int(Text1.size());
    const int top = k * kRowHeightTw;
    QLabel *number = kit::label(rows, QString::number(k + 1), kNumberLeft, top + 30, kNumberWidth, 255);
    number->setAlignment(Qt::AlignCenter);
    Label2.push_back(number);
    Text1.push_back(lockedBox(rows, kSummaryLeft, top, kSummaryWidth));
    Text2.push_back(lockedBox(rows, kCodeLeft, top, kCodeWidth));
    Text3.push_back(lockedBox(rows, kNameLeft, top, kNameWidth));
    Text4.push_back(lockedBox(rows, kAmountLeft, top, kAmountWidth, Qt::AlignRight));
    QPushButton *attach = kit::button(rows, QStringLiteral("…"), kAttachLeft, top, kAttachWidth, 300);
    attach->setToolTip(QStringLiteral("附件明细"));
    attach->hide();
    Command1.push_back(attach);
    // Placed over the code column for now; placeLookUp moves it to the box with the focus but
    // keeps this top, the 22 twips centring it in a box 300 high.
    QPushButton *lookUp = kit::button(rows, QStringLiteral("…"), kCodeLeft, top + 22, kLookUpSize, kLookUpSize);
    lookUp->setToolTip(QStringLiteral("科目浏览"));
    lookUp->hide();
    Command10.push_back(lookUp);
    for (QLineEdit *box : {Text1[size_t(k)], Text2[size_t(k)], Text3[size_t(k)], Text4[size_t(k)]})
        box->installEventFilter(this);
    connect(attach, &QPushButton::clicked, this, [this, k] { Command1_Click(k); });
    connect(lookUp, &QPushButton::clicked, this, [this, k] { Command10_Click(k); });
    rows->resize(tw(kViewWidthTw - 60), tw(int(Text1.size()) * kRowHeightTw));
    // Children added to a parent that is already visible stay hidden until shown, which matters
    // for rows added later for a long form. The two buttons are left out on purpose: they appear
    // only with a line or with the focus.
    for (QWidget *w : std::initializer_list<QWidget *>{number, Text1.back(), Text2.back(), Text3.back(), Text4.back()})
        w->show();
}

// Seven rows always; more while a longer form is shown.
void Frm报销审批查询::showLineRows(int count) {
    // Rows are added when first needed and then reused, so after this loop the indexes below count
    // are valid in every row vector.
    while (int(Text1.size()) < count)
        addLineRow();
    // Ten lines give a content height of 3300 twips, which scrolls in the area of 2340. Three
    // lines still give seven rows, and rows 8 to 10 left from a longer form are hidden. The
    // attachment buttons are not handled here: ClearFormView hides them and showForm shows them
    // again.
    const int shown = std::max(kRowsShown, count);
    for (int k = 0; k < int(Text1.size()); ++k) {
        const bool on = k < shown;
        for (QWidget *w : std::initializer_list<QWidget *>{Label2[size_t(k)], Text1[size_t(k)], Text2[size_t(k)],
                                                           Text3[size_t(k)], Text4[size_t(k)]})
            w->setVisible(on);
    }
    LinesArea->widget()->resize(tw(kViewWidthTw - 60), tw(shown * kRowHeightTw));
}

// ------------------------------------------------------------------ load

void Frm报销审批查询::Form_Load() {
    CenterInMdi(this);
    LoadDepartmentTree();
    setupListColumns();
    for (const char *s : kStates)
        Combo1->AddItem(QString::fromUtf8(s));
    for (const char *s : kPeriods)
        Combo2->AddItem(QString::fromUtf8(s));
    // The first choices are forms under approval and the current month. They must be set before
    // chooseDepartment below, whose query reads both boxes.
    Combo1->setListIndex(0);
    Combo2->setListIndex(0);
    // Brings the date pickers in line with the initial period, which leaves them disabled.
    Combo2_Click();
    const QDate today = QDate::currentDate();
    DTPicker1->setValue(QDate(today.year(), today.month(), 1));
    // The first of the next month less one day is the last day of this one, whatever its length.
    DTPicker2->setValue(DTPicker1->Value().addMonths(1).addDays(-1));

    const core::LogonContext &who = core::logon();
    bool anyDepartment = core::sessionIsSuperuser();
    try {
        // The superuser is not looked up at all. When the lookup fails, anyDepartment stays false
        // and the user is held to the department of the logon.
        anyDepartment = anyDepartment || reimbursement::mayViewAllDepartments(db::Db::shared(), who.LogonDeptCode);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
    // With the right to every department the tree opens and nothing is listed until one is chosen.
    // Otherwise the own department is listed at once and the disabled button keeps the tree
    // closed.
    if (anyDepartment) {
        Command2->setEnabled(true);
        TreeView1->show();
        TreeView1->raise();
    } else {
        Command2->setEnabled(false);
        chooseDepartment(who.LogonDeptCode, who.LogonDeptName);
    }
    core::showLogonInStatusBar(StatusBar2);
    Form_Resize();
}

void Frm报销审批查询::Form_Activate() {
    // subWindow() may be null when the form is not inside an MDI area, and a window already
    // maximized is left alone.
    if (QMdiSubWindow *sub = subWindow(); sub && !sub->isMaximized())
        sub->showMaximized();
}

void Frm报销审批查询::setupListColumns() {
    // The order is fixed by ShouList1, which writes the cells by position: date 1, department 2,
    // amount 3, kind 4, after the running number.
    ColumnHeaderCollection &h = ListView1->ColumnHeaders();
    h.Clear();
    h.Add(-1, {}, QStringLiteral("序"), 500);
    h.Add(-1, {}, QStringLiteral("报销日期"), 1200);
    h.Add(-1, {}, QStringLiteral("部门"), 3400);
    h.Add(-1, {}, QStringLiteral("金额"), 1000, lvwColumnRight);
    h.Add(-1, {}, QStringLiteral("报销单类别"), 1000);
}

void Frm报销审批查询::LoadDepartmentTree() {
    try {
        masterdata::FillDepartmentTree(TreeView1, masterdata::DepartmentOrder::DisplayPosition);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
        return;
    }
    // Nodes count from 1; the first is opened so that its sub-departments show at once.
    if (TreeView1->Nodes().Count() > 0)
        TreeView1->Nodes().Item(1)->setExpanded(true);
}

// ------------------------------------------------------------------ choosing

void Frm报销审批查询::Command2_Click() {
    TreeView1->setVisible(!TreeView1->isVisible());
    if (TreeView1->isVisible())
        TreeView1->raise();
    Text5->setFocus();
}

// An expanded department with sub-departments is only being browsed; any
// other chooses the department and closes the tree.
void Frm报销审批查询::TreeView1_DblClick() {
    Node *n = TreeView1->SelectedItem();
    if (!n)
        return;
    if (n->Children() > 0 && n->Expanded())
        return;
    const QString code = masterdata::departmentCodeFromKey(n->Key());
    const QString text = n->Text();
    // Drops the code in front of the name. Without a blank indexOf gives -1, and mid(0) keeps the
    // whole text.
    chooseDepartment(code, text.mid(text.indexOf(QLatin1Char(' ')) + 1).trimmed());
}

void Frm报销审批查询::chooseDepartment(const QString &code, const QString &name) {
    // Code and box text are both set before the query: ShouList1 selects by deptCode_ and takes
    // the department column from the box.
    deptCode_ = code;
    Text5->setText(code + QLatin1Char(' ') + name);
    ShouList1();
    TreeView1->hide();
}

void Frm报销审批查询::Combo2_Click() {
    const bool range = Combo2->Text() == QStringLiteral("指定日期范围");
    DTPicker1->setEnabled(range);
    DTPicker2->setEnabled(range);
}

void Frm报销审批查询::Command3_Click() { ShouList1(); }

// ------------------------------------------------------------------ listing

void Frm报销审批查询::ShouList1() {
    kit::Hourglass busy;
    // Everything from the previous query goes first, so each early return below leaves an empty
    // window rather than forms that do not match the filters. The list and rows_ are emptied
    // together because a list position is used as an index into rows_.
    ClearFormView();
    shown_.reset();
    ListView1->ListItems().Clear();
    MSFlexGrid1->setRows(1);
    rows_.clear();
    const reimbursement::PeriodFilter period = reimbursement::periodFilterFromText(Combo2->Text());
    QDate serverToday = QDate::currentDate();
    // These periods depend on what today is, so they go by the server's date and not by the
    // workstation's clock.
    if (period == reimbursement::PeriodFilter::Month || period == reimbursement::PeriodFilter::Quarter ||
        period == reimbursement::PeriodFilter::Year) {
        // The hourglass ends before calls that may put a message before the user, here and in the
        // error branch below.
        busy.restore();
        serverToday = core::GetServerDate();
        if (!serverToday.isValid())
            return;  // the user has been told
    }
    const auto span = reimbursement::periodSpan(period, serverToday, DTPicker1->Value(), DTPicker2->Value());
    try {
        rows_ = reimbursement::readDepartmentForms(db::Db::shared(), deptCode_,
                                                   reimbursement::stateFilterFromText(Combo1->Text()), span);
    } catch (const db::DbError &e) {
        busy.restore();
        core::showDescriptionError(e);
        return;
    }
    const QString deptText = departmentBoxName(Text5->text());
    for (int i = 0; i < int(rows_.size()); ++i) {
        const reimbursement::StatusFormRow &r = rows_[size_t(i)];
        // Item i + 1 stands for rows_[i], the relation ListView1_Click relies on, so the list must
        // not be reordered on its own. The key is the ID with a suffix: 42 gives "42 K".
        ListItem *item = ListView1->ListItems().Add(-1, QString::number(r.id) + QStringLiteral(" K"), QString::number(i + 1));
        item->setSubItems(1, dates::showRegional(r.date));
        item->setSubItems(2, deptText);
        item->setSubItems(3, r.amount.toHashDot());
        item->setSubItems(4, r.kind);
        item->Tag = QString::number(r.id);
    }
    // Counted from 1: date, amount and kind. The department column keeps its width.
    widenListColumnsToText(ListView1, {2, 4, 5});
    if (rows_.empty())
        return;
    ListView1->setSelectedItem(ListView1->ListItems().Item(1));
    busy.restore();
    ListView1_Click();
}

// Header values, lines and total empty, attachments buttons hidden; the
// title, the banner and the history stay.
void Frm报销审批查询::ClearFormView() {
    for (int i : {12, 13, 1, 5, 7, 9, 11})
        label1[i]->setText(QString());
    Label4->setText(QString());
    label5->setText(QString());
    for (size_t k = 0; k < Text1.size(); ++k) {
        for (QLineEdit *box : {Text1[k], Text2[k], Text3[k], Text4[k]})
            box->clear();
        Command1[k]->hide();
    }
    // A count of 0 brings the view back to seven empty rows and hides those added for a longer
    // form.
    showLineRows(0);
    Text4Total->clear();
}

// ------------------------------------------------------------------ the form view

void Frm报销审批查询::ListView1_Click() {
    ClearFormView();
    shown_.reset();
    ListItem *item = ListView1->SelectedItem();
    if (!item)
        return;
    // List items count from 1 and rows_ from 0; the check guards the access should the two ever
    // differ.
    const int index = item->Index() - 1;
    if (index < 0 || index >= int(rows_.size()))
        return;
    const reimbursement::StatusFormRow &row = rows_[size_t(index)];
    // Made from the list's own texts before the form is read, so the title names the selected
    // entry even when the reading fails.
    setText(label1[14], item->SubItems(1) + QStringLiteral(" (") + item->SubItems(2) + QStringLiteral(") [") +
                            item->SubItems(3) + QLatin1Char(']'));
    std::optional<FormView> v;
    try {
        // The form is read again instead of being taken from the list, so it shows its present
        // state. No value means that it was deleted since the query.
        v = reimbursement::readFormView(db::Db::shared(), row.id);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
        return;
    }
    if (!v) {
        core::showDescription(QStringLiteral("该报销单已不存在，请重新查询。"));
        return;
    }
    showForm(*v);
    // Moved only after showForm has used it. The line buttons thus act on a form that is on
    // display, and find none after a failed read.
    shown_ = std::move(v);
    ShowApprovalHistory(row.id);
}

void Frm报销审批查询::showForm(const FormView &v) {
    const reimbursement::FormHeader &h = v.header;
    setText(label1[15], reimbursement::formViewBanner(reimbursement::formState(h.state)));
    label1[12]->setText(h.number);
    label1[13]->setText(dates::showRegional(h.date));
    label1[1]->setText(h.departmentName);
    // Type and category are stored per line, and the header shows those of the first. A form
    // without lines gets a default line in its place, as front() of an empty vector is undefined.
    const reimbursement::FormLine first = v.lines.empty() ? reimbursement::FormLine{} : v.lines.front();
    label1[5]->setText(first.reimbursementType);
    label1[7]->setText(first.expenseCategory);
    label1[9]->setText(h.payment);
    label1[11]->setText(dates::showRegional(h.submittedAt));
    setText(Label4, QStringLiteral("制单人：") + h.preparer);
    setText(label5, QStringLiteral("报销人：") + h.reimburserId);

    // Has to come before the loop, which indexes the row vectors up to the number of lines.
    showLineRows(int(v.lines.size()));
    // The total adds the amounts as shown, each to the cent, so that it
    // agrees with the column above it.
    Money total;
    for (size_t k = 0; k < v.lines.size(); ++k) {
        const reimbursement::FormLine &l = v.lines[k];
        Text1[k]->setText(l.summary);
        // Puts the cursor at the start, so that a text longer than its box shows its beginning and
        // not its end.
        Text1[k]->setCursorPosition(0);
        Text2[k]->setText(l.subjectCode);
        Text3[k]->setText(l.subjectName);
        Text3[k]->setCursorPosition(0);
        Text4[k]->setText(l.amountNull ? QStringLiteral("0.00") : l.amount.toHashDot());
        // Cut to the cent line by line, before adding: three lines of 1.004 show as 1.00 each and
        // total 3.00, while their exact sum of 3.012 would read 3.01.
        total += l.amount.dividedBy(100) * 100;
        Command1[k]->show();
    }
    Text4Total->setText(total.toHashDot());
    // The previous form may have been left scrolled down.
    LinesArea->verticalScrollBar()->setValue(0);
}

// The steps in order; columns 0-3 widen to their texts (the date too, so
// that it never wraps) and never shrink, a long opinion makes its row
// taller to wrap in column 4.
void Frm报销审批查询::ShowApprovalHistory(qint64 formId) {
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setColWidth(4, kHistoryOpinionWidth);
    std::vector<reimbursement::HistoryStep> steps;
    try {
        steps = reimbursement::readApprovalSteps(db::Db::shared(), formId,
                                                 reimbursement::StepsOutsideOrganisation::Listed);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
        return;
    }
    const QFontMetrics fm(MSFlexGrid1->font());
    const auto widthTw = [&fm](const QString &t) { return toTwips(fm.horizontalAdvance(t)); };
    for (size_t i = 0; i < steps.size(); ++i) {
        const reimbursement::HistoryStep &s = steps[i];
        const int r = int(i) + 1;
        MSFlexGrid1->setRows(r + 1);
        const QString opinion = s.opinion.trimmed();
        // An open step has neither date nor tick, a refused one has a date without a tick, and an
        // agreed one has both.
        const QStringList cells{QString::number(r), s.deptName, s.approver,
                                s.isDecided() ? s.decidedAt.date().toString(QStringLiteral("yyyy/MM/dd")) : QString(),
                                opinion, s.isDecided() && s.agreed() ? QStringLiteral("√") : QString()};
        for (int c = 0; c < cells.size(); ++c)
            MSFlexGrid1->setTextMatrix(r, c, cells[c]);
        const int w = widthTw(opinion) + 90;
        const int col4 = MSFlexGrid1->ColWidth(4);
        // The heading row's height serves as the height of one text line. A width of 6000 in a
        // column of 2800 gives 2.14, rounded up to 3 lines, plus 45 for the margin. The cast to
        // double is needed: integer division would yield 2 before ceil could round up.
        if (w > col4)
            MSFlexGrid1->setRowHeight(r, int(std::lround(std::ceil(double(w) / col4) * MSFlexGrid1->RowHeight(0) + 45)));
    }
    // Column 4 is left out because the row heights above were worked out from its width.
    WidenGridColumnsToText(MSFlexGrid1, {0, 1, 2, 3});
}

// ------------------------------------------------------------------ line buttons

void Frm报销审批查询::Command1_Click(int index) {
    if (!shown_ || index >= int(shown_->lines.size()))
        return;
    std::optional<reimbursement::CostSharing> sharing;
    // Only a form of this type has its cost sharing read; the others pass an empty optional. When
    // the reading fails, the attachments window does not open.
    if (shown_->header.formType == QStringLiteral("分摊")) {
        try {
            sharing = reimbursement::readCostSharing(db::Db::shared(), shown_->header.id);
        } catch (const db::DbError &e) {
            core::showDescriptionError(e);
            return;
        }
    }
    reimbursement::showLineAttachments(shown_->lines[size_t(index)].id, shown_->header.id, sharing);
}

// The subjects that fit the row's line; a row without a line takes the
// form's kind and category as its header shows them.
void Frm报销审批查询::Command10_Click(int index) {
    // Look-up buttons also appear on rows beyond the form's lines and while no form is shown, so
    // the index has to be checked before a line is used.
    const bool hasLine = shown_ && index >= 0 && index < int(shown_->lines.size());
    const reimbursement::FormLine *l = hasLine ? &shown_->lines[size_t(index)] : nullptr;
    reimbursement::showSubjectBrowser(shown_ ? shown_->header.departmentCode : QString(),
                                      l ? l->reimbursementType : label1[5]->text(),
                                      l ? l->expenseCategory : label1[7]->text(), index);
}

// The look-up button sits inside the right end of the subject code or name
// box that has the focus; any other box hides it.
bool Frm报销审批查询::eventFilter(QObject *watched, QEvent *event) {
    // The filter only watches: every event is passed on to Form, so the boxes behave as usual. The
    // buttons themselves are not watched, so a click that moves the focus to one does not hide it
    // before it takes effect.
    if (event->type() == QEvent::FocusIn) {
        for (size_t k = 0; k < Text2.size(); ++k) {
            if (watched == Text2[k] || watched == Text3[k]) {
                placeLookUp(int(k), static_cast<QLineEdit *>(watched));
                return Form::eventFilter(watched, event);
            }
        }
        hideLookUps();
    }
    return Form::eventFilter(watched, event);
}

void Frm报销审批查询::hideLookUps() {
    for (QPushButton *b : Command10)
        b->hide();
}

void Frm报销审批查询::placeLookUp(int row, QLineEdit *box) {
    // Hiding all of them first keeps at most one visible, also when the focus moves between the
    // two boxes of one row.
    hideLookUps();
    QPushButton *b = Command10[size_t(row)];
    // Box and button share the same parent, so their coordinates can be combined directly. Only
    // the horizontal place changes.
    b->move(box->x() + box->width() - b->width() - tw(10), b->y());
    b->show();
    b->raise();
}

// ------------------------------------------------------------------ layout

void Frm报销审批查询::Form_Resize() {
    const int innerW = toTwips(width());
    const int innerH = toTwips(height());
    const int bar = toTwips(StatusBar2->height());
    // The voucher keeps its width and sticks to the right edge; the left column takes the rest. At
    // a width of 15000 it starts at 15000 - 9720 - 30 = 5250, and in a narrow window it stops at
    // 0.
    const int viewLeft = std::max(0, innerW - toTwips(Picture1->width()) - 30);
    Picture1->move(tw(viewLeft), Picture1->y());
    label1[14]->move(tw(viewLeft + 90), label1[14]->y());
    // The title's height depends on its font, so the voucher is set below the title as measured,
    // and the history frame in turn below the voucher.
    Picture1->move(Picture1->x(), label1[14]->y() + label1[14]->height() + tw(60));
    const int frameTop = toTwips(Picture1->y() + Picture1->height()) + 60;
    placeTw(Frame1, viewLeft, frameTop, toTwips(Picture1->width()), std::max(600, innerH - frameTop - bar - 45));
    placeTw(MSFlexGrid1, 90, 270, toTwips(Frame1->width()) - 180, std::max(300, toTwips(Frame1->height()) - 270 - 45));

    const int leftWidth = std::max(1500, viewLeft - kLeftTw - 45);
    // List and filter frame together fill the height of the tree that drops over them. With 8835
    // for the tree, the list gets 8835 - 1740 - 45 = 7050 and the frame ends level with the tree.
    // The lower limits keep the sizes positive in a small window.
    const int treeHeight = std::max(1500, innerH - kTopTw - bar - 45);
    placeTw(TreeView1, kLeftTw, kTopTw, leftWidth, treeHeight);
    placeTw(ListView1, kLeftTw, kTopTw, leftWidth, std::max(600, treeHeight - kFrame2HeightTw - 45));
    placeTw(Frame2, kLeftTw, toTwips(ListView1->y() + ListView1->height()) + 45, leftWidth, kFrame2HeightTw);
    const int boxLeft = toTwips(Text5->x());
    placeTw(Text5, boxLeft, toTwips(Text5->y()), std::max(1200, viewLeft - boxLeft - 45), 315);
    // Follows the right end of the box just resized, and is raised because it lies on top of it.
    Command2->move(Text5->x() + Text5->width() - Command2->width() - tw(15), Command2->y());
    Command2->raise();
}
