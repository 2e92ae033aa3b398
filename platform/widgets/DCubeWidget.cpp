/*
 * Shows a pivot cube as one grid, headings included, under four bars of field buttons. Mouse and
 * key events pass through eventFilter, are turned into a DCubeHit and go to core_, which holds the
 * fields, the marking and the column widths. The core answers through ViewUpdate; a change of the
 * grid leads, once per turn of the event loop, to refreshNow, which rebuilds the model first and
 * then derives spans, widths and bars from it. That rebuild replaces the field buttons, so work
 * that may cause it from within a button's own event is put off with a zero timer. The flags
 * building_ and applyingWidths_ keep the widget's own width changes apart from the user's.
 */
#include "platform/widgets/DCubeWidget.h"
#include "platform/widgets/GridColumnFit.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/DCubeCore.h"
#include "platform/widgets/DCubeHeadingDelegate.h"
#include "platform/widgets/DCubeModel.h"
#include "platform/widgets/PopupAnchor.h"
#include <QApplication>
#include <algorithm>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPointer>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The same string names the format when a button's drag starts and when a bar checks a drop, so
// the two must stay equal; data of another format is not accepted by the bars.
const QString& dcubeWidgetMime()
{
    static const QString mime = QStringLiteral("application/x-dcube-field");
    return mime;
}

// Translates a single button, as press and release events report it. Other buttons give 0, and so
// does a move event, whose button() is Qt::NoButton.
int dcubeWidgetButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return dcLeftButton;
    case Qt::RightButton: return dcRightButton;
    case Qt::MiddleButton: return dcMiddleButton;
    default: return 0;
    }
}

// Translates the set of held buttons for mouseMove, where several may be down: left and right
// together give dcLeftButton | dcRightButton.
int dcubeWidgetButtons(Qt::MouseButtons b)
{
    return ((b & Qt::LeftButton) ? dcLeftButton : 0) | ((b & Qt::RightButton) ? dcRightButton : 0) |
           ((b & Qt::MiddleButton) ? dcMiddleButton : 0);
}

// Modifiers other than Shift, Ctrl and Alt are dropped, so the keypad flag does not reach the
// core.
int dcubeWidgetShift(Qt::KeyboardModifiers m)
{
    return ((m & Qt::ShiftModifier) ? dcShiftMask : 0) | ((m & Qt::ControlModifier) ? dcCtrlMask : 0) |
           ((m & Qt::AltModifier) ? dcAltMask : 0);
}

}  // namespace

// The core is made in the initializer list because the model takes a reference to it. The bars,
// model and table must all stand before refreshNow at the end, which uses each of them.
DCubeWidget::DCubeWidget(const QString& name, QWidget* parent)
    : QWidget(parent), core_(std::make_shared<DCubeCore>(name))
{
    setObjectName(name);
    setProperty("controlType", QStringLiteral("DCube"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    // Stores each bar and its layout under its orientation constant, so the other methods can go
    // from an area to its bar by index. The title is layout item 0 and the stretch comes last;
    // rebuildBars inserts the buttons between them, starting at 1.
    auto makeBar = [this](int orientation, const QString& title) {
        auto* bar = new QFrame(this);
        bar->setObjectName(QStringLiteral("FieldBar%1").arg(orientation));
        bar->setFrameShape(QFrame::StyledPanel);
        bar->setAcceptDrops(true);
        bar->installEventFilter(this);
        auto* lay = new QHBoxLayout(bar);
        lay->setContentsMargins(4, 2, 4, 2);
        lay->setSpacing(4);
        auto* label = new QLabel(title, bar);
        label->setEnabled(false);
        lay->addWidget(label);
        lay->addStretch(1);
        bars_[orientation] = bar;
        barLayouts_[orientation] = lay;
        return bar;
    };
    outer->addWidget(makeBar(dcPage, tr("Pages:")));
    auto* middle = new QHBoxLayout;
    middle->setSpacing(2);
    middle->addWidget(makeBar(dcRow, tr("Rows:")), 1);
    middle->addWidget(makeBar(dcColumn, tr("Columns:")), 2);
    middle->addWidget(makeBar(dcData, tr("Data:")), 1);
    outer->addLayout(middle);

    model_ = new DCubeModel(*core_, this);
    table_ = new QTableView(this);
    table_->setObjectName(name + QStringLiteral("_grid"));
    table_->setModel(model_);
    // True for row headings only: with two heading rows and one heading column, cell (2,0)
    // qualifies while the corner cell (1,0) does not. The counts are read from the model at each
    // call, so a rebuild that changes them needs no new delegate.
    table_->setItemDelegate(new DCubeHeadingDelegate(table_, [this](int row, int column) {
        return column < model_->headCols() && row >= model_->headRows();
    }));
    // The column header is a thin strip only: the headings are cells of the grid, the strip lets the
    // user drag a column's width, which goes to the cube (saved with the table's settings).
    table_->horizontalHeader()->setFixedHeight(5);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setToolTip(tr("Drag to change a column's width"));
    // sectionResized is emitted for setColumnWidth as well as for a drag. The two flags filter out
    // the widget's own changes, which would otherwise be recorded as the user's and written to the
    // cube.
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (building_ || applyingWidths_)
            return;
        // userSized_ holds grid sections, heading columns included, while the cube counts data
        // columns from 0. With two heading columns, section 5 is data column 3; sections 0 and 1
        // give a negative number and are not sent to the cube.
        userSized_.insert(section);
        const int col = section - model_->headCols();
        // The cube keeps 15 units to the pixel: a column dragged to 100 pixels is stored as 1500,
        // and applyWidths divides by 15 again.
        if (col >= 0)
            core_->setColWidth(col, size * 15.0);
    });
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    // The table selects nothing itself. The marked range lives in the core, and the table's
    // selection model only carries the current cell, which is why that is always set with
    // NoUpdate.
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::StrongFocus);
    // Tab leaves the grid for the window's next control; the arrows move within it.
    table_->setTabKeyNavigation(false);
    // Without tracking, move events would arrive only while a button is held, and the core would
    // not see the mouse hovering over cells.
    table_->viewport()->setMouseTracking(true);
    table_->viewport()->installEventFilter(this);
    table_->installEventFilter(this);
    outer->addWidget(table_, 1);

    // The connection is kept because the callback captures this and has to be cut in the
    // destructor.
    update_ = core_->ViewUpdate.connect([this](int change) { viewUpdate(change); });
    refreshNow();
}

