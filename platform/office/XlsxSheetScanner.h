// A pull scanner for the XML of a worksheet part, read straight from the inflated part in blocks.
// It knows the little that sheet parts use: elements and attributes (names compared without their
// prefix), character data with the five predefined entities and character references, CDATA
// sections, comments and processing instructions. It checks that the document is well formed
// UTF-8 and refuses document type declarations (so no entity is ever declared or expanded) and
// encodings other than UTF-8. A damaged part raises errXlsxUnreadable naming the part.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace office {

class XlsxPartStream;
class XlsxReadAhead;

class XlsxSheetScanner {
public:
    enum class Event { Start, End, Text, Finish };

    explicit XlsxSheetScanner(std::unique_ptr<XlsxPartStream> stream);
    ~XlsxSheetScanner();
    XlsxSheetScanner(const XlsxSheetScanner&) = delete;
    XlsxSheetScanner& operator=(const XlsxSheetScanner&) = delete;

    // The next event of the document. An empty element gives Start then End. After Finish every call
    // gives Finish again. Views given out below stay valid until the next call. A long text (or CDATA
    // section) comes as several Text events, one piece after another, so that memory follows the
    // scanner's block, not the text; a tag must fit in a few megabytes.
    Event next();
    // The local name (without prefix) of the element of the last Start or End.
    std::string_view name() const { return name_; }
    // The value of the attribute of the last Start whose local name is wanted, entities replaced;
    // false when the element has none.
    bool attribute(std::string_view wanted, std::string_view& value);
    // The attributes of the last Start in order: local names, and values with entities replaced
    // (a value stays valid until the next call of attributeValue, next or nextCell).
    std::size_t attributeCount() const { return attributes_.size(); }
    std::string_view attributeName(std::size_t i) const { return attributes_[i].localName; }
    std::string_view attributeValue(std::size_t i)
    {
        const Attribute& a = attributes_[i];
        return a.plain ? a.raw : decodedAttribute(a.raw);
    }
    // The character data of the last Text, entities replaced.
    std::string_view text() const { return text_; }

    // A cell of the usual plain forms read whole in one step, where the next token starts one:
    // <c ...> followed by </c>, <v>text</v></c> or <is><t ...>text</t></is></c>, or <c .../>; element
    // names without prefix, no white space between these tags, attribute values and texts without
    // references, line ends, control characters or characters beyond ASCII, all of it already
    // unpacked. The cell's attributes are then given as after a Start of c. It only ever recognises
    // or declines: false (nothing consumed) for anything else, which next() then reads token by
    // token with all its checks; whatever it accepts next() would have accepted with the same result.
    // Only inside the document element and not while an empty element's End is pending.
    enum class CellContent { None, Value, InlineText };
    bool nextCell(CellContent& content, std::string_view& text);
    // Whether nextCell may recognise cells at all (on by default; tests compare both ways).
    static void setCellShortcut(bool on);

    // Whether two short names are equal; inline, as names are compared for every tag.
    static bool same(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }

    // The unpacked size the package declares for the part.
    std::int64_t partBytes() const;

    // Raises errXlsxUnreadable: the part is damaged for the reason why. It reads only what stays as
    // it is while the scanner reads on, so another thread may call it.
    [[noreturn]] void fail(const QString& why) const;

private:
    struct Attribute {
        std::string_view localName;
        std::string_view qualifiedName;
        std::string_view raw;
        bool plain = true;  // no entity, no white space to normalise
    };

    bool fill();
    // Each parse step reads one token at pos_: NeedMore when the buffer ends inside it (nothing is
    // consumed then), Skip for a token that gives no event, Emit when event_ is set.
    enum class Step { NeedMore, Skip, Emit };
    Step parseText();
    Step parseElementTag();
    Step parseEndTag();
    Step parseSpecial();
    Step parseRest();
    Step parseInstruction();
    void checkDeclaration(std::string_view body) const;
    std::string_view decodedAttribute(std::string_view raw);
    bool quickAttributes(const char*& p, const char* end, std::vector<Attribute>& into, bool& empty) const;
    void pushElement(std::string_view qualifiedName);
    void popElement(std::string_view qualifiedName);
    enum class Decode { Text, Attribute, CData };
    void decodeInto(std::string_view raw, Decode mode, std::string& out) const;

    std::unique_ptr<XlsxReadAhead> stream_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;  // the next byte to scan
    std::size_t end_ = 0;  // the end of the bytes read so far
    bool eof_ = false;
    bool started_ = false;
    bool finished_ = false;

    std::string stackNames_;  // the qualified names of the open elements, one after the other
    std::vector<std::size_t> stackStarts_;
    bool rootSeen_ = false;
    bool rootClosed_ = false;
    bool pendingEnd_ = false;  // an empty element: its End comes next
    bool declarationAllowed_ = true;
    // A comment or CDATA section whose end is still to come (parseRest reads on in it).
    enum class Inside { Nothing, Comment, CData };
    Inside inside_ = Inside::Nothing;
    Event event_ = Event::Finish;

    std::string_view name_;
    std::vector<Attribute> attributes_;
    std::vector<Attribute> innerAttributes_;  // those of a cell's <t>, read only to be checked
    std::string attributeValue_;
    std::string_view text_;
    std::string decoded_;
};

}  // namespace office
