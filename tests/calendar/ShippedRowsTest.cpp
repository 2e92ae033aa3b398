// What the shipped databases and program folder bring for the calendar, help and dialling: the calendar
// row of the Customers department, Dial on the customer and contact lists and windows, 48 half-hour time
// slots (and demonstration communications in the slot of their time), and a help page for every topic
// the shipped rows and windows name.
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "support/QStringPrinter.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ShippedRowsTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        const QString shipped = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(GetParam());
        ASSERT_TRUE(QFile::exists(shipped)) << "build the target shipped_databases first";
        const QString copy = dir.filePath(QStringLiteral("copy.mdb"));
        ASSERT_TRUE(QFile::copy(shipped, copy));
        QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        db = dao::DBEngine::instance().OpenDatabase(copy);
    }
    void TearDown() override
    {
        if (db)
            db->Close();
    }
    QStringList column(const QString& sql) const
    {
        QStringList out;
        const auto r = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        for (; !r->Eof(); r->MoveNext())
            out << r->value(0).toString();
        return out;
    }
    QTemporaryDir dir;
    std::shared_ptr<dao::Database> db;
};

TEST_P(ShippedRowsTest, TheCalendarRowAndTheDialRowsAreThere)
{
    EXPECT_EQ(column("SELECT Command & '|' & Params FROM ZuRez_Menus WHERE Menu = 'Menu_Customers' AND MenuItem = 'SwbCalendar'"),
              QStringList{"cmdFormView|frmCalendar, ()"});
    for (const char* menu : {"Menu_Dynamic_List_Customer", "Menu_Dynamic_List_Contact", "Menu_MnuCustDetails", "Menu_MnuContDetails"})
        EXPECT_EQ(column(QStringLiteral("SELECT Command & '|' & Params FROM ZuRez_Menus WHERE Menu = '%1' AND Command = 'Dial'")
                             .arg(QLatin1String(menu))),
                  QStringList{"Dial|(Customer=?)"})
            << menu;
    // The windows whose buttons are the rows "Menu_" + their opening row exist.
    EXPECT_EQ(column("SELECT COUNT(*) FROM ZuRez_Menus WHERE MenuItem IN ('MnuCustDetails', 'MnuContDetails')"), QStringList{"2"});
}

TEST_P(ShippedRowsTest, TimeSlotsAreTheHalfHoursOfTheDay)
{
    EXPECT_EQ(column("SELECT COUNT(*) FROM TimeSlot"), QStringList{"48"});
    EXPECT_EQ(column("SELECT TimeSlot_Name FROM TimeSlot WHERE TimeSlot IN (1, 17, 40, 48) ORDER BY TimeSlot"),
              (QStringList{"00:00", "08:00", "19:30", "23:30"}));
    EXPECT_EQ(column("SELECT COUNT(*) FROM TimeSlot WHERE Format(TimeSlot_Start, 'hh:nn') <> TimeSlot_Name"), QStringList{"0"});
    // Communications lie in the slot their time starts in.
    EXPECT_EQ(column("SELECT COUNT(*) FROM Communication c INNER JOIN TimeSlot t ON c.TimeSlot = t.TimeSlot "
                     "WHERE Format(c.Com_Time, 'hh:nn') < Format(t.TimeSlot_Start, 'hh:nn') "
                     "OR (t.TimeSlot < 48 AND Format(c.Com_Time, 'hh:nn') >= Format(t.TimeSlot_End, 'hh:nn'))"),
              QStringList{"0"});
}

TEST_P(ShippedRowsTest, EveryNamedHelpTopicHasItsPage)
{
    const QString help = QCoreApplication::applicationDirPath() + QStringLiteral("/help/");
    // Module 1 (the application) names no help file: its pages are the short name's.
    EXPECT_EQ(column("SELECT COUNT(*) FROM ZuRez_Modules WHERE Module = 1 AND Help_FileName IS NULL"), QStringList{"1"});
    QStringList topics = column("SELECT HelpId FROM ZuRez_Menus WHERE HelpId IS NOT NULL");
    topics << QStringLiteral("7");  // the set-up window's Help button
    for (const QString& t : topics) {
        const long n = t.toLong();
        EXPECT_LT(n / 100000, 2) << "a topic of module " << n / 100000;
        EXPECT_TRUE(QFile::exists(help + QStringLiteral("Clientbook/") + QString::number(n % 100000) + QStringLiteral(".html"))) << t;
    }
    EXPECT_TRUE(QFile::exists(help + QStringLiteral("Clientbook/index.html")));
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedRowsTest, ::testing::Values("Clientbook.dbtmpl", "Database/VurAvazeDevu.mdb"),
                         [](const auto& info) { return std::string(info.index == 0 ? "Template" : "Demonstration"); });

}  // namespace
