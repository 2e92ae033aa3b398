/*
 * Builds two grids and four buttons and ties them to the presenter's field chooser.
 * chooserControls gives the named objects a presenter is built on; attach then keeps that
 * presenter, connects button clicks and row changes to its chooser and does the first layout. The
 * widget owns a share of the presenter while the connections hold it weakly, so an event that
 * comes after its end does nothing. The Alt+arrow shortcuts go through the buttons' own click and
 * so follow the same path as the mouse.
 */
#include "framework/clauses/Edit_FieldsClauseWidget.h"
#include "framework/clauses/Edit_ClauseWidgets.h"
#include "framework/clauses/Edit_FieldsClausePresenter.h"
#include "framework/core/KGUI_MenuHandler.h"
#include "framework/views/KGUI_SelectFields.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/ButtonKeyFocus.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridControl.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <utility>

using W = Edit_ClauseWidgets;

namespace {

QPushButton* fieldsButton(QWidget* parent, const char* name, const QString& caption, const QString& tip)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    // In a dialog a push button is auto-default unless told otherwise, and Enter could then press
    // it in place of the dialog's own default button.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

Edit_FieldsClauseWidget::Edit_FieldsClauseWidget(const QString& controlType, double listTop, QWidget* parent)
    : QWidget(parent), listTop_(listTop)
{
    setObjectName(controlType);
    setProperty("controlType", controlType);
    resize(W::px(9000), W::px(4500));
    lst_ = new SSDBGridWidget(QStringLiteral("lst"), this);
    lstSelected_ = new SSDBGridWidget(QStringLiteral("lst_Selected"), this);
    include_ = fieldsButton(this, "cmd_Include", QStringLiteral(">"), QStringLiteral("Moves selected fields to the right panel"));
    exclude_ = fieldsButton(this, "cmd_Exclude", QStringLiteral("<"), QStringLiteral("Moves selected fields to the left panel"));
    up_ = fieldsButton(this, "cmd_Up", QStringLiteral("&Up"), QStringLiteral("Moves current record in the right panel up"));
    down_ = fieldsButton(this, "cmd_Down", QStringLiteral("&Down"), QStringLiteral("Moves current record in the right panel down"));
    // Only the sizes matter here: layOut reads them back from the buttons and works out the
    // positions.
    for (QPushButton* b : {include_, exclude_})
        W::place(b, 0, 0, 495, 375);
    for (QPushButton* b : {up_, down_})
        W::place(b, 0, 0, 975, 375);
    // Sized in twips as the lists were designed.
    W::place(lst_, 100, listTop_, 4000, 3000);
    W::place(lstSelected_, 4300, listTop_, 4000, 2000);

    // Each list is one stop of Tab (the arrows move inside it): the available list, the chosen list,
    // then the buttons.
    for (SSDBGridWidget* list : {lst_, lstSelected_})
        list->setTabKeyNavigation(false);
    setTabChain({lst_, lstSelected_, include_, exclude_, up_, down_});
    // ">" and "<" from the keyboard, wherever the focus is in this control: Alt and the arrow that
    // points the way the fields go. The shortcut belongs to this control alone, so that another
    // chooser shown in the same window does not make the keys ambiguous.
    for (auto [button, key] : {std::pair{include_, Qt::Key_Right}, std::pair{exclude_, Qt::Key_Left}}) {
        auto* shortcut = new QShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, key)), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QPointer<QPushButton> guard(button);
        QPointer<SSDBGridWidget> chosen(lstSelected_);
        connect(shortcut, &QShortcut::activated, this, [guard, chosen] {
            // Checked before the focus is moved, so that the keys do not end an edit in the chosen
            // list when the button could not act anyway.
            if (!guard || !guard->isVisible() || !guard->isEnabled())
                return;
            // A name being typed into the chosen list is given up first, as a click on the button
            // gives it up; where the cell keeps the focus the press is dropped.
            if (chosen && chosen->control().editorOpen() && !ButtonKeyFocus::TakeFocus(guard))
                return;
            // Taking the focus ends the cell edit and may run other code, so the button is checked
            // once more before it is used.
            if (guard)
                guard->click();
        });
    }
}

Edit_FieldsClauseWidget::~Edit_FieldsClauseWidget()
{
    // Releases the chooser now, even if someone else still holds the presenter, and while the
    // grids and buttons still exist: QWidget deletes the children only after this body.
    if (fieldsPresenter_)
        fieldsPresenter_->Disconnect();
}

// Searches all descendants by object name, so buttons added by a subclass are found too; null when
// none matches.
QPushButton* Edit_FieldsClauseWidget::button(const QString& name) const { return findChild<QPushButton*>(name); }

