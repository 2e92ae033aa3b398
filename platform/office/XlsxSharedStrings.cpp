/*
 * Gathers the shared string indices a sheet's cells use, then reads those strings from the part in
 * one forward pass. References collects the indices during the sheet scan, and take hands them
 * over sorted and without repeats. load depends on that order, since it matches them against the
 * running number of the si elements with a single cursor. It fills three parallel arrays, in which
 * find searches by index.
 */
#include "platform/office/XlsxSharedStrings.h"

#include "platform/office/XlsxCellValue.h"
#include "platform/office/XlsxLimits.h"
#include "platform/office/XlsxPackage.h"
#include "platform/office/XlsxPartStream.h"
#include "platform/office/XlsxSheetScanner.h"
#include "platform/runtime/RuntimeError.h"
#include <algorithm>
#include <string>

namespace office {

namespace {

[[noreturn]] void xlsxStringMissing()
{
    rt::raise(errXlsxUnreadable, QStringLiteral("XlsxSharedStrings::load"),
              QStringLiteral("The workbook is damaged: a cell refers to a shared string that does not exist."));
}

}  // namespace

void XlsxSharedStrings::References::compact()
{
    std::sort(indices_.begin(), indices_.end());
    indices_.erase(std::unique(indices_.begin(), indices_.end()), indices_.end());
    // Waiting until the list has doubled keeps sorting from running on every few adds: with 100000
    // different indices left, the next compaction comes at 200000 entries.
    compactAt_ = std::max<std::size_t>(65536, indices_.size() * 2);
}

std::vector<std::uint32_t> XlsxSharedStrings::References::take()
{
    compact();
    std::vector<std::uint32_t> out;
    out.swap(indices_);
    compactAt_ = 65536;
    return out;
}

XlsxSharedStrings XlsxSharedStrings::load(const XlsxPackage& package, const QString& part, std::vector<std::uint32_t> referenced)
{
    XlsxSharedStrings strings;
    // A sheet without shared strings is done here, so a missing or damaged strings part does not
    // stop it from opening.
    if (referenced.empty())
        return strings;
    if (part.isEmpty() || !package.hasPart(part))
        xlsxStringMissing();
    const std::size_t wanted = referenced.size();
    strings.texts_.resize(wanted);
    strings.tooLong_.resize(wanted);
    strings.indices_ = std::move(referenced);

    XlsxSheetScanner scanner(package.openStream(part, package.limits().maxLoadedPartBytes));
    std::uint64_t index = 0;   // of the next si element
    std::size_t next = 0;      // the next referenced index to keep
    int depth = 0;
    int itemDepth = -1;        // the depth of the open si, -1 outside one
    int runDepth = -1;         // the depth of the open r of a kept si, -1 outside one
    int textDepth = -1;        // the depth of the t whose text is kept, -1 outside one
    bool keep = false;
    bool tooLong = false;  // the kept string is longer than a cell holds: its text is no longer gathered
    std::string text;
    // Strings after the last one referenced are not read at all.
    while (next < wanted) {
        const XlsxSheetScanner::Event event = scanner.next();
        if (event == XlsxSheetScanner::Event::Finish)
            break;
        if (event == XlsxSheetScanner::Event::Text) {
            if (textDepth >= 0 && !tooLong) {
                // A limit in UTF-8 bytes that bounds memory while the pieces arrive; the limit in
                // characters is tested once the whole string is decoded.
                tooLong = text.size() + scanner.text().size() > xlsxMaxCellTextBytes;
                if (tooLong)
                    std::string().swap(text);
                else
                    text.append(scanner.text());
            }
            continue;
        }
        const std::string_view name = scanner.name();
        if (event == XlsxSheetScanner::Event::Start) {
            ++depth;
            if (itemDepth < 0) {
                if (depth == 2 && XlsxSheetScanner::same(name, "si")) {
                    itemDepth = depth;
                    keep = strings.indices_[next] == index;
                    tooLong = false;
                    text.clear();
                }
            } else if (keep && textDepth < 0) {
                // With si at depth 2, its own t is at 3 and the t of a run r at 4. The t of a
                // phonetic rPh is also at 4, but runDepth is then -1, so it is left out.
                const bool direct = depth == itemDepth + 1;
                if (direct && XlsxSheetScanner::same(name, "t"))
                    textDepth = depth;
                else if (direct && XlsxSheetScanner::same(name, "r"))
                    runDepth = depth;
                else if (runDepth >= 0 && depth == runDepth + 1 && XlsxSheetScanner::same(name, "t"))
                    textDepth = depth;
            }
            continue;
        }
        // End
        if (depth == textDepth)
            textDepth = -1;
        if (depth == runDepth)
            runDepth = -1;
        if (depth == itemDepth) {
            if (keep) {
                QString utf16;
                if (!tooLong) {
                    utf16 = XlsxCellValue::text(text);
                    tooLong = utf16.size() > xlsxMaxCellCharacters;
                }
                strings.tooLong_[next] = tooLong;
                // The indices ascend without repeats, so the next one wanted can only belong to a
                // later si.
                strings.texts_[next++] = tooLong ? QString() : std::move(utf16);
            }
            itemDepth = -1;
            keep = false;
            // Counts every si, kept or not, because cells refer to strings by position.
            ++index;
        }
        // Comes last, as the comparisons above need the depth of the element that is ending.
        --depth;
    }
    // The part ended too early: index 5 in a part of five strings, numbered 0 to 4, ends up here.
    if (next < wanted)
        xlsxStringMissing();
    return strings;
}

const QString* XlsxSharedStrings::find(std::uint32_t index, bool& tooLong) const
{
    tooLong = false;
    const auto at = std::lower_bound(indices_.begin(), indices_.end(), index);
    // lower_bound gives the first index not less than the one asked for, which may be a larger
    // one.
    if (at == indices_.end() || *at != index)
        return nullptr;
    const std::size_t i = std::size_t(at - indices_.begin());
    tooLong = tooLong_[i];
    return &texts_[i];
}

}  // namespace office
