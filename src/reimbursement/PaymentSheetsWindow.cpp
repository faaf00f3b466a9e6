/*
 * Lets the cashier browse payment sheets by filter, see one with its lines, and produce its bank
 * list file, a voucher or an export. ShouNotesToList turns the filter controls into a query and
 * fills List1 and sheets_ in the same order. A click on an entry reads that sheet again by id into
 * sheet_ and lines_; the payment method then decides which of three overlapping grids is filled
 * and left visible. Voucher printing and export work on the sheet shown, the bank list on the
 * entry selected in List1. Database errors are caught where the reads happen and shown in a
 * message box.
 */
#include "reimbursement/PaymentSheetsWindow.h"

#include "core/ErrorMessages.h"
#include "core/ExportWindow.h"
#include "core/FormKit.h"
#include "core/GridSnapshot.h"
#include "core/UserStatusBar.h"
#include "core/WindowHelpers.h"
#include "funds/PictureButtons.h"
#include "platform/settings/AppSettings.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/OwnFiles.h"
#include "reimbursement/BankListFiles.h"
#include "reimbursement/VoucherWindow.h"

#include <QDir>
#include <QFileInfo>

using namespace reimbursement;

namespace {

// The column order of these three formats must match the cell lists in fillGrid, which writes by
// position. Cash and bank have seven columns, cheque six, counting 序 as column 0.
const QString kCashFormat = QStringLiteral(
    "序 |<凭证编号        |<银行                                     |<卡号                                |<姓名          "
    "|>金额           |<报销部门                                  ");
const QString kBankFormat = QStringLiteral(
    "序 |<凭证编号         |<对方单位                           |<账号                        "
    "|<银行                                   |>金额        |<报销部门                                ");
const QString kChequeFormat =
    QStringLiteral("序 |<凭证编号    |<单位              |<用途                  |>金额          |<支付部门");

// All three grids get the same rectangle, so stacking and visibility decide which one the user
// sees.
FlexGrid *lineGrid(QWidget *parent, const QString &format) {
    FlexGrid *g = new FlexGrid(parent);
    placeTw(g, 4320, 1020, 7785, 5985);
    g->setFormatString(format);
    g->setSelectionMode(flexSelectionByRow);
    return g;
}

// A NULL amount becomes an empty text, which keeps it distinct from a stored zero.
QString amountText(const std::optional<Money> &m) { return m ? m->toPlain() : QString(); }

}  // namespace

void writeAndOpenBankList(const QString &sheetNumber) {
    try {
        const db::Db db = db::Db::shared();
        const std::optional<PaymentSheet> s = sheetByNumber(db, sheetNumber);
        if (!s)
            return;
        // Two negative outcomes: no value ends the call without a message, while a list with a
        // refusal text has that text shown and nothing is written.
        const std::optional<BankList> list = bankListFile(db, s->method, sheetNumber);
        if (!list)
            return;
        if (!list->refusal.isEmpty()) {
            dlg::MsgBox(list->refusal, dlg::vbExclamation);
            return;
        }
        const QString folder = settings::bankListFolder();
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(bankListFileName(s->method, s->paidAt.date(), sheetNumber));
        // The path has to be admitted before the overwrite question is put; a no from either
        // returns before the write, so an existing file keeps its content.
        const std::optional<files::CheckedPath> file = dlg::AdmitFile(path);
        if (!file || !core::mayWriteOver(path))
            return;
        QString error;
        if (!files::writeOwnerOnly(*file, list->bytes, &error)) {
            dlg::MsgBox(error, dlg::vbExclamation);
            return;
        }
        core::openWrittenFile(path);
    } catch (const db::DbError &e) {
        dlg::MsgBox(core::errorDescription(e));
    }
}

