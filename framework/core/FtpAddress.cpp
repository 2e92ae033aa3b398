/*
 * Splits an upload address into login, host, port and folder, and produces forms of it that hide
 * or drop the password. Parse walks the text once from left to right, each step starting where the
 * last one stopped, and raises an error at the first part that does not fit. Masked and
 * WithoutPassword share a more lenient search for the password, which raises nothing, so they also
 * work on addresses that Parse refuses. The error texts themselves depend on this, since they are
 * built with Masked.
 */
#include "framework/core/FtpAddress.h"
#include "platform/runtime/RuntimeError.h"
#include <utility>

namespace {

const QString kFtpAddressSource = QStringLiteral("modFTP::FtpUpload");

bool ftpTokenEnd(QChar c) { return c == u'/' || c == u'\\' || c == u'@' || c == u':'; }

// Position just after "ftp" ":" "//" (blanks allowed between), or -1.
qsizetype ftpSchemeEnd(const QString& a)
{
    // Each step moves i on, and mid() past the end gives empty text, so a short address ends in
    // -1. "ftp : //joe" gives 8, the index of "j"; blanks after "//" are not skipped and belong to
    // the first token.
    qsizetype i = 0;
    auto blanks = [&] {
        while (i < a.size() && a[i] == u' ')
            ++i;
    };
    blanks();
    if (a.mid(i, 3).compare(QLatin1String("ftp"), Qt::CaseInsensitive) != 0)
        return -1;
    i += 3;
    blanks();
    if (i >= a.size() || a[i] != u':')
        return -1;
    ++i;
    blanks();
    if (a.mid(i, 2) != QLatin1String("//"))
        return -1;
    return i + 2;
}

// Gives the size of the text when no end character follows, so callers must compare with size()
// before they index.
qsizetype ftpReadToken(const QString& a, qsizetype from)
{
    qsizetype i = from;
    while (i < a.size() && !ftpTokenEnd(a[i]))
        ++i;
    return i;
}

// Where the password lies in the address (start and length), or a length of 0.
std::pair<qsizetype, qsizetype> ftpPasswordSpan(const QString& a)
{
    qsizetype start = ftpSchemeEnd(a);
    // Another scheme's address is masked the same way.
    if (start < 0) {
        start = a.indexOf(QLatin1String("://"));
        if (start < 0)
            return {0, 0};
        start += 3;
    }
    const qsizetype userEnd = ftpReadToken(a, start);
    if (userEnd >= a.size() || a[userEnd] != u':')
        return {0, 0};
    const qsizetype passEnd = ftpReadToken(a, userEnd + 1);
    return {userEnd + 1, passEnd - userEnd - 1};
}

[[noreturn]] void ftpAddressError(int number, const QString& address)
{
    rt::raise(number, kFtpAddressSource, QStringLiteral("Invalid syntax of upload URL ") + FtpAddress::Masked(address));
}

bool ftpValidPort(const QString& text, int& port)
{
    // The limit of five characters keeps toInt() far from overflow; "00021" is still read as 21,
    // "000021" is refused.
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    port = text.toInt();
    return port >= 1 && port <= 65535;
}

// A host name of letters, digits, ".", "-" and "_", or an IPv6 literal in brackets: nothing else can
// change what the request's address means.
bool ftpValidHostName(const QString& name)
{
    if (name.isEmpty())
        return false;
    const bool literal = name.startsWith(u'[');
    // At least one character must stand between the brackets, so "[]" is refused.
    if (literal && (name.size() < 3 || !name.endsWith(u']')))
        return false;
    const QString inner = literal ? name.mid(1, name.size() - 2) : name;
    for (const QChar c : inner) {
        // The ranges are spelled out so that letters and digits outside ASCII are refused; a
        // literal allows just hexadecimal digits, ":" and ".".
        const bool ok = literal ? ((c >= u'0' && c <= u'9') || (c.toLower() >= u'a' && c.toLower() <= u'f') || c == u':' || c == u'.')
                                : ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                                   c == u'.' || c == u'-' || c == u'_');
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

bool FtpAddress::HasControl(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 32 || c.unicode() == 127)
            return true;
    return false;
}

QString FtpAddress::Masked(const QString& address)
{
    const auto [at, length] = ftpPasswordSpan(address);
    if (length <= 0)
        return address;
    QString masked = address;
    masked.replace(at, length, QStringLiteral("****"));
    return masked;
}

QString FtpAddress::WithoutPassword(const QString& address)
{
    const auto [at, length] = ftpPasswordSpan(address);
    if (length <= 0)
        return address;
    QString stored = address;
    stored.remove(at - 1, length + 1);
    return stored;
}

bool FtpAddress::Parse(const QString& address, FtpAddress& out)
{
    // Cleared first, so nothing of an earlier address stays behind when this one is refused or has
    // fewer parts.
    out = FtpAddress();
    const qsizetype start = ftpSchemeEnd(address);
    if (start < 0)
        return false;
    const QString& a = address;
    const qsizetype userEnd = ftpReadToken(a, start);
    const QString first = a.mid(start, userEnd - start);
    if (first.isEmpty() || HasControl(first))
        ftpAddressError(errUser, address);
    qsizetype i = userEnd;
    if (i < a.size() && a[i] == u':') {
        const qsizetype passEnd = ftpReadToken(a, i + 1);
        const QString password = a.mid(i + 1, passEnd - i - 1);
        if (password.isEmpty() || HasControl(password))
            ftpAddressError(errPassword, address);
        out.user = first;
        out.password = password;
        i = passEnd;
    } else {
        out.anonymous = true;
        out.login = first;
    }
    if (i >= a.size() || a[i] != u'@')
        ftpAddressError(errAt, address);
    ++i;
    qsizetype hostEnd = i;
    // Neither ":" nor "@" ends the host. The port is split off below, and a second "@" is refused
    // by the host name check.
    while (hostEnd < a.size() && a[hostEnd] != u'/' && a[hostEnd] != u'\\')
        ++hostEnd;
    out.host = a.mid(i, hostEnd - i);
    if (out.host.isEmpty() || HasControl(out.host) || out.host.contains(u' '))
        ftpAddressError(errHost, address);
    // The port: after the closing bracket of an IPv6 literal, else after the last ":".
    out.hostName = out.host;
    const qsizetype bracket = out.host.startsWith(u'[') ? out.host.indexOf(u']') : -1;
    if (out.host.startsWith(u'[') && bracket < 0)
        ftpAddressError(errHost, address);
    // Starting at the bracket skips the colons inside an IPv6 literal. Without a bracket the first
    // ":" counts, so in "a:b:21" the port text is "b:21" and is refused.
    const qsizetype colon = out.host.indexOf(u':', bracket < 0 ? 0 : bracket);
    if (colon >= 0) {
        if (!ftpValidPort(out.host.mid(colon + 1), out.port))
            ftpAddressError(errHost, address);
        out.hostName = out.host.left(colon);
    }
    // Nothing may stand between "]" and the port or the end. "[::1]:21" has its bracket at 4 and
    // its colon at 5 and passes; "[::1]x:21" has its colon at 6 and fails.
    if (bracket >= 0 && bracket + 1 != (colon >= 0 ? colon : out.host.size()))
        ftpAddressError(errHost, address);
    if (!ftpValidHostName(out.hostName))
        ftpAddressError(errHost, address);
    if (hostEnd < a.size())
        out.folder = a.mid(hostEnd + 1);
    if (out.anonymous)
        out.user.clear();
    return true;
}

QStringList FtpAddress::FolderParts() const
{
    QString f = folder;
    // Both separators become one before the split, so "in\a//b" gives "in", "a" and "b".
    f.replace(u'\\', u'/');
    return f.split(u'/', Qt::SkipEmptyParts);
}
