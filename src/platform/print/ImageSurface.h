#pragma once
#include "platform/print/PrintSurface.h"

#include <QImage>
#include <QPainter>
#include <vector>

namespace print {

// A surface that draws on white page images, for an on-screen preview of
// what printing code draws: the same calls and the same fonts as on the
// printer, at a screen resolution. Each new page is a new image.
class ImageSurface : public PrintSurface {
public:
    // Pages of the given size in millimetres at `dotsPerInch`.
    ImageSurface(const QSizeF &pageMillimetres, double dotsPerInch);
    ~ImageSurface() override;

    QPageLayout pageLayout() const override;
    void setPageLayout(const QPageLayout &) override {}

    // The pages drawn so far (the current one last).
    std::vector<QImage> pages();
    // Every page one under the other, `gapPx` apart.
    QImage stackedPages(int gapPx);

protected:
    QSizeF pageSizeTwips() const override { return sizeTwips_; }
    QSizeF measureTwips(const QString &text, const Font &font) const override;
    void drawText(double x, double y, const QString &text, const Font &font) override;
    void drawLine(double x1, double y1, double x2, double y2) override;
    void newPage() override;
    bool endDoc() override;

private:
    QImage blankPage() const;
    double dotsPerTwip() const { return dpi_ / 1440.0; }

    QSizeF sizeTwips_;
    double dpi_;
    std::vector<QImage> done_;
    QImage page_;
    QPainter painter_;
};

// The face, size and weight of a surface font as a QFont, drawn without
// optional glyph substitutions so that a PDF's text reads back as printed.
QFont surfaceFont(const PrintSurface::Font &f);

}  // namespace print
