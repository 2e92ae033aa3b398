// The start grows the heap by one step and advises it for huge pages.
#include "shell/desktop/StartWarmUp.h"

#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

// Under the sanitizers the heap is the sanitizer's own and nothing is advised: the test is skipped.
TEST(ShellStartWarmUp, TheGrownHeapIsAdvisedForHugePages)
{
    if (!StartWarmUp::useHugePagesForTheHeap())
        GTEST_SKIP() << "the heap is not malloc's own, or it did not grow";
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
