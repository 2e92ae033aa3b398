// Tab-delimited exports on a copy of the demonstration database: the customer list's right-click
// "Export" read back through the text file class against the list's own texts; the cells that need
// quotes (two-line notes, a lone line feed, a double quote) and those that do not; awkward values
// read back whole by the text import; the caption
// line alone when nothing is selected; sales with and without designed sale items; invisible fields;
// the export folder kept between dialogs; the overwrite question; files that cannot be written.
#include "detailtabs/Details2Fixture.h"
#include "exchange/ExchangeSupport.h"

#include "contacts/app/LibraryState.h"
#include "contacts/app/QX_File.h"
#include "support/TextImportSource.h"
#include "contacts/app/clsOperations.h"
#include "contacts/app/modGlobals.h"
#include "contacts/app/modSale.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IRecordSource.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_ListExchange.h"
#include "framework/views/KGUI_TextControl.h"
#include "framework/views/KGUI_PopupMenu.h"
#include "framework/views/frmResults.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QPlainTextEdit>
#include <QTextCursor>
#include <unistd.h>

namespace {

using Clientbook::QX_File;

// Shared ground for the export tests: ops is the object whose export methods are called, out the
// file that most of them write to. The helpers build parameters from text the way a typed command
// would, run an export and read the result back as raw bytes or as lines. Tests that change a
// field's visibility or width put it back themselves, because TearDown does not do so.
class DemoExportTest : public details2test::Details2Test {
protected:
    void SetUp() override
    {
        Details2Test::SetUp();
        // A failed ASSERT inside a called function returns from that function alone, so the
        // failure has to be asked for here. Without this the set-up would go on with a half-opened
        // database.
        if (HasFatalFailure())
            return;
        UseContactsLibrary();
        if (HasFatalFailure())
            return;
        // Made after the library is in use, and anew for each test, so no test inherits an
        // operations object from another.
        ops = Clientbook::clsOperations::create();
        out = dir.filePath(QStringLiteral("export.txt"));
    }
    void TearDown() override
    {
        // The popper is set through a static call and would outlive the test that set it. Clearing
        // it first keeps a later menu from calling a lambda whose test has ended.
        KGUI_PopupMenu::setPopper({});
        Details2Test::TearDown();
        RunRegistrationEntryOf("libClientbook.so");
    }
    // Returns the first column of the first row, or Null when the query finds no rows, so a caller
    // needs no separate check for the end of the record set.
    static rt::Variant scalar(const QString& sql)
    {
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot);
        return r->Eof() ? rt::Variant::null() : r->value(0);
    }
    static void execute(const QString& sql) { QX_LibGlobals::QX_DB()->Execute(sql); }
    // Reads the file without any translation of line ends. A file that cannot be opened gives an
    // empty array, the same as an empty file, so comparisons with expected contents fail and do
    // not crash.
    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The file's lines as the text file class returns them.
    static QStringList linesOf(const QString& path)
    {
        QX_File file;
        file.OpenFile(path, QStringLiteral("Input"));
        QStringList lines;
        while (!file.Eof())
            lines << file.GetNextLine();
        return lines;
    }
    // The parameter that names the output file.
    static OP_ExpressionPtr fileSpec(const QString& path)
    {
        // The parser gets the text of a whole parameter list, for example (), ("/tmp/export.txt").
        // The empty first pair stands in the customers' place, so the file is the second
        // parameter, and items are counted from 1.
        const OP_ExpressionsPtr E = OP_Lib::OP_GetParameters(QStringLiteral("ExportSales"),
                                                              QStringLiteral("(), (\"") + path + QStringLiteral("\")"));
        return E->item(2);
    }
    // Turns keys into the argument list that the exports take. Keys 5 and 7 become the text
    // (Customer=(5,7)), which is parsed as the first parameter of NewSale, and that parameter's
    // arguments are returned. A key that belongs to no customer is put in the text like any other.
    static OP_ExpressionsPtr customers(const QList<long>& keys)
    {
        QStringList texts;
        for (long k : keys)
            texts << QString::number(k);
        const OP_ExpressionsPtr E = OP_Lib::OP_GetParameters(QStringLiteral("NewSale"),
                                                              QStringLiteral("(Customer=(") + texts.join(QLatin1Char(',')) + QStringLiteral("))"));
        return E->item(1)->Arguments();
    }
    // Exports the enquiry for the customers into out.
    void exportData(const QString& enquiryText, const QList<long>& keys)
    {
        // Calls ExportData directly with the file already named, so the tests that use this helper
        // queue no answer for the file dialog.
        ops->ExportData(enquiry(enquiryText), customers(keys), fileSpec(out));
    }
    long firstCustomer() const { return scalar("SELECT MIN(Customer) FROM Customer").toLong(); }
    // The check for an empty list is needed because last() must not be called on one. Before the
    // first message the result is an empty string.
    QString lastPrompt() const { return host.messageBox->prompts.isEmpty() ? QString() : host.messageBox->prompts.last(); }
    // Finds an open list by its menu item and makes its window the active one as a side effect.
    // The first match wins; null means that no such list is open, which callers must check.
    frmResults* listOf(const QString& menuItem)
    {
        settle();
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto* l = qobject_cast<frmResults*>(sub->widget()); l && l->MenuName() == menuItem) {
                screen->mdiArea()->setActiveSubWindow(sub);
                return l;
            }
        return nullptr;
    }

    std::shared_ptr<Clientbook::clsOperations> ops;
    QString out;
};

