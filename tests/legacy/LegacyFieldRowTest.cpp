// The dictionary row and list object of one designed field on the older path, written on a copy of
// the demonstration database as the run writes them: registrations as the entity pass leaves them
// (before the view review rewrites the field lists of views), the kinds of list object, the name sets.
#include "LegacyFixture.h"
#include "platform/dao/Recordset.h"
#include "schema/LegacyFieldRow.h"

namespace legacytest {
namespace {

class LegacyFieldRowTest : public LegacyTest {
protected:
    // Writes the designer row of a Contact field as the entity pass does for a column found present.
    void writeField(LegacyRun& run, const QString& field)
    {
        auto designer = run.targetDatabase->OpenRecordset(QStringLiteral("SELECT * FROM SetFields WHERE Entity='Contact' AND Field='") + field +
                                                              QLatin1Char('\''),
                                                          dao::dbOpenSnapshot);
        const int type = designer->value(QStringLiteral("Type")).toInt();
        LegacyFieldRow::Write(run, QStringLiteral("Contact"), *designer, type, type, modConfigure::ListOfValuesMode(*designer));
        designer->Close();
    }
    LegacyRun targetRun()
    {
        LegacyRun run;
        closeBack();
        run.targetDatabase = dao::DBEngine::instance().OpenDatabase(backPath);
        return run;
    }
};

TEST_F(LegacyFieldRowTest, AViewOfValuesThenATableOfValues)
{
    openLegacy({QStringLiteral("UPDATE SetFields SET LovType=1 WHERE Field='CNLastName'"),
                QStringLiteral("INSERT INTO ZuRez_QueryRules (QueryRule, Class, DBObject, Entity, Descript) "
                               "VALUES ('Q_ListOf_CNLastName', 'QX_QR_Table2', 'Q_ListOf_CNLastName', 'CNLastName', 'by hand')")});
    LegacyRun run = targetRun();
    writeField(run, QStringLiteral("CNLastName"));
    EXPECT_EQ(DaoRows(run.targetDatabase, QStringLiteral("SELECT Class, fieldsList, Uids FROM ZuRez_DBObjects WHERE dbObject='Q_ListOf_CNLastName'")),
              QStringLiteral("View|AutoDetect|(CNLastName)"));
    // The rule that was there already stays as it is.
    EXPECT_EQ(DaoRows(run.targetDatabase, QStringLiteral("SELECT Descript FROM ZuRez_QueryRules WHERE QueryRule='Q_ListOf_CNLastName'")),
              QStringLiteral("by hand"));
    EXPECT_EQ(DaoRows(run.targetDatabase, QStringLiteral("SELECT Selectable, IsEntity FROM ZuRez_Fields WHERE Field='CNLastName'")),
              QStringLiteral("True|True"));
    EXPECT_EQ(configService->conversions, QStringList{QStringLiteral("DB_View Q_ListOf_CNLastName")});
    EXPECT_EQ(namesOf(run.menuRemovalSet), QStringList{QStringLiteral("CNLastName")});

    // The same field made a table of values: the view's registration and rule go, the table comes.
    run.targetDatabase->Execute(QStringLiteral("UPDATE SetFields SET LovType=2 WHERE Field='CNLastName'"));
    auto objects = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_dbObjects"), dao::dbOpenSnapshot);
    QX_Lib::QX_LoadDBobjects(objects);
    configService->conversions.clear();
    writeField(run, QStringLiteral("CNLastName"));
    EXPECT_EQ(DaoRows(run.targetDatabase, QStringLiteral("SELECT Class, fieldsList, Uids FROM ZuRez_DBObjects WHERE dbObject='Q_ListOf_CNLastName'")),
              QStringLiteral("Table|AutoDetect|(CNLastName)"));
    EXPECT_EQ(DaoRows(run.targetDatabase, QStringLiteral("SELECT Class, DBObject, Entity, Descript FROM ZuRez_QueryRules WHERE QueryRule='Q_ListOf_CNLastName'")),
              QStringLiteral("QX_QR_Table2|Q_ListOf_CNLastName|CNLastName|NULL"));
    EXPECT_EQ(configService->conversions, (QStringList{QStringLiteral("Nothing Q_ListOf_CNLastName"), QStringLiteral("DB_Table Q_ListOf_CNLastName")}));
    EXPECT_EQ(namesOf(run.tableListSet), QStringList{QStringLiteral("CNLastName")});
    run.targetDatabase->Close();
}

TEST_F(LegacyFieldRowTest, ANumberWithAListGetsNoListObject)
{
    openLegacy({QStringLiteral("INSERT INTO SetFields (Entity, Field, Field_Name, Type, Seq_No, LovType) VALUES ('Contact', 'Score', 'Score', 7, 300, 1)"),
                QStringLiteral("INSERT INTO ZuRez_Fields (Field, Field_Name, Selectable) VALUES ('Score', 'Score', -1)")});
    LegacyRun run = targetRun();
    writeField(run, QStringLiteral("Score"));
    EXPECT_EQ(DaoRows(run.targetDatabase, QStringLiteral("SELECT IsEntity, Selectable, Visible FROM ZuRez_Fields WHERE Field='Score'")),
              QStringLiteral("False|True|True"));
    EXPECT_EQ(DaoRows(run.targetDatabase, QStringLiteral("SELECT Count(*) FROM ZuRez_DBObjects WHERE dbObject='Q_ListOf_Score'")), QStringLiteral("0"));
    EXPECT_TRUE(configService->conversions.isEmpty());
    EXPECT_EQ(run.menuRemovalSet->Count() + run.tableListSet->Count(), 0);
    run.targetDatabase->Close();
}

}  // namespace
}  // namespace legacytest
