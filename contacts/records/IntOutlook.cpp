/*
 * Walks the folders of a mail store and writes what it finds into the client database: contact
 * cards and enquiry mails become records of the main entity, other mails become communications of
 * customers already recorded. ExecCommand chooses one of three runs, and each run calls start(),
 * goes down the folder trees, then calls finish() and reports. start() has to come before the
 * folder walks, because they and the look-ups read the store, settings, e-mail columns and
 * counters it sets. Records are written in timed batches, one batch object per folder scanned. A
 * record that fails is counted and logged, while a stop by the user or a full disk ends the run.
 */
#include "contacts/records/IntOutlook.h"

#include "common/Proc.h"
#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/LookupIndex.h"
#include "contacts/records/RS_OutlookContact.h"
#include "contacts/records/RecordValues.h"
#include "contacts/records/clsLoadComm.h"
#include "contacts/records/clsLoadCustomer.h"
#include "contacts/records/clsObjGeneral.h"
#include "contacts/records/modLoad.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IAppObject.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/dao/Database.h"
#include "platform/dao/JetDate.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/TimedBatch.h"
#include "platform/office/MailContact.h"
#include "platform/office/MailFolder.h"
#include "platform/office/MailMessage.h"
#include "platform/office/MailStore.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/TextCut.h"
#include <QFileInfo>
#include <QScopeGuard>
#include <QRegularExpression>

namespace Clientbook {

namespace {

// Measured in characters before the "..." is added, so a cut body can be stored with up to 30003
// characters.
constexpr int kIntOutlookBodyLimit = 30000;
// Compared with a field's dataType(): CrDate is filled just when its field has this type, so a
// column of another type is left alone.
constexpr int kIntOutlookTypeDate = 8;

// Callers hold the result in a local for the length of the procedure and do nothing else with it,
// so a null tracer (no application, or an object of another class) needs no check.
std::shared_ptr<QX_ITracer> intOutlookTracer(const QString& procedure)
{
    std::shared_ptr<QX_ITracer> tracer;
    rt::tryRun([&] {
        const auto app = QX_LibGlobals::QX_Application();
        if (!app)
            return;
        auto args = rt::Collection::create();
        args->Add(rt::Variant(QStringLiteral("IntOutlook")));
        args->Add(rt::Variant(procedure));
        args->Add(rt::Variant(QString()));
        tracer = std::dynamic_pointer_cast<QX_ITracer>(app->CreateObject(QStringLiteral("QX_ITracer"), args));
    });
    return tracer;
}

void intOutlookStatus(const QString& text)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, true);
}

// Runs under tryRun, unlike intOutlookStatus: finish() also calls it while a full disk is being
// reported, and an error raised here would take the place of that one.
void intOutlookClearStatus()
{
    if (const auto app = QX_LibGlobals::QX_Application())
        rt::tryRun([&] { app->ReportStatus(QString(), false); });
}

// Lets the user interface run; a stop raises 18000.
void intOutlookYield()
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->CheckEvents();
}

// A message that names no time at all (no Date, no Received header, no delivery time in its file
// name) cannot be dated as a communication: it counts as failed, and the log says why.
[[noreturn]] void intOutlookNoDate(const QString& source)
{
    rt::raise(18401, source, QStringLiteral("The message has neither a date nor a delivery time"));
}

// A stop by the user and a full disk end the whole load; any other failure costs only its record.
bool intOutlookEndsTheLoad(const rt::RuntimeError& e)
{
    return e.number() == 18000 || e.number() == dao::errDiskFull;
}

// What a stop or a failure leaves of a batch stays written: every record in it was written whole.
auto intOutlookKeep(dao::TimedBatch& batch)
{
    // The guard keeps a reference to the batch, so it must be declared after it: locals are
    // destroyed in reverse order, and the commit then runs while the batch still exists. The
    // tryRun is there because the guard may run while another error is unwinding the stack, when a
    // second one must not escape.
    return qScopeGuard([&batch] { rt::tryRun([&] { batch.Commit(); }); });
}

// Called from the handlers that count a failed record. The tryRun is there so that trouble with
// the log does not turn one lost record into the end of the load.
void intOutlookLog(const QString& text)
{
    rt::tryRun([&] { Proc::WriteLog(text); });
}

// The field names of a database object, as the dictionary spells them.
QStringList intOutlookObjectFields(const QString& objectName)
{
    QStringList names;
    // An unknown object, or one without fields, gives an empty list. start() then reports the
    // missing 'email' field instead of failing on a null pointer.
    const DB_ObjectPtr object = RecordValues::dbObject(objectName);
    if (!object || !object->Fields())
        return names;
    for (const OP_ExpressionPtr& f : object->Fields()->items())
        if (const auto v = std::dynamic_pointer_cast<OP_Variable>(f))
            names << v->Name();
    return names;
}

// Gives the dictionary's field for a name, used where a member carries no field of its own.
// Callers must allow for null and then do without the field's type or width.
QX_FieldPtr intOutlookField(const QString& name)
{
    const auto fields = QX_LibGlobals::QX_Fields();
    return fields ? fields->item(name) : nullptr;
}

// Null when the record has no such member. Callers test for that, which is how one set of
// assignments serves databases whose tables differ in their columns.
QX_DataMemberPtr intOutlookMember(const std::shared_ptr<QX_IAppObject>& loader, const QString& name)
{
    const auto members = loader ? loader->Fields() : nullptr;
    return members ? members->item(name) : nullptr;
}

// The creation date of a new record: a stored record the loader matches keeps its own, since neither
// a card nor a mail holds the time the customer was first recorded.
void intOutlookCreated(const std::shared_ptr<QX_IAppObject>& loader, const QX_DataMemberPtr& crDate, const rt::Variant& value)
{
    if (const auto customers = std::dynamic_pointer_cast<clsLoadCustomer>(loader); customers && customers->mObj)
        customers->mObj->setStartValue(crDate->Name(), value);
    else
        crDate->setValue(value);
}

// The date and time as a date value of the runtime (to the second). The serial counts the days down
// before 1899-12-30 while the time still counts up, so it is made from the parts, not by adding a
// time to a day.
rt::Variant intOutlookDateValue(const QDateTime& t)
{
    // For 06:00 on the day before 1899-12-30 the serial is -1.25. Adding 0.25 to the day's -1
    // would give -0.75, which reads as 18:00 on 1899-12-30 itself.
    const QDate d = t.date();
    const QTime tm = t.time();
    return rt::Variant(rt::DateValue{dao::JetDate::toSerial({d.year(), d.month(), d.day(), tm.hour(), tm.minute(), tm.second()})});
}

// The name sought is trimmed here, the entries of the list are not: FolderList has already trimmed
// those it returns.
bool intOutlookIn(const QStringList& list, const QString& name)
{
    return list.contains(name.trimmed(), Qt::CaseInsensitive);
}

