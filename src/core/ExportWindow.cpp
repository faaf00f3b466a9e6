/*
 * Exports a result grid to one sheet of an Excel workbook through a dialog. Config comes first: it
 * stores the grid's source and builds the column chooser, headings in row 0 and marks in row 1.
 * The confirm button settles the path, reads the source again and passes the grid to To_Execl,
 * which adds marks, path and subtitle and calls the workbook writer. The chooser's cells alone
 * record which columns are marked, so a grid read later needs the columns Config saw. The core
 * functions at the end settle file names and open the written file.
 */
#include "core/ExportWindow.h"

#include "core/ErrorMessages.h"
#include "core/WindowHelpers.h"
#include "platform/ui/controls/WidestText.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/workbook/WorkbookWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QScreen>
#include <QStyle>

// Shown in row 1 of the chooser. isMarked only tests that the cell is not empty, so another
// non-empty text would work as well.
const QString frmToExcel::kMark = QStringLiteral("√");

namespace {

// Holds until Config sets the column count to that of the grid.
const int kChooserColumnsAtLoad = 6;

// The grid's alignment codes as Qt alignment: 0-2 left, 3-5 centred, 6-8
// right (top, centre, bottom within each), 9 general.
Qt::Alignment qtAlignment(int code) {
    // Code 9 takes this way out too, so general alignment shows as left and vertically centred.
    if (code < 0 || code > 8)
        return Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    const Qt::Alignment v[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    // Code 7 gives h[2] and v[1]: right, vertically centred.
    return h[code / 3] | v[code % 3];
}

// Gives the cell's item and creates it when the cell has none, so callers need no null check. The
// table owns the new item, which is enabled but neither editable nor selectable.
QTableWidgetItem *itemAt(QTableWidget *t, int r, int c) {
    QTableWidgetItem *it = t->item(r, c);
    if (!it) {
        it = new QTableWidgetItem;
        it->setFlags(Qt::ItemIsEnabled);
        t->setItem(r, c, it);
    }
    return it;
}

}  // namespace

frmToExcel::frmToExcel() {
    setMdiChild(false);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setCaption(QStringLiteral("输出到Excel"));
    setFixedSize(tw(5070), tw(3795));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xB6, 0xC2, 0xD3));
    setPalette(pal);
    const QString green = QStringLiteral("color: #004000;");

    const QString labels[3] = {QStringLiteral("Excel文件路径和名称"), QStringLiteral("文档标题"),
                               QStringLiteral("工作表名称")};
    const int labelPos[3][2] = {{150, 60}, {150, 675}, {150, 1035}};
    // Left, top and width in twips; the boxes share a height of 300. The path box stands below its
    // label, the other two beside theirs.
    const int boxPos[3][3] = {{150, 300, 4755}, {1110, 630, 3795}, {1110, 975, 3795}};
    for (int i = 0; i < 3; ++i) {
        Label1[i] = new QLabel(labels[i], this);
        Label1[i]->setStyleSheet(green);
        Label1[i]->adjustSize();
        Label1[i]->move(tw(labelPos[i][0]), tw(labelPos[i][1]));
        Text1[i] = new QLineEdit(this);
        placeTw(Text1[i], boxPos[i][0], boxPos[i][1], boxPos[i][2], 300);
    }
    Command1 = new QPushButton(this);
    Command1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    Command1->setToolTip(QStringLiteral("选择Excel文件"));
    placeTw(Command1, 4620, 330, 255, 255);
    // The button lies inside the path box (4620 to 4875 within 150 to 4905), so it has to stay
    // above it to be seen and clicked.
    Command1->raise();

    Check1 = new QCheckBox(QStringLiteral("输出时启动Microsoft Excel程序"), this);
    Check1->setStyleSheet(green);
    placeTw(Check1, 150, 1380, 2925, 225);

    Shape1 = new QFrame(this);
    Shape1->setFrameShape(QFrame::Box);
    placeTw(Shape1, 60, 1755, 4965, 855);
    Grid1 = new QTableWidget(2, kChooserColumnsAtLoad, this);
    placeTw(Grid1, 90, 1785, 4905, 795);
    // Row 0 of the table serves as the heading row, painted by setHeader, so the table's own
    // headers are hidden.
    Grid1->horizontalHeader()->hide();
    Grid1->verticalHeader()->hide();
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Both rows, the headings and the marks, show whole above the scroll bar
    // that many columns bring.
    const int scrollBar = Grid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Grid1);
    Grid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The header's own minimum could otherwise raise the row height computed below.
    Grid1->verticalHeader()->setMinimumSectionSize(1);
    Grid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Half of what frame and scroll bar leave: a height of 53 with a frame of 1 and a scroll bar
    // of 15 gives (53 - 2 - 15) / 2 = 18 for each row.
    Grid1->verticalHeader()->setDefaultSectionSize((Grid1->height() - 2 * Grid1->frameWidth() - scrollBar) / 2);

    Command2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("确定"), this);
    placeTw(Command2, 2310, 2730, 1185, 645);
    Command3 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("退出"), this);
    placeTw(Command3, 3570, 2730, 1185, 645);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    placeTw(StatusBar1, 0, 3510, 5070, 285);

    QObject::connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    QObject::connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    QObject::connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    // A double click delivers a single click first, so the column is marked and then cleared: it
    // ends unmarked whatever it was before.
    QObject::connect(Grid1, &QTableWidget::cellClicked, this, [this](int, int) { Grid1_Click(); });
    QObject::connect(Grid1, &QTableWidget::cellDoubleClicked, this, [this](int, int) { Grid1_DblClick(); });
}

