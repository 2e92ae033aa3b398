/*
 * Stores and reads named window layouts in two tables of the profile database: a header row per
 * name in ZuRez_Templ, and its column rows in ZuRez_TemplDetails, tied by Templ_Code. Names are
 * built from a title or a description, then cut to the size of the database column by LayoutKey or
 * FieldKey, for reading and writing alike. Writers that take a name call Ensure first, which finds
 * or creates the header row, and then update by its code; ReplaceColumns and SaveColumn expect a
 * code already obtained. Each writer also raises a process-wide write count.
 */
#include "framework/views/KGUI_Layouts.h"
#include "common/Proc.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "framework/core/FrameworkState.h"
#include "platform/dao/Database.h"
#include "platform/dao/Index.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/TableDef.h"
#include "platform/runtime/RuntimeError.h"
#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>
#include <atomic>

namespace {

const QString kTempl = QStringLiteral("ZuRez_Templ");
const QString kDetails = QStringLiteral("ZuRez_TemplDetails");

QString clauseText(const OP_ExpressionsPtr& clause) { return clause ? clause->toString() : QString(); }

// A value of the current row, Empty for a missing column or a Null.
rt::Variant valueOf(const dao::RecordsetPtr& rs, const QString& column)
{
    rt::Variant v;
    rt::tryRun([&] { v = rs->value(column); });
    return v.isNull() ? rt::Variant() : v;
}

// A value that cannot be converted gives the empty text, so one bad column does not stop the
// reading of a row; boolOf and numberOf fall back in the same way.
QString textOf(const rt::Variant& v)
{
    QString s;
    rt::tryRun([&] { s = v.isEmpty() ? QString() : v.toString(); });
    return s;
}

bool boolOf(const rt::Variant& v, bool otherwise)
{
    bool b = otherwise;
    if (!v.isEmpty())
        rt::tryRun([&] { b = v.toBool(); });
    return b;
}

double numberOf(const rt::Variant& v)
{
    double d = 0;
    if (!v.isEmpty())
        rt::tryRun([&] { d = v.toDouble(); });
    return d;
}

// A text bound as Null when empty, as the old writers left blank sorts.
rt::Variant bound(const QString& text) { return rt::Variant(text); }

}  // namespace

// A null argument selects the profile database. That can be null as well, and then isOpen answers
// false and the accessor db() raises.
KGUI_Layouts::KGUI_Layouts(std::shared_ptr<dao::Database> db) : db_(db ? std::move(db) : ProfileDatabase()) {}

std::shared_ptr<dao::Database> KGUI_Layouts::ProfileDatabase()
{
    std::shared_ptr<dao::Database> db;
    rt::tryRun([&] {
        db = std::dynamic_pointer_cast<dao::Database>(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("DBProfile")));
    });
    // The global comes first. A failed lookup or an object of another type leaves db null, and the
    // framework's own profile database is tried instead.
    if (!db)
        db = std::dynamic_pointer_cast<dao::Database>(FrameworkState::instance().ProfileDb);
    return db;
}

bool KGUI_Layouts::isOpen() const { return db_ && db_->isOpen(); }

dao::Database& KGUI_Layouts::db(const char* member) const
{
    // Checked at each access rather than at construction, since the database may be closed during
    // this object's life; member puts the calling method into the error.
    if (!isOpen())
        rt::raise(rt::errObjectNotSet, QStringLiteral("KGUI_Layouts::") + QLatin1String(member),
                  QStringLiteral("No profile database is open"));
    return *db_;
}

// ---- Names -------------------------------------------------------------------------------------------

QString KGUI_Layouts::ListName(const QString& title, const OP_DescriptionPtr& desc)
{
    // A title that is not blank is the name as it stands. Otherwise Data "Sales" and BreakBy
    // "Region" give "Sales by Region".
    if (!Proc::IsBlank(rt::Variant(title)))
        return title;
    if (!desc)
        return QString();
    return clauseText(desc->Data()) + QStringLiteral(" by ") + clauseText(desc->BreakBy());
}

QString KGUI_Layouts::DetailsName(const OP_DescriptionPtr& desc)
{
    return QStringLiteral("Details2: ") + (desc ? clauseText(desc->Data()) : QString());
}

