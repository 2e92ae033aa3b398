// The wait window as the status services see it ("frmWait" from the object factory): the contract
// over one frmWait, which it loads when made and deletes when unloaded. After Unload the handle stays
// valid and answers as an invisible window.
#pragma once

#include "framework/core/KGUI_IWaitWindow.h"
#include <QPointer>

class frmWait;

class KGUI_WaitWindow : public KGUI_IWaitWindow {
public:
    KGUI_WaitWindow();
    ~KGUI_WaitWindow() override;
    static std::shared_ptr<KGUI_WaitWindow> create() { return std::make_shared<KGUI_WaitWindow>(); }

    // The window itself; nothing once unloaded.
    frmWait* form() const;

    QString Name() const override { return QStringLiteral("frmWait"); }
    QString TypeName() const override { return QStringLiteral("frmWait"); }
    bool Visible() const override;
    void Show() override;
    void Hide() override;
    QString Caption() const override;
    void setCaption(const QString& caption) override;
    bool Enabled() const override;
    void setEnabled(bool enabled) override;
    int MousePointer() const override { return pointer_; }
    void setMousePointer(int pointer) override;
    void SetFocus() override;
    void Unload() override;
    QObject* qObject() const override;

    bool StopProcessing() const override;
    void setStopProcessing(bool stop) override;
    void DisplayText(const QString& msg) override;
    QString Text() const override;
    void setCancelVisible(bool visible) override;
    // Raises 373 when the owner has no window of its own to own the wait window.
    void ShowModeless(const KGUI_WindowPtr& owner) override;

private:
    QPointer<QObject> form_;
    int pointer_ = 0;
};
