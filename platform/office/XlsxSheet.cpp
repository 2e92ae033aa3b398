#include "platform/office/XlsxSheet.h"

#include "platform/office/XlsxBookData.h"
#include "platform/office/XlsxCellValue.h"
#include "platform/office/XlsxLimits.h"
#include "platform/office/XlsxPackage.h"
#include "platform/office/XlsxPartStream.h"
#include "platform/office/XlsxSharedStrings.h"
#include "platform/office/XlsxSheetScanner.h"
#include "platform/office/XlsxWriter.h"
#include "platform/runtime/RuntimeError.h"
#include <charconv>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace office {

namespace {

// The cell types (the t attribute); Other keeps the type's text for the failure it gives.
enum class XlsxCellKind : unsigned char { Number, Shared, Str, InlineStr, Bool, Error, Date, Other };

XlsxCellKind xlsxSheetKind(std::string_view t)
{
    switch (t.size()) {
    case 0:
        return XlsxCellKind::Number;
    case 1:
        switch (t[0]) {
        case 'n':
            return XlsxCellKind::Number;
        case 's':
            return XlsxCellKind::Shared;
        case 'b':
            return XlsxCellKind::Bool;
        case 'e':
            return XlsxCellKind::Error;
        case 'd':
            return XlsxCellKind::Date;
        default:
            return XlsxCellKind::Other;
        }
    default:
        if (t == "str")
            return XlsxCellKind::Str;
        if (t == "inlineStr")
            return XlsxCellKind::InlineStr;
        return XlsxCellKind::Other;
    }
}

// A cell as read from the XML: its text (and the text of an Other type) kept in its row's texts.
struct XlsxRawCell {
    int column = 0;
    long style = 0;
    XlsxCellKind kind = XlsxCellKind::Number;
    bool hasV = false, hasIs = false;
    bool tooLong = false;  // its text is longer than a cell holds: not kept
    std::uint32_t typeAt = 0, typeSize = 0, textAt = 0, textSize = 0;
};

struct XlsxParsedRow {
    int number = 0;
    std::vector<XlsxRawCell> cells;  // by column; a scan keeps only cells that hold a value
    std::string texts;
};

bool xlsxSheetParseLong(std::string_view text, long& out)
{
    // Most numbers here are a few plain digits.
    if (!text.empty() && text.size() <= 9) {
        long value = 0;
        std::size_t i = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            value = value * 10 + (text[i] - '0');
        if (i == text.size()) {
            out = value;
            return true;
        }
    }
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool xlsxSheetParseDouble(std::string_view text, double& out)
{
    // Plain decimals of up to 15 digits, as most cells hold: the digits read as an integer and divided
    // by a power of ten, both exact doubles, give the correctly rounded value, as from_chars does.
    {
        static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        std::size_t i = !text.empty() && text.front() == '-' ? 1 : 0;
        const bool negative = i == 1;
        std::uint64_t digits = 0;
        int count = 0, fraction = -1;
        if (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            for (; i < text.size() && count <= 15; ++i) {
                const char c = text[i];
                if (c >= '0' && c <= '9') {
                    digits = digits * 10 + std::uint64_t(c - '0');
                    ++count;
                    if (fraction >= 0)
                        ++fraction;
                } else if (c == '.' && fraction < 0) {
                    fraction = 0;
                } else {
                    break;
                }
            }
            if (i == text.size() && count <= 15 && fraction != 0) {
                out = double(digits) / kPowersOfTen[fraction < 0 ? 0 : fraction];
                if (negative)
                    out = -out;
                return true;
            }
        }
    }
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() && std::isfinite(out);
}

// An attribute or value that holds nothing but white space: as if it were missing.
bool xlsxSheetBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// A cell's text as a string, every character kept, its _xHHHH_ escapes decoded.
QString xlsxSheetString(std::string_view utf8) { return XlsxCellValue::text(utf8); }

}  // namespace

// Streams a sheet part through the sheet scanner and gives its rows one by one.
class XlsxSheet::Parser {
public:
    // scanOnly: the rows' values only tell whether a cell holds one (texts are not decoded), and the
    // shared strings the cells refer to are collected into references.
    Parser(const XlsxPackage& package, const XlsxBookData& book, bool scanOnly, const QString& part,
           XlsxSharedStrings::References* references = nullptr)
        : book_(book), scanner_(package.openStream(part)), scanOnly_(scanOnly), references_(references)
    {
    }

