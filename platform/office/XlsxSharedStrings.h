// The shared strings of a workbook that one sheet refers to. The strings part is streamed through the
// sheet scanner and only the strings at the indices the sheet's cells hold are kept, so that memory
// follows the sheet, not the part: a part of millions of strings costs nothing for a sheet that uses
// a few of them. The runs of a rich string are joined; phonetic runs are left out. A string longer
// than a cell can hold is not kept at all, only noted as too long.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace office {

class XlsxPackage;

class XlsxSharedStrings {
public:
    // The indices a sheet's cells refer to, collected in any order with repeats, in memory that
    // follows the number of different indices.
    class References {
    public:
        void add(std::uint32_t index)
        {
            indices_.push_back(index);
            if (indices_.size() >= compactAt_)
                compact();
        }
        // The indices in ascending order, each once.
        std::vector<std::uint32_t> take();

    private:
        void compact();
        std::vector<std::uint32_t> indices_;
        std::size_t compactAt_ = 65536;
    };

    XlsxSharedStrings() = default;
    // Streams the part (nothing when part is empty) within the cap of a loaded part and keeps the
    // strings at the referenced indices (ascending, each once). Raises errXlsxUnreadable when the
    // part is damaged or a referenced index has no string.
    static XlsxSharedStrings load(const XlsxPackage& package, const QString& part, std::vector<std::uint32_t> referenced);

    // The kept string at index; nullptr when it was not referenced. A string too long for a cell is
    // kept empty, with tooLong set.
    const QString* find(std::uint32_t index, bool& tooLong) const;

private:
    std::vector<std::uint32_t> indices_;  // ascending
    std::vector<QString> texts_;          // the string of each index
    std::vector<bool> tooLong_;           // of each index
};

}  // namespace office
