/*
 * Shows the current fund categories in a grid and writes added, changed and deleted rows to the
 * database one at a time. A click on a cell lays the text editor or the drop-down button over it,
 * and the button opens the department tree, the post list or the colour palette. Saving and
 * deleting act on the grid's current row, so helpers that move it for a moment put it back.
 * editorRow_, editorCol_ and panelRow_ remember the cell an editor or panel belongs to. asRead_
 * holds the rows as last read, and updates and deletes pass that image along.
 */
#include "masterdata/FundCategoriesWindow.h"

#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/UserStatusBar.h"
#include "core/WindowHelpers.h"
#include "masterdata/DepartmentTree.h"
#include "platform/db/Db.h"
#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"

#include <QMdiSubWindow>

// ---------------------------------------------------------------- window

namespace cat = masterdata::categories;
using dlg::MsgBox;

namespace {

const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");

constexpr const auto &kPalette = cat::kCategoryPalette;
// Swatch labels and palette entries share one index, so their counts must agree.
static_assert(kPalette.size() == frm经费类别设置::kSwatches);

QString today() { return dates::show(QDate::currentDate()); }

// The part before the first blank: "01 财务" gives "01". A department cell filled from an empty code
// and name holds a single blank and gives an empty code, which checkRow reports as missing.
QString codeOf(const QString &codeAndName) { return codeAndName.section(QLatin1Char(' '), 0, 0); }

// The colour shows only on a label that fills its own background, which buildPalette turns on.
void paintSwatch(QLabel *label, OleColorValue colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::Window, OleColor(colour));
    label->setPalette(p);
}

}  // namespace

// An index outside the palette gives the standard background, the value that stands for no colour
// in this window.
OleColorValue frm经费类别设置::paletteColour(int index) {
    return index >= 0 && index < kSwatches ? kPalette[index] : vbWindowBackground;
}

frm经费类别设置::frm经费类别设置() {
    setCaption(QStringLiteral("经费类别设置"));
    buildControls();
    buildDepartmentPanel();
    buildPalette();
    // Must follow the three build steps, since it connects the controls they create.
    connectEvents();
    resize(tw(13500), tw(7500));
}

void frm经费类别设置::buildControls() {
    Label1 = new QLabel(QStringLiteral("经费类别"), this);
    QFont titleFont;
    titleFont.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC")});
    titleFont.setPointSize(12);
    Label1->setFont(titleFont);
    Label1->setStyleSheet(QStringLiteral("color: rgb(255, 128, 0);"));
    placeTw(Label1, 330, 120, 1500, 300);

    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setFormatString(QStringLiteral(
        "序 |<编号                |<名称                       |^用于报销|<初审部门              "
        "|<初审岗位                       |<说明                                              |颜色"
        "|开始日期      |终止日期      |"));
    for (int c = colNo; c <= colEnd; ++c)
        MSFlexGrid1->setFixedAlignment(c, flexAlignCenterCenter);
    // The id column has no width: it carries the record's id for the code, and the user never
    // needs to see it.
    MSFlexGrid1->setColWidth(colId, 0);
    MSFlexGrid1->move(tw(60), tw(450));

    Text1 = new QLineEdit(this);
    Text1->setFrame(false);
    Text1->hide();

    Command1 = new QToolButton(this);
    Command1->setArrowType(Qt::DownArrow);
    placeTw(Command1, 0, 0, 255, 255);
    Command1->hide();

    List1 = new ListBox(this);
    placeTw(List1, 0, 0, 4965, 3090);
    List1->hide();

    Picture1 = new PictureBox(this);
    Picture1->setBorderStyle(0);
    Command2 = kit::button(Picture1, QStringLiteral("确定"), 8400, 30, 1125, 345);
    Command3 = kit::button(Picture1, QStringLiteral("删除"), 9570, 30, 1125, 345);
    Command4 = kit::button(Picture1, QStringLiteral("终止"), 10740, 30, 1125, 345);
    Command5 = kit::button(Picture1, QStringLiteral("退出"), 12360, 30, 1125, 345);
    // These stay off until the listing and the clicks on the grid decide what the current row
    // allows.
    Command2->setEnabled(false);
    Command3->setEnabled(false);
    Command4->setEnabled(false);

    // The user's department and post, as every working window shows them.
    StatusBar1 = core::addUserStatusBar(this);
}