    // The declared unpacked size of the part.
    std::int64_t partBytes() const { return scanner_.partBytes(); }

    // The next row that holds any cell with v or is (in a scan, any cell with a value); null after the
    // last. The row stays valid until the next call; the caller may swap it for another row.
    XlsxParsedRow* nextRow()
    {
        XlsxSheetScanner::CellContent content;
        std::string_view plain;
        for (;;) {
            // Most cells of a row are read whole in one step, the rest token by token.
            if (inRow_ && !inCell_ && scanner_.nextCell(content, plain)) {
                quickCell(content, plain);
                continue;
            }
            switch (scanner_.next()) {
            case XlsxSheetScanner::Event::Start:
                start(scanner_.name());
                break;
            case XlsxSheetScanner::Event::End:
                if (end(scanner_.name()))
                    return &current_;
                break;
            case XlsxSheetScanner::Event::Text:
                // Inline strings' texts are not needed to tell whether they hold a value.
                if (inV_ || (inT_ && inPhonetic_ == 0 && !scanOnly_))
                    gather(text_, scanner_.text());
                break;
            case XlsxSheetScanner::Event::Finish:
                return nullptr;
            }
        }
    }

private:
    [[noreturn]] void fail(const QString& why) const { scanner_.fail(why); }

    // Adds a piece of the cell's text to what is gathered, unless the cell's text is already longer
    // than a cell holds: then nothing more of it is kept.
    void gather(std::string& into, std::string_view piece)
    {
        if (cellTooLong_)
            return;
        if (into.size() + piece.size() > xlsxMaxCellTextBytes) {
            cellTooLong_ = true;
            std::string().swap(text_);
            std::string().swap(vText_);
            std::string().swap(isText_);
            return;
        }
        into.append(piece);
    }

    void start(std::string_view name)
    {
        if (!inData_) {
            if (XlsxSheetScanner::same(name, "sheetData"))
                inData_ = true;
            return;
        }
        if (inCell_) {
            if (XlsxSheetScanner::same(name, "v")) {
                inV_ = true;
                hasV_ = true;
                text_.clear();
            } else if (XlsxSheetScanner::same(name, "is")) {
                inIs_ = true;
                hasIs_ = true;
                isText_.clear();
            } else if (inIs_ && XlsxSheetScanner::same(name, "rPh")) {
                ++inPhonetic_;
            } else if (inIs_ && XlsxSheetScanner::same(name, "t") && inPhonetic_ == 0) {
                inT_ = true;
                text_.clear();
            }
            return;
        }
        std::string_view value;
        if (XlsxSheetScanner::same(name, "row")) {
            long number = lastRow_ + 1;
            if (scanner_.attribute("r", value) && !xlsxSheetBlank(value)) {
                if (!xlsxSheetParseLong(value, number))
                    fail(QStringLiteral("a row number is not a number"));
            }
            if (number < 1 || number > xlsxMaxRows)
                fail(QStringLiteral("row %1 is outside the sheet").arg(number));
            if (number <= lastRow_)
                fail(QStringLiteral("row %1 comes after row %2").arg(number).arg(lastRow_));
            lastRow_ = int(number);
            row_.number = int(number);
            row_.cells.clear();
            row_.texts.clear();
            lastColumn_ = 0;
            inRow_ = true;
        } else if (inRow_ && XlsxSheetScanner::same(name, "c")) {
            startCell();
        }
    }

    // A cell read whole by the scanner: as its tokens one by one would give.
    void quickCell(XlsxSheetScanner::CellContent content, std::string_view plain)
    {
        startCell();
        const bool hasV = content == XlsxSheetScanner::CellContent::Value;
        const bool hasIs = content == XlsxSheetScanner::CellContent::InlineText;
        endCell(hasV, hasIs, hasV ? plain : std::string_view(), hasIs && !scanOnly_ ? plain : std::string_view());
    }

