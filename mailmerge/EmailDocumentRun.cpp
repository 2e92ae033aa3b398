/*
 * Turns one letter document into message bodies and sends one message per row of a record set.
 * Prepare has to run before SendRows or MessageFor, because it leaves behind the bodies and
 * picture paths that MessageFor fills in for a row. SendRows takes the record set that Rows
 * returns, builds a row's message, asks the journal about it, passes the MIME bytes to the
 * transport and then records the outcome. The run folder holds the pictures that Build reads again
 * for each message, so the object must live until sending is over.
 */
#include "mailmerge/EmailDocumentRun.h"

#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "mailmerge/EmailTransport.h"
#include "mailmerge/MailingJournal.h"
#include "mailmerge/MessageBody.h"
#include "mailmerge/WordLink.h"
#include "mailmerge/modGlobals.h"
#include "mailmerge/modMailMerge.h"
#include "platform/office/DocxDocument.h"
#include "platform/runtime/RuntimeError.h"
#include <QFileInfo>
#include <QScopeGuard>

namespace CBkMailMerge {

namespace {

const QString kEmailRunSource = QStringLiteral("CBkMailMerge");

// A missing member, a null and an empty value all become an empty string, so callers can pass the
// result of item() without checking it first.
QString emailRunValueText(const std::shared_ptr<QX_DataMember>& member)
{
    if (!member)
        return QString();
    const rt::Variant value = member->Value();
    return value.isNull() || value.isEmpty() ? QString() : value.toString();
}

}  // namespace

EmailDocumentRun::EmailDocumentRun(QString typeText, QString document) : type_(std::move(typeText)), document_(std::move(document)) {}

EmailDocumentRun::~EmailDocumentRun()
{
    // The folder name is empty until Prepare has obtained a folder, so a run that never got one
    // removes nothing. A Prepare that raises later still has its folder removed here.
    if (!folder_.isEmpty())
        MessageBody::RemoveRunFolder(folder_);
}

bool EmailDocumentRun::html() const { return type_.compare(QLatin1String("Plain-text Email"), Qt::CaseInsensitive) != 0; }

void EmailDocumentRun::Prepare(const QStringList& excludedExtensions)
{
    const QString path = modMailMerge::ExistingDocument(document_, kEmailRunSource);
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(QStringLiteral("Invoking MS-Word"), false);
    WordLink link;
    link.StartWord();
    if (link.WordVersion < 9 && html())
        rt::raise(18301, kEmailRunSource, QStringLiteral("HTML emailing requries Word 2000 or later"));
    link.ad = link.OpenTemplate(path);
    // The working copy goes into a new folder of this run: no letter can ever be its working copy.
    folder_ = MessageBody::MakeRunFolder();
    // The destructor has nothing to remove in this case, because the name stays empty.
    if (folder_.isEmpty())
        rt::raise(76, kEmailRunSource, QStringLiteral("Path not found: no work folder for this user"));
    const QString letterName = QFileInfo(path).fileName();
    const QString workCopy = MessageBody::WorkCopyPath(folder_, letterName, QStringLiteral(".htm"));
    const MessageBody::Bodies bodies = MessageBody::ExtractBodies(link, workCopy);
    link.Release();
    text_ = bodies.text;
    // Pairs are reduced to CR before CR is widened, otherwise an existing CR LF would end up with
    // two line ends. For example "a\r\nb\rc" becomes "a\rb\rc" and then "a\r\nb\r\nc".
    text_.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text_.replace(QLatin1Char('\r'), QLatin1String("\r\n"));
    QStringList relative;
    // A version of 0 gets this far only for plain-text mail, since the check above stops an HTML
    // run below 9; it is passed on as 11.
    html_ = MessageBody::EmbedPictures(bodies.html, letterName, link.WordVersion ? link.WordVersion : 11, excludedExtensions,
                                       folder_, relative);
    // EmbedPictures reports names relative to the run folder, while Build opens files by path, so
    // the full paths are kept.
    pictures_.clear();
    for (const QString& r : relative)
        pictures_ << folder_ + QLatin1Char('/') + r;
}

std::shared_ptr<QX_IRecordset> EmailDocumentRun::Rows(const std::shared_ptr<DB_Object>& rows, bool& single, bool checkEmail)
{
    // The cast decides the mode: an object that already is a record set is used on its present
    // row, and anything else is converted through the open database. A null argument fails the
    // cast too and raises errObjectNotSet.
    std::shared_ptr<QX_IRecordset> rs = std::dynamic_pointer_cast<QX_IRecordset>(rows);
    single = rs != nullptr;
    if (!rs) {
        const auto db = QX_LibGlobals::DB_Database();
        if (!db || !rows)
            rt::raise(rt::errObjectNotSet, kEmailRunSource, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
        rs = std::dynamic_pointer_cast<QX_IRecordset>(db->toDBObject(rows, QStringLiteral("QX_RecordSet"), QString()));
        if (!rs)
            rt::raise(rt::errObjectNotSet, kEmailRunSource, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
    }
    const auto fields = rs->Fields();
    // The address field is tested before the subject field, so rows that lack both are reported
    // with 15131.
    if (checkEmail && (!fields || !fields->item("email")))
        rt::raise(15131, kEmailRunSource, QStringLiteral("Database does not contain field \"email\""));
    if (!fields || !fields->item("subject"))
        rt::raise(15132, kEmailRunSource, QStringLiteral("Email subject not specified"));
    return rs;
}

bool EmailDocumentRun::AttachmentReadable(const QString& path, QString* reason)
{
    // The tests go from missing to wrong kind to unreadable, so the reason names the first
    // obstacle. QFileInfo follows symbolic links, so a link to a regular file counts as one. On
    // success the reason is set to an empty text.
    const QFileInfo info(path);
    QString why;
    if (path.isEmpty() || !info.exists())
        why = QStringLiteral("the attachment %1 does not exist").arg(path);
    else if (!info.isFile())
        why = QStringLiteral("the attachment %1 is no regular file").arg(path);
    else if (!info.isReadable())
        why = QStringLiteral("the attachment %1 cannot be read").arg(path);
    if (reason)
        *reason = why;
    return why.isEmpty();
}

bool EmailDocumentRun::AttachmentInsideAreas(const QString& path)
{
    QString area;
    rt::tryRun([&] {
        area = modGlobals::FileRefArea().trimmed();
    });
    if (area.isEmpty())
        return true;
    area.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The canonical path has links and ".." resolved, so a link inside the area that points
    // elsewhere is judged by its target. A file that does not exist has no canonical path and
    // counts as outside.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    return Proc::IsInsideFolder(canonical, area) || Proc::IsInsideFolder(canonical, modGlobals::ProgramFolder());
}

EmailMessage EmailDocumentRun::MessageFor(const QX_DataMembers& row, const QString& from) const
{
    EmailMessage m;
    m.fromAddress = from;
    m.toAddress = emailRunValueText(row.item("email")).trimmed();
    // The contact name is optional: without it toName stays empty and the message is addressed to
    // the bare address.
    const auto contact = row.item("Contact_Name");
    if (contact && !Proc::IsBlank(contact->Value(), Proc::Flavour::Contacts))
        m.toName = contact->Value().toString();
    m.subject = emailRunValueText(row.item("subject"));
    m.textBody = MessageBody::SubstituteFields(text_, row, false);
    // For plain-text mail htmlBody stays empty, which is what makes Build write a text-only
    // message.
    if (html()) {
        m.htmlBody = MessageBody::SubstituteFields(html_, row, true);
        m.pictures = pictures_;
    }
    const QStringList approved = modMailMerge::Run().ApprovedAttachments;
    for (const QString& file : MessageBody::Attachments(row)) {
        QString reason;
        // One unusable attachment raises and so stops the whole message; it does not go out with a
        // file missing. Readability is tested first and applies to approved files too, while
        // approval only lifts the folder rule and needs exactly the same path text.
        if (!AttachmentReadable(file, &reason))
            rt::raise(5, kEmailRunSource, reason);
        if (!AttachmentInsideAreas(file) && !approved.contains(file))
            rt::raise(5, kEmailRunSource, QStringLiteral("the attachment %1 lies outside the folders of attached files").arg(file));
        m.attachments << file;
    }
    return m;
}

QString EmailDocumentRun::JournalKey(const QX_DataMembers& row, const QString& entity, const QString& document)
{
    // The address is trimmed just as MessageFor trims it, so blanks around it do not give the same
    // message a second key. The field that identifies the row is the one named like the entity.
    const QString named = emailRunValueText(row.item("MsgDocument"));
    return MailingJournal::MessageKey(entity, emailRunValueText(row.item(entity)), emailRunValueText(row.item("email")).trimmed(),
                                      emailRunValueText(row.item("subject")), named.isEmpty() ? document : named);
}

void EmailDocumentRun::SendRows(const std::shared_ptr<QX_IRecordset>& rs, bool single, EmailTransport& transport, const QString& from)
{
    const auto app = QX_LibGlobals::QX_Application();
    const MailingJournal journal = MailingJournal::ForOpenDatabase();
    // The guard runs on every way out, also when a stop is thrown through the loop. It is declared
    // after the journal and therefore runs while the journal still exists.
    const auto tidy = qScopeGuard([&] { journal.Tidy(); });
    const QString entity = modMailMerge::Run().RecipientsEntity;
    while (!rs->Eof()) {
        // Outside the row's own handling: a stop ends the run.
        if (app) {
            app->ReportStatus(QStringLiteral("Sending letter #") + QString::number(rs->AbsolutePosition()), true);
            app->CheckEvents();
        }
        const auto row = rs->Fields();
        // Read outside the try block so that the failure note can name the recipient even when
        // building the message raises.
        const QString to = emailRunValueText(row ? row->item("email") : nullptr);
        // The message is on its way from before it goes until it is recorded: a run that ends in
        // between (killed) leaves it so, and a later run sends it again only when the user says so.
        QString key;
        bool sent = false;
        try {
            if (!row)
                rt::raise(rt::errObjectNotSet, kEmailRunSource, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
            // The message is built before the journal is touched, so a row with a bad attachment
            // leaves no entry there.
            const EmailMessage message = MessageFor(*row, from);
            key = JournalKey(*row, entity, document_);
            const QString recipient =
                message.toName.isEmpty() ? message.toAddress : message.toName + QStringLiteral(" <") + message.toAddress + QLatin1Char('>');
            if (journal.OnItsWay(key) && !modMailMerge::Run().ResendKeys.contains(key)) {
                modMailMerge::NoteFateUnknown(recipient, key);
            } else {
                journal.Begin(key, recipient, message.subject, document_);
                try {
                    // Build runs inside this inner block as well: an invalid address raises 5
                    // after Begin, and the entry is closed again because nothing was sent.
                    transport.Send(message.Build(transport.newline()), from, message.toAddress);
                } catch (const rt::RuntimeError& e) {
                    // Refused: not sent. A stop while it went leaves its fate unknown.
                    if (e.number() != 18000)
                        journal.End(key);
                    throw;
                }
                sent = true;
            }
        } catch (const rt::RuntimeError& e) {
            // 18000 is the user's stop and has to leave the loop. Other runtime errors are noted
            // against this row, and the loop goes on.
            if (e.number() == 18000)
                throw;
            modMailMerge::NoteFailedItem(QStringLiteral("E-mail to \"%1\"").arg(to.left(300)), e.description());
        }
        // Recording has its own error handling, because a message that has already gone must not
        // be counted as failed when only the recording fails.
        if (sent) {
            try {
                // Kept in a folder, not sent: recorded as still to do.
                if (const QString kept = transport.keptIn(); !kept.isEmpty())
                    modMailMerge::TrackKept(row, kept);
                else
                    modMailMerge::TrackComms(row);
                journal.End(key);
            } catch (const rt::RuntimeError& e) {
                // Sent but not recorded: the entry stays, so that a later run asks before it sends again.
                if (e.number() == 18000)
                    throw;
                Proc::WriteLog(QStringLiteral("E-mail to \"%1\" sent but not recorded: %2").arg(to.left(300), e.description()));
            }
        }
        if (single)
            break;
        // Failed rows get here too, since their errors were handled above; without this step the
        // loop would try the same row forever.
        rs->MoveNext();
    }
}

}  // namespace CBkMailMerge
