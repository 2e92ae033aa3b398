// Reading a print document back in the print tests: the table rows of its pages as cells by column
// (a blank cell is an empty text), whether they are header rows, and the texts outside tables; a PDF
// file read back as text by pdftotext, and the words of cells that it does not hold whole.
#pragma once

#include "platform/widgets/PrintDocument.h"
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QVector>
#include <algorithm>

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

// The pages of a PDF file as text (pdftotext -layout); empty when it cannot be read.
inline QStringList pdfPages(const QString& pdf)
{
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    QProcess p;
    p.start(tool, {"-layout", pdf, "-"});
    if (!p.waitForFinished(60000))
        return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The words of the texts (split at blanks and line ends) that the printed text does not hold as
// words of its own as often as the texts hold them: a word broken over two lines, or cut off at the
// page's edge, is missing.
inline QStringList wordsNotWhole(const QStringList& texts, const QString& printed)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QHash<QString, int> have, need;
    for (const QString& w : printed.split(blanks, Qt::SkipEmptyParts))
        ++have[w];
    for (const QString& t : texts)
        for (const QString& w : t.split(blanks, Qt::SkipEmptyParts))
            ++need[w];
    QStringList missing;
    for (auto it = need.cbegin(); it != need.cend(); ++it)
        if (have.value(it.key()) < it.value())
            missing << it.key();
    std::sort(missing.begin(), missing.end());
    return missing;
}
