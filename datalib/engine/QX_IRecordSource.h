// The contract of an import's record source: opened with an expression, it gives its column headings
// once and then its records one by one until none is left. The import library's text-file and
// spreadsheet sources implement it, and so does the contacts library for a source of its own; the
// contacts library's imports read every source through it, without linking the import library.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"

class QX_IRecordSource {
public:
    virtual ~QX_IRecordSource() = default;

    // Opens the source; what expr holds is the source's own. Raises a numbered error when the source
    // cannot be opened.
    virtual void OpenSource(OP_ExpressionsPtr& expr) = 0;
    // The headings in column order, read once right after OpenSource. The next GetRecord gives the
    // first data record (the first record again when it did not hold headings).
    virtual rt::CollectionPtr GetHeadings() = 0;
    // The values of the next record in column order (position i belongs to heading i), or nothing
    // when no record is left.
    virtual rt::CollectionPtr GetRecord() = 0;
};

using QX_IRecordSourcePtr = std::shared_ptr<QX_IRecordSource>;
