#include "platform/dao/ConnectString.h"

namespace dao {

namespace {

bool isPasswordKey(const QString& key)
{
    const QString k = key.trimmed();
    return k.compare(QStringLiteral("PWD"), Qt::CaseInsensitive) == 0
           || k.compare(QStringLiteral("PASSWORD"), Qt::CaseInsensitive) == 0;
}

// Reads one value starting at i (after "="): a braced value with "}}" for "}", or up to the next ";".
QString readValue(const QString& text, int& i)
{
    const int n = int(text.size());
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    QString value;
    if (i < n && text[i] == QLatin1Char('{')) {
        ++i;
        while (i < n) {
            if (text[i] == QLatin1Char('}')) {
                if (i + 1 < n && text[i + 1] == QLatin1Char('}')) {
                    value += QLatin1Char('}');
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

}  // namespace

ConnectString::ConnectString(const QString& text)
{
    const int n = int(text.size());
    int i = 0;
    bool first = true;
    while (i < n) {
        while (i < n && (text[i] == QLatin1Char(';') || text[i] == QLatin1Char(' '))) {
            if (text[i] == QLatin1Char(';'))
                first = false;
            ++i;
        }
        if (i >= n)
            break;
        const int start = i;
        while (i < n && text[i] != QLatin1Char('=') && text[i] != QLatin1Char(';'))
            ++i;
        const QString key = text.mid(start, i - start).trimmed();
        if (i >= n || text[i] == QLatin1Char(';')) {
            if (first && prefix_.isEmpty())
                prefix_ = key;  // "ODBC" before the first ";"
            first = false;
            continue;
        }
        ++i;  // "="
        first = false;
        attributes_.push_back({key, readValue(text, i)});
    }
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
    // Scans for KEY= where KEY is PWD or PASSWORD at the start of an attribute, replacing its value.
    QString out;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        int keyStart = i;
        while (keyStart < n && text[keyStart] == QLatin1Char(' '))
            ++keyStart;
        int j = keyStart;
        while (j < n && text[j] != QLatin1Char('=') && text[j] != QLatin1Char(';'))
            ++j;
        if (j < n && text[j] == QLatin1Char('=')) {
            // The key is the last word before "=" (messages may hold text before it).
            int k = j;
            while (k > keyStart && text[k - 1].isLetter())
                --k;
            const QString key = text.mid(k, j - k);
            if (isPasswordKey(key)) {
                out += text.mid(i, j + 1 - i) + QStringLiteral("***");
                int v = j + 1;
                readValue(text, v);
                i = v;
                continue;
            }
            out += text.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        out += text.mid(i, j - i);
        if (j < n)
            out += text[j];
        i = j + 1;
    }
    return out;
}

}  // namespace dao
