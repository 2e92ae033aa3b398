// The messages of e-mail mailings that are on their way: before a message goes, a small file that
// names it is written and flushed to the disk; once the message has gone and is recorded, the file
// goes. A file that a run finds at the start of a message is one whose earlier run ended (the program
// was killed, the machine stopped) while that message was being sent: whether it reached its
// recipient is unknown, so it is not sent again.
//
// The files lie in a hidden folder beside the database file (".<file name>.mailings"), where every
// station of a shared database sees them; for a server database, in the user's state folder under a
// hash of the connection. A message is named by a hash of the recipients' entity and the row's key,
// its address, subject and letter: the same row of the same mailing run again.
#pragma once

#include <QString>
#include <QStringList>

namespace CBkMailMerge {

class MailingJournal {
public:
    // The journal of the open database (empty Folder when there is none).
    static MailingJournal ForOpenDatabase();
    explicit MailingJournal(QString folder) : folder_(std::move(folder)) {}

    const QString& Folder() const { return folder_; }

    // The name of one row's message.
    static QString MessageKey(const QString& entity, const QString& rowKey, const QString& address, const QString& subject,
                              const QString& document);
    // True when an earlier run left the message on its way.
    bool OnItsWay(const QString& key) const;
    // The recipient an entry names ("To: " line), or `otherwise` when it names none (a run killed
    // between making the entry and writing it leaves it empty).
    QString Recipient(const QString& key, const QString& otherwise) const;
    // Marks the message as on its way, written through to the disk before it returns. Raises 75
    // "Path/File access error: " and the file when it cannot: the message must not go then.
    void Begin(const QString& key, const QString& recipient, const QString& subject, const QString& document) const;
    // The message's fate is known (sent and recorded, or not sent): its entry goes. Never raises.
    void End(const QString& key) const;
    // Removes the folder when it holds nothing more. Never raises.
    void Tidy() const;

private:
    QString entryPath(const QString& key) const;
    QString folder_;
};

}  // namespace CBkMailMerge
