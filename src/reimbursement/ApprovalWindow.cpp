/*
 * Runs the approval window: it lists the steps awaiting the logged-in user, shows a chosen form as
 * a read-only voucher, and hands a saved opinion, an agreement or a rejection to the write
 * functions of reimbursement. showInTray fills inTray_, whose order the grid rows follow; choosing
 * a row sets pickedForm_, and 审批 reads that form into shown_. shown_ carries the step's image,
 * which each write compares with the stored row, so it is replaced after a save and dropped when
 * another row is chosen. After a decision, or a refusal because the step changed or is no longer
 * the user's, the panels close and the in-tray is read again, keeping the form picked if it is
 * still listed.
 */
#include "reimbursement/ApprovalWindow.h"

#include "core/ChineseCapitals.h"
#include "core/Connection.h"
#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/LogonContext.h"
#include "core/UserStatusBar.h"
#include "funds/PictureButtons.h"
#include "platform/db/DbError.h"
#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"
#include "reimbursement/ApprovalPhrases.h"
#include "reimbursement/ApprovalRecords.h"
#include "reimbursement/PhrasesWindow.h"

#include <QFontMetrics>
#include <QSignalBlocker>

namespace rb = reimbursement;
using dlg::MsgBox;

namespace {

// The window's literals are UTF-8, so Chinese text goes through here rather than through a
// conversion that depends on the platform's locale.
QString u(const char *s) { return QString::fromUtf8(s); }

// The voucher, history and balance panels, in twips.
constexpr int kPanelWidth = 11400;
// Leaves room for the opinion panel at the foot of the voucher: that starts at 5700 and is 3000
// high, so it ends at 8700.
constexpr int kPanelHeight = 8850;
constexpr int kBarHeight = 600;
constexpr int kTrayTop = 450;
// Also the base from which MSFlexGrid4_Click places the attachment button, which lies on the panel
// and not in the grid.
constexpr int kLinesTop = 1500;
constexpr int kLinesWidth = 10300;
constexpr int kLinesHeight = 2600;  // a heading and seven lines without scrolling
constexpr int kBodyLines = 7;  // the voucher shows at least seven line rows

const QString kSystemTitle = QStringLiteral("系统提示");
const QString kAttachmentsWindow = QStringLiteral("frm报销单附件");

// Starts hidden, because the panels lie over the in-tray and over one another; the handler that
// needs one shows it and raises it.
PictureBox *panel(QWidget *parent, int width, int height) {
    auto *p = new PictureBox(parent);
    p->setBorderStyle(1);
    p->setBackColor(vbButtonFace);
    p->resize(tw(width), tw(height));
    p->hide();
    return p;
}

QLineEdit *shownField(QWidget *parent, int left, int top, int width) {
    QLineEdit *box = kit::textBox(parent, left, top, width, 300);
    box->setReadOnly(true);  // shown only: nothing typed here is stored
    return box;
}

// Columns from `hiddenFrom` on get width 0 but keep their text, so a row can carry values the user
// does not see, such as the id of a history step.
void formatGrid(FlexGrid *g, const QString &format, int hiddenFrom) {
    g->setFormatString(format);
    for (int c = 0; c < g->Cols(); ++c)
        g->setFixedAlignment(c, flexAlignCenterCenter);
    for (int c = hiddenFrom; c < g->Cols(); ++c)
        g->setColWidth(c, 0);
    g->setSelectionMode(flexSelectionByRow);
}

}  // namespace

// The voucher is built before the opinion panel, which is a child of Picture11. The size is set
// last because layoutWindow places the status bar, the panels and the in-tray, and needs them to
// exist.
Frm报销审批处理::Frm报销审批处理() {
    setCaption(u("报销审批处理"));
    buildInTray();
    buildVoucher();
    buildOpinionPanel();
    buildHistoryPanel();
    buildBalancePanel();
    StatusBar2 = core::addUserStatusBar(this);
    resize(tw(15000), tw(10500));
}

