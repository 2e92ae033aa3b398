// The shell's multiple-document main window with its named menus and dynamic menu arrays.
#pragma once

#include <QMainWindow>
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
    // Names of the eighteen dynamic menu arrays.
    static const QStringList& dynamicArrays();

    // Where dynamic menu tags go (the command handler); the shell sets it once the framework is up.
    std::function<void(const QString& command, const QString& parameter)> sendCommand;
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

    QMdiArea* mdi_ = nullptr;
    bool unloading_ = false;
};