void frmToExcel::Form_Load() {
    // The workbook is opened after the export unless the user clears this box.
    Check1->setChecked(true);
    CenterInMdi(this);  // over the main window's document area, or over the screen
}

void frmToExcel::setHeader(int c, const QString &text, int alignment) {
    QTableWidgetItem *it = itemAt(Grid1, 0, c);
    it->setText(text);
    it->setTextAlignment(qtAlignment(alignment));
    it->setBackground(palette().color(QPalette::Button));
}

void frmToExcel::setMark(int c, bool on) { itemAt(Grid1, 1, c)->setText(on ? kMark : QString()); }

// False for a column outside the chooser or without an item in row 1, so callers may pass an index
// they have not checked.
bool frmToExcel::isMarked(int c) const {
    const QTableWidgetItem *it = Grid1->item(1, c);
    return c >= 0 && c < Grid1->columnCount() && it && !it->text().isEmpty();
}

void frmToExcel::Config(const print::GridContent &MGrid, const QString &TableName, const QString &Title) {
    // The lambda holds its own copy of the grid, so each export writes the grid as it was at this
    // call, even if the caller's has changed or gone.
    Config(GridSource([MGrid] { return MGrid; }), TableName, Title);
}

void frmToExcel::Config(GridSource MGrid, const QString &TableName, const QString &Title) {
    Grid = std::move(MGrid);
    // This reading only builds the chooser; Command2_Click reads the source again for the export.
    // An empty source counts as a default-made grid.
    const print::GridContent g = Grid ? Grid() : print::GridContent();
    Grid1->clear();
    Grid1->setColumnCount(g.cols);
    headerAlignment_.assign(g.cols, 9);
    for (int c = 0; c < g.cols; ++c) {
        // An earlier Config may have hidden this column for lack of a heading.
        Grid1->setColumnHidden(c, false);
        const int fixedAlign = c < static_cast<int>(g.fixedAlignment.size()) ? g.fixedAlignment[c] : 9;
        QString header = g.cell(0, c);
        // With two heading rows, a second text that differs is added in brackets: "金额" over "元"
        // becomes "金额(元)". Equal texts, compared without outer spaces, appear once.
        if (g.fixedRows == 2 && g.cell(1, c).trimmed() != header.trimmed())
            header += QStringLiteral("(") + g.cell(1, c) + QStringLiteral(")");
        setHeader(c, header, fixedAlign);
        headerAlignment_[c] = fixedAlign;
        setMark(c, true);
        itemAt(Grid1, 1, c)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Has to run before the loop below, whose zero widths it would overwrite.
    fitChooserColumns();
    // A column without a heading is not offered and not exported.
    for (int c = 0; c < g.cols; ++c)
        if (Grid1->item(0, c)->text().isEmpty()) {
            Grid1->setColumnWidth(c, 0);
            Grid1->setColumnHidden(c, true);
            // The hidden column keeps its place in the chooser, so the marks still line up with
            // the grid's column numbers; it only counts as unmarked.
            setMark(c, false);
        }
    Text1[1]->setText(Title);
    Text1[2]->setText(TableName);
}

// Each chooser column as wide as its widest text plus 90 twips and the
// cell's margins, so that no heading is cut; a column whose heading
// alignment is general keeps a width that is larger.
void frmToExcel::fitChooserColumns() {
    // One margin on each side: a style margin of 2 gives 2 * (2 + 1) = 6 pixels.
    const int margins = 2 * (Grid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Grid1) + 1);
    for (int c = 0; c < Grid1->columnCount(); ++c) {
        WidestText widest(Grid1->font());
        for (int r = 0; r < Grid1->rowCount(); ++r)
            if (const QTableWidgetItem *it = Grid1->item(r, c))
                widest.add(it->text());
        const int fitted = widest.px() + margins + tw(90);
        const bool general = c < static_cast<int>(headerAlignment_.size()) && headerAlignment_[c] == 9;
        // With a fitted width of 60 and a present width of 100, a general column stays at 100 and
        // one with another alignment goes to 60.
        Grid1->setColumnWidth(c, general ? std::max(fitted, Grid1->columnWidth(c)) : fitted);
    }
}

// Marks the current column whichever of the two rows was clicked. A further click leaves the mark
// on; only a double click clears it.
void frmToExcel::Grid1_Click() {
    const int c = Grid1->currentColumn();
    if (c < 0)
        return;
    setMark(c, true);
    itemAt(Grid1, 1, c)->setTextAlignment(Qt::AlignCenter);
}

void frmToExcel::Grid1_DblClick() {
    const int c = Grid1->currentColumn();
    if (c >= 0)
        setMark(c, false);
}

