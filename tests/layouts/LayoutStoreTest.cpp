// The saved-layout store on a real profile database: each window kind's row round-trips, names of any
// content are bound (never SQL text), long names are cut at a character boundary, and the newest
// layout lends its column widths to a layout not saved yet.
#include "framework/ListEditFixture.h"
#include "framework/views/KGUI_Layouts.h"
#include "layouts/LayoutsFixture.h"

namespace {

using Column = KGUI_Layouts::Column;

// Builds a column from just the values a test cares about: by default it is visible, shows no
// codes and has an empty place. displayAs is not covered here, so a test that needs it sets it on
// the result.
Column col(const QString& name, double width, bool visible = true, bool codes = false,
           rt::Variant place = rt::Variant())
{
    Column c;
    c.name = name;
    c.width = width;
    c.visible = visible;
    c.showCodes = codes;
    c.orientation = place;
    return c;
}

class LayoutStoreTest : public ListEditFixture {
protected:
    // The base fixture is set up first. A fatal failure in SetUp keeps the test body from running,
    // so no test goes on to use a profile that was not copied.
    void SetUp() override
    {
        ListEditFixture::SetUp();
        ASSERT_TRUE(profile.copied) << "the shipped Profile.mdb is missing beside the test program";
    }
    // Declared ahead of store because members are constructed in this order and destroyed in
    // reverse: the profile exists before the store does and outlives it.
    ProfileDb profile;
    KGUI_Layouts store;  // finds the published profile database
};

// The expected names are put together from the enquiry's own Data and BreakBy texts, so the test
// fixes how the parts are joined and not how an enquiry spells them.
TEST_F(LayoutStoreTest, NamesOfEachWindowKind)
{
    const auto desc = enquiry("get (Customer, Qty) by Region");
    const QString data = desc->Data()->toString();
    const QString by = desc->BreakBy()->toString();
    EXPECT_EQ(KGUI_Layouts::ListName("Sales", desc), "Sales");
    // A title of blanks counts as no title, so the name falls back to the enquiry's texts.
    EXPECT_EQ(KGUI_Layouts::ListName("  ", desc), data + " by " + by);
    EXPECT_EQ(KGUI_Layouts::DetailsName(desc), "Details2: " + data);
    EXPECT_EQ(KGUI_Layouts::PivotName(desc), data + "-" + by);
    EXPECT_EQ(KGUI_Layouts::AutoCompleteName(desc), data + " by " + by);
    // These two checks keep the comparisons above meaningful: they would also hold if both texts
    // were empty.
    EXPECT_TRUE(data.contains("Customer")) << data.toStdString();
    EXPECT_TRUE(by.contains("Region")) << by.toStdString();
}

TEST_F(LayoutStoreTest, ListLayoutRoundTrips)
{
    // SaveHeader returns the code of the row, which the column calls take as their key;
    // SaveSettings and Read go by the layout's name instead.
    const long code = store.SaveHeader("Customers", 2);
    ASSERT_GT(code, 0);
    store.ReplaceColumns(code, {col("Customer", 2400, true, false, 2), col("Status", 900, false, true, 1)});
    store.SaveSettings("Customers", {"Region", "City", "Customer", "Qty"}, true, "(Region)", 300);

    const auto s = store.Read("customers");  // names are found without regard to case
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.code, code);
    EXPECT_EQ(s.hdrHeight.toLong(), 2);
    EXPECT_EQ(s.rowHeight.toDouble(), 300);
    EXPECT_EQ(s.sortFields, QStringList({"Region", "City", "Customer"}));  // three are stored
    EXPECT_TRUE(s.ascending);
    // The totals were given as "(Region)" and come back with one blank at the end.
    EXPECT_EQ(s.totals, "(Region) ");

    const auto cols = store.Columns(code);
    ASSERT_EQ(cols.size(), 2);
    EXPECT_EQ(cols[0].name, "Customer");
    EXPECT_EQ(cols[0].width, 2400);
    EXPECT_TRUE(cols[0].visible);
    EXPECT_FALSE(cols[0].showCodes);
    EXPECT_EQ(cols[0].orientation.toLong(), 2);
    EXPECT_EQ(cols[1].name, "Status");
    EXPECT_FALSE(cols[1].visible);
    EXPECT_TRUE(cols[1].showCodes);

