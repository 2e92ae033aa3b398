// Connect texts as the ini file, the command string or a driver's message give them: read, written
// back, edited and masked. Checks that what is written reads back the same, and that masking leaves
// no password the reader takes from the text. Inputs are cut at 4 KiB (connect texts are short).
#include "platform/dao/ConnectString.h"
#include <cstdint>
#include <cstdlib>
#include <cstdio>

namespace {

bool isPassword(const QString& key)
{
    const QString k = key.trimmed();
    return k.compare(QStringLiteral("PWD"), Qt::CaseInsensitive) == 0 || k.compare(QStringLiteral("PASSWORD"), Qt::CaseInsensitive) == 0;
}

qsizetype occurrences(const QString& text, const QString& part)
{
    qsizetype count = 0;
    for (qsizetype at = text.indexOf(part); at >= 0; at = text.indexOf(part, at + 1))
        ++count;
    return count;
}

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
    const dao::ConnectString cs(text);

    // Written back, the text reads the same.
    const QString written = cs.toString();
    const dao::ConnectString again(written);
    if (again.attributes() != cs.attributes())
        fail("attributes change when written and read back", text, written);
    if (!cs.prefix().isEmpty() && again.prefix() != cs.prefix())
        fail("prefix changes when written and read back", text, written);

    // Masking: no password the reader takes survives in the masked text, when the text holds it once
    // (a value without "}" and "*" stands in the text as it is read; one with "}" is written escaped,
    // so that another value may hold it as it is).
    const QString masked = dao::ConnectString::mask(text);
    const QString maskedWritten = dao::ConnectString::mask(written);
    const QString maskedObject = cs.masked();
    for (const auto& [key, value] : cs.attributes()) {
        if (!isPassword(key) || value.isEmpty() || value.contains(QLatin1Char('*')) || value.contains(QLatin1Char('}')))
            continue;
        if (occurrences(text, value) == 1 && masked.contains(value))
            fail("password left in the masked text", text, masked);
        if (occurrences(written, value) == 1 && maskedWritten.contains(value))
            fail("password left in the masked written text", written, maskedWritten);
        if (occurrences(written, value) == 1 && maskedObject.contains(value))
            fail("password left in masked()", written, maskedObject);
    }
    // The masked text reads as any text does (its passwords were checked above: structure may differ,
    // as a mask can close what a brace left open).
    (void)dao::ConnectString(masked).masked();

    // Editing: a value set is read back whole, and never adds or removes other attributes.
    dao::ConnectString edited = cs;
    const QString value = text.left(text.size() / 2);
    edited.set(QStringLiteral("PWD"), value);
    const dao::ConnectString editedBack(edited.toString());
    if (editedBack.value(QStringLiteral("PWD")) != value)
        fail("a password set does not read back", text, edited.toString());
    const QString appended = dao::ConnectString::appendAttribute(QStringLiteral("ODBC;DSN=S"), QStringLiteral("UID"), text);
    const dao::ConnectString appendedBack(appended);
    if (appendedBack.value(QStringLiteral("UID")) != text)
        fail("an appended value does not read back", text, appended);
    if (appendedBack.attributes().size() != 2)
        fail("an appended value splits", text, appended);
    edited.remove(QStringLiteral("pwd"));
    (void)edited.contains(QStringLiteral("PWD"));
    (void)cs.attributesText();
    (void)cs.isOdbc();
    return 0;
}
