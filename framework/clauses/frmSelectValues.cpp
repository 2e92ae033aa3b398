/*
 * Hosts a clause control created by name and drives it through CallByName on its handle, so the
 * picker need not know the control's class. SetParam comes first: it creates the control, hands
 * over the offer and then the current value, fits the dialog and subscribes to double clicks. The
 * OK button and a double click both run CommandOK_Click, which keeps a copy of the control's
 * DataSelected for the caller. Unload ends the subscription and empties the control, and must run
 * while the control still exists.
 */
#include "framework/clauses/frmSelectValues.h"
#include "common/Proc.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_List.h"
#include "framework/clauses/Edit_ClauseHandle.h"
#include "framework/clauses/Edit_ClausePresenter.h"
#include "framework/clauses/Edit_ClauseWidgets.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_Application.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Notification.h"
#include <QPushButton>
#include <QResizeEvent>

using W = Edit_ClauseWidgets;

namespace {

const QString kSelectValuesSource = QStringLiteral("frmSelectValues::SetParam");

QFont pickerButtonFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(8.25);
    f.setBold(true);
    return f;
}

// A choice counts as blank when its text is blank or it is a list of nothing.
bool pickerBlank(const OP_ExpressionPtr& value)
{
    if (!value)
        return true;
    // Tested apart from the text below, so that the answer does not depend on how an empty list
    // prints itself.
    if (const auto list = std::dynamic_pointer_cast<OP_List>(value); list && (!list->Arguments() || list->Arguments()->Count() == 0))
        return true;
    return Proc::IsBlank(rt::Variant(value->toString()));
}

}  // namespace

frmSelectValues::frmSelectValues(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectValues"));
    setProperty("controlType", QStringLiteral("frmSelectValues"));
    setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint & ~Qt::WindowContextHelpButtonHint);
    QString caption = QStringLiteral("Select values");
    // A failing translation leaves the English caption in place, because caption is assigned only
    // when the call returns.
    rt::tryRun([&] { caption = QX_Lib2::TranslateString(caption); });
    setWindowTitle(caption);
    const FrameworkState& fs = FrameworkState::instance();
    QFont standard(fs.StdFontName);
    if (fs.StdFontSize > 0)
        standard.setPointSize(fs.StdFontSize);
    setFont(standard);
    resize(W::px(8310), W::px(4725));

    CommandOK = new QPushButton(QStringLiteral("&OK"), this);
    CommandOK->setObjectName(QStringLiteral("CommandOK"));
    CommandOK->setFont(pickerButtonFont());
    W::place(CommandOK, 2880, 4080, 1215, 375);
    CommandCancel = new QPushButton(QStringLiteral("Cancel"), this);
    CommandCancel->setObjectName(QStringLiteral("CommandCancel"));
    CommandCancel->setFont(pickerButtonFont());
    W::place(CommandCancel, 4440, 4080, 1335, 375);
    // Push buttons in a QDialog are auto-default, so Return pressed in the hosted control could
    // click one of them. Turning this off leaves the key to the control.
    CommandOK->setAutoDefault(false);
    CommandCancel->setAutoDefault(false);
    connect(CommandOK, &QPushButton::clicked, this, [this] { CommandOK_Click(); });
    connect(CommandCancel, &QPushButton::clicked, this, [this] { CommandCancel_Click(); });
}

// Runs before the base class deletes the child widgets, so the hosted control can still be told to
// empty itself. After an explicit Unload the call does nothing.
frmSelectValues::~frmSelectValues() { Unload(); }

QWidget* frmSelectValues::Ctl1() const { return control_ ? control_->control() : nullptr; }

