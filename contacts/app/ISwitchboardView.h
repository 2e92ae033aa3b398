// What the home screen's presenter needs of its window: the department column (captions, pictures,
// visibility, the selected one), the title, the numbered command buttons of one department, showing
// the window, and the two companion windows it unloads or shows. The Qt window implements it; tests
// script one.
#pragma once

#include <QString>
#include <QVector>

namespace Clientbook {

// One slot of the command panel of a department, as the presenter lays it out.
struct SwitchboardButton {
    int index = 0;              // element index of Command, lblCommand and cmdHelp
    QString label;              // lblCommand's caption (a heading carries blanks around it)
    bool labelVisible = true;
    double labelPoints = 12;    // 14 for a heading
    bool heading = false;       // a section heading: the button is hidden and a line drawn
    QString caption;            // the button's caption ("&1" .. "&9", "10", ...)
    bool labelKey = false;      // from the tenth button on the label holds the button's access key
    QString tag;                // the menu item the button runs
    bool helpVisible = false;
    QString helpTag;            // the HelpId the help button passes to "HelpContext"
};

class ISwitchboardView {
public:
    virtual ~ISwitchboardView() = default;
    virtual void setNotice(const QString& text) = 0;
    // Department i (1 to 9): its label's caption and its title (the label's tag).
    virtual void setDepartment(int i, const QString& caption, const QString& title) = 0;
    // Loads the picture of department i from a file already checked to lie in the program folder;
    // false when the file is not a readable image (the picture stays as it was).
    virtual bool setDepartmentPicture(int i, const QString& path) = 0;
    virtual void setDepartmentVisible(int i, bool visible) = 0;
    // Department number whose picture and label carry a border; the others none.
    virtual void setSelectedDepartment(int i) = 0;
    // lblTitle and its shadow.
    virtual void setTitle(const QString& title) = 0;
    // Replaces the command panel's buttons, labels, help buttons and heading lines.
    virtual void showCommands(const QVector<SwitchboardButton>& buttons) = 0;
    virtual bool isShown() const = 0;
    // Shows the window as a maximised child of the main window's document area.
    virtual void showMaximised() = 0;
    // The welcome window, in the bottom right corner of the main window, shown without waiting.
    virtual void showWelcome() = 0;
    virtual void unloadWelcome() = 0;
    virtual void unloadSwitchboard2() = 0;
    // The access keys the window's surroundings already give while it is active (the menu bar's), in
    // upper case; the buttons' labels take other ones.
    virtual QString takenAccessKeys() const { return QString(); }
};

}  // namespace Clientbook
