// The framework's command string, as the launcher and the shell pass it: read into its parameters,
// and passed on with its password cut out. Checks that reading fails only with 17777, and that the
// text passed on reads without error, without a password, and otherwise as the original did.
// Inputs are cut at 4 KiB (a command line).
#include "framework/core/CommandString.h"
#include "platform/runtime/RuntimeError.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QString& text, const QString& detail)
{
    std::fprintf(stderr, "%s\n text: %s\n got: %s\n", what, qPrintable(text), qPrintable(detail));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    CommandString first;
    bool readWhole = true;
    try {
        first.Read(text);
    } catch (const rt::RuntimeError& e) {
        if (e.number() != 17777)
            fail("unexpected error", text, e.description());
        readWhole = false;
    }
    const QString passedOn = CommandString::WithoutPassword(text);
    CommandString second;
    try {
        second.Read(passedOn);
    } catch (const rt::RuntimeError& e) {
        fail("the text passed on does not read", text, passedOn + QStringLiteral(" / ") + e.description());
    }
    if (second.Pwd)
        fail("the text passed on still holds a password", text, passedOn);
    if (readWhole && (second.Title != first.Title || second.AppName != first.AppName || second.StdFile != first.StdFile ||
                      second.Path != first.Path || second.Uid != first.Uid))
        fail("the text passed on reads differently", text, passedOn);
    return 0;
}