    // The attributes of the c element just started.
    void startCell()
    {
        std::string_view value;
        int column = lastColumn_ + 1;
        kind_ = XlsxCellKind::Number;
        cellType_.clear();
        style_ = 0;
        // One pass over the attributes; of names that differ only in prefix the first counts.
        bool seenR = false, seenT = false, seenS = false;
        for (std::size_t i = 0, n = scanner_.attributeCount(); i < n; ++i) {
            const std::string_view attribute = scanner_.attributeName(i);
            if (attribute.size() != 1)
                continue;
            if (attribute[0] == 'r' && !std::exchange(seenR, true)) {
                // An empty reference is no reference: the cell follows the one before.
                value = scanner_.attributeValue(i);
                if (xlsxSheetBlank(value))
                    continue;
                column = XlsxCellValue::columnOf(value);
                if (column == 0 || XlsxCellValue::rowOf(value) == 0)
                    fail(QStringLiteral("the cell reference %1 is invalid").arg(QString::fromUtf8(value.data(), qsizetype(value.size()))));
            } else if (attribute[0] == 't' && !std::exchange(seenT, true)) {
                const std::string_view t = scanner_.attributeValue(i);
                kind_ = xlsxSheetKind(t);
                if (kind_ == XlsxCellKind::Other)
                    cellType_.assign(t);
            } else if (attribute[0] == 's' && !std::exchange(seenS, true)) {
                const std::string_view style = scanner_.attributeValue(i);
                if (!xlsxSheetBlank(style) && !xlsxSheetParseLong(style, style_))
                    fail(QStringLiteral("a cell style is not a number"));
            }
        }
        if (column > xlsxMaxColumns)
            fail(QStringLiteral("a cell of row %1 is outside the sheet").arg(row_.number));
        lastColumn_ = column;
        inCell_ = true;
        cellTooLong_ = false;
        hasV_ = hasIs_ = false;
        text_.clear();
        isText_.clear();
        vText_.clear();
    }

    // True when a row that holds a value ends: it is then in current_.
    bool end(std::string_view name)
    {
        if (!inData_)
            return false;
        if (inCell_) {
            if (XlsxSheetScanner::same(name, "v") && inV_) {
                inV_ = false;
                vText_.swap(text_);
                text_.clear();
            } else if (XlsxSheetScanner::same(name, "t") && inT_) {
                inT_ = false;
                gather(isText_, text_);
                text_.clear();
            } else if (XlsxSheetScanner::same(name, "rPh") && inPhonetic_ > 0) {
                --inPhonetic_;
            } else if (XlsxSheetScanner::same(name, "is")) {
                inIs_ = false;
            } else if (XlsxSheetScanner::same(name, "c")) {
                endCell();
            }
            return false;
        }
        if (XlsxSheetScanner::same(name, "row") && inRow_) {
            inRow_ = false;
            if (!row_.cells.empty()) {
                std::swap(current_, row_);
                return true;
            }
        } else if (XlsxSheetScanner::same(name, "sheetData")) {
            inData_ = false;
        }
        return false;
    }

    void endCell() { endCell(hasV_, hasIs_, vText_, isText_); }

    // The cell's flags come as arguments and the cell is built in place: reading back fields just
    // written byte by byte would stall the processor on every cell.
    void endCell(bool hasV, bool hasIs, std::string_view vText, std::string_view isText)
    {
        inCell_ = false;
        // Without v or is a cell of any type is blank.
        if (!hasV && !hasIs)
            return;
        XlsxRawCell& cell = row_.cells.emplace_back();
        cell.column = lastColumn_;
        cell.style = style_;
        cell.hasV = hasV;
        cell.hasIs = hasIs;
        cell.kind = kind_;
        std::string_view text = hasIs && kind_ == XlsxCellKind::InlineStr ? isText : vText;
        // A text longer than a cell holds is refused when its row is read; it holds a value all the same.
        cell.tooLong = cellTooLong_ || text.size() > xlsxMaxCellTextBytes;
        if (cell.tooLong)
            text = {};
        if (scanOnly_) {
            // Checked cell by cell as they come; only whether a cell holds a value is kept.
            if (!cell.tooLong && cellValue(book_, nullptr, references_, true, scanner_, cell, cellType_, text, row_.number).isEmpty())
                row_.cells.pop_back();
            return;
        }
        const std::string_view type = kind_ == XlsxCellKind::Other ? std::string_view(cellType_) : std::string_view();
        if (row_.texts.size() + type.size() + text.size() > std::numeric_limits<std::uint32_t>::max())
            fail(QStringLiteral("row %1 is too long").arg(row_.number));
        cell.typeAt = std::uint32_t(row_.texts.size());
        cell.typeSize = std::uint32_t(type.size());
        if (!type.empty())
            row_.texts.append(type);
        cell.textAt = std::uint32_t(row_.texts.size());
        cell.textSize = std::uint32_t(text.size());
        if (!text.empty())
            row_.texts.append(text);
    }

public:
    const XlsxSheetScanner& scanner() const { return scanner_; }

