// Every row command of every list, run on more than a thousand marked rows as the command road runs it:
// the list's own marking (a list view over the list's enquiry, its rows marked in its grid) fills the
// row's parameters, the rest are answered as a user answers them, then the command object gets its
// text, or the view command its enquiry. Each acts on exactly the rows marked (the records a window
// would open, the rows a command writes or exports), or refuses in the user's words; none fails with a
// fault of the database.
#include "salesandcomms/RecordEditorFixture.h"

#include "datalib/engine/QX_IRecordset.h"
#include "datalib/expr/modOPLib.h"
#include "framework/core/KGUI_ParamPrompting.h"
#include "framework/enquiry/KGUI_EnquiryData.h"
#include "framework/enquiry/KGUI_EnquiryLibrary.h"
#include "framework/views/KGUI_ListEdit.h"
#include "platform/office/DocRenderer.h"
#include "platform/office/DocxDocument.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/FakeSSDBGrid.h"
#include <QFile>
#include <functional>
#include <map>

namespace {

constexpr int kMarked = 1500;

// The office suite's renderer: a preview of a mailing is kept to be read.
class ShownDocuments : public office::DocRenderer {
public:
    QStringList shown;
    bool canConvert() const override { return true; }
    void convert(const QString& source, const QString& target) override { QFile::copy(source, target); }
    void printPdf(const QString&, const QString&) override {}
    void show(const QString& document) override { shown << document; }
};

class MarkedRowCommandsTest : public RecordEditorFixture {
public:
    // Read by the expectations of the table.
    static rt::Variant value(const QString& sql) { return scalar(sql); }

protected:
    void SetUp() override
    {
        RecordEditorFixture::SetUp();
        static bool mailMerge = false;
        if (!mailMerge) {
            mailMerge = true;
            RunRegistrationEntryOf("libCBKMailMerge.so");
        }
        // A thousand customers more, without records of their own, after the demonstration's.
        open({QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, City) SELECT Customer + 100000, Customer_Name & ' B', City "
                             "FROM Customer"),
              QStringLiteral("INSERT INTO Customer (Customer, Customer_Name, City) SELECT Customer + 100000, Customer_Name & ' C', City "
                             "FROM Customer WHERE Customer > 100000")},
             QStringLiteral("Database/VurAvazeDevu.mdb"));
        KGUI_EnquiryLibrary::Install();
        sent = recordCommands();
        renderer = std::make_shared<ShownDocuments>();
        office::DocRenderer::install(renderer);
    }
    void TearDown() override
    {
        office::DocRenderer::install(nullptr);
        list.reset();
        RecordEditorFixture::TearDown();
    }

    // The list of the entity as its menu row shows it, with kMarked rows from from on marked (all there
    // are from there, when fewer).
    void showList(const QString& menuItem, int from)
    {
        const QString params = scalar(QStringLiteral("SELECT Params FROM ZuRez_Menus WHERE MenuItem = '%1'").arg(menuItem)).toString();
        const OP_ExpressionsPtr parsed = modOPLib::OP_GetParameters(QStringLiteral("cmdListEdit"), params);
        grid = FakeSSDBGrid::create();
        grid->setViewSize(9000, 6000);
        list = KGUI_ListEdit::create();
        list->Initialise(grid);
        list->Show(std::dynamic_pointer_cast<OP_Description>(parsed->item(1)));
        list->CompleteFill();
        rows = std::min<int>(kMarked, int(list->RecordCount()) - from);
        grid->SelBookmarks().RemoveAll();
        grid->SelBookmarks().addRowsQuietly(from, from + rows - 1);
    }
