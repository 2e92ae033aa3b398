/*
 * Runs a mailing from an enquiry to its letters, labels, e-mails and faxes, and sets up the
 * templates they use. MailMerge has PrepareDataForMerge build one merge table, splits it by
 * communication type and hands each type's rows to the print, fax or e-mail channel. The channels
 * take their rows document by document; printed letters read their recipients from a text list
 * file. What was sent, kept or failed is gathered in the state behind Run(), which MailMerge
 * clears at its start and reads for its closing summary, so one run has to end before the next
 * begins.
 */
#include "mailmerge/modMailMerge.h"
#include "mailmerge/MailingJournal.h"

#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IAppObject.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "mailmerge/EmailDocumentRun.h"
#include "mailmerge/EmailMessage.h"
#include "mailmerge/EmailSettings.h"
#include "mailmerge/FaxDocumentRun.h"
#include "mailmerge/FileSystemObject.h"
#include "mailmerge/LocalMailTransport.h"
#include "mailmerge/SmtpTransport.h"
#include "mailmerge/TemplateSetup.h"
#include "mailmerge/MessageBody.h"
#include "mailmerge/WordLink.h"
#include "platform/dao/TimedBatch.h"
#include "platform/office/DocRenderer.h"
#include "platform/office/DocxDataSource.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/DocxFieldCode.h"
#include "platform/office/DocxTable.h"
#include "platform/runtime/HostServices.h"
#include "mailmerge/UnicodeTextStream.h"
#include "mailmerge/modGlobals.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/TextStream.h"
#include <functional>
#include <utility>
#include <QDir>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QFile>
#include <QFileInfo>
#include "platform/zant_gui/KGUI_Interface.h"
#include <QFile>
#include <QStringList>
#include <cmath>
#include <QTime>

