// The unbound data grid on screen: a QTableView over SSGridModel, drawing only the rows in view, with
// record selectors, multi-line headers, the grid's own row and column selection and the row commit
// protocol. The framework reaches it through grid() (an SSDBGrid); the widget carries the grid's old
// name as objectName and "SSDBGrid" as its control type.
#pragma once

#include "platform/widgets/SSGridHost.h"
#include "platform/widgets/SSKeyPassage.h"
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <memory>

class SSDBGrid;
class SSDBGridControl;
class SSGridModel;
class SSGridDelegate;
class SSGridSelectionModel;

class SSDBGridWidget : public QTableView {
    Q_OBJECT
public:
    explicit SSDBGridWidget(const QString& name, QWidget* parent = nullptr);
    ~SSDBGridWidget() override;

    // The grid as the framework holds it; it stays valid (and inert) after the widget is gone.
    std::shared_ptr<SSDBGrid> grid() const;
    using QTableView::edit;
    SSDBGridControl& control() const { return *control_; }
    bool containsFocus() const;
    bool syncing() const { return syncing_ > 0; }
    bool inFocusIn() const { return inFocusIn_; }

    // ---- Carried out for the control -------------------------------------------------------
    void syncReset();
    void syncRowsInserted(int first, int last);
    void syncRowsRemoved(int first, int last);
    void syncRowsChanged(int first, int last);
    void syncColumn(int col, SSGridHost::ColumnChange what);
    void syncLook();
    void syncCurrent();
    void syncScroll(int topRow);
    void syncScrollColumns(int cols);
    void syncRedraw(bool on);
    void closeOpenEditor();
    // Opens or closes the current cell's drop-down list; byUser raises ComboDropDown to fill it first.
    void setDropDownOpen(bool open, bool byUser = false);
    // A key pressed in the grid or one of its editors: the grid's key events raised; true when consumed.
    bool handleKey(QKeyEvent* event, QWidget* target);
    // F4, Alt+Down or Alt+Up: the key that opens a drop-down list.
    static bool IsDropDownKey(const QKeyEvent* event);
    // The menu key or Shift+F10: the current row's menu, as a right click on the row opens it, at the row.
    static bool IsRowMenuKey(const QKeyEvent* event);
    void openRowMenu();
    // Ctrl and the menu key, or Ctrl+Shift+F10: the current column's heading menu (sorting, hiding,
    // the table settings), as a right click on the heading opens it, below the heading.
    static bool IsHeaderMenuKey(const QKeyEvent* event);
    void openHeaderMenu();
    // A key pressed in an editor, at its filter: the grid's key events raised unless the grid raised
    // them already and handed the key down; true when consumed.
    bool editorKeyPressed(QKeyEvent* event, QWidget* editor);
    // The editor's filter is done with the press: it ended there (taken), or goes on to the editor,
    // which may leave it to the grid.
    void editorKeyPassed(const QKeyEvent* event, bool taken);
    // An editor's filter saw a key released: KeyUp raised; the release goes on to the editor.
    void editorKeyReleased(QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyboardSearch(const QString& search) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void applyColumns();
    void applyLook();
    // Cut columns widened into the room beside them, once the events in hand are done.
    void scheduleFit();
    void fitToRoom();
    QPointF toGridTwips(QWidget* from, const QPointF& pos) const;
    void onFocusChanged(QWidget* old, QWidget* now);
    void raiseKeyUp(QKeyEvent* event);
    bool isInside(const QWidget* w) const;
    int firstShownColumn(bool editable) const;
    // Whether the cell takes typing or a check; whether a shown cell right of `col` in the row does.
    bool takesInput(int row, int col) const;
    bool inputColumnAfter(int row, int col) const;

    std::shared_ptr<SSDBGridControl> control_;
    SSGridModel* model_;
    SSGridSelectionModel* selection_;
    SSGridDelegate* delegate_;
    int syncing_ = 0;
    bool hadFocus_ = false;
    bool synthesizing_ = false;
    bool inFocusIn_ = false;
    // The key press and release on their way between the grid and its editor.
    SSKeyPassage presses_;
    SSKeyPassage releases_;
    QPointer<QWidget> watchedWindow_;
    bool fitPending_ = false;
    bool fitting_ = false;
    // Columns the user sized by dragging, which keep their width; forgotten when the columns change.
    QSet<int> userSized_;
    int fittedColumns_ = -1;
};
