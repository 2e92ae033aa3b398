// The mail store's command object ("Clientbook.IntOutlook"): new records of the main entity from the
// contact items of chosen folders (GetNewCustomers) and from enquiry e-mails (GetNewEmailCustomers),
// and a communication for every received message from, and every sent message to, a known record
// (GetNewMessages). Everything is written through the import loaders, which update a record that is
// already there instead of adding it again. Mail content is outside input: its values reach the
// database only as values of the loaders' members or as bound parameters.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/RuntimeError.h"
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QX_DataMembers;
class QX_IAppObject;

namespace office {
class MailContact;
class MailFolder;
class MailMessage;
class MailStore;
}  // namespace office

namespace Clientbook {

class clsLoadComm;

class IntOutlook : public rt::Object {
public:
    IntOutlook();
    ~IntOutlook() override;
    static std::shared_ptr<IntOutlook> create() { return std::make_shared<IntOutlook>(); }

    // "GetNewCustomers" and "GetNewEmailCustomers" with the first parameter's arguments as a fixed
    // clause, "GetNewMessages"; compared without regard to case. Always False.
    bool ExecCommand(const QString& Command, const QString& parameters);

    // The received messages of the folder and its subfolders, depth first (deleted and sent folders
    // are skipped with their subfolders).
    void GetMessagesFromFolder(const std::shared_ptr<office::MailFolder>& fold);
    // The sent messages of the folder and its subfolders (deleted folders skipped).
    void GetSentMessagesFromFolder(const std::shared_ptr<office::MailFolder>& fold);
    // Enquiry e-mails of the folders the item OutlookFolder names (every folder without it), sent to
    // one of the item EnquiryRecipient's names when it is given.
    void GetNewEmailCustomers(const OP_ExpressionsPtr& Fixed);
    // Contact items of the folders the item OutlookFolder names (every folder without it).
    void GetNewCustomers(const OP_ExpressionsPtr& Fixed);
    // Communications of every folder of every store.
    void GetNewMessages();
    // The folder walk of the two customer commands; itemKind "ContactItem" or "MailItem".
    void GetCustomersFromFolder(const OP_ExpressionsPtr& Fixed, const std::shared_ptr<QX_IAppObject>& loader,
                                const std::shared_ptr<office::MailFolder>& folder, const QString& itemKind);

    // The mail store's folder; empty (the default) reads the library's ini key MailStore.
    QString MailStoreRoot;
    // How long a batch of records writes before it is committed, in milliseconds.
    int BatchMs = 250;

    // Items that could not be stored or read in the last command.
    long FailedCount() const { return failed_; }
    // Items stored in the last command.
    long StoredCount() const { return stored_; }

    // ---- Pieces of the commands, public for their tests
    // The time with its seconds and milliseconds dropped; invalid stays invalid.
    static QDateTime ToMinute(const QDateTime& time);
    // At most width characters (UTF-16 units) without splitting a surrogate pair; width <= 0 keeps all.
    static QString CutText(const QString& text, int width);
    // Blanks and control characters trimmed from both ends.
    static QString TrimControl(const QString& text);
    // What an enquiry e-mail's body says: the enquirer's name and address after "It was submitted by",
    // the first and last name, and the answer under each label (null when the label is not there).
    struct Enquiry {
        QString Name;
        QString Address;  // empty when the body gives none
        QString FirstName;
        QString LastName;
        QStringList Answers;
    };
    static Enquiry ReadEnquiry(const QString& body, const QStringList& labels);
    // The stored record a contact card stands for, as an SQL condition on the main entity's table: a
    // record that holds one of the card's e-mail addresses in any of its e-mail columns; for a card
    // without an address, the record of the same display name and the same address (each part the
    // card's map fills, blank for blank). Empty when the card can be matched by neither: it is a new
    // record. Read after GetNewCustomers has set up the property map and the e-mail columns.
    QString ContactMatch(const std::shared_ptr<QX_DataMembers>& members) const;
    // The list of folder names of an ini key (";"-separated), or the default when the key is blank.
    static QStringList FolderList(const QString& key, const QString& defaultValue);

    QString className() const override { return QStringLiteral("IntOutlook"); }
    const rt::MemberTable* memberTable() const override;

private:
    struct Settings;
    void start();
    void finish();
    // Indexes every e-mail column of the main entity's table that leads no index yet: a card or message
    // is looked up by its addresses in all of them.
    void indexAddressColumns() const;
    bool scanFolder(const OP_ExpressionsPtr& Fixed, const QString& name) const;
    void handleContact(const std::shared_ptr<QX_IAppObject>& loader, const office::MailContact& contact);
    void handleEnquiry(const OP_ExpressionsPtr& Fixed, const std::shared_ptr<QX_IAppObject>& loader,
                       const office::MailMessage& mail);
    void writeCommunication(const rt::Variant& customer, const office::MailMessage& mail, bool sent);
    // A message that could not be read or stored: a stop goes on as "Request cancelled" from source;
    // anything else counts the file as failed once and logs the message, described, with the error.
    void messageFailed(const QString& source, const QString& file, const rt::RuntimeError& e, const QString& described);
    // The end of a customer scan: 18500 from source when no folder named was found, else the count of
    // failures or the success shown.
    void reportCustomerFolders(const QString& source);
    bool isSent(const office::MailMessage& mail, bool inSentFolder, bool inDraftFolder) const;
    rt::Variant lookupByName(const QString& name) const;
    rt::Variant lookupByAddress(const QString& address) const;

    std::unique_ptr<office::MailStore> store_;
    std::unique_ptr<Settings> settings_;
    std::vector<std::pair<QString, QString>> emailMap_;  // (record field, label) of the map "email"
    QStringList propertyFields_;                         // contact property map: record fields
    QStringList propertyNames_;                          // ... and their contact properties
    QStringList emailFields_;                            // email, email1 .. email9 of the main entity
    std::shared_ptr<clsLoadComm> commLoader_;
    QSet<QString> failedFiles_;  // messages counted as failed in this command (each once)
    bool found_ = false;
    long failed_ = 0;
    long stored_ = 0;
    long kept_ = 0;  // records stored by the batches committed so far
};

}  // namespace Clientbook
