/*
 * Shows one contract's attachments in a grid and lets the user upload, open and delete them
 * through contracts::attachments. The opener sets the contract's number, caption and read-only
 * flag as properties before the window is shown; Form_Activate then reads them and fills the grid.
 * The grid and shown_ hold the same attachments in the same order, and the ID in the grid's last
 * column leads from a chosen row to its entry in shown_. Each change to one must therefore be made
 * to the other. Database errors are caught in the handlers and shown as messages.
 */
#include "contracts/ContractAttachmentsWindow.h"

#include "core/ActingUser.h"

#include "core/ErrorMessages.h"
#include "core/ExportWindow.h"
#include "core/FixedFrame.h"
#include "core/FormKit.h"
#include "core/LogonContext.h"
#include "core/WindowHelpers.h"
#include "platform/db/DbError.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QFileInfo>

namespace ca = contracts::attachments;

namespace {
QString u(const char *text) { return QString::fromUtf8(text); }
}  // namespace

frm合同附件处理::frm合同附件处理() {
    setCaption(u("合同附件处理"));
    core::UseFixedDialogFrame(this, 8400, 6300);
    setMdiChild(false);
    Label1 = kit::label(this, QString(), 120, 120, 8000, 300);
    MSFlexGrid1 = new FlexGrid(this);
    // Five columns against four captions: the fifth holds the attachment's ID and gets width 0 in
    // Form_Activate.
    MSFlexGrid1->setCols(5);
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setFixedRows(1);
    MSFlexGrid1->setFixedCols(1);
    MSFlexGrid1->setFormatString(u("^序|<合同编号       |<文件名                      |<文件类型  |"));
    MSFlexGrid1->setSelectionMode(flexSelectionByRow);
    placeTw(MSFlexGrid1, 120, 480, 8100, 2900);
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });

    Frame1 = new QGroupBox(u("附件信息"), this);
    placeTw(Frame1, 120, 3500, 8100, 1700);
    kit::label(Frame1, u("文件路径"), 150, 330, 900, 300);
    Text1 = kit::textBox(Frame1, 1100, 300, 6300, 300);
    Command5 = kit::button(Frame1, u("…"), 7450, 300, 450, 300);
    kit::label(Frame1, u("文件名"), 150, 780, 900, 300);
    Text2 = kit::textBox(Frame1, 1100, 750, 3500, 300);
    kit::label(Frame1, u("文件类型"), 4800, 780, 900, 300);
    Combo1 = new ComboBox(Frame1);
    // These are only suggestions: Command5_Click puts in whatever extension the file has, and
    // neither the window nor upload checks the type against this list.
    for (const char *t : {"txt", "doc", "xls", "bmp", "jpg", "gif"})
        Combo1->AddItem(u(t));
    Combo1->setText(QString());
    placeTw(Combo1, 5750, 750, 2150, 300);
    ProgressBar1 = new ProgressBar(Frame1);
    placeTw(ProgressBar1, 150, 1230, 7750, 250);

    Command2 = kit::button(this, u("上传"), 2300, 5400, 1300, 400);
    Command1 = kit::button(this, u("打开"), 3750, 5400, 1300, 400);
    Command3 = kit::button(this, u("删除"), 5200, 5400, 1300, 400);
    Command4 = kit::button(this, u("关闭"), 6650, 5400, 1300, 400);
    // Opening waits for a click on an attachment row. Deleting has no such switch and relies on
    // the test of currentId in Command3_Click.
    Command1->setEnabled(false);
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Unload(); });
}

void frm合同附件处理::Form_Load() {
    setFixedSize(designSize());
    CenterInMdi(this);
}

// The opener names the contract by its number, which may hold a blank:
// the caption only shows it.
QString frm合同附件处理::number() const { return property("合同编号").toString(); }

// The order is path, name, type; holdsTypedUpload compares the whole list with uploaded_, so both
// must be built here.
QStringList frm合同附件处理::uploadBoxes() const { return {Text1->text(), Text2->text(), Combo1->Text()}; }

// The boxes keep what was uploaded last: only what differs from it is new.
bool frm合同附件处理::holdsTypedUpload() const {
    // Right after an upload the boxes equal uploaded_ and the answer is false; changing just the
    // name makes it true. Three empty boxes are false as well, whatever was uploaded before.
    const QStringList now = uploadBoxes();
    return now != uploaded_ && now != QStringList{QString(), QString(), QString()};
}

