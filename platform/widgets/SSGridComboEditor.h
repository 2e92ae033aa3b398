// The editor of a drop-down list cell: an editable combo box that tells the grid when its list opens
// (so the list can be filled first) and when it closes.
#pragma once

#include <QComboBox>

class SSDBGridControl;

class SSGridComboEditor : public QComboBox {
    Q_OBJECT
public:
    SSGridComboEditor(SSDBGridControl* control, QWidget* parent);

    void showPopup() override;
    void hidePopup() override;
    // Opens or closes the list as the grid's code asks, without telling the grid again.
    void setPopupOpen(bool open);

private:
    void notifyClosed();

    SSDBGridControl* control_;
    bool quiet_ = false;
    bool open_ = false;
    int chosen_ = -1;  // the entry picked while the list was open
};
