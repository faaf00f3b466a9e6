/*
 * Lets a user page through the receipts of one reimbursement line, edit them, add new ones and
 * delete them. Activation reads the list and the line handle from the database and shows the first
 * receipt; position_ then says which slot is on screen, with one past the last meaning a new
 * receipt. The boxes are filled through shown_, which holds the receipt as read, while remembered_
 * holds the texts that later typing is compared with. Stepping first offers to save changed texts,
 * and a save replaces the list, the handle and both copies together. A conflict with a stored
 * receipt reads the list again.
 */
#include "reimbursement/AttachmentsWindow.h"

#include "platform/db/TextLengths.h"

#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/KeyFilters.h"
#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "reimbursement/PurchaseDetailsWindow.h"

#include <QApplication>
#include <algorithm>

namespace rt = reimbursement;
using dlg::MsgBox;

namespace {

// The values index Text1, and the label of field i is Label1[i + 1]. fNotes has no line edit, so
// Text1[11] stays null and loops over the array must skip it; the notes live in Text1Notes.
enum Field : int {
    fIssuer = 0, fProject = 1, fProduct = 2, fModel = 3, fMemo = 4, fQuantity = 5, fPrice = 6, fAmount = 7,
    fBills = 8, fBillNo = 9, fContract = 10, fNotes = 11, fPurchase = 12,
};

const QString kNewEntry = QStringLiteral("您可以输入新的附件内容");
const QString kEmptyCounter = QStringLiteral("第 0 份  共 0 份  票据张数合计：0");

// Runs a database action; a failure shows the numbered error and gives false.
bool attempt(const std::function<void()> &action) {
    // Only DbError is caught here; another exception passes through to the caller. What the action
    // had assigned before the error stays assigned, so actions assign their results last.
    try {
        action();
        return true;
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
        return false;
    }
}

// Text that Money::parse cannot read counts as zero too, so one test covers a missing, an
// unreadable and a zero entry.
bool readsAsZero(const QString &text) {
    const std::optional<Money> m = Money::parse(text);
    return !m || m->isZero();
}

}  // namespace

// The order matters: the cost-sharing panel copies the geometry of Frame1, and the receipt
// declaration and the event connections use boxes that must exist by then.
frm报销单附件::frm报销单附件() {
    setCaption(QStringLiteral("附件信息"));
    setMdiChild(false);  // a dialog of its own, in the middle of the screen
    buildFields();
    buildButtons();
    buildCostSharing();
    declareShownReceipt();
    connectEvents();
    resize(tw(8250), tw(7200));
}

QLineEdit *frm报销单附件::fieldBox(int index) const { return Text1[index]; }

