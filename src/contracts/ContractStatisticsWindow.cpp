/*
 * Lists the planned receipts or payments of one department's contracts in a date range, on one tab
 * for each side, and exports the grid in front. Activation fills the department tree and selects
 * the user's own department. Command1_Click settles which department may be queried, reads the
 * rows for the current tab and hands them to showRows. Tab 0 means receipts and tab 1 payments
 * throughout, in the queries, the grids, the error messages and the export titles.
 */
#include "contracts/ContractStatisticsWindow.h"

#include "core/ErrorMessages.h"
#include "core/ExportWindow.h"
#include "core/FormKit.h"
#include "core/GridSnapshot.h"
#include "core/LogonContext.h"
#include "core/WindowHelpers.h"
#include "funds/PictureButtons.h"
#include "masterdata/DepartmentTree.h"
#include "platform/db/DbError.h"
#include "platform/ui/dialogs/Dialogs.h"

using namespace contracts;

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

// Column 0 is the row number and the other eleven follow the order of StatisticsRow::cells(), so
// the two must change together. In the format string < aligns left and > right. arg() fills each
// %1 with the same word: 收 gives 已收金额, 本次应收日期 and so on.
FlexGrid *statisticsGrid(QWidget *page, const QString &word) {
    auto *g = new FlexGrid(page);
    g->setCols(12);
    g->setRows(1);
    g->setFixedRows(1);
    g->setFixedCols(1);
    g->setFormatString(u("序|<合同编号|<合同名称|<合同类型|<合同状态|<合同生效日期|<合同终止日期|>合同金额|>已%1金额|<本次应%1日期|"
                         ">本次应%1金额|>本次应%1余额")
                           .arg(word));
    return g;
}

}  // namespace

frm合同收付款统计::frm合同收付款统计() {
    setCaption(u("合同收付款统计"));
    Label1 = kit::label(this, u("部门"), 60, 90, 500, 300);
    Text1 = kit::textBox(this, 560, 60, 2600, 300);
    Text1->setReadOnly(true);
    TreeView1 = new TreeView(this);
    placeTw(TreeView1, 60, 400, 3100, 5000);

    Picture1 = new PictureBox(this);
    placeTw(Picture1, 60, 5400, 3100, 1900);
    Label2 = kit::label(Picture1, u("统计日期"), 60, 90, 1000, 300);
    DTPicker1 = new DTPicker(Picture1);
    placeTw(DTPicker1, 60, 420, 1350, 300);
    Label3 = kit::label(Picture1, u("至"), 1450, 450, 250, 300);
    DTPicker2 = new DTPicker(Picture1);
    placeTw(DTPicker2, 1700, 420, 1350, 300);
    Command1 = kit::button(Picture1, u("统计"), 60, 900, 950, 400);
    Command2 = kit::button(Picture1, u("输出EXCEL"), 1060, 900, 1050, 400);
    Command3 = kit::button(Picture1, u("退出"), 2160, 900, 900, 400);

    SSTab1 = new SSTab(this);
    placeTw(SSTab1, 3200, 60, 9000, 7200);
    SSTab1->setTabs(2);
    SSTab1->setTabCaption(0, u("  合同收款统计  "));
    SSTab1->setTabCaption(1, u("  合同付款统计  "));
    MSFlexGrid1 = statisticsGrid(SSTab1->page(0), u("收"));
    MSFlexGrid2 = statisticsGrid(SSTab1->page(1), u("付"));

    StatusBar1 = new StatusBar(this);
    StatusBar1->AddPanel();

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
}

void frm合同收付款统计::Form_Load() {
    DTPicker1->setValue(QDate::currentDate());
    DTPicker2->setValue(QDate::currentDate());
}

void frm合同收付款统计::Form_Activate() {
    funds::frameAsMaximizedChild(this);
    buildTree();
}

void frm合同收付款统计::buildTree() {
    try {
        masterdata::FillDepartmentTree(TreeView1, masterdata::DepartmentOrder::Code);
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
        return;
    }
    const QString own = core::logon().LogonDeptCode;
    // Nodes are looked up by “$” and the department code, so code 0102 is sought as “$0102”. When
    // there is no such node, the selection and Text1 stay as they are.
    if (Node *n = TreeView1->Nodes().Item(u("$") + own)) {
        TreeView1->setSelectedItem(n);
        Text1->setText(n->Text());
        Text1->setProperty("Tag", own);
    }
}

