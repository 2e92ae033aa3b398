// The mailing routines: document paths, the distribution list file (its lines, the writer, the opener
// of the printing run), the merge table and the merge run that hands each communication type to its
// channel.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Variant.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class DB_Object;
class QX_DataMembers;
class QX_IAppObject;
class QX_IRecordset;

namespace office {
class DocxDocument;
class DocxTable;
}  // namespace office

namespace CBkMailMerge {

class FileSystemObject;
class UnicodeTextStream;
class WordLink;

class modMailMerge {
public:
    // ---- Run state, read by the channels for the duration of one run
    struct RunState {
        QString RecipientsEntity;                       // the entity of the enquiry's Details item
        std::shared_ptr<QX_IAppObject> CommEditor;      // adds a Communication row per item sent
        int ItemsSent = 0;                              // raised by the delivery record
        int ItemsKept = 0;                              // e-mails kept in a folder, not sent (TrackKept)
        QString KeptIn;                                 // that folder
        int LettersShown = 0;                           // merged letters of a preview, kept in LettersIn
        QString LettersIn;
        int ItemsFailed = 0;                            // items a channel could not send (NoteFailedItem)
        QStringList ApprovedAttachments;                // attachments outside the file areas the user let go
        QStringList UnknownRecipients;                  // messages an earlier run left on their way, not asked about
        QStringList ResendKeys;                         // messages left on their way that the user let go again
        QStringList KeptKeys;                           // and those the user kept back
    };
    static RunState& Run();

    // Counts one item of the run that could not be sent and logs what it was and why. Never raises.
    static void NoteFailedItem(const QString& what, const QString& reason);
    // A message that an earlier run left on its way (MailingJournal) and that the user did not let go
    // again: not sent, logged, and its recipient named at the end of the run unless the user was asked
    // about it. Its journal entry stays, so that the next run asks again. Never raises.
    static void NoteFateUnknown(const QString& recipient, const QString& key);
    // Before an e-mail run sends: the recipients of the rows (with an address, a subject and a letter)
    // whose messages an earlier run left on their way are listed in one question, "These recipients
    // may already have it: send again?"; Yes lets them go (ResendKeys), No keeps them back (KeptKeys).
    // Gives the number of those rows that will not be sent: kept back now or by an earlier answer of
    // the run.
    static long AskAboutMessagesOnTheirWay(const std::shared_ptr<DB_Object>& typeTable);

    // ---- Channels and template set-ups, one entry each: the runs below unless a test installs its own
    using PrintChannel = std::function<void(const std::shared_ptr<DB_Object>& typeTable, const QString& typeText,
                                            const OP_ExpressionsPtr& sort, const OP_DescriptionPtr& desc)>;
    using FaxChannel = std::function<void(const std::shared_ptr<DB_Object>& typeTable, const QString& typeText)>;
    using EmailChannel = std::function<void(const std::shared_ptr<DB_Object>& typeTable, const QString& typeText,
                                            const OP_DescriptionPtr& desc)>;
    using LabelsSetup = std::function<void(const QString& templateFile, const OP_DescriptionPtr& desc)>;
    using MergeSetup = std::function<void(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fixed)>;
    struct Entries {
        PrintChannel MailOut;
        FaxChannel FaxOut;
        EmailChannel EmailOut;
        LabelsSetup SetupMailingLabels;
        MergeSetup SetupMailMerge;
    };
    static Entries& entries();
    // Back to the built-in entries (tests).
    static void resetEntries();

