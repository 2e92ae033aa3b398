// Fixture of the duplicates lists' tests: the multi-tab details fixture's copy of a shipped database,
// opened again with the contacts library registered, its duplicates query rule among the rules and its
// command object in front, as the program has them.
#pragma once

#include "detailtabs/Details2Fixture.h"

namespace bulkmergetest {

class DuplicatesFixture : public details2test::Details2Test {
protected:
    void SetUp() override
    {
        Details2Test::SetUp();
        if (HasFatalFailure())
            return;
        // With the library registered the copy opens again with the library's duplicates rule.
        RunRegistrationEntryOf("libClientbook.so");
        session->CloseSession();
        {
            auto db = dao::DBEngine::instance().OpenDatabase(path);
            db->Execute(QStringLiteral("INSERT INTO ZuRez_QueryRules (QueryRule, Class, DBObject, Entity, Cost0, PCLink, Descript) "
                                       "VALUES ('Duplicates', 'Clientbook.QX_QR_Duplicates', NULL, NULL, NULL, 0, NULL)"));
            db->Close();
        }
        session->OpenSession(path);
        QApplication::processEvents();
        UseContactsLibrary();
    }
    void TearDown() override
    {
        Details2Test::TearDown();
        RunRegistrationEntryOf("libClientbook.so");
    }
};

}  // namespace bulkmergetest
