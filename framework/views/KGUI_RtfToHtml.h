// The rich text of tips (a small subset of RTF) as HTML for a text browser: groups, bold, italic,
// underline, font sizes, paragraphs (\par, \line), tabs, escaped characters (\'hh in the Windows
// Latin-1 code page, \uN with its fallback skipped) and the text of list bullets (\pntext). Font and
// colour tables, ignorable destinations (\*) and unknown control words are left out. A text that
// does not begin with "{\rtf" is taken as plain text.
#pragma once

#include <QString>

class KGUI_RtfToHtml {
public:
    static QString Convert(const QString& rtf);
};