// cube() hands out shared ownership, so the core can outlive the widget; a later ViewUpdate must
// not call into the destroyed object.
DCubeWidget::~DCubeWidget() { update_.disconnect(); }

std::shared_ptr<DCube> DCubeWidget::cube() const { return core_; }

// Receives the core's announcements, possibly in the middle of a call this widget made to the
// core. A changed grid is therefore only scheduled, while looks and visibility are applied at
// once.
void DCubeWidget::viewUpdate(int change)
{
    switch (change) {
    case DCubeCore::vcGrid: scheduleRefresh(); break;
    case DCubeCore::vcLook:
        // During a rebuild this is skipped, since refreshNow sets the widths itself once the model
        // is complete.
        if (!building_) {
            model_->restyle();
            applyWidths();
        }
        break;
    case DCubeCore::vcVisible: setVisible(core_->Visible()); break;
    case DCubeCore::vcDiagnostics: {
        // The box is shown without blocking, so the core's announcement returns at once; it
        // deletes itself when closed and, as a child, goes with the widget at the latest.
        auto* box = new QMessageBox(QMessageBox::Information, objectName(), core_->DiagnosticText(), QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
        break;
    }
    default: break;
    }
}

// Joins several changes into one rebuild: the first sets pending_ and starts the timer, those that
// follow before it fires return at once. The delay also lets the event handler that caused the
// change finish before the buttons are replaced.
void DCubeWidget::scheduleRefresh()
{
    if (pending_)
        return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        // A direct refreshNow in the meantime clears pending_, and the timer then has nothing left
        // to do.
        if (pending_)
            refreshNow();
    });
}

// The order matters: the model's rebuild settles the heading counts that spans and widths are
// placed by, and measureTotals has to fill totalWidths_ before applyWidths reads it. building_
// stays set throughout, so resized sections are not taken for drags.
void DCubeWidget::refreshNow()
{
    pending_ = false;
    building_ = true;
    // The position is read before the rebuild and restored after it, cut to the new size: row 12
    // in a grid that now has 5 rows becomes row 4. When no cell is current, the position kept last
    // still applies; a negative keptRow_ means there has been none yet.
    if (const QModelIndex current = table_->currentIndex(); current.isValid()) {
        keptRow_ = current.row();
        keptCol_ = current.column();
    }
    model_->rebuild();
    // The current cell stays where it was (within the new grid), without marking anything anew.
    if (keptRow_ >= 0 && model_->rowCount() > 0 && model_->columnCount() > 0)
        table_->selectionModel()->setCurrentIndex(
            model_->index(std::min(keptRow_, model_->rowCount() - 1), std::min(keptCol_, model_->columnCount() - 1)),
            QItemSelectionModel::NoUpdate);
    // A grid that had the keys before it had cells (a window opening on it): the first data cell
    // becomes current and marked once the grid is built.
    if (keptRow_ < 0 && table_->hasFocus())
        QTimer::singleShot(0, this, [this] {
            // Both conditions are tested again because a click or a change of focus may have come
            // before the timer.
            if (!table_->currentIndex().isValid() && table_->hasFocus())
                placeFirstCell();
        });
    applySpans();
    measureTotals();
    applyWidths();
    rebuildBars();
    building_ = false;
    pending_ = false;  // the rebuild may have computed the grid and announced it
}

