// The Qt model over a grid's core: it asks the core for a row only when the view draws it, so a grid
// of any length costs nothing beyond the rows on screen.
#pragma once

#include <QAbstractTableModel>
#include <QPalette>

class SSDBGridControl;

class SSGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    SSGridModel(SSDBGridControl* control, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setPalette(const QPalette& palette) { palette_ = palette; }
    void detach() { control_ = nullptr; }

    // Told by the grid after its core changed.
    void resetAll();
    void rowsAdded(int first, int last);
    void rowsGone(int first, int last);
    void rowsChanged(int first, int last);
    void columnChanged(int col);

private:
    SSDBGridControl* control_;
    QPalette palette_;
    // The row and column counts the views were told of; they change only inside the model's notices,
    // after the core has already changed.
    int shownRows_ = 0;
    int shownCols_ = 0;
};
