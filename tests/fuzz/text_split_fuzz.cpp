// The utility module's readers of outside text: tokens of each library's form, splitting at a
// separator outside quotes and unquoting. The first byte chooses separator and quote; the rest is the
// text. Checks: token reading always advances and ends; splitting gives at least one item and as many
// items as separators outside quotes plus one. Inputs are cut at 16 KiB.
#include "common/Proc.h"
#include "platform/runtime/Collection.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QString& text)
{
    std::fprintf(stderr, "%s\n text: %s\n", what, qPrintable(text));
    std::abort();
}

void readAllTokens(const QString& text, Proc::Flavour flavour)
{
    int pos = 1;
    QString token;
    for (int guard = 0; guard <= text.size() + 1; ++guard) {
        const int before = pos;
        if (!Proc::GetToken(text, pos, token, flavour))
            return;
        if (pos <= before)
            fail("the token reader did not advance", text);
    }
    fail("the token reader did not end", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 16384)
        return 0;
    static const char kSeparators[] = {',', ';', '\t', '|'};
    static const char kQuotes[] = {'"', '\''};
    const QString separator{QLatin1Char(kSeparators[data[0] & 3])};
    const QString quote{QLatin1Char(kQuotes[(data[0] >> 2) & 1])};
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    for (Proc::Flavour f : {Proc::Flavour::Framework, Proc::Flavour::DataLibrary, Proc::Flavour::Contacts})
        readAllTokens(text, f);

    const rt::CollectionPtr items = Proc::SplitToCollection(text, separator, quote);
    int outside = 0;
    bool inside = false;
    for (const QChar c : text) {
        if (c == quote[0])
            inside = !inside;
        else if (c == separator[0] && !inside)
            ++outside;
    }
    if (!items || items->Count() != outside + 1)
        fail("the split does not give one item more than its separators", text);
    // The mail-merge library's form cuts at the same places.
    const rt::CollectionPtr framework = Proc::SplitToCollection(text, separator, quote, Proc::Flavour::Framework);
    if (!framework || framework->Count() != items->Count())
        fail("the two forms of the quoted split cut differently", text);
    (void)Proc::Unquote(text, quote);
    (void)Proc::TrimWhitespace(text);
    (void)Proc::SplitToCollection(text, separator);
    return 0;
}