    // Saving again keeps one row and one set of columns; the totals do not gain a blank per save.
    store.SaveHeader("Customers", 3);
    // "customer" repeats "Customer" in another case. The first one wins, so three columns given
    // make two rows and the width stays 2000, not 10.
    store.ReplaceColumns(code, {col("Customer", 2000), col("customer", 10), col("Qty", 700)});
    // Passes back the totals as they were read, blank included. The empty list must also clear the
    // three sort fields stored before.
    store.SaveSettings("Customers", {}, false, s.totals, 255);
    EXPECT_EQ(profile.count("SELECT Count(*) FROM ZuRez_Templ"), 1);
    EXPECT_EQ(profile.count("SELECT Count(*) FROM ZuRez_TemplDetails"), 2);
    const auto again = store.Read("Customers");
    EXPECT_EQ(again.hdrHeight.toLong(), 3);
    EXPECT_TRUE(again.sortFields.isEmpty());
    EXPECT_FALSE(again.ascending);
    EXPECT_EQ(again.totals, "(Region) ");
    EXPECT_EQ(store.Columns(code)[0].width, 2000);
}

TEST_F(LayoutStoreTest, DetailsFormsAndPivotsRoundTrip)
{
    const auto desc = enquiry("get (Customer, City, Phone) @ (Region = \"East\") by CustId");
    // A details window and a generated form on the same enquiry share one row.
    const QString details = KGUI_Layouts::DetailsName(desc);
    store.SaveGeometry(details, 2, 37.5);
    // This enquiry lacks the Region condition but has the same data, and the details name is built
    // from the data alone. The second save therefore overwrites the first: 2 and 37.5 become 3 and
    // 50.
    store.SaveGeometry(KGUI_Layouts::DetailsName(enquiry("get (Customer, City, Phone) by CustId")), 3, 50);
    auto s = store.Read(details);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.hdrHeight.toLong(), 3);
    EXPECT_EQ(s.rowHeight.toDouble(), 50);
    EXPECT_EQ(profile.count("SELECT Count(*) FROM ZuRez_Templ"), 1);

    // A pivot updates or adds its fields by name and deletes none.
    const QString pivot = KGUI_Layouts::PivotName(enquiry("get Amount by (Region, City)"));
    // Ensure returns the code of the name's row, making the row if there is none, so that
    // SaveColumn has a code to save under.
    const long code = store.Ensure(pivot);
    Column region = col("Region", 1500);
    region.orientation = 1;
    Column amount = col("Amount", 1200);
    amount.displayAs = 2;
    amount.orientation = 4;
    store.SaveColumn(code, region);
    store.SaveColumn(code, amount);
    // Saving Amount again changes its displayAs from 2 to 3 in place; the count stays at two and
    // Region is untouched.
    amount.displayAs = 3;
    store.SaveColumn(code, amount);
    const auto cols = store.Columns(code);
    ASSERT_EQ(cols.size(), 2);
    EXPECT_EQ(cols[0].orientation.toLong(), 1);
    // A displayAs that was never set reads back as empty, not as 0.
    EXPECT_TRUE(cols[0].displayAs.isEmpty());
    EXPECT_EQ(cols[1].displayAs.toLong(), 3);
    EXPECT_EQ(cols[1].orientation.toLong(), 4);

    // The auto-complete sort reads the sort of its value list's layout.
    const auto values = enquiry("get Customer by CustId");
    // No SaveHeader or Ensure comes first here: SaveSettings makes the row itself when the name is
    // new.
    store.SaveSettings(KGUI_Layouts::AutoCompleteName(values), {"Customer"}, false, QString(), 0);
    s = store.Read(KGUI_Layouts::AutoCompleteName(values));
    EXPECT_EQ(s.sortFields, QStringList{"Customer"});
    EXPECT_FALSE(s.ascending);
}

TEST_F(LayoutStoreTest, NamesOfAnyContentAreStoredAndFoundAsThemselves)
{
    // Names that equal field names, close a quoted literal, carry a second statement, act as
    // wildcards or go beyond ASCII.
    const QStringList names = {"Sort",
                               "Templ_Name",
                               "O'Brien's list",
                               "Say \"hello\"",
                               "x' OR '1'='1",
                               "\" OR \"\"=\"",
                               "a; DELETE * FROM ZuRez_Templ; --",
                               "*",
                               "?",
                               "Zürich – Grüße 😀"};
    QVector<long> codes;
    for (int i = 0; i < names.size(); ++i) {
        // Heights and widths vary with the index, so values stored under the wrong name would
        // show: the third name, for example, gets width 1002 and row height 202.
        const long code = store.SaveHeader(names[i], 1 + i % 3);
        store.ReplaceColumns(code, {col(names[i], 1000 + i)});
        store.SaveSettings(names[i], {names[i]}, true, names[i], 200 + i);
        codes << code;
    }
    // One row per name shows that no two names were merged and that the DELETE inside one of them
    // stayed plain text.
    EXPECT_EQ(profile.count("SELECT Count(*) FROM ZuRez_Templ"), names.size());
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        const auto s = store.Read(names[i]);
        ASSERT_TRUE(s.found);
        EXPECT_EQ(s.code, codes[i]);
        EXPECT_EQ(s.sortFields, QStringList{names[i]});
        EXPECT_EQ(s.totals, names[i].trimmed() + " ");
        EXPECT_EQ(s.rowHeight.toLong(), 200 + i);
        const auto cols = store.Columns(codes[i]);
        ASSERT_EQ(cols.size(), 1);
        EXPECT_EQ(cols[0].name, names[i]);
        EXPECT_NE(store.Find(cols, names[i]), nullptr);
    }
    // A trailing blank makes a different name, and "x" is matched neither by the stored "*" and
    // "?" nor by the name that begins with x.
    EXPECT_FALSE(store.Read("Sort ").found || store.Read("x").found);
}

