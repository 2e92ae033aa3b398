#include "platform/widgets/SSDBGridWidget.h"
#include "platform/widgets/GridColumnFit.h"
#include "platform/widgets/PopupAnchor.h"
#include "platform/widgets/SSDBGridControl.h"
#include "platform/widgets/SSGridComboEditor.h"
#include "platform/widgets/SSGridDelegate.h"
#include "platform/widgets/SSGridModel.h"
#include "platform/widgets/SSGridSelectionModel.h"
#include "platform/widgets/SSKeyCodes.h"
#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

namespace {
QFont toFont(const SSFontSpec& spec)
{
    QFont f(spec.Name.value_or(QStringLiteral("Arial")));
    f.setPointSizeF(spec.Size.value_or(8.25));
    f.setBold(spec.Bold.value_or(false));
    f.setItalic(spec.Italic.value_or(false));
    return f;
}

bool isNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}
}  // namespace

SSDBGridWidget::SSDBGridWidget(const QString& name, QWidget* parent) : QTableView(parent)
{
    setObjectName(name);
    setProperty("controlType", QStringLiteral("SSDBGrid"));
    control_ = std::make_shared<SSDBGridControl>(this);
    model_ = new SSGridModel(control_.get(), this);
    model_->setPalette(palette());
    setModel(model_);
    QItemSelectionModel* stock = selectionModel();
    selection_ = new SSGridSelectionModel(model_, this);
    setSelectionModel(selection_);
    delete stock;
    delegate_ = new SSGridDelegate(this);
    setItemDelegate(delegate_);

    setSelectionMode(QAbstractItemView::NoSelection);  // the grid keeps and draws its own selection
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::DoubleClicked);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setFixedWidth(SSGridCore::recordSelectorWidthPx);
    rows->setHighlightSections(false);
    QHeaderView* cols = horizontalHeader();
    cols->setSectionResizeMode(QHeaderView::Interactive);
    cols->setMinimumSectionSize(1);
    cols->setHighlightSections(false);
    cols->setStretchLastSection(false);
    cols->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    // The table's own row and column selection from the headers is replaced by the grid's.
    disconnect(rows, &QHeaderView::sectionPressed, this, nullptr);
    disconnect(rows, &QHeaderView::sectionEntered, this, nullptr);
    disconnect(cols, &QHeaderView::sectionPressed, this, nullptr);
    disconnect(cols, &QHeaderView::sectionEntered, this, nullptr);

    // The first row shown, which at the end of the rows may be one before the scroll bar's value.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) {
        if (!syncing())
            control_->scrolledTo(std::max(0, rowAt(0)));
    });
    connect(cols, &QHeaderView::sectionResized, this, [this](int col, int, int size) {
        if (syncing())
            return;
        if (!fitting_)
            userSized_.insert(col);
        control_->columnResized(col, size * ssTwipsPerPixel);
    });
    connect(cols, &QHeaderView::sectionClicked, this, [this](int col) {
        control_->headerClicked(col, SSKeyCodes::shiftState(QApplication::keyboardModifiers()));
    });
    connect(rows, &QHeaderView::sectionPressed, this, [this](int row) {
        control_->recordSelectorClicked(row, SSKeyCodes::shiftState(QApplication::keyboardModifiers()));
    });
    connect(qApp, &QApplication::focusChanged, this, &SSDBGridWidget::onFocusChanged);

    rows->viewport()->installEventFilter(this);
    cols->viewport()->installEventFilter(this);
    if (auto* corner = findChild<QAbstractButton*>())
        corner->installEventFilter(this);

    applyLook();
    applyColumns();
}

SSDBGridWidget::~SSDBGridWidget()
{
    // The control may go with this widget; what Qt tears down afterwards must not reach it.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    if (watchedWindow_)
        watchedWindow_->removeEventFilter(this);
    closeOpenEditor();
    delegate_->detach();
    selection_->detach();
    model_->detach();
    control_->setEditorWidget(nullptr);
    control_->detachWidget();
}

std::shared_ptr<SSDBGrid> SSDBGridWidget::grid() const
{
    return control_;
}

bool SSDBGridWidget::containsFocus() const
{
    return isInside(QApplication::focusWidget());
}

bool SSDBGridWidget::isInside(const QWidget* w) const
{
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p == this)
            return true;
    return false;
}

// ---- Following the control ------------------------------------------------------------------------

