/*
 * Merges duplicate records in two stages. MergeContacts turns the highlighted items into a list of
 * keys, checks their number, asks which record stays, and then calls MergeToRecord for each other
 * key inside one transaction. MergeToRecord clears colliding child rows, moves the remaining ones,
 * fills blank fields and deletes the merged record, in that order. Keys travel as qint64 and are
 * converted only where they are read or bound to SQL. All checks and the user's choice come before
 * the transaction begins.
 */
#include "contacts/app/modMerge.h"

#include "common/Proc.h"
#include "contacts/app/LibraryState.h"
#include "contacts/app/frmMergeContact.h"
#include "contacts/app/modBulkUpdate.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/RecordValues.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Relations.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include <QApplication>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace Clientbook {

namespace {

// One chooser for the whole process, created at first use. While it is empty, MergeContacts opens
// the window.
modMerge::Chooser& mergeChooser()
{
    static modMerge::Chooser chooser;
    return chooser;
}

// Errors are not caught here, so one raised while the merge loop reports its progress rolls the
// transaction back.
void mergeStatus(const QString& text)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, false);
}

// An item is either a bare variable or an operation with the variable as its first argument
// (arguments count from 1). Any other shape gives an empty name.
QString mergeItemName(const OP_ExpressionPtr& item)
{
    if (const auto var = std::dynamic_pointer_cast<OP_Variable>(item))
        return var->Name();
    const auto op = std::dynamic_pointer_cast<OP_Operation>(item);
    const auto var = op && op->Arguments() && op->Arguments()->Count() >= 1 ? std::dynamic_pointer_cast<OP_Variable>(op->Arguments()->item(1))
                                                                             : nullptr;
    return var ? var->Name() : QString();
}

// Raises rather than returning null, so callers use the result without a test.
std::shared_ptr<dao::Database> mergeDatabase()
{
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(18100, QStringLiteral("clsOperations::MergeContacts"), QStringLiteral("No database open"));
    return db;
}

// The names of the table's first-listed columns, as the data engine knows them.
QStringList mergeFieldNames(const DB_ObjectPtr& object)
{
    // The order counts: MergeToRecord builds its SELECT from this list and reads the values back
    // by position.
    QStringList names;
    if (object && object->Fields())
        for (const OP_ExpressionPtr& f : *object->Fields())
            names << OP_Expression::textOf(f);
    return names;
}

// A key as the database layer binds it: a Long when it fits.
rt::Variant mergeKeyValue(qint64 key)
{
    // 2147483647 is bound as an int, 2147483648 as a double. A double holds whole numbers exactly
    // up to 2^53, and WholeKey accepts none beyond that.
    if (key >= std::numeric_limits<std::int32_t>::min() && key <= std::numeric_limits<std::int32_t>::max())
        return rt::Variant(int(key));
    return rt::Variant(double(key));
}

}  // namespace

void modMerge::InstallChooser(Chooser chooser) { mergeChooser() = std::move(chooser); }

qint64 modMerge::WholeKey(const rt::Variant& value)
{
    // 12.0 gives 12, while 12.5 falls through to the error. The bound 9.0e15 lies just below 2^53,
    // beyond which neighbouring whole numbers can no longer be told apart.
    if (value.isNumber()) {
        const double d = value.toDouble();
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15)
            return qint64(d);
    } else if (value.type() == rt::VarType::String) {
        // Fifteen digits fit both a qint64 and an exact double. " 42 " gives 42; "42.0", "+42" and
        // "1e3" do not match and raise 13, as does a Null, which is neither number nor text.
        static const QRegularExpression digits(QStringLiteral("^\\s*-?[0-9]{1,15}\\s*$"));
        const QString text = value.toString();
        if (digits.match(text).hasMatch())
            return text.trimmed().toLongLong();
    }
    rt::raise(13, QStringLiteral("clsOperations::MergeContacts"), QStringLiteral("Type mismatch"));
}

