/*
 * Edits a short code list in a grid, using one text box laid over the current row's text cell. The
 * base class handles layout, the editor and conflicts, while the template reads and writes entries
 * of one list. Typed text goes straight into the grid cell, and 保存 takes it from there. A row with
 * a key in the hidden colId column is stored; the last row, without one, takes a new entry.
 * asRead_ holds each entry as last read or saved, and updates and deletes pass its image along for
 * comparison.
 */
#include "funds/ProjectCodeListWindow.h"

#include "core/ActingUser.h"
#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/ShownRecord.h"
#include "core/UserStatusBar.h"
#include "platform/ui/dialogs/Dialogs.h"


namespace rp = funds::research;
using dlg::MsgBox;

namespace {
constexpr int kPageWidth = 8325;
constexpr int kGridTop = 570;
QString u(const char *s) { return QString::fromUtf8(s); }
}  // namespace

ProjectCodeListWindow::ProjectCodeListWindow(const Texts &texts) : texts_(texts) {
    setCaption(u(texts.caption));
    Picture1 = new PictureBox(this);
    Picture1->setBorderStyle(0);
    Picture1->setBackColor(vbWindowBackground);
    placeTw(Picture1, 0, 0, kPageWidth, 7000);
    Label1_0 = funds::makeTitleBand(Picture1, u(texts.title), kPageWidth);
    const char *captions[3] = {"保存", "删除", "退出"};
    const int lefts[3] = {3690, 5160, 6630};
    for (int i = 0; i < 3; ++i) {
        Picture2[i] = funds::makePictureButton(Picture1, u(captions[i]), lefts[i], 60);
        bar_.push_back(Picture2[i]);
    }
    Picture2[btnDelete].setOn(false);
    MSFlexGrid1 = new FlexGrid(Picture1);
    MSFlexGrid1->setFormatString(u(texts.heading));
    MSFlexGrid1->setFixedAlignment(colNo, flexAlignCenterCenter);
    MSFlexGrid1->setFixedAlignment(colText, flexAlignCenterCenter);
    // The key column stays in the grid at zero width, so each row carries its key unseen.
    MSFlexGrid1->setColWidth(colId, 0);
    placeTw(MSFlexGrid1, 30, kGridTop, 8265, 6000);
    Text1 = new QLineEdit(Picture1);
    Text1->setFrame(false);
    QFont f = Text1->font();
    f.setPointSizeF(10.5);
    Text1->setFont(f);
    Text1->hide();
    const funds::research::CodeListTable held = funds::research::codeListTable(texts.list);
    kit::limitToColumn(Text1, QString::fromUtf8(held.table), QString::fromUtf8(held.column), QString::fromUtf8(texts.deleteWhat));
    StatusBar1 = core::addUserStatusBar(this);

    funds::wireToolbar(bar_, Picture1, [this](int i) { Picture2_Click(i); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    // The editor over a row closes when the grid's current row leaves it (a
    // press released elsewhere, an arrow key): what it held stays in its own
    // row, for 保存 there; nothing typed afterwards reaches another row.
    kit::onRowMove(MSFlexGrid1, this, [this](int, int) { Text1->hide(); });
    // Only a visible editor writes to the grid. After a row change it is hidden, so the setText in
    // MSFlexGrid1_Click, which runs before show, loads the new row's text without writing anything
    // back.
    connect(Text1, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (Text1->isVisible() && MSFlexGrid1->Row() >= 1)
            MSFlexGrid1->setTextMatrix(MSFlexGrid1->Row(), colText, t);
    });
    resize(tw(kPageWidth + 120), tw(7600));
}

// The list is read here and not in the constructor, because fill is pure virtual and the derived
// part does not exist while the base is being constructed.
void ProjectCodeListWindow::Form_Load() {
    core::showLogonInStatusBar(StatusBar1);
    try {
        fill();
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
}

void ProjectCodeListWindow::Form_Activate() {
    funds::frameAsMaximizedChild(this);
    // Framing the window can change its size, so the editor is placed over its cell again
    // afterwards.
    MSFlexGrid1_Click();
}

void ProjectCodeListWindow::Form_Resize() {
    const int innerW = ScaleWidthTw();
    const int innerH = ScaleHeightTw() - toTwips(StatusBar1->height());
    // Centres the page horizontally; the lower limits keep its left edge on screen and leave some
    // grid height in a small window.
    placeTw(Picture1, std::max(0, (innerW - kPageWidth) / 2), 0, kPageWidth, std::max(innerH, kGridTop + 600));
    const int gridH = Picture1->ScaleHeight() - kGridTop - 30;
    if (gridH > 0)
        placeTw(MSFlexGrid1, 30, kGridTop, 8265, gridH);
}

void ProjectCodeListWindow::clickCell(int row, int col) {
    MSFlexGrid1->setRow(row);
    MSFlexGrid1->setCol(col);
    MSFlexGrid1_Click();
}

void ProjectCodeListWindow::goToEntryRow() { clickCell(MSFlexGrid1->Rows() - 1, colText); }

// Opens the editor on the current row, whichever column was clicked. clickCell and goToEntryRow
// come through here too, so it is the one place that positions the editor and sets the delete
// button.
void ProjectCodeListWindow::MSFlexGrid1_Click() {
    FlexGrid *g = MSFlexGrid1;
    if (g->Row() < 1)
        return;
    if (g->Col() != colText)
        g->setCol(colText);
    // Scrolls before measuring, because the cell position used below is that of the row as it is
    // displayed.
    if (!g->RowIsVisible(g->Row()))
        g->setTopRow(g->Row());
    // The editor is a sibling of the grid, so the cell's offset is added to the grid's own
    // position. Its left edge moves in by 30 twips and its width shrinks by the same, which keeps
    // the right edge in line with the cell's.
    Text1->setGeometry(g->x() + tw(g->CellLeft() + 30), g->y() + tw(g->CellTop()), tw(g->CellWidth() - 30),
                       tw(g->CellHeight()));
    Text1->setText(g->TextMatrix(g->Row(), colText));
    Text1->show();
    Text1->raise();
    Text1->setFocus();
    Picture2[btnDelete].setOn(isStored(g->Row()));
}

void ProjectCodeListWindow::Picture2_Click(int index) {
    try {
        if (index == btnSave)
            save();
        else if (index == btnDelete && Picture2[btnDelete].isOn())
            remove();
        else if (index == btnExit)
            Unload();
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
}

// The list as stored now, the entry written still selected by its key with
// its text as stored, or with the typed text where the stored one is still
// the text it was filled with; a new entry's text stays on the entry row.
// An entry gone leaves the entry row selected.
// (Text and filled text come by value: reading the list again drops the
// entries they were taken from.)
void ProjectCodeListWindow::afterConflict(const db::WriteResult &result, QString text, qint64 key, QString filled) {
    kit::tellResult(result, u("“%1”").arg(text));
    fill();
    int row = MSFlexGrid1->Rows() - 1;
    // Key 0 stands for a new entry, whose text goes back to the blank last row.
    if (key != 0) {
        row = rowOfKey(key);
        if (row == 0) {
            goToEntryRow();
            return;
        }
    }
    // Say the row was filled with "A" and the user typed "B". If "A" is still stored, "B" is put
    // back for another save; if "C" is stored now, "C" stays.
    if (key == 0 || MSFlexGrid1->TextMatrix(row, colText) == filled)
        MSFlexGrid1->setTextMatrix(row, colText, text);
    clickCell(row, colText);
}

// Returns 0, the heading row, when the key is gone. Testing isStored first matters because the
// entry row's empty key would also convert to 0.
int ProjectCodeListWindow::rowOfKey(qint64 key) const {
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        if (isStored(r) && keyOf(r) == key)
            return r;
    return 0;
}

template <rp::CodeList L>
void ProjectCodeList<L>::fill() {
    FlexGrid *g = MSFlexGrid1;
    // Keeps only the heading row. The old rows and entries go before the list is read, so a read
    // that throws leaves the grid with its heading alone.
    g->setRows(1);
    asRead_.clear();
    for (const rp::CodeEntry<L> &e : rp::listCodeEntries<L>(db::Db::shared())) {
        asRead_.insert_or_assign(e.id(), e);
        g->AddItem(QString());
        const int r = g->Rows() - 1;
        g->setTextMatrix(r, colNo, QString::number(r));
        g->setTextMatrix(r, colText, e.text);
        g->setTextMatrix(r, colId, QString::number(e.id()));
    }
    g->AddItem(QString());
    g->setRow(g->Rows() - 1);
    g->setCol(colText);
}

template <rp::CodeList L>
void ProjectCodeList<L>::save() {
    FlexGrid *g = MSFlexGrid1;
    const int r = g->Row();
    if (r < 1)
        return;
    const QString text = g->TextMatrix(r, colText);
    const db::Db db = db::Db::shared();
    // A key in the row means a change to a stored entry; without one the text becomes a new entry,
    // which must not be empty.
    if (isStored(r)) {
        const auto asRead = asRead_.find(keyOf(r));
        if (asRead == asRead_.end())
            return;
        std::optional<rp::CodeEntry<L>> saved;
        const db::WriteResult result = rp::updateCodeEntry<L>(db, core::actingUser(), asRead->second.image, text, &saved);
        if (!result) {
            afterConflict(result, text, asRead->first, asRead->second.text);
            return;
        }
        showSaved(r, *saved);
    } else if (text.isEmpty()) {
        MsgBox(u(texts_.emptyEntry));
        return;
    } else {
        std::optional<rp::CodeEntry<L>> saved;
        const db::WriteResult result = rp::insertCodeEntry<L>(db, core::actingUser(), text, &saved);
        if (!result) {
            afterConflict(result, text, 0, QString());
            return;
        }
        // The entry row itself turns into the stored entry, and a new blank row follows it. With
        // three entries stored, r is 4: the row gets its key and number 4, and row 5 takes the
        // next entry.
        showSaved(r, *saved);
        g->setTextMatrix(r, colNo, QString::number(r));
        g->AddItem(QString());
    }
    goToEntryRow();
}

// The row of an entry just saved, and what its next write compares: the
// entry as the save wrote it, read inside the save.
template <rp::CodeList L>
void ProjectCodeList<L>::showSaved(int r, const rp::CodeEntry<L> &saved) {
    asRead_.insert_or_assign(saved.id(), saved);
    MSFlexGrid1->setTextMatrix(r, colText, saved.text);
    MSFlexGrid1->setTextMatrix(r, colId, QString::number(saved.id()));
}

template <rp::CodeList L>
void ProjectCodeList<L>::remove() {
    FlexGrid *g = MSFlexGrid1;
    const int r = g->Row();
    if (r < 1 || !isStored(r))
        return;
    const auto asRead = asRead_.find(keyOf(r));
    if (asRead == asRead_.end())
        return;
    // The question quotes the editor's text, which may include typing not yet saved; the delete
    // itself goes by the entry as read.
    if (MsgBox(u("确认要删除[") + Text1->text() + u("]这个") + u(texts_.deleteWhat) + u("?"), dlg::vbYesNo) != dlg::vbYes)
        return;
    const db::WriteResult result = rp::deleteCodeEntry<L>(db::Db::shared(), core::actingUser(), asRead->second.image);
    if (!result) {
        afterConflict(result, g->TextMatrix(r, colText), asRead->first, asRead->second.text);
        return;
    }
    asRead_.erase(asRead);
    g->RemoveItem(r);
    // The rows below have moved up by one and need new numbers. The loop stops short of the last
    // row, the entry row, which carries none: after deleting row 2 of four entries, rows 2 and 3
    // are renumbered and row 4 stays blank.
    for (int i = r; i < g->Rows() - 1; ++i)
        g->setTextMatrix(i, colNo, QString::number(i));
    goToEntryRow();
}

// The template's members are defined in this source file, so other files can link only against the
// lists instantiated here; a further list needs its own line.
template class ProjectCodeList<rp::CodeList::Category>;
template class ProjectCodeList<rp::CodeList::Level>;