void frm经费类别设置::buildDepartmentPanel() {
    Picture2 = new PictureBox(this);
    Picture2->setBorderStyle(1);
    placeTw(Picture2, 0, 0, 4755, 3795);
    TreeView1 = new TreeView(Picture2);
    TreeView1->setImages({style()->standardIcon(QStyle::SP_DirIcon)});
    placeTw(TreeView1, 0, 0, 4725, 3135);
    Line1 = new Line(Picture2);
    Line1->setCoords(0, 3150, 4755, 3150);
    Command6 = new QPushButton(QStringLiteral("确定"), Picture2);
    placeTw(Command6, 2130, 3270, 1125, 345);
    Command7 = new QPushButton(QStringLiteral("取消"), Picture2);
    placeTw(Command7, 3360, 3270, 1125, 345);
    Picture2->hide();
}

void frm经费类别设置::buildPalette() {
    Picture3 = new PictureBox(this);
    Picture3->setBorderStyle(1);
    Picture3->setBackColor(vbWindowBackground);
    placeTw(Picture3, 0, 0, 1515, 2475);
    // Runs one past the palette: the label at index kSwatches is the preview. The sixteen before
    // it lie four to a row, so index 6 is in column 2 of row 1, at 270 + 480 and 210 + 240 twips.
    for (int i = 0; i <= kSwatches; ++i) {
        Label2[i] = new QLabel(Picture3);
        Label2[i]->setFrameShape(QFrame::Box);
        Label2[i]->setAutoFillBackground(true);
        if (i < kSwatches) {
            placeTw(Label2[i], 270 + 240 * (i % 4), 210 + 240 * (i / 4), 255, 225);
            paintSwatch(Label2[i], kPalette[i]);
        } else {
            placeTw(Label2[i], 270, 1230, 975, 225);
            paintSwatch(Label2[i], preview_);
        }
    }
    Command9 = new QPushButton(QStringLiteral("确定"), Picture3);
    placeTw(Command9, 240, 1560, 1005, 345);
    Command10 = new QPushButton(QStringLiteral("取消"), Picture3);
    placeTw(Command10, 240, 1980, 1005, 345);
    Picture3->hide();
}

