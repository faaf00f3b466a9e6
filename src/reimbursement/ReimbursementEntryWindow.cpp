/*
 * Runs the window where the logged-on user lists reimbursement forms, enters or changes one in a
 * seven-line voucher, submits or voids it, and views its approval steps. The constructor builds
 * the controls, connects them and binds the header boxes to shownForm_; the first activation fills
 * the list. A list click reads the lines of the chosen form, and opening the form loads header,
 * fund, subjects and lines, in that order. formId_ names the form in the voucher, linesOf_ the
 * form whose lines were last read. Saving, submitting and voiding pass along the images read
 * earlier; a conflict makes the window reload the form.
 */
#include "reimbursement/ReimbursementEntryWindow.h"

#include "core/ChineseCapitals.h"
#include "core/Connection.h"
#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/KeyFilters.h"
#include "core/LogonContext.h"
#include "core/UserStatusBar.h"
#include "funds/FundTables.h"
#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "platform/util/Dates.h"
#include "reimbursement/AttachmentsWindow.h"
#include "reimbursement/ContractPaymentLink.h"
#include "reimbursement/FormSubmission.h"
#include "reimbursement/FormVoiding.h"
#include "reimbursement/VoucherWindow.h"

#include <QApplication>
#include <QMdiSubWindow>

using namespace reimbursement;

namespace {

// Stands in the number box of a form not yet saved, and is also the test for one: Command3_Click
// creates a form when the box holds exactly this text and modifies the stored form otherwise.
const QString kNewNumber = QStringLiteral("<保存时自动生成>");
const QString kModify = QStringLiteral("修改");
const QString kView = QStringLiteral("查看详细");
// The caption of Command4 decides what its click does: with kShowApproval it opens the approval
// panel, with any other text it submits. Changing a caption therefore changes behaviour.
const QString kSubmit = QStringLiteral("提交审批");
const QString kShowApproval = QStringLiteral("查看审批情况");
// What a line shows beside the code of a subject that is not in 财务科目.
const QString kUnknownSubject = QStringLiteral("（未知科目）");
// Must stay equal to the text banner() gives for an unsubmitted form, since Command28_Click
// compares the whole banner with it to decide whether attachments open read-only.
const QString kUnsubmittedBanner = QStringLiteral("【未提交】");
const QString kTheForm = QStringLiteral("报销单");
const OleColorValue kHighlight = RGB(214, 254, 252);
const OleColorValue kTitleColour = RGB(255, 128, 0);

// Sizes ending in Tw are in twips and go through tw() or placeTw() before they reach a widget.
// Seven lines of 360 from 1980 end at 4500, just above the note on extra lines at 4560.
constexpr int kBarHeightTw = 615;
constexpr int kPanelWidthTw = 11400;
constexpr int kPanelHeightTw = 8100;
constexpr int kHistoryHeightTw = 3600;
constexpr int kLineTopTw = 1980;
constexpr int kLineHeightTw = 360;

const char *const kListHeadings[] = {"序", "编号", "报销日期", "摘  要", "报销类型", "付款方式", "金额", "状态", "支付情况"};
// Two more widths than there are headings: the last two columns, the fund and the form id, have
// width 0. They stay out of sight, yet their cells are still read, as chosenFormId does with the
// id.
const int kListWidths[] = {450, 1500, 1200, 3000, 1000, 1300, 1300, 1000, 2000, 0, 0};

int msg(const QString &text, int buttons = dlg::vbOKOnly) { return dlg::MsgBox(text, buttons); }
void inform(const QString &text) { msg(text, dlg::vbInformation); }

// Sets both palette roles, because text boxes paint their background with Base while plain widgets
// use Window.
void setBack(QWidget *w, OleColorValue colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, OleColor(colour));
    p.setColor(QPalette::Window, OleColor(colour));
    w->setPalette(p);
}

int lineTop(int line) { return kLineTopTw + (line - 1) * kLineHeightTw; }

// Text of the payment column: a paid form names its payment date, a form with no payment state
// leaves the cell empty, and the other states use their plain word.
QString paymentWord(const FormListRow &r) {
    switch (paymentState(r.state)) {
    case PaymentState::Paid: return QStringLiteral("已经在") + dates::show(r.paidOn) + QStringLiteral("支付");
    case PaymentState::None: return {};
    default: return paymentStateText(paymentState(r.state));
    }
}

// Banner text for the voucher's corner. It is read back as well as shown: saving and opening
// attachments both look at this text to learn whether the form is unsubmitted.
QString banner(const FormStateColumns &c) {
    switch (formState(c)) {
    case FormState::Voided: return QStringLiteral("【已作废】");
    case FormState::Unsubmitted: return QStringLiteral("【未提交】");
    case FormState::UnderReview: return QStringLiteral("【审批中】");
    case FormState::Approved: return QStringLiteral("【审批通过】");
    case FormState::Rejected: return QStringLiteral("【审批未通过】");
    }
    // Reached only by a state value outside the listed ones; the banner is then empty, which
    // counts as not unsubmitted.
    return {};
}

// The cashier's text of an approved form: the payment, or the return.
QString cashierText(const FormHeader &h) {
    // A return is tested before the payment sheet, so a returned form shows who sent it back and
    // why, even if it also carries a sheet number.
    if (paymentState(h.state) == PaymentState::Returned)
        return QStringLiteral("您的报销单在") + dates::show(h.returnedOn) + QStringLiteral("日被") + h.cashier +
               QStringLiteral("退回，原因如下：\n") + h.returnReason;
    // A sheet number of blanks alone counts as no payment. With a sheet but no valid time, the
    // text below keeps its label and leaves the time empty.
    if (h.state.paymentSheet.trimmed().isEmpty())
        return QStringLiteral("尚未支付");
    return QStringLiteral("支付日期：") +
           (h.paidAt.isValid() ? h.paidAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString());
}

}  // namespace

// The order matters: boxes must exist before they are connected or bound, and the option values
// set while building come before connectEvents, so that they run no handler of this window.
frm报销单处理::frm报销单处理() {
    setCaption(QStringLiteral("报销单处理"));
    resize(tw(15360), tw(9600));
    buildQueryBar();
    buildBottomBar();
    buildHistory();
    buildVoucher();
    connectEvents();
    declareShownForm();
}

// Every box of the voucher that shows the form's header, set from the form
// shown (or emptied): both kinds of payee boxes from the form's own columns,
// never the boxes of the form shown before.
void frm报销单处理::declareShownForm() {
    // The fund part of the voucher is more than one box, so it is handed to showFormKind, which
    // gets null when there is no form to show.
    shownForm_.other([this](const FormHeader *h) { showFormKind(h); });
    shownForm_.text(Text16[0], &FormHeader::number);
    shownForm_.text(Text16[1], [](const FormHeader &h) { return dates::show(h.date.date()); });
    shownForm_.text(Text16[2], &FormHeader::cardBank);
    shownForm_.text(Text16[3], [](const FormHeader &h) { return h.cardNumber.value_or(QString()); });
    shownForm_.text(Text16[4], &FormHeader::payee);
    shownForm_.text(Text16[5], &FormHeader::payeeBank);
    shownForm_.text(Text16[6], &FormHeader::payeeAccount);
    shownForm_.label(Label1[66], [](const FormHeader &h) { return QStringLiteral("制单人：") + h.reimburserName; });
    // The payment method is bound with three functions: one sets it from the form, one reads it as
    // 0 for cash or 1 for bank, and one puts such a value back. The last two must agree on the
    // numbers.
    shownForm_.other(
        [this](const FormHeader *h) {
            // Without a form the method falls back to cash, index 0.
            const int method = !h || h->isCash() ? 0 : 1;
            Option6[method]->setValue(true);
            // Called directly so that the payee panel follows the option whether or not setting
            // the value raises a click.
            Option6_Click(method);
        },
        [this] { return QVariant(Option6[0]->Value() ? 0 : 1); },
        [this](const QVariant &v) {
            Option6[v.toInt()]->setValue(true);
            Option6_Click(v.toInt());
        });
    shownForm_.text(Text13, [](const FormHeader &h) {
        return formState(h.state) == FormState::Approved ? cashierText(h) : QString();
    });
}

