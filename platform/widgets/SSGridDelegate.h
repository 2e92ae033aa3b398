// Draws and edits the grid's cells by their column's kind: plain edit, edit with a button, check box,
// drop-down list or button. Keys typed into an editor go through the grid's key events first.
#pragma once

#include <QStyledItemDelegate>

class SSDBGridWidget;

class SSGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SSGridDelegate(SSDBGridWidget* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The grid is going: nothing more is asked of it.
    void detach() { grid_ = nullptr; }

    // The rectangle of a cell's button, or an empty one when the cell shows none.
    QRect buttonRect(const QRect& cell, const QModelIndex& index) const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    SSDBGridWidget* grid_;
};
