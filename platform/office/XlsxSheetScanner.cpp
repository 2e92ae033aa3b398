/*
 * Turns the UTF-8 bytes of a sheet's XML into start, end and text events, refusing markup that is
 * not well-formed. next() looks at the bytes at pos_ and picks a parser, which emits an event,
 * skips something without one, or answers NeedMore with pos_ unmoved; then fill() brings more
 * bytes and the same token is parsed again from its start. nextCell is a shortcut that takes a
 * whole simple cell at once, or declines with pos_ unmoved so that next() can read the same bytes.
 * Text and attribute values are handed out as views into the buffer or into scratch strings, so
 * they must be used before the scanner is moved on. Damage ends in fail(), which raises
 * errXlsxUnreadable.
 */
#include "platform/office/XlsxSheetScanner.h"

#include "platform/office/XlsxLimits.h"
#include "platform/office/XlsxPartStream.h"
#include "platform/office/XlsxReadAhead.h"
#include "platform/runtime/RuntimeError.h"
#include <array>
#include <atomic>
#include <cstring>

namespace office {

namespace {

// The data size the buffer starts with; fill() doubles it when an unfinished token leaves no room.
constexpr std::size_t kSheetScannerBlock = 256 * 1024;
// Character data (text, CDATA sections) and comments are taken in pieces of at least this size when
// the buffer ends inside them, so that a text of any length costs only the buffer.
constexpr std::size_t kSheetScannerPiece = 64 * 1024;
// Any other token (a tag with its attributes, an instruction) must fit in this many bytes.
constexpr std::size_t kSheetScannerMaxMarkup = 4 * 1024 * 1024;

// Byte classes: what the scanner must look at more closely.
enum : unsigned char {
    kScanPlain = 0,
    kScanLess = 1,     // '<'
    kScanSpecial = 2,  // '&', a control character or '\r', a byte of a multi-byte character
};

// Tab and line feed count as plain because text keeps them as they are. In attribute values they
// must become spaces, so parseElementTag tests for them separately.
constexpr std::array<unsigned char, 256> sheetScannerTextClasses()
{
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if (c == '<')
            t[std::size_t(c)] = kScanLess;
        else if (c == '&' || c == '\r' || (c < 0x20 && c != '\t' && c != '\n') || c >= 0x80)
            t[std::size_t(c)] = kScanSpecial;
    }
    return t;
}
constexpr std::array<unsigned char, 256> kSheetScannerText = sheetScannerTextClasses();

// Bytes from 0x80 up count as name starts, so a multi-byte letter in a name is taken without being
// decoded. Class 0 ends a name.
constexpr std::array<unsigned char, 256> sheetScannerNameClasses()
{
    // 1: may start a name; 2: may only follow its first character.
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80)
            t[std::size_t(c)] = 1;
        else if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            t[std::size_t(c)] = 2;
    }
    return t;
}
constexpr std::array<unsigned char, 256> kSheetScannerName = sheetScannerNameClasses();

