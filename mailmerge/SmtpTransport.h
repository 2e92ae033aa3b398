// Messages through an SMTP server (libcurl), one connection per letter document: Open logs in (a NOOP
// makes the connection, STARTTLS and the login happen there), each Send re-uses it. With a user name
// the connection must be encrypted (STARTTLS required, or TLS at once on port 465); without one
// STARTTLS is tried. Certificates are verified, against the system's authorities and the settings'
// extra file. The library's debug output goes to the program log through SmtpLogFilter.
#pragma once

#include "mailmerge/EmailTransport.h"
#include <exception>
#include <memory>

namespace CBkMailMerge {

class EmailSettings;

class SmtpTransport : public EmailTransport {
public:
    explicit SmtpTransport(const EmailSettings& settings);
    ~SmtpTransport() override;
    SmtpTransport(const SmtpTransport&) = delete;
    SmtpTransport& operator=(const SmtpTransport&) = delete;

    EmailMessage::Newline newline() const override { return EmailMessage::Newline::Crlf; }
    // Raises 15132 "Cannot connect to server <server> as <from>" when the server cannot be reached,
    // refuses TLS, fails the certificate check or refuses the login; the reason goes to the log.
    void Open() override;
    // Raises 15134 "Error while sending e-mail" with the reason (a refused recipient, a broken
    // connection), or the user's stop (18000) that the transfer let through.
    void Send(const QByteArray& message, const QString& from, const QString& to) override;
    void Close() override;

    // Seconds to wait for a connection and for each reply of the server.
    long connectTimeout = 30;
    long responseTimeout = 120;

    struct State;

private:
    std::unique_ptr<State> d;
};

}  // namespace CBkMailMerge
