// The shell's multiple-document main window with its named menus and dynamic menu arrays.
#pragma once

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>

class QMdiArea;
class QMenu;
class QAction;

class MainScreen : public QMainWindow {
    Q_OBJECT
public:
    explicit MainScreen(QWidget* parent = nullptr);

    QMdiArea* mdiArea() const { return mdi_; }
    // A menu or menu item by its old name; for an array, element `index` (0 exists from the start).
    QMenu* menuNamed(const QString& name) const;
    QAction* itemNamed(const QString& name, int index = 0) const;
    // The menu items made here under name, in the order they were made; nothing for a name made elsewhere.
    QList<QAction*> madeItemsNamed(const QString& name) const;
    // Names of the eighteen dynamic menu arrays.
    static const QStringList& dynamicArrays();
    // The highest element number of an array (0 for a plain item), -1 when no item has that name.
    int ubound(const QString& name) const;
    // A new hidden element after the array's last one, passing its tag on when clicked; nothing when the
    // array is missing or the element exists.
    QAction* loadElement(const QString& name, int index);
    // Removes an element above 0.
    void unloadElement(const QString& name, int index);

    // Arranges the child windows that are shown and not minimised. Cascade gives each window the same
    // usable size, two thirds of the area (never below the window's least size), each one title bar
    // lower and to the right of the one before. Tiling splits the area into equal strips, one per
    // window (horizontal: one above the other, vertical: side by side); where strips would be smaller
    // than a window's usable size they become a grid. Tiled windows never overlap.
    void cascadeWindows();
    void tileWindows(bool horizontal);
    // Fills the Window menu's list of open windows (after its separator): one item per child window,
    // numbered, the active one checked; choosing one brings that window in front.
    void fillWindowList();

    // Where dynamic menu tags go (the command handler); the shell sets it once the framework is up.
    std::function<void(const QString& command, const QString& parameter)> sendCommand;
    // Asked first on close: the child windows close as their user would; false keeps the program open.
    std::function<bool()> onQueryUnload;
    // Runs on close: ends the session before the program ends.
    std::function<void()> onUnload;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMenus();
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption, bool visible = true,
                     bool enabled = true, const QString& shortcut = QString(), const QString& tag = QString());
    QAction* addArray(QMenu* menu, const QString& name, const QString& caption, bool visible = true,
                      const QString& tag = QString());
    void passTagOnClick(QAction* element);
    // The menu items made here are kept by name, in the order they were made, each with its element
    // number, so that finding one by name and number walks no widgets and reads no properties; a name
    // made elsewhere is searched for among the children.
    struct MadeItem {
        QPointer<QAction> action;
        int index = -1;  // the element's number in its array; -1 for an item that is no array's element
    };
    void remember(QAction* item, int index = -1);
    // Makes a made item element `index` of its array (its "Index" property too, for other readers).
    void setElementIndex(QAction* item, int index);
    // The items of a name with their element numbers (-1: not an array's element).
    QList<MadeItem> elementsNamed(const QString& name) const;

    QHash<QString, QList<MadeItem>> items_;
    QMdiArea* mdi_ = nullptr;
    bool unloading_ = false;
};
