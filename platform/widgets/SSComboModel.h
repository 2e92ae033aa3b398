// The rows of a combo's list for Qt: what the combo has read so far, with more read only when the open
// list scrolls to its end.
#pragma once

#include <QAbstractTableModel>

class SSComboCore;

class SSComboModel : public QAbstractTableModel {
    Q_OBJECT
public:
    SSComboModel(SSComboCore* core, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    void detach() { core_ = nullptr; }
    void resetAll();
    // Rows the core read outside fetchMore.
    void rowsRead();

private:
    SSComboCore* core_;
    int shownRows_ = 0;
    int shownCols_ = 0;
};
