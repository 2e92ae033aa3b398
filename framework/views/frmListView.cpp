/*
 * Fills a window with one grid and binds it to a list object, which runs the enquiry and holds the
 * title. ShowEnquiry passes an enquiry to that object, then sets the caption and, the first time
 * there are columns, the window size. Column order travels both ways: a header drag reports it to
 * the list, and the list hands it back through applyColumnOrder. Closing first asks the grid
 * whether it may.
 */
#include "framework/views/frmListView.h"
#include <algorithm>
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Lib.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_ListEditMenus.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridControl.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QCloseEvent>
#include <QCursor>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The list's column menu as a Qt menu: separators, captions with their accelerators, disabled items.
int popColumnMenu(const QVector<KGUI_ListEditMenus::Item>& items)
{
    QMenu menu;
    menu.setObjectName(QStringLiteral("Menu_Sort"));
    QList<QAction*> actions;
    for (const KGUI_ListEditMenus::Item& item : items) {
        QAction* action = item.separator() ? menu.addSeparator() : menu.addAction(item.caption);
        action->setObjectName(item.name);
        action->setEnabled(item.enabled);
        actions << action;
    }
    // Separators are counted too, so the result is a position in items: with A, a separator and B,
    // choosing B gives 2. A menu closed without a choice gives -1.
    return int(actions.indexOf(menu.exec(QCursor::pos())));
}

}  // namespace

frmListView::frmListView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmListView"));
    setFont(QFont(QStringLiteral("Arial"), 8));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grid_ = new SSDBGridWidget(QStringLiteral("Grid"), this);
    layout->addWidget(grid_);
    ctlObject_ = KGUI_ListEdit::create();
    ctlObject_->Initialise(grid_->grid());
    KGUI_ListEditMenus::setPopper(popColumnMenu);

    // The user may move columns; the list keeps their order for its layout and gives it back after
    // every Show, when the grid has rebuilt its columns.
    QHeaderView* header = grid_->horizontalHeader();
    header->setSectionsMovable(true);
    connect(header, &QHeaderView::sectionMoved, this, [this] { ctlObject_->setColumnOrder(columnOrder()); });
    ctlObject_->setColumnOrderView([this](const QVector<int>& order) { applyColumnOrder(order); });
}

frmListView::~frmListView()
{
    // The callback captures this window, and the list object is shared and may outlive it, so the
    // callback goes first. The grid is a child widget and still exists while Disconnect runs.
    ctlObject_->setColumnOrderView(nullptr);
    ctlObject_->Disconnect();
}

QVector<int> frmListView::columnOrder() const
{
    const QHeaderView* header = grid_->horizontalHeader();
    QVector<int> order;
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        // Logical 0 and sections beyond the data columns are left out: with two data columns, a
        // header showing 0, 3, 1, 2 gives 1, 2.
        if (logical >= 1 && logical <= ctlObject_->DataColumns())
            order << logical;
    }
    return order;
}

void frmListView::applyColumnOrder(const QVector<int>& order)
{
    QHeaderView* header = grid_->horizontalHeader();
    // Without the blocker each move would emit sectionMoved and hand the list a half-arranged
    // order.
    const QSignalBlocker block(header);
    if (order.isEmpty()) {
        // The natural order.
        for (int logical = 0; logical < header->count(); ++logical)
            if (header->visualIndex(logical) != logical)
                header->moveSection(header->visualIndex(logical), logical);
        return;
    }
    int place = 1;  // visual 0 keeps the hidden key column
    // Sections not named end up behind the named ones: from 0 1 2 3, the order 3, 1 gives 0 3 1 2.
    // Numbers the header lacks are skipped without using up a place.
    for (int logical : order) {
        if (logical < 1 || logical >= header->count())
            continue;
        const int from = header->visualIndex(logical);
        if (from != place)
            header->moveSection(from, place);
        ++place;
    }
}

void frmListView::fitToColumns()
{
    // A window that opens small shows the columns of its layout and some rows, within the work area.
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    QWidget* frame = sub ? static_cast<QWidget*>(sub) : this;
    QSize room = frame->screen() ? frame->screen()->availableSize() : QSize(1024, 768);
    if (sub && sub->mdiArea())
        room = sub->mdiArea()->viewport()->size();
    const int extraW = frame->width() - width();
    const int extraH = frame->height() - height();
    const int w = int(ctlObject_->PreferredWidth() / 15.0) + extraW;
    const int h = int(ctlObject_->PreferredHeight(std::clamp(int(ctlObject_->RecordCount()), 8, 20)) / 15.0) + extraH;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow: a room 200 wide still gives a window of 240.
    frame->resize(std::clamp(w, 240, std::max(240, room.width())), std::clamp(h, 120, std::max(120, room.height())));
    sized_ = true;
}

QString frmListView::TitleStr() const { return ctlObject_->TitleStr; }

void frmListView::setTitleStr(const QString& title)
{
    ctlObject_->TitleStr = title;
    setWindowTitle(title);
}

void frmListView::ShowEnquiry(const std::shared_ptr<OP_Description>& description)
{
    ctlObject_->Show(description);
    if (ctlObject_->TitleStr.trimmed().isEmpty() && description)
        setWindowTitle(OP_Lib::OP_GetCaption(description));
    // Later enquiries keep the size the user has chosen; one without data columns leaves the
    // fitting to the next.
    if (!sized_ && ctlObject_->DataColumns() > 0)
        fitToColumns();
}

void frmListView::closeEvent(QCloseEvent* event)
{
    // A row that cannot be written keeps the window open.
    if (!grid_->control().closeRequested()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