// Merges neighbouring heading cells with equal keys into one span. Old spans go first, as they
// belong to the previous layout. If the core throws, the spans set so far remain and the other
// headings stay single cells.
void DCubeWidget::applySpans()
{
    table_->clearSpans();
    const int hr = model_->headRows(), hc = model_->headCols();
    DCubeCore& c = *core_;
    try {
        const int rows = c.RowCount(), cols = c.ColCount();
        // Row headings: a group's heading spans its rows (told apart by depth, never by a heading's
        // text); a total's "Total" spans the deeper levels.
        auto rowKey = [&c](int row, int level) {
            // A row that ends above this level is a total here. Its empty key stops the run, so
            // totals below one another are not merged into one heading.
            if (c.GetRowDepth(row) < level)
                return QString();
            // The key holds the headings of all levels down to this one. For rows North/A,
            // North/B, South/B, level 1 joins the first two, while at level 2 the two B rows stay
            // apart because their outer headings differ. The separator keeps "AB","C" from
            // equalling "A","BC".
            QStringList parts;
            for (int l = 1; l <= level; ++l)
                parts << c.RowHeading(l, row);
            return QString::number(level) + QLatin1Char('\x1f') + parts.join(QLatin1Char('\x1f'));
        };
        for (int level = 1; level <= hc; ++level) {
            // Each run is covered once: e stops at the first row with another key and becomes the
            // next start. A run of one row needs no span.
            for (int r = 0; r < rows;) {
                const QString key = rowKey(r, level);
                int e = r + 1;
                while (!key.isEmpty() && e < rows && rowKey(e, level) == key)
                    ++e;
                if (e - r > 1)
                    table_->setSpan(hr + r, level - 1, e - r, 1);
                r = e;
            }
        }
        for (int r = 0; r < rows; ++r)
            if (c.IsTotalRow(r)) {
                // With three heading columns, a total of depth 1 starts at column 1 and covers
                // columns 1 and 2; one of depth 0 covers all three. At depth 2 a single column is
                // left and no span is set.
                const int from = c.GetRowDepth(r);
                if (hc - from > 1)
                    table_->setSpan(hr + r, from, 1, hc - from);
            }
        // Column headings: a group's heading spans its columns; a total's spans its data columns.
        auto colKey = [&c](int col, int level) {
            // A total column is shallower than the deeper levels, so "T" and its depth stand in
            // for the missing headings. The data columns of one total thus share a key, and a
            // total of depth 1 under 2024 does not merge with the groups of 2024 beside it.
            const int depth = c.GetColDepth(col);
            QStringList parts;
            for (int l = 1; l <= std::min(level, depth); ++l)
                parts << c.ColHeading(l, col);
            if (depth < level) {
                if (!c.IsTotalCol(col))
                    return QString();
                parts << QStringLiteral("T%1").arg(depth);
            }
            return QString::number(level) + QLatin1Char('\x1f') + parts.join(QLatin1Char('\x1f'));
        };
        // When the cube has data fields, the last heading row is left out of the merging: three
        // heading rows then give levels 1 and 2.
        const int fieldLevels = hr - (c.areaFields(dcData).empty() ? 0 : 1);
        for (int level = 1; level <= fieldLevels; ++level) {
            for (int col = 0; col < cols;) {
                const QString key = colKey(col, level);
                int e = col + 1;
                while (!key.isEmpty() && e < cols && colKey(e, level) == key)
                    ++e;
                if (e - col > 1)
                    table_->setSpan(level - 1, hc + col, 1, e - col);
                col = e;
            }
        }
    } catch (...) {
    }
}

// Sets heading columns to a fixed width and data columns from the cube, then queues
// fitWidthsToRoom. If the core throws, the columns not reached keep the width they had.
void DCubeWidget::applyWidths()
{
    applyingWidths_ = true;
    // Clears the flag on leaving the function by any path, an exception included; a flag left set
    // would make the header ignore the user's drags from then on.
    const struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{applyingWidths_};
    const int hc = model_->headCols();
    for (int c = 0; c < hc; ++c)
        table_->setColumnWidth(c, 90);
    try {
        // The cube's width, but never narrower than the column's totals (unless the user dragged it).
        for (int c = 0, n = core_->ColCount(); c < n; ++c) {
            // Adding 0.5 rounds to the nearest pixel: 1000 units give 66.67 and so 67. A negative
            // width becomes 0.
            int width = std::max(0, int(core_->ColWidth(c) / 15.0 + 0.5));
            // The size test covers an empty totalWidths_, which measureTotals leaves behind after
            // a failure; the cube's width then stands alone.
            if (c < int(totalWidths_.size()) && !userSized_.contains(hc + c))
                width = std::max(width, totalWidths_[c]);
            table_->setColumnWidth(hc + c, width);
        }
    } catch (...) {
    }
    // The fit waits for the event loop. fitPending_ is shared with the viewport's resize and show
    // events, so only one fit is queued at a time.
    if (!fitPending_) {
        fitPending_ = true;
        QTimer::singleShot(0, this, [this] { fitWidthsToRoom(); });
    }
}