void SSDBGridWidget::applyColumns()
{
    ++syncing_;
    QHeaderView* cols = horizontalHeader();
    if (control_->Columns().Count() != fittedColumns_) {
        fittedColumns_ = control_->Columns().Count();
        userSized_.clear();
    }
    for (int c = 0; c < control_->Columns().Count() && c < model_->columnCount(); ++c) {
        bool visible = control_->Columns().Item(c).Visible();
        setColumnHidden(c, !visible);
        if (visible)
            cols->resizeSection(c, std::max(1, control_->columnWidthPx(c)));
    }
    --syncing_;
    scheduleFit();
}

void SSDBGridWidget::scheduleFit()
{
    if (fitPending_)
        return;
    fitPending_ = true;
    QTimer::singleShot(0, this, [this] { fitToRoom(); });
}

void SSDBGridWidget::fitToRoom()
{
    fitPending_ = false;
    if (syncing() || state() == QAbstractItemView::EditingState)
        return;
    fitting_ = true;
    GridColumnFit::GrowIntoRoom(*this, [this](int c) { return userSized_.contains(c); });
    fitting_ = false;
}

void SSDBGridWidget::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    scheduleFit();
}

void SSDBGridWidget::applyLook()
{
    ++syncing_;
    model_->setPalette(palette());
    QFont cellFont = toFont(control_->Font());
    setFont(cellFont);
    verticalHeader()->setDefaultSectionSize(control_->rowHeightPx());
    int head = control_->headerHeightPx();
    horizontalHeader()->setVisible(head > 0);
    if (head > 0)
        horizontalHeader()->setFixedHeight(head);
    horizontalHeader()->setFont(toFont(control_->HeadFont()));
    --syncing_;
    if (model_->columnCount() > 0)
        emit model_->headerDataChanged(Qt::Horizontal, 0, model_->columnCount() - 1);
    model_->rowsChanged(0, model_->rowCount() - 1);
    viewport()->update();
}

void SSDBGridWidget::syncReset()
{
    ++syncing_;
    model_->resetAll();
    --syncing_;
    applyColumns();
    syncCurrent();
    syncScroll(control_->topRow());
}

void SSDBGridWidget::syncRowsInserted(int first, int last)
{
    ++syncing_;
    model_->rowsAdded(first, last);
    --syncing_;
    syncCurrent();
    scheduleFit();
}

void SSDBGridWidget::syncRowsRemoved(int first, int last)
{
    ++syncing_;
    model_->rowsGone(first, last);
    --syncing_;
    syncCurrent();
}

void SSDBGridWidget::syncRowsChanged(int first, int last)
{
    model_->rowsChanged(first, last);
}

void SSDBGridWidget::syncColumn(int col, SSGridHost::ColumnChange what)
{
    if (col < 0 || col >= model_->columnCount())
        return;
    switch (what) {
    case SSGridHost::ColumnChange::Width:
    case SSGridHost::ColumnChange::Visible:
        applyColumns();
        break;
    default:
        break;
    }
    model_->columnChanged(col);
}

void SSDBGridWidget::syncLook()
{
    applyLook();
}

void SSDBGridWidget::syncCurrent()
{
    int r = control_->currentRow();
    int c = control_->Col();
    QModelIndex index;
    if (r >= 0 && c >= 0 && r < model_->rowCount() && c < model_->columnCount())
        index = model_->index(r, c);
    ++syncing_;
    selection_->setCurrentQuietly(index);
    --syncing_;
    verticalHeader()->viewport()->update();
    if (index.isValid() && !isColumnHidden(c)) {
        // Bring the column into view; the rows are scrolled by the grid itself.
        int x = columnViewportPosition(c);
        int w = columnWidth(c);
        QScrollBar* bar = horizontalScrollBar();
        if (x < 0)
            bar->setValue(bar->value() + x);
        else if (x + w > viewport()->width())
            bar->setValue(bar->value() + std::min(x, x + w - viewport()->width()));
    }
}

void SSDBGridWidget::syncScroll(int topRow)
{
    ++syncing_;
    executeDelayedItemsLayout();
    updateGeometries();
    verticalScrollBar()->setValue(topRow);
    --syncing_;
    control_->scrolledTo(std::max(0, rowAt(0)));
}

