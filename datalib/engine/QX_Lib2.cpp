#include "datalib/engine/QX_Lib2.h"
#include "common/Proc.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expressions.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/TextCut.h"
#include <QHash>
#include <QVector>
#include <optional>

namespace {
const QString kTable = QStringLiteral("ZuRez_Translations");
const QString kNative = QStringLiteral("NativeLang");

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

void dropCache()
{
    state().cache.clear();
    state().order.clear();
}

void store(const QString& sNative, const QString& translation)
{
    auto& s = state();
    const QString key = sNative.toCaseFolded();
    if (s.cache.contains(key)) {
        s.cache.insert(key, translation);
        return;
    }
    while (s.order.size() >= QX_Lib2::kCacheSize) {
        s.cache.remove(s.order.front());
        s.order.removeFirst();
    }
    s.cache.insert(key, translation);
    s.order.append(key);
}

// The open database and the translations table's object when translation can apply; nothing (after
// writing the reason to the log where there is one) when it cannot.
struct Source {
    std::shared_ptr<dao::Database> db;
    QString column;
};
std::optional<Source> translationSource(const QString& language)
{
    auto objects = QX_LibGlobals::DB_Objects();
    auto db = QX_LibGlobals::QX_DB();
    if (!objects || !db || !db->isOpen())
        return std::nullopt;
    if (language.compare(kNative, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    auto table = objects->item(kTable);
    if (!table)
        return std::nullopt;
    auto fields = table->Fields();
    // The column name reaches the statement as an identifier: it must be a column of the table's
    // object and a plain name.
    if (!fields || !fields->item(language) || !DB_Object::isSafeName(language)) {
        Proc::WriteLog(QStringLiteral("Language column ") + language + QStringLiteral(" not found in ZuRez_Translations"));
        return std::nullopt;
    }
    if (!fields->item(kNative)) {
        Proc::WriteLog(QStringLiteral("ZuRez_Translations must contain column NativeLang"));
        return std::nullopt;
    }
    return Source{db, language};
}

// The key as the table holds it: the native text cut to the width of the dictionary field NativeLang.
QString lookupKey(const QString& sNative)
{
    auto fields = QX_LibGlobals::QX_Fields();
    auto field = fields ? fields->item(kNative) : nullptr;
    const int width = field ? field->width() : 0;
    return width > 0 ? rt::TextCut::Left(sNative, width) : sNative;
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
}  // namespace

bool QX_Lib2::TranslateAutoAdd() { return state().autoAdd; }
void QX_Lib2::setTranslateAutoAdd(bool v) { state().autoAdd = v; }
QString QX_Lib2::TranslateLanguage() { return state().language; }

void QX_Lib2::setTranslateLanguage(const QString& v)
{
    // Cached texts belong to the language they were read for.
    if (v.compare(state().language, Qt::CaseInsensitive) != 0)
        dropCache();
    state().language = v;
}

int QX_Lib2::cachedTranslations() { return int(state().order.size()); }

QString QX_Lib2::TranslateString(const QString& sNative)
{
    auto& s = state();
    const QString language = Proc::IsBlank(rt::Variant(s.language), Proc::Flavour::DataLibrary) ? kNative : s.language;
    const std::optional<Source> source = translationSource(language);
    if (!source) {
        dropCache();
        return sNative;
    }
    if (auto it = s.cache.constFind(sNative.toCaseFolded()); it != s.cache.constEnd())
        return it.value();

    try {
        const QString key = lookupKey(sNative);
        // The native text goes in as a bound value; the column name was checked above.
        auto rs = source->db->OpenRecordset(QStringLiteral("SELECT ") + DB_Object::quotedName(source->column)
                                                + QStringLiteral(" FROM ZuRez_Translations WHERE NativeLang=?"),
                                            dao::Params{rt::Variant(key)}, dao::dbOpenSnapshot);
        const bool found = !rs->Eof();
        QString translation = sNative;
        if (found) {
            const rt::Variant value = rs->value(0);
            if (!Proc::IsBlank(value, Proc::Flavour::DataLibrary))
                translation = value.toString();
        }
        rs->Close();
        store(sNative, translation);
        if (!found && s.autoAdd)
            source->db->Execute(QStringLiteral("INSERT INTO ZuReZ_Translations (NativeLang) VALUES (?)"),
                                dao::Params{rt::Variant(key)});
        return translation;
    } catch (const rt::RuntimeError& e) {
        Proc::WriteLog(QStringLiteral("TranslateString error ") + QString::number(e.number()) + QStringLiteral(": ")
                       + e.description());
    } catch (const std::exception& e) {
        Proc::WriteLog(QStringLiteral("TranslateString error 0: ") + QString::fromUtf8(e.what()));
    }
    dropCache();
    return sNative;
}

QString QX_Lib2::FormatString(const QString& sFormat, const rt::Args& X)
{
    rt::Args args = X;
    if (args.size() == 1 && args[0].isArray())
        args = args[0].toArray().items;
    QVector<QString> texts;
    texts.reserve(args.size());
    for (const auto& a : args)
        texts.append(argumentText(a));

    // One pass over the translated format: "%s" and the whole run of digits after it name the
    // argument; an argument's own text is never searched again.
    const QString format = TranslateString(sFormat);
    QString out;
    out.reserve(format.size());
    int i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c == QLatin1Char('%') && i + 1 < format.size() && format[i + 1].toLower() == QLatin1Char('s')) {
            int end = i + 2;
            while (end < format.size() && format[end].isDigit())
                ++end;
            const QString digits = format.mid(i + 2, end - i - 2);
            bool ok = false;
            const int k = digits.toInt(&ok);
            if (ok && !digits.startsWith(QLatin1Char('0')) && k >= 1 && k <= texts.size()) {
                out += texts[k - 1];
                i = end;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}
