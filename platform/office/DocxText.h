// Reading and writing the text of a document's tree (inside the office library only): display text
// of paragraphs, tables and stories, the document's fields as spans of nodes, and replacing a field
// or a cell's paragraphs by plain text. Elements are named with the usual "w:" prefix.
#pragma once

#include <QString>
#include <functional>
#include <pugixml.hpp>
#include <vector>

namespace office {

class DocxText {
public:
    // A field found in the tree: a w:fldSimple element, or the runs from a "begin" field character
    // to its "end" among the children of one parent.
    struct FieldSpan {
        pugi::xml_node simple;
        pugi::xml_node begin;
        pugi::xml_node end;
        QString instruction;
    };
    // What a walk over paragraphs reports: text with the run that carries its format, pictures by
    // relationship id, a paragraph's end, a table's cells and rows.
    struct Sink {
        std::function<void(const QString& text, pugi::xml_node run)> text;
        std::function<void(const QString& relId)> picture;
        std::function<void(pugi::xml_node paragraph, bool start)> paragraph;
        std::function<void(const char* what, bool start)> table;  // "table", "row", "cell"
        // Merge fields as their markers with switches («Name \b ", "») in place of «Name».
        bool mergeSwitches = false;
    };

    // Block content (body, header, footer, cell) as the word processor's Range.Text gives it:
    // paragraphs end in CR, each cell's text ends in CR and BEL and so does each row; merge fields
    // show as «Name» (with mergeSwitches as their markers). With plainFile, line breaks are CR too, cells
    // are separated by tabs and rows end in CR.
    static QString storyText(pugi::xml_node container, bool plainFile = false, bool mergeSwitches = false);
    static void walkBlocks(pugi::xml_node container, const Sink& sink);
    static void collectFields(pugi::xml_node root, std::vector<FieldSpan>& spans);
    // The field's nodes give way to one run holding text, formatted as the field's first result run
    // (or its first run); an empty text leaves no run.
    static void replaceField(const FieldSpan& span, const QString& text);
    // Run content for a text: tabs, line ends as breaks.
    static void fillRun(pugi::xml_node run, const QString& text);
    // A cell (or other block container) gets the text as its paragraphs, keeping the first
    // paragraph's and run's format.
    static void setBlockText(pugi::xml_node container, const QString& text);
    static QString utf8(const char* text) { return QString::fromUtf8(text); }
};

}  // namespace office
