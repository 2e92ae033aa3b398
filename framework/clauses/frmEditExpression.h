// The expression dialog "Edit Expression": one free-text expression in txtExpr. OK sets OK_Pressed
// and hides the dialog; Cancel hides it. The caller fills the box, clears OK_Pressed, shows it modal,
// reads both afterwards and unloads it. Shown again after a syntax error, the box's cursor stands where
// the reading of the text stopped.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class frmEditExpression : public QDialog {
    Q_OBJECT
public:
    explicit frmEditExpression(QWidget* parent = nullptr);

    // Fills the box, the cursor at faultAt (from 0; -1: at the end).
    void setExpression(const QString& text, int faultAt = -1);

    bool OK_Pressed = false;
    QPlainTextEdit* txtExpr;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QLabel* Label1;

protected:
    void reject() override { hide(); }
};
