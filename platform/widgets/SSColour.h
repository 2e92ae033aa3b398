// The old colour numbers to Qt colours: 0x00BBGGRR, or 0x800000nn for the system colour nn, taken
// from the palette.
#pragma once

#include <QColor>
#include <cstdint>

class QPalette;

class SSColour {
public:
    static QColor toQColor(std::uint32_t colour, const QPalette& palette);
    static std::uint32_t fromQColor(const QColor& colour);
};