// An existing workbook is chosen without a question: the export replaces
// only its own sheet and keeps the others.
void frmToExcel::Command1_Click() {
    const QString file = dlg::GetSaveFileName(Label1[0]->text(), dlg::DocumentsFolder(),
                                              QStringLiteral("Excel 文件 (*.xlsx);;所有文件 (*)"), dlg::ReplacePrompt::DontAsk);
    if (file.isEmpty())
        return;
    // Without a path, because the user said no or the name has no base, the box keeps what it
    // held.
    if (const std::optional<QString> path = workbookPath(file))
        Text1[0]->setText(*path);
}

// The workbook a path names: typed without its ending, the name with
// ".xlsx", asked about first when that workbook is there (its other sheets
// stay, a sheet of the export's name is replaced).
std::optional<QString> frmToExcel::workbookPath(const QString &typed) {
    // mayWriteOver fills in %1. The question comes only when the ending was added: "budget" may
    // lead to it, "budget.xlsx" passes as typed.
    return core::withEnding(typed, QStringLiteral(".xlsx"),
                            QStringLiteral("文件“%1”已存在，是否将工作表写入其中（同名的工作表将被替换）？"));
}

bool frmToExcel::To_Execl(const print::GridContent &grid, const QString &Caption, const QString &ExName) {
    workbook::ExportRequest req;
    req.grid = grid;
    // One entry for each chooser column, hidden ones included, so that an entry's index is the
    // grid's column number.
    for (int c = 0; c < Grid1->columnCount(); ++c)
        req.marks.push_back(isMarked(c));
    // The path is read from the box, not passed in, so the caller has to put the completed path
    // there first. A path that is not admitted ends the export before anything is written.
    const std::optional<files::CheckedPath> file = files::admit(Text1[0]->text(), &lastError_);
    if (!file)
        return false;
    req.path = *file;
    req.title = Caption;
    req.sheetName = ExName;
    req.subtitle = Tag;
    const workbook::WriteResult res = workbook::writeGrid(req);
    lastError_ = res.error;
    if (res.status == workbook::WriteResult::NoPath)
        dlg::MsgBox(QStringLiteral("请确定输出的文件名"), dlg::vbOKOnly, core::programName());
    return res.ok();
}

void frmToExcel::Command2_Click() {
    if (Text1[2]->text().isEmpty() || Text1[1]->text().isEmpty()) {
        dlg::MsgBox(QStringLiteral("请输入标题内容"), dlg::vbOKOnly);
        return;
    }
    const std::optional<QString> path = workbookPath(Text1[0]->text());
    if (!path)
        return;
    // To_Execl and openWrittenFile read the path from this box. After a failed export it already
    // has its ending, so a second try does not ask about the file again.
    Text1[0]->setText(*path);
    // The database's own file is refused with the file dialogs' message alone.
    if (!dlg::AdmitFile(*path))
        return;

    // Read only after the questions have been answered, so the export takes the grid as it is now.
    const print::GridContent grid = Grid ? Grid() : print::GridContent();
    if (!To_Execl(grid, Text1[1]->text(), Text1[2]->text())) {
        dlg::MsgBox(QStringLiteral("输出到Excel失败: ") + lastError_, dlg::vbInformation);
        // The dialog stays open with the user's entries for another try.
        return;
    }
    if (Check1->isChecked())
        core::openWrittenFile(Text1[0]->text());
    Unload();
}

bool core::mayWriteOver(const QString &path, const QString &question) {
    // A folder of that name counts as existing too.
    if (!QFileInfo::exists(path))
        return true;
    const QString asked = question.isEmpty() ? QStringLiteral("文件“%1”已存在，是否替换？") : question;
    return dlg::MsgBox(asked.arg(QDir::toNativeSeparators(path)), dlg::vbYesNo | dlg::vbQuestion) == dlg::vbYes;
}

std::optional<QString> core::withEnding(const QString &typed, const QString &ending, const QString &question) {
    // Has to come before the test for an ending: ".xlsx" has a suffix but an empty base name and
    // would pass there as a complete name. A path ending in "/" has no base name either.
    if (!typed.isEmpty() && QFileInfo(typed).completeBaseName().isEmpty()) {
        dlg::MsgBox(QStringLiteral("请确定输出的文件名"), dlg::vbOKOnly, core::programName());
        return std::nullopt;
    }
    // An empty name comes back as an empty value, not as nothing, so the caller still has to deal
    // with it.
    if (typed.isEmpty() || !QFileInfo(typed).suffix().isEmpty())
        return typed;
    const QString path = typed + ending;
    if (!mayWriteOver(path, question))
        return std::nullopt;
    return path;
}

void core::openWrittenFile(const QString &path) {
    // A relative path is resolved against the current directory, so that the opening program and
    // the message both get the full location.
    const QString full = QFileInfo(path).absoluteFilePath();
    if (!dlg::OpenWithAssociatedProgram(full))
        dlg::MsgBox(QStringLiteral("文件已输出，但无法打开：") + QDir::toNativeSeparators(full), dlg::vbInformation);
}

void frmToExcel::Command3_Click() { Unload(); }
