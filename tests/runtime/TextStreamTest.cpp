// The buffered text reader: character sets named by a byte-order mark, UTF-8 read character by
// character with stray bytes as Windows-1252, block edges, line numbers, and which paths it opens.
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/TextStream.h"
#include "support/QStringPrinter.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using rt::TextStream;

namespace {

// Feeds the reader bytes, ready text and files, and compares what comes out when it is drained one
// Read at a time. AtEndOfStream is asked before each Read, which also lets an empty input give an
// empty result. The byte tests cover the choice of character set, the fallback for stray bytes and
// characters cut by a block edge; the file test covers which paths may be opened.
QString readAll(TextStream& s)
{
    QString out;
    while (!s.AtEndOfStream())
        out += s.Read();
    return out;
}

// Writes each UTF-16 unit as two bytes in the wanted order. A character outside the basic plane is
// already two units in a QString, so it needs no special case.
QByteArray utf16(const QString& text, bool littleEndian, bool mark)
{
    QByteArray out;
    if (mark)
        out += littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        // The length of 1 is given explicitly because either byte may be zero, as the high byte of
        // ASCII is, and a zero would otherwise end the string.
        out += littleEndian ? QByteArray{&lo, 1} + QByteArray{&hi, 1} : QByteArray{&hi, 1} + QByteArray{&lo, 1};
    }
    return out;
}

}  // namespace

TEST(TextStream, AByteOrderMarkNamesTheCharacterSetAndOtherwiseStrayBytesAreWindows1252)
{
    const QString text = QStringLiteral("Müller;Café €;\U0001F600\r\n");
    // Bytes in Windows-1252 still report Utf8, since the fallback works on single stray bytes and
    // not on the whole input. Some literals are split, as in "a\x81" "b", because a hex escape
    // would swallow the following b as another digit. The odd UTF-16 row passes its length of 5
    // because it holds a zero byte: "a" is read whole, and the single byte left over becomes
    // U+FFFD.
    struct Case {
        const char* name;
        QByteArray bytes;
        TextStream::Charset charset;
        QString expected;
    } cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF" + text.toUtf8(), TextStream::Charset::Utf8, text},
        {"UTF-8 without mark", text.toUtf8(), TextStream::Charset::Utf8, text},
        {"UTF-16 LE with mark", utf16(text, true, true), TextStream::Charset::Utf16LE, text},
        {"UTF-16 BE with mark", utf16(text, false, true), TextStream::Charset::Utf16BE, text},
        {"Windows-1252", "M\xFCller;Caf\xE9 \x80", TextStream::Charset::Utf8, QStringLiteral("Müller;Café €")},
        {"Windows-1252 undefined byte keeps its value", "a\x81" "b", TextStream::Charset::Utf8, QStringLiteral("a\u0081b")},
        {"plain ASCII", "a,b", TextStream::Charset::Utf8, QStringLiteral("a,b")},
        {"empty", "", TextStream::Charset::Utf8, QString()},
        {"a mark alone", "\xEF\xBB\xBF", TextStream::Charset::Utf8, QString()},
        {"UTF-8 mark with a stray byte", "\xEF\xBB\xBF" "a\xFF" "b", TextStream::Charset::Utf8, QStringLiteral("a\u00FFb")},
        {"UTF-16 with an odd last byte", QByteArray("\xFF\xFE" "a\0b", 5), TextStream::Charset::Utf16LE,
         QStringLiteral("a\uFFFD")},
        {"overlong UTF-8 is two stray bytes", "\xC0\xAF", TextStream::Charset::Utf8, QStringLiteral("À¯")},
        {"surrogate code in UTF-8 is three stray bytes", "\xED\xA0\x80", TextStream::Charset::Utf8,
         QStringLiteral("í\u00A0€")},
        {"UTF-8 cut at the end", "ab\xC3", TextStream::Charset::Utf8, QStringLiteral("abÃ")},
        {"UTF-8 and Windows-1252 in one line", "Zo\xC3\xAB Z\xFCrich \x93q\x94 \xE2\x82\xAC", TextStream::Charset::Utf8,
         QStringLiteral("Zoë Zürich “q” €")},
    };
    for (const Case& c : cases) {
        auto s = TextStream::FromBytes(c.bytes);
        EXPECT_EQ(s->charset(), c.charset) << c.name;
        EXPECT_EQ(readAll(*s), c.expected) << c.name;
        // Decode is compared only for UTF-8 rows that carry no mark.
        if (c.charset == TextStream::Charset::Utf8 && !c.bytes.startsWith("\xEF\xBB\xBF")) {
            EXPECT_EQ(TextStream::Decode(c.bytes), c.expected) << c.name;
        }
    }
    // Text already decoded reads as it is.
    EXPECT_EQ(readAll(*TextStream::FromText(text)), text);
}

