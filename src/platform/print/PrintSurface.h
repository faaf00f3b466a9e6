#pragma once
#include <QPageLayout>
#include <QSizeF>
#include <QString>

namespace print {

// Scale modes of a drawing surface, with the original's codes.
enum ScaleMode : int { vbUser = 0, vbTwips = 1, vbPoints = 2, vbPixels = 3, vbInches = 5, vbMillimeters = 6, vbCentimeters = 7 };

// A printer as a drawing surface, with the calls that printing code of the
// windows uses: a scale mode, the printable size, a current font, a print
// position that text moves down, lines, pages and the end of the document.
//
// Positions are in the current scale mode's unit and relative to the top-left
// corner of the printable area. Implementations work in twips and only supply
// the primitives below; this base keeps the font, the print position and the
// unit conversion.
class PrintSurface {
public:
    virtual ~PrintSurface() = default;

    // ---- the caller's interface
    void setScaleMode(int mode);
    int ScaleMode() const { return scaleMode_; }
    double ScaleWidth() const { return fromTwips(pageSizeTwips().width()); }
    double ScaleHeight() const { return fromTwips(pageSizeTwips().height()); }

    void setFontName(const QString &name) { font_.name = name; }
    void setFontSize(double points) { font_.size = points; }
    void setFontBold(bool bold) { font_.bold = bold; }
    QString FontName() const { return font_.name; }
    double FontSize() const { return font_.size; }
    bool FontBold() const { return font_.bold; }

    double CurrentX = 0;
    double CurrentY = 0;

    // Prints one line of text with its top-left corner at the print position,
    // then moves the position to the start of the next line.
    void Print(const QString &text);
    // An empty line: only moves the print position down.
    void PrintEmptyLine();
    double TextWidth(const QString &text) const;
    double TextHeight(const QString &text) const;
    void Line(double x1, double y1, double x2, double y2);
    void NewPage();
    // Hands the document to the printer. False when the printer refused it;
    // errorText() tells why.
    bool EndDoc();

    // The paper and orientation; a new layout applies before anything is
    // printed, and ScaleWidth/ScaleHeight follow it.
    virtual QPageLayout pageLayout() const = 0;
    virtual void setPageLayout(const QPageLayout &layout) = 0;

    // Whether the surface can print at all (a printer or file to print to).
    virtual bool isReady() const { return true; }
    virtual QString errorText() const { return QString(); }

    struct Font {
        QString name = QStringLiteral("宋体");
        double size = 9;
        bool bold = false;
    };

protected:
    // ---- what a surface supplies, all in twips
    virtual QSizeF pageSizeTwips() const = 0;
    virtual QSizeF measureTwips(const QString &text, const Font &font) const = 0;
    virtual void drawText(double x, double y, const QString &text, const Font &font) = 0;
    virtual void drawLine(double x1, double y1, double x2, double y2) = 0;
    virtual void newPage() = 0;
    virtual bool endDoc() = 0;

private:
    double unitTwips() const;
    double toTwips(double v) const { return v * unitTwips(); }
    double fromTwips(double v) const { return v / unitTwips(); }

    int scaleMode_ = vbTwips;
    Font font_;
};

}  // namespace print
