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
};

// The runtime's "Invalid file format": the file is no readable word-processing document.
constexpr int errDocxUnreadable = 321;
// The mail-merge library's "cannot reach / open the document" error.
constexpr int errDocxCannotOpen = 15121;

}  // namespace office
