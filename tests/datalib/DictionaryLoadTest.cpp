// Loading the data dictionary from the system tables: fields with every property, entities, companion
// fields of coded fields, database objects, categories, parents, children and dependencies (computed,
// or kept from an earlier load of the same inputs), and the errors of the load.
#include "DictionaryFixture.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/DB_View.h"
#include "datalib/engine/QX_DependsCache.h"
#include "datalib/engine/QX_QueryRules.h"
#include "datalib/expr/OP_Expression.h"
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>

using namespace dicttest;

namespace {

struct FieldCase {
    const char* name;
    const char* caption;
    int type;
    const char* subType;
    const char* format;
    const char* aggr;
    bool entity, capital;
    int width;
    bool visible;
    const char* codeTable;  // nullptr: Null
    bool withLike, freeForm, selectable, insCaption, rangeAble, showNull;
};

}  // namespace

TEST_F(DictionaryTest, FieldsCarryEveryPropertyOfTheirRows)
{
    load();
    const FieldCase cases[] = {
        // name, caption, type, subType, format, aggr, entity, capital, width, visible, codeTable,
        //   withLike, freeForm, selectable, insCaption, rangeAble, showNull
        {"Customer", "Customer", 4, "", "", "NONE", true, false, 8, true, "Customer", false, false, true, true, true, false},
        {"Customer_Name", "Customer Name", 10, "", "", "NONE", true, false, 60, true, nullptr, true, true, false, false, false, false},
        {"City", "City", 10, "", "", "NONE", true, true, 40, true, nullptr, true, false, true, false, false, true},
        {"Phone", "Telephone", 10, "Phone", "", "NONE", false, false, 30, true, nullptr, false, true, false, false, false, false},
        {"CRDate", "Created", 8, "", "dd/mm/yyyy", "NONE", true, false, 10, true, nullptr, false, false, false, false, true, false},
        {"PriceLevel", "Price Level", 3, "", "", "SUM", false, false, 4, true, nullptr, false, false, false, false, true, false},
        {"email", "E-mail", 10, "URL", "", "NONE", false, false, 80, false, nullptr, false, false, false, false, false, false},
        {"Com_Time", "Time", 22, "", "hh:nn", "NONE", false, false, 8, true, nullptr, false, false, false, false, true, false},
        // Long texts and date-times are not summed.
        {"Com_Details", "Details", 12, "", "", "NONE", false, false, 200, true, nullptr, false, true, false, false, true, false},
        {"When_Modified", "Modified", 25, "TimeStamp", "", "NONE", false, false, 16, true, nullptr, false, false, false, false, true, false},
        {"User_Modified", "Modified By", 10, "UserStamp", "", "NONE", false, false, 20, true, nullptr, false, false, false, false, false, false},
        {"Amount", "Amount", 7, "", "#,##0.00", "SUM", false, false, 12, true, nullptr, false, false, false, false, true, false},
        {"Tax_Amount", "Tax", 7, "", "#,##0.00", "AVG", false, false, 12, true, nullptr, false, false, false, false, true, false},
        // A formula field without AggrMethod keeps an empty method.
        {"Net_Amount", "Net Amount", 7, "", "#,##0.00", "", false, false, 12, true, nullptr, false, false, false, false, true, false},
        {"Qty", "Quantity", 3, "", "", "SUM", false, false, 6, true, nullptr, false, false, false, false, true, false},
        // A Null width reads as 4.
        {"Taxable", "Taxable", 1, "", "", "NONE", false, false, 4, true, nullptr, false, false, false, false, true, false},
        // AutoDetect lowers a text field's width to a narrower column (20), not to a wider one (80).
        {"Staff", "Staff", 10, "", "", "NONE", true, false, 20, true, "Staff", false, false, false, false, true, false},
        {"Staff_Name", "Staff Name", 10, "", "", "NONE", true, false, 50, true, nullptr, false, false, false, false, true, false},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QX_FieldPtr f = field(c.name);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->Name(), c.name);
        EXPECT_EQ(f->Caption(), c.caption);
        EXPECT_EQ(f->dataType(), c.type);
        EXPECT_EQ(f->subType(), c.subType);
        EXPECT_EQ(f->Format(), c.format);
        EXPECT_EQ(f->AggrMethod(), c.aggr);
        EXPECT_EQ(f->IsEntity(), c.entity);
        EXPECT_EQ(f->IsCapital(), c.capital);
        EXPECT_EQ(f->width(), c.width);
        EXPECT_EQ(f->Visible(), c.visible);
        if (c.codeTable)
            EXPECT_EQ(f->codeTable().toString(), c.codeTable);
        else
            EXPECT_TRUE(f->codeTable().isNull());
        EXPECT_EQ(f->WithLike(), c.withLike);
        EXPECT_EQ(f->FreeForm(), c.freeForm);
        EXPECT_EQ(f->Selectable(), c.selectable);
        EXPECT_EQ(f->InsCaption(), c.insCaption);
        EXPECT_EQ(f->RangeAble(), c.rangeAble);
        EXPECT_EQ(f->ShowNull(), c.showNull);
    }

    // Formula, default break-downs and fields without totals.
    ASSERT_TRUE(field("Net_Amount")->formula());
    EXPECT_EQ(field("Net_Amount")->formula()->toString(), "Amount-Tax_Amount");
    EXPECT_FALSE(field("Amount")->formula());
    EXPECT_EQ(names(field("Amount")->BreakBy()), QStringList({"Customer", "Sale_Date"}));
    EXPECT_EQ(names(field("Amount")->NoTTLBy()), QStringList({"Customer", "Sale_Date"}));
    EXPECT_EQ(names(field("Qty")->NoTTLBy()), QStringList({"Product"}));
    EXPECT_FALSE(field("Qty")->BreakBy());

    // Every column of the row is kept as an attribute, extra columns included, as a copy of the values.
    const rt::CollectionPtr attributes = field("OldField")->attributes();
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->Item("TBDeleted").toLong(), 1);
    EXPECT_EQ(attributes->Item("field_name").toString(), "Old Field");
    EXPECT_TRUE(attributes->Item("formula").isNull());
}

