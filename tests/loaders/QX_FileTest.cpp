// The text file class: reading LF, CR LF and CR files line by line, the decoding of UTF-8 with the
// Windows-1252 fallback, the open modes, the refusals of a read-only or locked file, writing with
// CR LF and the failure of a full device, and the file released with the object.
#include "contacts/app/QX_File.h"

#include "platform/runtime/RuntimeError.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

using Clientbook::QX_File;

namespace {

class QX_FileTest : public ::testing::Test {
protected:
    // WriteOnly truncates, so calls in a loop can reuse the default name. The local QFile closes,
    // and so flushes, when the function returns, which lets the caller open the path at once.
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("in.txt"))
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Every line until the end of the file.
    static QStringList readAll(const QString& path)
    {
        QX_File file;
        file.OpenFile(path, QStringLiteral("Input"));
        QStringList lines;
        // The guard ends the loop after 100 lines should Eof stay false, so a broken end test
        // shows up as a wrong list and not as a hang. Inputs must not exceed 100 lines.
        for (int guard = 0; !file.Eof() && guard < 100; ++guard)
            lines << file.GetNextLine();
        EXPECT_EQ(file.lineNo, lines.size());
        return lines;
    }
    QTemporaryDir dir;
};

TEST_F(QX_FileTest, LinesEndAtLineFeedsCarriageReturnsOrBoth)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList lines;
    };
    // An ending closes a line and does not open another, so "one\rtwo\r" gives two lines, not a
    // third empty one. A CR LF pair counts once: "b\r\n\r\nc" holds one empty line.
    const QList<Case> cases = {
        {"line feeds", "one\ntwo\nthree\n", {"one", "two", "three"}},
        {"CR LF", "one\r\ntwo\r\nthree\r\n", {"one", "two", "three"}},
        {"carriage returns", "one\rtwo\r", {"one", "two"}},
        {"no end on the last line", "one\r\ntwo", {"one", "two"}},
        {"empty lines kept", "a\n\nb\r\n\r\nc", {"a", "", "b", "", "c"}},
        {"a tab stays in its line", "a\tb\r\n", {"a\tb"}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readAll(write(c.bytes)), c.lines) << c.what;
}

// A file of line feeds is one physical line; its later lines are still to come when the file itself
// is read to its end.
TEST_F(QX_FileTest, EndOfFileWaitsForTheLinesOfTheLastPhysicalLine)
{
    QX_File file;
    file.OpenFile(write("first\nsecond\nthird"), QStringLiteral("input"));
    EXPECT_EQ(file.GetNextLine(), QStringLiteral("first"));
    EXPECT_FALSE(file.Eof());
    EXPECT_EQ(file.GetNextLine(), QStringLiteral("second"));
    EXPECT_EQ(file.GetNextLine(), QStringLiteral("third"));
    EXPECT_TRUE(file.Eof());
    // Reading past the end raises nothing and returns an empty string, yet the call still counts:
    // three lines and four reads leave lineNo at 4.
    EXPECT_EQ(file.GetNextLine(), QString()) << "past the end";
    EXPECT_EQ(file.lineNo, 4);
}

