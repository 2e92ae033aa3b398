// Draws the pivot table's row headings: a group's heading spans the rows of its group, and its text
// stands on the first row of the group that is on screen, so that a group taller than the view still
// shows whose rows they are (a heading centred in its span would lie off screen). Other cells are
// drawn as usual.
#pragma once

#include <QStyledItemDelegate>
#include <functional>

class QTableView;

class DCubeHeadingDelegate : public QStyledItemDelegate {
public:
    // isRowHeading tells a row heading's cell by its model row and column.
    DCubeHeadingDelegate(QTableView* table, std::function<bool(int row, int column)> isRowHeading);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTableView* table_;
    std::function<bool(int, int)> isRowHeading_;
};