// The values of a fixed item (its second argument), or nothing.
OP_ExpressionPtr intOutlookItemValues(const OP_ExpressionsPtr& Fixed, const QString& name)
{
    // Items count from one, so the second argument is item(2). Null covers a missing list, a
    // missing item and an item with fewer than two arguments, and intOutlookOverlaps takes that
    // null as no match.
    const OP_ExpressionPtr item = Fixed ? Fixed->item(name) : nullptr;
    const OP_ExpressionsPtr args = item ? item->Arguments() : nullptr;
    return args && args->Count() >= 2 ? args->item(2) : nullptr;
}

// Tells whether the text is among the values by forming a constant from it and asking
// OP_OverlapValues for what the two have in common. Null values match nothing, so a filter that is
// given but holds no values lets nothing through.
bool intOutlookOverlaps(const QString& text, const OP_ExpressionPtr& values)
{
    if (!values)
        return false;
    const OP_ExpressionPtr overlap = OP_Lib::OP_OverlapValues(OP_Lib::OP_FormConstant(rt::Variant(text), 10), values);
    if (!overlap)
        return false;
    const OP_ExpressionsPtr items = overlap->Arguments();
    // A single value, or a list that is not empty.
    return overlap->className() != QLatin1String("OP_List") || (items && items->Count() > 0);
}

// A run over the same folders again updates the records it stored before: the customer loader
// replaces the row whose members named here are equal (members the record lacks are left out).
void intOutlookNaturalKey(const std::shared_ptr<clsLoadCustomer>& loader, const QStringList& names)
{
    if (!loader || !loader->mObj || !loader->Fields())
        return;
    auto uid = rt::Collection::create();
    for (const QString& name : names)
        if (loader->Fields()->item(name))
            uid->Add(rt::Variant(name), name);
    // When the record has none of the named members the loader keeps the key it came with, instead
    // of being handed an empty one.
    if (uid->Count() > 0)
        loader->mObj->setUid(uid);
}

// The condition that a record's key is among those of the records holding one of the values (SQL
// literals or parameters) in any of the e-mail columns: one indexed search a column. An OR across the
// columns is read by a scan of the whole table when the statistics of a mostly empty column make its
// index look useless, so that each look-up grew with the records already stored.
QString intOutlookAddressKeys(const QString& main, const QStringList& columns, const QStringList& values)
{
    // The main table and its key column share one name. For a main entity Customer with columns
    // email and email1 the result reads: Customer IN (SELECT Customer FROM Customer WHERE email IN
    // (...) UNION ALL SELECT Customer FROM Customer WHERE email1 IN (...)), names as sqlName
    // writes them. The value list is repeated for each column, so a "?" in it needs one bound
    // value per column. At least one column and one value must be given, or an IN list would be
    // empty.
    const QString key = DB_Object::sqlName(main);
    QStringList searches;
    for (const QString& column : columns)
        searches << QStringLiteral("SELECT ") + key + QStringLiteral(" FROM ") + key + QStringLiteral(" WHERE ") + DB_Object::sqlName(column) +
                        QStringLiteral(" IN (") + values.join(QStringLiteral(", ")) + QLatin1Char(')');
    return key + QStringLiteral(" IN (") + searches.join(QStringLiteral(" UNION ALL ")) + QLatin1Char(')');
}

}  // namespace

// The folder names of the library's ini: compared without regard to case.
struct IntOutlook::Settings {
    // Folders of these names are left out by all the scans, together with everything below them.
    QStringList deleted;
    // The scans for customers and for received mail skip these folders. In the scan for sent mail,
    // lying in one of them is enough to count a message as sent, unless it is a draft.
    QStringList sent;
    // A message in one of these has not gone out, so it is not recorded as sent even if its sender
    // is one of ownAddresses.
    QStringList drafts;
    // Sender addresses that mark a message as sent wherever it is filed. The list is empty unless
    // the ini names some, and then the sent folders alone decide.
    QStringList ownAddresses;
};

IntOutlook::IntOutlook() = default;
// Defined here because Settings is complete only in this file, and the unique_ptr that holds it
// needs the full type to delete it.
IntOutlook::~IntOutlook() = default;

// Splits an ini value at its semicolons: "Trash; ;Old Mail" gives "Trash" and "Old Mail". The
// default stands in when the key is absent, blank or cannot be read. A value of just ";" is not
// blank, so it yields an empty list and not the default.
QStringList IntOutlook::FolderList(const QString& key, const QString& defaultValue)
{
    QString value;
    rt::tryRun([&] { value = Proc::ReadIni(key).trimmed(); });
    if (value.isEmpty())
        value = defaultValue;
    QStringList names;
    for (const QString& part : value.split(QLatin1Char(';')))
        if (!part.trimmed().isEmpty())
            names << part.trimmed();
    return names;
}

// Drops seconds and milliseconds, so 14:35:48 becomes 14:35:00. An invalid time comes back as it
// is, and setting the time on a copy keeps the date and time zone of the original.
QDateTime IntOutlook::ToMinute(const QDateTime& time)
{
    if (!time.isValid())
        return time;
    QDateTime t = time;
    t.setTime(QTime(time.time().hour(), time.time().minute()));
    return t;
}

// A width of 0 or less means no limit. writeCommunication relies on this when the dictionary has
// no Subject field and it passes 0.
QString IntOutlook::CutText(const QString& text, int width)
{
    if (width <= 0 || text.size() <= width)
        return text;
    return rt::TextCut::Left(text, width);
}

