// The data dictionary against the physical tables: what the engine loads when a database opens must name
// tables and columns that exist, with the types they have, or the load (and with it the session) fails.
#include "ShippedDb.h"

#include "platform/dao/TypeMap.h"

#include <cctype>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

class Dictionary : public ::testing::TestWithParam<std::string> {
protected:
    ShippedDb db{GetParam()};

    std::vector<std::string> physicalObjects() const
    {
        auto names = db.objects("table");
        for (const std::string& v : db.objects("view"))
            names.push_back(v);
        return names;
    }
};

// Every database object is a table or view of its class, its field list and unique keys name its columns.
TEST_P(Dictionary, DatabaseObjectsMatchThePhysicalSchema)
{
    const auto tables = db.objects("table");
    const auto views = db.objects("view");
    const auto objects = db.rows("SELECT dbObject, Class, FieldsList, Uids FROM ZuRez_DBObjects");
    ASSERT_GT(objects.size(), 20u);
    for (const auto& o : objects) {
        const std::string& name = o[0];
        ASSERT_TRUE(o[1] == "Table" || o[1] == "View") << name << " class " << o[1];
        EXPECT_TRUE(containsName(o[1] == "Table" ? tables : views, name)) << name;
        const auto columns = db.columnNames(name);
        const auto fields = ShippedDb::isNull(o[2]) ? std::vector<std::string>{} : splitList(o[2]);
        for (const std::string& field : fields)
            EXPECT_TRUE(containsName(columns, field)) << name << " lists " << field;
        for (const auto& key : splitKeys(ShippedDb::isNull(o[3]) ? "" : o[3]))
            for (const std::string& column : key)
                EXPECT_TRUE(containsName(fields, column)) << name << " key " << column;
    }
    // The object that constant-only statements select from.
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM ZuRez_DBObjects WHERE dbObject = 'ZuRez_Dummy'"), 1);
    for (const auto& r : db.rows("SELECT dbObject, Field FROM ZuRez_DBObjects_Fields"))
        EXPECT_TRUE(containsName(db.columnNames(r[0]), r[1])) << r[0] << "." << r[1];
}

// A rule's object must exist, its entity be an entity field, and every variable of its object a field of
// the dictionary whose type is the column's.
TEST_P(Dictionary, QueryRulesStandOnDictionaryFieldsOfTheirObjects)
{
    std::map<std::string, std::vector<std::string>> field;  // name -> Type, IsEntity, subType, FreeForm
    for (const auto& r : db.rows("SELECT Field, Type, IsEntity, subType, FreeForm FROM ZuRez_Fields"))
        field[r[0]] = {r[1], r[2], r[3], r[4]};
    const auto rules = db.rows("SELECT r.QueryRule, r.Class, r.DBObject, r.Entity, o.FieldsList, r.PCLink "
                               "FROM ZuRez_QueryRules r LEFT JOIN ZuRez_DBObjects o ON o.dbObject = r.DBObject");
    ASSERT_GT(rules.size(), 10u);
    for (const auto& r : rules) {
        SCOPED_TRACE(r[0]);
        // The engine's generic rules and the contacts library's own: a class that cannot be created fails
        // the whole load.
        const bool generic = r[1] == "QX_QR_Table" || r[1] == "QX_QR_Table2";
        EXPECT_TRUE(generic || r[1].rfind("Clientbook.QX_QR_", 0) == 0) << r[1];
        if (!generic && ShippedDb::isNull(r[2])) {  // an application rule without an object of its own
            if (!ShippedDb::isNull(r[3])) {
                EXPECT_EQ(field[r[3]][1], "-1") << "entity " << r[3] << " is not an entity field";
            }
            continue;
        }
        ASSERT_FALSE(ShippedDb::isNull(r[4])) << "object " << r[2] << " is not registered";
        ASSERT_TRUE(field.count(r[3])) << "entity " << r[3];
        EXPECT_EQ(field[r[3]][1], "-1") << "entity " << r[3] << " is not an entity field";
        EXPECT_FALSE(ShippedDb::isNull(r[5]));  // read as a Boolean: a Null would fail the load
        const auto variables = splitList(r[4]);
        EXPECT_TRUE(containsName(variables, r[3]));
        std::map<std::string, std::string> declared;
        for (const auto& c : db.columns(r[2]))
            declared[c.name] = c.declared;
        for (const std::string& v : variables) {
            ASSERT_TRUE(field.count(v)) << "variable " << v << " of " << r[2] << " is not in the dictionary";
            if (declared[v].empty())
                continue;  // a column a view computes has no declared type
            const int physical = dao::TypeMap::fromDeclared(declared[v].c_str()).type;
            const int dictionary = std::stoi(field[v][0]);
            if (physical == 12)  // long text is long text, or text of a width of its own, of free form
                EXPECT_TRUE((dictionary == 12 || dictionary == 10) && field[v][3] == "-1") << v;
            else
                EXPECT_EQ(dictionary, physical) << v << " declared " << declared[v];
        }
    }
}

TEST_P(Dictionary, FieldsCodesAndCategoriesAreConsistent)
{
    const auto objects = physicalObjects();
    // A coded field's table holds the code and the name beside it.
    for (const auto& r : db.rows("SELECT Field, codeTable FROM ZuRez_Fields WHERE codeTable IS NOT NULL")) {
        ASSERT_TRUE(containsName(objects, r[1])) << r[0] << " code table " << r[1];
        const auto columns = db.columnNames(r[1]);
        EXPECT_TRUE(containsName(columns, r[0]) && containsName(columns, r[0] + "_Name")) << r[0];
    }
    // Stamped columns: a time stamp is a date and time, a user stamp text.
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM ZuRez_Fields WHERE (subType = 'TimeStamp' AND Type <> 25) "
                       "OR (subType = 'UserStamp' AND Type <> 10)"),
              0);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM ZuRez_Categories c LEFT JOIN ZuRez_Fields f ON f.Field = c.Field "
                       "WHERE f.Field IS NULL"),
              0);
    EXPECT_GT(db.count("SELECT COUNT(*) FROM ZuRez_Categories WHERE Category = 'Enquirable'"), 50);
    // Every field has the caption and width the loader reads for it.
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM ZuRez_Fields WHERE Field_Name IS NULL OR Width IS NULL"), 0);
}

