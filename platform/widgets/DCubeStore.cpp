/*
 * Loads a query's result into memory by column and serves it in two forms: numbers to sum, and ids
 * that stand for distinct values. While reading, each column is stored in one form, chosen by the
 * caller's measures function. The other form is derived from it the first time ids or nums asks,
 * and is then kept. Ids follow the order in which values are first met, and index the column's
 * lists of values, texts and sort keys.
 */
#include "platform/widgets/DCubeStore.h"
#include "platform/dao/Backend.h"
#include "platform/dao/Cursor.h"
#include "platform/dao/Database.h"
#include "platform/dao/RowCache.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

constexpr double kDCubeNaN = std::numeric_limits<double>::quiet_NaN();

// ASCII letters folded to lower case, as SQLite's NOCASE collation compares.
inline char dcubeFold(char ch) { return (ch >= 'A' && ch <= 'Z') ? char(ch + 32) : ch; }

// Makes a map key from the number's bits. NaN must not come here, since it has many bit patterns;
// internNumber sends it to Null first.
std::uint64_t dcubeDoubleKey(double d)
{
    if (d == 0)
        d = 0;  // -0 and 0 are one value
    std::uint64_t k;
    std::memcpy(&k, &d, sizeof k);
    return k;
}

// Whole numbers below 2147483647 in magnitude become integers, so 5.0 is held as 5 while 2.5 stays
// a double. Infinity fails the range test, so it is not cast.
rt::Variant dcubeNumberValue(double d)
{
    if (d == std::floor(d) && std::fabs(d) < 2147483647.0)
        return rt::Variant(int(d));
    return rt::Variant(d);
}

// Reads a text as a number when the whole of it is one, trailing spaces aside: "12 " gives 12 and
// "12a" gives NaN. The text is copied because strtod needs a terminating zero, and the limit of 60
// bytes keeps it within the buffer.
double dcubeTextNumber(const char* p, std::uint32_t n)
{
    if (n == 0 || n > 60)
        return kDCubeNaN;
    char buf[64];
    std::memcpy(buf, p, n);
    buf[n] = 0;
    char* end = nullptr;
    const double d = std::strtod(buf, &end);
    while (end && *end == ' ')
        ++end;
    return (end && *end == 0) ? d : kDCubeNaN;
}

}  // namespace

// An id in ids indexes all the lists marked "by id". hasIds and hasNums tell which of the two row
// lists has been filled.
struct DCubeStore::Column {
    QString name;
    bool hasIds = false;
    bool hasNums = false;
    std::vector<std::uint32_t> ids;
    std::vector<double> nums;
    std::vector<rt::Variant> values;  // by id
    std::vector<QString> texts;       // by id
    std::vector<std::uint8_t> kinds;  // by id: 0 Null, 1 number, 2 text
    std::vector<double> numbers;      // by id: the number, NaN for Null and texts
    std::vector<std::string> folded;  // by id: texts folded, for sorting

    // Reading.
    std::unordered_map<std::string, std::uint32_t> textIds;
    std::unordered_map<std::uint64_t, std::uint32_t> numberIds;
    // -1 until the first Null is met, so a column without Nulls has no id for them.
    std::int64_t nullId = -1;
    std::string key;
    std::string lastKey;
    std::int64_t lastId = -1;

