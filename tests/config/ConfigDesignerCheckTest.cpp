// The start of a configuration run through Interface.Schemasmith on a copy of the demonstration
// database: the designer check and the database the list objects' indexes are built on.
#include "ConfigFixture.h"
#include "support/NameLengthCases.h"

namespace configtest {
namespace {

class ConfigDesignerCheckTest : public ConfigTest {
protected:
    // The run stops right after the target database is open (reverse engineering is its next step),
    // with this marker error.
    void stopAfterTarget()
    {
        modSchemasmith::setReverseEngineerSchema([] { rt::raise(1, QStringLiteral("test"), QStringLiteral("past the designer check")); });
    }
    QString dictionary() { return rows(QStringLiteral("SELECT * FROM ZuRez_Fields")); }
    // The run's end: the number and text of the error it raised (1 past the designer check).
    static std::pair<int, QString> configureOutcome()
    {
        try {
            configure();
        } catch (const rt::RuntimeError& e) {
            return {e.number(), e.description()};
        }
        return {0, QString()};
    }
};

TEST_F(ConfigDesignerCheckTest, RefusesDesignsTheRunCannotApplyBeforeWritingAnything)
{
    struct Case {
        const char* change;
        const char* kind;
        int expected;  // 1: the run went past the check
        const char* message;
    };
    const Case cases[] = {
        {"UPDATE SetFields SET Width=256 WHERE Field='Company'", "ACCESS", 19891,
         "Field Company is of type Text and is longer than 255 characters. Please change its type to 'Comments'."},
        {"UPDATE SetFields SET Width=255 WHERE Field='Company'", "ACCESS", 1, nullptr},
        {"UPDATE SetFields SET Width=256 WHERE Field='Company'", "SQLSRV", 1, nullptr},
        {"UPDATE SetFields SET Width=300 WHERE Field='Notes'", "ACCESS", 1, nullptr},  // a memo
        {"UPDATE SetFields SET Field='newfield12' WHERE Field='Company'", "ACCESS", 19892,
         "Please replace field identifier newfield12 with a meaningful name."},
        {"UPDATE SetFields SET Field='NewField9' WHERE Field='Company'", "ACCESS", 19892, nullptr},
        {"UPDATE SetFields SET Field='NewFields' WHERE Field='Company'", "ACCESS", 1, nullptr},
        {"UPDATE SetFields SET Field='NewFieldA' WHERE Field='Company'", "ACCESS", 1, nullptr},
        {"UPDATE SetFields SET Field='NewField9b' WHERE Field='Company'", "ACCESS", 1, nullptr},
        {"UPDATE SetFields SET Field='Company Name' WHERE Field='Company'", "ACCESS", 1, nullptr},
        {"UPDATE SetFields SET Field='Straße' WHERE Field='Company'", "ACCESS", 1, nullptr},
        {"UPDATE SetFields SET Field='Company.Name' WHERE Field='Company'", "ACCESS", 19893,
         "Field Company.Name is not a valid identifier. Please use letters, digits, blanks and underscores only."},
        {"UPDATE SetFields SET Field='Company]' WHERE Field='Company'", "ACCESS", 19893, nullptr},
        {"UPDATE SetFields SET Field=' Company' WHERE Field='Company'", "ACCESS", 19893, nullptr},
        {"UPDATE SetFields SET Field='Company ' WHERE Field='Company'", "ACCESS", 19893, nullptr},
        // Any Unicode space at either end, as a blank: a column no one could tell from Company.
        {"UPDATE SetFields SET Field='Company\u00a0' WHERE Field='Company'", "ACCESS", 19893, nullptr},
        {"UPDATE SetFields SET Field='\u00a0Company' WHERE Field='Company'", "ACCESS", 19893, nullptr},
        {"UPDATE SetFields SET Field='Company\u2007' WHERE Field='Company'", "ACCESS", 19893, nullptr},
        {"UPDATE SetFields SET Field='\u2007Company' WHERE Field='Company'", "ACCESS", 19893, nullptr},
        {"UPDATE SetFields SET Field='Company\u3000' WHERE Field='Company'", "SQLSRV", 19893, nullptr},
        {"UPDATE SetFields SET Field='\u3000Company' WHERE Field='Company'", "SQLSRV", 19893, nullptr},
        {"UPDATE SetFields SET Field='x''); DROP TABLE Customer; --' WHERE Field='Company'", "SQLSRV", 19893, nullptr},
        {"UPDATE SetFields SET Entity='Cust.omer' WHERE Field='Company'", "ACCESS", 19893, nullptr},
        {"INSERT INTO SetEntities (Entity) VALUES ('9Lives')", "ACCESS", 1, nullptr},
        // A character that shows nothing: "City" and "City" with a Hangul filler would be two columns
        // no one can tell apart.
        {"UPDATE SetFields SET Field='City\u3164' WHERE Field='Company'", "ACCESS", 19893,
         "Field City\u3164 is not a valid identifier. Please use letters, digits, blanks and underscores only."},
        {"UPDATE SetFields SET Field='\u115FCity' WHERE Field='Company'", "ACCESS", 19893, nullptr},
        {"UPDATE SetFields SET Field='Ci\uFFA0ty' WHERE Field='Company'", "SQLSRV", 19893, nullptr},
        {"UPDATE SetFields SET Field='City\u200B' WHERE Field='Company'", "ACCESS", 19893, nullptr},
        {"UPDATE SetFields SET Field='City\U000E0041' WHERE Field='Company'", "ACCESS", 19893, nullptr},
        {"UPDATE SetEntities SET Entity='Customer\u3164' WHERE Entity='Customer'", "ACCESS", 19893, nullptr},
        // Names of other scripts with their combining marks pass; a mark begins no name, and one name
        // written composed and decomposed, in one entity or two, would be two columns or dictionary rows
        // that look alike.
        {"UPDATE SetFields SET Field='\u0928\u093E\u092E' WHERE Field='Company'", "ACCESS", 1, nullptr},
        {"UPDATE SetFields SET Field='\u0E0A\u0E37\u0E48\u0E2D' WHERE Field='Company'", "SQLSRV", 1, nullptr},
        {"UPDATE SetFields SET Field='Cafe\u0301' WHERE Field='Company'", "ACCESS", 1, nullptr},
        {"UPDATE SetFields SET Field='\u0301Cafe' WHERE Field='Company'", "ACCESS", 19893,
         "Field \u0301Cafe is not a valid identifier. Please use letters, digits, blanks and underscores only."},
        {"UPDATE SetFields SET Field='City_\u0301' WHERE Field='Company'", "ACCESS", 19893, nullptr},
        // A name of 65 letters is too long for a column, and the refusal says so.
        {"UPDATE SetFields SET Field='\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915' WHERE Field='Company'", "ACCESS", 1, nullptr},
        {"UPDATE SetFields SET Field='\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915' WHERE Field='Company'", "ACCESS", 19893,
         "Field \u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915\u0915 is longer than 64 characters. Please give it a shorter name."},
        {"UPDATE SetEntities SET Entity='Customerxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' WHERE Entity='Customer'", "SQLSRV", 19893, nullptr},
        {"INSERT INTO SetFields (Entity, Field, Field_Name, Type, Width, Seq_No) VALUES ('Customer', 'Caf\u00E9', 'A', 10, 40, 901), "
         "('Customer', 'Cafe\u0301', 'B', 10, 40, 902)", "ACCESS", 19893,
         "Field Cafe\u0301 of Customer looks the same as field Caf\u00E9. Please give one of them another name."},
        {"INSERT INTO SetFields (Entity, Field, Field_Name, Type, Width, Seq_No) VALUES ('Customer', 'Caf\u00E9', 'A', 10, 40, 901), "
         "('Contact', 'Cafe\u0301', 'B', 10, 40, 902)", "ACCESS", 19893,
         "Field Cafe\u0301 of Contact looks the same as field Caf\u00E9. Please give one of them another name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        openDemo({QString::fromUtf8(c.change)});
        QX_LibGlobals::setDB_DatabaseType(QString::fromLatin1(c.kind));
        stopAfterTarget();
        const QString before = dictionary();
        const auto [number, message] = configureOutcome();
        EXPECT_EQ(number, c.expected) << message.toStdString();
        if (c.message) {
            EXPECT_EQ(message, QString::fromUtf8(c.message));
        }
        EXPECT_EQ(dictionary(), before);
        TearDown();
        SetUp();
    }
}

// A designed field's name at the edge of its length, in Latin, Hindi and Thai, spelt composed or
// decomposed: counted composed, as the field editor counts it, 64 letters go past the check and 65 are
// refused for their length. A name that fits only composed is applied composed, the designer's row
// taking that spelling before anything else is written.
TEST_F(ConfigDesignerCheckTest, ANameIsCountedComposedAsTheFieldEditorCountsIt)
{
    for (const auto& c : nametest::nameLengthCases()) {
        SCOPED_TRACE(c.what);
        openDemo({QStringLiteral("UPDATE SetFields SET Field='") + c.name + QStringLiteral("' WHERE Field='Company'")});
        stopAfterTarget();
        const QString before = dictionary();
        const auto [number, message] = configureOutcome();
        EXPECT_EQ(number, c.fits ? 1 : 19893) << message.toStdString();
        if (!c.fits)
            EXPECT_EQ(message, QStringLiteral("Field ") + c.name + QStringLiteral(" is longer than 64 characters. Please give it a shorter name."));
        const QString kept = c.fits && c.name.size() > 64 ? c.name.normalized(QString::NormalizationForm_C) : c.name;
        EXPECT_EQ(rows(QStringLiteral("SELECT Count(*) FROM SetFields WHERE Entity='Customer' AND Field='") + kept + QStringLiteral("'")), "1");
        EXPECT_EQ(dictionary(), before);
        TearDown();
        SetUp();
    }
}

TEST_F(ConfigDesignerCheckTest, ASessionWithoutLinkedSetEntitiesHasNoBackEnd)
{
    openDemo();
    stopAfterTarget();
    db->TableDefs()->Delete(QStringLiteral("SetEntities"));
    db->Execute(QStringLiteral("CREATE TABLE SetEntities (Entity TEXT(64))"));  // a table of its own: no back end named
    EXPECT_EQ(schematest::errorNumberOf([] { configure(); }), 19899);
    EXPECT_EQ(schematest::errorTextOf([] { configure(); }), QStringLiteral("Cannot find table SetEntities!"));
}

TEST_F(ConfigDesignerCheckTest, AnEntityWithoutObjectStopsTheDictionaryPass)
{
    openDemo({QStringLiteral("INSERT INTO SetEntities (Entity) VALUES ('Ghost')")});
    try {
        configure();
        FAIL() << "the run went through";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 19899);
        EXPECT_EQ(e.description(), QStringLiteral("Table Ghost does not exist!"));
    }
}

TEST_F(ConfigDesignerCheckTest, ThePasswordOfTheCommandStringOpensTheBackEndAndIsNeverLogged)
{
    openDemo();
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("CommandString"),
                                 std::make_shared<ConfigCommandString>(QStringLiteral("Clientbook Clientbook PWD=Hush4242")));
    // A reverse engineering that sees the back end open through the run with the password.
    modSchemasmith::setReverseEngineerSchema([] {});
    configure();
    EXPECT_EQ(phases, (QStringList{QStringLiteral("categories"), QStringLiteral("menus"), QStringLiteral("views")}));
    for (const QString& line : logLines())
        EXPECT_FALSE(line.contains(QLatin1String("Hush4242"), Qt::CaseInsensitive)) << line.toStdString();
}

TEST_F(ConfigDesignerCheckTest, OnAServerTheTargetIsTheSessionsDatabase)
{
    openDemo();
    QX_LibGlobals::setDB_DatabaseType(QStringLiteral("SQLSRV"));
    EXPECT_EQ(modConfigure::OpenTargetDatabase(), db);
    QX_LibGlobals::setDB_DatabaseType(QStringLiteral("ACCESS"));
    auto target = modConfigure::OpenTargetDatabase();
    EXPECT_NE(target, db);
    EXPECT_TRUE(target->TableDefs()->Exists(QStringLiteral("Customer")));
    EXPECT_TRUE(target->TableDefs()->Item(QStringLiteral("Customer"))->Connect().isEmpty());
    target->Close();
}

}  // namespace
}  // namespace configtest
