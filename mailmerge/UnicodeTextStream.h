// A text file being written as UTF-16 little-endian with a byte order mark, as the scripting runtime's
// Unicode text stream wrote it. Made by FileSystemObject::CreateTextFile.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace CBkMailMerge {

class UnicodeTextStream {
public:
    // Takes over an open descriptor; the byte order mark is written at once.
    explicit UnicodeTextStream(int fd, QString path);
    ~UnicodeTextStream();
    UnicodeTextStream(const UnicodeTextStream&) = delete;
    UnicodeTextStream& operator=(const UnicodeTextStream&) = delete;

    void Write(const QString& text);
    // The text followed by CR LF.
    void WriteLine(const QString& text);
    // Writes what is pending and closes the file; raises 75 when the data cannot be written. Closing a
    // closed stream does nothing.
    void Close();
    const QString& Path() const { return path_; }

private:
    void flush();
    int fd_ = -1;
    QString path_;
    QByteArray pending_;
};

using UnicodeTextStreamPtr = std::shared_ptr<UnicodeTextStream>;

}  // namespace CBkMailMerge