// Takes the captions and texts from the grid first, then runs the menu's export for the same row
// and compares the two. The grid has to be read before the export so that the expected values do
// not depend on anything the export does.
TEST_F(DemoExportTest, TheCustomerListsExportWritesTheListsTexts)
{
    frmResults* list = listOf(QStringLiteral("MnuCustList"));
    ASSERT_TRUE(list) << "the customer list opens with the database";
    const auto grid = list->Grid()->grid();
    // Exactly one row is left selected, which is why the file must have two lines and the closing
    // message must count one record. Bookmark 1 and row 0 have to mean the same record, because
    // the expected texts come from the current row.
    grid->SelBookmarks().RemoveAll();
    grid->SelBookmarks().Add(rt::Variant(1));
    grid->setRow(0);
    // Column 0 of the list is its hidden key column; the rest are what the user sees.
    QStringList captions, texts;
    for (int c = 1; c < grid->Columns().Count(); ++c)
        if (grid->Columns().Item(c).Visible()) {
            captions << grid->Columns().Item(c).Caption();
            texts << grid->Columns().Item(c).Text();
        }
    ASSERT_FALSE(captions.isEmpty());

    // The answer is queued before the menu is shown, since choosing the entry leads straight to
    // the file dialog and nothing could supply a name by then.
    host.fileDialog->answers.enqueue({out});
    // Plays the user's choice by returning the position of the entry among those shown. If the
    // entry were missing, indexOf would give -1 and the request count below would fail.
    KGUI_PopupMenu::setPopper([&](const QStringList& shown) { return int(shown.indexOf(QStringLiteral("&Export..."))); });
    KGUI_PopupMenu::ShowPopupMenu(false, list->ctlObject()->Entity, list->ctlObject(), false);
    settle();

    ASSERT_EQ(host.fileDialog->requests.size(), 1);
    const rt::FileDialogRequest& request = host.fileDialog->requests.first();
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.title, QStringLiteral("Specify name of the file to export to"));
    EXPECT_EQ(request.filter, QStringLiteral("Tab-delimited text files (*.txt)|*.txt"));
    EXPECT_EQ(request.fileName, QStringLiteral("*.txt"));

    const QStringList lines = linesOf(out);
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines[0].split(QLatin1Char('\t')), captions);
    // The list shows its own key as the code beside the name column; the export decodes every coded
    // field through its code table, so the key reads as the customer's name. Every other cell is the
    // list's text.
    QStringList cells = lines[1].split(QLatin1Char('\t'));
    ASSERT_EQ(cells.size(), texts.size());
    // The next check takes texts[1] for the customer's name. This makes sure that the second
    // visible column really is the name, so a changed column order fails here and not with a
    // puzzling text.
    ASSERT_EQ(captions.value(1), QX_LibGlobals::QX_Fields()->item("Customer_Name")->Caption());
    EXPECT_EQ(cells[0], texts[1]) << "the key as the name";
    // The key cell has been checked against the name, so it is set back to the list's own text.
    // One comparison of the whole lists then covers the remaining cells.
    cells[0] = texts[0];
    EXPECT_EQ(cells, texts);
    // The last record ends with CR LF as well, which reading by lines would not show.
    EXPECT_TRUE(bytes(out).endsWith("\r\n"));
    EXPECT_EQ(lastPrompt(), QStringLiteral("Exported 1 record(s) into ") + out);
}

