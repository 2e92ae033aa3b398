// The quick search bar: a narrow tool window at the top right of the screen with the letters A to Z,
// a text box bound to the search value and the buttons Find and "Search Field". One per program. The
// logic is the QuickSearchPresenter's.
#pragma once

#include "contacts/app/IQuickSearchView.h"
#include "contacts/app/QuickSearchPresenter.h"
#include <QVector>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Clientbook {

class frmQuickSearch : public QWidget, public IQuickSearchView {
    Q_OBJECT
public:
    explicit frmQuickSearch(QWidget* owner = nullptr);
    ~frmQuickSearch() override;

    // The loaded bar, or nothing; Instance loads it, owned by the main window (nothing in a program
    // without windows or main window).
    static frmQuickSearch* Current();
    static frmQuickSearch* Instance();

    void Init(bool showAtOnce) { presenter_.Init(showAtOnce); }
    QuickSearchPresenter& Presenter() { return presenter_; }
    void Unload();

    // ---- IQuickSearchView
    void setCaption(const QString& caption) override;
    KGUI_WindowPtr SearchBox() override;
    void ShowBar() override;

    QVector<QLabel*> letter;
    QLineEdit* cmbName;
    QPushButton* cmdFind;
    QPushButton* cmdChooseField;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void find();

    QuickSearchPresenter presenter_;
    KGUI_WindowPtr box_;
};

}  // namespace Clientbook