void SSDBGridWidget::syncScrollColumns(int cols)
{
    int first = columnAt(0);
    if (first < 0)
        return;
    int c = first;
    int step = cols > 0 ? 1 : -1;
    for (int moved = 0; moved < std::abs(cols);) {
        int next = c + step;
        if (next < 0 || next >= model_->columnCount())
            break;
        c = next;
        if (!isColumnHidden(c))
            ++moved;
    }
    horizontalScrollBar()->setValue(horizontalHeader()->sectionPosition(c));
}

void SSDBGridWidget::syncRedraw(bool on)
{
    setUpdatesEnabled(on);
    if (on) {
        viewport()->update();
        horizontalHeader()->viewport()->update();
        verticalHeader()->viewport()->update();
    }
}

void SSDBGridWidget::closeOpenEditor()
{
    if (QWidget* e = control_->editorWidget())
        QTableView::closeEditor(e, QAbstractItemDelegate::NoHint);
}

void SSDBGridWidget::setDropDownOpen(bool open, bool byUser)
{
    auto* combo = qobject_cast<SSGridComboEditor*>(control_->editorWidget());
    if (!combo && open) {
        QModelIndex index = currentIndex();
        if (!index.isValid() || !edit(index, QAbstractItemView::AllEditTriggers, nullptr))
            return;
        combo = qobject_cast<SSGridComboEditor*>(control_->editorWidget());
    }
    if (!combo)
        return;
    if (byUser)
        combo->showPopup();
    else
        combo->setPopupOpen(open);
}

// ---- Keys -----------------------------------------------------------------------------------------

bool SSDBGridWidget::handleKey(QKeyEvent* event, QWidget* target)
{
    if (synthesizing_)
        return false;  // the grid's own replacement of a key whose events were raised
    if (IsHeaderMenuKey(event)) {
        openHeaderMenu();
        return true;
    }
    if (IsRowMenuKey(event)) {
        openRowMenu();
        return true;
    }
    if (event->key() == Qt::Key_Delete && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        control_->deleteKeyInCell();
    int shift = SSKeyCodes::shiftState(event->modifiers());
    int code = SSKeyCodes::keyCode(event->key());
    if (code != 0 && control_->keyDown(code, shift))
        return true;
    int ascii = SSKeyCodes::asciiOf(event->key(), event->text(), true);
    if (ascii == 0)
        return false;
    int original = ascii;
    if (control_->keyPress(ascii))
        return true;
    if (ascii == original)
        return false;
    // A handler replaced the character: the grid acts on the new one instead.
    int key = Qt::Key_unknown;
    QString text = QString(QChar(ascii));
    switch (ascii) {
    case 13: key = Qt::Key_Return; break;
    case 9: key = Qt::Key_Tab; break;
    case 27: key = Qt::Key_Escape; break;
    case 8: key = Qt::Key_Backspace; break;
    default: key = SSKeyCodes::qtKey(QChar(ascii).toUpper().unicode()); break;
    }
    QKeyEvent replaced(QEvent::KeyPress, key, event->modifiers() & ~Qt::ShiftModifier, text);
    synthesizing_ = true;
    QCoreApplication::sendEvent(target ? target : this, &replaced);
    synthesizing_ = false;
    return true;
}

bool SSDBGridWidget::IsDropDownKey(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_F4 && mods == Qt::NoModifier) ||
           ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && mods == Qt::AltModifier);
}

bool SSDBGridWidget::IsRowMenuKey(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
           (event->key() == Qt::Key_F10 && mods == Qt::ShiftModifier);
}

bool SSDBGridWidget::IsHeaderMenuKey(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Menu && mods == Qt::ControlModifier) ||
           (event->key() == Qt::Key_F10 && mods == (Qt::ControlModifier | Qt::ShiftModifier));
}

void SSDBGridWidget::openHeaderMenu()
{
    // A right click in the middle of the current column's heading (the first shown column's when
    // there is no current cell): the column becomes the selected one and its menu opens below it.
    QHeaderView* head = horizontalHeader();
    if (!head->isVisible())
        return;
    executeDelayedItemsLayout();
    int col = currentIndex().isValid() ? currentIndex().column() : -1;
    if (col < 0 || isColumnHidden(col))
        for (int c = 0; c < model_->columnCount() && col < 0; ++c)
            if (!isColumnHidden(c))
                col = c;
    if (col < 0)
        return;
    scrollTo(model_->index(std::max(0, currentIndex().row()), col));
    const int left = head->sectionViewportPosition(col);
    const QPoint at(left + head->sectionSize(col) / 2, head->height() / 2);
    const QPointF p = toGridTwips(head->viewport(), QPointF(at));
    const PopupAnchor::Scope anchor(head->viewport()->mapToGlobal(QPoint(left, head->height())));
    const QPointer<SSDBGridWidget> alive(this);
    control_->headerPressedRight(col);
    if (alive)
        control_->mouseDown(ssRightButton, 0, p.x(), p.y());
    if (alive)
        control_->mouseUp(ssRightButton, 0, p.x(), p.y());
}

