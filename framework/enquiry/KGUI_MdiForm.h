// A framework window on the screen: a widget shown as a child window of the main window's MDI area,
// with the handle through which the framework reaches it. The handle raises the window's events for
// its form handler (KGUI_IFormEvents: a close by the user or by the program, resizing, key presses),
// holds the public members of a results window (formHandler, ctlObject, TitleStr, Title, AppObj), and
// answers "cmdClose" by unloading the window; other commands go to the control object.
//
// The widget owns its handle: the handle lives as long as the window, and the window goes when it is
// unloaded. Free of widget headers.
#pragma once

#include "datalib/engine/QX_ICommandHandler.h"
#include "framework/core/KGUI_IFormWindow.h"
#include "framework/enquiry/KGUI_IFormEvents.h"
#include "framework/enquiry/KGUI_IResultsWindow.h"
#include "framework/enquiry/KGUI_IUnsavedEdits.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QPointer>

class QWidget;

class KGUI_MdiForm : public KGUI_QtWindow,
                     public KGUI_IFormWindow,
                     public KGUI_IFormEvents,
                     public KGUI_IResultsWindow,
                     public KGUI_IUnsavedEdits,
                     public QX_ICommandHandler {
public:
    // The handle of widget, answering typeName as its type; the widget takes ownership of the handle
    // and the handle is registered with the interface object. The widget gets typeName as its name when
    // it has none.
    static std::shared_ptr<KGUI_MdiForm> create(QWidget* widget, const QString& typeName);
    KGUI_MdiForm(QWidget* widget, const QString& typeName);
    ~KGUI_MdiForm() override;

    QWidget* widget() const;
    // The control object: a results view (KGUI_IShowResults); its widget, when it has one, fills the
    // window's client area.
    void setCtlObject(const rt::ObjectPtr& view);
    // The member Title (used when the caption is blank).
    void setTitle(const QString& title) { title_ = title; }
    void setAppObj(const rt::ObjectPtr& appObj) { appObj_ = appObj; }
    // True once the window closed for good.
    bool IsUnloaded() const { return unloaded_; }

    // ---- KGUI_Window
    bool Visible() const override;
    // Loads the window when needed and shows it in the main window's MDI area (on its own without one).
    void Show() override;
    // Closes the window from the program (the form handler sees the program's unload mode).
    void Unload() override;
    // The control object's results.
    std::shared_ptr<KGUI_IShowResults> ShowResults() override;

    // ---- KGUI_IFormWindow
    std::shared_ptr<KGUI_IFormHandler> formHandler() const override { return formHandler_; }
    rt::ObjectPtr ctlObject() const override { return ctlObject_; }

    // ---- KGUI_IFormEvents
    void Load() override;
    void setFormHandler(const std::shared_ptr<KGUI_IFormHandler>& handler) override { formHandler_ = handler; }
    void setKeyPreview(bool on) override { keyPreview_ = on; }
    bool FocusControl(const QString& name) override;
    QString ActiveControlName() const override;
    void RemoveRuntimeControls() override;
    int WindowState() const override;
    void setWindowState(int state) override;
    bool HasControl(const QString& name) const override;
    void ControlKeyDown(const QString& name, int keyCode, int shift) override;
    void CloseAsUser() override;

    // ---- KGUI_IResultsWindow
    void setTitleStr(const QString& title) override { titleStr_ = title; }
    QString TitleStr() const override { return titleStr_; }
    QString Title() const override { return title_; }
    rt::ObjectPtr AppObj() const override { return appObj_; }

    // ---- KGUI_IUnsavedEdits: the control object's.
    bool HasUnsavedEdits() const override;

    // ---- QX_ICommandHandler
    int Assess(const QString& cmdControl, const QString& cmdTag) override;
    bool Execute(const QString& cmdControl, const QString& cmdTag) override;

    const rt::MemberTable* memberTable() const override;

    // Gives the widget its handle: the widget's close, resize and key events reach the handle, the
    // widget keeps the handle alive and the handle is registered with the interface object. Used by
    // create and by the handles of derived windows.
    static void Attach(QWidget* widget, const std::shared_ptr<KGUI_MdiForm>& handle);

    // Called by the window's event filter.
    bool onClose();  // false: the close is refused
    void onResize() { Resized.raise(); }
    void onKeyPress(int keyCode, int shift);

private:
    QWidget* container() const;  // the MDI child window around the widget, else the widget

    QPointer<QWidget> widget_;
    std::shared_ptr<KGUI_IFormHandler> formHandler_;
    rt::ObjectPtr ctlObject_;
    rt::ObjectPtr appObj_;
    QString titleStr_;
    QString title_;
    bool loaded_ = false;
    bool unloading_ = false;
    bool unloaded_ = false;
    bool closeSeen_ = false;
    bool keyPreview_ = false;
};