void frm经费类别设置::connectEvents() {
    QObject::connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    QObject::connect(MSFlexGrid1, &FlexGrid::Scroll, this, [this] { MSFlexGrid1_Scroll(); });
    QObject::connect(Text1, &QLineEdit::textChanged, this, [this](const QString &t) { Text1_Change(t); });
    events::onKeyPress(Text1, [this](int &keyAscii) { Text1_KeyPress(keyAscii); });
    QObject::connect(Command1, &QToolButton::clicked, this, [this] { Command1_Click(); });
    // Return on the focused button opens the panel like a click; setting the key to 0 uses it up.
    events::onKeyPress(Command1, [this](int &keyAscii) {
        if (keyAscii == vbKeyReturn) {
            keyAscii = 0;
            Command1_Click();
        }
    });
    QObject::connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    QObject::connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    QObject::connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    QObject::connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    QObject::connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    QObject::connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    QObject::connect(Command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    QObject::connect(List1, &ListBox::Click, this, [this] { List1_Click(); });
    for (int i = 0; i <= kSwatches; ++i)
        events::onClick(Label2[i], [this, i] { Label2_Click(i); });
}

void frm经费类别设置::Form_Load() {
    core::showLogonInStatusBar(StatusBar1);
    masterdata::FillDepartmentTree(TreeView1, masterdata::DepartmentOrder::DisplayPosition);
    // Nodes are counted from 1. Only the top level is expanded, so the tree opens with two levels
    // in sight.
    for (int i = 1; i <= TreeView1->Nodes().Count(); ++i)
        if (Node *n = TreeView1->Nodes().Item(i); !n->Parent())
            n->setExpanded(true);
    Form_Resize();  // the grid has its size before the editor is laid over a cell
    经费类别列表();
}

void frm经费类别设置::Form_Activate() {
    // Activation can happen many times, but the first placing and maximizing are done once; later
    // the user's window size is left alone.
    if (shown_)
        return;
    shown_ = true;
    // The grid measures its rows only once it is shown: bring the editor's
    // cell into view now.
    if (Text1->isVisibleTo(this)) {
        scrollIntoView(MSFlexGrid1->Row());
        layEditorOverCell();
    }
    if (subWindow())
        subWindow()->showMaximized();
}

void frm经费类别设置::Form_Resize() {
    // Laid out from the bottom up: the status bar, the button bar above it, and the grid in what
    // remains. Each step uses the position set just before it, so the order matters. The max calls
    // keep the grid from getting a negative size in a very small window.
    const int statusHeight = StatusBar1->sizeHint().height();
    StatusBar1->setGeometry(0, height() - statusHeight, width(), statusHeight);
    Picture1->setGeometry(0, StatusBar1->y() - tw(465), width(), tw(465));
    const int gridHeight = std::max(0, Picture1->y() - MSFlexGrid1->y());
    const int gridWidth = std::max(0, width() - MSFlexGrid1->x() - tw(60));
    MSFlexGrid1->resize(gridWidth, gridHeight);
    // The note column takes what the others leave; start and end date lie
    // beyond the right edge until the grid is scrolled.
    int others = 360;
    for (int c : {colNo, colCode, colName, colReimburse, colDepartment, colPost, colColour})
        others += MSFlexGrid1->ColWidth(c);
    // Widths are in twips here, hence the conversion of the grid's pixels. With 13000 twips of
    // grid and 9000 for the others the note gets 4000; it never gets less than 600, and then the
    // grid has to be scrolled.
    MSFlexGrid1->setColWidth(colNote, std::max(600, toTwips(gridWidth) - others));
    MSFlexGrid1->setColWidth(colId, 0);
    // A resize may scroll the grid back; what lies over a cell follows it.
    if (Text1->isVisibleTo(this))
        layEditorOverCell();
    if (Command1->isVisibleTo(this))
        placeDropDownButton();
}

// ---------------------------------------------------------------- listing

void frm经费类别设置::经费类别列表() {
    // The read comes first, so if it throws, the rows on screen and asRead_ are still as they
    // were.
    const std::vector<cat::Category> categories = cat::listCurrent(db::Db::shared(), QDate::currentDate());
    hideEditors();
    // Emptied together with the rows: fillRow enters each listed row again, and an id that has
    // left the list must not keep its old image.
    asRead_.clear();
    MSFlexGrid1->setRedraw(false);
    // Cutting the grid down to its fixed rows drops every data row, typed but unsaved text
    // included.
    MSFlexGrid1->setRows(MSFlexGrid1->FixedRows());
    for (const cat::Category &c : categories) {
        MSFlexGrid1->AddItem(QString());
        fillRow(MSFlexGrid1->Rows() - 1, c);
    }
    MSFlexGrid1->setRedraw(true);
    fitTextColumns();
    addInputRow();
    // The current cell becomes the code cell of the input row. That row can be saved but is not
    // stored yet, so 确定 is on and 删除 is off.
    MSFlexGrid1->setRow(MSFlexGrid1->Rows() - 1);
    MSFlexGrid1->setCol(colCode);
    scrollIntoView(MSFlexGrid1->Row());
    Command2->setEnabled(true);
    Command3->setEnabled(false);
    Command4->setEnabled(false);
    layEditorOverCell();
    Text1->clear();
    Text1->show();
    Text1->raise();
}

void frm经费类别设置::fillRow(int row, const cat::Category &c) {
    // The cells are set directly and not through setCell, because text that comes from the
    // database must not mark the row as changed. Department and post are written as code, blank
    // and name, the form codeOf takes apart. The copy put into asRead_ is what a later save or
    // delete of this row starts from.
    FlexGrid *g = MSFlexGrid1;
    g->setTextMatrix(row, colNo, QString::number(row));
    g->setTextMatrix(row, colCode, c.code);
    g->setTextMatrix(row, colName, c.name);
    g->setTextMatrix(row, colReimburse, c.forReimbursement ? kYes : kNo);
    g->setTextMatrix(row, colDepartment, c.departmentCode + QLatin1Char(' ') + c.departmentName);
    g->setTextMatrix(row, colPost, c.postCode + QLatin1Char(' ') + c.postName);
    g->setTextMatrix(row, colNote, c.note);
    setRowColour(row, c.colour);
    g->setTextMatrix(row, colStart, dates::show(c.start));
    g->setTextMatrix(row, colEnd, dates::show(c.end));
    g->setTextMatrix(row, colId, QString::number(c.id));
    g->setRowData(row, 0);
    asRead_.insert(c.id, c);
}

void frm经费类别设置::addInputRow() {
    // The input row keeps an empty id cell. categoryOfRow reads that as 0, and writeRow then
    // inserts instead of updating.
    MSFlexGrid1->AddItem(QString());
    MSFlexGrid1->setRowData(MSFlexGrid1->Rows() - 1, 0);
}

void frm经费类别设置::renumberRows() {
    // Needed after a row is taken out, as those below move up: when row 3 goes, the former row 4
    // must read 3. Rows not yet saved keep their empty number until writeRow gives them one.
    for (int r = MSFlexGrid1->FixedRows(); r < MSFlexGrid1->Rows(); ++r)
        if (isSaved(r))
            MSFlexGrid1->setTextMatrix(r, colNo, QString::number(r));
}

// ---------------------------------------------------------------- cells

void frm经费类别设置::fitTextColumns() {
    // Wider text columns leave less for the note, so the layout is worked out again when one has
    // grown.
    if (WidenGridColumnsToText(MSFlexGrid1, {colCode, colName, colDepartment, colPost}))
        Form_Resize();
}

// Equal text returns early, so the editor taking over a cell's own text does not mark the row as
// changed. Edits made by the user go through here; a colour does not, so its caller marks the row
// itself.
void frm经费类别设置::setCell(int row, int col, const QString &text) {
    if (MSFlexGrid1->TextMatrix(row, col) == text)
        return;
    MSFlexGrid1->setTextMatrix(row, col, text);
    markChanged(row);
}

void frm经费类别设置::setRowColour(int row, std::optional<OleColorValue> colour) {
    // The grid colours only its current cell, so the current cell is moved and then put back.
    // Without that, a following save or click handler would work on another row or column.
    const int r = MSFlexGrid1->Row(), c = MSFlexGrid1->Col();
    MSFlexGrid1->setRow(row);
    MSFlexGrid1->setCol(colColour);
    // The standard background stands for "no colour".
    MSFlexGrid1->setCellBackColor(colour ? *colour : vbWindowBackground);
    MSFlexGrid1->setRow(r);
    MSFlexGrid1->setCol(c);
}

std::optional<OleColorValue> frm经费类别设置::rowColour(int row) const {
    const int r = MSFlexGrid1->Row(), c = MSFlexGrid1->Col();
    MSFlexGrid1->setRow(row);
    MSFlexGrid1->setCol(colColour);
    const OleColorValue v = MSFlexGrid1->CellBackColor();
    MSFlexGrid1->setRow(r);
    MSFlexGrid1->setCol(c);
    // The standard background is not a plain colour value, so colourFromDb turns it back into
    // none. A palette colour such as 0x00B4FEFE comes back unchanged.
    return cat::colourFromDb(qint64(v));
}

// Moves to a cell and treats it as clicked, which is how the window leads the user on from field
// to field. The scrolling has to come before the click handler, because a scroll hides the editor
// and shifts the cell it is laid over. Do not aim it at colReimburse unless the flag is meant to
// flip.
void frm经费类别设置::clickCell(int row, int col) {
    MSFlexGrid1->setRow(row);
    MSFlexGrid1->setCol(col);
    scrollIntoView(row);
    MSFlexGrid1_Click();
}

void frm经费类别设置::scrollIntoView(int row) {
    // Before the window is shown the grid cannot tell what is visible; Form_Activate makes up for
    // it.
    if (!MSFlexGrid1->isVisible())
        return;
    if (!MSFlexGrid1->RowIsVisible(row))
        MSFlexGrid1->setTopRow(row);
    const int col = MSFlexGrid1->Col();
    if (!MSFlexGrid1->ColIsVisible(col))
        MSFlexGrid1->setLeftCol(col);
}

// The editor lies inside the cell's rules: the rule under the cell, the top
// of the next row, stays in sight.
void frm经费类别设置::layEditorOverCell() {
    // Cell positions are twips within the grid, while the editor is a child of the window, so they
    // are converted and the grid's own position is added.
    const FlexGrid *g = MSFlexGrid1;
    Text1->setGeometry(g->x() + tw(g->CellLeft()), g->y() + tw(g->CellTop()), tw(g->CellWidth()) - 1,
                       tw(g->CellHeight()) - 1);
}

void frm经费类别设置::placeDropDownButton() {
    const FlexGrid *g = MSFlexGrid1;
    // Flush with the right edge of the current cell: 255 is the button's width and 15 a small gap.
    // A cell at 3000 that is 1800 wide puts the button at 4530 twips from the grid's left edge.
    Command1->move(g->x() + tw(g->CellLeft() + g->CellWidth() - 255 - 15), g->y() + tw(g->CellTop()));
}

void frm经费类别设置::showPanel(QWidget *panel) {
    const FlexGrid *g = MSFlexGrid1;
    const int cellTop = g->y() + tw(g->CellTop());
    const int cellBottom = cellTop + tw(g->CellHeight());
    // The panel's right edge meets that of the cell, so it opens to the left. For a cell from 380
    // to 400, a panel 165 high and a grid ending at 430, 400 + 165 is too far down, and the panel
    // starts at 380 - 165 = 215. The max calls keep it from starting outside the window at the top
    // or left.
    const int left = g->x() + tw(g->CellLeft() + g->CellWidth()) - panel->width();
    // Below the cell when it fits inside the grid, else above it.
    const bool below = cellBottom + panel->height() <= g->y() + g->height();
    const int top = below ? cellBottom : cellTop - panel->height();
    panel->move(std::max(0, left), std::max(0, top));
    panel->show();
    panel->raise();
}

void frm经费类别设置::hideEditors() {
    // With no cell recorded, a later change of the editor's text writes nothing into the grid.
    editorRow_ = editorCol_ = 0;
    Text1->hide();
    Picture2->hide();
    Picture3->hide();
    List1->hide();
    Command1->hide();
}

// ---------------------------------------------------------------- events

void frm经费类别设置::MSFlexGrid1_Click() {
    FlexGrid *g = MSFlexGrid1;
    // Every click starts by closing what the last one opened and switching the row's buttons off,
    // so the early returns below leave a row that cannot be edited with nothing open.
    hideEditors();
    Command3->setEnabled(false);
    Command4->setEnabled(false);
    const int r = g->Row(), c = g->Col();
    if (r < g->FixedRows() || c < g->FixedCols())
        return;
    if (!g->TextMatrix(r, colEnd).isEmpty())  // an ended category is read-only
        return;
    if (isSaved(r) && c == colCode)  // a stored code never changes
        return;
    switch (c) {
    case colReimburse:
        // Only 是 turns into 否, so the empty cell of a new row becomes 是 on its first click.
        setCell(r, c, g->TextMatrix(r, c) == kYes ? kNo : kYes);
        break;
    case colDepartment:
    case colPost:
    case colColour:
        placeDropDownButton();
        Command1->show();
        Command1->raise();
        Command1->setFocus();
        break;
    case colCode:
    case colName:
    case colNote:
    case colStart:
        layEditorOverCell();
        // The cell has to be recorded before setText: that call runs Text1_Change, which writes to
        // the recorded cell and would find none.
        editorRow_ = r;
        editorCol_ = c;
        // An empty start date gets today's, which the editor copies in.
        Text1->setText(c == colStart && g->TextMatrix(r, c).isEmpty() ? today() : g->TextMatrix(r, c));
        Text1->show();
        Text1->raise();
        Text1->setFocus();
        break;
    default:
        break;
    }
    // Reached only when no return above was taken, so a click on an ended row or on a stored code
    // leaves these buttons off.
    if (isSaved(r)) {
        Command3->setEnabled(true);
        Command4->setEnabled(true);
    }
}

void frm经费类别设置::MSFlexGrid1_Scroll() {
    // Both were placed from where the cell lay before the scroll, and would now cover another one.
    // The next click on a cell places them again.
    Text1->hide();
    Command1->hide();
}

// The editor writes the cell it was laid over, wherever the grid's current
// cell has gone since.
void frm经费类别设置::Text1_Change(const QString &text) {
    // The recorded row may have been removed since, so it is checked against the grid, and only
    // the four typed columns are accepted.
    const int r = editorRow_, c = editorCol_;
    if (r >= MSFlexGrid1->FixedRows() && r < MSFlexGrid1->Rows() &&
        (c == colCode || c == colName || c == colNote || c == colStart))
        setCell(r, c, text);
}

// Return leads through the row: from code to name, from name to department and from note to
// colour, and in the start date it saves. Department and post have no typed text; their panels
// move on by themselves once something is picked.
void frm经费类别设置::Text1_KeyPress(int &keyAscii) {
    if (keyAscii != vbKeyReturn)
        return;
    keyAscii = 0;
    const int r = MSFlexGrid1->Row();
    switch (MSFlexGrid1->Col()) {
    case colCode:
        MSFlexGrid1->setCol(colName);
        layEditorOverCell();
        // Set before setText: while colCode is still recorded, Text1_Change would put the name's
        // text into the code cell.
        editorCol_ = colName;
        Text1->setText(MSFlexGrid1->TextMatrix(r, colName));
        Text1->setFocus();
        break;
    case colName:
        // A new row is for reimbursement unless the user says otherwise; a
        // saved row's flag is changed only by a click on it.
        if (!isSaved(r))
            setCell(r, colReimburse, kYes);
        clickCell(r, colDepartment);
        break;
    case colNote:
        clickCell(r, colColour);
        break;
    case colStart:
        Command2_Click();
        goToInputRow();
        break;
    default:
        break;
    }
}

void frm经费类别设置::Command1_Click() {
    const int r = MSFlexGrid1->Row();
    // The row is kept because the current cell may move while the panel is open; what is picked
    // must still go to this row.
    panelRow_ = r;
    switch (MSFlexGrid1->Col()) {
    case colDepartment:
        showRowsDepartment(r);
        showPanel(Picture2);
        break;
    case colPost:
        // Only posts of the row's own first-review department.
        masterdata::FillPostList(List1, codeOf(MSFlexGrid1->TextMatrix(r, colDepartment)));
        showPanel(List1);
        break;
    case colColour:
        // The preview starts from the row's own colour (the standard
        // background for none), never from the last pick.
        preview_ = rowColour(r).value_or(vbWindowBackground);
        paintSwatch(Label2[kSwatches], preview_);
        showPanel(Picture3);
        break;
    default:
        break;
    }
}

// The department panel opens on the row's own department, or on none.
void frm经费类别设置::showRowsDepartment(int row) {
    const QString code = codeOf(MSFlexGrid1->TextMatrix(row, colDepartment));
    // The key is built as buildDepartmentTree builds it, "$" and the code. With no node selected,
    // 确定 in the panel does nothing until the user picks one.
    Node *node = code.isEmpty() ? nullptr : TreeView1->Nodes().Item(QStringLiteral("$") + code);
    TreeView1->setSelectedItem(node);
    if (node)
        node->EnsureVisible();
}

// A panel writes the row it was opened over; a row the grid no longer has
// (or another row the grid moved to) is never written in its place.
int frm经费类别设置::panelRow() const {
    // 0 stands for no row, since rows below FixedRows are headings; callers give up on it.
    return panelRow_ >= MSFlexGrid1->FixedRows() && panelRow_ < MSFlexGrid1->Rows() ? panelRow_ : 0;
}

void frm经费类别设置::Command6_Click() {
    const Node *node = TreeView1->SelectedItem();
    const int r = panelRow();
    if (!node || r == 0)
        return;
    const QString code = masterdata::departmentCodeFromKey(node->Key());
    // A post of the former department cannot stay.
    if (code != codeOf(MSFlexGrid1->TextMatrix(r, colDepartment)))
        setCell(r, colPost, QString());
    setCell(r, colDepartment, node->Text());
    fitTextColumns();
    Picture2->hide();
    // Goes on to the post, which has to be chosen from the new department's list; the click also
    // closes whatever is still open.
    clickCell(r, colPost);
}

void frm经费类别设置::List1_Click() {
    const int i = List1->ListIndex();
    const int r = panelRow();
    if (i < 0 || r == 0)
        return;
    // The holder in brackets is cut off, which leaves code, blank and name as fillRow writes them,
    // so codeOf finds the post's code when the row is saved.
    setCell(r, colPost, masterdata::postTextFromItem(List1->List(i)));
    fitTextColumns();
    clickCell(r, colNote);
}

void frm经费类别设置::Label2_Click(int index) {
    // The preview label reports clicks too, with the index kSwatches, and is ignored. A pick
    // changes only the preview; the row gets its colour in Command9_Click.
    if (index < 0 || index >= kSwatches)
        return;
    preview_ = kPalette[index];
    paintSwatch(Label2[kSwatches], preview_);
}

void frm经费类别设置::Command9_Click() {
    const int r = panelRow();
    if (r == 0)
        return;
    if (MSFlexGrid1->Row() != r)
        clickCell(r, colColour);  // 确定 below saves the row whose colour this is
    // The preview's first colour is the standard background: no colour.
    setRowColour(r, cat::colourFromDb(qint64(preview_)));
    // setRowColour does not mark the row, so it is done here.
    markChanged(r);
    if (MSFlexGrid1->TextMatrix(r, colStart).isEmpty())
        setCell(r, colStart, today());
    Picture3->hide();
    // Confirming a colour saves the whole row at once, with everything typed in it. If checkRow
    // refuses, the colour stays in the grid and goes in with the next save.
    Command2_Click();
}

void frm经费类别设置::goToInputRow() { clickCell(MSFlexGrid1->Rows() - 1, colCode); }

// ---------------------------------------------------------------- saving

void frm经费类别设置::refuse(int row, int col, const QString &message, int buttons) {
    // The message box comes first: the click then gives the focus to the cell's editor, and a box
    // opened afterwards would take it away.
    MsgBox(message, buttons);
    clickCell(row, col);
}

// Stops at the first thing wrong, tells the user and moves to a cell, so a false result needs no
// further message. It may also change the row, since an empty start date is filled with today's.
bool frm经费类别设置::checkRow(int row) {
    const FlexGrid *g = MSFlexGrid1;
    // What is missing, in the order the row is typed; the user is taken back
    // to the code, or to the name.
    const struct {
        int col;
        const char *message;
        int goTo;
    } required[] = {
        {colCode, "请输入经费类别编号。", colCode},
        {colName, "请输入经费类别名称。", colName},
        {colDepartment, "请选择初审部门。", colCode},
        {colPost, "请选择初审岗位。", colCode},
    };
    for (const auto &r : required) {
        if (codeOf(g->TextMatrix(row, r.col)).isEmpty()) {
            refuse(row, r.goTo, QString::fromUtf8(r.message), dlg::vbOKOnly);
            return false;
        }
    }
    const QString department = codeOf(g->TextMatrix(row, colDepartment));
    const QString post = codeOf(g->TextMatrix(row, colPost));
    // Runs after the loop, so both codes are known to be filled. The post is checked against the
    // database because the row may hold a pair that has stopped matching since it was read or
    // picked.
    if (!cat::postBelongsTo(db::Db::shared(), post, department)) {
        refuse(row, colPost,
               QStringLiteral("初审岗位“%1”不属于初审部门“%2”，请重新选择初审岗位。")
                   .arg(g->TextMatrix(row, colPost), g->TextMatrix(row, colDepartment)),
               dlg::vbExclamation);
        return false;
    }
    const QString start = g->TextMatrix(row, colStart);
    if (start.isEmpty()) {
        // An empty date is no error: it becomes today's in the grid, and categoryOfRow then reads
        // it from there.
        setCell(row, colStart, today());
    } else if (!dates::parse(start)) {
        refuse(row, colStart, QStringLiteral("开始日期“%1”无效，请按“YYYY-MM-DD”输入。").arg(start),
               dlg::vbExclamation);
        return false;
    }
    return true;
}

// Gathers the row from the grid's text. An empty id becomes 0, which marks a new category.
// Department and post come back as codes only, without their names, and the end date is not read;
// for that reason writeRow puts the `saved` record into asRead_ and not this one. checkRow has to
// run first, or an unreadable start date would silently become a null date.
cat::Category frm经费类别设置::categoryOfRow(int row) const {
    const FlexGrid *g = MSFlexGrid1;
    cat::Category c;
    c.id = g->TextMatrix(row, colId).toLongLong();
    c.code = g->TextMatrix(row, colCode);
    c.name = g->TextMatrix(row, colName);
    c.forReimbursement = g->TextMatrix(row, colReimburse) == kYes;
    c.departmentCode = codeOf(g->TextMatrix(row, colDepartment));
    c.postCode = codeOf(g->TextMatrix(row, colPost));
    c.note = g->TextMatrix(row, colNote);
    c.colour = rowColour(row);
    c.start = dates::parse(g->TextMatrix(row, colStart)).value_or(QDate());
    return c;
}

// Writes one row: an insert for a new row, an update over the row as read
// for a saved one. False after the user has been told why not.
bool frm经费类别设置::writeRow(int row) {
    cat::Category c = categoryOfRow(row);
    db::WriteResult result;
    cat::Category saved;
    try {
        if (c.id == 0) {
            result = cat::insert(db::Db::shared(), core::actingUser(), c, &saved);
        } else {
            const auto asRead = asRead_.constFind(c.id);
            // Without the image of the row as read there is nothing to compare the stored row
            // with, so no update is tried.
            if (asRead == asRead_.constEnd() || !asRead->image) {  // not a row of the list: read it anew
                reloadRow(row);
                return false;
            }
            result = cat::update(db::Db::shared(), core::actingUser(), *asRead->image, c, &saved);
        }
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
        return false;
    }
    // Handled apart from the other failures below: the row is not reloaded, so what the user typed
    // stays and only the code has to be changed.
    if (result.kind == db::WriteResult::Kind::Refused) {  // the code is taken
        refuse(row, colCode, result.reason, dlg::vbOKOnly);
        return false;
    }
    // Any other failure means the grid's row can no longer be relied on, so the typed values give
    // way to what is stored.
    if (!kit::tellResult(result, QStringLiteral("经费类别“%1”").arg(c.code))) {
        reloadRow(row);
        return false;
    }
    // From here on the row counts as saved: with its id in the grid, the next 确定 updates it
    // instead of inserting a second category.
    if (c.id == 0) {
        c.id = result.value.toLongLong();
        MSFlexGrid1->setTextMatrix(row, colNo, QString::number(row));
        MSFlexGrid1->setTextMatrix(row, colId, QString::number(c.id));
    }
    // The grid shows what was stored, and the next save compares with the
    // row as this write left it (read inside it: another workstation's
    // change after the commit is never taken for ours).
    MSFlexGrid1->setTextMatrix(row, colReimburse, c.forReimbursement ? kYes : kNo);
    MSFlexGrid1->setTextMatrix(row, colStart, dates::show(c.start));
    MSFlexGrid1->setRowData(row, 0);
    asRead_.insert(c.id, saved);
    return true;
}

// The row as another workstation left it: read again, or taken out of the
// list when it has ended or gone.
void frm经费类别设置::reloadRow(int row) {
    const qint64 id = MSFlexGrid1->TextMatrix(row, colId).toLongLong();
    std::optional<cat::Category> now;
    try {
        now = cat::readCurrent(db::Db::shared(), id, QDate::currentDate());
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
        return;
    }
    // Dropped first: if the category is still current, fillRow enters the fresh copy, and if not,
    // no stale one may remain. After a failed read above, the row and its image are left as they
    // were.
    asRead_.remove(id);
    if (now) {
        fillRow(row, *now);
        clickCell(row, colName);
        return;
    }
    // The rows below move up, so row numbers taken before this call no longer fit.
    MSFlexGrid1->RemoveItem(row);
    renumberRows();
    goToInputRow();
}

// 确定 saves the current row by itself; other rows keep what was typed in
// them until they are saved in turn.
void frm经费类别设置::Command2_Click() {
    const int r = MSFlexGrid1->Row();
    if (r < MSFlexGrid1->FixedRows() || !MSFlexGrid1->TextMatrix(r, colEnd).isEmpty())
        return;
    // writeRow runs only on a checked row. After a failure the row may have been reloaded or
    // removed, so `r` must not be used any more.
    if (!checkRow(r) || !writeRow(r))
        return;
    // The last row is the input row. Once it has been saved it is an ordinary one, and a new blank
    // row must follow for goToInputRow to land on.
    if (r == MSFlexGrid1->Rows() - 1)
        addInputRow();
    goToInputRow();
}

// ---------------------------------------------------------------- deleting

void frm经费类别设置::Command3_Click() {
    const int r = MSFlexGrid1->Row();
    if (r < MSFlexGrid1->FixedRows() || !isSaved(r))
        return;
    // Deleting goes by id, while code and name only serve the messages.
    const qint64 id = MSFlexGrid1->TextMatrix(r, colId).toLongLong();
    const QString code = MSFlexGrid1->TextMatrix(r, colCode);
    const QString label = code + QLatin1Char(' ') + MSFlexGrid1->TextMatrix(r, colName);
    if (MsgBox(QStringLiteral("确定要删除经费类别“%1”吗？").arg(label), dlg::vbYesNo | dlg::vbQuestion) != dlg::vbYes)
        return;
    const auto asRead = asRead_.constFind(id);
    // With no image to hand to the delete, the whole list is read again and nothing is removed.
    if (asRead == asRead_.constEnd() || !asRead->image) {  // not a row of the list: read it anew
        经费类别列表();
        return;
    }
    db::WriteResult deleted;
    try {
        deleted = cat::remove(db::Db::shared(), core::actingUser(), *asRead->image);
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
        return;
    }
    if (!kit::tellResult(deleted, QStringLiteral("经费类别“%1”").arg(label), dlg::vbExclamation)) {
        // A refusal leaves the category as it was, so the list can stay. Other failures suggest
        // that the stored row differs from the one shown, so the list is read again.
        if (deleted.kind != db::WriteResult::Kind::Refused)
            经费类别列表();
        return;
    }
    // The grid and asRead_ change only after the delete has succeeded, and both must lose the row.
    asRead_.remove(id);
    MSFlexGrid1->RemoveItem(r);
    renumberRows();
    goToInputRow();
}
