// Program-file updates distributed through the database: when the database's LastClientUpdate
// parameter is newer than this installation's, the user is asked, the newer rows of
// ZuRez_ProgramFiles are written into the program folder's Update folder, the installation's date is
// advanced and 18300 asks for a restart (the shell moves the files into place before loading any
// library). A failed write removes every partly written update and leaves the date unchanged.
//
// Each file is written under a hidden partial name, flushed to the disk and renamed; after the last
// one a manifest (one line per file: SHA-256 in hex, size in bytes, name) is written the same way.
// The shell installs only files that match their manifest line, so a kill or a full disk during the
// download never installs a truncated file.
#pragma once

#include <QString>

class ProgramFileUpdater {
public:
    // Bytes read from the database and written per step; the user's Cancel acts between steps.
    static constexpr long ChunkSize = 512000;
    // The manifest's name in the Update folder; the shell reads it under the same name.
    static inline const QString ManifestName = QStringLiteral("Update.manifest");

    // Returns normally when nothing is to be done; otherwise ends with 18000 (declined), 18300 (files
    // written, restart needed) or the failure of a write.
    static void CheckUpdates();

    // True for a plain file name: no folder part, not "." or "..", no control characters. A row whose
    // name would reach outside the Update folder is refused.
    static bool isPlainFileName(const QString& name);
    // Where a file is written before it is complete: hidden, and never taken for a program file.
    static QString partialName(const QString& updateFolder, const QString& fileName);
};