    // ---- Paths and files
    // "$AppPath" (any case) becomes the program folder; blank gives ""; "\" is taken as "/"; a path
    // beginning with "/" stays as it is; any other is placed below the named global "FileRefArea"
    // (91 when it is missing), or below the program folder when that area is empty (absolute file
    // references) or lacks the file while the program folder has it (the shipped Templates). A
    // document of the program folder of which the user keeps an own copy (TemplateSetup::OwnDocument)
    // is that copy. No containment check here: the channels check what they open.
    static QString ResolvePath(const QString& path);
    // The resolved path of a run's document when it is a file; else raises 18607 ("File ... not found")
    // from source.
    static QString ExistingDocument(const QString& document, const QString& source);
    // The lines of a text file (read by the system's text rules: UTF-8, stray bytes as Windows-1252, UTF-16
    // after its byte-order mark), each followed by CR LF. 53 for a missing file.
    static QString ReadTextFile(const QString& path);
    // The distribution list file of this user: "CustomerList.txt" in the per-user work folder (not the
    // shared program folder). Raises 76 naming the folder when there is none.
    static QString ListFilePath();
    // Copies with the status "Copied <n%> of <source>" after each full block, letting events through.
    static void CopyFileWithProgress(const QString& source, const QString& target);

    // Deletes a working copy of a letter: the files of its picture folder ("<path without extension>_files"),
    // the folder, then "<base>.htm", "<base>.html", the path itself and "<path>.txt". Stays in the
    // working copy's folder: links are removed as links, never followed. Never fails.
    static void RemoveWorkCopy(const QString& path);

    // Counts one item sent and records it when the row has a subject: a new communication through the
    // run's communication editor ("DONE", Com_Date, Com_Start, Com_End, then the row's members by
    // name), or, for a mailing over communications, an UPDATE of that communication, its key written
    // as a literal of its type; the UPDATE is skipped when the object has none of its fields.
    static void TrackComms(const std::shared_ptr<QX_DataMembers>& row);
    // An e-mail kept in `folder` because nothing is set up to send it: counted as kept, not sent, and
    // recorded as TrackComms does but as a communication still "TO DO"; a communication the mailing
    // went to is left as it is.
    static void TrackKept(const std::shared_ptr<QX_DataMembers>& row, const QString& folder);

    // ---- The distribution list
    // Trimmed; "#" -> "M_", " " -> "_"; then "/", "(", ")", "-", ".", "," and ";" removed. Case stays.
    static QString MergeFieldName(const QString& caption);
    static QString CreateCaptionLine(const std::shared_ptr<QX_IRecordset>& rs);
    static QString CreateDataLine(const std::shared_ptr<QX_IRecordset>& rs);
    // The whole list of the object's rows into the file that fileSpec's first argument names; with a
    // limit, at most limit + 1 data lines. A file that cannot be created ends it silently.
    static void WriteDistributionList(const std::shared_ptr<DB_Object>& dbo, const OP_ExpressionPtr& fileSpec,
                                      std::optional<int> limit = std::nullopt);
    // The list file created for the printing run; 17070, 17076 or 17000 + n (source "Mail Merge") with
    // the three-line message when it cannot be created.
    static std::shared_ptr<UnicodeTextStream> OpenListFile(FileSystemObject& fso, const QString& path);

    // ---- The merge table and the run
    // desc and settings are replaced by their normalised forms. Raises 18701 / 18702 before anything is
    // extracted.
    static std::shared_ptr<DB_Object> PrepareDataForMerge(OP_DescriptionPtr& desc, const OP_ExpressionsPtr& filter,
                                                          OP_ExpressionsPtr& settings);
    // The mailing: each communication type's rows to its channel. Ends with "Done!" when anything was
    // sent (followed by how many went each way when they went more than one way or some were passed
    // over), or "No document was made: " and why when no row reached a channel.
    static void MailMerge(OP_DescriptionPtr desc, const OP_ExpressionsPtr& filter, OP_ExpressionsPtr settings);

