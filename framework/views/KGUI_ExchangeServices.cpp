/*
 * Wires the dialogs of the window layer into the exchange and help services. Services already
 * present are kept, so a host or test can install its own beforehand; the copy dialog hook is the
 * exception and is set at each Install(). The hooks look up the application and the main window
 * when they run, not when they are installed.
 */
#include "framework/views/KGUI_ExchangeServices.h"
#include "framework/views/KGUI_CopyOptions.h"
#include "framework/enquiry/KGUI_EnquiryRoad.h"
#include "framework/views/KGUI_EnquiryFiles.h"
#include "framework/views/KGUI_FieldTips.h"
#include "framework/views/KGUI_ListExchange.h"
#include "framework/views/KGUI_TipsWindow.h"
#include "framework/views/frmCopy.h"
#include "framework/views/frmSaveWhat.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QApplication>
#include <QWidget>

namespace {

// Dialogs need the widgets' application object; without one (headless runs) nothing is asked.
bool canShowDialogs() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// Null without a main window; the dialogs are then asked to open without a parent.
QWidget* mainWidget()
{
    const KGUI_WindowPtr main = KGUI_Interface::instance().MainWindow();
    return main ? qobject_cast<QWidget*>(main->qObject()) : nullptr;
}

}  // namespace

namespace KGUI_ExchangeServices {

void InstallEnquiryFiles()
{
    if (KGUI_IEnquiryFiles::Current())
        return;
    auto files = KGUI_EnquiryFiles::create();
    // Both hooks are set before the service is installed, so a caller that finds it through
    // Current() gets it complete. Without widgets the save options come back as a default choice.
    files->setSaveOptionsDialog([](const QVector<KGUI_SaveWhatChoice::Param>& params) {
        return canShowDialogs() ? frmSaveWhat::Ask(mainWidget(), params) : KGUI_SaveWhatChoice();
    });
    // A loaded enquiry opens in the enquiry editor, which asks for its open values.
    files->setOpener([](const OP_DescriptionPtr& description, const QString& title) {
        // With no road installed at the time of loading, the enquiry is read but not opened.
        if (const auto road = KGUI_EnquiryRoad::Installed())
            road->LoadQueryWithParam(description, title);
    });
    KGUI_IEnquiryFiles::Install(files);
}

void Install()
{
    if (!KGUI_IFieldTips::Current())
        KGUI_IFieldTips::Install(std::make_shared<KGUI_FieldTips>());
    if (!KGUI_ITipsWindow::Current())
        KGUI_ITipsWindow::Install(std::make_shared<KGUI_TipsWindow>());
    InstallEnquiryFiles();
    // Without widgets the options stay as the caller filled them.
    KGUI_ListExchange::setCopyDialog([](KGUI_CopyOptions& options) {
        if (canShowDialogs())
            options = frmCopy::Ask(mainWidget(), options);
    });
}

}  // namespace KGUI_ExchangeServices