frm报销支付确认单::frm报销支付确认单() {
    setCaption(QStringLiteral("报销支付确认单"));
    setFont(QFont(QStringLiteral("微软雅黑"), 9));
    resize(tw(12240), tw(9300));
    Label1[0] = kit::label(this, QStringLiteral("支付确认单"), 60, 90, 2000, 255);
    List1 = new ListBox(this);
    placeTw(List1, 60, 360, 4215, 6690);
    const char *captions[] = {"支付确认单编号", "支付日期", "支付方式", "支付确认人", "支付金额"};
    const int lefts[] = {4400, 8200, 4400, 8200, 4400};
    const int tops[] = {120, 120, 420, 420, 720};
    for (int i = 0; i < 5; ++i) {
        // Label1[0] is the heading above the list, so captions sit one index higher than their
        // values: i = 1 puts 支付日期 in Label1[2] at left 8200 and its value in Label2[1] at 9650.
        Label1[i + 1] = kit::label(this, QString::fromUtf8(captions[i]), lefts[i], tops[i], 1400, 255);
        kit::styleLabel(Label1[i + 1], vbBlack, 0, true);
        Label2[i] = kit::label(this, QString(), lefts[i] + 1450, tops[i], 2300, 255);
    }
    MSFlexGrid1 = lineGrid(this, kCashFormat);
    MSFlexGrid2 = lineGrid(this, kBankFormat);
    MSFlexGrid3 = lineGrid(this, kChequeFormat);
    MSFlexGrid3->hide();
    buildFilters();
    StatusBar1 = core::addUserStatusBar(this);
    // Binds the value labels once; later sheet_.show and sheet_.showNone are enough to fill or
    // empty the header. The order follows the captions above.
    sheet_.label(Label2[0], &PaymentSheet::number);
    sheet_.label(Label2[1], [](const PaymentSheet &h) { return h.paidAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); });
    sheet_.label(Label2[2], &PaymentSheet::method);
    sheet_.label(Label2[3], &PaymentSheet::confirmedBy);
    sheet_.label(Label2[4], [](const PaymentSheet &h) { return amountText(h.amount); });
    connect(List1, &ListBox::Click, this, [this] { List1_Click(); });
    // The old sheet is cleared first because ShouNotesToList renews the list but leaves header and
    // lines alone.
    connect(Command2, &QPushButton::clicked, this, [this] {
        clearGrids();
        ShouNotesToList();
    });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Unload(); });
}

void frm报销支付确认单::buildFilters() {
    Picture1 = new PictureBox(this);
    Check1[0] = new CheckBox(QStringLiteral("日期范围"), Picture1);
    placeTw(Check1[0], 120, 120, 1200, 300);
    DTPicker1[0] = new DTPicker(Picture1);
    placeTw(DTPicker1[0], 1350, 90, 1600, 330);
    DTPicker1[1] = new DTPicker(Picture1);
    placeTw(DTPicker1[1], 3050, 90, 1600, 330);
    Check1[2] = new CheckBox(QStringLiteral("支付确认单编号"), Picture1);
    placeTw(Check1[2], 120, 570, 1700, 300);
    Text1 = kit::textBox(Picture1, 1850, 540, 2800, 330);
    Check1[1] = new CheckBox(QStringLiteral("部门"), Picture1);
    placeTw(Check1[1], 120, 1020, 800, 300);
    Combo1 = new ComboBox(Picture1);
    Combo1->setStyle(vbComboDropdownList);
    placeTw(Combo1, 1350, 990, 3300, 330);
    // The index, not the position on screen, carries the meaning: ShouNotesToList tests 0 to 2 for
    // a method and treats anything else as no method filter.
    const struct { const char *caption; int left, top; } options[] = {
        {"现金", 4900, 120}, {"支票", 6200, 570}, {"网上银行", 6200, 120}, {"全部", 4900, 570}};
    for (int i = 0; i < 4; ++i) {
        Option1[i] = new OptionButton(QString::fromUtf8(options[i].caption), Picture1);
        placeTw(Option1[i], options[i].left, options[i].top, 1200, 300);
    }
    Option1[1]->hide();
    Option1[3]->setValue(true);
    // Together with the dates set in Form_Load, this makes the list start with a single day's
    // sheets.
    Check1[0]->setValue(vbChecked);
    Command2 = kit::button(Picture1, QStringLiteral("刷新"), 4900, 960, 1100, 390);
    Command4 = kit::button(Picture1, QStringLiteral("打印支付凭证"), 7400, 960, 1400, 390);
    Command5 = kit::button(Picture1, QStringLiteral("导出支付凭证"), 8900, 960, 1400, 390);
    Command1 = kit::button(Picture1, QStringLiteral("打印支付确认单"), 7400, 480, 1400, 390);
    Command3 = kit::button(Picture1, QStringLiteral("退出"), 8900, 480, 1400, 390);
}

