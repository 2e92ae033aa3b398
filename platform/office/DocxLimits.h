// Bounds that a word-processing package must keep before the document layer trusts it, and the
// layer's error numbers. A package is outside input: every part is read against a cap on its
// uncompressed size, and all parts together against a cap on the package.
#pragma once

#include <cstdint>

namespace office {

struct DocxLimits {
    // One part, unpacked (the main document, a header, a picture).
    std::int64_t maxPartBytes = std::int64_t(64) << 20;
    // All parts together, unpacked.
    std::int64_t maxPackageBytes = std::int64_t(512) << 20;
    // Parts in the package.
    int maxParts = 4096;
    // A part larger than inflateRatioGraceBytes that unpacks to more than this many times its packed
    // size is refused (a file built to exhaust memory). 0: no test.
    int maxInflateRatio = 100;
    std::int64_t inflateRatioGraceBytes = std::int64_t(16) << 20;
};

// The runtime's "Invalid file format": the file is no readable word-processing document.
constexpr int errDocxUnreadable = 321;
// The mail-merge library's "cannot reach / open the document" error.
constexpr int errDocxCannotOpen = 15121;

}  // namespace office
