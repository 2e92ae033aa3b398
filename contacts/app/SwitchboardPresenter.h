// The home screen's logic: departments from the menu rows of "Menu_Switchboard" (the framework's
// "MenuRecordSet"), which of them have something to show, the numbered buttons and section headings of
// the selected one, the command a click leaves for the timer, the first-use welcome and the replica
// notice, and the twips layout of both panels.
#pragma once

#include "contacts/app/ISwitchboardView.h"
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace Clientbook {

class SwitchboardPresenter {
public:
    // Departments examined by the enabling pass; only the first nine have controls.
    static constexpr int kDepartments = 12;
    static constexpr int kDepartmentControls = 9;
    static constexpr int kSlots = 30;

    explicit SwitchboardPresenter(ISwitchboardView* view) : view_(view) {}

    void Init();
    void EnableMenus();
    void ShowDepartment(int number);

    // A click on Command(index) with the button's tag: keeps it for the next tick.
    void Command_Click(const QString& tag);
    // The 200 ms tick: runs the command a click left, once.
    void Timer1_Timer();
    // A click on cmdHelp: "HelpContext" with the help id, not again while one runs.
    void cmdHelp_Click(const QString& helpTag);

    QString MenuName(int slot) const { return slot >= 1 && slot <= kSlots ? menuNames_[slot] : QString(); }
    bool DepartmentVisible(int slot) const { return slot >= 1 && slot <= kSlots && visible_[slot]; }
    QString DepartmentCaption(int i) const { return i >= 1 && i <= kDepartmentControls ? captions_[i] : QString(); }
    QString DepartmentTitle(int i) const { return i >= 1 && i <= kDepartmentControls ? titles_[i] : QString(); }
    int DepartmentCount() const { return departmentCount_; }
    int FirstDepartment() const { return firstDepartment_; }
    int SelectedDepartment() const { return selected_; }
    QString PendingCommand() const { return pending_; }
    const QVector<SwitchboardButton>& Buttons() const { return buttons_; }

    // Where the home screen shows a command: the department's caption and the captions of the buttons
    // from the department down to it (a button of the department, then those of the sub-menus that
    // "ShowSwitchboard2" and "ShowSwitchboard3" open, a "cmdExec" button standing for the row it runs).
    struct Place {
        QString department;
        QStringList buttons;
        bool found() const { return !department.isEmpty(); }
    };
    // The place of the first row of "MenuRecordSet" (in its order) whose command and parameters
    // match and that the home screen shows; nothing when none is shown.
    static Place PlaceOf(const std::function<bool(const QString& command, const QString& params)>& matches);

    // The notice and web address the window shows.
    static QString NoticeText();
    static QString WebAddress();

    // The file a department picture is read from: the name taken inside the program folder. Empty
    // when the name is blank, absolute, climbs out with "..", or the file (links resolved) lies
    // outside the folder.
    static QString PictureFile(const QString& programFolder, const QString& name);

    // Layout of the department column in twips, on every resize of the panel.
    struct DepartmentLayout {
        bool valid = false;
        int pitch = 0;
        int pictureSize = 0;
        int firstTop = 0;
    };
    static DepartmentLayout LayoutDepartments(int panelWidth, int panelHeight, int labelHeight, int visibleCount);
    // Visible departments among the non-blank slots from slot 1 up to the first blank one.
    int LaidOutDepartments() const;
    // The step between command buttons: (panel height - top of Command(0) - 900) / buttons, at most
    // 750; 0 when it cannot be computed.
    static int ArrangeStep(int panelHeight, int firstTop, int buttons);

    // One row of "MenuRecordSet" as the home screen reads it, and all of them in their order.
    struct MenuRow {
        QString menu;
        QString menuItem;
        QString caption;
        QString title;
        QString command;
        QString params;
        bool commandNull = true;
        QString helpId;
        QString pictureFile;
    };
    struct MenuRows {
        bool available = false;  // the record set exists
        bool hasHelpId = false;
        bool hasPicture = false;
        QVector<MenuRow> rows;
    };

private:
    void enableMenus(const MenuRows& menu);
    void showDepartment(int number, const MenuRows& menu);

    ISwitchboardView* view_;
    std::array<QString, kSlots + 1> menuNames_{};
    std::array<bool, kSlots + 1> visible_{};
    std::array<QString, kDepartmentControls + 1> captions_{};
    std::array<QString, kDepartmentControls + 1> titles_{};
    int departmentCount_ = 0;
    int firstDepartment_ = 0;
    int selected_ = 0;
    QString pending_;
    bool helpBusy_ = false;
    QVector<SwitchboardButton> buttons_;
};

}  // namespace Clientbook