// Stores a company and a note, exports the two columns and compares the bytes. Bytes are needed
// because several notes hold line breaks of their own, and splitting the file into lines would cut
// through a quoted cell.
TEST_F(DemoExportTest, CellsAreQuotedWhenTheImportWouldMisreadThem)
{
    const long first = firstCustomer();
    struct Case {
        const char* what;
        QString company;
        QString notes;
        QByteArray line;  // the record's line, without its CR LF
    };
    // A cell with a tab, a line break or a double quote is put in quotes, and its inner quotes are
    // doubled. So Say "hi" becomes "Say ""hi""": of the three quotes at the end, two are the
    // doubled inner one and the last closes the cell. A comma changes nothing, as the separator is
    // a tab.
    const QList<Case> cases = {
        {"empty first cell starts the line with a tab", QString(), QStringLiteral("n"), "\tn"},
        {"two-line note is one quoted cell", QStringLiteral("A"), QStringLiteral("line one\r\nline two"), "A\t\"line one\r\nline two\""},
        {"lone line feed is quoted too", QStringLiteral("A"), QStringLiteral("up\ndown"), "A\t\"up\ndown\""},
        {"lone carriage return is quoted too", QStringLiteral("A"), QStringLiteral("up\rdown"), "A\t\"up\rdown\""},
        {"a quote alone is quoted, doubled inside", QStringLiteral("Say \"hi\""), QStringLiteral("x"), "\"Say \"\"hi\"\"\"\tx"},
        {"tab is quoted with inner quotes doubled", QStringLiteral("a\t\"b\""), QString(), "\"a\t\"\"b\"\"\"\t"},
        {"a comma needs no quotes in a tab file", QStringLiteral("Unit 4, Mill Lane"), QStringLiteral("x"), "Unit 4, Mill Lane\tx"},
    };
    // The key column goes first unless hidden: hidden here, so the company starts the line.
    const QX_FieldPtr key = QX_LibGlobals::QX_Fields()->item("Customer");
    // The field object comes from the shared dictionary, so hiding it affects every export until
    // it is made visible again after the loop.
    key->setVisible(false);
    for (const Case& c : cases) {
        auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(QStringLiteral("SELECT Company, Notes FROM Customer WHERE Customer=%1").arg(first),
                                                        dao::dbOpenDynaset);
        rs->Edit();
        // An empty text in a case is stored as Null. The cases with an empty company or empty
        // notes therefore show that Null is exported as an empty cell with its tab kept.
        rs->setValue(QStringLiteral("Company"), c.company.isEmpty() ? rt::Variant::null() : rt::Variant(c.company));
        rs->setValue(QStringLiteral("Notes"), c.notes.isEmpty() ? rt::Variant::null() : rt::Variant(c.notes));
        rs->Update();
        exportData(QStringLiteral("get (Customer Details (Company, Notes)) @()"), {first});
        const QByteArray file = bytes(out);
        // The caption line is cut off at the first CR LF, which works as long as no caption holds
        // a line break. All that follows is the record, including any breaks inside its quotes.
        const QByteArray header = file.left(file.indexOf("\r\n") + 2);
        EXPECT_EQ(file.mid(header.size()), c.line + "\r\n") << c.what;
        EXPECT_EQ(lastPrompt(), QStringLiteral("Exported 1 record(s) into ") + out) << c.what;
    }
    key->setVisible(true);
}

