// Saved table settings of the pivot handler on a profile database: what a save writes (totals and
// ranking, per field its codes, width, visibility, display mode and orientation; Null where nothing is
// set), and what the next display of the same enquiry shape gets back: ranking and its direction,
// hidden data fields, shares with their format, totals (never for a variable the enquiry now forbids
// them for), codes, widths, the "No breakdowns" page field, rows of older saves, and one template for
// keys that differ only beyond the size of Templ_Name.
#include "pivotresults/PivotGraphFixture.h"
#include "support/QStringPrinter.h"

namespace {

using pivotresults::PivotGraphFixture;

class PivotSettingsTest : public PivotGraphFixture {
protected:
    bool exec(const char* command, const QString& tag = QString())
    {
        return handler->Execute(QString::fromLatin1(command), tag);
    }
    // The template row of a key: "Totals|Sort|Sort_Asc" with Null as "<null>".
    QString templRow(const QString& key)
    {
        auto rs = profile->OpenRecordset(QStringLiteral("SELECT Totals, Sort, Sort_Asc FROM ZuRez_Templ WHERE Templ_Name = ?"),
                                         {rt::Variant(key)});
        if (rs->Eof())
            return QStringLiteral("<none>");
        QStringList parts;
        for (const char* c : {"Totals", "Sort", "Sort_Asc"}) {
            const rt::Variant v = rs->value(QLatin1String(c));
            parts << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        return parts.join(QLatin1Char('|'));
    }
    // Detail rows as "name: codes width visible display orientation", in the order written.
    QStringList detailRows()
    {
        QStringList out;
        auto rs = profile->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_TemplDetails ORDER BY rowid"), dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext()) {
            auto v = [&](const char* c) { return rs->value(QLatin1String(c)).toString(); };
            out << v("Field_Name") + QStringLiteral(": ") +
                       QStringList{v("Field_ShowCodes"), v("Field_Width"), v("Field_Visible"), v("Field_DisplayAs"),
                                   v("Field_Orientation")}
                           .join(QLatin1Char(' '));
        }
        return out;
    }
    int templCount()
    {
        auto rs = profile->OpenRecordset(QStringLiteral("SELECT COUNT(*) AS n FROM ZuRez_Templ"), dao::dbOpenSnapshot);
        return int(rs->value(QStringLiteral("n")).toLong());
    }
    // A field by the text of the expression it shows (a requery may read its column under another
    // name), else by its cube name.
    DCubeField& field(const QString& name)
    {
        for (int i = 0; i < cube->Fields().Count(); ++i) {
            DCubeField& f = cube->Fields().Item(i);
            if (const OP_ExpressionPtr e = handler->FieldExpr(f.Name()); e && OP_Expression::textOf(e) == name)
                return f;
        }
        return cube->Fields().Item(name);
    }
    // Row headings of level 2 down the grid, for the ranking cases.
    QStringList level(int lvl)
    {
        QStringList out;
        for (int r = 0; r < cube->RowCount(); r = cube->GetNextRow(r))
            out << cube->RowHeading(lvl, r);
        return out;
    }
};

TEST_F(PivotSettingsTest, RankingRoundTripsWithItsDirection)
{
    const QString enquiry = QStringLiteral("get (Qty) @() by (Region, Product)");
    ASSERT_EQ(show(enquiry), 0);
    const QStringList unranked = level(2);
    cube->clickCell(0, 0);
    ASSERT_TRUE(exec("Menu_Sort_Asc"));
    const QStringList ascending = level(2);
    ASSERT_NE(ascending, unranked);
    cube->setColWidth(0, 2345);
    ASSERT_TRUE(exec("Menu_Save_Settings"));
    EXPECT_EQ(templRow("Qty-Region, Product"), "<null>|Qty|True");
    // The data column's width, the row fields' own widths, codes off, visible, shown normally.
    EXPECT_EQ(detailRows(), (QStringList{"Region: False 1200 True 0 2", "Product: False 1200 True 0 2", "Qty: False 2345 True 0 3"}));

    // A fresh display of the same shape (another filter) is ranked the same way again.
    ASSERT_EQ(show("get (Qty) @(Customer=(1, 2, 3, 4)) by (Region, Product)"), 0);
    EXPECT_EQ(handler->RankingText(), "Qty");
    EXPECT_TRUE(handler->RankingAscending());
    for (int i = 0; i < cube->RowFields().Count(); ++i)
        EXPECT_EQ(cube->RowFields().Item(i).RankingMode(), dcRankAscending);
    EXPECT_EQ(level(2), ascending);
    EXPECT_EQ(cube->ColWidth(0), 2345);

    // Ranking removed and saved: Sort is Null, and the next display is not ranked.
    cube->clickCell(0, 0);
    ASSERT_TRUE(exec("Menu_Sort_Remove"));
    ASSERT_TRUE(exec("Menu_Save_Settings"));
    EXPECT_EQ(templRow("Qty-Region, Product"), "<null>|<null>|True");
    ASSERT_EQ(show(enquiry), 0);
    EXPECT_EQ(handler->RankingText(), "");
    EXPECT_EQ(cube->RowFields().Item(0).RankingMode(), dcRankNone);
    EXPECT_EQ(level(2), unranked);
    EXPECT_EQ(templCount(), 1);
}

TEST_F(PivotSettingsTest, FieldStatesComeBackAfterARequery)
{
    const struct {
        const char* what;
        const char* enquiry;
        std::function<void()> arrange;
        std::function<void()> check;
    } cases[] = {
        {"a hidden data field stays hidden", "get (Qty, Price) @() by (Region)",
         [this] {
             this->cube->clickCell(1, 0);
             this->exec("Menu_Hide_Field");
         },
         [this] {
             EXPECT_FALSE(this->field("Price").Visible());
             EXPECT_TRUE(this->field("Qty").Visible());
             EXPECT_EQ(this->cube->ColCount(), 1);
         }},
        {"a share of rows comes back with its format", "get (Qty, Price) @() by (Region)",
         [this] {
             this->cube->clickCell(0, 0);
             this->exec("Menu_Share_By_Rows");
         },
         [this] {
             EXPECT_EQ(this->field("Qty").DisplayMode(), dcDisplayShareOfRow);
             EXPECT_EQ(this->field("Qty").NumberFormat(), "0.0%");
             EXPECT_EQ(this->field("Price").DisplayMode(), dcDisplayNormal);
         }},
        {"codes come back", "get (Qty) @() by (Region, Product)",
         [this] {
             this->cube->rightClickFieldHeading("Region");
             this->exec("Menu_Show_Codes");
         },
         [this] {
             EXPECT_TRUE(this->handler->ShowsCodes(this->field("Region").Name()));
             EXPECT_EQ(this->cube->RowHeading(1, 0), "N");
         }},
        {"a field moved to the pages stays there", "get (Qty) @() by (Region, Product)",
         [this] { this->cube->dragField("Product", dcPage); },
         [this] {
             EXPECT_EQ(this->area(dcPage), QStringList{"Product"});
             EXPECT_EQ(this->area(dcRow), QStringList{"Region"});
             EXPECT_EQ(this->descript(), "get (Qty) @() by (Region)");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        profile->Execute(QStringLiteral("DELETE FROM ZuRez_TemplDetails"));
        profile->Execute(QStringLiteral("DELETE FROM ZuRez_Templ"));
        ASSERT_EQ(show(QString::fromLatin1(c.enquiry)), 0);
        c.arrange();
        ASSERT_TRUE(exec("Menu_Save_Settings"));
        ASSERT_FALSE(exec("cmdRequery"));
        c.check();
        // Restoring again over the restored state changes nothing (codes are not switched back).
        ASSERT_TRUE(exec("Menu_Restore_Settings"));
        c.check();
    }
}

TEST_F(PivotSettingsTest, TotalsSavedForAVariableNowWithoutTotalsStayOff)
{
    // Saved when Sold still allowed totals; Stock now forbids totals by Sold.
    profile->Execute(QStringLiteral("INSERT INTO ZuRez_Templ (Templ_Name, Totals) VALUES (?, ?)"),
                     {rt::Variant(QStringLiteral("Stock-Region, Sold")), rt::Variant(QStringLiteral("(Region, Sold)"))});
    const long code = profile->OpenRecordset(QStringLiteral("SELECT Templ_Code FROM ZuRez_Templ"), dao::dbOpenSnapshot)
                          ->value(QStringLiteral("Templ_Code"))
                          .toLong();
    for (const char* name : {"Region", "Sold"})
        profile->Execute(QStringLiteral("INSERT INTO ZuRez_TemplDetails (Templ_Code, Field_Name, Field_Width, Field_Visible, "
                                        "Field_DisplayAs, Field_Orientation) VALUES (?, ?, 1200, -1, 0, 2)"),
                         {rt::Variant(int(code)), rt::Variant(QString::fromLatin1(name))});
    ASSERT_EQ(show("get (Stock) @() by (Region, Sold)"), 0);
    EXPECT_EQ(field("Region").Totals(), dcTotalsOn);
    EXPECT_EQ(field("DateDiff('d',#01-Jan-1980#,Sold)").Totals(), dcTotalsNone);
    // Saved again, the totals list holds only what shows them.
    ASSERT_TRUE(exec("Menu_Save_Settings"));
    EXPECT_EQ(templRow("Stock-Region, Sold"), "(Region)|<null>|False");
}

TEST_F(PivotSettingsTest, FieldsWithoutAVariableAreSavedUnderTheirCubeNames)
{
    // The "No breakdowns" page field and the placeholder data field of an enquiry of dimensions only.
    ASSERT_EQ(show("get (Qty) @()"), 0);
    field("Null").setWidth(1500);
    ASSERT_TRUE(exec("Menu_Save_Settings"));
    EXPECT_EQ(detailRows(), (QStringList{"Qty: False 1200 True 0 3", "Null: False 1500 True 0 4"}));
    field("Null").setWidth(900);
    ASSERT_TRUE(exec("Menu_Restore_Settings"));
    EXPECT_EQ(field("Null").Width(), 1500);
    EXPECT_EQ(field("Null").Orientation(), dcPage);

    // A row of an older save, keyed "Fld" and the field's index, is still read when no row carries
    // the name; a row under the name wins over it.
    profile->Execute(QStringLiteral("DELETE FROM ZuRez_TemplDetails WHERE Field_Name = 'Null'"));
    const int index = [&] {
        for (int i = 0; i < cube->Fields().Count(); ++i)
            if (cube->Fields().Item(i).Name() == QLatin1String("Null"))
                return i;
        return -1;
    }();
    ASSERT_GE(index, 0);
    profile->Execute(QStringLiteral("INSERT INTO ZuRez_TemplDetails (Templ_Code, Field_Name, Field_Width, Field_Visible, "
                                    "Field_DisplayAs, Field_Orientation) SELECT Templ_Code, ?, 1777, -1, 0, 4 FROM ZuRez_Templ"),
                     {rt::Variant(QStringLiteral("Fld") + QString::number(index))});
    ASSERT_EQ(show("get (Qty) @()"), 0);
    EXPECT_EQ(field("Null").Width(), 1777);
    ASSERT_TRUE(exec("Menu_Save_Settings"));
    ASSERT_TRUE(exec("Menu_Restore_Settings"));
    field("Null").setWidth(1);
    profile->Execute(QStringLiteral("UPDATE ZuRez_TemplDetails SET Field_Width = 1888 WHERE Field_Name = 'Null'"));
    ASSERT_TRUE(exec("Menu_Restore_Settings"));
    EXPECT_EQ(field("Null").Width(), 1888);

    // The placeholder of a table without data fields is saved as "0".
    profile->Execute(QStringLiteral("DELETE FROM ZuRez_TemplDetails"));
    ASSERT_EQ(show("get (Customer) @() by (Region)"), 0);
    ASSERT_TRUE(exec("Menu_Save_Settings"));
    EXPECT_TRUE(detailRows().contains(QStringLiteral("0: False 0.1 True 0 3"))) << detailRows().join(QLatin1Char(';')).toStdString();
}

TEST_F(PivotSettingsTest, KeysLongerThanTheColumnShareATemplate)
{
    // A profile database whose layout names hold 20 characters.
    const QString path = dir.filePath(QStringLiteral("short-profile.mdb"));
    const QString error = dicttest::buildDatabase(path, QStringLiteral(CB_TESTS_DIR "/pivotresults/fixtures/profile-short.sql"));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    auto shortProfile = dao::DBEngine::instance().OpenDatabase(path);
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("DBProfile"), shortProfile);

    // "Qty-Region, Product, Customer" and "Qty-Region, Product, City" agree in their first 20.
    ASSERT_EQ(show("get (Qty) @() by (Region, Product, Customer)"), 0);
    cube->clickCell(0, 0);
    ASSERT_TRUE(exec("Menu_Sort_Desc"));
    ASSERT_TRUE(exec("Menu_Save_Settings"));
    ASSERT_EQ(show("get (Qty) @() by (Region, Product, City)"), 0);
    EXPECT_EQ(handler->RankingText(), "Qty");
    EXPECT_FALSE(handler->RankingAscending());
    auto rs = shortProfile->OpenRecordset(QStringLiteral("SELECT Templ_Name FROM ZuRez_Templ"), dao::dbOpenSnapshot);
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->value(QStringLiteral("Templ_Name")).toString(), "Qty-Region, Product,");
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    rs.reset();
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("DBProfile"), profile);
    shortProfile->Close();
}

TEST_F(PivotSettingsTest, WithoutAProfileDatabaseTheTableShowsAndSavingIsReported)
{
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("DBProfile"), nullptr);
    ASSERT_EQ(show("get (Qty) @() by (Region)"), 0);
    EXPECT_TRUE(handler->DataValid);
    try {
        exec("Menu_Save_Settings");
        ADD_FAILURE() << "saving without a profile database succeeded";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 91);
    }
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("DBProfile"), profile);
}

}  // namespace
