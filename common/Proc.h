// The utility module every library carries: tokens, text, blank test, collections, file names,
// settings, environment, log and desktop opening.
//
// The module is a static library linked into each deliverable with hidden visibility, so every
// library has its own copy of the module state (application name, program folder, log path).
// Where the libraries' copies behave differently, the caller says which behaviour it wants
// (`Flavour`, or the data library's overload of GetToken).
//
// Texts are 1-based: a position counts characters from 1, and one past the last character is the end.
#pragma once

#include "platform/runtime/Collection.h"
#include "platform/runtime/Variant.h"
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace Proc {

// Which library's behaviour a routine follows where the copies differ.
enum class Flavour {
    Framework,    // Orvo2 and the application libraries
    DataLibrary,  // Zant_Lib
    Contacts,     // Clientbook: its own forms of the blank test and the token reader
};

// ---- Module state ----------------------------------------------------------------------------------
// Set by the framework's start-up (the data library sets its own library name and folder) before any
// ini access or log line.
void setApplicationName(const QString& name);
QString applicationName();
// The program folder, without a trailing separator.
void setProgramFolder(const QString& folder);
QString programFolder();
// The user's data folder of this program, <data home>/Tallybook (its own databases, the own copies of
// the demonstration database and the profile), outside the program folder so that no build replaces
// what it holds. Settings name it "$UserData".
QString UserDataFolder();
// The user's home folder: HOME when it is a full path, else the account's own home folder.
QString HomeFolder();
// The log file of this copy once known; empty until the first WriteLog. Setting it empty makes the
// next WriteLog look it up again (tests).
void setLogPath(const QString& path);
QString logPath();

// ---- Blank test ------------------------------------------------------------------------------------
// Null, Empty, "**BLANK**" (any case), a text of blanks only; the framework also counts a byte array.
// An error value is never blank; an object counts through its default value. The contacts form has no
// special case for byte arrays (one is blank only when its text is) and trims the text before
// comparing it with the marker.
bool IsBlank(const rt::Variant& value, Flavour flavour = Flavour::Framework);

// ---- Tokens ----------------------------------------------------------------------------------------
// Skips blanks, then matches word as a prefix without regard to case; on a match moves pos past it.
// An empty word matches only when nothing but blanks remains (pos unchanged).
bool MatchWord(const QString& text, int& pos, const QString& word);
// Framework reader: a double-quoted string (no escapes) or a run up to one of * , / \ + ( ) ' ; . < > - ? | =
// and the blank.
bool GetToken(const QString& text, int& pos, QString& token);
// The same reader in a library's form: the contacts library also stops at "#".
bool GetToken(const QString& text, int& pos, QString& token, Flavour flavour);
// Data library reader: stops empty means the default set, which adds ":" and "@" to the framework's;
// a stop character at the start is tested before the quote; "" inside quotes stands for one quote.
bool GetToken(const QString& text, int& pos, QString& token, const QString& stops);
// The data library's default stop characters (blank included).
extern const QString DataTokenStops;
// Quoted tokens take backslash escapes and doubled quotes; unquoted ones run up to a stop (any case).
bool GetEscapedToken(const QString& text, int& pos, QString& token, const QString& stops);
// Next field up to separator (any case) from start; start moves past the separator.
bool NextField(const QString& text, int& start, const QString& separator, QString& field);

// ---- Text ------------------------------------------------------------------------------------------
// Every occurrence, found without regard to case; the next search starts right after the inserted
// replacement, so "aaa" with "a" -> "aa" gives six letters. An empty find leaves the text unchanged.
QString ReplaceAll(const QString& text, const QString& find, const QString& replacement);
QString Quote(const QString& text, const QString& quote);
QString Unquote(const QString& text);
// Trimmed; when longer than one character and enclosed in the quote character (its first character),
// without the pair and trimmed again.
QString Unquote(const QString& text, const QString& quote);
// Removes every character of code 32 or below from both ends.
QString TrimWhitespace(const QString& text);
QString PadRight(const rt::Variant& value, int width, const QString& fill);
QString StripPunctuation(const QString& text);
void AddToList(QString& list, const QString& item, const QString& separator);
double NullToZero(const rt::Variant& value);
QString WrapText(const QString& text, int width);
// Hard break after 86 characters (framework) or 76 (data library).
QString WrapLongText(const QString& text, Flavour flavour = Flavour::Framework);
// The data library also accepts the named locale time formats "Medium Time", "Long Time", "Short Time".
QString FormatDuration(const rt::Variant& value, const QString& pattern, Flavour flavour = Flavour::Framework);
// Completes a typed date in place (short date, or short date and time); false leaves value as it was.
bool CheckDate(rt::Variant& value, bool dateOnly);
// Reads a literal for a dictionary field (any object publishing "dataType" and "Name") into value,
// which is Null first. The literal starts with "-1" or a token (no token: false). By the field's type:
// 1 a number rounding to 0 gives 0, to -1 or 1 gives 1, "False"/"No" 0, "True"/"Yes" 1 (else 13344);
// 3, 4, 6, 7 the token, with "." and a second token when a point follows, as a double (else 13344);
// 8, 22 the whole text completed by CheckDate (text is rewritten), as a date (else 13333); 10, 18 the
// whole text; any other type 12334. Errors carry the source "ScanConstant". True otherwise.
bool ScanConstant(QString& text, const rt::ObjectPtr& field, rt::Variant& value);

// ---- Collections and arrays ------------------------------------------------------------------------
// True when container answers an item for key that is not an empty object reference, or refuses the
// request with 438 or 450; false on any other failure (such as a missing key).
bool ItemExists(const rt::Variant& container, const rt::Variant& key);
// Splits into items[1..ubound] (items.size() - 1 is the upper bound; index 0 is not used), each piece
// unquoted; count gets the index of the last piece stored, or ubound + 1 when the text had more.
void SplitToArray(const QString& text, const QString& separator, QVector<QString>& items, int& count);
// Cut at every separator (its first character) and each piece unquoted. Without a quote character the
// separator is found without regard to case and a piece loses a pair of enclosing double quotes only
// when longer than two characters. With one, a separator between quote characters does not cut (each
// quote character switches inside and outside) and a piece loses a pair of enclosing quote characters.
// An empty text gives one empty item; a trailing separator a trailing empty item.
rt::CollectionPtr SplitToCollection(const QString& text, const QString& separator, const QString& quote = QString());
// The same cut with a quote character, each piece unquoted by the flavour's Unquote: Contacts (as
// above) Unquote(piece, quote); Framework, the form the mail-merge library offers, Unquote(piece), so
// that only a piece longer than two characters loses its enclosing double quotes ("" stays "").
rt::CollectionPtr SplitToCollection(const QString& text, const QString& separator, const QString& quote, Flavour flavour);
// Puts item, without key, before the first element (as the only one into an empty collection).
void InsertFirst(rt::Collection& collection, const rt::Variant& item);
// The values of one row, in field order, each under its field name (keys compare without case).
rt::CollectionPtr RecordToCollection(const QStringList& names, const QVector<rt::Variant>& values);
rt::CollectionPtr JoinCollections(const rt::CollectionPtr& first, const rt::CollectionPtr& second);
rt::CollectionPtr ArrayToCollection(const QVector<rt::Variant>& items);
rt::CollectionPtr ArrayToKeyedCollection(const QVector<rt::Variant>& items);
// Data library: puts item at position in place of the item there.
void ReplaceItem(rt::Collection& collection, int position, const rt::Variant& item);
// A variant holding the given elements as an array from index 0; NewArray: Empty elements 0 to n.
rt::Variant ArrayToVariant(const QVector<rt::Variant>& items);
rt::Variant NewArray(int n);

// ---- File names ("\", "/" and ":" all separate folders) -------------------------------------------
QString RemoveExtension(const QString& path);
QString GetExtension(const QString& path);
QString GetBaseName(const QString& path);
QString GetDirectory(const QString& path);
// A multiple-choice file dialog result (folder NUL name NUL name ...) as full paths joined by ";".
QString ExpandFileNames(const QString& text);
// Sets the access and modification times of an existing file (the creation time cannot be set here);
// 0 when set, -1 otherwise.
int SetFileDates(const QString& path, const rt::Variant& created, const rt::Variant& accessed,
                 const rt::Variant& written, bool isLocal);

// ---- Settings (application name ".INI", section [application name]) ----------------------------
// Two files of the same name: the user's own in the user's data folder (what the user chose) and the
// program folder's (the defaults, shared by every user, read and never written).
// The whole value, however long, from the user's file when it holds the key, else from the program
// folder's; "$AppPath" (any case) becomes the program folder, "$UserData" the user's data folder. A
// blank section reads the section named after the application.
QString ReadIni(const QString& key, const QString& section = QString());
// The program folder's settings file of this copy: the program folder, the application name and ".INI".
QString IniFile();
// The user's own settings file of this copy: the user's data folder, the application name and ".INI".
QString UserIniFile();
// The file ReadIni takes the key from: the user's file when it holds the key, else the program folder's.
QString IniFileHolding(const QString& key, const QString& section = QString());
// Writes into the user's own file, section of this copy's application or of the named application (the
// contacts library writes the key the framework reads at start under the framework's name). Nothing is
// written when the program folder's default already gives the value and the user's file lacks the key.
void WriteIni(const QString& key, const QString& value, const QString& application = QString());

// ---- Text files ------------------------------------------------------------------------------------
// The text with the suffix appended unless it already ends with it (compared without case).
QString EnsureSuffix(const QString& text, const QString& suffix);
// Creates the file anew (owner-only access for a new file) as UTF-16 little-endian text with a byte
// order mark and writes the text exactly. Raises 76 for a missing folder, 70 when the file may not be
// written, 75 for other failures.
void WriteTextFile(const QString& path, const QString& text);
// The text as UTF-16 little-endian bytes with a byte order mark.
QByteArray Utf16FileBytes(const QString& text);
// Opens path for writing anew, as WriteTextFile does; the open descriptor, or raises as it does.
int CreateFileForWriting(const QString& path);

// ---- Work folder and references ------------------------------------------------------------------
// The per-user folder for work files: TEMP, else TMP, else the system's temporary folder, with the
// folder "orvo-" + the user's number below it (made with owner-only access when missing). Empty when
// it cannot be made or is not this user's own real folder (tried then names the folder).
QString UserWorkFolder(QString* tried = nullptr);
// The existing folder with links resolved, ending with "/"; empty when it does not exist.
QString CanonicalFolder(const QString& folder);
// True when the existing file (a canonical path) lies inside the folder (links and ".." resolved).
bool IsInsideFolder(const QString& canonicalFile, const QString& folder);

// ---- Lookups ---------------------------------------------------------------------------------------
// The statement "Select field from table", with " where condition" only when the condition is not
// blank. The module has no database: the caller runs it.
QString LookupSql(const QString& field, const QString& table, const QString& condition);
// The first column of the first row that readFirst answers for LookupSql's statement (Null: no row).
rt::Variant LookupValue(const std::function<rt::Variant(const QString& sql)>& readFirst, const QString& field,
                        const QString& table, const QString& condition);

// ---- File copy with progress -----------------------------------------------------------------------
// Told after each full block of at least 1000 bytes how many bytes of how many are copied; it may stop
// the copy by raising (18000 for the user's stop).
using CopyProgress = std::function<void(qint64 copied, qint64 total)>;
// Copies source to target in blocks of 10000 bytes. The copy goes to a temporary file beside the
// target, which replaces the target only once complete: a failed or stopped copy keeps the old target
// and leaves no partial file. Errors are raised again with their number (53 source missing, 75 path
// or access error).
void CopyFileWithProgress(const QString& source, const QString& target, const CopyProgress& progress);

// ---- Environment -----------------------------------------------------------------------------------
QString GetEnvVar(const QString& name);  // whole value; "" when missing
QString GetLoginName();
// The old platform identifier: 2 (the NT family) here, so IsWin9x is always false.
int GetPlatformId();
bool IsWin9x();

// ---- Log -------------------------------------------------------------------------------------------
// Creates every missing folder of an absolute path with owner-only access; true when the last one is
// a real folder (not a link).
bool MakePrivateFolder(const QString& folder);
// The access of a new file of the user's data (a database, a backup, the settings) in folder: the
// owner's alone (0600), or the owner's and the group's (0660) in a folder the user shares with a
// group (its group may write in it, others may not).
int NewFileMode(const QString& folder);
// Gives a file the access NewFileMode answers for its folder; false when that fails.
bool MakeFilePrivate(const QString& path);
// The user's own copy of a file the program ships (the demonstration database), made once: when copy
// is missing, source is copied into a partial file beside it (private folders made on the way) that
// takes copy's name only when whole, and becomes the user's alone. An existing copy is never touched.
// True when copy exists afterwards; otherwise why (when given) tells the cause, naming the file or
// folder ("... is a file, not a folder", "cannot write ...: No space left on device").
bool MakeOwnCopy(const QString& source, const QString& copy, QString* why = nullptr);
// (Tests inject failures of its steps through rt::CopyFault.)
// Appends "hh:nn:ss text" to the process log named by LogFileXX; never fails towards the caller.
// When the variable is unset, this copy starts a fresh default log, named after its application name
// (the data library sets its own library name), in the user's state folder, and publishes it.
void WriteLog(const QString& text);
// The default log file of this copy: <state folder>/<name>/<name>Log.txt, where name is the application
// name (else the program's file name).
QString defaultLogPath();
// The user's state folder: $XDG_STATE_HOME (an absolute path), else ~/.local/state.
QString StateFolder();

// ---- Desktop opening (through the host's desktop-open service) --------------------------------------
// Results follow the old shell's convention: above 32 is success.
constexpr int ShellOk = 33;
constexpr int ShellNoAssociation = 31;
// Error raised when a document to open is a program or script.
constexpr int errExecutableRefused = 19345;
// True for files that could run code when opened: an executable bit, or a program or script extension.
bool IsExecutableFile(const QString& path);
// Opens a local file or an address through the desktop and returns without waiting for the
// desktop's answer. Where the desktop has no program for it or the program failed, the user is told
// in a message box (logged), when the answer comes, which file could not be opened and the folder
// it is in, or which page; false when that was known before returning.
bool OpenOnDesktop(const QString& pathOrUrl);
// 19344 "File <path> not found." for a missing file; 19345 for a program or script. A file the
// desktop cannot open is told to the user (OpenOnDesktop) and gives ShellNoAssociation when that
// was known before returning.
int OpenDocument(const QString& path);
// Only http, https, mailto and file addresses; 18789 "Web Page could not be opened" otherwise. An
// address the desktop has no program for raises 18788 "Could not find default Internet browser: "
// and the address; one whose program failed 18789 "Web Page could not be opened: " and the address.
// The desktop's answer is not waited for: an answer that comes after the return is reported as a
// late error (rt::reportLate). Answers ShellOk.
int OpenWebPage(const QString& address);
// 15000 "No program associated with file <path>" when the desktop cannot open it; raised when the
// desktop answered before the return, reported late (rt::reportLate) when it answers after.
int RunAssociatedProgram(const QString& path, int windowStyle = 1);

}  // namespace Proc