QString KGUI_Layouts::PivotName(const OP_DescriptionPtr& desc)
{
    if (!desc)
        return QString();
    return clauseText(desc->Data()) + QLatin1Char('-') + clauseText(desc->BreakBy());
}

// The same name as a list without a title, so both use one stored layout.
QString KGUI_Layouts::AutoCompleteName(const OP_DescriptionPtr& desc) { return ListName(QString(), desc); }

QString KGUI_Layouts::CutName(const QString& text, int size)
{
    if (size < 0 || text.size() <= size)
        return text;
    // Cutting at a plain index could split a surrogate pair or part a letter from its accent. With
    // size 3 and "abe" followed by a combining accent, position 3 lies inside the last grapheme,
    // so the cut moves back to 2 and gives "ab".
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(size);
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    const qsizetype cut = finder.position();
    return text.left(cut < 0 ? 0 : cut);
}

int KGUI_Layouts::columnSize(const QString& table, const QString& column, int& cache)
{
    // A negative cache means the size has not been asked for yet by this object.
    if (cache >= 0)
        return cache;
    // Declared sizes are read once per profile database, not by every reader and writer: the
    // auto-completion reads a layout at every keystroke.
    static struct {
        // A weak pointer remembers which database the sizes belong to without keeping that
        // database alive.
        std::weak_ptr<dao::Database> db;
        QHash<QString, int> sizes;
    } known;
    const QString key = table + QLatin1Char('.') + column;
    if (db_) {
        // Sizes of one database only are kept; using another clears them, since its columns may be
        // declared differently.
        if (known.db.lock() != db_) {
            known.db = db_;
            known.sizes.clear();
        }
        if (const auto found = known.sizes.constFind(key); found != known.sizes.cend())
            return cache = *found;
    }
    int size = 0;
    const bool read = rt::tryRun([&] {
        // Only the field's declared size is wanted, so the code asked for need not belong to a
        // layout.
        auto rs = db("columnSize").OpenRecordset(
            QStringLiteral("SELECT %1 FROM %2 WHERE Templ_Code = ?").arg(column, table), {rt::Variant(-1)});
        size = rs->Fields(0)->Size();
    });
    // An unknown size, or one above kMaxName, becomes kMaxName. This object keeps that answer even
    // after a failed read, but the shared table below takes only successful reads, so another
    // object tries again.
    cache = size > 0 ? std::min(size, int(kMaxName)) : int(kMaxName);
    if (read && db_)
        known.sizes.insert(key, cache);
    return cache;
}

QString KGUI_Layouts::LayoutKey(const QString& name)
{
    // Readers and writers share this cut, so a name too long for the column still finds the row
    // saved under its shortened form. Names that agree up to the cut share one layout.
    return CutName(CutName(name, kMaxName), columnSize(kTempl, QStringLiteral("Templ_Name"), nameSize_));
}

QString KGUI_Layouts::FieldKey(const QString& name)
{
    return CutName(name, columnSize(kDetails, QStringLiteral("Field_Name"), fieldNameSize_));
}

// ---- Reading -----------------------------------------------------------------------------------------

long KGUI_Layouts::Code(const QString& name) { return Read(name).code; }

KGUI_Layouts::Settings KGUI_Layouts::Read(const QString& name)
{
    Settings s;
    const QString key = LayoutKey(name);
    // A blank name gives the defaults with found false, before the check that a database is open.
    if (Proc::IsBlank(rt::Variant(key)))
        return s;
    // Should several rows carry the name, the lowest code wins at every read, so all callers agree
    // on one row.
    auto rs = db("Read").OpenRecordset(
        QStringLiteral("SELECT * FROM ZuRez_Templ WHERE Templ_Name = ? ORDER BY Templ_Code"), {rt::Variant(key)});
    if (rs->Eof())
        return s;
    s.found = true;
    s.code = long(numberOf(valueOf(rs, QStringLiteral("Templ_Code"))));
    s.hdrHeight = valueOf(rs, QStringLiteral("HdrHeight"));
    s.rowHeight = valueOf(rs, QStringLiteral("RowHeight"));
    // Blank and repeated sort fields are dropped and the rest close up: "Date", "date" and "Name"
    // give the list "Date", "Name".
    for (const char* column : {"Sort", "Sort2", "Sort3"}) {
        const QString field = textOf(valueOf(rs, QLatin1String(column)));
        if (!Proc::IsBlank(rt::Variant(field)) && !s.sortFields.contains(field, Qt::CaseInsensitive))
            s.sortFields << field;
    }
    s.ascending = boolOf(valueOf(rs, QStringLiteral("Sort_Asc")), false);
    s.totals = textOf(valueOf(rs, QStringLiteral("Totals")));
    return s;
}

