// The layout dialog of a details window ("Specify layout parameters"): the number of columns to
// arrange the fields into and the share of the window's height given to the common area.
#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QPushButton;

class frmDetails2Layout : public QDialog {
    Q_OBJECT
public:
    explicit frmDetails2Layout(QWidget* parent = nullptr);

    // Fills the lists (1 to 5 columns; 10 % to 95 % in steps of 5, or of 10 when tensOnly) and shows
    // the present values; the share is offered only when hasSubLists.
    void Fill(int columnCount, double commonAreaShare, bool hasSubLists, bool tensOnly = false);

    QComboBox* cmbColumns() const { return cmbColumns_; }
    QComboBox* cmbSplit() const { return cmbSplit_; }
    QPushButton* cmdOK() const { return cmdOK_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }

    // "&Save" was pressed.
    bool OK_Pressed = false;

    // Asks for a window's layout: one dialog at a time (an earlier one left open goes), owned by the
    // main window (else by fallbackOwner), filled by fill and run by runner (tests) or modally. Gives
    // the chosen columns and share texts when "&Save" was pressed.
    static bool Ask(QWidget* fallbackOwner, const std::function<void(frmDetails2Layout&)>& fill,
                    const std::function<void(frmDetails2Layout&)>& runner, QString& columnsText, QString& splitText);

private:
    QComboBox* cmbColumns_;
    QComboBox* cmbSplit_;
    QPushButton* cmdOK_;
    QPushButton* cmdCancel_;
};
