#include "platform/office/XlsxSheet.h"

#include "platform/office/XlsxBookData.h"
#include "platform/office/XlsxCellValue.h"
#include "platform/office/XlsxLimits.h"
#include "platform/office/XlsxPackage.h"
#include "platform/office/XlsxPartStream.h"
#include "platform/runtime/RuntimeError.h"
#include <charconv>
#include <cstring>
#include <deque>
#include <expat.h>
#include <string>
#include <utility>
#include <vector>

namespace office {

namespace {

struct XlsxParsedRow {
    int number = 0;
    std::vector<std::pair<int, rt::Variant>> cells;  // by column, only cells that hold a value
};

const char* xlsxSheetLocalName(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

const char* xlsxSheetAttribute(const char** attributes, const char* wanted)
{
    for (int i = 0; attributes[i]; i += 2)
        if (std::strcmp(xlsxSheetLocalName(attributes[i]), wanted) == 0)
            return attributes[i + 1];
    return nullptr;
}

bool xlsxSheetParseLong(std::string_view text, long& out)
{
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

}  // namespace

// Streams a sheet part through expat and gives its rows one by one. Callbacks never throw through
// the C parser: they record the failure and stop it, and the failure is raised once expat returns.
class XlsxSheet::Parser {
public:
    // scanOnly: the rows' values only tell whether a cell holds one (texts are not decoded).
    Parser(const XlsxPackage& package, const XlsxBookData& book, const QString& part, bool scanOnly)
        : book_(book), part_(part), stream_(package.openStream(part)), scanOnly_(scanOnly)
    {
        xml_ = XML_ParserCreate(nullptr);
        if (!xml_)
            rt::raise(rt::errOutOfMemory, QStringLiteral("XlsxSheet::Parser"));
        XML_SetUserData(xml_, this);
        XML_SetElementHandler(xml_, &Parser::onStart, &Parser::onEnd);
        XML_SetCharacterDataHandler(xml_, &Parser::onText);
        // No document type declarations: no entities to expand, nothing fetched.
        XML_SetStartDoctypeDeclHandler(xml_, &Parser::onDoctype);
        XML_SetEntityDeclHandler(xml_, &Parser::onEntity);
        XML_SetParamEntityParsing(xml_, XML_PARAM_ENTITY_PARSING_NEVER);
    }
    ~Parser() { XML_ParserFree(xml_); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // The next row that holds any cell with a value; null after the last. The row stays valid until
    // the next call.
    const XlsxParsedRow* nextRow()
    {
        if (hasCurrent_) {
            hasCurrent_ = false;
            return &current_;
        }
        while (ready_.empty() && !finished_)
            feed();
        if (ready_.empty())
            return nullptr;
        current_ = std::move(ready_.front());
        ready_.pop_front();
        return &current_;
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
    void feed()
    {
        const std::int64_t n = stream_->read(buffer_, sizeof buffer_);
        const bool last = n == 0;
        if (XML_Parse(xml_, buffer_, int(n), last ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
            if (failure_.isEmpty())
                failure_ = QStringLiteral("%1 (line %2)")
                               .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(xml_))))
                               .arg(qulonglong(XML_GetCurrentLineNumber(xml_)));
            rt::raise(errXlsxUnreadable, QStringLiteral("XlsxSheet::readRow"),
                      QStringLiteral("The workbook is damaged: the sheet %1 cannot be read: %2.").arg(part_, failure_));
        }
        if (last)
            finished_ = true;
    }

    void fail(const QString& why)
    {
        if (failure_.isEmpty())
            failure_ = why;
        XML_StopParser(xml_, XML_FALSE);
    }

    static void XMLCALL onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<Parser*>(self)->fail(QStringLiteral("a document type declaration is not allowed"));
    }
    static void XMLCALL onEntity(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                                 const XML_Char*, const XML_Char*)
    {
        static_cast<Parser*>(self)->fail(QStringLiteral("an entity declaration is not allowed"));
    }

    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<Parser*>(self)->start(xlsxSheetLocalName(name), attributes);
    }
    static void XMLCALL onEnd(void* self, const XML_Char* name) { static_cast<Parser*>(self)->end(xlsxSheetLocalName(name)); }
    static void XMLCALL onText(void* self, const XML_Char* text, int length)
    {
        auto* p = static_cast<Parser*>(self);
        if (p->inV_ || (p->inT_ && p->inPhonetic_ == 0))
            p->text_.append(text, std::size_t(length));
    }