// Cuts control characters, spaces, delete characters and no-break spaces from both ends, and
// leaves those inside the text. Text made of nothing else gives an empty string, since the second
// loop stops where the first one did.
QString IntOutlook::TrimControl(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    auto blank = [](QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7F || c.unicode() == 0xA0; };
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

// Takes an enquiry apart in two independent steps: the submitter's name and address from the line
// after a fixed phrase, then one answer per label. Answers gets an entry for each label, in the
// same order, even when the label is missing, because handleEnquiry finds the answer of a map row
// by its index.
IntOutlook::Enquiry IntOutlook::ReadEnquiry(const QString& body, const QStringList& labels)
{
    Enquiry q;
    auto lineEnd = [&](qsizetype from) {
        qsizetype i = from;
        while (i < body.size() && body[i] != QLatin1Char('\r') && body[i] != QLatin1Char('\n'))
            ++i;
        return i;
    };
    // Steps over a single line end, be it CR, LF or both. A blank line after it is therefore read
    // as an empty line and not skipped.
    auto nextLine = [&](qsizetype end) {
        qsizetype i = end;
        if (i < body.size() && body[i] == QLatin1Char('\r'))
            ++i;
        if (i < body.size() && body[i] == QLatin1Char('\n'))
            ++i;
        return i;
    };
    const qsizetype mark = body.indexOf(QLatin1String("It was submitted by"), 0, Qt::CaseInsensitive);
    if (mark >= 0) {
        // The submitter stands on the line after the phrase. A line "Jane Doe (address)" gives the
        // name "Jane Doe" and the text between the brackets as the address.
        const qsizetype start = nextLine(lineEnd(mark));
        const qsizetype end = lineEnd(start);
        const qsizetype paren = body.indexOf(QLatin1Char('('), start);
        // A bracket found beyond this line belongs to the message text. The line then holds a name
        // alone, and Address stays empty so that the caller keeps the reply address.
        if (paren >= 0 && paren < end) {
            q.Name = TrimControl(body.mid(start, paren - start));
            qsizetype close = body.indexOf(QLatin1Char(')'), paren + 1);
            // Without a closing bracket on the same line the address runs to the end of the line,
            // not into the text below.
            if (close < 0 || close > end)
                close = end;
            q.Address = TrimControl(body.mid(paren + 1, close - paren - 1));
        } else {
            q.Name = TrimControl(body.mid(start, end - start));
        }
        // Positions for GetToken count from one, and it moves pos past the token it read. mid(pos
        // - 1) is therefore the rest of the name: "Jane Doe" gives first name "Jane" and last name
        // "Doe".
        int pos = 1;
        QString token;
        if (Proc::GetToken(q.Name, pos, token, Proc::Flavour::Contacts)) {
            q.FirstName = token.trimmed();
            q.LastName = q.Name.mid(pos - 1).trimmed();
        }
    }
    // Labels: the first occurrence of each label and ":", any case; an answer runs to the next label
    // found or to the end mark after the furthest label.
    std::vector<qsizetype> at(size_t(labels.size()), -1);
    qsizetype furthest = -1;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        // An empty label would match the first colon in the body. Leaving its place at -1 treats
        // it as not found.
        if (labels[i].isEmpty())
            continue;
        at[size_t(i)] = body.indexOf(labels[i] + QLatin1Char(':'), 0, Qt::CaseInsensitive);
        furthest = std::max(furthest, at[size_t(i)]);
    }
    // The dashes are looked for after the furthest label, so a dashed line above or between the
    // labels does not cut an answer short. When there is no such line, the last answer runs to the
    // end of the body.
    qsizetype endMark = furthest < 0 ? -1 : body.indexOf(QLatin1String("----------------"), furthest);
    if (endMark < 0)
        endMark = body.size();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const qsizetype p = at[size_t(i)];
        if (p < 0) {
            // A label not found gives a null string, and one found without text an empty one. Both
            // count as empty where handleEnquiry tests the answer.
            q.Answers << QString();
            continue;
        }
        const qsizetype from = p + labels[i].size() + 1;
        // With labels "Name" and "Phone" and the body "Name:Jo", a line feed and "Phone:12", the
        // labels are at 0 and 8. The first answer runs from 5 to 8, its line feed included, and
        // the second from 14 to the end at 16. handleEnquiry trims the line feed later.
        qsizetype to = endMark;
        // The nearest later label ends the answer, whatever the order of the list. Labels found at
        // the same place do not end one another, so a label listed twice gets the same answer
        // twice.
        for (qsizetype other : at)
            if (other > p && other < to)
                to = other;
        q.Answers << (to > from ? body.mid(from, to - from) : QStringLiteral(""));
    }
    return q;
}

// ---- Commands ----------------------------------------------------------------------------------------

bool IntOutlook::ExecCommand(const QString& Command, const QString& parameters)
{
    const OP_ExpressionsPtr E = OP_Lib::OP_GetParameters(Command, parameters);
    // Reads the fixed items from the command's first parameter. Where a part of it is missing an
    // empty list is returned, which filters nothing: every folder not excluded by name is scanned
    // and enquiries to any recipient are taken.
    auto fixed = [&] {
        const OP_ExpressionPtr p = E && E->Count() >= 1 ? E->item(1) : nullptr;
        const OP_ExpressionsPtr args = p ? p->Arguments() : nullptr;
        const OP_ExpressionsPtr normal = args ? OP_Lib::OP_NormaliseFixed(args) : nullptr;
        return normal ? normal : OP_Expressions::create();
    };
    try {
        if (Command.compare(QLatin1String("GetNewCustomers"), Qt::CaseInsensitive) == 0)
            GetNewCustomers(fixed());
        else if (Command.compare(QLatin1String("GetNewEmailCustomers"), Qt::CaseInsensitive) == 0)
            GetNewEmailCustomers(fixed());
        else if (Command.compare(QLatin1String("GetNewMessages"), Qt::CaseInsensitive) == 0)
            GetNewMessages();
    } catch (const rt::RuntimeError& e) {
        // Other errors, the user's stop among them, go to the caller unchanged. What such a run
        // leaves in the members is reset by the next start().
        if (e.number() != dao::errDiskFull)
            throw;
        // The disk filled: the batches committed before stay (each record whole), the rest was rolled
        // back. The user learns both, and that a run after making room loads only what is missing.
        finish();
        // By now the unwinding has run the folder's guard, which tried once more to commit the
        // open batch. kept_ changes at a commit only, so the number given leaves out rows that
        // were rolled back, which stored_ would include.
        rt::raise(dao::errDiskFull, e.source(),
                  e.description() + QStringLiteral("\r\n") +
                      QX_Lib2::FormatString(QStringLiteral("The load stopped there: %s1 records read before were stored. Make room on the "
                                                           "disk and run it again: what was stored is not loaded twice."),
                                            {rt::Variant(QString::number(kept_))}));
    }
    return false;
}

// Sets up the state of a run and checks that it can work at all before any folder is read. The
// e-mail columns have to be collected before indexAddressColumns(), which goes through them.
void IntOutlook::start()
{
    const QString main = LibraryState::instance().MainEntityName();
    const QStringList fields = intOutlookObjectFields(main);
    if (!intOutlookIn(fields, QStringLiteral("email")))
        rt::raise(14101, QStringLiteral("IntOutlook::Connect"),
                  QStringLiteral("Cannot extract new ") + main +
                      QStringLiteral("s from Outlook as your database does not contain field 'email'"));
    emailFields_.clear();
    for (const QString& f : fields) {
        // The range is one of text order, not of numbers: "email", "email1" and also "email10" lie
        // between "email" and "email9", while "emailaddress" sorts after "email9" and is left out.
        const QString lower = f.toLower();
        if (lower.compare(QLatin1String("email")) >= 0 && lower.compare(QLatin1String("email9")) <= 0)
            emailFields_ << f;
    }
    // A root set on the object goes before the usual place of the mail store.
    store_ = std::make_unique<office::MailStore>(MailStoreRoot.isEmpty() ? RS_OutlookContact::MailStoreRoot() : MailStoreRoot);
    if (!store_->IsReadable())
        rt::raise(15121, QStringLiteral("IntOutlook::Connect"),
                  QStringLiteral("Cannot connect to Microsoft Outlook. Please make sure it is correctly installed") + QStringLiteral("\r\n") +
                      RS_OutlookContact::MailStoreHint(store_->Root()));
    settings_ = std::make_unique<Settings>();
    settings_->deleted = FolderList(QStringLiteral("MailDeletedFolders"), QStringLiteral("Deleted Items;Trash"));
    settings_->sent = FolderList(QStringLiteral("MailSentFolders"), QStringLiteral("Sent Items;Sent"));
    settings_->drafts = FolderList(QStringLiteral("MailDraftFolders"), QStringLiteral("Drafts"));
    settings_->ownAddresses = FolderList(QStringLiteral("MailOwnAddresses"), QString());
    indexAddressColumns();
    // A run ended by an error may have left its loader and counts behind, since finish() is not
    // reached then. They are reset here so that the next run does not add to them.
    commLoader_.reset();
    failedFiles_.clear();
    found_ = false;
    failed_ = 0;
    stored_ = 0;
    kept_ = 0;
}

