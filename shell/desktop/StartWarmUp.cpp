#include "shell/desktop/StartWarmUp.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

StartWarmUp::StartWarmUp()
{
    // Reading the font configuration is the costliest step of the first window's font look-up. The
    // library is already loaded for Qt's font database, which calls the same function and then finds
    // the configuration read; without it that step is left to Qt.
    using FcInitFn = int (*)();
    const auto fcInit = reinterpret_cast<FcInitFn>(dlsym(RTLD_DEFAULT, "FcInit"));
    fonts_ = std::thread([this, fcInit] {
        if (fcInit)
            fcInit();
        {
            std::unique_lock<std::mutex> lock(mutex_);
            madeOrDone_.wait(lock, [this] { return applicationMade_ || finishing_; });
            if (!applicationMade_)
                return;
        }
        // Qt's font database (its functions may be called from any thread) lists the installed fonts
        // once, and keeps the fallback families of a family it has no font of: both serve every
        // thread after. The font engines made here are this thread's own and go with it.
        QFontDatabase::families();
        QFontMetrics(QFont(QString::fromLatin1(kFormsFamily), 8)).height();
    });
}

StartWarmUp::~StartWarmUp() { finishFonts(); }

void StartWarmUp::applicationMade()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        applicationMade_ = true;
    }
    madeOrDone_.notify_one();
}

void StartWarmUp::finishFonts()
{
    if (!fonts_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finishing_ = true;
    }
    madeOrDone_.notify_one();
    fonts_.join();
}

bool StartWarmUp::useHugePagesForTheHeap()
{
    constexpr std::size_t step = std::size_t(32) << 20;  // about what a start allocates
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    constexpr std::size_t block = std::size_t(96) << 10;  // below the size malloc maps on its own
    mallopt(M_TOP_PAD, int(step));
    // The heap grows (by the step) once the free space at its top is used up: take blocks until it does.
    char* const before = static_cast<char*>(sbrk(0));
    std::vector<void*> blocks;
    while (static_cast<char*>(sbrk(0)) == before && blocks.size() < 32)
        blocks.push_back(std::malloc(block));
    char* const after = static_cast<char*>(sbrk(0));
    for (void* b : blocks)
        std::free(b);
    if (before == reinterpret_cast<char*>(-1) || after <= before)
        return false;
    // Only whole huge pages of the new part.
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(before) + huge - 1) & ~(huge - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(after) & ~(huge - 1);
    const bool advised = to > from && madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0;
    // The heap below the first huge page (up to 2 MB, where the start's first allocations land) can
    // only have small pages: they are made present in one call, not faulted one by one (a fault
    // costs ten times a page made present in a batch, more in a virtual machine). The heap's start is
    // its end less all that malloc took from the system; pages already present are left as they are.
    // Kernels before 5.14 refuse the advice, and the pages then come as they are touched.
    const std::uintptr_t pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t taken = mallinfo2().arena;
    const std::uintptr_t end = std::min(from, reinterpret_cast<std::uintptr_t>(after));
    if (taken <= reinterpret_cast<std::uintptr_t>(after)) {
        const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(after) - taken) & ~(pageSize - 1);
        if (end > start)
            madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
    }
    return advised;
}
