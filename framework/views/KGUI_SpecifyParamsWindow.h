// The handle of the parameter window frmSpecifyParams as the framework reaches it
// ("Orvo2.frmSpecifyParams"): the prompt contract the opener fills, the window's command handler
// ("cmdOK" runs or moves on, "cmdClose" unloads), its tips and the results-window contract, whose
// Show is refused with 9878. Made inside the main window's document area when there is one.
#pragma once

#include "datalib/engine/QX_ICommandHandler.h"
#include "framework/core/KGUI_IGetTips.h"
#include "framework/core/KGUI_ISpecifyParams.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include <memory>

class frmSpecifyParams;
class KGUI_QtWindow;

class KGUI_SpecifyParamsWindow : public KGUI_ISpecifyParams,
                                 public QX_ICommandHandler,
                                 public KGUI_IGetTips,
                                 public KGUI_IShowResults {
public:
    // Loads a new window (not shown) and registers its handle with the interface object.
    static std::shared_ptr<KGUI_SpecifyParamsWindow> create();
    explicit KGUI_SpecifyParamsWindow(frmSpecifyParams* form);
    ~KGUI_SpecifyParamsWindow() override;

    frmSpecifyParams* form() const;

    // KGUI_ISpecifyParams
    void Initialise() override;
    void setMenuName(const QString& menuName) override;
    void setnParams(int count) override;
    void setAttributes(const rt::CollectionPtr& attributes) override;
    void setFunctionName(const QString& functionName) override;
    void setTabIndx(int index) override;
    void setTitleStr(const QString& title) override;
    void setRunCaption(const QString& caption) override;
    void SetParams(int i, const OP_ExpressionPtr& value, const QString& type, const QString& description, bool alwaysPrompt,
                   const OP_DescriptionPtr& contextDescription, const OP_ExpressionsPtr& contextSelection) override;
    void setTab(int tab) override;
    void SSTab1_Click(int previousTab) override;
    KGUI_NotificationPtr Notification() const override;
    void setCloseAfterRun(bool close) override;
    void ZOrder() override;
    void Run() override;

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

    // QX_ICommandHandler: Assess is always False; Execute answers False.
    int Assess(const QString& cmdControl, const QString& cmdTag) override;
    bool Execute(const QString& cmdControl, const QString& cmdTag) override;
    QString GetTips() override;

    // KGUI_IShowResults
    OP_DescriptionPtr descript() override;
    OP_ExpressionsPtr selected() override;
    void SetObjectToEdit(const rt::ObjectPtr&) override {}
    void Show(const OP_DescriptionPtr& ReqDesc) override;

    QString className() const override { return typeName(); }
    const rt::MemberTable* memberTable() const override;

private:
    std::shared_ptr<KGUI_QtWindow> window_;
    bool unloaded_ = false;
};
