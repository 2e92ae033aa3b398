/*
 * Backs up the open database, changes its structure, and loads rows into it from another database
 * file or a workbook. ImportTable does the core work: it pairs columns, stages the source's rows
 * in a temporary table, inserts those whose keys are new, then updates matched ones.
 * LoadFromNorvane checks the chosen file, asks the user, and runs ImportTable table by table.
 * File-level counters carry results between them, so a count must be read before the next
 * ImportTable resets it. Most failures leave by raising runtime errors. The last functions bind
 * loaders for mail store records to empty record sets.
 */
#include "contacts/records/modLoad.h"

#include "common/Proc.h"
#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/LoadStop.h"
#include "contacts/records/RecordValues.h"
#include "contacts/records/clsEditField.h"
#include "contacts/records/clsSheetLoad.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/DatabaseBackup.h"
#include "platform/dao/Field.h"
#include "platform/dao/JetDate.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/TableDef.h"
#include "platform/dao/TimedBatch.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/TextCut.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <cstdio>
#include <sys/stat.h>

namespace Clientbook {

namespace {

using RecordValues::same;

// Serves both as the line break in messages to the user and as plain white space between the
// clauses of longer SQL statements.
const QString kLoadCrLf = QStringLiteral("\r\n");

// Rows the last ImportTable overwrote; user-report rows the last load of ZuRez_Menus kept.
long g_loadUpdated = 0;
long g_loadReportsKept = 0;
// Rows the running ImportTable stored in the batches it committed (added or overwritten).
long g_loadStored = 0;
// Staged rows a statement of a load adds to its table at a time.
constexpr qint64 kLoadInsertSlice = 500;
// Increased before it is used, so the first load in the process stages into TEMP_Load_1, the next
// into TEMP_Load_2. A load that starts while another still holds its staging table therefore gets
// a name of its own.
long g_loadStagingSeq = 0;

// Does nothing when there is no application object, so the loads can report progress without
// testing for one. The row-staging loop of ImportTable is the caller that passes canCancel as
// true.
void loadStatus(const QString& text, bool canCancel = false)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, canCancel);
}

// Called once for each staged row. An error raised out of it travels through the catch block of
// ImportTable like a failed statement, which closes the source rows and drops the staging table.
void loadCheckEvents()
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->CheckEvents();
}

// A missing handler gives the same false as a command that failed. BackupDatabase turns that into
// an export error, while the callers that reopen the database or show the summary ignore the
// result.
bool loadSend(const QString& command, const QString& parameter)
{
    const auto handler = QX_LibGlobals::QX_CommandHandler();
    return handler && handler->Execute(command, parameter);
}

// A plain message box with the library's title, not logged.
int loadPlainBox(const QString& text, int style)
{
    return rt::HostServices::messageBox().show(text, style, LibraryState::instance().ApplicationTitle);
}

// Raises instead of returning null, so callers use the result without a test. Functions that call
// it early stop there when no database is open.
std::shared_ptr<dao::Database> loadWork()
{
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modLoad"), QStringLiteral("No database is open"));
    return db;
}

