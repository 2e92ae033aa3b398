// A row supplier for grid tests: rows held in memory, bookmarks are 1-based positions, as the list
// view gives them. It answers the grid's read, draw, write, add and delete requests and counts them.
#pragma once

#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/SSDBGrid.h"
#include <QMap>
#include <QStringList>
#include <QVector>
#include <functional>

class GridSource {
public:
    // rows x cols cells; cell text "r<row>c<col>" (rows counted from 1) unless set.
    GridSource(SSDBGrid& grid, int rows, int cols) : rowCount(rows), grid_(grid), cols_(cols)
    {
        conns_ << grid.UnboundReadData.connect([this](SSRowBuffer& buf, const rt::Variant& start, bool back) {
            read(buf, start, back);
        });
        conns_ << grid.RowLoaded.connect([this](const rt::Variant& bm) { draw(bm); });
        conns_ << grid.UnboundWriteData.connect([this](SSRowBuffer& buf, rt::Variant& at) { write(buf, at); });
        conns_ << grid.UnboundAddData.connect([this](SSRowBuffer& buf, rt::Variant& at) { add(buf, at); });
        conns_ << grid.UnboundDeleteRow.connect([this](const rt::Variant& bm) { remove(bm); });
    }
    ~GridSource()
    {
        for (auto& c : conns_)
            c.disconnect();
    }

    QString cell(int row, int col) const  // row from 1
    {
        auto it = edited.find(qMakePair(row, col));
        return it != edited.end() ? *it : QStringLiteral("r%1c%2").arg(row).arg(col);
    }

    int rowCount;
    int reads = 0;
    QVector<int> drawn;                     // bookmarks drawn, in order
    QVector<rt::Variant> readStarts;        // start locations of the reads
    QVector<int> writtenAt;                 // bookmarks written
    QMap<QPair<int, int>, QString> edited;  // (row, col) -> text written
    QVector<int> deleted;
    bool refuseWrite = false;               // answer "nothing written"
    int raiseOnWrite = 0;                   // raise this error number when writing
    std::function<void(int row, int col, SSColumn&)> styleCell;  // extra drawing per cell

private:
    void read(SSRowBuffer& buf, const rt::Variant& start, bool back)
    {
        ++reads;
        readStarts << start;
        int pos = start.isNull() ? (back ? rowCount : 1) : start.toLong() + (back ? -1 : 1);
        int n = 0;
        while (n < buf.RowCount() && pos >= 1 && pos <= rowCount) {
            buf.setBookmark(n++, pos);
            pos += back ? -1 : 1;
        }
        buf.setRowCount(n);
    }
    void draw(const rt::Variant& bm)
    {
        int row = bm.toLong();
        drawn << row;
        for (int c = 0; c < cols_ && c < grid_.Columns().Count(); ++c) {
            grid_.Columns().Item(c).setText(cell(row, c));
            if (styleCell)
                styleCell(row, c, grid_.Columns().Item(c));
        }
    }
    void write(SSRowBuffer& buf, rt::Variant& at)
    {
        if (raiseOnWrite)
            rt::raise(raiseOnWrite, QStringLiteral("GridSource::write"), QStringLiteral("Write failed"));
        if (refuseWrite) {
            buf.setRowCount(0);
            return;
        }
        int row = at.toLong();
        writtenAt << row;
        for (int c = 0; c < buf.ColumnCount(); ++c)
            if (buf.HasValue(0, c))
                edited[qMakePair(row, c)] = buf.Value(0, c).toString();
    }
    void add(SSRowBuffer& buf, rt::Variant& at)
    {
        ++rowCount;
        at = rowCount;
        write(buf, at);
    }
    void remove(const rt::Variant& bm)
    {
        deleted << bm.toLong();
        --rowCount;
    }

    SSDBGrid& grid_;
    int cols_;
    QVector<rt::Connection> conns_;
};
