#include "reimbursement/VoucherWindow.h"

#include "core/Connection.h"
#include "core/ErrorMessages.h"
#include "core/ExportWindow.h"
#include "core/FixedFrame.h"
#include "core/FormKit.h"
#include "platform/print/ImageSurface.h"
#include "platform/print/PrinterSurface.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "reimbursement/VoucherLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinterInfo>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

using namespace reimbursement;

namespace {

// The preview page: the voucher's width and its right-hand rule, tall
// enough for the footer of a long approvals text.
const QSizeF kPreviewPage(kVoucherWidth + 1, 140);

const QString kPaymentMode = QStringLiteral("报销支付确认");
const QString kNothingMarked = QStringLiteral("没有标记“打印”的报销单");

// "报销单:123" or "支付确认清单:123": the mode and the one form; or the mode
// alone with the form in the window's property 报销单ID.
std::optional<qint64> formOfTag(const QString &tag, const QVariant &formProperty) {
    const int colon = tag.indexOf(QLatin1Char(':'));
    const QString mode = colon < 0 ? tag : tag.left(colon);
    if (mode != QStringLiteral("报销单") && mode != QStringLiteral("支付确认清单"))
        return std::nullopt;
    bool ok = false;
    const qint64 id = colon < 0 ? formProperty.toLongLong(&ok) : tag.mid(colon + 1).trimmed().toLongLong(&ok);
    return ok && id > 0 ? std::optional<qint64>(id) : std::nullopt;
}

}  // namespace

frm财务凭证打印::frm财务凭证打印()
    : layout_(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter) {
    setCaption(QStringLiteral("财务凭证打印"));
    // A fixed dialog of its own: a maximised document child would stretch
    // round a preview of fixed size and leave its frame behind when closed.
    core::UseFixedDialogWindow(this, 11220, 7860);
    Picture1 = new QScrollArea(this);
    placeTw(Picture1, 210, 240, 10829, 6735);
    Picture1->setBackgroundRole(QPalette::Base);
    Picture1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the preview fits the width
    preview = new QLabel;
    preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Picture1->setWidget(preview);
    Picture1->setWidgetResizable(true);
    const struct { int index, left; const char *caption; } paging[] = {
        {2, 360, "|<"}, {0, 750, "<"}, {1, 1140, ">"}, {3, 1530, ">|"}};
    for (const auto &p : paging) {
        Command4[p.index] = kit::button(this, QString::fromUtf8(p.caption), p.left, 7140, 375, 345);
        connect(Command4[p.index], &QPushButton::clicked, this, [this, i = p.index] { Command4_Click(i); });
    }
    Label1 = kit::label(this, QString(), 2460, 7200, 2580, 255);
    Command2 = kit::button(this, QStringLiteral("打印设置"), 5100, 7140, 1035, 345);
    Command1 = kit::button(this, QStringLiteral("打印"), 6240, 7140, 1035, 345);
    Command5 = kit::button(this, QStringLiteral("输出PDF"), 7380, 7140, 1035, 345);
    Command3 = kit::button(this, QStringLiteral("取消"), 8490, 7140, 1035, 345);
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Unload(); });
}

void frm财务凭证打印::showForm(qint64 formId, const QString &mode) {
    frm财务凭证打印 *w = form<frm财务凭证打印>();
    w->Tag = mode + QLatin1Char(':') + QString::number(formId);
    w->open(vbModal);
}

void frm财务凭证打印::showMarked(FormSource source, int mode) {
    frm财务凭证打印 *w = form<frm财务凭证打印>();
    w->Tag = kPaymentMode;
    w->source_ = std::move(source);
    w->open(mode);
}

// A window open modeless is hidden first when it is wanted modal: showing
// builds the list before the modal loop starts.
void frm财务凭证打印::open(int mode) {
    if (mode == vbModeless && isVisible()) {
        rebuild();
        Show(vbModeless);
        return;
    }
    Hide();
    if (mode == vbModeless)
        setWindowModality(Qt::NonModal);
    Show(mode);
}

