// A telephone number from a record on its way to the modem, and the modem's answer: the dial command
// is "ATDT", only dialling characters with no run of "+", ";" and one CR at its end; the answer counts
// as accepted exactly when it holds "OK" in any case. Inputs are cut at 4 KiB.
#include "contacts/app/modDial.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void dialFail(const char* what, const QByteArray& input, const QByteArray& got)
{
    std::fprintf(stderr, "%s\n input: %s\n got: %s\n", what, input.toHex().constData(), got.toHex().constData());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray command = Clientbook::modDial::DialCommand(QString::fromUtf8(input));
    if (!command.startsWith("ATDT") || !command.endsWith(";\r"))
        dialFail("dial command not framed", input, command);
    const QByteArray number = command.mid(4, command.size() - 6);
    for (const char c : number)
        if (!((c >= '0' && c <= '9') || QByteArray(" +*#,-()WPT").contains(c)))
            dialFail("a character that is not for dialling", input, command);
    if (number.contains("++") || number.contains("AT"))
        dialFail("a modem command inside the number", input, command);
    if (number != number.trimmed())
        dialFail("blanks around the number", input, command);

    const bool answered = Clientbook::modDial::ModemAnswered(input);
    if (answered != input.toUpper().contains("OK"))
        dialFail("answer misread", input, QByteArray(answered ? "answered" : "waiting"));
    return 0;
}
