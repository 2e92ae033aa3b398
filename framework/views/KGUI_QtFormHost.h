// The form of a details view over Qt widgets: the named child widgets of a window are its controls.
// Type names follow KGUI_QtBoundControl (a widget may declare its own in the property "controlType"),
// with a push button as "CommandButton", the data-widgets grid as "SSDBGrid" and a plain widget, frame
// or group box that holds controls as "PictureBox". The Tag is the widget's property "Tag"; a
// container's controls are its named descendants, not looking inside controls. The window's public
// members are kept by the host for the window code that owns it.
#pragma once

#include "framework/views/KGUI_IFormHost.h"
#include "platform/runtime/Object.h"
#include <QHash>
#include <QMetaObject>
#include <QPointer>

class QWidget;

class KGUI_QtFormHost : public rt::Object, public KGUI_IFormHost {
public:
    explicit KGUI_QtFormHost(QWidget* form);
    ~KGUI_QtFormHost() override;
    static std::shared_ptr<KGUI_QtFormHost> create(QWidget* form) { return std::make_shared<KGUI_QtFormHost>(form); }

    QWidget* form() const { return form_.data(); }
    // The widget of a control; nothing for a missing name.
    QWidget* widget(const QString& name) const;

    KGUI_WindowPtr Window() const override;
    QStringList ControlNames(const QString& container = QString()) const override;
    bool HasControl(const QString& name) const override { return widget(name) != nullptr; }
    QString ControlType(const QString& name) const override;
    rt::ObjectPtr Control(const QString& name) const override;
    QString Tag(const QString& name) const override;
    void setTag(const QString& name, const QString& tag) override;
    bool ControlVisible(const QString& name) const override;
    void setControlVisible(const QString& name, bool visible) override;
    bool ControlEnabled(const QString& name) const override;
    void setControlEnabled(const QString& name, bool enabled) override;
    bool Locked(const QString& name) const override;
    void setLocked(const QString& name, bool locked) override;
    QString Caption(const QString& name) const override;
    void setCaption(const QString& name, const QString& caption) override;
    void setCancel(const QString& name, bool cancel) override;
    QString ToolTipText(const QString& name) const override;
    bool SelText(const QString& name, QString& text) const override;
    bool setSelText(const QString& name, const QString& text) override;
    QString ActiveControl() const override;
    void FocusControl(const QString& name) override;
    void setClickHandler(const QString& name, std::function<void()> handler) override;
    ControlGeometry Geometry(const QString& name) const override;
    SSFontSpec ControlFont(const QString& name) const override;
    QString ControlContainer(const QString& name) const override;
    rt::Variant Member(const QString& name) const override;
    void setMember(const QString& name, const rt::Variant& value) override;

    QString className() const override { return QStringLiteral("KGUI_QtFormHost"); }

private:
    static QString typeOf(const QWidget* w);
    static bool isLeaf(const QString& type);
    void collect(const QWidget* parent, QStringList& names) const;
    // The named container a widget lies in; nothing when it lies on the form.
    QWidget* containerOf(const QWidget* w) const;
    bool hasTextSelection(const QString& type) const;

    QPointer<QWidget> form_;
    mutable KGUI_WindowPtr window_;
    QHash<QString, QMetaObject::Connection> clicks_;
    QHash<QString, rt::Variant> members_;  // lower-cased names
};