void frm合同附件处理::Form_Activate() {
    // The properties are read here and not in the constructor, because the opener can set them
    // only once the window exists.
    if (const QVariant caption = property("Label1"); caption.isValid())
        Label1->setText(caption.toString());
    const bool readOnly = property("ReadOnly").toBool();
    Command2->setVisible(!readOnly);
    Command3->setVisible(!readOnly);
    // The list is read again from the database at each activation, which also renews the images
    // that deletions rely on.
    FillAttachmentGrid();
    MSFlexGrid1->setColWidth(4, 0);
}

void frm合同附件处理::addRow(const ca::Attachment &a) {
    shown_.push_back(a);
    // The row count before growing is the new row's index: with only the heading it is 1, so the
    // first attachment gets row 1 and 序 1 and sits at shown_[0].
    const int row = MSFlexGrid1->Rows();
    MSFlexGrid1->setRows(row + 1);
    const QStringList cells{QString::number(row), a.number, a.name, a.type, QString::number(a.id)};
    for (int c = 0; c < cells.size(); ++c)
        MSFlexGrid1->setTextMatrix(row, c, cells[c]);
    // Makes the added row the current one, so currentId then answers with its ID.
    MSFlexGrid1->setRow(row);
    WidenGridColumnsToText(MSFlexGrid1, {0, 1, 2, 3});
}

void frm合同附件处理::FillAttachmentGrid() {
    // Grid and shown_ are emptied together before the read, so a failed read leaves both empty and
    // still in step.
    MSFlexGrid1->setRows(1);
    shown_.clear();
    try {
        for (const ca::Attachment &a : ca::list(db::Db::shared(), number()))
            addRow(a);
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
    }
}

qint64 frm合同附件处理::currentId() const {
    // Returns 0 when no attachment is chosen: on the heading row, on a row outside the grid, or
    // when the ID cell holds no number. Callers treat 0 as nothing to do.
    const int row = MSFlexGrid1->Row();
    bool ok = false;
    const qint64 id = row >= 1 && row < MSFlexGrid1->Rows() ? MSFlexGrid1->TextMatrix(row, 4).toLongLong(&ok) : 0;
    return ok ? id : 0;
}

void frm合同附件处理::MSFlexGrid1_Click() {
    if (currentId() == 0)
        return;
    // Stretches the selection to the last column, so the whole row is marked.
    MSFlexGrid1->setColSel(MSFlexGrid1->Cols() - 1);
    Command1->setEnabled(true);
}

void frm合同附件处理::Command5_Click() {
    const QString path = dlg::GetOpenFileName(u("选择文件"), QString(), u("所有文件 (*.*)"));
    Text1->setText(path);
    // A cancelled dialog empties the path box but leaves name and type as they were.
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    // The split is at the first dot: 合同.v2.doc gives the name 合同 and the type v2.doc. Joining them
    // again with a dot, as writeOut does, restores the full file name.
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        // Without a dot there is no type to take, so the type box keeps its text and the user
        // fills it in.
        Text2->setText(name);
        return;
    }
    Text2->setText(name.left(dot));
    Combo1->setText(name.mid(dot + 1));
}

void frm合同附件处理::Command2_Click() {
    // Checked in this order; the first blank box gets its message and the focus. Trimming serves
    // the test only, and the text goes to the upload as typed.
    const struct {
        QWidget *box;
        QString text, message;
    } required[] = {{Text1, Text1->text(), u("请输入文件路径！")},
                    {Text2, Text2->text(), u("请输入文件名！")},
                    {Combo1, Combo1->Text(), u("请选择文件类型！")}};
    for (const auto &r : required)
        if (r.text.trimmed().isEmpty()) {
            core::showProgramNamed(r.message);
            r.box->setFocus();
            return;
        }
    // ID 0 and no image mark an attachment that is not stored yet; upload takes only number, name
    // and type from it.
    const ca::Attachment a{0, number(), Text2->text(), Combo1->Text(), std::nullopt};
    const ca::Progress progress{[this](int max) {
                                    ProgressBar1->setMin(0);
                                    ProgressBar1->setMax(max);
                                    ProgressBar1->setValue(0);
                                },
                                [this](int value) { ProgressBar1->setValue(value); }};
    try {
        // The row as the upload stored it, read inside it: the image its
        // deletion holds.
        ca::Attachment stored;
        const db::WriteResult r = ca::upload(db::Db::shared(), core::actingUser(), a, Text1->text(), progress, &stored);
        // When the upload did not succeed the boxes stay as typed, so the user can correct them
        // and try again.
        if (!kit::tellResult(r, u("合同") + a.number, dlg::vbInformation, core::programName()))
            return;
        // The new row is added from what upload read back, without listing the contract again. Its
        // image lets it be deleted straight away.
        if (stored.image)
            addRow(stored);
        // Recorded only after success, so that a failed upload still counts as typed input when
        // the window is reopened for another contract.
        uploaded_ = uploadBoxes();
        core::showProgramNamed(u("文件上传成功！"));
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
    }
}