// The kind of fund and the fund of the form shown, with the subjects its
// lines may take; a fund no longer offered to the user is shown by its code
// with no subject to pick. No form: every kind offered, nothing chosen.
void frm报销单处理::showFormKind(const FormHeader *h) {
    // The signals are blocked because a click here would run Option1_Click, which empties the
    // lines and queries the funds. With a stored form the four kinds are disabled, so its kind
    // cannot be changed.
    for (OptionButton *o : Option1) {
        QSignalBlocker quiet(o);
        o->setValue(false);
        o->setEnabled(!h);
    }
    // subjects_ and List2 are emptied together, as the list is filled from subjects_ and both
    // belong to one fund.
    subjects_.clear();
    List2->Clear();
    Command28[0]->hide();
    Label1[43]->clear();
    Label1[44]->clear();
    {
        QSignalBlocker quiet(Combo6);
        Combo6->Clear();
    }
    if (!h) {
        Text1->clear();
        Text1->hide();
        return;
    }
    // Must be set before Option1_Click runs below, which passes formDate_ to the fund query.
    formDate_ = h->date.date();
    // A kind that maps to no option leaves the combo box empty, and the fund is then shown by its
    // bare code in Text1.
    if (const auto kind = fundKindOf(h->kind)) {
        {
            QSignalBlocker quiet(Option1[int(*kind)]);
            Option1[int(*kind)]->setValue(true);
        }
        // The option was set with its signals blocked, so the handler is run here by hand, once.
        // It fills funds_ and Combo6, and it also empties the voucher lines, which is why callers
        // load the lines after the header.
        Option1_Click(int(*kind));
        for (int i = 0; i < Combo6->ListCount(); ++i) {
            // Items are matched on the code within their text, as a combo item carries more than
            // the code.
            if (codeOfItem(Combo6->List(i)) == h->fund) {
                {
                    QSignalBlocker quiet(Combo6);
                    Combo6->setListIndex(i);
                }
                Combo6_Click();
                break;
            }
        }
    }
    // Text1 lies exactly over Combo6 and is read-only, so a stored form's fund can be read but not
    // picked again. With no match in the combo box it shows the fund code.
    Text1->setText(Combo6->ListIndex() >= 0 ? Combo6->Text() : h->fund);
    Text1->show();
    Text1->raise();
}

// ------------------------------------------------------------------ building

void frm报销单处理::buildQueryBar() {
    Label2[0] = kit::label(this, QStringLiteral("报销单列表"), 120, 120, 2000, 390);
    kit::styleLabel(Label2[0], kTitleColour, 15, true);
    Label2[1] = kit::label(this, QStringLiteral("查询条件："), 2300, 195, 1000, 300);
    // The order of these options is the order of the filters array in Command7_Click, which picks
    // the filter by index; move an entry in both places or in neither.
    const struct { const char *caption; const char *tip; int width; } options[] = {
        {"默认", "显示当月及全部未提交审批或正在审批中的报销单", 800},
        {"未提交审批", "显示全部未提交审批的报销单", 1300},
        {"审批中", "显示正在审批中的报销单", 1000},
        {"审批通过", "显示您设置的日期范围内的审批通过的报销单", 1200},
        {"审批未通过", "显示您设置的日期范围中的未审批通过的报销单", 1300}};
    int left = 3300;
    for (int i = 0; i < 5; ++i) {
        Option4[i] = new OptionButton(this);
        Option4[i]->setCaption(QString::fromUtf8(options[i].caption));
        Option4[i]->setToolTip(QString::fromUtf8(options[i].tip));
        placeTw(Option4[i], left, 180, options[i].width, 300);
        left += options[i].width + 60;
    }
    Option4[0]->setValue(true);
    Label2[2] = kit::label(this, QStringLiteral("日期范围"), left + 120, 195, 900, 300);
    Text11[0] = kit::textBox(this, left + 1020, 150, 1300, 330);
    Text11[1] = kit::textBox(this, left + 2400, 150, 1300, 330);
    Command7 = kit::button(this, QStringLiteral("刷新"), left + 3800, 135, 900, 360);

    MSFlexGrid1 = new FlexGrid(this);
    placeTw(MSFlexGrid1, 30, 600, 15000, 6000);
    MSFlexGrid1->setCols(listCols);
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setFixedRows(1);
    MSFlexGrid1->setFixedCols(1);
    MSFlexGrid1->setSelectionMode(flexSelectionByRow);
    for (int c = 0; c < listCols; ++c) {
        // The columns past the last heading are the hidden ones, so their heading cells stay
        // blank.
        if (c < int(std::size(kListHeadings)))
            MSFlexGrid1->setTextMatrix(0, c, QString::fromUtf8(kListHeadings[c]));
        MSFlexGrid1->setColWidth(c, kListWidths[c]);
        MSFlexGrid1->setColAlignment(c, c == colAmount ? flexAlignRightCenter : flexAlignLeftCenter);
        if (c <= colFund)
            MSFlexGrid1->setFixedAlignment(c, flexAlignCenterCenter);
    }
}

void frm报销单处理::buildBottomBar() {
    Picture7 = new PictureBox(this);
    // Each entry holds a reference to the member pointer, so that the loop below both creates the
    // button and stores it in its member.
    const struct { QPushButton *&b; const char *caption; } buttons[] = {
        {Command2, "新增"}, {Command1, "修改"}, {Command5, "作废"}, {Command4, "提交审批"}, {Command16, "关闭"}};
    int left = 120;
    for (const auto &b : buttons) {
        b.b = kit::button(Picture7, QString::fromUtf8(b.caption), left, 105, 1215, 405);
        // Button width 1215 plus a gap of 120: the first starts at 120, the second at 1455.
        left += 1335;
    }
    QFont bold = Command4->font();
    bold.setBold(true);
    Command4->setFont(bold);
    // These three act on a chosen row, so they stay disabled until a click in the list lets
    // applyStateRules decide.
    Command1->setEnabled(false);
    Command4->setEnabled(false);
    Command5->setEnabled(false);
    StatusBar1 = core::addUserStatusBar(this);
}

// Builds the hidden approval panel: the grid of steps, and below it the cashier's text.
// Form_Resize later fits it to the window's width.
void frm报销单处理::buildHistory() {
    Picture2 = new PictureBox(this);
    Picture2->setBorderStyle(1);
    Picture2->setBackColor(vbButtonFace);
    Picture2->resize(tw(15000), tw(kHistoryHeightTw));
    QLabel *title = kit::label(Picture2, QStringLiteral("审批情况"), 120, 60, 2000, 330);
    kit::styleLabel(title, kTitleColour, 12, true);
    Command8 = kit::button(Picture2, QStringLiteral("关闭"), 13500, 30, 1215, 360);
    MSFlexGrid2 = new FlexGrid(Picture2);
    placeTw(MSFlexGrid2, 120, 450, 14700, 2100);
    MSFlexGrid2->setCols(6);
    MSFlexGrid2->setRows(1);
    MSFlexGrid2->setFixedRows(1);
    MSFlexGrid2->setFixedCols(1);
    MSFlexGrid2->setSelectionMode(flexSelectionByRow);
    // 加载审批情况 writes its cells in this same order, and Form_Resize stretches column 3, the opinion;
    // a column moved here must be moved there too.
    const char *headings[] = {"序", "部门", "审批人", "审批意见", "审批日期", "同意"};
    const int widths[] = {450, 3000, 1200, 5000, 2000, 600};
    for (int c = 0; c < 6; ++c) {
        MSFlexGrid2->setTextMatrix(0, c, QString::fromUtf8(headings[c]));
        MSFlexGrid2->setColWidth(c, widths[c]);
        MSFlexGrid2->setFixedAlignment(c, flexAlignCenterCenter);
        MSFlexGrid2->setColAlignment(c, c == 5 ? flexAlignCenterCenter : flexAlignLeftCenter);
    }
    // Opinions may span several lines; 加载审批情况 raises the row height to match.
    MSFlexGrid2->setWordWrap(true);
    kit::label(Picture2, QStringLiteral("出纳处理情况："), 120, 2610, 2000, 300);
    Text13 = new QPlainTextEdit(Picture2);
    placeTw(Text13, 120, 2880, 14700, 620);
    Text13->setReadOnly(true);
    Text13->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Picture2->hide();
}

