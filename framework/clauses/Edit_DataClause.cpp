/*
 * Adds the record type box and the Insert and Edit buttons to the field chooser, and shows the
 * expression dialog. A button click goes to the presenter, which calls back into askExpression for
 * the text, again after each failed attempt, until the text is accepted or the dialog is
 * cancelled. The buttons are placed from the positions the base class gives its lists and its Up
 * button.
 */
#include "framework/clauses/Edit_DataClause.h"
#include "framework/clauses/Edit_ClauseWidgets.h"
#include "framework/clauses/Edit_DataClausePresenter.h"
#include "framework/clauses/frmEditExpression.h"
#include "framework/core/KGUI_Dialogs.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/SSDBComboWidget.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

using W = Edit_ClauseWidgets;

Edit_DataClause::Edit_DataClause(QWidget* parent) : Edit_FieldsClauseWidget(QStringLiteral("Edit_DataClause"), 600, parent)
{
    label_ = new QLabel(QStringLiteral("Listing of:"), this);
    label_->setObjectName(QStringLiteral("Label1"));
    W::place(label_, 100, 150, 1000, 285);
    cmbEntities_ = new SSDBComboWidget(QStringLiteral("cmbEntities"), this);
    cmbEntities_->setToolTip(QStringLiteral("Selects the type of records to list"));
    W::place(cmbEntities_, 1200, 100, 3000, 375);
    cmdInsert_ = new QPushButton(QStringLiteral("&Insert"), this);
    cmdInsert_->setObjectName(QStringLiteral("cmdInsert"));
    cmdInsert_->setToolTip(QStringLiteral("Allows you to type in an expression"));
    cmdEdit_ = new QPushButton(QStringLiteral("&Edit"), this);
    cmdEdit_->setObjectName(QStringLiteral("cmdEdit"));
    cmdEdit_->setToolTip(QStringLiteral("Modifies the expression in the right panel"));
    // The position is provisional, as layOut moves both buttons; the size stays, 975 by 375 twips
    // being 65 by 25 pixels. Without autoDefault, Enter in a surrounding dialog does not press
    // them.
    for (QPushButton* b : {cmdInsert_, cmdEdit_}) {
        b->setAutoDefault(false);
        W::place(b, 0, 0, 975, 375);
    }

    // The record type comes first, then the lists; Insert and Edit close the round.
    setTabChain({cmbEntities_, lst_, lstSelected_, include_, exclude_, up_, down_, cmdInsert_, cmdEdit_});

    presenter_ = Edit_DataClausePresenter::create(chooserControls(), cmbEntities_->combo());
    QPointer<Edit_DataClause> self(this);
    // The presenter is shared and may outlive the widget; a widget that is gone answers false,
    // which the presenter takes as Cancel.
    presenter_->setExpressionDialog([self](QString& text, int faultAt) { return self && self->askExpression(text, faultAt); });
    presenter_->setBeeper([] { QApplication::beep(); });
    // The click handlers hold the presenter weakly, so the connections do not keep it alive; the
    // lock holds it for the whole of a click, modal dialog included.
    std::weak_ptr<Edit_DataClausePresenter> weak = presenter_;
    connect(cmdInsert_, &QPushButton::clicked, this, [weak] {
        if (const auto p = weak.lock())
            p->EditExpression(true);
    });
    connect(cmdEdit_, &QPushButton::clicked, this, [weak] {
        if (const auto p = weak.lock())
            p->EditExpression(false);
    });
    attach(presenter_);
}

bool Edit_DataClause::askExpression(QString& text, int faultAt)
{
    auto* dialog = new frmEditExpression(window());
    // The dialog belongs to the window and may be destroyed while it is shown modal; the guard
    // then turns null and the result counts as Cancel.
    QPointer<frmEditExpression> guard(dialog);
    dialog->setExpression(text, faultAt);
    dialog->OK_Pressed = false;
    KGUI_Dialogs::ShowDialog(KGUI_QtWindow::create(dialog), true);
    const bool ok = guard && guard->OK_Pressed;
    // Only OK writes to text, so Cancel leaves the caller's text as it was.
    if (ok)
        text = guard->txtExpr->toPlainText();
    if (guard)
        guard->deleteLater();
    return ok;
}

void Edit_DataClause::layOut()
{
    // Must come first: the lines below read the list and Up button positions it sets.
    Edit_FieldsClauseWidget::layOut();
    rt::tryRun([&] {
        const double insertW = W::tw(cmdInsert_->width());
        // As the Up button's rule, with the Insert button's own width.
        const double selLeft = W::tw(lstSelected_->x());
        // Insert ends at the middle of the right list and Edit starts 100 twips after it. With the
        // list at 3000 and 2400 wide, Insert (975 wide) starts at 3000 + 1200 - 975 = 3225 and
        // Edit at 4300.
        const double insertLeft = selLeft + W::tw(lstSelected_->width()) / 2 - insertW;
        const double top = W::tw(up_->y()) + W::tw(up_->height()) + 100;
        W::place(cmdInsert_, insertLeft, top, insertW, W::tw(cmdInsert_->height()));
        W::place(cmdEdit_, insertLeft + insertW + 100, top, W::tw(cmdEdit_->width()), W::tw(cmdEdit_->height()));
    });
}
