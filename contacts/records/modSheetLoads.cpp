/*
 * Loads the active sheet of a chosen workbook into customers, communications or sales and words
 * the outcome for the user. A command binds an editor and hands it to modLoad::ReadFromExcel with
 * the headings in row 1; what was added is the target table's row count after the load less the
 * count before it. The full sales load goes in two stages, first into a work table and then,
 * sorted, through the sale-item loader, while the short one writes straight through that loader.
 * The failed rows and the annotated copy belong to the last sheet load, so the summary is built
 * before another one starts.
 */
#include "contacts/records/modSheetLoads.h"

#include "common/Proc.h"
#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/LoadStop.h"
#include "contacts/records/LookupIndex.h"
#include "contacts/records/RecordValues.h"
#include "contacts/records/clsEditCustomer.h"
#include "contacts/records/clsLoadComm.h"
#include "contacts/records/clsLoadCustChildren.h"
#include "contacts/records/clsLoadSaleItem.h"
#include "contacts/records/clsEditSaleItem.h"
#include "contacts/records/clsSheetLoad.h"
#include "contacts/records/modLoad.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include <QHash>
#include <QSet>
#include <QVector>
#include <QStringList>

namespace Clientbook {

namespace {

using RecordValues::same;

const QString kSheetLoadsCrLf = QStringLiteral("\r\n");

void sheetLoadsStatus(const QString& text, bool canCancel = false)
{
    // Without an application object the text is dropped, so a load also runs where nothing shows a
    // status.
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, canCancel);
}

// The rows of a table: "Count(X)" of X with no condition, Null counting as 0.
long sheetLoadsCount(const QString& table)
{
    return long(Proc::NullToZero(QX_Lib::QXLookup(QStringLiteral("Count(") + table + QLatin1Char(')'), table, QString())));
}

// The summary in a plain box (not logged), the status cleared first; the annotated copy named last.
void sheetLoadsShow(const QString& summary)
{
    QString text = summary;
    const QString copy = modLoad::LastErrorCopy();
    // Names the copy of the last ReadFromExcel, so this runs after the load it reports and before
    // the next. It is empty when no copy was written, and the line is then left out.
    if (!copy.isEmpty())
        text += kSheetLoadsCrLf + QStringLiteral("The rows with errors are marked in ") + copy;
    sheetLoadsStatus(QString());
    rt::HostServices::messageBox().show(text, 0, LibraryState::instance().ApplicationTitle);
}

// Drops the work table when the command ends, however it ends.
struct SheetLoadsWorkTable {
    // Null until the work table is made; the destructor then has nothing to drop.
    DB_ObjectPtr table;
    ~SheetLoadsWorkTable()
    {
        // The destructor may run while an error is already on its way up, and a second exception
        // leaving it would end the program. A failed drop is therefore swallowed.
        if (table)
            rt::tryRun([&] {
                // Converting the object to "Nothing" is what removes the table.
                if (const auto database = QX_LibGlobals::DB_Database())
                    database->toDBObject(table, QStringLiteral("Nothing"), QString());
            });
    }
};

}  // namespace

