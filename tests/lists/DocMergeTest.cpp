// The command object's merge of a word-processing template over the selected customers: one letter
// per customer with its merge fields and a table of its communications, read back through the
// document layer; and the template checks that refuse what the merge cannot use.
#include "lists/ListsFixture.h"

#include "contacts/app/DocMergeXml.h"
#include "contacts/app/LibraryState.h"
#include "doclayer/DocxFixture.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/DocxTable.h"

namespace {

// The instruction goes into an attribute as it is, so it must not contain double quotes or markup
// characters. The field has no shown result.
std::string docMergeSimple(const char* instruction) { return std::string("<w:fldSimple w:instr=\"") + instruction + "\"/>"; }

// A field of begin, instruction, separate and end marks, as word processors write most fields.
std::string docMergeMarked(const char* instruction, const char* shown)
{
    // The instruction is the text of a run here, not an attribute, and the text between the
    // separate and end marks is the old result that a merge has to replace. The xml:space
    // attribute keeps the blanks around the instruction.
    return std::string("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">") + instruction +
           "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" + shown +
           "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

// The content is taken as finished markup and is not escaped, so callers pass whole runs or
// fields.
std::string docMergePara(const std::string& content) { return "<w:p>" + content + "</w:p>"; }

}  // namespace

class DocMergeTest : public ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        // The first customer has two communications and the second has one, so rows that land in
        // the wrong letter are noticed. The ampersand in the second name only comes through if
        // values are escaped when written into the document.
        openDemo({QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, City) VALUES (900001, 'Hollow Oak Ltd', 'Leeds')"),
                  QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, City) VALUES (900002, 'Fern & Daughters', 'York')"),
                  QStringLiteral("INSERT INTO Communication (Communication, Customer, Subject, Com_Type) VALUES (990001, 900001, 'Price list', 'Letter')"),
                  QStringLiteral("INSERT INTO Communication (Communication, Customer, Subject, Com_Type) VALUES (990002, 900001, 'Visit', 'Call')"),
                  QStringLiteral("INSERT INTO Communication (Communication, Customer, Subject, Com_Type) VALUES (990003, 900002, 'Samples', 'Letter')")});
    }
    // The template file with the body; the file dialog will choose it.
    QString templateWith(const std::string& body)
    {
        doclayer_test::DocxSpec spec;
        spec.body = body;
        const QString path = dir.filePath(QStringLiteral("letter.docx"));
        doclayer_test::zipParts(doclayer_test::docxParts(spec), path);
        // One answer is queued per call, so each template serves one merge. The path is the same
        // each time and a later template takes the place of the earlier one.
        host.fileDialog->answers.enqueue(QStringList{path});
        return path;
    }
    static std::string letter()
    {
        // The letter mixes both ways of writing a field. City has a doubled blank before its name,
        // a case switch and an old result, and the closing word serves to count the letters.
        return docMergePara(docMergeSimple(" ENTITY Customer ")) +
               docMergePara("<w:r><w:t xml:space=\"preserve\">Dear </w:t></w:r>" + docMergeSimple(" MERGEFIELD Customer_Name ")) +
               docMergePara("<w:r><w:t xml:space=\"preserve\">of </w:t></w:r>" + docMergeMarked(" MERGEFIELD  City \\* Upper ", "«City»")) +
               docMergePara(docMergeSimple(" TABLE get (Communication Details (Subject, Com_Type)) @() ")) +
               docMergePara("<w:r><w:t>Yours</w:t></w:r>");
    }
    // Runs the merge by name on the operations object and returns the path of the merged document.
    // A refused template surfaces as a RuntimeError from this call.
    QString mailMerge(const QString& items)
    {
        // The operations object is not there until a command has run, so a first call executes
        // NullOp to obtain it.
        if (!operations)
            exec("NullOp");
        return rt::CallByName(operations, QStringLiteral("MailMerge"), rt::CallType::Method, {rt::Variant(items)}).toString();
    }
    // Turns a table into one text per row with the cells joined by a bar, for example
    // "Visit|Call". Rows and cells are counted from 1, and the cells are counted for each row
    // separately.
    static QStringList rowsOf(const office::DocxTable& t)
    {
        QStringList rows;
        for (int r = 1; r <= t.rowCount(); ++r) {
            QStringList cells;
            for (int c = 1; c <= t.cellCount(r); ++c)
                cells << t.cellText(r, c);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
};

TEST_F(DocMergeTest, OneLetterPerCustomerWithItsValuesAndItsCommunications)
{
    templateWith(letter());
    const QString out = mailMerge("(Customer=(900001, 900002))");
    ASSERT_FALSE(out.isEmpty());
    EXPECT_TRUE(out.endsWith(".docx"));
    // The template was chosen where the program's templates are.
    ASSERT_FALSE(host.fileDialog->requests.isEmpty());
    EXPECT_EQ(host.fileDialog->requests.last().initialDir, Clientbook::LibraryState::instance().ApplicationFolder + QStringLiteral("/Templates"));
    // The finished document is opened once for all the letters, not once per customer.
    EXPECT_EQ(host.desktopOpen->opened, QStringList{out});

    const auto merged = office::DocxDocument::open(out);
    const QString text = merged->text();
    // Both letters, in key order, the ENTITY field gone and the case switch applied.
    const qsizetype first = text.indexOf("Dear Hollow Oak Ltd\rof LEEDS\r");
    // A paragraph ends with \r in the text read back, so the search also proves that nothing
    // follows the name or the city on its line.
    const qsizetype second = text.indexOf("Dear Fern & Daughters\rof YORK\r");
    EXPECT_GE(first, 0) << text.toStdString();
    EXPECT_GT(second, first) << text.toStdString();
    EXPECT_FALSE(text.contains("ENTITY")) << text.toStdString();
    EXPECT_EQ(text.count("Yours"), 2);
    // Other field codes may remain in the result, but no MERGEFIELD may survive.
    EXPECT_TRUE(merged->fieldCodes().isEmpty() || !merged->fieldCodes().join(" ").contains("MERGEFIELD"))
        << merged->fieldCodes().join(" | ").toStdString();

    ASSERT_EQ(merged->tableCount(), 2);
    const QStringList one = rowsOf(merged->table(1));
    const QStringList two = rowsOf(merged->table(2));
    // The heading plus two communications. The order of the two is left open, so they are looked
    // up by content and not by position.
    ASSERT_EQ(one.size(), 3) << one.join(" / ").toStdString();
    EXPECT_TRUE(one.contains("Price list|Letter") && one.contains("Visit|Call")) << one.join(" / ").toStdString();
    // Skipping the heading leaves just the second customer's own communication, so the enquiry was
    // limited to the customer of each letter.
    EXPECT_EQ(two.mid(1), QStringList{"Samples|Letter"});
    EXPECT_EQ(one.first(), two.first());  // the same heading
}

TEST_F(DocMergeTest, TemplatesTheMergeCannotUseAreRefused)
{
    struct Case {
        std::string body;
        int error;
        const char* text;
    };
    // The checks on MERGEFIELD and TABLE fields need a template whose ENTITY field is valid,
    // otherwise the ENTITY errors would come first.
    const std::string entity = docMergePara(docMergeSimple(" ENTITY Customer "));
    // Number and text are both compared because 13237 stands for two different refusals: a
    // template without an ENTITY field and a one-field enquiry that is not a Details enquiry. With
    // two fields the same kind of enquiry gives 13236.
    const Case cases[] = {
        {docMergePara(docMergeSimple(" MERGEFIELD Customer_Name ")), 13237, "Template does not have ENTITY field"},
        {docMergePara(docMergeSimple(" ENTITY NoSuchField ")), 13233, "NoSuchField is not a field"},
        {docMergePara(docMergeSimple(" ENTITY City ")), 13234, "City is not an entity"},
        {docMergePara(docMergeSimple(" ENTITY 1 + ")), 13232, "ENTITY field must contain a valid entity name"},
        {entity + docMergePara(docMergeMarked(" MERGEFIELD (City ", "x")), 13231, "Invalid field name or expression in Mail Merge field"},
        {entity + docMergePara(docMergeSimple(" TABLE ")), 13242, "A valid enquiry is not found in the TABLE field"},
        {entity + docMergePara(docMergeSimple(" TABLE get (Subject @( ")), 13235, "TABLE field must contain a valid Details enquiry"},
        {entity + docMergePara(docMergeSimple(" TABLE get (Subject, Com_Type) @() ")), 13236,
         "get (Subject, Com_Type) @() is not a Details enquiry"},
        {entity + docMergePara(docMergeSimple(" TABLE get (Subject) @() ")), 13237, "get (Subject) @() is not a Details enquiry"},
    };
    for (const Case& c : cases) {
        templateWith(c.body);
        try {
            mailMerge("(Customer=900001)");
            ADD_FAILURE() << c.body;
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), c.error) << c.body;
            EXPECT_EQ(e.description(), QLatin1String(c.text)) << c.body;
        }
        // The list of opened documents is not emptied between cases, so it has to stay empty
        // through the whole loop.
        EXPECT_TRUE(host.desktopOpen->opened.isEmpty()) << c.body;
    }
    // No template chosen.
    try {
        // The cases above have used up the queued paths, so the dialog has no file to return and
        // the merge stops with 18000.
        mailMerge("(Customer=900001)");
        ADD_FAILURE();
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 18000);
    }
}