TEST_F(LayoutStoreTest, NamesAreCutAtACharacterBoundary)
{
    // One short of the 255 limit, so whatever follows straddles it. Sizes count UTF-16 units: the
    // emoji takes units 255 and 256, so it goes as a whole and 254 remain, while a precomposed é
    // takes one unit and just fits.
    const QString a254(254, QLatin1Char('a'));
    struct Case {
        QString text;
        int size;
        QString expected;
    } cases[] = {
        {"short", 255, "short"},
        {QString(255, QLatin1Char('b')), 255, QString(255, QLatin1Char('b'))},
        {QString(300, QLatin1Char('c')), 255, QString(255, QLatin1Char('c'))},
        {a254 + QString::fromUtf8("😀z"), 255, a254},                   // a surrogate pair is not split
        {a254 + QString::fromUtf8("e\u0301z"), 255, a254},              // nor a letter and its accent
        {a254 + QString::fromUtf8("éz"), 255, a254 + QString::fromUtf8("é")},
        {QString::fromUtf8("😀😀"), 3, QString::fromUtf8("😀")},
        {QString::fromUtf8("😀"), 1, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(8).toStdString() + " / " + std::to_string(c.size));
        const QString cut = KGUI_Layouts::CutName(c.text, c.size);
        EXPECT_EQ(cut, c.expected);
        // The empty check must come first, since back() may not be called on an empty string, and
        // the last case gives one.
        EXPECT_TRUE(cut.isEmpty() || !cut.back().isHighSurrogate());
    }

    // A long name is stored by its first characters and found by them; a name that differs only
    // after them finds the same layout.
    const QString longName = a254 + QString::fromUtf8("😀 first");
    const long code = store.SaveHeader(longName, 2);
    store.ReplaceColumns(code, {col(QString(300, QLatin1Char('F')), 800)});
    EXPECT_EQ(profile.scalar("SELECT Templ_Name FROM ZuRez_Templ").toString(), a254);
    // Code cuts the name it is given in the same way as saving does, so both long names come down
    // to the same 254 letters.
    EXPECT_EQ(store.Code(a254 + QString::fromUtf8("😀 second")), code);
    EXPECT_EQ(store.Columns(code)[0].name, QString(255, QLatin1Char('F')));
    // Find matches as well with 280 letters against the 255 that were stored.
    EXPECT_NE(store.Find(store.Columns(code), QString(280, QLatin1Char('F'))), nullptr);
}

TEST_F(LayoutStoreTest, ANewLayoutBorrowsTheNewestVisibleWidths)
{
    const long older = store.SaveHeader("Older", 1);
    store.ReplaceColumns(older, {col("Customer", 1500), col("City", 1100), col("Qty", 600)});
    const long newer = store.SaveHeader("Newer", 1);
    // Hidden, or 2 twips wide or less: never lent.
    store.ReplaceColumns(newer, {col("Customer", 2500), col("City", 3000, false), col("Qty", 2)});

    // Each column is settled on its own: Customer comes from the newer layout, while City and Qty,
    // which the newer one cannot lend, fall back to the older one's 1100 and 600.
    const auto rows = store.NewestColumns();
    auto widthOf = [&](const char* name) {
        const Column* c = store.Find(rows, name);
        // Find gives null for a column that no layout can lend; -1 stands for that, as no width
        // here is negative.
        return c ? c->width : -1.0;
    };
    EXPECT_EQ(widthOf("customer"), 2500);
    EXPECT_EQ(widthOf("City"), 1100);
    EXPECT_EQ(widthOf("Qty"), 600);
    EXPECT_EQ(widthOf("Region"), -1);
}

TEST_F(LayoutStoreTest, WithoutAProfileDatabaseReadsGiveNothingAndWritesFail)
{
    // The global is cleared before a new store is made, because the fixture's own store was
    // constructed while the profile was still published.
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("DBProfile"), nullptr);
    KGUI_Layouts none;
    EXPECT_FALSE(none.isOpen());
    try {
        none.SaveHeader("Customers", 1);
        // Reached only if SaveHeader returns without throwing; otherwise control goes straight to
        // the handler, which checks the error number.
        FAIL() << "saving needs the profile database";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), rt::errObjectNotSet);
    }
}

}  // namespace
