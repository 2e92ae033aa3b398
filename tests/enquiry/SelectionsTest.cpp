// Auto-completion on the demonstration database: the completion setting against typed texts, value
// lists filtered by the typed pattern, coded fields completing on their name field, context filters
// of the current enquiry and the sort of a saved layout.
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IRecordset.h"
#include "enquiry/EnquiryFixture.h"
#include "framework/enquiry/KGUI_ValueListStatement.h"
#include "framework/enquiry/modSelections.h"
#include "framework/views/KGUI_Layouts.h"
#include "framework/core/KGUI_ParamPrompting.h"
#include "datalib/engine/QX_Related.h"
#include <QFile>
#include <QRegularExpression>
#include <sqlite3.h>

namespace {

using namespace enquirytest;

class SelectionsTest : public EnquiryTest {
protected:
    void SetUp() override
    {
        EnquiryTest::SetUp();
        if (HasFatalFailure())
            return;
        selections = std::dynamic_pointer_cast<modSelections>(KGUI_ISelections::Current());
        ASSERT_TRUE(selections) << "registration installs the auto-completion";
    }
    void TearDown() override
    {
        for (auto& [f, attributes] : savedAttributes)
            f->setAttributes(attributes);
        EnquiryTest::TearDown();
    }

    // Stores the setting in the database and makes the next question read it.
    void setting(const QString& value)
    {
        auto db = dao::DBEngine::instance().OpenDatabase(path);
        db->Execute("UPDATE ZuRez_Parameters SET ParamValue = '" + value + "' WHERE ParamName = 'AutoComplete'");
        db->Close();
        modDBParameters::ResetParameters();
        selections->ResetMode();
    }

    // A field of the dictionary with "AutoCompletePos" set for the test (restored afterwards).
    void setPos(const QX_FieldPtr& f, const QString& pos)
    {
        savedAttributes.emplace_back(f, f->attributes());
        auto attributes = rt::Collection::create();
        if (f->attributes())
            for (int i = 1; i <= f->attributes()->Count(); ++i)
                attributes->Add(f->attributes()->Item(rt::Variant(i)));
        attributes->Add(rt::Variant(pos), QStringLiteral("AutoCompletePos"));
        f->setAttributes(attributes);
    }

    // The values of a column of the candidate list, in order.
    QStringList values(const QX_FieldPtr& f, const QString& typed, const OP_DescriptionPtr& desc = nullptr,
                       const QString& column = QString())
    {
        auto fieldsList = OP_Expressions::create();
        const auto rs = std::dynamic_pointer_cast<QX_IRecordset>(selections->AutoCompleteList(f, typed, desc, fieldsList));
        QStringList out;
        if (!rs)
            return out;
        const QString name = column.isEmpty() ? f->Name() : column;
        for (; !rs->Eof(); rs->MoveNext())
            out << rs->Fields()->item(name)->Value().toString();
        return out;
    }

    std::shared_ptr<modSelections> selections;
    std::vector<std::pair<QX_FieldPtr, rt::CollectionPtr>> savedAttributes;
};

struct ModeCase {
    const char* setting;
    const char* typed;
    bool city;    // City: eligible, without "AutoCompletePos"
    bool region;  // Region: eligible, "AutoCompletePos" 2
};

TEST_F(SelectionsTest, TheSettingAgainstTypedTexts)
{
    const QX_FieldPtr city = field("City");
    const QX_FieldPtr region = field("Region");
    ASSERT_TRUE(city && region);
    setPos(region, "2");
    const ModeCase cases[] = {
        {"No", "Lon", false, false},         {"no", "Lon", false, false},
        {"False", "Lon", false, false},      {"", "Lon", false, false},
        {"Yes", "Lon", false, false},        {"abc", "Lon", false, false},
        {"Always", "", true, true},          {"ALWAYS", "L", true, true},
        {"Always", "L*", false, false},      {"Individual", "L", false, false},
        {"Individual", "Lo", false, true},   {"individual", "Lon", false, true},
        {"3", "Lo", false, false},           {"3", "Lon", true, true},
        {"3", "Lon*", false, false},         {"0", "Lon", false, false},
        {"-9", "Lon", false, false},         {"-8", "", true, true},
        {"-7", "Lo", false, true},           {"-12", "Lon", false, false},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " / " + c.typed);
        setting(c.setting);
        EXPECT_EQ(selections->AutoCompleteMode(city, c.typed), c.city);
        EXPECT_EQ(selections->AutoCompleteMode(region, c.typed), c.region);
    }
}

TEST_F(SelectionsTest, OnlySelectableWildcardTextFieldsComplete)
{
    setting("Always");
    EXPECT_TRUE(selections->AutoCompleteMode(field("City"), "L"));
    EXPECT_FALSE(selections->AutoCompleteMode(field("Customer_Name"), "L"));  // not selectable
    // A coded number completes the names typed for it, through its name field.
    EXPECT_TRUE(selections->AutoCompleteMode(field("Customer"), "L"));
    EXPECT_FALSE(selections->AutoCompleteMode(nullptr, "L"));
}