void SSDBGridWidget::openRowMenu()
{
    // A right click in the middle of the current cell (the current row's first shown cell when no
    // column is current; the first row's place when there is no current row), the menu opening below
    // it. The current row is chosen for the menu as a right click on it chooses it.
    // Rows laid out afresh first (a window that just changed size), so that the menu meets the row.
    executeDelayedItemsLayout();
    const int row = control_->currentRow();
    if (!control_->rowMenuChosen(row))
        return;
    QModelIndex current = currentIndex();
    if (!current.isValid() && row >= 0 && row < model_->rowCount())
        for (int c = 0; c < model_->columnCount() && !current.isValid(); ++c)
            if (!isColumnHidden(c))
                current = model_->index(row, c);
    QRect cell;
    if (current.isValid()) {
        scrollTo(current);
        cell = visualRect(current);
    }
    if (!cell.isValid()) {
        const int height = verticalHeader()->defaultSectionSize();
        cell = QRect(0, 0, qMax(1, viewport()->width() / 4), height);
    }
    const QPointF p = toGridTwips(viewport(), QPointF(cell.center()));
    const PopupAnchor::Scope at(viewport()->mapToGlobal(cell.bottomLeft()));
    const QPointer<SSDBGridWidget> alive(this);
    control_->mouseDown(ssRightButton, 0, p.x(), p.y());
    if (alive)
        control_->mouseUp(ssRightButton, 0, p.x(), p.y());
}

void SSDBGridWidget::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu key opens the row's menu as its key press arrives (handleKey); the desktop's menu
    // event for the same key is not passed on to the window.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        event->accept();
        return;
    }
    QTableView::contextMenuEvent(event);
}

bool SSDBGridWidget::editorKeyPressed(QKeyEvent* event, QWidget* editor)
{
    releases_.end();
    return !presses_.handedDown(event) && handleKey(event, editor);
}

void SSDBGridWidget::editorKeyPassed(const QKeyEvent* event, bool taken)
{
    presses_.reachedInner(event, taken);
}

void SSDBGridWidget::editorKeyReleased(QKeyEvent* event)
{
    presses_.end();
    releases_.reachedInner(event, false);
    raiseKeyUp(event);
}

void SSDBGridWidget::raiseKeyUp(QKeyEvent* event)
{
    int code = SSKeyCodes::keyCode(event->key());
    if (code != 0)
        control_->keyUp(code, SSKeyCodes::shiftState(event->modifiers()));
}

