// The line ends of a message file made ones GMime reads, whatever program wrote the file. GMime reads
// a line as ending at LF; a CR alone leaves the line open, so that a file whose lines end in CR reads
// as one header line, one in CR CR LF as headers without an end, and one in LF CR as lines that begin
// with a CR (no header field after the first). GMime also takes the line end before a MIME boundary
// to be of the boundary line's own form, so that a text in LF before a boundary in CR LF loses its
// last character, and one in CR LF before a boundary in LF keeps a CR. Each line end is therefore
// read as it comes, by the longest of these forms that stands there, each one break:
//   CR CR LF, CR LF, CR (a CR that no LF follows), LF CR, LF
// and every break is written in one form, the form of the message's first line end: LF when that is
// LF (or LF CR), else CR LF. A message may so change its form from line to line (headers in LF and a
// body in CR CR LF) and still read as one whose lines all end alike.
// Two forms meeting at the end of a header line read two ways: one line end, or the header line's end
// and the blank line that ends the header block, before a body in another form. After the blank line
// nothing is a header, so it is the blank line unless the header lines go on in the longer form; the
// next line end tells which (looked for up to a megabyte on); when the message ends before one, a text
// after it is the body:
// - After a header line, an LF CR is LF, then the CR of the blank line, when the next line end is a
//   CR that no LF follows (a body in the blank line's form) or an LF alone (a body in the header line's
//   form), or when the message ends there after a line in LF. The LF CR that ends a message's only
//   line is one line end.
// - After header lines in CR alone, a CR LF is CR, then the LF of the blank line, and a CR CR LF is CR,
//   then the CR LF of the blank line, unless the next line is a header field ending in CR LF or
//   CR CR LF (after a CR CR LF, in CR CR LF only): a body in CR as the header lines, in LF or in the
//   blank line's form is the body, whatever the look of its first line. Either is the blank line when
//   the message ends before the next line end, after some text: that text is the body.
// Past the header block each line end is one.
// A message that holds no line end outside the first one's form is read as it is.
// The bytes are taken in pieces of any size, so that a file is read through without being held whole.
#pragma once

#include <QByteArray>

namespace office {

class MailLineEnds {
public:
    // out null: the bytes are only looked at, and Needed() tells whether they hold a line end outside
    // the message's form; otherwise each piece's lines are appended to out with their ends made one
    // form.
    explicit MailLineEnds(QByteArray* out = nullptr) : out_(out) {}

    // The next bytes of the message, in order. When looking, false once the answer is known (the
    // caller may stop reading).
    bool Feed(const char* data, qsizetype size);
    // The end of the message.
    void Finish();
    // Whether the bytes so far hold a line end outside the message's form.
    bool Needed() const { return needed_; }

    // The message with its line ends made one form; the bytes as given when none needs it.
    static QByteArray Readable(const QByteArray& message);

    // Whether the line from line to end (without its line end) may be a header field: "Name:" (blanks
    // allowed before the colon) or a folded line.
    static bool headerField(const char* line, const char* end);

private:
    // Appends the lines of p to out_ up to a line end whose form the next bytes decide (unless end);
    // gives the bytes taken.
    qsizetype take(const char* p, qsizetype n, bool end);
    // Looking: whether p holds a line end outside the message's form.
    bool look(const char* p, qsizetype n);

    // How far the next line end is looked for where two forms meet.
    static constexpr qsizetype kLookahead = qsizetype(1) << 20;
    // The form every line end is written in, from the message's first line end.
    enum class Form { Unknown, Lf, CrLf };
    // A line end's form: LF, LF CR, a CR alone, CR LF, CR CR LF.
    enum class Break { None, Lf, LfCr, Cr, CrLf, CrCrLf };

    QByteArray* out_;
    bool needed_ = false;
    Form form_ = Form::Unknown;
    Break lastBreak_ = Break::None;  // copying: the last line end taken
    bool inHeaders_ = true;          // copying: no empty line taken yet
    bool atLineStart_ = true;        // copying: nothing but line ends taken since the last one
    bool lastCr_ = false;            // looking: the last byte seen was a CR
    QByteArray pending_;             // copying: from a line end that the next bytes decide (a megabyte at most)
};

}  // namespace office
