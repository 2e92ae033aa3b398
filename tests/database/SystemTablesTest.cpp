// The system tables of the template and of the demonstration database: every table the engine, the
// framework and the application read, with the columns they read, and the settings a session starts
// from (parameters, the AutoExec row, the job queue's numbering).
#include "ShippedDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>

namespace {

class SystemTables : public ::testing::TestWithParam<std::string> {
protected:
    ShippedDb db{GetParam()};
};

TEST_P(SystemTables, EveryTableTheProgramReadsHasItsColumns)
{
    const std::map<std::string, std::vector<std::string>> required = {
        {"ZuRez_Parameters", {"ParamName", "ParamValue"}},
        {"ZuRez_Fields", {"Field", "Field_Name", "Type", "Width", "subType", "Format", "AggrMethod", "IsEntity",
                          "IsCapital", "Visible", "Selectable", "InsCaption", "FreeForm", "WithLike", "RangeAble",
                          "ShowNull", "codeTable", "formula", "NoTTLBy", "BreakBy", "TBDeleted"}},
        {"ZuRez_DBObjects", {"dbObject", "Class", "FieldsList", "Uids", "CopyOrder", "TBDeleted", "IsSystem"}},
        {"ZuRez_DBObjects_Fields", {"dbObject", "Field", "Seq_No", "TBDeleted"}},
        {"ZuRez_QueryRules", {"QueryRule", "Class", "DBObject", "Entity", "Cost0", "PCLink", "Descript",
                              "Descript_Template"}},
        {"ZuRez_Categories", {"Category", "Field"}},
        {"ZuRez_Commands", {"Command", "Command_Desc", "CommandObject", "IsRemote", "Type_Param1", "Type_Param2",
                            "Type_Param3"}},
        {"ZuRez_Menus", {"MenuItem", "Menu", "Seq_No", "Title", "Caption", "Command", "Params", "Params_Template",
                         "FunctionGroup", "IsUserReport", "KGStyle", "IsLogged", "Confirmation", "Desc_Param1",
                         "Desc_Param2", "RunCaption", "HelpText", "HelpId", "Picture_FileName", "frmType",
                         "ReadOnly"}},
        {"ZuRez_Users", {"UserId", "Password", "UserFilter"}},
        {"ZuRez_Translations", {"NativeLang"}},
        {"ZuRez_JobQueue", {"Job", "UserId", "Command", "Params", "JobStatus", "IsRemote", "Date_Submitted",
                            "Time_Submitted", "Date_Started", "Time_Started", "Date_Finished", "Time_Finished"}},
        {"ZuRez_Messages", {"Job", "Command", "Parameters"}},
        {"ZuRez_ProgramFiles", {"fileName", "FileBody", "FileDate", "LastUpdated"}},
        {"ZuRez_Modules", {"Module", "Module_Name", "IsInstalled", "IsReversible", "IsApplication", "Help_FileName"}},
        {"ZuRez_Modules_Objects", {"Module", "Object"}},
        {"ZuRez_Dummy", {}},
        {"SetEntities", {"Entity"}},
        {"SetFields", {"Entity", "Field", "Field_Name", "Type", "Width", "Seq_No", "Format", "Visible", "IncInFilter",
                       "hasList", "LovType", "DefValue", "IsMandatory", "IncInUID"}},
        {"SysFields", {"Field"}},
        {"SetMapping", {"Map", "Entity", "Field", "ExtField", "DefValue"}},
        {"EntityMaxId", {"Entity", "MaxId"}},
        {"Year", {"Year"}},
        {"MonYear", {"MonYear", "MonYear_Name"}},
        {"Month", {"Month", "Year", "MonYear", "NumMonth", "Month_Name", "Month_Strt", "Month_End"}},
        {"SDate", {"SDate", "Month", "DayNumber", "Week"}},
    };
    ASSERT_TRUE(db.isOpen());
    const auto tables = db.objects("table");
    for (const auto& [table, columns] : required) {
        ASSERT_TRUE(containsName(tables, table)) << table;
        const auto present = db.columnNames(table);
        for (const std::string& column : columns)
            EXPECT_TRUE(containsName(present, column)) << table << "." << column;
    }
    // The field loader prefers a column DataType to Type: there must be only Type.
    EXPECT_FALSE(containsName(db.columnNames("ZuRez_Fields"), "DataType"));
    EXPECT_FALSE(containsName(db.columnNames("SetFields"), "dataType"));
    // Parameter-type columns are read up to the first missing number, so they must not skip one.
    int numbered = 0;
    for (const std::string& column : db.columnNames("ZuRez_Commands")) {
        if (column.rfind("Type_Param", 0) == 0) {
            EXPECT_EQ(column, "Type_Param" + std::to_string(++numbered));
        }
    }
}

TEST_P(SystemTables, ParametersStartASessionWithoutLogin)
{
    // Each parameter once; lookups by name ignore case, as the engine's queries expect.
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM (SELECT ParamName FROM ZuRez_Parameters GROUP BY ParamName "
                       "HAVING COUNT(*) > 1)"),
              0);
    EXPECT_GE(std::stol(db.scalar("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'qxversion'")), 20108);
    EXPECT_EQ(db.scalar("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'SecureDatabase'"), "No");
    EXPECT_EQ(db.scalar("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'Language'"), "");
    EXPECT_EQ(db.scalar("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'DBVersion'"), "208");
    // The product variant is chosen by the first three letters of DBName: this is the customers' variant.
    const std::string dbName = db.scalar("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'DBName'");
    EXPECT_FALSE(sameName(dbName.substr(0, 3), "TBK") || sameName(dbName.substr(0, 3), "LKR")) << dbName;
    // Statements that select only constants read them from the one row of ZuRez_Dummy.
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM ZuRez_Dummy"), 1);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM ZuRez_Users"), 0);
}

