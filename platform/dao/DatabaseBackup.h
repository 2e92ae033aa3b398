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
//
// The pages go into a partial copy beside the target, a hidden file named after it
// (".<target's name>.partial-XXXXXX", with its journal), which takes the target's name only when it is
// complete: a copy that fails or is stopped removes it, and one whose program was killed leaves it
// for the next copy into that target to remove. A running copy holds a lock on its partial file (an
// open-file-description lock on its first byte, which SQLite never locks, so it lasts whatever SQLite
// opens and closes); a partial file whose lock nobody holds belongs to no running copy.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace dao {

class DatabaseBackup {
public:
    // copied and total pages after each step.
    using Progress = std::function<void(qint64 copied, qint64 total)>;
    // What the caller writes into the complete copy (the path of the partial file) before it takes the
    // target's name; raising stops the copy as a failure does.
    using Finish = std::function<void(const QString& partial)>;

    static constexpr int kPagesPerStep = 256;

    // Copies the database file source into target, which must not exist (3204). 3024 when source is
    // missing, 3343 when it is not a database file, 3218 when it stays locked beyond the busy timeout.
    // On any failure, and when progress raises, nothing is left behind and the error comes out of Copy.
    static void Copy(const QString& source, const QString& target, const Progress& progress = {},
                     int pagesPerStep = kPagesPerStep);
    // The same into target whether it exists or not: the complete copy, after finish, replaces it in one
    // rename (75 "Path/File access error: " and the target when that fails); until then target stays as
    // it was.
    static void CopyOver(const QString& source, const QString& target, const Progress& progress = {}, const Finish& finish = {},
                         int pagesPerStep = kPagesPerStep);

    // The partial copies beside target, with their journals, that no running copy holds: what copies
    // killed before they ended left there (also those of the earlier form ".<name>.XXXXXX" that are
    // database files or their journals, an hour after their last change). Removed at the start of
    // every copy; returns the names removed.
    static QStringList RemoveStalePartials(const QString& target);
};

}  // namespace dao
