// The launcher's splash window: title, edition, version and legal notice.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;

class frmSplash : public QDialog {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

    // The labels are children of Frame1 and Frame1 is a child of the dialog, so Qt deletes them
    // with it; these pointers own nothing.
    QLabel* lblTitle = nullptr;
    QLabel* lblTitle_Shadow = nullptr;
    QLabel* lblEdition = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCopyright = nullptr;
    QFrame* Frame1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
