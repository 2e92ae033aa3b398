// The editor of a drop-down list cell: an editable combo box that tells the grid when its list opens
// (so the list can be filled first) and when it closes. The arrow keys move between rows as in any
// cell; an entry picked is shown selected, so that typing replaces it.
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

protected:
    // Up, Down, Page Up and Page Down without Alt move the grid to another row, as in a plain cell (the
    // combo box would step through its entries); F4 and Alt+Down open the list.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void notifyClosed();

    SSDBGridControl* control_;
    bool quiet_ = false;
    bool open_ = false;
    int chosen_ = -1;  // the entry picked while the list was open
};
