// The database-object rows of the shipped databases: every system, designer and calendar table the
// dictionary lists is marked as a system object, so that no structure run marks, drops or re-reads
// it; the business tables are not, so that structure runs manage them.
#include "ShippedDb.h"

#include <gtest/gtest.h>
#include <set>

namespace {

class SystemObjects : public ::testing::TestWithParam<std::string> {
protected:
    ShippedDb db{GetParam()};
};

// Tables the program itself keeps: the system tables (ZuRez_), the designer tables and the tables the
// database builds for itself (key allocation, calendar).
bool isSystemTableName(const std::string& name)
{
    static const std::vector<std::string> own = {"SetEntities", "SetFields", "SetMapping", "SysFields", "EntityMaxId",
                                                 "Year",        "MonYear",   "Month",      "SDate"};
    return (name.size() > 6 && sameName(name.substr(0, 6), "ZuRez_")) || containsName(own, name);
}

TEST_P(SystemObjects, EverySystemOrDesignerTableRowIsMarked)
{
    ASSERT_TRUE(db.isOpen());
    int checked = 0;
    for (const auto& row : db.rows("SELECT dbObject, IsSystem FROM ZuRez_DBObjects")) {
        if (!isSystemTableName(row[0]))
            continue;
        ++checked;
        EXPECT_FALSE(ShippedDb::isNull(row[1])) << row[0];
        EXPECT_NE(row[1], "0") << row[0] << " is a system object";
    }
    EXPECT_GE(checked, 12);
}

TEST_P(SystemObjects, BusinessTablesAndValueListsAreOrdinary)
{
    ASSERT_TRUE(db.isOpen());
    const long long entities = db.count("SELECT COUNT(*) FROM SetEntities");
    ASSERT_GT(entities, 0);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM ZuRez_DBObjects o JOIN SetEntities e ON e.Entity = o.dbObject "
                       "WHERE o.IsSystem <> 0"),
              0);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM ZuRez_DBObjects WHERE dbObject LIKE 'Q!_ListOf!_%' ESCAPE '!' AND IsSystem <> 0"), 0);
}

INSTANTIATE_TEST_SUITE_P(Application, SystemObjects, ::testing::Values("Clientbook.dbtmpl", "Database/VurAvazeDevu.mdb"),
                         [](const auto& info) { return info.index == 0 ? "Template" : "Demonstration"; });

}  // namespace
