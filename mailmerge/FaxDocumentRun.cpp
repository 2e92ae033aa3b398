/*
 * Turns one letter document into a PDF per record and hands each PDF to sendfax or to a spool
 * folder. Prepare must run before SendRows: it chooses the service, makes the run folder and fills
 * html_, from which RenderRow builds the page of a row. SendRows walks the recordset and passes
 * each PDF to modMailMerge::FaxXP or modMailMerge::Fax2000, according to service_. The static
 * functions for numbers, names, arguments and job lines use only what they are given, not the
 * state of the run. The destructor has the run folder removed, so the rendered faxes don't outlive
 * the object.
 */
#include "mailmerge/FaxDocumentRun.h"

#include "common/Proc.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Lib2.h"
#include "mailmerge/EmailSettings.h"
#include "mailmerge/MessageBody.h"
#include "mailmerge/WordLink.h"
#include "mailmerge/modMailMerge.h"
#include "platform/office/DocRenderer.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Variant.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace CBkMailMerge {

namespace {

const QString kFaxRunSource = QStringLiteral("CBkMailMerge");
const QString kFaxSection = QStringLiteral("Fax");

// A missing member, Null and Empty all become an empty string, so the caller can put the result
// into a status or log line without a check of its own.
QString faxRunValueText(const std::shared_ptr<QX_DataMember>& member)
{
    if (!member)
        return QString();
    const rt::Variant value = member->Value();
    return value.isNull() || value.isEmpty() ? QString() : value.toString();
}

// Makes a refused or foreign value fit to quote in an error or log line: at most 100 characters,
// with a tab or line feed shown as "?", so that "12", tab, "34" reads "12?34".
QString faxRunPrintable(const QString& text)
{
    QString out = text.left(100);
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    return out;
}

// A value of the job file or an argument: refused with the reason when it may not be handed on.
void faxRunCheckText(const char* what, const QString& text)
{
    if (!FaxDocumentRun::TextAcceptable(text))
        rt::raise(5, kFaxRunSource, QStringLiteral("the %1 \"%2\" holds control characters or begins with \"-\"")
                                        .arg(QLatin1String(what), faxRunPrintable(text)));
}

}  // namespace

FaxDocumentRun::Settings FaxDocumentRun::Settings::Read()
{
    Settings s;
    // Only the prefix is trimmed here. The other values keep their blanks, and SendFaxArguments
    // trims the sender name and the receipt address itself.
    s.prefix = Proc::ReadIni(QStringLiteral("My prefix"), kFaxSection).trimmed();
    s.tsid = Proc::ReadIni(QStringLiteral("TSID"), kFaxSection);
    s.senderName = Proc::ReadIni(QStringLiteral("Sender Name"), kFaxSection);
    s.senderCompany = Proc::ReadIni(QStringLiteral("Sender Company"), kFaxSection);
    s.senderFax = Proc::ReadIni(QStringLiteral("Sender Fax"), kFaxSection);
    s.receiptAddress = Proc::ReadIni(QStringLiteral("ReceiptAddress"), kFaxSection);
    return s;
}

int FaxDocumentRun::Settings::receiptType() const
{
    // SendFaxArguments and SpoolJob both ask this method instead of testing the address
    // themselves, so the receipt flag and the address they write agree.
    return Proc::IsBlank(rt::Variant(receiptAddress), Proc::Flavour::Contacts) ? 0 : 1;
}

FaxDocumentRun::FaxDocumentRun(QString typeText, QString document) : type_(std::move(typeText)), document_(std::move(document)) {}

FaxDocumentRun::~FaxDocumentRun()
{
    // folder_ stays empty until Prepare has made the folder, so a run that failed before that has
    // nothing to remove.
    if (!folder_.isEmpty())
        MessageBody::RemoveRunFolder(folder_);
}

