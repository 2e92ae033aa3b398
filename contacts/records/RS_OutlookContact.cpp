/*
 * Presents the contacts of a named mail folder as a sequence of records. OpenSource must come
 * first: it takes the folder name from the options, opens the mail store and resets the walk. Each
 * GetRecord call then resumes a depth-first walk of the first store's folders, whose place is kept
 * in a stack and a few counters between calls, and returns one contact or raises for one entry.
 * Headings and records are both built from the same fixed property list, so a value's position
 * tells which property it is.
 */
#include "contacts/records/RS_OutlookContact.h"

#include "common/Proc.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/office/MailContact.h"
#include "platform/office/MailFolder.h"
#include "platform/office/MailStore.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/RuntimeError.h"
#include <QDir>

namespace Clientbook {

namespace {

const QString kOutlookSource = QStringLiteral("RS_OutlookContact");

}  // namespace

RS_OutlookContact::RS_OutlookContact() = default;
RS_OutlookContact::~RS_OutlookContact() = default;

// The order is a contract: GetHeadings and GetRecord both run through this list, and a value is
// known only by its position. Dropping the repeated "MailingAddressCity" would move the country,
// postal code and state up by one.
const QStringList& RS_OutlookContact::FixedPropertyList()
{
    static const QStringList names = {
        QStringLiteral("FirstName"),
        QStringLiteral("LastName"),
        QStringLiteral("CompanyName"),
        QStringLiteral("FileAs"),
        QStringLiteral("Email1Address"),
        QStringLiteral("Email2Address"),
        QStringLiteral("Email3Address"),
        QStringLiteral("MobileTelephoneNumber"),
        QStringLiteral("BusinessTelephoneNumber"),
        QStringLiteral("Business2TelephoneNumber"),
        QStringLiteral("BusinessFaxNumber"),
        QStringLiteral("HomeTelephoneNumber"),
        QStringLiteral("MailingAddress"),
        QStringLiteral("MailingAddressCity"),
        QStringLiteral("MailingAddressCity"),
        QStringLiteral("MailingAddressCountry"),
        QStringLiteral("MailingAddressPostalCode"),
        QStringLiteral("MailingAddressState"),
    };
    return names;
}

QString RS_OutlookContact::MailStoreRoot()
{
    QString root;
    // A failure to read the setting is swallowed; root then stays empty and the default folder is
    // used, just as when the setting is blank.
    rt::tryRun([&] { root = Proc::ReadIni(QStringLiteral("MailStore")).trimmed(); });
    return root.isEmpty() ? office::MailStore::DefaultRoot() : root;
}

QString RS_OutlookContact::MailStoreHint(const QString& root)
{
    const QString text = QStringLiteral("The mail store is the folder %s1, whose every folder is one store holding folders such as "
                                        "Contacts and Inbox. To read another folder, name it with MailStore in the section [%s2] of %s3.");
    const QStringList values{QDir::toNativeSeparators(root), Proc::applicationName(), Proc::UserIniFile()};
    QString hint;
    // The hint goes into error messages, so a failure of the formatter must not replace the error
    // being reported. The placeholders are then filled in by hand.
    if (!rt::tryRun([&] { hint = QX_Lib2::FormatString(text, {rt::Variant(values[0]), rt::Variant(values[1]), rt::Variant(values[2])}); })) {
        hint = text;
        // Counting down keeps a placeholder such as %s1 from matching inside %s10, should the list
        // ever grow that long.
        for (int i = values.size(); i >= 1; --i)
            hint.replace(QStringLiteral("%s") + QString::number(i), values[i - 1]);
    }
    return hint;
}

void RS_OutlookContact::reportStatus(const QString& text) const
{
    // Without an application object the status is dropped and reading goes on.
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, true);
}

void RS_OutlookContact::OpenSource(OP_ExpressionsPtr& expr)
{
    if (!expr)
        rt::raise(9801, kOutlookSource + QStringLiteral("::OpenSource"), QStringLiteral("Call to OpenSource without parameters"));
    const OP_ExpressionsPtr options = OP_Lib::OP_NormaliseFixed(expr);
    const rt::Variant name = OP_Lib::OP_GetSoleValueFromFixed(options ? options->item(QStringLiteral("OutlookFolder")) : nullptr);
    // A name of blanks only is trimmed to nothing and so counts as not given. The trimmed name is
    // what GetRecord compares folders with.
    folderName_ = name.isNull() || name.isEmpty() ? QString() : name.toString().trimmed();
    if (folderName_.isEmpty())
        rt::raise(18201, kOutlookSource + QStringLiteral("::OpenSource"), QStringLiteral("Please specify folder name"));

    // Puts the walk back to its start, so the same object can be opened again for another folder.
    // nextOversize_ needs no reset here, because GetRecord zeroes it on entering a matching
    // folder.
    stack_.clear();
    started_ = false;
    itemsOpen_ = false;
    nextItem_ = 0;
    store_ = std::make_unique<office::MailStore>(MailStoreRoot());
    if (store_->Stores().empty())
        rt::raise(17300, kOutlookSource + QStringLiteral("::OpenSource"),
                  QStringLiteral("Cannot launch MS-Outlook. Please make sure it has been correctly installed") + QStringLiteral("\r\n") +
                      MailStoreHint(store_->Root()));
    // The mail store stands in for the program version whose contacts have the fixed property list.
    rt::tryRun([&] {
        // Logging is done under tryRun so that a log that cannot be written does not stop the
        // import.
        Proc::WriteLog(QStringLiteral("RS_OutlookContact::OpenSource(") + (expr ? expr->toString() : QString())
                       + QStringLiteral(") - Outlook version 9"));
    });
}

