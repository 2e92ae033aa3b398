// The contacts library's own import record source: the contact items of a named folder of the mail
// store, one record per contact, one text value per contact property. It searches the first mail
// store's folder tree for every folder of that name (not below a folder of that name) and reads them
// one after another as one source. The headings are always the fixed list of 18 property names
// ("MailingAddressCity" twice), so that stored field maps name the same headings whatever the cards hold.
#pragma once

#include "datalib/engine/QX_IRecordSource.h"
#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace office {
class MailFolder;
class MailStore;
}  // namespace office

namespace Clientbook {

class RS_OutlookContact : public rt::Object, public ::QX_IRecordSource {
public:
    RS_OutlookContact();
    ~RS_OutlookContact() override;
    static std::shared_ptr<RS_OutlookContact> create() { return std::make_shared<RS_OutlookContact>(); }

    // The 18 headings in order.
    static const QStringList& FixedPropertyList();
    // The store's folder: the ini key MailStore ("$AppPath" allowed), else ~/Mail.
    static QString MailStoreRoot();
    // The sentence that tells where the mail store read from root lies and which setting names it,
    // added to the messages of a store that cannot be read or lacks the folder asked for.
    static QString MailStoreHint(const QString& root);

    // expr: the options; the item OutlookFolder names the folder. Raises 9801 without options, 18201
    // when the folder is not named, 17300 when no mail store can be read.
    void OpenSource(OP_ExpressionsPtr& expr) override;
    rt::CollectionPtr GetHeadings() override;
    // The next contact's values in the order of the headings, or nothing after the last. A distribution
    // list raises 13500 for itself only, and a contacts file too large to read 321 naming it, at the
    // place of its cards: the next call gives the contact after it.
    rt::CollectionPtr GetRecord() override;

    // The mail store has no program that this object could have started.
    bool StartedByIt() const { return false; }

    QString className() const override { return QStringLiteral("RS_OutlookContact"); }
    const rt::MemberTable* memberTable() const override;

private:
    struct Level {
        std::shared_ptr<office::MailFolder> folder;
        int nextChild = -1;  // -1 before its children are visited
    };
    void reportStatus(const QString& text) const;

    QString folderName_;
    std::unique_ptr<office::MailStore> store_;
    std::vector<Level> stack_;     // the walk; empty before the first record
    bool started_ = false;         // the walk has begun
    bool itemsOpen_ = false;       // reading the items of the folder on top of the stack
    int nextItem_ = 0;
    qsizetype nextOversize_ = 0;   // of the folder's files too large to read, the next to report
};

}  // namespace Clientbook
