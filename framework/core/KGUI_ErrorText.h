// What a user is shown of an error. Descriptions of some errors carry the enquiry or the SQL
// statement that failed ("Cannot report get (...) @(...)", "Error parsing parameter 3 after get (...)"):
// that text is the log's, never the message box's. The user text is the description up to the first
// piece of enquiry or SQL text, without the words that led into it; the whole description is logged.
// A syntax error keeps the line that names its cause and the text from the fault on.
#pragma once

#include <QString>

class KGUI_ErrorText {
public:
    // The enquiry language's syntax error: its description's second line is the cause and the text from
    // the fault on, which the box shows.
    static constexpr int kSyntaxError = 12000;
    static QString ForUser(int number, const QString& description);
    // True when the text holds a piece of an enquiry or of an SQL statement.
    static bool HoldsQueryText(const QString& text);
};
