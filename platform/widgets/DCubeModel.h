// The pivot grid as a table model: heading rows (the column headings' levels) above, heading columns
// (the row headings' levels) at the left, and the data cells, formatted only when a view asks for
// them (the cells on screen). Totals take the control's totals font and colour, headings its headings
// font; the selection is drawn in the highlight colour.
#pragma once

#include <QAbstractTableModel>

class DCubeCore;
struct DCubeHit;

class DCubeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DCubeModel(DCubeCore& cube, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The headings are cells of the grid: the views' own header sections stay blank.
    QVariant headerData(int, Qt::Orientation, int) const override { return {}; }

    // Takes the grid as it is now (computing it when needed).
    void rebuild();
    // The look changed: everything is drawn again.
    void restyle();
    int headRows() const { return headRows_; }
    int headCols() const { return headCols_; }
    // Where a cell of the model is, as the control's mouse information tells it.
    DCubeHit hitAt(int row, int col) const;

private:
    QVariant cellData(int row, int col, int role) const;

    DCubeCore& cube_;
    int headRows_ = 0, headCols_ = 0, rows_ = 0, cols_ = 0;
};
