// A sale's discount and the tax rate are fractions shown as percentages: "10%" is a tenth, while "10"
// (ten times the amount, 1000 %) is refused with 18601. A database whose dictionary gave them no
// subtype (as the earlier shipped databases did) is mended when it opens; a subtype of its own stays.
#include "salesandcomms/RecordEditorFixture.h"

#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_IConvert.h"
#include "platform/runtime/RuntimeError.h"

namespace {

// The subtype is looked at in two places: storedSubType reads the dictionary's table, field the
// dictionary loaded in memory. A mend that reached only one of them would show as a difference.
class FractionFieldsTest : public RecordEditorFixture {
protected:
    static QX_FieldPtr field(const char* name) { return QX_LibGlobals::QX_Fields()->item(name); }
    static QString storedSubType(const char* name)
    {
        // A field missing from the table reads as "<null>" too, because scalar gives Null when
        // there is no row.
        const rt::Variant v = scalar(QStringLiteral("SELECT subType FROM ZuRez_Fields WHERE Field = '") + QLatin1String(name) + QLatin1Char('\''));
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    // Typed texts as the form's converter reads them: the value, or the error's number and text.
    static void typedTextsRead()
    {
        struct Case {
            const char* field;
            const char* typed;
            double value;
            int error;
            const char* text;
        };
        // An error of 0 means the text must be read as the value; otherwise the value is not used.
        // Both bounds are allowed: "0" and "100%" are read, while "1.5", being 150 %, is refused.
        // The message shows the bounds with each field's own decimals, "0%" for the discount and
        // "0.0%" for the tax rate.
        const Case cases[] = {
            {"DiscLevel", "10%", 0.1, 0, ""},
            {"DiscLevel", "0.25", 0.25, 0, ""},
            {"DiscLevel", "100%", 1, 0, ""},
            {"DiscLevel", "0", 0, 0, ""},
            {"DiscLevel", "10", 0, 18601, "Field Discount must have values between 0% and 100%"},
            {"DiscLevel", "-5%", 0, 18601, "Field Discount must have values between 0% and 100%"},
            {"DiscLevel", "1.5", 0, 18601, "Field Discount must have values between 0% and 100%"},
            {"Tax_Rate", "17.5%", 0.175, 0, ""},
            {"Tax_Rate", "10", 0, 18601, "Field Tax Rate must have values between 0.0% and 100.0%"},
        };
        const auto convert = QX_LibGlobals::QX_Convert();
        ASSERT_TRUE(convert);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.field) + " " + c.typed);
            try {
                // A text read where a refusal was expected fails on the next line, and a refusal
                // where a value was expected fails in the handler, since its number is then
                // compared with 0.
                const rt::Variant v = convert->fromString(field(c.field), QLatin1String(c.typed));
                EXPECT_EQ(c.error, 0) << "read as " << v.toDouble();
                // The tolerance allows for a percentage divided into a binary fraction, such as
                // 17.5 / 100.
                EXPECT_NEAR(v.toDouble(), c.value, 1e-12);
            } catch (const rt::RuntimeError& e) {
                EXPECT_EQ(e.number(), c.error) << e.description().toStdString();
                EXPECT_EQ(e.description(), QLatin1String(c.text));
            }
        }
    }
};

TEST_F(FractionFieldsTest, TheShippedDiscountAndTaxRateAreFractions)
{
    open({}, QStringLiteral("Database/VurAvazeDevu.mdb"));
    for (const char* name : {"DiscLevel", "Tax_Rate"}) {
        EXPECT_EQ(storedSubType(name), "Fraction") << name;
        EXPECT_EQ(field(name)->subType(), "Fraction") << name;
    }
    typedTextsRead();
}

TEST_F(FractionFieldsTest, TheTemplateOfNewDatabasesHasThemToo)
{
    open();
    for (const char* name : {"DiscLevel", "Tax_Rate"})
        EXPECT_EQ(storedSubType(name), "Fraction") << name;
}

TEST_F(FractionFieldsTest, AnEarlierDatabaseWithoutTheSubtypeIsMendedWhenItOpens)
{
    // The subtypes are emptied in the copy to imitate such a database. The statements have to take
    // effect before the opening that mends it, or there would be nothing to mend.
    open({QStringLiteral("UPDATE ZuRez_Fields SET subType = NULL WHERE Field IN ('DiscLevel', 'Tax_Rate')")},
         QStringLiteral("Database/VurAvazeDevu.mdb"));
    for (const char* name : {"DiscLevel", "Tax_Rate"}) {
        EXPECT_EQ(storedSubType(name), "Fraction") << name;
        EXPECT_EQ(field(name)->subType(), "Fraction") << name << ": the dictionary loaded before the mend follows it";
    }
    // The converter works from the loaded field, so this shows the mended subtype in use and not
    // merely stored.
    typedTextsRead();
}

TEST_F(FractionFieldsTest, ASubtypeOfItsOwnIsLeftAsItIs)
{
    // One field lacks its subtype and the other has a different one in the same database, so the
    // mend must decide field by field: the first is filled in and the second kept.
    open({QStringLiteral("UPDATE ZuRez_Fields SET subType = NULL WHERE Field = 'DiscLevel'"),
          QStringLiteral("UPDATE ZuRez_Fields SET subType = 'Rate' WHERE Field = 'Tax_Rate'")},
         QStringLiteral("Database/VurAvazeDevu.mdb"));
    EXPECT_EQ(storedSubType("DiscLevel"), "Fraction");
    EXPECT_EQ(storedSubType("Tax_Rate"), "Rate");
    EXPECT_EQ(field("Tax_Rate")->subType(), "Rate");
}

}  // namespace