bool sheetScannerSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Drops a namespace prefix: "x:row" gives "row", and a name without a colon comes back whole.
std::string_view sheetScannerLocal(std::string_view qualified)
{
    const std::size_t colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// The characters XML 1.0 permits. Surrogates, 0xFFFE, 0xFFFF and control characters other than
// tab, line feed and carriage return are refused, even when written as a numeric reference.
bool sheetScannerXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Expects a character that sheetScannerXmlChar has accepted, since it checks no range itself. For
// example 0xE9 is below 0x800 and gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
void sheetScannerAppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The length of the well-formed UTF-8 sequence of an XML character at s, 0 when there is none.
std::size_t sheetScannerUtf8Length(const unsigned char* s, std::size_t available)
{
    const unsigned char b = s[0];
    std::size_t n = 0;
    char32_t c = 0;
    // 0xC0 and 0xC1 could only start overlong forms, and a lead byte above 0xF4 would go past
    // 0x10FFFF, so neither is accepted as a first byte.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        c = b & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the data counts as malformed, which is why pieces of text
    // must be cut between characters before they are decoded.
    if (available < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (s[i] & 0x3F);
    }
    // The smallest value that needs n bytes; anything below it is an overlong form. E0 81 81
    // decodes to 0x41, which is less than 0x800, and is refused.
    const char32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
    if (c < least || (c >= 0xD800 && c <= 0xDFFF) || !sheetScannerXmlChar(c))
        return 0;
    return n;
}

// Byte classes of nextCell, which reads only ASCII and stops at the NUL after the data.
enum : unsigned char {
    kQuickSpace = 1,       // white space between attributes
    kQuickNameStart = 2,   // may start a name
    kQuickName = 4,        // may go on a name (':' included)
    kQuickText = 8,        // plain character data: no '<', '&', line end other than '\n', control or non-ASCII byte
    kQuickDoubled = 16,    // plain in a value in double quotes (no tab or line feed either)
    kQuickSingled = 32,    // plain in a value in single quotes
};

constexpr std::array<unsigned char, 256> sheetScannerQuickClasses()
{
    std::array<unsigned char, 256> t{};
    // NUL and the bytes from 0x80 up keep class 0, so they stop every loop that runs on this
    // table. That lets those loops go without a bounds check, provided a NUL follows the data.
    for (int c = 1; c < 0x80; ++c) {
        unsigned char k = 0;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            k |= kQuickSpace;
        if (kSheetScannerName[std::size_t(c)] == 1)
            k |= kQuickNameStart | kQuickName;
        if (kSheetScannerName[std::size_t(c)] == 2)
            k |= kQuickName;
        if (kSheetScannerText[std::size_t(c)] == kScanPlain) {
            k |= kQuickText;
            if (c != '\t' && c != '\n') {
                if (c != '"')
                    k |= kQuickDoubled;
                if (c != '\'')
                    k |= kQuickSingled;
            }
        }
        t[std::size_t(c)] = k;
    }
    return t;
}
constexpr std::array<unsigned char, 256> kSheetScannerQuick = sheetScannerQuickClasses();

// One switch for all scanners of the process. Relaxed order is enough because no other data is
// published through it.
std::atomic<bool> sheetScannerCellShortcut{true};

unsigned char sheetScannerByte(char c) { return static_cast<unsigned char>(c); }

// Takes the literal at p when the bytes up to end start with it.
template <std::size_t N>
bool sheetScannerTake(const char*& p, const char* end, const char (&literal)[N])
{
    // N counts the literal's closing NUL, which is not part of what is compared.
    constexpr std::size_t n = N - 1;
    // The length is checked first, so memcmp does not read past the data; p stays where it was
    // when the literal does not match.
    if (std::size_t(end - p) < n || std::memcmp(p, literal, n) != 0)
        return false;
    p += n;
    return true;
}

// Where a piece of character data that the buffer holds from `from` up to `end` may end: not inside a
// character whose bytes are not all there, not inside a reference that is not closed there (when the
// data has references), and not after a carriage return whose line feed may follow.
std::size_t sheetScannerPieceEnd(const char* data, std::size_t from, std::size_t end, bool references)
{
    std::size_t cut = end;
    if (references) {
        // A reference is at most "&#x" and eight digits and ";".
        const std::size_t back = cut - from > 12 ? cut - 12 : from;
        // Looks backwards for an '&' with no ';' after it. With "ab&am" the cut moves from 5 to 2,
        // so "ab" is given now and "&am" waits for the rest. An unclosed '&' further back than
        // twelve bytes cannot begin a reference that decodeInto accepts, so it is left in the
        // piece to be refused there.
        for (std::size_t k = cut; k > back; --k) {
            if (data[k - 1] == ';')
                break;
            if (data[k - 1] == '&') {
                cut = k - 1;
                break;
            }
        }
    }
    // Steps back over continuation bytes to the lead byte and compares the length it promises with
    // the k bytes present. A piece ending in E2 82 finds E2 at k = 2 with length 3, so both bytes
    // are left for the next piece.
    for (std::size_t k = 1; k <= 4 && k <= cut - from; ++k) {
        const unsigned char b = static_cast<unsigned char>(data[cut - k]);
        if ((b & 0xC0) == 0x80)
            continue;
        const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (length > k)
            cut -= k;
        break;
    }
    // decodeInto turns "\r\n" into one line feed only when it sees both bytes together; split over
    // two pieces they would give two.
    if (cut > from && data[cut - 1] == '\r')
        --cut;
    return cut;
}

}  // namespace

// Affects scanners already in use as well, from their next call of nextCell.
void XlsxSheetScanner::setCellShortcut(bool on) { sheetScannerCellShortcut.store(on, std::memory_order_relaxed); }

// The extra byte is for the NUL that follows the data.
XlsxSheetScanner::XlsxSheetScanner(std::unique_ptr<XlsxPartStream> stream)
    : stream_(std::make_unique<XlsxReadAhead>(std::move(stream))), buffer_(kSheetScannerBlock + 1)
{
}

XlsxSheetScanner::~XlsxSheetScanner() = default;

// Callers count on this not returning: parseSpecial ends with it, and decodeInto would go on with
// an unset digit value after it.
void XlsxSheetScanner::fail(const QString& why) const
{
    rt::raise(errXlsxUnreadable, QStringLiteral("XlsxSheet::readRow"),
              QStringLiteral("The workbook is damaged: the part %1 cannot be read: %2.").arg(stream_->name(), why));
}