// A round trip: what the export writes, the text import must read back unchanged. It does not look
// at how a value is quoted, so it catches a disagreement between the two sides that the byte
// comparisons cannot.
TEST_F(DemoExportTest, AwkwardValuesComeBackWholeThroughTheTextImport)
{
    RunRegistrationEntryOf("libZant_Import.so");
    QStringList values = {"37°36'37.8\"N", "Hello, \"World\"", "\"leading quote", "trailing quote\"", "\"\"", "tab\there",
                          "two lines\r\nwith CR LF", "two lines\nwith LF", "lone\rCR", "comma, inside", "Zoë Zürich € \U0001F600",
                          "  blanks around  ", "plain"};
    // A byte-order mark at the start, inside and at the end of a value is a character like any other.
    const QString bom(QChar(0xFEFF));
    values << bom + QStringLiteral("leading mark") << QStringLiteral("inner") + bom + QStringLiteral("mark")
           << QStringLiteral("trailing mark") + bom;
    // One customer per value: the company names the customer, the notes hold the value.
    QList<long> keys;
    // Takes as many customers as there are values, in the order of their keys. The size check
    // below stops the test if the database has too few, since keys[i] would otherwise run past the
    // end.
    const auto rows = QX_LibGlobals::QX_DB()->OpenRecordset(
        QStringLiteral("SELECT TOP %1 Customer FROM Customer ORDER BY Customer").arg(values.size()), dao::dbOpenSnapshot);
    for (; !rows->Eof(); rows->MoveNext())
        keys << rows->value(0).toLong();
    ASSERT_EQ(keys.size(), values.size());
    // The companies become Value 0, Value 1 and so on, which lets a record be matched to its value
    // whatever order the export writes them in. The values go in as bound parameters because
    // quotes and line breaks in them would spoil SQL text.
    for (qsizetype i = 0; i < values.size(); ++i)
        QX_LibGlobals::QX_DB()->Execute(QStringLiteral("UPDATE Customer SET Company=?, Notes=? WHERE Customer=?"),
                                        dao::Params{rt::Variant(QStringLiteral("Value %1").arg(i)), rt::Variant(values[i]),
                                                    rt::Variant(int(keys[i]))});
    exportData(QStringLiteral("get (Customer Details (Company, Notes)) @()"), keys);

    // The file read back by the text import with the tab and the double quote.
    const auto source = testsupport::OpenTextImport(out);
    ASSERT_TRUE(source);
    const rt::CollectionPtr headings = source->GetHeadings();
    const QString companyCaption = QX_LibGlobals::QX_Fields()->item("Company")->Caption();
    const QString notesCaption = QX_LibGlobals::QX_Fields()->item("Notes")->Caption();
    // Headings are counted from 1, so 0 is free to mean that the caption was not found, and the
    // ASSERT after the loop relies on that.
    int company = 0, notes = 0;
    for (int i = 1; i <= headings->Count(); ++i) {
        company = headings->Item(rt::Variant(i)).toString() == companyCaption ? i : company;
        notes = headings->Item(rt::Variant(i)).toString() == notesCaption ? i : notes;
    }
    ASSERT_TRUE(company && notes);
    QMap<QString, QString> read;
    while (const rt::CollectionPtr r = source->GetRecord()) {
        // A tab or a line break taken for a separator would change the number of cells, so this
        // check catches a misread cell before its text is compared.
        ASSERT_EQ(r->Count(), headings->Count());
        read.insert(r->Item(rt::Variant(company)).toString(), r->Item(rt::Variant(notes)).toString());
    }
    // The map is keyed by company, so a record read twice would replace the first and a lost one
    // would be missing. Comparing the sizes reveals lost records before the values are looked up.
    ASSERT_EQ(read.size(), values.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        EXPECT_EQ(read.value(QStringLiteral("Value %1").arg(i)), values[i]) << i;
}

TEST_F(DemoExportTest, NoRowsGiveTheCaptionLineAlone)
{
    // The negative key matches no customer, so the selection is empty although a key was given.
    exportData(QStringLiteral("get (Customer Details (Customer_Name, City)) @()"), {-12345});
    const QStringList lines = linesOf(out);
    ASSERT_EQ(lines.size(), 1);
    const auto fields = QX_LibGlobals::QX_Fields();
    // The enquiry names two fields, yet three captions are expected: the key column goes first
    // without being asked for while it is visible.
    EXPECT_EQ(lines[0], fields->item("Customer")->Caption() + QStringLiteral("\t") + fields->item("Customer_Name")->Caption() + QStringLiteral("\t") + fields->item("City")->Caption());
    EXPECT_EQ(lastPrompt(), QStringLiteral("Exported 0 record(s) into ") + out);
}

TEST_F(DemoExportTest, InvisibleFieldsAreLeftOutOfCaptionsAndCells)
{
    const long first = firstCustomer();
    const QX_FieldPtr city = QX_LibGlobals::QX_Fields()->item("City");
    ASSERT_TRUE(city);
    exportData(QStringLiteral("get (Customer Details (Customer_Name, City, Phone)) @()"), {first});
    // Read before the second export, which writes to the same file and would replace this result.
    const QStringList shown = linesOf(out);
    city->setVisible(false);
    exportData(QStringLiteral("get (Customer Details (Customer_Name, City, Phone)) @()"), {first});
    // Put back before the first ASSERT on the results. An ASSERT that failed earlier would leave
    // the test with the city still hidden in the shared dictionary.
    city->setVisible(true);
    const QStringList hidden = linesOf(out);
    ASSERT_EQ(shown.size(), 2);
    ASSERT_EQ(hidden.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QStringList cells = shown[i].split(QLatin1Char('\t'));
        ASSERT_EQ(cells.size(), 4) << "the key, the name, the city, the phone";
        // With the key at 0 and the name at 1, the city is at 2. Taking it out of the full line
        // must give exactly the line written while the field was hidden, for the captions and for
        // the record alike.
        cells.removeAt(2);
        EXPECT_EQ(hidden[i].split(QLatin1Char('\t')), cells) << "line " << i + 1;
    }
}

// A customer some of whose sales name an equipment and some none: every line names the customer, by
// item and by sale (the customer is reached by the sale's own key, not through the equipment).
TEST_F(DemoExportTest, SalesAreExportedByItemOrBySaleWhenTheDatabaseHasNoItems)
{
    // The join gives one row per sale item, and the two sums demand at least one such row with an
    // equipment and one without. Of the customers that qualify, the one with the most items is
    // taken.
    const long customer = scalar("SELECT TOP 1 s.Customer FROM Sale s INNER JOIN SaleItem i ON i.Sale = s.Sale "
                                 "GROUP BY s.Customer HAVING SUM(IIf(s.Equipment IS NULL, 1, 0)) > 0 "
                                 "AND SUM(IIf(s.Equipment IS NULL, 0, 1)) > 0 ORDER BY COUNT(*) DESC").toLong();
    ASSERT_GT(customer, 0);
    const QString name = scalar(QStringLiteral("SELECT Customer_Name FROM Customer WHERE Customer=%1").arg(customer)).toString();
    ASSERT_FALSE(name.isEmpty());
    const QString nameCaption = QX_LibGlobals::QX_Fields()->item("Customer_Name")->Caption();
    // The name's column is looked up by its caption, so the check holds for both exports even if
    // their columns differ. An ASSERT that fails in here ends the lambda, not the test.
    auto expectTheNameOnEveryLine = [&](const QStringList& lines, const char* how) {
        ASSERT_FALSE(lines.isEmpty()) << how;
        const int nameColumn = lines[0].split(QLatin1Char('\t')).indexOf(nameCaption);
        ASSERT_GE(nameColumn, 0) << how << ": " << lines[0].toStdString();
        for (int i = 1; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].split(QLatin1Char('\t')).value(nameColumn), name) << how << ", line " << i;
    };
    const long items = scalar(QStringLiteral("SELECT COUNT(*) FROM SaleItem i INNER JOIN Sale s ON s.Sale = i.Sale WHERE s.Customer=%1").arg(customer)).toLong();
    const long sales = scalar(QStringLiteral("SELECT COUNT(*) FROM Sale WHERE Customer=%1").arg(customer)).toLong();
    // The two counts must differ, or the line counts could not tell an export by item from one by
    // sale. With 7 items in 3 sales, the first export has 8 lines and the second 4, captions
    // included.
    ASSERT_NE(items, sales) << "a customer whose sales have several items";

    ops->ExportSales(customers({customer}), fileSpec(out));
    QStringList lines = linesOf(out);
    EXPECT_EQ(lines.size(), items + 1);
    EXPECT_EQ(lastPrompt(), QStringLiteral("Exported %1 record(s) into ").arg(items) + out);
    // The raw key is checked where the export has such a column; its absence is accepted. The name
    // column, in contrast, is required.
    const int customerColumn = lines[0].split(QLatin1Char('\t')).indexOf(QX_LibGlobals::QX_Fields()->item("Customer")->Caption());
    if (customerColumn >= 0)
        for (int i = 1; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].split(QLatin1Char('\t')).value(customerColumn), QString::number(customer)) << "the raw key";
    expectTheNameOnEveryLine(lines, "by item");

    // Removes the entity's entry from SetEntities and leaves the SaleItem rows in place. The same
    // call must now write one line per sale, which shows that this entry decides the form of the
    // export and not the presence of items.
    execute("DELETE FROM SetEntities WHERE Entity='SaleItem'");
    ops->ExportSales(customers({customer}), fileSpec(out));
    lines = linesOf(out);
    EXPECT_EQ(lines.size(), sales + 1) << "one line per sale";
    expectTheNameOnEveryLine(lines, "by sale");
    EXPECT_EQ(lastPrompt(), QStringLiteral("Exported %1 record(s) into ").arg(sales) + out);
}

