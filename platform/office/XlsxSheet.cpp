#include "platform/office/XlsxSheet.h"

#include "platform/office/XlsxBookData.h"
#include "platform/office/XlsxCellValue.h"
#include "platform/office/XlsxLimits.h"
#include "platform/office/XlsxPackage.h"
#include "platform/office/XlsxPartStream.h"
#include "platform/office/XlsxSheetScanner.h"
#include "platform/runtime/RuntimeError.h"
#include <charconv>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace office {

namespace {

struct XlsxParsedRow {
    int number = 0;
    std::vector<std::pair<int, rt::Variant>> cells;  // by column, only cells that hold a value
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
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() && std::isfinite(out);
}

// A cell's text as a string, its _xHHHH_ escapes decoded (most texts have none).
QString xlsxSheetString(std::string_view utf8)
{
    QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return utf8.find("_x") == std::string_view::npos ? text : XlsxCellValue::unescape(text);
}

}  // namespace

// Streams a sheet part through the sheet scanner and gives its rows one by one.
class XlsxSheet::Parser {
public:
    // scanOnly: the rows' values only tell whether a cell holds one (texts are not decoded).
    Parser(const XlsxPackage& package, const XlsxBookData& book, bool scanOnly, const QString& part)
        : book_(book), scanner_(package.openStream(part)), scanOnly_(scanOnly)
    {
    }

    // The next row that holds any cell with a value; null after the last. The row stays valid until
    // the next call.
    const XlsxParsedRow* nextRow()
    {
        if (hasCurrent_) {
            hasCurrent_ = false;
            return &current_;
        }
        for (;;) {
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
                    text_.append(scanner_.text());
                break;
            case XlsxSheetScanner::Event::Finish:
                return nullptr;
            }
        }
    }
    // The row numbered row when the stream holds it, reading forward; null when the row holds no value.
    // A row further down read on the way is kept for the next call.
    const XlsxParsedRow* rowAt(int row)
    {
        while (const XlsxParsedRow* r = nextRow()) {
            if (r->number == row)
                return r;
            if (r->number > row) {
                hasCurrent_ = true;
                return nullptr;
            }
        }
        return nullptr;
    }

