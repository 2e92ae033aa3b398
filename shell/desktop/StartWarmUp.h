// Start-up work that needs no Qt object, begun on worker threads as the process starts so that it
// overlaps building the application and its main window: the program folder's libraries are opened
// and relocated, and the font configuration is read. Either way the main thread would do the same
// work later, waiting for it. Before any of it, the heap is readied for the start's many small
// allocations.
#pragma once

#include <QString>
#include <thread>

class StartWarmUp {
public:
    explicit StartWarmUp(const QString& programFolder);
    ~StartWarmUp();

    StartWarmUp(const StartWarmUp&) = delete;
    StartWarmUp& operator=(const StartWarmUp&) = delete;

    // The folder of the running program, read before any Qt application object exists.
    static QString programFolder();

    // Grows the main heap by one large step and asks the kernel to back it with huge pages where it
    // allows them on request, so that the start's allocations (the dictionary, the windows) fault in
    // a few 2 MB pages instead of thousands of 4 KB ones. The heap then keeps that much free space
    // rather than giving it back piecemeal. Tells whether a range was advised: not under another
    // allocator, nor when the heap did not grow.
    static bool useHugePagesForTheHeap();

private:
    std::thread fonts_;
};
