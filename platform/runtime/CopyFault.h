// A failure injected into the making of the user's own copies of shipped files, for tests: a full disk,
// a read-only folder or an unreadable program file cannot be made real for every account (the
// superuser writes anywhere). One per process, in this shared library so that every library's copy of
// the utility module sees the same.
#pragma once

#include <QString>
#include <functional>

namespace rt {

class CopyFault {
public:
    // fault(step) answers an errno value with which the step fails, 0 to let it run; steps are
    // "folder" (each folder made), "create" (the partial copy opened), "read" (the source opened) and
    // "write" (each piece written). An empty function removes the fault.
    static void Install(std::function<int(const QString& step)> fault);
    // The errno value the step fails with, 0 for none.
    static int At(const QString& step);
};

}  // namespace rt
