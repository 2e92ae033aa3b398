/*
 * Keeps items in order in three parallel lists (item, key as given, folded key), with a hash index
 * from folded key to position for lookups by key. Callers count positions from 1 and the lists
 * from 0; resolve turns a key or number into a list position for Item, Remove and the anchors of
 * Add. Inserting or removing shifts the later items, so both end by renumbering the index through
 * reindexFrom. Copies share one index until either changes its keys. The policy decides whether a
 * missing item or duplicate key raises an error or gives an empty result.
 */
#include "platform/runtime/Collection.h"

#include "platform/runtime/RuntimeError.h"

namespace rt {

namespace {

bool plainAscii(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

char16_t asciiFolded(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; }

// FNV-1a over UTF-16 units.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
std::uint64_t fnvStep(std::uint64_t h, char16_t unit) { return (h ^ unit) * 1099511628211ull; }

// Takes text that is already folded; the hash of an unfolded query has to come out the same, or
// find would look in the wrong bucket.
std::size_t keyHashOf(QStringView folded)
{
    std::uint64_t h = kFnvOffset;
    for (QChar c : folded)
        h = fnvStep(h, c.unicode());
    return std::size_t(h);
}

}  // namespace

std::size_t KeyHash::operator()(const QString& folded) const noexcept { return keyHashOf(folded); }

// Hashes a query as if it were folded, without building the folded string: "Ab" gives the hash of
// the stored "ab".
std::size_t KeyHash::operator()(const KeyQuery& query) const noexcept
{
    // One pass for the usual ASCII key; a key with other letters is folded in full.
    std::uint64_t h = kFnvOffset;
    for (QChar c : query.text) {
        const char16_t u = c.unicode();
        // The hash so far is dropped and the whole text hashed again, since folding beyond ASCII
        // can change a letter into other units or another number of them.
        if (u >= 0x80)
            return keyHashOf(query.text.toString().toCaseFolded());
        h = fnvStep(h, asciiFolded(u));
    }
    return std::size_t(h);
}

// The right side must be folded already; only the query is folded here, unit by unit while it is
// ASCII.
bool KeyEqual::operator()(const KeyQuery& query, const QString& folded) const noexcept
{
    const qsizetype n = query.text.size();
    if (n == folded.size()) {
        const QChar* q = query.text.data();
        const QChar* f = folded.constData();
        qsizetype i = 0;
        for (; i < n; ++i) {
            const char16_t u = q[i].unicode();
            // Folding a later letter leaves the units before it as they are: an ASCII mismatch decides.
            if (u >= 0x80)
                break;
            if (asciiFolded(u) != f[i].unicode())
                return false;
        }
        // Getting to the end means that each unit was ASCII and matched.
        if (i == n)
            return true;
    } else if (plainAscii(query.text)) {
        return false;  // only folding a letter outside ASCII can change a key's length
    }
    return query.text.toString().toCaseFolded() == folded;
}

// A key with nothing to fold comes back as it is, without a new string: "order" returns at once,
// "Order" is copied and changed from its first letter.
QString Collection::foldedKey(const QString& key)
{
    const QChar* p = key.constData();
    const qsizetype n = key.size();
    qsizetype i = 0;
    for (; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c >= 0x80)
            return key.toCaseFolded();
        if (c >= u'A' && c <= u'Z')
            break;
    }
    if (i == n)
        return key;
    QString out(key);
    QChar* q = out.data();
    for (; i < n; ++i) {
        const char16_t c = q[i].unicode();
        // The half-folded copy is given up and the untouched key folded in full.
        if (c >= 0x80)
            return key.toCaseFolded();
        if (c >= u'A' && c <= u'Z')
            q[i] = QChar(char16_t(c + (u'a' - u'A')));
    }
    return out;
}

// Gives a position from 0, or -1 when nothing matches. A text is always a key, even "2", while the
// number 2 is the second item, position 1. An object stands for its default value, and a null one
// for an empty Variant.
int Collection::resolve(const Variant& indexOrKey, bool raiseMissing) const
{
    int pos = -1;
    if (indexOrKey.isString()) {
        const QString key = indexOrKey.toString();
        const KeyIndex& keys = index();
        const auto it = keys.find(KeyQuery{key});
        pos = it == keys.end() ? -1 : it->second;
    } else if (indexOrKey.isNumber() || indexOrKey.isBool() || indexOrKey.isDate()) {
        const std::int32_t i = indexOrKey.toLong();
        if (i >= 1 && i <= Count())
            pos = i - 1;
    } else if (indexOrKey.isObject()) {
        return resolve(indexOrKey.toObject() ? indexOrKey.toObject()->defaultValue() : Variant(), raiseMissing);
    }
    if (pos < 0 && raiseMissing)
        raise(errInvalidCall, QStringLiteral("Collection::Item"));
    return pos;
}

// Needed after every shift: with keys a, b, c, removing b moves c from 2 to 1. Items without a key
// are passed over before ownIndex is called, so a list without keys never makes an index.
void Collection::reindexFrom(int from)
{
    for (int i = from; i < foldedKeys_.size(); ++i)
        if (!foldedKeys_[i].isEmpty())
            ownIndex()[foldedKeys_[i]] = i;
}

const KeyIndex& Collection::index() const
{
    static const KeyIndex none;
    return keyIndex_ ? *keyIndex_ : none;
}

// Every change to the index must go through here: it makes the first one, or a private copy while
// another collection still shares it, whose positions would otherwise change too.
KeyIndex& Collection::ownIndex()
{
    if (!keyIndex_)
        keyIndex_ = std::make_shared<KeyIndex>();
    else if (keyIndex_.use_count() > 1)
        keyIndex_ = std::make_shared<KeyIndex>(*keyIndex_);
    return *keyIndex_;
}

// All checks come before the first insertion, so a refused item leaves the collection as it was.
bool Collection::Add(const Variant& item, const QString& key, const Variant& before, const Variant& after)
{
    const bool strict = policy_ == Policy::Strict;
    const QString fold = key.isEmpty() ? QString() : foldedKey(key);
    if (!fold.isEmpty() && index().count(fold)) {
        if (strict)
            raise(errDuplicateKey, QStringLiteral("Collection::Add"));
        return false;
    }
    const bool hasBefore = !before.isEmpty(), hasAfter = !after.isEmpty();
    if (hasBefore && hasAfter)
        raise(errInvalidCall, QStringLiteral("Collection::Add"));
    int at = Count();
    if (hasBefore || hasAfter) {
        // With anchor 2, pos is 1: before inserts at 1, after at 2. When the policy is not strict,
        // an anchor that is not found leaves the item at the end.
        const int pos = resolve(hasBefore ? before : after, strict);
        if (pos >= 0)
            at = hasBefore ? pos : pos + 1;
    }
    items_.insert(at, item);
    keys_.insert(at, key);
    foldedKeys_.insert(at, fold);
    if (!fold.isEmpty())
        ownIndex()[fold] = at;
    reindexFrom(at + 1);
    return true;
}

std::shared_ptr<Collection> Collection::copyOf(const Collection& other, Policy policy)
{
    auto out = create(policy);
    out->items_ = other.items_;
    out->keys_ = other.keys_;
    out->foldedKeys_ = other.foldedKeys_;
    out->keyIndex_ = other.keyIndex_;  // shared until one of them changes its keys
    return out;
}

// Replaces the item only; its key and place stay. An index out of range raises under either
// policy.
void Collection::SetItem(int index, Variant item)
{
    if (index < 1 || index > Count())
        raise(errInvalidCall, QStringLiteral("Collection::SetItem"));
    items_[index - 1] = std::move(item);
}

Variant Collection::Item(const Variant& indexOrKey) const
{
    const int pos = resolve(indexOrKey, policy_ == Policy::Strict);
    return pos < 0 ? Variant() : items_[pos];
}

void Collection::Remove(const Variant& indexOrKey)
{
    const int pos = resolve(indexOrKey, policy_ == Policy::Strict);
    if (pos < 0)
        return;
    // The index entry goes first, while the folded key that names it is still in the list.
    if (!foldedKeys_[pos].isEmpty())
        ownIndex().erase(foldedKeys_[pos]);
    items_.removeAt(pos);
    keys_.removeAt(pos);
    foldedKeys_.removeAt(pos);
    reindexFrom(pos);
}

void Collection::Clear()
{
    items_.clear();
    keys_.clear();
    foldedKeys_.clear();
    // Lets go of this collection's hold only; a copy sharing the index keeps it.
    keyIndex_.reset();
}

bool Collection::Exists(const QString& key) const
{
    const KeyIndex& keys = index();
    return !key.isEmpty() && !keys.empty() && keys.find(KeyQuery{key}) != keys.end();
}

// Gives the key as it was spelled in Add; an empty result means either no key or no such position.
QString Collection::KeyAt(int index) const
{
    return index >= 1 && index <= Count() ? keys_[index - 1] : QString();
}

// Counts from 1, so that 0 can mean not found.
int Collection::IndexOf(const QString& key) const
{
    const KeyIndex& keys = index();
    if (key.isEmpty() || keys.empty())
        return 0;
    const auto it = keys.find(KeyQuery{key});
    return it == keys.end() ? 0 : it->second + 1;
}

// Built on the first call and then shared by all collections, so the lambdas get the collection as
// an argument and capture nothing.
const MemberTable* Collection::memberTable() const
{
    static const MemberTable table = [] {
        MemberTable t;
        t.property<Collection>(QStringLiteral("Count"), [](Collection& c) { return Variant(c.Count()); });
        t.method<Collection>(QStringLiteral("Item"), [](Collection& c, Args& a) {
            if (a.size() != 1)
                raise(errWrongArguments, QStringLiteral("Collection::Item"));
            return c.Item(a[0]);
        });
        t.method<Collection>(QStringLiteral("Add"), [](Collection& c, Args& a) {
            if (a.isEmpty() || a.size() > 4)
                raise(errWrongArguments, QStringLiteral("Collection::Add"));
            const QString key = a.size() > 1 ? a[1].toString() : QString();
            // Left-out anchors arrive as empty Variants, which Add reads as none given.
            return Variant(c.Add(a[0], key, a.value(2), a.value(3)));
        });
        t.method<Collection>(QStringLiteral("Remove"), [](Collection& c, Args& a) {
            if (a.size() != 1)
                raise(errWrongArguments, QStringLiteral("Collection::Remove"));
            c.Remove(a[0]);
            return Variant();
        });
        t.method<Collection>(QStringLiteral("Clear"), [](Collection& c, Args&) {
            c.Clear();
            return Variant();
        });
        t.method<Collection>(QStringLiteral("Exists"), [](Collection& c, Args& a) {
            if (a.size() != 1)
                raise(errWrongArguments, QStringLiteral("Collection::Exists"));
            return Variant(c.Exists(a[0].toString()));
        });
        return t;
    }();
    return &table;
}

}  // namespace rt