std::int64_t XlsxSheetScanner::partBytes() const { return stream_->declaredBytes(); }

// Reads more bytes behind the unread ones and returns false at the end of the part. It moves the
// data and may reallocate the buffer, so views and pointers into the buffer taken before the call
// are stale afterwards.
bool XlsxSheetScanner::fill()
{
    if (eof_)
        return false;
    // Drops the bytes already consumed. The two ranges may overlap, hence memmove.
    if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    // One byte past the data always stays free for the NUL that ends nextCell's loops.
    if (end_ + 1 == buffer_.size())
        buffer_.resize((buffer_.size() - 1) * 2 + 1);
    const std::int64_t n = stream_->read(buffer_.data() + end_, std::int64_t(buffer_.size() - 1 - end_));
    end_ += std::size_t(n);
    // Set before the test for the end of the part, so the data is followed by a NUL after an empty
    // read too.
    buffer_[end_] = '\0';
    if (n == 0) {
        eof_ = true;
        return false;
    }
    return true;
}

// Gives the next event, refilling as often as the token needs. After Finish, further calls give
// Finish again.
XlsxSheetScanner::Event XlsxSheetScanner::next()
{
    if (finished_)
        return Event::Finish;
    // An empty element such as <c/> was reported as a start; its end follows here without reading
    // anything, with name_ still holding the element's name.
    if (pendingEnd_) {
        pendingEnd_ = false;
        return Event::End;
    }
    if (!started_) {
        // Gathers enough bytes to recognise a byte order mark, or the whole part when it is
        // shorter. The UTF-8 mark is skipped so that it does not count as text before the root; a
        // UTF-16 mark is refused.
        while (end_ < 4 && fill()) {
        }
        const auto* b = reinterpret_cast<const unsigned char*>(buffer_.data());
        if (end_ >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
            pos_ = 3;
        else if (end_ >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE)))
            fail(QStringLiteral("only UTF-8 sheets can be read"));
        started_ = true;
    }
    for (;;) {
        // The part may end only between tokens, after a root element was seen and all open
        // elements were closed; the three checks below tell these cases apart.
        if (pos_ == end_ && !fill()) {
            if (inside_ != Inside::Nothing)
                fail(QStringLiteral("the part ends inside a token"));
            if (!rootSeen_)
                fail(QStringLiteral("no element found"));
            if (!stackStarts_.empty())
                fail(QStringLiteral("the part ends inside an element"));
            finished_ = true;
            return Event::Finish;
        }
        // Remembered before the step because fill() below may set eof_. A token thus gets one more
        // try that knows the part has ended: parseText then gives its last bytes, and parseSpecial
        // no longer waits for nine bytes. Only a second NeedMore means that the token is cut off.
        const bool wasEof = eof_;
        Step step;
        if (inside_ != Inside::Nothing) {
            step = parseRest();
        } else if (buffer_[pos_] != '<') {
            step = parseText();
        } else if (pos_ + 1 == end_) {
            // A lone '<' does not yet tell which kind of markup follows.
            step = Step::NeedMore;
        } else {
            const char c = buffer_[pos_ + 1];
            step = c == '/' ? parseEndTag() : c == '!' ? parseSpecial() : c == '?' ? parseInstruction() : parseElementTag();
        }
        if (step == Step::Emit)
            return event_;
        if (step == Step::NeedMore) {
            if (wasEof)
                fail(QStringLiteral("the part ends inside a token"));
            // Text, CDATA sections and comments do not reach this limit, as their parsers take a
            // piece once kSheetScannerPiece bytes are there. It stops a tag or instruction that
            // does not close from growing the buffer without end.
            if (end_ - pos_ >= kSheetScannerMaxMarkup)
                fail(QStringLiteral("a tag is longer than %1 bytes").arg(qulonglong(kSheetScannerMaxMarkup)));
            // At the end of the part this only notes the end, and the token is tried once more.
            fill();
        }
    }
}

