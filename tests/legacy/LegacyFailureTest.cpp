// The older path's refusals and failures: a designer refused before anything changes, an entity
// without a database object, and a column the database layer cannot create, which is reported and
// ends the run without its later steps and without the re-open, the objects made so far recorded.
#include "LegacyFixture.h"
#include "support/NameLengthCases.h"

namespace legacytest {
namespace {

using LegacyFailureTest = LegacyTest;

TEST_F(LegacyFailureTest, ARefusedDesignerChangesNothing)
{
    struct Case {
        const char* name;
        QString kind;
        QString statement;
        int error;
        const char* text;
    };
    const Case cases[] = {
        // The width is checked on servers too.
        {"long text on a server", QStringLiteral("SQLSRV"), QStringLiteral("UPDATE SetFields SET Width=300 WHERE Field='email'"), 19891,
         "Field email is of type Text and is longer than 255 characters. Please change its type to 'Comments'."},
        {"long text on a file", QStringLiteral("ACCESS"), QStringLiteral("UPDATE SetFields SET Width=256 WHERE Entity='Contact' AND Field='email'"), 19891,
         "Field email is of type Text and is longer than 255 characters. Please change its type to 'Comments'."},
        {"a placeholder name in lower case", QStringLiteral("ACCESS"),
         QStringLiteral("INSERT INTO SetFields (Entity, Field, Type, Width) VALUES ('Contact', 'newfield12', 10, 20)"), 19892,
         "Please replace field identifier newfield12 with a meaningful name."},
        // A name goes into statements as it stands: only plain identifiers are taken.
        {"a name that is no identifier", QStringLiteral("ACCESS"),
         QStringLiteral("INSERT INTO SetFields (Entity, Field, Type, Width) VALUES ('Contact', 'x'' OR ''1''=''1', 10, 20)"), 19893,
         "Field x' OR '1'='1 is not a valid identifier. Please use letters, digits, blanks and underscores only."},
        {"an entity that is no identifier", QStringLiteral("ACCESS"), QStringLiteral("INSERT INTO SetEntities (Entity) VALUES ('Contact; DROP')"), 19893,
         "Field Contact; DROP is not a valid identifier. Please use letters, digits, blanks and underscores only."},
        // A combining mark begins no name; one name written composed and decomposed would be two columns.
        {"a name beginning with a combining mark", QStringLiteral("ACCESS"),
         QStringLiteral("INSERT INTO SetFields (Entity, Field, Type, Width) VALUES ('Contact', '\u0301Cafe', 10, 20)"), 19893,
         "Field \u0301Cafe is not a valid identifier. Please use letters, digits, blanks and underscores only."},
        {"one name composed and decomposed", QStringLiteral("ACCESS"),
         QStringLiteral("INSERT INTO SetFields (Entity, Field, Type, Width) VALUES ('Contact', 'Caf\u00E9', 10, 20), ('Contact', 'Cafe\u0301', 10, 20)"),
         19893, "Field Cafe\u0301 of Contact looks the same as field Caf\u00E9. Please give one of them another name."},
    };
    for (const Case& c : cases) {
        openLegacy({c.statement});
        QX_LibGlobals::setDB_DatabaseType(c.kind);
        const QString fields = rows(QStringLiteral("SELECT * FROM ZuRez_Fields"));
        const QString contact = columnsOf(QStringLiteral("Contact"));
        closeBack();
        EXPECT_EQ(schematest::errorNumberOf([] { configure(); }), c.error) << c.name;
        EXPECT_EQ(schematest::errorTextOf([] { configure(); }), QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM ZuRez_Fields")), fields) << c.name;
        EXPECT_EQ(columnsOf(QStringLiteral("Contact")), contact) << c.name;
        EXPECT_TRUE(handler->commands.isEmpty()) << c.name;
        EXPECT_TRUE(app->statuses.isEmpty()) << c.name;
    }
}

TEST_F(LegacyFailureTest, PlaceholderNamesOutsideTheRangePass)
{
    // NewFieldA sorts after NewField9; a text field of 255 is within the width.
    openLegacy({QStringLiteral("INSERT INTO SetFields (Entity, Field, Type, Width) VALUES ('Contact', 'NewFieldA', 10, 255)")});
    closeBack();
    EXPECT_NO_THROW(ConfigureLegacy::Validate());
}

// The older path counts a designed name as the current one and the field editor do, through the same
// check: composed, 64 letters pass (a name that fits only composed takes that spelling) and 65 are
// refused for their length.
TEST_F(LegacyFailureTest, ANameIsCountedComposedAsTheFieldEditorCountsIt)
{
    QStringList fitting, statements;
    for (const auto& c : nametest::nameLengthCases())
        if (c.fits && c.name != c.name.normalized(QString::NormalizationForm_C)) {
            fitting << c.name;
            statements << QStringLiteral("INSERT INTO SetFields (Entity, Field, Type, Width) VALUES ('Contact', '") + c.name + QStringLiteral("', 10, 20)");
        }
    openLegacy(statements);
    closeBack();
    EXPECT_EQ(schematest::errorTextOf([] { ConfigureLegacy::Validate(); }), QString());
    for (const QString& name : fitting)
        EXPECT_EQ(rows(QStringLiteral("SELECT Count(*) FROM SetFields WHERE Entity='Contact' AND Field='") +
                       name.normalized(QString::NormalizationForm_C) + QStringLiteral("'")),
                  "1");
    const QString tooLong = QStringLiteral("F") + QString(63, QLatin1Char('x')) + QStringLiteral("e\u0301");
    openLegacy({QStringLiteral("INSERT INTO SetFields (Entity, Field, Type, Width) VALUES ('Contact', '") + tooLong + QStringLiteral("', 10, 20)")});
    closeBack();
    EXPECT_EQ(schematest::errorTextOf([] { ConfigureLegacy::Validate(); }),
              QStringLiteral("Field ") + tooLong + QStringLiteral(" is longer than 64 characters. Please give it a shorter name."));
}

TEST_F(LegacyFailureTest, AnEntityWithoutDatabaseObjectEndsTheRun)
{
    openLegacy();
    const QString first = entityOrder().value(0);
    openLegacy({QStringLiteral("INSERT INTO SetEntities (Entity) VALUES ('Nowhere')"), newField(first, QStringLiteral("LegacyTag"), 0)});
    ASSERT_NE(entityOrder().value(0), QStringLiteral("Nowhere"));
    closeBack();
    EXPECT_EQ(schematest::errorTextOf([] { configure(); }), QStringLiteral("Table Nowhere does not exist!"));
    EXPECT_EQ(schematest::errorNumberOf([] { configure(); }), 19899);
    // The entities before it were processed; no re-open, nothing recorded.
    EXPECT_TRUE(columnsOf(first).contains(QStringLiteral("LegacyTag ")));
    EXPECT_TRUE(handler->commands.isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT Count(*) FROM ZuRez_Modules_Objects WHERE Object='LegacyTag'")), QStringLiteral("0"));
}

TEST_F(LegacyFailureTest, AColumnThatCannotBeCreatedIsReportedAndEndsTheRunWithoutReopen)
{
    openLegacy();
    const QStringList order = entityOrder();
    ASSERT_GE(order.size(), 3);
    const QString first = order.at(0);
    const QString second = order.at(1);
    const QString third = order.at(2);
    openAsServer({newField(first, QStringLiteral("LegacyTag"), 1), newField(second, QStringLiteral("LegacyFail"), 0),
                 newField(third, QStringLiteral("LegacyLater"), 0)},
                QStringLiteral("LegacyFail"));
    configure();  // no error reaches the caller

    EXPECT_EQ(errors(), QStringList{QStringLiteral("The database engine could not lock table '") + second +
                                    QStringLiteral("' because it is already in use by another person or process.")});
    EXPECT_TRUE(handler->commands.isEmpty());
    // The first entity's column and list object were made and are recorded under the engine's module.
    EXPECT_FALSE(columnsOf(first).isEmpty());
    EXPECT_TRUE(columnsOf(first).contains(QStringLiteral("LegacyTag ")));
    const QStringList recorded = rows(QStringLiteral("SELECT Object FROM ZuRez_Modules_Objects WHERE Module=0")).split(QLatin1Char(';'));
    EXPECT_TRUE(recorded.contains(QStringLiteral("LegacyTag")));
    EXPECT_TRUE(recorded.contains(QStringLiteral("Q_ListOf_LegacyTag")));
    // Nothing after the failure: no later entity's column, none of the later steps.
    EXPECT_FALSE(columnsOf(second).contains(QStringLiteral("LegacyFail ")));
    EXPECT_FALSE(columnsOf(third).contains(QStringLiteral("LegacyLater ")));
    EXPECT_FALSE(rows(QStringLiteral("SELECT FieldsList FROM ZuRez_DBObjects WHERE dbObject='") + first + QLatin1Char('\'')).contains(QStringLiteral("LegacyTag")));
    EXPECT_EQ(rows(QStringLiteral("SELECT Count(*) FROM ZuRez_Categories WHERE Field='LegacyTag'")), QStringLiteral("0"));
}

}  // namespace
}  // namespace legacytest