TEST_F(DictionaryTest, FieldsAndEntitiesAreNumberedInLoadOrder)
{
    load();
    const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
    ASSERT_GT(fields->Count(), 30);
    // The pseudo-field comes first, then the rows ordered by name (without regard to case).
    EXPECT_EQ(fields->item(1)->Name(), "__SysConstants");
    EXPECT_EQ(fields->item(1)->dataType(), -2);
    EXPECT_EQ(fields->item(2)->Name(), "Amount");
    EXPECT_EQ(fields->item(11)->Name(), "CRDate");
    for (int i = 2; i <= 31; ++i)
        EXPECT_EQ(fields->item(i)->Field_Id(), i - 1) << fields->item(i)->Name();

    const QX_FieldsPtr entities = QX_LibGlobals::QX_Entities();
    EXPECT_EQ(names(entities),
              QStringList({"City", "Com_Date", "Com_Type", "Communication", "Contact", "Contact_Name", "CRDate", "Customer",
                           "Customer_Name", "Product", "Sale", "Sale_Date", "SaleItem", "Salesperson", "Staff",
                           "Staff_Name"}));
    for (int i = 1; i <= entities->Count(); ++i) {
        EXPECT_EQ(entities->item(i)->Entity_Id(), i);
        EXPECT_TRUE(QX_LibGlobals::QX_Parents()->item(entities->item(i)->Name()));
    }
    EXPECT_EQ(field("Amount")->Entity_Id(), 0);
    EXPECT_EQ(modGlobals::QXVersion(), 20108);

    // A fields table without rows leaves every holder empty, without the pseudo-field.
    QX_Lib::QX_LoadFieldsList(open("SELECT * FROM ZuRez_Fields WHERE 1=2"));
    EXPECT_EQ(QX_LibGlobals::QX_Fields()->Count(), 0);
    EXPECT_EQ(QX_LibGlobals::QX_Entities()->Count(), 0);
    EXPECT_EQ(QX_LibGlobals::QX_Parents()->Count(), 0);
    EXPECT_EQ(QX_LibGlobals::QX_Depends()->Count(), 0);
}

