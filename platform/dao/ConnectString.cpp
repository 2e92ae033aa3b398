#include "platform/dao/ConnectString.h"
#include <algorithm>

namespace dao {

namespace {

bool isPasswordKey(const QString& key)
{
    const QString k = key.trimmed();
    return k.compare(QStringLiteral("PWD"), Qt::CaseInsensitive) == 0
           || k.compare(QStringLiteral("PASSWORD"), Qt::CaseInsensitive) == 0;
}

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// One "key=value" as it stands in a text: where its key and its value lie, and the value as read.
struct RawAttribute {
    int keyStart = 0;
    int keyEnd = 0;      // at the "="
    int valueStart = 0;  // just after the "="
    int valueEnd = 0;    // at the ";" that ends the value, or the end of the text
    QString value;
};

// Reads one value starting at i (after "="): a braced value with "}}" for "}", or up to the next ";".
// With quotes, a value in double or single quotes (the quote doubled inside) runs to its closing
// quote, as free text in messages may write it. Text between a closing brace or quote and the next
// ";" belongs to the value's extent but not to the value.
QString readValue(const QString& text, int& i, bool quotes)
{
    const int n = int(text.size());
    while (i < n && isBlank(text[i]))
        ++i;
    QString value;
    const QChar open = i < n ? text[i] : QChar();
    const QChar close = open == QLatin1Char('{') ? QLatin1Char('}') : open;
    if (open == QLatin1Char('{') || (quotes && (open == QLatin1Char('"') || open == QLatin1Char('\'')))) {
        ++i;
        while (i < n) {
            if (text[i] == close) {
                if (i + 1 < n && text[i + 1] == close) {
                    value += close;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            value += text[i++];
        }
        while (i < n && text[i] != QLatin1Char(';'))
            ++i;
    } else {
        const int start = i;
        while (i < n && text[i] != QLatin1Char(';'))
            ++i;
        value = text.mid(start, i - start).trimmed();
    }
    return value;
}

// Splits a text into its attributes; the leading word without "=" ("ODBC") goes to prefix.
QVector<RawAttribute> scan(const QString& text, bool quotes, QString* prefix = nullptr)
{
    QVector<RawAttribute> out;
    const int n = int(text.size());
    int i = 0;
    bool first = true;
    while (i < n) {
        while (i < n && (text[i] == QLatin1Char(';') || isBlank(text[i]))) {
            if (text[i] == QLatin1Char(';'))
                first = false;
            ++i;
        }
        if (i >= n)
            break;
        const int start = i;
        while (i < n && text[i] != QLatin1Char('=') && text[i] != QLatin1Char(';'))
            ++i;
        if (i >= n || text[i] == QLatin1Char(';')) {
            if (first && prefix && prefix->isEmpty())
                *prefix = text.mid(start, i - start).trimmed();  // "ODBC" before the first ";"
            first = false;
            continue;
        }
        RawAttribute a;
        a.keyStart = start;
        a.keyEnd = i;
        ++i;  // "="
        first = false;
        a.valueStart = i;
        a.value = readValue(text, i, quotes);
        a.valueEnd = i;
        out.push_back(std::move(a));
    }
    return out;
}

// A key of free text: the last word before "=" ("Could not connect: PWD = x" has the key PWD), white
// space between it and the "=" allowed (as the reader trims keys).
bool endsWithPasswordKey(const QString& text, int keyStart, int keyEnd)
{
    int end = keyEnd;
    while (end > keyStart && text[end - 1].isSpace())
        --end;
    int k = end;
    while (k > keyStart && end - k <= 8 && text[k - 1].isLetter())
        --k;
    return isPasswordKey(text.mid(k, end - k));
}

}  // namespace

ConnectString::ConnectString(const QString& text)
{
    for (RawAttribute& a : scan(text, false, &prefix_))
        attributes_.push_back({text.mid(a.keyStart, a.keyEnd - a.keyStart).trimmed(), std::move(a.value)});
}

int ConnectString::indexOf(const QString& key) const
{
    for (int i = 0; i < attributes_.size(); ++i)
        if (attributes_[i].first.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString ConnectString::value(const QString& key) const
{
    const int i = indexOf(key);
    return i < 0 ? QString() : attributes_[i].second;
}

void ConnectString::set(const QString& key, const QString& value)
{
    const int i = indexOf(key);
    if (i < 0)
        attributes_.push_back({key, value});
    else
        attributes_[i].second = value;
}

void ConnectString::remove(const QString& key)
{
    for (int i = int(attributes_.size()) - 1; i >= 0; --i)
        if (attributes_[i].first.compare(key, Qt::CaseInsensitive) == 0)
            attributes_.removeAt(i);
}

QString ConnectString::quoteValue(const QString& value)
{
    const bool needs = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{'))
                       || value.contains(QLatin1Char('}'))
                       || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needs)
        return value;
    QString out = QStringLiteral("{");
    for (QChar c : value) {
        out += c;
        if (c == QLatin1Char('}'))
            out += c;
    }
    out += QLatin1Char('}');
    return out;
}

QString ConnectString::attributesText() const
{
    QString out;
    for (const auto& [k, v] : attributes_) {
        if (!out.isEmpty())
            out += QLatin1Char(';');
        out += k + QLatin1Char('=') + quoteValue(v);
    }
    return out;
}

QString ConnectString::toString() const
{
    const QString attrs = attributesText();
    if (prefix_.isEmpty())
        return attrs.isEmpty() ? QString() : QLatin1Char(';') + attrs;
    return attrs.isEmpty() ? prefix_ + QLatin1Char(';') : prefix_ + QLatin1Char(';') + attrs;
}

QString ConnectString::masked() const
{
    ConnectString copy = *this;
    for (auto& [k, v] : copy.attributes_)
        if (isPasswordKey(k))
            v = QStringLiteral("***");
    return copy.toString();
}

QString ConnectString::appendAttribute(const QString& text, const QString& key, const QString& value)
{
    QString out = text;
    if (!out.isEmpty() && !out.endsWith(QLatin1Char(';')))
        out += QLatin1Char(';');
    return out + key + QLatin1Char('=') + quoteValue(value);
}

QString ConnectString::mask(const QString& text)
{
    // The value extents of password keys as the reader splits the text, and, for free text such as
    // messages, after every "=" whose preceding word is a password key (there a quoted value runs to
    // its closing quote): whatever the reader takes for a password is covered.
    QVector<QPair<int, int>> spans;
    for (const RawAttribute& a : scan(text, false))
        if (isPasswordKey(text.mid(a.keyStart, a.keyEnd - a.keyStart)))
            spans.push_back({a.valueStart, a.valueEnd});
    const int n = int(text.size());
    for (int eq = 0; eq < n; ++eq) {
        if (text[eq] != QLatin1Char('=') || !endsWithPasswordKey(text, 0, eq))
            continue;
        int end = eq + 1;
        readValue(text, end, true);
        spans.push_back({eq + 1, end});
        eq = end - 1;  // whatever the value holds is masked with it: one pass over the text
    }
    if (spans.isEmpty())
        return text;
    std::sort(spans.begin(), spans.end());
    QString out;
    int at = 0;
    for (int s = 0; s < spans.size();) {
        const int begin = spans[s].first;
        int end = spans[s].second;
        for (++s; s < spans.size() && spans[s].first <= end; ++s)
            end = std::max(end, spans[s].second);
        out += QStringView(text).mid(at, begin - at);
        out += QStringLiteral("***");
        at = end;
    }
    out += QStringView(text).mid(at);
    return out;
}

}  // namespace dao
