// Fixture of the command-road tests: the application object installed as command handler, a visible
// main window with the standard menu items, every later part of the road faked into the journal, and
// helpers for command definitions and command objects.
#pragma once

#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "framework/FrameworkFixture.h"
#include "framework/RoadFakes.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/clsApplication.h"

// Builds the surroundings in which command tests run and gives those tests a few small helpers.
// SetUp lets the base fixture prepare itself first, then fills process-wide state: the application
// object, the main window and the faked services go into singletons, and the global command,
// resource and field lists are replaced by new ones. A test then fills those lists with define and
// addCommandObject and picks the active window with activate. Because the lists are global, a
// derived fixture has to run this SetUp before it uses them.
class RoadFixture : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        app = clsApplication::create();
        clsApplication::Install(app);
        FrameworkState& fs = FrameworkState::instance();
        fs.TheApplication = app;
        fs.AppTitle = "Tallybook";
        fs.AppPath = dir.path();
        main = std::make_shared<FakeWindow>();
        main->visible = true;
        for (const char* item : {"cmdEditCopy", "cmdEditCopySpecial", "cmdEditPaste", "cmdPrint", "cmdPrintPreview",
                                 "Menu_Print", "Menu_Exit", "cmdCloseDatabase", "Menu_Dynamic_File1", "Menu_Dynamic_File2",
                                 "cmdDisplayTips", "cmdFreeze", "cmdSaveQuery", "Menu_Debug_Query", "Menu_Log_Trace",
                                 "Menu_Translate_Add", "Menu_Window_AutoTile", "Menu_Window_AutoHoriz",
                                 "Menu_Window_AutoVert"})
            main->items.insert(QLatin1String(item), false);
        KGUI_Interface::instance().setMainWindow(main);
        KGUI_ISession::Install(session);
        KGUI_IMenus::Install(std::make_shared<FakeMenus>());
        KGUI_IEnquiryRoad::Install(std::make_shared<FakeEnquiryRoad>());
        KGUI_IRefreshQueue::Install(std::make_shared<FakeRefreshQueue>());
        KGUI_ITipsWindow::Install(std::make_shared<FakeTipsWindow>());
        KGUI_IEnquiryFiles::Install(std::make_shared<FakeEnquiryFiles>());
        KGUI_IParamPrompting::Install(std::make_shared<FakeParamPrompting>());
        // New lists on each SetUp, so that what one test adds with define or addCommandObject is
        // not met by the next.
        QX_LibGlobals::setQX_Commands(rt::Collection::create());
        QX_LibGlobals::setQX_CommandObjects(rt::Collection::create());
        QX_LibGlobals::setQX_Resources(rt::Collection::create());
        // A small dictionary for parameters read by the parser.
        auto fields = QX_Fields::create();
        // The first element spells out std::pair because the element type of the list is deduced
        // from it; the bare braces after it could not supply one.
        for (const auto& [name, type] : {std::pair{"Name", 10}, {"Town", 10}, {"StdFontName", 10}, {"StdFontSize", 3},
                                         {"StdCharSet", 3}, {"Job", 4}}) {
            auto field = QX_Field::create();
            field->setName(QLatin1String(name));
            field->setDataType(std::int16_t(type));
            fields->Add(field, QLatin1String(name));
        }
        QX_LibGlobals::setQX_Fields(fields);
    }

    void define(const QString& name, const QStringList& types, const QString& object = QString(), bool remote = false)
    {
        // The name serves twice, inside the definition and as the key under which the list finds
        // it.
        QX_LibGlobals::QX_Commands()->Add(rt::Variant(std::make_shared<FakeCommandDef>(name, types, object, remote)), name);
    }
    std::shared_ptr<FakeCommandObject> addCommandObject(const QString& name)
    {
        auto object = std::make_shared<FakeCommandObject>();
        QX_LibGlobals::QX_CommandObjects()->Add(rt::Variant(object), name);
        // The caller gets the same pointer that went into the list, so a test can still adjust the
        // object after adding it.
        return object;
    }
    // The active child of the main window.
    template <class W>
    std::shared_ptr<W> activate(std::shared_ptr<W> window)
    {
        // The window comes back with its own type W, so a test can create, activate and keep it in
        // one expression.
        main->active = window;
        return window;
    }

    std::shared_ptr<clsApplication> app;
    std::shared_ptr<FakeWindow> main;
    std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
};
