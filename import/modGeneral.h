// Routines both record sources share: reading one record of delimited text, building column headings
// from a first record, and testing a collection for a key. (Arrays become collections through
// Proc::ArrayToCollection.) They keep no state between calls.
#pragma once

#include "platform/runtime/Collection.h"
#include <QString>

namespace rt {
class TextStream;
}

namespace Zant_Import {

namespace modGeneral {

// The next record of the stream as a collection of texts without keys, or nothing when the stream is
// already at its end: the system's delimited-text reader (rt::DelimitedText) with this delimiter and
// qualifier, a qualifier anywhere in a value switching quoting. A delimiter or qualifier of other than
// one character never matches (every line one value; no quoting); characters are compared with them
// without regard to case. Outside a quoted section a line feed ends the record and other characters
// below 32 are dropped (unless one is the delimiter). A value that would grow past MaxValueLength()
// characters throws std::bad_alloc, as running out of memory would.
// A collection given as into (one nobody else holds any more) is emptied and filled instead of a new one.
rt::CollectionPtr ParseDelimitedRecord(rt::TextStream& stream, const QString& delimiter, const QString& qualifier,
                                       rt::CollectionPtr into = nullptr);

// One heading per value of first: the value's text (firstRowHeadings) or "Column " + position, an
// empty text also "Column " + position; a heading already there (compared without case) gets the
// first free "(k)" suffix. Each heading is stored under itself as key. Linear in the number of values.
rt::CollectionPtr BuildHeadings(const rt::CollectionPtr& first, bool firstRowHeadings);

// True when the collection holds an item under key that is not an empty object reference. Never fails.
bool CollectionHasKey(const rt::CollectionPtr& collection, const QString& key);

// The longest value the parser builds, in UTF-16 characters (rt::DelimitedText::MaxValueLength).
qsizetype MaxValueLength();
void SetMaxValueLength(qsizetype length);

}  // namespace modGeneral
}  // namespace Zant_Import
