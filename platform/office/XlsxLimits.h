// Bounds that a workbook package must keep before the reader trusts it, and the reader's error numbers.
// A package is outside input: every part is read against a cap on its uncompressed size (however
// small its compressed size) and on how far it unpacks beyond its packed size, and all parts together
// against a cap on the package.
#pragma once

#include <cstddef>
#include <cstdint>

namespace office {

struct XlsxLimits {
    // A part streamed row by row (a worksheet).
    std::int64_t maxStreamedPartBytes = std::int64_t(1) << 30;
    // A part loaded whole into a document tree (workbook, relationships, styles, shared strings).
    std::int64_t maxLoadedPartBytes = std::int64_t(256) << 20;
    // The uncompressed sizes of all parts of the package together.
    std::int64_t maxPackageBytes = std::int64_t(4) << 30;
    // A part larger than inflateRatioGraceBytes that unpacks to more than this many times its packed
    // size is refused: the XML of real workbooks packs about ten to one, while a part built to
    // exhaust memory or time (millions of identical strings) packs hundreds to one. 0: no test.
    int maxInflateRatio = 100;
    std::int64_t inflateRatioGraceBytes = std::int64_t(16) << 20;
};

// The highest row and column a worksheet can hold.
constexpr int xlsxMaxRows = 1048576;
constexpr int xlsxMaxColumns = 16384;

// The most characters (UTF-16 units) a cell can hold: a longer text is refused as it is read, never
// held. Before its _xHHHH_ escapes are undone such a text takes at most 7 bytes a character.
constexpr int xlsxMaxCellCharacters = 32767;
constexpr std::size_t xlsxMaxCellTextBytes = std::size_t(xlsxMaxCellCharacters) * 7;

// The runtime's "Invalid file format": the file is no readable workbook (the description says why).
constexpr int errXlsxUnreadable = 321;
// A cell holds more than xlsxMaxCellCharacters: refused as a value too large for any field is.
constexpr int errXlsxCellTooLong = 3163;

}  // namespace office
