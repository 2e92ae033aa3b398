// Whole runs of the older configuration path on a copy of the demonstration database at version 206
// with designer changes: new columns and their dictionary rows, a resized text column, list objects of
// both kinds, maintenance menus, dropped columns, a second run that changes nothing, and the re-open.
#include "LegacyFixture.h"

namespace legacytest {
namespace {

// The designer changes of the runs below.
QStringList legacyDesignerChanges()
{
    const QString insert = QStringLiteral(
        "INSERT INTO SetFields (Entity, Field, Field_Name, Type, Width, Seq_No, Visible, IncInFilter, hasList, LovType, IsMandatory, IncInUID) "
        "VALUES ('Contact', '%1', '%2', %3, %4, %5, 0, 0, 0, 0, 0, 0)");
    return {
        insert.arg(QStringLiteral("CNFile"), QStringLiteral("File"), QStringLiteral("81"), QStringLiteral("120"), QStringLiteral("200")),
        insert.arg(QStringLiteral("CNNotes"), QStringLiteral("Notes"), QStringLiteral("12"), QStringLiteral("NULL"), QStringLiteral("210")),
        insert.arg(QStringLiteral("CNVip"), QStringLiteral("VIP"), QStringLiteral("1"), QStringLiteral("NULL"), QStringLiteral("220")),
        insert.arg(QStringLiteral("CNCallTime"), QStringLiteral("Call time"), QStringLiteral("22"), QStringLiteral("NULL"), QStringLiteral("230")),
        insert.arg(QStringLiteral("CNScore"), QStringLiteral("Score"), QStringLiteral("7"), QStringLiteral("NULL"), QStringLiteral("240")),
        // An existing telephone column given another width keeps its size; a text column follows its width.
        QStringLiteral("UPDATE SetFields SET Width=60 WHERE Entity='Contact' AND Field='Phone'"),
        QStringLiteral("UPDATE SetFields SET Width=120 WHERE Entity='Contact' AND Field='email'"),
        // A view of values in use, whose field had a maintenance entry; a view that becomes a table;
        // a table of values that goes.
        QStringLiteral("UPDATE SetFields SET LovType=1 WHERE Entity='Contact' AND Field='CNLastName'"),
        QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command) "
                       "VALUES ('Maint_CNLastName', 'Menu_MF', 100, 'Maintain Last Name', 'Maintain Last Name', 'cmdListEdit')"),
        QStringLiteral("UPDATE SetFields SET LovType=2 WHERE Entity='Contact' AND Field='Position'"),
        QStringLiteral("UPDATE SetFields SET LovType=0 WHERE Field='CNSalutation'"),
        // Columns the designer does not describe for Contact.
        QStringLiteral("ALTER TABLE Contact ADD COLUMN Extra TEXT(20)"),
        QStringLiteral("CREATE INDEX IX_Contact_Extra ON Contact (Extra)"),
        QStringLiteral("CREATE INDEX IX_Contact_ExtraName ON Contact (Extra, Contact_Name)"),
        QStringLiteral("INSERT INTO ZuRez_Fields (Field, Field_Name) VALUES ('Extra', 'Extra')"),
        QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Command) VALUES ('Maint_Extra', 'Menu_MF', 'cmdListEdit')"),
        QStringLiteral("ALTER TABLE Contact ADD COLUMN Company TEXT(100)"),
        QStringLiteral("ALTER TABLE Contact ADD COLUMN Old_Id INTEGER"),
        QStringLiteral("ALTER TABLE Contact ADD COLUMN Old_Name TEXT(20)"),
        QStringLiteral("INSERT INTO ZuRez_Fields (Field, Field_Name, Type) VALUES ('Old_Id', 'Old key', 4)"),
        QStringLiteral("INSERT INTO ZuRez_Fields (Field, Field_Name, Type) VALUES ('Old_Name', 'Old name', 10)"),
    };
}

