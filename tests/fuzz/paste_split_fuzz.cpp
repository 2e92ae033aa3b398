// Text pasted into a list: split into lines at CR LF and each line into items at tabs. Checks that
// the lines put together again give the text, and that items hold no tab and are at most MaxItems.
// Inputs are cut at 64 KiB.
#include "framework/views/KGUI_PasteText.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = KGUI_PasteText::Lines(text);
    const QString crLf = QStringLiteral("\r\n");
    const QString expected = text.endsWith(crLf) ? text.chopped(2) : text;
    if (lines.join(crLf) != expected || (text.isEmpty() != lines.isEmpty())) {
        std::fprintf(stderr, "lines do not give the text back: %s\n", qPrintable(text));
        std::abort();
    }
    for (const QString& line : lines) {
        if (line.contains(crLf))
            std::abort();
        const QVector<QString> items = KGUI_PasteText::Items(line);
        if (items.isEmpty() || items.size() > KGUI_PasteText::MaxItems + 1)
            std::abort();
        for (const QString& item : items)
            if (item.contains(QLatin1Char('\t')))
                std::abort();
    }
    return 0;
}
