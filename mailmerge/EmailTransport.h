// Where the messages of one letter document go: opened once, one message per row, closed at the end.
#pragma once

#include "mailmerge/EmailMessage.h"
#include <QByteArray>
#include <QString>

namespace CBkMailMerge {

class EmailTransport {
public:
    virtual ~EmailTransport() = default;
    // The line ends the transport takes its messages with.
    virtual EmailMessage::Newline newline() const = 0;
    // Makes ready to send; raises the sender's connection error when it cannot.
    virtual void Open() = 0;
    // Sends one message from the sender to one bare recipient address; raises with the reason when the
    // message was not taken (a stop of the user is raised as 18000).
    virtual void Send(const QByteArray& message, const QString& from, const QString& to) = 0;
    // Ends the connection; never raises.
    virtual void Close() = 0;
    // The folder the messages are kept in instead of being sent (no way to send them is set up);
    // empty when they go out.
    virtual QString keptIn() const { return QString(); }
};

}  // namespace CBkMailMerge
