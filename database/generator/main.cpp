// Builds one shipped database file from SQL scripts and, for the demonstration database, generated rows.
//
//   cbdbgen --out FILE [--private] [--today YYYY-MM-DD] [--script FILE | --demo-data SEED [--customers N]]...
//
// The steps run in the order given on a fresh file, which replaces FILE only when every step worked.
// The demonstration data's dates lie around --today, else the day given by SOURCE_DATE_EPOCH, else the
// local day the file is built.
// With --private the file is its owner's alone (mode 0600): a file that comes to hold the user's data.
#include "DemoData.h"
#include "ScriptRunner.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <filesystem>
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
    std::fprintf(stderr, "usage: cbdbgen --out FILE [--private] [--today YYYY-MM-DD] [--script FILE | --demo-data SEED [--customers N]]...\n");
    return 2;
}

// The build day as days since 1970-01-01: SOURCE_DATE_EPOCH (seconds, UTC) when set, else the local day.
int buildDay()
{
    std::time_t now = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
        char* end = nullptr;
        const long long seconds = std::strtoll(epoch, &end, 10);
        if (end && *end == '\0' && seconds >= 0)
            return int(seconds / 86400);
    }
    std::tm local{};
    localtime_r(&now, &local);
    return int((timegm(&local) - local.tm_sec - 60 * local.tm_min - 3600 * local.tm_hour) / 86400);
}

}  // namespace

int main(int argc, char** argv)
{
    fs::path out;
    std::vector<Step> steps;
    int customers = 600;
    bool ownerOnly = false;
    std::string today;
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
        else if (arg == "--today")
            today = value;
        else if (arg == "--customers")
            customers = std::atoi(value.c_str());
        else
            return usage();
    }
    if (out.empty() || customers <= 0)
        return usage();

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
            DemoData data(runner.handle(), std::strtoull(step.value.c_str(), nullptr, 10), customers,
                          today.empty() ? buildDay() : DemoData::DayOfDate(today));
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
