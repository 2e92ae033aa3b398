/*
 * Passes the framework's requests on to the main window, finding menu items by name and element
 * number through element(). The window is held by a guarded pointer, so once it is gone, lookups
 * give empty, false or -1 and the other requests here mostly do nothing. Setters report false when
 * there is no such item. Changes that touch many menus can be wrapped in HoldMenuBarLayout, as
 * setEnabled does.
 */
#include "shell/desktop/MainScreenHandle.h"
#include "shell/desktop/MainScreen.h"
#include "shell/desktop/MenuBarChanges.h"
#include "platform/widgets/MdiChildWindow.h"
#include "platform/zant_gui/KGUI_Interface.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <algorithm>

MainScreenHandle::MainScreenHandle(MainScreen* screen) : KGUI_QtWindow(screen), screen_(screen) {}

void MainScreenHandle::setEnabled(bool enabled)
{
    // Must be taken before the change and live until the method returns; its release lets the menu
    // bar lay out once.
    const std::shared_ptr<void> held = HoldMenuBarLayout();
    KGUI_QtWindow::setEnabled(enabled);
}

void MainScreenHandle::SetFocus()
{
    // The main window takes the focus itself only when FocusFront reports false.
    if (screen_ && !MdiChildWindow::FocusFront(screen_->mdiArea()))
        KGUI_QtWindow::SetFocus();
}

std::shared_ptr<void> MainScreenHandle::HoldMenuBarLayout()
{
    // The caller owns the hold, and layout resumes when the last copy of the pointer goes. A null
    // bar is accepted and holds nothing.
    return std::make_shared<MenuBarChanges>(screen_ ? screen_->menuBar() : nullptr);
}

QAction* MainScreenHandle::element(const QString& name, int index) const
{
    // An empty name is turned away here and never reaches the search by name.
    return screen_ && !name.isEmpty() ? screen_->itemNamed(name, index) : nullptr;
}

int MainScreenHandle::UBound(const QString& arrayName) const { return screen_ ? screen_->ubound(arrayName) : -1; }

bool MainScreenHandle::LoadElement(const QString& arrayName, int index)
{
    // False covers a missing array, a number already in use and a number of 0 or below.
    return screen_ && screen_->loadElement(arrayName, index) != nullptr;
}

void MainScreenHandle::UnloadElement(const QString& arrayName, int index)
{
    if (screen_)
        screen_->unloadElement(arrayName, index);
}

QString MainScreenHandle::ElementCaption(const QString& name, int index) const
{
    const QAction* a = element(name, index);
    return a ? a->text() : QString();
}

bool MainScreenHandle::setElementCaption(const QString& name, int index, const QString& caption)
{
    QAction* a = element(name, index);
    if (!a)
        return false;
    a->setText(caption);
    return true;
}

QString MainScreenHandle::ElementTag(const QString& name, int index) const
{
    const QAction* a = element(name, index);
    return a ? a->property("Tag").toString() : QString();
}

bool MainScreenHandle::setElementTag(const QString& name, int index, const QString& tag)
{
    QAction* a = element(name, index);
    if (!a)
        return false;
    // Both copies of the tag are written; a click on an array element sends the "Tag" property, so
    // the new command applies from the next click.
    a->setProperty("Tag", tag);
    a->setData(tag);
    return true;
}

bool MainScreenHandle::ElementVisible(const QString& name, int index) const
{
    const QAction* a = element(name, index);
    // A missing item reads the same as a hidden one.
    return a && a->isVisible();
}

bool MainScreenHandle::setElementVisible(const QString& name, int index, bool visible)
{
    QAction* a = element(name, index);
    if (!a)
        return false;
    a->setVisible(visible);
    return true;
}

bool MainScreenHandle::ElementEnabled(const QString& name, int index) const
{
    const QAction* a = element(name, index);
    return a && a->isEnabled();
}

bool MainScreenHandle::setElementEnabled(const QString& name, int index, bool enabled)
{
    QAction* a = element(name, index);
    if (!a)
        return false;
    a->setEnabled(enabled);
    return true;
}

void MainScreenHandle::Arrange(int arrangement)
{
    QMdiArea* mdi = screen_ ? screen_->mdiArea() : nullptr;
    if (!mdi)
        return;
    if (arrangement == vbCascade) {
        screen_->cascadeWindows();
        return;
    }
    // Horizontal tiling passes true, which puts the strips one above the other. Values other than
    // the three named here change nothing.
    if (arrangement == vbTileHorizontal || arrangement == vbTileVertical)
        screen_->tileWindows(arrangement == vbTileHorizontal);
    // Icons arrange themselves.
}

bool MainScreenHandle::setItemChecked(const QString& itemName, bool checked)
{
    QAction* a = element(itemName, 0);
    if (!a)
        return false;
    // Only a checkable action can show a tick, so this comes before setting it.
    a->setCheckable(true);
    a->setChecked(checked);
    return true;
}

bool MainScreenHandle::ItemChecked(const QString& itemName) const
{
    const QAction* a = element(itemName, 0);
    return a && a->isChecked();
}

QVector<KGUI_WindowPtr> MainScreenHandle::ChildForms() const
{
    QVector<KGUI_WindowPtr> forms;
    QMdiArea* mdi = screen_ ? screen_->mdiArea() : nullptr;
    if (!mdi)
        return forms;
    QList<QMdiSubWindow*> windows = mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
    // The area lists windows from the least to the most recently activated; reversing puts the
    // latest first.
    std::reverse(windows.begin(), windows.end());
    for (QMdiSubWindow* sub : windows)
        if (sub->widget() && (sub->isVisible() || sub->isMinimized()))
            if (KGUI_WindowPtr form = KGUI_Interface::instance().HandleFor(sub->widget()))
                forms << form;
    return forms;
}

QList<QObject*> MainScreenHandle::childrenNamed(const QString& name) const
{
    // An empty result means the screen made no such item, so the general search takes over.
    if (screen_)
        if (const QList<QAction*> made = screen_->madeItemsNamed(name); !made.isEmpty())
            return QList<QObject*>(made.begin(), made.end());
    return KGUI_QtWindow::childrenNamed(name);
}
