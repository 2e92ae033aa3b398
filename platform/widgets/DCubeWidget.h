// The pivot control on screen: field bars (pages; rows, columns and data) whose buttons drag between
// the areas and drop down a check list of the field's items, above a table of the computed grid with
// spanning group headings. The framework reaches it through cube() (a DCube); the widget carries the
// control's name as objectName and "DCube" as its control type. Mouse gestures go to the core as
// mouse information and notifications.
//
// The grid has a current cell, as the other grids do, and the current cell is the one marked: a click
// makes the cell clicked current, and the arrow keys (Page Up/Down, Home, End) move it, marking the
// cell they reach as a click on it does (with Shift, as a Shift+click). A right click on a cell outside
// the marking marks it first, so that its menu acts on the cell clicked. The menu key and Shift+F10
// open the menu a right click opens at the current cell, below it; Return on a data cell or a row
// heading opens it too (there it is the drill-down menu). On a field's button in the bars the menu key
// and Shift+F10 open the button's right-click menu, Ctrl+Left and Ctrl+Right move the field within its
// bar, and Ctrl+Up and Ctrl+Down move it to the bar before or after (Pages, Rows, Columns, Data).
// What a button's gesture changes in the grid (a move, its totals switched by a double click, an item
// shown or hidden) reaches the cube once the gesture's event has ended: the grid and the bars are made
// again, that button among them.
//
// A column is as wide as the cube says, and never narrower than the texts of its total rows (and, for
// a total column, of its figures), unless the user dragged its width.
#pragma once

#include "platform/runtime/Event.h"
#include <QModelIndex>
#include <QSet>
#include <QVector>
#include <QWidget>
#include <memory>

class DCube;
class DCubeCore;
class DCubeModel;
class QHBoxLayout;
class QKeyEvent;

class QTableView;
class QToolButton;
struct DCubeHit;

class DCubeWidget : public QWidget {
    Q_OBJECT
public:
    explicit DCubeWidget(const QString& name, QWidget* parent = nullptr);
    ~DCubeWidget() override;

    std::shared_ptr<DCube> cube() const;
    DCubeCore& core() const { return *core_; }
    QTableView* table() const { return table_; }
    // Takes the grid, the spans, the widths and the field bars as they are now.
    void refreshNow();
    // The button of a field in the bars, none when the field is hidden or unknown.
    QToolButton* fieldButton(const QString& field) const;
    // The current cell, by the table's model row and column; invalid when there is none.
    QModelIndex currentCell() const;
    // Makes a cell of the table's model current and marks it as a click on it does.
    void setCurrentCell(int row, int column, bool extend = false);
    // Opens the right-click menu of the current cell (the first data cell when there is none) below it.
    void openCellMenu();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void viewUpdate(int change);
    void scheduleRefresh();
    void rebuildBars();
    void applySpans();
    void applyWidths();
    // The widths the cells of the total rows and columns need, by grid column (after a rebuild).
    void measureTotals();
    // Widens cut columns into the room beside them (not columns whose width was set).
    void fitWidthsToRoom();
    void fillItemMenu(QToolButton* button);
    DCubeHit fieldHit(const QString& field) const;
    int barOrientation(QObject* bar) const;
    bool gridKey(QKeyEvent* event);
    bool buttonKey(QToolButton* button, QKeyEvent* event);
    // A click of a button on a cell of the table's model, as the mouse would give it.
    void clickCell(const QModelIndex& index, int button, int shift);
    bool isMarked(const DCubeHit& hit) const;
    QModelIndex firstDataCell() const;
    // The first data cell made current and marked, the grid shown from its top; false without cells.
    bool placeFirstCell();

    std::shared_ptr<DCubeCore> core_;
    DCubeModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QWidget* bars_[5] = {};  // by orientation code
    QHBoxLayout* barLayouts_[5] = {};
    rt::ScopedConnection update_;
    bool pending_ = false;
    bool building_ = false;
    bool applyingWidths_ = false;  // widths being set from the cube, not dragged by the user
    bool fitPending_ = false;
    // Columns the user sized by dragging: they keep their width.
    QSet<int> userSized_;
    // The pixels each grid column's totals need: a column is never narrower than its totals.
    QVector<int> totalWidths_;
    QPoint dragStart_;
    QString pressedField_;
    // The field whose button had the focus when it was moved by keys: its new button takes the focus.
    QString focusField_;
    // The current cell kept across a rebuild of the model (model row and column).
    int keptRow_ = -1, keptCol_ = -1;
};
