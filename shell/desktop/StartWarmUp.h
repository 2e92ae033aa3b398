// Start-up work done beside the main thread as the process starts: the heap is readied for the
// start's many small allocations, and a worker thread reads the font configuration while the main
// thread builds the application and, once the application is made, has Qt's font database list the
// installed fonts and find the fallbacks of the family the windows ask for (the first window's font
// look-up would otherwise do both then, waiting for them).
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

class StartWarmUp {
public:
    StartWarmUp();
    ~StartWarmUp();

    StartWarmUp(const StartWarmUp&) = delete;
    StartWarmUp& operator=(const StartWarmUp&) = delete;

    // Grows the main heap by one large step and asks the kernel to back it with huge pages where it
    // allows them on request, so that the start's allocations (the dictionary, the windows) fault in
    // a few 2 MB pages instead of thousands of 4 KB ones. The heap below the first huge page is made
    // present in one call. The heap then keeps that much free space rather than giving it back
    // piecemeal. Tells whether a range was advised: not under another allocator, nor when the heap
    // did not grow.
    static bool useHugePagesForTheHeap();

    // Lets the worker go on to Qt's font database: called once the application object is made (the
    // database needs the platform's font support, which the application loads).
    void applicationMade();
    // Waits until the worker is done; without applicationMade it stops after the font configuration.
    // Called before the first font look-up: Qt's font database would otherwise read the whole
    // configuration a second time, beside the worker, when the worker is late (a loaded machine, a
    // cold disk).
    void finishFonts();

    // The family the framework's windows are drawn in (its standard font): Qt finds it through its
    // fallbacks where it is not installed.
    static constexpr const char* kFormsFamily = "Arial";

private:
    std::mutex mutex_;
    std::condition_variable madeOrDone_;
    bool applicationMade_ = false;
    bool finishing_ = false;
    std::thread fonts_;
};
