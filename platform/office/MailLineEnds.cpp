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
        if (lastCr_ && data[0] != '\n')
            needed_ = true;
        for (const char* p = data; !needed_;) {
            const void* cr = std::memchr(p, '\r', std::size_t(data + size - p));
            if (!cr)
                break;
            const char* at = static_cast<const char*>(cr);
            if (at + 1 < data + size && at[1] != '\n')
                needed_ = true;
            p = at + 1;
        }
        lastCr_ = data[size - 1] == '\r';
        return !needed_;
    }
    if (!pending_.isEmpty()) {
        // The line end begun in the last piece, decided by this one's first bytes.
        const QByteArray work = pending_ + QByteArray::fromRawData(data, size);
        const qsizetype used = take(work.constData(), work.size(), false);
        pending_ = work.mid(used);
        return true;
    }
    const qsizetype used = take(data, size, false);
    pending_ = QByteArray(data + used, size - used);
    return true;
}

void MailLineEnds::Finish()
{
    if (out_ && !pending_.isEmpty())
        take(pending_.constData(), pending_.size(), true);
    else if (!out_ && lastCr_)
        needed_ = true;
    pending_.clear();
    lastCr_ = false;
}

qsizetype MailLineEnds::take(const char* p, qsizetype n, bool end)
{
    qsizetype i = 0;
    qsizetype from = 0;  // the start of the bytes not yet copied
    while (i < n) {
        const char c = p[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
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
        } else {
            if (i + 1 >= n) {
                if (!end)
                    break;
            } else if (p[i + 1] == '\r') {
                length = 2;
                if (lastBreak_ != Break::LfCr && (i + 2 >= n || p[i + 2] != '\n')) {
                    // LF CR is one line end, unless the lines go on in CR alone after lines in LF
                    // (headers in LF and a body in CR): then the LF ends its line and the CR an empty
                    // one. The next line end tells which: a CR that no LF follows.
                    const qsizetype stop = std::min(n, i + 2 + kLookahead);
                    qsizetype j = i + 2;
                    while (j < stop && p[j] != '\r' && p[j] != '\n')
                        ++j;
                    bool decided = true;
                    bool crAlone = false;
                    if (j < stop && p[j] == '\r') {
                        if (j + 1 < n)
                            crAlone = p[j + 1] != '\n';
                        else if (end)
                            crAlone = true;
                        else
                            decided = false;
                    } else if (j >= n) {
                        // No line end follows: a text after the CR as the line before ends, and a
                        // CR that ends the message with its LF.
                        if (end)
                            crAlone = j > i + 2 && lastBreak_ == Break::Lf;
                        else if (j - i < kLookahead)
                            decided = false;
                    }
                    if (!decided)
                        break;
                    if (crAlone)
                        length = 1;
                }
            }
        }
        lastBreak_ = c == '\n' ? (length == 2 ? Break::LfCr : Break::Lf) : Break::Other;
        if (c == '\r' && length == 2) {
            i += 2;  // CR LF stays
            continue;
        }
        if (c == '\n' && length == 1) {
            ++i;  // LF stays
            continue;
        }
        needed_ = true;
        out_->append(p + from, i - from);
        out_->append(c == '\r' ? "\r\n" : "\n");
        i += length;
        from = i;
    }
    out_->append(p + from, i - from);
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
    out.reserve(message.size() + message.size() / 16 + 16);
    MailLineEnds copy(&out);
    copy.Feed(message.constData(), message.size());
    copy.Finish();
    return out;
}

}  // namespace office
