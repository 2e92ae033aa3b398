// The home screen: a column of departments (picture and label) on the left and the numbered command
// buttons of the selected department on the right, as a maximised child of the main window's document
// area. The logic is the SwitchboardPresenter's; the window places the controls in twips (15 per
// pixel) and runs a clicked button's command from its 200 ms timer, never inside the click. In a low
// window the buttons get lower and closer together; below a least height the panels' page scrolls,
// so that rows never lie over each other. Its own close box does not close it; the session or the
// program does, and then the quick search bar goes.
#pragma once

#include "contacts/app/ISwitchboardView.h"
#include "contacts/app/SwitchboardPresenter.h"
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;

namespace Clientbook {

class frmNewDBDone;
class frmSwitchboard2;
class SwitchboardWindow;

class frmSwitchboard : public QWidget, public ISwitchboardView {
    Q_OBJECT
public:
    explicit frmSwitchboard(QWidget* parent = nullptr);
    ~frmSwitchboard() override;

    // The loaded home screen, or nothing.
    static frmSwitchboard* Current();
    // The home screen, created (registered with the interface object, inside the main window's
    // document area) when it is not loaded; nothing in a program without windows or main window.
    static frmSwitchboard* Instance();

    // The main window: the shell's "MainScreen" handle, else the interface object's main window.
    static QWidget* MainScreen();

    void Init() { presenter_.Init(); }
    SwitchboardPresenter& Presenter() { return presenter_; }
    std::shared_ptr<SwitchboardWindow> Handle() const { return handle_; }
    // Closes the window for good (the session's and the program's way).
    void Unload();

    // Opens the sub-menu window for menuName (a LIKE pattern), titled and placed at the bottom of the
    // home screen, centred; errors of its Init reach the caller.
    frmSwitchboard2* ShowSwitchboard2(const QString& menuName, bool closeAfterSelect, const QString& title,
                                      const QString& caption);
    frmSwitchboard2* Switchboard2() const;
    frmNewDBDone* Welcome() const;

    // ---- ISwitchboardView
    void setNotice(const QString& text) override;
    void setDepartment(int i, const QString& caption, const QString& title) override;
    bool setDepartmentPicture(int i, const QString& path) override;
    void setDepartmentVisible(int i, bool visible) override;
    void setSelectedDepartment(int i) override;
    void setTitle(const QString& title) override;
    void showCommands(const QVector<SwitchboardButton>& buttons) override;
    bool isShown() const override;
    void showMaximised() override;
    void showWelcome() override;
    void unloadWelcome() override;
    void unloadSwitchboard2() override;
    QString takenAccessKeys() const override;

    QTimer* Timer1;
    QFrame* MainSwitch;
    std::array<QLabel*, 10> Picture{};  // Picture1 .. Picture9 (index 0 unused)
    std::array<QLabel*, 10> Label{};    // Label1 .. Label9
    QFrame* Switch2;
    QFrame* Heading;
    QLabel* lblTitle;
    QLabel* lblTitle_Shadow;
    QLabel* lblURL;
    QLabel* lblNotice;
    QVector<QPushButton*> Command;
    QVector<QPushButton*> cmdHelp;
    QVector<QLabel*> lblCommand;
    QVector<QFrame*> lines;  // "UUU" + index, one per drawn heading (nothing where none)

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrangeWindow();
    void arrangeDepartments();
    void arrangeCommands();
    // The least size of the page on which the panels lie: below it the page scrolls.
    QSize leastPageSize() const;
    void updatePageSize();
    QWidget* mainWidget() const;

    SwitchboardPresenter presenter_;
    std::shared_ptr<SwitchboardWindow> handle_;
    QScrollArea* scroll_ = nullptr;
    QWidget* page_ = nullptr;
    QPointer<frmSwitchboard2> switchboard2_;
    QPointer<frmNewDBDone> welcome_;
    bool unloading_ = false;
};

}  // namespace Clientbook
