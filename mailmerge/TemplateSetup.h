// Setting up a merge template for letters or labels: a sample of the enquiry's records written to
// the distribution list file, the document chosen in the save dialog (inside the file-reference
// area) or named by the command, a new document made with the list's merge fields or an existing one
// kept as it is, the merge settings (the main document type and the list file as its data source)
// saved into it, and the document handed to the user's word processor after the closing message.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>
#include <QStringList>
#include <memory>

class DB_Object;

namespace CBkMailMerge {

class TemplateSetup {
public:
    // The enquiry's records (only the first group of a grouped enquiry, whose first break-by value
    // is added to desc's Fixed clause). 18500 when there is none.
    static std::shared_ptr<DB_Object> SampleRecords(OP_DescriptionPtr& desc);
    // The save dialog, opening in the file-reference area, else in the Templates folder of the user's
    // data folder: 32755 when cancelled, 18505 for a file outside the file-reference area.
    static QString ChooseDocument(bool labels);
    // The document the set-up works on: one chosen inside the program folder (whose files each build
    // makes again) is the user's own at the same place in the user's data folder, copied there first
    // from the program folder's when it exists; any other is the one chosen. A copy that cannot be
    // made raises 75 naming the file and the cause.
    static QString OwnDocument(const QString& chosen);
    // Where the user's own copy of a document of the program folder is kept: the same place in the
    // user's data folder; empty for a document outside the program folder.
    static QString OwnCopyPath(const QString& document);
    // The line of the closing message that names where the document is kept.
    static QString KeptAs(const QString& document);
    // True when the file (existing or to be made) lies inside the folder, links and ".." resolved.
    static bool InsideArea(const QString& path, const QString& area);
    // The merge field names of the list file's header line.
    static QStringList ListFields(const QString& listFile);
    // True for a document of an older word-processor format (.doc, .dot, .rtf, .odt), which the merge
    // settings cannot be written into.
    static bool OlderFormat(const QString& document);
    // An existing document of an older format converted by the word processor into a .docx of the same
    // base name beside it; gives that file. 58 when it exists already, 15122 when the document cannot
    // be converted.
    static QString ConvertOlderFormat(const QString& document);
    // Writes the sample (header and up to three data lines) into the list file and gives its path;
    // empty when the file could not be written (the set-up goes on without it).
    static QString WriteSample(const std::shared_ptr<DB_Object>& records);
    // The document to set up: a new one made with the list file's fields when it is missing (0 a
    // letter, 1 a sheet of labels), an existing one of an older format converted, any other kept.
    static QString MakeDocument(const QString& document, const QString& listFile, int mainDocumentType);
    // Sets the document's merge settings: its main document type and the list file as its data source.
    static void AttachList(const QString& document, const QString& listFile, int mainDocumentType);
    // The closing message, then the document opened by the desktop.
    static void HandOver(const QString& document, const QString& message);
    // The named global "FileRefArea"; "" when unset.
    static QString FileRefArea();
};

}  // namespace CBkMailMerge