void frm合同附件处理::Command1_Click() {
    const qint64 id = currentId();
    if (id == 0)
        return;
    try {
        // Opening goes by the ID alone and compares no image, since it changes nothing in the
        // database.
        const QString path = ca::writeOut(db::Db::shared(), id);
        if (!path.isEmpty())
            core::openWrittenFile(path);
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
    }
}

void frm合同附件处理::Command3_Click() {
    const qint64 id = currentId();
    if (id == 0)
        return;
    if (dlg::MsgBox(u("确定要删除吗？"), dlg::vbYesNo | dlg::vbExclamation, core::programName()) != dlg::vbYes)
        return;
    try {
        // One another workstation deleted already is gone as asked.
        const auto shown = std::find_if(shown_.begin(), shown_.end(), [id](const ca::Attachment &a) { return a.id == id; });
        // The result decides what happens to the row. A refusal keeps it, a change made meanwhile
        // reloads the list, and a deletion or an attachment already gone both go on to take it off
        // the grid.
        const db::WriteResult r = shown != shown_.end() && shown->image
                                      ? ca::remove(db::Db::shared(), core::actingUser(), *shown->image)
                                      : db::WriteResult::gone();
        if (r.kind == db::WriteResult::Kind::Refused) {
            core::showProgramNamed(r.reason);
            return;
        }
        if (r.kind == db::WriteResult::Kind::ChangedMeanwhile) {
            kit::tellResult(r, u("附件"), dlg::vbInformation, core::programName());
            // The images in shown_ are out of date now; reloading lets the user decide again on
            // the attachment as it stands.
            FillAttachmentGrid();
            return;
        }
        // Erased from shown_ here and from the grid below, which keeps the two in step.
        if (shown != shown_.end())
            shown_.erase(shown);
    } catch (const db::DbError &e) {
        core::showProgramNamedDescription(e);
        return;
    }
    // Fewer than three rows means the heading and at most one attachment, so cutting back to the
    // heading removes it.
    if (MSFlexGrid1->Rows() < 3) {
        MSFlexGrid1->setRows(1);
    } else {
        MSFlexGrid1->RemoveItem(MSFlexGrid1->Row());
        // 序 follows the row's position: after row 2 of 3 is removed, the old row 3 moves up and
        // its number changes from 3 to 2. The next addRow then numbers on without a gap.
        for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
            MSFlexGrid1->setTextMatrix(r, 0, QString::number(r));
    }
    Text2->clear();
    Combo1->setText(QString());
}

namespace contracts {

frm合同附件处理 *contractAttachments(const QString &number, const QString &name, bool readOnly) {
    if (isFormLoaded<frm合同附件处理>()) {
        frm合同附件处理 *open = form<frm合同附件处理>();
        // An upload typed for another contract is not thrown away unasked.
        if (open->holdsTypedUpload() && !kit::mayDiscardInput(u("合同%1的附件").arg(open->number())))
            return nullptr;
        // Unloaded so that the boxes, the grid and uploaded_ of the previous contract do not carry
        // over to the next one.
        open->Unload();
    }
    auto *w = form<frm合同附件处理>();
    // Must be set before the window is activated, as Form_Activate lists the attachments of this
    // number and uploads are stored under it.
    w->setProperty("合同编号", number);
    w->setProperty("Label1", number + QLatin1Char(' ') + name);
    w->setProperty("ReadOnly", readOnly);
    return w;
}

}  // namespace contracts
