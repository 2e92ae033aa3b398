// The tips of a dictionary field (heading, description, typing hints, samples by data type, short
// dates by the locale's day order) and the rich-text subset they are shown through.
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/views/KGUI_RtfToHtml.h"
#include "framework/views/modHelp.h"
#include "platform/runtime/Locale.h"
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Makes a field 30 wide whose caption equals its name. `more` runs last, so a test can override
// any of the defaults, and it may be left out: an empty std::function throws when called, hence
// the check below.
QX_FieldPtr makeField(const QString& name, int type, std::function<void(QX_Field&)> more = {})
{
    auto f = QX_Field::create();
    f->setName(name);
    f->setCaption(name);
    f->setDataType(std::int16_t(type));
    f->setWidth(30);
    // Must come before `more`, because setAttribute adds to this collection and would otherwise go
    // through an attribute collection nobody set.
    f->setAttributes(rt::Collection::create());
    if (more)
        more(*f);
    return f;
}

// The value goes first and the key second, the argument order of Collection::Add. The field must
// already hold a collection, as makeField gives it.
void setAttribute(QX_Field& f, const char* key, const QString& value) { f.attributes()->Add(rt::Variant(value), QLatin1String(key)); }

// The text as a reader sees it: RTF to HTML to plain text.
QString shown(const QString& rtf)
{
    QString marked = rtf;
    // RTF ignores bare line breaks, so each one gets a \par in front or the lines would run
    // together. The added space stays behind as text at the end of a line, which is why callers
    // trim.
    marked.replace(QStringLiteral("\r\n"), QStringLiteral(" \\par\r\n"));
    QTextDocument doc;
    doc.setHtml(KGUI_RtfToHtml::Convert(marked));
    return doc.toPlainText();
}

class FieldTipsTest : public ::testing::Test {
protected:
    // Locale and field dictionary are shared by the whole process. Without this reset the US day
    // order or the Rep_Name dictionary set by one test would change the tips seen by the next.
    void TearDown() override
    {
        rt::Locale::setCurrent(rt::Locale::englishUK());
        QX_LibGlobals::setQX_Fields(nullptr);
    }
};

TEST_F(FieldTipsTest, WithoutAValueKindOnlyTheHeadingAndTheDescription)
{
    const auto f = makeField(QStringLiteral("Customer \"name\""), 10,
                             [](QX_Field& f) { setAttribute(f, "Description", QStringLiteral("Who buys.")); });
    // Both flags are true, yet neither adds a hint: without a value kind they have no effect.
    // Quotes inside the caption are doubled within the quoted heading, so "name" comes out as
    // ""name"".
    EXPECT_EQ(modHelp::GetFieldTips(f, QString(), true, true),
              QStringLiteral("{\\rtf1\\deflang1049{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}{\\f1\\fnil\\fcharset2 Arial;}}"
                             "\\viewkind4\\uc1\\pard\\lang1033\\b\\f0\\fs18 Field \"Customer \"\"name\"\"\":\\b0\r\n"
                             "\r\n\r\nWho buys.\r\n\r\n\r\n}"));
    QStringList lines = shown(modHelp::GetFieldTips(f, QString(), false, false)).split(QLatin1Char('\n'));
    for (QString& l : lines)
        l = l.trimmed();
    // Three line breaks follow the heading and three follow the description, which gives two blank
    // lines between them and three empty entries at the end, seven in all.
    EXPECT_EQ(lines, QStringList({"Field \"Customer \"\"name\"\"\":", "", "", "Who buys.", "", "", ""}));
    // A null field gives an empty text instead of an error, even when a value kind is passed.
    EXPECT_EQ(modHelp::GetFieldTips(nullptr, QStringLiteral("OP_List"), false, false), QString());
}

