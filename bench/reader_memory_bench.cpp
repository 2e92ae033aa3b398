// Peak memory of reading outside files whose size lies in what the reader does not keep, each read in
// a fresh process (a copy of this program started with --child) against a file of the same size whose
// bytes are ordinary, read the same way in the same run:
//
//   Workbook/<MB>   a workbook whose cell B2 holds a text of that many megabytes (refused as it is
//                   read: a cell holds at most 32,767 characters), read row by row; against a workbook
//                   of the same unpacked size in cells of short texts. Counters peak_MiB (ours),
//                   base_MiB (the ordinary workbook's), ratio. Goal: ratio at most 1.5.
//   Headers/<lines> a message of that many short header lines, read by the mail store's reader;
//                   against a message of the same size whose bytes are its body. Same counters and goal.
//   LineEnds/<form>/<MiB>
//                   a message file of that size (64 MiB is the largest read) with a folded To header
//                   and a multipart body (a text part and an attachment of short base64 lines), its
//                   lines ending in CR, CR CR LF or LF CR, or its headers in LF and its body in
//                   CR CR LF or CR LF; in CR with TMPDIR naming no folder (CrNoTmpdir), or with no
//                   room for the copy anywhere (CrNoRoom: not read, with its error); against the same
//                   message in CR LF. Same counters, and the median times of five reads each
//                   (median_s, base_median_s, time_ratio); goals: ratio at most 1.5, time_ratio at
//                   most 3.
//
// The packing test of workbooks is off in the children (a text of one letter repeated packs far better
// than real text); CB_BENCH_DATA keeps the generated files.
//
// Measured on the shared 8-core machine (release build), peak MiB ours / the ordinary file's:
//   before the reader kept cells and header blocks within bounds: Workbook/50 360 / 14.7 (24.5x),
//   Workbook/150 1,051 / 14.7 (71.5x); Headers/1000000 489 / 17.6 (27.7x), Headers/8000000 3,809 / 17.4
//   (219x, 348 s);
//   after: Workbook/50 14.5 / 14.3 (1.02), Workbook/150 14.6 / 14.2 (1.03, 0.44 s); Headers/1000000
//   15.0 / 17.9 (0.84), Headers/8000000 14.9 / 17.9 (0.83, 1.9 s).
//   LineEnds, before each line end was read as it comes (a copy of the message in memory for CR and
//   CR CR LF, as its first line ended): CR and CR CR LF at 64 MiB peaked at 210 MiB against 17 MiB in
//   CR LF; LF CR and LF headers with a CR CR LF body were read wrongly. After (copied through a
//   temporary file), peak / CR LF's: CR/16 15.6 / 15.5 (1.00), CR/64 15.6 / 15.5 (1.00, 25 s);
//   CrCrLf/16 15.8 / 15.4 (1.03), CrCrLf/64 15.8 / 15.3 (1.03, 6.5 s); LfCr/16 15.7 / 15.4 (1.02),
//   LfCr/64 15.6 / 15.5 (1.01, 17 s); LfHeadersCrCrLfBody/16 15.6 / 15.5 (1.00), /64 15.8 / 15.5
//   (1.02, 9.6 s); LF/64 15.6 / 15.5 (1.01, 0.69 s). The time of the copied forms is the copy's
//   writing to the disk, on the machine's disk shared by seven builds (user 0.95 s, system 5 s of the
//   21 s of CR/64; CR LF/64 read in 0.78 s).
//   After the copy kept its buffer, found line ends with memchr, wrote in place in pieces of 256 KiB
//   and made every line end one form (load 8 to 19 on the 8 cores; median s of five reads, ours / CR
//   LF's; peak MiB ours / CR LF's): CR/16 0.082 / 0.070 (1.17x), 15.7 / 15.7; CR/64 0.300 / 0.252
//   (1.19x), 15.7 / 15.7; CrCrLf/16 0.066 / 0.050 (1.33x), 15.7 / 15.6; CrCrLf/64 0.250 / 0.260
//   (0.96x), 15.7 / 15.7; LfCr/16 0.076 / 0.063 (1.20x), 15.8 / 15.7; LfCr/64 0.284 / 0.240 (1.18x),
//   15.8 / 15.8; LfHeadersCrLfBody/64 0.291 / 0.235 (1.24x); CrNoTmpdir/16 0.077 / 0.066 (1.17x),
//   CrNoTmpdir/64 0.203 / 0.242 (0.84x), 15.7 / 15.6; CrNoRoom/64 0.004 s, 12.2 / 15.6 (0.78).
//   Before, CR/64 took 4.7 s against 0.19 s in CR LF (the copy's buffer given back and grown again
//   after each 64 KiB piece).
#include "BenchProcess.h"
#include "BenchSmoke.h"
#include "platform/office/MailMessage.h"
#include "platform/office/XlsxLimits.h"
#include "platform/office/XlsxReader.h"
#include "platform/office/XlsxSheet.h"
#include "platform/runtime/RuntimeError.h"
#include "tests/office/XlsxTestPackage.h"
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace benchproc;

