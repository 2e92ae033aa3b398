// The sample workbook beside the demonstration database holds the rows of the sample text file.
#include "ImportFixture.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "import/RS_Excel.h"
#include <QCoreApplication>

using namespace importtest;

namespace {

// Reads the same customers twice, once from customers.csv through the fixture's text source and
// once from customers.xlsx through RS_Excel, and expects equal headings and equal records. The
// text side is read first and serves as the expected result. Both sides are compared as texts,
// since a sheet yields typed values.
class RsExcelShippedTest : public ImportFixture {};

TEST_F(RsExcelShippedTest, TheSampleWorkbookHoldsTheRowsOfTheSampleTextFile)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/Database/");
    ASSERT_TRUE(QFile::exists(folder + QStringLiteral("customers.xlsx"))) << "build the target shipped_databases first";

    auto text = open({folder + QStringLiteral("customers.csv")}, {.headings = true});
    const QStringList textHeadings = texts(text->GetHeadings());
    const QList<QStringList> textRecords = rest(*text);

    // Every option carries its name twice: as the variable inside the fixed item and as the key
    // under which the item is added.
    auto options = OP_Expressions::create();
    auto add = [&](const char* name, const rt::Variant& value, int type) {
        options->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(QLatin1String(name)), OP_Lib::OP_FormConstant(value, type)),
                     QLatin1String(name));
    };
    add("firstRowHeadings", rt::Variant(true), 1);
    add("Workbook", rt::Variant(folder + QStringLiteral("customers.xlsx")), 10);
    auto book = Zant_Import::RS_Excel::create();
    book->OpenSource(options);
    EXPECT_EQ(texts(book->GetHeadings()), textHeadings);
    QList<QStringList> bookRecords;
    // The loop ends at the null collection that follows the last row.
    while (const rt::CollectionPtr r = book->GetRecord())
        bookRecords.append(texts(r));  // a blank cell reads as the empty text
    EXPECT_EQ(bookRecords, textRecords);
}

}  // namespace