TEST_F(FieldTipsTest, TypingHintsFollowTheKindOfValueAndTheField)
{
    // `present` lists pieces that must all occur in the raw RTF and `absent` pieces that must not.
    // The text is not passed through shown(), so the pieces can include the exact \r\n.
    struct Case {
        const char* name;
        QX_FieldPtr field;
        const char* valueKind;
        bool mandatory;
        bool listButton;
        QStringList present;
        QStringList absent;
    } cases[] = {
        {"mandatory coded integer, one value, no list button",
         makeField("Status", 4, [](QX_Field& f) { f.setCodeTable(QStringLiteral("StatusCodes")); }), "OP_Constant", true, false,
         {"The field is mandatory\r\n", "Type in the required value \r\n", "When typing in value use numeric codes \r\n"},
         {"(s)", "text up to"}},
        {"text with a list button, one value", makeField("Town", 10), "OP_Constant", false, true,
         {"This field may contain text up to 30 characters.\r\n", "select from the list using the button"},
         {"mandatory", "Type in the required value"}},
        {"list on a text field with its own low sample and wildcards",
         makeField("Customer", 10, [](QX_Field& f) {
             // Only the low sample is replaced; the high one stays the default for text, XYZ. The
             // range hint therefore mixes both: Acme-XYZ.
             setAttribute(f, "Sample_Low", QStringLiteral("Acme"));
             // Brings in the asterisk hints, which are built from the low sample as well: Acme*
             // and *Acme*.
             f.setWithLike(true);
         }),
         "OP_List", false, true,
         {"This field may contain a single value, a range or a list of values\r\n",
          "To specify a range, use dash, e.g. Acme-XYZ\r\n", "such as >=Acme (same as Acme+) or <=XYZ)\r\n",
          "use commas, e.g. Acme, XYZ\r\n", "specifying Acme* will select customer starting with Acme\r\n",
          "surrounded by asterisks (e.g. *Acme*) and then press the selection button}"},
         {}},
        {"boolean", makeField("Active", 1), "OP_Constant", false, false,
         {"This field may contain values True or False\r\n", "Type in the required value \r\n"}, {}},
        {"file reference, one value: no typing hints", makeField("Photo", 10, [](QX_Field& f) { f.setSubType(QStringLiteral("FileRef")); }),
         "OP_Constant", true, true,
         {"appropiate program.\r\nTo select another file name, clear the field and then press the selection button}"},
         {"mandatory", "select from the list"}},
        {"web address in a list: no typing hints", makeField("Site", 10, [](QX_Field& f) { f.setSubType(QStringLiteral("URL")); }),
         "OP_List", true, false, {"a range or a list of values"}, {"mandatory", "To specify a range"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = modHelp::GetFieldTips(c.field, QString::fromLatin1(c.valueKind), c.mandatory, c.listButton);
        // The closing brace ends the RTF group, so a hint appended after it would fall outside the
        // document.
        ASSERT_TRUE(text.endsWith(QLatin1Char('}')));
        for (const QString& p : c.present)
            EXPECT_TRUE(text.contains(p)) << p.toStdString() << "\nin\n" << text.toStdString();
        for (const QString& a : c.absent)
            EXPECT_FALSE(text.contains(a)) << a.toStdString();
    }
}

TEST_F(FieldTipsTest, ACodedFieldWhoseNameCompanionTakesWildcardsSaysSo)
{
    auto fields = QX_Fields::create();
    // The companion is found by name, Rep plus "_Name", in the shared dictionary. It is the
    // companion that takes wildcards; the coded Rep field does not have the setting itself.
    fields->Add(makeField(QStringLiteral("Rep_Name"), 10, [](QX_Field& f) { f.setWithLike(true); }), QStringLiteral("Rep_Name"));
    QX_LibGlobals::setQX_Fields(fields);
    const auto rep = makeField(QStringLiteral("Rep"), 4, [](QX_Field& f) { f.setCodeTable(QStringLiteral("Reps")); });
    // The sample in the hint is the text ABC, not the 57000 an integer field would give, since the
    // search goes by the name and not by the code.
    EXPECT_TRUE(modHelp::GetFieldTips(rep, QStringLiteral("OP_Constant"), false, true)
                    .contains(QStringLiteral("To only list codes for the values that contain specific text, enter your "
                                             "text surrounded by asterisks (e.g. *ABC*)")));
    // The same field without a list button: the hint is about narrowing that list, so it goes
    // away.
    EXPECT_FALSE(modHelp::GetFieldTips(rep, QStringLiteral("OP_Constant"), false, false).contains(QStringLiteral("To only list")));
}

TEST_F(FieldTipsTest, ShortDatesFollowTheLocalesDayOrder)
{
    const auto date = makeField(QStringLiteral("Date"), 8);
    // Day first: 120100 is read as 12, 01, 00, hence 12-Jan-2000.
    EXPECT_TRUE(modHelp::GetFieldTips(date, QStringLiteral("OP_List"), false, false)
                    .contains(QStringLiteral("\r\n  ddmmyyyy or ddmmyy for the full date, \r\n  e.g. 120100 for 12-Jan-2000,\r\n  ddmm, for")));
    rt::Locale::setCurrent(rt::Locale::englishUS());
    // The same field object gives the new order, so the locale has to be read on every call and
    // not kept from the first one.
    const QString us = modHelp::GetFieldTips(date, QStringLiteral("OP_List"), false, false);
    EXPECT_TRUE(us.contains(QStringLiteral("  mmddyyyy or mmddyy for the full date, ")));
    // The samples turn round with the locale but stay the same days: 12 October to 10 December
    // 2000, which the UK order writes as 12/10/2000 and 10/12/2000.
    EXPECT_TRUE(us.contains(QStringLiteral("e.g. 10/12/2000-12/10/2000")));
}

TEST_F(FieldTipsTest, SamplesByDataType)
{
    // A type without a sample of the asked kind gives an empty text, as for type 1 with Pattern or
    // type 5 with Low. With freeForm on, the text samples become phrases that carry their own
    // quotes.
    const struct {
        int type;
        bool freeForm;
        const char* which;
        const char* sample;
    } cases[] = {
        {1, false, "Low", "Yes"},          {1, false, "Pattern", ""},       {3, false, "High", "99"},
        {4, false, "High", "107000"},      {6, false, "Low", "1.5"},        {7, false, "High", "33.1"},
        {8, false, "Low", "12/10/2000"},   {8, false, "High", "10/12/2000"}, {10, false, "Low", "ABC"},
        {12, false, "Pattern", "ABC"},     {10, true, "High", "\"XYZ Bank\""}, {10, true, "Pattern", "\"ABC Holdings\""},
        {22, false, "Low", "11:15:00"},    {5, false, "Low", ""},
    };
    for (const auto& c : cases) {
        const auto f = makeField(QStringLiteral("F"), c.type, [&](QX_Field& f) { f.setFreeForm(c.freeForm); });
        EXPECT_EQ(modHelp::SampleValue(f, QString::fromLatin1(c.which)), QString::fromLatin1(c.sample))
            << c.type << " " << c.which;
    }
    // The attribute key is "Sample_" followed by the kind asked for, and a filled one wins over
    // the sample of the data type.
    const auto own = makeField(QStringLiteral("F"), 4, [](QX_Field& f) {
        setAttribute(f, "Sample_High", QStringLiteral("900"));
        setAttribute(f, "Sample_Low", QStringLiteral("  "));
    });
    EXPECT_EQ(modHelp::SampleValue(own, QStringLiteral("High")), QStringLiteral("900"));
    EXPECT_EQ(modHelp::SampleValue(own, QStringLiteral("Low")), QStringLiteral("57000"));  // a blank sample does not count
}

TEST_F(FieldTipsTest, RichTextSubsetBecomesHtml)
{
    const struct {
        const char* rtf;
        const char* text;
    } cases[] = {
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\generator x;}Plain \\b bold\\b0  again\\par next}", "Plain bold again\nnext"},
        {"{\\rtf1 caf\\'e9 \\u8364? \\{x\\} a\\tab b\\line c}", "caf\u00e9 \u20ac {x} a    b\nc"},
        {"{\\rtf1 {\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}\\fi-720\\li720 item}", "\u00b7    item"},
        {"No tips available", "No tips available"},
        {"a < b & c\r\nd", "a < b & c\nd"},
    };
    for (const auto& c : cases) {
        QTextDocument doc;
        doc.setHtml(KGUI_RtfToHtml::Convert(QString::fromUtf8(c.rtf)));
        EXPECT_EQ(doc.toPlainText(), QString::fromUtf8(c.text)) << c.rtf;
    }
    // \fs counts half points, so \fs18 becomes 9pt. The span has to close at \b0, before the x.
    const QString html = KGUI_RtfToHtml::Convert(QStringLiteral("{\\rtf1\\b\\fs18 Field:\\b0  x}"));
    EXPECT_TRUE(html.contains(QStringLiteral("<span style=\"font-weight:bold; font-size:9pt\">Field:</span>"))) << html.toStdString();
}

}  // namespace
