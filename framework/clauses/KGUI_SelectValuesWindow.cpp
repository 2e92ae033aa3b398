/*
 * Forwards the picker contract to one frmSelectValues held through a QPointer, which becomes null
 * by itself when the dialog is destroyed. The forwarding methods therefore ask form() each time:
 * without a dialog the actions do nothing and the queries answer false, empty or nothing, while
 * SetParam raises. The choice lives in the dialog, so OK_Pressed and Param must be read before
 * Unload.
 */
#include "framework/clauses/KGUI_SelectValuesWindow.h"
#include "datalib/expr/OP_Expression.h"
#include "framework/clauses/frmSelectValues.h"
#include "platform/runtime/RuntimeError.h"
#include <QCoreApplication>

// The dialog gets no parent, so no Qt owner deletes it; Unload or the destructor has to.
KGUI_SelectValuesWindow::KGUI_SelectValuesWindow() : form_(new frmSelectValues) {}

KGUI_SelectValuesWindow::~KGUI_SelectValuesWindow()
{
    // A handle dropped without Unload takes its dialog along.
    if (frmSelectValues* f = form(); f && QCoreApplication::instance()) {
        // deleteLater leaves the deletion to the event loop, so a handle dropped inside one of the
        // dialog's own signal handlers does not destroy the dialog under that handler.
        f->Unload();
        f->hide();
        f->deleteLater();
    }
}

frmSelectValues* KGUI_SelectValuesWindow::form() const { return qobject_cast<frmSelectValues*>(form_.data()); }

QObject* KGUI_SelectValuesWindow::qObject() const { return form_.data(); }

void KGUI_SelectValuesWindow::SetParam(const rt::Variant& values, const QString& typeName,
                                       const OP_ExpressionPtr& selectFrom, const QString& selectType)
{
    frmSelectValues* f = form();
    // Raises instead of returning quietly, because a caller could not otherwise tell an offer that
    // was never made from one the user cancelled.
    if (!f)
        rt::raise(rt::errObjectNotSet, QStringLiteral("frmSelectValues::SetParam"));
    f->SetParam(values, typeName, selectFrom, selectType);
}

bool KGUI_SelectValuesWindow::OK_Pressed() const { return form() && form()->OK_Pressed(); }

rt::Variant KGUI_SelectValuesWindow::Param() const
{
    const OP_ExpressionPtr p = form() ? form()->Param() : nullptr;
    return p ? rt::Variant(std::static_pointer_cast<rt::Object>(p)) : rt::Variant::nothing();
}

bool KGUI_SelectValuesWindow::Visible() const { return form() && form()->isVisible(); }

void KGUI_SelectValuesWindow::Show()
{
    if (frmSelectValues* f = form())
        f->show();
}

void KGUI_SelectValuesWindow::Hide()
{
    if (frmSelectValues* f = form())
        f->hide();
}

QString KGUI_SelectValuesWindow::Caption() const { return form() ? form()->windowTitle() : QString(); }

void KGUI_SelectValuesWindow::setCaption(const QString& caption)
{
    if (frmSelectValues* f = form())
        f->setWindowTitle(caption);
}

bool KGUI_SelectValuesWindow::Enabled() const { return form() && form()->isEnabled(); }

void KGUI_SelectValuesWindow::setEnabled(bool enabled)
{
    if (frmSelectValues* f = form())
        f->setEnabled(enabled);
}

void KGUI_SelectValuesWindow::SetFocus()
{
    if (frmSelectValues* f = form())
        f->setFocus();
}

void KGUI_SelectValuesWindow::Unload()
{
    frmSelectValues* f = form();
    if (!f)
        return;
    // The dialog lets go of its hosted control while both still exist, and is deleted later by the
    // event loop. Clearing the pointer makes form() answer null at once, so a second Unload, or
    // the destructor, finds nothing left to do.
    f->Unload();
    f->hide();
    f->deleteLater();
    form_.clear();
}
