// The yes/no dialog "Select value": option buttons opt_Yes ("Yes/True") and Opt_No ("No/False"). OK
// sets OK_Pressed, Cancel clears it; both hide the dialog. The caller sets the options before showing
// it and reads OK_Pressed and the "Yes/True" option afterwards.
#pragma once

#include <QDialog>

class QPushButton;
class QRadioButton;

class frmSelectBoolean : public QDialog {
    Q_OBJECT
public:
    explicit frmSelectBoolean(QWidget* parent = nullptr);

    bool OK_Pressed = false;
    QRadioButton* opt_Yes;
    QRadioButton* Opt_No;
    QPushButton* CommandOK;
    QPushButton* CommandCancel;

    void CloseMe() { hide(); }

protected:
    void reject() override
    {
        OK_Pressed = false;
        CloseMe();
    }
};