// The designed tables exist with a key named like them, and every designed field is a column of its table.
TEST_P(Dictionary, DesignerTablesDescribeThePhysicalTables)
{
    const auto tables = db.objects("table");
    for (const auto& e : db.rows("SELECT Entity FROM SetEntities")) {
        ASSERT_TRUE(containsName(tables, e[0])) << e[0];
        const auto columns = db.columns(e[0]);
        ASSERT_FALSE(columns.empty());
        EXPECT_EQ(columns.front().name, e[0]);
        EXPECT_TRUE(columns.front().primaryKey) << e[0];
    }
    for (const auto& f : db.rows("SELECT Entity, Field, Type FROM SetFields")) {
        EXPECT_TRUE(containsName(db.columnNames(f[0]), f[1])) << f[0] << "." << f[1];
        EXPECT_EQ(db.count("SELECT COUNT(*) FROM ZuRez_Fields WHERE Field = '" + f[1] + "'"), 1) << f[1];
    }
    // Every entity with a number key has its counter row.
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM SetEntities s LEFT JOIN EntityMaxId m ON m.Entity = s.Entity "
                       "WHERE m.Entity IS NULL AND s.Entity <> 'Staff'"),
              0);
}

// Menu rows run defined commands, name existing rows, and their enquiries name dictionary fields.
TEST_P(Dictionary, MenuRowsReachDefinedCommandsAndRows)
{
    const auto menus = db.rows("SELECT MenuItem, Menu, Command, Params FROM ZuRez_Menus");
    std::set<std::string> items;
    for (const auto& m : menus)
        items.insert(m[0]);
    for (const auto& m : menus) {
        SCOPED_TRACE(m[0]);
        // A "Sub_" row runs against the window its menu row opens; "FootNote" sets that window's footnote.
        const bool windowSetting = m[1].rfind("Sub_", 0) == 0 && m[2] == "FootNote";
        // "Sub_" + a menu row, or + a menu row + "_Param_" + n for the prompt's tab of its n-th parameter.
        if (m[1].rfind("Sub_", 0) == 0) {
            static const std::regex paramTab("(.*)_Param_[0-9]+");
            std::smatch tab;
            const std::string owner = m[1].substr(4);
            EXPECT_TRUE(items.count(owner) || (std::regex_match(owner, tab, paramTab) && items.count(tab[1].str()))) << m[1];
        }
        // A "ShowDelimiter" row is a section heading of a home-screen department, not a command.
        const bool heading = m[2] == "ShowDelimiter";
        if (m[2] != "StdMenu" && !windowSetting && !heading) {
            EXPECT_EQ(db.count("SELECT COUNT(*) FROM ZuRez_Commands WHERE Command = '" + m[2] + "'"), 1) << m[2];
        }
        if (m[2] == "cmdExec") {
            EXPECT_TRUE(items.count(m[3])) << m[3];
        }
        if (m[1].rfind("Tab_", 0) == 0) {
            EXPECT_TRUE(items.count(m[1].substr(4))) << m[1];
        }
        if (m[1].rfind("Menu_Dynamic_List_", 0) == 0) {
            EXPECT_EQ(db.count("SELECT COUNT(*) FROM SetEntities WHERE Entity = '" + m[1].substr(18) + "'"), 1);
        }
        // The words inside an enquiry's brackets are fields of the dictionary (a name the parser does not
        // know fails the command); quoted texts are values, not names.
        if (m[3].rfind("get ", 0) == 0) {
            std::string words;
            bool quoted = false;
            // A parameter's options ("?(Mandatory)", "?(Default=...)") are no names.
            static const std::regex options("\\?\\([^)]*\\)");
            const std::string params = std::regex_replace(m[3], options, "?");
            for (char c : params) {
                if (c == '"')
                    quoted = !quoted;
                words += (!quoted && (std::isalnum(static_cast<unsigned char>(c)) || c == '_')) ? c : ' ';
            }
            std::istringstream in(words);
            for (std::string word; in >> word;) {
                if (word == "get" || word == "Details" || word == "by" || word == "Sort" || word == "By" || word == "ASC"
                    || word == "DESC" || word == "TO" || word == "DO"
                    || std::isdigit(static_cast<unsigned char>(word[0])))
                    continue;
                EXPECT_EQ(db.count("SELECT COUNT(*) FROM ZuRez_Fields WHERE Field = '" + word + "'"), 1) << word;
            }
        }
    }
    // Departments of the home screen each have buttons.
    for (const auto& d : db.rows("SELECT MenuItem FROM ZuRez_Menus WHERE Menu = 'Menu_Switchboard'"))
        EXPECT_GT(db.count("SELECT COUNT(*) FROM ZuRez_Menus WHERE Menu = 'Menu_" + d[0] + "'"), 0) << d[0];
}

INSTANTIATE_TEST_SUITE_P(Application, Dictionary,
                         ::testing::Values("Clientbook.dbtmpl", "Database/VurAvazeDevu.mdb"),
                         [](const auto& info) { return info.index == 0 ? "Template" : "Demonstration"; });

}  // namespace