// Builds the voucher panel and leaves it hidden. Picture11 comes first because it is the parent of
// everything that buildLines and buildPayee add.
void frm报销单处理::buildVoucher() {
    Picture11 = new PictureBox(this);
    Picture11->setBorderStyle(1);
    Picture11->setBackColor(vbButtonFace);
    Picture11->resize(tw(kPanelWidthTw), tw(kPanelHeightTw));

    Label1[0] = kit::label(Picture11, QStringLiteral("报  销  单"), 4200, 120, 3000, 450);
    Label1[0]->setAlignment(Qt::AlignCenter);
    kit::styleLabel(Label1[0], vbBlack, 18, true);
    Label1[2] = kit::label(Picture11, QString(), 8100, 210, 3100, 300);
    kit::styleLabel(Label1[2], vbRed, 0, true);

    auto *kinds = new PictureBox(Picture11);
    kinds->setBorderStyle(0);
    placeTw(kinds, 240, 690, 5000, 360);
    // The position of a caption is the number of its fund kind: chosenKind and Option1_Click cast
    // the option index straight to FundKind, so this order must follow that type.
    const char *kindCaptions[] = {"办学经费", "专项经费", "课题经费", "额度报销"};
    for (int i = 0; i < 4; ++i) {
        Option1[i] = new OptionButton(kinds);
        Option1[i]->setCaption(QString::fromUtf8(kindCaptions[i]));
        placeTw(Option1[i], i * 1230, 30, 1200, 300);
    }
    Label1[43] = kit::label(Picture11, QString(), 5400, 750, 1000, 300);
    Combo6 = new ComboBox(Picture11);
    Combo6->setStyle(vbComboDropdownList);
    placeTw(Combo6, 6400, 700, 4760, 330);
    // Takes the same rectangle as Combo6. showFormKind shows it over the combo box for a stored
    // form and hides it for a new one.
    Text1 = kit::textBox(Picture11, 6400, 700, 4760, 330);
    Text1->setReadOnly(true);
    Text1->hide();

    kit::label(Picture11, QStringLiteral("报销单编号"), 240, 1245, 1000, 300);
    Text16[0] = kit::textBox(Picture11, 1260, 1200, 2400, 330);
    Text16[0]->setReadOnly(true);
    kit::label(Picture11, QStringLiteral("报销日期"), 3900, 1245, 900, 300);
    Text16[1] = kit::textBox(Picture11, 4800, 1200, 1500, 330);
    Label1[44] = kit::label(Picture11, QString(), 6400, 1245, 4760, 300);
    kit::styleLabel(Label1[44], vbBlue, 0, true);

    buildLines();
    buildPayee();

    Label1[66] = kit::label(Picture11, QStringLiteral("制单人："), 240, 7605, 2400, 300);
    Label1[70] = kit::label(Picture11, QStringLiteral("附件数量：0"), 2800, 7605, 2000, 300);
    Command27 = kit::button(Picture11, QStringLiteral("凭证打印"), 6900, 7530, 1215, 405);
    Command3 = kit::button(Picture11, QStringLiteral("确定"), 8250, 7530, 1215, 405);
    Command6 = kit::button(Picture11, QStringLiteral("取消"), 9600, 7530, 1215, 405);
    // Printing needs a stored form; 报销单显示 enables the button and Command2_Click disables it again.
    Command27->setEnabled(false);

    // As wide as the subject column and at its left edge. The top of 0 is a placeholder, since
    // Command28_Click places the list beside the active line before showing it.
    List2 = new ListBox(Picture11);
    placeTw(List2, 4600, 0, 3900, 2000);
    List2->hide();
    Picture11->hide();
}

