// A print document as one HTML file: a section per page, each opened by a navigation bar ("Page n of
// m" between links to the first, previous, next and last page), the page's lines and tables (header
// rows in the table head), pictures as embedded PNG images and the footer. The markup is well formed
// (every element closed, attributes quoted, texts escaped, no named entities), so XML readers and
// browsers read it alike.
#pragma once

#include <QString>

class PrintDocument;

class PrintHtmlWriter {
public:
    // The document as HTML text; title names the file's window title.
    static QString Html(const PrintDocument& doc, const QString& title);
    // Writes Html into the file at path (UTF-8); false when it cannot be written in full.
    static bool Write(const PrintDocument& doc, const QString& title, const QString& path);
    // The anchor of a page's section ("page" and the number).
    static QString Anchor(int page);
};