public:
    // The values of a column of the marked rows, joined by commas (for an IN list of SQLite).
    QString marked(const QString& column) const
    {
        return markedValues(column).join(QLatin1Char(','));
    }
    // The values of a column of the marked rows, each once; a read-only list's total row is none.
    QStringList markedValues(const QString& column) const
    {
        QStringList keys;
        const auto rs = list->DataRs;
        for (const rt::Variant& bookmark : grid->SelBookmarks().items()) {
            rs->setAbsolutePosition(bookmark.toLong());
            const rt::Variant v = rs->Fields()->item(column)->Value();
            const QString text = v.isNull() || v.isEmpty() ? QString() : v.toInvariantString();
            if (!text.isEmpty() && !text.contains(QLatin1String("Total:")) && !keys.contains(text))
                keys << text;
        }
        return keys;
    }

protected:
    // The rows a view command's window would show: its enquiry with the parameters filled.
    static long viewRows(const OP_ExpressionsPtr& params)
    {
        auto desc = std::dynamic_pointer_cast<OP_Description>(params->item(1)->Copy());
        desc->Fixed()->Append(params->item(2)->Arguments(), false);
        OP_ExpressionsPtr fields = OP_Expressions::create();
        const auto rs = KGUI_EnquiryData::GetRecordSet(desc, fields);
        long n = 0;
        if (!rs->Bof() || !rs->Eof())
            for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
                ++n;
        return n;
    }
    static long lines(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? long(f.readAll().count("\r\n")) : -1;
    }

public:
    std::shared_ptr<SentCommands> sent;
    std::shared_ptr<ShownDocuments> renderer;
    std::shared_ptr<FakeSSDBGrid> grid;
    std::shared_ptr<KGUI_ListEdit> list;
    int rows = 0;
    QString key;  // the key column of the list's entity
};

// A row command and what it must have done: answers, the row's parameters with those the user fills in
// (blank: the row's own); did, what the file and the windows say it did (none: the rows its view
// command's window shows); expected, the rows marked or the count a statement reads; adds, a table of
// which it makes exactly one record; reply, the button that answers its question (0: the default).
struct RowCase {
    const char* menuItem;
    const char* answers;
    std::function<long(MarkedRowCommandsTest&)> did;
    std::function<long(MarkedRowCommandsTest&)> expected;
    const char* adds = "";
    int reply = 0;
};