// Takes character data up to the next '<'. When the buffer ends first, a short text waits for more
// bytes and a long one is emitted in pieces, so one text may arrive as several Text events that
// the caller has to join.
XlsxSheetScanner::Step XlsxSheetScanner::parseText()
{
    const char* data = buffer_.data();
    std::size_t i = pos_;
    bool special = false;
    while (i < end_) {
        const unsigned char k = kSheetScannerText[static_cast<unsigned char>(data[i])];
        if (k == kScanLess)
            break;
        special |= k == kScanSpecial;
        ++i;
    }
    if (i == end_ && !eof_) {
        // A long text is given in pieces as it comes.
        if (i - pos_ < kSheetScannerPiece)
            return Step::NeedMore;
        i = sheetScannerPieceEnd(data, pos_, i, true);
    }
    const std::string_view raw(data + pos_, i - pos_);
    pos_ = i;
    // Even white space before an XML declaration makes that declaration an error.
    declarationAllowed_ = false;
    // Outside the root element only white space is allowed, and it gives no event.
    if (stackStarts_.empty()) {
        for (char c : raw)
            if (!sheetScannerSpace(c))
                fail(rootClosed_ ? QStringLiteral("junk after document element") : QStringLiteral("text before the document element"));
        return Step::Skip;
    }
    // Text without references, carriage returns or multi-byte characters is given straight from
    // the buffer; other text is checked and decoded into decoded_ first.
    if (special) {
        decodeInto(raw, Decode::Text, decoded_);
        text_ = decoded_;
    } else {
        text_ = raw;
    }
    event_ = Event::Text;
    return Step::Emit;
}

// Parses a start tag with all its attributes. Until the closing '>' is found only attributes_ and
// the scratch value are touched, and attributes_ is refilled on each try, so returning NeedMore at
// any point is harmless.
XlsxSheetScanner::Step XlsxSheetScanner::parseElementTag()
{
    const char* data = buffer_.data();
    std::size_t i = pos_ + 1;
    if (kSheetScannerName[static_cast<unsigned char>(data[i])] != 1)
        fail(QStringLiteral("not well-formed (invalid token)"));
    std::size_t local = i;
    while (i < end_ && kSheetScannerName[static_cast<unsigned char>(data[i])] != 0)
        if (data[i++] == ':')
            local = i;
    // A name that runs to the end of the buffer may go on in the next block, so it cannot be
    // accepted yet.
    if (i == end_)
        return Step::NeedMore;
    const std::string_view qualified(data + pos_ + 1, i - pos_ - 1);
    const std::string_view localName(data + local, i - local);
    attributes_.clear();
    bool empty = false;
    for (;;) {
        // Kept to see whether white space came before the next attribute: in a="1"b="2" nothing
        // separates the two, i still equals before at the b, and the tag is refused.
        const std::size_t before = i;
        while (i < end_ && sheetScannerSpace(data[i]))
            ++i;
        if (i == end_)
            return Step::NeedMore;
        if (data[i] == '>') {
            ++i;
            break;
        }
        if (data[i] == '/') {
            if (i + 1 == end_)
                return Step::NeedMore;
            if (data[i + 1] != '>')
                fail(QStringLiteral("not well-formed (invalid token)"));
            i += 2;
            empty = true;
            break;
        }
        if (i == before || kSheetScannerName[static_cast<unsigned char>(data[i])] != 1)
            fail(QStringLiteral("not well-formed (invalid token)"));
        const std::size_t nameStart = i;
        std::size_t attributeLocal = i;
        while (i < end_ && kSheetScannerName[static_cast<unsigned char>(data[i])] != 0)
            if (data[i++] == ':')
                attributeLocal = i;
        const std::string_view attributeName(data + nameStart, i - nameStart);
        const std::string_view attributeLocalName(data + attributeLocal, i - attributeLocal);
        while (i < end_ && sheetScannerSpace(data[i]))
            ++i;
        if (i == end_)
            return Step::NeedMore;
        if (data[i] != '=')
            fail(QStringLiteral("not well-formed (invalid token)"));
        ++i;
        while (i < end_ && sheetScannerSpace(data[i]))
            ++i;
        if (i == end_)
            return Step::NeedMore;
        const char quote = data[i];
        if (quote != '"' && quote != '\'')
            fail(QStringLiteral("not well-formed (invalid token)"));
        const std::size_t valueStart = ++i;
        bool plain = true;
        while (i < end_ && data[i] != quote) {
            const unsigned char k = kSheetScannerText[static_cast<unsigned char>(data[i])];
            if (k == kScanLess)
                fail(QStringLiteral("not well-formed (invalid token)"));
            // A tab or line feed makes the value not plain, because it has to be read as a space.
            plain &= k == kScanPlain && data[i] != '\t' && data[i] != '\n';
            ++i;
        }
        if (i == end_)
            return Step::NeedMore;
        const std::string_view raw(data + valueStart, i - valueStart);
        ++i;
        // Duplicates are judged by the qualified name, so a:id and b:id may stand in one tag
        // although their local names are equal.
        for (const Attribute& a : attributes_)
            if (same(a.qualifiedName, attributeName))
                fail(QStringLiteral("duplicate attribute"));
        // The decoded result is not kept. Decoding here makes a bad reference or character fail
        // with its tag even when nobody asks for the value; the entry stores the raw bytes and the
        // plain flag.
        if (!plain)
            decodeInto(raw, Decode::Attribute, attributeValue_);
        attributes_.push_back(Attribute{attributeLocalName, attributeName, raw, plain});
    }
    if (rootClosed_)
        fail(QStringLiteral("junk after document element"));
    rootSeen_ = true;
    declarationAllowed_ = false;
    pos_ = i;
    name_ = localName;
    // An empty element is not put on the stack, since its end comes from pendingEnd_ and not from
    // a tag. When it is the root, the document closes with it.
    if (empty) {
        pendingEnd_ = true;
        if (stackStarts_.empty())
            rootClosed_ = true;
    } else {
        pushElement(qualified);
    }
    event_ = Event::Start;
    return Step::Emit;
}