// Leaves one pixel width per data column in totalWidths_, 0 where there is no total to measure. On
// an exception the list is emptied, so that no half-measured set is used.
void DCubeWidget::measureTotals()
{
    totalWidths_.clear();
    DCubeCore& c = *core_;
    const int hr = model_->headRows(), hc = model_->headCols();
    try {
        const int rows = c.RowCount(), cols = c.ColCount();
        totalWidths_.fill(0, cols);
        auto measure = [&](int row, int col) {
            totalWidths_[col] = std::max(totalWidths_[col], GridColumnFit::CellWidth(*table_, model_->index(hr + row, hc + col)));
        };
        // A column's widest total is its largest or its smallest figure: of the cells of total rows, and
        // in a total column of all its cells. Two cells a column are measured, however many totals it has.
        for (int col = 0; col < cols; ++col) {
            const bool totalCol = c.IsTotalCol(col);
            int low = -1, high = -1;
            double lowValue = 0, highValue = 0;
            for (int r = 0; r < rows; ++r) {
                // An ordinary column counts only its cells in total rows, a total column all its
                // rows; empty cells are passed over in both.
                if ((!totalCol && !c.IsTotalRow(r)) || c.IsCellEmpty(col, r))
                    continue;
                const double v = c.DataValue(col, r);
                // For totals 5, -1200 and 300 the first cell sets both low and high, the second
                // replaces low and the third high. The smallest is measured too because a long
                // negative figure can be wider than the largest one.
                if (low < 0 || v < lowValue) {
                    low = r;
                    lowValue = v;
                }
                if (high < 0 || v > highValue) {
                    high = r;
                    highValue = v;
                }
            }
            // The first counted cell sets low and high together, so testing one is enough. With a
            // single counted cell both name the same row.
            if (low >= 0) {
                measure(low, col);
                measure(high, col);
            }
        }
    } catch (...) {
        totalWidths_.clear();
    }
}

// Runs under applyingWidths_, so the widths chosen here are neither stored in the cube nor noted
// as dragged. The callback tells GrowIntoRoom which sections the user has sized.
void DCubeWidget::fitWidthsToRoom()
{
    fitPending_ = false;
    applyingWidths_ = true;
    const struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{applyingWidths_};
    rt::tryRun([&] { GridColumnFit::GrowIntoRoom(*table_, [&](int c) { return userSized_.contains(c); }); });
}

// Replaces the buttons of all four bars with the fields the core now lists for each area. Menus
// and keyboard focus belong to the old buttons and have to be set up anew.
void DCubeWidget::rebuildBars()
{
    for (int o = dcColumn; o <= dcPage; ++o) {
        QHBoxLayout* lay = barLayouts_[o];
        // Old buttons are hidden now but deleted only later, because one of them may still be
        // handling an event. Until then findChildren still returns them, which is why other
        // methods test isVisibleTo.
        for (QToolButton* b : bars_[o]->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            lay->removeWidget(b);
            b->hide();
            b->deleteLater();
        }
        int at = 1;  // after the title
        for (DCubeField* f : core_->areaFields(o)) {
            auto* b = new QToolButton(bars_[o]);
            b->setObjectName(QStringLiteral("Field_") + f->Name());
            // The button carries the field's name, not a pointer. Handlers look the field up by it
            // when they run and can cope with one that is gone.
            b->setProperty("dcubeField", f->Name());
            b->setText(f->Caption());
            b->setToolTip(f->Name());
            // Data fields have no items to tick and so get no menu. For the others the menu is
            // filled each time it is about to open and shows the items' present state.
            if (o != dcData) {
                auto* menu = new QMenu(b);
                connect(menu, &QMenu::aboutToShow, b, [this, b] { fillItemMenu(b); });
                b->setMenu(menu);
                b->setPopupMode(QToolButton::MenuButtonPopup);
            }
            b->installEventFilter(this);
            lay->insertWidget(at++, b);
            // buttonKey leaves the moved field's name here so that the new button takes the focus.
            // The name is cleared on the first match, otherwise each later rebuild would pull the
            // focus back.
            if (!focusField_.isEmpty() && f->Name().compare(focusField_, Qt::CaseInsensitive) == 0) {
                focusField_.clear();
                // Once the button is shown (the layout shows it later).
                QTimer::singleShot(0, b, [b] { b->setFocus(Qt::OtherFocusReason); });
            }
        }
    }
}

