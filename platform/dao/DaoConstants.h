// The numbers of the database layer's API, as the old data access objects numbered them.
#pragma once

namespace dao {

// Field type codes.
enum DataType : int {
    dbBoolean = 1,
    dbByte = 2,
    dbInteger = 3,     // 16-bit
    dbLong = 4,        // 32-bit
    dbCurrency = 5,
    dbSingle = 6,
    dbDouble = 7,
    dbDate = 8,
    dbBinary = 9,
    dbText = 10,       // with a size
    dbLongBinary = 11,
    dbMemo = 12,
    dbGUID = 15,
    dbBigInt = 16,
    dbTime = 22,       // a time of day
    dbDateTime = 25,   // a date and time
};

// Record-set types.
enum RecordsetType : int {
    dbOpenTable = 1,
    dbOpenDynaset = 2,
    dbOpenSnapshot = 4,
    dbOpenForwardOnly = 8,
};

// Options of OpenRecordset and Execute.
enum Option : int {
    dbDenyWrite = 1,
    dbReadOnly = 4,
    dbAppendOnly = 8,
    dbSQLPassThrough = 64,
    dbFailOnError = 128,
    dbForwardOnly = 256,
    dbSeeChanges = 512,
    dbRunAsync = 1024,
    dbExecDirect = 2048,
};

// Lock types (accepted; rows are written at Update).
enum LockType : int {
    dbOptimisticValue = 1,
    dbPessimistic = 2,
    dbOptimistic = 3,
    dbReadOnlyLock = 4,
};

// Workspace types.
enum WorkspaceType : int {
    dbUseODBC = 1,
    dbUseJet = 2,
};

// Cursor drivers of an ODBC workspace (accepted, without effect).
enum CursorDriver : int {
    dbUseDefaultCursor = -1,
    dbUseODBCCursor = 1,
    dbUseServerCursor = 2,
    dbUseClientBatchCursor = 3,
    dbUseNoCursor = 4,
};

// Driver prompting of OpenConnection / OpenDatabase on ODBC.
enum DriverPrompt : int {
    dbDriverComplete = 0,
    dbDriverNoPrompt = 1,
    dbDriverPrompt = 2,
    dbDriverCompleteRequired = 3,
};

// Field attributes.
enum FieldAttribute : int {
    dbFixedField = 1,
    dbVariableField = 2,
    dbAutoIncrField = 16,
    dbUpdatableField = 32,
};

// Table-definition attributes.
enum TableDefAttribute : int {
    dbHiddenObject = 1,
    dbSystemObject = -2147483646,
    dbAttachedODBC = 536870912,
    dbAttachedTable = 1073741824,
};

// Edit modes of a record set.
enum EditMode : int {
    dbEditNone = 0,
    dbEditInProgress = 1,
    dbEditAdd = 2,
};

// Engine options (SetOption); accepted and kept.
enum EngineOption : int {
    dbMaxBufferSize = 8,
};

// Error numbers this layer raises.
enum ErrorNumber : int {
    errReserved = 3000,                 // a database failure with no more precise number
    errInvalidArgument = 3001,
    errTooManyTransactions = 3003,
    errTableExists = 3010,
    errObjectNotFound = 3011,
    errUpdateWithoutEdit = 3020,
    errNoCurrentRecord = 3021,
    errDuplicateKey = 3022,
    errFileNotFound = 3024,
    errDiskFull = 3026,                 // the disk (or the user's quota) has no room for the write
    errReadOnly = 3027,
    errNoTransaction = 3034,
    errCancelled = 3059,
    errTooFewParameters = 3061,
    errTableNotFound = 3078,
    errFieldNotFound = 3265,            // Item not found in this collection
    errExtraCharacters = 3142,
    errFieldTooSmall = 3163,
    errFieldNotUpdatable = 3164,
    errOdbcCallFailed = 3146,
    errOdbcConnectFailed = 3151,
    errRecordDeleted = 3167,
    errInstallableIsam = 3170,
    errDataChanged = 3197,              // the row changed since it was read (another station wrote it)
    errDatabaseExists = 3204,
    errLocked = 3218,
    errNotSupported = 3251,
    errNoFields = 3264,
    errIndexExists = 3284,
    errRequired = 3314,
    errValidation = 3317,
    errUnrecognisedFormat = 3343,
    errNameExists = 3367,
    errObjectInvalid = 3420,
    errTypeMismatch = 3464,
};

}  // namespace dao
