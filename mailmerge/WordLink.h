// The mailing's link to its word processor: the document layer stands in for the word processor
// (major version 11) and the installed renderer for its converter. One link per run: StartWord,
// OpenDocument, work on ad, and the link's end closes the document without saving.
#pragma once

#include <QString>
#include <memory>

class QTemporaryDir;

namespace office {
class DocRenderer;
class DocxDocument;
}  // namespace office

namespace CBkMailMerge {

class WordLink {
public:
    WordLink();
    ~WordLink();
    WordLink(const WordLink&) = delete;
    WordLink& operator=(const WordLink&) = delete;

    std::shared_ptr<office::DocRenderer> Wd;   // set by StartWord; a caller may clear it
    std::shared_ptr<office::DocxDocument> ad;  // the document OpenDocument opened; empty when none
    bool DoQuit = false;
    short WordVersion = 0;

    // Reports "Invoking Microsoft Word", takes the installed renderer and logs
    // "Started new instance of Word v11". Never raises: the layer is always there.
    void StartWord();
    // Opens a .docx (or a .doc, .rtf or .odt converted to .docx when the converter is installed)
    // into ad; a document that cannot be opened leaves ad empty and raises nothing.
    void OpenDocument(const QString& FileName);
    // The same for a template, raising 15121 "Microsoft Word cannot open template file " + path
    // when it cannot be opened.
    std::shared_ptr<office::DocxDocument> OpenTemplate(const QString& FileName);
    // Closes ad without saving and, when the link started its word processor, logs its closing.
    void Release();

private:
    std::shared_ptr<office::DocxDocument> open(const QString& FileName);
    std::unique_ptr<QTemporaryDir> converted_;
};

}  // namespace CBkMailMerge
