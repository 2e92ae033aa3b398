// One text file opened by name for writing or for reading, owned until the object ends. The exports
// write whole lines through it; readers take the file line by line, split at carriage returns, CR LF
// and line feeds. Text is UTF-8; bytes that are not UTF-8 are read as Windows-1252 (rt::TextStream's
// rule). A byte-order mark at the start is no character.
#pragma once

#include "platform/runtime/Object.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

class QFile;

namespace Clientbook {

class QX_File : public rt::Object {
public:
    static std::shared_ptr<QX_File> create() { return std::make_shared<QX_File>(); }
    QX_File() = default;
    QX_File(const QX_File&) = delete;
    QX_File& operator=(const QX_File&) = delete;
    // Closes the file it holds, ignoring a failure.
    ~QX_File() override;

    std::int16_t fn = 0;       // the file number of the open file; 0 when none
    QString fileName;          // the name given to OpenFile
    std::int32_t lineNo = 0;   // lines returned by GetNextLine since OpenFile

    // Mode "Input" or "Output", without regard to case; any other mode opens nothing. A file held
    // before is closed first. Input: a failure raises 53 (no such file), 70 (permission) or 75.
    // Output: the file is created or emptied and held under an exclusive advisory lock, so that two
    // writers never share it; a lock held elsewhere, a permission or read-only failure raises 18667
    // "File <name> is being used by another program or machine.", any other failure its number plus
    // 18000 with "Could not open <name>: <text>".
    void OpenFile(const QString& pFileName, const QString& Mode);
    // The next line, without its end. Past the end of the file an empty text.
    QString GetNextLine();
    // True when every line of the file has been returned.
    bool Eof() const;

    // Writes the text and a CR LF. A failure (a full disk) raises 18061 or 18057 with the file's name.
    void WriteLine(const QString& text);
    // Flushes and closes; a failure raises as WriteLine does. Nothing when no file is open.
    void Close();

    // The text of one line's bytes: UTF-8, each byte of an invalid sequence as Windows-1252.
    static QString DecodeLine(const QByteArray& bytes);

    QString className() const override { return QStringLiteral("QX_File"); }
    const rt::MemberTable* memberTable() const override;

private:
    void release();
    [[noreturn]] void raiseWriteFailure(int err) const;

    void flushBuffer();

    std::unique_ptr<QFile> file_;   // reading
    int fd_ = -1;                   // writing, under the lock
    QByteArray buffer_;             // lines not yet written
    bool writing_ = false;
    QString current_;       // the physical line last read
    int position_ = 1;      // 1-based start of the next line in current_
};

}  // namespace Clientbook
