// A mail item of the mail store: one message file (RFC 5322, MIME) of a folder's cur/ or new/,
// parsed with GMime. It answers what the contacts library reads of a message: sender, times,
// subject, a text body, recipients and the address a reply would go to. Attachments are never
// decoded: only text parts that are not marked as attachments are read, and an attached message is
// not opened. A file is read through a stream: the parts keep their place in the file, the body's
// text is read up to a megabyte, and a file larger than MaxFileBytes() is not read at all. Header
// blocks larger than real mail's, or holding NUL bytes, are reduced to the fields read here before
// GMime sees them (MailHeaderFilter), so that memory follows what is kept. Line ends that GMime does
// not read (CR alone, CR CR LF, LF CR, in any line), and line ends of two forms, are made one form first
// (MailLineEnds), a file's through an unnamed private copy on the disk.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace office {

struct MailRecipient {
    QString Name;
    QString Address;
};

class MailMessage {
public:
    // Parses the bytes of one message. fileName is the Maildir file name (flags, delivery time); a
    // message that does not parse gives an item whose IsValid is false and Error says why.
    static MailMessage Parse(const QByteArray& bytes, const QString& fileName = QString());
    // Reads and parses a message file; a file that cannot be read, or is larger than MaxFileBytes(),
    // gives an invalid item whose Error says so.
    static MailMessage ReadFile(const QString& path);
    // The largest message file read: 64 MiB unless a test lowers it.
    static qint64 MaxFileBytes();
    static void SetMaxFileBytes(qint64 bytes);

    bool IsValid() const { return valid_; }
    const QString& Error() const { return error_; }
    // "MailItem".
    static QString TypeName() { return QStringLiteral("MailItem"); }

    // The From display name (unfolded, its encoded-words decoded), else its address.
    QString SenderName;
    // The From address.
    QString SenderAddress;
    // The Date header, in local time; when it is missing or unreadable, the ReceivedTime.
    QDateTime Senton;
    // The date of the topmost Received header, else the delivery time of the Maildir file name.
    QDateTime ReceivedTime;
    // Decoded (RFC 2047).
    QString Subject;
    // The first text/plain part, else the text/html part reduced to text. A message that gives its
    // Content-Type twice is read by the first multipart type that gives a text part.
    QString Body;
    // The To header as a display text.
    QString To;
    // The To then the Cc addresses (groups flattened).
    QList<MailRecipient> Recipients;
    // The first Reply-To address, else From: the first recipient of a reply.
    MailRecipient ReplyRecipient;
    // The Maildir flags of the file name (after ":2,"); D marks a draft.
    QString Flags;
    bool IsDraft() const { return Flags.contains(QLatin1Char('D')); }
    QString FileName;

    // HTML reduced to text: tags dropped, line breaks kept (and made for br, p, div, li, tr and
    // headings), entities decoded, script and style contents skipped.
    static QString HtmlToText(const QString& html);
    // The delivery time of a Maildir file name ("1700000000.M1P2.host:2,S"); invalid when the name
    // does not begin with seconds since the epoch.
    static QDateTime DeliveryTime(const QString& fileName);
    // The flags of a Maildir file name; empty without ":2,".
    static QString MaildirFlags(const QString& fileName);

private:
    // The item of a message file that is not read: its name, flags and delivery time, and why.
    static MailMessage unread(const QString& path, const QString& error);
    // Parses bytes whose header blocks are within bounds.
    static MailMessage parseBytes(const QByteArray& bytes, const QString& fileName);
    // Parses the message of a GMime stream; bytesOf gives the message's bytes when they are needed.
    static MailMessage parseStream(void* gmimeStream, const QString& fileName, const std::function<QByteArray()>& bytesOf);

    bool valid_ = false;
    QString error_;
};

}  // namespace office
