// The handle of a Qt control bound by a control object: a window handle over the widget that also
// drives it as a KGUI_BoundControl. A QLineEdit (or a plain-text edit) is a "TextBox", a QCheckBox a
// "CheckBox", a QRadioButton an "OptionButton", the framework's TextBox1 and TextButton themselves,
// and the data-widgets combo an "SSDBCombo"; a widget may declare its type in the property
// "controlType". The Tag is the widget's property "Tag"; the label is the sibling "lbl_" + name.
#pragma once

#include "framework/views/KGUI_BoundControl.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QPointer>

class QWidget;
class QObject;

class KGUI_QtBoundControl : public KGUI_QtWindow, public KGUI_BoundControl {
public:
    explicit KGUI_QtBoundControl(QWidget* control);
    ~KGUI_QtBoundControl() override;

    // The handle of a control: the one registered for it with the interface object when that is a
    // bound control, else a new one, which is registered.
    static std::shared_ptr<KGUI_QtBoundControl> For(QWidget* control);
    // The control type of a widget.
    static QString TypeOf(const QWidget* control);
    // Installs For as the bound-control resolver of window handles.
    static void InstallResolver();
    // The utility module's lock and unlock of a control (KGUI_BoundControl::LockControl) for a widget.
    static void LockControl(QWidget* control);
    static void UnlockControl(QWidget* control);

    QWidget* widget() const { return w_.data(); }

    // KGUI_BoundControl
    QString ControlName() const override;
    QString ControlType() const override { return type_; }
    QString Tag() const override;
    QString Text() const override;
    void setText(const QString& text) override;
    bool DataChanged() const override;
    void setDataChanged(bool changed) override;
    int MaxLength() const override;
    void setMaxLength(int length) override;
    bool MultiLine() const override;
    int SelStart() const override;
    void setSelStart(int start) override;
    int SelLength() const override;
    void setSelLength(int length) override;
    int CheckValue() const override;
    void setCheckValue(int value) override;
    std::uint32_t BackColor() const override { return backColor_; }
    void setBackColor(std::uint32_t colour) override;
    std::uint32_t ContainerBackColor() const override;
    std::uint32_t ForeColor() const override { return foreColor_; }
    void setForeColor(std::uint32_t colour) override;
    SSFontSpec ControlFont() const override;
    void setControlFont(const SSFontSpec& font) override;
    QString ToolTipText() const override;
    void setToolTipText(const QString& text) override;
    bool HasLocked() const override;
    bool Locked() const override;
    void setLocked(bool locked) override;
    bool ControlEnabled() const override;
    void setControlEnabled(bool enabled) override;
    bool TabStop() const override;
    void setTabStop(bool tabStop) override;
    double ControlWidth() const override;
    void FocusControl() override;
    bool setLabelBold(bool bold) override;
    void Beep() override;
    std::shared_ptr<SSDBCombo> Combo() const override;
    void setHandlers(Handlers handlers) override;

    // What the widget's events report (called by the handle's event filter).
    bool keyEvent(QObject* target, int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);
    void focusChanged(bool in);

private:
    QWidget* focusTarget() const;
    void connectWidget();

    QPointer<QWidget> w_;
    QString type_;
    Handlers handlers_;
    QPointer<QObject> watcher_;  // a child of the widget
    std::uint32_t backColor_ = vbWindowBackground;
    std::uint32_t foreColor_ = 0x80000008u;
    bool dataChanged_ = false;
};