// Gives each e-mail column an index of its own, which is what the search per column in
// intOutlookAddressKeys depends on to stay quick as the table grows.
void IntOutlook::indexAddressColumns() const
{
    for (const QString& column : emailFields_)
        LookupIndex::Ensure(LibraryState::instance().MainEntityName(), {column});
}

// Lets go of the communication loader and clears the status line. store_ is kept, because
// reportCustomerFolders still reads its root afterwards.
void IntOutlook::finish()
{
    commLoader_.reset();
    intOutlookClearStatus();
}

void IntOutlook::GetNewCustomers(const OP_ExpressionsPtr& Fixed)
{
    const auto tracer = intOutlookTracer(QStringLiteral("GetNewCustomers"));
    // The contact property map: record field and the contact property that feeds it.
    static const char* const map[][2] = {
        {"CNFirstName", "FirstName"}, {"CNLastName", "LastName"}, {"Company", "CompanyName"}, {"", "FileAs"},
        {"email", "Email1Address"}, {"email1", "Email2Address"}, {"email2", "Email3Address"},
        {"Mphone", "MobileTelephoneNumber"}, {"Phone", "BusinessTelephoneNumber"}, {"BPhone", "Business2TelephoneNumber"},
        {"Fax", "BusinessFaxNumber"}, {"HPhone", "HomeTelephoneNumber"}, {"CAddress", "MailingAddress"},
        {"City", "MailingAddressCity"}, {"Area", "MailingAddressCity"}, {"Country", "MailingAddressCountry"},
        {"CPostCode", "MailingAddressPostalCode"}, {"State", "MailingAddressState"},
        // A table that keeps the region as Region, not State.
        {"Region", "MailingAddressState"}};
    // The two lists run in parallel: the property at an index feeds the field at the same index.
    // ContactMatch also reads propertyFields_ to learn which columns a card can fill.
    propertyFields_.clear();
    propertyNames_.clear();
    for (const auto& row : map) {
        // An empty field name in the map stands for the main entity's name column, known only at
        // run time. One property may feed two fields, as the city does for City and Area; a field
        // the table lacks is passed over when the card is stored.
        propertyFields_ << (*row[0] ? QString::fromLatin1(row[0]) : LibraryState::instance().MainEntityName() + QStringLiteral("_Name"));
        propertyNames_ << QString::fromLatin1(row[1]);
    }
    // Each card finds its record by ContactMatch, not by a natural key.
    const std::shared_ptr<clsLoadCustomer> loader = modLoad::CreateCustomerLoader();
    start();
    for (const auto& top : store_->Stores())
        GetCustomersFromFolder(Fixed, loader, top, QStringLiteral("ContactItem"));
    finish();
    // Reported after finish(), so that the scanning text is gone from the status line before the
    // message appears or the error is raised.
    reportCustomerFolders(QStringLiteral("IntOutlook::GetNewCustomers"));
}

// found_ is set by the first item of the wanted kind that is looked at, stored or not. Folders
// that match the filter but hold no such item are therefore reported as not found as well.
void IntOutlook::reportCustomerFolders(const QString& source)
{
    if (!found_)
        rt::raise(18500, source,
                  QStringLiteral("Specified folder(s) not found") + QStringLiteral("\r\n") +
                      RS_OutlookContact::MailStoreHint(store_ ? store_->Root() : RS_OutlookContact::MailStoreRoot()));
    if (failed_ == 0)
        modGlobals::ShowMessage(QStringLiteral("Successfully processed Outlook folders"), 0);
    else
        modGlobals::ShowMessage(QStringLiteral("Processed Outlook folders; encountered %s1 errors; messages with errors were not copied"), 0,
                                {rt::Variant(int(failed_))});
}

// Builds the SQL condition that finds the stored record of a card. Any e-mail address decides
// alone, looked for in all the e-mail columns; without one, the name and the postal address must
// agree together. The members must already hold the card's values. An empty result means that the
// card has neither address nor name to go by.
QString IntOutlook::ContactMatch(const std::shared_ptr<QX_DataMembers>& members) const
{
    auto value = [&](const QString& name) {
        const QX_DataMemberPtr m = members ? members->item(name) : nullptr;
        return m && !Proc::IsBlank(m->Value(), Proc::Flavour::Contacts) ? RecordValues::text(m->Value()).trimmed() : QString();
    };
    auto literal = [](const QString& text) { return OP_Lib::OP_WrapForSQL(10, rt::Variant(text)); };
    QStringList addresses;
    for (const QString& column : emailFields_) {
        const QString address = value(column);
        // Addresses that differ in case alone are searched for once.
        if (!address.isEmpty() && !addresses.contains(address, Qt::CaseInsensitive))
            addresses << address;
    }
    if (!addresses.isEmpty()) {
        QStringList literals;
        for (const QString& address : addresses)
            literals << literal(address);
        // Searching all columns with all addresses finds the record even when an address has
        // moved, say from email1 on the stored record to email on the card.
        return intOutlookAddressKeys(LibraryState::instance().MainEntityName(), emailFields_, literals);
    }
    QStringList terms;
    const QString nameColumn = LibraryState::instance().MainEntityName() + QStringLiteral("_Name");
    const QString name = value(nameColumn);
    // The name is tested first because it is empty when members is null, which keeps the second
    // test from using a null pointer.
    if (name.isEmpty() || !members->item(nameColumn))
        return QString();
    terms << DB_Object::sqlName(nameColumn) + QLatin1Char('=') + literal(name);
    // The address the card gives, part by part; a part it leaves blank must be blank in the record too.
    static const char* const kAddress[] = {"CAddress", "City", "Area", "Locality", "Region", "State", "Country", "CPostCode", "ZipCode"};
    for (const char* part : kAddress) {
        const QString column = QLatin1String(part);
        // Left out are parts the table lacks and parts no card property feeds, such as Locality
        // and ZipCode. A card can never give those, and asking for a blank there would miss
        // records where someone has filled them in.
        if (!members->item(column) || !propertyFields_.contains(column, Qt::CaseInsensitive))
            continue;
        const QString given = value(column);
        const QString sqlColumn = DB_Object::sqlName(column);
        // A card with the city Leeds and no country asks for City equal to 'Leeds' and a Country
        // that is null or empty. A namesake recorded with a country is then not taken for the same
        // customer.
        terms << (given.isEmpty() ? QLatin1Char('(') + sqlColumn + QStringLiteral(" IS NULL OR ") + sqlColumn + QStringLiteral("='')")
                                  : sqlColumn + QLatin1Char('=') + literal(given));
    }
    return terms.join(QStringLiteral(" AND "));
}

