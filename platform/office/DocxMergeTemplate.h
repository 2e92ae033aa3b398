// Writing merge templates as .docx: a new letter listing one MERGEFIELD per column, a new label
// sheet (a table whose first cell holds the fields and every other cell a NEXT field and the same
// fields), and the merge settings of a document (main document type and a text file as its data
// source) set in an existing package whose content stays as it was.
#pragma once

#include <QString>
#include <QStringList>

namespace office {

class DocxMergeTemplate {
public:
    // A sheet of labels; sizes in millimetres.
    struct LabelSheet {
        double pageWidth = 210.0;
        double pageHeight = 297.0;
        int columns = 3;
        int rows = 7;
        double labelWidth = 63.5;
        double labelHeight = 38.1;
        // A4 with 3 x 7 labels of 63.5 x 38.1 mm; US Letter with 3 x 10 labels of 66.7 x 25.4 mm.
        static LabelSheet a4();
        static LabelSheet usLetter();
    };

    // A new letter document: one paragraph per field, each a MERGEFIELD of that name. Raises 75
    // when the file cannot be written.
    static void writeLetter(const QString& path, const QStringList& fields);
    // A new label document: one page of the sheet's label table.
    static void writeLabels(const QString& path, const QStringList& fields, const LabelSheet& sheet);
    // Sets the main document type (0 letters, 1 labels) and the text file as the data source in the
    // package's settings; everything else of the package is kept. Raises 53 / errDocxUnreadable as
    // DocxPackage does for what it cannot open, 75 when it cannot be written back.
    static void setMergeSettings(const QString& path, int mainDocumentType, const QString& dataSource);
};

}  // namespace office
