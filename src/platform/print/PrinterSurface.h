#pragma once
#include "platform/print/PrintSurface.h"
#include "platform/util/CheckedPath.h"

#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <memory>

namespace print {

// The printing surface over a QPainter on a QPrinter: the default printer
// with its own paper and orientation, no dialog, or a PDF file when a path is
// given. The document begins with the first thing drawn.
class PrinterSurface : public PrintSurface {
public:
    // The default printer of the desktop.
    PrinterSurface();
    // A PDF file (A4 portrait) in place of the printer. The printer draws
    // into a file of a private temporary folder; the end of the document
    // checks that file whole and only then writes it to `pdfPath` through
    // files::writeOwnerOnly, so a full disk or a folder that cannot be
    // written leaves no partial PDF and no earlier file replaced, and
    // errorText() says why with the path.
    explicit PrinterSurface(const files::CheckedPath &pdfPath);
    ~PrinterSurface() override;

    QPageLayout pageLayout() const override;
    void setPageLayout(const QPageLayout &layout) override;

    bool isReady() const override;
    QString errorText() const override { return error_; }

protected:
    QSizeF pageSizeTwips() const override;
    QSizeF measureTwips(const QString &text, const Font &font) const override;
    void drawText(double x, double y, const QString &text, const Font &font) override;
    void drawLine(double x1, double y1, double x2, double y2) override;
    void newPage() override;
    bool endDoc() override;

private:
    QFont qfont(const Font &f) const;
    double deviceUnitsPerTwip() const;
    bool begin();

    bool endPdf();

    std::unique_ptr<QPrinter> printer_;
    files::CheckedPath pdf_;  // empty for the printer
    std::unique_ptr<QTemporaryDir> drawn_;  // where the printer writes the PDF first
    files::CheckedPath drawnPdf_;
    QPainter painter_;
    QString error_;
    bool failed_ = false;
};

}  // namespace print