    // The one place where the by-id lists grow, all together, so the id returned is valid in each
    // of them.
    std::uint32_t addValue(std::uint8_t kind, double number, rt::Variant v, QString text, std::string fold)
    {
        const auto id = std::uint32_t(values.size());
        kinds.push_back(kind);
        numbers.push_back(number);
        values.push_back(std::move(v));
        texts.push_back(std::move(text));
        folded.push_back(std::move(fold));
        return id;
    }
    std::uint32_t internNull()
    {
        if (nullId < 0)
            nullId = addValue(0, kDCubeNaN, rt::Variant::null(), QString(), std::string());
        return std::uint32_t(nullId);
    }
    std::uint32_t internNumber(double d)
    {
        if (std::isnan(d))
            return internNull();
        // The 0 is a placeholder until addValue returns the real id; addValue leaves the map
        // alone, so the iterator stays valid.
        const auto [it, added] = numberIds.try_emplace(dcubeDoubleKey(d), 0);
        if (added) {
            rt::Variant v = dcubeNumberValue(d);
            QString t = v.toInvariantString();
            it->second = addValue(1, d, std::move(v), std::move(t), std::string());
        }
        return it->second;
    }
    // Texts that differ just in ASCII letter case share an id, and the first spelling met is the
    // one kept: "Paris" followed by "PARIS" shows as "Paris". Letters outside ASCII are not
    // folded.
    std::uint32_t internText(const char* p, std::uint32_t n)
    {
        // Shortcut for runs of the same text, which skips the map lookup. Lengths can be compared
        // first because folding does not change the number of bytes.
        if (lastId >= 0 && lastKey.size() == n) {
            bool same = true;
            for (std::uint32_t i = 0; i < n && same; ++i)
                same = dcubeFold(p[i]) == lastKey[i];
            if (same)
                return std::uint32_t(lastId);
        }
        // The key is a member so that its buffer is reused from one text to the next.
        key.resize(n);
        for (std::uint32_t i = 0; i < n; ++i)
            key[i] = dcubeFold(p[i]);
        auto it = textIds.find(key);
        std::uint32_t id;
        if (it != textIds.end()) {
            id = it->second;
        } else {
            QString t = QString::fromUtf8(p, qsizetype(n));
            id = addValue(2, kDCubeNaN, rt::Variant(t), t, key);
            textIds.emplace(key, id);
        }
        lastKey = key;
        lastId = id;
        return id;
    }
    // Empties the lookup tables, after which known values would no longer be recognised. It must
    // therefore wait until the column's ids are complete.
    void doneReading()
    {
        textIds = {};
        numberIds = {};
        key = lastKey = std::string();
        lastId = -1;
    }
};

DCubeStore::DCubeStore() = default;
DCubeStore::~DCubeStore() = default;

void DCubeStore::clear()
{
    columns_.clear();
    rows_ = 0;
}

// Replaces the content with the rows of the query. The measures function receives the column names
// and answers which are to be held as numbers; a missing function or a short answer leaves the
// remaining columns as ids. If reading fails, the store is left empty and the exception goes on to
// the caller.
void DCubeStore::read(dao::Database& db, const QString& sql,
                      const std::function<std::vector<bool>(const QStringList&)>& measures)
{
    clear();
    auto cursor = db.backend()->openCursor(sql, dao::Params{}, false);
    const auto& info = cursor->columns();
    const int n = int(info.size());
    QStringList names;
    for (const auto& ci : info)
        names << ci.name;
    std::vector<bool> measure = measures ? measures(names) : std::vector<bool>();
    measure.resize(size_t(n), false);
    for (int i = 0; i < n; ++i) {
        auto c = std::make_unique<Column>();
        c->name = info[i].name;
        c->hasNums = measure[size_t(i)];
        c->hasIds = !c->hasNums;
        columns_.push_back(std::move(c));
    }
    dao::RowCache cache(n);
    constexpr int kBatch = 4096;
    bool more = true;
    try {
        // Rows pass through the cache in batches, so it never holds more than 4096. 10,000 rows
        // come as 4096, 4096 and 1808; the failed fetch that ends the last batch clears more, but
        // the rows already fetched are still stored.
        while (more) {
            int got = 0;
            while (got < kBatch && (more = cursor->fetch(cache)))
                ++got;
            for (int r = 0; r < got; ++r) {
                const dao::Cell* row = cache.row(r);
                for (int i = 0; i < n; ++i) {
                    Column& c = *columns_[size_t(i)];
                    const dao::Cell& cell = row[i];
                    if (measure[size_t(i)]) {
                        double d;
                        // Texts are converted where they read as numbers. Nulls and blobs become
                        // NaN, which keeps one entry per row.
                        switch (cell.kind) {
                        case dao::CellKind::Integer: d = double(cell.i); break;
                        case dao::CellKind::Real: d = cell.d; break;
                        case dao::CellKind::Text: d = dcubeTextNumber(cell.p, cell.len); break;
                        default: d = kDCubeNaN; break;
                        }
                        c.nums.push_back(d);
                    } else {
                        std::uint32_t id;
                        switch (cell.kind) {
                        // Integers and reals share one numbering, so 5 and 5.0 get the same id.
                        case dao::CellKind::Integer: id = c.internNumber(double(cell.i)); break;
                        case dao::CellKind::Real: id = c.internNumber(cell.d); break;
                        case dao::CellKind::Text:
                        case dao::CellKind::Blob: id = c.internText(cell.p, cell.len); break;
                        default: id = c.internNull(); break;
                        }
                        c.ids.push_back(id);
                    }
                }
            }
            rows_ += got;
            cache.reset(n);
        }
    } catch (...) {
        cursor->close();
        clear();
        throw;
    }
    cursor->close();
    for (auto& c : columns_)
        c->doneReading();
}

