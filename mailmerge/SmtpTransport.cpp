/*
 * Sends messages over SMTP through one libcurl handle that is kept between messages. The
 * constructor only prepares the address and login; Open sets up the handle and connects, and Send
 * opens it on demand and reuses it. State is shared with libcurl's callbacks by plain pointer, so
 * it must outlive the handle, which the destructor sees to by calling Close first. An exception
 * from the program's event check is parked in State and thrown again once libcurl has returned.
 */
#include "mailmerge/SmtpTransport.h"

#include "common/Proc.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "mailmerge/EmailSettings.h"
#include "mailmerge/SmtpLogFilter.h"
#include "platform/runtime/CurlLibrary.h"
#include "platform/runtime/RuntimeError.h"
#include <QFile>
#include <algorithm>
#include <cstring>

namespace CBkMailMerge {

namespace {

const QString kSmtpSource = QStringLiteral("modMailMerge::EmailViaSMTP");

// Borrows the message bytes; they must stay in place until the transfer returns.
struct SmtpUpload {
    const QByteArray* data = nullptr;
    qsizetype offset = 0;
};

// Called until the message is used up. With 10 bytes left and room for 4 it hands over 4, 4 and 2,
// then 0, which tells libcurl that the data has ended.
size_t smtpRead(char* buffer, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<SmtpUpload*>(user);
    const qsizetype room = qsizetype(size * count);
    const qsizetype left = upload->data->size() - upload->offset;
    const qsizetype n = std::min(room, left);
    if (n > 0) {
        std::memcpy(buffer, upload->data->constData() + upload->offset, size_t(n));
        upload->offset += n;
    }
    return size_t(n);
}

// Claims to have taken all the bytes; a smaller number would make libcurl fail the transfer.
size_t smtpDiscard(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

struct SmtpTransport::State {
    CURL* curl = nullptr;
    QByteArray url, user, password, caFile, from;
    QString server, fromText;
    bool needTls = false;
    std::shared_ptr<QX_IApplication> app;
    std::exception_ptr raised;
    char error[CURL_ERROR_SIZE] = {0};

    static int debug(CURL*, curl_infotype type, char* data, size_t size, void* user)
    {
        auto* s = static_cast<State*>(user);
        // The data has no closing zero, so its size must go along.
        for (const QString& line : SmtpLogFilter::Lines(int(type), QByteArray(data, qsizetype(size)), s->password))
            Proc::WriteLog(line);
        return 0;
    }
    // libcurl calls this during a transfer, which lets the program handle events and the user stop
    // the mailing. An exception must not pass through libcurl's C code: it is kept in raised, and
    // the 1 makes easy_perform give up.
    static int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* s = static_cast<State*>(user);
        try {
            if (s->app)
                s->app->CheckEvents();
        } catch (...) {
            s->raised = std::current_exception();
            return 1;
        }
        return 0;
    }
    QString reason(CURLcode code) const
    {
        // libcurl's own detailed text comes first; the general text for the code serves when the
        // buffer is empty.
        const QString text = QString::fromUtf8(error).trimmed();
        return text.isEmpty() ? QString::fromUtf8(rt::Curl().easy_strerror(code)) : text;
    }
};

SmtpTransport::SmtpTransport(const EmailSettings& settings) : d(std::make_unique<State>())
{
    d->server = settings.server;
    d->fromText = settings.from;
    d->from = settings.from.toUtf8();
    d->user = settings.user.toUtf8();
    d->password = settings.password;
    d->caFile = QFile::encodeName(settings.caFile);
    // A user name means a login, and a login is made only over an encrypted connection.
    d->needTls = !settings.user.isEmpty();
    if (!settings.host.isEmpty()) {
        CURLU* url = rt::Curl().url();
        // On port 465 encryption starts with the connection (smtps); on other ports it is asked
        // for by STARTTLS.
        const bool implicitTls = settings.port == 465;
        const bool ok = rt::Curl().url_set(url, CURLUPART_SCHEME, implicitTls ? "smtps" : "smtp", 0) == CURLUE_OK &&
                        rt::Curl().url_set(url, CURLUPART_HOST,
                                     (settings.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + settings.host + QLatin1Char(']')
                                                                               : settings.host)
                                         .toUtf8()
                                         .constData(),
                                     0) == CURLUE_OK &&
                        rt::Curl().url_set(url, CURLUPART_PORT, QByteArray::number(settings.port).constData(), 0) == CURLUE_OK;
        char* text = nullptr;
        // If any part is refused, url stays empty, and Open reports it as error 15132.
        if (ok && rt::Curl().url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK && text)
            d->url = text;
        rt::Curl().free(text);
        rt::Curl().url_cleanup(url);
    }
}

SmtpTransport::~SmtpTransport()
{
    Close();
    if (!d->password.isEmpty()) {
        char* p = d->password.data();
        std::fill(p, p + d->password.size(), '\0');
    }
}

void SmtpTransport::Open()
{
    // A second Open starts over with a fresh handle, so no option of the old one lingers.
    Close();
    const QString refusal = QStringLiteral("Cannot connect to server ") + d->server + QStringLiteral(" as ") + d->fromText +
                            QStringLiteral("\r\n") + EmailSettings::ServerHint();
    if (d->url.isEmpty()) {
        Proc::WriteLog(QStringLiteral("SMTP: the server \"") + d->server + QStringLiteral("\" is no host or host:port"));
        rt::raise(15132, kSmtpSource, refusal);
    }
    d->curl = rt::Curl().easy_init();
    if (!d->curl)
        rt::raise(15132, kSmtpSource, refusal);
    d->app = QX_LibGlobals::QX_Application();
    CURL* h = d->curl;
    rt::Curl().easy_setopt(h, CURLOPT_ERRORBUFFER, d->error);
    // Keeps libcurl from using signals for its timeouts, which could disturb other threads.
    rt::Curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    rt::Curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    rt::Curl().easy_setopt(h, CURLOPT_URL, d->url.constData());
    rt::Curl().easy_setopt(h, CURLOPT_CONNECTTIMEOUT, connectTimeout);
    rt::Curl().easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, responseTimeout);
    // ALL fails the connection when the server offers no TLS; TRY goes on without it, which is
    // accepted only when there is no login to protect.
    rt::Curl().easy_setopt(h, CURLOPT_USE_SSL, long(d->needTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    rt::Curl().easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host connected to.
    rt::Curl().easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!d->caFile.isEmpty())
        rt::Curl().easy_setopt(h, CURLOPT_CAINFO, d->caFile.constData());
    if (d->needTls) {
        rt::Curl().easy_setopt(h, CURLOPT_USERNAME, d->user.constData());
        rt::Curl().easy_setopt(h, CURLOPT_PASSWORD, d->password.constData());
    }
    rt::Curl().easy_setopt(h, CURLOPT_VERBOSE, 1L);
    rt::Curl().easy_setopt(h, CURLOPT_DEBUGFUNCTION, &State::debug);
    rt::Curl().easy_setopt(h, CURLOPT_DEBUGDATA, d.get());
    // Progress is off by default; without this line State::progress would not be called and a stop
    // would go unnoticed.
    rt::Curl().easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    rt::Curl().easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &State::progress);
    rt::Curl().easy_setopt(h, CURLOPT_XFERINFODATA, d.get());
    rt::Curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, &smtpDiscard);