TEST_F(DemoExportTest, TheSecondDialogStartsInTheFirstExportsFolder)
{
    // The folder has to exist before the export, because the first answer names a file inside it.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("exports")));
    const QString first = dir.filePath(QStringLiteral("exports/first.txt"));
    Clientbook::modSale::InitApplication();
    const QString before = Clientbook::LibraryState::instance().ExportFolder;
    EXPECT_FALSE(before.isEmpty()) << "the start-up step sets it";
    // Two answers for the first two commands. The third command finds the queue empty, which the
    // dialog treats as a cancel.
    host.fileDialog->answers.enqueue({first});
    host.fileDialog->answers.enqueue({out});
    const QString parameters = QStringLiteral("get (Customer Details (Customer_Name)) @(), (Customer=%1)").arg(firstCustomer());
    EXPECT_TRUE(ops->ExecCommand(QStringLiteral("ExportData"), parameters));
    EXPECT_TRUE(ops->ExecCommand(QStringLiteral("ExportData"), parameters));
    ASSERT_EQ(host.fileDialog->requests.size(), 2);
    EXPECT_EQ(host.fileDialog->requests[0].initialDir, before);
    // Both paths are cleaned before the comparison, so a trailing or doubled slash makes no
    // difference.
    EXPECT_EQ(QDir::cleanPath(host.fileDialog->requests[1].initialDir), QDir::cleanPath(dir.filePath(QStringLiteral("exports"))));
    EXPECT_EQ(linesOf(first).size(), 2);
    EXPECT_EQ(linesOf(out).size(), 2);

    // Cancel: the dialog's silent error, and no file.
    const QString third = dir.filePath(QStringLiteral("third.txt"));
    try {
        ops->ExecCommand(QStringLiteral("ExportData"), parameters);
        ADD_FAILURE() << "no error on cancel";
    } catch (const rt::RuntimeError& e) {
        // The cancel travels to the caller as a runtime error with its own number, so code that
        // runs this command has to expect an exception and not a false result.
        EXPECT_EQ(e.number(), rt::errDialogCancel);
    }
    EXPECT_FALSE(QFile::exists(third));
}

