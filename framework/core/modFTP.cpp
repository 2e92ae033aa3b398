/*
 * Uploads one local file to an ftp folder with two libcurl requests on the same handle: a request
 * without a body that logs in and enters the folder, then the transfer itself. Settings, names,
 * the local file and both URLs are checked before the first request, so bad input fails without
 * touching the server. A progress record shared with libcurl's callback carries the status text
 * out and brings back an exception raised while events run. Saving an area splits its password off
 * into the login store, where a later upload looks it up by host and login name.
 */
#include "framework/core/modFTP.h"
#include "common/Proc.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/core/FtpAddress.h"
#include "framework/core/FtpLogins.h"
#include "framework/db/modDBParameters.h"
#include "platform/runtime/CurlLibrary.h"
#include "platform/runtime/RuntimeError.h"
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

namespace {

const QString kModFtpSource = QStringLiteral("modFTP::FtpUpload");
constexpr long kFtpDefaultProxyPort = 8080;
// The password of the anonymous login through a proxy: libcurl's own default address.
const char* const kFtpAnonymousPassword = "ftp@example.com";

// The three deleters let unique_ptr release C handles on each return and raise; unique_ptr skips
// them for null, so a failed open or init needs no special case.
struct FtpEasyDeleter {
    void operator()(CURL* h) const { rt::Curl().easy_cleanup(h); }
};
struct FtpUrlDeleter {
    void operator()(CURLU* u) const { rt::Curl().url_cleanup(u); }
};
struct FtpFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The state the transfer callback works on: progress in the status, user events let through, and
// what the events raised (a stop), kept to be raised again once libcurl has returned.
struct FtpProgressState {
    std::shared_ptr<QX_IApplication> app;
    QString shownName;
    curl_off_t size = 0;
    bool uploading = false;
    // Starts at -1, which equals no real percentage, so even 0% is reported once.
    int lastPercent = -1;
    std::exception_ptr raised;
};

// libcurl calls this often, also while connecting or waiting, which is what keeps user events
// running. Without an application object it neither reports nor lets events through.
int ftpTransferInfo(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent)
{
    auto* state = static_cast<FtpProgressState*>(data);
    try {
        if (!state->app)
            return 0;
        if (state->uploading) {
            // A file of length 0 is wholly sent at once.
            const int percent = state->size <= 0 ? 100 : int(std::min<curl_off_t>(100, sent * 100 / state->size));
            // Only a changed whole percentage reaches the status: with 2000 bytes, 500 sent gives
            // 25, and 1999 sent still gives 99.
            if (percent != state->lastPercent) {
                state->lastPercent = percent;
                state->app->ReportStatus(QStringLiteral("File ") + state->shownName + QStringLiteral(": ") +
                                             QString::number(percent) + QStringLiteral("% transferred"),
                                         true);
            }
        }
        state->app->CheckEvents();
    } catch (...) {
        // An exception must not unwind through libcurl's C frames, so it is parked here and the
        // non-zero result makes the running request return first.
        state->raised = std::current_exception();
        return 1;  // ends the transfer: CURLE_ABORTED_BY_CALLBACK
    }
    return 0;
}

// Percent-encodes one path part, including any "/" in it, so "a b/c" becomes "a%20b%2Fc" and stays
// a single name.
QByteArray ftpEscaped(CURL* h, const QString& part)
{
    const QByteArray utf8 = part.toUtf8();
    char* escaped = rt::Curl().easy_escape(h, utf8.constData(), int(utf8.size()));
    const QByteArray result(escaped ? escaped : "");
    rt::Curl().free(escaped);
    return result;
}

// The request's address: host and port given apart, the path of escaped parts, so that no name can
// change what the address means.
QByteArray ftpRequestUrl(CURL* h, const QString& host, long port, const QStringList& folder, const QString& file, bool& hostOk)
{
    // Folder parts "in" and "jobs" with file "a b.txt" give the path "/in/jobs/a%20b.txt". An
    // empty file name leaves the closing slash, which makes libcurl treat the URL as a folder.
    std::unique_ptr<CURLU, FtpUrlDeleter> url(rt::Curl().url());
    QByteArray path("/");
    for (const QString& part : folder)
        path += ftpEscaped(h, part) + '/';
    if (!file.isEmpty())
        path += ftpEscaped(h, file);
    hostOk = rt::Curl().url_set(url.get(), CURLUPART_SCHEME, "ftp", 0) == CURLUE_OK &&
             rt::Curl().url_set(url.get(), CURLUPART_HOST, host.toUtf8().constData(), 0) == CURLUE_OK;
    if (!hostOk)
        return QByteArray();
    // A port of zero or less is left out, and libcurl then uses the ftp default, 21.
    if (port > 0)
        rt::Curl().url_set(url.get(), CURLUPART_PORT, QByteArray::number(qlonglong(port)).constData(), 0);
    rt::Curl().url_set(url.get(), CURLUPART_PATH, path.constData(), 0);
    char* text = nullptr;
    if (rt::Curl().url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || !text) {
        hostOk = false;
        return QByteArray();
    }
    // The text belongs to libcurl, so it is copied before being freed.
    const QByteArray result(text);
    rt::Curl().free(text);
    return result;
}

// Prefers the detailed text libcurl left in the buffer and falls back to the general text for the
// code when the buffer is blank.
QString ftpErrorText(CURLcode code, const char* buffer)
{
    const QString text = QString::fromUtf8(buffer).trimmed();
    return text.isEmpty() ? QString::fromUtf8(rt::Curl().easy_strerror(code)) : text;
}

bool ftpWholeNumber(const QString& text, long& value)
{
    // Five digits at most keep toLong from overflowing; "70000" gets past this test and fails the
    // range check below, while signs and spaces fail the digit test.
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    value = text.toLong();
    return value >= 1 && value <= 65535;
}

}  // namespace

