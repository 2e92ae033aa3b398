#include "import/modGeneral.h"

#include "import/TextStream.h"
#include <QHash>
#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

namespace Zant_Import::modGeneral {

namespace {

constexpr qsizetype kDefaultMaxValueLength = 500'000'000;
std::atomic<qsizetype> maxValueLengthSetting{kDefaultMaxValueLength};

// One character of the delimiter or qualifier, matched without regard to case. An argument of other
// than one character matches nothing.
class CharMatcher {
public:
    explicit CharMatcher(const QString& text)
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
    QChar character() const { return QChar(c_); }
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

// The delimiter and qualifier matchers with the ASCII characters that end a run of kept ones:
// outside quotes the controls, the delimiter and the qualifier; inside, the qualifier alone.
struct DelimitedStops {
    QString delimiter;
    QString qualifier;
    CharMatcher delim{QString()};
    CharMatcher qual{QString()};
    bool plain[128] = {};
    bool quoted[128] = {};
};

// What one thread's parsing keeps between records, in one place so that it is found once per call.
struct DelimitedParseState {
    DelimitedStops stops;
    bool built = false;
    // Records of one file mostly have the same number of values: room for as many as the last one.
    int lastValueCount = 0;
    // The value is gathered in a buffer kept between calls and copied once into its text.
    std::vector<char16_t> kept;
};

DelimitedParseState& delimitedParseState()
{
    thread_local DelimitedParseState state;
    return state;
}

// Built once per delimiter and qualifier (a source reads every record with the same pair), not
// once per record.
const DelimitedStops& delimitedStopsFor(DelimitedParseState& state, const QString& delimiter, const QString& qualifier)
{
    DelimitedStops& stops = state.stops;
    bool& built = state.built;
    if (built && stops.delimiter == delimiter && stops.qualifier == qualifier)
        return stops;
    stops = DelimitedStops{};
    stops.delimiter = delimiter;
    stops.qualifier = qualifier;
    stops.delim = CharMatcher(delimiter);
    stops.qual = CharMatcher(qualifier);
    for (char16_t c = 0; c < 32; ++c)
        stops.plain[c] = true;
    stops.delim.markAscii(stops.plain);
    stops.qual.markAscii(stops.plain);
    stops.qual.markAscii(stops.quoted);
    built = true;
    return stops;
}

}  // namespace

qsizetype MaxValueLength() { return maxValueLengthSetting.load(); }
void SetMaxValueLength(qsizetype length) { maxValueLengthSetting.store(length); }

rt::CollectionPtr ParseDelimitedRecord(TextStream& stream, const QString& delimiter, const QString& qualifier,
                                       rt::CollectionPtr into)
{
    if (stream.AtEndOfStream())
        return nullptr;
    DelimitedParseState& state = delimitedParseState();
    const DelimitedStops& stops = delimitedStopsFor(state, delimiter, qualifier);
    const CharMatcher& delim = stops.delim;
    const CharMatcher& qual = stops.qual;
    const std::size_t limit = std::size_t(MaxValueLength());
    rt::CollectionPtr record = std::move(into);
    if (record)
        record->Clear();
    else
        record = rt::Collection::create();
    int& lastValueCount = state.lastValueCount;
    record->reserve(lastValueCount);
    bool endOfRecord = false;
    std::vector<char16_t>& kept = state.kept;
    std::vector<char16_t> field;
    field.swap(kept);
    struct GiveBack {
        std::vector<char16_t>& field;
        std::vector<char16_t>& kept;
        ~GiveBack()
        {
            if (field.capacity() <= 65536)  // a huge value's buffer is not kept
                field.swap(kept);
        }
    } giveBack{field, kept};
    for (;;) {
        field.clear();
        // A value that is one run of kept characters ending at the delimiter or the line feed is
        // made straight from the block.
        QString direct;
        bool isDirect = false;
        bool quoted = false;
        bool previousIsQualifier = false;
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
                    previousIsQualifier = false;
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
                if (!quoted && c < 32) {
                    // dropped
                } else if (isQualifier) {
                    quoted = !quoted;
                    if (previousIsQualifier && quoted) {
                        if (field.size() >= limit)
                            throw std::bad_alloc();
                        field.push_back(qual.character().unicode());
                    }
                } else {
                    if (field.size() >= limit)
                        throw std::bad_alloc();
                    field.push_back(c);
                }
                previousIsQualifier = isQualifier;
            }
            stream.Consume(i);
        }
        if (isDirect)
            record->Append(rt::Variant(std::move(direct)));
        else
            record->Append(rt::Variant(field.empty() ? QStringLiteral("")
                                                     : QString(reinterpret_cast<const QChar*>(field.data()), qsizetype(field.size()))));
        if (endOfRecord || stream.AtEndOfStream()) {
            lastValueCount = std::min(record->Count(), 4096);
            return record;
        }
    }
}

rt::CollectionPtr BuildHeadings(const rt::CollectionPtr& first, bool firstRowHeadings)
{
    auto headings = rt::Collection::create();
    if (!first)
        return headings;
    const int count = first->Count();
    // Next suffix to try per heading (folded): suffixes below it are taken already, and keys are
    // never removed, so each search goes on where the last one for that heading stopped.
    QHash<QString, int> nextSuffix;
    for (int i = 1; i <= count; ++i) {
        QString s = firstRowHeadings ? first->Item(rt::Variant(i)).toString()
                                     : QStringLiteral("Column ") + QString::number(i);
        if (s.isEmpty())
            s = QStringLiteral("Column ") + QString::number(i);
        if (headings->Exists(s)) {
            const QString folded = rt::Collection::foldedKey(s);
            int k = nextSuffix.value(folded, 1);
            QString candidate;
            for (; k <= count + 1; ++k) {
                candidate = s + QLatin1Char('(') + QString::number(k) + QLatin1Char(')');
                if (!headings->Exists(candidate))
                    break;
            }
            nextSuffix.insert(folded, k + 1);
            if (k <= count + 1)
                s = candidate;
        }
        headings->Add(rt::Variant(s), s);
    }
    return headings;
}

bool CollectionHasKey(const rt::CollectionPtr& collection, const QString& key)
{
    if (!collection || !collection->Exists(key))
        return false;
    const rt::Variant item = collection->Item(rt::Variant(key));
    return !(item.isObject() && item.isNothing());
}

}  // namespace Zant_Import::modGeneral