// Opening the database runs the AutoExec rows; this one shows the contacts library's home screen,
// whose departments are rows of "Menu_Switchboard" with buttons in "Menu_" and their item.
TEST_P(SystemTables, AutoExecShowsTheHomeScreen)
{
    const auto autoExec = db.rows("SELECT Command, Params FROM ZuRez_Menus WHERE Menu = 'AutoExec' ORDER BY Seq_No");
    ASSERT_EQ(autoExec.size(), 1u);
    EXPECT_EQ(autoExec[0][0], "ShowSwitchboard");
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM ZuRez_Commands WHERE Command = 'ShowSwitchboard' AND CommandObject = 'Clientbook.clsOperations'"), 1);
    const auto departments = db.rows("SELECT MenuItem FROM ZuRez_Menus WHERE Menu = 'Menu_Switchboard' ORDER BY Seq_No");
    ASSERT_FALSE(departments.empty());
    for (const auto& d : departments)
        EXPECT_GT(db.count("SELECT COUNT(*) FROM ZuRez_Menus WHERE Menu = 'Menu_" + d[0] + "' AND Command <> 'ShowDelimiter'"), 0) << d[0];
    // The quick search bar's list.
    const auto found = db.rows("SELECT Command, Params FROM ZuRez_Menus WHERE MenuItem = 'MnuEditContacts'");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0][0], "cmdListEdit");
    EXPECT_EQ(found[0][1].rfind("get (Customer Details (", 0), 0u) << found[0][1];
}

// Jobs are inserted without a key and read back as the highest one.
TEST_P(SystemTables, JobQueueKeysAreGivenByTheDatabase)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath("copy.mdb");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(ShippedDb::path(GetParam())), copy));
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(copy.toUtf8().constData(), &raw), SQLITE_OK);
    const char* insert = "INSERT INTO ZuRez_JobQueue (UserId, Command, Date_Submitted, Time_Submitted, JobStatus, "
                         "IsRemote) VALUES ('ada', 'cmdListView', '2025-03-05 00:00:00', '1899-12-30 14:07:09', "
                         "'SETUP', 0)";
    ASSERT_EQ(sqlite3_exec(raw, insert, nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "DELETE FROM ZuRez_JobQueue", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, insert, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT MAX(Job) FROM ZuRez_JobQueue", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // A key is never handed out twice, even after its row was removed.
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 2);
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
}

INSTANTIATE_TEST_SUITE_P(Application, SystemTables,
                         ::testing::Values("Clientbook.dbtmpl", "Database/VurAvazeDevu.mdb"),
                         [](const auto& info) { return info.index == 0 ? "Template" : "Demonstration"; });

}  // namespace