TEST_F(DemoExportTest, AnExistingFileNamedByTheParameterIsReplacedOnlyAfterOk)
{
    {
        // The inner block closes the file at its end, so its text is on disk before the export
        // looks at it.
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me\r\n");
    }
    // The lowest customer key found in Sale, not in Customer, so the customer is sure to have a
    // sale.
    const long customer = scalar("SELECT MIN(Customer) FROM Sale").toLong();
    const QString parameters = QStringLiteral("(Customer=%1), (\"%2\")").arg(customer).arg(out);
    const int shownBefore = host.messageBox->prompts.size();
    host.messageBox->answers.enqueue(rt::vbCancel);
    // The command returns true even when the user declines to overwrite, so its result does not
    // tell whether a file was written. The unchanged bytes below do.
    EXPECT_TRUE(ops->ExecCommand(QStringLiteral("ExportSales"), parameters));
    ASSERT_EQ(host.messageBox->prompts.size(), shownBefore + 1);
    EXPECT_EQ(lastPrompt(), QStringLiteral("File ") + out + QStringLiteral(" already exists. Do you want to overwrite it ?"));
    EXPECT_EQ(bytes(out), QByteArray("keep me\r\n"));

    // The answer is OK this time, and the last message is then the closing one, which comes after
    // the overwrite question.
    host.messageBox->answers.enqueue(rt::vbOK);
    EXPECT_TRUE(ops->ExecCommand(QStringLiteral("ExportSales"), parameters));
    EXPECT_NE(bytes(out), QByteArray("keep me\r\n"));
    EXPECT_TRUE(lastPrompt().startsWith(QStringLiteral("Exported "))) << lastPrompt().toStdString();
    EXPECT_TRUE(host.fileDialog->requests.isEmpty()) << "no dialog with a file named";
}

TEST_F(DemoExportTest, AFileThatCannotBeWrittenRaisesWithoutTheClosingMessage)
{
    struct Case {
        const char* what;
        QString path;
        int number;
    };
    QList<Case> cases;
    // The superuser may write to a file whatever its permissions, so the read-only case would
    // raise no error there and is left out.
    if (::geteuid() != 0) {
        const QString readOnly = dir.filePath(QStringLiteral("ro.txt"));
        QFile f(readOnly);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        f.setPermissions(QFile::ReadOwner);
        cases.append({"read-only file", readOnly, 18667});
    }
    // On Linux this device opens normally and fails each write for lack of space, which gives a
    // full disk without filling one. Systems without it skip the case.
    if (QFile::exists(QStringLiteral("/dev/full")))
        cases.append({"full disk", QStringLiteral("/dev/full"), 18061});
    for (const Case& c : cases) {
        // Messages from the earlier case are still in the list, so the loop after the export
        // starts from this count.
        const int shown = host.messageBox->prompts.size();
        try {
            ops->ExportData(enquiry(QStringLiteral("get (Customer Details (Customer_Name, Company, City, Notes)) @()")),
                            OP_Expressions::create(), fileSpec(c.path));
            ADD_FAILURE() << c.what << ": no error";
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), c.number) << c.what;
            // The message must name the file, so that the user can tell which one could not be
            // written.
            EXPECT_TRUE(e.description().contains(c.path)) << c.what << ": " << e.description().toStdString();
        }
        // Only the overwrite question was asked; no closing message.
        for (int i = shown; i < host.messageBox->prompts.size(); ++i)
            EXPECT_FALSE(host.messageBox->prompts[i].startsWith(QStringLiteral("Exported"))) << c.what;
    }
}

}  // namespace