// Works before OpenSource as well, since the list does not depend on the store.
rt::CollectionPtr RS_OutlookContact::GetHeadings()
{
    auto headings = rt::Collection::create();
    for (const QString& name : FixedPropertyList())
        headings->Add(rt::Variant(name));
    return headings;
}

rt::CollectionPtr RS_OutlookContact::GetRecord()
{
    if (!store_)
        return nullptr;
    // started_ tells a walk not yet begun from one that is finished, as the stack is empty in both
    // cases. It stays true after the last contact, so further calls return nothing instead of
    // starting over.
    if (!started_) {
        // The first store's top folder; only its tree is searched.
        started_ = true;
        stack_.push_back(Level{store_->Stores().front(), -1});
    }
    const office::MailContact* item = nullptr;
    while (!item) {
        if (stack_.empty())
            return nullptr;
        // This refers to an element inside stack_, so it must not be used after a push_back or
        // pop_back below.
        Level& level = stack_.back();
        if (level.folder->Name().compare(folderName_, Qt::CaseInsensitive) == 0) {
            // Entered once per matching folder; later calls find itemsOpen_ set and carry on at
            // the saved counters.
            if (!itemsOpen_) {
                itemsOpen_ = true;
                nextItem_ = 0;
                nextOversize_ = 0;
                reportStatus(QStringLiteral("Processing folder ") + level.folder->Name());
            }
            const auto& contacts = level.folder->Contacts();
            // A file too large to read is one failed record, where its cards would have stood; the
            // walk has moved past it, and the next call goes on with the cards after it.
            const auto& oversize = level.folder->OversizeFiles();
            // Tested before the contacts, so that a file standing after the last card is reported
            // too. With Before at 2, contacts 0 and 1 are returned first, then this raises. The
            // counter advances before the raise, so the next call moves on to contact 2.
            if (nextOversize_ < oversize.size() && oversize[nextOversize_].Before <= nextItem_)
                rt::raise(office::errMailFileTooLarge, kOutlookSource + QStringLiteral("::GetRecord"), oversize[nextOversize_++].Error);
            if (nextItem_ < contacts.size()) {
                // The position moves on before the item is examined, so the distribution list
                // error further down costs that one item and is not raised again for it.
                item = &contacts[nextItem_++];
                break;
            }
            // The folder is read; its subfolders are not searched.
            itemsOpen_ = false;
            // Back to the parent, which goes on with its next child; another folder of the same
            // name elsewhere in the tree is read as well.
            stack_.pop_back();
            continue;
        }
        reportStatus(QStringLiteral("Searching Outlook "));
        const auto& children = level.folder->Folders();
        // Starts at -1, so the first visit gives child 0. A folder with two children comes to the
        // top three times: it pushes child 0, then child 1, and at 2 it is popped.
        ++level.nextChild;
        if (level.nextChild < int(children.size())) {
            stack_.push_back(Level{children[size_t(level.nextChild)], -1});
        } else {
            stack_.pop_back();
        }
    }
    if (item->IsDistributionList())
        rt::raise(13500, kOutlookSource + QStringLiteral("::GetRecord"),
                  QStringLiteral("Import from Outlook: record encountered is a ") + item->TypeName() + QStringLiteral(", not a contact record"));
    auto record = rt::Collection::create();
    for (const QString& name : FixedPropertyList())
        record->Add(rt::Variant(item->Property(name)));
    reportStatus(QStringLiteral("Processing ") + item->Property(QStringLiteral("FileAs")));
    return record;
}

const rt::MemberTable* RS_OutlookContact::memberTable() const
{
    // Built on the first call and shared by all objects of the class, so the entries take the
    // object as a parameter instead of capturing one.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using R = RS_OutlookContact;
        t.method<R>("GetHeadings", [](R& s, rt::Args&) { return rt::Variant(s.GetHeadings()); });
        t.method<R>("OpenSource", [](R& s, rt::Args& a) {
            // A missing argument or one that is not an object becomes a null pointer, which
            // OpenSource answers with error 9801.
            OP_ExpressionsPtr expr = a.value(0).isObject() ? a.value(0).as<OP_Expressions>() : nullptr;
            s.OpenSource(expr);
            return rt::Variant();
        });
        t.method<R>("GetRecord", [](R& s, rt::Args&) {
            const rt::CollectionPtr record = s.GetRecord();
            // The end of the records is passed on as the runtime's nothing value, not as a variant
            // wrapping a null collection.
            return record ? rt::Variant(record) : rt::Variant::nothing();
        });
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
