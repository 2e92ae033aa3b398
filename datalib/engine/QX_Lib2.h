// The translation service and the message formatter that every library shares: process-wide language,
// automatic collection switch and translation cache.
//
// Translation reads the table ZuRez_Translations of the open application database (one row per native
// text, one column per language). Before a database is open, or while the language is blank or
// "NativeLang", texts pass unchanged, so messages raised at start-up are formatted all the same.
#pragma once

#include "platform/runtime/Object.h"
#include <QString>

class QX_Lib2 {
public:
    static bool TranslateAutoAdd();
    static void setTranslateAutoAdd(bool v);
    // The language column in use; blank or "NativeLang" means no translation. Choosing another
    // language empties the translation cache.
    static QString TranslateLanguage();
    static void setTranslateLanguage(const QString& v);
    // The text in the current language; the text itself whenever translation does not apply or
    // fails (a failure writes one log line). At most 101 recent translations are cached.
    static QString TranslateString(const QString& sNative);
    // The translated format with "%s1", "%s2", ... filled with the arguments' texts (a placeholder
    // followed by a further digit belongs to a later argument). Each placeholder of the format is
    // filled once: placeholders inside an argument's text stay as typed. One array argument gives its
    // elements.
    static QString FormatString(const QString& sFormat, const rt::Args& X = {});

    // The number of cached translations (for diagnostics and tests).
    static int cachedTranslations();

    // Maximum number of cached translations.
    static constexpr int kCacheSize = 101;
};