// Parses an end tag, which may have white space before its '>' as in "</c >", and matches it
// against the innermost open element by qualified name; the event carries the local name.
XlsxSheetScanner::Step XlsxSheetScanner::parseEndTag()
{
    const char* data = buffer_.data();
    std::size_t i = pos_ + 2;
    if (i == end_)
        return Step::NeedMore;
    if (kSheetScannerName[static_cast<unsigned char>(data[i])] != 1)
        fail(QStringLiteral("not well-formed (invalid token)"));
    while (i < end_ && kSheetScannerName[static_cast<unsigned char>(data[i])] != 0)
        ++i;
    const std::string_view qualified(data + pos_ + 2, i - pos_ - 2);
    while (i < end_ && sheetScannerSpace(data[i]))
        ++i;
    if (i == end_)
        return Step::NeedMore;
    if (data[i] != '>')
        fail(QStringLiteral("not well-formed (invalid token)"));
    popElement(qualified);
    pos_ = i + 1;
    name_ = sheetScannerLocal(qualified);
    event_ = Event::End;
    return Step::Emit;
}

XlsxSheetScanner::Step XlsxSheetScanner::parseSpecial()
{
    const std::string_view rest(buffer_.data() + pos_, end_ - pos_);
    static constexpr std::string_view kComment = "<!--";
    static constexpr std::string_view kCData = "<![CDATA[";
    // Nine bytes, the length of the longest opening mark, are enough to tell the cases apart. At
    // the end of the part fewer must do, and substr then compares what is there.
    if (rest.size() < kCData.size() && !eof_)
        return Step::NeedMore;
    if (rest.substr(0, kComment.size()) == kComment) {
        declarationAllowed_ = false;
        pos_ += kComment.size();
        inside_ = Inside::Comment;
        // With inside_ set, next() sends the following bytes to parseRest until the end mark is
        // found.
        return Step::Skip;
    }
    if (rest.substr(0, kCData.size()) == kCData) {
        if (stackStarts_.empty())
            fail(QStringLiteral("a CDATA section outside the document element"));
        declarationAllowed_ = false;
        pos_ += kCData.size();
        inside_ = Inside::CData;
        return Step::Skip;
    }
    // Without a document type no entities can be declared, so decodeInto needs to know only the
    // five predefined names and numeric references.
    if (rest.substr(0, 9) == "<!DOCTYPE")
        fail(QStringLiteral("a document type declaration is not allowed"));
    fail(QStringLiteral("not well-formed (invalid token)"));
}

// Continues a comment or CDATA section whose opening mark is already consumed. Comment bytes are
// dropped without being decoded; CDATA becomes Text events, an empty section giving an empty one.
XlsxSheetScanner::Step XlsxSheetScanner::parseRest()
{
    const bool comment = inside_ == Inside::Comment;
    const std::string_view rest(buffer_.data() + pos_, end_ - pos_);
    const std::size_t close = rest.find(comment ? "-->" : "]]>");
    std::size_t taken = close;
    if (close == std::string_view::npos) {
        // A long section goes in pieces, the last two bytes kept for the end mark.
        if (rest.size() < kSheetScannerPiece || eof_)
            return Step::NeedMore;
        // The end mark may be split, with "]]" here and ">" in the next block, so the last two
        // bytes stay. In CDATA an '&' is an ordinary character, so the cut need not mind
        // references; a comment is not decoded and may be cut anywhere.
        taken = comment ? rest.size() - 2 : sheetScannerPieceEnd(buffer_.data(), pos_, end_ - 2, false) - pos_;
    }
    pos_ += taken;
    // Both end marks are three bytes long.
    if (close != std::string_view::npos) {
        pos_ += 3;
        inside_ = Inside::Nothing;
    }
    if (comment)
        return Step::Skip;
    decodeInto(rest.substr(0, taken), Decode::CData, decoded_);
    text_ = decoded_;
    event_ = Event::Text;
    return Step::Emit;
}