TEST_F(MarkedRowCommandsTest, EveryRowCommandOfEveryListActsOnTheRowsMarked)
{
    const QString exportFile = dir.filePath(QStringLiteral("export.txt"));
    const QString letter = dir.filePath(QStringLiteral("letter.docx"));
    QFile::copy(shipped(QStringLiteral("Templates/Letter.docx")), letter);
    // The records marked (the key column of the list's entity, each key once).
    auto n = [](MarkedRowCommandsTest& t) { return long(t.markedValues(t.key).size()); };
    auto count = [](const QString& sql) { return [sql](MarkedRowCommandsTest& t) { return long(t.value(sql.arg(t.marked(QStringLiteral("Customer")))).toLong()); }; };
    auto countOf = [](const QString& sql, const char* column) {
        return [sql, column](MarkedRowCommandsTest& t) { return long(t.value(sql.arg(t.marked(QLatin1String(column)))).toLong()); };
    };
    auto exported = [exportFile](MarkedRowCommandsTest&) { return lines(exportFile) - 1; };
    auto one = [](MarkedRowCommandsTest&) { return 1L; };
    auto none = [](MarkedRowCommandsTest&) { return 0L; };

    const struct {
        const char* list;  // the menu row that shows the list
        const char* key;   // its entity's key column
        int from;          // the first row marked
        std::vector<RowCase> rowCases;
    } lists[] = {
        // Customers: 600 of the demonstration, then 1,200 of their own; the marking takes both.
        {"MnuCustList", "Customer", 300,
         {
             {"MnuCustDetails", "", nullptr, n},
             {"MnuCustContacts", "", nullptr, count(QStringLiteral("SELECT COUNT(*) FROM Contact WHERE Customer IN (%1)"))},
             {"MnuCustComms", "", nullptr, count(QStringLiteral("SELECT COUNT(*) FROM Communication WHERE Customer IN (%1)"))},
             {"MnuCustSales", "", nullptr, count(QStringLiteral("SELECT COUNT(*) FROM Sale WHERE Customer IN (%1)"))},
             {"MnuCustGen", "", nullptr, n},
             {"MnuCustGenView", "", nullptr, n},
             {"MnuCustMailing",
              "get (Customer Details (Customer_Name)) @(), (Customer=?), (Com_Type=\"Word Preview\", MsgDocument=\"LETTER\", Subject=\"Marked\")",
              [](MarkedRowCommandsTest& t) {
                  // One letter per customer in the document shown.
                  if (t.renderer->shown.size() != 1)
                      return -1L;
                  const auto doc = office::DocxDocument::open(t.renderer->shown.first());
                  return long(doc->text().count(QStringLiteral("Dear ")));
              },
              n},
             {"MnuCustDial", "", none, none},
             {"MnuCustNewSale", "", nullptr, one, "Sale"},
             {"MnuCustNewComm", "", nullptr, one, "Communication"},
             {"MnuCustNewToDo", "", nullptr, one, "Communication"},
             {"MnuCustNewContact", "", nullptr, one, "Contact"},
             {"MnuCustBulkUpdate", "Customer, (Customer=?), (Salesperson=\"ADAQ\")", count(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE Salesperson = 'ADAQ' AND Customer IN (%1)")), n},
             {"MnuCustExport", "", exported, n},
             // The demonstration's customers marked hold records of their own: the deletion is refused.
             {"MnuCustBulkDelete", "", count(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE Customer IN (%1)")), n},
             {"MnuCustExportSales", "(Customer=?), (\"EXPORT\")", exported, count(QStringLiteral("SELECT COUNT(*) FROM SaleItem WHERE Sale IN (SELECT Sale FROM Sale WHERE Customer IN (%1))"))},
             {"MnuCustListAdd", "(Customer=?), (List=1)", count(QStringLiteral("SELECT COUNT(*) FROM ListToContact WHERE List = 1 AND Contact IN (%1)")), n},
             {"MnuCustListRemove", "(Customer=?), (List=1)", count(QStringLiteral("SELECT COUNT(*) FROM ListToContact WHERE List = 1 AND Contact IN (%1)")), none},
             {"MnuCustLinkToPlan", "(Customer=?), (Com_Plan=1, AnchorDateField=\"[Today]\")",
              count(QStringLiteral("SELECT COUNT(DISTINCT Customer) FROM Communication WHERE Com_Plan = 1 AND Com_Status = 'TO DO' AND Customer IN (%1)")), n},
         }},
        {"MnuContList", "Contact", 0,
         {
             {"MnuContDetails", "", nullptr, n},
             {"MnuContComms", "", nullptr, countOf(QStringLiteral("SELECT COUNT(*) FROM Communication WHERE Contact IN (%1)"), "Contact")},
             {"MnuContDial", "", none, none},
             {"MnuContNewSale", "", nullptr, one, "Sale"},
             // No record of several to link it to: the communication is made without one.
             {"MnuContNewComm", "", nullptr, one, "Communication", rt::vbNo},
             {"MnuContNewToDo", "", nullptr, one, "Communication", rt::vbNo},
             {"MnuContNewContact", "", nullptr, one, "Contact"},
             {"MnuContExport", "", exported, n},
         }},
        {"MnuCommList", "Communication", 0,
         {
             {"MnuCommDetails", "", nullptr, n},
             {"MnuCommExport", "", exported, n},
         }},
        {"MnuSaleList", "Sale", 0,
         {
             {"MnuSaleDetails", "", nullptr, n},
             {"MnuSaleItems", "", nullptr, countOf(QStringLiteral("SELECT COUNT(*) FROM SaleItem WHERE Sale IN (%1)"), "Sale")},
             {"MnuSaleExport", "", exported, n},
             {"MnuSaleCatalog", "",
              [](MarkedRowCommandsTest& t) { return long(t.sent->sent.filter(QStringLiteral("cmdExec [ShowCatalog, ")).size()); }, one},
         }},
        {"MnuSaleItemList", "SaleItem", 0, {{"MnuSaleItemDetails", "", nullptr, n}}},
    };
    std::vector<std::string> covered;
    for (const auto& l : lists) {
        for (const RowCase& c : l.rowCases) {
            SCOPED_TRACE(c.menuItem);
            covered.push_back(c.menuItem);
            key = QLatin1String(l.key);
            showList(QLatin1String(l.list), l.from);
            ASSERT_GT(rows, 1000) << "the list holds too few rows";
            run(QStringLiteral("UPDATE Customer SET Salesperson = NULL WHERE Salesperson = 'ADAQ'"));
            run(QStringLiteral("DELETE FROM Communication WHERE Com_Plan = 1 AND Com_Status = 'TO DO'"));
            QFile::remove(exportFile);
            host.fileDialog->answers.enqueue(QStringList{exportFile});
            renderer->shown.clear();
            sent->sent.clear();
            boxes().prompts.clear();
            boxes().answers.clear();
            if (c.reply)
                boxes().answers.enqueue(c.reply);
            const QString command = scalar(QStringLiteral("SELECT Command FROM ZuRez_Menus WHERE MenuItem = '%1'").arg(QLatin1String(c.menuItem))).toString();
            QString rowParams = *c.answers ? QString::fromUtf8(c.answers).replace(QStringLiteral("LETTER"), letter).replace(QStringLiteral("EXPORT"), exportFile)
                                           : scalar(QStringLiteral("SELECT Params FROM ZuRez_Menus WHERE MenuItem = '%1'").arg(QLatin1String(c.menuItem))).toString();
            OP_ExpressionsPtr params = modOPLib::OP_GetParameters(command, rowParams);
            KGUI_ParamPrompting::FixedParamsFromSelection(command, params, list);
            // An enquiry the row leaves without data is the list's, as the road gives it.
            if (const auto desc = std::dynamic_pointer_cast<OP_Description>(params->item(1)); desc && desc->Data()->Count() == 0)
                params->Replace(1, list->descript());
            const long before = *c.adds ? scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.adds))).toLong() : 0;
            int error = 0;
            QString text;
            long did = 0;
            try {
                if (!c.did && !*c.adds)
                    did = viewRows(params);
                else
                    KGUI_ICommandRunner::Current().DispatchCommand(rt::Collection::create(), command, params);
            } catch (const rt::RuntimeError& e) {
                error = e.number();
                text = e.description();
            }
            // Refusals are told in the user's words; a fault of the database never.
            EXPECT_TRUE(error == 0 || error >= 12000) << error << " " << text.left(300).toStdString();
            if (*c.adds)
                did = scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.adds))).toLong() - before;
            else if (c.did)
                did = c.did(*this);
            EXPECT_EQ(did, c.expected(*this)) << "error " << error << " " << text.left(300).toStdString() << " | "
                                              << boxes().prompts.join(QStringLiteral(" | ")).left(500).toStdString();
        }
    }
    // Every row of every list's row menu is in the table.
    const QStringList rowsOfMenus = dbtest::column(QX_LibGlobals::QX_DB(), QStringLiteral("SELECT MenuItem FROM ZuRez_Menus WHERE Menu IN "
                                                                                         "('Menu_Dynamic_List_Customer', 'Menu_Dynamic_List_Contact', "
                                                                                         "'Menu_Dynamic_List_Communication', 'Menu_Dynamic_List_Sale', "
                                                                                         "'Menu_Dynamic_List_SaleItem')"));
    for (const QString& row : rowsOfMenus)
        EXPECT_NE(std::find(covered.begin(), covered.end(), row.toStdString()), covered.end()) << row.toStdString();
}

}  // namespace