void IntOutlook::GetNewEmailCustomers(const OP_ExpressionsPtr& Fixed)
{
    const auto tracer = intOutlookTracer(QStringLiteral("GetNewEmailCustomers"));
    // Enquiries are filled through emailMap_, so the lists of a former card run on the same object
    // are emptied.
    propertyFields_.clear();
    propertyNames_.clear();
    const std::shared_ptr<clsLoadCustomer> loader = modLoad::CreateCustomerLoader();
    // Each "nobody" enquiry is a record of its own: its address is part of the key.
    intOutlookNaturalKey(loader, {LibraryState::instance().MainEntityName() + QStringLiteral("_Name"), QStringLiteral("email")});
    start();
    emailMap_.clear();
    if (const auto db = QX_LibGlobals::QX_DB()) {
        const auto rows = db->OpenRecordset(QStringLiteral("SELECT a.Field, ExtField FROM SetMapping a "
                                                           "INNER JOIN SetFields b ON a.Field = b.Field "
                                                           "WHERE Map='email' AND ExtField IS NOT NULL ORDER BY Seq_No"),
                                            dao::dbOpenSnapshot);
        // Each row pairs a record field with the label its answer has in the mail. The join keeps
        // to fields known in SetFields, and rows without a label are left out by the query.
        for (; !rows->Eof(); rows->MoveNext())
            emailMap_.emplace_back(RecordValues::text(rows->value(0)), RecordValues::text(rows->value(1)));
        rows->Close();
    }
    for (const auto& top : store_->Stores())
        GetCustomersFromFolder(Fixed, loader, top, office::MailMessage::TypeName());
    finish();
    reportCustomerFolders(QStringLiteral("IntOutlook::GetNewEmailCustomers"));
}

// Without an OutlookFolder item every folder is scanned. With the item, a folder must match one of
// its values, and an item without values matches none.
bool IntOutlook::scanFolder(const OP_ExpressionsPtr& Fixed, const QString& name) const
{
    const OP_ExpressionPtr values = intOutlookItemValues(Fixed, QStringLiteral("OutlookFolder"));
    if (!Fixed || !Fixed->item(QStringLiteral("OutlookFolder")))
        return true;
    return intOutlookOverlaps(name, values);
}

void IntOutlook::GetCustomersFromFolder(const OP_ExpressionsPtr& Fixed, const std::shared_ptr<QX_IAppObject>& loader,
                                        const std::shared_ptr<office::MailFolder>& folder, const QString& itemKind)
{
    const auto tracer = intOutlookTracer(QStringLiteral("GetCustomersFromFolder"));
    // Returning here leaves out the subfolders too. A folder that merely fails the filter below is
    // different: its own items are passed over, but its subfolders are still visited, so a named
    // folder is found at any depth.
    if (!folder || intOutlookIn(settings_->deleted, folder->Name()) || intOutlookIn(settings_->sent, folder->Name()))
        return;
    intOutlookStatus(QStringLiteral("Scanning through folders"));
    if (scanFolder(Fixed, folder->Name())) {
        const QString scanning = QStringLiteral("Scanning folder ") + folder->Name();
        intOutlookStatus(scanning);
        long count = 0;
        auto progress = [&] {
            if (++count % 20 == 0)
                intOutlookStatus(scanning + QStringLiteral(", processed ") + QString::number(count) + QStringLiteral(" items"));
        };
        // The records are written in timed batches: not every card with a flush of its own.
        dao::TimedBatch batch(QX_LibGlobals::QX_DB(), BatchMs);
        // stored_ counts rows as they are written, kept_ those whose batch has been committed. The
        // two differ while a batch is open, and a full disk is reported with kept_.
        batch.setOnCommit([this] { kept_ = stored_; });
        const auto keepBatch = intOutlookKeep(batch);
        for (const office::MailContact& contact : folder->Contacts()) {
            intOutlookYield();
            if (itemKind == QLatin1String("ContactItem") && contact.TypeName() == itemKind) {
                // Called before the record is begun and not in the middle of it, so that a batch
                // is not divided inside a record.
                batch.Row();
                handleContact(loader, contact);
            }
            progress();
        }
        // A contacts file too large to read fails on its own; the cards of the files beside it are read.
        if (itemKind == QLatin1String("ContactItem"))
            for (const office::MailFolder::OversizeFile& file : folder->OversizeFiles()) {
                found_ = true;
                ++failed_;
                intOutlookLog(QStringLiteral("Error reading contacts ") + file.Path + QStringLiteral(": ") + file.Error);
            }
        for (const QString& file : folder->MessageFiles()) {
            intOutlookYield();
            // In a run over cards the message files are counted for the progress text but not
            // opened.
            if (itemKind == office::MailMessage::TypeName()) {
                batch.Row();
                const office::MailMessage mail = office::MailMessage::ReadFile(file);
                found_ = true;
                if (!mail.IsValid()) {
                    ++failed_;
                    intOutlookLog(QStringLiteral("Error reading enquiry ") + file + QStringLiteral(": ") + mail.Error());
                } else {
                    handleEnquiry(Fixed, loader, mail);
                }
            }
            progress();
        }
        // Ends this folder's batch before the subfolders start theirs on the same database. An
        // error in this commit reaches the caller, whereas the guard's commit runs under tryRun.
        batch.Commit();
    }
    for (const auto& sub : folder->Folders())
        GetCustomersFromFolder(Fixed, loader, sub, itemKind);
}

