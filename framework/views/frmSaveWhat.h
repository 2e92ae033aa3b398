// The save options dialog for an enquiry file: "I will re-use the enquiry with all its parameteres"
// (chosen at first), or "I want to use this enquiry for different:" followed by one check box per
// filter field; the boxes can be ticked only with the second option.
#pragma once

#include "framework/views/KGUI_SaveWhatChoice.h"
#include <QDialog>
#include <QVector>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

class frmSaveWhat : public QDialog {
    Q_OBJECT
public:
    explicit frmSaveWhat(QWidget* parent = nullptr);

    // True after OK.
    bool OKPressed = false;

    // Adds the next element of Param: caption = the field's caption, Tag = the variable's name.
    QCheckBox* AddParam(const QString& caption, const QString& tag);

    // The choices as plain values.
    KGUI_SaveWhatChoice Choice() const;
    // Shows the dialog modal over owner with one box per filter field and gives the choices.
    static KGUI_SaveWhatChoice Ask(QWidget* owner, const QVector<KGUI_SaveWhatChoice::Param>& params);

    QRadioButton* Save_All;
    QRadioButton* Save_WithParams;
    QVector<QCheckBox*> Param;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

private:
    void enableParams();

    QVBoxLayout* params_;
};
