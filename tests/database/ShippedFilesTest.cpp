// The files the build puts into the program folder: plain SQLite files that open, declared types the
// database layer reads back, text without case, dates and Booleans stored the way the layer stores them,
// the empty profile and blank databases, and the settings file that opens the demonstration.
#include "ShippedDb.h"

#include "platform/dao/TypeMap.h"

#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace {

const std::vector<std::string> kFiles = {"Profile.mdb", "Blank.mdb", "Clientbook.dbtmpl", "Database/VurAvazeDevu.mdb"};

class ShippedFile : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedFile, IsAPlainSqliteFileThatOpens)
{
    std::ifstream in(ShippedDb::path(GetParam()), std::ios::binary);
    ASSERT_TRUE(in) << GetParam();
    char header[16] = {};
    in.read(header, sizeof header);
    EXPECT_EQ(std::string(header, 16), std::string("SQLite format 3\0", 16));

    ShippedDb db(GetParam());
    ASSERT_TRUE(db.isOpen());
    EXPECT_EQ(db.scalar("PRAGMA integrity_check"), "ok");
    // No write-ahead log: the file alone is the database, for copying and for the stock shell.
    EXPECT_EQ(db.scalar("PRAGMA journal_mode"), "delete");
}

// Every declared type is one the database layer writes itself, so it reads back as the same type code;
// every text column compares without case.
TEST_P(ShippedFile, DeclaredTypesAreTheLayersOwnAndTextIgnoresCase)
{
    ShippedDb db(GetParam());
    for (const std::string& table : db.objects("table")) {
        for (const ShippedDb::Column& column : db.columns(table)) {
            const dao::ColumnType type = dao::TypeMap::fromDeclared(column.declared.c_str());
            EXPECT_EQ(dao::TypeMap::declaredFor(type.type, type.size).toStdString(), column.declared)
                << table << "." << column.name;
            if (dao::TypeMap::isTextType(type.type)) {
                EXPECT_EQ(db.collation(table, column.name), "NOCASE") << table << "." << column.name;
            }
        }
    }
}

// Dates as 'YYYY-MM-DD HH:MM:SS', a time of day on 1899-12-30, Booleans as -1 and 0.
TEST_P(ShippedFile, StoredValuesFollowTheLayersForms)
{
    ShippedDb db(GetParam());
    const std::string isoDate = "[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]";
    for (const std::string& table : db.objects("table")) {
        for (const ShippedDb::Column& column : db.columns(table)) {
            const int code = dao::TypeMap::fromDeclared(column.declared.c_str()).type;
            std::string bad;
            if (dao::TypeMap::isDateType(code))
                bad = "NOT (" + column.name + " GLOB '" + isoDate + "')";
            if (code == 22)
                bad = "substr(" + column.name + ", 1, 11) <> '1899-12-30 '";
            if (code == 1)
                bad = column.name + " NOT IN (-1, 0)";
            if (bad.empty())
                continue;
            EXPECT_EQ(db.count("SELECT COUNT(*) FROM \"" + table + "\" WHERE " + column.name + " IS NOT NULL AND " + bad),
                      0)
                << table << "." << column.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, ShippedFile, ::testing::ValuesIn(kFiles), [](const auto& info) {
    std::string name;
    for (char c : info.param)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

TEST(ShippedFiles, BlankDatabaseIsEmpty)
{
    ShippedDb db("Blank.mdb");
    ASSERT_TRUE(db.isOpen());
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM sqlite_master"), 0);
}

TEST(ShippedFiles, ProfileDatabaseHoldsTheEmptyLayoutTables)
{
    ShippedDb db("Profile.mdb");
    const std::map<std::string, std::vector<std::string>> expected = {
        {"ZuRez_Templ", {"Templ_Code", "Templ_Name", "HdrHeight", "RowHeight", "Sort", "Sort2", "Sort3", "Sort_Asc",
                         "Totals"}},
        {"ZuRez_TemplDetails", {"Templ_Code", "Field_Name", "Field_ShowCodes", "Field_Width", "Field_Visible",
                                "Field_DisplayAs", "Field_Orientation"}},
        {"ZuRez_Print_Tmpl", {"Template_Name", "Orientation", "MarginLeft", "MarginRight", "MarginTop",
                              "MarginBottom", "MarginFooter", "MarginHeader"}},
        {"ZuRez_GraphSetting", {"Field", "SeriesType", "Color", "Border", "GradientStyle", "GradientVariant",
                                "GradientDegree", "MarkerStyle", "HasDataLabels", "DataLabelsFontName",
                                "DataLabelsFontSize", "DataLabelsFontItalic", "DataLabelsFontUnderLine",
                                "DataLabelsFontBold", "DataLabelsFormat", "yTitle", "LegendText"}},
        {"ZuRez_PptSetting", {"Field", "LegendText", "SerieType", "Color", "GradientStyle", "GradientVariant",
                              "GradientDegree", "Border", "yTitle"}},
    };
    std::vector<std::string> tables;
    for (const auto& [table, columns] : expected) {
        EXPECT_EQ(db.columnNames(table), columns) << table;
        EXPECT_EQ(db.count("SELECT COUNT(*) FROM " + table), 0) << table;
        tables.push_back(table);
    }
    std::vector<std::string> present;
    for (const std::string& t : db.objects("table"))
        if (t != "sqlite_sequence")
            present.push_back(t);
    EXPECT_EQ(present, tables);
    // A new layout's code is given by the database, and read back after the row is stored.
    EXPECT_NE(db.scalar("SELECT sql FROM sqlite_master WHERE name = 'ZuRez_Templ'").find("AUTOINCREMENT"),
              std::string::npos);
}

TEST(ShippedFiles, SettingsOpenTheUsersOwnCopyOfTheDemonstrationDatabase)
{
    std::ifstream in(ShippedDb::path("TBK.INI"));
    ASSERT_TRUE(in);
    std::string line;
    std::string section;
    std::map<std::string, std::string> keys;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[')
            section = line;
        else if (const auto eq = line.find('='); eq != std::string::npos && section == "[TBK]")
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    for (const char* key : {"DATABASE", "PROFILEDB"}) {
        ASSERT_EQ(keys.count(key), 1u) << key;
        std::string value = keys[key];
        // The user's own copy, made at the first start from the program folder's file at the same place.
        ASSERT_EQ(value.rfind("$UserData/", 0), 0u) << value;
        value.replace(0, 9, CB_BIN_DIR);
        EXPECT_TRUE(std::ifstream(value).good()) << value;
    }
    EXPECT_EQ(keys["DATABASE"], "$UserData/Database/VurAvazeDevu.mdb");
}

}  // namespace