    void start(const char* name, const char** attributes)
    {
        if (!inData_) {
            if (std::strcmp(name, "sheetData") == 0)
                inData_ = true;
            return;
        }
        if (inCell_) {
            if (std::strcmp(name, "v") == 0) {
                inV_ = true;
                hasV_ = true;
                text_.clear();
            } else if (std::strcmp(name, "is") == 0) {
                inIs_ = true;
                hasIs_ = true;
                isText_.clear();
            } else if (inIs_ && std::strcmp(name, "rPh") == 0) {
                ++inPhonetic_;
            } else if (inIs_ && std::strcmp(name, "t") == 0 && inPhonetic_ == 0) {
                inT_ = true;
                text_.clear();
            }
            return;
        }
        if (std::strcmp(name, "row") == 0) {
            long number = lastRow_ + 1;
            if (const char* r = xlsxSheetAttribute(attributes, "r")) {
                if (!xlsxSheetParseLong(r, number))
                    return fail(QStringLiteral("a row number is not a number"));
            }
            if (number < 1 || number > xlsxMaxRows)
                return fail(QStringLiteral("row %1 is outside the sheet").arg(number));
            if (number <= lastRow_)
                return fail(QStringLiteral("row %1 comes after row %2").arg(number).arg(lastRow_));
            lastRow_ = int(number);
            row_ = XlsxParsedRow{int(number), {}};
            lastColumn_ = 0;
            inRow_ = true;
        } else if (inRow_ && std::strcmp(name, "c") == 0) {
            int column = lastColumn_ + 1;
            if (const char* r = xlsxSheetAttribute(attributes, "r")) {
                column = XlsxCellValue::columnOf(r);
                if (column == 0 || XlsxCellValue::rowOf(r) == 0)
                    return fail(QStringLiteral("the cell reference %1 is invalid").arg(QString::fromUtf8(r)));
            }
            if (column > xlsxMaxColumns)
                return fail(QStringLiteral("a cell of row %1 is outside the sheet").arg(row_.number));
            lastColumn_ = column;
            const char* t = xlsxSheetAttribute(attributes, "t");
            cellType_ = t ? t : "";
            style_ = 0;
            if (const char* s = xlsxSheetAttribute(attributes, "s")) {
                if (!xlsxSheetParseLong(s, style_))
                    return fail(QStringLiteral("a cell style is not a number"));
            }
            inCell_ = true;
            hasV_ = hasIs_ = false;
            text_.clear();
            isText_.clear();
            vText_.clear();
        }
    }

    void end(const char* name)
    {
        if (!inData_)
            return;
        if (inCell_) {
            if (std::strcmp(name, "v") == 0 && inV_) {
                inV_ = false;
                vText_ = std::move(text_);
                text_.clear();
            } else if (std::strcmp(name, "t") == 0 && inT_) {
                inT_ = false;
                isText_ += text_;
                text_.clear();
            } else if (std::strcmp(name, "rPh") == 0 && inPhonetic_ > 0) {
                --inPhonetic_;
            } else if (std::strcmp(name, "is") == 0) {
                inIs_ = false;
            } else if (std::strcmp(name, "c") == 0) {
                inCell_ = false;
                rt::Variant value = cellValue();
                if (!failure_.isEmpty())
                    return;
                if (!value.isEmpty())
                    row_.cells.emplace_back(lastColumn_, std::move(value));
            }
            return;
        }
        if (std::strcmp(name, "row") == 0 && inRow_) {
            inRow_ = false;
            if (!row_.cells.empty())
                ready_.push_back(std::move(row_));
            row_ = XlsxParsedRow{};
        } else if (std::strcmp(name, "sheetData") == 0) {
            inData_ = false;
        }
    }

    rt::Variant cellValue()
    {
        const std::string& t = cellType_;
        // The scan only asks whether a cell holds a value: texts need not be decoded for that.
        if (scanOnly_ && t == "inlineStr")
            return (hasIs_ || hasV_) ? rt::Variant(true) : rt::Variant();
        if (scanOnly_ && t == "str")
            return hasV_ ? rt::Variant(true) : rt::Variant();
        if (t == "inlineStr") {
            if (hasIs_)
                return rt::Variant(XlsxCellValue::unescape(QString::fromUtf8(isText_.data(), qsizetype(isText_.size()))));
            if (hasV_)
                return rt::Variant(XlsxCellValue::unescape(QString::fromUtf8(vText_.data(), qsizetype(vText_.size()))));
            return rt::Variant();
        }
        if (!hasV_)
            return rt::Variant();
        if (t == "s") {
            long index = -1;
            if (!xlsxSheetParseLong(vText_, index) || index < 0 || std::size_t(index) >= book_.sharedStrings.size()) {
                fail(QStringLiteral("a cell of row %1 refers to a shared string that does not exist").arg(row_.number));
                return rt::Variant();
            }
            return rt::Variant(book_.sharedStrings[std::size_t(index)]);
        }
        if (t.empty() || t == "n") {
            double number = 0;
            if (!xlsxSheetParseDouble(vText_, number)) {
                if (vText_.find_first_not_of(" \t\r\n") == std::string::npos)
                    return rt::Variant();
                fail(QStringLiteral("a cell of row %1 holds no number").arg(row_.number));
                return rt::Variant();
            }
            if (book_.isDateStyle(style_))
                return XlsxCellValue::fromSerial(number, book_.date1904);
            return rt::Variant(number);
        }
        const QString text = QString::fromUtf8(vText_.data(), qsizetype(vText_.size()));
        if (t == "str")
            return rt::Variant(XlsxCellValue::unescape(text));
        if (t == "b") {
            const QString b = text.trimmed();
            if (b == QLatin1String("1") || b.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return rt::Variant(true);
            if (b == QLatin1String("0") || b.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                return rt::Variant(false);
            fail(QStringLiteral("a cell of row %1 holds no Boolean value").arg(row_.number));
            return rt::Variant();
        }
        if (t == "e")
            return rt::Variant::error(XlsxCellValue::errorCode(text));
        if (t == "d") {
            if (text.trimmed().isEmpty())
                return rt::Variant();
            rt::Variant date = XlsxCellValue::fromIsoDate(text);
            return date.isEmpty() ? rt::Variant(text) : date;
        }
        fail(QStringLiteral("a cell of row %1 has the unknown type %2").arg(row_.number).arg(QString::fromStdString(t)));
        return rt::Variant();
    }

    const XlsxBookData& book_;
    QString part_;
    std::unique_ptr<XlsxPartStream> stream_;
    bool scanOnly_ = false;
    XML_Parser xml_ = nullptr;
    char buffer_[65536];
    std::deque<XlsxParsedRow> ready_;
    bool finished_ = false;
    QString failure_;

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
    Parser scan(*package_, *book_, part_, true);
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
        parser_ = std::make_unique<Parser>(*package_, *book_, part_, false);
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