void IntOutlook::handleContact(const std::shared_ptr<QX_IAppObject>& loader, const office::MailContact& contact)
{
    found_ = true;
    // Read before the try so that the handler can name the card in the log.
    const QString name = contact.Property(QStringLiteral("FileAs"));
    try {
        loader->AddNew(nullptr);
        const auto members = loader->Fields();
        // Goes through the members of the record and not through the map, so properties without a
        // column in this database are simply not used. Members count from one.
        for (int i = 1; members && i <= members->Count(); ++i) {
            const QX_DataMemberPtr m = members->item(i);
            if (!m)
                continue;
            qsizetype at = 0;
            while (at < propertyFields_.size() && propertyFields_[at].compare(m->Name(), Qt::CaseInsensitive) != 0)
                ++at;
            if (at >= propertyFields_.size())
                continue;
            const QString value = contact.Property(propertyNames_[at]);
            // An empty property is not assigned, so the member stays as AddNew left it instead of
            // being set to an empty text.
            if (!value.isEmpty())
                m->setValue(rt::Variant(value));
        }
        if (const QX_DataMemberPtr crDate = intOutlookMember(loader, QStringLiteral("CrDate"))) {
            const QX_FieldPtr f = crDate->Field() ? crDate->Field() : intOutlookField(QStringLiteral("CrDate"));
            if (f && f->dataType() == kIntOutlookTypeDate) {
                // A card without a creation time of its own takes that of the file it was read
                // from. If that is invalid too, CrDate is not touched.
                const QDateTime created = contact.CreationTime().isValid() ? contact.CreationTime() : contact.FileTime();
                if (created.isValid())
                    intOutlookCreated(loader, crDate, intOutlookDateValue(created.toLocalTime()));
            }
        }
        if (const auto customers = std::dynamic_pointer_cast<clsLoadCustomer>(loader)) {
            customers->FillDisplayName();
            // The match is built from the members' present values, the display name among them, so
            // this has to follow the assignments and FillDisplayName() and come before Update().
            customers->mObj->setMatch(ContactMatch(customers->Fields()));
        }
        loader->Update();
        // Reached only when Update() has raised nothing, so stored_ and failed_ never count the
        // same card.
        ++stored_;
    } catch (const rt::RuntimeError& e) {
        if (intOutlookEndsTheLoad(e))
            throw;
        ++failed_;
        intOutlookLog(QStringLiteral("Error storing contact ") + name + QStringLiteral(": ") + e.description());
    }
}