TEST(DocMergeXmlTest, FieldsAreFoundInBodyOrderAndOtherFieldsAreKept)
{
    const std::string body = "<w:document xmlns:w=\"w\"><w:body>" + docMergePara(docMergeSimple(" ENTITY Customer ")) +
                             docMergePara(docMergeMarked(" DATE ", "1 May") + docMergeMarked(" MERGEFIELD City ", "x")) +
                             // A field inside a counted field goes with it.
                             docMergePara("<w:fldSimple w:instr=\" MERGEFIELD A \"><w:fldSimple w:instr=\" MERGEFIELD B \"/></w:fldSimple>") +
                             "<w:sectPr/></w:body></w:document>";
    Clientbook::DocMergeXml doc;
    ASSERT_TRUE(doc.read(QByteArray::fromStdString(body)));
    // Instructions come back without their outer blanks, and MERGEFIELD B is missing because it
    // lies inside MERGEFIELD A. The positions in this list, 0 to 3, are the ones the fills below
    // use.
    EXPECT_EQ(doc.instructions(), (QStringList{"ENTITY Customer", "DATE", "MERGEFIELD City", "MERGEFIELD A"}));
    using Fill = Clientbook::DocMergeXml::Fill;
    // The outer index is the copy and the inner one the instruction, so two copies of four fields.
    // An entry left as constructed leaves its field in place, as DATE shows.
    std::vector<std::vector<Fill>> fills(2, std::vector<Fill>(4));
    fills[0][0].kind = fills[1][0].kind = Fill::Remove;
    // The value is given as plain text; merge escapes it when writing it into the markup.
    fills[0][2] = {Fill::Value, "Leeds <&>", {}};
    fills[1][2] = {Fill::Value, "York", {}};
    const QString merged = QString::fromUtf8(doc.merge(fills));
    EXPECT_EQ(merged.count("DATE"), 2) << merged.toStdString();  // kept in both copies
    EXPECT_EQ(merged.count("ENTITY"), 0);
    EXPECT_TRUE(merged.contains("Leeds &lt;&amp;&gt;")) << merged.toStdString();
    EXPECT_TRUE(merged.contains("York"));
    // A page break stands between copies and not after the last one, so two copies have one.
    EXPECT_EQ(merged.count("w:type=\"page\""), 1);
    // The section properties close the body and must not be repeated with each copy.
    EXPECT_EQ(merged.count("<w:sectPr"), 1);
    EXPECT_FALSE(merged.contains("cbmerge"));

    // Unusable input is reported by a false return, not by an exception: an empty text, a document
    // without a body, text that is no markup, and a document that declares an entity.
    for (const char* bad : {"", "<w:document/>", "not xml", "<!DOCTYPE x [<!ENTITY a \"b\">]><w:document><w:body/></w:document>"})
        EXPECT_FALSE(doc.read(QByteArray(bad))) << bad;
}
