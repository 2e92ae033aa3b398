// The field dictionary pass, through a whole configuration run on a copy of the demonstration
// database: what it writes from the shipped designer is what the shipped database holds.
#include "ConfigFixture.h"

namespace configtest {
namespace {

// The columns of the dictionary rows of designed fields that the pass writes.
const char* const kWrittenDictionary =
    "SELECT Field, Field_Name, Type, Width, Format, Visible, subType, IsEntity, FreeForm, WithLike, InsCaption, Selectable, TBDeleted "
    "FROM ZuRez_Fields WHERE Field IN (SELECT Field FROM SetFields) AND Field NOT IN (SELECT Entity FROM SetEntities)";

class ConfigDictionaryTest : public ConfigTest {
protected:
    // The rows of each statement, one text per statement.
    QStringList snapshot(const QStringList& statements)
    {
        QStringList out;
        for (const QString& sql : statements)
            out << rows(sql).replace(QLatin1Char(';'), QLatin1Char('\n'));
        return out;
    }
    // The lines only one of the two texts has, marked "+" (after) and "-" (shipped).
    static QString differences(const QString& after, const QString& shipped)
    {
        const QStringList a = after.split(QLatin1Char('\n'));
        const QStringList b = shipped.split(QLatin1Char('\n'));
        QStringList out;
        for (const QString& line : a)
            if (!b.contains(line))
                out << QStringLiteral("+ ") + line;
        for (const QString& line : b)
            if (!a.contains(line))
                out << QStringLiteral("- ") + line;
        return out.join(QLatin1Char('\n'));
    }
    static QStringList shippedStatements()
    {
        return {QString::fromLatin1(kWrittenDictionary),
                // Every membership row stays, the list objects' with their numbers. The shipped rows number
                // the columns in table order, as reverse engineering does; the run gives designed columns
                // the designer's numbers (checked below).
                QStringLiteral("SELECT dbObject, Field, TBDeleted FROM ZuRez_DBObjects_Fields"),
                QStringLiteral("SELECT dbObject, Field, Seq_No FROM ZuRez_DBObjects_Fields WHERE Left(dbObject, 9) = 'Q_ListOf_'"),
                // The field lists of tables are the schema implementation's; those of the list objects this run's.
                QStringLiteral("SELECT dbObject, Class, Uids, TBDeleted, IsSystem FROM ZuRez_DBObjects"),
                QStringLiteral("SELECT dbObject, FieldsList FROM ZuRez_DBObjects WHERE Left(dbObject, 9) = 'Q_ListOf_'"),
                QStringLiteral("SELECT QueryRule, Class, DBObject, Entity FROM ZuRez_QueryRules")};
    }
};

TEST_F(ConfigDictionaryTest, TheShippedDesignerGivesTheShippedDictionary)
{
    openDemo();
    const QStringList shipped = snapshot(shippedStatements());
    const QStringList views = fileViews();
    const QString customerIndexes = indexesOf(QStringLiteral("Customer"));
    closeBack();

    configure();
    EXPECT_EQ(phases, (QStringList{QStringLiteral("categories"), QStringLiteral("menus"), QStringLiteral("views")}));
    const QStringList after = snapshot(shippedStatements());
    for (int i = 0; i < shipped.size(); ++i) {
        EXPECT_FALSE(shipped.at(i).startsWith(QLatin1String("error"))) << shipped.at(i).toStdString();
        EXPECT_EQ(differences(after.at(i), shipped.at(i)), QString()) << shippedStatements().at(i).toStdString();
    }
    // Every list object already has the right kind: none is made, dropped or indexed again.
    EXPECT_EQ(configService->conversions, QStringList());
    EXPECT_EQ(fileViews(), views);
    EXPECT_EQ(indexesOf(QStringLiteral("Customer")), customerIndexes);
    EXPECT_EQ(ignoredFailures(), QStringList());
    // Each designed column's membership row carries the designer's sequence number; link columns are
    // not the pass's.
    EXPECT_EQ(rows(QStringLiteral("SELECT f.Entity, f.Field, f.Seq_No, o.Seq_No FROM SetFields f LEFT JOIN ZuRez_DBObjects_Fields o "
                                  "ON o.dbObject = f.Entity AND o.Field = f.Field WHERE f.Field NOT IN (SELECT Entity FROM SetEntities) "
                                  "AND (o.Seq_No IS NULL OR o.Seq_No <> f.Seq_No)")),
              QString());
    EXPECT_EQ(rows(QStringLiteral("SELECT Seq_No FROM ZuRez_DBObjects_Fields WHERE dbObject='Customer' AND Field IN ('City', 'Phone', 'Notes')")),
              QStringLiteral("1000;1400;2700"));
    // The fields whose lists are tables: the salutation. The fields whose maintenance menus go: the list
    // fields of mode 1.
    EXPECT_EQ(tableList, QStringList{QStringLiteral("CNSalutation")});
    EXPECT_EQ(menuRemoval, (QStringList{QStringLiteral("City"), QStringLiteral("Region"), QStringLiteral("Country"),
                                        QStringLiteral("Pref_Com_Type"), QStringLiteral("Position"), QStringLiteral("Com_Type"), QStringLiteral("Com_Status"),
                                        QStringLiteral("Sale_Status"), QStringLiteral("Prod_Group")}));
}

TEST_F(ConfigDictionaryTest, NewFieldsTakeTheFlagsOfTheirDesignerType)
{
    openDemo({
        QStringLiteral("INSERT INTO SetFields (Entity, Field, Field_Name, Type, Width, Seq_No, LovType) VALUES "
                       "('Customer', 'Pager', 'Pager', 91, 30, 200, 0), ('Customer', 'Remarks', 'Remarks', 12, 200, 210, 0), "
                       "('Customer', 'Homepage', 'Home Page', 82, 100, 220, 0), ('Customer', 'Brochure', 'Brochure', 81, 100, 230, 0), "
                       "('Customer', 'Rating', 'Rating', 7, 8, 240, 1), ('Customer', 'Visits', 'Visits', 3, 6, 250, 0), "
                       "('Customer', 'Segment', 'Segment', 10, 20, 260, 3)"),
        // A field that names an entity is a link: it gets no dictionary or membership row here.
        QStringLiteral("INSERT INTO SetFields (Entity, Field, Field_Name, Type, Width, Seq_No) VALUES ('Customer', 'Staff', 'Staff', 10, 20, 270)"),
    });
    const QString staffBefore = rows(QStringLiteral("SELECT * FROM ZuRez_Fields WHERE Field='Staff'"));
    closeBack();
    configure();

    EXPECT_EQ(rows(QStringLiteral("SELECT Field, Field_Name, Type, subType, IsEntity, FreeForm, WithLike, InsCaption, Selectable, Visible "
                                  "FROM ZuRez_Fields WHERE Field IN ('Pager', 'Remarks', 'Homepage', 'Brochure', 'Rating', 'Visits', 'Segment')")),
              QStringLiteral("Brochure|Brochure|10|FileRef|False|True|False|False|False|True;"
                             "Homepage|Home Page|10|URL|False|True|False|False|False|True;"
                             "Pager|Pager|10|Phone|False|True|False|False|False|True;"
                             "Rating|Rating|7|NULL|False|False|False|True|False|True;"
                             "Remarks|Remarks|12|NULL|False|True|False|True|False|True;"
                             "Segment|Segment|10|NULL|True|True|True|False|False|True;"
                             "Visits|Visits|3|NULL|True|False|True|True|False|True"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Field, Seq_No, TBDeleted FROM ZuRez_DBObjects_Fields WHERE dbObject='Customer' "
                                  "AND Field IN ('Pager', 'Remarks', 'Homepage', 'Brochure', 'Rating', 'Visits', 'Segment')")),
              QStringLiteral("Brochure|230|0;Homepage|220|0;Pager|200|0;Rating|240|0;Remarks|210|0;Segment|260|0;Visits|250|0"));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM ZuRez_Fields WHERE Field='Staff'")), staffBefore);
    EXPECT_EQ(rows(QStringLiteral("SELECT Seq_No FROM ZuRez_DBObjects_Fields WHERE dbObject='Customer' AND Field='Staff'")), QString());
}

TEST_F(ConfigDictionaryTest, AListObjectOfTheWrongKindIsMarkedAndLosesItsRule)
{
    openDemo({QStringLiteral("UPDATE ZuRez_DBObjects SET Class='Table' WHERE dbObject='Q_ListOf_Region'")});
    closeBack();
    // Stop at the schema implementation: what the pass marked is still there to see.
    modSchemasmith::setImplementSchema([] { rt::raise(1, QStringLiteral("test"), QStringLiteral("stop")); });
    EXPECT_EQ(schematest::errorNumberOf([] { configure(); }), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT dbObject, TBDeleted FROM ZuRez_DBObjects WHERE dbObject IN ('Q_ListOf_Region', 'Q_ListOf_City')")),
              QStringLiteral("Q_ListOf_City|0;Q_ListOf_Region|1"));
    EXPECT_EQ(rows(QStringLiteral("SELECT QueryRule FROM ZuRez_QueryRules WHERE QueryRule IN ('Q_ListOf_Region', 'Q_ListOf_City')")),
              QStringLiteral("Q_ListOf_City"));
}

TEST_F(ConfigDictionaryTest, AColumnNoEntityDescribesAnyMoreIsMarkedWithItsListObject)
{
    openDemo({QStringLiteral("DELETE FROM SetFields WHERE Entity='Contact' AND Field='Position'")});
    closeBack();
    // Stop at the schema implementation: the marks are what it will carry out.
    modSchemasmith::setImplementSchema([] { rt::raise(1, QStringLiteral("test"), QStringLiteral("stop")); });
    EXPECT_EQ(schematest::errorNumberOf([] { configure(); }), 1);
    // The view keeps its row, marked, so that the schema implementation drops it; its rule goes.
    EXPECT_EQ(rows(QStringLiteral("SELECT dbObject, Class, TBDeleted FROM ZuRez_DBObjects WHERE dbObject='Q_ListOf_Position'")),
              QStringLiteral("Q_ListOf_Position|View|1"));
    EXPECT_EQ(rows(QStringLiteral("SELECT QueryRule FROM ZuRez_QueryRules WHERE QueryRule='Q_ListOf_Position'")), QString());
    EXPECT_EQ(rows(QStringLiteral("SELECT dbObject, TBDeleted FROM ZuRez_DBObjects_Fields WHERE Field='Position'")),
              QStringLiteral("Contact|1;Q_ListOf_Position|0"));
    EXPECT_EQ(rows(QStringLiteral("SELECT TBDeleted FROM ZuRez_Fields WHERE Field='Position'")), QStringLiteral("1"));
}

}  // namespace
}  // namespace configtest
