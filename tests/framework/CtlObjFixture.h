// A small fixture for the control objects, the prompting and the window helpers: fake host services
// (clock, dialogs, desktop), a fake application that records reported errors, a converter with code
// tables, a dictionary the test fills, and a session that answers database parameters.
#pragma once

#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "framework/CtlObjFakes.h"
#include "framework/FrameworkFakes.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_ISelections.h"
#include "framework/core/KGUI_ISession.h"
#include "framework/core/TraceStack.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QHash>
#include <gtest/gtest.h>

// Database parameters from a table the test fills; nothing else.
class CtlFakeSession : public KGUI_ISession {
public:
    QHash<QString, QString> parameters;
    void OpenSession(const QString&) override {}
    void CloseSession() override {}
    void SetMainCaption() override {}
    QString PromptODBCConnect() override { return QString(); }
    QString DatabaseName() override { return QString(); }
    void ReconnectDatabase() override {}
    rt::Variant GetParameter(const QString& name) override { return rt::Variant(parameters.value(name)); }
    void BuildFieldsList(const QString&) override {}
    void BuildFieldsLists() override {}
    QVector<rt::CollectionPtr> SelectRows(const QString&) override { return {}; }
};

class CtlObjFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        FrameworkState::instance().reset();
        TraceStack::instance().reset();
        KGUI_Interface::instance().reset();
        QX_LibGlobals::setQX_Application(app);
        QX_LibGlobals::setQX_Convert(convert);
        QX_LibGlobals::setQX_Fields(fields);
        KGUI_ISession::Install(session);
        KGUI_ISelections::Install(selections);
        KGUI_ViewHelpers::setLastBrowseFolder(QString());
        // A whole second, so that "the same second" is plain in the tests.
        host.clock->current = rt::DateValue{46000.5};
    }
    void TearDown() override
    {
        QX_LibGlobals::setQX_Application(nullptr);
        QX_LibGlobals::setQX_Convert(nullptr);
        QX_LibGlobals::setQX_Fields(nullptr);
        KGUI_ISession::Install(nullptr);
        KGUI_ISelections::Install(nullptr);
        for (const char* name : {"FileRefArea", "MenuRecordSet", "Style:Warn", "Style:Key"})
            QX_LibGlobals2::QX_SetGlobal(QLatin1String(name), nullptr);
        KGUI_Interface::instance().reset();
        FrameworkState::instance().reset();
        TraceStack::instance().reset();
    }

    QX_FieldPtr addField(const QString& name, int dataType, int width, const QString& codeTable = QString(),
                         const QString& subType = QString())
    {
        auto f = CtlMakeField(name, dataType, width, codeTable, subType);
        fields->Add(f, name);
        return f;
    }
    // The clock moves on by whole seconds.
    void tick(int seconds = 1) { host.clock->current.serial += seconds / 86400.0; }

    rt::FakeHost host;
    std::shared_ptr<CtlFakeApplication> app = std::make_shared<CtlFakeApplication>();
    std::shared_ptr<CtlFakeConverter> convert = std::make_shared<CtlFakeConverter>();
    QX_FieldsPtr fields = QX_Fields::create();
    std::shared_ptr<CtlFakeSession> session = std::make_shared<CtlFakeSession>();
    std::shared_ptr<CtlFakeSelections> selections = std::make_shared<CtlFakeSelections>();
};