namespace CBkMailMerge {

namespace {

// The library's project name, the source of the errors the run raises.
const QString kMailMergeProject = QStringLiteral("CBkMailMerge");

// A tracer of a procedure of modMailMerge, let go when the procedure ends.
std::shared_ptr<QX_ITracer> mailMergeTracer(const char* procedure, const QString& arguments)
{
    const auto app = QX_LibGlobals::QX_Application();
    if (!app)
        return nullptr;
    std::shared_ptr<QX_ITracer> tracer;
    // A tracer that cannot be created stays null. The procedures test it or pass it to
    // mailMergeAction, which accepts null, so trouble with tracing does not stop a mailing.
    rt::tryRun([&] {
        const rt::CollectionPtr args = Proc::ArrayToCollection(
            {rt::Variant(QStringLiteral("modMailMerge")), rt::Variant(QLatin1String(procedure)), rt::Variant(arguments)});
        tracer = std::dynamic_pointer_cast<QX_ITracer>(app->CreateObject(QStringLiteral("QX_ITracer"), args));
    });
    return tracer;
}

// Names the step in progress on the tracer, so that a trace shows how far a procedure got. The
// text is read as Latin-1, so it has to be a plain literal.
void mailMergeAction(const std::shared_ptr<QX_ITracer>& tracer, const char* text)
{
    if (tracer)
        tracer->setAction(QLatin1String(text));
}

// Both overloads give an empty text for null, so trace lines can be built from optional arguments.
// The list overload also supplies the column list of the SELECT in printRecords, so its text
// matters beyond tracing.
QString mailMergeText(const OP_ExpressionPtr& e) { return e ? e->toString() : QString(); }
QString mailMergeText(const OP_ExpressionsPtr& e) { return e ? e->toString() : QString(); }

// Raises instead of returning null, so the callers use the result without a test of their own.
std::shared_ptr<QX_IApplication> mailMergeApp()
{
    auto app = QX_LibGlobals::QX_Application();
    if (!app)
        rt::raise(rt::errObjectNotSet, kMailMergeProject, QStringLiteral("No application services"));
    return app;
}

// As with mailMergeApp, the result can be used untested: with no database open the caller ends
// here with error 18100, before any SQL is built.
std::shared_ptr<DB_IDatabase> mailMergeDatabase()
{
    auto db = QX_LibGlobals::DB_Database();
    if (!db)
        rt::raise(18100, kMailMergeProject, QStringLiteral("No database open"));
    return db;
}

// The database hands out record sets typed as DB_Object, and this turns one into the interface
// that walks rows. A null object and an object that is no record set end in the same error, since
// the cast gives null for both.
std::shared_ptr<QX_IRecordset> mailMergeRecords(const std::shared_ptr<DB_Object>& obj)
{
    auto rs = std::dynamic_pointer_cast<QX_IRecordset>(obj);
    if (!rs)
        rt::raise(rt::errObjectNotSet, kMailMergeProject, QStringLiteral("No record set"));
    return rs;
}

// The distinct documents of the rows of the type table that meet the condition.
std::shared_ptr<QX_IRecordset> mergeDocuments(const std::shared_ptr<DB_Object>& typeTable, const QString& condition)
{
    const auto documents = DB_Query::create();
    auto documentFields = OP_Expressions::create();
    if (typeTable->Fields() && typeTable->Fields()->Contains(rt::Variant(QStringLiteral("MsgDocument"))))
        documentFields->Add(typeTable->Fields()->item(QStringLiteral("MsgDocument")), QStringLiteral("MsgDocument"));
    documents->setFields(documentFields);
    // The condition follows AND without brackets, so it has to be a chain of terms joined by AND.
    // A bare OR in it would let in rows that have no document. The callers here pass the test on
    // the fax number, or the tests on address and subject.
    documents->setSql(QStringLiteral("SELECT DISTINCT MsgDocument FROM ") + typeTable->Name() +
                      QStringLiteral(" WHERE MsgDocument IS NOT NULL AND ") + condition);
    return mailMergeRecords(mailMergeDatabase()->toDBObject(documents, QStringLiteral("QX_RecordSet"), QString()));
}

// Each distinct document of the merged table among the rows that meet `condition`, handed on with a
// table of its own rows; the status names the document, and events run between documents.
void forEachMergeDocument(const std::shared_ptr<DB_Object>& typeTable, const QString& condition,
                          const std::function<void(const std::shared_ptr<DB_Object>&, const QString&)>& perDocument)
{
    const auto app = mailMergeApp();
    const auto db = mailMergeDatabase();
    const auto rs = mergeDocuments(typeTable, condition);
    // Two rows naming a.docx and one naming b.docx give two passes: the first hands on a table of
    // two rows, the second a table of one. Without a matching row the callback is not called.
    while (!rs->Eof()) {
        const QX_DataMemberPtr document = rs->Fields()->item(QStringLiteral("MsgDocument"));
        const QString documentText = document && !document->Value().isNull() ? document->Value().toString() : QString();
        app->ReportStatus(QX_Lib2::FormatString(QStringLiteral("Processing document %s1"), {rt::Variant(documentText)}), true);
        const auto rows = DB_Query::create();
        rows->setFields(typeTable->Fields());
        rows->setSql(QStringLiteral("SELECT * FROM ") + typeTable->Name() + QStringLiteral(" WHERE MsgDocument = ") +
                     OP_Lib::OP_DataMemberToSQL(document) + QStringLiteral(" AND ") + condition);
        // The callback gets a table extracted for this document alone, so it can walk those rows
        // without moving rs, whose current row says which document is being served.
        perDocument(db->toDBObject(rows, QStringLiteral("DB_Table"), QString()), documentText);
        rs->MoveNext();
        app->CheckEvents();
    }
}

// Every document the rows of a fax or e-mail run will open is there before anything is asked: a
// missing one raises the error its run would raise on opening it (18607).
void checkMergeDocuments(const std::shared_ptr<DB_Object>& typeTable, const QString& condition)
{
    // The walk stops at the first missing document, because ExistingDocument raises there. The
    // path it returns is dropped; the call is made for its error.
    for (const auto rs = mergeDocuments(typeTable, condition); !rs->Eof(); rs->MoveNext()) {
        const QX_DataMemberPtr document = rs->Fields()->item(QStringLiteral("MsgDocument"));
        modMailMerge::ExistingDocument(document && !document->Value().isNull() ? document->Value().toString() : QString(),
                                       kMailMergeProject);
    }
}

// The caption of a dictionary field by name; the name itself when the dictionary has no such field.
QString mailMergeCaption(const QString& name)
{
    if (const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields())
        if (const QX_FieldPtr field = fields->item(name))
            return field->Caption();
    return name;
}

// Tells whether the data dictionary knows a field. PrepareDataForMerge asks this before it
// declares an attachment column as a field of its query.
bool mailMergeHasField(const QString& name)
{
    const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
    return fields && fields->item(name);
}

// Builds a fresh table of the public operations, each entry a lambda that forwards to the static
// method of the same name. MailMerge calls its channels through this table, so replacing an entry
// changes what a run does without touching MailMerge.
modMailMerge::Entries standardEntries()
{
    modMailMerge::Entries e;
    e.MailOut = [](const auto& table, const QString& type, const auto& sort, const auto& desc) {
        modMailMerge::MailOut(table, type, sort, desc);
    };
    e.FaxOut = [](const auto& table, const QString& type) { modMailMerge::FaxOut(table, type); };
    e.EmailOut = [](const auto& table, const QString& type, const auto& desc) { modMailMerge::EmailOut(table, type, desc); };
    e.SetupMailingLabels = [](const QString& file, const auto& desc) { modMailMerge::SetupMailingLabels(file, desc); };
    e.SetupMailMerge = [](const auto& desc, const auto& fixed) { modMailMerge::SetupMailMerge(desc, fixed); };
    return e;
}

// The ways rows can leave the program. None marks a type that no channel serves: its rows are
// counted and reported but handed to nobody.
enum class MailChannel { None, Print, Fax, Email };

// Looks the type up without regard to case, so 'LABEL' and 'Label' both go to the printer. A type
// added to the table for printing also needs a row in printTypeInfo, or it is printed without a
// question first; a new e-mail type needs isEmailType extended as well.
MailChannel channelOfType(const QString& type)
{
    static const struct {
        const char* type;
        MailChannel channel;
    } kTypes[] = {
        {"Envelope", MailChannel::Print},       {"Label", MailChannel::Print},
        {"Mail-Out", MailChannel::Print},       {"Word Preview", MailChannel::Print},
        {"Fax-out", MailChannel::Fax},          {"Plain-text Email", MailChannel::Email},
        {"HTML Email", MailChannel::Email},
    };
    for (const auto& t : kTypes)
        if (type.compare(QLatin1String(t.type), Qt::CaseInsensitive) == 0)
            return t.channel;
    return MailChannel::None;
}

// What a run did with the rows of one communication type.
struct MailTypeRows {
    QString type;  // as stored; empty for no type
    // Stays 0 when the count query fails. The summary then leaves the type out of the passed-over
    // texts.
    long rows = 0;
    // True when a channel took the rows, whatever became of each item afterwards. Success and
    // failure are counted separately in the run state.
    bool served = false;
};

// The mailing goes to existing communications, which its items update rather than add to.
bool mailingToCommunications()
{
    // Compares the entity that MailMerge took from the enquiry, so it gives a meaningful answer
    // once a run has read its Details item; before that the entity is empty and the answer is
    // false.
    return modMailMerge::Run().RecipientsEntity.compare(QLatin1String("Communication"), Qt::CaseInsensitive) == 0;
}

// Joins number, noun and the fitting verb: with "has" and "have", 1 gives "1 recipient has" and 3
// gives "3 recipients have". The caller appends the rest of the sentence, starting with a blank.
QString mailRecipients(long n, const char* one, const char* many)
{
    return n == 1 ? QStringLiteral("1 recipient ") + QLatin1String(one)
                  : QString::number(n) + QStringLiteral(" recipients ") + QLatin1String(many);
}

// Why rows went to no channel, one text per kind: without a type, still "Auto", of a type no channel
// serves.
QStringList mailPassedOver(const QList<MailTypeRows>& types, bool autoMailing)
{
    // The rows without a type and those still 'Auto' are summed over the entries, while each other
    // type gets a text of its own. Null and '' arrive as two entries with an empty type, so 2 rows
    // of one and 3 of the other read "5 recipients have no communication type".
    long none = 0, stillAuto = 0;
    QStringList others;
    for (const MailTypeRows& t : types) {
        if (t.served || t.rows == 0)
            continue;
        if (t.type.trimmed().isEmpty())
            none += t.rows;
        else if (t.type.compare(QLatin1String("Auto"), Qt::CaseInsensitive) == 0)
            stillAuto += t.rows;
        else
            others << mailRecipients(t.rows, "has", "have") + QStringLiteral(" the type '") + t.type +
                          QStringLiteral("', which no mailing sends");
    }
    QStringList out;
    // The hint about 'Auto' is for runs started with that type: a recipient without a preferred
    // type had 'Auto' replaced by nothing in the merge table, and so turns up here as having no
    // type.
    if (none > 0)
        out << mailRecipients(none, "has", "have") + QStringLiteral(" no communication type") +
                   (autoMailing ? QStringLiteral(" ('Auto' takes each one's preferred type)") : QString());
    if (stillAuto > 0)
        out << mailRecipients(stillAuto, "has", "have") + QStringLiteral(" the type 'Auto' and no preferred type to take its place");
    return out + others;
}

}  // namespace

// The state lives in a function-local static, made on first use and shared by everything in the
// process. The channels, the item counters and the e-mail questions reach it through this call
// rather than through parameters.
modMailMerge::RunState& modMailMerge::Run()
{
    static RunState state;
    return state;
}

// The table in use. It starts as the standard one and is returned by reference, so a caller can
// replace single entries; they stay replaced until resetEntries.
modMailMerge::Entries& modMailMerge::entries()
{
    static Entries e = standardEntries();
    return e;
}

// Overwrites every entry, so replacements made through entries() are gone afterwards.
void modMailMerge::resetEntries() { entries() = standardEntries(); }

// ---- Paths and files ----------------------------------------------------------------------------------

namespace {

// A document of the program folder of which the user keeps a copy of their own (made by a template
// set-up) is that copy; any other is itself.
QString userCopyOr(const QString& document)
{
    // An empty own path means there is no place for a copy; a path without a file means none was
    // made. In both cases the shipped document is used.
    const QString own = TemplateSetup::OwnCopyPath(document);
    return !own.isEmpty() && QFileInfo(own).isFile() ? own : document;
}

}  // namespace

// Turns a document name into a path that is known to be a file, or raises 18607 with the path it
// looked for. A folder of that name counts as missing. The source parameter becomes the source of
// the error, so each caller can be told apart.
QString modMailMerge::ExistingDocument(const QString& document, const QString& source)
{
    const QString path = ResolvePath(document);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        rt::raise(18607, source, QStringLiteral("File ") + path + QStringLiteral(" not found"));
    return path;
}

// Finds the file a stored document name means: $AppPath is filled in first, then an absolute name
// is taken as it is, and a relative one is looked for in the file reference area and the program
// folder. A blank name gives an empty path rather than a folder. The result need not exist; the
// callers test for that.
QString modMailMerge::ResolvePath(const QString& path)
{
    QString resolved = Proc::ReplaceAll(path, QStringLiteral("$AppPath"), modGlobals::ProgramFolder());
    if (Proc::IsBlank(rt::Variant(resolved), Proc::Flavour::Contacts))
        return QString();
    // Stored names may use backslashes. They are turned round before the test for a leading slash,
    // so '\docs\a.docx' becomes '/docs/a.docx' and counts as absolute.
    resolved.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (resolved.startsWith(QLatin1Char('/')))
        return userCopyOr(resolved);
    // Read only now because it raises 91 when the global is missing; blank and absolute names have
    // already been answered and do without it. The area is joined to the name as it stands, so it
    // has to end in a slash: '/ref/' and 'a.docx' give '/ref/a.docx'.
    QString folder = modGlobals::FileRefArea();
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The shipped documents (Templates/...) live in the program folder: a relative name is taken there
    // when file references are absolute (no area), or when the area lacks it and the program folder has it.
    QString program = modGlobals::ProgramFolder();
    if (!program.isEmpty() && !program.endsWith(QLatin1Char('/')))
        program += QLatin1Char('/');
    if (folder.isEmpty())
        return userCopyOr(program.isEmpty() ? resolved : program + resolved);
    if (!program.isEmpty() && !QFileInfo::exists(folder + resolved) && QFileInfo(program + resolved).isFile())
        return userCopyOr(program + resolved);
    // The area's path is returned even when no such file exists in either place, so the caller's
    // error names the area as the place where the document was expected.
    return folder + resolved;
}

// Returns the whole text with each line ended by CR LF, whatever line ends the file uses. A
// missing file raises the file-not-found error and an unreadable one raises 75; an empty file
// gives an empty text.
QString modMailMerge::ReadTextFile(const QString& path)
{
    QFile f(path);
    if (!f.exists())
        rt::raise(rt::errFileNotFound, kMailMergeProject, QStringLiteral("File not found"));
    if (!f.open(QIODevice::ReadOnly))
        rt::raise(75, kMailMergeProject, QStringLiteral("Path/File access error"));
    // Read as the system reads every text file: valid UTF-8 as UTF-8, each other byte as
    // Windows-1252, UTF-16 where a byte-order mark says so.
    const auto stream = rt::TextStream::FromBytes(f.readAll());
    f.close();
    QString text;
    // The stream hands out its decoded text in blocks, and Consume moves it on by the size just
    // read. Without that call Pending would keep offering text and the loop would not end.
    for (std::u16string_view block = stream->Pending(); !block.empty(); block = stream->Pending()) {
        text.append(reinterpret_cast<const QChar*>(block.data()), qsizetype(block.size()));
        stream->Consume(block.size());
    }
    if (text.isEmpty())
        return QString();
    // CR LF has to be reduced before single CRs are. In the other order each CR LF would become
    // two line feeds and put an empty line after every line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A final line feed leaves an empty last part, which is dropped so that no extra line appears:
    // 'a', LF, 'b' and 'a', LF, 'b', LF both end up as 'a', CR LF, 'b', CR LF.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    QString result;
    for (const QString& line : lines)
        result += line + QStringLiteral("\r\n");
    return result;
}

// The list file shared by the unnested print run, which writes it, and MailOutFromFiles, which
// reads it back; both have to ask here to meet at the same file. Without a usable folder it raises
// 17076, the number OpenListFile gives for a missing folder, and its message names the folder that
// was tried.
QString modMailMerge::ListFilePath()
{
    QString tried;
    const QString folder = Proc::UserWorkFolder(&tried);
    const QString path = (folder.isEmpty() ? tried : folder) + QStringLiteral("/CustomerList.txt");
    // A folder that cannot be made, or that is not this user's own, is never written into.
    if (folder.isEmpty())
        rt::raise(17076, QStringLiteral("Mail Merge"),
                  QStringList{QX_Lib2::FormatString(QStringLiteral("We could not open file %s1 for output."), {rt::Variant(path)}),
                              QX_Lib2::FormatString(QStringLiteral("This is because folder %s1 does not exist"), {rt::Variant(tried)}),
                              QX_Lib2::FormatString(QStringLiteral("Please create this folder and try again."))}
                      .join(QStringLiteral("\r\n")));
    return path;
}

// Copies through Proc and turns each progress call into a status text, then lets events run so
// that the window stays alive during a long copy.
void modMailMerge::CopyFileWithProgress(const QString& source, const QString& target)
{
    Proc::CopyFileWithProgress(source, target, [source](qint64 copied, qint64 total) {
        const auto app = mailMergeApp();
        // Adding half the total rounds to the nearest percent: 1 byte of 3 gives (100 + 1) / 3 =
        // 33, and 2 of 3 give (200 + 1) / 3 = 67. An empty file counts as 100 and avoids a
        // division by zero.
        const qint64 percent = total > 0 ? (copied * 100 + total / 2) / total : 100;
        app->ReportStatus(QStringLiteral("Copied ") + QString::number(percent) + QStringLiteral("% of ") + source, true);
        app->CheckEvents();
    });
}

// ---- The distribution list ----------------------------------------------------------------------------

QString modMailMerge::MergeFieldName(const QString& caption)
{
    // The caption 'Phone # (home)' becomes 'Phone M_ (home)', then 'Phone_M__(home)', and without
    // its brackets 'Phone_M__home'. The list file's captions pass through here when they are read,
    // and templates name their fields by the result, so a changed rule would leave existing
    // templates with fields that no longer match.
    auto trim = [](const QString& s) { return Proc::Unquote(s, QString()); };  // trims blanks only
    QString name = trim(caption);
    name.replace(QLatin1Char('#'), QLatin1String("M_"));
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    for (const char c : {'/', '(', ')', '-', '.', ',', ';'}) {
        name = trim(name);
        name.remove(QLatin1Char(c));
    }
    return name;
}

// The first line of a list file: the quoted captions of the columns, joined by commas.
// fillNestedTable also passes it to FindRowToMerge as the text in which captions are searched. A
// null record set gives an empty line, but a column without a dictionary field raises, because it
// has no caption to write.
QString modMailMerge::CreateCaptionLine(const std::shared_ptr<QX_IRecordset>& rs)
{
    const auto tracer = mailMergeTracer("CreateCaptionLine", QString());
    const QX_DataMembersPtr members = rs ? rs->Fields() : nullptr;
    QString line;
    for (int i = 1; members && i <= members->Count(); ++i) {
        const QX_DataMemberPtr member = members->item(i);
        if (!member || !member->Field())
            rt::raise(rt::errObjectNotSet, kMailMergeProject, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
        if (i > 1)
            line += QLatin1Char(',');
        line += Proc::Quote(member->Field()->Caption(), QStringLiteral("\""));
    }
    return line;
}

// The current row as one line in the column order of CreateCaptionLine. The record set is not
// moved, so the caller decides which row is written and when to go on.
QString modMailMerge::CreateDataLine(const std::shared_ptr<QX_IRecordset>& rs)
{
    const auto tracer = mailMergeTracer("CreateDataLine", QString());
    const QX_DataMembersPtr members = rs ? rs->Fields() : nullptr;
    const auto convert = QX_LibGlobals::QX_Convert();
    QString line;
    for (int i = 1; members && i <= members->Count(); ++i) {
        // The comma goes in before the value is looked at, so a blank value still keeps its place:
        // 'Ann', blank, 'Leeds' becomes "Ann",,"Leeds". Moving it behind the test for blank would
        // shift later values under the wrong captions.
        if (i > 1)
            line += QLatin1Char(',');
        const QX_DataMemberPtr member = members->item(i);
        const rt::Variant value = member ? member->Value() : rt::Variant();
        if (Proc::IsBlank(value, Proc::Flavour::Contacts))
            continue;
        // The converter formats the value by the rules of its field, so the list shows the text a
        // user would see. Without a converter or a field, the plain text of the value is used.
        const QString text = convert && member->Field() ? convert->toString(member->Field(), value, true) : value.toString();
        line += Proc::Quote(text, QStringLiteral("\""));
    }
    return line;
}

// Exports a table as a text list with a caption line, to the file named by the first argument of
// fileSpec. A file that cannot be created ends the export quietly: no error, no message. Events
// run at each row, so the caller's objects have to stay valid while the user interface goes on
// working.
void modMailMerge::WriteDistributionList(const std::shared_ptr<DB_Object>& dbo, const OP_ExpressionPtr& fileSpec,
                                         std::optional<int> limit)
{
    const OP_ExpressionsPtr args = fileSpec ? fileSpec->Arguments() : nullptr;
    const QString path = OP_Lib::OP_GetValue(args && args->Count() > 0 ? args->item(1) : nullptr).toString();
    UnicodeTextStreamPtr stream;
    if (!rt::tryRun([&] { stream = FileSystemObject::create()->CreateTextFile(path); }) || !stream)
        return;
    const auto app = mailMergeApp();
    app->ReportStatus(QStringLiteral("Outputting list"), true);
    const auto rs = mailMergeRecords(mailMergeDatabase()->toDBObject(dbo, QStringLiteral("QX_RecordSet"), QString()));
    // Written before the loop, so an export without rows still yields a file with its captions.
    stream->WriteLine(CreateCaptionLine(rs));
    int count = 0;
    while (!rs->Eof()) {
        app->CheckEvents();
        const long position = rs->AbsolutePosition();
        // Reports progress once in 300 rows, at positions 299, 599 and so on, because a status
        // text for each row would slow a long export.
        if (position % 300 == 299)
            app->ReportStatus(QStringLiteral("Exported ") + QString::number(position) + QStringLiteral(" records"), true);
        stream->WriteLine(CreateDataLine(rs));
        rs->MoveNext();
        ++count;
        if (limit && count > *limit)
            break;
    }
    stream->Close();
}

// Creates the list file or explains to the user why it could not. The numbers 70 and 76 get advice
// of their own, since the user can put those right; any other error is passed on with its own
// description.
std::shared_ptr<UnicodeTextStream> modMailMerge::OpenListFile(FileSystemObject& fso, const QString& path)
{
    try {
        return fso.CreateTextFile(path);
    } catch (const rt::RuntimeError& e) {
        QStringList lines;
        lines << QX_Lib2::FormatString(QStringLiteral("We could not open file %s1 for output."), {rt::Variant(path)});
        if (e.number() == 70) {
            lines << QX_Lib2::FormatString(QStringLiteral("The file is probably locked by another program, such as Word or Excel."))
                  << QX_Lib2::FormatString(
                         QStringLiteral("Please close down other programs that may have this file open and try again."));
        } else if (e.number() == 76) {
            lines << QX_Lib2::FormatString(QStringLiteral("This is because folder %s1 does not exist"),
                                           {rt::Variant(fso.GetParentFolderName(path))})
                  << QX_Lib2::FormatString(QStringLiteral("Please create this folder and try again."));
        } else {
            lines << e.description();
        }
        // The original number stays readable in the new one: 70 becomes 17070 and 76 becomes
        // 17076.
        rt::raise(17000 + e.number(), QStringLiteral("Mail Merge"), lines.join(QStringLiteral("\r\n")));
    }
}

// ---- The merge table ------------------------------------------------------------------------------------

std::shared_ptr<DB_Object> modMailMerge::PrepareDataForMerge(OP_DescriptionPtr& desc, const OP_ExpressionsPtr& filter,
                                                            OP_ExpressionsPtr& settings)
{
    // Builds the table that the channels read: one row for each recipient, with the mailing's own
    // settings as constant columns in front of the recipient's columns. Both desc and settings are
    // changed for the caller: desc is normalised, and settings is replaced by its merged form,
    // which MailMerge then reads. Two extractions take place, first the recipients and then the
    // merge table over them.
    const auto tracer = mailMergeTracer("PrepareDataForMerge", mailMergeText(OP_ExpressionPtr(desc)) + QStringLiteral(": ") +
                                                                   mailMergeText(filter) + QStringLiteral(", ") +
                                                                   mailMergeText(settings));
    if (!desc)
        rt::raise(rt::errObjectNotSet, kMailMergeProject, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
    // 1. The caller's enquiry becomes its normalised form; the output list gets what it outputs.
    const OP_ExpressionsPtr outputs = OP_Expressions::create();
    OP_DescriptionPtr expanded;
    QX_Lib::QX_ExpandDesc(desc, outputs, expanded);
    // 2, 3. A working copy, and every variable the output uses.
    const auto work = std::dynamic_pointer_cast<OP_Description>(desc->Copy());
    const OP_ExpressionsPtr vars = OP_Expressions::create();
    OP_Lib::OP_GetListOfVariablesM(outputs, vars, false, false);
    // 4. Items on one variable merged.
    settings = OP_Lib::OP_NormaliseFixed(settings ? settings : OP_Expressions::create());

    // The SELECT texts and the query's fields are built side by side, and a column goes into both
    // lists in the same order. A column added to one list alone would set the two at odds.
    QStringList select;
    const auto query = DB_Query::create();
    const OP_ExpressionsPtr queryFields = OP_Expressions::create();
    auto addColumn = [&](const QString& name) { queryFields->Add(OP_Lib::OP_FormVariable(name), name); };
    auto literal = [](const rt::Variant& value) { return OP_Lib::OP_WrapForSQL(10, value); };
    auto setting = [&](const char* name) -> OP_ExpressionPtr {
        const QString key = QLatin1String(name);
        return settings->Contains(rt::Variant(key)) ? settings->item(key) : nullptr;
    };

    mailMergeAction(tracer, "Communication type");
    // A type among the settings becomes a constant column for all rows. Otherwise the enquiry has
    // to supply the type itself, or at least a preferred type; with neither, no channel could be
    // chosen, and the mailing ends with 18701.
    if (const OP_ExpressionPtr item = setting("Com_Type")) {
        select << literal(OP_Lib::OP_GetSoleValueFromFixed(item)) + QStringLiteral(" AS Com_Type");
        addColumn(QStringLiteral("Com_Type"));
    } else if (!vars->Contains(rt::Variant(QStringLiteral("Com_Type"))) &&
               !vars->Contains(rt::Variant(QStringLiteral("Pref_Com_Type")))) {
        rt::raise(18701, kMailMergeProject,
                  QX_Lib2::FormatString(QStringLiteral("Please specify %s1"), {rt::Variant(mailMergeCaption(QStringLiteral("Com_Type")))}));
    }
    mailMergeAction(tracer, "Document");
    // The document follows the same rule as the type: one from the settings for all rows, or one
    // for each row from the enquiry. With neither the mailing ends with 18702.
    if (const OP_ExpressionPtr item = setting("MsgDocument")) {
        select << literal(OP_Lib::OP_GetSoleValueFromFixed(item)) + QStringLiteral(" AS MsgDocument");
        addColumn(QStringLiteral("MsgDocument"));
    } else if (!vars->Contains(rt::Variant(QStringLiteral("MsgDocument")))) {
        rt::raise(18702, kMailMergeProject, QStringLiteral("Please specify ") + mailMergeCaption(QStringLiteral("MsgDocument")));
    }
    // A missing subject is no error here, since printed letters and faxes can do without one.
    // EmailOut insists on it later.
    if (const OP_ExpressionPtr item = setting("Subject")) {
        select << literal(OP_Lib::OP_GetSoleValueFromFixed(item)) + QStringLiteral(" AS Subject");
        addColumn(QStringLiteral("Subject"));
    }
    mailMergeAction(tracer, "Attachments");
    // The value of the setting is its second argument. A single file becomes the column
    // Attachment_c1; a list of three files becomes Attachment_c1, Attachment_c2 and Attachment_c3.
    // A value of any other kind adds no attachment.
    if (const OP_ExpressionPtr item = setting("Attachment")) {
        const OP_ExpressionsPtr sides = item->Arguments();
        const OP_ExpressionPtr value = sides && sides->Count() >= 2 ? sides->item(2) : nullptr;
        if (const auto constant = std::dynamic_pointer_cast<OP_Constant>(value)) {
            select << literal(constant->Value()) + QStringLiteral(" AS Attachment_c1");
            addColumn(QStringLiteral("Attachment_c1"));
        } else if (const auto list = std::dynamic_pointer_cast<OP_List>(value)) {
            int n = 1;
            for (const OP_ExpressionPtr& member : *list->Arguments()) {
                const auto file = std::dynamic_pointer_cast<OP_Constant>(member);
                // A list member that is no constant is skipped without using up a number, so the
                // columns stay numbered without gaps.
                if (!file)
                    continue;
                const QString column = QStringLiteral("Attachment_c") + QString::number(n);
                select << literal(file->Value()) + QStringLiteral(" AS ") + column;
                // The dictionary sets how many attachments a mailing can carry: the first number
                // without a field of its own ends the list, and later files are not taken.
                if (!mailMergeHasField(column))
                    break;  // the column stays selected but is no field of the query
                addColumn(column);
                ++n;
            }
        }
    }

    // 9. Nested detail lists are not extracted.
    mailMergeAction(tracer, "Extract recipients");
    // Removing an argument shifts those behind it, so the loop runs from the last to the first.
    // MailOutNested extracts the nested enquiries separately, for one recipient at a time.
    const OP_ExpressionsPtr data = work->Data();
    if (data && data->Count() > 0)
        if (const OP_ExpressionsPtr firstArgs = data->item(1)->Arguments())
            for (int i = firstArgs->Count(); i >= 1; --i)
                if (std::dynamic_pointer_cast<OP_Description>(firstArgs->item(i)))
                    firstArgs->Remove(i);
    // 10. The recipient filter is added to the user's own fixed clause.
    if (!work->Fixed())
        work->setFixed(OP_Expressions::create());
    // The filter's items are copied in, so the working enquiry and the caller's filter do not
    // share expressions. The filter narrows the user's own conditions, to which it is added.
    const OP_ExpressionsPtr fixed = work->Fixed();
    if (filter)
        for (const OP_ExpressionPtr& f : *filter)
            fixed->Add(f->Copy());
    // 11. The recipients' table, a column for each variable. The extraction fills the field list it is
    // given with its own output (break-downs first), so it gets a list of its own.
    std::shared_ptr<DB_Object> recipients;
    QX_Lib::QX_ExtractData(work, QStringLiteral("DB_Table"), OP_Expressions::create(), recipients, true);
    if (!recipients)
        rt::raise(rt::errObjectNotSet, kMailMergeProject, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
    // 12, 13. Its columns after the mailing's own.
    if (const OP_ExpressionsPtr columns = recipients->Fields())
        for (const OP_ExpressionPtr& column : *columns) {
            // A break-down column or another calculated expression is no variable and is passed
            // over. For a variable, the database name goes into the SQL and its own name into the
            // field list.
            const auto variable = std::dynamic_pointer_cast<OP_Variable>(column);
            if (!variable)
                continue;
            select << variable->DBName().toString();
            queryFields->Add(variable, variable->Name());
        }
    query->setFields(queryFields);
    // For a mailing with one type and one document the statement has the shape SELECT type AS
    // Com_Type, document AS MsgDocument, Surname, City FROM the recipients' table, so the
    // constants repeat on each row.
    query->setSql(QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + recipients->Name());
    // 14. The merge table.
    mailMergeAction(tracer, "Merge table");
    const auto db = mailMergeDatabase();
    const std::shared_ptr<DB_Object> merge = db->toDBObject(query, QStringLiteral("DB_Table"), QString());
    if (!merge)
        rt::raise(rt::errObjectNotSet, kMailMergeProject, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
    // 15. "Auto" takes the recipient's preferred type.
    if (merge->Fields() && merge->Fields()->Contains(rt::Variant(QStringLiteral("Pref_Com_Type"))))
        db->Execute(QStringLiteral("UPDATE ") + merge->Name() +
                    QStringLiteral(" SET Com_Type = Pref_Com_Type WHERE Com_Type='Auto'"));
    // A row whose 'Auto' was replaced by a null preferred type now has no type at all. A row still
    // reads 'Auto' when there is no preferred-type column or when its preferred type is itself
    // 'Auto'. mailPassedOver reports the two cases in different words.
    return merge;
}

// ---- The run --------------------------------------------------------------------------------------------

void modMailMerge::MailMerge(OP_DescriptionPtr desc, const OP_ExpressionsPtr& filter, OP_ExpressionsPtr settings)
{
    // The order matters: clear the run state, open the communication editor if the database has
    // that table, build the merge table, run each type's channel, release the editor, and then
    // tell the user. An error or a cancelled question in one channel ends the whole run, so the
    // types after it are not served.
    const auto tracer = mailMergeTracer("MailMerge", mailMergeText(OP_ExpressionPtr(desc)) + QStringLiteral(", ") +
                                                         mailMergeText(filter) + QStringLiteral(", ") + mailMergeText(settings));
    RunState& run = Run();
    // Counters, answers and approved attachments of an earlier run must not carry over; the
    // closing texts and the e-mail questions rely on a fresh state.
    run = RunState();
    QList<MailTypeRows> typeRows;
    bool autoMailing = false;

    // The work stands in a lambda because it is run in two ways below: directly when the database
    // has no Communication object, and otherwise inside a block that opens and releases the
    // editor.
    auto body = [&] {
        if (!desc)
            rt::raise(rt::errObjectNotSet, kMailMergeProject, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
        const OP_ExpressionsPtr data = desc->Data();
        const OP_ExpressionPtr details = data && data->Count() > 0 ? data->item(1) : nullptr;
        // Only a Details enquiry lists single recipients. Anything else ends with 13237 before a
        // table is built. A missing first item is caught here as well, provided its function name
        // comes back as something other than Details.
        if (OP_Lib::OP_FunctionName(details).compare(QLatin1String("Details"), Qt::CaseInsensitive) != 0)
            rt::raise(13237, kMailMergeProject, desc->toString() + QStringLiteral(" is not a Details enquiry"));
        const OP_ExpressionsPtr detailsArgs = details->Arguments();
        run.RecipientsEntity = detailsArgs && detailsArgs->Count() >= 2 ? mailMergeText(detailsArgs->item(2)) : QString();

        mailMergeAction(tracer, "PrepareDataForMerge");
        const std::shared_ptr<DB_Object> merge = PrepareDataForMerge(desc, filter, settings);
        // Read after PrepareDataForMerge, which has replaced settings by the normalised form and
        // so has made it non-null even when the caller passed none. The answer only shapes the
        // wording of the closing message.
        if (settings && settings->Contains(rt::Variant(QStringLiteral("Com_Type"))))
            autoMailing = OP_Lib::OP_GetSoleValueFromFixed(settings->item(QStringLiteral("Com_Type")))
                              .toString()
                              .compare(QLatin1String("Auto"), Qt::CaseInsensitive) == 0;

        // The printing channel orders its rows as the user's current enquiry does.
        OP_ExpressionsPtr sort;
        if (const OP_DescriptionPtr current = KGUI_Interface::instance().CurrentDesc())
            sort = current->Sort();

        const auto db = mailMergeDatabase();
        const auto app = mailMergeApp();
        const auto types = DB_Query::create();
        // One pass for each different type found in the merge table. Null and an empty text come
        // as separate values, and both are counted below without a channel.
        types->setSql(QStringLiteral("SELECT DISTINCT Com_Type FROM ") + merge->Name());
        auto typeFields = OP_Expressions::create();
        if (merge->Fields() && merge->Fields()->Contains(rt::Variant(QStringLiteral("Com_Type"))))
            typeFields->Add(merge->Fields()->item(QStringLiteral("Com_Type")), QStringLiteral("Com_Type"));
        types->setFields(typeFields);
        const auto rs = mailMergeRecords(db->OpenRecordSet(types, QStringLiteral("QX_RecordSet")));
        while (!rs->Eof()) {
            const QX_DataMemberPtr member = rs->Fields()->item(QStringLiteral("Com_Type"));
            const rt::Variant value = member ? member->Value() : rt::Variant::null();
            const QString typeText = value.isNull() || value.isEmpty() ? QString() : value.toString();
            const MailChannel channel = channelOfType(typeText);
            // Counted first, so that the end of the run can say what went where.
            MailTypeRows counted{typeText, 0, channel != MailChannel::None};
            // Null needs IS NULL, since a comparison with = matches no null row, and the empty
            // text is compared as ''. A count that fails leaves 0 and the rows are still sent;
            // only the closing figures suffer.
            rt::tryRun([&] {
                const QString condition = value.isNull()      ? QStringLiteral("Com_Type IS NULL")
                                          : typeText.isEmpty() ? QStringLiteral("Com_Type = ''")
                                                               : QStringLiteral("Com_Type=") + OP_Lib::OP_DataMemberToSQL(member);
                counted.rows = QX_Lib::QXLookup(QStringLiteral("Count(*)"), merge->Name(), condition).toLong();
            });
            typeRows << counted;
            if (channel != MailChannel::None) {
                mailMergeAction(tracer, "Type table");
                const auto query = DB_Query::create();
                query->setSql(QStringLiteral("SELECT * FROM ") + merge->Name() + QStringLiteral(" WHERE Com_Type=") +
                              OP_Lib::OP_DataMemberToSQL(member));
                query->setFields(merge->Fields());
                // Each type gets a table of its own, so a channel can count, filter and walk its
                // rows without naming the type again.
                const std::shared_ptr<DB_Object> typeTable = db->toDBObject(query, QStringLiteral("DB_Table"), QString());
                switch (channel) {
                case MailChannel::Print:
                    // The channels are given what they need: printing takes the sort order and the
                    // enquiry, e-mail only the enquiry, and fax neither. Printing and e-mail look
                    // in the enquiry for nested ones.
                    entries().MailOut(typeTable, typeText, sort, desc);
                    break;
                case MailChannel::Fax:
                    entries().FaxOut(typeTable, typeText);
                    break;
                case MailChannel::Email:
                    entries().EmailOut(typeTable, typeText, desc);
                    break;
                case MailChannel::None:
                    break;
                }
            }
            rs->MoveNext();
            app->CheckEvents();
        }
    };

    // Items that could not be sent, and those not sent again because an earlier run may have sent
    // them, are told once, whether the run ended normally or not.
    struct FailedItemsNotice {
        void show()
        {
            // The counter is cleared before the message is shown. show() runs once at the normal
            // end and again from the destructor, and the second call then finds nothing left to
            // tell.
            const int failed = Run().ItemsFailed;
            Run().ItemsFailed = 0;
            if (failed > 0)
                modGlobals::ShowMessage(QStringLiteral("%s1 messages could not be sent. The log file names each with its reason."),
                                        rt::vbOKOnly | rt::vbExclamation, {rt::Variant(failed)});
            // Taken out and emptied in one step, for the same reason as the counter above.
            const QStringList recipients = std::exchange(Run().UnknownRecipients, {});
            if (recipients.isEmpty())
                return;
            // Their entries stay: the next run asks whether to send them again.
            modGlobals::ShowMessage(QStringLiteral("%s1 messages were not sent: an earlier mailing was stopped while it was sending "
                                                   "them, and they may have reached their recipients then. Please check with:\r\n%s2"),
                                    rt::vbOKOnly | rt::vbExclamation,
                                    {rt::Variant(qint32(recipients.size())), rt::Variant(recipients.join(QStringLiteral("\r\n")))});
        }
        // Covers a run that ends by an exception, where the call at the normal end is not reached.
        // An exception leaving a destructor would end the program, so errors from the message are
        // swallowed.
        ~FailedItemsNotice() { rt::tryRun([this] { show(); }); }
    } failedItemsNotice;

    const auto objects = QX_LibGlobals::DB_Objects();
    // A database without a Communication object can still run a mailing. The editor then stays
    // null and recordNewCommunication does nothing.
    const std::shared_ptr<DB_Object> communication = objects ? objects->item(QStringLiteral("Communication")) : nullptr;
    if (!communication) {
        body();
    } else {
        const OP_ExpressionPtr commDesc =
            OP_Lib::OP_ReadDescription(QStringLiteral("get (Communication Details (LFields(Communication))) @()"));
        try {
            mailMergeAction(tracer, "Communication editor");
            // An object of another kind casts to null, and the run then goes on without writing
            // new communications. Otherwise the editor is bound once to a record set over the
            // table and serves all items of the run.
            run.CommEditor = std::dynamic_pointer_cast<QX_IAppObject>(
                mailMergeApp()->CreateObject(QStringLiteral("GetAppObject"), commDesc));
            const auto rs = std::dynamic_pointer_cast<QX_IRecordset>(
                mailMergeDatabase()->OpenRecordSet(communication, QStringLiteral("QX_RecordSet")));
            if (run.CommEditor)
                run.CommEditor->Bind(OP_Description::create(), OP_Expressions::create(), rs);
            body();
        } catch (const rt::RuntimeError& e) {
            // Number and description are kept while the source becomes this library, except that
            // 4605 is told as 14605. The editor is let go first, because the run state is static
            // and would otherwise hold it until the next run.
            run.CommEditor.reset();
            rt::raise(e.number() == 4605 ? 14605 : e.number(), kMailMergeProject, e.description());
        } catch (...) {
            run.CommEditor.reset();
            throw;
        }
    }
    // The normal end releases the editor too, before messages are shown that may keep the user
    // waiting.
    run.CommEditor.reset();

    failedItemsNotice.show();
    // The end: "Done!" after a run that sent anything. A run whose rows went more than one way also
    // says where each went; one that handed no row to any channel says so, and why.
    long served = 0;
    // The rows are counted per type as found in the merge table, not by what was sent. With 12
    // rows 'Mail-Out' and 3 rows 'Envelope' this gives 15 and the lines "Mail-Out: 12 recipients"
    // and "Envelope: 3 recipients".
    QStringList servedLines;
    for (const MailTypeRows& t : typeRows)
        if (t.served) {
            served += t.rows;
            servedLines << t.type + QStringLiteral(": ") +
                               (t.rows == 1 ? QStringLiteral("1 recipient") : QString::number(t.rows) + QStringLiteral(" recipients"));
        }
    const QStringList passedOver = mailPassedOver(typeRows, autoMailing);
    const QString passedText = passedOver.isEmpty() ? QString() : QStringLiteral("Passed over: ") + passedOver.join(QStringLiteral("; "));
    QStringList lines;
    // No channel had a row to work on. Either types without a channel were found, and their
    // reasons follow, or the merge table was empty and the conditions are given as the cause.
    if (served == 0) {
        lines << QStringLiteral("No document was made: ") +
                     (passedOver.isEmpty() ? QStringLiteral("no recipient meets the mailing's conditions") : passedOver.join(QStringLiteral("; ")));
    } else {
        // A run that only previewed or only kept its e-mails has sent nothing and does not say
        // "Done!". The lines per type appear when there is something to compare: a second served
        // type, or rows passed over.
        if (run.ItemsSent > 0) {
            lines << QStringLiteral("Done!");
            if (!passedOver.isEmpty() || servedLines.size() > 1)
                lines << servedLines;
        }
        // E-mails that nothing could send: where they are and how to send them.
        if (run.ItemsKept > 0)
            lines << QX_Lib2::FormatString(run.ItemsKept == 1 ? QStringLiteral("1 e-mail was not sent but kept in %s2%s3.")
                                                              : QStringLiteral("%s1 e-mails were not sent but kept in %s2%s3."),
                                           {rt::Variant(run.ItemsKept), rt::Variant(run.KeptIn),
                                            rt::Variant(mailingToCommunications() ? QString()
                                                                                  : QStringLiteral(", each recorded as a communication to do"))})
                  << EmailSettings::NoTransportHint();
        if (run.LettersShown > 0)
            lines << QX_Lib2::FormatString(QStringLiteral("The letters shown are kept in %s1."), {rt::Variant(run.LettersIn)});
        if (!passedText.isEmpty())
            lines << passedText;
    }
    const QString said = lines.join(QStringLiteral("\r\n"));
    // Rows were served, yet nothing was sent, kept, shown or passed over, for instance when each
    // item failed. The notice about failed messages has told the user already, so a second message
    // is left out.
    if (said.isEmpty())
        return;
    // The log gets the whole message on one line, with bars in place of the line breaks. The user
    // sees the version with breaks.
    Proc::WriteLog(QStringLiteral("Mailing: ") + QString(said).replace(QStringLiteral("\r\n"), QStringLiteral(" | ")));
    if (const auto handler = QX_LibGlobals::QX_CommandHandler())
        handler->Execute(QStringLiteral("cmdAlert"), said);
}

// Clears away a working document and what was made beside it. For '/w/a.docx' these are the folder
// '/w/a_files' and the files a.htm, a.html, a.docx and a.docx.txt in '/w'. Files that do not exist
// are no error, since the results of the removals are not looked at; an empty path does nothing.
void modMailMerge::RemoveWorkCopy(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString base = Proc::RemoveExtension(path);
    const QString folder = base + QStringLiteral("_files");
    const QFileInfo folderInfo(folder);
    // The link has to be tested first, because isDir follows links. A link would then pass for a
    // folder, and the files of the folder it points to would be deleted.
    if (folderInfo.isSymLink()) {
        QFile::remove(folder);
    } else if (folderInfo.isDir()) {
        // Names first, then each plain entry (a link is deleted as a link); sub-folders stay.
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& name : names)
            QFile::remove(folder + QLatin1Char('/') + name);
        // rmdir removes an empty folder only. One that still holds a sub-folder therefore stays,
        // along with that sub-folder.
        QDir().rmdir(folder);
    }
    for (const QString& file : {base + QStringLiteral(".htm"), base + QStringLiteral(".html"), path, path + QStringLiteral(".txt")})
        QFile::remove(file);
}

namespace {

// A new communication of the row through the run's communication editor, with the status given.
void recordNewCommunication(const std::shared_ptr<QX_DataMembers>& row, const QString& status, const rt::Variant& timeNow)
{
    const auto& editor = modMailMerge::Run().CommEditor;
    if (!editor)
        return;
    // AddNew and Update stand outside the guarded part, so failing to open or store the record
    // raises. A single field that is missing or refuses its value is passed over, and the rest is
    // still stored.
    editor->AddNew(nullptr);
    rt::tryRun([&] {
        const auto fields = editor->Fields();
        if (!fields)
            return;
        const auto setField = [&](const QString& name, const rt::Variant& value) {
            rt::tryRun([&] {
                if (const auto field = fields->item(name))
                    field->setValue(value);
            });
        };
        // The status, date and times are set before the row's own columns. If the row has a column
        // of the same name, its value is written later and replaces the one set here.
        setField(QStringLiteral("Com_Status"), rt::Variant(status));
        setField(QStringLiteral("Com_Date"), rt::Variant(rt::Today()));
        setField(QStringLiteral("Com_Start"), timeNow);
        setField(QStringLiteral("Com_End"), timeNow);
        for (int i = 1; i <= row->Count(); ++i)
            if (const auto member = row->item(i))
                setField(member->Name(), member->Value());
    });
    editor->Update();
}

// Tells whether an item is recorded as a communication at all: without a subject it is only
// counted. A null row, a missing column and a blank value all count as no subject.
bool mailRowHasSubject(const std::shared_ptr<QX_DataMembers>& row)
{
    const auto subject = row ? row->item("subject") : nullptr;
    return subject && !Proc::IsBlank(subject->Value(), Proc::Flavour::Contacts);
}

// The time of day without the date. The whole part of the serial is the day, so 45000.75 leaves
// 0.75, which is 18:00.
rt::Variant mailTimeNow()
{
    const double now = rt::Now().serial;
    return rt::Variant(rt::DateValue{now - std::floor(now)});
}

}  // namespace

// Books an e-mail that was made but not sent and stays in folder. The closing message gives the
// count and the last folder noted here. A mailing to existing communications gets no new 'TO DO'
// entry, because its recipients are communications already.
void modMailMerge::TrackKept(const std::shared_ptr<QX_DataMembers>& row, const QString& folder)
{
    RunState& run = Run();
    ++run.ItemsKept;
    run.KeptIn = folder;
    if (mailRowHasSubject(row) && !mailingToCommunications())
        recordNewCommunication(row, QStringLiteral("TO DO"), mailTimeNow());
}

// Books one sent item. The count goes up before anything is stored, so an error in the database
// does not hide that the item went out. After that either a new 'DONE' communication is written
// or, when the recipients are communications themselves, the existing one is updated by its key.
// Callers have to call it once per item and after the item went out.
void modMailMerge::TrackComms(const std::shared_ptr<QX_DataMembers>& row)
{
    ++Run().ItemsSent;
    if (!mailRowHasSubject(row))
        return;
    const rt::Variant timeNow = mailTimeNow();
    if (!mailingToCommunications()) {
        recordNewCommunication(row, QStringLiteral("DONE"), timeNow);
        return;
    }
    const auto objects = QX_LibGlobals::DB_Objects();
    const auto object = objects ? objects->item("Communication") : nullptr;
    // Only columns the Communication object has are put into the statement, so databases with
    // fewer status or time columns can be updated too. A missing object makes each test false.
    const auto has = [&](const char* name) {
        return object && object->Fields() && object->Fields()->Contains(rt::Variant(QString::fromUtf8(name)));
    };
    QStringList sets;
    if (has("Com_Status"))
        sets << QStringLiteral("Com_Status='DONE'");
    if (has("SDate"))
        sets << QStringLiteral("SDate=") + OP_Lib::OP_WrapForSQL(8, rt::Variant(rt::Today()));
    if (has("Com_Start"))
        sets << QStringLiteral("Com_Start=") + OP_Lib::OP_WrapForSQL(22, timeNow);
    if (has("Com_End"))
        sets << QStringLiteral("Com_End=") + OP_Lib::OP_WrapForSQL(22, timeNow);
    // Without its key the statement could not name its row, so the procedure raises rather than
    // build it. The item stays counted as sent.
    const auto key = row->item("Communication");
    if (!key)
        rt::raise(rt::errObjectNotSet, kMailMergeProject, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
    // Nothing to set: no statement (the database would refuse an empty list).
    if (sets.isEmpty())
        return;
    // The key as a literal of its type: a number bare, anything else quoted.
    const int keyType = key->Field() ? key->Field()->dataType() : (key->Value().isNumber() ? 4 : 10);
    mailMergeDatabase()->Execute(QStringLiteral("UPDATE Communication SET ") + sets.join(QStringLiteral(", "))
                                 + QStringLiteral(" WHERE Communication=") + OP_Lib::OP_WrapForSQL(keyType, key->Value()));
}

}  // namespace CBkMailMerge

// ---- The print run -----------------------------------------------------------------------------------------

namespace CBkMailMerge {

namespace {

// How one printed type differs from the next: the noun for the question before printing, whether
// letters are shown instead of printed, and whether the document is to be treated as mailing
// labels.
struct PrintTypeInfo {
    const char* type;
    const char* noun;  // nullptr: no confirmation
    bool preview;
    bool labels;
};

// Gives null for a type outside the table, and the caller has to allow for that. MailOut then
// prints plain letters without asking.
const PrintTypeInfo* printTypeInfo(const QString& type)
{
    static const PrintTypeInfo kPrintTypes[] = {
        {"Envelope", "envelopes", false, false},
        {"Label", "labels", false, true},
        {"Mail-Out", "documents", false, false},
        {"Word Preview", nullptr, true, false},
    };
    for (const auto& t : kPrintTypes)
        if (type.compare(QLatin1String(t.type), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// The print query over the type table: its fields, ordered by the sort items on fields it has (a
// sort item on any other expression is left out, so only the table's own field names reach the SQL).
// Every document a run of the rows will open is there before anything more is asked: the runs are
// found as the merge finds them (a row whose document differs from the run's only in case joins it).
// A missing one raises the error the merge would raise on opening it. The rows are left at the first.
void checkRunDocuments(const std::shared_ptr<QX_IRecordset>& rs)
{
    // With the rows a.docx, A.DOCX, b.docx the check opens two runs, not three: the second row
    // differs only in case. Rows without a document are passed over, and a document name of blanks
    // is not looked for, because the merge skips such a run as well.
    QString runDocument;
    while (!rs->Eof()) {
        const QX_DataMembersPtr row = rs->Fields();
        const QX_DataMemberPtr docMember = row ? row->item("MsgDocument") : nullptr;
        const rt::Variant docValue = docMember ? docMember->Value() : rt::Variant::null();
        if (!docValue.isNull() && !docValue.isEmpty() && docValue.toString().compare(runDocument, Qt::CaseInsensitive) != 0) {
            runDocument = docValue.toString();
            if (!Proc::IsBlank(rt::Variant(runDocument), Proc::Flavour::Contacts)) {
                const QString path = modMailMerge::ResolvePath(runDocument);
                if (!QFileInfo(path).isFile())
                    rt::raise(15121, kMailMergeProject, QStringLiteral("Microsoft Word cannot open template file ") + path);
            }
        }
        rs->MoveNext();
    }
    rs->MoveFirst();
}

// Opens the table's rows in the user's order. A sort item holds its direction first and its
// expression second, so ASC with Surname and DESC with City give "Surname ASC, City DESC". Items
// of another shape, and directions other than these two, are left out, and without a usable item
// there is no ORDER BY at all.
std::shared_ptr<QX_IRecordset> printRecords(const std::shared_ptr<DB_Object>& table, const OP_ExpressionsPtr& sort)
{
    const OP_ExpressionsPtr fields = table->Fields();
    QString order;
    for (int i = 1; sort && fields && i <= sort->Count(); ++i) {
        const OP_ExpressionPtr item = sort->item(i);
        const OP_ExpressionsPtr args = item ? item->Arguments() : nullptr;
        if (!args || args->Count() < 2 || !args->item(1) || !args->item(2))
            continue;
        const QString expression = args->item(2)->toString();
        if (!fields->Contains(rt::Variant(expression)))
            continue;
        const auto direction = std::dynamic_pointer_cast<OP_Variable>(args->item(1));
        // The direction may be held as a variable, whose name is then the word itself, or as
        // another expression, whose text is taken.
        const QString dir = direction ? direction->Name() : args->item(1)->toString();
        if (dir.compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0 && dir.compare(QLatin1String("DESC"), Qt::CaseInsensitive) != 0)
            continue;
        if (!order.isEmpty())
            order += QStringLiteral(", ");
        order += expression + QLatin1Char(' ') + dir;
    }
    const auto query = DB_Query::create();
    query->setFields(fields);
    QString sql = QStringLiteral("SELECT ") + mailMergeText(fields) + QStringLiteral(" FROM ") + table->Name();
    if (!order.trimmed().isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    query->setSql(sql);
    return mailMergeRecords(mailMergeDatabase()->toDBObject(query, QStringLiteral("QX_RecordSet"), QString()));
}

// Looks for an enquiry among the arguments of the first data item. The answer decides whether
// letters are merged one recipient at a time, and it uses the same test as nestedEnquiries, so the
// two have to be changed together.
bool hasNestedEnquiry(const OP_DescriptionPtr& desc)
{
    const OP_ExpressionsPtr data = desc ? desc->Data() : nullptr;
    const OP_ExpressionPtr first = data && data->Count() > 0 ? data->item(1) : nullptr;
    const OP_ExpressionsPtr args = first ? first->Arguments() : nullptr;
    for (int i = 1; args && i <= args->Count(); ++i)
        if (const OP_ExpressionPtr a = args->item(i))
            if (a->className().compare(QLatin1String("OP_Description"), Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// A copy of the row's members as they are now, kept until the row's letter went out.
QX_DataMembersPtr snapshotRow(const QX_DataMembersPtr& row)
{
    // Name, field and value are taken over into new members, so the copy keeps its values when the
    // record set moves on. The fields themselves are shared with the row. A null row gives an
    // empty copy.
    auto copy = QX_DataMembers::create();
    for (int i = 1; row && i <= row->Count(); ++i) {
        const QX_DataMemberPtr m = row->item(i);
        if (!m)
            continue;
        auto c = QX_DataMember::create();
        c->setName(m->Name());
        c->setField(m->Field());
        c->setValue(m->Value());
        copy->Add(c, m->Name());
    }
    return copy;
}

// The rows of a printed run recorded as sent, each read again from the record set at its place, in
// timed batches of the database (a row is written whole or not at all; a mailing of many letters does
// not flush the file for each one). A failure keeps the rows recorded before it.
void recordPrinted(const std::shared_ptr<QX_IRecordset>& rs, const std::vector<long>& rows)
{
    if (rows.empty())
        return;
    // Back where the run left the set afterwards (past its end when it read every row).
    const long here = rs->Eof() ? -1 : rs->AbsolutePosition();
    const auto back = [&] {
        if (here >= 0) {
            // The place noted above is restored exactly. A set that was past its end is brought
            // there again by going to the last row and one further, so that the caller's Eof test
            // gives the same answer as before.
            rs->setAbsolutePosition(here);
        } else {
            rs->MoveLast();
            rs->MoveNext();
        }
    };
    dao::TimedBatch batch(QX_LibGlobals::QX_DB());
    try {
        for (const long row : rows) {
            batch.Row();
            rs->setAbsolutePosition(row);
            modMailMerge::TrackComms(rs->Fields());
        }
    } catch (...) {
        // The rows recorded before the failure are committed, since their letters did print. This
        // commit and the way back are both guarded, so that the first error is the one the caller
        // sees.
        rt::tryRun([&] { batch.Commit(); });
        rt::tryRun(back);
        throw;
    }
    batch.Commit();
    back();
}

// Counts the fields that take recipient data. Other field codes, such as page numbers, do not
// count, so a document with those alone is refused by MailOutFromFiles.
int mergeFieldCount(const office::DocxDocument& doc)
{
    int n = 0;
    for (const QString& code : doc.fieldCodes())
        if (office::DocxFieldCode::parse(code).isMergeField())
            ++n;
    return n;
}

// A name in folder not used yet: base-1.ext, base-2.ext, ...
QString unusedFileName(const QString& folder, const QString& base, const QString& extension)
{
    // The base is cleaned like a merge field name, which removes blanks and punctuation: 'Offer 2'
    // gives Offer_2-1.docx, or Offer_2-2.docx when the first exists. A base that leaves nothing
    // becomes 'Letter'.
    const QString stem = modMailMerge::MergeFieldName(base).isEmpty() ? QStringLiteral("Letter") : modMailMerge::MergeFieldName(base);
    for (int n = 1;; ++n) {
        const QString path = folder + QLatin1Char('/') + stem + QLatin1Char('-') + QString::number(n) + extension;
        if (!QFileInfo::exists(path))
            return path;
    }
}

// A work folder for this run, or an error when none could be made. The caller takes over its
// removal, which RunFolderGuard does here.
QString privateRunFolder()
{
    const QString folder = MessageBody::MakeRunFolder();
    if (folder.isEmpty())
        rt::raise(76, kMailMergeProject, QStringLiteral("Path not found: no work folder for this user"));
    return folder;
}

// A preview's merged letter, kept for the user in the Letters folder of the user's data folder under
// a name no letter there has, and shown by the word processor.
void showPreviewLetter(WordLink& link, const office::DocxDocument& merged, const QString& template_)
{
    // The letter is saved and counted before the word processor is looked for. If that is missing,
    // the run ends with an error, but the letter stays in the folder for the user.
    const QString data = Proc::UserDataFolder();
    const QString folder = data.isEmpty() ? QString() : data + QStringLiteral("/Letters");
    if (folder.isEmpty() || !Proc::MakePrivateFolder(folder))
        rt::raise(76, kMailMergeProject, QStringLiteral("Path not found: ") + (folder.isEmpty() ? QStringLiteral("no data folder for this user") : folder));
    const QString shown = unusedFileName(folder, QFileInfo(template_).completeBaseName(), QStringLiteral(".docx"));
    merged.saveAsDocx(shown);
    ++modMailMerge::Run().LettersShown;
    modMailMerge::Run().LettersIn = folder;
    if (!link.Wd)
        rt::raise(15121, kMailMergeProject, QStringLiteral("Cannot connect to Microsoft Word. Please make sure it is correctly installed, "
                                                           "close all documents in Word and try again"));
    link.Wd->show(shown);
}

// Where the print run in progress writes its PDF files instead of printing them (empty: to the
// printer), and the files it wrote.
struct PdfPrintout {
    QString target;
    QStringList written;
};
// Static state, so that printMergedDocument can tell printer from file without a parameter through
// each level above it. PdfPrintoutScope sets it for one run and clears it again; outside such a
// run the target is empty and documents go to the printer.
PdfPrintout& pdfPrintout()
{
    static PdfPrintout printout;
    return printout;
}

// The next file of the printout: the chosen file first, then "name-2.pdf", "name-3.pdf", ... beside it
// for the documents of further runs.
QString nextPdfFile()
{
    PdfPrintout& out = pdfPrintout();
    if (out.written.isEmpty())
        return out.target;
    const QFileInfo chosen(out.target);
    for (int n = int(out.written.size()) + 1;; ++n) {
        const QString path = chosen.dir().filePath(chosen.completeBaseName() + QLatin1Char('-') + QString::number(n) + QStringLiteral(".pdf"));
        if (!QFileInfo::exists(path) || out.written.contains(path))
            return path;
    }
}

// Prints a merged document: saved in the run's folder, converted to PDF and sent to the printer, or
// copied to the PDF file of the printout when the run writes one.
void printMergedDocument(WordLink& link, const office::DocxDocument& merged, const QString& folder, const QString& name)
{
    // Tested before any file is written, so a run without a word processor leaves no half-made
    // documents behind from this step.
    if (!link.Wd)
        rt::raise(15121, kMailMergeProject,
                  QStringLiteral("Cannot connect to Microsoft Word. Please make sure it is correctly installed, close all "
                                 "documents in Word and try again"));
    const QString docx = unusedFileName(folder, QFileInfo(name).completeBaseName(), QStringLiteral(".docx"));
    merged.saveAsDocx(docx);
    const QString pdf = Proc::RemoveExtension(docx) + QStringLiteral(".pdf");
    link.Wd->convert(docx, pdf);
    if (pdfPrintout().target.isEmpty()) {
        link.Wd->printPdf(pdf, Proc::ReadIni(QStringLiteral("Printer")));
        return;
    }
    const QString target = nextPdfFile();
    // QFile::copy does not overwrite, so an older file of that name has to go first. Its result is
    // not needed: if the file could not be removed, the copy fails and raises 75.
    QFile::remove(target);
    if (!QFile::copy(pdf, target))
        rt::raise(75, kMailMergeProject, QStringLiteral("Path/File access error: ") + target);
    // Noted only after the copy succeeded, so the closing message names files that were really
    // written. The count also moves the next document on to a new name.
    pdfPrintout().written << target;
}

// A print run writes PDF files when the ini key Printer names "PDF" or no print command is installed.
bool printsToPdfFile()
{
    if (Proc::ReadIni(QStringLiteral("Printer")).trimmed().compare(QLatin1String("PDF"), Qt::CaseInsensitive) == 0)
        return true;
    // With a renderer that cannot print the answer is true. When no renderer is installed it is
    // false, and the lack of one is left to the printing steps.
    const auto renderer = office::DocRenderer::installed();
    return renderer && !renderer->canPrint();
}

// Asks for the PDF file of a printout; the dialog's cancel error (never shown) when the user cancels.
QString choosePdfFile(const QString& noun)
{
    rt::FileDialogRequest request;
    request.save = true;
    request.title = QX_Lib2::FormatString(QStringLiteral("Save the %s1 as a PDF file"), {rt::Variant(noun)});
    request.filter = QStringLiteral("PDF files (*.pdf)|*.pdf");
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The dialog opens in the user's documents folder, or in the home folder when that location is
    // unset or does not exist.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    request.initialDir = folder;
    request.fileName = noun + QStringLiteral(".pdf");
    const QStringList chosen = rt::HostServices::fileDialog().choose(request);
    // Lets the closed dialog disappear from the screen before the long print run begins.
    rt::HostServices::eventPump().processEvents();
    // An empty answer means the user cancelled. It ends the run by an exception, as refusing the
    // print question does, so nothing is printed.
    if (chosen.isEmpty() || chosen.first().trimmed().isEmpty())
        rt::raise(32755, QStringLiteral("CommonDialog"), QStringLiteral("Cancel was selected."));
    QString file = chosen.first();
    // A name typed without the ending gets one: 'letters' becomes 'letters.pdf', while
    // 'letters.PDF' stays. The result is made absolute so that later files are placed beside it.
    if (QFileInfo(file).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
        file += QStringLiteral(".pdf");
    return QFileInfo(file).absoluteFilePath();
}

// The printout's PDF file for one print run; the user is told where the files went when it ends
// without an error.
struct PdfPrintoutScope {
    // False until begin() is called. It keeps finish() and the destructor from touching the shared
    // printout state in a run that prints on paper.
    bool active = false;
    void begin(const QString& target)
    {
        pdfPrintout() = PdfPrintout{target, {}};
        active = true;
    }
    void finish()
    {
        // Called at the normal end only. A run that wrote nothing, for instance because no row had
        // a document, says nothing.
        if (!active || pdfPrintout().written.isEmpty())
            return;
        const QStringList files = pdfPrintout().written;
        rt::HostServices::messageBox().show(
            QX_Lib2::FormatString(QStringLiteral("The printout was written to %s1"), {rt::Variant(files.join(QStringLiteral(", ")))}),
            rt::vbOKOnly, QString());
    }
    ~PdfPrintoutScope()
    {
        // Without this a failed run would leave its target set, and the next print run would write
        // to that file instead of printing.
        if (active)
            pdfPrintout() = PdfPrintout{};
    }
};

// Removes a folder of the run when the run ends, however it ends.
struct RunFolderGuard {
    // Empty means there is nothing to remove. It is filled in after the guard exists, so a folder
    // is covered from the moment it is assigned.
    QString folder;
    ~RunFolderGuard()
    {
        if (!folder.isEmpty())
            MessageBody::RemoveRunFolder(folder);
    }
};

}  // namespace

// Prints or previews the rows of one printed type. All that can refuse the run comes first: the
// document check, the user's confirmation and the choice of a PDF file. Then the rows are read
// once, in order, and each stretch of rows with the same document becomes one list file and one
// merge. A nested enquiry goes to MailOutNested after the same questions.
void modMailMerge::MailOut(const std::shared_ptr<DB_Object>& typeTable, const QString& typeText, const OP_ExpressionsPtr& sort,
                           const OP_DescriptionPtr& desc)
{
    const auto tracer = mailMergeTracer("MailOut", (typeTable ? typeTable->Name() : QString()) + QStringLiteral(", ") + typeText +
                                                       QStringLiteral(", ") + mailMergeText(sort) + QStringLiteral(", ") +
                                                       mailMergeText(OP_ExpressionPtr(desc)));
    if (!typeTable)
        rt::raise(rt::errObjectNotSet, kMailMergeProject, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
    const auto app = mailMergeApp();
    // Only for the number in the question. Rows without a document are not counted, since they
    // have no letter of their own.
    const rt::Variant count = QX_Lib::QXLookup(QStringLiteral("Count(*)"), typeTable->Name(), QStringLiteral("MsgDocument IS NOT NULL"));
    const PrintTypeInfo* info = printTypeInfo(typeText);
    const bool preview = info && info->preview;
    const bool labels = info && info->labels;
    app->ReportStatus(QString(), false);
    const auto rs = printRecords(typeTable, sort);
    // A nested enquiry's letters are merged one by one, each checking its own document; otherwise every
    // document is checked before anything is asked.
    const bool nested = hasNestedEnquiry(desc);
    if (!nested)
        checkRunDocuments(rs);
    if (info && info->noun) {
        const QString prompt =
            QX_Lib2::FormatString(QStringLiteral("You are about to print %s1 %s2."),
                                  {rt::Variant(count.isNull() ? QStringLiteral("0") : count.toString()),
                                   rt::Variant(QX_Lib2::TranslateString(QLatin1String(info->noun)))}) +
            QStringLiteral("\r\n") + QX_Lib2::FormatString(QStringLiteral("Do you wish to proceed ?"));
        // The cancel error passes through MailMerge and stops the types that were still to come as
        // well.
        if (rt::HostServices::messageBox().show(prompt, rt::vbOKCancel, QString()) != rt::vbOK)
            rt::raise(18000, kMailMergeProject, QStringLiteral("Request cancelled"));
    }

    // Without a print command, or when the user asks for it, the printout goes to a PDF file.
    PdfPrintoutScope pdfFile;
    if (!preview && printsToPdfFile())
        pdfFile.begin(choosePdfFile(QX_Lib2::TranslateString(QLatin1String(info && info->noun ? info->noun : "documents"))));

    mailMergeAction(tracer, "Checking for nested descriptions");
    if (nested) {
        MailOutNested(typeTable, typeText, sort, desc);
        pdfFile.finish();
        return;
    }

    mailMergeAction(tracer, "Generating contact list");
    WordLink link;
    link.StartWord();
    RunFolderGuard printFiles;
    // A preview keeps its letters in the user's data folder and needs no work folder. For
    // printing, one folder serves all documents of the run and is removed by the guard.
    if (!preview)
        printFiles.folder = privateRunFolder();
    const auto fso = FileSystemObject::create();
    const QString listPath = ListFilePath();
    // Opened before the first row, so that mergeRun finds a stream to close on its first call too,
    // when there is nothing to merge yet.
    UnicodeTextStreamPtr list = OpenListFile(*fso, listPath);

    QString runDocument;
    // The rows of the run in progress (their places in the record set), recorded once it printed.
    std::vector<long> runRows;
    auto mergeRun = [&] {
        // The file has to be closed before the merge, because MailOutFromFiles opens it again by
        // its path and needs all lines written out.
        list->Close();
        if (!Proc::IsBlank(rt::Variant(runDocument), Proc::Flavour::Contacts)) {
            MailOutFromFiles(link, runDocument, preview, labels, printFiles.folder);
            // Reached only if the merge did not raise, so letters that failed are not recorded as
            // sent. In a preview the row list is empty and nothing is recorded.
            recordPrinted(rs, runRows);
        }
        runRows.clear();
    };
    while (!rs->Eof()) {
        app->ReportStatus(QX_Lib2::FormatString(QStringLiteral("Processing letter %s1"), {rt::Variant(int(rs->AbsolutePosition()))}),
                          true);
        const QX_DataMembersPtr row = rs->Fields();
        const QX_DataMemberPtr docMember = row ? row->item("MsgDocument") : nullptr;
        const rt::Variant docValue = docMember ? docMember->Value() : rt::Variant::null();
        // A row without a document stays in the run in progress; before the first document it is never merged.
        if (!docValue.isNull() && !docValue.isEmpty() && docValue.toString().compare(runDocument, Qt::CaseInsensitive) != 0) {
            // With rows for a, a, b: row 1 merges nothing and starts a list for a; row 3 merges
            // the two rows of a, then starts a list for b. The merge moves rs while recording and
            // puts it back, which the caption and data lines written below rely on.
            mergeRun();
            list = OpenListFile(*fso, listPath);
            runDocument = docValue.toString();
            list->WriteLine(CreateCaptionLine(rs));
        }
        list->WriteLine(CreateDataLine(rs));
        if (!preview)
            runRows.push_back(rs->AbsolutePosition());
        rs->MoveNext();
        app->CheckEvents();
    }
    // The last document has no following row to set it off, so it is merged here.
    mergeRun();
    pdfFile.finish();
}

// Merges one template with the list file and prints or shows the result. The caller has to have
// written and closed the list at ListFilePath. Labels turns the document into a label sheet even
// if it was not saved as one. An empty printFolder makes the call use a folder of its own.
void modMailMerge::MailOutFromFiles(WordLink& link, const QString& document, bool preview, bool labels, const QString& printFolder)
{
    const auto tracer = mailMergeTracer("MailOutFromFiles", document + QStringLiteral(", ") + QString::number(preview) +
                                                                QStringLiteral(", ") + QString::number(labels));
    const auto app = mailMergeApp();
    app->ReportStatus(QStringLiteral("Preparing Mail Merge"), false);
    const QString path = ResolvePath(document);
    // Whatever goes wrong on opening shows as a missing document below, where one error with the
    // resolved path replaces the various causes.
    rt::tryRun([&] {
        if (tracer)
            tracer->setAction(QStringLiteral("Opening document ") + path);
        link.OpenDocument(path);
    });
    if (!link.ad)
        rt::raise(15121, kMailMergeProject, QStringLiteral("Microsoft Word cannot open template file ") + path);
    office::DocxDocument& ad = *link.ad;
    // Attaching a data source makes any document a merge document, form letters unless it says otherwise.
    if (ad.mainDocumentType() < 0)
        ad.setMainDocumentType(office::DocxDocument::FormLetters);
    // The captions of the list pass through MergeFieldName as they are read, so a column headed
    // 'First Name' is found by the template's field First_Name.
    ad.setDataSource(std::make_shared<office::DocxDataSource>(
        office::DocxDataSource::readListFile(ListFilePath(), [](const QString& caption) { return MergeFieldName(caption); })));
    // A template without merge fields would give each recipient the same unaddressed text, so the
    // run ends with 15122 instead.
    if (mergeFieldCount(ad) < 1)
        rt::raise(15122, kMailMergeProject, QStringLiteral("Document ") + document + QStringLiteral(" does not contain any merge fields."));
    if (labels && ad.mainDocumentType() != office::DocxDocument::MailingLabels)
        ad.setMainDocumentType(office::DocxDocument::MailingLabels);
    // Done after the type is settled, so that it covers documents that were labels from the start
    // as well as those just turned into labels.
    if (ad.mainDocumentType() == office::DocxDocument::MailingLabels)
        ad.propagateLabel();
    app->ReportStatus(QStringLiteral("Generating a new document"), false);
    std::unique_ptr<office::DocxDocument> merged;
    rt::tryRun([&] { merged = ad.execute(); });
    if (!merged)
        rt::raise(19101, kMailMergeProject, QStringLiteral("Error generating mail merge for document ") + path);
    // The template is no longer needed once the merged document exists; it is released before the
    // slower steps of showing or printing.
    link.ad.reset();
    if (preview) {
        showPreviewLetter(link, *merged, path);
        return;
    }
    // Takes effect only when the caller gave no folder. A folder that was passed in belongs to the
    // caller and is not removed here.
    RunFolderGuard own;
    QString folder = printFolder;
    if (folder.isEmpty())
        folder = own.folder = privateRunFolder();
    printMergedDocument(link, *merged, folder, path);
}

namespace {

// The largest number of fields a nested enquiry may have.
constexpr int kNestedFieldLimit = 100;

// Has to name the same types as the e-mail lines of channelOfType. MailOutNested uses it to decide
// between sending and printing.
bool isEmailType(const QString& type)
{
    return type.compare(QLatin1String("HTML Email"), Qt::CaseInsensitive) == 0 ||
           type.compare(QLatin1String("Plain-text Email"), Qt::CaseInsensitive) == 0;
}

// Copies of the enquiries among the arguments of the first data item, in argument order.
std::vector<OP_DescriptionPtr> nestedEnquiries(const OP_DescriptionPtr& desc)
{
    // Each enquiry is copied, so that the caller's description is not touched by what is done with
    // it later. The order of the arguments decides which enquiry gets its table filled first.
    std::vector<OP_DescriptionPtr> out;
    const OP_ExpressionsPtr data = desc ? desc->Data() : nullptr;
    const OP_ExpressionPtr first = data && data->Count() > 0 ? data->item(1) : nullptr;
    const OP_ExpressionsPtr args = first ? first->Arguments() : nullptr;
    for (int i = 1; args && i <= args->Count(); ++i)
        if (const OP_ExpressionPtr a = args->item(i))
            if (a->className().compare(QLatin1String("OP_Description"), Qt::CaseInsensitive) == 0)
                if (auto copy = std::dynamic_pointer_cast<OP_Description>(a->Copy()))
                    out.push_back(copy);
    return out;
}

// The text of one value for a table cell, formatted by its field as in CreateDataLine. A missing,
// null or empty value gives an empty text, so its placeholder vanishes from the cell.
QString nestedValueText(const QX_DataMemberPtr& member)
{
    const rt::Variant value = member ? member->Value() : rt::Variant();
    if (!member || value.isNull() || value.isEmpty())
        return QString();
    const auto convert = QX_LibGlobals::QX_Convert();
    return convert && member->Field() ? convert->toString(member->Field(), value, true) : value.toString();
}

// Fills the rows of one nested record set into the first table holding its template row; a
// document without such a row is left as it is.
void fillNestedTable(office::DocxDocument& doc, const std::shared_ptr<QX_IRecordset>& nested, const OP_DescriptionPtr& enquiry)
{
    const QString header = modMailMerge::CreateCaptionLine(nested);
    office::DocxTable table;
    // Rows count from 1, so 0 means not found yet and keeps the search going. The search ends at
    // the first table with a matching row; later tables are left as they are.
    int templateRow = 0;
    for (int t = 1; t <= doc.tableCount() && templateRow == 0; ++t) {
        table = doc.table(t);
        templateRow = modMailMerge::FindRowToMerge(table, header);
    }
    if (templateRow == 0)
        return;
    const QX_DataMembersPtr members = nested->Fields();
    const int fieldCount = members ? members->Count() : 0;
    if (fieldCount > kNestedFieldLimit)
        rt::raise(9, kMailMergeProject,
                  QX_Lib2::FormatString(QStringLiteral("The nested enquiry %s1 has more than %s2 fields"),
                                        {rt::Variant(enquiry->toString()), rt::Variant(kNestedFieldLimit)}));
    // The names the placeholders are expected to use, made from the captions by the same rule as
    // elsewhere. They stand at the same places as the values gathered below, so names[i] and
    // values[i] belong together.
    QStringList names;
    for (int i = 1; i <= fieldCount; ++i) {
        const QX_DataMemberPtr m = members->item(i);
        names << modMailMerge::MergeFieldName(m && m->Field() ? m->Field()->Caption() : (m ? m->Name() : QString()));
    }
    const int columns = table.cellCount(templateRow);
    while (!nested->Eof()) {
        // The new row goes in above the template row, which moves down by one. With the template
        // in row 2 and three records, the data fills rows 2 to 4 and the template ends up in row
        // 5.
        table.addRowBefore(templateRow);
        const int newRow = templateRow++;
        QStringList values;
        for (int i = 1; i <= fieldCount; ++i)
            values << nestedValueText(members->item(i));
        for (int column = 1; column <= columns; ++column) {
            // The text is taken from the template row each time, never from a filled row, so its
            // placeholders are there for the next record as well.
            QString text = table.cellText(templateRow, column);
            for (int i = 0; i < names.size(); ++i) {
                // Placeholders are replaced in both ways of writing them, with the characters «
                // and » and as their HTML names. A cell with '«City», «Zip»' therefore gets both
                // values and keeps the comma.
                text = Proc::ReplaceAll(text, QChar(171) + names[i] + QChar(187), values[i]);
                text = Proc::ReplaceAll(text, QStringLiteral("&laquo;") + names[i] + QStringLiteral("&raquo;"), values[i]);
            }
            table.setCellText(newRow, column, text);
        }
        nested->MoveNext();
    }
    // The template row itself must not appear in the letter. With no records it is the only thing
    // removed, and the table keeps its other rows.
    table.deleteRow(templateRow);
}

}  // namespace

// Makes one letter for each row, because the nested enquiries give different tables for each
// recipient. For a row it writes a list file of one record, opens the template anew, fills the
// nested tables, merges, and then e-mails, shows or prints the result. It serves both MailOut and
// EmailOut, which have asked the user beforehand.
void modMailMerge::MailOutNested(const std::shared_ptr<DB_Object>& typeTable, const QString& typeText, const OP_ExpressionsPtr& sort,
                                 const OP_DescriptionPtr& desc)
{
    const auto tracer = mailMergeTracer("MailOutNested", (typeTable ? typeTable->Name() : QString()) + QStringLiteral(", ") +
                                                             typeText + QStringLiteral(", ") + mailMergeText(sort) +
                                                             QStringLiteral(", ") + mailMergeText(OP_ExpressionPtr(desc)));
    if (!typeTable)
        rt::raise(rt::errObjectNotSet, kMailMergeProject, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
    const bool email = isEmailType(typeText);
    const auto rs = printRecords(typeTable, sort);
    if (rs->Eof())
        return;
    const bool preview = typeText.compare(QLatin1String("Word Preview"), Qt::CaseInsensitive) == 0;
    const std::vector<OP_DescriptionPtr> enquiries = nestedEnquiries(desc);
    const auto app = mailMergeApp();
    const auto db = mailMergeDatabase();
    WordLink link;
    link.StartWord();
    // The run's own folder takes the per-row list file and the printed letters; a preview's letters
    // are kept in the user's data folder.
    RunFolderGuard runFiles;
    const QString folder = runFiles.folder = privateRunFolder();
    const QString listPath = folder + QStringLiteral("/CustomerList.txt");
    const auto fso = FileSystemObject::create();

    while (!rs->Eof()) {
        app->ReportStatus(QX_Lib2::FormatString(QStringLiteral("Processing letter %s1"), {rt::Variant(int(rs->AbsolutePosition()))}),
                          true);
        // By e-mail only the rows with an address and a subject get a letter, as in the unnested run.
        if (email) {
            const QX_DataMembersPtr members = rs->Fields();
            const auto blankMember = [&](const char* name) {
                const QX_DataMemberPtr m = members ? members->item(name) : nullptr;
                return !m || m->Value().isNull() || m->Value().isEmpty();
            };
            if (blankMember("email") || blankMember("subject") || blankMember("MsgDocument")) {
                // The row has to be left before continue, or the loop would look at the same row
                // for ever.
                rs->MoveNext();
                continue;
            }
        }
        if (tracer)
            tracer->setAction(QStringLiteral("generating a record in file ") + listPath);
        {
            // The file is created anew for each row under the same path, so it holds one caption
            // line and one record, and the merge yields this recipient's letter alone.
            const UnicodeTextStreamPtr list = OpenListFile(*fso, listPath);
            list->WriteLine(CreateCaptionLine(rs));
            list->WriteLine(CreateDataLine(rs));
            list->Close();
        }
        mailMergeAction(tracer, "converting values into a fixed clause");
        const QX_DataMembersPtr row = rs->Fields();
        // The row's values as conditions, for example the recipient's key. They are handed to each
        // nested enquiry as the values for its parameters.
        auto fixed = OP_Expressions::create();
        for (int i = 1; row && i <= row->Count(); ++i)
            if (const QX_DataMemberPtr m = row->item(i))
                fixed->Add(OP_Lib::OP_DataMemberToFixedItem(m));

        mailMergeAction(tracer, "checking the document");
        const QX_DataMemberPtr docMember = row ? row->item("MsgDocument") : nullptr;
        const rt::Variant docValue = docMember ? docMember->Value() : rt::Variant();
        // A row without a document gives an empty path and so ends the run with 18602. Letters of
        // earlier rows have gone out by then.
        const QString path = ResolvePath(docValue.isNull() || docValue.isEmpty() ? QString() : docValue.toString());
        if (path.isEmpty() || !QFileInfo(path).isFile())
            rt::raise(18602, kMailMergeProject, QStringLiteral("Document file ") + path + QStringLiteral(" not found"));
        // Opened again for each row even if the document is the same, because filling the nested
        // tables changes it.
        link.ad = link.OpenTemplate(path);

        for (const OP_DescriptionPtr& enquiry : enquiries) {
            // A second copy, made for this row, so that the values put to it do not reach the
            // enquiry used for the next row.
            OP_DescriptionPtr copy = std::dynamic_pointer_cast<OP_Description>(enquiry->Copy());
            bool inData = false, inFixed = false, inBreakBy = false;
            OP_Lib::OP_HasParameters(copy, nullptr, fixed, inData, inFixed, inBreakBy);
            app->CheckEvents();
            if (tracer)
                tracer->setAction(QStringLiteral("generating items for ") + copy->toString());
            std::shared_ptr<DB_Object> extracted;
            QX_Lib::QX_ExtractData(copy, QStringLiteral("DB_Table"), OP_Expressions::create(), extracted, true);
            const auto nested = mailMergeRecords(db->toDBObject(extracted, QStringLiteral("QX_RecordSet"), QString()));
            mailMergeAction(tracer, "scanning for a table");
            // The nested tables are filled before the merge, which then works on the document with
            // its final rows.
            fillNestedTable(*link.ad, nested, enquiry);
        }

        std::unique_ptr<office::DocxDocument> merged = JustMerge(*link.ad, short(link.ad->mainDocumentType()), listPath);
        if (email) {
            // The row's own letter, sent to that row alone and then deleted.
            const QString copy = unusedFileName(folder, QStringLiteral("~n") + QTime::currentTime().toString(QStringLiteral("mmss")),
                                                QStringLiteral(".docx"));
            merged->saveAsDocx(copy);
            link.ad.reset();
            EmailOutDocument(std::dynamic_pointer_cast<DB_Object>(rs), typeText, copy);
            QFile::remove(copy);
        } else if (preview) {
            showPreviewLetter(link, *merged, path);
        } else {
            printMergedDocument(link, *merged, folder, path);
            // Booked after the print call has returned, so a letter that raised an error is not
            // recorded. E-mails are not booked here, and a preview is not a sent letter.
            TrackComms(snapshotRow(row));
        }
        link.ad.reset();
        app->CheckEvents();
        rs->MoveNext();
    }
}

// Merges an open document with a list file and returns the result; the document stays with the
// caller. A negative type means the document was saved without one and is treated as form letters.
// It raises 19101 when the merge gives nothing, so the result is not null.
std::unique_ptr<office::DocxDocument> modMailMerge::JustMerge(office::DocxDocument& document, short mainDocumentType,
                                                              const QString& dataSource)
{
    const auto tracer = mailMergeTracer("JustMerge", document.fullName() + QStringLiteral(", ") + QString::number(mainDocumentType) +
                                                         QStringLiteral(", ") + dataSource);
    document.setMainDocumentType(mainDocumentType < 0 ? int(office::DocxDocument::FormLetters) : int(mainDocumentType));
    document.setDataSource(std::make_shared<office::DocxDataSource>(
        office::DocxDataSource::readListFile(dataSource, [](const QString& caption) { return MergeFieldName(caption); })));
    if (document.mainDocumentType() == office::DocxDocument::MailingLabels)
        document.propagateLabel();
    mailMergeApp()->ReportStatus(QStringLiteral("Generating a new document"), false);
    std::unique_ptr<office::DocxDocument> merged;
    rt::tryRun([&] { merged = document.execute(); });
    if (!merged)
        rt::raise(19101, kMailMergeProject, QStringLiteral("Error generating mail merge for document "));
    return merged;
}

// Tells whether a table row is the template for a nested enquiry: one cell that holds a single
// known field is enough. The header line is the quoted caption line of that enquiry.
bool modMailMerge::CheckRow(const office::DocxTable& table, int row, const QString& headerLine)
{
    const auto tracer = mailMergeTracer("CheckRow", QString::number(row));
    for (int column = 1; column <= table.cellCount(row); ++column) {
        QString text = table.cellText(row, column);
        // A cell showing one merge field alone reads «Name»; anything else never matches a caption.
        if (text.size() > 2 && text.startsWith(QChar(171)) && text.endsWith(QChar(187)))
            text = text.mid(1, text.size() - 2);
        else
            continue;
        // «First_Name» becomes "First Name" with its quotes and is found in the line "First
        // Name","City". The quotes make it match whole captions only, so «Name» does not match
        // "First Name".
        const QString quoted = Proc::Quote(text, QStringLiteral("\"")).replace(QLatin1Char('_'), QLatin1Char(' '));
        if (headerLine.contains(quoted, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The number of the first matching row, counted from 1, or 0 when the table has none.
// fillNestedTable relies on 0 to go on to the next table.
short modMailMerge::FindRowToMerge(const office::DocxTable& table, const QString& headerLine)
{
    const auto tracer = mailMergeTracer("FindRowToMerge", headerLine);
    for (int row = 1; row <= table.rowCount(); ++row)
        if (CheckRow(table, row, headerLine))
            return short(row);
    return 0;
}

}  // namespace CBkMailMerge

// ---- The e-mail run --------------------------------------------------------------------------------------

namespace CBkMailMerge {

namespace {

// Extensions whose pictures stay file references in both senders.
const QStringList kEmailExcludedExtensions{QStringLiteral("WMZ"), QStringLiteral("XML"), QStringLiteral("HTM")};

// Prepares text from outside for the log and for messages: it is cut to 1000 characters and each
// control character becomes a question mark. A CR LF turns into two of them, so one entry stays on
// one line.
QString emailPrintableText(const QString& text)
{
    QString out = text.left(1000);
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    return out;
}

// The attachments of the rows to be sent that are not plainly allowed: unreadable, or outside the
// folders of attached files. Each once, in the order of the rows.
QStringList emailQuestionableAttachments(const std::shared_ptr<DB_Object>& table)
{
    const auto query = DB_Query::create();
    query->setFields(table->Fields());
    query->setSql(QStringLiteral("SELECT * FROM ") + table->Name() +
                  QStringLiteral(" WHERE MsgDocument IS NOT NULL AND EMail IS NOT NULL AND Subject IS NOT NULL"));
    const auto rs = mailMergeRecords(mailMergeDatabase()->toDBObject(query, QStringLiteral("QX_RecordSet"), QString()));
    QStringList out;
    while (!rs->Eof()) {
        const QX_DataMembersPtr row = rs->Fields();
        // Looks at the columns Attachment_c1 to Attachment_c9. Missing columns and blank values
        // are skipped, so gaps in the numbering do no harm.
        for (int n = 1; row && n <= 9; ++n) {
            const QX_DataMemberPtr member = row->item(QStringLiteral("Attachment_c%1").arg(n));
            if (!member || Proc::IsBlank(member->Value(), Proc::Flavour::Contacts))
                continue;
            QString path;
            // A name that cannot be resolved is judged and listed as it was stored, so that the
            // user sees it instead of an error.
            if (!rt::tryRun([&] { path = modMailMerge::ResolvePath(member->Value().toString()); }))
                path = member->Value().toString();
            if ((!EmailDocumentRun::AttachmentReadable(path) || !EmailDocumentRun::AttachmentInsideAreas(path)) && !out.contains(path))
                out << path;
        }
        rs->MoveNext();
    }
    return out;
}

}  // namespace

// Counts an item that did not go out and logs it with its reason. The count feeds the notice at
// the end of the run, which sends the user to the log for the details.
void modMailMerge::NoteFailedItem(const QString& what, const QString& reason)
{
    ++Run().ItemsFailed;
    Proc::WriteLog(emailPrintableText(what) + QStringLiteral(" not sent: ") + emailPrintableText(reason));
}

// Notes a message that was left out because an earlier run may have sent it. If the user kept it
// back in this run it is only logged; otherwise the recipient also joins the closing notice.
// Errors are swallowed, so that taking the note does not stop the messages still to go.
void modMailMerge::NoteFateUnknown(const QString& recipient, const QString& key)
{
    rt::tryRun([&] {
        const bool kept = Run().KeptKeys.contains(key);
        if (!kept)
            Run().UnknownRecipients << emailPrintableText(recipient);
        Proc::WriteLog(QStringLiteral("E-mail to \"") + emailPrintableText(recipient) +
                       QStringLiteral("\" not sent again: an earlier mailing was stopped while it was sending it") +
                       (kept ? QStringLiteral(", and the user kept it back") : QString()));
    });
}

// Finds messages that an interrupted run left marked as on their way, and asks about them in one
// question. It returns how many rows of the table will not be sent, which EmailOut subtracts from
// its count. The answers are kept in the run state by key, so a later table of the same run does
// not ask again for the same message.
long modMailMerge::AskAboutMessagesOnTheirWay(const std::shared_ptr<DB_Object>& typeTable)
{
    const MailingJournal journal = MailingJournal::ForOpenDatabase();
    if (!typeTable || journal.Folder().isEmpty() || !QFileInfo(journal.Folder()).isDir())
        return 0;
    RunState& run = Run();
    const auto query = DB_Query::create();
    query->setFields(typeTable->Fields());
    query->setSql(QStringLiteral("SELECT * FROM ") + typeTable->Name() +
                  QStringLiteral(" WHERE MsgDocument IS NOT NULL AND EMail IS NOT NULL AND Subject IS NOT NULL"));
    const auto rs = mailMergeRecords(mailMergeDatabase()->toDBObject(query, QStringLiteral("QX_RecordSet"), QString()));
    QStringList keys, recipients;
    // Rows kept back by an answer of this run, and those whose messages are asked about now.
    long keptRows = 0;
    long askedRows = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
        const QX_DataMembersPtr row = rs->Fields();
        if (!row)
            continue;
        const QString key = EmailDocumentRun::JournalKey(*row, run.RecipientsEntity, QString());
        if (run.KeptKeys.contains(key))
            ++keptRows;
        if (run.ResendKeys.contains(key) || run.KeptKeys.contains(key) || !journal.OnItsWay(key))
            continue;
        // Rows are counted before the test for a repeated key, because two rows can share one.
        // Keys a, a, b give 3 rows but 2 lines in the question, and a No keeps back 3.
        ++askedRows;
        if (keys.contains(key))
            continue;
        keys << key;
        // The row's address where the entry names no recipient (the query reads rows with one).
        const auto email = row->item("email");
        const QString address = email && !email->Value().isNull() ? email->Value().toString().trimmed() : key;
        recipients << emailPrintableText(journal.Recipient(key, address));
    }
    // Nothing new to ask. Rows whose messages were kept back by an earlier answer of this run
    // still have to be reported.
    if (keys.isEmpty())
        return keptRows;
    // No is the default button, and any answer but Yes keeps the messages back. That includes 0,
    // which ShowMessage gives when the box could not be shown, so nothing goes out twice without a
    // clear Yes.
    const int answer = modGlobals::ShowMessage(
        QStringLiteral("These recipients may already have it: send again?\r\n%s1\r\nAn earlier mailing was stopped while it was sending "
                       "to them. Yes sends it to them again; No leaves it unsent, and the next run asks again."),
        rt::vbYesNo | rt::vbQuestion | rt::vbDefaultButton2, {rt::Variant(recipients.join(QStringLiteral("\r\n")))});
    (answer == rt::vbYes ? run.ResendKeys : run.KeptKeys) << keys;
    return answer == rt::vbYes ? keptRows : keptRows + askedRows;
}

// Sends the rows of one e-mail type. The checks run from the cheapest to those that need the user:
// columns, count, documents, messages left on their way, attachments, and then the confirmation.
// Each document's rows are then sent in turn, or one letter per row for a nested enquiry.
void modMailMerge::EmailOut(const std::shared_ptr<DB_Object>& typeTable, const QString& typeText, const OP_DescriptionPtr& desc)
{
    const auto tracer = mailMergeTracer("EmailOut", (typeTable ? typeTable->Name() : QString()) + QStringLiteral(", ") + typeText +
                                                        QStringLiteral(", ") + mailMergeText(OP_ExpressionPtr(desc)));
    if (!typeTable)
        rt::raise(rt::errObjectNotSet, kMailMergeProject, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
    const auto app = mailMergeApp();
    // 1. The columns a mailing by e-mail needs.
    const OP_ExpressionsPtr columns = OP_Expressions::create();
    if (typeTable->Fields())
        OP_Lib::OP_GetListOfVariablesM(typeTable->Fields(), columns, false, false);
    if (!columns->Contains(rt::Variant(QStringLiteral("email"))))
        rt::raise(15131, kMailMergeProject, QStringLiteral("Database does not contain field \"email\""));
    if (!columns->Contains(rt::Variant(QStringLiteral("subject"))))
        rt::raise(15132, kMailMergeProject, QStringLiteral("\"Subject\" not specified"));
    // 2. Rows with an address and a document.
    const rt::Variant count =
        QX_Lib::QXLookup(QStringLiteral("Count(*)"), typeTable->Name(), QStringLiteral("Email IS NOT NULL AND MsgDocument IS NOT NULL"));
    // Rows without an address are an everyday case, so the user is told and the run goes on with
    // the next type instead of ending with an error.
    if (count.isNull() || count.toLong() == 0) {
        if (const auto handler = QX_LibGlobals::QX_CommandHandler())
            handler->Execute(QStringLiteral("cmdAlert"), QStringLiteral("None of the submitted records has an email address"));
        return;
    }
    // A nested enquiry's letters check each its own document; otherwise every document is checked
    // before anything is asked.
    if (!hasNestedEnquiry(desc))
        checkMergeDocuments(typeTable, QStringLiteral("EMail IS NOT NULL AND Subject IS NOT NULL"));
    // 3. Messages an earlier run left on their way go again only when the user says so: asked first,
    // so that the number the user confirms is that of the messages to go. When the user keeps back all
    // there are, the run says so and ends.
    app->ReportStatus(QString(), false);
    mailMergeAction(tracer, "Checking for messages on their way");
    // With 10 rows that have an address and a document, and 3 kept back, the question below speaks
    // of 7 messages.
    const long toSend = count.toLong() - AskAboutMessagesOnTheirWay(typeTable);
    if (toSend <= 0) {
        if (const auto handler = QX_LibGlobals::QX_CommandHandler())
            handler->Execute(QStringLiteral("cmdAlert"),
                             QStringLiteral("No messages were sent: each was kept back, as an earlier mailing may already have sent it. "
                                            "The next run asks again."));
        return;
    }
    // The user confirms; attachments that are not plainly allowed are named in the question and go
    // out only with this OK.
    mailMergeAction(tracer, "Checking attachments");
    const QStringList questionable = emailQuestionableAttachments(typeTable);
    QString prompt = QStringLiteral("You are about to send %s1 %s2 messages.");
    // The third argument is added together with the paragraph that uses %s3. Both have to stay in
    // the same branch, so that the text does not refer to a value that is not there.
    rt::Args args{rt::Variant(QString::number(toSend)), rt::Variant(typeText)};
    if (!questionable.isEmpty()) {
        prompt += QStringLiteral("\r\nThese attachments lie outside the folders of attached files or cannot be read:\r\n%s3");
        args.push_back(rt::Variant(questionable.join(QStringLiteral("\r\n"))));
    }
    prompt += QStringLiteral("\r\nDo you wish to proceed ?");
    // Only a pressed OK goes on. A box that could not be shown returns 0 and counts as a refusal.
    if (modGlobals::ShowMessage(prompt, rt::vbOKCancel, args) != rt::vbOK)
        rt::raise(18000, kMailMergeProject, QStringLiteral("Request cancelled"));
    // The list the user has just agreed to, kept for the whole type. A later e-mail type of the
    // run replaces it with its own.
    Run().ApprovedAttachments = questionable;
    // 4. A nested enquiry: one letter per row.
    mailMergeAction(tracer, "Checking for nested descriptions");
    if (hasNestedEnquiry(desc)) {
        // The rows go in the table's own order, since e-mails have no use for the sort order of a
        // printed stack.
        MailOutNested(typeTable, typeText, OP_Expressions::create(), desc);
        return;
    }
    // 5, 6. Each document to its rows.
    forEachMergeDocument(typeTable, QStringLiteral("EMail IS NOT NULL AND Subject IS NOT NULL"),
                         [&](const std::shared_ptr<DB_Object>& rows, const QString& document) {
                             EmailOutDocument(rows, typeText, document);
                         });
}

// The ini key EmailServer chooses the way: with a server named the messages go there, without one
// they go to the mail system of this computer. The key is read again for each document.
void modMailMerge::EmailOutDocument(const std::shared_ptr<DB_Object>& rows, const QString& typeText, const QString& document)
{
    const auto tracer = mailMergeTracer("EmailOutDocument", typeText + QStringLiteral(", ") + document);
    if (Proc::IsBlank(rt::Variant(Proc::ReadIni(QStringLiteral("EmailServer"))), Proc::Flavour::Contacts))
        EmailViaOutlook(rows, typeText, document);
    else
        EmailViaSMTP(rows, typeText, document);
}

// Sends one document's rows through a mail server. The document is prepared and the settings are
// checked before the connection is opened, so a mistake in either costs no connection.
void modMailMerge::EmailViaSMTP(const std::shared_ptr<DB_Object>& rows, const QString& typeText, const QString& document)
{
    const auto tracer = mailMergeTracer("EmailViaSMTP", typeText + QStringLiteral(", ") + document);
    EmailDocumentRun run(typeText, document);
    run.Prepare(kEmailExcludedExtensions);
    bool single = false;
    const auto rs = EmailDocumentRun::Rows(rows, single, true);
    EmailSettings settings = EmailSettings::Read();
    const QString refusal = QStringLiteral("Cannot connect to server ") + settings.server + QStringLiteral(" as ") + settings.from;
    // Applies when a user name is set, since a password then goes with it. Without a user the file
    // holds no login to protect and its access rights are not looked at.
    if (!settings.user.isEmpty() && !settings.settingsPrivate)
        rt::raise(15132, kMailMergeProject,
                  refusal + QStringLiteral(": the settings file ") + EmailSettings::SettingsFile() +
                      QStringLiteral(" holds the e-mail password and can be read by other users; make it private to its owner (mode 0600)"));
    if (!settings.from.isEmpty() && !EmailMessage::AddressValid(settings.from))
        rt::raise(15132, kMailMergeProject, refusal + QStringLiteral("\r\n") + EmailSettings::ServerHint());
    // The transport is built before the password is dropped from these settings. In the other
    // order it would be given none to log in with.
    SmtpTransport transport(settings);
    settings.ForgetPassword();
    mailMergeAction(tracer, "Connecting");
    transport.Open();
    run.SendRows(rs, single, transport, settings.from);
    // Reached when all rows have been dealt with. If SendRows raises, this line is skipped and the
    // transport object is destroyed on the way out.
    transport.Close();
    mailMergeApp()->ReportStatus(QString(), false);
}

// Sends one document's rows through the local mail system. It follows the same steps as
// EmailViaSMTP, but without a login, and the sender may be left open.
void modMailMerge::EmailViaOutlook(const std::shared_ptr<DB_Object>& rows, const QString& typeText, const QString& document)
{
    const auto tracer = mailMergeTracer("EmailViaOutlook", typeText + QStringLiteral(", ") + document);
    EmailDocumentRun run(typeText, document);
    run.Prepare(kEmailExcludedExtensions);
    // Removes a list file left by an earlier mailing. It may not exist, and ListFilePath may raise
    // for want of a folder; neither is a reason to stop an e-mail run.
    rt::tryRun([] { QFile::remove(ListFilePath()); });
    LocalMailTransport transport = LocalMailTransport::Installed();
    transport.Open();
    bool single = false;
    const auto rs = EmailDocumentRun::Rows(rows, single, false);
    QString from = Proc::ReadIni(QStringLiteral("emailfrom")).trimmed();
    if (!EmailMessage::AddressValid(from))
        from.clear();  // the local mail system names the user as the sender
    run.SendRows(rs, single, transport, from);
    transport.Close();
    mailMergeApp()->ReportStatus(QString(), false);
}

// Sends the rows of the fax type: column check, count, document check, question, then each
// document in turn. Unlike EmailOut it leaves silently when no row has a fax number and a
// document, and the run goes on with the next type.
void modMailMerge::FaxOut(const std::shared_ptr<DB_Object>& typeTable, const QString& typeText)
{
    const auto tracer = mailMergeTracer("FaxOut", (typeTable ? typeTable->Name() : QString()) + QStringLiteral(", ") + typeText);
    if (!typeTable)
        rt::raise(rt::errObjectNotSet, kMailMergeProject, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
    const auto app = mailMergeApp();
    const OP_ExpressionsPtr columns = OP_Expressions::create();
    if (typeTable->Fields())
        OP_Lib::OP_GetListOfVariablesM(typeTable->Fields(), columns, false, false);
    if (!columns->Contains(rt::Variant(QStringLiteral("Fax"))))
        rt::raise(15131, kMailMergeProject, QStringLiteral("Database does not contain field \"Fax\""));
    const rt::Variant count =
        QX_Lib::QXLookup(QStringLiteral("Count(*)"), typeTable->Name(), QStringLiteral("Fax IS NOT NULL AND MsgDocument IS NOT NULL"));
    if (count.isNull() || count.toLong() == 0)
        return;
    // Done before the question, so the user is not asked to confirm a run that a missing document
    // would break off half-way.
    checkMergeDocuments(typeTable, QStringLiteral("Fax IS NOT NULL"));
    app->ReportStatus(QString(), false);
    if (modGlobals::ShowMessage(QStringLiteral("You are about to send %s1 faxes.\r\nDo you wish to proceed ?"), rt::vbOKCancel,
                                {rt::Variant(count.toString())}) != rt::vbOK)
        rt::raise(18000, kMailMergeProject, QStringLiteral("Request cancelled"));
    forEachMergeDocument(typeTable, QStringLiteral("Fax IS NOT NULL"),
                         [&](const std::shared_ptr<DB_Object>& rows, const QString& document) {
                             FaxOutDocument(rows, typeText, document);
                         });
}

// Prepares one document for faxing and sends it to its rows. Preparation comes first because it
// also settles which fax service is used, as the trace shows. The Fax column is tested again here,
// on the record set that is actually sent.
void modMailMerge::FaxOutDocument(const std::shared_ptr<DB_Object>& rows, const QString& typeText, const QString& document)
{
    const auto tracer = mailMergeTracer("FaxOutDocument", (rows ? rows->Name() : QString()) + QStringLiteral(", ") + typeText +
                                                              QStringLiteral(", ") + document);
    FaxDocumentRun run(typeText, document);
    run.Prepare();
    mailMergeAction(tracer, run.service() == FaxDocumentRun::Service::SendFax ? "Detected sendfax service" : "Detected fax spool folder");
    const auto db = mailMergeDatabase();
    if (!rows)
        rt::raise(rt::errObjectNotSet, kMailMergeProject, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
    const auto rs = mailMergeRecords(db->toDBObject(rows, QStringLiteral("QX_RecordSet"), QString()));
    if (!rs->Fields() || !rs->Fields()->item("Fax"))
        rt::raise(15131, kMailMergeProject, QStringLiteral("Database does not contain field \"Fax\""));
    run.SendRows(rs);
}

// Queues one fax through the sendfax program and waits for it to end. Any failure is raised as an
// error 5 with a text, apart from a missing row or a missing program, so the caller can note the
// reason for the recipient.
void modMailMerge::FaxXP(const QString& faxFile, const std::shared_ptr<QX_DataMembers>& row)
{
    if (!row)
        rt::raise(rt::errObjectNotSet, kMailMergeProject, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
    const FaxDocumentRun::Settings settings = FaxDocumentRun::Settings::Read();
    const QString number = FaxDocumentRun::FaxNumber(settings.prefix, row->item("Fax") ? row->item("Fax")->Value() : rt::Variant());
    const QStringList args = FaxDocumentRun::SendFaxArguments(number, FaxDocumentRun::RecipientName(*row), settings, faxFile);
    const QString program = FaxDocumentRun::SendFaxProgram();
    if (program.isEmpty())
        FaxDocumentRun::RaiseNoService(kMailMergeProject);
    // By argument vector, never through a shell; sendfax returns once the job is queued.
    QProcess sendfax;
    // Error output is joined to the normal output, so one text holds all that sendfax said for the
    // error message or the log. The empty input below keeps the program from waiting for an answer
    // that nobody can give.
    sendfax.setProcessChannelMode(QProcess::MergedChannels);
    sendfax.setStandardInputFile(QProcess::nullDevice());
    sendfax.start(program, args);
    if (!sendfax.waitForStarted(30000))
        rt::raise(5, kMailMergeProject, QStringLiteral("sendfax could not be started"));
    // After two minutes the program is stopped, and up to five more seconds are allowed for it to
    // go before the process object is destroyed.
    if (!sendfax.waitForFinished(120000)) {
        sendfax.kill();
        sendfax.waitForFinished(5000);
        rt::raise(5, kMailMergeProject, QStringLiteral("sendfax did not finish"));
    }
    const QString output = QString::fromLocal8Bit(sendfax.readAll()).trimmed();
    // Both tests are needed: after a crash the exit code has no meaning, and a normal end can
    // still report a failure. The output is cut to 300 characters to keep the message readable.
    if (sendfax.exitStatus() != QProcess::NormalExit || sendfax.exitCode() != 0)
        rt::raise(5, kMailMergeProject, QStringLiteral("sendfax ended with code %1: %2").arg(sendfax.exitCode()).arg(output.left(300)));
    if (!output.isEmpty())
        Proc::WriteLog(QStringLiteral("sendfax: ") + emailPrintableText(output.left(300)));
}

// Places one fax as a pair of files in the spool folder, the document and a job that names it.
// Everything that can be refused is tried before the first file is made, and a failure afterwards
// takes the document away again.
void modMailMerge::Fax2000(const QString& faxFile, const std::shared_ptr<QX_DataMembers>& row)
{
    if (!row)
        rt::raise(rt::errObjectNotSet, kMailMergeProject, rt::RuntimeError::standardDescription(rt::errObjectNotSet));
    const FaxDocumentRun::Settings settings = FaxDocumentRun::Settings::Read();
    const QString number = FaxDocumentRun::FaxNumber(settings.prefix, row->item("Fax") ? row->item("Fax")->Value() : rt::Variant());
    const QString spool = FaxDocumentRun::SpoolFolder();
    if (spool.isEmpty())
        FaxDocumentRun::RaiseNoService(kMailMergeProject);
    // Checked before anything goes into the spool.
    (void)FaxDocumentRun::SpoolJob(number, FaxDocumentRun::RecipientName(*row), settings, QStringLiteral("x.pdf"));
    QFile source(faxFile);
    if (!source.open(QIODevice::ReadOnly))
        rt::raise(53, kMailMergeProject, QStringLiteral("File not found: ") + faxFile);
    // The PDF under a name of its own in the spool; the job that names it comes last, written under a
    // temporary name and renamed, so the service never sees a job before its document is whole.
    QTemporaryFile pdf(spool + QStringLiteral("/clientbook-fax-XXXXXX.pdf"));
    // The file has to outlive this procedure, since the service reads it later. The price is that
    // the failure branch below has to delete it.
    pdf.setAutoRemove(false);
    if (!pdf.open())
        rt::raise(75, kMailMergeProject, QStringLiteral("Path/File access error: ") + spool);
    const QString pdfPath = pdf.fileName();
    // The spool's service reads both files through the folder's group; others may not.
    const QFile::Permissions spoolMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    // Each step runs only if the one before succeeded. Flushing is part of the test, so a full
    // disk shows here and no job is written for an incomplete document.
    bool ok = pdf.setPermissions(spoolMode) && pdf.write(source.readAll()) >= 0 && pdf.flush();
    pdf.close();
    if (ok) {
        // The last four characters, '.pdf', are replaced: clientbook-fax-Ab12Cd.pdf gets the job
        // clientbook-fax-Ab12Cd.job. The unique part of the name thus serves both files.
        const QString jobPath = pdfPath.left(pdfPath.size() - 4) + QStringLiteral(".job");
        QSaveFile job(jobPath);
        ok = job.open(QIODevice::WriteOnly) && job.setPermissions(spoolMode) &&
             job.write(FaxDocumentRun::SpoolJob(number, FaxDocumentRun::RecipientName(*row), settings, QFileInfo(pdfPath).fileName())) >= 0 &&
             job.commit();
    }
    if (!ok) {
        // No job names this document, so the service would not pick it up and it would stay in the
        // spool. The job file needs no clean-up, because an uncommitted QSaveFile leaves nothing
        // under its final name.
        QFile::remove(pdfPath);
        rt::raise(75, kMailMergeProject, QStringLiteral("Path/File access error: ") + spool);
    }
}

// Prepares a document for the user to place merge fields in. The document comes from the fixed
// settings if they name one, otherwise from a dialog. A sample of the mailing's records is written
// as the list the document is attached to, and the finished document is handed to the word
// processor with instructions.
void modMailMerge::SetupMailMerge(OP_DescriptionPtr desc, const OP_ExpressionsPtr& fixed)
{
    const auto records = TemplateSetup::SampleRecords(desc);
    QString document;
    if (fixed) {
        // Normalised first, so that several conditions on MsgDocument are merged into one item
        // before its single value is read.
        const OP_ExpressionsPtr items = OP_Lib::OP_NormaliseFixed(fixed);
        const OP_ExpressionPtr item = items && items->Contains(rt::Variant(QStringLiteral("MsgDocument")))
                                          ? items->item(QStringLiteral("MsgDocument"))
                                          : nullptr;
        if (item) {
            const rt::Variant value = OP_Lib::OP_GetSoleValueFromFixed(item);
            const QString named = Proc::ReplaceAll(value.isNull() || value.isEmpty() ? QString() : value.toString(),
                                                   QStringLiteral("$AppPath"), modGlobals::ProgramFolder());
            // The program folder is filled in before the test, so a setting that comes out blank
            // leads to the dialog and not to an empty path.
            if (!Proc::IsBlank(rt::Variant(named), Proc::Flavour::Contacts))
                document = ResolvePath(named);
        }
    }
    if (document.isEmpty())
        document = TemplateSetup::ChooseDocument(false);
    // From here on the user's own copy is meant, so a shipped document is not changed by the
    // set-up.
    document = TemplateSetup::OwnDocument(document);
    const QString listFile = TemplateSetup::WriteSample(records);
    const QString made = TemplateSetup::MakeDocument(document, listFile, office::DocxDocument::FormLetters);
    QStringList message;
    if (listFile.isEmpty()) {
        // The data source could not be attached: the document is shown as it is, with what to do.
        message << QX_Lib2::FormatString(QStringLiteral("Word was unable to open Mail Merge data source"), {})
                << QX_Lib2::FormatString(QStringLiteral("The list of the mailing's records could not be written into %s1."),
                                         {rt::Variant(ListFilePath())})
                << QX_Lib2::FormatString(QStringLiteral("Please run the set-up again once that folder can be written to."), {});
    } else {
        try {
            TemplateSetup::AttachList(made, listFile, office::DocxDocument::FormLetters);
        } catch (const rt::RuntimeError& e) {
            // Errors from 1 to 9999 are moved up by 10000, so 4605 arrives as 14605. Others, such
            // as this library's own numbers, pass through unchanged and so are not moved twice.
            if (e.number() < 1 || e.number() > 9999)
                throw;
            // Guarded, so that a log that cannot be written does not replace the error about to be
            // raised.
            rt::tryRun([&] {
                Proc::WriteLog(QStringLiteral("Error ") + QString::number(e.number()) + QStringLiteral(" opening data source ") + listFile +
                               QStringLiteral(", Word version 11"));
            });
            rt::raise(e.number() + 10000, kMailMergeProject,
                      QX_Lib2::FormatString(QStringLiteral("MS-Word reported: %s1"), {rt::Variant(e.description())}));
        }
        message << QX_Lib2::FormatString(QStringLiteral("We are about to display your document in Microsoft Word."), {})
                << QX_Lib2::FormatString(QStringLiteral("Please use \"Insert Merge Field\" to place the references to "
                                                        "the database fields where necessary."),
                                         {})
                << QX_Lib2::FormatString(QStringLiteral("When ready, just save the file"), {});
    }
    // Added in both cases, so the user learns where the document is even if its list could not be
    // attached.
    message << TemplateSetup::KeptAs(made);
    TemplateSetup::HandOver(made, message.join(QStringLiteral("\r\n")));
}

// Prepares a label sheet in the same steps as SetupMailMerge, with the template named by the
// caller or, when that is blank, chosen in a dialog. Here a list that cannot be attached ends the
// set-up with the error as it was raised.
void modMailMerge::SetupMailingLabels(const QString& templateFile, OP_DescriptionPtr desc)
{
    const auto tracer = mailMergeTracer("SetupMailingLabels", QString());
    const auto records = TemplateSetup::SampleRecords(desc);
    const QString document =
        TemplateSetup::OwnDocument(templateFile.trimmed().isEmpty() ? TemplateSetup::ChooseDocument(true) : ResolvePath(templateFile));
    mailMergeAction(tracer, "Generating contact list");
    const QString listFile = TemplateSetup::WriteSample(records);
    // A labels document of an older format becomes a new document beside it: it is saved and the
    // user told where, rather than shown.
    const bool older = QFileInfo(document).exists() && TemplateSetup::OlderFormat(document);
    mailMergeAction(tracer, older ? "Converting the older document" : "Adding new blank document");
    const QString made = TemplateSetup::MakeDocument(document, listFile, office::DocxDocument::MailingLabels);
    mailMergeAction(tracer, "Setting up mailmerge");
    TemplateSetup::AttachList(made, listFile, office::DocxDocument::MailingLabels);
    mailMergeAction(tracer, "ad.SaveAs");
    if (older) {
        modGlobals::ShowMessage(QStringLiteral("Your mailing labels template has been saved as %s1\r\nYou can now use it for Mail Merge with "
                                               "your database."),
                                rt::vbOKOnly, {rt::Variant(made)});
        mailMergeAction(tracer, "The end");
        return;
    }
    const QString gap = QStringLiteral("\r\n\r\n");
    QString message;
    // Each sentence is translated by itself and the parts are joined with an empty line between
    // them, so the translations stay independent of the layout. The first part gets no gap in
    // front.
    for (const char* text : {"We are about to display your mailing labels in Microsoft Word.",
                             "Each label of the sheet shows the fields of your mailing; arrange them alike in every label, and change "
                             "the table's cells to change the size of the labels.",
                             "Save and close the document when ready."})
        message += (message.isEmpty() ? QString() : gap) + QX_Lib2::FormatString(QLatin1String(text), {});
    TemplateSetup::HandOver(made, message + gap + TemplateSetup::KeptAs(made));
    mailMergeAction(tracer, "The end");
}

}  // namespace CBkMailMerge