// A text with an emoji (two UTF-16 units) standing across a cut: the field's width and the 1,000 read
// where the field has none, when the record is read; the width of a text box and of a comments box
// when the user types or pastes. The record editors' record, the list, "To Excel", the text export and
// the details window's boxes each hold the text up to the emoji, the emoji whole where it fits: never
// half of it, never "?".
TEST_F(DemoExportTest, AnEmojiAcrossACutIsLeftOutWhole)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString x = QStringLiteral("x");
    const long customer = firstCustomer();
    const QX_FieldPtr notes = QX_LibGlobals::QX_Fields()->item("Notes");
    ASSERT_TRUE(notes);
    // Kept so that the dictionary's width can be put back after the cases. The details window at
    // the end needs it too, as its notes box takes its limit from the field.
    const int shipped = notes->width();
    ASSERT_GT(shipped, 0) << "the notes are read to their width";
    KGUI_ListExchange::setExportFolder(dir.path());
    // Steps over a high half followed by its low half as one character and reports any half left
    // standing alone. The bounds check covers a text that ends in a high half, which is just what
    // a bad cut would leave.
    auto hasLoneHalf = [](const QString& text) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (text[i].isSurrogate())
                return true;
        }
        return false;
    };
    const QString enquiryText = QStringLiteral("get (Customer Details (Company, Notes)) @(Customer=%1)").arg(customer);
    struct Case {
        const char* what;
        int width;     // of Notes in the dictionary; 0: none, read to 1,000
        int before;    // units before the emoji
        bool fits;     // the emoji ends at the cut
    };
    // For a cut at 1,000: after 999 units the emoji takes units 1,000 and 1,001, so it is split
    // and must go, leaving 999. After 998 units it takes 999 and 1,000 and stays whole. The cases
    // with the field's own width work the same way.
    const Case cases[] = {
        {"the emoji across the field's width", shipped, shipped - 1, false},
        {"the emoji ending at the field's width", shipped, shipped - 2, true},
        {"the emoji across the 1,000 read without a width", 0, 999, false},
        {"the emoji ending at 1,000", 0, 998, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before anything is read, because the cut is made when the record is read. The stored
        // text itself stays longer than the cut.
        notes->setWidth(std::int16_t(c.width));
        const QString stored = x.repeated(c.before) + emoji + QStringLiteral(" and more after the cut");
        const QString expected = x.repeated(c.before) + (c.fits ? emoji : QString());
        QX_LibGlobals::QX_DB()->Execute(QStringLiteral("UPDATE Customer SET Notes=? WHERE Customer=?"),
                                        dao::Params{rt::Variant(stored), rt::Variant(int(customer))});

        // The record as the data engine's record set gives it to the record editors.
        OP_ExpressionsPtr outputs = OP_Expressions::create();
        std::shared_ptr<DB_Object> view;
        QX_Lib::QX_ExtractData(enquiry(enquiryText), QStringLiteral("DB_View"), outputs, view, true);
        ASSERT_TRUE(view);
        const auto record = std::dynamic_pointer_cast<QX_IRecordset>(QX_LibGlobals::DB_Database()->OpenRecordSet(view, QStringLiteral("QX_RecordSet")));
        ASSERT_TRUE(record && !record->Eof());
        EXPECT_EQ(record->Fields()->item("Notes")->Value().toString(), expected) << "record editor";

        // The list, and "To Excel" from it.
        QList<frmResults*> before;
        // Remembers the lists that are already open, including those of earlier passes, so the
        // window that LoadQuery adds can be told from them.
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto* l = qobject_cast<frmResults*>(sub->widget()))
                before << l;
        KGUI_IEnquiryRoad::Current()->LoadQuery(enquiry(enquiryText), true, QStringLiteral("Customer"), QStringLiteral("frmResults"));
        settle();
        frmResults* list = nullptr;
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto* l = qobject_cast<frmResults*>(sub->widget()); l && !before.contains(l))
                list = l;
        ASSERT_TRUE(list);
        const auto grid = list->Grid()->grid();
        grid->setRow(0);
        // A text that cannot match the expected one, so a missing column shows up in the failure
        // message as what it is. The notes are recognised by the x they begin with, here and in
        // the workbook and the export below.
        QString cell = QStringLiteral("(no notes column)");
        for (int col = 0; col < grid->Columns().Count(); ++col)
            if (grid->Columns().Item(col).Text().startsWith(QLatin1Char('x')))
                cell = grid->Columns().Item(col).Text();
        EXPECT_EQ(cell, expected) << "list";
        const QString workbook = KGUI_ListExchange::TableToExcel(*list->ctlObject(), QStringLiteral("Notes"));
        const exchange::Sheet sheet = exchange::ReadSheet(workbook);
        ASSERT_TRUE(sheet.ok) << workbook.toStdString();
        QString sheetCell = QStringLiteral("(no notes cell)");
        for (const QString& v : sheet.cells)
            if (v.startsWith(QLatin1Char('x')))
                sheetCell = v;
        EXPECT_EQ(sheetCell, expected) << "To Excel";
        EXPECT_FALSE(sheetCell.contains(QLatin1Char('?')));

        // The text export.
        exportData(QStringLiteral("get (Customer Details (Company, Notes)) @()"), {customer});
        const QStringList lines = linesOf(out);
        ASSERT_EQ(lines.size(), 2);
        QString exported = QStringLiteral("(no notes cell)");
        for (const QString& v : lines[1].split(QLatin1Char('\t')))
            if (v.startsWith(QLatin1Char('x')))
                exported = v;
        EXPECT_EQ(exported, expected) << "text export";
        // Looks at the whole file, so neither the captions nor the company may hold a question
        // mark. That character is what an encoder may put in place of half an emoji.
        EXPECT_FALSE(bytes(out).contains('?'));
    }
    // Must come before the details window is opened, or its notes box would be limited by the last
    // case's width.
    notes->setWidth(std::int16_t(shipped));

    // Typed or pasted into the details window: the text box cuts at the field's width, the comments
    // box at its own; the emoji that does not fit goes whole.
    const auto details = open(enquiry(enquiryText));
    ASSERT_TRUE(details);
    frmDetails2* window = detailsWindows().last();
    auto* company = window->findChild<KGUI_TextControl*>(QStringLiteral("Company"));
    auto* notesBox = window->findChild<KGUI_TextControl*>(QStringLiteral("Notes"));
    ASSERT_TRUE(company && notesBox);
    const int companyWidth = company->MaxLength();
    // The texts below are two units shorter than the limit at the least, so a width of 1 would ask
    // for a negative number of repeats.
    ASSERT_GT(companyWidth, 1);
    ASSERT_LT(companyWidth, 1000);
    ASSERT_EQ(notesBox->MaxLength(), shipped);
    // With 1, a single unit is free and the emoji needs two, so it is dropped, and the x after it
    // must not slip into the gap. With 2, the emoji fills the box exactly and the final x is cut.
    for (const int before : {1, 2}) {
        for (KGUI_TextControl* box : {company, notesBox}) {
            const int width = box->MaxLength();
            // The insertion replaces the selection, so the text of the earlier pass does not use
            // up room.
            box->txt()->selectAll();
            box->txt()->insertPlainText(x.repeated(width - before) + emoji + x);
            EXPECT_EQ(box->Text(), x.repeated(width - before) + (before == 2 ? emoji : QString())) << before;
            EXPECT_FALSE(hasLoneHalf(box->Text()));
        }
    }
    window->grab().save(QStringLiteral("/tmp/demo-export-emoji-cut.png"));
    // Pasted in the middle, the character the limit splits goes whole too, the rest stays.
    company->txt()->setPlainText(x.repeated(companyWidth - 1));
    // textCursor() returns a copy, so moving it has no effect on the box until it is handed back
    // with setTextCursor.
    QTextCursor cursor = company->txt()->textCursor();
    cursor.setPosition(2);
    company->txt()->setTextCursor(cursor);
    company->txt()->insertPlainText(emoji);
    // The box had one unit free and the paste brought two. The emoji is refused whole, and the
    // characters after the cursor are not pushed out to make room for it.
    EXPECT_EQ(company->Text(), x.repeated(companyWidth - 1));
}
