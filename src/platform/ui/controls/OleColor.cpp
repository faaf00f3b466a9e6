/*
 * Converts between packed colour numbers and QColor. OleColor either unpacks a plain value or, for
 * a system colour, asks systemColor for the matching palette entry. toOleColor and QBColor go the
 * other way and give plain values only, so a system colour turned into a QColor and back becomes a
 * fixed one.
 */
#include "platform/ui/controls/OleColor.h"

#include <QApplication>
#include <QPalette>

namespace {

// The palette is fetched on each call, so a changed application palette takes effect at the next
// painting. Several indices share a role, and an unknown index gives the window colour.
QColor systemColor(unsigned index) {
    const QPalette p = QApplication::palette();
    switch (index) {
    case 0x00: return p.color(QPalette::Button);           // scroll bars
    case 0x01: return p.color(QPalette::Dark);             // desktop
    case 0x02: return p.color(QPalette::Highlight);        // active title bar
    case 0x03: return p.color(QPalette::Mid);              // inactive title bar
    case 0x04: return p.color(QPalette::Window);           // menu bar
    case 0x05: return p.color(QPalette::Base);             // window background
    case 0x06: return p.color(QPalette::Shadow);           // window frame
    case 0x07: return p.color(QPalette::WindowText);       // menu text
    case 0x08: return p.color(QPalette::Text);             // window text
    case 0x09: return p.color(QPalette::HighlightedText);  // title bar text
    case 0x0A: return p.color(QPalette::Button);           // active border
    case 0x0B: return p.color(QPalette::Button);           // inactive border
    case 0x0C: return p.color(QPalette::Dark);             // application workspace
    case 0x0D: return p.color(QPalette::Highlight);
    case 0x0E: return p.color(QPalette::HighlightedText);
    case 0x0F: return p.color(QPalette::Button);           // button face
    case 0x10: return p.color(QPalette::Dark);             // button shadow
    case 0x11: return p.color(QPalette::Disabled, QPalette::Text);  // grey text
    case 0x12: return p.color(QPalette::ButtonText);
    case 0x13: return p.color(QPalette::Disabled, QPalette::WindowText);  // inactive caption text
    case 0x14: return p.color(QPalette::Light);            // 3D highlight
    case 0x15: return p.color(QPalette::Shadow);           // 3D dark shadow
    case 0x16: return p.color(QPalette::Midlight);         // 3D light
    case 0x17: return p.color(QPalette::ToolTipText);
    case 0x18: return p.color(QPalette::ToolTipBase);
    default: return p.color(QPalette::Window);
    }
}

}  // namespace

QColor OleColor(OleColorValue value) {
    // A top byte of 0x80 marks a system colour with its index in the lowest byte: 0x8000000F gives
    // index 0x0F, the button colour. Otherwise red is the lowest byte, so 0x000000FF is pure red,
    // and the top byte is ignored.
    if ((value & 0xFF000000u) == 0x80000000u)
        return systemColor(value & 0xFFu);
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

OleColorValue toOleColor(const QColor &c) {
    return RGB(c.red(), c.green(), c.blue());
}

// The index works as bits: 1 adds blue, 2 green, 4 red, and 8 picks the bright half. So 12, which
// is 8 + 4, gives RGB(255, 0, 0).
OleColorValue QBColor(int index) {
    static const OleColorValue table[16] = {
        RGB(0, 0, 0),       RGB(0, 0, 128),     RGB(0, 128, 0),   RGB(0, 128, 128),
        RGB(128, 0, 0),     RGB(128, 0, 128),   RGB(128, 128, 0), RGB(192, 192, 192),
        RGB(128, 128, 128), RGB(0, 0, 255),     RGB(0, 255, 0),   RGB(0, 255, 255),
        RGB(255, 0, 0),     RGB(255, 0, 255),   RGB(255, 255, 0), RGB(255, 255, 255),
    };
    // The mask keeps the index inside the table by wrapping it: 16 gives entry 0 and -1 gives
    // entry 15.
    return table[index & 15];
}