void frmSelectValues::SetParam(const rt::Variant& values, const QString& typeName, const OP_ExpressionPtr& selectFrom,
                               const QString& selectType)
{
    // 1. The control, by the library's identifier and the type name.
    const QString id = QStringLiteral("Orvo2.Edit_") + typeName;
    // The type name "ListOfValues" gives "Orvo2.Edit_ListOfValues". An object that is not an
    // Edit_ClauseHandle becomes null in the cast and ends in the same error as a handle without a
    // widget.
    control_ = std::dynamic_pointer_cast<Edit_ClauseHandle>(rt::ComponentRegistry::instance().create(id));
    QWidget* ctl = Ctl1();
    if (!ctl)
        rt::raise(rt::errCannotCreate, kSelectValuesSource, QStringLiteral("Cannot create ") + id);
    // The dialog becomes the widget's Qt parent. Reparenting also hides a widget, which is why it
    // is shown explicitly further down.
    ctl->setParent(this);
    ctl->setObjectName(QStringLiteral("Ctl1"));
    ctl->move(W::px(100), W::px(100));

    // 2. Font, select type, shown first in the tab order.
    const auto handle = std::static_pointer_cast<rt::Object>(control_);
    // Errors in these steps are ignored: a control that does not take a select type can still
    // offer its values.
    rt::runIgnoringErrors({
        [&] { rt::CallByName(handle, QStringLiteral("SelectType"), rt::CallType::Let, {rt::Variant(selectType)}); },
        [&] { ctl->show(); },
        [&] {
            // The control needs a focus policy of its own before the tab order and the focus
            // request below can have an effect on it.
            ctl->setFocusPolicy(Qt::StrongFocus);
            setTabOrder(ctl, CommandOK);
            setTabOrder(CommandOK, CommandCancel);
            // The dialog opens with the focus in the control (its list), ready for the arrows and Return.
            ctl->setFocus(Qt::OtherFocusReason);
        },
    });

    // 3. The offer, then the current value; failures go to the caller.
    rt::CallByName(handle, QStringLiteral("DataDisplayed"), rt::CallType::Set, {Edit_ClausePresenter::variantOf(selectFrom)});
    // Only an object is passed on as the current value; a plain text or number counts as no
    // selection.
    rt::Variant current = values.isObject() ? values : rt::Variant::nothing();
    rt::CallByName(handle, QStringLiteral("DataSelected"), rt::CallType::Set, {current});

    // 4. The dialog fits the control.
    resize(ctl->width() + W::px(200), ctl->height() + W::px(500) + CommandOK->height());
    // Called directly because a resize to the size the dialog already has brings no resize event,
    // and a hidden window gets its event only when shown. The margins added above are those layOut
    // takes off again, so the control keeps its own size apart from rounding.
    layOut();

    // 5. Double clicks in the control act as OK.
    releaseDch();
    // A control without a notification, or with one of another type, leaves dch_ null. The picker
    // then still works through its buttons.
    rt::tryRun([&] {
        dch_ = std::dynamic_pointer_cast<KGUI_Notification>(
            rt::CallByName(handle, QStringLiteral("Notification"), rt::CallType::Get).toObject());
    });
    // The callback holds a bare this, so the connection must be cut before the dialog is
    // destroyed; Unload sees to that.
    if (dch_)
        dchConnection_ = dch_->DblClick.connect([this] { CommandOK_Click(); });
}

void frmSelectValues::CommandOK_Click()
{
    // This runs from a button's signal, and exceptions must not travel through Qt's event
    // dispatch. An error while the value is read therefore ends here and leaves the dialog open.
    try {
        if (!control_)
            return;
        const OP_ExpressionPtr chosen = Edit_ClausePresenter::expressionOf(
            rt::CallByName(std::static_pointer_cast<rt::Object>(control_), QStringLiteral("DataSelected"), rt::CallType::Get));
        // A null value counts as blank too, so chosen can be used without a further check below.
        if (pickerBlank(chosen)) {
            KGUI_Application::ShowMessage(QStringLiteral("Please select a non-blank value"), 0);
            return;
        }
        okPressed_ = true;
        param_ = chosen->Copy();
        // The double-click link goes only once the choice is taken.
        releaseDch();
        hide();
    } catch (...) {
    }
}

void frmSelectValues::CommandCancel_Click() { hide(); }

// Escape and the window's close button arrive here and take the same way as the Cancel button.
void frmSelectValues::reject() { CommandCancel_Click(); }

// Called before a new subscription, after a successful OK and on Unload. Once an OK has released
// the link, double clicks count again only after another SetParam.
void frmSelectValues::releaseDch()
{
    dchConnection_.disconnect();
    dch_.reset();
}

void frmSelectValues::Unload()
{
    if (unloaded_)
        return;
    // Set before the work starts, so that a repeated or nested call returns at once.
    unloaded_ = true;
    releaseDch();
    // The list control's controller lets go of its grid.
    if (control_)
        rt::tryRun([&] {
            // Guarded by tryRun because the destructor also comes this way, and an exception
            // leaving a destructor ends the program.
            rt::CallByName(std::static_pointer_cast<rt::Object>(control_), QStringLiteral("DataDisplayed"), rt::CallType::Set,
                           {rt::Variant::nothing()});
        });
}

void frmSelectValues::layOut()
{
    // The constructor resizes the dialog before it makes the buttons, so a layout request must be
    // able to pass with none there.
    if (!CommandOK)
        return;
    // tw turns pixels into the units that place expects. With w 8310, h 4725 and an OK button of
    // 1215 by 375, the control gets 8110 by 3850 and ends at 3950. OK starts at 4155 - 100 - 1215
    // = 2840 and Cancel at 4255, which leaves 200 between them, and both have their top at 4150.
    const double w = W::tw(width()), h = W::tw(height());
    const double okH = W::tw(CommandOK->height()), okW = W::tw(CommandOK->width());
    rt::runIgnoringErrors({
        [&] {
            // Before SetParam there is no control, and just the buttons are placed.
            if (QWidget* ctl = Ctl1())
                W::place(ctl, 100, 100, w - 200, h - 500 - okH);
        },
        [&] { W::place(CommandOK, w / 2 - 100 - okW, h - okH - 200, okW, okH); },
        [&] { W::place(CommandCancel, w / 2 + 100, h - okH - 200, W::tw(CommandCancel->width()), okH); },
    });
}

void frmSelectValues::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layOut();
}