namespace {

QVector<KGUI_Layouts::Column> readColumns(const dao::RecordsetPtr& rs, bool firstPerName)
{
    QVector<KGUI_Layouts::Column> rows;
    QSet<QString> seen;
    for (; !rs->Eof(); rs->MoveNext()) {
        KGUI_Layouts::Column c;
        c.name = textOf(valueOf(rs, QStringLiteral("Field_Name")));
        // The first row of a name wins regardless of case, so the caller's ORDER BY decides which
        // one that is.
        if (firstPerName) {
            const QString key = c.name.toLower();
            if (seen.contains(key))
                continue;
            seen.insert(key);
        }
        c.showCodes = boolOf(valueOf(rs, QStringLiteral("Field_ShowCodes")), false);
        c.width = numberOf(valueOf(rs, QStringLiteral("Field_Width")));
        // A missing or Null visibility counts as visible, whereas the other flag defaults to
        // false.
        c.visible = boolOf(valueOf(rs, QStringLiteral("Field_Visible")), true);
        c.displayAs = valueOf(rs, QStringLiteral("Field_DisplayAs"));
        c.orientation = valueOf(rs, QStringLiteral("Field_Orientation"));
        rows << c;
    }
    return rows;
}

}  // namespace

QVector<KGUI_Layouts::Column> KGUI_Layouts::Columns(long code)
{
    // Code answers 0 for an unknown layout, so its result can be passed here directly and gives no
    // columns.
    if (code <= 0)
        return {};
    // The order of writing: SQLite's row order within the table, made explicit.
    return readColumns(db("Columns").OpenRecordset(
                           QStringLiteral("SELECT * FROM ZuRez_TemplDetails WHERE Templ_Code = ? ORDER BY rowid"),
                           {rt::Variant(int(code))}),
                       false);
}

QVector<KGUI_Layouts::Column> KGUI_Layouts::NewestColumns()
{
    // Searches all layouts for visible columns wider than 2. Higher codes come first, so each
    // field name keeps its row from the layout with the highest code. A Null visibility or width
    // fails the SQL comparison and leaves the row out.
    return readColumns(db("NewestColumns").OpenRecordset(
                           QStringLiteral("SELECT * FROM ZuRez_TemplDetails WHERE Field_Visible <> ? AND Field_Width > ? "
                                          "ORDER BY Templ_Code DESC, rowid"),
                           {rt::Variant(0), rt::Variant(2)}),
                       true);
}