TEST_F(DictionaryTest, DatabaseObjectsCompanionFieldsAndCategories)
{
    load();
    const DB_ObjectsPtr objects = QX_LibGlobals::DB_Objects();
    EXPECT_EQ(objects->Count(), 9);
    EXPECT_TRUE(std::dynamic_pointer_cast<DB_Table>(objects->item("communication")));  // class "table"
    EXPECT_TRUE(std::dynamic_pointer_cast<DB_View>(objects->item("Q_CustomerSales")));
    EXPECT_EQ(objects->item("ZuRez_Dummy")->Fields()->Count(), 0);

    const DB_ObjectPtr customer = objects->item("Customer");
    EXPECT_EQ(names(customer->Fields()),
              QStringList({"Customer", "Customer_Name", "City", "Phone", "CRDate", "Salesperson", "PriceLevel"}));
    auto city = std::dynamic_pointer_cast<OP_Variable>(customer->Fields()->item("city"));
    ASSERT_TRUE(city);
    EXPECT_EQ(city->ComputeExpr(), "Customer.City");
    EXPECT_EQ(city->Field(), field("City"));
    ASSERT_EQ(customer->Uids()->Count(), 2);
    EXPECT_EQ(names(customer->Uids()->Item(1).as<OP_Expressions>()), QStringList({"Customer"}));
    EXPECT_EQ(names(customer->Uids()->Item(2).as<OP_Expressions>()), QStringList({"Customer_Name", "City"}));

    // AutoDetect: columns unknown to the dictionary become visible fields (text: the column's size;
    // others 20) before the object's fields are formed; the coded Product gets its companion field.
    const DB_ObjectPtr product = objects->item("Product");
    EXPECT_EQ(names(product->Fields()), QStringList({"Product", "Description", "Notes", "Unit_Price", "Product_Name"}));
    EXPECT_EQ(std::dynamic_pointer_cast<OP_Variable>(product->Fields()->item("Description"))->ComputeExpr(),
              "Product.Description");
    const QX_FieldPtr description = field("Description");
    ASSERT_TRUE(description);
    EXPECT_EQ(description->Caption(), "Description");
    EXPECT_EQ(description->dataType(), 10);
    EXPECT_EQ(description->width(), 80);
    EXPECT_TRUE(description->Visible());
    EXPECT_EQ(field("Notes")->dataType(), 12);
    EXPECT_EQ(field("Notes")->width(), 20);
    EXPECT_TRUE(QX_LibGlobals::QX_Parents()->item("Description"));

    const QX_FieldPtr companion = field("Product_Name");
    ASSERT_TRUE(companion);
    EXPECT_EQ(companion->Caption(), "Product Name");
    EXPECT_EQ(companion->dataType(), 10);
    EXPECT_EQ(companion->width(), 50);
    EXPECT_TRUE(companion->FreeForm() && companion->Visible() && companion->IsEntity());
    EXPECT_EQ(companion->Field_Id(), 0);
    EXPECT_FALSE(QX_LibGlobals::QX_Entities()->item("Product_Name"));
    EXPECT_TRUE(QX_LibGlobals::QX_Depends()->item("Product_Name"));
    // A field of the companion's name suppresses the companion.
    EXPECT_EQ(field("Customer_Name")->width(), 60);
    EXPECT_EQ(field("Staff_Name")->Caption(), "Staff Name");

    const QX_RelatedPtr categories = QX_LibGlobals::QX_Categories();
    EXPECT_EQ(names(categories->item("enquirable")), QStringList({"Amount", "City", "Customer"}));
    ASSERT_TRUE(categories->item("Retired"));
    EXPECT_EQ(categories->item("Retired")->Count(), 0);
}

