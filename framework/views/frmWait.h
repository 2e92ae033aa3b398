// The wait window: what the system is doing while a long step runs, with a Cancel button (Escape
// presses it) that asks the step to stop. The user cannot close it; the program unloads it. While it
// is loaded the interface object's busy flag is set. Minimising it minimises the main window and puts
// the message into its caption; restoring it brings the main window back.
#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>

class QLabel;
class QPushButton;

class frmWait : public QDialog {
    Q_OBJECT
public:
    // Loads the window (not shown).
    explicit frmWait(QWidget* parent = nullptr);
    ~frmWait() override;

    // True once the user pressed Cancel or Escape; the status services clear and read it.
    bool StopProcessing = false;

    // The message; in the caption too while the window is minimised.
    void DisplayText(const QString& msg);
    QString Message() const;
    // Shows or hides Cancel and the label that explains it.
    void setCancelVisible(bool visible);
    bool CancelVisible() const;
    // Shows the window modeless, centred on its owner (on the screen without one).
    void ShowOver(QWidget* owner);
    // Closes the window for good: the busy flag is cleared and the main window shown and enabled.
    void Unload();
    bool Unloaded() const { return unloaded_; }

    QPushButton* cmdCancel() const { return cmdCancel_; }
    QLabel* LabelStop() const { return LabelStop_; }
    QLabel* Txt() const { return Txt_; }

    // Where Cancel, its label and the message go in a window of the given inner size (all twips): Cancel
    // centred 500 above the bottom, the label centred 100 above it, the message from its own top left
    // down to 100 above the label (above 500 from the bottom when Cancel is hidden), as wide as the
    // window less its left margin twice.
    struct Layout {
        QRect cmdCancel;
        QRect LabelStop;
        QRect Txt;
    };
    static Layout Arrange(QSize window, QSize button, QSize label, QPoint txtTopLeft, bool cancelVisible);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Form_Resize();
    void windowStateChanged();

    QPushButton* cmdCancel_;
    QLabel* LabelStop_;
    QLabel* Txt_;
    bool unloading_ = false;
    bool unloaded_ = false;
};
