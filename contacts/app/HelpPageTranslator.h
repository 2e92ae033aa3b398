// Help pages in the language of the translation table. The pages ship in the program's own language;
// when a translation language is chosen, the pages of a page's folder are copied into a private folder
// with every text of the page (title, headings, paragraphs, list items, link texts) looked up in the
// translation table, so that the links between pages stay within the translated copies. A text the
// table does not hold stays as it is.
#pragma once

#include <QString>

namespace Clientbook {

class HelpPageTranslator {
public:
    // The page to open: the page itself in the program's own language (or when nothing could be
    // written), else its translated copy.
    static QString Translated(const QString& page);
    // The HTML with each run of text between two tags translated (blanks around it kept, runs of blanks
    // inside it read as one); markup, entities of what is not translated, and <pre> blocks unchanged.
    static QString TranslateHtml(const QString& html);
};

}  // namespace Clientbook
