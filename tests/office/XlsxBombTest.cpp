// A workbook made to exhaust memory: its shared strings part unpacks to 250 MB of one string repeated,
// from under a megabyte. It is opened in a child process (this program run again for one test) whose
// peak memory the test reads: the package is refused for packing too well, and read with that test
// switched off it holds only the string its sheet uses. The reader this replaced held such a part as
// a document tree, about 4 GB.
#include "XlsxTestPackage.h"
#include "platform/office/XlsxReader.h"
#include "platform/office/XlsxSheet.h"
#include "platform/runtime/RuntimeError.h"
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr zip_uint64_t kBombBytes = 250'000'000;

// The shared strings part, made while libzip packs it: a head, one item repeated, the end.
xlsxtest::RepeatedPart bombPart()
{
    xlsxtest::RepeatedPart part;
    const std::string whole = xlsxtest::sharedStringsXml("");
    part.head = whole.substr(0, whole.size() - 6);
    part.piece = "<si><t>a</t></si>";
    part.tail = "</sst>";
    part.pieces = (kBombBytes - part.head.size() - part.tail.size()) / part.piece.size();
    return part;
}

// Writes the workbook: one sheet whose cell A1 holds shared string 0, and the bomb as its strings.
void writeBomb(const QString& path, xlsxtest::RepeatedPart& strings)
{
    xlsxtest::Book b;
    b.sheets = {{"Sheet1", xlsxtest::sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")}};
    b.sharedStrings = "<sst/>";  // replaced below; it only asks for the relationship
    ASSERT_TRUE(xlsxtest::writeWithRepeatedPart(QFile::encodeName(path).toStdString(), xlsxtest::bookParts(b), "xl/sharedStrings.xml", strings));
}

struct ChildRun {
    long peakKilobytes = 0;
    int status = -1;
    QString result;
};

// This program run again for the child test, with the workbook and the ratio test in its environment.
ChildRun runChild(const QString& workbook, const QString& resultFile, int maxRatio)
{
    std::vector<std::string> variables = {"CB_XLSX_BOMB=" + workbook.toStdString(), "CB_XLSX_BOMB_RESULT=" + resultFile.toStdString(),
                                          "CB_XLSX_BOMB_RATIO=" + std::to_string(maxRatio)};
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "CB_XLSX_BOMB", 12) != 0 && std::strncmp(*e, "GTEST_", 6) != 0)
            env.push_back(*e);
    for (std::string& v : variables)
        env.push_back(v.data());
    env.push_back(nullptr);
    std::string program = "/proc/self/exe", filter = "--gtest_filter=XlsxBombChild.OpensTheWorkbook";
    char* argv[] = {program.data(), filter.data(), nullptr};
    ChildRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, env.data()) != 0)
        return run;
    struct rusage usage {};
    if (wait4(pid, &run.status, 0, &usage) == pid)
        run.peakKilobytes = usage.ru_maxrss;
    QFile f(resultFile);
    if (f.open(QIODevice::ReadOnly))
        run.result = QString::fromUtf8(f.readAll());
    return run;
}

}  // namespace

TEST(XlsxBomb, ASharedStringsBombIsRefusedAndReadInLittleMemoryWhenLetThrough)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("bomb.xlsx"));
    xlsxtest::RepeatedPart strings = bombPart();
    writeBomb(path, strings);
    ASSERT_LT(QFileInfo(path).size(), 1 << 20);
    ASSERT_GE(strings.size(), zip_uint64_t(249'000'000));

    const ChildRun refused = runChild(path, dir.filePath(QStringLiteral("refused.txt")), office::XlsxLimits{}.maxInflateRatio);
    EXPECT_TRUE(WIFEXITED(refused.status) && WEXITSTATUS(refused.status) == 0) << refused.status;
    EXPECT_TRUE(refused.result.startsWith(QLatin1String("refused 321: The workbook is refused: its part xl/sharedStrings.xml")))
        << refused.result.toStdString();
    EXPECT_LT(refused.peakKilobytes, 512 * 1024) << "peak memory in KiB";

    const ChildRun read = runChild(path, dir.filePath(QStringLiteral("read.txt")), 0);
    EXPECT_TRUE(WIFEXITED(read.status) && WEXITSTATUS(read.status) == 0) << read.status;
    EXPECT_EQ(read.result, QStringLiteral("read a"));
    EXPECT_LT(read.peakKilobytes, 512 * 1024) << "peak memory in KiB";
}

// The child's side: runs only when the test above starts it.
TEST(XlsxBombChild, OpensTheWorkbook)
{
    const char* workbook = std::getenv("CB_XLSX_BOMB");
    const char* resultFile = std::getenv("CB_XLSX_BOMB_RESULT");
    if (!workbook || !resultFile)
        GTEST_SKIP() << "run by XlsxBomb";
    office::XlsxLimits limits;
    limits.maxInflateRatio = std::atoi(std::getenv("CB_XLSX_BOMB_RATIO") ? std::getenv("CB_XLSX_BOMB_RATIO") : "100");
    QString result;
    try {
        auto reader = office::XlsxReader::openFile(QString::fromLocal8Bit(workbook), limits);
        auto sheet = reader->openSheet(reader->activeSheet());
        result = QStringLiteral("read ") + sheet->readRow(1, 1, 1).value(0).toString();
    } catch (const rt::RuntimeError& e) {
        result = QStringLiteral("refused ") + QString::number(e.number()) + QStringLiteral(": ") + e.description();
    }
    QFile f(QString::fromLocal8Bit(resultFile));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(result.toUtf8());
}