TEST_F(SelectionsTest, TheShippedSettingCompletesAfterThreeCharacters)
{
    EXPECT_FALSE(selections->AutoCompleteMode(field("City"), "Th"));
    EXPECT_TRUE(selections->AutoCompleteMode(field("City"), "Tho"));
    EXPECT_EQ(selections->mode(), 13);
}

TEST_F(SelectionsTest, TheSettingIsReadAgainAtTheNextOpening)
{
    EXPECT_TRUE(selections->AutoCompleteMode(field("City"), "Tho"));
    setting("No");
    session->CloseSession();
    // Still the old mode until the database is opened again.
    session->OpenSession(path);
    EXPECT_FALSE(selections->AutoCompleteMode(field("City"), "Tho"));
}

TEST_F(SelectionsTest, CompletesATypedPrefixFromTheDatabase)
{
    const QStringList found = values(field("City"), "Th*");
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found.first(), "Thornwick");
    for (const QString& v : found)
        EXPECT_TRUE(v.startsWith("Th")) << v.toStdString();
    QStringList sorted = found;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(found, sorted) << "ascending by the field without a saved layout";
    // Without "*" the text filters nothing.
    EXPECT_GT(values(field("City"), "Th").size(), found.size());
}

TEST_F(SelectionsTest, PercentAndUnderscoreInATypedTextAreLiteral)
{
    auto db = dao::DBEngine::instance().OpenDatabase(path);
    db->Execute("UPDATE Customer SET City = '50% off' WHERE Customer = 1");
    db->Execute("UPDATE Customer SET City = '500 Acres' WHERE Customer = 2");
    db->Execute("UPDATE Customer SET City = 'A_b' WHERE Customer = 3");
    db->Execute("UPDATE Customer SET City = 'Axb' WHERE Customer = 4");
    db->Close();
    const OP_DescriptionPtr list = enquiry("get City by City");
    EXPECT_EQ(values(field("City"), "50%*", list), QStringList{"50% off"});
    EXPECT_EQ(values(field("City"), "A_*", list), QStringList{"A_b"});
}

TEST_F(SelectionsTest, ACodedFieldCompletesOnItsNameField)
{
    ASSERT_TRUE(field("Customer_Name")->WithLike());
    ASSERT_FALSE(field("Customer")->WithLike());
    const QStringList names = values(field("Customer"), "B*", nullptr, "Customer_Name");
    ASSERT_FALSE(names.isEmpty());
    for (const QString& v : names)
        EXPECT_TRUE(v.startsWith("B", Qt::CaseInsensitive)) << v.toStdString();
    ASSERT_EQ(selections->keptStatements(), 1);
    EXPECT_TRUE(selections->keptSql().first().contains("Customer_Name LIKE ? ESCAPE")) << "the pattern is bound to the name field";
    EXPECT_EQ(values(field("Customer"), "b*", nullptr, "Customer_Name"), names);
}

TEST_F(SelectionsTest, ALayoutSortsTheValueList)
{
    const OP_DescriptionPtr list = enquiry("get City by City");
    const QStringList ascending = values(field("City"), "*", list);
    ASSERT_GT(ascending.size(), 2);
    KGUI_Layouts(profile.db).SaveSettings(KGUI_Layouts::AutoCompleteName(list), {"City", "City", "NoSuchField"}, false,
                                          QString(), 0);
    rt::CollectionPtr sortFields;
    bool asc = true;
    modSelections::TemplateSort(KGUI_Layouts::AutoCompleteName(list), sortFields, asc);
    EXPECT_EQ(sortFields->Count(), 2) << "a repeated sort field is dropped";
    EXPECT_FALSE(asc);
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(values(field("City"), "*", list), descending);
    // Each keystroke keeps to the layout as last saved.
    EXPECT_EQ(values(field("City"), "*", list), descending);
    KGUI_Layouts(profile.db).SaveSettings(KGUI_Layouts::AutoCompleteName(list), {"City"}, true, QString(), 0);
    EXPECT_EQ(values(field("City"), "*", list), ascending);

    modSelections::TemplateSort("No such layout\" OR \"1\"=\"1", sortFields, asc);
    EXPECT_EQ(sortFields->Count(), 0);
    EXPECT_FALSE(asc);
}

