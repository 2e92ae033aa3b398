#include "platform/office/DocxDataSource.h"

#include "platform/runtime/RuntimeError.h"
#include <QFile>
#include <QStringDecoder>

namespace office {

namespace {

// One line of quoted, comma-separated values; a doubled quote inside quotes stands for one.
QStringList splitDocxListLine(const QString& line)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            cells << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells << cell;
    return cells;
}

}  // namespace

DocxDataSource::DocxDataSource(QStringList columns, std::vector<QStringList> rows)
    : columns_(std::move(columns)), rows_(std::move(rows))
{
}

DocxDataSource DocxDataSource::readListFile(const QString& path, const std::function<QString(const QString&)>& nameOf)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        rt::raise(rt::errFileNotFound, QStringLiteral("DocxDataSource::readListFile"), QStringLiteral("File not found: %1").arg(path));
    const QByteArray bytes = file.readAll();
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        auto decode = QStringDecoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        text = decode(bytes.mid(2));
    } else {
        text = QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    }
    return parseListText(text, nameOf);
}

DocxDataSource DocxDataSource::parseListText(const QString& text, const std::function<QString(const QString&)>& nameOf)
{
    QString body = text;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = body.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    DocxDataSource source;
    if (lines.isEmpty())
        return source;
    for (const QString& caption : splitDocxListLine(lines.first()))
        source.columns_ << (nameOf ? nameOf(caption) : caption);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringList cells = splitDocxListLine(lines.at(i));
        while (cells.size() < source.columns_.size())
            cells << QString();
        source.rows_.push_back(cells);
    }
    return source;
}

std::optional<QString> DocxDataSource::value(int record, const QString& column) const
{
    qsizetype index = -1;
    for (qsizetype i = 0; i < columns_.size() && index < 0; ++i)
        if (columns_.at(i).compare(column, Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0)
        return std::nullopt;
    if (record < 0 || record >= recordCount())
        return QString();
    return rows_[std::size_t(record)].value(index);
}

}  // namespace office
