// The framework library's registration entry: its public classes by identifier ("Orvo2.<Class>").
// Creating the first object of the library runs the library's main procedure. Registering also installs
// the framework's database session service.
#include "framework/core/Commands.h"
#include "framework/core/KGUI_ISession.h"
#include "framework/core/clsApplication.h"
#include "framework/core/clsSession.h"
#include "framework/core/clsTracer.h"
#include "framework/core/modCommands.h"
#include "framework/core/modFTP.h"
#include "framework/core/modRefreshData.h"
#include "framework/clauses/KGUI_ClauseControls.h"
#include "framework/views/KGUI_ControlHandle.h"
#include "framework/views/KGUI_ControlsSetup.h"
#include "framework/views/KGUI_ExchangeServices.h"
#include "framework/views/KGUI_DetailsView.h"
#include "framework/views/KGUI_Details2Window.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_ListWindow.h"
#include "framework/views/KGUI_PivotGraph.h"
#include "framework/views/KGUI_PivotWindow.h"
#include "framework/views/KGUI_ResultsGenWindow.h"
#include "framework/views/KGUI_WaitWindow.h"
#include "framework/views/TextBox1.h"
#include "framework/views/TextButton.h"
#include "framework/views/frmJobsHandle.h"
#include "framework/db/clsDBTransaction.h"
#include "framework/enquiry/KGUI_EnquiryLibrary.h"
#include "platform/runtime/Components.h"

RT_REGISTRATION_ENTRY
{
    auto add = [&](const char* name, std::function<rt::ObjectPtr()> make) {
        registry.registerClass(QStringLiteral("Orvo2.") + QLatin1String(name), [make] {
            modCommands::EnsureMain();
            return make();
        });
    };
    add("Commands", [] { return rt::ObjectPtr(Commands::create()); });
    add("clsApplication", [] { return rt::ObjectPtr(clsApplication::create()); });
    add("clsTracer", [] { return rt::ObjectPtr(std::make_shared<clsTracer>()); });
    add("TextBox1", [] { return rt::ObjectPtr(KGUI_ControlHandle::create(new TextBox1)); });
    add("TextButton", [] { return rt::ObjectPtr(KGUI_ControlHandle::create(new TextButton)); });
    // The clause controls, the value picker and the small dialogs of the clause controls.
    KGUI_ClauseControls::Register(registry);
    add("frmWait", [] { return rt::ObjectPtr(KGUI_WaitWindow::create()); });
    add("clsDBTransaction", [] { return rt::ObjectPtr(std::make_shared<clsDBTransaction>()); });
    add("KGUI_ListEdit", [] { return rt::ObjectPtr(KGUI_ListEdit::create()); });
    add("KGUI_DetailsView", [] { return rt::ObjectPtr(KGUI_DetailsView::create()); });
    // The list results window.
    add("frmResults", [] { return rt::ObjectPtr(KGUI_ListWindow::create()); });
    // The pivot results window and the pivot handler of pivot controls on other windows.
    add("frmResults2", [] { return rt::ObjectPtr(KGUI_PivotWindow::create()); });
    add("KGUI_PivotGraph", [] { return rt::ObjectPtr(KGUI_PivotGraph::create()); });
    // The generated multi-page detail window of the view commands cmdGenEdit and cmdGenView.
    add("frmResultsGen", [] { return rt::ObjectPtr(KGUI_ResultsGenWindow::create()); });
    add("frmDetails2", [] { return rt::ObjectPtr(KGUI_Details2Window::create()); });
    // The job list ("View_Jobs").
    add("frmJobs", [] { return rt::ObjectPtr(frmJobsHandle::create()); });
    KGUI_EnquiryLibrary::RegisterClasses(registry);
    KGUI_ControlsSetup::Register(registry);
    if (!KGUI_ISession::Current())
        KGUI_ISession::Install(std::make_shared<clsSession>());
    // Input files of remote jobs go to ftp areas over libcurl.
    if (!KGUI_IFileTransfer::Current())
        modFTP::Install();
    if (!KGUI_IRefreshQueue::Current())
        modRefreshData::Install();
    KGUI_EnquiryLibrary::Install();
    // Registration runs once the host's application object exists.
    KGUI_ControlsSetup::InstallServices();
    // Tips, enquiry files and the copy options of list copies.
    KGUI_ExchangeServices::Install();
}
