// The quick search bar: the letters A to Z, a text box bound to the search value and the buttons Find
// and "Search Field", in a tool bar of the main window above its document area, so that it covers
// neither the main window's title nor a child window's buttons. Where the main window has no tool bar
// area it is a small tool window of its own, kept inside the screen. One per program. The logic is the
// QuickSearchPresenter's.
#pragma once

#include "contacts/app/IQuickSearchView.h"
#include "contacts/app/QuickSearchPresenter.h"
#include <QPointer>
#include <QToolBar>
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
    void FocusBar() override;

    // The main window's tool bar that holds the bar, or nothing when the bar is a window of its own.
    QToolBar* ToolBar() const { return toolBar_.data(); }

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
    QPointer<QToolBar> toolBar_;
    bool focusOnActivate_ = false;  // the text box takes the focus when the bar's window is activated
};

}  // namespace Clientbook
