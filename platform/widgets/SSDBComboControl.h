// The combo object the framework holds (as SSDBCombo) for a SSDBComboWidget: the core's protocol with
// its view hooks carried out on the widget; inert once the widget is gone.
#pragma once

#include "platform/widgets/SSComboCore.h"

class SSDBComboWidget;

class SSDBComboControl : public SSComboCore {
public:
    explicit SSDBComboControl(SSDBComboWidget* widget) : widget_(widget) {}

    void detachWidget() { widget_ = nullptr; }
    QString Name() const override;
    bool HasFocus() const override;
    double Width() const override;

protected:
    void viewReset() override;
    void viewText(const QString& text) override;
    QString viewTextNow() const override;
    int viewSelStart() const override;
    int viewSelLength() const override;
    void viewSetSelection(int start, int length) override;
    void viewSetDroppedDown(bool open) override;
    void viewLookChanged() override;
    void viewListChanged() override;
    void viewSetFocus() override;
    void viewVisibleChanged(bool visible) override;
    void viewEnabledChanged(bool enabled) override;

private:
    SSDBComboWidget* widget_;  // cleared by the widget when it goes
};
