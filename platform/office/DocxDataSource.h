// The records a merge runs over: named columns and rows of texts. Read from the distribution list
// file (UTF-16 with byte-order mark or UTF-8, CR LF lines, a header line of quoted captions, one
// quoted, comma-separated record per recipient, whose quoted values may hold line breaks) by the
// system's delimited-text reader; the caller says how a caption becomes a column name.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace rt {
class TextStream;
}

namespace office {

class DocxDataSource {
public:
    DocxDataSource() = default;
    DocxDataSource(QStringList columns, std::vector<QStringList> rows);
    // Raises 53 when the file is missing. nameOf turns a caption into a column name (identity when empty).
    static DocxDataSource readListFile(const QString& path, const std::function<QString(const QString&)>& nameOf = {});
    // The same over the file's text.
    static DocxDataSource parseListText(const QString& text, const std::function<QString(const QString&)>& nameOf = {});

    const QStringList& columns() const { return columns_; }
    int recordCount() const { return int(rows_.size()); }
    // The value of a column (found without regard to case) in a record (0-based); nullopt when the
    // column is unknown, empty for a record beyond the last.
    std::optional<QString> value(int record, const QString& column) const;

private:
    static DocxDataSource fromStream(rt::TextStream& stream, const std::function<QString(const QString&)>& nameOf);

    QStringList columns_;
    std::vector<QStringList> rows_;
};

}  // namespace office
