/*
 * Carries the wait-window contract over to one frmWait, held through a QPointer that turns null
 * when the window is deleted elsewhere. The forwarding methods fetch the window through form() on
 * each call and, once it is gone, do nothing or answer false or empty text, so callers need no
 * check of their own. Show and ShowModeless both end in ShowOver and differ in where the owner
 * comes from.
 */
#include "framework/views/KGUI_WaitWindow.h"
#include "framework/views/frmWait.h"
#include "platform/runtime/RuntimeError.h"
#include <QCoreApplication>
#include <QWidget>

KGUI_WaitWindow::KGUI_WaitWindow() : form_(new frmWait) {}

KGUI_WaitWindow::~KGUI_WaitWindow()
{
    // A handle dropped without Unload takes its window along; past the application's end there is
    // nothing left to take.
    if (frmWait* f = form(); f && QCoreApplication::instance()) {
        f->hide();
        f->deleteLater();
    }
}

frmWait* KGUI_WaitWindow::form() const { return qobject_cast<frmWait*>(form_.data()); }

QObject* KGUI_WaitWindow::qObject() const { return form_.data(); }

bool KGUI_WaitWindow::Visible() const { return form() && form()->isVisible(); }

void KGUI_WaitWindow::Show()
{
    if (frmWait* f = form())
        f->ShowOver(f->parentWidget());
}

void KGUI_WaitWindow::Hide()
{
    if (frmWait* f = form())
        f->hide();
}

QString KGUI_WaitWindow::Caption() const { return form() ? form()->windowTitle() : QString(); }

void KGUI_WaitWindow::setCaption(const QString& caption)
{
    if (frmWait* f = form())
        f->setWindowTitle(caption);
}

bool KGUI_WaitWindow::Enabled() const { return form() && form()->isEnabled(); }

void KGUI_WaitWindow::setEnabled(bool enabled)
{
    if (frmWait* f = form())
        f->setEnabled(enabled);
}

void KGUI_WaitWindow::setMousePointer(int pointer)
{
    // Stored before the window is looked up, so MousePointer() answers with the last value set
    // even after Unload.
    pointer_ = pointer;
    frmWait* f = form();
    if (!f)
        return;
    if (pointer == vbHourglass)
        f->setCursor(Qt::WaitCursor);
    else if (pointer == vbArrow)
        f->setCursor(Qt::ArrowCursor);
    else
        f->unsetCursor();
}

void KGUI_WaitWindow::SetFocus()
{
    if (frmWait* f = form()) {
        f->activateWindow();
        f->setFocus();
    }
}

void KGUI_WaitWindow::Unload()
{
    if (frmWait* f = form()) {
        f->Unload();
        f->deleteLater();
    }
    // The deletion waits for the event loop; clearing the pointer now makes form() null at once,
    // so later calls and the destructor find no window.
    form_.clear();
}

bool KGUI_WaitWindow::StopProcessing() const { return form() && form()->StopProcessing; }

void KGUI_WaitWindow::setStopProcessing(bool stop)
{
    if (frmWait* f = form())
        f->StopProcessing = stop;
}

void KGUI_WaitWindow::DisplayText(const QString& msg)
{
    if (frmWait* f = form())
        f->DisplayText(msg);
}

QString KGUI_WaitWindow::Text() const { return form() ? form()->Message() : QString(); }

void KGUI_WaitWindow::setCancelVisible(bool visible)
{
    if (frmWait* f = form())
        f->setCancelVisible(visible);
}

void KGUI_WaitWindow::ShowModeless(const KGUI_WindowPtr& owner)
{
    frmWait* f = form();
    if (!f)
        return;
    QWidget* ownerWindow = nullptr;
    // Without an owner null is passed on; an owner that is no widget raises 373 before anything is
    // shown.
    if (owner) {
        ownerWindow = qobject_cast<QWidget*>(owner->qObject());
        if (!ownerWindow)
            rt::raise(373, QStringLiteral("frmWait::Show"),
                      QStringLiteral("The wait window cannot be owned by a window that is not shown on the screen"));
        // The owner may be a widget inside another window, so the top-level window around it is
        // taken.
        ownerWindow = ownerWindow->window();
    }
    f->ShowOver(ownerWindow);
}
