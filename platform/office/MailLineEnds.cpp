#include "platform/office/MailLineEnds.h"

#include <algorithm>
#include <cstring>

namespace office {

bool MailLineEnds::Feed(const char* data, qsizetype size)
{
    if (size <= 0)
        return out_ || !needed_;
    if (!out_) {
        if (needed_)
            return false;
        needed_ = look(data, size);
        lastCr_ = data[size - 1] == '\r';
        return !needed_;
    }
    // The buffer of the undecided line end keeps its room from piece to piece.
    if (pending_.isEmpty()) {
        const qsizetype used = take(data, size, false);
        pending_.append(data + used, size - used);
    } else {
        pending_.append(data, size);
        const qsizetype used = take(pending_.constData(), pending_.size(), false);
        pending_.remove(0, used);
    }
    return true;
}

void MailLineEnds::Finish()
{
    if (out_ && !pending_.isEmpty())
        take(pending_.constData(), pending_.size(), true);
    else if (!out_ && lastCr_ && form_ == Form::CrLf)
        needed_ = true;  // a CR that ends the message
    pending_.clear();
    lastCr_ = false;
}

bool MailLineEnds::headerField(const char* line, const char* end)
{
    if (line < end && (*line == ' ' || *line == '\t'))
        return true;  // a folded line goes on with the field before
    const char* p = line;
    while (p < end && *p > ' ' && *p < 127 && *p != ':')
        ++p;
    if (p == line)
        return false;
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    return p < end && *p == ':';
}

bool MailLineEnds::look(const char* p, qsizetype n)
{
    const char* const end = p + n;
    const char* q = p;
    if (form_ == Form::Unknown) {
        while (q < end && *q != '\r' && *q != '\n')
            ++q;
        if (q == end)
            return false;
        form_ = *q == '\n' ? Form::Lf : Form::CrLf;
    }
    if (form_ == Form::Lf)
        return std::memchr(q, '\r', std::size_t(end - q)) != nullptr;
    // CR LF: each CR has its LF after it, each LF its CR before it.
    if (lastCr_ && *q != '\n')
        return true;
    for (const char* r = q; (r = static_cast<const char*>(std::memchr(r, '\r', std::size_t(end - r)))); ++r)
        if (r + 1 < end && r[1] != '\n')
            return true;
    for (const char* l = q; (l = static_cast<const char*>(std::memchr(l, '\n', std::size_t(end - l)))); ++l)
        if (l == p ? !lastCr_ : l[-1] != '\r')
            return true;
    return false;
}

qsizetype MailLineEnds::take(const char* p, qsizetype n, bool end)
{
    // The first line-end byte from `from` on: its place; n when the message ends first; kNone when
    // none stands within the lookahead; kUndecided when the bytes given end first.
    constexpr qsizetype kUndecided = -1;
    constexpr qsizetype kNone = -2;
    const auto nextBreak = [&](qsizetype from) {
        const qsizetype stop = std::min(n, from + kLookahead);
        qsizetype j = from;
        while (j < stop && p[j] != '\r' && p[j] != '\n')
            ++j;
        if (j < stop)
            return j;
        if (j < n || j - from >= kLookahead)
            return kNone;
        return end ? n : kUndecided;
    };
    // The next CR and the next LF from a place on (n when there is none), each looked for again only
    // once passed, so that lines in one form cost a search of the other only once.
    const auto find = [&](char ch, qsizetype at) {
        const void* f = std::memchr(p + at, ch, std::size_t(n - at));
        return f ? qsizetype(static_cast<const char*>(f) - p) : n;
    };
    qsizetype nextCr = -1;
    qsizetype nextLf = -1;
    // Written in place: each byte gives two at most (a CR or LF alone made CR LF).
    const qsizetype written = out_->size();
    out_->resize(written + 2 * n);
    char* w = out_->data() + written;
    const auto copy = [&w](const char* bytes, qsizetype size) {
        std::memcpy(w, bytes, std::size_t(size));
        w += size;
    };
    // The form of the line end at j, its longest reading; None when the bytes given end before that
    // is known.
    const auto formAt = [&](qsizetype j) {
        const qsizetype left = n - j;
        if (p[j] == '\n') {
            if (left < 2)
                return end ? Break::Lf : Break::None;
            return p[j + 1] == '\r' ? Break::LfCr : Break::Lf;
        }
        if (left < 2)
            return end ? Break::Cr : Break::None;
        if (p[j + 1] == '\n')
            return Break::CrLf;
        if (p[j + 1] != '\r')
            return Break::Cr;
        if (left < 3)
            return end ? Break::Cr : Break::None;
        return p[j + 2] == '\n' ? Break::CrCrLf : Break::Cr;
    };
    qsizetype i = 0;
    qsizetype from = 0;  // the start of the bytes not yet copied
    qsizetype lineStart = atLineStart_ ? 0 : -1;
    while (i < n) {
        if (nextCr < i)
            nextCr = find('\r', i);
        if (nextLf < i)
            nextLf = find('\n', i);
        i = std::min(nextCr, nextLf);
        if (i >= n)
            break;
        const char c = p[i];
        // The line end's form, when the bytes after it are there to decide it.
        qsizetype length = 1;
        if (c == '\r') {
            if (i + 1 >= n) {
                if (!end)
                    break;
            } else if (p[i + 1] == '\n') {
                length = 2;
            } else if (p[i + 1] == '\r') {
                if (i + 2 >= n) {
                    if (!end)
                        break;
                } else if (p[i + 2] == '\n') {
                    length = 3;
                }
            }
            if (length > 1 && inHeaders_ && lastBreak_ == Break::Cr && i != lineStart) {
                // Header lines in CR alone: the CR ends this one, and the LF (CR LF) after it is the
                // blank line, unless the header lines go on in the longer form: the next line is a
                // header field and ends in CR LF or CR CR LF (after a CR CR LF, in CR CR LF only). A
                // body in the blank line's form, in CR as the headers, or in LF (a form header lines in
                // CR do not go on in) is the body; and when the message ends before another line end,
                // the text after it is the body.
                const qsizetype j = nextBreak(i + length);
                if (j == kUndecided)
                    break;
                bool split = false;
                if (j >= 0 && j > i + length && !headerField(p + i + length, p + j)) {
                    split = true;
                } else if (j == n) {
                    split = j > i + length;
                } else if (j >= 0) {
                    const Break next = formAt(j);
                    if (next == Break::None)
                        break;
                    split = length == 2 ? next != Break::CrLf && next != Break::CrCrLf : next != Break::CrCrLf;
                }
                if (split)
                    length = 1;
            }
        } else {
            if (i + 1 >= n) {
                if (!end)
                    break;
            } else if (p[i + 1] == '\r') {
                length = 2;
                if (inHeaders_ && i != lineStart && lastBreak_ != Break::LfCr && (i + 2 >= n || p[i + 2] != '\n')) {
                    // LF CR is one line end, unless the lines go on in CR alone (a body in the blank
                    // line's form) or in LF alone (a body in the header line's form): then the LF ends
                    // its line and the CR is the blank line. The next line end tells which. When the
                    // message ends first, the line end before tells (LF: the CR is the blank line), and
                    // the LF CR of a message's only line is one line end.
                    const qsizetype j = nextBreak(i + 2);
                    if (j == kUndecided)
                        break;
                    bool blankLine = false;
                    if (j >= 0 && j < n) {
                        const Break next = formAt(j);
                        if (next == Break::None)
                            break;
                        // A CR that no LF follows (before a CR CR LF as well), or an LF alone.
                        blankLine = next == Break::Lf || (p[j] == '\r' && next != Break::CrLf);
                    } else if (j == n) {
                        blankLine = lastBreak_ == Break::Lf;
                    }
                    if (blankLine)
                        length = 1;
                }
            }
        }
        if (i == lineStart)
            inHeaders_ = false;  // an empty line ends the header block
        lastBreak_ = c == '\n' ? (length == 2 ? Break::LfCr : Break::Lf) : length == 1 ? Break::Cr : length == 2 ? Break::CrLf : Break::CrCrLf;
        if (form_ == Form::Unknown)
            form_ = c == '\n' ? Form::Lf : Form::CrLf;
        const bool asItIs = form_ == Form::Lf ? c == '\n' && length == 1 : c == '\r' && length == 2;
        if (!asItIs) {
            needed_ = true;
            copy(p + from, i - from);
            if (form_ == Form::Lf)
                *w++ = '\n';
            else
                copy("\r\n", 2);
            from = i + length;
        }
        i += length;
        lineStart = i;
    }
    copy(p + from, i - from);
    out_->resize(w - out_->constData());
    atLineStart_ = i == lineStart;
    return i;
}

QByteArray MailLineEnds::Readable(const QByteArray& message)
{
    MailLineEnds look;
    look.Feed(message.constData(), message.size());
    look.Finish();
    if (!look.Needed())
        return message;
    QByteArray out;
    MailLineEnds copy(&out);
    copy.Feed(message.constData(), message.size());
    copy.Finish();
    return out;
}

}  // namespace office
