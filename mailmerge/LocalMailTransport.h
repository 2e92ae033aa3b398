// Messages through the local mail system, in place of the office mail program: each message goes to
// the installed sendmail program ("sendmail -t -oi", started by argument vector, the message on its
// standard input), or, when there is none, into an Outbox folder as an .eml file: the Outbox of the
// mail store that the setting "MailStore" names, which the user's mail program sends from, else the
// Outbox of the user's data folder, where the messages are kept, not sent.
#pragma once

#include "mailmerge/EmailTransport.h"

namespace CBkMailMerge {

class LocalMailTransport : public EmailTransport {
public:
    // sendmail: the program to run; empty writes into outbox instead, which keeps the messages
    // (nothing sends them from there) when `keeps`.
    LocalMailTransport(QString sendmail, QString outbox, bool keeps = false);
    // The installed program and the Outbox the settings name.
    static LocalMailTransport Installed();
    // The first "sendmail" on PATH, else /usr/sbin/sendmail or /usr/lib/sendmail; empty when none.
    static QString FindSendmail();
    // "<MailStore>/Outbox" when the setting is not blank, else "<user's data folder>/Outbox"; empty
    // when there is no data folder.
    static QString OutboxFolder();

    EmailMessage::Newline newline() const override { return EmailMessage::Newline::Lf; }
    // Raises 15121 "Cannot connect to Microsoft Outlook. Please make sure it is correctly installed"
    // when there is no sendmail and the Outbox folder cannot be made.
    void Open() override;
    // Raises 15134 with the reason when sendmail fails or the file cannot be written; a stop while
    // sendmail works ends it and is raised as 18000.
    void Send(const QByteArray& message, const QString& from, const QString& to) override;
    void Close() override {}
    QString keptIn() const override { return sendmail_.isEmpty() && keeps_ ? outbox_ : QString(); }

    const QString& sendmail() const { return sendmail_; }
    const QString& outbox() const { return outbox_; }
    // Seconds sendmail may take for one message.
    int timeoutSeconds = 120;

private:
    QString sendmail_;
    QString outbox_;
    bool keeps_ = false;
    int written_ = 0;
};

}  // namespace CBkMailMerge