void SSDBGridWidget::keyPressEvent(QKeyEvent* event)
{
    releases_.end();
    // A press an editor left to the grid had its events raised by the editor's filter.
    if (!presses_.cameUp(event) && handleKey(event, this)) {
        event->accept();
        return;
    }
    // A key typed on the grid opens the cell's editor, and Qt hands the editor the same event.
    SSKeyPassage::Holding holding(presses_, event);
    int before = control_->currentRow();
    // Delete and Backspace on a cell not being edited work as a typed key does: the cell's editor opens
    // with its text selected, and the key clears it.
    const bool clearing = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    if (clearing && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        state() != QAbstractItemView::EditingState && currentIndex().isValid() &&
        edit(currentIndex(), QAbstractItemView::AnyKeyPressed, event)) {
        event->accept();
        return;
    }
    // F4 or Alt+Down on a drop-down cell not being edited opens its list, as a click on its arrow does.
    if (IsDropDownKey(event) && state() != QAbstractItemView::EditingState && currentIndex().isValid() &&
        currentIndex().column() < control_->Columns().Count() &&
        control_->Columns().Item(currentIndex().column()).Style() == ssStyleComboBox) {
        event->accept();
        if (event->key() != Qt::Key_Up)
            setDropDownOpen(true, true);
        return;
    }
    // Ctrl+Space marks the current row or takes its mark away, as in any list.
    if (event->key() == Qt::Key_Space && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier &&
        state() != QAbstractItemView::EditingState) {
        control_->toggleCurrentRow();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
    if (isNavigationKey(event->key()) && control_->currentRow() != before && control_->currentRow() >= 0)
        control_->cellChosen(control_->currentRow(), SSKeyCodes::shiftState(event->modifiers()), true, before);
}

void SSDBGridWidget::keyReleaseEvent(QKeyEvent* event)
{
    presses_.end();
    if (!releases_.cameUp(event))
        raiseKeyUp(event);
    QTableView::keyReleaseEvent(event);
}

bool SSDBGridWidget::takesInput(int row, int col) const
{
    return row >= 0 && row < model_->rowCount() &&
           (model_->flags(model_->index(row, col)) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
}

int SSDBGridWidget::firstShownColumn(bool editable) const
{
    const int row = control_->currentRow();
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        if (!editable || takesInput(row, c))
            return c;
    }
    return editable ? firstShownColumn(false) : -1;
}

bool SSDBGridWidget::inputColumnAfter(int row, int col) const
{
    for (int c = col + 1; c < model_->columnCount(); ++c)
        if (!isColumnHidden(c) && takesInput(row, c))
            return true;
    return false;
}

QModelIndex SSDBGridWidget::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const int row = control_->currentRow();
    // The keys start from the grid's current row, the row the marker shows, also while no column is
    // current (a list just shown, or rows just deleted): Qt alone would start from the first row.
    const bool borrowed = !currentIndex().isValid() && row >= 0 && row < model_->rowCount();
    if (borrowed) {
        const int col = firstShownColumn(false);
        if (col < 0)
            return QModelIndex();
        selection_->setCurrentQuietly(model_->index(row, col));
    }
    const QModelIndex from = currentIndex();
    QModelIndex next = QTableView::moveCursor(action, modifiers);
    if (borrowed)
        selection_->setCurrentQuietly(QModelIndex());

    // Leaving the add-new row by Down, or by Tab (Return) past its last cell, writes the row typed
    // there and goes on to the fresh add-new row below it.
    if (row >= 0 && control_->isAddRow(row) && control_->DataChanged()) {
        bool leaving = false;
        int col = from.isValid() ? from.column() : firstShownColumn(false);
        switch (action) {
        case MoveDown:
        case MovePageDown:
            leaving = true;
            break;
        case MoveNext:
            // Past the last cell Qt wraps to the first row, or stays where it is. The cells after the
            // last one that takes input (amounts the row works out, say) are no stop on the way: Tab
            // from there leaves the row, as it would past the last cell.
            leaving = !next.isValid() || next.row() != row || (from.isValid() && next.column() <= from.column()) ||
                      (from.isValid() && !inputColumnAfter(row, from.column()));
            col = firstShownColumn(true);
            break;
        default:
            break;
        }
        if (leaving) {
            bool written = false;
            if (control_->leaveAddRow(col, written)) {
                if (!written)
                    return from;
                const int now = control_->currentRow();
                return now >= 0 && col >= 0 ? model_->index(now, col) : QModelIndex();
            }
        }
    }
    return next;
}

void SSDBGridWidget::keyboardSearch(const QString&)
{
    // Typing in a list is the handlers' business (type-ahead), not Qt's item search.
}

bool SSDBGridWidget::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool wasOpen = control_->editorWidget() != nullptr;
    if (!QTableView::edit(index, trigger, event))
        return false;
    // A cell's editor opens with its whole text selected, so that a key typed replaces it; F2 and a
    // double click edit the text in place, from its end.
    if (!wasOpen && (trigger == QAbstractItemView::EditKeyPressed || trigger == QAbstractItemView::DoubleClicked))
        if (QLineEdit* line = control_->lineEdit())
            line->end(false);
    return true;
}

// ---- Mouse ----------------------------------------------------------------------------------------

QPointF SSDBGridWidget::toGridTwips(QWidget* from, const QPointF& pos) const
{
    // Through screen co-ordinates: the widget need not lie inside the grid.
    QPointF p = mapFromGlobal(from->mapToGlobal(pos)) - QPointF(frameWidth(), frameWidth());
    return p * ssTwipsPerPixel;
}

