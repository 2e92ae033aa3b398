// The page chooser of a multi-page window: one check box per page, the first (the common area) always
// ticked and captioned with " (always printed)"; "&OK" and "Cancel" hide the window and say which.
#pragma once

#include "platform/runtime/Collection.h"
#include <QDialog>
#include <QVector>

class QCheckBox;
class QLabel;
class QPushButton;

class frmPrintPages : public QDialog {
    Q_OBJECT
public:
    explicit frmPrintPages(QWidget* parent = nullptr);

    // True after "&OK", false after "Cancel" or a new Initialise.
    bool OK_Pressed = false;

    // One box per page (KGUI_FormPage objects, in order), captioned with the page's caption; boxes of
    // an earlier use beyond the first go.
    void Initialise(const rt::CollectionPtr& pages);
    // The numbers of the ticked boxes, from 1, in order.
    QVector<int> GetPrintPages() const;

    QLabel* Label6;
    QVector<QCheckBox*> chkPage;  // chkPage[0] is box 1
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

private:
    void boxClicked(QCheckBox* box);
};
