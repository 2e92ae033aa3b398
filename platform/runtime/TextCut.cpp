/*
 * Cuts UTF-16 text without splitting surrogate pairs: Left() takes its length from Fit(), which
 * checks only the last kept unit, while WholeCharacters() scans the whole text for lone halves.
 */
#include "platform/runtime/TextCut.h"

#include <algorithm>

namespace rt {

qsizetype TextCut::Fit(QStringView text, qsizetype units)
{
    // A negative count becomes 0. For "a" and an emoji (3 units), a cut to 2 would end on the high
    // half, so 1 is kept.
    qsizetype n = std::clamp<qsizetype>(units, 0, text.size());
    if (n > 0 && text[n - 1].isHighSurrogate())
        --n;
    return n;
}

QString TextCut::Left(const QString& text, qsizetype units)
{
    const qsizetype n = Fit(text, units);
    return n == text.size() ? text : text.left(n);
}

QString TextCut::WholeCharacters(const QString& text)
{
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (!c.isSurrogate()) {
            out += c;
        }
    }
    return out.size() == n ? text : out;
}

}  // namespace rt
