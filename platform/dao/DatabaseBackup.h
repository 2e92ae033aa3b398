// A consistent copy of a database file, made with SQLite's online backup while other connections (of
// this program or of other running copies) may be writing to it. The copy is written into a new file
// page by page, a few hundred pages per step; after each step the caller's progress routine runs and
// may stop the copy by raising an error (the user's stop, 18000).
//
// The source is read within one read transaction when it is in write-ahead-log mode (a snapshot that
// writers do not disturb); in rollback-journal mode writers may commit between steps, which restarts
// the copy, and after a few restarts the rest is copied in one step. Either way the copy holds exactly
// the rows of one committed state. The new file uses a rollback journal whatever the source uses, so it
// is complete in itself, is its owner's alone (mode 0600) from before its first page, and its planner
// statistics are gathered afresh for the rows it holds.
#pragma once

#include <QString>
#include <functional>

namespace dao {

class DatabaseBackup {
public:
    // copied and total pages after each step.
    using Progress = std::function<void(qint64 copied, qint64 total)>;

    static constexpr int kPagesPerStep = 256;

    // Copies the database file source into target, which must not exist (3204). 3024 when source is
    // missing, 3343 when it is not a database file, 3218 when it stays locked beyond the busy timeout.
    // On any failure, and when progress raises, target is removed and the error comes out of Copy.
    static void Copy(const QString& source, const QString& target, const Progress& progress = {},
                     int pagesPerStep = kPagesPerStep);
};

}  // namespace dao
