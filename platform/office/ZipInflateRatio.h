// The test both package readers make of each entry of a zip archive before they unpack it: an entry
// that unpacks far beyond its packed size is a file built to exhaust memory or time, not a document.
#pragma once

#include <cstdint>

namespace office {

struct ZipInflateRatio {
    // True when unpacked is larger than graceBytes and more than maxRatio times packed (a maxRatio of
    // 0 or below tests nothing). An entry stored without packing has packed == unpacked.
    static bool exceeds(std::uint64_t packed, std::uint64_t unpacked, int maxRatio, std::int64_t graceBytes)
    {
        if (maxRatio <= 0 || unpacked <= std::uint64_t(graceBytes < 0 ? 0 : graceBytes))
            return false;
        // unpacked > packed * maxRatio, without the product's overflow.
        const std::uint64_t ratio = std::uint64_t(maxRatio);
        const std::uint64_t whole = unpacked / ratio;
        return whole > packed || (whole == packed && unpacked % ratio > 0);
    }
};

}  // namespace office