// A text literal of the database file dialect (for conditions on the other database's rows).
QString loadJetLiteral(const QString& text)
{
    // A quote inside the text is doubled so that it cannot end the literal early: O'Neil becomes
    // 'O''Neil'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// A name of the other database file as it stands in its statements: plain names bare, others bracketed.
QString loadJetName(const QString& name)
{
    if (DB_Object::isPlainName(name))
        return name;
    // Brackets are put only around a name that isSafeName accepts; any other name raises here,
    // before it can become part of a statement.
    if (!DB_Object::isSafeName(name))
        rt::raise(rt::errInvalidCall, QStringLiteral("modLoad"), QStringLiteral("Invalid name ") + name);
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// The column names of a record set, in order.
QStringList loadColumns(const dao::Recordset& rs)
{
    QStringList names;
    for (int i = 0; i < rs.Fields()->Count(); ++i)
        names << rs.Fields()->Item(i)->Name();
    return names;
}

// Gives the position of the first match, or -1 when there is none. Callers use the position to
// index parallel lists, so they must test for -1 before they do.
int loadIndexOf(const QStringList& names, const QString& name)
{
    for (int i = 0; i < names.size(); ++i)
        if (same(names.at(i), name))
            return i;
    return -1;
}

// The source's spelling of a table name; empty when the source has no such table.
QString loadSourceTable(const std::shared_ptr<dao::Database>& source, const QString& name)
{
    // The comparison uses the rule of same(), but the name returned is the source's own spelling,
    // which later statements use. If listing the tables fails before a match, the result stays
    // empty and the caller treats the table as absent.
    QString found;
    rt::tryRun([&] {
        for (const auto& t : *source->TableDefs())
            if (found.isEmpty() && same(t->Name(), name))
                found = t->Name();
    });
    return found;
}

// The names of a database object's fields (its column list).
QStringList loadObjectFields(const DB_ObjectPtr& object)
{
    // A null object, or one without a field list, gives an empty list, so the column pairing in
    // ImportTable then finds no match.
    QStringList names;
    if (object && object->Fields())
        for (const OP_ExpressionPtr& f : *object->Fields())
            names << OP_Expression::textOf(f);
    return names;
}

QString loadText(const rt::Variant& v) { return RecordValues::text(v); }

// A name as the user can read it: each character that shows nothing (a Hangul filler, a zero-width
// space, a control or a blank other than the plain one) written as its code point, "City<U+3164>".
QString loadShownName(const QString& name)
{
    QString shown;
    // The name is walked by code point, not by UTF-16 unit, so that a character stored as a
    // surrogate pair is tested and written as one.
    for (const char32_t c : QStringView(name).toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        // The plain blank is accepted first because the isSpace test after it would refuse it
        // along with the other blanks.
        const bool shows = c == U' ' || (DB_Object::isVisibleName(one) && !QChar::isSpace(c) &&
                                         QChar::category(c) != QChar::Other_Control && QChar::category(c) != QChar::Other_Format);
        // The hexadecimal number is padded to at least four digits: a tab, code 9, gives <U+0009>,
        // and a zero-width space gives <U+200B>. A five-digit code keeps its five digits.
        shown += shows ? one : QStringLiteral("<U+%1>").arg(QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    }
    return shown;
}

// The field names of this database by the form in which two names are one.
QHash<QString, QString> loadFieldNames()
{
    // Maps the look-alike key of each field to its stored spelling. When two stored names share a
    // key, the one read later replaces the earlier, so the map holds one spelling for each key.
    QHash<QString, QString> names;
    const auto rs = loadWork()->OpenRecordset(QStringLiteral("SELECT Field FROM SetFields"), dao::dbOpenSnapshot);
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString name = loadText(rs->value(0));
        names.insert(DB_Object::lookAlikeKey(name), name);
    }
    rs->Close();
    return names;
}

// Refuses a field of the other database that this database would gain, when its name is one the
// field editor refuses, or looks like a field here, or another one gained, spelt otherwise ("Café" with
// a combining accent beside "Café", which the structure engine would refuse): with the editor's reason,
// before anything is written. A name taken joins here.
void loadCheckNewField(const QString& field, QHash<QString, QString>& here, const QString& where)
{
    // The editor's own refusal comes first; the clash test runs only when the editor has no
    // objection. An identical spelling already in the map is no clash, so a field listed twice,
    // for instance under two entities, passes the second time. A different spelling with the same
    // key is refused.
    const QString key = DB_Object::lookAlikeKey(field);
    QString reason = clsEditField::StoredNameError(field);
    if (reason.isEmpty() && here.contains(key) && here.value(key) != field)
        reason = QStringLiteral("Field with this name already exists in the database.");
    if (reason.isEmpty()) {
        // The accepted name is recorded at once, so that a second new name that looks like it is
        // refused even though neither is in the database yet.
        here.insert(key, field);
        return;
    }
    rt::raise(19999, where,
              QX_Lib2::FormatString(QStringLiteral("The database you are loading from has a field %s1 that cannot be added to your database."),
                                    {rt::Variant(loadShownName(field))}) +
                  kLoadCrLf + reason);
}

// A field name of the other database for the designer's column of width units: never cut, which would
// make it another name (the check of the names this database gains refuses one too long); one that
// fits only composed (written with combining marks by another program) is taken composed, the name the
// field editor keeps.
rt::Variant loadFieldName(const rt::Variant& v, int units)
{
    // A width of 0, a value that is not text, and a name that already fits pass through unchanged.
    // For a width of 4, a name of 5 units whose look-alike key has 4 is replaced by that key; if
    // the key is still longer than 4, the original comes back uncut.
    if (units <= 0 || !v.isString() || v.toString().size() <= units)
        return v;
    const QString composed = DB_Object::lookAlikeKey(v.toString());
    return composed.size() <= units ? rt::Variant(composed) : v;
}

// A value for a text column of width units (0: no width): a longer text cut as every cut is, never
// between the halves of a character outside the Basic Multilingual Plane.
rt::Variant loadCut(const rt::Variant& v, int units)
{
    // Lengths are counted in UTF-16 units, as QString counts them. Numbers, dates and nulls are
    // not strings and pass unchanged, and so does text that already fits its column.
    if (units <= 0 || !v.isString() || v.toString().size() <= units)
        return v;
    return rt::Variant(rt::TextCut::Left(v.toString(), units));
}

// A key column whose highest value key allocation reads: a number.
bool loadNumericKey(int type)
{
    // ImportTable asks this before it seeds EntityMaxId: a text key has no highest number to hand
    // out keys from, so a table with such a key gets no row there.
    return type == dao::dbByte || type == dao::dbInteger || type == dao::dbLong || type == dao::dbCurrency || type == dao::dbSingle || type == dao::dbDouble;
}

// Reads the first column of the first row as a number, so the statement must put its figure there.
// A statement that gives no row counts as 0.
qint64 loadCount(const std::shared_ptr<dao::Database>& db, const QString& sql)
{
    const auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
    const qint64 n = rs->Eof() ? 0 : qint64(RecordValues::number(rs->value(0)));
    rs->Close();
    return n;
}

// The update runs first, and the insert follows only when the update touched no row, so running it
// again changes the existing row instead of adding a second one. Name and value are bound as
// parameters and need no quoting.
void loadSetParameter(dao::Database& db, const QString& name, const QString& value)
{
    db.Execute(QStringLiteral("UPDATE ZuRez_Parameters SET ParamValue = ? WHERE ParamName = ?"),
               {rt::Variant(value), rt::Variant(name)});
    if (db.RecordsAffected() == 0)
        db.Execute(QStringLiteral("INSERT INTO ZuRez_Parameters (ParamName, ParamValue) VALUES (?, ?)"),
                   {rt::Variant(name), rt::Variant(value)});
}

// The canonical form of a path whose file may not exist yet (its folder's canonical path and its name).
QString loadCanonical(const QString& path)
{
    // An existing file resolves completely, links included. For a new file the folder is resolved
    // and the name added, so two routes to one folder still give the same text. When the folder
    // does not exist either, its canonical path is empty and the plain absolute path is used.
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + QLatin1Char('/') + info.fileName();
}

// Writes the open database file into target: a consistent copy into a partial file beside it (which a
// later backup removes when this one is killed), the two parameter rows, then the rename over target.
// Nothing of target changes unless every step succeeded.
void loadCopyDatabase(const QString& appFile, const QString& target, std::int16_t kind)
{
    dao::DatabaseBackup::CopyOver(appFile, target, modGlobals::CopyStatus(appFile), [&](const QString& copy) {
        // The copy holds the user's data: the user's own (shared with the group in a group's folder).
        Proc::MakeFilePrivate(copy);
        // The parameter rows are set in the copy, so the open database keeps its own
        // ReplicationTime and IsReplica values. The copy is closed before the callback returns,
        // because CopyOver still has to move it over the target.
        auto db = dao::DBEngine::instance().OpenDatabase(copy);
        const QString now = dao::JetDate::toCanonical(rt::HostServices::clock().now().serial);
        loadSetParameter(*db, QStringLiteral("ReplicationTime"), now);
        loadSetParameter(*db, QStringLiteral("IsReplica"), kind == modLoad::FullBackup ? QStringLiteral("No") : QStringLiteral("Yes"));
        db->Close();
    });
}

}  // namespace

// ---- Backup ---------------------------------------------------------------------------------------

bool modLoad::SameFile(const QString& a, const QString& b)
{
    // A blank path equals nothing, not even another blank one.
    if (a.trimmed().isEmpty() || b.trimmed().isEmpty())
        return false;
    // When both files exist, device and inode numbers decide, which also recognises one file
    // reached through a link or through two spellings. If either cannot be read, as with a backup
    // name not yet used, the resolved paths are compared as text.
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return loadCanonical(a) == loadCanonical(b);
}

QString modLoad::ApplicationDatabaseFile()
{
    // Finds the file behind the linked table ZuRez_Fields: the application's tables live in the
    // file this link names, which can differ from the open work file. The first linked match is
    // taken. A table of that name without a connect string does not count, and then error 19899 is
    // raised.
    const auto work = loadWork();
    QString connect;
    bool linked = false;
    rt::tryRun([&] {
        for (const auto& t : *work->TableDefs())
            if (!linked && same(t->Name(), QStringLiteral("ZuRez_Fields")) && !t->Connect().isEmpty()) {
                linked = true;
                connect = t->Connect();
            }
    });
    const int at = connect.indexOf(QStringLiteral("DATABASE="), 0, Qt::CaseInsensitive);
    if (!linked || at < 0)
        rt::raise(19899, QStringLiteral("modLoad::BackupDatabase"), QStringLiteral("Table ZuRez_Fields does not exist!"));
    // The 9 is the length of "DATABASE=". With the connect string ";DATABASE=/data/app.mdb" the
    // key starts at 1 and the path is taken from position 10. Everything up to the end of the
    // string is kept, so the path has to be its last part.
    return connect.mid(at + 9);
}

// Asks for a target, then copies in one of two ways: a file database is copied here through
// loadCopyDatabase, a server database is exported by the command handler. Returns the chosen path;
// cancel and failure both raise, so a caller that gets a path back can go on. AlterDatabase
// depends on this.
QString modLoad::BackupDatabase(std::int16_t kind)
{
    const QString source = QStringLiteral("modLoad::BackupDatabase");
    const QString last = Proc::ReadIni(QStringLiteral("BackupFile")).trimmed();
    const QString type = QX_LibGlobals::DB_DatabaseType();
    const bool isFile = same(type, QStringLiteral("ACCESS"));
    const bool isServer = same(type, QStringLiteral("SQLSRV"));
    // A kind that has no way to copy itself is refused before anything is asked or written.
    if (!isFile && !isServer)
        rt::raise(19812, source, QStringLiteral("There was an error exporting the database"));
    // Both names stay empty for a server database, where the comparison of the target with them is
    // skipped.
    QString appFile;
    QString workFile;
    if (isFile) {
        appFile = ApplicationDatabaseFile();
        workFile = loadWork()->Name();
    }

    loadStatus(QString());
    rt::FileDialogRequest request;
    request.save = true;
    request.filter = QStringLiteral("Database files (*.mdb)|*.mdb");
    request.fileName = last.isEmpty() ? QStringLiteral("*.mdb") : QFileInfo(last).fileName();
    request.initialDir = last.isEmpty() ? QString() : QFileInfo(last).absolutePath();
    request.title = QX_Lib2::TranslateString(QStringLiteral("Where would you like to backup your database?"));
    QString target;
    // Asks again until the target differs from both the application file and the work file. Either
    // one would otherwise be overwritten by its own copy. The way out without a target is the
    // cancel error.
    for (;;) {
        const QStringList chosen = rt::HostServices::fileDialog().choose(request);
        if (chosen.isEmpty() || chosen.first().trimmed().isEmpty())
            rt::raise(rt::errDialogCancel, source, QStringLiteral("Cancel was selected."));
        target = chosen.first();
        if (isFile && (SameFile(target, appFile) || SameFile(target, workFile))) {
            modGlobals::ShowMessage(QStringLiteral("Cannot backup a database file into itself. Please specify a new file name "
                                                   "that is different from the name of your current database."),
                                    0);
            continue;
        }
        break;
    }
    // Remembered once the choice is accepted but before the copy starts, so the next dialog opens
    // in this folder even when the copy fails.
    Proc::WriteIni(QStringLiteral("BackupFile"), target);

    if (isFile) {
        loadCopyDatabase(appFile, target, kind);
        return target;
    }
    // The path is wrapped in quotes, with quotes inside it doubled, so that it stays one value in
    // the parameter text of the command.
    const QString quoted = QLatin1Char('"') + QString(target).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    if (!loadSend(QStringLiteral("ExportDatabase"), QStringLiteral("(DatabaseFileName=") + quoted + QStringLiteral(", BatchMode=Yes)")))
        rt::raise(19812, source, QStringLiteral("There was an error exporting the database"));
    // The handler has written the target by now, so the two parameter rows are set in that file
    // directly. The file branch sets them in its partial copy, before the rename.
    auto db = dao::DBEngine::instance().OpenDatabase(target);
    loadSetParameter(*db, QStringLiteral("ReplicationTime"), dao::JetDate::toCanonical(rt::HostServices::clock().now().serial));
    loadSetParameter(*db, QStringLiteral("IsReplica"), kind == FullBackup ? QStringLiteral("No") : QStringLiteral("Yes"));
    db->Close();
    return target;
}

void modLoad::SaveIntoNorvane()
{
    const LibraryState& state = LibraryState::instance();
    // The full backup stands unless the user is asked and answers otherwise. The question appears
    // only with fewer than two stations, station id 0 and a database that is not itself a replica.
    std::int16_t kind = FullBackup;
    const bool replica = same(loadText(modGlobals::GetParameter(QStringLiteral("IsReplica"))).trimmed(), QStringLiteral("Yes"));
    if (state.StationCount < 2 && state.StationId == 0 && !replica) {
        loadStatus(QString());
        const auto t = [](const char* s) { return QX_Lib2::FormatString(QLatin1String(s)); };
        const QString text = t("Would you like a full backup file or a replica ?") + kLoadCrLf +
                             t("Full backup file can replace the entire database in case of a system failure.") + kLoadCrLf +
                             kLoadCrLf + t("A replica file can be copied to another computer (eg taken home),") + kLoadCrLf +
                             t("edited there and later re-loaded back into this database.") + kLoadCrLf +
                             t("You will be able to modify data in a replica file, but not add new") + kLoadCrLf +
                             t("records. Adding records requires Synchronisation add-on.") + kLoadCrLf + kLoadCrLf +
                             t("Press Yes for full backup and No for a replica.");
        // 6 is the answer for Yes and 7 for No, as the last line of the text explains. Any other
        // answer raises the cancel error before the file dialog opens, so nothing has been
        // written.
        switch (loadPlainBox(text, 3)) {
        case 6: kind = FullBackup; break;
        case 7: kind = ReplicaBackup; break;
        default: rt::raise(rt::errCancelled, QStringLiteral("modLoad::SaveIntoNorvane"), QStringLiteral("Request cancelled"));
        }
    }
    // Cancel or failure raises out of this call, so the success message below is reached only with
    // a finished copy.
    const QString file = BackupDatabase(kind);
    ReportBackup(kind, file);
}

void modLoad::ReportBackup(std::int16_t kind, const QString& file)
{
    loadStatus(QString());
    loadPlainBox((kind == FullBackup ? QStringLiteral("Backup") : QStringLiteral("Replica")) + QStringLiteral(" sucessfully created") +
                     kLoadCrLf + QX_Lib2::FormatString(QStringLiteral("The copy is %s1"), {rt::Variant(QDir::toNativeSeparators(file))}),
                 0);
}

// ---- Schema change --------------------------------------------------------------------------------

void modLoad::AlterDatabase()
{
    // The order matters: first the backup, then the correction of SetFields, then the structure
    // engine, then the reopening of the database, and last the report of errors. A cancel during
    // the backup step raises before any of the rest has run.
    const QString source = QStringLiteral("clsOperations::AlterDatabase");
    const bool isFile = same(QX_LibGlobals::DB_DatabaseType(), QStringLiteral("ACCESS"));
    if (!isFile) {
        // A server database is not copied from here; the user is only asked to have done it, and
        // any answer but 1 cancels the change.
        if (modGlobals::ShowMessage(QStringLiteral("Please backup the database before proceeding."), 1) != 1)
            rt::raise(rt::errCancelled, source, QStringLiteral("Request cancelled"));
    } else {
        loadStatus(QString());
        modGlobals::ShowMessage(QStringLiteral("%s1 will need to back up your database prior to re-configuring it."), 0,
                                {rt::Variant(LibraryState::instance().ApplicationTitle)});
        // Raises when the user cancels or the copy fails, so the structure of a file database is
        // not touched without a finished backup.
        BackupDatabase(FullBackup);
    }

    // Designer fields: made visible when the communication type is not (a database from before the
    // column was used). True is written as the dialect stores it, so that queries on True find the rows.
    const DB_ObjectPtr setFields = RecordValues::dbObject(QStringLiteral("SetFields"));
    // The column is looked for as text in the field list, ignoring case, so that a database
    // without it skips the lookup and the update, which would both name a missing column.
    if (setFields && setFields->Fields() && setFields->Fields()->toString().contains(QLatin1String("Visible"), Qt::CaseInsensitive)) {
        const rt::Variant visible = QX_Lib::QXLookup(QStringLiteral("Visible"), QStringLiteral("SetFields"), QStringLiteral("Field='Com_Type'"));
        // The single field Com_Type is the probe for the entire table: when its value is missing
        // or 0, the update below, which has no condition, makes every row of SetFields visible.
        if (!RecordValues::hasValue(visible) || RecordValues::number(visible) == 0) {
            const auto db = QX_LibGlobals::DB_Database();
            if (!db)
                rt::raise(rt::errObjectNotSet, source, QStringLiteral("No database is open"));
            db->Execute(isFile ? QStringLiteral("UPDATE SetFields SET Visible=-1") : QStringLiteral("UPDATE SetFields SET Visible=1"));
        }
    }

    const rt::ObjectPtr engine = rt::CreateObject(QStringLiteral("Schemasmith.Interface"));
    rt::CallByName(engine, QStringLiteral("Schemasmith"), rt::CallType::Method, {});
    // The errors are fetched as a collection and copied to plain text here, before the database is
    // reopened. A result that is not a collection leaves the list empty.
    const rt::Variant found = rt::CallByName(engine, QStringLiteral("GetErrors"), rt::CallType::Method, {});
    QStringList errors;
    if (const auto collection = std::dynamic_pointer_cast<rt::Collection>(found.toObject()))
        for (const rt::Variant& v : *collection)
            errors << loadText(v);
    // The structure may have changed even where the engine met errors: the database opens again either way.
    loadSend(QStringLiteral("cmdReOpenDatabase"), QString());
    if (!errors.isEmpty()) {
        for (const QString& e : errors)
            Proc::WriteLog(QStringLiteral("Structure error: ") + e);
        // The log receives all the errors, the message only the first five. With seven errors it
        // shows five lines and then "...", with exactly five it shows no dots.
        constexpr int kShown = 5;
        QString text = QStringLiteral("There were errors while configuring the database");
        for (int i = 0; i < errors.size() && i < kShown; ++i)
            text += kLoadCrLf + errors.at(i);
        if (errors.size() > kShown)
            text += kLoadCrLf + QStringLiteral("...");
        rt::raise(17300, source, text);
    }
}

// ---- Load from another database -------------------------------------------------------------------

long modLoad::UpdatedCount() { return g_loadUpdated; }

bool modLoad::IsViewCommand(const QString& command)
{
    // The entire command has to match one of these names, so a view name followed by other text is
    // refused. ImportTable repeats the same five names in the statement that deletes the other
    // staged rows; a command added to one list must be added to both, or the log and the rows kept
    // will disagree.
    static const char* const kViews[] = {"cmdView", "cmdListView", "cmdStatsView", "cmdGenView", "cmdDetailsView2"};
    for (const char* view : kViews)
        if (same(command.trimmed(), QLatin1String(view)))
            return true;
    return false;
}

// Loads one table in three stages: the source's rows go into a staging table, rows with unknown
// keys are inserted, rows with known keys are updated. The condition goes into the source's
// statement as it stands, so it must be written in that file's dialect and name the source's
// columns. A blank sourceTable means the source uses the target's name.
void modLoad::ImportTable(const std::shared_ptr<dao::Database>& source, const QString& targetName, const QString& condition,
                          const QString& sourceTable)
{
    const QString where = QStringLiteral("modLoad::ImportTable");
    // Both counters are reset before anything can fail, so that a load that stops early is not
    // reported with the figures of the table before it.
    g_loadUpdated = 0;
    g_loadStored = 0;
    const QString main = LibraryState::instance().MainEntityName();
    const QString from = sourceTable.trimmed().isEmpty() ? targetName : sourceTable;
    Proc::WriteLog(QStringLiteral("Importing ") + from +
                   (sourceTable.trimmed().isEmpty() ? QString() : QStringLiteral(" into ") + targetName) +
                   (condition.trimmed().isEmpty() ? QStringLiteral(" - all values") : QStringLiteral(" WHERE ") + condition));
    if (!source)
        rt::raise(rt::errObjectNotSet, where, QStringLiteral("No database to load from"));
    const QString sourceName = loadSourceTable(source, from);
    if (sourceName.isEmpty())
        dao::DBEngine::raise(dao::errTableNotFound, where, QStringLiteral("The table '%1' does not exist.").arg(from));
    const bool isSetFields = same(targetName, QStringLiteral("SetFields"));
    const bool isMenus = same(targetName, QStringLiteral("ZuRez_Menus"));

    // The source's rows.
    QStringList sourceColumns;
    {
        // The condition 1=0 returns no rows, only the column names. They are needed before the
        // real statement is built, because the DataType alias depends on them.
        const auto probe = source->OpenRecordset(QStringLiteral("SELECT * FROM ") + loadJetName(sourceName) + QStringLiteral(" WHERE 1=0"),
                                                 dao::dbOpenSnapshot);
        sourceColumns = loadColumns(*probe);
        probe->Close();
    }
    QString select = QStringLiteral("SELECT * FROM ") + loadJetName(sourceName);
    // A source that has Type but no DataType delivers the value under both names. A target that
    // lists DataType takes the alias. In a target that lists Type, the plain column has been
    // paired by then and the alias is dropped as a repeat.
    if (isSetFields && loadIndexOf(sourceColumns, QStringLiteral("Type")) >= 0 && loadIndexOf(sourceColumns, QStringLiteral("DataType")) < 0)
        select = QStringLiteral("SELECT *, Type AS DataType FROM ") + loadJetName(sourceName);
    if (!condition.trimmed().isEmpty())
        select += QStringLiteral(" WHERE ") + condition;
    const auto rows = source->OpenRecordset(select, dao::dbOpenForwardOnly);
    // The columns are read again because the alias may have added one, and fromIndex must point
    // into this record set, not into the probe.
    sourceColumns = loadColumns(*rows);

    const DB_ObjectPtr object = RecordValues::dbObject(targetName);
    if (!object)
        rt::raise(18701, where, QStringLiteral("DB Object ") + targetName + QStringLiteral(" not found"));
    const QString targetSql = DB_Object::sqlName(targetName);
    const auto work = loadWork();

    // The target's columns, as its database object lists them and the table has them.
    const QStringList objectFields = loadObjectFields(object);
    QStringList targetColumns;
    QVector<int> targetTypes, targetSizes;
    {
        // Names, types and sizes are filled side by side, so one index serves all three lists. The
        // types and sizes decide later which values are cut and whether the key is numeric.
        const auto probe = work->OpenRecordset(QStringLiteral("SELECT * FROM ") + targetSql + QStringLiteral(" WHERE 1=2"), dao::dbOpenSnapshot);
        for (int i = 0; i < probe->Fields()->Count(); ++i) {
            targetColumns << probe->Fields()->Item(i)->Name();
            targetTypes << probe->Fields()->Item(i)->Type();
            targetSizes << probe->Fields()->Item(i)->Size();
        }
        probe->Close();
    }
    // True when the main entity is filled from a source table still called Customer. With a main
    // entity named Client, the source columns Customer and Customer_Name are then paired with
    // Client and Client_Name.
    const bool mainFromCustomer = same(targetName, main) && same(from, QStringLiteral("Customer"));
    QStringList columns;   // target spelling
    // Runs parallel to columns: entry k of columns is filled from source column fromIndex[k]. Both
    // are appended together below, and the staging loop depends on that.
    QVector<int> fromIndex; // source column of each
    for (int i = 0; i < sourceColumns.size(); ++i) {
        QString name = sourceColumns.at(i);
        // The main entity's key under its old name; a target that has a column of the old name itself
        // (a link to a customer beside the main entity) keeps it.
        if (same(name, QStringLiteral("Customer")) && (mainFromCustomer || loadIndexOf(targetColumns, name) < 0))
            name = main;
        else if (mainFromCustomer && same(name, QStringLiteral("Customer_Name")))
            name = main + QStringLiteral("_Name");
        else if (isSetFields && same(name, QStringLiteral("DataType")) && loadIndexOf(objectFields, QStringLiteral("Type")) >= 0)
            name = QStringLiteral("Type");
        // A column is taken when the database object and the table both have it, no earlier source
        // column has claimed the name, and the name can stand in a statement. Others are left out
        // without an error; error 18702 follows only when none remains.
        const int inObject = loadIndexOf(objectFields, name);
        const int inTable = loadIndexOf(targetColumns, name);
        if (inObject < 0 || inTable < 0 || loadIndexOf(columns, name) >= 0 || !DB_Object::isSafeName(targetColumns.at(inTable)))
            continue;
        columns << targetColumns.at(inTable);
        fromIndex << i;
    }
    if (columns.isEmpty())
        rt::raise(18702, where, QStringLiteral("Fields in imported table ") + targetName + QStringLiteral(" don't match fields in our database"));
    QStringList sqlColumns;
    for (const QString& c : columns)
        sqlColumns << DB_Object::sqlName(c);
    const QString columnList = sqlColumns.join(QStringLiteral(", "));

    const QString staging = QStringLiteral("TEMP_Load_") + QString::number(++g_loadStagingSeq);
    // Set only after the statement that creates the table has succeeded, so the guard does not try
    // to drop a table that was not made.
    bool stagingMade = false;
    // The staging table is dropped however the load ends.
    const auto dropStaging = qScopeGuard([&] {
        if (stagingMade)
            rt::tryRun([&] { work->Execute(QStringLiteral("DROP TABLE ") + staging); });
    });
    try {
        // The staging table: exactly those columns, typed as in the target, a temporary table of the
        // connection. The other file's rows go into it in timed batches that do not take this file's
        // write lock, so that other stations write while the other file is read.
        work->Execute(QStringLiteral("SELECT ") + columnList + QStringLiteral(" INTO ") + staging + QStringLiteral(" FROM ") + targetSql +
                      QStringLiteral(" WHERE 1=2"));
        stagingMade = true;
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        const QString insert = QStringLiteral("INSERT INTO ") + staging + QStringLiteral(" (") + columnList + QStringLiteral(") VALUES (") +
                               marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        // Holds the width of each text column and 0 for the others, which loadCut and
        // loadFieldName read as no limit. The index is that of columns, not of targetColumns.
        QVector<int> cut(columns.size(), 0);
        for (int k = 0; k < columns.size(); ++k) {
            const int t = loadIndexOf(targetColumns, columns.at(k));
            cut[k] = targetTypes.at(t) == dao::dbText ? targetSizes.at(t) : 0;
        }
        // In SetFields the Field column holds a name, which cutting would turn into a different
        // one, so it goes through loadFieldName. In other tables the value stays -1, which no
        // column index equals.
        const int nameAt = isSetFields ? loadIndexOf(columns, QStringLiteral("Field")) : -1;
        {
            dao::TimedBatch stage(work, dao::TimedBatch::kBatchMs, dao::TimedBatch::Scope::OwnTables);
            long position = 0;
            // One parameter list is reused for all rows. Each pass of the inner loop fills every
            // position, so no value of the previous row remains.
            dao::Params values(columns.size());
            for (; !rows->Eof(); rows->MoveNext(), ++position) {
                stage.Row();
                for (int k = 0; k < columns.size(); ++k) {
                    const rt::Variant value = rows->value(fromIndex.at(k));
                    values[k] = k == nameAt ? loadFieldName(value, cut.at(k)) : loadCut(value, cut.at(k));
                }
                work->Execute(insert, values);
                // The position starts at 0, so the status appears at positions 1, 41, 81 and so
                // on, not at every row.
                if (position % 40 == 1)
                    loadStatus(QStringLiteral("Loading ") + targetName + QStringLiteral("(s), processed ") + QString::number(position) +
                                   QStringLiteral(" records"),
                               true);
                loadCheckEvents();
            }
            stage.Commit();
        }
        // The source's rows are all staged now, so the source is no longer read while the target
        // is being written.
        rows->Close();

        // This file is written in timed batches, each whole: a batch holds the write lock a short time
        // and other stations write between batches. A stop, a failure or a kill keeps the batches
        // written; the same load run again finds their rows by their keys and adds none twice.
        dao::TimedBatch batch(work);
        // The counter follows the commits, not the statements, so after a failure it holds only
        // rows that are really stored. LoadFromNorvane quotes it in the message of a load that
        // stopped.
        batch.setOnCommit([&] { g_loadStored = batch.Stored(); });
        // Keys are handed out from the table's highest key, the other file's rows counted before they
        // arrive: a record another station adds meanwhile takes no key a loaded row brings.
        batch.Row();
        work->Execute(QStringLiteral("DELETE FROM EntityMaxId WHERE Entity = ?"), {rt::Variant(targetName)});
        // The key is the column named like the table itself. With 120 as the highest key here and
        // 450 in the staging table, MaxId becomes 450. When both are empty the maximum is null,
        // the HAVING clause drops the row and no entry is made.
        if (const int key = loadIndexOf(columns, targetName);
            key >= 0 && loadNumericKey(targetTypes.at(loadIndexOf(targetColumns, columns.at(key)))))
            work->Execute(QStringLiteral("INSERT INTO EntityMaxId (Entity, MaxId) SELECT ?, MAX(k) FROM (SELECT MAX(") + sqlColumns.at(key) +
                              QStringLiteral(") AS k FROM ") + targetSql + QStringLiteral(" UNION ALL SELECT MAX(") + sqlColumns.at(key) +
                              QStringLiteral(") FROM ") + staging + QStringLiteral(") HAVING MAX(k) IS NOT NULL"),
                          {rt::Variant(targetName)});

        // Rows reach the target inside this branch, because both the insert and the update need a
        // unique key to compare on.
        const rt::CollectionPtr uids = object->Uids();
        if (uids && uids->Count() > 0) {
            QStringList keyNames;
            // Collections count from 1 here: this is the first key group. Its columns form the
            // match, and any further groups are not consulted.
            if (const auto group = std::dynamic_pointer_cast<OP_Expressions>(uids->Item(rt::Variant(1)).toObject()))
                for (const OP_ExpressionPtr& u : *group)
                    keyNames << OP_Expression::textOf(u);
            // Builds one comparison for each key column, such as TEMP_Load_3.Client=Client.Client,
            // joined with AND. The same text serves the NOT EXISTS test, the join and the update,
            // so that all of them agree on what a known row is.
            QStringList match;
            for (const QString& u : keyNames)
                match << staging + QLatin1Char('.') + DB_Object::sqlName(u) + QLatin1Char('=') + targetSql + QLatin1Char('.') +
                             DB_Object::sqlName(u);
            const QString matchCondition = match.join(QStringLiteral(" AND "));
            const QString keyColumn = isSetFields ? QStringLiteral("Field") : targetName;

            loadStatus(QStringLiteral("Inserting new records"));
            // The staging table's own changes hold no lock of the file: made between batches.
            batch.Commit();
            if (isSetFields) {
                // Rows of the old Customer entity take the name of the main entity here. The two
                // changes of Field must come before the change of Entity, because they find their
                // rows by Entity='Customer', which the third statement removes.
                work->Execute(QStringLiteral("UPDATE ") + staging + QStringLiteral(" SET Field=?") + kLoadCrLf +
                                  QStringLiteral("WHERE Entity='Customer' AND Field='Customer_Name'"),
                              {rt::Variant(main + QStringLiteral("_Name"))});
                work->Execute(QStringLiteral("UPDATE ") + staging + QStringLiteral(" SET Field=?") + kLoadCrLf +
                                  QStringLiteral("WHERE Entity='Customer' AND Field='Customer'"),
                              {rt::Variant(main)});
                work->Execute(QStringLiteral("UPDATE ") + staging + QStringLiteral(" SET Entity=?") + kLoadCrLf +
                                  QStringLiteral("WHERE Entity='Customer'"),
                              {rt::Variant(main)});
            }
            if (isSetFields) {
                // Fields this database would gain: each name must be one the field editor takes.
                const QString sql = QStringLiteral("SELECT Field FROM ") + staging + QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM ") + targetSql +
                                    QStringLiteral(" WHERE ") + targetSql + QStringLiteral(".Field=") + staging + QStringLiteral(".Field)") +
                                    QStringLiteral(" AND EXISTS (SELECT 1 FROM SetEntities WHERE SetEntities.Entity=") + staging +
                                    QStringLiteral(".Entity)");
                const auto gained = work->OpenRecordset(sql, dao::dbOpenSnapshot);
                // The names are collected and the record set closed before the check, which may
                // raise. The first refused name stops the load before a row of SetFields has been
                // inserted.
                QStringList names;
                for (; !gained->Eof(); gained->MoveNext())
                    names << loadText(gained->value(0));
                gained->Close();
                QHash<QString, QString> fieldsHere = loadFieldNames();
                for (const QString& name : names)
                    loadCheckNewField(name, fieldsHere, where);
            }
            QString userReportsOnly;
            if (isMenus) {
                // Only the users' own views travel: rows that run anything else stay behind, and no row
                // of the system's own menus is replaced.
                g_loadReportsKept = 0;
                QStringList refused;
                {
                    // The refused rows are noted now because the delete further down removes them
                    // from the staging table, and the log could then no longer name them.
                    const auto staged = work->OpenRecordset(QStringLiteral("SELECT MenuItem, Command FROM ") + staging, dao::dbOpenSnapshot);
                    for (; !staged->Eof(); staged->MoveNext())
                        if (!IsViewCommand(loadText(staged->value(1))))
                            refused << loadText(staged->value(0)) + QStringLiteral(" (") + loadText(staged->value(1)) + QLatin1Char(')');
                    staged->Close();
                }
                for (const QString& r : refused)
                    Proc::WriteLog(QStringLiteral("Not loaded: user report ") + r + QStringLiteral(" runs no view command"));
                {
                    // These rows are only logged here. The insert passes them over because their
                    // key exists, and the update passes them over through the userReportsOnly
                    // condition.
                    const auto clash = work->OpenRecordset(QStringLiteral("SELECT ") + staging + QStringLiteral(".MenuItem FROM ") + staging +
                                                               QStringLiteral(" INNER JOIN ") + targetSql + QStringLiteral(" ON ") + matchCondition +
                                                               QStringLiteral(" WHERE NOT (") + targetSql + QStringLiteral(".IsUserReport<>0)"),
                                                           dao::dbOpenSnapshot);
                    for (; !clash->Eof(); clash->MoveNext())
                        Proc::WriteLog(QStringLiteral("Not loaded: ") + loadText(clash->value(0)) +
                                       QStringLiteral(" is a menu row of this database, not a user report"));
                    clash->Close();
                }
                QStringList keep;
                for (const char* view : {"cmdView", "cmdListView", "cmdStatsView", "cmdGenView", "cmdDetailsView2"})
                    keep << loadJetLiteral(QLatin1String(view));
                // The test for null is written out because NOT IN gives unknown for a null
                // command, and the delete would leave such a row in place.
                work->Execute(QStringLiteral("DELETE FROM ") + staging + QStringLiteral(" WHERE Command IS NULL OR Command NOT IN (") +
                              keep.join(QStringLiteral(", ")) + QStringLiteral(")"));
                // Starts with " AND " so that it can follow an existing condition. The row-by-row
                // update removes those five characters when it builds its own WHERE, so the prefix
                // must keep that length.
                userReportsOnly = QStringLiteral(" AND ") + targetSql + QStringLiteral(".IsUserReport<>0");
                g_loadReportsKept = long(loadCount(work, QStringLiteral("SELECT Count(*) FROM ") + staging));
            }
            // Ends inside a WHERE clause, so further conditions can be added with AND: the entity
            // test for SetFields, and the slice bounds for a file database.
            QString insertNew = QStringLiteral("INSERT INTO ") + targetSql + QStringLiteral("(") + columnList + QStringLiteral(")") + kLoadCrLf +
                                QStringLiteral("SELECT ") + columnList + QStringLiteral(" FROM ") + staging + kLoadCrLf +
                                QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM ") + targetSql + QStringLiteral(" WHERE ") + matchCondition +
                                QStringLiteral(")");
            // Fields of an entity this database does not have are not inserted; they would belong
            // to nothing here.
            if (isSetFields)
                insertNew += kLoadCrLf + QStringLiteral(" AND EXISTS (SELECT 1 FROM SetEntities WHERE SetEntities.Entity=") + staging +
                             QStringLiteral(".Entity)");
            const QString type = QX_LibGlobals::DB_DatabaseType();
            if (same(type, QStringLiteral("ACCESS"))) {
                // A slice of the staged rows at a time, each in the running batch.
                insertNew += QStringLiteral(" AND ") + staging + QStringLiteral("._rowid_ > ? AND ") + staging + QStringLiteral("._rowid_ <= ?");
                // The highest row id sets the end of the loop; the row count would not do if the
                // ids had gaps.
                const qint64 lastStaged = loadCount(work, QStringLiteral("SELECT MAX(_rowid_) FROM ") + staging);
                // Each slice takes the ids above its lower bound up to and including its upper
                // bound, so none falls into two slices. With 1200 staged rows the slices start at
                // 0, 500 and 1000. This from is a row id and hides the table name of the outer
                // scope.
                for (qint64 from = 0; from < lastStaged; from += kLoadInsertSlice) {
                    batch.Row();
                    work->Execute(insertNew, {rt::Variant(double(from)), rt::Variant(double(from + kLoadInsertSlice))});
                    batch.Written(work->RecordsAffected());
                }
            } else {
                // Outside a file database the insert is one statement, without slices, and counts
                // as one step of the batch.
                batch.Row();
                work->Execute(insertNew);
                batch.Written(work->RecordsAffected());
            }

            // The time comparison needs the column on both sides: among the columns loaded and in
            // the target's database object.
            const bool modified = loadIndexOf(columns, QStringLiteral("When_Modified")) >= 0 &&
                                  loadIndexOf(objectFields, QStringLiteral("When_Modified")) >= 0;
            // The comparison is strict, so equal times keep the row that is here. Rows inserted a
            // moment ago carry the same time as their staged row and are not updated again. If
            // either time is null the comparison is not true, and the present row stays. Without
            // the column, every match is taken.
            const QString later = modified ? staging + QStringLiteral(".When_Modified >") + targetSql + QStringLiteral(".When_Modified") : QString();
            long updated = 0;
            if (same(type, QStringLiteral("SQLSRV"))) {
                // A server database copies all the loaded columns of a matched row in one
                // statement, without comparing values first.
                QStringList sets;
                for (const QString& c : sqlColumns)
                    sets << c + QLatin1Char('=') + staging + QLatin1Char('.') + c;
                batch.Row();
                work->Execute(QStringLiteral("UPDATE ") + targetSql + QStringLiteral(" SET ") + kLoadCrLf + sets.join(QStringLiteral(", ")) + kLoadCrLf +
                              QStringLiteral(" FROM ") + staging + kLoadCrLf + QStringLiteral(" WHERE ") + matchCondition +
                              (modified ? QStringLiteral(" AND ") + later : QString()) + userReportsOnly);
                updated = work->RecordsAffected();
                batch.Written(updated);
            } else if (same(type, QStringLiteral("ACCESS"))) {
                // Row by row: only the columns whose value differs (as text, ignoring case) are written.
                QVector<int> copied;
                // Collects the indexes of the columns an update may change. Key columns are left
                // out because they identify the row, and fields of subtype Auto keep the value
                // they have here.
                const auto fields = QX_LibGlobals::QX_Fields();
                for (int k = 0; k < columns.size(); ++k) {
                    const QString& c = columns.at(k);
                    if (same(c, keyColumn) || loadIndexOf(keyNames, c) >= 0)
                        continue;
                    const auto field = fields ? fields->item(c) : nullptr;
                    if (field && same(field->subType().trimmed(), QStringLiteral("Auto")))
                        continue;
                    copied << k;
                }
                // For column k the staged value stands at position 2k and the present one at 2k+1;
                // the present key values follow after all the pairs. With three columns the pairs
                // fill 0 to 5 and the keys start at 6. The reading loop depends on this layout.
                QStringList selected;
                for (const QString& c : sqlColumns)
                    selected << staging + QLatin1Char('.') + c << targetSql + QLatin1Char('.') + c;
                for (const QString& u : keyNames)
                    selected << targetSql + QLatin1Char('.') + DB_Object::sqlName(u);
                QString joinWhere;
                if (modified)
                    joinWhere = QStringLiteral(" WHERE ") + later;
                // mid(5) strips the leading " AND ", which is put back or replaced by " WHERE "
                // depending on whether the time condition is there.
                if (!userReportsOnly.isEmpty())
                    joinWhere += (joinWhere.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + userReportsOnly.mid(5);
                // A snapshot keeps the joined rows as they were when it was opened, so the updates
                // made in the loop do not change what it goes on to read.
                const auto joined = work->OpenRecordset(QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                                                            staging + QStringLiteral(" INNER JOIN ") + targetSql + QStringLiteral(" ON ") +
                                                            matchCondition + joinWhere,
                                                        dao::dbOpenSnapshot);
                QStringList keyWhere;
                for (const QString& u : keyNames)
                    keyWhere << DB_Object::sqlName(u) + QStringLiteral(" = ?");
                const int keyAt = 2 * columns.size();
                long position = 0;
                for (; !joined->Eof(); joined->MoveNext(), ++position) {
                    batch.Row();
                    // sets and params grow together, one value for each assignment, and the key
                    // values are added last. That is the order of the question marks in the
                    // statement, so a new assignment must add its value in the same place.
                    QStringList sets;
                    dao::Params params;
                    for (int k : copied) {
                        const rt::Variant staged = joined->value(2 * k);
                        const rt::Variant present = joined->value(2 * k + 1);
                        // A field's Width can only grow: a staged 50 replaces a present 30, while
                        // a staged 30 leaves a present 50 alone, so a load does not narrow a
                        // column that is in use here.
                        if (isSetFields && same(columns.at(k), QStringLiteral("Width"))) {
                            if (!(RecordValues::number(staged) > RecordValues::number(present)))
                                continue;
                        } else {
                            const bool a = RecordValues::hasValue(staged), b = RecordValues::hasValue(present);
                            // Two empty values are alike and are skipped. An empty and a filled
                            // one differ, so a staged empty value clears the present one. Two
                            // filled values are compared as text: "Smith" and "SMITH" count as the
                            // same and the present spelling stays.
                            if (a == b && (!a || staged.toInvariantString().compare(present.toInvariantString(), Qt::CaseInsensitive) == 0))
                                continue;
                        }
                        sets << sqlColumns.at(k) + QStringLiteral(" = ?");
                        params << loadCut(staged, cut.at(k));
                    }
                    // A row without any difference gets no statement, as the SET list would be
                    // empty.
                    if (!sets.isEmpty()) {
                        for (int u = 0; u < keyNames.size(); ++u)
                            params << joined->value(keyAt + u);
                        work->Execute(QStringLiteral("UPDATE ") + targetSql + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                                          QStringLiteral(" WHERE ") + keyWhere.join(QStringLiteral(" AND ")),
                                      params);
                    }
                    if (position % 200 == 1)
                        loadStatus(QStringLiteral("Updated ") + QString::number(position) + QStringLiteral(" records"));
                    ++updated;
                    batch.Written();
                }
                joined->Close();
            }
            batch.Commit();
            // Published after the last commit, so UpdatedCount gives a figure only for a load that
            // came through to this point.
            g_loadUpdated = updated;
            loadStatus(QStringLiteral("Updated ") + QString::number(updated) + QStringLiteral(" records"));
        }
        batch.Commit();
    } catch (...) {
        // Closing the rows may fail as well, after an error in the source for example; tryRun
        // keeps that from replacing the error being handled. g_loadStored is left as it is, since
        // the caller reports it, and the rethrow passes on the original error with its type.
        rt::tryRun([&] { rows->Close(); });
        g_loadUpdated = 0;
        throw;
    }
}

void modLoad::LoadFromNorvane()
{
    // Runs as numbered steps: checks first, then questions, then writing. Up to the question about
    // missing fields nothing has been written, so a cancel leaves this database as it was. If the
    // user chooses to upgrade the structure, only the field list is loaded and the load has to be
    // started again afterwards.
    const QString where = QStringLiteral("modLoad::LoadFromNorvane");
    const QString main = LibraryState::instance().MainEntityName();
    const QString lower = main.toLower();
    const auto work = loadWork();

    loadStatus(QString());
    rt::FileDialogRequest request;
    request.filter = QStringLiteral("Database files (*.mdb)|*.mdb");
    request.fileName = QStringLiteral("*.mdb");
    request.title = QStringLiteral("Name of the data file to import from");
    request.initialDir = LibraryState::instance().ApplicationFolder + QStringLiteral("/Database");
    const QStringList chosen = rt::HostServices::fileDialog().choose(request);
    if (chosen.isEmpty() || chosen.first().trimmed().isEmpty())
        rt::raise(rt::errDialogCancel, where, QStringLiteral("Cancel was selected."));
    // Read-only: nothing of the other file changes, whatever the load does.
    const auto source = dao::DBEngine::instance().OpenDatabase(chosen.first(), rt::Variant(false), true);
    // Closes the source on every way out of the function: the early return after a structure
    // upgrade, the cancel errors and the normal end.
    struct SourceCloser {
        std::shared_ptr<dao::Database> db;
        ~SourceCloser() { rt::tryRun([&] { db->Close(); }); }
    } closer{source};

    // 2. A database of the system.
    rt::Variant valid;
    // A file without a SetEntities table fails in the lookup. valid then stays empty and the user
    // gets the message about an invalid database, not a technical error.
    rt::tryRun([&] {
        valid = modGlobals::LookupValue(source, QStringLiteral("1"), QStringLiteral("SetEntities"),
                                        QStringLiteral("Entity=") + loadJetLiteral(main) + QStringLiteral(" OR Entity='Customer'"));
    });
    if (!RecordValues::hasValue(valid))
        rt::raise(17501, where, QStringLiteral("The database you are trying to load from is not a valid ") +
                                    LibraryState::instance().ApplicationTitle + QStringLiteral(" database"));

    // 3. Entities this database does not know.
    QStringList excluded;
    // The same entities are kept in two forms: as conditions for the source's statement, and in
    // lower case for the quick test of single fields in step 4.
    QSet<QString> excludedEntities;
    {
        const auto rs = source->OpenRecordset(QStringLiteral("SELECT * FROM SetEntities"), dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext()) {
            const QString entity = loadText(rs->value(QStringLiteral("Entity")));
            // Customer is not counted as unknown, because ImportTable renames it to the main
            // entity of this database.
            if (same(entity, QStringLiteral("Customer")))
                continue;
            const rt::Variant here = QX_Lib::QXLookup(QStringLiteral("1"), QStringLiteral("SetEntities"),
                                                      QStringLiteral("Entity=") + OP_Lib::OP_WrapForSQL(10, rt::Variant(entity)));
            if (!RecordValues::hasValue(here)) {
                excluded << QStringLiteral("Entity<>") + loadJetLiteral(entity);
                excludedEntities.insert(entity.toLower());
            }
        }
        rs->Close();
    }
    // With two unknown entities this reads like Entity<>'A' AND Entity<>'B'. An empty filter means
    // that all entities are known and no question is needed.
    const QString filter = excluded.join(QStringLiteral(" AND "));
    if (!filter.isEmpty()) {
        if (modGlobals::ShowMessage(QStringLiteral("The database you are trying to load from uses a template which is not fully "
                                                   "compatible with this database. Some data may not be copied over."),
                                    1) != 1)
            rt::raise(rt::errCancelled, where, QStringLiteral("Request cancelled"));
        Proc::WriteLog(QStringLiteral("The database you are trying to load from uses a template which is not fully compatible with this database"));
        Proc::WriteLog(QStringLiteral("Filter = ") + filter);
    }

    // 4. Fields this database lacks.
    QString missing;
    {
        QHash<QString, QString> fieldsHere = loadFieldNames();
        const auto rs = source->OpenRecordset(QStringLiteral("SELECT * FROM SetFields"), dao::dbOpenSnapshot);
        // The field check inside the loop may raise, and the guard closes the record set then too.
        const auto closeRows = qScopeGuard([&] { rt::tryRun([&] { rs->Close(); }); });
        for (; !rs->Eof(); rs->MoveNext()) {
            const QString field = loadText(rs->value(QStringLiteral("Field")));
            const rt::Variant here = QX_Lib::QXLookup(QStringLiteral("1"), QStringLiteral("SetFields"),
                                                      QStringLiteral("Field=") + OP_Lib::OP_WrapForSQL(10, rt::Variant(field)));
            if (!RecordValues::hasValue(here)) {
                // A name this database could not take is refused before the question lists it as if
                // it were another (the field of an entity that is not loaded travels nowhere).
                if (!excludedEntities.contains(loadText(rs->value(QStringLiteral("Entity"))).toLower()))
                    loadCheckNewField(field, fieldsHere, where);
                QString name;
                // The readable name is optional: if the source has no Field_Name column the read
                // fails, name stays empty and only the internal field name is listed.
                rt::tryRun([&] { name = loadText(rs->value(QStringLiteral("Field_Name"))); });
                missing += name + QStringLiteral(" (") + field + QStringLiteral(")") + kLoadCrLf;
            }
        }
    }
    // Filled only when the user goes on without the missing fields. In other loads it stays 0, and
    // the summary leaves out its lines about copied reports.
    long userReports = 0;
    if (!missing.isEmpty()) {
        const int answer = modGlobals::ShowMessage(
            QStringLiteral("The database you are loading from has the following fields which are not found in your database: ") + kLoadCrLf +
                QStringLiteral("%s1") + QStringLiteral("Would you like to upgrade the structure of your database to accommodate them?"),
            3, {rt::Variant(missing)});
        // Yes loads only the field definitions and starts the structure change, which reopens the
        // database. The function returns there because the data can be loaded only once the new
        // columns exist.
        if (answer == 6) {
            ImportTable(source, QStringLiteral("SetFields"), filter);
            loadSend(QStringLiteral("AlterDatabase"), QString());
            modGlobals::ShowMessage(QStringLiteral("The database has been amended. Please re-run the load command after it has re-opened"), 0);
            return;
        }
        // 7 is No: the load goes on and the missing fields are left out when the columns are
        // paired. Anything but Yes or No cancels.
        if (answer != 7)
            rt::raise(rt::errCancelled, where, QStringLiteral("Request cancelled"));
        rt::tryRun([&] {
            userReports = long(RecordValues::number(
                modGlobals::LookupValue(source, QStringLiteral("Count(*)"), QStringLiteral("ZuRez_Menus"), QStringLiteral("IsUserReport<>0"))));
        });
    }

    // 7 (first half). The source's main table.
    const QString sourceMain = loadSourceTable(source, main).isEmpty() ? QStringLiteral("Customer") : loadSourceTable(source, main);
    const QString mainSql = DB_Object::sqlName(main);

    // 5. Overlap with the rows here, with the number of keys present in both databases.
    if (RecordValues::hasValue(QX_Lib::QXLookup(QStringLiteral("1"), main, QString()))) {
        // The count only informs the question below. If comparing the keys fails, shared keeps the
        // value it has reached, and the user is still asked.
        qint64 shared = 0;
        rt::tryRun([&] {
            const QString sourceKey = loadIndexOf(loadColumns(*source->OpenRecordset(QStringLiteral("SELECT * FROM ") + loadJetName(sourceMain) +
                                                                                       QStringLiteral(" WHERE 1=0"),
                                                                                   dao::dbOpenSnapshot)),
                                                  main) >= 0
                                          ? main
                                          : QStringLiteral("Customer");
            // All keys of this database are held in memory as text, so that keys stored in
            // different number types in the two files can still be compared. The source's keys are
            // then read once and looked up.
            QSet<QString> keys;
            const auto here = work->OpenRecordset(QStringLiteral("SELECT ") + mainSql + QStringLiteral(" FROM ") + mainSql, dao::dbOpenForwardOnly);
            for (; !here->Eof(); here->MoveNext())
                keys.insert(here->value(0).toInvariantString());
            here->Close();
            const auto there = source->OpenRecordset(QStringLiteral("SELECT ") + loadJetName(sourceKey) + QStringLiteral(" FROM ") +
                                                         loadJetName(sourceMain),
                                                     dao::dbOpenForwardOnly);
            for (; !there->Eof(); there->MoveNext())
                shared += keys.contains(there->value(0).toInvariantString()) ? 1 : 0;
            there->Close();
        });
        if (modGlobals::ShowMessage(QStringLiteral("Your database already has some data which may overlap with the data being imported") +
                                        kLoadCrLf + QStringLiteral("Records whose numbers are present in both databases: %s1") + kLoadCrLf +
                                        QStringLiteral("When an overlap is encountered, the system will select the record which was modified the latest.") +
                                        kLoadCrLf + kLoadCrLf + QStringLiteral("Would you like to proceed?"),
                                    1, {rt::Variant(QString::number(shared))}) != 1)
            rt::raise(rt::errCancelled, where, QStringLiteral("Request cancelled"));
    }

    // 6. The copy list.
    QStringList copyList;
    {
        // CopyOrder decides both which objects are loaded and in what order; objects without a
        // value are left out. The order also shows after a failure, since the tables before the
        // failing one are the ones loaded whole.
        const auto rs = work->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_DBObjects WHERE CopyOrder IS NOT NULL ORDER BY CopyOrder ASC"),
                                            dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            copyList << loadText(rs->value(QStringLiteral("dbObject")));
        rs->Close();
    }
    if (copyList.isEmpty())
        rt::raise(8787, where, QStringLiteral("None of the database objects has CopyOrder property set up"));

    // 7. Rows before.
    Proc::WriteLog(QStringLiteral("Checking number of records in imported table ") + sourceMain);
    // Counts the key column, so rows with a null key are not included. The summary compares this
    // figure with the number of rows added.
    const qint64 sourceCount = loadCount(source, QStringLiteral("SELECT Count(") + loadJetName(sourceMain == main ? main : QStringLiteral("Customer")) +
                                                     QStringLiteral(") FROM ") + loadJetName(sourceMain));
    // Must be taken before the first import: the summary works out the rows added as the count
    // after the load minus this one.
    const qint64 before = loadCount(work, QStringLiteral("SELECT Count(*) FROM ") + mainSql);

    // 8. Table by table. The system's own tables never travel (accounts, passwords, filters, menus):
    // only the users' own reports do, below. Each table is written in batches, each whole (so that
    // other stations write between them): a failure, a stop or a kill keeps the tables loaded before
    // and the batches written of the one being loaded, and the same load run again finds their rows
    // by their keys, adding none twice.
    long updated = 0;
    // loaded grows only after ImportTable has returned, while loading is set before the call, so
    // the error text can tell the tables that are complete from the one that stopped.
    QStringList loaded;
    QString loading;
    try {
        for (const QString& name : copyList) {
            if (name.startsWith(QLatin1String("ZuRez_"), Qt::CaseInsensitive)) {
                Proc::WriteLog(QStringLiteral("Not loading system table ") + name);
                continue;
            }
            const bool isMain = same(name, main);
            loading = name;
            // A table the source has is loaded under its own name. The main table, when the source
            // lacks it by that name, is taken from Customer. Any other missing table is skipped
            // and does not appear among those loaded.
            if (!loadSourceTable(source, name).isEmpty())
                ImportTable(source, name);
            else if (isMain && same(sourceMain, QStringLiteral("Customer")))
                ImportTable(source, main, QString(), QStringLiteral("Customer"));
            else
                continue;
            loaded << name;
            // Read right after the main table, because the next ImportTable sets the counter back
            // to 0.
            if (isMain)
                updated = UpdatedCount();
        }
    } catch (const rt::RuntimeError& e) {
        // A cancel by the user passes on unchanged and does not get the text about a load that
        // stopped.
        if (e.number() == rt::errCancelled)
            throw;
        // What was stored is said, and how to go on.
        QString text = QX_Lib2::FormatString(QStringLiteral("The load stopped while loading %s1: %s2 of its rows were stored (added or "
                                                            "overwritten), the rest were not."),
                                             {rt::Variant(loading), rt::Variant(QString::number(g_loadStored))});
        if (!loaded.isEmpty())
            text += QLatin1Char(' ') + QX_Lib2::FormatString(QStringLiteral("The tables before it were loaded whole: %s1."),
                                                            {rt::Variant(loaded.join(QStringLiteral(", ")))});
        Proc::WriteLog(text);
        LoadStop::Raise(e, text, QX_Lib2::FormatString(QStringLiteral("the file")),
                        QX_Lib2::FormatString(QStringLiteral("the rows stored are found by their keys, not added twice.")));
    }

    // 9. The users' own reports.
    g_loadReportsKept = 0;
    const DB_ObjectPtr menus = RecordValues::dbObject(QStringLiteral("ZuRez_Menus"));
    // Runs only when the menu object lists the IsUserReport column, which the import's conditions
    // name. It stands inside tryRun because the data tables are stored by now: a failure with the
    // reports must not make the entire load look failed.
    if (menus && loadIndexOf(loadObjectFields(menus), QStringLiteral("IsUserReport")) >= 0)
        rt::tryRun([&] { ImportTable(source, QStringLiteral("ZuRez_Menus"), QStringLiteral("IsUserReport<>0")); });

    // 10. The summary.
    const qint64 after = loadCount(work, QStringLiteral("SELECT Count(*) FROM ") + mainSql);
    // With 100 source rows and counts of 40 before and 110 after, 70 were added and 30 had keys
    // that existed here. If 12 of those were overwritten, the summary gives 18 as ignored.
    const qint64 added = after - before;
    QString summary = QString::number(sourceCount) + QLatin1Char(' ') + lower + QStringLiteral(" record(s) have been processed") + kLoadCrLf;
    if (added == sourceCount)
        summary += QStringLiteral("All records were added as new ") + lower + QLatin1Char('.');
    else
        summary += QStringLiteral("Only ") + QString::number(added) + QStringLiteral(" records were added to the database, ") +
                   QString::number(sourceCount - added) + QStringLiteral(" records duplicated already existing ") + lower +
                   QStringLiteral(" numbers.") + kLoadCrLf + QString::number(updated) +
                   QStringLiteral(" records were overwritten from imported database, the rest (") +
                   QString::number(sourceCount - added - updated) + QStringLiteral(") were ignored");
    if (userReports > 0) {
        summary += kLoadCrLf + QX_Lib2::FormatString(QStringLiteral("Also imported %s1 custom views and reports"),
                                                     {rt::Variant(QString::number(g_loadReportsKept))});
        summary += kLoadCrLf + QStringLiteral("Because the source database contains extra fields, ") + kLoadCrLf +
                   QStringLiteral("some of the copied report may not work");
    }
    loadSend(QStringLiteral("cmdAlert"), summary);
}

// ---- Loads of a workbook file ----------------------------------------------------------------------

namespace {
// Keeps the path after the clsSheetLoad object of a load is gone, so that LastErrorCopy can return
// it later.
QString g_loadErrorCopy;

// Whether the open database is a replica, as the record editors read it once from "IsReplica".
bool loadIsReplica()
{
    auto& state = LibraryState::instance();
    // The parameter is read once and the answer kept in LibraryState; later calls use the kept
    // value while it is not Unknown. A missing parameter counts as not a replica.
    if (state.ReplicaMode == LibraryState::Replica::Unknown) {
        const rt::Variant v = modGlobals::GetParameter(QStringLiteral("IsReplica"));
        const bool yes = RecordValues::hasValue(v) && same(v.toString(), QStringLiteral("Yes"));
        state.ReplicaMode = yes ? LibraryState::Replica::Yes : LibraryState::Replica::No;
    }
    return state.ReplicaMode == LibraryState::Replica::Yes;
}
}  // namespace

bool modLoad::ReadFromExcel(const std::shared_ptr<QX_IAppObject>& editor, std::int32_t& rowsRead, std::int32_t headingRow,
                            std::int32_t& errorCount)
{
    // Chooses the workbook and leaves the work to clsSheetLoad. The caller must bring an editor
    // that is already bound, and gets false back when the user declined to go on with missing
    // columns.
    const QString where = QStringLiteral("modLoad::ReadFromExcel");
    // Cleared before the first step that can raise, so that after a cancelled or failed load
    // LastErrorCopy does not return the copy of an earlier one.
    g_loadErrorCopy.clear();
    // A replica adds no records: every row would fail.
    if (loadIsReplica())
        rt::raise(18503, where, QStringLiteral("Adding records not allowed"));

    const QString last = Proc::ReadIni(QStringLiteral("LoadWorkbook")).trimmed();
    loadStatus(QString());
    rt::FileDialogRequest request;
    request.title = QStringLiteral("Open workbook");
    request.filter = QStringLiteral("Excel workbooks (*.xlsx)|*.xlsx");
    request.fileName = last.isEmpty() ? QStringLiteral("*.xlsx") : QFileInfo(last).fileName();
    request.initialDir = last.isEmpty() ? QString() : QFileInfo(last).absolutePath();
    const QStringList chosen = rt::HostServices::fileDialog().choose(request);
    if (chosen.isEmpty() || chosen.first().trimmed().isEmpty())
        rt::raise(rt::errDialogCancel, where, QStringLiteral("Cancel was selected."));
    const QString workbook = chosen.first();
    // Saved before the load starts, so the dialog offers the same workbook again after a load that
    // failed, as when its cells have been corrected.
    Proc::WriteIni(QStringLiteral("LoadWorkbook"), workbook);

    clsSheetLoad load;
    const bool ran = load.Load(workbook, editor, rowsRead, headingRow, errorCount);
    // Reached only when Load returns; if it raises, the path stays empty.
    g_loadErrorCopy = load.ErrorCopy();
    return ran;
}

QString modLoad::LastErrorCopy() { return g_loadErrorCopy; }

}  // namespace Clientbook

// ---- Loaders of the mail store's records ------------------------------------------------------------

#include "contacts/records/clsLoadComm.h"
#include "contacts/records/clsLoadCustomer.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/expr/OP_Description.h"

namespace Clientbook {

std::shared_ptr<QX_IRecordset> modLoad::BindingRecordSet(const DB_ObjectPtr& object, const QString& source)
{
    // Opens a record set that has the object's fields but no rows, so that a loader can bind to
    // the structure without reading the table. The source argument names the caller in any error
    // raised here.
    const auto database = QX_LibGlobals::DB_Database();
    if (!database)
        rt::raise(rt::errObjectNotSet, source, QStringLiteral("No database open"));
    if (!object)
        rt::raise(rt::errObjectNotSet, source, QStringLiteral("No database object"));
    // Stays the object itself when it is neither a table nor a view, or when it cannot be turned
    // into a query; it is then opened as it is.
    DB_ObjectPtr opened = object;
    const QString kind = object->className();
    if (same(kind, QStringLiteral("DB_Table")) || same(kind, QStringLiteral("DB_View")))
        if (const auto query = std::dynamic_pointer_cast<DB_Query>(database->toDBObject(object, QStringLiteral("DB_Query"), QString()))) {
            // A new query is built, so the converted one is not changed. It takes the original's
            // fields, and the condition 1=2 is added at the end of the statement, which therefore
            // must not already end in a WHERE clause of its own.
            auto empty = DB_Query::create();
            empty->setFields(object->Fields());
            empty->setSql(query->sql() + QStringLiteral(" WHERE 1=2"));
            opened = empty;
        }
    const auto rs = std::dynamic_pointer_cast<QX_IRecordset>(database->OpenRecordSet(opened, QStringLiteral("QX_RecordSet")));
    if (!rs)
        rt::raise(rt::errObjectNotSet, source, QStringLiteral("No record set"));
    return rs;
}

std::shared_ptr<clsLoadCustomer> modLoad::CreateCustomerLoader()
{
    // A database without a configured main entity falls back to the name Customer, which must then
    // exist as a database object or error 18788 is raised.
    QString main = LibraryState::instance().MainEntity;
    if (main.trimmed().isEmpty())
        main = QStringLiteral("Customer");
    const DB_ObjectPtr object = RecordValues::dbObject(main);
    if (!object)
        rt::raise(18788, QStringLiteral("modLoad::CreateCustomerLoader"),
                  QStringLiteral("This database is not configured to load and store ") + main + QStringLiteral(" details"));
    auto loader = clsLoadCustomer::create();
    // The loader is returned already bound to a new description, an empty expression list and the
    // empty record set, so the caller need not bind it again.
    loader->Bind(OP_Description::create(), OP_Expressions::create(), BindingRecordSet(object, QStringLiteral("modLoad::CreateCustomerLoader")));
    return loader;
}

std::shared_ptr<clsLoadComm> modLoad::CreateCommLoader()
{
    // Works like CreateCustomerLoader, but the object name is fixed: Communication does not depend
    // on the configured main entity.
    const DB_ObjectPtr object = RecordValues::dbObject(QStringLiteral("Communication"));
    if (!object)
        rt::raise(18788, QStringLiteral("modLoad::CreateCommLoader"),
                  QStringLiteral("This database is not configured to load and store Communication details"));
    auto loader = clsLoadComm::create();
    loader->Bind(OP_Description::create(), OP_Expressions::create(), BindingRecordSet(object, QStringLiteral("modLoad::CreateCommLoader")));
    return loader;
}

}  // namespace Clientbook