void frm报销支付确认单::openFor(const QString &tag) {
    frm报销支付确认单 *w = form<frm报销支付确认单>();
    w->Tag = tag;
    // Any tag other than 现金 selects 网上银行. The option and Tag must be set before Form_Activate
    // below, which reads both.
    w->Option1[tag == QStringLiteral("现金") ? 0 : 2]->setValue(true);
    w->Show(vbModeless);
    w->ZOrder();
    w->Form_Activate();
}

void frm报销支付确认单::Form_Load() {
    core::showLogonInStatusBar(StatusBar1);
    // Today by the workstation's clock, whereas 支付日期 is stamped with the server's time of day.
    const QDate today = QDate::currentDate();
    DTPicker1[0]->setValue(today);
    DTPicker1[1]->setValue(today);
    try {
        for (const DepartmentChoice &d : allDepartments(db::Db::shared()))
            Combo1->AddItem(d.code + QLatin1Char(' ') + d.name);
    } catch (const db::DbError &e) {
        dlg::MsgBox(core::errorDescription(e));
    }
}

// Maximised without a control box: the window closes through 退出 only.
void frm报销支付确认单::Form_Activate() {
    funds::frameAsMaximizedChild(this);
    // Activation starts afresh: the sheet shown before is dropped and the list is read again with
    // the current filters.
    clearGrids();
    ShouNotesToList();
    // Until a first sheet is chosen the cash and bank grids are both visible in one place, so the
    // tag decides which lies on top.
    if (Tag == QStringLiteral("现金"))
        MSFlexGrid1->raise();
    else if (Tag == QStringLiteral("转账"))
        MSFlexGrid2->raise();
}

void frm报销支付确认单::Form_Resize() {
    const int w = width(), h = height() - StatusBar1->height();
    // The order matters: the filter panel is placed above the status bar, the list ends at the
    // panel's top, and the grids end at the list's bottom. With 9000 twips above the status bar
    // the panel starts at 7455, the list is 7095 high and the grids 6435. The zero floors below
    // prevent negative sizes in a tiny window.
    Picture1->setGeometry(0, h - tw(1545), w, tw(1545));
    List1->resize(List1->width(), std::max(0, Picture1->y() - List1->y()));
    for (FlexGrid *g : {MSFlexGrid1, MSFlexGrid2, MSFlexGrid3})
        g->resize(std::max(0, w - g->x() - tw(60)), std::max(0, List1->y() + List1->height() - g->y()));
}

// No sheet shown: its header and lines emptied.
void frm报销支付确认单::clearGrids() {
    sheet_.showNone();
    // One row is the heading row alone.
    for (FlexGrid *g : {MSFlexGrid1, MSFlexGrid2, MSFlexGrid3})
        g->setRows(1);
    lines_.clear();
}

void frm报销支付确认单::ShouNotesToList() {
    SheetFilter f;
    if (Option1[0]->Value())
        f.method = QStringLiteral("现金");
    else if (Option1[1]->Value())
        f.method = QStringLiteral("支票");
    else if (Option1[2]->Value())
        f.method = QStringLiteral("网上银行");
    // Unticked, both dates stay invalid and the payment day is not limited. The filters combine,
    // so a number search still keeps to the date range while that box is ticked.
    if (Check1[0]->Value() == vbChecked) {
        f.from = DTPicker1[0]->Value();
        f.to = DTPicker1[1]->Value();
    }
    // A ticked box with no department chosen filters nothing. Otherwise "12 Sales" gives the code
    // "12".
    if (Check1[1]->Value() == vbChecked && Combo1->ListIndex() >= 0)
        f.departmentCode = Combo1->Text().section(QLatin1Char(' '), 0, 0);
    if (Check1[2]->Value() == vbChecked)
        f.number = Text1->text();
    // List and sheets_ are emptied before the query, so a failed read leaves both empty and their
    // indexes still agree.
    List1->Clear();
    sheets_.clear();
    try {
        sheets_ = listSheets(db::Db::shared(), f);
    } catch (const db::DbError &e) {
        dlg::MsgBox(core::errorDescription(e));
        return;
    }
    for (const PaymentSheet &s : sheets_) {
        // An entry reads like "现金-2024-000123 [2024/05/06]"; the id kept as item data is what
        // List1_Click looks up.
        List1->AddItem(s.number + QStringLiteral(" [") + s.paidAt.toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char(']'));
        List1->setItemData(List1->ListCount() - 1, s.id);
    }
}

