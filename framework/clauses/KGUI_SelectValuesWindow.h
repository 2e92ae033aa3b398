// The value picker as the framework sees it ("frmSelectValues" from the object factory): the picker
// contract over one frmSelectValues, which it makes when created and deletes when unloaded. After
// Unload the handle stays valid and answers as an invisible window.
#pragma once

#include "framework/core/KGUI_ISelectValues.h"
#include <QPointer>

class frmSelectValues;

class KGUI_SelectValuesWindow : public KGUI_ISelectValues {
public:
    KGUI_SelectValuesWindow();
    ~KGUI_SelectValuesWindow() override;
    static std::shared_ptr<KGUI_SelectValuesWindow> create() { return std::make_shared<KGUI_SelectValuesWindow>(); }

    // The dialog; nothing once unloaded.
    frmSelectValues* form() const;

    void SetParam(const rt::Variant& values, const QString& typeName, const OP_ExpressionPtr& selectFrom,
                  const QString& selectType) override;
    bool OK_Pressed() const override;
    rt::Variant Param() const override;

    QString Name() const override { return QStringLiteral("frmSelectValues"); }
    QString TypeName() const override { return QStringLiteral("frmSelectValues"); }
    bool Visible() const override;
    void Show() override;
    void Hide() override;
    QString Caption() const override;
    void setCaption(const QString& caption) override;
    bool Enabled() const override;
    void setEnabled(bool enabled) override;
    int MousePointer() const override { return pointer_; }
    void setMousePointer(int pointer) override { pointer_ = pointer; }
    void SetFocus() override;
    void Unload() override;
    QObject* qObject() const override;

private:
    QPointer<QObject> form_;
    int pointer_ = 0;
};
