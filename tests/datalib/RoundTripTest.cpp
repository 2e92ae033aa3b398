// Printing parses back: a wide set of written and generated enquiries is parsed, printed and parsed
// again into an equal tree that prints the same text.
#include "ExprFixture.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_PrintModes.h"
#include <QStringList>
#include <random>

namespace {

// Random enquiries over the test dictionary, built from the grammar of the language.
class EnquiryGenerator {
public:
    // A seed repeats its texts only with the same standard library: the engine's sequence is fixed
    // by the standard, but the way uniform_int_distribution maps it is not.
    explicit EnquiryGenerator(unsigned seed) : rng_(seed) {}

    QString description()
    {
        QString text = "get (" + join(1 + pick(3), [&] { return dataItem(0); }) + ")";
        // All three choices are drawn before any clause is written, because the last step must
        // know whether none was chosen.
        const bool fixed = chance(70), by = chance(50), sort = chance(30);
        // The count runs from 0 to 3, so an empty "@()" is produced here as well.
        if (fixed)
            text += " @(" + join(pick(4), [&] { return fixedItem(); }) + ")";
        if (by)
            text += " by (" + join(1 + pick(3), [&] { return oneOf(breakVars_); }) + ")";
        if (sort)
            text += " Sort by (" + join(1 + pick(2), [&] { return oneOf(breakVars_) + (chance(50) ? " ASC" : " DESC"); }) + ")";
        if (!fixed && !by && !sort)
            text += " @()";
        return text;
    }
    QString expression(int depth)
    {
        // This limit ends the recursion: at depth 4 the result is one operand, and operand then
        // picks only a variable or a number.
        if (depth > 3)
            return operand(depth);
        QString text = (chance(20) ? "-" : "") + term(depth);
        for (int i = pick(3); i > 0; --i)
            text += (chance(50) ? " + " : " - ") + term(depth);
        return text;
    }

private:
    // n must be at least 1, since the distribution needs a lower bound no greater than its upper
    // one. The result is 0 to n - 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(int percent) { return pick(100) < percent; }
    QString oneOf(const QStringList& l) { return l[pick(int(l.size()))]; }
    // The item function is called anew for each part, so the parts vary. A count of 0 gives an
    // empty string.
    template <class Fn>
    QString join(int n, Fn item)
    {
        QStringList parts;
        for (int i = 0; i < n; ++i)
            parts << item();
        return parts.join(", ");
    }

