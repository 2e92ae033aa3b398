// The merge's reading of a template's main part: its fields in body order, then the merge of two
// copies in which every field takes in turn a value, a table, nothing and itself. Nothing may crash,
// leak or run away, whatever the part holds.
#include "contacts/app/DocMergeXml.h"
#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Clientbook::DocMergeXml doc;
    if (!doc.read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    using Fill = Clientbook::DocMergeXml::Fill;
    std::vector<std::vector<Fill>> fills(2);
    for (auto& copy : fills)
        for (qsizetype i = 0; i < doc.instructions().size(); ++i) {
            Fill f;
            f.kind = Fill::Kind(i % 4);
            f.text = QStringLiteral("v\r\nw <&>");
            f.rows = {QStringList{QStringLiteral("A"), QStringLiteral("B")}, QStringList{QStringLiteral("1")}};
            copy.push_back(f);
        }
    (void)doc.merge(fills);
    return 0;
}