void IntOutlook::handleEnquiry(const OP_ExpressionsPtr& Fixed, const std::shared_ptr<QX_IAppObject>& loader,
                               const office::MailMessage& mail)
{
    if (Fixed && Fixed->item(QStringLiteral("EnquiryRecipient"))) {
        const OP_ExpressionPtr values = intOutlookItemValues(Fixed, QStringLiteral("EnquiryRecipient"));
        bool sentToOne = false;
        // One matching recipient is enough. The recipient's name is compared when it has one,
        // otherwise the address, so a filter that lists addresses does not match recipients that
        // carry a name.
        for (const office::MailRecipient& r : mail.Recipients)
            if (intOutlookOverlaps(r.Name.isEmpty() ? r.Address : r.Name, values)) {
                sentToOne = true;
                break;
            }
        if (!sentToOne)
            return;
    }
    QString address = mail.ReplyRecipient.Address.isEmpty() ? mail.ReplyRecipient.Name : mail.ReplyRecipient.Address;
    // A mail with no one to reply to is passed over without counting as stored or as failed.
    if (address.trimmed().isEmpty())
        return;
    try {
        QStringList labels;
        for (const auto& pair : emailMap_)
            labels << pair.second;
        const Enquiry q = ReadEnquiry(mail.Body, labels);
        // The address written in the enquiry goes before the reply address of the mail that
        // carried it.
        if (!q.Address.isEmpty())
            address = q.Address;
        if (address.trimmed().isEmpty() || address.startsWith(QLatin1String("nobody@"), Qt::CaseInsensitive)) {
            // The time of the mail makes such an address distinct, and the address is part of the
            // natural key. Two anonymous enquiries sent at different seconds become two records,
            // while reading the same mail again gives the same text and finds its record.
            const QDateTime t = mail.Senton.isValid() ? mail.Senton : mail.ReceivedTime;
            address = QStringLiteral("nobody ") + t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
        loader->AddNew(nullptr);
        const auto convert = QX_LibGlobals::QX_Convert();
        // The labels were taken from emailMap_ in this order, so index i names both the map row
        // and its answer.
        for (size_t i = 0; i < emailMap_.size(); ++i) {
            const QString& field = emailMap_[i].first;
            const QX_DataMemberPtr m = intOutlookMember(loader, field);
            if (!m)
                continue;
            // The email field takes the address worked out above, not the answer that stands after
            // its label.
            if (field.compare(QLatin1String("email"), Qt::CaseInsensitive) == 0) {
                m->setValue(rt::Variant(address));
                continue;
            }
            QString answer = TrimControl(q.Answers.value(qsizetype(i)));
            if (answer.isEmpty())
                continue;
            const QX_FieldPtr f = m->Field() ? m->Field() : intOutlookField(field);
            // Fields of 1 to 50 characters take one line of the answer: "Leeds", a line break and
            // "Please call" is stored as "Leeds". This matters most for the last label, whose
            // answer can run on into the text below it. Wider fields, and those of unknown width,
            // keep all the lines.
            if (f && f->width() > 0 && f->width() <= 50) {
                const qsizetype cut = answer.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
                if (cut >= 0)
                    answer = TrimControl(answer.left(cut));
            }
            m->setValue(convert && f ? convert->fromString(f, answer) : rt::Variant(answer));
        }
        // The name from the submitter's line is a fallback: it fills the first and last name only
        // where the mapped answers have left them blank.
        if (const QX_DataMemberPtr first = intOutlookMember(loader, QStringLiteral("CNFirstName")))
            if (Proc::IsBlank(first->Value(), Proc::Flavour::Contacts) && !q.FirstName.isEmpty())
                first->setValue(rt::Variant(q.FirstName));
        if (const QX_DataMemberPtr last = intOutlookMember(loader, QStringLiteral("CNLastName")))
            if (Proc::IsBlank(last->Value(), Proc::Flavour::Contacts) && !q.LastName.isEmpty())
                last->setValue(rt::Variant(q.LastName));
        if (const QX_DataMemberPtr crDate = intOutlookMember(loader, QStringLiteral("CrDate"))) {
            const QX_FieldPtr f = crDate->Field() ? crDate->Field() : intOutlookField(QStringLiteral("CrDate"));
            if (f && f->dataType() == kIntOutlookTypeDate && mail.ReceivedTime.isValid())
                intOutlookCreated(loader, crDate, intOutlookDateValue(QDateTime(mail.ReceivedTime.date(), QTime(0, 0))));
        }
        loader->Update();
        ++stored_;
    } catch (const rt::RuntimeError& e) {
        if (intOutlookEndsTheLoad(e))
            throw;
        ++failed_;
        intOutlookLog(QStringLiteral("Error storing enquiry from ") + mail.SenderName + QStringLiteral(" subject ") + mail.Subject +
                      QStringLiteral(": ") + e.description());
    }
}

void IntOutlook::GetNewMessages()
{
    const auto tracer = intOutlookTracer(QStringLiteral("GetNewMessages"));
    start();
    // Both scans of a store may read the same file, once as received and once as sent mail.
    // messageFailed keeps the paths in failedFiles_ so that one bad file counts as one error.
    for (const auto& top : store_->Stores()) {
        GetMessagesFromFolder(top);
        GetSentMessagesFromFolder(top);
    }
    finish();
    const auto handler = QX_LibGlobals::QX_CommandHandler();
    const QString text = failed_ == 0
                             ? QStringLiteral("Successfully processed Outlook folders")
                             : QX_Lib2::FormatString(QStringLiteral("Processed Outlook folders; encountered %s1 errors; messages with errors were not copied"),
                                                     {rt::Variant(int(failed_))});
    if (handler)
        handler->Execute(QStringLiteral("cmdAlert"), text);
}

// Gives the key of a record whose name equals the text, or null when there is no database, no name
// or no such record. Where several share the name, the first row returned is taken. The name is
// bound as a parameter, so quotes in it do no harm to the statement.
rt::Variant IntOutlook::lookupByName(const QString& name) const
{
    const auto db = QX_LibGlobals::QX_DB();
    if (!db || name.trimmed().isEmpty())
        return rt::Variant::null();
    const QString main = LibraryState::instance().MainEntityName();
    const auto rows = db->OpenRecordset(QStringLiteral("SELECT ") + DB_Object::sqlName(main) + QStringLiteral(" FROM ") +
                                            DB_Object::sqlName(main) + QStringLiteral(" WHERE ") +
                                            DB_Object::sqlName(main + QStringLiteral("_Name")) + QStringLiteral("=?"),
                                        dao::Params{rt::Variant(name)}, dao::dbOpenSnapshot);
    const rt::Variant found = rows->Eof() ? rt::Variant::null() : rows->value(0);
    rows->Close();
    return found;
}

rt::Variant IntOutlook::lookupByAddress(const QString& address) const
{
    const auto db = QX_LibGlobals::QX_DB();
    // Without an e-mail column the statement below would hold an empty IN list, so that case ends
    // here with null.
    if (!db || address.trimmed().isEmpty() || emailFields_.isEmpty())
        return rt::Variant::null();
    const QString main = LibraryState::instance().MainEntityName();
    dao::Params params;
    // intOutlookAddressKeys repeats the "?" in the search of each column. Three e-mail columns
    // make three placeholders, so the same address is bound three times.
    for (qsizetype i = 0; i < emailFields_.size(); ++i)
        params << rt::Variant(address);
    const auto rows = db->OpenRecordset(QStringLiteral("SELECT ") + DB_Object::sqlName(main) + QStringLiteral(" FROM ") +
                                            DB_Object::sqlName(main) + QStringLiteral(" WHERE ") +
                                            intOutlookAddressKeys(main, emailFields_, {QStringLiteral("?")}),
                                        params, dao::dbOpenSnapshot);
    const rt::Variant found = rows->Eof() ? rt::Variant::null() : rows->value(0);
    rows->Close();
    return found;
}

bool IntOutlook::isSent(const office::MailMessage& mail, bool inSentFolder, bool inDraftFolder) const
{
    // Being a draft goes before the other two signs, so an unsent message lying in a sent folder
    // or carrying one of the user's own addresses is still not sent.
    if (inDraftFolder || mail.IsDraft())
        return false;
    return inSentFolder || intOutlookIn(settings_->ownAddresses, mail.SenderAddress);
}

void IntOutlook::writeCommunication(const rt::Variant& customer, const office::MailMessage& mail, bool sent)
{
    const QDateTime minute = ToMinute(mail.Senton);
    // The loader is made at the first message that needs one and used again for the rest of the
    // folder. The folder scans reset it at their end, so it must not be expected to outlive them.
    if (!commLoader_)
        commLoader_ = modLoad::CreateCommLoader();
    const std::shared_ptr<QX_IAppObject> loader = commLoader_;
    const QString main = LibraryState::instance().MainEntityName();
    loader->AddNew(nullptr);
    // A value for a member the record lacks is dropped without an error.
    auto set = [&](const QString& name, const rt::Variant& value) {
        if (const QX_DataMemberPtr m = intOutlookMember(loader, name))
            m->setValue(value);
    };
    set(main, customer);
    QString dateField = QStringLiteral("Com_Date");
    // Where Communication has no Com_Date column, a received mail is dated in SDate instead.
    if (!sent && !intOutlookIn(intOutlookObjectFields(QStringLiteral("Communication")), dateField))
        dateField = QStringLiteral("SDate");
    set(dateField, intOutlookDateValue(minute));
    set(QStringLiteral("Com_Type"), rt::Variant(sent ? QStringLiteral("email-outbound") : QStringLiteral("email-inbound")));
    set(QStringLiteral("Com_Status"), rt::Variant(QStringLiteral("DONE")));
    if (!mail.Subject.trimmed().isEmpty()) {
        // A width of 0, used when the dictionary does not know the field, makes CutText return the
        // subject whole. Blank subjects and bodies are not assigned at all.
        const QX_FieldPtr f = intOutlookField(QStringLiteral("Subject"));
        set(QStringLiteral("Subject"), rt::Variant(CutText(mail.Subject, f ? f->width() : 0)));
    }
    if (!mail.Body.trimmed().isEmpty()) {
        const QString body =
            mail.Body.size() > kIntOutlookBodyLimit ? CutText(mail.Body, kIntOutlookBodyLimit) + QStringLiteral("...") : mail.Body;
        set(QStringLiteral("Com_Details"), rt::Variant(body));
    }
    loader->Update();
    // Counts rows, not mails: a message sent to three customers adds three.
    ++stored_;
}

void IntOutlook::GetMessagesFromFolder(const std::shared_ptr<office::MailFolder>& fold)
{
    const auto tracer = intOutlookTracer(QStringLiteral("GetMessagesFromFolder"));
    if (!fold || intOutlookIn(settings_->deleted, fold->Name()) || intOutlookIn(settings_->sent, fold->Name()))
        return;
    const QString main = LibraryState::instance().MainEntityName();
    const QString scanning = QStringLiteral("Scanning ") + fold->Name() + QStringLiteral(" for messages from ") + main + QStringLiteral("s");
    intOutlookStatus(scanning);
    const QStringList files = fold->MessageFiles();
    // The first file is tried before the loop. Since this is raised outside the try, a store that
    // may not be read ends the run with one clear error instead of one failure per message.
    if (!fold->IsListable() || (!files.isEmpty() && !QFileInfo(files.front()).isReadable()))
        rt::raise(18400, QStringLiteral("IntOutlook::GetMessagesFromFolder"), QStringLiteral("Please allow the program to access Outlook"));
    long count = 0;
    dao::TimedBatch batch(QX_LibGlobals::QX_DB(), BatchMs);
    batch.setOnCommit([this] { kept_ = stored_; });
    const auto keepBatch = intOutlookKeep(batch);
    for (const QString& file : files) {
        // Declared outside the try so that the handler can describe the message. If reading raised
        // an error these details are blank, and the file name in the log still tells which message
        // it was.
        office::MailMessage mail;
        try {
            // Inside the try on purpose: a stop raised here goes through messageFailed, which
            // raises it again.
            intOutlookYield();
            batch.Row();
            mail = office::MailMessage::ReadFile(file);
            if (!mail.IsValid())
                rt::raise(18401, QStringLiteral("IntOutlook::GetMessagesFromFolder"), mail.Error());
            // The sender's name is tried first and the reply address only if no customer has that
            // name.
            rt::Variant customer = lookupByName(mail.SenderName);
            if (Proc::IsBlank(customer, Proc::Flavour::Contacts)) {
                const QString reply = mail.ReplyRecipient.Address;
                customer = reply.trimmed().isEmpty() ? rt::Variant::null() : lookupByAddress(reply);
            }
            // Mail from people who are not customers is passed over and is no failure. The date is
            // checked only after this, so an undated message from a stranger is not counted
            // either.
            if (!Proc::IsBlank(customer, Proc::Flavour::Contacts)) {
                if (!mail.Senton.isValid())
                    intOutlookNoDate(QStringLiteral("IntOutlook::GetMessagesFromFolder"));
                writeCommunication(customer, mail, false);
            }
        } catch (const rt::RuntimeError& e) {
            messageFailed(QStringLiteral("IntOutlook::GetMessagesFromFolder"), file, e,
                          QStringLiteral("from ") + mail.SenderName + QStringLiteral(" received ") +
                              mail.ReceivedTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" subject ") + mail.Subject);
        }
        if (++count % 20 == 0)
            intOutlookStatus(scanning + QStringLiteral(", reviewed ") + QString::number(count) + QStringLiteral(" items"));
    }
    // The transaction is closed before the subfolders are scanned, because each of them runs a
    // batch of its own on the same database.
    batch.Commit();
    commLoader_.reset();  // one loader per folder
    for (const auto& sub : fold->Folders())
        GetMessagesFromFolder(sub);
}

