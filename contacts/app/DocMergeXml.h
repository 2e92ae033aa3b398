// The main part of a word-processing template (word/document.xml) as the command object's merge uses
// it: its fields in body order (simple fields and fields of begin, instruction, separate and end
// marks within one paragraph), and the merged body with one copy of the template per record, each
// field replaced by a value, removed, or replaced by a table, the copies apart by page breaks.
// Headless: texts and bytes in, bytes out; a part that is no XML document is refused.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace Clientbook {

class DocMergeXml {
public:
    // What becomes of one field in one copy.
    struct Fill {
        enum Kind { Keep, Value, Remove, Table } kind = Keep;
        QString text;               // Value
        QList<QStringList> rows;    // Table: the heading row first
    };

    DocMergeXml();
    ~DocMergeXml();
    DocMergeXml(DocMergeXml&&) noexcept;
    DocMergeXml& operator=(DocMergeXml&&) noexcept;

    // Reads the part; false (and nothing read) for what is no XML document with a body.
    bool read(const QByteArray& documentXml);
    // The fields' instructions in body order, trimmed.
    const QStringList& instructions() const;
    // The part with one copy of the body per record; fills[r][i] is what field i becomes in copy r
    // (a missing entry keeps the field as it is). No records give an empty body.
    QByteArray merge(const std::vector<std::vector<Fill>>& fills) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace Clientbook
