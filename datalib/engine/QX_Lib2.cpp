#include "datalib/engine/QX_Lib2.h"
#include "platform/runtime/RuntimeError.h"
#include <QHash>

namespace {
struct TranslationState {
    QString language;
    bool autoAdd = false;
    QHash<QString, QString> cache;  // case-folded native text -> translation
    QVector<QString> order;         // keys, oldest first
};
TranslationState& state()
{
    static TranslationState s;
    return s;
}

// The text form of a format argument: Null gives an empty text, an object its default value's text.
QString argumentText(const rt::Variant& v)
{
    try {
        if (v.isObject())
            return v.isNothing() ? QString() : v.toObject()->defaultValue().toString();
        return v.toString();
    } catch (const rt::RuntimeError&) {
        return QString();
    }
}

// Replaces every "%s<k>" not followed by a further digit, without regard to case; the search goes on
// after the inserted text.
QString fillPlaceholder(const QString& text, int k, const QString& value)
{
    const QString find = QStringLiteral("%s") + QString::number(k);
    QString out;
    int from = 0;
    for (;;) {
        int at = text.indexOf(find, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        int after = at + find.size();
        if (after < text.size() && text[after].isDigit()) {
            out += text.mid(from, after - from);
            from = after;
            continue;
        }
        out += text.mid(from, at - from) + value;
        from = after;
    }
    return out + text.mid(from);
}
}  // namespace

bool QX_Lib2::TranslateAutoAdd() { return state().autoAdd; }
void QX_Lib2::setTranslateAutoAdd(bool v) { state().autoAdd = v; }
QString QX_Lib2::TranslateLanguage() { return state().language; }
void QX_Lib2::setTranslateLanguage(const QString& v) { state().language = v; }

QString QX_Lib2::TranslateString(const QString& sNative)
{
    // Translation reads the translations table among the database objects of the open database. The
    // library holds no database objects yet, so translation does not apply here: as whenever it does
    // not apply, the cache is dropped and the text is given back unchanged.
    auto& s = state();
    s.cache.clear();
    s.order.clear();
    return sNative;
}

QString QX_Lib2::FormatString(const QString& sFormat, const rt::Args& X)
{
    rt::Args args = X;
    if (args.size() == 1 && args[0].isArray())
        args = args[0].toArray().items;
    QString out = TranslateString(sFormat);
    for (int k = 1; k <= args.size(); ++k)
        out = fillPlaceholder(out, k, argumentText(args[k - 1]));
    return out;
}