// Rows come ordered by contract number and date, so that a contract's rows
// stand together and its number and name merge.
void frm合同收付款统计::Command1_Click() {
    const int tab = SSTab1->Tab();
    FlexGrid *g = gridOf(tab);
    try {
        // Without the company-wide right the user's own department is queried, whatever is
        // selected in the tree.
        QString department = core::logon().LogonDeptCode;
        if (mayListAnyDepartment()) {
            Node *n = TreeView1->SelectedItem();
            if (!n) {
                core::showProgramNamed(u("请选择部门！"));
                return;
            }
            // A node's text starts with the code, up to the first space: “0102 财务部” gives 0102.
            department = n->Text().section(QLatin1Char(' '), 0, 0);
        }
        kit::Hourglass hourglass;
        // Both days are included, so the same day in both pickers covers that whole day, while a
        // start after the end finds no rows. If the query throws, the grid keeps its earlier
        // contents.
        const auto rows = contractPlanStatistics(db::Db::shared(), tab == 0 ? PlanSide::Receipt : PlanSide::Payment,
                                                 department, DTPicker1->Value(), DTPicker2->Value());
        showRows(g, rows);
        // Counts instalments, not contracts: one contract with three instalments in the range adds
        // three.
        StatusBar1->Panels(1)->setText(u("共%1条").arg(rows.size()));
    } catch (const db::DbError &e) {
        // The receipt tab titles its error with the program's name, the
        // payment tab with the default title.
        if (tab == 0)
            core::showProgramNamedError(e);
        else
            dlg::MsgBox(core::numberAndDescription(e), dlg::vbInformation);
        return;
    }
}

// The right is queried once and the answer kept for later clicks. If the query throws, nothing is
// kept and the next click asks again; the caller has to catch the DbError.
bool frm合同收付款统计::mayListAnyDepartment() {
    if (!mayListAny_) {
        const auto &who = core::logon();
        mayListAny_ = mayListAnyContractDepartment(db::Db::shared(), who.LogonUserId, who.LogonDeptCode,
                                                   who.LogonPostCode);
    }
    return *mayListAny_;
}

// The rows into the grid in one pass with Redraw off, a contract's number
// and name merged; every column takes its widest text in the grid's own
// font, with the room a cell needs to show it whole (never the overflow
// mark), measured while the text is at hand.
void frm合同收付款统计::showRows(FlexGrid *g, const std::vector<StatisticsRow> &rows) {
    FlexGrid::RedrawOff filling(g);
    // Row 0 holds the headings, so result i goes into row i + 1, and an empty result leaves the
    // headings alone.
    g->setRows(static_cast<int>(rows.size()) + 1);
    GridTextWidths widths(g, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const QString no = QString::number(i + 1);
        g->setTextMatrix(i + 1, 0, no);
        widths.add(0, no);
        const QStringList cells = rows[size_t(i)].cells();
        for (int c = 0; c < cells.size(); ++c) {
            g->setTextMatrix(i + 1, c + 1, cells[c]);
            widths.add(c + 1, cells[c]);
        }
    }
    g->setMergeCells(flexMergeRestrictColumns);
    // Only number and name merge; two instalments of the same amount in adjoining rows stay two
    // cells.
    for (int c = 0; c < g->Cols(); ++c)
        g->setMergeCol(c, c == 1 || c == 2);
    widths.widen();
}

void frm合同收付款统计::Command2_Click() {
    const bool receipt = SSTab1->Tab() == 0;
    const QString title = receipt ? u("合同收款情况统计") : u("合同付款情况统计");
    frmToExcel *dialog = form<frmToExcel>();
    // The dialog gets its contents and date line before Show, because a modal Show returns only
    // once it is closed.
    dialog->Config(core::snapshotOf(*gridOf(SSTab1->Tab())), title, title);
    dialog->Tag = u("统计日期范围：") + DTPicker1->Value().toString(u("yyyy-MM-dd")) + u("至") +
                  DTPicker2->Value().toString(u("yyyy-MM-dd"));
    dialog->Show(vbModal);
}

void frm合同收付款统计::Command3_Click() { Unload(); }

void frm合同收付款统计::Form_Resize() {
    const int inner = ScaleHeightTw();
    // Converts pixels to twips at 15 to the pixel: a bar 20 pixels high takes 300.
    const int bar = StatusBar1->height() * 15;
    StatusBar1->setGeometry(0, height() - StatusBar1->height(), width(), StatusBar1->height());
    // The tree takes what the 400 above it, the 1900 of Picture1 and the bar leave, but at least
    // 600. With inner 8000 and bar 300 it gets 5400, so Picture1 starts at 5800 and ends at 7700,
    // just above the bar.
    const int treeHeight = std::max(600, inner - 400 - 1900 - bar);
    placeTw(TreeView1, 60, 400, 3100, treeHeight);
    placeTw(Picture1, 60, 400 + treeHeight, 3100, 1900);
    const int tabWidth = std::max(2000, ScaleWidthTw() - 3260);
    const int tabHeight = std::max(1200, inner - bar - 60);
    placeTw(SSTab1, 3200, 60, tabWidth, tabHeight);
    // Both grids are sized, so the one on the hidden tab already fits when its tab is chosen.
    for (FlexGrid *g : {MSFlexGrid1, MSFlexGrid2})
        placeTw(g, 0, 0, tabWidth - 60, tabHeight - 480);
}