TEST_F(DictionaryTest, ParentsChildrenAndDependenciesFromTheRules)
{
    load();
    const QX_RelatedPtr parents = QX_LibGlobals::QX_Parents();
    // The rules make the entity fields of each object parents of its entity; the load closes that.
    EXPECT_EQ(names(parents->item("Contact")), QStringList({"Contact", "Customer", "Contact_Name", "Customer_Name", "City",
                                                            "CRDate", "Salesperson"}));
    const QStringList saleItem = names(parents->item("SaleItem"));
    for (const char* p : {"SaleItem", "Sale", "Product", "Customer", "Sale_Date", "Customer_Name", "City"})
        EXPECT_TRUE(saleItem.contains(p)) << p;
    EXPECT_EQ(parents->item("Amount")->Count(), 0);

    const QStringList customerChildren = names(QX_LibGlobals::QX_Children()->item("Customer"));
    EXPECT_EQ(customerChildren, QStringList({"Communication", "Contact", "Sale", "SaleItem"}));
    EXPECT_TRUE(QX_LibGlobals::QX_Children()->item("Amount"));

    // Each rule was asked once which break-downs it delivers for the fields it provides.
    const QX_QueryRulesPtr rules = QX_LibGlobals::QX_QueryRules();
    for (const QX_IQueryRulePtr& rule : *rules)
        EXPECT_EQ(std::dynamic_pointer_cast<TestTableRule>(rule)->assessed, 1) << rule->Name();
    const QStringList amount = names(QX_LibGlobals::QX_Depends()->item("Amount"));
    // In dictionary order, the order of the probe's break-down.
    EXPECT_EQ(amount, QStringList({"Amount", "Customer", "Sale", "Sale_Date", "Tax_Amount"}));
    // Phone is in two objects: it can be broken down by the fields of both.
    const QStringList phone = names(QX_LibGlobals::QX_Depends()->item("Phone"));
    EXPECT_TRUE(phone.contains("Customer_Name") && phone.contains("Contact_Name"));
    // A formula field depends on what its variables depend on.
    EXPECT_EQ(names(QX_LibGlobals::QX_Depends()->item("Net_Amount")), amount);

    EXPECT_EQ(app->statuses, QStringList({"Calculating parameter dependencies", "Calculating dependencies for formulas"}));
    // Events run once per field row in each pass, per object row, per rule row and per rule asked.
    EXPECT_EQ(app->events, 30 * 2 + 9 + 7 + 7);
    ASSERT_FALSE(app->trace.isEmpty());
    EXPECT_TRUE(app->trace.first().startsWith("QX_Lib.Initialise(")) << app->trace.first();
    EXPECT_TRUE(app->trace.contains("  Building hash"));
    EXPECT_TRUE(app->trace.contains("  Finalising Dependancies"));
}

// The rules are asked with a scratch of their own: the extraction scratch found before the pass is
// there again after it, also when a rule fails and the load with it.
TEST_F(DictionaryTest, ThePassLeavesTheExtractionScratchAsItFoundIt)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "a rule fails" : "the pass completes");
        const rt::CollectionPtr scratch = rt::Collection::create();
        QX_LibGlobals::setQX_Resources(scratch);
        TestTableRule::failAssessing = fails;
        if (fails)
            EXPECT_ANY_THROW(load());
        else
            EXPECT_NO_THROW(load());
        TestTableRule::failAssessing = false;
        EXPECT_EQ(QX_LibGlobals::QX_Resources(), scratch);
        EXPECT_EQ(scratch->Count(), 0);
    }
}

TEST_F(DictionaryTest, ParentsAreClosedHoweverDeepTheHierarchy)
{
    // F1 belongs to F2, F2 to F3, ... F12 to F13; the dictionary lists the children first, the order
    // in which a fixed number of passes reaches least far.
    auto fields = QX_LibGlobals::QX_Fields();
    auto parents = QX_LibGlobals::QX_Parents();
    for (int i = 1; i <= 13; ++i) {
        auto f = QX_Field::create();
        f->setName(QStringLiteral("F%1").arg(i));
        fields->Add(f, f->Name());
    }
    for (int i = 1; i <= 12; ++i)
        parents->AddNew(QStringLiteral("F%1").arg(i))->Add(fields->item(i + 1), QStringLiteral("F%1").arg(i + 1));
    QX_Lib::QX_FinaliseDependancies();
    EXPECT_EQ(parents->item("F1")->Count(), 12);
    EXPECT_TRUE(parents->item("F1")->item("F13"));
    EXPECT_EQ(parents->item("F13")->Count(), 0);
    EXPECT_EQ(QX_LibGlobals::QX_Children()->item("F13")->Count(), 12);
}