FlexGrid *frm报销支付确认单::shownGrid() const {
    // With no sheet held the cash grid is the answer; a method that is neither 现金 nor 网上银行 falls
    // to the cheque grid.
    if (!sheet_.holds() || sheet_.row().method == QStringLiteral("现金"))
        return MSFlexGrid1;
    return sheet_.row().method == QStringLiteral("网上银行") ? MSFlexGrid2 : MSFlexGrid3;
}

void frm报销支付确认单::List1_Click() {
    const int i = List1->ListIndex();
    if (i < 0)
        return;
    try {
        const db::Db db = db::Db::shared();
        // Read again because the list may be older than the database; a sheet that no longer
        // exists clears the display.
        const std::optional<PaymentSheet> sheet = sheetById(db, List1->ItemData(i));
        if (!sheet) {
            clearGrids();
            return;
        }
        sheet_.show(*sheet);
        lines_ = sheetLines(db, sheet->number);
    } catch (const db::DbError &e) {
        dlg::MsgBox(core::errorDescription(e));
        return;
    }
    // Must follow sheet_.show, as shownGrid chooses by the method of the sheet held there.
    FlexGrid *g = shownGrid();
    for (FlexGrid *other : {MSFlexGrid1, MSFlexGrid2, MSFlexGrid3})
        other->setVisible(other == g);
    fillGrid(g);
}

// Columns grow to the widest text and never shrink.
void frm报销支付确认单::fillGrid(FlexGrid *g) {
    g->setRedraw(false);
    g->setRows(1);
    g->setRows(int(lines_.size()) + 1);
    for (int i = 0; i < int(lines_.size()); ++i) {
        const SheetLine &l = lines_[i];
        QStringList cells;
        // The card field serves as card number in the cash grid and as account in the bank grid;
        // cheques show the purpose instead.
        if (g == MSFlexGrid1)
            cells = {l.formNumber, l.bank, l.card, l.name, amountText(l.amount), l.departmentName};
        else if (g == MSFlexGrid2)
            cells = {l.formNumber, l.unit, l.card, l.bank, amountText(l.amount), l.departmentName};
        else
            cells = {l.formNumber, l.unit, l.purpose, amountText(l.amount), l.departmentName};
        cells.prepend(QString::number(i + 1));
        for (int c = 0; c < cells.size() && c < g->Cols(); ++c)
            g->setTextMatrix(i + 1, c, cells[c]);
    }
    // The cheque grid ends at column 5, the others at 6; column 0 with the line number is not
    // widened.
    if (g == MSFlexGrid3)
        WidenGridColumnsToText(g, {1, 2, 3, 4, 5});
    else
        WidenGridColumnsToText(g, {1, 2, 3, 4, 5, 6});
    // Makes the last line current, so 打印支付凭证 takes that form unless the user picks another row.
    if (!lines_.empty())
        g->setRow(int(lines_.size()));
    g->setRedraw(true);
}

void frm报销支付确认单::Command4_Click() {
    if (!sheet_.holds() ||
        (sheet_.row().method != QStringLiteral("现金") && sheet_.row().method != QStringLiteral("网上银行")))
        return;
    const int row = shownGrid()->Row();
    // Row 0 is the heading, and grid row n belongs to lines_[n - 1]: with three lines, rows 1 to 3
    // pass and row 3 gives lines_[2].
    if (row < 1 || row > int(lines_.size()))
        return;
    frm财务凭证打印::showForm(lines_[row - 1].formId, QStringLiteral("支付确认清单"));
}

void frm报销支付确认单::Command5_Click() {
    const QString name = QStringLiteral("支付凭证列表");
    frmToExcel *dialog = form<frmToExcel>();
    // Exports the grid as displayed, not lines_; with no sheet shown that is the cash grid.
    dialog->Config(core::snapshotOf(*shownGrid()), name, name);
    dialog->Show(vbModal);
}

void frm报销支付确认单::Command1_Click() {
    const int i = List1->ListIndex();
    if (i < 0 || i >= int(sheets_.size()))
        return;
    // Relies on List1 and sheets_ sharing one order. The number comes from the selected entry, not
    // from the sheet held in sheet_.
    writeAndOpenBankList(sheets_[i].number);
}