class LegacyWholeRunTest : public LegacyTest {
protected:
    // The rows only one of two row texts has, marked "+" (after) and "-" (before).
    static QString changedRows(const QString& after, const QString& before)
    {
        const QStringList a = after.split(QLatin1Char(';'));
        const QStringList b = before.split(QLatin1Char(';'));
        QStringList out;
        for (const QString& row : a)
            if (!b.contains(row))
                out << QStringLiteral("+ ") + row;
        for (const QString& row : b)
            if (!a.contains(row))
                out << QStringLiteral("- ") + row;
        return out.join(QLatin1Char('\n'));
    }
    // A column of the back end as "type size", empty when missing.
    QString columnOf(const QString& table, const QString& column)
    {
        auto td = reopen()->TableDefs()->Item(table);
        td->Fields()->Refresh();
        if (!td->Fields()->Exists(column))
            return QString();
        const auto& f = td->Fields()->Item(column);
        return QStringLiteral("%1 %2").arg(f->Type()).arg(f->Size());
    }
    QString dictionaryRow(const QString& field)
    {
        return rows(QStringLiteral("SELECT Field, Type, subType, IsEntity, InsCaption, FreeForm, WithLike, Visible, Selectable FROM ZuRez_Fields "
                                   "WHERE Field='") +
                    field + QLatin1Char('\''));
    }
};

