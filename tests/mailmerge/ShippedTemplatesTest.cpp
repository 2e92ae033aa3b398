// The shipped mail-merge templates in the program's Templates folder: each opens as a merge
// document of its kind whose merge fields are fields of the customer list, and merges.
#include "MailMergeFixture.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "platform/office/DocxDataSource.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/DocxFieldCode.h"
#include <gtest/gtest.h>

using CBkMailMerge::modMailMerge;
using namespace mailmergetest;

// Checks the templates twice over: first that each merge field code names a caption of the
// customer list, then that merging one row puts its values into the text. The names are built from
// the captions by MergeFieldName, so renaming a caption without changing the templates fails here.
TEST_F(MailMergeFixture, ShippedTemplatesUseTheCustomerListsMergeFields)
{
    openDemo();
    QStringList names;
    for (const char* field : {"Customer_Name", "CNSalutation", "CNFirstName", "CNLastName", "Company", "CAddress", "City", "Region",
                              "CPostCode", "Country"}) {
        const auto f = QX_LibGlobals::QX_Fields()->item(QLatin1String(field));
        // Stops the test before a missing field is dereferenced on the next line.
        ASSERT_TRUE(f) << field;
        names << modMailMerge::MergeFieldName(f->Caption());
    }
    struct Case {
        const char* file;
        int type;
    } cases[] = {{"Letter.docx", office::DocxDocument::FormLetters},
                 {"Envelope.docx", office::DocxDocument::FormLetters},
                 {"Labels.docx", office::DocxDocument::MailingLabels}};
    for (const Case& c : cases) {
        const auto doc = office::DocxDocument::open(shipped(QStringLiteral("Templates/") + QLatin1String(c.file)));
        EXPECT_EQ(doc->mainDocumentType(), c.type) << c.file;
        int merged = 0;
        for (const QString& code : doc->fieldCodes()) {
            const auto field = office::DocxFieldCode::parse(code);
            if (field.isMergeField()) {
                ++merged;
                // The comparison ignores case, so a template may spell CITY for City.
                EXPECT_TRUE(names.contains(field.argument, Qt::CaseInsensitive)) << c.file << " " << qPrintable(field.argument);
            }
        }
        // Without this a template holding no merge fields would pass, as the loop above would have
        // checked nothing.
        EXPECT_GT(merged, 0) << c.file;
        doc->setDataSource(std::make_shared<office::DocxDataSource>(QStringList{"Name", "Address"},
                                                                    std::vector<QStringList>{{"Acme", "1 High St"}}));
        // Passes only if the template puts the two values on successive lines, each closed by a
        // \r.
        EXPECT_TRUE(doc->execute()->text().contains(QStringLiteral("Acme\r1 High St\r"))) << c.file;
    }
}
