// A text file read one character at a time, as the old scripting runtime's text stream read it: the
// bytes come in blocks, each block is decoded at once, and the reader hands out UTF-16 characters,
// counting lines by their line feeds.
// A byte-order mark names UTF-8, UTF-16 LE or UTF-16 BE (and is not read as a character). Without
// one, and after a UTF-8 mark, every valid UTF-8 sequence is read as UTF-8 and every other byte as
// Windows-1252 on its own: a file of good UTF-8 lines keeps them even when one line came from an
// older program, and a file in Windows-1252 reads as it always did.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace rt {

class TextStream {
public:
    enum class Charset { Utf8, Utf16LE, Utf16BE };

    ~TextStream();
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;

    // True when path names an existing regular file (links followed); folders, devices and pipes are
    // not files here.
    static bool FileExists(const QString& path);
    // Opens a regular file for reading. Raises the old runtime's numbers with the system's message:
    // 53 when it is missing or not a regular file, 70 when permission is denied, 67 when too many
    // files are open, 75 for any other failure; 57 when reading it fails.
    static std::unique_ptr<TextStream> Open(const QString& path);
    // A stream over bytes held in memory, decoded by the same rules.
    static std::unique_ptr<TextStream> FromBytes(const QByteArray& bytes);
    // A stream over text already decoded (text on the clipboard, say).
    static std::unique_ptr<TextStream> FromText(const QString& text);
    // Bytes without a byte-order mark decoded by the rule above: UTF-8 where it is valid, each other
    // byte as Windows-1252.
    static QString Decode(const QByteArray& bytes);

    Charset charset() const { return charset_; }
    // True when no character is left.
    bool AtEndOfStream() { return pos_ == end_ && !fill(); }
    // The next character; only after AtEndOfStream gave false.
    QChar Read() { return QChar(decoded_[pos_++]); }
    // The characters decoded and not read yet, for a reader that looks at several before it takes
    // them: empty only at the end. Consume(n) then reads the first n of them.
    std::u16string_view Pending()
    {
        if (pos_ == end_ && !fill())
            return {};
        return {decoded_.data() + pos_, end_ - pos_};
    }
    void Consume(std::size_t n) { pos_ += n; }
    // The 1-based number of the line the next character belongs to. The line feeds read are counted
    // when asked for (or before a block is let go), a stretch at a time.
    long long Line() const
    {
        const char16_t* p = decoded_.data();
        line_ += std::count(p + counted_, p + pos_, u'\n');
        counted_ = pos_;
        return line_;
    }

private:
    TextStream() = default;
    void start();                      // reads the byte-order mark
    bool fill();                       // decodes the next block; false at the end of the bytes
    long long readRaw(char* to, long long max);  // -1 never: raises 57 on a read failure
    void setBlockFor(long long totalBytes);  // blocks no larger than the file

    int fd_ = -1;
    QString path_;
    QByteArray memory_;
    long long memoryPos_ = 0;
    Charset charset_ = Charset::Utf8;
    std::vector<char> raw_;            // undecoded bytes carried over plus the last block
    std::size_t rawLen_ = 0;
    bool rawEnd_ = false;              // no more bytes to read
    std::size_t block_ = 0;            // bytes read per block
    std::vector<char16_t> decoded_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    mutable std::size_t counted_ = 0;  // the line feeds before it are in line_
    mutable long long line_ = 1;
};

}  // namespace rt
