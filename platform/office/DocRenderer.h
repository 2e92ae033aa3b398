// What the mailing needs of an outside office suite and the desktop: converting a document to PDF
// or an older word-processing file to .docx, printing a PDF and showing a document. The installed
// renderer is the system one (LibreOffice headless, CUPS lp, the desktop's opener); tests install
// their own that records the calls.
#pragma once

#include <QString>
#include <memory>

namespace office {

class DocRenderer {
public:
    virtual ~DocRenderer() = default;
    // True when documents can be converted (the office suite is installed).
    virtual bool canConvert() const = 0;
    // Writes target (a PDF, or a .docx when target ends in .docx) from source. Raises 15121 when
    // the converter is missing or fails.
    virtual void convert(const QString& source, const QString& target) = 0;
    // True when documents can be printed (a print command is installed).
    virtual bool canPrint() const { return true; }
    // Prints a PDF on the named printer ("" for the default one). Raises 15121 when it cannot.
    virtual void printPdf(const QString& pdf, const QString& printer) = 0;
    // Shows a document in the desktop's program for it. Raises 15121 when it cannot.
    virtual void show(const QString& document) = 0;

    // The renderer the mailing uses; the system one until another is installed.
    static std::shared_ptr<DocRenderer> installed();
    static void install(std::shared_ptr<DocRenderer> renderer);
};

}  // namespace office