void modMerge::MergeContacts(const QString& entName, const OP_ExpressionsPtr& Fixed)
{
    const QString where = QStringLiteral("clsOperations::MergeContacts");
    if (modBulkUpdate::IsReplica())
        rt::raise(18503, where, QStringLiteral("Record deletion is not allowed"));
    // From here on the name is the one the database object carries, not the caller's spelling.
    const QString E = modBulkUpdate::CheckEntity(entName, where)->Name();

    // The highlighted records, without the duplicates list's own item.
    auto fixed = OP_Expressions::create();
    // Set once an item names the entity itself. Conditions on other fields alone are not enough,
    // since they could select records the user did not highlight.
    bool named = false;
    const OP_ExpressionsPtr normal = Fixed && Fixed->Count() > 0 ? OP_Lib::OP_NormaliseFixed(Fixed) : OP_Expressions::create();
    for (const OP_ExpressionPtr& item : *normal) {
        const QString name = mergeItemName(item);
        if (RecordValues::same(name, QStringLiteral("DuplField")))
            continue;
        named = named || RecordValues::same(name, E);
        fixed->Add(item->Copy());
    }
    if (!named)
        rt::raise(18501, where, QX_Lib2::TranslateString(QStringLiteral("Please highlight the records you wish to merge")));

    // The highlighted items become the conditions of a query for the entity's key, so the merge
    // works on the records the database returns rather than on the items themselves.
    auto desc = OP_Lib::OP_FormDescription(OP_Lib::OP_FormExpressions(OP_Lib::OP_FormVariable(E)), fixed,
                                           OP_Lib::OP_FormExpressions(OP_Lib::OP_FormVariable(E)), OP_Expressions::create());
    std::shared_ptr<DB_Object> found;
    QX_Lib::QX_ExtractData(desc, QStringLiteral("QX_RecordSet"), OP_Expressions::create(), found, false);
    const auto rows = std::dynamic_pointer_cast<QX_IRecordset>(found);
    QList<qint64> keys;
    if (rows) {
        rt::tryRun([&] { rows->MoveFirst(); });
        for (; !rows->Eof(); rows->MoveNext()) {
            const QX_DataMemberPtr m = rows->Fields() ? rows->Fields()->item(E) : nullptr;
            // A missing column counts as Null, and WholeKey raises 13 for it while nothing has
            // been changed yet.
            keys << WholeKey(m ? m->Value() : rt::Variant::null());
        }
    }
    if (keys.isEmpty())
        rt::raise(18500, where, QStringLiteral("No records found"));
    // The rows returned are counted, not the items highlighted: one raises 18503, two to ten go
    // on, eleven raise 18504.
    if (keys.size() < 2)
        rt::raise(18503, where, QX_Lib2::TranslateString(QStringLiteral("Need two or more records for merging")));
    if (keys.size() > 10)
        rt::raise(18504, where, QX_Lib2::TranslateString(QStringLiteral("Too many records to merge - select no more than 10")));

    mergeStatus(QString());
    qint64 kept = 0;
    // The choice is made before BeginTrans, so no transaction stays open while the user decides,
    // and a cancel raises out of here with nothing to undo.
    if (mergeChooser()) {
        kept = mergeChooser()(rows, E);
    } else {
        frmMergeContact chooser(QApplication::activeWindow());
        kept = chooser.ShowList(rows, E);
    }

    // One transaction: a statement that fails leaves no record half merged.
    const auto db = mergeDatabase();
    db->BeginTrans();
    try {
        for (const qint64 key : keys) {
            mergeStatus(QX_Lib2::FormatString(QStringLiteral("Merging record # %s1"), {mergeKeyValue(key)}));
            // With keys 4, 7, 9 and 7 kept, 4 is merged into 7 and then 9 into 7. Each call reads
            // the kept row afresh, so a blank field filled from 4 is no longer blank for 9: the
            // earlier key wins.
            if (key != kept)
                MergeToRecord(E, key, kept);
        }
        db->CommitTrans();
    } catch (...) {
        // An error from the rollback itself is dropped, so the caller gets the one that stopped
        // the merge.
        rt::tryRun([&] { db->Rollback(); });
        mergeStatus(QString());
        throw;
    }
    mergeStatus(QString());
    // The refresh follows the commit, so an error raised by it no longer undoes the merge.
    if (const auto handler = QX_LibGlobals::QX_CommandHandler())
        handler->Execute(QStringLiteral("cmdRefreshEntity"), E);
    modGlobals::ShowMessage(QStringLiteral("Done!"), rt::vbOKOnly);
}

