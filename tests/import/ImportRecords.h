// Helpers of the import tests: records of a collection as texts, and every record of some bytes read
// through the delimited parser.
#pragma once

#include "platform/runtime/TextStream.h"
#include "import/modGeneral.h"
#include "platform/runtime/Collection.h"
#include "support/QStringPrinter.h"
#include <QByteArray>
#include <QList>
#include <QStringList>

namespace importtest {

inline QStringList texts(const rt::CollectionPtr& c)
{
    QStringList out;
    if (c)
        for (const rt::Variant& v : *c)
            out << v.toString();
    return out;
}

// Every record the parser reads from the bytes, until it gives none.
inline QList<QStringList> parseAll(const QByteArray& bytes, const QString& delimiter, const QString& qualifier)
{
    auto stream = rt::TextStream::FromBytes(bytes);
    QList<QStringList> records;
    while (const rt::CollectionPtr r = Zant_Import::modGeneral::ParseDelimitedRecord(*stream, delimiter, qualifier))
        records << texts(r);
    return records;
}

}  // namespace importtest