    QString term(int depth)
    {
        QString text = operand(depth);
        for (int i = pick(3); i > 0; --i)
            text += (chance(50) ? " * " : " / ") + operand(depth);
        return text;
    }
    QString number()
    {
        switch (pick(4)) {
        case 0: return QString::number(pick(10000));
        // The fraction is 1 to 99 without padding: 5 gives ".5" and 10 gives ".10", so trailing
        // zeros are covered but a fraction of zero is not.
        case 1: return QString::number(pick(1000)) + "." + QString::number(1 + pick(99));
        case 2: return "0.000" + QString::number(1 + pick(9));
        default: return QString::number(pick(100)) + "%";
        }
    }
    QString operand(int depth)
    {
        // Past depth 3 only cases 0 and 1 can be drawn. They must stay the two that do not
        // recurse, or generation may not end.
        switch (depth > 3 ? pick(2) : pick(9)) {
        case 0: return oneOf(numberVars_);
        case 1: return number();
        case 2: return "(" + expression(depth + 1) + ")";
        case 3: return "LastYear(" + argument(depth + 1) + ")";
        case 4: return "Aggr " + oneOf(numberVars_) + " by (" + oneOf(breakVars_) + ")";
        case 5: return "sum " + oneOf(numberVars_) + " by " + oneOf(breakVars_);
        case 6: return oneOf(numberVars_) + " @(" + fixedItem() + ")";
        case 7: return "f(" + join(1 + pick(2), [&] { return argument(depth + 1); }) + ")";
        default: return oneOf(numberVars_) + " WITH (Caption=\"C " + QString::number(pick(9)) + "\", DBName=col" +
                        QString::number(pick(9)) + ")";
        }
    }
    // A registered function's first "(" opens its argument list, so an argument does not begin with one.
    QString argument(int depth)
    {
        QString e = expression(depth);
        // For example "(a + b) * c" becomes "1 * (a + b) * c", while "-(a + b)" is kept as it is.
        return e.startsWith('(') ? "1 * " + e : e;
    }
    QString dataItem(int depth)
    {
        // A nested item draws from the first three cases only, so a get inside a get holds no
        // further get. Restarting expression at depth 0 is harmless to termination, as expressions
        // never call back into this method.
        switch (pick(depth > 0 ? 3 : 5)) {
        case 0: return oneOf(numberVars_);
        case 1: return expression(0);
        case 2: return "Customer Details (" + join(1 + pick(2), [&] { return oneOf(textVars_); }) + ")";
        case 3: return "get (" + dataItem(depth + 1) + ") @(" + fixedItem() + ")";
        default: return oneOf(textVars_);
        }
    }
    QString text()
    {
        static const QStringList words{"North", "South", "\"New York\"", "\"say \"\"hi\"\"\"", "a.b", "blank",
                                       "Nonblank", "\"Blank\""};
        return oneOf(words);
    }
    // A bound value stands beside >= or <= or before a trailing plus. For text and dates it leaves
    // out the blank words; the other variables ignore the flag.
    QString value(const QString& var, bool bound = false)
    {
        if (var == "Region" || var == "Name")
            return bound ? oneOf({"North", "\"New York\"", "a.b"}) : text();
        if (var == "Date")
            return bound ? oneOf({"12/03/2004", "31-12-1999", "05/06/07", "0512", "051204"})
                         : oneOf({"12/03/2004", "31-12-1999", "05/06/07", "0512", "051204", "blank"});
        if (var == "StartTime")
            return oneOf({"10:30", "23:59:59", "2:15 PM", "12:30 AM", "00:00"});
        if (var == "Stamp")
            return oneOf({"12/03/2004 10:30", "01/01/2000 00:00:01", "12/03/2004"});
        if (var == "Flag")
            return oneOf({"Yes", "no", "1", "-1", "T"});
        // Variables without a branch above end here, which now means Year, Amount and Score. A new
        // name in fixedVars_ that is not numeric needs its own branch.
        return (chance(20) ? "-" : "") + number();
    }
    QString fixedItem()
    {
        // Drawn once and used for both the name and its value, so that the literal suits the
        // variable.
        const QString var = oneOf(fixedVars_);
        switch (pick(7)) {
        // Two or three values, never one, so the brackets always hold a real list. The same value
        // may occur twice.
        case 0: return var + " = (" + join(2 + pick(2), [&] { return value(var); }) + ")";
        case 1: return var + " >= " + value(var, true);
        case 2: return var + " <= " + value(var, true);
        case 3: return var + " = ?";
        case 4: return var + " = ?(Mandatory Default=" + value(var) + ")";
        case 5: return var == "Amount" ? "Amount = 1 - 100" : var + " = " + value(var, true) + "+";
        default: return var + " = " + value(var);
        }
    }

    // Every draw advances this one engine, so adding or removing a draw changes all the texts that
    // follow for the same seed.
    std::mt19937 rng_;
    QStringList numberVars_{"Sales", "Count", "Amount", "a", "b", "c", "Price", "Qty"};
    QStringList textVars_{"Name", "Phone", "Town", "Region"};
    QStringList breakVars_{"Region", "Product", "Customer", "Year"};
    QStringList fixedVars_{"Year", "Region", "Amount", "Name", "Date", "StartTime", "Stamp", "Flag", "Score"};
};

}  // namespace

class RoundTripTest : public ExprTest {
protected:
    static QString printIn(const OP_ExpressionPtr& e, bool fullDetails)
    {
        if (!fullDetails)
            return e->toString();
        // The scope object outlives the building of the return value, so the mode covers the whole
        // of toString.
        OP_PrintModes::FullDetailsScope scope;
        return e->toString();
    }
    // In full-details mode variables print their attributes too, and those read back as well.
    void roundTrip(const QString& text, bool fullDetails = false)
    {
        SCOPED_TRACE(text.toStdString());
        OP_ExpressionPtr first;
        // FAIL returns from this method only, so a text that does not parse is reported and the
        // caller's loop goes on to the next one.
        try {
            first = parseAny(text);
        } catch (const rt::RuntimeError& e) {
            FAIL() << "does not parse: " << e.description().toStdString();
        }
        ASSERT_TRUE(first);
        const QString printed = printIn(first, fullDetails);
        // Bare data prints as its list; it is read back as an enquiry's data.
        const QString reread = std::dynamic_pointer_cast<OP_List>(first) ? "get " + printed : printed;
        OP_ExpressionPtr second;
        try {
            second = parseAny(reread);
        } catch (const rt::RuntimeError& e) {
            FAIL() << "printed text does not parse: " << printed.toStdString() << ": " << e.description().toStdString();
        }
        ASSERT_TRUE(second) << printed.toStdString();
        // Both this check and the next are needed. If printing dropped a detail, the second tree
        // would print the same text and only the comparison of the trees would show the loss.
        EXPECT_TRUE(first->Equals(second)) << printed.toStdString() << " reads back as " << second->toString().toStdString();
        EXPECT_EQ(printIn(second, fullDetails), printed);
        EXPECT_TRUE(first->Copy()->Equals(first));
    }
};