TEST_F(LegacyWholeRunTest, NewFieldsGetColumnsTypesAndFlags)
{
    openLegacy(legacyDesignerChanges());
    runLegacy();
    EXPECT_EQ(errors(), QStringList());

    // Columns: the text subtype and the time as text and date; the widths as designed.
    EXPECT_EQ(columnOf(QStringLiteral("Contact"), QStringLiteral("CNFile")), QStringLiteral("10 120"));
    EXPECT_EQ(columnOf(QStringLiteral("Contact"), QStringLiteral("CNNotes")).section(QLatin1Char(' '), 0, 0), QStringLiteral("12"));
    EXPECT_EQ(columnOf(QStringLiteral("Contact"), QStringLiteral("CNVip")).section(QLatin1Char(' '), 0, 0), QStringLiteral("1"));
    EXPECT_EQ(columnOf(QStringLiteral("Contact"), QStringLiteral("CNCallTime")).section(QLatin1Char(' '), 0, 0), QStringLiteral("8"));
    EXPECT_EQ(columnOf(QStringLiteral("Contact"), QStringLiteral("CNScore")).section(QLatin1Char(' '), 0, 0), QStringLiteral("7"));
    EXPECT_EQ(columnOf(QStringLiteral("Contact"), QStringLiteral("Phone")), QStringLiteral("10 30"));
    EXPECT_EQ(columnOf(QStringLiteral("Contact"), QStringLiteral("email")), QStringLiteral("10 120"));

    // Field, Type, subType, IsEntity, InsCaption, FreeForm, WithLike, Visible, Selectable; every row visible.
    struct Case {
        const char* field;
        const char* row;
    };
    const Case cases[] = {
        // A new file reference: text with its subtype, no caption flag (its column was made as text).
        {"CNFile", "CNFile|10|FileRef|False|False|True|False|True|False"},
        // Memo: text, free form, no subtype.
        {"CNNotes", "CNNotes|10|NULL|False|True|True|False|True|False"},
        // Yes/no and time: entities, caption flag; FreeForm and WithLike as copied (the table's defaults).
        {"CNVip", "CNVip|1|NULL|True|True|False|False|True|False"},
        {"CNCallTime", "CNCallTime|22|NULL|True|True|False|False|True|False"},
        // A number is no entity.
        {"CNScore", "CNScore|7|NULL|False|True|False|False|True|False"},
        // A telephone column found present gets the caption flag.
        {"Phone", "Phone|10|Phone|False|True|True|False|True|False"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dictionaryRow(QString::fromLatin1(c.field)), QString::fromLatin1(c.row)) << c.field;
}

TEST_F(LegacyWholeRunTest, ListObjectsMenusAndDroppedColumns)
{
    openLegacy(legacyDesignerChanges());
    const QString valuesBefore = rows(QStringLiteral("SELECT DISTINCT CNLastName FROM Contact ORDER BY CNLastName"));
    runLegacy();
    EXPECT_EQ(errors(), QStringList());

    // Mode 1: the view of the distinct values in order, its registration, rule and index on the table.
    EXPECT_EQ(fileQuerySql(QStringLiteral("Q_ListOf_CNLastName")), QStringLiteral("SELECT DISTINCT CNLastName FROM Contact ORDER BY CNLastName"));
    EXPECT_EQ(DaoRows(reopen(), QStringLiteral("SELECT * FROM Q_ListOf_CNLastName"), DaoRowsFormat{false}), valuesBefore);
    EXPECT_EQ(rows(QStringLiteral("SELECT Class, Uids FROM ZuRez_DBObjects WHERE dbObject='Q_ListOf_CNLastName'")), QStringLiteral("View|(CNLastName)"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Class, DBObject, Entity FROM ZuRez_QueryRules WHERE QueryRule='Q_ListOf_CNLastName'")),
              QStringLiteral("QX_QR_Table2|Q_ListOf_CNLastName|CNLastName"));
    EXPECT_TRUE(indexesOf(QStringLiteral("Contact")).contains(QStringLiteral("IX_Contact_CNLastName (CNLastName)")));
    EXPECT_EQ(valueOf(QStringLiteral("SELECT Count(*) FROM ZuRez_Menus WHERE MenuItem='Maint_CNLastName'")), QStringLiteral("0"));

    // Mode 1 to 2: the view replaced by a table with its index, registered as a table, with menus.
    EXPECT_FALSE(fileViews().contains(QStringLiteral("Q_ListOf_Position"), Qt::CaseInsensitive));
    EXPECT_TRUE(fileHasTable(QStringLiteral("Q_ListOf_Position")));
    EXPECT_EQ(indexesOf(QStringLiteral("Q_ListOf_Position")), QStringLiteral("ix_Q_ListOf_Position (Position)"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Class, FieldsList, Uids FROM ZuRez_DBObjects WHERE dbObject='Q_ListOf_Position'")),
              QStringLiteral("Table|AutoDetect|(Position)"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Class, DBObject, Entity FROM ZuRez_QueryRules WHERE QueryRule='Q_ListOf_Position'")),
              QStringLiteral("QX_QR_Table2|Q_ListOf_Position|Position"));
    EXPECT_EQ(rows(QStringLiteral("SELECT MenuItem, Menu, Seq_No, Title, Caption, Command, Params, FunctionGroup FROM ZuRez_Menus "
                                  "WHERE MenuItem IN ('Maint_Position', 'Sub1_Maint_Position')")),
              QStringLiteral("Maint_Position|Menu_MF|100|Maintain Position|Maintain Position|cmdListEdit|get (Position Details(Position)) @(), ()|10;"
                             "Sub1_Maint_Position|Sub_Maint_Position|NULL|NULL|NULL|SetStandardEditor|Q_ListOf_Position, Position|1"));
    EXPECT_EQ(valueOf(QStringLiteral("SELECT Menu FROM ZuRez_Menus WHERE MenuItem='MF'")), QStringLiteral("Menu_Setup"));

    // Mode 0: the maintenance rows go; the list object stays registered.
    EXPECT_EQ(valueOf(QStringLiteral("SELECT Count(*) FROM ZuRez_Menus WHERE MenuItem IN ('Maint_CNSalutation', 'Sub1_Maint_CNSalutation')")),
              QStringLiteral("0"));
    EXPECT_EQ(valueOf(QStringLiteral("SELECT Class FROM ZuRez_DBObjects WHERE dbObject='Q_ListOf_CNSalutation'")), QStringLiteral("Table"));

    // Undesigned columns: Extra goes with both its indexes, its dictionary row and menu; Company (a
    // field of Customer) goes from Contact only; keys, names and system columns stay.
    const QString contact = columnsOf(QStringLiteral("Contact"));
    EXPECT_FALSE(contact.contains(QStringLiteral("Extra "))) << contact.toStdString();
    EXPECT_FALSE(contact.contains(QStringLiteral("Company "))) << contact.toStdString();
    for (const char* kept : {"Contact ", "Contact_Name ", "Old_Id ", "Old_Name ", "User_Modified ", "When_Modified ", "Customer "})
        EXPECT_TRUE(contact.contains(QString::fromLatin1(kept))) << kept;
    EXPECT_FALSE(indexesOf(QStringLiteral("Contact")).contains(QStringLiteral("Extra")));
    EXPECT_EQ(valueOf(QStringLiteral("SELECT Count(*) FROM ZuRez_Fields WHERE Field='Extra'")), QStringLiteral("0"));
    EXPECT_EQ(valueOf(QStringLiteral("SELECT Count(*) FROM ZuRez_Menus WHERE MenuItem='Maint_Extra'")), QStringLiteral("0"));
    EXPECT_EQ(valueOf(QStringLiteral("SELECT Count(*) FROM ZuRez_Fields WHERE Field='Company'")), QStringLiteral("1"));
    EXPECT_FALSE(columnOf(QStringLiteral("Customer"), QStringLiteral("Company")).isEmpty());
}

TEST_F(LegacyWholeRunTest, ASecondRunAddsNoDuplicateRowsAndRaisesNothing)
{
    openLegacy(legacyDesignerChanges());
    runLegacy();
    ASSERT_EQ(errors(), QStringList());
    ASSERT_EQ(handler->commands, QStringList{QStringLiteral("cmdReopenDatabase|")});
    // Rows an administrator changed by hand stay as they are.
    reopen()->Execute(QStringLiteral("UPDATE ZuRez_QueryRules SET Descript='kept' WHERE QueryRule='Q_ListOf_Position'"));
    reopen()->Execute(QStringLiteral("UPDATE ZuRez_Menus SET Seq_No=7 WHERE MenuItem='Maint_Position'"));
    const QString rules = rows(QStringLiteral("SELECT * FROM ZuRez_QueryRules"));
    const QString menus = rows(QStringLiteral("SELECT * FROM ZuRez_Menus"));
    const QString fields = rows(QStringLiteral("SELECT * FROM ZuRez_Fields WHERE Field<>'CNFile'"));

    reopenSession();
    handler->commands.clear();
    runLegacy();
    EXPECT_EQ(errors(), QStringList());
    EXPECT_EQ(changedRows(rows(QStringLiteral("SELECT * FROM ZuRez_QueryRules")), rules), QString());
    EXPECT_EQ(changedRows(rows(QStringLiteral("SELECT * FROM ZuRez_Menus")), menus), QString());
    EXPECT_EQ(changedRows(rows(QStringLiteral("SELECT * FROM ZuRez_Fields WHERE Field<>'CNFile'")), fields), QString());
    // The file reference's column is found present now: its row gets the caption flag.
    EXPECT_EQ(dictionaryRow(QStringLiteral("CNFile")), QStringLiteral("CNFile|10|FileRef|False|True|True|False|True|False"));
    EXPECT_EQ(handler->commands, QStringList{QStringLiteral("cmdReopenDatabase|")});
}

TEST_F(LegacyWholeRunTest, RecordsTheObjectsItAddedUnderTheEnginesModule)
{
    openLegacy(legacyDesignerChanges());
    runLegacy();
    const QString recorded = rows(QStringLiteral("SELECT Object FROM ZuRez_Modules_Objects WHERE Module=0"));
    for (const char* added : {"CNFile", "CNScore", "Q_ListOf_CNLastName", "Maint_Position", "Sub1_Maint_Position"})
        EXPECT_TRUE(recorded.split(QLatin1Char(';')).contains(QString::fromLatin1(added))) << added << " in " << recorded.toStdString();
    EXPECT_FALSE(recorded.split(QLatin1Char(';')).contains(QStringLiteral("Maint_CNSalutation")));
}

}  // namespace
}  // namespace legacytest