TEST_F(SelectionsTest, TheCurrentEnquiryFiltersTheValueListByParentFields)
{
    // A city belongs to the customers living there here (the demonstration dictionary relates City
    // only to itself).
    const QX_RelatedPtr parents = QX_LibGlobals::QX_Parents();
    ASSERT_TRUE(parents && parents->item("City"));
    const QX_FieldsPtr cityParents = parents->item("City");
    cityParents->Add(field("Customer"), "Customer");
    const int all = values(field("City"), "").size();
    ASSERT_GT(all, 4);

    // The customer filter narrows the list; the phone filter is on no parent and is left out.
    const auto window = open(enquiry("get Customer Details (Customer_Name) @(Customer = 7, Phone = \"none\")"));
    ASSERT_TRUE(window);
    ASSERT_TRUE(KGUI_Interface::instance().CurrentDesc());
    auto db = dao::DBEngine::instance().OpenDatabase(path);
    const QStringList city = dbtest::column(db, "SELECT City FROM Customer WHERE Customer = 7");
    db->Close();
    EXPECT_EQ(values(field("City"), ""), city);
    // A given value-list description takes no context.
    EXPECT_EQ(values(field("City"), "", enquiry("get City by City")).size(), all);
    cityParents->Remove(rt::Variant(QStringLiteral("Customer")));
}

// The values of the whole list that a typed text with "*" as its only wildcard matches (ASCII case
// ignored, as the database compares).
QStringList matching(const QStringList& all, const QString& typed)
{
    QStringList parts = typed.split(QLatin1Char('*'));
    for (QString& part : parts)
        part = QRegularExpression::escape(part);
    const QRegularExpression re(QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".*"))),
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QStringList out;
    for (const QString& v : all)
        if (re.match(v).hasMatch())
            out << v;
    return out;
}

TEST_F(SelectionsTest, FurtherKeystrokesBindTheirTextToTheKeptStatement)
{
    const QStringList all = values(field("City"), "");
    ASSERT_GT(all.size(), 4);
    CountingRule& planner = countPlanner();

    const QStringList th = values(field("City"), "Th*");
    ASSERT_EQ(th, matching(all, "Th*"));
    ASSERT_FALSE(th.isEmpty());
    const int planned = planner.translations;
    EXPECT_GT(planned, 0);
    ASSERT_EQ(selections->keptStatements(), 1) << "a new planner dropped the list kept before it";
    const QString sql = selections->keptSql().first();
    EXPECT_TRUE(sql.contains("LIKE ? ESCAPE '\\'")) << sql.toStdString();
    EXPECT_FALSE(sql.contains("JetLike", Qt::CaseInsensitive)) << sql.toStdString();
    EXPECT_FALSE(sql.contains("TEMP_", Qt::CaseInsensitive)) << "no temporary view: " << sql.toStdString();
    EXPECT_FALSE(sql.contains(KGUI_ValueListStatement::Marker())) << sql.toStdString();
    // The distinct values stream in order from the column's index: nothing is collected and sorted
    // before the first row.
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        const QByteArray explain = (QStringLiteral("EXPLAIN QUERY PLAN ") + sql).toUtf8();
        QString plan;
        if (sqlite3_prepare_v2(raw, explain.constData(), -1, &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW)
                plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3))) + QLatin1Char('\n');
        else
            plan = QString::fromUtf8(sqlite3_errmsg(raw));
        sqlite3_finalize(stmt);
        sqlite3_close(raw);
        EXPECT_TRUE(plan.contains(QLatin1String("IX_Customer_City"))) << plan.toStdString();
        EXPECT_FALSE(plan.contains(QLatin1String("TEMP B-TREE"))) << plan.toStdString();
    }

    // Other texts on the same field: no planning, one statement, each text's own rows.
    for (const char* typed : {"th*", "*wick", "T*o*", "*", "Thornwick*", "Zz*", "%*", "_*", "*\\*", "Th?*", "[T*"}) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(values(field("City"), typed), matching(all, typed));
    }
    EXPECT_EQ(planner.translations, planned);
    EXPECT_EQ(selections->keptStatements(), 1);
    EXPECT_EQ(selections->keptLists(), 1);

    // The rows are read at each call: a value written since is found.
    auto db = dao::DBEngine::instance().OpenDatabase(path);
    db->Execute("UPDATE Customer SET City = 'Qxyville' WHERE Customer = 5");
    db->Close();
    EXPECT_EQ(values(field("City"), "qxy*"), QStringList{"Qxyville"});
    EXPECT_EQ(planner.translations, planned);

    // Opening the database again drops the kept lists.
    session->OpenSession(path);
    EXPECT_EQ(selections->keptStatements(), 0);
    EXPECT_EQ(selections->keptLists(), 0);
    EXPECT_EQ(values(field("City"), "Th*"), th);
}

TEST_F(SelectionsTest, TextsTheDatabaseReadsOtherwiseAreNotBound)
{
    // A blank text asks for an empty field, not for a pattern; no statement is kept for it.
    EXPECT_TRUE(values(field("City"), "**BLANK**").isEmpty()) << "the list holds no empty city";
    EXPECT_EQ(selections->keptStatements(), 0);
    // A text without "*" filters nothing: its list is kept without a pattern.
    EXPECT_EQ(values(field("City"), "Th"), values(field("City"), "Zz"));
    EXPECT_EQ(selections->keptStatements(), 1);
    EXPECT_FALSE(selections->keptSql().first().contains(QLatin1Char('?')));
}

}  // namespace