TEST_F(QX_FileTest, TextIsUtf8AndOtherBytesAreWindows1252)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QString text;
    };
    // The fallback works on bytes, not on the whole line: in C3 A9 E9 the first two bytes are a
    // valid UTF-8 é, and the last becomes a second é through Windows-1252. An overlong C0 AF, or
    // E2 82 lacking its third byte, is taken byte by byte. 81 has no Windows-1252 character and
    // stays U+0081.
    const QList<Case> cases = {
        {"plain", "abc", "abc"},
        {"UTF-8 accents", "Caf\xC3\xA9 M\xC3\xBCller", QString::fromUtf8("Café Müller")},
        {"UTF-8 beyond the basic plane", "\xF0\x9F\x98\x80", QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"Windows-1252 letters", "Caf\xE9 M\xFCller", QString::fromUtf8("Café Müller")},
        {"Windows-1252 euro and quotes", "\x80 \x93x\x94", QString::fromUtf8("€ “x”")},
        {"mixed in one line", "\xC3\xA9\xE9", QString::fromUtf8("éé")},
        {"overlong form is not UTF-8", "\xC0\xAF", QString::fromUtf8("À¯")},
        {"cut sequence", "a\xE2\x82", QString::fromUtf8("aâ") + QChar(0x201A)},
        {"undefined byte keeps its code", "\x81", QString(QChar(0x81))},
    };
    // The checks after this loop go through readAll because dropping the mark depends on its
    // place: EF BB BF vanishes at the start of the file but stays as text at the end of the second
    // line.
    for (const Case& c : cases)
        EXPECT_EQ(QX_File::DecodeLine(c.bytes), c.text) << c.what;
    // A byte order mark at the start of the file is not text.
    EXPECT_EQ(readAll(write("\xEF\xBB\xBFName\r\nx\xEF\xBB\xBF\r\n")),
              QStringList({QStringLiteral("Name"), QString::fromUtf8("x\xEF\xBB\xBF")}));
    // A file holding the mark alone is an empty file: no line at all.
    EXPECT_EQ(readAll(write("\xEF\xBB\xBF")), QStringList());
}

TEST_F(QX_FileTest, ModesAreReadWithoutRegardToCaseAndOthersOpenNothing)
{
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    {
        // The inner block matters: the end of the object closes the file, so the bytes read
        // afterwards are complete.
        QX_File file;
        file.OpenFile(path, QStringLiteral("output"));
        EXPECT_GT(file.fn, 0);
        EXPECT_EQ(file.fileName, path);
        file.WriteLine(QStringLiteral("x"));
    }
    EXPECT_EQ(contents(path), QByteArray("x\r\n"));

    QX_File append;
    append.OpenFile(path, QStringLiteral("Append"));
    // An unknown mode raises nothing in OpenFile. Eof is then true, so a reading loop ends at
    // once, and the first write is what raises.
    EXPECT_EQ(append.fn, 0) << "nothing is opened";
    EXPECT_TRUE(append.Eof());
    EXPECT_THROW(append.WriteLine(QStringLiteral("y")), rt::RuntimeError);
    EXPECT_EQ(contents(path), QByteArray("x\r\n"));

    QX_File missing;
    try {
        missing.OpenFile(dir.filePath(QStringLiteral("none.txt")), QStringLiteral("INPUT"));
        ADD_FAILURE() << "a missing file opened";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), rt::errFileNotFound);
    }
}

TEST_F(QX_FileTest, OutputReplacesTheContentAndWritesUtf8WithCrLf)
{
    // The old content has 28 bytes and the new 15, so a file overwritten but not cut would show
    // the old tail.
    const QString path = write("old content that is longer\r\n", QStringLiteral("o.txt"));
    QX_File file;
    file.OpenFile(path, QStringLiteral("Output"));
    file.WriteLine(QString::fromUtf8("Müller\t€"));
    file.WriteLine(QString());
    file.Close();
    EXPECT_EQ(file.fn, 0);
    EXPECT_EQ(contents(path), QByteArray("M\xC3\xBCller\t\xE2\x82\xAC\r\n\r\n"));
}

TEST_F(QX_FileTest, AFileThatCannotBeWrittenIsBeingUsedByAnotherProgram)
{
    const QString readOnly = write("keep\r\n", QStringLiteral("ro.txt"));
    QFile(readOnly).setPermissions(QFile::ReadOwner);
    const QString locked = write("theirs\r\n", QStringLiteral("locked.txt"));
    // flock locks belong to the open file description, so this descriptor conflicts with the one
    // QX_File opens even within one process and can play the other program.
    const int other = ::open(QFile::encodeName(locked).constData(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0) << "another export holds the file";

    for (const QString& path : {readOnly, locked}) {
        if (path == readOnly && ::geteuid() == 0)
            continue;  // the superuser writes anyway
        QX_File file;
        try {
            file.OpenFile(path, QStringLiteral("Output"));
            ADD_FAILURE() << path.toStdString() << " opened";
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), 18667);
            EXPECT_EQ(e.description(), QStringLiteral("File ") + path + QStringLiteral(" is being used by another program or machine."));
        }
        EXPECT_EQ(file.fn, 0);
    }
    ::close(other);
    // A refused open must leave the file as it was. Cutting it to zero length while opening,
    // before the lock is held, would lose these bytes although the error is raised.
    EXPECT_EQ(contents(locked), QByteArray("theirs\r\n")) << "the holder's content stays";
    EXPECT_EQ(contents(readOnly), QByteArray("keep\r\n"));
}

