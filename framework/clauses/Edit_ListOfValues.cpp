#include "framework/clauses/Edit_ListOfValues.h"
#include "framework/clauses/Edit_ClauseWidgets.h"
#include "framework/clauses/Edit_ListOfValuesPresenter.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QResizeEvent>

using W = Edit_ClauseWidgets;

Edit_ListOfValues::Edit_ListOfValues(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Edit_ListOfValues"));
    setProperty("controlType", QStringLiteral("Edit_ListOfValues"));
    resize(W::px(5550), W::px(5850));
    lstFrom_ = new SSDBGridWidget(QStringLiteral("LstFrom"), this);
    W::place(lstFrom_, 0, 0, 5415, 5775);
    // The control is its list: the focus given to it goes to the list, and the list is one stop of
    // Tab (the arrows move inside it).
    setFocusProxy(lstFrom_);
    lstFrom_->setTabKeyNavigation(false);
    presenter_ = Edit_ListOfValuesPresenter::create(lstFrom_->grid());
    presenter_->setParentFont(W::parentFontOf(this));
    QPointer<Edit_ListOfValues> self(this);
    presenter_->setLayout([self] {
        if (self)
            self->layOut();
    });
}

Edit_ListOfValues::~Edit_ListOfValues()
{
    if (presenter_)
        presenter_->Release();
}

void Edit_ListOfValues::layOut()
{
    rt::tryRun([&] { W::place(lstFrom_, 0, 0, W::tw(width()), W::tw(height()) - 100); });
}

void Edit_ListOfValues::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}
