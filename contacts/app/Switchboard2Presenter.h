// The logic of the home screen's sub-menu window (frmSwitchboard2): the rows of one menu read from
// ZuRez_Menus, one numbered button each, the window's height to fit them, and a click that closes
// the open parameter windows and runs the row by name.
#pragma once

#include "contacts/app/ISwitchboard2View.h"
#include <QString>

namespace Clientbook {

class Switchboard2Presenter {
public:
    explicit Switchboard2Presenter(ISwitchboard2View* view) : view_(view) {}

    // Reads the rows of menuName (a LIKE pattern) and shows them; menuName is cleared once read.
    // False when the database gives no record set. Errors reach the caller.
    bool Init(QString& menuName, bool closeAfterSelect);
    // Executes "cmdClose" and "cmdCloseParmScreen", unloads the window when it closes after a choice,
    // then executes tag. Errors are ignored.
    void Command_Click(const QString& tag);
    // The window unloads: the same two closing commands, and the focus goes to the main window.
    void Unloading();

    bool closeAfterSelect() const { return closeAfterSelect_; }
    const QVector<Switchboard2Row>& Rows() const { return rows_; }

    static QString MenuSql(const QString& menuName);
    // Button k sits at 600 + 400 k twips and is 375 high; the window ends 600 below the last one.
    static int ButtonTop(int k) { return 600 + 400 * k; }
    static int HeightFor(int rows) { return rows > 0 ? ButtonTop(rows - 1) + 375 + 600 : 0; }

private:
    ISwitchboard2View* view_;
    bool closeAfterSelect_ = false;
    QVector<Switchboard2Row> rows_;
};

}  // namespace Clientbook