TEST_F(DictionaryTest, OlderDictionariesAskThePlannerFieldByField)
{
    load();
    modGlobals::setQXVersion(20105);
    auto planner = std::make_shared<TestTableRule>();
    auto attributes = rt::Collection::create();
    attributes->Add("Sale", "DBObject");
    attributes->Add("Sale", "Entity");
    planner->Initialise(attributes);
    QX_LibGlobals::setQX_Rule(planner);
    QX_LibGlobals::QX_Depends()->Remove("Amount");
    QX_Lib::QX_FinaliseDependancies();
    int withoutFormula = 0;
    for (const QX_FieldPtr& f : *QX_LibGlobals::QX_Fields())
        withoutFormula += f->formula() ? 0 : 1;
    EXPECT_EQ(planner->assessed, withoutFormula);
    EXPECT_EQ(names(QX_LibGlobals::QX_Depends()->item("Amount")),
              QStringList({"Amount", "Customer", "Sale", "Sale_Date", "Tax_Amount"}));
}

TEST_F(DictionaryTest, OptionalTablesMayBeMissing)
{
    runSql(db, "DROP TABLE ZuRez_Commands; DROP TABLE ZuRez_Categories; DROP TABLE ZuRez_Parameters");
    load();
    EXPECT_EQ(QX_LibGlobals::QX_Commands()->Count(), 0);
    EXPECT_EQ(QX_LibGlobals::QX_Categories()->Count(), 0);
    EXPECT_EQ(modGlobals::QXVersion(), 0);
    EXPECT_TRUE(field("Amount"));
}

