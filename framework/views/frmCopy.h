// The copy options dialog: which cells go to the clipboard, with which headings. Shown modal by the
// caller, which may disable boxes that do not apply first, and read through Options() afterwards.
#pragma once

#include "framework/views/KGUI_CopyOptions.h"
#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;

class frmCopy : public QDialog {
    Q_OBJECT
public:
    explicit frmCopy(QWidget* parent = nullptr);

    // True after OK; cleared at load and by Cancel.
    bool OK_Pressed = false;

    // The choices as plain values, and setting them (with which boxes apply) before the dialog shows.
    KGUI_CopyOptions Options() const;
    void setOptions(const KGUI_CopyOptions& options);
    // Shows the dialog modal over owner and gives the choices.
    static KGUI_CopyOptions Ask(QWidget* owner, const KGUI_CopyOptions& options);

    QRadioButton* CopySelected;
    QRadioButton* CopyTable;
    QCheckBox* incColHeading;
    QCheckBox* incFieldNames;
    QCheckBox* IncRowHeading;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void reject() override;
};