void SSDBGridWidget::mousePressEvent(QMouseEvent* event)
{
    QPointF p = toGridTwips(viewport(), event->position());
    int shift = SSKeyCodes::shiftState(event->modifiers());
    // A right press chooses its row for the row's menu first; a row that cannot be left keeps the
    // current row, and no menu opens for the other one.
    if (event->button() == Qt::RightButton && !control_->rowMenuChosen(rowAt(event->position().toPoint().y()))) {
        event->accept();
        return;
    }
    control_->mouseDown(SSKeyCodes::button(event->button()), shift, p.x(), p.y());
    if (event->button() != Qt::LeftButton) {
        event->accept();  // only the left button moves the current cell
        return;
    }
    QTableView::mousePressEvent(event);
    QModelIndex index = indexAt(event->position().toPoint());
    // The row was chosen when the current cell moved into it (a locked cell passes the current column
    // on to its neighbour in the same row).
    if (index.isValid() && control_->currentRow() == index.row())
        control_->cellChosen(index.row(), shift, false);
}

void SSDBGridWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        QTableView::mouseReleaseEvent(event);
    QPointF p = toGridTwips(viewport(), event->position());
    control_->mouseUp(SSKeyCodes::button(event->button()), SSKeyCodes::shiftState(event->modifiers()), p.x(), p.y());
    if (event->button() == Qt::LeftButton)
        control_->clicked();
}

void SSDBGridWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        QTableView::mouseDoubleClickEvent(event);
    control_->doubleClicked();
}

bool SSDBGridWidget::eventFilter(QObject* object, QEvent* event)
{
    if (object == watchedWindow_ && event->type() == QEvent::Close) {
        // A row that cannot be written keeps its window open.
        if (!control_->closeRequested()) {
            event->ignore();
            return true;
        }
        return false;
    }
    // Mouse events of the watched window itself (its frame, title bar, buttons) are not the grid's.
    if (object != watchedWindow_ &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        auto* w = qobject_cast<QWidget*>(object);
        auto* me = static_cast<QMouseEvent*>(event);
        if (w) {
            QPointF p = toGridTwips(w, me->position());
            int button = SSKeyCodes::button(me->button());
            int shift = SSKeyCodes::shiftState(me->modifiers());
            if (event->type() == QEvent::MouseButtonPress) {
                if (object == horizontalHeader()->viewport() && me->button() == Qt::RightButton)
                    control_->headerPressedRight(horizontalHeader()->logicalIndexAt(me->position().toPoint()));
                // A right press on a record selector chooses its row for the menu, as one on its cells.
                if (object == verticalHeader()->viewport() && me->button() == Qt::RightButton &&
                    !control_->rowMenuChosen(verticalHeader()->logicalIndexAt(me->position().toPoint())))
                    return true;
                control_->mouseDown(button, shift, p.x(), p.y());
            } else {
                control_->mouseUp(button, shift, p.x(), p.y());
            }
        }
    }
    return QTableView::eventFilter(object, event);
}

void SSDBGridWidget::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // A refused cell update keeps the current cell: no moving on to the next one.
    if (control_->lastCellUpdateRefused()) {
        control_->clearCellRefusal();
        hint = QAbstractItemDelegate::NoHint;
    }
    QTableView::closeEditor(editor, hint);
}

// ---- Focus, window and palette ----------------------------------------------------------------------

void SSDBGridWidget::onFocusChanged(QWidget* old, QWidget* now)
{
    bool inside = isInside(now);
    if (inside && !hadFocus_) {
        hadFocus_ = true;
        control_->gotFocus();
    } else if (!inside && hadFocus_ && now) {
        // Focus gone to another control (not merely another application): the row is committed. A key
        // on its way is at its end: its release, if any, goes to the other control.
        presses_.end();
        releases_.end();
        hadFocus_ = false;
        control_->lostFocus();
    }
}

void SSDBGridWidget::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    scheduleFit();
    QWidget* w = parentWidget();
    while (w && !w->isWindow() && !qobject_cast<QMdiSubWindow*>(w))
        w = w->parentWidget();
    if (w != watchedWindow_) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = w;
        if (w)
            w->installEventFilter(this);
    }
}

void SSDBGridWidget::focusInEvent(QFocusEvent* event)
{
    inFocusIn_ = true;
    QTableView::focusInEvent(event);
    inFocusIn_ = false;
}

void SSDBGridWidget::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        model_->setPalette(palette());
}