void frm财务凭证打印::showEvent(QShowEvent *e) {
    Form::showEvent(e);
    if (e->spontaneous())
        return;
    if (!placed_) {
        placed_ = true;
        if (const QScreen *s = screen())
            move(s->availableGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    rebuild();
}

void frm财务凭证打印::Form_Activate() { rebuild(true); }

// Back from another window: the payment window's marks may have changed.
void frm财务凭证打印::changeEvent(QEvent *e) {
    Form::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isVisible() && isActiveWindow())
        rebuild(true);
}

std::optional<std::vector<qint64>> frm财务凭证打印::wantedForms() const {
    if (Tag == kPaymentMode)
        return source_ ? source_() : std::vector<qint64>{};
    if (const std::optional<qint64> id = formOfTag(Tag, property("报销单ID")))
        return std::vector<qint64>{*id};
    return std::nullopt;
}

// In the payment mode the list is the forms marked 打印 at this moment: with
// none marked the window says so and holds nothing, so that it never shows
// or prints the vouchers of an earlier request (the other tab's, say).
// Otherwise the list is the one form of the Tag.
void frm财务凭证打印::rebuild(bool onlyWhenChanged) {
    std::optional<std::vector<qint64>> wanted = wantedForms();
    if (!wanted || (onlyWhenChanged && *wanted == CertificateIds))
        return;
    CertificateIds = std::move(*wanted);
    const bool paging = Tag == kPaymentMode;
    const bool any = !CertificateIds.empty();
    for (QPushButton *b : Command4)
        b->setEnabled(paging && any);
    for (QPushButton *b : {Command1, Command5})
        b->setEnabled(any);
    Label1->setVisible(paging);
    current_ = any ? 1 : 0;
    showPaging();
    ShowCertificate();
}

void frm财务凭证打印::showPaging() {
    Label1->setText(CertificateIds.empty() ? kNothingMarked
                                           : QStringLiteral("第 %1 张 共 %2 张").arg(current_).arg(CertificateIds.size()));
}

void frm财务凭证打印::Command4_Click(int index) {
    const int n = int(CertificateIds.size());
    if (n == 0)
        return;
    switch (index) {
    case 0: current_ = std::max(1, current_ - 1); break;
    case 1: current_ = std::min(n, current_ + 1); break;
    case 2: current_ = 1; break;
    case 3: current_ = n; break;
    default: return;
    }
    showPaging();
    ShowCertificate();
}

void frm财务凭证打印::ShowCertificate() {
    preview->clear();
    if (current_ < 1 || current_ > int(CertificateIds.size()))
        return;
    try {
        const std::optional<AccountingVoucher> v = readVoucher(db::Db::shared(), CertificateIds[current_ - 1]);
        if (!v) {
            dlg::MsgBox(QStringLiteral("报销单不存在或其部门已不存在，无法显示凭证。"));
            return;
        }
        print::ImageSurface surface(kPreviewPage, previewDpi() * devicePixelRatioF());
        drawVoucher(surface, *v, core::OrganisationName());
        QPixmap pic = QPixmap::fromImage(surface.stackedPages(8));
        pic.setDevicePixelRatio(devicePixelRatioF());
        preview->setPixmap(pic);
    } catch (const db::DbError &e) {
        dlg::MsgBox(core::errorDescription(e));
    }
}

// The resolution at which the voucher's whole width fits Picture1 beside
// its vertical scroll bar.
double frm财务凭证打印::previewDpi() const {
    const int width = Picture1->width() - 2 * Picture1->frameWidth() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return std::max(1, width) / (kPreviewPage.width() / 25.4);
}

// The vouchers are stamped printed only once the whole document has ended
// well: a printer or file that could not take it leaves every stamp as it was.
bool frm财务凭证打印::printAll(print::PrintSurface &surface) {
    kit::Hourglass hourglass;
    try {
        const db::Db db = db::Db::shared();
        std::vector<db::ListHandle<FormRecord>> drawn;
        for (std::size_t i = 0; i < CertificateIds.size(); ++i) {
            const std::optional<AccountingVoucher> v = readVoucher(db, CertificateIds[i]);
            if (!v) {
                hourglass.restore();
                dlg::MsgBox(QStringLiteral("报销单不存在或其部门已不存在，无法打印凭证。"));
                return false;
            }
            // A voided form pays nothing: its voucher is shown, never printed.
            if (formState(v->form.state) == FormState::Voided) {
                hourglass.restore();
                dlg::MsgBox(QStringLiteral("报销单“%1”已作废，不能打印凭证。").arg(v->form.number));
                return false;
            }
            if (i > 0)
                surface.NewPage();
            drawVoucher(surface, *v, core::OrganisationName());
            drawn.push_back(*v->handle);
        }
        if (!surface.EndDoc()) {
            hourglass.restore();
            dlg::MsgBox(surface.errorText());
            return false;
        }
        // Printed from the entry window, by the form's maker; from the payment
        // window or its sheets browser, by the cashier.
        const VoucherPrintedFrom from =
            Tag.startsWith(QStringLiteral("报销单")) ? VoucherPrintedFrom::Entry : VoucherPrintedFrom::Payment;
        db::Transaction tx(db);
        for (const db::ListHandle<FormRecord> &form : drawn)
            if (const db::WriteResult r = stampVoucherPrinted(db, core::actingUser(), form, from); !r) {
                hourglass.restore();
                kit::tellResult(r, QStringLiteral("报销单"));
                return false;
            }
        tx.commit();
    } catch (const db::DbError &e) {
        hourglass.restore();
        dlg::MsgBox(core::errorDescription(e));
        return false;
    }
    return true;
}

// Prints every voucher of the list in one job. Without a printer on the
// desktop it offers a PDF file instead.
void frm财务凭证打印::Command1_Click() {
    if (CertificateIds.empty())
        return;
    if (QPrinterInfo::defaultPrinter().isNull()) {
        Command5_Click();
        return;
    }
    print::PrinterSurface printer;
    QPageLayout l = printer.pageLayout();
    l.setOrientation(layout_.orientation());
    printer.setPageLayout(l);
    printAll(printer);
}

void frm财务凭证打印::Command5_Click() {
    if (CertificateIds.empty())
        return;
    const QString path = dlg::GetSaveFileName(QStringLiteral("输出PDF"), dlg::DocumentsFolder(), QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    // A name typed without its ending is a PDF all the same.
    const std::optional<QString> pdf = core::withEnding(path, QStringLiteral(".pdf"));
    if (!pdf)
        return;
    if (const std::optional<files::CheckedPath> file = dlg::AdmitFile(*pdf))
        printToPdf(*file);
}

void frm财务凭证打印::printToPdf(const files::CheckedPath &path) {
    print::PrinterSurface pdf(path);
    pdf.setPageLayout(layout_);
    printAll(pdf);
}

void frm财务凭证打印::Command2_Click() {
    QPageLayout chosen = layout_;
    if (dlg::ShowPageSetupDialog(chosen))
        layout_ = chosen;
}