void Frm报销审批处理::buildInTray() {
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(12);
    Label1_2 = kit::label(this, u("您请审批的报销单"), bold, 120, 90);
    Label1_3 = kit::label(this, u("共有 0 张"), 2900, 120, 2400, 300);
    MSFlexGrid2 = new FlexGrid(this);
    MSFlexGrid2->setCols(kInTrayCols);
    MSFlexGrid2->setFixedCols(1);
    formatGrid(MSFlexGrid2,
               u("^序|^部门|^报销人|^报销单编号|^报销日期|<摘  要|^报销类别|^付款方式|>金额|||"), colFormId);
    // One width for each column before colFormId; a visible column added there needs its width
    // here too, as the loop below runs to colFormId.
    const int widths[] = {500, 1600, 1000, 1700, 1200, 3000, 1100, 1400, 1400};
    for (int c = 0; c < colFormId; ++c)
        MSFlexGrid2->setColWidth(c, widths[c]);
    placeTw(MSFlexGrid2, 60, kTrayTop, 14800, 8000);

    Picture1 = new PictureBox(this);
    Picture1->setBorderStyle(0);
    Command7 = kit::button(Picture1, u("刷新"), 240, 90, 1200, 420);
    Command1 = kit::button(Picture1, u("审批"), 1560, 90, 1200, 420);
    Command10 = kit::button(Picture1, u("查看审批情况"), 2880, 90, 1700, 420);
    Command6 = kit::button(Picture1, u("退出"), 12000, 90, 1200, 420);
    Command1->setEnabled(false);
    Command10->setEnabled(false);

    connect(MSFlexGrid2, &FlexGrid::Click, this, [this] { MSFlexGrid2_Click(); });
    // The highlighted row is the chosen one however it was reached: a row
    // moved to with the keys is chosen as a clicked one is.
    connect(MSFlexGrid2, &FlexGrid::RowColChange, this, [this] {
        // Row 0 is the heading, where the grid stands while no form is picked.
        if (MSFlexGrid2->Row() < 1)
            return;
        // The grid has already moved when this runs, so currentItem is the new row; if the user
        // keeps his typed opinion, the highlight has to be moved back.
        if (!mayLeaveShownForm()) {
            backToShownForm();
            return;
        }
        MSFlexGrid2_Click();
    });
    // A double click opens the form only when 审批 itself could be pressed, so not on the heading
    // with nothing chosen.
    connect(MSFlexGrid2, &FlexGrid::DblClick, this, [this] { if (Command1->isEnabled()) Command1_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { 加载待审报销单(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Unload(); });
}

void Frm报销审批处理::buildVoucher() {
    Picture11 = panel(this, kPanelWidth, kPanelHeight);
    QWidget *p = Picture11;
    QFont title = font();
    title.setPointSizeF(16);
    title.setBold(true);
    kit::label(p, u("报  销  单"), title, 4800, 120);

    kit::label(p, u("报销单编号"), 240, 760);
    // Text16 is filled by position in showForm and showPayment: 0 and 1 are the form's number and
    // date, 2 and 3 the card of a cash form, 4 to 6 the payee of a bank payment.
    Text16[0] = shownField(p, 1260, 700, 2100);
    kit::label(p, u("报销日期"), 3600, 760);
    Text16[1] = shownField(p, 4440, 700, 1700);
    Label1_73 = kit::label(p, u("报销单类别："), 6500, 760);
    Label1_74 = kit::label(p, QString(), 7700, 760, 1800, 300);
    Label1_0 = kit::label(p, u("经费名称："), 240, 1160);
    Label1_1 = kit::label(p, QString(), 1260, 1160, 7800, 300);
    Command8 = kit::button(p, u("余额"), 9700, 1080, 1000, 360);
    Command8->setToolTip(u("查看余额"));

    MSFlexGrid4 = new FlexGrid(p);
    MSFlexGrid4->setCols(kLineCols);
    MSFlexGrid4->setFixedCols(0);
    MSFlexGrid4->setFormatString(u("^序|<摘 要|<科 目|>金 额|^附件"));
    for (int c = 0; c < kLineCols; ++c)
        MSFlexGrid4->setFixedAlignment(c, flexAlignCenterCenter);
    const int widths[] = {500, 3700, 3300, 1700, 700};
    for (int c = 0; c < kLineCols; ++c)
        MSFlexGrid4->setColWidth(c, widths[c]);
    MSFlexGrid4->setSelectionMode(flexSelectionByRow);
    placeTw(MSFlexGrid4, 240, kLinesTop, kLinesWidth, kLinesHeight);
    // One button serves all lines; its place here does not matter, since MSFlexGrid4_Click moves
    // it onto the chosen line's 附件 cell or hides it.
    Command28 = kit::button(p, u("…"), 0, 0, 330, 255);
    Command28->setToolTip(u("查看附件"));

    kit::label(p, u("总计"), 240, 4210);
    Label1_72 = kit::label(p, u("0.00"), 900, 4210, 1800, 300);
    Label1_72->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1_71 = kit::label(p, u("大写："), 3000, 4210, 7500, 300);

    Frame6 = new QGroupBox(u("付款方式"), p);
    placeTw(Frame6, 240, 4550, 2100, 680);
    Option6[0] = new OptionButton(u("现金"), Frame6);
    Option6[1] = new OptionButton(u("银行"), Frame6);
    placeTw(Option6[0], 120, 300, 900, 300);
    placeTw(Option6[1], 1080, 300, 900, 300);
    Frame6->setEnabled(false);  // shows the form's payment kind; never chosen here
    kit::label(p, u("开户银行"), 2600, 4750);
    Text16[2] = shownField(p, 3500, 4690, 2600);
    kit::label(p, u("卡号"), 6300, 4750);
    Text16[3] = shownField(p, 6900, 4690, 3600);
    // Lies over the card fields above: it spans 2500 to 10900 across and 4530 to 5250 down, and
    // they lie inside that. Showing or hiding this panel is therefore enough to switch between
    // payee and card.
    Picture12 = new PictureBox(p);
    Picture12->setBorderStyle(0);
    Picture12->setBackColor(vbButtonFace);
    placeTw(Picture12, 2500, 4530, 8400, 720);
    kit::label(Picture12, u("对方单位"), 100, 30);
    Text16[4] = shownField(Picture12, 1000, 0, 7300);
    kit::label(Picture12, u("开户银行"), 100, 400);
    Text16[5] = shownField(Picture12, 1000, 370, 3000);
    kit::label(Picture12, u("银行账号"), 4200, 400);
    Text16[6] = shownField(Picture12, 5100, 370, 3200);
    Picture12->hide();
    Label1_66 = kit::label(p, u("报销人："), 240, 5350, 3000, 300);
    Label1_70 = kit::label(p, u("附件数量：0"), 3500, 5350, 3000, 300);

    connect(MSFlexGrid4, &FlexGrid::Click, this, [this] { MSFlexGrid4_Click(); });
    // The attachment button does not scroll with the grid, so it is placed again on each scroll,
    // or hidden when its line has left the view.
    connect(MSFlexGrid4, &FlexGrid::Scroll, this, [this] {
        if (!lines_.empty())
            MSFlexGrid4_Click();
    });
    connect(Command28, &QPushButton::clicked, this, [this] { Command28_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
}

// A child of the voucher panel, so it appears and disappears with Picture11 and needs no hiding of
// its own.
void Frm报销审批处理::buildOpinionPanel() {
    Picture2 = new PictureBox(Picture11);
    Picture2->setBorderStyle(1);
    Picture2->setBackColor(vbButtonFace);
    placeTw(Picture2, 120, 5700, kPanelWidth - 300, 3000);
    QFont bold = font();
    bold.setBold(true);
    Label1_17 = kit::label(Picture2, u("请输入您的审批意见"), bold, 120, 90);
    Text5 = new QPlainTextEdit(Picture2);
    placeTw(Text5, 120, 400, 7000, 1800);
    Label1_18 = kit::label(Picture2, u("您常用审批用语"), 7300, 90);
    Combo1 = new ComboBox(Picture2);
    Combo1->setStyle(2);
    placeTw(Combo1, 7300, 400, 2800, 330);
    Label3 = kit::label(Picture2, u("编 辑"), 10200, 400, 700, 330);
    Label3->setFrameShape(QFrame::Box);
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setCursor(Qt::PointingHandCursor);
    Command3 = kit::button(Picture2, u("同意"), 120, 2350, 1200, 450);
    Command4 = kit::button(Picture2, u("不同意"), 1440, 2350, 1200, 450);
    Command2 = kit::button(Picture2, u("保存审批意见"), 2760, 2350, 1800, 450);
    Command5 = kit::button(Picture2, u("关闭"), 4680, 2350, 1200, 450);

    // QComboBox::activated comes only from the user's own choice, also when he picks the same
    // entry again. Refilling the list in loadPhrases therefore adds nothing to the opinion, and
    // one phrase can be added twice.
    connect(Combo1, &QComboBox::activated, this, [this](int i) { Combo1_Activated(i); });
    events::onClick(Label3, [this] { Label3_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
}

void Frm报销审批处理::buildHistoryPanel() {
    Picture5 = panel(this, kPanelWidth, kPanelHeight);
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(12);
    Label1_5 = kit::label(Picture5, u("各审批环节的审批意见"), bold, 240, 120);
    MSFlexGrid1 = new FlexGrid(Picture5);
    MSFlexGrid1->setCols(kHistCols);
    MSFlexGrid1->setFixedCols(0);
    formatGrid(MSFlexGrid1, u("^序|^审批部门|^审批人|^审批日期|<审批意见|^同意|"), histId);
    const int widths[] = {500, 1800, 1200, 1300, 5000, 600};
    for (int c = 0; c < histId; ++c)
        MSFlexGrid1->setColWidth(c, widths[c]);
    MSFlexGrid1->setRowHeight(0, 300);
    placeTw(MSFlexGrid1, 240, 540, kPanelWidth - 480, 7450);
    Command11 = kit::button(Picture5, u("关闭"), kPanelWidth - 1500, 8150, 1200, 450);
    // A click on an earlier step takes its opinion over into the opinion box of the voucher.
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(Command11, &QPushButton::clicked, this, [this] { Picture5->hide(); });
}

void Frm报销审批处理::buildBalancePanel() {
    // Command8_Click repeats this size when it places the panel and when it keeps it inside the
    // window; the three must change together.
    Picture3 = panel(this, 5300, 3750);
    QFont bold = font();
    bold.setBold(true);
    Label1_4 = kit::label(Picture3, u("余额查询"), bold, 120, 90);
    MSFlexGrid3 = new FlexGrid(Picture3);
    MSFlexGrid3->setCols(4);
    MSFlexGrid3->setFixedCols(0);
    // Only the fourth column is hidden; showBalances puts the form's own amount on the subject
    // there.
    formatGrid(MSFlexGrid3, u("^序|<经费科目|>余额|"), 3);
    MSFlexGrid3->setColWidth(0, 450);
    MSFlexGrid3->setColWidth(1, 2700);
    MSFlexGrid3->setColWidth(2, 1500);
    MSFlexGrid3->setRows(1 + kBodyLines);
    placeTw(MSFlexGrid3, 120, 400, 5000, 2650);
    Command9 = kit::button(Picture3, u("确定"), 4000, 3180, 1100, 420);
    connect(Command9, &QPushButton::clicked, this, [this] { Picture3->hide(); });
}

void Frm报销审批处理::Form_Load() {
    // The department and post the user logged in with, as every working
    // window shows them; the in-tray still holds the steps of every post he
    // holds now.
    core::showLogonInStatusBar(StatusBar2);
    // 0 stands for no form, so the window opens with nothing picked and 审批 disabled.
    showInTray(0);
    // Read apart from the in-tray: when the phrases cannot be read the error is told and the forms
    // already listed can still be decided.
    try {
        loadPhrases();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

void Frm报销审批处理::Form_Activate() { funds::frameAsMaximizedChild(this); }

void Frm报销审批处理::Form_Resize() { layoutWindow(); }

// Places everything anew for the current size. The status bar is measured in pixels and the rest
// in twips, so its height is converted before it is taken off the client height.
void Frm报销审批处理::layoutWindow() {
    const int sbHeight = StatusBar2->sizeHint().height();
    StatusBar2->setGeometry(0, height() - sbHeight, width(), sbHeight);
    const int clientW = ScaleWidthTw();
    const int clientH = ScaleHeightTw() - toTwips(sbHeight);
    placeTw(Picture1, 0, clientH - kBarHeight, clientW, kBarHeight);
    placeTw(Command6, std::max(0, clientW - 1200 - 560), 90, 1200, 420);
    // Centres the voucher, at 1800 for a client width of 15000. In a window smaller than the panel
    // it starts at 0, so that its top left corner stays in reach.
    const int left = std::max(0, (clientW - kPanelWidth) / 2);
    const int top = std::max(0, (clientH - kPanelHeight) / 2);
    placeTw(Picture11, left, top, kPanelWidth, kPanelHeight);
    // The same place as the voucher, so the history covers it completely while both are open.
    placeTw(Picture5, left, top, kPanelWidth, kPanelHeight);
    const int gridW = std::max(3000, clientW - 60 - 60);
    placeTw(MSFlexGrid2, 60, kTrayTop, gridW, std::max(600, clientH - kBarHeight - kTrayTop));
    // 摘要 takes what the other columns leave, never less than 2000 twips.
    int others = 0;
    for (int c = 0; c < colFormId; ++c)
        if (c != colSummary)
            others += MSFlexGrid2->ColWidth(c);
    // For a client width of 15000 gridW is 14880 and the other columns take about 9900, which
    // leaves 摘要 about 4620 once the 360 are taken off.
    MSFlexGrid2->setColWidth(colSummary, std::max(2000, gridW - others - 360));
}

// ------------------------------------------------------------------ in-tray

void Frm报销审批处理::加载待审报销单() { showInTray(pickedForm_); }

// Reads the in-tray again and closes the voucher and the balances. `pickedForm` is the form to
// keep picked: 0 at load, the current pick for 刷新, the decided form after a decision. That last
// one stays picked when its next step is at a post the user also holds.
void Frm报销审批处理::showInTray(qint64 pickedForm) {
    Command1->setEnabled(false);
    Command10->setEnabled(false);
    Picture11->hide();
    Picture3->hide();  // the balances belong to the form shown
    // Its image may no longer match the stored step after the reload; with shown_ empty, saving
    // and deciding do nothing until a form is opened again.
    shown_.reset();
    FlexGrid *g = MSFlexGrid2;
    const QSignalBlocker filling(g);  // the reload chooses no row by itself
    g->setRows(1);
    // Emptied before the read, so a failure leaves an empty in-tray and a count of 0, not rows of
    // an earlier read that could still be picked.
    inTray_.clear();
    try {
        inTray_ = rb::loadInTray(db::Db::shared(), core::logon().LogonUserId);
    } catch (const db::DbError &e) {
        MsgBox(core::errorDescription(e));
    }
    g->setRedraw(false);
    g->setRows(1 + int(inTray_.size()));
    for (size_t i = 0; i < inTray_.size(); ++i) {
        const rb::InTrayItem &it = inTray_[i];
        const int r = int(i) + 1;
        // In the order of the grid's columns; the last three, from the form's id on, are the
        // hidden ones.
        const QString cells[kInTrayCols] = {
            QString::number(r), it.deptName, it.reimburser, it.number, dates::show(it.date.date()), it.summary,
            it.kind, it.payment, it.amount.toGrouped(), QString::number(it.formId), it.fund,
            QString::number(it.stepId)};
        for (int c = 0; c < kInTrayCols; ++c)
            g->setTextMatrix(r, c, cells[c]);
        g->setRowData(r, it.step);
    }
    // Looked for by form id and not by row number, because forms may have joined or left the list
    // since the last read.
    const auto picked = std::find_if(inTray_.begin(), inTray_.end(),
                                     [pickedForm](const rb::InTrayItem &it) { return it.formId == pickedForm; });
    pickedForm_ = pickedForm != 0 && picked != inTray_.end() ? pickedForm : 0;
    if (pickedForm_ != 0) {
        // The heading takes row 0, so list entry 0 is grid row 1.
        g->setRow(int(picked - inTray_.begin()) + 1);
        g->setCol(1);
        g->setColSel(g->Cols() - 1);
    } else {
        g->setRow(0);  // nothing highlighted that 审批 would not open
    }
    g->setRedraw(true);
    Label1_3->setText(u("共有 %1 张").arg(inTray_.size()));
    // The form the user picked, still his to decide, opens again with 审批.
    Command1->setEnabled(pickedForm_ != 0);
    Command10->setEnabled(pickedForm_ != 0);
}

// The in-tray entry of the grid's row, or null on the heading and when the list is empty. The
// pointer goes into inTray_ and ends with the next showInTray, so it must not be kept across a
// reload.
const rb::InTrayItem *Frm报销审批处理::currentItem() const {
    const int r = MSFlexGrid2->Row();
    if (r < 1 || r > int(inTray_.size()))
        return nullptr;
    return &inTray_[size_t(r - 1)];
}

// The open form closes when another in-tray row is chosen; an opinion typed
// in it goes only once the user agreed.
bool Frm报销审批处理::mayLeaveShownForm() {
    // 关闭 hides the voucher but leaves shown_ set, so visibility is asked as well: a voucher closed
    // that way raises no question.
    if (!shown_ || !shown_->image || !Picture11->isVisible())
        return true;
    const rb::InTrayItem *item = currentItem();
    if (item && item->formId == shown_->formId)
        return true;
    // Compared with the opinion in the step's image, not with an empty text: an opinion loaded or
    // just saved and left as it was is no loss.
    if (Text5->toPlainText() == rb::opinionOf(*shown_->image))
        return true;
    return kit::mayDiscardInput(u("报销单“%1”的审批意见").arg(shown_->number));
}

// The in-tray goes back to the row of the form still open.
void Frm报销审批处理::backToShownForm() {
    for (size_t i = 0; i < inTray_.size(); ++i)
        if (inTray_[i].formId == shown_->formId) {
            // Without the block setRow would raise RowColChange, whose handler would choose the
            // row through MSFlexGrid2_Click and close the very form that is to stay open.
            const QSignalBlocker quiet(MSFlexGrid2);
            MSFlexGrid2->setRow(int(i) + 1);
            return;
        }
}

// Chooses the grid's row. Whatever was open belongs to the form chosen before, so all three panels
// close first; on the heading nothing is picked and both buttons stay disabled.
void Frm报销审批处理::MSFlexGrid2_Click() {
    Command1->setEnabled(false);
    Command10->setEnabled(false);
    Picture11->hide();
    Picture5->hide();
    Picture3->hide();
    // Dropped together with the panels, so that no save or decision can reach the form chosen
    // before.
    shown_.reset();
    const rb::InTrayItem *item = currentItem();
    pickedForm_ = item ? item->formId : 0;
    if (!item)
        return;
    Command1->setEnabled(true);
    Command10->setEnabled(true);
    MSFlexGrid2->setCol(1);
    MSFlexGrid2->setColSel(MSFlexGrid2->Cols() - 1);
}

// ------------------------------------------------------------------ the form

void Frm报销审批处理::Command1_Click() {
    const rb::InTrayItem *item = currentItem();
    if (!item)
        return;
    // Stays disabled while the voucher is open; 关闭, or choosing a row, enables it again.
    Command1->setEnabled(false);
    Command8->setEnabled(item->kind != u("额度报销"));
    Picture3->hide();  // the balances of the form shown before
    try {
        // Filled before it is shown: when a read throws, the error is told and the panel is not
        // brought up.
        showForm(*item);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
        return;
    }
    Picture11->show();
    Picture11->raise();
    MSFlexGrid4->setFocus();
}

void Frm报销审批处理::showForm(const rb::InTrayItem &item) {
    const db::Db db = db::Db::shared();
    Label1_74->setText(item.kind);
    Label1_0->setText(rb::fundLabel(item.kind));
    const QString name = rb::fundName(db, item.kind, item.fund);
    // The fund's code is put before its name; when no name is found, neither is shown.
    Label1_1->setText(name.isEmpty() ? QString() : item.fund + QLatin1Char(' ') + name);
    // The opinion shown is the one the decision compares: read with the
    // step's image, not from the in-tray read earlier.
    const std::optional<db::Image<rb::StepRecord>> step = rb::readStep(db, item.stepId);
    if (!step)
        return;
    Text5->setPlainText(rb::opinionOf(*step));
    const std::optional<rb::FormHeader> h = rb::readFormHeader(db, item.formId);
    if (!h)
        return;
    const std::vector<rb::FormLine> lines = rb::readFormLines(db, item.formId);
    // A count that cannot be found is shown as 0 and does not keep the form from opening.
    const qint64 receipts = rb::readReceiptCount(db, item.formId).value_or(0);
    // Set only after the step, header and lines have been read. From here on the image set below
    // goes with each save and decision on this form, until Command2_Click replaces it with the one
    // its save returns.
    shown_ = item;
    shown_->image = *step;
    Text16[0]->setText(h->number);
    Text16[1]->setText(dates::show(h->date.date()));
    Label1_66->setText(u("报销人：") + h->reimburserName);
    showPayment(*h);
    showLines(lines);
    Label1_70->setText(u("附件数量：%1").arg(receipts));
}

void Frm报销审批处理::showPayment(const rb::FormHeader &h) {
    // Hidden first, so that a cash form opened after a bank payment does not keep the payee panel
    // over its card fields.
    Picture12->hide();
    if (h.isCash()) {
        Option6[0]->setValue(true);
        Text16[2]->setText(h.cardBank);
        Text16[3]->setText(h.cardNumber.value_or(QString()));
        return;
    }
    // The card fields may still hold the texts of a cash form shown before; they need no clearing
    // because the payee panel covers them.
    Option6[1]->setValue(true);
    Text16[4]->setText(h.payee);
    Text16[5]->setText(h.payeeBank);
    Text16[6]->setText(h.payeeAccount);
    Picture12->show();
    Picture12->raise();
}

void Frm报销审批处理::showLines(const std::vector<rb::FormLine> &lines) {
    lines_ = lines;
    FlexGrid *g = MSFlexGrid4;
    g->setRedraw(false);
    // Cut back to the heading first, so that texts and red subjects of the form shown before go
    // with their rows.
    g->setRows(1);
    // Three lines give 8 rows, four of them blank; nine lines give 10 and the grid scrolls.
    g->setRows(1 + std::max<int>(kBodyLines, int(lines_.size())));
    for (size_t i = 0; i < lines_.size(); ++i) {
        const rb::FormLine &l = lines_[i];
        const int r = int(i) + 1;
        g->setTextMatrix(r, lineNo, QString::number(r));
        g->setTextMatrix(r, lineSummary, l.summary);
        g->setTextMatrix(r, lineSubject, l.subjectText(rb::kSubjectNotFound));
        g->setTextMatrix(r, lineAmount, l.amount.toPlain());
        if (!l.subjectKnown) {
            // The colour applies to the current cell, so the grid's row and column are moved there
            // first; setRow(1) below brings the row back once all lines are filled.
            g->setRow(r);
            g->setCol(lineSubject);
            g->setCellForeColor(vbRed);
        }
    }
    g->setTopRow(1);
    g->setRow(1);
    g->setRedraw(true);
    // Added up from the lines just shown, and used for both the figure and the capitals, so the
    // two agree with each other and with the grid.
    const Money total = rb::linesTotal(lines_);
    Label1_72->setText(total.toPlain());
    Label1_71->setText(u("大写：") + core::AmountToChineseCapitals(total));
    // A new form starts on its first line.
    chosenLine_ = 0;
    MSFlexGrid4_Click();
}

// Takes the grid's row as the chosen line and puts the attachment button on it. showLines and the
// grid's scrolling call it too, so it must give the same result when nothing was clicked.
void Frm报销审批处理::MSFlexGrid4_Click() {
    FlexGrid *g = MSFlexGrid4;
    const int r = g->Row();
    // The blank rows below the last line choose nothing: with three lines, a click on row 5 leaves
    // the choice as it was.
    if (r >= 1 && r <= int(lines_.size()))
        chosenLine_ = r - 1;
    const int row = chosenLine_ + 1;
    // A chosen line scrolled out of view keeps its choice but loses the button, which would
    // otherwise lie over another line or outside the grid.
    const bool inView = !lines_.empty() && g->RowIsVisible(row);
    Command28->setVisible(inView);
    if (inView) {
        // ColPos and RowPos count from the grid, so its place in the panel, 240 and kLinesTop, is
        // added. In the 700 wide 附件 column the 330 wide button starts 185 from the left edge. It
        // is 30 lower than the row, but at least 150 high.
        placeTw(Command28, 240 + g->ColPos(lineReceipts) + (g->ColWidth(lineReceipts) - 330) / 2,
                kLinesTop + g->RowPos(row) + 15, 330, std::max(150, g->RowHeight(row) - 30));
        Command28->raise();
    }
}

void Frm报销审批处理::Command28_Click() {
    // chosenLine_ is 0 for a form without lines too, so the upper bound is what guards the access
    // below.
    if (chosenLine_ < 0 || chosenLine_ >= int(lines_.size()))
        return;
    // The attachments window is found by name at run time, so the user is told when it is not
    // registered.
    if (!windows::isRegistered(kAttachmentsWindow)) {
        MsgBox(u("该功能尚未安装"), dlg::vbInformation);
        return;
    }
    Form *w = windows::open(kAttachmentsWindow);
    if (!w)
        return;
    w->Tag = u("审批");  // read-only
    // Set before Show, because a modal window runs inside that call and needs the line and form
    // from its start.
    w->setProperty("lineId", lines_[size_t(chosenLine_)].id);
    w->setProperty("formId", currentFormId());
    w->Show(vbModal);
}

// ------------------------------------------------------------------ balances

void Frm报销审批处理::Command8_Click() {
    // Beside the button, kept inside the window.
    const int right = toTwips(Picture11->x() + Command8->x() + Command8->width()) + 30;
    // With the voucher at 1800 the button's right edge is at about 12500, so the panel would start
    // at 12530. In a client width of 15000 it may start at 9700 at most, and goes there.
    placeTw(Picture3, std::max(0, std::min(right, ScaleWidthTw() - 5300)), toTwips(Picture11->y() + Command8->y()),
            5300, 3750);
    try {
        const db::Db db = db::Db::shared();
        const std::optional<rb::FormHeader> form = rb::readFormHeader(db, currentFormId());
        if (!form)
            return;
        // Balances of the year of the form's date. The check in approveStep takes the server's
        // current year instead, so for a form dated in December and first reviewed in January the
        // two look at different years.
        const rb::FundBalances b = rb::fundBalances(db, *form, form->date.date().year());
        // Nothing to show for such a form, so the panel stays closed. The two issues below are
        // told in a message, and the panel then opens with blank rows.
        if (b.issue == rb::BalanceIssue::NoBalances)
            return;
        if (b.issue == rb::BalanceIssue::NoStartedPlan)
            MsgBox(rb::noPlanMessage(b.year));
        else if (b.issue == rb::BalanceIssue::NoLines)
            MsgBox(rb::kNoLinesMessage);
        showBalances(b);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
        return;
    }
    Picture3->show();
    Picture3->raise();
}

void Frm报销审批处理::showBalances(const rb::FundBalances &b) {
    FlexGrid *g = MSFlexGrid3;
    g->setRedraw(false);
    g->setRows(1);
    // Subjects are listed only when the balances were worked out without an issue; otherwise n is
    // 0 and only blank rows remain.
    const bool listed = b.issue == rb::BalanceIssue::None;
    const int n = listed ? int(b.subjects.size()) : 0;
    g->setRows(1 + std::max(kBodyLines, n));
    for (int i = 0; i < n; ++i) {
        const rb::SubjectBalance &s = b.subjects[size_t(i)];
        const int r = i + 1;
        g->setTextMatrix(r, 0, QString::number(r));
        g->setTextMatrix(r, 1, s.text);
        // A subject the fund holds nothing on shows no balance.
        g->setTextMatrix(r, 2, s.balance ? s.balance->toPlain() : QString());
        // Goes to the hidden column, so the user sees the balance but not the amount it is
        // measured against.
        g->setTextMatrix(r, 3, s.formAmount.toPlain());
        if (!s.covered())
            kit::paintRow(g, r, 1, vbWindowBackground, vbRed);
    }
    g->setRedraw(true);
}

// ------------------------------------------------------------------ history

void Frm报销审批处理::Command10_Click() {
    // Reads the steps at each opening. The panel is raised over an open voucher and its 关闭 hides
    // only itself, so the voucher and the opinion typed in it are still there afterwards.
    loadHistory();
    Picture5->show();
    Picture5->raise();
}

void Frm报销审批处理::loadHistory() {
    FlexGrid *g = MSFlexGrid1;
    g->setRows(1);
    const rb::InTrayItem *item = currentItem();
    if (!item)
        return;
    std::vector<rb::HistoryStep> steps;
    // Read before redraw is switched off, so the return after an error cannot leave the grid
    // without redrawing; it then shows just its heading.
    try {
        steps = rb::readApprovalSteps(db::Db::shared(), item->formId, rb::StepsOutsideOrganisation::Listed);
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
        return;
    }
    g->setRedraw(false);
    const QFontMetrics fm(g->font());
    for (const rb::HistoryStep &s : steps) {
        const int r = g->Rows();
        g->setRows(r + 1);
        // A pending step shows neither date nor tick, a rejected one its date without a tick, an
        // agreed one both.
        const QString cells[kHistCols] = {
            QString::number(s.step), s.deptName, s.approver,
            s.isDecided() ? s.decidedAt.toString(u("yyyy/MM/dd")) : QString(), s.opinion,
            s.isDecided() && s.agreed() ? u("√") : QString(), QString::number(s.id)};
        for (int c = 0; c < kHistCols; ++c) {
            g->setTextMatrix(r, c, cells[c]);
            // Columns widen to their texts, never narrow.
            if (c < histId)
                g->setColWidth(c, std::max(g->ColWidth(c), toTwips(fm.horizontalAdvance(cells[c])) + 90));
        }
        // The alignment, like the colour in showLines, applies to the current cell, so the grid is
        // moved to the row just added.
        g->setRow(r);
        g->setCol(histAgreed);
        g->setCellAlignment(flexAlignCenterCenter);
    }
    g->setRedraw(true);
}

// The clicked step's opinion takes the place of the text in the box, whereas a phrase from Combo1
// is added to its end. The heading row is left out.
void Frm报销审批处理::MSFlexGrid1_Click() {
    const int r = MSFlexGrid1->Row();
    if (r >= 1 && r < MSFlexGrid1->Rows())
        Text5->setPlainText(MSFlexGrid1->TextMatrix(r, histOpinion));
}

// ------------------------------------------------------------------ opinion

void Frm报销审批处理::loadPhrases() {
    Combo1->Clear();
    for (const rb::Phrase &p : rb::loadPhrases(db::Db::shared(), core::logon().LogonUserId))
        Combo1->AddItem(p.text);
    // No phrase is selected after a refill, so the list does not look as if one had been used.
    Combo1->setListIndex(-1);
}

// Phrases join without a separator: choosing “同意” after “情况属实，” gives “情况属实，同意”.
void Frm报销审批处理::Combo1_Activated(int index) {
    const QString phrase = Combo1->List(index);
    if (!phrase.isEmpty())
        Text5->setPlainText(Text5->toPlainText() + phrase);
}

void Frm报销审批处理::Label3_Click() {
    // The modal call returns when the phrases window closes, so the list read next has the user's
    // changes.
    form<frm常用审批用语设置>()->Show(vbModal);
    try {
        loadPhrases();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// Stores the opinion without deciding the step; after a successful save the voucher stays open on
// the new image.
void Frm报销审批处理::Command2_Click() {
    if (!shown_)
        return;
    // saveOpinion refuses a blank opinion as well; asking here spares the transaction and puts the
    // cursor back in the box.
    if (Text5->toPlainText().trimmed().isEmpty()) {
        MsgBox(rb::kOpinionMissingMessage);
        Text5->setFocus();
        return;
    }
    try {
        std::optional<db::Image<rb::StepRecord>> saved;
        const db::WriteResult r =
            rb::saveOpinion(db::Db::shared(), core::actingUser(), *shown_->image, Text5->toPlainText(), &saved);
        // isStepNotHeld is asked before the plain Refused kind because its result is of that kind
        // too; the other way round the message would appear but the in-tray would not be read
        // again. What remains, such as Gone or ChangedMeanwhile, goes to stepChangedMeanwhile.
        if (r.isDone()) {
            // The step as this save stored it, read inside the save, is what
            // the next save or decision compares: another workstation's
            // change after the commit is never taken for its own.
            if (!saved) {
                // Without the stored step there is no image for the next write to compare, so the
                // form is closed as if it had changed.
                stepChangedMeanwhile();
                return;
            }
            shown_->image = *saved;
            // The save trims, so “ 同意 ” comes back as “同意”. With the stored text in the box,
            // mayLeaveShownForm finds no difference and asks nothing.
            Text5->setPlainText(rb::opinionOf(*saved));
            MsgBox(u("审批意见已保存！"), dlg::vbInformation, kSystemTitle);
        } else if (rb::isStepNotHeld(r))
            stepNoLongerHeld(r);
        else if (r.kind == db::WriteResult::Kind::Refused)
            MsgBox(r.reason, dlg::vbInformation, kSystemTitle);
        else
            stepChangedMeanwhile();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// The row stays picked, and 审批 reads the form again with its opinion as stored.
void Frm报销审批处理::Command5_Click() {
    Picture11->hide();
    Picture3->hide();
    Command1->setEnabled(true);
}

// ------------------------------------------------------------------ decisions

void Frm报销审批处理::Command3_Click() {
    if (!shown_)
        return;
    if (MsgBox(u("确定通过审批吗？"), dlg::vbYesNo | dlg::vbExclamation, kSystemTitle) != dlg::vbYes)
        return;
    // approveStep stores the same word for a blank opinion; putting it in the box lets the user
    // see it, also when the approval is then refused.
    if (Text5->toPlainText().trimmed().isEmpty())
        Text5->setPlainText(u("同意"));
    Picture3->hide();
    try {
        // Filled by approveStep only when the step is the first review and the user may decide it;
        // otherwise its message stays empty.
        rb::FirstReviewCheck check;
        // An opinion that is not blank is stored as typed here, while saving and rejecting trim
        // it.
        const db::WriteResult r =
            rb::approveStep(db::Db::shared(), core::actingUser(), {*shown_->image, Text5->toPlainText()}, &check);
        if (r.isDone()) {
            afterDecision();
        } else if (rb::isStepNotHeld(r)) {
            stepNoLongerHeld(r);
        } else if (r.kind == db::WriteResult::Kind::Refused) {
            // For a balance that is too short the check's own message comes first and the general
            // refusal after it; the voucher stays open.
            if (!check.message.isEmpty())
                MsgBox(check.message);
            MsgBox(r.reason);
        } else {
            stepChangedMeanwhile();
        }
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

void Frm报销审批处理::Command4_Click() {
    if (!shown_)
        return;
    if (MsgBox(u("确定不通过审批吗？"), dlg::vbYesNo | dlg::vbExclamation, kSystemTitle) != dlg::vbYes)
        return;
    // A rejection has no default word as an agreement has: the user must give an opinion, and
    // rejectStep refuses a blank one too.
    if (Text5->toPlainText().trimmed().isEmpty()) {
        MsgBox(rb::kOpinionRequiredMessage, dlg::vbInformation, kSystemTitle);
        Text5->setFocus();
        return;
    }
    try {
        // The results are told apart in the same order as in Command2_Click, the step no longer
        // held before the other refusals.
        const db::WriteResult r =
            rb::rejectStep(db::Db::shared(), core::actingUser(), {*shown_->image, Text5->toPlainText()});
        if (r.isDone())
            afterDecision();
        else if (rb::isStepNotHeld(r))
            stepNoLongerHeld(r);
        else if (r.kind == db::WriteResult::Kind::Refused)
            MsgBox(r.reason, dlg::vbInformation, kSystemTitle);
        else
            stepChangedMeanwhile();
    } catch (const db::DbError &e) {
        core::showDescriptionError(e);
    }
}

// The common end of a decision and of a write that found the step changed or no longer held: the
// panels close and the in-tray is read again. The form's id is taken first, because showInTray
// empties shown_.
void Frm报销审批处理::afterDecision() {
    const qint64 decided = shown_ ? shown_->formId : 0;
    hidePanelsAfterDecision();
    showInTray(decided);
}

void Frm报销审批处理::hidePanelsAfterDecision() {
    Picture11->hide();
    Picture3->hide();
    // The history has to be closed here, as showInTray closes only the voucher and the balances.
    Picture5->hide();
    Command1->setEnabled(false);
    Command10->setEnabled(false);
}

void Frm报销审批处理::stepChangedMeanwhile() {
    // Told before afterDecision, which empties shown_ and with it the form's number used in the
    // message.
    kit::tellChangedMeanwhile(u("报销单“%1”的审批").arg(shown_ ? shown_->number : QString()));
    afterDecision();
}

void Frm报销审批处理::stepNoLongerHeld(const db::WriteResult &refusal) {
    // The reason from stepNotHeld already says that the in-tray will be read again, which
    // afterDecision then does.
    MsgBox(refusal.reason, dlg::vbInformation, kSystemTitle);
    afterDecision();
}