const KGUI_Layouts::Column* KGUI_Layouts::Find(const QVector<Column>& rows, const QString& name)
{
    // The name is cut as it was for storing, or a long field name would miss its row. The pointer
    // returned leads into rows and holds only while that vector lives unchanged.
    const QString key = FieldKey(name);
    for (const Column& c : rows)
        if (c.name.compare(key, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// ---- Writing -----------------------------------------------------------------------------------------

namespace {

std::atomic<std::uint64_t> writes{0};

// Counts a write when the writer ends, however it ends.
struct CountWrite {
    // Being a destructor, this also runs when the writer throws. Nested writers count separately:
    // SaveHeader calls Ensure, so one call adds 2. Only a changed count means something, not the
    // size of the change.
    ~CountWrite() { ++writes; }
};

}  // namespace

std::uint64_t KGUI_Layouts::WriteCount() { return writes.load(); }

void KGUI_Layouts::ensureUniqueNames(dao::Database& d)
{
    if (uniqueChecked_)
        return;
    // Set before the attempt, so a failed one is not repeated at the next write.
    uniqueChecked_ = true;
    rt::tryRun([&] {
        // The return leaves only the lambda: a unique index on the name alone already exists, and
        // none is created.
        for (const auto& ix : *d.TableDefs()->Item(kTempl)->Indexes())
            if (ix->Unique() && ix->Fields()->Count() == 1
                && ix->Fields()->Item(0)->Name().compare(QStringLiteral("Templ_Name"), Qt::CaseInsensitive) == 0)
                return;
        // This fails when the table already holds a name twice; tryRun absorbs the error and
        // saving goes on without the index. It is called before Ensure opens its transaction.
        d.Execute(QStringLiteral("CREATE UNIQUE INDEX UX_ZuRez_Templ_Templ_Name ON ZuRez_Templ (Templ_Name)"));
    });
}

long KGUI_Layouts::Ensure(const QString& name)
{
    const CountWrite counted;
    const QString key = LayoutKey(name);
    if (Proc::IsBlank(rt::Variant(key)))
        rt::raise(rt::errInvalidCall, QStringLiteral("KGUI_Layouts::Ensure"), QStringLiteral("A layout needs a name"));
    dao::Database& d = db("Ensure");
    ensureUniqueNames(d);
    d.BeginTrans();
    try {
        // Looking up inside the transaction keeps the search and the insert together. An existing
        // row is left as it is and only its code is returned.
        long code = Code(key);
        if (!code) {
            d.Execute(QStringLiteral("INSERT INTO ZuRez_Templ (Templ_Name) VALUES (?)"), {rt::Variant(key)});
            // The code the database gave the new row, found by its name as every reader finds it.
            code = Code(key);
        }
        d.CommitTrans();
        return code;
    } catch (...) {
        // A failing rollback is swallowed so that the caller receives the error that caused it.
        rt::tryRun([&] { d.Rollback(); });
        throw;
    }
}

long KGUI_Layouts::SaveHeader(const QString& name, int headLines)
{
    const CountWrite counted;
    const long code = Ensure(name);
    // The row is certain to exist here, because Ensure has found or created it; the update touches
    // the heading height and leaves sorts and totals alone.
    db("SaveHeader").Execute(QStringLiteral("UPDATE ZuRez_Templ SET HdrHeight = ? WHERE Templ_Code = ?"),
                             {rt::Variant(headLines), rt::Variant(int(code))});
    return code;
}

void KGUI_Layouts::ReplaceColumns(long code, const QVector<Column>& columns)
{
    const CountWrite counted;
    dao::Database& d = db("ReplaceColumns");
    // Resolved before the transaction: the sizes are read from the table itself.
    QVector<QString> keys;
    for (const Column& c : columns)
        keys << FieldKey(c.name);
    d.BeginTrans();
    try {
        // Old rows go and new ones come in one transaction, so a failed insert leaves the former
        // columns in place. An empty list simply removes them all.
        d.Execute(QStringLiteral("DELETE FROM ZuRez_TemplDetails WHERE Templ_Code = ?"), {rt::Variant(int(code))});
        QSet<QString> written;
        for (int i = 0; i < columns.size(); ++i) {
            const Column& c = columns[i];
            // Names are compared after the cut and without case, and the first wins: "Amount"
            // followed by "AMOUNT" writes one row. Long names that become equal through the cut
            // also count as repeats.
            if (written.contains(keys[i].toLower()))
                continue;
            written.insert(keys[i].toLower());
            d.Execute(QStringLiteral("INSERT INTO ZuRez_TemplDetails (Templ_Code, Field_Name, Field_ShowCodes, "
                                     "Field_Width, Field_Visible, Field_DisplayAs, Field_Orientation) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {rt::Variant(int(code)), rt::Variant(keys[i]), rt::Variant(c.showCodes), rt::Variant(c.width),
                       rt::Variant(c.visible), c.displayAs.isEmpty() ? rt::Variant::null() : c.displayAs,
                       c.orientation.isEmpty() ? rt::Variant::null() : c.orientation});
        }
        d.CommitTrans();
    } catch (...) {
        rt::tryRun([&] { d.Rollback(); });
        throw;
    }
}

// The table has three sort columns, so further fields are dropped. Missing ones are still written,
// which keeps an earlier, longer sort from surviving in Sort2 or Sort3.
void KGUI_Layouts::SaveSettings(const QString& name, const QStringList& sortFields, bool ascending,
                                const QString& totals, double rowHeight)
{
    const CountWrite counted;
    const long code = Ensure(name);
    // The stored totals end in one blank; the text is trimmed first so that it does not grow at each save.
    db("SaveSettings")
        .Execute(QStringLiteral("UPDATE ZuRez_Templ SET Sort = ?, Sort2 = ?, Sort3 = ?, Sort_Asc = ?, Totals = ?, "
                                "RowHeight = ? WHERE Templ_Code = ?"),
                 {bound(sortFields.value(0)), bound(sortFields.value(1)), bound(sortFields.value(2)),
                  rt::Variant(ascending), rt::Variant(totals.trimmed() + QLatin1Char(' ')), rt::Variant(rowHeight),
                  rt::Variant(int(code))});
}

long KGUI_Layouts::SavePivotSettings(const QString& name, const QString& totals, const QString& sort, bool ascending)
{
    const CountWrite counted;
    const long code = Ensure(name);
    auto orNull = [](const QString& text) { return Proc::IsBlank(rt::Variant(text)) ? rt::Variant::null() : rt::Variant(text); };
    dao::Database& d = db("SavePivotSettings");
    // Without a sort the stored direction is left untouched; Sort itself is set to Null, which
    // Read then skips.
    if (Proc::IsBlank(rt::Variant(sort)))
        d.Execute(QStringLiteral("UPDATE ZuRez_Templ SET Totals = ?, Sort = ? WHERE Templ_Code = ?"),
                  {orNull(totals), rt::Variant::null(), rt::Variant(int(code))});
    else
        d.Execute(QStringLiteral("UPDATE ZuRez_Templ SET Totals = ?, Sort = ?, Sort_Asc = ? WHERE Templ_Code = ?"),
                  {orNull(totals), rt::Variant(sort), rt::Variant(ascending), rt::Variant(int(code))});
    return code;
}

// Uses the header's own columns for other values: HdrHeight takes the number of field columns and
// RowHeight the share. Read returns them as hdrHeight and rowHeight, so the caller must know which
// kind of layout the name stands for.
void KGUI_Layouts::SaveGeometry(const QString& name, int fieldColumns, double sharePercent)
{
    const CountWrite counted;
    const long code = Ensure(name);
    db("SaveGeometry")
        .Execute(QStringLiteral("UPDATE ZuRez_Templ SET HdrHeight = ?, RowHeight = ? WHERE Templ_Code = ?"),
                 {rt::Variant(fieldColumns), rt::Variant(sharePercent), rt::Variant(int(code))});
}

// Changes one column of a layout and leaves the others as they are, unlike ReplaceColumns. The
// code is not checked here, so it should come from Ensure or a reader that found the layout.
void KGUI_Layouts::SaveColumn(long code, const Column& column)
{
    const CountWrite counted;
    dao::Database& d = db("SaveColumn");
    const QString key = FieldKey(column.name);
    const rt::Variant displayAs = column.displayAs.isEmpty() ? rt::Variant::null() : column.displayAs;
    const rt::Variant orientation = column.orientation.isEmpty() ? rt::Variant::null() : column.orientation;
    d.Execute(QStringLiteral("UPDATE ZuRez_TemplDetails SET Field_ShowCodes = ?, Field_Width = ?, Field_Visible = ?, "
                             "Field_DisplayAs = ?, Field_Orientation = ? WHERE Templ_Code = ? AND Field_Name = ?"),
              {rt::Variant(column.showCodes), rt::Variant(column.width), rt::Variant(column.visible), displayAs,
               orientation, rt::Variant(int(code)), rt::Variant(key)});
    // The count belongs to the update just run, so no other statement may come between. An updated
    // row keeps its rowid and thus its place in Columns; only a field not yet stored goes on to
    // the insert.
    if (d.RecordsAffected() > 0)
        return;
    d.Execute(QStringLiteral("INSERT INTO ZuRez_TemplDetails (Templ_Code, Field_Name, Field_ShowCodes, Field_Width, "
                             "Field_Visible, Field_DisplayAs, Field_Orientation) VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {rt::Variant(int(code)), rt::Variant(key), rt::Variant(column.showCodes), rt::Variant(column.width),
               rt::Variant(column.visible), displayAs, orientation});
}
