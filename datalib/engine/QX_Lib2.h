// The translation service and the message formatter that every library shares: process-wide language,
// automatic collection switch and translation cache.
#pragma once

#include "platform/runtime/Object.h"
#include <QString>

class QX_Lib2 {
public:
    static bool TranslateAutoAdd();
    static void setTranslateAutoAdd(bool v);
    // The language column in use; blank or "NativeLang" means no translation.
    static QString TranslateLanguage();
    static void setTranslateLanguage(const QString& v);
    // The text in the current language; the text itself whenever translation does not apply.
    static QString TranslateString(const QString& sNative);
    // The translated format with "%s1", "%s2", ... filled with the arguments' texts (a placeholder
    // followed by a further digit belongs to a later argument). One array argument gives its elements.
    static QString FormatString(const QString& sFormat, const rt::Args& X = {});
};