// Decides what an error costs: a stop and a full disk are raised again out of the scan, anything
// else is logged and the loop goes on with the next file. It is meant to be called from a handler,
// and when it returns the message is done with.
void IntOutlook::messageFailed(const QString& source, const QString& file, const rt::RuntimeError& e, const QString& described)
{
    // The stop keeps its number but gets a plain text and the name of the scan as its source.
    if (e.number() == 18000)
        rt::raise(18000, source, QStringLiteral("Request cancelled"));
    if (e.number() == dao::errDiskFull)
        throw e;
    // A file that fails in both scans is logged twice, with the details of each, but adds one to
    // failed_.
    if (!failedFiles_.contains(file)) {
        failedFiles_.insert(file);
        ++failed_;
    }
    intOutlookLog(QStringLiteral("Error processing email ") + described + QStringLiteral(" (") + QFileInfo(file).fileName() +
                  QStringLiteral("): ") + e.description());
}

void IntOutlook::GetSentMessagesFromFolder(const std::shared_ptr<office::MailFolder>& fold)
{
    const auto tracer = intOutlookTracer(QStringLiteral("GetSentMessagesFromFolder"));
    // Only deleted folders are skipped. Other folders are searched as well as the sent ones,
    // because a sent message filed elsewhere is known by its sender's address.
    if (!fold || intOutlookIn(settings_->deleted, fold->Name()))
        return;
    const QString main = LibraryState::instance().MainEntityName();
    const QString scanning = QStringLiteral("Scanning ") + fold->Name() + QStringLiteral(" for messages sent to ") + main + QStringLiteral("s");
    intOutlookStatus(scanning);
    const bool sentFolder = intOutlookIn(settings_->sent, fold->Name());
    const bool draftFolder = intOutlookIn(settings_->drafts, fold->Name());
    long count = 0;
    dao::TimedBatch batch(QX_LibGlobals::QX_DB(), BatchMs);
    batch.setOnCommit([this] { kept_ = stored_; });
    const auto keepBatch = intOutlookKeep(batch);
    for (const QString& file : fold->MessageFiles()) {
        office::MailMessage mail;
        try {
            intOutlookYield();
            batch.Row();
            mail = office::MailMessage::ReadFile(file);
            if (!mail.IsValid())
                rt::raise(18401, QStringLiteral("IntOutlook::GetSentMessagesFromFolder"), mail.Error());
            // Writes a communication for each recipient found among the customers. A mail to two
            // customers and a stranger gives two rows.
            for (const office::MailRecipient& r : mail.Recipients) {
                const rt::Variant customer = lookupByAddress(r.Address);
                if (Proc::IsBlank(customer, Proc::Flavour::Contacts))
                    continue;
                // The answer is the same for all recipients of a mail, so a message that was not
                // sent ends the loop at the first customer found.
                if (!isSent(mail, sentFolder, draftFolder))
                    break;
                if (!mail.Senton.isValid())
                    intOutlookNoDate(QStringLiteral("IntOutlook::GetSentMessagesFromFolder"));
                writeCommunication(customer, mail, true);
            }
        } catch (const rt::RuntimeError& e) {
            messageFailed(QStringLiteral("IntOutlook::GetSentMessagesFromFolder"), file, e,
                          QStringLiteral("to ") + mail.To + QStringLiteral(" sent ") +
                              mail.Senton.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" subject ") + mail.Subject);
        }
        if (++count % 20 == 0)
            intOutlookStatus(scanning + QStringLiteral(", reviewed ") + QString::number(count) + QStringLiteral(" items"));
    }
    batch.Commit();
    commLoader_.reset();
    for (const auto& sub : fold->Folders())
        GetSentMessagesFromFolder(sub);
}

const rt::MemberTable* IntOutlook::memberTable() const
{
    // Built at the first call and shared by all objects of the class, so the entries must take the
    // object as their parameter and hold nothing of it.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using I = IntOutlook;
        t.method<I>("ExecCommand", [](I& s, rt::Args& a) {
            // A null or empty second argument is passed on as a null string.
            return rt::Variant(s.ExecCommand(a.value(0).toString(), a.value(1).isNull() || a.value(1).isEmpty() ? QString() : a.value(1).toString()));
        });
        t.method<I>("GetNewMessages", [](I& s, rt::Args&) {
            s.GetNewMessages();
            return rt::Variant();
        });
        t.method<I>("GetNewCustomers", [](I& s, rt::Args& a) {
            // An argument that is not an object is replaced by an empty list, which means no
            // filter: the run then covers every folder it does not exclude by name.
            s.GetNewCustomers(a.value(0).isObject() ? a.value(0).as<OP_Expressions>() : OP_Expressions::create());
            return rt::Variant();
        });
        t.method<I>("GetNewEmailCustomers", [](I& s, rt::Args& a) {
            s.GetNewEmailCustomers(a.value(0).isObject() ? a.value(0).as<OP_Expressions>() : OP_Expressions::create());
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
