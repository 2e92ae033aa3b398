// The window in which the user chooses the template of a new database.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QTableWidget;

namespace Clientbook {

class frmSetup : public QDialog {
    Q_OBJECT
public:
    explicit frmSetup(QWidget* owner = nullptr);

    // One row per template name; the first is selected.
    void SetTemplates(const QStringList& names);
    // The first column of the selected row.
    QString SelectedTemplate() const;
    void cmdOK_Click();
    void cmdCancel_Click();

    // Shows the window modally over the active window; false on Cancel.
    static bool ChooseTemplate(const QStringList& names, QString& chosen);

    bool OK_Pressed = false;
    QLabel* Label1;
    QTableWidget* TmplList;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QPushButton* cmdHelp;
};

}  // namespace Clientbook
