// The start grows the heap by one step, advises it for huge pages and makes the part below the first
// huge page present.
#include "shell/desktop/StartWarmUp.h"

#include <QFile>
#include <QFontDatabase>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

// Under the sanitizers the heap is the sanitizer's own and nothing is advised: the test is skipped.
TEST(ShellStartWarmUp, TheGrownHeapIsAdvisedForHugePagesAndItsStartIsPresent)
{
    char* const before = static_cast<char*>(sbrk(0));
    if (!StartWarmUp::useHugePagesForTheHeap())
        GTEST_SKIP() << "the heap is not malloc's own, or it did not grow";
    // The part below the first huge page is present already (where the kernel takes the advice).
    const long pageSize = sysconf(_SC_PAGESIZE);
    const auto first = reinterpret_cast<std::uintptr_t>(before) & ~std::uintptr_t(pageSize - 1);
    const auto boundary = (reinterpret_cast<std::uintptr_t>(before) + (std::uintptr_t(2) << 20) - 1) &
                          ~((std::uintptr_t(2) << 20) - 1);
    if (boundary > first && madvise(reinterpret_cast<void*>(first), 0, MADV_POPULATE_WRITE) == 0) {
        std::vector<unsigned char> present((boundary - first) / pageSize);
        ASSERT_EQ(mincore(reinterpret_cast<void*>(first), boundary - first, present.data()), 0);
        EXPECT_TRUE(std::all_of(present.begin(), present.end(), [](unsigned char p) { return p & 1; }));
    }
    QFile maps(QStringLiteral("/proc/self/smaps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly | QIODevice::Text));
    bool inHeap = false, advised = false;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // A mapping's first line begins with its address range ("start-end perms ...").
        const QByteArray first = line.left(line.indexOf(' '));
        if (first.contains('-') && !first.endsWith(':'))
            inHeap = line.endsWith("[heap]");
        if (inHeap && line.startsWith("VmFlags:") && line.contains(" hg"))
            advised = true;
    }
    EXPECT_TRUE(advised);
    // The heap still serves and takes back blocks of every size.
    std::vector<void*> blocks;
    for (std::size_t size = 16; size < (std::size_t(8) << 20); size *= 3)
        blocks.push_back(std::malloc(size));
    for (void* b : blocks) {
        EXPECT_NE(b, nullptr);
        std::free(b);
    }
}

// The worker reads the font configuration and, told that the application is made, readies Qt's font
// database; told nothing, it stops after the configuration, so that a start that ends before the
// application is made does not wait for it forever.
TEST(ShellStartWarmUp, TheWorkerEndsWithOrWithoutTheApplication)
{
    {
        StartWarmUp warmUp;
        warmUp.applicationMade();
        warmUp.finishFonts();
        EXPECT_FALSE(QFontDatabase::families().isEmpty());
    }
    StartWarmUp stopped;
    stopped.finishFonts();
    stopped.finishFonts();  // a second call finds the worker done
    StartWarmUp dropped;    // and the destructor ends one never asked to finish
}
