// What the presenter of the home screen's sub-menu window needs of it: its numbered buttons, its
// height, and unloading it. The Qt window implements it; tests script one.
#pragma once

#include <QString>
#include <QVector>

namespace Clientbook {

struct Switchboard2Row {
    QString label;    // lblCommand(k)
    QString caption;  // Command(k): the button's number, "&1" to "&9" with its access key
    QString tag;      // the menu item the button runs
    bool heading = false;  // a section heading ("ShowDelimiter" row): its label, no button
    bool labelKey = false;  // from the tenth button on the label holds the button's access key
};

class ISwitchboard2View {
public:
    virtual ~ISwitchboard2View() = default;
    virtual void showRows(const QVector<Switchboard2Row>& rows) = 0;
    // The window's height in twips.
    virtual void setHeightTwips(int height) = 0;
    virtual void Unload() = 0;
};

}  // namespace Clientbook
