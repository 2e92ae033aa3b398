// Builds one shipped database file from SQL scripts and, for the demonstration database, generated rows.
//
//   cbdbgen --out FILE [--private] [--today DATE | --today-file FILE]
//           [--script FILE | --demo-data SEED [--customers N]]...
//
// The steps run in the order given on a fresh file, which replaces FILE only when every step worked.
// With --private the file is its owner's alone (mode 0600): a file that comes to hold the user's data.
// The demonstration data is made around a day (YYYY-MM-DD): the one given, else the environment's
// CB_DEMO_TODAY, else today's local date; the same seed and day give the same database.
#include "DemoData.h"
#include "ScriptRunner.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Step {
    enum Kind { Script, Demo } kind;
    std::string value;
};

int usage()
{
    std::fprintf(stderr, "usage: cbdbgen --out FILE [--private] [--today DATE | --today-file FILE] "
                         "[--script FILE | --demo-data SEED [--customers N]]...\n");
    return 2;
}

// Days since 1970-01-01 of a date written YYYY-MM-DD (blanks around it ignored); -1 when it is none.
int parseDay(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.erase(text.begin());
    int y = 0, m = 0, d = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || std::sscanf(text.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3)
        return -1;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1971 || y > 9999 || m < 1 || m > 12 || d < 1 || d > lengths[m - 1])
        return -1;
    return DemoData::DaysFromCivil(y, m, d);
}

// Today's local date.
int localToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    return DemoData::DaysFromCivil(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::string text;
    std::getline(in, text);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    fs::path out;
    std::vector<Step> steps;
    int customers = 600;
    bool ownerOnly = false;
    std::string todayText;
    if (const char* fixed = std::getenv("CB_DEMO_TODAY"); fixed && *fixed)
        todayText = fixed;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--private") {
            ownerOnly = true;
            continue;
        }
        if (i + 1 >= argc)
            return usage();
        const std::string value = argv[++i];
        if (arg == "--out")
            out = value;
        else if (arg == "--script")
            steps.push_back({Step::Script, value});
        else if (arg == "--demo-data")
            steps.push_back({Step::Demo, value});
        else if (arg == "--customers")
            customers = std::atoi(value.c_str());
        else if (arg == "--today")
            todayText = value;
        else if (arg == "--today-file") {
            try {
                todayText = fileText(value);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "cbdbgen: %s\n", e.what());
                return 1;
            }
        } else
            return usage();
    }
    if (out.empty() || customers <= 0)
        return usage();
    const int today = todayText.empty() ? localToday() : parseDay(todayText);
    if (today < 0) {
        std::fprintf(stderr, "cbdbgen: not a day (YYYY-MM-DD): %s\n", todayText.c_str());
        return 2;
    }

    const fs::path partial = fs::path(out).concat(".part");
    try {
        if (out.has_parent_path())
            fs::create_directories(out.parent_path());
        fs::remove(partial);
        if (ownerOnly) {
            // Made owner-only before anything is written into it; its journal takes the same access.
            const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0)
                throw std::runtime_error("cannot create " + partial.string());
            ::close(fd);
        }
        ScriptRunner runner(partial);
        for (const Step& step : steps) {
            if (step.kind == Step::Script) {
                runner.runScript(step.value);
                continue;
            }
            runner.exec("BEGIN", "demonstration data");
            DemoData data(runner.handle(), std::strtoull(step.value.c_str(), nullptr, 10), customers, today);
            const DemoData::Counts n = data.generate();
            runner.exec("COMMIT", "demonstration data");
            std::printf("%s: %d customers, %d contacts, %d communications, %d sales, %d sale items, %d list members\n",
                        out.filename().string().c_str(), n.customers, n.contacts, n.communications, n.sales,
                        n.saleItems, n.listMembers);
        }
        runner.finish();
        fs::rename(partial, out);
    } catch (const std::exception& e) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        std::fprintf(stderr, "cbdbgen: %s: %s\n", out.string().c_str(), e.what());
        return 1;
    }
    return 0;
}
