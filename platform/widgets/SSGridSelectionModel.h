// Qt's current-cell keeper, made to ask the grid before the current cell moves: leaving a row commits
// it, and a refused commit keeps the current cell where it is.
#pragma once

#include <QItemSelectionModel>

class SSDBGridWidget;

class SSGridSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    SSGridSelectionModel(QAbstractItemModel* model, SSDBGridWidget* grid);

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    // Moves Qt's current cell without asking (the grid moved it itself).
    void setCurrentQuietly(const QModelIndex& index);
    void detach() { grid_ = nullptr; }

private:
    SSDBGridWidget* grid_;
    bool quiet_ = false;
};
