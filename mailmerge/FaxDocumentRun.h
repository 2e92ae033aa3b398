// One letter document of a fax mailing: the letter saved once as HTML in a private folder of the run,
// then per row its own HTML file with the row's fields filled in, rendered to its own PDF and handed
// to the fax service: HylaFAX sendfax (called by argument vector) or a spool folder (a PDF and a job
// file per row, the job renamed into place last). A row's files are removed once the service has
// taken them, so no recipient can ever get the letter of another. Each row's failure is its own:
// counted, logged, and the next row goes on.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class DB_Object;
class QX_DataMembers;
class QX_IRecordset;

namespace rt {
class Variant;
}

namespace CBkMailMerge {

class FaxDocumentRun {
public:
    // The sender and receipt settings of the ini section "Fax", read at each fax.
    struct Settings {
        QString prefix;          // "My prefix", trimmed
        QString tsid;            // "TSID"
        QString senderName;      // "Sender Name"
        QString senderCompany;   // "Sender Company"
        QString senderFax;       // "Sender Fax"
        QString receiptAddress;  // "ReceiptAddress"; blank asks for no receipt
        static Settings Read();
        int receiptType() const;  // 0 without a receipt address, else 1
    };
    enum class Service { None, SendFax, Spool };

    FaxDocumentRun(QString typeText, QString document);
    ~FaxDocumentRun();
    FaxDocumentRun(const FaxDocumentRun&) = delete;
    FaxDocumentRun& operator=(const FaxDocumentRun&) = delete;

    // The service of this machine: sendfax (the ini "Fax" key "SendFax", else "sendfax" on PATH) before
    // a spool folder (key "SpoolFolder", an existing folder); None without either.
    static Service DetectService();
    static QString SendFaxProgram();
    static QString SpoolFolder();
    // Error 16500 for a machine without a fax service: a text that says which key of the section
    // [Fax] of the settings file to set, or what is wrong with the one that is set.
    [[noreturn]] static void RaiseNoService(const QString& source);

    // The letter resolved (18607 "File <path> not found"), 16500 when no fax service is there, then
    // the letter saved as HTML in the run's folder.
    void Prepare();
    Service service() const { return service_; }
    // Status "Submitting fax #n to <fax>", the row's HTML, its PDF, the submission and the delivery
    // record. A stop of the user passes over the rest of the rows.
    void SendRows(const std::shared_ptr<QX_IRecordset>& rs);
    // The row's filled HTML body written to its own file in the run's folder and rendered to a PDF
    // beside it; returns the PDF's path. Raises on failure (the HTML file is gone then).
    QString RenderRow(const QX_DataMembers& row, int position);

    // The trimmed number with a leading prefix (any case) and the blanks after it removed.
    static QString FaxNumber(const QString& prefix, const rt::Variant& fax);
    // Only digits, blanks and + ( ) -, at least one digit, not beginning with "-".
    static bool NumberAcceptable(const QString& number);
    // No control characters and not beginning with "-".
    static bool TextAcceptable(const QString& text);
    // "*", or the row's non-Null "Contact_Name".
    static QString RecipientName(const QX_DataMembers& row);
    // The argument vector of sendfax for one fax; raises 5 with the reason for a number or text that
    // may not be handed on.
    static QStringList SendFaxArguments(const QString& number, const QString& recipient, const Settings& settings,
                                        const QString& pdf);
    // The job file's lines (key=value, LF) for one fax; raises 5 as SendFaxArguments does.
    static QByteArray SpoolJob(const QString& number, const QString& recipient, const Settings& settings,
                               const QString& documentName);

    const QString& folder() const { return folder_; }
    const QString& htmlBody() const { return html_; }

private:
    QString type_;
    QString document_;
    QString folder_;
    QString workCopy_;
    QString html_;
    Service service_ = Service::None;
};

}  // namespace CBkMailMerge