    // The value of a cell of a row given by the row pass's parser. It reads nothing the parser
    // changes, so that it may be asked on another thread while the parser reads on. A text longer
    // than a cell holds gives Empty with tooLong set.
    static rt::Variant value(const XlsxBookData& book, const XlsxSharedStrings& strings, const XlsxSheetScanner& scanner,
                             const XlsxParsedRow& row, const XlsxRawCell& cell, bool& tooLong)
    {
        tooLong = cell.tooLong;
        if (tooLong)
            return rt::Variant();
        const std::string_view texts = row.texts;
        rt::Variant v = cellValue(book, &strings, nullptr, false, scanner, cell, texts.substr(cell.typeAt, cell.typeSize),
                                  texts.substr(cell.textAt, cell.textSize), row.number, &tooLong);
        if (const QString* text = std::get_if<QString>(&v.raw()); text && text->size() > xlsxMaxCellCharacters)
            tooLong = true;
        return tooLong ? rt::Variant() : v;
    }

private:
    static rt::Variant cellValue(const XlsxBookData& book, const XlsxSharedStrings* strings, XlsxSharedStrings::References* references,
                                 bool scanOnly, const XlsxSheetScanner& scanner, const XlsxRawCell& cell, std::string_view t,
                                 std::string_view text, int rowNumber, bool* sharedTooLong = nullptr)
    {
        // The scan only asks whether a cell holds a value: texts need not be decoded for that.
        if (scanOnly && cell.kind == XlsxCellKind::InlineStr)
            return (cell.hasIs || cell.hasV) ? rt::Variant(true) : rt::Variant();
        if (scanOnly && cell.kind == XlsxCellKind::Str)
            return cell.hasV ? rt::Variant(true) : rt::Variant();
        if (cell.kind == XlsxCellKind::InlineStr) {
            if (cell.hasIs || cell.hasV)
                return rt::Variant(xlsxSheetString(text));
            return rt::Variant();
        }
        if (!cell.hasV)
            return rt::Variant();
        // An empty value (<v/>) leaves a cell of any type but a formula's text blank.
        if (cell.kind != XlsxCellKind::Str && xlsxSheetBlank(text))
            return rt::Variant();
        if (cell.kind == XlsxCellKind::Shared) {
            long index = -1;
            if (!xlsxSheetParseLong(text, index) || index < 0 || index > long(std::numeric_limits<std::uint32_t>::max()))
                scanner.fail(QStringLiteral("a cell of row %1 refers to a shared string that does not exist").arg(rowNumber));
            // The scan collects the strings a sheet uses; they are read before its rows are.
            if (scanOnly) {
                if (references)
                    references->add(std::uint32_t(index));
                return rt::Variant(true);
            }
            bool tooLong = false;
            const QString* shared = strings ? strings->find(std::uint32_t(index), tooLong) : nullptr;
            if (!shared)
                scanner.fail(QStringLiteral("a cell of row %1 refers to a shared string that does not exist").arg(rowNumber));
            if (sharedTooLong)
                *sharedTooLong = tooLong;
            return tooLong ? rt::Variant() : rt::Variant(*shared);
        }
        if (cell.kind == XlsxCellKind::Number) {
            double number = 0;
            if (!xlsxSheetParseDouble(text, number)) {
                if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
                    return rt::Variant();
                scanner.fail(QStringLiteral("a cell of row %1 holds no number").arg(rowNumber));
            }
            if (book.isDateStyle(cell.style))
                return XlsxCellValue::fromSerial(number, book.date1904);
            return rt::Variant(number);
        }
        if (cell.kind == XlsxCellKind::Str)
            return rt::Variant(xlsxSheetString(text));
        const QString utf16 = QString::fromUtf8(text.data(), qsizetype(text.size()));
        if (cell.kind == XlsxCellKind::Bool) {
            const QString b = utf16.trimmed();
            if (b == QLatin1String("1") || b.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return rt::Variant(true);
            if (b == QLatin1String("0") || b.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                return rt::Variant(false);
            scanner.fail(QStringLiteral("a cell of row %1 holds no Boolean value").arg(rowNumber));
        }
        if (cell.kind == XlsxCellKind::Error)
            return rt::Variant::error(XlsxCellValue::errorCode(utf16));
        if (cell.kind == XlsxCellKind::Date) {
            if (utf16.trimmed().isEmpty())
                return rt::Variant();
            rt::Variant date = XlsxCellValue::fromIsoDate(utf16);
            return date.isEmpty() ? rt::Variant(utf16) : date;
        }
        scanner.fail(QStringLiteral("a cell of row %1 has the unknown type %2").arg(rowNumber).arg(QString::fromUtf8(t.data(), qsizetype(t.size()))));
    }

    const XlsxBookData& book_;
    XlsxSheetScanner scanner_;
    bool scanOnly_ = false;
    XlsxSharedStrings::References* references_ = nullptr;

    bool inData_ = false, inRow_ = false, inCell_ = false, inV_ = false, inIs_ = false, inT_ = false;
    int inPhonetic_ = 0;
    bool hasV_ = false, hasIs_ = false;
    bool cellTooLong_ = false;  // the current cell's text is longer than a cell holds
    int lastRow_ = 0;
    int lastColumn_ = 0;
    long style_ = 0;
    XlsxCellKind kind_ = XlsxCellKind::Number;
    std::string cellType_;  // the text of an Other type
    std::string text_, vText_, isText_;
    XlsxParsedRow row_;
    XlsxParsedRow current_;
};

namespace {

// Parts larger than this are parsed on a helper thread in the row pass.
constexpr std::int64_t kRowPassThreadFromBytes = std::int64_t(4) << 20;
constexpr std::size_t kRowPassBatchRows = 128;
constexpr std::size_t kRowPassBatches = 4;

}  // namespace

// The rows of a sheet read forward for readRow. The XML of a large part is read on a helper thread a
// few batches of rows ahead, while the reader's thread turns the cells into values (so that all
// values are made, and freed, on one thread); a failure reaches the reader in order, after the rows
// before it.
class XlsxSheet::RowPass {
public:
    RowPass(const XlsxPackage& package, const XlsxBookData& book, const XlsxSharedStrings& strings, const QString& part)
        : parser_(package, book, false, part), book_(&book), strings_(&strings), scanner_(&parser_.scanner())
    {
        threaded_ = parser_.partBytes() > kRowPassThreadFromBytes;
        if (threaded_)
            worker_ = std::thread([this] { run(); });
    }
    ~RowPass()
    {
        if (threaded_) {
            {
                const std::lock_guard<std::mutex> guard(mutex_);
                stopping_ = true;
            }
            changed_.notify_all();
            worker_.join();
        }
    }
    RowPass(const RowPass&) = delete;
    RowPass& operator=(const RowPass&) = delete;

    // The row numbered row when the stream holds it, reading forward; null when the row holds no cell.
    // A row further down read on the way is kept for the next call. The row stays valid until the next
    // call.
    XlsxParsedRow* rowAt(int row)
    {
        while (XlsxParsedRow* r = nextRow()) {
            if (r->number == row)
                return r;
            if (r->number > row) {
                kept_ = true;
                return nullptr;
            }
        }
        return nullptr;
    }

    // The value of a cell of the row rowAt gave.
    rt::Variant value(const XlsxParsedRow& row, const XlsxRawCell& cell, bool& tooLong) const
    {
        return Parser::value(*book_, *strings_, *scanner_, row, cell, tooLong);
    }

private:
    XlsxParsedRow* nextRow()
    {
        if (kept_) {
            kept_ = false;
            return last_;
        }
        if (!threaded_)
            return last_ = parser_.nextRow();
        if (at_ == batch_.size()) {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!batch_.empty())
                spare_.push_back(std::move(batch_));
            batch_.clear();
            at_ = 0;
            changed_.wait(lock, [this] { return !ready_.empty() || ended_; });
            if (ready_.empty()) {
                if (failure_)
                    std::rethrow_exception(failure_);
                return last_ = nullptr;
            }
            batch_ = std::move(ready_.front());
            ready_.pop_front();
            lock.unlock();
            changed_.notify_all();
        }
        return last_ = &batch_[at_++];
    }

    void run()
    {
        for (;;) {
            std::vector<XlsxParsedRow> batch;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return stopping_ || ready_.size() < kRowPassBatches; });
                if (stopping_)
                    return;
                if (!spare_.empty()) {
                    batch = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            std::size_t n = 0;
            bool ended = false;
            std::exception_ptr failure;
            try {
                for (; n < kRowPassBatchRows; ++n) {
                    XlsxParsedRow* r = parser_.nextRow();
                    if (!r) {
                        ended = true;
                        break;
                    }
                    // The parser gets the storage of an earlier row in return.
                    if (batch.size() == n)
                        batch.emplace_back();
                    std::swap(batch[n], *r);
                }
            } catch (...) {
                failure = std::current_exception();
                ended = true;
            }
            batch.resize(n);
            {
                const std::lock_guard<std::mutex> guard(mutex_);
                if (n > 0)
                    ready_.push_back(std::move(batch));
                if (ended) {
                    ended_ = true;
                    failure_ = failure;
                }
            }
            changed_.notify_all();
            if (ended)
                return;
        }
    }

