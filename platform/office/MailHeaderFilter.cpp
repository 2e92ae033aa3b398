/*
 * Reads a mail message line by line and, when given an output buffer, copies it with its header
 * blocks cut down. Feed splits the bytes at LF, and takeLine gathers each line, across pieces if
 * need be, for headerLine or bodyLine. A header field is held back until the next field or the end
 * of its block writes it, while body bytes are written as they arrive. The end of a block and the
 * boundary lines of a body switch state_ between the two readings. Pieces must come in order, with
 * Finish after the last.
 */
#include "platform/office/MailHeaderFilter.h"

#include <algorithm>
#include <cstring>

namespace office {

namespace {

// A body line is looked at only as far as a boundary line can reach (70 characters, "--" twice, a
// line end and some blanks).
constexpr qsizetype kMailFilterLinePrefix = 160;
// A name longer than this makes no field.
constexpr qsizetype kMailFilterMaxName = 1000;
// Of a Content-Type field, as much as is read for its boundary.
constexpr qsizetype kMailFilterMaxContentType = 4096;
// Multiparts nested deeper than this are read as plain bodies.
constexpr qsizetype kMailFilterMaxDepth = 32;

bool mailFilterNameByte(char c) { return c > 32 && c < 127 && c != ':'; }

// Expects the name in lower case, as headerLine stores it.
bool mailFilterKept(const QByteArray& lowerName)
{
    static const char* const names[] = {"from", "reply-to", "to", "cc", "subject", "date", "received", "mime-version"};
    for (const char* n : names)
        if (lowerName == n)
            return true;
    return lowerName.startsWith("content-");
}

enum class MailFilterLine { Undecided, Empty, Continuation, Field, Other };

// Judges a line by the bytes gathered so far, so the answer may change from Undecided as more
// arrive. "Subj" is Undecided because a colon may still come, "Subject:" is a Field, and "Hello
// world" is Other as soon as the "w" is seen.
MailFilterLine mailFilterClassify(const QByteArray& line)
{
    if (line.isEmpty())
        return MailFilterLine::Undecided;
    const char first = line[0];
    if (first == ' ' || first == '\t')
        return MailFilterLine::Continuation;
    if (first == '\n' || (first == '\r' && line.size() >= 2 && line[1] == '\n'))
        return MailFilterLine::Empty;
    // A lone CR may still turn out to be the first half of a CR LF.
    if (first == '\r' && line.size() == 1)
        return MailFilterLine::Undecided;
    qsizetype i = 0;
    while (i < line.size() && mailFilterNameByte(line[i]))
        ++i;
    if (i > kMailFilterMaxName)
        return MailFilterLine::Other;
    qsizetype j = i;
    while (j < line.size() && (line[j] == ' ' || line[j] == '\t'))
        ++j;
    // A name and blanks with no colon are given up past 1016 bytes, so that a long run of blanks
    // cannot keep the line undecided.
    if (j == line.size())
        return line.size() > kMailFilterMaxName + 16 ? MailFilterLine::Other : MailFilterLine::Undecided;
    return line[j] == ':' && i > 0 ? MailFilterLine::Field : MailFilterLine::Other;
}

// The boundary parameter of a multipart Content-Type value; empty when there is none.
QByteArray mailFilterBoundary(const QByteArray& value)
{
    // Searched in lower case but cut from the value itself, since boundaries are compared byte for
    // byte; both have the same length, so positions agree.
    const QByteArray lower = value.toLower();
    qsizetype at = 0;
    while ((at = lower.indexOf("boundary", at)) >= 0) {
        qsizetype i = at + 8;
        at = i;
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
            ++i;
        // The word without "=" is no parameter; the search goes on after its eight letters.
        if (i >= value.size() || value[i] != '=')
            continue;
        ++i;
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
            ++i;
        QByteArray b;
        if (i < value.size() && value[i] == '"') {
            for (++i; i < value.size() && value[i] != '"'; ++i) {
                if (value[i] == '\\' && i + 1 < value.size())
                    ++i;
                b += value[i];
            }
        } else {
            while (i < value.size() && value[i] != ';' && value[i] != ' ' && value[i] != '\t')
                b += value[i++];
        }
        return b;
    }
    return QByteArray();
}

}  // namespace

MailHeaderFilter::MailHeaderFilter(QByteArray* out) : out_(out) {}

// A copy is never done early, since the remaining bytes must still reach out_. A look ends at the
// first reason to filter, or in a body outside all multiparts, where no further header block can
// begin.
bool MailHeaderFilter::done() const { return !out_ && (needed_ || (state_ == State::Body && boundaries_.isEmpty())); }

bool MailHeaderFilter::Feed(const char* data, qsizetype size)
{
    qsizetype at = 0;
    while (at < size) {
        if (done())
            return false;
        // A body with no boundary to look for: the rest goes as it stands.
        if (out_ && state_ == State::Body && boundaries_.isEmpty()) {
            out_->append(data + at, size - at);
            return true;
        }
        // The LF belongs to its line; bytes without one are a piece that the next call continues.
        const void* nl = std::memchr(data + at, '\n', std::size_t(size - at));
        const qsizetype end = nl ? qsizetype(static_cast<const char*>(nl) - data) + 1 : size;
        takeLine(data + at, end - at, nl != nullptr);
        at = end;
    }
    return !done();
}

void MailHeaderFilter::Finish()
{
    if (state_ == State::Header) {
        if (!line_.isEmpty())
            headerLine(line_);
        // A field is written only when something follows it, so the message's last one would be
        // lost without this.
        endField();
    } else if (!line_.isEmpty()) {
        bodyLine(line_, lineBytes_ <= kMailFilterLinePrefix);
    }
    line_.clear();
    lineBytes_ = 0;
}

void MailHeaderFilter::takeLine(const char* data, qsizetype size, bool ends)
{
    if (state_ == State::Header) {
        const qsizetype before = line_.size();
        // Stored up to one byte past the block budget; lineBytes_ counts on, which is how
        // headerLine learns that a line was cut.
        const qsizetype room = MaxBlockBytes + 1 - before;
        if (room > 0)
            line_.append(data, std::min(size, room));
        if (mailFilterClassify(line_) == MailFilterLine::Other) {
            // No field: the block ends without its empty line, and this line begins the body. What
            // came of it before was all kept (a line is known to be no field within its first bytes).
            const QByteArray earlier = line_.left(before);
            line_.clear();
            lineBytes_ = 0;
            endField();
            endBlock();
            // Set after endBlock, which asks for another header block when the type is
            // message/rfc822.
            state_ = State::Body;
            // The line is read again as body from its first byte, since it may be a boundary:
            // "--b" straight after the fields has no colon and comes this way.
            if (!earlier.isEmpty())
                takeLine(earlier.constData(), earlier.size(), false);
            takeLine(data, size, ends);
            return;
        }
        // Tests the incoming piece, not line_, so that bytes past the stored part count too.
        if (std::memchr(data, 0, std::size_t(size)))
            needed_ = true;
        lineBytes_ += size;
        if (!ends)
            return;
        headerLine(line_);
    } else {
        // Written before the line is judged, so boundary lines are copied like other body bytes.
        if (out_)
            out_->append(data, size);
        const qsizetype room = kMailFilterLinePrefix + 1 - line_.size();
        if (room > 0)
            line_.append(data, std::min(size, room));
        lineBytes_ += size;
        if (!ends)
            return;
        bodyLine(line_, lineBytes_ <= kMailFilterLinePrefix);
    }
    line_.clear();
    lineBytes_ = 0;
}

void MailHeaderFilter::headerLine(const QByteArray& line)
{
    // The line's full length, which exceeds line.size() when only its start was stored.
    const qsizetype bytes = std::max(lineBytes_, line.size());
    blockBytes_ += bytes;
    if (blockBytes_ > MaxBlockBytes)
        needed_ = true;
    switch (mailFilterClassify(line)) {
    case MailFilterLine::Empty:
        // The held field has to go out before the empty line that closes the block.
        endField();
        if (out_)
            out_->append(line);
        endBlock();
        return;
    case MailFilterLine::Undecided:
    case MailFilterLine::Other:
        // The last bytes of the message, with no line end and no colon: the body's.
        endField();
        endBlock();
        state_ = State::Body;
        if (out_)
            out_->append(line);
        return;
    case MailFilterLine::Continuation:
        if (!fieldOpen_)
            return;
        // Folded lines are joined by one blank, so a boundary parameter on a line of its own is
        // found.
        if (fieldName_ == "content-type" && contentType_.size() < kMailFilterMaxContentType)
            contentType_ += line.trimmed().prepend(' ');
        if (out_ && !fieldDropped_) {
            // A field is kept whole or not at all: a line over the budget also drops the lines
            // gathered before it.
            if (bytes > line.size() || kept_ + field_.size() + bytes > MaxBlockBytes)
                fieldDropped_ = true;
            else
                field_ += line;
        }
        return;
    default:
        break;
    }
    endField();
    if (++fields_ > MaxFields)
        needed_ = true;
    const qsizetype colon = line.indexOf(':');
    fieldName_ = line.left(colon).trimmed().toLower();
    fieldOpen_ = true;
    if (fieldName_ == "content-type" && contentType_.isEmpty())
        contentType_ = line.mid(colon + 1, kMailFilterMaxContentType).trimmed();
    if (out_) {
        const int cap = fieldName_ == "received" ? 1 : MaxSameName;
        // named_ counts fields already written, so the 65th "to" finds 64 and is dropped, as is
        // the second "received".
        fieldDropped_ = !mailFilterKept(fieldName_) || named_.value(fieldName_) >= cap || bytes > line.size() ||
                        kept_ + bytes > MaxBlockBytes;
        if (!fieldDropped_)
            field_ = line;
    }
}

void MailHeaderFilter::endField()
{
    if (fieldOpen_ && out_ && !fieldDropped_) {
        field_.replace('\0', QByteArray());
        // A field cut by its end of data still ends its line.
        if (!field_.endsWith('\n'))
            field_ += "\r\n";
        out_->append(field_);
        kept_ += field_.size();
        ++named_[fieldName_];
    }
    fieldOpen_ = false;
    fieldDropped_ = false;
    field_.clear();
    fieldName_.clear();
}

// Chooses what follows the block from its Content-Type, which startBlock then clears. A multipart
// without a boundary, or nested past the limit, adds nothing to the stack, and its body is
// searched for the enclosing boundaries only.
void MailHeaderFilter::endBlock()
{
    const QByteArray type = contentType_.split(';').value(0).trimmed().toLower();
    if (type.startsWith("multipart/")) {
        const QByteArray boundary = mailFilterBoundary(contentType_);
        if (!boundary.isEmpty() && boundaries_.size() < kMailFilterMaxDepth)
            boundaries_ << boundary;
        state_ = State::Body;
    } else {
        // An attached message's own header block follows the part's.
        state_ = type == "message/rfc822" || type == "message/global" ? State::Header : State::Body;
    }
    startBlock();
}

// Resets what is counted per block; needed_ and boundaries_ belong to the whole message and stay.
void MailHeaderFilter::startBlock()
{
    fields_ = 0;
    blockBytes_ = 0;
    kept_ = 0;
    named_.clear();
    contentType_.clear();
}

int MailHeaderFilter::boundaryDepth(const QByteArray& line, bool& closing) const
{
    closing = false;
    if (!line.startsWith("--"))
        return 0;
    QByteArray rest = line.mid(2);
    while (!rest.isEmpty() && (rest.back() == '\n' || rest.back() == '\r' || rest.back() == ' ' || rest.back() == '\t'))
        rest.chop(1);
    // Innermost first, yet outer boundaries count too, so a multipart that was never closed ends
    // at its parent's next boundary.
    for (qsizetype d = boundaries_.size(); d >= 1; --d) {
        const QByteArray& b = boundaries_[d - 1];
        if (rest == b)
            return int(d);
        if (rest.size() == b.size() + 2 && rest.startsWith(b) && rest.endsWith("--")) {
            closing = true;
            return int(d);
        }
    }
    return 0;
}

void MailHeaderFilter::bodyLine(const QByteArray& prefix, bool whole)
{
    if (!whole || boundaries_.isEmpty())
        return;
    bool closing = false;
    const int depth = boundaryDepth(prefix, closing);
    if (depth == 0)
        return;
    if (closing) {
        // Closing removes the multipart and those inside it: with a and b open, "--a--" leaves
        // none, while "--a" leaves a and starts its next part.
        boundaries_.resize(depth - 1);
        return;
    }
    // A part begins with its header block.
    boundaries_.resize(depth);
    state_ = State::Header;
    startBlock();
}

QByteArray MailHeaderFilter::Filtered(const QByteArray& message, bool* needed)
{
    // The first pass has no output, so it copies nothing and can stop early; only a message that
    // needs it is read again from the start.
    MailHeaderFilter look;
    look.Feed(message.constData(), message.size());
    look.Finish();
    if (needed)
        *needed = look.Needed();
    if (!look.Needed())
        return message;
    QByteArray out;
    MailHeaderFilter copy(&out);
    copy.Feed(message.constData(), message.size());
    copy.Finish();
    return out;
}

}  // namespace office