// Fills only the ini values; the file names stay blank and the timeout stays at its default.
// Trimming matters because the upload takes an empty proxy to mean a direct connection.
modFTP::Settings modFTP::IniSettings()
{
    Settings s;
    s.proxy = Proc::ReadIni(QStringLiteral("FTP_PROXY")).trimmed();
    s.proxyPort = Proc::ReadIni(QStringLiteral("FTP_PROXYPORT")).trimmed();
    s.ssl = Proc::ReadIni(QStringLiteral("FTP_SSL")).trimmed();
    return s;
}

void modFTP::Install() { KGUI_IFileTransfer::Install(std::make_shared<modFTP>()); }

// Text that Parse answers with false, or an address without a password, skips the login store and
// is written trimmed as it stands.
void modFTP::SaveUploadArea(const QString& area, const QString& loginsFile)
{
    const QString source = QStringLiteral("modFTP::SaveUploadArea");
    QString stored = area.trimmed();
    FtpAddress address;
    if (FtpAddress::Parse(stored, address) && !address.anonymous) {
        // The password goes to the user's own store first: the address is stored without it only
        // once the upload can still find it.
        if (!FtpLogins(loginsFile).Store(address.host, address.user, address.password))
            rt::raise(75, source, QStringLiteral("Path/File access error: ") + FtpLogins(loginsFile).File());
        stored = FtpAddress::WithoutPassword(stored);
    }
    modDBParameters::SetParameter(QStringLiteral("InFilesArea"), stored);
}

void modFTP::KeepPasswordApart(const QString& area)
{
    FtpAddress address;
    // Tested here as well as in SaveUploadArea, so that other areas do not cause a parameter
    // write. The logins file comes from the same settings the upload uses, so the upload finds the
    // password again.
    if (FtpAddress::Parse(area.trimmed(), address) && !address.anonymous)
        SaveUploadArea(area, (fixed_ ? settings_ : IniSettings()).loginsFile);
}