    // The connection: greeting, EHLO, STARTTLS and the login, then a NOOP; it stays open for the sends.
    rt::Curl().easy_setopt(h, CURLOPT_CUSTOMREQUEST, "NOOP");
    // Cleared before each transfer, so that reason() cannot report the text of an earlier failure.
    d->error[0] = 0;
    const CURLcode code = rt::Curl().easy_perform(h);
    rt::Curl().easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
    // This comes before the test of code: a stop also shows up as a failed transfer and would
    // otherwise be reported as a connection error.
    if (d->raised) {
        auto raised = d->raised;
        d->raised = nullptr;
        std::rethrow_exception(raised);
    }
    if (code != CURLE_OK) {
        Proc::WriteLog(QStringLiteral("SMTP: cannot connect to ") + d->server + QStringLiteral(": ") + d->reason(code));
        Close();
        rt::raise(15132, kSmtpSource, refusal);
    }
}

void SmtpTransport::Send(const QByteArray& message, const QString& from, const QString& to)
{
    if (!d->curl)
        Open();
    CURL* h = d->curl;
    SmtpUpload upload;
    upload.data = &message;
    const QByteArray mailFrom = '<' + from.toUtf8() + '>';
    const QByteArray rcpt = '<' + to.toUtf8() + '>';
    // libcurl copies the sender string but only points to this list, so the list must live until
    // easy_perform has returned.
    curl_slist* recipients = rt::Curl().slist_append(nullptr, rcpt.constData());
    rt::Curl().easy_setopt(h, CURLOPT_MAIL_FROM, mailFrom.constData());
    rt::Curl().easy_setopt(h, CURLOPT_MAIL_RCPT, recipients);
    rt::Curl().easy_setopt(h, CURLOPT_UPLOAD, 1L);
    rt::Curl().easy_setopt(h, CURLOPT_READFUNCTION, &smtpRead);
    rt::Curl().easy_setopt(h, CURLOPT_READDATA, &upload);
    rt::Curl().easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    d->error[0] = 0;
    const CURLcode code = rt::Curl().easy_perform(h);
    // The handle outlives this call, while the list and upload do not, so their pointers are taken
    // out before the list is freed.
    rt::Curl().easy_setopt(h, CURLOPT_MAIL_RCPT, nullptr);
    rt::Curl().easy_setopt(h, CURLOPT_READDATA, nullptr);
    rt::Curl().slist_free_all(recipients);
    if (d->raised) {
        auto raised = d->raised;
        d->raised = nullptr;
        std::rethrow_exception(raised);
    }
    // The handle is kept after a failure; the next Send uses it again.
    if (code != CURLE_OK)
        rt::raise(15134, kSmtpSource, QStringLiteral("Error while sending e-mail: ") + d->reason(code));
}

void SmtpTransport::Close()
{
    if (d->curl) {
        // Cleaning up may still call the debug and progress functions, so app is let go only
        // afterwards.
        rt::Curl().easy_cleanup(d->curl);
        d->curl = nullptr;
    }
    d->app.reset();
}

}  // namespace CBkMailMerge