// Skips a processing instruction, checking it when it is the XML declaration. The whole
// instruction must be in the buffer.
XlsxSheetScanner::Step XlsxSheetScanner::parseInstruction()
{
    const std::string_view rest(buffer_.data() + pos_, end_ - pos_);
    // The search starts behind "<?", so that in "<?>" the same question mark does not serve as
    // both opening and end.
    const std::size_t close = rest.find("?>", 2);
    if (close == std::string_view::npos)
        return Step::NeedMore;
    const std::string_view body = rest.substr(2, close - 2);
    std::size_t n = 0;
    while (n < body.size() && !sheetScannerSpace(body[n]))
        ++n;
    const std::string_view target = body.substr(0, n);
    if (target.empty())
        fail(QStringLiteral("not well-formed (invalid token)"));
    // Setting bit 0x20 folds ASCII capitals, so "XML" and "Xml" are caught as well; only the exact
    // spelling "xml", before anything else in the part, is accepted.
    if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l') {
        if (target != "xml" || !declarationAllowed_)
            fail(QStringLiteral("XML or text declaration not at start of entity"));
        checkDeclaration(body.substr(n));
    }
    declarationAllowed_ = false;
    pos_ += close + 2;
    return Step::Skip;
}

// A declaration without an encoding is accepted, as XML then means UTF-8. US-ASCII is accepted
// because its bytes are valid UTF-8 with the same meaning.
void XlsxSheetScanner::checkDeclaration(std::string_view body) const
{
    const std::size_t at = body.find("encoding");
    if (at == std::string_view::npos)
        return;
    std::size_t i = at + 8;
    while (i < body.size() && (sheetScannerSpace(body[i]) || body[i] == '='))
        ++i;
    if (i >= body.size() || (body[i] != '"' && body[i] != '\''))
        fail(QStringLiteral("not well-formed (invalid token)"));
    // The value ends at the same kind of quote that opened it.
    const std::size_t close = body.find(body[i], i + 1);
    if (close == std::string_view::npos)
        fail(QStringLiteral("not well-formed (invalid token)"));
    const QString encoding = QString::fromLatin1(body.data() + i + 1, qsizetype(close - i - 1));
    if (encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0 &&
        encoding.compare(QLatin1String("US-ASCII"), Qt::CaseInsensitive) != 0)
        fail(QStringLiteral("the encoding %1 is not supported; only UTF-8 sheets can be read").arg(encoding));
}

// Takes a cell such as <c r="B2" t="s"><v>17</v></c> in one step: r and t land in attributes_,
// content is Value and text is "17". False means that the cell is not in this simple form or not
// wholly in the buffer; next() must then read it, and content, text and attributes_ may already be
// overwritten.
bool XlsxSheetScanner::nextCell(CellContent& content, std::string_view& text)
{
    if (pendingEnd_ || finished_ || stackStarts_.empty() || !sheetScannerCellShortcut.load(std::memory_order_relaxed))
        return false;
    // The bytes are read up to the first that does not fit; the NUL after the data is such a byte, and
    // a NUL in the data is declined like any control character.
    const char* const data = buffer_.data();
    const char* const end = data + end_;
    const char* p = data + pos_;
    // Each byte is read only after the one before it matched, so the closing NUL stops the chain
    // inside the buffer. The third byte must not continue the name, which keeps <cols> from being
    // taken for a cell.
    if (p[0] != '<' || p[1] != 'c' || (kSheetScannerQuick[sheetScannerByte(p[2])] & kQuickName) != 0 ||
        sheetScannerByte(p[2]) >= 0x80)
        return false;
    p += 2;
    bool empty = false;
    if (!quickAttributes(p, end, attributes_, empty))
        return false;
    content = CellContent::None;
    text = {};
    if (!empty) {
        if (p[0] == '<' && p[1] == 'v' && p[2] == '>') {
            p += 3;
            content = CellContent::Value;
        } else if (p[0] == '<' && p[1] == 'i' && p[2] == 's' && p[3] == '>' && p[4] == '<' && p[5] == 't' &&
                   (kSheetScannerQuick[sheetScannerByte(p[6])] & kQuickName) == 0 && sheetScannerByte(p[6]) < 0x80) {
            p += 6;
            // The attributes of <t> go to a vector of their own, so that those of the cell stay in
            // attributes_ for the caller. An empty <t/> is left to next().
            bool emptyT = false;
            if (!quickAttributes(p, end, innerAttributes_, emptyT) || emptyT)
                return false;
            content = CellContent::InlineText;
        } else if (!sheetScannerTake(p, end, "</c>")) {
            // A cell that starts with another child, such as a formula, or with white space ends
            // up here and is declined.
            return false;
        }
        if (content != CellContent::None) {
            const char* const start = p;
            while (kSheetScannerQuick[sheetScannerByte(*p)] & kQuickText)
                ++p;
            // A reference, carriage return, non-ASCII byte or the end of the data stops the loop
            // before a '<'. Such text needs decoding or more bytes, so the cell is declined.
            if (*p != '<')
                return false;
            const std::string_view plain(start, std::size_t(p - start));
            if (content == CellContent::Value ? !sheetScannerTake(p, end, "</v></c>") : !sheetScannerTake(p, end, "</t></is></c>"))
                return false;
            text = plain;
        }
    }
    // Moved only once the whole cell has matched. The element stack needs no change, as the cell's
    // start and end were both consumed.
    pos_ = std::size_t(p - data);
    name_ = "c";
    return true;
}

