// The enquiry editor shown modally ("cmdEditQueryModal"): the editor's three clause tabs on the given
// enquiry, with Save and Cancel in place of its own button bar. Save leaves the edited enquiry's text
// in the named global "EditQueryModalText" for the caller to read back.
#pragma once

#include <QString>

class KGUI_EditQueryModal {
public:
    // The named global that holds the saved enquiry's text.
    static QString globalName() { return QStringLiteral("EditQueryModalText"); }
    // Runs the editor on the enquiry text (a blank text: a new enquiry) and waits for the user. True
    // when he saved; Cancel or closing the window gives False and leaves the global as it was. A text
    // that is no enquiry raises the parser's error before any window shows.
    static bool Execute(const QString& enquiryText);
};
