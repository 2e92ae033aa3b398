// Reading a print document back in the print tests: the table rows of its pages as cells by column
// (a blank cell is an empty text), whether they are header rows, and the texts outside tables.
#pragma once

#include "platform/widgets/PrintDocument.h"
#include <QStringList>
#include <QVector>

struct PrintedRow {
    int page = 0;
    bool header = false;
    QStringList cells;
};

inline QVector<PrintedRow> printedRows(const PrintDocument& doc)
{
    QVector<PrintedRow> out;
    for (int p = 1; p <= doc.PageCount(); ++p) {
        const auto& items = doc.PageItems(p);
        for (const auto& frame : items) {
            if (frame.kind != PrintDocument::Item::RowFrame)
                continue;
            const QVector<double> edges = doc.TableEdges(frame.ref);
            PrintedRow row;
            row.page = p;
            row.header = frame.shaded;
            for (int c = 0; c + 1 < edges.size(); ++c)
                row.cells << QString();
            for (const auto& t : items) {
                if (t.kind != PrintDocument::Item::Text || t.rect.top() < frame.rect.top() ||
                    t.rect.bottom() > frame.rect.bottom() + 0.01)
                    continue;
                int c = 0;
                while (c + 2 < edges.size() && t.rect.left() >= edges[c + 1])
                    ++c;
                QString& cell = row.cells[c];
                cell += (cell.isEmpty() ? QString() : QStringLiteral(" ")) + t.text;
            }
            out << row;
        }
    }
    return out;
}

// Body rows only, as cells.
inline QVector<QStringList> printedBody(const PrintDocument& doc)
{
    QVector<QStringList> out;
    for (const auto& r : printedRows(doc))
        if (!r.header)
            out << r.cells;
    return out;
}
