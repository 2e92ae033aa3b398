// Text pasted into a list: records at line breaks, items at tabs, values quoted where a double quote
// opens them. Checks that any text gives records of at most MaxItems items, and that cells made of
// the input (cut at the byte 0x1F) written as a copied row come back from the paste as they were,
// trimmed of blanks. Inputs are cut at 64 KiB.
#include "framework/views/KGUI_PasteText.h"
#include <QRegularExpression>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QVector<QString>> records = KGUI_PasteText::Records(text);
    if (text.isEmpty() != records.isEmpty())
        std::abort();
    for (const QVector<QString>& items : records)
        if (items.size() < 2 || items.size() > KGUI_PasteText::MaxItems + 1)
            std::abort();

    const QStringList cells = text.split(QChar(0x1F));
    if (cells.size() > KGUI_PasteText::MaxItems || (cells.size() == 1 && cells.front().isEmpty()))
        return 0;
    const QList<QVector<QString>> back = KGUI_PasteText::Records(KGUI_PasteText::CopyLine(cells) + QStringLiteral("\r\n"));
    if (back.size() != 1 || back.front().size() != cells.size() + 1) {
        std::fprintf(stderr, "a copied row did not come back as one record: %s\n", qPrintable(text));
        std::abort();
    }
    // Blanks at the very start and end of a cell go (\z: $ would also match before a final line
    // break, whose blanks stay).
    static const QRegularExpression outerBlanks(QStringLiteral("\\A +| +\\z"));
    for (qsizetype i = 0; i < cells.size(); ++i)
        if (back.front()[i + 1] != QString(cells[i]).remove(outerBlanks)) {
            std::fprintf(stderr, "cell %d changed: %s\n", int(i), qPrintable(cells[i]));
            std::abort();
        }
    return 0;
}
