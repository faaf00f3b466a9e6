#include "platform/print/PrinterSurface.h"

#include "platform/print/ImageSurface.h"
#include "platform/print/PdfText.h"
#include "platform/util/OwnFiles.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPrinterInfo>

namespace print {

PrinterSurface::PrinterSurface() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    if (QPrinterInfo::defaultPrinter().isNull()) {
        error_ = QStringLiteral("没有可用的打印机");
        failed_ = true;
    }
}

PrinterSurface::PrinterSurface(const files::CheckedPath &pdfPath)
    : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)), pdf_(pdfPath),
      drawn_(std::make_unique<QTemporaryDir>()) {
    // A voucher carries the payee's account and bank: its file is the
    // user's alone, as bank lists and workbooks are; the temporary folder
    // is made readable by its owner only, and so is the file written.
    printer_->setOutputFormat(QPrinter::PdfFormat);
    std::optional<files::CheckedPath> drawn;
    if (drawn_->isValid())
        drawn = files::admit(drawn_->filePath(QStringLiteral("drawn.pdf")));
    if (!drawn) {
        failed_ = true;
        error_ = QStringLiteral("无法建立临时文件夹，不能输出PDF文件“%1”").arg(QDir::toNativeSeparators(pdfPath.openable()));
    } else {
        drawnPdf_ = *drawn;
        printer_->setOutputFileName(drawnPdf_.openable());
    }
    printer_->setPageSize(QPageSize(QPageSize::A4));
    printer_->setPageOrientation(QPageLayout::Portrait);
}

PrinterSurface::~PrinterSurface() {
    if (painter_.isActive())
        painter_.end();
}

QPageLayout PrinterSurface::pageLayout() const { return printer_->pageLayout(); }

void PrinterSurface::setPageLayout(const QPageLayout &layout) {
    if (!painter_.isActive())
        printer_->setPageLayout(layout);
}

bool PrinterSurface::isReady() const { return !failed_; }

double PrinterSurface::deviceUnitsPerTwip() const { return printer_->resolution() / 1440.0; }

QSizeF PrinterSurface::pageSizeTwips() const {
    const QRectF r = printer_->pageRect(QPrinter::DevicePixel);
    return r.size() / deviceUnitsPerTwip();
}

QFont PrinterSurface::qfont(const Font &f) const { return surfaceFont(f); }

QSizeF PrinterSurface::measureTwips(const QString &text, const Font &font) const {
    const QFontMetricsF fm(qfont(font), printer_.get());
    return QSizeF(fm.horizontalAdvance(text), fm.height()) / deviceUnitsPerTwip();
}

bool PrinterSurface::begin() {
    if (painter_.isActive())
        return true;
    if (failed_)
        return false;
    if (!painter_.begin(printer_.get())) {
        failed_ = true;
        if (error_.isEmpty())
            error_ = QStringLiteral("打印机无法开始打印");
        return false;
    }
    // A thin rule that still shows on paper: about a third of a point.
    QPen pen(Qt::black);
    pen.setWidthF(6 * deviceUnitsPerTwip());
    painter_.setPen(pen);
    return true;
}

void PrinterSurface::drawText(double x, double y, const QString &text, const Font &font) {
    if (!begin())
        return;
    const double k = deviceUnitsPerTwip();
    const QFont f = qfont(font);
    painter_.setFont(f);
    const QFontMetricsF fm(f, printer_.get());
    painter_.drawText(QPointF(x * k, y * k + fm.ascent()), text);
}

void PrinterSurface::drawLine(double x1, double y1, double x2, double y2) {
    if (!begin())
        return;
    const double k = deviceUnitsPerTwip();
    painter_.drawLine(QPointF(x1 * k, y1 * k), QPointF(x2 * k, y2 * k));
}

void PrinterSurface::newPage() {
    if (begin() && !printer_->newPage()) {
        failed_ = true;
        error_ = QStringLiteral("打印机无法换页");
    }
}

bool PrinterSurface::endDoc() {
    const bool ended = painter_.isActive() ? painter_.end() && !failed_ : !failed_ && begin() && painter_.end();
    return ended && (pdf_.isEmpty() || endPdf());
}

// The toolkit's PDF writer says nothing when its file could not be written
// whole: the drawn file is taken only when its end and its cross-reference
// table stand where the writer put them.
bool PrinterSurface::endPdf() {
    failed_ = true;
    QFile drawn(drawnPdf_.openable());
    QByteArray pdf;
    if (drawn.open(QIODevice::ReadOnly))
        pdf = drawn.readAll();
    if (!isWholePdf(pdf)) {
        error_ = QStringLiteral("PDF文件“%1”没有生成：临时文件夹“%2”无法写入，请检查它所在的磁盘是否已满")
                     .arg(QDir::toNativeSeparators(pdf_.openable()), QDir::toNativeSeparators(drawn_->path()));
        return false;
    }
    // A PDF file is read by people too: searched, copied from.
    mapRadicalsToIdeographs(pdf);
    if (!files::writeOwnerOnly(pdf_, pdf, &error_))
        return false;
    failed_ = false;
    return true;
}

}  // namespace print
