// The pivot handler's lookups among the cube's fields (by position, among visible fields, the errors
// for a missing position), its connection settings for file and ODBC sessions, and the column widths
// it keeps across the cube's recomputations.
#include "pivotresults/PivotResultsFixture.h"
#include "support/QStringPrinter.h"

namespace {

using pivotresults::PivotResultsFixture;

class PivotLookupTest : public PivotResultsFixture {};

TEST_F(PivotLookupTest, FieldsByPositionAndAmongVisibleFields)
{
    ASSERT_EQ(show("get (Qty, Stock, SaleValue) @() by (Region, Product)"), 0);
    EXPECT_EQ(KGUI_PivotGraph::GetRowField(*cube, 0).Name(), "Region");
    EXPECT_EQ(KGUI_PivotGraph::GetRowField(*cube, 1).Name(), "Product");
    const struct {
        bool rows;
        int position;
        const char* text;
    } missing[] = {{true, 2, "Cube: row field with position 2 not found"}, {false, 0, "Cube: column field with position 0 not found"}};
    for (const auto& m : missing) {
        try {
            m.rows ? KGUI_PivotGraph::GetRowField(*cube, m.position) : KGUI_PivotGraph::GetColField(*cube, m.position);
            ADD_FAILURE() << m.text;
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), 19999);
            EXPECT_EQ(e.description(), QString::fromLatin1(m.text));
        }
    }
    // The data area holds the hidden operand Price beside the shown items.
    DCubeFields& data = cube->DataFields();
    QStringList visible;
    for (int pos = 0; DCubeField* f = KGUI_PivotGraph::CubeLocateField(data, pos); ++pos)
        visible << f->Name();
    EXPECT_EQ(visible, (QStringList{"Qty", "Stock", "(Qty*Price)"}));
    EXPECT_EQ(KGUI_PivotGraph::CubeLocateField(data, 3), nullptr);
}

TEST_F(PivotLookupTest, ConnectionSettingsFollowTheSessionKind)
{
    const struct {
        const char* kind;
        const char* connect;
        int type;
        const char* shownConnect;
        const char* databaseName;
        int odbc;
    } cases[] = {
        {"FILE", ";DATABASE=/data/work.mdb", dcConnectFile, "Access", "/data/work.mdb", 0},
        {"ODBC", "ODBC;DSN=Sales;UID=ann", dcConnectOdbc, "DSN=Sales;UID=ann", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto fresh = FakeDCube::create();
        handler->Connect(fresh, nullptr);
        handler->setConnectionSource([&] {
            KGUI_PivotGraph::Connection conn;
            conn.connectType = QString::fromLatin1(c.kind);
            conn.connectString = QString::fromLatin1(c.connect);
            conn.databaseType = QStringLiteral("ACCESS");
            conn.workFile = c.type == dcConnectFile ? QString::fromLatin1(c.databaseName) : QString();
            conn.database = db;
            return conn;
        });
        ASSERT_EQ(show("get (Qty) @() by (Region)"), 0);
        EXPECT_EQ(fresh->DCConnectType(), c.type);
        EXPECT_EQ(fresh->DCConnect(), QString::fromLatin1(c.shownConnect));
        EXPECT_EQ(fresh->DCDatabaseName(), QString::fromLatin1(c.databaseName));
        EXPECT_EQ(fresh->DCODBC(), c.odbc);
        // The rows are read through the session's database whatever the texts say.
        EXPECT_EQ(fresh->shownTexts(), (QStringList{"|  Qty  ", "North|24", "South|7"}));
    }
}

TEST_F(PivotLookupTest, ColumnWidthsSurviveTheCubesRecomputation)
{
    ASSERT_EQ(show("get (Qty, Stock) @() by (Region, Product)"), 0);
    cube->ColCount();
    cube->setColWidth(1, 2345);
    // A change of the items shown makes the cube compute its grid again.
    cube->hideItems(QStringLiteral("Product"), {QStringLiteral("Plums")});
    EXPECT_EQ(cube->ColCount(), 2);
    EXPECT_EQ(cube->ColWidth(1), 2345);
}

}  // namespace