// Words the result from three counts: rows scanned, rows that failed, and rows the target table
// gained. What is neither failed nor added is reported as duplicates. With 10 processed, 2 errors
// and 5 added, 10 - 2 = 8 differs from 5, so the text says only 5 were added and 8 - 5 = 3
// duplicated existing records. With firstPartOnly the function returns before added is used.
QString modSheetLoads::Summary(long processed, long errors, long added, Kind kind, bool firstPartOnly, const QList<int>& failedRows)
{
    QString text = QString::number(processed) + QStringLiteral(" records were processed");
    if (errors <= 0)
        text += QStringLiteral(". No data errors were detected.");
    else
        text += QStringLiteral(", ") + QString::number(errors) + QStringLiteral(" data errors were detected. ") + kSheetLoadsCrLf +
                QStringLiteral("Lines with errors contain error description in the ErrTag column.");
    // The rows with errors were not loaded: said, and named (the first twenty).
    QString notLoaded;
    if (errors > 0) {
        notLoaded = kSheetLoadsCrLf + QString::number(errors) + (errors == 1 ? QStringLiteral(" row with errors was not loaded")
                                                                             : QStringLiteral(" rows with errors were not loaded"));
        // The number of errors comes from the caller's count and the row numbers from a separate
        // list; with an empty list the sentence gives the number alone.
        if (!failedRows.isEmpty()) {
            QStringList named;
            // Keeps the message box readable: with 23 failed rows the first 20 numbers are listed,
            // followed by "and 3 more".
            for (int i = 0; i < failedRows.size() && i < 20; ++i)
                named << QString::number(failedRows[i]);
            notLoaded += (failedRows.size() == 1 ? QStringLiteral(": row ") : QStringLiteral(": rows ")) + named.join(QStringLiteral(", ")) +
                         (failedRows.size() > 20 ? QStringLiteral(" and ") + QString::number(failedRows.size() - 20) + QStringLiteral(" more")
                                                 : QString());
        }
        notLoaded += QLatin1Char('.');
    }
    if (firstPartOnly)
        return text + notLoaded;
    text += kSheetLoadsCrLf;
    // Rows with errors never reached the table, so they are taken off before comparing: 12
    // processed, 2 errors and 10 added still counts as all added.
    if (processed - errors == added) {
        // With rows refused, "all" is the rows without errors.
        const QString all = errors > 0 ? QStringLiteral("All records without errors were added as new ") : QStringLiteral("All records were added as new ");
        switch (kind) {
        case Kind::Customers: text += all + QStringLiteral("customers."); break;
        case Kind::Communications: text += all + QStringLiteral("communications."); break;
        case Kind::Sales:
        case Kind::SaleItems: text += all + QStringLiteral("sales."); break;
        }
        return text + notLoaded;
    }
    text += QStringLiteral("Only ") + QString::number(added) + QStringLiteral(" records were added to the database, ") +
            QString::number(processed - errors - added);
    switch (kind) {
    case Kind::Customers: text += QStringLiteral(" records duplicated already existing ones."); break;
    case Kind::Communications: text += QStringLiteral(" records duplicated already existing communications."); break;
    case Kind::Sales: text += QStringLiteral(" records duplicated already existing sales"); break;
    case Kind::SaleItems: text += QStringLiteral(" records duplicated already existing sale items"); break;
    }
    return text + notLoaded;
}

// Loads customers through clsEditCustomer, asking first whether to look for existing ones when the
// database is set up for that. The question comes before the workbook is opened, so cancelling it
// leaves everything untouched.
void modSheetLoads::LoadCustomers()
{
    const QString main = LibraryState::instance().MainEntityName();
    // Taken before the load, as the number of added customers is worked out from it afterwards.
    const long before = sheetLoadsCount(main);

    bool checkExisting = false;
    const auto objects = QX_LibGlobals::DB_Objects();
    const DB_ObjectPtr setFields = objects ? objects->item(QStringLiteral("SetFields")) : nullptr;
    // The question is asked only when the field list of SetFields, searched as text without regard
    // to case, contains IncInUid. Otherwise checkExisting stays false and the load starts without
    // asking.
    if (setFields && setFields->Fields() && setFields->Fields()->toString().contains(QLatin1String("IncInUid"), Qt::CaseInsensitive)) {
        const int answer = modGlobals::ShowMessage(
            QStringLiteral("Would you like the system to check if the records being loaded already exist in the database, ") +
                kSheetLoadsCrLf +
                QStringLiteral("based on unique identifier specified in Set-up -> Fields, duplicates and exports... -> "
                               "Fields that match duplicates ?"),
            3);
        // Answer 2 ends the command through the cancel error, 6 turns the check on, and any other
        // answer loads without it.
        if (answer == 2)
            rt::raise(rt::errCancelled, QStringLiteral("clsOperations::LoadCustomers"), QStringLiteral("Request cancelled"));
        checkExisting = answer == 6;
    }

    auto editor = clsEditCustomer::create();
    editor->entName = main;
    editor->BulkOperation = true;
    editor->TreatDuplicates = checkExisting ? 3 : 1;
    editor->Bind(nullptr, nullptr, modLoad::BindingRecordSet(RecordValues::dbObject(main), QStringLiteral("clsOperations::LoadCustomers")));
    // Each row looks its identifying values up among the stored records: indexed, a look-up reads
    // the rows it may find, not the whole table.
    if (checkExisting)
        LookupIndex::Ensure(main, editor->IdentifyingFields());

    std::int32_t processed = 0, errors = 0;
    // False means the user declined to go on with missing columns: nothing was loaded and the
    // counts were not set, so no summary is shown.
    if (!modLoad::ReadFromExcel(editor, processed, 1, errors))
        return;
    const long added = sheetLoadsCount(main) - before;
    sheetLoadsShow(Summary(processed, errors, added, Kind::Customers, false, clsSheetLoad::LastFailedRows()));
}

