/*
 * Holds the current command runner and creates the framework's own on demand.
 */
#include "framework/core/KGUI_ICommandRunner.h"
#include "framework/core/KGUI_CommandRunner.h"

namespace {
std::shared_ptr<KGUI_ICommandRunner>& installed()
{
    static std::shared_ptr<KGUI_ICommandRunner> runner;
    return runner;
}
}  // namespace

KGUI_ICommandRunner& KGUI_ICommandRunner::Current()
{
    // Also true after Install with null, so the dereference below always has a runner.
    if (!installed())
        installed() = std::make_shared<KGUI_CommandRunner>();
    return *installed();
}

void KGUI_ICommandRunner::Install(const std::shared_ptr<KGUI_ICommandRunner>& runner) { installed() = runner; }