QString DCubeStore::columnName(int col) const { return columns_[size_t(col)]->name; }

// Ignores letter case and returns the first match, or -1 when no column has the name.
int DCubeStore::columnOf(const QString& name) const
{
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i]->name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Derives ids from a column read as numbers. What was not a number is NaN by now, so such rows all
// get the Null id and their original text cannot be recovered.
void DCubeStore::buildIds(Column& c)
{
    c.ids.reserve(c.nums.size());
    for (double d : c.nums)
        c.ids.push_back(c.internNumber(d));
    c.doneReading();
    c.hasIds = true;
}

// Converts each distinct value once and then looks the result up per row, so a text repeated in
// many rows is parsed a single time.
void DCubeStore::buildNums(Column& c)
{
    c.nums.reserve(c.ids.size());
    std::vector<double> byId(c.values.size());
    for (size_t i = 0; i < c.values.size(); ++i) {
        if (c.kinds[i] == 1)
            byId[i] = c.numbers[i];
        else if (c.kinds[i] == 2) {
            const QByteArray u = c.texts[i].toUtf8();
            byId[i] = dcubeTextNumber(u.constData(), std::uint32_t(u.size()));
        } else
            byId[i] = kDCubeNaN;
    }
    for (std::uint32_t id : c.ids)
        c.nums.push_back(byId[id]);
    c.hasNums = true;
}

// The reference stays good until the store is cleared or read again, since a list is built once
// and then left as it is.
const std::vector<std::uint32_t>& DCubeStore::ids(int col)
{
    Column& c = *columns_[size_t(col)];
    if (!c.hasIds)
        buildIds(c);
    return c.ids;
}

const std::vector<double>& DCubeStore::nums(int col)
{
    Column& c = *columns_[size_t(col)];
    if (!c.hasNums)
        buildNums(c);
    return c.nums;
}

// Asks for the ids first, because a column read as numbers has no values list until they are
// built. Null counts as one value if present.
int DCubeStore::distinctCount(int col)
{
    ids(col);
    return int(columns_[size_t(col)]->values.size());
}

// Does not build anything itself: the id must come from ids or sortedIds of the same column.
const rt::Variant& DCubeStore::value(int col, std::uint32_t id) { return columns_[size_t(col)]->values[id]; }

const QString& DCubeStore::valueText(int col, std::uint32_t id) { return columns_[size_t(col)]->texts[id]; }

// Orders the distinct values as Null, then numbers by size, then texts by their folded form. The
// values "b", 10, Null, "A", 2 come out as Null, 2, 10, "A", "b".
std::vector<std::uint32_t> DCubeStore::sortedIds(int col)
{
    ids(col);
    const Column& c = *columns_[size_t(col)];
    std::vector<std::uint32_t> order(c.values.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = std::uint32_t(i);
    std::stable_sort(order.begin(), order.end(), [&c](std::uint32_t a, std::uint32_t b) {
        if (c.kinds[a] != c.kinds[b])
            return c.kinds[a] < c.kinds[b];
        // Numbers stored with this kind are not NaN, so the comparison is a proper ordering.
        if (c.kinds[a] == 1)
            return c.numbers[a] < c.numbers[b];
        if (c.kinds[a] == 2)
            return c.folded[a] < c.folded[b];
        return false;
    });
    return order;
}

// An estimate: row lists by their capacity, by-id lists by element size, and two bytes per UTF-16
// unit of text. What the variants and folded strings allocate for themselves is not included.
std::size_t DCubeStore::bytes() const
{
    std::size_t total = 0;
    for (const auto& c : columns_) {
        total += c->ids.capacity() * sizeof(std::uint32_t) + c->nums.capacity() * sizeof(double);
        total += c->values.size() * (sizeof(rt::Variant) + sizeof(QString) + 2 + sizeof(double) + sizeof(std::string));
        for (const QString& t : c->texts)
            total += size_t(t.size()) * 2;
    }
    return total;
}
