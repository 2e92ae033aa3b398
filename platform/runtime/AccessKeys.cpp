#include "platform/runtime/AccessKeys.h"

#include <QList>

namespace rt {

namespace {

// The position of the caption's key mark (the "&" before the key), -1 when it has none. As the
// windows read a caption: the first "&" followed by a shown character other than "&".
qsizetype markPosition(const QString& caption)
{
    for (qsizetype p = 0; p + 1 < caption.size(); ++p) {
        if (caption[p] != QLatin1Char('&'))
            continue;
        if (caption[p + 1] == QLatin1Char('&')) {
            ++p;  // "&&" stands for "&"
            continue;
        }
        if (caption[p + 1].isPrint())
            return p;
    }
    return -1;
}

// The caption (no key mark, "&&" for "&") with a mark before the first character whose key `taken`
// does not hold, the first letters of words before the others; unchanged when none is free.
QString markFree(const QString& caption, QString& taken)
{
    // The characters a key can be: letters and digits, not the "&" of an "&&".
    QList<qsizetype> starts, others;
    bool inWord = false;
    for (qsizetype p = 0; p < caption.size(); ++p) {
        const QChar c = caption[p];
        if (c == QLatin1Char('&') && p + 1 < caption.size() && caption[p + 1] == QLatin1Char('&')) {
            ++p;
            inWord = false;
            continue;
        }
        if (!c.isLetterOrNumber()) {
            inWord = false;
            continue;
        }
        (inWord ? others : starts) << p;
        inWord = true;
    }
    for (const QList<qsizetype>* positions : {&starts, &others})
        for (qsizetype p : *positions) {
            const QChar key = caption[p].toUpper();
            if (!taken.contains(key)) {
                taken += key;
                QString marked = caption;
                marked.insert(p, QLatin1Char('&'));
                return marked;
            }
        }
    return caption;
}

}  // namespace

QChar AccessKeys::Of(const QString& caption)
{
    const qsizetype p = markPosition(caption);
    return p < 0 ? QChar() : caption[p + 1].toUpper();
}

QString AccessKeys::Held(const QStringList& captions)
{
    QString keys;
    for (const QString& caption : captions) {
        const QChar key = Of(caption);
        if (!key.isNull() && !keys.contains(key))
            keys += key;
    }
    return keys;
}

QString AccessKeys::Unmarked(const QString& caption)
{
    const qsizetype p = markPosition(caption);
    return p < 0 ? caption : QString(caption).remove(p, 1);
}

QString AccessKeys::Shown(const QString& caption)
{
    QString out;
    for (qsizetype p = 0; p < caption.size(); ++p) {
        if (caption[p] == QLatin1Char('&') && p + 1 < caption.size())
            ++p;  // a mark, or the first of "&&"
        out += caption[p];
    }
    return out;
}

QStringList AccessKeys::Distinct(const QStringList& captions, const QString& taken)
{
    // First every key that stays with its first holder, so that a moved mark takes none of them.
    QString held = taken.toUpper();
    QList<bool> moves(captions.size(), false);
    for (qsizetype i = 0; i < captions.size(); ++i) {
        const QChar key = Of(captions[i]);
        if (key.isNull())
            continue;
        if (held.contains(key))
            moves[i] = true;
        else
            held += key;
    }
    QStringList out = captions;
    for (qsizetype i = 0; i < captions.size(); ++i)
        if (moves[i])
            out[i] = markFree(Unmarked(captions[i]), held);
    return out;
}

QString AccessKeys::Marked(const QString& text, QString& taken)
{
    QString upper = taken.toUpper();
    const QString marked = markFree(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), upper);
    taken = upper;
    return marked;
}

QString AccessKeys::Numbered(int n)
{
    return n >= 1 && n <= 9 ? QLatin1Char('&') + QString::number(n) : QString::number(n);
}

}  // namespace rt