TEST_F(QX_FileTest, OtherOpenFailuresAddTheirNumberTo18000)
{
    const QString inMissingFolder = dir.filePath(QStringLiteral("no/such/folder/x.txt"));
    QX_File file;
    try {
        file.OpenFile(inMissingFolder, QStringLiteral("Output"));
        ADD_FAILURE() << "opened";
    } catch (const rt::RuntimeError& e) {
        // The number is 18000 + 76. Only the start of the description is compared, so the text
        // after the colon may vary.
        EXPECT_EQ(e.number(), 18076);
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Could not open ") + inMissingFolder + QStringLiteral(": ")))
            << e.description().toStdString();
    }
}

TEST_F(QX_FileTest, AFullDeviceRaisesWithTheFileName)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no full device";
    QX_File file;
    file.OpenFile(QStringLiteral("/dev/full"), QStringLiteral("Output"));
    try {
        // 10000 lines of 100 characters plus CR LF are 1,020,000 bytes, so buffered output has to
        // reach the device. The error may come from a WriteLine or only from Close; the same
        // handler takes both.
        for (int i = 0; i < 10000; ++i)
            file.WriteLine(QString(100, QLatin1Char('x')));
        file.Close();
        ADD_FAILURE() << "nothing failed";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 18061);
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Could not write /dev/full: "))) << e.description().toStdString();
    }
}

TEST_F(QX_FileTest, ReleasingTheObjectClosesTheFileAndFreesItsNumber)
{
    const QString path = dir.filePath(QStringLiteral("again.txt"));
    std::int16_t first = 0;
    {
        // Close is not called: the end of the block drops the reference, and that alone has to
        // write out the line, release the file and free the number.
        auto file = QX_File::create();
        file->OpenFile(path, QStringLiteral("Output"));
        first = file->fn;
        file->WriteLine(QStringLiteral("one"));
        QX_File second;
        EXPECT_THROW(second.OpenFile(path, QStringLiteral("Output")), rt::RuntimeError) << "held while the object lives";
    }
    EXPECT_EQ(contents(path), QByteArray("one\r\n")) << "written out at release";
    QX_File again;
    again.OpenFile(path, QStringLiteral("Output"));
    EXPECT_EQ(again.fn, first) << "the number is free again";
    QX_File other;
    // A reader is let in while the same file is open for output, and takes a number of its own.
    other.OpenFile(path, QStringLiteral("Input"));
    EXPECT_NE(other.fn, again.fn);
}

TEST_F(QX_FileTest, TheContractAnswersByName)
{
    auto file = QX_File::create();
    const rt::ObjectPtr object = file;
    // Members are found by string here, so a renamed one would fail at run time, not when
    // compiling. Eof answers to "EOF" and is read like a property.
    rt::CallByName(object, QStringLiteral("OpenFile"), rt::CallType::Method,
                   {rt::Variant(write("a\r\nb")), rt::Variant(QStringLiteral("Input"))});
    EXPECT_EQ(rt::CallByName(object, QStringLiteral("GetNextLine")).toString(), QStringLiteral("a"));
    EXPECT_EQ(rt::CallByName(object, QStringLiteral("lineNo"), rt::CallType::Get).toLong(), 1);
    EXPECT_FALSE(rt::CallByName(object, QStringLiteral("EOF"), rt::CallType::Get).toBool());
    EXPECT_EQ(rt::CallByName(object, QStringLiteral("GetNextLine")).toString(), QStringLiteral("b"));
    EXPECT_TRUE(rt::CallByName(object, QStringLiteral("EOF"), rt::CallType::Get).toBool());
}

}  // namespace
