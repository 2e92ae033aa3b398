// One letter document of an e-mail mailing: the letter made into its bodies once (HTML with its
// pictures as "cid:" parts, and text) in a private folder of the run, then one message per row sent
// through a transport. Each row's failure is its own: the row is counted as not sent and logged with
// its reason, and the next row goes on; a stop of the user ends the whole run.
#pragma once

#include "mailmerge/EmailMessage.h"
#include <QString>
#include <QStringList>
#include <memory>

class DB_Object;
class QX_DataMembers;
class QX_IRecordset;

namespace CBkMailMerge {

class EmailTransport;

class EmailDocumentRun {
public:
    EmailDocumentRun(QString typeText, QString document);
    ~EmailDocumentRun();
    EmailDocumentRun(const EmailDocumentRun&) = delete;
    EmailDocumentRun& operator=(const EmailDocumentRun&) = delete;

    // "HTML Email", or any type but "Plain-text Email".
    bool html() const;
    // The letter through the word processor link: its path resolved (18607 "File <path> not found"),
    // saved as HTML and text in the run's folder, the pictures that the HTML references by the
    // working copy's picture folder embedded unless their extension is excluded.
    void Prepare(const QStringList& excludedExtensions);
    // The rows of a table object as a record set from its first row, or a record set handed in on
    // its one row (single). Raises 15131 for rows without "email" when checkEmail, 15132 "Email
    // subject not specified" for rows without "subject".
    static std::shared_ptr<QX_IRecordset> Rows(const std::shared_ptr<DB_Object>& rows, bool& single, bool checkEmail);
    // One message per row (or only the current row), status "Sending letter #n" before each; a sent
    // message is recorded at once (modMailMerge::TrackComms), one the transport keeps as kept
    // (modMailMerge::TrackKept).
    void SendRows(const std::shared_ptr<QX_IRecordset>& rs, bool single, EmailTransport& transport, const QString& from);
    // The row's message. Raises 5 with the reason for an attachment that may not be sent.
    EmailMessage MessageFor(const QX_DataMembers& row, const QString& from) const;
    // The name of the row's message in the mailing journal: the recipients' entity and the row's key,
    // its address, its subject and the letter the row names (document when it names none), so that
    // the same row of the same mailing has the same name in every run, the per-record merge's too.
    static QString JournalKey(const QX_DataMembers& row, const QString& entity, const QString& document);

    // The attachment as a file that may be sent: a readable regular file (reason set otherwise); with
    // the named global "FileRefArea" set, inside it or the program folder (inside false otherwise).
    static bool AttachmentReadable(const QString& path, QString* reason = nullptr);
    static bool AttachmentInsideAreas(const QString& path);

    // What Prepare made (tests).
    const QString& htmlBody() const { return html_; }
    const QString& textBody() const { return text_; }
    const QStringList& pictures() const { return pictures_; }

private:
    QString type_;
    QString document_;
    QString folder_;
    QString html_;
    QString text_;
    QStringList pictures_;  // full paths
};

}  // namespace CBkMailMerge