TEST(TextStream, GoodUtf8LinesStayUtf8WhereverAStrayByteStands)
{
    // Thousands of UTF-8 lines, one of them from a program that wrote Windows-1252, across blocks.
    QByteArray bytes;
    QString expected;
    for (int i = 0; i < 4000; ++i) {
        if (i == 2003) {
            bytes += "Caf\xE9 \x80 ";
            expected += QStringLiteral("Café € ");
        }
        bytes += "Zo\xC3\xAB Z\xC3\xBCrich " + QByteArray::number(i) + "\r\n";
        expected += QStringLiteral("Zoë Zürich ") + QString::number(i) + QStringLiteral("\r\n");
    }
    EXPECT_EQ(readAll(*TextStream::FromBytes(bytes)), expected);
}

TEST(TextStream, CharactersSplitBetweenBlocksAreDecodedWhole)
{
    // Each block ends inside some sequence: 3-byte, 4-byte and 2-byte characters one after another.
    QString text;
    // One round of the three characters takes 3 + 4 + 2 = 9 bytes in UTF-8, so blocks whose length
    // is a power of two end at shifting places within it.
    for (int i = 0; text.size() < 700000; ++i)
        text += i % 3 == 0 ? QStringLiteral("€") : i % 3 == 1 ? QStringLiteral("\U0001F600") : QStringLiteral("é");
    for (const QByteArray& bytes : {text.toUtf8(), utf16(text, true, true), utf16(text, false, true)}) {
        auto s = TextStream::FromBytes(bytes);
        EXPECT_EQ(readAll(*s), text);
    }
}

TEST(TextStream, TheLineIsCountedByLineFeeds)
{
    auto s = TextStream::FromBytes("a\r\nb\rc\n\nd");
    QList<long long> lines;
    while (!s->AtEndOfStream()) {
        lines << s->Line();
        s->Read();
    }
    EXPECT_EQ(lines, (QList<long long>{1, 1, 1, 2, 2, 2, 2, 3, 4}));
    EXPECT_EQ(s->Line(), 4);
}

TEST(TextStream, OnlyRegularFilesOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("a.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x,y");
    f.close();
    // Opening a pipe for reading normally waits for a writer, so a reader that opened it before
    // checking its kind could hang here.
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(file, link));

    EXPECT_TRUE(TextStream::FileExists(file));
    // A link is judged by its target, here a regular file.
    EXPECT_TRUE(TextStream::FileExists(link));
    for (const QString& p : {dir.path(), fifo, QStringLiteral("/dev/null"), dir.filePath("missing"), QString()})
        EXPECT_FALSE(TextStream::FileExists(p)) << p;

    EXPECT_EQ(readAll(*TextStream::Open(file)), "x,y");
    for (const QString& p : {dir.path(), fifo, QStringLiteral("/dev/null"), dir.filePath("missing")}) {
        try {
            TextStream::Open(p);
            // Records the failure without leaving the test, so the remaining paths are still
            // tried.
            ADD_FAILURE() << "opened " << p;
        } catch (const rt::RuntimeError& e) {
            // Paths that exist but are not regular files give the same "File not found" number as
            // a missing one.
            EXPECT_EQ(e.number(), 53) << p;
        }
    }
}