// The attributes of a tag from just after its name up to and including its '>' or "/>", in the forms
// that parseElementTag reads to the same attributes (plain ASCII values); false for anything else.
// Reads up to the NUL after the data at most.
bool XlsxSheetScanner::quickAttributes(const char*& p, const char* end, std::vector<Attribute>& into, bool& empty) const
{
    into.clear();
    for (;;) {
        const char* const before = p;
        while (kSheetScannerQuick[sheetScannerByte(*p)] & kQuickSpace)
            ++p;
        if (*p == '>') {
            ++p;
            empty = false;
            return p <= end;
        }
        if (*p == '/') {
            if (p[1] != '>')
                return false;
            p += 2;
            empty = true;
            return p <= end;
        }
        // Declines an attribute that no white space separates from what comes before, the case
        // that parseElementTag refuses.
        if (p == before || (kSheetScannerQuick[sheetScannerByte(*p)] & kQuickNameStart) == 0)
            return false;
        // Most attributes of sheets are one letter, an equals sign and a value in double quotes.
        if (p[1] == '=' && p[2] == '"' && *p != ':') {
            // For r="B2" the name is the one byte at p and the value starts three bytes on. A
            // single letter has no prefix, so the same view serves as local and qualified name.
            const char* const valueStart = p + 3;
            const char* q = valueStart;
            while (kSheetScannerQuick[sheetScannerByte(*q)] & kQuickDoubled)
                ++q;
            if (*q != '"')
                return false;
            const std::string_view name(p, 1);
            for (const Attribute& a : into)
                if (same(a.qualifiedName, name))
                    return false;
            into.push_back(Attribute{name, name, std::string_view(valueStart, std::size_t(q - valueStart)), true});
            p = q + 1;
            continue;
        }
        const char* const nameStart = p;
        const char* local = p;
        while (kSheetScannerQuick[sheetScannerByte(*p)] & kQuickName)
            if (*p++ == ':')
                local = p;
        const std::string_view name(nameStart, std::size_t(p - nameStart));
        const std::string_view localName(local, std::size_t(p - local));
        while (kSheetScannerQuick[sheetScannerByte(*p)] & kQuickSpace)
            ++p;
        if (*p != '=')
            return false;
        ++p;
        while (kSheetScannerQuick[sheetScannerByte(*p)] & kQuickSpace)
            ++p;
        const char quote = *p;
        if (quote != '"' && quote != '\'')
            return false;
        // The other kind of quote is plain inside a value: 'a"b' is read whole.
        const unsigned char plain = quote == '"' ? kQuickDoubled : kQuickSingled;
        const char* const valueStart = ++p;
        while (kSheetScannerQuick[sheetScannerByte(*p)] & plain)
            ++p;
        if (*p != quote)
            return false;
        const std::string_view raw(valueStart, std::size_t(p - valueStart));
        ++p;
        // A duplicate is declined here without an error; next() then reads the tag again and
        // raises it.
        for (const Attribute& a : into)
            if (same(a.qualifiedName, name))
                return false;
        into.push_back(Attribute{localName, name, raw, true});
    }
}

// Open names lie end to end in one string, with the offset where each starts: worksheet and then
// sheetData give the starts 0 and 9. The name is copied because fill() moves the bytes it was read
// from.
void XlsxSheetScanner::pushElement(std::string_view qualifiedName)
{
    stackStarts_.push_back(stackNames_.size());
    stackNames_.append(qualifiedName);
}

void XlsxSheetScanner::popElement(std::string_view qualifiedName)
{
    if (stackStarts_.empty())
        fail(QStringLiteral("an end tag without its start"));
    const std::size_t start = stackStarts_.back();
    // The innermost open name runs from the last start to the end of the string, so cutting the
    // string there removes exactly that name.
    if (!same(std::string_view(stackNames_).substr(start), qualifiedName))
        fail(QStringLiteral("mismatched tag"));
    stackNames_.resize(start);
    stackStarts_.pop_back();
    // From here on parseElementTag refuses another element and parseText anything but white space.
    if (stackStarts_.empty())
        rootClosed_ = true;
}

