/*
 * Builds one entry of the error list and supplies the fixed texts that belong to the layer's error
 * numbers. An entry is plain data, set in its constructor; the other functions are static and keep
 * no state. A failed write can be classified by isDiskFull and then worded by diskFullText. The
 * note about an undone transaction is both written and recognised through undoneText, so the two
 * sides cannot drift apart.
 */
#include "platform/dao/Error.h"
#include "platform/dao/DaoConstants.h"
#include <cerrno>
#include <sqlite3.h>

namespace dao {

Error::Error(int number, QString description, QString source, QString sqlState)
    : number_(number), description_(std::move(description)), source_(std::move(source)), sqlState_(std::move(sqlState))
{
}

// Masking with 0xff reduces an extended result code to its primary one: SQLITE_IOERR_WRITE is 778,
// and 778 & 0xff gives 10, SQLITE_IOERR. An I/O error alone may have other causes, so it counts as
// a full disk when errno is ENOSPC or EDQUOT. The errno passed in must have been saved right after
// the failed call, before another call could change it.
bool Error::isDiskFull(int sqliteCode, int sysErrno)
{
    return (sqliteCode & 0xff) == SQLITE_FULL || ((sqliteCode & 0xff) == SQLITE_IOERR && (sysErrno == ENOSPC || sysErrno == EDQUOT));
}

QString Error::diskFullText(const QStringList& files)
{
    return files.isEmpty() ? QStringLiteral("Not enough space on disk (the disk is full).")
                           : QStringLiteral("Not enough space on disk to write %1 (the disk is full).").arg(files.join(QStringLiteral(" or ")));
}

// The leading space lets this text be appended straight to a finished sentence; causeOf compares
// it whole, space included.
QString Error::undoneText() { return QStringLiteral(" The transaction was undone: nothing of it was written."); }

// Cuts the note off by its length when the description ends with exactly that text; a description
// without it comes back unchanged, so callers need not test first.
QString Error::causeOf(const QString& description)
{
    return description.endsWith(undoneText()) ? description.chopped(undoneText().size()) : description;
}

// A number that is not listed gives an empty string instead of a general message, so a caller can
// test for that and use a text of its own.
QString Error::standardText(int number)
{
    switch (number) {
    case errReserved: return QStringLiteral("Reserved error; there is no message for this error.");
    case errInvalidArgument: return QStringLiteral("Invalid argument.");
    case errTooManyTransactions: return QStringLiteral("Could not start transaction; too many transactions already nested.");
    case errTableExists: return QStringLiteral("Table already exists.");
    case errObjectNotFound: return QStringLiteral("The database engine could not find the object.");
    case errUpdateWithoutEdit: return QStringLiteral("Update or CancelUpdate without AddNew or Edit.");
    case errNoCurrentRecord: return QStringLiteral("No current record.");
    case errDuplicateKey: return QStringLiteral("The changes you requested to the table were not successful because they would create duplicate values in the index, primary key, or relationship.");
    case errFileNotFound: return QStringLiteral("Could not find file.");
    case errDiskFull: return QStringLiteral("Not enough space on disk.");
    case errReadOnly: return QStringLiteral("Cannot update. Database or object is read-only.");
    case errNoTransaction: return QStringLiteral("You tried to commit or rollback a transaction without first beginning a transaction.");
    case errCancelled: return QStringLiteral("Operation canceled by user.");
    case errTooFewParameters: return QStringLiteral("Too few parameters.");
    case errTableNotFound: return QStringLiteral("The database engine cannot find the input table or query.");
    case errFieldNotFound: return QStringLiteral("Item not found in this collection.");
    case errExtraCharacters: return QStringLiteral("Characters found after end of SQL statement.");
    case errFieldTooSmall: return QStringLiteral("The field is too small to accept the amount of data you attempted to add.");
    case errFieldNotUpdatable: return QStringLiteral("Field cannot be updated.");
    case errOdbcCallFailed: return QStringLiteral("ODBC--call failed.");
    case errOdbcConnectFailed: return QStringLiteral("ODBC--connection failed.");
    case errRecordDeleted: return QStringLiteral("Record is deleted.");
    case errInstallableIsam: return QStringLiteral("Could not find installable ISAM.");
    case errDatabaseExists: return QStringLiteral("Database already exists.");
    case errDataChanged:
        return QStringLiteral("The Microsoft Jet database engine stopped the process because you and another user are "
                              "attempting to change the same data at the same time.");
    case errLocked: return QStringLiteral("Could not update; currently locked.");
    case errNotSupported: return QStringLiteral("Operation is not supported for this type of object.");
    case errNoFields: return QStringLiteral("No field defined--cannot append TableDef or Index.");
    case errIndexExists: return QStringLiteral("Index already exists.");
    case errRequired: return QStringLiteral("You must enter a value in the field.");
    case errValidation: return QStringLiteral("One or more values are prohibited by the validation rule.");
    case errUnrecognisedFormat: return QStringLiteral("Unrecognized database format.");
    case errNameExists: return QStringLiteral("Cannot append. An object with that name already exists in the collection.");
    case errObjectInvalid: return QStringLiteral("Object invalid or no longer set.");
    case errTypeMismatch: return QStringLiteral("Data type mismatch in criteria expression.");
    default: return QString();
    }
}

}  // namespace dao
