// Delimited text as every part of the system reads and writes it (imports and exports of text files,
// the mail-merge list file, the clipboard): records of values split at a delimiter, with a text
// qualifier that quotes values holding the delimiter, line breaks or the qualifier itself. The reader
// and the writer go together: a value the writer puts into a line comes back from the reader as it
// was, whatever characters it holds.
//
// Reading, character by character (the delimiter and the qualifier are compared without regard to
// case; a delimiter or qualifier of other than one character never matches, so that every line is
// one value or nothing is quoted): outside a quoted section the delimiter ends a value, a line feed
// ends the record and every other character below 32 is dropped (so CR LF and LF both end lines);
// the qualifier switches quoting on and off, and two of them in a row inside quotes stand for one;
// inside a quoted section every character is kept, line breaks included, so that one record may span
// lines. Quoting::AtValueStart, the rule of text on the clipboard, lets only a qualifier that opens a
// value start a quoted section: elsewhere it is an ordinary character, so that 37°36'37.8"N pasted
// from another program reads as it stands; and a delimiter that ends the text opens a last, empty
// value (a copied row whose last cell is empty), where a file's last line "a,b," gives two values.
#pragma once

#include "platform/runtime/Collection.h"
#include <QString>
#include <QStringList>
#include <memory>

namespace rt {

class TextStream;

class DelimitedText {
public:
    enum class Quoting { Anywhere, AtValueStart };

    DelimitedText(const QString& delimiter, const QString& qualifier, Quoting quoting = Quoting::Anywhere);

    const QString& delimiter() const { return delimiter_; }
    const QString& qualifier() const { return qualifier_; }
    Quoting quoting() const { return quoting_; }

    // The next record of the stream as a collection of texts without keys (at least one), or nothing
    // when the stream is already at its end. A collection given as into (one nobody else holds any
    // more) is emptied and filled instead of a new one. A value that would grow past
    // MaxValueLength() characters throws std::bad_alloc, as running out of memory would.
    CollectionPtr ReadRecord(TextStream& stream, CollectionPtr into = nullptr) const;
    // Every record of a text held in memory.
    QList<QStringList> ReadAll(const QString& text) const;

    // True when the reader needs value quoted to give it back: it holds the delimiter, a character
    // below 32 or the qualifier (with Quoting::AtValueStart: begins with the qualifier). Never true
    // without a qualifier, which has no way to quote.
    bool NeedsQuotes(const QString& value) const;
    // The value as it goes into a line: enclosed in the qualifier, every qualifier inside doubled,
    // when NeedsQuotes; otherwise as it is.
    QString Cell(const QString& value) const;
    // The cells of the values joined by the delimiter (no line end).
    QString Line(const QStringList& values) const;

    // The longest value the reader builds, in UTF-16 characters: by default the longest text the
    // database can store (SQLite's limit of 1,000,000,000 bytes). A test may lower it.
    static qsizetype MaxValueLength();
    static void SetMaxValueLength(qsizetype length);

    struct Tables;

private:
    QString delimiter_;
    QString qualifier_;
    Quoting quoting_;
    std::shared_ptr<const Tables> tables_;  // made once per delimiter and qualifier, shared by copies
};

}  // namespace rt
