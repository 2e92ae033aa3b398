// Window helpers of the module KGUI_View that work on widgets: the button bar of a window, its texts
// in the user's language, fonts, the footnote label, the open windows, and the window layer's part of
// modal dialogs, pop-up menus, the screen blocker and bound controls (installed by Install).
// Lengths in the old design are twips, 15 to a pixel.
#pragma once

#include "platform/runtime/Collection.h"
#include <QString>
#include <functional>
#include <initializer_list>
#include <utility>

class QFont;
class QLabel;
class QObject;
class QWidget;

class KGUI_ViewWidgets {
public:
    // Fills the window's picture box "PicButtonBar" (the name in any case) with command buttons (KGUI_ViewHelpers::
    // ButtonBarEntries), side by side from the left, each as wide as its bold caption needs; buttons
    // made here before are removed first, buttons of the design stay. A button of the window that
    // already has an entry's name is moved into the bar. Raises 730 when the window has no
    // "PicButtonBar" and 9 beyond 100 entries.
    static void BuildButtonBar(QWidget* window, const QString& menuName, const rt::CollectionPtr& pairs,
                               const rt::CollectionPtr& morePairs, const rt::CollectionPtr& toolTips);
    // The (button name, caption) pairs as BuildButtonBar takes them: names and captions in turn.
    static rt::CollectionPtr ButtonPairs(std::initializer_list<std::pair<const char*, const char*>> pairs);
    // Connects each button of the bar not connected before: a click (unless the interface is busy)
    // goes by the button's name and its "Tag" to the command handler of the process, which offers it to
    // the window first; without a handler to execute. Errors ignored.
    static void WireButtonBar(QWidget* bar, QObject* context, const std::function<void(const QString&, const QString&)>& execute);
    // The window's caption and every label's text through the translation; errors ignored.
    static void TranslateForm(QWidget* window);
    // Family, size, bold and italic.
    static void CopyFont(const QFont& from, QFont& to);
    // Centres the footnote label near the bottom of its window, wrapping it at 80 % of width (twips);
    // an empty label is hidden.
    static void LayoutFootNote(QLabel* label, int widthTwips);
    // Every top-level window, then every child window of the main window's MDI area, each once, keyed
    // by its window identity as text; the items are window handles. Errors ignored.
    static rt::CollectionPtr GetOpenForms();

    // Installs the window layer's parts: modal dialogs owned by the main window, the pop-up menu and
    // beep, the active control of the screen blocker, and bound controls over widgets.
    static void Install();
    // Takes them out again (tests).
    static void Uninstall();
};