void modMerge::MergeToRecord(const QString& entName, qint64 merged, qint64 kept)
{
    const auto objects = QX_LibGlobals::DB_Objects();
    const DB_ObjectPtr object = objects ? objects->item(entName) : nullptr;
    if (!object)
        rt::raise(14555, QStringLiteral("clsOperations::MergeToRecord"), QStringLiteral("Database does not have table ") + entName);
    const QString E = object->Name();
    // The key column bears the table's own name, so sqlE stands for both in the statements below.
    const QString sqlE = DB_Object::sqlName(E);
    const auto db = mergeDatabase();
    const rt::Variant K = mergeKeyValue(kept);
    const rt::Variant V = mergeKeyValue(merged);

    // Child rows move to the kept record. Where a unique key holds the reference column with others,
    // the merged record's rows that repeat the kept record's on the rest of that key go first.
    for (const QX_Relations::Link& link : QX_Relations::LinksTo(E)) {
        const DB_ObjectPtr& table = link.table;
        const QString& column = link.column;
        const QString T = DB_Object::sqlName(table->Name());
        const QString C = DB_Object::sqlName(column);
        const auto& uids = table->Uids();
        // The collection counts from 1, and a table without unique keys may have none at all.
        for (int u = 1; uids && u <= uids->Count(); ++u) {
            const auto key = uids->Item(rt::Variant(u)).as<OP_Expressions>();
            if (!key)
                continue;
            QStringList rest;
            bool holds = false;
            for (const OP_ExpressionPtr& part : *key) {
                const QString name = OP_Expression::textOf(part);
                if (RecordValues::same(name, column))
                    holds = true;
                else
                    rest << DB_Object::sqlName(name);
            }
            // A key without the reference column is not touched by the move, and one made of that
            // column alone has no rest to compare; both are passed over.
            if (!holds || rest.isEmpty())
                continue;
            // Take a unique key of C and R, with 7 kept and 4 merged. If 7 has rows with R 1 and
            // 2, and 4 has rows with R 2 and 3, the row (4, 2) is deleted and (4, 3) can become
            // (7, 3). A null in R equals nothing in SQL, so such a row is not deleted here.
            QString same;
            for (const QString& r : rest)
                same += QStringLiteral(" AND MergeKept.") + r + QLatin1Char('=') + T + QLatin1Char('.') + r;
            // Both sides read the same table, so the alias is needed to tell the kept record's row
            // from the one being deleted. The merged key is bound first, the kept key second.
            db->Execute(QStringLiteral("DELETE FROM ") + T + QStringLiteral(" WHERE ") + C + QStringLiteral("=? AND EXISTS (SELECT 1 FROM ") + T +
                            QStringLiteral(" AS MergeKept WHERE MergeKept.") + C + QStringLiteral("=?") + same + QLatin1Char(')'),
                        dao::Params{V, K}, dao::dbFailOnError);
        }
        // Runs after the deletes, or the moved rows would break the unique keys. Here the kept key
        // is bound first.
        db->Execute(QStringLiteral("UPDATE ") + T + QStringLiteral(" SET ") + C + QStringLiteral("=?\r\n WHERE ") + C + QStringLiteral("=?"),
                    dao::Params{K, V}, dao::dbFailOnError);
    }

    // The kept record's blank fields take the merged record's values.
    const QStringList names = mergeFieldNames(object);
    // Only a real table has its fields filled; for another kind of object this step is skipped.
    if (std::dynamic_pointer_cast<DB_Table>(object) && !names.isEmpty()) {
        QStringList columns;
        for (const QString& n : names)
            columns << DB_Object::sqlName(n);
        const QString select = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + sqlE +
                               QStringLiteral(" WHERE ") + sqlE + QStringLiteral("=?");
        // Both rows come from the same SELECT text, so index c means the same column in each, and
        // in names and columns too.
        const auto keptRow = db->OpenRecordset(select, dao::Params{K}, dao::dbOpenSnapshot);
        const auto mergedRow = db->OpenRecordset(select, dao::Params{V}, dao::dbOpenSnapshot);
        if (!keptRow->Eof() && !mergedRow->Eof()) {
            QStringList assignments;
            dao::Params values;
            for (int c = 0; c < names.size(); ++c) {
                const rt::Variant mine = keptRow->value(c);
                const rt::Variant theirs = mergedRow->value(c);
                // A value the kept record already has stays. Where both are filled, the merged
                // record's value goes with its row.
                if (Proc::IsBlank(mine, Proc::Flavour::Contacts) && !Proc::IsBlank(theirs, Proc::Flavour::Contacts)) {
                    assignments << columns[c] + QStringLiteral("=?");
                    values << theirs;
                }
            }
            if (!assignments.isEmpty()) {
                // The kept key goes in last, because the WHERE placeholder follows those of the
                // assignments. With no assignments the SET list would be empty and the statement
                // invalid, hence the test above.
                values << K;
                db->Execute(QStringLiteral("UPDATE ") + sqlE + QStringLiteral(" SET ") + assignments.join(QStringLiteral(", ")) +
                                QStringLiteral("\r\n WHERE ") + sqlE + QStringLiteral("=?"),
                            values, dao::dbFailOnError);
            }
        }
        keptRow->Close();
        mergedRow->Close();
    }
    // Comes last: the field values have to be read from this row first, and the rows that refer to
    // it have to be moved away.
    db->Execute(QStringLiteral("DELETE FROM ") + sqlE + QStringLiteral(" WHERE ") + sqlE + QStringLiteral("=?"), dao::Params{V},
                dao::dbFailOnError);
}

}  // namespace Clientbook