    // ---- The print run (the entry MailOut of the channels)
    // Prints ("Envelope", "Label", "Mail-Out") or previews ("Word Preview") the type table's rows:
    // consecutive rows naming the same document (any case) are one run, merged with it over the list
    // file. A printed run's rows are recorded as sent once its letters printed; a preview records
    // nothing. An enquiry with nested enquiries goes to MailOutNested.
    static void MailOut(const std::shared_ptr<DB_Object>& typeTable, const QString& typeText, const OP_ExpressionsPtr& sort,
                        const OP_DescriptionPtr& desc);
    // Merges the document (named as the rows hold it) with the rows now in the list file; prints the
    // result (PDF through the link's renderer, on the ini's "Printer" or the default printer) or, for
    // a preview, saves it under a new name in this user's work folder and shows it. printFolder takes
    // the printed run's files.
    static void MailOutFromFiles(WordLink& link, const QString& document, bool preview, bool labels,
                                 const QString& printFolder = QString());
    // One letter per row with the rows of each nested enquiry filled into the template's table.
    static void MailOutNested(const std::shared_ptr<DB_Object>& typeTable, const QString& typeText,
                              const OP_ExpressionsPtr& sort, const OP_DescriptionPtr& desc);
    // The first row (from 1) of the table holding a cell that shows exactly one merge field named
    // after a caption of the header line; 0 when none.
    static short FindRowToMerge(const office::DocxTable& table, const QString& headerLine);
    static bool CheckRow(const office::DocxTable& table, int row, const QString& headerLine);
    // Merges the document over the list file at dataSource as the given main document type; a labels
    // document has its first label propagated. Raises 19101 when the merge gives no document.
    static std::unique_ptr<office::DocxDocument> JustMerge(office::DocxDocument& document, short mainDocumentType,
                                                           const QString& dataSource);

    // ---- The e-mail run (the entry EmailOut of the channels)
    // Confirms the number of messages (attachments outside the file areas or unreadable listed in the
    // question), hands a nested enquiry to MailOutNested, else sends each document to its rows.
    // 15131 / 15132 for a table without "email" / "subject"; 18000 when not confirmed.
    static void EmailOut(const std::shared_ptr<DB_Object>& typeTable, const QString& typeText, const OP_DescriptionPtr& desc);
    // The SMTP sender when the setting EmailServer is set, else the local mail system.
    static void EmailOutDocument(const std::shared_ptr<DB_Object>& rows, const QString& typeText, const QString& document);
    static void EmailViaSMTP(const std::shared_ptr<DB_Object>& rows, const QString& typeText, const QString& document);
    static void EmailViaOutlook(const std::shared_ptr<DB_Object>& rows, const QString& typeText, const QString& document);

    // ---- Template set-up (the entries SetupMailMerge and SetupMailingLabels of the channels)
    // A letter template over a sample of the enquiry: the document named by the fixed item
    // "MsgDocument" (no dialog) or chosen in the save dialog; 18500 without records, 32755 when the
    // dialog is cancelled, 18505 for a chosen file outside the file-reference area.
    static void SetupMailMerge(OP_DescriptionPtr desc, const OP_ExpressionsPtr& fixed);
    // The same for labels; the document always comes from the save dialog unless templateFile names it.
    static void SetupMailingLabels(const QString& templateFile, OP_DescriptionPtr desc);

    // ---- The fax run (the entry FaxOut of the channels)
    // Confirms the number of faxes, then faxes each document to its rows. 15131 for a table without
    // "Fax"; 18000 when not confirmed; nothing at all when no row has a fax number and a document.
    static void FaxOut(const std::shared_ptr<DB_Object>& typeTable, const QString& typeText);
    // One document to the rows of its table: 18607 for a missing letter, 16500 without a fax service.
    static void FaxOutDocument(const std::shared_ptr<DB_Object>& rows, const QString& typeText, const QString& document);
    // One rendered fax (a PDF) to the row: through sendfax (FaxXP) or into the spool folder (Fax2000).
    static void FaxXP(const QString& faxFile, const std::shared_ptr<QX_DataMembers>& row);
    static void Fax2000(const QString& faxFile, const std::shared_ptr<QX_DataMembers>& row);
};

}  // namespace CBkMailMerge