// Fills the menu with one checkable entry per item, ticked when the item is shown. If the field no
// longer exists, the menu stays empty.
void DCubeWidget::fillItemMenu(QToolButton* button)
{
    QMenu* menu = button->menu();
    menu->clear();
    const QString name = button->property("dcubeField").toString();
    DCubeField* f = core_->findField(name);
    if (!f)
        return;
    for (int i = 0; i < f->ItemCount(); ++i) {
        QAction* a = menu->addAction(f->Item(i).Caption().isEmpty() ? tr("(blank)") : f->Item(i).Caption());
        a->setCheckable(true);
        // The tick is set before toggled is connected, so filling the menu does not itself change
        // the cube.
        a->setChecked(f->Item(i).Visible());
        // The item is shown or hidden once the menu has closed: the grid and the bars are made again,
        // this button and its menu among them.
        connect(a, &QAction::toggled, this, [this, name, i](bool on) {
            QTimer::singleShot(0, this, [this, name, i, on] {
                DCubeField* field = core_->findField(name);
                if (!field)
                    return;
                // showItems takes the state of all items, so the others are passed as they are
                // now. With items shown, shown, hidden, unticking number 1 sends true, false,
                // false.
                QVector<bool> visible;
                for (int k = 0; k < field->ItemCount(); ++k)
                    visible.push_back(k == i ? on : field->Item(k).Visible());
                core_->showItems(name, visible);
            });
        });
    }
}

