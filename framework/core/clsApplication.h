// The framework's application services object: the object factory of the whole system, the error
// reporter that owns every error the user sees, the status and busy-state service, the yield point of
// long loops, and the command handler, value converter and caption renderer of the data engine.
#pragma once

#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/expr/OP_IToString.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Object.h"
#include "platform/zant_gui/KGUI_Window.h"
#include <QString>
#include <memory>

class KGUI_IWaitWindow;

class clsApplication : public rt::Object,
                       public QX_IApplication,
                       public QX_ICommandHandler,
                       public QX_IConvert,
                       public OP_IToString {
public:
    static std::shared_ptr<clsApplication> create() { return std::make_shared<clsApplication>(); }
    // Installs app in the data engine as its application, converter, caption renderer and command
    // handler, in this order.
    static void Install(const std::shared_ptr<clsApplication>& app);

    // ---- QX_IApplication
    // Reports the error being handled (or, outside a handler, the last error a tracer recorded): the
    // log gets the error, the engine's errors and the call stack; the user gets a box by the error's
    // class. 18000 and the file dialog's cancel are neither logged nor shown. Never fails.
    void ReportError() override;
    // Blank text ends the busy state; "*" shows the hourglass only; other text shows in the wait window.
    // Raises 18000 after the user pressed the wait window's stop button.
    void ReportStatus(const QString& statusText, bool CanCancel) override;
    // Lets waiting events through at most once per clock second; raises 18000 after a stop request.
    void CheckEvents() override;
    // The object factory: names the framework answers itself, "QX_", "FN_", "OP_" and "DB_" names from
    // the data library, programmatic identifiers, and classes of the framework library.
    rt::ObjectPtr CreateObject(const QString& className, const rt::ObjectPtr& Parameters) override;

    // ---- QX_ICommandHandler
    // Always cmdUnavaliable: the framework itself never enables a standard menu item.
    int Assess(const QString& cmdControl, const QString& cmdTag) override;
    // The command road: the active window's form handler, then (while the window is visible) the
    // window or its control object as command handler, then the framework command table, then a
    // command definition that names a command object. True when one of them handled the command.
    // Ignored (false) while events are let through. Failures are reported here; the status is cleared
    // and the standard menu items refreshed after every command.
    bool Execute(const QString& cmdControl, const QString& cmdTag) override;

    // The codes-to-names cache of the code tables, keyed by field name; "cmdRefreshEntity" with a
    // field's name drops its entry.
    rt::CollectionPtr CodesToNames();
    void DropCodeTable(const QString& fieldName);

    // ---- QX_IConvert: plain texts until the code tables take part.
    QString toString(const QX_FieldPtr& fld, const rt::Variant& Value, bool decode) override;
    rt::Variant fromString(const QX_FieldPtr& fld, const QString& text) override;
    // ---- OP_IToString: the caption of an expression.
    QString toString(const OP_ExpressionPtr& ex) override;

    // True while this object lets events through inside ReportStatus or CheckEvents; commands are
    // ignored meanwhile.
    bool InYield() const { return inYield_; }
    // A form this object keeps; ReportStatus unloads it once it is no longer visible.
    KGUI_WindowPtr myForm;

    QString className() const override { return QStringLiteral("clsApplication"); }
    const rt::MemberTable* memberTable() const override;

private:
    void processEventsInYield();
    std::shared_ptr<KGUI_IWaitWindow> loadWaitWindow();
    void unloadWaitWindow();
    rt::ObjectPtr formByDescription(const rt::ObjectPtr& Parameters);

    bool inYield_ = false;
    long long lastYield_ = -1;  // whole seconds of the clock
    rt::CollectionPtr codesToNames_;
};
