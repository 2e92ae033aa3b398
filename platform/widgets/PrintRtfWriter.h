// A print document as an RTF file: the paper, margins and orientation of the document, its fonts,
// the page's lines as paragraphs, tables with their header rows marked to repeat, pictures as PNG, a
// page break after every page and a footer with the document's footer parts and "Page n of m" as
// page and page-count fields. Characters beyond ASCII are written as \u escapes.
#pragma once

#include <QByteArray>
#include <QString>

class PrintDocument;

class PrintRtfWriter {
public:
    static QByteArray Rtf(const PrintDocument& doc);
    // Writes Rtf into the file at path; false when it cannot be written in full.
    static bool Write(const PrintDocument& doc, const QString& path);
    // Text in RTF: backslash and braces escaped, tabs and line breaks as control words, every
    // character beyond ASCII as \u with "?" (\'3f) for readers without Unicode.
    static QByteArray Escape(const QString& text);
};
