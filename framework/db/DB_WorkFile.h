// The work file of a database file: a copy of the empty template named "Temp" + 001..100 + ".tmp" in
// a per-user temporary folder. The name is claimed with an exclusive lock (flock) held for as long as
// this object lives, so that another running copy of the program skips the name instead of deleting
// the file under the first one's work. A name whose file is not locked is a leftover of an ended run
// and is reused: as it stands when it was kept after a clean close of a copy of the same template
// (its links and queries then need no change), else filled with the template again.
#pragma once

#include <QString>
#include <memory>

class DB_WorkFile {
public:
    ~DB_WorkFile();
    DB_WorkFile(const DB_WorkFile&) = delete;
    DB_WorkFile& operator=(const DB_WorkFile&) = delete;

    // Claims the first free name of folder and fills the file with the template's bytes. Raises 13456
    // "Can't find suitable filename for the working file" when every name is held, 53 when the
    // template cannot be read.
    static std::unique_ptr<DB_WorkFile> Claim(const QString& folder, const QString& templatePath);

    // The per-user temporary folder: TEMP, else TMP, else the system's temporary folder, with a
    // folder of this user below it (made with mode 0700 when missing). Raises 75 when it cannot be
    // made or is not this user's own folder.
    static QString DefaultFolder();

    const QString& Path() const { return path_; }
    // Whether the claimed file is a kept one, taken as it stands rather than copied from the template.
    bool Reused() const { return reused_; }

    // Lets the name go and leaves the file, marked as cleanly closed, for the next claim to take as it
    // stands. Call it after the database on the file was closed. Never fails (a file that cannot be
    // marked is deleted instead).
    void Keep();

    // Deletes the file (and the journal files the database engine may have left beside it), then lets
    // the name go. Call it after the database on the file was closed. Never fails.
    void Release();

private:
    DB_WorkFile(QString path, int fd) : path_(std::move(path)), fd_(fd) {}
    QString path_;
    int fd_ = -1;
    QByteArray hash_;  // of the template's bytes, written in the mark of a kept file
    bool reused_ = false;
};
