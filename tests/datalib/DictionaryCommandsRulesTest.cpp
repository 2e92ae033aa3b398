// Command definitions and query rules loaded with the dictionary: command objects made once per class
// through the object factory, parameter types, the rule set with its index, and the standard rules.
#include "DictionaryFixture.h"
#include "datalib/engine/QX_Command.h"
#include "datalib/engine/QX_QueryRules.h"
#include "platform/runtime/Components.h"

using namespace dicttest;

namespace {
QX_CommandPtr command(const char* name)
{
    const rt::CollectionPtr commands = QX_LibGlobals::QX_Commands();
    return commands->Exists(name) ? commands->Item(name).as<QX_Command>() : nullptr;
}
QStringList texts(const rt::CollectionPtr& list)
{
    QStringList out;
    for (const rt::Variant& v : *list)
        out << v.toString();
    return out;
}
}  // namespace

TEST_F(DictionaryTest, CommandsAreLoadedWithTheirObjectsAndParameterTypes)
{
    load();
    const rt::CollectionPtr commands = QX_LibGlobals::QX_Commands();
    ASSERT_EQ(commands->Count(), 5);

    const QX_CommandPtr list = command("cmdListView");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Caption, "List");
    EXPECT_TRUE(list->Enabled);
    EXPECT_FALSE(list->isRemote);
    EXPECT_EQ(list->objectName, "");
    EXPECT_EQ(texts(list->ParmTypes), QStringList({"Description", "FixedClause"}));

    // The types stop at the first blank one; the object is made once for all its commands.
    const QX_CommandPtr import = command("cmdImport");
    EXPECT_TRUE(import->isRemote);
    EXPECT_TRUE(import->Enabled);
    EXPECT_EQ(texts(import->ParmTypes), QStringList({"InFiles"}));
    EXPECT_TRUE(command("cmdExport")->Enabled);
    EXPECT_EQ(app->commandObjectsMade, 1);
    EXPECT_TRUE(QX_LibGlobals::QX_CommandObjects()->Exists("testcommands"));
    EXPECT_EQ(QX_LibGlobals::QX_CommandObjects()->Count(), 1);

    // A class the factory cannot make disables its commands, each after its own attempt.
    EXPECT_FALSE(command("cmdMissing1")->Enabled);
    EXPECT_FALSE(command("cmdMissing2")->Enabled);
    EXPECT_EQ(app->requested.count("NoSuchObject"), 2);
    EXPECT_EQ(command("cmdMissing1")->Caption, "");

    // The framework reads the definitions by member name.
    const rt::ObjectPtr obj = import;
    EXPECT_EQ(rt::CallByName(obj, "name", rt::CallType::Get).toString(), "cmdImport");
    EXPECT_TRUE(rt::CallByName(obj, "Enabled", rt::CallType::Get).toBool());
    EXPECT_TRUE(rt::CallByName(obj, "isRemote", rt::CallType::Get).toBool());
    EXPECT_EQ(rt::CallByName(obj, "objectName", rt::CallType::Get).toString(), "TestCommands");
    EXPECT_EQ(rt::CallByName(obj, "ParmTypes", rt::CallType::Get).as<rt::Collection>()->Count(), 1);
}

TEST_F(DictionaryTest, CommandTypeColumnsEndAtAGapAndALaterRowWins)
{
    runSql(db,
           "CREATE TABLE Cmd (Command TEXT(64), Command_Desc TEXT(50), CommandObject TEXT(50), Type_Param1 TEXT(30), "
           "Type_Param3 TEXT(30));"
           "INSERT INTO Cmd VALUES ('cmdA', 'first', NULL, 'Description', 'text');"
           "INSERT INTO Cmd VALUES ('cmdB', 'b', NULL, NULL, NULL);"
           "INSERT INTO Cmd VALUES ('CMDA', 'second', NULL, 'Form', NULL)");
    QX_Lib::QX_LoadCommands(open("SELECT * FROM Cmd"));
    const rt::CollectionPtr commands = QX_LibGlobals::QX_Commands();
    ASSERT_EQ(commands->Count(), 2);
    EXPECT_EQ(commands->KeyAt(2), "CMDA");
    const QX_CommandPtr a = commands->Item(2).as<QX_Command>();
    EXPECT_EQ(a->Caption, "second");
    EXPECT_EQ(texts(a->ParmTypes), QStringList({"Form"}));
    EXPECT_EQ(commands->Item("cmdB").as<QX_Command>()->ParmTypes->Count(), 0);
    // Without an IsRemote column nothing is remote.
    EXPECT_FALSE(a->isRemote);
}