// Hidden buttons waiting for deletion are skipped, or the old button of a field could be returned
// instead of its new one. isVisibleTo asks about the bar only, so this also works before the
// window is shown.
QToolButton* DCubeWidget::fieldButton(const QString& field) const
{
    for (int o = dcColumn; o <= dcPage; ++o)
        for (QToolButton* b : bars_[o]->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
            if (b->isVisibleTo(bars_[o]) && b->property("dcubeField").toString().compare(field, Qt::CaseInsensitive) == 0)
                return b;
    return nullptr;
}

// Builds the hit a click on a field button stands for: field and area are filled in, row and
// column keep their defaults. An unknown field gives a default hit, and an orientation other than
// row, column or page counts as data.
DCubeHit DCubeWidget::fieldHit(const QString& field) const
{
    DCubeHit h;
    DCubeField* f = core_->findField(field);
    if (!f)
        return h;
    h.field = f->Name();
    h.area = f->Orientation() == dcRow ? dcAreaRowHeadings
             : f->Orientation() == dcColumn ? dcAreaColHeadings
             : f->Orientation() == dcPage ? dcAreaPages
                                          : dcAreaData;
    return h;
}

// Returns 0 for an object that is not a bar; eventFilter uses the result directly as its
// condition.
int DCubeWidget::barOrientation(QObject* bar) const
{
    for (int o = dcColumn; o <= dcPage; ++o)
        if (bars_[o] == bar)
            return o;
    return 0;
}

// The marking may run in either direction, so its ends are sorted first: start row 7 and end row 3
// cover rows 3 to 7. A hit without a column, such as a row heading, is judged by its row alone.
bool DCubeWidget::isMarked(const DCubeHit& hit) const
{
    const DCubeCore& c = *core_;
    const int r0 = std::min(c.SelStartRow(), c.SelEndRow()), r1 = std::max(c.SelStartRow(), c.SelEndRow());
    const int c0 = std::min(c.SelStartCol(), c.SelEndCol()), c1 = std::max(c.SelStartCol(), c.SelEndCol());
    if (hit.row < r0 || hit.row > r1)
        return false;
    return hit.col < 0 || (hit.col >= c0 && hit.col <= c1);
}

// The first data cell lies just past the heading rows and columns. In a grid that holds headings
// only, the last row or column is taken instead; an empty grid gives an invalid index.
QModelIndex DCubeWidget::firstDataCell() const
{
    if (model_->rowCount() == 0 || model_->columnCount() == 0)
        return {};
    return model_->index(std::min(model_->headRows(), model_->rowCount() - 1), std::min(model_->headCols(), model_->columnCount() - 1));
}

QModelIndex DCubeWidget::currentCell() const { return table_->currentIndex(); }

// Returns false when the grid has no cells, so that callers know there is still no current cell.
bool DCubeWidget::placeFirstCell()
{
    const QModelIndex first = firstDataCell();
    if (!first.isValid())
        return false;
    setCurrentCell(first.row(), first.column());
    // The first data cell stands below the headings: the grid shows its top, headings included (a grid
    // not laid out to its size yet would otherwise scroll them away).
    table_->scrollToTop();
    table_->horizontalScrollBar()->setValue(0);
    return true;
}

// Moves the current cell and then sends the core a left click on it, since the marking is the
// core's. With extend the click carries Shift. A position outside the grid is ignored.
void DCubeWidget::setCurrentCell(int row, int column, bool extend)
{
    const QModelIndex index = model_->index(row, column);
    if (!index.isValid())
        return;
    table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    table_->scrollTo(index);
    clickCell(index, dcLeftButton, extend ? dcShiftMask : 0);
}

void DCubeWidget::clickCell(const QModelIndex& index, int button, int shift)
{
    const DCubeHit hit = model_->hitAt(index.row(), index.column());
    // The core's handlers may lead to this widget being destroyed. QPointer turns null then, and
    // the release is sent only if the widget, and with it core_, still exists.
    const QPointer<DCubeWidget> alive(this);
    core_->mouseDown(hit, button, shift);
    if (alive)
        core_->mouseUp(hit, button, shift);
}

// Does for the keyboard what a right click does for the mouse. Without a current cell the first
// data cell is taken, and in an empty grid nothing happens.
void DCubeWidget::openCellMenu()
{
    QModelIndex index = table_->currentIndex();
    if (!index.isValid()) {
        if (!placeFirstCell())
            return;
        index = table_->currentIndex();
    }
    // Rows laid out afresh first (a window that just changed size), so that the menu meets the cell.
    table_->scrollTo(index);
    // Only the visible part of the cell is used, so the menu is placed inside the viewport. If no
    // part of it shows, a small area at the top left takes its place.
    QRect cell = table_->visualRect(index).intersected(table_->viewport()->rect());
    if (cell.isEmpty())
        cell = QRect(0, 0, std::max(1, table_->viewport()->width() / 4), table_->verticalHeader()->defaultSectionSize());
    // As a right click: a cell outside the marking is marked first.
    const DCubeHit hit = model_->hitAt(index.row(), index.column());
    const QPointer<DCubeWidget> alive(this);
    if (((hit.area == dcAreaData && hit.col >= 0) || hit.area == dcAreaRowHeadings) && hit.row >= 0 && !isMarked(hit))
        clickCell(index, dcLeftButton, 0);
    if (!alive)
        return;
    // The scope has to be a named local: it lives until the function ends and so covers the click
    // below, whereas a temporary would be gone before it.
    const PopupAnchor::Scope at(table_->viewport()->mapToGlobal(cell.bottomLeft()));
    clickCell(index, dcRightButton, 0);
}

// Returns true when the key is used up here; false leaves it to the table's normal handling.
bool DCubeWidget::gridKey(QKeyEvent* event)
{
    // Keys on the number pad carry an extra modifier; removing it lets pad Enter and pad arrows
    // compare like the plain ones.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if ((key == Qt::Key_Menu && mods == Qt::NoModifier) || (key == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        openCellMenu();
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // On a data cell or a row heading: the drill-down of the marked rows.
        const QModelIndex index = table_->currentIndex();
        const DCubeHit hit = index.isValid() ? model_->hitAt(index.row(), index.column()) : DCubeHit{};
        if (!index.isValid() || (hit.area != dcAreaData && !(hit.area == dcAreaRowHeadings && hit.row >= 0)))
            return false;
        openCellMenu();
        return true;
    }
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: break;
    default: return false;
    }
    if (mods & ~(Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    // The starting cell is noted to see whether the key moves anything. The event then goes
    // straight to the table's event(), which bypasses the event filters, so this method is not
    // entered again. The cast is needed because event() is public in QObject but protected in the
    // view.
    const QModelIndex from = table_->currentIndex();
    if (!from.isValid()) {
        placeFirstCell();
        return true;
    }
    // The table's own move (which steps over spanned headings), then the cell reached is marked.
    static_cast<QObject*>(table_)->event(event);
    const QModelIndex to = table_->currentIndex();
    // At the grid's edge the cell does not change, and no click is sent. Otherwise Shift extends
    // the marking to the cell reached.
    if (to.isValid() && to != from)
        setCurrentCell(to.row(), to.column(), mods & Qt::ShiftModifier);
    return true;
}

// Opens the field's menu or, with Ctrl and an arrow, moves the field. Such an arrow is used up
// even when no move is possible, so it does not reach the button.
bool DCubeWidget::buttonKey(QToolButton* button, QKeyEvent* event)
{
    const QString name = button->property("dcubeField").toString();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if ((key == Qt::Key_Menu && mods == Qt::NoModifier) || (key == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        // The button's right-click menu, below the button.
        const PopupAnchor::Scope at(button->mapToGlobal(QPoint(0, button->height())));
        const DCubeHit hit = fieldHit(name);
        const QPointer<DCubeWidget> alive(this);
        core_->mouseDown(hit, dcRightButton, 0);
        if (alive)
            core_->mouseUp(hit, dcRightButton, 0);
        return true;
    }
    if (mods != Qt::ControlModifier || (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down))
        return false;
    DCubeField* f = core_->findField(name);
    if (!f)
        return true;
    const int area = f->Orientation();
    // The bars in the order they stand on screen: Pages above, then Rows, Columns and Data.
    static const int order[] = {dcPage, dcRow, dcColumn, dcData};
    int at = 0;
    for (int i = 0; i < 4; ++i)
        if (order[i] == area)
            at = i;
    int toArea = area, toPlace = 0;
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // Past the shown field beside it; positions count the hidden fields of the area too.
        const auto shown = core_->areaFields(area);
        const auto it = std::find(shown.begin(), shown.end(), f);
        if (it == shown.end())
            return true;
        const bool right = key == Qt::Key_Right;
        if (right ? it + 1 == shown.end() : it == shown.begin())
            return true;
        // Example: the area holds A, a hidden H and B, and A moves right. The shown neighbour is
        // B; without A the list is H, B, where B stands at 1, so A goes to 2. When B moves left,
        // its neighbour A is at 0 and B goes to 0, before the hidden field too.
        DCubeField* beside = right ? *(it + 1) : *(it - 1);
        auto all = core_->areaFields(area, false);
        all.erase(std::remove(all.begin(), all.end(), f), all.end());
        toPlace = int(std::find(all.begin(), all.end(), beside) - all.begin()) + (right ? 1 : 0);
    } else {
        // Up and Down step through the order above: from Rows at 1, Down leads to Columns at 2. Up
        // from Pages or Down from Data leaves the range and changes nothing.
        const int next = at + (key == Qt::Key_Down ? 1 : -1);
        if (next < 0 || next > 3)
            return true;
        toArea = order[next];
        toPlace = 1 << 30;  // last
    }
    focusField_ = name;
    const QString field = f->Name();
    // The move runs after this key event because it can rebuild the bars and delete the button
    // that is handling the key. The name is captured, not the field pointer.
    QTimer::singleShot(0, this, [this, field, toArea, toPlace] { core_->moveField(field, toArea, toPlace); });
    return true;
}

// Serves the table, its viewport, the four bars and the field buttons, in that order. Returning
// true keeps the event from the watched widget. table_ is tested first because the bars get this
// filter before the table is made.
bool DCubeWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The grid's keys: the current cell and its menu.
    if (table_ && watched == table_) {
        if (event->type() == QEvent::KeyPress && gridKey(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        // The menu key opened the menu at its key press; the desktop's menu event for it is not passed on.
        if (event->type() == QEvent::ContextMenu)
            return true;
        // Reached by the keys with no current cell: the first data cell becomes current and marked. A
        // click gives the focus before it reaches the grid and then makes the cell clicked current
        // itself: nothing is marked or scrolled under the mouse.
        if (event->type() == QEvent::FocusIn && !table_->currentIndex().isValid() &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
            placeFirstCell();
        return QWidget::eventFilter(watched, event);
    }
    // The grid: cells and headings.
    if (table_ && watched == table_->viewport()) {
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && !fitPending_) {
            fitPending_ = true;
            QTimer::singleShot(0, this, [this] { fitWidthsToRoom(); });
        }
        // The right press opened the menu; the menu event that follows it opens nothing more.
        if (event->type() == QEvent::ContextMenu)
            return true;
        // Paint, leave and other events that are not mouse events give null here and take the
        // default way.
        auto* me = dynamic_cast<QMouseEvent*>(event);
        if (!me)
            return QWidget::eventFilter(watched, event);
        const QModelIndex idx = table_->indexAt(me->position().toPoint());
        // A click beside the cells gives a default hit, which is still passed on to the core.
        const DCubeHit hit = idx.isValid() ? model_->hitAt(idx.row(), idx.column()) : DCubeHit{};
        const int shift = dcubeWidgetShift(me->modifiers());
        const int button = dcubeWidgetButton(me->button());
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // The cell pressed becomes current and the grid takes the keys.
            if (idx.isValid())
                table_->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
            // Giving the mouse as the reason keeps the FocusIn branch above from placing the first
            // cell when the click met no cell.
            table_->setFocus(Qt::MouseFocusReason);
            const QPointer<DCubeWidget> alive(this);
            // A right press on a cell outside the marking marks it first, as a click on it would.
            if (button == dcRightButton && ((hit.area == dcAreaData && hit.row >= 0 && hit.col >= 0) ||
                                            (hit.area == dcAreaRowHeadings && hit.row >= 0)) &&
                !isMarked(hit)) {
                core_->mouseDown(hit, dcLeftButton, 0);
                if (alive)
                    core_->mouseUp(hit, dcLeftButton, 0);
            }
            // After the marking click the widget may be gone; from here on no member may be
            // touched, and the event counts as handled.
            if (!alive)
                return true;
            const PopupAnchor::Scope at(me->globalPosition().toPoint());
            core_->mouseDown(hit, button, shift);
            return true;
        }
        case QEvent::MouseButtonRelease: core_->mouseUp(hit, button, shift); return true;
        case QEvent::MouseButtonDblClick: core_->doubleClick(hit); return true;
        // Moves are reported to the core and still reach the table, unlike press, release and
        // double click, which are kept from it.
        case QEvent::MouseMove: core_->mouseMove(hit, dcubeWidgetButtons(me->buttons()), shift); return false;
        default: return QWidget::eventFilter(watched, event);
        }
    }
    // The field bars: drops of field buttons.
    if (const int o = barOrientation(watched)) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // Drag enter and drag move events derive from QDropEvent, so one cast serves both.
            auto* de = static_cast<QDropEvent*>(event);
            if (de->mimeData()->hasFormat(dcubeWidgetMime())) {
                de->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* de = static_cast<QDropEvent*>(event);
            const QString name = QString::fromUtf8(de->mimeData()->data(dcubeWidgetMime()));
            // The place is the number of other shown buttons whose centre lies left of the drop.
            // With centres at 40, 100 and 160 a drop at 120 gives 2, or 1 if the button at 40 is
            // the one being dragged.
            int position = 0;
            for (QToolButton* b : bars_[o]->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
                if (b->isVisibleTo(bars_[o]) && b->property("dcubeField").toString() != name &&
                    b->geometry().center().x() < de->position().toPoint().x())
                    ++position;
            de->acceptProposedAction();
            const QString field = name;
            // The drop arrives while the dragged button is still inside drag->exec; the move waits
            // so that the bars are not rebuilt during the drop itself.
            QTimer::singleShot(0, this, [this, field, o, position] { core_->moveField(field, o, position); });
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    // A field's button: clicks, double clicks, the right button and drags.
    if (auto* button = qobject_cast<QToolButton*>(watched)) {
        const QString name = button->property("dcubeField").toString();
        if (name.isEmpty())
            return QWidget::eventFilter(watched, event);
        // Null for key and other events; only the mouse cases below may use it.
        auto* me = dynamic_cast<QMouseEvent*>(event);
        switch (event->type()) {
        case QEvent::KeyPress:
            if (buttonKey(button, static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
            return false;
        case QEvent::MouseButtonPress:
            if (me->button() == Qt::RightButton) {
                const PopupAnchor::Scope at(me->globalPosition().toPoint());
                core_->mouseDown(fieldHit(name), dcRightButton, dcubeWidgetShift(me->modifiers()));
                return true;
            }
            core_->mouseDown(fieldHit(name), dcubeWidgetButton(me->button()), dcubeWidgetShift(me->modifiers()));
            // The left press also goes to the button, so it is drawn pressed and its menu arrow
            // works. Place and field are kept for the drag test on later moves; other presses end
            // here.
            if (me->button() == Qt::LeftButton) {
                dragStart_ = me->position().toPoint();
                pressedField_ = name;
                return false;
            }
            return true;
        case QEvent::MouseButtonRelease:
            core_->mouseUp(fieldHit(name), dcubeWidgetButton(me->button()), dcubeWidgetShift(me->modifiers()));
            pressedField_.clear();
            // The button has to see the release of the left button because it saw the press.
            return me->button() != Qt::LeftButton;
        case QEvent::MouseButtonDblClick:
            // Switching the field's totals makes the bars again, this button among them: after the click.
            QTimer::singleShot(0, this, [this, name] { core_->doubleClick(fieldHit(name)); });
            return true;
        case QEvent::MouseMove:
            // A drag needs the left button held, a press that began on this same field, and the
            // platform's minimum distance. Smaller movements remain a click.
            if ((me->buttons() & Qt::LeftButton) && pressedField_ == name &&
                (me->position().toPoint() - dragStart_).manhattanLength() >= QApplication::startDragDistance()) {
                // Cleared before the drag starts, so that one press cannot start a second drag.
                pressedField_.clear();
                auto* mime = new QMimeData;
                mime->setData(dcubeWidgetMime(), name.toUtf8());
                auto* drag = new QDrag(button);
                drag->setMimeData(mime);
                drag->setPixmap(button->grab());
                // The drag takes over the mouse and the button may not get its release, so it is
                // raised by hand before exec, which returns only when the drag has ended.
                button->setDown(false);
                drag->exec(Qt::MoveAction);
                return true;
            }
            return false;
        case QEvent::ContextMenu: return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