TEST_F(DictionaryTest, LoadFailuresCarryTheirNumbersAndTexts)
{
    const QString invalid = "Data dictionary not found in the database or is invalid";
    struct Case {
        const char* what;
        const char* sql;  // run on the fixture before the load
        const char* prefix;
        int number;
        const char* source;
        QString text;  // the description; "~" and a part of it; "..." for any
    } cases[] = {
        {"no fields table", "DROP TABLE ZuRez_Fields", "ZuRez_", 16501, "",
         "Data dictionary not found. This database cannot be opened"},
        {"prefix that is no plain name", "", "ZuRez_Fields; --", 16501, "",
         "Data dictionary not found. This database cannot be opened"},
        {"no objects table", "DROP TABLE ZuRez_DBObjects", "ZuRez_", 14200, "QX_Initialise", invalid},
        {"no rules table", "DROP TABLE ZuRez_QueryRules", "ZuRez_", 14200, "QX_Initialise", invalid},
        {"missing required field column",
         "CREATE TABLE X_Fields AS SELECT Field, Field_Name, Type, Width FROM ZuRez_Fields", "X_", rt::errInvalidCall, "",
         "..."},
        {"formula that does not parse", "UPDATE ZuRez_Fields SET formula = '(Amount +' WHERE Field = 'Net_Amount'",
         "ZuRez_", 12000, "OP_Parse", "..."},
        {"NoTTLBy that does not parse", "UPDATE ZuRez_Fields SET NoTTLBy = '(Customer' WHERE Field = 'Qty'", "ZuRez_",
         9889, "QX_Field::Initialise", "Invalid NoTTLBy for field Qty"},
        {"NoTTLBy with text after it", "UPDATE ZuRez_Fields SET NoTTLBy = 'Customer Sale' WHERE Field = 'Qty'", "ZuRez_",
         9889, "QX_Field::Initialise", "Invalid NoTTLBy for field Qty end of text not found where expected"},
        {"BreakBy that does not parse", "UPDATE ZuRez_Fields SET BreakBy = '(Customer,)' WHERE Field = 'Amount'",
         "ZuRez_", 9890, "QX_Field::Initialise", "Invalid BreakBy for field Amount"},
        {"object of another class", "UPDATE ZuRez_DBObjects SET Class = 'Query' WHERE dbObject = 'Sale'", "ZuRez_",
         13445, "QX_Lib::CreateDBobjects", "Object Sale has invalid class Query"},
        {"field list of wrong form", "UPDATE ZuRez_DBObjects SET FieldsList = 'Sale Customer' WHERE dbObject = 'Sale'",
         "ZuRez_", 13444, "DB_Object::Initialise", "Incorrect format of field list for Sale"},
        {"object name that is no plain name",
         "INSERT INTO ZuRez_DBObjects (dbObject, Class, FieldsList) VALUES ('Sale; DROP TABLE Customer', 'Table', "
         "'AutoDetect')",
         "ZuRez_", 13444, "DB_Object::Initialise",
         "Error initialising object Sale; DROP TABLE Customer(Invalid name for a database object)"},
        {"key outside the fields", "UPDATE ZuRez_DBObjects SET Uids = '(Sale)(City)' WHERE dbObject = 'Sale'", "ZuRez_",
         9561, "DB_Object::Initialise",
         "Description of DB_Object Sale contains Uid City which is not found in the fields list"},
        {"field outside the dictionary", "UPDATE ZuRez_DBObjects SET FieldsList = 'Sale, Nope' WHERE dbObject = 'Sale'",
         "ZuRez_", 13100, "", "Field Nope is not in data dictionary"},
        {"key that does not close", "UPDATE ZuRez_DBObjects SET Uids = '(Sale)(Customer' WHERE dbObject = 'Sale'",
         "ZuRez_", 12000, "OP_Parse", "~Incorrect format of Uids for DB object Sale"},
        {"rule class unknown", "UPDATE ZuRez_QueryRules SET Class = 'NoSuchClass' WHERE QueryRule = 'Sale'", "ZuRez_",
         10201, "QX_Lib::CreateQueryRules", "Cannot create object of class NoSuchClass"},
        {"rule class that is no rule", "UPDATE ZuRez_QueryRules SET Class = 'NotARule' WHERE QueryRule = 'Sale'",
         "ZuRez_", 10202, "QX_Lib::CreateQueryRules", "Class NotARule does not contain expected public member QueryRule"},
        {"blank rule name",
         "INSERT INTO ZuRez_QueryRules (QueryRule, Class, DBObject, Entity) VALUES ('  ', 'QX_QR_Test', 'Sale', 'Sale')",
         "ZuRez_", 10203, "QX_Lib::CreateQueryRules", "Query Rule name must not be blank"},
        {"two rules of one name",
         "CREATE TABLE D_Fields AS SELECT * FROM ZuRez_Fields; CREATE TABLE D_DBObjects AS SELECT * FROM ZuRez_DBObjects;"
         "CREATE TABLE D_QueryRules (QueryRule TEXT(64), Class TEXT(64), DBObject TEXT(64), Entity TEXT(64));"
         "INSERT INTO D_QueryRules VALUES ('Sale', 'QX_QR_Test', 'Sale', 'Sale');"
         "INSERT INTO D_QueryRules VALUES ('SALE', 'QX_QR_Test', 'Sale', 'Sale')",
         "D_", rt::errDuplicateKey, "QX_QueryRules::Add", "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (*c.sql)
            runSql(db, c.sql);
        const auto f = failure([&] { QX_Lib::QX_Initialise(db, c.prefix); });
        ASSERT_TRUE(f);
        EXPECT_EQ(f->number, c.number) << f->description;
        if (*c.source) {
            EXPECT_EQ(f->source, c.source);
        }
        if (c.text.startsWith('~')) {
            EXPECT_TRUE(f->description.contains(c.text.mid(1))) << f->description;
        } else if (c.text != "...") {
            EXPECT_EQ(f->description, c.text);
        }
        // No name read from the tables reached a statement.
        EXPECT_TRUE(db->OpenRecordset("SELECT * FROM Customer", dao::dbOpenSnapshot));
    }
}

// ---- The dependencies kept between loads ---------------------------------------------------------------

namespace {

// Each field's dependencies as "field: its fields", in order.
QStringList dependencies()
{
    QStringList out;
    const QX_RelatedPtr depends = QX_LibGlobals::QX_Depends();
    for (int i = 1; i <= depends->Count(); ++i) {
        QStringList set;
        // Each field is also found under its name in any case ("?" where it is not).
        const QX_FieldsPtr fields = depends->item(i);
        for (const QX_FieldPtr& f : *fields)
            set << f->Name() + (fields->item(f->Name().toLower()) == f ? QString() : QStringLiteral("?"));
        out << depends->KeyAt(i) + QStringLiteral(": ") + set.join(QLatin1Char(','));
    }
    return out;
}

// How often the loaded rules were asked.
int assessments()
{
    int n = 0;
    for (const QX_IQueryRulePtr& rule : *QX_LibGlobals::QX_QueryRules())
        if (const auto test = std::dynamic_pointer_cast<TestTableRule>(rule))
            n += test->assessed;
    return n;
}

QStringList keptFiles(const QString& folder) { return QDir(folder).entryList({QStringLiteral("*.deps")}, QDir::Files); }

}  // namespace

class KeptDependenciesTest : public DictionaryTest {
protected:
    void SetUp() override
    {
        DictionaryTest::SetUp();
        folder = dir.filePath(QStringLiteral("cache/dictionary"));
        QX_DependsCache::setFolder(QString());
        load();
        computed = dependencies();
        QX_DependsCache::setFolder(folder);
    }
    void TearDown() override
    {
        QX_DependsCache::setFolder(QString());
        DictionaryTest::TearDown();
    }
    // Loads, and tells whether the rules were asked.
    bool loadAsks()
    {
        load();
        return assessments() > 0;
    }
    // The only kept file's path.
    QString keptFile()
    {
        const QStringList files = keptFiles(folder);
        return files.size() == 1 ? folder + QLatin1Char('/') + files.first() : QString();
    }

    QString folder;
    QStringList computed;  // the dependencies the pass computes without a kept result
};

TEST_F(KeptDependenciesTest, AnUnchangedDictionaryTakesTheKeptResult)
{
    EXPECT_TRUE(loadAsks());
    EXPECT_EQ(dependencies(), computed);
    ASSERT_FALSE(keptFile().isEmpty());
    const QByteArray kept = [&] {
        QFile f(keptFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    app->statuses.clear();
    EXPECT_FALSE(loadAsks());
    EXPECT_EQ(dependencies(), computed);
    // The rest of the load is as before: parents, children and their closure come from the rows.
    EXPECT_EQ(names(QX_LibGlobals::QX_Children()->item("Customer")), QStringList({"Communication", "Contact", "Sale", "SaleItem"}));
    EXPECT_EQ(app->statuses, QStringList({"Calculating parameter dependencies"}));
    QFile f(keptFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kept);
}

TEST_F(KeptDependenciesTest, TheKeptSetsGoInOnTheirFirstRead)
{
    EXPECT_TRUE(loadAsks());
    EXPECT_FALSE(loadAsks());
    EXPECT_EQ(dependencies(), computed);

    // A completion runs once, on the first read, and may read the sets itself.
    int runs = 0;
    QX_LibGlobals::setQX_DependsCompletion([&] {
        ++runs;
        QX_LibGlobals::QX_Depends()->AddNew(QStringLiteral("Extra"));
    });
    const int count = QX_LibGlobals::QX_Depends()->Count();
    EXPECT_EQ(QX_LibGlobals::QX_Depends()->Count(), count);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(QX_LibGlobals::QX_Depends()->item("Extra"));
    // Sets put in place of the load's drop its completion.
    QX_LibGlobals::setQX_DependsCompletion([&] { ++runs; });
    QX_LibGlobals::setQX_Depends(QX_Related::create());
    EXPECT_EQ(QX_LibGlobals::QX_Depends()->Count(), 0);
    EXPECT_EQ(runs, 1);
}

TEST_F(KeptDependenciesTest, AChangedInputRunsThePassAgain)
{
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a rule's row", [this] { runSql(db, "UPDATE ZuRez_QueryRules SET Cost0 = 7 WHERE QueryRule = 'Sale'"); }},
        {"a field's row", [this] { runSql(db, "UPDATE ZuRez_Fields SET Field_Name = 'Sum' WHERE Field = 'Amount'"); }},
        {"an object's row",
         [this] { runSql(db, "UPDATE ZuRez_DBObjects SET FieldsList = 'Sale, Customer, Sale_Date, Amount' WHERE dbObject = 'Sale'"); }},
        {"the dictionary version", [this] { runSql(db, "UPDATE ZuRez_Parameters SET ParamValue = '20109' WHERE ParamName = 'QXVersion'"); }},
        {"a detected table's columns", [this] { runSql(db, "ALTER TABLE Product ADD COLUMN Colour TEXT(20)"); }},
        {"the database kind", [] { QX_LibGlobals::setDB_DatabaseType(QStringLiteral("ORACLE")); }},
        {"the rules' class",
         [this] {
             struct OtherRule : TestTableRule {};
             app->add("QX_QR_Test", [] { return std::make_shared<OtherRule>(); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load();
        const int before = keptFiles(folder).size();
        c.change();
        QX_DependsCache::setFolder(QString());
        load();
        const QStringList changed = dependencies();
        QX_DependsCache::setFolder(folder);
        EXPECT_TRUE(loadAsks());
        EXPECT_EQ(dependencies(), changed);
        // Kept anew under the new inputs, and taken from there.
        EXPECT_EQ(keptFiles(folder).size(), before + 1);
        EXPECT_FALSE(loadAsks());
        EXPECT_EQ(dependencies(), changed);
    }
    // A changed object shows in the result.
    QX_DependsCache::setFolder(QString());
    load();
    EXPECT_NE(dependencies(), computed);
}

TEST_F(KeptDependenciesTest, ADamagedKeptFileIsIgnoredAndWrittenAgain)
{
    // A kept file: magic (8), key (32), payload length (4), payload, the payload's BLAKE2b-256 hash (32).
    auto rehash = [](QByteArray& data) {
        const QByteArray payload = data.mid(44, data.size() - 44 - 32);
        data = data.left(44) + payload + QCryptographicHash::hash(payload, QCryptographicHash::Blake2b_256);
    };
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
    } cases[] = {
        {"empty", [](QByteArray& d) { d.clear(); }},
        {"truncated", [](QByteArray& d) { d.chop(d.size() / 2); }},
        {"a byte changed", [](QByteArray& d) { d[d.size() / 2] = char(d[d.size() / 2] ^ 0x20); }},
        {"another key", [](QByteArray& d) { d[10] = char(d[10] ^ 1); }},
        {"a field that is not there",
         [&](QByteArray& d) {
             const QByteArray amount = QStringLiteral("Amount").toUtf8();
             QByteArray wide, other;
             for (char c : amount)
                 wide += QByteArray(1, c) + QByteArray(1, '\0');
             other = wide;
             other[0] = 'B';
             ASSERT_TRUE(d.contains(wide));
             d.replace(wide, other);
             rehash(d);
         }},
        {"a set's count past the end",
         [&](QByteArray& d) {
             // The last set's count becomes large: its names run past the payload.
             d.replace(d.size() - 32 - 8, 4, QByteArray("\xff\xff\x00\x00", 4));
             rehash(d);
         }},
    };
    EXPECT_TRUE(loadAsks());
    const QString path = keptFile();
    ASSERT_FALSE(path.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray damaged = good;
        c.damage(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(damaged);
        f.close();
        EXPECT_TRUE(loadAsks());
        EXPECT_EQ(dependencies(), computed);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), good);
        f.close();
    }

    // A cache folder that cannot be made loses nothing.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QX_DependsCache::setFolder(blocker.fileName() + QStringLiteral("/dictionary"));
    EXPECT_TRUE(loadAsks());
    EXPECT_EQ(dependencies(), computed);
    EXPECT_TRUE(loadAsks());
}

TEST_F(KeptDependenciesTest, OnlyTheNewestKeptFilesStay)
{
    // Files left by earlier builds, older the further down the list; and a file of another kind.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QDateTime now = QDateTime::currentDateTime();
    QStringList older;
    for (int i = 0; i < QX_DependsCache::kKeptFiles + 4; ++i) {
        const QString name = QStringLiteral("%1.deps").arg(i, 32, 10, QLatin1Char('0'));
        QFile f(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.flush();
        f.setFileTime(now.addSecs(-60 * (i + 1)), QFileDevice::FileModificationTime);
        older << name;
    }
    QFile other(folder + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // A partial file of a write that a crash cut short.
    QFile partial(folder + QStringLiteral("/") + older[0] + QStringLiteral(".Ab12Cd"));
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    partial.close();

    EXPECT_TRUE(loadAsks());
    EXPECT_FALSE(partial.exists());
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.deps.*")}, QDir::Files).isEmpty());
    const QStringList files = keptFiles(folder);
    ASSERT_EQ(files.size(), QX_DependsCache::kKeptFiles);
    // The file just written and the newest of the others stay; the oldest went.
    for (int i = 0; i < QX_DependsCache::kKeptFiles - 1; ++i)
        EXPECT_TRUE(files.contains(older[i])) << i;
    EXPECT_FALSE(loadAsks());
    EXPECT_EQ(dependencies(), computed);
    EXPECT_TRUE(other.exists());
}
