#include "import/modGeneral.h"

#include "platform/runtime/DelimitedText.h"
#include <QHash>
#include <optional>

namespace Zant_Import::modGeneral {

namespace {

// The reader of the last delimiter and qualifier asked for (a source reads every record with the
// same pair): its tables are built once, not once per record.
const rt::DelimitedText& delimitedReaderFor(const QString& delimiter, const QString& qualifier)
{
    thread_local std::optional<rt::DelimitedText> reader;
    if (!reader || reader->delimiter() != delimiter || reader->qualifier() != qualifier)
        reader.emplace(delimiter, qualifier, rt::DelimitedText::Quoting::Anywhere);
    return *reader;
}

}  // namespace

qsizetype MaxValueLength() { return rt::DelimitedText::MaxValueLength(); }
void SetMaxValueLength(qsizetype length) { rt::DelimitedText::SetMaxValueLength(length); }

rt::CollectionPtr ParseDelimitedRecord(rt::TextStream& stream, const QString& delimiter, const QString& qualifier,
                                       rt::CollectionPtr into)
{
    return delimitedReaderFor(delimiter, qualifier).ReadRecord(stream, std::move(into));
}

rt::CollectionPtr BuildHeadings(const rt::CollectionPtr& first, bool firstRowHeadings)
{
    auto headings = rt::Collection::create();
    if (!first)
        return headings;
    const int count = first->Count();
    // Next suffix to try per heading (folded): suffixes below it are taken already, and keys are
    // never removed, so each search goes on where the last one for that heading stopped.
    QHash<QString, int> nextSuffix;
    for (int i = 1; i <= count; ++i) {
        QString s = firstRowHeadings ? first->Item(rt::Variant(i)).toString()
                                     : QStringLiteral("Column ") + QString::number(i);
        if (s.isEmpty())
            s = QStringLiteral("Column ") + QString::number(i);
        if (headings->Exists(s)) {
            const QString folded = rt::Collection::foldedKey(s);
            int k = nextSuffix.value(folded, 1);
            QString candidate;
            for (; k <= count + 1; ++k) {
                candidate = s + QLatin1Char('(') + QString::number(k) + QLatin1Char(')');
                if (!headings->Exists(candidate))
                    break;
            }
            nextSuffix.insert(folded, k + 1);
            if (k <= count + 1)
                s = candidate;
        }
        headings->Add(rt::Variant(s), s);
    }
    return headings;
}

bool CollectionHasKey(const rt::CollectionPtr& collection, const QString& key)
{
    if (!collection || !collection->Exists(key))
        return false;
    const rt::Variant item = collection->Item(rt::Variant(key));
    return !(item.isObject() && item.isNothing());
}

}  // namespace Zant_Import::modGeneral
