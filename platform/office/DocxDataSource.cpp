/*
 * Turns a delimited recipient list into named columns and rows of text, and looks values up by
 * record and column name. Reading a file and parsing a text both end in one stream reader, which
 * takes the first record as captions and the rest as rows.
 */
#include "platform/office/DocxDataSource.h"

#include "platform/runtime/DelimitedText.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/TextStream.h"
#include <QFile>
#include <algorithm>

namespace office {

DocxDataSource::DocxDataSource(QStringList columns, std::vector<QStringList> rows)
    : columns_(std::move(columns)), rows_(std::move(rows))
{
}

DocxDataSource DocxDataSource::readListFile(const QString& path, const std::function<QString(const QString&)>& nameOf)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        rt::raise(rt::errFileNotFound, QStringLiteral("DocxDataSource::readListFile"), QStringLiteral("File not found: %1").arg(path));
    return fromStream(*rt::TextStream::FromBytes(file.readAll()), nameOf);
}

DocxDataSource DocxDataSource::parseListText(const QString& text, const std::function<QString(const QString&)>& nameOf)
{
    return fromStream(*rt::TextStream::FromText(text), nameOf);
}

DocxDataSource DocxDataSource::fromStream(rt::TextStream& stream, const std::function<QString(const QString&)>& nameOf)
{
    // The list file's own format: quoted values separated by commas, a quoted value keeping its line
    // breaks (a two-line address is one value of one record).
    const rt::DelimitedText format(QStringLiteral(","), QStringLiteral("\""));
    DocxDataSource source;
    const rt::CollectionPtr header = format.ReadRecord(stream);
    // Without a first record the source has no columns and no rows.
    if (!header)
        return source;
    for (const rt::Variant& caption : *header)
        source.columns_ << (nameOf ? nameOf(caption.toString()) : caption.toString());
    // Blank lines at the end of the file are no records.
    qsizetype blankLinesAtEnd = 0;
    while (const rt::CollectionPtr record = format.ReadRecord(stream)) {
        QStringList cells;
        cells.reserve(std::max<qsizetype>(record->Count(), source.columns_.size()));
        for (const rt::Variant& v : *record)
            cells << v.toString();
        // Counts the current run of blank records and drops to zero at a real one: for A, blank,
        // B, blank, blank it ends at 2, and the blank between A and B stays a row.
        blankLinesAtEnd = cells.size() == 1 && cells.front().isEmpty() ? blankLinesAtEnd + 1 : 0;
        // Short records are padded to the column count; surplus cells stay, but no column name
        // leads to them.
        while (cells.size() < source.columns_.size())
            cells << QString();
        source.rows_.push_back(cells);
    }
    source.rows_.resize(source.rows_.size() - std::size_t(blankLinesAtEnd));
    return source;
}

std::optional<QString> DocxDataSource::value(int record, const QString& column) const
{
    // The search stops at the first match, so of two columns with the same name the left one is
    // read.
    qsizetype index = -1;
    for (qsizetype i = 0; i < columns_.size() && index < 0; ++i)
        if (columns_.at(i).compare(column, Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0)
        return std::nullopt;
    if (record < 0 || record >= recordCount())
        return QString();
    // Rows given to the constructor are not padded; a missing cell reads as an empty text here.
    return rows_[std::size_t(record)].value(index);
}

}  // namespace office