void Edit_FieldsClauseWidget::setTabChain(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        // A null entry is skipped and its neighbours are linked to each other: {a, null, c} gives
        // a, then c.
        if (previous && w)
            setTabOrder(previous, w);
        if (w)
            previous = w;
    }
}

rt::CollectionPtr Edit_FieldsClauseWidget::chooserControls() const
{
    auto controls = rt::Collection::create();
    controls->Add(rt::Variant(std::static_pointer_cast<rt::Object>(lst_->grid())), QStringLiteral("lst"));
    controls->Add(rt::Variant(std::static_pointer_cast<rt::Object>(lstSelected_->grid())), QStringLiteral("lst_Selected"));
    // The buttons go in as plain objects that only make their names known; the clicks reach the
    // chooser through the connections made in attach.
    for (QPushButton* b : {include_, exclude_, up_, down_})
        controls->Add(rt::Variant(std::make_shared<rt::Object>()), b->objectName());
    return controls;
}

void Edit_FieldsClauseWidget::attach(std::shared_ptr<Edit_FieldsClausePresenter> presenter)
{
    // Call once, with a presenter that is not null: it is used at once, and a further call would
    // add a second set of connections to the same buttons.
    fieldsPresenter_ = std::move(presenter);
    fieldsPresenter_->setParentFont(W::parentFontOf(this));
    std::weak_ptr<Edit_FieldsClausePresenter> weak = fieldsPresenter_;
    for (QPushButton* b : {include_, exclude_, up_, down_}) {
        const QString name = b->objectName();
        connect(b, &QPushButton::clicked, this, [weak, name] {
            const auto p = weak.lock();
            const auto chooser = p ? p->chooser() : nullptr;
            // The handler is looked up at each click, not kept, because the chooser is gone after
            // Disconnect; with no chooser or no handler for the name the click is ignored.
            if (const auto handler = chooser ? chooser->ButtonHandler(name) : nullptr)
                handler->Click(QString());
        });
    }
    // The lists' tips follow the field of their current row.
    for (SSDBGridWidget* list : {lst_, lstSelected_}) {
        const QString name = list->objectName();
        QPointer<SSDBGridWidget> guard(list);
        // The grid is a shared object that the presenter may hold as well, so it can outlive its
        // widget; hence the guard beside the weak presenter.
        list->grid()->RowColChange.connect([weak, guard, name](const rt::Variant&, int) {
            const auto p = weak.lock();
            if (guard && p && p->chooser())
                rt::tryRun([&] { guard->setToolTip(p->chooser()->ToolTipText(name)); });
        });
    }
    layOut();
}

void Edit_FieldsClauseWidget::layOut()
{
    const double w = W::tw(width()), h = W::tw(height());
    rt::runIgnoringErrors({
        [&] {
            // The width is split into two equal lists with margins and a gap of 100 twips. With w
            // = 9000 each list is 4350 wide: the first starts at 100, the second at 4550 and ends
            // at 8900.
            const double listW = (w - 100) / 2 - 100;
            const double listH = h - listTop_ - 100;
            W::place(lst_, 100, listTop_, listW, listH);
            const double selH = listH - listTop_ + listTop_ - 1000;
            W::place(lstSelected_, listW + 200, listTop_, listW, selH);
            const double selLeft = listW + 200;
            // The chosen list is 1000 twips shorter than the available one to make room for the
            // buttons: a gap of 100, "&gt;" of 375, a gap of 100 and "&lt;" of 375 take 950. With
            // h = 4500 and listTop_ = 400, selH is 3000, ">" stands at 3500 and "<" at 3975.
            const double includeTop = listTop_ + selH + 100;
            W::place(include_, selLeft, includeTop, W::tw(include_->width()), W::tw(include_->height()));
            W::place(exclude_, selLeft, includeTop + W::tw(include_->height()) + 100, W::tw(exclude_->width()),
                     W::tw(exclude_->height()));
            // Up ends at the middle of the chosen list and Down starts 100 further right. With w =
            // 9000 Up runs from 5750 to 6725 and Down starts at 6825, clear of ">", which ends at
            // 5045.
            const double upLeft = selLeft + listW / 2 - W::tw(up_->width());
            W::place(up_, upLeft, includeTop, W::tw(up_->width()), W::tw(up_->height()));
            W::place(down_, upLeft + W::tw(up_->width()) + 100, includeTop, W::tw(down_->width()), W::tw(down_->height()));
        },
    });
}

void Edit_FieldsClauseWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A virtual call, so a subclass that overrides layOut has its own controls moved on each
    // resize as well.
    layOut();
}
