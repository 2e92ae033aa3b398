// The home screen's sub-menu window: the rows of one menu as numbered buttons with their captions,
// sized to its rows, owned by the home screen. The logic is the Switchboard2Presenter's.
#pragma once

#include "contacts/app/ISwitchboard2View.h"
#include "contacts/app/Switchboard2Presenter.h"
#include <QDialog>

class QLabel;
class QPushButton;

namespace Clientbook {

class frmSwitchboard2 : public QDialog, public ISwitchboard2View {
    Q_OBJECT
public:
    explicit frmSwitchboard2(QWidget* owner = nullptr);
    ~frmSwitchboard2() override;

    bool Init(QString& menuName, bool closeAfterSelect) { return presenter_.Init(menuName, closeAfterSelect); }
    Switchboard2Presenter& Presenter() { return presenter_; }

    // ---- ISwitchboard2View
    void showRows(const QVector<Switchboard2Row>& rows) override;
    void setHeightTwips(int height) override;
    void Unload() override;

    QLabel* TitleStr;
    QVector<QPushButton*> Command;
    QVector<QLabel*> lblCommand;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Switchboard2Presenter presenter_;
    bool unloaded_ = false;
};

}  // namespace Clientbook
