// Start-up work that needs no Qt object, done as the process starts: the heap is readied for the
// start's many small allocations, and the font configuration is read on a worker thread while the
// main thread builds the application and its main window (the first window's font look-up would
// otherwise read it then, waiting for it).
#pragma once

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

    // Waits until the font configuration is read. Called before the first font look-up: Qt's font
    // database would otherwise read the whole configuration a second time, beside the worker, when
    // the worker is late (a loaded machine, a cold disk).
    void finishFonts();

private:
    std::thread fonts_;
};
