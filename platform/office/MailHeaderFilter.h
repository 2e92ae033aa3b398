// The header blocks of a message (its own, those of its MIME parts and of attached messages) kept
// within bounds before GMime parses them: GMime holds every header of every block as an object of a
// few hundred bytes, so that a message of millions of short header lines takes gigabytes. The filter
// first only looks at the message's bytes as they come (memory of one line at most); only when a block
// holds more fields or bytes than real mail does, or a NUL byte (which cuts GMime's copy of a header
// short), is the message copied with each block reduced to the fields this system reads (the
// addresses, subject, date, the topmost Received, MIME-Version and the Content- fields), a few of
// each name, within a byte budget, and NUL bytes dropped. Bodies are copied as they are.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QString>

namespace office {

class MailHeaderFilter {
public:
    // A block with more fields or bytes than these is filtered.
    static constexpr int MaxFields = 1000;
    static constexpr qsizetype MaxBlockBytes = qsizetype(1) << 20;
    // Of a filtered block: at most this many fields of one name are kept (one Received).
    static constexpr int MaxSameName = 64;

    // out null: the bytes are only looked at, Needed() tells whether they must be filtered; otherwise
    // the filtered message is appended to out.
    explicit MailHeaderFilter(QByteArray* out = nullptr);

    // The next bytes of the message, in order. False once the rest cannot change what the filter
    // decides when it only looks (the caller may stop reading); always true when it copies.
    bool Feed(const char* data, qsizetype size);
    // The end of the message.
    void Finish();
    // Whether a header block is larger than the bounds or holds a NUL byte.
    bool Needed() const { return needed_; }

    // The message's bytes filtered when they need it, else the bytes as given.
    static QByteArray Filtered(const QByteArray& message, bool* needed = nullptr);

private:
    enum class State { Header, Body };
    void takeLine(const char* data, qsizetype size, bool ends);
    void headerLine(const QByteArray& line);
    void bodyLine(const QByteArray& prefix, bool whole);
    void endField();
    void endBlock();
    void startBlock();
    // The boundary a line opens or closes: its depth in the stack (from 1), 0 when it is none.
    int boundaryDepth(const QByteArray& line, bool& closing) const;
    bool done() const;

    QByteArray* out_;
    bool needed_ = false;
    State state_ = State::Header;
    QByteArray line_;          // the line being read: whole in a header block, its start in a body
    qsizetype lineBytes_ = 0;  // all bytes of that line so far

    // The header block being read.
    int fields_ = 0;
    qsizetype blockBytes_ = 0;
    qsizetype kept_ = 0;            // bytes of fields kept (when copying)
    QHash<QByteArray, int> named_;  // fields kept per lower-case name
    QByteArray field_;              // the field being read: its lines, when it may be kept
    QByteArray fieldName_;          // lower case
    bool fieldOpen_ = false;
    bool fieldDropped_ = false;
    QByteArray contentType_;        // the block's first Content-Type, unfolded (a few kilobytes at most)

    QByteArrayList boundaries_;  // of the multiparts the reading is inside, outermost first
};

}  // namespace office
