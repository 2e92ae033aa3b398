// The line ends of a message file made ones GMime reads (LF or CR LF), whatever program wrote the
// file. GMime reads a line as ending at LF; a CR alone leaves the line open, so that a file whose lines
// end in CR reads as one header line, one in CR CR LF as headers without an end, and one in LF CR as
// lines that begin with a CR (no header field after the first). Each line end is read as it comes, by
// the longest of these forms that stands there, each one break:
//   CR CR LF  -> CR LF   (a CR added to each line end that already had one)
//   CR LF     -> CR LF
//   CR        -> CR LF   (a CR that no LF follows)
//   LF CR     -> LF      (a LF that a CR follows)
//   LF        -> LF
// so that a message may change its form from line to line (headers in LF and a body in CR CR LF).
// Where lines in LF go on in CR alone, LF CR reads the other way: LF, then the CR ends an empty line
// (the blank line before the body). The next line end tells which (looked for up to a megabyte on):
// a CR that no LF follows. When the message ends before one, the line end before tells, and an LF CR
// that ends the message is one line end. A message with no CR that no LF follows is read as it is.
// The bytes are taken in pieces of any size, so that a file is read through without being held whole.
#pragma once

#include <QByteArray>

namespace office {

class MailLineEnds {
public:
    // out null: the bytes are only looked at, and Needed() tells whether they hold a line end GMime
    // does not read; otherwise each piece's lines are appended to out with their ends made readable.
    explicit MailLineEnds(QByteArray* out = nullptr) : out_(out) {}

    // The next bytes of the message, in order. When looking, false once the answer is known (the
    // caller may stop reading).
    bool Feed(const char* data, qsizetype size);
    // The end of the message.
    void Finish();
    // Whether the bytes so far hold a CR that no LF follows.
    bool Needed() const { return needed_; }

    // The message with its line ends made readable; the bytes as given when none needs it.
    static QByteArray Readable(const QByteArray& message);

private:
    // Appends the lines of p to out_ up to a line end whose form the next bytes decide (unless end);
    // gives the bytes taken.
    qsizetype take(const char* p, qsizetype n, bool end);

    // How far the next line end is looked for after an LF CR.
    static constexpr qsizetype kLookahead = qsizetype(1) << 20;
    enum class Break { None, Lf, LfCr, Other };

    QByteArray* out_;
    bool needed_ = false;
    Break lastBreak_ = Break::None;  // copying: the last line end taken
    bool lastCr_ = false;  // looking: the last byte seen was a CR
    QByteArray pending_;   // copying: from a line end that the next bytes decide (a megabyte at most)
};

}  // namespace office