void modFTP::FtpUpload(const QString& filePath, const QString& targetAddress, const QString& storedName)
{
    FtpAddress address;
    // The message shows the masked address, as the raw text may hold a password.
    if (!FtpAddress::Parse(targetAddress, address))
        rt::raise(FtpAddress::errUser, kModFtpSource, QStringLiteral("Invalid syntax of upload URL ") + FtpAddress::Masked(targetAddress));
    const Settings settings = fixed_ ? settings_ : IniSettings();
    const auto app = QX_LibGlobals::QX_Application();
    if (app)
        app->ReportStatus(QStringLiteral("Uploading file ") + filePath, false);

    // The local file, by its full path: the program's current folder stays as it is.
    const QFileInfo local(filePath);
    const QString localFolder = local.absolutePath();
    const QFileInfo folderInfo(localFolder);
    // For a folder, executable means it may be entered, so an existing folder without that
    // permission also raises 16300.
    if (!folderInfo.isDir() || !folderInfo.isExecutable())
        rt::raise(errLocalFolder, kModFtpSource, QStringLiteral("Folder ") + localFolder + QStringLiteral(" does not exist or is unaccessible"));

    long proxyPort = kFtpDefaultProxyPort;
    // A blank value keeps 8080. The check runs even when no proxy is set.
    if (!settings.proxyPort.isEmpty() && !ftpWholeNumber(settings.proxyPort, proxyPort))
        rt::raise(errProxyPort, kModFtpSource, QStringLiteral("ProxyPort must be a number"));

    const QStringList folder = address.FolderParts();
    for (const QString& part : folder)
        if (FtpAddress::HasControl(part))
            rt::raise(errFolder, kModFtpSource, QStringLiteral("Cannot change directory to ") + address.folder);
    // The stored name must be one plain path part, since a separator or a dot name would point to
    // another folder than the one entered.
    if (storedName.isEmpty() || FtpAddress::HasControl(storedName) || storedName.contains(u'/') || storedName.contains(u'\\') ||
        storedName == QLatin1String(".") || storedName == QLatin1String(".."))
        rt::raise(errUpload, kModFtpSource, QStringLiteral("could not upload ") + filePath);
    std::unique_ptr<std::FILE, FtpFileCloser> file(std::fopen(QFile::encodeName(local.absoluteFilePath()).constData(), "rb"));
    // fopen can succeed on a folder on some systems, hence the isFile test. Opening before
    // connecting means an unreadable file leaves no new folder on the server.
    if (!file || !local.isFile())
        rt::raise(errUpload, kModFtpSource, QStringLiteral("could not upload ") + filePath);

    std::unique_ptr<CURL, FtpEasyDeleter> curl(rt::Curl().easy_init());
    if (!curl)
        rt::raise(errConnect, kModFtpSource, QStringLiteral("Cannot connect to server ") + address.host);
    CURL* h = curl.get();

    // Where to connect and as whom.
    const bool viaProxy = !settings.proxy.isEmpty();
    // With a proxy the connection goes to the proxy's own host and port; the target server is
    // named only in the user name built below.
    const QString connectHost = viaProxy ? settings.proxy : address.hostName;
    const long connectPort = viaProxy ? proxyPort : address.port;
    // The login: the address's own user and password (an address stored before passwords were kept
    // apart), else for a login name alone the password the user keeps for it, else none.
    QString loginUser = address.user;
    QString loginPassword = address.password;
    bool anonymous = address.anonymous;
    if (anonymous && FtpLogins(settings.loginsFile).Find(address.host, address.login, loginPassword)) {
        loginUser = address.login;
        anonymous = false;
    }
    // An empty user marks a direct connection without a known login and leads to the .netrc lookup
    // below. Through a proxy the user is never empty, so .netrc is not consulted there.
    QByteArray user, password;
    if (viaProxy) {
        user = ((anonymous ? QStringLiteral("anonymous") : loginUser) + u'@' + address.host).toUtf8();
        password = anonymous ? QByteArray(kFtpAnonymousPassword) : loginPassword.toUtf8();
    } else if (!anonymous) {
        user = loginUser.toUtf8();
        password = loginPassword.toUtf8();
    }
    loginPassword.fill(QLatin1Char(' '));
    bool hostOk = false;
    const QByteArray folderUrl = ftpRequestUrl(h, connectHost, connectPort, folder, QString(), hostOk);
    const QByteArray fileUrl = hostOk ? ftpRequestUrl(h, connectHost, connectPort, folder, storedName, hostOk) : QByteArray();
    if (!hostOk)
        rt::raise(errConnect, kModFtpSource, QStringLiteral("Cannot connect to server ") + (viaProxy ? connectHost : address.host));

    char errorBuffer[CURL_ERROR_SIZE] = {0};
    FtpProgressState progress;
    progress.app = app;
    progress.shownName = storedName;
    progress.size = curl_off_t(local.size());
    // libcurl keeps this pointer, like those of the progress record and the file, so all three
    // must stay alive during both requests. String options are copied.
    rt::Curl().easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    rt::Curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    rt::Curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    rt::Curl().easy_setopt(h, CURLOPT_CONNECTTIMEOUT, settings.connectTimeout);
    // Limits the wait for a single server reply, in seconds, not the whole transfer, so a long
    // upload is not cut off.
    rt::Curl().easy_setopt(h, CURLOPT_FTP_RESPONSE_TIMEOUT, 120L);
    if (!user.isEmpty()) {
        rt::Curl().easy_setopt(h, CURLOPT_USERNAME, user.constData());
        rt::Curl().easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    } else {
        // One token before "@" that the user keeps no password for: the user's own ~/.netrc may hold
        // the host's login; else the anonymous one.
        rt::Curl().easy_setopt(h, CURLOPT_NETRC, long(CURL_NETRC_OPTIONAL));
        const QByteArray netrc = QFile::encodeName(settings.netrcFile);
        if (!settings.netrcFile.isEmpty())
            rt::Curl().easy_setopt(h, CURLOPT_NETRC_FILE, netrc.constData());
    }
    // Any value other than "Require" or "None", blank included, keeps the try mode, which goes on
    // unencrypted when the server offers no TLS.
    long ssl = CURLUSESSL_TRY;
    if (settings.ssl.compare(QLatin1String("Require"), Qt::CaseInsensitive) == 0)
        ssl = CURLUSESSL_ALL;
    else if (settings.ssl.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0)
        ssl = CURLUSESSL_NONE;
    rt::Curl().easy_setopt(h, CURLOPT_USE_SSL, ssl);
    // A failed change of folder is followed by an attempt to create it and a second change, which
    // also works when another client creates it in between.
    rt::Curl().easy_setopt(h, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_RETRY));
    // Progress calls are off by default; without this the callback would never run.
    rt::Curl().easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    rt::Curl().easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &ftpTransferInfo);
    rt::Curl().easy_setopt(h, CURLOPT_XFERINFODATA, &progress);

    // Login, then the folder made when missing and entered.
    rt::Curl().easy_setopt(h, CURLOPT_URL, folderUrl.constData());
    rt::Curl().easy_setopt(h, CURLOPT_NOBODY, 1L);
    CURLcode code = rt::Curl().easy_perform(h);
    // Tested before the code, because a stop also makes the request fail and would otherwise be
    // reported as a connection error.
    if (progress.raised)
        std::rethrow_exception(progress.raised);
    if (code != CURLE_OK) {
        char* entryPath = nullptr;
        rt::Curl().easy_getinfo(h, CURLINFO_FTP_ENTRY_PATH, &entryPath);
        // Logged in (the server told its folder) means the folder failed; before that, the login.
        if (entryPath && !folder.isEmpty())
            rt::raise(errFolder, kModFtpSource, QStringLiteral("Cannot change directory to ") + address.folder);
        rt::raise(errConnect, kModFtpSource, QStringLiteral("Cannot connect to server ") + address.host);
    }

    // The file, in binary, replacing one of the same name.
    errorBuffer[0] = 0;
    // Percentages start only now; during the folder request the callback just lets events through.
    // Options stay on the handle, so login and TLS settings apply again and the open connection
    // can be reused.
    progress.uploading = true;
    rt::Curl().easy_setopt(h, CURLOPT_URL, fileUrl.constData());
    // The first request's no-body option would otherwise still hold.
    rt::Curl().easy_setopt(h, CURLOPT_NOBODY, 0L);
    rt::Curl().easy_setopt(h, CURLOPT_UPLOAD, 1L);
    rt::Curl().easy_setopt(h, CURLOPT_READDATA, file.get());
    rt::Curl().easy_setopt(h, CURLOPT_INFILESIZE_LARGE, progress.size);
    code = rt::Curl().easy_perform(h);
    if (progress.raised)
        std::rethrow_exception(progress.raised);
    switch (code) {
    case CURLE_OK:
        // Reports completion when the callback did not get to 100, without repeating it when it
        // did.
        if (progress.lastPercent < 100 && app)
            app->ReportStatus(QStringLiteral("File ") + storedName + QStringLiteral(": 100% transferred"), true);
        return;
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_READ_ERROR:
        rt::raise(errUpload, kModFtpSource, QStringLiteral("could not upload ") + filePath);
    default:
        rt::raise(errTransfer, kModFtpSource, QStringLiteral("ftp error: ") + ftpErrorText(code, errorBuffer));
    }
}