    // The parser's data and the reader's lie on cache lines of their own: the helper thread writes
    // the one for every cell and the reader's thread the other.
    alignas(64) Parser parser_;
    alignas(64) const XlsxBookData* book_;
    const XlsxSharedStrings* strings_;
    const XlsxSheetScanner* scanner_;
    bool threaded_ = false;
    bool kept_ = false;
    XlsxParsedRow* last_ = nullptr;
    std::vector<XlsxParsedRow> batch_;  // the batch being read
    std::size_t at_ = 0;
    alignas(64) std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<XlsxParsedRow>> ready_;
    std::vector<std::vector<XlsxParsedRow>> spare_;
    bool ended_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread worker_;
};

XlsxSheet::XlsxSheet(std::shared_ptr<const XlsxPackage> package, std::shared_ptr<const XlsxBookData> book, QString part,
                     QString name)
    : package_(std::move(package)), book_(std::move(book)), part_(std::move(part)), name_(std::move(name))
{
    XlsxSharedStrings::References references;
    {
        Parser scan(*package_, *book_, true, part_, &references);
        while (const XlsxParsedRow* row = scan.nextRow())
            for (const XlsxRawCell& cell : row->cells)
                used_.include(row->number, cell.column);
    }
    strings_ = std::make_unique<XlsxSharedStrings>(XlsxSharedStrings::load(*package_, book_->sharedStringsPart, references.take()));
}

XlsxSheet::~XlsxSheet() = default;

QString XlsxSheet::TooLongText(int row, int column)
{
    return QStringLiteral("The field is too small to accept the amount of data you attempted to add. "
                          "The cell %1%2 holds more than the %3 characters a cell can hold.")
        .arg(XlsxWriter::ColumnLetters(column))
        .arg(row)
        .arg(xlsxMaxCellCharacters);
}

QVector<rt::Variant> XlsxSheet::readRow(int row, int firstColumn, int lastColumn, QList<int>* refused)
{
    QVector<rt::Variant> values(lastColumn >= firstColumn ? lastColumn - firstColumn + 1 : 0);
    if (!rows_ || row <= lastAsked_) {
        rows_.reset();
        lastAsked_ = 0;
        rows_ = std::make_unique<RowPass>(*package_, *book_, *strings_, part_);
    }
    lastAsked_ = row;
    const XlsxParsedRow* found = rows_->rowAt(row);
    if (!found)
        return values;
    for (const XlsxRawCell& cell : found->cells) {
        if (cell.column < firstColumn || cell.column > lastColumn)
            continue;
        bool tooLong = false;
        values[cell.column - firstColumn] = rows_->value(*found, cell, tooLong);
        if (!tooLong)
            continue;
        if (!refused)
            rt::raise(errXlsxCellTooLong, QStringLiteral("XlsxSheet::readRow"), TooLongText(row, cell.column));
        refused->append(cell.column);
    }
    return values;
}

}  // namespace office