// Loads communications in one pass, with no question about duplicates. The object is looked up
// first, so a database without it stops with 18788 before the user is asked for a workbook.
void modSheetLoads::LoadComms()
{
    const DB_ObjectPtr object = RecordValues::dbObject(QStringLiteral("Communication"));
    if (!object)
        rt::raise(18788, QStringLiteral("clsOperations::LoadComms"),
                  QStringLiteral("This database is not configured to load and store client communications"));
    auto loader = clsLoadComm::create();
    loader->Bind(nullptr, nullptr, modLoad::BindingRecordSet(object, QStringLiteral("clsOperations::LoadComms")));
    const long before = sheetLoadsCount(QStringLiteral("Communication"));
    std::int32_t processed = 0, errors = 0;
    if (!modLoad::ReadFromExcel(loader, processed, 1, errors))
        return;
    const long added = sheetLoadsCount(QStringLiteral("Communication")) - before;
    sheetLoadsShow(Summary(processed, errors, added, Kind::Communications, false, clsSheetLoad::LastFailedRows()));
}

// Loads sales with their items in two stages. The sheet first fills an empty work table shaped
// like Sale joined with SaleItem, where bad rows are refused and marked; the rows are then read
// back sorted by the sale's fields and written through clsLoadSaleItem. Sheet rows of one sale
// need not stand together: rows of sales A, B, A come back as A, A, B.
void modSheetLoads::LoadSales()
{
    const QString where = QStringLiteral("clsOperations::LoadSales");
    const DB_ObjectPtr sale = RecordValues::dbObject(QStringLiteral("Sale"));
    if (!sale)
        rt::raise(18788, where, QStringLiteral("This database is not configured to load and store sales"));
    // May be null: the work table then has the columns of Sale alone, products are not checked,
    // and the summary counts sales instead of items.
    const DB_ObjectPtr item = RecordValues::dbObject(QStringLiteral("SaleItem"));
    const auto database = QX_LibGlobals::DB_Database();
    if (!database)
        rt::raise(rt::errObjectNotSet, where, QStringLiteral("No database open"));

    // The work table: the columns of Sale and SaleItem but their keys, each named like its field. The
    // names are the dictionary's own, quoted; nothing of the workbook reaches this statement.
    auto fields = OP_Expressions::create();
    QStringList select;
    // Lower-case names of the columns already chosen. It keeps a name from appearing twice in the
    // SELECT, and later tells which of the sale's fields the work table can be sorted by.
    QSet<QString> taken;
    const auto addFields = [&](const DB_ObjectPtr& object) {
        if (!object->Fields())
            return;
        for (const OP_ExpressionPtr& f : *object->Fields()) {
            // Only variables stand for a stored column; other expressions of the field list are
            // passed over.
            const auto var = std::dynamic_pointer_cast<OP_Variable>(f);
            if (!var)
                continue;
            const QString name = var->Name();
            // The keys are left out because the rows have no stored sale or item yet. Sale is
            // added before SaleItem, so a name both have is taken from Sale and skipped the second
            // time.
            if (same(name, QStringLiteral("Sale")) || same(name, QStringLiteral("SaleItem")) || taken.contains(name.toLower()) ||
                !DB_Object::isSafeName(name))
                continue;
            // The stored column may be named differently from the field. A field Amount stored as
            // Amt gives Sale.Amt AS Amount, with the names quoted.
            const QString column = RecordValues::hasValue(var->DBName()) ? var->DBName().toString() : name;
            if (!DB_Object::isSafeName(column))
                continue;
            taken.insert(name.toLower());
            const auto copy = std::dynamic_pointer_cast<OP_Variable>(var->Copy());
            // The work table's column carries the field's name through the AS alias, so the copy
            // must point there. Changing var itself would alter the field definition of Sale.
            copy->setDBName(rt::Variant(name));
            fields->Add(copy, name);
            select << DB_Object::sqlName(object->Name()) + QLatin1Char('.') + DB_Object::sqlName(column) + QStringLiteral(" AS ") +
                          DB_Object::sqlName(name);
        }
    };
    // The order matters: the first object wins a name that both have.
    addFields(sale);
    if (item)
        addFields(item);
    auto query = DB_Query::create();
    query->setFields(fields);
    // WHERE 1=2 is never true, so the query gives the columns and their types but no rows, and the
    // work table starts empty whatever Sale and SaleItem hold.
    query->setSql(QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                  (item ? DB_Object::sqlName(item->Name()) + QStringLiteral(" INNER JOIN ") + DB_Object::sqlName(sale->Name()) +
                              QStringLiteral(" ON ") + DB_Object::sqlName(item->Name()) + QStringLiteral(".Sale=") +
                              DB_Object::sqlName(sale->Name()) + QStringLiteral(".Sale")
                        : DB_Object::sqlName(sale->Name())) +
                  QStringLiteral(" WHERE 1=2"));

    // Stage one: the sheet into the work table.
    SheetLoadsWorkTable work;
    // From here the guard owns the table, and each way out of the method, an exception included,
    // drops it.
    work.table = database->toDBObject(query, QStringLiteral("DB_Table"), QString());
    if (!work.table)
        rt::raise(rt::errObjectNotSet, where, QStringLiteral("The work table could not be made"));
    {
        auto loader = clsLoadCustChildren::create();
        loader->dbo = work.table;
        // An item's product must be in the catalogue: a row naming another is refused here, marked
        // in the sheet with its error, as a value the work table cannot hold is.
        if (item)
            loader->CheckRow = [known = std::make_shared<QSet<QString>>()](QX_DataMembers& row) {
                // One set is shared by the checks of all rows, as the shared pointer lives in the
                // handler itself. A row without a Product member passes unchecked.
                if (const QX_DataMemberPtr product = row.item(QStringLiteral("Product")))
                    clsEditSaleItem::CheckProduct(product->Value(), known.get());
            };
        loader->Bind(nullptr, nullptr, modLoad::BindingRecordSet(work.table, where));
        // What the load computes is not looked for in the sheet: an item's goods, tax and amount and
        // the sale's sums follow the items, and the stamps are the load's own.
        if (const auto members = loader->Fields())
            for (int i = 1; i <= members->Count(); ++i)
                if (const QX_DataMemberPtr m = members->item(i); m && clsLoadSaleItem::Computes(m->Field(), bool(item)))
                    m->setIsUpdateable(false);
        std::int32_t processed = 0, errors = 0;
        // When the user declines, the return drops the work table and no sale has been written.
        if (!modLoad::ReadFromExcel(loader, processed, 1, errors))
            return;

        // Stage two: the work table's rows in sale order through the sale-item loader.
        sheetLoadsStatus(QStringLiteral("Re-formatting data"));
        const QString counted = item ? QStringLiteral("SaleItem") : QStringLiteral("Sale");
        // Counted only now because stage one writes to the work table alone; the rows stage two
        // adds are the difference.
        const long before = sheetLoadsCount(counted);
        QStringList order;
        const auto dictionary = QX_LibGlobals::QX_Fields();
        for (const OP_ExpressionPtr& f : *sale->Fields()) {
            const auto var = std::dynamic_pointer_cast<OP_Variable>(f);
            // Sorts by the sale's own fields only, since equal values there are what bring the
            // rows of one sale together. The key is not in the work table, and a name missing from
            // taken has no column to sort by.
            if (!var || same(var->Name(), QStringLiteral("Sale")) || !taken.contains(var->Name().toLower()))
                continue;
            const QX_FieldPtr field = dictionary ? dictionary->item(var->Name()) : nullptr;
            // Fields of this type are left out of the sort from a width of 256 up; one of 255
            // still takes part. A field the dictionary does not know is sorted by as well.
            if (field && field->dataType() == 10 && field->width() >= 256)
                continue;
            order << DB_Object::sqlName(var->Name());
        }
        // A snapshot keeps the rows and their order fixed while the loop writes sales. With no
        // field to sort by, the ORDER BY is left out altogether.
        const auto rows = QX_LibGlobals::QX_DB()->OpenRecordset(
            QStringLiteral("SELECT * FROM ") + DB_Object::sqlName(work.table->Name()) +
                (order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "))),
            dao::dbOpenSnapshot);
        // Closed however the loop ends, before the work table is dropped.
        struct RowsCloser {
            std::shared_ptr<dao::Recordset> rows;
            ~RowsCloser() { rt::tryRun([&] { rows->Close(); }); }
        } closer{rows};
        // If two columns differ only in case, the first keeps the name. Columns count from 0 here,
        // while members count from 1.
        QHash<QString, int> columns;  // by name in lower case
        for (int i = 0; i < rows->Fields()->Count(); ++i)
            if (const QString name = rows->Fields(i)->Name().toLower(); !columns.contains(name))
                columns.insert(name, i);

        auto items = clsLoadSaleItem::create();
        items->Bind(nullptr, nullptr, nullptr);
        // The loader's members the work table has a column for, found once: (member, column) positions.
        QVector<QPair<int, int>> copied;
        if (const auto members = items->Fields())
            for (int i = 1; i <= members->Count(); ++i)
                if (const QX_DataMemberPtr m = members->item(i))
                    if (const auto c = columns.constFind(m->Name().toLower()); c != columns.cend())
                        copied << qMakePair(i, *c);
        // The sales written stay whole however the loop ends; the windows of sales are refreshed once.
        struct ItemsFinisher {
            std::shared_ptr<clsLoadSaleItem> items;
            bool done = false;
            void finish()
            {
                // Set before the work, so that a fault in Finish does not make the destructor run
                // it a second time.
                done = true;
                items->Finish();
                // The sales are already stored at this point, so a window that fails to refresh
                // must not turn the load into an error.
                rt::tryRun([] {
                    if (const auto handler = QX_LibGlobals::QX_CommandHandler())
                        handler->Execute(QStringLiteral("cmdRefreshEntity"), QStringLiteral("Sale"));
                });
            }
            ~ItemsFinisher()
            {
                // Covers the ways out that do not call finish themselves, such as a stop. Faults
                // are swallowed, as an exception may be in flight.
                if (!done)
                    rt::tryRun([&] { finish(); });
            }
        } finisher{items};
        const auto app = QX_LibGlobals::QX_Application();
        long position = 0;
        try {
            for (; !rows->Eof(); rows->MoveNext()) {
                ++position;
                items->AddNew(nullptr);
                if (app)
                    app->CheckEvents();
                if (position % 10 == 1)
                    sheetLoadsStatus(QStringLiteral("Re-formatting line ") + QString::number(position), true);
                const auto members = items->Fields();
                // The pair's names are structured bindings, which a C++17 lambda cannot capture
                // directly; the column is therefore copied into the lambda by an initializer.
                for (const auto& [i, c] : std::as_const(copied)) {
                    const QX_DataMemberPtr m = members ? members->item(i) : nullptr;
                    if (!m)
                        continue;
                    // A blank cell gives nothing: the new sale or item keeps the member's default.
                    rt::tryRun([&, c = c] {
                        // Each value has its own guard: one the member refuses is left out and the
                        // other values of the row are still set.
                        const rt::Variant value = rows->value(c);
                        if (!RecordValues::givesNothing(value))
                            m->setValue(value);
                    });
                }
                // Outside the guard for single values, so a fault in storing the row ends the loop
                // and reaches the catch below.
                items->Update();
            }
        } catch (const rt::RuntimeError& e) {
            // A stop keeps what was stored; any other fault says how much that is.
            if (e.number() == rt::errCancelled)
                throw;
            // Finishing comes before StoredText is asked, so that the message is built from the
            // final state. A fault in finishing is swallowed here so that the original error is
            // the one reported.
            rt::tryRun([&] { finisher.finish(); });
            LoadStop::Raise(e,
                            QX_Lib2::FormatString(QStringLiteral("The load stopped while it wrote the sales: ")) + items->StoredText(),
                            QX_Lib2::FormatString(QStringLiteral("the sheet")), clsLoadSaleItem::FoundAgainText());
        }
        // Stands after the catch, so a fault raised by Finish itself goes to the caller as it is.
        finisher.finish();
        const long added = sheetLoadsCount(counted) - before;
        // The counts come from different stages: processed and errors from reading the sheet,
        // added from writing the sales. With 12 rows read, 2 refused and 10 items stored, the text
        // says that all records without errors were added.
        sheetLoadsShow(Summary(processed, errors, added, item ? Kind::SaleItems : Kind::Sales, false, clsSheetLoad::LastFailedRows()));
    }
}

// Loads the sheet straight into the sale-item loader, row by row in the sheet's order, without the
// work table, the sort or the product check of LoadSales.
void modSheetLoads::LoadSales1()
{
    const DB_ObjectPtr sale = RecordValues::dbObject(QStringLiteral("Sale"));
    if (!sale)
        rt::raise(18788, QStringLiteral("clsOperations::LoadSales1"),
                  QStringLiteral("This database is not configured to load and store sales"));
    auto loader = clsLoadSaleItem::create();
    loader->Bind(nullptr, nullptr, nullptr);
    std::int32_t processed = 0, errors = 0;
    if (!modLoad::ReadFromExcel(loader, processed, 1, errors))
        return;
    // Reached only after a completed load. A failing refresh is ignored so that the summary still
    // appears.
    rt::tryRun([] {
        if (const auto handler = QX_LibGlobals::QX_CommandHandler())
            handler->Execute(QStringLiteral("cmdRefreshEntity"), QStringLiteral("Sale"));
    });
    // No rows were counted before the load, so 0 is passed for added; it is never shown, because
    // the summary stops after its first part.
    sheetLoadsShow(Summary(processed, errors, 0, Kind::Sales, true, clsSheetLoad::LastFailedRows()));
}

}  // namespace Clientbook