// Finds an attribute of the last tag by local name, whatever its prefix; the first match wins.
// When there is none, value is left as it was.
bool XlsxSheetScanner::attribute(std::string_view wanted, std::string_view& value)
{
    for (std::size_t i = 0; i < attributes_.size(); ++i)
        if (same(attributes_[i].localName, wanted)) {
            value = attributeValue(i);
            return true;
        }
    return false;
}

// The view points into attributeValue_, which the next decoded value overwrites, so a caller that
// needs two such values must copy the first.
std::string_view XlsxSheetScanner::decodedAttribute(std::string_view raw)
{
    decodeInto(raw, Decode::Attribute, attributeValue_);
    return attributeValue_;
}

// Replaces references, unifies line ends and checks the characters of raw, leaving the result in
// out. Only whole characters and whole references may be passed, or they are refused as malformed.
void XlsxSheetScanner::decodeInto(std::string_view raw, Decode mode, std::string& out) const
{
    out.clear();
    // Decoding does not lengthen the text: the shortest reference to a character takes more bytes
    // than its UTF-8 form, so this one reservation is enough.
    out.reserve(raw.size());
    const auto* s = reinterpret_cast<const unsigned char*>(raw.data());
    const std::size_t n = raw.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c == '&' && mode != Decode::CData) {
            const std::size_t semicolon = raw.find(';', i + 1);
            if (semicolon == std::string_view::npos)
                fail(QStringLiteral("not well-formed (invalid token)"));
            const std::string_view ref = raw.substr(i + 1, semicolon - i - 1);
            if (ref == "amp")
                out += '&';
            else if (ref == "lt")
                out += '<';
            else if (ref == "gt")
                out += '>';
            else if (ref == "quot")
                out += '"';
            else if (ref == "apos")
                out += '\'';
            else if (ref.size() > 1 && ref[0] == '#') {
                // Only a small x marks hexadecimal, as XML requires; with a capital X the digits
                // are read as decimal and the X itself is refused.
                const bool hex = ref[1] == 'x';
                const std::string_view digits = ref.substr(hex ? 2 : 1);
                // Eight digits, leading zeros included, keep the sum below within 32 bits: the
                // largest values are FFFFFFFF in hexadecimal and 99999999 in decimal.
                if (digits.empty() || digits.size() > 8)
                    fail(QStringLiteral("reference to invalid character number"));
                char32_t code = 0;
                for (char d : digits) {
                    int v;
                    if (d >= '0' && d <= '9')
                        v = d - '0';
                    else if (hex && d >= 'a' && d <= 'f')
                        v = d - 'a' + 10;
                    else if (hex && d >= 'A' && d <= 'F')
                        v = d - 'A' + 10;
                    else
                        fail(QStringLiteral("reference to invalid character number"));
                    // For "&#x41;" this gives 4 and then 4 * 16 + 1 = 65, the letter A.
                    code = code * (hex ? 16 : 10) + char32_t(v);
                }
                if (!sheetScannerXmlChar(code))
                    fail(QStringLiteral("reference to invalid character number"));
                // Appended as it is, so a line feed written as "&#10;" in an attribute value stays
                // a line feed, while a literal one becomes a space.
                sheetScannerAppendUtf8(out, code);
            } else {
                fail(QStringLiteral("undefined entity"));
            }
            i = semicolon + 1;
        } else if (c == '\r') {
            // Line ends read as one line feed; in an attribute value white space reads as a space.
            out += mode == Decode::Attribute ? ' ' : '\n';
            // A carriage return and its line feed are consumed together: "a\r\nb" gives one line
            // feed between the letters in text and one space in an attribute value.
            i += (i + 1 < n && s[i + 1] == '\n') ? 2 : 1;
        } else if (c < 0x20) {
            if (c != '\t' && c != '\n')
                fail(QStringLiteral("not well-formed (invalid token)"));
            out += mode == Decode::Attribute ? ' ' : char(c);
            ++i;
        } else if (c >= 0x80) {
            // Bytes are copied only after the whole sequence has proved to be a permitted
            // character, so out holds well-formed UTF-8.
            const std::size_t len = sheetScannerUtf8Length(s + i, n - i);
            if (len == 0)
                fail(QStringLiteral("not well-formed (invalid token)"));
            out.append(raw.data() + i, len);
            i += len;
        } else {
            out += char(c);
            ++i;
        }
    }
}

}  // namespace office
