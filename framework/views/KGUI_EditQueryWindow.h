// The handle of the enquiry editor frmEditQuery as the framework reaches it ("Orvo2.frmEditQuery"):
// the editor contract of the enquiry road, the window's command handler (a "RightClick" button
// hands the enquiry text to its menu item), its tips and the results-window contract, whose Show is
// refused with 9878. The window is made inside the main window's document area, maximised.
#pragma once

#include "datalib/engine/QX_ICommandHandler.h"
#include "framework/core/KGUI_IEditQuery.h"
#include "framework/core/KGUI_IGetTips.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include <QPointer>
#include <memory>

class frmEditQuery;
class KGUI_QtWindow;

class KGUI_EditQueryWindow : public KGUI_IEditQuery,
                             public QX_ICommandHandler,
                             public KGUI_IGetTips,
                             public KGUI_IShowResults {
public:
    // Loads a new editor (not shown) and registers its handle with the interface object.
    static std::shared_ptr<KGUI_EditQueryWindow> create();
    explicit KGUI_EditQueryWindow(frmEditQuery* form);
    ~KGUI_EditQueryWindow() override;

    frmEditQuery* form() const;

    // KGUI_IEditQuery
    OP_DescriptionPtr descript() const override;
    void setDescript(const OP_DescriptionPtr& desc) override;
    void setTitleStr(const QString& title) override;
    void setTitle(const QString& heading) override;
    void setTab(int tab) override;
    void setAllowChangeEntity(bool allow) override;
    std::shared_ptr<KGUI_IFormHandler> formHandler() const override { return formHandler_; }
    void setFormHandler(const std::shared_ptr<KGUI_IFormHandler>& handler) { formHandler_ = handler; }

    // KGUI_Window, through the window's toolkit handle.
    QString Name() const override;
    QString TypeName() const override { return typeName(); }
    bool Visible() const override;
    void Show() override;
    void Hide() override;
    QString Caption() const override;
    void setCaption(const QString& caption) override;
    bool Enabled() const override;
    void setEnabled(bool enabled) override;
    int MousePointer() const override;
    void setMousePointer(int pointer) override;
    void SetFocus() override;
    void Unload() override;
    QStringList ItemNames() const override;
    bool setItemVisible(const QString& itemName, bool visible) override;
    bool ItemVisible(const QString& itemName) const override;
    bool setItemEnabled(const QString& itemName, bool enabled) override;
    bool ItemEnabled(const QString& itemName) const override;
    void BindItems(ItemHandler handler) override;
    QObject* qObject() const override;
    std::shared_ptr<KGUI_IShowResults> ShowResults() override;

    // QX_ICommandHandler: Assess is always False; Execute hands "RightClick" commands on and answers False.
    int Assess(const QString& cmdControl, const QString& cmdTag) override;
    bool Execute(const QString& cmdControl, const QString& cmdTag) override;
    QString GetTips() override;

    // KGUI_IShowResults
    OP_DescriptionPtr descript() override;
    OP_ExpressionsPtr selected() override { return nullptr; }
    void SetObjectToEdit(const rt::ObjectPtr&) override {}
    void Show(const OP_DescriptionPtr& ReqDesc) override;

    QString className() const override { return typeName(); }
    const rt::MemberTable* memberTable() const override;

private:
    std::shared_ptr<KGUI_QtWindow> window_;
    std::shared_ptr<KGUI_IFormHandler> formHandler_;
    bool unloaded_ = false;
};
