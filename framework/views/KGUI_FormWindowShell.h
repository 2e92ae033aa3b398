// What the framework's handles of its own forms share: the window contract answered through the
// form's toolkit handle, the command handler and tips answered by the form, and the results-window
// contract whose Show is refused. Interface is the handle's contract (it names the form type through
// its typeName()); Form is the widget class, which offers Execute and GetTips.
#pragma once

#include "datalib/engine/QX_ICommandHandler.h"
#include "framework/core/KGUI_IGetTips.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <memory>

template <class Interface, class Form>
class KGUI_FormWindowShell : public Interface, public QX_ICommandHandler, public KGUI_IGetTips, public KGUI_IShowResults {
public:
    explicit KGUI_FormWindowShell(Form* form) : window_(KGUI_QtWindow::create(form)) { window_->setTypeName(Interface::typeName()); }

    Form* form() const { return dynamic_cast<Form*>(window_->qObject()); }

    // KGUI_Window, through the window's toolkit handle.
    QString Name() const override { return Interface::typeName(); }
    QString TypeName() const override { return Interface::typeName(); }
    void Hide() override { window_->Hide(); }
    QString Caption() const override { return window_->Caption(); }
    void setCaption(const QString& caption) override { window_->setCaption(caption); }
    bool Enabled() const override { return window_->Enabled(); }
    void setEnabled(bool enabled) override { window_->setEnabled(enabled); }
    int MousePointer() const override { return window_->MousePointer(); }
    void setMousePointer(int pointer) override { window_->setMousePointer(pointer); }
    // Unloads once: a second call (the form closing after an explicit unload) does nothing.
    void Unload() override
    {
        if (unloaded_)
            return;
        unloaded_ = true;
        window_->Unload();
    }
    QStringList ItemNames() const override { return window_->ItemNames(); }
    bool HasItem(const QString& itemName) const override { return window_->HasItem(itemName); }
    bool setItemVisible(const QString& itemName, bool visible) override { return window_->setItemVisible(itemName, visible); }
    bool ItemVisible(const QString& itemName) const override { return window_->ItemVisible(itemName); }
    bool setItemEnabled(const QString& itemName, bool enabled) override { return window_->setItemEnabled(itemName, enabled); }
    bool ItemEnabled(const QString& itemName) const override { return window_->ItemEnabled(itemName); }
    void BindItems(typename Interface::ItemHandler handler) override { window_->BindItems(std::move(handler)); }
    QObject* qObject() const override { return window_->qObject(); }
    std::shared_ptr<KGUI_IShowResults> ShowResults() override
    {
        return std::dynamic_pointer_cast<KGUI_IShowResults>(this->shared_from_this());
    }

    // QX_ICommandHandler: Assess is always False; Execute and the tips are the form's.
    int Assess(const QString&, const QString&) override { return 0; }
    bool Execute(const QString& cmdControl, const QString& cmdTag) override
    {
        auto* f = form();
        return f ? f->Execute(cmdControl, cmdTag) : false;
    }
    QString GetTips() override
    {
        auto* f = form();
        return f ? f->GetTips() : QString();
    }

    // KGUI_IShowResults: these windows show no results of their own.
    void SetObjectToEdit(const rt::ObjectPtr&) override {}
    void Show(const OP_DescriptionPtr&) override
    {
        rt::raise(9878, Interface::typeName() + QStringLiteral("::KGUI_IShowResults_Show"), QStringLiteral("Show operation not supported"));
    }
    using Interface::Show;

    QString className() const override { return Interface::typeName(); }

protected:
    std::shared_ptr<KGUI_QtWindow> window_;
    bool unloaded_ = false;
};