void frm报销单附件::buildFields() {
    Label1[13] = kit::label(this, QStringLiteral("附件份数："), 180, 150);
    kit::styleLabel(Label1[13], RGB(0, 0, 255), 0, true);
    labCount = kit::label(this, QString(), 1350, 90, 6600, 480);
    kit::styleLabel(labCount, RGB(0, 0, 255), 0, true);

    Frame1 = new QGroupBox(this);
    placeTw(Frame1, 120, 600, 7980, 5700);
    const auto fieldLabel = [this](int index, const char *caption, int left, int top) {
        Label1[index] = kit::label(Frame1, QString::fromUtf8(caption), left, top + 45);
    };
    fieldLabel(0, "附件类型", 150, 240);
    Combo1 = new ComboBox(Frame1);
    for (const char *t : {"发票", "收据", "合同", "其他"})
        Combo1->AddItem(QString::fromUtf8(t));
    Combo1->setText(QStringLiteral("发票"));
    placeTw(Combo1, 1200, 240, 2400, 315);

    // The column a text box is saved to, so that a text too long for it is
    // refused naming the box the user typed it into.
    struct Place { int index; const char *caption; int left, top, width; const char *column; };
    const Place places[] = {
        {fIssuer, "出票单位", 150, 660, 6600, "出票单位"},  {fProject, "项    目", 150, 1080, 6600, "项目"},
        {fProduct, "品    名", 150, 1500, 6600, "品名"},     {fModel, "型号规格", 150, 1920, 6600, "型号"},
        {fQuantity, "数    量", 150, 2340, 2400, nullptr},   {fPrice, "单    价", 4050, 2340, 2700, nullptr},
        {fAmount, "金    额", 150, 2760, 2400, nullptr},     {fMemo, "签 报 号", 4050, 2760, 2700, "签报号"},
        {fBills, "票据数量", 150, 3180, 2400, nullptr},      {fBillNo, "票据编号", 4050, 3180, 2700, "票据编号"},
        {fContract, "合同编号", 150, 3600, 4200, "合同编号"},
    };
    // A column is registered for the free-text boxes only; the four numeric ones carry nullptr.
    // The blanks that pad a caption on screen are removed for the registered name, so "项    目"
    // becomes "项目".
    for (const Place &p : places) {
        fieldLabel(p.index + 1, p.caption, p.left, p.top);
        Text1[p.index] = kit::textBox(Frame1, p.left + 1050, p.top, p.width, 315);
        if (p.column)
            db::nameColumnBox(QStringLiteral("报销附件"), QString::fromUtf8(p.column),
                              QString::fromUtf8(p.caption).remove(QLatin1Char(' ')));
    }
    for (int i : {fQuantity, fPrice, fAmount, fBills})
        Text1[i]->setAlignment(Qt::AlignRight);
    Command6 = kit::button(Frame1, QStringLiteral("浏览合同信息"), 5520, 3570, 1980, 375);

    // The purchase row lies over the contract row.
    Picture1 = new PictureBox(Frame1);
    // Without a border and placed at the height of the contract row, the box hides the contract
    // number and its button whenever it is visible. Its children appear and vanish with it.
    Picture1->setBorderStyle(0);
    placeTw(Picture1, 150, 3570, 7500, 390);
    Label1[14] = kit::label(Picture1, QStringLiteral("采购单编号"), 0, 75);
    Text1[fPurchase] = kit::textBox(Picture1, 1050, 30, 4200, 315);
    // Locked for good: the order number is shown here but never saved, and the loop in activate()
    // stops before this box.
    Text1[fPurchase]->setReadOnly(true);
    Command8 = kit::button(Picture1, QStringLiteral("查看"), 5370, 0, 1200, 375);
    Picture1->hide();

    Label1[12] = kit::label(Frame1, QStringLiteral("备    注"), 150, 4065);
    Text1Notes = new QPlainTextEdit(Frame1);
    Text1Notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    placeTw(Text1Notes, 1200, 4020, 6600, 1500);
}

void frm报销单附件::buildButtons() {
    Command1 = kit::button(this, QStringLiteral("&<上一张"), 120, 6480, 1400, 420);
    Command2 = kit::button(this, QStringLiteral("下一张&>"), 1620, 6480, 1400, 420);
    Command3 = kit::button(this, QStringLiteral("保存"), 3720, 6480, 1200, 420);
    Command5 = kit::button(this, QStringLiteral("删除"), 5020, 6480, 1200, 420);
    Command4 = kit::button(this, QStringLiteral("退出"), 6900, 6480, 1200, 420);
}

void frm报销单附件::buildCostSharing() {
    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    // Same place and size as the receipt frame, so showing the panel and raising it covers the
    // receipt without moving anything.
    Frame2->setGeometry(Frame1->geometry());
    kit::label(Frame2, QStringLiteral("分摊说明"), 150, 240);
    Text2 = new QPlainTextEdit(QStringLiteral("Text2"), Frame2);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    placeTw(Text2, 1200, 240, 6600, 1200);
    MSFlexGrid2 = new FlexGrid(Frame2);
    MSFlexGrid2->setObjectName(QStringLiteral("MSFlexGrid2"));
    // The marks before the headings align the columns: ^ centred, < left, > right. The third
    // heading is blank because showCostSharing sets it for each caller.
    MSFlexGrid2->setFormatString(QStringLiteral("^序  |<部门                        |>                |>金额            "));
    MSFlexGrid2->setRows(1);
    placeTw(MSFlexGrid2, 150, 1560, 7650, 3480);
    Command7 = kit::button(Frame2, QStringLiteral("退出"), 6600, 5130, 1200, 420);
    Frame2->hide();
}

void frm报销单附件::showCostSharing(const QString &note, const QString &valueHeading, const std::vector<Share> &shares) {
    Text2->setPlainText(note);
    // Cutting the grid back to its heading row drops the shares of an earlier call, so the panel
    // can be filled repeatedly. Each share then becomes one tab-separated row, numbered from 1.
    MSFlexGrid2->setRows(1);
    MSFlexGrid2->setTextMatrix(0, 2, valueHeading);
    int n = 0;
    for (const Share &s : shares)
        MSFlexGrid2->AddItem(QStringList{QString::number(++n), s.department, s.value, s.amount}.join(QLatin1Char('\t')));
    Frame2->show();
    Frame2->raise();
}

