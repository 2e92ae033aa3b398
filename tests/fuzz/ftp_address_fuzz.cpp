// Upload addresses of job input files: read, masked, and stored without the password. Checks that a
// read address holds no control character and a valid port, that every refusal is one of the address
// errors, that the masked address and an error text hide the password at its own place (and change
// nothing else), and that the address without its password names the same place and login. Inputs
// are cut at 4 KiB.
#include "framework/core/FtpAddress.h"
#include "platform/runtime/RuntimeError.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void ftpFuzzFail(const char* what, const QString& text)
{
    std::fprintf(stderr, "%s\n text: %s\n", what, qPrintable(text));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        size = 4096;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString masked = FtpAddress::Masked(text);
    FtpAddress address;
    try {
        if (!FtpAddress::Parse(text, address))
            return 0;
    } catch (const rt::RuntimeError& e) {
        if (e.number() < FtpAddress::errUser || e.number() > FtpAddress::errAt)
            ftpFuzzFail("unexpected error number", text);
        if (e.description() != QStringLiteral("Invalid syntax of upload URL ") + masked)
            ftpFuzzFail("error text is not the masked address", text);
        return 0;
    }
    if (FtpAddress::HasControl(address.user) || FtpAddress::HasControl(address.password) || FtpAddress::HasControl(address.host))
        ftpFuzzFail("control character read", text);
    if (address.host.isEmpty() || address.hostName.isEmpty() || address.port < 0 || address.port > 65535)
        ftpFuzzFail("bad host or port", text);
    if (address.anonymous != address.user.isEmpty())
        ftpFuzzFail("login form and user disagree", text);
    // The password's own place (after the scheme's "//", the user and ":") is masked, and nothing else:
    // the same text elsewhere (in the folder) stays as written.
    if (!address.password.isEmpty()) {
        const qsizetype at = text.indexOf(QStringLiteral("//")) + 2 + address.user.size() + 1;
        if (text.mid(at, address.password.size()) != address.password)
            ftpFuzzFail("password not found at its place", text);
        if (masked != text.left(at) + QStringLiteral("****") + text.mid(at + address.password.size()))
            ftpFuzzFail("the masked address is not the address with its password masked", text);
    }
    // Stored without its password, the address names the same place and the same login.
    FtpAddress plain;
    if (!FtpAddress::Parse(FtpAddress::WithoutPassword(text), plain) || plain.host != address.host || plain.folder != address.folder ||
        !plain.anonymous || plain.login != (address.anonymous ? address.login : address.user))
        ftpFuzzFail("the address without its password reads differently", text);
    FtpAddress again;
    if (!FtpAddress::Parse(masked, again) || again.host != address.host || again.folder != address.folder || again.user != address.user)
        ftpFuzzFail("masked address reads differently", text);
    return 0;
}
