// The small "Tips & Hints" window that explains the next steps while a user report is edited or
// previewed: one label on a light yellow ground, shown without waiting and owned by the home screen.
#pragma once

#include <QDialog>

class QLabel;

namespace Clientbook {

class frmTips2 : public QDialog {
    Q_OBJECT
public:
    explicit frmTips2(QWidget* owner = nullptr);

    QLabel* Label2;

    // Shows the text in the tips window (loading it when needed): the window is sized 400 twips wider
    // and 1000 twips higher than the label and placed beside the window it explains (the active child
    // window of the main window, else the home screen), inside the screen.
    static void Display(const QString& text);
    // Hides the window when it is loaded.
    static void HideTips();
    // The loaded window, or nothing.
    static frmTips2* Current();
};

}  // namespace Clientbook