const long kMegabytesSmall = benchsmoke::size(50L, 1L);
const long kMegabytesLarge = benchsmoke::size(150L, 2L);
const long kLinesSmall = benchsmoke::size(1000000L, 10000L);
const long kLinesLarge = benchsmoke::size(8000000L, 20000L);

// The workbook of one huge cell (huge) or of the same unpacked size in short cells.
QString workbookFile(long megabytes, bool huge)
{
    const QString path = dataFolder() + QStringLiteral("/cell_%1_%2.xlsx").arg(huge ? "huge" : "plain").arg(megabytes);
    if (QFile::exists(path))
        return path;
    const std::uint64_t bytes = std::uint64_t(megabytes) << 20;
    const std::string whole = xlsxtest::sheetXml("@");
    const std::size_t cut = whole.find('@');
    xlsxtest::RepeatedPart sheet;
    sheet.head = whole.substr(0, cut);
    sheet.tail = whole.substr(cut + 1);
    if (huge) {
        sheet.head += "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>";
        sheet.piece = "abcdefghijklmnopqrstuvwxyz0123456789";
        sheet.pieces = bytes / sheet.piece.size();
        sheet.tail = "</t></is></c></row>" + sheet.tail;
    } else {
        // Rows without numbers repeat (each takes the next row): one row of 8 cells of 30 letters.
        sheet.piece = "<row>";
        for (int c = 0; c < 8; ++c)
            sheet.piece += "<c t=\"inlineStr\"><is><t>abcdefghijklmnopqrstuvwxyz0123</t></is></c>";
        sheet.piece += "</row>";
        sheet.pieces = bytes / sheet.piece.size();
    }
    xlsxtest::Book b;
    b.sheets = {{"S", ""}};
    if (!xlsxtest::writeWithRepeatedPart(QFile::encodeName(path + QStringLiteral(".part")).toStdString(), xlsxtest::bookParts(b),
                                         "xl/worksheets/sheet1.xml", sheet))
        return QString();
    QFile::rename(path + QStringLiteral(".part"), path);
    return path;
}

