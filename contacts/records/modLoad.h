// Copies of the open database and loads from other databases of the system: a full backup or a
// replica written through SQLite's online backup (a consistent copy while others write), the schema
// change command that backs the database up before the structure engine runs, and the load of another
// database file (a replica edited elsewhere, a database of another station) table by table.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace dao {
class Database;
}
class DB_Object;
class QX_IAppObject;
class QX_IRecordset;

namespace Clientbook {

class clsLoadComm;
class clsLoadCustomer;

class modLoad {
public:
    enum : std::int16_t { FullBackup = 1, ReplicaBackup = 2 };

    // Asks for the target file and writes the open database into it, marked with "ReplicationTime" and
    // "IsReplica". The file is written beside the target and renamed over it only when complete: a
    // stop or a failure leaves an earlier file of that name as it was. 19899 without the work file's
    // link of ZuRez_Fields; 19812 on a server that cannot export, and at once on kinds that have no copy.
    // Gives the file written.
    static QString BackupDatabase(std::int16_t kind);
    // Full backup or replica (asked only with one station, station 0 and no replica), then the result.
    static void SaveIntoNorvane();
    // Tells the user that the backup (or replica) was made and which file holds it.
    static void ReportBackup(std::int16_t kind, const QString& file);
    // The schema change command: backup (or the server's question), designer fields made visible when
    // needed, the structure engine by name, 17300 with its error texts, and the re-opening.
    static void AlterDatabase();

    // Loads another database file of the system into the open one, table by table, and reports through
    // "cmdAlert"; a fault says what was stored (the tables loaded before, the rows of the one it stopped in).
    static void LoadFromNorvane();
    // Loads one table of source into the table of the database object targetName: its rows staged in a
    // temporary table (no lock of the file), then missing rows inserted and matching rows (by the
    // object's first unique key) overwritten where the source's copy was modified later, in timed
    // batches each whole; the key allocation starts above the highest key of both first. condition
    // filters the source rows; sourceTable names the source's table when it differs. 18701 without the
    // object, 18702 without a shared column.
    static void ImportTable(const std::shared_ptr<dao::Database>& source, const QString& targetName,
                            const QString& condition = QString(), const QString& sourceTable = QString());
    // Target rows the last ImportTable overwrote.
    static long UpdatedCount();

    // ---- Loads of a workbook file (.xlsx) into a record editor
    // The user chooses the workbook (the last choice kept in the library's ini key "LoadWorkbook"); its
    // active sheet is loaded into the editor, already bound by the caller (clsSheetLoad): headings in
    // row headingRow, one record per data row, the failed cells and rows marked in an annotated copy.
    // rowsRead and errorCount: the data rows scanned and the rows that failed. False when the user
    // declined to go on with missing columns (nothing loaded, the counts untouched). Raises 18503 in a
    // replica before anything is read, the dialog's silent cancel, and 18200 around the reader's text.
    static bool ReadFromExcel(const std::shared_ptr<QX_IAppObject>& editor, std::int32_t& rowsRead, std::int32_t headingRow,
                              std::int32_t& errorCount);
    // The annotated copy the last ReadFromExcel wrote; empty when it wrote none.
    static QString LastErrorCopy();

    // The application database file: the file the work database's table ZuRez_Fields links to.
    static QString ApplicationDatabaseFile();
    // True for the commands a user report may run: the read-only view commands.
    static bool IsViewCommand(const QString& command);
    // True when the two names are one file (canonical paths, names differing in case being different
    // files; the same file reached through another link counts too).
    static bool SameFile(const QString& a, const QString& b);

    // The record set a load binds its editor to: the object's members and fields, without its rows
    // when it is a table or a view, so that no read of the file stays open behind the editor while
    // the load runs (an open read keeps another station's commit waiting, and its write lock asked
    // for meanwhile could not be had). Another kind of object is opened whole.
    static std::shared_ptr<QX_IRecordset> BindingRecordSet(const std::shared_ptr<DB_Object>& object, const QString& source);

    // Loaders of the mail store's records, each bound to a new empty description and field list and
    // a binding record set on its database object: rows of the main entity (18788 when the
    // dictionary has no database object of that name) and communications.
    static std::shared_ptr<clsLoadCustomer> CreateCustomerLoader();
    static std::shared_ptr<clsLoadComm> CreateCommLoader();
};

}  // namespace Clientbook
