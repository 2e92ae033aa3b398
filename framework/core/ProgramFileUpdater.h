// Program-file updates distributed through the database: when the database's LastClientUpdate
// parameter is newer than this installation's, the user is asked, the newer rows of
// ZuRez_ProgramFiles are written into the program folder's Update folder, the installation's date is
// advanced and 18300 asks for a restart (the shell moves the files into place before loading any
// library). A failed write removes every partly written update and leaves the date unchanged.
#pragma once

#include <QString>

class ProgramFileUpdater {
public:
    // Bytes read from the database and written per step; the user's Cancel acts between steps.
    static constexpr long ChunkSize = 512000;

    // Returns normally when nothing is to be done; otherwise ends with 18000 (declined), 18300 (files
    // written, restart needed) or the failure of a write.
    static void CheckUpdates();

    // True for a plain file name: no folder part, not "." or "..", no control characters. A row whose
    // name would reach outside the Update folder is refused.
    static bool isPlainFileName(const QString& name);
};
