/*
 * Makes a tips form on demand over the main window and keeps a pointer that turns null when the
 * form is deleted, so a later Load or Refresh makes a new one.
 */
#include "framework/views/KGUI_TipsWindow.h"
#include "framework/views/frmHelp.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QApplication>


frmHelp* KGUI_TipsWindow::form() const { return qobject_cast<frmHelp*>(form_.data()); }

void KGUI_TipsWindow::Load()
{
    // Widgets need a QApplication, so a program running without one gets no form.
    if (form() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    const KGUI_WindowPtr main = KGUI_Interface::instance().MainWindow();
    form_ = new frmHelp(main ? qobject_cast<QWidget*>(main->qObject()) : nullptr);
}

void KGUI_TipsWindow::Refresh()
{
    Load();
    if (frmHelp* f = form())
        f->Timer1_Timer();
}

void KGUI_TipsWindow::Reposition()
{
    if (frmHelp* f = form())
        f->Reposition();
}
