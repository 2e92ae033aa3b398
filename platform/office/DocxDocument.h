// A word-processing document opened into memory from a .docx package (the file itself is never
// written back): its body, headers and footers as text, its tables, its fields, its mail-merge
// settings and data source, the merge to a new document (letters, labels, catalogue) and saving
// as .docx, as HTML (pictures in "<name>_files") and as plain text.
#pragma once

#include "platform/office/DocxLimits.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace office {

class DocxDataSource;
class DocxTable;

class DocxDocument {
public:
    // Main document types of the merge settings.
    enum MainDocumentType { NotAMergeDocument = -1, FormLetters = 0, MailingLabels = 1, Catalog = 3 };

    // Raises 53 for a missing file and errDocxUnreadable for what is no readable document (damaged,
    // over the limits, with a document type declaration, with macros).
    static std::unique_ptr<DocxDocument> open(const QString& path, const DocxLimits& limits = {});
    static std::unique_ptr<DocxDocument> openData(const QByteArray& data, const QString& name, const DocxLimits& limits = {});
    ~DocxDocument();
    DocxDocument(const DocxDocument&) = delete;
    DocxDocument& operator=(const DocxDocument&) = delete;

    QString fullName() const;
    QString name() const;  // the file name without folder

    // The body as Range.Text gives it (paragraphs end in CR, merge fields as «Name»).
    QString text() const;
    // text() and the HTML and text saves show merge fields as their markers with switches
    // («Name \b ", "»), for bodies whose fields are filled later.
    void setMergeSwitchesShown(bool shown);
    QStringList headerTexts() const;
    QStringList footerTexts() const;
    // Every field's instruction, body first, then headers and footers.
    QStringList fieldCodes() const;

    int tableCount() const;
    DocxTable table(int index) const;  // 1-based; a null table when there is none

    int mainDocumentType() const;
    void setMainDocumentType(int type);
    void setDataSource(std::shared_ptr<const DocxDataSource> source);
    std::shared_ptr<const DocxDataSource> dataSource() const;

    // The merge into a new document. Letters: one section per record, each on a new page, with
    // headers and footers filled per record. Labels: the label table filled record by record, a
    // NEXT field taking the next record, the page repeated until the records are used. Catalogue:
    // the body repeated per record. Raises 5 when there is no data source or the document is no merge document.
    std::unique_ptr<DocxDocument> execute() const;
    // Labels: the first cell's content copied to every other cell behind a NEXT field.
    void propagateLabel();

    void saveAsDocx(const QString& path) const;
    // HTML in UTF-8; pictures copied to "<path without extension>_files/imageNNN.ext".
    void saveAsHtml(const QString& path) const;
    // UTF-8 text, paragraphs ending in CR as in text(), a table's cells apart by tabs.
    void saveAsText(const QString& path) const;

private:
    struct Impl;
    explicit DocxDocument(std::unique_ptr<Impl> impl);
    // Finds the main document and reads every part the layer uses; raises for what it cannot read.
    static std::unique_ptr<DocxDocument> attach(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

}  // namespace office
