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
struct BombPart {
    std::string head = xlsxtest::sharedStringsXml("").substr(0, xlsxtest::sharedStringsXml("").size() - 6);
    std::string item = "<si><t>a</t></si>";
    std::string tail = "</sst>";
    zip_uint64_t items = (kBombBytes - head.size() - tail.size()) / item.size();
    zip_uint64_t size() const { return head.size() + items * item.size() + tail.size(); }
    zip_uint64_t at = 0;

    std::size_t read(char* out, zip_uint64_t length)
    {
        std::size_t done = 0;
        while (done < length && at < size()) {
            const std::string* piece;
            zip_uint64_t offset;
            if (at < head.size()) {
                piece = &head;
                offset = at;
            } else if (at < head.size() + items * item.size()) {
                piece = &item;
                offset = (at - head.size()) % item.size();
            } else {
                piece = &tail;
                offset = at - head.size() - items * item.size();
            }
            const std::size_t n = std::size_t(std::min<zip_uint64_t>(piece->size() - offset, length - done));
            std::memcpy(out + done, piece->data() + offset, n);
            done += n;
            at += n;
        }
        return done;
    }
};

zip_int64_t bombPartSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* part = static_cast<BombPart*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        part->at = 0;
        return 0;
    case ZIP_SOURCE_READ:
        return zip_int64_t(part->read(static_cast<char*>(data), length));
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = part->size();
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
    default:
        return -1;
    }
}

// Writes the workbook: one sheet whose cell A1 holds shared string 0, and the bomb as its strings.
void writeBomb(const QString& path, BombPart& strings)
{
    xlsxtest::Book b;
    b.sheets = {{"Sheet1", xlsxtest::sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")}};
    b.sharedStrings = "<sst/>";  // replaced below; it only asks for the relationship
    xlsxtest::Parts parts = xlsxtest::bookParts(b);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_TRUE(archive);
    for (const auto& [name, data] : parts) {
        zip_source_t* source = name == "xl/sharedStrings.xml" ? zip_source_function(archive, bombPartSource, &strings)
                                                              : zip_source_buffer(archive, data.data(), data.size(), 0);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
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
    BombPart strings;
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