void frm报销单处理::buildLines() {
    const struct { const char *caption; int left; int width; } heads[] = {
        {"摘 要", 600, 4000}, {"科 目", 4600, 3900}, {"金 额", 8500, 1800}, {"附件", 10300, 860}};
    for (const auto &h : heads) {
        QLabel *l = kit::label(Picture11, QString::fromUtf8(h.caption), h.left, 1680, h.width, 300);
        l->setAlignment(Qt::AlignCenter);
        kit::styleLabel(l, vbBlack, 0, true);
    }
    const int lefts[] = {600, 4600, 8500};
    const int widths[] = {4000, 3900, 1800};
    for (int k = 1; k <= kEntryLines; ++k) {
        // The line numbers take Label1[55] to Label1[61]; other entries of that array have uses of
        // their own, so this range must stay free.
        Label1[54 + k] = kit::label(Picture11, QString::number(k), 240, lineTop(k), 360, kLineHeightTw);
        Label1[54 + k]->setAlignment(Qt::AlignCenter);
        for (int c = 0; c < 3; ++c) {
            QLineEdit *box = kit::textBox(Picture11, lefts[c], lineTop(k), widths[c], kLineHeightTw);
            Text17[(k - 1) * 3 + c] = box;
        }
        // The subject cannot be typed; it comes from List2, from the stored form or from the quota
        // proposal, so its text keeps the form those write.
        Text17[(k - 1) * 3 + 1]->setReadOnly(true);
        Text17[(k - 1) * 3 + 2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        core::installDecimalKeyFilter(Text17[(k - 1) * 3 + 2]);
    }
    // There is one pair of buttons for all lines. Text17_GotFocus moves them to the active line.
    Command28[0] = kit::button(Picture11, QStringLiteral("▼"), 8170, lineTop(1) + 15, 330, 330);
    Command28[1] = kit::button(Picture11, QStringLiteral("…"), 10500, lineTop(1) + 15, 450, 330);

    // Lines past the seventh have no boxes; showExtraLines puts them in this grid below, which
    // stays hidden when there are none.
    Label1[73] = kit::label(Picture11, QString(), 240, 4560, 10000, 270);
    ExtraLines = new FlexGrid(Picture11);
    placeTw(ExtraLines, 240, 4830, 10920, 900);
    ExtraLines->setCols(4);
    ExtraLines->setRows(1);
    ExtraLines->setFixedRows(1);
    ExtraLines->setFixedCols(1);
    const char *headings[] = {"行", "摘要", "科目", "金额"};
    const int colWidths[] = {450, 4200, 4000, 1900};
    for (int c = 0; c < 4; ++c) {
        ExtraLines->setTextMatrix(0, c, QString::fromUtf8(headings[c]));
        ExtraLines->setColWidth(c, colWidths[c]);
        ExtraLines->setFixedAlignment(c, flexAlignCenterCenter);
    }
    ExtraLines->setColAlignment(3, flexAlignRightCenter);
    Label1[73]->hide();
    ExtraLines->hide();

    kit::label(Picture11, QStringLiteral("总计"), 240, 5820, 600, 300);
    Label1[71] = kit::label(Picture11, QStringLiteral("大写："), 1000, 5820, 7400, 300);
    Label1[72] = kit::label(Picture11, QStringLiteral("0.00"), 8500, 5820, 1800, 300);
    Label1[72]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    kit::styleLabel(Label1[72], vbBlue, 0, true);
}

// Builds both sets of payee boxes. The card boxes for cash lie directly on the voucher; Picture12
// with the payee's bank details covers the same area and is shown for bank payment.
void frm报销单处理::buildPayee() {
    kit::label(Picture11, QStringLiteral("付款方式"), 240, 6285, 900, 300);
    auto *methods = new PictureBox(Picture11);
    methods->setBorderStyle(0);
    placeTw(methods, 1200, 6240, 2400, 360);
    Option6[0] = new OptionButton(methods);
    Option6[0]->setCaption(QStringLiteral("现金"));
    placeTw(Option6[0], 0, 30, 1000, 300);
    Option6[1] = new OptionButton(methods);
    Option6[1]->setCaption(QStringLiteral("银行"));
    placeTw(Option6[1], 1100, 30, 1000, 300);
    Option6[0]->setValue(true);

    kit::label(Picture11, QStringLiteral("开户银行"), 240, 6735, 900, 300);
    Text16[2] = kit::textBox(Picture11, 1200, 6690, 3600, 330);
    kit::label(Picture11, QStringLiteral("卡号"), 5000, 6735, 600, 300);
    Text16[3] = kit::textBox(Picture11, 5700, 6690, 4000, 330);

    // Spans 6660 to 7440 and so covers the card boxes at 6690; showing or hiding this one panel is
    // enough to switch between the two sets.
    Picture12 = new PictureBox(Picture11);
    Picture12->setBackColor(vbButtonFace);
    placeTw(Picture12, 120, 6660, 11160, 780);
    kit::label(Picture12, QStringLiteral("对方单位"), 120, 75, 900, 300);
    Text16[4] = kit::textBox(Picture12, 1080, 30, 9600, 330);
    kit::label(Picture12, QStringLiteral("开户银行"), 120, 465, 900, 300);
    Text16[5] = kit::textBox(Picture12, 1080, 420, 4000, 330);
    kit::label(Picture12, QStringLiteral("银行账号"), 5300, 465, 900, 300);
    Text16[6] = kit::textBox(Picture12, 6200, 420, 4480, 330);
    Picture12->hide();
    const QString form = QStringLiteral("报销单表");
    // Each box takes its limit from the column of 报销单表 it is saved in, so the column name here
    // must be the one belonging to the box; the last argument is the caption the user knows it by.
    kit::limitToColumn(Text16[2], form, QStringLiteral("发卡银行"), QStringLiteral("开户银行"));
    kit::limitToColumn(Text16[3], form, QStringLiteral("银行卡号"), QStringLiteral("卡号"));
    kit::limitToColumn(Text16[4], form, QStringLiteral("对方单位名称"), QStringLiteral("对方单位"));
    kit::limitToColumn(Text16[5], form, QStringLiteral("对方银行"), QStringLiteral("开户银行"));
    kit::limitToColumn(Text16[6], form, QStringLiteral("对方帐号"), QStringLiteral("银行账号"));
}

// Links the controls to their handlers. Each lambda takes the index by value, as the loop variable
// is gone when the event comes.
void frm报销单处理::connectEvents() {
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(MSFlexGrid1, &FlexGrid::Click, this, [this] { MSFlexGrid1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Command16, &QPushButton::clicked, this, [this] { Unload(); });
    connect(Command27, &QPushButton::clicked, this, [this] { Command27_Click(); });
    for (int i = 0; i < 2; ++i) {
        connect(Command28[i], &QPushButton::clicked, this, [this, i] { Command28_Click(i); });
        connect(Option6[i], &OptionButton::Click, this, [this, i] { Option6_Click(i); });
    }
    for (int i = 0; i < 4; ++i)
        connect(Option1[i], &OptionButton::Click, this, [this, i] { Option1_Click(i); });
    connect(Combo6, &ComboBox::Click, this, [this] { Combo6_Click(); });
    connect(List2, &ListBox::Click, this, [this] { List2_Click(); });
    for (int i = 0; i < 21; ++i) {
        events::onGotFocus(Text17[i], [this, i] { Text17_GotFocus(i); });
        if (i % 3 == 2) {
            connect(Text17[i], &QLineEdit::textChanged, this, [this, i] { Text17_Change(i); });
            connect(Text17[i], &QLineEdit::returnPressed, this, [this, i] { amountEnter(i / 3 + 1); });
        }
    }
    // Entering the date box takes the highlight off the lines and closes the subject list. The
    // active line itself is kept, so the line buttons still refer to it.
    events::onGotFocus(Text16[1], [this] {
        for (int k = 1; k <= kEntryLines; ++k)
            paintLine(k, false);
        List2->hide();
        setBack(Text16[1], kHighlight);
    });
    events::onLostFocus(Text16[1], [this] { setBack(Text16[1], vbWindowBackground); });
}

// ------------------------------------------------------------------ the window

void frm报销单处理::Form_Load() {
    core::showLogonInStatusBar(StatusBar1);
    try {
        // Fills in the card stored for the logged-on user, if there is one. Starting a new form
        // empties these boxes again through showNone.
        if (const auto card = readBankCard(db::Db::shared(), core::logon().LogonUserId)) {
            Text16[2]->setText(card->bank);
            Text16[3]->setText(card->number);
        }
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
    // Stands after the catch, so the date range is filled in even when reading the card failed.
    today_ = QDate::currentDate();
    Text11[0]->setText(dates::show(today_));
    Text11[1]->setText(dates::show(today_));
}

void frm报销单处理::Form_Activate() {
    if (QMdiSubWindow *sub = subWindow())
        sub->showMaximized();
    else
        setWindowState(windowState() | Qt::WindowMaximized);
    // The window can be activated many times; the list is loaded on the first activation and later
    // ones leave the user's list and selection alone.
    if (!activated_) {
        activated_ = true;
        Command7_Click();
    }
}

// Lays the window out from the bottom up: the status bar first, then the button bar on top of it,
// then the list and the panels, whose heights and positions are derived from the button bar's top.
void frm报销单处理::Form_Resize() {
    const int sbHeight = StatusBar1->sizeHint().height();
    StatusBar1->setGeometry(0, height() - sbHeight, width(), sbHeight);
    Picture7->setGeometry(0, height() - sbHeight - tw(kBarHeightTw), width(), tw(kBarHeightTw));
    Command16->move(Picture7->width() - Command16->width() - tw(120), Command16->y());
    // Cut off at zero, because a very small window would otherwise give a negative size.
    const int gridWidth = std::max(0, width() - MSFlexGrid1->x() - tw(60));
    MSFlexGrid1->resize(gridWidth, std::max(0, Picture7->y() - MSFlexGrid1->y()));
    int others = 0;
    for (int c = 0; c < listCols; ++c)
        if (c != colSummary)
            others += MSFlexGrid1->ColWidth(c);
    // The summary column takes what the others leave, with 360 twips kept free. With the other
    // widths adding up to 9750, a grid of 15000 gives 4890, while one of 12000 would give 1890 and
    // gets the minimum of 2000.
    MSFlexGrid1->setColWidth(colSummary, std::max(2000, toTwips(gridWidth) - others - 360));
    // Centred in the area above the button bar, but not moved past the left or top edge when the
    // window is smaller than the voucher.
    Picture11->move(std::max(0, (width() - Picture11->width()) / 2),
                    std::max(0, (Picture7->y() - Picture11->height()) / 2));
    Picture2->setGeometry(0, std::max(0, Picture7->y() - Picture2->height()), width(), Picture2->height());
    const int inner = width() - tw(240);
    MSFlexGrid2->resize(inner, MSFlexGrid2->height());
    Text13->resize(inner, Text13->height());
    Command8->move(width() - Command8->width() - tw(120), Command8->y());
    int historyOthers = 0;
    for (int c = 0; c < 6; ++c)
        if (c != 3)
            historyOthers += MSFlexGrid2->ColWidth(c);
    // The opinion column is stretched by the same rule as the summary column of the list.
    MSFlexGrid2->setColWidth(3, std::max(2000, toTwips(inner) - historyOthers - 360));
}

// ------------------------------------------------------------------ the list

qint64 frm报销单处理::chosenFormId() const {
    // Row 0 is the heading, so an empty list or no chosen row gives 0, which callers take as no
    // form. The id itself comes from the hidden last column.
    const int r = MSFlexGrid1->Row();
    if (r < 1 || r >= MSFlexGrid1->Rows())
        return 0;
    return MSFlexGrid1->TextMatrix(r, colId).toLongLong();
}

std::optional<db::ListHandle<FormRecord>> frm报销单处理::chosenForm() const {
    // listed_ is keyed by form id and holds what was read for each row; an id of 0 or one that is
    // not listed gives nothing.
    const auto it = listed_.find(chosenFormId());
    if (it == listed_.end())
        return std::nullopt;
    return it->second.handle;
}

std::vector<db::Image<LineRecord>> frm报销单处理::shownLineImages() const {
    std::vector<db::Image<LineRecord>> out;
    // The lines in the boxes come first and those in the extra grid after them, which is the order
    // they were read in. A line without an image is left out.
    for (const auto *lines : {&loadedLines_, &extraLines_})
        for (const FormLine &l : *lines)
            if (l.image)
                out.push_back(*l.image);
    return out;
}

// The chosen form as the window shows it, for 提交 and 作废 to compare: the
// voucher's header and lines while the voucher shows it, else its list row
// with the lines the window read for it, when it read them.
std::optional<ShownForm> frm报销单处理::shownChosenForm() const {
    const qint64 id = chosenFormId();
    if (id == 0)
        return std::nullopt;
    // A list click reads the lines of a form without opening it, so formId_ and linesOf_ can name
    // different forms. The voucher's header counts only if it is visible, was read from the
    // database, and header and lines both belong to the chosen form.
    if (id == formId_ && Picture11->isVisible() && shownForm_.hasImage() && linesOf_ == id)
        return ShownForm{shownForm_.image(), shownLineImages()};
    const auto it = listed_.find(id);
    if (it == listed_.end() || !it->second.image)
        return std::nullopt;
    // Lines left unset mean that they were not read for this form, which differs from an empty
    // vector, a form read and found without lines.
    ShownForm shown{*it->second.image, std::nullopt};
    if (linesOf_ == id)
        shown.lines = shownLineImages();
    return shown;
}

// Reloads the list with the chosen filter. The buttons go off first because the reload leaves no
// row chosen, and on a refused date range the old rows stay in the grid.
void frm报销单处理::Command7_Click() {
    Command1->setEnabled(false);
    Command4->setEnabled(false);
    Command5->setEnabled(false);
    MSFlexGrid2->setRows(1);
    kit::Hourglass busy;
    ListFilter filter = ListFilter::Default;
    const ListFilter filters[] = {ListFilter::Default, ListFilter::Unsubmitted, ListFilter::UnderReview,
                                  ListFilter::Approved, ListFilter::Rejected};
    for (int i = 0; i < 5; ++i)
        if (Option4[i]->Value())
            filter = filters[i];
    QDate from, to;
    // Only the two finished states use the date range; for the other filters from and to are
    // passed as null dates and the boxes may hold anything.
    if (filter == ListFilter::Approved || filter == ListFilter::Rejected) {
        // Puts the normal cursor back before the message waits for the user. It returns nothing,
        // so that each check can tell the user and leave the handler in one statement.
        const auto refuse = [&](const char *text) {
            busy.restore();
            inform(QString::fromUtf8(text));
        };
        if (Text11[0]->text().trimmed().isEmpty())
            return refuse("起始日期不能为空!");
        const auto start = dates::parse(Text11[0]->text().trimmed());
        if (!start)
            return refuse("日期格式输入不正确!");
        if (Text11[1]->text().trimmed().isEmpty())
            return refuse("结束日期不能为空!");
        const auto end = dates::parse(Text11[1]->text().trimmed());
        if (!end)
            return refuse("日期格式输入不正确!");
        // Equal dates pass, which gives a range of one day.
        if (*start > *end)
            return refuse("结束日期不能小于起始日期!");
        from = *start;
        to = *end;
    }
    try {
        // Today is taken from the server, so a wrong clock on the workstation does not shift the
        // default list.
        const QDate today = funds::serverNow(db::Db::shared()).date();
        fillList(listForms(db::Db::shared(), core::logon().LogonUserId, filter, today, from, to));
    } catch (const db::DbError &e) {
        busy.restore();
        MSFlexGrid1->setVisible(true);
        core::showNumberedError(e);
    }
}

// Replaces all rows, with redrawing off meanwhile. listed_ is cleared along with the grid, so that
// no record outlives its row.
void frm报销单处理::fillList(const std::vector<FormListRow> &rows) {
    FlexGrid::RedrawOff filling(MSFlexGrid1);
    listed_.clear();
    // Cutting down to the heading first drops the old rows with their contents before the new ones
    // are made.
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setRows(int(rows.size()) + 1);
    for (int i = 0; i < int(rows.size()); ++i)
        writeListRow(i + 1, rows[size_t(i)]);
    // Row 0 is the heading, so after a refill no form is chosen until the user clicks one.
    MSFlexGrid1->setRow(0);
}

void frm报销单处理::writeListRow(int row, const FormListRow &r) {
    // Keeps the record behind the row up to date together with its cells: submitting and voiding
    // take their image from here when the voucher does not show the form.
    listed_.insert_or_assign(r.id, r);
    // The cells stand in the order of the list columns, the two hidden ones last. A new column
    // needs an entry here, a width and, if visible, a heading.
    const QString cells[] = {QString::number(row), r.number, dates::show(r.date), r.summary, r.kind, r.payment,
                             r.amount.toGrouped(), formStateText(formState(r.state)), paymentWord(r), r.fund,
                             QString::number(r.id)};
    for (int c = 0; c < listCols; ++c)
        MSFlexGrid1->setTextMatrix(row, c, cells[c]);
}

int frm报销单处理::listRowOf(qint64 formId) const {
    // Starts below the heading, so the 0 returned at the end cannot be a real row and means that
    // the form is not listed.
    for (int r = 1; r < MSFlexGrid1->Rows(); ++r)
        if (MSFlexGrid1->TextMatrix(r, colId).toLongLong() == formId)
            return r;
    return 0;
}

// Marks a whole row by setting its first cell as the current one and extending the selection to
// the last column. The end of the selection is set last, once the start is in place.
void frm报销单处理::selectListRow(int row) {
    MSFlexGrid1->setRow(row);
    MSFlexGrid1->setCol(0);
    MSFlexGrid1->setRowSel(row);
    MSFlexGrid1->setColSel(listCols - 1);
}

void frm报销单处理::MSFlexGrid1_Click() {
    // Both panels belong to the form chosen before, so they are hidden before anything is read for
    // the new row.
    Picture11->hide();
    Picture2->hide();
    if (MSFlexGrid1->Rows() <= 1)
        return;
    const int row = MSFlexGrid1->Row();
    if (row < 1)
        return;
    selectListRow(row);
    applyStateRules(row);
    try {
        // Reads the lines although the voucher stays hidden: shownChosenForm can then pass them
        // along when the user submits or voids straight from the list.
        报销单明细显示(chosenFormId());
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
}

// The bottom bar offers what the state word of the chosen row allows.
void frm报销单处理::applyStateRules(int row) {
    // Starts from view only, with no voiding and no saving, and then relaxes that for the state
    // found. A state not named below keeps these limits and offers the approval panel.
    Command1->setEnabled(true);
    Command1->setText(kView);
    Command4->setEnabled(true);
    Command5->setEnabled(false);
    Command3->setEnabled(false);
    // The state is compared as the word in the cell, so writeListRow and this method must both
    // take it from formStateText.
    const QString state = MSFlexGrid1->TextMatrix(row, colState);
    if (state == formStateText(FormState::Unsubmitted)) {
        Command5->setEnabled(true);
        Command1->setText(kModify);
        Command4->setText(kSubmit);
        Command3->setEnabled(true);
    } else if (state == formStateText(FormState::Voided)) {
        Command4->setEnabled(false);
    } else {
        Command4->setText(kShowApproval);
    }
}

// The form's row as now stored, and the bottom bar with it when it is the
// chosen row; a form that is gone empties the list by a refresh.
void frm报销单处理::refreshListRow(qint64 formId) {
    const int row = listRowOf(formId);
    // A form outside the current list needs no refresh, and nothing is read for it.
    if (!row)
        return;
    const std::optional<FormListRow> stored = readListRow(db::Db::shared(), formId);
    if (!stored) {
        Command7_Click();
        return;
    }
    writeListRow(row, *stored);
    // The buttons speak for the chosen row; refreshing another row must leave them as they are.
    if (row == MSFlexGrid1->Row())
        applyStateRules(row);
}

// After a submission or a void, here or at another workstation: the list row,
// the bottom bar and, when the voucher shows the form, its banner.
void frm报销单处理::showStoredState(qint64 formId) {
    try {
        // This also holds while the voucher is hidden, so its banner and save button are right
        // when it comes up again.
        if (formId == formId_) {
            if (const auto h = readFormHeader(db::Db::shared(), formId))
                showFormState(*h);
        }
        refreshListRow(formId);
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
}

// After a submission or a void refused for a change made meanwhile: the
// form's list row, and the voucher or the line boxes that show it, as stored
// now, before the user can act on it again.
void frm报销单处理::showStoredForm(qint64 formId) {
    try {
        // An open voucher is reloaded as a whole. If it is hidden but the line boxes belong to
        // this form, the lines alone are read again, so that the next attempt compares with fresh
        // images.
        if (formId == formId_ && Picture11->isVisible()) {
            if (const auto h = readFormHeader(db::Db::shared(), formId))
                报销单显示(*h);
        } else if (linesOf_ == formId) {
            报销单明细显示(formId);
        }
        refreshListRow(formId);
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
}

// ------------------------------------------------------------------ one form

void frm报销单处理::Command1_Click() {
    try {
        // A generated form mirrors its contract payment record: it is voided
        // and paid again, never changed.
        if (isGeneratedForm(db::Db::shared(), chosenFormId())) {
            inform(kGeneratedFormFixed);
            return;
        }
        if (const auto h = readFormHeader(db::Db::shared(), chosenFormId()))
            报销单显示(*h);
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
    Picture11->show();
    Picture11->raise();
    // The approval panel and the voucher share the space above the button bar, so opening one
    // closes the other.
    Picture2->hide();
}

// Shows a stored form, in an order that matters: formId_ is set first because the fund query run
// by shownForm_.show uses it, and the lines come after the header because choosing kind and fund
// empties the line boxes.
void frm报销单处理::报销单显示(const FormHeader &h) {
    formId_ = h.id;
    emptyLines();
    shownForm_.show(h);
    showFormState(h);
    报销单明细显示(h.id);
    showAttachmentCount(h.id);
    Picture11->show();
    Picture11->raise();
    Command27->setEnabled(true);
    // The first line is the active one even when its box kept the focus.
    Text17[0]->setFocus();
    Text17_GotFocus(0);
}

// The banner, whether the form may be saved again, and the cashier's text.
void frm报销单处理::showFormState(const FormHeader &h) {
    const FormState state = formState(h.state);
    Label1[2]->setText(banner(h.state));
    Command3->setEnabled(state == FormState::Unsubmitted);
    Text13->setPlainText(state == FormState::Approved ? cashierText(h) : QString());
}

void frm报销单处理::报销单明细显示(qint64 formId) { showLines(formId, readFormLines(db::Db::shared(), formId)); }

void frm报销单处理::showLines(qint64 formId, const std::vector<FormLine> &lines) {
    linesOf_ = formId;
    for (QLineEdit *box : Text17)
        box->clear();
    // An id of 0 means a line that is not stored; attachments are refused for it, and draft()
    // gives it no stored image.
    lineIds_.fill(0);
    // No line is active until one gets the focus. The empty tag reads as 0, which Command28_Click
    // and List2_Click treat as no line.
    Command28[0]->setProperty("Tag", QString());
    activeLine_ = 0;
    loadedLines_.clear();
    std::vector<FormLine> extra;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (int(i) >= kEntryLines) {
            extra.push_back(lines[i]);
            continue;
        }
        const FormLine &l = lines[i];
        Text17[i * 3]->setText(l.summary);
        Text17[i * 3 + 1]->setText(l.subjectText(kUnknownSubject));
        Text17[i * 3 + 2]->setText(l.amount.toGrouped());
        lineIds_[i] = l.id;
        loadedLines_.push_back(l);
    }
    // Also brings the total right: while the boxes were being filled it was still computed with
    // the extra lines of the form shown before.
    showExtraLines(extra);
    // Taken last, when all boxes are filled: voucherChanged compares the voucher with this to find
    // unsaved input, so a header must be set before its lines are shown.
    shownVoucher_ = voucherTexts();
}

// What the user can change in the voucher of a stored form: the date, the
// payment and payee, and the seven lines.
QStringList frm报销单处理::voucherTexts() const {
    // Gives 28 texts: the payment method, six header boxes and 21 line boxes. The number box,
    // Text16[0], is left out because it is read-only.
    QStringList out{Option6[0]->Value() ? kCash : kOnlineBank};
    for (int i = 1; i < 7; ++i)
        out << Text16[i]->text();
    for (const QLineEdit *box : Text17)
        out << box->text();
    return out;
}

// Whether the voucher on show holds changes that 确定 has not saved.
bool frm报销单处理::voucherChanged() const { return Picture11->isVisible() && voucherTexts() != shownVoucher_; }

void frm报销单处理::showExtraLines(const std::vector<FormLine> &extra) {
    // Kept as well as shown, since showTotal adds these amounts and shownLineImages passes on
    // their images. An empty vector hides the note and the grid.
    extraLines_ = extra;
    const bool any = !extra.empty();
    Label1[73]->setVisible(any);
    ExtraLines->setVisible(any);
    ExtraLines->setRows(1);
    if (any) {
        Label1[73]->setText(QStringLiteral("本单共 %1 行，第 %2 行起由其他程序录入，只能查看，已计入总计：")
                                .arg(kEntryLines + int(extra.size()))
                                .arg(kEntryLines + 1));
        ExtraLines->setRows(int(extra.size()) + 1);
        for (int i = 0; i < int(extra.size()); ++i) {
            const FormLine &l = extra[size_t(i)];
            const QString cells[] = {QString::number(kEntryLines + 1 + i), l.summary, l.subjectText(kUnknownSubject),
                                     l.amount.toGrouped()};
            for (int c = 0; c < 4; ++c)
                ExtraLines->setTextMatrix(i + 1, c, cells[c]);
        }
    }
    // Runs for an empty vector too, so that the amounts of earlier extra lines leave the total.
    showTotal();
}

void frm报销单处理::showAttachmentCount(qint64 formId) {
    // When no count can be found for the form, 0 is shown.
    Label1[70]->setText(QStringLiteral("附件数量：") + QString::number(readReceiptCount(db::Db::shared(), formId).value_or(0)));
}

void frm报销单处理::Command4_Click() {
    // The caption was set from the state of the chosen row, and it selects the action here.
    if (Command4->text() == kShowApproval)
        showApproval(chosenFormId());
    else
        课题审批提交();
}

void frm报销单处理::showApproval(qint64 formId) {
    try {
        加载审批情况(formId);
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
    // The panel opens even after a failed read; the voucher is hidden to make room for it.
    Picture2->show();
    Picture2->raise();
    Picture11->hide();
}

// Submits the chosen form as stored. What the voucher shows unsaved would not
// be what goes to approval, so the user saves it first.
void frm报销单处理::课题审批提交() {
    // The id and the image are taken before the call, since what follows may refill the list and
    // change what is chosen.
    const qint64 formId = chosenFormId();
    const std::optional<ShownForm> form = shownChosenForm();
    if (!form)
        return;
    // Asked after the check for a chosen form and before the database is touched; a hidden voucher
    // counts as unchanged.
    if (voucherChanged()) {
        msg(QStringLiteral("报销单的修改尚未保存，请先按“确定”保存，再提交审批!"));
        return;
    }
    // Declared outside the block because it is used after it; the wait cursor ends with the block,
    // before any message appears.
    db::WriteResult r;
    try {
        kit::Hourglass busy;
        r = submitForm(db::Db::shared(), core::actingUser(), *form);
    } catch (const db::DbError &e) {
        msg(core::errorDescription(e));
        return;
    }
    if (!r.isDone()) {
        // A receipts refusal names the line: it becomes the active line.
        if (r.kind == db::WriteResult::Kind::Refused && r.value.isValid() && r.value.toInt() < kEntryLines) {
            // The value is a line index counted from 0: 2 gives box 6, the summary of the third
            // line. A line from the extra grid has no box, hence the limit tested above.
            const int first = r.value.toInt() * 3;
            Text17[first]->setFocus();
            Text17_GotFocus(first);
        }
        // The user is told first; if another change came in between, the form is then shown as
        // stored now.
        kit::tellResult(r, kTheForm, dlg::vbOKOnly);
        if (kit::isConflict(r))
            showStoredForm(formId);
        return;
    }
    // Comes before the approval panel opens, so that the row already carries the new state and
    // Command4 no longer offers to submit.
    showStoredState(formId);
    showApproval(formId);  // the frozen route
    msg(QStringLiteral("提交成功"));
}

void frm报销单处理::Command5_Click() {
    const int row = MSFlexGrid1->Row();
    // The state is tested again here and does not rest on the button being disabled alone.
    if (row < 1 || MSFlexGrid1->TextMatrix(row, colState) != formStateText(FormState::Unsubmitted))
        return;
    const QString number = MSFlexGrid1->TextMatrix(row, colNumber);
    if (number.isEmpty()) {
        inform(kNothingToVoidMessage);
        return;
    }
    if (dlg::MsgBox(QStringLiteral("确信要作废编号为") + number + QStringLiteral("的报销单吗?"), dlg::vbYesNo,
                    QStringLiteral("提示框")) != dlg::vbYes)
        return;
    const qint64 formId = chosenFormId();
    // Taken after the user has confirmed, so the image is the one the window holds at the moment
    // of voiding.
    const std::optional<ShownForm> form = shownChosenForm();
    if (!form)
        return;
    db::WriteResult r;
    try {
        r = voidForm(db::Db::shared(), core::actingUser(), *form);
    } catch (const db::DbError &e) {
        msg(core::errorDescription(e));
        return;
    }
    // The result tells whether the void went through; a refusal has been shown to the user by
    // then, and a conflict also reloads the form.
    if (!kit::tellResult(r, kTheForm, dlg::vbInformation)) {
        if (kit::isConflict(r))
            showStoredForm(formId);
        return;
    }
    showStoredState(formId);
    inform(QStringLiteral("报销单已作废!"));
}

void frm报销单处理::加载审批情况(qint64 formId) {
    // Cut down to the heading before anything is read, so a failed read leaves no steps of another
    // form in the grid.
    MSFlexGrid2->setRows(1);
    // The cashier's word on this form, never on the form shown before.
    const std::optional<FormHeader> h = readFormHeader(db::Db::shared(), formId);
    Text13->setPlainText(h && formState(h->state) == FormState::Approved ? cashierText(*h) : QString());
    const std::vector<RouteHistoryRow> steps = readRouteHistory(db::Db::shared(), formId);
    MSFlexGrid2->setRows(int(steps.size()) + 1);
    for (int i = 0; i < int(steps.size()); ++i) {
        const RouteHistoryRow &s = steps[size_t(i)];
        const int r = i + 1;
        // A step without a valid decision time is still open: its date and its mark both stay
        // blank, and a missing agreement is not shown as a refusal.
        const bool decided = s.decidedAt.isValid();
        const QString cells[] = {QString::number(r), s.deptPost, s.approver, s.opinion,
                                 decided ? s.decidedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString(),
                                 decided ? (s.agreed ? QStringLiteral("√") : QStringLiteral("×")) : QString()};
        for (int c = 0; c < 6; ++c)
            MSFlexGrid2->setTextMatrix(r, c, cells[c]);
        // One line more than there are line breaks: an opinion with two breaks gets a row three
        // times the height of the heading.
        const int lines = 1 + int(s.opinion.count(QLatin1Char('\n')));
        MSFlexGrid2->setRowHeight(r, MSFlexGrid2->RowHeight(0) * std::max(1, lines));
        // The steps not reached yet are greyed: the way ahead, not history.
        kit::paintRow(MSFlexGrid2, r, 1, vbWindowBackground, s.ahead ? vbGrayText : vbWindowText);
    }
}

void frm报销单处理::Command8_Click() { Picture2->hide(); }

// ------------------------------------------------------------------ new, cancel

void frm报销单处理::Command2_Click() {
    // The form date comes from the server. Without a valid one nothing is started, and the window
    // stays as it was.
    const QDate today = core::GetServerDate();
    if (!today.isValid())
        return;
    // 0 stands for a form not yet stored; the fund query gets it when the user picks a kind.
    formId_ = 0;
    // Every box of the form shown before, the card boxes too: a new form
    // starts without a card, so that saving a cash form without one asks
    // whether to go on.
    shownForm_.showNone();
    formDate_ = today;
    // Has to follow showNone, which empties this box; the text marks the voucher as new for
    // Command3_Click.
    Text16[0]->setText(kNewNumber);
    Text16[1]->setText(dates::show(today));
    emptyLines();
    // Ids and images of the form shown before must go, or draft() would attach its stored lines to
    // the new form.
    lineIds_.fill(0);
    loadedLines_.clear();
    linesOf_ = 0;
    showExtraLines({});
    Command27->setEnabled(false);
    Command1->setText(kModify);
    // The bar acts on a stored form, and this one has no row yet, so viewing, submitting and
    // voiding are off and saving alone is on.
    Command1->setEnabled(false);
    Command3->setEnabled(true);
    Command4->setText(kSubmit);
    Command4->setEnabled(false);
    Command5->setEnabled(false);
    MSFlexGrid2->setRows(2);
    for (int c = 0; c < MSFlexGrid2->Cols(); ++c)
        MSFlexGrid2->setTextMatrix(1, c, QString());
    Label1[2]->setText(QStringLiteral("【新报销单】"));
    Label1[70]->setText(QStringLiteral("附件数量：0"));
    Label1[66]->setText(QStringLiteral("制单人：") + core::logon().LogonUserName);
    Picture11->show();
    Picture11->raise();
    Picture2->hide();
    showTotal();
    // Follows showTotal, which writes the same label, and replaces its wording of zero.
    Label1[71]->setText(QStringLiteral("大写：零圆"));
    Text17[0]->setFocus();
    Text17_GotFocus(0);
}

void frm报销单处理::Command6_Click() { Picture11->hide(); }

// ------------------------------------------------------------------ fund choice

std::optional<FundKind> frm报销单处理::chosenKind() const {
    // The option index is the fund kind itself; nothing is returned while no kind is chosen.
    for (int i = 0; i < 4; ++i)
        if (Option1[i]->Value())
            return FundKind(i);
    return std::nullopt;
}

void frm报销单处理::emptyLines() {
    for (QLineEdit *box : Text17) {
        box->clear();
        box->setEnabled(true);
    }
}

// Starts the choice of a fund over for the kind picked. The lines are emptied because their
// subjects belong to the fund chosen before.
void frm报销单处理::Option1_Click(int index) {
    emptyLines();
    Text17_GotFocus(0);
    // Keeps an index out of range from reaching captions, which has four entries.
    const FundKind kind = FundKind(std::clamp(index, 0, 3));
    const char *captions[] = {"经费选择", "专项选择", "课题选择", "额度选择"};
    Label1[43]->setText(QString::fromUtf8(captions[int(kind)]));
    Label1[44]->clear();
    {
        // Blocked so that clearing the items does not run Combo6_Click while funds_ still holds
        // the old funds.
        QSignalBlocker quiet(Combo6);
        Combo6->Clear();
    }
    // The subjects belong to a fund: none until one is chosen.
    subjects_.clear();
    List2->Clear();
    Command28[0]->hide();
    try {
        // The funds depend on the kind, the user, the date of the form and the form itself, so
        // formDate_ and formId_ must be set before this runs.
        funds_ = listFunds(db::Db::shared(), kind, core::logon().LogonUserId, formDate_, formId_);
    } catch (const db::DbError &e) {
        // Emptied to match the empty combo box: item i of Combo6 is funds_.items[i], and
        // Combo6_Click and draft() index by that.
        funds_ = {};
        core::showNumberedError(e);
    }
    QSignalBlocker quiet(Combo6);
    for (const FundItem &f : funds_.items)
        Combo6->AddItem(f.text());
    // Leaves the fund unchosen, so that the user has to pick one; signals are still blocked here.
    Combo6->setListIndex(-1);
}

void frm报销单处理::Combo6_Click() {
    const int index = Combo6->ListIndex();
    if (index < 0)
        return;
    // Lines entered for another fund may carry subjects this one does not have, so they are
    // emptied before the new subjects are offered.
    emptyLines();
    Command28[0]->show();
    const std::optional<FundKind> kind = chosenKind();
    if (!kind)
        return;
    const FundItem &fund = funds_.items[size_t(index)];
    try {
        // A failed read leaves no subjects, and the list below is then refilled as empty and keeps
        // nothing of the last fund.
        subjects_ = listSubjects(db::Db::shared(), *kind, fund.code, funds_.startedPlan);
    } catch (const db::DbError &e) {
        subjects_.clear();
        core::showNumberedError(e);
    }
    List2->Clear();
    for (const SubjectItem &s : subjects_)
        List2->AddItem(s.text());
    if (*kind != FundKind::Quota) {
        Label1[44]->clear();
        return;
    }
    // A quota form has one line on the plan's subject, proposed with what is
    // left of the allowance (never less than nothing).
    Label1[44]->setText(QStringLiteral("额度余额：") + fund.remainder.toGrouped());
    // The summary proposed is the fund's name up to its first blank; a name without a blank is
    // taken whole.
    Text17[0]->setText(fund.name.section(QLatin1Char(' '), 0, 0));
    Text17[1]->setText(fund.subjectCode + QLatin1Char(' ') + fund.subjectName);
    // A remainder of 300 is proposed as 300, one of -50 as zero, while the label above still shows
    // the true balance. The plain form is used because the user goes on typing in this box.
    Text17[2]->setText((fund.remainder.isNegative() ? Money() : fund.remainder).toPlain());
    for (int i = 3; i < 21; ++i)
        Text17[i]->setEnabled(false);
    // The subject is fixed by the plan, so the button that opens the subject list goes away.
    Command28[0]->hide();
}

// ------------------------------------------------------------------ lines

void frm报销单处理::paintLine(int line, bool on) {
    for (int c = 0; c < 3; ++c)
        setBack(Text17[(line - 1) * 3 + c], on ? kHighlight : vbWindowBackground);
}

// Makes the line of a box the active one, but keeps lines filled from the top: with the line above
// incomplete, the focus goes back to it. Called by focus events and also directly, where a box may
// already have the focus.
void frm报销单处理::Text17_GotFocus(int index) {
    for (int k = 1; k <= kEntryLines; ++k)
        paintLine(k, false);
    List2->hide();
    const int line = index / 3 + 1;
    if (line >= 2) {
        const int above = (line - 2) * 3;
        if (Text17[above + 1]->text().isEmpty() || Text17[above + 2]->text().isEmpty()) {
            Text17[above + 2]->setFocus();
            if (QApplication::focusWidget() != Text17[above + 2])
                Text17_GotFocus(above + 2);
            return;
        }
    }
    activeLine_ = line;
    // The tag is what Command28_Click and List2_Click read to learn the active line, so it must
    // change along with activeLine_.
    Command28[0]->setProperty("Tag", QString::number(line));
    const int top = lineTop(line) + (kLineHeightTw - 330) / 2;
    Command28[0]->move(Command28[0]->x(), tw(top));
    Command28[1]->move(Command28[1]->x(), tw(top));
    paintLine(line, true);
}

void frm报销单处理::amountEnter(int line) {
    if (line >= kEntryLines) {
        inform(QStringLiteral("一张报销单最多填写 %1 行，不能再增加第 %2 行!").arg(kEntryLines).arg(kEntryLines + 1));
        return;
    }
    // In a quota form the next line is disabled, and the focus stays where it is.
    if (Text17[line * 3]->isEnabled())
        Text17[line * 3]->setFocus();
}

void frm报销单处理::Text17_Change(int index) {
    if ((index + 1) % 3 == 0)
        showTotal();
}

// Adds up the amounts in the boxes and those of the extra lines, and writes the sum in figures and
// in capitals. It reads the boxes as they are typed in, so the total follows each change.
void frm报销单处理::showTotal() {
    Money total;
    for (int k = 1; k <= kEntryLines; ++k)
        if (const auto amount = Money::parseTyped(Text17[k * 3 - 1]->text()))
            total += *amount;
    for (const FormLine &l : extraLines_)
        total += l.amount;
    Label1[72]->setText(total.toGrouped());
    Label1[71]->setText(QStringLiteral("大写：") + core::AmountToChineseCapitals(total));
}

void frm报销单处理::Command28_Click(int index) {
    // An empty tag gives 0, a line that does not exist.
    const int line = Command28[0]->property("Tag").toString().toInt();
    if (index == 0) {
        const int buttonTop = Command28[0]->y();
        const int top = line < 6 ? buttonTop + Command28[0]->height() : buttonTop - List2->height();
        List2->move(List2->x(), top);
        // A second click on the button closes the list again.
        List2->setVisible(!List2->isVisible());
        List2->raise();
        return;
    }
    // 0 covers both cases that have no attachments yet: no active line, and a line that has not
    // been saved and so has no id to attach to.
    const qint64 lineId = line >= 1 && line <= kEntryLines ? lineIds_[size_t(line - 1)] : 0;
    if (lineId == 0) {
        msg(QStringLiteral("未保存报销单前不能填写附件信息!"));
        return;
    }
    // Receipts are changed only while the form is unsubmitted.
    const bool readOnly = Label1[2]->text() != kUnsubmittedBanner;
    try {
        // The window is modal, so the next statement runs after it is closed and reads the count
        // anew.
        attachmentsFor(lineId, formId_, readOnly ? QStringLiteral("审核") : QString())->Show(vbModal);
        showAttachmentCount(formId_);
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
}

void frm报销单处理::List2_Click() {
    const int index = List2->ListIndex();
    // Nothing is chosen, as after the reset at the end of this method.
    if (index < 0)
        return;
    const QString text = List2->List(index);
    // A subject may stand on one line of the voucher. The active line is searched too, so picking
    // its own subject again is reported as well, and the list stays open for another choice.
    for (int k = 1; k <= kEntryLines; ++k) {
        if (Text17[k * 3 - 2]->text() == text) {
            msg(text + QStringLiteral("已经存在"));
            return;
        }
    }
    const int line = Command28[0]->property("Tag").toString().toInt();
    if (line >= 1 && line <= kEntryLines)
        Text17[line * 3 - 2]->setText(text);
    List2->hide();
    List2->setListIndex(-1);  // a later pick of the same subject is a click again
}

void frm报销单处理::Option6_Click(int index) {
    // The list may hang over the payee area, so it is closed before the panels change.
    List2->hide();
    // For cash the panel is hidden and the card boxes beneath it come into view. The texts in
    // either set are kept when switching.
    Picture12->setVisible(index == 1);
    if (index == 1)
        Picture12->raise();
}

void frm报销单处理::Command27_Click() {
    try {
        frm财务凭证打印::showForm(formId_);
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
}

// ------------------------------------------------------------------ saving

bool frm报销单处理::askPayee() {
    // Cash needs the bank and number of the card, bank payment needs the payee, its bank and its
    // account. Only the set in use is tested, and a gap is no refusal: the user may go on with it.
    const bool cash = Option6[0]->Value();
    const bool incomplete = cash ? Text16[2]->text().isEmpty() || Text16[3]->text().isEmpty()
                                 : Text16[4]->text().isEmpty() || Text16[5]->text().isEmpty() ||
                                       Text16[6]->text().isEmpty();
    if (!incomplete)
        return true;
    const QString what = cash ? QStringLiteral("系统发现，报销人的银行卡未设置") : QStringLiteral("系统发现，收款人信息不全");
    return msg(what + QStringLiteral("\r\n\r\n是否确认继续？"), dlg::vbYesNo | dlg::vbInformation) == dlg::vbYes;
}

FormDraft frm报销单处理::draft(const std::vector<LineEntry> &lines, const QDate &date) const {
    FormDraft d;
    d.kind = chosenKind().value_or(FundKind::School);
    // Combo index and fund index are the same; without a chosen fund the code stays empty in the
    // draft.
    if (Combo6->ListIndex() >= 0)
        d.fund = funds_.items[size_t(Combo6->ListIndex())].code;
    d.date = date;
    d.cash = Option6[0]->Value();
    // Both sets of payee boxes go into the draft, whatever the method; d.cash says which one
    // applies.
    d.cardBank = Text16[2]->text();
    d.cardNumber = Text16[3]->text();
    d.payee = Text16[4]->text();
    d.payeeBank = Text16[5]->text();
    d.payeeAccount = Text16[6]->text();
    d.lines = lines;
    // The stored lines as read: line i of the voucher is lines[i].
    for (size_t i = 0; i < d.lines.size() && i < loadedLines_.size(); ++i)
        if (lineIds_[i] != 0)
            d.lines[i].stored = loadedLines_[i].image;
    return d;
}

// What cannot be saved is refused before anything is asked: the question
// about the payee comes last, right before the form is saved.
void frm报销单处理::Command3_Click() {
    // All seven lines are handed over, blank ones too, each with its stored id or 0, so that
    // scanVoucher sees the voucher as a whole and decides what counts as a line.
    std::vector<VoucherCells> cells;
    for (int k = 1; k <= kEntryLines; ++k)
        cells.push_back({Text17[k * 3 - 3]->text(), Text17[k * 3 - 2]->text(), Text17[k * 3 - 1]->text(),
                         lineIds_[size_t(k - 1)]});
    const ScannedVoucher scanned = scanVoucher(cells);
    if (!scanned.refusal.isEmpty()) {
        inform(scanned.refusal);
        return;
    }
    const std::optional<QDate> date = dates::parse(Text16[1]->text().trimmed());
    if (!date) {
        inform(QStringLiteral("日期格式输入不正确!"));
        return;
    }
    const bool isNew = Text16[0]->text() == kNewNumber;
    // The banner stands for the state of the stored form here, so this wording has to remain part
    // of what banner() gives for an unsubmitted form.
    if (!isNew && !Label1[2]->text().contains(QStringLiteral("未提交"))) {
        inform(QStringLiteral("只有状态为'未提交'的报销单可以修改信息!"));
        return;
    }
    if (!askPayee())
        return;
    const FormDraft d = draft(scanned.lines, *date);
    // A save that fails has told the user why, and the focus is then left where it was.
    if (!(isNew ? saveNew(d) : saveStored(d)))
        return;
    Text17[0]->setFocus();
    Text17_GotFocus(0);
}

bool frm报销单处理::saveNew(const FormDraft &d) {
    SavedForm saved;
    try {
        // createForm fills saved with the form as stored, which showSaved needs for the number and
        // ids that did not exist before.
        const db::WriteResult r = createForm(db::Db::shared(), core::actingUser(), d, &saved);
        if (!r.isDone()) {
            kit::tellResult(r, QStringLiteral("报销单"), dlg::vbInformation);
            return false;
        }
        showSaved(saved, true);
    } catch (const db::DbError &e) {
        msg(core::errorDescription(e));
        return false;
    }
    return true;
}

bool frm报销单处理::saveStored(const FormDraft &d) {
    SavedForm saved;
    try {
        // The save compares the stored form with the one the user was shown; without an image
        // there is nothing to compare, and nothing is written.
        if (!shownForm_.hasImage())
            return false;
        // Takes both the image as read and the draft as entered, so that a change made elsewhere
        // can be told from the user's own.
        const db::WriteResult r = modifyForm(db::Db::shared(), core::actingUser(), shownForm_.image(), d, &saved);
        if (!r.isDone()) {
            kit::tellResult(r, QStringLiteral("报销单"), dlg::vbInformation);
            // A refusal leaves the input for the user to correct; a form
            // changed elsewhere is shown as it now stands.
            if (kit::isConflict(r))
                redisplay(formId_);
            return false;
        }
        showSaved(saved, false);
    } catch (const db::DbError &e) {
        msg(core::errorDescription(e));
        return false;
    }
    return true;
}

// The form as the save stored it, read inside the save: the voucher's boxes,
// its lines and its list row (a new form's added and chosen), and the image
// the next save compares.
void frm报销单处理::showSaved(const SavedForm &saved, bool isNew) {
    formId_ = saved.header.id;
    emptyLines();
    shownForm_.showSaved(saved.header);
    showFormState(saved.header);
    // After the header, as choosing the fund empties the lines. It also takes new voucher texts
    // for comparison, so the voucher counts as unchanged after the save.
    showLines(formId_, saved.lines);
    int row = listRowOf(formId_);
    // A new form is not in the list yet and gets a row at the end. A modified form that the
    // current filter does not list stays out of it.
    if (isNew && !row) {
        row = MSFlexGrid1->Rows();
        MSFlexGrid1->setRows(row + 1);
    }
    if (row) {
        writeListRow(row, saved.listRow);
        MSFlexGrid1->setTextMatrix(row, colAmount, saved.listRow.amount.toPlain());
        if (isNew)
            selectListRow(row);
    }
    showAttachmentCount(formId_);
}

// Shows the form as it now stands after another workstation changed it, and
// its state in the list.
void frm报销单处理::redisplay(qint64 formId) {
    try {
        const auto h = readFormHeader(db::Db::shared(), formId);
        // If the form no longer exists, the voucher is left as the user had it.
        if (!h)
            return;
        // Replaces what the user typed, and with it the image, so that the next save starts from
        // the form as stored now.
        报销单显示(*h);
        refreshListRow(formId);
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
}