// A message of n short header lines (many) or of the same size whose bytes are its body.
QString messageFile(long lines, bool many)
{
    const QString path = dataFolder() + QStringLiteral("/1700000000.M%1_%2.bench:2,S").arg(lines).arg(many ? "headers" : "body");
    if (QFile::exists(path))
        return path;
    QFile f(path + QStringLiteral(".part"));
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    const QByteArray head = "From: Ada <ada@x.example>\r\nSubject: Many lines\r\nDate: Tue, 14 Nov 2023 10:15:42 +0000\r\n";
    const QByteArray line = many ? "X-H: v\r\n" : "body..\r\n";
    f.write(head);
    if (!many)
        f.write("\r\n");
    QByteArray block;
    for (long i = 0; i < lines; ++i) {
        block += line;
        if (block.size() > (1 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block + (many ? "\r\nThe body.\r\n" : ""));
    f.close();
    QFile::rename(path + QStringLiteral(".part"), path);
    return path;
}

const long kMessageMiBSmall = benchsmoke::size(16L, 1L);
const long kMessageMiBLarge = benchsmoke::size(64L, 2L);

// The message of LineEnds in a form: its header lines end in headerEol, the rest in bodyEol; the file
// is a kilobyte short of that many MiB.
QString lineEndsFile(long mib, const char* name, const QByteArray& headerEol, const QByteArray& bodyEol)
{
    const QString path = dataFolder() + QStringLiteral("/1700000000.M%1_lines_%2.bench:2,S").arg(mib).arg(QLatin1String(name));
    if (QFile::exists(path))
        return path;
    QFile f(path + QStringLiteral(".part"));
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    const QList<QByteArray> headers = {"From: Ada <ada@x.example>", "To: Bob <bob@y.example>,", " Cy <cy@z.example>",
                                       "Subject: Line ends", "Date: Tue, 14 Nov 2023 10:15:42 +0000", "MIME-Version: 1.0",
                                       "Content-Type: multipart/mixed; boundary=\"part-b\""};
    const QList<QByteArray> text = {"", "--part-b", "Content-Type: text/plain; charset=utf-8", "", "First line.", "", "Third line.",
                                    "--part-b", "Content-Type: application/octet-stream; name=\"data.bin\"",
                                    "Content-Disposition: attachment; filename=\"data.bin\"", "Content-Transfer-Encoding: base64", ""};
    const QByteArray closing = "--part-b--" + bodyEol;
    const QByteArray line = QByteArray(76, 'A') + bodyEol;
    QByteArray block = headers.join(headerEol) + headerEol + text.join(bodyEol) + bodyEol;
    const qint64 size = (qint64(mib) << 20) - 1024;
    qint64 written = 0;
    while (written + block.size() + line.size() + closing.size() <= size) {
        block += line;
        if (block.size() > (1 << 20)) {
            written += f.write(block);
            block.clear();
        }
    }
    f.write(block + closing);
    f.close();
    QFile::rename(path + QStringLiteral(".part"), path);
    return path;
}

// ---- The child: one read in a fresh process ----------------------------------------------------------

// Prints the seconds and the peak memory; exit code 0 when the read gave what it should.
int runChild(const char* mode, long n, const char* path)
{
    const auto t0 = std::chrono::steady_clock::now();
    bool right = false;
    if (std::strncmp(mode, "workbook", 8) == 0) {
        office::XlsxLimits limits;
        limits.maxInflateRatio = 0;
        try {
            auto reader = office::XlsxReader::openFile(QString::fromLocal8Bit(path), limits);
            auto sheet = reader->openSheet(0);
            const office::XlsxRange used = sheet->usedRange();
            long refused = 0;
            for (int r = used.firstRow; r <= used.lastRow; ++r) {
                try {
                    sheet->readRow(r, used.firstColumn, used.lastColumn);
                } catch (const rt::RuntimeError& e) {
                    if (e.number() != 3163)
                        throw;
                    ++refused;
                }
            }
            right = std::strcmp(mode, "workbook-huge") == 0 ? used.lastRow == 2 : refused == 0;
        } catch (const rt::RuntimeError&) {
        }
    } else if (std::strncmp(mode, "message-lines", 13) == 0) {
        // Without the temporary folder: TMPDIR names one that does not exist. Without room for the
        // copy anywhere: no file of this process may grow past a megabyte.
        const bool noRoom = std::strcmp(mode, "message-lines-no-room") == 0;
        if (std::strcmp(mode, "message-lines-no-tmpdir") == 0)
            qputenv("TMPDIR", QByteArray(path) + ".no-such-folder");
        if (noRoom) {
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit {};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 1 << 20;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        const office::MailMessage m = office::MailMessage::ReadFile(QString::fromLocal8Bit(path));
        // Without room, a message of up to a megabyte is read in memory, a larger one not at all.
        if (noRoom && QFileInfo(QString::fromLocal8Bit(path)).size() > (1 << 20))
            right = !m.IsValid() && m.Error().contains(QLatin1String("no temporary folder took the copy"));
        else
            right = m.IsValid() && m.Subject == QLatin1String("Line ends") && m.Recipients.size() == 2 &&
                    QString(m.Body).remove(QLatin1Char('\r')) == QLatin1String("First line.\n\nThird line.");
    } else {
        const office::MailMessage m = office::MailMessage::ReadFile(QString::fromLocal8Bit(path));
        right = m.IsValid() && m.SenderAddress == QLatin1String("ada@x.example") && m.Subject == QLatin1String("Many lines");
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%.6f %.3f\n", seconds, peakMiB());
    (void)n;
    return right ? 0 : 1;
}

struct ChildResult {
    bool ok = false;
    double seconds = 0;
    double peakMiB = 0;
};

ChildResult spawnChild(const char* mode, long n, const QString& file)
{
    ChildResult r;
    const std::string out = runSelf(mode, n, file.toStdString(), r.ok);
    r.ok = r.ok && std::sscanf(out.c_str(), "%lf %lf", &r.seconds, &r.peakMiB) == 2;
    return r;
}

// Ours and the baseline alternating in fresh processes; the time is ours.
void readBoth(benchmark::State& state, const char* ours, const char* base, const QString& oursFile, const QString& baseFile)
{
    if (oursFile.isEmpty() || baseFile.isEmpty()) {
        state.SkipWithError("the files could not be written");
        return;
    }
    double peak = 0, basePeak = 0;
    std::vector<double> seconds, baseSeconds;
    for (auto _ : state) {
        const ChildResult b = spawnChild(base, state.range(0), baseFile);
        const ChildResult r = spawnChild(ours, state.range(0), oursFile);
        if (!b.ok || !r.ok) {
            state.SkipWithError("the child failed");
            return;
        }
        state.SetIterationTime(r.seconds);
        peak = std::max(peak, r.peakMiB);
        basePeak = std::max(basePeak, b.peakMiB);
        seconds.push_back(r.seconds);
        baseSeconds.push_back(b.seconds);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    state.counters["peak_MiB"] = peak;
    state.counters["base_MiB"] = basePeak;
    state.counters["ratio"] = basePeak > 0 ? peak / basePeak : 0;
    // The median times of the reads, ours and the baseline's, and their ratio.
    state.counters["median_s"] = median(seconds);
    state.counters["base_median_s"] = median(baseSeconds);
    state.counters["time_ratio"] = median(baseSeconds) > 0 ? median(seconds) / median(baseSeconds) : 0;
}

void Workbook(benchmark::State& state)
{
    readBoth(state, "workbook-huge", "workbook-plain", workbookFile(state.range(0), true), workbookFile(state.range(0), false));
}
BENCHMARK(Workbook)->Arg(kMegabytesSmall)->Arg(kMegabytesLarge)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(benchsmoke::iterations(1));

void Headers(benchmark::State& state)
{
    readBoth(state, "message-headers", "message-body", messageFile(state.range(0), true), messageFile(state.range(0), false));
}
BENCHMARK(Headers)->Arg(kLinesSmall)->Arg(kLinesLarge)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(benchsmoke::iterations(1));

// The message in a form against the same message in CR LF.
void LineEnds(benchmark::State& state, const char* mode, const char* name, const char* headerEol, const char* bodyEol)
{
    const long mib = long(state.range(0));
    readBoth(state, mode, "message-lines", lineEndsFile(mib, name, headerEol, bodyEol), lineEndsFile(mib, "crlf", "\r\n", "\r\n"));
}
#define LINE_ENDS_BENCH(tag, mode, name, headerEol, bodyEol)                                                    \
    BENCHMARK_CAPTURE(LineEnds, tag, mode, name, headerEol, bodyEol)                                            \
        ->Arg(kMessageMiBSmall)                                                                                 \
        ->Arg(kMessageMiBLarge)                                                                                 \
        ->UseManualTime()                                                                                       \
        ->Unit(benchmark::kSecond)                                                                              \
        ->Iterations(benchsmoke::iterations(5))
LINE_ENDS_BENCH(CR, "message-lines", "cr", "\r", "\r");
LINE_ENDS_BENCH(CrCrLf, "message-lines", "crcrlf", "\r\r\n", "\r\r\n");
LINE_ENDS_BENCH(LfCr, "message-lines", "lfcr", "\n\r", "\n\r");
LINE_ENDS_BENCH(LfHeadersCrCrLfBody, "message-lines", "lf_crcrlf", "\n", "\r\r\n");
LINE_ENDS_BENCH(LfHeadersCrLfBody, "message-lines", "lf_crlf", "\n", "\r\n");
LINE_ENDS_BENCH(LF, "message-lines", "lf", "\n", "\n");
// CR with TMPDIR naming a folder that does not exist: the copy goes elsewhere, with the same bounds.
LINE_ENDS_BENCH(CrNoTmpdir, "message-lines-no-tmpdir", "cr", "\r", "\r");
// CR with no room for the copy in any folder: the message is not read (its error says why), and is
// not taken into memory instead.
LINE_ENDS_BENCH(CrNoRoom, "message-lines-no-room", "cr", "\r", "\r");

}  // namespace

int main(int argc, char** argv) { return benchproc::mainWithChildren(argc, argv, runChild); }
