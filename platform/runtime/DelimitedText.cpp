#include "platform/runtime/DelimitedText.h"

#include "platform/runtime/TextStream.h"
#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

namespace rt {

namespace {

constexpr qsizetype kDefaultMaxValueLength = 500'000'000;
std::atomic<qsizetype> maxValueLengthSetting{kDefaultMaxValueLength};

// One character of the delimiter or qualifier, matched without regard to case. An argument of other
// than one character matches nothing.
class DelimitedCharMatcher {
public:
    explicit DelimitedCharMatcher(const QString& text)
    {
        if (text.size() != 1)
            return;
        active_ = true;
        c_ = text.at(0).unicode();
        folded_ = QChar::toCaseFolded(char32_t(c_));
        hasCase_ = folded_ != c_ || QChar::toUpper(char32_t(c_)) != c_ || QChar::toLower(char32_t(c_)) != c_;
    }
    bool matches(char16_t c) const
    {
        if (!active_)
            return false;
        if (c == c_)
            return true;
        return hasCase_ && QChar::toCaseFolded(char32_t(c)) == folded_;
    }
    bool active() const { return active_; }
    char16_t character() const { return c_; }
    // Marks in an ASCII table the characters below 128 that match.
    void markAscii(bool (&table)[128]) const
    {
        if (!active_)
            return;
        if (c_ < 128)
            table[c_] = true;
        if (hasCase_)
            for (char16_t c = 'A'; c <= 'z'; ++c)
                if (matches(c))
                    table[c] = true;
    }

private:
    bool active_ = false;
    bool hasCase_ = false;
    char16_t c_ = 0;
    char32_t folded_ = 0;
};

// What one thread's reading keeps between records.
struct DelimitedScratch {
    // Records of one text mostly have the same number of values: room for as many as the last one.
    int lastValueCount = 0;
    // The value is gathered in a buffer kept between calls and copied once into its text.
    std::vector<char16_t> kept;
};

DelimitedScratch& delimitedScratch()
{
    thread_local DelimitedScratch scratch;
    return scratch;
}

}  // namespace

// The matchers with the ASCII characters that end a run of kept ones: outside quotes the controls,
// the delimiter and the qualifier; inside, the qualifier alone.
struct DelimitedText::Tables {
    DelimitedCharMatcher delim{QString()};
    DelimitedCharMatcher qual{QString()};
    bool plain[128] = {};
    bool quoted[128] = {};
};

DelimitedText::DelimitedText(const QString& delimiter, const QString& qualifier, Quoting quoting)
    : delimiter_(delimiter), qualifier_(qualifier), quoting_(quoting)
{
    auto tables = std::make_shared<Tables>();
    tables->delim = DelimitedCharMatcher(delimiter);
    tables->qual = DelimitedCharMatcher(qualifier);
    for (char16_t c = 0; c < 32; ++c)
        tables->plain[c] = true;
    tables->delim.markAscii(tables->plain);
    tables->qual.markAscii(tables->plain);
    tables->qual.markAscii(tables->quoted);
    tables_ = std::move(tables);
}

qsizetype DelimitedText::MaxValueLength() { return maxValueLengthSetting.load(); }
void DelimitedText::SetMaxValueLength(qsizetype length) { maxValueLengthSetting.store(length); }

CollectionPtr DelimitedText::ReadRecord(TextStream& stream, CollectionPtr into) const
{
    if (stream.AtEndOfStream())
        return nullptr;
    DelimitedScratch& scratch = delimitedScratch();
    const Tables& stops = *tables_;
    const DelimitedCharMatcher& delim = stops.delim;
    const DelimitedCharMatcher& qual = stops.qual;
    const bool anywhere = quoting_ == Quoting::Anywhere;
    const std::size_t limit = std::size_t(MaxValueLength());
    CollectionPtr record = std::move(into);
    if (record)
        record->Clear();
    else
        record = Collection::create();
    record->reserve(scratch.lastValueCount);
    bool endOfRecord = false;
    std::vector<char16_t> field;
    field.swap(scratch.kept);
    struct GiveBack {
        std::vector<char16_t>& field;
        std::vector<char16_t>& kept;
        ~GiveBack()
        {
            if (field.capacity() <= 65536)  // a huge value's buffer is not kept
                field.swap(kept);
        }
    } giveBack{field, scratch.kept};
    for (;;) {
        field.clear();
        // A value that is one run of kept characters ending at the delimiter or the line feed is
        // made straight from the block.
        QString direct;
        bool isDirect = false;
        bool quoted = false;
        bool previousIsQualifier = false;
        bool atStart = true;     // no character of the value read yet
        bool justClosed = false;  // the character read last closed a quoted section
        bool fieldEnds = false;
        // The characters are taken one by one from the stream's decoded block.
        for (std::u16string_view block = stream.Pending(); !block.empty() && !fieldEnds; block = stream.Pending()) {
            const char16_t* p = block.data();
            const std::size_t n = block.size();
            std::size_t i = 0;
            while (i < n) {
                // A run of characters that are simply kept is copied at once.
                const std::size_t run = i;
                if (quoted)
                    while (i < n && !(p[i] < 128 ? stops.quoted[p[i]] : qual.matches(p[i])))
                        ++i;
                else
                    while (i < n && !(p[i] < 128 ? stops.plain[p[i]] : delim.matches(p[i]) || qual.matches(p[i])))
                        ++i;
                if (i > run) {
                    if (field.size() + (i - run) > limit)
                        throw std::bad_alloc();
                    if (field.empty() && !quoted && i < n && (p[i] == u'\n' || delim.matches(p[i]))) {
                        direct = QString(reinterpret_cast<const QChar*>(p + run), qsizetype(i - run));
                        isDirect = true;
                    } else {
                        field.insert(field.end(), p + run, p + i);
                    }
                    previousIsQualifier = atStart = justClosed = false;
                    if (i == n)
                        break;
                }
                const char16_t c = p[i++];
                if (!quoted && delim.matches(c)) {
                    fieldEnds = true;
                    break;
                }
                if (!quoted && c == u'\n') {
                    endOfRecord = fieldEnds = true;
                    break;
                }
                const bool isQualifier = qual.matches(c);
                bool closed = false;
                if (!quoted && c < 32) {
                    // dropped
                } else if (isQualifier && (quoted || anywhere || atStart || justClosed)) {
                    quoted = !quoted;
                    closed = !quoted;
                    if (previousIsQualifier && quoted) {
                        if (field.size() >= limit)
                            throw std::bad_alloc();
                        field.push_back(qual.character());
                    }
                } else {
                    if (field.size() >= limit)
                        throw std::bad_alloc();
                    field.push_back(c);
                }
                previousIsQualifier = isQualifier;
                justClosed = closed;
                atStart = false;
            }
            stream.Consume(i);
        }
        if (isDirect)
            record->Append(Variant(std::move(direct)));
        else
            record->Append(Variant(field.empty() ? QStringLiteral("")
                                                 : QString(reinterpret_cast<const QChar*>(field.data()), qsizetype(field.size()))));
        if (endOfRecord || stream.AtEndOfStream()) {
            // On the clipboard a delimiter that ends the text still opens a last, empty value.
            if (!anywhere && fieldEnds && !endOfRecord)
                record->Append(Variant(QStringLiteral("")));
            scratch.lastValueCount = std::min(record->Count(), 4096);
            return record;
        }
    }
}

QList<QStringList> DelimitedText::ReadAll(const QString& text) const
{
    QList<QStringList> records;
    const auto stream = TextStream::FromText(text);
    while (const CollectionPtr record = ReadRecord(*stream)) {
        QStringList values;
        values.reserve(record->Count());
        for (const Variant& v : *record)
            values << v.toString();
        records << values;
    }
    return records;
}

bool DelimitedText::NeedsQuotes(const QString& value) const
{
    const Tables& t = *tables_;
    if (!t.qual.active() || value.isEmpty())
        return false;
    const bool anywhere = quoting_ == Quoting::Anywhere;
    if (!anywhere && t.qual.matches(value.front().unicode()))
        return true;
    for (const QChar ch : value) {
        const char16_t c = ch.unicode();
        if (c < 32 || t.delim.matches(c) || (anywhere && t.qual.matches(c)))
            return true;
    }
    return false;
}

QString DelimitedText::Cell(const QString& value) const
{
    if (!NeedsQuotes(value))
        return value;
    const DelimitedCharMatcher& qual = tables_->qual;
    QString out;
    out.reserve(value.size() + 8);
    out += QChar(qual.character());
    for (const QChar ch : value) {
        out += ch;
        if (qual.matches(ch.unicode()))
            out += ch;
    }
    out += QChar(qual.character());
    return out;
}

QString DelimitedText::Line(const QStringList& values) const
{
    QString line;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            line += delimiter_;
        line += Cell(values[i]);
    }
    return line;
}

}  // namespace rt