TEST_F(DictionaryTest, RulesAreCreatedByNameInitialisedAndIndexed)
{
    load();
    const QX_QueryRulesPtr rules = QX_LibGlobals::QX_QueryRules();
    EXPECT_EQ(rules->Name(), "All");
    EXPECT_EQ(QX_LibGlobals::QX_Rule(), std::static_pointer_cast<QX_IQueryRule>(rules));
    QStringList loaded;
    for (const QX_IQueryRulePtr& rule : *rules)
        loaded << rule->Name();
    // No standard rule class is known to this factory: they are left out.
    EXPECT_EQ(loaded, QStringList({"Communication", "Contact", "Customer", "Product", "Sale", "SaleItem", "Staff"}));
    auto sale = std::dynamic_pointer_cast<TestTableRule>(rules->item("sale"));
    ASSERT_TRUE(sale);
    EXPECT_EQ(sale->initialised, 1);
    EXPECT_EQ(sale->attributes->Item("DBObject").toString(), "Sale");
    EXPECT_EQ(sale->attributes->Item("Cost0").isNull(), true);

    // The index: the rules providing an item, in load order.
    QStringList customer;
    for (const QX_IQueryRulePtr& rule : *rules->bucket("customer"))
        customer << rule->Name();
    EXPECT_EQ(customer, QStringList({"Communication", "Contact", "Customer", "Sale"}));
    EXPECT_EQ(rules->bucket("Amount")->Count(), 1);
    EXPECT_FALSE(rules->bucket("NoSuchItem"));
    EXPECT_EQ(rules->genericRules()->Count(), 0);
}

TEST_F(DictionaryTest, StandardRulesFollowTheTableRulesUnlessTheTableNamedThem)
{
    auto made = std::make_shared<QStringList>();
    for (const char* name : {"QX_QR_Aggr", "QX_QR_LJoin", "FN_Sum"})
        app->add(name, [made, name] {
            *made << name;
            return std::make_shared<TestTableRule>();
        });
    runSql(db, "INSERT INTO ZuRez_QueryRules (QueryRule, Class, DBObject, Entity) "
               "VALUES ('qx_qr_aggr', 'QX_QR_Test', 'Q_CustomerSales', 'Customer')");
    load();
    const QX_QueryRulesPtr rules = QX_LibGlobals::QX_QueryRules();
    // The library's own rules (made from its registered classes, when registered in this run) are
    // checked apart from the ones the application makes.
    QStringList loaded;
    int libraryGeneric = 0;
    for (const QX_IQueryRulePtr& rule : *rules) {
        if (rule->Name() == QLatin1String("QX_QR_DoubleDesc") || rule->Name() == QLatin1String("QX_QR_At")) {
            EXPECT_TRUE(rt::ComponentRegistry::instance().isRegistered("Zant_Lib." + rule->Name()));
            libraryGeneric += rule->Vars() ? 0 : 1;
            continue;
        }
        loaded << rule->Name();
    }
    EXPECT_EQ(loaded, QStringList({"Communication", "Contact", "Customer", "Product", "qx_qr_aggr", "Sale", "SaleItem",
                                   "Staff", "QX_QR_LJoin", "FN_Sum"}));
    // The table's rule of that name suppressed the standard one; the others are initialised empty.
    EXPECT_EQ(*made, QStringList({"QX_QR_LJoin", "FN_Sum"}));
    auto join = std::dynamic_pointer_cast<TestTableRule>(rules->item("QX_QR_LJoin"));
    EXPECT_EQ(join->initialised, 1);
    EXPECT_EQ(join->attributes->Count(), 0);
    EXPECT_FALSE(join->Vars());
    EXPECT_EQ(rules->genericRules()->Count(), 2 + libraryGeneric);
    // The record set of the rules table is released by the loader.
    dao::RecordsetPtr rs = open("SELECT * FROM ZuRez_QueryRules ORDER BY QueryRule");
    QX_Lib::QX_LoadQueryRules(rs);
    EXPECT_FALSE(rs);
}