private:
    [[noreturn]] void fail(const QString& why) const { scanner_.fail(why); }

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
            if (scanner_.attribute("r", value)) {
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
            lastColumn_ = 0;
            inRow_ = true;
        } else if (inRow_ && XlsxSheetScanner::same(name, "c")) {
            int column = lastColumn_ + 1;
            cellType_.clear();
            style_ = 0;
            // One pass over the attributes; of names that differ only in prefix the first counts.
            bool seenR = false, seenT = false, seenS = false;
            for (std::size_t i = 0, n = scanner_.attributeCount(); i < n; ++i) {
                const std::string_view attribute = scanner_.attributeName(i);
                if (attribute.size() != 1)
                    continue;
                if (attribute[0] == 'r' && !std::exchange(seenR, true)) {
                    value = scanner_.attributeValue(i);
                    column = XlsxCellValue::columnOf(value);
                    if (column == 0 || XlsxCellValue::rowOf(value) == 0)
                        fail(QStringLiteral("the cell reference %1 is invalid").arg(QString::fromUtf8(value.data(), qsizetype(value.size()))));
                } else if (attribute[0] == 't' && !std::exchange(seenT, true)) {
                    cellType_.assign(scanner_.attributeValue(i));
                } else if (attribute[0] == 's' && !std::exchange(seenS, true)) {
                    if (!xlsxSheetParseLong(scanner_.attributeValue(i), style_))
                        fail(QStringLiteral("a cell style is not a number"));
                }
            }
            if (column > xlsxMaxColumns)
                fail(QStringLiteral("a cell of row %1 is outside the sheet").arg(row_.number));
            lastColumn_ = column;
            inCell_ = true;
            hasV_ = hasIs_ = false;
            text_.clear();
            isText_.clear();
            vText_.clear();
        }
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
                isText_ += text_;
                text_.clear();
            } else if (XlsxSheetScanner::same(name, "rPh") && inPhonetic_ > 0) {
                --inPhonetic_;
            } else if (XlsxSheetScanner::same(name, "is")) {
                inIs_ = false;
            } else if (XlsxSheetScanner::same(name, "c")) {
                inCell_ = false;
                rt::Variant value = cellValue();
                if (!value.isEmpty())
                    row_.cells.emplace_back(lastColumn_, std::move(value));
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

    rt::Variant cellValue()
    {
        const std::string_view t = cellType_;
        // The scan only asks whether a cell holds a value: texts need not be decoded for that.
        if (scanOnly_ && XlsxSheetScanner::same(t, "inlineStr"))
            return (hasIs_ || hasV_) ? rt::Variant(true) : rt::Variant();
        if (scanOnly_ && XlsxSheetScanner::same(t, "str"))
            return hasV_ ? rt::Variant(true) : rt::Variant();
        if (XlsxSheetScanner::same(t, "inlineStr")) {
            if (hasIs_)
                return rt::Variant(xlsxSheetString(isText_));
            if (hasV_)
                return rt::Variant(xlsxSheetString(vText_));
            return rt::Variant();
        }
        if (!hasV_)
            return rt::Variant();
        if (XlsxSheetScanner::same(t, "s")) {
            long index = -1;
            if (!xlsxSheetParseLong(vText_, index) || index < 0 || std::size_t(index) >= book_.sharedStrings.size()) {
                fail(QStringLiteral("a cell of row %1 refers to a shared string that does not exist").arg(row_.number));
            }
            return rt::Variant(book_.sharedStrings[std::size_t(index)]);
        }
        if (t.empty() || XlsxSheetScanner::same(t, "n")) {
            double number = 0;
            if (!xlsxSheetParseDouble(vText_, number)) {
                if (vText_.find_first_not_of(" \t\r\n") == std::string::npos)
                    return rt::Variant();
                fail(QStringLiteral("a cell of row %1 holds no number").arg(row_.number));
            }
            if (book_.isDateStyle(style_))
                return XlsxCellValue::fromSerial(number, book_.date1904);
            return rt::Variant(number);
        }
        if (XlsxSheetScanner::same(t, "str"))
            return rt::Variant(xlsxSheetString(vText_));
        const QString text = QString::fromUtf8(vText_.data(), qsizetype(vText_.size()));
        if (XlsxSheetScanner::same(t, "b")) {
            const QString b = text.trimmed();
            if (b == QLatin1String("1") || b.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return rt::Variant(true);
            if (b == QLatin1String("0") || b.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                return rt::Variant(false);
            fail(QStringLiteral("a cell of row %1 holds no Boolean value").arg(row_.number));
        }
        if (XlsxSheetScanner::same(t, "e"))
            return rt::Variant::error(XlsxCellValue::errorCode(text));
        if (XlsxSheetScanner::same(t, "d")) {
            if (text.trimmed().isEmpty())
                return rt::Variant();
            rt::Variant date = XlsxCellValue::fromIsoDate(text);
            return date.isEmpty() ? rt::Variant(text) : date;
        }
        fail(QStringLiteral("a cell of row %1 has the unknown type %2").arg(row_.number).arg(QString::fromUtf8(t.data(), qsizetype(t.size()))));
    }

    const XlsxBookData& book_;
    XlsxSheetScanner scanner_;
    bool scanOnly_ = false;

    bool inData_ = false, inRow_ = false, inCell_ = false, inV_ = false, inIs_ = false, inT_ = false;
    int inPhonetic_ = 0;
    bool hasV_ = false, hasIs_ = false;
    int lastRow_ = 0;
    int lastColumn_ = 0;
    long style_ = 0;
    std::string cellType_;
    std::string text_, vText_, isText_;
    XlsxParsedRow row_;
    XlsxParsedRow current_;
    bool hasCurrent_ = false;
};

XlsxSheet::XlsxSheet(std::shared_ptr<const XlsxPackage> package, std::shared_ptr<const XlsxBookData> book, QString part,
                     QString name)
    : package_(std::move(package)), book_(std::move(book)), part_(std::move(part)), name_(std::move(name))
{
    Parser scan(*package_, *book_, true, part_);
    while (const XlsxParsedRow* row = scan.nextRow())
        for (const auto& cell : row->cells)
            used_.include(row->number, cell.first);
}

XlsxSheet::~XlsxSheet() = default;

QVector<rt::Variant> XlsxSheet::readRow(int row, int firstColumn, int lastColumn)
{
    QVector<rt::Variant> values(lastColumn >= firstColumn ? lastColumn - firstColumn + 1 : 0);
    if (!parser_ || row <= lastAsked_) {
        parser_.reset();
        lastAsked_ = 0;
        parser_ = std::make_unique<Parser>(*package_, *book_, false, part_);
    }
    lastAsked_ = row;
    const XlsxParsedRow* found = parser_->rowAt(row);
    if (!found)
        return values;
    for (const auto& [column, value] : found->cells)
        if (column >= firstColumn && column <= lastColumn)
            values[column - firstColumn] = value;
    return values;
}

}  // namespace office
