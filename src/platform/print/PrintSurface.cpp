/*
 * Converts the caller's units to twips and back around the drawing primitives, and moves the print
 * position as text, lines feeds and pages go by.
 */
#include "platform/print/PrintSurface.h"

namespace print {

void PrintSurface::setScaleMode(int mode) {
    // Pixels of the original are screen pixels at 15 twips; user scales are
    // not offered and stay twips.
    switch (mode) {
    case vbTwips: case vbPoints: case vbPixels: case vbInches: case vbMillimeters: case vbCentimeters:
        // CurrentX and CurrentY are not converted, so the same numbers mean another place after a
        // change of mode.
        scaleMode_ = mode;
        break;
    default:
        scaleMode_ = vbTwips;
        break;
    }
}

double PrintSurface::unitTwips() const {
    switch (scaleMode_) {
    case vbPoints: return 20.0;
    case vbPixels: return 15.0;
    case vbInches: return 1440.0;
    // An inch is 1440 twips or 25.4 mm, so 10 mm becomes about 567 twips.
    case vbMillimeters: return 1440.0 / 25.4;
    case vbCentimeters: return 14400.0 / 25.4;
    default: return 1.0;
    }
}

void PrintSurface::Print(const QString &text) {
    if (!text.isEmpty())
        drawText(toTwips(CurrentX), toTwips(CurrentY), text, font_);
    PrintEmptyLine();
}

void PrintSurface::PrintEmptyLine() {
    // The step is the height of a fixed character, not of the printed text, so blank and printed
    // lines advance alike in one font.
    CurrentY += TextHeight(QStringLiteral("中"));
    CurrentX = 0;
}

double PrintSurface::TextWidth(const QString &text) const {
    return fromTwips(measureTwips(text, font_).width());
}

double PrintSurface::TextHeight(const QString &text) const {
    return fromTwips(measureTwips(text.isEmpty() ? QStringLiteral("中") : text, font_).height());
}

void PrintSurface::Line(double x1, double y1, double x2, double y2) {
    drawLine(toTwips(x1), toTwips(y1), toTwips(x2), toTwips(y2));
}

void PrintSurface::NewPage() {
    newPage();
    CurrentX = 0;
    CurrentY = 0;
}

bool PrintSurface::EndDoc() {
    const bool ok = endDoc();
    // The position returns to the origin even when endDoc() fails.
    CurrentX = 0;
    CurrentY = 0;
    return ok;
}

}  // namespace print
