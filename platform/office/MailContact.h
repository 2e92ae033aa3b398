// A contact item of the mail store: one vCard, answering the mail program's contact properties by
// name ("FirstName", "Email1Address", "MailingAddressCity", ...) through one table, which the contact
// imports share. A card of KIND group is a distribution list, not a contact.
#pragma once

#include "platform/office/VCard.h"
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace office {

class MailContact {
public:
    explicit MailContact(VCard card = VCard());

    // "ContactItem", or "DistListItem" for a distribution list.
    QString TypeName() const;
    bool IsDistributionList() const;
    // The property of that name (without regard to case) as text; empty for a name the table does not
    // know or a value the card does not have.
    QString Property(const QString& name) const;
    // The card's REV stamp; an invalid date when it has none that reads.
    QDateTime CreationTime() const;
    const VCard& Card() const { return card_; }
    // The modification time of the file the card was read from (invalid when not read from a file).
    const QDateTime& FileTime() const { return fileTime_; }
    void SetFileTime(const QDateTime& time) { fileTime_ = time; }

    // The names the table answers, in its order.
    static const QStringList& PropertyNames();
    // A REV or date text of vCard ("20240301T101500Z", "2024-03-01T10:15:00Z", "2024-03-01") as a date;
    // invalid when the text is of no such form or its year is outside 100 to 9999.
    static QDateTime ParseTimestamp(const QString& text);

private:
    VCard card_;
    QDateTime fileTime_;
};

}  // namespace office