void frm报销单附件::connectEvents() {
    const auto on = [this](QPushButton *b, void (frm报销单附件::*handler)()) {
        QObject::connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    on(Command1, &frm报销单附件::Command1_Click);
    on(Command2, &frm报销单附件::Command2_Click);
    on(Command3, &frm报销单附件::Command3_Click);
    on(Command5, &frm报销单附件::Command5_Click);
    on(Command6, &frm报销单附件::Command6_Click);
    on(Command8, &frm报销单附件::Command8_Click);
    QObject::connect(Command4, &QPushButton::clicked, this, [this] { Unload(); });
    // Leaving the cost-sharing panel closes the whole window, as the other exit button does; it
    // does not go back to the receipts.
    QObject::connect(Command7, &QPushButton::clicked, this, [this] { Unload(); });
    // The notes index has no line edit to attach to, and in the multi-line notes box Enter keeps
    // its ordinary meaning.
    for (int i = 0; i <= fPurchase; ++i) {
        if (i != fNotes)
            installKeyRules(i);
    }
    events::onLostFocus(Text1[fAmount], [this] {
        // An amount of more than two decimals is left as typed, for 保存 to refuse.
        if (const std::optional<Money> m = Money::parseTyped(Text1[fAmount]->text()))
            Text1[fAmount]->setText(m->toPlain());
    });
}

// Enter moves on as Tab does; in 金额 and 票据数量 only digits, Backspace and
// (in 金额, once) "." are taken, and a refused key moves on as well.
void frm报销单附件::installKeyRules(int index) {
    QLineEdit *box = Text1[index];
    if (index == fAmount || index == fBills)
        core::typePastes(box);
    // The handler changes the key through its reference: setting it to 0 swallows it. Codes 8 and
    // 13 are Backspace and Enter. With "12.5" in the amount box a second "." finds a point already
    // there, is refused, and the focus moves on to the memo box.
    events::onKeyPress(box, [this, box, index](int &key) {
        bool refused = false;
        if (index == fAmount || index == fBills) {
            const bool digit = key >= '0' && key <= '9';
            const bool point = key == '.' && index == fAmount && !box->text().contains(QLatin1Char('.'));
            refused = !(digit || point || key == 8);
        }
        if (key == 13 || refused) {
            // The walk follows the screen rather than the enum, so the memo, index 4, comes after
            // the amount, index 7. From the last entry, or from a box not in the list such as the
            // purchase order, the focus goes to the notes.
            key = 0;
            // The next field in the order of the screen.
            static const int order[] = {fIssuer, fProject, fProduct, fModel, fQuantity, fPrice, fAmount,
                                        fMemo,   fBills,   fBillNo,  fContract};
            const int *at = std::find(std::begin(order), std::end(order), index);
            if (at != std::end(order) && at + 1 != std::end(order))
                Text1[*(at + 1)]->setFocus();
            else
                Text1Notes->setFocus();
        }
    });
}

// A property that was never set reads as 0, here and in formId().
qint64 frm报销单附件::lineId() const { return property("lineId").toLongLong(); }
qint64 frm报销单附件::formId() const { return property("formId").toLongLong(); }

void frm报销单附件::Form_Activate() { activate(); }

void frm报销单附件::activate() {
    // Whether the window is locked is decided anew at each activation from Tag, so fields and
    // buttons are set in both directions. An instance shown read-only once can be used for editing
    // next time.
    const bool readOnly = isReadOnly();
    for (int i = 0; i < fPurchase; ++i) {
        // Index 11 is null, hence the test.
        if (Text1[i])
            Text1[i]->setReadOnly(readOnly);
    }
    Text1Notes->setReadOnly(readOnly);
    Command3->setVisible(!readOnly);
    Command5->setVisible(!readOnly);
    Combo1->setEnabled(!readOnly);
    读取附件清单();
    position_ = 1;
    // Clearing comes before the test for an empty list, so that with no receipts the boxes and
    // remembered_ already stand as the new-entry slot, and with position_ at 1 a save adds.
    清空附件内容();
    if (receipts_.empty()) {
        labCount->setText(kNewEntry + QLatin1Char('\n') + kEmptyCounter);
        return;
    }
    显示附件内容(1);
    showCounter();
}

void frm报销单附件::读取附件清单() {
    // The members are assigned only after the load has returned, so after a database error the
    // former receipts and their line handle stay together.
    attempt([this] {
        rt::LineReceipts read = rt::loadReceipts(db::Db::shared(), lineId());
        receipts_ = std::move(read.receipts);
        line_ = std::move(read.line);
    });
}

void frm报销单附件::showCounter() {
    labCount->setText(QStringLiteral("第 %1 份  共 %2 份  票据张数合计：%3")
                          .arg(position_)
                          .arg(receipts_.size())
                          .arg(rt::billTotal(receipts_)));
}

// The boxes of a receipt. A purchase row belongs to a receipt of a purchase
// order and covers the contract row only on it.
void frm报销单附件::declareShownReceipt() {
    shown_.choice(Combo1, &rt::Receipt::type);
    shown_.text(Text1[fIssuer], &rt::Receipt::issuer);
    shown_.text(Text1[fProject], &rt::Receipt::project);
    shown_.text(Text1[fProduct], &rt::Receipt::product);
    shown_.text(Text1[fModel], &rt::Receipt::model);
    shown_.text(Text1[fMemo], &rt::Receipt::memo);
    shown_.text(Text1[fQuantity], &rt::Receipt::quantity);
    shown_.text(Text1[fPrice], &rt::Receipt::price);
    shown_.text(Text1[fAmount], &rt::Receipt::amount);
    shown_.text(Text1[fBills], &rt::Receipt::bills);
    shown_.text(Text1[fBillNo], &rt::Receipt::billNo);
    shown_.text(Text1[fContract], &rt::Receipt::contract);
    shown_.text(Text1Notes, &rt::Receipt::notes);
    shown_.text(Text1[fPurchase], &rt::Receipt::purchaseOrder);
    // The callback gets null for the empty slot, which shows the contract row with its button
    // disabled. While the purchase row covers the button, its state is left alone.
    shown_.other([this](const rt::Receipt *r) {
        const bool purchase = r && !r->purchaseOrder.isEmpty();
        Picture1->setVisible(purchase);
        if (!purchase)
            Command6->setEnabled(r && !r->contract.isEmpty());
    });
}

// The empty slot: no receipt, every box empty but the type, which a new
// receipt is offered as the one shown last.
void frm报销单附件::清空附件内容() {
    // The type is taken out before remembered_ is reset and then put into both the box and
    // remembered_. The two agree afterwards, so isChanged() reports nothing until the user types.
    const QString type = remembered_.type;
    shown_.showNone();
    Combo1->setText(type);
    remembered_ = rt::Receipt();
    remembered_.type = type;
    remembered_.bills.clear();
}

void frm报销单附件::显示附件内容(int position) {
    // Positions count from 1. One outside the list leaves the boxes and remembered_ untouched, so
    // callers clear first and may pass the new-entry position.
    if (position < 1 || position > int(receipts_.size()))
        return;
    shown_.show(receipts_[size_t(position - 1)]);
    remember();
}

rt::Receipt frm报销单附件::typed() const {
    // ID, image and the purchase fields are left at their defaults. saveShown() adds the first two
    // for a stored receipt; the purchase fields are never written.
    rt::Receipt r;
    r.type = Combo1->Text();
    r.issuer = Text1[fIssuer]->text();
    r.project = Text1[fProject]->text();
    r.product = Text1[fProduct]->text();
    r.model = Text1[fModel]->text();
    r.memo = Text1[fMemo]->text();
    r.quantity = Text1[fQuantity]->text();
    r.price = Text1[fPrice]->text();
    r.amount = Text1[fAmount]->text();
    r.bills = Text1[fBills]->text();
    r.billNo = Text1[fBillNo]->text();
    r.contract = Text1[fContract]->text();
    r.notes = Text1Notes->toPlainText();
    return r;
}

void frm报销单附件::remember() { remembered_ = typed(); }

bool frm报销单附件::isChanged() const {
    // Texts are compared exactly as typed, so "5.0" against "5.00" or an added blank is a change.
    // ID, image and purchase fields are left out because typed() does not fill them.
    const rt::Receipt t = typed(), &m = remembered_;
    return t.type != m.type || t.issuer != m.issuer || t.project != m.project || t.product != m.product ||
           t.model != m.model || t.memo != m.memo || t.quantity != m.quantity || t.price != m.price ||
           t.amount != m.amount || t.bills != m.bills || t.billNo != m.billNo || t.contract != m.contract ||
           t.notes != m.notes;
}

bool frm报销单附件::saveShown() {
    rt::Receipt r = typed();
    // The receipt the fields were filled from, compared as read then; a new
    // one on the entry slot.
    const bool adding = position_ > int(receipts_.size());
    // The stored image goes along so that the write can tell whether the receipt changed since it
    // was read. Without an image the call would count as adding a new receipt, so the save stops
    // instead.
    if (!adding) {
        if (!shown_.hasImage())
            return false;
        r.id = shown_.row().id;
        r.image = shown_.row().image;
    }
    // This is the answer when line_ is empty: the action then runs without writing, and the user
    // is told that the line is gone.
    db::WriteResult result = db::WriteResult::gone(QStringLiteral("报销单明细"));
    rt::LineReceipts saved;
    if (!attempt([&] {
            if (line_)
                result = rt::saveReceipt(db::Db::shared(), core::actingUser(), *line_, r, &saved);
        }))
        return false;
    if (!result) {
        // A refusal over the amount is handled apart, because the user can mend it at once in that
        // box. Other failures go through the common message.
        if (result.kind == db::WriteResult::Kind::Refused && rt::isAmountProblem(result.reason)) {
            MsgBox(result.reason);
            Text1[fAmount]->setFocus();
            return false;
        }
        kit::tellResult(result, QStringLiteral("附件"), dlg::vbOKOnly);
        // The stored state is put on screen, but the result is still false, so a caller about to
        // step to another receipt stays here.
        if (kit::isConflict(result))
            showStoredReceipt();
        return false;
    }
    // The receipts as this save left them, read inside it: the boxes show
    // the saved receipt and hold its image for the next save.
    const qint64 id = result.value.toLongLong();
    receipts_ = std::move(saved.receipts);
    line_ = std::move(saved.line);
    // The position is looked up by ID, as the fresh list may differ from the old one. A new
    // receipt found at index 2 becomes position 3, and from then on a save overwrites it.
    for (size_t i = 0; i < receipts_.size(); ++i) {
        if (receipts_[i].id == id) {
            position_ = int(i) + 1;
            shown_.showSaved(receipts_[i]);
        }
    }
    remember();
    showCounter();
    return true;
}

// After "changed meanwhile": the receipts as stored, the one shown kept by
// its key with what the user typed over values nobody changed; gone, the
// empty slot; a new receipt refused, the first receipt as on opening.
void frm报销单附件::showStoredReceipt() {
    // No stored receipt is held, so there is no key to search by and the window starts over.
    if (!shown_.holds()) {
        activate();
        return;
    }
    读取附件清单();
    const int i = shown_.indexIn(receipts_);
    if (i < 0) {
        // One past the end makes saveShown() treat whatever is typed next as a new receipt.
        position_ = int(receipts_.size()) + 1;
        if (isReadOnly())
            清空附件内容();
        else
            showNewEntrySlot();
        return;
    }
    position_ = i + 1;
    shown_.showStoredFrom(receipts_);
    // What the stored receipt shows, so that the typing kept is a change to save.
    remembered_ = receipts_[size_t(i)];
    showCounter();
}

void frm报销单附件::Command3_Click() {
    // Checked before any database work; the finer rules on the amount are applied by saveReceipt.
    if (readsAsZero(Text1[fAmount]->text())) {
        MsgBox(rt::kAmountRequired);
        Text1[fAmount]->setFocus();
        return;
    }
    saveShown();
}

bool frm报销单附件::askToSaveChanges() {
    if (!isChanged())
        return true;
    // True means that the move may go on. Answering no returns true as well, and the caller then
    // replaces the typed texts.
    if (MsgBox(QStringLiteral("是否要保存修改后的数据？"), dlg::vbYesNo | dlg::vbExclamation) != dlg::vbYes)
        return true;
    if (readsAsZero(Text1[fAmount]->text())) {
        MsgBox(rt::kAmountRequired);
        Text1[fAmount]->setFocus();
        return false;
    }
    // Stepping away with a save also asks for a bill count other than zero, which the save button
    // does not.
    if (readsAsZero(Text1[fBills]->text())) {
        MsgBox(QStringLiteral("必须输入票据张数"));
        Text1[fBills]->setFocus();
        return false;
    }
    return saveShown();
}

void frm报销单附件::Command1_Click() {
    if (receipts_.empty()) {
        清空附件内容();
        labCount->setText(kEmptyCounter);
        position_ = 1;
        return;
    }
    if (!askToSaveChanges())
        return;
    // Computed after the question, since a save may have moved position_. On the first receipt it
    // stays at 1 and that receipt is shown again.
    position_ = std::max(1, position_ - 1);
    清空附件内容();
    显示附件内容(position_);
    showCounter();
}

void frm报销单附件::showNewEntrySlot() {
    // position_ is not touched here: the caller must already have set it one past the last
    // receipt, which is what marks a save as an addition.
    清空附件内容();
    labCount->setText(kNewEntry);
}

void frm报销单附件::Command2_Click() {
    if (!askToSaveChanges())
        return;
    // The count is taken after the question because saving a new receipt lengthens the list. With
    // two stored and a third just saved at position 3, n is 3 and the step leads to the empty slot
    // 4.
    const int n = int(receipts_.size());
    position_ = std::min(position_ + 1, n + 1);
    if (position_ <= n) {
        清空附件内容();
        显示附件内容(position_);
        showCounter();
    } else if (!isReadOnly()) {
        showNewEntrySlot();
    }
}

void frm报销单附件::Command5_Click() {
    if (receipts_.empty())
        return;
    if (MsgBox(QStringLiteral("是否要删除当前的附件？"), dlg::vbYesNo | dlg::vbExclamation) != dlg::vbYes)
        return;
    // The new-entry slot has no stored receipt to delete. Past this test position_ lies within the
    // list, which the erase below relies on.
    if (position_ > int(receipts_.size()))
        return;
    db::WriteResult result = db::WriteResult::gone(QStringLiteral("附件"));
    if (!attempt([&] {
            if (line_ && shown_.holds())
                result = rt::deleteReceipt(db::Db::shared(), core::actingUser(), *line_, shown_.image());
        }))
        return;
    // Gone counts as success, since the receipt no longer exists either way. Any other refusal
    // reads the list again and starts at the first receipt.
    if (!result && result.kind != db::WriteResult::Kind::Gone) {
        kit::tellResult(result, QStringLiteral("附件"), dlg::vbOKOnly);
        activate();
        return;
    }
    receipts_.erase(receipts_.begin() + (position_ - 1));
    // The receipt before the deleted one is shown. Deleting the first of two keeps position 1, now
    // the former second; deleting the sole one leaves 1 above a size of 0, which is the new-entry
    // slot.
    position_ = std::max(1, position_ - 1);
    if (position_ <= int(receipts_.size())) {
        清空附件内容();
        显示附件内容(position_);
        showCounter();
    } else if (!isReadOnly()) {
        showNewEntrySlot();
    }
}

void frm报销单附件::Command6_Click() {
    const QString contract = Text1[fContract]->text();
    if (contract.trimmed().isEmpty())
        return;
    Form *viewer = windows::open(QStringLiteral("frm合同信息浏览"));
    // The viewer is opened by its registered name, and null is taken to mean that it is not
    // installed.
    if (!viewer) {
        MsgBox(QStringLiteral("该功能尚未安装"), dlg::vbInformation);
        return;
    }
    // The viewer shows the contract whose number it is given, locked.
    viewer->Tag = QStringLiteral("浏览");
    viewer->setProperty("合同编号", contract);
    viewer->Show(vbModal);
    activate();
}

void frm报销单附件::Command8_Click() {
    Frm物资采购报销详细信息 *details = form<Frm物资采购报销详细信息>();
    details->setFormId(formId());
    details->Show(vbModal);
    activate();
}

namespace reimbursement {
frm报销单附件 *attachmentsFor(qint64 lineId, qint64 formId, const QString &tag) {
    // Nothing is loaded from the database here. The three parameters may be set in any order, but
    // before the window is shown, because activation reads them.
    frm报销单附件 *f = form<frm报销单附件>();
    f->Tag = tag;
    f->setProperty("lineId", lineId);
    f->setProperty("formId", formId);
    return f;
}
}  // namespace reimbursement