QString FaxDocumentRun::SendFaxProgram()
{
    const QString named = Proc::ReadIni(QStringLiteral("SendFax"), kFaxSection).trimmed();
    if (!named.isEmpty()) {
        // A key that is set but unusable gives an empty result and does not fall back to PATH. A
        // bare "sendfax" in the key is refused as well, because it is not an absolute path.
        const QFileInfo info(named);
        return info.isAbsolute() && info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(QStringLiteral("sendfax"));
}

QString FaxDocumentRun::SpoolFolder()
{
    const QString named = Proc::ReadIni(QStringLiteral("SpoolFolder"), kFaxSection).trimmed();
    if (named.isEmpty())
        return QString();
    const QFileInfo info(named);
    // A relative folder is refused, since its meaning would change with the working directory.
    return info.isAbsolute() && info.isDir() ? info.absoluteFilePath() : QString();
}

void FaxDocumentRun::RaiseNoService(const QString& source)
{
    const QString file = EmailSettings::SettingsFile();
    // The raw keys are read again because SendFaxProgram and SpoolFolder return an empty string
    // both for a key that is not set and for one that is wrong; only the raw text tells the two
    // apart.
    const QString sendFax = Proc::ReadIni(QStringLiteral("SendFax"), kFaxSection).trimmed();
    const QString spool = Proc::ReadIni(QStringLiteral("SpoolFolder"), kFaxSection).trimmed();
    QString text;
    // SendFax is looked at first, so when both keys are wrong the message names SendFax alone.
    if (!sendFax.isEmpty())
        text = QX_Lib2::FormatString(QStringLiteral("The fax program %s1 named by SendFax in the section [Fax] of %s2 is not a program "
                                                    "that can be started. Name the full path of HylaFAX's sendfax there."),
                                     {rt::Variant(sendFax), rt::Variant(Proc::IniFileHolding(QStringLiteral("SendFax"), kFaxSection))});
    else if (!spool.isEmpty())
        text = QX_Lib2::FormatString(QStringLiteral("The fax spool folder %s1 named by SpoolFolder in the section [Fax] of %s2 does "
                                                    "not exist. Name an existing folder by its full path."),
                                     {rt::Variant(spool), rt::Variant(Proc::IniFileHolding(QStringLiteral("SpoolFolder"), kFaxSection))});
    else
        text = QX_Lib2::FormatString(QStringLiteral("No fax service is set up. Install HylaFAX (its sendfax program), or in the "
                                                    "section [Fax] of %s1 set SendFax to the path of sendfax or SpoolFolder to a "
                                                    "folder that takes the faxes as PDF files with a job file each."),
                                     {rt::Variant(file)});
    rt::raise(16500, source, text);
}

FaxDocumentRun::Service FaxDocumentRun::DetectService()
{
    // An unusable SendFax key does not end the search: a valid SpoolFolder is still taken.
    // RaiseNoService is reached only when both fail.
    if (!SendFaxProgram().isEmpty())
        return Service::SendFax;
    if (!SpoolFolder().isEmpty())
        return Service::Spool;
    return Service::None;
}

void FaxDocumentRun::Prepare()
{
    // The document and the service are checked before Word is started, so a wrong path or a
    // machine without a fax service fails early and leaves no folder behind.
    const QString path = modMailMerge::ExistingDocument(document_, kFaxRunSource);
    service_ = DetectService();
    if (service_ == Service::None)
        RaiseNoService(kFaxRunSource);
    Proc::WriteLog(service_ == Service::SendFax ? QStringLiteral("Fax through sendfax") : QStringLiteral("Fax through the spool folder"));
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(QStringLiteral("Invoking MS-Word"), false);
    WordLink link;
    link.StartWord();
    link.ad = link.OpenTemplate(path);
    // The working copy goes into a new folder of this run: no letter can ever be its working copy,
    // and no other user can read the faxes of this run.
    folder_ = MessageBody::MakeRunFolder();
    if (folder_.isEmpty())
        rt::raise(76, kFaxRunSource, QStringLiteral("Path not found: no work folder for this user"));
    workCopy_ = MessageBody::WorkCopyPath(folder_, QFileInfo(path).fileName(), QStringLiteral(".htm"));
    // The body is kept in memory as the pattern for all rows. The working copy stays on disk for
    // the pictures that belong to it.
    html_ = MessageBody::ExtractBodies(link, workCopy_).html;
    // Word is let go before the first row is sent, because the rows are filled from html_ alone.
    link.Release();
}

QString FaxDocumentRun::RenderRow(const QX_DataMembers& row, int position)
{
    // Beside the working copy, so that its picture folder is found by the same relative references.
    const QString base = folder_ + QStringLiteral("/fax-%1").arg(position, 4, 10, QLatin1Char('0'));
    // Position 7 gives fax-0007.htm and fax-0007.pdf. Four digits are the least width, not a
    // limit: position 12345 gives fax-12345.
    const QString htmlFile = base + QStringLiteral(".htm");
    const QString pdf = base + QStringLiteral(".pdf");
    QFile out(htmlFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        rt::raise(75, kFaxRunSource, QStringLiteral("Path/File access error: ") + htmlFile);
    // UTF-8 with its byte order mark: the renderer reads the encoding from it.
    out.write("\xEF\xBB\xBF");
    out.write(MessageBody::SubstituteFields(html_, row, true).toUtf8());
    out.write("\r\n");
    // The explicit flush makes a full disk show up here, since close() ignores errors from its own
    // flush. The error state also covers the writes before it.
    const bool written = out.flush() && out.error() == QFileDevice::NoError;
    out.close();
    if (!written) {
        QFile::remove(htmlFile);
        rt::raise(75, kFaxRunSource, QStringLiteral("Path/File access error: ") + htmlFile);
    }
    // Whatever goes wrong in here, both files of the row are removed before the error goes on. The
    // missing converter is raised inside the block for the same reason.
    try {
        const auto renderer = office::DocRenderer::installed();
        if (!renderer)
            rt::raise(15121, kFaxRunSource, QStringLiteral("No document converter"));
        renderer->convert(htmlFile, pdf);
    } catch (...) {
        QFile::remove(htmlFile);
        QFile::remove(pdf);
        throw;
    }
    QFile::remove(htmlFile);
    // A converter that returns normally but leaves no PDF still counts as a failure, so SendRows
    // is not given a path without a file.
    if (!QFileInfo(pdf).isFile())
        rt::raise(15121, kFaxRunSource, QStringLiteral("The fax of row %1 was not rendered").arg(position));
    return pdf;
}

void FaxDocumentRun::SendRows(const std::shared_ptr<QX_IRecordset>& rs)
{
    const auto app = QX_LibGlobals::QX_Application();
    while (!rs->Eof()) {
        const auto row = rs->Fields();
        // Read before the row itself is tested, so that the status line and the note of a failure
        // can name the number whenever there is one.
        const QString fax = faxRunValueText(row ? row->item("Fax") : nullptr);
        // Declared outside the try block so that the handler can delete the PDF when the
        // submission fails. It is still empty when RenderRow raised, which has then removed its
        // own files.
        QString pdf;
        bool sent = false;
        try {
            if (app) {
                app->ReportStatus(QStringLiteral("Submitting fax #") + QString::number(rs->AbsolutePosition()) + QStringLiteral(" to ") + fax,
                                  true);
                // A stop of the user can surface here as error 18000, before any work is spent on
                // the row.
                app->CheckEvents();
            }
            // Raised inside the try block, so a missing row is noted as a failed item and the loop
            // goes on to the next one.
            if (!row)
                rt::raise(rt::errObjectNotSet, kFaxRunSource, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
            pdf = RenderRow(*row, int(rs->AbsolutePosition()));
            // Prepare raises when there is no service, so after it the other branch means the
            // spool folder.
            if (service_ == Service::SendFax)
                modMailMerge::FaxXP(pdf, row);
            else
                modMailMerge::Fax2000(pdf, row);
            // Set only after the submission returned. It keeps the delivery record out of this try
            // block, where an error would report a fax that has gone out as failed.
            sent = true;
        } catch (const rt::RuntimeError& e) {
            if (!pdf.isEmpty())
                QFile::remove(pdf);
            // A stop passes over the rest of this document's rows.
            if (e.number() == 18000)
                break;
            modMailMerge::NoteFailedItem(QStringLiteral("Fax to \"%1\"").arg(fax.left(100)), e.description());
        }
        if (sent) {
            // The service has taken it: sendfax returned, or the job is in the spool.
            QFile::remove(pdf);
            // The fax can't be taken back at this point, so an error while recording it is logged
            // and not counted as a failed item. Reporting it as failed could lead someone to send
            // it twice.
            try {
                modMailMerge::TrackComms(row);
            } catch (const rt::RuntimeError& e) {
                if (e.number() == 18000)
                    break;
                Proc::WriteLog(QStringLiteral("Fax to \"%1\" sent but not recorded: %2").arg(faxRunPrintable(fax), e.description()));
            }
        }
        // Reached after success and after failure alike. Only a stop leaves the loop without
        // moving on; skipping this step in another case would repeat the same row forever.
        rs->MoveNext();
    }
    // Clears the status line, also after a stop.
    if (app)
        app->ReportStatus(QString(), false);
}

QString FaxDocumentRun::FaxNumber(const QString& prefix, const rt::Variant& fax)
{
    QString number = fax.isNull() || fax.isEmpty() ? QString() : fax.toString().trimmed();
    const QString p = prefix.trimmed();
    // The prefix is taken off once, not repeatedly: with prefix "0" the number "0049 30" becomes
    // "049 30". With prefix "9-" the text " 9- 555 1234" is trimmed, loses two characters and ends
    // as "555 1234".
    if (!p.isEmpty() && number.startsWith(p, Qt::CaseInsensitive))
        number = number.mid(p.size()).trimmed();
    return number;
}

bool FaxDocumentRun::NumberAcceptable(const QString& number)
{
    // A leading "-" would let sendfax take the value for an option.
    if (number.isEmpty() || number.startsWith(QLatin1Char('-')))
        return false;
    bool digit = false;
    for (const QChar c : number) {
        // The comparison admits ASCII digits only, where QChar::isDigit would also accept those of
        // other scripts. "+49 (30) 555-12" passes, "( )" fails for want of a digit, and "@" is
        // refused, so a number can't bring a name part of its own into the "-d" value.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = true;
        else if (!QStringLiteral(" +()-").contains(c))
            return false;
    }
    return digit;
}

bool FaxDocumentRun::TextAcceptable(const QString& text)
{
    // Empty text passes, since neither this test nor the loop finds anything to refuse.
    if (text.startsWith(QLatin1Char('-')))
        return false;
    // The control category covers tab, CR, LF and U+0080 to U+009F. The line and paragraph
    // separators belong to other Unicode categories and have to be named.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    return true;
}

QString FaxDocumentRun::RecipientName(const QX_DataMembers& row)
{
    const auto contact = row.item("Contact_Name");
    // An empty name that is not Null is returned as it is; SendFaxArguments treats it like "*" and
    // passes the number alone.
    if (contact && !contact->Value().isNull())
        return contact->Value().toString();
    return QStringLiteral("*");
}

QStringList FaxDocumentRun::SendFaxArguments(const QString& number, const QString& recipient, const Settings& settings,
                                             const QString& pdf)
{
    // Checked here although callers may have checked already, because this is the last place
    // before the text becomes part of a command line.
    if (!NumberAcceptable(number))
        rt::raise(5, kFaxRunSource, QStringLiteral("\"%1\" is no fax number").arg(faxRunPrintable(number)));
    faxRunCheckText("recipient name", recipient);
    QStringList args;
    // "[name@]number"; "*" stands for no name.
    args << QStringLiteral("-d") << (recipient == QLatin1String("*") || recipient.isEmpty() ? number : recipient + QLatin1Char('@') + number);
    if (!settings.tsid.isEmpty()) {
        faxRunCheckText("TSID", settings.tsid);
        args << QStringLiteral("-S") << settings.tsid;
    }
    QString from = settings.senderName.trimmed();
    if (settings.receiptType() == 1) {
        const QString address = settings.receiptAddress.trimmed();
        // The address is checked by itself first: once it stands behind a name, a leading "-"
        // would no longer be at the start of the joined text and would pass the check below.
        faxRunCheckText("receipt address", address);
        from = from.isEmpty() ? address : from + QStringLiteral(" <") + address + QLatin1Char('>');
    }
    if (!from.isEmpty()) {
        faxRunCheckText("sender name", from);
        args << QStringLiteral("-f") << from;
    }
    // One of the two is passed in either case, so whether a notice is mailed does not depend on
    // the defaults of sendfax.
    args << (settings.receiptType() == 1 ? QStringLiteral("-D") : QStringLiteral("-N"));
    // A path that begins with "/" can't be read as an option and doesn't depend on the working
    // directory of the started program.
    if (!pdf.startsWith(QLatin1Char('/')))
        rt::raise(5, kFaxRunSource, QStringLiteral("the fax file is no absolute path"));
    args << pdf;
    return args;
}

QByteArray FaxDocumentRun::SpoolJob(const QString& number, const QString& recipient, const Settings& settings,
                                    const QString& documentName)
{
    if (!NumberAcceptable(number))
        rt::raise(5, kFaxRunSource, QStringLiteral("\"%1\" is no fax number").arg(faxRunPrintable(number)));
    // The order here is the order of the lines in the job. Empty values are written too, as in
    // "tsid=", so a job has the same nine keys whatever is set.
    const struct {
        const char* key;
        QString value;
    } lines[] = {
        {"number", number},
        {"recipient", recipient},
        {"tsid", settings.tsid},
        {"sender_name", settings.senderName},
        {"sender_company", settings.senderCompany},
        {"sender_fax", settings.senderFax},
        {"receipt_type", QString::number(settings.receiptType())},
        {"receipt_address", settings.receiptType() == 1 ? settings.receiptAddress.trimmed() : QString()},
        {"document", documentName},
    };
    QByteArray job;
    // A line break inside a value would start a line of its own: "x", LF, "number=1" would add a
    // second number. Such a value raises before any part of the job is returned.
    for (const auto& line : lines) {
        // One line per value: no control characters (a value may begin with "-" here).
        if (!FaxDocumentRun::TextAcceptable(QString(line.value).remove(0, line.value.startsWith(QLatin1Char('-')) ? 1 : 0)))
            rt::raise(5, kFaxRunSource, QStringLiteral("the %1 \"%2\" holds control characters").arg(QLatin1String(line.key), faxRunPrintable(line.value)));
        // Values are not escaped. A reader has to split at the first "=", since the keys hold none
        // but a value may.
        job += QByteArray(line.key) + '=' + line.value.toUtf8() + '\n';
    }
    return job;
}

}  // namespace CBkMailMerge
