// The unbound data combo on screen: an editable QComboBox whose drop-down is a table of the combo's
// columns, read from the framework's supplier only when the list opens and scrolls. The framework
// reaches it through combo() (an SSDBCombo); the widget carries the old name as objectName and
// "SSDBCombo" as its control type.
#pragma once

#include "platform/widgets/SSKeyPassage.h"
#include <QComboBox>
#include <memory>

class SSDBCombo;
class SSDBComboControl;
class SSComboModel;
class QTableView;

class SSDBComboWidget : public QComboBox {
    Q_OBJECT
public:
    explicit SSDBComboWidget(const QString& name, QWidget* parent = nullptr);
    ~SSDBComboWidget() override;

    std::shared_ptr<SSDBCombo> combo() const;
    SSDBComboControl& control() const { return *control_; }
    QTableView* listView() const { return list_; }
    bool containsFocus() const;

    void showPopup() override;
    void hidePopup() override;

    // ---- Carried out for the control -------------------------------------------------------
    void syncReset();
    void syncText(const QString& text);
    void syncLook();
    void syncList();
    void setPopupOpen(bool open);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool handleKey(QKeyEvent* event, QObject* target);
    void onFocusChanged(QWidget* old, QWidget* now);
    bool isInside(const QWidget* w) const;
    void notifyClosed();

    std::shared_ptr<SSDBComboControl> control_;
    SSComboModel* model_;
    QTableView* list_;
    bool quiet_ = false;
    bool open_ = false;
    bool hadFocus_ = false;
    bool synthesizing_ = false;
    int chosen_ = -1;
    // The key press on its way between the combo and its text box or list.
    SSKeyPassage presses_;
};
