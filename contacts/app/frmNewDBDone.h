// The welcome window the home screen shows the first time it opens on a database: where to change
// the fields, enter the data or load it. Texts come from NewDBDonePresenter.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace Clientbook {

class frmNewDBDone : public QDialog {
    Q_OBJECT
public:
    explicit frmNewDBDone(QWidget* owner = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* lblEnter;
    QLabel* lblLoad;
    QPushButton* cmdClose;
};

}  // namespace Clientbook
