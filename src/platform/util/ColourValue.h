#pragma once
#include <cstdint>

// Colours as the window layouts give them and the database stores them:
// 0x00BBGGRR values, or a system colour reference 0x800000xx (xx the index of
// the system colour, such as 0x8000000F for the button face). A plain value
// that data code can hold without knowing how a control paints it; the
// controls paint it through OleColor() (platform/ui/controls/OleColor.h).
using OleColorValue = std::uint32_t;

constexpr OleColorValue RGB(int r, int g, int b) {
    return OleColorValue((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
enum : OleColorValue {
    vbBlack = 0x000000, vbRed = 0x0000FF, vbGreen = 0x00FF00, vbYellow = 0x00FFFF,
    vbBlue = 0xFF0000, vbMagenta = 0xFF00FF, vbCyan = 0xFFFF00, vbWhite = 0xFFFFFF,
};

// System colour references.
enum : OleColorValue {
    vbScrollBars = 0x80000000, vbDesktop = 0x80000001, vbActiveTitleBar = 0x80000002,
    vbInactiveTitleBar = 0x80000003, vbMenuBar = 0x80000004, vbWindowBackground = 0x80000005,
    vbWindowFrame = 0x80000006, vbMenuText = 0x80000007, vbWindowText = 0x80000008,
    vbTitleBarText = 0x80000009, vbActiveBorder = 0x8000000A, vbInactiveBorder = 0x8000000B,
    vbApplicationWorkspace = 0x8000000C, vbHighlight = 0x8000000D, vbHighlightText = 0x8000000E,
    vbButtonFace = 0x8000000F, vbButtonShadow = 0x80000010, vbGrayText = 0x80000011,
    vbButtonText = 0x80000012, vbInactiveCaptionText = 0x80000013, vb3DHighlight = 0x80000014,
    vb3DDKShadow = 0x80000015, vb3DLight = 0x80000016, vbInfoText = 0x80000017,
    vbInfoBackground = 0x80000018,
};
