// Fixture of the duplicates lists' tests: the multi-tab details fixture's copy of a shipped database,
// opened again with the contacts library registered, its duplicates query rule among the rules and its
// command object in front, as the program has them.
#pragma once

#include "detailtabs/Details2Fixture.h"

#include "contacts/app/modGlobals.h"

namespace bulkmergetest {

class DuplicatesFixture : public details2test::Details2Test {
protected:
    void SetUp() override
    {
        Details2Test::SetUp();
        if (HasFatalFailure())
            return;
        RunRegistrationEntryOf("libClientbook.so");
        Clientbook::modGlobals::Main();
        // With the library registered the copy opens again with the library's duplicates rule.
        session->CloseSession();
        {
            auto db = dao::DBEngine::instance().OpenDatabase(path);
            db->Execute(QStringLiteral("INSERT INTO ZuRez_QueryRules (QueryRule, Class, DBObject, Entity, Cost0, PCLink, Descript) "
                                       "VALUES ('Duplicates', 'Clientbook.QX_QR_Duplicates', NULL, NULL, NULL, 0, NULL)"));
            db->Close();
        }
        session->OpenSession(path);
        QApplication::processEvents();
        QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", "joe"));
        const rt::CollectionPtr objects = QX_LibGlobals::QX_CommandObjects();
        ASSERT_TRUE(objects && objects->Exists(QStringLiteral("Clientbook.clsOperations")));
        objects->Remove(rt::Variant(QStringLiteral("Clientbook.clsOperations")));
        objects->Add(rt::Variant(rt::ComponentRegistry::instance().create(QStringLiteral("Clientbook.clsOperations"))),
                     QStringLiteral("Clientbook.clsOperations"));
    }
    void TearDown() override
    {
        Details2Test::TearDown();
        RunRegistrationEntryOf("libClientbook.so");
    }
};

}  // namespace bulkmergetest
