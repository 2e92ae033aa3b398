/*
 * Converts between colour numbers and QColor. The top bit tells two kinds of number apart: when
 * set, the low byte picks a palette role and the result follows the palette passed in; when clear,
 * the number holds the colour itself.
 */
#include "platform/widgets/SSColour.h"
#include <QPalette>

QColor SSColour::toQColor(std::uint32_t colour, const QPalette& palette)
{
    if (colour & 0x80000000u) {
        switch (colour & 0xFF) {
        case 0x04: return palette.color(QPalette::Window);           // menu
        case 0x05: return palette.color(QPalette::Base);             // window background
        case 0x07: return palette.color(QPalette::WindowText);       // menu text
        case 0x08: return palette.color(QPalette::Text);             // window text
        case 0x0C: return palette.color(QPalette::Dark);             // application workspace
        case 0x0D: return palette.color(QPalette::Highlight);
        case 0x0E: return palette.color(QPalette::HighlightedText);
        case 0x0F: return palette.color(QPalette::Button);           // button face
        case 0x10: return palette.color(QPalette::Mid);              // button shadow
        case 0x11: return palette.color(QPalette::Disabled, QPalette::Text);  // grey text
        case 0x12: return palette.color(QPalette::ButtonText);
        case 0x14: return palette.color(QPalette::Light);            // button highlight
        case 0x15: return palette.color(QPalette::Shadow);           // dark shadow
        case 0x17: return palette.color(QPalette::ToolTipText);      // info text
        case 0x18: return palette.color(QPalette::ToolTipBase);      // info background
        // A system number not listed is shown in the window colour.
        default: return palette.color(QPalette::Window);
        }
    }
    // Red is the lowest byte: 0x00FF8000 is red 0, green 128, blue 255.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// Alpha is dropped and the top bit stays clear, so a colour taken from the palette comes back as a
// fixed colour, not as its system number.
std::uint32_t SSColour::fromQColor(const QColor& colour)
{
    return std::uint32_t(colour.red()) | (std::uint32_t(colour.green()) << 8) | (std::uint32_t(colour.blue()) << 16);
}