TEST_F(RoundTripTest, WrittenEnquiries)
{
    const char* texts[] = {
        "get (UserId Details (UserFilter)) @()",
        "get (Sales, Count) @(Year = 2004, Region = (North, South)) by (Region, Product) Sort by (Region ASC)",
        "get (Sales) @(Amount = ?(Mandatory Single Default=5), Region = ?(Default=(North, \"South East\")))",
        "get (Sales) @(Name = ?(Default=\"O'Brien\" Reference=p1), Date = ?(Default=12/03/2004))",
        "get (Sales) @(Amount = ?(Default=?(Mandatory)), Date = ?(Default=>=12/03/2004))",
        "get (Sales) @(Amount = ?(Default=-5), StartTime = ?(Default=10:30), Region = ?(Default=blank))",
        "get (Sales) @(Date = 12/03/2004 - 31/12/2004, Stamp >= 12/03/2004 10:30:15)",
        "get (Sales) @(Amount = 1e3, Score = 0.000001, Year = 1,999)",
        "get (Sales / (Price - Amount) * 100, -Sales, LastYear(-Sales)) by Region",
        "get (a - (b - c), a / (b / c), a * (b * c), -(a + b), a - -5, a * (-b))",
        "get (Sales @(Year = 2004), Aggr Sales by (Region)) @(Region = Nonblank)",
        "get (Customer Details (Name, get (Phone) @(Town = \"Leeds\"))) @(?(Customer), Region = Nonblank)",
        "get (Form(\"frmDetails2\", Customer), f(a, b + c), sum Sales by Region) @()",
        "get (Name) @(Flag = No, Name = \"\"\"\", StartTime <= 12:30 AM) by ?",
        "Price * Qty - Amount / 3",
        "Sales @(Region = North)",
        "LastYear(Sales)",
    };
    for (const char* t : texts)
        roundTrip(QString::fromUtf8(t));
}

TEST_F(RoundTripTest, VariableAttributesInFullDetail)
{
    roundTrip("get (Sales WITH (Expr=\"Price * Qty\", Caption=\"Net \"\"total\"\"\", DBName=Net, Format=\"#,##0\"), "
              "Count WITH (Field=Amount, ComputeExpr=\"[a] + 1\", AggrMethod=AVG)) @(Year = 2004)",
              true);
}

TEST_F(RoundTripTest, GeneratedEnquiries)
{
    EnquiryGenerator gen(20240515);
    // Every fourth text is a bare expression and every fifth run prints full details. As 4 and 5
    // share no factor, the two also meet, first at i = 15.
    for (int i = 0; i < 800; ++i)
        roundTrip(i % 4 == 3 ? gen.expression(0) : gen.description(), i % 5 == 0);
}

TEST_F(RoundTripTest, GeneratedEnquiriesUnderACommaLocale)
{
    rt::Locale::setCurrent(rt::Locale::german());
    EnquiryGenerator gen(7);
    int checked = 0;
    for (int i = 0; i < 300; ++i) {
        // The generator writes decimal points, which the German locale reads as groups: such texts
        // are left out here.
        QString text = gen.description();
        // This also drops texts whose point lies in a word such as a.b, not only those with
        // decimal numbers.
        if (text.contains('.'))
            continue;
        roundTrip(text);
        ++checked;
    }
    // Guards against a filter that skips nearly everything, which would let the test pass without
    // checking anything.
    EXPECT_GT(checked, 10);
}
