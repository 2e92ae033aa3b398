// The expression dialog "Edit Expression": one free-text expression in txtExpr. OK sets OK_Pressed
// and hides the dialog; Cancel hides it. The caller fills the box, clears OK_Pressed, shows it modal,
// reads both afterwards and unloads it.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class frmEditExpression : public QDialog {
    Q_OBJECT
public:
    explicit frmEditExpression(QWidget* parent = nullptr);

    bool OK_Pressed = false;
    QPlainTextEdit* txtExpr;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QLabel* Label1;

protected:
    void reject() override { hide(); }
};
